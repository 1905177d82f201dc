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

TStreamedMix::TRequest PlainRequest(int NdxClasses, const int* DyaNdxRows) {
  TStreamedMix::TRequest Request;
  for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) Request.MbrDyaCounts.push_back({ROWS_WHOLE, DyaNdxRows[NdxClass]});
  return Request;
}

// Copies row NdxRow of From into slot NdxSlot of To (the same numbers of
// each kind; a label list where To has them).
void CopyRowInto(const TWrittenRows& From, int NdxRow, TWrittenRows& To, int NdxSlot) {
  // Values kept as their bits go with the rows copied.
  if (From.HasExactValues()) To.NoteExactValues();
  const std::size_t NdxNumbers = static_cast<std::size_t>(To.Inputs()) + static_cast<std::size_t>(To.Outputs());
  if (NdxNumbers > 0) std::copy_n(From.Row(NdxRow), NdxNumbers, To.Row(NdxSlot));
  if (To.Labelled()) {
    int NdxBytes = 0;
    const char* const PtrText = From.LabelText(NdxRow, &NdxBytes);
    To.SetLabelText(NdxSlot, PtrText, NdxBytes);
  }
}

}  // namespace

int TStreamedMix::StrategyFor(int NdxClasses, const long long* DyaLngContentSizes) {
  for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    if (DyaLngContentSizes[NdxClass] < 0) return STRATEGY_STREAMED;
  }
  return STRATEGY_PLANNED;
}

TStreamedMix::TStreamedMix(int IntStrategy, int NdxClasses, const int* DyaNdxRows, const long long* DyaLngContentSizes)
    : TStreamedMix(IntStrategy, NdxClasses, PlainRequest(NdxClasses, DyaNdxRows), DyaLngContentSizes) {}

TStreamedMix::TStreamedMix(int IntStrategy, int NdxClasses, const TRequest& Request, const long long* DyaLngContentSizes)
    : MbrIntStrategy(IntStrategy),
      MbrNdxClasses(NdxClasses),
      MbrRequest(Request),
      MbrBlnNeedsAll(false),
      MbrDyaNdxRows(static_cast<std::size_t>(NdxClasses > 0 ? NdxClasses : 0), 0),
      MbrDyaNdxHeldOut(static_cast<std::size_t>(NdxClasses > 0 ? NdxClasses : 0), 0),
      MbrLngAsked(0),
      MbrDyaLngContentSizes(DyaLngContentSizes, DyaLngContentSizes + (NdxClasses > 0 ? NdxClasses : 0)),
      MbrDyaClasses(static_cast<std::size_t>(NdxClasses > 0 ? NdxClasses : 0)),
      MbrDyaHeadersRead(static_cast<std::size_t>(NdxClasses > 0 ? NdxClasses : 0)),
      MbrDyaBlnColumns(static_cast<std::size_t>(NdxClasses > 0 ? NdxClasses : 0), false),
      MbrDyaStrColumns(static_cast<std::size_t>(NdxClasses > 0 ? NdxClasses : 0)),
      MbrNdxReading(0),
      MbrLngOffset(0),
      MbrIntStop(STOP_NONE),
      MbrNdxMix(0),
      MbrNdxRest(0),
      MbrDyaPtrStages(static_cast<std::size_t>(NdxClasses > 0 ? NdxClasses : 0)),
      MbrBlnPlanned(false) {
  assert(IntStrategy == STRATEGY_STREAMED || StrategyFor(NdxClasses, DyaLngContentSizes) == STRATEGY_PLANNED);
  assert(static_cast<int>(Request.MbrDyaCounts.size()) == std::max(NdxClasses, 0));
  assert(Request.MbrIntRest != TDataManip::REST_HELD_OUT || !AsksBeyondEveryClass(Request.MbrHeldOut));
  MbrBlnNeedsAll = Request.MbrIntRest == TDataManip::REST_HELD_OUT && CountsEveryClass(Request.MbrHeldOut);
  // What the command line alone shows to fail the run: nothing is drawn
  // for it.
  long long LngTotal = 0;
  for (const TRowCount& Count : MbrRequest.MbrDyaCounts) {
    if (CountsEveryClass(Count)) MbrBlnNeedsAll = true;
    if (Count.MbrIntForm != ROWS_WHOLE) continue;
    if (Count.MbrNdxValue < 0) MbrIntStop = STOP_REFUSED;
    LngTotal += Count.MbrNdxValue;
  }
  if (NdxClasses < 2 || LngTotal > INT_MAX) MbrIntStop = STOP_REFUSED;
}

