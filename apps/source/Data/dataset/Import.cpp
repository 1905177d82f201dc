#include "apps/source/Data/dataset/Import.h"

#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Working/DataObject/LabelList.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/FileHandler/RowWriter.h"
#include "Working/FileHandler/WrittenNumbers.h"
#include "apps/source/Data/dataset/ClassNames.h"
#include "apps/source/Data/dataset/CommandLine.h"
#include "apps/source/Data/dataset/CsvColumns.h"
#include "apps/source/Data/dataset/CsvReader.h"
#include "apps/source/Data/shared/Messages.h"
#include "apps/source/Data/shared/OutputSet.h"
#include "apps/source/Data/shared/SafeOutput.h"

namespace {

constexpr const char* STR_TOOL = "dataset";
// A class file's name stays well below the 255 bytes file systems allow.
constexpr std::size_t NDX_NAME_MAX = 200;

// One class file (or the one file without --label): its rows go to the
// library's row writer, which holds them until their count is known and
// then writes the file through the class's destination.
struct TClassFile {
  explicit TClassFile(const std::string& StrName) : MbrStrName(StrName), MbrLabels(StrName.c_str(), 1.0),
                                                    MbrWriter(&TClassFile::Write, this) {}
  TClassFile(const TClassFile&) = delete;
  TClassFile& operator=(const TClassFile&) = delete;

  // TWriteBytes into the destination, once it is added.
  static int Write(void* PtrContext, const char* PtrBytes, int NdxBytes) {
    return static_cast<TClassFile*>(PtrContext)->MbrPtrOutput->Write(PtrBytes, NdxBytes);
  }

  std::string MbrStrName;  // the label name and the file's stem
  TLabelList MbrLabels;    // the one label of each of its rows
  TSafeOutput* MbrPtrOutput = nullptr;
  TRowWriter MbrWriter;
  long long MbrLngRows = 0;
};

int Fail(const std::string& StrMessage) {
  std::cerr << STR_TOOL << ": " << StrMessage << std::endl;
  return 1;
}

class TImporter {
 public:
  TImporter(const char* StrFile, bool BlnSkip) : MbrStrFile(StrFile), MbrBlnSkip(BlnSkip) {}

  // The columns and how each is read; the header's names for messages, and
  // which delimiter the file was read with, where the user did not give it.
  std::vector<std::string> MbrDyaStrNames;
  std::string MbrStrDelimiterNote;
  int MbrNdxColumns = 0;
  std::vector<int> MbrDyaNdxInputs;
  std::vector<int> MbrDyaNdxOutputs;
  int MbrNdxLabel = -1;
  bool MbrBlnHeader = false;

  std::vector<std::unique_ptr<TClassFile>> MbrDyaClasses;
  long long MbrLngSkipped = 0;
  std::string MbrStrFirstSkip;  // where the first row left out was, for the report

  // Sets up the rows once the columns are known: without --label, the one
  // file, written to PtrOutput.
  void Prepare(TSafeOutput* PtrOutput) {
    MbrDyaStrCells.resize(MbrDyaNdxInputs.size() + MbrDyaNdxOutputs.size());
    MbrDyaNdxLengths.resize(MbrDyaStrCells.size());
    if (MbrNdxLabel < 0) {
      MbrDyaClasses.push_back(std::make_unique<TClassFile>(std::string()));
      MbrDyaClasses.back()->MbrPtrOutput = PtrOutput;
      Begin(*MbrDyaClasses.back());
    }
  }

