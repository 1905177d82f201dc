#ifndef TESTS_FILEHANDLER_SOURCEREADERS_H
#define TESTS_FILEHANDLER_SOURCEREADERS_H

// The data-set reader, and the syntax reader inside it, over each character
// source, reading one text: one table of cases checks every source.

#include <sstream>
#include <string>

#include "Working/FileHandler/DataSetReader.h"
#include "Working/FileHandler/Sources.h"

// The reader's parts, which every source fixture below holds.
template <class TSource>
struct TSourceReader {
  explicit TSourceReader(TSource& Src) : Reader(Src, DyaChrToken) {}
  FileHandler::TSyntaxReader<TSource>& Syntax() { return Reader.Syntax(); }

  FileHandler::TTokenScratch DyaChrToken;
  FileHandler::TDataSetReader<TSource> Reader;
};

// A stream read through its buffer, a byte at a time.
struct StreamReader {
  explicit StreamReader(const std::string& StrText) : In(StrText), Src(In), Parts(Src) {}
  std::istringstream In;
  FileHandler::TStreamSource Src;
  TSourceReader<FileHandler::TStreamSource> Parts;
};

// A block of memory.
struct BufferReader {
  explicit BufferReader(const std::string& StrText) : Text(StrText), Src(Text.data(), Text.size()), Parts(Src) {}
  std::string Text;
  FileHandler::TBufferSource Src;
  TSourceReader<FileHandler::TBufferSource> Parts;
};

// A stream read in blocks of NdxBlock bytes (5 by default, so that tokens,
// comments and entries straddle the block ends everywhere).
struct BlockReader {
  explicit BlockReader(const std::string& StrText, std::size_t NdxBlock = 5)
      : In(StrText), Src(In, NdxBlock), Parts(Src) {}
  std::istringstream In;
  FileHandler::TBlockSource Src;
  TSourceReader<FileHandler::TBlockSource> Parts;
};

#endif
