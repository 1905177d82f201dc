// Loads read by several threads against the same loads on one thread: the
// rows kept, the tables' shapes, and every error's message, detail, line and
// column, for files whose pieces (made a few bytes long here, so that small
// files cross many of them) begin inside comments that span lines, label
// lists and rows that span lines, and multi-byte UTF-8 sequences.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/FileHandler/CompressedTexts.h"
#include "tests/FileHandler/LoadOutcomes.h"
#include "tests/TestFiles.h"

namespace {

using namespace loadoutcomes;

// A class file's header, then the rows, then the end tags.
std::string ClassFile(const std::string& StrHeader, const std::string& StrRows) {
  return "[FormatVersion = 1.0]\n\n[DataSet]\n" + StrHeader + "\n[Data]\n" + StrRows + "[~Data]\n\n[~DataSet]\n";
}

// NdxRows rows of 3 inputs and a label list in the writer's layout, whose
// bytes put the pieces' starts anywhere: comments that span lines (some
// holding what looks like rows), lists and rows that span lines, UTF-8
// names, white space beyond ASCII, CR LF, format-version entries among the
// numbers, numbers the C library alone reads.
std::string AwkwardRows(int NdxRows, unsigned int IntSeed) {
  std::mt19937 Generator(IntSeed);
  auto Pick = [&](int NdxBelow) { return static_cast<int>(Generator() % static_cast<unsigned int>(NdxBelow)); };
  static const char* const DYA_STR_NUMBERS[] = {"1", "-2.5", "0.125", "3e-07", "1e+300", "-0", ".5", "7.", "0x1p3",
                                               "12345678901234567", "4.94065645841247e-324", "nan", "-inf"};
  static const char* const DYA_STR_NAMES[] = {"a", "b", "caf\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC", "x\xF0\x9F\x98\x80", "long_label_name"};
  static const char* const DYA_STR_SPACES[] = {" ", "  ", "\n", "\r\n", "\t", ",", "\xC2\xA0", "\xE2\x80\x83", " /* c */ ",
                                              "/* a\n1 2 3 [a]\n*/", "\n/*\n*/\n", "/* /* nested\n */ [x] */"};
  std::string StrRows;
  for (int NdxRow = 0; NdxRow < NdxRows; ++NdxRow) {
    for (int NdxInput = 0; NdxInput < 3; ++NdxInput) {
      StrRows += DYA_STR_NUMBERS[Pick(13)];
      StrRows += Pick(6) == 0 ? DYA_STR_SPACES[Pick(12)] : " ";
      // Among the numbers only: before a label list it would be a list.
      if (NdxInput < 2 && Pick(20) == 0) StrRows += "[FormatVersion = 1.0] ";
    }
    StrRows += Pick(5) == 0 ? "\n" : " ";
    StrRows += "[";
    const int NdxLabels = Pick(4);
    for (int NdxLabel = 0; NdxLabel < NdxLabels; ++NdxLabel) {
      StrRows += DYA_STR_NAMES[Pick(6)];
      if (Pick(2) == 0) {
        StrRows += Pick(3) == 0 ? " = " : "=";
        StrRows += Pick(2) == 0 ? "0.500000000" : "-3.25";
      }
      StrRows += Pick(5) == 0 ? DYA_STR_SPACES[Pick(8)] : " ";
    }
    StrRows += "] ";
    StrRows += Pick(8) == 0 ? DYA_STR_SPACES[Pick(12)] : "";
    StrRows += Pick(3) == 0 ? "\r\n" : "\n";
  }
  return StrRows;
}

// NdxRows rows as the writer writes them: 4 inputs, 2 outputs.
std::string PlainRows(int NdxRows) {
  std::string StrRows;
  for (int NdxRow = 0; NdxRow < NdxRows; ++NdxRow) {
    StrRows += std::to_string(NdxRow) + " 0.5 -" + std::to_string(NdxRow * 7 % 1000) + "e-05 12.25   " +
               std::to_string(NdxRow % 3) + " 1 \n";
  }
  return StrRows;
}

// Rows of a file with a generated half: 2 inputs, labels, 1 generated
// output, 1 error, each list where the writer puts it.
std::string GeneratedRows(int NdxRows) {
  std::string StrRows;
  for (int NdxRow = 0; NdxRow < NdxRows; ++NdxRow) {
    StrRows += std::to_string(NdxRow) + " 2  [c" + std::to_string(NdxRow % 4) + " w=0.250000000 ]  " +
               std::to_string(NdxRow % 5) + "  " + (NdxRow % 2 == 0 ? "/* e\n */ 0.5" : "-1") + " \n";
  }
  return StrRows;
}

const std::string& AwkwardFile() {
  static const std::string STR_FILE =
      ClassFile("[Rows = 60]\n[Inputs = 3]\n[ExpectedOutputs = Labels]\n[GeneratedOutputs = 0]\n[Error = 0]",
                AwkwardRows(60, 7));
  return STR_FILE;
}
// Rows whose numbers and label values run into other text ("12abc"), now
// and then, and values that 15 digits do not give back, in a file that
// notes exact numbers: the counts, the first one's place and the values
// kept as their bits are those of one thread.
const std::string& CutFile() {
  static const std::string STR_FILE = [] {
    std::string StrRows;
    for (int NdxRow = 0; NdxRow < 200; ++NdxRow) {
      StrRows += std::to_string(NdxRow) + (NdxRow % 37 == 36 ? "abc " : " ") +
                 (NdxRow % 3 == 0 ? "0.30000000000000004" : "0.5") + " [c" + std::to_string(NdxRow % 3) +
                 (NdxRow % 53 == 52 ? " w=2.5q" : "") + "]\n";
    }
    return ClassFile("[Rows = 200]\n/* numbers: exact */\n[Inputs = 2]\n[ExpectedOutputs = Labels]\n[GeneratedOutputs = 0]\n"
                     "[Error = 0]",
                     StrRows);
  }();
  return STR_FILE;
}
const std::string& PlainFile() {
  static const std::string STR_FILE =
      ClassFile("[Rows = 300]\n[Inputs = 4]\n[ExpectedOutputs = 2]\n[GeneratedOutputs = 0]\n[Error = 0]", PlainRows(300));
  return STR_FILE;
}
const std::string& GeneratedFile() {
  static const std::string STR_FILE = ClassFile(
      "[Rows = 40]\n[Inputs = 2]\n[ExpectedOutputs = Labels]\n[GeneratedOutputs = 1]\n[Error = 1]", GeneratedRows(40));
  return STR_FILE;
}

class ParallelRowsTest : public ::testing::Test {
 protected:
  // The outcome of every thread count and size, which must be the one of
  // one thread of the same block size; StrStored is what the file holds.
  void ExpectSameOutcomes(const std::string& StrStored, const std::vector<TKind>& DyaKinds,
                          const std::vector<TSizes>& DyaSizes, const std::string& StrWhat,
                          const std::vector<int>& DyaNdxThreads = {2, 3, 8}) {
    const std::string StrPath = Scratch.Write("in.dat", StrStored);
    for (const TKind Kind : DyaKinds) {
      for (const TSizes& Sizes : DyaSizes) {
        const std::string StrOne = Outcome(StrPath, Kind, 1, Sizes);
        for (const int NdxThreads : DyaNdxThreads) {
          ASSERT_EQ(Outcome(StrPath, Kind, NdxThreads, Sizes), StrOne)
              << StrWhat << ", " << NameOf(Kind) << ", " << NdxThreads << " threads, block " << Sizes.NdxBlock
              << " piece " << Sizes.NdxChunk << " window " << Sizes.NdxWindow;
        }
      }
    }
  }

