#ifndef APPS_SOURCE_DATA_DATASET_IMPORT_H
#define APPS_SOURCE_DATA_DATASET_IMPORT_H

#include <vector>

#include "apps/source/Data/shared/CommandKit.h"
#include "apps/source/Data/shared/Progress.h"

struct TDatasetCommand;

// The words of "dataset import", read: the options (null or false when
// not given) and the operands.
struct TImportOptions {
  const char* MbrStrLabel = nullptr;      // --label COLUMN
  const char* MbrStrOutputs = nullptr;    // --outputs COLUMNS
  const char* MbrStrInputs = nullptr;     // --inputs COLUMNS
  const char* MbrStrExclude = nullptr;    // --exclude COLUMNS
  const char* MbrStrDelimiter = nullptr;  // --delimiter C
  const char* MbrStrDecimal = nullptr;    // --decimal C
  int MbrNdxSkipLines = 0;                // --skip-lines N
  bool MbrBlnSkipLines = false;
  bool MbrBlnHeader = false;              // --header
  bool MbrBlnNoHeader = false;            // --no-header
  bool MbrBlnSkipInvalid = false;         // --skip-invalid
  bool MbrBlnAllowInfinite = false;       // --allow-infinite
  bool MbrBlnReplaceClasses = false;      // --replace-classes
  int MbrIntProgress = TProgressLine::SHOW_AUTO;  // --progress, --quiet
  int MbrNdxThreads = 0;                  // --threads N: 0 when not given
  int MbrNdxMaxLength = NDX_MAX_LENGTH_DEFAULT;   // --max-length BYTES: the longest cell and record
  std::vector<const char*> MbrDyaStrOperands;  // DATA.csv and DESTINATION, as many as given
};

// "dataset import [options] DATA.csv DESTINATION": the CSV or TSV file made
// data-set files, one labelled class file per value of the --label column in
// the DESTINATION folder, else one data-set file. Everything is read and
// checked before the first file is written, so a failure writes nothing.
// Reports every failure on standard error; returns the exit status.
int RunImport(const TImportOptions& Command);

// The command as the tool's command table holds it: name, usage, help and
// the run that reads its words into a TImportOptions.
extern const TDatasetCommand COMMAND_IMPORT;

#endif
