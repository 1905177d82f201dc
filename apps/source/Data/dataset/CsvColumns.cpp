#include "apps/source/Data/dataset/CsvColumns.h"

#include <cstring>

#include <climits>

#include "Working/FileHandler/FileTools.h"
#include "Working/FileHandler/WrittenNumbers.h"
#include "apps/source/Data/shared/Messages.h"

namespace {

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

}  // namespace

bool ChooseDelimiter(const char* StrOption, const char* StrFile, std::string_view StrStart, char* PtrChrDelimiter,
                     std::string* PtrStrProblem, int* PtrIntHow) {
  int IntHow = DELIMITER_GIVEN;
  if (PtrIntHow == nullptr) PtrIntHow = &IntHow;
  *PtrIntHow = StrOption != nullptr ? DELIMITER_GIVEN : DELIMITER_EXTENSION;
  if (StrOption != nullptr) {
    if (std::strcmp(StrOption, "tab") == 0 || std::strcmp(StrOption, "\\t") == 0) {
      *PtrChrDelimiter = '\t';
      return true;
    }
    if (std::strlen(StrOption) != 1 || StrOption[0] == '"' || StrOption[0] == '\n' || StrOption[0] == '\r') {
      *PtrStrProblem = "the delimiter '" + ShownText(StrOption) + "' is not one byte (nor a quote or a line end); "
                       "give a character such as ';', or 'tab'";
      return false;
    }
    *PtrChrDelimiter = StrOption[0];
    return true;
  }
  if (EndsWith(StrFile, ".tsv") || EndsWith(StrFile, ".tab")) {
    *PtrChrDelimiter = '\t';
    return true;
  }
  if (EndsWith(StrFile, ".csv")) {
    *PtrChrDelimiter = ',';
    return true;
  }
  *PtrIntHow = DELIMITER_FIRST_LINE;
  static constexpr char STR_CANDIDATES[] = ",\t;|";
  int DyaNdxCounts[4] = {0, 0, 0, 0};
  bool BlnQuoted = false;
  for (const char ChrByte : StrStart) {
    if (ChrByte == '"') BlnQuoted = !BlnQuoted;
    if (BlnQuoted) continue;
    if (ChrByte == '\n' || ChrByte == '\r') break;
    for (int NdxCandidate = 0; NdxCandidate < 4; ++NdxCandidate) {
      if (ChrByte == STR_CANDIDATES[NdxCandidate]) ++DyaNdxCounts[NdxCandidate];
    }
  }
  int NdxBest = 0;
  for (int NdxCandidate = 1; NdxCandidate < 4; ++NdxCandidate) {
    if (DyaNdxCounts[NdxCandidate] > DyaNdxCounts[NdxBest]) NdxBest = NdxCandidate;
  }
  *PtrChrDelimiter = STR_CANDIDATES[NdxBest];
  return true;
}

std::string DelimiterNote(char ChrDelimiter, int IntHow) {
  if (IntHow == DELIMITER_GIVEN) return std::string();
  const std::string StrShown = ChrDelimiter == '\t' ? "tab" : "'" + ShownText(std::string_view(&ChrDelimiter, 1)) + "'";
  return "the delimiter taken is " + StrShown +
         (IntHow == DELIMITER_EXTENSION ? " (from the name's extension)"
                                        : " (the most frequent of , tab ; | in the first line)") +
         "; --delimiter C gives another";
}

std::string_view TrimmedCell(const TCsvField& Field) {
  const char* PtrBegin = Field.MbrPtrText;
  const char* PtrEnd = Field.MbrPtrText + Field.MbrNdxLength;
  while (PtrBegin < PtrEnd && (*PtrBegin == ' ' || *PtrBegin == '\t')) ++PtrBegin;
  while (PtrEnd > PtrBegin && (PtrEnd[-1] == ' ' || PtrEnd[-1] == '\t')) --PtrEnd;
  return std::string_view(PtrBegin, static_cast<std::size_t>(PtrEnd - PtrBegin));
}

bool IsNumberCell(const TCsvField& Field) {
  const std::string_view StrCell = TrimmedCell(Field);
  double DblValue = 0;
  return StrCell.size() <= INT_MAX && TWrittenNumbers::Parse(StrCell.data(), static_cast<int>(StrCell.size()), &DblValue);
}

bool NamedColumns(const char* StrList, const std::vector<std::string>& DyaStrNames, int NdxColumns,
                  std::vector<int>* PtrDyaNdxColumns, std::string* PtrStrProblem) {
  PtrDyaNdxColumns->clear();
  const std::string_view StrAll(StrList);
  std::size_t NdxStart = 0;
  for (;;) {
    const std::size_t NdxComma = StrAll.find(',', NdxStart);
    const std::string_view StrWord =
        StrAll.substr(NdxStart, NdxComma == std::string_view::npos ? std::string_view::npos : NdxComma - NdxStart);
    int NdxFound = -1;
    for (std::size_t NdxName = 0; NdxName < DyaStrNames.size() && NdxFound < 0; ++NdxName) {
      if (DyaStrNames[NdxName] == StrWord) NdxFound = static_cast<int>(NdxName);
    }
    if (NdxFound < 0) {
      long long LngPosition = 0;
      bool BlnDigits = !StrWord.empty() && StrWord.size() < 12;
      for (const char ChrByte : StrWord) {
        if (ChrByte < '0' || ChrByte > '9') BlnDigits = false;
        if (BlnDigits) LngPosition = LngPosition * 10 + (ChrByte - '0');
      }
      if (!BlnDigits) {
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
      if (LngPosition < 1 || LngPosition > NdxColumns) {
        *PtrStrProblem = "there is no column " + ShownText(StrWord) + ": the file has " + std::to_string(NdxColumns) +
                         (NdxColumns == 1 ? " column" : " columns");
        return false;
      }
      NdxFound = static_cast<int>(LngPosition - 1);
    }
    PtrDyaNdxColumns->push_back(NdxFound);
    if (NdxComma == std::string_view::npos) break;
    NdxStart = NdxComma + 1;
  }
  return true;
}

std::string ColumnName(const std::vector<std::string>& DyaStrNames, int NdxColumn) {
  const std::string StrPlace = "column " + std::to_string(NdxColumn + 1);
  if (NdxColumn >= static_cast<int>(DyaStrNames.size())) return StrPlace;
  const std::string& StrName = DyaStrNames[static_cast<std::size_t>(NdxColumn)];
  if (StrName.empty()) return StrPlace + " (unnamed in the header row)";
  return "'" + ShownText(StrName) + "'";
}
