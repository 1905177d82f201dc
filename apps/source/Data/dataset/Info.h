#ifndef APPS_SOURCE_DATA_DATASET_INFO_H
#define APPS_SOURCE_DATA_DATASET_INFO_H

#include <vector>

#include "apps/source/Data/shared/CommandKit.h"

struct TDatasetCommand;

// The words of "dataset info", read: the options and the operands.
struct TInfoOptions {
  bool MbrBlnLabels = false;  // --labels
  bool MbrBlnJson = false;    // --json
  int MbrNdxThreads = 0;                  // --threads N: 0 when not given
  bool MbrBlnHeaderOnly = false;  // --header-only
  int MbrNdxMaxLength = NDX_MAX_LENGTH_DEFAULT;  // --max-length BYTES: the longest word read
  std::vector<const char*> MbrDyaStrOperands;  // the files, as many as given
};

// "dataset info [--labels | --header-only] [--json] FILE...": each data-set
// file's shape, read whole (with --header-only as its header says it), and
// size (and with --labels its rows per label name) on standard output, as
// lines or as one JSON array. A file that cannot be read is reported on
// standard error and the others are still told; returns the exit status
// (1 when any file failed).
int RunInfo(const TInfoOptions& Command);

// The command as the tool's command table holds it: name, usage, help and
// the run that reads its words into a TInfoOptions.
extern const TDatasetCommand COMMAND_INFO;

#endif
