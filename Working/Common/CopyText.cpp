/*
 * Both forms end in one counted copy made with new[].
 */
#include "Working/Common/CopyText.h"

#include <cstring>

namespace Common {

char* CopyText(const char* StrText) {
  if (StrText == nullptr) return nullptr;
  return CopyText(StrText, std::strlen(StrText));
}

char* CopyText(const char* StrText, std::size_t NdxLength) {
  char* StrCopy = new char[NdxLength + 1];
  std::memcpy(StrCopy, StrText, NdxLength);
  // The source may run on past NdxLength, so the copy gets its own terminator.
  StrCopy[NdxLength] = '\0';
  return StrCopy;
}

}  // namespace Common
