#ifndef APPS_SOURCE_DATA_DATASET_CSVREADER_H
#define APPS_SOURCE_DATA_DATASET_CSVREADER_H

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "apps/source/Data/dataset/ByteInput.h"

// One cell of a record, as the reader found it: a quoted cell without its
// quotes and with each doubled quote made one.
struct TCsvField {
  const char* MbrPtrText;     // valid until the next call of TCsvReader::Next
  std::size_t MbrNdxLength;   // at most the reader's length limit
};

// The longest cell, and the longest record, that a reader takes unless told
// otherwise (TCsvReader::SetLengthLimit): 64 MiB.
inline constexpr std::size_t NDX_CSV_LENGTH_LIMIT = std::size_t(64) << 20;

// Records of delimited text (CSV, TSV) read from a TByteInput in large
// blocks, one record per call, with quoting as RFC 4180 has it: a cell that
// begins with '"' runs to the next lone '"' and may hold delimiters, line
// ends and doubled quotes. Lines end with LF, CRLF or a lone CR; empty lines
// are skipped, and so are lines of blanks alone (spaces and tabs, but for the
// delimiter); a UTF-8 byte-order mark at the start is dropped. No cell and
// no record may be longer than the length limit (in bytes as they stand in
// the input, quotes included, a record without its line end): a longer one
// is refused with its line and column as soon as the bytes read show it, so
// that the bytes held stay below about twice the limit, whatever the input. A '"' inside
// a cell that did not begin with one is an ordinary byte. A cell holding its
// text in the input's block is not copied; only a cell with doubled quotes
// is rewritten, in a scratch buffer of the reader's own. The reader is the
// tool's own rather than libcsv, Debian's CSV library, which copies every
// cell into a buffer and calls back per cell and byte: on the same file
// libcsv takes about six times as long (benchmarks/CsvReaders).
class TCsvReader {
 public:
  // Reads PtrInput (given, not owned, must outlive the reader) in blocks of
  // NdxBlock bytes (> 0) at first.
  explicit TCsvReader(TByteInput* PtrInput, std::size_t NdxBlock = std::size_t(1) << 20);
  TCsvReader(const TCsvReader&) = delete;
  TCsvReader& operator=(const TCsvReader&) = delete;

  enum : int {
    CSV_END = 0,      // no record left
    CSV_RECORD = 1,   // Fields() holds the next record
    CSV_FAILED = -1,  // malformed text (MbrStrProblem) or a failed read (MbrIntReason)
  };

  // The first bytes of the input, before any record has been read (as much
  // as one block holds, fewer only at the end of the input): for choosing the
  // delimiter. Empty when the input is empty or cannot be read.
  std::string_view Start();

  // Before Start and the first Next: skips the first NdxLines lines (a file's
  // preamble, read as bytes: quotes mean nothing there), counting them in
  // the line numbers. Returns how many were skipped: fewer when the input
  // ends before.
  long long SkipLines(long long NdxLines);

  // The byte between cells; ',' until set. Set it before the first Next.
  void SetDelimiter(char ChrDelimiter);
  // Cells separated by runs of blanks and tabs instead, as in a
  // whitespace-delimited table: blanks at the start and end of a line
  // separate nothing, and a line of blanks is empty.
  void SetBlankDelimited();
  // The delimiter set: its byte (' ' for runs of blanks), and whether runs
  // of blanks are.
  char Delimiter() const { return MbrChrDelimiter; }
  bool BlankDelimited() const { return MbrBlnBlanks; }

  // The longest cell and record taken, in bytes: NdxLimit, at least 1 and at
  // most 2147483647 (so that every cell's length fits an int), brought within
  // those bounds; NDX_CSV_LENGTH_LIMIT until set. Set it before the first
  // Next.
  void SetLengthLimit(std::size_t NdxLimit);
  std::size_t LengthLimit() const { return MbrNdxLimit; }

  // Reads the next record. After CSV_FAILED every further call fails too.
  int Next();

