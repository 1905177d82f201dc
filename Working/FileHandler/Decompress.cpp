// The input buffer: the file's first bytes choose plain reading, zlib's
// inflate or libzstd's streaming decoder; large reads go straight into the
// caller's memory.

#include "Working/FileHandler/Decompress.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>
#ifdef BLENDROWS_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#endif

namespace FileHandler {

namespace {

// The raw bytes are read in steps of this size: large enough that the calls
// per step cost nothing beside the decompression, small enough to stay in
// the caches.
constexpr std::size_t NDX_RAW = 1 << 18;
// Decompressed bytes are made in blocks of this size, from the start of the
// file, whoever asks for them: the first block on the reader's thread, the
// others there too or on the thread that works ahead. A decoder's outcome on
// damaged data (how far it gets, and the reason it gives) depends on the
// room it is given and on the raw bytes at hand at each call, so both are
// fixed by the file's bytes alone: every block is made with this room, and
// the raw buffer is always filled whole before the decoder sees it. So a
// file reads the same, bytes and failure alike, however a caller slices its
// reads, and from a pipe as from the file.
constexpr std::size_t NDX_BLOCK = 1 << 20;
// Blocks made ahead. One is being read while the others are made, so that
// the thread always has room to work in.
constexpr int NDX_AHEAD_SLOTS = 3;

// One read of the descriptor, again after a signal: the count, 0 at the end,
// -1 on an error (errno).
long long ReadOnce(int IntDescriptor, char* PtrOut, std::size_t NdxRoom) {
  for (;;) {
    const ssize_t LngGot = ::read(IntDescriptor, PtrOut, NdxRoom);
    if (LngGot >= 0 || errno != EINTR) return static_cast<long long>(LngGot);
  }
}

bool IsZstdStart(const unsigned char* PtrByte) {
  const bool BlnFrame = PtrByte[0] == 0x28 && PtrByte[1] == 0xb5 && PtrByte[2] == 0x2f && PtrByte[3] == 0xfd;
  const bool BlnSkippable = (PtrByte[0] & 0xf0) == 0x50 && PtrByte[1] == 0x2a && PtrByte[2] == 0x4d && PtrByte[3] == 0x18;
  return BlnFrame || BlnSkippable;
}

// What four first bytes (fewer at the end of a short file) say.
int CompressionOfStart(const unsigned char* PtrByte, std::size_t NdxHave) {
  if (NdxHave >= 4 && IsZstdStart(PtrByte)) return COMPRESSION_ZSTD;
  if (NdxHave >= 2 && PtrByte[0] == 0x1f && PtrByte[1] == 0x8b) return COMPRESSION_GZIP;
  return COMPRESSION_NONE;
}

}  // namespace

int CompressionOf(const char* StrPath) {
  const int IntDescriptor = ::open(StrPath, O_RDONLY | O_CLOEXEC);
  if (IntDescriptor < 0) return -1;
  unsigned char DyaChrStart[4];
  std::size_t NdxHave = 0;
  while (NdxHave < sizeof DyaChrStart) {
    const long long LngGot =
        ReadOnce(IntDescriptor, reinterpret_cast<char*>(DyaChrStart) + NdxHave, sizeof DyaChrStart - NdxHave);
    if (LngGot < 0) {
      ::close(IntDescriptor);
      return -1;
    }
    if (LngGot == 0) break;
    NdxHave += static_cast<std::size_t>(LngGot);
  }
  ::close(IntDescriptor);
  return CompressionOfStart(DyaChrStart, NdxHave);
}

// libzstd's reason for a failed call. A block that decodes to more than its
// frame allows says "Destination buffer is too small" when the frame is
// decoded in steps and "Data corruption detected" when it is decoded whole
// (libzstd does that when the whole frame is at hand): the same damage, told
// in the words that say what it is.
const char* ZstdReason(std::size_t NdxResult) {
  if (ZSTD_getErrorCode(NdxResult) == ZSTD_error_dstSize_tooSmall) {
    return ZSTD_getErrorString(ZSTD_error_corruption_detected);
  }
  return ZSTD_getErrorName(NdxResult);
}

#ifdef BLENDROWS_HAVE_ISAL
// ISA-L's reasons, in the words zlib uses for the same faults.
const char* IsalReason(int IntStatus) {
  switch (IntStatus) {
    case ISAL_INVALID_BLOCK:
      return "invalid block type or lengths";
    case ISAL_INVALID_SYMBOL:
      return "invalid code";
    case ISAL_INVALID_LOOKBACK:
      return "invalid distance too far back";
    case ISAL_INVALID_WRAPPER:
      return "incorrect header check";
    case ISAL_UNSUPPORTED_METHOD:
      return "unknown compression method";
    case ISAL_INCORRECT_CHECKSUM:
      return "incorrect data check";
    case ISAL_NEED_DICT:
      return "a dictionary is needed";
    default:
      return "the data cannot be inflated";
  }
}
#endif

// The decompressor's state, for a compressed file only. gzip is inflated by
// ISA-L where the build found it (about twice zlib's speed), else by zlib.
struct TInputBuffer::TDecoder {
  int MbrIntKind = COMPRESSION_NONE;
#ifdef BLENDROWS_HAVE_ISAL
  inflate_state MbrIsal{};
#endif
  z_stream MbrZlib{};
  bool MbrBlnZlibReady = false;
  ZSTD_DStream* MbrPtrZstd = nullptr;
  bool MbrBlnInside = false;  // a member or frame begun and not finished
  bool MbrBlnEnded = false;   // the last member or frame ended, nothing follows

