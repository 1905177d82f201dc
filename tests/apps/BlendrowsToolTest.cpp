// End-to-end tests of the blendrows tool: the built program is run in a
// scratch folder with real files, and its messages, exit status and output
// file are checked as a user would see them.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Working/Common/Random.h"
#include "Working/DataObject/Data.h"
#include "Working/DataTools/DataManip/DataManip.h"
#include "Working/FileHandler/FileTools.h"
#include "tests/apps/ToolRun.h"

namespace {

using toolrun::ReadFile;
using toolrun::TLimits;
using toolrun::TRun;
using toolrun::TScratch;
using toolrun::WriteFile;

// Compared byte for byte with standard error. The help text opens with a different usage line, one
// that lists the options, so the two are tested apart.
const std::string STR_USAGE_LINE =
    "Usage: blendrows #classes file1..fileN rows1..rowsN DestinationFile\n";
const std::string STR_TRY_LINE = "Try 'blendrows --help' for more information.\n";

std::string Example(const char* StrPath) {
  return std::string(BLENDROWS_SOURCE_DIR) + "/examples/" + StrPath;
}

// A data-set file as the library writes it, with the given row lines.
std::string DataSetText(int NdxInputs, const std::string& StrExpected,
                        const std::vector<std::string>& DyaRows,
                        const std::string& StrGenerated = "0", const std::string& StrErrors = "0") {
  std::string StrText = "[FormatVersion = 1.0]\n\n[DataSet]\n[Rows = " +
                        std::to_string(DyaRows.size()) + "]\n[Inputs = " +
                        std::to_string(NdxInputs) + "]\n[ExpectedOutputs = " + StrExpected +
                        "]\n[GeneratedOutputs = " + StrGenerated + "]\n[Error = " + StrErrors +
                        "]\n\n[Data]\n";
  for (const std::string& StrRow : DyaRows) StrText += StrRow + "\n";
  // With no rows, [~Data] follows [Data] directly, which is what an empty mix is expected to look
  // like.
  return StrText + "[~Data]\n\n[~DataSet]\n";
}

// NdxRows rows of two inputs (NdxFirst + r, r) and one output NdxClass.
std::string NumberedClass(int NdxRows, int NdxFirst, int NdxClass) {
  // NumberedClass(3, 100, 0) gives the rows "100 0   0 ", "101 1   0 " and "102 2   0 ". The first
  // input therefore names the row, and also its class as long as the ranges of the classes do not
  // overlap.
  std::vector<std::string> DyaRows;
  for (int NdxRow = 0; NdxRow < NdxRows; ++NdxRow) {
    DyaRows.push_back(std::to_string(NdxFirst + NdxRow) + " " + std::to_string(NdxRow) + "   " +
                      std::to_string(NdxClass) + " ");
  }
  return DataSetText(2, "1", DyaRows);
}

// LoadDataSet hands its result out through a raw pointer; the unique_ptr takes it over before the
// status is checked, so it is released on either path. A failed load is recorded without ending
// the test, and the caller gets whatever the loader left, which is null if it set nothing.
std::unique_ptr<Data> Load(const std::filesystem::path& PthFile) {
  FileTools Files;
  Data* PtrDatLoaded = nullptr;
  const int IntStatus = Files.LoadDataSet(PthFile.c_str(), &PtrDatLoaded);
  std::unique_ptr<Data> PtrDat(PtrDatLoaded);
  EXPECT_EQ(IntStatus, SUCCESS) << PthFile;
  return PtrDat;
}

// Copies the inputs of one row into a vector, column by column, so that rows can be compared and
// kept in sets. NdxSlot is passed on unchecked and has to lie below the row count.
std::vector<double> InputsOf(Data& Dat, int NdxSlot) {
  std::vector<double> DyaInputs(static_cast<std::size_t>(Dat.MbrNdxInputs));
  for (int NdxColumn = 0; NdxColumn < Dat.MbrNdxInputs; ++NdxColumn) {
    Dat.GetInputDatum(NdxSlot, NdxColumn, &DyaInputs[static_cast<std::size_t>(NdxColumn)]);
  }
  return DyaInputs;
}

// Gives "?" for a row without a label list or with any number of labels but one. That matches
// neither class name, so such a row drops out of the per-class counts and the balanced-mix test
// fails on them.
std::string LabelOf(Data& Dat, int NdxSlot) {
  TLabelList* PtrLabels = nullptr;
  Dat.GetLabels(NdxSlot, &PtrLabels);
  if (PtrLabels == nullptr || PtrLabels->MbrNdxLabels != 1) return "?";
  return PtrLabels->MbrDyaLabels[0].MbrStrName;
}

// GoogleTest builds a new fixture for each test, so files written by one test are not seen by the
// next, and a test that needs the two classes has to call WriteClasses itself.
class BlendrowsToolTest : public ::testing::Test {
 protected:
  // Two small classes that mix: a.dat (3 rows) and b.dat (4 rows).
  void WriteClasses() {
    // First inputs run from 100 to 102 here and from 200 to 203 in b.dat. The sizes differ on
    // purpose of the limits: 4 rows are one too many for a.dat and exactly all of b.dat.
    WriteFile(Scratch.Work() / "a.dat", NumberedClass(3, 100, 0));
    WriteFile(Scratch.Work() / "b.dat", NumberedClass(4, 200, 1));
  }

