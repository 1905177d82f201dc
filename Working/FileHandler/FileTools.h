#ifndef WORKING_FILEHANDLER_FILETOOLS_H
#define WORKING_FILEHANDLER_FILETOOLS_H

#include <cstddef>
#include <istream>
#include <memory>
#include <ostream>
#include <vector>

class Data;
class TKQstructure;
class TLabelList;

// Status codes of the data-set reader and writer.
inline constexpr int SUCCESS = 0;
// Reading: the file cannot be opened (also when the name is a directory).
// Writing: the file cannot be created or opened, or a write to it failed.
inline constexpr int OPEN_FAILED = -81;
// The file's content (reading) or the data given (writing: a label name that
// is not a word and so would not read back) is not what the operation accepts.
inline constexpr int BAD_FORMAT = -82;
// Writing only: no data set or a negative row count, or two data sets whose
// row counts differ.
inline constexpr int BAD_ROW_COUNT = -83;

// Reading and writing of the library's block files and of data-set files.
//
// The syntax: words separated by separators (every byte below 33, DEL, ","
// and the white space of Unicode beyond ASCII, U+00A0 and the other space
// separators, U+0085, U+2028 and U+2029); a word's other bytes from 0x80 on
// make UTF-8 text (label names such as "café" or "日本"), and such bytes
// that are not UTF-8 stop the reading with
// "Invalid UTF-8" outside comments, which may hold any bytes. The special
// characters "[]/*=<>", bracketed entries "[Key = Value]",
// blocks opened by "[Name]" and closed by "[~Name]", nested comments "/* */"
// and the format-version entry "[FormatVersion = 1.0]", which the element
// reader skips wherever it stands. Names, keys and values compare without
// regard to letter case.
//
// A data-set file: a "[DataSet]" block holding the header entries (Rows,
// Inputs, ExpectedOutputs, GeneratedOutputs, Error) and a "[Data]" block of
// rows. In memory it becomes an expected data set (inputs and expected outputs,
// or inputs and one label list per row) and, when the file has a generated
// half, a generated data set (generated outputs or labels, and errors).
//
// Errors: malformed content throws FileTools::Error by value; statuses report
// files that cannot be opened or written and content the operation does not
// accept. Nothing recurses on the input: comments nest to any depth, words and
// messages have no length limit. Besides the messages named with each
// operation, reading stops with "Unexpected ']'" (a "]" where an element
// should begin), "End Tag outside any block", "[Rows = <integer>] expected"
// (a header without Rows), "Label list expected", "Invalid UTF-8" (its
// detail names the bytes and their offset), and "Row count larger than the
// file can hold": a header whose rows cannot fit in the rest of the file is
// refused before anything is allocated. std::bad_alloc passes out only for
// files large enough to need that memory.
//
// A FileTools object carries nothing from one call to the next and serves any
// number of files, one after another. Calls on one object must not overlap
// (the tokenizer uses the object's scratch space); use one object per thread.
class FileTools {
 public:
  // The kinds of FileTools::Element.
  enum : int {
    End = 0,            // end of the input outside a block, or the end tag of the block read
    Word = 1,           // a token outside brackets, such as a number of a data row
    BlockStart = 2,     // "[Name]"; open: "[Name" followed by other items. In a label list, a bare name
    Entry = 3,          // "[Key = Value]"; open: other items follow the value. In a label list, Key=Value
    None = 4,           // never delivered
    FormatVersion = 5,  // writing only: the format-version line
  };

  // One syntactic element. Its texts are new[] allocations that belong to the
  // receiver: name for Word, BlockStart and Entry (null for End), value for
  // Entry only (null otherwise).
  struct Element {
    int kind;
    char* name;
    char* value;
    bool open;  // the bracket was not closed right after the element
  };

