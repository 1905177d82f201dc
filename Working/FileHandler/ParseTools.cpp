// The block-file syntax: the tokenizer, the element reader, the element checks
// and number conversions, and the writing primitives. The reading side is
// written once over a character source (TStreamSource, TBufferSource) and
// instantiated for both at the end of this file.

#include "Working/FileHandler/FileTools.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <concepts>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Working/Common/CopyText.h"
#include "Working/Common/StrCaseCmp.h"
#include "Working/DataObject/Data.h"

namespace {

// Character classes of the syntax, for the bytes 0 to 255.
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

constexpr std::array<unsigned char, 256> DYA_CLASSES = MakeClasses();

// Chr is a byte 0..255 (not the end of the input).
inline unsigned char ClassOf(int Chr) { return DYA_CLASSES[static_cast<unsigned char>(Chr)]; }

inline bool IsSpecialText(std::string_view StrText) {
  return !StrText.empty() && ClassOf(static_cast<unsigned char>(StrText[0])) == CLS_SPECIAL;
}

std::unique_ptr<char[]> CopyView(std::string_view StrText) {
  return std::unique_ptr<char[]>(Common::CopyText(StrText.data(), StrText.size()));
}

// StrText must be zero-terminated at its end.
inline bool EqualsNoCase(std::string_view StrText, const char* StrOther) {
  return Common::strcasecmp(StrText.data(), StrOther) == 0;
}

// "%ld" of the C library, into a 32-bit integer: white space skipped, an
// optional sign, at least one digit; what follows is ignored. A value outside
// the 32-bit range is refused rather than wrapped.
bool ScanInteger(const char* StrText, int* PtrNdxValue) {
  const char* PtrChr = StrText;
  while (*PtrChr == ' ' || (*PtrChr >= '\t' && *PtrChr <= '\r')) ++PtrChr;
  bool BlnNegative = false;
  if (*PtrChr == '+' || *PtrChr == '-') BlnNegative = (*PtrChr++ == '-');
  if (*PtrChr < '0' || *PtrChr > '9') return false;
  const long long LngLimit = BlnNegative ? 2147483648LL : 2147483647LL;
  long long LngValue = 0;
  for (; *PtrChr >= '0' && *PtrChr <= '9'; ++PtrChr) {
    LngValue = LngValue * 10 + (*PtrChr - '0');
    if (LngValue > LngLimit) return false;
  }
  *PtrNdxValue = static_cast<int>(BlnNegative ? -LngValue : LngValue);
  return true;
}

// True when the whole text is a plain decimal number: an optional "-", digits
// with an optional point (at least one digit), an optional exponent with
// digits. For such texts std::from_chars gives exactly the C library's
// text-to-double result, and much faster.
bool IsPlainDecimal(std::string_view StrText) {
  std::size_t NdxPos = 0;
  const std::size_t NdxSize = StrText.size();
  auto Digits = [&]() {
    const std::size_t NdxStart = NdxPos;
    while (NdxPos < NdxSize && StrText[NdxPos] >= '0' && StrText[NdxPos] <= '9') ++NdxPos;
    return NdxPos - NdxStart;
  };
  if (NdxPos < NdxSize && StrText[NdxPos] == '-') ++NdxPos;
  std::size_t NdxMantissa = Digits();
  if (NdxPos < NdxSize && StrText[NdxPos] == '.') {
    ++NdxPos;
    NdxMantissa += Digits();
  }
  if (NdxMantissa == 0) return false;
  if (NdxPos < NdxSize && (StrText[NdxPos] == 'e' || StrText[NdxPos] == 'E')) {
    ++NdxPos;
    if (NdxPos < NdxSize && (StrText[NdxPos] == '+' || StrText[NdxPos] == '-')) ++NdxPos;
    if (Digits() == 0) return false;
  }
  return NdxPos == NdxSize;
}

// The written form of DblValue (defined with the writer below).
std::uint64_t WrittenOf(double DblValue);

// Powers of ten that a double holds exactly.
constexpr double DYA_DBL_EXACT_TENS[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The value of eight ASCII digits in LngDigits (loaded little-endian, each
// byte already less '0', the first digit in the lowest byte).
inline std::uint32_t EightDigitsValue(std::uint64_t LngDigits) {
  LngDigits = LngDigits * 10 + (LngDigits >> 8);
  LngDigits = (((LngDigits & 0x000000FF000000FFULL) * 0x000F424000000064ULL) +
               (((LngDigits >> 16) & 0x000000FF000000FFULL) * 0x0000271000000001ULL)) >>
              32;
  return static_cast<std::uint32_t>(LngDigits);
}

// How many of the eight bytes in LngBytes (loaded little-endian) are ASCII
// digits before the first byte that is not one: 0 to 8. Each byte is
// tested on its own, without carries between bytes.
inline int LeadingDigitCount(std::uint64_t LngBytes) {
  constexpr std::uint64_t LNG_HIGH = 0x8080808080808080ULL;
  const std::uint64_t LngNotDigit =
      (LngBytes |                                                // 0x80 and above
       ~((LngBytes | LNG_HIGH) - 0x3030303030303030ULL) |        // below '0'
       ((LngBytes & ~LNG_HIGH) + 0x4646464646464646ULL)) &        // above '9'
      LNG_HIGH;
  return LngNotDigit == 0 ? 8 : std::countr_zero(LngNotDigit) / 8;
}

// Powers of ten from 10^0 to 10^19 as integers.
constexpr std::uint64_t DYA_LNG_TENS[] = {1ULL,
                                          10ULL,
                                          100ULL,
                                          1000ULL,
                                          10000ULL,
                                          100000ULL,
                                          1000000ULL,
                                          10000000ULL,
                                          100000000ULL,
                                          1000000000ULL,
                                          10000000000ULL,
                                          100000000000ULL,
                                          1000000000000ULL,
                                          10000000000000ULL,
                                          100000000000000ULL,
                                          1000000000000000ULL,
                                          10000000000000000ULL,
                                          100000000000000000ULL,
                                          1000000000000000000ULL,
                                          10000000000000000000ULL};

// The written form of a number (FileTools::TWrittenRows): what the writer
// writes for it, "%.15g". Bit 63 holds the sign; bits 50 to 59 the decimal
// exponent X of the first significant digit, plus a bias; bits 0 to 49 the
// 15 significant digits as an integer D, 10^14 <= D < 10^15. D = 0 is a
// zero (all bits 0 is "0"), and the exponent field's top value marks an
// infinity (D = 0) or a NaN (D = 1).
constexpr int NDX_WRITTEN_SHIFT = 50;
constexpr int NDX_WRITTEN_BIAS = 400;
constexpr std::uint64_t LNG_WRITTEN_SPECIAL = 1023;
constexpr std::uint64_t LNG_WRITTEN_DIGITS = (std::uint64_t{1} << NDX_WRITTEN_SHIFT) - 1;
// Not a written form: what ScanExactDecimal reports for a text that is not
// written as the writer writes its value.
constexpr std::uint64_t LNG_NOT_WRITTEN = ~std::uint64_t{0};

inline std::uint64_t PackWritten(bool BlnNegative, int NdxExponent, std::uint64_t LngDigits) {
  return (std::uint64_t{BlnNegative} << 63) |
         (static_cast<std::uint64_t>(NdxExponent + NDX_WRITTEN_BIAS) << NDX_WRITTEN_SHIFT) | LngDigits;
}

// The written form of the number m * 10^NdxPower (m > 0 of at most 15
// digits) whose text has at most 15 significant digits.
inline std::uint64_t WrittenFromDecimal(bool BlnNegative, std::uint64_t LngMantissa, int NdxPower) {
  // The digit count of m from its bit length, mended by one comparison.
  const int NdxBits = 64 - std::countl_zero(LngMantissa);
  int NdxDigits = (NdxBits * 1233) >> 12;
  NdxDigits += LngMantissa >= DYA_LNG_TENS[NdxDigits];
  return PackWritten(BlnNegative, NdxDigits - 1 + NdxPower, LngMantissa * DYA_LNG_TENS[15 - NdxDigits]);
}

// Adds the digits from PtrChr on to *PtrLngMantissa (wrapping when there are
// too many, which the caller refuses) and returns the first byte after them.
// Eight bytes at a time where they are at hand: the digits of the last
// group are taken in one step whatever their number, so that the length of
// a number costs no branch per digit.
inline const char* TakeDigits(const char* PtrChr, const char* PtrLimit, std::uint64_t* PtrLngMantissa) {
  std::uint64_t LngMantissa = *PtrLngMantissa;
  if constexpr (std::endian::native == std::endian::little) {
    while (PtrLimit - PtrChr >= 8) {
      std::uint64_t LngBytes = 0;
      std::memcpy(&LngBytes, PtrChr, sizeof LngBytes);
      const int NdxDigits = LeadingDigitCount(LngBytes);
      // Below the digits: bytes less '0' borrow only towards later bytes.
      const std::uint64_t LngDigits = LngBytes - 0x3030303030303030ULL;
      if (NdxDigits == 8) {
        LngMantissa = LngMantissa * 100000000ULL + EightDigitsValue(LngDigits);
        PtrChr += 8;
        continue;
      }
      // The NdxDigits digits moved to the end of the eight: zeros before them.
      const std::uint64_t LngAligned = NdxDigits == 0 ? 0 : LngDigits << (64 - 8 * NdxDigits);
      LngMantissa = LngMantissa * DYA_LNG_TENS[NdxDigits] + EightDigitsValue(LngAligned);
      *PtrLngMantissa = LngMantissa;
      return PtrChr + NdxDigits;
    }
  }
  while (PtrChr < PtrLimit && static_cast<unsigned char>(*PtrChr - '0') <= 9) {
    LngMantissa = LngMantissa * 10 + static_cast<unsigned char>(*PtrChr - '0');
    ++PtrChr;
  }
  *PtrLngMantissa = LngMantissa;
  return PtrChr;
}

// The common case of a plain decimal number (the form IsPlainDecimal
// accepts) at the start of PtrChr..PtrLimit, whose significant digits make
// an integer m of at most 2^53 and whose value is m times or divided by a
// power of ten up to 1e22. Both operands are then exact doubles, and one
// multiplication or division rounds its exact result correctly, as the C
// library's conversion does: the same double. Returns the end of the number
// and stores its value, or returns null for every other text, which the
// general conversion takes. Without BlnValue the same texts are accepted and
// refused, but no value is made (*PtrDblValue is left alone).
//
// With PtrLngWritten given, it also stores the number's written form, or
// LNG_NOT_WRITTEN when the number has more than 15 digits. A decimal v of at
// most 15 significant digits (in the normal range of doubles, as here) lies
// within half a unit in the 53rd bit of the double nearest to it, far less
// than half a unit in v's 15th digit: rounding that double to 15 digits
// gives v back, so v's own digits and exponent are the written form of its
// value, however the text lays them out ("1.50", "1E5", "0.00001").
template <bool BlnValue = true>
const char* ScanExactDecimal(const char* PtrChr, const char* PtrLimit, double* PtrDblValue,
                             std::uint64_t* PtrLngWritten = nullptr) {
  const bool BlnNegative = PtrChr < PtrLimit && *PtrChr == '-';
  if (BlnNegative) ++PtrChr;
  std::uint64_t LngMantissa = 0;
  const char* const PtrInteger = PtrChr;
  PtrChr = TakeDigits(PtrChr, PtrLimit, &LngMantissa);
  long long LngDigits = PtrChr - PtrInteger;
  int NdxExponent = 0;
  if (PtrChr < PtrLimit && *PtrChr == '.') {
    const char* const PtrFraction = ++PtrChr;
    PtrChr = TakeDigits(PtrChr, PtrLimit, &LngMantissa);
    if (PtrChr - PtrFraction > 19) return nullptr;
    NdxExponent = -static_cast<int>(PtrChr - PtrFraction);
    LngDigits += PtrChr - PtrFraction;
  }
  // More than 19 digits may have wrapped the mantissa.
  if (LngDigits == 0 || LngDigits > 19) return nullptr;
  if (PtrChr < PtrLimit && (*PtrChr == 'e' || *PtrChr == 'E')) {
    ++PtrChr;
    bool BlnExponentNegative = false;
    if (PtrChr < PtrLimit && (*PtrChr == '+' || *PtrChr == '-')) BlnExponentNegative = (*PtrChr++ == '-');
    if (PtrChr == PtrLimit || static_cast<unsigned char>(*PtrChr - '0') > 9) return nullptr;
    int NdxWritten = 0;
    for (; PtrChr < PtrLimit && static_cast<unsigned char>(*PtrChr - '0') <= 9; ++PtrChr) {
      if (NdxWritten < 100000) NdxWritten = NdxWritten * 10 + (*PtrChr - '0');
    }
    NdxExponent += BlnExponentNegative ? -NdxWritten : NdxWritten;
  }
  if (LngMantissa != 0 &&
      (LngMantissa > (std::uint64_t{1} << 53) || NdxExponent < -22 || NdxExponent > 22)) {
    return nullptr;
  }
  if (PtrLngWritten != nullptr) {
    *PtrLngWritten = LngMantissa == 0                  ? PackWritten(BlnNegative, -NDX_WRITTEN_BIAS, 0)
                     : LngMantissa < DYA_LNG_TENS[15] ? WrittenFromDecimal(BlnNegative, LngMantissa, NdxExponent)
                                                       : LNG_NOT_WRITTEN;
  }
  if constexpr (!BlnValue) return PtrChr;
  double DblValue = 0.0;
  if (LngMantissa != 0) {
    DblValue = static_cast<double>(LngMantissa);
    DblValue = NdxExponent < 0 ? DblValue / DYA_DBL_EXACT_TENS[-NdxExponent]
                               : DblValue * DYA_DBL_EXACT_TENS[NdxExponent];
  }
  *PtrDblValue = BlnNegative ? -DblValue : DblValue;
  return PtrChr;
}

// The number of a text as the C library reads it: a "%f" scan must convert one
// item, and the value is the text-to-double conversion of the text. StrText
// must be zero-terminated at its end.
bool ScanNumber(std::string_view StrText, double* PtrDblValue) {
  const char* const PtrEnd = StrText.data() + StrText.size();
  if (ScanExactDecimal(StrText.data(), PtrEnd, PtrDblValue) == PtrEnd) return true;
  if (IsPlainDecimal(StrText)) {
    double DblValue = 0.0;
    const auto Result = std::from_chars(StrText.data(), StrText.data() + StrText.size(), DblValue);
    if (Result.ec == std::errc() && Result.ptr == StrText.data() + StrText.size()) {
      *PtrDblValue = DblValue;
      return true;
    }
  }
  float FltScanned = 0.0F;
  if (std::sscanf(StrText.data(), "%f", &FltScanned) != 1) return false;
  *PtrDblValue = std::strtod(StrText.data(), nullptr);
  return true;
}

}  // namespace

#if defined(__SSE2__)
namespace {

// The bytes of the 32 at PtrChr for which FunTest (a 16-byte comparison
// giving 0xFF or 0 per byte) holds, bit i for byte i.
template <class TTest>
inline std::uint32_t MaskOf32(__m128i DyaLow, __m128i DyaHigh, TTest FunTest) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(FunTest(DyaLow))) |
         static_cast<std::uint32_t>(_mm_movemask_epi8(FunTest(DyaHigh))) << 16;
}

// What PlainDecimalBeforeBlank32 finds in its 32 bytes, bit i for byte i.
struct TPlainDecimal {
  int NdxBlank;            // the place of the first blank, 32 when there is none
  std::uint32_t LngWord;   // the bytes before it
  std::uint32_t LngMark;   // among them the exponent mark, if any
  std::uint32_t LngPoint;  // among them the point, if any
};

// Whether the 32 bytes at PtrChr (all readable) begin with a plain decimal
// number (the form IsPlainDecimal accepts: -?D*(.D*)?([eE][+-]?D+)? with a
// digit before the exponent) that a blank ends: a separator below 33 or from
// 0x80 on. *PtrFound receives the place of the first such blank and the
// kinds of the bytes before it, whatever the answer. Such a word is always a number of the
// general conversion (from_chars, or the formatted scan, which takes every
// plain decimal, also one beyond the range of a double), so where no value
// is wanted it is accepted here as the tokenizer and the number check would
// accept it, ending at the same place. False only means "not sure".
//
// The lengths of the parts and the presence of a point and an exponent vary
// from number to number, so the form is decided on bit masks of the byte
// kinds (one bit per byte) rather than by a branch per part. The blank's
// place comes from one comparison alone and does not wait for the form:
// the next number's bytes can be loaded while the form is still checked.
[[gnu::always_inline]] inline bool PlainDecimalBeforeBlank32(const char* PtrChr, TPlainDecimal* PtrFound) {
  const __m128i DyaLow = _mm_loadu_si128(reinterpret_cast<const __m128i*>(PtrChr));
  const __m128i DyaHigh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(PtrChr + 16));
  // Compared as signed bytes, those from 0x80 on are negative.
  const std::uint32_t LngBlanks = MaskOf32(
      DyaLow, DyaHigh, [](__m128i Dya) { return _mm_cmplt_epi8(Dya, _mm_set1_epi8(33)); });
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

// The common number of a data row, a plain decimal of at most 15
// significant digits that a blank ends within the 32 bytes at PtrChr, with
// 48 bytes at hand, read into its written form: PlainDecimalBeforeBlank32
// settles the form, and the digits and the exponent are taken from masks of
// the same bytes, again without a branch per part. Returns the place of
// the blank and stores the written form, or returns null for every other
// text, which the general readers take.
//
// Such a text is a number to every reader, ending where the tokenizer ends
// it; its value has at most 15 significant digits and lies in the normal
// range, so its own digits and exponent are its written form (see
// ScanExactDecimal).
[[gnu::always_inline]] inline const char* ScanWrittenDecimal(const char* PtrChr, std::uint64_t* PtrLngWritten) {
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
    *PtrLngWritten = PackWritten(BlnNegative, -NDX_WRITTEN_BIAS, 0);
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

}  // namespace
#endif

// ---------------------------------------------------------------- the error

FileTools::Error::Error(const char* StrMessage, std::istream* PtrStream, int NdxLine, int NdxColumn)
    : message(CopyView(StrMessage != nullptr ? StrMessage : "").release()),
      stream(PtrStream),
      code(0),
      line(NdxLine),
      column(NdxColumn) {}

FileTools::Error::Error(const Error& Other)
    : message(CopyView(Other.message != nullptr ? Other.message : "").release()),
      stream(Other.stream),
      code(Other.code),
      line(Other.line),
      column(Other.column) {}

FileTools::Error& FileTools::Error::operator=(const Error& Other) {
  if (this != &Other) {
    char* StrCopy = CopyView(Other.message != nullptr ? Other.message : "").release();
    delete[] message;
    message = StrCopy;
    stream = Other.stream;
    code = Other.code;
    line = Other.line;
    column = Other.column;
  }
  return *this;
}

FileTools::Error::~Error() { delete[] message; }

// ---------------------------------------------------------------- the sources

long long FileTools::TStreamSource::Tell() {
  if (MbrPtrBuffer == nullptr) return -1;
  return static_cast<long long>(MbrPtrBuffer->pubseekoff(0, std::ios_base::cur, std::ios_base::in));
}

bool FileTools::TStreamSource::Seek(long long LngPosition) {
  if (MbrPtrBuffer == nullptr) return false;
  return MbrPtrBuffer->pubseekpos(LngPosition, std::ios_base::in) != std::streampos(-1);
}

long long FileTools::TStreamSource::Size() {
  const long long LngHere = Tell();
  if (LngHere < 0) return -1;
  const long long LngEnd =
      static_cast<long long>(MbrPtrBuffer->pubseekoff(0, std::ios_base::end, std::ios_base::in));
  Seek(LngHere);
  return LngEnd;
}

namespace {

// Line and column of absolute position LngPosition of a stream buffer,
// counted by reading it again from its start; the buffer's position is put
// back. False when the buffer cannot be repositioned.
bool LocateInStreamBuffer(std::streambuf* PtrBuffer, long long LngPosition, int* PtrNdxLine,
                          int* PtrNdxColumn) {
  if (PtrBuffer == nullptr || LngPosition < 0) return false;
  const long long LngHere =
      static_cast<long long>(PtrBuffer->pubseekoff(0, std::ios_base::cur, std::ios_base::in));
  if (LngHere < 0 || PtrBuffer->pubseekpos(0, std::ios_base::in) == std::streampos(-1)) return false;
  long long LngLine = 1;
  long long LngLineStart = 0;
  char DyaChrBlock[1 << 14];
  long long LngDone = 0;
  while (LngDone < LngPosition) {
    const std::streamsize NdxWanted = static_cast<std::streamsize>(
        std::min<long long>(static_cast<long long>(sizeof DyaChrBlock), LngPosition - LngDone));
    const std::streamsize NdxGot = PtrBuffer->sgetn(DyaChrBlock, NdxWanted);
    if (NdxGot <= 0) break;
    for (const char* PtrChr = DyaChrBlock;
         (PtrChr = static_cast<const char*>(std::memchr(PtrChr, '\n', DyaChrBlock + NdxGot - PtrChr))) != nullptr;
         ++PtrChr) {
      ++LngLine;
      LngLineStart = LngDone + (PtrChr - DyaChrBlock) + 1;
    }
    LngDone += NdxGot;
  }
  PtrBuffer->pubseekpos(LngHere, std::ios_base::in);
  *PtrNdxLine = static_cast<int>(std::min<long long>(LngLine, std::numeric_limits<int>::max()));
  *PtrNdxColumn = static_cast<int>(
      std::min<long long>(LngPosition - LngLineStart + 1, std::numeric_limits<int>::max()));
  return true;
}

}  // namespace

bool FileTools::TStreamSource::Locate(long long LngPosition, int* PtrNdxLine, int* PtrNdxColumn) {
  return LocateInStreamBuffer(MbrPtrBuffer, LngPosition, PtrNdxLine, PtrNdxColumn);
}

FileTools::TBlockSource::TBlockSource(std::istream& In, std::size_t NdxBlock)
    : MbrPtrStream(&In),
      MbrPtrBuffer(In.good() ? In.rdbuf() : nullptr),
      MbrDyaChrBlock(new char[std::max<std::size_t>(NdxBlock, 1) + 1]),
      MbrNdxBlock(std::max<std::size_t>(NdxBlock, 1)),
      MbrPtrOrigin(MbrDyaChrBlock.get() + 1),
      MbrPtrNext(MbrPtrOrigin),
      MbrPtrEnd(MbrPtrOrigin),
      MbrLngOriginConsumed(0),
      MbrLngOriginPosition(-1) {
  if (MbrPtrBuffer != nullptr) {
    MbrLngOriginPosition =
        static_cast<long long>(MbrPtrBuffer->pubseekoff(0, std::ios_base::cur, std::ios_base::in));
  }
}

bool FileTools::TBlockSource::Refill() {
  if (MbrPtrBuffer == nullptr) return false;
  char* const PtrData = MbrDyaChrBlock.get() + 1;
  // The byte delivered last stays in front of the new block for Unget.
  const char ChrKept = MbrPtrEnd > MbrDyaChrBlock.get() ? MbrPtrEnd[-1] : '\0';
  const long long LngConsumed = Consumed();
  const long long LngPosition = Tell();
  const std::streamsize NdxGot =
      MbrPtrBuffer->sgetn(PtrData, static_cast<std::streamsize>(MbrNdxBlock));
  if (NdxGot <= 0) return false;
  MbrDyaChrBlock[0] = ChrKept;
  MbrPtrOrigin = PtrData;
  MbrPtrNext = PtrData;
  MbrPtrEnd = PtrData + NdxGot;
  MbrLngOriginConsumed = LngConsumed;
  MbrLngOriginPosition = LngPosition;
  return true;
}

bool FileTools::TBlockSource::Seek(long long LngPosition) {
  if (MbrPtrBuffer == nullptr) return false;
  if (MbrPtrBuffer->pubseekpos(LngPosition, std::ios_base::in) == std::streampos(-1)) return false;
  MbrLngOriginConsumed = Consumed();
  MbrPtrOrigin = MbrDyaChrBlock.get() + 1;
  MbrPtrNext = MbrPtrOrigin;
  MbrPtrEnd = MbrPtrOrigin;
  MbrLngOriginPosition = LngPosition;
  return true;
}

long long FileTools::TBlockSource::Size() {
  if (MbrPtrBuffer == nullptr || Tell() < 0) return -1;
  // The buffer stands at the end of the block read last, not at Tell().
  const long long LngRead =
      static_cast<long long>(MbrPtrBuffer->pubseekoff(0, std::ios_base::cur, std::ios_base::in));
  if (LngRead < 0) return -1;
  const long long LngEnd =
      static_cast<long long>(MbrPtrBuffer->pubseekoff(0, std::ios_base::end, std::ios_base::in));
  MbrPtrBuffer->pubseekpos(LngRead, std::ios_base::in);
  return LngEnd;
}

bool FileTools::TBlockSource::Locate(long long LngPosition, int* PtrNdxLine, int* PtrNdxColumn) {
  return LocateInStreamBuffer(MbrPtrBuffer, LngPosition, PtrNdxLine, PtrNdxColumn);
}

bool FileTools::TBufferSource::Seek(long long LngPosition) {
  if (LngPosition < 0 || LngPosition > MbrPtrEnd - MbrPtrBegin) return false;
  MbrPtrNext = MbrPtrBegin + LngPosition;
  return true;
}

bool FileTools::TBufferSource::Locate(long long LngPosition, int* PtrNdxLine,
                                      int* PtrNdxColumn) const {
  if (LngPosition < 0 || LngPosition > MbrPtrEnd - MbrPtrBegin) return false;
  long long LngLine = 1;
  long long LngLineStart = 0;
  for (long long NdxChr = 0; NdxChr < LngPosition; ++NdxChr) {
    if (MbrPtrBegin[NdxChr] == '\n') {
      ++LngLine;
      LngLineStart = NdxChr + 1;
    }
  }
  *PtrNdxLine = static_cast<int>(std::min<long long>(LngLine, std::numeric_limits<int>::max()));
  *PtrNdxColumn = static_cast<int>(
      std::min<long long>(LngPosition - LngLineStart + 1, std::numeric_limits<int>::max()));
  return true;
}

// ---------------------------------------------------------------- reading

template <class TSource>
void FileTools::Fail(TSource& Src, long long LngMark, const char* StrMessage) {
  int NdxLine = 0;
  int NdxColumn = 0;
  const long long LngHere = Src.Tell();
  if (LngHere >= 0 && !Src.Locate(LngHere - (Src.Consumed() - LngMark), &NdxLine, &NdxColumn)) {
    NdxLine = 0;
    NdxColumn = 0;
  }
  throw Error(StrMessage, Src.Stream(), NdxLine, NdxColumn);
}

template <class TSource>
void FileTools::FailAtEnd(TSource& Src, const char* StrMessage) {
  Fail(Src, Src.Consumed(), StrMessage);
}

// Comments nest. The opening "/*" has been consumed. A depth count stands in
// for a nested call per comment, keeping its rule for the previous character:
// a nested comment starts with a blank as its previous character, and once it
// is closed the "*" that opened it is the previous character again.
template <class TSource>
void FileTools::SkipCommentIn(TSource& Src) {
  long long LngDepth = 1;
  int ChrPrevious = ' ';
  for (;;) {
    const int ChrNext = Src.Get();
    if (ChrNext == CHR_END) FailAtEnd(Src, "Unexpected end of file during comment");
    if (ChrPrevious == '*' && ChrNext == '/') {
      if (--LngDepth == 0) return;
      ChrPrevious = '*';
    } else if (ChrPrevious == '/' && ChrNext == '*') {
      ++LngDepth;
      ChrPrevious = ' ';
    } else {
      ChrPrevious = ChrNext;
    }
  }
}

// Sources whose bytes lie in memory, which the tokenizer scans in runs.
template <class TSource>
concept InMemory = requires(TSource& Src, const char* PtrTo) {
  { Src.Here() } -> std::same_as<const char*>;
  { Src.Limit() } -> std::same_as<const char*>;
  Src.Advance(PtrTo);
};

// Skips the separators among the bytes at hand of an in-memory source and
// returns where it stopped: the next byte, or the limit.
template <class TSource>
inline const char* SkipSeparatorsAtHand(TSource& Src) {
  const char* PtrChr = Src.Here();
  const char* const PtrLimit = Src.Limit();
  while (PtrChr < PtrLimit && ClassOf(static_cast<unsigned char>(*PtrChr)) == CLS_SEPARATOR) ++PtrChr;
  Src.Advance(PtrChr);
  return PtrChr;
}

template <class TSource>
FileTools::TToken FileTools::NextToken(TSource& Src) {
  for (;;) {
    SkipSeparators(Src);
    const int ChrFirst = Src.Get();
    if (ChrFirst == CHR_END) {
      MbrStrToken[0] = '\0';
      return TToken{std::string_view(MbrStrToken, 0), Src.Consumed()};
    }
    const long long LngMark = Src.Consumed() - 1;
    if (ClassOf(ChrFirst) == CLS_SPECIAL) {
      const int ChrSecond = Src.Peek();
      if (ChrFirst == '/' && ChrSecond == '*') {
        Src.Get();
        SkipCommentIn(Src);
        continue;
      }
      if (ChrFirst == '[' && ChrSecond == '~') {
        Src.Get();
        return TToken{std::string_view("[~"), LngMark};
      }
      MbrStrToken[0] = static_cast<char>(ChrFirst);
      MbrStrToken[1] = '\0';
      return TToken{std::string_view(MbrStrToken, 1), LngMark};
    }
    // A word: up to the end, a separator (consumed) or a special character
    // (put back). It is gathered in MbrStrToken while it fits, then in
    // MbrStrLongToken.
    constexpr std::size_t NDX_ROOM = sizeof MbrStrToken - 1;
    if constexpr (InMemory<TSource>) {
      // The whole word at once when it ends inside the bytes at hand; else
      // byte by byte below, from its first byte on.
      const char* const PtrWord = Src.Here() - 1;
      const char* const PtrLimit = Src.Limit();
      const char* PtrChr = Src.Here();
      while (PtrChr < PtrLimit && ClassOf(static_cast<unsigned char>(*PtrChr)) == CLS_WORD) ++PtrChr;
      const std::size_t NdxLength = static_cast<std::size_t>(PtrChr - PtrWord);
      if (PtrChr < PtrLimit && NdxLength <= NDX_ROOM) {
        std::memcpy(MbrStrToken, PtrWord, NdxLength);
        MbrStrToken[NdxLength] = '\0';
        Src.Advance(ClassOf(static_cast<unsigned char>(*PtrChr)) == CLS_SEPARATOR ? PtrChr + 1 : PtrChr);
        return TToken{std::string_view(MbrStrToken, NdxLength), LngMark};
      }
    }
    std::size_t NdxLength = 0;
    bool BlnLong = false;
    for (int ChrNext = ChrFirst;;) {
      if (BlnLong) {
        MbrStrLongToken.push_back(static_cast<char>(ChrNext));
      } else if (NdxLength < NDX_ROOM) {
        MbrStrToken[NdxLength++] = static_cast<char>(ChrNext);
      } else {
        MbrStrLongToken.assign(MbrStrToken, NdxLength);
        MbrStrLongToken.push_back(static_cast<char>(ChrNext));
        BlnLong = true;
      }
      ChrNext = Src.Get();
      if (ChrNext == CHR_END) break;
      const unsigned char ChrClass = ClassOf(ChrNext);
      if (ChrClass != CLS_WORD) {
        if (ChrClass == CLS_SPECIAL) Src.Unget();
        break;
      }
    }
    if (BlnLong) return TToken{std::string_view(MbrStrLongToken), LngMark};
    MbrStrToken[NdxLength] = '\0';
    return TToken{std::string_view(MbrStrToken, NdxLength), LngMark};
  }
}

// Skips separators only (comments are not recognised here); the next
// character is left unread.
template <class TSource>
void FileTools::SkipSeparators(TSource& Src) {
  if constexpr (InMemory<TSource>) SkipSeparatorsAtHand(Src);
  int ChrNext = Src.Peek();
  while (ChrNext != CHR_END && ClassOf(ChrNext) == CLS_SEPARATOR) {
    Src.Get();
    ChrNext = Src.Peek();
  }
}

// The element that begins with Tok. A format-version entry is checked and
// delivered with the kind FormatVersion, for the caller to skip.
template <class TSource>
FileTools::TElement FileTools::ElementFromToken(TSource& Src, TToken Tok, const char* StrBlockdef,
                                                bool BlnList) {
  TElement Elt;
  Elt.LngMark = Tok.LngMark;
  if (Tok.text.empty()) {
    if (StrBlockdef != nullptr) FailAtEnd(Src, "Unexpected end of file");
    Elt.kind = End;
    return Elt;
  }
  TToken Key = Tok;
  if (!BlnList) {
    if (Tok.text == "[~") {
      if (StrBlockdef == nullptr) Fail(Src, Tok.LngMark, "End Tag outside any block");
      const TToken Name = NextToken(Src);
      if (!EqualsNoCase(Name.text, StrBlockdef)) Fail(Src, Name.LngMark, "Unexpected End Tag");
      const TToken Close = NextToken(Src);
      if (Close.text != "]") Fail(Src, Close.LngMark, "Expected ']'");
      Elt.kind = End;
      return Elt;
    }
    if (Tok.text == "]") Fail(Src, Tok.LngMark, "Unexpected ']'");
    if (Tok.text != "[") {
      Elt.kind = Word;
      Elt.name = CopyView(Tok.text);
      return Elt;
    }
    Key = NextToken(Src);
  }
  if (Key.text.empty()) FailAtEnd(Src, "Unexpected end of file");
  if (IsSpecialText(Key.text)) Fail(Src, Key.LngMark, "Unexpected special character");
  Elt.name = CopyView(Key.text);

  // Between the key and "=" or "]" only separators may stand.
  SkipSeparators(Src);
  const int ChrAfterKey = Src.Get();
  if (ChrAfterKey != '=') {
    if (ChrAfterKey != ']' && ChrAfterKey != CHR_END) Src.Unget();
    Elt.kind = BlockStart;
    Elt.open = (ChrAfterKey != ']');
    return Elt;
  }
  const TToken Value = NextToken(Src);
  if (Value.text.empty()) FailAtEnd(Src, "Unexpected end of file");
  if (IsSpecialText(Value.text)) Fail(Src, Value.LngMark, "Unexpected special character");
  Elt.value = CopyView(Value.text);
  Elt.kind = Entry;
  SkipSeparators(Src);
  const int ChrAfterValue = Src.Get();
  if (ChrAfterValue != ']') {
    if (ChrAfterValue != CHR_END) Src.Unget();
    Elt.open = true;
    return Elt;
  }
  if (!BlnList && Common::strcasecmp(Elt.name.get(), "FORMATVERSION") == 0) {
    const double DblVersion = ParseNumberIn(Src, Value.LngMark, Elt.value.get());
    if (DblVersion > 1.0) Fail(Src, Elt.LngMark, "Illegal Format Version");
    Elt.kind = FormatVersion;
  }
  return Elt;
}

template <class TSource>
FileTools::TElement FileTools::ReadElementIn(TSource& Src, const char* StrBlockdef, bool BlnList) {
  for (;;) {
    TElement Elt = ElementFromToken(Src, NextToken(Src), StrBlockdef, BlnList);
    if (Elt.kind != FormatVersion) return Elt;
  }
}

// ReadElementIn followed by the number check of ReadNumberToken, without
// making an element for the common case of a word.
template <class TSource, bool BlnValue>
double FileTools::ReadNumberIn(TSource& Src, const char* StrBlockdef) {
  if constexpr (InMemory<TSource>) {
    // A plain number that ends inside the bytes at hand is taken where it
    // stands. It is a word of its own (a separator or special character
    // follows), exactly what the tokenizer would deliver and the number
    // check convert; everything else goes the general way below.
    const char* const PtrChr = SkipSeparatorsAtHand(Src);
    const char* const PtrLimit = Src.Limit();
#if defined(__SSE2__)
    // Where no value is wanted, a plain number that a blank ends within the
    // next 32 bytes is settled without the digit loops, the blank consumed;
    // the rest (the last bytes of the run among them) goes on below.
    if constexpr (!BlnValue) {
      TPlainDecimal Found;
      if (PtrLimit - PtrChr >= 32 && PlainDecimalBeforeBlank32(PtrChr, &Found)) {
        Src.Advance(PtrChr + Found.NdxBlank + 1);
        return 0.0;
      }
    }
#endif
    double DblValue = 0.0;
    const char* const PtrAfter = ScanExactDecimal<BlnValue>(PtrChr, PtrLimit, &DblValue);
    if (PtrAfter != nullptr && PtrAfter < PtrLimit) {
      const unsigned char ChrClass = ClassOf(static_cast<unsigned char>(*PtrAfter));
      if (ChrClass != CLS_WORD) {
        Src.Advance(ChrClass == CLS_SEPARATOR ? PtrAfter + 1 : PtrAfter);
        return DblValue;
      }
    }
  }
  return ReadNumberTokenIn(Src, StrBlockdef);
}

template <class TSource>
unsigned long long FileTools::ReadNumberWrittenIn(TSource& Src, const char* StrBlockdef) {
  if constexpr (InMemory<TSource>) {
    // As in ReadNumberIn; a text written as the writer writes its value
    // gives its written form without a double in between.
    const char* const PtrChr = SkipSeparatorsAtHand(Src);
    const char* const PtrLimit = Src.Limit();
#if defined(__SSE2__)
    if (PtrLimit - PtrChr >= 48) {
      std::uint64_t LngWritten = 0;
      const char* const PtrBlank = ScanWrittenDecimal(PtrChr, &LngWritten);
      if (PtrBlank != nullptr) {
        Src.Advance(PtrBlank + 1);
        return LngWritten;
      }
    }
#endif
    // The value itself is made only for the rare number of more digits.
    double DblValue = 0.0;
    std::uint64_t LngWritten = LNG_NOT_WRITTEN;
    const char* const PtrAfter = ScanExactDecimal<false>(PtrChr, PtrLimit, &DblValue, &LngWritten);
    if (PtrAfter != nullptr && PtrAfter < PtrLimit) {
      const unsigned char ChrClass = ClassOf(static_cast<unsigned char>(*PtrAfter));
      if (ChrClass != CLS_WORD) {
        Src.Advance(ChrClass == CLS_SEPARATOR ? PtrAfter + 1 : PtrAfter);
        if (LngWritten != LNG_NOT_WRITTEN) return LngWritten;
        ScanExactDecimal<true>(PtrChr, PtrLimit, &DblValue);
        return WrittenOf(DblValue);
      }
    }
  }
  return WrittenOf(ReadNumberTokenIn(Src, StrBlockdef));
}

template <class TSource>
double FileTools::ReadNumberTokenIn(TSource& Src, const char* StrBlockdef) {
  for (;;) {
    const TToken Tok = NextToken(Src);
    if (!Tok.text.empty() && Tok.text != "[" && Tok.text != "[~" && Tok.text != "]") {
      return ParseNumberIn(Src, Tok.LngMark, Tok.text);
    }
    const TElement Elt = ElementFromToken(Src, Tok, StrBlockdef, false);
    if (Elt.kind != FormatVersion) Fail(Src, Elt.LngMark, "Token (number) expected");
  }
}

template <class TSource>
std::unique_ptr<char[]> FileTools::ExpectBlockStartIn(TSource& Src, TElement& Elt,
                                                      const char* StrName) {
  if (StrName != nullptr) {
    if (Elt.kind != BlockStart || Common::strcasecmp(Elt.name.get(), StrName) != 0) {
      const std::string StrMessage = std::string("[") + StrName + "] expected";
      Fail(Src, Elt.LngMark, StrMessage.c_str());
    }
  } else if (Elt.kind != BlockStart) {
    Fail(Src, Elt.LngMark, "start of block expected");
  }
  return std::move(Elt.name);
}

template <class TSource>
void FileTools::ExpectBlockEndIn(TSource& Src, const TElement& Elt) {
  if (Elt.kind != End) Fail(Src, Elt.LngMark, "End Tag expected");
}

template <class TSource>
int FileTools::ParseIntegerIn(TSource& Src, long long LngMark, const char* StrText) {
  int NdxValue = 0;
  if (!ScanInteger(StrText, &NdxValue)) Fail(Src, LngMark, "integer-expected");
  return NdxValue;
}

template <class TSource>
double FileTools::ParseNumberIn(TSource& Src, long long LngMark, std::string_view StrText) {
  double DblValue = 0.0;
  if (!ScanNumber(StrText, &DblValue)) Fail(Src, LngMark, "number-expected");
  return DblValue;
}

// An element handed in by a caller: its texts are taken over. Its place is
// not known, so errors about it name the source's present position.
template <class TSource>
FileTools::TElement FileTools::TakeElement(TSource& Src, Element Elt) {
  TElement Taken;
  Taken.kind = Elt.kind;
  Taken.name.reset(Elt.name);
  Taken.value.reset(Elt.value);
  Taken.open = Elt.open;
  Taken.LngMark = Src.Consumed();
  return Taken;
}

// ---------------------------------------------------------------- reading, on a stream

char* FileTools::GetToken(std::istream& In) {
  TStreamSource Src(In);
  return CopyView(NextToken(Src).text).release();
}

void FileTools::SkipComment(std::istream& In) {
  TStreamSource Src(In);
  SkipCommentIn(Src);
}

FileTools::Element FileTools::ReadElement(char* StrBlockdef, std::istream& In, bool BlnList) {
  TStreamSource Src(In);
  TElement Elt = ReadElementIn(Src, StrBlockdef, BlnList);
  if (StrBlockdef != nullptr && Elt.kind == End) delete[] StrBlockdef;
  return Element{Elt.kind, Elt.name.release(), Elt.value.release(), Elt.open};
}

char* FileTools::ExpectBlockStart(Element Elt, std::istream& In, const char* StrName) {
  TStreamSource Src(In);
  TElement Taken = TakeElement(Src, Elt);
  return ExpectBlockStartIn(Src, Taken, StrName).release();
}

void FileTools::ExpectBlockEnd(Element Elt, std::istream& In) {
  TStreamSource Src(In);
  ExpectBlockEndIn(Src, TakeElement(Src, Elt));
}

FileTools::TElement FileTools::TakeEntry(TStreamSource& Src, Element Elt, const char* StrKey,
                                         const char* StrValueKind, bool BlnAppendName) {
  const char* s = StrKey;
  TElement Taken = TakeElement(Src, Elt);
  assert(s != NULL);
  if (Taken.kind != Entry || Common::strcasecmp(Taken.name.get(), s) != 0) {
    // An element without a name (an end) adds nothing after the message.
    std::string StrMessage = std::string("[") + s + " = " + StrValueKind + "] expected";
    if (BlnAppendName && Taken.name != nullptr) StrMessage += Taken.name.get();
    Fail(Src, Taken.LngMark, StrMessage.c_str());
  }
  return Taken;
}

char* FileTools::ReadTextEntry(Element Elt, std::istream& In, const char* StrKey,
                               const char* StrExpected) {
  TStreamSource Src(In);
  TElement Taken = TakeEntry(Src, Elt, StrKey, "<string>", true);
  if (StrExpected == nullptr) return Taken.value.release();
  if (Common::strcasecmp(Taken.value.get(), StrExpected) != 0) {
    const std::string StrMessage = std::string("[") + StrKey + " = " + StrExpected + "] expected";
    Fail(Src, Taken.LngMark, StrMessage.c_str());
  }
  return nullptr;
}

int FileTools::ReadIntegerEntry(Element Elt, std::istream& In, const char* StrKey) {
  TStreamSource Src(In);
  const TElement Taken = TakeEntry(Src, Elt, StrKey, "<integer>", false);
  return ParseIntegerIn(Src, Taken.LngMark, Taken.value.get());
}

double FileTools::ReadNumberEntry(Element Elt, std::istream& In, const char* StrKey) {
  TStreamSource Src(In);
  const TElement Taken = TakeEntry(Src, Elt, StrKey, "<number>", false);
  return ParseNumberIn(Src, Taken.LngMark, Taken.value.get());
}

double FileTools::ReadNumberToken(Element Elt, std::istream& In) {
  TStreamSource Src(In);
  const TElement Taken = TakeElement(Src, Elt);
  if (Taken.kind != Word) Fail(Src, Taken.LngMark, "Token (number) expected");
  return ParseNumberIn(Src, Taken.LngMark, Taken.name.get());
}

int FileTools::ParseInteger(std::istream& In, const char* StrText) {
  TStreamSource Src(In);
  return ParseIntegerIn(Src, Src.Consumed(), StrText);
}

double FileTools::ParseNumber(std::istream& In, const char* StrText) {
  TStreamSource Src(In);
  return ParseNumberIn(Src, Src.Consumed(), StrText);
}

char* FileTools::CopyText(const char* StrText) { return Common::CopyText(StrText); }

// ---------------------------------------------------------------- writing

FileTools::TTextOut::TTextOut(std::ostream& Out)
    : MbrPtrOut(&Out),
      MbrDyaChrBlock(new char[NDX_BLOCK + NDX_SLACK]),
      MbrPtrNext(MbrDyaChrBlock.get()),
      MbrPtrFull(MbrDyaChrBlock.get() + NDX_BLOCK) {}

FileTools::TTextOut::~TTextOut() { Flush(); }

void FileTools::TTextOut::Put(std::string_view StrText) {
  if (StrText.size() > static_cast<std::size_t>(MbrPtrFull + NDX_SLACK - MbrPtrNext)) {
    Flush();
    if (StrText.size() >= NDX_BLOCK) {
      MbrPtrOut->write(StrText.data(), static_cast<std::streamsize>(StrText.size()));
      return;
    }
  }
  std::memcpy(MbrPtrNext, StrText.data(), StrText.size());
  MbrPtrNext += StrText.size();
  if (MbrPtrNext >= MbrPtrFull) Flush();
}

namespace {

// Two decimal digits for each value 0 to 99.
constexpr std::array<char, 200> MakeDigitPairs() {
  std::array<char, 200> DyaChrPairs{};
  for (int Ndx = 0; Ndx < 100; ++Ndx) {
    DyaChrPairs[2 * Ndx] = static_cast<char>('0' + Ndx / 10);
    DyaChrPairs[2 * Ndx + 1] = static_cast<char>('0' + Ndx % 10);
  }
  return DyaChrPairs;
}

constexpr std::array<char, 200> DYA_CHR_DIGIT_PAIRS = MakeDigitPairs();

// Powers of ten from 1e-8 to 1e38, as doubles (exact from 1e0 to 1e22).
constexpr std::array<double, 47> MakeTens() {
  std::array<double, 47> DyaDblTens{};
  for (int Ndx = 0; Ndx < 47; ++Ndx) {
    const int NdxPower = Ndx - 8;
    double DblPower = 1.0;
    for (int NdxStep = 0; NdxStep < (NdxPower < 0 ? -NdxPower : NdxPower); ++NdxStep) DblPower *= 10.0;
    DyaDblTens[Ndx] = NdxPower < 0 ? 1.0 / DblPower : DblPower;
  }
  return DyaDblTens;
}

constexpr std::array<double, 47> DYA_DBL_TENS_FROM_MINUS_8 = MakeTens();

// The written form of DblValue: the 15 significant digits and the exponent
// that "%.15g" writes, the exponent being that of "%.14e".
//
// For a value of decimal exponent X from -8 to 36 the 15 significant digits
// are the exact product DblValue * 10^(14-X), rounded to an integer m
// (10^14 <= m < 10^15). With 10^|14-X| an exact double the product is one
// correctly rounded operation, and rounding is monotonic with the halfway
// points n + 1/2 on the double grid there (steps of at most 1/8 below 2^50):
// so unless the computed product lies exactly on such a point, it lies on
// the same side of every halfway point as the exact product, and rounding
// it to the nearest integer gives m. Every other finite value (exact
// halfway products, other magnitudes, subnormals) takes the exact
// formatting at precision 14 in scientific notation.
std::uint64_t WrittenOf(double DblValue) {
  const bool BlnNegative = std::signbit(DblValue);
  const double DblMagnitude = std::fabs(DblValue);
  if (DblMagnitude >= 1e-8 && DblMagnitude < 1e37) {
    // floor(log10) from the binary exponent (a normal value here), too small
    // by one at most, then mended against the power of ten above it; where
    // that power is inexact the checks below catch a wrong guess.
    std::uint64_t LngBits = 0;
    std::memcpy(&LngBits, &DblMagnitude, sizeof LngBits);
    const int NdxBinary = static_cast<int>((LngBits >> 52) & 0x7FF) - 1023;
    int NdxExponent = (NdxBinary * 78913) >> 18;
    NdxExponent += DblMagnitude >= DYA_DBL_TENS_FROM_MINUS_8[static_cast<std::size_t>(NdxExponent + 9)];
    for (int NdxTry = 0; NdxTry < 2; ++NdxTry, ++NdxExponent) {
      const int NdxScale = 14 - NdxExponent;
      if (NdxScale < -22 || NdxScale > 22) break;
      const double DblScaled = NdxScale >= 0 ? DblMagnitude * DYA_DBL_EXACT_TENS[NdxScale]
                                             : DblMagnitude / DYA_DBL_EXACT_TENS[-NdxScale];
      if (DblScaled > 999999999999999.5) continue;  // rounds up to 10^15: one exponent more
      const double DblRounded = std::floor(DblScaled + 0.5);  // exact: steps of at most 1/8
      if (DblRounded - DblScaled == 0.5 || DblScaled < 99999999999999.5) break;
      return PackWritten(BlnNegative, NdxExponent, static_cast<std::uint64_t>(DblRounded));
    }
  }
  if (std::isnan(DblValue)) return PackWritten(BlnNegative, static_cast<int>(LNG_WRITTEN_SPECIAL) - NDX_WRITTEN_BIAS, 1);
  if (std::isinf(DblValue)) return PackWritten(BlnNegative, static_cast<int>(LNG_WRITTEN_SPECIAL) - NDX_WRITTEN_BIAS, 0);
  if (DblMagnitude == 0.0) return PackWritten(BlnNegative, -NDX_WRITTEN_BIAS, 0);
  // "d.dddddddddddddde-XXX": the digits around the point, then the exponent.
  char DyaChrText[32];
  const char* const PtrEnd =
      std::to_chars(DyaChrText, DyaChrText + sizeof DyaChrText, DblMagnitude, std::chars_format::scientific, 14).ptr;
  std::uint64_t LngDigits = static_cast<std::uint64_t>(DyaChrText[0] - '0');
  for (int Ndx = 2; Ndx < 16; ++Ndx) LngDigits = LngDigits * 10 + static_cast<std::uint64_t>(DyaChrText[Ndx] - '0');
  assert(DyaChrText[16] == 'e');
  int NdxExponent = 0;
  for (const char* PtrChr = DyaChrText + 18; PtrChr < PtrEnd; ++PtrChr) NdxExponent = NdxExponent * 10 + (*PtrChr - '0');
  return PackWritten(BlnNegative, DyaChrText[17] == '-' ? -NdxExponent : NdxExponent, LngDigits);
}

// The eight decimal digits of NdxValue (below 10^8, zeros in front) as
// ASCII, the first digit in the lowest byte: the value split into halves,
// quarters and digits in the lanes of one 64-bit word.
inline std::uint64_t EightDigitsText(std::uint32_t NdxValue) {
  std::uint64_t LngLanes = (NdxValue / 10000) | (static_cast<std::uint64_t>(NdxValue % 10000) << 32);
  const std::uint64_t LngHundreds = ((LngLanes * 10486) >> 20) & 0x0000007F0000007FULL;  // x / 100, x < 10^4
  LngLanes = LngHundreds | ((LngLanes - LngHundreds * 100) << 16);
  const std::uint64_t LngTens = ((LngLanes * 103) >> 10) & 0x000F000F000F000FULL;  // x / 10, x < 100
  LngLanes = LngTens | ((LngLanes - LngTens * 10) << 8);
  return LngLanes + 0x3030303030303030ULL;
}

// The number of LngWritten as "%.15g" writes it, into PtrOut (room for 40
// bytes, some of which may be overwritten past the end returned); returns
// the end.
char* PutWrittenText(char* PtrOut, std::uint64_t LngWritten) {
  // The sign without a branch: signs of mixed numbers are not predictable.
  *PtrOut = '-';
  char* PtrNext = PtrOut + (LngWritten >> 63);
  const std::uint64_t LngDigits = LngWritten & LNG_WRITTEN_DIGITS;
  const std::uint64_t LngField = (LngWritten >> NDX_WRITTEN_SHIFT) & 1023;
  if (LngField == LNG_WRITTEN_SPECIAL) {
    std::memcpy(PtrNext, LngDigits == 0 ? "inf" : "nan", 3);
    return PtrNext + 3;
  }
  if (LngDigits == 0) {
    *PtrNext = '0';
    return PtrNext + 1;
  }
  const int NdxExponent = static_cast<int>(LngField) - NDX_WRITTEN_BIAS;
  // The text is put together in registers and stored in whole words, never
  // read back: the digits d0..d14 as the bytes of LngLow (d0..d7) and
  // LngHigh, the lowest byte first.
  const std::uint64_t LngFirst = EightDigitsText(static_cast<std::uint32_t>(LngDigits / 100000000));
  const std::uint64_t LngLast = EightDigitsText(static_cast<std::uint32_t>(LngDigits % 100000000));
  const std::uint64_t LngLow = (LngFirst >> 8) | (LngLast << 56);
  const std::uint64_t LngHigh = LngLast >> 8;
  // Up to the last digit that is not a zero (the first never is one).
  const std::uint64_t LngLastNonZero = LngLast ^ 0x3030303030303030ULL;
  const int NdxDigits = LngLastNonZero != 0 ? 8 + (63 - std::countl_zero(LngLastNonZero)) / 8
                                            : (63 - std::countl_zero(LngFirst ^ 0x3030303030303030ULL)) / 8;
  // A word's bytes at PtrTo, its lowest first.
  auto Store = [](char* PtrTo, std::uint64_t LngWord) {
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(PtrTo, &LngWord, sizeof LngWord);
    } else {
      for (int Ndx = 0; Ndx < 8; ++Ndx) PtrTo[Ndx] = static_cast<char>(LngWord >> (8 * Ndx));
    }
  };
  if (NdxExponent < -4 || NdxExponent >= 15) {
    // d.ddde+XX, the exponent of at least two digits.
    Store(PtrNext, (LngLow & 0xFF) | (std::uint64_t{'.'} << 8) | ((LngLow << 8) & ~std::uint64_t{0xFFFF}));
    Store(PtrNext + 8, LngLast);
    PtrNext += NdxDigits > 1 ? NdxDigits + 1 : 1;
    const std::size_t NdxPower = static_cast<std::size_t>(std::abs(NdxExponent));
    PtrNext[0] = 'e';
    PtrNext[1] = NdxExponent < 0 ? '-' : '+';
    if (NdxPower < 100) {
      std::memcpy(PtrNext + 2, &DYA_CHR_DIGIT_PAIRS[2 * NdxPower], 2);
      return PtrNext + 4;
    }
    PtrNext[2] = static_cast<char>('0' + NdxPower / 100);
    std::memcpy(PtrNext + 3, &DYA_CHR_DIGIT_PAIRS[2 * (NdxPower % 100)], 2);
    return PtrNext + 5;
  }
  if (NdxExponent >= 0) {
    // The point goes in after digit X; without digits after it, it lies
    // past the end returned.
    using TWide = unsigned __int128;
    const TWide LngAll = LngLow | (static_cast<TWide>(LngHigh) << 64);
    const int NdxShift = 8 * (NdxExponent + 1);
    const TWide LngBefore = (static_cast<TWide>(1) << NdxShift) - 1;
    const TWide LngText = (LngAll & LngBefore) | (static_cast<TWide>('.') << NdxShift) | ((LngAll & ~LngBefore) << 8);
    Store(PtrNext, static_cast<std::uint64_t>(LngText));
    Store(PtrNext + 8, static_cast<std::uint64_t>(LngText >> 64));
    return PtrNext + (NdxDigits > NdxExponent + 1 ? NdxDigits + 1 : NdxExponent + 1);
  }
  // "0.", the zeros after the point, the digits.
  std::memcpy(PtrNext, "0.000000", 8);
  Store(PtrNext + 1 - NdxExponent, LngLow);
  Store(PtrNext + 9 - NdxExponent, LngHigh);
  return PtrNext + 1 - NdxExponent + NdxDigits;
}

// DblValue as "%.15g" writes it, with the room and result of PutWrittenText.
char* FormatGeneral15(char* PtrOut, double DblValue) { return PutWrittenText(PtrOut, WrittenOf(DblValue)); }

}  // namespace

