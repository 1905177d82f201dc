/*
 * Keeps a growable array of named numbers in which adding a name already present sums the values
 * instead of making a second entry. Names are heap copies owned by their label: copying a list
 * duplicates them, while growing its array hands the pointers over. Short lists are searched
 * linearly; from sixteen labels on, an add goes through a hash index, kept in a side record
 * together with the spare capacity. That record belongs to one array and count, so copying a list
 * leaves it behind and swapping carries it along.
 */
#include "Working/DataObject/LabelList.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "Working/Common/CopyText.h"

using Common::CopyText;

// ---------------------------------------------------------------- TLabel

TLabel::TLabel() : MbrDblValue(0.0), MbrStrName(nullptr) {}

TLabel::TLabel(const TLabel& Other) : MbrDblValue(Other.MbrDblValue), MbrStrName(CopyText(Other.MbrStrName)) {}

TLabel::~TLabel() { delete[] MbrStrName; }

TLabel& TLabel::operator=(const TLabel& Other) {
  if (this == &Other) return *this;
  // Copied before the old name is released, so an exception from the copy leaves this label as it
  // was.
  char* StrCopy = CopyText(Other.MbrStrName);
  delete[] MbrStrName;
  MbrStrName = StrCopy;
  MbrDblValue = Other.MbrDblValue;
  return *this;
}

// ------------------------------------------------------------ TLabelList

struct TLabelList::TRoom {
  const TLabel* PtrArray;  // the array it was made for
  int NdxCount;            // the labels it was made for
  // Slots from NdxCount to NdxRoom - 1 hold default labels with a null name until AddLabel fills
  // them.
  int NdxRoom;             // labels the array has room for
  // Open addressing on a power-of-two table of label numbers + 1 (0: free),
  // at most half full.
  std::vector<std::uint32_t> DyaNdxIndex;
};

namespace {

// Up to so many labels a list is searched and grows one label at a time.
constexpr int NDX_SCANNED_LABELS = 16;

std::uint64_t HashOfName(const char* StrName) {
  std::uint64_t LngHash = 14695981039346656037ULL;
  for (const char* PtrChr = StrName; *PtrChr != '\0'; ++PtrChr) {
    LngHash ^= static_cast<unsigned char>(*PtrChr);
    LngHash *= 1099511628211ULL;
  }
  return LngHash;
}

// Where StrName stands in the index of DyaLabels, or the free place for it.
std::size_t IndexPlace(const std::vector<std::uint32_t>& DyaNdxIndex, const TLabel* DyaLabels, const char* StrName) {
  const std::size_t NdxMask = DyaNdxIndex.size() - 1;
  std::size_t NdxPlace = static_cast<std::size_t>(HashOfName(StrName)) & NdxMask;
  // An entry e stands for label e - 1. The probing ends because at least half the places are free.
  while (DyaNdxIndex[NdxPlace] != 0 && std::strcmp(DyaLabels[DyaNdxIndex[NdxPlace] - 1].MbrStrName, StrName) != 0) {
    NdxPlace = (NdxPlace + 1) & NdxMask;
  }
  return NdxPlace;
}

// An index of the first NdxLabels labels with room for NdxWanted.
std::vector<std::uint32_t> IndexOf(const TLabel* DyaLabels, int NdxLabels, int NdxWanted) {
  // The size must stay a power of two for the mask in IndexPlace. With 17 labels wanted, 64 is
  // below 68, so the size becomes 128.
  std::size_t NdxSize = 64;
  while (NdxSize < 4 * static_cast<std::size_t>(NdxWanted)) NdxSize *= 2;
  std::vector<std::uint32_t> DyaNdxIndex(NdxSize, 0);
  for (int Ndx = 0; Ndx < NdxLabels; ++Ndx) {
    DyaNdxIndex[IndexPlace(DyaNdxIndex, DyaLabels, DyaLabels[Ndx].MbrStrName)] = static_cast<std::uint32_t>(Ndx + 1);
  }
  return DyaNdxIndex;
}

}  // namespace

TLabelList::TLabelList() : MbrNdxLabels(0), MbrDyaLabels(nullptr), MbrPtrRoom(nullptr) {}

TLabelList::TLabelList(const char* StrName, double DblValue) : TLabelList() { AddLabel(StrName, DblValue); }

// Delegating first sets the members to zero and null, which the assignment needs because it
// deletes the old array and room.
TLabelList::TLabelList(const TLabelList& Other) : TLabelList() { *this = Other; }

TLabelList::~TLabelList() {
  delete[] MbrDyaLabels;
  delete MbrPtrRoom;
}

void TLabelList::Swap(TLabelList& Other) noexcept {
  std::swap(MbrNdxLabels, Other.MbrNdxLabels);
  std::swap(MbrDyaLabels, Other.MbrDyaLabels);
  // The room records its array's address, so it has to move with that array.
  std::swap(MbrPtrRoom, Other.MbrPtrRoom);
}