  // One data row; false after a failure that ends the run (reported).
  bool Row(const TCsvField* DyaFields, int NdxFields, long long LngLine) {
    if (NdxFields != MbrNdxColumns) {
      std::cerr << STR_TOOL << ": " << MbrStrFile << ':' << LngLine << ": " << NdxFields
                << (NdxFields == 1 ? " cell" : " cells") << ", but the " << (MbrBlnHeader ? "header row has " : "first row has ")
                << MbrNdxColumns << std::endl;
      std::cerr << STR_TOOL << ": every row needs as many cells as the first; a cell holding the delimiter or a line end "
                   "is put in double quotes" << std::endl;
      TellDelimiter();
      return false;
    }
    TClassFile* PtrClass = nullptr;
    if (MbrNdxLabel >= 0) {
      const std::string_view StrValue = TrimmedCell(DyaFields[MbrNdxLabel]);
      if (StrValue.empty()) return Invalid(LngLine, MbrNdxLabel, StrValue, "is empty: the row has no class");
      PtrClass = ClassOf(StrValue);
      if (PtrClass == nullptr) return false;
    } else {
      PtrClass = MbrDyaClasses.front().get();
    }
    if (PtrClass->MbrLngRows == 2147483647) {
      std::cerr << STR_TOOL << ": " << MbrStrFile << ':' << LngLine
                << ": more rows than one data set holds (2147483647)" << std::endl;
      return false;
    }
    std::size_t NdxCell = 0;
    for (const std::vector<int>* PtrDyaColumns : {&MbrDyaNdxInputs, &MbrDyaNdxOutputs}) {
      for (const int NdxColumn : *PtrDyaColumns) {
        const std::string_view StrCell = TrimmedCell(DyaFields[NdxColumn]);
        MbrDyaStrCells[NdxCell] = StrCell.data();
        MbrDyaNdxLengths[NdxCell] = static_cast<int>(StrCell.size());  // within the reader's limit
        ++NdxCell;
      }
    }
    TRowWriter& Writer = PtrClass->MbrWriter;
    // The writer reads every cell before it adds the row: a row left out
    // adds nothing.
    const int NdxBad = Writer.AddNumberTexts(MbrDyaStrCells.data(), MbrDyaNdxLengths.data(), static_cast<int>(NdxCell));
    if (NdxBad >= 0) {
      const std::size_t NdxAt = static_cast<std::size_t>(NdxBad);
      const int NdxColumn = NdxAt < MbrDyaNdxInputs.size() ? MbrDyaNdxInputs[NdxAt]
                                                           : MbrDyaNdxOutputs[NdxAt - MbrDyaNdxInputs.size()];
      return Invalid(LngLine, NdxColumn, std::string_view(MbrDyaStrCells[NdxAt], static_cast<std::size_t>(MbrDyaNdxLengths[NdxAt])),
                     nullptr);
    }
    Writer.EndRow(MbrNdxLabel >= 0 ? &PtrClass->MbrLabels : nullptr);
    ++PtrClass->MbrLngRows;
    return true;
  }

 private:
  void Begin(TClassFile& Class) {
    Class.MbrWriter.Begin(static_cast<int>(MbrDyaNdxInputs.size()), static_cast<int>(MbrDyaNdxOutputs.size()),
                          MbrNdxLabel >= 0, -1);
  }

  // A cell that is not a number (StrWhat null) or an empty class value:
  // the row is left out with --skip-invalid, else the run ends.
  bool Invalid(long long LngLine, int NdxColumn, std::string_view StrCell, const char* StrWhat) {
    std::ostringstream Place;
    Place << "line " << LngLine << ", " << ColumnName(MbrDyaStrNames, NdxColumn);
    if (StrWhat != nullptr) {
      Place << ' ' << StrWhat;
    } else if (StrCell.empty()) {
      Place << " is empty, not a number";
    } else {
      Place << " holds '" << ShownText(StrCell) << "', not a number";
    }
    if (MbrBlnSkip) {
      if (MbrLngSkipped == 0) MbrStrFirstSkip = Place.str();
      ++MbrLngSkipped;
      return true;
    }
    std::cerr << STR_TOOL << ": " << MbrStrFile << ':' << LngLine << ": " << ColumnName(MbrDyaStrNames, NdxColumn);
    if (StrWhat != nullptr) {
      std::cerr << ' ' << StrWhat << std::endl;
    } else if (StrCell.empty()) {
      std::cerr << " is empty, which is not a number" << std::endl;
    } else {
      std::cerr << " holds '" << ShownText(StrCell) << "', which is not a number" << std::endl;
    }
    std::cerr << STR_TOOL << ": --skip-invalid leaves out such rows; --inputs chooses the columns to read" << std::endl;
    if (StrWhat == nullptr) TellDelimiter();
    return false;
  }

  // Which delimiter the cells were split at, where the user did not say.
  void TellDelimiter() const {
    if (!MbrStrDelimiterNote.empty()) std::cerr << STR_TOOL << ": " << MbrStrDelimiterNote << std::endl;
  }

  TClassFile* ClassOf(std::string_view StrValue) {
    if (MbrPtrLast != nullptr && MbrStrLastValue == StrValue) return MbrPtrLast;
    auto It = MbrDyaClassOf.find(StrValue);
    if (It == MbrDyaClassOf.end()) {
      const std::string StrName = ClassNameOf(StrValue);
      if (StrName.size() > NDX_NAME_MAX) {
        std::cerr << STR_TOOL << ": " << MbrStrFile << ": the class value '" << ShownText(StrValue, 60)
                  << "' is too long to name a file (" << StrName.size() << " bytes as a name)" << std::endl;
        return nullptr;
      }
      MbrDyaClasses.push_back(std::make_unique<TClassFile>(StrName));
      Begin(*MbrDyaClasses.back());
      MbrDyaValues.push_back(std::make_unique<std::string>(StrValue));
      It = MbrDyaClassOf.emplace(std::string_view(*MbrDyaValues.back()), static_cast<int>(MbrDyaClasses.size() - 1)).first;
    }
    MbrPtrLast = MbrDyaClasses[static_cast<std::size_t>(It->second)].get();
    MbrStrLastValue = It->first;
    return MbrPtrLast;
  }