void FileTools::TTextOut::PutGeneral(double DblValue) {
  static_assert(NDX_SLACK >= 40 + 1, "a number and a character fit past a full block");
  MbrPtrNext = FormatGeneral15(MbrPtrNext, DblValue);
  if (MbrPtrNext >= MbrPtrFull) Flush();
}

void FileTools::TTextOut::PutWritten(unsigned long long LngWritten) {
  MbrPtrNext = PutWrittenText(MbrPtrNext, LngWritten);
  if (MbrPtrNext >= MbrPtrFull) Flush();
}

std::size_t FileTools::TTextOut::WrittenRowBound(int NdxInputs, int NdxOutputs) {
  // A number and its blank take at most 24 bytes ("-", 15 digits, a point,
  // "e-308", a blank, and one to spare); then two blanks and a line end.
  constexpr std::size_t NDX_NUMBER = 24;
  return (static_cast<std::size_t>(NdxInputs) + static_cast<std::size_t>(NdxOutputs)) * NDX_NUMBER + 3;
}

void FileTools::TTextOut::PutWrittenRow(const unsigned long long* DyaLngNumbers, int NdxInputs, int NdxOutputs) {
  // The text of a number takes at most 40 bytes of room: a row that fits
  // the block is put together without a check per number.
  const std::size_t NdxRow = WrittenRowBound(NdxInputs, NdxOutputs);
  if (NdxRow + NDX_SLACK > NDX_BLOCK) {
    for (int Ndx = 0; Ndx < NdxInputs + NdxOutputs; ++Ndx) {
      if (Ndx == NdxInputs) Put("  ");
      PutWritten(DyaLngNumbers[Ndx]);
      Put(' ');
    }
    if (NdxOutputs == 0) Put("  ");
    Put('\n');
    return;
  }
  if (static_cast<std::size_t>(MbrPtrFull + NDX_SLACK - MbrPtrNext) < NdxRow + 40) Flush();
  char* PtrNext = MbrPtrNext;
  for (int Ndx = 0; Ndx < NdxInputs; ++Ndx) {
    PtrNext = PutWrittenText(PtrNext, DyaLngNumbers[Ndx]);
    *PtrNext++ = ' ';
  }
  *PtrNext++ = ' ';
  *PtrNext++ = ' ';
  for (int Ndx = NdxInputs; Ndx < NdxInputs + NdxOutputs; ++Ndx) {
    PtrNext = PutWrittenText(PtrNext, DyaLngNumbers[Ndx]);
    *PtrNext++ = ' ';
  }
  *PtrNext++ = '\n';
  MbrPtrNext = PtrNext;
  if (MbrPtrNext >= MbrPtrFull) Flush();
}

