#ifndef WORKING_FILEHANDLER_SOURCES_H
#define WORKING_FILEHANDLER_SOURCES_H

// The character sources that the syntax reader reads. Internal to the
// library.

#include <concepts>
#include <cstddef>
#include <istream>
#include <memory>
#include <string>

namespace FileHandler {

// A source delivers bytes as 0..255 and CHR_END at the end of the input
// (Get), looks at the next one without consuming it (Peek) and at the one or
// two after it (PeekAt, for the white space of UTF-8, which is two or three
// bytes long), puts back the byte just got (Unget, one at most), counts the
// bytes consumed (Consumed)
// and, for error places and chunked reading, tells and sets its absolute
// position and its total size (-1 when unknown). TStreamSource reads a
// stream's buffer directly; TBufferSource reads a block of memory.
inline constexpr int CHR_END = -1;

// How far a count of lines has come: the line ends (LF) seen, and the
// position where the line after the last of them begins (0 before any).
// Every source counts its lines and columns through these functions, so
// that all of them place an error alike.
struct TLineCount {
  long long LngEnds = 0;
  long long LngLineStart = 0;
};

// Adds to *PtrCount the line ends among the NdxSize bytes at PtrBegin,
// whose first byte stands at position LngBegin.
void CountLines(const char* PtrBegin, std::size_t NdxSize, long long LngBegin, TLineCount* PtrCount);

// The line and column (both from 1) of position LngPosition, given the
// count of the bytes before it; each at most INT_MAX.
void PlaceOf(const TLineCount& Count, long long LngPosition, int* PtrNdxLine, int* PtrNdxColumn);

// Line and column of absolute position LngPosition of a stream buffer,
// counted by reading it again from its start; the buffer's position is put
// back. False when the buffer cannot be repositioned.
bool LocateInStreamBuffer(std::streambuf* PtrBuffer, long long LngPosition, int* PtrNdxLine, int* PtrNdxColumn);

class TStreamSource {
 public:
  explicit TStreamSource(std::istream& In)
      : MbrPtrStream(&In), MbrPtrBuffer(In.good() ? In.rdbuf() : nullptr), MbrLngConsumed(0) {}
  int Get() {
    if (MbrPtrBuffer == nullptr) return CHR_END;
    const int ChrNext = MbrPtrBuffer->sbumpc();
    if (ChrNext == std::char_traits<char>::eof()) return CHR_END;
    ++MbrLngConsumed;
    return ChrNext;
  }
  int Peek() {
    if (MbrPtrBuffer == nullptr) return CHR_END;
    const int ChrNext = MbrPtrBuffer->sgetc();
    return ChrNext == std::char_traits<char>::eof() ? CHR_END : ChrNext;
  }
  // The byte NdxAhead (1 or 2) places after the next one, or CHR_END.
  int PeekAt(int NdxAhead);
  void Unget() {
    MbrPtrBuffer->sungetc();
    --MbrLngConsumed;
  }
  long long Consumed() const { return MbrLngConsumed; }
  long long Tell();
  bool Seek(long long LngPosition);
  long long Size();
  // Line and column of absolute position LngPosition; false when unknown.
  bool Locate(long long LngPosition, int* PtrNdxLine, int* PtrNdxColumn);
  std::istream* Stream() const { return MbrPtrStream; }

 private:
  std::istream* MbrPtrStream;
  std::streambuf* MbrPtrBuffer;
  long long MbrLngConsumed;
};

// Sources that hold their bytes in memory also offer them in runs: Here()
// to Limit() are the next bytes, in order, without consuming them (an empty
// run only at the end of the input, after Peek), and Advance(p) consumes
// the bytes up to p within that run. The tokenizer scans words in runs.
class TBufferSource {
 public:
  TBufferSource(const char* PtrBegin, std::size_t NdxSize)
      : MbrPtrBegin(PtrBegin), MbrPtrNext(PtrBegin), MbrPtrEnd(PtrBegin + NdxSize) {}
  int Get() { return MbrPtrNext < MbrPtrEnd ? static_cast<unsigned char>(*MbrPtrNext++) : CHR_END; }
  int Peek() const { return MbrPtrNext < MbrPtrEnd ? static_cast<unsigned char>(*MbrPtrNext) : CHR_END; }
  int PeekAt(int NdxAhead) const {
    return MbrPtrEnd - MbrPtrNext > NdxAhead ? static_cast<unsigned char>(MbrPtrNext[NdxAhead]) : CHR_END;
  }
  void Unget() { --MbrPtrNext; }
  const char* Here() const { return MbrPtrNext; }
  const char* Limit() const { return MbrPtrEnd; }
  void Advance(const char* PtrTo) { MbrPtrNext = PtrTo; }
  long long Consumed() const { return MbrPtrNext - MbrPtrBegin; }
  long long Tell() const { return MbrPtrNext - MbrPtrBegin; }
  bool Seek(long long LngPosition);
  long long Size() const { return MbrPtrEnd - MbrPtrBegin; }
  bool Locate(long long LngPosition, int* PtrNdxLine, int* PtrNdxColumn) const;
  std::istream* Stream() const { return nullptr; }

