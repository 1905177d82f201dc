// The built dataset tool, and blendrows where it reads the same files,
// against what a hostile user, a careless script or a failing system hands
// them: entries planted under the names of class files, headers that
// promise what their files cannot hold, words, cells and records without
// end, files cut short, delimiters that split numbers, reports that cannot
// be written, and data that would act on a terminal. Every such run ends
// with a message and a status, never with memory exhausted, a block or a
// file outside its destination changed.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/FileHandler/CompressedTexts.h"
#include "tests/apps/ToolRun.h"

namespace {

namespace fs = std::filesystem;

using toolrun::ReadFile;
using toolrun::TRun;
using toolrun::TScratch;
using toolrun::WriteFile;

class DatasetHostileTest : public ::testing::Test {
 protected:
  TRun Dataset(const std::vector<std::string>& DyaArgs) const { return Scratch.RunTool(DATASET_TOOL_PATH, DyaArgs); }

  // StrScript run by bash in the work folder, where $DATASET and $BLENDROWS
  // are the built tools (no single quotes in it), with the address space
  // limited as BlnLimited says (not under the sanitizers, whose shadow
  // memory needs more than any limit that would show memory sized from a
  // header's claim): its status, its standard error, and its standard
  // output, which the script sends to stdout.txt.
  TRun Script(const std::string& StrScript, bool BlnLimited = false) const {
    std::string StrLimit;
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    if (BlnLimited) StrLimit = "ulimit -v 262144; ";
#else
    static_cast<void>(BlnLimited);
#endif
    TRun Run = Scratch.Shell(StrLimit + "DATASET=\"" + std::string(DATASET_TOOL_PATH) + "\"; BLENDROWS=\"" +
                             BLENDROWS_TOOL_PATH + "\"; " + StrScript);
    Run.StrOut = fs::exists(Scratch.Work() / "stdout.txt") ? ReadFile(Scratch.Work() / "stdout.txt") : "";
    return Run;
  }

  fs::path Work() const { return Scratch.Work(); }

