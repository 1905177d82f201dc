#ifndef WORKING_FILEHANDLER_DATASETLOADER_H
#define WORKING_FILEHANDLER_DATASETLOADER_H

#include <cstddef>
#include <string>

#include "Working/FileHandler/FileTools.h"
#include "Working/FileHandler/RowProgress.h"
#include "Working/FileHandler/RowSelection.h"

#include <cstddef>

class Data;
class TInputFile;
class TWrittenRows;
namespace FileHandler {
struct TLoaderTuning;
}

// Reads data-set files from inputs the caller has opened (TInputFile): the
// same reading, checks, errors and places as FileTools::LoadDataSets, which
// opens a file by name, with what a caller that holds its inputs open needs
// besides: the header alone, the rows kept where a planner says, every row
// in written form, and progress.
//
// Every load reads from where the input stands: a load after another on the
// same input needs TInputFile::Rewind in between. Malformed content throws
// FileTools::Error (its place is the input's line and column, counted from
// where the input was opened); data that cannot be decompressed or read
// throws it without a place. Statuses: SUCCESS; OPEN_FAILED when the input
// is not open; BAD_FORMAT as each operation says.
//
// No word of a file (a name, a number, anything between separators) may be
// longer than the loader's word limit, 64 MiB unless SetWordLimit says
// otherwise: a longer one throws FileTools::Error "Word too long" at the
// first byte beyond the limit, with a detail that names the limit, before
// it can exhaust memory (the by-name operations of FileTools keep the
// default limit). The limit holds alike for every thread count.
//
// A loader carries nothing from one load to the next but its settings
// (progress, threads, numbers, word limit) and what the last load found,
// until the next, and serves any number of inputs, one after another, from
// one thread of the caller's.
//
// A load's rows are parsed by several threads (see SetThreads): the input is
// read in windows of a few megabytes that the threads parse in pieces side
// by side and put together in file order, so that the rows, the errors and
// their places are those of one thread. It holds, besides the rows, two
// windows of about NdxThreads * 256 KiB each (at least 2 MiB in all), and
// each thread the rows of a piece of 64 KiB of the file in the form kept;
// a load of few rows, or a header, starts no thread.
class TDataSetLoader {
 public:
  // The word limit of a loader not told otherwise, in bytes: 64 MiB.
  static constexpr std::size_t NDX_WORD_LIMIT = std::size_t(64) << 20;
  // The least word limit: the 1024 bytes a word has always had room for.
  static constexpr std::size_t NDX_WORD_LIMIT_LEAST = 1024;

  TDataSetLoader();
  TDataSetLoader(const TDataSetLoader&) = delete;
  TDataSetLoader& operator=(const TDataSetLoader&) = delete;

  // The loads from now on tell their progress to FunProgress (null: to
  // nobody) with PtrContext, which the caller keeps. With several threads
  // progress is told from the caller's thread, as rows are put together.
  void SetRowProgress(TRowProgress FunProgress, void* PtrContext) { MbrProgress = {FunProgress, PtrContext}; }

  // The loads from now on read with NdxThreads threads: 1 keeps every load
  // on the caller's thread, with no other thread started; 0 (as at the
  // start) takes the library's setting (Common::SetThreads: by default
  // every core the process may use).
  void SetThreads(int NdxThreads) { MbrNdxThreads = NdxThreads > 0 ? NdxThreads : 0; }

  // With BlnExact the loads from now on keep every value of the rows they
  // keep in written form exactly (a value that 15 digits do not give back as
  // its bits, TWrittenRows), whatever the file says; without it (the
  // default) only the values of files whose header notes exact numbers
  // ("/* numbers: exact */", which TRowWriter writes for exact numbers),
  // and the others in their 15 digits, as FileTools::SaveDataSet writes
  // them. Data sets always receive the values as read.
  void SetExactNumbers(bool BlnExact) { MbrBlnExact = BlnExact; }

  // What the last load that returned found besides the rows: the column
  // names its header notes ("/* columns: TEXT */": TEXT, the writer's own
  // notation), or null; whether it notes exact numbers; how many numbers of
  // its rows and label values stood at the start of a word that goes on
  // ("12abc" reads as 12, "1x8.7" as 1), and where the first such word
  // begins (line and column from 1, as an error's place; 0 where the input
  // cannot tell). The header alone (LoadHeader) reads no row.
  const char* ColumnNames() const { return MbrBlnColumns ? MbrStrColumns.c_str() : nullptr; }
  bool ExactNumbers() const { return MbrBlnExactNoted; }
  long long CutNumbers() const { return MbrLngCutNumbers; }
  int CutLine() const { return MbrNdxCutLine; }
  int CutColumn() const { return MbrNdxCutColumn; }

