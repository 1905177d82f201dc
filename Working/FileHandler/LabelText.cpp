// A row's label list between the reader and where it goes.

#include "Working/FileHandler/LabelText.h"

#include <cassert>
#include <charconv>
#include <cstring>
#include <memory>

#include "Working/DataObject/Data.h"
#include "Working/FileHandler/NumberText.h"

namespace FileHandler {

namespace {

// A row's list is scanned for a name up to this many labels; beyond, a scan
// per label would make reading a list grow with the square of its labels.
constexpr std::size_t NDX_SCANNED_LABELS = 16;

// FNV-1a over the name's bytes.
std::uint64_t HashOfName(std::string_view StrName) {
  std::uint64_t LngHash = 14695981039346656037ULL;
  for (const char ChrName : StrName) {
    LngHash ^= static_cast<unsigned char>(ChrName);
    LngHash *= 1099511628211ULL;
  }
  return LngHash;
}

}  // namespace

std::size_t TLabelsRead::IndexPlace(std::string_view StrName) const {
  const std::size_t NdxMask = MbrDyaNdxIndex.size() - 1;
  std::size_t NdxPlace = static_cast<std::size_t>(HashOfName(StrName)) & NdxMask;
  while (MbrDyaNdxIndex[NdxPlace] != 0 && Name(MbrDyaLabels[MbrDyaNdxIndex[NdxPlace] - 1]) != StrName) {
    NdxPlace = (NdxPlace + 1) & NdxMask;
  }
  return NdxPlace;
}

void TLabelsRead::Reindex() {
  std::size_t NdxSize = 64;
  while (NdxSize < 4 * MbrDyaLabels.size()) NdxSize *= 2;
  MbrDyaNdxIndex.assign(NdxSize, 0);
  for (std::size_t Ndx = 0; Ndx < MbrDyaLabels.size(); ++Ndx) {
    MbrDyaNdxIndex[IndexPlace(Name(MbrDyaLabels[Ndx]))] = static_cast<std::uint32_t>(Ndx + 1);
  }
}

void TLabelsRead::Add(std::string_view StrName, double DblValue, std::string_view StrValueText) {
  TLabelRead* PtrFound = nullptr;
  std::size_t NdxPlace = 0;
  if (MbrDyaNdxIndex.empty()) {
    // Most lists are short; a name is looked for among the row's names so far.
    for (TLabelRead& Label : MbrDyaLabels) {
      if (Name(Label) == StrName) {
        PtrFound = &Label;
        break;
      }
    }
  } else {
    NdxPlace = IndexPlace(StrName);
    if (MbrDyaNdxIndex[NdxPlace] != 0) PtrFound = &MbrDyaLabels[MbrDyaNdxIndex[NdxPlace] - 1];
  }
  if (PtrFound != nullptr) {
    PtrFound->DblValue += DblValue;
    PtrFound->BlnMerged = true;
    return;
  }
  TLabelRead Label{MbrStrText.size(), StrName.size(), 0, StrValueText.size(), DblValue, false};
  MbrStrText.append(StrName);
  Label.NdxValue = MbrStrText.size();
  MbrStrText.append(StrValueText);
  MbrDyaLabels.push_back(Label);
  if (!MbrDyaNdxIndex.empty() && 2 * MbrDyaLabels.size() <= MbrDyaNdxIndex.size()) {
    MbrDyaNdxIndex[NdxPlace] = static_cast<std::uint32_t>(MbrDyaLabels.size());
  } else if (MbrDyaLabels.size() > NDX_SCANNED_LABELS) {
    Reindex();
  }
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
  // The new labels go in by an exchange, which takes whatever the list
  // kept for its old ones with them.
  TLabelList LstNew;
  LstNew.MbrDyaLabels = DyaLabels.release();
  LstNew.MbrNdxLabels = static_cast<int>(NdxLabels);
  PtrLabels->Swap(LstNew);
}

// Packed, a list is its labels one after another, each its value's bytes,
// its name's length and its name.
void TLabelsRead::AppendPacked(std::string* PtrStrOut) const {
  for (const TLabelRead& Label : MbrDyaLabels) {
    const std::string_view StrName = Name(Label);
    const std::size_t NdxName = StrName.size();
    PtrStrOut->append(reinterpret_cast<const char*>(&Label.DblValue), sizeof Label.DblValue);
    PtrStrOut->append(reinterpret_cast<const char*>(&NdxName), sizeof NdxName);
    PtrStrOut->append(StrName);
  }
}

void AssignPacked(const char* PtrPacked, std::size_t NdxBytes, TLabelList* PtrLabels) {
  // The labels are counted first, so that the list takes one allocation.
  constexpr std::size_t NDX_FIXED = sizeof(double) + sizeof(std::size_t);
  std::size_t NdxLabels = 0;
  for (std::size_t NdxAt = 0; NdxAt < NdxBytes; ++NdxLabels) {
    std::size_t NdxName = 0;
    std::memcpy(&NdxName, PtrPacked + NdxAt + sizeof(double), sizeof NdxName);
    NdxAt += NDX_FIXED + NdxName;
  }
  std::unique_ptr<TLabel[]> DyaLabels(NdxLabels > 0 ? new TLabel[NdxLabels] : nullptr);
  std::size_t NdxAt = 0;
  for (std::size_t Ndx = 0; Ndx < NdxLabels; ++Ndx) {
    double DblValue = 0.0;
    std::size_t NdxName = 0;
    std::memcpy(&DblValue, PtrPacked + NdxAt, sizeof DblValue);
    std::memcpy(&NdxName, PtrPacked + NdxAt + sizeof(double), sizeof NdxName);
    DyaLabels[Ndx].MbrStrName = new char[NdxName + 1];
    std::memcpy(DyaLabels[Ndx].MbrStrName, PtrPacked + NdxAt + NDX_FIXED, NdxName);
    DyaLabels[Ndx].MbrStrName[NdxName] = '\0';
    DyaLabels[Ndx].MbrDblValue = DblValue;
    NdxAt += NDX_FIXED + NdxName;
  }
  TLabelList LstNew;
  LstNew.MbrDyaLabels = DyaLabels.release();
  LstNew.MbrNdxLabels = static_cast<int>(NdxLabels);
  PtrLabels->Swap(LstNew);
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
