#ifndef APPS_SOURCE_DATA_SHARED_COMMANDKIT_H
#define APPS_SOURCE_DATA_SHARED_COMMANDKIT_H

// What the tools' command lines are made of: the one reading of a whole
// number (counts and seeds alike), the one seed from the system, and the
// reading of a command's words into its own typed option record.
//
// The words follow the same rules for every command of every tool. Options
// may stand anywhere before "--", which ends them. A word is an option when
// it begins with "--" and more, or with "-" and a letter, so that "-" alone
// (a standard stream) and "-5" (a count, refused as one) are operands.
// "--name=value" and "--name value" are the same; "--help" and "-h" ask for
// the help wherever they stand; of an option given more than once the last
// holds. The first option that does not read ends the reading.

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

// ---------------------------------------------------------------- numbers

// What ParseWholeNumber, ParseCount and ParseSeed found in a word.
enum : int {
  COUNT_OK = 0,
  // Not a whole decimal number: a fraction, an exponent, other characters,
  // a value below 0, a sign alone, nothing at all.
  COUNT_NOT_WHOLE = 1,
  COUNT_TOO_LARGE = 2,  // a whole number, but above the limit
};

// A whole number as the command lines take it, counts and seeds alike:
// decimal digits after an optional sign, blanks (spaces, tabs, line ends)
// before and after them allowed. "+" is a plain way to write a number;
// "-" is taken only before a value of 0 ("-0"), since nothing the command
// lines count is negative. At most LngMax. Sets *PtrLngValue only for
// COUNT_OK.
int ParseWholeNumber(const char* StrWord, unsigned long long LngMax, unsigned long long* PtrLngValue);

// A count: a whole number from 0 to 2147483647. Sets *PtrNdxCount only for
// COUNT_OK.
int ParseCount(const char* StrWord, int* PtrNdxCount);

// A seed: a whole number from 0 to 4294967295. Sets *PtrIntSeed only for
// COUNT_OK.
int ParseSeed(const char* StrWord, unsigned int* PtrIntSeed);

// The seed of a run that is given none: from the system's random source
// (getrandom, else /dev/urandom), or from the clock in whole seconds where
// neither answers. Never fails.
unsigned int SystemSeed();

// ---------------------------------------------------------------- lengths

// The longest word of a data-set file, and the longest cell and record of a
// CSV file, that the tools read unless "--max-length BYTES" says otherwise
// (64 MiB), and the least that option takes (the 1024 bytes a word of a
// data-set file has always had room for).
inline constexpr int NDX_MAX_LENGTH_DEFAULT = 64 << 20;
inline constexpr int NDX_MAX_LENGTH_LEAST = 1024;

// What a command says of a --max-length below the least, or "" for one that
// is not.
std::string MaxLengthRefusal(int NdxBytes);

// ---------------------------------------------------------------- words

// Whether StrWord is read as an option (see above). "--" itself is not: it
// ends the options.
bool IsOptionWord(const char* StrWord);

// How an option is given, and what it does to its member of the record.
enum : int {
  OPTION_FLAG = 0,    // no value: sets a bool member
  OPTION_CHOICE = 1,  // no value: stores its choice in an int member
  OPTION_TEXT = 2,    // a value, stored as given (pointing into the words)
  OPTION_COUNT = 3,   // a value read by ParseCount into an int member
  OPTION_SEED = 4,    // a value read by ParseSeed into an unsigned int member
};

// One row of a command's option table: the option's name, how it is given,
// and the members of the command's record (TRecord) it sets. Made by the
// functions below, never by hand.
template <typename TRecord>
struct TOption {
  const char* MbrStrName;             // "--seed"
  int MbrIntKind;                     // one of the OPTION_ values
  bool MbrBlnEnds;                    // OPTION_CHOICE: the reading ends once it is stored ("--version")
  int MbrIntChoice;                   // OPTION_CHOICE: the value stored
  bool TRecord::*MbrPtrBln;           // OPTION_FLAG: set; a value's: set once it is stored (may be null)
  int TRecord::*MbrPtrInt;            // OPTION_CHOICE and OPTION_COUNT
  unsigned int TRecord::*MbrPtrSeed;  // OPTION_SEED
  const char* TRecord::*MbrPtrStr;    // OPTION_TEXT: null until given
};