  TScratch Scratch;
};

// A class file named from a data value is made only as a regular file of
// its folder: a link there (out of the folder, dangling, or to the tool's
// own standard output), a named pipe or a folder is refused, naming what it
// is, and never followed, opened or replaced; nothing outside the folder
// changes, and no class is written anywhere. The folder itself may be a
// link the user named.
TEST_F(DatasetHostileTest, AnEntryPlantedUnderAClassNameIsRefusedAndNeverFollowed) {
  WriteFile(Work() / "data.csv", "a,b,cls\n1,2,a\n3,4,b\n");
  WriteFile(Work() / "victim.txt", "victim\n");
  const struct {
    const char* StrName;
    const char* StrPlant;  // a shell command that plants classes/a.dat
    const char* StrReason;
  } Cases[] = {
      {"a link out of the folder", "ln -s ../victim.txt classes/a.dat", "it is a symbolic link (to ../victim.txt)"},
      {"a dangling link", "ln -s ../made.txt classes/a.dat", "it is a symbolic link (to ../made.txt)"},
      {"a link to standard output", "ln -s /proc/self/fd/1 classes/a.dat", "it is a symbolic link (to /proc/self/fd/1)"},
      {"a named pipe", "mkfifo classes/a.dat", "it is a named pipe"},
      {"a folder", "mkdir classes/a.dat && touch classes/a.dat/inside", "it is a folder"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.StrName);
    fs::remove_all(Work() / "classes");
    fs::create_directory(Work() / "classes");
    // A named pipe that the tool opened would block it: the run is ended
    // after a while, and fails the test.
    const TRun Run = Script(std::string(Case.StrPlant) +
                            " && timeout 20 \"$DATASET\" import --header --label cls data.csv classes > stdout.txt");
    EXPECT_EQ(Run.IntStatus, 1) << Run.StrErr;
    EXPECT_EQ(Run.StrErr, "dataset: cannot replace classes/a.dat: " + std::string(Case.StrReason) +
                              ", not a regular file: a file named after the data replaces only a regular file, and "
                              "follows no link; remove it, or name another folder\n");
    EXPECT_EQ(Run.StrOut, "");
    EXPECT_EQ(ReadFile(Work() / "victim.txt"), "victim\n");
    EXPECT_FALSE(fs::exists(Work() / "made.txt"));
    EXPECT_FALSE(fs::exists(Work() / "classes" / "b.dat"));
  }
  // Through a link to the folder, and into the folder a link leads to.
  fs::remove_all(Work() / "classes");
  fs::create_directory(Work() / "real");
  fs::create_symlink("real", Work() / "classes");
  TRun Run = Dataset({"import", "--label", "cls", "data.csv", "classes"});
  EXPECT_EQ(Run.IntStatus, 0) << Run.StrErr;
  EXPECT_TRUE(fs::is_regular_file(Work() / "real" / "a.dat"));
  // A link that leads nowhere is not made a folder through.
  fs::create_symlink("nowhere", Work() / "dangling");
  Run = Dataset({"import", "--label", "cls", "data.csv", "dangling"});
  EXPECT_EQ(Run.IntStatus, 1);
  EXPECT_EQ(Run.StrErr, "dataset: cannot create the folder dangling: 'dangling' is a symbolic link to 'nowhere', which "
                        "names nothing; make the folder it names, or name another\n");
  EXPECT_FALSE(fs::exists(Work() / "nowhere"));
}

// A regular file under a class's name is replaced by the rule every
// destination keeps: one that may not be written, or that has other names,
// is refused with the reason (checked as an unprivileged user: root may
// write anything).
TEST_F(DatasetHostileTest, AClassFileThatCannotBeReplacedWholeIsRefusedAsAnyDestinationIs) {
  const bool BlnRoot = ::geteuid() == 0;
  if (BlnRoot && std::system("setpriv --version >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "running as root without setpriv: no unprivileged user to run the tool as";
  }
  const std::string STR_AS_USER = BlnRoot ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  ASSERT_EQ(chmod(Scratch.Root().c_str(), 0755), 0);
  ASSERT_EQ(chmod(Work().c_str(), 0777), 0);
  WriteFile(Work() / "data.csv", "a,b,cls\n1,2,a\n3,4,b\n");
  fs::create_directory(Work() / "classes");
  ASSERT_EQ(chmod((Work() / "classes").c_str(), 0777), 0);
  WriteFile(Work() / "classes" / "a.dat", "old a\n");
  ASSERT_EQ(chmod((Work() / "classes" / "a.dat").c_str(), 0444), 0);
  TRun Run = Script(STR_AS_USER + "\"$DATASET\" import --header --label cls data.csv classes");
  EXPECT_EQ(Run.IntStatus, 1);
  EXPECT_EQ(Run.StrErr.rfind("dataset: cannot replace classes/a.dat: the file may not be written (mode 0444)", 0), 0u)
      << Run.StrErr;
  EXPECT_EQ(ReadFile(Work() / "classes" / "a.dat"), "old a\n");
  EXPECT_FALSE(fs::exists(Work() / "classes" / "b.dat"));
  fs::remove(Work() / "classes" / "a.dat");
  WriteFile(Work() / "linked.txt", "linked\n");
  ASSERT_EQ(chmod((Work() / "linked.txt").c_str(), 0666), 0);
  fs::create_hard_link(Work() / "linked.txt", Work() / "classes" / "a.dat");
  Run = Script(STR_AS_USER + "\"$DATASET\" import --header --label cls data.csv classes");
  EXPECT_EQ(Run.IntStatus, 1);
  // No "write it in place" for a name the data gives.
  EXPECT_EQ(Run.StrErr, "dataset: cannot replace classes/a.dat: the file has 2 names (hard links), and a new file in its "
                        "place would have only this one, the others keeping the old content; remove the other names\n");
  EXPECT_EQ(ReadFile(Work() / "linked.txt"), "linked\n");
}

// Headers that promise what their files cannot hold (300,000,000 rows in a
// file of a few hundred bytes, the largest row count, two billion inputs)
// size nothing in any command, from a file, a compressed file or a pipe:
// under an address space of 256 MB each run fails with the reader's own
// account, never with memory exhausted. A header of two billion inputs and
// no rows is a true one: it is told, and export writes no header row of
// gigabytes for it.
TEST_F(DatasetHostileTest, AHeaderThatPromisesWhatItsFileCannotHoldSizesNothing) {
  const auto Header = [](const std::string& StrRows, const std::string& StrInputs, const std::string& StrOutputs) {
    return "[DataSet]\n[Rows = " + StrRows + "]\n[Inputs = " + StrInputs + "]\n[ExpectedOutputs = " + StrOutputs +
           "]\n[GeneratedOutputs = 0]\n[Error = 0]\n[Data]\n";
  };
  const std::string STR_END = "[~Data]\n[~DataSet]\n";
  const struct {
    const char* StrName;
    std::string StrText;
    const char* StrPlain;   // the account of a plain file
    const char* StrStream;  // of a compressed file or a pipe
  } Files[] = {
      {"300000000 rows", Header("300000000", "2", "Labels") + "1 2 [a ]\n3 4 [b ]\n" + STR_END,
       "Row count larger than the file can hold",
       "the header's [Rows = 300000000] promises 300000000 rows, but the data block ends after 2 whole rows"},
      {"the largest row count", Header("2147483647", "2", "1") + "1 2 3\n4 5 6\n" + STR_END,
       "Row count larger than the file can hold",
       "the header's [Rows = 2147483647] promises 2147483647 rows, but the data block ends after 2 whole rows"},
      {"two billion inputs", Header("2", "2000000000", "1") + "1 2 3\n4 5 6\n" + STR_END,
       "Row count larger than the file can hold", "Token (number) expected"},
  };
  const std::vector<std::string> DyaCommands = {
      "\"$DATASET\" export IN out.csv",       "\"$DATASET\" export --label-values IN out.csv",
      "\"$DATASET\" info IN",                 "\"$DATASET\" info --labels IN",
      "\"$DATASET\" split --seed 1 IN 1 1 p1.dat p2.dat", "\"$BLENDROWS\" --seed 1 2 IN IN 1 1 mix.dat",
  };
  for (const auto& File : Files) {
    SCOPED_TRACE(File.StrName);
    WriteFile(Work() / "lying.dat", File.StrText);
    WriteFile(Work() / "lying.dat.gz", compressedtexts::GzipMember(File.StrText));
    // A second class is another file: blendrows refuses one file given twice.
    WriteFile(Work() / "lying2.dat", File.StrText);
    WriteFile(Work() / "lying2.dat.gz", compressedtexts::GzipMember(File.StrText));
    for (const char* StrForm : {"plain", "gzip", "pipe"}) {
      SCOPED_TRACE(StrForm);
      const std::string StrForm_ = StrForm;
      for (std::string StrCommand : DyaCommands) {
        SCOPED_TRACE(StrCommand);
        const bool BlnPipe = StrForm_ == "pipe";
        // --labels reads a file twice; it and split read as export
        // --label-values does, which every file goes through.
        if (BlnPipe && StrCommand.find("--labels") != std::string::npos) continue;
        const bool BlnLikeLabelValues = StrCommand.find("--labels") != std::string::npos ||
                                        StrCommand.find(" split ") != std::string::npos;
        if (BlnLikeLabelValues && &File != &Files[0]) continue;
        const std::string StrIn = StrForm_ == "plain" ? "lying.dat" : StrForm_ == "gzip" ? "lying.dat.gz" : "-";
        std::string StrBoth = StrCommand;
        StrBoth.replace(StrBoth.find("IN"), 2, StrIn);
        if (StrBoth.find("IN") != std::string::npos) {
          StrBoth.replace(StrBoth.find("IN"), 2, BlnPipe ? "lying.dat.gz" : StrForm_ == "plain" ? "lying2.dat" : "lying2.dat.gz");
        }
        const TRun Run = Script((BlnPipe ? "cat lying.dat | " : "") + StrBoth + " > stdout.txt", true);
        EXPECT_EQ(Run.IntStatus, 1) << Run.StrErr;
        EXPECT_EQ(Run.StrErr.find("out of memory"), std::string::npos) << Run.StrErr;
        const bool BlnBlendrowsPlainSecond = BlnPipe && StrCommand.find("BLENDROWS") != std::string::npos;
        const char* StrAccount = StrForm_ == "plain" ? File.StrPlain : File.StrStream;
        if (!BlnBlendrowsPlainSecond) {
          EXPECT_NE(Run.StrErr.find(StrAccount), std::string::npos) << Run.StrErr;
        }
      }
    }
  }
  // No rows of two billion inputs: a file that holds what it says.
  WriteFile(Work() / "wide.dat.gz", compressedtexts::GzipMember(Header("0", "2000000000", "Labels") + STR_END));
  TRun Run = Script("\"$DATASET\" info wide.dat.gz > stdout.txt", true);
  EXPECT_EQ(Run.IntStatus, 0) << Run.StrErr;
  EXPECT_EQ(Run.StrOut, "wide.dat.gz: 0 rows, 2000000000 inputs, labels, 0 generated outputs, 0 errors\n");
  Run = Script("\"$DATASET\" export --max-length 100000 wide.dat.gz out.csv", true);
  EXPECT_EQ(Run.IntStatus, 1);
  EXPECT_EQ(Run.StrErr, "dataset: cannot write out.csv: line 1 would be longer than 100000 bytes, the longest record "
                        "the tools read back; --max-length BYTES raises the limit\n");
  EXPECT_FALSE(fs::exists(Work() / "out.csv"));
}

// A word of a data-set file, a CSV cell and a CSV record beyond the limit
// (--max-length, lowered here) are refused with the file, line and column
// where they begin (a word: where it passes the limit), from a file, a
// compressed file or a pipe alike, and the option that raises the limit is
// named; below its least the option is refused. Without it, the limit is
// 64 MiB, far beyond these.
TEST_F(DatasetHostileTest, WordsCellsAndRecordsBeyondTheLimitAreRefusedWithTheirPlace) {
  const std::string StrName(2000, 'n');
  const std::string StrClass = "[DataSet]\n[Rows = 2]\n[Inputs = 1]\n[ExpectedOutputs = Labels]\n[GeneratedOutputs = 0]\n"
                               "[Error = 0]\n[Data]\n1 [a ]\n2 [" + StrName + " ]\n[~Data]\n[~DataSet]\n";
  std::string StrRecord = "1";
  for (int NdxCell = 1; NdxCell < 600; ++NdxCell) StrRecord += ",1";
  StrRecord += "\n" + StrRecord;
  const struct {
    const char* StrName;
    std::string StrText;
    const char* StrFile;
    std::string StrCommand;  // FILE stands for the input's name
    std::string StrMessage;  // after "dataset: FILE:"
    const char* StrHint;
  } Cases[] = {
      {"a cell", "a,b\n1," + std::string(2000, 'x') + "\n", "data.csv", "\"$DATASET\" import --max-length 1024 FILE out.dat",
       "2:3: a cell longer than 1024 bytes begins here, the longest cell the reader takes\n",
       "dataset: --max-length BYTES reads longer ones\n"},
      {"a record", StrRecord + "\n", "data.csv", "\"$DATASET\" import --no-header --max-length 1024 FILE out.dat",
       "1:1: a record longer than 1024 bytes begins here, the longest record the reader takes\n",
       "dataset: --max-length BYTES reads longer ones\n"},
      {"a word read by export", StrClass, "class.dat", "\"$DATASET\" export --max-length 1024 FILE out.csv",
       "9:1028: Word too long\ndataset: FILE: the word that runs on here is longer than 1024 bytes, the longest word "
       "the reader takes\n",
       "dataset: --max-length BYTES reads longer words\n"},
      {"a word read by info", StrClass, "class.dat", "\"$DATASET\" info --max-length 1024 FILE",
       "9:1028: Word too long\ndataset: FILE: the word that runs on here is longer than 1024 bytes, the longest word "
       "the reader takes\n",
       "dataset: --max-length BYTES reads longer words\n"},
      {"a word read by split", StrClass, "class.dat", "\"$DATASET\" split --max-length 1024 FILE 1 part.dat",
       "9:1028: Word too long\ndataset: FILE: the word that runs on here is longer than 1024 bytes, the longest word "
       "the reader takes\n",
       "dataset: --max-length BYTES reads longer words\n"},
      {"a word read by folds", StrClass, "class.dat", "\"$DATASET\" folds --max-length 1024 2 FILE folds",
       "9:1028: Word too long\ndataset: FILE: the word that runs on here is longer than 1024 bytes, the longest word "
       "the reader takes\n",
       "dataset: --max-length BYTES reads longer words\n"},
      {"a cell read by mix", "a,b\n1,p\n2," + std::string(2000, 'x') + "\n", "data.csv",
       "\"$DATASET\" mix --header --label b --max-length 1024 FILE mix.csv",
       "3:3: a cell longer than 1024 bytes begins here, the longest cell the reader takes\n",
       "dataset: --max-length BYTES reads longer ones\n"},
      // Between blanks, the blanks between cells count toward the record.
      {"a record of blanks", "a b\n1" + std::string(2000, ' ') + "2\n", "blanks.txt",
       "\"$DATASET\" import --delimiter space --max-length 1024 FILE out.dat",
       "2:1: a record longer than 1024 bytes begins here, the longest record the reader takes\n",
       "dataset: --max-length BYTES reads longer ones\n"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.StrName);
    WriteFile(Work() / Case.StrFile, Case.StrText);
    WriteFile(Work() / (std::string(Case.StrFile) + ".gz"), compressedtexts::GzipMember(Case.StrText));
    for (const std::string& StrIn : {std::string(Case.StrFile), std::string(Case.StrFile) + ".gz", std::string("-")}) {
      SCOPED_TRACE(StrIn);
      std::string StrCommand = Case.StrCommand;
      StrCommand.replace(StrCommand.find("FILE"), 4, StrIn);
      const TRun Run = Script((StrIn == "-" ? "cat " + std::string(Case.StrFile) + " | " : std::string()) + StrCommand);
      EXPECT_EQ(Run.IntStatus, 1);
      std::string StrMessage = "dataset: " + StrIn + ":" + Case.StrMessage + Case.StrHint;
      if (StrMessage.find("FILE") != std::string::npos) StrMessage.replace(StrMessage.find("FILE"), 4, StrIn);
      EXPECT_EQ(Run.StrErr, StrMessage);
    }
    // The default takes them (a cell that is no number left out).
    std::string StrCommand = Case.StrCommand;
    StrCommand.replace(StrCommand.find("--max-length 1024 "), 18,
                       StrCommand.find(" import ") != std::string::npos ? "--skip-invalid " : "");
    StrCommand.replace(StrCommand.find("FILE"), 4, Case.StrFile);
    EXPECT_EQ(Script(StrCommand + " > stdout.txt").IntStatus, 0);
  }
  // blendrows, on its class files.
  TRun Run = Script("\"$BLENDROWS\" --max-length 1024 2 class.dat class.dat.gz 1 1 mix.dat");
  EXPECT_EQ(Run.IntStatus, 1);
  EXPECT_EQ(Run.StrErr, "blendrows: class.dat:9:1028: Word too long\nblendrows: class.dat: the word that runs on here is "
                        "longer than 1024 bytes, the longest word the reader takes\nblendrows: --max-length BYTES reads "
                        "longer words\n");
  EXPECT_EQ(Script("\"$BLENDROWS\" 2 class.dat class.dat.gz 1 1 mix.dat").IntStatus, 0);
  for (const std::string StrCommand : {"import data.csv out.dat", "export class.dat out.csv", "info class.dat",
                                        "split class.dat 1 part.dat"}) {
    SCOPED_TRACE(StrCommand);
    Run = Script("\"$DATASET\" " + StrCommand + " --max-length 1023");
    EXPECT_EQ(Run.IntStatus, 1);
    EXPECT_EQ(Run.StrErr, "dataset: " + StrCommand.substr(0, StrCommand.find(' ')) +
                              ": --max-length takes at least 1024 bytes, not 1023\n");
  }
}

// info reads the whole file: one cut in half (plain, compressed, piped)
// fails with the reader's account instead of telling the header's row
// count; --header-only tells the header alone and says so.
TEST_F(DatasetHostileTest, InfoToldOfAFileCutShortFailsUnlessTheHeaderAloneIsAskedFor) {
  std::string StrText = "[DataSet]\n[Rows = 1000]\n[Inputs = 1]\n[ExpectedOutputs = Labels]\n[GeneratedOutputs = 0]\n"
                        "[Error = 0]\n[Data]\n";
  for (int NdxRow = 0; NdxRow < 1000; ++NdxRow) StrText += std::to_string(NdxRow) + " [c" + std::to_string(NdxRow % 3) + " ]\n";
  StrText += "[~Data]\n[~DataSet]\n";
  WriteFile(Work() / "whole.dat", StrText);
  const std::string StrHalf = StrText.substr(0, StrText.find("500 [c2 ]\n"));
  WriteFile(Work() / "half.dat", StrHalf);
  WriteFile(Work() / "half.dat.gz", compressedtexts::GzipMember(StrHalf));
  for (const std::string StrIn : {"half.dat", "half.dat.gz", "-"}) {
    SCOPED_TRACE(StrIn);
    const std::string StrFeed = StrIn == "-" ? "cat half.dat | " : "";
    TRun Run = Script(StrFeed + "\"$DATASET\" info " + StrIn + " > stdout.txt");
    EXPECT_EQ(Run.IntStatus, 1);
    EXPECT_EQ(Run.StrOut, "");
    EXPECT_EQ(Run.StrErr, "dataset: " + StrIn + ":508:1: Unexpected end of file\ndataset: " + StrIn +
                              ": the file ends after 500 whole rows of the 1000 that the header promises: it may have "
                              "been cut short\n");
    Run = Script(StrFeed + "\"$DATASET\" info --header-only " + StrIn + " > stdout.txt");
    EXPECT_EQ(Run.IntStatus, 0) << Run.StrErr;
    EXPECT_EQ(Run.StrOut.substr(0, Run.StrOut.find(',')), StrIn + " (header only): 1000 rows");
  }
  TRun Run = Script("cat whole.dat | \"$DATASET\" info --json - > stdout.txt");
  EXPECT_EQ(Run.IntStatus, 0) << Run.StrErr;
  EXPECT_EQ(Run.StrOut, "[\n  {\"file\": \"-\", \"rows\": 1000, \"inputs\": 1, \"expected_outputs\": \"labels\", "
                        "\"generated_outputs\": 0, \"errors\": 0, \"bytes\": null}\n]\n");
  Run = Script("\"$DATASET\" info --json --header-only half.dat > stdout.txt");
  EXPECT_NE(Run.StrOut.find("\"rows\": 1000, "), std::string::npos) << Run.StrOut;
  EXPECT_NE(Run.StrOut.find(", \"header_only\": true}"), std::string::npos) << Run.StrOut;
  Run = Dataset({"info", "--labels", "--header-only", "whole.dat"});
  EXPECT_EQ(Run.IntStatus, 1);
  EXPECT_EQ(Run.StrErr, "dataset: info: --labels and --header-only exclude each other: the labels are counted in the "
                        "rows\n");
}

// export writes numbers as they stand: a delimiter that a number may hold
// is refused, naming why, and every other one gives a CSV that imports
// back to the same numbers.
TEST_F(DatasetHostileTest, ExportRefusesADelimiterThatANumberMayHold) {
  WriteFile(Work() / "data.csv", "a,b\n-1.5e-07,2\n1e+300,-0.25\n");
  ASSERT_EQ(Dataset({"import", "data.csv", "set.dat"}).IntStatus, 0);
  for (const std::string StrDelimiter : {".", "0", "7", "-", "+", "e", "E", "i", "n", "f", "a"}) {
    SCOPED_TRACE(StrDelimiter);
    const TRun Run = Dataset({"export", "--delimiter", StrDelimiter, "set.dat", "out.csv"});
    EXPECT_EQ(Run.IntStatus, 1);
    // The decimal mark is refused as such before the bytes of numbers are looked at.
    EXPECT_EQ(Run.StrErr, StrDelimiter == "."
                              ? std::string("dataset: the delimiter '.' is the decimal mark too; give another, such as ';'\n")
                              : "dataset: the delimiter '" + StrDelimiter +
                                    "' can stand inside a number as export writes numbers (digits, '.', '+', '-', 'e' and "
                                    "the letters of inf and nan), where it would split the number in two; choose another, "
                                    "such as ',', ';' or 'tab'\n");
    EXPECT_FALSE(fs::exists(Work() / "out.csv"));
  }
  for (const std::string StrDelimiter : {";", "|", " ", "tab", "x"}) {
    SCOPED_TRACE(StrDelimiter);
    ASSERT_EQ(Dataset({"export", "--delimiter", StrDelimiter, "set.dat", "out.txt"}).IntStatus, 0);
    ASSERT_EQ(Dataset({"import", "--delimiter", StrDelimiter, "out.txt", "back.dat"}).IntStatus, 0);
    EXPECT_EQ(ReadFile(Work() / "back.dat"), ReadFile(Work() / "set.dat"));
  }
}

// Every command whose report or help cannot be written on standard output
// fails with a message (the data it wrote stays written).
TEST_F(DatasetHostileTest, AReportThatCannotBeWrittenFailsTheRun) {
  WriteFile(Work() / "data.csv", "a,b,cls\n1,2,x\n3,4,y\n");
  ASSERT_EQ(Dataset({"import", "--inputs", "a", "--outputs", "b", "data.csv", "set.dat"}).IntStatus, 0);
  for (const std::string StrCommand :
       {"\"$DATASET\" import --header --label cls data.csv classes",
        "\"$DATASET\" import --header --inputs a --outputs b data.csv s.dat", "\"$DATASET\" export set.dat out.csv",
        "\"$DATASET\" split --seed 1 set.dat 1 1 p1.dat p2.dat", "\"$DATASET\" folds --seed 1 2 set.dat folds",
        "\"$DATASET\" mix --header --label cls --seed 1 data.csv mix.csv",
        "\"$DATASET\" info set.dat", "\"$DATASET\" help import", "\"$DATASET\" --version", "\"$BLENDROWS\" --help",
        "\"$BLENDROWS\" --version"}) {
    SCOPED_TRACE(StrCommand);
    const TRun Run = Script(StrCommand + " > /dev/full");
    EXPECT_EQ(Run.IntStatus, 1);
    EXPECT_EQ(Run.StrErr, std::string(StrCommand.find("BLENDROWS") != std::string::npos ? "blendrows" : "dataset") +
                              ": cannot write to standard output\n");
  }
}

// The messages about cells name the place a user can find, the delimiter
// taken where the user gave none, and show the cell's text escaped and cut
// short, so that nothing of it acts on the terminal; a line of blanks is no
// record.
TEST_F(DatasetHostileTest, MessagesAboutCellsShowThemSafelyAndTellTheDelimiterTaken) {
  const auto Hint = [](const std::string& StrColumn) {
    return "dataset: a column of text is the class with --label COLUMN, or left out with --exclude " + StrColumn +
           "; --skip-invalid leaves out such rows\n";
  };
  const struct {
    const char* StrName;
    const char* StrFile;
    std::string StrText;
    std::vector<std::string> DyaOptions;
    std::string StrErr;  // after "dataset: FILE:"
  } Cases[] = {
      {"a header ending in a delimiter", "data.csv", "a,b,\n1,2,\n", {"--header"},
       "2:5: column 3 (unnamed in the header row) is empty, a missing value\ndataset: --skip-invalid leaves out the rows "
       "with a missing value and counts them by column\n"},
      {"a delimiter guessed from the first line", "data.txt", "a;b;c\n1;2;3\n4;5\n", {"--header"},
       "3: 2 cells, but the header row has 3\ndataset: every row needs as many cells as the first; a cell holding the "
       "delimiter (';') or a line end is put in double quotes\ndataset: the delimiter taken is ';' (the most frequent of , "
       "tab ; | in the first line); --delimiter C gives another\n"},
      {"a delimiter taken from the name", "data.csv", "a,b\n1,x\n", {"--header", "--inputs", "a,b"},
       "2:3: 'b' holds 'x', which is not a number\n" + Hint("b") +
           "dataset: the delimiter taken is ',' (from the name's extension); --delimiter C gives another\n"},
      {"a delimiter given", "data.txt", "a;b\n1;x\n", {"--header", "--inputs", "a,b", "--delimiter", ";"},
       "2:3: 'b' holds 'x', which is not a number\n" + Hint("b")},
      {"escape sequences and bytes that are not UTF-8", "data.csv",
       "a,b\n1,\x1b[31mred\x07 \xff\xc2\x9b caf\xc3\xa9\\\n", {"--header", "--inputs", "a,b", "--delimiter", ","},
       "2:3: 'b' holds '\\x1b[31mred\\x07 \\xff\\xc2\\x9b caf\xc3\xa9\\\\', which is not a number\n" + Hint("b")},
      {"a long cell", "data.csv", "a,b\n1," + std::string(200, 'z') + "\n", {"--header", "--inputs", "a,b", "--delimiter", ","},
       "2:3: 'b' holds '" + std::string(80, 'z') + "... (200 bytes)', which is not a number\n" + Hint("b")},
      {"a header name that would act on the terminal", "data.csv", "a,\x1b]0;title\x07\n1,x\n",
       {"--header", "--inputs", "1,2", "--delimiter", ","},
       "2:3: '\\x1b]0;title\\x07' holds 'x', which is not a number\n" + Hint("2")},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.StrName);
    WriteFile(Work() / Case.StrFile, Case.StrText);
    std::vector<std::string> DyaArgs = {"import"};
    DyaArgs.insert(DyaArgs.end(), Case.DyaOptions.begin(), Case.DyaOptions.end());
    DyaArgs.insert(DyaArgs.end(), {Case.StrFile, "out.dat"});
    const TRun Run = Dataset(DyaArgs);
    EXPECT_EQ(Run.IntStatus, 1);
    EXPECT_EQ(Run.StrErr, "dataset: " + std::string(Case.StrFile) + ":" + Case.StrErr);
  }
  // The first line of a table given to blendrows, shown as the data is, its tabs as they are.
  WriteFile(Work() / "bell.csv", "x,\x1b" "cy\x07,k\n1,2,a\n");
  WriteFile(Work() / "tabs.tsv", "x\ty\tk\n1\t2\ta\n");
  const TRun Table = Scratch.Run({"2", "bell.csv", "tabs.tsv", "1", "1", "mix.dat"});
  EXPECT_EQ(Table.IntStatus, 1);
  EXPECT_NE(Table.StrErr.find("bell.csv looks like a CSV table (its first line: x,\\x1bcy\\x07,k), not a data-set file"),
            std::string::npos)
      << Table.StrErr;
  EXPECT_NE(Scratch.Run({"2", "tabs.tsv", "bell.csv", "1", "1", "mix.dat"}).StrErr.find("(its first line: x\ty\tk)"),
            std::string::npos);
  WriteFile(Work() / "blanks.csv", "a,b\n1,2\n   \n\t \r\n3,4\n  \t");
  const TRun Run = Dataset({"import", "blanks.csv", "out.dat"});
  EXPECT_EQ(Run.IntStatus, 0) << Run.StrErr;
  EXPECT_EQ(Run.StrOut, "out.dat: 2 rows, 2 inputs, 0 expected outputs\n");
}

// Folders and names the system refuses (a loop of links, a name too long)
// are told in the system's words, for every command and both tools.
TEST_F(DatasetHostileTest, NamesTheSystemRefusesAreToldInItsWords) {
  WriteFile(Work() / "data.csv", "a,b\n1,2\n");
  ASSERT_EQ(Dataset({"import", "data.csv", "set.dat"}).IntStatus, 0);
  fs::create_symlink("loop2", Work() / "loop1");
  fs::create_symlink("loop1", Work() / "loop2");
  const std::string StrLong(300, 'n');
  const std::string STR_LOOP = "Too many levels of symbolic links";
  const std::string STR_LONG = "File name too long";
  const struct {
    std::vector<std::string> DyaArgs;  // of dataset, or of blendrows after "blendrows"
    std::string StrErr;
  } Cases[] = {
      {{"import", "--label", "b", "data.csv", "loop1"}, "dataset: cannot create the folder loop1: " + STR_LOOP},
      {{"import", "--label", "b", "data.csv", "loop1/classes"}, "dataset: cannot create the folder loop1/classes: " + STR_LOOP},
      {{"import", "data.csv", "loop1/x.dat"}, "dataset: cannot create loop1/x.dat: " + STR_LOOP},
      {{"export", "set.dat", "loop1"}, "dataset: cannot create loop1: " + STR_LOOP},
      {{"info", "loop1"}, "dataset: cannot read loop1: " + STR_LOOP},
      {{"split", "set.dat", "1", "loop1"}, "dataset: cannot create loop1: " + STR_LOOP},
      {{"folds", "2", "set.dat", "loop1"}, "dataset: cannot create the folder loop1: " + STR_LOOP},
      {{"mix", "--label", "b", "data.csv", "loop1"}, "dataset: cannot create loop1: " + STR_LOOP},
      {{"blendrows", "1", "set.dat", "1", "loop1"}, "blendrows: cannot create loop1: " + STR_LOOP},
      {{"import", "--label", "b", "data.csv", StrLong}, "dataset: cannot create the folder " + StrLong + ": " + STR_LONG},
      {{"import", "data.csv", StrLong + ".dat"}, "dataset: cannot create " + StrLong + ".dat: " + STR_LONG},
      {{"info", StrLong}, "dataset: cannot read " + StrLong + ": " + STR_LONG},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.DyaArgs[0] + " " + Case.DyaArgs.back());
    const bool BlnBlendrows = Case.DyaArgs[0] == "blendrows";
    const TRun Run = BlnBlendrows ? Scratch.Run(std::vector<std::string>(Case.DyaArgs.begin() + 1, Case.DyaArgs.end()))
                                  : Dataset(Case.DyaArgs);
    EXPECT_EQ(Run.IntStatus, 1);
    EXPECT_EQ(Run.StrErr, Case.StrErr + "\n");
  }
}

}  // namespace
