/*
 * Reads the words a user gives for a number of rows, and later turns them into rows for each
 * class. ParseRowCount keeps only a form and a value, because a percentage, min or max has no size
 * until the classes' rows are known; RowCountProblem words its failures. RowsFor does the
 * arithmetic for one class, and ResolveRowCounts applies it to them all: first the rows held out,
 * then each class's count on what is left.
 */
#include "apps/source/Data/shared/RowCounts.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "apps/source/Data/shared/CommandKit.h"

const char* const STR_ROW_COUNT_FORMS = "a whole number, a percentage (20%), all, min, max or upto:N";

namespace {

bool IsBlank(char Chr) { return Chr == ' ' || (Chr >= '\t' && Chr <= '\r'); }

// The word without the blanks around it, its letters in lower case.
std::string Trimmed(const char* StrWord) {
  const char* PtrStart = StrWord;
  while (IsBlank(*PtrStart)) ++PtrStart;
  const char* PtrEnd = PtrStart + std::strlen(PtrStart);
  while (PtrEnd > PtrStart && IsBlank(PtrEnd[-1])) --PtrEnd;
  std::string StrText(PtrStart, PtrEnd);
  for (char& Chr : StrText) {
    if (Chr >= 'A' && Chr <= 'Z') Chr = static_cast<char>(Chr - 'A' + 'a');
  }
  return StrText;
}

constexpr const char* STR_UPTO = "upto:";

}  // namespace

// *PtrCount is written only when COUNT_OK is returned, so a refused word leaves the caller's value
// as it was.
int ParseRowCount(const char* StrWord, TRowCount* PtrCount) {
  const std::string StrText = Trimmed(StrWord);
  TRowCount Count;
  if (StrText == "all" || StrText == "min" || StrText == "max") {
    Count.MbrIntForm = StrText == "all" ? ROWS_ALL : StrText == "min" ? ROWS_MIN : ROWS_MAX;
    *PtrCount = Count;
    return COUNT_OK;
  }
  int IntResult = COUNT_OK;
  if (!StrText.empty() && StrText.back() == '%') {
    Count.MbrIntForm = ROWS_PERCENT;
    const std::string StrNumber = StrText.substr(0, StrText.size() - 1);
    // Blanks between the number and its sign would read as two words in
    // most places: the percentage is written as one.
    if (StrNumber.empty() || IsBlank(StrNumber.back())) return ROWS_BAD_PERCENT;
    IntResult = ParseCount(StrNumber.c_str(), &Count.MbrNdxValue);
    // Only COUNT_NOT_WHOLE becomes the percentage's own result; another failure, such as
    // COUNT_TOO_LARGE, is returned as it is, and RowCountProblem words it.
    if (IntResult == COUNT_NOT_WHOLE) return ROWS_BAD_PERCENT;
  } else if (StrText.rfind(STR_UPTO, 0) == 0) {
    Count.MbrIntForm = ROWS_UPTO;
    const std::string StrNumber = StrText.substr(std::strlen(STR_UPTO));
    // "upto:5" gives the value 5, while "upto: 5" is refused here, before ParseCount sees the
    // blank.
    if (StrNumber.empty() || IsBlank(StrNumber.front())) return ROWS_BAD_UPTO;
    IntResult = ParseCount(StrNumber.c_str(), &Count.MbrNdxValue);
    if (IntResult == COUNT_NOT_WHOLE) return ROWS_BAD_UPTO;
  } else {
    // ParseCount gets the word as typed, not the trimmed text, so its own rules on blanks hold for
    // a plain number.
    IntResult = ParseCount(StrWord, &Count.MbrNdxValue);
  }
  if (IntResult == COUNT_OK) *PtrCount = Count;
  return IntResult;
}

