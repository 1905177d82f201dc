#ifndef WORKING_COMMON_CLOCALE_H
#define WORKING_COMMON_CLOCALE_H

// The "C" locale for the C library's number conversions, whatever locale the
// caller has set: the library's numbers are never read or written in a
// caller's local form. Internal to the library.

#include <locale.h>

namespace Common {

// While an object lives, the calling thread's C library conversions
// (strtod, sscanf) read numbers as in the "C" locale; when it ends the
// thread has its own locale again. Two calls of uselocale: for the rare
// texts that reach the C library, not for every number.
class TCLocaleScope {
 public:
  TCLocaleScope();
  ~TCLocaleScope();
  TCLocaleScope(const TCLocaleScope&) = delete;
  TCLocaleScope& operator=(const TCLocaleScope&) = delete;

 private:
  locale_t MbrLocBefore;
};

}  // namespace Common

#endif
