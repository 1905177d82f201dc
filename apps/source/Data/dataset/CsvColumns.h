#ifndef APPS_SOURCE_DATA_DATASET_CSVCOLUMNS_H
#define APPS_SOURCE_DATA_DATASET_CSVCOLUMNS_H

#include <string>
#include <string_view>
#include <vector>

#include "apps/source/Data/dataset/CsvReader.h"

// What import and export share about the columns of a CSV file: its
// delimiter, its cells as numbers, and columns named on the command line.

// How ChooseDelimiter chose.
enum : int {
  DELIMITER_GIVEN = 0,       // by the option
  DELIMITER_EXTENSION = 1,   // from the name's extension
  DELIMITER_FIRST_LINE = 2,  // the most frequent candidate of the first line
};

// The delimiter of StrFile: StrOption when given (one byte, or "tab"), else
// a tab for a name ending in .tsv or .tab, a comma for .csv, else the most
// frequent of ',', tab, ';' and '|' outside quotes in the first line of
// StrStart (a comma when none occurs); *PtrIntHow, when given, receives how
// (DELIMITER_...). Returns false with the problem in *PtrStrProblem when
// StrOption is neither.
bool ChooseDelimiter(const char* StrOption, const char* StrFile, std::string_view StrStart, char* PtrChrDelimiter,
                     std::string* PtrStrProblem, int* PtrIntHow = nullptr);

// For a message about the cells of a file whose delimiter ChooseDelimiter
// chose as IntHow: a line (without the tool's name or a line end) telling
// which delimiter was taken and why, for a user whose file has another;
// empty for a delimiter the option gave.
std::string DelimiterNote(char ChrDelimiter, int IntHow);

// The cell's text without the blanks and tabs around it.
std::string_view TrimmedCell(const TCsvField& Field);

// True when the cell (trimmed) is one number as data-set files read it.
bool IsNumberCell(const TCsvField& Field);

// The columns StrList names, a comma-separated list of names of DyaStrNames
// (the header's cells; empty when the file has none) or positions counted
// from 1, into *PtrDyaNdxColumns (0-based, in the order given). A word is a
// name when the header has a column of that name, else a position. Returns
// false with the problem in *PtrStrProblem for a name the header lacks or
// a position past NdxColumns.
bool NamedColumns(const char* StrList, const std::vector<std::string>& DyaStrNames, int NdxColumns,
                  std::vector<int>* PtrDyaNdxColumns, std::string* PtrStrProblem);

// How a message names column NdxColumn (0-based): "'mean radius'" after its
// header name (shown as ShownText shows it), "column 3" where there is no
// header, "column 3 (unnamed in the header row)" for an empty name.
std::string ColumnName(const std::vector<std::string>& DyaStrNames, int NdxColumn);

#endif
