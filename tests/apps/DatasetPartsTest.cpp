// dataset split's sizes and stratified parts, and dataset folds, run as a
// user runs them: the sizes each form comes to, the classes' counts in each
// part, every row in exactly one part, and the mistakes refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Working/DataObject/Data.h"
#include "Working/FileHandler/FileTools.h"
#include "tests/apps/ToolRun.h"

namespace {

using toolrun::Dataset;
using toolrun::ReadFile;
using toolrun::TRun;
using toolrun::TScratch;
using toolrun::WriteFile;

// A labelled file of 101 rows whose input is the row's id, its class "A"
// (60 rows), "B" (30) or "C" (11), the classes interleaved.
std::string LabelledFile() {
  std::string StrText = "[DataSet]\n[Rows = 101]\n[Inputs = 1]\n[ExpectedOutputs = Labels]\n[Data]\n";
  int DyaNdxLeft[] = {60, 30, 11};
  for (int NdxRow = 0; NdxRow < 101; ++NdxRow) {
    int NdxClass = NdxRow % 3;
    while (DyaNdxLeft[NdxClass] == 0) NdxClass = (NdxClass + 1) % 3;
    --DyaNdxLeft[NdxClass];
    StrText += std::to_string(NdxRow) + " [" + std::string(1, static_cast<char>('A' + NdxClass)) + "]\n";
  }
  return StrText + "[~Data]\n[~DataSet]\n";
}

struct TPart {
  std::vector<int> DyaIds;
  std::map<std::string, int> MapClasses;
};

TPart PartOf(const std::filesystem::path& PthFile) {
  FileTools Files;
  Data* PtrDatLoaded = nullptr;
  EXPECT_EQ(Files.LoadDataSet(PthFile.c_str(), &PtrDatLoaded), SUCCESS) << PthFile;
  const std::unique_ptr<Data> PtrDat(PtrDatLoaded);
  TPart Part;
  for (int NdxSlot = 0; PtrDat != nullptr && NdxSlot < PtrDat->MbrNdxDataRows; ++NdxSlot) {
    Part.DyaIds.push_back(static_cast<int>(PtrDat->MbrDyaRtpInputs[NdxSlot][0]));
    TLabelList* PtrLabels = nullptr;
    PtrDat->GetLabels(NdxSlot, &PtrLabels);
    if (PtrLabels != nullptr && PtrLabels->MbrNdxLabels > 0) ++Part.MapClasses[PtrLabels->MbrDyaLabels[0].MbrStrName];
  }
  return Part;
}

class DatasetPartsTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(Scratch.Work() / "all.dat", LabelledFile()); }
  TScratch Scratch;
};

