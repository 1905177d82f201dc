// The dataset tool's entry point; the run itself is DatasetMain, which the
// tests call in-process.

#include "apps/source/Data/dataset/dataset.h"

int main(int NdxWords, char** DyaStrWords) { return DatasetMain(NdxWords, DyaStrWords); }
