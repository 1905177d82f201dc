// The window source: a stream read block by block into a buffer that the
// reader and the threads ahead of it share, and the next window read into
// a buffer of its own meanwhile.

#include "Working/FileHandler/WindowSource.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

namespace FileHandler {

TWindowSource::TWindowSource(std::istream& In, std::size_t NdxBlock, bool BlnCountLines, const TPlan& Plan,
                             const TInputBuffer* PtrFile)
    : MbrPlan(Plan),
      MbrPtrStream(&In),
      MbrPtrBuffer(In.good() ? In.rdbuf() : nullptr),
      MbrNdxBlock(std::max<std::size_t>(NdxBlock, 1)),
      MbrBlnCountLines(BlnCountLines),
      MbrLngOrigin(-1),
      MbrNdxCapacity(0),
      MbrPtrBegin(nullptr),
      MbrLngBase(0),
      MbrNdxHave(0),
      MbrBlnEnded(MbrPtrBuffer == nullptr),
      MbrPtrNext(nullptr),
      MbrPtrLimit(nullptr),
      MbrLngRun(0),
      MbrLngCountedTo(0),
      MbrPtrFile(In.good() && !BlnCountLines ? PtrFile : nullptr) {
  // Two blocks and the bytes kept before them, to begin with.
  MbrNdxCapacity = 2 * MbrNdxBlock + NDX_KEPT;
  MbrDyaChrData.reset(new char[MbrNdxCapacity]);
  MbrPtrBegin = MbrDyaChrData.get();
  MbrPtrNext = MbrPtrBegin;
  MbrPtrLimit = MbrPtrBegin;
  if (MbrPtrBuffer != nullptr) {
    MbrLngOrigin = BlnCountLines
                       ? 0
                       : static_cast<long long>(MbrPtrBuffer->pubseekoff(0, std::ios_base::cur, std::ios_base::in));
  }
}

long long TWindowSource::HeldStart() const {
  return MbrLngRun > 0 ? (MbrLngRun - 1) * static_cast<long long>(MbrNdxBlock) : 0;
}

long long TWindowSource::KeptFrom() const {
  const long long LngKept = std::max(MbrLngBase, Consumed() - static_cast<long long>(NDX_KEPT));
  return MbrBlnCountLines ? std::max(MbrLngBase, std::min(LngKept, MbrLngCountedTo)) : LngKept;
}

void TWindowSource::SetLimit() {
  const long long LngEnd = std::min<long long>(RunEnd(), MbrLngBase + static_cast<long long>(MbrNdxHave));
  MbrPtrLimit = MbrPtrBegin + (LngEnd - MbrLngBase);
}

bool TWindowSource::NextRun() {
  for (;;) {
    // A read may have brought the rest of the present block.
    if (MbrPtrNext < MbrPtrLimit) return true;
    const long long LngLimit = MbrLngBase + (MbrPtrLimit - MbrPtrBegin);
    const long long LngHave = MbrLngBase + static_cast<long long>(MbrNdxHave);
    if (LngLimit < LngHave) {
      // The next block is in memory: the reader moves into it.
      if (LngLimit == RunEnd()) ++MbrLngRun;
      SetLimit();
      continue;
    }
    if (MbrPtrFailure != nullptr) std::rethrow_exception(MbrPtrFailure);
    if (MbrBlnEnded) return false;
    ReadBlock();
  }
}

int TWindowSource::PeekAcross(int NdxAhead) {
  int NdxGot = 0;
  while (NdxGot < NdxAhead && Get() != CHR_END) ++NdxGot;
  const int ChrAhead = NdxGot == NdxAhead ? Peek() : CHR_END;
  MbrPtrNext -= NdxGot;
  return ChrAhead;
}

long long TWindowSource::Size() {
  if (MbrBlnCountLines || MbrPtrBuffer == nullptr || Tell() < 0) return -1;
  // The stream stands where it was read to, ahead of Tell().
  const long long LngRead =
      static_cast<long long>(MbrPtrBuffer->pubseekoff(0, std::ios_base::cur, std::ios_base::in));
  if (LngRead < 0) return -1;
  const long long LngEnd = static_cast<long long>(MbrPtrBuffer->pubseekoff(0, std::ios_base::end, std::ios_base::in));
  MbrPtrBuffer->pubseekpos(LngRead, std::ios_base::in);
  return LngEnd;
}

bool TWindowSource::Locate(long long LngPosition, int* PtrNdxLine, int* PtrNdxColumn) {
  if (!MbrBlnCountLines) return LocateInStreamBuffer(MbrPtrBuffer, LngPosition, PtrNdxLine, PtrNdxColumn);
  // As the block source that counts lines: only within the present block
  // and the one before it (the places of errors the reader meets are never
  // before the bytes counted).
  if (LngPosition < HeldStart() || LngPosition < MbrLngCountedTo) return false;
  const TLineCount Count = LinesBefore(std::min(LngPosition, MbrLngBase + static_cast<long long>(MbrNdxHave)));
  PlaceOf(Count, LngPosition, PtrNdxLine, PtrNdxColumn);
  return true;
}

TLineCount TWindowSource::LinesBefore(long long LngTo) const {
  assert(LngTo >= MbrLngCountedTo && LngTo <= MbrLngBase + static_cast<long long>(MbrNdxHave));
  TLineCount Count = MbrCounted;
  if (LngTo > MbrLngCountedTo) {
    CountLines(At(MbrLngCountedTo), static_cast<std::size_t>(LngTo - MbrLngCountedTo), MbrLngCountedTo, &Count);
  }
  return Count;
}

void TWindowSource::MakeRoom(std::size_t NdxBytes) {
  char* const PtrFull = MbrDyaChrData.get() + MbrNdxCapacity;
  if (static_cast<std::size_t>(PtrFull - (MbrPtrBegin + MbrNdxHave)) >= NdxBytes) return;
  if (MbrBlnCountLines) {
    // What is not counted yet stays, unless the room needs it: it is then
    // counted here, up to where the places the reader tells begin.
    const long long LngHave = MbrLngBase + static_cast<long long>(MbrNdxHave);
    const long long LngTo = std::max(MbrLngCountedTo, HeldStart());
    if (LngHave - MbrLngCountedTo + static_cast<long long>(NdxBytes) > static_cast<long long>(MbrNdxCapacity) &&
        LngTo > MbrLngCountedTo) {
      MbrCounted = LinesBefore(LngTo);
      MbrLngCountedTo = LngTo;
    }
  }
  const long long LngKeep = KeptFrom();
  const std::size_t NdxDropped = static_cast<std::size_t>(LngKeep - MbrLngBase);
  const std::size_t NdxKept = MbrNdxHave - NdxDropped;
  const std::ptrdiff_t NdxNext = MbrPtrNext - MbrPtrBegin - static_cast<std::ptrdiff_t>(NdxDropped);
  const std::ptrdiff_t NdxLimit = MbrPtrLimit - MbrPtrBegin - static_cast<std::ptrdiff_t>(NdxDropped);
  if (MbrNdxCapacity - NdxKept >= NdxBytes) {
    std::memmove(MbrDyaChrData.get(), MbrPtrBegin + NdxDropped, NdxKept);
  } else {
    const std::size_t NdxCapacity = std::max(2 * MbrNdxCapacity, NdxKept + NdxBytes);
    std::unique_ptr<char[]> DyaChrLarger(new char[NdxCapacity]);
    std::memcpy(DyaChrLarger.get(), MbrPtrBegin + NdxDropped, NdxKept);
    MbrDyaChrData = std::move(DyaChrLarger);
    MbrNdxCapacity = NdxCapacity;
  }
  MbrPtrBegin = MbrDyaChrData.get();
  MbrLngBase = LngKeep;
  MbrNdxHave = NdxKept;
  MbrPtrNext = MbrPtrBegin + NdxNext;
  MbrPtrLimit = MbrPtrBegin + NdxLimit;
}

bool TWindowSource::ReadBlock() {
  if (MbrBlnEnded || MbrPtrFailure != nullptr) return false;
  if (MbrBlnStreamBehind) {
    // The stream goes on where the blocks read at their positions end.
    MbrPtrBuffer->pubseekpos(MbrLngOrigin + MbrLngBase + static_cast<long long>(MbrNdxHave), std::ios_base::in);
    MbrBlnStreamBehind = false;
  }
  MakeRoom(MbrNdxBlock);
  TAhead Ahead;
  ReadAhead(MbrPtrBegin + MbrNdxHave, 1, &Ahead);
  MbrNdxHave += Ahead.NdxGot;
  if (Ahead.BlnEnded) MbrBlnEnded = true;
  if (Ahead.PtrFailure != nullptr) MbrPtrFailure = Ahead.PtrFailure;
  SetLimit();
  return Ahead.NdxGot > 0;
}

void TWindowSource::Ensure(std::size_t NdxAhead) {
  while (static_cast<std::size_t>(End() - MbrPtrNext) < NdxAhead && ReadBlock()) {
  }
}

void TWindowSource::SkipTo(long long LngConsumed) {
  assert(LngConsumed >= MbrLngBase && LngConsumed <= MbrLngBase + static_cast<long long>(MbrNdxHave));
  MbrPtrNext = MbrPtrBegin + (LngConsumed - MbrLngBase);
  MbrLngRun = std::max(MbrLngRun, LngConsumed / static_cast<long long>(MbrNdxBlock));
  SetLimit();
}

char* TWindowSource::PrepareAhead(int NdxBlocks, std::size_t NdxCarry) {
  if (Exhausted()) return nullptr;
  const std::size_t NdxCapacity = NdxCarry + static_cast<std::size_t>(NdxBlocks) * MbrNdxBlock;
  if (MbrNdxAheadCapacity < NdxCapacity) {
    MbrDyaChrAhead.reset();
    MbrDyaChrAhead.reset(new char[NdxCapacity]);
    MbrNdxAheadCapacity = NdxCapacity;
  }
  MbrNdxCarry = NdxCarry;
  return MbrDyaChrAhead.get() + NdxCarry;
}

void TWindowSource::ReadAhead(char* PtrRoom, int NdxBlocks, TAhead* PtrAhead) {
  TAhead& Ahead = *PtrAhead;
  // One block a call, as the block source reads them: a stream that fails
  // then fails at the same block, and gives the same bytes before it.
  for (int NdxRead = 0; NdxRead < NdxBlocks; ++NdxRead) {
    std::streamsize NdxGot = 0;
    try {
      NdxGot = MbrPtrBuffer->sgetn(PtrRoom + Ahead.NdxGot, static_cast<std::streamsize>(MbrNdxBlock));
    } catch (...) {
      Ahead.PtrFailure = std::current_exception();
      return;
    }
    if (NdxGot <= 0) {
      Ahead.BlnEnded = true;
      return;
    }
    Ahead.NdxGot += static_cast<std::size_t>(NdxGot);
    // A short block is the last one the stream gives, or the last before
    // it fails: the next call tells which, as it does for the block source.
    if (NdxGot < static_cast<std::streamsize>(MbrNdxBlock)) return;
  }
}

void TWindowSource::ReadBlockAt(char* PtrRoom, int NdxAt, TAhead* PtrAhead) const {
  const long long LngAt = MbrLngOrigin + MbrLngBase + static_cast<long long>(MbrNdxHave) +
                          static_cast<long long>(NdxAt) * static_cast<long long>(MbrNdxBlock);
  try {
    PtrAhead->NdxGot = MbrPtrFile->ReadAt(LngAt, PtrRoom + static_cast<std::size_t>(NdxAt) * MbrNdxBlock, MbrNdxBlock);
  } catch (...) {
    PtrAhead->PtrFailure = std::current_exception();
  }
}

TWindowSource::TAhead TWindowSource::Joined(const TAhead* DyaAhead, int NdxBlocks) const {
  // As calls of one block each: a block that fails ends the reads, and so
  // does a short one, after which the next call tells whether the stream
  // ended.
  TAhead Whole;
  for (int NdxAt = 0; NdxAt < NdxBlocks; ++NdxAt) {
    const TAhead& Block = DyaAhead[NdxAt];
    if (Block.PtrFailure != nullptr) {
      Whole.PtrFailure = Block.PtrFailure;
      break;
    }
    if (Block.NdxGot == 0) {
      Whole.BlnEnded = true;
      break;
    }
    Whole.NdxGot += Block.NdxGot;
    if (Block.NdxGot < MbrNdxBlock) {
      if (NdxAt + 1 < NdxBlocks) {
        if (DyaAhead[NdxAt + 1].PtrFailure != nullptr) {
          Whole.PtrFailure = DyaAhead[NdxAt + 1].PtrFailure;
        } else if (DyaAhead[NdxAt + 1].NdxGot == 0) {
          Whole.BlnEnded = true;
        }
      }
      break;
    }
  }
  return Whole;
}

void TWindowSource::SwitchAt(long long LngFrom, const TAhead& Ahead, const TLineCount* PtrCount) {
  assert(LngFrom >= MbrLngBase && LngFrom <= MbrLngBase + static_cast<long long>(MbrNdxHave));
  const char* const PtrFrom = At(LngFrom);
  const std::size_t NdxCarry = static_cast<std::size_t>(End() - PtrFrom);
  char* PtrBegin = nullptr;
  if (NdxCarry <= MbrNdxCarry) {
    // The bytes not yet read go in front of the next window, which then
    // follows them in memory.
    PtrBegin = MbrDyaChrAhead.get() + (MbrNdxCarry - NdxCarry);
    std::memcpy(PtrBegin, PtrFrom, NdxCarry);
    MbrDyaChrData.swap(MbrDyaChrAhead);
    std::swap(MbrNdxCapacity, MbrNdxAheadCapacity);
  } else {
    // More than the room in front of it: both in a buffer of their own.
    const std::size_t NdxCapacity = NdxCarry + Ahead.NdxGot + MbrNdxBlock;
    std::unique_ptr<char[]> DyaChrJoined(new char[NdxCapacity]);
    std::memcpy(DyaChrJoined.get(), PtrFrom, NdxCarry);
    std::memcpy(DyaChrJoined.get() + NdxCarry, MbrDyaChrAhead.get() + MbrNdxCarry, Ahead.NdxGot);
    PtrBegin = DyaChrJoined.get();
    MbrDyaChrData.swap(DyaChrJoined);
    MbrNdxCapacity = NdxCapacity;
  }
  MbrPtrBegin = PtrBegin;
  MbrLngBase = LngFrom;
  MbrNdxHave = NdxCarry + Ahead.NdxGot;
  if (Ahead.BlnEnded) MbrBlnEnded = true;
  if (Ahead.PtrFailure != nullptr) MbrPtrFailure = Ahead.PtrFailure;
  if (MbrBlnCountLines && PtrCount != nullptr) {
    MbrLngCountedTo = LngFrom;
    MbrCounted = *PtrCount;
  }
  MbrPtrNext = MbrPtrBegin;
  MbrLngRun = std::max(MbrLngRun, LngFrom / static_cast<long long>(MbrNdxBlock));
  if (MbrPtrFile != nullptr) MbrBlnStreamBehind = true;
  SetLimit();
}

}  // namespace FileHandler
