// Property: a message that parses prints as a text that parses again into an
// equal structure (the same performatives, keywords and values in the same
// order), and that text prints back unchanged.

// Fuzz: max_len=4096 seeds=fuzz/corpus/KQML

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Working/KQmessage/KQML.h"
#include "fuzz/FuzzSupport.h"

namespace {

// Structural equality to any depth, without recursion.
bool Equal(const TKQstructure& Left, const TKQstructure& Right) {
  std::vector<std::pair<const TKQstructure*, const TKQstructure*>> DyaPending{{&Left, &Right}};
  while (!DyaPending.empty()) {
    const auto [PtrLeft, PtrRight] = DyaPending.back();
    DyaPending.pop_back();
    if (std::strcmp(PtrLeft->performative, PtrRight->performative) != 0) return false;
    if (PtrLeft->count != PtrRight->count) return false;
    for (int NdxPair = 0; NdxPair < PtrLeft->count; ++NdxPair) {
      if (std::strcmp(PtrLeft->pairs[NdxPair].keyword, PtrRight->pairs[NdxPair].keyword) != 0) return false;
      DyaPending.emplace_back(PtrLeft->pairs[NdxPair].value, PtrRight->pairs[NdxPair].value);
    }
  }
  return true;
}

std::string Printed(const TKQstructure& Message) {
  std::ostringstream Out;
  Message.Print(Out);
  return Out.str();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSupport::SilenceErrorStream();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* PtrData, std::size_t NdxSize) {
  const std::string StrText(reinterpret_cast<const char*>(PtrData), NdxSize);
  const char* PtrCursor = StrText.c_str();
  std::unique_ptr<TKQstructure> PtrFirst(TKQstructure::ParseMessage(&PtrCursor));
  if (PtrFirst == nullptr) return 0;

  const std::string StrPrinted = Printed(*PtrFirst);
  PtrCursor = StrPrinted.c_str();
  std::unique_ptr<TKQstructure> PtrSecond(TKQstructure::ParseMessage(&PtrCursor));
  assert(PtrSecond != nullptr);
  assert(Equal(*PtrFirst, *PtrSecond));
  assert(Printed(*PtrSecond) == StrPrinted);

  // A copy is an equal structure too.
  const TKQstructure Copy(*PtrSecond);
  assert(Equal(Copy, *PtrFirst));
  return 0;
}
