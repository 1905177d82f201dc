// Pinned outputs of larger fixed-seed runs of the blendrows tool. The class
// files are generated here, deterministically, with the variety that real
// files show (values of every magnitude, number forms the fast paths do not
// take, comments, commas, line breaks inside rows, labels with values), so
// that a change to the reading, mixing or writing that alters a single byte
// of any run shows up. A change here changes what every user's fixed-seed
// run produces: it must be deliberate.

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/apps/ToolRun.h"

namespace {

using toolrun::ReadFile;
using toolrun::TRun;
using toolrun::TScratch;
using toolrun::WriteFile;

// A fixed 64-bit generator (splitmix64), the same on every platform.
class TBits {
 public:
  explicit TBits(std::uint64_t LngSeed) : MbrLngState(LngSeed) {}
  std::uint64_t Next() {
    std::uint64_t LngValue = (MbrLngState += 0x9E3779B97F4A7C15ULL);
    LngValue = (LngValue ^ (LngValue >> 30)) * 0xBF58476D1CE4E5B9ULL;
    LngValue = (LngValue ^ (LngValue >> 27)) * 0x94D049BB133111EBULL;
    return LngValue ^ (LngValue >> 31);
  }
  int Below(int NdxLimit) { return static_cast<int>(Next() % static_cast<std::uint64_t>(NdxLimit)); }

