#ifndef APPS_SOURCE_DATA_DATASET_PARALLELCSV_H
#define APPS_SOURCE_DATA_DATASET_PARALLELCSV_H

// The records of a CSV file read by several threads.
//
// The bytes come in windows, each cut into pieces at line starts. Each piece
// is read by a reader of its own on a thread of its own, as if a record began
// there outside a quoted cell, and its records go to a target of its own
// (TCsvPiece); whether the piece began where a record begins is known once
// the pieces before it are put together, in file order: it did when the piece
// before it stopped where it begins (its last record ends there). Else it
// began inside a quoted cell that spans lines, or inside a record that runs
// on, and it is read again from where the records before it end.
//
// What a piece cannot settle is left to a reader on one thread, going on
// where the records before end: a record that runs past the window, a record
// the piece's target refuses (whose failure the caller's own reading then
// tells), malformed text, a failed read; and so are the records of a piece
// the caller will not take as a piece (TCsvRecords::TakePiece). So the
// records, their lines, and every failure and its line are those of one
// reader going through the file.

#include <cstddef>
#include <memory>
#include <string>

#include "apps/source/Data/dataset/ByteInput.h"
#include "apps/source/Data/dataset/CsvReader.h"

// Where one piece's records go, on the piece's thread.
class TCsvPiece {
 public:
  virtual ~TCsvPiece() = default;
  // The next record of the piece, on line LngLine counted from the piece's
  // first line (1), the one From has delivered last. False: the piece ends
  // before this record, which is then read on one thread, in order.
  virtual bool Record(const TCsvField* DyaFields, int NdxFields, long long LngLine, const TCsvReader& From) = 0;
  // Forgets the records, for another piece.
  virtual void Clear() = 0;
};

// The caller's side of the records.
class TCsvRecords {
 public:
  virtual ~TCsvRecords() = default;
  // A target for pieces, one at a time.
  virtual std::unique_ptr<TCsvPiece> NewPiece() = 0;
  // On the caller's thread, in file order: the records Piece took, whose
  // first lies on line LngLine of the file. False when they are to be read
  // again, one by one, through Record, from the piece's first record.
  virtual bool TakePiece(TCsvPiece& Piece, long long LngLine) = 0;
  // On the caller's thread, in file order: one record, on line LngLine of
  // the file, the one From has delivered last (whose places of fields are
  // the file's). False ends the reading (the caller has told why).
  virtual bool Record(const TCsvField* DyaFields, int NdxFields, long long LngLine, const TCsvReader& From) = 0;
};

// The bytes at PtrBytes (NdxBytes of them, not owned), then those of Next:
// the rest of a file whose first bytes are already in memory. A failure of
// Next is its own (the reason and words of its last failed read).
class TChainInput final : public TByteInput {
 public:
  TChainInput(const char* PtrBytes, std::size_t NdxBytes, TByteInput* PtrNext)
      : MbrPtrBytes(PtrBytes), MbrNdxLeft(NdxBytes), MbrPtrNext(PtrNext) {}
  long Read(char* PtrBuffer, long NdxBytes) override;
  // The bytes in memory not given yet.
  const char* Left(std::size_t* PtrNdxLeft) const {
    *PtrNdxLeft = MbrNdxLeft;
    return MbrPtrBytes;
  }
  // Whether a read of Next met its end, or failed.
  bool NextEnded() const { return MbrBlnNextEnded; }
  bool NextFailed() const { return MbrBlnNextFailed; }

 private:
  const char* MbrPtrBytes;
  std::size_t MbrNdxLeft;
  TByteInput* MbrPtrNext;
  bool MbrBlnNextEnded = false;
  bool MbrBlnNextFailed = false;
};

// A reader on one thread of the rest of a file, over the input it reads.
struct TCsvRest {
  TCsvRest(const char* PtrBytes, std::size_t NdxBytes, TByteInput* PtrNext, std::size_t NdxBlock)
      : MbrInput(PtrBytes, NdxBytes, PtrNext), MbrReader(&MbrInput, NdxBlock) {}
  TChainInput MbrInput;
  TCsvReader MbrReader;
};

// How ReadCsvRecords ended.
enum : int {
  RECORDS_DONE = 0,     // every record was handed on
  RECORDS_FAILED = 1,   // the text is malformed or could not be read: the failed reader tells
  RECORDS_REFUSED = 2,  // Records.Record returned false
};

// Hands Records every record of Input after those Reader (reading Input,
// its delimiter set, which every reader of the rest takes) has delivered, in file order, with NdxThreads threads
// (1: Reader's own records, on this thread), pieces of about NdxPiece bytes
// (0: 256 KiB), windows of about NdxWindow bytes (0: four pieces a thread).
// For RECORDS_FAILED, *PtrPtrFailed is the reader that failed (its problem,
// line and reason): Reader, or one that *PtrRest holds. Reader is of no use
// after the call.
int ReadCsvRecords(TCsvReader& Reader, TByteInput& Input, int NdxThreads, TCsvRecords& Records,
                   const TCsvReader** PtrPtrFailed, std::unique_ptr<TCsvRest>* PtrRest, std::size_t NdxPiece = 0,
                   std::size_t NdxWindow = 0);

// The sizes of pieces and windows that ReadCsvRecords takes where it is
// given none (0: its own): for the tests and fuzz targets, which make small
// files cross many pieces. Not for use while a reading runs.
void SetCsvPieceSizes(std::size_t NdxPiece, std::size_t NdxWindow);

#endif
