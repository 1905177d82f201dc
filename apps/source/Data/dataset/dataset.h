#ifndef APPS_SOURCE_DATA_DATASET_DATASET_H
#define APPS_SOURCE_DATA_DATASET_DATASET_H

// The whole run of the dataset tool on the words of a command line (word 0
// is the tool's name), as main runs it: messages on the standard error
// stream (help, version and reports of what was written on the standard
// output), the destinations written, and the exit status returned, 0 after
// a complete run and 1 after every failure. Every error is answered here;
// nothing passes out. Ignores SIGXFSZ for the rest of the process, so that a
// write beyond the file-size limit fails and is reported. DyaStrWords must
// hold NdxWords words.
int DatasetMain(int NdxWords, char** DyaStrWords);

#endif