TStreamedMix::~TStreamedMix() = default;

TDataManip::TMixOptions TStreamedMix::Options() const {
  TDataManip::TMixOptions Options;
  Options.MbrBlnOversample = MbrRequest.MbrBlnOversample;
  Options.MbrIntRest = MbrRequest.MbrIntRest;
  if (Options.MbrIntRest == TDataManip::REST_HELD_OUT) Options.MbrDyaNdxHeldOut = MbrDyaNdxHeldOut.data();
  return Options;
}

void TStreamedMix::ResolveAll(const std::vector<int>& DyaNdxHeld) {
  if (MbrNdxClasses <= 0) return;
  const bool BlnHeldOut = MbrRequest.MbrIntRest == TDataManip::REST_HELD_OUT;
  MbrLngAsked = ResolveRowCounts(MbrNdxClasses, DyaNdxHeld.data(), MbrRequest.MbrDyaCounts.data(),
                                 BlnHeldOut ? &MbrRequest.MbrHeldOut : nullptr, MbrDyaNdxHeldOut.data(), MbrDyaNdxRows.data());
}

void TStreamedMix::ResolveOne(int NdxClass, int NdxHeld) {
  assert(!MbrBlnNeedsAll);
  const std::size_t NdxAt = static_cast<std::size_t>(NdxClass);
  const bool BlnHeldOut = MbrRequest.MbrIntRest == TDataManip::REST_HELD_OUT;
  ResolveRowCounts(1, &NdxHeld, &MbrRequest.MbrDyaCounts[NdxAt], BlnHeldOut ? &MbrRequest.MbrHeldOut : nullptr,
                   &MbrDyaNdxHeldOut[NdxAt], &MbrDyaNdxRows[NdxAt]);
}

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
  std::vector<int> DyaNdxHeld;
  for (const TDataManip::TMixClass& Class : DyaClasses) DyaNdxHeld.push_back(Class.MbrNdxHeld);
  ResolveAll(DyaNdxHeld);
  const TDataManip::TMixOptions MixOptions = Options();
  if (MbrLngAsked > INT_MAX ||
      TDataManip::ExamineMix(MbrNdxClasses, DyaClasses.data(), MbrDyaNdxRows.data(), MixOptions).MbrIntRule !=
          TDataManip::MIX_ACCEPTED) {
    return;
  }
  std::vector<std::vector<int>> DyaDyaNdxSlots(NdxClasses);
  std::vector<std::vector<int>> DyaDyaNdxAgain(NdxClasses);
  std::vector<int*> DyaPtrNdxSlots(NdxClasses);
  std::vector<int*> DyaPtrNdxAgain(NdxClasses);
  int NdxMix = 0;
  int NdxRest = 0;
  try {
    for (std::size_t NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
      DyaDyaNdxSlots[NdxClass].resize(static_cast<std::size_t>(DyaClasses[NdxClass].MbrNdxHeld));
      DyaPtrNdxSlots[NdxClass] = DyaDyaNdxSlots[NdxClass].data();
      const int NdxLeft = DyaClasses[NdxClass].MbrNdxHeld - MbrDyaNdxHeldOut[NdxClass];
      DyaDyaNdxAgain[NdxClass].resize(2 * static_cast<std::size_t>(std::max(0, MbrDyaNdxRows[NdxClass] - NdxLeft)));
      DyaPtrNdxAgain[NdxClass] = DyaDyaNdxAgain[NdxClass].data();
    }
    NdxMix = TDataManip::PlanMix(MbrNdxClasses, DyaClasses.data(), MbrDyaNdxRows.data(), MixOptions,
                                 DyaPtrNdxSlots.data(), DyaPtrNdxAgain.data(), &NdxRest);
  } catch (const std::bad_alloc&) {
    // The files are still read, so that one that the reading refuses is
    // told first; then Finish tells the memory, not a changed file.
    MbrIntStop = STOP_NO_MEMORY;
    return;
  }
  // The rest's slots follow the mix's in the pool.
  for (std::vector<int>& DyaNdxSlots : DyaDyaNdxSlots) {
    for (int& NdxSlot : DyaNdxSlots) {
      if (NdxSlot <= -2) NdxSlot = NdxMix + (-2 - NdxSlot);
    }
  }
  MbrNdxMix = NdxMix;
  MbrNdxRest = NdxRest;
  MbrDyaPlannedHeaders = std::move(DyaHeaders);
  MbrDyaDyaNdxPlannedSlots = std::move(DyaDyaNdxSlots);
  MbrDyaDyaNdxPlannedAgain = std::move(DyaDyaNdxAgain);
  MbrBlnPlanned = true;
}

