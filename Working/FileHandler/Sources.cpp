// The character sources: positions, sizes and places of their bytes, and
// the block source's refills.

#include "Working/FileHandler/Sources.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace FileHandler {

// Turns byte positions into lines and columns, and feeds bytes from streams and memory to a
// reader. Places are found by running CountLines over the bytes before a position and handing the
// tally to PlaceOf. The stream source works on the stream's buffer directly, while the block
// source reads ahead through Refill, so its own pointers, not the buffer's position, say what has
// been delivered. Stream and buffer positions can be recounted from the start; a counting block
// source keeps a running tally and can place just what it still holds. Consumed() and Tell() are
// derived from the block pointers, so they must be taken before those pointers move.
void CountLines(const char* PtrBegin, std::size_t NdxSize, long long LngBegin, TLineCount* PtrCount) {
  if (NdxSize == 0) return;
  const char* const PtrEnd = PtrBegin + NdxSize;
  for (const char* PtrChr = PtrBegin;
       (PtrChr = static_cast<const char*>(std::memchr(PtrChr, '\n', static_cast<std::size_t>(PtrEnd - PtrChr)))) !=
       nullptr;
       ++PtrChr) {
    ++PtrCount->LngEnds;
    PtrCount->LngLineStart = LngBegin + (PtrChr - PtrBegin) + 1;
  }
}

void PlaceOf(const TLineCount& Count, long long LngPosition, int* PtrNdxLine, int* PtrNdxColumn) {
  *PtrNdxLine = static_cast<int>(std::min<long long>(Count.LngEnds + 1, std::numeric_limits<int>::max()));
  *PtrNdxColumn = static_cast<int>(
      std::min<long long>(LngPosition - Count.LngLineStart + 1, std::numeric_limits<int>::max()));
}

bool LocateInStreamBuffer(std::streambuf* PtrBuffer, long long LngPosition, int* PtrNdxLine,
                          int* PtrNdxColumn) {
  if (PtrBuffer == nullptr || LngPosition < 0) return false;
  const long long LngHere =
      static_cast<long long>(PtrBuffer->pubseekoff(0, std::ios_base::cur, std::ios_base::in));
  // The present position is asked for first, so a buffer that cannot tell it is left unmoved. On
  // failure the line and column are not written.
  if (LngHere < 0 || PtrBuffer->pubseekpos(0, std::ios_base::in) == std::streampos(-1)) return false;
  TLineCount Count;
  char DyaChrBlock[1 << 14];
  long long LngDone = 0;
  while (LngDone < LngPosition) {
    // The last read is cut short so that no byte at or after the position is counted: for position
    // 20000 the reads ask for 16384 and then 3616 bytes.
    const std::streamsize NdxWanted = static_cast<std::streamsize>(
        std::min<long long>(static_cast<long long>(sizeof DyaChrBlock), LngPosition - LngDone));
    const std::streamsize NdxGot = PtrBuffer->sgetn(DyaChrBlock, NdxWanted);
    // A position past the end is not an error here: it is placed on the last line, at a column
    // beyond that line's bytes.
    if (NdxGot <= 0) break;
    CountLines(DyaChrBlock, static_cast<std::size_t>(NdxGot), LngDone, &Count);
    LngDone += NdxGot;
  }
  PtrBuffer->pubseekpos(LngHere, std::ios_base::in);
  PlaceOf(Count, LngPosition, PtrNdxLine, PtrNdxColumn);
  return true;
}

long long TStreamSource::Tell() {
  if (MbrPtrBuffer == nullptr) return -1;
  return static_cast<long long>(MbrPtrBuffer->pubseekoff(0, std::ios_base::cur, std::ios_base::in));
}

// The bytes before the one looked at are got and put back. Where the
// stream's buffer holds them all, putting back is certain; elsewhere the
// buffer goes back to where it stood, or, where it cannot be positioned,
// puts the bytes back itself (as the standard buffers do).
int TStreamSource::PeekAt(int NdxAhead) {
  // Peek also makes the buffer fill itself where it stands empty, so that in_avail below can
  // report bytes held in memory.
  if (MbrPtrBuffer == nullptr || Peek() == CHR_END) return CHR_END;
  constexpr int CHR_EOF = std::char_traits<char>::eof();
  // Strictly more than NdxAhead, because the byte looked at must be held as well as those stepped
  // over: looking 2 ahead needs 3 bytes.
  const bool BlnHeld = MbrPtrBuffer->in_avail() > NdxAhead;
  const std::streampos LngHere =
      BlnHeld ? std::streampos(-1) : MbrPtrBuffer->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
  // Counts the bytes really got, so that an input ending early has just those put back. The buffer
  // is called directly rather than through Get, which leaves MbrLngConsumed as it was.
  int NdxGot = 0;
  while (NdxGot < NdxAhead && MbrPtrBuffer->sbumpc() != CHR_EOF) ++NdxGot;
  const int ChrAhead = NdxGot == NdxAhead ? MbrPtrBuffer->sgetc() : CHR_EOF;
  if (LngHere != std::streampos(-1)) {
    MbrPtrBuffer->pubseekpos(LngHere, std::ios_base::in);
  } else {
    for (; NdxGot > 0; --NdxGot) MbrPtrBuffer->sungetc();
  }
  return ChrAhead == CHR_EOF ? CHR_END : ChrAhead;
}