  TScratch Scratch;
};

// ---- The command line.

TEST_F(BlendrowsToolTest, ShortCommandLinesGiveTheUsageLineFirst) {
  // Each case pairs the arguments with the explanation expected between the usage line and the
  // hint; where it is empty the two stand next to each other. N classes take N names, N counts and
  // a destination, 2N + 1 words: 5 for 2 classes, and 4294967295 for 2147483647, a sum that does
  // not fit a signed 32-bit integer and so needs wider arithmetic.
  const std::vector<std::pair<std::vector<std::string>, std::string>> DyaCases = {
      {{}, ""},
      {{"2"}, ""},
      {{"--seed", "5", "2"}, ""},  // options do not count as words
      {{"--", "2"}, ""},
      {{"2", "a.dat", "b.dat", "1", "1"},  // no destination: a count where it would be
       "blendrows: 2 classes take 5 words after the class count (the file names, the row counts and the "
       "destination), but 4 follow\nblendrows: 4 words give one row count for all classes and a destination, but "
       "the last, '1', is a row count (a file of that name is ./1)\n"},
      {{"2147483647", "a.dat", "b.dat"},
       "blendrows: 2147483647 classes take 4294967295 words after the class count (the file names, the row "
       "counts and the destination), but 2 follow\n"},
      {{"1", "a.dat"},
       "blendrows: 1 class takes 3 words after the class count (the file name, the row count and the "
       "destination), but 1 follows\n"},
      // A single word that is an option is as short a command line, whatever is wrong with it.
      {{"-v"}, "blendrows: unknown option -v\n"},
      {{"--x=1"}, "blendrows: unknown option --x=1\n"},
      {{"--seed"}, "blendrows: --seed needs a value, a whole number from 0 to 4294967295\n"},
      {{"--seed=x"}, "blendrows: --seed needs a whole number from 0 to 4294967295, not 'x'\n"},
  };
  for (const auto& [DyaArgs, StrExplained] : DyaCases) {
    SCOPED_TRACE(::testing::PrintToString(DyaArgs));
    const TRun Run = Scratch.Run(DyaArgs);
    EXPECT_EQ(Run.IntStatus, 1);
    EXPECT_EQ(Run.StrErr, STR_USAGE_LINE + StrExplained + STR_TRY_LINE);
    EXPECT_EQ(Run.StrOut, "");
    // This test writes no class files, so the folder starts empty. The complaints are about the
    // words and not about a missing a.dat, which shows that the words are judged before a file is
    // opened.
    EXPECT_TRUE(Scratch.Listing().empty());
  }
}

// The mistakes that once ran with counts nobody meant: each is refused with
// the word and its place, before any file is read or written.
TEST_F(BlendrowsToolTest, MisplacedOrMistypedWordsAreRefusedNamingTheWord) {
  WriteClasses();
  WriteFile(Scratch.Work() / "c.dat", NumberedClass(2, 300, 2));
  // The refused word, in quotes, goes between these two pieces, which stay the same for all the
  // count cases of class 1.
  const std::string StrNotWhole = "blendrows: the row count for class 1 (a.dat) must be a whole number, not ";
  const std::string StrForms = " (or a percentage such as 20%, all, min, max or upto:N)";
  // A word's place decides what it is taken for. In "2 a.dat b.dat out.dat 1 1" five words follow
  // the class count, as many as needed, so out.dat lands where the first row count belongs. In "2
  // a.dat b.dat c.dat 1 1 1 out.dat" seven follow: c.dat and 1 become the counts, the next 1 the
  // destination and the one after it the surplus word. The surplus is reported there, although
  // c.dat is no count either, so that check has to come first.
  const std::vector<std::pair<std::vector<std::string>, std::string>> DyaCases = {
      // The destination before the counts.
      {{"2", "a.dat", "b.dat", "out.dat", "1", "1"}, StrNotWhole + "'out.dat'" + StrForms},
      {{"2", "a.dat", "b.dat", "10k", "1", "out.dat"}, StrNotWhole + "'10k'" + StrForms},
      {{"2", "a.dat", "b.dat", "1e3", "1", "out.dat"}, StrNotWhole + "'1e3'" + StrForms},
      {{"2", "a.dat", "b.dat", "ten", "1", "out.dat"}, StrNotWhole + "'ten'" + StrForms},
      {{"2", "a.dat", "b.dat", "-1", "1", "out.dat"}, StrNotWhole + "'-1'" + StrForms},
      {{"2", "a.dat", "b.dat", "+-1", "1", "out.dat"}, StrNotWhole + "'+-1'" + StrForms},
      {{"2", "a.dat", "b.dat", "5.0", "1", "out.dat"}, StrNotWhole + "'5.0'" + StrForms},
      {{"2", "a.dat", "b.dat", "1.5", "1", "out.dat"}, StrNotWhole + "'1.5'" + StrForms},
      {{"2", "a.dat", "b.dat", "", "1", "out.dat"}, StrNotWhole + "''" + StrForms},
      {{"2", "a.dat", "b.dat", "1", "2 2", "out.dat"},
       "blendrows: the row count for class 2 (b.dat) must be a whole number, not '2 2'" + StrForms},
      {{"2", "a.dat", "b.dat", "1", "99999999999", "out.dat"},
       "blendrows: the row count for class 2 (b.dat) is too large: '99999999999' (at most 2147483647)"},
      // A class count one too low leaves words after the destination.
      {{"2", "a.dat", "b.dat", "c.dat", "1", "1", "1", "out.dat"},
       "blendrows: unexpected word '1' after the destination '1' (2 classes take 2 file names, 2 row counts "
       "and a destination; is the class count right?)"},
      {{"2", "a.dat", "b.dat", "1", "1", "out.dat", "extra"},
       "blendrows: unexpected word 'extra' after the destination 'out.dat' (2 classes take 2 file names, 2 row "
       "counts and a destination; is the class count right?)"},
      {{"-1", "out.dat"}, "blendrows: the class count must be a whole number, not '-1'"},
      {{"2x", "a.dat", "b.dat", "1", "1", "out.dat"}, "blendrows: the class count must be a whole number, not '2x'"},
      {{"99999999999", "out.dat"}, "blendrows: the class count is too large: '99999999999'"},
      {{"1", "a.dat", "1", "out.dat", "extra"},
       "blendrows: unexpected word 'extra' after the destination 'out.dat' (1 class takes 1 file name, 1 row "
       "count and a destination; is the class count right?)"},
  };
  // Taken once, after the class files are written: no case may add or remove a file, so all of
  // them are held against the same list.
  const std::vector<std::string> DyaBefore = Scratch.Listing();
  for (const auto& [DyaArgs, StrProblem] : DyaCases) {
    SCOPED_TRACE(::testing::PrintToString(DyaArgs));
    const TRun Run = Scratch.Run(DyaArgs);
    EXPECT_EQ(Run.IntStatus, 1);
    // The problem comes first here and the usage line second, the reverse of the order for command
    // lines that are too short.
    EXPECT_EQ(Run.StrErr, StrProblem + "\n" + STR_USAGE_LINE + STR_TRY_LINE);
    EXPECT_EQ(Run.StrOut, "");
    EXPECT_EQ(Scratch.Listing(), DyaBefore);
  }
  // Blanks around a count are no mistake, nor is a plus sign, nor -0.
  const TRun Blanks = Scratch.Run({" 2 ", "a.dat", "b.dat", "\t1", "2 ", "out.dat"});
  EXPECT_EQ(Blanks.IntStatus, 0) << Blanks.StrErr;
  // 1 row of a.dat and 2 of b.dat: the total of 3 shows that the counts were read without their
  // blanks.
  EXPECT_EQ(Load(Scratch.Work() / "out.dat")->MbrNdxRows, 3);
  const TRun Signs = Scratch.Run({"--seed", "+7", "+2", "a.dat", "b.dat", "+2", "-0", "signs.dat"});
  ASSERT_EQ(Signs.IntStatus, 0) << Signs.StrErr;
  ASSERT_EQ(Scratch.Run({"--seed", "7", "2", "a.dat", "b.dat", "2", "0", "plain.dat"}).IntStatus, 0);
  EXPECT_EQ(Load(Scratch.Work() / "signs.dat")->MbrNdxRows, 2);
  // The row total cannot show that "+7" was taken as seed 7. Equal bytes can, since the second run
  // spells the same seed and counts plainly.
  EXPECT_EQ(ReadFile(Scratch.Work() / "signs.dat"), ReadFile(Scratch.Work() / "plain.dat"));
}

// A class count that holds no number has always stood for no classes, which
// the mix refuses before any file is read: that refusal comes first, then
// the word is named. A count that holds a number ("2x", "-1") is refused as
// above.
TEST_F(BlendrowsToolTest, AClassCountThatHoldsNoNumberIsRefusedAsNoClasses) {
  WriteClasses();
  // The same three lines that class counts of 0 and 1 give in the test of the mixing errors; here
  // the complaint about the word follows them.
  const std::string StrNoClasses = "Insufficient number of classes\nBad Parameter\nTDataManip::Blendrows\n";
  // The second member is the word expected in quotes. "--" ends the options and is itself dropped,
  // so "--help" lands in the place of the class count instead of printing the help. "0.5" is in
  // this group despite its digits, unlike "2x".
  const std::vector<std::pair<std::vector<std::string>, std::string>> DyaCases = {
      {{"abc", "out.dat"}, "abc"},
      {{"--", "--help", "out.dat"}, "--help"},
      {{"", "a.dat", "b.dat", "1", "1", "out.dat"}, ""},
      {{"0.5", "a.dat", "1", "out.dat"}, "0.5"},
  };
  const std::vector<std::string> DyaBefore = Scratch.Listing();
  for (const auto& [DyaArgs, StrWord] : DyaCases) {
    SCOPED_TRACE(::testing::PrintToString(DyaArgs));
    const TRun Run = Scratch.Run(DyaArgs);
    EXPECT_EQ(Run.IntStatus, 1);
    EXPECT_EQ(Run.StrErr, StrNoClasses + "blendrows: the class count must be a whole number, not '" + StrWord + "'\n" +
                              STR_USAGE_LINE + STR_TRY_LINE);
    EXPECT_EQ(Run.StrOut, "");
    EXPECT_EQ(Scratch.Listing(), DyaBefore);
  }
}

// A destination that is one of the classes would replace it with the mix:
// refused by what the file is, whatever name it goes by.
TEST_F(BlendrowsToolTest, ADestinationThatIsAClassFileIsRefused) {
  WriteClasses();
  // The links cover two ways of naming one file. A symbolic link can be followed to b.dat, but a
  // hard link is an equal second entry for the same file, so no comparison of paths would tell
  // that hard.dat and a.dat are one; that takes the file's identity.
  std::filesystem::create_symlink("b.dat", Scratch.Work() / "link.dat");
  std::filesystem::create_hard_link(Scratch.Work() / "a.dat", Scratch.Work() / "hard.dat");
  // Kept from before the runs and compared once at the end, so that a write reaching a class file
  // under any of its names would show.
  const std::string StrA = ReadFile(Scratch.Work() / "a.dat");
  const std::string StrB = ReadFile(Scratch.Work() / "b.dat");
  const std::string StrRefusal = "; the mix would replace it: name another destination\n";
  // Messages repeat both names as they were typed: in the last case the class is called hard.dat
  // and the destination a.dat, although they are the same file.
  const std::vector<std::pair<std::vector<std::string>, std::string>> DyaCases = {
      {{"2", "a.dat", "b.dat", "1", "1", "a.dat"}, "the destination a.dat is the file of class 1 (a.dat)"},
      {{"2", "a.dat", "b.dat", "1", "1", "./b.dat"}, "the destination ./b.dat is the file of class 2 (b.dat)"},
      {{"2", "a.dat", "b.dat", "1", "1", "link.dat"}, "the destination link.dat is the file of class 2 (b.dat)"},
      {{"2", "hard.dat", "b.dat", "1", "1", "a.dat"}, "the destination a.dat is the file of class 1 (hard.dat)"},
  };
  for (const auto& [DyaArgs, StrWhat] : DyaCases) {
    SCOPED_TRACE(::testing::PrintToString(DyaArgs));
    const std::vector<std::string> DyaBefore = Scratch.Listing();
    const TRun Run = Scratch.Run(DyaArgs);
    EXPECT_EQ(Run.IntStatus, 1);
    EXPECT_EQ(Run.StrErr, "blendrows: " + StrWhat + StrRefusal);
    EXPECT_EQ(Scratch.Listing(), DyaBefore);
  }
  // Standard output that is a class file, as "> a.dat" makes it.
  const std::string StrCommand = "cd '" + Scratch.Work().string() + "' && " + BLENDROWS_TOOL_PATH +
                                 " 2 a.dat b.dat 1 1 - >> a.dat 2>err.txt";
  // The command appends with ">>" because the shell would empty a.dat on ">" before the tool
  // starts, leaving neither a class to load nor a content to compare. The status only tells that
  // the command failed; the text in err.txt tells that it failed for the right reason.
  EXPECT_NE(std::system(StrCommand.c_str()), 0);
  EXPECT_EQ(ReadFile(Scratch.Work() / "err.txt"),
            "blendrows: the destination (standard output) is the file of class 1 (a.dat)" + StrRefusal);
  EXPECT_EQ(ReadFile(Scratch.Work() / "a.dat"), StrA);
  EXPECT_EQ(ReadFile(Scratch.Work() / "b.dat"), StrB);
}

TEST_F(BlendrowsToolTest, BadOptionsAreNamed) {
  WriteClasses();
  // The range ends at 4294967295, the largest 32-bit unsigned value, so 4294967296 below is the
  // first number past it.
  const std::string StrSeedRange = "--seed needs a whole number from 0 to 4294967295, not '";
  // A missing value and an empty one are told apart. "--seed" as the last word has nothing after
  // it and "needs a value"; "--seed" followed by an empty word has a value that is no number, and
  // the message ends in two quotes with nothing between them. The option takes the next word
  // whatever it looks like, as with x1.
  const std::vector<std::pair<std::vector<std::string>, std::string>> DyaCases = {
      {{"--frobnicate", "2", "a.dat", "b.dat", "1", "1", "out.dat"},
       "blendrows: unknown option --frobnicate\n"},
      {{"2", "a.dat", "--seed"}, "blendrows: --seed needs a value, a whole number from 0 to 4294967295\n"},
      {{"--seed", "x1", "2", "a.dat", "b.dat", "1", "1", "out.dat"},
       "blendrows: " + StrSeedRange + "x1'\n"},
      {{"--seed", "4294967296", "2", "a.dat", "b.dat", "1", "1", "out.dat"},
       "blendrows: " + StrSeedRange + "4294967296'\n"},
      {{"--seed=-1", "2", "a.dat", "b.dat", "1", "1", "out.dat"},
       "blendrows: " + StrSeedRange + "-1'\n"},
      {{"--seed", "", "2", "a.dat", "b.dat", "1", "1", "out.dat"}, "blendrows: " + StrSeedRange + "'\n"},
  };
  for (const auto& [DyaArgs, StrMessage] : DyaCases) {
    SCOPED_TRACE(::testing::PrintToString(DyaArgs));
    const TRun Run = Scratch.Run(DyaArgs);
    EXPECT_EQ(Run.IntStatus, 1);
    EXPECT_EQ(Run.StrErr, StrMessage + STR_USAGE_LINE + STR_TRY_LINE);
    EXPECT_FALSE(std::filesystem::exists(Scratch.Work() / "out.dat"));
  }
}

TEST_F(BlendrowsToolTest, HelpAndVersionGoToStandardOutput) {
  // The first list spells out its type, from which the type of the elements is deduced; the bare
  // braces after it are converted to that type. The last two command lines have too few words for
  // a mix, and still give the help with status 0, so the request for help goes before the count of
  // words.
  for (const std::vector<std::string>& DyaArgs :
       {std::vector<std::string>{"--help"}, {"-h"}, {"--seed", "3", "--help", "2"}, {"2", "a.dat", "-h"}}) {
    SCOPED_TRACE(::testing::PrintToString(DyaArgs));
    const TRun Run = Scratch.Run(DyaArgs);
    EXPECT_EQ(Run.IntStatus, 0);
    EXPECT_EQ(Run.StrErr, "");
    // The usage line shows the options.
    EXPECT_EQ(Run.StrOut.rfind("Usage: blendrows [--seed N] [--verbose] [--progress | --quiet]\n", 0), 0u)
        << Run.StrOut;
    for (const char* StrWord : {"#classes", "file1..fileN", "rows1..rowsN", "DestinationFile", "--seed N",
                                "--verbose", "--progress", "--quiet", "-h, --help", "--version", "Exit status"}) {
      EXPECT_NE(Run.StrOut.find(StrWord), std::string::npos) << StrWord;
    }
  }
  const TRun Version = Scratch.Run({"--version"});
  EXPECT_EQ(Version.IntStatus, 0);
  EXPECT_EQ(Version.StrErr, "");
  // FullMatch has to cover the whole output, the line end included. The three numbers are left
  // open so that a new version number does not break the test.
  EXPECT_TRUE(::testing::internal::RE::FullMatch(Version.StrOut, "blendrows [0-9]+\\.[0-9]+\\.[0-9]+\n"))
      << Version.StrOut;
}

TEST_F(BlendrowsToolTest, OptionsStandAnywhereBeforeTheDoubleDash) {
  WriteClasses();
  // All three command lines ask for the same seed, classes and counts, so the files must be equal.
  // In the second one the option stands between two file names, and its value 9 must not be
  // counted as a word.
  const std::vector<std::pair<std::vector<std::string>, std::string>> DyaCases = {
      {{"--seed", "9", "2", "a.dat", "b.dat", "2", "3", "first.dat"}, "first.dat"},
      {{"2", "a.dat", "--seed", "9", "b.dat", "2", "3", "second.dat"}, "second.dat"},
      {{"2", "a.dat", "b.dat", "2", "3", "third.dat", "--seed=9", "--quiet"}, "third.dat"},
  };
  std::vector<std::string> DyaResults;
  for (const auto& [DyaArgs, StrDestination] : DyaCases) {
    SCOPED_TRACE(::testing::PrintToString(DyaArgs));
    const TRun Run = Scratch.Run(DyaArgs);
    EXPECT_EQ(Run.IntStatus, 0) << Run.StrErr;
    EXPECT_EQ(Run.StrErr, "");
    DyaResults.push_back(ReadFile(Scratch.Work() / StrDestination));
  }
  // Files that could not be read come back as empty texts, which would equal each other; this
  // keeps the two comparisons below from passing on nothing.
  ASSERT_FALSE(DyaResults[0].empty());
  EXPECT_EQ(DyaResults[1], DyaResults[0]);
  EXPECT_EQ(DyaResults[2], DyaResults[0]);
  // After "--" every word is a name or a count, even one that looks like an
  // option: here a destination, and then a word too many.
  const TRun Named = Scratch.Run({"--seed", "9", "2", "a.dat", "b.dat", "2", "3", "--", "--seed"});
  // The first --seed is the option with the value 9. The second stands behind "--" and is the
  // fifth word after the class count, so it names the destination.
  EXPECT_EQ(Named.IntStatus, 0) << Named.StrErr;
  EXPECT_EQ(ReadFile(Scratch.Work() / "--seed"), DyaResults[0]);
  const TRun Extra = Scratch.Run({"--", "2", "a.dat", "b.dat", "2", "3", "fourth.dat", "--seed"});
  EXPECT_EQ(Extra.IntStatus, 1);
  EXPECT_NE(Extra.StrErr.find("unexpected word '--seed' after the destination 'fourth.dat'"), std::string::npos)
      << Extra.StrErr;
  EXPECT_FALSE(std::filesystem::exists(Scratch.Work() / "fourth.dat"));
}

// ---- Class files that cannot be used.

TEST_F(BlendrowsToolTest, UnreadableOrRefusedClassFilesStopTheLoading) {
  WriteClasses();
  // A file with generated outputs is refused by the reader in the same words.
  WriteFile(Scratch.Work() / "generated.dat", DataSetText(2, "1", {"1 2  0  1  0.5 "}, "1", "1"));
  std::filesystem::create_directory(Scratch.Work() / "folder.dat");
  // A copy of a class file that loads, so that nothing but its mode can be the cause of a refusal.
  WriteFile(Scratch.Work() / "locked.dat", ReadFile(Scratch.Work() / "a.dat"));
  std::filesystem::permissions(Scratch.Work() / "locked.dat", std::filesystem::perms::none);
  const bool BlnRoot = ::geteuid() == 0;  // root reads a file of mode 000
  const std::string StrNoFile = "No such file or directory";
  // Two files are missing in the first case and only missing.dat is expected in the message, which
  // fixes the order of loading as that of the command line. An empty StrReason marks a case that
  // does not apply to the user running the test.
  const struct {
    std::vector<std::string> DyaArgs;
    std::string StrFile;
    std::string StrReason;
  } Cases[] = {
      {{"3", "a.dat", "missing.dat", "absent.dat", "1", "1", "1", "out.dat"}, "missing.dat", StrNoFile},
      {{"2", "nowhere/a.dat", "b.dat", "1", "1", "out.dat"}, "nowhere/a.dat", StrNoFile},
      {{"2", "a.dat", "generated.dat", "1", "1", "out.dat"}, "generated.dat",
       "holds generated outputs; a class file holds inputs and expected outputs only"},
      {{"2", "folder.dat", "b.dat", "1", "1", "out.dat"}, "folder.dat", "Is a directory"},
      {{"2", "a.dat", "locked.dat", "1", "1", "out.dat"}, "locked.dat", BlnRoot ? "" : "Permission denied"},
      // The class count is checked by the mixing, after loading.
      {{"1", "missing.dat", "10", "out.dat"}, "missing.dat", StrNoFile},
  };
  for (const auto& Case : Cases) {
    // Only the locked file has an empty reason, and only for root, who can open it whatever its
    // mode; there is then no refusal to check.
    if (Case.StrReason.empty()) continue;
    SCOPED_TRACE(::testing::PrintToString(Case.DyaArgs));
    const TRun Run = Scratch.Run(Case.DyaArgs);
    EXPECT_EQ(Run.IntStatus, 1);
    // Loading stops at the first file that fails: its line, then why.
    EXPECT_EQ(Run.StrErr, "Unable to open data file " + Case.StrFile + "\nblendrows: " + Case.StrFile + ": " +
                              Case.StrReason + "\n");
    EXPECT_FALSE(std::filesystem::exists(Scratch.Work() / "out.dat"));
  }
}

TEST_F(BlendrowsToolTest, MalformedClassFilesNameTheFileAndThePlace) {
  WriteClasses();
  const std::string StrGood = NumberedClass(2, 1, 0);
  std::string StrBadValue = StrGood;
  StrBadValue.replace(StrBadValue.find("\n2 1"), 4, "\n2 x");
  std::string StrPromisesMore = StrGood;
  StrPromisesMore.replace(StrPromisesMore.find("[Rows = 2]"), 10, "[Rows = 3]");
  const std::vector<std::pair<std::string, std::string>> DyaCases = {
      {"not a data set\n", "1:1: [DATASET] expected"},
      // The reader's line, then the row count's story on a line of its own.
      {StrPromisesMore, "13:1: Token (number) expected\nblendrows: bad.dat: the header's [Rows = 3] promises 3 rows, "
                        "but the data block ends after 2 whole rows"},
      {StrBadValue, "12:3: number-expected"},
      {StrGood.substr(0, StrGood.find("[~Data]")), "13:1: Unexpected end of file"},
  };
  for (const auto& [StrText, StrPlace] : DyaCases) {
    SCOPED_TRACE(StrPlace);
    WriteFile(Scratch.Work() / "bad.dat", StrText);
    const TRun Run = Scratch.Run({"2", "a.dat", "bad.dat", "1", "1", "out.dat"});
    EXPECT_EQ(Run.IntStatus, 1);
    EXPECT_EQ(Run.StrErr, "blendrows: bad.dat:" + StrPlace + "\n");
    EXPECT_FALSE(std::filesystem::exists(Scratch.Work() / "out.dat"));
  }
}

// ---- Errors of the mixing, and what a failed run leaves.

TEST_F(BlendrowsToolTest, MixingErrorsPrintTheirThreeLinesAndLeaveTheDestination) {
  WriteClasses();
  // One row is enough, as one is asked for. The third input column is then the only thing that can
  // be refused.
  WriteFile(Scratch.Work() / "wide.dat", DataSetText(3, "1", {"1 2 3  0 "}));
  const std::string StrClasses = "Insufficient number of classes\nBad Parameter\nTDataManip::Blendrows\n";
  const std::string StrRows = "Insufficient rows\nBad Parameter\nTDataManip::GetFirstRows\n";
  // Asking for all 3 rows of a.dat is allowed, so with the counts 3 and 5 the refusal falls on
  // class 2, which holds 4. Only the counts 4 and 1 make class 1 the culprit.
  const std::vector<std::pair<std::vector<std::string>, std::string>> DyaCases = {
      {{"1", "a.dat", "10", "out.dat"}, StrClasses + "blendrows: 1 class given; a mix takes at least 2\n"},
      {{"0", "out.dat"}, StrClasses + "blendrows: 0 classes given; a mix takes at least 2\n"},
      {{"2", "a.dat", "b.dat", "4", "1", "out.dat"},
       StrRows + "blendrows: class 1 (a.dat) holds 3 rows; 4 were asked for\n"},
      {{"2", "a.dat", "b.dat", "3", "5", "out.dat"},
       StrRows + "blendrows: class 2 (b.dat) holds 4 rows; 5 were asked for\n"},
      {{"2", "a.dat", "wide.dat", "1", "1", "out.dat"},
       "Column counts differ between data sets\nBad Parameter\nTDataManip::Blendrows\n"
       "blendrows: class 2 (wide.dat) has 3 inputs and 1 expected output, but class 1 (a.dat) has 2 inputs "
       "and 1 expected output; the classes of a mix have the same columns\n"},
  };
  for (const auto& [DyaArgs, StrLines] : DyaCases) {
    SCOPED_TRACE(::testing::PrintToString(DyaArgs));
    // Written anew for each case, so that one case spoiling the file does not fail the ones after
    // it. The listing is taken afterwards and therefore includes out.dat.
    WriteFile(Scratch.Work() / "out.dat", "precious\n");
    const std::vector<std::string> DyaBefore = Scratch.Listing();
    const TRun Run = Scratch.Run(DyaArgs);
    EXPECT_EQ(Run.IntStatus, 1);
    EXPECT_EQ(Run.StrErr, StrLines);
    EXPECT_EQ(Run.StrOut, "");
    EXPECT_EQ(ReadFile(Scratch.Work() / "out.dat"), "precious\n");
    EXPECT_EQ(Scratch.Listing(), DyaBefore);
  }
}

TEST_F(BlendrowsToolTest, DestinationsThatCannotBeWrittenAreReportedWithTheReason) {
  WriteClasses();
  std::filesystem::create_directory(Scratch.Work() / "taken");
  // The three destinations fail for different reasons: the folder does not exist, a regular file
  // stands where a folder is needed, and the destination itself is a folder.
  const std::vector<std::pair<std::string, std::string>> DyaCases = {
      {"nodir/out.dat", "blendrows: cannot create nodir/out.dat: No such file or directory\n"},
      {"a.dat/out.dat", "blendrows: cannot create a.dat/out.dat: Not a directory\n"},
      {"taken", "blendrows: cannot create taken: Is a directory\n"},
  };
  const std::vector<std::string> DyaBefore = Scratch.Listing();
  for (const auto& [StrDestination, StrMessage] : DyaCases) {
    SCOPED_TRACE(StrDestination);
    const TRun Run = Scratch.Run({"2", "a.dat", "b.dat", "1", "1", StrDestination});
    EXPECT_EQ(Run.IntStatus, 1);
    EXPECT_EQ(Run.StrErr, StrMessage);
    EXPECT_EQ(Scratch.Listing(), DyaBefore);  // no temporary file left behind
    // The listing names only the top level of the folder, so a temporary file left inside "taken"
    // has to be looked for separately.
    EXPECT_TRUE(std::filesystem::is_empty(Scratch.Work() / "taken"));
  }
}

TEST_F(BlendrowsToolTest, AWriteThatFailsHalfWayLeavesTheOldDestination) {
  // The file-size limit makes the writes fail part of the way through a
  // large result, as a full disk would.
  WriteFile(Scratch.Work() / "out.dat", "precious\n");
  TLimits Limits;
  Limits.LngFileSize = 16384;
  // The result is sure to pass the limit: 400 rows of 30 inputs, at no less than a digit and a
  // blank for each value, make 24000 bytes against 16384.
  const TRun Run = Scratch.Run({"--seed", "1", "2", Example("breast_cancer/malignant.dat"),
                                Example("breast_cancer/benign.dat"), "200", "200", "out.dat"},
                               Limits);
  // Passing the file-size limit raises SIGXFSZ, which ends a process by default. No signal and
  // status 1 mean that the tool outlived it, saw the write fail and could report it and tidy up.
  EXPECT_EQ(Run.IntSignal, 0);
  EXPECT_EQ(Run.IntStatus, 1);
  EXPECT_EQ(Run.StrErr, "blendrows: cannot write out.dat: File too large\n");
  EXPECT_EQ(ReadFile(Scratch.Work() / "out.dat"), "precious\n");
  // The class files are read from the examples folder, so out.dat is the only name there may be; a
  // half-written temporary file would show as a second one.
  EXPECT_EQ(Scratch.Listing(), std::vector<std::string>{"out.dat"});
}

TEST_F(BlendrowsToolTest, RunningOutOfMemoryIsReported) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address-space limit leaves no room for the sanitizer's shadow memory";
#else
  // A mix whose 10000 drawn rows of 1000 values need 80 MB, under a 64 MB
  // address space. Only drawn rows are held, so the rows must be real ones.
  std::string StrRow;
  // A value takes two characters, so a row is 2000 bytes and a line end, and the 10000 rows of
  // huge.dat make a file of about 20 MB.
  for (int NdxValue = 0; NdxValue < 1000; ++NdxValue) StrRow += "0 ";
  WriteFile(Scratch.Work() / "huge.dat", DataSetText(1000, "0", std::vector<std::string>(10000, StrRow)));
  // Has the 1000 input columns of huge.dat, as the classes of a mix must, although no row is taken
  // from it.
  WriteFile(Scratch.Work() / "other.dat", DataSetText(1000, "0", {StrRow}));
  TLimits Limits;
  // 64LL << 20 is 67108864 bytes, less than the 80000000 that 10000 rows of 1000 eight-byte values
  // take.
  Limits.LngAddressSpace = 64LL << 20;
  const TRun Run = Scratch.Run({"2", "huge.dat", "other.dat", "10000", "0", "out.dat"}, Limits);
  // An allocation failure that nobody catches would abort the process with a signal; here the tool
  // has to end by itself with status 1.
  EXPECT_EQ(Run.IntSignal, 0);
  EXPECT_EQ(Run.IntStatus, 1);
  EXPECT_EQ(Run.StrErr, "blendrows: out of memory\n");
  EXPECT_FALSE(std::filesystem::exists(Scratch.Work() / "out.dat"));
  // An oversampled count whose plan alone does not fit, made from the
  // headers before any row is read, is told as memory too, never as a file
  // that changed while it was read.
  WriteFile(Scratch.Work() / "another.dat", DataSetText(1000, "0", {StrRow}));
  // Without --oversample a count above the single row held would be refused as insufficient rows.
  // With it the count stands, and even one byte for each of the 100000000 rows would exceed the
  // 67108864 bytes of the limit.
  const TRun Plan = Scratch.Run({"--oversample", "2", "other.dat", "another.dat", "100000000", "1", "out.dat"}, Limits);
  EXPECT_EQ(Plan.IntStatus, 1);
  EXPECT_EQ(Plan.StrErr, "blendrows: out of memory\n");
  EXPECT_FALSE(std::filesystem::exists(Scratch.Work() / "out.dat"));
#endif
}

