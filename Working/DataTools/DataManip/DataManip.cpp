#include "Working/DataTools/DataManip/DataManip.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "Working/Common/MemoryHints.h"
#include "Working/Common/Random.h"
#include "Working/DataObject/Data.h"
#include "Working/KQmessage/TException.h"

namespace {

const char* const STR_BAD_PARAMETER = "Bad Parameter";
const char* const STR_NULL_POINTER = "Null Pointer Parameter";
const char* const STR_COLUMNS_DIFFER = "Column counts differ between data sets";
const char* const STR_INSUFFICIENT_ROWS = "Insufficient rows";
const char* const STR_INVALID_COLUMN = "Invalid data column";
const char* const STR_INVALID_COLUMN_COUNT = "Invalid number of data columns";
const char* const STR_INVALID_WINDOW = "Invalid time-step window";
const char* const STR_TOO_MANY_ROWS = "Too many rows";

[[noreturn]] void Refuse(const char* StrDescription, const char* StrCategory, const char* StrLocation) {
  throw TException(StrDescription, StrCategory, StrLocation, nullptr);
}

// The slot of the row at reading position NdxRow (0 = oldest) of a table
// holding more than NdxRow rows.
int SlotOfRow(const Data& DatTable, int NdxRow) {
  assert(NdxRow >= 0 && NdxRow < DatTable.MbrNdxDataRows);
  const int NdxRoom = DatTable.MbrNdxRows - DatTable.MbrNdxFirstRow;
  return NdxRow < NdxRoom ? DatTable.MbrNdxFirstRow + NdxRow : NdxRow - NdxRoom;
}

// The slot after NdxSlot in reading order among the rows held: from the
// newest row on to the oldest, as a cursor step of +1 goes.
int NextSlot(const Data& DatTable, int NdxSlot) {
  if (NdxSlot == DatTable.MbrNdxLastRow) return DatTable.MbrNdxFirstRow;
  return NdxSlot + 1 == DatTable.MbrNdxRows ? 0 : NdxSlot + 1;
}

// One whole row of a table as it is stored: its values straight from the
// table's storage (none for a kind without columns) and its label list (none
// for an unlabelled table or when labels are not wanted). Reading rows this
// way takes every column whatever selection the table has set, and costs no
// copy into a buffer.
struct TRowView {
  const double* RtpInputs;
  const double* RtpOutputs;
  TLabelList* PtrLabels;
};

TRowView ViewRow(Data& DatTable, int NdxSlot, bool BlnWithLabels) {
  TRowView RowView{nullptr, nullptr, nullptr};
  if (DatTable.MbrNdxInputs > 0) RowView.RtpInputs = DatTable.MbrDyaRtpInputs[NdxSlot];
  if (DatTable.MbrNdxOutputs > 0) RowView.RtpOutputs = DatTable.MbrDyaRtpOutputs[NdxSlot];
  if (BlnWithLabels) DatTable.GetLabels(NdxSlot, &RowView.PtrLabels);
  return RowView;
}

bool SameColumns(const Data& DatOne, const Data& DatOther) {
  return DatOne.MbrNdxInputs == DatOther.MbrNdxInputs && DatOne.MbrNdxOutputs == DatOther.MbrNdxOutputs;
}

// A new table with the columns and labelled flag of DatShape.
std::unique_ptr<Data> NewTableShapedAs(int NdxRows, const Data& DatShape) {
  return std::make_unique<Data>(NdxRows, DatShape.MbrNdxInputs, DatShape.MbrNdxOutputs, DatShape.MbrBlnLabelled);
}

// Appends NdxRows rows of PtrDatSource to PtrDatTarget (same columns), in
// reading order from the row after slot NdxSlotBefore, with their labels
// when BlnWithLabels. Returns the slot of the last row appended
// (NdxSlotBefore when none is). Starting after the newest row starts with
// the oldest.
int AppendRowsAfter(Data* PtrDatSource, int NdxSlotBefore, int NdxRows, bool BlnWithLabels, Data* PtrDatTarget) {
  assert(NdxRows <= PtrDatSource->MbrNdxDataRows);
  assert(SameColumns(*PtrDatSource, *PtrDatTarget));
  int NdxSlot = NdxSlotBefore;
  for (int NdxRow = 0; NdxRow < NdxRows; ++NdxRow) {
    NdxSlot = NextSlot(*PtrDatSource, NdxSlot);
    const TRowView RowView = ViewRow(*PtrDatSource, NdxSlot, BlnWithLabels);
    PtrDatTarget->AppendRow(RowView.RtpInputs, RowView.RtpOutputs, RowView.PtrLabels);
  }
  return NdxSlot;
}

// Appends the first NdxRows rows of PtrDatSource as AppendRowsAfter does, and
// leaves the source's cursor where reading them through it would: on the
// last row read, or on the newest row when none is read.
void AppendFirstRows(Data* PtrDatSource, int NdxRows, bool BlnWithLabels, Data* PtrDatTarget) {
  PtrDatSource->MbrNdxCursor =
      AppendRowsAfter(PtrDatSource, PtrDatSource->MbrNdxLastRow, NdxRows, BlnWithLabels, PtrDatTarget);
}

// The checks of GetFirstRows on a source of NdxHeld rows, shared with the
// class mix, which makes them for each class at the point where it would take
// that class's first rows.
void CheckFirstRows(int NdxRows, int NdxHeld) {
  if (NdxRows < 0) Refuse("Invalid number of rows", STR_BAD_PARAMETER, "TDataManip::GetFirstRows");
  if (NdxHeld < NdxRows) Refuse(STR_INSUFFICIENT_ROWS, STR_BAD_PARAMETER, "TDataManip::GetFirstRows");
}

// The capacity a concatenation of NdxTotal rows needs, refused when an int
// cannot hold it.
int ConcatenatedRows(long long NdxTotal) {
  if (NdxTotal > INT_MAX) Refuse(STR_TOO_MANY_ROWS, STR_BAD_PARAMETER, "TDataManip::Concatenate");
  return static_cast<int>(NdxTotal);
}

// The checks of the class mix, written once: ExamineMix makes them one
// after another, Blendrows makes its draws between them, where the mix by
// its definition (shuffle each class, take its first rows, concatenate the
// selections, shuffle the pool) meets each of them. Each tells its refusal,
// which RefuseMix throws.
using TMixClass = TDataManip::TMixClass;
using TMixRefusal = TDataManip::TMixRefusal;

constexpr TMixRefusal MIX_NONE{TDataManip::MIX_ACCEPTED, -1, 0};

TMixClass MixClassOf(const Data* PtrDatClass) {
  if (PtrDatClass == nullptr) return TMixClass{false, 0, 0, 0};
  return TMixClass{true, PtrDatClass->MbrNdxDataRows, PtrDatClass->MbrNdxInputs, PtrDatClass->MbrNdxOutputs};
}

// Before any draw, the number of classes first ...
TMixRefusal ExamineClassCount(int NdxClasses) {
  if (NdxClasses < 2) return TMixRefusal{TDataManip::MIX_TOO_FEW_CLASSES, -1, NdxClasses};
  return MIX_NONE;
}

// ... then the columns of the classes there are against the first's. A
// class that is not there is left to its draw, and with a first class that
// is not there nothing is compared.
TMixRefusal ExamineColumns(int NdxClasses, const TMixClass* DyaClasses) {
  const TMixClass& First = DyaClasses[0];
  for (int NdxClass = 1; First.MbrBlnPresent && NdxClass < NdxClasses; ++NdxClass) {
    const TMixClass& Class = DyaClasses[NdxClass];
    if (Class.MbrBlnPresent &&
        (Class.MbrNdxInputs != First.MbrNdxInputs || Class.MbrNdxOutputs != First.MbrNdxOutputs)) {
      return TMixRefusal{TDataManip::MIX_COLUMNS_DIFFER, NdxClass, 0};
    }
  }
  return MIX_NONE;
}

// When the class's draw is due, as its shuffle refuses a null source.
TMixRefusal ExaminePresent(const TMixClass& Class, int NdxClass) {
  if (!Class.MbrBlnPresent) return TMixRefusal{TDataManip::MIX_NO_CLASS, NdxClass, 0};
  return MIX_NONE;
}

// After the draws of all classes: each row count in class order, where its
// first rows are taken, then their sum, where the selections are
// concatenated.
TMixRefusal ExamineRowCounts(int NdxClasses, const TMixClass* DyaClasses, const int* DyaNdxRows) {
  long long NdxTotal = 0;
  for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    const int NdxRows = DyaNdxRows[NdxClass];
    if (NdxRows < 0) return TMixRefusal{TDataManip::MIX_INVALID_ROWS, NdxClass, NdxRows};
    if (DyaClasses[NdxClass].MbrNdxHeld < NdxRows) return TMixRefusal{TDataManip::MIX_INSUFFICIENT_ROWS, NdxClass, NdxRows};
    NdxTotal += NdxRows;
  }
  if (NdxTotal > INT_MAX) return TMixRefusal{TDataManip::MIX_TOO_MANY_ROWS, -1, NdxTotal};
  return TMixRefusal{TDataManip::MIX_ACCEPTED, -1, NdxTotal};
}

