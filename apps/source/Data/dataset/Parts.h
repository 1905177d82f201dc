#ifndef APPS_SOURCE_DATA_DATASET_PARTS_H
#define APPS_SOURCE_DATA_DATASET_PARTS_H

// What "split" and "folds" share: a data-set file's rows held in written
// form, their classes, and the parts they are drawn into, so that every
// row is read once, converted never, and written once per part it is in.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TWrittenRows;
class TOutputSet;

// The rows of the file StrFile, every one in written form (labelled when
// the file is), with words of up to NdxMaxLength bytes, into *PtrPtrRows; a
// file without columns holds none. False after a failure, reported on
// standard error with StrCommand ("split"): a file that cannot be read,
// malformed content, a word beyond the limit, a generated half.
bool LoadRowsForParts(const char* StrCommand, const char* StrFile, std::size_t NdxMaxLength,
                      std::unique_ptr<TWrittenRows>* PtrPtrRows);

// The classes of labelled rows: each row's first label name (its class, as
// export writes it), the classes numbered in the order they first come.
struct TStrata {
  std::vector<int> MbrDyaNdxClassOf;      // each row's class
  std::vector<int> MbrDyaNdxHeld;         // each class's rows
  std::vector<std::string> MbrDyaStrNames;  // each class's label name ("" for rows without labels)
};
TStrata StrataOf(const TWrittenRows& Rows);

// Each row's slot among parts of the sizes DyaNdxSizes, laid one after
// another (part 0 from slot 0, ...), or -1 for a row in none; the sizes add
// up to at most the rows. Without BlnShuffle the parts take the rows in
// file order, with PtrStrata each class's own rows in file order by its
// share of each part; with it, drawn: the whole file shuffled
// (TDataManip::ShufflePermutation) and cut, or with PtrStrata, stratified
// (TDataManip::StratifyCounts, TDataManip::PlanStratifiedParts). With
// PtrStrata, *PtrDyaNdxCounts (when given) receives the counts of each class
// in each part, class by class.
std::vector<int> PlanParts(int NdxRows, const TStrata* PtrStrata, const std::vector<int>& DyaNdxSizes, bool BlnShuffle,
                           std::vector<int>* PtrDyaNdxCounts);

// Moves every row of Rows to its slot of DyaNdxSlots (one per row, from
// PlanParts, which it takes over), the rows in no part after the parts'
// slots, in file order. Throws std::bad_alloc.
void ArrangeRows(TWrittenRows& Rows, std::vector<int> DyaNdxSlots);

// Writes the rows of Rows in the slot ranges DyaRanges (each a first slot
// and a count), one range after another, as one data-set file to output
// NdxOutput of Outputs. False after a failure, which Outputs reports.
bool WriteParts(TOutputSet& Outputs, int NdxOutput, const TWrittenRows& Rows,
                const std::vector<std::pair<int, int>>& DyaRanges);

// "1 row", "2 rows".
std::string RowsText(long long LngRows);

#endif
