#ifndef APPS_SOURCE_DATA_DATASET_FOLDS_H
#define APPS_SOURCE_DATA_DATASET_FOLDS_H

#include <vector>

#include "apps/source/Data/shared/CommandKit.h"

struct TDatasetCommand;

// The words of "dataset folds", read: the options and the operands.
struct TFoldsOptions {
  bool MbrBlnSeeded = false;       // --seed was given
  unsigned int MbrIntSeed = 0;     // its value when MbrBlnSeeded
  bool MbrBlnPairs = false;        // --pairs
  bool MbrBlnReplace = false;      // --replace
  bool MbrBlnVerbose = false;      // --verbose
  int MbrNdxThreads = 0;           // --threads N: 0 when not given
  int MbrNdxMaxLength = NDX_MAX_LENGTH_DEFAULT;  // --max-length BYTES: the longest word read
  std::vector<const char*> MbrDyaStrOperands;  // K, FILE and FOLDER, as many as given
};

// "dataset folds [--seed N] [--pairs] [--replace] [--verbose] K FILE FOLDER": the rows
// of FILE, held in written form, drawn into K folds of sizes as even as
// can be (each row in exactly one), stratified by class for a labelled
// file (TDataManip::StratifyCounts, TDataManip::PlanStratifiedParts),
// written into FOLDER as fold1.dat .. foldK.dat, or with --pairs as the K
// pairs train1.dat (every fold but the first) and test1.dat (the first),
// and so on. Every file is made before FILE is read, and all are replaced
// together. A FOLDER that holds other .dat files (FILE aside) is refused,
// naming them, unless --replace removes them in the same commit. Seeds the
// generator. Returns the exit status.
int RunFolds(const TFoldsOptions& Command);

// The command as the tool's command table holds it.
extern const TDatasetCommand COMMAND_FOLDS;

#endif