  testfiles::TScratch Scratch;
};

const std::vector<TKind> ALL_KINDS{KIND_DATA_SETS, KIND_WRITTEN, KIND_WRITTEN_SLOTS, KIND_DATA_SLOTS, KIND_CHECKED};

TEST_F(ParallelRowsTest, EveryLoadKeepsTheRowsOfOneThread) {
  const struct {
    const char* StrWhat;
    const std::string& StrFile;
  } DYA_FILES[] = {{"awkward", AwkwardFile()},
                   {"plain", PlainFile()},
                   {"generated half", GeneratedFile()},
                   {"cut and exact numbers", CutFile()}};
  for (const auto& File : DYA_FILES) {
    // The files hold no error: every row is read.
    ASSERT_EQ(Outcome(Scratch.Write("in.dat", File.StrFile), KIND_DATA_SETS, 1, SIZES_LIBRARY).substr(0, 9), "status 0\n")
        << File.StrWhat;
    ExpectSameOutcomes(File.StrFile, ALL_KINDS, SmallSizes(), File.StrWhat);
    // A line-counting source: the same file compressed.
    ExpectSameOutcomes(compressedtexts::Stored(compressedtexts::FORM_GZIP, File.StrFile), {KIND_DATA_SETS, KIND_WRITTEN},
                       SmallSizes(), std::string(File.StrWhat) + " gzip");
  }
}

TEST_F(ParallelRowsTest, AFileOfTheLibrarysSizesReadsAsOnOneThread) {
  // Large enough for the library's own pieces and windows.
  const std::string StrFile = ClassFile(
      "[Rows = 50000]\n[Inputs = 3]\n[ExpectedOutputs = Labels]\n[GeneratedOutputs = 0]\n[Error = 0]", AwkwardRows(50000, 11));
  ASSERT_GT(StrFile.size(), std::size_t{2} << 20);
  ExpectSameOutcomes(StrFile, {KIND_DATA_SETS, KIND_WRITTEN_SLOTS}, {SIZES_LIBRARY}, "large", {2, 8});
  ExpectSameOutcomes(compressedtexts::Stored(compressedtexts::FORM_ZSTD, StrFile), {KIND_WRITTEN}, {SIZES_LIBRARY},
                     "large zstd", {3});
}

// Every error a damaged file can hold, wherever it stands: the message,
// detail and place of one thread, and the rows delivered before it.
TEST_F(ParallelRowsTest, ErrorsAndTheirPlacesAreThoseOfOneThread) {
  const std::string& StrFile = AwkwardFile();
  const std::size_t NdxBody = StrFile.find("[Data]");
  const struct {
    const char* StrWhat;
    std::string (*FunDamage)(const std::string&, std::size_t);
  } DYA_DAMAGES[] = {
      {"cut", [](const std::string& StrText, std::size_t NdxAt) { return StrText.substr(0, NdxAt); }},
      {"x", [](const std::string& StrText, std::size_t NdxAt) { return StrText.substr(0, NdxAt) + "x" + StrText.substr(NdxAt + 1); }},
      {"bracket", [](const std::string& StrText, std::size_t NdxAt) { return StrText.substr(0, NdxAt) + "[" + StrText.substr(NdxAt); }},
      {"comment", [](const std::string& StrText, std::size_t NdxAt) { return StrText.substr(0, NdxAt) + "/*" + StrText.substr(NdxAt); }},
      {"byte FF", [](const std::string& StrText, std::size_t NdxAt) { return StrText.substr(0, NdxAt) + "\xFF" + StrText.substr(NdxAt + 1); }},
      // A word longer than a block: where its reading fails, the source
      // that counts lines may no longer hold its start.
      {"long word", [](const std::string& StrText, std::size_t NdxAt) { return StrText.substr(0, NdxAt) + " " + std::string(150, 'w') + " " + StrText.substr(NdxAt); }},
  };
  const std::vector<TSizes> DyaSizes{{64, 7, 64}, {100, 61, 300}};
  for (std::size_t NdxAt = NdxBody; NdxAt < StrFile.size(); NdxAt += 131) {
    for (const auto& Damage : DYA_DAMAGES) {
      const std::string StrDamaged = Damage.FunDamage(StrFile, NdxAt);
      const std::string StrWhat = std::string(Damage.StrWhat) + " at " + std::to_string(NdxAt);
      ExpectSameOutcomes(StrDamaged, {KIND_DATA_SETS, KIND_WRITTEN_SLOTS}, DyaSizes, StrWhat, {3, 8});
      // Places counted by the source, as in a decompressed file.
      ExpectSameOutcomes(compressedtexts::Stored(compressedtexts::FORM_GZIP, StrDamaged), {KIND_WRITTEN}, {DyaSizes[0]},
                         StrWhat + " gzip", {3});
    }
  }
}

TEST_F(ParallelRowsTest, RowCountsThatTheBlockDoesNotKeep) {
  const std::string StrRows = PlainRows(200);
  const char* const DYA_STR_HEADERS[] = {"[Rows = 199]", "[Rows = 201]", "[Rows = 1]", "[Rows = 0]", "[Rows = 400]"};
  for (const char* StrRowsEntry : DYA_STR_HEADERS) {
    const std::string StrFile = ClassFile(std::string(StrRowsEntry) + "\n[Inputs = 4]\n[ExpectedOutputs = 2]", StrRows);
    ExpectSameOutcomes(StrFile, ALL_KINDS, {{64, 7, 64}, {100, 61, 300}}, StrRowsEntry);
    ExpectSameOutcomes(compressedtexts::Stored(compressedtexts::FORM_GZIP, StrFile), {KIND_DATA_SETS, KIND_WRITTEN},
                       {{64, 7, 64}}, std::string(StrRowsEntry) + " gzip");
  }
}

TEST_F(ParallelRowsTest, APipeReadsAsOnOneThread) {
  const std::string StrPipe = Scratch.PathOf("pipe");
  ASSERT_EQ(mkfifo(StrPipe.c_str(), 0600), 0);
  for (const std::string& StrFile : {AwkwardFile(), PlainFile(), PlainFile().substr(0, PlainFile().size() - 300)}) {
    std::string StrOne;
    {
      testfiles::TPipeWriter Writer(StrPipe, StrFile);
      StrOne = Outcome(StrPipe, KIND_DATA_SETS, 1, {64, 7, 64});
    }
    for (const int NdxThreads : {2, 8}) {
      testfiles::TPipeWriter Writer(StrPipe, StrFile);
      EXPECT_EQ(Outcome(StrPipe, KIND_DATA_SETS, NdxThreads, {64, 7, 64}), StrOne) << NdxThreads << " threads";
    }
  }
}

}  // namespace
