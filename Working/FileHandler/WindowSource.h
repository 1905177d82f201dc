#ifndef WORKING_FILEHANDLER_WINDOWSOURCE_H
#define WORKING_FILEHANDLER_WINDOWSOURCE_H

// The source of a load read by several threads: a stream read in blocks,
// as TBlockSource reads it, into one buffer that holds the bytes ahead of
// the reader as well, so that threads parse them side by side (ParallelRows.h)
// while the stream's next bytes are read behind them. Internal to the
// library.

#include <cstddef>
#include <exception>
#include <istream>
#include <memory>

#include "Working/FileHandler/Decompress.h"
#include "Working/FileHandler/Sources.h"

namespace FileHandler {

// To the reader it is the block source of the same stream and block size:
// the stream is read by sgetn calls of one block each, in the same order,
// so that a stream that fails (damaged compressed data) fails at the same
// block; the bytes at hand (Here to Limit) end where that source's blocks
// end, and it moves on to the next block at the same reads (Get, Peek and
// PeekAt at a block's end); positions, sizes and places (Tell, Size,
// Locate) are its, and so, with BlnCountLines, is the stretch within which
// a place can be told: the present block and the one before it. A failure
// to read comes where the reader needs the block that failed, not where it
// was read ahead.
//
// Beside that, the bytes ahead of the reader lie in memory from Here() to
// End(), and more of them are read in blocks: at once (Ensure), or by
// another thread into room made beforehand (PrepareAhead, ReadAhead,
// TakeAhead), while other threads parse the bytes before the room.
class TWindowSource {
 public:
  // How the rows are read by several threads: NdxThreads of them (1: in
  // order, on the caller's thread), each taking pieces of about NdxChunk
  // bytes, out of windows of NdxWindow bytes read ahead.
  struct TPlan {
    int NdxThreads = 1;
    std::size_t NdxChunk = 1 << 16;
    std::size_t NdxWindow = 1 << 22;
  };

  // PtrFile, when given, is the buffer of In, of a plain file read at
  // positions (TInputBuffer::FilePositions): the windows ahead are then read
  // block by block at their positions, several blocks side by side.
  TWindowSource(std::istream& In, std::size_t NdxBlock, bool BlnCountLines, const TPlan& Plan,
                const TInputBuffer* PtrFile = nullptr);
  TWindowSource(const TWindowSource&) = delete;
  TWindowSource& operator=(const TWindowSource&) = delete;

  // The interface of every source (Sources.h), as TBlockSource has it.
  int Get() {
    if (MbrPtrNext == MbrPtrLimit && !NextRun()) return CHR_END;
    return static_cast<unsigned char>(*MbrPtrNext++);
  }
  int Peek() {
    if (MbrPtrNext == MbrPtrLimit && !NextRun()) return CHR_END;
    return static_cast<unsigned char>(*MbrPtrNext);
  }
  int PeekAt(int NdxAhead) {
    if (MbrPtrLimit - MbrPtrNext > NdxAhead) return static_cast<unsigned char>(MbrPtrNext[NdxAhead]);
    return PeekAcross(NdxAhead);
  }
  void Unget() { --MbrPtrNext; }
  const char* Here() const { return MbrPtrNext; }
  const char* Limit() const { return MbrPtrLimit; }
  void Advance(const char* PtrTo) { MbrPtrNext = PtrTo; }
  long long Consumed() const { return MbrLngBase + (MbrPtrNext - MbrPtrBegin); }
  long long Tell() const { return MbrLngOrigin < 0 ? -1 : MbrLngOrigin + Consumed(); }
  long long Size();
  bool Locate(long long LngPosition, int* PtrNdxLine, int* PtrNdxColumn);
  std::istream* Stream() const { return MbrPtrStream; }

  const TPlan& Plan() const { return MbrPlan; }
  std::size_t Block() const { return MbrNdxBlock; }
  bool CountsLines() const { return MbrBlnCountLines; }

  // The bytes read ahead: from Here() to End(), in memory.
  const char* End() const { return MbrPtrBegin + MbrNdxHave; }
  // Whether End() is the end of the input: the stream has nothing more and
  // nothing failed there.
  bool EndIsLast() const { return MbrBlnEnded && MbrPtrFailure == nullptr; }
  // Whether nothing more can be read behind End() (the end of the input, or
  // a failure that waits there for the reader).
  bool Exhausted() const { return MbrBlnEnded || MbrPtrFailure != nullptr; }
  // Reads blocks until NdxAhead bytes lie from Here() on, or nothing more
  // can be read. No other thread may use the source meanwhile.
  void Ensure(std::size_t NdxAhead);
  // Moves the reader forward to LngConsumed (a Consumed() count, from
  // Here() to End()), in the block that holds it, as a reader that read its
  // way there would stand.
  void SkipTo(long long LngConsumed);

