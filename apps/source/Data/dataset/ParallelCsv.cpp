// The records of a CSV file read by several threads: windows cut into
// pieces, each read by a reader of its own, put together in file order.

#include "apps/source/Data/dataset/ParallelCsv.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <vector>

#include "Working/Common/Threads.h"

long TChainInput::Read(char* PtrBuffer, long NdxBytes) {
  if (MbrNdxLeft > 0) {
    const std::size_t NdxGiven = std::min(MbrNdxLeft, static_cast<std::size_t>(NdxBytes));
    std::memcpy(PtrBuffer, MbrPtrBytes, NdxGiven);
    MbrPtrBytes += NdxGiven;
    MbrNdxLeft -= NdxGiven;
    return static_cast<long>(NdxGiven);
  }
  const long LngGot = MbrPtrNext->Read(PtrBuffer, NdxBytes);
  if (LngGot == 0) MbrBlnNextEnded = true;
  if (LngGot < 0) {
    MbrIntReason = MbrPtrNext->MbrIntReason;
    MbrStrDamage = MbrPtrNext->MbrStrDamage;
    MbrBlnNextFailed = true;
  }
  return LngGot;
}

namespace {

constexpr std::size_t NDX_PIECE = 1 << 18;
constexpr int NDX_PIECES_A_THREAD = 4;
constexpr std::size_t NDX_WINDOW_MAX = std::size_t{64} << 20;
// Room in front of a window for the bytes of the record that runs past the
// window before it.
constexpr std::size_t NDX_CARRY = 1 << 16;
// The input is read in steps of this size.
constexpr std::size_t NDX_READ_STEP = 1 << 20;

// The sizes SetCsvPieceSizes set (0: none).
std::atomic<std::size_t> NdxPieceSet{0};
std::atomic<std::size_t> NdxWindowSet{0};

// A piece's bytes in memory, handed out to its reader.
class TMemoryInput final : public TByteInput {
 public:
  TMemoryInput(const char* PtrBytes, std::size_t NdxBytes) : MbrPtrNext(PtrBytes), MbrNdxLeft(NdxBytes) {}
  long Read(char* PtrBuffer, long NdxBytes) override {
    const std::size_t NdxGiven = std::min(MbrNdxLeft, static_cast<std::size_t>(NdxBytes));
    std::memcpy(PtrBuffer, MbrPtrNext, NdxGiven);
    MbrPtrNext += NdxGiven;
    MbrNdxLeft -= NdxGiven;
    MbrNdxGiven += NdxGiven;
    return static_cast<long>(NdxGiven);
  }
  std::size_t Given() const { return MbrNdxGiven; }

 private:
  const char* MbrPtrNext;
  std::size_t MbrNdxLeft;
  std::size_t MbrNdxGiven = 0;
};

// How the reading of a piece ended.
enum : int {
  PIECE_STOPPED = 0,  // at or past the piece's end: the next record is the next piece's
  PIECE_PAST = 1,     // the next record may run past the window
  PIECE_FAILED = 2,   // the next record could not be read or taken here
  PIECE_END = 3,      // the end of the file
};

struct TPiece {
  long long LngStart = 0;       // where the piece's bytes begin (a line start), from the window's first byte
  long long LngNominalEnd = 0;  // and end
  long long LngFrom = 0;        // where its reading began
  int IntEnd = PIECE_FAILED;
  long long LngStopAt = 0;  // where the record after the last one taken begins
  long long LngLines = 0;   // the lines from LngFrom to LngStopAt
  bool BlnAny = false;      // records were taken
  std::unique_ptr<TCsvPiece> PtrTarget;
  std::atomic<bool> BlnParsed{false};
  std::atomic<bool> BlnDropped{false};
  bool BlnInWindow = false;
};

// How the readers of a file's parts find its cells, and how long a cell or
// record they take: as its first reader.
struct TDelimiting {
  char MbrChrDelimiter = ',';
  bool MbrBlnBlanks = false;
  std::size_t MbrNdxLengthLimit = NDX_CSV_LENGTH_LIMIT;

