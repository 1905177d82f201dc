// dataset import by several threads against one: for every way of reading
// a table (preambles, decimal commas, blanks between cells, missing values,
// infinities, exact values, columns by range or left out, class values of
// UTF-8 and of several lines, cells and records against the length limit),
// the same class files, messages with their
// places, notices and counts, and status, with pieces a few bytes long that
// begin inside quoted cells, multi-line cells and UTF-8 sequences.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "Working/Common/Threads.h"
#include "apps/source/Data/dataset/ParallelCsv.h"
#include "apps/source/Data/dataset/dataset.h"
#include "tests/TestFiles.h"

namespace {

// The table's rows as lines (each with its line end), the header first;
// StrDelimiter between cells, numbers with ChrDecimal. The class column
// holds UTF-8 and a value of two lines, the note column text with the
// delimiter, quotes and line ends; x1 holds values that 15 digits do not
// give back.
std::vector<std::string> TableLines(int NdxRows, const std::string& StrDelimiter, char ChrDecimal) {
  static const char* const DYA_STR_CLASSES[] = {"a", "caf\xC3\xA9", "\"b\nb\"", "\xE6\x97\xA5\xE6\x9C\xAC"};
  std::vector<std::string> DyaLines;
  const bool BlnBlanks = StrDelimiter == "  ";
  DyaLines.push_back(BlnBlanks ? "x1 x2 cls x3 note\n" : "x1" + StrDelimiter + "x2" + StrDelimiter + "cls" + StrDelimiter +
                                                             "x3" + StrDelimiter + "note\r\n");
  for (int NdxRow = 0; NdxRow < NdxRows; ++NdxRow) {
    std::string StrX1 = "0." + std::to_string(100000000000000000LL + 7919LL * NdxRow);  // 18 digits
    std::string StrX2 = std::to_string(NdxRow) + ".25";
    if (ChrDecimal == ',') {
      StrX1[1] = ',';
      StrX2[StrX2.find('.')] = ',';
    }
    if (!BlnBlanks && NdxRow % 4 == 1) StrX2 = "\"" + StrX2 + "\"";
    const std::string StrClass = BlnBlanks ? std::string(NdxRow % 2 == 0 ? "a" : "caf\xC3\xA9")
                                           : DYA_STR_CLASSES[NdxRow % 4];
    const std::string StrNote =
        BlnBlanks ? "n" + std::to_string(NdxRow) : NdxRow % 3 == 0 ? "\"say \"\"hi\"\"" + StrDelimiter + "\nthen\r\nstop\"" : "t";
    DyaLines.push_back(StrX1 + StrDelimiter + StrX2 + StrDelimiter + StrClass + StrDelimiter + std::to_string(-NdxRow) +
                       "e-3" + StrDelimiter + StrNote + (NdxRow % 5 == 0 ? "\r\n" : "\n"));
  }
  return DyaLines;
}

std::string Joined(const std::vector<std::string>& DyaLines) {
  std::string StrText;
  for (const std::string& StrLine : DyaLines) StrText += StrLine;
  return StrText;
}

// A table with StrRow in place of row NdxRow (from 0) and StrAfter after it.
std::string WithRow(std::vector<std::string> DyaLines, std::size_t NdxRow, const std::string& StrRow,
                    const std::string& StrAfter = "") {
  DyaLines[NdxRow + 1] = StrRow + StrAfter;
  return Joined(DyaLines);
}

class ParallelImportTest : public ::testing::Test {
 protected:
  ~ParallelImportTest() override {
    SetCsvPieceSizes(0, 0);
    Common::SetThreads(0);
  }

