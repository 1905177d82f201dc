#include "Working/Common/StrCaseCmp.h"

namespace Common {

namespace {

// The locale-independent half of toupper: the comparison must not change with
// the process locale.
inline unsigned char FoldUpper(unsigned char ChrByte) {
  return (ChrByte >= 'a' && ChrByte <= 'z') ? static_cast<unsigned char>(ChrByte - 'a' + 'A')
                                            : ChrByte;
}

}  // namespace

int strcasecmp(const char* StrFirst, const char* StrSecond) {
  const unsigned char* PtrFirst = reinterpret_cast<const unsigned char*>(StrFirst);
  const unsigned char* PtrSecond = reinterpret_cast<const unsigned char*>(StrSecond);
  for (;; ++PtrFirst, ++PtrSecond) {
    const unsigned char ChrFirst = FoldUpper(*PtrFirst);
    const unsigned char ChrSecond = FoldUpper(*PtrSecond);
    if (ChrFirst != ChrSecond) return ChrFirst < ChrSecond ? -1 : 1;
    if (ChrFirst == 0) return 0;
  }
}

}  // namespace Common
