#ifndef APPS_SOURCE_DATA_BLENDROWS_STREAMEDMIX_H
#define APPS_SOURCE_DATA_BLENDROWS_STREAMEDMIX_H

#include <memory>
#include <vector>

#include "Working/DataTools/DataManip/DataManip.h"
#include "Working/FileHandler/FileTools.h"

class Data;

// The class mix of the tool, made while the class files are read, holding
// only the rows drawn (ARCHITECTURE.md, "One run", tells how).
//
// The result is exactly the one of loading every class file with
// FileTools::LoadDataSet and mixing them with TDataManip::Blendrows after
// the same seed, and so is the error of a run that fails: the mix is made of
// the library's parts of it, its checks (TDataManip::CheckMix) and its draws
// (TDataManip::DrawMixClass, or all of them at once, TDataManip::PlanMix).
// Draws are made only while the run can still succeed; a run that fails
// reports an error whatever the generator did, so that changes nothing.
class TStreamedMix {
 public:
  // What reading one class file came to.
  struct TClassRead {
    // What FileTools::LoadDataSet returns for the file: SUCCESS, OPEN_FAILED
    // or BAD_FORMAT.
    int MbrIntStatus;
    // After PlanAhead: the file's header is no longer the one read then, so
    // the draws made for it do not fit. None of its rows was kept (the rest
    // of the file was only checked) and nothing has been reported: the run
    // has to start again, from the seeding on, without PlanAhead.
    bool MbrBlnChanged;
  };

  // DyaNdxRows holds NdxClasses row counts (any values), kept for the run.
  // DyaLngFileSizes holds each class file's size in bytes, or -1 when it is
  // not known: a file cannot hold more rows than it has bytes, so a count
  // above that fails the run and no pool is made for it. A class of unknown
  // size has its rows kept as they are read, and is drawn once its file is
  // read whole, so that nothing is sized from its header or from the count
  // wanted of it before its rows are there; the pool then grows class by
  // class.
  TStreamedMix(int NdxClasses, const int* DyaNdxRows, const long long* DyaLngFileSizes);
  ~TStreamedMix();
  TStreamedMix(const TStreamedMix&) = delete;
  TStreamedMix& operator=(const TStreamedMix&) = delete;

  // Before any ReadClass, for class files that read the same twice (regular
  // files; DyaStrFiles holds NdxClasses names): reads the header of every
  // class file and, when the headers let the run succeed, makes all of the
  // run's draws at once, in the order the mix makes them, and returns true.
  // Reports nothing: a file that cannot be opened or whose header cannot be
  // read, a run that would fail, or a plan too large for memory leaves the
  // mix as it was (returns false, no draw made), so that reading the classes
  // then fails, or succeeds, as it would without this step.
  bool PlanAhead(FileTools& Files, const char* const* DyaStrFiles);

  // Reads the file of class NdxClass; classes must come in order, each once,
  // and none after a file that changed. Throws the file's FileTools::Error,
  // also after a change: the rest of the file is checked as a run without
  // PlanAhead checks it.
  TClassRead ReadClass(FileTools& Files, int NdxClass, const char* StrFileName);

  // After every class was read with SUCCESS: throws the TException of
  // TDataManip::CheckMix for the classes read and the row counts, or
  // completes the mix and returns true. std::bad_alloc when the pool could
  // not be made. Returns false when a class file changed under the run: it
  // holds the rows wanted of it, which its size when the mix was made could
  // not hold, so nothing was drawn. The run then has to start again, from the
  // seeding on, with the sizes taken anew.
  bool Finish();

  // After Finish: writes the mix through FunWrite with PtrContext, the bytes
  // that FileTools::SaveDataSet writes for the data set that
  // TDataManip::Blendrows makes, and returns what FileTools::SaveDataSetThrough
  // returns, with the reason of a failed write in *PtrIntReason.
  int Save(FileTools& Files, FileTools::TWriteBytes FunWrite, void* PtrContext, int* PtrIntReason);

  // The header of class NdxClass's file as ReadClass found it; only for a
  // class that has been read.
  const FileTools::TRowSelection& HeaderRead(int NdxClass) const;

  // After PlanAhead returned true: the rows that the class files hold, all
  // told; -1 otherwise.
  long long RowsPlanned() const;

  // The rows of the result: the pool's slots, after Finish.
  int ResultRows() const;

 private:
  static void Plan(void* PtrContext, FileTools::TRowSelection* PtrSelection);
  void PlanClass(FileTools::TRowSelection* PtrSelection);
  // Makes the pool for the first class, of NdxSlots slots, or grows it to
  // that many; false when it cannot be allocated.
  bool MakePool(const FileTools::TRowSelection& Selection, long long LngSlots);
  // After the file of a class of unknown size was read whole into the
  // stage: its draw, and its drawn rows moved to the pool.
  void DrawStaged();
  // Points the reader at the pool, with the class's slots.
  void Target(FileTools::TRowSelection* PtrSelection, const int* DyaNdxSlots);
  // The run cannot succeed: no more draws, and nothing more held.
  void StopDrawing();

  int MbrNdxClasses;
  std::vector<int> MbrDyaNdxRows;
  std::vector<long long> MbrDyaLngFileSizes;
  std::vector<TDataManip::TMixClass> MbrDyaClasses;  // each class as its file's header gives it
  std::vector<FileTools::TRowSelection> MbrDyaHeadersRead;  // each class file's header as it was read
  int MbrNdxReading;           // the class being read
  long long MbrLngOffset;      // its first pool row
  bool MbrBlnDrawing;          // the run can still succeed: draws are made, rows kept
  bool MbrBlnPoolFailed;       // the pool could not be allocated
  bool MbrBlnChanged;          // the class read last is not the one planned for
  bool MbrBlnGrowPool;         // some class is of unknown size: the pool grows class by class
  // The pool: the drawn rows in written form, labelled when the result is.
  std::unique_ptr<FileTools::TWrittenRows> MbrPtrPool;
  std::vector<int> MbrDyaNdxSlots;  // the class's pool rows, then the pool's permutation
  // The rows of the class of unknown size being read, every one, in file order.
  std::unique_ptr<FileTools::TWrittenRows> MbrPtrStage;
  // After PlanAhead: each file's header as read then, and each class row's
  // result slot (-1: not drawn).
  bool MbrBlnPlanned;
  std::vector<FileTools::TRowSelection> MbrDyaPlannedHeaders;
  std::vector<std::vector<int>> MbrDyaDyaNdxPlannedSlots;
};

#endif