// "--name": *PtrBln becomes true.
template <typename TRecord>
constexpr TOption<TRecord> FlagOption(const char* StrName, bool TRecord::*PtrBln) {
  return {StrName, OPTION_FLAG, false, 0, PtrBln, nullptr, nullptr, nullptr};
}

// "--name": *PtrInt becomes IntChoice; with several options on one member
// ("--progress", "--quiet"), the last given holds.
template <typename TRecord>
constexpr TOption<TRecord> ChoiceOption(const char* StrName, int TRecord::*PtrInt, int IntChoice) {
  return {StrName, OPTION_CHOICE, false, IntChoice, nullptr, PtrInt, nullptr, nullptr};
}

// "--name" as ChoiceOption, after which no word is read ("--version").
template <typename TRecord>
constexpr TOption<TRecord> EndingOption(const char* StrName, int TRecord::*PtrInt, int IntChoice) {
  return {StrName, OPTION_CHOICE, true, IntChoice, nullptr, PtrInt, nullptr, nullptr};
}

// "--name TEXT": *PtrStr points to the text.
template <typename TRecord>
constexpr TOption<TRecord> TextOption(const char* StrName, const char* TRecord::*PtrStr) {
  return {StrName, OPTION_TEXT, false, 0, nullptr, nullptr, nullptr, PtrStr};
}

// "--name N": *PtrNdx holds the count and *PtrBlnGiven becomes true.
template <typename TRecord>
constexpr TOption<TRecord> CountOption(const char* StrName, int TRecord::*PtrNdx, bool TRecord::*PtrBlnGiven) {
  return {StrName, OPTION_COUNT, false, 0, PtrBlnGiven, PtrNdx, nullptr, nullptr};
}

// "--name N": *PtrNdx holds the count, for a member whose default stands
// for the option not given.
template <typename TRecord>
constexpr TOption<TRecord> CountOption(const char* StrName, int TRecord::*PtrNdx) {
  return {StrName, OPTION_COUNT, false, 0, nullptr, PtrNdx, nullptr, nullptr};
}

// "--name N": *PtrIntSeed holds the seed and *PtrBlnGiven becomes true.
template <typename TRecord>
constexpr TOption<TRecord> SeedOption(const char* StrName, unsigned int TRecord::*PtrIntSeed,
                                      bool TRecord::*PtrBlnGiven) {
  return {StrName, OPTION_SEED, false, 0, PtrBlnGiven, nullptr, PtrIntSeed, nullptr};
}

// "--threads N", which every command of both tools takes: *PtrNdx holds N,
// how many threads the command's reading and writing use (0, as when it is
// not given: every core the process may use; 1: one thread, no other
// started). ApplyThreads makes it the library's setting.
template <typename TRecord>
constexpr TOption<TRecord> ThreadsOption(int TRecord::*PtrNdx) {
  return {"--threads", OPTION_COUNT, false, 0, nullptr, PtrNdx, nullptr, nullptr};
}
void ApplyThreads(int NdxThreads);

// What reading the words came to. From WORDS_UNKNOWN on, the reading
// stopped at an option that does not read.
enum : int {
  WORDS_READ = 0,        // every word read: the options into the record, the others operands
  WORDS_HELP = 1,        // "--help" or "-h" was given
  WORDS_ENDED = 2,       // an option that ends the reading was given, and stored
  WORDS_UNKNOWN = 3,     // an option that is not in the table
  WORDS_NO_VALUE = 4,    // an option that takes a value is the last word
  WORDS_FLAG_VALUE = 5,  // "--name=value" for an option that takes no value
  WORDS_NOT_WHOLE = 6,   // a count's or seed's value that is not a whole number (COUNT_NOT_WHOLE)
  WORDS_TOO_LARGE = 7,   // a count's or seed's value above its limit (COUNT_TOO_LARGE)
};

struct TWordsRead {
  int MbrIntResult = WORDS_READ;  // one of the WORDS_ values
  // The words that are not options, in order, pointing into the words; for
  // WORDS_READ only, empty otherwise.
  std::vector<char*> MbrDyaStrOperands;
  // From WORDS_ENDED on, the option the reading stopped at: its word as
  // given ("--seed=12a"), its name ("--seed"), its value where one was given
  // (the text after "=", or the next word) and its kind (-1 when unknown).
  const char* MbrStrWord = nullptr;
  std::string MbrStrName;
  const char* MbrStrValue = nullptr;
  int MbrIntKind = -1;
};

