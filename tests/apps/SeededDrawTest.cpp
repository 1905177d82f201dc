// The tools' draws are uniform across seeds: `blendrows --seed N` and
// `dataset split --seed N`, run with seeds 0, 1, 2, ... as a user repeating
// an experiment runs them, draw every row and make every order equally
// often, as runs seeded by the system do. The tools run in-process, so that
// thousands of runs take a second or two; what they wrote is read back.
//
// The consecutive seeds are fixed, so those tests pass or fail the same way
// on every run, at the 0.1% level; the runs without a seed share a
// false-alarm chance of one in a million per run of the test.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "apps/source/Data/blendrows/blendrows.h"
#include "apps/source/Data/dataset/dataset.h"
#include "tests/Chance.h"
#include "tests/TestFiles.h"

namespace {

using chance::TTally;

// A class file of NdxRows rows whose input is the row's number, from 0.
std::string ClassFile(int NdxRows) {
  std::string StrText = "[DataSet]\n[Rows = " + std::to_string(NdxRows) +
                        "]\n[Inputs = 1]\n[ExpectedOutputs = 1]\n[Data]\n";
  for (int NdxRow = 0; NdxRow < NdxRows; ++NdxRow) StrText += std::to_string(NdxRow) + " 0\n";
  return StrText + "[~Data]\n[~DataSet]\n";
}

// A labelled class file of 6 rows of class a and 3 of class b, in turns
// (a a b a a b ...), whose input is the row's number.
std::string StrataFile() {
  std::string StrText = "[DataSet]\n[Rows = 9]\n[Inputs = 1]\n[ExpectedOutputs = Labels]\n[Data]\n";
  for (int NdxRow = 0; NdxRow < 9; ++NdxRow) StrText += std::to_string(NdxRow) + (NdxRow % 3 == 2 ? " [b]\n" : " [a]\n");
  return StrText + "[~Data]\n[~DataSet]\n";
}

// The row numbers of a data-set text, in its order.
std::vector<int> RowsOf(const std::string& StrText) {
  std::vector<int> DyaRows;
  std::size_t NdxAt = StrText.find("[Data]");
  if (NdxAt == std::string::npos) return DyaRows;
  NdxAt = StrText.find('\n', NdxAt);
  while (NdxAt != std::string::npos && NdxAt + 1 < StrText.size() && StrText[NdxAt + 1] != '[') {
    DyaRows.push_back(std::atoi(StrText.c_str() + NdxAt + 1));
    NdxAt = StrText.find('\n', NdxAt + 1);
  }
  return DyaRows;
}

// Runs FnMain on the words with its messages sent nowhere and what it writes
// to standard output ("-") kept: the rows it wrote there, or none when it
// failed. A pipe takes the output, which is small, without a sync of a file.
std::vector<int> RunForRows(int (*FnMain)(int, char**), std::vector<std::string> DyaWords) {
  std::vector<char*> DyaArgv;
  for (std::string& StrWord : DyaWords) DyaArgv.push_back(StrWord.data());
  DyaArgv.push_back(nullptr);
  int DyaIntPipe[2];
  if (pipe2(DyaIntPipe, O_CLOEXEC) != 0) return {};
  const int IntNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const int IntOut = dup(STDOUT_FILENO);
  const int IntErr = dup(STDERR_FILENO);
  dup2(DyaIntPipe[1], STDOUT_FILENO);
  dup2(IntNull, STDERR_FILENO);
  const int IntStatus = FnMain(static_cast<int>(DyaWords.size()), DyaArgv.data());
  dup2(IntOut, STDOUT_FILENO);
  dup2(IntErr, STDERR_FILENO);
  close(IntOut);
  close(IntErr);
  close(IntNull);
  close(DyaIntPipe[1]);
  std::string StrText;
  char DyaChrBlock[4096];
  ssize_t LngGot;
  while ((LngGot = read(DyaIntPipe[0], DyaChrBlock, sizeof DyaChrBlock)) > 0) StrText.append(DyaChrBlock, static_cast<std::size_t>(LngGot));
  close(DyaIntPipe[0]);
  return IntStatus == 0 ? RowsOf(StrText) : std::vector<int>();
}

// Seeded runs use seeds 0 to NDX_RUNS - 1; 2,000 of them find the bias of a
// generator whose state is not mixed from a small seed (drawing 1 row of 10
// once gave a chi-square of 106 on 9 degrees of freedom).
constexpr int NDX_RUNS = 2000;
// The tests one run of the unseeded variant makes, which share its chance.
constexpr int NDX_UNSEEDED_TESTS = 9;

class SeededDrawTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    Scratch.Write("ten.dat", ClassFile(10));
    Scratch.Write("four.dat", ClassFile(4));
    Scratch.Write("other.dat", ClassFile(1));
    Scratch.Write("strata.dat", StrataFile());
  }
  // The words of run NdxRun: "--seed N" after the tool's name and the
  // command, or nothing for the unseeded variant.
  std::vector<std::string> Words(std::vector<std::string> DyaWords, int NdxRun) const {
    const std::size_t NdxAt = DyaWords[0] == "dataset" ? 2 : 1;
    if (GetParam()) DyaWords.insert(DyaWords.begin() + static_cast<long>(NdxAt), {"--seed", std::to_string(NdxRun)});
    return DyaWords;
  }
  void ExpectUniform(const TTally& Tally, const std::string& StrWhat) const {
    const double DblLevel = GetParam() ? chance::DBL_LEVEL_FIXED : chance::LevelForSystemSeeds(NDX_UNSEEDED_TESTS);
    ASSERT_TRUE(Tally.Testable()) << StrWhat;
    EXPECT_GT(Tally.Tail(), DblLevel) << StrWhat << ": chi-square " << Tally.Statistic() << " on "
                                      << Tally.DyaCounts.size() - 1 << " degrees of freedom";
  }

  testfiles::TScratch Scratch;
};

