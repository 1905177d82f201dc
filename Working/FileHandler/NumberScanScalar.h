#ifndef WORKING_FILEHANDLER_NUMBERSCANSCALAR_H
#define WORKING_FILEHANDLER_NUMBERSCANSCALAR_H

// The number reader's kernels in portable code: the reference for their
// contracts, which every other set of kernels (NumberScanSse2.h) keeps with
// the same names and preconditions. NumberScan.h chooses the set the reader
// uses. Internal to the library.

#include <bit>
#include <cstdint>

#include "Working/FileHandler/NumberText.h"

namespace FileHandler {

// What PlainDecimalBeforeBlank32 finds in its 32 bytes, bit i for byte i.
struct TPlainDecimal {
  int NdxBlank;            // the place of the first blank, 32 when there is none
  std::uint32_t LngWord;   // the bytes before it
  std::uint32_t LngMark;   // among them the exponent marks ('e', 'E'), if any
  std::uint32_t LngPoint;  // among them the points, if any
};

namespace Scalar {

// A blank ends a number where the tokenizer ends a word: a separator below
// 33 or from 0x80 on. (The other separators, "," and DEL, and the special
// characters are left to the general readers.)
inline bool IsBlankByte(char ChrByte) { return static_cast<signed char>(ChrByte) < 33; }

// Whether the 32 bytes at PtrChr (all readable) begin with a plain decimal
// number (the form IsPlainDecimal accepts: -?D*(.D*)?([eE][+-]?D+)? with a
// digit before the exponent) that a blank ends. *PtrFound receives the place
// of the first blank and the kinds of the bytes before it, whatever the
// answer. Such a word is always a number of the general conversion
// (from_chars, or the formatted scan, which takes every plain decimal, also
// one beyond the range of a double), so where no value is wanted it is
// accepted here as the tokenizer and the number check would accept it,
// ending at the same place. False only means "not sure".
inline bool PlainDecimalBeforeBlank32(const char* PtrChr, TPlainDecimal* PtrFound) {
  int NdxBlank = 0;
  while (NdxBlank < 32 && !IsBlankByte(PtrChr[NdxBlank])) ++NdxBlank;
  TPlainDecimal Found{NdxBlank, static_cast<std::uint32_t>((std::uint64_t{1} << NdxBlank) - 1), 0, 0};
  for (int Ndx = 0; Ndx < NdxBlank; ++Ndx) {
    if (PtrChr[Ndx] == 'e' || PtrChr[Ndx] == 'E') Found.LngMark |= std::uint32_t{1} << Ndx;
    if (PtrChr[Ndx] == '.') Found.LngPoint |= std::uint32_t{1} << Ndx;
  }
  *PtrFound = Found;
  if (NdxBlank == 32) return false;
  auto IsDigit = [&](int Ndx) { return PtrChr[Ndx] >= '0' && PtrChr[Ndx] <= '9'; };
  int Ndx = PtrChr[0] == '-' ? 1 : 0;
  int NdxDigits = 0;
  for (; Ndx < NdxBlank && IsDigit(Ndx); ++Ndx) ++NdxDigits;
  if (Ndx < NdxBlank && PtrChr[Ndx] == '.') {
    for (++Ndx; Ndx < NdxBlank && IsDigit(Ndx); ++Ndx) ++NdxDigits;
  }
  if (NdxDigits == 0) return false;
  if (Ndx < NdxBlank && (PtrChr[Ndx] == 'e' || PtrChr[Ndx] == 'E')) {
    ++Ndx;
    if (Ndx < NdxBlank && (PtrChr[Ndx] == '+' || PtrChr[Ndx] == '-')) ++Ndx;
    const int NdxPowerAt = Ndx;
    while (Ndx < NdxBlank && IsDigit(Ndx)) ++Ndx;
    if (Ndx == NdxPowerAt) return false;
  }
  return Ndx == NdxBlank;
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
// ScanExactDecimal).
inline const char* ScanWrittenDecimal(const char* PtrChr, TWritten* PtrLngWritten) {
  TPlainDecimal Found;
  if (!PlainDecimalBeforeBlank32(PtrChr, &Found)) return nullptr;
  const int NdxBlank = Found.NdxBlank;
  const bool BlnNegative = PtrChr[0] == '-';
  const int NdxMarkAt = Found.LngMark != 0 ? std::countr_zero(Found.LngMark) : NdxBlank;
  int NdxPower = 0;
  if (NdxMarkAt < NdxBlank) {
    int Ndx = NdxMarkAt + 1;
    const bool BlnPowerNegative = PtrChr[Ndx] == '-';
    if (PtrChr[Ndx] == '-' || PtrChr[Ndx] == '+') ++Ndx;
    if (NdxBlank - Ndx > 4) return nullptr;
    for (; Ndx < NdxBlank; ++Ndx) NdxPower = NdxPower * 10 + (PtrChr[Ndx] - '0');
    if (BlnPowerNegative) NdxPower = -NdxPower;
  }
  // The significant digits: from the first that is not a zero to the end of
  // the mantissa, the point left out.
  int NdxFirst = 0;
  while (NdxFirst < NdxMarkAt && !(PtrChr[NdxFirst] >= '1' && PtrChr[NdxFirst] <= '9')) ++NdxFirst;
  if (NdxFirst == NdxMarkAt) {
    *PtrLngWritten = WrittenZero(BlnNegative);
    return PtrChr + NdxBlank;
  }
  std::uint64_t LngDigits = 0;
  int NdxCount = 0;
  int NdxFraction = 0;
  bool BlnPointSeen = false;
  for (int Ndx = 0; Ndx < NdxMarkAt; ++Ndx) {
    if (PtrChr[Ndx] == '.') {
      BlnPointSeen = true;
    } else if (PtrChr[Ndx] >= '0' && PtrChr[Ndx] <= '9') {
      NdxFraction += BlnPointSeen;
      if (Ndx >= NdxFirst) {
        LngDigits = LngDigits * 10 + static_cast<std::uint64_t>(PtrChr[Ndx] - '0');
        ++NdxCount;
      }
    }
  }
  if (NdxCount > 15 || NdxFirst > 16) return nullptr;
  const int NdxExponent = NdxCount - 1 + NdxPower - NdxFraction;
  if (NdxExponent < -300 || NdxExponent > 300) return nullptr;
  *PtrLngWritten = PackWritten(BlnNegative, NdxExponent, LngDigits * DYA_LNG_TENS[15 - NdxCount]);
  return PtrChr + NdxBlank;
}

}  // namespace Scalar
}  // namespace FileHandler

#endif
