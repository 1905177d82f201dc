// The number reader's kernels against each other and against the general
// reader. The portable set is the reference; the SSE2 set, where it is
// built, must give the same answers on the same bytes. Each call starts a
// window that ends exactly where the kernel's precondition ends (32 bytes
// for PlainDecimalBeforeBlank32, 48 for ScanWrittenDecimal): the window's
// bytes are the heap block's last ones, so that the sanitizers catch a read
// past them. A kernel that answers must also agree with the general reader:
// the word it takes is a number there, ending at the same byte, with the
// same written form. Under BLENDROWS_SCALAR_KERNELS only the portable set
// is here, held to the general reader and to its contract.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Working/Common/Random.h"
#include "Working/FileHandler/CharClass.h"
#include "Working/FileHandler/NumberScan.h"
#include "Working/FileHandler/NumberText.h"
#include "tests/FileHandler/NumberTexts.h"

namespace {

using FileHandler::TPlainDecimal;
using FileHandler::TWritten;

struct TKernelSet {
  const char* StrName;
  bool (*FunPlain)(const char*, TPlainDecimal*);
  const char* (*FunWritten)(const char*, TWritten*);
};

// The reference first.
const TKernelSet DYA_KERNEL_SETS[] = {
    {"Scalar", &FileHandler::Scalar::PlainDecimalBeforeBlank32, &FileHandler::Scalar::ScanWrittenDecimal},
#if defined(BLENDROWS_HAVE_SSE2_KERNELS)
    {"Sse2", &FileHandler::Sse2::PlainDecimalBeforeBlank32, &FileHandler::Sse2::ScanWrittenDecimal},
#endif
};

// Texts around the plain decimal form and around each refusal of the
// written-form kernel: signs, marks and points out of place, bytes that end
// a word or break it, words of lengths around 32, more than 15 significant
// digits, the first of them around 16 bytes in, exponents of 4 and 5
// digits, decimal exponents around 300 either way.
const std::vector<std::string> DYA_STR_TRICKY = {
    "", "-", ".", "-.", "e5", "1e", "1e+", "1e-", "+1", "+.5", "1.2.3", "1e5e5", "--1", "-+1", "1-2", "1+2",
    "0", "-0", "5.", ".5", "-.5", "-5.e3", "1.e5", ".e5", "-.e5", "1e+5", "1e-5", "1E5", "1E+05", "1e+-5",
    "1e5.", "1e5-", "1e5+", "1e.5", "1.5abc", "1x", "1~", "x1", "inf", "nan", "0x1p3", "1.50", "0.00001",
    "-0.0", "-0e5", ".0", "-.0e-0", "00.5", "-00.000",
    // What ends a word for the kernels (below 33), what only the tokenizer
    // ends it with (specials, ",", DEL), and bytes from 0x80 on, which go on
    // with the word (as UTF-8 text, or to an error where they are not).
    "1\x80", "\x80" "1", "12\xff" "3", "1e5\x80", "-2\xc3\xa9", "1.5\xe6\x97\xa5 ", "2e5\xf0\x9f\x98\x80 ",
    "\xc3\xa9" "1", "1\xc3", "1\x7f", "1,", ",1", "1]", "1[", "1/", "1=2",
    "1\t", "1\r\n", "1\v2", std::string("1\0002", 3), std::string("-1.5e3\0", 7),
    // Lengths around 32, and no blank within 32.
    "1234567890.12345678901234567890", "1234567890.123456789012345678901", "12345678901234567890123456789012",
    "123456789012345678901234567890123", "-1234567890123456789012345678901", "0000000000000001.00000000000000",
    "00000000000000001.00000000000000", "0000000000001.23456789012345e-1", "000000000001.23456789012345e-10",
    "1e0000000000000000000000000000005", "0.000000000000000000000000000001", "00000000000000000000000000000",
    // Significant digits: 15, 16, the first at 16 and 17 bytes in.
    "123456789012345", "1234567890123456", "-123456789012345", "-1234567890123456", "0.123456789012345",
    "0.1234567890123456", "1234567.89012345", "1234567.890123456", "123456789012345000", "12345678901234.5e-3",
    "0.000000000000001", "0.0000000000000001", "-0.00000000000001", "-0.000000000000001", "00000000000000001",
    "000000000000000001", "0000000000000000.1", "00000000000000000.1", "9007199254740993", "99999999999999.9",
    "999999999999999", "999999999999999.4", "5.46171257516805e-08", "-0.00212850363945899",
    // Exponents: four and five digits, values around 300 either way.
    "1e0300", "1e00300", "1e+0300", "1e-0300", "0e0000", "0e00000", "1e9999", "1E-9999", "1e10000",
    "1e300", "1e301", "1e-300", "1e-301", "9.99999999999999e300", "1.23456789012345e301", "123e298",
    "1234e298", "0.001e-297", "0.001e-298", "123456789012345e286", "123456789012345e287",
    "0.000000000000123e-288", "0.000000000000123e-289", "1e-324", "1e400", "-1e-400", "4.9e-324",
    "2.2250738585072014e-308"};

// Words of the kernels' bytes and the bytes around them.
std::vector<std::string> RandomTexts(int NdxCount) {
  return numbertexts::RandomTexts(NdxCount, std::string("0123456789000.eE+-x, \n[\x80\xc3\xa9", 26), 23);
}

// A plain decimal drawn part by part, its parts around the edges of the
// written-form kernel's contract, and whether that kernel must take it.
struct TDrawnNumber {
  std::string StrText;
  bool BlnCommon;
};

TDrawnNumber DrawNumber() {
  auto Draw = [](int NdxBelow) { return Common::Random() % NdxBelow; };
  const bool BlnNegative = Draw(2) == 0;
  const int NdxZeros = Draw(4) == 0 ? Draw(21) : Draw(3);
  const int NdxSignificant = Draw(8) == 0 ? 0 : 1 + (Draw(3) == 0 ? Draw(18) : 12 + Draw(5));
  std::string StrDigits(static_cast<std::size_t>(NdxZeros), '0');
  for (int Ndx = 0; Ndx < NdxSignificant; ++Ndx) {
    StrDigits += static_cast<char>('0' + (Ndx == 0 ? 1 + Draw(9) : Draw(10)));
  }
  if (StrDigits.empty()) StrDigits = "0";
  // The point anywhere among the digits, or none.
  const int NdxPoint = Draw(static_cast<int>(StrDigits.size()) + 2);
  const bool BlnPoint = NdxPoint <= static_cast<int>(StrDigits.size());
  const int NdxFraction = BlnPoint ? static_cast<int>(StrDigits.size()) - NdxPoint : 0;
  std::string StrText = BlnNegative ? "-" : "";
  StrText += BlnPoint ? StrDigits.substr(0, static_cast<std::size_t>(NdxPoint)) + "." +
                            StrDigits.substr(static_cast<std::size_t>(NdxPoint))
                      : StrDigits;
  // The first significant digit's byte.
  const int NdxFirst = NdxSignificant == 0
                           ? 0
                           : static_cast<int>(BlnNegative) + NdxZeros + (BlnPoint && NdxPoint <= NdxZeros ? 1 : 0);
  // The decimal exponent of the first significant digit, often at +-300.
  int NdxExponent = 0;
  int NdxPowerDigits = 0;
  if (Draw(3) != 0) {
    static const int DYA_NDX_EDGES[] = {-302, -301, -300, -299, 299, 300, 301, 302};
    NdxExponent = Draw(2) == 0 ? DYA_NDX_EDGES[Draw(8)] : Draw(641) - 320;
    int NdxPower = NdxExponent - NdxSignificant + 1 + NdxFraction;
    if (Draw(4) == 0) NdxPower = Draw(200) - 100;
    NdxExponent = NdxPower + NdxSignificant - 1 - NdxFraction;
    const std::string StrPower = std::to_string(std::abs(NdxPower));
    const int NdxWidth = std::max(static_cast<int>(StrPower.size()), 1 + Draw(6));
    NdxPowerDigits = NdxWidth;
    StrText += Draw(2) == 0 ? "e" : "E";
    StrText += NdxPower < 0 ? "-" : (Draw(2) == 0 ? "+" : "");
    StrText += std::string(static_cast<std::size_t>(NdxWidth) - StrPower.size(), '0') + StrPower;
  } else {
    NdxExponent = NdxSignificant - 1 - NdxFraction;
  }
  const bool BlnCommon = StrText.size() < 32 && NdxPowerDigits <= 4 &&
                         (NdxSignificant == 0 ||
                          (NdxSignificant <= 15 && NdxFirst <= 16 && NdxExponent >= -300 && NdxExponent <= 300));
  return {StrText, BlnCommon};
}

std::vector<TDrawnNumber> DrawnNumbers(int NdxCount) {
  Common::SeedRandom(41);
  std::vector<TDrawnNumber> DyaNumbers;
  for (int Ndx = 0; Ndx < NdxCount; ++Ndx) DyaNumbers.push_back(DrawNumber());
  return DyaNumbers;
}

// What follows each text: blanks soon, and enough bytes for every window.
const std::string STR_TAIL = " 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25";

// Calls FunCheck(window) for every place of StrText + STR_TAIL from the
// text's first byte to the tail's, each window NdxReadable bytes long at
// the end of a heap block of its own. The window starts NdxAlign + place
// (mod 16) bytes into its block, so that the places meet every alignment.
template <class TCheck>
void ForEachWindow(const std::string& StrText, std::size_t NdxReadable, std::size_t NdxAlign, TCheck FunCheck) {
  ASSERT_GE(STR_TAIL.size(), NdxReadable);
  const std::string StrAll = StrText + STR_TAIL;
  for (std::size_t NdxPlace = 0; NdxPlace <= StrText.size(); ++NdxPlace) {
    const std::size_t NdxLead = (NdxAlign + NdxPlace) % 16;
    const std::unique_ptr<char[]> PtrBlock(new char[NdxLead + NdxReadable]);
    std::memset(PtrBlock.get(), 'x', NdxLead);
    std::memcpy(PtrBlock.get() + NdxLead, StrAll.data() + NdxPlace, NdxReadable);
    FunCheck(static_cast<const char*>(PtrBlock.get() + NdxLead));
  }
}

// Every text of the lists at every place; the tricky ones at every
// alignment too.
template <class TCheck>
void ForEachTextWindow(std::size_t NdxReadable, TCheck FunCheck) {
  for (const std::string& StrText : DYA_STR_TRICKY) {
    for (std::size_t NdxAlign = 0; NdxAlign < 16; ++NdxAlign) ForEachWindow(StrText, NdxReadable, NdxAlign, FunCheck);
  }
  std::size_t NdxText = 0;
  for (const std::string& StrText : RandomTexts(3000)) ForEachWindow(StrText, NdxReadable, NdxText++, FunCheck);
  for (const TDrawnNumber& Number : DrawnNumbers(3000)) ForEachWindow(Number.StrText, NdxReadable, NdxText++, FunCheck);
}

// Why a word the kernel took at PtrChr, ending at its byte NdxEnd, is not
// the general reader's: "" when it is, with its value in *PtrDblValue.
std::string ReaderDisagrees(const char* PtrChr, int NdxEnd, double* PtrDblValue) {
  for (int Ndx = 0; Ndx < NdxEnd; ++Ndx) {
    if (FileHandler::ClassOf(static_cast<unsigned char>(PtrChr[Ndx])) != FileHandler::CLS_WORD) {
      return "the word ends before the kernel's end";
    }
  }
  if (FileHandler::ClassOf(static_cast<unsigned char>(PtrChr[NdxEnd])) != FileHandler::CLS_SEPARATOR) {
    return "no separator at the kernel's end";
  }
  const std::string StrWord(PtrChr, static_cast<std::size_t>(NdxEnd));
  if (!FileHandler::IsPlainDecimal(StrWord)) return "not a plain decimal";
  if (!FileHandler::ScanNumber(StrWord, PtrDblValue)) return "not a number";
  return "";
}

class NumberScanTest : public ::testing::Test {
 protected:
  void Differs(const char* PtrChr, std::size_t NdxReadable, const std::string& StrWhat) {
    DyaStrDifferences.push_back("\"" + numbertexts::Printable(std::string_view(PtrChr, NdxReadable)) + "\": " +
                                StrWhat);
  }

