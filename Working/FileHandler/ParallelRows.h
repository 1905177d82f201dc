#ifndef WORKING_FILEHANDLER_PARALLELROWS_H
#define WORKING_FILEHANDLER_PARALLELROWS_H

// The rows of a data block read by several threads. Internal to the
// library.
//
// The bytes of the block come in windows (TWindowSource), each cut into
// pieces at line starts. Each piece is parsed on a thread of its own by the
// reader's own row loop, as if a row began at the piece's first token
// outside a comment, into rows kept in the form the sink takes
// (TChunkRows); whether it did is known only once the pieces before it are
// put together, in file order: a piece is right when its first token is
// the one at which the piece before it stopped, the first token of the row
// after its last; else it began in the wrong state (inside a comment that
// spans lines, inside a row or a label list that spans lines) and is
// parsed again from where the rows before it end. The rows of each right
// piece go to the sink from a thread of their own (RowSinks.h, PlaceRows),
// at rows whose numbers are known by then.
//
// Whatever a piece cannot settle is left to the reader on one thread, at
// the place where its last row ends: a row that runs past the window (which
// the reader then reads on into the next one), a row that could not be read
// (whose error the reader meets there, with its message, detail and place
// as one thread gives them, or, should the piece have failed for want of
// memory, reads), and what follows the last row. So the rows, the errors
// and their places are those of the reader on one thread.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Working/Common/Threads.h"
#include "Working/FileHandler/ChunkRows.h"
#include "Working/FileHandler/DataSetReader.h"
#include "Working/FileHandler/RowSinks.h"
#include "Working/FileHandler/WindowSource.h"

namespace FileHandler {

// A piece's bytes in memory, from LngBegin (a Consumed() count) on, for
// the parse of a piece: the source of a block that ends where the bytes in
// memory end. Where that is not the end of the input, whatever looks at the
// bytes past it marks the parse as having run past them (PastEnd), since it
// would have seen what follows there.
class TChunkSource {
 public:
  TChunkSource(const char* PtrBegin, const char* PtrEnd, long long LngBegin, bool BlnEndIsLast)
      : MbrPtrBegin(PtrBegin), MbrPtrNext(PtrBegin), MbrPtrEnd(PtrEnd), MbrLngBegin(LngBegin),
        MbrBlnEndIsLast(BlnEndIsLast) {}
  int Get() {
    if (MbrPtrNext < MbrPtrEnd) return static_cast<unsigned char>(*MbrPtrNext++);
    Past();
    return CHR_END;
  }
  int Peek() {
    if (MbrPtrNext < MbrPtrEnd) return static_cast<unsigned char>(*MbrPtrNext);
    Past();
    return CHR_END;
  }
  int PeekAt(int NdxAhead) {
    if (MbrPtrEnd - MbrPtrNext > NdxAhead) return static_cast<unsigned char>(MbrPtrNext[NdxAhead]);
    Past();
    return CHR_END;
  }
  void Unget() { --MbrPtrNext; }
  const char* Here() const { return MbrPtrNext; }
  const char* Limit() const { return MbrPtrEnd; }
  void Advance(const char* PtrTo) { MbrPtrNext = PtrTo; }
  long long Consumed() const { return MbrLngBegin + (MbrPtrNext - MbrPtrBegin); }
  // The size is that of the bytes in memory, so that the reader sizes its
  // row as its caller told it (BlnCountsFit).
  long long Tell() const { return Consumed(); }
  long long Size() const { return MbrLngBegin + (MbrPtrEnd - MbrPtrBegin); }
  // A piece's errors are never told: no place.
  bool Locate(long long, int*, int*) const { return false; }
  std::istream* Stream() const { return nullptr; }

  bool PastEnd() const { return MbrBlnPastEnd; }
  std::size_t Left() const { return static_cast<std::size_t>(MbrPtrEnd - MbrPtrNext); }

 private:
  void Past() {
    if (!MbrBlnEndIsLast) MbrBlnPastEnd = true;
  }