  ~TDecoder() {
    if (MbrBlnZlibReady) inflateEnd(&MbrZlib);
    if (MbrPtrZstd != nullptr) ZSTD_freeDStream(MbrPtrZstd);
  }
  // Ready for the file's first member or frame; false when out of memory.
  bool Begin() {
    MbrBlnInside = false;
    MbrBlnEnded = false;
    if (MbrIntKind == COMPRESSION_GZIP) {
#ifdef BLENDROWS_HAVE_ISAL
      isal_inflate_init(&MbrIsal);
      MbrIsal.crc_flag = ISAL_GZIP;
      return true;
#endif
      if (MbrBlnZlibReady) return inflateReset(&MbrZlib) == Z_OK;
      // 16 + 15: gzip members only, with the largest window.
      MbrBlnZlibReady = inflateInit2(&MbrZlib, 16 + MAX_WBITS) == Z_OK;
      return MbrBlnZlibReady;
    }
    if (MbrPtrZstd == nullptr) MbrPtrZstd = ZSTD_createDStream();
    return MbrPtrZstd != nullptr && !ZSTD_isError(ZSTD_DCtx_reset(MbrPtrZstd, ZSTD_reset_session_only));
  }
};

// The blocks made ahead and their hand-over between the thread that makes
// them and the reader. A slot is free, filled by the thread, or in use as
// the reader's get area until the reader takes the next one.
struct TInputBuffer::TAhead {
  enum : int { SLOT_FREE, SLOT_FILLED, SLOT_IN_USE };
  struct TSlot {
    std::unique_ptr<char[]> MbrDyaChrBytes{new char[NDX_BLOCK]};
    std::size_t MbrNdxSize = 0;
    int MbrIntState = SLOT_FREE;
    bool MbrBlnLast = false;       // nothing follows: the end, or a failure
    bool MbrBlnDamaged = false;    // the failure: MbrStrFailure of the buffer
    bool MbrBlnNoMemory = false;   // the failure: out of memory
  };
  TSlot MbrDyaSlots[NDX_AHEAD_SLOTS];
  std::mutex MbrMutex;
  std::condition_variable MbrCondChanged;
  bool MbrBlnStop = false;
  int MbrNdxInUse = -1;       // the reader's slot
  bool MbrBlnLastTaken = false;
  // A failure that the reader meets once the bytes before it are read.
  enum : int { PENDING_NONE, PENDING_DAMAGED, PENDING_NO_MEMORY };
  int MbrIntPending = PENDING_NONE;
  std::thread MbrThread;
};

TInputBuffer::TInputBuffer()
    : MbrIntDescriptor(-1),
      MbrBlnOwn(false),
      MbrBlnSeekable(false),
      MbrIntCompression(COMPRESSION_NONE),
      MbrLngStart(0),
      MbrPtrRawNext(nullptr),
      MbrPtrRawEnd(nullptr),
      MbrBlnRawEnded(false),
      MbrLngEnd(0),
      MbrNdxFills(0) {}

TInputBuffer::~TInputBuffer() {
  StopAhead();
  if (MbrBlnOwn && MbrIntDescriptor >= 0) ::close(MbrIntDescriptor);
}

bool TInputBuffer::Open(const char* StrPath) {
  if (IsOpen() || StrPath == nullptr) {
    errno = EINVAL;
    return false;
  }
  const int IntDescriptor = ::open(StrPath, O_RDONLY | O_CLOEXEC);
  if (IntDescriptor < 0) return false;
  if (!Adopt(IntDescriptor, true)) {
    const int IntErrno = errno;
    ::close(IntDescriptor);
    errno = IntErrno;
    return false;
  }
  return true;
}

bool TInputBuffer::Adopt(int IntDescriptor, bool BlnOwn) {
  if (IsOpen() || IntDescriptor < 0) {
    errno = EINVAL;
    return false;
  }
  struct stat Status {};
  if (::fstat(IntDescriptor, &Status) != 0) return false;
  if (S_ISDIR(Status.st_mode)) {
    errno = EISDIR;
    return false;
  }
  const off_t LngHere = ::lseek(IntDescriptor, 0, SEEK_CUR);
  MbrBlnSeekable = LngHere >= 0 && (S_ISREG(Status.st_mode) || S_ISBLK(Status.st_mode));
  MbrLngStart = MbrBlnSeekable ? static_cast<long long>(LngHere) : 0;
  MbrIntDescriptor = IntDescriptor;
  if (!Start()) {
    // Not taken: the caller keeps the descriptor.
    const int IntErrno = errno;
    MbrIntDescriptor = -1;
    MbrDyaChrRaw.reset();
    MbrDyaChrOut.reset();
    MbrPtrDecoder.reset();
    errno = IntErrno;
    return false;
  }
  MbrBlnOwn = BlnOwn;
  return true;
}

bool TInputBuffer::Start() {
  MbrDyaChrRaw.reset(new char[NDX_RAW]);
  MbrPtrRawNext = MbrDyaChrRaw.get();
  MbrPtrRawEnd = MbrPtrRawNext;
  MbrBlnRawEnded = false;
  // The first four bytes tell; a pipe may give them one by one.
  while (MbrPtrRawEnd - MbrPtrRawNext < 4 && !MbrBlnRawEnded) {
    const long long LngGot = ReadOnce(MbrIntDescriptor, MbrPtrRawEnd, NDX_RAW - (MbrPtrRawEnd - MbrPtrRawNext));
    if (LngGot < 0) return false;
    if (LngGot == 0) MbrBlnRawEnded = true;
    MbrPtrRawEnd += LngGot;
  }
  const unsigned char* PtrByte = reinterpret_cast<const unsigned char*>(MbrPtrRawNext);
  const std::size_t NdxHave = static_cast<std::size_t>(MbrPtrRawEnd - MbrPtrRawNext);
  MbrIntCompression = CompressionOfStart(PtrByte, NdxHave);
  if (MbrIntCompression == COMPRESSION_NONE) {
    // Plain bytes are delivered from the raw buffer itself.
    setg(MbrPtrRawNext, MbrPtrRawNext, MbrPtrRawEnd);
    MbrLngEnd = MbrPtrRawEnd - MbrPtrRawNext;
    MbrPtrRawNext = MbrPtrRawEnd;
    return true;
  }
  MbrPtrDecoder = std::make_unique<TDecoder>();
  MbrPtrDecoder->MbrIntKind = MbrIntCompression;
  if (!MbrPtrDecoder->Begin()) {
    errno = ENOMEM;
    return false;
  }
  MbrDyaChrOut.reset(new char[NDX_BLOCK]);
  setg(MbrDyaChrOut.get(), MbrDyaChrOut.get(), MbrDyaChrOut.get());
  MbrLngEnd = 0;
  // The decoder's first call sees a whole raw buffer, however few bytes the
  // first read gave.
  try {
    FillRaw();
  } catch (const TInputDamaged&) {
    // A read error: errno still says why.
    return false;
  }
  return true;
}

bool TInputBuffer::AnotherMemberFollows() {
  // Another member may follow the one that ended; anything else may not.
  while (MbrPtrRawEnd - MbrPtrRawNext < 2 && ReadRaw()) {
  }
  const std::size_t NdxLeft = static_cast<std::size_t>(MbrPtrRawEnd - MbrPtrRawNext);
  if (NdxLeft == 0) return false;
  if (NdxLeft >= 2 && static_cast<unsigned char>(MbrPtrRawNext[0]) == 0x1f &&
      static_cast<unsigned char>(MbrPtrRawNext[1]) == 0x8b) {
    return true;
  }
  Fail("damaged gzip data (bytes after the last member that begin no other)");
}

void TInputBuffer::Fail(const std::string& StrReason) {
  MbrStrFailure = StrReason;
  throw TInputDamaged(StrReason);
}

bool TInputBuffer::ReadRaw() {
  if (MbrBlnRawEnded || (MbrPtrRawNext == MbrDyaChrRaw.get() && MbrPtrRawEnd - MbrPtrRawNext == static_cast<long>(NDX_RAW))) {
    return false;
  }
  // What is left moves to the front, and the rest of the buffer is read.
  char* const PtrRaw = MbrDyaChrRaw.get();
  const std::size_t NdxLeft = static_cast<std::size_t>(MbrPtrRawEnd - MbrPtrRawNext);
  if (NdxLeft > 0 && MbrPtrRawNext != PtrRaw) std::memmove(PtrRaw, MbrPtrRawNext, NdxLeft);
  MbrPtrRawNext = PtrRaw;
  MbrPtrRawEnd = PtrRaw + NdxLeft;
  const char* const PtrBefore = MbrPtrRawEnd;
  FillRaw();
  return MbrPtrRawEnd != PtrBefore;
}

void TInputBuffer::FillRaw() {
  // A pipe gives what its writer has written so far; reading on until the
  // buffer is full makes what the decoder sees the same as from a file.
  char* const PtrFull = MbrDyaChrRaw.get() + NDX_RAW;
  while (MbrPtrRawEnd < PtrFull && !MbrBlnRawEnded) {
    const long long LngGot = ReadOnce(MbrIntDescriptor, MbrPtrRawEnd, static_cast<std::size_t>(PtrFull - MbrPtrRawEnd));
    if (LngGot < 0) Fail(std::string("read error (") + std::strerror(errno) + ")");
    if (LngGot == 0) MbrBlnRawEnded = true;
    MbrPtrRawEnd += LngGot;
  }
}

std::size_t TInputBuffer::Produce(char* PtrOut, std::size_t NdxRoom) {
  if (!MbrStrFailure.empty()) throw TInputDamaged(MbrStrFailure);
  if (MbrIntCompression == COMPRESSION_NONE) {
    std::size_t NdxDone = 0;
    while (NdxDone < NdxRoom && !MbrBlnRawEnded) {
      const long long LngGot = ReadOnce(MbrIntDescriptor, PtrOut + NdxDone, NdxRoom - NdxDone);
      if (LngGot < 0) Fail(std::string("read error (") + std::strerror(errno) + ")");
      if (LngGot == 0) MbrBlnRawEnded = true;
      NdxDone += static_cast<std::size_t>(LngGot);
    }
    return NdxDone;
  }
  TDecoder& Dec = *MbrPtrDecoder;
#ifdef BLENDROWS_HAVE_ISAL
  if (MbrIntCompression == COMPRESSION_GZIP) {
    inflate_state& State = Dec.MbrIsal;
    State.next_out = reinterpret_cast<std::uint8_t*>(PtrOut);
    State.avail_out = static_cast<std::uint32_t>(std::min<std::size_t>(NdxRoom, 1u << 30));
    const std::uint32_t NdxAsked = State.avail_out;
    while (State.avail_out > 0 && !Dec.MbrBlnEnded) {
      if (MbrPtrRawNext == MbrPtrRawEnd && !ReadRaw()) Fail("damaged gzip data (truncated: the data ends inside a member)");
      State.next_in = reinterpret_cast<std::uint8_t*>(MbrPtrRawNext);
      State.avail_in = static_cast<std::uint32_t>(MbrPtrRawEnd - MbrPtrRawNext);
      const std::uint32_t NdxInBefore = State.avail_in;
      const std::uint32_t NdxOutBefore = State.avail_out;
      const int IntStatus = isal_inflate(&State);
      MbrPtrRawNext = reinterpret_cast<char*>(State.next_in);
      if (IntStatus < 0 || IntStatus == ISAL_NEED_DICT) {
        Fail(std::string("damaged gzip data (") + IsalReason(IntStatus) + ")");
      }
      if (State.block_state == ISAL_BLOCK_FINISH) {
        if (AnotherMemberFollows()) {
          isal_inflate_reset(&State);
          State.crc_flag = ISAL_GZIP;
        } else {
          Dec.MbrBlnEnded = true;
        }
      } else if (State.avail_in == NdxInBefore && State.avail_out == NdxOutBefore && !ReadRaw()) {
        // Nothing taken, nothing made, and nothing more to give it.
        Fail("damaged gzip data (truncated: the data ends inside a member)");
      }
    }
    return NdxAsked - State.avail_out;
  }
#endif
  if (MbrIntCompression == COMPRESSION_GZIP) {
    z_stream& Z = Dec.MbrZlib;
    Z.next_out = reinterpret_cast<Bytef*>(PtrOut);
    Z.avail_out = static_cast<uInt>(std::min<std::size_t>(NdxRoom, 1u << 30));
    const uInt NdxAsked = Z.avail_out;
    while (Z.avail_out > 0 && !Dec.MbrBlnEnded) {
      if (MbrPtrRawNext == MbrPtrRawEnd && !ReadRaw()) Fail("damaged gzip data (truncated: the data ends inside a member)");
      Z.next_in = reinterpret_cast<Bytef*>(MbrPtrRawNext);
      Z.avail_in = static_cast<uInt>(MbrPtrRawEnd - MbrPtrRawNext);
      Dec.MbrBlnInside = true;
      const int IntStatus = inflate(&Z, Z_NO_FLUSH);
      MbrPtrRawNext = reinterpret_cast<char*>(Z.next_in);
      if (IntStatus == Z_STREAM_END) {
        Dec.MbrBlnInside = false;
        if (AnotherMemberFollows()) {
          if (inflateReset(&Z) != Z_OK) Fail("damaged gzip data (the next member cannot be begun)");
        } else {
          Dec.MbrBlnEnded = true;
        }
      } else if (IntStatus == Z_MEM_ERROR) {
        throw std::bad_alloc();
      } else if (IntStatus != Z_OK && IntStatus != Z_BUF_ERROR) {
        Fail(std::string("damaged gzip data (") + (Z.msg != nullptr ? Z.msg : zError(IntStatus)) + ")");
      }
    }
    return NdxAsked - Z.avail_out;
  }
  ZSTD_outBuffer Out{PtrOut, NdxRoom, 0};
  while (Out.pos < Out.size && !Dec.MbrBlnEnded) {
    if (MbrPtrRawNext == MbrPtrRawEnd && !ReadRaw() && !Dec.MbrBlnInside) {
      Dec.MbrBlnEnded = true;
      break;
    }
    ZSTD_inBuffer In{MbrPtrRawNext, static_cast<std::size_t>(MbrPtrRawEnd - MbrPtrRawNext), 0};
    const std::size_t NdxOutBefore = Out.pos;
    const std::size_t NdxHint = ZSTD_decompressStream(Dec.MbrPtrZstd, &Out, &In);
    MbrPtrRawNext += In.pos;
    if (ZSTD_isError(NdxHint)) Fail(std::string("damaged zstd data (") + ZstdReason(NdxHint) + ")");
    Dec.MbrBlnInside = NdxHint != 0;
    // Nothing more to read and nothing more made: the frame was cut short.
    if (Dec.MbrBlnInside && MbrBlnRawEnded && MbrPtrRawNext == MbrPtrRawEnd && Out.pos == NdxOutBefore) {
      Fail("damaged zstd data (truncated: the data ends inside a frame)");
    }
  }
  return Out.pos;
}

std::size_t TInputBuffer::ReadAt(long long LngPosition, char* PtrOut, std::size_t NdxSize) const {
  std::size_t NdxDone = 0;
  while (NdxDone < NdxSize) {
    const ssize_t LngGot = ::pread(MbrIntDescriptor, PtrOut + NdxDone, NdxSize - NdxDone,
                                   static_cast<off_t>(MbrLngStart + LngPosition + static_cast<long long>(NdxDone)));
    if (LngGot < 0 && errno == EINTR) continue;
    if (LngGot < 0) throw TInputDamaged(std::string("read error (") + std::strerror(errno) + ")");
    if (LngGot == 0) break;
    NdxDone += static_cast<std::size_t>(LngGot);
  }
  return NdxDone;
}

TInputBuffer::int_type TInputBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (!IsOpen()) return traits_type::eof();
  char* const PtrArea = MbrIntCompression == COMPRESSION_NONE ? MbrDyaChrRaw.get() : MbrDyaChrOut.get();
  std::size_t NdxGot = 0;
  if (MbrIntCompression == COMPRESSION_NONE) {
    // One read, as much as the file gives at once.
    if (!MbrStrFailure.empty()) throw TInputDamaged(MbrStrFailure);
    if (!MbrBlnRawEnded) {
      const long long LngGot = ReadOnce(MbrIntDescriptor, PtrArea, NDX_RAW);
      if (LngGot < 0) Fail(std::string("read error (") + std::strerror(errno) + ")");
      if (LngGot == 0) MbrBlnRawEnded = true;
      NdxGot = static_cast<std::size_t>(LngGot);
    }
  } else {
    // The first block is made here: a reader of the header alone needs no
    // more. A regular file's further blocks are made ahead.
    if (MbrPtrAhead == nullptr && MbrNdxFills > 0 && MbrBlnSeekable) {
      MbrPtrAhead = std::make_unique<TAhead>();
      MbrPtrAhead->MbrThread = std::thread(&TInputBuffer::RunAhead, this);
    }
    ++MbrNdxFills;
    if (MbrPtrAhead != nullptr) {
      const std::size_t NdxTaken = TakeAhead();
      return NdxTaken == 0 ? traits_type::eof() : traits_type::to_int_type(*gptr());
    }
    NdxGot = Produce(PtrArea, NDX_BLOCK);
  }
  setg(PtrArea, PtrArea, PtrArea + NdxGot);
  MbrLngEnd += static_cast<long long>(NdxGot);
  return NdxGot == 0 ? traits_type::eof() : traits_type::to_int_type(*gptr());
}

