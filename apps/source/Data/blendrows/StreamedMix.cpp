#include "apps/source/Data/blendrows/StreamedMix.h"

#include <cassert>
#include <climits>
#include <new>
#include <utility>

#include "Working/Common/MemoryHints.h"
#include "Working/DataObject/Data.h"
#include "Working/DataTools/DataManip/DataManip.h"
#include "Working/KQmessage/TException.h"

namespace {

[[noreturn]] void Refuse(const char* StrDescription, const char* StrCategory, const char* StrLocation) {
  throw TException(StrDescription, StrCategory, StrLocation, nullptr);
}

// Ends a read of a file once its header is known, keeping the header.
struct THeaderRead {};

void KeepHeader(void* PtrContext, FileTools::TRowSelection* PtrSelection) {
  *static_cast<FileTools::TRowSelection*>(PtrContext) = *PtrSelection;
  throw THeaderRead();
}

bool SameHeader(const FileTools::TRowSelection& One, const FileTools::TRowSelection& Other) {
  return One.MbrNdxRows == Other.MbrNdxRows && One.MbrNdxInputs == Other.MbrNdxInputs &&
         One.MbrNdxOutputs == Other.MbrNdxOutputs && One.MbrBlnLabelled == Other.MbrBlnLabelled &&
         One.MbrBlnExpected == Other.MbrBlnExpected && One.MbrBlnGenerated == Other.MbrBlnGenerated;
}

}  // namespace

TStreamedMix::TStreamedMix(int NdxClasses, const int* DyaNdxRows, const long long* DyaLngFileSizes)
    : MbrNdxClasses(NdxClasses),
      MbrDyaNdxRows(DyaNdxRows, DyaNdxRows + (NdxClasses > 0 ? NdxClasses : 0)),
      MbrDyaLngFileSizes(DyaLngFileSizes, DyaLngFileSizes + (NdxClasses > 0 ? NdxClasses : 0)),
      MbrDyaShapes(static_cast<std::size_t>(NdxClasses > 0 ? NdxClasses : 0)),
      MbrNdxReading(0),
      MbrLngOffset(0),
      MbrBlnDrawing(NdxClasses >= 2),
      MbrBlnPoolFailed(false),
      MbrBlnPlanned(false) {
  // What the command line alone shows to fail the run.
  long long LngTotal = 0;
  for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    const int NdxWanted = MbrDyaNdxRows[static_cast<std::size_t>(NdxClass)];
    const long long LngSize = MbrDyaLngFileSizes[static_cast<std::size_t>(NdxClass)];
    if (NdxWanted < 0 || (LngSize >= 0 && NdxWanted > LngSize)) MbrBlnDrawing = false;
    LngTotal += NdxWanted;
  }
  if (LngTotal > INT_MAX) MbrBlnDrawing = false;
}

TStreamedMix::~TStreamedMix() = default;

