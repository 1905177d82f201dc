/*
 * Settles how the text of a CSV file is understood: which byte parts its cells, what kind of value
 * a cell holds and which columns a user's list means; it also quotes cells for writing. The
 * functions share no state. ChooseDelimiter and NamedColumns return false with a message for the
 * user in *PtrStrProblem, and ChooseDelimiter records in MbrIntHow the reason that DelimiterNote
 * later puts into words.
 */
#include "apps/source/Data/dataset/CsvColumns.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "Working/FileHandler/FileTools.h"
#include "Working/FileHandler/WrittenNumbers.h"
#include "apps/source/Data/shared/Messages.h"

namespace {

// Only StrText is lowered, and only its ASCII letters, so StrEnd must be given in lower case:
// "DATA.TSV" ends with ".tsv".
bool EndsWith(const char* StrText, const char* StrEnd) {
  const std::size_t NdxText = std::strlen(StrText);
  const std::size_t NdxEnd = std::strlen(StrEnd);
  if (NdxText < NdxEnd) return false;
  for (std::size_t NdxByte = 0; NdxByte < NdxEnd; ++NdxByte) {
    char ChrText = StrText[NdxText - NdxEnd + NdxByte];
    if (ChrText >= 'A' && ChrText <= 'Z') ChrText = static_cast<char>(ChrText - 'A' + 'a');
    if (ChrText != StrEnd[NdxByte]) return false;
  }
  return true;
}

// The digits of StrWord as a whole number below 10^11, or -1.
long long WholeNumber(std::string_view StrWord) {
  // Eleven digits stay far inside a long long, so the sum below cannot overflow. A sign, a blank
  // or an empty word gives -1, which no run of digits can give.
  if (StrWord.empty() || StrWord.size() > 11) return -1;
  long long LngValue = 0;
  for (const char ChrByte : StrWord) {
    if (ChrByte < '0' || ChrByte > '9') return -1;
    LngValue = LngValue * 10 + (ChrByte - '0');
  }
  return LngValue;
}

}  // namespace

