#include "apps/source/Data/dataset/Export.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Working/Common/Threads.h"
#include "Working/DataObject/Data.h"
#include "Working/FileHandler/DataSetLoader.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/FileHandler/InputFile.h"
#include "Working/FileHandler/WrittenNumbers.h"
#include "Working/FileHandler/WrittenRows.h"
#include "apps/source/Data/dataset/ByteInput.h"
#include "apps/source/Data/dataset/ClassNames.h"
#include "apps/source/Data/dataset/CommandLine.h"
#include "apps/source/Data/dataset/CsvColumns.h"
#include "apps/source/Data/dataset/CsvReader.h"
#include "apps/source/Data/dataset/OrderedText.h"
#include "apps/source/Data/dataset/TextBlock.h"
#include "apps/source/Data/shared/Messages.h"
#include "apps/source/Data/shared/OutputSet.h"
#include "apps/source/Data/shared/Progress.h"
#include "apps/source/Data/shared/SafeOutput.h"

namespace {

constexpr const char* STR_TOOL = "dataset";
// The text gathered before it is handed on to the destination.
constexpr std::size_t NDX_FLUSH = 1 << 20;
// With several threads, each puts together the lines of so many rows at a time.
constexpr int NDX_RANGE_ROWS = 4096;
// The bytes of the numbers export writes (TWrittenNumbers::Format: "-1.5e-07",
// "inf", "nan"), and their capitals, which CSV readers take in numbers too.
constexpr const char* STR_NUMBER_BYTES = "0123456789.+-eEinfaINFA";

int Fail(const std::string& StrMessage) {
  std::cerr << STR_TOOL << ": " << StrMessage << std::endl;
  return 1;
}

// What one CSV column holds.
enum : int { COLUMN_INPUT, COLUMN_OUTPUT, COLUMN_LABEL, COLUMN_LABEL_VALUE };
struct TColumn {
  int MbrIntKind;
  int MbrNdxIndex;  // the input, the output or the label name
  std::string MbrStrName;
};

std::vector<std::string> SplitNames(const char* StrList) {
  std::vector<std::string> DyaStrNames;
  const std::string_view StrAll(StrList);
  std::size_t NdxStart = 0;
  for (;;) {
    const std::size_t NdxComma = StrAll.find(',', NdxStart);
    DyaStrNames.emplace_back(StrAll.substr(NdxStart, NdxComma == std::string_view::npos ? std::string_view::npos
                                                                                         : NdxComma - NdxStart));
    if (NdxComma == std::string_view::npos) return DyaStrNames;
    NdxStart = NdxComma + 1;
  }
}

// The names a file gives its columns, for --names-from: the numbers'
// names in *PtrDyaStrNames, the label column's name and place (-1 when it
// tells none).
struct TNamesGiven {
  std::vector<std::string> MbrDyaStrNames;
  std::string MbrStrLabel;
  int MbrNdxLabelAt = -1;
  bool MbrBlnNoted = false;  // from a data-set file's note, fitting its rows as they are
  std::string MbrStrDelimiterNote;  // of a CSV file: which delimiter was taken, where none was given
};

// The names a data-set file notes (true), read by its header; false when
// StrFile is no data-set file (nothing told), or after a failure (told:
// *PtrBlnFailed).
bool NamesNoted(const char* StrFile, std::size_t NdxMaxLength, TNamesGiven* PtrGiven, bool* PtrBlnFailed) {
  *PtrBlnFailed = false;
  TInputFile In;
  if (std::strcmp(StrFile, "-") == 0 || !In.Open(StrFile)) return false;
  TDataSetLoader Loader;
  Loader.SetWordLimit(NdxMaxLength);
  TDataSetHeader Header{};
  try {
    if (Loader.LoadHeader(In, &Header) != SUCCESS) return false;
  } catch (const FileTools::Error&) {
    return false;
  }
  if (Loader.ColumnNames() == nullptr ||
      !ReadColumnsNote(Loader.ColumnNames(), &PtrGiven->MbrDyaStrNames, &PtrGiven->MbrStrLabel, &PtrGiven->MbrNdxLabelAt)) {
    Fail(std::string(StrFile) + " notes no column names (a data-set file made by dataset import of a table with a "
                                "header row does); give the names with --names");
    *PtrBlnFailed = true;
    return false;
  }
  PtrGiven->MbrBlnNoted = true;
  return true;
}

// The first row of StrFile, a CSV file, as names: *PtrDyaStrNames its
// cells' texts, and the label's place the one column whose cell in the
// second row is not a number (-1 when there is no such single column). A
// first row that holds a number or an empty cell is data, no names. Words,
// cells and records of up to NdxMaxLength bytes are read. False after a
// failure, reported.
bool NamesFrom(const char* StrFile, std::size_t NdxMaxLength, TNamesGiven* PtrGiven) {
  bool BlnFailed = false;
  if (NamesNoted(StrFile, NdxMaxLength, PtrGiven, &BlnFailed)) return true;
  if (BlnFailed) return false;
  int IntReason = 0;
  std::unique_ptr<TByteInput> PtrInput = OpenByteInput(StrFile, &IntReason);
  if (PtrInput == nullptr) {
    Fail(std::string("cannot read ") + StrFile + ": " + std::strerror(IntReason));
    return false;
  }
  TCsvReader Reader(PtrInput.get());
  Reader.SetLengthLimit(NdxMaxLength);
  TDelimiter Delimiter;
  std::string StrProblem;
  ChooseDelimiter(nullptr, StrFile, Reader.Start(), '.', &Delimiter, &StrProblem);
  PtrGiven->MbrStrDelimiterNote = DelimiterNote(Delimiter);
  if (Delimiter.MbrBlnBlanks) {
    Reader.SetBlankDelimited();
  } else {
    Reader.SetDelimiter(Delimiter.MbrChrDelimiter);
  }
  int IntRead = Reader.Next();
  if (IntRead != TCsvReader::CSV_RECORD) {
    if (IntRead == TCsvReader::CSV_END) {
      Fail(std::string(StrFile) + ": no first row to take the names from");
    } else if (Reader.MbrIntReason != 0) {
      Fail(std::string("cannot read ") + StrFile + ": " + Reader.ReadProblem());
    } else {
      std::cerr << STR_TOOL << ": " << StrFile << ':' << Reader.Line();
      if (Reader.Column() > 0) std::cerr << ':' << Reader.Column();
      std::cerr << ": " << Reader.MbrStrProblem << std::endl;
      if (Reader.MbrBlnTooLong) std::cerr << STR_TOOL << ": --max-length BYTES reads longer ones" << std::endl;
    }
    return false;
  }
  std::vector<std::string>& DyaStrNames = PtrGiven->MbrDyaStrNames;
  for (const TCsvField& Field : Reader.Fields()) DyaStrNames.emplace_back(TrimmedCell(Field));
  // As import tells a header row: none of its cells is a number or empty.
  for (std::size_t NdxColumn = 0; NdxColumn < DyaStrNames.size(); ++NdxColumn) {
    if (CellKind(DyaStrNames[NdxColumn]) != CELL_TEXT) {
      Fail(std::string(StrFile) + " has no header row to take the names from: its first row is data (column " +
           std::to_string(NdxColumn + 1) + (DyaStrNames[NdxColumn].empty() ? " is empty" : " holds '" + ShownText(DyaStrNames[NdxColumn]) + "'") +
           "); give the names with --names");
      return false;
    }
  }
  if (Reader.Next() == TCsvReader::CSV_RECORD) {
    const std::vector<TCsvField>& DyaFields = Reader.Fields();
    for (std::size_t NdxColumn = 0; NdxColumn < DyaFields.size(); ++NdxColumn) {
      if (CellKind(TrimmedCell(DyaFields[NdxColumn])) != CELL_TEXT) continue;
      if (PtrGiven->MbrNdxLabelAt >= 0) {
        PtrGiven->MbrNdxLabelAt = -1;
        break;
      }
      PtrGiven->MbrNdxLabelAt = static_cast<int>(NdxColumn);
    }
  }
  return true;
}

// A number's text as the destination takes it: with a decimal comma, its
// point a comma.
void DecimalComma(char* PtrFrom, char* PtrTo) { std::replace(PtrFrom, PtrTo, '.', ','); }

// The progress line told by the loader, then by the rows written.
void TellLoadProgress(void* PtrContext, long long LngRows, long long LngBytes) {
  static_cast<TProgressLine*>(PtrContext)->Update(LngBytes, LngRows);
}

// Hands the text gathered on to the destination; false once a write failed.
bool Flush(TSafeOutput& Output, TTextBlock& Text) {
  if (Text.Size() > 0 && Output.Write(Text.Bytes(), static_cast<int>(Text.Size())) != 0) return false;
  Text.Clear();
  return true;
}

// Names looked up as they stand, without a string made for each.
struct TNameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view StrName) const { return std::hash<std::string_view>()(StrName); }
};

