#include "apps/source/Data/blendrows/StreamedMix.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <new>
#include <utility>

#include "Working/FileHandler/DataSetLoader.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/FileHandler/InputFile.h"
#include "Working/FileHandler/WrittenRows.h"
#include "Working/KQmessage/TException.h"

namespace {

// A class as the mix sees it, from its file's header: LoadDataSet makes a
// data set of it when the file has an expected half.
TDataManip::TMixClass ClassOf(const TDataSetHeader& Header) {
  return TDataManip::TMixClass{Header.MbrBlnExpected, Header.MbrNdxRows, Header.MbrNdxInputs, Header.MbrNdxOutputs};
}

bool SameHeader(const TDataSetHeader& One, const TDataSetHeader& Other) {
  return One.MbrNdxRows == Other.MbrNdxRows && One.MbrNdxInputs == Other.MbrNdxInputs &&
         One.MbrNdxOutputs == Other.MbrNdxOutputs && One.MbrBlnLabelled == Other.MbrBlnLabelled &&
         One.MbrBlnExpected == Other.MbrBlnExpected && One.MbrBlnGenerated == Other.MbrBlnGenerated;
}

}  // namespace

int TStreamedMix::StrategyFor(int NdxClasses, const long long* DyaLngContentSizes) {
  for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    if (DyaLngContentSizes[NdxClass] < 0) return STRATEGY_STREAMED;
  }
  return STRATEGY_PLANNED;
}

TStreamedMix::TStreamedMix(int IntStrategy, int NdxClasses, const int* DyaNdxRows, const long long* DyaLngContentSizes)
    : MbrIntStrategy(IntStrategy),
      MbrNdxClasses(NdxClasses),
      MbrDyaNdxRows(DyaNdxRows, DyaNdxRows + (NdxClasses > 0 ? NdxClasses : 0)),
      MbrDyaLngContentSizes(DyaLngContentSizes, DyaLngContentSizes + (NdxClasses > 0 ? NdxClasses : 0)),
      MbrDyaClasses(static_cast<std::size_t>(NdxClasses > 0 ? NdxClasses : 0)),
      MbrDyaHeadersRead(static_cast<std::size_t>(NdxClasses > 0 ? NdxClasses : 0)),
      MbrNdxReading(0),
      MbrLngOffset(0),
      MbrIntStop(STOP_NONE),
      MbrBlnPlanned(false) {
  assert(IntStrategy == STRATEGY_STREAMED || StrategyFor(NdxClasses, DyaLngContentSizes) == STRATEGY_PLANNED);
  // What the command line alone shows to fail the run: nothing is drawn
  // for it.
  long long LngTotal = 0;
  for (const int NdxWanted : MbrDyaNdxRows) {
    if (NdxWanted < 0) MbrIntStop = STOP_REFUSED;
    LngTotal += NdxWanted;
  }
  if (NdxClasses < 2 || LngTotal > INT_MAX) MbrIntStop = STOP_REFUSED;
}

TStreamedMix::~TStreamedMix() = default;

void TStreamedMix::PlanAhead(TDataSetLoader& Loader, TInputFile* const* DyaPtrInputs) {
  assert(MbrIntStrategy == STRATEGY_PLANNED && MbrNdxReading == 0 && !MbrBlnPlanned);
  if (MbrIntStop != STOP_NONE) return;
  const std::size_t NdxClasses = static_cast<std::size_t>(MbrNdxClasses);
  std::vector<TDataSetHeader> DyaHeaders(NdxClasses);
  std::vector<TDataManip::TMixClass> DyaClasses(NdxClasses);
  bool BlnHeaders = true;
  for (std::size_t NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    TInputFile& In = *DyaPtrInputs[NdxClass];
    int IntStatus = OPEN_FAILED;
    // A file that the reading refuses is left to it, to report in its place.
    try {
      IntStatus = Loader.LoadHeader(In, &DyaHeaders[NdxClass]);
    } catch (const FileTools::Error&) {
    } catch (const std::bad_alloc&) {
    }
    const bool BlnRewound = In.Rewind();
    if (IntStatus != SUCCESS || DyaHeaders[NdxClass].MbrBlnGenerated || !BlnRewound) BlnHeaders = false;
    if (!BlnRewound) break;
    DyaClasses[NdxClass] = ClassOf(DyaHeaders[NdxClass]);
  }
  if (!BlnHeaders) return;
  // So is a run that the mix refuses: Finish refuses it once every file is
  // read. All memory comes before the draws, so that none is made unless all
  // are.
  if (TDataManip::ExamineMix(MbrNdxClasses, DyaClasses.data(), MbrDyaNdxRows.data()).MbrIntRule !=
      TDataManip::MIX_ACCEPTED) {
    return;
  }
  std::vector<std::vector<int>> DyaDyaNdxSlots(NdxClasses);
  std::vector<int*> DyaPtrNdxSlots(NdxClasses);
  try {
    for (std::size_t NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
      DyaDyaNdxSlots[NdxClass].resize(static_cast<std::size_t>(DyaClasses[NdxClass].MbrNdxHeld));
      DyaPtrNdxSlots[NdxClass] = DyaDyaNdxSlots[NdxClass].data();
    }
    TDataManip::PlanMix(MbrNdxClasses, DyaClasses.data(), MbrDyaNdxRows.data(), DyaPtrNdxSlots.data());
  } catch (const std::bad_alloc&) {
    return;
  }
  MbrDyaPlannedHeaders = std::move(DyaHeaders);
  MbrDyaDyaNdxPlannedSlots = std::move(DyaDyaNdxSlots);
  MbrBlnPlanned = true;
}

