#include "apps/source/Data/dataset/TableRows.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "apps/source/Data/dataset/ClassNames.h"
#include "apps/source/Data/dataset/CsvColumns.h"
#include "apps/source/Data/dataset/CsvReader.h"
#include "apps/source/Data/dataset/ParallelCsv.h"
#include "apps/source/Data/shared/Messages.h"

namespace {

constexpr const char* STR_TOOL = "dataset";
// The progress line follows the rows every so many.
constexpr int NDX_PROGRESS_SHIFT = 14;
constexpr long long NDX_PROGRESS_ROWS = 1 << NDX_PROGRESS_SHIFT;

// Why a row is left out or ends the run.
enum : int { BAD_MISSING, BAD_INFINITE, BAD_TEXT, BAD_NO_CLASS };

// The rows of a table read by the options' rules into the classes of a
// store: the whole file's, or a piece's (PieceOf).
class TRowRules {
 public:
  // Reader reads the file (its bytes read are the progress, which Line
  // shows) and delivers the records, unless MbrPtrFrom is set to another.
  TRowRules(const char* StrFile, const TTableOptions& Options, TProgressLine& Line, const TCsvReader& Reader,
            TClassStore& Store)
      : MbrPtrFrom(&Reader), MbrStrFile(StrFile), MbrOptions(Options), MbrLine(Line), MbrReader(Reader), MbrStore(Store) {}

  // The rules of a piece of the file, read on a thread of its own
  // (ParallelCsv.h): the columns and rules of Whole, its rows held until
  // Whole takes them (TakePiece), its progress shown on Line (which the
  // caller keeps, and shows nowhere) and its failures told to nobody: the
  // piece then ends, and Whole reads the row again and tells them.
  static std::unique_ptr<TRowRules> PieceOf(const TRowRules& Whole, TProgressLine& Line) {
    auto PtrPiece = std::make_unique<TRowRules>(Whole.MbrStrFile, Whole.MbrOptions, Line, Whole.MbrReader, Whole.MbrStore);
    TRowRules& Piece = *PtrPiece;
    Piece.MbrDyaStrNames = Whole.MbrDyaStrNames;
    Piece.MbrNdxColumns = Whole.MbrNdxColumns;
    Piece.MbrDyaNdxInputs = Whole.MbrDyaNdxInputs;
    Piece.MbrDyaNdxOutputs = Whole.MbrDyaNdxOutputs;
    Piece.MbrNdxLabel = Whole.MbrNdxLabel;
    Piece.MbrBlnHeader = Whole.MbrBlnHeader;
    Piece.MbrStrColumnsNote = Whole.MbrStrColumnsNote;
    Piece.MbrBlnDecimalComma = Whole.MbrBlnDecimalComma;
    Piece.MbrPtrDelimiter = Whole.MbrPtrDelimiter;
    Piece.MbrPtrErr = &NullStream();
    Piece.Prepare();
    return PtrPiece;
  }
  // Forgets the rows of a piece, for the next.
  void ClearPiece() {
    MbrDyaClasses.clear();
    MbrDyaValues.clear();
    MbrDyaClassOf.clear();
    MbrPtrLast = nullptr;
    MbrLngRead = 0;
    MbrLngSkipped = 0;
    MbrStrFirstSkip.clear();
    Prepare();
  }
  // Takes over the rows of Piece, the piece of the file after the rows read
  // so far, as reading its rows here would have: the classes in the order
  // they first come, each's rows after those before, the rows left out
  // counted by column. False, taking nothing, where that reading would tell
  // what the piece cannot: the place of the first row left out, a class
  // past the rows a data set holds.
  bool TakePiece(TRowRules& Piece) {
    if (Piece.MbrLngSkipped > 0 && MbrLngSkipped == 0) return false;
    for (std::size_t NdxClass = 0; NdxClass < Piece.MbrDyaClasses.size(); ++NdxClass) {
      long long LngBefore = 0;
      if (MbrNdxLabel < 0) {
        LngBefore = MbrDyaClasses.front()->MbrLngRows;
      } else {
        const auto It = MbrDyaClassOf.find(std::string_view(*Piece.MbrDyaValues[NdxClass]));
        if (It != MbrDyaClassOf.end()) LngBefore = MbrDyaClasses[static_cast<std::size_t>(It->second)]->MbrLngRows;
      }
      if (LngBefore + Piece.MbrDyaClasses[NdxClass]->MbrLngRows > 2147483647) return false;
    }
    for (std::size_t NdxClass = 0; NdxClass < Piece.MbrDyaClasses.size(); ++NdxClass) {
      TClassRows& From = *Piece.MbrDyaClasses[NdxClass];
      TClassRows* PtrTo = MbrNdxLabel < 0 ? MbrDyaClasses.front().get() : ClassOf(*Piece.MbrDyaValues[NdxClass]);
      PtrTo->TakeRowsOf(From);
      PtrTo->MbrLngRows += From.MbrLngRows;
    }
    MbrLngSkipped += Piece.MbrLngSkipped;
    for (std::size_t NdxColumn = 0; NdxColumn < MbrDyaLngSkippedBy.size(); ++NdxColumn) {
      MbrDyaLngSkippedBy[NdxColumn] += Piece.MbrDyaLngSkippedBy[NdxColumn];
    }
    const long long LngBefore = MbrLngRead;
    MbrLngRead += Piece.MbrLngRead;
    if ((LngBefore >> NDX_PROGRESS_SHIFT) != (MbrLngRead >> NDX_PROGRESS_SHIFT)) {
      MbrLine.Update(MbrReader.BytesRead(), MbrLngRead);
    }
    return true;
  }

