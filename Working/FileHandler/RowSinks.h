#ifndef WORKING_FILEHANDLER_ROWSINKS_H
#define WORKING_FILEHANDLER_ROWSINKS_H

// Where the rows of a data block go as the reader reads them: one small type
// per way of keeping them. The reader (DataSetReader.h) asks each sink how
// to read a row's expected numbers (as values, in written form, or checked
// only) and hands it the row, half by half, in file order:
//
//   Prefetch(r)                 before row r: a hint for rows a little ahead
//   Use(r)                      how row r's inputs and expected outputs are read
//   TakeExpected(r, Row)        all of row r's numbers are read
//   TakeExpectedLabels(r, L)    its expected label list is read (labelled files)
//   TakeGenerated(r, Row)       after TakeExpectedLabels
//   TakeGeneratedLabels(r, L)   its generated label list is read
//   TakeRow(r, Row, L)          last: the row is complete; L its expected list, or null
//
// BLN_GENERATED_VALUES tells whether the generated half is read as values;
// otherwise it is checked only. The concept RowSink states all of this, so
// that a sink that lacks a call is refused where the reader is handed it.
//
// A sink that can take rows from several threads, each thread's rows from
// a piece of the file parsed before it was known which rows they are
// (ParallelRows.h, ChunkRows.h), says so by CHUNK_KIND (how such pieces are
// parsed for it: ROW_VALUES, ROW_WRITTEN or ROW_CHECKED) and has:
//
//   CanPlace()               whether it can take this load's rows so
//   NeedsRoom(e)             whether RoomForRows(e) would make room
//   RoomForRows(e)           room for the rows before e (one thread, none placing)
//   PlaceRows(C, n, r)       the first n rows of piece C as rows r on (any
//                            thread; each row by one)
//   RowsPlaced(e)            the rows before e are in (one thread, none placing),
//                            before the reader goes on in order
//
// Internal to the library.

#include <algorithm>
#include <cassert>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Working/Common/MemoryHints.h"
#include "Working/DataObject/Data.h"
#include "Working/FileHandler/ChunkRows.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/FileHandler/LabelText.h"
#include "Working/FileHandler/NumberText.h"
#include "Working/FileHandler/WrittenRows.h"

