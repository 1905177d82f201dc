/*
 * Checks both forms of TDataManip::Extract, which build a new table from chosen columns of a
 * source. The first form takes input columns and keeps all outputs; the second takes output
 * columns too. Each accepted call is compared with the traced values through ExpectExtracted, and
 * the test owns and frees the table it got. Each refused call must throw the exact texts and leave
 * the caller's pointer null.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Working/DataObject/Data.h"
#include "Working/DataTools/DataManip/DataManip.h"
#include "tests/DataTools/DataManip/DataManipSupport.h"

namespace {

using namespace DataManipSupport;

// Expects every row of DatWorking to hold, in reading order of a source of
// traced rows with ids from NdxFirstId, the chosen inputs and outputs (all
// outputs when DyaNdxOutputs is null), and no labels.
void ExpectExtracted(Data& DatWorking, int NdxRows, int NdxFirstId, const std::vector<int>& DyaNdxInputs,
                     const std::vector<int>* DyaNdxOutputs, int NdxSourceOutputs) {
  // These two assertions come first because the loops below index rows and inputs by the expected
  // counts; a failure returns from this helper only, and the calling test goes on.
  ASSERT_EQ(DatWorking.MbrNdxDataRows, NdxRows);
  ASSERT_EQ(DatWorking.MbrNdxInputs, static_cast<int>(DyaNdxInputs.size()));
  for (int NdxSlot = 0; NdxSlot < NdxRows; ++NdxSlot) {
    const int NdxId = NdxFirstId + NdxSlot;
    for (std::size_t Ndx = 0; Ndx < DyaNdxInputs.size(); ++Ndx) {
      EXPECT_EQ(DatWorking.MbrDyaRtpInputs[NdxSlot][Ndx], InputValue(NdxId, DyaNdxInputs[Ndx]));
    }
    for (int Ndx = 0; Ndx < DatWorking.MbrNdxOutputs; ++Ndx) {
      // Column Ndx of the result maps back to the source column chosen for it: with outputs {1,
      // 0}, result output 0 of id 2 must be source output 1, which is -2002.
      const int NdxColumn = DyaNdxOutputs != nullptr ? (*DyaNdxOutputs)[Ndx] : Ndx;
      EXPECT_EQ(DatWorking.MbrDyaRtpOutputs[NdxSlot][Ndx], OutputValue(NdxId, NdxColumn));
    }
    EXPECT_EQ(LabelText(DatWorking, NdxSlot), "");
  }
  // Only without an output choice is the width compared with the source's; a caller that passes a
  // choice checks the width itself.
  if (DyaNdxOutputs == nullptr) {
    EXPECT_EQ(DatWorking.MbrNdxOutputs, NdxSourceOutputs);
  }
}

TEST(ExtractTest, FirstFormPicksInputsAndKeepsAllOutputs) {
  // The choices cover reordered columns, one column repeated up to the source's width of three,
  // and no inputs at all, where the outputs alone still identify the rows.
  const std::vector<std::vector<int>> DyaCases = {{2, 0}, {1, 1, 1}, {}};
  for (const std::vector<int>& DyaNdxInputs : DyaCases) {
    // Capacity 8 holding 5: the result keeps the capacity.
    TPtrDat PtrDatSource = MakeTable(8, 3, 2, true, 5);
    Data* PtrDatWorking = nullptr;
    TDataManip::Extract(PtrDatSource.get(), &PtrDatWorking, static_cast<int>(DyaNdxInputs.size()),
                        DyaNdxInputs.data());
    TPtrDat PtrDatOwned(PtrDatWorking);
    EXPECT_EQ(PtrDatWorking->MbrNdxRows, 8);
    EXPECT_TRUE(PtrDatWorking->MbrBlnLabelled);  // labelled, but no row carries labels
    ExpectExtracted(*PtrDatWorking, 5, 0, DyaNdxInputs, nullptr, 2);
    EXPECT_EQ(PtrDatSource->MbrNdxCursor, PtrDatSource->MbrNdxLastRow);
  }
}

TEST(ExtractTest, SecondFormPicksInputsAndOutputsUnlabelled) {
  // A wrapped ring (ids 2 to 5) with a column selection, which changes nothing.
  TPtrDat PtrDatSource = MakeTable(4, 3, 2, true, 6);
  const int DyaNdxSelection[] = {0};
  // Only column 0 is selected while the cases also ask for columns 1 and 2, so an Extract that
  // went through the selection would give other values. The source is shared by all cases, so each
  // call must start again from the oldest row wherever the last one left the cursor.
  PtrDatSource->SetColumnSelection(1, DyaNdxSelection, 1, DyaNdxSelection);
  struct TCase {
    std::vector<int> DyaNdxInputs;
    std::vector<int> DyaNdxOutputs;
  };
  const TCase DyaCases[] = {{{0}, {1, 0}}, {{2, 1, 0}, {}}, {{}, {1, 1}}};
  for (const TCase& Case : DyaCases) {
    Data* PtrDatWorking = nullptr;
    TDataManip::Extract(PtrDatSource.get(), &PtrDatWorking, static_cast<int>(Case.DyaNdxInputs.size()),
                        Case.DyaNdxInputs.data(), static_cast<int>(Case.DyaNdxOutputs.size()),
                        Case.DyaNdxOutputs.data());
    TPtrDat PtrDatOwned(PtrDatWorking);
    EXPECT_EQ(PtrDatWorking->MbrNdxRows, 4);
    EXPECT_FALSE(PtrDatWorking->MbrBlnLabelled);
    EXPECT_EQ(PtrDatWorking->MbrNdxOutputs, static_cast<int>(Case.DyaNdxOutputs.size()));
    // Six rows appended to a capacity of 4 leave ids 2 to 5, so result slot 0 must hold id 2, the
    // oldest, whatever slot it has in the source.
    ExpectExtracted(*PtrDatWorking, 4, 2, Case.DyaNdxInputs, &Case.DyaNdxOutputs, 2);
  }
}

TEST(ExtractTest, FirstFormRefusesBadColumns) {
  struct TCase {
    std::vector<int> DyaNdxInputs;
    int NdxCount;
    const char* StrDescription;
  };
  // The count is given apart from the list so that it can be negative. The source has three
  // inputs, so columns 0 to 2 are valid and 3 is the first one past the end.
  const TCase DyaCases[] = {
      {{0, 1, 2, 0}, 4, "Invalid data column"},  // more choices than inputs, each valid
      {{0, 3}, 2, "Invalid data column"},
      {{-1}, 1, "Invalid data column"},
      {{0}, -1, "Invalid number of data columns"},
  };
  TPtrDat PtrDatSource = MakeTable(3, 3, 2, false, 3);
  for (const TCase& Case : DyaCases) {
    Data* PtrDatWorking = nullptr;
    ExpectRefused(
        [&] { TDataManip::Extract(PtrDatSource.get(), &PtrDatWorking, Case.NdxCount, Case.DyaNdxInputs.data()); },
        Case.StrDescription, "Bad Parameter", "TDataManip::Extract");
    // The pointer started as null, so this shows that no table was handed out and there is nothing
    // to free.
    EXPECT_EQ(PtrDatWorking, nullptr);
  }
}

TEST(ExtractTest, SecondFormRefusesInOrder) {
  struct TCase {
    bool BlnNullSource;
    int NdxInputCount;
    std::vector<int> DyaNdxInputs;
    int NdxOutputCount;
    std::vector<int> DyaNdxOutputs;
    const char* StrDescription;
    const char* StrCategory;
  };
  // The first case also has two negative counts, which pins the null source as the first check.
  // Inputs and outputs have their own limits, 3 and 2 here: four inputs or three outputs are
  // refused although every entry is valid, and output 2 is out of range where input 2 would not
  // be.
  const TCase DyaCases[] = {
      {true, -1, {}, -1, {}, "Data source null", "Null Pointer Parameter"},
      {false, 4, {0, 0, 0, 0}, 0, {}, "Invalid data column", "Bad Parameter"},
      {false, 1, {0}, 3, {0, 0, 0}, "Invalid data column", "Bad Parameter"},
      {false, 1, {0}, 1, {2}, "Invalid data column", "Bad Parameter"},
      // Counts come before entries: a bad input entry waits for the output count.
      {false, 1, {7}, -1, {}, "Invalid number of data columns", "Bad Parameter"},
      {false, -1, {}, 1, {9}, "Invalid number of data columns", "Bad Parameter"},
  };
  TPtrDat PtrDatSource = MakeTable(3, 3, 2, false, 3);
  for (const TCase& Case : DyaCases) {
    Data* PtrDatWorking = nullptr;
    ExpectRefused(
        [&] {
          TDataManip::Extract(Case.BlnNullSource ? nullptr : PtrDatSource.get(), &PtrDatWorking, Case.NdxInputCount,
                              Case.DyaNdxInputs.data(), Case.NdxOutputCount, Case.DyaNdxOutputs.data());
        },
        Case.StrDescription, Case.StrCategory, "TDataManip::Extract");
    EXPECT_EQ(PtrDatWorking, nullptr);
  }
}

}  // namespace
