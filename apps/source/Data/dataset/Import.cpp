/*
 * Turns a CSV or TSV table into data-set files: one file, or with --label one file per class in a
 * folder. RunImport checks the options, registers the destination and lets TTableRows read the
 * table. TTableRows asks the TClassFiles store for a TClassFile where it needs one, and that
 * object's row writer holds the rows. Only after the whole table is read does Finish send the rows
 * through TClassFile::Write to an output. One Commit at the end then puts the files in place,
 * together with the removal of old class files.
 */
#include "apps/source/Data/dataset/Import.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Working/Common/Threads.h"
#include "Working/DataObject/LabelList.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/FileHandler/RowWriter.h"
#include "apps/source/Data/dataset/ByteInput.h"
#include "apps/source/Data/dataset/CommandLine.h"
#include "apps/source/Data/dataset/TableRows.h"
#include "apps/source/Data/shared/OutputSet.h"
#include "apps/source/Data/shared/Progress.h"
#include "apps/source/Data/shared/SafeOutput.h"

namespace {

constexpr const char* STR_TOOL = "dataset";

// One class file (or the one file without --label): its rows go to the
// library's row writer, which holds them until their count is known and
// then writes the file through the class's destination.
class TClassFile final : public TClassRows {
 public:
  // The writer is given this object's address as its callback context, and the address of
  // MbrLabels for its rows, so a TClassFile must stay where it was made; the store creates it on
  // the heap for that. PtrOutput may still be null here, since no bytes are due before Finish.
  TClassFile(const std::string& StrName, std::string_view StrValue, const TTableShape& Shape, TSafeOutput* PtrOutput)
      : TClassRows(StrName, StrValue), MbrPtrOutput(PtrOutput), MbrLabels(StrName.c_str(), 1.0),
        MbrWriter(&TClassFile::Write, this) {
    // Every value exactly; a NaN is a missing value, an infinity only a
    // number when allowed.
    MbrWriter.SetNumberRules(true, false, Shape.MbrBlnAllowInfinite);
    // The note of column names is given before Begin, and left out when the table has no names to
    // pass on.
    if (!Shape.MbrStrColumnsNote.empty()) MbrWriter.SetColumnNames(Shape.MbrStrColumnsNote.c_str());
    // The number of rows is not known yet, so -1 goes in its place and the rows are held until
    // Finish.
    MbrWriter.Begin(Shape.MbrNdxInputs, Shape.MbrNdxOutputs, Shape.MbrBlnLabelled, -1);
    // Every row of a class carries the class's one label.
    if (Shape.MbrBlnLabelled) MbrWriter.SetRowLabels(&MbrLabels);
  }

  // AddNumberTexts gives a negative value when it took all the cells; the row is closed only then.
  // Otherwise the result goes back to the caller, which can tell from it which cell was refused,
  // and the row is not ended.
  int AddRow(const char* const* DyaStrCells, const int* DyaNdxLengths, int NdxCells) override {
    const int NdxBad = MbrWriter.AddNumberTexts(DyaStrCells, DyaNdxLengths, NdxCells);
    if (NdxBad < 0) MbrWriter.EndRow();
    return NdxBad;
  }
  // Appends the rows another object has gathered for the same class. The cast relies on the store
  // making nothing but TClassFile objects. Only the writer's rows are handled here; MbrLngRows,
  // which the report prints, is not touched.
  void TakeRowsOf(TClassRows& From) override { MbrWriter.AddRowsOf(static_cast<TClassFile&>(From).MbrWriter); }

  // TWriteBytes into the destination, once it is added.
  static int Write(void* PtrContext, const char* PtrBytes, int NdxBytes) {
    // The writer knows a plain function and a context pointer, so the object is recovered from the
    // context. MbrPtrOutput must be set by the time the writer calls this.
    return static_cast<TClassFile*>(PtrContext)->MbrPtrOutput->Write(PtrBytes, NdxBytes);
  }

  // Where Write sends the bytes; not owned. For a labelled class it is null until RunImport has
  // added the class's file to the folder, just before Finish.
  TSafeOutput* MbrPtrOutput;
  TLabelList MbrLabels;  // the one label of each of its rows
  // Declared after MbrLabels, whose address it is given, so that the label list is built before
  // the writer and destroyed after it.
  TRowWriter MbrWriter;
};

// The class files of an import: without --label, the one file, written to
// the destination given.
class TClassFiles final : public TClassStore {
 public:
  explicit TClassFiles(TSafeOutput* PtrSingle) : MbrPtrSingle(PtrSingle) {}
  // A labelled class starts without an output, because the class files are added to the folder
  // only once all classes are known; the file without labels gets the one output that was
  // registered before reading.
  std::unique_ptr<TClassRows> NewClass(const std::string& StrName, std::string_view StrValue,
                                       const TTableShape& Shape) override {
    return std::make_unique<TClassFile>(StrName, StrValue, Shape, Shape.MbrBlnLabelled ? nullptr : MbrPtrSingle);
  }
  // A class file's name stays well below the 255 bytes file systems allow.
  std::size_t NameLimit() const override { return 200; }

