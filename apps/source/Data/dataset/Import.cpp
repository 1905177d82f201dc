#include "apps/source/Data/dataset/Import.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Working/Common/Threads.h"
#include "Working/DataObject/LabelList.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/FileHandler/RowWriter.h"
#include "Working/FileHandler/WrittenNumbers.h"
#include "apps/source/Data/dataset/ClassNames.h"
#include "apps/source/Data/dataset/CommandLine.h"
#include "apps/source/Data/dataset/CsvColumns.h"
#include "apps/source/Data/dataset/CsvReader.h"
#include "apps/source/Data/dataset/ParallelCsv.h"
#include "apps/source/Data/shared/Messages.h"
#include "apps/source/Data/shared/OutputSet.h"
#include "apps/source/Data/shared/Progress.h"
#include "apps/source/Data/shared/SafeOutput.h"

namespace {

constexpr const char* STR_TOOL = "dataset";
// A class file's name stays well below the 255 bytes file systems allow.
constexpr std::size_t NDX_NAME_MAX = 200;
// The progress line follows the rows every so many.
constexpr int NDX_PROGRESS_SHIFT = 14;
constexpr long long NDX_PROGRESS_ROWS = 1 << NDX_PROGRESS_SHIFT;

// One class file (or the one file without --label): its rows go to the
// library's row writer, which holds them until their count is known and
// then writes the file through the class's destination.
struct TClassFile {
  TClassFile(const std::string& StrName, std::string_view StrValue)
      : MbrStrName(StrName), MbrStrValue(StrValue), MbrLabels(StrName.c_str(), 1.0), MbrWriter(&TClassFile::Write, this) {}
  TClassFile(const TClassFile&) = delete;
  TClassFile& operator=(const TClassFile&) = delete;

  // TWriteBytes into the destination, once it is added.
  static int Write(void* PtrContext, const char* PtrBytes, int NdxBytes) {
    return static_cast<TClassFile*>(PtrContext)->MbrPtrOutput->Write(PtrBytes, NdxBytes);
  }

  std::string MbrStrName;   // the label name and the file's stem
  std::string MbrStrValue;  // the class value it stands for
  TLabelList MbrLabels;     // the one label of each of its rows
  TSafeOutput* MbrPtrOutput = nullptr;
  TRowWriter MbrWriter;
  long long MbrLngRows = 0;
};

// Why a row is left out or ends the run.
enum : int { BAD_MISSING, BAD_INFINITE, BAD_TEXT, BAD_NO_CLASS };

class TImporter {
 public:
  // Reader reads the file (its bytes read are the progress, which Line
  // shows) and delivers the records, unless MbrPtrFrom is set to another.
  TImporter(const char* StrFile, const TImportOptions& Command, TProgressLine& Line, const TCsvReader& Reader)
      : MbrPtrFrom(&Reader), MbrStrFile(StrFile), MbrCommand(Command), MbrLine(Line), MbrReader(Reader) {}