  // The error thrown for malformed content.
  //
  // line and column (both counted from 1) give the place in the input where
  // reading stopped: the first character of the token or element that was
  // refused, or the end of the input when the input ended too early. Errors of
  // ParseInteger, ParseNumber and of the element checks called directly on a
  // stream give the stream's position at the call, since a bare element does
  // not carry its place. Both are 0 when the place cannot be determined (a
  // stream that cannot be repositioned). A refused row count names its Rows
  // entry. A caller reports
  // "name:line:column: message", and the detail, when there is one, on a line
  // of its own.
  struct Error {
    // Copies StrMessage.
    Error(const char* StrMessage, std::istream* PtrStream, int NdxLine, int NdxColumn);
    // Copies own a copy of the message.
    Error(const Error& Other);
    Error& operator=(const Error& Other);
    ~Error();

    char* message;         // owned new[] text: what went wrong
    // The stream being read, not owned. Null when the operation opened the file
    // itself (the stream is gone by the time the error arrives) or read memory.
    std::istream* stream;
    int code;              // 0 in every error the library raises
    int line;              // 1-based line of the place, or 0
    int column;            // 1-based column (in bytes) of the place, or 0
    // Owned new[] text that says more of the fault in a user's terms (a data
    // block that holds fewer or more rows than its header promises), or null.
    char* detail;

    // Replaces the detail with a copy of StrDetail (null: none).
    void SetDetail(const char* StrDetail);
  };

  // ---- Reading the syntax. Every operation consumes exactly the characters it
  // needs from the stream (plus at most one that it puts back) and throws
  // FileTools::Error on malformed input, leaving the stream where it stopped.
  // The characters are taken from the stream's buffer directly: the stream's
  // state flags are left as they were (a stream not good() reads as empty).

  // The next token as a new[] text owned by the caller: "" at the end of the
  // input, "[~", one special character, or a word. Comments are skipped.
  char* GetToken(std::istream& In);

  // Skips the rest of a comment whose "/*" has been consumed, nested comments
  // included. Throws "Unexpected end of file during comment".
  void SkipComment(std::istream& In);

  // The next element. StrBlockdef names the block being read (or null): the
  // input may not end inside it, and its end tag is delivered as End. When
  // StrBlockdef is given and the result is End, StrBlockdef (a new[] text) has
  // been released. BlnList reads inside a label list, whose "[" the caller has
  // consumed. Format-version entries are checked and skipped.
  Element ReadElement(char* StrBlockdef, std::istream& In, bool BlnList);

  // The element checks and typed entry readers below take over the element's
  // texts: they release them, also when they throw, except the text returned.

  // Requires a BlockStart named StrName (any name when StrName is null).
  // Returns its name, now the caller's. Throws "[NAME] expected" or
  // "start of block expected".
  char* ExpectBlockStart(Element Elt, std::istream& In, const char* StrName);

  // Requires an End; throws "End Tag expected".
  void ExpectBlockEnd(Element Elt, std::istream& In);

  // Requires an Entry with key StrKey (given). Without StrExpected returns the
  // value, now the caller's; with StrExpected requires that value and returns
  // null.
  char* ReadTextEntry(Element Elt, std::istream& In, const char* StrKey, const char* StrExpected);

  // Requires an Entry with key StrKey (given); returns its value as an integer.
  int ReadIntegerEntry(Element Elt, std::istream& In, const char* StrKey);

  // Requires an Entry with key StrKey (given); returns its value as a number.
  double ReadNumberEntry(Element Elt, std::istream& In, const char* StrKey);

  // Requires a Word; returns it as a number. Throws "Token (number) expected".
  double ReadNumberToken(Element Elt, std::istream& In);

  // The leading decimal integer of StrText ("12abc" gives 12, "1.5" gives 1).
  // Throws "integer-expected" when there is none or it lies outside the 32-bit
  // range. In is named in the error only.
  int ParseInteger(std::istream& In, const char* StrText);

  // The leading number of StrText ("1.0abc" gives 1.0), as the C library's
  // text-to-double conversion reads it. Throws "number-expected".
  double ParseNumber(std::istream& In, const char* StrText);

