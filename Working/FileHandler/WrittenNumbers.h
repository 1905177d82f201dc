#ifndef WORKING_FILEHANDLER_WRITTENNUMBERS_H
#define WORKING_FILEHANDLER_WRITTENNUMBERS_H

// Numbers as data-set files read and write them, on their own: for callers
// that bring numbers in and out of data-set files in other forms (a CSV
// cell, say) and want the very values, and the very texts, that a data-set
// file gives. Stateless; any thread.
class TWrittenNumbers {
 public:
  TWrittenNumbers() = delete;

  // The most bytes Format writes.
  static constexpr int NDX_NUMBER_TEXT = 24;

  // True when the NdxLength bytes at PtrText (given, NdxLength >= 0) are one
  // number as the C library's text-to-double conversion reads it, from the
  // first byte to the last (no blanks around it): then *PtrDblValue receives
  // the double that the reader makes of that text in a data-set file.
  static bool Parse(const char* PtrText, int NdxLength, double* PtrDblValue);

  // DblValue as the writer writes a number of a data row ("%.15g": "0.5",
  // "1", "1e-07"), into DyaChrOut, which has room for NDX_NUMBER_TEXT bytes;
  // returns the length written (no terminator).
  static int Format(double DblValue, char* DyaChrOut);

  // DblValue as Format writes it where those 15 digits read back as
  // DblValue, else in the fewest digits that do (16 or 17, in the notation
  // of "%.16g" or "%.17g": "4.803999999999999", "5.3660000000000005"): the
  // text of every double that reads back as that very double. Into
  // DyaChrOut, room for NDX_NUMBER_TEXT bytes; returns the length written.
  static int FormatExact(double DblValue, char* DyaChrOut);

  // True when the NdxLength bytes at PtrText are a number exactly as the
  // writer writes it, so that they stand for themselves: a plain decimal
  // ("-12.5", "0.0031", "7") of at most 15 significant digits, without a
  // leading zero before other digits or a trailing zero after the point,
  // whose first significant digit lies between the 10^-4 and the 10^14
  // place. Such a text is what Format writes for the double Parse reads
  // from it, so it can be copied instead of converted twice.
  static bool IsWritten(const char* PtrText, int NdxLength);
};

#endif