namespace FileHandler {

// The numbers of the row being read, each group as long as the header says.
// The buffers are as long as the column counts, which the size check of a
// non-empty body keeps within what the file holds: they are made once a row
// is known to follow. From a source of unknown size they grow as the first
// row's numbers are read instead.
struct TRowValues {
  std::vector<double> DyaDblInputs;
  std::vector<double> DyaDblExpected;
  std::vector<double> DyaDblGenerated;
  std::vector<double> DyaDblErrors;
};

// How a row's inputs and expected outputs are read.
enum : int {
  ROW_VALUES = 0,   // as values, into the row's buffers
  ROW_WRITTEN = 1,  // in written form, to MbrPtrWritten
  ROW_CHECKED = 2,  // checked exactly as values would be, but not kept
};
struct TRowUse {
  int MbrNdxKind;
  TWritten* MbrPtrWritten;  // ROW_WRITTEN: room for the inputs, then the expected outputs
};

// What the reader requires of a sink, which it holds by reference: every
// call above, each on a row number, and BLN_GENERATED_VALUES a bool constant,
// since it decides at compile time how the generated half is read.
// TRowSinkBase gives every call but Use: how its rows are read, each sink
// says itself.
template <class TSink>
concept RowSink = requires(TSink& Sink, int NdxRow, const TRowValues& Row, const TLabelsRead& Labels,
                           const TLabelsRead* PtrLabels) {
  typename std::bool_constant<TSink::BLN_GENERATED_VALUES>;
  Sink.Prefetch(NdxRow);
  { Sink.Use(NdxRow) } -> std::convertible_to<TRowUse>;
  Sink.TakeExpected(NdxRow, Row);
  Sink.TakeExpectedLabels(NdxRow, Labels);
  Sink.TakeGenerated(NdxRow, Row);
  Sink.TakeGeneratedLabels(NdxRow, Labels);
  Sink.TakeRow(NdxRow, Row, PtrLabels);
};

// How many rows ahead of the one being read the place it goes to is asked for.
inline constexpr int NDX_PREFETCH_AHEAD = 32;

// Asks for the values of slot NdxSlot of PtrDat (when given) to be brought
// into the cache; a hint only, which changes nothing else.
inline void PrefetchRow(const Data* PtrDat, int NdxSlot) {
  if (PtrDat == nullptr) return;
  // A row's values may straddle two cache lines: both ends are asked for.
  if (PtrDat->MbrDyaRtpInputs != nullptr) {
    Common::PrefetchLine(PtrDat->MbrDyaRtpInputs[NdxSlot]);
    Common::PrefetchLine(PtrDat->MbrDyaRtpInputs[NdxSlot] + PtrDat->MbrNdxInputs - 1);
  }
  if (PtrDat->MbrDyaRtpOutputs != nullptr) {
    Common::PrefetchLine(PtrDat->MbrDyaRtpOutputs[NdxSlot]);
    Common::PrefetchLine(PtrDat->MbrDyaRtpOutputs[NdxSlot] + PtrDat->MbrNdxOutputs - 1);
  }
}

// Asks for the label list of slot NdxSlot of PtrDat (when given and
// labelled) to be brought into the cache, in two steps: with BlnNames off
// the list's labels, with it on their names, which a call some rows
// earlier has brought the labels for. A hint only.
inline void PrefetchLabels(const Data* PtrDat, int NdxSlot, bool BlnNames) {
  if (PtrDat == nullptr || PtrDat->MbrDyaLabelLists == nullptr) return;
  const TLabelList& Labels = PtrDat->MbrDyaLabelLists[NdxSlot];
  if (Labels.MbrNdxLabels == 0) return;
  if (!BlnNames) {
    Common::PrefetchLine(Labels.MbrDyaLabels);
    return;
  }
  for (int NdxLabel = 0; NdxLabel < Labels.MbrNdxLabels && NdxLabel < 4; ++NdxLabel) {
    Common::PrefetchLine(Labels.MbrDyaLabels[NdxLabel].MbrStrName);
  }
}

// Makes slot NdxSlot's list of the labelled table PtrDat the labels read, as
// Data::SetLabels makes it a copy of a list, without a list in between.
inline void TakeLabels(Data* PtrDat, int NdxSlot, const TLabelsRead& Labels) {
  assert(PtrDat->MbrBlnLabelled && PtrDat->IsValidRow(NdxSlot));
  Labels.AssignTo(&PtrDat->MbrDyaLabelLists[NdxSlot]);
}

// Row NdxRow of piece Rows (parsed as ROW_VALUES) into slot NdxSlot of
// the data sets of a file's halves (either may be null), as the reader's
// appending gives them: the inputs and expected outputs (then, with
// BlnGenerated, the generated outputs and errors) and the lists.
inline void PlaceValues(const TChunkRows& Rows, int NdxRow, Data* PtrDatExpected, Data* PtrDatGenerated, int NdxSlot,
                        bool BlnGenerated) {
  const double* PtrDblValues = Rows.Values(NdxRow);
  auto CopyTo = [&](Data* PtrDat) {
    if (PtrDat->MbrNdxInputs > 0) std::copy_n(PtrDblValues, PtrDat->MbrNdxInputs, PtrDat->MbrDyaRtpInputs[NdxSlot]);
    PtrDblValues += PtrDat->MbrNdxInputs;
    if (PtrDat->MbrNdxOutputs > 0) std::copy_n(PtrDblValues, PtrDat->MbrNdxOutputs, PtrDat->MbrDyaRtpOutputs[NdxSlot]);
    PtrDblValues += PtrDat->MbrNdxOutputs;
  };
  if (PtrDatExpected != nullptr) {
    CopyTo(PtrDatExpected);
    if (PtrDatExpected->MbrBlnLabelled) {
      const std::string_view StrList = Rows.Expected(NdxRow);
      AssignPacked(StrList.data(), StrList.size(), &PtrDatExpected->MbrDyaLabelLists[NdxSlot]);
    }
  }
  if (BlnGenerated && PtrDatGenerated != nullptr) {
    CopyTo(PtrDatGenerated);
    if (PtrDatGenerated->MbrBlnLabelled) {
      const std::string_view StrList = Rows.Generated(NdxRow);
      AssignPacked(StrList.data(), StrList.size(), &PtrDatGenerated->MbrDyaLabelLists[NdxSlot]);
    }
  }
}

// A table filled by appending holds NdxEnd rows, as NdxEnd appends leave it.
inline void CountAppended(Data* PtrDat, int NdxEnd) {
  if (PtrDat == nullptr || NdxEnd <= PtrDat->MbrNdxDataRows) return;
  PtrDat->MbrNdxDataRows = NdxEnd;
  PtrDat->MbrNdxLastRow = NdxEnd - 1;
}

// The room a table that grows with the rows read has once NdxEnd rows are
// read, from NdxCapacity: twice the slots each time (NDX_FIRST_GROWN_SLOTS
// at first), never more than NdxRows.
int GrownRoom(int NdxCapacity, int NdxEnd, int NdxRows);

// Whether the NdxRows entries of DyaNdxSlots other than -1 name distinct
// slots below NdxSlots (rows placed from several threads must not meet).
bool DistinctSlots(const int* DyaNdxSlots, int NdxRows, int NdxSlots);

// Labelled rows in written form: the lists of the rows of piece Rows that
// FunSlot(r) (>= 0) gives a slot of *PtrTarget, copied into room taken
// under *PtrMutex, all at once.
template <class TSlotOf>
void PlaceLabelTexts(const TChunkRows& Rows, int NdxCount, TWrittenRows* PtrTarget, std::mutex* PtrMutex,
                     TSlotOf FunSlot) {
  std::size_t NdxBytes = 0;
  for (int NdxRow = 0; NdxRow < NdxCount; ++NdxRow) {
    if (FunSlot(NdxRow) >= 0) NdxBytes += Rows.Expected(NdxRow).size();
  }
  if (NdxBytes == 0) return;
  unsigned long long LngReference = 0;
  char* PtrRoom = nullptr;
  {
    std::lock_guard<std::mutex> Lock(*PtrMutex);
    PtrRoom = PtrTarget->LabelTextRoom(NdxBytes, &LngReference);
  }
  for (int NdxRow = 0; NdxRow < NdxCount; ++NdxRow) {
    const int NdxSlot = FunSlot(NdxRow);
    if (NdxSlot < 0) continue;
    const std::string_view StrText = Rows.Expected(NdxRow);
    std::memcpy(PtrRoom, StrText.data(), StrText.size());
    PtrTarget->SetLabelReference(NdxSlot, LngReference);
    PtrRoom += StrText.size();
    LngReference += StrText.size();
  }
}

// What a sink does not need, it leaves to these.
struct TRowSinkBase {
  static constexpr bool BLN_GENERATED_VALUES = false;
  void Prefetch(int) {}
  void TakeExpected(int, const TRowValues&) {}
  void TakeExpectedLabels(int, const TLabelsRead&) {}
  void TakeGenerated(int, const TRowValues&) {}
  void TakeGeneratedLabels(int, const TLabelsRead&) {}
  void TakeRow(int, const TRowValues&, const TLabelsRead*) {}
};

// Every row appended to the data sets of a file's two halves (either may be
// null: that half has no data set), the way LoadDataSets fills them: a row's
// numbers go in before its label list is read, so that an error in the list
// leaves the numbers of the row in place.
class TAppendSink : public TRowSinkBase {
 public:
  static constexpr bool BLN_GENERATED_VALUES = true;
  TAppendSink(Data* PtrDatExpected, Data* PtrDatGenerated)
      : MbrPtrDatExpected(PtrDatExpected), MbrPtrDatGenerated(PtrDatGenerated) {}
  TRowUse Use(int) const { return TRowUse{ROW_VALUES, nullptr}; }
  void TakeExpected(int, const TRowValues& Row) {
    if (MbrPtrDatExpected != nullptr) {
      MbrPtrDatExpected->AppendRow(Row.DyaDblInputs.data(), Row.DyaDblExpected.data(), nullptr);
    }
  }
  void TakeExpectedLabels(int NdxRow, const TLabelsRead& Labels) {
    // Named as the reader's consistency check has always named it.
    Data* const PtrDatFileData1 = MbrPtrDatExpected;
    assert(PtrDatFileData1 != NULL);
    TakeLabels(PtrDatFileData1, NdxRow, Labels);
  }
  void TakeGenerated(int, const TRowValues& Row) {
    if (MbrPtrDatGenerated != nullptr) {
      MbrPtrDatGenerated->AppendRow(Row.DyaDblGenerated.data(), Row.DyaDblErrors.data(), nullptr);
    }
  }
  void TakeGeneratedLabels(int NdxRow, const TLabelsRead& Labels) {
    // Named as the reader's consistency check has always named it.
    Data* const PtrDatFileData2 = MbrPtrDatGenerated;
    assert(PtrDatFileData2 != NULL);
    TakeLabels(PtrDatFileData2, NdxRow, Labels);
  }