  // A new[] copy of StrText, owned by the caller.
  char* CopyText(const char* StrText);

  // ---- Number texts on their own, for callers that bring numbers in and
  // out of data-set files in other forms (a CSV cell, say) and want the very
  // values a data-set file gives.

  // The most bytes FormatNumberText writes.
  static constexpr int NDX_NUMBER_TEXT = 24;

  // True when the NdxLength bytes at PtrText (given, NdxLength >= 0) are one
  // number as the C library's text-to-double conversion reads it, from the
  // first byte to the last (no blanks around it): then *PtrDblValue receives
  // the double that the reader makes of that text in a data-set file.
  bool ParseNumberText(const char* PtrText, int NdxLength, double* PtrDblValue);

  // DblValue as the writer writes a number of a data row ("%.15g": "0.5",
  // "1", "1e-07"), into DyaChrOut, which has room for NDX_NUMBER_TEXT bytes;
  // returns the length written (no terminator).
  int FormatNumberText(double DblValue, char* DyaChrOut);

  // ---- Writing the syntax. A line end is a newline after which the stream
  // is flushed, as by the stream's end-of-line manipulator: every form below
  // that ends a line leaves what it wrote flushed; the bare forms of a label
  // list end no line and leave the stream unflushed. A failed write shows in
  // the stream's state.

  // Writes Elt (kinds End, Word, BlockStart, Entry, FormatVersion) in the
  // bracketed header form or, with BlnBracket off, in the bare form of a label
  // list. Takes over and releases the element's texts.
  void WriteElement(Element Elt, std::ostream& Out, bool BlnBracket);
  // "[" when BlnBracket is on.
  void WriteOpenBracket(std::ostream& Out, bool BlnBracket);
  // "]" and, when BlnNewline, a line end; only when BlnBracket is on.
  void WriteCloseBracket(std::ostream& Out, bool BlnBracket, bool BlnNewline);
  // "[FormatVersion = 1.0]" and an empty line.
  void WriteFormatVersion(std::ostream& Out);
  // A line end.
  void WriteNewline(std::ostream& Out);
  // "[Name]" and a line end; bare: the name and a blank.
  void WriteBlockStart(std::ostream& Out, const char* StrName, bool BlnBracket);
  // "[~Name]" and a line end; nothing when StrName is null.
  void WriteEndTag(std::ostream& Out, const char* StrName);
  // "[Key = Value]" and a line end; bare: "Key=Value" and a blank.
  void WriteTextEntry(std::ostream& Out, const char* StrKey, const char* StrValue, bool BlnBracket);
  // As WriteTextEntry with the integer in decimal.
  void WriteIntegerEntry(std::ostream& Out, const char* StrKey, int NdxValue, bool BlnBracket);
  // As WriteTextEntry with DblValue in fixed notation with NdxPrecision digits
  // after the point ("%.*f"), written in full however long.
  void WriteNumberEntry(std::ostream& Out, const char* StrKey, double DblValue, int NdxPrecision,
                        bool BlnBracket);

  // ---- Data-set files. Each operation opens the file by name once and
  // closes it before it returns, also when an error passes out. A place is where a new
  // Data is stored; what is stored there is the caller's, also when an error
  // passes out (the data sets then hold the rows read before the error).

  // Loads a file without a generated half into *PtrDatExpected.
  // Returns SUCCESS, OPEN_FAILED (the place is untouched) or BAD_FORMAT (the
  // file has a generated half; the expected data set stays in the place).
  // Throws FileTools::Error for malformed content.
  int LoadDataSet(const char* StrFileName, Data** PtrDatExpected);

  // Loads both halves: the places are set to null, then receive the expected
  // and the generated data set, each only when the file has that half, with
  // the capacity the header's Rows gives and the row cursor on the newest row.
  // A row's label list is accepted where the writer puts it (in the place of
  // the outputs it stands for) and after all the row's numbers.
  // PtrReply is taken over and destroyed at once (it may be null).
  // Returns SUCCESS or OPEN_FAILED (places untouched). Throws FileTools::Error.
  int LoadDataSets(const char* StrFileName, Data** PtrDatExpected, Data** PtrDatGenerated,
                   TKQstructure* PtrReply);