void FileTools::TTextOut::PutFixed(double DblValue, int NdxPrecision) {
  // A negative precision means the default, as it does for "%.*f".
  if (NdxPrecision < 0) NdxPrecision = 6;
  // The integral part of a double has at most 309 digits; the usual
  // precisions fit on the stack.
  constexpr std::size_t NDX_STACK = 448;
  const std::size_t NdxNeeded = static_cast<std::size_t>(NdxPrecision) + 320;
  char DyaChrStack[NDX_STACK];
  std::string StrHeap;
  char* PtrBegin = DyaChrStack;
  if (NdxNeeded > NDX_STACK) {
    StrHeap.resize(NdxNeeded);
    PtrBegin = StrHeap.data();
  }
  const auto Result = std::to_chars(PtrBegin, PtrBegin + std::max(NdxNeeded, NDX_STACK), DblValue,
                                    std::chars_format::fixed, NdxPrecision);
  assert(Result.ec == std::errc());
  Put(std::string_view(PtrBegin, Result.ptr - PtrBegin));
}

void FileTools::TTextOut::PutInteger(int NdxValue) {
  char DyaChrText[16];
  const auto Result = std::to_chars(DyaChrText, DyaChrText + sizeof DyaChrText, NdxValue);
  Put(std::string_view(DyaChrText, Result.ptr - DyaChrText));
}