// ---- Successful runs.

TEST_F(BlendrowsToolTest, ZeroRowCountsTakeNothingFromTheirClass) {
  WriteClasses();
  const TRun Empty = Scratch.Run({"2", "a.dat", "b.dat", "0", "0", "empty.dat"});
  EXPECT_EQ(Empty.IntStatus, 0);
  EXPECT_EQ(Empty.StrErr, "");
  EXPECT_EQ(Empty.StrOut, "");
  // An empty mix is a success and still a whole data set: the header says 0 rows but keeps the 2
  // inputs and 1 output of the class files.
  EXPECT_EQ(ReadFile(Scratch.Work() / "empty.dat"), DataSetText(2, "1", {}));

  const TRun Some = Scratch.Run({"2", "a.dat", "b.dat", "0", "4", "some.dat"});
  ASSERT_EQ(Some.IntStatus, 0) << Some.StrErr;
  std::unique_ptr<Data> PtrDat = Load(Scratch.Work() / "some.dat");
  ASSERT_NE(PtrDat, nullptr);
  ASSERT_EQ(PtrDat->MbrNdxRows, 4);
  // The run has no seed, so the order of the rows is not known. A set ignores the order and still
  // shows a repeated row, since it would then hold fewer than four values.
  std::set<double> DyaFirst;
  for (int NdxSlot = 0; NdxSlot < 4; ++NdxSlot) DyaFirst.insert(InputsOf(*PtrDat, NdxSlot)[0]);
  // Four distinct values from 200 to 203 mean that every row of b.dat was drawn once and that none
  // came from a.dat, whose first inputs start at 100.
  EXPECT_EQ(DyaFirst, (std::set<double>{200, 201, 202, 203}));
}

