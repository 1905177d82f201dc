#ifndef APPS_SOURCE_DATA_DATASET_MIX_H
#define APPS_SOURCE_DATA_DATASET_MIX_H

#include <vector>

#include "apps/source/Data/shared/CommandKit.h"

struct TDatasetCommand;

// The words of "dataset mix", read: the options (null or false when not
// given) and the operands.
struct TMixOptions {
  const char* MbrStrLabel = nullptr;      // --label COLUMN
  const char* MbrStrRows = nullptr;       // --rows COUNT
  const char* MbrStrHoldOut = nullptr;    // --hold-out COUNT
  bool MbrBlnOversample = false;          // --oversample
  bool MbrBlnSeeded = false;              // --seed was given
  unsigned int MbrIntSeed = 0;            // its value when MbrBlnSeeded
  bool MbrBlnVerbose = false;             // --verbose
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
  int MbrNdxThreads = 0;                  // --threads N: 0 when not given
  int MbrNdxMaxLength = NDX_MAX_LENGTH_DEFAULT;  // --max-length BYTES: the longest cell and record
  std::vector<const char*> MbrDyaStrOperands;  // DATA.csv, TRAIN.csv and TEST.csv, as many as given
};

// "dataset mix [options] --label COLUMN DATA.csv TRAIN.csv [TEST.csv]": a
// CSV table's rows drawn into a mix of its classes, written as CSV with the
// table's column names, and the rows not drawn (or, with --hold-out, the
// rows held out of each class first) as a second CSV. The rows are those
// that "dataset import --label COLUMN", blendrows with the same counts,
// options and seed on the class files in import's order (--rest TEST.dat
// for the second file), and "dataset export --names-from DATA.csv --label
// COLUMN" of each give: read as import reads them, drawn by the library's
// mix in parts (TDataManip::PlanMix), written as export writes them. Both
// files are made before the table is read and replaced together. Reports
// every failure on standard error; returns the exit status.
int RunMix(const TMixOptions& Command);

// The command as the tool's command table holds it.
extern const TDatasetCommand COMMAND_MIX;

#endif
