/*
 * Looks commands up in one fixed table and writes the tool's answers about them: help on standard
 * output, problems on standard error. UsageOf and HelpOf both go through FindCommand and fall back
 * to the text about all commands when it finds none, so callers may pass an empty or mistyped
 * name. The Answer functions print that text and return the exit status, which RunCommand hands on
 * when a command's words ask for help or do not read.
 */
#include "apps/source/Data/dataset/CommandLine.h"

#include <cstring>
#include <iostream>

#include "apps/source/Data/dataset/Export.h"
#include "apps/source/Data/dataset/Folds.h"
#include "apps/source/Data/dataset/Import.h"
#include "apps/source/Data/dataset/Info.h"
#include "apps/source/Data/dataset/Mix.h"
#include "apps/source/Data/dataset/Split.h"

namespace {

// The commands, in the order the overview lists them.
constinit const TDatasetCommand* const DYA_COMMANDS[] = {&COMMAND_IMPORT, &COMMAND_EXPORT, &COMMAND_INFO,
                                                         &COMMAND_SPLIT, &COMMAND_FOLDS, &COMMAND_MIX};

std::string Quoted(const std::string& StrText) { return "'" + StrText + "'"; }

}  // namespace

// Compares whole names byte for byte, so "Split" and "spl" both give null. StrName itself must not
// be null, since strcmp reads it.
const TDatasetCommand* FindCommand(const char* StrName) {
  for (const TDatasetCommand* PtrCommand : DYA_COMMANDS) {
    if (std::strcmp(StrName, PtrCommand->MbrStrName) == 0) return PtrCommand;
  }
  return nullptr;
}

// An empty name matches no command and so takes the same path as an unknown one. The seven blanks
// before each usage line are as wide as "Usage: ", which keeps the lines in one column.
std::string UsageOf(const std::string& StrCommand) {
  const TDatasetCommand* PtrCommand = FindCommand(StrCommand.c_str());
  if (PtrCommand != nullptr) return std::string("Usage: ") + PtrCommand->MbrStrUsage + "\n";
  std::string StrUsage = "Usage: dataset COMMAND [options] ...\n";
  for (const TDatasetCommand* PtrEach : DYA_COMMANDS) StrUsage += std::string("       ") + PtrEach->MbrStrUsage + "\n";
  return StrUsage;
}

// The list of commands in this text is written by hand: a command added to DYA_COMMANDS shows up
// in the usage lines by itself, but needs its own line here.
std::string HelpOf(const std::string& StrCommand) {
  const TDatasetCommand* PtrCommand = FindCommand(StrCommand.c_str());
  if (PtrCommand != nullptr) return UsageOf(StrCommand) + "\n" + PtrCommand->MbrStrHelp;
  return UsageOf("") +
         "\n"
         "Brings tables in and out of data-set files, the files that blendrows mixes.\n"
         "\n"
         "  import    a CSV or TSV file into data-set files (one per class with --label)\n"
         "  export    a data-set file into a CSV file\n"
         "  info      the rows, shape, size and labels of data-set files\n"
         "  split     a data-set file into shuffled parts of given sizes, stratified or not\n"
         "  folds     a data-set file into K folds for cross-validation\n"
         "  mix       a CSV table's classes drawn into a mix (and the rest) as CSV: import,\n"
         "            blendrows and export in one\n"
         "\n"
         "'dataset help COMMAND' or 'dataset COMMAND --help' tells more of each.\n"
         "'-' stands for standard input or output wherever a file is named; files read\n"
         "may be compressed with gzip or zstd (told by their first bytes).\n"
         "The exit status is 0 after a complete run, 1 after a failure, which is reported.\n";
}

int AnswerHelp(const std::string& StrCommand) {
  std::cout << HelpOf(StrCommand) << std::flush;
  // The flush comes before this test, so that output the system refuses, as on a full disk, has
  // already set the stream's error state and gives status 1.
  return std::cout ? 0 : 1;
}

int AnswerProblem(const std::string& StrCommand, const std::string& StrProblem) {
  std::cerr << StrProblem << std::endl;
  std::cerr << UsageOf(StrCommand);
  std::cerr << "Try 'dataset help" << (StrCommand.empty() ? "" : " ") << StrCommand << "' for more information."
            << std::endl;
  return 1;
}

int AnswerOption(const std::string& StrCommand, const TWordsRead& Read) {
  const std::string StrWho = "dataset " + StrCommand + ": ";
  switch (Read.MbrIntResult) {
    case WORDS_NO_VALUE:
      return AnswerProblem(StrCommand, StrWho + "option " + Quoted(Read.MbrStrName) + " needs a value");
    case WORDS_FLAG_VALUE:
      return AnswerProblem(StrCommand, StrWho + "option " + Quoted(Read.MbrStrName) + " takes no value");
    case WORDS_NOT_WHOLE:
    case WORDS_TOO_LARGE:
      // A value that is not a number is the command's own failure, told in
      // one line as the command tells its others.
      if (Read.MbrIntKind == OPTION_SEED) {
        std::cerr << "dataset: " << StrCommand << ": the seed " << Quoted(Read.MbrStrValue)
                  << " is not a whole number from 0 to 4294967295" << std::endl;
      } else {
        std::cerr << "dataset: " << StrCommand << ": " << Read.MbrStrName << " takes a whole number from 0 to "
                  << "2147483647, not " << Quoted(Read.MbrStrValue) << std::endl;
      }
      return 1;
    // Takes every result without a case above; RunCommand has dealt with WORDS_READ and WORDS_HELP
    // before it calls this.
    default:
      return AnswerProblem(StrCommand, StrWho + "unknown option " + Quoted(Read.MbrStrName));
  }
}