bool TStreamSource::Seek(long long LngPosition) {
  if (MbrPtrBuffer == nullptr) return false;
  return MbrPtrBuffer->pubseekpos(LngPosition, std::ios_base::in) != std::streampos(-1);
}

long long TStreamSource::Size() {
  const long long LngHere = Tell();
  if (LngHere < 0) return -1;
  const long long LngEnd =
      static_cast<long long>(MbrPtrBuffer->pubseekoff(0, std::ios_base::end, std::ios_base::in));
  // Asking for the end moved the buffer, so it must go back before the next Get.
  Seek(LngHere);
  return LngEnd;
}

bool TStreamSource::Locate(long long LngPosition, int* PtrNdxLine, int* PtrNdxColumn) {
  return LocateInStreamBuffer(MbrPtrBuffer, LngPosition, PtrNdxLine, PtrNdxColumn);
}

// A block size of 0 is raised to 1, since a read of no bytes would look like the end of the
// stream. The three pointers start out equal, an empty block, so the first Get or Peek refills.
// MbrPtrOrigin is computed from MbrDyaChrBlock, which therefore has to stay declared before it.
TBlockSource::TBlockSource(std::istream& In, std::size_t NdxBlock, bool BlnCountLines)
    : MbrPtrStream(&In),
      MbrPtrBuffer(In.good() ? In.rdbuf() : nullptr),
      MbrDyaChrBlock(new char[std::max<std::size_t>(NdxBlock, 1) + NDX_KEPT]()),
      MbrNdxBlock(std::max<std::size_t>(NdxBlock, 1)),
      MbrPtrOrigin(MbrDyaChrBlock.get() + NDX_KEPT),
      MbrPtrNext(MbrPtrOrigin),
      MbrPtrEnd(MbrPtrOrigin),
      MbrLngOriginConsumed(0),
      MbrLngOriginPosition(-1),
      MbrBlnCountLines(BlnCountLines),
      MbrNdxPrevious(0),
      MbrLngHeldPosition(0),
      MbrLngHeldLines(0),
      MbrLngHeldLineStart(0),
      MbrLngBeyond(0) {
  if (MbrPtrBuffer != nullptr) {
    // A counting source never asks the stream for its position. Otherwise a stream that cannot
    // tell it leaves -1 here, and Tell() then stays at -1 from block to block.
    MbrLngOriginPosition =
        BlnCountLines ? 0
                      : static_cast<long long>(MbrPtrBuffer->pubseekoff(0, std::ios_base::cur, std::ios_base::in));
  }
}