// The checks of a chosen-column list: its count against the columns there
// are, then every entry, in order.
void CheckColumnCount(int NdxCount, int NdxColumns) {
  if (NdxCount < 0) Refuse(STR_INVALID_COLUMN_COUNT, STR_BAD_PARAMETER, "TDataManip::Extract");
  if (NdxCount > NdxColumns) Refuse(STR_INVALID_COLUMN, STR_BAD_PARAMETER, "TDataManip::Extract");
}

void CheckColumnEntries(int NdxCount, const int* DyaNdxColumns, int NdxColumns) {
  assert(NdxCount == 0 || DyaNdxColumns != nullptr);
  for (int Ndx = 0; Ndx < NdxCount; ++Ndx) {
    if (DyaNdxColumns[Ndx] < 0 || DyaNdxColumns[Ndx] >= NdxColumns) {
      Refuse(STR_INVALID_COLUMN, STR_BAD_PARAMETER, "TDataManip::Extract");
    }
  }
}

// The rows of an extraction: one per row the source holds, in reading order,
// its inputs (and, when BlnPickOutputs, its outputs) picked by the lists,
// without labels. Without BlnPickOutputs all outputs are kept.
void AppendExtractedRows(Data* PtrDatSource, int NdxInputCount, const int* DyaNdxInputColumns,
                         bool BlnPickOutputs, int NdxOutputCount, const int* DyaNdxOutputColumns,
                         Data* PtrDatWorking) {
  std::vector<double> DyaDblInputs(static_cast<std::size_t>(NdxInputCount));
  std::vector<double> DyaDblOutputs(static_cast<std::size_t>(NdxOutputCount));
  int NdxSlot = PtrDatSource->MbrNdxLastRow;
  for (int NdxRow = 0; NdxRow < PtrDatSource->MbrNdxDataRows; ++NdxRow) {
    NdxSlot = NextSlot(*PtrDatSource, NdxSlot);
    const TRowView RowView = ViewRow(*PtrDatSource, NdxSlot, false);
    for (int Ndx = 0; Ndx < NdxInputCount; ++Ndx) DyaDblInputs[Ndx] = RowView.RtpInputs[DyaNdxInputColumns[Ndx]];
    const double* RtpOutputs = RowView.RtpOutputs;
    if (BlnPickOutputs) {
      for (int Ndx = 0; Ndx < NdxOutputCount; ++Ndx) DyaDblOutputs[Ndx] = RowView.RtpOutputs[DyaNdxOutputColumns[Ndx]];
      RtpOutputs = DyaDblOutputs.data();
    }
    PtrDatWorking->AppendRow(DyaDblInputs.data(), RtpOutputs, nullptr);
  }
  PtrDatSource->MbrNdxCursor = PtrDatSource->MbrNdxLastRow;
}

// Both time-step forms. Row r of the result is built at reading position
// r + NdxWindow - 1 (lag) or r (advance); its window runs back (lag) or
// forward (advance) from there.
void TimeStep(Data* PtrDatSource, Data** PtrPtrDatWorking, int NdxWindow, bool BlnLag, const char* StrLocation) {
  assert(PtrDatSource != nullptr && PtrPtrDatWorking != nullptr);
  const int NdxInputs = PtrDatSource->MbrNdxInputs;
  // The rows are compared first, so that a window beyond the rows is
  // "Insufficient rows" however wide its row would be.
  const int NdxHeld = PtrDatSource->MbrNdxDataRows;
  if (NdxHeld < NdxWindow) Refuse(STR_INSUFFICIENT_ROWS, STR_BAD_PARAMETER, StrLocation);
  if (NdxWindow < 1 || static_cast<long long>(NdxWindow) * NdxInputs > INT_MAX) {
    Refuse(STR_INVALID_WINDOW, STR_BAD_PARAMETER, StrLocation);
  }
  if (NdxWindow == 1) {
    std::unique_ptr<Data> PtrDatTimeStep(PtrDatSource->Clone());
    assert(PtrDatTimeStep != 0);
    *PtrPtrDatWorking = PtrDatTimeStep.release();
    return;
  }
  const int NdxWide = NdxWindow * NdxInputs;
  const int NdxNewRows = NdxHeld - NdxWindow + 1;
  auto PtrDatWorking = std::make_unique<Data>(NdxNewRows, NdxWide, PtrDatSource->MbrNdxOutputs,
                                              PtrDatSource->MbrBlnLabelled);
  std::vector<double> DyaDblWide(static_cast<std::size_t>(NdxWide));
  const int NdxStep = BlnLag ? -1 : 1;
  for (int NdxNew = 0; NdxNew < NdxNewRows; ++NdxNew) {
    const int NdxAt = BlnLag ? NdxNew + NdxWindow - 1 : NdxNew;
    for (int NdxK = 0; NdxK < NdxWindow && NdxInputs > 0; ++NdxK) {
      const TRowView RowView = ViewRow(*PtrDatSource, SlotOfRow(*PtrDatSource, NdxAt + NdxStep * NdxK), false);
      std::copy_n(RowView.RtpInputs, NdxInputs, DyaDblWide.data() + static_cast<std::size_t>(NdxK) * NdxInputs);
    }
    const TRowView RowAt = ViewRow(*PtrDatSource, SlotOfRow(*PtrDatSource, NdxAt), PtrDatSource->MbrBlnLabelled);
    PtrDatWorking->AppendRow(DyaDblWide.data(), RowAt.RtpOutputs, RowAt.PtrLabels);
  }
  *PtrPtrDatWorking = PtrDatWorking.release();
}

}  // namespace