// Out of line: called once a block, and inlined it leads g++ 12 to a false
// -Wfree-nonheap-object warning about the block in the destructor.
[[gnu::noinline]] bool FileTools::TTextOut::Flush() {
  if (MbrPtrNext != MbrDyaChrBlock.get()) {
    MbrPtrOut->write(MbrDyaChrBlock.get(), static_cast<std::streamsize>(MbrPtrNext - MbrDyaChrBlock.get()));
    MbrPtrNext = MbrDyaChrBlock.get();
  }
  return MbrPtrOut->good();
}

void FileTools::EmitBlockStart(TTextOut& Out, std::string_view StrName, bool BlnBracket) {
  if (BlnBracket) {
    Out.Put('[');
    Out.Put(StrName);
    Out.Put("]\n");
  } else {
    Out.Put(StrName);
    Out.Put(' ');
  }
}

void FileTools::EmitEndTag(TTextOut& Out, const char* StrName) {
  if (StrName == nullptr) return;
  Out.Put("[~");
  Out.Put(StrName);
  Out.Put("]\n");
}

void FileTools::EmitFormatVersion(TTextOut& Out) { Out.Put("[FormatVersion = 1.0]\n\n"); }

// An entry is "[" key " = " value "]" and a line end in a header, key "="
// value and a blank in a label list.
void FileTools::EmitEntryKey(TTextOut& Out, std::string_view StrKey, bool BlnBracket) {
  if (BlnBracket) Out.Put('[');
  Out.Put(StrKey);
  Out.Put(BlnBracket ? std::string_view(" = ") : std::string_view("="));
}

