#ifndef WORKING_FILEHANDLER_NUMBERSCANSSE2_H
#define WORKING_FILEHANDLER_NUMBERSCANSSE2_H

// The number reader's kernels with SSE2: the contracts, names and
// preconditions of the portable kernels (NumberScanScalar.h), decided on bit
// masks of 32 bytes at a time instead of a branch per byte. Internal to the
// library; included only where SSE2 is there (NumberScan.h).

#include <emmintrin.h>

#include <bit>
#include <cstdint>
#include <cstring>

#include "Working/FileHandler/NumberScanScalar.h"
#include "Working/FileHandler/NumberText.h"

namespace FileHandler {
namespace Sse2 {

// The bytes of the 32 at PtrChr for which FunTest (a 16-byte comparison
// giving 0xFF or 0 per byte) holds, bit i for byte i.
template <class TTest>
inline std::uint32_t MaskOf32(__m128i DyaLow, __m128i DyaHigh, TTest FunTest) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(FunTest(DyaLow))) |
         static_cast<std::uint32_t>(_mm_movemask_epi8(FunTest(DyaHigh))) << 16;
}

// Scalar::PlainDecimalBeforeBlank32, on masks.
//
// The lengths of the parts and the presence of a point and an exponent vary
// from number to number, so the form is decided on bit masks of the byte
// kinds (one bit per byte) rather than by a branch per part. The blank's
// place comes from one comparison alone and does not wait for the form:
// the next number's bytes can be loaded while the form is still checked.
[[gnu::always_inline]] inline bool PlainDecimalBeforeBlank32(const char* PtrChr, TPlainDecimal* PtrFound) {
  const __m128i DyaLow = _mm_loadu_si128(reinterpret_cast<const __m128i*>(PtrChr));
  const __m128i DyaHigh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(PtrChr + 16));
  // The bytes below 33, compared as unsigned: a byte is at most 32 when the
  // smaller of it and 32 is itself (bytes from 0x80 on go on with the word).
  const std::uint32_t LngBlanks = MaskOf32(DyaLow, DyaHigh, [](__m128i Dya) {
    return _mm_cmpeq_epi8(_mm_min_epu8(Dya, _mm_set1_epi8(32)), Dya);
  });
  const int NdxBlank = std::countr_zero(LngBlanks);
  const std::uint32_t LngDigits = MaskOf32(DyaLow, DyaHigh, [](__m128i Dya) {
    return _mm_and_si128(_mm_cmpgt_epi8(Dya, _mm_set1_epi8('0' - 1)),
                         _mm_cmplt_epi8(Dya, _mm_set1_epi8('9' + 1)));
  });
  // 'E' and 'e' are the only bytes that give 'e' with bit 5 set.
  const std::uint32_t LngMarks = MaskOf32(DyaLow, DyaHigh, [](__m128i Dya) {
    return _mm_cmpeq_epi8(_mm_or_si128(Dya, _mm_set1_epi8(0x20)), _mm_set1_epi8('e'));
  });
  const std::uint32_t LngPoints = MaskOf32(
      DyaLow, DyaHigh, [](__m128i Dya) { return _mm_cmpeq_epi8(Dya, _mm_set1_epi8('.')); });
  const std::uint32_t LngSigns = MaskOf32(DyaLow, DyaHigh, [](__m128i Dya) {
    return _mm_or_si128(_mm_cmpeq_epi8(Dya, _mm_set1_epi8('-')), _mm_cmpeq_epi8(Dya, _mm_set1_epi8('+')));
  });
  // The bytes before the blank (none when there is no blank: that is
  // refused, and so are the other bytes of a word, found among these).
  const std::uint32_t LngWord = static_cast<std::uint32_t>((std::uint64_t{1} << NdxBlank) - 1);
  const std::uint32_t LngOther = LngWord & ~(LngDigits | LngMarks | LngPoints | LngSigns);
  // The exponent mark (the first, if any; a second one is refused below),
  // the bytes before it and those after it.
  const std::uint32_t LngMark = LngMarks & LngWord;
  const std::uint32_t LngMantissa = (LngMark - 1) & ~LngMark & LngWord;
  const std::uint32_t LngExponent = LngWord & ~LngMantissa & ~LngMark;
  const std::uint32_t LngPoint = LngPoints & LngWord;
  const std::uint32_t LngLeadingMinus = static_cast<std::uint32_t>(PtrChr[0] == '-');
  *PtrFound = TPlainDecimal{NdxBlank, LngWord, LngMark, LngPoint};
  // Bits that break the form: a second mark, a second point or a point in
  // the exponent, a sign in the mantissa other than a leading "-", a sign in
  // the exponent other than right after its mark.
  const std::uint32_t LngBroken = LngOther | (LngMark & (LngMark - 1)) | (LngPoint & (LngPoint - 1)) |
                                  (LngPoint & ~LngMantissa) | (LngSigns & LngMantissa & ~LngLeadingMinus) |
                                  (LngSigns & LngExponent & ~(LngMark << 1));
  // A digit in the mantissa and, when there is an exponent, one in it: with
  // the form above, the word then ends with a digit. Plain arithmetic, so
  // that the presence of an exponent costs no branch.
  const std::uint32_t LngEndsInDigit =
      static_cast<std::uint32_t>((std::uint64_t{LngDigits} << 1) >> NdxBlank) & 1U;
  const std::uint32_t LngDigitsMissing = static_cast<std::uint32_t>((LngDigits & LngMantissa) == 0) |
                                         (static_cast<std::uint32_t>(LngMark != 0) & ~LngEndsInDigit);
  return (LngBroken | LngDigitsMissing | static_cast<std::uint32_t>(LngBlanks == 0)) == 0;
}

