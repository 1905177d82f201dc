#include "Working/DataObject/Data.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "Working/Common/MemoryHints.h"
#include "Working/KQmessage/TException.h"

namespace {

const char* const STR_BAD_PARAMETER = "Bad Parameter";
const char* const STR_INVALID_ROW = "Invalid Data Row";
const char* const STR_NOT_LABELLED = "Data Not Labelled";

// Every refusal of a Data operation: a bad argument, reported without a message.
[[noreturn]] void Refuse(const char* StrDescription, const char* StrLocation) {
  throw TException(StrDescription, STR_BAD_PARAMETER, StrLocation, nullptr);
}

using Common::AskForLargePages;

// One zeroed block of NdxSlots * NdxColumns doubles, or null when there are no
// values. The size is computed in size_t so that tables of tens of millions of
// slots neither overflow nor ask for a negative size.
double* NewValueBlock(int NdxSlots, int NdxColumns) {
  if (NdxSlots <= 0 || NdxColumns <= 0) return nullptr;
  const std::size_t NdxSlotCount = static_cast<std::size_t>(NdxSlots);
  const std::size_t NdxColumnCount = static_cast<std::size_t>(NdxColumns);
  if (NdxSlotCount > std::numeric_limits<std::size_t>::max() / sizeof(double) / NdxColumnCount) {
    throw std::bad_alloc();
  }
  const std::size_t NdxBytes = NdxSlotCount * NdxColumnCount * sizeof(double);
  void* PtrBlock = std::calloc(NdxSlotCount * NdxColumnCount, sizeof(double));
  if (PtrBlock == nullptr) throw std::bad_alloc();
  AskForLargePages(PtrBlock, NdxBytes);
  return static_cast<double*>(PtrBlock);
}

// The per-slot pointers into a value block; slot s starts at s * NdxColumns.
std::unique_ptr<double*[]> NewRowPointers(int NdxSlots, int NdxColumns, double* DyaBlock) {
  std::unique_ptr<double*[]> DyaRtpRows(new double*[static_cast<std::size_t>(NdxSlots)]);
  AskForLargePages(DyaRtpRows.get(), static_cast<std::size_t>(NdxSlots) * sizeof(double*));
  const std::size_t NdxColumnCount = static_cast<std::size_t>(NdxColumns);
  for (int NdxSlot = 0; NdxSlot < NdxSlots; ++NdxSlot) {
    DyaRtpRows[NdxSlot] = DyaBlock + static_cast<std::size_t>(NdxSlot) * NdxColumnCount;
  }
  return DyaRtpRows;
}

// Replaces a selection list by a copy of the first NdxCount entries of
// DyaNdxColumns, or removes it when DyaNdxColumns is null. The copy is made
// before the old list goes, so a failed allocation leaves the selection as it was.
void ReplaceSelection(int& NdxSelected, int*& DyaNdxSelected, int NdxCount, const int* DyaNdxColumns) {
  int* DyaNdxCopy = nullptr;
  int NdxCopied = 0;
  if (DyaNdxColumns != nullptr) {
    NdxCopied = std::max(NdxCount, 0);
    DyaNdxCopy = new int[static_cast<std::size_t>(NdxCopied)];
    std::copy_n(DyaNdxColumns, NdxCopied, DyaNdxCopy);
  }
  delete[] DyaNdxSelected;
  DyaNdxSelected = DyaNdxCopy;
  NdxSelected = NdxCopied;
}

// A selection given by a caller is always present: a null list gives no
// entries, as a count of 0 does, and the readers then deliver no values of
// that kind (the copy of a table keeps a missing selection missing instead,
// with ReplaceSelection itself).
const int* GivenList(const int* DyaNdxColumns, int* PtrNdxCount) {
  static const int DYA_NDX_NONE[1] = {0};
  if (DyaNdxColumns != nullptr) return DyaNdxColumns;
  *PtrNdxCount = 0;
  return DYA_NDX_NONE;
}

// Every entry of a column list names one of the NdxColumns columns; a list
// that does not is refused before anything is read or changed, so that no
// entry can reach outside a row.
void CheckListed(int NdxCount, const int* DyaNdxColumns, int NdxColumns, const char* StrDescription,
                 const char* StrLocation) {
  for (int Ndx = 0; Ndx < NdxCount; ++Ndx) {
    if (DyaNdxColumns[Ndx] < 0 || DyaNdxColumns[Ndx] >= NdxColumns) Refuse(StrDescription, StrLocation);
  }
}

const char* const STR_BAD_INPUT_COLUMN = "Invalid Input Data Column";
const char* const STR_BAD_OUTPUT_COLUMN = "Invalid Output Data Column";

// Copies the listed columns of one row; the entries were checked before.
void CopyListed(const double* RtpRow, int NdxCount, const int* DyaNdxColumns, double* DyaBuffer) {
  for (int Ndx = 0; Ndx < NdxCount; ++Ndx) DyaBuffer[Ndx] = RtpRow[DyaNdxColumns[Ndx]];
}

// The slot's input (or output) values, or null when the table has none; with
// no columns nothing is ever read through it.
const double* RowOf(double* const* DyaRtpRows, int NdxSlot) {
  return DyaRtpRows == nullptr ? nullptr : DyaRtpRows[NdxSlot];
}

// The cursor readers read the cursor slot without a slot test of their own;
// this keeps a cursor assigned outside the table, or any read of a table of
// capacity 0, from reading outside the value storage.
void CheckCursor(const Data& DatTable, const char* StrLocation) {
  if (!DatTable.IsValidRow(DatTable.MbrNdxCursor)) Refuse(STR_INVALID_ROW, StrLocation);
}

// Delivers the values of the cursor slot, honouring the column selection.
void DeliverCursorValues(const Data& DatTable, double* DyaInputs, double* DyaOutputs) {
  if (DatTable.MbrDyaNdxSelectedInputs == nullptr) {
    if (DyaInputs != nullptr) DatTable.GetInputRow(DatTable.MbrNdxCursor, DyaInputs);
    if (DyaOutputs != nullptr) DatTable.GetOutputRow(DatTable.MbrNdxCursor, DyaOutputs);
    return;
  }
  // The selection was checked when it was set: no test per row.
  const int NdxSlot = DatTable.MbrNdxCursor;
  if (DyaInputs != nullptr) {
    CopyListed(RowOf(DatTable.MbrDyaRtpInputs, NdxSlot), DatTable.MbrNdxSelectedInputs,
               DatTable.MbrDyaNdxSelectedInputs, DyaInputs);
  }
  if (DyaOutputs == nullptr) return;
  if (DatTable.MbrDyaNdxSelectedOutputs == nullptr) {
    if (DatTable.MbrNdxOutputs > 0) std::copy_n(DatTable.MbrDyaRtpOutputs[NdxSlot], DatTable.MbrNdxOutputs, DyaOutputs);
  } else {
    CopyListed(RowOf(DatTable.MbrDyaRtpOutputs, NdxSlot), DatTable.MbrNdxSelectedOutputs,
               DatTable.MbrDyaNdxSelectedOutputs, DyaOutputs);
  }
}

}  // namespace