 private:
  const char* MbrPtrBegin;
  const char* MbrPtrNext;
  const char* MbrPtrEnd;
};

// A stream read in large blocks into memory of its own, from the stream's
// position at construction on, so that the bytes are taken from memory
// rather than one call per byte. Only NdxBlock bytes (and the last two bytes
// before them, kept for Unget and PeekAt) are held at a time, whatever the
// stream's size. It reads ahead
// of what it has delivered, so the stream's own position means nothing
// while it is in use: for streams that the library opened itself.
// Positions (Tell, Seek, Size, Locate) are the stream's; Seek keeps the
// Consumed() count, as the stream source does.
//
// With BlnCountLines, for a stream whose positions are not a file's (a pipe,
// a decompressed file), positions are the source's own instead, from 0 at
// construction, the size is unknown (-1), and lines are counted as blocks
// pass: the block before the present one is held as well (2 * NdxBlock
// bytes), so that Locate is exact for any place in either, that is for any
// token that began less than NdxBlock bytes before the present position.
// Seek goes forward by reading on, and back only by the stream's going back
// to its start.
class TBlockSource {
 public:
  TBlockSource(std::istream& In, std::size_t NdxBlock, bool BlnCountLines = false);
  int Get() {
    if (MbrPtrNext == MbrPtrEnd && !Refill()) return CHR_END;
    return static_cast<unsigned char>(*MbrPtrNext++);
  }
  int Peek() {
    if (MbrPtrNext == MbrPtrEnd && !Refill()) return CHR_END;
    return static_cast<unsigned char>(*MbrPtrNext);
  }
  int PeekAt(int NdxAhead) {
    if (MbrPtrEnd - MbrPtrNext > NdxAhead) return static_cast<unsigned char>(MbrPtrNext[NdxAhead]);
    return PeekAcross(NdxAhead);
  }
  void Unget() { --MbrPtrNext; }
  const char* Here() const { return MbrPtrNext; }
  const char* Limit() const { return MbrPtrEnd; }
  void Advance(const char* PtrTo) { MbrPtrNext = PtrTo; }
  long long Consumed() const { return MbrLngOriginConsumed + (MbrPtrNext - MbrPtrOrigin); }
  long long Tell() const {
    return MbrLngOriginPosition < 0 ? -1 : MbrLngOriginPosition + (MbrPtrNext - MbrPtrOrigin) + MbrLngBeyond;
  }
  bool Seek(long long LngPosition);
  long long Size();
  bool Locate(long long LngPosition, int* PtrNdxLine, int* PtrNdxColumn);
  std::istream* Stream() const { return MbrPtrStream; }

 private:
  // The bytes kept in front of a block: the last ones delivered before it.
  static constexpr std::size_t NDX_KEPT = 2;

  // Reads the next block; false at the end of the stream.
  bool Refill();
  // PeekAt where the byte lies beyond the block at hand: the bytes before it
  // got (refilling as needed) and put back, which the kept bytes allow.
  int PeekAcross(int NdxAhead);
  // Makes the NdxGot bytes just read after the kept bytes the block at hand,
  // DyaChrKept in front of them, starting at LngConsumed and LngPosition.
  void TakeBlock(std::streamsize NdxGot, const char* DyaChrKept, long long LngConsumed, long long LngPosition);
  // The counting source's Seek and Locate.
  bool SeekCounted(long long LngPosition);
  bool LocateCounted(long long LngPosition, int* PtrNdxLine, int* PtrNdxColumn) const;

  std::istream* MbrPtrStream;
  std::streambuf* MbrPtrBuffer;         // null when the stream was not good
  std::unique_ptr<char[]> MbrDyaChrBlock;  // NDX_KEPT kept bytes, then NdxBlock bytes
  std::size_t MbrNdxBlock;
  const char* MbrPtrOrigin;             // where the block read last begins
  const char* MbrPtrNext;
  const char* MbrPtrEnd;
  long long MbrLngOriginConsumed;       // Consumed() at MbrPtrOrigin
  long long MbrLngOriginPosition;       // the stream position of MbrPtrOrigin, -1 unknown
  // Counting lines: the block before the present one, where the bytes held
  // begin, and the lines before that.
  bool MbrBlnCountLines;
  std::unique_ptr<char[]> MbrDyaChrPrevious;  // as MbrDyaChrBlock
  std::size_t MbrNdxPrevious;           // the bytes of the previous block, after its kept bytes
  long long MbrLngHeldPosition;         // the position of the first byte held
  long long MbrLngHeldLines;            // line ends before it
  long long MbrLngHeldLineStart;        // the position where its line begins
  long long MbrLngBeyond;               // how far a Seek went past the end
};

// Sources whose bytes lie in memory, which the tokenizer scans in runs.
template <class TSource>
concept InMemory = requires(TSource& Src, const char* PtrTo) {
  { Src.Here() } -> std::same_as<const char*>;
  { Src.Limit() } -> std::same_as<const char*>;
  Src.Advance(PtrTo);
};

}  // namespace FileHandler

#endif