  const char* MbrPtrBegin;
  const char* MbrPtrNext;
  const char* MbrPtrEnd;
  long long MbrLngBegin;
  bool MbrBlnEndIsLast;
  bool MbrBlnPastEnd = false;
};

// The sink of a piece's parse: every row kept in *PtrRows in the form that
// a sink of type TTarget takes (TTarget::CHUNK_KIND), and, before each, the
// row's beginning and first token, which end the piece at the first row
// whose first token lies at or after the piece's end.
template <class TTarget>
class TChunkSink : public TRowSinkBase {
 public:
  static constexpr bool BLN_GENERATED_VALUES = TTarget::BLN_GENERATED_VALUES;
  static constexpr int NDX_KIND = TTarget::CHUNK_KIND;
  using TReader = TDataSetReader<TChunkSource>;

  // BlnRoomFromHeader: the header's counts can size a row (the input's size
  // bounds them), else a row's room is made only where the bytes left could
  // hold the row.
  TChunkSink(TChunkRows* PtrRows, TReader* PtrReader, const TLayout& Layout, bool BlnRoomFromHeader)
      : MbrRows(*PtrRows),
        MbrReader(*PtrReader),
        MbrNdxInputs(static_cast<std::size_t>(Layout.NdxInputs)),
        MbrNdxExpected(static_cast<std::size_t>(Layout.NdxExpected)),
        MbrNdxGenerated(static_cast<std::size_t>(Layout.NdxGenerated)),
        MbrNdxErrors(static_cast<std::size_t>(Layout.NdxErrors)),
        MbrBlnRoomFromHeader(BlnRoomFromHeader) {
    MbrRows.NdxNumbers = MbrNdxInputs + MbrNdxExpected;
    if (NDX_KIND == ROW_VALUES && BLN_GENERATED_VALUES) MbrRows.NdxNumbers += MbrNdxGenerated + MbrNdxErrors;
  }

  // Before row NdxRow: false ends the parse (the piece has stopped, or ran
  // past the bytes in memory). The row's storage so far is marked, so that a
  // row the parse does not finish can be taken back.
  bool StartRow(int NdxRow) {
    TChunkSource& Src = MbrReader.Syntax().Source();
    if (NdxRow > 0 && Src.PastEnd()) {
      // The row before looked past the bytes in memory.
      TakeBackLastRow();
      return End(TChunkRows::CHUNK_PAST);
    }
    MbrLngRowFrom = Src.Consumed();
    MarkRow();
    MbrLngCutsAt = MbrReader.Syntax().MbrLngCutNumbers;
    MbrLngExactAt = MbrReader.Syntax().MbrLngExactForms;
    MbrReader.SkipToToken();
    if (Src.PastEnd()) return End(TChunkRows::CHUNK_PAST);
    const long long LngToken = Src.Consumed();
    if (MbrRows.LngFirstToken < 0) MbrRows.LngFirstToken = LngToken;
    if (LngToken >= MbrRows.LngNominalEnd) {
      MbrRows.LngStopToken = LngToken;
      return End(TChunkRows::CHUNK_STOPPED);
    }
    MbrRows.DyaNdxFrom.push_back(static_cast<std::size_t>(MbrLngRowFrom - MbrRows.LngFrom));
    return true;
  }

