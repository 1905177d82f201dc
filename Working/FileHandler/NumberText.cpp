// The number text: the general scanners and the written form of the values
// that its fast ways leave.

#include "Working/FileHandler/NumberText.h"

#include <cassert>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Working/Common/CLocale.h"

namespace FileHandler {

bool ScanInteger(const char* StrText, int* PtrNdxValue) {
  const char* PtrChr = StrText;
  while (*PtrChr == ' ' || (*PtrChr >= '\t' && *PtrChr <= '\r')) ++PtrChr;
  bool BlnNegative = false;
  if (*PtrChr == '+' || *PtrChr == '-') BlnNegative = (*PtrChr++ == '-');
  if (*PtrChr < '0' || *PtrChr > '9') return false;
  // The digits are gathered as a positive magnitude, so the negative side allows one more:
  // "-2147483648" is taken and "2147483648" is refused.
  const long long LngLimit = BlnNegative ? 2147483648LL : 2147483647LL;
  long long LngValue = 0;
  for (; *PtrChr >= '0' && *PtrChr <= '9'; ++PtrChr) {
    LngValue = LngValue * 10 + (*PtrChr - '0');
    // Tested after each digit, so the sum stays below about 2.2e10 and cannot overflow however
    // long the text is. On refusal *PtrNdxValue is left unchanged.
    if (LngValue > LngLimit) return false;
  }
  *PtrNdxValue = static_cast<int>(BlnNegative ? -LngValue : LngValue);
  return true;
}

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
  // Digits on either side of the point will do: "5." and ".5" pass, while "-" and "." stop here.
  if (NdxMantissa == 0) return false;
  if (NdxPos < NdxSize && (StrText[NdxPos] == 'e' || StrText[NdxPos] == 'E')) {
    ++NdxPos;
    if (NdxPos < NdxSize && (StrText[NdxPos] == '+' || StrText[NdxPos] == '-')) ++NdxPos;
    // "1e" and "1e+" are not plain, so ScanNumber hands them to the C library scan.
    if (Digits() == 0) return false;
  }
  return NdxPos == NdxSize;
}

bool ScanNumber(std::string_view StrText, double* PtrDblValue, bool* PtrBlnWhole) {
  // Set ahead because the two fast ways return only after using up the whole text; only the strtod
  // way below can change it.
  if (PtrBlnWhole != nullptr) *PtrBlnWhole = true;
  const char* const PtrEnd = StrText.data() + StrText.size();
  // For "12abc" this has already stored 12, but it ends before PtrEnd, so the general ways decide
  // and store again.
  if (ScanExactDecimal(StrText.data(), PtrEnd, PtrDblValue) == PtrEnd) return true;
  if (IsPlainDecimal(StrText)) {
    double DblValue = 0.0;
    const auto Result = std::from_chars(StrText.data(), StrText.data() + StrText.size(), DblValue);
    // A value out of range, such as "1e999", fails here and goes on to strtod, which gives an
    // infinity.
    if (Result.ec == std::errc() && Result.ptr == StrText.data() + StrText.size()) {
      *PtrDblValue = DblValue;
      return true;
    }
  }
  // Whatever locale the caller set, the C library reads a point here.
  const Common::TCLocaleScope LocScope;
  float FltScanned = 0.0F;
  // The float is discarded: the scan only decides whether the text holds a number, and strtod
  // makes the value at full precision.
  if (std::sscanf(StrText.data(), "%f", &FltScanned) != 1) return false;
  char* PtrStop = nullptr;
  *PtrDblValue = std::strtod(StrText.data(), &PtrStop);
  if (PtrBlnWhole != nullptr) *PtrBlnWhole = PtrStop == StrText.data() + StrText.size();
  return true;
}

