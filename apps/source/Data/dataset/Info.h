#ifndef APPS_SOURCE_DATA_DATASET_INFO_H
#define APPS_SOURCE_DATA_DATASET_INFO_H

class TDatasetCommand;

// "dataset info [--labels] [--json] FILE...": each data-set file's header
// and size (and with --labels its rows per label name) on standard output,
// as lines or as one JSON array. A file that cannot be read is reported on
// standard error and the others are still told; returns the exit status
// (1 when any file failed).
int RunInfo(const TDatasetCommand& Command);

#endif