  // The loads from now on take words of up to NdxLimit bytes (brought up to
  // NDX_WORD_LIMIT_LEAST when below it).
  void SetWordLimit(std::size_t NdxLimit);
  std::size_t WordLimit() const { return MbrNdxWordLimit; }

  // Whether Err is the error of a word beyond the limit.
  static bool IsWordTooLong(const FileTools::Error& Err);

  // Both halves, as FileTools::LoadDataSets loads them: the places are set
  // to null, then receive the expected and the generated data set, each only
  // when the file has that half; they are the caller's, also when an error
  // passes out (holding the rows read before it).
  int LoadDataSets(TInputFile& In, Data** PtrDatExpected, Data** PtrDatGenerated);

  // The header alone: reads the data-set block start, the header entries
  // and the data block start, with the checks a load makes up to there
  // (also that the rows fit in the rest of a file of known size), into
  // *PtrHeader. No row is read.
  int LoadHeader(TInputFile& In, TDataSetHeader* PtrHeader);

  // The whole file, with the checks, errors and places of LoadDataSets,
  // keeping only the rows of the expected half that the caller chooses,
  // where it chooses, and holding no other row. Once the header has been
  // read and checked, FunPlan is called with PtrContext and the file's
  // selection (targets and slots null). It may set a target, a Data with the
  // file's MbrNdxInputs and MbrNdxOutputs, and the slots; both stay the
  // caller's and must outlive the call. Row r of the expected half is then
  // written to slot MbrDyaNdxSlots[r] with Data::SetRow (its inputs,
  // expected outputs and label list, which an unlabelled target ignores)
  // unless that entry is -1; every other row and the generated half are read
  // and checked only. In place of a Data the planner may set a TWrittenRows
  // of the file's MbrNdxInputs and MbrNdxOutputs (with the slots): the row's
  // numbers then go to its slot in written form, and its label list, in a
  // labelled TWrittenRows, as the writer's text of it. A TWrittenRows with
  // the slots left null receives every row r in its slot r, and grows
  // (TWrittenRows::Grow) with the rows read, never to more than the row
  // count: for a caller who cannot trust a header before its rows are read.
  // Returns BAD_FORMAT when the file has a generated half (it is read whole
  // first), else SUCCESS. What FunPlan or the target throws passes out.
  int LoadRows(TInputFile& In, TRowPlanner FunPlan, void* PtrContext);

  // Every row of the expected half in written form: *PtrPtrRows receives a
  // new TWrittenRows, the caller's, holding row r in slot r (labelled when
  // the file is); also when an error passes out, with the rows read before
  // it. Its room is the header's row count where the input's size bounds it
  // (a plain regular file), else made as the rows are read, so that a
  // header that promises more rows than its file holds sizes nothing. Returns BAD_FORMAT when the file has a
  // generated half (the rows are still delivered), else SUCCESS; *PtrHeader,
  // when given, receives the header.
  int LoadWrittenRows(TInputFile& In, TWrittenRows** PtrPtrRows, TDataSetHeader* PtrHeader);

 private:
  friend struct FileHandler::TLoaderTuning;

  // Takes what the reader found besides the rows.
  template <class TReader>
  void Note(TReader& Reader);

  // Scratch space in which the tokenizer gathers a word, as FileTools's.
  char MbrStrToken[1024];
  TRowProgressHook MbrProgress;
  int MbrNdxThreads = 0;
  // The sizes a load reads in (0: the library's own), for the tests.
  std::size_t MbrNdxBlock = 0;
  std::size_t MbrNdxChunk = 0;
  std::size_t MbrNdxWindow = 0;
  bool MbrBlnExact = false;
  bool MbrBlnColumns = false;
  std::string MbrStrColumns;
  bool MbrBlnExactNoted = false;
  long long MbrLngCutNumbers = 0;
  int MbrNdxCutLine = 0;
  int MbrNdxCutColumn = 0;
  std::size_t MbrNdxWordLimit;
};

#endif