  void ExpectNoDifferences() {
    std::string StrFirst;
    for (std::size_t Ndx = 0; Ndx < DyaStrDifferences.size() && Ndx < 20; ++Ndx) StrFirst += DyaStrDifferences[Ndx] + "\n";
    EXPECT_TRUE(DyaStrDifferences.empty()) << DyaStrDifferences.size() << " differences, first:\n" << StrFirst;
    EXPECT_GT(NdxTaken, 0);
    EXPECT_GT(NdxRefused, 0);
  }

  std::vector<std::string> DyaStrDifferences;
  int NdxTaken = 0;
  int NdxRefused = 0;
};

std::string Described(bool BlnAnswer, const TPlainDecimal& Found) {
  char DyaChrText[96];
  std::snprintf(DyaChrText, sizeof DyaChrText, "%s blank %d word %08x marks %08x points %08x",
                BlnAnswer ? "true" : "false", Found.NdxBlank, Found.LngWord, Found.LngMark, Found.LngPoint);
  return DyaChrText;
}

TEST_F(NumberScanTest, PlainDecimalKernelsAgreeAndTakeOnlyNumbersOfTheGeneralReader) {
  ForEachTextWindow(32, [&](const char* PtrChr) {
    TPlainDecimal Reference{};
    const bool BlnReference = DYA_KERNEL_SETS[0].FunPlain(PtrChr, &Reference);
    for (const TKernelSet& Set : DYA_KERNEL_SETS) {
      TPlainDecimal Found{-1, 0, 0, 0};
      const bool BlnAnswer = Set.FunPlain(PtrChr, &Found);
      // The kinds of the bytes are the contract's when the answer is true.
      if (BlnAnswer != BlnReference ||
          (BlnAnswer && (Found.NdxBlank != Reference.NdxBlank || Found.LngWord != Reference.LngWord ||
                         Found.LngMark != Reference.LngMark || Found.LngPoint != Reference.LngPoint))) {
        Differs(PtrChr, 32,
                std::string(Set.StrName) + " " + Described(BlnAnswer, Found) + ", reference " +
                    Described(BlnReference, Reference));
      }
      double DblValue = 0.0;
      const std::string StrWhy = BlnAnswer ? ReaderDisagrees(PtrChr, Found.NdxBlank, &DblValue) : "";
      if (!StrWhy.empty()) Differs(PtrChr, 32, std::string(Set.StrName) + " took it, but " + StrWhy);
    }
    ++(BlnReference ? NdxTaken : NdxRefused);
  });
  ExpectNoDifferences();
}

std::string Described(const char* PtrChr, const char* PtrEnd, TWritten LngWritten) {
  if (PtrEnd == nullptr) return "null";
  char DyaChrText[64];
  std::snprintf(DyaChrText, sizeof DyaChrText, "end %d written %016llx", static_cast<int>(PtrEnd - PtrChr), LngWritten);
  return DyaChrText;
}

TEST_F(NumberScanTest, WrittenDecimalKernelsAgreeAndGiveTheGeneralReadersWrittenForm) {
  ForEachTextWindow(48, [&](const char* PtrChr) {
    TWritten LngReference = 0;
    const char* const PtrReference = DYA_KERNEL_SETS[0].FunWritten(PtrChr, &LngReference);
    for (const TKernelSet& Set : DYA_KERNEL_SETS) {
      TWritten LngWritten = 0;
      const char* const PtrEnd = Set.FunWritten(PtrChr, &LngWritten);
      if (PtrEnd != PtrReference || (PtrEnd != nullptr && LngWritten != LngReference)) {
        Differs(PtrChr, 48,
                std::string(Set.StrName) + " " + Described(PtrChr, PtrEnd, LngWritten) + ", reference " +
                    Described(PtrChr, PtrReference, LngReference));
      }
      if (PtrEnd == nullptr) continue;
      double DblValue = 0.0;
      std::string StrWhy = PtrEnd - PtrChr < 32 ? ReaderDisagrees(PtrChr, static_cast<int>(PtrEnd - PtrChr), &DblValue)
                                                : "ends past the 32 bytes";
      if (StrWhy.empty() && FileHandler::WrittenOf(DblValue) != LngWritten) StrWhy = "its value's written form differs";
      if (!StrWhy.empty()) Differs(PtrChr, 48, std::string(Set.StrName) + " took it, but " + StrWhy);
    }
    ++(PtrReference != nullptr ? NdxTaken : NdxRefused);
  });
  ExpectNoDifferences();
}

// The contracts themselves, for drawn plain decimals that stand at the
// start of their window: the plain-decimal check takes every one that a
// blank ends within 32 bytes, the written-form kernel exactly those of the
// common form (at most 15 significant digits, the first at most 16 bytes
// in, at most four exponent digits, a decimal exponent within 300).
TEST_F(NumberScanTest, EachSetTakesExactlyTheNumbersItsContractNames) {
  for (const TDrawnNumber& Number : DrawnNumbers(20000)) {
    const std::string StrAll = Number.StrText + STR_TAIL;
    const std::unique_ptr<char[]> PtrBlock(new char[48]);
    std::memcpy(PtrBlock.get(), StrAll.data(), 48);
    for (const TKernelSet& Set : DYA_KERNEL_SETS) {
      TPlainDecimal Found{};
      TWritten LngWritten = 0;
      const bool BlnPlain = Set.FunPlain(PtrBlock.get(), &Found);
      const bool BlnWritten = Set.FunWritten(PtrBlock.get(), &LngWritten) != nullptr;
      if (BlnPlain != (Number.StrText.size() < 32) || BlnWritten != Number.BlnCommon) {
        Differs(PtrBlock.get(), 48,
                std::string(Set.StrName) + (BlnPlain ? " plain" : " not plain") +
                    (BlnWritten ? ", written" : ", not written") + (Number.BlnCommon ? "; common" : "; not common"));
      }
    }
    ++(Number.BlnCommon ? NdxTaken : NdxRefused);
  }
  ExpectNoDifferences();
}

}  // namespace
