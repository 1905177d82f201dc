#ifndef APPS_SOURCE_DATA_BLENDROWS_STREAMEDMIX_H
#define APPS_SOURCE_DATA_BLENDROWS_STREAMEDMIX_H

#include <memory>
#include <vector>

#include "Working/FileHandler/FileTools.h"

class Data;

// The class mix of the tool, made while the class files are read, holding
// only the rows drawn.
//
// The result is exactly the one of loading every class file with
// FileTools::LoadDataSet and mixing them with TDataManip::Blendrows after
// the same seed: the same rows in the same slots, the same errors in the
// same order. That mix draws each class's shuffle permutation from its row
// count alone, in class order, then the pool's; the rows whose permutation
// entry s is below the class's row count k are the ones taken, and go to
// pool row offset + s (offset: the row counts of the classes before). So
// each file is read once, its permutation drawn as soon as its header gives
// its row count, and only its drawn rows are kept, straight in their pool
// rows; every other row is read and checked but not held. Once all files are
// read, the pool's permutation is drawn and applied in place.
//
// When the headers of all files can be read first (PlanAhead), every draw is
// made before any row is read: the class permutations and the pool's depend
// only on the row counts. Each drawn row then goes straight to its result
// slot, so the pool needs no permuting and is written out in storage order.
//
// Draws are made only while the run can still succeed; a run that fails
// reports an error whatever the generator did, so that changes nothing.
class TStreamedMix {
 public:
  // ReadClass: the file's header is no longer the one PlanAhead read. Nothing
  // that the run depends on has been reported; it has to start again, from
  // the seeding on, without PlanAhead.
  static constexpr int FILE_CHANGED = 1;

  // DyaNdxRows holds NdxClasses row counts (any values), kept for the run.
  // DyaLngFileSizes holds each class file's size in bytes, or -1 when it is
  // not known: a file cannot hold more rows than it has bytes, so a count
  // above that fails the run and no pool is made for it.
  TStreamedMix(int NdxClasses, const int* DyaNdxRows, const long long* DyaLngFileSizes);
  ~TStreamedMix();
  TStreamedMix(const TStreamedMix&) = delete;
  TStreamedMix& operator=(const TStreamedMix&) = delete;

  // Before any ReadClass: reads the header of every class file (DyaStrFiles,
  // NdxClasses names) and, when all of them would let the run succeed, makes
  // all of the run's draws at once, in the order the mix makes them. Reports
  // nothing: a file of unknown size (not a regular file: it might not read
  // the same twice), a file that cannot be opened or read, or a run that would fail,
  // leaves the mix as it was (returns false, no draw made), so that reading
  // the classes then fails as it would without this step.
  bool PlanAhead(FileTools& Files, const char* const* DyaStrFiles);

  // Reads the file of class NdxClass; classes must come in order, each once.
  // Returns what FileTools::LoadDataSet would return for the file (SUCCESS,
  // OPEN_FAILED or BAD_FORMAT), or FILE_CHANGED after PlanAhead when the
  // file's header differs from the one read then; throws its FileTools::Error.
  int ReadClass(FileTools& Files, int NdxClass, const char* StrFileName);

  // After every class was read with SUCCESS: throws the TException that
  // TDataManip::Blendrows throws for classes of these shapes and row counts,
  // in its order, or completes the mix. std::bad_alloc when the pool could
  // not be made.
  void Finish();

  // After Finish: writes the mix to StrFileName as FileTools::SaveDataSet
  // writes the data set that TDataManip::Blendrows makes, and returns what
  // SaveDataSet would return. FunProgress, when not null, is called with
  // PtrContext as parts of the rows are written (FileTools::WriteWrittenRows);
  // a labelled mix is written at once, without it.
  int Save(FileTools& Files, const char* StrFileName, FileTools::TWriteProgress FunProgress = nullptr,
           void* PtrContext = nullptr);

 private:
  // What the mix needs to know of a class once its file is read.
  struct TClassShape {
    bool MbrBlnPresent = false;  // LoadDataSet would deliver a data set
    int MbrNdxHeld = 0;
    int MbrNdxInputs = 0;
    int MbrNdxOutputs = 0;
  };

  // Thrown by the planner when a file's header is not the one planned for.
  struct TChanged {};

  static void Plan(void* PtrContext, FileTools::TRowSelection* PtrSelection);
  void PlanClass(FileTools::TRowSelection* PtrSelection);
  // Makes the pool for the first class; false when it cannot be allocated.
  bool MakePool(const FileTools::TRowSelection& Selection);
  // Points the reader at the pool, with the class's slots.
  void Target(FileTools::TRowSelection* PtrSelection, const int* DyaNdxSlots);
  void DropPool();

  int MbrNdxClasses;
  std::vector<int> MbrDyaNdxRows;
  std::vector<long long> MbrDyaLngFileSizes;
  std::vector<TClassShape> MbrDyaShapes;
  int MbrNdxReading;           // the class being read
  long long MbrLngOffset;      // its first pool row
  bool MbrBlnDrawing;          // the run can still succeed: draws are made, rows kept
  bool MbrBlnPoolFailed;       // the pool could not be allocated
  // The pool: the drawn rows in written form or, when the result is
  // labelled, as a Data.
  std::unique_ptr<FileTools::TWrittenRows> MbrPtrWrtPool;
  std::unique_ptr<Data> MbrPtrDatPool;
  std::vector<int> MbrDyaNdxSlots;  // the class's pool rows, then the pool's permutation
  // After PlanAhead: each file's header as read then, and each class row's
  // result slot (-1: not drawn).
  bool MbrBlnPlanned;
  std::vector<FileTools::TRowSelection> MbrDyaPlannedHeaders;
  std::vector<std::vector<int>> MbrDyaDyaNdxPlannedSlots;
};

#endif