// The label names of a labelled file's rows, each once, in the order they
// first come, with each name's column: found by hash, so that many names
// cost no more per name than a few.
struct TLabelNames {
  std::vector<std::string> MbrDyaStrNames;
  std::unordered_map<std::string, int, TNameHash, std::equal_to<>> MbrMapColumnOf;

  int ColumnOf(std::string_view StrName) const {
    const auto It = MbrMapColumnOf.find(StrName);
    return It == MbrMapColumnOf.end() ? -1 : It->second;
  }
  void Add(std::string_view StrName) {
    if (MbrMapColumnOf.find(StrName) != MbrMapColumnOf.end()) return;
    MbrMapColumnOf.emplace(std::string(StrName), static_cast<int>(MbrDyaStrNames.size()));
    MbrDyaStrNames.emplace_back(StrName);
  }
};

// The CSV cells of label names as class values (%XX made bytes again,
// quoted where they need to be), each made once: a mixed set's rows take
// turns among a few, and a run of rows of one class asks for the same.
class TLabelCells {
 public:
  explicit TLabelCells(char ChrDelimiter) : MbrChrDelimiter(ChrDelimiter) {}
  const std::string& CellOf(std::string_view StrName) {
    if (MbrPtrLast != nullptr && MbrPtrLast->first == StrName) return MbrPtrLast->second;
    auto It = MbrMapCells.find(StrName);
    if (It == MbrMapCells.end()) {
      TTextBlock Cell;
      AppendCell(Cell, ClassValueOf(StrName), MbrChrDelimiter);
      It = MbrMapCells.emplace(std::string(StrName), std::string(Cell.Bytes(), Cell.Size())).first;
    }
    MbrPtrLast = &*It;
    return It->second;
  }