void Data::TFreeBlock::operator()(double* DyaBlock) const { std::free(DyaBlock); }

Data::Data(int NdxRows, int NdxInputs, int NdxOutputs, bool BlnLabelled)
    : MbrDyaRtpInputs(nullptr),
      MbrDyaRtpOutputs(nullptr),
      MbrDyaLabelLists(nullptr),
      MbrNdxRows(std::max(NdxRows, 0)),
      MbrNdxDataRows(0),
      MbrNdxInputs(std::max(NdxInputs, 0)),
      MbrNdxOutputs(std::max(NdxOutputs, 0)),
      MbrBlnLabelled(BlnLabelled),
      MbrNdxFirstRow(0),
      MbrNdxLastRow(0),
      MbrNdxCursor(0),
      MbrNdxSelectedInputs(0),
      MbrDyaNdxSelectedInputs(nullptr),
      MbrNdxSelectedOutputs(0),
      MbrDyaNdxSelectedOutputs(nullptr) {
  // Everything is allocated into owners first and handed to the members at
  // the end, so a failed allocation leaks nothing. The blocks are zeroed as
  // they are made: every slot starts as a zero row without labels.
  std::unique_ptr<double*[]> DyaRtpInputs;
  std::unique_ptr<double*[]> DyaRtpOutputs;
  std::unique_ptr<TLabelList[]> DyaLabelLists;
  if (MbrNdxInputs > 0) {
    MbrDyaDblInputBlock.reset(NewValueBlock(MbrNdxRows, MbrNdxInputs));
    DyaRtpInputs = NewRowPointers(MbrNdxRows, MbrNdxInputs, MbrDyaDblInputBlock.get());
  }
  if (MbrNdxOutputs > 0) {
    MbrDyaDblOutputBlock.reset(NewValueBlock(MbrNdxRows, MbrNdxOutputs));
    DyaRtpOutputs = NewRowPointers(MbrNdxRows, MbrNdxOutputs, MbrDyaDblOutputBlock.get());
  }
  if (MbrBlnLabelled) DyaLabelLists.reset(new TLabelList[static_cast<std::size_t>(MbrNdxRows)]);
  MbrDyaRtpInputs = DyaRtpInputs.release();
  MbrDyaRtpOutputs = DyaRtpOutputs.release();
  MbrDyaLabelLists = DyaLabelLists.release();
  assert(MbrNdxInputs == 0 || MbrDyaRtpInputs != 0);
  assert(MbrNdxOutputs == 0 || MbrDyaRtpOutputs != 0);
}

