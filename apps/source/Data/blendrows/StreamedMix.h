#ifndef APPS_SOURCE_DATA_BLENDROWS_STREAMEDMIX_H
#define APPS_SOURCE_DATA_BLENDROWS_STREAMEDMIX_H

#include <memory>
#include <string>
#include <vector>

#include "Working/DataTools/DataManip/DataManip.h"
#include "Working/FileHandler/RowSelection.h"
#include "Working/FileHandler/RowWriter.h"
#include "apps/source/Data/shared/RowCounts.h"

class TDataSetLoader;
class TInputFile;
class TWrittenRows;

// The class mix of the tool, made while the class files are read, holding
// only the rows drawn, and those of the rest when there is one
// (ARCHITECTURE.md, "One run", tells how).
//
// With whole row counts and no options, the result is exactly the one of
// loading every class file with FileTools::LoadDataSet and mixing them with
// TDataManip::Blendrows after the same seed, and so is the error of a run
// that fails: the mix is made of the library's parts of it, its checks
// (TDataManip::ExamineMix) and its draws (TDataManip::DrawMixClassParts,
// or all of them at once, TDataManip::PlanMix). With the options (rows
// drawn again, a rest, rows held out) it is the library's mix in parts
// with them, whose draws come in the same order: each class in class order,
// then the mix's pool, then the rest's. Draws are made only while the run
// can still succeed; a run that fails reports an error whatever the
// generator did, so that changes nothing.
//
// Counts such as 20% or all stand for a number once their class's rows are
// known, min and max once every class's are; so no class is drawn before
// its count is known, nor before the classes before it are drawn.
//
// How it draws is one choice, made once by the caller from the opened
// inputs (StrategyFor):
// - planned: every class file's content size is known (plain regular
//   files). PlanAhead reads every header first and makes every draw of the
//   run from them; each row kept then goes straight to its result slot as
//   the files are read, and the pool is written out as it stands.
// - streamed: some class file's size is known only once it is read (a pipe,
//   a compressed file). Each class is drawn as its header is read, or, when
//   its size is not known or its count needs every class's rows (min, max),
//   once its rows are read whole (they are kept as they come, so that
//   nothing is sized from its header or from the count wanted of it; with
//   min or max, every class is kept so until the last is read); the pool
//   grows class by class and is permuted at the end.
// Both give the same bytes and the same messages.
class TStreamedMix {
 public:
  enum : int { STRATEGY_PLANNED = 0, STRATEGY_STREAMED = 1 };

  // What the run asks of the mix.
  struct TRequest {
    std::vector<TRowCount> MbrDyaCounts;          // each class's row count
    bool MbrBlnOversample = false;                // counts above the rows left draw rows again
    int MbrIntRest = TDataManip::REST_NONE;       // what the rest holds
    TRowCount MbrHeldOut;                         // REST_HELD_OUT: the rows held out of each class
  };

  // The strategy for classes whose inputs give DyaLngContentSizes (NdxClasses
  // of them, each TInputFile::ContentSize()).
  static int StrategyFor(int NdxClasses, const long long* DyaLngContentSizes);

  // What reading one class file came to: what FileTools::LoadDataSet returns
  // for the file (SUCCESS or BAD_FORMAT).
  typedef int TClassRead;

  // What Finish came to.
  enum : int {
    FINISH_DONE = 0,     // the mix is complete
    FINISH_CHANGED = 1,  // a class file changed under the run: its rows do not fit the draws made
  };

  // Request holds a count per class (NdxClasses of them, any values), kept
  // for the run. DyaLngContentSizes holds each class input's content size
  // in bytes, or -1 when it is not known.
  TStreamedMix(int IntStrategy, int NdxClasses, const TRequest& Request, const long long* DyaLngContentSizes);
  // The plain mix: DyaNdxRows holds NdxClasses whole row counts.
  TStreamedMix(int IntStrategy, int NdxClasses, const int* DyaNdxRows, const long long* DyaLngContentSizes);
  ~TStreamedMix();
  TStreamedMix(const TStreamedMix&) = delete;
  TStreamedMix& operator=(const TStreamedMix&) = delete;

  int Strategy() const { return MbrIntStrategy; }

  // Planned only, before any ReadClass: reads the header of every class
  // input (DyaPtrInputs holds NdxClasses of them) and rewinds each; when the
  // headers let the run succeed, makes all of the run's draws at once, in
  // the order the mix makes them. Reports nothing: an input whose header
  // cannot be read, a run that would fail, or a plan too large for memory
  // leaves the mix drawing nothing, so that reading the classes then fails
  // where it meets the failure, as a run without this step fails.
  void PlanAhead(TDataSetLoader& Loader, TInputFile* const* DyaPtrInputs);

  // Reads the input of class NdxClass; classes must come in order, each
  // once. Throws the file's FileTools::Error.
  TClassRead ReadClass(TDataSetLoader& Loader, int NdxClass, TInputFile& In);

  // After every class was read with SUCCESS: throws the TException of
  // TDataManip::CheckMix for the classes read and the row counts they give,
  // or completes the mix. std::bad_alloc when the pool could not be made.
  int Finish();

  // The refusal that Finish threw, for the caller's own words.
  TDataManip::TMixRefusal Refusal() const;

  // After Finish: writes the mix through FunWrite with PtrContext, the bytes
  // that FileTools::SaveDataSet writes for a data set of its rows (for the
  // plain mix, the one TDataManip::Blendrows makes), and returns what
  // TRowWriter::SaveWrittenRows returns, with the reason of a failed write
  // in *PtrIntReason.
  int Save(TWriteBytes FunWrite, void* PtrContext, int* PtrIntReason, TRowProgressHook Progress);
  // The same for the rest, in the pool's shape (the first class's).
  //
  // Both note the column names of the class files (TDataSetLoader::
  // ColumnNames) when every class file notes the very same text, so that
  // the names come back from the mix as from any class file; else none.
  int SaveRest(TWriteBytes FunWrite, void* PtrContext, int* PtrIntReason, TRowProgressHook Progress);

