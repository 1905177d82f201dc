#ifndef APPS_SOURCE_DATA_BLENDROWS_COMMANDLINE_H
#define APPS_SOURCE_DATA_BLENDROWS_COMMANDLINE_H

#include <string>
#include <vector>

// The words of a blendrows command line, read into what the run needs.
//
//   blendrows [options] #classes file1..fileN rows1..rowsN DestinationFile
//
// Options stand before the class count: "--seed N" (or "--seed=N"), "--help",
// "--version", and "--", which ends them. A word is an option only when it
// begins with "--"; the counts themselves are converted as the C library's
// atol converts them, so a word without digits counts as 0.

// The single usage line, as the tool prints it on a bad command line.
extern const char* const STR_USAGE;

// What the command line asks the tool to do.
enum : int {
  ACTION_RUN = 0,      // mix the classes
  ACTION_HELP = 1,     // print the help text to standard output, succeed
  ACTION_VERSION = 2,  // print the version to standard output, succeed
  ACTION_USAGE = 3,    // too few words or a negative class count: print the usage line, fail
  ACTION_BAD_OPTION = 4,  // an unknown option or a bad seed: print MbrStrProblem and the usage line, fail
};

class TCommandLine {
 public:
  // Reads NdxWords words from DyaStrWords (word 0 is the tool's name). Never
  // reads past the words given, and sizes nothing from a count before the
  // count has been checked against the number of words: for ACTION_RUN the
  // words hold at least 2N + 2 after the options. Words after the
  // destination are ignored. DyaStrWords must outlive the object: the file
  // names point into it.
  TCommandLine(int NdxWords, char** DyaStrWords);

  // MbrStrProblem points into the object.
  TCommandLine(const TCommandLine&) = delete;
  TCommandLine& operator=(const TCommandLine&) = delete;

  int MbrIntAction;         // one of the ACTION_ values
  const char* MbrStrProblem;  // ACTION_BAD_OPTION: what is wrong, as a whole message line

  bool MbrBlnSeeded;          // "--seed" was given
  unsigned int MbrIntSeed;    // its value when MbrBlnSeeded

  // ACTION_RUN only; empty or null otherwise.
  int MbrNdxClasses;                   // N, 0 or more
  char** MbrDyaStrFiles;               // N class file names, inside DyaStrWords
  std::vector<int> MbrDyaNdxRows;      // N row counts
  const char* MbrStrDestination;       // the destination file name

 private:
  // Holds the text MbrStrProblem points to.
  std::string MbrStrProblemText;

  void SetProblem(const char* StrFirst, const char* StrWord, const char* StrLast);
};

// The leading integer of StrWord as the C library's atol reads it (blanks,
// an optional sign, decimal digits; nothing else read; 0 when there are no
// digits), held to the range of int: a count beyond it is taken as the
// nearest int, so that it stays out of reach of every class rather than
// wrapping round to some other count.
int ConvertCount(const char* StrWord);

// The help text: the usage line, what the words mean, the options and the
// exit statuses. Ends with a line end.
extern const char* const STR_HELP;

#endif