Data::~Data() {
  delete[] MbrDyaRtpInputs;
  delete[] MbrDyaRtpOutputs;
  delete[] MbrDyaLabelLists;
  delete[] MbrDyaNdxSelectedInputs;
  delete[] MbrDyaNdxSelectedOutputs;
}

bool Data::IsValidRow(int NdxSlot) const { return NdxSlot >= 0 && NdxSlot < MbrNdxRows; }

void Data::AppendRow(const double* DyaInputs, const double* DyaOutputs, const TLabelList* PtrLabels) {
  assert(MbrNdxDataRows <= MbrNdxRows);
  if (MbrNdxDataRows == 0) {
    SetRow(0, DyaInputs, DyaOutputs, PtrLabels);
    MbrNdxDataRows = 1;
  } else if (MbrNdxDataRows < MbrNdxRows) {
    SetRow(MbrNdxDataRows, DyaInputs, DyaOutputs, PtrLabels);
    ++MbrNdxDataRows;
    MbrNdxLastRow = MbrNdxDataRows - 1;
  } else {
    // Full: the oldest row's slot becomes the newest. The ends move only once
    // the row is written, so a failed write leaves the ring as it was.
    const int NdxFirst = MbrNdxFirstRow + 1 == MbrNdxRows ? 0 : MbrNdxFirstRow + 1;
    const int NdxLast = MbrNdxLastRow + 1 == MbrNdxRows ? 0 : MbrNdxLastRow + 1;
    SetRow(NdxLast, DyaInputs, DyaOutputs, PtrLabels);
    MbrNdxFirstRow = NdxFirst;
    MbrNdxLastRow = NdxLast;
  }
}

void Data::SetRow(int NdxSlot, const double* DyaInputs, const double* DyaOutputs,
                  const TLabelList* PtrLabels) {
  if (!IsValidRow(NdxSlot)) Refuse(STR_INVALID_ROW, "Data::SetRow");
  // The labels go first: copying them is the only step that can fail, and
  // then the slot is left as it was.
  if (MbrBlnLabelled) SetLabels(NdxSlot, PtrLabels);
  if (DyaInputs != nullptr && MbrNdxInputs > 0) std::copy_n(DyaInputs, MbrNdxInputs, MbrDyaRtpInputs[NdxSlot]);
  if (DyaOutputs != nullptr && MbrNdxOutputs > 0) {
    std::copy_n(DyaOutputs, MbrNdxOutputs, MbrDyaRtpOutputs[NdxSlot]);
  }
}

void Data::SetLabels(int NdxSlot, const TLabelList* PtrLabels) {
  if (!IsValidRow(NdxSlot)) Refuse(STR_INVALID_ROW, "Data::SetLabels");
  if (!MbrBlnLabelled) {
    if (PtrLabels != nullptr && PtrLabels->MbrNdxLabels > 0) Refuse(STR_NOT_LABELLED, "Data::SetLabels");
    return;
  }
  if (PtrLabels != nullptr) {
    MbrDyaLabelLists[NdxSlot] = *PtrLabels;
  } else {
    MbrDyaLabelLists[NdxSlot] = TLabelList();
  }
}

void Data::GetLabels(int NdxSlot, TLabelList** PtrLabels) {
  if (!IsValidRow(NdxSlot)) Refuse(STR_INVALID_ROW, "Data::GetLabels");
  if (PtrLabels != nullptr) *PtrLabels = MbrBlnLabelled ? &MbrDyaLabelLists[NdxSlot] : nullptr;
}

