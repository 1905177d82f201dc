// The data-set reader on arbitrary files: every file either loads or is
// refused with a FileTools::Error, never a crash, leak, hang or an allocation
// the file cannot justify. A file that loads is written out and read back
// with the same shape, and after one round the text and rows stay the same.
// The loaders of one half and of chosen rows agree with it, and so do rows
// kept in written form, which are written as the writer writes the data set.
// Loads by several threads, in pieces a few bytes long, deliver what one
// thread delivers, errors and their places included.

// Fuzz: max_len=16384 seeds=fuzz/corpus/DataSet examples

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Working/DataObject/Data.h"
#include "Working/FileHandler/FileTools.h"
#include "fuzz/FuzzSupport.h"
#include "tests/FileHandler/LoadOutcomes.h"
#include "tests/FileHandler/NamedLoads.h"
#include "Working/FileHandler/WrittenRows.h"
#include "Working/FileHandler/RowSelection.h"

namespace {

FuzzSupport::TScratchFile FileInput("dataset-in");
FuzzSupport::TScratchFile FileFirst("dataset-first");
FuzzSupport::TScratchFile FileSecond("dataset-second");
FuzzSupport::TScratchFile FileWritten("dataset-written");

bool SameTable(Data* PtrLeft, Data* PtrRight) {
  if (PtrLeft == nullptr || PtrRight == nullptr) return PtrLeft == PtrRight;
  if (PtrLeft->MbrNdxRows != PtrRight->MbrNdxRows) return false;
  for (int NdxSlot = 0; NdxSlot < PtrLeft->MbrNdxRows; ++NdxSlot) {
    if (!FuzzSupport::SameRow(PtrLeft, NdxSlot, PtrRight, NdxSlot)) return false;
  }
  return true;
}

// Saves the data sets to StrPath and loads that file into PtrLoaded[0]
// (expected) and PtrLoaded[1] (generated), which must come back with the
// same halves and row counts.
void SaveAndLoad(FileTools& Tools, const char* StrPath, Data* PtrDatExpected, Data* PtrDatGenerated,
                 std::unique_ptr<Data>* PtrLoaded) {
  // Only a label name that is not a word is refused, and the reader delivers
  // words only.
  const int IntSaved = Tools.SaveDataSet(StrPath, PtrDatExpected, PtrDatGenerated, nullptr);
  assert(IntSaved == SUCCESS);
  Data* PtrDatExpectedBack = nullptr;
  Data* PtrDatGeneratedBack = nullptr;
  const int IntLoaded = Tools.LoadDataSets(StrPath, &PtrDatExpectedBack, &PtrDatGeneratedBack, nullptr);
  PtrLoaded[0].reset(PtrDatExpectedBack);
  PtrLoaded[1].reset(PtrDatGeneratedBack);
  assert(IntLoaded == SUCCESS);
  assert((PtrDatExpectedBack == nullptr) == (PtrDatExpected == nullptr));
  assert((PtrDatGeneratedBack == nullptr) == (PtrDatGenerated == nullptr));
  assert(PtrDatExpected == nullptr || PtrDatExpectedBack->MbrNdxRows == PtrDatExpected->MbrNdxRows);
  assert(PtrDatGenerated == nullptr || PtrDatGeneratedBack->MbrNdxRows == PtrDatGenerated->MbrNdxRows);
}

// An error of a loader of chosen rows is the one LoadDataSet threw
// (PtrErrSingle, null when it threw none): the same message and place.
void ExpectSameError(const FileTools::Error& Err, const FileTools::Error* PtrErrSingle) {
  assert(PtrErrSingle != nullptr);
  assert(std::strcmp(Err.message, PtrErrSingle->message) == 0);
  assert(Err.line == PtrErrSingle->line && Err.column == PtrErrSingle->column);
  (void)Err;
  (void)PtrErrSingle;
}

// The planner of TDataSetLoader::LoadRows below: keeps every other row of the expected
// half (rows 0, 2, 4, ...), in reverse order, in a table of the file's shape;
// the rows between are only checked, which has a reading of its own.
struct TReversed {
  std::unique_ptr<Data> PtrDatTarget;
  std::vector<int> DyaNdxSlots;
};

void PlanReversed(void* PtrContext, TRowSelection* PtrSelection) {
  TReversed* PtrReversed = static_cast<TReversed*>(PtrContext);
  if (!PtrSelection->MbrBlnExpected) return;
  PtrReversed->PtrDatTarget.reset(new Data(PtrSelection->MbrNdxRows, PtrSelection->MbrNdxInputs,
                                           PtrSelection->MbrNdxOutputs, PtrSelection->MbrBlnLabelled));
  PtrReversed->PtrDatTarget->FillWithZeroRows();
  PtrReversed->DyaNdxSlots.resize(static_cast<std::size_t>(PtrSelection->MbrNdxRows));
  for (int NdxRow = 0; NdxRow < PtrSelection->MbrNdxRows; ++NdxRow) {
    PtrReversed->DyaNdxSlots[static_cast<std::size_t>(NdxRow)] =
        NdxRow % 2 == 0 ? PtrSelection->MbrNdxRows - 1 - NdxRow : -1;
  }
  PtrSelection->MbrPtrDatTarget = PtrReversed->PtrDatTarget.get();
  PtrSelection->MbrDyaNdxSlots = PtrReversed->DyaNdxSlots.data();
}

// TDataSetLoader::LoadRows agrees with LoadDataSet: the same status, or an error of
// the same message and place, and the rows of the expected half that the
// planner keeps, each where it put it. PtrDatSingle and IntSingle are
// LoadDataSet's result; PtrErrSingle its error, if it threw.
void CheckSelectedRows(const char* StrPath, Data* PtrDatSingle, int IntSingle,
                       const FileTools::Error* PtrErrSingle) {
  TReversed Reversed;
  int IntReturn = SUCCESS;
  try {
    IntReturn = namedloads::LoadRows(StrPath, PlanReversed, &Reversed);
  } catch (const FileTools::Error& Err) {
    ExpectSameError(Err, PtrErrSingle);
    return;
  }
  assert(PtrErrSingle == nullptr);
  assert(IntReturn == IntSingle);
  if (PtrDatSingle == nullptr) return;
  assert(Reversed.PtrDatTarget != nullptr);
  const int NdxRows = PtrDatSingle->MbrNdxRows;
  for (int NdxRow = 0; NdxRow < NdxRows; NdxRow += 2) {
    assert(FuzzSupport::SameRow(PtrDatSingle, NdxRow, Reversed.PtrDatTarget.get(), NdxRows - 1 - NdxRow));
  }
}

// The planner of the written-form check: every row of the expected half, in
// file order, labelled when the file's rows are.
struct TWritten {
  std::unique_ptr<TWrittenRows> PtrRows;
  std::vector<int> DyaNdxSlots;
};

void PlanWritten(void* PtrContext, TRowSelection* PtrSelection) {
  TWritten* PtrWritten = static_cast<TWritten*>(PtrContext);
  if (!PtrSelection->MbrBlnExpected) return;
  PtrWritten->PtrRows.reset(new TWrittenRows(PtrSelection->MbrNdxRows, PtrSelection->MbrNdxInputs,
                                                        PtrSelection->MbrNdxOutputs, PtrSelection->MbrBlnLabelled));
  PtrWritten->DyaNdxSlots.resize(static_cast<std::size_t>(PtrSelection->MbrNdxRows));
  for (int NdxRow = 0; NdxRow < PtrSelection->MbrNdxRows; ++NdxRow) {
    PtrWritten->DyaNdxSlots[static_cast<std::size_t>(NdxRow)] = NdxRow;
  }
  PtrSelection->MbrPtrWrtTarget = PtrWritten->PtrRows.get();
  PtrSelection->MbrDyaNdxSlots = PtrWritten->DyaNdxSlots.data();
}

// Rows kept in written form are read with the same errors and places as
// LoadDataSet's (PtrErrSingle, when it threw) and, for a file of one half,
// written out as SaveDataSet wrote it (StrSaved; null otherwise), unless
// the file notes exact numbers and holds values that 15 digits would
// change: those are written so that they read back as the very doubles the
// file holds (PtrDatSource, the file's table), where SaveDataSet rounds;
// their labels are written as SaveDataSet wrote them (PtrDatSaved, its
// file read back).
void CheckWrittenRows(FileTools& Tools, const char* StrPath, const FileTools::Error* PtrErrSingle,
                      const std::string* StrSaved, Data* PtrDatSource, Data* PtrDatSaved) {
  TWritten Written;
  try {
    namedloads::LoadRows(StrPath, PlanWritten, &Written);
  } catch (const FileTools::Error& Err) {
    ExpectSameError(Err, PtrErrSingle);
    return;
  }
  assert(PtrErrSingle == nullptr);
  if (StrSaved == nullptr) return;
  assert(Written.PtrRows != nullptr);
  const char* StrOut = FileWritten.Path();
  const int IntReturn = namedloads::SaveWrittenRows(StrOut, Written.PtrRows.get());
  assert(IntReturn == SUCCESS);
  if (!Written.PtrRows->HasExactValues()) {
    assert(FuzzSupport::ReadFile(StrOut) == *StrSaved);
    return;
  }
  assert(FuzzSupport::ReadFile(StrOut).find("/* numbers: exact */\n") != std::string::npos);
  Data* PtrDatBack = nullptr;
  const int IntLoaded = Tools.LoadDataSet(StrOut, &PtrDatBack);
  std::unique_ptr<Data> Back(PtrDatBack);
  assert(IntLoaded == SUCCESS && Back != nullptr && Back->MbrNdxRows == PtrDatSource->MbrNdxRows);
  for (int NdxSlot = 0; NdxSlot < Back->MbrNdxRows; ++NdxSlot) {
    for (int NdxColumn = 0; NdxColumn < Back->MbrNdxInputs + Back->MbrNdxOutputs; ++NdxColumn) {
      const bool BlnInput = NdxColumn < Back->MbrNdxInputs;
      const int NdxOf = BlnInput ? NdxColumn : NdxColumn - Back->MbrNdxInputs;
      double DblBack = 0.0;
      double DblSource = 0.0;
      if (BlnInput) {
        Back->GetInputDatum(NdxSlot, NdxOf, &DblBack);
        PtrDatSource->GetInputDatum(NdxSlot, NdxOf, &DblSource);
      } else {
        Back->GetOutputDatum(NdxSlot, NdxOf, &DblBack);
        PtrDatSource->GetOutputDatum(NdxSlot, NdxOf, &DblSource);
      }
      assert(FuzzSupport::SameValue(DblBack, DblSource));
    }
    if (Back->MbrBlnLabelled) {
      TLabelList* PtrLabelsBack = nullptr;
      TLabelList* PtrLabelsSaved = nullptr;
      Back->GetLabels(NdxSlot, &PtrLabelsBack);
      PtrDatSaved->GetLabels(NdxSlot, &PtrLabelsSaved);
      assert(FuzzSupport::SameLabels(PtrLabelsBack, PtrLabelsSaved));
    }
  }
}

// Loads by one thread and by three, in blocks, pieces and windows of a few
// bytes chosen by the input's size, come to the same.
void CheckThreads(const char* StrPath, std::size_t NdxSize) {
  const loadoutcomes::TSizes Sizes{16 + NdxSize % 97, 1 + NdxSize % 31, 8 + NdxSize % 61};
  for (const loadoutcomes::TKind Kind : {loadoutcomes::KIND_DATA_SETS, loadoutcomes::KIND_WRITTEN_SLOTS}) {
    const std::string StrOne = loadoutcomes::Outcome(StrPath, Kind, 1, Sizes);
    const bool BlnSame = loadoutcomes::Outcome(StrPath, Kind, 3, Sizes) == StrOne;
    assert(BlnSame && "a load by three threads differs from one by one thread");
    (void)BlnSame;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* PtrData, std::size_t NdxSize) {
  FileTools Tools;
  const char* StrPath = FileInput.Write(PtrData, NdxSize);
  CheckThreads(StrPath, NdxSize);

  Data* PtrDatExpected = nullptr;
  Data* PtrDatGenerated = nullptr;
  try {
    const int IntReturn = Tools.LoadDataSets(StrPath, &PtrDatExpected, &PtrDatGenerated, nullptr);
    assert(IntReturn == SUCCESS);
  } catch (const FileTools::Error& Err) {
    assert(Err.message != nullptr && Err.code == 0 && Err.line >= 0 && Err.column >= 0);
    delete PtrDatExpected;
    delete PtrDatGenerated;
    // The single-half loader refuses the same files in the same way, and so
    // does the loader of chosen rows.
    Data* PtrDatSingle = nullptr;
    try {
      Tools.LoadDataSet(StrPath, &PtrDatSingle);
      assert(false && "LoadDataSet accepted a file that LoadDataSets refused");
    } catch (const FileTools::Error& ErrSingle) {
      CheckSelectedRows(StrPath, nullptr, SUCCESS, &ErrSingle);
      CheckWrittenRows(Tools, StrPath, &ErrSingle, nullptr, nullptr, nullptr);
    }
    delete PtrDatSingle;
    return 0;
  }
  std::unique_ptr<Data> Expected(PtrDatExpected);
  std::unique_ptr<Data> Generated(PtrDatGenerated);

  // The single-half loader agrees about the generated half.
  {
    Data* PtrDatSingle = nullptr;
    const int IntReturn = Tools.LoadDataSet(StrPath, &PtrDatSingle);
    std::unique_ptr<Data> Single(PtrDatSingle);
    assert(IntReturn == (Generated != nullptr ? BAD_FORMAT : SUCCESS));
    assert(SameTable(Single.get(), Expected.get()));
    CheckSelectedRows(StrPath, Single.get(), IntReturn, nullptr);
  }

  if (Expected == nullptr && Generated == nullptr) return 0;  // rows of nothing
  // Numbers are written with 15 significant digits and label values with
  // nine decimals, so the first text may hold rounded values; from the
  // second round on the text stays the same.
  std::unique_ptr<Data> First[2];
  SaveAndLoad(Tools, FileFirst.Path(), Expected.get(), Generated.get(), First);
  if (Generated == nullptr) {
    const std::string StrSaved = FuzzSupport::ReadFile(FileFirst.Path());
    CheckWrittenRows(Tools, StrPath, nullptr, &StrSaved, Expected.get(), First[0].get());
  } else {
    CheckWrittenRows(Tools, StrPath, nullptr, nullptr, nullptr, nullptr);
  }
  std::unique_ptr<Data> Second[2];
  SaveAndLoad(Tools, FileSecond.Path(), First[0].get(), First[1].get(), Second);
  assert(SameTable(First[0].get(), Second[0].get()));
  assert(SameTable(First[1].get(), Second[1].get()));
  const std::string StrSecond = FuzzSupport::ReadFile(FileSecond.Path());
  std::unique_ptr<Data> Third[2];
  SaveAndLoad(Tools, FileFirst.Path(), Second[0].get(), Second[1].get(), Third);
  assert(FuzzSupport::ReadFile(FileFirst.Path()) == StrSecond);
  return 0;
}