  // Rows of a data set kept in slots, each number in the form the writer
  // writes it: its sign, its 15 significant digits and its decimal exponent,
  // packed into 64 bits; in a labelled table, each row's label list as the
  // text the writer writes for it. For a caller that passes rows from files
  // on to a file: a number already written as the writer writes it (the
  // common case: a file this library wrote) is taken over without a
  // conversion to a double, and writing it out needs no conversion back; a
  // label list is read once and written as its text, without a TLabelList
  // per row. Holds the same bytes per row as a Data of the columns, all
  // allocated at once, and the label texts in a few large blocks; a slot
  // that receives no row is written as zeros and an empty list, as a Data's is.
  class TWrittenRows {
   public:
    // NdxSlots rows (>= 0) of NdxInputs and NdxOutputs numbers (>= 0) and,
    // when BlnLabelled, a label list each. Throws std::bad_alloc.
    TWrittenRows(int NdxSlots, int NdxInputs, int NdxOutputs, bool BlnLabelled = false);
    ~TWrittenRows();
    TWrittenRows(const TWrittenRows&) = delete;
    TWrittenRows& operator=(const TWrittenRows&) = delete;

    int Slots() const { return MbrNdxSlots; }
    int Inputs() const { return MbrNdxInputs; }
    int Outputs() const { return MbrNdxOutputs; }
    bool Labelled() const { return MbrBlnLabelled; }
    // Makes room for NdxSlots slots when that is more than Slots(): the rows
    // held keep their slots, and the new slots hold zeros and the empty list.
    // Throws std::bad_alloc, leaving the rows as they were.
    void Grow(int NdxSlots);
    // Moves the row of every slot s to slot DyaNdxTo[s]; DyaNdxTo holds
    // Slots() entries, a permutation of the slots. Throws std::bad_alloc.
    void PermuteSlots(const int* DyaNdxTo);
    // The numbers of the row in NdxSlot (0 <= NdxSlot < Slots()), Inputs()
    // and then Outputs() of them, in written form: for the library's reader
    // and writer, which alone know the form. Null when the rows hold no
    // numbers.
    unsigned long long* Row(int NdxSlot) const {
      return MbrDyaLngNumbers.get() + static_cast<std::size_t>(NdxSlot) * MbrNdxColumns;
    }
    // Labelled rows only: makes the label list of slot NdxSlot the text at
    // PtrText, NdxBytes (>= 0) bytes, copied. The text must be the writer's
    // text of a list ("[a b=0.500000000 ] "); the library's reader makes it.
    // Throws std::bad_alloc.
    void SetLabelText(int NdxSlot, const char* PtrText, int NdxBytes);
    // Labelled rows only: the label list of slot NdxSlot as that text, its
    // length in *PtrNdxBytes; valid while the object lives. With PtrNdxBytes
    // null the text is not read, only found (for a prefetch).
    const char* LabelText(int NdxSlot, int* PtrNdxBytes) const;

   private:
    struct TFree {
      void operator()(void* PtrBlock) const;
    };
    // A block of label texts, one after another; each ends at its "] ".
    struct TTextBlock {
      std::unique_ptr<char[]> MbrDyaChrText;
      std::size_t MbrNdxUsed;
      std::size_t MbrNdxSize;
    };
    int MbrNdxSlots;
    int MbrNdxInputs;
    int MbrNdxOutputs;
    bool MbrBlnLabelled;
    // The numbers of a row and, in a labelled table, where its label text
    // lies: block << 40 | offset in the block; 0 is the empty list.
    std::size_t MbrNdxColumns;
    std::unique_ptr<unsigned long long[], TFree> MbrDyaLngNumbers;
    std::vector<TTextBlock> MbrDyaTextBlocks;
  };