 private:
  // Null when --label is given; otherwise it points to an output owned by RunImport's TOutputSet,
  // which has to outlive the store.
  TSafeOutput* MbrPtrSingle;
};

// Clears the progress line first, so that the message does not run on from a half-drawn line.
// Returns 1 for use as the exit status.
int Fail(TProgressLine& Line, const std::string& StrMessage) {
  Line.Clear();
  std::cerr << STR_TOOL << ": " << StrMessage << std::endl;
  return 1;
}

// A class value as the report shows it: control bytes as %XX.
std::string ShownValue(std::string_view StrValue) {
  static constexpr char STR_HEX[] = "0123456789ABCDEF";
  std::string StrShown;
  for (const char ChrByte : StrValue) {
    // The byte is made unsigned before it is compared: where char is signed, the bytes of UTF-8
    // letters are negative and would pass as control bytes below 0x20.
    const unsigned char ChrCode = static_cast<unsigned char>(ChrByte);
    if (ChrCode < 0x20 || ChrCode == 0x7F) {
      StrShown += '%';
      // The high four bits give the first digit and the low four the second: a tab, 0x09, becomes
      // %09, and 0x1F becomes %1F.
      StrShown += STR_HEX[ChrCode >> 4];
      StrShown += STR_HEX[ChrCode & 15];
    } else {
      StrShown += ChrByte;
    }
  }
  return StrShown;
}

std::string RowsText(long long LngRows) { return std::to_string(LngRows) + (LngRows == 1 ? " row" : " rows"); }

}  // namespace