  // The header of class NdxClass's file as ReadClass found it; only for a
  // class that has been read.
  const TDataSetHeader& HeaderRead(int NdxClass) const;

  // After every class was read: -1 when the class files all note the same
  // column names, or all note none; else the first class whose note (or
  // lack of one) differs from the first class's.
  int ColumnsDifferAt() const;
  // The column names that the file of class NdxClass notes, or null; only
  // for a class that has been read.
  const char* ColumnsOf(int NdxClass) const;
  // After a planned run's PlanAhead: the rows that the class files hold, all
  // told; -1 otherwise.
  long long RowsPlanned() const;

  // After Finish: the rows of the mix, of the rest, and the counts of class
  // NdxClass (rows drawn, rows held out).
  int ResultRows() const;
  int RestRows() const;
  int RowsDrawn(int NdxClass) const { return MbrDyaNdxRows[static_cast<std::size_t>(NdxClass)]; }
  int RowsHeldOut(int NdxClass) const { return MbrDyaNdxHeldOut[static_cast<std::size_t>(NdxClass)]; }

 private:
  // Why the mix draws no more: the run can no longer succeed (it is refused,
  // or the pool could not be made), or a file changed under it.
  enum : int { STOP_NONE, STOP_REFUSED, STOP_NO_MEMORY, STOP_CHANGED };

  static void Plan(void* PtrContext, TRowSelection* PtrSelection);
  void PlanClass(TRowSelection* PtrSelection);
  // The options of the library's mix for the counts resolved.
  TDataManip::TMixOptions Options() const;
  // Resolves every class's counts from DyaNdxHeld (the rows of each) into
  // MbrDyaNdxRows and MbrDyaNdxHeldOut; the sum of the counts as asked.
  void ResolveAll(const std::vector<int>& DyaNdxHeld);
  // Resolves class NdxClass's counts from its own rows alone (a count that
  // needs no other class).
  void ResolveOne(int NdxClass, int NdxHeld);
  // Makes the pool, of the first class's shape, or grows it, to LngSlots
  // slots; false when it cannot be allocated (or an int cannot count them).
  bool MakePool(const TDataSetHeader& Header, long long LngSlots);
  // The slots of class NdxClass's rows in the pool laid out class by class
  // (its drawn rows from MbrLngOffset, then its rest rows), with its draw;
  // the places drawn again stay in MbrDyaNdxAgain.
  void DrawInOrder(int NdxClass, int NdxHeld);
  // The places drawn again of the class just read, copied within the pool.
  void CopyAgain(int NdxClass);
  // After the file of a class kept whole was read: its draw, and its rows
  // moved to the pool.
  void DrawStaged();
  // Points the reader at the pool, with the class's slots.
  void Target(TRowSelection* PtrSelection, const int* DyaNdxSlots);
  // With counts that need every class, streamed: the plan of every class
  // kept whole, made once all are read, and their rows moved to the pool.
  void DrawAllStaged();
  // No more draws, and nothing more held.
  void Stop(int IntReason);
  // The pool's column names: the class files' common note, or none.
  void NoteColumns();

  int MbrIntStrategy;
  int MbrNdxClasses;
  TRequest MbrRequest;
  // Whether some count needs every class's rows (min or max).
  bool MbrBlnNeedsAll;
  // Each class's counts, once known (0 until then).
  std::vector<int> MbrDyaNdxRows;
  std::vector<int> MbrDyaNdxHeldOut;
  long long MbrLngAsked;   // the sum of the counts drawn as asked, once all are known
  std::vector<long long> MbrDyaLngContentSizes;
  std::vector<TDataManip::TMixClass> MbrDyaClasses;  // each class as its file's header gives it
  std::vector<TDataSetHeader> MbrDyaHeadersRead;     // each class file's header as it was read
  // Each class file's column names note, as its reading found it.
  std::vector<bool> MbrDyaBlnColumns;
  std::vector<std::string> MbrDyaStrColumns;
  int MbrNdxReading;       // the class being read
  long long MbrLngOffset;  // its first pool row
  int MbrIntStop;          // a STOP_ value
  // The pool: the rows kept in written form, labelled when the result is;
  // streamed, class after class (each class's drawn rows, then its rest
  // rows); planned, and once permuted, the mix's slots and then the rest's.
  std::unique_ptr<TWrittenRows> MbrPtrPool;
  int MbrNdxMix;   // the mix's rows, once known
  int MbrNdxRest;  // the rest's rows, once known
  std::vector<int> MbrDyaNdxSlots;  // the class's pool rows, then the pool's permutation
  std::vector<int> MbrDyaNdxAgain;  // streamed: the class's places drawn again (DrawMixClassParts)
  // The rows of the class of unknown size being read, every one, in file
  // order; with counts that need every class, every class's.
  std::vector<std::unique_ptr<TWrittenRows>> MbrDyaPtrStages;
  // After PlanAhead drew: each file's header as read then, each class row's
  // result slot (-1: not kept) and each class's pairs of slots drawn again.
  bool MbrBlnPlanned;
  std::vector<TDataSetHeader> MbrDyaPlannedHeaders;
  std::vector<std::vector<int>> MbrDyaDyaNdxPlannedSlots;
  std::vector<std::vector<int>> MbrDyaDyaNdxPlannedAgain;
};

#endif
