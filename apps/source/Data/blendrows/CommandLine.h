#ifndef APPS_SOURCE_DATA_BLENDROWS_COMMANDLINE_H
#define APPS_SOURCE_DATA_BLENDROWS_COMMANDLINE_H

#include <string>
#include <vector>

// The words of a blendrows command line, read into what the run needs.
//
//   blendrows [options] #classes file1..fileN rows1..rowsN DestinationFile
//
// Options may stand anywhere before "--", which ends them: "--seed N" (or
// "--seed=N"), "--verbose", "--progress", "--quiet", "--help" (or "-h") and
// "--version". A word is an option when it begins with "--", or with "-"
// and a letter; "-" alone is a file name (standard input or output). The
// class count and the row counts are whole decimal numbers, blanks around
// them allowed; any other word in their place is refused, as is a word after
// the destination, so that a command line whose words are out of place never
// runs with counts it did not mean.

// The single usage line, as the tool prints it on a bad command line.
extern const char* const STR_USAGE;

// The line that follows every complaint about the command line.
extern const char* const STR_TRY_HELP;

// What the command line asks the tool to do.
enum : int {
  ACTION_RUN = 0,      // mix the classes
  ACTION_HELP = 1,     // print the help text to standard output, succeed
  ACTION_VERSION = 2,  // print the version to standard output, succeed
  // Too few words: print the usage line, then MbrStrProblem when it is set,
  // then STR_TRY_HELP; fail.
  ACTION_USAGE = 3,
  // An unknown option, a bad seed, a count that is not a whole number or a
  // word after the destination: print MbrStrProblem, the usage line and
  // STR_TRY_HELP; fail.
  ACTION_BAD_OPTION = 4,
};

// Whether the run shows a progress line on standard error.
enum : int {
  PROGRESS_AUTO = 0,  // when standard error is a terminal
  PROGRESS_ON = 1,    // "--progress": always
  PROGRESS_OFF = 2,   // "--quiet": never
};

class TCommandLine {
 public:
  // Reads NdxWords words from DyaStrWords (word 0 is the tool's name). Never
  // reads past the words given, and sizes nothing from a count before the
  // count has been checked against the number of words: for ACTION_RUN the
  // words after the options are exactly 2N + 2. DyaStrWords must outlive the
  // object: the file names point into it.
  TCommandLine(int NdxWords, char** DyaStrWords);

  // MbrStrProblem and MbrDyaStrFiles point into the object.
  TCommandLine(const TCommandLine&) = delete;
  TCommandLine& operator=(const TCommandLine&) = delete;

  int MbrIntAction;           // one of the ACTION_ values
  const char* MbrStrProblem;  // what is wrong, as a whole message line; null when nothing is to say

  bool MbrBlnSeeded;          // "--seed" was given
  unsigned int MbrIntSeed;    // its value when MbrBlnSeeded
  bool MbrBlnVerbose;         // "--verbose": the seed, the classes and the result are told
  int MbrIntProgress;         // one of the PROGRESS_ values; the last of "--progress" and "--quiet" holds

  // ACTION_RUN only; empty or null otherwise.
  int MbrNdxClasses;                   // N, 0 or more
  char** MbrDyaStrFiles;               // N class file names, pointing into DyaStrWords
  std::vector<int> MbrDyaNdxRows;      // N row counts, 0 or more
  const char* MbrStrDestination;       // the destination file name

 private:
  // Holds the text MbrStrProblem points to.
  std::string MbrStrProblemText;
  // The words that are not options, in order.
  std::vector<char*> MbrDyaStrOperands;

  // Reads the operands into a run, or sets the problem.
  void ReadOperands();
  void SetProblem(int IntAction, const std::string& StrProblem);
};

// What ParseCount found in a word.
enum : int {
  COUNT_OK = 0,
  COUNT_NOT_WHOLE = 1,  // not a whole decimal number: a sign, a fraction, other characters, nothing at all
  COUNT_TOO_LARGE = 2,  // digits only, but above 2147483647
};

// A count as the command line takes it: decimal digits, with blanks (spaces,
// tabs, line ends) before and after them allowed, at most 2147483647. Sets
// *PtrNdxCount only for COUNT_OK.
int ParseCount(const char* StrWord, int* PtrNdxCount);

// The help text: the usage line with the options, what the words mean, the
// options and the exit statuses. Ends with a line end.
extern const char* const STR_HELP;

#endif
