#include "apps/source/Data/blendrows/StreamedMix.h"

#include <cassert>
#include <climits>
#include <new>

#include "Working/DataObject/Data.h"
#include "Working/DataTools/DataManip/DataManip.h"
#include "Working/KQmessage/TException.h"

namespace {

[[noreturn]] void Refuse(const char* StrDescription, const char* StrCategory, const char* StrLocation) {
  throw TException(StrDescription, StrCategory, StrLocation, nullptr);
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
      MbrBlnPoolFailed(false) {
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

int TStreamedMix::ReadClass(FileTools& Files, int NdxClass, const char* StrFileName) {
  assert(NdxClass == MbrNdxReading && NdxClass < MbrNdxClasses);
  const int NdxStatus = Files.LoadDataSetRows(StrFileName, &TStreamedMix::Plan, this);
  MbrLngOffset += MbrDyaNdxRows[static_cast<std::size_t>(NdxClass)];
  ++MbrNdxReading;
  return NdxStatus;
}

void TStreamedMix::Plan(void* PtrContext, FileTools::TRowSelection* PtrSelection) {
  static_cast<TStreamedMix*>(PtrContext)->PlanClass(PtrSelection);
}

void TStreamedMix::PlanClass(FileTools::TRowSelection* PtrSelection) {
  TClassShape& Shape = MbrDyaShapes[static_cast<std::size_t>(MbrNdxReading)];
  Shape.MbrBlnPresent = PtrSelection->MbrBlnExpected;
  Shape.MbrNdxHeld = PtrSelection->MbrNdxRows;
  Shape.MbrNdxInputs = PtrSelection->MbrNdxInputs;
  Shape.MbrNdxOutputs = PtrSelection->MbrNdxOutputs;
  if (!MbrBlnDrawing) return;

  // A file that the run cannot use ends the drawing: the run fails.
  auto Stop = [this]() {
    MbrBlnDrawing = false;
    MbrPtrDatPool.reset();
    MbrDyaNdxSlots = std::vector<int>();
  };
  const int NdxWanted = MbrDyaNdxRows[static_cast<std::size_t>(MbrNdxReading)];
  if (PtrSelection->MbrBlnGenerated || !Shape.MbrBlnPresent || NdxWanted > Shape.MbrNdxHeld) return Stop();
  if (MbrNdxReading == 0) {
    // The pool has the first class's shape, as the mix's result has. When it
    // cannot be made the files are still read, so that an error they or the
    // mix would report comes first.
    long long LngTotal = 0;
    for (const int NdxRows : MbrDyaNdxRows) LngTotal += NdxRows;
    try {
      MbrPtrDatPool = std::make_unique<Data>(static_cast<int>(LngTotal), Shape.MbrNdxInputs,
                                             Shape.MbrNdxOutputs, PtrSelection->MbrBlnLabelled);
      MbrPtrDatPool->FillWithZeroRows();
    } catch (const std::bad_alloc&) {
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
  PtrSelection->MbrPtrDatTarget = MbrPtrDatPool.get();
  PtrSelection->MbrDyaNdxSlots = MbrDyaNdxSlots.data();
}

Data* TStreamedMix::Finish() {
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
  assert(MbrBlnDrawing && MbrPtrDatPool != nullptr);

  // The pool's shuffle sends pool row p to result slot DyaNdxSlots[p].
  const int NdxPool = MbrPtrDatPool->MbrNdxRows;
  MbrDyaNdxSlots.resize(static_cast<std::size_t>(NdxPool));
  TDataManip::ShufflePermutation(NdxPool, MbrDyaNdxSlots.data());
  MbrPtrDatPool->PermuteRows(MbrDyaNdxSlots.data());
  MbrDyaNdxSlots = std::vector<int>();
  return MbrPtrDatPool.release();
}
