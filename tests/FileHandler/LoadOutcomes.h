#ifndef TESTS_FILEHANDLER_LOADOUTCOMES_H
#define TESTS_FILEHANDLER_LOADOUTCOMES_H

// What a load of a data-set file comes to, as one text, for the tests and
// fuzz targets that hold loads by several threads to the same loads on one:
// the status or the error (message, detail, line, column), then everything
// the load delivered, values exact, also after an error.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Working/DataObject/Data.h"
#include "Working/FileHandler/DataSetLoader.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/FileHandler/InputFile.h"
#include "Working/FileHandler/InputReading.h"
#include "Working/FileHandler/RowWriter.h"
#include "Working/FileHandler/WrittenRows.h"

namespace loadoutcomes {

// The sizes a load is read in: blocks of the source, the threads' pieces and
// windows. The first are the library's own.
struct TSizes {
  std::size_t NdxBlock;
  std::size_t NdxChunk;
  std::size_t NdxWindow;
};
inline const TSizes SIZES_LIBRARY{0, 0, 0};
inline const std::vector<TSizes>& SmallSizes() {
  static const std::vector<TSizes> DYA_SIZES{{64, 7, 64}, {64, 29, 200}, {100, 61, 300}, {4096, 16, 4096}};
  return DYA_SIZES;
}

// How a load is made, and what it keeps.
enum TKind : int {
  KIND_DATA_SETS,     // LoadDataSets: both halves appended
  KIND_WRITTEN,       // LoadWrittenRows: every row in written form
  KIND_WRITTEN_SLOTS, // LoadRows into a TWrittenRows, every other row, in reverse
  KIND_DATA_SLOTS,    // LoadRows into a Data, every other row, in reverse
  KIND_CHECKED,       // LoadRows keeping nothing
};
inline const char* NameOf(TKind Kind) {
  static const char* const DYA_STR_NAMES[] = {"data sets", "written", "written slots", "data slots", "checked"};
  return DYA_STR_NAMES[Kind];
}

inline int AppendTo(void* PtrContext, const char* PtrBytes, int NdxBytes) {
  static_cast<std::string*>(PtrContext)->append(PtrBytes, static_cast<std::size_t>(NdxBytes));
  return 0;
}

// Every slot of a table, values exact, with its shape and ring.
inline std::string TableText(const Data* PtrDat) {
  if (PtrDat == nullptr) return "none\n";
  std::string StrText = std::to_string(PtrDat->MbrNdxRows) + " " + std::to_string(PtrDat->MbrNdxDataRows) + " " +
                        std::to_string(PtrDat->MbrNdxFirstRow) + " " + std::to_string(PtrDat->MbrNdxLastRow) + " " +
                        std::to_string(PtrDat->MbrNdxCursor) + "\n";
  char DyaChrValue[64];
  for (int NdxSlot = 0; NdxSlot < PtrDat->MbrNdxRows; ++NdxSlot) {
    for (int Ndx = 0; Ndx < PtrDat->MbrNdxInputs; ++Ndx) {
      std::snprintf(DyaChrValue, sizeof DyaChrValue, "%a ", PtrDat->MbrDyaRtpInputs[NdxSlot][Ndx]);
      StrText += DyaChrValue;
    }
    StrText += "| ";
    for (int Ndx = 0; Ndx < PtrDat->MbrNdxOutputs; ++Ndx) {
      std::snprintf(DyaChrValue, sizeof DyaChrValue, "%a ", PtrDat->MbrDyaRtpOutputs[NdxSlot][Ndx]);
      StrText += DyaChrValue;
    }
    if (PtrDat->MbrBlnLabelled) {
      const TLabelList& Labels = PtrDat->MbrDyaLabelLists[NdxSlot];
      for (int NdxLabel = 0; NdxLabel < Labels.MbrNdxLabels; ++NdxLabel) {
        std::snprintf(DyaChrValue, sizeof DyaChrValue, "=%a ", Labels.MbrDyaLabels[NdxLabel].MbrDblValue);
        StrText += Labels.MbrDyaLabels[NdxLabel].MbrStrName;
        StrText += DyaChrValue;
      }
    }
    StrText += "\n";
  }
  return StrText;
}

inline std::string RowsText(const TWrittenRows* PtrRows) {
  if (PtrRows == nullptr) return "none\n";
  std::string StrText = std::to_string(PtrRows->Slots()) + "\n";
  TRowWriter::SaveWrittenRows(&AppendTo, &StrText, PtrRows, nullptr);
  return StrText;
}

// The planner of the slot loads: a target of the file's shape, every other
// row kept, the last row first.
struct TSlots {
  bool MbrBlnWritten;
  std::unique_ptr<TWrittenRows> MbrPtrRows;
  std::unique_ptr<Data> MbrPtrDat;
  std::vector<int> MbrDyaNdxSlots;
};
inline void PlanSlots(void* PtrContext, TRowSelection* PtrSelection) {
  TSlots& Slots = *static_cast<TSlots*>(PtrContext);
  const int NdxRows = PtrSelection->MbrNdxRows;
  Slots.MbrDyaNdxSlots.assign(static_cast<std::size_t>(NdxRows), -1);
  for (int NdxRow = 0; NdxRow < NdxRows; NdxRow += 2) Slots.MbrDyaNdxSlots[static_cast<std::size_t>(NdxRow)] = (NdxRows - 1 - NdxRow) / 2;
  const int NdxKept = (NdxRows + 1) / 2;
  if (Slots.MbrBlnWritten) {
    Slots.MbrPtrRows = std::make_unique<TWrittenRows>(NdxKept, PtrSelection->MbrNdxInputs, PtrSelection->MbrNdxOutputs,
                                                      PtrSelection->MbrBlnLabelled);
    PtrSelection->MbrPtrWrtTarget = Slots.MbrPtrRows.get();
  } else {
    Slots.MbrPtrDat = std::make_unique<Data>(NdxKept, PtrSelection->MbrNdxInputs, PtrSelection->MbrNdxOutputs,
                                             PtrSelection->MbrBlnLabelled);
    PtrSelection->MbrPtrDatTarget = Slots.MbrPtrDat.get();
  }
  PtrSelection->MbrDyaNdxSlots = Slots.MbrDyaNdxSlots.data();
}

inline std::string ErrorText(const FileTools::Error& Err) {
  std::string StrText = "error " + std::to_string(Err.line) + ":" + std::to_string(Err.column) + ": " + Err.message;
  if (Err.detail != nullptr) StrText += std::string(" / ") + Err.detail;
  return StrText + "\n";
}

// What a load of the input at StrPath comes to: its status or error, then
// whatever it delivered (also after an error).
inline std::string Outcome(const std::string& StrPath, TKind Kind, int NdxThreads, const TSizes& Sizes) {
  TInputFile In;
  if (!In.Open(StrPath.c_str())) return "cannot open";
  TDataSetLoader Loader;
  Loader.SetThreads(NdxThreads);
  FileHandler::TLoaderTuning::SetSizes(Loader, Sizes.NdxBlock, Sizes.NdxChunk, Sizes.NdxWindow);
  std::string StrResult;
  Data* PtrDatExpected = nullptr;
  Data* PtrDatGenerated = nullptr;
  TWrittenRows* PtrRows = nullptr;
  TSlots Slots{Kind == KIND_WRITTEN_SLOTS, nullptr, nullptr, {}};
  try {
    int IntStatus = SUCCESS;
    switch (Kind) {
      case KIND_DATA_SETS:
        IntStatus = Loader.LoadDataSets(In, &PtrDatExpected, &PtrDatGenerated);
        break;
      case KIND_WRITTEN:
        IntStatus = Loader.LoadWrittenRows(In, &PtrRows, nullptr);
        break;
      case KIND_WRITTEN_SLOTS:
      case KIND_DATA_SLOTS:
        IntStatus = Loader.LoadRows(In, &PlanSlots, &Slots);
        break;
      case KIND_CHECKED:
        IntStatus = Loader.LoadRows(In, [](void*, TRowSelection*) {}, nullptr);
        break;
    }
    StrResult = "status " + std::to_string(IntStatus) + "\n";
  } catch (const FileTools::Error& Err) {
    StrResult = ErrorText(Err);
  }
  // What the load found besides the rows: the numbers whose words go on
  // after them, the first one's place, the header's notes.
  StrResult += "cut " + std::to_string(Loader.CutNumbers()) + " at " + std::to_string(Loader.CutLine()) + ":" +
               std::to_string(Loader.CutColumn()) + (Loader.ExactNumbers() ? ", exact" : "") + "\n";
  StrResult += TableText(PtrDatExpected) + TableText(PtrDatGenerated) + RowsText(PtrRows);
  StrResult += RowsText(Slots.MbrPtrRows.get()) + TableText(Slots.MbrPtrDat.get());
  delete PtrDatExpected;
  delete PtrDatGenerated;
  delete PtrRows;
  return StrResult;
}

}  // namespace loadoutcomes

#endif