// Scalar::ScanWrittenDecimal, on masks: PlainDecimalBeforeBlank32 settles
// the form, and the digits and the exponent are taken from masks of the
// same bytes, again without a branch per part.
[[gnu::always_inline]] inline const char* ScanWrittenDecimal(const char* PtrChr, TWritten* PtrLngWritten) {
  TPlainDecimal Found;
  if (!PlainDecimalBeforeBlank32(PtrChr, &Found)) return nullptr;
  const int NdxBlank = Found.NdxBlank;
  const std::uint32_t LngMark = Found.LngMark;
  const std::uint32_t LngPoint = Found.LngPoint;
  const __m128i DyaLow = _mm_loadu_si128(reinterpret_cast<const __m128i*>(PtrChr));
  const __m128i DyaHigh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(PtrChr + 16));
  const std::uint32_t LngNonZero = Found.LngWord & MaskOf32(DyaLow, DyaHigh, [](__m128i Dya) {
                                     return _mm_and_si128(_mm_cmpgt_epi8(Dya, _mm_set1_epi8('0')),
                                                          _mm_cmplt_epi8(Dya, _mm_set1_epi8('9' + 1)));
                                   });
  const bool BlnNegative = PtrChr[0] == '-';
  const int NdxMarkAt = LngMark != 0 ? std::countr_zero(LngMark) : NdxBlank;
  // The exponent: one to four digits after the mark and its sign.
  int NdxPower = 0;
  if (LngMark != 0) {
    const char ChrSign = PtrChr[NdxMarkAt + 1];
    const int NdxPowerAt = NdxMarkAt + 1 + (ChrSign == '-' || ChrSign == '+');
    const int NdxPowerDigits = NdxBlank - NdxPowerAt;
    if (NdxPowerDigits > 4) return nullptr;
    std::uint32_t NdxBytes = 0;
    std::memcpy(&NdxBytes, PtrChr + NdxPowerAt, sizeof NdxBytes);
    // The digits less '0', moved to the end of the four bytes: zeros in front.
    NdxBytes = (NdxBytes - 0x30303030U) << (8 * (4 - NdxPowerDigits));
    NdxBytes = ((NdxBytes * 10) + (NdxBytes >> 8)) & 0x00FF00FFU;
    NdxPower = static_cast<int>((NdxBytes & 0xFF) * 100 + (NdxBytes >> 16));
    if (ChrSign == '-') NdxPower = -NdxPower;
  }
  // The significant digits: from the first that is not a zero to the end of
  // the mantissa, the point left out; at most 15 of them.
  const std::uint32_t LngSignificant = LngNonZero & ((std::uint32_t{1} << NdxMarkAt) - 1);
  if (LngSignificant == 0) {
    *PtrLngWritten = WrittenZero(BlnNegative);
    return PtrChr + NdxBlank;
  }
  const int NdxFirst = std::countr_zero(LngSignificant);
  const int NdxPointAt = LngPoint != 0 ? std::countr_zero(LngPoint) : NdxMarkAt;
  const bool BlnPointInside = NdxPointAt > NdxFirst && NdxPointAt < NdxMarkAt;
  const int NdxCount = NdxMarkAt - NdxFirst - BlnPointInside;
  if (NdxCount > 15 || NdxFirst > 16) return nullptr;
  // The digits after the point, which the integer of the significant digits ends with.
  const int NdxFraction = LngPoint != 0 ? NdxMarkAt - NdxPointAt - 1 : 0;
  // The significant digits from the first on, the point taken out (the
  // bytes after it move up by one), less '0', at the front of sixteen bytes
  // with zeros after them: their integer times 10^(16 - count).
  const __m128i DyaIndex = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i DyaBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(PtrChr + NdxFirst));
  const __m128i DyaBefore =
      _mm_cmplt_epi8(DyaIndex, _mm_set1_epi8(static_cast<char>(BlnPointInside ? NdxPointAt - NdxFirst : 16)));
  const __m128i DyaJoined =
      _mm_or_si128(_mm_and_si128(DyaBefore, DyaBytes), _mm_andnot_si128(DyaBefore, _mm_srli_si128(DyaBytes, 1)));
  const __m128i DyaValues = _mm_and_si128(_mm_sub_epi8(DyaJoined, _mm_set1_epi8('0')),
                                          _mm_cmplt_epi8(DyaIndex, _mm_set1_epi8(static_cast<char>(NdxCount))));
  const std::uint64_t LngFront = static_cast<std::uint64_t>(_mm_cvtsi128_si64(DyaValues));
  const std::uint64_t LngBack = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(DyaValues, DyaValues)));
  // The 15 digits of the written form: the sixteen less the last, a zero.
  const std::uint64_t LngDigits =
      (EightDigitsValue(LngFront) * std::uint64_t{100000000} + EightDigitsValue(LngBack)) / 10;
  // Far from the ends of the normal range, the digits are the value's.
  const int NdxExponent = NdxCount - 1 + NdxPower - NdxFraction;
  if (NdxExponent < -300 || NdxExponent > 300) return nullptr;
  *PtrLngWritten = PackWritten(BlnNegative, NdxExponent, LngDigits);
  return PtrChr + NdxBlank;
}

}  // namespace Sse2
}  // namespace FileHandler

#endif