void TInputBuffer::RunAhead() {
  TAhead& Ahead = *MbrPtrAhead;
  for (int NdxSlot = 0;; NdxSlot = (NdxSlot + 1) % NDX_AHEAD_SLOTS) {
    TAhead::TSlot& Slot = Ahead.MbrDyaSlots[NdxSlot];
    {
      std::unique_lock<std::mutex> Lock(Ahead.MbrMutex);
      Ahead.MbrCondChanged.wait(Lock, [&] { return Ahead.MbrBlnStop || Slot.MbrIntState == TAhead::SLOT_FREE; });
      if (Ahead.MbrBlnStop) return;
    }
    // The slot is the thread's alone until it is marked filled.
    Slot.MbrNdxSize = 0;
    Slot.MbrBlnDamaged = false;
    Slot.MbrBlnNoMemory = false;
    try {
      Slot.MbrNdxSize = Produce(Slot.MbrDyaChrBytes.get(), NDX_BLOCK);
    } catch (const TInputDamaged&) {
      Slot.MbrBlnDamaged = true;
    } catch (const std::bad_alloc&) {
      Slot.MbrBlnNoMemory = true;
    }
    Slot.MbrBlnLast = Slot.MbrNdxSize < NDX_BLOCK || Slot.MbrBlnDamaged || Slot.MbrBlnNoMemory;
    {
      std::lock_guard<std::mutex> Lock(Ahead.MbrMutex);
      Slot.MbrIntState = TAhead::SLOT_FILLED;
    }
    Ahead.MbrCondChanged.notify_all();
    if (Slot.MbrBlnLast) return;
  }
}