void FileTools::EmitEntryClose(TTextOut& Out, bool BlnBracket) {
  Out.Put(BlnBracket ? std::string_view("]\n") : std::string_view(" "));
}

void FileTools::EmitTextEntry(TTextOut& Out, std::string_view StrKey, std::string_view StrValue,
                              bool BlnBracket) {
  EmitEntryKey(Out, StrKey, BlnBracket);
  Out.Put(StrValue);
  EmitEntryClose(Out, BlnBracket);
}

void FileTools::EmitIntegerEntry(TTextOut& Out, std::string_view StrKey, int NdxValue,
                                 bool BlnBracket) {
  EmitEntryKey(Out, StrKey, BlnBracket);
  Out.PutInteger(NdxValue);
  EmitEntryClose(Out, BlnBracket);
}

void FileTools::EmitNumberEntry(TTextOut& Out, std::string_view StrKey, double DblValue,
                                int NdxPrecision, bool BlnBracket) {
  EmitEntryKey(Out, StrKey, BlnBracket);
  Out.PutFixed(DblValue, NdxPrecision);
  EmitEntryClose(Out, BlnBracket);
}

void FileTools::EmitLabelList(TTextOut& Out, const TLabelList* PtrLabels) {
  Out.Put('[');
  const int NdxLabels = PtrLabels != nullptr ? PtrLabels->MbrNdxLabels : 0;
  for (int NdxLabel = 0; NdxLabel < NdxLabels; ++NdxLabel) {
    const TLabel& Label = PtrLabels->MbrDyaLabels[NdxLabel];
    if (Label.MbrDblValue == 1.0) {
      EmitBlockStart(Out, Label.MbrStrName, false);
    } else {
      EmitNumberEntry(Out, Label.MbrStrName, Label.MbrDblValue, 9, false);
    }
  }
  Out.Put("] ");
}