  void SetUp(TCsvReader& Reader) const {
    Reader.SetLengthLimit(MbrNdxLengthLimit);
    if (MbrBlnBlanks) {
      Reader.SetBlankDelimited();
    } else {
      Reader.SetDelimiter(MbrChrDelimiter);
    }
  }
};

// Whether the bytes from PtrAt to PtrEnd are line ends only (empty lines),
// and the lines they make, as the reader counts them ("\r\n" one line).
bool OnlyLineEnds(const char* PtrAt, const char* PtrEnd, long long* PtrLngLines) {
  long long LngLines = 0;
  while (PtrAt < PtrEnd) {
    if (*PtrAt == '\n') {
      ++PtrAt;
    } else if (*PtrAt == '\r') {
      ++PtrAt;
      if (PtrAt < PtrEnd && *PtrAt == '\n') ++PtrAt;
    } else {
      return false;
    }
    ++LngLines;
  }
  *PtrLngLines = LngLines;
  return true;
}

// Reads *PtrPiece from its LngFrom, the window's bytes at PtrWindow to
// PtrEnd (the end of the file when BlnEndIsLast). Never throws.
void ReadPiece(TPiece* PtrPiece, const char* PtrWindow, const char* PtrEnd, bool BlnEndIsLast,
               const TDelimiting& Delimiting, std::size_t NdxBlock) {
  TPiece& Piece = *PtrPiece;
  const long long LngEnd = PtrEnd - PtrWindow;
  auto Stop = [&](int IntEnd, long long LngAt, long long LngLines) {
    Piece.IntEnd = IntEnd;
    Piece.LngStopAt = LngAt;
    Piece.LngLines = LngLines;
  };
  Piece.BlnAny = false;
  try {
    Piece.PtrTarget->Clear();
    TMemoryInput In(PtrWindow + Piece.LngFrom, static_cast<std::size_t>(LngEnd - Piece.LngFrom));
    TCsvReader Reader(&In, NdxBlock);
    Delimiting.SetUp(Reader);
    Reader.ContinueAt(1);
    for (;;) {
      const long long LngAt = Piece.LngFrom + static_cast<long long>(In.Given() - Reader.Pending().size());
      const long long LngLinesBefore = Reader.NextLine() - 1;
      if (LngAt >= Piece.LngNominalEnd) return Stop(PIECE_STOPPED, LngAt, LngLinesBefore);
      long long LngEmpty = 0;
      if (OnlyLineEnds(PtrWindow + LngAt, PtrWindow + Piece.LngNominalEnd, &LngEmpty)) {
        // At the window's end a line end may go on in the next one.
        if (Piece.LngNominalEnd == LngEnd && !BlnEndIsLast) return Stop(PIECE_PAST, LngAt, LngLinesBefore);
        return Stop(PIECE_STOPPED, Piece.LngNominalEnd, LngLinesBefore + LngEmpty);
      }
      const int IntRead = Reader.Next();
      if (IntRead == TCsvReader::CSV_RECORD) {
        const long long LngAfter = Piece.LngFrom + static_cast<long long>(In.Given() - Reader.Pending().size());
        // A record cut by the window's end ends where the window does.
        if (!BlnEndIsLast && LngAfter >= LngEnd && PtrEnd[-1] != '\n') return Stop(PIECE_PAST, LngAt, LngLinesBefore);
        const std::vector<TCsvField>& DyaFields = Reader.Fields();
        if (!Piece.PtrTarget->Record(DyaFields.data(), static_cast<int>(DyaFields.size()), Reader.Line(), Reader)) {
          return Stop(PIECE_FAILED, LngAt, LngLinesBefore);
        }
        Piece.BlnAny = true;
      } else if (IntRead == TCsvReader::CSV_END) {
        if (!BlnEndIsLast) return Stop(PIECE_PAST, LngAt, LngLinesBefore);
        return Stop(PIECE_END, LngEnd, Reader.NextLine() - 1);
      } else {
        return Stop(PIECE_FAILED, LngAt, LngLinesBefore);
      }
    }
  } catch (...) {
    // Out of memory, say: the whole piece is left to one thread.
    Piece.BlnAny = false;
    Stop(PIECE_FAILED, Piece.LngFrom, 0);
  }
}

// The bytes not read yet: a window, with room in front of it for the bytes
// before it that are read again.
struct TWindow {
  std::unique_ptr<char[]> MbrDyaChr;
  std::size_t MbrNdxCapacity = 0;
  char* MbrPtrBegin = nullptr;
  std::size_t MbrNdxHave = 0;