std::size_t TInputBuffer::TakeAhead() {
  TAhead& Ahead = *MbrPtrAhead;
  // A failure after bytes already delivered comes once they are read.
  if (Ahead.MbrIntPending == TAhead::PENDING_DAMAGED) throw TInputDamaged(MbrStrFailure);
  if (Ahead.MbrIntPending == TAhead::PENDING_NO_MEMORY) throw std::bad_alloc();
  std::unique_lock<std::mutex> Lock(Ahead.MbrMutex);
  if (Ahead.MbrNdxInUse >= 0) {
    Ahead.MbrDyaSlots[Ahead.MbrNdxInUse].MbrIntState = TAhead::SLOT_FREE;
    Ahead.MbrCondChanged.notify_all();
  }
  if (Ahead.MbrBlnLastTaken) {
    Ahead.MbrNdxInUse = -1;
    Lock.unlock();
    setg(egptr(), egptr(), egptr());
    return 0;
  }
  const int NdxSlot = (Ahead.MbrNdxInUse + 1) % NDX_AHEAD_SLOTS;
  TAhead::TSlot& Slot = Ahead.MbrDyaSlots[NdxSlot];
  Ahead.MbrCondChanged.wait(Lock, [&] { return Slot.MbrIntState == TAhead::SLOT_FILLED; });
  Slot.MbrIntState = TAhead::SLOT_IN_USE;
  Ahead.MbrNdxInUse = NdxSlot;
  Ahead.MbrBlnLastTaken = Slot.MbrBlnLast;
  Lock.unlock();
  if (Slot.MbrBlnDamaged) Ahead.MbrIntPending = TAhead::PENDING_DAMAGED;
  if (Slot.MbrBlnNoMemory) Ahead.MbrIntPending = TAhead::PENDING_NO_MEMORY;
  if (Slot.MbrNdxSize == 0 && Ahead.MbrIntPending != TAhead::PENDING_NONE) return TakeAhead();
  char* const PtrBytes = Slot.MbrDyaChrBytes.get();
  setg(PtrBytes, PtrBytes, PtrBytes + Slot.MbrNdxSize);
  MbrLngEnd += static_cast<long long>(Slot.MbrNdxSize);
  return Slot.MbrNdxSize;
}