void Data::FillWithZeroRows() {
  if (MbrNdxRows == 0) return;
  const std::size_t NdxSlots = static_cast<std::size_t>(MbrNdxRows);
  if (MbrDyaDblInputBlock) {
    std::fill_n(MbrDyaDblInputBlock.get(), NdxSlots * static_cast<std::size_t>(MbrNdxInputs), 0.0);
  }
  if (MbrDyaDblOutputBlock) {
    std::fill_n(MbrDyaDblOutputBlock.get(), NdxSlots * static_cast<std::size_t>(MbrNdxOutputs), 0.0);
  }
  if (MbrBlnLabelled) {
    const TLabelList LstEmpty;
    for (int NdxSlot = 0; NdxSlot < MbrNdxRows; ++NdxSlot) MbrDyaLabelLists[NdxSlot] = LstEmpty;
  }
  // Where MbrNdxRows appends would leave the ring: the slots are taken in
  // ring order from the one after the newest row, so the newest stays where
  // it was and the oldest is the slot after it; an empty table fills from 0.
  if (MbrNdxDataRows == 0) {
    MbrNdxFirstRow = 0;
    MbrNdxLastRow = MbrNdxRows - 1;
  } else {
    MbrNdxFirstRow = MbrNdxLastRow + 1 == MbrNdxRows ? 0 : MbrNdxLastRow + 1;
  }
  MbrNdxDataRows = MbrNdxRows;
}

void Data::GetInputDatum(int NdxSlot, int NdxColumn, double* PtrValue) const {
  if (!IsValidRow(NdxSlot)) Refuse(STR_INVALID_ROW, "Data::GetInputDatum");
  if (NdxColumn < 0 || NdxColumn >= MbrNdxInputs) Refuse("Invalid Input Data Column", "Data::GetInputDatum");
  if (PtrValue != nullptr) *PtrValue = MbrDyaRtpInputs[NdxSlot][NdxColumn];
}

void Data::GetOutputDatum(int NdxSlot, int NdxColumn, double* PtrValue) const {
  if (!IsValidRow(NdxSlot)) Refuse(STR_INVALID_ROW, "Data::GetOutputDatum");
  if (NdxColumn < 0 || NdxColumn >= MbrNdxOutputs) {
    Refuse("Invalid Output Data Column", "Data::GetOutputDatum");
  }
  if (PtrValue != nullptr) *PtrValue = MbrDyaRtpOutputs[NdxSlot][NdxColumn];
}

void Data::SetInputDatum(int NdxSlot, int NdxColumn, double DblValue) {
  if (!IsValidRow(NdxSlot)) Refuse(STR_INVALID_ROW, "Data::SetInputDatum");
  if (NdxColumn < 0 || NdxColumn >= MbrNdxInputs) Refuse("Invalid Input Data Column", "Data::SetInputDatum");
  MbrDyaRtpInputs[NdxSlot][NdxColumn] = DblValue;
}

void Data::SetOutputDatum(int NdxSlot, int NdxColumn, double DblValue) {
  if (!IsValidRow(NdxSlot)) Refuse(STR_INVALID_ROW, "Data::SetOutputDatum");
  if (NdxColumn < 0 || NdxColumn >= MbrNdxOutputs) {
    Refuse("Invalid Output Data Column", "Data::SetOutputDatum");
  }
  MbrDyaRtpOutputs[NdxSlot][NdxColumn] = DblValue;
}

void Data::ClearLabels(int NdxSlot) {
  if (!IsValidRow(NdxSlot)) Refuse(STR_INVALID_ROW, "Data::ClearLabels");
  if (MbrBlnLabelled) MbrDyaLabelLists[NdxSlot] = TLabelList();
}

void Data::AppendLabel(int NdxSlot, double DblValue, const char* StrName) {
  if (!IsValidRow(NdxSlot)) Refuse(STR_INVALID_ROW, "Data::AppendLabel");
  if (!MbrBlnLabelled) Refuse(STR_NOT_LABELLED, "Data::AppendLabel");
  MbrDyaLabelLists[NdxSlot].AddLabel(StrName, DblValue);
}

void Data::GetInputRow(int NdxSlot, double* DyaBuffer) const {
  if (!IsValidRow(NdxSlot)) Refuse(STR_INVALID_ROW, "Data::GetInputRow");
  if (MbrNdxInputs > 0) std::copy_n(MbrDyaRtpInputs[NdxSlot], MbrNdxInputs, DyaBuffer);
}