  // From several threads: the tables have their rows' room from the start.
  static constexpr int CHUNK_KIND = ROW_VALUES;
  bool CanPlace() const { return true; }
  bool NeedsRoom(int) const { return false; }
  void RoomForRows(int) {}
  void PlaceRows(const TChunkRows& Rows, int NdxCount, int NdxFirst) const {
    for (int NdxRow = 0; NdxRow < NdxCount; ++NdxRow) {
      PlaceValues(Rows, NdxRow, MbrPtrDatExpected, MbrPtrDatGenerated, NdxFirst + NdxRow, true);
    }
  }
  void RowsPlaced(int NdxEnd) {
    CountAppended(MbrPtrDatExpected, NdxEnd);
    CountAppended(MbrPtrDatGenerated, NdxEnd);
  }

 private:
  Data* MbrPtrDatExpected;
  Data* MbrPtrDatGenerated;
};

// Makes *PtrPtrDat a table of NdxCapacity slots (no fewer than it holds)
// with the same columns, rows, ring and cursor, its label lists moved over,
// not copied; the old table is released. Only for a table that has not
// wrapped, as one being filled by appending has not. On a failed
// allocation the old table stays in place, as it was.
inline void GrowTable(Data** PtrPtrDat, int NdxCapacity) {
  Data* const PtrDatOld = *PtrPtrDat;
  const int NdxHeld = PtrDatOld->MbrNdxDataRows;
  assert(NdxCapacity >= NdxHeld && PtrDatOld->MbrNdxFirstRow == 0);
  std::unique_ptr<Data> PtrDatNew(
      new Data(NdxCapacity, PtrDatOld->MbrNdxInputs, PtrDatOld->MbrNdxOutputs, PtrDatOld->MbrBlnLabelled));
  for (int NdxSlot = 0; NdxSlot < NdxHeld; ++NdxSlot) {
    if (PtrDatOld->MbrNdxInputs > 0) {
      std::copy_n(PtrDatOld->MbrDyaRtpInputs[NdxSlot], PtrDatOld->MbrNdxInputs, PtrDatNew->MbrDyaRtpInputs[NdxSlot]);
    }
    if (PtrDatOld->MbrNdxOutputs > 0) {
      std::copy_n(PtrDatOld->MbrDyaRtpOutputs[NdxSlot], PtrDatOld->MbrNdxOutputs, PtrDatNew->MbrDyaRtpOutputs[NdxSlot]);
    }
    if (PtrDatOld->MbrBlnLabelled) {
      PtrDatOld->MbrDyaLabelLists[NdxSlot].Swap(PtrDatNew->MbrDyaLabelLists[NdxSlot]);
    }
  }
  PtrDatNew->MbrNdxDataRows = NdxHeld;
  PtrDatNew->MbrNdxFirstRow = PtrDatOld->MbrNdxFirstRow;
  PtrDatNew->MbrNdxLastRow = PtrDatOld->MbrNdxLastRow;
  PtrDatNew->MbrNdxCursor = PtrDatOld->MbrNdxCursor;
  delete PtrDatOld;
  *PtrPtrDat = PtrDatNew.release();
}

// The first room of a table that grows with the rows read.
inline constexpr int NDX_FIRST_GROWN_SLOTS = 64;

// Every row appended as TAppendSink appends it, to data sets that grow with
// the rows read, for a source whose size is not known: its header's row
// count alone must not size anything. The tables start with no slot (their
// places hold them from the start) and are replaced by ones of twice the
// slots as rows come, up to the row count, which the last gets exactly.
class TGrowingAppendSink : public TRowSinkBase {
 public:
  static constexpr bool BLN_GENERATED_VALUES = true;
  TGrowingAppendSink(Data** PtrPtrDatExpected, Data** PtrPtrDatGenerated, int NdxRows)
      : MbrPtrPtrDatExpected(PtrPtrDatExpected), MbrPtrPtrDatGenerated(PtrPtrDatGenerated), MbrNdxRows(NdxRows) {}
  TRowUse Use(int) const { return TRowUse{ROW_VALUES, nullptr}; }
  void TakeExpected(int NdxRow, const TRowValues& Row) {
    if (*MbrPtrPtrDatExpected == nullptr) return;
    RoomFor(MbrPtrPtrDatExpected, NdxRow);
    (*MbrPtrPtrDatExpected)->AppendRow(Row.DyaDblInputs.data(), Row.DyaDblExpected.data(), nullptr);
  }
  void TakeExpectedLabels(int NdxRow, const TLabelsRead& Labels) {
    Data* const PtrDatFileData1 = *MbrPtrPtrDatExpected;
    assert(PtrDatFileData1 != NULL);
    TakeLabels(PtrDatFileData1, NdxRow, Labels);
  }
  void TakeGenerated(int NdxRow, const TRowValues& Row) {
    if (*MbrPtrPtrDatGenerated == nullptr) return;
    RoomFor(MbrPtrPtrDatGenerated, NdxRow);
    (*MbrPtrPtrDatGenerated)->AppendRow(Row.DyaDblGenerated.data(), Row.DyaDblErrors.data(), nullptr);
  }
  void TakeGeneratedLabels(int NdxRow, const TLabelsRead& Labels) {
    Data* const PtrDatFileData2 = *MbrPtrPtrDatGenerated;
    assert(PtrDatFileData2 != NULL);
    TakeLabels(PtrDatFileData2, NdxRow, Labels);
  }

