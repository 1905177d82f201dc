#ifndef APPS_SOURCE_DATA_DATASET_CSVSCANSCALAR_H
#define APPS_SOURCE_DATA_DATASET_CSVSCANSCALAR_H

// The CSV reader's kernel in portable code: the reference for its contract,
// which the SSE2 kernel (CsvScanSse2.h) keeps with the same name and
// preconditions. CsvScan.h chooses the one the reader uses.

namespace CsvScan {

// How many bytes a kernel looks at together.
inline constexpr int NDX_KERNEL_BYTES = 16;

namespace Scalar {

// The place (0 to 15) of the first of the 16 bytes at PtrChr (all readable)
// that ends an unquoted cell: ChrDelimiter, CR or LF; 16 when none does.
inline int FirstCellStop16(const char* PtrChr, char ChrDelimiter) {
  int Ndx = 0;
  for (; Ndx < NDX_KERNEL_BYTES; ++Ndx) {
    const char ChrByte = PtrChr[Ndx];
    if (ChrByte == ChrDelimiter || ChrByte == '\r' || ChrByte == '\n') break;
  }
  return Ndx;
}

}  // namespace Scalar
}  // namespace CsvScan

#endif