  // Room for NdxFront bytes in front and NdxBytes behind.
  void Make(std::size_t NdxFront, std::size_t NdxBytes) {
    if (MbrNdxCapacity < NdxFront + NdxBytes) {
      MbrDyaChr.reset();
      MbrDyaChr.reset(new char[NdxFront + NdxBytes]);
      MbrNdxCapacity = NdxFront + NdxBytes;
    }
    MbrPtrBegin = MbrDyaChr.get() + NdxFront;
    MbrNdxHave = 0;
  }
  std::size_t Room() const { return static_cast<std::size_t>(MbrDyaChr.get() + MbrNdxCapacity - (MbrPtrBegin + MbrNdxHave)); }
};

// How far the input has been read.
struct TInputState {
  bool MbrBlnEnded = false;
  bool MbrBlnFailed = false;
};

// Reads Input into Window behind what it holds, until it holds NdxWanted
// bytes, the room is full, or the input ends or fails.
void Fill(TByteInput& Input, TWindow& Window, std::size_t NdxWanted, TInputState* PtrState) {
  while (Window.MbrNdxHave < NdxWanted && Window.Room() > 0 && !PtrState->MbrBlnEnded && !PtrState->MbrBlnFailed) {
    const long LngGot = Input.Read(Window.MbrPtrBegin + Window.MbrNdxHave,
                                   static_cast<long>(std::min(NDX_READ_STEP, Window.Room())));
    if (LngGot < 0) PtrState->MbrBlnFailed = true;
    if (LngGot == 0) PtrState->MbrBlnEnded = true;
    if (LngGot > 0) Window.MbrNdxHave += static_cast<std::size_t>(LngGot);
  }
}

}  // namespace

void SetCsvPieceSizes(std::size_t NdxPiece, std::size_t NdxWindow) {
  NdxPieceSet.store(NdxPiece, std::memory_order_relaxed);
  NdxWindowSet.store(NdxWindow, std::memory_order_relaxed);
}