  // From several threads: the tables are grown before the rows come, to
  // the room they have once as many rows are appended one by one.
  static constexpr int CHUNK_KIND = ROW_VALUES;
  bool CanPlace() const { return true; }
  bool NeedsRoom(int NdxEnd) const {
    for (Data* const* PtrPtrDat : {MbrPtrPtrDatExpected, MbrPtrPtrDatGenerated}) {
      if (*PtrPtrDat != nullptr && (*PtrPtrDat)->MbrNdxRows < NdxEnd) return true;
    }
    return false;
  }
  void RoomForRows(int NdxEnd) {
    for (Data** PtrPtrDat : {MbrPtrPtrDatExpected, MbrPtrPtrDatGenerated}) {
      if (*PtrPtrDat == nullptr || (*PtrPtrDat)->MbrNdxRows >= NdxEnd) continue;
      GrowTable(PtrPtrDat, GrownRoom((*PtrPtrDat)->MbrNdxRows, NdxEnd, MbrNdxRows));
    }
  }
  void PlaceRows(const TChunkRows& Rows, int NdxCount, int NdxFirst) const {
    for (int NdxRow = 0; NdxRow < NdxCount; ++NdxRow) {
      PlaceValues(Rows, NdxRow, *MbrPtrPtrDatExpected, *MbrPtrPtrDatGenerated, NdxFirst + NdxRow, true);
    }
  }
  void RowsPlaced(int NdxEnd) {
    CountAppended(*MbrPtrPtrDatExpected, NdxEnd);
    CountAppended(*MbrPtrPtrDatGenerated, NdxEnd);
  }