TLabelList& TLabelList::operator=(const TLabelList& Other) {
  if (this == &Other) return *this;
  TLabel* DyaCopy = nullptr;
  if (Other.MbrNdxLabels > 0) {
    // Owned here until every label is copied, so a failed copy frees the new array and leaves this
    // list unchanged.
    std::unique_ptr<TLabel[]> DyaNew(new TLabel[static_cast<std::size_t>(Other.MbrNdxLabels)]);
    for (int Ndx = 0; Ndx < Other.MbrNdxLabels; ++Ndx) DyaNew[Ndx] = Other.MbrDyaLabels[Ndx];
    DyaCopy = DyaNew.release();
  }
  delete[] MbrDyaLabels;
  delete MbrPtrRoom;
  MbrPtrRoom = nullptr;
  MbrDyaLabels = DyaCopy;
  MbrNdxLabels = Other.MbrNdxLabels > 0 ? Other.MbrNdxLabels : 0;
  return *this;
}

void TLabelList::AddLabel(const char* StrName, double DblValue) {
  if (StrName == nullptr) return;
  // A room counts only while it matches the current array and count. Names are not compared, so
  // they must not be changed in place while it matches.
  const bool BlnRoom = MbrPtrRoom != nullptr && MbrPtrRoom->PtrArray == MbrDyaLabels && MbrPtrRoom->NdxCount == MbrNdxLabels;
  if (!BlnRoom && MbrNdxLabels < NDX_SCANNED_LABELS) {
    for (int Ndx = 0; Ndx < MbrNdxLabels; ++Ndx) {
      if (std::strcmp(MbrDyaLabels[Ndx].MbrStrName, StrName) == 0) {
        MbrDyaLabels[Ndx].MbrDblValue += DblValue;
        return;
      }
    }
    // Everything that can fail is allocated before any label is handed over.
    std::unique_ptr<char[]> StrCopy(CopyText(StrName));
    TLabel* DyaNew = new TLabel[static_cast<std::size_t>(MbrNdxLabels) + 1];
    for (int Ndx = 0; Ndx < MbrNdxLabels; ++Ndx) {
      DyaNew[Ndx].MbrDblValue = MbrDyaLabels[Ndx].MbrDblValue;
      DyaNew[Ndx].MbrStrName = MbrDyaLabels[Ndx].MbrStrName;
      // Nulled so that deleting the old array does not free a name the new one now owns.
      MbrDyaLabels[Ndx].MbrStrName = nullptr;
    }
    DyaNew[MbrNdxLabels].MbrStrName = StrCopy.release();
    DyaNew[MbrNdxLabels].MbrDblValue = DblValue;
    delete[] MbrDyaLabels;
    MbrDyaLabels = DyaNew;
    ++MbrNdxLabels;
    return;
  }
  if (!BlnRoom) {
    // The labels as they stand, in an array of exactly their number.
    std::unique_ptr<TRoom> PtrRoom(new TRoom{MbrDyaLabels, MbrNdxLabels, MbrNdxLabels,
                                             IndexOf(MbrDyaLabels, MbrNdxLabels, MbrNdxLabels + 1)});
    delete MbrPtrRoom;
    MbrPtrRoom = PtrRoom.release();
  }
  TRoom& Room = *MbrPtrRoom;
  std::size_t NdxPlace = IndexPlace(Room.DyaNdxIndex, MbrDyaLabels, StrName);
  if (Room.DyaNdxIndex[NdxPlace] != 0) {
    MbrDyaLabels[Room.DyaNdxIndex[NdxPlace] - 1].MbrDblValue += DblValue;
    return;
  }
  std::unique_ptr<char[]> StrCopy(CopyText(StrName));
  // Size 128 serves 64 labels; for the 65th, 130 exceeds 128 and the rebuild gives 512, since 256
  // is below 260. The place is then searched again because the mask has changed.
  if (2 * (static_cast<std::size_t>(MbrNdxLabels) + 1) > Room.DyaNdxIndex.size()) {
    Room.DyaNdxIndex = IndexOf(MbrDyaLabels, MbrNdxLabels, MbrNdxLabels + 1);
    NdxPlace = IndexPlace(Room.DyaNdxIndex, MbrDyaLabels, StrName);
  }
  if (MbrNdxLabels == Room.NdxRoom) {
    // Twice the room: the labels are handed over, their names not copied.
    const int NdxRoom = MbrNdxLabels > INT_MAX / 2 ? INT_MAX : 2 * MbrNdxLabels;
    TLabel* DyaNew = new TLabel[static_cast<std::size_t>(NdxRoom)];
    for (int Ndx = 0; Ndx < MbrNdxLabels; ++Ndx) {
      DyaNew[Ndx].MbrDblValue = MbrDyaLabels[Ndx].MbrDblValue;
      DyaNew[Ndx].MbrStrName = MbrDyaLabels[Ndx].MbrStrName;
      MbrDyaLabels[Ndx].MbrStrName = nullptr;
    }
    delete[] MbrDyaLabels;
    MbrDyaLabels = DyaNew;
    Room.PtrArray = DyaNew;
    Room.NdxRoom = NdxRoom;
  }
  MbrDyaLabels[MbrNdxLabels].MbrStrName = StrCopy.release();
  MbrDyaLabels[MbrNdxLabels].MbrDblValue = DblValue;
  ++MbrNdxLabels;
  // Entered last, after all allocations have succeeded; the count just incremented equals the new
  // label's number plus one.
  Room.DyaNdxIndex[NdxPlace] = static_cast<std::uint32_t>(MbrNdxLabels);
  // Keeps the room matching the list, so the next add can use the index again.
  Room.NdxCount = MbrNdxLabels;
}