void FileTools::WriteElement(Element Elt, std::ostream& Out, bool BlnBracket) {
  const std::unique_ptr<char[]> StrName(Elt.name);
  const std::unique_ptr<char[]> StrValue(Elt.value);
  const bool bracket = BlnBracket;
  TTextOut Text(Out);
  switch (Elt.kind) {
    case FormatVersion:
      assert(bracket);
      EmitFormatVersion(Text);
      break;
    case End:
      if (StrName != nullptr) {
        assert(bracket);
        EmitEndTag(Text, StrName.get());
      }
      break;
    case BlockStart:
      EmitBlockStart(Text, StrName.get(), BlnBracket);
      break;
    case Entry:
      EmitTextEntry(Text, StrName.get(), StrValue.get(), BlnBracket);
      break;
    case Word:
      Text.Put(StrName.get());
      Text.Put(' ');
      break;
    default:
      assert(0);
  }
}

void FileTools::WriteOpenBracket(std::ostream& Out, bool BlnBracket) {
  if (BlnBracket) Out.put('[');
}

void FileTools::WriteCloseBracket(std::ostream& Out, bool BlnBracket, bool BlnNewline) {
  if (!BlnBracket) return;
  Out.put(']');
  if (BlnNewline) Out.put('\n');
}

void FileTools::WriteFormatVersion(std::ostream& Out) {
  TTextOut Text(Out);
  EmitFormatVersion(Text);
}