TEST_F(BlendrowsToolTest, LabelledClassesMixIntoABalancedSet) {
  // The README's example: 200 rows of each Breast Cancer class.
  const std::string StrMalignant = Example("breast_cancer/malignant.dat");
  const std::string StrBenign = Example("breast_cancer/benign.dat");
  const TRun Run = Scratch.Run({"--seed", "1", "2", StrMalignant, StrBenign, "200", "200", "balanced.dat"});
  ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
  EXPECT_EQ(Run.StrErr, "");

  // Holds the inputs of every row of the class files under the label those files give it, so that
  // a drawn row can be looked up by its own label and inputs.
  std::map<std::string, std::set<std::vector<double>>> DyaClassRows;
  for (const std::string& StrFile : {StrMalignant, StrBenign}) {
    std::unique_ptr<Data> PtrDatClass = Load(StrFile);
    ASSERT_NE(PtrDatClass, nullptr);
    for (int NdxSlot = 0; NdxSlot < PtrDatClass->MbrNdxRows; ++NdxSlot) {
      DyaClassRows[LabelOf(*PtrDatClass, NdxSlot)].insert(InputsOf(*PtrDatClass, NdxSlot));
    }
  }
  std::unique_ptr<Data> PtrDat = Load(Scratch.Work() / "balanced.dat");
  ASSERT_NE(PtrDat, nullptr);
  ASSERT_EQ(PtrDat->MbrNdxRows, 400);
  EXPECT_TRUE(PtrDat->MbrBlnLabelled);
  EXPECT_EQ(PtrDat->MbrNdxInputs, 30);
  std::map<std::string, std::set<std::vector<double>>> DyaDrawn;
  // Counts the malignant rows in the first 200 of the 400 slots. Classes laid one after the other
  // would give 200 or 0 and an even mix about 100, so the bounds of 50 and 150 below leave wide
  // room for chance. The seed on the command line makes the count the same on each run.
  int NdxMalignantInFirstHalf = 0;
  for (int NdxSlot = 0; NdxSlot < 400; ++NdxSlot) {
    const std::string StrLabel = LabelOf(*PtrDat, NdxSlot);
    const std::vector<double> DyaInputs = InputsOf(*PtrDat, NdxSlot);
    // Each row carries the label of the class it came from.
    EXPECT_EQ(DyaClassRows[StrLabel].count(DyaInputs), 1u) << StrLabel << " slot " << NdxSlot;
    // The insertion reports false for inputs already seen under that label. Drawing is without
    // repetition, so this holds as long as the drawn rows differ from one another in the class
    // files themselves.
    EXPECT_TRUE(DyaDrawn[StrLabel].insert(DyaInputs).second) << "repeated row in slot " << NdxSlot;
    if (NdxSlot < 200 && StrLabel == "malignant") ++NdxMalignantInFirstHalf;
  }
  // Rows were kept by label, so these sizes confirm both the balance and that 200 different rows
  // were drawn from each class.
  EXPECT_EQ(DyaDrawn["malignant"].size(), 200u);
  EXPECT_EQ(DyaDrawn["benign"].size(), 200u);
  // The pool is shuffled: the classes are interleaved, not one after the other.
  EXPECT_GT(NdxMalignantInFirstHalf, 50);
  EXPECT_LT(NdxMalignantInFirstHalf, 150);
}

