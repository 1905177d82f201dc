#include "apps/source/Data/blendrows/CommandLine.h"

#include <climits>
#include <cstring>

const char* const STR_USAGE = "Usage: blendrows #classes file1..fileN rows1..rowsN DestinationFile";

const char* const STR_TRY_HELP = "Try 'blendrows --help' for more information.";

const char* const STR_HELP =
    "Usage: blendrows [--seed N] [--verbose] [--progress | --quiet]\n"
    "                 #classes file1..fileN rows1..rowsN DestinationFile\n"
    "\n"
    "Builds one mixed, shuffled data set out of N single-class data sets: draws\n"
    "the given number of rows at random, without repetition, from each class,\n"
    "pools them, shuffles the pool and writes it as a new data-set file.\n"
    "\n"
    "  #classes         N, the number of classes (at least 2)\n"
    "  file1..fileN     one data-set file per class, in class order; '-' reads\n"
    "                   one class from standard input. A file compressed with\n"
    "                   gzip or zstd (told by its first bytes) is read as such\n"
    "  rows1..rowsN     how many rows to draw from each class, a whole number\n"
    "                   (0 takes none)\n"
    "  DestinationFile  the data-set file to write, not one of the class files;\n"
    "                   an existing file is replaced only once the whole result\n"
    "                   has been written, keeping its permissions; a link is\n"
    "                   followed and kept. '-' writes the result to standard\n"
    "                   output, /dev/stdout or /dev/fd/N to that descriptor, as\n"
    "                   a shell redirection would; pipes and devices are written\n"
    "                   in place\n"
    "\n"
    "Options, anywhere before '--':\n"
    "  --seed N         draw from seed N (0 to 4294967295); the same seed and\n"
    "                   inputs give the same file everywhere. Without it the seed\n"
    "                   comes from the system's random source (--verbose shows it)\n"
    "  --verbose        tell the seed, each class's rows held and drawn, and the\n"
    "                   result's rows, bytes and time, on standard error\n"
    "  --progress       show a progress line on standard error even when it is\n"
    "                   not a terminal (on a terminal it is shown anyway), unless\n"
    "                   the result goes to the same file or terminal\n"
    "  --quiet          never show the progress line\n"
    "  -h, --help       print this text and exit\n"
    "  --version        print the version and exit\n"
    "  --               end of the options: every word after it is a file name\n"
    "                   or a count\n"
    "\n"
    "Exit status: 0 when the destination was written, 1 after any failure,\n"
    "which is reported on standard error; 128 + the signal's number after an\n"
    "interrupt (SIGINT, SIGTERM, SIGHUP), which leaves the destination as it was.\n";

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

bool IsBlank(char Chr) { return Chr == ' ' || Chr == '\t' || Chr == '\n' || Chr == '\r' || Chr == '\v' || Chr == '\f'; }

bool IsLetter(char Chr) { return (Chr >= 'a' && Chr <= 'z') || (Chr >= 'A' && Chr <= 'Z'); }

// Whether StrWord is read as an option: "--" and more, or "-" and a letter.
// "-" alone and "-5" are not: the one names a standard stream, the other is
// a count, refused as one.
bool IsOption(const char* StrWord) {
  if (StrWord[0] != '-') return false;
  return (StrWord[1] == '-' && StrWord[2] != '\0') || IsLetter(StrWord[1]);
}

std::string Quoted(const char* StrWord) { return std::string("'") + StrWord + "'"; }

}  // namespace

int ParseCount(const char* StrWord, int* PtrNdxCount) {
  const char* PtrChr = StrWord;
  while (IsBlank(*PtrChr)) ++PtrChr;
  if (*PtrChr < '0' || *PtrChr > '9') return COUNT_NOT_WHOLE;
  long long LngCount = 0;
  bool BlnTooLarge = false;
  for (; *PtrChr >= '0' && *PtrChr <= '9'; ++PtrChr) {
    LngCount = LngCount * 10 + (*PtrChr - '0');
    if (LngCount > INT_MAX) {
      BlnTooLarge = true;
      LngCount = INT_MAX;
    }
  }
  while (IsBlank(*PtrChr)) ++PtrChr;
  if (*PtrChr != '\0') return COUNT_NOT_WHOLE;
  if (BlnTooLarge) return COUNT_TOO_LARGE;
  *PtrNdxCount = static_cast<int>(LngCount);
  return COUNT_OK;
}

void TCommandLine::SetProblem(int IntAction, const std::string& StrProblem) {
  MbrIntAction = IntAction;
  MbrStrProblemText = "blendrows: " + StrProblem;
  MbrStrProblem = MbrStrProblemText.c_str();
}