  // Which rows of a data-set file a caller keeps, settled once the file's
  // header is known (see LoadDataSetRows). The reader fills the first six
  // members; the caller's planner may set the others.
  struct TRowSelection {
    int MbrNdxRows;             // the header's row count
    int MbrNdxInputs;           // input values per row
    int MbrNdxOutputs;          // expected outputs per row (0 when they are labels)
    bool MbrBlnLabelled;        // the expected outputs are labels
    bool MbrBlnExpected;        // the file has an expected half (LoadDataSet makes a data set)
    bool MbrBlnGenerated;       // the file has a generated half (LoadDataSet returns BAD_FORMAT)
    Data* MbrPtrDatTarget;      // receives the rows kept; null (as given): none is kept
    const int* MbrDyaNdxSlots;  // MbrNdxRows entries: each row's slot in the target, or -1 (null: see LoadDataSetRows)
    TWrittenRows* MbrPtrWrtTarget;  // receives the rows kept in written form instead; null: none
  };
  // Called once per file by LoadDataSetRows with the caller's context.
  typedef void (*TRowPlanner)(void* PtrContext, TRowSelection* PtrSelection);

  // Reads a file as LoadDataSet does, with the same checks, errors, places
  // and statuses in the same order, but keeps only the rows of the expected
  // half that the caller chooses, where it chooses, and holds no other row.
  // Once the header has been read and checked (where LoadDataSet makes its
  // data sets), FunPlan is called with PtrContext and the file's selection,
  // target and slots null. It may set a target, a Data with the file's
  // MbrNdxInputs and MbrNdxOutputs, and the slots; both stay the caller's
  // and must outlive the call. Row r of the expected half is then written to
  // slot MbrDyaNdxSlots[r] with Data::SetRow (its inputs, expected outputs
  // and label list, which an unlabelled target ignores, and an unlabelled
  // file's rows have none) unless that entry is -1; every other row and the
  // generated half are read and checked only. In place of a Data the planner
  // may set a TWrittenRows of the file's MbrNdxInputs and MbrNdxOutputs (with
  // the slots): the row's numbers then go to its slot in written form, and
  // its label list, in a labelled TWrittenRows, as the writer's text of it
  // (an unlabelled one drops it, as an unlabelled Data does). A TWrittenRows
  // with the slots left null receives every row r in its slot r, and grows
  // (TWrittenRows::Grow) with the rows read, never to more than the row
  // count: for a caller who cannot trust a header before its rows are read.
  // Returns OPEN_FAILED (FunPlan is not called), BAD_FORMAT when the file
  // has a generated half (it is read whole first), or SUCCESS. Throws
  // FileTools::Error for malformed content; what FunPlan or the target
  // throws passes out.
  int LoadDataSetRows(const char* StrFileName, TRowPlanner FunPlan, void* PtrContext);

  // Reads a file's header as LoadDataSetRows reads it before it calls its
  // planner, with the same checks, errors and statuses up to there, and
  // fills the reader's members of *PtrSelection (the others are set to
  // null). No row is read. Returns SUCCESS (also when the file has a
  // generated half: MbrBlnGenerated tells) or OPEN_FAILED (*PtrSelection
  // untouched). Throws FileTools::Error for a malformed header.
  int LoadDataSetHeader(const char* StrFileName, TRowSelection* PtrSelection);

  // Reads the header entries after the "[DataSet]" block start. Counts not
  // given are 0, the row count -1; an output count of -1 means labels. *PtrEnded
  // receives the element that ended the header (its texts are the caller's).
  // Returns SUCCESS, or BAD_FORMAT for an open entry, an unknown key, or a key
  // out of order or repeated (*PtrEnded is then that entry). Throws
  // "No labels in inputs" for a negative Inputs, Error or Rows (its detail
  // names the entry and its value: "[Rows = -1]: a row count is a whole
  // number from 0"), and
  // "integer-expected" for a value neither an integer nor "Labels".
  int ReadDataSetHeader(std::istream& In, int* PtrNdxInputs, int* PtrNdxExpected,
                        int* PtrNdxGenerated, int* PtrNdxErrors, int* PtrNdxRows,
                        Element* PtrEnded);