// Sizes as rows, shares and the rest; shares that add up to the whole take
// every row, the rows rounding leaves going to the largest remainders.
TEST_F(DatasetPartsTest, SizesComeToRowsAsTheirFormsSay) {
  const std::pair<std::vector<std::string>, std::vector<int>> DyaCases[] = {
      {{"80%", "20%"}, {81, 20}},
      {{"0.5", "rest"}, {50, 51}},
      {{"30", "rest", "10%"}, {30, 61, 10}},
      {{".25", "0.25", "0.5"}, {25, 25, 51}},
      {{"rest", "1"}, {100, 1}},
      {{"33%", "33%"}, {33, 33}},  // 66% of the rows together: 66.66, rounded down
      {{"1", "2", "3"}, {1, 2, 3}},
  };
  for (const bool BlnStratify : {false, true}) {
    for (const auto& [DyaStrSizes, DyaNdxRows] : DyaCases) {
      SCOPED_TRACE(::testing::PrintToString(DyaStrSizes) + (BlnStratify ? " stratified" : ""));
      std::vector<std::string> DyaArgs = {"split", "--seed", "4"};
      if (BlnStratify) DyaArgs.push_back("--stratify");
      DyaArgs.push_back("all.dat");
      DyaArgs.insert(DyaArgs.end(), DyaStrSizes.begin(), DyaStrSizes.end());
      for (std::size_t NdxPart = 0; NdxPart < DyaStrSizes.size(); ++NdxPart) DyaArgs.push_back("p" + std::to_string(NdxPart) + ".dat");
      const TRun Run = Dataset(Scratch, DyaArgs);
      ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
      std::set<int> SetSeen;
      int NdxTotal = 0;
      for (std::size_t NdxPart = 0; NdxPart < DyaStrSizes.size(); ++NdxPart) {
        const TPart Part = PartOf(Scratch.Work() / ("p" + std::to_string(NdxPart) + ".dat"));
        EXPECT_EQ(static_cast<int>(Part.DyaIds.size()), DyaNdxRows[NdxPart]) << "part " << NdxPart;
        SetSeen.insert(Part.DyaIds.begin(), Part.DyaIds.end());
        NdxTotal += static_cast<int>(Part.DyaIds.size());
        if (BlnStratify) {
          // Each class's share of the part, rounded down or up.
          for (const auto& [StrClass, NdxHeld] : std::map<std::string, int>{{"A", 60}, {"B", 30}, {"C", 11}}) {
            const int NdxCount = Part.MapClasses.count(StrClass) > 0 ? Part.MapClasses.at(StrClass) : 0;
            const int NdxShare100 = NdxHeld * DyaNdxRows[NdxPart] * 100 / 101;
            EXPECT_GE(NdxCount * 100, NdxShare100 - 100 + 1) << StrClass << " in part " << NdxPart;
            EXPECT_LE(NdxCount * 100, NdxShare100 + 100) << StrClass << " in part " << NdxPart;
          }
        }
      }
      EXPECT_EQ(static_cast<int>(SetSeen.size()), NdxTotal) << "a row in two parts";
    }
  }
  // In order: each part takes the next rows; stratified, each class's next
  // rows, every part's in file order.
  ASSERT_EQ(Dataset(Scratch, {"split", "--no-shuffle", "--stratify", "all.dat", "80%", "rest", "a.dat", "b.dat"}).IntStatus, 0);
  const TPart First = PartOf(Scratch.Work() / "a.dat");
  const TPart Second = PartOf(Scratch.Work() / "b.dat");
  EXPECT_TRUE(std::is_sorted(First.DyaIds.begin(), First.DyaIds.end()));
  EXPECT_TRUE(std::is_sorted(Second.DyaIds.begin(), Second.DyaIds.end()));
  EXPECT_EQ(First.MapClasses, (std::map<std::string, int>{{"A", 47}, {"B", 24}, {"C", 9}}));
  EXPECT_EQ(Second.MapClasses, (std::map<std::string, int>{{"A", 13}, {"B", 6}, {"C", 2}}));
  EXPECT_LT(First.DyaIds.back(), 101);
  EXPECT_EQ(First.DyaIds.front(), 0);
}

TEST_F(DatasetPartsTest, BadSizesAndStratificationsAreRefused) {
  WriteFile(Scratch.Work() / "plain.dat", "[DataSet]\n[Rows = 2]\n[Inputs = 1]\n[ExpectedOutputs = 1]\n[Data]\n1 2\n3 4\n[~Data]\n[~DataSet]\n");
  const std::string StrForms = "; a size is a whole number of rows (at least 1), a percentage (20%), a fraction (0.2) or rest";
  const std::pair<std::vector<std::string>, std::string> DyaCases[] = {
      {{"split", "all.dat", "rest", "rest", "a.dat", "b.dat"}, "dataset: split: one part's size can be rest, not two"},
      {{"split", "all.dat", "20.5%", "a.dat"}, "dataset: split: the size of part 1 is '20.5%'" + StrForms},
      {{"split", "all.dat", "0%", "a.dat"}, "dataset: split: the size of part 1 is '0%'" + StrForms},
      {{"split", "all.dat", "150%", "a.dat"}, "dataset: split: the size of part 1 is '150%'" + StrForms},
      {{"split", "all.dat", "1.0", "a.dat"}, "dataset: split: the size of part 1 is '1.0'" + StrForms},
      {{"split", "all.dat", "0.0", "a.dat"}, "dataset: split: the size of part 1 is '0.0'" + StrForms},
      {{"split", "all.dat", "-3", "a.dat"}, "dataset: split: the size of part 1 is '-3'" + StrForms},
      {{"split", "all.dat", "0.8", "30%", "a.dat", "b.dat"}, "dataset: split: the sizes add up to 111 rows; all.dat holds 101"},
      {{"split", "all.dat", "101", "rest", "a.dat", "b.dat"},
       "dataset: split: part 2 ('rest') comes to no rows of the 101 rows all.dat holds; a part holds at least 1"},
      {{"split", "all.dat", "0.001", "rest", "a.dat", "b.dat"},
       "dataset: split: part 1 ('0.001') comes to no rows of the 101 rows all.dat holds; a part holds at least 1"},
      {{"split", "--stratify", "plain.dat", "1", "a.dat"},
       "dataset: split: --stratify keeps the proportions of the classes of a labelled file; plain.dat has no labels"},
      {{"folds", "1", "all.dat", "f"}, "dataset: folds: the number of folds is '1'; it is a whole number, at least 2"},
      {{"folds", "two", "all.dat", "f"}, "dataset: folds: the number of folds is 'two'; it is a whole number, at least 2"},
      {{"folds", "3", "plain.dat", "f"}, "dataset: folds: plain.dat holds 2 rows; 3 folds need at least one row each"},
      {{"folds", "3", "all.dat"}, "dataset folds: give the number of folds, the file and the folder for the folds"},
  };
  for (const auto& [DyaArgs, StrMessage] : DyaCases) {
    SCOPED_TRACE(::testing::PrintToString(DyaArgs));
    const TRun Run = Dataset(Scratch, DyaArgs);
    EXPECT_EQ(Run.IntStatus, 1);
    EXPECT_EQ(Run.StrErr.substr(0, Run.StrErr.find('\n')), StrMessage);
    EXPECT_FALSE(std::filesystem::exists(Scratch.Work() / "a.dat"));
    EXPECT_FALSE(std::filesystem::exists(Scratch.Work() / "f"));
  }
}

