#ifndef WORKING_FILEHANDLER_FILENOTES_H
#define WORKING_FILEHANDLER_FILENOTES_H

// What a data-set file's header tells beyond its counts, in comments that
// every reader skips, so that the file stays one that any reader of the
// format reads: between the header entries and the data block start,
//
//   /* numbers: exact */      every value is written so that it reads back
//                             as itself: a value that 15 digits do not give
//                             back in the fewest digits that do
//   /* columns: TEXT */       the names of the columns, in the notation of
//                             the program that wrote them (the library only
//                             carries TEXT)
//
// The library's writers write them; its loaders read them wherever a comment
// stands before the data block start, each comment whole, as written. A
// comment that holds another, or any other text, is an ordinary comment.
// Internal to the library.

#include <cstddef>
#include <string>
#include <string_view>

namespace FileHandler {

class TTextOut;

struct TFileNotes {
  bool MbrBlnExactNumbers = false;
  bool MbrBlnColumns = false;
  std::string MbrStrColumns;

  // The longest comment taken for a note: a longer one is an ordinary
  // comment, so that no file makes the reader hold more than this.
  static constexpr std::size_t NDX_LONGEST = std::size_t{1} << 24;

  // Whether StrColumns can stand in a columns note: no "*" (which could end
  // the comment, or open one in it) and no byte below 32.
  static bool FitsNote(std::string_view StrColumns);

  // Takes the text between a comment's "/*" and "*/", when it is a note.
  void Take(std::string_view StrComment);

  // The notes as comment lines, each ending in a line end.
  void EmitTo(TTextOut& Out) const;
};

}  // namespace FileHandler

#endif
