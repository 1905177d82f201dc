#ifndef WORKING_FILEHANDLER_FILETOOLS_H
#define WORKING_FILEHANDLER_FILETOOLS_H

#include <istream>
#include <ostream>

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
// Beside these operations, each of which opens its file by name: inputs
// opened once (TInputFile, InputFile.h) and read by TDataSetLoader
// (DataSetLoader.h), which also keeps rows where a caller's planner says,
// in written form (TWrittenRows, WrittenRows.h) and with progress; rows
// written one by one through a caller's function (TRowWriter, RowWriter.h);
// and numbers as these files read and write them (WrittenNumbers.h).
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
  // A word longer than MbrStrToken continues in storage of the reader's own,
  // up to 64 MiB: every reading operation, the data-set loads by name among
  // them, throws "Word too long" at the first byte of a word beyond that
  // (TDataSetLoader reads with another limit where its caller sets one).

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

  // Appends the two end tags. Returns SUCCESS or OPEN_FAILED.
  int WriteDataSetEnd(const char* StrFileName);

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
};

#endif
