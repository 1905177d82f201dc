#ifndef BENCHMARKS_CLASSFILE_H
#define BENCHMARKS_CLASSFILE_H

#include <string>
#include <vector>

class Data;

// Class data sets for measuring: rows of values of mixed magnitude, each with
// up to 15 significant digits, drawn from the library's generator so that a
// seed always gives the same rows. Written, they are byte for byte what the
// data-set writer produces for the same rows, and reading such a file and
// writing it again gives the same file. A default shape of 8 inputs and 2
// outputs gives about 190 bytes a row.

// What a class file holds. With labels, every row carries the labels named in
// DyaStrLabels (in that order) in place of outputs: the first with the value
// 1.0, the others with a value drawn from 0 to 1 in steps of 1e-9; NdxOutputs
// is then ignored. Label names must be distinct words of the file syntax.
struct TClassShape {
  int NdxRows = 0;
  int NdxInputs = 8;
  int NdxOutputs = 2;
  std::vector<std::string> DyaStrLabels;
};

// Writes a class file of Shape's rows drawn after seeding the generator with
// NdxSeed, replacing any file of that name. Returns true, or false with a
// message in *PtrStrError when the file cannot be created or written (a
// partial file may remain). Shape's counts must not be negative.
bool WriteClassFile(const char* StrFileName, const TClassShape& Shape, unsigned NdxSeed,
                    std::string* PtrStrError);

// The same rows in memory: a new full Data of Shape's rows (labelled when
// Shape has labels), as reading the file that WriteClassFile writes for the
// same shape and seed would give. The caller owns it.
Data* MakeClassData(const TClassShape& Shape, unsigned NdxSeed);

#endif
