#ifndef APPS_SOURCE_DATA_DATASET_EXPORT_H
#define APPS_SOURCE_DATA_DATASET_EXPORT_H

class TDatasetCommand;

// "dataset export [options] FILE.dat DESTINATION.csv": a data-set file
// without a generated half written as CSV, one header row and a line per
// row, the destination replaced only once it is complete. Reports every
// failure on standard error; returns the exit status.
int RunExport(const TDatasetCommand& Command);

#endif
