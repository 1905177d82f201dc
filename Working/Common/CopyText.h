#ifndef WORKING_COMMON_COPYTEXT_H
#define WORKING_COMMON_COPYTEXT_H

#include <cstddef>

namespace Common {

// Returns a new[] copy of the zero-terminated StrText, owned by the caller
// (release with delete[]), or null when StrText is null. Throws std::bad_alloc
// when the copy cannot be made.
char* CopyText(const char* StrText);

// Returns a new[] text holding the NdxLength characters at StrText followed by
// a terminator, owned by the caller. Requires: StrText points to at least
// NdxLength characters.
char* CopyText(const char* StrText, std::size_t NdxLength);

}  // namespace Common

#endif
