#ifndef APPS_SOURCE_DATA_DATASET_CSVCOLUMNS_H
#define APPS_SOURCE_DATA_DATASET_CSVCOLUMNS_H

#include <string>
#include <string_view>
#include <vector>

#include "apps/source/Data/dataset/CsvReader.h"
#include "apps/source/Data/dataset/TextBlock.h"

// What import and export share about the columns of a CSV file: its
// delimiter, its cells as numbers or missing values, and columns named on
// the command line.

// How ChooseDelimiter chose.
enum : int {
  DELIMITER_GIVEN = 0,       // by the option
  DELIMITER_EXTENSION = 1,   // the name's byte (found in the first line, or none other was)
  DELIMITER_FIRST_LINE = 2,  // the most frequent candidate of the first line
  DELIMITER_BLANKS = 3,      // runs of blanks, which split the first line
  DELIMITER_NONE_FOUND = 4,  // no candidate in the first line: a comma (';' beside a decimal comma)
};

// How the cells of a file are separated.
struct TDelimiter {
  char MbrChrDelimiter = ',';  // the byte between cells
  bool MbrBlnBlanks = false;   // runs of blanks and tabs instead (MbrChrDelimiter ' ')
  bool MbrBlnFound = false;    // found in the first line against the name, or blanks found there
  int MbrIntHow = DELIMITER_GIVEN;  // how it was chosen (DELIMITER_...)
};

// The delimiter of StrFile: StrOption when given (one byte, "tab", or
// "space" for runs of blanks), else from the first line of StrStart
// (outside quotes): the byte its name stands for (a tab for .tsv and .tab,
// a comma for .csv) when the line holds it, else the most frequent of ',',
// tab, ';' and '|' there, else runs of blanks when the line splits on
// them, else the name's byte or a comma, and in MbrIntHow which of these
// it was. With ChrDecimal ',' a comma is never the delimiter. Returns false
// with the problem in *PtrStrProblem when StrOption is none of those, or a
// comma beside a decimal comma.
bool ChooseDelimiter(const char* StrOption, const char* StrFile, std::string_view StrStart, char ChrDecimal,
                     TDelimiter* PtrDelimiter, std::string* PtrStrProblem);

// How a message names a delimiter: "','", "a tab", "blanks".
std::string DelimiterName(const TDelimiter& Delimiter);

// For a message about the cells of a file whose delimiter ChooseDelimiter
// chose: a line (without the tool's name or a line end) telling which
// delimiter was taken and why, for a user whose file has another; empty for
// a delimiter the option gave.
std::string DelimiterNote(const TDelimiter& Delimiter);

// The cell's text without the blanks and tabs around it.
std::string_view TrimmedCell(const TCsvField& Field);

// What a cell (trimmed) holds.
enum : int {
  CELL_NUMBER = 0,    // one number as data-set files read it, finite
  CELL_MISSING = 1,   // empty, or a missing value: NA, N/A, n/a, NaN, nan, null, NULL, None, #N/A, <NA> (or a NaN)
  CELL_INFINITE = 2,  // a number too large for a double, or an infinity ("inf", "1e400")
  CELL_TEXT = 3,      // anything else
};
int CellKind(std::string_view StrCell);

// True when the cell is empty or a missing value (CELL_MISSING's texts).
bool IsMissingText(std::string_view StrCell);
inline bool IsMissingValue(std::string_view StrCell) {
  // Every missing value begins with one of these: most cells are refused at
  // their first byte.
  if (StrCell.empty()) return true;
  const char ChrFirst = StrCell[0];
  if (StrCell.size() > 5 || (ChrFirst != 'N' && ChrFirst != 'n' && ChrFirst != '-' && ChrFirst != '#' && ChrFirst != '<')) {
    return false;
  }
  return IsMissingText(StrCell);
}

// The columns StrList names, a comma-separated list of names of DyaStrNames
// (the header's cells; empty when the file has none), positions counted
// from 1 and ranges of positions ("2-5"), into *PtrDyaNdxColumns (0-based,
// in the order given). A word is a name when the header has a column of
// that name, else a position or a range. Returns false with the problem in
// *PtrStrProblem for a name the header lacks, a position past NdxColumns or
// a range that runs backwards.
bool NamedColumns(const char* StrList, const std::vector<std::string>& DyaStrNames, int NdxColumns,
                  std::vector<int>* PtrDyaNdxColumns, std::string* PtrStrProblem);

// How a message names column NdxColumn (0-based): "'mean radius'" after its
// header name (shown as ShownText shows it), "column 3" where there is no
// header, "column 3 (unnamed in the header row)" for an empty name.
std::string ColumnName(const std::vector<std::string>& DyaStrNames, int NdxColumn);

// StrCell as a CSV cell, appended to Text: in double quotes, its quotes
// doubled, when it holds the delimiter, a quote or a line end.
void AppendCell(TTextBlock& Text, std::string_view StrCell, char ChrDelimiter);

#endif
