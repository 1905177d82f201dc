#ifndef APPS_SOURCE_DATA_BLENDROWS_STREAMEDMIX_H
#define APPS_SOURCE_DATA_BLENDROWS_STREAMEDMIX_H

#include <memory>
#include <vector>

#include "Working/DataTools/DataManip/DataManip.h"
#include "Working/FileHandler/RowSelection.h"
#include "Working/FileHandler/RowWriter.h"

class TDataSetLoader;
class TInputFile;
class TWrittenRows;

// The class mix of the tool, made while the class files are read, holding
// only the rows drawn (ARCHITECTURE.md, "One run", tells how).
//
// The result is exactly the one of loading every class file with
// FileTools::LoadDataSet and mixing them with TDataManip::Blendrows after
// the same seed, and so is the error of a run that fails: the mix is made of
// the library's parts of it, its checks (TDataManip::ExamineMix) and its
// draws (TDataManip::DrawMixClass, or all of them at once,
// TDataManip::PlanMix). Draws are made only while the run can still
// succeed; a run that fails reports an error whatever the generator did, so
// that changes nothing.
//
// How it draws is one choice, made once by the caller from the opened
// inputs (StrategyFor):
// - planned: every class file's content size is known (plain regular
//   files). PlanAhead reads every header first and makes every draw of the
//   run from them; each drawn row then goes straight to its result slot as
//   the files are read, and the pool is written out as it stands.
// - streamed: some class file's size is known only once it is read (a pipe,
//   a compressed file). Each class is drawn as its header is read, or, when
//   its size is not known, once its rows are read whole (they are kept as
//   they come, so that nothing is sized from its header or from the count
//   wanted of it); the pool grows class by class and is permuted at the end.
// Both give the same bytes and the same messages.
class TStreamedMix {
 public:
  enum : int { STRATEGY_PLANNED = 0, STRATEGY_STREAMED = 1 };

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

  // DyaNdxRows holds NdxClasses row counts (any values), kept for the run.
  // DyaLngContentSizes holds each class input's content size in bytes, or -1
  // when it is not known: a file cannot hold more rows than it has bytes, so
  // a count above that fails the run and no pool is made for it.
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
  // TDataManip::CheckMix for the classes read and the row counts, or
  // completes the mix. std::bad_alloc when the pool could not be made.
  int Finish();

  // The refusal that Finish threw, for the caller's own words.
  TDataManip::TMixRefusal Refusal() const;

  // After Finish: writes the mix through FunWrite with PtrContext, the bytes
  // that FileTools::SaveDataSet writes for the data set that
  // TDataManip::Blendrows makes, and returns what TRowWriter::SaveWrittenRows
  // returns, with the reason of a failed write in *PtrIntReason.
  int Save(TWriteBytes FunWrite, void* PtrContext, int* PtrIntReason, TRowProgressHook Progress);

  // The header of class NdxClass's file as ReadClass found it; only for a
  // class that has been read.
  const TDataSetHeader& HeaderRead(int NdxClass) const;

  // After a planned run's PlanAhead: the rows that the class files hold, all
  // told; -1 otherwise.
  long long RowsPlanned() const;

  // The rows of the result: the pool's slots, after Finish.
  int ResultRows() const;

 private:
  // Why the mix draws no more: the run can no longer succeed (it is refused,
  // or the pool could not be made), or a file changed under it.
  enum : int { STOP_NONE, STOP_REFUSED, STOP_NO_MEMORY, STOP_CHANGED };

  static void Plan(void* PtrContext, TRowSelection* PtrSelection);
  void PlanClass(TRowSelection* PtrSelection);
  // Makes the pool for the first class, of NdxSlots slots, or grows it to
  // that many; false when it cannot be allocated.
  bool MakePool(const TDataSetHeader& Header, long long LngSlots);
  // After the file of a class of unknown size was read whole into the
  // stage: its draw, and its drawn rows moved to the pool.
  void DrawStaged();
  // Points the reader at the pool, with the class's slots.
  void Target(TRowSelection* PtrSelection, const int* DyaNdxSlots);
  // No more draws, and nothing more held.
  void Stop(int IntReason);

  int MbrIntStrategy;
  int MbrNdxClasses;
  std::vector<int> MbrDyaNdxRows;
  std::vector<long long> MbrDyaLngContentSizes;
  std::vector<TDataManip::TMixClass> MbrDyaClasses;  // each class as its file's header gives it
  std::vector<TDataSetHeader> MbrDyaHeadersRead;     // each class file's header as it was read
  int MbrNdxReading;       // the class being read
  long long MbrLngOffset;  // its first pool row
  int MbrIntStop;          // a STOP_ value
  // The pool: the drawn rows in written form, labelled when the result is.
  std::unique_ptr<TWrittenRows> MbrPtrPool;
  std::vector<int> MbrDyaNdxSlots;  // the class's pool rows, then the pool's permutation
  // The rows of the class of unknown size being read, every one, in file order.
  std::unique_ptr<TWrittenRows> MbrPtrStage;
  // After PlanAhead drew: each file's header as read then, and each class
  // row's result slot (-1: not drawn).
  bool MbrBlnPlanned;
  std::vector<TDataSetHeader> MbrDyaPlannedHeaders;
  std::vector<std::vector<int>> MbrDyaDyaNdxPlannedSlots;
};

#endif