TStreamedMix::TClassRead TStreamedMix::ReadClass(TDataSetLoader& Loader, int NdxClass, TInputFile& In) {
  assert(NdxClass == MbrNdxReading && NdxClass < MbrNdxClasses);
  const std::size_t NdxAt = static_cast<std::size_t>(NdxClass);
  int IntStatus = SUCCESS;
  try {
    IntStatus = Loader.LoadRows(In, &TStreamedMix::Plan, this);
  } catch (...) {
    MbrDyaPtrStages = std::vector<std::unique_ptr<TWrittenRows>>();
    throw;
  }
  if (Loader.ColumnNames() != nullptr) {
    MbrDyaBlnColumns[NdxAt] = true;
    MbrDyaStrColumns[NdxAt] = Loader.ColumnNames();
  }
  if (MbrDyaPtrStages[NdxAt] != nullptr && !MbrBlnNeedsAll) {
    // The file held every row its header promised: the class can be drawn.
    if (IntStatus == SUCCESS && MbrIntStop == STOP_NONE) DrawStaged();
    MbrDyaPtrStages[NdxAt].reset();
  } else if (IntStatus == SUCCESS && MbrIntStop == STOP_NONE && MbrDyaPtrStages[NdxAt] == nullptr) {
    CopyAgain(NdxClass);
  }
  // A class's slots are of no use once it is read (all of them are gone
  // when the pool could not be made).
  if (NdxAt < MbrDyaDyaNdxPlannedSlots.size()) {
    MbrDyaDyaNdxPlannedSlots[NdxAt] = std::vector<int>();
    MbrDyaDyaNdxPlannedAgain[NdxAt] = std::vector<int>();
  }
  if (!MbrBlnNeedsAll) {
    const int NdxHeld = MbrDyaClasses[NdxAt].MbrNdxHeld;
    MbrLngOffset += MbrDyaNdxRows[NdxAt] + TDataManip::RestRowsOf(NdxHeld, MbrDyaNdxHeldOut[NdxAt], MbrDyaNdxRows[NdxAt],
                                                                  MbrRequest.MbrIntRest);
  }
  ++MbrNdxReading;
  return IntStatus;
}

void TStreamedMix::Plan(void* PtrContext, TRowSelection* PtrSelection) {
  static_cast<TStreamedMix*>(PtrContext)->PlanClass(PtrSelection);
}

