#include "apps/source/Data/blendrows/StreamedMix.h"

#include <cassert>
#include <algorithm>
#include <climits>
#include <new>
#include <utility>

#include "Working/DataObject/Data.h"
#include "Working/KQmessage/TException.h"

namespace {

// A class as the mix sees it, from its file's header: LoadDataSet makes a
// data set of it when the file has an expected half.
TDataManip::TMixClass ClassOf(const FileTools::TRowSelection& Header) {
  return TDataManip::TMixClass{Header.MbrBlnExpected, Header.MbrNdxRows, Header.MbrNdxInputs, Header.MbrNdxOutputs};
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
      MbrDyaClasses(static_cast<std::size_t>(NdxClasses > 0 ? NdxClasses : 0)),
      MbrDyaHeadersRead(static_cast<std::size_t>(NdxClasses > 0 ? NdxClasses : 0)),
      MbrNdxReading(0),
      MbrLngOffset(0),
      MbrBlnDrawing(NdxClasses >= 2),
      MbrBlnPoolFailed(false),
      MbrBlnChanged(false),
      MbrBlnGrowPool(false),
      MbrBlnPlanned(false) {
  // What the command line alone shows to fail the run.
  long long LngTotal = 0;
  for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    const int NdxWanted = MbrDyaNdxRows[static_cast<std::size_t>(NdxClass)];
    const long long LngSize = MbrDyaLngFileSizes[static_cast<std::size_t>(NdxClass)];
    if (NdxWanted < 0 || (LngSize >= 0 && NdxWanted > LngSize)) MbrBlnDrawing = false;
    if (LngSize < 0) MbrBlnGrowPool = true;
    LngTotal += NdxWanted;
  }
  if (LngTotal > INT_MAX) MbrBlnDrawing = false;
}

TStreamedMix::~TStreamedMix() = default;

bool TStreamedMix::PlanAhead(FileTools& Files, const char* const* DyaStrFiles) {
  assert(MbrNdxReading == 0 && !MbrBlnPlanned);
  if (!MbrBlnDrawing) return false;
  const std::size_t NdxClasses = static_cast<std::size_t>(MbrNdxClasses);
  std::vector<FileTools::TRowSelection> DyaHeaders(NdxClasses);
  std::vector<TDataManip::TMixClass> DyaClasses(NdxClasses);
  for (std::size_t NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    FileTools::TRowSelection& Header = DyaHeaders[NdxClass];
    int IntStatus = OPEN_FAILED;
    // A file that the reading refuses is left to it, to report in its place.
    try {
      IntStatus = Files.LoadDataSetHeader(DyaStrFiles[NdxClass], &Header);
    } catch (const FileTools::Error&) {
    } catch (const std::bad_alloc&) {
    }
    if (IntStatus != SUCCESS || Header.MbrBlnGenerated) return false;
    DyaClasses[NdxClass] = ClassOf(Header);
  }
  // So is a run that the mix refuses: Finish refuses it once every file is
  // read. All memory comes before the draws, so that none is made unless all
  // are.
  std::vector<std::vector<int>> DyaDyaNdxSlots(NdxClasses);
  std::vector<int*> DyaPtrNdxSlots(NdxClasses);
  try {
    TDataManip::CheckMix(MbrNdxClasses, DyaClasses.data(), MbrDyaNdxRows.data());
    for (std::size_t NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
      DyaDyaNdxSlots[NdxClass].resize(static_cast<std::size_t>(DyaClasses[NdxClass].MbrNdxHeld));
      DyaPtrNdxSlots[NdxClass] = DyaDyaNdxSlots[NdxClass].data();
    }
    TDataManip::PlanMix(MbrNdxClasses, DyaClasses.data(), MbrDyaNdxRows.data(), DyaPtrNdxSlots.data());
  } catch (const TException&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  MbrDyaPlannedHeaders = std::move(DyaHeaders);
  MbrDyaDyaNdxPlannedSlots = std::move(DyaDyaNdxSlots);
  MbrBlnPlanned = true;
  return true;
}

TStreamedMix::TClassRead TStreamedMix::ReadClass(FileTools& Files, int NdxClass, const char* StrFileName) {
  assert(NdxClass == MbrNdxReading && NdxClass < MbrNdxClasses && !MbrBlnChanged);
  TClassRead Read{SUCCESS, false};
  try {
    Read.MbrIntStatus = Files.LoadDataSetRows(StrFileName, &TStreamedMix::Plan, this);
  } catch (...) {
    MbrPtrStage.reset();
    throw;
  }
  if (MbrPtrStage != nullptr) {
    // The file held every row its header promised: the class can be drawn.
    if (Read.MbrIntStatus == SUCCESS && MbrBlnDrawing) DrawStaged();
    MbrPtrStage.reset();
  }
  Read.MbrBlnChanged = MbrBlnChanged;
  // A class's slots are of no use once it is read (all of them are gone
  // when the pool could not be made).
  if (static_cast<std::size_t>(NdxClass) < MbrDyaDyaNdxPlannedSlots.size()) {
    MbrDyaDyaNdxPlannedSlots[static_cast<std::size_t>(NdxClass)] = std::vector<int>();
  }
  MbrLngOffset += MbrDyaNdxRows[static_cast<std::size_t>(NdxClass)];
  ++MbrNdxReading;
  return Read;
}

void TStreamedMix::Plan(void* PtrContext, FileTools::TRowSelection* PtrSelection) {
  static_cast<TStreamedMix*>(PtrContext)->PlanClass(PtrSelection);
}

bool TStreamedMix::MakePool(const FileTools::TRowSelection& Selection, long long LngSlots) {
  try {
    if (MbrPtrPool == nullptr) {
      MbrPtrPool = std::make_unique<FileTools::TWrittenRows>(static_cast<int>(LngSlots), Selection.MbrNdxInputs,
                                                             Selection.MbrNdxOutputs, Selection.MbrBlnLabelled);
    } else {
      MbrPtrPool->Grow(static_cast<int>(LngSlots));
    }
  } catch (const std::bad_alloc&) {
    MbrPtrPool.reset();
    return false;
  }
  return true;
}

void TStreamedMix::StopDrawing() {
  MbrBlnDrawing = false;
  MbrPtrPool.reset();
  MbrDyaNdxSlots = std::vector<int>();
  MbrDyaDyaNdxPlannedSlots = std::vector<std::vector<int>>();
}

void TStreamedMix::Target(FileTools::TRowSelection* PtrSelection, const int* DyaNdxSlots) {
  PtrSelection->MbrPtrWrtTarget = MbrPtrPool.get();
  PtrSelection->MbrDyaNdxSlots = DyaNdxSlots;
}

void TStreamedMix::PlanClass(FileTools::TRowSelection* PtrSelection) {
  const std::size_t NdxClass = static_cast<std::size_t>(MbrNdxReading);
  const TDataManip::TMixClass& Class = MbrDyaClasses[NdxClass] = ClassOf(*PtrSelection);
  MbrDyaHeadersRead[NdxClass] = *PtrSelection;
  if (MbrBlnPlanned) {
    // The draws were made for the header read first; any other header would
    // have been drawn for differently, so none of its rows is kept.
    if (!SameHeader(*PtrSelection, MbrDyaPlannedHeaders[NdxClass])) {
      MbrBlnChanged = true;
      return;
    }
    if (!MbrBlnDrawing) return;
    long long LngTotal = 0;
    for (const int NdxRows : MbrDyaNdxRows) LngTotal += NdxRows;
    if (NdxClass == 0 && !MakePool(*PtrSelection, LngTotal)) {
      MbrBlnPoolFailed = true;
      return StopDrawing();
    }
    return Target(PtrSelection, MbrDyaDyaNdxPlannedSlots[NdxClass].data());
  }
  if (!MbrBlnDrawing) return;

  // A class that the run cannot use ends the drawing: the files are still
  // read, for what they report, and Finish refuses the run.
  const int NdxWanted = MbrDyaNdxRows[NdxClass];
  if (PtrSelection->MbrBlnGenerated || !Class.MbrBlnPresent || NdxWanted > Class.MbrNdxHeld) return StopDrawing();
  if (NdxClass > 0) {
    const TDataManip::TMixClass& First = MbrDyaClasses[0];
    if (Class.MbrNdxInputs != First.MbrNdxInputs || Class.MbrNdxOutputs != First.MbrNdxOutputs) return StopDrawing();
  }
  if (MbrDyaLngFileSizes[NdxClass] < 0) {
    // Its header is only a promise: every row is kept as it is read, in a
    // stage of the pool's shape that grows with the rows, and drawn from
    // once the file has held what it promised.
    const bool BlnLabelled = NdxClass == 0 ? PtrSelection->MbrBlnLabelled : MbrDyaHeadersRead[0].MbrBlnLabelled;
    try {
      MbrPtrStage = std::make_unique<FileTools::TWrittenRows>(0, Class.MbrNdxInputs, Class.MbrNdxOutputs, BlnLabelled);
    } catch (const std::bad_alloc&) {
      MbrBlnPoolFailed = true;
      return StopDrawing();
    }
    PtrSelection->MbrPtrWrtTarget = MbrPtrStage.get();
    PtrSelection->MbrDyaNdxSlots = nullptr;
    return;
  }
  // The pool has the first class's shape, as the mix's result has. When it
  // cannot be made the files are still read, so that an error they or the
  // mix would report comes first. With a class of unknown size in the run
  // it has room for the classes drawn so far only.
  long long LngSlots = MbrLngOffset + NdxWanted;
  if (!MbrBlnGrowPool) {
    LngSlots = 0;
    for (const int NdxRows : MbrDyaNdxRows) LngSlots += NdxRows;
  }
  if ((NdxClass == 0 || MbrBlnGrowPool) && !MakePool(*PtrSelection, LngSlots)) {
    MbrBlnPoolFailed = true;
    return StopDrawing();
  }

  // Row r drawn to place s of its class goes to pool row offset + s.
  MbrDyaNdxSlots.resize(static_cast<std::size_t>(Class.MbrNdxHeld));
  TDataManip::DrawMixClass(Class.MbrNdxHeld, NdxWanted, MbrDyaNdxSlots.data());
  const int NdxOffset = static_cast<int>(MbrLngOffset);
  for (int& NdxSlot : MbrDyaNdxSlots) {
    if (NdxSlot >= 0) NdxSlot += NdxOffset;
  }
  Target(PtrSelection, MbrDyaNdxSlots.data());
}

void TStreamedMix::DrawStaged() {
  const std::size_t NdxClass = static_cast<std::size_t>(MbrNdxReading);
  const int NdxHeld = MbrDyaClasses[NdxClass].MbrNdxHeld;
  const int NdxWanted = MbrDyaNdxRows[NdxClass];
  const FileTools::TWrittenRows& Stage = *MbrPtrStage;
  assert(Stage.Slots() >= NdxHeld || Stage.Inputs() + Stage.Outputs() + (Stage.Labelled() ? 1 : 0) == 0);
  if (!MakePool(MbrDyaHeadersRead[0], MbrLngOffset + NdxWanted)) {
    MbrBlnPoolFailed = true;
    return StopDrawing();
  }
  try {
    MbrDyaNdxSlots.resize(static_cast<std::size_t>(NdxHeld));
  } catch (const std::bad_alloc&) {
    MbrBlnPoolFailed = true;
    return StopDrawing();
  }
  TDataManip::DrawMixClass(NdxHeld, NdxWanted, MbrDyaNdxSlots.data());
  FileTools::TWrittenRows& Pool = *MbrPtrPool;
  const std::size_t NdxNumbers = static_cast<std::size_t>(Pool.Inputs()) + static_cast<std::size_t>(Pool.Outputs());
  const int NdxOffset = static_cast<int>(MbrLngOffset);
  for (int NdxRow = 0; NdxRow < NdxHeld; ++NdxRow) {
    const int NdxPlace = MbrDyaNdxSlots[static_cast<std::size_t>(NdxRow)];
    if (NdxPlace < 0) continue;
    const int NdxSlot = NdxOffset + NdxPlace;
    if (NdxNumbers > 0) std::copy_n(Stage.Row(NdxRow), NdxNumbers, Pool.Row(NdxSlot));
    if (Pool.Labelled()) {
      int NdxBytes = 0;
      const char* const PtrText = Stage.LabelText(NdxRow, &NdxBytes);
      Pool.SetLabelText(NdxSlot, PtrText, NdxBytes);
    }
  }
  MbrDyaNdxSlots = std::vector<int>();
}

bool TStreamedMix::Finish() {
  assert(MbrNdxReading == (MbrNdxClasses > 0 ? MbrNdxClasses : 0) && !MbrBlnChanged);
  const int NdxPool = TDataManip::CheckMix(MbrNdxClasses, MbrDyaClasses.data(), MbrDyaNdxRows.data());
  if (MbrBlnPoolFailed) throw std::bad_alloc();
  // Every other reason to stop drawing fails the checks: a class present
  // holds no more rows than its file has bytes, so only a size that has
  // grown since it was taken stopped the drawing of a mix that succeeds.
  if (!MbrBlnDrawing) return false;
  assert(MbrPtrPool != nullptr);
  // Planned ahead, the rows already stand in their result slots.
  if (MbrBlnPlanned) return true;

  // The pool's shuffle sends pool row p to result slot DyaNdxSlots[p].
  assert(NdxPool == MbrPtrPool->Slots());
  MbrDyaNdxSlots.resize(static_cast<std::size_t>(NdxPool));
  TDataManip::ShufflePermutation(NdxPool, MbrDyaNdxSlots.data());
  MbrPtrPool->PermuteSlots(MbrDyaNdxSlots.data());
  MbrDyaNdxSlots = std::vector<int>();
  return true;
}

int TStreamedMix::Save(FileTools& Files, FileTools::TWriteBytes FunWrite, void* PtrContext, int* PtrIntReason) {
  assert(MbrPtrPool != nullptr);
  return Files.SaveWrittenRowsThrough(FunWrite, PtrContext, MbrPtrPool.get(), PtrIntReason);
}

const FileTools::TRowSelection& TStreamedMix::HeaderRead(int NdxClass) const {
  assert(NdxClass >= 0 && NdxClass < MbrNdxReading);
  return MbrDyaHeadersRead[static_cast<std::size_t>(NdxClass)];
}

long long TStreamedMix::RowsPlanned() const {
  if (!MbrBlnPlanned) return -1;
  long long LngRows = 0;
  for (const FileTools::TRowSelection& Header : MbrDyaPlannedHeaders) LngRows += Header.MbrNdxRows;
  return LngRows;
}

int TStreamedMix::ResultRows() const { return MbrPtrPool != nullptr ? MbrPtrPool->Slots() : 0; }