 private:
  void RoomFor(Data** PtrPtrDat, int NdxRow) const {
    const int NdxCapacity = (*PtrPtrDat)->MbrNdxRows;
    if (NdxRow < NdxCapacity) return;
    const long long LngNext = std::max<long long>(2LL * NdxCapacity, NDX_FIRST_GROWN_SLOTS);
    GrowTable(PtrPtrDat, static_cast<int>(std::min<long long>(LngNext, MbrNdxRows)));
  }

  Data** MbrPtrPtrDatExpected;
  Data** MbrPtrPtrDatGenerated;
  int MbrNdxRows;
};

// The rows a planner chose written to their slots of a Data with
// Data::SetRow (values, expected outputs and label list, which an unlabelled
// target ignores); the others checked only.
class TSlotSink : public TRowSinkBase {
 public:
  // DyaNdxSlots holds NdxRows entries: each row's slot in PtrDatTarget, or -1.
  TSlotSink(Data* PtrDatTarget, const int* DyaNdxSlots, int NdxRows)
      : MbrPtrDatTarget(PtrDatTarget), MbrDyaNdxSlots(DyaNdxSlots), MbrNdxRows(NdxRows) {}
  // The slots lie anywhere in the target: the slot of a row further ahead is
  // asked for in two steps, first its row pointers, then (once they are at
  // hand) its values, so that storing the row does not wait on memory.
  void Prefetch(int NdxRow) const {
    if (NdxRow + 2 * NDX_PREFETCH_AHEAD < MbrNdxRows) {
      const int NdxSlot = MbrDyaNdxSlots[NdxRow + 2 * NDX_PREFETCH_AHEAD];
      if (NdxSlot >= 0) {
        if (MbrPtrDatTarget->MbrDyaRtpInputs != nullptr) Common::PrefetchLine(&MbrPtrDatTarget->MbrDyaRtpInputs[NdxSlot]);
        if (MbrPtrDatTarget->MbrDyaRtpOutputs != nullptr) {
          Common::PrefetchLine(&MbrPtrDatTarget->MbrDyaRtpOutputs[NdxSlot]);
        }
      }
    }
    if (NdxRow + NDX_PREFETCH_AHEAD < MbrNdxRows) {
      const int NdxSlot = MbrDyaNdxSlots[NdxRow + NDX_PREFETCH_AHEAD];
      if (NdxSlot >= 0) PrefetchRow(MbrPtrDatTarget, NdxSlot);
    }
  }
  TRowUse Use(int NdxRow) const { return TRowUse{MbrDyaNdxSlots[NdxRow] >= 0 ? ROW_VALUES : ROW_CHECKED, nullptr}; }
  void TakeRow(int NdxRow, const TRowValues& Row, const TLabelsRead* PtrLabels) {
    const int NdxSlot = MbrDyaNdxSlots[NdxRow];
    if (NdxSlot < 0) return;
    MbrPtrDatTarget->SetRow(NdxSlot, Row.DyaDblInputs.data(), Row.DyaDblExpected.data(), nullptr);
    if (PtrLabels != nullptr && MbrPtrDatTarget->MbrBlnLabelled) TakeLabels(MbrPtrDatTarget, NdxSlot, *PtrLabels);
  }

