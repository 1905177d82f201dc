/*
 * Turns the words of a blendrows command line into either a complete run or one refusal with its
 * text. The constructor has ReadWords store the options straight into the object's members, then
 * passes the remaining words to ReadOperands, which checks them against the class count and reads
 * the row counts through ReadRowCount and the held-out count through ReadHeldOut. The action
 * starts as ACTION_USAGE and becomes ACTION_RUN only after the last check, so an early return
 * leaves a command line that does not run. Refusals found here go through SetProblem, which keeps
 * the action, the text and the pointer to that text together.
 */
#include "apps/source/Data/blendrows/CommandLine.h"

#include <string>
#include <utility>
#include <vector>

#include "Working/DataTools/DataManip/DataManip.h"
#include "Working/KQmessage/TException.h"
#include "apps/source/Data/shared/CommandKit.h"
#include "apps/source/Data/shared/Messages.h"

// Shows only the operands of the per-class form; the options and the single-count form appear in
// STR_HELP alone.
const char* const STR_USAGE = "Usage: blendrows #classes file1..fileN rows1..rowsN DestinationFile";

const char* const STR_TRY_HELP = "Try 'blendrows --help' for more information.";

// The limits and defaults here are typed by hand, while the checks and messages use constants such
// as NDX_MAX_LENGTH_LEAST and NDX_MAX_LENGTH_DEFAULT. A change to one of those constants needs the
// same change in this text.
const char* const STR_HELP =
    "Usage: blendrows [--seed N] [--verbose] [--progress | --quiet]\n"
    "                 [--oversample] [--rest FILE [--hold-out COUNT]]\n"
    "                 #classes file1..fileN rows1..rowsN DestinationFile\n"
    "   or: blendrows [options] #classes file1..fileN rows DestinationFile\n"
    "\n"
    "Builds one mixed, shuffled data set out of N single-class data sets: draws\n"
    "the given number of rows at random, without repetition, from each class,\n"
    "pools them, shuffles the pool and writes it as a new data-set file.\n"
    "\n"
    "  #classes         N, the number of classes (at least 2)\n"
    "  file1..fileN     one data-set file per class, in class order; '-' reads\n"
    "                   one class from standard input. A file compressed with\n"
    "                   gzip or zstd (told by its first bytes) is read as such\n"
    "  rows1..rowsN     how many rows to draw from each class (0 takes none), or\n"
    "  rows             one count for every class:\n"
    "                     500       500 rows\n"
    "                     20%       20 percent of the class's rows, rounded down\n"
    "                     all       every row of the class\n"
    "                     min       as many as the smallest class has\n"
    "                     max       as many as the largest class has (--oversample)\n"
    "                     upto:500  500 rows, or all of a class that has fewer\n"
    "  DestinationFile  the data-set file to write, not one of the class files;\n"
    "                   an existing file is replaced only once the whole result\n"
    "                   has been written, keeping its permissions; a link is\n"
    "                   followed and kept. '-' writes the result to standard\n"
    "                   output, /dev/stdout or /dev/fd/N to that descriptor, as\n"
    "                   a shell redirection would; pipes and devices are written\n"
    "                   in place\n"
    "\n"
    "Counts and seeds are whole decimal numbers; a '+' before one is allowed, as\n"
    "are blanks around it: '+5' is 5, while '10k', '1e3', '-1' and '5.0' are\n"
    "refused, and so is a percentage that is not a whole number of percent.\n"
    "\n"
    "Options, anywhere before '--':\n"
    "  --seed N         draw from seed N (0 to 4294967295); the same seed and\n"
    "                   inputs give the same file everywhere. Without it the seed\n"
    "                   comes from the system's random source (--verbose shows it)\n"
    "  --oversample     a count above a class's rows (a number, max, 150%) takes\n"
    "                   every row once and draws the rest of the count again at\n"
    "                   random from the class's rows, with replacement\n"
    "  --rest FILE      write every row not drawn, of every class, to the data-set\n"
    "                   file FILE too, shuffled: a held-out set beside the mix.\n"
    "                   Both are replaced together, or neither\n"
    "  --hold-out COUNT with --rest: first hold out COUNT rows of each class (a\n"
    "                   count as above, 20% say), which alone go to FILE; the mix\n"
    "                   is then drawn from the rows left (min: the smallest\n"
    "                   class's rows left), and rows in neither are left out\n"
    "  --verbose        tell the seed, how the mix is made (planned or streamed),\n"
    "                   each class's rows held, held out and drawn, and the\n"
    "                   result's rows, bytes and time, on standard error\n"
    "  --progress       show a progress line on standard error even when it is\n"
    "                   not a terminal (on a terminal it is shown anyway), unless\n"
    "                   the result goes to the same file or terminal\n"
    "  --quiet          never show the progress line\n"
    "  --max-length BYTES  the longest word (a number, a label name) of a class\n"
    "                   file read, at least 1024 (default 67108864, 64 MiB): a\n"
    "                   longer one is refused with its place\n"
    "  --threads N      read and write with N threads (default, and 0: every core\n"
    "                   the process may use, as its affinity and CPU quota allow;\n"
    "                   1: one thread); the mix is the same for every N\n"
    "  -h, --help       print this text and exit\n"
    "  --version        print the version and exit\n"
    "  --               end of the options: every word after it is a file name\n"
    "                   or a count\n"
    "\n"
    "Exit status: 0 when the destination was written, 1 after any failure,\n"
    "which is reported on standard error. An interrupt (SIGINT, SIGTERM,\n"
    "SIGHUP) leaves the destination as it was and ends the tool by that signal\n"
    "(a shell shows 128 + its number).\n";

