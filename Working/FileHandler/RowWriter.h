#ifndef WORKING_FILEHANDLER_ROWWRITER_H
#define WORKING_FILEHANDLER_ROWWRITER_H

#include <memory>

#include "Working/FileHandler/RowProgress.h"

class Data;
class TLabelList;
class TWrittenRows;

// Called by the writer with the caller's context and the next NdxBytes
// (> 0) bytes at PtrBytes, in order, in blocks of at most 64 KiB. Returns 0
// once all of them are written, or a nonzero reason (such as an errno
// value) why they could not be; after a failure it is not called again.
typedef int (*TWriteBytes)(void* PtrContext, const char* PtrBytes, int NdxBytes);

// A data-set file written row by row through the caller's function, laid
// out exactly as FileTools::SaveDataSet lays out a data set of those rows:
// the one place, besides SaveDataSet itself, that knows the file's text.
//
//   TRowWriter Writer(&WriteToMyFile, &MyFile);
//   Writer.Begin(4, 0, true, -1);          // 4 inputs, labels, rows counted
//   for (each row) {
//     for (each cell) Writer.AddNumberText(cell, length);   // or AddNumber
//     Writer.EndRow(&Labels);
//   }
//   if (Writer.Finish(&IntReason) != SUCCESS) ... abandon the destination ...
//
// A file of expected rows only (no generated half): inputs, then expected
// outputs or a label list. Begin with the row count when it is known: the
// rows then go out as they come. Begin with -1 when it is not: the rows are
// held, in the writer's text, in memory that grows with them, and Finish
// writes the header with the count, then the rows. Either way nothing is
// handed on twice and nothing of a row is kept in any other form.
//
// Not copyable; one thread (the saves below use several, as they say).
class TRowWriter {
 public:
  // Writes through FunWrite with PtrContext; nothing is written yet.
  TRowWriter(TWriteBytes FunWrite, void* PtrContext);
  ~TRowWriter();
  TRowWriter(const TRowWriter&) = delete;
  TRowWriter& operator=(const TRowWriter&) = delete;

  // Rows written from now on are told to FunProgress (null: to nobody).
  void SetRowProgress(TRowProgress FunProgress, void* PtrContext);

  // How the numbers added from now on are written, and which texts are
  // numbers. With BlnExact a value whose 15 significant digits read back as
  // another double ("4.803999999999999") is written in the fewest digits
  // that read back as it (16 or 17), so that the file keeps every value
  // exactly; every other value, and every value without BlnExact (as
  // SaveDataSet writes them), in its 15 digits. Without BlnNaNs, a text
  // that reads as a NaN ("nan") is no number to AddNumberText and
  // AddNumberTexts; without BlnInfinities, one that reads as an infinity
  // ("inf", "1e400"). The writer starts with (false, true, true).
  // Set before Begin. The file's header then notes that its numbers are
  // exact ("/* numbers: exact */"), so that the library's readers keep such
  // values when they pass rows on in written form.
  void SetNumberRules(bool BlnExact, bool BlnNaNs, bool BlnInfinities);

  // Before Begin: the file's header notes the names of its columns as the
  // comment "/* columns: StrNames */", in the caller's own notation, which
  // the library's loaders give back (TDataSetLoader::ColumnNames). StrNames
  // is copied; one holding "*" or a byte below 32, which could end the
  // comment, is refused: returns false, and no names are noted.
  bool SetColumnNames(const char* StrNames);

  // Begins the file: rows of NdxInputs inputs and either NdxOutputs expected
  // outputs or, with BlnLabelled (NdxOutputs then 0), a label list; NdxRows
  // rows, or -1 when they are counted as they come. Returns SUCCESS, or
  // BAD_ROW_COUNT (nothing written) for a negative column count, outputs
  // beside labels, or a row count below -1. Called once.
  int Begin(int NdxInputs, int NdxOutputs, bool BlnLabelled, int NdxRows);

  // A row number by number: its inputs, then its outputs, then EndRow; each
  // written as the number rules say.
  void AddNumber(double DblValue);
  // A number given as text, such as a cell of a table: the NdxLength bytes
  // at PtrText must be one number as TWrittenNumbers::Parse reads it (and
  // one the number rules take); the number is written as AddNumber writes
  // the double read, and a text that is already the writer's 15-digit form
  // is copied as it stands. False, and nothing is added, when the text is
  // not such a number.
  bool AddNumberText(const char* PtrText, int NdxLength);
  // A whole row of numbers given as texts, the inputs then the outputs
  // (NdxCells of them, the writer's inputs and outputs, at DyaStrCells:
  // NdxCells pairs of text and length), each read as AddNumberText reads
  // it. Returns -1 after adding them all, or the index of the first that is
  // not a number, having added nothing: a row can be left out whole. EndRow
  // ends it.
  int AddNumberTexts(const char* const* DyaStrCells, const int* DyaNdxLengths, int NdxCells);
  // Ends the row, which must have received its inputs and outputs; a
  // labelled row's list is PtrLabels (null: an empty list), which stays the
  // caller's. A label name that is not a word would not read back: it fails
  // the writer (Finish returns BAD_FORMAT).
  void EndRow(const TLabelList* PtrLabels);