TCommandLine::TCommandLine(int NdxWords, char** DyaStrWords)
    : MbrIntAction(ACTION_USAGE),
      MbrStrProblem(nullptr),
      MbrBlnSeeded(false),
      MbrIntSeed(0),
      MbrBlnVerbose(false),
      MbrIntProgress(PROGRESS_AUTO),
      MbrNdxClasses(0),
      MbrDyaStrFiles(nullptr),
      MbrStrDestination(nullptr) {
  bool BlnOptions = true;
  for (int NdxWord = 1; NdxWord < NdxWords; ++NdxWord) {
    char* StrWord = DyaStrWords[NdxWord];
    if (BlnOptions && std::strcmp(StrWord, "--") == 0) {
      BlnOptions = false;
      continue;
    }
    if (!BlnOptions || !IsOption(StrWord)) {
      MbrDyaStrOperands.push_back(StrWord);
      continue;
    }
    if (std::strcmp(StrWord, "--help") == 0 || std::strcmp(StrWord, "-h") == 0) {
      MbrIntAction = ACTION_HELP;
      MbrDyaStrOperands.clear();
      return;
    } else if (std::strcmp(StrWord, "--version") == 0) {
      MbrIntAction = ACTION_VERSION;
      MbrDyaStrOperands.clear();
      return;
    } else if (std::strcmp(StrWord, "--verbose") == 0) {
      MbrBlnVerbose = true;
    } else if (std::strcmp(StrWord, "--progress") == 0) {
      MbrIntProgress = PROGRESS_ON;
    } else if (std::strcmp(StrWord, "--quiet") == 0) {
      MbrIntProgress = PROGRESS_OFF;
    } else if (std::strncmp(StrWord, STR_SEED_OPTION, std::strlen(STR_SEED_OPTION)) == 0 &&
               (StrWord[std::strlen(STR_SEED_OPTION)] == '\0' || StrWord[std::strlen(STR_SEED_OPTION)] == '=')) {
      const std::size_t NdxSeedLength = std::strlen(STR_SEED_OPTION);
      const char* StrValue = nullptr;
      if (StrWord[NdxSeedLength] == '=') {
        StrValue = StrWord + NdxSeedLength + 1;
      } else if (NdxWord + 1 < NdxWords) {
        StrValue = DyaStrWords[++NdxWord];
      }
      if (StrValue == nullptr) {
        SetProblem(ACTION_BAD_OPTION, "--seed needs a value, a whole number from 0 to 4294967295");
      } else if (!ParseSeed(StrValue, &MbrIntSeed)) {
        SetProblem(ACTION_BAD_OPTION, "--seed needs a whole number from 0 to 4294967295, not " + Quoted(StrValue));
      }
      if (MbrStrProblem != nullptr) break;
      MbrBlnSeeded = true;
    } else {
      SetProblem(ACTION_BAD_OPTION, std::string("unknown option ") + StrWord);
      break;
    }
  }
  if (MbrStrProblem == nullptr) ReadOperands();
  if (MbrIntAction != ACTION_RUN) {
    MbrNdxClasses = 0;
    MbrDyaNdxRows.clear();
    MbrDyaStrOperands.clear();
  }
}

void TCommandLine::ReadOperands() {
  // The words: N, N file names, N row counts, the destination.
  const int NdxOperands = static_cast<int>(MbrDyaStrOperands.size());
  if (NdxOperands < 2) return;
  int NdxClasses = 0;
  const char* StrClasses = MbrDyaStrOperands[0];
  const int IntClasses = ParseCount(StrClasses, &NdxClasses);
  if (IntClasses == COUNT_NOT_WHOLE) {
    return SetProblem(ACTION_BAD_OPTION, "the class count must be a whole number, not " + Quoted(StrClasses));
  }
  if (IntClasses == COUNT_TOO_LARGE) {
    return SetProblem(ACTION_BAD_OPTION, "the class count is too large: " + Quoted(StrClasses));
  }
  const long long LngNeeded = 2LL * NdxClasses + 1;
  const int NdxAfterCount = NdxOperands - 1;
  if (NdxAfterCount < LngNeeded) {
    return SetProblem(ACTION_USAGE, std::string(StrClasses) + " classes take " + std::to_string(LngNeeded) +
                                        " words after the class count (the file names, the row counts and the"
                                        " destination), but " +
                                        std::to_string(NdxAfterCount) + (NdxAfterCount == 1 ? " follows" : " follow"));
  }
  const char* StrDestination = MbrDyaStrOperands[static_cast<std::size_t>(LngNeeded)];
  if (NdxAfterCount > LngNeeded) {
    const std::string StrClasses = std::to_string(NdxClasses);
    return SetProblem(ACTION_BAD_OPTION, "unexpected word " +
                                             Quoted(MbrDyaStrOperands[static_cast<std::size_t>(LngNeeded) + 1]) +
                                             " after the destination " + Quoted(StrDestination) + " (" + StrClasses +
                                             " classes take " + StrClasses + " file names, " + StrClasses +
                                             " row counts and a destination; is the class count right?)");
  }

  std::vector<int> DyaNdxRows(static_cast<std::size_t>(NdxClasses));
  for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    const char* StrCount = MbrDyaStrOperands[static_cast<std::size_t>(1 + NdxClasses + NdxClass)];
    const int IntCount = ParseCount(StrCount, &DyaNdxRows[static_cast<std::size_t>(NdxClass)]);
    if (IntCount == COUNT_OK) continue;
    const std::string StrWhich = "the row count for class " + std::to_string(NdxClass + 1) + " (" +
                                 MbrDyaStrOperands[static_cast<std::size_t>(1 + NdxClass)] + ")";
    return SetProblem(ACTION_BAD_OPTION, IntCount == COUNT_TOO_LARGE
                                             ? StrWhich + " is too large: " + Quoted(StrCount) +
                                                   " (at most 2147483647)"
                                             : StrWhich + " must be a whole number, not " + Quoted(StrCount));
  }

  MbrIntAction = ACTION_RUN;
  MbrNdxClasses = NdxClasses;
  MbrDyaStrFiles = MbrDyaStrOperands.data() + 1;
  MbrDyaNdxRows = std::move(DyaNdxRows);
  MbrStrDestination = StrDestination;
}
