/*
 * Narrows a block to the whole 2 MiB pages inside it and advises Linux to back those with large
 * pages; elsewhere it does nothing.
 */
#include "Working/Common/MemoryHints.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace Common {

void AskForLargePages(void* PtrBlock, std::size_t NdxBytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::size_t NDX_LARGE_PAGE = std::size_t{2} << 20;
  if (NdxBytes < 2 * NDX_LARGE_PAGE) return;
  const std::uintptr_t LngBegin = reinterpret_cast<std::uintptr_t>(PtrBlock);
  // The start rounds up and the end down: 5 MiB starting at address 1 MiB gives 2 to 6 MiB.
  const std::uintptr_t LngFirst = (LngBegin + NDX_LARGE_PAGE - 1) & ~(std::uintptr_t{NDX_LARGE_PAGE} - 1);
  const std::uintptr_t LngLast = (LngBegin + NdxBytes) & ~(std::uintptr_t{NDX_LARGE_PAGE} - 1);
  if (LngLast > LngFirst) madvise(reinterpret_cast<void*>(LngFirst), LngLast - LngFirst, MADV_HUGEPAGE);
#else
  (void)PtrBlock;
  (void)NdxBytes;
#endif
}

}  // namespace Common