  const std::vector<TCsvField>& Fields() const { return MbrDyaFields; }
  // The line (from 1) on which the record last delivered begins, or, after
  // CSV_FAILED for malformed text, where the fault lies.
  long long Line() const { return MbrLngRecordLine; }
  // After CSV_FAILED for malformed text: the column (from 1, in bytes) of
  // the fault on Line(); for a cell or record beyond the limit, the column
  // where it begins on that line; 0 for every other fault.
  long long Column() const { return MbrLngFaultColumn; }
  // The place of the first byte of field NdxField of the record last
  // delivered (its opening quote, if it has one): its line and its column
  // (from 1, in bytes).
  void FieldPlace(int NdxField, long long* PtrLngLine, long long* PtrLngColumn) const;
  // The bytes read from the input so far (decompressed).
  long long BytesRead() const { return MbrLngBytesRead; }

  // After a failed read (MbrIntReason not 0): why, in words for a message.
  std::string ReadProblem() const { return MbrPtrInput->Problem(); }

  // For readers that share a file (ParallelCsv.h): the bytes read and not
  // yet delivered as records, and the line they begin on; and, before the
  // first Next, a reader that goes on where another stood, at line LngLine,
  // with no byte-order mark looked for.
  std::string_view Pending() const { return std::string_view(MbrDyaChrBlock.get() + MbrNdxBegin, MbrNdxEnd - MbrNdxBegin); }
  long long NextLine() const { return MbrLngLine; }
  void ContinueAt(long long LngLine) {
    MbrBlnStarted = true;
    MbrLngLine = LngLine;
  }

  std::string MbrStrProblem;  // what is malformed, empty when nothing is
  bool MbrBlnTooLong;         // the problem is a cell or record beyond the limit
  int MbrIntReason;           // errno of a failed read, -1 for damaged compressed data, 0 when none

 private:
  enum : int { PARSE_DONE, PARSE_MORE, PARSE_BAD };
  // Parses one record from MbrNdxBegin, which holds no line end.
  int ParseRecord();
  // Refuses a cell (BlnCell) or a record longer than the limit, which
  // begins at PtrStart within the record being parsed, LngLines line ends
  // after the record's first line. Returns PARSE_BAD.
  int TooLong(bool BlnCell, const char* PtrStart, long long LngLines);
  // Whether ChrByte is a blank of a line of blanks: a space or a tab that is
  // not the delimiter.
  bool IsBlank(char ChrByte) const { return (ChrByte == ' ' || ChrByte == '\t') && ChrByte != MbrChrDelimiter; }
  // Makes room and reads more after the bytes at hand; false once the input
  // is at its end (MbrBlnEnded) or failed (MbrIntReason).
  bool ReadMore();
  // The end of an unquoted cell from PtrAt: the first delimiter, CR or LF
  // (between blanks, blank or tab), or PtrEnd.
  const char* UnquotedEnd(const char* PtrAt, const char* PtrEnd) const;
  // Reads the first bytes and drops a byte-order mark.
  void StartReading();
  // The line (counted from the record's) and column of PtrAt, which lies in
  // the record that begins at PtrRecord.
  void PlaceIn(const char* PtrRecord, const char* PtrAt, long long* PtrLngLine, long long* PtrLngColumn) const;

  TByteInput* MbrPtrInput;
  std::unique_ptr<char[]> MbrDyaChrBlock;
  std::size_t MbrNdxSize;   // bytes of the block
  std::size_t MbrNdxBegin;  // the first byte not yet delivered
  std::size_t MbrNdxEnd;    // the end of the bytes read
  bool MbrBlnEnded;         // the input has no more bytes
  bool MbrBlnStarted;       // the first block has been read (and a mark dropped)
  bool MbrBlnFailed;
  char MbrChrDelimiter;
  bool MbrBlnBlanks;                 // runs of blanks and tabs separate the cells
  std::size_t MbrNdxLimit;
  unsigned char MbrDyaBlnStop[256];  // the delimiter, CR and LF
  long long MbrLngLine;              // the line MbrNdxBegin stands on
  long long MbrLngRecordLine;
  long long MbrLngFaultColumn;
  std::size_t MbrNdxRecord;          // where the record last delivered begins in the block
  long long MbrLngBytesRead;
  std::vector<TCsvField> MbrDyaFields;
  // Cells rewritten for their doubled quotes; a field's text that lies here
  // holds its offset in the scratch until the record is complete.
  std::string MbrStrScratch;
  std::vector<unsigned char> MbrDyaBlnInScratch;
};

#endif