  // For rows that all carry one label list (the rows of one class): the
  // list's text is made, and its names checked, once here (a copy: later
  // changes to the list are not seen), and EndRow() ends a row with it.
  void SetRowLabels(const TLabelList* PtrLabels);
  // Ends the row as EndRow does, with the list SetRowLabels gave (the empty
  // list when it gave none).
  void EndRow();

  // A whole row: NdxInputs inputs at DyaDblInputs, NdxOutputs outputs at
  // DyaDblOutputs, the labels of a labelled row (as EndRow).
  void AddRow(const double* DyaDblInputs, const double* DyaDblOutputs, const TLabelList* PtrLabels);
  // The row in slot NdxSlot of Rows, which has the writer's shape (its label
  // list in a labelled file), in written form: nothing converted, except
  // where the file cannot note exact numbers. For rows that hold values kept
  // exactly (TWrittenRows::HasExactValues):
  // - a writer that holds its rows (Begin with -1) writes them as they are,
  //   and its header, written at Finish, notes exact numbers;
  // - a writer whose count was given wrote its header at Begin, noting exact
  //   numbers only under exact number rules (SetNumberRules): under them
  //   the values are written exactly; without them each in its 15 digits,
  //   as AddNumber writes it, so that the file never holds more digits than
  //   its header lets a reader keep. A caller that streams such rows and
  //   wants them kept sets exact number rules before Begin (for example
  //   SetNumberRules(Rows.HasExactValues(), true, true)).
  void AddWrittenRow(const TWrittenRows& Rows, int NdxSlot);

  // Completes the file: the end tags, and with rows counted the header
  // before them. Returns SUCCESS; BAD_ROW_COUNT when the rows added are not
  // the count Begin gave (the file is then left incomplete); BAD_FORMAT for
  // a label name that is not a word; OPEN_FAILED when the function failed,
  // with its reason in *PtrNdxReason (when given; 0 on every other return).
  // After a failure the bytes handed on are no whole file: the caller
  // abandons its destination.
  int Finish(int* PtrNdxReason);

  // Drops what is held; nothing more is written.
  void Abandon();

  // Takes over the rows Other holds, after the rows added here: both begun
  // with -1, of the same shape, no row begun in either; Other is left
  // begun, holding none. Nothing is copied. For a caller that puts rows
  // together on several threads, each into a writer of its own, and gathers
  // them in one.
  void AddRowsOf(TRowWriter& Other);

  // The rows added so far.
  long long Rows() const;
  // The bytes handed on so far.
  long long Bytes() const;

  // The bytes that FileTools::SaveDataSet writes into a file for
  // PtrDatExpected and (when given) PtrDatGenerated, through FunWrite with
  // PtrContext. Returns SUCCESS; BAD_ROW_COUNT and BAD_FORMAT as SaveDataSet,
  // before any byte is written; OPEN_FAILED when FunWrite failed, with its
  // reason in *PtrNdxReason (when given; 0 on every other return). A
  // TException of the data sets passes out.
  //
  // Both saves put the rows' text together with NdxThreads threads: ranges
  // of rows side by side, each about 256 KiB of text, two a thread held at a
  // time, handed to FunWrite in order on the caller's thread, the same bytes
  // in the same order for every count. 1 keeps it all on the caller's
  // thread, with no other started; 0 takes the library's setting
  // (Common::SetThreads: by default every core the process may use).
  static int SaveDataSet(TWriteBytes FunWrite, void* PtrContext, Data* PtrDatExpected, Data* PtrDatGenerated,
                         int* PtrNdxReason, int NdxThreads = 0);

  // The bytes SaveDataSet writes for a data set of the rows of PtrRows (given;
  // labelled when they are), through FunWrite with PtrContext, telling
  // Progress as the rows go. Returns SUCCESS, or OPEN_FAILED when FunWrite
  // failed, with its reason in *PtrNdxReason (when given; 0 after SUCCESS).
  static int SaveWrittenRows(TWriteBytes FunWrite, void* PtrContext, const TWrittenRows* PtrRows, int* PtrNdxReason,
                             TRowProgressHook Progress = TRowProgressHook{nullptr, nullptr}, int NdxThreads = 0);

  // The same for the NdxRows rows of PtrRows from slot NdxFirst on (0 <=
  // NdxFirst, NdxFirst + NdxRows <= PtrRows->Slots()): a data set of those
  // rows alone, in slot order, put together with NdxThreads threads as above.
  static int SaveWrittenRows(TWriteBytes FunWrite, void* PtrContext, const TWrittenRows* PtrRows, int NdxFirst,
                             int NdxRows, int* PtrNdxReason, TRowProgressHook Progress = TRowProgressHook{nullptr, nullptr},
                             int NdxThreads = 0);

 private:
  struct TState;
  std::unique_ptr<TState> MbrPtrState;
};

#endif
