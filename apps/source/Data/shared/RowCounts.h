#ifndef APPS_SOURCE_DATA_SHARED_ROWCOUNTS_H
#define APPS_SOURCE_DATA_SHARED_ROWCOUNTS_H

// How many rows to take of a class, as users say it: a whole number, or a
// count that stands for one only once the classes' rows are known:
//
//   500        500 rows
//   20%        20 percent of the class's rows, rounded down (a whole number
//              of percent; above 100 only where rows may be drawn again)
//   all        every row of the class
//   min        as many rows as the smallest class has
//   max        as many rows as the largest class has (more than the other
//              classes have: rows drawn again)
//   upto:500   500 rows, or every row of a class that has fewer
//
// Words are read whole, blanks around them allowed, letters in any case.

#include <string>

// The forms of a row count.
enum : int {
  ROWS_WHOLE = 0,    // MbrNdxValue rows
  ROWS_PERCENT = 1,  // MbrNdxValue percent of the class's rows
  ROWS_ALL = 2,
  ROWS_MIN = 3,
  ROWS_MAX = 4,
  ROWS_UPTO = 5,     // at most MbrNdxValue rows
};

struct TRowCount {
  int MbrIntForm = ROWS_WHOLE;
  int MbrNdxValue = 0;
};

// What ParseRowCount found in a word, beyond the COUNT_ values of
// CommandKit.h (COUNT_OK; COUNT_NOT_WHOLE: no row count at all;
// COUNT_TOO_LARGE: a number above 2147483647).
enum : int {
  ROWS_BAD_PERCENT = 10,  // a percentage that is not a whole number of percent ("20.5%", "%")
  ROWS_BAD_UPTO = 11,     // "upto:" without a whole number after it
};

// Reads StrWord as a row count into *PtrCount (set only for COUNT_OK).
int ParseRowCount(const char* StrWord, TRowCount* PtrCount);

// What is wrong with StrWord, for which ParseRowCount returned IntResult
// (not COUNT_OK), after "must be " in a message: "a whole number, not 'x'"
// and what the other forms are, or what is wrong with the form tried.
std::string RowCountProblem(const char* StrWord, int IntResult);

// Whether the count depends on the other classes (min, max).
bool CountsEveryClass(const TRowCount& Count);

// Whether the count can ask for more rows than its class has where its
// class decides it: max, or a percentage above 100. (A whole number may
// too, which only the class's rows tell.)
bool AsksBeyondEveryClass(const TRowCount& Count);

// The rows Count stands for in a class of NdxRows rows (0 or more), the
// smallest class having NdxSmallest rows and the largest NdxLargest; may be
// above what an int counts (a percentage of a large class).
long long RowsFor(const TRowCount& Count, int NdxRows, int NdxSmallest, int NdxLargest);

// The counts of a mix of NdxClasses classes (at least 1) of DyaNdxHeld rows
// each: with PtrHeldOut given, the rows held out of each class
// (DyaNdxHeldOut[i], its form taken of the class's rows) and the rows
// drawn of each (DyaNdxRows[i], by DyaCounts[i] taken of the rows left
// after those held out); without it, DyaNdxHeldOut (may then be null) is
// not written. A count above what an int counts is written as 2147483647.
// Returns the sum of the counts drawn as the forms give them (which the
// caller refuses when it is above 2147483647).
long long ResolveRowCounts(int NdxClasses, const int* DyaNdxHeld, const TRowCount* DyaCounts,
                           const TRowCount* PtrHeldOut, int* DyaNdxHeldOut, int* DyaNdxRows);

// The forms in one line, for help texts and messages:
// "a whole number, a percentage (20%), all, min, max or upto:N".
extern const char* const STR_ROW_COUNT_FORMS;

#endif
