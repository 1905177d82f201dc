// dataset: brings users' tables in and out of data-set files.
//
//   dataset import | export | info | split [options] ...
//
// Each command is a file of its own beside this one, found in the command
// table (CommandLine.h); this driver reads the words before the command,
// answers help and version, runs the command named, and turns every error
// that a command does not answer itself into a message and status 1.

#include "apps/source/Data/dataset/dataset.h"

#include <cstring>
#include <iostream>
#include <string>

#include "apps/source/Data/dataset/CommandLine.h"
#include "apps/source/Data/shared/CommandKit.h"
#include "apps/source/Data/shared/ToolMain.h"

#ifndef BLENDROWS_VERSION
#define BLENDROWS_VERSION "unknown"
#endif

namespace {

int Run(int NdxWords, char** DyaStrWords) {
  // Before the command: the tool's own help and version, or "help COMMAND".
  if (NdxWords < 2) return AnswerProblem("", "dataset: no command given");
  const char* StrFirst = DyaStrWords[1];
  if (std::strcmp(StrFirst, "--help") == 0 || std::strcmp(StrFirst, "-h") == 0) return AnswerHelp("");
  if (std::strcmp(StrFirst, "--version") == 0) {
    std::cout << "dataset " << BLENDROWS_VERSION << std::endl;
    return std::cout ? 0 : 1;
  }
  if (std::strcmp(StrFirst, "help") == 0) {
    if (NdxWords < 3) return AnswerHelp("");
    const char* StrAbout = DyaStrWords[2];
    if (FindCommand(StrAbout) == nullptr) {
      return AnswerProblem("", std::string("dataset: no command '") + StrAbout + "'");
    }
    return AnswerHelp(StrAbout);
  }
  const TDatasetCommand* PtrCommand = FindCommand(StrFirst);
  if (PtrCommand == nullptr) {
    // "--" too: no option stands before the command.
    const bool BlnOption = IsOptionWord(StrFirst) || std::strcmp(StrFirst, "--") == 0;
    return AnswerProblem("", BlnOption ? std::string("dataset: unknown option '") + StrFirst + "' (a command comes first)"
                                       : std::string("dataset: no command '") + StrFirst + "'");
  }
  return PtrCommand->MbrFunRun(NdxWords - 2, DyaStrWords + 2);
}

}  // namespace

int DatasetMain(int NdxWords, char** DyaStrWords) {
  return RunReported("dataset", &Run, NdxWords, DyaStrWords);
}
