#ifndef APPS_SOURCE_DATA_DATASET_SPLIT_H
#define APPS_SOURCE_DATA_DATASET_SPLIT_H

class TDatasetCommand;

// "dataset split [--seed N] [--no-shuffle] FILE SIZE1..SIZEk OUT1..OUTk":
// the rows of FILE shuffled (TDataManip::Shuffle) and divided into parts of
// the given sizes (TDataManip::Divide), each written as a data-set file with
// the labels its rows carry. Every part is made before the first is
// written. Seeds the generator. Returns the exit status.
int RunSplit(const TDatasetCommand& Command);

#endif
