/*
 * Checks how TDataManip::Divide cuts a source table into new tables of the asked sizes, and how it
 * refuses bad arguments. The sources hold traced rows, so a value read back from a subset tells
 * which source row landed in that slot. Divide hands its tables back as raw pointers, which the
 * tests put into owning pointers before checking them.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "Working/DataObject/Data.h"
#include "Working/DataTools/DataManip/DataManip.h"
#include "tests/DataTools/DataManip/DataManipSupport.h"

namespace {

using namespace DataManipSupport;

TEST(DivideTest, SplitsTheRowsInReadingOrderWithoutLabels) {
  struct TCase {
    int NdxCapacity;
    int NdxAppended;
    std::vector<int> DyaNdxSizes;
    std::vector<std::vector<int>> DyaDyaIds;
  };
  const TCase DyaCases[] = {
      {5, 5, {3, 2}, {{0, 1, 2}, {3, 4}}},
      {6, 6, {3, 2}, {{0, 1, 2}, {3, 4}}},   // the sixth row is not used
      {4, 7, {4}, {{3, 4, 5, 6}}},           // a wrapped ring, oldest first
      {9, 6, {1, 1, 4}, {{0}, {1}, {2, 3, 4, 5}}},
  };
  for (const TCase& Case : DyaCases) {
    TPtrDat PtrDatSource = MakeTable(Case.NdxCapacity, 2, 1, true, Case.NdxAppended);
    const int NdxSubsets = static_cast<int>(Case.DyaNdxSizes.size());
    std::vector<Data*> DyaPtrDatSubsets(Case.DyaNdxSizes.size(), nullptr);
    TDataManip::Divide(PtrDatSource.get(), NdxSubsets, Case.DyaNdxSizes.data(), DyaPtrDatSubsets.data());
    // Each owning pointer is built in place from a raw one and frees its table when the case ends;
    // the raw pointers stay usable for the checks until then.
    std::vector<TPtrDat> DyaPtrDatOwned(DyaPtrDatSubsets.begin(), DyaPtrDatSubsets.end());
    for (int NdxSubset = 0; NdxSubset < NdxSubsets; ++NdxSubset) {
      Data& DatSubset = *DyaPtrDatSubsets[NdxSubset];
      EXPECT_EQ(DatSubset.MbrNdxRows, Case.DyaNdxSizes[NdxSubset]);
      EXPECT_EQ(DatSubset.MbrNdxDataRows, Case.DyaNdxSizes[NdxSubset]);
      EXPECT_FALSE(DatSubset.MbrBlnLabelled);
      EXPECT_EQ(SlotIds(DatSubset), Case.DyaDyaIds[NdxSubset]);
      for (int NdxSlot = 0; NdxSlot < DatSubset.MbrNdxRows; ++NdxSlot) {
        ExpectTracedRow(DatSubset, NdxSlot, Case.DyaDyaIds[NdxSubset][NdxSlot], false);
      }
    }
    // The cursor stays on the last row used.
    const int NdxLastId = Case.DyaDyaIds.back().back();
    // The cursor is a slot, so it is compared through the id found there: with six rows cut into 3
    // and 2 it must be on id 4, not on the unused id 5.
    EXPECT_EQ(RowId(*PtrDatSource, PtrDatSource->MbrNdxCursor), NdxLastId);
  }
}

TEST(DivideTest, RefusesInOrderBeforeMakingAnything) {
  struct TCase {
    int NdxSubsets;
    bool BlnNullSource;
    std::vector<int> DyaNdxSizes;
    const char* StrDescription;
    const char* StrCategory;
  };
  // Some cases break several rules to pin which is reported first: the subset count before the
  // null source, that before the sizes, and a bad single size before the total (3, 0 and 9 also
  // add up to 12, over the 5 rows).
  const TCase DyaCases[] = {
      {0, true, {1}, "Invalid number of subsets", "Bad Parameter"},
      {-2, false, {1}, "Invalid number of subsets", "Bad Parameter"},
      {2, true, {0, 0}, "Data source null", "Null Pointer Parameter"},
      {3, false, {3, 0, 9}, "Invalid number of subset rows", "Bad Parameter"},
      {2, false, {-1, 1}, "Invalid number of subset rows", "Bad Parameter"},
      {2, false, {3, 3}, "Total subset rows exceeds data rows in source", "Bad Parameter"},
      // Sizes whose sum an int cannot hold still exceed the rows.
      {2, false, {INT_MAX, INT_MAX}, "Total subset rows exceeds data rows in source", "Bad Parameter"},
  };
  TPtrDat PtrDatSource = MakeTable(5, 2, 1, false, 5);
  for (const TCase& Case : DyaCases) {
    PtrDatSource->MbrNdxCursor = 2;
    // A non-null marker in each output place shows any write by a refused call, even one of null.
    Data DatSentinel(0, 0, 0, false);
    std::vector<Data*> DyaPtrDatSubsets(Case.DyaNdxSizes.size(), &DatSentinel);
    ExpectRefused(
        [&] {
          TDataManip::Divide(Case.BlnNullSource ? nullptr : PtrDatSource.get(), Case.NdxSubsets,
                             Case.DyaNdxSizes.data(), DyaPtrDatSubsets.data());
        },
        Case.StrDescription, Case.StrCategory, "TDataManip::Divide");
    for (Data* PtrDat : DyaPtrDatSubsets) EXPECT_EQ(PtrDat, &DatSentinel);
    EXPECT_EQ(PtrDatSource->MbrNdxCursor, 2);
  }
}

TEST(DivideTest, SourceWithColumnSelectionGivesWholeRows) {
  TPtrDat PtrDatSource = MakeTable(4, 3, 2, false, 4);
  const int DyaNdxInputs[] = {2, 2};
  // Were the selection followed, input 0 of row 1 would read 1002 instead of 1000.
  PtrDatSource->SetInputSelection(2, DyaNdxInputs);
  const int DyaNdxSizes[] = {4};
  Data* PtrDatSubset = nullptr;
  TDataManip::Divide(PtrDatSource.get(), 1, DyaNdxSizes, &PtrDatSubset);
  TPtrDat PtrDatOwned(PtrDatSubset);
  for (int NdxSlot = 0; NdxSlot < 4; ++NdxSlot) ExpectTracedRow(*PtrDatSubset, NdxSlot, NdxSlot, false);
}

}  // namespace
