#ifndef WORKING_FILEHANDLER_ROWSELECTION_H
#define WORKING_FILEHANDLER_ROWSELECTION_H

class Data;
class TWrittenRows;

// What a data-set file's header says, as TDataSetLoader reads it: the counts
// of each half and which halves the file has.
struct TDataSetHeader {
  int MbrNdxRows;             // the header's row count
  int MbrNdxInputs;           // input values per row
  int MbrNdxOutputs;          // expected outputs per row (0 when they are labels)
  bool MbrBlnLabelled;        // the expected outputs are labels
  bool MbrBlnExpected;        // the file has an expected half (LoadDataSet makes a data set)
  bool MbrBlnGenerated;       // the file has a generated half (LoadDataSet returns BAD_FORMAT)
  int MbrNdxGenerated;        // generated outputs per row (0 when they are labels)
  bool MbrBlnGeneratedLabels; // the generated outputs are labels
  int MbrNdxErrors;           // errors per row
};

// Which rows of a data-set file a caller keeps, settled once the file's
// header is known (TDataSetLoader::LoadRows): the header the reader read,
// and where the caller's planner sends the rows.
struct TRowSelection : TDataSetHeader {
  Data* MbrPtrDatTarget;           // receives the rows kept; null (as given): none is kept
  const int* MbrDyaNdxSlots;       // MbrNdxRows entries: each row's slot in the target, or -1
  TWrittenRows* MbrPtrWrtTarget;   // receives the rows kept in written form instead; null: none
};

// Called once per file by TDataSetLoader::LoadRows with the caller's context,
// once the header has been read and checked.
typedef void (*TRowPlanner)(void* PtrContext, TRowSelection* PtrSelection);

#endif