TEST_P(SeededDrawTest, BlendrowsDrawsEveryRowAndOrderEquallyOften) {
  TTally TallyRow = chance::BucketTally(10, 10, 0.1);
  TTally TallyOrder = chance::OrderTally(4);
  for (int NdxRun = 0; NdxRun < NDX_RUNS; ++NdxRun) {
    const std::vector<int> DyaRow = RunForRows(
        BlendrowsMain, Words({"blendrows", "2", Scratch.PathOf("ten.dat"), Scratch.PathOf("other.dat"), "1", "0", "-"}, NdxRun));
    ASSERT_EQ(DyaRow.size(), 1u) << "run " << NdxRun;
    TallyRow.Add(DyaRow[0]);
    const std::vector<int> DyaOrder = RunForRows(
        BlendrowsMain, Words({"blendrows", "2", Scratch.PathOf("four.dat"), Scratch.PathOf("other.dat"), "4", "0", "-"}, NdxRun));
    ASSERT_EQ(DyaOrder.size(), 4u) << "run " << NdxRun;
    TallyOrder.Add(chance::RankOfOrder(DyaOrder));
  }
  ExpectUniform(TallyRow, "1 row of 10");
  ExpectUniform(TallyOrder, "the order of 4 rows");
}

TEST_P(SeededDrawTest, SplitDrawsEveryRowAndOrderEquallyOften) {
  TTally TallyRow = chance::BucketTally(10, 10, 0.1);
  TTally TallyOrder = chance::OrderTally(4);
  for (int NdxRun = 0; NdxRun < NDX_RUNS; ++NdxRun) {
    const std::vector<int> DyaRow =
        RunForRows(DatasetMain, Words({"dataset", "split", Scratch.PathOf("ten.dat"), "1", "-"}, NdxRun));
    ASSERT_EQ(DyaRow.size(), 1u) << "run " << NdxRun;
    TallyRow.Add(DyaRow[0]);
    const std::vector<int> DyaOrder =
        RunForRows(DatasetMain, Words({"dataset", "split", Scratch.PathOf("four.dat"), "4", "-"}, NdxRun));
    ASSERT_EQ(DyaOrder.size(), 4u) << "run " << NdxRun;
    TallyOrder.Add(chance::RankOfOrder(DyaOrder));
  }
  ExpectUniform(TallyRow, "1 row of 10");
  ExpectUniform(TallyOrder, "the order of 4 rows");
}

