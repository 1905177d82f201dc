// The built dataset tool keeps the one rule for outputs: every destination
// made before any input is read, all replaced together or none, a
// destination that is an input or another destination refused, a report
// that never lands in data written to standard output, and no folder left
// behind by a run that fails.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/FileHandler/CompressedTexts.h"
#include "tests/apps/ToolRun.h"

namespace {

using toolrun::ReadFile;
using toolrun::TRun;
using toolrun::TScratch;
using toolrun::WriteFile;

const std::string STR_OLD = "old content\n";

class DatasetOutputsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(Scratch.Work() / "data.csv", "a,b,cls\n1,2,x\n3,4,y\n5,6,x\n7,8,y\n");
    ASSERT_EQ(Dataset({"import", "--inputs", "a", "--outputs", "b", "data.csv", "s.dat"}).IntStatus, 0);
    ASSERT_EQ(Dataset({"import", "--label", "cls", "data.csv", "classes"}).IntStatus, 0);
  }
  TRun Dataset(const std::vector<std::string>& DyaArgs) const { return Scratch.RunTool(DATASET_TOOL_PATH, DyaArgs); }
  TRun Shell(const std::string& StrScript) const {
    return Scratch.Shell("TOOL='" + std::string(DATASET_TOOL_PATH) + "'; " + StrScript);
  }
  // The names below the work folder, folders marked with a trailing "/".
  std::vector<std::string> Tree() const {
    std::vector<std::string> DyaNames;
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(Scratch.Work())) {
      DyaNames.push_back(std::filesystem::relative(Entry.path(), Scratch.Work()).string() +
                         (Entry.is_directory() ? "/" : ""));
    }
    std::sort(DyaNames.begin(), DyaNames.end());
    return DyaNames;
  }

  TScratch Scratch;
};

TEST_F(DatasetOutputsTest, ALaterDestinationThatCannotBeMadeReplacesNoneOfTheOthers) {
  WriteFile(Scratch.Work() / "train.dat", STR_OLD);
  // split: the second part's folder does not exist.
  const TRun Split = Dataset({"split", "--seed", "1", "s.dat", "2", "2", "train.dat", "missing/test.dat"});
  EXPECT_EQ(Split.IntStatus, 1);
  EXPECT_NE(Split.StrErr.find("missing/test.dat"), std::string::npos) << Split.StrErr;
  EXPECT_EQ(ReadFile(Scratch.Work() / "train.dat"), STR_OLD);
  // import --label: the class y cannot be made (a folder has its name), x
  // is not replaced either.
  WriteFile(Scratch.Work() / "classes" / "x.dat", STR_OLD);
  std::filesystem::remove(Scratch.Work() / "classes" / "y.dat");
  std::filesystem::create_directory(Scratch.Work() / "classes" / "y.dat");
  const std::vector<std::string> DyaBefore = Tree();
  const TRun Import = Dataset({"import", "--label", "cls", "data.csv", "classes"});
  EXPECT_EQ(Import.IntStatus, 1);
  EXPECT_NE(Import.StrErr.find("y.dat"), std::string::npos) << Import.StrErr;
  EXPECT_EQ(ReadFile(Scratch.Work() / "classes" / "x.dat"), STR_OLD);
  EXPECT_EQ(Tree(), DyaBefore);
}

TEST_F(DatasetOutputsTest, ADestinationThatIsAnInputOrAnotherDestinationIsRefused) {
  const std::string StrData = ReadFile(Scratch.Work() / "s.dat");
  const std::string StrCsv = ReadFile(Scratch.Work() / "data.csv");
  std::filesystem::create_symlink("s.dat", Scratch.Work() / "link.dat");
  const struct {
    std::vector<std::string> DyaArgs;
    const char* StrSaid;
  } DyaCases[] = {
      {{"split", "s.dat", "2", "2", "s.dat", "t.dat"}, "is the file read (s.dat)"},
      {{"split", "s.dat", "2", "2", "t.dat", "link.dat"}, "is the file read (s.dat)"},
      {{"split", "s.dat", "2", "2", "t.dat", "./t.dat"}, "are the same file"},
      {{"export", "--names-from", "data.csv", "s.dat", "data.csv"}, "is the file read (data.csv)"},
      {{"export", "s.dat", "s.dat"}, "is the file read (s.dat)"},
      {{"import", "data.csv", "data.csv"}, "is the file read (data.csv)"},
  };
  for (const auto& Case : DyaCases) {
    SCOPED_TRACE(::testing::PrintToString(Case.DyaArgs));
    const TRun Run = Dataset(Case.DyaArgs);
    EXPECT_EQ(Run.IntStatus, 1);
    EXPECT_NE(Run.StrErr.find(Case.StrSaid), std::string::npos) << Run.StrErr;
    EXPECT_EQ(ReadFile(Scratch.Work() / "s.dat"), StrData);
    EXPECT_EQ(ReadFile(Scratch.Work() / "data.csv"), StrCsv);
    EXPECT_FALSE(std::filesystem::exists(Scratch.Work() / "t.dat"));
  }
}

