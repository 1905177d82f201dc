#ifndef APPS_SOURCE_DATA_DATASET_BYTEINPUT_H
#define APPS_SOURCE_DATA_DATASET_BYTEINPUT_H

#include <memory>

// The bytes of one input file, read front to back in blocks of the caller's
// size. Every file the dataset tool reads other than a data-set file (a CSV,
// the names of --names-from) comes through OpenByteInput, the one place that
// decides how a name becomes bytes.
class TByteInput {
 public:
  virtual ~TByteInput() = default;

  // Reads up to NdxBytes (> 0) bytes into PtrBuffer. Returns how many were
  // read, 0 only at the end of the input, or -1 with errno's reason in
  // MbrIntReason when the input cannot be read.
  virtual long Read(char* PtrBuffer, long NdxBytes) = 0;

  int MbrIntReason = 0;  // errno of the last failure, 0 when none
};

// Opens StrFile for reading; "-" is standard input (left open when the
// reader ends). Returns the reader, owned by the caller, or null with
// errno's reason in *PtrIntReason (a missing file, a folder, no permission).
std::unique_ptr<TByteInput> OpenByteInput(const char* StrFile, int* PtrIntReason);

#endif