TStreamedMix::TClassRead TStreamedMix::ReadClass(TDataSetLoader& Loader, int NdxClass, TInputFile& In) {
  assert(NdxClass == MbrNdxReading && NdxClass < MbrNdxClasses);
  int IntStatus = SUCCESS;
  try {
    IntStatus = Loader.LoadRows(In, &TStreamedMix::Plan, this);
  } catch (...) {
    MbrPtrStage.reset();
    throw;
  }
  if (MbrPtrStage != nullptr) {
    // The file held every row its header promised: the class can be drawn.
    if (IntStatus == SUCCESS && MbrIntStop == STOP_NONE) DrawStaged();
    MbrPtrStage.reset();
  }
  // A class's slots are of no use once it is read (all of them are gone
  // when the pool could not be made).
  if (static_cast<std::size_t>(NdxClass) < MbrDyaDyaNdxPlannedSlots.size()) {
    MbrDyaDyaNdxPlannedSlots[static_cast<std::size_t>(NdxClass)] = std::vector<int>();
  }
  MbrLngOffset += MbrDyaNdxRows[static_cast<std::size_t>(NdxClass)];
  ++MbrNdxReading;
  return IntStatus;
}

void TStreamedMix::Plan(void* PtrContext, TRowSelection* PtrSelection) {
  static_cast<TStreamedMix*>(PtrContext)->PlanClass(PtrSelection);
}

bool TStreamedMix::MakePool(const TDataSetHeader& Header, long long LngSlots) {
  try {
    if (MbrPtrPool == nullptr) {
      MbrPtrPool = std::make_unique<TWrittenRows>(static_cast<int>(LngSlots), Header.MbrNdxInputs, Header.MbrNdxOutputs,
                                                  Header.MbrBlnLabelled);
    } else {
      MbrPtrPool->Grow(static_cast<int>(LngSlots));
    }
  } catch (const std::bad_alloc&) {
    MbrPtrPool.reset();
    return false;
  }
  return true;
}

void TStreamedMix::Stop(int IntReason) {
  if (MbrIntStop == STOP_NONE || IntReason == STOP_CHANGED) MbrIntStop = IntReason;
  MbrPtrPool.reset();
  MbrDyaNdxSlots = std::vector<int>();
  MbrDyaDyaNdxPlannedSlots = std::vector<std::vector<int>>();
}

void TStreamedMix::Target(TRowSelection* PtrSelection, const int* DyaNdxSlots) {
  PtrSelection->MbrPtrWrtTarget = MbrPtrPool.get();
  PtrSelection->MbrDyaNdxSlots = DyaNdxSlots;
}