  // The next window, read by another thread while threads parse this one:
  // room for NdxBlocks blocks in a buffer of its own, behind room for
  // NdxCarry bytes, or null when nothing more can be read. No other thread
  // may use the source meanwhile.
  char* PrepareAhead(int NdxBlocks, std::size_t NdxCarry);
  // What ReadAhead read.
  struct TAhead {
    std::size_t NdxGot = 0;
    bool BlnEnded = false;
    std::exception_ptr PtrFailure;
  };
  // Reads up to NdxBlocks blocks into PtrRoom (PrepareAhead's) into
  // *PtrAhead: on any thread, while others parse the bytes before End();
  // the stream is this call's alone until SwitchAt.
  void ReadAhead(char* PtrRoom, int NdxBlocks, TAhead* PtrAhead);
  // A plain file's window ahead, block by block: block NdxAt of the window
  // of NdxBlocks at PtrRoom (PrepareAhead's) into *PtrAhead, from any thread;
  // then the blocks' reads as one ReadAhead of them would have come to.
  bool ReadsAt() const { return MbrPtrFile != nullptr; }
  void ReadBlockAt(char* PtrRoom, int NdxAt, TAhead* PtrAhead) const;
  TAhead Joined(const TAhead* DyaAhead, int NdxBlocks) const;

  // The reader goes on at LngFrom (a Consumed() count from Here() to End())
  // in the window ReadAhead read, the bytes from LngFrom to End() in front
  // of it; counting lines, the line ends before LngFrom are *PtrCount.
  void SwitchAt(long long LngFrom, const TAhead& Ahead, const TLineCount* PtrCount);

  // Counting lines: the line ends before Here(), as counted from those
  // before CountFrom() (which the source holds), for SwitchAt.
  TLineCount LinesBefore(long long LngTo) const;
  // The data of the bytes from LngFrom (a Consumed() count still held) on.
  const char* At(long long LngFrom) const { return MbrPtrBegin + (LngFrom - MbrLngBase); }

 private:
  static constexpr std::size_t NDX_KEPT = 2;

  // Get and Peek at the end of the bytes at hand: on to the next block,
  // read first when it is not in memory yet; false at the end.
  bool NextRun();
  int PeekAcross(int NdxAhead);
  // The end of the present block, as a Consumed() count.
  long long RunEnd() const { return (MbrLngRun + 1) * static_cast<long long>(MbrNdxBlock); }
  void SetLimit();
  // Room for NdxBytes more bytes behind End(), giving up what is no longer
  // needed (counting its lines first).
  void MakeRoom(std::size_t NdxBytes);
  // Reads one block behind End(); false when nothing more could be read.
  bool ReadBlock();
  // The block before the present one (and the present one) hold the places
  // that a counting source tells.
  long long HeldStart() const;
  // The bytes before the reader that nothing needs any more, in the buffer:
  // the two before it, and, counting lines, those not counted yet.
  long long KeptFrom() const;

  TPlan MbrPlan;
  std::istream* MbrPtrStream;
  std::streambuf* MbrPtrBuffer;  // null when the stream was not good
  std::size_t MbrNdxBlock;
  bool MbrBlnCountLines;
  long long MbrLngOrigin;  // the position of Consumed() 0, -1 unknown
  std::unique_ptr<char[]> MbrDyaChrData;
  std::size_t MbrNdxCapacity;
  char* MbrPtrBegin;      // the first byte held, in MbrDyaChrData
  long long MbrLngBase;   // its Consumed() count
  std::size_t MbrNdxHave;  // bytes held
  bool MbrBlnEnded;       // the stream has given its last byte
  std::exception_ptr MbrPtrFailure;  // why the stream could not give the block behind End()
  const char* MbrPtrNext;
  const char* MbrPtrLimit;
  long long MbrLngRun;  // the block the reader stands in
  // The lines before MbrLngCountedTo, counted (BlnCountLines only).
  long long MbrLngCountedTo;
  TLineCount MbrCounted;
  // The next window's buffer, filled by ReadAhead.
  std::unique_ptr<char[]> MbrDyaChrAhead;
  std::size_t MbrNdxAheadCapacity = 0;
  std::size_t MbrNdxCarry = 0;  // the room in front of it
  // A plain file read at positions, and whether the stream's own position
  // then lags behind what was read.
  const TInputBuffer* MbrPtrFile;
  bool MbrBlnStreamBehind = false;
};

}  // namespace FileHandler

#endif