  // From several threads, where no slot is given twice. Rows of a
  // labelled file carry their lists (expected ones only, as the pieces keep
  // them for this sink).
  static constexpr int CHUNK_KIND = ROW_VALUES;
  bool CanPlace() const { return DistinctSlots(MbrDyaNdxSlots, MbrNdxRows, MbrPtrDatTarget->MbrNdxRows); }
  bool NeedsRoom(int) const { return false; }
  void RoomForRows(int) {}
  void PlaceRows(const TChunkRows& Rows, int NdxCount, int NdxFirst) const {
    const bool BlnLists = MbrPtrDatTarget->MbrBlnLabelled && !Rows.DyaNdxExpectedEnds.empty();
    for (int NdxRow = 0; NdxRow < NdxCount; ++NdxRow) {
      if (NdxRow + NDX_PREFETCH_AHEAD < NdxCount) {
        const int NdxAhead = MbrDyaNdxSlots[NdxFirst + NdxRow + NDX_PREFETCH_AHEAD];
        if (NdxAhead >= 0) PrefetchRow(MbrPtrDatTarget, NdxAhead);
      }
      const int NdxSlot = MbrDyaNdxSlots[NdxFirst + NdxRow];
      if (NdxSlot < 0) continue;
      const double* const PtrDblValues = Rows.Values(NdxRow);
      MbrPtrDatTarget->SetRow(NdxSlot, PtrDblValues, PtrDblValues + MbrPtrDatTarget->MbrNdxInputs, nullptr);
      if (BlnLists) {
        const std::string_view StrList = Rows.Expected(NdxRow);
        AssignPacked(StrList.data(), StrList.size(), &MbrPtrDatTarget->MbrDyaLabelLists[NdxSlot]);
      }
    }
  }
  void RowsPlaced(int) {}

 private:
  Data* MbrPtrDatTarget;
  const int* MbrDyaNdxSlots;
  int MbrNdxRows;
};

// The rows a planner chose stored in written form in their slots of a
// TWrittenRows: inputs and expected outputs, and a labelled
// table's label lists as the writer's text (an unlabelled table drops them,
// as an unlabelled Data does); the others checked only.
class TWrittenSink : public TRowSinkBase {
 public:
  // DyaNdxSlots holds NdxRows entries: each row's slot in PtrTarget, or -1.
  TWrittenSink(TWrittenRows* PtrTarget, const int* DyaNdxSlots, int NdxRows)
      : MbrPtrTarget(PtrTarget),
        MbrDyaNdxSlots(DyaNdxSlots),
        MbrNdxRows(NdxRows),
        MbrBlnColumns(PtrTarget->Inputs() + PtrTarget->Outputs() > 0) {}
  // Rows in written form lie at a place computed from the slot: one step.
  void Prefetch(int NdxRow) const {
    if (NdxRow + NDX_PREFETCH_AHEAD >= MbrNdxRows || !MbrBlnColumns) return;
    const int NdxSlot = MbrDyaNdxSlots[NdxRow + NDX_PREFETCH_AHEAD];
    if (NdxSlot < 0) return;
    Common::PrefetchLine(MbrPtrTarget->Row(NdxSlot));
    Common::PrefetchLine(MbrPtrTarget->Row(NdxSlot) + MbrPtrTarget->Inputs() + MbrPtrTarget->Outputs() - 1);
  }
  TRowUse Use(int NdxRow) const {
    const int NdxSlot = MbrDyaNdxSlots[NdxRow];
    if (NdxSlot < 0 || !MbrBlnColumns) return TRowUse{ROW_CHECKED, nullptr};
    return TRowUse{ROW_WRITTEN, MbrPtrTarget->Row(NdxSlot)};
  }
  // Whether row NdxRow's values are kept in written form (Use's
  // ROW_WRITTEN), for the pieces that several threads read.
  bool WritesRow(int NdxRow) const { return MbrBlnColumns && MbrDyaNdxSlots[NdxRow] >= 0; }
  // A labelled target takes the writer's text of the row's list; a row of
  // an unlabelled file keeps its slot's empty list.
  void TakeRow(int NdxRow, const TRowValues&, const TLabelsRead* PtrLabels) {
    const int NdxSlot = MbrDyaNdxSlots[NdxRow];
    if (NdxSlot < 0 || PtrLabels == nullptr || !MbrPtrTarget->Labelled()) return;
    MbrStrText.clear();
    PtrLabels->AppendText(&MbrStrText);
    MbrPtrTarget->SetLabelText(NdxSlot, MbrStrText.data(), static_cast<int>(MbrStrText.size()));
  }

