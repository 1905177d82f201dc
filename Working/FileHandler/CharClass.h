#ifndef WORKING_FILEHANDLER_CHARCLASS_H
#define WORKING_FILEHANDLER_CHARCLASS_H

// The classes of the bytes of the block syntax: separators (every byte below
// 33, DEL and ","), the special characters "[]/*=<>", the ASCII bytes of
// words, and the bytes from 0x80 on, which belong to a word where they make
// well-formed UTF-8 (U+0080 to U+10FFFF in its shortest form, no surrogates)
// other than white space, and are an error anywhere else outside a comment.
// The white space of Unicode beyond ASCII separates words as a blank does.
// Internal to the library.

#include <array>
#include <cstddef>
#include <string_view>

namespace FileHandler {

enum : unsigned char { CLS_SEPARATOR = 0, CLS_SPECIAL = 1, CLS_WORD = 2, CLS_UTF8 = 3 };

constexpr std::array<unsigned char, 256> MakeClasses() {
  std::array<unsigned char, 256> DyaClasses{};
  for (int NdxByte = 0; NdxByte < 256; ++NdxByte) {
    unsigned char ChrClass = CLS_WORD;
    if (NdxByte < 33 || NdxByte == 127 || NdxByte == ',') ChrClass = CLS_SEPARATOR;
    if (NdxByte >= 0x80) ChrClass = CLS_UTF8;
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

// Whether a byte of this class ends the word before it: a separator or a
// special character. The word bytes of both kinds go on with it.
inline bool EndsWord(unsigned char ChrClass) { return ChrClass < CLS_WORD; }

inline bool IsSpecialText(std::string_view StrText) {
  return !StrText.empty() && ClassOf(static_cast<unsigned char>(StrText[0])) == CLS_SPECIAL;
}

// ---------------------------------------------------------------- UTF-8

// The bytes in all of the sequence that ChrLead (0x80..0xFF) begins: 2 to 4,
// or 0 for a byte that begins none (a continuation byte; C0 and C1, which
// could begin only overlong forms; F5 to FF, beyond U+10FFFF).
inline int Utf8Length(int ChrLead) {
  const unsigned char ChrByte = static_cast<unsigned char>(ChrLead);
  if (ChrByte < 0xC2) return 0;
  if (ChrByte < 0xE0) return 2;
  if (ChrByte < 0xF0) return 3;
  return ChrByte < 0xF5 ? 4 : 0;
}

// Whether Chr may stand at place NdxAt (1 to 3) of the sequence that ChrLead
// begins. After the lead byte the ranges narrow where they must: E0 A0..BF
// and F0 90..BF refuse overlong forms, ED 80..9F the surrogates, F4 80..8F
// what lies beyond U+10FFFF; every other place takes 80..BF.
inline bool ContinuesUtf8(int ChrLead, int NdxAt, int Chr) {
  const unsigned char ChrByte = static_cast<unsigned char>(Chr);
  if (Chr < 0 || (ChrByte & 0xC0) != 0x80) return false;
  if (NdxAt != 1) return true;
  switch (static_cast<unsigned char>(ChrLead)) {
    case 0xE0: return ChrByte >= 0xA0;
    case 0xED: return ChrByte <= 0x9F;
    case 0xF0: return ChrByte >= 0x90;
    case 0xF4: return ChrByte <= 0x8F;
    default: return true;
  }
}

// The well-formed sequence that begins at PtrChr (a byte from 0x80 on),
// within PtrLimit: its length (2 to 4); 0 when the bytes there make none;
// -1 when they might, but PtrLimit comes first.
inline int Utf8SequenceAt(const char* PtrChr, const char* PtrLimit) {
  const int ChrLead = static_cast<unsigned char>(*PtrChr);
  const int NdxLength = Utf8Length(ChrLead);
  if (NdxLength == 0) return 0;
  for (int NdxAt = 1; NdxAt < NdxLength; ++NdxAt) {
    if (PtrChr + NdxAt >= PtrLimit) return -1;
    if (!ContinuesUtf8(ChrLead, NdxAt, static_cast<unsigned char>(PtrChr[NdxAt]))) return 0;
  }
  return NdxLength;
}

// ---------------------------------------------------------------- white space beyond ASCII
//
// The space separators of Unicode (U+00A0, U+1680, U+2000 to U+200A,
// U+202F, U+205F, U+3000) and its line ends beyond ASCII (U+0085, U+2028,
// U+2029) separate words as a blank does: files that other programs wrote
// put them between words and numbers (a no-break space above all), and a
// word holding one could not be told from two words by whoever reads it.
// Every one is two or three bytes of UTF-8, the first of them C2, E1, E2 or
// E3.

// Whether a sequence that ChrLead begins may be white space.
inline bool MayBeginSpace(int ChrLead) {
  return ChrLead == 0xC2 || (ChrLead >= 0xE1 && ChrLead <= 0xE3);
}

// The length (2 or 3) of the white space that the bytes ChrLead, ChrSecond
// and ChrThird begin (each 0..255, or negative for the end of the input,
// which none matches); 0 when
// they begin none. ChrThird is looked at only for three-byte sequences.
inline int SpaceLength(int ChrLead, int ChrSecond, int ChrThird) {
  switch (ChrLead) {
    case 0xC2: return ChrSecond == 0x85 || ChrSecond == 0xA0 ? 2 : 0;
    case 0xE1: return ChrSecond == 0x9A && ChrThird == 0x80 ? 3 : 0;
    case 0xE2:
      if (ChrSecond == 0x80) {
        return (ChrThird >= 0x80 && ChrThird <= 0x8A) || ChrThird == 0xA8 || ChrThird == 0xA9 || ChrThird == 0xAF ? 3
                                                                                                                  : 0;
      }
      return ChrSecond == 0x81 && ChrThird == 0x9F ? 3 : 0;
    case 0xE3: return ChrSecond == 0x80 && ChrThird == 0x80 ? 3 : 0;
    default: return 0;
  }
}

// SpaceLength of the bytes from PtrChr (one at least) within PtrLimit; -1
// when PtrLimit comes before the bytes that tell.
inline int SpaceLengthAt(const char* PtrChr, const char* PtrLimit) {
  const int ChrLead = static_cast<unsigned char>(*PtrChr);
  if (!MayBeginSpace(ChrLead)) return 0;
  const int NdxNeeded = ChrLead == 0xC2 ? 2 : 3;
  if (PtrLimit - PtrChr < NdxNeeded) return -1;
  return SpaceLength(ChrLead, static_cast<unsigned char>(PtrChr[1]),
                     NdxNeeded == 3 ? static_cast<unsigned char>(PtrChr[2]) : 0);
}

// Whether StrText is a word that the tokenizer reads back whole: not empty,
// of word bytes only, its bytes from 0x80 on all in well-formed sequences
// that are not white space.
inline bool IsWordText(std::string_view StrText) {
  if (StrText.empty()) return false;
  const char* PtrChr = StrText.data();
  const char* const PtrLimit = PtrChr + StrText.size();
  while (PtrChr < PtrLimit) {
    const unsigned char ChrClass = ClassOf(static_cast<unsigned char>(*PtrChr));
    if (ChrClass == CLS_WORD) {
      ++PtrChr;
      continue;
    }
    if (ChrClass != CLS_UTF8) return false;
    const int NdxLength = Utf8SequenceAt(PtrChr, PtrLimit);
    if (NdxLength <= 0 || SpaceLengthAt(PtrChr, PtrLimit) > 0) return false;
    PtrChr += NdxLength;
  }
  return true;
}

}  // namespace FileHandler

#endif
