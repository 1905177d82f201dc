#ifndef APPS_SOURCE_DATA_DATASET_COMMANDLINE_H
#define APPS_SOURCE_DATA_DATASET_COMMANDLINE_H

// The commands of the dataset tool, and how their words are answered.
//
//   dataset COMMAND [options] OPERANDS...
//   dataset help [COMMAND] | dataset --help | dataset --version
//
// Each command is a file of its own (Import.cpp, Export.cpp, Info.cpp,
// Split.cpp, Folds.cpp, Mix.cpp) holding its usage line, its help, its typed option record and
// the option table that binds each option to a member of the record; the
// table here holds the commands, so that a word that names none is never run
// as one. The options are read by the tools' one reading of words
// (CommandKit.h): anywhere among the operands before "--", "--name=value" or
// "--name value"; any option the command does not know is refused, naming it.

#include <cstddef>
#include <string>

#include "apps/source/Data/shared/CommandKit.h"

// One command of the tool.
struct TDatasetCommand {
  const char* MbrStrName;   // "split"
  const char* MbrStrUsage;  // its usage line, without "Usage: " and the line end
  const char* MbrStrHelp;   // its help after the usage line and a blank line; ends with a line end
  // Runs the command on the NdxWords words after its name, which must
  // outlive the run; answers its help and every failure itself, and returns
  // the exit status.
  int (*MbrFunRun)(int NdxWords, char** DyaStrWords);
};

// The command named StrName, or null.
const TDatasetCommand* FindCommand(const char* StrName);

// The usage lines of StrCommand, or of every command when it is empty or
// unknown; each line ends with a newline.
std::string UsageOf(const std::string& StrCommand);

// The whole help text of StrCommand, or the overview when it is empty or
// unknown.
std::string HelpOf(const std::string& StrCommand);

// HelpOf(StrCommand) on standard output; returns the exit status, 1 when it
// could not be written.
int AnswerHelp(const std::string& StrCommand);

// StrProblem (a whole line), the usage lines of StrCommand (empty: of every
// command) and where to read more, on standard error; returns 1.
int AnswerProblem(const std::string& StrCommand, const std::string& StrProblem);

// What is wrong with the option of StrCommand at which ReadWords stopped
// (Read.MbrIntResult from WORDS_UNKNOWN on), on standard error; returns 1.
int AnswerOption(const std::string& StrCommand, const TWordsRead& Read);

// The run of a command: its words read into a TRecord by its option table,
// the operands into the record's MbrDyaStrOperands (a vector of const char*),
// its --threads (MbrNdxThreads) made the library's setting, then FunBody on
// the record. The help and every option that does not read
// are answered here. Returns the exit status.
template <typename TRecord, std::size_t NdxOptions>
int RunCommand(const char* StrCommand, const TOption<TRecord> (&DyaOptions)[NdxOptions], int NdxWords,
               char** DyaStrWords, int (*FunBody)(const TRecord&)) {
  TRecord Record;
  const TWordsRead Read = ReadWords(NdxWords, DyaStrWords, DyaOptions, &Record);
  if (Read.MbrIntResult == WORDS_HELP) return AnswerHelp(StrCommand);
  if (Read.MbrIntResult != WORDS_READ) return AnswerOption(StrCommand, Read);
  Record.MbrDyaStrOperands.assign(Read.MbrDyaStrOperands.begin(), Read.MbrDyaStrOperands.end());
  ApplyThreads(Record.MbrNdxThreads);
  return FunBody(Record);
}

#endif