  const char* MbrStrFile;
  bool MbrBlnSkip;
  // The cells of the row being read, as texts, in the writer's order.
  std::vector<const char*> MbrDyaStrCells;
  std::vector<int> MbrDyaNdxLengths;
  // Class values, each kept once; the map's keys point into them.
  std::vector<std::unique_ptr<std::string>> MbrDyaValues;
  std::unordered_map<std::string_view, int> MbrDyaClassOf;
  TClassFile* MbrPtrLast = nullptr;  // the class of the row before, the common next one
  std::string_view MbrStrLastValue;
};

// Reports a failed read or malformed text of the CSV file.
int ReadFailure(const char* StrFile, const TCsvReader& Reader) {
  if (Reader.MbrIntReason != 0) {
    return Fail(std::string("cannot read ") + StrFile + ": " + Reader.ReadProblem());
  }
  std::cerr << STR_TOOL << ": " << StrFile << ':' << Reader.Line();
  if (Reader.Column() > 0) std::cerr << ':' << Reader.Column();
  std::cerr << ": " << Reader.MbrStrProblem << std::endl;
  if (Reader.MbrBlnTooLong) std::cerr << STR_TOOL << ": --max-length BYTES reads longer ones" << std::endl;
  return 1;
}

std::vector<std::string> Texts(const std::vector<TCsvField>& DyaFields) {
  std::vector<std::string> DyaStrTexts;
  DyaStrTexts.reserve(DyaFields.size());
  for (const TCsvField& Field : DyaFields) {
    DyaStrTexts.emplace_back(TrimmedCell(Field));
  }
  return DyaStrTexts;
}

// Whether the first record names the columns: it does when a column holds
// a number in the second record and none in the first; a lone record when
// none of its cells is a number.
bool LooksLikeHeader(const std::vector<TCsvField>& DyaFirst, const std::vector<TCsvField>* PtrDyaSecond) {
  if (PtrDyaSecond == nullptr) {
    for (const TCsvField& Field : DyaFirst) {
      if (IsNumberCell(Field)) return false;
    }
    return true;
  }
  for (std::size_t NdxColumn = 0; NdxColumn < DyaFirst.size() && NdxColumn < PtrDyaSecond->size(); ++NdxColumn) {
    if (!IsNumberCell(DyaFirst[NdxColumn]) && IsNumberCell((*PtrDyaSecond)[NdxColumn])) return true;
  }
  return false;
}

std::string RowsText(long long LngRows) { return std::to_string(LngRows) + (LngRows == 1 ? " row" : " rows"); }

}  // namespace