  TRowUse Use(int) {
    if constexpr (NDX_KIND == ROW_WRITTEN) {
      const std::size_t NdxNumbers = MbrRows.NdxNumbers;
      if (NdxNumbers == 0) return TRowUse{ROW_CHECKED, nullptr};
      // Each number takes a byte and all but the last a separator.
      if (!MbrBlnRoomFromHeader && MbrReader.Syntax().Source().Left() < 2 * NdxNumbers - 1) {
        MbrBlnAsValues = true;
        return TRowUse{ROW_VALUES, nullptr};
      }
      MbrBlnAsValues = false;
      MbrRows.DyaLngWritten.resize(MbrRows.DyaLngWritten.size() + NdxNumbers);
      return TRowUse{ROW_WRITTEN, MbrRows.DyaLngWritten.data() + MbrRows.DyaLngWritten.size() - NdxNumbers};
    } else {
      return TRowUse{NDX_KIND, nullptr};
    }
  }
  void TakeExpected(int, const TRowValues& Row) {
    if constexpr (NDX_KIND == ROW_VALUES) {
      MbrRows.DyaDblValues.insert(MbrRows.DyaDblValues.end(), Row.DyaDblInputs.data(),
                                  Row.DyaDblInputs.data() + MbrNdxInputs);
      MbrRows.DyaDblValues.insert(MbrRows.DyaDblValues.end(), Row.DyaDblExpected.data(),
                                  Row.DyaDblExpected.data() + MbrNdxExpected);
    }
  }
  void TakeExpectedLabels(int, const TLabelsRead& Labels) {
    if constexpr (NDX_KIND == ROW_VALUES) {
      Labels.AppendPacked(&MbrRows.StrExpected);
      MbrRows.DyaNdxExpectedEnds.push_back(MbrRows.StrExpected.size());
    } else if constexpr (NDX_KIND == ROW_WRITTEN) {
      Labels.AppendText(&MbrRows.StrExpected);
      MbrRows.DyaNdxExpectedEnds.push_back(MbrRows.StrExpected.size());
    }
  }
  void TakeGenerated(int, const TRowValues& Row) {
    if constexpr (NDX_KIND == ROW_VALUES && BLN_GENERATED_VALUES) {
      MbrRows.DyaDblValues.insert(MbrRows.DyaDblValues.end(), Row.DyaDblGenerated.data(),
                                  Row.DyaDblGenerated.data() + MbrNdxGenerated);
      MbrRows.DyaDblValues.insert(MbrRows.DyaDblValues.end(), Row.DyaDblErrors.data(),
                                  Row.DyaDblErrors.data() + MbrNdxErrors);
    }
  }
  void TakeGeneratedLabels(int, const TLabelsRead& Labels) {
    if constexpr (NDX_KIND == ROW_VALUES && BLN_GENERATED_VALUES) {
      Labels.AppendPacked(&MbrRows.StrGenerated);
      MbrRows.DyaNdxGeneratedEnds.push_back(MbrRows.StrGenerated.size());
    }
  }
  void TakeRow(int, const TRowValues& Row, const TLabelsRead*) {
    if constexpr (NDX_KIND == ROW_WRITTEN) {
      if (MbrBlnAsValues) {
        // A row read as values since its room was not made: put into
        // written form, as the rows that grow with a file of unknown size
        // take their first row.
        for (std::size_t Ndx = 0; Ndx < MbrNdxInputs; ++Ndx) PutWritten(Row.DyaDblInputs[Ndx]);
        for (std::size_t Ndx = 0; Ndx < MbrNdxExpected; ++Ndx) PutWritten(Row.DyaDblExpected[Ndx]);
      }
    }
    // What the row's numbers were counted as, kept by row, so that a caller
    // that takes only the first rows counts only theirs.
    const TSyntaxReader<TChunkSource>& Syntax = MbrReader.Syntax();
    for (long long LngCut = MbrLngCutsAt; LngCut < Syntax.MbrLngCutNumbers; ++LngCut) {
      if (MbrRows.DyaNdxCutRows.empty()) MbrRows.LngFirstCutMark = Syntax.MbrLngCutMark;
      MbrRows.DyaNdxCutRows.push_back(MbrRows.NdxRows);
    }
    if (Syntax.MbrLngExactForms != MbrLngExactAt) MbrRows.DyaNdxExactRows.push_back(MbrRows.NdxRows);
    ++MbrRows.NdxRows;
    MbrLngRowFrom = MbrReader.Syntax().Source().Consumed();
  }

  // After the parse: how it ended, when it ended by itself (it read every
  // row it was asked for, or failed), the row it was in taken back.
  void Finish(bool BlnFailed) {
    if (MbrBlnEnded) return;
    TChunkSource& Src = MbrReader.Syntax().Source();
    if (BlnFailed) {
      DropRow();
      End(Src.PastEnd() ? TChunkRows::CHUNK_PAST : TChunkRows::CHUNK_FAILED);
      return;
    }
    if (Src.PastEnd() && MbrRows.NdxRows > 0) {
      TakeBackLastRow();
      End(TChunkRows::CHUNK_PAST);
      return;
    }
    End(TChunkRows::CHUNK_FULL);
  }