// Drawn again: 13 rows of a class of 10 take each row once and 3 of them
// again, any row as often as any other.
TEST_P(SeededDrawTest, BlendrowsDrawsEveryRowAgainEquallyOften) {
  TTally TallyAgain = chance::BucketTally(10, 10, 0.1);
  for (int NdxRun = 0; NdxRun < NDX_RUNS; ++NdxRun) {
    const std::vector<int> DyaRows = RunForRows(
        BlendrowsMain,
        Words({"blendrows", "--oversample", "2", Scratch.PathOf("ten.dat"), Scratch.PathOf("other.dat"), "13", "0", "-"}, NdxRun));
    ASSERT_EQ(DyaRows.size(), 13u) << "run " << NdxRun;
    std::vector<int> DyaNdxTimes(10, 0);
    for (const int NdxRow : DyaRows) ++DyaNdxTimes[static_cast<std::size_t>(NdxRow)];
    for (int NdxRow = 0; NdxRow < 10; ++NdxRow) {
      ASSERT_GE(DyaNdxTimes[static_cast<std::size_t>(NdxRow)], 1) << "run " << NdxRun << ": row " << NdxRow << " left out";
      for (int NdxAgain = 1; NdxAgain < DyaNdxTimes[static_cast<std::size_t>(NdxRow)]; ++NdxAgain) TallyAgain.Add(NdxRow);
    }
  }
  ExpectUniform(TallyAgain, "the rows drawn again");
}

// Stratified parts of 6 and 3 rows of 6 rows of a and 3 of b: a gives the
// second part 2 rows and b 1, so that any of the 9 rows is first in it with
// chance 1/9.
TEST_P(SeededDrawTest, StratifiedSplitsDrawEveryRowEquallyOften) {
  TTally TallyFirst = chance::BucketTally(9, 9, 1.0 / 9);
  TTally TallyClasses = {{2.0 / 3, 1.0 / 3}, {0, 0}};
  for (int NdxRun = 0; NdxRun < NDX_RUNS; ++NdxRun) {
    const std::vector<int> DyaRows = RunForRows(
        DatasetMain, Words({"dataset", "split", "--stratify", Scratch.PathOf("strata.dat"), "6", "3", "/dev/null", "-"}, NdxRun));
    ASSERT_EQ(DyaRows.size(), 3u) << "run " << NdxRun;
    int NdxOfB = 0;
    for (const int NdxRow : DyaRows) NdxOfB += NdxRow % 3 == 2 ? 1 : 0;
    ASSERT_EQ(NdxOfB, 1) << "run " << NdxRun << ": the classes' shares";
    TallyFirst.Add(DyaRows[0]);
    TallyClasses.Add(DyaRows[0] % 3 == 2 ? 1 : 0);
  }
  ExpectUniform(TallyFirst, "the first row of the second part");
  ExpectUniform(TallyClasses, "the class of the first row of the second part");
}

// Three stratified folds of the same file: a row is in the first fold with
// chance 1/3, and any row first in it with chance 1/9. The folds are files
// in a folder, each run committing them, so fewer runs are made.
TEST_P(SeededDrawTest, FoldsDrawEveryRowIntoEveryFoldEquallyOften) {
  TTally TallyFirst = chance::BucketTally(9, 9, 1.0 / 9);
  TTally TallyIn = {{1.0 / 3, 2.0 / 3}, {0, 0}};
  constexpr int NDX_FOLD_RUNS = 600;
  for (int NdxRun = 0; NdxRun < NDX_FOLD_RUNS; ++NdxRun) {
    RunForRows(DatasetMain, Words({"dataset", "folds", "3", Scratch.PathOf("strata.dat"), Scratch.PathOf("folds")}, NdxRun));
    const std::vector<int> DyaRows = RowsOf(testfiles::ReadFile(Scratch.PathOf("folds/fold1.dat")));
    ASSERT_EQ(DyaRows.size(), 3u) << "run " << NdxRun;
    TallyFirst.Add(DyaRows[0]);
    TallyIn.Add(std::find(DyaRows.begin(), DyaRows.end(), 4) != DyaRows.end() ? 0 : 1);
  }
  ExpectUniform(TallyFirst, "the first row of the first fold");
  ExpectUniform(TallyIn, "whether row 4 is in the first fold");
}

INSTANTIATE_TEST_SUITE_P(Runs, SeededDrawTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& Info) {
                           return Info.param ? "SeedsZeroOnward" : "SeededByTheSystem";
                         });

}  // namespace
