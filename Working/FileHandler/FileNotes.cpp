// The notes of a data-set file's header: taken from its comments, written as
// comments.

#include "Working/FileHandler/FileNotes.h"

#include "Working/FileHandler/TextOut.h"

namespace FileHandler {

namespace {

constexpr std::string_view STR_EXACT = " numbers: exact ";
constexpr std::string_view STR_COLUMNS = " columns: ";

}  // namespace

bool TFileNotes::FitsNote(std::string_view StrColumns) {
  for (const char ChrByte : StrColumns) {
    if (ChrByte == '*' || static_cast<unsigned char>(ChrByte) < 32) return false;
  }
  return true;
}

void TFileNotes::Take(std::string_view StrComment) {
  if (StrComment == STR_EXACT) {
    MbrBlnExactNumbers = true;
    return;
  }
  // " columns: TEXT ": the blank before the "*/" is the writer's.
  if (StrComment.size() > STR_COLUMNS.size() && StrComment.substr(0, STR_COLUMNS.size()) == STR_COLUMNS &&
      StrComment.back() == ' ' && !MbrBlnColumns) {
    MbrBlnColumns = true;
    MbrStrColumns.assign(StrComment.substr(STR_COLUMNS.size(), StrComment.size() - STR_COLUMNS.size() - 1));
  }
}

void TFileNotes::EmitTo(TTextOut& Out) const {
  if (MbrBlnExactNumbers) {
    Out.Put("/*");
    Out.Put(STR_EXACT);
    Out.Put("*/\n");
  }
  if (MbrBlnColumns) {
    Out.Put("/*");
    Out.Put(STR_COLUMNS);
    Out.Put(MbrStrColumns);
    Out.Put(" */\n");
  }
}

}  // namespace FileHandler