 private:
  bool End(int IntEnd) {
    MbrRows.IntEnd = IntEnd;
    MbrRows.LngStopFrom = MbrLngRowFrom;
    MbrBlnEnded = true;
    return false;
  }
  // A value of a row read as values, in written form as the reader keeps
  // its values.
  void PutWritten(double DblValue) {
    TSyntaxReader<TChunkSource>& Syntax = MbrReader.Syntax();
    const TWritten LngWritten = Syntax.MbrBlnExactNumbers ? WrittenExactOf(DblValue) : WrittenOf(DblValue);
    if (IsExactBits(LngWritten)) ++Syntax.MbrLngExactForms;
    MbrRows.DyaLngWritten.push_back(LngWritten);
  }
  // The last row read is not among the rows after all.
  void TakeBackLastRow() {
    --MbrRows.NdxRows;
    while (!MbrRows.DyaNdxCutRows.empty() && MbrRows.DyaNdxCutRows.back() == MbrRows.NdxRows) {
      MbrRows.DyaNdxCutRows.pop_back();
    }
    if (!MbrRows.DyaNdxExactRows.empty() && MbrRows.DyaNdxExactRows.back() == MbrRows.NdxRows) {
      MbrRows.DyaNdxExactRows.pop_back();
    }
    MbrLngRowFrom = MbrRows.RowFrom(MbrRows.NdxRows);
    MarkRowAt(MbrRows.NdxRows);
    DropRow();
  }
  // The storage of the rows read so far, to go back to.
  void MarkRow() {
    MbrNdxWrittenAt = MbrRows.DyaLngWritten.size();
    MbrNdxValuesAt = MbrRows.DyaDblValues.size();
    MbrNdxExpectedAt = MbrRows.DyaNdxExpectedEnds.size();
    MbrNdxGeneratedAt = MbrRows.DyaNdxGeneratedEnds.size();
    MbrNdxFromAt = MbrRows.DyaNdxFrom.size();
  }
  // The storage of the first NdxRows rows, marked as MarkRow marks it.
  void MarkRowAt(int NdxRows) {
    const std::size_t NdxAt = static_cast<std::size_t>(NdxRows);
    MbrNdxWrittenAt = NDX_KIND == ROW_WRITTEN ? NdxAt * MbrRows.NdxNumbers : 0;
    MbrNdxValuesAt = NDX_KIND == ROW_VALUES ? NdxAt * MbrRows.NdxNumbers : 0;
    MbrNdxExpectedAt = std::min(NdxAt, MbrRows.DyaNdxExpectedEnds.size());
    MbrNdxGeneratedAt = std::min(NdxAt, MbrRows.DyaNdxGeneratedEnds.size());
    MbrNdxFromAt = NdxAt;
  }
  void DropRow() {
    MbrRows.DyaLngWritten.resize(std::min(MbrRows.DyaLngWritten.size(), MbrNdxWrittenAt));
    MbrRows.DyaDblValues.resize(std::min(MbrRows.DyaDblValues.size(), MbrNdxValuesAt));
    MbrRows.DyaNdxExpectedEnds.resize(std::min(MbrRows.DyaNdxExpectedEnds.size(), MbrNdxExpectedAt));
    MbrRows.StrExpected.resize(MbrNdxExpectedAt == 0 ? 0 : MbrRows.DyaNdxExpectedEnds[MbrNdxExpectedAt - 1]);
    MbrRows.DyaNdxGeneratedEnds.resize(std::min(MbrRows.DyaNdxGeneratedEnds.size(), MbrNdxGeneratedAt));
    MbrRows.StrGenerated.resize(MbrNdxGeneratedAt == 0 ? 0 : MbrRows.DyaNdxGeneratedEnds[MbrNdxGeneratedAt - 1]);
    MbrRows.DyaNdxFrom.resize(std::min(MbrRows.DyaNdxFrom.size(), MbrNdxFromAt));
  }

