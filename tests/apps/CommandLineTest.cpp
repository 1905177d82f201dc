// The tool's command line read in-process: what each word becomes, which a
// run of the tool shows only through its output. The words are handed over
// as an array of exactly the words given, each a block of its own, so that
// reading past the last word, or past the end of one, is caught by the
// sanitizers.

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "apps/source/Data/blendrows/CommandLine.h"

namespace {

// The words of one command line, the tool's name first, with nothing after
// the last word.
class TWords {
 public:
  explicit TWords(const std::vector<std::string>& DyaStrArgs) {
    MbrDyaStrOwned.push_back(Copy("blendrows"));
    for (const std::string& StrArg : DyaStrArgs) MbrDyaStrOwned.push_back(Copy(StrArg));
    for (const auto& StrOwned : MbrDyaStrOwned) MbrDyaStrWords.push_back(StrOwned.get());
    MbrDyaStrWords.shrink_to_fit();
  }
  int Count() const { return static_cast<int>(MbrDyaStrWords.size()); }
  char** Words() { return MbrDyaStrWords.data(); }

 private:
  static std::unique_ptr<char[]> Copy(const std::string& StrText) {
    auto StrCopy = std::make_unique<char[]>(StrText.size() + 1);
    StrText.copy(StrCopy.get(), StrText.size());
    StrCopy[StrText.size()] = '\0';
    return StrCopy;
  }
  std::vector<std::unique_ptr<char[]>> MbrDyaStrOwned;
  std::vector<char*> MbrDyaStrWords;
};

// What the command line of a run reads as.
struct TRunCase {
  std::vector<std::string> DyaStrArgs;
  long long LngSeed;  // -1: no seed given
  std::vector<std::string> DyaStrFiles;
  std::vector<int> DyaNdxRows;
  std::string StrDestination;
};

TEST(CommandLineTest, RunsTakeTheirCountsNamesAndSeedFromTheRightWords) {
  const TRunCase DyaCases[] = {
      {{"2", "a", "b", "3", "4", "out"}, -1, {"a", "b"}, {3, 4}, "out"},
      // Words after the destination are not read.
      {{"--seed", "7", "2", "a", "b", "3", "4", "out", "extra", "--help"}, 7, {"a", "b"}, {3, 4}, "out"},
      {{"--seed=4294967295", "--", "1", "-a", "5", "out"}, 4294967295LL, {"-a"}, {5}, "out"},
      {{"--seed", "0", "--seed", "12", "0", "out"}, 12, {}, {}, "out"},
      // Counts read as atol reads them: blanks, a sign, digits, nothing after.
      {{" +2x", "a", "b", " 12abc", "-5", "out"}, -1, {"a", "b"}, {12, -5}, "out"},
      {{"abc", "out"}, -1, {}, {}, "out"},
      {{"-x", "out"}, -1, {}, {}, "out"},  // one dash is not an option
      {{"--", "--help", "out"}, -1, {}, {}, "out"},
      // Beyond int a count is held at the nearest int, never wrapped.
      {{"2", "a", "b", "99999999999", "-99999999999", "out"}, -1, {"a", "b"}, {INT_MAX, INT_MIN}, "out"},
      {{"2", "a", "b", "4294967297", "0", "out"}, -1, {"a", "b"}, {INT_MAX, 0}, "out"},
  };
  for (const TRunCase& Case : DyaCases) {
    SCOPED_TRACE(::testing::PrintToString(Case.DyaStrArgs));
    TWords Words(Case.DyaStrArgs);
    const TCommandLine Command(Words.Count(), Words.Words());
    ASSERT_EQ(Command.MbrIntAction, ACTION_RUN);
    EXPECT_EQ(Command.MbrBlnSeeded, Case.LngSeed >= 0);
    if (Case.LngSeed >= 0) {
      EXPECT_EQ(Command.MbrIntSeed, static_cast<unsigned int>(Case.LngSeed));
    }
    ASSERT_EQ(Command.MbrNdxClasses, static_cast<int>(Case.DyaStrFiles.size()));
    for (int NdxClass = 0; NdxClass < Command.MbrNdxClasses; ++NdxClass) {
      EXPECT_EQ(Command.MbrDyaStrFiles[NdxClass], Case.DyaStrFiles[static_cast<std::size_t>(NdxClass)]);
    }
    EXPECT_EQ(Command.MbrDyaNdxRows, Case.DyaNdxRows);
    EXPECT_EQ(Command.MbrStrDestination, Case.StrDestination);
    EXPECT_EQ(Command.MbrStrProblem, nullptr);
  }
}

// Everything that is not a run: help, version, the usage line, a bad option.
TEST(CommandLineTest, OtherCommandLinesAskForNoRunAndReadNoFurther) {
  const std::string StrSeedRange = "blendrows: --seed needs a whole number from 0 to 4294967295, not '";
  const std::pair<std::vector<std::string>, std::pair<int, std::string>> DyaCases[] = {
      {{}, {ACTION_USAGE, ""}},
      {{"2"}, {ACTION_USAGE, ""}},
      {{"2", "a", "b", "1", "1"}, {ACTION_USAGE, ""}},  // no destination
      {{"-1", "out"}, {ACTION_USAGE, ""}},
      {{"2147483647", "a", "b"}, {ACTION_USAGE, ""}},
      {{"--seed", "5", "2"}, {ACTION_USAGE, ""}},
      {{"--help", "2", "a"}, {ACTION_HELP, ""}},
      {{"--seed", "3", "--version", "--frobnicate"}, {ACTION_VERSION, ""}},
      {{"--help=yes"}, {ACTION_BAD_OPTION, "blendrows: unknown option --help=yes"}},
      {{"--seedling", "2"}, {ACTION_BAD_OPTION, "blendrows: unknown option --seedling"}},
      {{"--seed"}, {ACTION_BAD_OPTION, "blendrows: --seed needs a value, a whole number from 0 to 4294967295"}},
      {{"--seed=12a", "2"}, {ACTION_BAD_OPTION, StrSeedRange + "12a'"}},
      {{"--seed", "+1", "2"}, {ACTION_BAD_OPTION, StrSeedRange + "+1'"}},
      {{"--seed", "4294967296"}, {ACTION_BAD_OPTION, StrSeedRange + "4294967296'"}},
      {{"--seed="}, {ACTION_BAD_OPTION, StrSeedRange + "'"}},
  };
  for (const auto& [DyaStrArgs, Expected] : DyaCases) {
    SCOPED_TRACE(::testing::PrintToString(DyaStrArgs));
    TWords Words(DyaStrArgs);
    const TCommandLine Command(Words.Count(), Words.Words());
    EXPECT_EQ(Command.MbrIntAction, Expected.first);
    EXPECT_EQ(Command.MbrStrProblem == nullptr ? "" : std::string(Command.MbrStrProblem), Expected.second);
    EXPECT_EQ(Command.MbrNdxClasses, 0);
    EXPECT_EQ(Command.MbrDyaStrFiles, nullptr);
    EXPECT_TRUE(Command.MbrDyaNdxRows.empty());
    EXPECT_EQ(Command.MbrStrDestination, nullptr);
  }
}

}  // namespace