void TInputBuffer::StopAhead() {
  if (MbrPtrAhead == nullptr) return;
  {
    std::lock_guard<std::mutex> Lock(MbrPtrAhead->MbrMutex);
    MbrPtrAhead->MbrBlnStop = true;
  }
  MbrPtrAhead->MbrCondChanged.notify_all();
  if (MbrPtrAhead->MbrThread.joinable()) MbrPtrAhead->MbrThread.join();
  MbrPtrAhead.reset();
}

std::streamsize TInputBuffer::xsgetn(char_type* PtrOut, std::streamsize NdxWanted) {
  std::streamsize NdxDone = 0;
  while (NdxDone < NdxWanted) {
    const std::streamsize NdxHeld = egptr() - gptr();
    if (NdxHeld > 0) {
      const std::streamsize NdxTaken = std::min(NdxHeld, NdxWanted - NdxDone);
      std::memcpy(PtrOut + NdxDone, gptr(), static_cast<std::size_t>(NdxTaken));
      gbump(static_cast<int>(NdxTaken));
      NdxDone += NdxTaken;
      continue;
    }
    if (!IsOpen()) break;
    const std::size_t NdxLeft = static_cast<std::size_t>(NdxWanted - NdxDone);
    // Plain bytes go straight into the caller's memory, past the get area.
    // Decompressed ones are made in the buffer's own blocks and copied from
    // there (see NDX_BLOCK).
    if (NdxLeft >= NDX_RAW && MbrIntCompression == COMPRESSION_NONE) {
      const std::size_t NdxGot = Produce(PtrOut + NdxDone, NdxLeft);
      setg(MbrDyaChrRaw.get(), MbrDyaChrRaw.get(), MbrDyaChrRaw.get());
      MbrLngEnd += static_cast<long long>(NdxGot);
      NdxDone += static_cast<std::streamsize>(NdxGot);
      if (NdxGot < NdxLeft) break;
    } else if (traits_type::eq_int_type(underflow(), traits_type::eof())) {
      break;
    }
  }
  return NdxDone;
}