  // The reader whose record Row reads: its places of fields are the file's.
  // A caller that sets it to another reader sets it back before that one
  // goes.
  const TCsvReader* MbrPtrFrom;

  // The columns and how each is read; the header's names for messages, and
  // which delimiter the file was read with, where the user did not give it.
  std::vector<std::string> MbrDyaStrNames;
  std::string MbrStrDelimiterNote;
  int MbrNdxColumns = 0;
  std::vector<int> MbrDyaNdxInputs;
  std::vector<int> MbrDyaNdxOutputs;
  int MbrNdxLabel = -1;
  bool MbrBlnHeader = false;
  std::string MbrStrColumnsNote;  // the names, for the files' notes; empty: none
  bool MbrBlnDecimalComma = false;
  const TDelimiter* MbrPtrDelimiter = nullptr;

  // The first record, kept aside while the second is read, and the places
  // of its fields.
  const TCsvField* MbrPtrFirst = nullptr;
  std::vector<std::pair<long long, long long>> MbrDyaFirstPlaces;

  std::vector<std::unique_ptr<TClassRows>> MbrDyaClasses;
  long long MbrLngRead = 0;
  long long MbrLngSkipped = 0;
  std::string MbrStrFirstSkip;  // where the first row left out was, for the report
  // The rows left out, by the column that made them so.
  std::vector<long long> MbrDyaLngSkippedBy;

  // Sets up the rows once the columns are known: without --label, the one
  // set.
  void Prepare() {
    MbrDyaNdxCells = MbrDyaNdxInputs;
    MbrDyaNdxCells.insert(MbrDyaNdxCells.end(), MbrDyaNdxOutputs.begin(), MbrDyaNdxOutputs.end());
    MbrDyaStrCells.resize(MbrDyaNdxCells.size());
    MbrDyaNdxLengths.resize(MbrDyaStrCells.size());
    MbrDyaStrScratch.resize(MbrDyaStrCells.size());
    MbrDyaLngSkippedBy.assign(static_cast<std::size_t>(MbrNdxColumns), 0);
    if (MbrNdxLabel < 0) {
      MbrDyaClasses.push_back(MbrStore.NewClass(std::string(), std::string_view(), Shape()));
    }
  }

  // One data row, field NdxFields of the reader's record (or of DyaFields,
  // the first record kept aside); false after a failure that ends the run
  // (reported).
  bool Row(const TCsvField* DyaFields, int NdxFields, long long LngLine) {
    if (NdxFields != MbrNdxColumns) {
      MbrLine.Clear();
      *MbrPtrErr << STR_TOOL << ": " << MbrStrFile << ':' << LngLine << ": " << NdxFields
                << (NdxFields == 1 ? " cell" : " cells") << ", but the " << (MbrBlnHeader ? "header row has " : "first row has ")
                << MbrNdxColumns << std::endl;
      *MbrPtrErr << STR_TOOL << ": every row needs as many cells as the first; a cell holding the delimiter ("
                << DelimiterName(*MbrPtrDelimiter) << ") or a line end is put in double quotes" << std::endl;
      TellDelimiter();
      return false;
    }
    if ((++MbrLngRead & (NDX_PROGRESS_ROWS - 1)) == 0) MbrLine.Update(MbrReader.BytesRead(), MbrLngRead);
    TClassRows* PtrClass = nullptr;
    if (MbrNdxLabel >= 0) {
      const std::string_view StrValue = TrimmedCell(DyaFields[MbrNdxLabel]);
      // A missing class value is no class of its own.
      if (IsMissingValue(StrValue)) return Invalid(DyaFields, LngLine, MbrNdxLabel, BAD_NO_CLASS);
      PtrClass = ClassOf(StrValue);
      if (PtrClass == nullptr) return false;
    } else {
      PtrClass = MbrDyaClasses.front().get();
    }
    if (PtrClass->MbrLngRows == 2147483647) {
      MbrLine.Clear();
      *MbrPtrErr << STR_TOOL << ": " << MbrStrFile << ':' << LngLine
                << ": more rows than one data set holds (2147483647)" << std::endl;
      return false;
    }
    // The cells in the writer's order; with a decimal comma, made points.
    const std::size_t NdxCells = MbrDyaNdxCells.size();
    if (!MbrBlnDecimalComma) {
      for (std::size_t NdxCell = 0; NdxCell < NdxCells; ++NdxCell) {
        const std::string_view StrCell = TrimmedCell(DyaFields[MbrDyaNdxCells[NdxCell]]);
        MbrDyaStrCells[NdxCell] = StrCell.data();
        MbrDyaNdxLengths[NdxCell] = static_cast<int>(StrCell.size());
      }
    } else {
      for (std::size_t NdxCell = 0; NdxCell < NdxCells; ++NdxCell) {
        const std::string_view StrCell = CellText(DyaFields, MbrDyaNdxCells[NdxCell], NdxCell);
        MbrDyaStrCells[NdxCell] = StrCell.data();
        MbrDyaNdxLengths[NdxCell] = static_cast<int>(StrCell.size());
      }
    }
    // Every cell is read before the row is added: a row left out adds
    // nothing.
    const int NdxBad = PtrClass->AddRow(MbrDyaStrCells.data(), MbrDyaNdxLengths.data(), static_cast<int>(NdxCells));
    if (NdxBad >= 0) {
      const std::size_t NdxAt = static_cast<std::size_t>(NdxBad);
      const int NdxColumn = NdxAt < MbrDyaNdxInputs.size() ? MbrDyaNdxInputs[NdxAt]
                                                           : MbrDyaNdxOutputs[NdxAt - MbrDyaNdxInputs.size()];
      return Invalid(DyaFields, LngLine, NdxColumn, KindOf(CellText(DyaFields, NdxColumn, NdxAt)));
    }
    ++PtrClass->MbrLngRows;
    return true;
  }

