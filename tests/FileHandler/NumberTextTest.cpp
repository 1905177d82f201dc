// The number text called directly: the written form of doubles, its text,
// the written form read straight from a decimal text, the room its text
// needs, and the 32-bit integer scan. The reader and writer tests reach the
// same code through files and streams; these hold the codec to the C
// library's formatting where a file would rarely take it (every magnitude,
// exact halfway products, neighbours of the powers of ten). Under
// BLENDROWS_SCALAR_KERNELS they test the byte-by-byte digit code.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Working/FileHandler/NumberText.h"

namespace {

using FileHandler::TWritten;

std::string Hex(TWritten LngWritten) {
  char DyaChrText[24];
  std::snprintf(DyaChrText, sizeof DyaChrText, "%016" PRIx64, static_cast<std::uint64_t>(LngWritten));
  return DyaChrText;
}

std::string Bits(double DblValue) {
  char DyaChrText[64];
  std::snprintf(DyaChrText, sizeof DyaChrText, "%a (%.17g)", DblValue, DblValue);
  return DyaChrText;
}

// How many steps below the largest double the magnitude of DblValue lies,
// when it is one of the finite magnitudes whose 15 digits round to
// 1.79769313486232e+308, which reads back as an infinity; else -1.
int TopPlace(double DblValue) {
  const double DblMagnitude = std::fabs(DblValue);
  if (!std::isfinite(DblMagnitude)) return -1;
  char DyaChrText[40];
  std::snprintf(DyaChrText, sizeof DyaChrText, "%.15g", DblMagnitude);
  if (!std::isinf(std::strtod(DyaChrText, nullptr))) return -1;
  int NdxPlace = 0;
  for (double DblStep = DBL_MAX; DblStep != DblMagnitude; DblStep = std::nextafter(DblStep, 0.0)) ++NdxPlace;
  return NdxPlace;
}

// The written form of DblValue made from the C library's "%.14e" text: the
// digits and exponent of the first 15 significant digits, correctly rounded;
// for the largest magnitudes, whose digits read back as an infinity, their
// place below the largest.
TWritten WrittenByPrintf(double DblValue) {
  const bool BlnNegative = std::signbit(DblValue);
  const int NdxSpecial = static_cast<int>(FileHandler::LNG_WRITTEN_SPECIAL) - FileHandler::NDX_WRITTEN_BIAS;
  if (std::isnan(DblValue)) return FileHandler::PackWritten(BlnNegative, NdxSpecial, 1);
  if (std::isinf(DblValue)) return FileHandler::PackWritten(BlnNegative, NdxSpecial, 0);
  if (DblValue == 0.0) return FileHandler::WrittenZero(BlnNegative);
  if (TopPlace(DblValue) >= 0) {
    return FileHandler::PackWritten(BlnNegative, NdxSpecial, 2 + static_cast<std::uint64_t>(TopPlace(DblValue)));
  }
  char DyaChrText[40];
  std::snprintf(DyaChrText, sizeof DyaChrText, "%.14e", std::fabs(DblValue));
  std::uint64_t LngDigits = 0;
  for (const char* PtrChr = DyaChrText; *PtrChr != 'e'; ++PtrChr) {
    if (*PtrChr != '.') LngDigits = LngDigits * 10 + static_cast<std::uint64_t>(*PtrChr - '0');
  }
  return FileHandler::PackWritten(BlnNegative, std::atoi(std::strchr(DyaChrText, 'e') + 1), LngDigits);
}

// Doubles where the written form's fast way could go wrong, and a spread of
// every bit pattern.
std::vector<double> TrickyDoubles() {
  std::vector<double> DyaDblValues = {0.0,
                                      -0.0,
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<double>::quiet_NaN(),
                                      -std::numeric_limits<double>::quiet_NaN(),
                                      DBL_MIN,
                                      DBL_MAX,
                                      std::numeric_limits<double>::denorm_min(),
                                      std::nextafter(DBL_MIN, 0.0),
                                      0.1,
                                      1.0 / 3.0,
                                      2.0 / 3.0};
  auto AddWithNeighbours = [&](double DblValue) {
    for (const double DblSigned : {DblValue, -DblValue}) {
      DyaDblValues.push_back(DblSigned);
      DyaDblValues.push_back(std::nextafter(DblSigned, 0.0));
      DyaDblValues.push_back(std::nextafter(DblSigned, DblSigned * 2));
    }
  };
  // The largest magnitudes and the first few below them.
  for (double DblTop = DBL_MAX; DblTop > 1.7976931348623e308; DblTop = std::nextafter(DblTop, 0.0)) {
    DyaDblValues.push_back(DblTop);
    DyaDblValues.push_back(-DblTop);
  }
  char DyaChrText[64];
  for (int NdxPower = -324; NdxPower <= 308; ++NdxPower) {
    // The powers of ten, and the values whose 15 digits round up to the
    // next power (the fast way's "one exponent more"), which include the
    // edges of its range at 1e-8 and 1e37.
    std::snprintf(DyaChrText, sizeof DyaChrText, "1e%d", NdxPower);
    AddWithNeighbours(std::strtod(DyaChrText, nullptr));
    std::snprintf(DyaChrText, sizeof DyaChrText, "9.999999999999995e%d", NdxPower);
    AddWithNeighbours(std::strtod(DyaChrText, nullptr));
    std::snprintf(DyaChrText, sizeof DyaChrText, "9.99999999999999e%d", NdxPower);
    AddWithNeighbours(std::strtod(DyaChrText, nullptr));
  }
  std::mt19937_64 Gen(2024);
  // Halfway between two 15-digit values: exactly so where a double holds
  // it (at 1e14 and 1e15), otherwise a product the scaling may round onto a
  // halfway point.
  for (int NdxPower = -40; NdxPower <= 40; ++NdxPower) {
    for (int Ndx = 0; Ndx < 40; ++Ndx) {
      const std::uint64_t LngDigits = 100000000000000ULL + Gen() % 900000000000000ULL;
      std::snprintf(DyaChrText, sizeof DyaChrText, "%" PRIu64 "5e%d", LngDigits, NdxPower - 15);
      AddWithNeighbours(std::strtod(DyaChrText, nullptr));
    }
  }
  // Every exponent field, subnormals among them, with random digits.
  for (int Ndx = 0; Ndx < 60000; ++Ndx) {
    const std::uint64_t LngBits = Gen();
    double DblValue = 0.0;
    std::memcpy(&DblValue, &LngBits, sizeof DblValue);
    DyaDblValues.push_back(DblValue);
  }
  for (int Ndx = 0; Ndx < 2000; ++Ndx) {
    const std::uint64_t LngBits = Gen() & 0x800FFFFFFFFFFFFFULL;
    double DblValue = 0.0;
    std::memcpy(&DblValue, &LngBits, sizeof DblValue);
    DyaDblValues.push_back(DblValue);
  }
  return DyaDblValues;
}

TEST(NumberTextTest, WrittenFormIsTheFifteenDigitsThePrintfScientificFormGives) {
  int NdxWrong = 0;
  for (const double DblValue : TrickyDoubles()) {
    const TWritten LngWanted = WrittenByPrintf(DblValue);
    const TWritten LngGot = FileHandler::WrittenOf(DblValue);
    if (LngGot != LngWanted && ++NdxWrong <= 10) {
      ADD_FAILURE() << Bits(DblValue) << ": "
                    << Hex(LngGot) << ", wanted " << Hex(LngWanted);
    }
  }
  EXPECT_EQ(NdxWrong, 0);
}

// The largest magnitudes take all 17 digits: "%.17g", which alone of its
// precisions reads back as them.
TEST(NumberTextTest, TextOfTheWrittenFormIsPrintfGeneral15) {
  int NdxWrong = 0;
  for (const double DblValue : TrickyDoubles()) {
    char DyaChrWanted[40];
    std::snprintf(DyaChrWanted, sizeof DyaChrWanted, TopPlace(DblValue) >= 0 ? "%.17g" : "%.15g", DblValue);
    char DyaChrText[FileHandler::NDX_NUMBER_TEXT_MAX];
    const std::string StrGot(DyaChrText, FileHandler::PutWrittenText(DyaChrText, FileHandler::WrittenOf(DblValue)));
    if (StrGot != DyaChrWanted && ++NdxWrong <= 10) {
      ADD_FAILURE() << Bits(DblValue) << ": \"" << StrGot << "\", wanted \"" << DyaChrWanted << "\"";
    }
  }
  EXPECT_EQ(NdxWrong, 0);
}

// The text that keeps DblValue: "%.15g" where it reads back as the value
// (the largest magnitudes aside, which TextOfTheWrittenFormIsPrintfGeneral15
// holds), else the first of "%.16g" and "%.17g" that does.
std::string ExactByPrintf(double DblValue) {
  char DyaChrText[40];
  for (const char* StrFormat : {"%.15g", "%.16g", "%.17g"}) {
    std::snprintf(DyaChrText, sizeof DyaChrText, StrFormat, DblValue);
    const double DblRead = std::strtod(DyaChrText, nullptr);
    if (DblRead == DblValue || std::isnan(DblValue)) break;
  }
  return DyaChrText;
}

// A value kept exactly is written in the fewest digits that read back as it:
// through FormatExact every double, through the written form of rows
// (WrittenExactOf) every double but the normal ones below 2^-863 that need
// more than 15 digits, which keep their 15. No decimal form of WrittenOf is
// ever taken for a double kept as its bits.
TEST(NumberTextTest, ExactTextIsTheFewestDigitsThatReadBack) {
  std::vector<double> DyaDblValues = TrickyDoubles();
  for (const double DblValue : {4.803999999999999, 5.3660000000000005, 0.1 + 0.2, 1e23, 2.2250738585072014e-308,
                                1e-300 / 3, 0.0380759064334241, -0.0440062302701255}) {
    DyaDblValues.push_back(DblValue);
  }
  int NdxWrong = 0;
  for (const double DblValue : DyaDblValues) {
    if (TopPlace(DblValue) >= 0) continue;
    const std::string StrWanted = ExactByPrintf(DblValue);
    char DyaChrText[FileHandler::NDX_NUMBER_TEXT_MAX];
    const std::string StrExact(DyaChrText, FileHandler::FormatExact(DyaChrText, DblValue));
    const TWritten LngWritten = FileHandler::WrittenExactOf(DblValue);
    const std::string StrWritten(DyaChrText, FileHandler::PutWrittenText(DyaChrText, LngWritten));
    const double DblMagnitude = std::fabs(DblValue);
    const bool BlnBand = DblMagnitude >= DBL_MIN && DblMagnitude < std::ldexp(1.0, -863);
    char DyaChrFifteen[40];
    std::snprintf(DyaChrFifteen, sizeof DyaChrFifteen, "%.15g", DblValue);
    const std::string StrWrittenWanted = BlnBand ? std::string(DyaChrFifteen) : StrWanted;
    const bool BlnDecimal = !FileHandler::IsExactBits(FileHandler::WrittenOf(DblValue));
    if ((StrExact != StrWanted || StrWritten != StrWrittenWanted || !BlnDecimal) && ++NdxWrong <= 10) {
      ADD_FAILURE() << Bits(DblValue) << ": \"" << StrExact << "\" and \"" << StrWritten << "\", wanted \""
                    << StrWanted << "\" and \"" << StrWrittenWanted << "\"" << (BlnDecimal ? "" : "; taken for bits");
    }
  }
  EXPECT_EQ(NdxWrong, 0);
}

// Where the 15 digits of a finite value read back as an infinity (the four
// largest magnitudes), its text is the shortest that reads back as it;
// below them the 15 digits read back as finite values and stay.
TEST(NumberTextTest, TheLargestMagnitudesReadBackAsThemselves) {
  int NdxPlace = 0;
  for (double DblTop = DBL_MAX; NdxPlace < 8; DblTop = std::nextafter(DblTop, 0.0), ++NdxPlace) {
    for (const double DblValue : {DblTop, -DblTop}) {
      char DyaChrText[FileHandler::NDX_NUMBER_TEXT_MAX];
      const std::string StrText(DyaChrText, FileHandler::FormatGeneral15(DyaChrText, DblValue));
      const double DblRead = std::strtod(StrText.c_str(), nullptr);
      if (NdxPlace < 4) {
        EXPECT_EQ(std::memcmp(&DblRead, &DblValue, sizeof DblRead), 0) << Bits(DblValue) << " as " << StrText;
      } else {
        EXPECT_TRUE(std::isfinite(DblRead)) << Bits(DblValue) << " as " << StrText;
      }
      char DyaChrPrintf[40];
      std::snprintf(DyaChrPrintf, sizeof DyaChrPrintf, NdxPlace < 4 ? "%.17g" : "%.15g", DblValue);
      EXPECT_EQ(StrText, DyaChrPrintf) << Bits(DblValue);
    }
  }
}

// A decimal text as ScanExactDecimal takes it, with its written form: the
// value's when the digits from the first that is not a zero to the last
// are at most 15, else none (the value is then made the general way).
struct TExactCase {
  std::string StrText;
  bool BlnWritten;
};

// Texts of a form ScanExactDecimal accepts (a mantissa of at most 19 digits
// and 2^53, a net power of ten within 22), in every layout: zeros in front
// and behind, the point anywhere, exponents of both marks and signs.
std::vector<TExactCase> ExactDecimalCases() {
  std::vector<TExactCase> DyaCases = {
      {"1.50", true},          {"1E5", true},          {"0.00001", true},       {"-0", true},
      {"0", true},             {"-0.000e-5", true},    {"0e22", true},          {".5", true},
      {"5.", true},            {"-5.e3", true},        {"1e+22", true},         {"1e-22", true},
      {"123456789012345", true}, {"-1.23456789012345e-7", true}, {"0.000123456789012345", true},
      {"999999999999999e7", true}, {"100000000000000e-22", true}, {"000001.2", true},
      {"1234567890123456", false}, {"1.000000000000000", false}, {"9007199254740992", false},
      {"0.1234567890123456", false}, {"-12345678901234.56e3", false}};
  std::mt19937_64 Gen(31);
  for (int Ndx = 0; Ndx < 50000; ++Ndx) {
    const int NdxZeros = static_cast<int>(Gen() % 4);
    const int NdxDigits = 1 + static_cast<int>(Gen() % 16);  // 16: not written
    std::string StrDigits(static_cast<std::size_t>(NdxZeros), '0');
    for (int NdxDigit = 0; NdxDigit < NdxDigits; ++NdxDigit) {
      StrDigits += static_cast<char>('0' + (NdxDigit == 0 ? 1 + Gen() % 9 : Gen() % 10));
    }
    if (NdxDigits == 16 && StrDigits.substr(static_cast<std::size_t>(NdxZeros)) > "9007199254740992") {
      StrDigits[static_cast<std::size_t>(NdxZeros)] = '1';
    }
    const int NdxPoint = static_cast<int>(Gen() % (StrDigits.size() + 2));
    const int NdxFraction = NdxPoint <= static_cast<int>(StrDigits.size()) ? static_cast<int>(StrDigits.size()) - NdxPoint : 0;
    std::string StrText = Gen() % 2 == 0 ? "-" : "";
    StrText += NdxPoint <= static_cast<int>(StrDigits.size())
                   ? StrDigits.substr(0, static_cast<std::size_t>(NdxPoint)) + "." +
                         StrDigits.substr(static_cast<std::size_t>(NdxPoint))
                   : StrDigits;
    if (Gen() % 2 == 0) {
      // A power that keeps the net one within 22 either way.
      const int NdxPower = static_cast<int>(Gen() % 45) - 22 + NdxFraction;
      StrText += Gen() % 2 == 0 ? "e" : "E";
      StrText += NdxPower < 0 ? "-" : (Gen() % 2 == 0 ? "+" : "");
      StrText += std::to_string(std::abs(NdxPower));
    }
    DyaCases.push_back({StrText, NdxDigits <= 15});
  }
  return DyaCases;
}

TEST(NumberTextTest, DecimalOfAtMostFifteenDigitsIsTheWrittenFormOfItsValue) {
  int NdxWrong = 0;
  for (const TExactCase& Case : ExactDecimalCases()) {
    const char* const PtrEnd = Case.StrText.data() + Case.StrText.size();
    const TWritten LngWanted =
        Case.BlnWritten ? FileHandler::WrittenOf(std::strtod(Case.StrText.c_str(), nullptr)) : FileHandler::LNG_NOT_WRITTEN;
    double DblValue = 0.0;
    TWritten LngValued = 0;
    TWritten LngChecked = 0;
    const char* const PtrValued = FileHandler::ScanExactDecimal<true>(Case.StrText.data(), PtrEnd, &DblValue, &LngValued);
    const char* const PtrChecked =
        FileHandler::ScanExactDecimal<false>(Case.StrText.data(), PtrEnd, &DblValue, &LngChecked);
    if ((PtrValued != PtrEnd || PtrChecked != PtrEnd || LngValued != LngWanted || LngChecked != LngWanted) &&
        ++NdxWrong <= 10) {
      ADD_FAILURE() << "\"" << Case.StrText << "\": " << (PtrValued == PtrEnd ? "whole" : "not whole") << " "
                    << Hex(LngValued) << ", check only " << (PtrChecked == PtrEnd ? "whole" : "not whole") << " "
                    << Hex(LngChecked) << ", wanted " << Hex(LngWanted);
    }
  }
  EXPECT_EQ(NdxWrong, 0);
}

// Every written form a number can have (exponents of doubles from -324 to
// 308, every count of digits, both signs, zeros, infinities, NaNs, the
// largest magnitudes), into
// buffers prefilled with two different bytes: no byte past
// NDX_NUMBER_TEXT_MAX may change, and no text may be longer. The widest
// text reaches it exactly. Each is also put into a heap block of exactly
// that size, for the sanitizers.
TEST(NumberTextTest, WrittenTextTouchesNoMoreThanTheLongestTextOfANumber) {
  std::vector<TWritten> DyaLngForms;
  const int NdxSpecial = static_cast<int>(FileHandler::LNG_WRITTEN_SPECIAL) - FileHandler::NDX_WRITTEN_BIAS;
  for (const bool BlnNegative : {false, true}) {
    DyaLngForms.push_back(FileHandler::WrittenZero(BlnNegative));
    DyaLngForms.push_back(FileHandler::PackWritten(BlnNegative, NdxSpecial, 0));
    DyaLngForms.push_back(FileHandler::PackWritten(BlnNegative, NdxSpecial, 1));
    for (std::uint64_t LngPlace = 0; LngPlace < 4; ++LngPlace) {
      DyaLngForms.push_back(FileHandler::PackWritten(BlnNegative, NdxSpecial, FileHandler::LNG_WRITTEN_TOP + LngPlace));
    }
    for (int NdxExponent = -324; NdxExponent <= 308; ++NdxExponent) {
      for (int NdxDigits = 1; NdxDigits <= 15; ++NdxDigits) {
        // 1, 12, ..., 123456789012345 and the same count of nines.
        std::uint64_t LngDigits = 0;
        for (int Ndx = 0; Ndx < NdxDigits; ++Ndx) LngDigits = LngDigits * 10 + static_cast<std::uint64_t>(1 + Ndx % 9);
        const std::uint64_t LngScale = FileHandler::DYA_LNG_TENS[15 - NdxDigits];
        DyaLngForms.push_back(FileHandler::PackWritten(BlnNegative, NdxExponent, LngDigits * LngScale));
        DyaLngForms.push_back(
            FileHandler::PackWritten(BlnNegative, NdxExponent, (FileHandler::DYA_LNG_TENS[NdxDigits] - 1) * LngScale));
      }
    }
  }
  constexpr std::size_t NDX_ROOM = 64;
  std::size_t NdxLongest = 0;
  std::size_t NdxTouched = 0;
  for (const TWritten LngWritten : DyaLngForms) {
    std::size_t NdxLength = 0;
    for (const char ChrFill : {'\x5a', '\xa5'}) {
      char DyaChrRoom[NDX_ROOM];
      std::memset(DyaChrRoom, ChrFill, sizeof DyaChrRoom);
      NdxLength = static_cast<std::size_t>(FileHandler::PutWrittenText(DyaChrRoom, LngWritten) - DyaChrRoom);
      for (std::size_t Ndx = NDX_ROOM; Ndx > NdxTouched; --Ndx) {
        if (DyaChrRoom[Ndx - 1] != ChrFill) NdxTouched = Ndx;
      }
    }
    NdxLongest = std::max(NdxLongest, NdxLength);
    const std::unique_ptr<char[]> PtrExact(new char[FileHandler::NDX_NUMBER_TEXT_MAX]);
    FileHandler::PutWrittenText(PtrExact.get(), LngWritten);
  }
  EXPECT_LE(NdxTouched, FileHandler::NDX_NUMBER_TEXT_MAX);
  EXPECT_EQ(NdxLongest, FileHandler::NDX_NUMBER_TEXT_MAX);
}

// The plain edges of the range are held through FileTools::ParseInteger;
// here the layouts around them: a "+", zeros in front of ten digits, every
// kind of white space, and the values a 32-bit wrap would turn into others.
TEST(NumberTextTest, IntegerScanTakesThe32BitRangeInEveryLayout) {
  const struct {
    const char* StrText;
    bool BlnTaken;
    int NdxValue;
  } Cases[] = {
      {"+2147483647", true, 2147483647},
      {"00000000000002147483647", true, 2147483647},
      {"-00000000000002147483648", true, -2147483647 - 1},
      {" \t\n\v\f\r-2147483648 7", true, -2147483647 - 1},
      {"2147483647.9", true, 2147483647},
      {"+2147483648", false, 0},
      {"00000000002147483648", false, 0},
      {"4294967295", false, 0},
      {"4294967296", false, 0},
      {"-4294967296", false, 0},
      {"9223372036854775808", false, 0},
      {"- 1", false, 0},
  };
  for (const auto& Case : Cases) {
    int NdxValue = 0;
    EXPECT_EQ(FileHandler::ScanInteger(Case.StrText, &NdxValue), Case.BlnTaken) << Case.StrText;
    if (Case.BlnTaken) {
      EXPECT_EQ(NdxValue, Case.NdxValue) << Case.StrText;
    }
  }
}

// Label values: the fast "%.9f" text against the C library's, for values
// where rounding to nine decimals could go wrong (halfway products, which it
// must leave to the general formatting, the edge of its range, values that
// round to zero of either sign) and a spread of others; where it answers,
// it never writes past NDX_FIXED9_TEXT_MAX.
TEST(NumberTextTest, FixedNineTextIsPrintfAtPrecisionNine) {
  std::vector<double> DyaDblValues = {0.0, -0.0, 1.0, -1.0, 0.5, 0.1, 0.123456789, 0.0000000005, 0.0000000015,
                                      -0.0000000004, -0.0000000005, 999999.9999999994, 999999.9999999996,
                                      1e6, -1e6, 999999.999999999, 123456.123456789, 2.5e-10, 7.5e-10,
                                      std::nextafter(1e6, 0.0), std::numeric_limits<double>::denorm_min(),
                                      std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<double>::quiet_NaN()};
  std::mt19937_64 Draws(9);
  for (int Ndx = 0; Ndx < 200000; ++Ndx) {
    // Values of at most nine decimals and their neighbours, and any value.
    const double DblDecimal =
        static_cast<double>(static_cast<std::int64_t>(Draws() % 2000000000000000) - 1000000000000000) / 1e9;
    DyaDblValues.push_back(DblDecimal);
    DyaDblValues.push_back(std::nextafter(DblDecimal, 1e7));
    DyaDblValues.push_back(std::ldexp(static_cast<double>(Draws() >> 11), -static_cast<int>(Draws() % 80)));
  }
  int NdxFast = 0;
  for (const double DblValue : DyaDblValues) {
    char DyaChrFast[64];
    std::memset(DyaChrFast, '#', sizeof DyaChrFast);
    const char* const PtrEnd = FileHandler::PutFixed9Text(DyaChrFast, DblValue);
    if (PtrEnd == nullptr) continue;
    ++NdxFast;
    char DyaChrPrintf[400];
    std::snprintf(DyaChrPrintf, sizeof DyaChrPrintf, "%.9f", DblValue);
    ASSERT_EQ(std::string(static_cast<const char*>(DyaChrFast), PtrEnd), DyaChrPrintf) << Bits(DblValue);
    ASSERT_LE(static_cast<std::size_t>(PtrEnd - DyaChrFast), FileHandler::NDX_FIXED9_TEXT_MAX);
    ASSERT_EQ(DyaChrFast[FileHandler::NDX_FIXED9_TEXT_MAX], '#');
  }
  EXPECT_GT(NdxFast, 400000);
}

}  // namespace