TEST_F(BlendrowsToolTest, ASeedRepeatsTheRunByteForByte) {
  WriteClasses();
  const std::vector<std::string> DyaMix = {"2", "a.dat", "b.dat", "3", "2"};
  // The options are taken by value because the words of the mix and the destination are appended
  // to them. They come first on the command line, which is why a call may end its options with
  // "--".
  auto RunInto = [&](std::vector<std::string> DyaOptions, const std::string& StrName) {
    DyaOptions.insert(DyaOptions.end(), DyaMix.begin(), DyaMix.end());
    DyaOptions.push_back(StrName);
    const TRun Run = Scratch.Run(DyaOptions);
    EXPECT_EQ(Run.IntStatus, 0) << Run.StrErr;
    EXPECT_EQ(Run.StrErr, "");
    return ReadFile(Scratch.Work() / StrName);
  };
  const std::string StrFirst = RunInto({"--seed", "42"}, "first.dat");
  EXPECT_EQ(RunInto({"--seed", "42"}, "second.dat"), StrFirst);
  EXPECT_EQ(RunInto({"--seed=42", "--"}, "third.dat"), StrFirst);
  // Taking 3 of 3 and 2 of 4 rows leaves 6 choices in 120 orders, 720 possible files. Two seeds
  // can therefore meet in the same one; 42 and 43 do not, but a change to the generator could call
  // for another seed here.
  EXPECT_NE(RunInto({"--seed", "43"}, "other.dat"), StrFirst);

  // The file is exactly what the library's writer makes of the same mix.
  FileTools Files;
  // Blendrows takes an array of raw pointers, so the array is kept beside the unique_ptrs that own
  // the two data sets. They have to live until the mix is done.
  Data* DyaPtrDatClasses[2] = {nullptr, nullptr};
  ASSERT_EQ(Files.LoadDataSet((Scratch.Work() / "a.dat").c_str(), &DyaPtrDatClasses[0]), SUCCESS);
  std::unique_ptr<Data> PtrDatA(DyaPtrDatClasses[0]);
  ASSERT_EQ(Files.LoadDataSet((Scratch.Work() / "b.dat").c_str(), &DyaPtrDatClasses[1]), SUCCESS);
  std::unique_ptr<Data> PtrDatB(DyaPtrDatClasses[1]);
  const int DyaNdxRows[2] = {3, 2};
  // The generator is not tied to an object, so it is seeded after the loads and directly before
  // the mix; random numbers drawn in between would shift the result away from what --seed 42
  // gives.
  Common::SeedRandom(42);
  Data* PtrDatMixed = nullptr;
  TDataManip::Blendrows(&PtrDatMixed, 2, DyaPtrDatClasses, DyaNdxRows);
  // The mix hands back a data set that the caller releases; the raw pointer is used for saving
  // while this one owns it.
  std::unique_ptr<Data> PtrDatResult(PtrDatMixed);
  const std::filesystem::path PthLibrary = Scratch.Root() / "library.dat";
  ASSERT_EQ(Files.SaveDataSet(PthLibrary.c_str(), PtrDatMixed, nullptr, nullptr), SUCCESS);
  EXPECT_EQ(ReadFile(PthLibrary), StrFirst);
}

