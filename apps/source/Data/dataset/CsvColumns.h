#ifndef APPS_SOURCE_DATA_DATASET_CSVCOLUMNS_H
#define APPS_SOURCE_DATA_DATASET_CSVCOLUMNS_H

#include <string>
#include <string_view>
#include <vector>

#include "apps/source/Data/dataset/CsvReader.h"
#include "apps/source/Data/dataset/TextBlock.h"

// What import and export share about the columns of a CSV file: its
// delimiter, its cells as numbers, and columns named on the command line.

// The delimiter of StrFile: StrOption when given (one byte, or "tab"), else
// a tab for a name ending in .tsv or .tab, a comma for .csv, else the most
// frequent of ',', tab, ';' and '|' outside quotes in the first line of
// StrStart (a comma when none occurs). Returns false with the problem in
// *PtrStrProblem when StrOption is neither.
bool ChooseDelimiter(const char* StrOption, const char* StrFile, std::string_view StrStart, char* PtrChrDelimiter,
                     std::string* PtrStrProblem);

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
// header name, else "column 3".
std::string ColumnName(const std::vector<std::string>& DyaStrNames, int NdxColumn);

// Whether the first record names the columns: it does when a column holds
// a number in the second record and none in the first; a lone record when
// none of its cells is a number. PtrDyaSecond is null when there is no
// second record.
bool LooksLikeHeader(const std::vector<TCsvField>& DyaFirst, const std::vector<TCsvField>* PtrDyaSecond);

// StrCell as a CSV cell, appended to Text: in double quotes, its quotes
// doubled, when it holds the delimiter, a quote or a line end.
void AppendCell(TTextBlock& Text, std::string_view StrCell, char ChrDelimiter);

#endif
