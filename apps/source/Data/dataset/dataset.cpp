// dataset: brings users' tables in and out of data-set files.
//
//   dataset import | export | info | split [options] ...
//
// Each command is a file of its own beside this one; this driver reads the
// command line, answers help and version, and turns every error that a
// command does not answer itself into a message and status 1.

#include "apps/source/Data/dataset/dataset.h"

#include <iostream>

#include "apps/source/Data/dataset/CommandLine.h"
#include "apps/source/Data/dataset/Export.h"
#include "apps/source/Data/dataset/Import.h"
#include "apps/source/Data/dataset/Info.h"
#include "apps/source/Data/dataset/Split.h"
#include "apps/source/Data/shared/ToolMain.h"

#ifndef BLENDROWS_VERSION
#define BLENDROWS_VERSION "unknown"
#endif

namespace {

int Run(int NdxWords, char** DyaStrWords) {
  const TDatasetCommand Command(NdxWords, DyaStrWords);
  switch (Command.MbrIntAction) {
    case DATASET_HELP:
      std::cout << HelpOf(Command.MbrStrCommand) << std::flush;
      return std::cout ? 0 : 1;
    case DATASET_VERSION:
      std::cout << "dataset " << BLENDROWS_VERSION << std::endl;
      return std::cout ? 0 : 1;
    case DATASET_BAD:
      std::cerr << Command.MbrStrProblem << std::endl;
      std::cerr << UsageOf(Command.MbrStrCommand);
      std::cerr << "Try 'dataset help" << (Command.MbrStrCommand.empty() ? "" : " ") << Command.MbrStrCommand
                << "' for more information." << std::endl;
      return 1;
    default:
      break;
  }
  if (Command.MbrStrCommand == "import") return RunImport(Command);
  if (Command.MbrStrCommand == "export") return RunExport(Command);
  if (Command.MbrStrCommand == "info") return RunInfo(Command);
  return RunSplit(Command);
}

}  // namespace

int DatasetMain(int NdxWords, char** DyaStrWords) {
  return RunReported("dataset", &Run, NdxWords, DyaStrWords);
}