TEST_F(BlendrowsToolTest, OneFixedSeedRunIsPinned) {
  // The exact output of one small run. A change here changes what every
  // user's fixed-seed run produces: it must be deliberate.
  const TRun Run = Scratch.Run({"--seed", "1", "2", Example("iris/setosa.dat"),
                                Example("iris/versicolor.dat"), "3", "2", "pinned.dat"});
  ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
  // The three setosa rows come first because seed 1 happens to give that order, not because the
  // classes are kept apart. The column note is inserted after the line end of the [Error = 0]
  // line, so it gets a line of its own before the blank line and [Data]. Blanks inside a column
  // name are written as %20, since plain blanks separate the names.
  std::string StrExpected = DataSetText(4, "Labels", {
      "5.8 4 1.2 0.2   [setosa ] ",
      "5.1 3.8 1.9 0.4   [setosa ] ",
      "5.3 3.7 1.5 0.2   [setosa ] ",
      "5.6 2.9 3.6 1.3   [versicolor ] ",
      "6.8 2.8 4.8 1.4   [versicolor ] ",
  });
  // Both class files note the table's column names: so does the mix.
  StrExpected.insert(StrExpected.find("\n\n[Data]") + 1,
                     "/* columns: sepal%20length%20(cm) sepal%20width%20(cm) petal%20length%20(cm) "
                     "petal%20width%20(cm) [species] */\n");
  EXPECT_EQ(ReadFile(Scratch.Work() / "pinned.dat"), StrExpected);
}