bool ChooseDelimiter(const char* StrOption, const char* StrFile, std::string_view StrStart, char ChrDecimal,
                     TDelimiter* PtrDelimiter, std::string* PtrStrProblem) {
  *PtrDelimiter = TDelimiter();
  PtrDelimiter->MbrIntHow = StrOption != nullptr ? DELIMITER_GIVEN : DELIMITER_EXTENSION;
  if (StrOption != nullptr) {
    // The second spelling is a backslash and a "t", two characters, as a shell passes \t on when
    // it does not turn it into a tab.
    if (std::strcmp(StrOption, "tab") == 0 || std::strcmp(StrOption, "\\t") == 0) {
      PtrDelimiter->MbrChrDelimiter = '\t';
      return true;
    }
    if (std::strcmp(StrOption, "space") == 0) {
      PtrDelimiter->MbrChrDelimiter = ' ';
      PtrDelimiter->MbrBlnBlanks = true;
      return true;
    }
    if (std::strlen(StrOption) != 1 || StrOption[0] == '"' || StrOption[0] == '\n' || StrOption[0] == '\r') {
      *PtrStrProblem = "the delimiter '" + ShownText(StrOption) + "' is not one byte (nor a quote or a line end); "
                       "give a character such as ';', 'tab', or 'space' for runs of blanks";
      return false;
    }
    if (StrOption[0] == ChrDecimal) {
      *PtrStrProblem = std::string("the delimiter '") + StrOption + "' is the decimal mark too; give another, such as ';'";
      return false;
    }
    PtrDelimiter->MbrChrDelimiter = StrOption[0];
    return true;
  }
  char ChrNamed = 0;
  if (EndsWith(StrFile, ".tsv") || EndsWith(StrFile, ".tab")) ChrNamed = '\t';
  if (EndsWith(StrFile, ".csv")) ChrNamed = ',';
  // With a decimal comma, ".csv" no longer speaks for the comma; from here on 0 means that the
  // name suggests nothing.
  if (ChrNamed == ChrDecimal) ChrNamed = 0;
  static constexpr char STR_CANDIDATES[] = ",\t;|";
  int DyaNdxCounts[4] = {0, 0, 0, 0};
  bool BlnQuoted = false;
  bool BlnBlankSplit = false;  // a blank between two other bytes
  bool BlnText = false;
  bool BlnBlankAfterText = false;
  for (const char ChrByte : StrStart) {
    // A doubled quote inside a quoted cell flips this twice and so changes nothing. Line ends
    // within quotes are passed over too, so the first line may span several lines of text.
    if (ChrByte == '"') BlnQuoted = !BlnQuoted;
    if (BlnQuoted) continue;
    if (ChrByte == '\n' || ChrByte == '\r') break;
    if (ChrByte == ' ' || ChrByte == '\t') {
      if (BlnText) BlnBlankAfterText = true;
    } else {
      // Blanks count as a split only with text on both sides: "a b" splits, "  a  " does not. A
      // closing quote counts as text, so '"a" "b"' splits as well.
      if (BlnBlankAfterText) BlnBlankSplit = true;
      BlnText = true;
    }
    for (int NdxCandidate = 0; NdxCandidate < 4; ++NdxCandidate) {
      // The decimal mark is never counted: with a decimal comma, "1,5;2,5" gives one semicolon and
      // no commas.
      if (ChrByte == STR_CANDIDATES[NdxCandidate] && ChrByte != ChrDecimal) ++DyaNdxCounts[NdxCandidate];
    }
  }
  for (int NdxCandidate = 0; NdxCandidate < 4; ++NdxCandidate) {
    // One occurrence is enough for the byte the name suggests, even where another is more
    // frequent: "a,b;c;d" in a .csv file is split at the comma.
    if (STR_CANDIDATES[NdxCandidate] == ChrNamed && DyaNdxCounts[NdxCandidate] > 0) {
      PtrDelimiter->MbrChrDelimiter = ChrNamed;
      return true;
    }
  }
  int NdxBest = 0;
  for (int NdxCandidate = 1; NdxCandidate < 4; ++NdxCandidate) {
    // Only a greater count replaces the best so far, so a tie goes to the candidate that stands
    // first in STR_CANDIDATES.
    if (DyaNdxCounts[NdxCandidate] > DyaNdxCounts[NdxBest]) NdxBest = NdxCandidate;
  }
  PtrDelimiter->MbrIntHow = DELIMITER_FIRST_LINE;
  if (DyaNdxCounts[NdxBest] > 0) {
    PtrDelimiter->MbrChrDelimiter = STR_CANDIDATES[NdxBest];
    // A name that suggested a byte the line holds has returned above, so a suggestion still
    // standing here was contradicted by the line.
    PtrDelimiter->MbrBlnFound = ChrNamed != 0;
    return true;
  }
  if (BlnBlankSplit) {
    PtrDelimiter->MbrChrDelimiter = ' ';
    PtrDelimiter->MbrBlnBlanks = true;
    PtrDelimiter->MbrBlnFound = true;
    PtrDelimiter->MbrIntHow = DELIMITER_BLANKS;
    return true;
  }
  PtrDelimiter->MbrIntHow = ChrNamed != 0 ? DELIMITER_EXTENSION : DELIMITER_NONE_FOUND;
  // The line shows no separator, as in a table of one column; the fallback must still differ from
  // the decimal mark.
  PtrDelimiter->MbrChrDelimiter = ChrNamed != 0 ? ChrNamed : (ChrDecimal == ',' ? ';' : ',');
  return true;
}

std::string DelimiterName(const TDelimiter& Delimiter) {
  // Blanks are asked about first, because MbrChrDelimiter holds an ordinary space then and would
  // be shown as a quoted character.
  if (Delimiter.MbrBlnBlanks) return "blanks";
  if (Delimiter.MbrChrDelimiter == '\t') return "a tab";
  return "'" + ShownText(std::string_view(&Delimiter.MbrChrDelimiter, 1)) + "'";
}