TEST_F(DatasetOutputsTest, DataWrittenToStandardOutputHasNoReportInIt) {
  // Every spelling of standard output: the report goes to standard error.
  for (const std::string& StrOut : {std::string("-"), std::string("/dev/stdout"), std::string("/dev/fd/1")}) {
    SCOPED_TRACE(StrOut);
    const TRun Split = Shell("$TOOL split --seed 1 s.dat 3 " + StrOut + " > part.dat");
    ASSERT_EQ(Split.IntStatus, 0) << Split.StrErr;
    EXPECT_NE(Split.StrErr.find(": 3 rows\n"), std::string::npos) << Split.StrErr;
    const TRun Info = Dataset({"info", "part.dat"});
    EXPECT_EQ(Info.IntStatus, 0) << Info.StrErr;
    EXPECT_EQ(Info.StrOut.rfind("part.dat: 3 rows, 1 input, 1 expected output", 0), 0u) << Info.StrOut;
    const TRun Export = Shell("$TOOL export s.dat " + StrOut + " > out.csv");
    ASSERT_EQ(Export.IntStatus, 0) << Export.StrErr;
    // The names of the columns, as the import noted them.
    EXPECT_EQ(ReadFile(Scratch.Work() / "out.csv"), "a,b\n1,2\n3,4\n5,6\n7,8\n");
    EXPECT_NE(Export.StrErr.find(": 4 rows, 2 columns\n"), std::string::npos) << Export.StrErr;
  }
}

TEST_F(DatasetOutputsTest, AFailedRunLeavesNoFolderItMadeAndTheFolderIsMadeBeforeReading) {
  const std::vector<std::string> DyaBefore = Tree();
  WriteFile(Scratch.Work() / "bad.csv", "a,cls\n1,x\nnot a number,y\n");
  const TRun Bad = Dataset({"import", "--label", "cls", "bad.csv", "new/deeper"});
  EXPECT_EQ(Bad.IntStatus, 1);
  std::filesystem::remove(Scratch.Work() / "bad.csv");
  EXPECT_EQ(Tree(), DyaBefore);
  // A destination that cannot be made fails before the input is opened: a
  // pipe that no one writes does not hold the run.
  ASSERT_EQ(mkfifo((Scratch.Work() / "never.csv").c_str(), 0600), 0);
  WriteFile(Scratch.Work() / "file", "not a folder\n");
  const TRun Run = Dataset({"import", "--label", "cls", "never.csv", "file/classes"});
  EXPECT_EQ(Run.IntStatus, 1);
  EXPECT_NE(Run.StrErr.find("file/classes"), std::string::npos) << Run.StrErr;
}

