#ifndef WORKING_COMMON_MEMORYHINTS_H
#define WORKING_COMMON_MEMORYHINTS_H

#include <cstddef>

// Hints to the memory system for tables visited in any order. Hints only:
// they change no content and allocate nothing.
namespace Common {

// Rows of a large table are visited in any order (a shuffle, a mix): in
// small pages nearly every such visit misses the address cache. Asks the
// system to back the whole large pages inside the NdxBytes bytes at PtrBlock
// with large pages. A hint only: it changes no content, allocates nothing,
// and is ignored where it is not supported or the block is small.
void AskForLargePages(void* PtrBlock, std::size_t NdxBytes);

// Asks for the cache line holding PtrAddress (any address; nothing is read
// from it) to be brought into the cache. The compiler may drop a plain
// prefetch hint whose result nothing uses, so on x86 the instruction is
// given outright.
inline void PrefetchLine(const void* PtrAddress) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(PtrAddress)));
#else
  __builtin_prefetch(PtrAddress);
#endif
}

}  // namespace Common

#endif
