#ifndef APPS_SOURCE_DATA_DATASET_COMMANDLINE_H
#define APPS_SOURCE_DATA_DATASET_COMMANDLINE_H

#include <string>
#include <vector>

// The words of a dataset command line, read into its subcommand, options and
// operands.
//
//   dataset COMMAND [options] OPERANDS...
//   dataset help [COMMAND] | dataset --help | dataset --version
//
// Options may stand anywhere among the operands before "--", which ends
// them; "--name=value" and "--name value" are the same. A word is an option
// when it begins with "--", or with "-" and a letter; "-" alone is an
// operand (standard input or output). Each command knows its options; any
// other is refused, naming it.

// What the command line asks for.
enum : int {
  DATASET_RUN = 0,      // run MbrStrCommand
  DATASET_HELP = 1,     // print the help of MbrStrCommand (empty: the overview) to standard output
  DATASET_VERSION = 2,  // print the version to standard output
  DATASET_BAD = 3,      // print MbrStrProblem and the usage of MbrStrCommand (or the overview); fail
};

class TDatasetCommand {
 public:
  // Reads NdxWords words of DyaStrWords (word 0 is the tool's name), which
  // must outlive the object: the operands point into them.
  TDatasetCommand(int NdxWords, char** DyaStrWords);

  // Whether option StrName ("--label") was given.
  bool Has(const char* StrName) const;
  // The value of option StrName when it was given (the last one given), or
  // null.
  const char* Value(const char* StrName) const;

  int MbrIntAction;
  std::string MbrStrCommand;             // "import", "export", "info", "split", or empty
  std::vector<const char*> MbrDyaStrOperands;
  std::string MbrStrProblem;             // what is wrong, for DATASET_BAD

 private:
  std::vector<std::pair<std::string, const char*>> MbrDyaOptions;  // name and value (null: a flag)
};

// The usage lines of StrCommand, or of every command when it is empty or
// unknown; each line ends with a newline.
std::string UsageOf(const std::string& StrCommand);

// The whole help text of StrCommand, or the overview when it is empty.
std::string HelpOf(const std::string& StrCommand);

#endif