// With no label the work ends in the branch on Table.Label(); what follows that branch deals with
// a folder of class files. A return before Commit leaves the earlier destination files as they
// were.
int RunImport(const TImportOptions& Command) {
  // Fail needs a progress line, but the real one can be made only when the outputs are known; this
  // one, never shown, serves the option checks until then.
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
    // The whole text is compared, not just its first byte, so that "" and ",," are refused and
    // taking character 0 below loses nothing.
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
  // Just one of these two is set below: NdxFolder with --label, PtrSingle without. The rest of the
  // function tells the cases apart in the same way.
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
  // Made after the outputs are registered, because whether the line is shown depends also on
  // whether one of them shares its file with standard error, where progress text would end up
  // among the data.
  TProgressLine Line(TProgressLine::ShownFor(Command.MbrIntProgress, Outputs.SharesFileWith(STDERR_FILENO)));

  int IntReason = 0;
  std::unique_ptr<TByteInput> PtrInput = OpenByteInput(StrFile, &IntReason);
  // A null input comes with the system's error number in IntReason, which strerror puts into
  // words.
  if (PtrInput == nullptr) return Fail(Line, std::string("cannot read ") + StrFile + ": " + std::strerror(IntReason));
  TTableOptions Options;
  Options.MbrStrLabel = StrLabel;
  Options.MbrStrOutputs = StrOutputs;
  Options.MbrStrInputs = StrInputs;
  Options.MbrStrExclude = Command.MbrStrExclude;
  Options.MbrStrDelimiter = Command.MbrStrDelimiter;
  Options.MbrChrDecimal = ChrDecimal;
  Options.MbrNdxSkipLines = Command.MbrNdxSkipLines;
  Options.MbrBlnSkipLines = Command.MbrBlnSkipLines;
  Options.MbrBlnHeader = Command.MbrBlnHeader;
  Options.MbrBlnNoHeader = Command.MbrBlnNoHeader;
  Options.MbrBlnSkipInvalid = Command.MbrBlnSkipInvalid;
  Options.MbrBlnAllowInfinite = Command.MbrBlnAllowInfinite;
  Options.MbrNdxMaxLength = Command.MbrNdxMaxLength;
  // Table calls on Store for its class objects while it reads. Store is declared first and is
  // therefore destroyed after Table.
  TClassFiles Store(PtrSingle);
  TTableRows Table(StrFile, Options, Line, Store);
  // A failed read returns without a further message from here, and without a Commit.
  if (Table.Read(*PtrInput, Common::Threads()) != 0) return 1;
  // The input is finished with and is released before any rows are written out.
  PtrInput.reset();
  const int NdxInputs = static_cast<int>(Table.Inputs().size());
  // A negative label column means a table without classes: its rows are all in the one object that
  // front() returns, whose writer already leads to PtrSingle. Finish has to succeed before Commit
  // is tried; the || stops at the first failure.
  if (Table.Label() < 0) {
    TClassFile& Rows = static_cast<TClassFile&>(*Table.Classes().front());
    if (Rows.MbrWriter.Finish(nullptr) != SUCCESS || !Outputs.Commit()) {
      Line.Clear();
      return Outputs.ReportFailure();
    }
    Line.Clear();
    // When the data itself goes to standard output the summary line moves to standard error, so
    // that a program reading the data does not find the summary in it.
    const bool BlnToStandardOutput = Outputs.WritesStandardOutput();
    (BlnToStandardOutput ? std::cerr : std::cout)
        << (std::strcmp(StrDestination, "-") == 0 ? "(standard output)" : StrDestination) << ": "
        << RowsText(Rows.MbrLngRows) << ", " << NdxInputs << (NdxInputs == 1 ? " input, " : " inputs, ")
        << Table.Outputs().size()
        << (Table.Outputs().size() == 1 ? " expected output" : " expected outputs") << std::endl;
    return 0;
  }

  // A labelled table makes its classes from the values it meets, so there may be none at all, for
  // instance when --skip-invalid left out all the rows.
  if (Table.Classes().empty()) {
    return Fail(Line, std::string(StrFile) + ": no rows with a class value to write" +
                          (Table.RowsSkipped() > 0 ? " (all were left out)" : ""));
  }
  // Class files of the folder that this import does not write would be
  // mixed with its own by "blendrows N folder/*.dat": they go only when told.
  std::vector<std::string> DyaStrStale = Outputs.ListFolder(NdxFolder, ".dat");
  {
    std::vector<std::string> DyaStrWritten;
    // The names get the same ".dat" ending as in the loop that creates the files; if the two
    // differed, a file about to be written would count as a stale one.
    for (const auto& PtrClass : Table.Classes()) DyaStrWritten.push_back(PtrClass->MbrStrName + ".dat");
    std::sort(DyaStrWritten.begin(), DyaStrWritten.end());
    std::vector<std::string> DyaStrOthers;
    // Both lists must be in ascending order for this; the classes' names are sorted just above,
    // while ListFolder's list is used as it comes. With a.dat, b.dat and c.dat in the folder and
    // classes a and c, b.dat is left over.
    std::set_difference(DyaStrStale.begin(), DyaStrStale.end(), DyaStrWritten.begin(), DyaStrWritten.end(),
                        std::back_inserter(DyaStrOthers));
    // From here DyaStrStale holds only the files this import does not write; the refusal, the
    // removal and the report below all use it in that sense.
    DyaStrStale.swap(DyaStrOthers);
  }
  if (!DyaStrStale.empty() && !Command.MbrBlnReplaceClasses) {
    std::string StrNames;
    // At most five names are shown: with 8 stale files the message gives the full number, 8, then
    // five names and ", ...".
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
  // This is reached with a non-empty list only under --replace-classes. The files are handed to
  // Outputs for removal, so that they go along with the Commit of the new ones.
  for (const std::string& StrStale : DyaStrStale) {
    if (!Outputs.RemoveInFolder(NdxFolder, StrStale.c_str())) return Outputs.ReportFailure();
  }
  // Each class file in turn: made in the folder, written whole, parked, so
  // that thousands of classes keep few descriptors open.
  for (const auto& PtrEach : Table.Classes()) {
    TClassFile* const PtrClass = static_cast<TClassFile*>(PtrEach.get());
    const int NdxOutput = Outputs.AddInFolder(NdxFolder, (PtrClass->MbrStrName + ".dat").c_str());
    if (NdxOutput < 0) {
      Line.Clear();
      return Outputs.ReportFailure();
    }
    // Has to be set before Finish, which is what makes the writer call Write and so use this
    // pointer.
    PtrClass->MbrPtrOutput = &Outputs.Output(NdxOutput);
    // Finish writes out all the held rows of this class, and Park then puts the completed output
    // aside before the next class's file is made. A failure in any class ends the import before
    // Commit, so a folder never receives part of the classes.
    if (PtrClass->MbrWriter.Finish(nullptr) != SUCCESS || !Outputs.Park(NdxOutput)) {
      Line.Clear();
      return Outputs.ReportFailure();
    }
  }
  // The new class files and the removals take effect here; the lines on standard output follow
  // only when it has succeeded.
  if (!Outputs.Commit()) {
    Line.Clear();
    return Outputs.ReportFailure();
  }
  Line.Clear();
  std::string StrFolder = StrDestination;
  // A folder given as "out" and one given as "out/" are both reported as "out/name.dat".
  if (StrFolder.back() != '/') StrFolder += '/';
  for (const std::string& StrStale : DyaStrStale) std::cout << StrFolder << StrStale << ": removed" << std::endl;
  for (const auto& PtrClass : Table.Classes()) {
    // MbrStrName is the form of the value used in the file name, while MbrStrValue is the class
    // value itself, which may hold control bytes and so passes through ShownValue before it
    // reaches a terminal.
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
};

// The function the command table points to: RunCommand fills a TImportOptions from the words by
// DYA_OPTIONS and runs RunImport on it.
int RunImportWords(int NdxWords, char** DyaStrWords) {
  return RunCommand("import", DYA_OPTIONS, NdxWords, DyaStrWords, &RunImport);
}

}  // namespace

// Initialized at compile time, as constinit enforces, so its use does not depend on the order in
// which source files are initialized. The usage and help texts are written by hand: an option
// added to DYA_OPTIONS has to be described here as well.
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
