#ifndef WORKING_DATAOBJECT_DATA_H
#define WORKING_DATAOBJECT_DATA_H

#include <memory>

#include "Working/DataObject/LabelList.h"

// The in-memory data set; the label lists of its rows are LabelList.h's.
//
// Errors: a bad slot or column given to a Data operation throws a TException
// (Working/KQmessage/TException.h) by value, with the category "Bad Parameter",
// the operation as location ("Data::SetRow") and no attached message; a refused
// call changes nothing. A failed allocation lets std::bad_alloc pass out.

// A table of a fixed number of row slots (its capacity), each holding
// MbrNdxInputs input doubles, MbrNdxOutputs output doubles and, in a labelled
// table, one label list.
//
// The ring: rows are appended at the newest end; once every slot holds a row
// each further append overwrites the oldest one. Ring order runs from the
// oldest row (slot MbrNdxFirstRow) through the following slots, modulo
// MbrNdxRows, to the newest (slot MbrNdxLastRow). Until the table is full the
// rows held are slots 0 to MbrNdxDataRows - 1. Every slot always holds values
// (and a label list): slots past the newest row hold zero rows without labels
// until something is written there.
//
// The cursor: MbrNdxCursor is the slot the cursor readers deliver. Callers may
// assign it, but only a slot from 0 to MbrNdxRows - 1; a whole-table read
// assigns MbrNdxLastRow to it and then calls GetNextRow MbrNdxDataRows times,
// receiving the rows oldest first.
//
// The column selection: while MbrDyaNdxSelectedInputs is present the cursor
// readers deliver the listed input columns, in list order, in place of all
// inputs; while MbrDyaNdxSelectedOutputs is present too, likewise for the
// outputs (an output selection alone has no effect). A present list of length
// 0 delivers no values of that kind. The setters refuse a selection with an
// entry that names no column of the table, so every entry in force names one.
//
// Storage: all values are allocated at construction, one contiguous block for
// the inputs and one for the outputs; MbrDyaRtpInputs[s] and MbrDyaRtpOutputs[s]
// point to slot s's values inside them. Appending, writing rows and reading
// through the cursor allocate nothing for values (label lists allocate when
// labels are copied). The per-slot pointers must not be re-pointed outside
// their block.
//
// Made on the heap, owned by whoever receives it, destroyed through a Data
// pointer. Not copyable by value: Clone makes the deep copy. Single-threaded.
class Data {
 public:
  // A new empty table: no rows held, cursor on slot 0, no column selection,
  // every value 0.0 and every label list empty. A capacity below 0 makes a
  // table of capacity 0; input or output counts below 0 mean no columns of
  // that kind. MbrNdxRows, MbrNdxInputs and MbrNdxOutputs hold the counts as
  // used, so they are never negative. MbrDyaRtpInputs (MbrDyaRtpOutputs) is
  // null when there are no input (output) columns; MbrDyaLabelLists is null
  // when the table is unlabelled.
  Data(int NdxRows, int NdxInputs, int NdxOutputs, bool BlnLabelled);

  Data(const Data&) = delete;
  Data& operator=(const Data&) = delete;

  // Releases the values, the label lists and the selection lists.
  virtual ~Data();

  // Steps the cursor by +1 (GetNextRow's step: from the newest row to the
  // oldest), then delivers the new cursor slot as GetCurrentRow does: the
  // values (all columns, or the selected ones) and, when PtrLabels is given,
  // the slot's label list (none for an unlabelled table). The label list is
  // handed out whether or not a column selection is set. Each of the three
  // places may be null. Throws what GetLabels throws.
  virtual void GetNextRow(double* DyaInputs, double* DyaOutputs, TLabelList** PtrLabels);

  // True when 0 <= NdxSlot < MbrNdxRows. This admits the slots past the
  // newest row of a table that is not full.
  bool IsValidRow(int NdxSlot) const;