bool TStreamedMix::PlanAhead(FileTools& Files, const char* const* DyaStrFiles) {
  assert(MbrNdxReading == 0 && !MbrBlnPlanned);
  if (!MbrBlnDrawing) return false;
  // Only files of a known size are read twice: a pipe or device would not
  // deliver its header again.
  for (const long long LngSize : MbrDyaLngFileSizes) {
    if (LngSize < 0) return false;
  }
  const std::size_t NdxClasses = static_cast<std::size_t>(MbrNdxClasses);
  std::vector<FileTools::TRowSelection> DyaHeaders(NdxClasses);
  long long LngTotal = 0;
  for (std::size_t NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    FileTools::TRowSelection& Header = DyaHeaders[NdxClass];
    bool BlnRead = false;
    try {
      Files.LoadDataSetRows(DyaStrFiles[NdxClass], &KeepHeader, &Header);
    } catch (const THeaderRead&) {
      BlnRead = true;
    } catch (const FileTools::Error&) {
    } catch (const std::bad_alloc&) {
    }
    // Whatever keeps the run from succeeding is left to the reading, which
    // reports it in its place.
    const int NdxWanted = MbrDyaNdxRows[NdxClass];
    if (!BlnRead || Header.MbrNdxRows < 0 || Header.MbrBlnGenerated || !Header.MbrBlnExpected ||
        NdxWanted > Header.MbrNdxRows) {
      return false;
    }
    if (Header.MbrNdxInputs != DyaHeaders[0].MbrNdxInputs ||
        Header.MbrNdxOutputs != DyaHeaders[0].MbrNdxOutputs) {
      return false;
    }
    LngTotal += NdxWanted;
  }

  // All memory first, so that no draw is made unless all are.
  std::vector<std::vector<int>> DyaDyaNdxSlots(NdxClasses);
  std::vector<int> DyaNdxPool;
  try {
    for (std::size_t NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
      DyaDyaNdxSlots[NdxClass].resize(static_cast<std::size_t>(DyaHeaders[NdxClass].MbrNdxRows));
    }
    DyaNdxPool.resize(static_cast<std::size_t>(LngTotal));
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The mix's draws in its order: each class's permutation, then the pool's.
  for (std::size_t NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    TDataManip::ShufflePermutation(DyaHeaders[NdxClass].MbrNdxRows, DyaDyaNdxSlots[NdxClass].data());
  }
  TDataManip::ShufflePermutation(static_cast<int>(LngTotal), DyaNdxPool.data());
  // Row r of a class takes pool row offset + s (s its permutation entry, when
  // below the rows wanted), which the pool's shuffle sends to its result slot.
  // The pool entries are read in any order: each is asked for a few rows
  // ahead.
  constexpr std::size_t NDX_AHEAD = 16;
  int NdxOffset = 0;
  for (std::size_t NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    const int NdxWanted = MbrDyaNdxRows[NdxClass];
    std::vector<int>& DyaNdxSlots = DyaDyaNdxSlots[NdxClass];
    for (std::size_t NdxRow = 0; NdxRow < DyaNdxSlots.size(); ++NdxRow) {
      if (NdxRow + NDX_AHEAD < DyaNdxSlots.size() && DyaNdxSlots[NdxRow + NDX_AHEAD] < NdxWanted) {
        Common::PrefetchLine(&DyaNdxPool[static_cast<std::size_t>(NdxOffset + DyaNdxSlots[NdxRow + NDX_AHEAD])]);
      }
      int& NdxSlot = DyaNdxSlots[NdxRow];
      NdxSlot = NdxSlot < NdxWanted ? DyaNdxPool[static_cast<std::size_t>(NdxOffset + NdxSlot)] : -1;
    }
    NdxOffset += NdxWanted;
  }
  MbrDyaPlannedHeaders = std::move(DyaHeaders);
  MbrDyaDyaNdxPlannedSlots = std::move(DyaDyaNdxSlots);
  MbrBlnPlanned = true;
  return true;
}

int TStreamedMix::ReadClass(FileTools& Files, int NdxClass, const char* StrFileName) {
  assert(NdxClass == MbrNdxReading && NdxClass < MbrNdxClasses);
  int NdxStatus;
  try {
    NdxStatus = Files.LoadDataSetRows(StrFileName, &TStreamedMix::Plan, this);
  } catch (const TChanged&) {
    NdxStatus = FILE_CHANGED;
  }
  // A class's slots are of no use once it is read (all of them are gone
  // when the pool could not be made).
  if (static_cast<std::size_t>(NdxClass) < MbrDyaDyaNdxPlannedSlots.size()) {
    MbrDyaDyaNdxPlannedSlots[static_cast<std::size_t>(NdxClass)] = std::vector<int>();
  }
  MbrLngOffset += MbrDyaNdxRows[static_cast<std::size_t>(NdxClass)];
  ++MbrNdxReading;
  return NdxStatus;
}

void TStreamedMix::Plan(void* PtrContext, FileTools::TRowSelection* PtrSelection) {
  static_cast<TStreamedMix*>(PtrContext)->PlanClass(PtrSelection);
}

bool TStreamedMix::MakePool(const FileTools::TRowSelection& Selection) {
  long long LngTotal = 0;
  for (const int NdxRows : MbrDyaNdxRows) LngTotal += NdxRows;
  // A labelled result needs its label lists, which only a Data holds.
  try {
    if (!Selection.MbrBlnLabelled) {
      MbrPtrWrtPool = std::make_unique<FileTools::TWrittenRows>(static_cast<int>(LngTotal), Selection.MbrNdxInputs,
                                                                Selection.MbrNdxOutputs);
    } else {
      MbrPtrDatPool = std::make_unique<Data>(static_cast<int>(LngTotal), Selection.MbrNdxInputs,
                                             Selection.MbrNdxOutputs, Selection.MbrBlnLabelled);
      MbrPtrDatPool->FillWithZeroRows();
    }
  } catch (const std::bad_alloc&) {
    DropPool();
    return false;
  }
  return true;
}

void TStreamedMix::DropPool() {
  MbrPtrWrtPool.reset();
  MbrPtrDatPool.reset();
}

void TStreamedMix::Target(FileTools::TRowSelection* PtrSelection, const int* DyaNdxSlots) {
  PtrSelection->MbrPtrDatTarget = MbrPtrDatPool.get();
  PtrSelection->MbrPtrWrtTarget = MbrPtrWrtPool.get();
  PtrSelection->MbrDyaNdxSlots = DyaNdxSlots;
}

void TStreamedMix::PlanClass(FileTools::TRowSelection* PtrSelection) {
  const std::size_t NdxClass = static_cast<std::size_t>(MbrNdxReading);
  TClassShape& Shape = MbrDyaShapes[NdxClass];
  Shape.MbrBlnPresent = PtrSelection->MbrBlnExpected;
  Shape.MbrNdxHeld = PtrSelection->MbrNdxRows;
  Shape.MbrNdxInputs = PtrSelection->MbrNdxInputs;
  Shape.MbrNdxOutputs = PtrSelection->MbrNdxOutputs;
  if (MbrBlnPlanned) {
    // The draws were made for the header read first; any other header would
    // have been drawn for differently.
    if (!SameHeader(*PtrSelection, MbrDyaPlannedHeaders[NdxClass])) throw TChanged();
    if (!MbrBlnDrawing) return;
    if (NdxClass == 0 && !MakePool(*PtrSelection)) {
      MbrBlnPoolFailed = true;
      MbrBlnDrawing = false;
      MbrDyaDyaNdxPlannedSlots = std::vector<std::vector<int>>();
      return;
    }
    Target(PtrSelection, MbrDyaDyaNdxPlannedSlots[NdxClass].data());
    return;
  }
  if (!MbrBlnDrawing) return;

  // A file that the run cannot use ends the drawing: the run fails.
  auto Stop = [this]() {
    MbrBlnDrawing = false;
    DropPool();
    MbrDyaNdxSlots = std::vector<int>();
  };
  const int NdxWanted = MbrDyaNdxRows[static_cast<std::size_t>(MbrNdxReading)];
  if (PtrSelection->MbrBlnGenerated || !Shape.MbrBlnPresent || NdxWanted > Shape.MbrNdxHeld) return Stop();
  if (MbrNdxReading == 0) {
    // The pool has the first class's shape, as the mix's result has. When it
    // cannot be made the files are still read, so that an error they or the
    // mix would report comes first.
    if (!MakePool(*PtrSelection)) {
      MbrBlnPoolFailed = true;
      return Stop();
    }
  } else {
    const TClassShape& First = MbrDyaShapes[0];
    if (Shape.MbrNdxInputs != First.MbrNdxInputs || Shape.MbrNdxOutputs != First.MbrNdxOutputs) return Stop();
  }

  // The class's shuffle permutation: entry s < NdxWanted of row r takes the
  // row into pool row offset + s; the others are not drawn.
  const int NdxHeld = Shape.MbrNdxHeld;
  MbrDyaNdxSlots.resize(static_cast<std::size_t>(NdxHeld));
  TDataManip::ShufflePermutation(NdxHeld, MbrDyaNdxSlots.data());
  const int NdxOffset = static_cast<int>(MbrLngOffset);
  for (int& NdxSlot : MbrDyaNdxSlots) NdxSlot = NdxSlot < NdxWanted ? NdxOffset + NdxSlot : -1;
  Target(PtrSelection, MbrDyaNdxSlots.data());
}

void TStreamedMix::Finish() {
  assert(MbrNdxReading == (MbrNdxClasses > 0 ? MbrNdxClasses : 0));
  // The checks of TDataManip::Blendrows, in its order and with its texts.
  if (MbrNdxClasses < 2) Refuse("Insufficient number of classes", "Bad Parameter", "TDataManip::Blendrows");
  const TClassShape& First = MbrDyaShapes[0];
  for (const TClassShape& Shape : MbrDyaShapes) {
    if (First.MbrBlnPresent && Shape.MbrBlnPresent &&
        (Shape.MbrNdxInputs != First.MbrNdxInputs || Shape.MbrNdxOutputs != First.MbrNdxOutputs)) {
      Refuse("Column counts differ between data sets", "Bad Parameter", "TDataManip::Blendrows");
    }
  }
  for (const TClassShape& Shape : MbrDyaShapes) {
    if (!Shape.MbrBlnPresent) Refuse("Null data source", "Null Pointer Parameter", "TDataManip::Shuffle");
  }
  long long LngTotal = 0;
  for (int NdxClass = 0; NdxClass < MbrNdxClasses; ++NdxClass) {
    const int NdxWanted = MbrDyaNdxRows[static_cast<std::size_t>(NdxClass)];
    if (NdxWanted < 0) Refuse("Invalid number of rows", "Bad Parameter", "TDataManip::GetFirstRows");
    if (MbrDyaShapes[static_cast<std::size_t>(NdxClass)].MbrNdxHeld < NdxWanted) {
      Refuse("Insufficient rows", "Bad Parameter", "TDataManip::GetFirstRows");
    }
    LngTotal += NdxWanted;
  }
  if (LngTotal > INT_MAX) Refuse("Too many rows", "Bad Parameter", "TDataManip::Concatenate");
  if (MbrBlnPoolFailed) throw std::bad_alloc();
  assert(MbrBlnDrawing && (MbrPtrDatPool != nullptr) != (MbrPtrWrtPool != nullptr));
  // Planned ahead, the rows already stand in their result slots.
  if (MbrBlnPlanned) return;

  // The pool's shuffle sends pool row p to result slot DyaNdxSlots[p].
  const int NdxPool = MbrPtrWrtPool != nullptr ? MbrPtrWrtPool->Slots() : MbrPtrDatPool->MbrNdxRows;
  MbrDyaNdxSlots.resize(static_cast<std::size_t>(NdxPool));
  TDataManip::ShufflePermutation(NdxPool, MbrDyaNdxSlots.data());
  if (MbrPtrWrtPool != nullptr) {
    MbrPtrWrtPool->PermuteSlots(MbrDyaNdxSlots.data());
  } else {
    MbrPtrDatPool->PermuteRows(MbrDyaNdxSlots.data());
  }
  MbrDyaNdxSlots = std::vector<int>();
}

int TStreamedMix::Save(FileTools& Files, const char* StrFileName, FileTools::TWriteProgress FunProgress,
                       void* PtrContext) {
  if (MbrPtrDatPool != nullptr) return Files.SaveDataSet(StrFileName, MbrPtrDatPool.get(), nullptr, nullptr);
  assert(MbrPtrWrtPool != nullptr);
  return Files.SaveWrittenRows(StrFileName, MbrPtrWrtPool.get(), FunProgress, PtrContext);
}