// The name of an option word ("--seed" of "--seed=12"), and the text after
// its first "=", or null without one. StrWord must outlive the result.
struct TOptionWord {
  std::string MbrStrName;
  const char* MbrStrValue;
};
TOptionWord SplitOptionWord(const char* StrWord);

// Reads NdxWords words of DyaStrWords (the words after the command's name,
// which must outlive the record and the result: texts and operands point
// into them) by the NdxOptions options of DyaOptions into *PtrRecord, and
// returns the operands, or where and why the reading stopped. Reads no word
// beyond the words given. Members of options not given keep the values
// they had.
template <typename TRecord>
TWordsRead ReadWords(int NdxWords, char** DyaStrWords, const TOption<TRecord>* DyaOptions, int NdxOptions,
                     TRecord* PtrRecord) {
  TWordsRead Read;
  TRecord& Record = *PtrRecord;
  bool BlnOptions = true;
  for (int NdxWord = 0; NdxWord < NdxWords; ++NdxWord) {
    char* StrWord = DyaStrWords[NdxWord];
    if (BlnOptions && std::strcmp(StrWord, "--") == 0) {
      BlnOptions = false;
      continue;
    }
    if (!BlnOptions || !IsOptionWord(StrWord)) {
      Read.MbrDyaStrOperands.push_back(StrWord);
      continue;
    }
    if (std::strcmp(StrWord, "--help") == 0 || std::strcmp(StrWord, "-h") == 0) {
      Read.MbrIntResult = WORDS_HELP;
      Read.MbrDyaStrOperands.clear();
      return Read;
    }
    TOptionWord Word = SplitOptionWord(StrWord);
    const TOption<TRecord>* PtrOption = nullptr;
    for (int NdxOption = 0; NdxOption < NdxOptions && PtrOption == nullptr; ++NdxOption) {
      if (Word.MbrStrName == DyaOptions[NdxOption].MbrStrName) PtrOption = &DyaOptions[NdxOption];
    }
    const auto Stop = [&](int IntResult) {
      Read.MbrIntResult = IntResult;
      Read.MbrDyaStrOperands.clear();
      Read.MbrStrWord = StrWord;
      Read.MbrStrName = std::move(Word.MbrStrName);
      Read.MbrStrValue = Word.MbrStrValue;
      Read.MbrIntKind = PtrOption == nullptr ? -1 : PtrOption->MbrIntKind;
      return Read;
    };
    if (PtrOption == nullptr) return Stop(WORDS_UNKNOWN);
    const TOption<TRecord>& Option = *PtrOption;
    if (Option.MbrIntKind == OPTION_FLAG || Option.MbrIntKind == OPTION_CHOICE) {
      if (Word.MbrStrValue != nullptr) return Stop(WORDS_FLAG_VALUE);
      if (Option.MbrIntKind == OPTION_FLAG) Record.*Option.MbrPtrBln = true;
      else Record.*Option.MbrPtrInt = Option.MbrIntChoice;
      if (Option.MbrBlnEnds) return Stop(WORDS_ENDED);
      continue;
    }
    if (Word.MbrStrValue == nullptr) {
      if (NdxWord + 1 >= NdxWords) return Stop(WORDS_NO_VALUE);
      Word.MbrStrValue = DyaStrWords[++NdxWord];
    }
    int IntCount = COUNT_OK;
    if (Option.MbrIntKind == OPTION_TEXT) Record.*Option.MbrPtrStr = Word.MbrStrValue;
    else if (Option.MbrIntKind == OPTION_COUNT) IntCount = ParseCount(Word.MbrStrValue, &(Record.*Option.MbrPtrInt));
    else IntCount = ParseSeed(Word.MbrStrValue, &(Record.*Option.MbrPtrSeed));
    if (IntCount != COUNT_OK) return Stop(IntCount == COUNT_TOO_LARGE ? WORDS_TOO_LARGE : WORDS_NOT_WHOLE);
    if (Option.MbrPtrBln != nullptr) Record.*Option.MbrPtrBln = true;
  }
  return Read;
}

// ReadWords over a whole table.
template <typename TRecord, std::size_t NdxOptions>
TWordsRead ReadWords(int NdxWords, char** DyaStrWords, const TOption<TRecord> (&DyaOptions)[NdxOptions],
                     TRecord* PtrRecord) {
  return ReadWords(NdxWords, DyaStrWords, DyaOptions, static_cast<int>(NdxOptions), PtrRecord);
}

#endif
