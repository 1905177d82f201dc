// KQML messages of tens of thousands of keywords, made from a short input:
// the input's words are the keywords, each taken with a number from a range
// that the input chooses and in a letter case it chooses, so that keywords
// repeat at every distance, in both cases, and some values are lists of
// their own. The message parsed holds what SetValue would make of the same
// keywords and values, one after another (each keyword once, in its first
// slot and spelling, with its last value), which the target works out by a
// hash of its own; a parse whose time grows with the square of the keywords
// runs past the fuzzer's time limit.

// Fuzz: max_len=256 seeds=fuzz/corpus/LongMessage

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Working/KQmessage/KQML.h"
#include "fuzz/FuzzSupport.h"

namespace {

constexpr int NDX_KEYWORDS = 40000;

std::string Printed(const TKQstructure& Message) {
  std::ostringstream Out;
  Message.Print(Out);
  return Out.str();
}

std::string Folded(std::string StrKeyword) {
  for (char& ChrKeyword : StrKeyword) {
    if (ChrKeyword >= 'a' && ChrKeyword <= 'z') ChrKeyword = static_cast<char>(ChrKeyword - 'a' + 'A');
  }
  return StrKeyword;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* PtrData, std::size_t NdxSize) {
  if (NdxSize < 2) return 0;
  const std::size_t NdxRange = (static_cast<std::size_t>(PtrData[0]) << 8 | PtrData[1]) + 1;
  const std::vector<std::string> DyaStrWords = FuzzSupport::WordsOf(PtrData + 2, NdxSize - 2, '-');
  if (DyaStrWords.empty()) return 0;

  std::string StrText = "(long";
  // Each folded keyword's pair: the keyword as first spelt and the printed value.
  std::vector<std::pair<std::string, std::string>> DyaPairs;
  std::unordered_map<std::string, std::size_t> MapNdxOfKeyword;
  std::uint32_t NdxState = 1;
  for (int NdxKeyword = 0; NdxKeyword < NDX_KEYWORDS; ++NdxKeyword) {
    NdxState = NdxState * 1103515245u + 12345u;
    std::string StrKeyword = DyaStrWords[static_cast<std::size_t>(NdxKeyword) % DyaStrWords.size()] + "-" +
                             std::to_string((NdxState >> 8) % NdxRange);
    if ((NdxState >> 3) & 1) StrKeyword = Folded(StrKeyword);
    std::string StrValue = "v" + std::to_string(NdxKeyword);
    if ((NdxState >> 5) % 8 == 0) StrValue = "(inner :" + StrKeyword + " " + StrValue + ")";
    StrText += " :" + StrKeyword + " " + StrValue;
    const auto [PtrFound, BlnNew] = MapNdxOfKeyword.try_emplace(Folded(StrKeyword), DyaPairs.size());
    if (BlnNew) {
      DyaPairs.emplace_back(StrKeyword, StrValue);
    } else {
      DyaPairs[PtrFound->second].second = StrValue;
    }
  }
  StrText += ")";
  std::string StrExpected = "(long";
  for (const auto& [StrKeyword, StrValue] : DyaPairs) StrExpected += " :" + StrKeyword + " " + StrValue;
  StrExpected += ")";
  const char* PtrCursor = StrText.c_str();
  const std::unique_ptr<TKQstructure> PtrMessage(TKQstructure::ParseMessage(&PtrCursor));
  assert(PtrMessage != nullptr);
  assert(Printed(*PtrMessage) == StrExpected);
  return 0;
}