  // Appends one row at the newest end, overwriting the oldest row when the
  // table is full: copies MbrNdxInputs values from DyaInputs and MbrNdxOutputs
  // from DyaOutputs (a null buffer leaves that slot's values as they were) and,
  // in a labelled table, a copy of *PtrLabels (an empty list when null). An
  // unlabelled table ignores PtrLabels. The cursor does not move.
  // Throws "Invalid Data Row" from "Data::SetRow" on a table of capacity 0,
  // storing nothing.
  void AppendRow(const double* DyaInputs, const double* DyaOutputs, const TLabelList* PtrLabels);

  // Writes slot NdxSlot as AppendRow writes its slot, without changing any
  // count or the cursor: writing past the newest row does not make it held.
  // Throws "Invalid Data Row" from "Data::SetRow" when IsValidRow refuses the slot.
  void SetRow(int NdxSlot, const double* DyaInputs, const double* DyaOutputs,
              const TLabelList* PtrLabels);

  // Makes slot NdxSlot's label list a deep copy of *PtrLabels, or empty when
  // PtrLabels is null. The caller keeps its list; passing the slot's own list
  // changes nothing.
  // Throws "Invalid Data Row" when IsValidRow refuses the slot. On an
  // unlabelled table, a call that would store labels (PtrLabels holding at
  // least one) throws "Data Not Labelled", so no label is lost unnoticed; one
  // that stores none is ignored. Location "Data::SetLabels".
  void SetLabels(int NdxSlot, const TLabelList* PtrLabels);

  // Puts into *PtrLabels slot NdxSlot's label list, or null for an unlabelled
  // table. The list stays the table's and stays where it is until the table
  // is destroyed. Throws "Invalid Data Row" from "Data::GetLabels" when
  // IsValidRow refuses the slot. PtrLabels may be null (nothing is stored).
  void GetLabels(int NdxSlot, TLabelList** PtrLabels);

  // Overwrites every slot with a zero row without labels and leaves the table
  // full, as MbrNdxRows appends of zero rows would: on an empty table the
  // oldest row is slot 0, otherwise the slot that followed the newest row.
  // The cursor does not move. Allocates nothing.
  void FillWithZeroRows();

  // Input value NdxColumn of slot NdxSlot into *PtrValue.
  // Throws from "Data::GetInputDatum": "Invalid Data Row" when IsValidRow
  // refuses the slot, else "Invalid Input Data Column" unless
  // 0 <= NdxColumn < MbrNdxInputs.
  void GetInputDatum(int NdxSlot, int NdxColumn, double* PtrValue) const;

  // Output value NdxColumn of slot NdxSlot into *PtrValue.
  // Throws from "Data::GetOutputDatum": "Invalid Data Row", else
  // "Invalid Output Data Column" unless 0 <= NdxColumn < MbrNdxOutputs.
  void GetOutputDatum(int NdxSlot, int NdxColumn, double* PtrValue) const;

  // Replaces input value NdxColumn of slot NdxSlot; changes no count.
  // Throws from "Data::SetInputDatum": "Invalid Data Row", else
  // "Invalid Input Data Column".
  void SetInputDatum(int NdxSlot, int NdxColumn, double DblValue);

  // Replaces output value NdxColumn of slot NdxSlot; changes no count.
  // Throws from "Data::SetOutputDatum": "Invalid Data Row", else
  // "Invalid Output Data Column".
  void SetOutputDatum(int NdxSlot, int NdxColumn, double DblValue);

  // Empties slot NdxSlot's label list. Throws "Invalid Data Row" from
  // "Data::ClearLabels" when IsValidRow refuses the slot; ignored on an
  // unlabelled table (it has no labels to clear).
  void ClearLabels(int NdxSlot);

  // Adds the label (StrName, DblValue) to slot NdxSlot's list as
  // TLabelList::AddLabel does (note the argument order: value, then name).
  // Throws from "Data::AppendLabel": "Invalid Data Row" when IsValidRow
  // refuses the slot, else "Data Not Labelled" on an unlabelled table.
  void AppendLabel(int NdxSlot, double DblValue, const char* StrName);

  // All MbrNdxInputs input values of slot NdxSlot into DyaBuffer (given).
  // Throws "Invalid Data Row" from "Data::GetInputRow".
  void GetInputRow(int NdxSlot, double* DyaBuffer) const;