int TDataManip::UniformDraw(int NdxRange) {
  return static_cast<int>(Common::RandomBelow(static_cast<std::uint64_t>(std::max(NdxRange, 1))));
}

void TDataManip::ShufflePermutation(int NdxRows, int* DyaNdxIndex) {
  if (NdxRows <= 0) return;
  assert(DyaNdxIndex != nullptr);
  for (int Ndx = 0; Ndx < NdxRows; ++Ndx) DyaNdxIndex[Ndx] = Ndx;
  // The partners depend on the draws alone, not on the entries: each is
  // drawn NDX_AHEAD steps before its swap, in the same order, and its entry
  // asked for then, so that a swap in a large permutation does not wait on
  // memory.
  constexpr int NDX_AHEAD = 16;
  int DyaNdxPartners[NDX_AHEAD];
  auto DrawPartner = [&](int NdxStep) {
    const int NdxPartner = NdxStep + UniformDraw(NdxRows - NdxStep);
    DyaNdxPartners[NdxStep % NDX_AHEAD] = NdxPartner;
    Common::PrefetchLine(&DyaNdxIndex[NdxPartner]);
  };
  for (int Ndx = 0; Ndx < std::min(NdxRows, NDX_AHEAD); ++Ndx) DrawPartner(Ndx);
  for (int Ndx = 0; Ndx < NdxRows; ++Ndx) {
    const int NdxPartner = DyaNdxPartners[Ndx % NDX_AHEAD];
    if (Ndx + NDX_AHEAD < NdxRows) DrawPartner(Ndx + NDX_AHEAD);
    std::swap(DyaNdxIndex[Ndx], DyaNdxIndex[NdxPartner]);
  }
}

void TDataManip::Shuffle(Data* PtrDatSource, Data** PtrPtrDatWorking) {
  if (PtrDatSource == nullptr) Refuse("Null data source", STR_NULL_POINTER, "TDataManip::Shuffle");
  assert(PtrPtrDatWorking != nullptr);
  const int NdxRows = PtrDatSource->MbrNdxDataRows;
  // Filled with zero rows first so that every slot is a held row that the
  // shuffled rows can be written to in any order.
  std::unique_ptr<Data> PtrDatWorking = NewTableShapedAs(NdxRows, *PtrDatSource);
  PtrDatWorking->FillWithZeroRows();
  std::vector<int> DyaNdxIndex(static_cast<std::size_t>(NdxRows));
  ShufflePermutation(NdxRows, DyaNdxIndex.data());
  int NdxSlot = PtrDatSource->MbrNdxLastRow;
  for (int NdxRow = 0; NdxRow < NdxRows; ++NdxRow) {
    NdxSlot = NextSlot(*PtrDatSource, NdxSlot);
    const TRowView RowView = ViewRow(*PtrDatSource, NdxSlot, true);
    PtrDatWorking->SetRow(DyaNdxIndex[NdxRow], RowView.RtpInputs, RowView.RtpOutputs, RowView.PtrLabels);
  }
  PtrDatSource->MbrNdxCursor = PtrDatSource->MbrNdxLastRow;
  *PtrPtrDatWorking = PtrDatWorking.release();
}

void TDataManip::GetFirstRows(int NdxRows, Data* PtrDatSource, Data** PtrPtrDatWorking) {
  assert(PtrDatSource != nullptr && PtrPtrDatWorking != nullptr);
  CheckFirstRows(NdxRows, PtrDatSource->MbrNdxDataRows);
  std::unique_ptr<Data> PtrDatWorking = NewTableShapedAs(NdxRows, *PtrDatSource);
  AppendFirstRows(PtrDatSource, NdxRows, true, PtrDatWorking.get());
  *PtrPtrDatWorking = PtrDatWorking.release();
}

void TDataManip::Concatenate(int NdxParts, Data** DyaPtrDatParts, Data** PtrPtrDatWorking) {
  if (NdxParts < 1) Refuse("Invalid number of parts", STR_BAD_PARAMETER, "TDataManip::Concatenate");
  assert(DyaPtrDatParts != nullptr && PtrPtrDatWorking != nullptr);
  long long NdxTotal = 0;
  for (int NdxPart = 0; NdxPart < NdxParts; ++NdxPart) {
    assert(DyaPtrDatParts[NdxPart] != nullptr);
    if (!SameColumns(*DyaPtrDatParts[0], *DyaPtrDatParts[NdxPart])) {
      Refuse(STR_COLUMNS_DIFFER, STR_BAD_PARAMETER, "TDataManip::Concatenate");
    }
    NdxTotal += DyaPtrDatParts[NdxPart]->MbrNdxDataRows;
  }
  std::unique_ptr<Data> PtrDatWorking = NewTableShapedAs(ConcatenatedRows(NdxTotal), *DyaPtrDatParts[0]);
  for (int NdxPart = 0; NdxPart < NdxParts; ++NdxPart) {
    Data* PtrDatPart = DyaPtrDatParts[NdxPart];
    AppendFirstRows(PtrDatPart, PtrDatPart->MbrNdxDataRows, true, PtrDatWorking.get());
  }
  *PtrPtrDatWorking = PtrDatWorking.release();
}

void TDataManip::Blendrows(Data** PtrPtrDatWorking, int NdxClasses, Data** DyaPtrDatClasses,
                           const int* DyaNdxRows) {
  RefuseMix(ExamineClassCount(NdxClasses));
  assert(PtrPtrDatWorking != nullptr && DyaPtrDatClasses != nullptr && DyaNdxRows != nullptr);
  std::vector<TMixClass> DyaClasses(static_cast<std::size_t>(NdxClasses));
  for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    DyaClasses[NdxClass] = MixClassOf(DyaPtrDatClasses[NdxClass]);
  }
  RefuseMix(ExamineColumns(NdxClasses, DyaClasses.data()));

  // Shuffling class i and taking its first n rows takes the rows whose
  // permutation entries are below n, entry s's row going to place s. So each
  // class is drawn as its shuffle would draw it, and only the reading
  // positions of the rows drawn are kept, by place.
  std::vector<std::vector<int>> DyaDyaNdxDrawn(static_cast<std::size_t>(NdxClasses));
  std::vector<int> DyaNdxPlaces;
  for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    RefuseMix(ExaminePresent(DyaClasses[NdxClass], NdxClass));
    Data* PtrDatClass = DyaPtrDatClasses[NdxClass];
    const int NdxHeld = PtrDatClass->MbrNdxDataRows;
    const int NdxWanted = DyaNdxRows[NdxClass];
    DyaNdxPlaces.resize(static_cast<std::size_t>(NdxHeld));
    DrawMixClass(NdxHeld, NdxWanted, DyaNdxPlaces.data());
    PtrDatClass->MbrNdxCursor = PtrDatClass->MbrNdxLastRow;
    if (NdxWanted < 0 || NdxWanted > NdxHeld) continue;  // refused below, in class order
    std::vector<int>& DyaNdxDrawn = DyaDyaNdxDrawn[NdxClass];
    DyaNdxDrawn.resize(static_cast<std::size_t>(NdxWanted));
    for (int NdxRow = 0; NdxRow < NdxHeld; ++NdxRow) {
      if (DyaNdxPlaces[NdxRow] >= 0) DyaNdxDrawn[DyaNdxPlaces[NdxRow]] = NdxRow;
    }
  }
  DyaNdxPlaces = std::vector<int>();
  const TMixRefusal Counted = ExamineRowCounts(NdxClasses, DyaClasses.data(), DyaNdxRows);
  RefuseMix(Counted);
  const int NdxPool = static_cast<int>(Counted.MbrLngCount);

  // The pool holds the drawn rows class after class; its shuffle sends pool
  // row p to slot DyaNdxPool[p] of the result, which is written there at once.
  std::vector<int> DyaNdxPool(static_cast<std::size_t>(NdxPool));
  ShufflePermutation(NdxPool, DyaNdxPool.data());
  std::unique_ptr<Data> PtrDatWorking = NewTableShapedAs(NdxPool, *DyaPtrDatClasses[0]);
  PtrDatWorking->FillWithZeroRows();
  const bool BlnLabelled = PtrDatWorking->MbrBlnLabelled;
  int NdxPoolRow = 0;
  for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    Data* PtrDatClass = DyaPtrDatClasses[NdxClass];
    for (int NdxRow : DyaDyaNdxDrawn[NdxClass]) {
      const TRowView RowView = ViewRow(*PtrDatClass, SlotOfRow(*PtrDatClass, NdxRow), BlnLabelled);
      PtrDatWorking->SetRow(DyaNdxPool[NdxPoolRow], RowView.RtpInputs, RowView.RtpOutputs, RowView.PtrLabels);
      ++NdxPoolRow;
    }
  }
  *PtrPtrDatWorking = PtrDatWorking.release();
}