void FileTools::WriteNewline(std::ostream& Out) { Out.put('\n'); }

void FileTools::WriteBlockStart(std::ostream& Out, const char* StrName, bool BlnBracket) {
  WriteElement(Element{BlockStart, CopyText(StrName), nullptr, false}, Out, BlnBracket);
}

void FileTools::WriteEndTag(std::ostream& Out, const char* StrName) {
  TTextOut Text(Out);
  EmitEndTag(Text, StrName);
}

void FileTools::WriteTextEntry(std::ostream& Out, const char* StrKey, const char* StrValue,
                               bool BlnBracket) {
  WriteElement(Element{Entry, CopyText(StrKey), CopyText(StrValue), false}, Out, BlnBracket);
}

void FileTools::WriteIntegerEntry(std::ostream& Out, const char* StrKey, int NdxValue,
                                  bool BlnBracket) {
  TTextOut Text(Out);
  EmitIntegerEntry(Text, StrKey, NdxValue, BlnBracket);
}

void FileTools::WriteNumberEntry(std::ostream& Out, const char* StrKey, double DblValue,
                                 int NdxPrecision, bool BlnBracket) {
  TTextOut Text(Out);
  EmitNumberEntry(Text, StrKey, DblValue, NdxPrecision, BlnBracket);
}

