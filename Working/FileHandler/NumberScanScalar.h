#ifndef WORKING_FILEHANDLER_NUMBERSCANSCALAR_H
#define WORKING_FILEHANDLER_NUMBERSCANSCALAR_H

// The number reader's kernels in portable code: the reference for their
// contracts, which every other set of kernels (NumberScanSse2.h) keeps with
// the same names and preconditions. NumberScan.h chooses the set the reader
// uses. Internal to the library.

#include <cstdint>

#include "Working/FileHandler/NumberText.h"

namespace FileHandler {

// What PlainDecimalBeforeBlank32 finds in its 32 bytes when it answers
// true, bit i for byte i.
struct TPlainDecimal {
  int NdxBlank;            // the place of the first blank
  std::uint32_t LngWord;   // the bytes before it
  std::uint32_t LngMark;   // among them the exponent mark ('e' or 'E'), if any
  std::uint32_t LngPoint;  // among them the point, if any
};

namespace Scalar {

// A blank ends a number where the tokenizer ends a word: a separator below
// 33. (The other separators, "," and DEL, and the special characters are
// left to the general readers; a byte from 0x80 on goes on with the word.)
inline bool IsBlankByte(char ChrByte) { return static_cast<unsigned char>(ChrByte) < 33; }

inline bool IsDigitByte(char ChrByte) { return static_cast<unsigned char>(ChrByte - '0') <= 9; }

// Whether the 32 bytes at PtrChr (all readable) begin with a plain decimal
// number (the form IsPlainDecimal accepts: -?D*(.D*)?([eE][+-]?D+)? with a
// digit before the exponent) that a blank ends within them; if so,
// *PtrFound receives the place of that blank and the kinds of the bytes
// before it. Such a word is always a number of the general conversion
// (from_chars, or the formatted scan, which takes every plain decimal, also
// one beyond the range of a double), so where no value is wanted it is
// accepted here as the tokenizer and the number check would accept it,
// ending at the same place. False only means "not sure".
//
// One pass over the form: the form has no choices, so the first byte that
// does not continue it decides, and it must be the blank.
inline bool PlainDecimalBeforeBlank32(const char* PtrChr, TPlainDecimal* PtrFound) {
  constexpr int NDX_BYTES = 32;
  int Ndx = PtrChr[0] == '-' ? 1 : 0;
  int NdxDigits = 0;
  std::uint32_t LngPoint = 0;
  std::uint32_t LngMark = 0;
  for (; Ndx < NDX_BYTES && IsDigitByte(PtrChr[Ndx]); ++Ndx) ++NdxDigits;
  if (Ndx < NDX_BYTES && PtrChr[Ndx] == '.') {
    LngPoint = std::uint32_t{1} << Ndx;
    for (++Ndx; Ndx < NDX_BYTES && IsDigitByte(PtrChr[Ndx]); ++Ndx) ++NdxDigits;
  }
  if (NdxDigits == 0) return false;
  if (Ndx < NDX_BYTES && (PtrChr[Ndx] == 'e' || PtrChr[Ndx] == 'E')) {
    LngMark = std::uint32_t{1} << Ndx;
    ++Ndx;
    if (Ndx < NDX_BYTES && (PtrChr[Ndx] == '+' || PtrChr[Ndx] == '-')) ++Ndx;
    const int NdxPowerAt = Ndx;
    while (Ndx < NDX_BYTES && IsDigitByte(PtrChr[Ndx])) ++Ndx;
    if (Ndx == NdxPowerAt) return false;
  }
  if (Ndx == NDX_BYTES || !IsBlankByte(PtrChr[Ndx])) return false;
  *PtrFound = TPlainDecimal{Ndx, (std::uint32_t{1} << Ndx) - 1, LngMark, LngPoint};
  return true;
}

// The common number of a data row, a plain decimal of at most 15
// significant digits that a blank ends within the 32 bytes at PtrChr, with
// 48 bytes readable, read into its written form. Returns the place of the
// blank and stores the written form, or returns null for every other text,
// which the general readers take: more than 15 significant digits, the
// first of them more than 16 bytes in, more than four exponent digits, or a
// decimal exponent beyond 300 either way (the bytes checked in that order).
//
// Such a text is a number to every reader, ending where the tokenizer ends
// it; its value has at most 15 significant digits and lies in the normal
// range, so its own digits and exponent are its written form (see
// ScanExactDecimal). One pass, as PlainDecimalBeforeBlank32.
inline const char* ScanWrittenDecimal(const char* PtrChr, TWritten* PtrLngWritten) {
  constexpr int NDX_BYTES = 32;
  const bool BlnNegative = PtrChr[0] == '-';
  int Ndx = BlnNegative ? 1 : 0;
  // The significant digits, from the first that is not a zero: the first's
  // place, their count and (while there are at most 15) their value; and the
  // digits after the point.
  int NdxFirst = -1;
  int NdxCount = 0;
  std::uint64_t LngDigits = 0;
  int NdxDigits = 0;
  int NdxFraction = 0;
  auto TakeMantissaDigits = [&](bool BlnFraction) {
    for (; Ndx < NDX_BYTES && IsDigitByte(PtrChr[Ndx]); ++Ndx) {
      ++NdxDigits;
      NdxFraction += BlnFraction;
      if (NdxFirst < 0 && PtrChr[Ndx] == '0') continue;
      if (NdxFirst < 0) NdxFirst = Ndx;
      if (++NdxCount <= 15) LngDigits = LngDigits * 10 + static_cast<std::uint64_t>(PtrChr[Ndx] - '0');
    }
  };
  TakeMantissaDigits(false);
  if (Ndx < NDX_BYTES && PtrChr[Ndx] == '.') {
    ++Ndx;
    TakeMantissaDigits(true);
  }
  if (NdxDigits == 0) return nullptr;
  int NdxPower = 0;
  int NdxPowerDigits = 0;
  if (Ndx < NDX_BYTES && (PtrChr[Ndx] == 'e' || PtrChr[Ndx] == 'E')) {
    ++Ndx;
    const bool BlnPowerNegative = Ndx < NDX_BYTES && PtrChr[Ndx] == '-';
    if (Ndx < NDX_BYTES && (PtrChr[Ndx] == '+' || PtrChr[Ndx] == '-')) ++Ndx;
    for (; Ndx < NDX_BYTES && IsDigitByte(PtrChr[Ndx]); ++Ndx) {
      if (++NdxPowerDigits <= 4) NdxPower = NdxPower * 10 + (PtrChr[Ndx] - '0');
    }
    if (NdxPowerDigits == 0) return nullptr;
    if (BlnPowerNegative) NdxPower = -NdxPower;
  }
  if (Ndx == NDX_BYTES || !IsBlankByte(PtrChr[Ndx])) return nullptr;
  if (NdxPowerDigits > 4) return nullptr;
  if (NdxFirst < 0) {
    *PtrLngWritten = WrittenZero(BlnNegative);
    return PtrChr + Ndx;
  }
  if (NdxCount > 15 || NdxFirst > 16) return nullptr;
  const int NdxExponent = NdxCount - 1 + NdxPower - NdxFraction;
  if (NdxExponent < -300 || NdxExponent > 300) return nullptr;
  *PtrLngWritten = PackWritten(BlnNegative, NdxExponent, LngDigits * DYA_LNG_TENS[15 - NdxCount]);
  return PtrChr + Ndx;
}

}  // namespace Scalar
}  // namespace FileHandler

#endif