  TChunkRows& MbrRows;
  TReader& MbrReader;
  std::size_t MbrNdxInputs;
  std::size_t MbrNdxExpected;
  std::size_t MbrNdxGenerated;
  std::size_t MbrNdxErrors;
  bool MbrBlnRoomFromHeader;
  bool MbrBlnAsValues = false;
  bool MbrBlnEnded = false;
  long long MbrLngRowFrom = 0;
  long long MbrLngCutsAt = 0;
  long long MbrLngExactAt = 0;
  std::size_t MbrNdxWrittenAt = 0;
  std::size_t MbrNdxValuesAt = 0;
  std::size_t MbrNdxExpectedAt = 0;
  std::size_t MbrNdxGeneratedAt = 0;
  std::size_t MbrNdxFromAt = 0;
};

// Parses the piece *PtrRows from its LngFrom, whose bytes begin at PtrFrom
// and end (in memory) at PtrEnd, the end of the input when BlnEndIsLast,
// reading at most NdxRows rows of Layout for a sink of type TTarget, its
// values kept exactly where BlnExact says (TSyntaxReader). With
// PtrStart, counts the line ends of the piece's bytes (from LngStart, at
// PtrStart, to LngNominalEnd) too. Its words are held to NdxWordLimit, as
// the reader's are, so that a piece never takes a word the reader refuses.
// Never throws: whatever the parse meets
// ends it (CHUNK_FAILED).
template <class TTarget>
void ParseChunk(const TLayout& Layout, int NdxRows, bool BlnCountsFit, bool BlnExact, std::size_t NdxWordLimit,
                TChunkRows* PtrRows, const char* PtrFrom, const char* PtrEnd, bool BlnEndIsLast,
                const char* PtrStart) {
  TChunkRows& Rows = *PtrRows;
  Rows.ClearRows();
  try {
    if (PtrStart != nullptr) {
      CountLines(PtrStart, static_cast<std::size_t>(Rows.LngNominalEnd - Rows.LngStart), Rows.LngStart, &Rows.Lines);
    }
    TChunkSource Src(PtrFrom, PtrEnd, Rows.LngFrom, BlnEndIsLast);
    TTokenScratch DyaChrToken;
    TDataSetReader<TChunkSource> Reader(Src, DyaChrToken);
    Reader.Syntax().MbrBlnExactNumbers = BlnExact;
    Reader.Syntax().SetWordLimit(NdxWordLimit);
    TChunkSink<TTarget> Sink(&Rows, &Reader, Layout, BlnCountsFit);
    bool BlnFailed = false;
    try {
      Reader.ReadRowsInOrder(Layout, NdxRows, Sink, BlnCountsFit, 0, NdxRows);
    } catch (...) {
      BlnFailed = true;
    }
    Sink.Finish(BlnFailed);
  } catch (...) {
    // Out of memory before the parse began: the rows are left to the
    // reader on one thread.
    Rows.ClearRows();
    Rows.IntEnd = TChunkRows::CHUNK_FAILED;
  }
}

// Whether a load's rows are read by several threads: the source's plan has
// them, and the sink can take rows so (its slots, where it has them, all
// differ).
template <class TSink>
bool ParallelWanted(TWindowSource& Src, TSink& Sink, int NdxRows) {
  return Src.Plan().NdxThreads > 1 && NdxRows > 1 && Sink.CanPlace();
}

template <class TReader, class TSink>
void ReadRowsInParallel(TReader& Reader, const TLayout& Layout, int NdxRows, TSink& Sink, bool BlnCountsFit) {
  TWindowSource& Src = Reader.Syntax().Source();
  const TWindowSource::TPlan& Plan = Src.Plan();
  const std::size_t NdxBlock = Src.Block();
  const int NdxAheadBlocks =
      static_cast<int>(std::max<std::size_t>(1, (Plan.NdxWindow + NdxBlock - 1) / NdxBlock));
  const std::size_t NdxWindow = static_cast<std::size_t>(NdxAheadBlocks) * NdxBlock;
  const std::size_t NdxChunk = std::max<std::size_t>(Plan.NdxChunk, 1);
  // Room for the bytes of the row that runs past a window, in front of
  // the next one.
  const std::size_t NdxCarry = std::max<std::size_t>(NdxChunk, 1 << 16);
  const bool BlnCount = Src.CountsLines();
  const TRowProgressHook Progress = Reader.Progress();
  // The pieces size a row from the header as the reader would.
  const bool BlnSized = BlnCountsFit && Reader.SizeKnown();
  constexpr int NDX_PROGRESS_SHIFT = 14;
  auto& Syntax = Reader.Syntax();
  const bool BlnExact = Syntax.MbrBlnExactNumbers;
  const std::size_t NdxWordLimit = Syntax.WordLimit();

  // The pieces, kept from window to window with their buffers' room; the
  // workers are declared after them, so that they end first.
  std::vector<std::unique_ptr<TChunkRows>> DyaChunks;
  std::vector<TChunkRows*> DyaWindow;
  std::atomic<int> NdxPlacing{0};
  TWindowSource::TAhead Ahead;
  std::atomic<bool> BlnAheadRead{false};
  std::vector<TWindowSource::TAhead> DyaAheadBlocks;
  std::atomic<int> NdxAheadLeft{0};
  bool BlnAhead = false;
  std::optional<Common::TWorkers> Workers;

  int NdxDone = 0;
  auto Help = [&](auto FunDone) {
    if (Workers.has_value()) Workers->HelpUntil(FunDone);
  };
  auto AllPlaced = [&] {
    Help([&] { return NdxPlacing.load(std::memory_order_acquire) == 0; });
    Sink.RowsPlaced(NdxDone);
  };
  auto FreeChunk = [&]() -> TChunkRows* {
    for (const std::unique_ptr<TChunkRows>& PtrChunk : DyaChunks) {
      if (!PtrChunk->BlnInWindow && PtrChunk->BlnPlaced.load(std::memory_order_acquire)) return PtrChunk.get();
    }
    DyaChunks.push_back(std::make_unique<TChunkRows>());
    return DyaChunks.back().get();
  };

  TLineCount LinesAtWindow;
  if (BlnCount) LinesAtWindow = Src.LinesBefore(Src.Consumed());
  Src.Ensure(NdxWindow);
  while (NdxDone < NdxRows) {
    const long long LngHere = Src.Consumed();
    const char* const PtrHere = Src.Here();
    const char* const PtrEnd = Src.End();
    const long long LngEnd = LngHere + (PtrEnd - PtrHere);
    const bool BlnLast = Src.EndIsLast();
    if (static_cast<std::size_t>(PtrEnd - PtrHere) < 2 * NdxChunk && Src.Exhausted()) {
      // Too little left to share: the rest on this thread.
      AllPlaced();
      Reader.ReadRowsInOrder(Layout, NdxRows, Sink, BlnCountsFit, NdxDone, NdxRows);
      return;
    }
    if (!Workers.has_value()) Workers.emplace(Plan.NdxThreads);

    // The pieces of the window, each beginning at a line start.
    DyaWindow.clear();
    for (long long LngStart = LngHere; LngStart < LngEnd;) {
      long long LngStop = LngEnd;
      const char* const PtrCut = PtrHere + (LngStart - LngHere) + static_cast<std::ptrdiff_t>(NdxChunk);
      if (PtrCut < PtrEnd) {
        const void* const PtrLine = std::memchr(PtrCut - 1, '\n', static_cast<std::size_t>(PtrEnd - (PtrCut - 1)));
        if (PtrLine != nullptr) LngStop = LngHere + (static_cast<const char*>(PtrLine) + 1 - PtrHere);
      }
      TChunkRows* const PtrChunk = FreeChunk();
      PtrChunk->Reset(LngStart, LngStop);
      PtrChunk->BlnInWindow = true;
      PtrChunk->BlnParsed.store(false, std::memory_order_relaxed);
      PtrChunk->BlnDropped.store(false, std::memory_order_relaxed);
      DyaWindow.push_back(PtrChunk);
      const char* const PtrFrom = PtrHere + (LngStart - LngHere);
      Workers->Post([&Layout, NdxRows, BlnSized, BlnExact, NdxWordLimit, PtrChunk, PtrFrom, PtrEnd, BlnLast,
                     BlnCount] {
        if (!PtrChunk->BlnDropped.load(std::memory_order_relaxed)) {
          ParseChunk<TSink>(Layout, NdxRows, BlnSized, BlnExact, NdxWordLimit, PtrChunk, PtrFrom, PtrEnd, BlnLast,
                            BlnCount ? PtrFrom : nullptr);
        }
        PtrChunk->BlnParsed.store(true, std::memory_order_release);
      });
      LngStart = LngStop;
    }
    // The next window, read meanwhile.
    char* const PtrRoom = Src.PrepareAhead(NdxAheadBlocks, NdxCarry);
    BlnAhead = PtrRoom != nullptr;
    if (BlnAhead) {
      Ahead = TWindowSource::TAhead{};
      BlnAheadRead.store(false, std::memory_order_relaxed);
      if (Src.ReadsAt()) {
        // A plain file: its blocks read side by side.
        DyaAheadBlocks.assign(static_cast<std::size_t>(NdxAheadBlocks), TWindowSource::TAhead{});
        NdxAheadLeft.store(NdxAheadBlocks, std::memory_order_relaxed);
        for (int NdxAt = 0; NdxAt < NdxAheadBlocks; ++NdxAt) {
          Workers->Post([&Src, &DyaAheadBlocks, &NdxAheadLeft, &BlnAheadRead, PtrRoom, NdxAt] {
            Src.ReadBlockAt(PtrRoom, NdxAt, &DyaAheadBlocks[static_cast<std::size_t>(NdxAt)]);
            if (NdxAheadLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) BlnAheadRead.store(true, std::memory_order_release);
          });
        }
      } else {
        Workers->Post([&Src, &Ahead, &BlnAheadRead, PtrRoom, NdxAheadBlocks] {
          Src.ReadAhead(PtrRoom, NdxAheadBlocks, &Ahead);
          BlnAheadRead.store(true, std::memory_order_release);
        });
      }
    }

    // The pieces put together in order.
    long long LngCutMark = -1;
    const TChunkRows* PtrLast = nullptr;
    long long LngSeam = -1;
    int IntSeam = -1;
    enum : int { SEAM_CLIPPED = 100 };
    std::size_t NdxSeamChunk = DyaWindow.size();
    for (std::size_t NdxAt = 0; NdxAt < DyaWindow.size(); ++NdxAt) {
      TChunkRows& Chunk = *DyaWindow[NdxAt];
      Help([&] { return Chunk.BlnParsed.load(std::memory_order_acquire); });
      if (PtrLast != nullptr) {
        // Wholly inside rows read already.
        if (PtrLast->LngStopToken >= Chunk.LngNominalEnd) continue;
        if (Chunk.LngFirstToken != PtrLast->LngStopToken) {
          // Begun in the wrong state: again from where the rows before end.
          Chunk.LngFrom = PtrLast->LngStopFrom;
          ParseChunk<TSink>(Layout, NdxRows, BlnSized, BlnExact, NdxWordLimit, &Chunk, PtrHere + (Chunk.LngFrom - LngHere), PtrEnd,
                            BlnLast, nullptr);
        }
      }
      int NdxTake = Chunk.NdxRows;
      const bool BlnClipped = NdxTake > NdxRows - NdxDone;
      if (BlnClipped) NdxTake = NdxRows - NdxDone;
      // The counts of the rows taken join the reader's, as if it had read
      // them: the first cut number's place is told once the window is no
      // longer read.
      const long long LngCuts =
          std::lower_bound(Chunk.DyaNdxCutRows.begin(), Chunk.DyaNdxCutRows.end(), NdxTake) - Chunk.DyaNdxCutRows.begin();
      if (LngCuts > 0) {
        if (Syntax.MbrLngCutNumbers == 0) LngCutMark = Chunk.LngFirstCutMark;
        Syntax.MbrLngCutNumbers += LngCuts;
      }
      // One thread keeps in written form only the rows its sink takes so (a
      // row a selection leaves out is checked alone): only theirs count.
      for (const int NdxExactRow : Chunk.DyaNdxExactRows) {
        if (NdxExactRow >= NdxTake) break;
        bool BlnWritten = true;
        if constexpr (requires(const TSink& Kept) { Kept.WritesRow(0); }) BlnWritten = Sink.WritesRow(NdxDone + NdxExactRow);
        if (BlnWritten) {
          ++Syntax.MbrLngExactForms;
          break;
        }
      }
      if (NdxTake > 0) {
        if (Sink.NeedsRoom(NdxDone + NdxTake)) {
          AllPlaced();
          Sink.RoomForRows(NdxDone + NdxTake);
        }
        if constexpr (TSink::CHUNK_KIND != ROW_CHECKED) {
          Chunk.BlnPlaced.store(false, std::memory_order_relaxed);
          NdxPlacing.fetch_add(1, std::memory_order_relaxed);
          const int NdxFirst = NdxDone;
          Workers->Post([&Sink, &NdxPlacing, PtrChunk = &Chunk, NdxTake, NdxFirst] {
            // Counted as placed whatever happens: a failure passes on.
            struct TPlaced {
              std::atomic<int>& MbrNdxPlacing;
              TChunkRows& MbrChunk;
              ~TPlaced() {
                MbrChunk.BlnPlaced.store(true, std::memory_order_release);
                MbrNdxPlacing.fetch_sub(1, std::memory_order_release);
              }
            } Placed{NdxPlacing, *PtrChunk};
            Sink.PlaceRows(*PtrChunk, NdxTake, NdxFirst);
          });
        }
        const int NdxBefore = NdxDone;
        NdxDone += NdxTake;
        if (Progress.MbrFunProgress != nullptr && (NdxBefore >> NDX_PROGRESS_SHIFT) != (NdxDone >> NDX_PROGRESS_SHIFT)) {
          Progress.MbrFunProgress(Progress.MbrPtrContext, NdxDone,
                                  NdxTake < Chunk.NdxRows ? Chunk.RowFrom(NdxTake) : Chunk.LngStopFrom);
        }
      }
      if (BlnClipped) {
        LngSeam = Chunk.RowFrom(NdxTake);
        IntSeam = SEAM_CLIPPED;
        NdxSeamChunk = NdxAt;
        break;
      }
      if (Chunk.IntEnd == TChunkRows::CHUNK_STOPPED) {
        PtrLast = &Chunk;
        continue;
      }
      LngSeam = Chunk.LngStopFrom;
      IntSeam = Chunk.IntEnd;
      NdxSeamChunk = NdxAt;
      break;
    }
    if (IntSeam < 0) {
      // Every piece stopped: the rows go on past the window.
      LngSeam = PtrLast != nullptr ? PtrLast->LngStopFrom : LngHere;
      IntSeam = TChunkRows::CHUNK_PAST;
    }
    // The pieces after the seam are not needed; nothing of the window may
    // be read by a thread once the reader goes on.
    for (std::size_t NdxAt = NdxSeamChunk + 1; NdxAt < DyaWindow.size(); ++NdxAt) {
      DyaWindow[NdxAt]->BlnDropped.store(true, std::memory_order_relaxed);
    }
    Help([&] {
      for (const TChunkRows* PtrChunk : DyaWindow) {
        if (!PtrChunk->BlnParsed.load(std::memory_order_acquire)) return false;
      }
      return !BlnAhead || BlnAheadRead.load(std::memory_order_acquire);
    });
    for (TChunkRows* PtrChunk : DyaWindow) PtrChunk->BlnInWindow = false;
    if (LngCutMark >= 0) {
      Syntax.MbrLngCutMark = LngCutMark;
      const long long LngTell = Src.Tell();
      if (LngTell < 0 || !Src.Locate(LngTell - (Src.Consumed() - LngCutMark), &Syntax.MbrNdxCutLine, &Syntax.MbrNdxCutColumn)) {
        Syntax.MbrNdxCutLine = 0;
        Syntax.MbrNdxCutColumn = 0;
      }
    }
    TLineCount LinesAtSeam = LinesAtWindow;
    if (BlnCount) {
      // The pieces' counts up to the seam, then the bytes after the last
      // piece wholly before it.
      long long LngCounted = LngHere;
      for (std::size_t NdxAt = 0; NdxAt <= NdxSeamChunk && NdxAt < DyaWindow.size(); ++NdxAt) {
        const TChunkRows& Chunk = *DyaWindow[NdxAt];
        if (Chunk.LngNominalEnd > LngSeam) break;
        LinesAtSeam.LngEnds += Chunk.Lines.LngEnds;
        if (Chunk.Lines.LngEnds > 0) LinesAtSeam.LngLineStart = Chunk.Lines.LngLineStart;
        LngCounted = Chunk.LngNominalEnd;
      }
      CountLines(PtrHere + (LngCounted - LngHere), static_cast<std::size_t>(LngSeam - LngCounted), LngCounted,
                 &LinesAtSeam);
    }
    if (BlnAhead) {
      if (Src.ReadsAt()) Ahead = Src.Joined(DyaAheadBlocks.data(), NdxAheadBlocks);
      Src.SwitchAt(LngSeam, Ahead, BlnCount ? &LinesAtSeam : nullptr);
    } else {
      Src.SkipTo(LngSeam);
    }
    BlnAhead = false;
    LinesAtWindow = LinesAtSeam;
    if (NdxDone == NdxRows) break;
    if (IntSeam == TChunkRows::CHUNK_FAILED || IntSeam == TChunkRows::CHUNK_FULL || LngSeam == LngHere ||
        Src.Exhausted()) {
      // The row there on this thread: its error, with its place, or the
      // row, read on into the next window if it runs past this one.
      AllPlaced();
      Reader.ReadRowsInOrder(Layout, NdxRows, Sink, BlnCountsFit, NdxDone, NdxDone + 1);
      ++NdxDone;
      if (BlnCount) LinesAtWindow = Src.LinesBefore(Src.Consumed());
    }
    Src.Ensure(NdxWindow);
  }
  AllPlaced();
}

}  // namespace FileHandler

#endif