  // From several threads, where no slot is given twice.
  static constexpr int CHUNK_KIND = ROW_WRITTEN;
  bool CanPlace() const { return DistinctSlots(MbrDyaNdxSlots, MbrNdxRows, MbrPtrTarget->Slots()); }
  bool NeedsRoom(int) const { return false; }
  void RoomForRows(int) {}
  void PlaceRows(const TChunkRows& Rows, int NdxCount, int NdxFirst) {
    const std::size_t NdxNumbers = static_cast<std::size_t>(MbrPtrTarget->Inputs() + MbrPtrTarget->Outputs());
    if (MbrBlnColumns) {
      for (int NdxRow = 0; NdxRow < NdxCount; ++NdxRow) {
        if (NdxRow + NDX_PREFETCH_AHEAD < NdxCount) {
          const int NdxAhead = MbrDyaNdxSlots[NdxFirst + NdxRow + NDX_PREFETCH_AHEAD];
          if (NdxAhead >= 0) Common::PrefetchLine(MbrPtrTarget->Row(NdxAhead));
        }
        const int NdxSlot = MbrDyaNdxSlots[NdxFirst + NdxRow];
        if (NdxSlot >= 0) std::copy_n(Rows.Written(NdxRow), NdxNumbers, MbrPtrTarget->Row(NdxSlot));
      }
    }
    if (!Rows.DyaNdxExpectedEnds.empty() && MbrPtrTarget->Labelled()) {
      PlaceLabelTexts(Rows, NdxCount, MbrPtrTarget, &MbrMutexText,
                      [&](int NdxRow) { return MbrDyaNdxSlots[NdxFirst + NdxRow]; });
    }
  }
  void RowsPlaced(int) {}

