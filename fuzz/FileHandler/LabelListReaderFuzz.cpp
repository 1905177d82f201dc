// The label-list reader on arbitrary text: a list or a FileTools::Error, never
// a crash, leak or hang. A list read holds unique names, and writing and
// reading it settles after one round on a text that reads back unchanged.

// Fuzz: max_len=2048 seeds=fuzz/corpus/LabelList

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "Working/DataObject/Data.h"
#include "Working/FileHandler/FileTools.h"
#include "fuzz/FuzzSupport.h"

namespace {

std::string Written(FileTools& Tools, const TLabelList* PtrLabels) {
  std::ostringstream Out;
  Tools.WriteLabelList(Out, PtrLabels);
  return Out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* PtrData, std::size_t NdxSize) {
  FileTools Tools;
  std::istringstream In(std::string(reinterpret_cast<const char*>(PtrData), NdxSize));
  std::unique_ptr<TLabelList> PtrLabels;
  try {
    PtrLabels.reset(Tools.ReadLabelList(In));
  } catch (const FileTools::Error& Err) {
    assert(Err.message != nullptr && Err.code == 0);
    return 0;
  }
  assert(PtrLabels != nullptr);
  for (int NdxLabel = 0; NdxLabel < PtrLabels->MbrNdxLabels; ++NdxLabel) {
    assert(PtrLabels->MbrDyaLabels[NdxLabel].MbrStrName != nullptr);
    for (int NdxOther = 0; NdxOther < NdxLabel; ++NdxOther) {
      assert(std::strcmp(PtrLabels->MbrDyaLabels[NdxLabel].MbrStrName,
                         PtrLabels->MbrDyaLabels[NdxOther].MbrStrName) != 0);
    }
  }

  // A value is written with nine decimals, so the first text may read back as
  // a rounded value (1.0000000003 as 1.000000000, which is then 1.0 and
  // written bare); from then on the text stays the same.
  const std::string StrFirst = Written(Tools, PtrLabels.get());
  std::istringstream InFirst(StrFirst);
  std::unique_ptr<TLabelList> PtrFirst(Tools.ReadLabelList(InFirst));
  assert(PtrFirst->MbrNdxLabels == PtrLabels->MbrNdxLabels);
  const std::string StrSecond = Written(Tools, PtrFirst.get());
  std::istringstream InSecond(StrSecond);
  std::unique_ptr<TLabelList> PtrSecond(Tools.ReadLabelList(InSecond));
  assert(FuzzSupport::SameLabels(PtrFirst.get(), PtrSecond.get()));
  assert(Written(Tools, PtrSecond.get()) == StrSecond);
  return 0;
}
