#ifndef APPS_SOURCE_DATA_DATASET_CSVSCANSSE2_H
#define APPS_SOURCE_DATA_DATASET_CSVSCANSSE2_H

// The CSV reader's kernel with SSE2: the contract, name and preconditions of
// the portable kernel (CsvScanScalar.h), decided on one bit mask of the 16
// bytes instead of a branch per byte. Included only where SSE2 is there
// (CsvScan.h).

#include <emmintrin.h>

#include <bit>

#include "apps/source/Data/dataset/CsvScanScalar.h"

namespace CsvScan {
namespace Sse2 {

// Scalar::FirstCellStop16, on a mask.
inline int FirstCellStop16(const char* PtrChr, char ChrDelimiter) {
  const __m128i VecBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(PtrChr));
  const __m128i VecStop =
      _mm_or_si128(_mm_cmpeq_epi8(VecBytes, _mm_set1_epi8(ChrDelimiter)),
                   _mm_or_si128(_mm_cmpeq_epi8(VecBytes, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(VecBytes, _mm_set1_epi8('\n'))));
  // Bit 16 stands for "none": the count of zeros below the first stop then
  // comes to 16 on its own.
  const unsigned int IntMask = static_cast<unsigned int>(_mm_movemask_epi8(VecStop)) | (1u << NDX_KERNEL_BYTES);
  return std::countr_zero(IntMask);
}

}  // namespace Sse2
}  // namespace CsvScan

#endif