 private:
  TTableShape Shape() const {
    TTableShape Made;
    Made.MbrNdxInputs = static_cast<int>(MbrDyaNdxInputs.size());
    Made.MbrNdxOutputs = static_cast<int>(MbrDyaNdxOutputs.size());
    Made.MbrBlnLabelled = MbrNdxLabel >= 0;
    Made.MbrStrColumnsNote = MbrStrColumnsNote;
    Made.MbrBlnAllowInfinite = MbrOptions.MbrBlnAllowInfinite;
    return Made;
  }

  // The text of the cell of NdxColumn as a number's, trimmed; with a
  // decimal comma, its comma made a point (in the scratch of the row's
  // place NdxPlace).
  std::string_view CellText(const TCsvField* DyaFields, int NdxColumn, std::size_t NdxPlace) {
    const std::string_view StrCell = TrimmedCell(DyaFields[NdxColumn]);
    if (!MbrBlnDecimalComma || StrCell.find(',') == std::string_view::npos) return StrCell;
    std::string& StrScratch = MbrDyaStrScratch[NdxPlace];
    StrScratch.assign(StrCell);
    std::replace(StrScratch.begin(), StrScratch.end(), ',', '.');
    return StrScratch;
  }

  int KindOf(std::string_view StrCell) const {
    const int IntKind = CellKind(StrCell);
    if (IntKind == CELL_MISSING) return BAD_MISSING;
    if (IntKind == CELL_INFINITE && !MbrOptions.MbrBlnAllowInfinite) return BAD_INFINITE;
    return BAD_TEXT;
  }

  // What is wrong with a cell, after its column's name.
  static std::string Wrong(std::string_view StrCell, int IntBad) {
    switch (IntBad) {
      case BAD_MISSING:
        return StrCell.empty() ? "is empty, a missing value" : "holds '" + ShownText(StrCell) + "', a missing value";
      case BAD_INFINITE:
        return "holds '" + ShownText(StrCell) + "', an infinity";
      case BAD_NO_CLASS:
        return StrCell.empty() ? "is empty: the row has no class"
                               : "holds '" + ShownText(StrCell) + "', a missing value: the row has no class";
      default:
        return "holds '" + ShownText(StrCell) + "', which is not a number";
    }
  }

  // A cell that is not a number, or a missing class value, in column
  // NdxColumn: the row is left out with --skip-invalid (counted under each
  // of its columns that holds no number), else the run ends.
  bool Invalid(const TCsvField* DyaFields, long long LngLine, int NdxColumn, int IntBad) {
    const std::string_view StrCell = TrimmedCell(DyaFields[NdxColumn]);
    if (MbrOptions.MbrBlnSkipInvalid) {
      if (MbrLngSkipped == 0) {
        MbrStrFirstSkip = "line " + std::to_string(LngLine) + ", " + ColumnName(MbrDyaStrNames, NdxColumn) + " " +
                          Wrong(StrCell, IntBad);
      }
      ++MbrLngSkipped;
      if (MbrNdxLabel >= 0 && IsMissingValue(TrimmedCell(DyaFields[MbrNdxLabel]))) {
        ++MbrDyaLngSkippedBy[static_cast<std::size_t>(MbrNdxLabel)];
      }
      std::size_t NdxPlace = 0;
      for (const std::vector<int>* PtrDyaColumns : {&MbrDyaNdxInputs, &MbrDyaNdxOutputs}) {
        for (const int NdxEach : *PtrDyaColumns) {
          const int IntKind = CellKind(CellText(DyaFields, NdxEach, NdxPlace++));
          if (IntKind != CELL_NUMBER && (IntKind != CELL_INFINITE || !MbrOptions.MbrBlnAllowInfinite)) {
            ++MbrDyaLngSkippedBy[static_cast<std::size_t>(NdxEach)];
          }
        }
      }
      return true;
    }
    MbrLine.Clear();
    long long LngCellLine = LngLine;
    long long LngColumn = 0;
    if (DyaFields == MbrPtrFirst) {
      LngCellLine = MbrDyaFirstPlaces[static_cast<std::size_t>(NdxColumn)].first;
      LngColumn = MbrDyaFirstPlaces[static_cast<std::size_t>(NdxColumn)].second;
    } else if (DyaFields == MbrPtrFrom->Fields().data()) {
      MbrPtrFrom->FieldPlace(NdxColumn, &LngCellLine, &LngColumn);
    }
    *MbrPtrErr << STR_TOOL << ": " << MbrStrFile << ':' << LngCellLine;
    if (LngColumn > 0) *MbrPtrErr << ':' << LngColumn;
    *MbrPtrErr << ": " << ColumnName(MbrDyaStrNames, NdxColumn) << ' ' << Wrong(StrCell, IntBad) << std::endl;
    switch (IntBad) {
      case BAD_MISSING:
      case BAD_NO_CLASS:
        *MbrPtrErr << STR_TOOL << ": --skip-invalid leaves out the rows with a missing value and counts them by column"
                  << std::endl;
        break;
      case BAD_INFINITE:
        *MbrPtrErr << STR_TOOL << ": --allow-infinite takes infinities (and numbers beyond the largest double) as "
                                 "numbers; --skip-invalid leaves out such rows"
                  << std::endl;
        break;
      default:
        if (!MbrBlnDecimalComma && MbrPtrDelimiter->MbrChrDelimiter != ',' &&
            StrCell.find(',') != std::string_view::npos) {
          *MbrPtrErr << STR_TOOL << ": --decimal , reads a decimal comma" << std::endl;
        }
        *MbrPtrErr << STR_TOOL << ": a column of text is the class with --label COLUMN, or left out with --exclude "
                  << ColumnWord(NdxColumn) << "; --skip-invalid leaves out such rows" << std::endl;
        TellDelimiter();
        break;
    }
    return false;
  }