// Folds: sizes as even as can be, every row in exactly one, each class
// spread over them by its share; as pairs, each test file a fold and its
// train file the other folds.
TEST_F(DatasetPartsTest, FoldsHoldEveryRowOnceAndPairsTheRest) {
  const TRun Run = Dataset(Scratch, {"folds", "--seed", "3", "5", "all.dat", "f"});
  ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
  EXPECT_EQ(Run.StrOut, "f/fold1.dat: 21 rows\nf/fold2.dat: 20 rows\nf/fold3.dat: 20 rows\nf/fold4.dat: 20 rows\nf/fold5.dat: 20 rows\n");
  std::vector<TPart> DyaFolds;
  std::multiset<int> SetIds;
  for (int NdxFold = 1; NdxFold <= 5; ++NdxFold) {
    DyaFolds.push_back(PartOf(Scratch.Work() / "f" / ("fold" + std::to_string(NdxFold) + ".dat")));
    SetIds.insert(DyaFolds.back().DyaIds.begin(), DyaFolds.back().DyaIds.end());
    for (const auto& [StrClass, NdxHeld] : std::map<std::string, int>{{"A", 60}, {"B", 30}, {"C", 11}}) {
      const int NdxCount = DyaFolds.back().MapClasses[StrClass];
      EXPECT_GE(NdxCount, NdxHeld / 5 - 1) << StrClass;
      EXPECT_LE(NdxCount, NdxHeld / 5 + 2) << StrClass;
    }
  }
  EXPECT_EQ(SetIds.size(), 101u);
  EXPECT_EQ(std::set<int>(SetIds.begin(), SetIds.end()).size(), 101u);

  const TRun Pairs = Dataset(Scratch, {"folds", "--pairs", "--seed", "3", "5", "all.dat", "p"});
  ASSERT_EQ(Pairs.IntStatus, 0) << Pairs.StrErr;
  for (int NdxFold = 1; NdxFold <= 5; ++NdxFold) {
    const TPart Test = PartOf(Scratch.Work() / "p" / ("test" + std::to_string(NdxFold) + ".dat"));
    const TPart Train = PartOf(Scratch.Work() / "p" / ("train" + std::to_string(NdxFold) + ".dat"));
    EXPECT_EQ(Test.DyaIds, DyaFolds[static_cast<std::size_t>(NdxFold - 1)].DyaIds) << "the same seed, the same folds";
    std::vector<int> DyaOthers;
    for (int NdxOther = 1; NdxOther <= 5; ++NdxOther) {
      if (NdxOther == NdxFold) continue;
      const std::vector<int>& DyaIds = DyaFolds[static_cast<std::size_t>(NdxOther - 1)].DyaIds;
      DyaOthers.insert(DyaOthers.end(), DyaIds.begin(), DyaIds.end());
    }
    EXPECT_EQ(Train.DyaIds, DyaOthers) << "train " << NdxFold;
  }
  // Ten folds or more name their files to list in order.
  WriteFile(Scratch.Work() / "ten.dat", LabelledFile());
  ASSERT_EQ(Dataset(Scratch, {"folds", "12", "ten.dat", "twelve"}).IntStatus, 0);
  EXPECT_TRUE(std::filesystem::exists(Scratch.Work() / "twelve" / "fold01.dat"));
  EXPECT_TRUE(std::filesystem::exists(Scratch.Work() / "twelve" / "fold12.dat"));
}