bool TStreamedMix::MakePool(const TDataSetHeader& Header, long long LngSlots) {
  if (LngSlots > INT_MAX) return false;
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
  MbrDyaNdxAgain = std::vector<int>();
  MbrDyaDyaNdxPlannedSlots = std::vector<std::vector<int>>();
  MbrDyaDyaNdxPlannedAgain = std::vector<std::vector<int>>();
  // The stage of the class being read stays, for the reading to fill; the
  // others go.
  for (std::size_t NdxClass = 0; NdxClass < MbrDyaPtrStages.size(); ++NdxClass) {
    if (static_cast<int>(NdxClass) != MbrNdxReading) MbrDyaPtrStages[NdxClass].reset();
  }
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
    if (NdxClass == 0 && !MakePool(*PtrSelection, static_cast<long long>(MbrNdxMix) + MbrNdxRest)) {
      return Stop(STOP_NO_MEMORY);
    }
    return Target(PtrSelection, MbrDyaDyaNdxPlannedSlots[NdxClass].data());
  }
  // A planned run whose plan could not be made draws nothing: it fails,
  // where its reading or its checks meet the failure.
  if (MbrIntStrategy == STRATEGY_PLANNED) return Stop(STOP_REFUSED);

  // A class that the run cannot use ends the drawing: the files are still
  // read, for what they report, and Finish refuses the run.
  if (PtrSelection->MbrBlnGenerated || !Class.MbrBlnPresent) return Stop(STOP_REFUSED);
  if (NdxClass > 0) {
    const TDataManip::TMixClass& First = MbrDyaClasses[0];
    if (Class.MbrNdxInputs != First.MbrNdxInputs || Class.MbrNdxOutputs != First.MbrNdxOutputs) {
      return Stop(STOP_REFUSED);
    }
  }
  if (MbrDyaLngContentSizes[NdxClass] < 0 || MbrBlnNeedsAll) {
    // Its header is only a promise, or its count waits for every class's
    // rows: every row is kept as it is read, in a stage of the pool's shape
    // that grows with the rows, and drawn from once the file has held what
    // it promised (and the count is known).
    const bool BlnLabelled = NdxClass == 0 ? PtrSelection->MbrBlnLabelled : MbrDyaHeadersRead[0].MbrBlnLabelled;
    try {
      MbrDyaPtrStages[NdxClass] = std::make_unique<TWrittenRows>(0, Class.MbrNdxInputs, Class.MbrNdxOutputs, BlnLabelled);
    } catch (const std::bad_alloc&) {
      return Stop(STOP_NO_MEMORY);
    }
    PtrSelection->MbrPtrWrtTarget = MbrDyaPtrStages[NdxClass].get();
    PtrSelection->MbrDyaNdxSlots = nullptr;
    return;
  }
  ResolveOne(MbrNdxReading, Class.MbrNdxHeld);
  DrawInOrder(MbrNdxReading, Class.MbrNdxHeld);
  if (MbrIntStop == STOP_NONE) Target(PtrSelection, MbrDyaNdxSlots.data());
}

void TStreamedMix::DrawInOrder(int NdxClass, int NdxHeld) {
  const std::size_t NdxAt = static_cast<std::size_t>(NdxClass);
  const int NdxHeldOut = MbrDyaNdxHeldOut[NdxAt];
  const int NdxWanted = MbrDyaNdxRows[NdxAt];
  const int NdxLeft = NdxHeld - NdxHeldOut;
  // Counts that the mix refuses: nothing is drawn.
  if (NdxHeldOut < 0 || NdxLeft < 0 || NdxWanted < 0 ||
      (NdxWanted > NdxLeft && (!MbrRequest.MbrBlnOversample || NdxLeft == 0))) {
    return Stop(STOP_REFUSED);
  }
  const int NdxRest = TDataManip::RestRowsOf(NdxHeld, NdxHeldOut, NdxWanted, MbrRequest.MbrIntRest);
  const long long LngEnd = MbrLngOffset + NdxWanted + NdxRest;
  if (LngEnd > INT_MAX) return Stop(STOP_REFUSED);
  // The pool has the first class's shape, as the mix's result has, and
  // room for the classes drawn so far. When it cannot be made the files are
  // still read, so that an error they or the mix would report comes first.
  if (!MakePool(MbrDyaHeadersRead[0], LngEnd)) return Stop(STOP_NO_MEMORY);
  try {
    MbrDyaNdxSlots.resize(static_cast<std::size_t>(NdxHeld));
    MbrDyaNdxAgain.resize(static_cast<std::size_t>(MbrRequest.MbrBlnOversample ? std::max(0, NdxWanted - NdxLeft) : 0));
  } catch (const std::bad_alloc&) {
    return Stop(STOP_NO_MEMORY);
  }
  TDataManip::DrawMixClassParts(NdxHeld, NdxHeldOut, NdxWanted, MbrRequest.MbrIntRest, MbrRequest.MbrBlnOversample,
                                MbrDyaNdxSlots.data(), MbrDyaNdxAgain.data());
  // Row r drawn to place s of its class goes to pool row offset + s; one
  // at place t of its rest, to the row after the class's drawn ones.
  const int NdxOffset = static_cast<int>(MbrLngOffset);
  for (int& NdxSlot : MbrDyaNdxSlots) {
    if (NdxSlot >= 0) NdxSlot += NdxOffset;
    else if (NdxSlot <= -2) NdxSlot = NdxOffset + NdxWanted + (-2 - NdxSlot);
  }
}