 private:
  TWrittenRows* MbrPtrTarget;
  const int* MbrDyaNdxSlots;
  int MbrNdxRows;
  bool MbrBlnColumns;      // the rows hold numbers at all
  std::string MbrStrText;  // the text of the list being taken, its room kept from row to row
  std::mutex MbrMutexText;  // the room of the label texts, taken from several threads
};

// Every row stored in written form in slot r of a TWrittenRows
// that grows with the rows read, twice the slots each time up to the row
// count, as TWrittenSink stores a row: for a source whose size is not known.
// The first row that needs room is read as values and put into written form
// here, so that no room is made for columns the file does not show.
class TGrowingWrittenSink : public TRowSinkBase {
 public:
  // With BlnExact the first row's values keep their bits where 15 digits
  // do not give them back (WrittenExactOf), which MbrBlnExactForms tells.
  TGrowingWrittenSink(TWrittenRows* PtrTarget, int NdxRows, bool BlnExact)
      : MbrPtrTarget(PtrTarget),
        MbrNdxRows(NdxRows),
        MbrBlnColumns(PtrTarget->Inputs() + PtrTarget->Outputs() > 0),
        MbrBlnExact(BlnExact) {}
  TRowUse Use(int NdxRow) {
    if (!MbrBlnColumns) return TRowUse{ROW_CHECKED, nullptr};
    if (NdxRow >= MbrPtrTarget->Slots()) {
      if (MbrPtrTarget->Slots() == 0) return TRowUse{ROW_VALUES, nullptr};
      RoomFor(NdxRow);
    }
    return TRowUse{ROW_WRITTEN, MbrPtrTarget->Row(NdxRow)};
  }
  void TakeRow(int NdxRow, const TRowValues& Row, const TLabelsRead* PtrLabels) {
    if (NdxRow >= MbrPtrTarget->Slots()) {
      RoomFor(NdxRow);
      // Read as values: only a row with columns, the first.
      if (MbrBlnColumns) {
        TWritten* PtrWritten = MbrPtrTarget->Row(NdxRow);
        auto Put = [&](double DblValue) {
          const TWritten LngWritten = MbrBlnExact ? WrittenExactOf(DblValue) : WrittenOf(DblValue);
          if (IsExactBits(LngWritten)) MbrBlnExactForms = true;
          *PtrWritten++ = LngWritten;
        };
        for (std::size_t Ndx = 0; Ndx < static_cast<std::size_t>(MbrPtrTarget->Inputs()); ++Ndx) {
          Put(Row.DyaDblInputs[Ndx]);
        }
        for (std::size_t Ndx = 0; Ndx < static_cast<std::size_t>(MbrPtrTarget->Outputs()); ++Ndx) {
          Put(Row.DyaDblExpected[Ndx]);
        }
      }
    }
    if (PtrLabels == nullptr || !MbrPtrTarget->Labelled()) return;
    MbrStrText.clear();
    PtrLabels->AppendText(&MbrStrText);
    MbrPtrTarget->SetLabelText(NdxRow, MbrStrText.data(), static_cast<int>(MbrStrText.size()));
  }

  // From several threads: the rows are grown before the rows come, to the
  // room they have once as many rows are stored one by one.
  static constexpr int CHUNK_KIND = ROW_WRITTEN;
  bool CanPlace() const { return true; }
  bool NeedsRoom(int NdxEnd) const { return MbrPtrTarget->Slots() < NdxEnd; }
  void RoomForRows(int NdxEnd) {
    if (MbrPtrTarget->Slots() < NdxEnd) MbrPtrTarget->Grow(GrownRoom(MbrPtrTarget->Slots(), NdxEnd, MbrNdxRows));
  }
  void PlaceRows(const TChunkRows& Rows, int NdxCount, int NdxFirst) {
    const std::size_t NdxNumbers = static_cast<std::size_t>(MbrPtrTarget->Inputs() + MbrPtrTarget->Outputs());
    if (MbrBlnColumns) {
      for (int NdxRow = 0; NdxRow < NdxCount; ++NdxRow) {
        std::copy_n(Rows.Written(NdxRow), NdxNumbers, MbrPtrTarget->Row(NdxFirst + NdxRow));
      }
    }
    if (!Rows.DyaNdxExpectedEnds.empty() && MbrPtrTarget->Labelled()) {
      PlaceLabelTexts(Rows, NdxCount, MbrPtrTarget, &MbrMutexText, [&](int NdxRow) { return NdxFirst + NdxRow; });
    }
  }
  void RowsPlaced(int) {}

 private:
  void RoomFor(int NdxRow) {
    const long long LngNext = std::max<long long>(2LL * MbrPtrTarget->Slots(), NDX_FIRST_GROWN_SLOTS);
    MbrPtrTarget->Grow(static_cast<int>(std::min<long long>(std::max<long long>(LngNext, NdxRow + 1LL), MbrNdxRows)));
  }

  TWrittenRows* MbrPtrTarget;
  int MbrNdxRows;
  bool MbrBlnColumns;      // the rows hold numbers at all
  bool MbrBlnExact;
  std::string MbrStrText;  // the text of the list being taken, its room kept from row to row
  std::mutex MbrMutexText;  // the room of the label texts, taken from several threads

 public:
  bool MbrBlnExactForms = false;  // a value of the first row keeps its bits
};

// Every row checked only, none kept.
class TCheckSink : public TRowSinkBase {
 public:
  TRowUse Use(int) const { return TRowUse{ROW_CHECKED, nullptr}; }

  static constexpr int CHUNK_KIND = ROW_CHECKED;
  bool CanPlace() const { return true; }
  bool NeedsRoom(int) const { return false; }
  void RoomForRows(int) {}
  void PlaceRows(const TChunkRows&, int, int) {}
  void RowsPlaced(int) {}
};

}  // namespace FileHandler

#endif