void Data::GetInputRow(int NdxSlot, double* DyaBuffer, int NdxCount, const int* DyaNdxColumns) const {
  if (!IsValidRow(NdxSlot)) Refuse(STR_INVALID_ROW, "Data::GetInputRow");
  CheckListed(NdxCount, DyaNdxColumns, MbrNdxInputs, STR_BAD_INPUT_COLUMN, "Data::GetInputRow");
  CopyListed(RowOf(MbrDyaRtpInputs, NdxSlot), NdxCount, DyaNdxColumns, DyaBuffer);
}

void Data::GetOutputRow(int NdxSlot, double* DyaBuffer) const {
  if (!IsValidRow(NdxSlot)) Refuse(STR_INVALID_ROW, "Data::GetOutputRow");
  if (MbrNdxOutputs > 0) std::copy_n(MbrDyaRtpOutputs[NdxSlot], MbrNdxOutputs, DyaBuffer);
}

void Data::GetOutputRow(int NdxSlot, double* DyaBuffer, int NdxCount, const int* DyaNdxColumns) const {
  if (!IsValidRow(NdxSlot)) Refuse(STR_INVALID_ROW, "Data::GetOutputRow");
  CheckListed(NdxCount, DyaNdxColumns, MbrNdxOutputs, STR_BAD_OUTPUT_COLUMN, "Data::GetOutputRow");
  CopyListed(RowOf(MbrDyaRtpOutputs, NdxSlot), NdxCount, DyaNdxColumns, DyaBuffer);
}

void Data::GetBlock(double** DyaInputBuffers, double** DyaOutputBuffers, int NdxFirst, int NdxLast,
                    int* PtrCount) const {
  if (!IsValidRow(NdxFirst)) {
    if (PtrCount != nullptr) *PtrCount = 0;
    Refuse("Data Block Fault", "Data::GetBlock");
  }
  if (NdxLast > MbrNdxLastRow) NdxLast = MbrNdxLastRow;
  int NdxCopied = 0;
  for (int NdxSlot = NdxFirst; NdxSlot <= NdxLast; ++NdxSlot, ++NdxCopied) {
    if (DyaInputBuffers != nullptr) GetInputRow(NdxSlot, DyaInputBuffers[NdxCopied]);
    if (DyaOutputBuffers != nullptr) GetOutputRow(NdxSlot, DyaOutputBuffers[NdxCopied]);
  }
  if (PtrCount != nullptr) *PtrCount = NdxCopied;
}

void Data::AppendRows(double** DyaInputs, double** DyaOutputs, int NdxCount, const TLabelList* DyaLabelLists) {
  for (int Ndx = 0; Ndx < NdxCount; ++Ndx) {
    AppendRow(DyaInputs == nullptr ? nullptr : DyaInputs[Ndx], DyaOutputs == nullptr ? nullptr : DyaOutputs[Ndx],
              DyaLabelLists == nullptr ? nullptr : &DyaLabelLists[Ndx]);
  }
}

void Data::SetInputSelection(int NdxCount, const int* DyaNdxColumns) {
  const int* const DyaNdxList = GivenList(DyaNdxColumns, &NdxCount);
  CheckListed(NdxCount, DyaNdxList, MbrNdxInputs, STR_BAD_INPUT_COLUMN, "Data::SetInputSelection");
  ReplaceSelection(MbrNdxSelectedInputs, MbrDyaNdxSelectedInputs, NdxCount, DyaNdxList);
}

void Data::GetInputSelection(int* PtrCount, int** PtrDyaNdxList) const {
  const int NdxCount = MbrDyaNdxSelectedInputs == nullptr ? 0 : MbrNdxSelectedInputs;
  int* DyaNdxCopy = new int[static_cast<std::size_t>(NdxCount)];
  std::copy_n(MbrDyaNdxSelectedInputs, NdxCount, DyaNdxCopy);
  *PtrCount = NdxCount;
  *PtrDyaNdxList = DyaNdxCopy;
}