int RunImport(const TImportOptions& Command) {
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
    return Fail("--label and --outputs exclude each other: labelled rows carry a label in place of outputs");
  }
  if (Command.MbrBlnHeader && Command.MbrBlnNoHeader) return Fail("--header and --no-header exclude each other");
  if (StrLabel != nullptr && std::strcmp(StrDestination, "-") == 0) {
    return Fail("with --label the destination is a folder, one class file per value; '-' cannot hold them");
  }
  if (!MaxLengthRefusal(Command.MbrNdxMaxLength).empty()) return Fail("import: " + MaxLengthRefusal(Command.MbrNdxMaxLength));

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

  int IntReason = 0;
  std::unique_ptr<TByteInput> PtrInput = OpenByteInput(StrFile, &IntReason);
  if (PtrInput == nullptr) return Fail(std::string("cannot read ") + StrFile + ": " + std::strerror(IntReason));
  TCsvReader Reader(PtrInput.get());
  Reader.SetLengthLimit(static_cast<std::size_t>(Command.MbrNdxMaxLength));
  char ChrDelimiter = ',';
  int IntHow = DELIMITER_GIVEN;
  std::string StrProblem;
  if (!ChooseDelimiter(Command.MbrStrDelimiter, StrFile, Reader.Start(), &ChrDelimiter, &StrProblem, &IntHow)) {
    return Fail(StrProblem);
  }
  Reader.SetDelimiter(ChrDelimiter);

  int IntRead = Reader.Next();
  if (IntRead == TCsvReader::CSV_FAILED) return ReadFailure(StrFile, Reader);
  if (IntRead == TCsvReader::CSV_END) return Fail(std::string(StrFile) + ": the file holds no rows");
  const std::vector<std::string> DyaStrFirst = Texts(Reader.Fields());
  std::vector<TCsvField> DyaFirst;
  for (const std::string& StrCell : DyaStrFirst) DyaFirst.push_back({StrCell.data(), StrCell.size()});
  const long long LngFirstLine = Reader.Line();
  IntRead = Reader.Next();
  if (IntRead == TCsvReader::CSV_FAILED) return ReadFailure(StrFile, Reader);

  TImporter Importer(StrFile, Command.MbrBlnSkipInvalid);
  Importer.MbrStrDelimiterNote = DelimiterNote(ChrDelimiter, IntHow);
  Importer.MbrBlnHeader = Command.MbrBlnHeader ||
                          (!Command.MbrBlnNoHeader &&
                           LooksLikeHeader(DyaFirst, IntRead == TCsvReader::CSV_RECORD ? &Reader.Fields() : nullptr));
  Importer.MbrNdxColumns = static_cast<int>(DyaFirst.size());
  if (Importer.MbrBlnHeader) Importer.MbrDyaStrNames = DyaStrFirst;
  const std::vector<std::string>& DyaStrNames = Importer.MbrDyaStrNames;

  // The columns: the label or the outputs, and the inputs (by default every other column).
  std::vector<int> DyaNdxLabel;
  if (StrLabel != nullptr) {
    if (!NamedColumns(StrLabel, DyaStrNames, Importer.MbrNdxColumns, &DyaNdxLabel, &StrProblem)) {
      return Fail(std::string(StrFile) + ": --label: " + StrProblem);
    }
    if (DyaNdxLabel.size() != 1) return Fail("--label names one column, the class column");
    Importer.MbrNdxLabel = DyaNdxLabel[0];
  }
  if (StrOutputs != nullptr &&
      !NamedColumns(StrOutputs, DyaStrNames, Importer.MbrNdxColumns, &Importer.MbrDyaNdxOutputs, &StrProblem)) {
    return Fail(std::string(StrFile) + ": --outputs: " + StrProblem);
  }
  std::vector<bool> DyaBlnTaken(static_cast<std::size_t>(Importer.MbrNdxColumns), false);
  if (Importer.MbrNdxLabel >= 0) DyaBlnTaken[static_cast<std::size_t>(Importer.MbrNdxLabel)] = true;
  for (const int NdxColumn : Importer.MbrDyaNdxOutputs) DyaBlnTaken[static_cast<std::size_t>(NdxColumn)] = true;
  if (StrInputs != nullptr) {
    if (!NamedColumns(StrInputs, DyaStrNames, Importer.MbrNdxColumns, &Importer.MbrDyaNdxInputs, &StrProblem)) {
      return Fail(std::string(StrFile) + ": --inputs: " + StrProblem);
    }
    for (const int NdxColumn : Importer.MbrDyaNdxInputs) {
      if (DyaBlnTaken[static_cast<std::size_t>(NdxColumn)]) {
        return Fail(std::string(StrFile) + ": " + ColumnName(DyaStrNames, NdxColumn) + " is an input and " +
                    (NdxColumn == Importer.MbrNdxLabel ? "the label" : "an output") + " at once");
      }
    }
  } else {
    for (int NdxColumn = 0; NdxColumn < Importer.MbrNdxColumns; ++NdxColumn) {
      if (!DyaBlnTaken[static_cast<std::size_t>(NdxColumn)]) Importer.MbrDyaNdxInputs.push_back(NdxColumn);
    }
  }
  Importer.Prepare(PtrSingle);

  if (!Importer.MbrBlnHeader && !Importer.Row(DyaFirst.data(), static_cast<int>(DyaFirst.size()), LngFirstLine)) {
    return 1;
  }
  while (IntRead == TCsvReader::CSV_RECORD) {
    if (!Importer.Row(Reader.Fields().data(), static_cast<int>(Reader.Fields().size()), Reader.Line())) return 1;
    IntRead = Reader.Next();
  }
  if (IntRead == TCsvReader::CSV_FAILED) return ReadFailure(StrFile, Reader);
  PtrInput.reset();

  if (Importer.MbrLngSkipped > 0) {
    std::cerr << STR_TOOL << ": " << StrFile << ": left out " << RowsText(Importer.MbrLngSkipped)
              << " with a cell that is not a number or an empty class value (the first: " << Importer.MbrStrFirstSkip
              << ")" << std::endl;
  }
  const int NdxInputs = static_cast<int>(Importer.MbrDyaNdxInputs.size());
  if (Importer.MbrNdxLabel < 0) {
    TClassFile& Rows = *Importer.MbrDyaClasses.front();
    if (Rows.MbrWriter.Finish(nullptr) != SUCCESS || !Outputs.Commit()) return Outputs.ReportFailure();
    const bool BlnToStandardOutput = Outputs.WritesStandardOutput();
    (BlnToStandardOutput ? std::cerr : std::cout)
        << (std::strcmp(StrDestination, "-") == 0 ? "(standard output)" : StrDestination) << ": "
        << RowsText(Rows.MbrLngRows) << ", " << NdxInputs << (NdxInputs == 1 ? " input, " : " inputs, ")
        << Importer.MbrDyaNdxOutputs.size()
        << (Importer.MbrDyaNdxOutputs.size() == 1 ? " expected output" : " expected outputs") << std::endl;
    return 0;
  }

  if (Importer.MbrDyaClasses.empty()) {
    return Fail(std::string(StrFile) + ": no rows with a class value to write" +
                (Importer.MbrLngSkipped > 0 ? " (all were left out)" : ""));
  }
  // Each class file in turn: made in the folder, written whole, parked, so
  // that thousands of classes keep few descriptors open.
  for (const auto& PtrClass : Importer.MbrDyaClasses) {
    const int NdxOutput = Outputs.AddInFolder(NdxFolder, (PtrClass->MbrStrName + ".dat").c_str());
    if (NdxOutput < 0) return Outputs.ReportFailure();
    PtrClass->MbrPtrOutput = &Outputs.Output(NdxOutput);
    if (PtrClass->MbrWriter.Finish(nullptr) != SUCCESS || !Outputs.Park(NdxOutput)) return Outputs.ReportFailure();
  }
  if (!Outputs.Commit()) return Outputs.ReportFailure();
  std::string StrFolder = StrDestination;
  if (StrFolder.back() != '/') StrFolder += '/';
  for (const auto& PtrClass : Importer.MbrDyaClasses) {
    std::cout << StrFolder << PtrClass->MbrStrName << ".dat: " << RowsText(PtrClass->MbrLngRows) << ", " << NdxInputs
              << (NdxInputs == 1 ? " input" : " inputs") << std::endl;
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
    TextOption("--delimiter", &TImportOptions::MbrStrDelimiter),
    FlagOption("--header", &TImportOptions::MbrBlnHeader),
    FlagOption("--no-header", &TImportOptions::MbrBlnNoHeader),
    FlagOption("--skip-invalid", &TImportOptions::MbrBlnSkipInvalid),
    CountOption("--max-length", &TImportOptions::MbrNdxMaxLength),
};

