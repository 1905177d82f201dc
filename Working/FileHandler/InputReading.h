#ifndef WORKING_FILEHANDLER_INPUTREADING_H
#define WORKING_FILEHANDLER_INPUTREADING_H

// An opened input read by the data-set reader: the source over its bytes,
// and the errors of a read turned into the library's. Shared by the loaders
// (DataSetLoader.cpp) and the by-name operations of FileTools (Filer.cpp).
// Internal to the library.

#include <cstddef>

#include "Working/FileHandler/DataSetReader.h"
#include "Working/FileHandler/Decompress.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/FileHandler/InputFile.h"
#include "Working/FileHandler/RowProgress.h"
#include "Working/FileHandler/Sources.h"

namespace FileHandler {

// Data-set bodies are read in blocks of this size, from memory.
inline constexpr std::size_t NDX_READ_BLOCK = 1 << 20;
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

// The whole input, in blocks.
template <class TRead>
void ReadInput(TTokenScratch& DyaChrToken, TRowProgressHook Progress, TInputFile& In, TRead FunRead,
               std::size_t NdxWordLimit = NDX_WORD_LIMIT) {
  TBlockSource Src(In.Bytes().Stream(), NDX_READ_BLOCK, CountsLines(In));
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
