#ifndef APPS_SOURCE_DATA_DATASET_SPLIT_H
#define APPS_SOURCE_DATA_DATASET_SPLIT_H

#include <vector>

#include "apps/source/Data/shared/CommandKit.h"

struct TDatasetCommand;

// The words of "dataset split", read: the options and the operands.
struct TSplitOptions {
  bool MbrBlnSeeded = false;       // --seed was given
  unsigned int MbrIntSeed = 0;     // its value when MbrBlnSeeded
  bool MbrBlnNoShuffle = false;    // --no-shuffle
  bool MbrBlnStratify = false;     // --stratify
  bool MbrBlnVerbose = false;      // --verbose
  int MbrNdxThreads = 0;           // --threads N: 0 when not given
  int MbrNdxMaxLength = NDX_MAX_LENGTH_DEFAULT;  // --max-length BYTES: the longest word read
  std::vector<const char*> MbrDyaStrOperands;  // FILE, the sizes and the parts' files, as many as given
};

// "dataset split [--seed N] [--stratify] [--no-shuffle] [--verbose] FILE
// SIZE1..SIZEk OUT1..OUTk": the rows of FILE, held in written form,
// shuffled and cut into parts of the given sizes (rows, shares or the rest)
// as TDataManip::Shuffle and TDataManip::Divide would cut them, or, with
// --stratify, drawn class by class into parts that keep the classes'
// proportions (TDataManip::StratifyCounts); each part written as a
// data-set file with the labels its rows carry. Every part is made before
// the file is read. Seeds the generator. Returns the exit status.
int RunSplit(const TSplitOptions& Command);

// The command as the tool's command table holds it: name, usage, help and
// the run that reads its words into a TSplitOptions.
extern const TDatasetCommand COMMAND_SPLIT;

#endif
