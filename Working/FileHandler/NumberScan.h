#ifndef WORKING_FILEHANDLER_NUMBERSCAN_H
#define WORKING_FILEHANDLER_NUMBERSCAN_H

// The one place where the number reader's kernels are chosen: the SSE2 set
// where the compiler targets SSE2, the portable set everywhere else and
// whenever BLENDROWS_SCALAR_KERNELS is defined (the CMake option of that
// name), so that the portable set is built and tested on every machine.
// Both sets keep the contracts of NumberScanScalar.h. Internal to the library.

#include "Working/FileHandler/NumberScanScalar.h"

#if defined(__SSE2__) && !defined(BLENDROWS_SCALAR_KERNELS)
#include "Working/FileHandler/NumberScanSse2.h"
#define BLENDROWS_HAVE_SSE2_KERNELS 1
namespace FileHandler {
namespace Kernels = Sse2;
}
#else
namespace FileHandler {
namespace Kernels = Scalar;
}
#endif

#endif