// ---------------------------------------------------------------- instantiations

#define FILETOOLS_INSTANTIATE_SYNTAX(TSource)                                                     \
  template void FileTools::Fail<TSource>(TSource&, long long, const char*);                       \
  template void FileTools::FailAtEnd<TSource>(TSource&, const char*);                             \
  template void FileTools::SkipCommentIn<TSource>(TSource&);                                      \
  template FileTools::TToken FileTools::NextToken<TSource>(TSource&);                             \
  template void FileTools::SkipSeparators<TSource>(TSource&);                                     \
  template FileTools::TElement FileTools::ReadElementIn<TSource>(TSource&, const char*, bool);    \
  template FileTools::TElement FileTools::ElementFromToken<TSource>(TSource&, TToken, const char*, \
                                                                    bool);                        \
  template double FileTools::ReadNumberIn<TSource, true>(TSource&, const char*);                  \
  template double FileTools::ReadNumberIn<TSource, false>(TSource&, const char*);                 \
  template unsigned long long FileTools::ReadNumberWrittenIn<TSource>(TSource&, const char*);    \
  template std::unique_ptr<char[]> FileTools::ExpectBlockStartIn<TSource>(TSource&, TElement&,    \
                                                                          const char*);           \
  template void FileTools::ExpectBlockEndIn<TSource>(TSource&, const TElement&);                  \
  template int FileTools::ParseIntegerIn<TSource>(TSource&, long long, const char*);              \
  template double FileTools::ParseNumberIn<TSource>(TSource&, long long, std::string_view);       \
  template FileTools::TElement FileTools::TakeElement<TSource>(TSource&, Element);

FILETOOLS_INSTANTIATE_SYNTAX(FileTools::TStreamSource)
FILETOOLS_INSTANTIATE_SYNTAX(FileTools::TBufferSource)
FILETOOLS_INSTANTIATE_SYNTAX(FileTools::TBlockSource)