TEST_F(BlendrowsToolTest, LinksAndPipesAsDestinationsStayWhatTheyAre) {
  WriteClasses();
  // The seed makes the result the same for every destination, so the file written first can serve
  // as the expected content for the link and the pipe.
  const std::vector<std::string> DyaMix = {"--seed", "5", "2", "a.dat", "b.dat", "3", "4"};
  auto RunInto = [&](const std::string& StrDestination) {
    std::vector<std::string> DyaArgs = DyaMix;
    DyaArgs.push_back(StrDestination);
    const TRun Run = Scratch.Run(DyaArgs);
    EXPECT_EQ(Run.IntStatus, 0) << Run.StrErr;
    EXPECT_EQ(Run.StrErr, "");
  };
  RunInto("plain.dat");
  const std::string StrExpected = ReadFile(Scratch.Work() / "plain.dat");

  // A symbolic link keeps pointing to its file, which gets the result.
  std::filesystem::create_directory(Scratch.Work() / "real");
  WriteFile(Scratch.Work() / "real" / "target.dat", "old\n");
  std::filesystem::create_symlink("real/target.dat", Scratch.Work() / "link.dat");
  RunInto("link.dat");
  EXPECT_TRUE(std::filesystem::is_symlink(Scratch.Work() / "link.dat"));
  EXPECT_EQ(ReadFile(Scratch.Work() / "real" / "target.dat"), StrExpected);
  // Exactly one entry means that only target.dat is there. The top-level listing at the end would
  // not show a temporary file left beside it in this folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Scratch.Work() / "real"),
                          std::filesystem::directory_iterator()),
            1);

  // A named pipe is written in place, not replaced by a file.
  const std::filesystem::path PthPipe = Scratch.Work() / "pipe";
  ASSERT_EQ(mkfifo(PthPipe.c_str(), 0600), 0);
  // The reader is opened before the tool runs, without blocking, since there is no writer yet.
  // With a reader in place the tool can open the pipe for writing without waiting for one.
  const int NdxReader = open(PthPipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(NdxReader, 0);
  // The tool finishes before anything is read, so the whole result has to fit in the pipe's
  // buffer. Seven short rows and their header are a few hundred bytes; a much larger mix would
  // block here.
  RunInto("pipe");
  std::string StrPiped;
  char DyaChrBlock[4096];
  // The tool has exited and no writer is left, so a read returns 0 once the buffer is empty. Were
  // the pipe still held open, the non-blocking read would fail instead, and the loop would end as
  // well.
  for (ssize_t NdxRead; (NdxRead = read(NdxReader, DyaChrBlock, sizeof DyaChrBlock)) > 0;) {
    StrPiped.append(DyaChrBlock, static_cast<std::size_t>(NdxRead));
  }
  close(NdxReader);
  EXPECT_EQ(StrPiped, StrExpected);
  EXPECT_TRUE(std::filesystem::is_fifo(PthPipe));
  EXPECT_EQ(Scratch.Listing(), (std::vector<std::string>{"a.dat", "b.dat", "link.dat", "pipe",
                                                         "plain.dat", "real"}));
}