  // The tool's status, standard output and error, and the files of the
  // folder "out" (names and bytes), or the file "out", for DyaWords after
  // "dataset COMMAND --threads N".
  std::string Outcome(int NdxThreads, const std::vector<std::string>& DyaArgs, const std::string& StrCommand = "import") {
    const std::filesystem::path PthOut = Scratch.Root() / "out";
    std::filesystem::remove_all(PthOut);
    std::vector<std::string> DyaWords{"dataset", StrCommand, "--threads", std::to_string(NdxThreads)};
    DyaWords.insert(DyaWords.end(), DyaArgs.begin(), DyaArgs.end());
    std::vector<char*> DyaArgv;
    for (std::string& StrWord : DyaWords) DyaArgv.push_back(StrWord.data());
    DyaArgv.push_back(nullptr);
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    const int IntOut = dup(1);
    const int IntErr = dup(2);
    const std::string StrTold = Scratch.PathOf("told.txt");
    const int IntFile = open(StrTold.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(IntFile, 1);
    dup2(IntFile, 2);
    close(IntFile);
    const int IntStatus = DatasetMain(static_cast<int>(DyaArgv.size()) - 1, DyaArgv.data());
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    dup2(IntOut, 1);
    dup2(IntErr, 2);
    close(IntOut);
    close(IntErr);
    std::string StrAll = "status " + std::to_string(IntStatus) + "\n" + testfiles::ReadFile(StrTold);
    if (std::filesystem::is_directory(PthOut)) {
      std::vector<std::filesystem::path> DyaPaths;
      for (const auto& Entry : std::filesystem::directory_iterator(PthOut)) DyaPaths.push_back(Entry.path());
      std::sort(DyaPaths.begin(), DyaPaths.end());
      for (const auto& PthFile : DyaPaths) StrAll += PthFile.filename().string() + ":\n" + testfiles::ReadFile(PthFile);
    } else if (std::filesystem::exists(PthOut)) {
      StrAll += "out:\n" + testfiles::ReadFile(PthOut);
    }
    return StrAll;
  }

  // Imports StrTable (as StrName) with DyaOptions (or runs StrCommand on it)
  // at 1, 2, 3 and 8 threads and pieces of several sizes; expects the status
  // IntStatus and, for every count and size, what one thread gives. Returns
  // that.
  std::string ExpectSameImports(const std::string& StrName, const std::string& StrTable,
                                const std::vector<std::string>& DyaOptions, int IntStatus, const std::string& StrDestination = "out",
                                const std::string& StrCommand = "import") {
    const std::string StrPath = Scratch.Write(StrName, StrTable);
    std::vector<std::string> DyaArgs = DyaOptions;
    DyaArgs.push_back(StrPath);
    DyaArgs.push_back(StrDestination == "-" ? "-" : Scratch.PathOf(StrDestination));
    SetCsvPieceSizes(0, 0);
    const std::string StrOne = Outcome(1, DyaArgs, StrCommand);
    EXPECT_NE(StrOne.find("status " + std::to_string(IntStatus) + "\n"), std::string::npos) << StrOne;
    const struct {
      std::size_t NdxPiece;
      std::size_t NdxWindow;
    } DYA_SIZES[] = {{3, 40}, {17, 200}, {120, 2000}};
    for (const auto& Sizes : DYA_SIZES) {
      SetCsvPieceSizes(Sizes.NdxPiece, Sizes.NdxWindow);
      for (const int NdxThreads : {2, 3, 8}) {
        EXPECT_EQ(Outcome(NdxThreads, DyaArgs, StrCommand), StrOne)
            << NdxThreads << " threads, pieces of " << Sizes.NdxPiece << ", windows of " << Sizes.NdxWindow;
      }
    }
    SetCsvPieceSizes(0, 0);
    return StrOne;
  }

  testfiles::TScratch Scratch;
};

TEST_F(ParallelImportTest, EveryWayOfReadingATableGivesWhatOneThreadGives) {
  const std::vector<std::string> DyaComma = TableLines(160, ",", '.');
  const std::vector<std::string> DyaSemicolon = TableLines(160, ";", ',');
  const std::vector<std::string> DyaBlanks = TableLines(160, "  ", '.');
  const std::string StrPreamble = "160,4,a,b\n\"a quote that\n";
  const struct {
    const char* StrWhat;
    std::string StrTable;
    std::vector<std::string> DyaOptions;
    int IntStatus;
  } DYA_CASES[] = {
      {"classes, the text column left out", Joined(DyaComma), {"--label", "cls"}, 0},
      {"columns by range", Joined(DyaComma), {"--label", "cls", "--inputs", "1-2,4"}, 0},
      {"a column excluded", Joined(DyaComma), {"--label", "3", "--exclude", "x2,note"}, 0},
      {"a preamble", StrPreamble + Joined(DyaComma), {"--skip-lines", "2", "--label", "cls"}, 0},
      {"decimal commas", Joined(DyaSemicolon), {"--decimal", ",", "--label", "cls"}, 0},
      {"blanks between cells, found", Joined(DyaBlanks), {"--label", "cls"}, 0},
      {"blanks between cells, given", Joined(DyaBlanks), {"--delimiter", "space", "--label", "cls", "--exclude", "note"}, 0},
      {"a missing value", WithRow(DyaComma, 120, "1,2,a,NA,t\n"), {"--label", "cls"}, 1},
      {"missing values left out",
       WithRow(DyaComma, 120, "1,,a,NA,t\n", "2,3,,4,t\n5,nan,a,null,t\n"),
       {"--label", "cls", "--skip-invalid"},
       0},
      {"missing values left out from the first rows on",
       WithRow(DyaComma, 0, "None,2,a,3,t\n", "") + "7,8,,9,t\n",
       {"--label", "cls", "--skip-invalid"},
       0},
      {"an infinity", WithRow(DyaComma, 97, "1,inf,a,3,t\n"), {"--label", "cls"}, 1},
      {"infinities allowed", WithRow(DyaComma, 97, "1,inf,a,-1e400,t\n"), {"--label", "cls", "--allow-infinite"}, 0},
      {"a cell of text", WithRow(DyaSemicolon, 140, "1;2,5x;a;3;t\n"), {"--decimal", ",", "--label", "cls"}, 1},
      {"a decimal comma not asked for", Joined(DyaSemicolon), {"--label", "cls"}, 1},
      {"a row of too few cells", WithRow(DyaComma, 150, "1,2\n"), {"--label", "cls"}, 1},
      {"a quote that goes on after its close", WithRow(DyaComma, 130, "1,\"2\"x,a,3,t\n"), {"--label", "cls"}, 1},
      {"one data set of outputs", Joined(DyaComma), {"--inputs", "x1,x2", "--outputs", "x3"}, 0},
      {"a quoted cell of several lines beyond the length limit",
       WithRow(DyaComma, 110, "1,2,a,3,\"" + std::string(600, 'y') + "\n" + std::string(600, 'z') + "\"\n"),
       {"--label", "cls", "--max-length", "1024"},
       1},
      {"a record of short cells beyond the length limit", WithRow(DyaComma, 110, "1,2,a,3,t" + std::string(1100, ',') + "\n"),
       {"--label", "cls", "--max-length", "1024"},
       1},
      {"a run of blanks beyond the length limit", WithRow(DyaBlanks, 110, "1 2 a" + std::string(1100, ' ') + "3 n\n"),
       {"--label", "cls", "--max-length", "1024"},
       1},
      {"cells up to the length limit", WithRow(DyaComma, 110, "1,2,a,3," + std::string(1000, 'y') + "\n"),
       {"--label", "cls", "--max-length", "1024"},
       0},
  };
  for (const auto& Case : DYA_CASES) {
    SCOPED_TRACE(Case.StrWhat);
    const std::string StrOne = ExpectSameImports("t.csv", Case.StrTable, Case.DyaOptions, Case.IntStatus);
    if (Case.IntStatus == 0) {
      EXPECT_NE(StrOne.find("numbers: exact"), std::string::npos) << StrOne;
    }
  }
  // The counts by column and the first row left out, as one thread tells them.
  const std::string StrSkipped =
      ExpectSameImports("s.csv", WithRow(DyaComma, 120, "1,,a,NA,t\n", "2,3,,4,t\n5,nan,a,null,t\n"),
                        {"--label", "cls", "--skip-invalid"}, 0);
  EXPECT_NE(StrSkipped.find("by column: 'x2' 2, 'cls' 1, 'x3' 2 (the first: line 232, 'x2' is empty"), std::string::npos)
      << StrSkipped;
  // A missing value's place is its line and column in the file.
  const std::string StrMissing = ExpectSameImports("m.csv", WithRow(DyaComma, 120, "1,2,a,NA,t\n"), {"--label", "cls"}, 1);
  EXPECT_NE(StrMissing.find(":7"), std::string::npos) << StrMissing;
}

// dataset mix reads its table by import's rules, so by several threads as
// by one: the same mix and rest, notices, counts and messages.
TEST_F(ParallelImportTest, MixReadsATableAsOneThreadDoes) {
  const std::vector<std::string> DyaComma = TableLines(160, ",", '.');
  const std::vector<std::string> DyaSemicolon = TableLines(160, ";", ',');
  const struct {
    const char* StrWhat;
    std::string StrTable;
    std::vector<std::string> DyaOptions;
    int IntStatus;
  } DYA_CASES[] = {
      {"the text column left out", Joined(DyaComma), {"--label", "cls", "--seed", "4", "--rows", "all"}, 0},
      {"decimal commas, a column excluded", Joined(DyaSemicolon),
       {"--decimal", ",", "--label", "cls", "--exclude", "note", "--seed", "9", "--rows", "30"}, 0},
      {"missing values left out", WithRow(DyaComma, 120, "1,,a,NA,t\n", "2,3,,4,t\n5,nan,a,null,t\n"),
       {"--label", "cls", "--skip-invalid", "--seed", "2"}, 0},
      {"an infinity", WithRow(DyaComma, 97, "1,inf,a,3,t\n"), {"--label", "cls"}, 1},
      {"a cell beyond the length limit",
       WithRow(DyaComma, 110, "1,2,a,3,\"" + std::string(600, 'y') + "\n" + std::string(600, 'z') + "\"\n"),
       {"--label", "cls", "--max-length", "1024"}, 1},
  };
  for (const auto& Case : DYA_CASES) {
    SCOPED_TRACE(Case.StrWhat);
    const std::string StrOne = ExpectSameImports("t.csv", Case.StrTable, Case.DyaOptions, Case.IntStatus, "out", "mix");
    if (Case.IntStatus == 0) {
      EXPECT_NE(StrOne.find("out:\n"), std::string::npos) << StrOne;
    }
  }
}

}  // namespace