  // Position i of DyaBuffer (given) receives input column DyaNdxColumns[i] of
  // slot NdxSlot, for i from 0 to NdxCount - 1; columns may repeat, in any
  // order. Throws from "Data::GetInputRow": "Invalid Data Row", else
  // "Invalid Input Data Column" when an entry is not 0 to MbrNdxInputs - 1
  // (nothing is copied then).
  void GetInputRow(int NdxSlot, double* DyaBuffer, int NdxCount, const int* DyaNdxColumns) const;

  // All MbrNdxOutputs output values of slot NdxSlot into DyaBuffer (given).
  // Throws "Invalid Data Row" from "Data::GetOutputRow".
  void GetOutputRow(int NdxSlot, double* DyaBuffer) const;

  // As the listed form of GetInputRow, for the outputs. Throws from
  // "Data::GetOutputRow": "Invalid Data Row", else "Invalid Output Data Column".
  void GetOutputRow(int NdxSlot, double* DyaBuffer, int NdxCount, const int* DyaNdxColumns) const;

  // Copies slots NdxFirst to NdxLast, in slot order, into DyaInputBuffers[k]
  // and DyaOutputBuffers[k] (k from 0), each buffer one full row. NdxLast is
  // cut to MbrNdxLastRow, so in a wrapped table a range starting after the
  // newest row yields nothing. *PtrCount receives the number of slots copied
  // (0 when NdxLast < NdxFirst). A null buffer array skips that kind; a null
  // PtrCount is not written. Throws "Data Block Fault" from "Data::GetBlock"
  // when IsValidRow refuses NdxFirst, after setting the count to 0.
  void GetBlock(double** DyaInputBuffers, double** DyaOutputBuffers, int NdxFirst, int NdxLast,
                int* PtrCount) const;

  // AppendRow for i from 0 to NdxCount - 1 with DyaInputs[i], DyaOutputs[i]
  // and &DyaLabelLists[i] (an array of NdxCount lists, not of pointers), or no
  // list when DyaLabelLists is null. A null buffer array gives no buffers of
  // that kind. NdxCount <= 0 appends nothing. Throws what AppendRow throws.
  void AppendRows(double** DyaInputs, double** DyaOutputs, int NdxCount,
                  const TLabelList* DyaLabelLists);

  // Replaces the input-column selection by a copy of the first NdxCount
  // entries of DyaNdxColumns. NdxCount <= 0 or a null DyaNdxColumns gives a
  // present, empty selection: the readers then deliver no input values. The
  // output selection is not touched; the caller keeps its list. Throws
  // "Invalid Input Data Column" from "Data::SetInputSelection", changing
  // nothing, when an entry is not 0 to MbrNdxInputs - 1.
  void SetInputSelection(int NdxCount, const int* DyaNdxColumns);

  // *PtrCount receives MbrNdxSelectedInputs and *PtrDyaNdxList a new[] copy of
  // the input selection, which the caller owns and releases with delete[].
  // Without a selection: 0 and a new empty array.
  void GetInputSelection(int* PtrCount, int** PtrDyaNdxList) const;

  // Moves the cursor NdxOffset positions along the ring order among the rows
  // held, wrapping at both ends: the offset is taken modulo MbrNdxDataRows for
  // every offset, so the cursor always ends on a held row. With one row held
  // the cursor goes to it; on an empty table (also of capacity 0) the cursor
  // goes to slot 0.
  void StepCursor(int NdxOffset);

  // Delivers the cursor slot: all inputs into DyaInputs and all outputs into
  // DyaOutputs, or the selected columns while a selection is set; when
  // PtrLabels is given, GetLabels of the cursor slot into it. Each place may
  // be null. The cursor must be on a slot of the table. Throws what GetLabels
  // throws.
  void GetCurrentRow(double* DyaInputs, double* DyaOutputs, TLabelList** PtrLabels);