  // Which delimiter the cells were split at, where the user did not say.
  void TellDelimiter() const {
    const std::string StrNote = DelimiterNote(*MbrPtrDelimiter);
    if (!StrNote.empty()) *MbrPtrErr << STR_TOOL << ": " << StrNote << std::endl;
  }

  // The column as a word of the command line: its name, or its position.
  std::string ColumnWord(int NdxColumn) const {
    if (NdxColumn < static_cast<int>(MbrDyaStrNames.size())) {
      const std::string& StrName = MbrDyaStrNames[static_cast<std::size_t>(NdxColumn)];
      // A name a message would show escaped is no word to type: its position.
      if (!StrName.empty() && StrName.find_first_of(" ,'\"") == std::string::npos && ShownText(StrName) == StrName) {
        return StrName;
      }
    }
    return std::to_string(NdxColumn + 1);
  }

  TClassRows* ClassOf(std::string_view StrValue) {
    if (MbrPtrLast != nullptr && MbrStrLastValue == StrValue) return MbrPtrLast;
    auto It = MbrDyaClassOf.find(StrValue);
    if (It == MbrDyaClassOf.end()) {
      const std::string StrName = ClassNameOf(StrValue);
      if (MbrStore.NameLimit() > 0 && StrName.size() > MbrStore.NameLimit()) {
        MbrLine.Clear();
        *MbrPtrErr << STR_TOOL << ": " << MbrStrFile << ": the class value '" << ShownText(StrValue, 60)
                  << "' is too long to name a file (" << StrName.size() << " bytes as a name)" << std::endl;
        return nullptr;
      }
      MbrDyaClasses.push_back(MbrStore.NewClass(StrName, StrValue, Shape()));
      MbrDyaValues.push_back(std::make_unique<std::string>(StrValue));
      It = MbrDyaClassOf.emplace(std::string_view(*MbrDyaValues.back()), static_cast<int>(MbrDyaClasses.size() - 1)).first;
    }
    MbrPtrLast = MbrDyaClasses[static_cast<std::size_t>(It->second)].get();
    MbrStrLastValue = It->first;
    return MbrPtrLast;
  }

  const char* MbrStrFile;
  const TTableOptions& MbrOptions;
  TProgressLine& MbrLine;
  const TCsvReader& MbrReader;
  TClassStore& MbrStore;
  // Where failures are told: standard error, or nowhere for a piece.
  static std::ostream& NullStream() {
    static std::ostream Null(nullptr);
    return Null;
  }
  std::ostream* MbrPtrErr = &std::cerr;
  // The cells of the row being read, as texts, in the writer's order, and
  // their columns.
  std::vector<int> MbrDyaNdxCells;
  std::vector<const char*> MbrDyaStrCells;
  std::vector<int> MbrDyaNdxLengths;
  std::vector<std::string> MbrDyaStrScratch;  // cells with a decimal comma made a point
  // Class values, each kept once; the map's keys point into them.
  std::vector<std::unique_ptr<std::string>> MbrDyaValues;
  std::unordered_map<std::string_view, int> MbrDyaClassOf;
  TClassRows* MbrPtrLast = nullptr;  // the class of the row before, the common next one
  std::string_view MbrStrLastValue;
};


int Fail(TProgressLine& Line, const std::string& StrMessage) {
  Line.Clear();
  std::cerr << STR_TOOL << ": " << StrMessage << std::endl;
  return 1;
}

// Reports a failed read or malformed text of the CSV file.
int ReadFailure(TProgressLine& Line, const char* StrFile, const TCsvReader& Reader) {
  if (Reader.MbrIntReason != 0) return Fail(Line, std::string("cannot read ") + StrFile + ": " + Reader.ReadProblem());
  Line.Clear();
  std::cerr << STR_TOOL << ": " << StrFile << ':' << Reader.Line();
  if (Reader.Column() > 0) std::cerr << ':' << Reader.Column();
  std::cerr << ": " << Reader.MbrStrProblem << std::endl;
  if (Reader.MbrBlnTooLong) std::cerr << STR_TOOL << ": --max-length BYTES reads longer ones" << std::endl;
  return 1;
}

// A notice of the run's own choices, on standard error.
void Tell(TProgressLine& Line, const std::string& StrNotice) {
  Line.Clear();
  std::cerr << STR_TOOL << ": " << StrNotice << std::endl;
}

// A cell as a message shows it: at most 40 bytes.
std::string Shown(std::string_view StrCell) {
  // Escaped, so that nothing of it acts on the terminal.
  return StrCell.size() <= 40 ? ShownText(StrCell, 40) : ShownText(StrCell.substr(0, 37), 37) + "...";
}

std::string RowsText(long long LngRows) { return std::to_string(LngRows) + (LngRows == 1 ? " row" : " rows"); }

std::string ColumnsText(long long LngColumns) {
  return std::to_string(LngColumns) + (LngColumns == 1 ? " column" : " columns");
}

// The names of the columns NdxColumns name, "'a', 'b'", at most a dozen.
std::string NamesOf(const std::vector<std::string>& DyaStrNames, const std::vector<int>& DyaNdxColumns) {
  std::string StrNames;
  for (std::size_t NdxAt = 0; NdxAt < DyaNdxColumns.size(); ++NdxAt) {
    if (NdxAt == 12) return StrNames + ", ...";
    StrNames += (NdxAt == 0 ? "" : ", ") + ColumnName(DyaStrNames, DyaNdxColumns[NdxAt]);
  }
  return StrNames;
}

// The rows of the file read by several threads (ParallelCsv.h): each piece
// into rules of its own, taken over by the whole file's in order.
class TTableRecords final : public TCsvRecords {
 public:
  explicit TTableRecords(TRowRules* PtrWhole) : MbrWhole(*PtrWhole) {}
  std::unique_ptr<TCsvPiece> NewPiece() override { return std::make_unique<TPiece>(MbrWhole); }
  bool TakePiece(TCsvPiece& Piece, long long) override {
    return MbrWhole.TakePiece(*static_cast<TPiece&>(Piece).MbrPtrRules);
  }
  bool Record(const TCsvField* DyaFields, int NdxFields, long long LngLine, const TCsvReader& From) override {
    const TCsvReader* const PtrBefore = MbrWhole.MbrPtrFrom;
    MbrWhole.MbrPtrFrom = &From;
    const bool BlnTaken = MbrWhole.Row(DyaFields, NdxFields, LngLine);
    MbrWhole.MbrPtrFrom = PtrBefore;
    return BlnTaken;
  }

