// A row's label list between the reader and where it goes.

#include "Working/FileHandler/LabelText.h"

#include <cassert>
#include <charconv>
#include <cstring>
#include <memory>

#include "Working/DataObject/Data.h"
#include "Working/FileHandler/NumberText.h"

namespace FileHandler {

void TLabelsRead::Add(std::string_view StrName, double DblValue, std::string_view StrValueText) {
  // Lists are short; a name is looked for among the row's names so far.
  for (TLabelRead& Label : MbrDyaLabels) {
    if (Name(Label) == StrName) {
      Label.DblValue += DblValue;
      Label.BlnMerged = true;
      return;
    }
  }
  TLabelRead Label{MbrStrText.size(), StrName.size(), 0, StrValueText.size(), DblValue, false};
  MbrStrText.append(StrName);
  Label.NdxValue = MbrStrText.size();
  MbrStrText.append(StrValueText);
  MbrDyaLabels.push_back(Label);
}

void TLabelsRead::AssignTo(TLabelList* PtrLabels) const {
  const std::size_t NdxLabels = MbrDyaLabels.size();
  std::unique_ptr<TLabel[]> DyaLabels(NdxLabels > 0 ? new TLabel[NdxLabels] : nullptr);
  for (std::size_t Ndx = 0; Ndx < NdxLabels; ++Ndx) {
    const std::string_view StrName = Name(MbrDyaLabels[Ndx]);
    DyaLabels[Ndx].MbrStrName = new char[StrName.size() + 1];
    std::memcpy(DyaLabels[Ndx].MbrStrName, StrName.data(), StrName.size());
    DyaLabels[Ndx].MbrStrName[StrName.size()] = '\0';
    DyaLabels[Ndx].MbrDblValue = MbrDyaLabels[Ndx].DblValue;
  }
  delete[] PtrLabels->MbrDyaLabels;
  PtrLabels->MbrDyaLabels = DyaLabels.release();
  PtrLabels->MbrNdxLabels = static_cast<int>(NdxLabels);
}

void TLabelsRead::AppendText(std::string* PtrStrOut) const {
  std::string& StrOut = *PtrStrOut;
  StrOut.push_back('[');
  for (const TLabelRead& Label : MbrDyaLabels) {
    StrOut.append(Name(Label));
    if (Label.DblValue != 1.0) {
      StrOut.push_back('=');
      const std::string_view StrRead = std::string_view(MbrStrText).substr(Label.NdxValue, Label.NdxValueSize);
      if (!Label.BlnMerged && IsFixed9Text(StrRead)) {
        StrOut.append(StrRead);
      } else {
        char DyaChrValue[330];
        const char* PtrEnd = PutFixed9Text(DyaChrValue, Label.DblValue);
        if (PtrEnd == nullptr) {
          // At precision 9 the integral part of a double has room to spare.
          const auto Result = std::to_chars(DyaChrValue, DyaChrValue + sizeof DyaChrValue, Label.DblValue,
                                            std::chars_format::fixed, 9);
          assert(Result.ec == std::errc());
          PtrEnd = Result.ptr;
        }
        StrOut.append(DyaChrValue, static_cast<std::size_t>(PtrEnd - DyaChrValue));
      }
    }
    StrOut.push_back(' ');
  }
  StrOut.append("] ");
}

bool IsFixed9Text(std::string_view StrText) {
  std::size_t NdxPos = StrText.size() > 0 && StrText[0] == '-' ? 1 : 0;
  const std::size_t NdxIntegral = NdxPos;
  while (NdxPos < StrText.size() && StrText[NdxPos] >= '0' && StrText[NdxPos] <= '9') ++NdxPos;
  const std::size_t NdxDigits = NdxPos - NdxIntegral;
  if (NdxDigits == 0 || NdxDigits > 6 || (NdxDigits > 1 && StrText[NdxIntegral] == '0')) return false;
  if (StrText.size() != NdxPos + 10 || StrText[NdxPos] != '.') return false;
  for (std::size_t Ndx = NdxPos + 1; Ndx < StrText.size(); ++Ndx) {
    if (StrText[Ndx] < '0' || StrText[Ndx] > '9') return false;
  }
  return true;
}

}  // namespace FileHandler