TDataManip::TMixRefusal TDataManip::ExamineMix(int NdxClasses, const TMixClass* DyaClasses, const int* DyaNdxRows) {
  TMixRefusal Refusal = ExamineClassCount(NdxClasses);
  if (Refusal.MbrIntRule != MIX_ACCEPTED) return Refusal;
  assert(DyaClasses != nullptr && DyaNdxRows != nullptr);
  Refusal = ExamineColumns(NdxClasses, DyaClasses);
  for (int NdxClass = 0; Refusal.MbrIntRule == MIX_ACCEPTED && NdxClass < NdxClasses; ++NdxClass) {
    Refusal = ExaminePresent(DyaClasses[NdxClass], NdxClass);
  }
  if (Refusal.MbrIntRule != MIX_ACCEPTED) return Refusal;
  Refusal = ExamineRowCounts(NdxClasses, DyaClasses, DyaNdxRows);
  // Accepted, the count is the result's rows, which only CheckMix tells.
  if (Refusal.MbrIntRule == MIX_ACCEPTED) Refusal.MbrLngCount = 0;
  return Refusal;
}

void TDataManip::RefuseMix(const TMixRefusal& Refusal) {
  switch (Refusal.MbrIntRule) {
    case MIX_TOO_FEW_CLASSES:
      Refuse("Insufficient number of classes", STR_BAD_PARAMETER, "TDataManip::Blendrows");
    case MIX_COLUMNS_DIFFER:
      Refuse(STR_COLUMNS_DIFFER, STR_BAD_PARAMETER, "TDataManip::Blendrows");
    case MIX_NO_CLASS:
      Refuse("Null data source", STR_NULL_POINTER, "TDataManip::Shuffle");
    case MIX_INVALID_ROWS:
      Refuse("Invalid number of rows", STR_BAD_PARAMETER, "TDataManip::GetFirstRows");
    case MIX_INSUFFICIENT_ROWS:
    case MIX_INSUFFICIENT_HELD_OUT:
      Refuse(STR_INSUFFICIENT_ROWS, STR_BAD_PARAMETER, "TDataManip::GetFirstRows");
    case MIX_TOO_MANY_ROWS:
      Refuse(STR_TOO_MANY_ROWS, STR_BAD_PARAMETER, "TDataManip::Concatenate");
    default:
      return;
  }
}

int TDataManip::CheckMix(int NdxClasses, const TMixClass* DyaClasses, const int* DyaNdxRows) {
  RefuseMix(ExamineMix(NdxClasses, DyaClasses, DyaNdxRows));
  return static_cast<int>(ExamineRowCounts(NdxClasses, DyaClasses, DyaNdxRows).MbrLngCount);
}

void TDataManip::DrawMixClass(int NdxHeld, int NdxWanted, int* DyaNdxDrawn) {
  ShufflePermutation(NdxHeld, DyaNdxDrawn);
  // Entries are in random order, so whether one is drawn is a coin toss for
  // a branch: the cut is a select, which compiles without one.
  for (int NdxRow = 0; NdxRow < NdxHeld; ++NdxRow) {
    DyaNdxDrawn[NdxRow] = DyaNdxDrawn[NdxRow] < NdxWanted ? DyaNdxDrawn[NdxRow] : -1;
  }
}

int TDataManip::PlanMix(int NdxClasses, const TMixClass* DyaClasses, const int* DyaNdxRows,
                        int* const* DyaDyaNdxSlots) {
  const int NdxPool = CheckMix(NdxClasses, DyaClasses, DyaNdxRows);
  assert(DyaDyaNdxSlots != nullptr);
  // Held before the first draw, so that either every draw is made or none.
  std::vector<int> DyaNdxPool(static_cast<std::size_t>(NdxPool));
  for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    DrawMixClass(DyaClasses[NdxClass].MbrNdxHeld, DyaNdxRows[NdxClass], DyaDyaNdxSlots[NdxClass]);
  }
  ShufflePermutation(NdxPool, DyaNdxPool.data());
  // Row r of a class drawn to place s is pool row offset + s (offset: the
  // row counts of the classes before), which the pool's shuffle sends to its
  // result slot. The pool entries are wanted in no useful order: each is
  // asked for a few rows ahead.
  constexpr int NDX_AHEAD = 16;
  int NdxOffset = 0;
  for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    const int NdxHeld = DyaClasses[NdxClass].MbrNdxHeld;
    int* DyaNdxSlots = DyaDyaNdxSlots[NdxClass];
    const int* DyaNdxPoolHere = DyaNdxPool.data() + NdxOffset;
    for (int NdxRow = 0; NdxRow < NdxHeld; ++NdxRow) {
      if (NdxRow + NDX_AHEAD < NdxHeld && DyaNdxSlots[NdxRow + NDX_AHEAD] >= 0) {
        Common::PrefetchLine(&DyaNdxPoolHere[DyaNdxSlots[NdxRow + NDX_AHEAD]]);
      }
      int& NdxSlot = DyaNdxSlots[NdxRow];
      if (NdxSlot >= 0) NdxSlot = DyaNdxPoolHere[NdxSlot];
    }
    NdxOffset += DyaNdxRows[NdxClass];
  }
  return NdxPool;
}

