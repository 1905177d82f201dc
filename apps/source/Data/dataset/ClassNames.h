#ifndef APPS_SOURCE_DATA_DATASET_CLASSNAMES_H
#define APPS_SOURCE_DATA_DATASET_CLASSNAMES_H

#include <string>
#include <string_view>
#include <vector>

// A class value of a user's table (a CSV cell: "malignant", "Iris setosa",
// "café", "1/2") as the label name of its rows and the name of its class
// file, and the column names of a table as the note a data-set file keeps
// of them.
//
// In a class name, letters, digits and "_+" stand for themselves, and so do
// "-" and "." except as the first byte (a file "-rf.dat" would be taken for
// an option, ".x.dat" is hidden), and every UTF-8 character from U+00A1 on
// that shows as itself ("é", "日"); every other byte (a blank, a quote, "/",
// "%", control bytes, bytes that are not UTF-8, and the characters beyond
// ASCII that show as nothing or as white space, such as U+00A0 or a
// direction mark) becomes "%" and two upper-case hexadecimal digits
// ("Iris%20setosa", "1%2F2", "%2Drf"). The result is a word of the
// data-set syntax and a file name on every system, never "." or "..", and
// different values give different names, so the value comes back from the
// name. StrValue must not be empty.
std::string ClassNameOf(std::string_view StrValue);

// The class value a name stands for: each "%" and two hexadecimal digits
// become that byte; anything else, a "%" without two digits after it
// included, stays as it is. The reverse of ClassNameOf (and of the names
// that earlier versions made, which escaped every byte beyond ASCII), and
// harmless for a label name that a user wrote.
std::string ClassValueOf(std::string_view StrName);

// The column names of an imported table as the text of a file's columns
// note (TRowWriter::SetColumnNames): the names of its input and output
// columns in the order of the rows' numbers, the label column's name in
// brackets among them where it stood in the table ("a b [species] c"),
// each name with "%", "*", "[", "]", blanks, control bytes and bytes that
// are not UTF-8 as "%XX", an empty name as "%". NdxLabelAt is the place of
// the label among the names (0 to their count), or -1 without a label.
std::string ColumnsNoteOf(const std::string* DyaStrNames, int NdxNames, const std::string* PtrStrLabel,
                          int NdxLabelAt);

// The names a columns note gives: *PtrDyaStrNames the names of the numbers,
// *PtrStrLabel the label column's name and *PtrNdxLabelAt its place (-1
// without one). False for a text that is no such note (a name with "[" or
// two labels).
bool ReadColumnsNote(std::string_view StrNote, std::vector<std::string>* PtrDyaStrNames, std::string* PtrStrLabel,
                     int* PtrNdxLabelAt);

#endif