namespace {

// The options, each bound to its member of the command line.
constexpr TOption<TCommandLine> DYA_OPTIONS[] = {
    SeedOption("--seed", &TCommandLine::MbrIntSeed, &TCommandLine::MbrBlnSeeded),
    FlagOption("--verbose", &TCommandLine::MbrBlnVerbose),
    ChoiceOption("--progress", &TCommandLine::MbrIntProgress, static_cast<int>(PROGRESS_ON)),
    ChoiceOption("--quiet", &TCommandLine::MbrIntProgress, static_cast<int>(PROGRESS_OFF)),
    FlagOption("--oversample", &TCommandLine::MbrBlnOversample),
    TextOption("--rest", &TCommandLine::MbrStrRest),
    TextOption("--hold-out", &TCommandLine::MbrStrHoldOut),
    CountOption("--max-length", &TCommandLine::MbrNdxMaxLength),
    EndingOption("--version", &TCommandLine::MbrIntAction, static_cast<int>(ACTION_VERSION)),
    ThreadsOption(&TCommandLine::MbrNdxThreads),
};

// StrWord must not be null, since it is appended as a C string. Callers with an optional value
// test for that first.
std::string Quoted(const char* StrWord) { return std::string("'") + StrWord + "'"; }

// "1 class", "2 classes".
std::string Counted(long long LngCount, const char* StrOne, const char* StrMore) {
  // Only 1 takes the singular, so 0 reads "0 classes". The two texts may be longer phrases, as
  // ReadOperands uses them to make the verb agree with the number.
  return std::to_string(LngCount) + " " + (LngCount == 1 ? StrOne : StrMore);
}

// What is wrong with an option that did not read, without the tool's name.
// A flag given a value is an option the tool does not know, in full.
std::string OptionProblem(const TWordsRead& Read) {
  // This test has to come before the other OPTION_COUNT branches, which speak of bytes:
  // "--threads" is a count option too, but counts threads and may be 0.
  if (Read.MbrIntKind == OPTION_COUNT && Read.MbrStrName == "--threads" && Read.MbrIntResult != WORDS_UNKNOWN &&
      Read.MbrIntResult != WORDS_FLAG_VALUE) {
    // One text serves both a missing and an unreadable value; the ", not '...'" part is added only
    // when there is a value to quote.
    return Read.MbrStrName + " needs a whole number of threads from 0 to 2147483647" +
           (Read.MbrStrValue != nullptr ? ", not " + Quoted(Read.MbrStrValue) : std::string());
  }
  // The case without a value is kept apart because this message quotes MbrStrValue, which Quoted
  // cannot take when it is null.
  if (Read.MbrIntKind == OPTION_COUNT && Read.MbrIntResult != WORDS_NO_VALUE) {
    return Read.MbrStrName + " needs a whole number of bytes from " + std::to_string(NDX_MAX_LENGTH_LEAST) +
           " to 2147483647, not " + Quoted(Read.MbrStrValue);
  }
  if (Read.MbrIntKind == OPTION_COUNT) {
    return Read.MbrStrName + " needs a value, a whole number of bytes from " + std::to_string(NDX_MAX_LENGTH_LEAST) +
           " to 2147483647";
  }
  // Options that are not counts arrive here. The range 0 to 4294967295 in these texts is that of
  // "--seed".
  switch (Read.MbrIntResult) {
    case WORDS_NO_VALUE:
      return Read.MbrStrName + " needs a value, a whole number from 0 to 4294967295";
    case WORDS_NOT_WHOLE:
    case WORDS_TOO_LARGE:
      return Read.MbrStrName + " needs a whole number from 0 to 4294967295, not " + Quoted(Read.MbrStrValue);
    default:
      return std::string("unknown option ") + Read.MbrStrWord;
  }
}

// Whether a class count that is not a whole number stands for no classes
// in the reading of the C library's conversion, which stops at the first
// character that is not a digit: no digits after the blanks and a sign, or
// only zeros ("abc", "-", "0.5"). A negative count ("-1") is not one.
bool StandsForNoClasses(const char* StrWord) {
  // Walks past blanks, one sign and leading zeros, then looks at the character it stopped on.
  // "0.5" stops at '.', and "-" at the end of the word, so both stand for no classes; "10k" stops
  // at '1' and "-1" at '1', so neither does.
  const char* PtrChr = StrWord;
  while (*PtrChr == ' ' || (*PtrChr >= '\t' && *PtrChr <= '\r')) ++PtrChr;
  if (*PtrChr == '+' || *PtrChr == '-') ++PtrChr;
  while (*PtrChr == '0') ++PtrChr;
  // The terminating null sorts below '1', so a word that ends here counts as having no number.
  return *PtrChr < '1' || *PtrChr > '9';
}

// The lines with which a mix of no classes is refused, each ending in a
// line end: the mix's own refusal, so that its texts are the ones a run
// reports.
std::string NoClassesRefusal() {
  try {
    // With no classes there are no elements to point at, so both arrays are null. The call is made
    // only for the exception it throws.
    TDataManip::CheckMix(0, nullptr, nullptr);
  } catch (const TException& Err) {
    return ExceptionLines(Err);
  }
  // Reached only if the check throws nothing; the caller then inserts an empty text, which changes
  // nothing.
  return std::string();
}

}  // namespace

