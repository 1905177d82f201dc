#ifndef WORKING_FILEHANDLER_FILETOOLS_H
#define WORKING_FILEHANDLER_FILETOOLS_H

#include <cstddef>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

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
// The syntax: words separated by separators (every byte below 33 or above 126,
// and ","), the special characters "[]/*=<>", bracketed entries "[Key = Value]",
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
// (a header without Rows), "Label list expected", and "Row count larger than
// the file can hold": a header whose rows cannot fit in the rest of the file
// is refused before anything is allocated. std::bad_alloc passes out only for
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
  // "name:line:column: message".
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

  // ---- Writing the syntax. Line ends are plain newlines; the stream is not
  // flushed by these operations. A failed write shows in the stream's state.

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

  // ---- Data-set files. Each operation opens the file by name and closes it
  // before it returns, also when an error passes out. A place is where a new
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

  // Rows of an unlabelled data set kept in slots, each number in the form
  // the writer writes it: its sign, its 15 significant digits and its
  // decimal exponent, packed into 64 bits. For a caller that passes rows
  // from files on to a file: a number already written as the writer writes
  // it (the common case: a file this library wrote) is taken over without a
  // conversion to a double, and writing it out needs no conversion back.
  // Holds the same bytes per row as a Data of the columns, all allocated at
  // once; a slot that receives no row is written as zeros, as a Data's is.
  class TWrittenRows {
   public:
    // NdxSlots rows (>= 0) of NdxInputs and NdxOutputs numbers (>= 0).
    // Throws std::bad_alloc.
    TWrittenRows(int NdxSlots, int NdxInputs, int NdxOutputs);
    ~TWrittenRows();
    TWrittenRows(const TWrittenRows&) = delete;
    TWrittenRows& operator=(const TWrittenRows&) = delete;

    int Slots() const { return MbrNdxSlots; }
    int Inputs() const { return MbrNdxInputs; }
    int Outputs() const { return MbrNdxOutputs; }
    // Moves the row of every slot s to slot DyaNdxTo[s]; DyaNdxTo holds
    // Slots() entries, a permutation of the slots. Throws std::bad_alloc.
    void PermuteSlots(const int* DyaNdxTo);

   private:
    friend class FileTools;
    // The numbers of the row in NdxSlot (0 <= NdxSlot < Slots()): its
    // inputs, then its outputs.
    unsigned long long* Row(int NdxSlot) const {
      return MbrDyaLngNumbers.get() + static_cast<std::size_t>(NdxSlot) * MbrNdxColumns;
    }

    struct TFree {
      void operator()(void* PtrBlock) const;
    };
    int MbrNdxSlots;
    int MbrNdxInputs;
    int MbrNdxOutputs;
    std::size_t MbrNdxColumns;
    std::unique_ptr<unsigned long long[], TFree> MbrDyaLngNumbers;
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
    const int* MbrDyaNdxSlots;  // MbrNdxRows entries: each row's slot in the target, or -1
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
  // its label list is dropped, as an unlabelled Data drops it.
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
  // "No labels in inputs" for a negative Inputs, Error or Rows, and
  // "integer-expected" for a value neither an integer nor "Labels".
  int ReadDataSetHeader(std::istream& In, int* PtrNdxInputs, int* PtrNdxExpected,
                        int* PtrNdxGenerated, int* PtrNdxErrors, int* PtrNdxRows,
                        Element* PtrEnded);

  // Reads one label list "[name name=value ...]" (comments may stand before
  // it). Returns a new list owned by the caller. Throws "Label list expected"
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
  // WriteDataSetRows writes for an unlabelled data set of those rows. Calls
  // FunProgress (when not null) with PtrContext as its parts are written.
  // Returns SUCCESS or OPEN_FAILED.
  int WriteWrittenRows(const char* StrFileName, const TWrittenRows* PtrRows,
                       TWriteProgress FunProgress = nullptr, void* PtrContext = nullptr);

  // Writes PtrRows as a data-set file, replacing any file of that name: the
  // three steps of SaveDataSet (header, WriteWrittenRows, end tags), the
  // bytes SaveDataSet writes for an unlabelled data set of those rows.
  // FunProgress and PtrContext as for WriteWrittenRows.
  // Returns SUCCESS or OPEN_FAILED (a partial file may remain).
  int SaveWrittenRows(const char* StrFileName, const TWrittenRows* PtrRows,
                      TWriteProgress FunProgress = nullptr, void* PtrContext = nullptr);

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
  // untouched). Throws FileTools::Error for malformed content.
  int LoadDataSetsChunk(const char* StrFileName, int* PtrNdxOffset, const int* PtrNdxRows,
                        Data** PtrDatExpected, Data** PtrDatGenerated);

  // LoadDataSetsChunk, discarding a generated data set.
  int LoadDataSetChunk(const char* StrFileName, int* PtrNdxOffset, const int* PtrNdxRows,
                       Data** PtrDatExpected);

  // Scratch space in which the tokenizer gathers a word; longer words
  // continue in growable storage.
  char MbrStrToken[1024];

  // ---- The reading machinery, written once over a character source.
  //
  // A source delivers bytes as 0..255 and CHR_END at the end of the input
  // (Get), looks at the next one without consuming it (Peek), puts back the
  // byte just got (Unget, one at most), counts the bytes consumed (Consumed)
  // and, for error places and chunked reading, tells and sets its absolute
  // position and its total size (-1 when unknown). TStreamSource reads a
  // stream's buffer directly; TBufferSource reads a block of memory.
  static constexpr int CHR_END = -1;

  class TStreamSource {
   public:
    explicit TStreamSource(std::istream& In)
        : MbrPtrStream(&In), MbrPtrBuffer(In.good() ? In.rdbuf() : nullptr), MbrLngConsumed(0) {}
    int Get() {
      if (MbrPtrBuffer == nullptr) return CHR_END;
      const int ChrNext = MbrPtrBuffer->sbumpc();
      if (ChrNext == std::char_traits<char>::eof()) return CHR_END;
      ++MbrLngConsumed;
      return ChrNext;
    }
    int Peek() {
      if (MbrPtrBuffer == nullptr) return CHR_END;
      const int ChrNext = MbrPtrBuffer->sgetc();
      return ChrNext == std::char_traits<char>::eof() ? CHR_END : ChrNext;
    }
    void Unget() {
      MbrPtrBuffer->sungetc();
      --MbrLngConsumed;
    }
    long long Consumed() const { return MbrLngConsumed; }
    long long Tell();
    bool Seek(long long LngPosition);
    long long Size();
    // Line and column of absolute position LngPosition; false when unknown.
    bool Locate(long long LngPosition, int* PtrNdxLine, int* PtrNdxColumn);
    std::istream* Stream() const { return MbrPtrStream; }

   private:
    std::istream* MbrPtrStream;
    std::streambuf* MbrPtrBuffer;
    long long MbrLngConsumed;
  };

  // Sources that hold their bytes in memory also offer them in runs: Here()
  // to Limit() are the next bytes, in order, without consuming them (an empty
  // run only at the end of the input, after Peek), and Advance(p) consumes
  // the bytes up to p within that run. The tokenizer scans words in runs.
  class TBufferSource {
   public:
    TBufferSource(const char* PtrBegin, std::size_t NdxSize)
        : MbrPtrBegin(PtrBegin), MbrPtrNext(PtrBegin), MbrPtrEnd(PtrBegin + NdxSize) {}
    int Get() { return MbrPtrNext < MbrPtrEnd ? static_cast<unsigned char>(*MbrPtrNext++) : CHR_END; }
    int Peek() const { return MbrPtrNext < MbrPtrEnd ? static_cast<unsigned char>(*MbrPtrNext) : CHR_END; }
    void Unget() { --MbrPtrNext; }
    const char* Here() const { return MbrPtrNext; }
    const char* Limit() const { return MbrPtrEnd; }
    void Advance(const char* PtrTo) { MbrPtrNext = PtrTo; }
    long long Consumed() const { return MbrPtrNext - MbrPtrBegin; }
    long long Tell() const { return MbrPtrNext - MbrPtrBegin; }
    bool Seek(long long LngPosition);
    long long Size() const { return MbrPtrEnd - MbrPtrBegin; }
    bool Locate(long long LngPosition, int* PtrNdxLine, int* PtrNdxColumn) const;
    std::istream* Stream() const { return nullptr; }

   private:
    const char* MbrPtrBegin;
    const char* MbrPtrNext;
    const char* MbrPtrEnd;
  };

  // A stream read in large blocks into memory of its own, from the stream's
  // position at construction on, so that the bytes are taken from memory
  // rather than one call per byte. Only NdxBlock bytes (and one byte kept
  // for Unget) are held at a time, whatever the stream's size. It reads ahead
  // of what it has delivered, so the stream's own position means nothing
  // while it is in use: for streams that the library opened itself.
  // Positions (Tell, Seek, Size, Locate) are the stream's; Seek keeps the
  // Consumed() count, as the stream source does.
  class TBlockSource {
   public:
    TBlockSource(std::istream& In, std::size_t NdxBlock);
    int Get() {
      if (MbrPtrNext == MbrPtrEnd && !Refill()) return CHR_END;
      return static_cast<unsigned char>(*MbrPtrNext++);
    }
    int Peek() {
      if (MbrPtrNext == MbrPtrEnd && !Refill()) return CHR_END;
      return static_cast<unsigned char>(*MbrPtrNext);
    }
    void Unget() { --MbrPtrNext; }
    const char* Here() const { return MbrPtrNext; }
    const char* Limit() const { return MbrPtrEnd; }
    void Advance(const char* PtrTo) { MbrPtrNext = PtrTo; }
    long long Consumed() const { return MbrLngOriginConsumed + (MbrPtrNext - MbrPtrOrigin); }
    long long Tell() const {
      return MbrLngOriginPosition < 0 ? -1 : MbrLngOriginPosition + (MbrPtrNext - MbrPtrOrigin);
    }
    bool Seek(long long LngPosition);
    long long Size();
    bool Locate(long long LngPosition, int* PtrNdxLine, int* PtrNdxColumn);
    std::istream* Stream() const { return MbrPtrStream; }

   private:
    // Reads the next block; false at the end of the stream.
    bool Refill();

    std::istream* MbrPtrStream;
    std::streambuf* MbrPtrBuffer;         // null when the stream was not good
    std::unique_ptr<char[]> MbrDyaChrBlock;  // one kept byte, then NdxBlock bytes
    std::size_t MbrNdxBlock;
    const char* MbrPtrOrigin;             // where the block read last begins
    const char* MbrPtrNext;
    const char* MbrPtrEnd;
    long long MbrLngOriginConsumed;       // Consumed() at MbrPtrOrigin
    long long MbrLngOriginPosition;       // the stream position of MbrPtrOrigin, -1 unknown
  };

 private:
  // An element whose texts are released with it. LngMark is the source's
  // Consumed() count at the element's first character, for error places.
  struct TElement {
    int kind = None;
    std::unique_ptr<char[]> name;
    std::unique_ptr<char[]> value;
    bool open = false;
    long long LngMark = 0;
  };

  // A token as the tokenizer delivers it inside the library: a view into the
  // scratch space (valid until the next token) and the Consumed() count at its
  // first character.
  struct TToken {
    std::string_view text;  // empty at the end of the input
    long long LngMark;
  };

  template <class TSource>
  [[noreturn]] void Fail(TSource& Src, long long LngMark, const char* StrMessage);
  template <class TSource>
  [[noreturn]] void FailAtEnd(TSource& Src, const char* StrMessage);
  template <class TSource>
  void SkipCommentIn(TSource& Src);
  template <class TSource>
  TToken NextToken(TSource& Src);
  template <class TSource>
  void SkipSeparators(TSource& Src);
  template <class TSource>
  TElement ReadElementIn(TSource& Src, const char* StrBlockdef, bool BlnList);
  template <class TSource>
  TElement ElementFromToken(TSource& Src, TToken Tok, const char* StrBlockdef, bool BlnList);
  // The next number of a data row. Without BlnValue the number is checked
  // exactly as with it (the same accepted texts, the same errors and places)
  // but its value may not be made: 0 may come back instead.
  template <class TSource, bool BlnValue = true>
  double ReadNumberIn(TSource& Src, const char* StrBlockdef);
  // The next number of a data row, checked as ReadNumberIn checks it, in
  // the written form of TWrittenRows.
  template <class TSource>
  unsigned long long ReadNumberWrittenIn(TSource& Src, const char* StrBlockdef);
  // The general way of both: the number as the tokenizer delivers it.
  template <class TSource>
  double ReadNumberTokenIn(TSource& Src, const char* StrBlockdef);
  template <class TSource>
  std::unique_ptr<char[]> ExpectBlockStartIn(TSource& Src, TElement& Elt, const char* StrName);
  template <class TSource>
  void ExpectBlockEndIn(TSource& Src, const TElement& Elt);
  template <class TSource>
  int ParseIntegerIn(TSource& Src, long long LngMark, const char* StrText);
  template <class TSource>
  double ParseNumberIn(TSource& Src, long long LngMark, std::string_view StrText);
  template <class TSource>
  TElement TakeElement(TSource& Src, Element Elt);

  // An entry of key StrKey handed in by a caller, or the error
  // "[StrKey = StrValueKind] expected" (followed by the element's name when
  // BlnAppendName).
  TElement TakeEntry(TStreamSource& Src, Element Elt, const char* StrKey, const char* StrValueKind,
                     bool BlnAppendName);

  // What a data-set file's header says, and the names of its two blocks.
  // Output counts of labels are 0 with the labels flag set.
  struct TLayout {
    int NdxInputs = 0;
    int NdxExpected = 0;
    int NdxGenerated = 0;
    int NdxErrors = 0;
    int NdxRows = -1;
    bool BlnExpectedLabels = false;
    bool BlnGeneratedLabels = false;
    long long LngRowsMark = 0;  // where the Rows entry stands
    std::unique_ptr<char[]> StrSetName;
    std::unique_ptr<char[]> StrDataName;
  };

  // The data-set layer over a source.
  template <class TSource>
  int ReadHeaderIn(TSource& Src, int* PtrNdxInputs, int* PtrNdxExpected, int* PtrNdxGenerated,
                   int* PtrNdxErrors, int* PtrNdxRows, TElement* PtrEnded, long long* PtrLngRowsMark);
  template <class TSource>
  void ReadLayoutIn(TSource& Src, TLayout* PtrLayout);
  template <class TSource>
  bool LabelListFollows(TSource& Src);
  template <class TSource>
  void ReadLabelListIn(TSource& Src, TLabelList* PtrLabels);
  // With PtrSelection given, rows go to its target and slots (LoadDataSetRows)
  // instead of being appended to the two data sets, which are then null.
  template <class TSource>
  void ReadRowsIn(TSource& Src, const TLayout& Layout, int NdxRows, Data* PtrDatFileData1,
                  Data* PtrDatFileData2, const TRowSelection* PtrSelection);
  template <class TSource>
  bool RowsFitIn(TSource& Src, const TLayout& Layout, int NdxRows, long long LngMark);
  template <class TSource>
  void ReadBodyIn(TSource& Src, const TLayout& Layout, int NdxRows, long long LngMark,
                  Data** PtrDatExpected, Data** PtrDatGenerated);
  template <class TSource>
  void ReadEndTagsIn(TSource& Src, const TLayout& Layout);
  template <class TSource>
  void LoadDataSetsIn(TSource& Src, Data** PtrDatExpected, Data** PtrDatGenerated);
  template <class TSource>
  bool LoadDataSetRowsIn(TSource& Src, TRowPlanner FunPlan, void* PtrContext);
  // The header part of LoadDataSetRowsIn: the selection before the planner
  // is called; false when the rows hold nothing to read.
  template <class TSource>
  bool ReadSelectionIn(TSource& Src, TLayout* PtrLayout, TRowSelection* PtrSelection);

  // Text on its way to a stream: gathered in a block that is written out
  // when it grows large and when the object ends; numbers are formatted in
  // place, without a stream per value.
  class TTextOut {
   public:
    explicit TTextOut(std::ostream& Out);
    // Writes what is left.
    ~TTextOut();
    TTextOut(const TTextOut&) = delete;
    TTextOut& operator=(const TTextOut&) = delete;
    void Put(char ChrText) {
      *MbrPtrNext++ = ChrText;
      if (MbrPtrNext >= MbrPtrFull) Flush();
    }
    void Put(std::string_view StrText);
    // At most 15 significant digits in general notation, as a stream at
    // precision 15 writes the value ("0.5", "1", "1e-07").
    void PutGeneral(double DblValue);
    // Fixed notation with NdxPrecision digits after the point ("%.*f"), in full.
    void PutFixed(double DblValue, int NdxPrecision);
    // A number in the written form of TWrittenRows, as PutGeneral writes
    // its value.
    void PutWritten(unsigned long long LngWritten);
    // A row of an unlabelled data set in written form, as the writer lays it
    // out: NdxInputs numbers then NdxOutputs numbers of DyaLngNumbers, each
    // followed by a blank, two blanks between the groups, a line end.
    void PutWrittenRow(const unsigned long long* DyaLngNumbers, int NdxInputs, int NdxOutputs);
    // The most bytes PutWrittenRow writes for a row of NdxInputs and
    // NdxOutputs numbers (both >= 0).
    static std::size_t WrittenRowBound(int NdxInputs, int NdxOutputs);
    // Decimal digits, "-" when negative ("%ld").
    void PutInteger(int NdxValue);
    // Writes the block to the stream; false once the stream has failed.
    bool Flush();

   private:
    static constexpr std::size_t NDX_BLOCK = 1 << 16;
    // Room past a full block for one number and one character, which are
    // formatted in place before the block is written out.
    static constexpr std::size_t NDX_SLACK = 64;
    std::ostream* MbrPtrOut;
    std::unique_ptr<char[]> MbrDyaChrBlock;  // NDX_BLOCK + NDX_SLACK bytes
    char* MbrPtrNext;                        // where the next byte goes
    char* MbrPtrFull;                        // NDX_BLOCK bytes in: time to write out
  };

  void EmitBlockStart(TTextOut& Out, std::string_view StrName, bool BlnBracket);
  void EmitEndTag(TTextOut& Out, const char* StrName);
  void EmitFormatVersion(TTextOut& Out);
  void EmitEntryKey(TTextOut& Out, std::string_view StrKey, bool BlnBracket);
  void EmitEntryClose(TTextOut& Out, bool BlnBracket);
  void EmitTextEntry(TTextOut& Out, std::string_view StrKey, std::string_view StrValue,
                     bool BlnBracket);
  void EmitIntegerEntry(TTextOut& Out, std::string_view StrKey, int NdxValue, bool BlnBracket);
  void EmitNumberEntry(TTextOut& Out, std::string_view StrKey, double DblValue, int NdxPrecision,
                       bool BlnBracket);
  void EmitLabelList(TTextOut& Out, const TLabelList* PtrLabels);

  // Words longer than MbrStrToken continue here.
  std::string MbrStrLongToken;

  // The unit tests reach the reading machinery over both sources.
  friend class FileToolsTestAccess;
};

#endif
