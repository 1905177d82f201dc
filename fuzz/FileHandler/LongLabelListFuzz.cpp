// Label lists of tens of thousands of labels, made from a short input: the
// input's words are the names, each taken with a number from a range that
// the input chooses, so that names repeat at every distance and in every
// order. The list read (by the data-set reader, from a file, and by the
// label-list reader, from a stream) holds each name once, in the order of
// its first label, with the values of all its labels added up; a reading
// whose time grows with the square of the labels runs past the fuzzer's
// time limit.

// Fuzz: max_len=256 seeds=fuzz/corpus/LongLabels

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "Working/DataObject/Data.h"
#include "Working/FileHandler/FileTools.h"
#include "fuzz/FuzzSupport.h"

namespace {

FuzzSupport::TScratchFile FileInput("long-labels");

constexpr int NDX_LABELS = 60000;

// The list's labels as the merge of a list makes them, by a hash of its own.
struct TExpected {
  std::vector<std::string> DyaStrNames;
  std::vector<double> DyaDblValues;
  std::unordered_map<std::string, std::size_t> MapNdxOfName;
  void Add(const std::string& StrName, double DblValue) {
    const auto [PtrFound, BlnNew] = MapNdxOfName.try_emplace(StrName, DyaStrNames.size());
    if (BlnNew) {
      DyaStrNames.push_back(StrName);
      DyaDblValues.push_back(DblValue);
    } else {
      DyaDblValues[PtrFound->second] += DblValue;
    }
  }
};

void Check(const TLabelList* PtrLabels, const TExpected& Expected) {
  assert(PtrLabels != nullptr);
  assert(PtrLabels->MbrNdxLabels == static_cast<int>(Expected.DyaStrNames.size()));
  for (int NdxLabel = 0; NdxLabel < PtrLabels->MbrNdxLabels; ++NdxLabel) {
    assert(Expected.DyaStrNames[static_cast<std::size_t>(NdxLabel)] == PtrLabels->MbrDyaLabels[NdxLabel].MbrStrName);
    assert(Expected.DyaDblValues[static_cast<std::size_t>(NdxLabel)] == PtrLabels->MbrDyaLabels[NdxLabel].MbrDblValue);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* PtrData, std::size_t NdxSize) {
  if (NdxSize < 2) return 0;
  // Byte 0: how many numbers each word takes (1 to 65536, roughly); the
  // rest: the words, split at anything that is not a letter, digit or "_".
  const std::size_t NdxRange = (static_cast<std::size_t>(PtrData[0]) << 8 | PtrData[1]) + 1;
  const std::vector<std::string> DyaStrWords = FuzzSupport::WordsOf(PtrData + 2, NdxSize - 2, '_');
  if (DyaStrWords.empty()) return 0;

  std::string StrList = "[";
  TExpected Expected;
  std::uint32_t NdxState = 1;
  for (int NdxLabel = 0; NdxLabel < NDX_LABELS; ++NdxLabel) {
    NdxState = NdxState * 1103515245u + 12345u;
    const std::string StrName = DyaStrWords[static_cast<std::size_t>(NdxLabel) % DyaStrWords.size()] + "_" +
                                std::to_string((NdxState >> 8) % NdxRange);
    // Bare names (1) and halves: sums of them are exact in any order.
    const bool BlnHalf = (NdxState >> 4) & 1;
    StrList += StrName + (BlnHalf ? "=0.5 " : " ");
    Expected.Add(StrName, BlnHalf ? 0.5 : 1.0);
  }
  StrList += "]";

  FileTools Tools;
  const std::string StrFile =
      "[DataSet]\n[Rows = 1]\n[Inputs = 1]\n[ExpectedOutputs = Labels]\n[Data]\n1 " + StrList + "\n[~Data]\n[~DataSet]\n";
  const char* const StrPath =
      FileInput.Write(reinterpret_cast<const std::uint8_t*>(StrFile.data()), StrFile.size());
  Data* PtrDatLoaded = nullptr;
  const int IntLoaded = Tools.LoadDataSet(StrPath, &PtrDatLoaded);
  const std::unique_ptr<Data> PtrDat(PtrDatLoaded);
  assert(IntLoaded == SUCCESS);
  Check(&PtrDat->MbrDyaLabelLists[0], Expected);

  std::istringstream In(StrList);
  const std::unique_ptr<TLabelList> PtrLabels(Tools.ReadLabelList(In));
  Check(PtrLabels.get(), Expected);
  return 0;
}