 private:
  char MbrChrDelimiter;
  std::unordered_map<std::string, std::string, TNameHash, std::equal_to<>> MbrMapCells;
  const std::pair<const std::string, std::string>* MbrPtrLast = nullptr;
};

}  // namespace

int RunExport(const TExportOptions& Command) {
  if (Command.MbrDyaStrOperands.size() != 2) {
    std::cerr << STR_TOOL << " export: give the data-set file and the CSV destination"
              << (Command.MbrDyaStrOperands.size() > 2 ? " only" : "") << std::endl;
    std::cerr << UsageOf("export") << "Try 'dataset help export' for more information." << std::endl;
    return 1;
  }
  const char* StrFile = Command.MbrDyaStrOperands[0];
  const char* StrDestination = Command.MbrDyaStrOperands[1];
  const bool BlnLabelValues = Command.MbrBlnLabelValues;
  if (Command.MbrStrNames != nullptr && Command.MbrStrNamesFrom != nullptr) {
    return Fail("--names and --names-from exclude each other");
  }
  if (Command.MbrStrLabel != nullptr && Command.MbrStrNamesFrom == nullptr) {
    return Fail("--label names the label column of the file --names-from reads; give --names-from too");
  }
  char ChrDecimal = '.';
  if (Command.MbrStrDecimal != nullptr) {
    if (std::strcmp(Command.MbrStrDecimal, ",") != 0 && std::strcmp(Command.MbrStrDecimal, ".") != 0) {
      return Fail(std::string("the decimal mark '") + Command.MbrStrDecimal + "' is neither '.' nor ','");
    }
    ChrDecimal = Command.MbrStrDecimal[0];
  }
  if (!MaxLengthRefusal(Command.MbrNdxMaxLength).empty()) return Fail("export: " + MaxLengthRefusal(Command.MbrNdxMaxLength));
  TDelimiter Delimiter;
  std::string StrProblem;
  if (!ChooseDelimiter(Command.MbrStrDelimiter, StrDestination, "", ChrDecimal, &Delimiter, &StrProblem)) {
    return Fail(StrProblem);
  }
  if (Delimiter.MbrBlnBlanks) return Fail("export writes one byte between cells: give --delimiter ' ' for a blank");
  const char ChrDelimiter = Delimiter.MbrChrDelimiter;
  // Numbers are written as they stand, never quoted: a byte they may hold
  // would split them into two cells.
  if (std::strchr(STR_NUMBER_BYTES, ChrDelimiter) != nullptr) {
    return Fail(std::string("the delimiter '") + ChrDelimiter +
                "' can stand inside a number as export writes numbers (digits, '.', '+', '-', 'e' and the letters of "
                "inf and nan), where it would split the number in two; choose another, such as ',', ';' or 'tab'");
  }

  // Every destination is made before anything is read; neither the data-set
  // file nor the CSV that names the columns may be it.
  TOutputSet Outputs(STR_TOOL);
  Outputs.AddNamedInput(StrFile, (std::string("the file read (") + StrFile + ")").c_str());
  if (Command.MbrStrNamesFrom != nullptr) {
    Outputs.AddNamedInput(Command.MbrStrNamesFrom, (std::string("the file read (") + Command.MbrStrNamesFrom + ")").c_str());
  }
  const int NdxOutput = Outputs.Add(StrDestination);
  if (NdxOutput < 0) return Outputs.ReportFailure();
  TSafeOutput& Output = Outputs.Output(NdxOutput);
  TProgressLine Line(TProgressLine::ShownFor(Command.MbrIntProgress, Outputs.SharesFileWith(STDERR_FILENO)));

  // The rows: in written form, as the rows come, so that nothing is sized
  // from a header that its file might not hold; for a column per label
  // name, as a data set, whose label values keep every digit the file gives.
  TInputFile In;
  if (!In.Open(StrFile)) return Fail(std::string("cannot read ") + StrFile + ": " + std::strerror(In.Reason()));
  TWrittenRows* PtrRowsLoaded = nullptr;
  Data* PtrDatExpected = nullptr;
  Data* PtrDatGenerated = nullptr;
  int IntStatus = SUCCESS;
  // Every value as the file gives it, whatever it notes: export writes what
  // import read.
  TDataSetLoader Loader;
  Loader.SetWordLimit(static_cast<std::size_t>(Command.MbrNdxMaxLength));
  Loader.SetExactNumbers(true);
  Loader.SetRowProgress(Line.Shown() ? &TellLoadProgress : nullptr, &Line);
  const std::string StrShownFile = std::strcmp(StrFile, "-") == 0 ? std::string("(standard input)") : StrFile;
  Line.Stage("dataset: reading " + StrShownFile, In.ContentSize(), -1);
  try {
    if (BlnLabelValues) {
      IntStatus = Loader.LoadDataSets(In, &PtrDatExpected, &PtrDatGenerated);
    } else {
      IntStatus = Loader.LoadWrittenRows(In, &PtrRowsLoaded, nullptr);
    }
  } catch (const FileTools::Error& Err) {
    delete PtrRowsLoaded;
    delete PtrDatExpected;
    delete PtrDatGenerated;
    Line.Clear();
    ReportFileError(STR_TOOL, StrFile, Err);
    return 1;
  }
  Line.Clear();
  ReportCutNumbers(STR_TOOL, StrFile, Loader.CutNumbers(), Loader.CutLine(), Loader.CutColumn());
  const std::unique_ptr<TWrittenRows> PtrRows(PtrRowsLoaded);
  const std::unique_ptr<Data> PtrDat(PtrDatExpected);
  const std::unique_ptr<Data> PtrDatUnused(PtrDatGenerated);
  if (IntStatus == BAD_FORMAT || PtrDatGenerated != nullptr) {
    return Fail(std::string(StrFile) + ": holds generated outputs; export writes files of inputs and expected "
                                       "outputs or labels");
  }
  // A file without columns holds no data set: its rows have nothing to write.
  Data Nothing(0, 0, 0, false);
  Data& Table = PtrDat != nullptr ? *PtrDat : Nothing;
  // A labelled table's list of slot NdxSlot, or null.
  auto LabelsOf = [&](int NdxSlot) {
    TLabelList* PtrLabels = nullptr;
    if (PtrDat != nullptr && Table.MbrBlnLabelled) Table.GetLabels(NdxSlot, &PtrLabels);
    return static_cast<const TLabelList*>(PtrLabels);
  };
  const int NdxInputs = PtrRows != nullptr ? PtrRows->Inputs() : Table.MbrNdxInputs;
  const int NdxOutputs = PtrRows != nullptr ? PtrRows->Outputs() : Table.MbrNdxOutputs;
  const bool BlnLabelled = PtrRows != nullptr ? PtrRows->Labelled() : Table.MbrBlnLabelled;
  const int NdxRows = PtrRows != nullptr ? PtrRows->Slots() : Table.MbrNdxDataRows;

  // The label names of every row, in the order they first come, for a column each.
  TLabelNames Names;
  for (int NdxSlot = 0; BlnLabelled && BlnLabelValues && NdxSlot < NdxRows; ++NdxSlot) {
    const TLabelList* PtrLabels = LabelsOf(NdxSlot);
    for (int NdxLabel = 0; PtrLabels != nullptr && NdxLabel < PtrLabels->MbrNdxLabels; ++NdxLabel) {
      Names.Add(PtrLabels->MbrDyaLabels[NdxLabel].MbrStrName);
    }
  }
  const std::vector<std::string>& DyaStrLabelNames = Names.MbrDyaStrNames;

  const bool BlnLabelColumn = BlnLabelled && !BlnLabelValues;
  const int NdxNumbers = NdxInputs + NdxOutputs;
  // The columns that names given on the command line or by --names-from name.
  const std::size_t NdxNamed = static_cast<std::size_t>(NdxNumbers) + (BlnLabelColumn ? 1 : 0);
  const std::string StrShape = std::to_string(NdxInputs) + (NdxInputs == 1 ? " input" : " inputs") +
                               (NdxOutputs > 0 ? ", " + std::to_string(NdxOutputs) +
                                                     (NdxOutputs == 1 ? " expected output" : " expected outputs")
                                               : std::string()) +
                               (BlnLabelColumn ? " and a label column" : "");
  // The names: given, taken from a file, or the file's own note of them.
  TNamesGiven Given;
  const char* StrNamesFile = Command.MbrStrNamesFrom;
  if (Command.MbrStrNames != nullptr) {
    Given.MbrDyaStrNames = SplitNames(Command.MbrStrNames);
    if (Given.MbrDyaStrNames.size() != NdxNamed) {
      return Fail("--names gives " + std::to_string(Given.MbrDyaStrNames.size()) +
                  (Given.MbrDyaStrNames.size() == 1 ? " name; " : " names; ") + StrFile + " has " +
                  std::to_string(NdxNamed) + " columns to name (" + StrShape + ")");
    }
  } else if (StrNamesFile != nullptr) {
    if (!NamesFrom(StrNamesFile, static_cast<std::size_t>(Command.MbrNdxMaxLength), &Given)) return 1;
  } else if (Loader.ColumnNames() != nullptr) {
    if (!ReadColumnsNote(Loader.ColumnNames(), &Given.MbrDyaStrNames, &Given.MbrStrLabel, &Given.MbrNdxLabelAt)) {
      Given = TNamesGiven();
    } else {
      Given.MbrBlnNoted = true;
      StrNamesFile = StrFile;
    }
  }
  if (Command.MbrStrNames == nullptr && !Given.MbrDyaStrNames.empty()) {
    // A note names the numbers and the label apart; a CSV's first row names
    // every column at once, the label's among them.
    const std::size_t NdxGiven = Given.MbrDyaStrNames.size() + (Given.MbrBlnNoted && Given.MbrNdxLabelAt >= 0 ? 1 : 0);
    const std::size_t NdxWanted = Given.MbrBlnNoted && !BlnLabelColumn && Given.MbrNdxLabelAt >= 0 ? NdxNamed + 1 : NdxNamed;
    if (NdxGiven != NdxWanted) {
      const std::string StrCount = std::to_string(NdxGiven) + (NdxGiven == 1 ? " column; " : " columns; ");
      if (StrNamesFile == StrFile) {
        // The file's own note does not fit its rows: the generic names.
        std::cerr << STR_TOOL << ": " << StrFile << " notes the names of " << StrCount << "it has " << NdxNamed
                  << " (" << StrShape << "): the columns are named x1.., y1.., label" << std::endl;
        Given = TNamesGiven();
      } else {
        Fail(std::string(StrNamesFile) + " names " + StrCount + StrFile + " has " + std::to_string(NdxNamed) + " (" +
             StrShape + "); give the names with --names");
        if (!Given.MbrStrDelimiterNote.empty()) {
          std::cerr << STR_TOOL << ": " << StrNamesFile << ": " << Given.MbrStrDelimiterNote << std::endl;
        }
        return 1;
      }
    }
  }

  // The columns, in the order they are written, and their names. A row's
  // numbers, inputs then outputs, lead its line in their own order unless
  // the label's place among the names moves them, and are then no entries
  // of the table: a header may promise far more columns than a file without
  // rows shows, and no table is sized from that promise. The table holds the
  // columns after them, or, where the label moves them, every column, as
  // many as names given.
  bool BlnNumbersLead = true;
  std::vector<std::string> DyaStrNames;  // every named column's name, in order; empty: x1.., y1.., label
  std::vector<TColumn> DyaColumns;
  if (!Given.MbrDyaStrNames.empty()) {
    DyaStrNames = Given.MbrDyaStrNames;
    int NdxLabelAt = Given.MbrNdxLabelAt;
    if (Given.MbrBlnNoted && NdxLabelAt >= 0) {
      // The label's name among the others, in its place.
      if (BlnLabelColumn) {
        DyaStrNames.insert(DyaStrNames.begin() + NdxLabelAt, Given.MbrStrLabel);
      } else {
        NdxLabelAt = -1;
      }
    }
    if (BlnLabelColumn) {
      if (Command.MbrStrLabel != nullptr) {
        std::vector<int> DyaNdxLabel;
        if (!NamedColumns(Command.MbrStrLabel, DyaStrNames, static_cast<int>(DyaStrNames.size()), &DyaNdxLabel,
                          &StrProblem)) {
          return Fail(std::string(StrNamesFile) + ": --label: " + StrProblem);
        }
        if (DyaNdxLabel.size() != 1) return Fail("--label names one column, the label column");
        NdxLabelAt = DyaNdxLabel[0];
      }
      if (NdxLabelAt < 0) NdxLabelAt = static_cast<int>(NdxNamed) - 1;
      // The label column goes where the file has it, the others keep their order.
      if (NdxLabelAt < NdxNumbers) {
        BlnNumbersLead = false;
        for (int NdxColumn = 0; NdxColumn < NdxNumbers; ++NdxColumn) {
          const bool BlnInput = NdxColumn < NdxInputs;
          DyaColumns.push_back({BlnInput ? COLUMN_INPUT : COLUMN_OUTPUT, BlnInput ? NdxColumn : NdxColumn - NdxInputs, ""});
        }
        DyaColumns.insert(DyaColumns.begin() + NdxLabelAt, TColumn{COLUMN_LABEL, 0, ""});
        for (std::size_t NdxColumn = 0; NdxColumn < NdxNamed; ++NdxColumn) {
          DyaColumns[NdxColumn].MbrStrName = DyaStrNames[NdxColumn];
        }
      }
    }
  }
  if (BlnNumbersLead && BlnLabelColumn) {
    DyaColumns.push_back({COLUMN_LABEL, 0, DyaStrNames.empty() ? "label" : DyaStrNames.back()});
  }
  for (std::size_t NdxLabel = 0; NdxLabel < DyaStrLabelNames.size(); ++NdxLabel) {
    DyaColumns.push_back({COLUMN_LABEL_VALUE, static_cast<int>(NdxLabel), ClassValueOf(DyaStrLabelNames[NdxLabel])});
  }
  const int NdxLeading = BlnNumbersLead ? NdxNumbers : 0;

  // The header row, then the rows; the text is handed on whenever it has
  // grown large, also within a line of very many columns. No line is longer
  // than the longest record the tools read back (--max-length): a header
  // that promises columns by the billion, without rows, writes no line of
  // gigabytes.
  const char* const StrShownDestination = std::strcmp(StrDestination, "-") == 0 ? "(standard output)" : StrDestination;
  Line.Stage("dataset: writing " + std::string(StrShownDestination), -1, NdxRows);
  TTextBlock Text;
  bool BlnWriteFailed = false;
  long long LngHanded = 0;     // the bytes handed on so far
  long long LngLineStart = 0;  // where the present line began, counted so
  long long LngLine = 1;
  int NdxRowsDone = 0;
  const long long LngLongest = Command.MbrNdxMaxLength;
  // Line LngLine is too long: told, and the writing ends.
  auto TooLong = [&] {
    Line.Clear();
    ReportOutputFailure(STR_TOOL, "write", StrShownDestination,
                        ("line " + std::to_string(LngLine) + " would be longer than " + std::to_string(LngLongest) +
                         " bytes, the longest record the tools read back; --max-length BYTES raises the limit")
                            .c_str());
    BlnWriteFailed = true;
  };
  auto FlushLarge = [&] {
    if (BlnWriteFailed) return false;
    if (LngHanded + static_cast<long long>(Text.Size()) - LngLineStart > LngLongest) {
      TooLong();
      return false;
    }
    if (Text.Size() < NDX_FLUSH) return true;
    LngHanded += static_cast<long long>(Text.Size());
    if (!Flush(Output, Text)) {
      Line.Clear();
      Outputs.ReportFailure();
      BlnWriteFailed = true;
      return false;
    }
    Line.Update(LngHanded, NdxRowsDone);
    return true;
  };
  // Ends a line, checked as FlushLarge checks the text.
  auto EndLine = [&] {
    if (!FlushLarge()) return false;
    Text.Append("\n", 1);
    LngLineStart = LngHanded + static_cast<long long>(Text.Size());
    ++LngLine;
    return true;
  };
  for (int NdxColumn = 0; NdxColumn < NdxLeading && FlushLarge(); ++NdxColumn) {
    if (NdxColumn > 0) Text.Append(&ChrDelimiter, 1);
    if (!DyaStrNames.empty()) {
      AppendCell(Text, DyaStrNames[static_cast<std::size_t>(NdxColumn)], ChrDelimiter);
    } else {
      AppendCell(Text, (NdxColumn < NdxInputs ? "x" + std::to_string(NdxColumn + 1)
                                              : "y" + std::to_string(NdxColumn - NdxInputs + 1)),
                 ChrDelimiter);
    }
  }
  for (std::size_t NdxColumn = 0; NdxColumn < DyaColumns.size() && FlushLarge(); ++NdxColumn) {
    if (NdxColumn > 0 || NdxLeading > 0) Text.Append(&ChrDelimiter, 1);
    AppendCell(Text, DyaColumns[NdxColumn].MbrStrName, ChrDelimiter);
  }
  if (!EndLine()) return 1;
  TLabelCells Cells(ChrDelimiter);
  // A row's numbers in one piece where its text fits the block comfortably.
  const bool BlnWholeRows = PtrRows != nullptr && PtrRows->RowTextRoom() <= NDX_FLUSH;
  const bool BlnDecimalComma = ChrDecimal == ',';
  // The number NdxNumber (inputs, then outputs) of slot NdxSlot, into Text.
  auto AppendNumber = [&](TTextBlock& Text, int NdxSlot, int NdxNumber) {
    char* const PtrAt = Text.Room(TWrittenRows::NDX_NUMBER_TEXT);
    int NdxUsed = 0;
    if (PtrRows != nullptr) {
      NdxUsed = PtrRows->NumberText(NdxSlot, NdxNumber, PtrAt);
    } else {
      // The values as read: each in the fewest digits that give it back.
      const double DblValue = NdxNumber < NdxInputs ? Table.MbrDyaRtpInputs[NdxSlot][NdxNumber]
                                                    : Table.MbrDyaRtpOutputs[NdxSlot][NdxNumber - NdxInputs];
      NdxUsed = TWrittenNumbers::FormatExact(DblValue, PtrAt);
    }
    if (BlnDecimalComma) DecimalComma(PtrAt, PtrAt + NdxUsed);
    Text.Used(static_cast<std::size_t>(NdxUsed));
  };
  // A row's line but its end, into Text; Cells and the row's value of each
  // label name (for the columns per label name) kept from row to row.
  // FunGoOn() is asked between cells (it may hand the text on) and ends the
  // row where it says no: false then.
  auto PutRow = [&](TTextBlock& Text, TLabelCells& Cells, std::vector<double>& DyaDblLabelValues, int NdxSlot,
                    auto FunGoOn) {
    const TLabelList* PtrLabels = LabelsOf(NdxSlot);
    if (!DyaStrLabelNames.empty()) {
      std::fill(DyaDblLabelValues.begin(), DyaDblLabelValues.end(), 0.0);
      for (int NdxLabel = 0; PtrLabels != nullptr && NdxLabel < PtrLabels->MbrNdxLabels; ++NdxLabel) {
        const TLabel& Label = PtrLabels->MbrDyaLabels[NdxLabel];
        DyaDblLabelValues[static_cast<std::size_t>(Names.ColumnOf(Label.MbrStrName))] = Label.MbrDblValue;
      }
    }
    if (NdxLeading > 0 && BlnWholeRows) {
      char* const PtrAt = Text.Room(PtrRows->RowTextRoom());
      const int NdxUsed = PtrRows->NumbersText(NdxSlot, ChrDelimiter, PtrAt);
      if (BlnDecimalComma) DecimalComma(PtrAt, PtrAt + NdxUsed);
      Text.Used(static_cast<std::size_t>(NdxUsed));
    } else {
      for (int NdxNumber = 0; NdxNumber < NdxLeading && FunGoOn(); ++NdxNumber) {
        if (NdxNumber > 0) Text.Append(&ChrDelimiter, 1);
        AppendNumber(Text, NdxSlot, NdxNumber);
      }
    }
    for (std::size_t NdxColumn = 0; NdxColumn < DyaColumns.size() && FunGoOn(); ++NdxColumn) {
      const TColumn& Column = DyaColumns[NdxColumn];
      if (NdxColumn > 0 || NdxLeading > 0) Text.Append(&ChrDelimiter, 1);
      switch (Column.MbrIntKind) {
        case COLUMN_INPUT:
        case COLUMN_OUTPUT:
          AppendNumber(Text, NdxSlot, Column.MbrIntKind == COLUMN_INPUT ? Column.MbrNdxIndex : NdxInputs + Column.MbrNdxIndex);
          break;
        case COLUMN_LABEL: {
          // The row's first label: its class.
          TWrittenRows::TLabels Labels = PtrRows->Labels(NdxSlot);
          const char* StrName = nullptr;
          int NdxLength = 0;
          double DblValue = 0;
          if (Labels.Next(&StrName, &NdxLength, &DblValue)) {
            const std::string& StrCell = Cells.CellOf(std::string_view(StrName, static_cast<std::size_t>(NdxLength)));
            Text.Append(StrCell.data(), StrCell.size());
          }
          break;
        }
        default: {
          char* const PtrAt = Text.Room(TWrittenNumbers::NDX_NUMBER_TEXT);
          const int NdxUsed =
              TWrittenNumbers::FormatExact(DyaDblLabelValues[static_cast<std::size_t>(Column.MbrNdxIndex)], PtrAt);
          if (BlnDecimalComma) DecimalComma(PtrAt, PtrAt + NdxUsed);
          Text.Used(static_cast<std::size_t>(NdxUsed));
          break;
        }
      }
    }
    return FunGoOn();
  };
  const int NdxThreads = Common::Threads();
  if (NdxThreads > 1 && NdxRows > NDX_RANGE_ROWS && NdxLeading > 0 && BlnWholeRows) {
    // Ranges of rows side by side, handed on in order. A row's line is put
    // whole, then measured: the first line too long in file order stops the
    // writing as it stops the writing on one thread.
    if (!FlushLarge()) return 1;
    LngHanded += static_cast<long long>(Text.Size());
    if (!Flush(Output, Text)) {
      Line.Clear();
      return Outputs.ReportFailure();
    }
    struct TRangeEnd {
      std::atomic<int> MbrNdxTooLong{-1};  // the first row of the range whose line is too long
    };
    const int NdxRanges = (NdxRows + NDX_RANGE_ROWS - 1) / NDX_RANGE_ROWS;
    std::vector<TRangeEnd> DyaRangeEnds(static_cast<std::size_t>(NdxRanges));
    int NdxRange = 0;
    const bool BlnWritten = PutInOrder(
        NdxRows, NDX_RANGE_ROWS, NdxThreads,
        [&](TTextBlock& Block, int NdxFirst, int NdxEnd) {
          TLabelCells RangeCells(ChrDelimiter);
          std::vector<double> DyaDblValues(DyaStrLabelNames.size(), 0.0);
          for (int NdxSlot = NdxFirst; NdxSlot < NdxEnd; ++NdxSlot) {
            const std::size_t NdxLineStart = Block.Size();
            PutRow(Block, RangeCells, DyaDblValues, NdxSlot, [] { return true; });
            if (static_cast<long long>(Block.Size() - NdxLineStart) > LngLongest) {
              DyaRangeEnds[static_cast<std::size_t>(NdxFirst / NDX_RANGE_ROWS)].MbrNdxTooLong.store(
                  NdxSlot, std::memory_order_relaxed);
              return;
            }
            Block.Append("\n", 1);
          }
        },
        [&](const TTextBlock& Block) {
          const int NdxTooLong = DyaRangeEnds[static_cast<std::size_t>(NdxRange)].MbrNdxTooLong.load(std::memory_order_relaxed);
          ++NdxRange;
          if (NdxTooLong >= 0) {
            // Slot 0 is on line 2, below the header.
            LngLine = static_cast<long long>(NdxTooLong) + 2;
            TooLong();
            return false;
          }
          if (Block.Size() > 0 && Output.Write(Block.Bytes(), static_cast<int>(Block.Size())) != 0) {
            Line.Clear();
            Outputs.ReportFailure();
            BlnWriteFailed = true;
            return false;
          }
          LngHanded += static_cast<long long>(Block.Size());
          NdxRowsDone = std::min(NdxRows, NdxRowsDone + NDX_RANGE_ROWS);
          Line.Update(LngHanded, NdxRowsDone);
          return true;
        });
    if (!BlnWritten) return 1;
  } else {
    std::vector<double> DyaDblLabelValues(DyaStrLabelNames.size(), 0.0);
    for (int NdxSlot = 0; NdxSlot < NdxRows; ++NdxSlot) {
      if (!PutRow(Text, Cells, DyaDblLabelValues, NdxSlot, FlushLarge)) return 1;
      NdxRowsDone = NdxSlot + 1;
      if (!EndLine() || !FlushLarge()) return 1;
    }
  }
  Line.Clear();
  if (!Flush(Output, Text) || !Outputs.Commit()) return Outputs.ReportFailure();
  const long long LngColumns = static_cast<long long>(NdxLeading) + static_cast<long long>(DyaColumns.size());
  (Outputs.WritesStandardOutput() ? std::cerr : std::cout)
      << StrShownDestination << ": " << NdxRows << (NdxRows == 1 ? " row, " : " rows, ") << LngColumns
      << (LngColumns == 1 ? " column" : " columns") << std::endl;
  return 0;
}