TDataManip::TMixRefusal TDataManip::ExamineMix(int NdxClasses, const TMixClass* DyaClasses, const int* DyaNdxRows,
                                                 const TMixOptions& Options) {
  const bool BlnPlain = !Options.MbrBlnOversample && Options.MbrIntRest == REST_NONE;
  if (BlnPlain) return ExamineMix(NdxClasses, DyaClasses, DyaNdxRows);
  TMixRefusal Refusal = ExamineClassCount(NdxClasses);
  if (Refusal.MbrIntRule != MIX_ACCEPTED) return Refusal;
  assert(DyaClasses != nullptr && DyaNdxRows != nullptr);
  assert(Options.MbrIntRest != REST_HELD_OUT || Options.MbrDyaNdxHeldOut != nullptr);
  Refusal = ExamineColumns(NdxClasses, DyaClasses);
  for (int NdxClass = 0; Refusal.MbrIntRule == MIX_ACCEPTED && NdxClass < NdxClasses; ++NdxClass) {
    Refusal = ExaminePresent(DyaClasses[NdxClass], NdxClass);
  }
  if (Refusal.MbrIntRule != MIX_ACCEPTED) return Refusal;
  long long LngMix = 0;
  long long LngRest = 0;
  for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    const int NdxHeld = DyaClasses[NdxClass].MbrNdxHeld;
    const int NdxHeldOut = Options.MbrIntRest == REST_HELD_OUT ? Options.MbrDyaNdxHeldOut[NdxClass] : 0;
    if (NdxHeldOut < 0) return TMixRefusal{MIX_INVALID_ROWS, NdxClass, NdxHeldOut};
    if (NdxHeldOut > NdxHeld) return TMixRefusal{MIX_INSUFFICIENT_HELD_OUT, NdxClass, NdxHeldOut};
    const int NdxRows = DyaNdxRows[NdxClass];
    const int NdxLeft = NdxHeld - NdxHeldOut;
    if (NdxRows < 0) return TMixRefusal{MIX_INVALID_ROWS, NdxClass, NdxRows};
    if (NdxRows > NdxLeft && (!Options.MbrBlnOversample || NdxLeft == 0)) {
      return TMixRefusal{MIX_INSUFFICIENT_ROWS, NdxClass, NdxRows};
    }
    LngMix += NdxRows;
    LngRest += RestRowsOf(NdxHeld, NdxHeldOut, NdxRows, Options.MbrIntRest);
  }
  if (LngMix > INT_MAX) return TMixRefusal{MIX_TOO_MANY_ROWS, -1, LngMix};
  if (LngRest > INT_MAX) return TMixRefusal{MIX_TOO_MANY_ROWS, -1, LngRest};
  return MIX_NONE;
}

int TDataManip::CheckMix(int NdxClasses, const TMixClass* DyaClasses, const int* DyaNdxRows,
                         const TMixOptions& Options) {
  RefuseMix(ExamineMix(NdxClasses, DyaClasses, DyaNdxRows, Options));
  long long LngMix = 0;
  for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) LngMix += DyaNdxRows[NdxClass];
  return static_cast<int>(LngMix);
}

int TDataManip::RestRowsOf(int NdxHeld, int NdxHeldOut, int NdxWanted, int IntRest) {
  switch (IntRest) {
    case REST_UNDRAWN:
      return NdxWanted >= NdxHeld ? 0 : NdxHeld - std::max(NdxWanted, 0);
    case REST_HELD_OUT:
      return NdxHeldOut;
    default:
      return 0;
  }
}

void TDataManip::DrawMixClassParts(int NdxHeld, int NdxHeldOut, int NdxWanted, int IntRest, bool BlnOversample,
                                   int* DyaNdxDrawn, int* DyaNdxAgain) {
  if (NdxHeld <= 0) return;
  assert(IntRest == REST_HELD_OUT || NdxHeldOut == 0);
  ShufflePermutation(NdxHeld, DyaNdxDrawn);
  const int NdxLeft = NdxHeld - NdxHeldOut;
  const int NdxDrawn = std::max(0, std::min(NdxWanted, NdxLeft));
  // The positions cut into parts; selects, as DrawMixClass's cut, since
  // the positions come in random order.
  for (int NdxRow = 0; NdxRow < NdxHeld; ++NdxRow) {
    const int NdxPosition = DyaNdxDrawn[NdxRow];
    const int NdxPlace = NdxPosition - NdxHeldOut;
    int NdxEntry = NdxPlace >= 0 && NdxPlace < NdxDrawn ? NdxPlace : -1;
    if (IntRest == REST_HELD_OUT && NdxPosition < NdxHeldOut) NdxEntry = -2 - NdxPosition;
    if (IntRest == REST_UNDRAWN && NdxPosition >= NdxDrawn) NdxEntry = -2 - (NdxPosition - NdxDrawn);
    DyaNdxDrawn[NdxRow] = NdxEntry;
  }
  if (BlnOversample && NdxWanted > NdxLeft && NdxLeft >= 1) {
    assert(DyaNdxAgain != nullptr);
    for (int NdxAgain = 0; NdxAgain < NdxWanted - NdxLeft; ++NdxAgain) DyaNdxAgain[NdxAgain] = UniformDraw(NdxLeft);
  }
}

int TDataManip::PlanMix(int NdxClasses, const TMixClass* DyaClasses, const int* DyaNdxRows, const TMixOptions& Options,
                        int* const* DyaDyaNdxSlots, int* const* DyaDyaNdxAgain, int* PtrNdxRest) {
  const int NdxPool = CheckMix(NdxClasses, DyaClasses, DyaNdxRows, Options);
  assert(DyaDyaNdxSlots != nullptr);
  const bool BlnHeldOut = Options.MbrIntRest == REST_HELD_OUT;
  // Every array of draws is held before the first draw, so that either
  // every draw is made or none.
  long long LngRest = 0;
  long long LngAgain = 0;
  for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    const int NdxHeld = DyaClasses[NdxClass].MbrNdxHeld;
    const int NdxHeldOut = BlnHeldOut ? Options.MbrDyaNdxHeldOut[NdxClass] : 0;
    LngRest += RestRowsOf(NdxHeld, NdxHeldOut, DyaNdxRows[NdxClass], Options.MbrIntRest);
    LngAgain = std::max<long long>(LngAgain, DyaNdxRows[NdxClass] - (NdxHeld - NdxHeldOut));
  }
  const int NdxRest = static_cast<int>(LngRest);
  std::vector<int> DyaNdxPool(static_cast<std::size_t>(NdxPool));
  std::vector<int> DyaNdxRestPool(static_cast<std::size_t>(NdxRest));
  std::vector<int> DyaNdxAgain(static_cast<std::size_t>(std::max<long long>(LngAgain, 0)));
  // The places drawn again are kept until the pool's shuffle gives their
  // slots: each class's in the caller's pairs, as places in the pool.
  for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    const int NdxHeld = DyaClasses[NdxClass].MbrNdxHeld;
    const int NdxHeldOut = BlnHeldOut ? Options.MbrDyaNdxHeldOut[NdxClass] : 0;
    const int NdxWanted = DyaNdxRows[NdxClass];
    DrawMixClassParts(NdxHeld, NdxHeldOut, NdxWanted, Options.MbrIntRest, Options.MbrBlnOversample,
                      DyaDyaNdxSlots[NdxClass], DyaNdxAgain.data());
    const int NdxLeft = NdxHeld - NdxHeldOut;
    for (int NdxAgain = 0; NdxAgain < NdxWanted - NdxLeft; ++NdxAgain) {
      assert(DyaDyaNdxAgain != nullptr && DyaDyaNdxAgain[NdxClass] != nullptr);
      DyaDyaNdxAgain[NdxClass][2 * NdxAgain] = DyaNdxAgain[static_cast<std::size_t>(NdxAgain)];
      DyaDyaNdxAgain[NdxClass][2 * NdxAgain + 1] = NdxLeft + NdxAgain;
    }
  }
  ShufflePermutation(NdxPool, DyaNdxPool.data());
  ShufflePermutation(NdxRest, DyaNdxRestPool.data());
  // A class's place s is pool row offset + s (offset: the row counts of
  // the classes before), and its rest place t rest row rest offset + t,
  // which the pools' shuffles send to their slots.
  int NdxOffset = 0;
  int NdxRestOffset = 0;
  for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    const int NdxHeld = DyaClasses[NdxClass].MbrNdxHeld;
    const int NdxHeldOut = BlnHeldOut ? Options.MbrDyaNdxHeldOut[NdxClass] : 0;
    const int NdxWanted = DyaNdxRows[NdxClass];
    int* DyaNdxSlots = DyaDyaNdxSlots[NdxClass];
    for (int NdxRow = 0; NdxRow < NdxHeld; ++NdxRow) {
      int& NdxSlot = DyaNdxSlots[NdxRow];
      if (NdxSlot >= 0) NdxSlot = DyaNdxPool[static_cast<std::size_t>(NdxOffset + NdxSlot)];
      else if (NdxSlot <= -2) NdxSlot = -2 - DyaNdxRestPool[static_cast<std::size_t>(NdxRestOffset + (-2 - NdxSlot))];
    }
    const int NdxLeft = NdxHeld - NdxHeldOut;
    for (int NdxAgain = 0; NdxAgain < NdxWanted - NdxLeft; ++NdxAgain) {
      for (int NdxEnd = 0; NdxEnd < 2; ++NdxEnd) {
        int& NdxSlot = DyaDyaNdxAgain[NdxClass][2 * NdxAgain + NdxEnd];
        NdxSlot = DyaNdxPool[static_cast<std::size_t>(NdxOffset + NdxSlot)];
      }
    }
    NdxOffset += NdxWanted;
    NdxRestOffset += RestRowsOf(NdxHeld, NdxHeldOut, NdxWanted, Options.MbrIntRest);
  }
  if (PtrNdxRest != nullptr) *PtrNdxRest = NdxRest;
  return NdxPool;
}