std::string RowCountProblem(const char* StrWord, int IntResult) {
  const std::string StrQuoted = std::string("'") + StrWord + "'";
  switch (IntResult) {
    case ROWS_BAD_PERCENT:
      return "a whole number of percent, not " + StrQuoted;
    case ROWS_BAD_UPTO:
      return "upto: and a whole number of rows, not " + StrQuoted;
    case COUNT_TOO_LARGE:
      return "at most 2147483647, not " + StrQuoted;
    default:
      return "a whole number, not " + StrQuoted + " (or a percentage such as 20%, all, min, max or upto:N)";
  }
}

bool CountsEveryClass(const TRowCount& Count) {
  return Count.MbrIntForm == ROWS_MIN || Count.MbrIntForm == ROWS_MAX;
}

bool AsksBeyondEveryClass(const TRowCount& Count) {
  return Count.MbrIntForm == ROWS_MAX || (Count.MbrIntForm == ROWS_PERCENT && Count.MbrNdxValue > 100);
}

long long RowsFor(const TRowCount& Count, int NdxRows, int NdxSmallest, int NdxLargest) {
  switch (Count.MbrIntForm) {
    case ROWS_PERCENT:
      // Widened before the product, which could overflow an int. The division rounds down: 20% of
      // 7 rows is 140 / 100 = 1, and 20% of 4 rows is 0.
      return static_cast<long long>(NdxRows) * Count.MbrNdxValue / 100;
    case ROWS_ALL:
      return NdxRows;
    case ROWS_MIN:
      return NdxSmallest;
    case ROWS_MAX:
      return NdxLargest;
    case ROWS_UPTO:
      return std::min(NdxRows, Count.MbrNdxValue);
    default:
      return Count.MbrNdxValue;
  }
}

// NdxClasses must be at least 1, since Extremes dereferences the smallest and largest elements.
// DyaNdxHeldOut is touched only when PtrHeldOut is given.
long long ResolveRowCounts(int NdxClasses, const int* DyaNdxHeld, const TRowCount* DyaCounts,
                           const TRowCount* PtrHeldOut, int* DyaNdxHeldOut, int* DyaNdxRows) {
  const auto Clamped = [](long long LngRows) { return static_cast<int>(std::min<long long>(LngRows, INT_MAX)); };
  const auto Extremes = [&](const std::vector<int>& DyaNdxRowsOf) {
    return std::make_pair(*std::min_element(DyaNdxRowsOf.begin(), DyaNdxRowsOf.end()),
                          *std::max_element(DyaNdxRowsOf.begin(), DyaNdxRowsOf.end()));
  };
  std::vector<int> DyaNdxLeft(DyaNdxHeld, DyaNdxHeld + NdxClasses);
  if (PtrHeldOut != nullptr) {
    const auto [NdxSmallest, NdxLargest] = Extremes(DyaNdxLeft);
    for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
      DyaNdxHeldOut[NdxClass] = Clamped(RowsFor(*PtrHeldOut, DyaNdxHeld[NdxClass], NdxSmallest, NdxLargest));
      // A count above the class's rows leaves none, and is refused by the
      // mix, which names it.
      DyaNdxLeft[static_cast<std::size_t>(NdxClass)] = std::max(0, DyaNdxHeld[NdxClass] - DyaNdxHeldOut[NdxClass]);
    }
  }
  // Taken again after the holding out: classes of 100 and 40 rows with 20% held out keep 80 and
  // 32, so min now means 32, not 40.
  const auto [NdxSmallest, NdxLargest] = Extremes(DyaNdxLeft);
  long long LngTotal = 0;
  for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    const long long LngRows = RowsFor(DyaCounts[NdxClass], DyaNdxLeft[static_cast<std::size_t>(NdxClass)], NdxSmallest, NdxLargest);
    DyaNdxRows[NdxClass] = Clamped(LngRows);
    // The total adds the unclamped count, so it can exceed the sum of DyaNdxRows: 200% of
    // 2000000000 rows is stored as INT_MAX but adds 4000000000.
    LngTotal += LngRows;
  }
  return LngTotal;
}