TInputBuffer::pos_type TInputBuffer::MoveTo(long long LngTarget) {
  const pos_type POS_NONE(off_type(-1));
  if (!IsOpen() || LngTarget < 0) return POS_NONE;
  const long long LngWindow = MbrLngEnd - (egptr() - eback());
  if (LngTarget >= LngWindow && LngTarget <= MbrLngEnd) {
    setg(eback(), eback() + (LngTarget - LngWindow), egptr());
    return pos_type(off_type(LngTarget));
  }
  if (MbrIntCompression == COMPRESSION_NONE) {
    if (!MbrBlnSeekable || ::lseek(MbrIntDescriptor, MbrLngStart + LngTarget, SEEK_SET) < 0) return POS_NONE;
    MbrBlnRawEnded = false;
    setg(MbrDyaChrRaw.get(), MbrDyaChrRaw.get(), MbrDyaChrRaw.get());
    MbrLngEnd = LngTarget;
    return pos_type(off_type(LngTarget));
  }
  if (LngTarget < LngWindow) {
    // Behind what is held: decompressed again from the start.
    if (!MbrBlnSeekable) return POS_NONE;
    StopAhead();
    MbrNdxFills = 0;
    if (::lseek(MbrIntDescriptor, MbrLngStart, SEEK_SET) < 0) {
      setg(MbrDyaChrOut.get(), MbrDyaChrOut.get(), MbrDyaChrOut.get());
      MbrStrFailure = std::string("read error (") + std::strerror(errno) + ")";
      return POS_NONE;
    }
    MbrPtrRawNext = MbrDyaChrRaw.get();
    MbrPtrRawEnd = MbrPtrRawNext;
    MbrBlnRawEnded = false;
    if (!MbrPtrDecoder->Begin()) throw std::bad_alloc();
    setg(MbrDyaChrOut.get(), MbrDyaChrOut.get(), MbrDyaChrOut.get());
    MbrLngEnd = 0;
  }
  while (MbrLngEnd < LngTarget) {
    setg(egptr(), egptr(), egptr());
    if (traits_type::eq_int_type(underflow(), traits_type::eof())) return POS_NONE;
  }
  setg(eback(), egptr() - (MbrLngEnd - LngTarget), egptr());
  return pos_type(off_type(LngTarget));
}