  // Reads one label list "[name name=value ...]" (comments may stand before
  // it, read as everywhere else: "/*/" opens one without closing it).
  // Returns a new list owned by the caller. Throws "Label list expected"
  // when something else comes, "Unexpected end of file" when the input ends
  // before the list is closed.
  TLabelList* ReadLabelList(std::istream& In);

  // Writes PtrDatExpected and (when given) PtrDatGenerated, which must have
  // equal capacities, as a data-set file, replacing any file of that name.
  // PtrReply is taken over and destroyed (it may be null).
  // Returns SUCCESS; BAD_ROW_COUNT (no data set, or capacities differ) and
  // BAD_FORMAT (a label name that is not a word) before the file is touched;
  // OPEN_FAILED when the file cannot be created, opened or written (a partial
  // file may remain). A TException of the data sets passes out.
  int SaveDataSet(const char* StrFileName, Data* PtrDatExpected, Data* PtrDatGenerated,
                  TKQstructure* PtrReply);

  // Creates the file and writes everything up to the "[Data]" line. An output
  // count of -1 writes "Labels". Returns SUCCESS, BAD_ROW_COUNT for a negative
  // row count (nothing created) or OPEN_FAILED.
  int WriteDataSetHeader(const char* StrFileName, int NdxInputs, int NdxExpected, int NdxGenerated,
                         int NdxErrors, int NdxRows);

  // Appends the rows of the data sets to the file, in slot order. PtrReply is
  // taken over and destroyed. Returns SUCCESS, BAD_ROW_COUNT or BAD_FORMAT (as
  // SaveDataSet, before the file is touched) or OPEN_FAILED.
  int WriteDataSetRows(const char* StrFileName, Data* PtrDatExpected, Data* PtrDatGenerated,
                       TKQstructure* PtrReply);

  // Called by WriteWrittenRows with the caller's context each time a part of
  // the rows (a few megabytes, the last part too) has been handed to the
  // system: a caller that is going to force the file to disk can have the
  // system start writing it meanwhile. It must not write to the file.
  typedef void (*TWriteProgress)(void* PtrContext);

  // Appends the rows of PtrRows to the file, in slot order: what
  // WriteDataSetRows writes for a data set of those rows. Calls
  // FunProgress (when not null) with PtrContext as its parts are written.
  // Returns SUCCESS or OPEN_FAILED.
  int WriteWrittenRows(const char* StrFileName, const TWrittenRows* PtrRows,
                       TWriteProgress FunProgress = nullptr, void* PtrContext = nullptr);

  // Writes PtrRows as a data-set file, replacing any file of that name: the
  // three steps of SaveDataSet (header, WriteWrittenRows, end tags), the
  // bytes SaveDataSet writes for a data set of those rows (labelled when
  // they are).
  // FunProgress and PtrContext as for WriteWrittenRows.
  // Returns SUCCESS or OPEN_FAILED (a partial file may remain).
  int SaveWrittenRows(const char* StrFileName, const TWrittenRows* PtrRows,
                      TWriteProgress FunProgress = nullptr, void* PtrContext = nullptr);

  // Appends the two end tags. Returns SUCCESS or OPEN_FAILED.
  int WriteDataSetEnd(const char* StrFileName);

  // ---- Saving into a destination that the caller holds open: the bytes go
  // to the caller's function instead of a file the library opens by name.

  // Called by the saves below with the caller's context and the next
  // NdxBytes (> 0) bytes at PtrBytes, in order, in blocks of at most 64 KiB.
  // Returns 0 once all of them are written, or a nonzero reason (such as an
  // errno value) why they could not be; after a failure it is not called
  // again.
  typedef int (*TWriteBytes)(void* PtrContext, const char* PtrBytes, int NdxBytes);

