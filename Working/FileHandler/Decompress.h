#ifndef WORKING_FILEHANDLER_DECOMPRESS_H
#define WORKING_FILEHANDLER_DECOMPRESS_H

// An input file's bytes, decompressed where the file is gzip or zstd: the
// one way the library, and any tool of this repository, reads an input file.
// Internal to the library (not installed).
//
// What a file holds is told by its first bytes, never by its name:
//   1f 8b          gzip (one member or several, one after another)
//   28 b5 2f fd    zstd (one frame or several; skippable frames too,
//   5? 2a 4d 18    which may also begin the file)
//   anything else  the bytes as they stand
// A compressed file is decompressed as it is read, in large steps, without
// a temporary copy, so that standard input and pipes read as files do.
//
// Typical use, by a tool that reads a file or '-':
//
//   FileHandler::TInputBytes In(StrName);           // or TInputBytes(0, false) for '-'
//   if (!In.IsOpen()) ... errno tells why ...
//   char DyaChr[1 << 16];
//   long long LngGot;
//   while ((LngGot = In.Read(DyaChr, sizeof DyaChr)) > 0) ... use LngGot bytes ...
//   if (LngGot < 0) ... In.Failure() says why: "damaged gzip data (...)" ...
//
// or std::getline(In.Stream(), StrLine) and friends: damaged data sets the
// stream's badbit, and Failure() says why.

#include <cstddef>
#include <istream>
#include <memory>
#include <stdexcept>
#include <streambuf>
#include <string>

namespace FileHandler {

// What a file's first bytes say it holds.
enum : int { COMPRESSION_NONE = 0, COMPRESSION_GZIP = 1, COMPRESSION_ZSTD = 2 };

// What the file at StrPath holds by its first bytes: a COMPRESSION_ value,
// or -1 when it cannot be opened or read. For regular files: the bytes read
// from a pipe would be lost to its reader.
int CompressionOf(const char* StrPath);

// Thrown out of TInputBuffer's reading calls when the input cannot give its
// bytes: damaged or truncated compressed data, bytes after the last member or
// frame that begin no other, or a read error of the system. what() is the
// text for a user, such as "damaged gzip data (invalid distance too far
// back)"; the caller names the file.
class TInputDamaged : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A stream buffer over a file descriptor that delivers the file's bytes,
// decompressed when its first bytes say gzip or zstd. Large reads (sgetn)
// of plain bytes go straight into the caller's memory, so a reader that
// takes big blocks pays no call per byte and no copy; decompressed bytes are
// made in blocks of the buffer's own, of one size from the start of the
// file, so that damaged data fails at the same byte with the same reason
// however the reads are sliced. Reading calls throw TInputDamaged (an
// std::istream over the buffer turns that into badbit).
//
// A compressed regular file is decompressed a few blocks ahead of its reader
// on a thread of the buffer's own, so that decompressing and whatever the
// reader does with the bytes take their time side by side; the thread ends
// with the buffer, or when a seek goes back. (A pipe is decompressed as it
// is read: a thread waiting on a pipe that gives nothing more could not be
// ended.)
//
// Positions are those of the delivered bytes, from 0 at the start of the
// file. Where the bytes are the file's own and the file can be positioned
// (FilePositions()), every seek works as on the file itself and the end is
// the file's size. Otherwise the present position is told (seekoff(0, cur)),
// a decompressed file seeks by decompressing again from its start where the
// file can be positioned, or forward otherwise, and its end (its size) is
// unknown: seekoff(..., end) fails.
class TInputBuffer : public std::streambuf {
 public:
  TInputBuffer();
  ~TInputBuffer() override;
  TInputBuffer(const TInputBuffer&) = delete;
  TInputBuffer& operator=(const TInputBuffer&) = delete;

  // Opens StrPath for reading and reads its first bytes to tell what it
  // holds. False, with errno set, when it cannot be opened (a directory
  // cannot) or its first bytes cannot be read; a buffer is opened once.
  bool Open(const char* StrPath);
  // The same over descriptor IntDescriptor, already open for reading and
  // read from its present position; closed at the end when BlnOwn.
  bool Adopt(int IntDescriptor, bool BlnOwn);
  bool IsOpen() const { return MbrIntDescriptor >= 0; }
  // COMPRESSION_NONE, COMPRESSION_GZIP or COMPRESSION_ZSTD; NONE until open.
  int Compression() const { return MbrIntCompression; }
  // Whether positions are the file's own and it can be positioned: a file of
  // plain bytes that is not a pipe, socket or terminal.
  bool FilePositions() const { return MbrIntCompression == COMPRESSION_NONE && MbrBlnSeekable; }
  // The reason of the last TInputDamaged thrown, or empty.
  const std::string& Failure() const { return MbrStrFailure; }
  // FilePositions() only: up to NdxSize bytes at position LngPosition into
  // PtrOut, from any thread (the buffer's own position stays where it is),
  // fewer only at the end: the count. Throws TInputDamaged for a failed
  // read, in the words a read through the buffer gives.
  std::size_t ReadAt(long long LngPosition, char* PtrOut, std::size_t NdxSize) const;

