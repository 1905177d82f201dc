#ifndef WORKING_FILEHANDLER_INPUTREADING_H
#define WORKING_FILEHANDLER_INPUTREADING_H

// An opened input read by the data-set reader: the source over its bytes,
// and the errors of a read turned into the library's. Shared by the loaders
// (DataSetLoader.cpp) and the by-name operations of FileTools (Filer.cpp).
// Internal to the library.

#include <algorithm>
#include <cstddef>

#include "Working/Common/Threads.h"
#include "Working/FileHandler/DataSetReader.h"
#include "Working/FileHandler/Decompress.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/FileHandler/InputFile.h"
#include "Working/FileHandler/ParallelRows.h"
#include "Working/FileHandler/RowProgress.h"
#include "Working/FileHandler/Sources.h"
#include "Working/FileHandler/WindowSource.h"

class TDataSetLoader;

namespace FileHandler {

// Data-set bodies are read in blocks of this size, from memory.
inline constexpr std::size_t NDX_READ_BLOCK = 1 << 20;
// Read by several threads, each takes pieces of about this size, out of
// windows of four such pieces a thread (at least a block) read ahead.
inline constexpr std::size_t NDX_READ_CHUNK = 1 << 16;
inline constexpr int NDX_CHUNKS_A_THREAD = 4;
inline constexpr std::size_t NDX_WINDOW_MAX = std::size_t{32} << 20;

// How a load reads its input: the threads (0: the library's setting,
// Common::Threads; 1: on the caller's thread, no other started), the block
// size and, for several threads, the pieces and windows (0: the sizes
// above). Other sizes than those are for the tests, which make small
// inputs cross many blocks and pieces.
struct TReadSettings {
  int NdxThreads = 0;
  std::size_t NdxBlock = 0;
  std::size_t NdxChunk = 0;
  std::size_t NdxWindow = 0;
};

// The tests' way to a loader's sizes.
struct TLoaderTuning {
  static void SetSizes(TDataSetLoader& Loader, std::size_t NdxBlock, std::size_t NdxChunk, std::size_t NdxWindow);
};
// A header alone is read in blocks of this size where it is not read from
// the stream's own buffer.
inline constexpr std::size_t NDX_HEADER_BLOCK = 1 << 16;

// Whether the sources count lines themselves: the positions of the bytes
// read are not the file's (a pipe, a decompressed file), so an error's
// place cannot be found by reading the file again.
inline bool CountsLines(TInputFile& In) { return !In.Bytes().Buffer().FilePositions(); }

// Reads with FunRead(reader) over Src, taking words of up to NdxWordLimit
// bytes. The stream is gone by the time an error reaches the caller, so the
// error names none. Data that cannot be decompressed or read is malformed
// content too, without a place.
template <class TSource, class TRead>
void ReadWith(TTokenScratch& DyaChrToken, TRowProgressHook Progress, TSource& Src, TRead FunRead,
              std::size_t NdxWordLimit = NDX_WORD_LIMIT) {
  try {
    TDataSetReader<TSource> Reader(Src, DyaChrToken, Progress);
    Reader.Syntax().SetWordLimit(NdxWordLimit);
    FunRead(Reader);
  } catch (FileTools::Error& Err) {
    Err.stream = nullptr;
    throw;
  } catch (const TInputDamaged& Damaged) {
    throw FileTools::Error(Damaged.what(), nullptr, 0, 0);
  }
}

// The whole input, in blocks: on the caller's thread, or, with several
// threads, in windows whose rows they parse side by side.
template <class TRead>
void ReadInput(TTokenScratch& DyaChrToken, TRowProgressHook Progress, TInputFile& In, const TReadSettings& Settings,
               TRead FunRead, std::size_t NdxWordLimit = NDX_WORD_LIMIT) {
  const std::size_t NdxBlock = Settings.NdxBlock > 0 ? Settings.NdxBlock : NDX_READ_BLOCK;
  const int NdxThreads = Common::ThreadsFor(Settings.NdxThreads);
  if (NdxThreads <= 1) {
    TBlockSource Src(In.Bytes().Stream(), NdxBlock, CountsLines(In));
    ReadWith(DyaChrToken, Progress, Src, FunRead, NdxWordLimit);
    return;
  }
  TWindowSource::TPlan Plan;
  Plan.NdxThreads = NdxThreads;
  Plan.NdxChunk = Settings.NdxChunk > 0 ? Settings.NdxChunk : NDX_READ_CHUNK;
  Plan.NdxWindow =
      Settings.NdxWindow > 0
          ? Settings.NdxWindow
          : std::max(NdxBlock, std::min(NDX_WINDOW_MAX, Plan.NdxChunk * NDX_CHUNKS_A_THREAD * static_cast<std::size_t>(NdxThreads)));
  TWindowSource Src(In.Bytes().Stream(), NdxBlock, CountsLines(In), Plan, &In.Bytes().Buffer());
  ReadWith(DyaChrToken, Progress, Src, FunRead, NdxWordLimit);
}

// The header alone, over the input's own stream buffer where the file can
// be read again for an error's place, else over a small block of its own.
template <class TRead>
void ReadInputHeader(TTokenScratch& DyaChrToken, TInputFile& In, TRead FunRead,
                     std::size_t NdxWordLimit = NDX_WORD_LIMIT) {
  if (CountsLines(In)) {
    TBlockSource Src(In.Bytes().Stream(), NDX_HEADER_BLOCK, true);
    ReadWith(DyaChrToken, TRowProgressHook{nullptr, nullptr}, Src, FunRead, NdxWordLimit);
  } else {
    TStreamSource Src(In.Bytes().Stream());
    ReadWith(DyaChrToken, TRowProgressHook{nullptr, nullptr}, Src, FunRead, NdxWordLimit);
  }
}

// Opens StrFileName by name, as the operations of FileTools do: the name
// as it stands ("-" is a file of that name there).
bool OpenByName(TInputFile* PtrIn, const char* StrFileName);

}  // namespace FileHandler

#endif