namespace {

// The rows still to place once every count of StratifyCounts is rounded
// down, by class and by part, and which counts may take one more: those
// whose share has a remainder. A count takes at most one more.
struct TStrataRounding {
  int MbrNdxClasses;
  int MbrNdxParts;  // the parts asked for and, last, the rows past them
  std::vector<long long> MbrDyaLngClassLeft;
  std::vector<long long> MbrDyaLngPartLeft;
  std::vector<char> MbrDyaBlnCanRise;  // class * parts + part
  std::vector<char> MbrDyaBlnRisen;

  bool Rise(int NdxClass, int NdxPart) {
    const std::size_t NdxCell = static_cast<std::size_t>(NdxClass) * MbrNdxParts + NdxPart;
    if (!MbrDyaBlnCanRise[NdxCell] || MbrDyaBlnRisen[NdxCell]) return false;
    if (MbrDyaLngClassLeft[static_cast<std::size_t>(NdxClass)] == 0 || MbrDyaLngPartLeft[static_cast<std::size_t>(NdxPart)] == 0) {
      return false;
    }
    MbrDyaBlnRisen[NdxCell] = 1;
    --MbrDyaLngClassLeft[static_cast<std::size_t>(NdxClass)];
    --MbrDyaLngPartLeft[static_cast<std::size_t>(NdxPart)];
    return true;
  }

  // One more row of class NdxStart placed, where no count can take it
  // directly: along a path that gives class NdxStart's row to a part whose
  // count of another class gives up one, which that class places in another
  // part, and so on to a part with rows still to place (breadth first, so
  // that as few counts as can be change). False when there is none.
  bool Exchange(int NdxStart) {
    const int NdxNodes = MbrNdxClasses + MbrNdxParts;
    std::vector<int> DyaNdxFrom(static_cast<std::size_t>(NdxNodes), -1);
    std::vector<int> DyaNdxQueue{NdxStart};
    DyaNdxFrom[static_cast<std::size_t>(NdxStart)] = NdxStart;
    for (std::size_t NdxAt = 0; NdxAt < DyaNdxQueue.size(); ++NdxAt) {
      const int NdxNode = DyaNdxQueue[NdxAt];
      if (NdxNode < MbrNdxClasses) {
        // A class gives a row to any part whose count of it can rise.
        for (int NdxPart = 0; NdxPart < MbrNdxParts; ++NdxPart) {
          const std::size_t NdxCell = static_cast<std::size_t>(NdxNode) * MbrNdxParts + NdxPart;
          const int NdxPartNode = MbrNdxClasses + NdxPart;
          if (!MbrDyaBlnCanRise[NdxCell] || MbrDyaBlnRisen[NdxCell] || DyaNdxFrom[static_cast<std::size_t>(NdxPartNode)] >= 0) continue;
          DyaNdxFrom[static_cast<std::size_t>(NdxPartNode)] = NdxNode;
          if (MbrDyaLngPartLeft[static_cast<std::size_t>(NdxPart)] > 0) return Follow(NdxPartNode, DyaNdxFrom);
          DyaNdxQueue.push_back(NdxPartNode);
        }
      } else {
        // A part takes a row less of any class whose count in it has risen.
        const int NdxPart = NdxNode - MbrNdxClasses;
        for (int NdxClass = 0; NdxClass < MbrNdxClasses; ++NdxClass) {
          const std::size_t NdxCell = static_cast<std::size_t>(NdxClass) * MbrNdxParts + NdxPart;
          if (!MbrDyaBlnRisen[NdxCell] || DyaNdxFrom[static_cast<std::size_t>(NdxClass)] >= 0) continue;
          DyaNdxFrom[static_cast<std::size_t>(NdxClass)] = NdxNode;
          DyaNdxQueue.push_back(NdxClass);
        }
      }
    }
    return false;
  }

  // Flips the counts along the path found, back from the part NdxEnd.
  bool Follow(int NdxEnd, const std::vector<int>& DyaNdxFrom) {
    --MbrDyaLngPartLeft[static_cast<std::size_t>(NdxEnd - MbrNdxClasses)];
    int NdxNode = NdxEnd;
    for (;;) {
      const int NdxPrevious = DyaNdxFrom[static_cast<std::size_t>(NdxNode)];
      if (NdxNode >= MbrNdxClasses) {
        // Class NdxPrevious's count in this part rises.
        MbrDyaBlnRisen[static_cast<std::size_t>(NdxPrevious) * MbrNdxParts + (NdxNode - MbrNdxClasses)] = 1;
      } else {
        if (NdxPrevious == NdxNode) break;
        // This class's count in part NdxPrevious falls back.
        MbrDyaBlnRisen[static_cast<std::size_t>(NdxNode) * MbrNdxParts + (NdxPrevious - MbrNdxClasses)] = 0;
      }
      NdxNode = NdxPrevious;
    }
    --MbrDyaLngClassLeft[static_cast<std::size_t>(NdxNode)];
    return true;
  }
};

}  // namespace