int RunImportWords(int NdxWords, char** DyaStrWords) {
  return RunCommand("import", DYA_OPTIONS, NdxWords, DyaStrWords, &RunImport);
}

}  // namespace

constinit const TDatasetCommand COMMAND_IMPORT = {
    "import", "dataset import [options] DATA.csv DESTINATION",
    "Reads a CSV or TSV file with a header row and writes data-set files.\n"
    "\n"
    "With --label COLUMN, DESTINATION is a folder (made when missing) that receives one\n"
    "labelled class file per distinct value of COLUMN, named after the value\n"
    "(malignant.dat; bytes other than letters, digits and _-+. become %XX, as in\n"
    "Iris%20setosa.dat), and a line per class tells its file and rows. Without it,\n"
    "DESTINATION is one data-set file ('-': standard output).\n"
    "\n"
    "  --label COLUMN       the class column: one labelled class file per value\n"
    "  --outputs COLUMNS    numeric expected outputs instead of a label\n"
    "  --inputs COLUMNS     the input columns (default: every other column)\n"
    "  --delimiter C        the byte between cells: a character, or 'tab'\n"
    "                       (default: from the extension, .tsv or .tab a tab, .csv a\n"
    "                       comma; else the most frequent of , tab ; | in the first line)\n"
    "  --header, --no-header  whether the first row names the columns (default: it\n"
    "                       does when a column it names holds a number below it)\n"
    "  --skip-invalid       leave out the rows with a cell that is not a number (or an\n"
    "                       empty class value), and tell how many\n"
    "  --max-length BYTES   the longest cell and the longest record read (default\n"
    "                       67108864, 64 MiB; at least 1024): a longer one is refused\n"
    "\n"
    "COLUMNS is a comma-separated list of names or positions counted from 1.\n"
    "Numbers are read as in data-set files and written with 15 significant digits.\n",
    &RunImportWords};