int ReadCsvRecords(TCsvReader& Reader, TByteInput& Input, int NdxThreads, TCsvRecords& Records,
                   const TCsvReader** PtrPtrFailed, std::unique_ptr<TCsvRest>* PtrRest, std::size_t NdxPiece,
                   std::size_t NdxWindow) {
  *PtrPtrFailed = nullptr;
  const TDelimiting Delimiting{Reader.Delimiter(), Reader.BlankDelimited(), Reader.LengthLimit()};
  // The records of a reader to the end of the file, on this thread.
  auto InOrder = [&](TCsvReader& Each) {
    int IntRead = TCsvReader::CSV_END;
    while ((IntRead = Each.Next()) == TCsvReader::CSV_RECORD) {
      const std::vector<TCsvField>& DyaFields = Each.Fields();
      if (!Records.Record(DyaFields.data(), static_cast<int>(DyaFields.size()), Each.Line(), Each)) return RECORDS_REFUSED;
    }
    if (IntRead == TCsvReader::CSV_FAILED) {
      *PtrPtrFailed = &Each;
      return RECORDS_FAILED;
    }
    return RECORDS_DONE;
  };
  if (NdxThreads <= 1 || Reader.MbrIntReason != 0) return InOrder(Reader);

  if (NdxPiece == 0) NdxPiece = NdxPieceSet.load(std::memory_order_relaxed);
  if (NdxWindow == 0) NdxWindow = NdxWindowSet.load(std::memory_order_relaxed);
  const std::size_t NdxPieceBytes = NdxPiece > 0 ? NdxPiece : NDX_PIECE;
  const std::size_t NdxWindowBytes =
      NdxWindow > 0 ? NdxWindow
                    : std::min(NDX_WINDOW_MAX, NdxPieceBytes * NDX_PIECES_A_THREAD * static_cast<std::size_t>(NdxThreads));
  // A piece's reader holds its piece and a record beyond.
  const std::size_t NdxReaderBlock = NdxPieceBytes + (1 << 16);
  TInputState State;
  // The window, begun with what Reader holds, and the next one, read meanwhile.
  TWindow Current;
  TWindow Ahead;
  const std::string_view StrPending = Reader.Pending();
  Current.Make(0, std::max(NdxWindowBytes, StrPending.size()) + NDX_CARRY);
  std::memcpy(Current.MbrPtrBegin, StrPending.data(), StrPending.size());
  Current.MbrNdxHave = StrPending.size();
  long long LngLine = Reader.NextLine();
  TInputState AheadState;
  std::atomic<bool> BlnAheadRead{false};
  std::vector<std::unique_ptr<TPiece>> DyaPieces;
  std::vector<TPiece*> DyaWindow;
  std::optional<Common::TWorkers> Workers;
  auto WaitAll = [&] {
    if (Workers.has_value()) Workers->HelpUntilIdle();
  };

  for (;;) {
    Fill(Input, Current, NdxWindowBytes, &State);
    const char* const PtrWindow = Current.MbrPtrBegin;
    const char* const PtrEnd = PtrWindow + Current.MbrNdxHave;
    const long long LngEnd = static_cast<long long>(Current.MbrNdxHave);
    const bool BlnLast = State.MbrBlnEnded && !State.MbrBlnFailed;
    if (Current.MbrNdxHave < 2 * NdxPieceBytes && (State.MbrBlnEnded || State.MbrBlnFailed)) {
      // Too little left to share: the rest on this thread.
      *PtrRest = std::make_unique<TCsvRest>(PtrWindow, Current.MbrNdxHave, &Input, NdxReaderBlock);
      TCsvReader& Rest = (*PtrRest)->MbrReader;
      Delimiting.SetUp(Rest);
      Rest.ContinueAt(LngLine);
      return InOrder(Rest);
    }
    if (!Workers.has_value()) Workers.emplace(NdxThreads);

    // The pieces, each beginning at a line start.
    DyaWindow.clear();
    for (long long LngStart = 0; LngStart < LngEnd;) {
      long long LngStop = LngEnd;
      const long long LngCut = LngStart + static_cast<long long>(NdxPieceBytes);
      if (LngCut < LngEnd) {
        const void* const PtrLine = std::memchr(PtrWindow + LngCut - 1, '\n', static_cast<std::size_t>(LngEnd - LngCut + 1));
        if (PtrLine != nullptr) LngStop = static_cast<const char*>(PtrLine) + 1 - PtrWindow;
      }
      TPiece* PtrPiece = nullptr;
      for (const std::unique_ptr<TPiece>& PtrEach : DyaPieces) {
        if (!PtrEach->BlnInWindow) {
          PtrPiece = PtrEach.get();
          break;
        }
      }
      if (PtrPiece == nullptr) {
        DyaPieces.push_back(std::make_unique<TPiece>());
        PtrPiece = DyaPieces.back().get();
        PtrPiece->PtrTarget = Records.NewPiece();
      }
      PtrPiece->LngStart = LngStart;
      PtrPiece->LngNominalEnd = LngStop;
      PtrPiece->LngFrom = LngStart;
      PtrPiece->BlnInWindow = true;
      PtrPiece->BlnParsed.store(false, std::memory_order_relaxed);
      PtrPiece->BlnDropped.store(false, std::memory_order_relaxed);
      DyaWindow.push_back(PtrPiece);
      Workers->Post([PtrPiece, PtrWindow, PtrEnd, BlnLast, Delimiting, NdxReaderBlock] {
        if (!PtrPiece->BlnDropped.load(std::memory_order_relaxed)) {
          ReadPiece(PtrPiece, PtrWindow, PtrEnd, BlnLast, Delimiting, NdxReaderBlock);
        }
        PtrPiece->BlnParsed.store(true, std::memory_order_release);
      });
      LngStart = LngStop;
    }
    // The next window, read meanwhile.
    const bool BlnAhead = !State.MbrBlnEnded && !State.MbrBlnFailed;
    if (BlnAhead) {
      Ahead.Make(NDX_CARRY, NdxWindowBytes);
      AheadState = State;
      BlnAheadRead.store(false, std::memory_order_relaxed);
      Workers->Post([&Input, &Ahead, &AheadState, &BlnAheadRead, NdxWindowBytes] {
        Fill(Input, Ahead, NdxWindowBytes, &AheadState);
        BlnAheadRead.store(true, std::memory_order_release);
      });
    }

    // The pieces put together in order.
    long long LngLineNow = LngLine;
    const TPiece* PtrLast = nullptr;
    const TPiece* PtrSeam = nullptr;
    std::size_t NdxSeam = DyaWindow.size();
    int IntResult = -1;
    for (std::size_t NdxAt = 0; NdxAt < DyaWindow.size(); ++NdxAt) {
      TPiece& Piece = *DyaWindow[NdxAt];
      Workers->HelpUntil([&] { return Piece.BlnParsed.load(std::memory_order_acquire); });
      if (PtrLast != nullptr) {
        // Wholly inside records taken already.
        if (PtrLast->LngStopAt >= Piece.LngNominalEnd) continue;
        if (Piece.LngFrom != PtrLast->LngStopAt) {
          // Begun where no record begins: again from where the records before end.
          Piece.LngFrom = PtrLast->LngStopAt;
          ReadPiece(&Piece, PtrWindow, PtrEnd, BlnLast, Delimiting, NdxReaderBlock);
        }
      }
      if (Piece.BlnAny && !Records.TakePiece(*Piece.PtrTarget, LngLineNow)) {
        // Its records again, one by one, from the same bytes.
        TMemoryInput In(PtrWindow + Piece.LngFrom, static_cast<std::size_t>(LngEnd - Piece.LngFrom));
        TCsvReader Again(&In, NdxReaderBlock);
        Delimiting.SetUp(Again);
        Again.ContinueAt(LngLineNow);
        for (;;) {
          const long long LngHere = Piece.LngFrom + static_cast<long long>(In.Given() - Again.Pending().size());
          long long LngEmpty = 0;
          if (LngHere >= Piece.LngStopAt || OnlyLineEnds(PtrWindow + LngHere, PtrWindow + Piece.LngStopAt, &LngEmpty)) {
            break;
          }
          if (Again.Next() != TCsvReader::CSV_RECORD) break;
          const std::vector<TCsvField>& DyaFields = Again.Fields();
          if (!Records.Record(DyaFields.data(), static_cast<int>(DyaFields.size()), Again.Line(), Again)) {
            IntResult = RECORDS_REFUSED;
            break;
          }
        }
        if (IntResult >= 0) break;
      }
      LngLineNow += Piece.LngLines;
      if (Piece.IntEnd == PIECE_STOPPED) {
        PtrLast = &Piece;
        continue;
      }
      PtrSeam = &Piece;
      NdxSeam = NdxAt;
      break;
    }
    for (std::size_t NdxAt = NdxSeam + 1; NdxAt < DyaWindow.size(); ++NdxAt) {
      DyaWindow[NdxAt]->BlnDropped.store(true, std::memory_order_relaxed);
    }
    // Nothing of the window may be read by another thread once it goes.
    WaitAll();
    for (TPiece* PtrPiece : DyaWindow) PtrPiece->BlnInWindow = false;
    if (IntResult >= 0) return IntResult;
    if (PtrSeam != nullptr && PtrSeam->IntEnd == PIECE_END) return RECORDS_DONE;
    const long long LngAt = PtrSeam != nullptr ? PtrSeam->LngStopAt : (PtrLast != nullptr ? PtrLast->LngStopAt : 0);
    LngLine = LngLineNow;
    // The window from there on: the bytes left in front of the next one.
    const std::size_t NdxCarry = static_cast<std::size_t>(LngEnd - LngAt);
    if (BlnAhead) {
      if (NdxCarry <= NDX_CARRY) {
        Ahead.MbrPtrBegin -= NdxCarry;
        std::memcpy(Ahead.MbrPtrBegin, PtrWindow + LngAt, NdxCarry);
        Ahead.MbrNdxHave += NdxCarry;
      } else {
        TWindow Joined;
        Joined.Make(0, NdxCarry + Ahead.MbrNdxHave + NdxWindowBytes + NDX_CARRY);
        std::memcpy(Joined.MbrPtrBegin, PtrWindow + LngAt, NdxCarry);
        std::memcpy(Joined.MbrPtrBegin + NdxCarry, Ahead.MbrPtrBegin, Ahead.MbrNdxHave);
        Joined.MbrNdxHave = NdxCarry + Ahead.MbrNdxHave;
        Ahead = std::move(Joined);
      }
      std::swap(Current, Ahead);
      State = AheadState;
    } else {
      std::memmove(Current.MbrPtrBegin, PtrWindow + LngAt, NdxCarry);
      Current.MbrNdxHave = NdxCarry;
    }
    const bool BlnNoProgress = PtrSeam != nullptr && PtrSeam == DyaWindow.front() && LngAt == 0;
    if (PtrSeam != nullptr && (PtrSeam->IntEnd == PIECE_FAILED || (PtrSeam->IntEnd == PIECE_PAST && BlnNoProgress))) {
      // The record there on this thread: its failure, or the record, read on
      // into the rest of the file if it runs past the window.
      auto PtrOne = std::make_unique<TCsvRest>(Current.MbrPtrBegin, Current.MbrNdxHave, &Input, NdxReaderBlock);
      TCsvReader& One = PtrOne->MbrReader;
      Delimiting.SetUp(One);
      One.ContinueAt(LngLine);
      const int IntRead = One.Next();
      if (IntRead == TCsvReader::CSV_END) return RECORDS_DONE;
      if (IntRead == TCsvReader::CSV_FAILED) {
        *PtrRest = std::move(PtrOne);
        *PtrPtrFailed = &(*PtrRest)->MbrReader;
        return RECORDS_FAILED;
      }
      if (!Records.Record(One.Fields().data(), static_cast<int>(One.Fields().size()), One.Line(), One)) return RECORDS_REFUSED;
      // What is left: the reader's bytes not delivered, then the window's
      // not given to it.
      LngLine = One.NextLine();
      const std::string_view StrLeft = One.Pending();
      std::size_t NdxUnread = 0;
      const char* const PtrUnread = PtrOne->MbrInput.Left(&NdxUnread);
      if (PtrOne->MbrInput.NextEnded()) State.MbrBlnEnded = true;
      if (PtrOne->MbrInput.NextFailed()) State.MbrBlnFailed = true;
      TWindow Rest;
      Rest.Make(0, StrLeft.size() + NdxUnread + NdxWindowBytes + NDX_CARRY);
      std::memcpy(Rest.MbrPtrBegin, StrLeft.data(), StrLeft.size());
      std::memcpy(Rest.MbrPtrBegin + StrLeft.size(), PtrUnread, NdxUnread);
      Rest.MbrNdxHave = StrLeft.size() + NdxUnread;
      Current = std::move(Rest);
    }
  }
}
