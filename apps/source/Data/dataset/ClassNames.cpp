/*
 * Turns arbitrary bytes into names that can stand as words of text, and back again. ClassNameOf
 * and NoteNameOf walk a value byte by byte, keep what may stand for itself and write the rest as %
 * and two hex digits; both rely on Utf8At and ShowsAsItself for bytes from 0x80 up. Since both
 * escape % itself, ClassValueOf restores the exact bytes from either form. ColumnsNoteOf joins
 * such names with single spaces, the label in square brackets, and ReadColumnsNote splits that
 * text up again.
 */
#include "apps/source/Data/dataset/ClassNames.h"

namespace {

constexpr char STR_HEX[] = "0123456789ABCDEF";

bool IsAsciiWordByte(unsigned char ChrByte) {
  return (ChrByte >= 'a' && ChrByte <= 'z') || (ChrByte >= 'A' && ChrByte <= 'Z') || (ChrByte >= '0' && ChrByte <= '9');
}

// The length of the well-formed UTF-8 sequence at NdxAt of StrText (its
// shortest form, no surrogate half, at most U+10FFFF) and its code point, or
// 0 when the bytes there make none.
int Utf8At(std::string_view StrText, std::size_t NdxAt, unsigned long* PtrLngCode) {
  // The lead byte fixes the length and gives the top bits; each later byte adds six. C3 A9 starts
  // as 3 and becomes 3 * 64 + 0x29 = 0xE9. C0, C1 and F5 upwards begin no valid sequence.
  const unsigned char ChrLead = static_cast<unsigned char>(StrText[NdxAt]);
  int NdxLength = 0;
  unsigned long LngCode = 0;
  if (ChrLead >= 0xC2 && ChrLead <= 0xDF) {
    NdxLength = 2;
    LngCode = ChrLead & 0x1F;
  } else if (ChrLead >= 0xE0 && ChrLead <= 0xEF) {
    NdxLength = 3;
    LngCode = ChrLead & 0x0F;
  } else if (ChrLead >= 0xF0 && ChrLead <= 0xF4) {
    NdxLength = 4;
    LngCode = ChrLead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as malformed, which also keeps the loop below
  // inside StrText.
  if (NdxAt + static_cast<std::size_t>(NdxLength) > StrText.size()) return 0;
  for (int Ndx = 1; Ndx < NdxLength; ++Ndx) {
    const unsigned char ChrNext = static_cast<unsigned char>(StrText[NdxAt + static_cast<std::size_t>(Ndx)]);
    if ((ChrNext & 0xC0) != 0x80) return 0;
    LngCode = (LngCode << 6) | (ChrNext & 0x3F);
  }
  // Indexed by length: the smallest code point that needs that many bytes. E0 80 80 decodes to 0,
  // below 0x800, so it is refused as an overlong form.
  const unsigned long DYA_LNG_SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
  if (LngCode < DYA_LNG_SMALLEST[NdxLength] || LngCode > 0x10FFFF || (LngCode >= 0xD800 && LngCode <= 0xDFFF)) return 0;
  *PtrLngCode = LngCode;
  return NdxLength;
}

// Characters beyond ASCII that show as nothing, as white space or as a
// control where a name is printed (and the white space that separates the
// words of the data-set syntax): escaped, so that a name shows what it is.
bool ShowsAsItself(unsigned long LngCode) {
  if (LngCode <= 0xA0 || LngCode == 0xAD || LngCode == 0x34F || LngCode == 0x61C || LngCode == 0x115F ||
      LngCode == 0x1160 || LngCode == 0x1680 || LngCode == 0x17B4 || LngCode == 0x17B5 || LngCode == 0x3000 ||
      LngCode == 0x3164 || LngCode == 0xFEFF || LngCode == 0xFFA0) {
    return false;
  }
  const struct {
    unsigned long LngFirst;
    unsigned long LngLast;
  } DYA_RANGES[] = {{0x180B, 0x180E},   {0x2000, 0x200F},   {0x2028, 0x202F},   {0x205F, 0x206F},
                    {0xFDD0, 0xFDEF},   {0xFE00, 0xFE0F},   {0xFFF0, 0xFFFF},   {0x1D173, 0x1D17A},
                    {0xE0000, 0xE0FFF}};
  for (const auto& Range : DYA_RANGES) {
    if (LngCode >= Range.LngFirst && LngCode <= Range.LngLast) return false;
  }
  // The last two code points of every plane are noncharacters; the mask ignores the lowest bit, so
  // 0x1FFFE and 0x1FFFF both match.
  return (LngCode & 0xFFFE) != 0xFFFE;
}

// The byte must come unsigned: a negative value would index STR_HEX out of bounds.
void AppendEscaped(std::string* PtrStrOut, unsigned char ChrByte) {
  PtrStrOut->push_back('%');
  PtrStrOut->push_back(STR_HEX[ChrByte >> 4]);
  PtrStrOut->push_back(STR_HEX[ChrByte & 15]);
}

int HexValue(char ChrDigit) {
  if (ChrDigit >= '0' && ChrDigit <= '9') return ChrDigit - '0';
  if (ChrDigit >= 'A' && ChrDigit <= 'F') return ChrDigit - 'A' + 10;
  if (ChrDigit >= 'a' && ChrDigit <= 'f') return ChrDigit - 'a' + 10;
  return -1;
}

// A name of a columns note: UTF-8 and printable ASCII stand for themselves,
// but for what would end the comment or split the list.
std::string NoteNameOf(std::string_view StrName) {
  // A lone % marks the empty name. No other name yields it, as a literal % becomes %25.
  if (StrName.empty()) return "%";
  std::string StrOut;
  StrOut.reserve(StrName.size());
  for (std::size_t NdxByte = 0; NdxByte < StrName.size();) {
    const unsigned char ChrByte = static_cast<unsigned char>(StrName[NdxByte]);
    if (ChrByte >= 0x80) {
      unsigned long LngCode = 0;
      const int NdxLength = Utf8At(StrName, NdxByte, &LngCode);
      if (NdxLength > 0 && ShowsAsItself(LngCode)) {
        StrOut.append(StrName.substr(NdxByte, static_cast<std::size_t>(NdxLength)));
        NdxByte += static_cast<std::size_t>(NdxLength);
      } else {
        // Only one byte is escaped before decoding is tried again, so a no-break space (C2 A0)
        // comes out as %C2%A0 in two rounds.
        AppendEscaped(&StrOut, ChrByte);
        ++NdxByte;
      }
      continue;
    }
    if (ChrByte <= ' ' || ChrByte == 0x7F || ChrByte == '%' || ChrByte == '*' || ChrByte == '[' || ChrByte == ']') {
      AppendEscaped(&StrOut, ChrByte);
    } else {
      StrOut.push_back(static_cast<char>(ChrByte));
    }
    ++NdxByte;
  }
  return StrOut;
}

}  // namespace

// Stricter than NoteNameOf: of ASCII, only letters, digits, _ and + stand anywhere, while - and .
// are escaped in first place, so ".a-b" becomes "%2Ea-b". An empty value gives an empty name.
std::string ClassNameOf(std::string_view StrValue) {
  std::string StrName;
  StrName.reserve(StrValue.size());
  for (std::size_t NdxByte = 0; NdxByte < StrValue.size();) {
    const unsigned char ChrByte = static_cast<unsigned char>(StrValue[NdxByte]);
    if (ChrByte >= 0x80) {
      unsigned long LngCode = 0;
      const int NdxLength = Utf8At(StrValue, NdxByte, &LngCode);
      if (NdxLength > 0 && ShowsAsItself(LngCode)) {
        StrName.append(StrValue.substr(NdxByte, static_cast<std::size_t>(NdxLength)));
        NdxByte += static_cast<std::size_t>(NdxLength);
        continue;
      }
    } else if (IsAsciiWordByte(ChrByte) || ChrByte == '_' || ChrByte == '+' ||
               ((ChrByte == '-' || ChrByte == '.') && NdxByte > 0)) {
      StrName.push_back(static_cast<char>(ChrByte));
      ++NdxByte;
      continue;
    }
    // Reached by refused ASCII and by bytes from 0x80 up that form no showable character.
    AppendEscaped(&StrName, ChrByte);
    ++NdxByte;
  }
  return StrName;
}

// A % without two hex digits after it is kept as it stands, so no input fails: "a%20b" gives "a
// b", "5%" stays "5%". Lower-case digits are accepted too.
std::string ClassValueOf(std::string_view StrName) {
  std::string StrValue;
  StrValue.reserve(StrName.size());
  for (std::size_t NdxByte = 0; NdxByte < StrName.size(); ++NdxByte) {
    if (StrName[NdxByte] == '%' && NdxByte + 2 < StrName.size()) {
      const int IntHigh = HexValue(StrName[NdxByte + 1]);
      const int IntLow = HexValue(StrName[NdxByte + 2]);
      if (IntHigh >= 0 && IntLow >= 0) {
        StrValue.push_back(static_cast<char>(IntHigh * 16 + IntLow));
        // Skips the two digits; the loop's own step passes the %.
        NdxByte += 2;
        continue;
      }
    }
    StrValue.push_back(StrName[NdxByte]);
  }
  return StrValue;
}

std::string ColumnsNoteOf(const std::string* DyaStrNames, int NdxNames, const std::string* PtrStrLabel,
                          int NdxLabelAt) {
  std::string StrNote;
  // Runs one step past the last name so that a label can close the list: names a and b with label
  // c at 2 give "a b [c]". A label position outside 0 to NdxNames writes no label.
  for (int NdxName = 0; NdxName <= NdxNames; ++NdxName) {
    if (PtrStrLabel != nullptr && NdxName == NdxLabelAt) {
      if (!StrNote.empty()) StrNote += ' ';
      StrNote += "[" + NoteNameOf(*PtrStrLabel) + "]";
    }
    if (NdxName == NdxNames) break;
    if (!StrNote.empty()) StrNote += ' ';
    StrNote += NoteNameOf(DyaStrNames[NdxName]);
  }
  return StrNote;
}

// An empty note is valid and gives no names. After false, the outputs may hold the words read
// before the bad one, so they are not to be used.
bool ReadColumnsNote(std::string_view StrNote, std::vector<std::string>* PtrDyaStrNames, std::string* PtrStrLabel,
                     int* PtrNdxLabelAt) {
  PtrDyaStrNames->clear();
  PtrStrLabel->clear();
  *PtrNdxLabelAt = -1;
  std::size_t NdxStart = 0;
  while (NdxStart < StrNote.size()) {
    std::size_t NdxEnd = StrNote.find(' ', NdxStart);
    if (NdxEnd == std::string_view::npos) NdxEnd = StrNote.size();
    std::string_view StrWord = StrNote.substr(NdxStart, NdxEnd - NdxStart);
    NdxStart = NdxEnd + 1;
    // Two spaces in a row, or one at the start, make an empty word; an empty name would have been
    // written as %.
    if (StrWord.empty()) return false;
    const bool BlnLabel = StrWord.front() == '[';
    if (BlnLabel) {
      // At most one label, with something between its brackets: an empty label is written "[%]",
      // three characters.
      if (*PtrNdxLabelAt >= 0 || StrWord.size() < 3 || StrWord.back() != ']') return false;
      StrWord = StrWord.substr(1, StrWord.size() - 2);
    }
    // Brackets inside a name are written escaped, so a bare one here means a malformed word.
    if (StrWord.find_first_of("[]") != std::string_view::npos) return false;
    // The empty-name mark needs its own case, since ClassValueOf would return the lone %
    // unchanged.
    const std::string StrName = StrWord == "%" ? std::string() : ClassValueOf(StrWord);
    if (BlnLabel) {
      *PtrNdxLabelAt = static_cast<int>(PtrDyaStrNames->size());
      *PtrStrLabel = StrName;
    } else {
      PtrDyaStrNames->push_back(StrName);
    }
  }
  return true;
}