void Data::StepCursor(int NdxOffset) {
  const int NdxHeld = MbrNdxDataRows;
  if (NdxHeld <= 1) {
    // One row: the cursor goes to it; none (capacity 0 included): slot 0,
    // which is also where an empty table's oldest row will be.
    MbrNdxCursor = NdxHeld == 1 ? MbrNdxFirstRow : 0;
    return;
  }
  // 64-bit arithmetic: p + offset can exceed the int range.
  long long NdxPosition = (static_cast<long long>(MbrNdxCursor) - MbrNdxFirstRow) % MbrNdxRows;
  if (NdxPosition < 0) NdxPosition += MbrNdxRows;
  long long NdxNewPosition = (NdxPosition + NdxOffset) % NdxHeld;
  if (NdxNewPosition < 0) NdxNewPosition += NdxHeld;
  MbrNdxCursor = static_cast<int>((MbrNdxFirstRow + NdxNewPosition) % MbrNdxRows);
}

void Data::GetCurrentRow(double* DyaInputs, double* DyaOutputs, TLabelList** PtrLabels) {
  CheckCursor(*this, "Data::GetCurrentRow");
  DeliverCursorValues(*this, DyaInputs, DyaOutputs);
  if (PtrLabels != nullptr) GetLabels(MbrNdxCursor, PtrLabels);
}

void Data::GetNextRow(double* DyaInputs, double* DyaOutputs, TLabelList** PtrLabels) {
  StepCursor(1);
  CheckCursor(*this, "Data::GetNextRow");
  DeliverCursorValues(*this, DyaInputs, DyaOutputs);
  if (PtrLabels != nullptr) GetLabels(MbrNdxCursor, PtrLabels);
}

void Data::GetPreviousRow(double* DyaInputs, double* DyaOutputs) {
  StepCursor(-1);
  CheckCursor(*this, "Data::GetPreviousRow");
  DeliverCursorValues(*this, DyaInputs, DyaOutputs);
}

void Data::GetCurrentColumns(double* DyaInputs, double* DyaOutputs, int NdxInputCount,
                             const int* DyaNdxInputColumns) const {
  CheckCursor(*this, "Data::GetCurrentColumns");
  if (DyaInputs != nullptr) {
    CheckListed(NdxInputCount, DyaNdxInputColumns, MbrNdxInputs, STR_BAD_INPUT_COLUMN, "Data::GetCurrentColumns");
  }
  if (DyaInputs != nullptr) {
    CopyListed(RowOf(MbrDyaRtpInputs, MbrNdxCursor), NdxInputCount, DyaNdxInputColumns, DyaInputs);
  }
  if (DyaOutputs != nullptr && MbrNdxOutputs > 0) {
    std::copy_n(MbrDyaRtpOutputs[MbrNdxCursor], MbrNdxOutputs, DyaOutputs);
  }
}

void Data::GetCurrentColumns(double* DyaInputs, double* DyaOutputs, int NdxInputCount,
                             const int* DyaNdxInputColumns, int NdxOutputCount,
                             const int* DyaNdxOutputColumns) const {
  CheckCursor(*this, "Data::GetCurrentColumns");
  if (DyaInputs != nullptr) {
    CheckListed(NdxInputCount, DyaNdxInputColumns, MbrNdxInputs, STR_BAD_INPUT_COLUMN, "Data::GetCurrentColumns");
  }
  if (DyaOutputs != nullptr) {
    CheckListed(NdxOutputCount, DyaNdxOutputColumns, MbrNdxOutputs, STR_BAD_OUTPUT_COLUMN,
                "Data::GetCurrentColumns");
  }
  if (DyaInputs != nullptr) {
    CopyListed(RowOf(MbrDyaRtpInputs, MbrNdxCursor), NdxInputCount, DyaNdxInputColumns, DyaInputs);
  }
  if (DyaOutputs != nullptr) {
    CopyListed(RowOf(MbrDyaRtpOutputs, MbrNdxCursor), NdxOutputCount, DyaNdxOutputColumns, DyaOutputs);
  }
}

void Data::SetColumnSelection(int NdxInputCount, const int* DyaNdxInputColumns, int NdxOutputCount,
                              const int* DyaNdxOutputColumns) {
  const int* const DyaNdxInputs = GivenList(DyaNdxInputColumns, &NdxInputCount);
  const int* const DyaNdxOutputs = GivenList(DyaNdxOutputColumns, &NdxOutputCount);
  CheckListed(NdxInputCount, DyaNdxInputs, MbrNdxInputs, STR_BAD_INPUT_COLUMN, "Data::SetColumnSelection");
  CheckListed(NdxOutputCount, DyaNdxOutputs, MbrNdxOutputs, STR_BAD_OUTPUT_COLUMN, "Data::SetColumnSelection");
  ReplaceSelection(MbrNdxSelectedInputs, MbrDyaNdxSelectedInputs, NdxInputCount, DyaNdxInputs);
  ReplaceSelection(MbrNdxSelectedOutputs, MbrDyaNdxSelectedOutputs, NdxOutputCount, DyaNdxOutputs);
}