void TStreamedMix::CopyAgain(int NdxClass) {
  if (MbrPtrPool == nullptr) return;
  TWrittenRows& Pool = *MbrPtrPool;
  if (MbrBlnPlanned) {
    const std::vector<int>& DyaNdxPairs = MbrDyaDyaNdxPlannedAgain[static_cast<std::size_t>(NdxClass)];
    for (std::size_t NdxPair = 0; NdxPair + 1 < DyaNdxPairs.size(); NdxPair += 2) {
      CopyRowInto(Pool, DyaNdxPairs[NdxPair], Pool, DyaNdxPairs[NdxPair + 1]);
    }
    return;
  }
  const std::size_t NdxAt = static_cast<std::size_t>(NdxClass);
  const int NdxLeft = MbrDyaClasses[NdxAt].MbrNdxHeld - MbrDyaNdxHeldOut[NdxAt];
  const int NdxOffset = static_cast<int>(MbrLngOffset);
  for (std::size_t NdxAgain = 0; NdxAgain < MbrDyaNdxAgain.size(); ++NdxAgain) {
    CopyRowInto(Pool, NdxOffset + MbrDyaNdxAgain[NdxAgain], Pool, NdxOffset + NdxLeft + static_cast<int>(NdxAgain));
  }
  MbrDyaNdxSlots = std::vector<int>();
  MbrDyaNdxAgain = std::vector<int>();
}

void TStreamedMix::DrawStaged() {
  const std::size_t NdxClass = static_cast<std::size_t>(MbrNdxReading);
  const int NdxHeld = MbrDyaClasses[NdxClass].MbrNdxHeld;
  const TWrittenRows& Stage = *MbrDyaPtrStages[NdxClass];
  assert(Stage.Slots() >= NdxHeld || Stage.Inputs() + Stage.Outputs() + (Stage.Labelled() ? 1 : 0) == 0);
  ResolveOne(MbrNdxReading, NdxHeld);
  DrawInOrder(MbrNdxReading, NdxHeld);
  if (MbrIntStop != STOP_NONE) return;
  TWrittenRows& Pool = *MbrPtrPool;
  for (int NdxRow = 0; NdxRow < NdxHeld; ++NdxRow) {
    const int NdxSlot = MbrDyaNdxSlots[static_cast<std::size_t>(NdxRow)];
    if (NdxSlot >= 0) CopyRowInto(Stage, NdxRow, Pool, NdxSlot);
  }
  CopyAgain(MbrNdxReading);
}

