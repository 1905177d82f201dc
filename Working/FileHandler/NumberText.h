#ifndef WORKING_FILEHANDLER_NUMBERTEXT_H
#define WORKING_FILEHANDLER_NUMBERTEXT_H

// The text of numbers in data-set files, on its own: the scanners that read a
// number as the C library reads it, and the written form, the number as the
// writer writes it ("%.15g"): its packing into 64 bits, reading it straight
// from a text, making it from a double and formatting it. Internal to the
// library: never installed, never included by callers.
//
// The written form packs a number into 64 bits: bit 63 holds the sign; bits
// 50 to 59 the decimal exponent X of the first significant digit, plus a
// bias; bits 0 to 49 the 15 significant digits as an integer D,
// 10^14 <= D < 10^15. D = 0 is a zero (all bits 0 is "0"), and the exponent
// field's special value marks an infinity (D = 0), a NaN (D = 1) or one of
// the largest finite magnitudes (D = 2 + k for the double k steps below the
// largest), whose 15 digits would read back as an infinity. A decimal
// text of at most 15 significant digits is the written form of its own value
// whatever its layout ("1.50", "1E5"), so it is taken without a double in
// between (see ScanExactDecimal); every other number goes through its double.
//
// A value whose 15 digits read back as another double ("4.803999999999999",
// "0.30000000000000004") is kept as the bits of the double itself, written
// in the fewest digits (16 or 17) that read back as it. The decimal forms
// leave bits 60 to 62 clear and their exponent field between
// NDX_WRITTEN_FIRST_FIELD and LNG_WRITTEN_SPECIAL, so that a double whose
// binary exponent field is 0 (a subnormal) or at least
// NDX_EXACT_FIRST_EXPONENT (every magnitude from about 1.6e-260 on) cannot
// be taken for one: its bits 50 to 62 lie outside that range. The normal
// doubles between lie where the decimal forms do; those few that 15 digits
// do not give back (from 2.2e-308 to 1.6e-260) keep their 15 digits.

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace FileHandler {

// ---------------------------------------------------------------- tables

// Powers of ten that a double holds exactly.
inline constexpr double DYA_DBL_EXACT_TENS[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Powers of ten from 10^0 to 10^19 as integers.
inline constexpr std::uint64_t DYA_LNG_TENS[] = {1ULL,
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

// Two decimal digits for each value 0 to 99.
constexpr std::array<char, 200> MakeDigitPairs() {
  std::array<char, 200> DyaChrPairs{};
  for (int Ndx = 0; Ndx < 100; ++Ndx) {
    DyaChrPairs[2 * Ndx] = static_cast<char>('0' + Ndx / 10);
    DyaChrPairs[2 * Ndx + 1] = static_cast<char>('0' + Ndx % 10);
  }
  return DyaChrPairs;
}
inline constexpr std::array<char, 200> DYA_CHR_DIGIT_PAIRS = MakeDigitPairs();

// Powers of ten from 1e-8 to 1e38, as doubles (exact from 1e0 to 1e22).
constexpr std::array<double, 47> MakeTensFromMinus8() {
  std::array<double, 47> DyaDblTens{};
  for (int Ndx = 0; Ndx < 47; ++Ndx) {
    const int NdxPower = Ndx - 8;
    double DblPower = 1.0;
    for (int NdxStep = 0; NdxStep < (NdxPower < 0 ? -NdxPower : NdxPower); ++NdxStep) DblPower *= 10.0;
    DyaDblTens[Ndx] = NdxPower < 0 ? 1.0 / DblPower : DblPower;
  }
  return DyaDblTens;
}
inline constexpr std::array<double, 47> DYA_DBL_TENS_FROM_MINUS_8 = MakeTensFromMinus8();

// ---------------------------------------------------------------- the C library's reading

// "%ld" of the C library, into a 32-bit integer: white space skipped, an
// optional sign, at least one digit; what follows is ignored. A value outside
// the 32-bit range is refused rather than wrapped. StrText is zero-terminated.
bool ScanInteger(const char* StrText, int* PtrNdxValue);

// True when the whole text is a plain decimal number: an optional "-", digits
// with an optional point (at least one digit), an optional exponent with
// digits. For such texts std::from_chars gives exactly the C library's
// text-to-double result, and much faster.
bool IsPlainDecimal(std::string_view StrText);

// The number of a text as the C library reads it: a "%f" scan must convert one
// item, and the value is the text-to-double conversion of the text. StrText
// must be zero-terminated at its end. False when the text holds no number;
// *PtrBlnWhole (when given) tells whether the number is the whole text, not
// the start of one that goes on ("12abc").
bool ScanNumber(std::string_view StrText, double* PtrDblValue, bool* PtrBlnWhole = nullptr);

// ---------------------------------------------------------------- the written form

// The type of TWrittenRows' numbers.
using TWritten = unsigned long long;
static_assert(sizeof(TWritten) * 8 == 64, "a written form is 64 bits");

inline constexpr int NDX_WRITTEN_SHIFT = 50;
inline constexpr int NDX_WRITTEN_BIAS = 328;
inline constexpr std::uint64_t LNG_WRITTEN_DIGITS = (std::uint64_t{1} << NDX_WRITTEN_SHIFT) - 1;
// The exponent fields of the decimal forms: X from -324 (the smallest
// subnormal) to 308 (the largest double), then the special field.
inline constexpr std::uint64_t NDX_WRITTEN_FIRST_FIELD = 4;
inline constexpr std::uint64_t NDX_WRITTEN_LAST_FIELD = 636;
inline constexpr std::uint64_t LNG_WRITTEN_SPECIAL = 639;
static_assert(NDX_WRITTEN_FIRST_FIELD - NDX_WRITTEN_BIAS == static_cast<std::uint64_t>(-324) &&
                  NDX_WRITTEN_LAST_FIELD - NDX_WRITTEN_BIAS == 308,
              "every decimal exponent of a double has its field");
// The lowest binary exponent field of a normal double kept as its own bits:
// such bits have bits 50 to 62 from 4 * 160 = 640 on, above every field of a
// decimal form and the special field.
inline constexpr int NDX_EXACT_FIRST_EXPONENT = 160;
static_assert(4 * NDX_EXACT_FIRST_EXPONENT > LNG_WRITTEN_SPECIAL, "the doubles kept as bits lie above the fields");
// Bits 50 to 62 of a written form: its exponent field and the three bits
// above it.
inline std::uint64_t WrittenTop(std::uint64_t LngWritten) { return (LngWritten >> NDX_WRITTEN_SHIFT) & 0x1FFF; }
// Not a written form: what ScanExactDecimal reports for a text that is not
// written as the writer writes its value.
inline constexpr TWritten LNG_NOT_WRITTEN = ~std::uint64_t{0};

// The longest text of a number in written form, "-1.7976931348623157e+308"
// (the shortest text of the largest double, which its 15 digits do not
// give): PutWrittenText never writes more bytes than this, also past the end
// it returns. Every bound on the room a number or a row needs in an output
// block is made from it.
inline constexpr std::size_t NDX_NUMBER_TEXT_MAX = 24;

// The bits of the largest magnitude whose 15 significant digits read back as
// a finite value (1.797693134862315e+308, written 1.79769313486231e+308).
// Those of the few doubles above it, up to the largest, round to
// 1.79769313486232e+308, which lies beyond the largest double by more than
// half a step and reads back as an infinity: such values are written in the
// fewest digits that read back as them instead.
inline constexpr std::uint64_t LNG_LAST_FINITE_15_BITS = 0x7FEFFFFFFFFFFFFBULL;
// The bits of the largest double.
inline constexpr std::uint64_t LNG_LARGEST_BITS = 0x7FEFFFFFFFFFFFFFULL;
// The first D of those values in the special field.
inline constexpr std::uint64_t LNG_WRITTEN_TOP = 2;

inline TWritten PackWritten(bool BlnNegative, int NdxExponent, std::uint64_t LngDigits) {
  return (std::uint64_t{BlnNegative} << 63) |
         (static_cast<std::uint64_t>(NdxExponent + NDX_WRITTEN_BIAS) << NDX_WRITTEN_SHIFT) | LngDigits;
}

// The written form of a zero of either sign.
inline TWritten WrittenZero(bool BlnNegative) { return PackWritten(BlnNegative, -NDX_WRITTEN_BIAS, 0); }

// The written form of the number m * 10^NdxPower (m > 0 of at most 15
// digits) whose text has at most 15 significant digits.
inline TWritten WrittenFromDecimal(bool BlnNegative, std::uint64_t LngMantissa, int NdxPower) {
  // The digit count of m from its bit length, mended by one comparison.
  const int NdxBits = 64 - std::countl_zero(LngMantissa);
  int NdxDigits = (NdxBits * 1233) >> 12;
  NdxDigits += LngMantissa >= DYA_LNG_TENS[NdxDigits];
  return PackWritten(BlnNegative, NdxDigits - 1 + NdxPower, LngMantissa * DYA_LNG_TENS[15 - NdxDigits]);
}

// The written form of the values that the fast way of WrittenOf leaves.
TWritten WrittenOfRest(double DblValue);

// The written form of DblValue: the 15 significant digits and the exponent
// that "%.15g" writes, the exponent being that of "%.14e"; for the largest
// finite magnitudes (above LNG_LAST_FINITE_15_BITS), whose 15 digits read
// back as an infinity, their place below the largest instead.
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
// formatting at precision 14 in scientific notation (WrittenOfRest).
inline TWritten WrittenOf(double DblValue) {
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
      // Exact: steps of at most 1/8. The truncation of a positive value is
      // its floor, one instruction where std::floor is a call.
      const double DblRounded = static_cast<double>(static_cast<std::uint64_t>(DblScaled + 0.5));
      if (DblRounded - DblScaled == 0.5 || DblScaled < 99999999999999.5) break;
      return PackWritten(BlnNegative, NdxExponent, static_cast<std::uint64_t>(DblRounded));
    }
  }
  return WrittenOfRest(DblValue);
}

// Whether LngWritten, a form of WrittenOf, reads back as DblValue, the value
// it was made of: a zero, an infinity, a NaN and the largest magnitudes do
// by their making; a decimal form does when the double nearest to its 15
// digits is DblValue. That double is one correctly rounded operation, D
// times or divided by an exact power of ten, for the exponents of most
// values (D < 2^50 is exact too); the others (ReadsBackRest) read their text.
bool ReadsBackRest(TWritten LngWritten, double DblValue);
inline bool ReadsBack(TWritten LngWritten, double DblValue) {
  const std::uint64_t LngField = WrittenTop(LngWritten);
  if (LngField == LNG_WRITTEN_SPECIAL || (LngWritten << 1) == 0) return true;
  const int NdxScale = static_cast<int>(LngField) - NDX_WRITTEN_BIAS - 14;
  if (NdxScale < -22 || NdxScale > 22) return ReadsBackRest(LngWritten, DblValue);
  const double DblDigits = static_cast<double>(LngWritten & LNG_WRITTEN_DIGITS);
  const double DblMagnitude = NdxScale >= 0 ? DblDigits * DYA_DBL_EXACT_TENS[NdxScale]
                                            : DblDigits / DYA_DBL_EXACT_TENS[-NdxScale];
  return (LngWritten >> 63 ? -DblMagnitude : DblMagnitude) == DblValue;
}

// The written form that keeps DblValue exactly: WrittenOf's where its 15
// digits read back as DblValue, else the double's own bits (see the top of
// this file), except for the normal values below 2^-863 (about 1.6e-260),
// which keep WrittenOf's 15 digits.
inline TWritten WrittenExactOf(double DblValue) {
  const TWritten LngWritten = WrittenOf(DblValue);
  if (ReadsBack(LngWritten, DblValue)) return LngWritten;
  std::uint64_t LngBits = 0;
  std::memcpy(&LngBits, &DblValue, sizeof LngBits);
  const std::uint64_t LngExponent = (LngBits >> 52) & 0x7FF;
  return LngExponent == 0 || LngExponent >= NDX_EXACT_FIRST_EXPONENT ? LngBits : LngWritten;
}

// Whether LngWritten is a double kept as its own bits.
inline bool IsExactBits(TWritten LngWritten) {
  const std::uint64_t LngTop = WrittenTop(LngWritten);
  return (LngTop < NDX_WRITTEN_FIRST_FIELD && (LngWritten << 1) != 0) || LngTop > LNG_WRITTEN_SPECIAL;
}

// ---------------------------------------------------------------- digits in words
//
// Eight ASCII digits at a time in one 64-bit word, the first digit in the
// lowest byte (as a little-endian load gives them). The byte-by-byte code
// beside these word helpers is what a big-endian machine runs;
// BLENDROWS_SCALAR_KERNELS (the CMake option of that name, with the portable
// kernels of NumberScan.h) makes every machine run it, so that it is tested.

#if defined(BLENDROWS_SCALAR_KERNELS)
inline constexpr bool BLN_LITTLE_WORDS = false;
#else
inline constexpr bool BLN_LITTLE_WORDS = std::endian::native == std::endian::little;
#endif

// The value of eight ASCII digits in LngDigits (the first digit in the
// lowest byte, each byte already less '0').
inline std::uint32_t EightDigitsValue(std::uint64_t LngDigits) {
  LngDigits = LngDigits * 10 + (LngDigits >> 8);
  LngDigits = (((LngDigits & 0x000000FF000000FFULL) * 0x000F424000000064ULL) +
               (((LngDigits >> 16) & 0x000000FF000000FFULL) * 0x0000271000000001ULL)) >>
              32;
  return static_cast<std::uint32_t>(LngDigits);
}

// How many of the eight bytes in LngBytes (the first in the lowest byte) are
// ASCII digits before the first byte that is not one: 0 to 8. Each byte is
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

// Adds the digits from PtrChr on to *PtrLngMantissa (wrapping when there are
// too many, which the caller refuses) and returns the first byte after them.
// Eight bytes at a time where they are at hand: the digits of the last
// group are taken in one step whatever their number, so that the length of
// a number costs no branch per digit.
inline const char* TakeDigits(const char* PtrChr, const char* PtrLimit, std::uint64_t* PtrLngMantissa) {
  std::uint64_t LngMantissa = *PtrLngMantissa;
  if constexpr (BLN_LITTLE_WORDS) {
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

// ---------------------------------------------------------------- reading the written form

// The most exponent digits ScanExactDecimal takes: with at most 19 digits
// of mantissa, a number it takes is at most 28 bytes long.
inline constexpr int NDX_EXACT_EXPONENT_DIGITS = 5;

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
                             TWritten* PtrLngWritten = nullptr) {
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
    // An exponent of more digits than any double needs is left to the
    // general conversion, so that a number taken here is a short text.
    const char* const PtrExponent = PtrChr;
    int NdxWritten = 0;
    for (; PtrChr < PtrLimit && static_cast<unsigned char>(*PtrChr - '0') <= 9; ++PtrChr) {
      if (PtrChr - PtrExponent == NDX_EXACT_EXPONENT_DIGITS) return nullptr;
      NdxWritten = NdxWritten * 10 + (*PtrChr - '0');
    }
    NdxExponent += BlnExponentNegative ? -NdxWritten : NdxWritten;
  }
  if (LngMantissa != 0 &&
      (LngMantissa > (std::uint64_t{1} << 53) || NdxExponent < -22 || NdxExponent > 22)) {
    return nullptr;
  }
  if (PtrLngWritten != nullptr) {
    *PtrLngWritten = LngMantissa == 0                  ? WrittenZero(BlnNegative)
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

// ---------------------------------------------------------------- formatting the written form

// The magnitude DblMagnitude (finite, above 0) in the fewest significant
// digits, 16 or 17, that read back as it, in the notation "%.16g" or
// "%.17g" gives it ("4.803999999999999", "5.3660000000000005",
// "1.2345678901234567e-300"), into PtrOut (room for NDX_NUMBER_TEXT_MAX - 1
// bytes); returns the end. For the values whose 15 digits do not read back.
char* PutShortestText(char* PtrOut, double DblMagnitude);

// The text of a written form that is neither a zero nor a decimal form: the
// special field (an infinity, a NaN, one of the largest magnitudes) or a
// double kept as its bits; PtrNext follows the sign, if one was written.
char* PutRareText(char* PtrNext, TWritten LngWritten);

// The magnitude of a written form of the special field whose D is
// LNG_WRITTEN_TOP + k (one of the largest finite magnitudes), in its
// shortest text, into PtrOut (room for NDX_NUMBER_TEXT_MAX - 1 bytes);
// returns the end.
char* PutTopText(char* PtrOut, std::uint64_t LngDigits);

// The number of LngWritten as "%.15g" writes it (the largest finite
// magnitudes, which that would give as infinities, in their shortest text),
// into PtrOut, which must have room for NDX_NUMBER_TEXT_MAX bytes (some of
// them may be overwritten past the end returned); returns the end.
inline char* PutWrittenText(char* PtrOut, TWritten LngWritten) {
  // The sign without a branch: signs of mixed numbers are not predictable.
  *PtrOut = '-';
  char* PtrNext = PtrOut + (LngWritten >> 63);
  const std::uint64_t LngDigits = LngWritten & LNG_WRITTEN_DIGITS;
  const std::uint64_t LngField = WrittenTop(LngWritten);
  // One test for the zero, the special field and the doubles kept as bits.
  if (LngField - NDX_WRITTEN_FIRST_FIELD > NDX_WRITTEN_LAST_FIELD - NDX_WRITTEN_FIRST_FIELD) {
    if ((LngWritten << 1) != 0) return PutRareText(PtrNext, LngWritten);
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
    if constexpr (BLN_LITTLE_WORDS) {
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
    // The point goes in after digit X, into the word that holds digit X + 1:
    // the bytes from there on move up by one. Without digits after it, the
    // point lies past the end returned.
    const int NdxWhole = NdxExponent + 1;  // digits before the point, 1 to 15
    // Byte NdxAt of LngWord gets the point; those above move up by one.
    auto InsertPoint = [](std::uint64_t LngWord, int NdxAt) {
      const std::uint64_t LngBefore = (std::uint64_t{1} << (8 * NdxAt)) - 1;
      return (LngWord & LngBefore) | (std::uint64_t{'.'} << (8 * NdxAt)) | ((LngWord & ~LngBefore) << 8);
    };
    if (NdxWhole < 8) {
      Store(PtrNext, InsertPoint(LngLow, NdxWhole));
      Store(PtrNext + 8, (LngHigh << 8) | (LngLow >> 56));
    } else {
      Store(PtrNext, LngLow);
      Store(PtrNext + 8, InsertPoint(LngHigh, NdxWhole - 8));
    }
    return PtrNext + (NdxDigits > NdxWhole ? NdxDigits + 1 : NdxWhole);
  }
  // "0.", the zeros after the point, the digits.
  std::memcpy(PtrNext, "0.000000", 8);
  Store(PtrNext + 1 - NdxExponent, LngLow);
  Store(PtrNext + 9 - NdxExponent, LngHigh);
  return PtrNext + 1 - NdxExponent + NdxDigits;
}

// DblValue as "%.15g" writes it (the largest finite magnitudes in their
// shortest text), with the room and result of PutWrittenText.
inline char* FormatGeneral15(char* PtrOut, double DblValue) { return PutWrittenText(PtrOut, WrittenOf(DblValue)); }

// DblValue as "%.15g" writes it where that reads back as DblValue, else in
// the fewest digits that do (PutShortestText): every double exactly, with
// the room and result of PutWrittenText.
inline char* FormatExact(char* PtrOut, double DblValue) {
  const TWritten LngWritten = WrittenOf(DblValue);
  if (ReadsBack(LngWritten, DblValue)) return PutWrittenText(PtrOut, LngWritten);
  *PtrOut = '-';
  return PutShortestText(PtrOut + (std::signbit(DblValue) ? 1 : 0), std::fabs(DblValue));
}

// The most bytes of "%.*f" at precision NdxPrecision (>= 0) for any double:
// the integral part of a double has at most 309 digits.
inline std::size_t FixedTextBound(int NdxPrecision) { return static_cast<std::size_t>(NdxPrecision) + 320; }

// The longest text of PutFixed9Text: "-", seven digits (a value just below
// 10^6 rounds up to 1000000), a point and nine digits.
inline constexpr std::size_t NDX_FIXED9_TEXT_MAX = 18;

// DblValue as "%.9f" writes it (the precision of label values), into PtrOut
// (room for NDX_FIXED9_TEXT_MAX bytes); returns the end, or null for a value
// that it leaves to the general formatting.
//
// For |DblValue| below 10^6 the nine decimals are the exact product
// DblValue * 10^9 rounded to an integer n below 10^15 < 2^50. 10^9 is an exact
// double, so the computed product is that exact product correctly rounded to
// the double grid, whose steps are at most 1/8 there; unless the computed
// product lies exactly on a halfway point n + 1/2, it lies on the same side
// of every halfway point as the exact product, and rounding it gives n (as
// WrittenOf argues for its 15 digits).
inline char* PutFixed9Text(char* PtrOut, double DblValue) {
  const double DblMagnitude = std::fabs(DblValue);
  if (!(DblMagnitude < 1e6)) return nullptr;
  const double DblScaled = DblMagnitude * 1e9;
  // Exact, and its floor as in WrittenOf.
  const double DblRounded = static_cast<double>(static_cast<std::uint64_t>(DblScaled + 0.5));
  if (DblRounded - DblScaled == 0.5) return nullptr;
  std::uint64_t LngDigits = static_cast<std::uint64_t>(DblRounded);
  char* PtrNext = PtrOut;
  // "%.9f" keeps the sign of a negative value that rounds to zero.
  if (std::signbit(DblValue)) *PtrNext++ = '-';
  const std::uint64_t LngWhole = LngDigits / 1000000000;
  const std::uint32_t NdxFraction = static_cast<std::uint32_t>(LngDigits % 1000000000);
  // The whole part: at most seven digits, without zeros in front.
  char DyaChrWhole[8];
  int NdxWhole = 0;
  std::uint64_t LngRest = LngWhole;
  do {
    DyaChrWhole[NdxWhole++] = static_cast<char>('0' + LngRest % 10);
    LngRest /= 10;
  } while (LngRest != 0);
  while (NdxWhole > 0) *PtrNext++ = DyaChrWhole[--NdxWhole];
  *PtrNext++ = '.';
  // The nine decimals: the first as a digit, the other eight as a word.
  *PtrNext++ = static_cast<char>('0' + NdxFraction / 100000000);
  const std::uint64_t LngLast = EightDigitsText(NdxFraction % 100000000);
  for (int Ndx = 0; Ndx < 8; ++Ndx) PtrNext[Ndx] = static_cast<char>(LngLast >> (8 * Ndx));
  return PtrNext + 8;
}

}  // namespace FileHandler

#endif