Data* Data::Clone() const {
  std::unique_ptr<Data> PtrDatClone(new Data(MbrNdxRows, MbrNdxInputs, MbrNdxOutputs, MbrBlnLabelled));
  assert(PtrDatClone != 0);
  for (int NdxSlot = 0; NdxSlot < MbrNdxRows; ++NdxSlot) {
    if (MbrNdxInputs > 0) {
      std::copy_n(MbrDyaRtpInputs[NdxSlot], MbrNdxInputs, PtrDatClone->MbrDyaRtpInputs[NdxSlot]);
    }
    if (MbrNdxOutputs > 0) {
      std::copy_n(MbrDyaRtpOutputs[NdxSlot], MbrNdxOutputs, PtrDatClone->MbrDyaRtpOutputs[NdxSlot]);
    }
    if (MbrBlnLabelled) PtrDatClone->MbrDyaLabelLists[NdxSlot] = MbrDyaLabelLists[NdxSlot];
  }
  PtrDatClone->MbrNdxDataRows = MbrNdxDataRows;
  PtrDatClone->MbrNdxFirstRow = MbrNdxFirstRow;
  PtrDatClone->MbrNdxLastRow = MbrNdxLastRow;
  PtrDatClone->MbrNdxCursor = MbrNdxCursor;
  ReplaceSelection(PtrDatClone->MbrNdxSelectedInputs, PtrDatClone->MbrDyaNdxSelectedInputs,
                   MbrNdxSelectedInputs, MbrDyaNdxSelectedInputs);
  ReplaceSelection(PtrDatClone->MbrNdxSelectedOutputs, PtrDatClone->MbrDyaNdxSelectedOutputs,
                   MbrNdxSelectedOutputs, MbrDyaNdxSelectedOutputs);
  return PtrDatClone.release();
}

// Each cycle of the permutation is followed once: the row taken from the
// cycle's first slot travels along it, displacing the row at each target,
// until it comes back to the start. The bits mark the slots already placed.
void Data::PermuteRows(const int* DyaNdxSlots) {
  if (MbrNdxRows <= 0) return;
  assert(DyaNdxSlots != nullptr);
  std::vector<bool> DyaBlnPlaced(static_cast<std::size_t>(MbrNdxRows), false);
  for (int NdxStart = 0; NdxStart < MbrNdxRows; ++NdxStart) {
    if (DyaBlnPlaced[static_cast<std::size_t>(NdxStart)]) continue;
    double* RtpInputs = MbrDyaRtpInputs != nullptr ? MbrDyaRtpInputs[NdxStart] : nullptr;
    double* RtpOutputs = MbrDyaRtpOutputs != nullptr ? MbrDyaRtpOutputs[NdxStart] : nullptr;
    TLabelList LstCarried;
    // A list changes place by trading its members, without a copy.
    auto TradeLists = [](TLabelList& LstOne, TLabelList& LstOther) { LstOne.Swap(LstOther); };
    if (MbrBlnLabelled) TradeLists(LstCarried, MbrDyaLabelLists[NdxStart]);
    int NdxSlot = NdxStart;
    do {
      const int NdxTarget = DyaNdxSlots[NdxSlot];
      assert(NdxTarget >= 0 && NdxTarget < MbrNdxRows && !DyaBlnPlaced[static_cast<std::size_t>(NdxTarget)]);
      if (MbrDyaRtpInputs != nullptr) std::swap(RtpInputs, MbrDyaRtpInputs[NdxTarget]);
      if (MbrDyaRtpOutputs != nullptr) std::swap(RtpOutputs, MbrDyaRtpOutputs[NdxTarget]);
      if (MbrBlnLabelled) TradeLists(LstCarried, MbrDyaLabelLists[NdxTarget]);
      DyaBlnPlaced[static_cast<std::size_t>(NdxTarget)] = true;
      NdxSlot = NdxTarget;
    } while (NdxSlot != NdxStart);
  }
}
