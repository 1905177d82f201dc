#ifndef WORKING_FILEHANDLER_NUMBERSCAN_H
#define WORKING_FILEHANDLER_NUMBERSCAN_H

// The one place where the number reader's kernels are chosen: the SSE2 set
// where the compiler targets SSE2, the portable set everywhere else and
// whenever BLENDROWS_SCALAR_KERNELS is defined (the CMake option of that
// name). Both sets keep the contracts of NumberScanScalar.h.
//
// BLN_KERNELS_AHEAD tells the reader whether to try a kernel before the
// general scan of a number. The SSE2 set saves far more than it costs. The
// portable set costs more than it saves: a mix of two classes of 100,000
// rows took 14% more instructions with it than without it, on the digit
// words of a little-endian machine (valgrind's count). So the reader runs
// it only where the option forces it, which tests it through the reader.
// Internal to the library.

#include "Working/FileHandler/NumberScanScalar.h"

#if defined(__SSE2__) && !defined(BLENDROWS_SCALAR_KERNELS)
#include "Working/FileHandler/NumberScanSse2.h"
#define BLENDROWS_HAVE_SSE2_KERNELS 1
namespace FileHandler {
namespace Kernels = Sse2;
inline constexpr bool BLN_KERNELS_AHEAD = true;
}  // namespace FileHandler
#else
namespace FileHandler {
namespace Kernels = Scalar;
#if defined(BLENDROWS_SCALAR_KERNELS)
inline constexpr bool BLN_KERNELS_AHEAD = true;
#else
inline constexpr bool BLN_KERNELS_AHEAD = false;
#endif
}  // namespace FileHandler
#endif

#endif