  // An importer of a piece of the file, read on a thread of its own
  // (ParallelCsv.h): the columns and rules of Whole, its rows held until
  // Whole takes them (TakePiece), its progress shown on Line (which the
  // caller keeps, and shows nowhere) and its failures told to nobody: the
  // piece then ends, and Whole reads the row again and tells them.
  static std::unique_ptr<TImporter> PieceOf(const TImporter& Whole, TProgressLine& Line) {
    auto PtrPiece = std::make_unique<TImporter>(Whole.MbrStrFile, Whole.MbrCommand, Line, Whole.MbrReader);
    TImporter& Piece = *PtrPiece;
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
    Piece.Prepare(nullptr);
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
    Prepare(nullptr);
  }
  // Takes over the rows of Piece, the piece of the file after the rows read
  // so far, as reading its rows here would have: the classes in the order
  // they first come, each's rows after those before, the rows left out
  // counted by column. False, taking nothing, where that reading would tell
  // what the piece cannot: the place of the first row left out, a class
  // past the rows a data set holds.
  bool TakePiece(TImporter& Piece) {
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
      TClassFile& From = *Piece.MbrDyaClasses[NdxClass];
      TClassFile* PtrTo = MbrNdxLabel < 0 ? MbrDyaClasses.front().get() : ClassOf(*Piece.MbrDyaValues[NdxClass]);
      PtrTo->MbrWriter.AddRowsOf(From.MbrWriter);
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

  std::vector<std::unique_ptr<TClassFile>> MbrDyaClasses;
  long long MbrLngRead = 0;
  long long MbrLngSkipped = 0;
  std::string MbrStrFirstSkip;  // where the first row left out was, for the report
  // The rows left out, by the column that made them so.
  std::vector<long long> MbrDyaLngSkippedBy;

  // Sets up the rows once the columns are known: without --label, the one
  // file, written to PtrOutput.
  void Prepare(TSafeOutput* PtrOutput) {
    MbrDyaNdxCells = MbrDyaNdxInputs;
    MbrDyaNdxCells.insert(MbrDyaNdxCells.end(), MbrDyaNdxOutputs.begin(), MbrDyaNdxOutputs.end());
    MbrDyaStrCells.resize(MbrDyaNdxCells.size());
    MbrDyaNdxLengths.resize(MbrDyaStrCells.size());
    MbrDyaStrScratch.resize(MbrDyaStrCells.size());
    MbrDyaLngSkippedBy.assign(static_cast<std::size_t>(MbrNdxColumns), 0);
    if (MbrNdxLabel < 0) {
      MbrDyaClasses.push_back(std::make_unique<TClassFile>(std::string(), std::string_view()));
      MbrDyaClasses.back()->MbrPtrOutput = PtrOutput;
      Begin(*MbrDyaClasses.back());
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
    TClassFile* PtrClass = nullptr;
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
    const std::size_t NdxCell = NdxCells;
    TRowWriter& Writer = PtrClass->MbrWriter;
    // The writer reads every cell before it adds the row: a row left out
    // adds nothing.
    const int NdxBad = Writer.AddNumberTexts(MbrDyaStrCells.data(), MbrDyaNdxLengths.data(), static_cast<int>(NdxCell));
    if (NdxBad >= 0) {
      const std::size_t NdxAt = static_cast<std::size_t>(NdxBad);
      const int NdxColumn = NdxAt < MbrDyaNdxInputs.size() ? MbrDyaNdxInputs[NdxAt]
                                                           : MbrDyaNdxOutputs[NdxAt - MbrDyaNdxInputs.size()];
      return Invalid(DyaFields, LngLine, NdxColumn, KindOf(CellText(DyaFields, NdxColumn, NdxAt)));
    }
    Writer.EndRow();
    ++PtrClass->MbrLngRows;
    return true;
  }

 private:
  void Begin(TClassFile& Class) {
    // Every value exactly; a NaN is a missing value, an infinity only a
    // number when allowed.
    Class.MbrWriter.SetNumberRules(true, false, MbrCommand.MbrBlnAllowInfinite);
    if (!MbrStrColumnsNote.empty()) Class.MbrWriter.SetColumnNames(MbrStrColumnsNote.c_str());
    Class.MbrWriter.Begin(static_cast<int>(MbrDyaNdxInputs.size()), static_cast<int>(MbrDyaNdxOutputs.size()),
                          MbrNdxLabel >= 0, -1);
    // Every row of a class carries the class's one label.
    if (MbrNdxLabel >= 0) Class.MbrWriter.SetRowLabels(&Class.MbrLabels);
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
    if (IntKind == CELL_INFINITE && !MbrCommand.MbrBlnAllowInfinite) return BAD_INFINITE;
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
    if (MbrCommand.MbrBlnSkipInvalid) {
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
          if (IntKind != CELL_NUMBER && (IntKind != CELL_INFINITE || !MbrCommand.MbrBlnAllowInfinite)) {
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

  TClassFile* ClassOf(std::string_view StrValue) {
    if (MbrPtrLast != nullptr && MbrStrLastValue == StrValue) return MbrPtrLast;
    auto It = MbrDyaClassOf.find(StrValue);
    if (It == MbrDyaClassOf.end()) {
      const std::string StrName = ClassNameOf(StrValue);
      if (StrName.size() > NDX_NAME_MAX) {
        MbrLine.Clear();
        *MbrPtrErr << STR_TOOL << ": " << MbrStrFile << ": the class value '" << ShownText(StrValue, 60)
                  << "' is too long to name a file (" << StrName.size() << " bytes as a name)" << std::endl;
        return nullptr;
      }
      MbrDyaClasses.push_back(std::make_unique<TClassFile>(StrName, StrValue));
      Begin(*MbrDyaClasses.back());
      MbrDyaValues.push_back(std::make_unique<std::string>(StrValue));
      It = MbrDyaClassOf.emplace(std::string_view(*MbrDyaValues.back()), static_cast<int>(MbrDyaClasses.size() - 1)).first;
    }
    MbrPtrLast = MbrDyaClasses[static_cast<std::size_t>(It->second)].get();
    MbrStrLastValue = It->first;
    return MbrPtrLast;
  }

  const char* MbrStrFile;
  const TImportOptions& MbrCommand;
  TProgressLine& MbrLine;
  const TCsvReader& MbrReader;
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
  TClassFile* MbrPtrLast = nullptr;  // the class of the row before, the common next one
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

// A class value as the report shows it: control bytes as %XX.
std::string ShownValue(std::string_view StrValue) {
  static constexpr char STR_HEX[] = "0123456789ABCDEF";
  std::string StrShown;
  for (const char ChrByte : StrValue) {
    const unsigned char ChrCode = static_cast<unsigned char>(ChrByte);
    if (ChrCode < 0x20 || ChrCode == 0x7F) {
      StrShown += '%';
      StrShown += STR_HEX[ChrCode >> 4];
      StrShown += STR_HEX[ChrCode & 15];
    } else {
      StrShown += ChrByte;
    }
  }
  return StrShown;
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
// into an importer of its own, taken over by the whole file's in order.
class TImportRecords final : public TCsvRecords {
 public:
  explicit TImportRecords(TImporter* PtrWhole) : MbrWhole(*PtrWhole) {}
  std::unique_ptr<TCsvPiece> NewPiece() override { return std::make_unique<TPiece>(MbrWhole); }
  bool TakePiece(TCsvPiece& Piece, long long) override {
    return MbrWhole.TakePiece(*static_cast<TPiece&>(Piece).MbrPtrImporter);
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
    explicit TPiece(const TImporter& Whole) : MbrLine(false), MbrPtrImporter(TImporter::PieceOf(Whole, MbrLine)) {}
    bool Record(const TCsvField* DyaFields, int NdxFields, long long LngLine, const TCsvReader& From) override {
      const TCsvReader* const PtrBefore = MbrPtrImporter->MbrPtrFrom;
      MbrPtrImporter->MbrPtrFrom = &From;
      const bool BlnTaken = MbrPtrImporter->Row(DyaFields, NdxFields, LngLine);
      MbrPtrImporter->MbrPtrFrom = PtrBefore;
      return BlnTaken;
    }
    void Clear() override { MbrPtrImporter->ClearPiece(); }
    TProgressLine MbrLine;  // shown nowhere
    std::unique_ptr<TImporter> MbrPtrImporter;
  };
  TImporter& MbrWhole;
};

}  // namespace

int RunImport(const TImportOptions& Command) {
  TProgressLine Quiet(false);
  if (Command.MbrDyaStrOperands.size() != 2) {
    std::cerr << STR_TOOL << " import: give the CSV file and the destination"
              << (Command.MbrDyaStrOperands.size() > 2 ? " only" : "") << std::endl;
    std::cerr << UsageOf("import") << "Try 'dataset help import' for more information." << std::endl;
    return 1;
  }
  const char* StrFile = Command.MbrDyaStrOperands[0];
  const char* StrDestination = Command.MbrDyaStrOperands[1];
  const char* StrLabel = Command.MbrStrLabel;
  const char* StrOutputs = Command.MbrStrOutputs;
  const char* StrInputs = Command.MbrStrInputs;
  if (StrLabel != nullptr && StrOutputs != nullptr) {
    return Fail(Quiet, "--label and --outputs exclude each other: labelled rows carry a label in place of outputs");
  }
  if (Command.MbrBlnHeader && Command.MbrBlnNoHeader) return Fail(Quiet, "--header and --no-header exclude each other");
  if (StrLabel != nullptr && std::strcmp(StrDestination, "-") == 0) {
    return Fail(Quiet, "with --label the destination is a folder, one class file per value; '-' cannot hold them");
  }
  if (Command.MbrBlnReplaceClasses && StrLabel == nullptr) {
    return Fail(Quiet, "--replace-classes replaces the class files of a folder: it goes with --label");
  }
  char ChrDecimal = '.';
  if (Command.MbrStrDecimal != nullptr) {
    if (std::strcmp(Command.MbrStrDecimal, ",") != 0 && std::strcmp(Command.MbrStrDecimal, ".") != 0) {
      return Fail(Quiet, std::string("the decimal mark '") + Command.MbrStrDecimal + "' is neither '.' nor ','");
    }
    ChrDecimal = Command.MbrStrDecimal[0];
  }
  if (!MaxLengthRefusal(Command.MbrNdxMaxLength).empty()) {
    return Fail(Quiet, "import: " + MaxLengthRefusal(Command.MbrNdxMaxLength));
  }

  // Every destination is made before the file is read: the one file, or the
  // folder, whose class files are added once the classes are known. None
  // is replaced unless all are complete.
  TOutputSet Outputs(STR_TOOL);
  Outputs.AddNamedInput(StrFile, (std::string("the file read (") + StrFile + ")").c_str());
  int NdxFolder = -1;
  TSafeOutput* PtrSingle = nullptr;
  if (StrLabel != nullptr) {
    NdxFolder = Outputs.AddFolder(StrDestination);
    if (NdxFolder < 0) return Outputs.ReportFailure();
  } else {
    const int NdxOutput = Outputs.Add(StrDestination);
    if (NdxOutput < 0) return Outputs.ReportFailure();
    PtrSingle = &Outputs.Output(NdxOutput);
  }
  TProgressLine Line(TProgressLine::ShownFor(Command.MbrIntProgress, Outputs.SharesFileWith(STDERR_FILENO)));

  int IntReason = 0;
  std::unique_ptr<TByteInput> PtrInput = OpenByteInput(StrFile, &IntReason);
  if (PtrInput == nullptr) return Fail(Line, std::string("cannot read ") + StrFile + ": " + std::strerror(IntReason));
  TCsvReader Reader(PtrInput.get());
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
  TDelimiter Delimiter;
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
             PtrInput->ContentSize(), -1);

  int IntRead = Reader.Next();
  if (IntRead == TCsvReader::CSV_FAILED) return ReadFailure(Line, StrFile, Reader);
  if (IntRead == TCsvReader::CSV_END) return Fail(Line, std::string(StrFile) + ": the file holds no rows");
  std::vector<std::string> DyaStrFirst;
  for (const TCsvField& Field : Reader.Fields()) DyaStrFirst.emplace_back(TrimmedCell(Field));
  std::vector<std::pair<long long, long long>> DyaFirstPlaces(DyaStrFirst.size());
  for (std::size_t NdxField = 0; NdxField < DyaFirstPlaces.size(); ++NdxField) {
    Reader.FieldPlace(static_cast<int>(NdxField), &DyaFirstPlaces[NdxField].first, &DyaFirstPlaces[NdxField].second);
  }
  std::vector<TCsvField> DyaFirst;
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
  TImporter Importer(StrFile, Command, Line, Reader);
  Importer.MbrPtrDelimiter = &Delimiter;
  Importer.MbrPtrFirst = DyaFirst.data();
  Importer.MbrDyaFirstPlaces = DyaFirstPlaces;
  Importer.MbrBlnDecimalComma = ChrDecimal == ',';
  if (Command.MbrBlnHeader || Command.MbrBlnNoHeader) {
    Importer.MbrBlnHeader = Command.MbrBlnHeader;
  } else {
    // A row of names holds no number, and names no column with an empty or
    // missing cell; the tool tells which way it went.
    int NdxReason = -1;
    for (std::size_t NdxCell = 0; NdxCell < DyaStrFirst.size() && NdxReason < 0; ++NdxCell) {
      if (KindOfFirst(DyaStrFirst[NdxCell]) != CELL_TEXT) NdxReason = static_cast<int>(NdxCell);
    }
    Importer.MbrBlnHeader = NdxReason < 0;
    if (Importer.MbrBlnHeader) {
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
  Importer.MbrNdxColumns = static_cast<int>(DyaFirst.size());
  if (Importer.MbrBlnHeader) Importer.MbrDyaStrNames = DyaStrFirst;
  const std::vector<std::string>& DyaStrNames = Importer.MbrDyaStrNames;
  const int NdxColumns = Importer.MbrNdxColumns;

  // The columns: the label or the outputs, and the inputs (by default every
  // other column that holds numbers), less those excluded.
  std::vector<int> DyaNdxLabel;
  if (StrLabel != nullptr) {
    if (!NamedColumns(StrLabel, DyaStrNames, NdxColumns, &DyaNdxLabel, &StrProblem)) {
      return Fail(Line, std::string(StrFile) + ": --label: " + StrProblem);
    }
    if (DyaNdxLabel.size() != 1) return Fail(Line, "--label names one column, the class column");
    Importer.MbrNdxLabel = DyaNdxLabel[0];
  }
  if (StrOutputs != nullptr &&
      !NamedColumns(StrOutputs, DyaStrNames, NdxColumns, &Importer.MbrDyaNdxOutputs, &StrProblem)) {
    return Fail(Line, std::string(StrFile) + ": --outputs: " + StrProblem);
  }
  std::vector<bool> DyaBlnTaken(static_cast<std::size_t>(NdxColumns), false);
  if (Importer.MbrNdxLabel >= 0) DyaBlnTaken[static_cast<std::size_t>(Importer.MbrNdxLabel)] = true;
  for (const int NdxColumn : Importer.MbrDyaNdxOutputs) DyaBlnTaken[static_cast<std::size_t>(NdxColumn)] = true;
  std::vector<int> DyaNdxExcluded;
  if (Command.MbrStrExclude != nullptr) {
    if (!NamedColumns(Command.MbrStrExclude, DyaStrNames, NdxColumns, &DyaNdxExcluded, &StrProblem)) {
      return Fail(Line, std::string(StrFile) + ": --exclude: " + StrProblem);
    }
    for (const int NdxColumn : DyaNdxExcluded) {
      if (DyaBlnTaken[static_cast<std::size_t>(NdxColumn)]) {
        return Fail(Line, std::string(StrFile) + ": " + ColumnName(DyaStrNames, NdxColumn) + " is " +
                              (NdxColumn == Importer.MbrNdxLabel ? "the label" : "an output") + " and excluded at once");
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
                              (NdxColumn == Importer.MbrNdxLabel ? "the label" : "an output") + " at once");
      }
      if (!Excluded(NdxColumn)) Importer.MbrDyaNdxInputs.push_back(NdxColumn);
    }
  } else {
    // Columns of text in the first data row are left out, with a line that
    // names them, rather than failing every row.
    const std::vector<std::string>* PtrDyaStrData = Importer.MbrBlnHeader ? nullptr : &DyaStrFirst;
    std::vector<std::string> DyaStrSecond;
    if (Importer.MbrBlnHeader && IntRead == TCsvReader::CSV_RECORD) {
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
      Importer.MbrDyaNdxInputs.push_back(NdxColumn);
    }
    if (!DyaNdxText.empty()) {
      Tell(Line, std::string(StrFile) + ": left out " + ColumnsText(static_cast<long long>(DyaNdxText.size())) +
                     " of text: " + NamesOf(DyaStrNames, DyaNdxText) +
                     (StrLabel == nullptr && StrOutputs == nullptr ? " (--label COLUMN makes one the class; "
                                                                   : " (") +
                     "--inputs chooses the columns)");
    }
  }
  if (Importer.MbrDyaNdxInputs.empty() && Importer.MbrDyaNdxOutputs.empty() && Importer.MbrNdxLabel < 0) {
    return Fail(Line, std::string(StrFile) + ": no column holds numbers to import; --inputs chooses the columns");
  }
  // The names of the columns kept, noted in the files for export.
  if (Importer.MbrBlnHeader) {
    std::vector<std::string> DyaStrKept;
    int NdxLabelAt = -1;
    for (const std::vector<int>* PtrDyaColumns : {&Importer.MbrDyaNdxInputs, &Importer.MbrDyaNdxOutputs}) {
      for (const int NdxColumn : *PtrDyaColumns) DyaStrKept.push_back(DyaStrNames[static_cast<std::size_t>(NdxColumn)]);
    }
    if (Importer.MbrNdxLabel >= 0) {
      NdxLabelAt = 0;
      for (const std::vector<int>* PtrDyaColumns : {&Importer.MbrDyaNdxInputs, &Importer.MbrDyaNdxOutputs}) {
        for (const int NdxColumn : *PtrDyaColumns) NdxLabelAt += NdxColumn < Importer.MbrNdxLabel ? 1 : 0;
      }
    }
    Importer.MbrStrColumnsNote =
        ColumnsNoteOf(DyaStrKept.data(), static_cast<int>(DyaStrKept.size()),
                      Importer.MbrNdxLabel >= 0 ? &DyaStrNames[static_cast<std::size_t>(Importer.MbrNdxLabel)] : nullptr,
                      NdxLabelAt);
    // A note that would hold a byte the file cannot keep in a comment (not
    // one escaped names hold) is left out.
    if (Importer.MbrStrColumnsNote.find('*') != std::string::npos) Importer.MbrStrColumnsNote.clear();
  }
  Importer.Prepare(PtrSingle);

  if (!Importer.MbrBlnHeader && !Importer.Row(DyaFirst.data(), static_cast<int>(DyaFirst.size()), LngFirstLine)) {
    return 1;
  }
  long long LngBytesRead = Reader.BytesRead();
  if (IntRead == TCsvReader::CSV_RECORD) {
    if (!Importer.Row(Reader.Fields().data(), static_cast<int>(Reader.Fields().size()), Reader.Line())) return 1;
    // The rest of the rows, on as many threads as the run has.
    TImportRecords Records(&Importer);
    const TCsvReader* PtrFailed = nullptr;
    std::unique_ptr<TCsvRest> PtrRest;
    const int IntRecords = ReadCsvRecords(Reader, *PtrInput, Common::Threads(), Records, &PtrFailed, &PtrRest);
    if (IntRecords == RECORDS_REFUSED) return 1;
    if (IntRecords == RECORDS_FAILED) return ReadFailure(Line, StrFile, *PtrFailed);
    if (PtrRest != nullptr) LngBytesRead += PtrRest->MbrReader.BytesRead();
  }
  if (IntRead == TCsvReader::CSV_FAILED) return ReadFailure(Line, StrFile, Reader);
  Line.Update(LngBytesRead, Importer.MbrLngRead);
  PtrInput.reset();

  if (Importer.MbrLngSkipped > 0) {
    std::string StrBy;
    for (int NdxColumn = 0; NdxColumn < NdxColumns; ++NdxColumn) {
      const long long LngBy = Importer.MbrDyaLngSkippedBy[static_cast<std::size_t>(NdxColumn)];
      if (LngBy > 0) StrBy += (StrBy.empty() ? "" : ", ") + ColumnName(DyaStrNames, NdxColumn) + " " + std::to_string(LngBy);
    }
    Tell(Line, std::string(StrFile) + ": left out " + RowsText(Importer.MbrLngSkipped) +
                   " with a missing value or a cell that is not a number, by column: " + StrBy +
                   " (the first: " + Importer.MbrStrFirstSkip + ")");
  }
  const int NdxInputs = static_cast<int>(Importer.MbrDyaNdxInputs.size());
  if (Importer.MbrNdxLabel < 0) {
    TClassFile& Rows = *Importer.MbrDyaClasses.front();
    if (Rows.MbrWriter.Finish(nullptr) != SUCCESS || !Outputs.Commit()) {
      Line.Clear();
      return Outputs.ReportFailure();
    }
    Line.Clear();
    const bool BlnToStandardOutput = Outputs.WritesStandardOutput();
    (BlnToStandardOutput ? std::cerr : std::cout)
        << (std::strcmp(StrDestination, "-") == 0 ? "(standard output)" : StrDestination) << ": "
        << RowsText(Rows.MbrLngRows) << ", " << NdxInputs << (NdxInputs == 1 ? " input, " : " inputs, ")
        << Importer.MbrDyaNdxOutputs.size()
        << (Importer.MbrDyaNdxOutputs.size() == 1 ? " expected output" : " expected outputs") << std::endl;
    return 0;
  }

  if (Importer.MbrDyaClasses.empty()) {
    return Fail(Line, std::string(StrFile) + ": no rows with a class value to write" +
                          (Importer.MbrLngSkipped > 0 ? " (all were left out)" : ""));
  }
  // Class files of the folder that this import does not write would be
  // mixed with its own by "blendrows N folder/*.dat": they go only when told.
  std::vector<std::string> DyaStrStale = Outputs.ListFolder(NdxFolder, ".dat");
  {
    std::vector<std::string> DyaStrWritten;
    for (const auto& PtrClass : Importer.MbrDyaClasses) DyaStrWritten.push_back(PtrClass->MbrStrName + ".dat");
    std::sort(DyaStrWritten.begin(), DyaStrWritten.end());
    std::vector<std::string> DyaStrOthers;
    std::set_difference(DyaStrStale.begin(), DyaStrStale.end(), DyaStrWritten.begin(), DyaStrWritten.end(),
                        std::back_inserter(DyaStrOthers));
    DyaStrStale.swap(DyaStrOthers);
  }
  if (!DyaStrStale.empty() && !Command.MbrBlnReplaceClasses) {
    std::string StrNames;
    for (std::size_t NdxName = 0; NdxName < DyaStrStale.size() && NdxName < 5; ++NdxName) {
      StrNames += (NdxName == 0 ? "" : ", ") + DyaStrStale[NdxName];
    }
    if (DyaStrStale.size() > 5) StrNames += ", ...";
    Line.Clear();
    std::cerr << STR_TOOL << ": " << StrDestination << " holds " << DyaStrStale.size()
              << (DyaStrStale.size() == 1 ? " class file" : " class files") << " that this import does not write ("
              << StrNames << "), which a mix of its .dat files would take in with the new ones" << std::endl;
    std::cerr << STR_TOOL << ": --replace-classes removes them as the new ones are written; or import into another "
                             "folder"
              << std::endl;
    return 1;
  }
  for (const std::string& StrStale : DyaStrStale) {
    if (!Outputs.RemoveInFolder(NdxFolder, StrStale.c_str())) return Outputs.ReportFailure();
  }
  // Each class file in turn: made in the folder, written whole, parked, so
  // that thousands of classes keep few descriptors open.
  for (const auto& PtrClass : Importer.MbrDyaClasses) {
    const int NdxOutput = Outputs.AddInFolder(NdxFolder, (PtrClass->MbrStrName + ".dat").c_str());
    if (NdxOutput < 0) {
      Line.Clear();
      return Outputs.ReportFailure();
    }
    PtrClass->MbrPtrOutput = &Outputs.Output(NdxOutput);
    if (PtrClass->MbrWriter.Finish(nullptr) != SUCCESS || !Outputs.Park(NdxOutput)) {
      Line.Clear();
      return Outputs.ReportFailure();
    }
  }
  if (!Outputs.Commit()) {
    Line.Clear();
    return Outputs.ReportFailure();
  }
  Line.Clear();
  std::string StrFolder = StrDestination;
  if (StrFolder.back() != '/') StrFolder += '/';
  for (const std::string& StrStale : DyaStrStale) std::cout << StrFolder << StrStale << ": removed" << std::endl;
  for (const auto& PtrClass : Importer.MbrDyaClasses) {
    std::cout << StrFolder << PtrClass->MbrStrName << ".dat: " << RowsText(PtrClass->MbrLngRows) << ", " << NdxInputs
              << (NdxInputs == 1 ? " input" : " inputs") << ", class '" << ShownValue(PtrClass->MbrStrValue) << "'"
              << std::endl;
  }
  return 0;
}

// ---------------------------------------------------------------- the command

namespace {

// The options, each bound to its member of the record.
constexpr TOption<TImportOptions> DYA_OPTIONS[] = {
    TextOption("--label", &TImportOptions::MbrStrLabel),
    TextOption("--outputs", &TImportOptions::MbrStrOutputs),
    TextOption("--inputs", &TImportOptions::MbrStrInputs),
    TextOption("--exclude", &TImportOptions::MbrStrExclude),
    TextOption("--delimiter", &TImportOptions::MbrStrDelimiter),
    TextOption("--decimal", &TImportOptions::MbrStrDecimal),
    CountOption("--skip-lines", &TImportOptions::MbrNdxSkipLines, &TImportOptions::MbrBlnSkipLines),
    FlagOption("--header", &TImportOptions::MbrBlnHeader),
    FlagOption("--no-header", &TImportOptions::MbrBlnNoHeader),
    FlagOption("--skip-invalid", &TImportOptions::MbrBlnSkipInvalid),
    FlagOption("--allow-infinite", &TImportOptions::MbrBlnAllowInfinite),
    FlagOption("--replace-classes", &TImportOptions::MbrBlnReplaceClasses),
    ThreadsOption(&TImportOptions::MbrNdxThreads),
    ChoiceOption("--progress", &TImportOptions::MbrIntProgress, static_cast<int>(TProgressLine::SHOW_ON)),
    ChoiceOption("--quiet", &TImportOptions::MbrIntProgress, static_cast<int>(TProgressLine::SHOW_OFF)),
    CountOption("--max-length", &TImportOptions::MbrNdxMaxLength),
    CountOption("--max-length", &TImportOptions::MbrNdxMaxLength),
};

int RunImportWords(int NdxWords, char** DyaStrWords) {
  return RunCommand("import", DYA_OPTIONS, NdxWords, DyaStrWords, &RunImport);
}

}  // namespace

constinit const TDatasetCommand COMMAND_IMPORT = {
    "import", "dataset import [options] DATA.csv DESTINATION",
    "Reads a CSV or TSV file and writes data-set files.\n"
    "\n"
    "With --label COLUMN, DESTINATION is a folder (made when missing) that receives one\n"
    "labelled class file per distinct value of COLUMN, named after the value (letters,\n"
    "UTF-8 among them, digits and _+-. stand for themselves, every other byte becomes\n"
    "%XX: Iris%20setosa.dat), and a line per class tells its file, rows and value.\n"
    "Without it, DESTINATION is one data-set file ('-': standard output).\n"
    "\n"
    "  --label COLUMN       the class column: one labelled class file per value\n"
    "  --outputs COLUMNS    numeric expected outputs instead of a label\n"
    "  --inputs COLUMNS     the input columns (default: every other column that holds\n"
    "                       numbers; columns of text are left out, and named)\n"
    "  --exclude COLUMNS    columns that are no inputs\n"
    "  --delimiter C        the byte between cells: a character, 'tab', or 'space' for\n"
    "                       runs of blanks (default: the one the first line holds of\n"
    "                       , tab ; |, the name's first: a tab for .tsv and .tab, a comma\n"
    "                       for .csv; else blanks, when the line splits on them)\n"
    "  --decimal C          the decimal mark of the numbers: '.' (default) or ','\n"
    "  --skip-lines N       leave out the first N lines, which are not the table\n"
    "  --header, --no-header  whether the first row names the columns (default: it does\n"
    "                       when none of its cells is a number or empty; a line says\n"
    "                       which way it went)\n"
    "  --skip-invalid       leave out the rows with a missing value or a cell that is\n"
    "                       not a number, and count them by column\n"
    "  --allow-infinite     take inf, -inf and numbers beyond the largest double (1e400)\n"
    "                       as numbers (infinities)\n"
    "  --replace-classes    remove the .dat files of the folder that this import does\n"
    "                       not write (without it such a folder is refused)\n"
    "  --progress, --quiet  show the progress line always, or never (default: on a\n"
    "                       terminal)\n"
    "  --max-length BYTES   the longest cell and the longest record read (default\n"
    "                       67108864, 64 MiB; at least 1024): a longer one is refused\n"
    "  --threads N          read and write with N threads (default, and 0: every core\n"
    "                       the process may use; 1: one thread); the result is the same\n"
    "                       for every N\n"
    "\n"
    "COLUMNS is a comma-separated list of names, positions counted from 1 and ranges\n"
    "of positions (2-5). NA, N/A, n/a, NaN, nan, null, NULL, None, #N/A, <NA> and an\n"
    "empty cell are missing values: a row with one is refused (naming file, line,\n"
    "column and cell) unless --skip-invalid leaves it out, and a missing class value\n"
    "is never a class. Numbers are read as in data-set files and kept exactly: 15\n"
    "significant digits where they give the value back, else the fewest that do. The\n"
    "files note the column names, which export takes up.\n",
    &RunImportWords};
