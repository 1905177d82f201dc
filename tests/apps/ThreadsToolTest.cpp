// The built tools with --threads: every command writes the same bytes and
// reports the same failures for every count of threads; a count that is not
// one is refused.

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Working/FileHandler/WrittenNumbers.h"
#include "tests/FileHandler/CompressedTexts.h"
#include "tests/apps/ToolRun.h"

namespace {

using toolrun::Dataset;
using toolrun::ReadFile;
using toolrun::TRun;
using toolrun::TScratch;
using toolrun::WriteFile;

std::string Written(double DblValue) {
  char DyaChrText[TWrittenNumbers::NDX_NUMBER_TEXT];
  return std::string(DyaChrText, static_cast<std::size_t>(TWrittenNumbers::Format(DblValue, DyaChrText)));
}

// A CSV large enough for several pieces of the tools' own size: four
// numbers, some not in written form, some cells quoted across lines, and a
// class column of three values.
std::string Table(int NdxRows) {
  std::mt19937_64 Generator(11);
  std::uniform_real_distribution<double> Uniform(-1e4, 1e4);
  std::ostringstream Csv;
  Csv << "x1,x2,\"the\nclass\",x3,x4\r\n";
  for (int NdxRow = 0; NdxRow < NdxRows; ++NdxRow) {
    Csv << Written(Uniform(Generator)) << ",\"" << Uniform(Generator) << "\"," << (NdxRow % 7 == 0 ? "\"b\nb\"" : NdxRow % 3 == 0 ? "a" : "c")
        << ',' << Uniform(Generator) * 1e-9 << ',' << NdxRow << (NdxRow % 5 == 0 ? "\r\n" : "\n");
  }
  return Csv.str();
}

class ThreadsToolTest : public ::testing::Test {
 protected:
  // Runs DyaArgs (StrTool: blendrows, or dataset with the command first)
  // with --threads N for each N, and expects the status IntStatus and the
  // same messages and bytes of every file named in DyaStrOutputs as with one
  // thread.
  void ExpectSameRuns(int IntStatus, const std::string& StrTool, const std::vector<std::string>& DyaArgs,
                      const std::vector<std::string>& DyaStrOutputs) {
    std::string StrOne;
    for (const int NdxThreads : {1, 2, 8}) {
      std::vector<std::string> DyaWords = DyaArgs;
      DyaWords.insert(DyaWords.begin() + (StrTool == DATASET_TOOL_PATH ? 1 : 0), {"--threads", std::to_string(NdxThreads)});
      for (const std::string& StrOutput : DyaStrOutputs) std::filesystem::remove_all(Scratch.Work() / StrOutput);
      const TRun Run = Scratch.RunTool(StrTool, DyaWords);
      EXPECT_EQ(Run.IntStatus, IntStatus) << NdxThreads << " threads: " << Run.StrErr;
      std::string StrAll = std::to_string(Run.IntStatus) + "\n" + Run.StrOut + "\n" + Run.StrErr + "\n";
      for (const std::string& StrOutput : DyaStrOutputs) {
        const std::filesystem::path PthOutput = Scratch.Work() / StrOutput;
        if (std::filesystem::is_directory(PthOutput)) {
          for (const auto& Entry : std::filesystem::directory_iterator(PthOutput)) {
            StrAll += Entry.path().filename().string() + ":\n" + ReadFile(Entry.path());
          }
        } else {
          StrAll += StrOutput + ":\n" + ReadFile(PthOutput);
        }
      }
      if (NdxThreads == 1) {
        StrOne = StrAll;
      } else {
        EXPECT_EQ(StrAll, StrOne) << NdxThreads << " threads";
      }
    }
  }