// The destination's temporary file exists from before the input is read: a
// CSV from a pipe with no writer yet holds the run there. Swapped for a link
// meanwhile, it is found out, in the words blendrows uses.
TEST_F(DatasetOutputsTest, ASwappedTemporaryFileIsFoundOutAndReplacesNothing) {
  ASSERT_EQ(mkfifo((Scratch.Work() / "slow.csv").c_str(), 0600), 0);
  WriteFile(Scratch.Work() / "out.dat", STR_OLD);
  WriteFile(Scratch.Work() / "victim.dat", "victim\n");
  const pid_t IntChild =
      Scratch.StartTool(DATASET_TOOL_PATH, {"import", "--header", "--inputs", "a", "--outputs", "b", "slow.csv", "out.dat"});
  ASSERT_GT(IntChild, 0);
  std::string StrTemporary;
  for (int NdxTry = 0; NdxTry < 2000 && StrTemporary.empty(); ++NdxTry) {
    for (const std::string& StrName : Scratch.Listing()) {
      if (StrName.rfind(".out.dat.", 0) == 0) StrTemporary = StrName;
    }
    if (StrTemporary.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(StrTemporary, "");
  std::filesystem::remove(Scratch.Work() / StrTemporary);
  std::filesystem::create_symlink("victim.dat", Scratch.Work() / StrTemporary);
  WriteFile(Scratch.Work() / "slow.csv", ReadFile(Scratch.Work() / "data.csv"));
  const TRun Run = Scratch.Finish(IntChild);
  EXPECT_EQ(Run.IntStatus, 1);
  EXPECT_EQ(Run.StrErr, "dataset: cannot write out.dat: the temporary file " + StrTemporary +
                            " was replaced by another file while it was written\n");
  EXPECT_EQ(ReadFile(Scratch.Work() / "victim.dat"), "victim\n");
  EXPECT_EQ(ReadFile(Scratch.Work() / "out.dat"), STR_OLD);
}

// An import of many classes over an earlier one, interrupted at any time or
// stopped by a full disk, leaves the earlier class files all as they were:
// never new ones beside old.
TEST_F(DatasetOutputsTest, AnInterruptedOrFailedImportOfManyClassesReplacesNoneOrAll) {
  constexpr int NDX_CLASSES = 600;
  // The first class far larger than the rest, beyond the file-size limit
  // below (large enough for what a run under valgrind writes besides).
  std::string StrCsv = "a,b,cls\n";
  for (int NdxRow = 0; NdxRow < 2000; ++NdxRow) StrCsv += std::to_string(NdxRow) + ",1.5,c0\n";
  for (int NdxRow = 0; NdxRow < 3 * NDX_CLASSES; ++NdxRow) {
    StrCsv += std::to_string(NdxRow) + "," + std::to_string(NdxRow % 7) + ",c" + std::to_string(NdxRow % NDX_CLASSES) + "\n";
  }
  WriteFile(Scratch.Work() / "many.csv", StrCsv);
  ASSERT_EQ(Dataset({"import", "--label", "cls", "many.csv", "many"}).IntStatus, 0);
  // The classes as the earlier import left them, marked.
  for (int NdxClass = 0; NdxClass < NDX_CLASSES; ++NdxClass) {
    WriteFile(Scratch.Work() / "many" / ("c" + std::to_string(NdxClass) + ".dat"), STR_OLD);
  }
  const std::string StrNew = [&] {
    TScratch Other;
    WriteFile(Other.Work() / "many.csv", StrCsv);
    EXPECT_EQ(Other.RunTool(DATASET_TOOL_PATH, {"import", "--label", "cls", "many.csv", "many"}).IntStatus, 0);
    return ReadFile(Other.Work() / "many" / "c7.dat");
  }();
  // All the class files old, or all new; nothing else in the folder.
  auto ExpectAllOrNone = [&](bool* PtrBlnNew) {
    int NdxNew = 0;
    for (int NdxClass = 0; NdxClass < NDX_CLASSES; ++NdxClass) {
      const std::string StrText = ReadFile(Scratch.Work() / "many" / ("c" + std::to_string(NdxClass) + ".dat"));
      if (StrText != STR_OLD) ++NdxNew;
    }
    EXPECT_TRUE(NdxNew == 0 || NdxNew == NDX_CLASSES) << NdxNew << " of " << NDX_CLASSES << " classes replaced";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Scratch.Work() / "many"),
                            std::filesystem::directory_iterator()),
              NDX_CLASSES);
    *PtrBlnNew = NdxNew == NDX_CLASSES;
  };
  const std::pair<int, int> DyaInterrupts[] = {{0, SIGTERM}, {10, SIGINT}, {25, SIGHUP}, {50, SIGTERM}, {100, SIGINT},
                                               {200, SIGTERM}};
  for (const auto& [IntDelay, IntSignal] : DyaInterrupts) {
    {
      SCOPED_TRACE(std::to_string(IntDelay) + " ms, signal " + std::to_string(IntSignal));
      const pid_t IntChild = Scratch.StartTool(DATASET_TOOL_PATH, {"import", "--label", "cls", "many.csv", "many"});
      ASSERT_GT(IntChild, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(IntDelay));
      kill(IntChild, IntSignal);
      const TRun Run = Scratch.Finish(IntChild);
      bool BlnNew = false;
      ExpectAllOrNone(&BlnNew);
      EXPECT_TRUE(Run.IntSignal == IntSignal || (Run.IntStatus == 0 && BlnNew)) << Run.StrErr;
      if (BlnNew) {
        EXPECT_EQ(ReadFile(Scratch.Work() / "many" / "c7.dat"), StrNew);
        for (int NdxClass = 0; NdxClass < NDX_CLASSES; ++NdxClass) {
          WriteFile(Scratch.Work() / "many" / ("c" + std::to_string(NdxClass) + ".dat"), STR_OLD);
        }
      }
    }
  }
  // A disk that fills up halfway (a file-size limit): none replaced. The
  // limit holds for the messages too: the header is named, so that no line
  // tells of it.
  toolrun::TLimits Limits;
  Limits.LngFileSize = 16384;
  const TRun Full =
      Scratch.RunTool(DATASET_TOOL_PATH, {"import", "--header", "--label", "cls", "many.csv", "many"}, Limits);
  EXPECT_EQ(Full.IntStatus, 1);
  EXPECT_NE(Full.StrErr.find("File too large"), std::string::npos) << Full.StrErr;
  bool BlnNew = true;
  ExpectAllOrNone(&BlnNew);
  EXPECT_FALSE(BlnNew);
}

TEST_F(DatasetOutputsTest, InfoTellsTheGeneratedCountsOfACompressedFile) {
  WriteFile(Scratch.Work() / "generated.dat.gz",
            compressedtexts::GzipMember("[DataSet]\n[Rows = 1]\n[Inputs = 1]\n[ExpectedOutputs = 1]\n"
                                        "[GeneratedOutputs = 2]\n[Error = 1]\n[Data]\n1 2 3 4 5\n[~Data]\n[~DataSet]\n"));
  const TRun Run = Dataset({"info", "generated.dat.gz"});
  EXPECT_EQ(Run.IntStatus, 0) << Run.StrErr;
  EXPECT_EQ(Run.StrOut,
            "generated.dat.gz: 1 row, 1 input, 1 expected output, 2 generated outputs, 1 error\n");
}

}  // namespace