std::string DelimiterNote(const TDelimiter& Delimiter) {
  const char* StrWhy = nullptr;
  switch (Delimiter.MbrIntHow) {
    case DELIMITER_EXTENSION:
      StrWhy = " (from the name's extension)";
      break;
    case DELIMITER_FIRST_LINE:
      StrWhy = " (the most frequent of , tab ; | in the first line)";
      break;
    case DELIMITER_BLANKS:
      StrWhy = " (the first line splits on them)";
      break;
    case DELIMITER_NONE_FOUND:
      StrWhy = " (none of , tab ; | is in the first line)";
      break;
    default:
      return std::string();
  }
  const std::string StrShown =
      Delimiter.MbrBlnBlanks ? std::string("blanks")
      : Delimiter.MbrChrDelimiter == '\t' ? std::string("tab")
                                          : "'" + ShownText(std::string_view(&Delimiter.MbrChrDelimiter, 1)) + "'";
  return "the delimiter taken is " + StrShown + StrWhy + "; --delimiter C gives another";
}

// The view points into the field's own bytes and lasts no longer than they do. A cell of blanks
// alone gives an empty view, which IsMissingValue takes as missing.
std::string_view TrimmedCell(const TCsvField& Field) {
  const char* PtrBegin = Field.MbrPtrText;
  const char* PtrEnd = Field.MbrPtrText + Field.MbrNdxLength;
  while (PtrBegin < PtrEnd && (*PtrBegin == ' ' || *PtrBegin == '\t')) ++PtrBegin;
  while (PtrEnd > PtrBegin && (PtrEnd[-1] == ' ' || PtrEnd[-1] == '\t')) --PtrEnd;
  return std::string_view(PtrBegin, static_cast<std::size_t>(PtrEnd - PtrBegin));
}

// Letter case counts: "None" is missing, "none" is not. IsMissingValue sorts cells out by length
// and first byte before it calls this, so a new text here must also pass that test, or it will not
// be found through it.
bool IsMissingText(std::string_view StrCell) {
  static constexpr std::string_view DYA_STR_MISSING[] = {"NA",   "N/A",  "n/a",  "NaN", "nan",  "NAN", "-nan",
                                                         "-NaN", "null", "NULL", "None", "#N/A", "<NA>"};
  for (const std::string_view StrMissing : DYA_STR_MISSING) {
    if (StrCell == StrMissing) return true;
  }
  return false;
}

int CellKind(std::string_view StrCell) {
  if (IsMissingValue(StrCell)) return CELL_MISSING;
  double DblValue = 0;
  // The size is checked first because Parse takes the length as an int, and a larger one would not
  // survive the cast.
  if (StrCell.size() > INT_MAX || !TWrittenNumbers::Parse(StrCell.data(), static_cast<int>(StrCell.size()), &DblValue)) {
    return CELL_TEXT;
  }
  if (std::isnan(DblValue)) return CELL_MISSING;
  return std::isinf(DblValue) ? CELL_INFINITE : CELL_NUMBER;
  return StrCell.size() <= INT_MAX && TWrittenNumbers::Parse(StrCell.data(), static_cast<int>(StrCell.size()), &DblValue);
}

