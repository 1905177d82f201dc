#include "Working/KQmessage/KQML.h"

#include <cstring>

namespace {

constexpr int NDX_INITIAL_SLOTS = 16;

char* CopyText(const char* StrText) {
  const std::size_t NdxLength = std::strlen(StrText);
  char* StrCopy = new char[NdxLength + 1];
  std::memcpy(StrCopy, StrText, NdxLength + 1);
  return StrCopy;
}

}  // namespace

TKQstructure::TKQstructure()
    : performative(CopyText("unknown")), pairs(nullptr), capacity(NDX_INITIAL_SLOTS), count(0) {
  try {
    pairs = new TKQpair[NDX_INITIAL_SLOTS];
  } catch (...) {
    delete[] performative;
    throw;
  }
}

TKQstructure::TKQstructure(const char* StrPerformative)
    : performative(CopyText(StrPerformative)), pairs(nullptr), capacity(NDX_INITIAL_SLOTS), count(0) {
  try {
    pairs = new TKQpair[NDX_INITIAL_SLOTS];
  } catch (...) {
    delete[] performative;
    throw;
  }
}

// TODO(kqml): copy, assignment and destruction walk the tree; the full
// implementation replaces these.
TKQstructure::TKQstructure(const TKQstructure& Other)
    : performative(CopyText(Other.performative)), pairs(nullptr), capacity(0), count(0) {
  pairs = new TKQpair[Other.count > 0 ? Other.count : 0];
  capacity = Other.count;
  for (int NdxPair = 0; NdxPair < Other.count; ++NdxPair) {
    pairs[NdxPair].value = new TKQstructure(*Other.pairs[NdxPair].value);
    pairs[NdxPair].keyword = CopyText(Other.pairs[NdxPair].keyword);
    ++count;
  }
}

TKQstructure::~TKQstructure() {
  for (int NdxPair = 0; NdxPair < count; ++NdxPair) {
    delete[] pairs[NdxPair].keyword;
    delete pairs[NdxPair].value;
  }
  delete[] pairs;
  delete[] performative;
}