TEST_F(BlendrowsToolTest, AClassFileMayBeAPipe) {
  // A pipe delivers its content once: the tool must read it only once.
  WriteClasses();
  const TRun Plain = Scratch.Run({"--seed", "4", "2", "a.dat", "b.dat", "2", "3", "plain.dat"});
  ASSERT_EQ(Plain.IntStatus, 0) << Plain.StrErr;
  // The <(...) form belongs to bash, while std::system uses the plain shell, hence the bash inside
  // the command. Each one hands the tool the name of a pipe. A tool that opened a pipe again for a
  // second pass could wait for ever, and the timeout turns that into a failure.
  const std::string StrCommand = "cd '" + Scratch.Work().string() + "' && timeout 60 bash -c '" +
                                 BLENDROWS_TOOL_PATH +
                                 " --seed 4 2 <(cat a.dat) <(cat b.dat) 2 3 piped.dat' 2>piped.err";
  EXPECT_EQ(std::system(StrCommand.c_str()), 0) << ReadFile(Scratch.Work() / "piped.err");
  EXPECT_EQ(ReadFile(Scratch.Work() / "piped.dat"), ReadFile(Scratch.Work() / "plain.dat"));
}

// "-" is standard input for one class and standard output for the result:
// the same bytes as the files give, in a pipeline both ways; standard input
// cannot stand for two classes, and a refused run writes nothing out.
TEST_F(BlendrowsToolTest, DashIsStandardInputAndStandardOutput) {
  WriteClasses();
  const TRun Plain = Scratch.Run({"--seed", "4", "2", "a.dat", "b.dat", "2", "3", "plain.dat"});
  ASSERT_EQ(Plain.IntStatus, 0) << Plain.StrErr;
  const std::string StrPlain = ReadFile(Scratch.Work() / "plain.dat");
  toolrun::TLimits FromB;
  // Standard input is the file b.dat itself in these runs. The true pipe, which cannot be read
  // twice, comes further down.
  FromB.StrStdin = (Scratch.Work() / "b.dat").string();
  const TRun FromStdin = Scratch.Run({"--seed", "4", "2", "a.dat", "-", "2", "3", "stdin.dat"}, FromB);
  ASSERT_EQ(FromStdin.IntStatus, 0) << FromStdin.StrErr;
  EXPECT_EQ(ReadFile(Scratch.Work() / "stdin.dat"), StrPlain);
  const TRun ToStdout = Scratch.Run({"--seed", "4", "2", "a.dat", "-", "2", "3", "-"}, FromB);
  ASSERT_EQ(ToStdout.IntStatus, 0) << ToStdout.StrErr;
  // Equality with the whole of standard output also shows that nothing else is printed there to
  // get mixed into the data.
  EXPECT_EQ(ToStdout.StrOut, StrPlain);
  // No file called "-" may appear: the dash must not be taken as a name in either place.
  EXPECT_EQ(Scratch.Listing(), (std::vector<std::string>{"a.dat", "b.dat", "plain.dat", "stdin.dat"}));
  // Through a pipe, which is read once as it comes.
  const std::string StrCommand = "cd '" + Scratch.Work().string() + "' && cat b.dat | timeout 60 " + BLENDROWS_TOOL_PATH +
                                 " --seed 4 2 a.dat - 2 3 - > piped.dat 2>piped.err";
  // The status of a pipeline is that of its last command, so this is the tool's own result, or the
  // timeout's if the tool hangs.
  EXPECT_EQ(std::system(StrCommand.c_str()), 0) << ReadFile(Scratch.Work() / "piped.err");
  EXPECT_EQ(ReadFile(Scratch.Work() / "piped.dat"), StrPlain);

  const TRun Twice = Scratch.Run({"--seed", "4", "2", "-", "-", "1", "1", "-"}, FromB);
  EXPECT_EQ(Twice.IntStatus, 1);
  EXPECT_NE(Twice.StrErr.find("standard input"), std::string::npos) << Twice.StrErr;
  EXPECT_EQ(Twice.StrOut, "");
  // Standard input is loaded in full before the refusal, as the 4 rows in the message show.
  // Nothing may reach standard output by then, because it could not be taken back.
  const TRun Refused = Scratch.Run({"--seed", "4", "2", "a.dat", "-", "2", "9", "-"}, FromB);
  EXPECT_EQ(Refused.IntStatus, 1);
  EXPECT_EQ(Refused.StrErr, "Insufficient rows\nBad Parameter\nTDataManip::GetFirstRows\n"
                            "blendrows: class 2 (-) holds 4 rows; 9 were asked for\n");
  EXPECT_EQ(Refused.StrOut, "");
}

TEST_F(BlendrowsToolTest, ANewDestinationGetsTheUmasksModeAReplacedOneKeepsItsOwn) {
  WriteClasses();
  // A new file asks for mode 0666 and loses the bits of the umask: 0666 without 027 is 0640, and
  // without 022 it is 0644.
  for (const auto& [IntUmask, IntMode] : {std::pair{027, 0640}, std::pair{022, 0644}}) {
    SCOPED_TRACE(IntUmask);
    // The second round must create the file too, or it would keep the mode of the first one. In
    // the first round there is nothing to remove, which is no error.
    std::filesystem::remove(Scratch.Work() / "new.dat");
    TLimits Limits;
    Limits.IntUmask = IntUmask;
    const TRun Run = Scratch.Run({"2", "a.dat", "b.dat", "1", "1", "new.dat"}, Limits);
    ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
    struct stat Status {};
    ASSERT_EQ(stat((Scratch.Work() / "new.dat").c_str(), &Status), 0);
    // The mask drops the bits for the file type and keeps the permissions together with the
    // set-user-ID, set-group-ID and sticky bits.
    EXPECT_EQ(Status.st_mode & 07777, static_cast<mode_t>(IntMode));
  }
  // Whatever the umask, a file replaced keeps the mode it had, set-group-ID
  // bit included.
  WriteFile(Scratch.Work() / "out.dat", "old\n");
  // A new file would get 0644 under the umask of 022 set below. None of these modes equals that,
  // so each can only have come from the file that was replaced.
  for (const int IntMode : {0600, 0640, 02750}) {
    SCOPED_TRACE(IntMode);
    ASSERT_EQ(chmod((Scratch.Work() / "out.dat").c_str(), IntMode), 0);
    TLimits Limits;
    Limits.IntUmask = 022;
    const TRun Run = Scratch.Run({"2", "a.dat", "b.dat", "1", "1", "out.dat"}, Limits);
    ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
    struct stat Status {};
    ASSERT_EQ(stat((Scratch.Work() / "out.dat").c_str(), &Status), 0);
    EXPECT_EQ(Status.st_mode & 07777, static_cast<mode_t>(IntMode));
    EXPECT_NE(ReadFile(Scratch.Work() / "out.dat"), "old\n");
    EXPECT_EQ(Scratch.Listing(), (std::vector<std::string>{"a.dat", "b.dat", "new.dat", "out.dat"}));
  }
  // The owner and group stay too, where the process may set them (as root).
  if (::geteuid() == 0) {
    // The numbers need not belong to an account; they only have to differ from the owner a file
    // made by root would get. The mode is not compared in this part, as a change of owner may
    // clear the set-group-ID bit.
    ASSERT_EQ(chown((Scratch.Work() / "out.dat").c_str(), 4321, 4322), 0);
    const TRun Run = Scratch.Run({"2", "a.dat", "b.dat", "1", "1", "out.dat"});
    ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
    struct stat Status {};
    ASSERT_EQ(stat((Scratch.Work() / "out.dat").c_str(), &Status), 0);
    EXPECT_EQ(Status.st_uid, 4321u);
    EXPECT_EQ(Status.st_gid, 4322u);
  }
}

}  // namespace
