#ifndef WORKING_FILEHANDLER_CHUNKROWS_H
#define WORKING_FILEHANDLER_CHUNKROWS_H

// The rows of one piece of a data block, parsed by a thread of their own
// before it is known which rows of the file they are (ParallelRows.h), kept
// in the form the sink they go to takes them (RowSinks.h, CHUNK_KIND), and
// how the parse of the piece ended. Internal to the library.

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Working/FileHandler/NumberText.h"
#include "Working/FileHandler/Sources.h"

namespace FileHandler {

struct TChunkRows {
  // How the parse ended.
  enum : int {
    // The next row's first token lies at or after the piece's end: the rows
    // after belong to the next piece.
    CHUNK_STOPPED = 0,
    // The parse needed bytes past those in memory: the row it was reading
    // is not among the rows.
    CHUNK_PAST = 1,
    // A row could not be read (the end of the data block, or an error):
    // the rows before it are read.
    CHUNK_FAILED = 2,
    // As many rows as the header promises were read.
    CHUNK_FULL = 3,
  };

  // Given: the piece's bytes are those from LngStart to LngNominalEnd
  // (Consumed() counts); its parse begins at LngFrom (LngStart, or where
  // the rows before it ended, after a start in the wrong state).
  long long LngStart = 0;
  long long LngNominalEnd = 0;
  long long LngFrom = 0;

  // Found.
  int IntEnd = CHUNK_FAILED;
  long long LngFirstToken = -1;  // the first token of the first row looked at
  long long LngStopFrom = 0;     // where the row after the last one read begins
  long long LngStopToken = -1;   // CHUNK_STOPPED: that row's first token
  int NdxRows = 0;
  // Each row's beginning (the end of the row before it), from LngFrom.
  std::vector<std::size_t> DyaNdxFrom;
  // NdxNumbers numbers a row: in written form (ROW_WRITTEN: inputs and
  // expected outputs) or as values (ROW_VALUES: inputs, expected outputs,
  // and, for a sink that keeps them, generated outputs and errors).
  std::size_t NdxNumbers = 0;
  std::vector<TWritten> DyaLngWritten;
  std::vector<double> DyaDblValues;
  // Each row's expected and generated label lists, one after another: the
  // writer's text (ROW_WRITTEN) or packed (ROW_VALUES, TLabelsRead::
  // AppendPacked); each list's end.
  std::string StrExpected;
  std::vector<std::size_t> DyaNdxExpectedEnds;
  std::string StrGenerated;
  std::vector<std::size_t> DyaNdxGeneratedEnds;
  // The numbers of the rows whose words go on after them ("12abc"): the
  // row of each, in order, and the first one's mark; the rows that keep a
  // value as its bits, in order (few: most files need no such value).
  std::vector<int> DyaNdxCutRows;
  long long LngFirstCutMark = -1;
  std::vector<int> DyaNdxExactRows;
  // The line ends from LngStart to LngNominalEnd (counted for sources that
  // count lines).
  TLineCount Lines;

  // Set once the parse has ended, and once the rows have been placed;
  // BlnDropped tells a parse not begun yet that it is not needed.
  std::atomic<bool> BlnParsed{false};
  std::atomic<bool> BlnPlaced{true};
  std::atomic<bool> BlnDropped{false};
  // In the window being read.
  bool BlnInWindow = false;

  // Ready for a parse from LngBegin to LngEnd; the room of the buffers is
  // kept.
  void Reset(long long LngBegin, long long LngEnd) {
    LngStart = LngBegin;
    LngNominalEnd = LngEnd;
    LngFrom = LngBegin;
    ClearRows();
    Lines = TLineCount{};
  }
  // The rows forgotten, for a parse from LngFrom again.
  void ClearRows() {
    IntEnd = CHUNK_FAILED;
    LngFirstToken = -1;
    LngStopFrom = LngFrom;
    LngStopToken = -1;
    NdxRows = 0;
    DyaNdxFrom.clear();
    DyaLngWritten.clear();
    DyaDblValues.clear();
    StrExpected.clear();
    DyaNdxExpectedEnds.clear();
    StrGenerated.clear();
    DyaNdxGeneratedEnds.clear();
    DyaNdxCutRows.clear();
    LngFirstCutMark = -1;
    DyaNdxExactRows.clear();
  }

  const TWritten* Written(int NdxRow) const { return DyaLngWritten.data() + static_cast<std::size_t>(NdxRow) * NdxNumbers; }
  const double* Values(int NdxRow) const { return DyaDblValues.data() + static_cast<std::size_t>(NdxRow) * NdxNumbers; }
  std::string_view Expected(int NdxRow) const { return ListOf(StrExpected, DyaNdxExpectedEnds, NdxRow); }
  std::string_view Generated(int NdxRow) const { return ListOf(StrGenerated, DyaNdxGeneratedEnds, NdxRow); }
  // Where row NdxRow begins, as a Consumed() count.
  long long RowFrom(int NdxRow) const { return LngFrom + static_cast<long long>(DyaNdxFrom[static_cast<std::size_t>(NdxRow)]); }

 private:
  static std::string_view ListOf(const std::string& StrLists, const std::vector<std::size_t>& DyaNdxEnds, int NdxRow) {
    const std::size_t NdxAt = static_cast<std::size_t>(NdxRow);
    const std::size_t NdxBegin = NdxAt == 0 ? 0 : DyaNdxEnds[NdxAt - 1];
    return std::string_view(StrLists).substr(NdxBegin, DyaNdxEnds[NdxAt] - NdxBegin);
  }
};

}  // namespace FileHandler

#endif
