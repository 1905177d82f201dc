#ifndef WORKING_FILEHANDLER_CHARCLASS_H
#define WORKING_FILEHANDLER_CHARCLASS_H

// The classes of the bytes of the block syntax: separators (every byte below
// 33 or above 126, and ","), the special characters "[]/*=<>", and the
// bytes of words. Internal to the library.

#include <array>
#include <string_view>

namespace FileHandler {

enum : unsigned char { CLS_SEPARATOR = 0, CLS_SPECIAL = 1, CLS_WORD = 2 };

constexpr std::array<unsigned char, 256> MakeClasses() {
  std::array<unsigned char, 256> DyaClasses{};
  for (int NdxByte = 0; NdxByte < 256; ++NdxByte) {
    unsigned char ChrClass = CLS_WORD;
    if (NdxByte < 33 || NdxByte > 126 || NdxByte == ',') ChrClass = CLS_SEPARATOR;
    for (const char ChrSpecial : std::string_view("[]/*=<>")) {
      if (NdxByte == ChrSpecial) ChrClass = CLS_SPECIAL;
    }
    DyaClasses[NdxByte] = ChrClass;
  }
  return DyaClasses;
}

inline constexpr std::array<unsigned char, 256> DYA_CLASSES = MakeClasses();

// Chr is a byte 0..255 (not the end of the input).
inline unsigned char ClassOf(int Chr) { return DYA_CLASSES[static_cast<unsigned char>(Chr)]; }

inline bool IsSpecialText(std::string_view StrText) {
  return !StrText.empty() && ClassOf(static_cast<unsigned char>(StrText[0])) == CLS_SPECIAL;
}

}  // namespace FileHandler

#endif