void TStreamedMix::PlanClass(TRowSelection* PtrSelection) {
  const std::size_t NdxClass = static_cast<std::size_t>(MbrNdxReading);
  const TDataManip::TMixClass& Class = MbrDyaClasses[NdxClass] = ClassOf(*PtrSelection);
  MbrDyaHeadersRead[NdxClass] = *PtrSelection;
  if (MbrIntStop != STOP_NONE) return;
  if (MbrBlnPlanned) {
    // The draws were made for the header read first; any other header would
    // have been drawn for differently, so none of its rows is kept.
    if (!SameHeader(*PtrSelection, MbrDyaPlannedHeaders[NdxClass])) return Stop(STOP_CHANGED);
    long long LngTotal = 0;
    for (const int NdxRows : MbrDyaNdxRows) LngTotal += NdxRows;
    if (NdxClass == 0 && !MakePool(*PtrSelection, LngTotal)) return Stop(STOP_NO_MEMORY);
    return Target(PtrSelection, MbrDyaDyaNdxPlannedSlots[NdxClass].data());
  }
  // A planned run whose plan could not be made draws nothing: it fails,
  // where its reading or its checks meet the failure.
  if (MbrIntStrategy == STRATEGY_PLANNED) return Stop(STOP_REFUSED);

  // A class that the run cannot use ends the drawing: the files are still
  // read, for what they report, and Finish refuses the run.
  const int NdxWanted = MbrDyaNdxRows[NdxClass];
  if (PtrSelection->MbrBlnGenerated || !Class.MbrBlnPresent || NdxWanted > Class.MbrNdxHeld) return Stop(STOP_REFUSED);
  if (NdxClass > 0) {
    const TDataManip::TMixClass& First = MbrDyaClasses[0];
    if (Class.MbrNdxInputs != First.MbrNdxInputs || Class.MbrNdxOutputs != First.MbrNdxOutputs) {
      return Stop(STOP_REFUSED);
    }
  }
  if (MbrDyaLngContentSizes[NdxClass] < 0) {
    // Its header is only a promise: every row is kept as it is read, in a
    // stage of the pool's shape that grows with the rows, and drawn from
    // once the file has held what it promised.
    const bool BlnLabelled = NdxClass == 0 ? PtrSelection->MbrBlnLabelled : MbrDyaHeadersRead[0].MbrBlnLabelled;
    try {
      MbrPtrStage = std::make_unique<TWrittenRows>(0, Class.MbrNdxInputs, Class.MbrNdxOutputs, BlnLabelled);
    } catch (const std::bad_alloc&) {
      return Stop(STOP_NO_MEMORY);
    }
    PtrSelection->MbrPtrWrtTarget = MbrPtrStage.get();
    PtrSelection->MbrDyaNdxSlots = nullptr;
    return;
  }
  // The pool has the first class's shape, as the mix's result has, and
  // room for the classes drawn so far. When it cannot be made the files are
  // still read, so that an error they or the mix would report comes first.
  if (!MakePool(NdxClass == 0 ? *PtrSelection : MbrDyaHeadersRead[0], MbrLngOffset + NdxWanted)) {
    return Stop(STOP_NO_MEMORY);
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
  const TWrittenRows& Stage = *MbrPtrStage;
  assert(Stage.Slots() >= NdxHeld || Stage.Inputs() + Stage.Outputs() + (Stage.Labelled() ? 1 : 0) == 0);
  if (!MakePool(MbrDyaHeadersRead[0], MbrLngOffset + NdxWanted)) return Stop(STOP_NO_MEMORY);
  try {
    MbrDyaNdxSlots.resize(static_cast<std::size_t>(NdxHeld));
  } catch (const std::bad_alloc&) {
    return Stop(STOP_NO_MEMORY);
  }
  TDataManip::DrawMixClass(NdxHeld, NdxWanted, MbrDyaNdxSlots.data());
  TWrittenRows& Pool = *MbrPtrPool;
  // Values kept as their bits go with the rows copied.
  if (Stage.HasExactValues()) Pool.NoteExactValues();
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

int TStreamedMix::Finish() {
  assert(MbrNdxReading == (MbrNdxClasses > 0 ? MbrNdxClasses : 0));
  const int NdxPool = TDataManip::CheckMix(MbrNdxClasses, MbrDyaClasses.data(), MbrDyaNdxRows.data());
  if (MbrIntStop == STOP_NO_MEMORY) throw std::bad_alloc();
  // Every other reason to stop drawing fails the checks, unless a file
  // changed between its header's two readings.
  if (MbrIntStop != STOP_NONE) return FINISH_CHANGED;
  assert(MbrPtrPool != nullptr || NdxPool == 0);
  // An empty mix of classes of unknown size made no pool.
  if (MbrPtrPool == nullptr && !MakePool(MbrDyaHeadersRead[0], 0)) throw std::bad_alloc();
  // Planned ahead, the rows already stand in their result slots.
  if (MbrBlnPlanned) return FINISH_DONE;

  // The pool's shuffle sends pool row p to result slot DyaNdxSlots[p].
  assert(NdxPool == MbrPtrPool->Slots());
  MbrDyaNdxSlots.resize(static_cast<std::size_t>(NdxPool));
  TDataManip::ShufflePermutation(NdxPool, MbrDyaNdxSlots.data());
  MbrPtrPool->PermuteSlots(MbrDyaNdxSlots.data());
  MbrDyaNdxSlots = std::vector<int>();
  return FINISH_DONE;
}

TDataManip::TMixRefusal TStreamedMix::Refusal() const {
  return TDataManip::ExamineMix(MbrNdxClasses, MbrDyaClasses.data(), MbrDyaNdxRows.data());
}

int TStreamedMix::Save(TWriteBytes FunWrite, void* PtrContext, int* PtrIntReason, TRowProgressHook Progress) {
  assert(MbrPtrPool != nullptr);
  return TRowWriter::SaveWrittenRows(FunWrite, PtrContext, MbrPtrPool.get(), PtrIntReason, Progress);
}

const TDataSetHeader& TStreamedMix::HeaderRead(int NdxClass) const {
  assert(NdxClass >= 0 && NdxClass < MbrNdxReading);
  return MbrDyaHeadersRead[static_cast<std::size_t>(NdxClass)];
}

long long TStreamedMix::RowsPlanned() const {
  if (!MbrBlnPlanned) return -1;
  long long LngRows = 0;
  for (const TDataSetHeader& Header : MbrDyaPlannedHeaders) LngRows += Header.MbrNdxRows;
  return LngRows;
}

int TStreamedMix::ResultRows() const { return MbrPtrPool != nullptr ? MbrPtrPool->Slots() : 0; }