  TScratch Scratch;
};

TEST_F(ThreadsToolTest, EveryCommandWritesTheBytesOfOneThread) {
  WriteFile(Scratch.Work() / "t.csv", Table(20000));
  ExpectSameRuns(0, DATASET_TOOL_PATH, {"import", "--label", "the\nclass", "t.csv", "classes"}, {"classes"});
  ASSERT_EQ(Dataset(Scratch, {"import", "--threads", "1", "--label", "the\nclass", "t.csv", "classes"}).IntStatus, 0);
  WriteFile(Scratch.Work() / "c.dat.gz",
            compressedtexts::Stored(compressedtexts::FORM_GZIP, ReadFile(Scratch.Work() / "classes" / "c.dat")));
  ExpectSameRuns(0, BLENDROWS_TOOL_PATH, {"--seed", "3", "3", "classes/a.dat", "classes/b%0Ab.dat", "c.dat.gz", "500", "100", "7000", "mix.dat"},
                 {"mix.dat"});
  ExpectSameRuns(0, DATASET_TOOL_PATH, {"export", "--names-from", "t.csv", "classes/c.dat", "c.csv"}, {"c.csv"});
  ExpectSameRuns(0, DATASET_TOOL_PATH, {"export", "--label-values", "c.dat.gz", "-"}, {});
  ExpectSameRuns(0, DATASET_TOOL_PATH, {"split", "--seed", "5", "classes/c.dat", "100", "5000", "p.dat", "q.dat"},
                 {"p.dat", "q.dat"});
  ExpectSameRuns(0, DATASET_TOOL_PATH, {"info", "--labels", "classes/a.dat", "c.dat.gz"}, {});
  ExpectSameRuns(0, DATASET_TOOL_PATH, {"import", "--inputs", "x1,x2,x3", "--outputs", "x4", "t.csv", "-"}, {});
}

TEST_F(ThreadsToolTest, FailuresAreThoseOfOneThread) {
  std::string StrTable = Table(20000);
  // A cell that is not a number, far into the file; a row of too few cells
  // after it.
  StrTable.insert(StrTable.find('\n', StrTable.size() * 2 / 3) + 1, "1,2,a,oops,4\n");
  StrTable.insert(StrTable.find('\n', StrTable.size() * 5 / 6) + 1, "1,2\n");
  WriteFile(Scratch.Work() / "bad.csv", StrTable);
  ExpectSameRuns(1, DATASET_TOOL_PATH, {"import", "--label", "the\nclass", "bad.csv", "classes"}, {"classes"});
  ExpectSameRuns(1, DATASET_TOOL_PATH, {"import", "--skip-invalid", "--label", "the\nclass", "bad.csv", "classes"},
                 {"classes"});
  // Without the short row, the rows left out are told, the first by its place.
  std::string StrSkipped = StrTable;
  StrSkipped.erase(StrSkipped.find("1,2\n"), 4);
  WriteFile(Scratch.Work() / "skipped.csv", StrSkipped);
  ExpectSameRuns(0, DATASET_TOOL_PATH, {"import", "--skip-invalid", "--label", "the\nclass", "skipped.csv", "classes"},
                 {"classes"});
  // A class file cut short, and one whose rows break off in the middle.
  WriteFile(Scratch.Work() / "t.csv", Table(20000));
  ASSERT_EQ(Dataset(Scratch, {"import", "--label", "the\nclass", "t.csv", "ok"}).IntStatus, 0);
  const std::string StrClass = ReadFile(Scratch.Work() / "ok" / "c.dat");
  WriteFile(Scratch.Work() / "cut.dat", StrClass.substr(0, StrClass.size() * 3 / 4));
  std::string StrBroken = StrClass;
  StrBroken.insert(StrBroken.find('\n', StrBroken.size() / 2) + 1, "1 2 3 [x] 4\n");
  WriteFile(Scratch.Work() / "broken.dat", StrBroken);
  for (const char* StrFile : {"cut.dat", "broken.dat"}) {
    ExpectSameRuns(1, BLENDROWS_TOOL_PATH, {"--seed", "1", "2", "ok/a.dat", StrFile, "10", "10", "mix.dat"}, {});
    ExpectSameRuns(1, DATASET_TOOL_PATH, {"export", StrFile, "out.csv"}, {});
  }
}

TEST_F(ThreadsToolTest, LengthLimitsAreThoseOfOneThread) {
  // A quoted cell of several lines beyond a limit of 1024 bytes, far into
  // the table, and a record of short cells beyond it.
  std::string StrTable = Table(20000);
  std::string StrCell = "\"" + std::string(700, 'y') + "\n" + std::string(700, 'z') + "\"";
  StrTable.insert(StrTable.find('\n', StrTable.size() * 2 / 3) + 1, "1,2,a,3," + StrCell + "\n");
  WriteFile(Scratch.Work() / "cell.csv", StrTable);
  std::string StrRecord = "1,2,a,3,4";
  while (StrRecord.size() <= 1100) StrRecord += ",5";
  std::string StrLong = Table(20000);
  StrLong.insert(StrLong.find('\n', StrLong.size() / 2) + 1, StrRecord + "\n");
  WriteFile(Scratch.Work() / "record.csv", StrLong);
  for (const char* StrFile : {"cell.csv", "record.csv"}) {
    ExpectSameRuns(1, DATASET_TOOL_PATH, {"import", "--max-length", "1024", "--label", "the\nclass", StrFile, "classes"},
                   {"classes"});
  }
  // A word beyond the limit far into a class file, read by every command
  // that loads one.
  WriteFile(Scratch.Work() / "t.csv", Table(20000));
  ASSERT_EQ(Dataset(Scratch, {"import", "--label", "the\nclass", "t.csv", "ok"}).IntStatus, 0);
  std::string StrClass = ReadFile(Scratch.Work() / "ok" / "c.dat");
  const std::size_t NdxRow = StrClass.find('\n', StrClass.size() * 3 / 4) + 1;
  StrClass.replace(NdxRow, StrClass.find('\n', NdxRow) - NdxRow, "1" + std::string(1100, '0') + " 2 3 4 [c ]");
  WriteFile(Scratch.Work() / "word.dat", StrClass);
  ExpectSameRuns(1, BLENDROWS_TOOL_PATH,
                 {"--max-length", "1024", "--seed", "1", "2", "ok/a.dat", "word.dat", "10", "10", "mix.dat"}, {});
  ExpectSameRuns(1, DATASET_TOOL_PATH, {"export", "--max-length", "1024", "word.dat", "out.csv"}, {"out.csv"});
  ExpectSameRuns(1, DATASET_TOOL_PATH, {"info", "--max-length", "1024", "word.dat"}, {});
  ExpectSameRuns(1, DATASET_TOOL_PATH, {"split", "--max-length", "1024", "word.dat", "10", "10", "p.dat", "q.dat"},
                 {});
  // A line export would write beyond the limit: a label of 1020 bytes on a
  // row past the first ranges of rows that export puts together.
  std::string StrLabelled = ReadFile(Scratch.Work() / "ok" / "c.dat");
  const std::size_t NdxLate = StrLabelled.find('\n', StrLabelled.size() * 3 / 4) + 1;
  StrLabelled.replace(NdxLate, StrLabelled.find('\n', NdxLate) - NdxLate, "1 2 3 4 [" + std::string(1020, 'q') + " ]");
  WriteFile(Scratch.Work() / "wide.dat", StrLabelled);
  ExpectSameRuns(1, DATASET_TOOL_PATH, {"export", "--max-length", "1024", "wide.dat", "wide.csv"}, {});
  const TRun Wide = Dataset(Scratch, {"export", "--threads", "8", "--max-length", "1024", "wide.dat", "wide.csv"});
  EXPECT_NE(Wide.StrErr.find("would be longer than 1024 bytes"), std::string::npos) << Wide.StrErr;
}

TEST_F(ThreadsToolTest, ACountThatIsNoWholeNumberIsRefused) {
  for (const char* StrCount : {"-1", "x", "1.5", "99999999999"}) {
    const TRun Mix = Scratch.Run({"--threads", StrCount, "2", "a.dat", "b.dat", "1", "1", "mix.dat"});
    EXPECT_EQ(Mix.IntStatus, 1) << StrCount;
    EXPECT_NE(Mix.StrErr.find("--threads needs a whole number of threads"), std::string::npos) << Mix.StrErr;
    const TRun Info = Dataset(Scratch, {"info", "--threads", StrCount, "a.dat"});
    EXPECT_EQ(Info.IntStatus, 1) << StrCount;
    EXPECT_NE(Info.StrErr.find("--threads takes a whole number"), std::string::npos) << Info.StrErr;
  }
}

}  // namespace