TInputBuffer::pos_type TInputBuffer::seekoff(off_type LngOffset, std::ios_base::seekdir Dir,
                                             std::ios_base::openmode Mode) {
  const pos_type POS_NONE(off_type(-1));
  if (!(Mode & std::ios_base::in) || !IsOpen()) return POS_NONE;
  const long long LngHere = MbrLngEnd - (egptr() - gptr());
  if (Dir == std::ios_base::cur) {
    if (LngOffset == 0) return pos_type(off_type(LngHere));
    return MoveTo(LngHere + LngOffset);
  }
  if (Dir == std::ios_base::beg) return MoveTo(LngOffset);
  if (!FilePositions()) return POS_NONE;
  const off_t LngFileEnd = ::lseek(MbrIntDescriptor, 0, SEEK_END);
  // The descriptor goes back to where the buffer reads on.
  ::lseek(MbrIntDescriptor, MbrLngStart + MbrLngEnd, SEEK_SET);
  if (LngFileEnd < 0) return POS_NONE;
  return MoveTo(static_cast<long long>(LngFileEnd) - MbrLngStart + LngOffset);
}

TInputBuffer::pos_type TInputBuffer::seekpos(pos_type LngPosition, std::ios_base::openmode Mode) {
  if (!(Mode & std::ios_base::in)) return pos_type(off_type(-1));
  return MoveTo(static_cast<long long>(LngPosition));
}

