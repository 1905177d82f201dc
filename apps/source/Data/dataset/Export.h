#ifndef APPS_SOURCE_DATA_DATASET_EXPORT_H
#define APPS_SOURCE_DATA_DATASET_EXPORT_H

#include <vector>

#include "apps/source/Data/shared/Progress.h"

#include "apps/source/Data/shared/CommandKit.h"

struct TDatasetCommand;

// The words of "dataset export", read: the options (null or false when
// not given) and the operands.
struct TExportOptions {
  const char* MbrStrNames = nullptr;      // --names a,b,...
  const char* MbrStrNamesFrom = nullptr;  // --names-from DATA.csv
  const char* MbrStrLabel = nullptr;      // --label COLUMN
  bool MbrBlnLabelValues = false;         // --label-values
  const char* MbrStrDelimiter = nullptr;  // --delimiter C
  int MbrNdxThreads = 0;                  // --threads N: 0 when not given
  const char* MbrStrDecimal = nullptr;    // --decimal C
  int MbrIntProgress = TProgressLine::SHOW_AUTO;  // --progress, --quiet
  int MbrNdxMaxLength = NDX_MAX_LENGTH_DEFAULT;  // --max-length BYTES: the longest word, cell and record
  std::vector<const char*> MbrDyaStrOperands;  // FILE.dat and DESTINATION.csv, as many as given
};

// "dataset export [options] FILE.dat DESTINATION.csv": a data-set file
// without a generated half written as CSV, one header row and a line per
// row, the destination replaced only once it is complete. Reports every
// failure on standard error; returns the exit status.
int RunExport(const TExportOptions& Command);

// The command as the tool's command table holds it: name, usage, help and
// the run that reads its words into a TExportOptions.
extern const TDatasetCommand COMMAND_EXPORT;

#endif
