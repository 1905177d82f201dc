#ifndef WORKING_COMMON_LARGEPAGES_H
#define WORKING_COMMON_LARGEPAGES_H

#include <cstddef>

namespace Common {

// Rows of a large table are visited in any order (a shuffle, a mix): in
// small pages nearly every such visit misses the address cache. Asks the
// system to back the whole large pages inside the NdxBytes bytes at PtrBlock
// with large pages. A hint only: it changes no content, allocates nothing,
// and is ignored where it is not supported or the block is small.
void AskForLargePages(void* PtrBlock, std::size_t NdxBytes);

}  // namespace Common

#endif