void TDataManip::StratifyCounts(int NdxClasses, const int* DyaNdxHeld, int NdxParts, const int* DyaNdxSizes,
                                int* DyaNdxCounts) {
  if (NdxClasses <= 0 || NdxParts <= 0) return;
  assert(DyaNdxHeld != nullptr && DyaNdxSizes != nullptr && DyaNdxCounts != nullptr);
  long long LngAll = 0;
  for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) LngAll += std::max(DyaNdxHeld[NdxClass], 0);
  long long LngSized = 0;
  for (int NdxPart = 0; NdxPart < NdxParts; ++NdxPart) LngSized += DyaNdxSizes[NdxPart];
  assert(LngSized <= LngAll);
  // The rows past the parts are one part more, so that every class's
  // counts add up to its rows.
  const int NdxColumns = NdxParts + 1;
  TStrataRounding Rounding{NdxClasses, NdxColumns, std::vector<long long>(static_cast<std::size_t>(NdxClasses)),
                           std::vector<long long>(static_cast<std::size_t>(NdxColumns)),
                           std::vector<char>(static_cast<std::size_t>(NdxClasses) * NdxColumns, 0),
                           std::vector<char>(static_cast<std::size_t>(NdxClasses) * NdxColumns, 0)};
  // Shares are exact: class c's share of part p is held * size / all, its
  // remainder (held * size) mod all, every one over the same all.
  struct TCell {
    long long MbrLngRemainder;
    bool MbrBlnFirst;  // a part asked for that would have none of the class
    int MbrNdxClass;
    int MbrNdxPart;
  };
  std::vector<TCell> DyaCells;
  std::vector<long long> DyaLngFloors(static_cast<std::size_t>(NdxClasses) * NdxColumns, 0);
  for (int NdxPart = 0; NdxPart < NdxColumns; ++NdxPart) {
    Rounding.MbrDyaLngPartLeft[static_cast<std::size_t>(NdxPart)] = NdxPart < NdxParts ? DyaNdxSizes[NdxPart] : LngAll - LngSized;
  }
  for (int NdxClass = 0; NdxClass < NdxClasses && LngAll > 0; ++NdxClass) {
    const long long LngHeld = std::max(DyaNdxHeld[NdxClass], 0);
    Rounding.MbrDyaLngClassLeft[static_cast<std::size_t>(NdxClass)] = LngHeld;
    for (int NdxPart = 0; NdxPart < NdxColumns; ++NdxPart) {
      const __int128 LngShare = static_cast<__int128>(LngHeld) * Rounding.MbrDyaLngPartLeft[static_cast<std::size_t>(NdxPart)];
      const long long LngFloor = static_cast<long long>(LngShare / LngAll);
      const long long LngRemainder = static_cast<long long>(LngShare % LngAll);
      const std::size_t NdxCell = static_cast<std::size_t>(NdxClass) * NdxColumns + NdxPart;
      DyaLngFloors[NdxCell] = LngFloor;
      if (LngRemainder == 0) continue;
      Rounding.MbrDyaBlnCanRise[NdxCell] = 1;
      DyaCells.push_back({LngRemainder, NdxPart < NdxParts && LngFloor == 0 && LngHeld >= NdxParts, NdxClass, NdxPart});
    }
  }
  for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    for (int NdxPart = 0; NdxPart < NdxColumns; ++NdxPart) {
      const long long LngFloor = DyaLngFloors[static_cast<std::size_t>(NdxClass) * NdxColumns + NdxPart];
      Rounding.MbrDyaLngClassLeft[static_cast<std::size_t>(NdxClass)] -= LngFloor;
      Rounding.MbrDyaLngPartLeft[static_cast<std::size_t>(NdxPart)] -= LngFloor;
    }
  }
  // The counts that give a class its first row in a part, then the largest
  // remainders; ties in class order, then part order.
  std::stable_sort(DyaCells.begin(), DyaCells.end(), [](const TCell& One, const TCell& Other) {
    if (One.MbrBlnFirst != Other.MbrBlnFirst) return One.MbrBlnFirst;
    return One.MbrLngRemainder > Other.MbrLngRemainder;
  });
  for (const TCell& Cell : DyaCells) Rounding.Rise(Cell.MbrNdxClass, Cell.MbrNdxPart);
  for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    while (Rounding.MbrDyaLngClassLeft[static_cast<std::size_t>(NdxClass)] > 0) {
      // The shares add up to whole rows both ways, so a count that takes
      // the row always exists (the remainders over all are a fractional
      // solution); an exchange along counts that rose finds it.
      const bool BlnPlaced = Rounding.Exchange(NdxClass);
      assert(BlnPlaced);
      if (!BlnPlaced) break;
    }
  }
  for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    for (int NdxPart = 0; NdxPart < NdxParts; ++NdxPart) {
      const std::size_t NdxCell = static_cast<std::size_t>(NdxClass) * NdxColumns + NdxPart;
      DyaNdxCounts[static_cast<std::size_t>(NdxClass) * NdxParts + NdxPart] =
          static_cast<int>(DyaLngFloors[NdxCell] + Rounding.MbrDyaBlnRisen[NdxCell]);
    }
  }
}

