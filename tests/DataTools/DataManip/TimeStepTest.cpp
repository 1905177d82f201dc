#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

#include "Working/DataObject/Data.h"
#include "Working/DataTools/DataManip/DataManip.h"
#include "tests/DataTools/DataManip/DataManipSupport.h"

namespace {

using namespace DataManipSupport;

using TFnTimeStep = void (*)(Data*, Data**, int);

struct TForm {
  const char* StrLocation;
  TFnTimeStep FnTimeStep;
  bool BlnLag;
};

const TForm DyaForms[] = {{"TDataManip::TimeStepLag", TDataManip::TimeStepLag, true},
                          {"TDataManip::TimeStepAdvance", TDataManip::TimeStepAdvance, false}};

// Row r of the result, built at reading position t (lag: r + w - 1, advance:
// r), holds the inputs of positions t, t-1, ... (lag) or t, t+1, ...
// (advance) side by side, and the outputs and labels of position t.
TEST(TimeStepTest, BuildsWindowsOfConsecutiveRows) {
  struct TCase {
    int NdxCapacity;
    int NdxAppended;
    int NdxWindow;
  };
  const TCase DyaCases[] = {
      {5, 5, 3},   // the worked example: three windows
      {5, 5, 5},   // the window of every row: one row
      {8, 6, 2},   // spare capacity
      {4, 7, 3},   // a wrapped ring (ids 3 to 6) is read oldest first
  };
  for (const TForm& Form : DyaForms) {
    for (const TCase& Case : DyaCases) {
      SCOPED_TRACE(Form.StrLocation);
      TPtrDat PtrDatSource = MakeTable(Case.NdxCapacity, 2, 1, true, Case.NdxAppended);
      PtrDatSource->MbrNdxCursor = 1;
      const int NdxHeld = PtrDatSource->MbrNdxDataRows;
      const int NdxFirstId = Case.NdxAppended - NdxHeld;
      const int NdxWindow = Case.NdxWindow;
      Data* PtrDatWorking = nullptr;
      Form.FnTimeStep(PtrDatSource.get(), &PtrDatWorking, NdxWindow);
      TPtrDat PtrDatOwned(PtrDatWorking);
      const int NdxNewRows = NdxHeld - NdxWindow + 1;
      ASSERT_EQ(PtrDatWorking->MbrNdxRows, NdxNewRows);
      ASSERT_EQ(PtrDatWorking->MbrNdxDataRows, NdxNewRows);
      ASSERT_EQ(PtrDatWorking->MbrNdxInputs, 2 * NdxWindow);
      ASSERT_EQ(PtrDatWorking->MbrNdxOutputs, 1);
      EXPECT_TRUE(PtrDatWorking->MbrBlnLabelled);
      for (int NdxNew = 0; NdxNew < NdxNewRows; ++NdxNew) {
        const int NdxAt = Form.BlnLag ? NdxNew + NdxWindow - 1 : NdxNew;
        for (int NdxK = 0; NdxK < NdxWindow; ++NdxK) {
          const int NdxId = NdxFirstId + (Form.BlnLag ? NdxAt - NdxK : NdxAt + NdxK);
          for (int NdxColumn = 0; NdxColumn < 2; ++NdxColumn) {
            EXPECT_EQ(PtrDatWorking->MbrDyaRtpInputs[NdxNew][NdxK * 2 + NdxColumn], InputValue(NdxId, NdxColumn))
                << "row " << NdxNew << ", step " << NdxK;
          }
        }
        EXPECT_EQ(PtrDatWorking->MbrDyaRtpOutputs[NdxNew][0], OutputValue(NdxFirstId + NdxAt, 0));
        EXPECT_EQ(LabelText(*PtrDatWorking, NdxNew), TracedLabels(NdxFirstId + NdxAt));
      }
      EXPECT_EQ(PtrDatSource->MbrNdxCursor, 1);
    }
  }
}

TEST(TimeStepTest, WindowOfOneIsAnExactCopy) {
  for (const TForm& Form : DyaForms) {
    SCOPED_TRACE(Form.StrLocation);
    TPtrDat PtrDatSource = MakeTable(9, 2, 1, true, 6);
    PtrDatSource->MbrNdxCursor = 4;
    Data* PtrDatWorking = nullptr;
    Form.FnTimeStep(PtrDatSource.get(), &PtrDatWorking, 1);
    TPtrDat PtrDatOwned(PtrDatWorking);
    ExpectSameTable(*PtrDatWorking, *PtrDatSource);
    EXPECT_EQ(PtrDatWorking->MbrNdxCursor, 4);
    EXPECT_NE(PtrDatWorking, PtrDatSource.get());
  }
}

// The rows held are compared first: a window beyond them is "Insufficient
// rows" even where its wide row could not be counted.
TEST(TimeStepTest, RefusesWindowsBelowOneAndBeyondTheRows) {
  struct TCase {
    int NdxHeld;
    int NdxWindow;
    const char* StrDescription;
  };
  const TCase DyaCases[] = {
      {5, 6, "Insufficient rows"},
      {0, 1, "Insufficient rows"},
      {5, INT_MAX, "Insufficient rows"},
      {5, INT_MAX / 2 + 1, "Insufficient rows"},
      {5, 0, "Invalid time-step window"},
      {0, 0, "Invalid time-step window"},
      {5, -2, "Invalid time-step window"},
  };
  for (const TForm& Form : DyaForms) {
    for (const TCase& Case : DyaCases) {
      TPtrDat PtrDatSource = MakeTable(6, 2, 1, false, Case.NdxHeld);
      Data* PtrDatWorking = nullptr;
      ExpectRefused([&] { Form.FnTimeStep(PtrDatSource.get(), &PtrDatWorking, Case.NdxWindow); },
                    Case.StrDescription, "Bad Parameter", Form.StrLocation);
      EXPECT_EQ(PtrDatWorking, nullptr);
    }
  }
}

}  // namespace