 private:
  std::uint64_t MbrLngState;
};

// Number texts the reader must take as the C library does, beyond plain
// decimals: signs, bare points, trailing garbage, hexadecimal, out of range,
// subnormal, infinities.
const char* const DYA_STR_ODD[] = {"+2.5",   ".5",      "3.",      "1.5x",     "-0",
                                   "1E+2",   "0x1p3",   "1e400",   "-1e-400",  "4.9e-324",
                                   "7.25e-310", "inf", "-Infinity", "00012.50", "12,",
                                   "1e5",    "-.75e-2", "9999999999999999", "0.1000000000000000055511"};

// One value: mostly plain decimals of 1 to 15 significant digits at
// magnitudes from 1e-12 to 1e12, now and then an odd form.
std::string Value(TBits& Bits) {
  if (Bits.Below(50) == 0) {
    return DYA_STR_ODD[Bits.Below(static_cast<int>(sizeof DYA_STR_ODD / sizeof DYA_STR_ODD[0]))];
  }
  const int NdxDigits = 1 + Bits.Below(15);
  double DblValue = static_cast<double>(Bits.Next() >> 11) / 9007199254740992.0;
  const int NdxExponent = Bits.Below(25) - 12;
  for (int Ndx = 0; Ndx < NdxExponent; ++Ndx) DblValue *= 10.0;
  for (int Ndx = 0; Ndx > NdxExponent; --Ndx) DblValue /= 10.0;
  if (Bits.Below(2) == 0) DblValue = -DblValue;
  char DyaChrText[64];
  const auto Result = std::to_chars(DyaChrText, DyaChrText + sizeof DyaChrText, DblValue,
                                    Bits.Below(3) == 0 ? std::chars_format::scientific
                                                       : std::chars_format::general,
                                    NdxDigits);
  return std::string(DyaChrText, Result.ptr);
}

// What stands between two values: mostly a blank, sometimes a tab, a comma, a
// line break (also CRLF) or a comment.
std::string Gap(TBits& Bits) {
  switch (Bits.Below(40)) {
    case 0: return "\t";
    case 1: return ", ";
    case 2: return "\r\n";
    case 3: return "\n  ";
    case 4: return " /* note /* nested */ */ ";
    default: return " ";
  }
}

// A class file of NdxRows rows with NdxInputs inputs and either NdxOutputs
// outputs or, with DyaStrLabels given, a label list per row.
std::string ClassFile(std::uint64_t LngSeed, int NdxRows, int NdxInputs, int NdxOutputs,
                      const std::vector<std::string>& DyaStrLabels) {
  TBits Bits(LngSeed);
  const bool BlnLabelled = !DyaStrLabels.empty();
  std::string StrText = "[FormatVersion = 1.0]\n\n[DataSet]\n[Rows = " + std::to_string(NdxRows) +
                        "]\n[Inputs = " + std::to_string(NdxInputs) + "]\n[ExpectedOutputs = " +
                        (BlnLabelled ? std::string("Labels") : std::to_string(NdxOutputs)) +
                        "]\n[GeneratedOutputs = 0]\n[Error = 0]\n\n[Data]\n";
  for (int NdxRow = 0; NdxRow < NdxRows; ++NdxRow) {
    for (int NdxColumn = 0; NdxColumn < NdxInputs; ++NdxColumn) StrText += Value(Bits) + Gap(Bits);
    StrText += "  ";
    if (BlnLabelled) {
      if (Bits.Below(20) == 0) StrText += "/* labels */ ";
      StrText += "[";
      const int NdxLabels = Bits.Below(3);
      for (int NdxLabel = 0; NdxLabel <= NdxLabels; ++NdxLabel) {
        StrText += DyaStrLabels[static_cast<std::size_t>(Bits.Below(static_cast<int>(DyaStrLabels.size())))];
        if (Bits.Below(2) == 0) StrText += (Bits.Below(2) == 0 ? "=" : " = ") + Value(Bits);
        StrText += " ";
      }
      StrText += "] ";
    } else {
      for (int NdxColumn = 0; NdxColumn < NdxOutputs; ++NdxColumn) StrText += Value(Bits) + Gap(Bits);
    }
    StrText += "\n";
  }
  return StrText + "[~Data]\n\n[~DataSet]\n";
}

// FNV-1a, 64 bits.
std::uint64_t Fingerprint(const std::string& StrText) {
  std::uint64_t LngHash = 0xCBF29CE484222325ULL;
  for (const char ChrByte : StrText) {
    LngHash ^= static_cast<unsigned char>(ChrByte);
    LngHash *= 0x100000001B3ULL;
  }
  return LngHash;
}

struct TPinnedRun {
  std::vector<std::string> DyaArgs;  // the command line after the tool's name
  std::size_t NdxBytes;              // the output's size
  std::uint64_t LngFingerprint;      // and its fingerprint
};

TEST(PinnedMixTest, LargerFixedSeedRunsArePinned) {
  TScratch Scratch;
  const std::vector<std::string> DyaStrLabels = {"alpha", "beta", "gamma", "delta"};
  WriteFile(Scratch.Work() / "wide1.dat", ClassFile(11, 20000, 8, 2, {}));
  WriteFile(Scratch.Work() / "wide2.dat", ClassFile(12, 15000, 8, 2, {}));
  WriteFile(Scratch.Work() / "lab1.dat", ClassFile(21, 2000, 4, 0, DyaStrLabels));
  // The same rows under another name: one file given twice is refused.
  WriteFile(Scratch.Work() / "lab1again.dat", ClassFile(21, 2000, 4, 0, DyaStrLabels));
  WriteFile(Scratch.Work() / "plain2.dat", ClassFile(22, 1500, 4, 0, {}));
  WriteFile(Scratch.Work() / "lab3.dat", ClassFile(23, 2500, 4, 0, {"x", "y"}));

  const std::vector<TPinnedRun> DyaRuns = {
      // Two wide unlabelled classes, most of each drawn.
      {{"--seed", "1", "2", "wide1.dat", "wide2.dat", "7000", "9000", "out.dat"}, 0, 0},
      // All of one class, none of the other.
      {{"--seed", "77", "2", "wide2.dat", "wide1.dat", "15000", "0", "out.dat"}, 0, 0},
      // A labelled first class: the unlabelled class's rows come out with
      // empty lists; the same rows in two files are two classes.
      {{"--seed", "3", "4", "lab1.dat", "plain2.dat", "lab3.dat", "lab1again.dat", "700", "0", "900",
        "2000", "out.dat"},
       0, 0},
      // An unlabelled first class: the labels of the later class are dropped.
      {{"--seed", "4", "2", "plain2.dat", "lab3.dat", "1500", "1200", "out.dat"}, 0, 0},
  };
  const std::vector<std::pair<std::size_t, std::uint64_t>> DyaPinned = {
      {2115223, 0xcb2bafd28b83999fULL},
      {1983540, 0x5714ebc50d658e46ULL},
      {291398, 0x038da7e12f787197ULL},
      {148407, 0x3ce7a8597bf4de22ULL},
  };
  ASSERT_EQ(DyaRuns.size(), DyaPinned.size());
  for (std::size_t NdxRun = 0; NdxRun < DyaRuns.size(); ++NdxRun) {
    const TRun Run = Scratch.Run(DyaRuns[NdxRun].DyaArgs);
    ASSERT_EQ(Run.IntStatus, 0) << "run " << NdxRun << ": " << Run.StrErr;
    const std::string StrOut = ReadFile(Scratch.Work() / "out.dat");
    EXPECT_EQ(StrOut.size(), DyaPinned[NdxRun].first) << "run " << NdxRun;
    EXPECT_EQ(Fingerprint(StrOut), DyaPinned[NdxRun].second)
        << "run " << NdxRun << ": 0x" << std::hex << Fingerprint(StrOut);
  }
}

}  // namespace
