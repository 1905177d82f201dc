// Row counts as users say them: every form read from its word, every word
// that is none refused with what is wrong, and the rows each form stands
// for once the classes' rows are known.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "apps/source/Data/shared/CommandKit.h"
#include "apps/source/Data/shared/RowCounts.h"

namespace {

TEST(RowCountsTest, EveryFormReadsFromItsWordAndEveryOtherWordIsRefused) {
  struct TCase {
    const char* StrWord;
    int IntResult;
    TRowCount Count;
  };
  const TCase DyaCases[] = {
      {"500", COUNT_OK, {ROWS_WHOLE, 500}},
      {" +7 ", COUNT_OK, {ROWS_WHOLE, 7}},
      {"20%", COUNT_OK, {ROWS_PERCENT, 20}},
      {" 150% ", COUNT_OK, {ROWS_PERCENT, 150}},
      {"0%", COUNT_OK, {ROWS_PERCENT, 0}},
      {"all", COUNT_OK, {ROWS_ALL, 0}},
      {"MIN", COUNT_OK, {ROWS_MIN, 0}},
      {"Max", COUNT_OK, {ROWS_MAX, 0}},
      {"upto:100", COUNT_OK, {ROWS_UPTO, 100}},
      {"UpTo:0", COUNT_OK, {ROWS_UPTO, 0}},
      {"20.5%", ROWS_BAD_PERCENT, {}},
      {"20 %", ROWS_BAD_PERCENT, {}},
      {"%", ROWS_BAD_PERCENT, {}},
      {"-3%", ROWS_BAD_PERCENT, {}},
      {"2147483648%", COUNT_TOO_LARGE, {}},
      {"upto:", ROWS_BAD_UPTO, {}},
      {"upto: 5", ROWS_BAD_UPTO, {}},
      {"upto:x", ROWS_BAD_UPTO, {}},
      {"upto:9999999999", COUNT_TOO_LARGE, {}},
      {"-3", COUNT_NOT_WHOLE, {}},
      {"mins", COUNT_NOT_WHOLE, {}},
      {"al", COUNT_NOT_WHOLE, {}},
      {"0.2", COUNT_NOT_WHOLE, {}},
      {"upto100", COUNT_NOT_WHOLE, {}},
      {"", COUNT_NOT_WHOLE, {}},
  };
  for (const TCase& Case : DyaCases) {
    SCOPED_TRACE(std::string("'") + Case.StrWord + "'");
    TRowCount Count{-1, -1};
    EXPECT_EQ(ParseRowCount(Case.StrWord, &Count), Case.IntResult);
    if (Case.IntResult != COUNT_OK) {
      EXPECT_EQ(Count.MbrIntForm, -1) << "untouched";
      continue;
    }
    EXPECT_EQ(Count.MbrIntForm, Case.Count.MbrIntForm);
    EXPECT_EQ(Count.MbrNdxValue, Case.Count.MbrNdxValue);
  }
  EXPECT_EQ(RowCountProblem("20.5%", ROWS_BAD_PERCENT), "a whole number of percent, not '20.5%'");
  EXPECT_EQ(RowCountProblem("upto:x", ROWS_BAD_UPTO), "upto: and a whole number of rows, not 'upto:x'");
  EXPECT_EQ(RowCountProblem("mins", COUNT_NOT_WHOLE),
            "a whole number, not 'mins' (or a percentage such as 20%, all, min, max or upto:N)");
}

// Classes of 10, 3 and 7 rows, and what each form asks of them: of the rows
// held, or with 20% held out first, of the rows left.
TEST(RowCountsTest, FormsStandForRowsOnceTheClassesAreKnown) {
  const std::vector<int> DyaNdxHeld = {10, 3, 7};
  struct TCase {
    TRowCount Count;
    std::vector<int> DyaNdxRows;       // nothing held out
    std::vector<int> DyaNdxRowsLeft;   // 20% held out: 2, 0, 1
  };
  const TCase DyaCases[] = {
      {{ROWS_WHOLE, 4}, {4, 4, 4}, {4, 4, 4}},
      {{ROWS_PERCENT, 50}, {5, 1, 3}, {4, 1, 3}},
      {{ROWS_PERCENT, 250}, {25, 7, 17}, {20, 7, 15}},
      {{ROWS_ALL, 0}, {10, 3, 7}, {8, 3, 6}},
      {{ROWS_MIN, 0}, {3, 3, 3}, {3, 3, 3}},
      {{ROWS_MAX, 0}, {10, 10, 10}, {8, 8, 8}},
      {{ROWS_UPTO, 5}, {5, 3, 5}, {5, 3, 5}},
  };
  const TRowCount HeldOut{ROWS_PERCENT, 20};
  for (const TCase& Case : DyaCases) {
    SCOPED_TRACE(std::to_string(Case.Count.MbrIntForm) + "/" + std::to_string(Case.Count.MbrNdxValue));
    const std::vector<TRowCount> DyaCounts(3, Case.Count);
    std::vector<int> DyaNdxRows(3, -1);
    long long LngSum = ResolveRowCounts(3, DyaNdxHeld.data(), DyaCounts.data(), nullptr, nullptr, DyaNdxRows.data());
    EXPECT_EQ(DyaNdxRows, Case.DyaNdxRows);
    EXPECT_EQ(LngSum, Case.DyaNdxRows[0] + Case.DyaNdxRows[1] + Case.DyaNdxRows[2]);
    std::vector<int> DyaNdxHeldOut(3, -1);
    ResolveRowCounts(3, DyaNdxHeld.data(), DyaCounts.data(), &HeldOut, DyaNdxHeldOut.data(), DyaNdxRows.data());
    EXPECT_EQ(DyaNdxHeldOut, (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(DyaNdxRows, Case.DyaNdxRowsLeft);
  }
  // A count past an int is held as the largest, and told in the sum.
  const int DyaNdxLarge[] = {INT_MAX, 1};
  const TRowCount DyaTwice[] = {{ROWS_PERCENT, 200}, {ROWS_WHOLE, 1}};
  int DyaNdxRows[2];
  EXPECT_EQ(ResolveRowCounts(2, DyaNdxLarge, DyaTwice, nullptr, nullptr, DyaNdxRows), 2LL * INT_MAX + 1);
  EXPECT_EQ(DyaNdxRows[0], INT_MAX);
}

}  // namespace
