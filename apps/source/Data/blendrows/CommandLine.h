#ifndef APPS_SOURCE_DATA_BLENDROWS_COMMANDLINE_H
#define APPS_SOURCE_DATA_BLENDROWS_COMMANDLINE_H

#include <string>
#include <vector>

#include "apps/source/Data/shared/RowCounts.h"

// The words of a blendrows command line, read into what the run needs.
//
//   blendrows [options] #classes file1..fileN rows1..rowsN DestinationFile
//
//   blendrows [options] #classes file1..fileN rows DestinationFile
//
// The options are read by the tools' one reading of words (CommandKit.h):
// "--seed N" (or "--seed=N"), "--verbose", "--progress", "--quiet",
// "--oversample", "--rest FILE", "--hold-out COUNT", "--threads N", "--help"
// (or "-h") and "--version", anywhere before "--". The class count is a whole
// number (ParseCount: "+5" is 5, blanks around it allowed); the row counts
// are row counts as RowCounts.h reads them (500, 20%, all, min, max,
// upto:500), one per class or, in the second form, one for every class. Any
// other word in their place is refused, as is a word after the destination,
// so that a command line whose words are out of place never runs with counts
// it did not mean.

// The single usage line, as the tool prints it on a bad command line.
extern const char* const STR_USAGE;

// The line that follows every complaint about the command line.
extern const char* const STR_TRY_HELP;

// What the command line asks the tool to do.
enum : int {
  ACTION_RUN = 0,      // mix the classes
  ACTION_HELP = 1,     // print the help text to standard output, succeed
  ACTION_VERSION = 2,  // print the version to standard output, succeed
  // Too few words, or a single word that is an option that does not read:
  // print the usage line, then MbrStrProblem when it is set, then
  // STR_TRY_HELP; fail.
  ACTION_USAGE = 3,
  // An unknown option, a bad seed, a count that is not a whole number or a
  // word after the destination: print MbrStrProblem, the usage line and
  // STR_TRY_HELP; fail. A class count that holds no number (one whose
  // leading number, if any, is 0, such as "abc") stands for no classes, which
  // the mix refuses: MbrStrProblem then begins with the refusal's three
  // lines, as a mix of no classes reports it, before the tool's own line.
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
  // What is wrong, as whole message lines without the last line end; null
  // when nothing is to say.
  const char* MbrStrProblem;

  bool MbrBlnSeeded;          // "--seed" was given
  unsigned int MbrIntSeed;    // its value when MbrBlnSeeded
  bool MbrBlnVerbose;         // "--verbose": the seed, the classes and the result are told
  int MbrIntProgress;         // one of the PROGRESS_ values; the last of "--progress" and "--quiet" holds
  int MbrNdxThreads;          // "--threads N": the threads to read and write with; 0 when not given
  bool MbrBlnOversample;      // "--oversample": counts above a class's rows draw rows again
  const char* MbrStrRest;     // "--rest FILE": where the rows not drawn go; null without it
  const char* MbrStrHoldOut;  // "--hold-out COUNT" as given; null without it
  TRowCount MbrHeldOut;       // ACTION_RUN with "--hold-out": its count
  int MbrNdxMaxLength;        // "--max-length BYTES": the longest word of a class file read

  // ACTION_RUN only; empty or null otherwise.
  int MbrNdxClasses;                   // N, 0 or more
  char** MbrDyaStrFiles;               // N class file names, pointing into DyaStrWords
  std::vector<TRowCount> MbrDyaCounts;  // N row counts (one given for all: N copies of it)
  bool MbrBlnOneCount;                 // one row count was given for every class
  const char* MbrStrDestination;       // the destination file name

 private:
  // Holds the text MbrStrProblem points to.
  std::string MbrStrProblemText;
  // The words that are not options, in order.
  std::vector<char*> MbrDyaStrOperands;

  // Reads the operands into a run, or sets the problem.
  void ReadOperands();
  // Reads the row count of StrWhich from StrCount into *PtrCount; false
  // after setting the problem.
  bool ReadRowCount(const char* StrCount, const std::string& StrWhich, TRowCount* PtrCount);
  // Reads "--hold-out" into MbrHeldOut, when it was given; false after
  // setting the problem.
  bool ReadHeldOut();
  void SetProblem(int IntAction, const std::string& StrProblem);
};

// The help text: the usage line with the options, what the words mean, the
// options and the exit statuses. Ends with a line end.
extern const char* const STR_HELP;

#endif
