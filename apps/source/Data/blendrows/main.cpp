// The blendrows tool's entry point; the run itself is BlendrowsMain, which
// the tests and the fuzz target call in-process.

#include "apps/source/Data/blendrows/blendrows.h"

int main(int NdxWords, char** DyaStrWords) { return BlendrowsMain(NdxWords, DyaStrWords); }