void TStreamedMix::DrawAllStaged() {
  const std::size_t NdxClasses = static_cast<std::size_t>(MbrNdxClasses);
  std::vector<std::vector<int>> DyaDyaNdxSlots(NdxClasses);
  std::vector<std::vector<int>> DyaDyaNdxAgain(NdxClasses);
  std::vector<int*> DyaPtrNdxSlots(NdxClasses);
  std::vector<int*> DyaPtrNdxAgain(NdxClasses);
  for (std::size_t NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    DyaDyaNdxSlots[NdxClass].resize(static_cast<std::size_t>(MbrDyaClasses[NdxClass].MbrNdxHeld));
    DyaPtrNdxSlots[NdxClass] = DyaDyaNdxSlots[NdxClass].data();
    const int NdxLeft = MbrDyaClasses[NdxClass].MbrNdxHeld - MbrDyaNdxHeldOut[NdxClass];
    DyaDyaNdxAgain[NdxClass].resize(2 * static_cast<std::size_t>(std::max(0, MbrDyaNdxRows[NdxClass] - NdxLeft)));
    DyaPtrNdxAgain[NdxClass] = DyaDyaNdxAgain[NdxClass].data();
  }
  MbrNdxMix = TDataManip::PlanMix(MbrNdxClasses, MbrDyaClasses.data(), MbrDyaNdxRows.data(), Options(),
                                  DyaPtrNdxSlots.data(), DyaPtrNdxAgain.data(), &MbrNdxRest);
  if (!MakePool(MbrDyaHeadersRead[0], static_cast<long long>(MbrNdxMix) + MbrNdxRest)) throw std::bad_alloc();
  TWrittenRows& Pool = *MbrPtrPool;
  for (std::size_t NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    const TWrittenRows& Stage = *MbrDyaPtrStages[NdxClass];
    const std::vector<int>& DyaNdxSlots = DyaDyaNdxSlots[NdxClass];
    for (std::size_t NdxRow = 0; NdxRow < DyaNdxSlots.size(); ++NdxRow) {
      const int NdxSlot = DyaNdxSlots[NdxRow];
      if (NdxSlot == -1) continue;
      CopyRowInto(Stage, static_cast<int>(NdxRow), Pool, NdxSlot >= 0 ? NdxSlot : MbrNdxMix + (-2 - NdxSlot));
    }
    MbrDyaPtrStages[NdxClass].reset();
    const std::vector<int>& DyaNdxPairs = DyaDyaNdxAgain[NdxClass];
    for (std::size_t NdxPair = 0; NdxPair + 1 < DyaNdxPairs.size(); NdxPair += 2) {
      CopyRowInto(Pool, DyaNdxPairs[NdxPair], Pool, DyaNdxPairs[NdxPair + 1]);
    }
  }
}

int TStreamedMix::Finish() {
  assert(MbrNdxReading == (MbrNdxClasses > 0 ? MbrNdxClasses : 0));
  std::vector<int> DyaNdxHeld;
  for (const TDataManip::TMixClass& Class : MbrDyaClasses) DyaNdxHeld.push_back(Class.MbrNdxHeld);
  ResolveAll(DyaNdxHeld);
  TDataManip::RefuseMix(Refusal());
  if (MbrIntStop == STOP_NO_MEMORY) throw std::bad_alloc();
  // Every other reason to stop drawing fails the checks, unless a file
  // changed between its header's two readings.
  if (MbrIntStop != STOP_NONE) return FINISH_CHANGED;
  if (MbrBlnNeedsAll && MbrIntStrategy == STRATEGY_STREAMED) {
    DrawAllStaged();
    return FINISH_DONE;
  }
  // Planned ahead, the rows already stand in their result slots.
  if (MbrBlnPlanned) return FINISH_DONE;

  // The pool holds each class's drawn rows, then its rest rows; the pools'
  // shuffles, the mix's and then the rest's, send them to their slots.
  long long LngMix = 0;
  long long LngRest = 0;
  for (int NdxClass = 0; NdxClass < MbrNdxClasses; ++NdxClass) {
    const std::size_t NdxAt = static_cast<std::size_t>(NdxClass);
    LngMix += MbrDyaNdxRows[NdxAt];
    LngRest += TDataManip::RestRowsOf(DyaNdxHeld[NdxAt], MbrDyaNdxHeldOut[NdxAt], MbrDyaNdxRows[NdxAt], MbrRequest.MbrIntRest);
  }
  MbrNdxMix = static_cast<int>(LngMix);
  MbrNdxRest = static_cast<int>(LngRest);
  // An empty mix of classes of unknown size made no pool.
  if (MbrPtrPool == nullptr && !MakePool(MbrDyaHeadersRead[0], 0)) throw std::bad_alloc();
  assert(LngMix + LngRest == MbrPtrPool->Slots());
  std::vector<int> DyaNdxMix(static_cast<std::size_t>(MbrNdxMix));
  std::vector<int> DyaNdxRest(static_cast<std::size_t>(MbrNdxRest));
  TDataManip::ShufflePermutation(MbrNdxMix, DyaNdxMix.data());
  TDataManip::ShufflePermutation(MbrNdxRest, DyaNdxRest.data());
  if (MbrNdxRest == 0) {
    MbrPtrPool->PermuteSlots(DyaNdxMix.data());
    return FINISH_DONE;
  }
  std::vector<int> DyaNdxTo;
  DyaNdxTo.reserve(static_cast<std::size_t>(LngMix + LngRest));
  int NdxMixAt = 0;
  int NdxRestAt = 0;
  for (int NdxClass = 0; NdxClass < MbrNdxClasses; ++NdxClass) {
    const std::size_t NdxAt = static_cast<std::size_t>(NdxClass);
    for (int NdxPlace = 0; NdxPlace < MbrDyaNdxRows[NdxAt]; ++NdxPlace) {
      DyaNdxTo.push_back(DyaNdxMix[static_cast<std::size_t>(NdxMixAt++)]);
    }
    const int NdxRest = TDataManip::RestRowsOf(DyaNdxHeld[NdxAt], MbrDyaNdxHeldOut[NdxAt], MbrDyaNdxRows[NdxAt], MbrRequest.MbrIntRest);
    for (int NdxPlace = 0; NdxPlace < NdxRest; ++NdxPlace) {
      DyaNdxTo.push_back(MbrNdxMix + DyaNdxRest[static_cast<std::size_t>(NdxRestAt++)]);
    }
  }
  MbrPtrPool->PermuteSlots(DyaNdxTo.data());
  return FINISH_DONE;
}

