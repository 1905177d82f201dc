// The command-line kit both tools read their words with: whole numbers as
// counts and seeds, and the words read into a record by an option table.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/source/Data/shared/CommandKit.h"
#include "tests/apps/CommandWords.h"

namespace {

TEST(CommandKitTest, CountsAndSeedsAreWholeNumbersWithinTheirLimits) {
  struct TCase {
    const char* StrWord;
    int IntCount;  // what ParseCount finds
    int NdxCount;  // its value, for COUNT_OK
    int IntSeed;   // what ParseSeed finds
    unsigned int IntSeedValue;
  };
  const TCase DYA_CASES[] = {
      {"0", COUNT_OK, 0, COUNT_OK, 0},
      {"0007", COUNT_OK, 7, COUNT_OK, 7},
      {" 12\t\n", COUNT_OK, 12, COUNT_OK, 12},
      {"+5", COUNT_OK, 5, COUNT_OK, 5},
      {" +5 ", COUNT_OK, 5, COUNT_OK, 5},
      {"-0", COUNT_OK, 0, COUNT_OK, 0},
      {"-000", COUNT_OK, 0, COUNT_OK, 0},
      {"2147483647", COUNT_OK, 2147483647, COUNT_OK, 2147483647u},
      {"2147483648", COUNT_TOO_LARGE, 0, COUNT_OK, 2147483648u},
      {"+4294967295", COUNT_TOO_LARGE, 0, COUNT_OK, 4294967295u},
      {"4294967296", COUNT_TOO_LARGE, 0, COUNT_TOO_LARGE, 0},
      {"184467440737095516160", COUNT_TOO_LARGE, 0, COUNT_TOO_LARGE, 0},
      // Nothing counted is negative, and a number is all of the word.
      {"-1", COUNT_NOT_WHOLE, 0, COUNT_NOT_WHOLE, 0},
      {"-99999999999", COUNT_NOT_WHOLE, 0, COUNT_NOT_WHOLE, 0},
      {"10k", COUNT_NOT_WHOLE, 0, COUNT_NOT_WHOLE, 0},
      {"1e3", COUNT_NOT_WHOLE, 0, COUNT_NOT_WHOLE, 0},
      {"5.0", COUNT_NOT_WHOLE, 0, COUNT_NOT_WHOLE, 0},
      {"ten", COUNT_NOT_WHOLE, 0, COUNT_NOT_WHOLE, 0},
      {"0x10", COUNT_NOT_WHOLE, 0, COUNT_NOT_WHOLE, 0},
      {"2 2", COUNT_NOT_WHOLE, 0, COUNT_NOT_WHOLE, 0},
      {"+-1", COUNT_NOT_WHOLE, 0, COUNT_NOT_WHOLE, 0},
      {"- 1", COUNT_NOT_WHOLE, 0, COUNT_NOT_WHOLE, 0},
      {"+", COUNT_NOT_WHOLE, 0, COUNT_NOT_WHOLE, 0},
      {"-", COUNT_NOT_WHOLE, 0, COUNT_NOT_WHOLE, 0},
      {" ", COUNT_NOT_WHOLE, 0, COUNT_NOT_WHOLE, 0},
      {"", COUNT_NOT_WHOLE, 0, COUNT_NOT_WHOLE, 0},
  };
  for (const TCase& Case : DYA_CASES) {
    SCOPED_TRACE(std::string("'") + Case.StrWord + "'");
    int NdxCount = -7;
    EXPECT_EQ(ParseCount(Case.StrWord, &NdxCount), Case.IntCount);
    EXPECT_EQ(NdxCount, Case.IntCount == COUNT_OK ? Case.NdxCount : -7);  // untouched unless read
    unsigned int IntSeed = 77;
    EXPECT_EQ(ParseSeed(Case.StrWord, &IntSeed), Case.IntSeed);
    EXPECT_EQ(IntSeed, Case.IntSeed == COUNT_OK ? Case.IntSeedValue : 77u);
  }
}

// A record with a member for every kind of option.
struct TRecord {
  bool MbrBlnFlag = false;
  int MbrIntSpeed = 0;
  const char* MbrStrName = nullptr;
  bool MbrBlnCounted = false;
  int MbrNdxCount = -1;
  bool MbrBlnSeeded = false;
  unsigned int MbrIntSeed = 0;
  int MbrIntAction = 0;
};

constexpr TOption<TRecord> DYA_OPTIONS[] = {
    FlagOption("--flag", &TRecord::MbrBlnFlag),
    ChoiceOption("--fast", &TRecord::MbrIntSpeed, 2),
    ChoiceOption("--slow", &TRecord::MbrIntSpeed, 1),
    TextOption("--name", &TRecord::MbrStrName),
    CountOption("--count", &TRecord::MbrNdxCount, &TRecord::MbrBlnCounted),
    SeedOption("--seed", &TRecord::MbrIntSeed, &TRecord::MbrBlnSeeded),
    EndingOption("--stop", &TRecord::MbrIntAction, 9),
};

// The record as a line, for the table below.
std::string Described(const TRecord& Record) {
  std::string StrText;
  if (Record.MbrBlnFlag) StrText += " flag";
  if (Record.MbrIntSpeed != 0) StrText += " speed=" + std::to_string(Record.MbrIntSpeed);
  if (Record.MbrStrName != nullptr) StrText += " name=" + std::string(Record.MbrStrName);
  if (Record.MbrBlnCounted) StrText += " count=" + std::to_string(Record.MbrNdxCount);
  if (Record.MbrBlnSeeded) StrText += " seed=" + std::to_string(Record.MbrIntSeed);
  if (Record.MbrIntAction != 0) StrText += " action=" + std::to_string(Record.MbrIntAction);
  return StrText;
}

TEST(CommandKitTest, WordsAreReadIntoTheRecordAndTheOperands) {
  struct TCase {
    std::vector<std::string> DyaStrArgs;
    int IntResult;
    std::string StrRecord;                  // Described() of the record after the reading
    std::vector<std::string> DyaStrOperands;
    std::string StrName;                    // where the reading stopped: the option's name
    const char* StrValue;                   // and its value, or null
  };
  const TCase DYA_CASES[] = {
      {{}, WORDS_READ, "", {}, "", nullptr},
      // Options anywhere before "--"; "-" alone and "-5" are operands.
      {{"a", "--flag", "-", "-5", "--count", "3", "b"}, WORDS_READ, " flag count=3", {"a", "-", "-5", "b"}, "", nullptr},
      {{"--", "--flag", "-h", "--"}, WORDS_READ, "", {"--flag", "-h", "--"}, "", nullptr},
      // "--name=value" and "--name value"; the last given holds, also among choices.
      {{"--name=x=y", "--name", "z", "--slow", "--fast"}, WORDS_READ, " speed=2 name=z", {}, "", nullptr},
      {{"--fast", "--slow", "--name="}, WORDS_READ, " speed=1 name=", {}, "", nullptr},
      {{"--seed=+4294967295", "--count", "-0", "--seed", "7"}, WORDS_READ, " count=0 seed=7", {}, "", nullptr},
      // A value is the next word, whatever it looks like.
      {{"--name", "--flag"}, WORDS_READ, " name=--flag", {}, "", nullptr},
      // Help and an ending option stop the reading; what follows is not read.
      {{"a", "--flag", "-h", "--bogus"}, WORDS_HELP, " flag", {}, "", nullptr},
      {{"--help", "--count", "x"}, WORDS_HELP, "", {}, "", nullptr},
      {{"a", "--stop", "--bogus"}, WORDS_ENDED, " action=9", {}, "--stop", nullptr},
      // Options that do not read stop the reading where they stand.
      {{"a", "--bogus=1", "--flag"}, WORDS_UNKNOWN, "", {}, "--bogus", "1"},
      {{"-b"}, WORDS_UNKNOWN, "", {}, "-b", nullptr},
      {{"--help=1"}, WORDS_UNKNOWN, "", {}, "--help", "1"},
      {{"--flag=yes"}, WORDS_FLAG_VALUE, "", {}, "--flag", "yes"},
      {{"--stop="}, WORDS_FLAG_VALUE, "", {}, "--stop", ""},
      {{"--flag", "--name"}, WORDS_NO_VALUE, " flag", {}, "--name", nullptr},
      {{"--count", "x", "--flag"}, WORDS_NOT_WHOLE, "", {}, "--count", "x"},
      {{"--seed=-1"}, WORDS_NOT_WHOLE, "", {}, "--seed", "-1"},
      {{"--count=2147483648"}, WORDS_TOO_LARGE, "", {}, "--count", "2147483648"},
      {{"--seed", "4294967296"}, WORDS_TOO_LARGE, "", {}, "--seed", "4294967296"},
  };
  for (const TCase& Case : DYA_CASES) {
    SCOPED_TRACE(::testing::PrintToString(Case.DyaStrArgs));
    TWords Words(nullptr, Case.DyaStrArgs);
    TRecord Record;
    const TWordsRead Read = ReadWords(Words.Count(), Words.Words(), DYA_OPTIONS, &Record);
    EXPECT_EQ(Read.MbrIntResult, Case.IntResult);
    EXPECT_EQ(Described(Record), Case.StrRecord);
    EXPECT_EQ(std::vector<std::string>(Read.MbrDyaStrOperands.begin(), Read.MbrDyaStrOperands.end()),
              Case.DyaStrOperands);
    EXPECT_EQ(Read.MbrStrName, Case.StrName);
    EXPECT_EQ(Read.MbrStrValue == nullptr ? "(none)" : std::string(Read.MbrStrValue),
              Case.StrValue == nullptr ? "(none)" : std::string(Case.StrValue));
  }
}

}  // namespace
