#ifndef APPS_SOURCE_DATA_DATASET_TABLEROWS_H
#define APPS_SOURCE_DATA_DATASET_TABLEROWS_H

// A CSV or TSV table read into rows of numbers by class, by the one set of
// rules that import and mix share: the lines left out before it, the
// delimiter and the decimal mark, the header row, the columns chosen (by
// name, position or range, excluded, columns of text left out), missing
// values and infinities refused or their rows left out and counted by
// column, the notices of each choice and the messages with the file, line
// and column. Where the rows go is the caller's (TClassStore): class files
// through row writers for import, rows in memory for mix.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "apps/source/Data/dataset/ByteInput.h"
#include "apps/source/Data/shared/Progress.h"

// How the table is read: the options import and mix share (null or false
// when not given).
struct TTableOptions {
  const char* MbrStrLabel = nullptr;      // --label COLUMN
  const char* MbrStrOutputs = nullptr;    // --outputs COLUMNS
  const char* MbrStrInputs = nullptr;     // --inputs COLUMNS
  const char* MbrStrExclude = nullptr;    // --exclude COLUMNS
  const char* MbrStrDelimiter = nullptr;  // --delimiter C
  char MbrChrDecimal = '.';               // --decimal C, checked: '.' or ','
  int MbrNdxSkipLines = 0;                // --skip-lines N, where MbrBlnSkipLines
  bool MbrBlnSkipLines = false;
  bool MbrBlnHeader = false;              // --header
  bool MbrBlnNoHeader = false;            // --no-header
  bool MbrBlnSkipInvalid = false;         // --skip-invalid
  bool MbrBlnAllowInfinite = false;       // --allow-infinite
  int MbrNdxMaxLength = 0;                // --max-length BYTES, checked
};

// The rows of one class (or of the one set read without --label), made by
// a TClassStore. A class read on a thread of its own (for a piece of the
// file) is used from that thread alone.
class TClassRows {
 public:
  TClassRows(const std::string& StrName, std::string_view StrValue) : MbrStrName(StrName), MbrStrValue(StrValue) {}
  virtual ~TClassRows() = default;
  TClassRows(const TClassRows&) = delete;
  TClassRows& operator=(const TClassRows&) = delete;

  // Adds a row of NdxCells number texts (DyaStrCells with their lengths at
  // DyaNdxLengths: the inputs, then the outputs), each read as a number
  // under the table's rules (exact values; a NaN is no number, an infinity
  // only with --allow-infinite). Returns -1 having added it, or the index of
  // the first text that is no number, having added nothing.
  virtual int AddRow(const char* const* DyaStrCells, const int* DyaNdxLengths, int NdxCells) = 0;
  // Takes the rows of From, a class made by the same store for a piece of
  // the file, after those held; MbrLngRows is still the count before.
  virtual void TakeRowsOf(TClassRows& From) = 0;

  std::string MbrStrName;   // the label name and a class file's stem; empty without --label
  std::string MbrStrValue;  // the class value it stands for, as the table has it
  long long MbrLngRows = 0;
};

// The table's shape, as a store makes its classes for it.
struct TTableShape {
  int MbrNdxInputs = 0;
  int MbrNdxOutputs = 0;
  bool MbrBlnLabelled = false;
  std::string MbrStrColumnsNote;  // the kept columns' names for a file's note; empty: none
  bool MbrBlnAllowInfinite = false;
};

// Where the rows of the classes go. NewClass may be called from several
// threads at once (for the pieces of a file), so a store holds nothing
// that changes.
class TClassStore {
 public:
  virtual ~TClassStore() = default;
  // A class of the table (StrName its label name, StrValue its value; both
  // empty without --label), empty. Throws std::bad_alloc.
  virtual std::unique_ptr<TClassRows> NewClass(const std::string& StrName, std::string_view StrValue,
                                               const TTableShape& Shape) = 0;
  // The longest label name a class may have, in bytes, where its name
  // names a file; 0: any.
  virtual std::size_t NameLimit() const { return 0; }
};

// The table of one file read by TTableOptions into the classes of a store.
class TTableRows {
 public:
  // StrFile names the file in every message; Line shows the progress (and
  // is cleared before each message); Options and Store outlive the table.
  TTableRows(const char* StrFile, const TTableOptions& Options, TProgressLine& Line, TClassStore& Store);
  ~TTableRows();
  TTableRows(const TTableRows&) = delete;
  TTableRows& operator=(const TTableRows&) = delete;

  // Reads the whole table from Input, with NdxThreads threads (1: on the
  // caller's), telling the notices on standard error; the rows left out are
  // told at the end. Returns 0, or 1 after a failure, reported.
  int Read(TByteInput& Input, int NdxThreads);

  // What Read found: the header's names (empty without a header row), the
  // table's columns, the columns read as inputs and outputs, the class
  // column (-1 without --label), the classes in the order their values
  // first come (the one set without --label), the rows read and left out,
  // the bytes read.
  const std::vector<std::string>& Names() const;
  bool Header() const;
  int Columns() const;
  const std::vector<int>& Inputs() const;
  const std::vector<int>& Outputs() const;
  int Label() const;
  const std::vector<std::unique_ptr<TClassRows>>& Classes() const;
  long long RowsRead() const;
  long long RowsSkipped() const;
  long long BytesRead() const;

 private:
  struct TState;
  std::unique_ptr<TState> MbrPtrState;
};

#endif