// Puts the tool's name before the first line only; a text of several lines must carry the prefix
// on its later lines itself. No line end is added after the last line.
void TCommandLine::SetProblem(int IntAction, const std::string& StrProblem) {
  MbrIntAction = IntAction;
  MbrStrProblemText = "blendrows: " + StrProblem;
  // The pointer refers to the member string's own buffer, so any later change to MbrStrProblemText
  // must be followed by taking it again.
  MbrStrProblem = MbrStrProblemText.c_str();
}

TCommandLine::TCommandLine(int NdxWords, char** DyaStrWords)
    : MbrIntAction(ACTION_USAGE),
      MbrStrProblem(nullptr),
      MbrBlnSeeded(false),
      MbrIntSeed(0),
      MbrBlnVerbose(false),
      MbrIntProgress(PROGRESS_AUTO),
      MbrNdxThreads(0),
      MbrBlnOversample(false),
      MbrStrRest(nullptr),
      MbrStrHoldOut(nullptr),
      MbrNdxMaxLength(NDX_MAX_LENGTH_DEFAULT),
      MbrNdxClasses(0),
      MbrDyaStrFiles(nullptr),
      MbrBlnOneCount(false),
      MbrStrDestination(nullptr) {
  // Skips word 0, the tool's name. With no words, or only the name, the count passed is 0 and the
  // pointer is not moved. The members must have their defaults before this call, because ReadWords
  // writes the options given over them.
  TWordsRead Read = ReadWords(NdxWords > 1 ? NdxWords - 1 : 0, DyaStrWords + (NdxWords > 1 ? 1 : 0), DYA_OPTIONS, this);
  switch (Read.MbrIntResult) {
    case WORDS_READ:
      // The operands must be in the member before ReadOperands runs: it reads them from there, and
      // a run's MbrDyaStrFiles points into this vector's storage.
      MbrDyaStrOperands = std::move(Read.MbrDyaStrOperands);
      // An empty text means the length is accepted. Checking it before the operands means that a
      // bad "--max-length" is reported ahead of a bad class or row count.
      if (!MaxLengthRefusal(MbrNdxMaxLength).empty()) {
        SetProblem(ACTION_BAD_OPTION, MaxLengthRefusal(MbrNdxMaxLength));
        break;
      }
      ReadOperands();
      break;
    case WORDS_HELP:
      MbrIntAction = ACTION_HELP;
      break;
    case WORDS_ENDED:
      break;  // "--version" has set the action
    default:
      // A command line of one word is too short to run, whatever the word:
      // the usage line comes first.
      SetProblem(NdxWords == 2 ? ACTION_USAGE : ACTION_BAD_OPTION, OptionProblem(Read));
      break;
  }
  // Keeps the rule that the operand fields are filled for ACTION_RUN only. MbrDyaStrFiles and
  // MbrStrDestination need no reset, as they are set only together with that action, so no pointer
  // into the cleared vector remains.
  if (MbrIntAction != ACTION_RUN) {
    MbrNdxClasses = 0;
    MbrDyaCounts.clear();
    MbrDyaStrOperands.clear();
  }
}