// Folds of an earlier run that this one does not write would be taken for
// its own: the folder is refused, naming them, unless --replace removes them
// as the folds are written; the file read, in the folder too, stays, and a
// run that fails removes nothing.
TEST_F(DatasetPartsTest, FoldsRefuseOrReplaceTheFolderOtherDatFiles) {
  const std::filesystem::path PthFolder = Scratch.Work() / "f";
  auto Listing = [&PthFolder] {
    std::vector<std::string> DyaNames;
    for (const auto& Entry : std::filesystem::directory_iterator(PthFolder)) DyaNames.push_back(Entry.path().filename().string());
    std::sort(DyaNames.begin(), DyaNames.end());
    return DyaNames;
  };
  ASSERT_EQ(Dataset(Scratch, {"folds", "--seed", "3", "5", "all.dat", "f"}).IntStatus, 0);
  WriteFile(PthFolder / "data.dat", LabelledFile());
  WriteFile(PthFolder / "train1.dat", "old pair\n");
  WriteFile(PthFolder / "notes.txt", "kept\n");
  const std::string StrFold1 = ReadFile(PthFolder / "fold1.dat");
  const std::vector<std::string> DyaBefore = Listing();

  TRun Run = Dataset(Scratch, {"folds", "--seed", "4", "3", "f/data.dat", "f"});
  EXPECT_EQ(Run.IntStatus, 1);
  EXPECT_EQ(Run.StrErr, "dataset: folds: f holds 3 .dat files that these folds do not write (fold4.dat, fold5.dat, "
                        "train1.dat), which would be taken for folds of this run\n"
                        "dataset: folds: --replace removes them as the folds are written; or write the folds into "
                        "another folder\n");
  EXPECT_EQ(Listing(), DyaBefore);
  EXPECT_EQ(ReadFile(PthFolder / "fold1.dat"), StrFold1);
  // More than five are named by the first five and counted.
  Run = Dataset(Scratch, {"folds", "--pairs", "2", "f/data.dat", "f"});
  EXPECT_EQ(Run.IntStatus, 1);
  EXPECT_NE(Run.StrErr.find("f holds 5 .dat files that these folds do not write (fold1.dat, fold2.dat, fold3.dat, "
                            "fold4.dat, fold5.dat), "),
            std::string::npos)
      << Run.StrErr;
  WriteFile(PthFolder / "more.dat", "");
  Run = Dataset(Scratch, {"folds", "--pairs", "2", "f/data.dat", "f"});
  EXPECT_NE(Run.StrErr.find("holds 6 .dat files that these folds do not write (fold1.dat, fold2.dat, fold3.dat, "
                            "fold4.dat, fold5.dat, ...), "),
            std::string::npos)
      << Run.StrErr;
  std::filesystem::remove(PthFolder / "more.dat");
  // A run that fails after the refusal would have passed removes nothing.
  WriteFile(Scratch.Work() / "bad.dat", "[DataSet]\n[Rows = 5]\n");
  Run = Dataset(Scratch, {"folds", "--replace", "3", "bad.dat", "f"});
  EXPECT_EQ(Run.IntStatus, 1);
  EXPECT_EQ(Listing(), DyaBefore);

  Run = Dataset(Scratch, {"folds", "--replace", "--seed", "4", "3", "f/data.dat", "f"});
  ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
  EXPECT_EQ(Run.StrOut, "f/fold4.dat: removed\nf/fold5.dat: removed\nf/train1.dat: removed\n"
                        "f/fold1.dat: 34 rows\nf/fold2.dat: 34 rows\nf/fold3.dat: 33 rows\n");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"data.dat", "fold1.dat", "fold2.dat", "fold3.dat", "notes.txt"}));
  EXPECT_EQ(ReadFile(PthFolder / "data.dat"), LabelledFile());
  // A folder that holds only this run's folds needs no --replace.
  EXPECT_EQ(Dataset(Scratch, {"folds", "--seed", "4", "3", "f/data.dat", "f"}).IntStatus, 0);
}