 private:
  struct TPiece final : TCsvPiece {
    explicit TPiece(const TRowRules& Whole) : MbrLine(false), MbrPtrRules(TRowRules::PieceOf(Whole, MbrLine)) {}
    bool Record(const TCsvField* DyaFields, int NdxFields, long long LngLine, const TCsvReader& From) override {
      const TCsvReader* const PtrBefore = MbrPtrRules->MbrPtrFrom;
      MbrPtrRules->MbrPtrFrom = &From;
      const bool BlnTaken = MbrPtrRules->Row(DyaFields, NdxFields, LngLine);
      MbrPtrRules->MbrPtrFrom = PtrBefore;
      return BlnTaken;
    }
    void Clear() override { MbrPtrRules->ClearPiece(); }
    TProgressLine MbrLine;  // shown nowhere
    std::unique_ptr<TRowRules> MbrPtrRules;
  };
  TRowRules& MbrWhole;
};

}  // namespace

struct TTableRows::TState {
  TState(const char* StrFile, const TTableOptions& Options, TProgressLine& Line, TClassStore& Store)
      : MbrStrFile(StrFile), MbrOptions(Options), MbrLine(Line), MbrStore(Store) {}
  const char* MbrStrFile;
  const TTableOptions& MbrOptions;
  TProgressLine& MbrLine;
  TClassStore& MbrStore;
  TDelimiter MbrDelimiter;
  std::unique_ptr<TCsvReader> MbrPtrReader;
  // The first record, kept aside while the second is read.
  std::vector<std::string> MbrDyaStrFirst;
  std::vector<TCsvField> MbrDyaFirst;
  std::unique_ptr<TRowRules> MbrPtrRules;
  long long MbrLngBytesRead = 0;
  // What a table that was not read holds.
  std::vector<std::string> MbrDyaStrNone;
  std::vector<int> MbrDyaNdxNone;
  std::vector<std::unique_ptr<TClassRows>> MbrDyaNoClasses;
};

TTableRows::TTableRows(const char* StrFile, const TTableOptions& Options, TProgressLine& Line, TClassStore& Store)
    : MbrPtrState(std::make_unique<TState>(StrFile, Options, Line, Store)) {}

TTableRows::~TTableRows() = default;