TWritten WrittenOfRest(double DblValue) {
  const bool BlnNegative = std::signbit(DblValue);
  const double DblMagnitude = std::fabs(DblValue);
  // PackWritten adds the bias, so it is taken off first: 639 - 328 = 311 goes in and the field
  // becomes 639 again.
  if (std::isnan(DblValue)) return PackWritten(BlnNegative, static_cast<int>(LNG_WRITTEN_SPECIAL) - NDX_WRITTEN_BIAS, 1);
  if (std::isinf(DblValue)) return PackWritten(BlnNegative, static_cast<int>(LNG_WRITTEN_SPECIAL) - NDX_WRITTEN_BIAS, 0);
  if (DblMagnitude == 0.0) return WrittenZero(BlnNegative);
  std::uint64_t LngBits = 0;
  std::memcpy(&LngBits, &DblMagnitude, sizeof LngBits);
  // The bits of positive finite doubles are ordered as their values, so an integer comparison is
  // enough. The largest double packs as D = 2 + 0, and the one three steps below it as D = 5.
  if (LngBits > LNG_LAST_FINITE_15_BITS) {
    return PackWritten(BlnNegative, static_cast<int>(LNG_WRITTEN_SPECIAL) - NDX_WRITTEN_BIAS,
                       LNG_WRITTEN_TOP + (LNG_LARGEST_BITS - LngBits));
  }
  // "d.dddddddddddddde-XXX": the digits around the point, then the exponent.
  char DyaChrText[32];
  const char* const PtrEnd =
      std::to_chars(DyaChrText, DyaChrText + sizeof DyaChrText, DblMagnitude, std::chars_format::scientific, 14).ptr;
  // Byte 1 is the point, so the digits are bytes 0 and 2 to 15: "1.50000000000000e-300" gives D =
  // 150000000000000 and X = -300.
  std::uint64_t LngDigits = static_cast<std::uint64_t>(DyaChrText[0] - '0');
  for (int Ndx = 2; Ndx < 16; ++Ndx) LngDigits = LngDigits * 10 + static_cast<std::uint64_t>(DyaChrText[Ndx] - '0');
  assert(DyaChrText[16] == 'e');
  int NdxExponent = 0;
  // The exponent has two or three digits, hence the loop up to PtrEnd.
  for (const char* PtrChr = DyaChrText + 18; PtrChr < PtrEnd; ++PtrChr) NdxExponent = NdxExponent * 10 + (*PtrChr - '0');
  return PackWritten(BlnNegative, DyaChrText[17] == '-' ? -NdxExponent : NdxExponent, LngDigits);
}

char* PutTopText(char* PtrOut, std::uint64_t LngDigits) {
  // The subtraction is unsigned: a D below 2 wraps to a huge number, so one test checks both ends
  // of the range.
  assert(LngDigits - LNG_WRITTEN_TOP < LNG_LARGEST_BITS - LNG_LAST_FINITE_15_BITS);
  const std::uint64_t LngBits = LNG_LARGEST_BITS - (LngDigits - LNG_WRITTEN_TOP);
  double DblMagnitude = 0.0;
  std::memcpy(&DblMagnitude, &LngBits, sizeof DblMagnitude);
  // The shortest text that reads back as the value, in the notation of
  // "%.15g" for such magnitudes ("1.7976931348623157e+308").
  return std::to_chars(PtrOut, PtrOut + NDX_NUMBER_TEXT_MAX - 1, DblMagnitude, std::chars_format::scientific).ptr;
}


bool ReadsBackRest(TWritten LngWritten, double DblValue) {
  // The text the form stands for, read as the reader reads it.
  char DyaChrText[NDX_NUMBER_TEXT_MAX + 1];
  // ReadsBack has already answered for zeros and the special field, so a form from WrittenOf is a
  // decimal one here.
  const char* const PtrEnd = PutWrittenText(DyaChrText, LngWritten);
  double DblRead = 0.0;
  const auto Result = std::from_chars(DyaChrText, PtrEnd, DblRead);
  return Result.ec == std::errc() && DblRead == DblValue;
}

char* PutShortestText(char* PtrOut, double DblMagnitude) {
  // The 16 digits that "%.16g" writes are the closest to the value of their
  // length; where they do not read back, 17 always do.
  char* const PtrLimit = PtrOut + NDX_NUMBER_TEXT_MAX - 1;
  // The limit is one byte short of the full room because the caller may have put a sign before
  // PtrOut.
  char* PtrEnd = std::to_chars(PtrOut, PtrLimit, DblMagnitude, std::chars_format::general, 16).ptr;
  double DblRead = 0.0;
  const auto Result = std::from_chars(PtrOut, PtrEnd, DblRead);
  // 4.803999999999999 returns here with 16 digits; 0.30000000000000004 shortens to "0.3", which is
  // another double, and needs 17.
  if (Result.ec == std::errc() && DblRead == DblMagnitude) return PtrEnd;
  return std::to_chars(PtrOut, PtrLimit, DblMagnitude, std::chars_format::general, 17).ptr;
}

char* PutRareText(char* PtrNext, TWritten LngWritten) {
  const std::uint64_t LngDigits = LngWritten & LNG_WRITTEN_DIGITS;
  if (WrittenTop(LngWritten) == LNG_WRITTEN_SPECIAL) {
    // Taken first, so that only D = 0 and D = 1 remain for the choice below.
    if (LngDigits >= LNG_WRITTEN_TOP) return PutTopText(PtrNext, LngDigits);
    // Three bytes without a terminating zero: callers go by the returned end.
    std::memcpy(PtrNext, LngDigits == 0 ? "inf" : "nan", 3);
    return PtrNext + 3;
  }
  assert(IsExactBits(LngWritten));
  // The sign is written already: the magnitude's bits.
  const std::uint64_t LngBits = LngWritten & ~(std::uint64_t{1} << 63);
  double DblMagnitude = 0.0;
  std::memcpy(&DblMagnitude, &LngBits, sizeof DblMagnitude);
  return PutShortestText(PtrNext, DblMagnitude);
}

}  // namespace FileHandler
