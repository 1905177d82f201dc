// The tool's command line read in-process: what each word becomes, which a
// run of the tool shows only through its output. The words are handed over
// as an array of exactly the words given (CommandWords.h).

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "apps/source/Data/blendrows/CommandLine.h"
#include "tests/apps/CommandWords.h"

namespace {

// The counts of a command line as whole numbers, -1 for any other form.
std::vector<int> WholeCounts(const TCommandLine& Command) {
  // -1 cannot pass for a real count: a word such as -3 is refused as a count and -0 reads as 0. A
  // percentage therefore shows as -1 and not as its number, so 20% never compares equal to a plain
  // 20.
  std::vector<int> DyaNdxRows;
  for (const TRowCount& Count : Command.MbrDyaCounts) DyaNdxRows.push_back(Count.MbrIntForm == ROWS_WHOLE ? Count.MbrNdxValue : -1);
  return DyaNdxRows;
}

// What the command line of a run reads as.
struct TRunCase {
  // The words after the program's name; TWords is given that name separately.
  std::vector<std::string> DyaStrArgs;
  // Wider than the seed itself, so that -1 stays apart from every seed. In an unsigned int, -1
  // would turn into 4294967295, which is the largest seed and one of the cases.
  long long LngSeed;  // -1: no seed given
  // Its size is also the class count expected, so a case does not state that number again.
  std::vector<std::string> DyaStrFiles;
  // One entry for each class, in the order of the files; empty when the class count is 0.
  std::vector<int> DyaNdxRows;
  std::string StrDestination;
};

// Each case is split by position once the options are taken out: the class count, that many names,
// that many row counts, the destination. With "2 a --seed 7 b 3 4 out --quiet" that leaves 2, a b,
// 3 4 and out, although the options stand between and after the operands. A class count of 0 takes
// no names and no counts, so the next word is the destination.
TEST(CommandLineTest, RunsTakeTheirCountsNamesAndSeedFromTheRightWords) {
  const TRunCase DyaCases[] = {
      {{"2", "a", "b", "3", "4", "out"}, -1, {"a", "b"}, {3, 4}, "out"},
      {{"--seed=4294967295", "--", "1", "-a", "5", "out"}, 4294967295LL, {"-a"}, {5}, "out"},
      {{"--seed", "0", "--seed", "12", "0", "out"}, 12, {}, {}, "out"},
      // Options anywhere before "--"; after it every word is an operand.
      {{"2", "a", "--seed", "7", "b", "3", "4", "out", "--quiet"}, 7, {"a", "b"}, {3, 4}, "out"},
      {{"1", "a", "5", "--", "--seed"}, -1, {"a"}, {5}, "--seed"},
      {{"--", "0", "--help"}, -1, {}, {}, "--help"},
      // Blanks around a count are allowed; "-" alone is a name.
      {{" 2\t", "-", "b", " 12", "0\n", "-"}, -1, {"-", "b"}, {12, 0}, "-"},
      {{"2", "a", "b", "2147483647", "0007", "out"}, -1, {"a", "b"}, {INT_MAX, 7}, "out"},
      // A plus sign is a plain way to write a number, and -0 is 0, for counts and seeds alike.
      {{"+2", "a", "b", "+3", "-0", "out"}, -1, {"a", "b"}, {3, 0}, "out"},
      {{"--seed", "+5", "1", "a", "+1", "out"}, 5, {"a"}, {1}, "out"},
      {{"--seed=-0", "-0", "out"}, 0, {}, {}, "out"},
  };
  for (const TRunCase& Case : DyaCases) {
    SCOPED_TRACE(::testing::PrintToString(Case.DyaStrArgs));
    // Declared before Command and so destroyed after it: the words are still there for as long as
    // Command is looked at.
    TWords Words("blendrows", Case.DyaStrArgs);
    const TCommandLine Command(Words.Count(), Words.Words());
    // An ASSERT, as the checks below index the file names, and a command line that is not a run
    // has a null pointer there. It leaves the whole test, so later cases are not tried after a
    // failure.
    ASSERT_EQ(Command.MbrIntAction, ACTION_RUN);
    // The flag tells a seed of 0 from no seed: "--seed=-0" must set it, with 0 as the value.
    EXPECT_EQ(Command.MbrBlnSeeded, Case.LngSeed >= 0);
    if (Case.LngSeed >= 0) {
      // Loses nothing, as the seeds in the table lie between 0 and 4294967295. Without a seed the
      // member's value is left unchecked.
      EXPECT_EQ(Command.MbrIntSeed, static_cast<unsigned int>(Case.LngSeed));
    }
    // Must hold before the loop, which uses Command's class count to index the case's own list; a
    // larger count would read past that list's end.
    ASSERT_EQ(Command.MbrNdxClasses, static_cast<int>(Case.DyaStrFiles.size()));
    for (int NdxClass = 0; NdxClass < Command.MbrNdxClasses; ++NdxClass) {
      EXPECT_EQ(Command.MbrDyaStrFiles[NdxClass], Case.DyaStrFiles[static_cast<std::size_t>(NdxClass)]);
    }
    EXPECT_EQ(WholeCounts(Command), Case.DyaNdxRows);
    // The expected side is a std::string, so the texts are compared and not the addresses.
    EXPECT_EQ(Command.MbrStrDestination, Case.StrDestination);
    // A run that reads well has a null problem, not an empty text.
    EXPECT_EQ(Command.MbrStrProblem, nullptr);
  }
}

// The counts beyond whole numbers, one count for every class, and the
// options of the mix beyond Blendrows, read into the run.
TEST(CommandLineTest, CountsAsUsersSayThemAndTheMixsOptionsAreRead) {
  // Without the options, five words follow the class count 3. Three names, three counts and a
  // destination would be 2 * 3 + 1 = 7 words; 3 + 2 = 5 means one count for all the classes, here
  // max.
  TWords Words("blendrows", {"--oversample", "--rest", "test.dat", "--hold-out", "20%", "3", "a", "b", "c", "max", "out"});
  const TCommandLine Command(Words.Count(), Words.Words());
  ASSERT_EQ(Command.MbrIntAction, ACTION_RUN) << Command.MbrStrProblem;
  EXPECT_TRUE(Command.MbrBlnOneCount);
  EXPECT_TRUE(Command.MbrBlnOversample);
  EXPECT_STREQ(Command.MbrStrRest, "test.dat");
  // A percentage is kept as its form and the whole number written, 20, not as a fraction.
  EXPECT_EQ(Command.MbrHeldOut.MbrIntForm, ROWS_PERCENT);
  EXPECT_EQ(Command.MbrHeldOut.MbrNdxValue, 20);
  // The single word max fills an entry for each of the three classes, so the counts can be indexed
  // by class in this form too.
  ASSERT_EQ(Command.MbrDyaCounts.size(), 3u);
  for (const TRowCount& Count : Command.MbrDyaCounts) EXPECT_EQ(Count.MbrIntForm, ROWS_MAX);
  EXPECT_STREQ(Command.MbrStrDestination, "out");

  // Seven words after the class count 3, so each class has its own count. None of these forms
  // needs --oversample, which is left out here.
  TWords Each("blendrows", {"3", "a", "b", "c", "10%", "upto:5", "all", "out"});
  const TCommandLine Forms(Each.Count(), Each.Words());
  ASSERT_EQ(Forms.MbrIntAction, ACTION_RUN) << Forms.MbrStrProblem;
  EXPECT_FALSE(Forms.MbrBlnOneCount);
  EXPECT_EQ(Forms.MbrDyaCounts[0].MbrIntForm, ROWS_PERCENT);
  EXPECT_EQ(Forms.MbrDyaCounts[1].MbrIntForm, ROWS_UPTO);
  EXPECT_EQ(Forms.MbrDyaCounts[1].MbrNdxValue, 5);
  EXPECT_EQ(Forms.MbrDyaCounts[2].MbrIntForm, ROWS_ALL);

  // The bad forms, each with what is wrong with it.
  const std::string StrRowCount1 = "blendrows: the row count for class 1 (a) ";
  // Used where one count serves all classes: "2 a b max out" has 2 + 2 words after the class
  // count. With five words, as in "2 a b 150% 1 out", the message names the class instead.
  const std::string StrEvery = "blendrows: the row count for every class ";
  // Each case has one thing wrong, so the message cannot come from another check. The bad
  // --hold-out forms come with --rest for that reason, and 'max' also with --oversample, which
  // shows that drawing rows again does not make it acceptable for rows held out.
  const std::pair<std::vector<std::string>, std::string> DyaBad[] = {
      {{"2", "a", "b", "20.5%", "1", "out"}, StrRowCount1 + "must be a whole number of percent, not '20.5%'"},
      {{"2", "a", "b", "-3", "out"}, StrEvery + "must be a whole number, not '-3' (or a percentage such as 20%, all, min, max or upto:N)"},
      {{"2", "a", "b", "mins", "out"}, StrEvery + "must be a whole number, not 'mins' (or a percentage such as 20%, all, min, max or upto:N)"},
      {{"2", "a", "b", "150%", "1", "out"},
       StrRowCount1 + "is '150%', more rows than the class holds: --oversample draws rows again to make up the count"},
      {{"2", "a", "b", "max", "out"},
       StrEvery + "is 'max', the largest class's rows, more than the others hold: --oversample draws rows again to make up the count"},
      {{"2", "a", "b", "upto:", "out"}, StrEvery + "must be upto: and a whole number of rows, not 'upto:'"},
      {{"2", "a", "b", "3000000000%", "out"}, StrEvery + "is too large: '3000000000%' (at most 2147483647)"},
      {{"--hold-out", "20%", "2", "a", "b", "min", "out"}, "blendrows: --hold-out needs --rest FILE, the file the rows held out go to"},
      {{"--rest", "r", "--hold-out", "max", "--oversample", "2", "a", "b", "min", "out"},
       "blendrows: --hold-out 'max' asks for more rows than a class holds; the rows held out are each held out once"},
      {{"--rest", "r", "--hold-out", "2.5%", "2", "a", "b", "min", "out"},
       "blendrows: --hold-out must be a whole number of percent, not '2.5%'"},
  };
  for (const auto& [DyaStrArgs, StrProblem] : DyaBad) {
    SCOPED_TRACE(::testing::PrintToString(DyaStrArgs));
    TWords Bad("blendrows", DyaStrArgs);
    const TCommandLine Refused(Bad.Count(), Bad.Words());
    EXPECT_EQ(Refused.MbrIntAction, ACTION_BAD_OPTION);
    // A std::string cannot be made from a null pointer; as an empty text, a missing message fails
    // the comparison and is shown.
    EXPECT_EQ(Refused.MbrStrProblem == nullptr ? "" : std::string(Refused.MbrStrProblem), StrProblem);
    EXPECT_TRUE(Refused.MbrDyaCounts.empty());
  }
  // With --oversample the counts past a class are taken.
  TWords Over("blendrows", {"--oversample", "2", "a", "b", "150%", "9", "out"});
  // The same 150% for class a that is refused above without the option.
  EXPECT_EQ(TCommandLine(Over.Count(), Over.Words()).MbrIntAction, ACTION_RUN);
}

// Everything that is not a run: help, version, the usage line, a bad option
// or a count, a word too many.
TEST(CommandLineTest, OtherCommandLinesAskForNoRunAndReadNoFurther) {
  // Ends with the opening quote; a case adds the word and the closing one. For "--seed=" the word
  // is empty, so only the quote is added.
  const std::string StrSeedRange = "blendrows: --seed needs a whole number from 0 to 4294967295, not '";
  // "abc" and "0.5" bring the mix's refusal before this text; "-1" and "2x" give this text alone.
  const std::string StrClassCount = "blendrows: the class count must be a whole number, not '";
  // A class count that holds no number stands for no classes: the mix's
  // refusal of them comes first.
  const std::string StrNoClasses = "Insufficient number of classes\nBad Parameter\nTDataManip::Blendrows\n";
  const std::string StrRowCount1 = "blendrows: the row count for class 1 (a) ";
  // The words wanted are 2 * classes + 1, which for 2147483647 classes is 4294967295, more than an
  // int holds. The second line of a usage message needs classes + 2 words with a count as the
  // last: "2 a b 1 1" has 4 and gets it, "3 a b c 1" has 4 where 5 are needed and does not. In "2
  // S V G 10 10 10 out" the counts are G and 10 and the destination is 10; the word left over is
  // reported before G is refused as a count.
  const std::pair<std::vector<std::string>, std::pair<int, std::string>> DyaCases[] = {
      {{}, {ACTION_USAGE, ""}},
      {{"2"}, {ACTION_USAGE, ""}},
      {{"2", "a", "b", "1", "1"},
       {ACTION_USAGE, "blendrows: 2 classes take 5 words after the class count (the file names, the row counts and the destination), but 4 follow\n"
                      "blendrows: 4 words give one row count for all classes and a destination, but the last, '1', is a row count (a file of that name is ./1)"}},  // no destination
      {{"3", "a", "b", "c", "1", "min"},
       {ACTION_USAGE, "blendrows: 3 classes take 7 words after the class count (the file names, the row counts and the destination), but 5 follow\n"
                      "blendrows: 5 words give one row count for all classes and a destination, but the last, 'min', is a row count (a file of that name is ./min)"}},
      {{"3", "a", "b", "c", "1"},
       {ACTION_USAGE, "blendrows: 3 classes take 7 words after the class count (the file names, the row counts and the destination), but 4 follow"}},
      {{"2147483647", "a", "b"},
       {ACTION_USAGE, "blendrows: 2147483647 classes take 4294967295 words after the class count (the file names, the row counts and the destination), but 2 follow"}},
      {{"1", "a", "b"},
       {ACTION_USAGE, "blendrows: 1 class takes 3 words after the class count (the file name, the row count and the destination), but 2 follow"}},
      {{"--seed", "5", "2"}, {ACTION_USAGE, ""}},
      {{"--help", "2", "a"}, {ACTION_HELP, ""}},
      {{"2", "a", "-h"}, {ACTION_HELP, ""}},
      {{"--seed", "3", "--version", "--frobnicate"}, {ACTION_VERSION, ""}},
      {{"--help=yes", "2"}, {ACTION_BAD_OPTION, "blendrows: unknown option --help=yes"}},
      {{"--seedling", "2"}, {ACTION_BAD_OPTION, "blendrows: unknown option --seedling"}},
      {{"-x", "out"}, {ACTION_BAD_OPTION, "blendrows: unknown option -x"}},
      {{"--verbose=1", "2"}, {ACTION_BAD_OPTION, "blendrows: unknown option --verbose=1"}},
      {{"--seed=12a", "2"}, {ACTION_BAD_OPTION, StrSeedRange + "12a'"}},
      {{"--seed", "-1", "2"}, {ACTION_BAD_OPTION, StrSeedRange + "-1'"}},
      {{"--seed", "4294967296"}, {ACTION_BAD_OPTION, StrSeedRange + "4294967296'"}},
      // A single word is too short a command line: the usage line comes first.
      {{"--help=yes"}, {ACTION_USAGE, "blendrows: unknown option --help=yes"}},
      {{"-v"}, {ACTION_USAGE, "blendrows: unknown option -v"}},
      {{"--seed"}, {ACTION_USAGE, "blendrows: --seed needs a value, a whole number from 0 to 4294967295"}},
      {{"--seed="}, {ACTION_USAGE, StrSeedRange + "'"}},
      // Counts that are not whole decimal numbers, or too large, name the word.
      {{"abc", "out"}, {ACTION_BAD_OPTION, StrNoClasses + StrClassCount + "abc'"}},
      {{"0.5", "a", "1", "out"}, {ACTION_BAD_OPTION, StrNoClasses + StrClassCount + "0.5'"}},
      {{"-1", "out"}, {ACTION_BAD_OPTION, StrClassCount + "-1'"}},
      {{"2x", "a", "b", "1", "1", "out"}, {ACTION_BAD_OPTION, StrClassCount + "2x'"}},
      {{"2", "a", "b", "10k", "1", "out"}, {ACTION_BAD_OPTION, StrRowCount1 + "must be a whole number, not '10k' (or a percentage such as 20%, all, min, max or upto:N)"}},
      {{"2", "a", "b", "1", "1e3", "out"},
       {ACTION_BAD_OPTION, "blendrows: the row count for class 2 (b) must be a whole number, not '1e3' (or a percentage such as 20%, all, min, max or upto:N)"}},
      {{"2", "a", "b", "+-1", "1", "out"}, {ACTION_BAD_OPTION, StrRowCount1 + "must be a whole number, not '+-1' (or a percentage such as 20%, all, min, max or upto:N)"}},
      {{"2", "a", "b", "5.0", "1", "out"}, {ACTION_BAD_OPTION, StrRowCount1 + "must be a whole number, not '5.0' (or a percentage such as 20%, all, min, max or upto:N)"}},
      {{"2", "a", "b", " ", "1", "out"}, {ACTION_BAD_OPTION, StrRowCount1 + "must be a whole number, not ' ' (or a percentage such as 20%, all, min, max or upto:N)"}},
      {{"2", "a", "b", "99999999999", "1", "out"},
       {ACTION_BAD_OPTION, StrRowCount1 + "is too large: '99999999999' (at most 2147483647)"}},
      {{"2", "a", "b", "1", "2147483648", "out"},
       {ACTION_BAD_OPTION, "blendrows: the row count for class 2 (b) is too large: '2147483648' (at most 2147483647)"}},
      // The destination before the counts, and a class count one too low.
      {{"2", "S", "V", "out", "10", "10"},
       {ACTION_BAD_OPTION, "blendrows: the row count for class 1 (S) must be a whole number, not 'out' (or a percentage such as 20%, all, min, max or upto:N)"}},
      {{"2", "S", "V", "G", "10", "10", "10", "out"},
       {ACTION_BAD_OPTION, "blendrows: unexpected word '10' after the destination '10' (2 classes take 2 file names, "
                           "2 row counts and a destination; is the class count right?)"}},
      {{"1", "a", "1", "out", "x"},
       {ACTION_BAD_OPTION, "blendrows: unexpected word 'x' after the destination 'out' (1 class takes 1 file name, "
                           "1 row count and a destination; is the class count right?)"}},
  };
  for (const auto& [DyaStrArgs, Expected] : DyaCases) {
    SCOPED_TRACE(::testing::PrintToString(DyaStrArgs));
    TWords Words("blendrows", DyaStrArgs);
    const TCommandLine Command(Words.Count(), Words.Words());
    EXPECT_EQ(Command.MbrIntAction, Expected.first);
    EXPECT_EQ(Command.MbrStrProblem == nullptr ? "" : std::string(Command.MbrStrProblem), Expected.second);
    // Stays 0 even where the class count itself read well, as in "2 a b 10k 1 out": nothing of a
    // run is left half filled.
    EXPECT_EQ(Command.MbrNdxClasses, 0);
    EXPECT_EQ(Command.MbrDyaStrFiles, nullptr);
    // Also empty when an earlier count was good: in "2 a b 1 1e3 out" the 1 for class a is not
    // kept.
    EXPECT_TRUE(Command.MbrDyaCounts.empty());
    EXPECT_EQ(Command.MbrStrDestination, nullptr);
  }
}

}  // namespace