int TTableRows::Read(TByteInput& Input, int NdxThreads) {
  TState& St = *MbrPtrState;
  const char* const StrFile = St.MbrStrFile;
  const TTableOptions& Command = St.MbrOptions;
  TProgressLine& Line = St.MbrLine;
  const char* const StrLabel = Command.MbrStrLabel;
  const char* const StrOutputs = Command.MbrStrOutputs;
  const char* const StrInputs = Command.MbrStrInputs;
  const char ChrDecimal = Command.MbrChrDecimal;
  St.MbrPtrReader = std::make_unique<TCsvReader>(&Input);
  TCsvReader& Reader = *St.MbrPtrReader;
  Reader.SetLengthLimit(static_cast<std::size_t>(Command.MbrNdxMaxLength));
  if (Command.MbrBlnSkipLines && Command.MbrNdxSkipLines > 0) {
    const long long LngSkipped = Reader.SkipLines(Command.MbrNdxSkipLines);
    if (Reader.MbrIntReason != 0) return ReadFailure(Line, StrFile, Reader);
    if (LngSkipped < Command.MbrNdxSkipLines) {
      return Fail(Line, std::string(StrFile) + ": the file holds " + std::to_string(LngSkipped) +
                            (LngSkipped == 1 ? " line" : " lines") + ", no more than --skip-lines " +
                            std::to_string(Command.MbrNdxSkipLines) + " leaves out");
    }
  }
  TDelimiter& Delimiter = St.MbrDelimiter;
  std::string StrProblem;
  if (!ChooseDelimiter(Command.MbrStrDelimiter, StrFile, Reader.Start(), ChrDecimal, &Delimiter, &StrProblem)) {
    return Fail(Line, StrProblem);
  }
  if (Delimiter.MbrBlnBlanks) {
    Reader.SetBlankDelimited();
  } else {
    Reader.SetDelimiter(Delimiter.MbrChrDelimiter);
  }
  if (Delimiter.MbrBlnFound) {
    Tell(Line, std::string(StrFile) + ": the cells are separated by " + DelimiterName(Delimiter) +
                   ", as the first line has it (" +
                   (Delimiter.MbrBlnBlanks ? std::string("--delimiter space") : "--delimiter " + DelimiterName(Delimiter)) +
                   "; --delimiter C names another)");
  }
  Line.Stage(std::string("dataset: importing ") + (std::strcmp(StrFile, "-") == 0 ? "(standard input)" : StrFile),
             Input.ContentSize(), -1);

  int IntRead = Reader.Next();
  if (IntRead == TCsvReader::CSV_FAILED) return ReadFailure(Line, StrFile, Reader);
  if (IntRead == TCsvReader::CSV_END) return Fail(Line, std::string(StrFile) + ": the file holds no rows");
  std::vector<std::string>& DyaStrFirst = St.MbrDyaStrFirst;
  for (const TCsvField& Field : Reader.Fields()) DyaStrFirst.emplace_back(TrimmedCell(Field));
  std::vector<std::pair<long long, long long>> DyaFirstPlaces(DyaStrFirst.size());
  for (std::size_t NdxField = 0; NdxField < DyaFirstPlaces.size(); ++NdxField) {
    Reader.FieldPlace(static_cast<int>(NdxField), &DyaFirstPlaces[NdxField].first, &DyaFirstPlaces[NdxField].second);
  }
  std::vector<TCsvField>& DyaFirst = St.MbrDyaFirst;
  for (const std::string& StrCell : DyaStrFirst) DyaFirst.push_back({StrCell.data(), StrCell.size()});
  const long long LngFirstLine = Reader.Line();
  IntRead = Reader.Next();
  if (IntRead == TCsvReader::CSV_FAILED) return ReadFailure(Line, StrFile, Reader);

  // A first row that is one cell holding what may be a delimiter is a file
  // split on the wrong byte, most likely.
  if (DyaStrFirst.size() == 1 && DyaStrFirst[0].find_first_of(" \t,;:|") != std::string::npos) {
    Tell(Line, std::string(StrFile) + ": the first row is one cell ('" + Shown(DyaStrFirst[0]) +
                   "'); if it holds several, --delimiter C names the byte between them (or 'space', 'tab')");
  }

  // The kind of a cell of the first row, a decimal comma made a point.
  auto KindOfFirst = [&](const std::string& StrCell) {
    if (ChrDecimal != ',' || StrCell.find(',') == std::string::npos) return CellKind(StrCell);
    std::string StrPoint = StrCell;
    std::replace(StrPoint.begin(), StrPoint.end(), ',', '.');
    return CellKind(StrPoint);
  };
  St.MbrPtrRules = std::make_unique<TRowRules>(StrFile, Command, Line, Reader, St.MbrStore);
  TRowRules& Rules = *St.MbrPtrRules;
  Rules.MbrPtrDelimiter = &Delimiter;
  Rules.MbrPtrFirst = DyaFirst.data();
  Rules.MbrDyaFirstPlaces = DyaFirstPlaces;
  Rules.MbrBlnDecimalComma = ChrDecimal == ',';
  if (Command.MbrBlnHeader || Command.MbrBlnNoHeader) {
    Rules.MbrBlnHeader = Command.MbrBlnHeader;
  } else {
    // A row of names holds no number, and names no column with an empty or
    // missing cell; the tool tells which way it went.
    int NdxReason = -1;
    for (std::size_t NdxCell = 0; NdxCell < DyaStrFirst.size() && NdxReason < 0; ++NdxCell) {
      if (KindOfFirst(DyaStrFirst[NdxCell]) != CELL_TEXT) NdxReason = static_cast<int>(NdxCell);
    }
    Rules.MbrBlnHeader = NdxReason < 0;
    if (Rules.MbrBlnHeader) {
      Tell(Line, std::string(StrFile) + ": the first row is read as the column names (none of its cells is a number "
                                        "or empty); --no-header reads it as data");
    } else {
      const std::string& StrCell = DyaStrFirst[static_cast<std::size_t>(NdxReason)];
      const int IntKind = KindOfFirst(StrCell);
      Tell(Line, std::string(StrFile) + ": the first row is read as data (column " + std::to_string(NdxReason + 1) +
                     (StrCell.empty() ? std::string(" is empty")
                                      : " holds '" + Shown(StrCell) +
                                            (IntKind == CELL_MISSING ? "', a missing value" : "', a number")) +
                     "); --header reads it as the column names");
    }
  }
  Rules.MbrNdxColumns = static_cast<int>(DyaFirst.size());
  if (Rules.MbrBlnHeader) Rules.MbrDyaStrNames = DyaStrFirst;
  const std::vector<std::string>& DyaStrNames = Rules.MbrDyaStrNames;
  const int NdxColumns = Rules.MbrNdxColumns;

  // The columns: the label or the outputs, and the inputs (by default every
  // other column that holds numbers), less those excluded.
  std::vector<int> DyaNdxLabel;
  if (StrLabel != nullptr) {
    if (!NamedColumns(StrLabel, DyaStrNames, NdxColumns, &DyaNdxLabel, &StrProblem)) {
      return Fail(Line, std::string(StrFile) + ": --label: " + StrProblem);
    }
    if (DyaNdxLabel.size() != 1) return Fail(Line, "--label names one column, the class column");
    Rules.MbrNdxLabel = DyaNdxLabel[0];
  }
  if (StrOutputs != nullptr &&
      !NamedColumns(StrOutputs, DyaStrNames, NdxColumns, &Rules.MbrDyaNdxOutputs, &StrProblem)) {
    return Fail(Line, std::string(StrFile) + ": --outputs: " + StrProblem);
  }
  std::vector<bool> DyaBlnTaken(static_cast<std::size_t>(NdxColumns), false);
  if (Rules.MbrNdxLabel >= 0) DyaBlnTaken[static_cast<std::size_t>(Rules.MbrNdxLabel)] = true;
  for (const int NdxColumn : Rules.MbrDyaNdxOutputs) DyaBlnTaken[static_cast<std::size_t>(NdxColumn)] = true;
  std::vector<int> DyaNdxExcluded;
  if (Command.MbrStrExclude != nullptr) {
    if (!NamedColumns(Command.MbrStrExclude, DyaStrNames, NdxColumns, &DyaNdxExcluded, &StrProblem)) {
      return Fail(Line, std::string(StrFile) + ": --exclude: " + StrProblem);
    }
    for (const int NdxColumn : DyaNdxExcluded) {
      if (DyaBlnTaken[static_cast<std::size_t>(NdxColumn)]) {
        return Fail(Line, std::string(StrFile) + ": " + ColumnName(DyaStrNames, NdxColumn) + " is " +
                              (NdxColumn == Rules.MbrNdxLabel ? "the label" : "an output") + " and excluded at once");
      }
    }
  }
  auto Excluded = [&](int NdxColumn) {
    return std::find(DyaNdxExcluded.begin(), DyaNdxExcluded.end(), NdxColumn) != DyaNdxExcluded.end();
  };
  if (StrInputs != nullptr) {
    std::vector<int> DyaNdxNamed;
    if (!NamedColumns(StrInputs, DyaStrNames, NdxColumns, &DyaNdxNamed, &StrProblem)) {
      return Fail(Line, std::string(StrFile) + ": --inputs: " + StrProblem);
    }
    for (const int NdxColumn : DyaNdxNamed) {
      if (DyaBlnTaken[static_cast<std::size_t>(NdxColumn)]) {
        return Fail(Line, std::string(StrFile) + ": " + ColumnName(DyaStrNames, NdxColumn) + " is an input and " +
                              (NdxColumn == Rules.MbrNdxLabel ? "the label" : "an output") + " at once");
      }
      if (!Excluded(NdxColumn)) Rules.MbrDyaNdxInputs.push_back(NdxColumn);
    }
  } else {
    // Columns of text in the first data row are left out, with a line that
    // names them, rather than failing every row.
    const std::vector<std::string>* PtrDyaStrData = Rules.MbrBlnHeader ? nullptr : &DyaStrFirst;
    std::vector<std::string> DyaStrSecond;
    if (Rules.MbrBlnHeader && IntRead == TCsvReader::CSV_RECORD) {
      for (const TCsvField& Field : Reader.Fields()) DyaStrSecond.emplace_back(TrimmedCell(Field));
      PtrDyaStrData = &DyaStrSecond;
    }
    std::vector<int> DyaNdxText;
    for (int NdxColumn = 0; NdxColumn < NdxColumns; ++NdxColumn) {
      if (DyaBlnTaken[static_cast<std::size_t>(NdxColumn)] || Excluded(NdxColumn)) continue;
      // A number with a decimal comma that was not told is no text: its row
      // fails, with the way to read it.
      auto IsText = [&](const std::string& StrCell) {
        if (KindOfFirst(StrCell) != CELL_TEXT) return false;
        if (ChrDecimal == ',' || StrCell.find(',') == std::string::npos) return true;
        std::string StrPoint = StrCell;
        std::replace(StrPoint.begin(), StrPoint.end(), ',', '.');
        return CellKind(StrPoint) != CELL_NUMBER;
      };
      if (PtrDyaStrData != nullptr && static_cast<std::size_t>(NdxColumn) < PtrDyaStrData->size() &&
          IsText((*PtrDyaStrData)[static_cast<std::size_t>(NdxColumn)])) {
        DyaNdxText.push_back(NdxColumn);
        continue;
      }
      Rules.MbrDyaNdxInputs.push_back(NdxColumn);
    }
    if (!DyaNdxText.empty()) {
      Tell(Line, std::string(StrFile) + ": left out " + ColumnsText(static_cast<long long>(DyaNdxText.size())) +
                     " of text: " + NamesOf(DyaStrNames, DyaNdxText) +
                     (StrLabel == nullptr && StrOutputs == nullptr ? " (--label COLUMN makes one the class; "
                                                                   : " (") +
                     "--inputs chooses the columns)");
    }
  }
  if (Rules.MbrDyaNdxInputs.empty() && Rules.MbrDyaNdxOutputs.empty() && Rules.MbrNdxLabel < 0) {
    return Fail(Line, std::string(StrFile) + ": no column holds numbers to import; --inputs chooses the columns");
  }
  // The names of the columns kept, noted in the files for export.
  if (Rules.MbrBlnHeader) {
    std::vector<std::string> DyaStrKept;
    int NdxLabelAt = -1;
    for (const std::vector<int>* PtrDyaColumns : {&Rules.MbrDyaNdxInputs, &Rules.MbrDyaNdxOutputs}) {
      for (const int NdxColumn : *PtrDyaColumns) DyaStrKept.push_back(DyaStrNames[static_cast<std::size_t>(NdxColumn)]);
    }
    if (Rules.MbrNdxLabel >= 0) {
      NdxLabelAt = 0;
      for (const std::vector<int>* PtrDyaColumns : {&Rules.MbrDyaNdxInputs, &Rules.MbrDyaNdxOutputs}) {
        for (const int NdxColumn : *PtrDyaColumns) NdxLabelAt += NdxColumn < Rules.MbrNdxLabel ? 1 : 0;
      }
    }
    Rules.MbrStrColumnsNote =
        ColumnsNoteOf(DyaStrKept.data(), static_cast<int>(DyaStrKept.size()),
                      Rules.MbrNdxLabel >= 0 ? &DyaStrNames[static_cast<std::size_t>(Rules.MbrNdxLabel)] : nullptr,
                      NdxLabelAt);
    // A note that would hold a byte the file cannot keep in a comment (not
    // one escaped names hold) is left out.
    if (Rules.MbrStrColumnsNote.find('*') != std::string::npos) Rules.MbrStrColumnsNote.clear();
  }
  Rules.Prepare();

  if (!Rules.MbrBlnHeader && !Rules.Row(DyaFirst.data(), static_cast<int>(DyaFirst.size()), LngFirstLine)) {
    return 1;
  }
  long long LngBytesRead = Reader.BytesRead();
  if (IntRead == TCsvReader::CSV_RECORD) {
    if (!Rules.Row(Reader.Fields().data(), static_cast<int>(Reader.Fields().size()), Reader.Line())) return 1;
    // The rest of the rows, on as many threads as the run has.
    TTableRecords Records(&Rules);
    const TCsvReader* PtrFailed = nullptr;
    std::unique_ptr<TCsvRest> PtrRest;
    const int IntRecords = ReadCsvRecords(Reader, Input, NdxThreads, Records, &PtrFailed, &PtrRest);
    if (IntRecords == RECORDS_REFUSED) return 1;
    if (IntRecords == RECORDS_FAILED) return ReadFailure(Line, StrFile, *PtrFailed);
    if (PtrRest != nullptr) LngBytesRead += PtrRest->MbrReader.BytesRead();
  }
  if (IntRead == TCsvReader::CSV_FAILED) return ReadFailure(Line, StrFile, Reader);
  Line.Update(LngBytesRead, Rules.MbrLngRead);
  St.MbrLngBytesRead = LngBytesRead;

  if (Rules.MbrLngSkipped > 0) {
    std::string StrBy;
    for (int NdxColumn = 0; NdxColumn < NdxColumns; ++NdxColumn) {
      const long long LngBy = Rules.MbrDyaLngSkippedBy[static_cast<std::size_t>(NdxColumn)];
      if (LngBy > 0) StrBy += (StrBy.empty() ? "" : ", ") + ColumnName(DyaStrNames, NdxColumn) + " " + std::to_string(LngBy);
    }
    Tell(Line, std::string(StrFile) + ": left out " + RowsText(Rules.MbrLngSkipped) +
                   " with a missing value or a cell that is not a number, by column: " + StrBy +
                   " (the first: " + Rules.MbrStrFirstSkip + ")");
  }
  return 0;
}