// StrWhich opens the message, so it must read as the subject of a sentence, such as "the row count
// for class 2 (b.dat)". On false the problem is already set and the caller only has to return.
bool TCommandLine::ReadRowCount(const char* StrCount, const std::string& StrWhich, TRowCount* PtrCount) {
  const int IntCount = ParseRowCount(StrCount, PtrCount);
  if (IntCount == COUNT_TOO_LARGE) {
    SetProblem(ACTION_BAD_OPTION, StrWhich + " is too large: " + Quoted(StrCount) + " (at most 2147483647)");
    return false;
  }
  // Any other failure, such as "10k", gets its wording from RowCountProblem, which receives both
  // the word and the kind of failure.
  if (IntCount != COUNT_OK) {
    SetProblem(ACTION_BAD_OPTION, StrWhich + " must be " + RowCountProblem(StrCount, IntCount));
    return false;
  }
  // Asking past every class's rows only makes sense drawing rows again;
  // the classes need not be read to refuse it.
  if (!MbrBlnOversample && AsksBeyondEveryClass(*PtrCount)) {
    // A plain number such as 500 cannot be judged here, because the classes' sizes are not known
    // until their files are read. The form decides the wording, since "max" fits the largest class
    // but exceeds the others.
    SetProblem(ACTION_BAD_OPTION, StrWhich + " is " + Quoted(StrCount) +
                                      (PtrCount->MbrIntForm == ROWS_MAX ? ", the largest class's rows, more than the others hold"
                                                                        : ", more rows than the class holds") +
                                      ": --oversample draws rows again to make up the count");
    return false;
  }
  return true;
}