void TDataManip::PlanStratifiedParts(int NdxClasses, const int* DyaNdxHeld, int NdxParts, const int* DyaNdxCounts,
                                     int* const* DyaDyaNdxSlots) {
  if (NdxClasses <= 0 || NdxParts <= 0) return;
  assert(DyaNdxHeld != nullptr && DyaNdxCounts != nullptr && DyaDyaNdxSlots != nullptr);
  std::vector<long long> DyaLngSizes(static_cast<std::size_t>(NdxParts), 0);
  for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    for (int NdxPart = 0; NdxPart < NdxParts; ++NdxPart) {
      DyaLngSizes[static_cast<std::size_t>(NdxPart)] += DyaNdxCounts[static_cast<std::size_t>(NdxClass) * NdxParts + NdxPart];
    }
  }
  // Every permutation is held before the first draw.
  std::vector<std::vector<int>> DyaDyaNdxParts(static_cast<std::size_t>(NdxParts));
  for (int NdxPart = 0; NdxPart < NdxParts; ++NdxPart) {
    assert(DyaLngSizes[static_cast<std::size_t>(NdxPart)] <= INT_MAX);
    DyaDyaNdxParts[static_cast<std::size_t>(NdxPart)].resize(static_cast<std::size_t>(DyaLngSizes[static_cast<std::size_t>(NdxPart)]));
  }
  for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) ShufflePermutation(DyaNdxHeld[NdxClass], DyaDyaNdxSlots[NdxClass]);
  for (int NdxPart = 0; NdxPart < NdxParts; ++NdxPart) {
    std::vector<int>& DyaNdxPart = DyaDyaNdxParts[static_cast<std::size_t>(NdxPart)];
    ShufflePermutation(static_cast<int>(DyaNdxPart.size()), DyaNdxPart.data());
  }
  // Class c's shuffled positions from the sum of its counts in the parts
  // before p on are part p's, at the part's places after those of the
  // classes before c, which the part's shuffle sends to its slots.
  std::vector<int> DyaNdxPlaced(static_cast<std::size_t>(NdxParts), 0);
  std::vector<int> DyaNdxPartAt(static_cast<std::size_t>(NdxParts + 1), 0);
  std::vector<int> DyaNdxFirstSlot(static_cast<std::size_t>(NdxParts));
  long long LngSlotOffset = 0;
  for (int NdxPart = 0; NdxPart < NdxParts; ++NdxPart) {
    DyaNdxFirstSlot[static_cast<std::size_t>(NdxPart)] = static_cast<int>(LngSlotOffset);
    LngSlotOffset += DyaLngSizes[static_cast<std::size_t>(NdxPart)];
  }
  assert(LngSlotOffset <= INT_MAX);
  for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    const int* DyaNdxClassCounts = DyaNdxCounts + static_cast<std::size_t>(NdxClass) * NdxParts;
    // The part of each position: a table of the class's cuts.
    for (int NdxPart = 0; NdxPart < NdxParts; ++NdxPart) DyaNdxPartAt[NdxPart + 1] = DyaNdxPartAt[NdxPart] + DyaNdxClassCounts[NdxPart];
    int* DyaNdxSlots = DyaDyaNdxSlots[NdxClass];
    for (int NdxRow = 0; NdxRow < DyaNdxHeld[NdxClass]; ++NdxRow) {
      const int NdxPosition = DyaNdxSlots[NdxRow];
      const int NdxPart = static_cast<int>(
          std::upper_bound(DyaNdxPartAt.begin() + 1, DyaNdxPartAt.end(), NdxPosition) - (DyaNdxPartAt.begin() + 1));
      if (NdxPart >= NdxParts) {
        DyaNdxSlots[NdxRow] = -1;
        continue;
      }
      const int NdxPlace = DyaNdxPlaced[static_cast<std::size_t>(NdxPart)] + (NdxPosition - DyaNdxPartAt[static_cast<std::size_t>(NdxPart)]);
      DyaNdxSlots[NdxRow] = DyaNdxFirstSlot[static_cast<std::size_t>(NdxPart)] +
                            DyaDyaNdxParts[static_cast<std::size_t>(NdxPart)][static_cast<std::size_t>(NdxPlace)];
    }
    for (int NdxPart = 0; NdxPart < NdxParts; ++NdxPart) DyaNdxPlaced[static_cast<std::size_t>(NdxPart)] += DyaNdxClassCounts[NdxPart];
  }
}

void TDataManip::Divide(Data* PtrDatSource, int NdxSubsets, const int* DyaNdxSizes, Data** DyaPtrDatSubsets) {
  if (NdxSubsets < 1) Refuse("Invalid number of subsets", STR_BAD_PARAMETER, "TDataManip::Divide");
  if (PtrDatSource == nullptr) Refuse("Data source null", STR_NULL_POINTER, "TDataManip::Divide");
  assert(DyaNdxSizes != nullptr && DyaPtrDatSubsets != nullptr);
  long long NdxTotal = 0;
  for (int NdxSubset = 0; NdxSubset < NdxSubsets; ++NdxSubset) {
    if (DyaNdxSizes[NdxSubset] < 1) Refuse("Invalid number of subset rows", STR_BAD_PARAMETER, "TDataManip::Divide");
    NdxTotal += DyaNdxSizes[NdxSubset];
  }
  if (NdxTotal > PtrDatSource->MbrNdxDataRows) {
    Refuse("Total subset rows exceeds data rows in source", STR_BAD_PARAMETER, "TDataManip::Divide");
  }
  // All subsets are made before any is delivered, so that a failure while
  // copying leaves every place as it was.
  std::vector<std::unique_ptr<Data>> DyaPtrDatMade;
  DyaPtrDatMade.reserve(static_cast<std::size_t>(NdxSubsets));
  int NdxSlot = PtrDatSource->MbrNdxLastRow;
  for (int NdxSubset = 0; NdxSubset < NdxSubsets; ++NdxSubset) {
    auto PtrDatWorking = std::make_unique<Data>(DyaNdxSizes[NdxSubset], PtrDatSource->MbrNdxInputs,
                                                PtrDatSource->MbrNdxOutputs, false);
    NdxSlot = AppendRowsAfter(PtrDatSource, NdxSlot, DyaNdxSizes[NdxSubset], false, PtrDatWorking.get());
    DyaPtrDatMade.push_back(std::move(PtrDatWorking));
  }
  PtrDatSource->MbrNdxCursor = NdxSlot;
  for (int NdxSubset = 0; NdxSubset < NdxSubsets; ++NdxSubset) {
    DyaPtrDatSubsets[NdxSubset] = DyaPtrDatMade[NdxSubset].release();
  }
}

void TDataManip::Extract(Data* PtrDatSource, Data** PtrPtrDatWorking, int NdxInputCount,
                         const int* DyaNdxInputColumns) {
  assert(PtrDatSource != nullptr && PtrPtrDatWorking != nullptr);
  CheckColumnCount(NdxInputCount, PtrDatSource->MbrNdxInputs);
  CheckColumnEntries(NdxInputCount, DyaNdxInputColumns, PtrDatSource->MbrNdxInputs);
  auto PtrDatWorking = std::make_unique<Data>(PtrDatSource->MbrNdxRows, NdxInputCount, PtrDatSource->MbrNdxOutputs,
                                              PtrDatSource->MbrBlnLabelled);
  AppendExtractedRows(PtrDatSource, NdxInputCount, DyaNdxInputColumns, false, 0, nullptr, PtrDatWorking.get());
  *PtrPtrDatWorking = PtrDatWorking.release();
}

void TDataManip::Extract(Data* PtrDatOriginal, Data** PtrPtrDatWorking, int NdxInputCount,
                         const int* DyaNdxInputColumns, int NdxOutputCount, const int* DyaNdxOutputColumns) {
  if (PtrDatOriginal == nullptr) Refuse("Data source null", STR_NULL_POINTER, "TDataManip::Extract");
  assert(PtrPtrDatWorking != nullptr);
  CheckColumnCount(NdxInputCount, PtrDatOriginal->MbrNdxInputs);
  CheckColumnCount(NdxOutputCount, PtrDatOriginal->MbrNdxOutputs);
  CheckColumnEntries(NdxInputCount, DyaNdxInputColumns, PtrDatOriginal->MbrNdxInputs);
  CheckColumnEntries(NdxOutputCount, DyaNdxOutputColumns, PtrDatOriginal->MbrNdxOutputs);
  auto PtrDatWorking = std::make_unique<Data>(PtrDatOriginal->MbrNdxRows, NdxInputCount, NdxOutputCount, false);
  AppendExtractedRows(PtrDatOriginal, NdxInputCount, DyaNdxInputColumns, true, NdxOutputCount,
                      DyaNdxOutputColumns, PtrDatWorking.get());
  *PtrPtrDatWorking = PtrDatWorking.release();
}

void TDataManip::TimeStepLag(Data* PtrDatSource, Data** PtrPtrDatWorking, int NdxWindow) {
  TimeStep(PtrDatSource, PtrPtrDatWorking, NdxWindow, true, "TDataManip::TimeStepLag");
}

void TDataManip::TimeStepAdvance(Data* PtrDatSource, Data** PtrPtrDatWorking, int NdxWindow) {
  TimeStep(PtrDatSource, PtrPtrDatWorking, NdxWindow, false, "TDataManip::TimeStepAdvance");
}