// The pairs' training files, each of several folds, keep the values of a
// file that notes exact numbers, and note them, as the test files do.
// Every part keeps what the whole file notes: its exact values and its
// column names, the training files of pairs (streamed) as the tests (held).
TEST_F(DatasetPartsTest, PairsKeepExactValuesAndColumnNames) {
  const std::vector<std::string> DYA_STR_VALUES = {"0.30000000000000004", "4.803999999999999", "5.3660000000000005"};
  std::string StrText = "[DataSet]\n[Rows = 3]\n[Inputs = 1]\n/* numbers: exact */\n/* columns: width */\n[Data]\n";
  for (const std::string& StrValue : DYA_STR_VALUES) StrText += StrValue + "\n";
  WriteFile(Scratch.Work() / "exact.dat", StrText + "[~Data]\n[~DataSet]\n");
  ASSERT_EQ(Dataset(Scratch, {"folds", "--pairs", "--seed", "1", "3", "exact.dat", "p"}).IntStatus, 0);
  for (int NdxFold = 1; NdxFold <= 3; ++NdxFold) {
    std::vector<std::string> DyaStrRows;
    for (const char* StrStem : {"train", "test"}) {
      const std::string StrPart = ReadFile(Scratch.Work() / "p" / (StrStem + std::to_string(NdxFold) + ".dat"));
      EXPECT_NE(StrPart.find("/* numbers: exact */\n/* columns: width */\n"), std::string::npos) << StrPart;
      const std::size_t NdxData = StrPart.find("[Data]\n") + 7;
      const std::size_t NdxEnd = StrPart.find("[~Data]");
      std::string StrRows = StrPart.substr(NdxData, NdxEnd - NdxData);
      for (std::size_t NdxLine; (NdxLine = StrRows.find('\n')) != std::string::npos; StrRows.erase(0, NdxLine + 1)) {
        DyaStrRows.push_back(StrRows.substr(0, StrRows.find(' ')));
      }
    }
    std::sort(DyaStrRows.begin(), DyaStrRows.end());
    EXPECT_EQ(DyaStrRows, DYA_STR_VALUES) << "pair " << NdxFold;
  }
}

// Without --seed, --verbose tells the seed drawn, which makes the run again.
TEST_F(DatasetPartsTest, VerboseTellsTheSeedThatMakesTheRunAgain) {
  for (const std::string StrCommand : {"split", "folds"}) {
    SCOPED_TRACE(StrCommand);
    const std::vector<std::string> DyaRest =
        StrCommand == "split" ? std::vector<std::string>{"--stratify", "all.dat", "80%", "rest", "x.dat", "y.dat"}
                              : std::vector<std::string>{"4", "all.dat", "x"};
    std::vector<std::string> DyaArgs = {StrCommand, "--verbose"};
    DyaArgs.insert(DyaArgs.end(), DyaRest.begin(), DyaRest.end());
    const TRun Run = Dataset(Scratch, DyaArgs);
    ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
    const std::string StrLead = "dataset: " + StrCommand + ": seed ";
    ASSERT_EQ(Run.StrErr.rfind(StrLead, 0), 0u) << Run.StrErr;
    const std::string StrSeed = Run.StrErr.substr(StrLead.size(), Run.StrErr.find(' ', StrLead.size()) - StrLead.size());
    EXPECT_NE(Run.StrErr.find("(from the system; --seed " + StrSeed + " makes th"), std::string::npos) << Run.StrErr;
    EXPECT_NE(Run.StrErr.find("dataset: " + StrCommand + ": class 'C', 11 rows: "), std::string::npos) << Run.StrErr;
    const std::filesystem::path PthFirst = StrCommand == "split" ? Scratch.Work() / "x.dat" : Scratch.Work() / "x" / "fold1.dat";
    const std::string StrFirst = ReadFile(PthFirst);
    std::vector<std::string> DyaAgain = {StrCommand, "--seed", StrSeed};
    DyaAgain.insert(DyaAgain.end(), DyaRest.begin(), DyaRest.end());
    ASSERT_EQ(Dataset(Scratch, DyaAgain).IntStatus, 0);
    EXPECT_TRUE(ReadFile(PthFirst) == StrFirst);
  }
}

}  // namespace