namespace {

// The options, each bound to its member of the record.
constexpr TOption<TExportOptions> DYA_OPTIONS[] = {
    TextOption("--names", &TExportOptions::MbrStrNames),
    TextOption("--names-from", &TExportOptions::MbrStrNamesFrom),
    TextOption("--label", &TExportOptions::MbrStrLabel),
    FlagOption("--label-values", &TExportOptions::MbrBlnLabelValues),
    TextOption("--delimiter", &TExportOptions::MbrStrDelimiter),
    ThreadsOption(&TExportOptions::MbrNdxThreads),
    TextOption("--decimal", &TExportOptions::MbrStrDecimal),
    ChoiceOption("--progress", &TExportOptions::MbrIntProgress, static_cast<int>(TProgressLine::SHOW_ON)),
    ChoiceOption("--quiet", &TExportOptions::MbrIntProgress, static_cast<int>(TProgressLine::SHOW_OFF)),
    CountOption("--max-length", &TExportOptions::MbrNdxMaxLength),
};

int RunExportWords(int NdxWords, char** DyaStrWords) {
  return RunCommand("export", DYA_OPTIONS, NdxWords, DyaStrWords, &RunExport);
}

}  // namespace

constinit const TDatasetCommand COMMAND_EXPORT = {
    "export", "dataset export [options] FILE.dat DESTINATION.csv",
    "Writes a data-set file as CSV: a header row, then one line per row with the\n"
    "inputs, the expected outputs and, for a labelled set, a label column holding\n"
    "each row's first label (its class value, %XX made bytes again). Every number\n"
    "is written as the file gives its value: 15 significant digits where they give\n"
    "it back, else the fewest that do.\n"
    "\n"
    "The columns are named as the file notes them (dataset import notes the names of\n"
    "the table it read, the label column in its place), else x1.., y1.., label.\n"
    "\n"
    "  --names a,b,...      the column names\n"
    "  --names-from FILE    the names of FILE: a class file that notes them (for a mix\n"
    "                       of its class, which notes none), or the CSV file the set\n"
    "                       was imported from, whose first row must name the columns:\n"
    "                       the label column takes its name and place from there (the\n"
    "                       one not holding numbers below it, or the one --label names)\n"
    "  --label COLUMN       with --names-from: the name of the label column\n"
    "  --label-values       a column per label name holding the row's value of that\n"
    "                       label (0 when the row has none), for rows with several\n"
    "  --delimiter C        the byte between cells (default: a tab for .tsv, else ','\n"
    "                       or, with --decimal ',', ';'), no byte a number may hold (a\n"
    "                       digit, . + - e E, or a letter of inf or nan)\n"
    "  --decimal C          the decimal mark of the numbers written: '.' (default) or ','\n"
    "  --progress, --quiet  show the progress line always, or never (default: on a\n"
    "                       terminal)\n"
    "  --max-length BYTES   the longest word of FILE.dat, and cell and record of the\n"
    "                       --names-from file, read (default 67108864, 64 MiB; at\n"
    "                       least 1024)\n"
    "  --threads N          read and write with N threads (default, and 0: every core\n"
    "                       the process may use; 1: one thread); the result is the same\n"
    "                       for every N\n"
    "\n"
    "FILE.dat '-' reads standard input, DESTINATION.csv '-' writes standard output.\n",
    &RunExportWords};