void TCommandLine::ReadOperands() {
  // The words: N, N file names, N row counts, the destination.
  const int NdxOperands = static_cast<int>(MbrDyaStrOperands.size());
  // The action is still ACTION_USAGE from the constructor and no problem is set, so only the
  // general usage lines are due.
  if (NdxOperands < 2) return;
  int NdxClasses = 0;
  const char* StrClasses = MbrDyaStrOperands[0];
  const int IntClasses = ParseCount(StrClasses, &NdxClasses);
  if (IntClasses == COUNT_NOT_WHOLE) {
    SetProblem(ACTION_BAD_OPTION, "the class count must be a whole number, not " + Quoted(StrClasses));
    // Such a word has always stood for no classes, whose refusal by the mix
    // scripts read first; the tool's own line follows it.
    if (StandsForNoClasses(StrClasses)) {
      // The refusal's lines each end in a line end, so the tool's own message starts on a fresh
      // line after them. The insertion may move the string's buffer, hence the pointer is taken
      // again.
      MbrStrProblemText.insert(0, NoClassesRefusal());
      MbrStrProblem = MbrStrProblemText.c_str();
    }
    return;
  }
  if (IntClasses == COUNT_TOO_LARGE) {
    return SetProblem(ACTION_BAD_OPTION, "the class count is too large: " + Quoted(StrClasses));
  }
  // Computed as long long because twice a class count near 2147483647 does not fit an int. For 3
  // classes it is 7: three files, three counts and the destination.
  const long long LngNeeded = 2LL * NdxClasses + 1;
  const int NdxAfterCount = NdxOperands - 1;
  // One row count for every class: the class count, the files, the count,
  // the destination. A count where the destination goes is more likely a
  // destination left out than a file named so.
  const bool BlnOneCount = NdxClasses >= 2 && NdxAfterCount == static_cast<long long>(NdxClasses) + 2;
  // The short form starts at 2 classes, where it has 4 words after the class count against 5 for
  // the full form. For 1 class both forms have 3 words and mean the same, so the full form handles
  // it.
  if (BlnOneCount) {
    TRowCount Ignored;
    const char* StrLast = MbrDyaStrOperands.back();
    // For "3 a b c 10 20", 5 words follow the class count, which fits the short form, but "20"
    // reads as a row count. It is refused rather than written to as a file; the parsed value
    // itself is not needed.
    if (ParseRowCount(StrLast, &Ignored) == COUNT_OK) {
      return SetProblem(ACTION_USAGE, std::string(StrClasses) + " classes take " + Counted(LngNeeded, "word", "words") +
                                          " after the class count (the file names, the row counts and the destination), "
                                          "but " + std::to_string(NdxAfterCount) + " follow\nblendrows: " +
                                          std::to_string(NdxAfterCount) +
                                          " words give one row count for all classes and a destination, but the last, " +
                                          Quoted(StrLast) + ", is a row count (a file of that name is ./" + StrLast + ")");
    }
  }
  if (BlnOneCount) {
    TRowCount Count;
    // Word 0 is the class count and words 1 to N are the files, so the shared count is word N + 1
    // and the destination word N + 2.
    if (!ReadRowCount(MbrDyaStrOperands[static_cast<std::size_t>(NdxClasses) + 1], "the row count for every class", &Count)) {
      return;
    }
    if (!ReadHeldOut()) return;
    // The run's fields are set only once every check has passed, so a refusal leaves none of them
    // half filled.
    MbrIntAction = ACTION_RUN;
    MbrNdxClasses = NdxClasses;
    // Points into the operand vector's storage, which must therefore not grow or be cleared while
    // the run uses the names.
    MbrDyaStrFiles = MbrDyaStrOperands.data() + 1;
    // One copy per class lets users of the counts index them by class in either form.
    MbrDyaCounts.assign(static_cast<std::size_t>(NdxClasses), Count);
    MbrBlnOneCount = true;
    MbrStrDestination = MbrDyaStrOperands.back();
    return;
  }
  // Must precede the lookup of the destination below, which relies on at least LngNeeded words
  // following the class count.
  if (NdxAfterCount < LngNeeded) {
    const bool BlnOne = NdxClasses == 1;
    return SetProblem(ACTION_USAGE, std::string(StrClasses) + (BlnOne ? " class takes " : " classes take ") +
                                        Counted(LngNeeded, "word", "words") + " after the class count (" +
                                        (BlnOne ? "the file name, the row count" : "the file names, the row counts") +
                                        " and the destination), but " + std::to_string(NdxAfterCount) +
                                        (NdxAfterCount == 1 ? " follows" : " follow"));
  }
  // Word 0 is the class count, so the last of the LngNeeded words after it has exactly that index:
  // word 7 for 3 classes.
  const char* StrDestination = MbrDyaStrOperands[static_cast<std::size_t>(LngNeeded)];
  if (NdxAfterCount > LngNeeded) {
    // For 2 classes this reads "2 classes take 2 file names, 2 row counts and a destination".
    const std::string StrTaken = Counted(NdxClasses, "class takes ", "classes take ") +
                                 Counted(NdxClasses, "file name, ", "file names, ") +
                                 Counted(NdxClasses, "row count", "row counts") + " and a destination";
    return SetProblem(ACTION_BAD_OPTION, "unexpected word " +
                                             Quoted(MbrDyaStrOperands[static_cast<std::size_t>(LngNeeded) + 1]) +
                                             " after the destination " + Quoted(StrDestination) + " (" + StrTaken +
                                             "; is the class count right?)");
  }

  // Allocated only now that the number of words has confirmed the class count, so a huge count
  // with few words reserves nothing. The counts stay local until all have been read.
  std::vector<TRowCount> DyaCounts(static_cast<std::size_t>(NdxClasses));
  for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    // The counts start after the class count and the N files: with 3 classes, class 0 has its file
    // in word 1 and its count in word 4.
    const char* StrCount = MbrDyaStrOperands[static_cast<std::size_t>(1 + NdxClasses + NdxClass)];
    const std::string StrWhich = "the row count for class " + std::to_string(NdxClass + 1) + " (" +
                                 MbrDyaStrOperands[static_cast<std::size_t>(1 + NdxClass)] + ")";
    if (!ReadRowCount(StrCount, StrWhich, &DyaCounts[static_cast<std::size_t>(NdxClass)])) return;
  }
  if (!ReadHeldOut()) return;

  MbrIntAction = ACTION_RUN;
  MbrNdxClasses = NdxClasses;
  MbrDyaStrFiles = MbrDyaStrOperands.data() + 1;
  MbrDyaCounts = std::move(DyaCounts);
  MbrStrDestination = StrDestination;
}

// Without "--hold-out" there is nothing to check, and "--rest" alone is accepted. A count beyond
// every class is refused here even with "--oversample", unlike in ReadRowCount.
bool TCommandLine::ReadHeldOut() {
  if (MbrStrHoldOut == nullptr) return true;
  if (MbrStrRest == nullptr) {
    SetProblem(ACTION_BAD_OPTION, "--hold-out needs --rest FILE, the file the rows held out go to");
    return false;
  }
  const int IntCount = ParseRowCount(MbrStrHoldOut, &MbrHeldOut);
  if (IntCount != COUNT_OK) {
    SetProblem(ACTION_BAD_OPTION, "--hold-out " + std::string(IntCount == COUNT_TOO_LARGE ? "is too large: " + Quoted(MbrStrHoldOut) + " (at most 2147483647)"
                                                                                             : "must be " + RowCountProblem(MbrStrHoldOut, IntCount)));
    return false;
  }
  // Rows held out are held out once each.
  if (AsksBeyondEveryClass(MbrHeldOut)) {
    SetProblem(ACTION_BAD_OPTION, "--hold-out " + Quoted(MbrStrHoldOut) +
                                      " asks for more rows than a class holds; the rows held out are each held out once");
    return false;
  }
  return true;
}