bool TBlockSource::Refill() {
  if (MbrPtrBuffer == nullptr) return false;
  // The bytes delivered last stay in front of the new block for Unget and
  // PeekAt (before the first block, zeros that are never delivered).
  char DyaChrKept[NDX_KEPT];
  // Copied out before the read, which may overwrite them. With a block of a single byte, one of
  // the two comes from the bytes kept in front of it.
  std::memcpy(DyaChrKept, MbrPtrEnd - NDX_KEPT, NDX_KEPT);
  const long long LngConsumed = Consumed();
  const long long LngPosition = Tell();
  if (MbrBlnCountLines) {
    if (MbrPtrEnd == MbrPtrOrigin) {
      // Nothing delivered yet (or since a rewind): nothing to keep.
      const std::streamsize NdxGot =
          MbrPtrBuffer->sgetn(MbrDyaChrBlock.get() + NDX_KEPT, static_cast<std::streamsize>(MbrNdxBlock));
      if (NdxGot <= 0) return false;
      MbrPtrOrigin = MbrDyaChrBlock.get() + NDX_KEPT;
      MbrPtrNext = MbrPtrOrigin;
      MbrPtrEnd = MbrPtrOrigin + NdxGot;
      MbrLngOriginConsumed = LngConsumed;
      MbrLngOriginPosition = LngPosition;
      MbrLngHeldPosition = LngPosition;
      return true;
    }
    if (MbrDyaChrPrevious == nullptr) MbrDyaChrPrevious.reset(new char[MbrNdxBlock + NDX_KEPT]());
    // The block read next goes where the previous one was, whose line ends
    // are counted first; they count only once the read succeeds.
    TLineCount Count{MbrLngHeldLines, MbrLngHeldLineStart};
    CountLines(MbrDyaChrPrevious.get() + NDX_KEPT, MbrNdxPrevious, MbrLngHeldPosition, &Count);
    const std::streamsize NdxGot =
        MbrPtrBuffer->sgetn(MbrDyaChrPrevious.get() + NDX_KEPT, static_cast<std::streamsize>(MbrNdxBlock));
    // Pointers, positions and tally are still those of the last block, so places in it can be told
    // after the end is reached.
    if (NdxGot <= 0) return false;
    MbrLngHeldLines = Count.LngEnds;
    MbrLngHeldLineStart = Count.LngLineStart;
    // MbrPtrOrigin lies in MbrDyaChrBlock here, which becomes the previous block.
    MbrLngHeldPosition = MbrLngOriginPosition;
    // With blocks of 4 bytes, the third refill counts bytes 0 to 3 into the tally, moves the held
    // position from 0 to 4 and starts the new block at 8. The length must be taken before
    // TakeBlock resets the pointers.
    MbrNdxPrevious = static_cast<std::size_t>(MbrPtrEnd - MbrPtrOrigin);
    // The new bytes were read into the other buffer, and TakeBlock works on MbrDyaChrBlock, so the
    // swap has to come first.
    MbrDyaChrBlock.swap(MbrDyaChrPrevious);
    TakeBlock(NdxGot, DyaChrKept, LngConsumed, LngPosition);
    return true;
  }
  const std::streamsize NdxGot =
      MbrPtrBuffer->sgetn(MbrDyaChrBlock.get() + NDX_KEPT, static_cast<std::streamsize>(MbrNdxBlock));
  if (NdxGot <= 0) return false;
  TakeBlock(NdxGot, DyaChrKept, LngConsumed, LngPosition);
  return true;
}

int TBlockSource::PeekAcross(int NdxAhead) {
  int NdxGot = 0;
  while (NdxGot < NdxAhead && Get() != CHR_END) ++NdxGot;
  const int ChrAhead = NdxGot == NdxAhead ? Peek() : CHR_END;
  // May step back in front of MbrPtrOrigin into the kept bytes. With one byte left and NdxAhead 2,
  // the second Get refills, and going back 2 ends one byte before the new block. NdxAhead must
  // therefore not exceed NDX_KEPT.
  MbrPtrNext -= NdxGot;
  return ChrAhead;
}

void TBlockSource::TakeBlock(std::streamsize NdxGot, const char* DyaChrKept, long long LngConsumed,
                             long long LngPosition) {
  char* const PtrData = MbrDyaChrBlock.get() + NDX_KEPT;
  std::memcpy(MbrDyaChrBlock.get(), DyaChrKept, NDX_KEPT);
  MbrPtrOrigin = PtrData;
  MbrPtrNext = PtrData;
  MbrPtrEnd = PtrData + NdxGot;
  MbrLngOriginConsumed = LngConsumed;
  MbrLngOriginPosition = LngPosition;
}

bool TBlockSource::Seek(long long LngPosition) {
  if (MbrPtrBuffer == nullptr) return false;
  if (MbrBlnCountLines) return SeekCounted(LngPosition);
  if (MbrPtrBuffer->pubseekpos(LngPosition, std::ios_base::in) == std::streampos(-1)) return false;
  // Taken while the old pointers still stand. After 10 bytes consumed, a seek to 500 leaves
  // Consumed() at 10 and Tell() at 500.
  MbrLngOriginConsumed = Consumed();
  MbrPtrOrigin = MbrDyaChrBlock.get() + NDX_KEPT;
  MbrPtrNext = MbrPtrOrigin;
  // An empty block makes the next Get or Peek read from the new position.
  MbrPtrEnd = MbrPtrOrigin;
  MbrLngOriginPosition = LngPosition;
  return true;
}

