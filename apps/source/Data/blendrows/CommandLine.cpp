#include "apps/source/Data/blendrows/CommandLine.h"

#include <climits>
#include <cstdlib>
#include <cstring>

const char* const STR_USAGE = "Usage: blendrows #classes file1..fileN rows1..rowsN DestinationFile";

const char* const STR_HELP =
    "Usage: blendrows #classes file1..fileN rows1..rowsN DestinationFile\n"
    "\n"
    "Builds one mixed, shuffled data set out of N single-class data sets: draws\n"
    "the given number of rows at random, without repetition, from each class,\n"
    "pools them, shuffles the pool and writes it as a new data-set file.\n"
    "\n"
    "  #classes         N, the number of classes (at least 2)\n"
    "  file1..fileN     one data-set file per class, in class order; '-' reads\n"
    "                   one class from standard input\n"
    "  rows1..rowsN     how many rows to draw from each class (0 takes none)\n"
    "  DestinationFile  the data-set file to write; an existing file is replaced\n"
    "                   only once the whole result has been written; '-' writes\n"
    "                   the result to standard output\n"
    "\n"
    "Options, before #classes:\n"
    "  --seed N         draw from seed N (0 to 4294967295) instead of the clock;\n"
    "                   the same seed and inputs give the same file everywhere\n"
    "  --help           print this text and exit\n"
    "  --version        print the version and exit\n"
    "  --               end of the options\n"
    "\n"
    "Exit status: 0 when the destination was written, 1 after any failure,\n"
    "which is reported on standard error.\n";

namespace {

constexpr const char* STR_SEED_OPTION = "--seed";

// The seed of "--seed": decimal digits only, within unsigned int.
bool ParseSeed(const char* StrWord, unsigned int* PtrIntSeed) {
  if (StrWord[0] < '0' || StrWord[0] > '9') return false;
  unsigned long long LngSeed = 0;
  for (const char* PtrChr = StrWord; *PtrChr != '\0'; ++PtrChr) {
    if (*PtrChr < '0' || *PtrChr > '9') return false;
    LngSeed = LngSeed * 10 + static_cast<unsigned long long>(*PtrChr - '0');
    if (LngSeed > UINT_MAX) return false;
  }
  *PtrIntSeed = static_cast<unsigned int>(LngSeed);
  return true;
}

}  // namespace

int ConvertCount(const char* StrWord) {
  // strtol reads exactly what atol reads, and saturates instead of
  // overflowing.
  const long LngValue = std::strtol(StrWord, nullptr, 10);
  if (LngValue > INT_MAX) return INT_MAX;
  if (LngValue < INT_MIN) return INT_MIN;
  return static_cast<int>(LngValue);
}

void TCommandLine::SetProblem(const char* StrFirst, const char* StrWord, const char* StrLast) {
  MbrIntAction = ACTION_BAD_OPTION;
  MbrStrProblemText = "blendrows: ";
  MbrStrProblemText += StrFirst;
  MbrStrProblemText += StrWord;
  MbrStrProblemText += StrLast;
  MbrStrProblem = MbrStrProblemText.c_str();
}

TCommandLine::TCommandLine(int NdxWords, char** DyaStrWords)
    : MbrIntAction(ACTION_USAGE),
      MbrStrProblem(nullptr),
      MbrBlnSeeded(false),
      MbrIntSeed(0),
      MbrNdxClasses(0),
      MbrDyaStrFiles(nullptr),
      MbrStrDestination(nullptr) {
  int NdxWord = 1;
  while (NdxWord < NdxWords && std::strncmp(DyaStrWords[NdxWord], "--", 2) == 0) {
    const char* StrOption = DyaStrWords[NdxWord++];
    if (std::strcmp(StrOption, "--") == 0) break;
    if (std::strcmp(StrOption, "--help") == 0) {
      MbrIntAction = ACTION_HELP;
      return;
    }
    if (std::strcmp(StrOption, "--version") == 0) {
      MbrIntAction = ACTION_VERSION;
      return;
    }
    const std::size_t NdxSeedLength = std::strlen(STR_SEED_OPTION);
    if (std::strncmp(StrOption, STR_SEED_OPTION, NdxSeedLength) == 0 &&
        (StrOption[NdxSeedLength] == '\0' || StrOption[NdxSeedLength] == '=')) {
      const char* StrValue = nullptr;
      if (StrOption[NdxSeedLength] == '=') {
        StrValue = StrOption + NdxSeedLength + 1;
      } else if (NdxWord < NdxWords) {
        StrValue = DyaStrWords[NdxWord++];
      }
      if (StrValue == nullptr) {
        SetProblem("--seed needs a value, a whole number from 0 to 4294967295", "", "");
        return;
      }
      if (!ParseSeed(StrValue, &MbrIntSeed)) {
        SetProblem("--seed needs a whole number from 0 to 4294967295, not '", StrValue, "'");
        return;
      }
      MbrBlnSeeded = true;
      continue;
    }
    SetProblem("unknown option ", StrOption, "");
    return;
  }

  // The words left: N, N file names, N row counts, the destination.
  const int NdxLeft = NdxWords - NdxWord;
  if (NdxLeft < 2) return;
  const int NdxClasses = ConvertCount(DyaStrWords[NdxWord]);
  if (NdxClasses < 0 || NdxClasses > (NdxLeft - 2) / 2) return;

  MbrIntAction = ACTION_RUN;
  MbrNdxClasses = NdxClasses;
  MbrDyaStrFiles = DyaStrWords + NdxWord + 1;
  MbrDyaNdxRows.resize(static_cast<std::size_t>(NdxClasses));
  for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    MbrDyaNdxRows[static_cast<std::size_t>(NdxClass)] =
        ConvertCount(DyaStrWords[NdxWord + 1 + NdxClasses + NdxClass]);
  }
  MbrStrDestination = DyaStrWords[NdxWord + 1 + 2 * NdxClasses];
}