const std::vector<std::string>& TTableRows::Names() const {
  return MbrPtrState->MbrPtrRules ? MbrPtrState->MbrPtrRules->MbrDyaStrNames : MbrPtrState->MbrDyaStrNone;
}
bool TTableRows::Header() const { return MbrPtrState->MbrPtrRules && MbrPtrState->MbrPtrRules->MbrBlnHeader; }
int TTableRows::Columns() const { return MbrPtrState->MbrPtrRules ? MbrPtrState->MbrPtrRules->MbrNdxColumns : 0; }
const std::vector<int>& TTableRows::Inputs() const {
  return MbrPtrState->MbrPtrRules ? MbrPtrState->MbrPtrRules->MbrDyaNdxInputs : MbrPtrState->MbrDyaNdxNone;
}
const std::vector<int>& TTableRows::Outputs() const {
  return MbrPtrState->MbrPtrRules ? MbrPtrState->MbrPtrRules->MbrDyaNdxOutputs : MbrPtrState->MbrDyaNdxNone;
}
int TTableRows::Label() const { return MbrPtrState->MbrPtrRules ? MbrPtrState->MbrPtrRules->MbrNdxLabel : -1; }
const std::vector<std::unique_ptr<TClassRows>>& TTableRows::Classes() const {
  return MbrPtrState->MbrPtrRules ? MbrPtrState->MbrPtrRules->MbrDyaClasses : MbrPtrState->MbrDyaNoClasses;
}
long long TTableRows::RowsRead() const { return MbrPtrState->MbrPtrRules ? MbrPtrState->MbrPtrRules->MbrLngRead : 0; }
long long TTableRows::RowsSkipped() const {
  return MbrPtrState->MbrPtrRules ? MbrPtrState->MbrPtrRules->MbrLngSkipped : 0;
}
long long TTableRows::BytesRead() const { return MbrPtrState->MbrLngBytesRead; }