TInputBytes::TInputBytes(const char* StrPath) : MbrStream(&MbrBuffer) {
  if (!MbrBuffer.Open(StrPath)) MbrStream.setstate(std::ios_base::badbit);
}

TInputBytes::TInputBytes(int IntDescriptor, bool BlnOwn) : MbrStream(&MbrBuffer) {
  if (!MbrBuffer.Adopt(IntDescriptor, BlnOwn)) {
    if (BlnOwn && IntDescriptor >= 0) {
      const int IntErrno = errno;
      ::close(IntDescriptor);
      errno = IntErrno;
    }
    MbrStream.setstate(std::ios_base::badbit);
  }
}

long long TInputBytes::Read(char* PtrOut, std::size_t NdxSize) {
  if (Compression() == COMPRESSION_NONE) {
    try {
      return static_cast<long long>(MbrBuffer.sgetn(PtrOut, static_cast<std::streamsize>(NdxSize)));
    } catch (const TInputDamaged&) {
      return -1;
    }
  }
  // Decompressed bytes are taken block by block, so that those made before
  // a failure are delivered first, in this call; the failure stays the
  // buffer's and comes with the next call.
  std::size_t NdxDone = 0;
  try {
    while (NdxDone < NdxSize) {
      if (MbrBuffer.in_avail() <= 0 && std::istream::traits_type::eq_int_type(MbrBuffer.sgetc(), std::istream::traits_type::eof())) {
        break;
      }
      const std::size_t NdxHeld = static_cast<std::size_t>(MbrBuffer.in_avail());
      NdxDone += static_cast<std::size_t>(
          MbrBuffer.sgetn(PtrOut + NdxDone, static_cast<std::streamsize>(std::min(NdxHeld, NdxSize - NdxDone))));
    }
  } catch (const TInputDamaged&) {
    if (NdxDone == 0) return -1;
  }
  return static_cast<long long>(NdxDone);
}

}  // namespace FileHandler
