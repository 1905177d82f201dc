#ifndef TESTS_FILEHANDLER_NAMEDLOADS_H
#define TESTS_FILEHANDLER_NAMEDLOADS_H

// The library's loaders and writers of opened inputs and of a caller's
// function, called with file names, as the tests name their files: each
// opens the file once, as a tool would, and does what its library
// counterpart does. OPEN_FAILED when the file cannot be opened.

#include <cstdio>
#include <memory>

#include "Working/FileHandler/DataSetLoader.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/FileHandler/InputFile.h"
#include "Working/FileHandler/RowSelection.h"
#include "Working/FileHandler/RowWriter.h"
#include "Working/FileHandler/WrittenRows.h"

namespace namedloads {

inline int LoadRows(const char* StrPath, TRowPlanner FunPlan, void* PtrContext) {
  TInputFile In;
  if (!In.Open(StrPath)) return OPEN_FAILED;
  return TDataSetLoader().LoadRows(In, FunPlan, PtrContext);
}

inline int LoadHeader(const char* StrPath, TDataSetHeader* PtrHeader) {
  TInputFile In;
  if (!In.Open(StrPath)) return OPEN_FAILED;
  return TDataSetLoader().LoadHeader(In, PtrHeader);
}

// TWriteBytes over a stdio file.
inline int WriteToFile(void* PtrContext, const char* PtrBytes, int NdxBytes) {
  return std::fwrite(PtrBytes, 1, static_cast<std::size_t>(NdxBytes), static_cast<std::FILE*>(PtrContext)) ==
                 static_cast<std::size_t>(NdxBytes)
             ? 0
             : 1;
}

// The rows written as a data-set file StrPath, replacing it.
inline int SaveWrittenRows(const char* StrPath, const TWrittenRows* PtrRows) {
  std::FILE* PtrFile = std::fopen(StrPath, "wb");
  if (PtrFile == nullptr) return OPEN_FAILED;
  const int IntReturn = TRowWriter::SaveWrittenRows(&WriteToFile, PtrFile, PtrRows, nullptr);
  return std::fclose(PtrFile) == 0 ? IntReturn : OPEN_FAILED;
}

}  // namespace namedloads

#endif