bool TBlockSource::SeekCounted(long long LngPosition) {
  if (LngPosition < 0) return false;
  const long long LngConsumed = Consumed();
  if (LngPosition < MbrLngOriginPosition) {
    // Back before the present block: the stream starts again.
    if (MbrPtrBuffer->pubseekpos(0, std::ios_base::in) == std::streampos(-1)) return false;
    MbrPtrOrigin = MbrDyaChrBlock.get() + NDX_KEPT;
    MbrPtrNext = MbrPtrOrigin;
    MbrPtrEnd = MbrPtrOrigin;
    MbrLngOriginPosition = 0;
    // The lines will be counted again from the start, so the old tally must go, or they would
    // count twice.
    MbrNdxPrevious = 0;
    MbrLngHeldPosition = 0;
    MbrLngHeldLines = 0;
    MbrLngHeldLineStart = 0;
  }
  // Cleared before any refill, because Refill takes Tell(), which includes it, as the new block's
  // position.
  MbrLngBeyond = 0;
  // Forward by reading on, each block's lines counted as it passes.
  while (MbrLngOriginPosition + (MbrPtrEnd - MbrPtrOrigin) < LngPosition) {
    // Refill takes Consumed() and Tell() as the start of the new block, so the present one must
    // first count as used up.
    MbrPtrNext = MbrPtrEnd;
    if (!Refill()) {
      // Going past the end still succeeds: in a stream of 12 bytes, a seek to 20 stops at the end
      // with 8 beyond, and Tell() gives 20.
      MbrLngBeyond = LngPosition - (MbrLngOriginPosition + (MbrPtrEnd - MbrPtrOrigin));
      break;
    }
  }
  MbrPtrNext = MbrPtrOrigin + std::min<long long>(LngPosition - MbrLngOriginPosition, MbrPtrEnd - MbrPtrOrigin);
  // Seek keeps the count of bytes consumed.
  MbrLngOriginConsumed = LngConsumed - (MbrPtrNext - MbrPtrOrigin);
  return true;
}

long long TBlockSource::Size() {
  if (MbrBlnCountLines || MbrPtrBuffer == nullptr || Tell() < 0) return -1;
  // The buffer stands at the end of the block read last, not at Tell().
  const long long LngRead =
      static_cast<long long>(MbrPtrBuffer->pubseekoff(0, std::ios_base::cur, std::ios_base::in));
  if (LngRead < 0) return -1;
  const long long LngEnd =
      static_cast<long long>(MbrPtrBuffer->pubseekoff(0, std::ios_base::end, std::ios_base::in));
  // The next Refill reads on from here, so the read-ahead position is restored, not the delivered
  // one.
  MbrPtrBuffer->pubseekpos(LngRead, std::ios_base::in);
  return LngEnd;
}

bool TBlockSource::Locate(long long LngPosition, int* PtrNdxLine, int* PtrNdxColumn) {
  if (MbrBlnCountLines) return LocateCounted(LngPosition, PtrNdxLine, PtrNdxColumn);
  return LocateInStreamBuffer(MbrPtrBuffer, LngPosition, PtrNdxLine, PtrNdxColumn);
}

bool TBlockSource::LocateCounted(long long LngPosition, int* PtrNdxLine, int* PtrNdxColumn) const {
  // The line ends before the held bytes are known as a total alone, so an earlier place cannot be
  // told.
  if (LngPosition < MbrLngHeldPosition) return false;
  TLineCount Count{MbrLngHeldLines, MbrLngHeldLineStart};
  // The bytes held, in two runs: the previous block (when there is one) and
  // the present one, each counted up to the place.
  auto CountRun = [&](const char* PtrBegin, long long LngBegin, long long LngSize) {
    // Negative when the place lies before this run, which then adds nothing: with runs from 4 and
    // 8 and position 6, the first gives 2 bytes and the second none.
    const long long LngUpTo = std::min(LngSize, LngPosition - LngBegin);
    if (LngUpTo > 0) CountLines(PtrBegin, static_cast<std::size_t>(LngUpTo), LngBegin, &Count);
  };
  if (MbrLngHeldPosition < MbrLngOriginPosition && MbrDyaChrPrevious != nullptr) {
    CountRun(MbrDyaChrPrevious.get() + NDX_KEPT, MbrLngHeldPosition, static_cast<long long>(MbrNdxPrevious));
  }
  CountRun(MbrPtrOrigin, MbrLngOriginPosition, MbrPtrEnd - MbrPtrOrigin);
  PlaceOf(Count, LngPosition, PtrNdxLine, PtrNdxColumn);
  return true;
}

bool TBufferSource::Seek(long long LngPosition) {
  // The position just past the last byte is accepted; Get there delivers CHR_END.
  if (LngPosition < 0 || LngPosition > MbrPtrEnd - MbrPtrBegin) return false;
  MbrPtrNext = MbrPtrBegin + LngPosition;
  return true;
}

bool TBufferSource::Locate(long long LngPosition, int* PtrNdxLine, int* PtrNdxColumn) const {
  if (LngPosition < 0 || LngPosition > MbrPtrEnd - MbrPtrBegin) return false;
  TLineCount Count;
  // Counts from the start of the memory on each call, whatever has been consumed, so the cost
  // grows with the position.
  CountLines(MbrPtrBegin, static_cast<std::size_t>(LngPosition), 0, &Count);
  PlaceOf(Count, LngPosition, PtrNdxLine, PtrNdxColumn);
  return true;
}

}  // namespace FileHandler
