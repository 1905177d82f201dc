// The CSV reader's kernels against each other and against a plain search
// of the bytes. The portable kernel is the reference; the SSE2 kernel,
// where it is built, must give the same answer on the same bytes. Each call
// reads a window of exactly the 16 bytes of the kernel's precondition, the
// last bytes of a heap block of its own, so that the sanitizers catch a
// read past them, at every alignment. Under BLENDROWS_SCALAR_KERNELS only
// the portable kernel is here, held to the plain search.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "apps/source/Data/dataset/CsvScan.h"
#include "tests/FileHandler/NumberTexts.h"

namespace {

struct TKernel {
  const char* StrName;
  int (*FunStop)(const char*, char);
};

// The reference first.
const TKernel DYA_KERNELS[] = {
    {"Scalar", &CsvScan::Scalar::FirstCellStop16},
#if defined(BLENDROWS_HAVE_SSE2_CSV_KERNELS)
    {"Sse2", &CsvScan::Sse2::FirstCellStop16},
#endif
};

constexpr std::size_t NDX_WINDOW = CsvScan::NDX_KERNEL_BYTES;

// The delimiters a user picks, and bytes where a signed or unsigned
// comparison, or a table, could go wrong; CR and LF themselves.
const char DYA_CHR_DELIMITERS[] = {',', ';', '\t', '|', '\0', '\x7f', '\x80', '\xff', '\r', '\n'};

// Bytes that stop a cell or come near: the stops with their high bit set
// or one bit off, the other delimiters, quotes and plain bytes.
const std::string STR_ALPHABET("xx\"\r\n\x0b\x0c\x0e\x08\x8a\x8d,;\t|\x7f\x80\xff\xac\0", 20);

// Every place of a lone stop (each of the three) in plain bytes, then
// drawn texts of the alphabet.
std::vector<std::string> Texts(char ChrDelimiter) {
  std::vector<std::string> DyaStrTexts;
  for (const char ChrStop : {ChrDelimiter, '\r', '\n'}) {
    for (std::size_t NdxPlace = 0; NdxPlace <= NDX_WINDOW; ++NdxPlace) {
      std::string StrText(NDX_WINDOW + 1, 'x');
      StrText[NdxPlace] = ChrStop;
      DyaStrTexts.push_back(StrText);
    }
  }
  for (std::string& StrText : numbertexts::RandomTexts(2000, STR_ALPHABET, 17)) DyaStrTexts.push_back(std::move(StrText));
  return DyaStrTexts;
}

TEST(CsvScanTest, KernelsAgreeWithASearchOfTheBytesAtEveryPlaceAndAlignment) {
  std::vector<std::string> DyaStrDifferences;
  int NdxStops = 0;
  int NdxNone = 0;
  for (const char ChrDelimiter : DYA_CHR_DELIMITERS) {
    const std::string StrStops{ChrDelimiter, '\r', '\n'};
    std::size_t NdxText = 0;
    for (const std::string& StrText : Texts(ChrDelimiter)) {
      // Plain bytes after the text, so that every window is full.
      const std::string StrAll = StrText + std::string(NDX_WINDOW, 'y');
      for (std::size_t NdxPlace = 0; NdxPlace <= StrText.size(); ++NdxPlace) {
        const std::size_t NdxLead = (NdxText + NdxPlace) % 16;
        const std::unique_ptr<char[]> PtrBlock(new char[NdxLead + NDX_WINDOW]);
        std::memset(PtrBlock.get(), 'x', NdxLead);
        std::memcpy(PtrBlock.get() + NdxLead, StrAll.data() + NdxPlace, NDX_WINDOW);
        const char* const PtrWindow = PtrBlock.get() + NdxLead;
        const std::size_t NdxFound = std::string_view(PtrWindow, NDX_WINDOW).find_first_of(StrStops);
        const int NdxExpected = NdxFound == std::string_view::npos ? static_cast<int>(NDX_WINDOW) : static_cast<int>(NdxFound);
        for (const TKernel& Kernel : DYA_KERNELS) {
          const int NdxStop = Kernel.FunStop(PtrWindow, ChrDelimiter);
          if (NdxStop != NdxExpected && DyaStrDifferences.size() < 20) {
            DyaStrDifferences.push_back(std::string(Kernel.StrName) + " delimiter " +
                                        numbertexts::Printable(std::string_view(&ChrDelimiter, 1)) + " on \"" +
                                        numbertexts::Printable(std::string_view(PtrWindow, NDX_WINDOW)) + "\": " +
                                        std::to_string(NdxStop) + ", expected " + std::to_string(NdxExpected));
          }
        }
        ++(NdxExpected < static_cast<int>(NDX_WINDOW) ? NdxStops : NdxNone);
      }
      ++NdxText;
    }
  }
  std::string StrFirst;
  for (const std::string& StrDifference : DyaStrDifferences) StrFirst += StrDifference + "\n";
  EXPECT_TRUE(DyaStrDifferences.empty()) << StrFirst;
  EXPECT_GT(NdxStops, 0);
  EXPECT_GT(NdxNone, 0);
}

}  // namespace
