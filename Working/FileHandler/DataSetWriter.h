#ifndef WORKING_FILEHANDLER_DATASETWRITER_H
#define WORKING_FILEHANDLER_DATASETWRITER_H

// The data-set file as the writer lays it out: the header up to the "[Data]"
// line, the rows of data sets or of rows in written form, and the end tags,
// each into a text writer, so that a save writes all three through one open
// destination. Internal to the library.

#include "Working/FileHandler/FileNotes.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/FileHandler/RowProgress.h"
#include "Working/FileHandler/TextOut.h"
#include "Working/FileHandler/WrittenRows.h"

class Data;

namespace FileHandler {

// The row count of the data sets to be written into *PtrNdxRows: SUCCESS,
// or BAD_ROW_COUNT when none is given or their capacities differ.
int RowCountOf(const Data* PtrDatExpected, const Data* PtrDatGenerated, int* PtrNdxRows);

// Every label list of the data sets to be written in one file (either may
// be null) reads back as it is written: its names are words, and where
// numbers of the row follow it, it is not one label "FormatVersion" (in any
// letter case) of a value other than 1, which would be written as a
// format-version entry among those numbers.
bool LabelListsReadBack(Data* PtrDatExpected, Data* PtrDatGenerated);

// The header's counts for the data sets to be written.
struct THeaderCounts {
  int NdxInputs = 0;
  int NdxExpected = 0;  // -1: labels
  int NdxGenerated = 0;  // -1: labels
  int NdxErrors = 0;
  int NdxRows = -1;
};
// The counts of the data sets to be written into *PtrCounts: SUCCESS, or
// BAD_ROW_COUNT (no data set, or capacities differ) and BAD_FORMAT (a label
// name that is not a word), both before anything is written.
int CountsOf(Data* PtrDatExpected, Data* PtrDatGenerated, THeaderCounts* PtrCounts);

// Everything up to the "[Data]" line; an output count of -1 writes "Labels".
// The notes (when given and any are set) stand after the entries.
void WriteHeaderTo(TTextOut& Out, int NdxInputs, int NdxExpected, int NdxGenerated, int NdxErrors, int NdxRows,
                   const TFileNotes* PtrNotes = nullptr);

// The notes of a file of the rows of PtrRows: exact numbers where a value
// keeps its bits, their column names.
TFileNotes NotesOf(const TWrittenRows& Rows);

// NdxRows rows of the data sets (either may be null), in slot order. With
// NdxThreads threads (0: the library's setting, Common::Threads) the rows
// are put together in ranges side by side and handed on in order; one
// thread puts them in Out itself.
void WriteRowsTo(TTextOut& Out, Data* PtrDatExpected, Data* PtrDatGenerated, int NdxRows, int NdxThreads = 1);

// The rows of PtrRows in slot order, as WriteRowsTo writes a data set of
// those rows, in parts of a few megabytes (with several threads, ranges of
// about 256 KiB of text, two a thread held at a time); RowProgress, when
// set, is told the rows and bytes written after each part but the last.
void WriteWrittenRowsTo(TTextOut& Out, const TWrittenRows* PtrRows,
                        TRowProgressHook RowProgress = TRowProgressHook{nullptr, nullptr}, int NdxThreads = 1);

// The same for the NdxRows rows from slot NdxFirst on; RowProgress is told
// the rows of the range written.
void WriteWrittenRowsTo(TTextOut& Out, const TWrittenRows* PtrRows, int NdxFirst, int NdxRows,
                        TRowProgressHook RowProgress, int NdxThreads = 1);

// The end tags of the data block and of the data-set block.
void WriteEndTo(TTextOut& Out);

}  // namespace FileHandler

#endif