  // Writes the bytes that SaveDataSet writes into a file for PtrDatExpected
  // and (when given) PtrDatGenerated, through FunWrite with PtrContext.
  // Returns SUCCESS; BAD_ROW_COUNT and BAD_FORMAT as SaveDataSet, before any
  // byte is written; OPEN_FAILED when FunWrite failed, with its reason in
  // *PtrNdxReason (when given; 0 on every other return). A TException of the
  // data sets passes out.
  int SaveDataSetThrough(TWriteBytes FunWrite, void* PtrContext, Data* PtrDatExpected, Data* PtrDatGenerated,
                         int* PtrNdxReason);

  // Writes the bytes that SaveWrittenRows writes into a file for PtrRows,
  // through FunWrite with PtrContext. Returns SUCCESS, or OPEN_FAILED when
  // FunWrite failed, with its reason in *PtrNdxReason (when given; 0 after
  // SUCCESS).
  int SaveWrittenRowsThrough(TWriteBytes FunWrite, void* PtrContext, const TWrittenRows* PtrRows, int* PtrNdxReason);

  // ---- Progress of long reads and writes, for a caller that shows it.

  // Called while the rows of a data-set file are read (LoadDataSet,
  // LoadDataSets, LoadDataSetRows) or written through a caller's function
  // (SaveWrittenRowsThrough), every few thousand rows: LngRows rows of the
  // file done so far, LngBytes bytes of the file read or handed on. Not called
  // for a file's last rows (the operation's return tells of them). It must not
  // use the FileTools object, nor throw.
  typedef void (*TRowProgress)(void* PtrContext, long long LngRows, long long LngBytes);
  struct TRowProgressHook {
    TRowProgress MbrFunProgress;  // null: no progress is told
    void* MbrPtrContext;
  };
  // The reads and writes of this object from now on tell their progress to
  // FunProgress (null: to nobody) with PtrContext, which the caller keeps.
  void SetRowProgress(TRowProgress FunProgress, void* PtrContext) { MbrProgress = {FunProgress, PtrContext}; }
  const TRowProgressHook& RowProgress() const { return MbrProgress; }

  // Writes "[", each label as "name " (value exactly 1.0) or "name=value "
  // (value "%.*f" at precision 9), then "] ".
  void WriteLabelList(std::ostream& Out, const TLabelList* PtrLabels);

  // Tells what a file holds from its first block. Returns a new structure,
  // owned by the caller: "(data :rows R :inputs I :actual-outputs E
  // :calc-outputs G :errors X)", "network", or an error with the type
  // "file-read-error", "bad-header" or "unknown-header" (with :header Name).
  // Throws FileTools::Error for malformed content of the first block or header.
  TKQstructure* ProbeFileHeader(const char* StrFileName);

  // Reads *PtrNdxRows rows (>= 0) starting *PtrNdxOffset (>= 0) characters
  // after the "[Data]" block start into new data sets of that capacity, and
  // sets *PtrNdxOffset to where the next call continues. The places are set to
  // null after the file is opened. Returns SUCCESS or OPEN_FAILED (places
  // untouched). Throws FileTools::Error for malformed content, and "Token
  // (number) expected" at the data block's end tag when fewer rows follow the
  // offset (its detail tells the rows asked for and the rows there were); the
  // data sets in the places then hold the rows read, and none is sized from
  // a count that the rest of the file cannot hold.
  int LoadDataSetsChunk(const char* StrFileName, int* PtrNdxOffset, const int* PtrNdxRows,
                        Data** PtrDatExpected, Data** PtrDatGenerated);

  // LoadDataSetsChunk, discarding a generated data set.
  int LoadDataSetChunk(const char* StrFileName, int* PtrNdxOffset, const int* PtrNdxRows,
                       Data** PtrDatExpected);

  // Scratch space in which the tokenizer gathers a word; longer words
  // continue in storage of the reader's own, for the call.
  char MbrStrToken[1024];

 private:
  TRowProgressHook MbrProgress{nullptr, nullptr};
};

#endif
