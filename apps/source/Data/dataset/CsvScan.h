#ifndef APPS_SOURCE_DATA_DATASET_CSVSCAN_H
#define APPS_SOURCE_DATA_DATASET_CSVSCAN_H

// The one place where the CSV reader's kernel is chosen: the SSE2 kernel
// where the compiler targets SSE2, the portable one everywhere else and
// whenever BLENDROWS_SCALAR_KERNELS is defined (the CMake option of that
// name). Both keep the contract of CsvScanScalar.h.
//
// BLN_KERNELS_AHEAD tells the reader whether to look at a cell's bytes
// sixteen at a time through the kernel before it looks at the rest one at a
// time. The portable kernel looks at each byte as that loop does and so
// saves nothing: the reader runs it only where the option forces it, which
// tests it through the reader.

#include "apps/source/Data/dataset/CsvScanScalar.h"

#if defined(__SSE2__) && !defined(BLENDROWS_SCALAR_KERNELS)
#include "apps/source/Data/dataset/CsvScanSse2.h"
#define BLENDROWS_HAVE_SSE2_CSV_KERNELS 1
namespace CsvScan {
namespace Kernels = Sse2;
inline constexpr bool BLN_KERNELS_AHEAD = true;
}  // namespace CsvScan
#else
namespace CsvScan {
namespace Kernels = Scalar;
#if defined(BLENDROWS_SCALAR_KERNELS)
inline constexpr bool BLN_KERNELS_AHEAD = true;
#else
inline constexpr bool BLN_KERNELS_AHEAD = false;
#endif
}  // namespace CsvScan
#endif

#endif
