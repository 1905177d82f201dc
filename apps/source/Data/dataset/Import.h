#ifndef APPS_SOURCE_DATA_DATASET_IMPORT_H
#define APPS_SOURCE_DATA_DATASET_IMPORT_H

class TDatasetCommand;

// "dataset import [options] DATA.csv DESTINATION": the CSV or TSV file made
// data-set files, one labelled class file per value of the --label column in
// the DESTINATION folder, else one data-set file. Everything is read and
// checked before the first file is written, so a failure writes nothing.
// Reports every failure on standard error; returns the exit status.
int RunImport(const TDatasetCommand& Command);

#endif