TDataManip::TMixRefusal TStreamedMix::Refusal() const {
  TDataManip::TMixRefusal Refused =
      TDataManip::ExamineMix(MbrNdxClasses, MbrDyaClasses.data(), MbrDyaNdxRows.data(), Options());
  // A count above what an int counts is held as the largest int: the sum
  // asked is told.
  if (MbrLngAsked > INT_MAX) {
    if (Refused.MbrIntRule == TDataManip::MIX_ACCEPTED) Refused = {TDataManip::MIX_TOO_MANY_ROWS, -1, MbrLngAsked};
    if (Refused.MbrIntRule == TDataManip::MIX_TOO_MANY_ROWS) Refused.MbrLngCount = std::max(Refused.MbrLngCount, MbrLngAsked);
  }
  return Refused;
}

int TStreamedMix::ColumnsDifferAt() const {
  for (std::size_t NdxClass = 1; NdxClass < MbrDyaBlnColumns.size(); ++NdxClass) {
    if (MbrDyaBlnColumns[NdxClass] != MbrDyaBlnColumns[0] || MbrDyaStrColumns[NdxClass] != MbrDyaStrColumns[0]) {
      return static_cast<int>(NdxClass);
    }
  }
  return -1;
}

const char* TStreamedMix::ColumnsOf(int NdxClass) const {
  assert(NdxClass >= 0 && NdxClass < MbrNdxReading);
  const std::size_t NdxAt = static_cast<std::size_t>(NdxClass);
  return MbrDyaBlnColumns[NdxAt] ? MbrDyaStrColumns[NdxAt].c_str() : nullptr;
}

void TStreamedMix::NoteColumns() {
  // Names that one class file notes and another does not (or notes
  // otherwise) would name the other's columns wrongly: the mix notes none.
  // Both strategies note them here, from the files as read, so that they
  // give the same bytes. A note that the pool cannot carry leaves it none.
  MbrPtrPool->SetColumnNames(ColumnsDifferAt() < 0 && MbrNdxReading > 0 ? ColumnsOf(0) : nullptr);
}

int TStreamedMix::Save(TWriteBytes FunWrite, void* PtrContext, int* PtrIntReason, TRowProgressHook Progress) {
  assert(MbrPtrPool != nullptr);
  NoteColumns();
  return TRowWriter::SaveWrittenRows(FunWrite, PtrContext, MbrPtrPool.get(), 0, MbrNdxMix, PtrIntReason, Progress);
}

int TStreamedMix::SaveRest(TWriteBytes FunWrite, void* PtrContext, int* PtrIntReason, TRowProgressHook Progress) {
  assert(MbrPtrPool != nullptr);
  NoteColumns();
  return TRowWriter::SaveWrittenRows(FunWrite, PtrContext, MbrPtrPool.get(), MbrNdxMix, MbrNdxRest, PtrIntReason,
                                     Progress);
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

int TStreamedMix::ResultRows() const { return MbrPtrPool != nullptr ? MbrNdxMix : 0; }

int TStreamedMix::RestRows() const { return MbrPtrPool != nullptr ? MbrNdxRest : 0; }