// The list is cut at every comma, so a header name that holds one can only be given by its
// position. Columns named twice are kept twice, and after a failure *PtrDyaNdxColumns may hold the
// columns read before the bad word.
bool NamedColumns(const char* StrList, const std::vector<std::string>& DyaStrNames, int NdxColumns,
                  std::vector<int>* PtrDyaNdxColumns, std::string* PtrStrProblem) {
  PtrDyaNdxColumns->clear();
  const std::string_view StrAll(StrList);
  const std::string StrColumns = std::to_string(NdxColumns) + (NdxColumns == 1 ? " column" : " columns");
  std::size_t NdxStart = 0;
  for (;;) {
    const std::size_t NdxComma = StrAll.find(',', NdxStart);
    const std::string_view StrWord =
        StrAll.substr(NdxStart, NdxComma == std::string_view::npos ? std::string_view::npos : NdxComma - NdxStart);
    int NdxFound = -1;
    for (std::size_t NdxName = 0; NdxName < DyaStrNames.size() && NdxFound < 0; ++NdxName) {
      // Names go before positions: where the fifth column is headed "3", the word "3" means the
      // fifth. Of equal names the first column is taken.
      if (DyaStrNames[NdxName] == StrWord) NdxFound = static_cast<int>(NdxName);
    }
    if (NdxFound >= 0) {
      PtrDyaNdxColumns->push_back(NdxFound);
    } else {
      // A position, or a range of them.
      const std::size_t NdxDash = StrWord.find('-');
      // Without a dash this is the whole word. "2-5" gives 2 and 5, while "-3" and "petal-width"
      // give -1 and are reported as unknown names.
      long long LngFirst = WholeNumber(StrWord.substr(0, NdxDash));
      long long LngLast = NdxDash == std::string_view::npos ? LngFirst : WholeNumber(StrWord.substr(NdxDash + 1));
      if (LngFirst < 0 || LngLast < 0) {
        std::string StrKnown;
        for (std::size_t NdxName = 0; NdxName < DyaStrNames.size() && NdxName < 12; ++NdxName) {
          StrKnown += (NdxName == 0 ? "" : ", ") + ShownText(DyaStrNames[NdxName], 40);
        }
        if (DyaStrNames.size() > 12) StrKnown += ", ...";
        *PtrStrProblem = "no column is named '" + ShownText(StrWord) + "'" +
                         (DyaStrNames.empty() ? std::string(" (the file has no header row: give positions from 1, or --header)")
                                              : " (the header names: " + StrKnown + ")");
        return false;
      }
      // Both ends are checked before the loop below, so "1-99999999999" is refused here and each
      // position kept fits an int.
      for (const long long LngPosition : {LngFirst, LngLast}) {
        if (LngPosition < 1 || LngPosition > NdxColumns) {
          *PtrStrProblem = "there is no column " + std::to_string(LngPosition) + ": the file has " + StrColumns;
          return false;
        }
      }
      if (LngLast < LngFirst) {
        *PtrStrProblem = "the range " + std::string(StrWord) + " runs backwards: write " + std::to_string(LngLast) +
                         "-" + std::to_string(LngFirst);
        return false;
      }
      for (long long LngPosition = LngFirst; LngPosition <= LngLast; ++LngPosition) {
        // Positions count from 1 and indices from 0: "2-5" adds 1, 2, 3 and 4.
        PtrDyaNdxColumns->push_back(static_cast<int>(LngPosition - 1));
      }
    }
    if (NdxComma == std::string_view::npos) break;
    // After a comma at the end of the list this is the list's length, which substr still accepts;
    // the empty word then matches only a column with an empty name.
    NdxStart = NdxComma + 1;
  }
  return true;
}

std::string ColumnName(const std::vector<std::string>& DyaStrNames, int NdxColumn) {
  const std::string StrPlace = "column " + std::to_string(NdxColumn + 1);
  // The header may have fewer cells than the column asked for, or be absent; the position then
  // serves as the name.
  if (NdxColumn >= static_cast<int>(DyaStrNames.size())) return StrPlace;
  const std::string& StrName = DyaStrNames[static_cast<std::size_t>(NdxColumn)];
  if (StrName.empty()) return StrPlace + " (unnamed in the header row)";
  return "'" + ShownText(StrName) + "'";
}

void AppendCell(TTextBlock& Text, std::string_view StrCell, char ChrDelimiter) {
  bool BlnQuote = false;
  for (const char ChrByte : StrCell) {
    if (ChrByte == ChrDelimiter || ChrByte == '"' || ChrByte == '\n' || ChrByte == '\r') BlnQuote = true;
  }
  if (!BlnQuote) {
    Text.Append(StrCell.data(), StrCell.size());
    return;
  }
  // Room for the worst case, a cell of quotes alone, each doubled, and the two around it. The cell
  // a"b has 3 bytes, reserves 8 and fills 6; Used then reports the bytes really written.
  char* const PtrStart = Text.Room(StrCell.size() * 2 + 2);
  char* PtrAt = PtrStart;
  *PtrAt++ = '"';
  for (const char ChrByte : StrCell) {
    if (ChrByte == '"') *PtrAt++ = '"';
    *PtrAt++ = ChrByte;
  }
  *PtrAt++ = '"';
  Text.Used(static_cast<std::size_t>(PtrAt - PtrStart));
}
