#ifndef TESTS_FILEHANDLER_FILETOOLSTESTACCESS_H
#define TESTS_FILEHANDLER_FILETOOLSTESTACCESS_H

#include <sstream>
#include <string>

#include "Working/FileHandler/FileTools.h"

// Reaches the reading machinery of FileTools over either character source,
// so that one table of cases checks both.
class FileToolsTestAccess {
 public:
  template <class TSource>
  static std::string Token(FileTools& Tools, TSource& Src) {
    return std::string(Tools.NextToken(Src).text);
  }

  template <class TSource>
  static FileTools::Element Element(FileTools& Tools, TSource& Src, const char* StrBlockdef,
                                    bool BlnList) {
    FileTools::TElement Elt = Tools.ReadElementIn(Src, StrBlockdef, BlnList);
    return FileTools::Element{Elt.kind, Elt.name.release(), Elt.value.release(), Elt.open};
  }

  // The next number of a data row, made into a value (BlnValue) or only
  // checked, as for a row that is not kept.
  template <bool BlnValue, class TSource>
  static double Number(FileTools& Tools, TSource& Src, const char* StrBlockdef) {
    return Tools.ReadNumberIn<TSource, BlnValue>(Src, StrBlockdef);
  }

  template <class TSource>
  static void LoadDataSets(FileTools& Tools, TSource& Src, Data** PtrDatExpected,
                           Data** PtrDatGenerated) {
    *PtrDatExpected = nullptr;
    *PtrDatGenerated = nullptr;
    Tools.LoadDataSetsIn(Src, PtrDatExpected, PtrDatGenerated);
  }

  // The text of DblValue as the writer puts it into a row.
  static std::string General(double DblValue) {
    std::ostringstream Out;
    {
      FileTools::TTextOut Text(Out);
      Text.PutGeneral(DblValue);
    }
    return Out.str();
  }
};

// The two sources over one text.
struct StreamReader {
  explicit StreamReader(const std::string& StrText) : In(StrText), Src(In) {}
  std::istringstream In;
  FileTools::TStreamSource Src;
};

struct BufferReader {
  explicit BufferReader(const std::string& StrText) : Text(StrText), Src(Text.data(), Text.size()) {}
  std::string Text;
  FileTools::TBufferSource Src;
};

// A block source whose blocks are a few bytes long, so that tokens, comments
// and entries straddle the block ends everywhere.
struct BlockReader {
  explicit BlockReader(const std::string& StrText) : In(StrText), Src(In, 5) {}
  std::istringstream In;
  FileTools::TBlockSource Src;
};

#endif
