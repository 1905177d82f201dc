#ifndef WORKING_COMMON_STRCASECMP_H
#define WORKING_COMMON_STRCASECMP_H

namespace Common {

// Case-insensitive comparison used for every keyword, block name and header
// value match. Only the letters a to z are folded to upper case; every other
// byte compares as itself, as an unsigned value.
// Requires: both texts given and zero-terminated. Neither is changed.
// Returns exactly -1, 0 or 1, by the first differing byte (or which text ends
// first).
int strcasecmp(const char* StrFirst, const char* StrSecond);

}  // namespace Common

#endif