 protected:
  int_type underflow() override;
  std::streamsize xsgetn(char_type* PtrOut, std::streamsize NdxWanted) override;
  pos_type seekoff(off_type LngOffset, std::ios_base::seekdir Dir, std::ios_base::openmode Mode) override;
  pos_type seekpos(pos_type LngPosition, std::ios_base::openmode Mode) override;

 private:
  struct TDecoder;
  struct TAhead;

  // Up to NdxRoom bytes into PtrOut, fewer only at the end: 0 there.
  std::size_t Produce(char* PtrOut, std::size_t NdxRoom);
  // Reads more of the file behind what is left of the raw buffer; false at
  // its end.
  bool ReadRaw();
  // Reads on until the raw buffer is full or the file ends.
  void FillRaw();
  // Tells what the file holds from its first bytes and readies the decoder.
  bool Start();
  [[noreturn]] void Fail(const std::string& StrReason);
  // After a gzip member ended: true when another member begins at the raw
  // bytes that follow, false at the end of the file; fails on anything else.
  bool AnotherMemberFollows();
  // Moves to absolute position LngTarget; -1 when it cannot.
  pos_type MoveTo(long long LngTarget);
  // The next block made ahead, as the get area; 0 at the end.
  std::size_t TakeAhead();
  // Ends the thread that decompresses ahead, if there is one.
  void StopAhead();
  // The thread's work: blocks made until the end, a failure or a stop.
  void RunAhead();

  int MbrIntDescriptor;
  bool MbrBlnOwn;
  bool MbrBlnSeekable;
  int MbrIntCompression;
  long long MbrLngStart;                    // the descriptor's position when adopted
  std::unique_ptr<char[]> MbrDyaChrRaw;     // the file's bytes as read
  char* MbrPtrRawNext;                      // the raw bytes not yet used
  char* MbrPtrRawEnd;
  bool MbrBlnRawEnded;                      // the file has nothing more
  std::unique_ptr<char[]> MbrDyaChrOut;     // decompressed bytes, the get area
  long long MbrLngEnd;                      // the position of egptr()
  std::unique_ptr<TDecoder> MbrPtrDecoder;  // for compressed files
  int MbrNdxFills;                          // blocks made since the start
  std::unique_ptr<TAhead> MbrPtrAhead;      // while blocks are made ahead
  std::string MbrStrFailure;
};

// An input file opened for reading its bytes decompressed, as a stream or
// by Read calls (not both at once: they share one buffer). Owns the buffer
// and, when it opened it, the descriptor.
class TInputBytes {
 public:
  // Opens StrPath (nothing special about "-": pass descriptor 0 for it).
  explicit TInputBytes(const char* StrPath);
  // Reads descriptor IntDescriptor from its present position (0 for
  // standard input); closes it at the end when BlnOwn.
  TInputBytes(int IntDescriptor, bool BlnOwn);
  TInputBytes(const TInputBytes&) = delete;
  TInputBytes& operator=(const TInputBytes&) = delete;

  // False when the file could not be opened; errno as the opening left it.
  bool IsOpen() const { return MbrBuffer.IsOpen(); }
  int Compression() const { return MbrBuffer.Compression(); }
  // Up to NdxSize bytes into PtrOut, fewer only at the end or before a
  // failure: the count, 0 at the end, -1 when the data is damaged or could
  // not be read (Failure()). What a file reads as, its bytes up to a failure
  // and the failure's reason, is the same whatever sizes the reads ask for,
  // and the same from a pipe as from the file.
  long long Read(char* PtrOut, std::size_t NdxSize);
  // The bytes as a stream; damaged data sets badbit (Failure() says why).
  std::istream& Stream() { return MbrStream; }
  TInputBuffer& Buffer() { return MbrBuffer; }
  const TInputBuffer& Buffer() const { return MbrBuffer; }
  const std::string& Failure() const { return MbrBuffer.Failure(); }

 private:
  TInputBuffer MbrBuffer;
  std::istream MbrStream;
};

}  // namespace FileHandler

#endif