  // Position i of DyaInputs (when given) receives input column
  // DyaNdxInputColumns[i] of the cursor slot, i from 0 to NdxInputCount - 1;
  // DyaOutputs (when given) receives all outputs. Throws "Invalid Data Row"
  // (cursor outside the table), else "Invalid Input Data Column" for an entry
  // that names no input column, from "Data::GetCurrentColumns", before
  // anything is copied. The list is not read when DyaInputs is null.
  void GetCurrentColumns(double* DyaInputs, double* DyaOutputs, int NdxInputCount,
                         const int* DyaNdxInputColumns) const;

  // As the form above, but DyaOutputs (when given) receives output column
  // DyaNdxOutputColumns[j] at position j, j from 0 to NdxOutputCount - 1; an
  // entry that names no output column throws "Invalid Output Data Column".
  void GetCurrentColumns(double* DyaInputs, double* DyaOutputs, int NdxInputCount,
                         const int* DyaNdxInputColumns, int NdxOutputCount,
                         const int* DyaNdxOutputColumns) const;

  // Steps the cursor by -1 (from the oldest row to the newest), then delivers
  // the values of the new cursor slot as GetNextRow does; no label list.
  void GetPreviousRow(double* DyaInputs, double* DyaOutputs);

  // Replaces both selections by copies of the first NdxInputCount entries of
  // DyaNdxInputColumns and the first NdxOutputCount of DyaNdxOutputColumns,
  // each as SetInputSelection does (a null list gives an empty selection).
  // Throws from "Data::SetColumnSelection", changing nothing, "Invalid Input
  // Data Column" or "Invalid Output Data Column" for an entry that names no
  // column of its kind (the inputs are tested first).
  void SetColumnSelection(int NdxInputCount, const int* DyaNdxInputColumns, int NdxOutputCount,
                          const int* DyaNdxOutputColumns);

  // A deep copy: same capacity, columns, labelled flag, values, label lists,
  // ring, cursor and selections; it shares nothing with this table. The
  // caller owns it.
  Data* Clone() const;

  // Moves the row in slot s, its values and its label list together, to
  // slot DyaNdxSlots[s], for every slot s from 0 to MbrNdxRows - 1: the rows
  // end up as a copy whose slot s was written with the row of slot p where
  // DyaNdxSlots[p] = s. DyaNdxSlots (MbrNdxRows entries, given when there
  // are rows) must hold every slot number exactly once; it is left as it
  // was. Counts, ring, cursor and selections do not change. Only the slot
  // pointers and the lists are moved, in place; allocates a bit per slot.
  void PermuteRows(const int* DyaNdxSlots);

  double** MbrDyaRtpInputs;       // MbrNdxRows pointers to each slot's inputs, or null
  double** MbrDyaRtpOutputs;      // MbrNdxRows pointers to each slot's outputs, or null
  TLabelList* MbrDyaLabelLists;   // MbrNdxRows lists, or null when unlabelled
  int MbrNdxRows;                 // capacity: the number of slots
  int MbrNdxDataRows;             // rows held, 0 to MbrNdxRows
  int MbrNdxInputs;               // input values per row
  int MbrNdxOutputs;              // output values per row
  bool MbrBlnLabelled;            // whether each slot carries a label list
  int MbrNdxFirstRow;             // slot of the oldest row
  int MbrNdxLastRow;              // slot of the newest row
  int MbrNdxCursor;               // the row cursor, a slot number
  int MbrNdxSelectedInputs;       // entries of the input-column selection
  int* MbrDyaNdxSelectedInputs;   // the input-column selection, or null
  int MbrNdxSelectedOutputs;      // entries of the output-column selection
  int* MbrDyaNdxSelectedOutputs;  // the output-column selection, or null

 private:
  // Releases a value block. The blocks come zeroed from calloc, so the pages
  // of a large table are zeroed by the system as they are first used instead
  // of being written over once more at construction.
  struct TFreeBlock {
    void operator()(double* DyaBlock) const;
  };

  // The value blocks the per-slot pointers point into.
  std::unique_ptr<double[], TFreeBlock> MbrDyaDblInputBlock;
  std::unique_ptr<double[], TFreeBlock> MbrDyaDblOutputBlock;
};

#endif
