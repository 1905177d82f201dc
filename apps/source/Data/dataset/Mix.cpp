/*
 * Draws a mix of rows from the classes of one CSV table and writes it, with the rows held out or
 * not drawn if asked, as one or two CSV files. RunMix checks the options, adds the destinations,
 * then has TTableRows read the table into TMixClass objects, which keep their numbers in the
 * blocks of TBlockRows. The library plans the draw over row counts alone, and the plan is turned
 * into a list of TSource per output. TCsvOutput then writes the rows in that order from the
 * classes in memory. The outputs are committed only after both are fully written.
 */
#include "apps/source/Data/dataset/Mix.h"

#include <bit>
#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Working/Common/Random.h"
#include "Working/Common/Threads.h"
#include "Working/DataTools/DataManip/DataManip.h"
#include "Working/FileHandler/WrittenRows.h"
#include "apps/source/Data/dataset/ByteInput.h"
#include "apps/source/Data/dataset/ClassNames.h"
#include "apps/source/Data/dataset/CommandLine.h"
#include "apps/source/Data/dataset/CsvColumns.h"
#include "apps/source/Data/dataset/CsvReader.h"
#include "apps/source/Data/dataset/TableRows.h"
#include "apps/source/Data/dataset/TextBlock.h"
#include "apps/source/Data/shared/CommandKit.h"
#include "apps/source/Data/shared/Messages.h"
#include "apps/source/Data/shared/OutputSet.h"
#include "apps/source/Data/shared/RowCounts.h"
#include "apps/source/Data/shared/SafeOutput.h"

namespace {

constexpr const char* STR_TOOL = "dataset";
// The text gathered before it is handed on to a destination.
constexpr std::size_t NDX_FLUSH = 1 << 20;

// Returns the exit status 1, so that a caller can report and leave in one statement.
int Fail(const std::string& StrMessage) {
  std::cerr << STR_TOOL << ": " << StrMessage << std::endl;
  return 1;
}

std::string RowsText(long long LngRows) { return std::to_string(LngRows) + (LngRows == 1 ? " row" : " rows"); }

// Rows in written form that come one by one, in blocks made as they come:
// 64 rows first (a table of many small classes, or of a column taken for
// the classes by mistake, holds little), each next block twice the one
// before up to 65536 rows,
// so that a class holds at most one block's room more than its rows (a
// single table grown by doubling would hold up to twice them), and nothing
// is ever copied to grow.
class TBlockRows {
 public:
  explicit TBlockRows(int NdxInputs) : MbrNdxInputs(NdxInputs) {}

  // The block and the slot (*PtrNdxSlot) of row NdxRow, which has room.
  const TWrittenRows& At(int NdxRow, int* PtrNdxSlot) const {
    return *MbrDyaPtrBlocks[BlockOf(NdxRow, PtrNdxSlot)];
  }
  // Room for row NdxRow, the row after the last that has room: its block,
  // made when the row is its first, and its slot. Throws std::bad_alloc.
  TWrittenRows& Room(int NdxRow, int* PtrNdxSlot) {
    // Rows must be asked for without gaps: at most one block is added a call, so a row further on
    // than the next new block would index past the vector. Asking again for the same row gives the
    // same slot, which AddRow relies on to write over a refused row.
    const std::size_t NdxBlock = BlockOf(NdxRow, PtrNdxSlot);
    if (NdxBlock == MbrDyaPtrBlocks.size()) {
      // Block 0 holds 1 << 6 = 64 rows and block 9 holds 1 << 15 = 32768; from block 10 on each
      // holds 65536.
      const int NdxSize = NdxBlock < NDX_SMALL_BLOCKS ? 1 << (NDX_FIRST_BITS + static_cast<int>(NdxBlock)) : NDX_LARGEST;
      MbrDyaPtrBlocks.push_back(std::make_unique<TWrittenRows>(NdxSize, MbrNdxInputs, 0, false));
    }
    return *MbrDyaPtrBlocks[NdxBlock];
  }

 private:
  static constexpr int NDX_FIRST_BITS = 6;
  static constexpr int NDX_SMALL_BLOCKS = 10;  // of 64 .. 32768 rows
  // The rows the doubling blocks hold together: 64 times (1024 - 1), or 65472. BlockOf switches to
  // plain division from that row on.
  static constexpr int NDX_SMALL_ROWS = ((1 << NDX_SMALL_BLOCKS) - 1) << NDX_FIRST_BITS;
  static constexpr int NDX_LARGEST = 1 << (NDX_FIRST_BITS + NDX_SMALL_BLOCKS);

  // Finds a row's block without a search, since blocks 0 to b - 1 hold 64 * (2^b - 1) rows
  // together. Row 200 gives 200 >> 6 = 3, plus 1 is 4, whose bit width 3 makes it block 2; 192
  // rows come before that block, so the slot is 8.
  static std::size_t BlockOf(int NdxRow, int* PtrNdxSlot) {
    if (NdxRow < NDX_SMALL_ROWS) {
      const int NdxBlock = static_cast<int>(std::bit_width(static_cast<unsigned>((NdxRow >> NDX_FIRST_BITS) + 1))) - 1;
      *PtrNdxSlot = NdxRow - (((1 << NdxBlock) - 1) << NDX_FIRST_BITS);
      return static_cast<std::size_t>(NdxBlock);
    }
    *PtrNdxSlot = (NdxRow - NDX_SMALL_ROWS) % NDX_LARGEST;
    // Past the doubling blocks the size is constant. Row 65472 is slot 0 of block 10, and row
    // 131008, which is 65536 rows later, is slot 0 of block 11.
    return static_cast<std::size_t>(NDX_SMALL_BLOCKS + (NdxRow - NDX_SMALL_ROWS) / NDX_LARGEST);
  }

  int MbrNdxInputs;
  // Held by pointer, so a block stays where it is when the vector grows, and references given out
  // by At and Room remain good.
  std::vector<std::unique_ptr<TWrittenRows>> MbrDyaPtrBlocks;
};

// One class of the table: its rows in written form, in the table's order.
class TMixClass final : public TClassRows {
 public:
  TMixClass(const std::string& StrName, std::string_view StrValue, const TTableShape& Shape)
      : TClassRows(StrName, StrValue), MbrRows(Shape.MbrNdxInputs), MbrNdxNumbers(Shape.MbrNdxInputs),
        MbrBlnInfinities(Shape.MbrBlnAllowInfinite) {}

  // Read under import's number rules: a NaN is a missing value, an infinity
  // a number only when allowed. A row left out is written over by the next.
  int AddRow(const char* const* DyaStrCells, const int* DyaNdxLengths, int) override {
    int NdxSlot = 0;
    // The row goes to the place after the rows counted so far. MbrLngRows is not advanced here, so
    // a row that is not counted afterwards leaves its place to the next one.
    TWrittenRows& Rows = MbrRows.Room(static_cast<int>(MbrLngRows), &NdxSlot);
    return Rows.SetNumberTexts(NdxSlot, DyaStrCells, DyaNdxLengths, false, MbrBlnInfinities);
  }
  // Appends the rows of another piece of the same class, in their order. The count of this class
  // is read but not changed here, so it must still be the count before the append while the loop
  // runs.
  void TakeRowsOf(TClassRows& From) override {
    // The cast holds because TMixClasses makes nothing but TMixClass objects; a class from another
    // store must not be passed.
    const TMixClass& Piece = static_cast<const TMixClass&>(From);
    for (long long LngRow = 0; LngRow < Piece.MbrLngRows; ++LngRow) {
      int NdxFrom = 0;
      int NdxTo = 0;
      const TWrittenRows& FromRows = Piece.MbrRows.At(static_cast<int>(LngRow), &NdxFrom);
      // With 100 rows here and 30 in the piece, the piece's rows go to rows 100 to 129. Row 0 of
      // the piece is slot 0 of block 0, but row 100 is slot 36 of block 1, so the blocks do not
      // line up and the rows are copied one at a time.
      TWrittenRows& ToRows = MbrRows.Room(static_cast<int>(MbrLngRows + LngRow), &NdxTo);
      // The numbers are copied in their stored form, so no text is read a second time and no digit
      // can change.
      std::memcpy(ToRows.Row(NdxTo), FromRows.Row(NdxFrom), MbrNdxNumbers * sizeof(unsigned long long));
    }
  }

  int Rows() const { return static_cast<int>(MbrLngRows); }
  const TWrittenRows& At(int NdxRow, int* PtrNdxSlot) const { return MbrRows.At(NdxRow, PtrNdxSlot); }

 private:
  TBlockRows MbrRows;
  // The numbers in a row, as the size type that the copy in TakeRowsOf multiplies by.
  std::size_t MbrNdxNumbers;
  bool MbrBlnInfinities;
};

// The classes of a mix, each in memory.
class TMixClasses final : public TClassStore {
 public:
  std::unique_ptr<TClassRows> NewClass(const std::string& StrName, std::string_view StrValue,
                                       const TTableShape& Shape) override {
    return std::make_unique<TMixClass>(StrName, StrValue, Shape);
  }
};

// Where a row of the output comes from: its class and its row there.
struct TSource {
  int MbrNdxClass;
  int MbrNdxRow;
};

// One CSV output: its columns (the label's place among them) and its text
// on the way to its destination.
class TCsvOutput {
 public:
  // Keeps a reference to the output, which must outlive this object. Nothing is written on
  // destruction, so the user must end with Flush.
  TCsvOutput(TSafeOutput& Output, char ChrDelimiter, int NdxLabelAt, int NdxNumbers)
      : MbrOutput(Output), MbrChrDelimiter(ChrDelimiter), MbrNdxLabelAt(NdxLabelAt), MbrNdxNumbers(NdxNumbers) {}

  // Only gathers the text, so it has no failure to tell; a write that fails shows up in a later
  // Row or Flush.
  bool Header(const std::vector<std::string>& DyaStrNames) {
    for (std::size_t NdxColumn = 0; NdxColumn < DyaStrNames.size(); ++NdxColumn) {
      if (NdxColumn > 0) MbrText.Append(&MbrChrDelimiter, 1);
      AppendCell(MbrText, DyaStrNames[NdxColumn], MbrChrDelimiter);
    }
    MbrText.Append("\n", 1);
    return true;
  }

  // A row: its numbers around its class's cell, as export lays them out.
  bool Row(const TWrittenRows& Rows, int NdxRow, const std::string& StrLabelCell) {
    // With the label last, the numbers form one unbroken run and are written by a single call
    // instead of one call per number.
    if (MbrNdxLabelAt == MbrNdxNumbers) {
      // Room reserves the most a row can take, and Used then counts only the bytes really written.
      char* const PtrAt = MbrText.Room(Rows.RowTextRoom() + 1);
      const std::size_t NdxBytes = static_cast<std::size_t>(Rows.NumbersText(NdxRow, MbrChrDelimiter, PtrAt));
      MbrText.Used(NdxBytes);
      // Parts the numbers from the label cell. A table without input columns gets no delimiter,
      // and its row is the label cell alone.
      if (NdxBytes > 0 || MbrNdxNumbers > 0) MbrText.Append(&MbrChrDelimiter, 1);
    } else {
      for (int NdxColumn = 0; NdxColumn < MbrNdxNumbers; ++NdxColumn) {
        // The label cell goes in before the number that has its index. With three numbers and the
        // label at 1 the row is n0, label, n1, n2: the loop writes n0, then the label and n1, then
        // n2 with no delimiter after it.
        if (NdxColumn == MbrNdxLabelAt) {
          MbrText.Append(StrLabelCell.data(), StrLabelCell.size());
          MbrText.Append(&MbrChrDelimiter, 1);
        }
        char* const PtrAt = MbrText.Room(TWrittenRows::NDX_NUMBER_TEXT);
        MbrText.Used(static_cast<std::size_t>(Rows.NumberText(NdxRow, NdxColumn, PtrAt)));
        if (NdxColumn + 1 < MbrNdxNumbers) MbrText.Append(&MbrChrDelimiter, 1);
      }
      // The label is already in the row here, so the row ends now; going on would write the cell a
      // second time.
      if (MbrNdxLabelAt < MbrNdxNumbers) {
        MbrText.Append("\n", 1);
        // The text is handed on once it reaches NDX_FLUSH, 1 MiB, so the memory used does not grow
        // with the number of rows.
        return MbrText.Size() < NDX_FLUSH || Flush();
      }
    }
    MbrText.Append(StrLabelCell.data(), StrLabelCell.size());
    MbrText.Append("\n", 1);
    return MbrText.Size() < NDX_FLUSH || Flush();
  }

  // An output that gathered nothing is not written to. On a failure the text is kept and false
  // goes up to RunMix, which reports through the output set.
  bool Flush() {
    if (MbrText.Size() > 0 && MbrOutput.Write(MbrText.Bytes(), static_cast<int>(MbrText.Size())) != 0) return false;
    MbrText.Clear();
    return true;
  }

 private:
  TSafeOutput& MbrOutput;
  char MbrChrDelimiter;
  int MbrNdxLabelAt;  // the label's column among the output's, MbrNdxNumbers when last
  int MbrNdxNumbers;
  TTextBlock MbrText;
};

// A count of the command line, or the problem with it.
bool ReadCount(const char* StrOption, const char* StrWord, bool BlnOversample, bool BlnHeldOut, TRowCount* PtrCount,
               std::string* PtrStrProblem) {
  const int IntRead = ParseRowCount(StrWord, PtrCount);
  if (IntRead != COUNT_OK) {
    *PtrStrProblem = std::string("mix: ") + StrOption + " must be " + RowCountProblem(StrWord, IntRead);
    return false;
  }
  // Rows held out can never be repeated, so such a count is refused for them even with
  // --oversample; for the rows drawn it is refused only without that option. This needs no look at
  // the table, so the user hears of it before a long read.
  if (AsksBeyondEveryClass(*PtrCount) && (BlnHeldOut || !BlnOversample)) {
    *PtrStrProblem = std::string("mix: ") + StrOption + " " + StrWord +
                     (BlnHeldOut ? " asks for more rows than a class holds; the rows held out are each held out once"
                                 : " asks for more rows than a class holds: --oversample draws rows again to make up the "
                                   "count");
    return false;
  }
  return true;
}

// A refusal of the mix in the table's terms.
std::string RefusalText(const TDataManip::TMixRefusal& Refusal, const std::vector<const TMixClass*>& DyaClasses,
                        const std::vector<int>& DyaNdxHeldOut, bool BlnOversample) {
  const auto ClassText = [&](int NdxClass) {
    return "class '" + DyaClasses[static_cast<std::size_t>(NdxClass)]->MbrStrValue + "' has " +
           RowsText(DyaClasses[static_cast<std::size_t>(NdxClass)]->Rows());
  };
  switch (Refusal.MbrIntRule) {
    case TDataManip::MIX_TOO_FEW_CLASSES:
      return "mix: the table has " + std::to_string(Refusal.MbrLngCount) + " class; a mix takes at least 2";
    case TDataManip::MIX_INSUFFICIENT_HELD_OUT:
      return "mix: " + ClassText(Refusal.MbrNdxClass) + "; " + std::to_string(Refusal.MbrLngCount) +
             " were to be held out";
    case TDataManip::MIX_INVALID_ROWS:
    case TDataManip::MIX_INSUFFICIENT_ROWS: {
      // Tells the rows left as well when some were held out, since the draw is made from those.
      // For 50 rows, 10 held out and 45 asked for, the text says 50 rows, 40 left after 10 held
      // out, and 45 asked for.
      const int NdxHeldOut = DyaNdxHeldOut[static_cast<std::size_t>(Refusal.MbrNdxClass)];
      return "mix: " + ClassText(Refusal.MbrNdxClass) +
             (NdxHeldOut > 0 ? " (" + std::to_string(DyaClasses[static_cast<std::size_t>(Refusal.MbrNdxClass)]->Rows() - NdxHeldOut) +
                                   " left after " + std::to_string(NdxHeldOut) + " held out)"
                             : std::string()) +
             "; " + std::to_string(Refusal.MbrLngCount) + (Refusal.MbrLngCount == 1 ? " was" : " were") + " asked for" +
             (BlnOversample ? ", and none are left to draw again" : " (--oversample draws rows again)");
    }
    // Takes in MIX_TOO_MANY_ROWS, which RunMix sets with class -1. No class may be looked up by
    // the refusal's index in this branch.
    default:
      return "mix: the counts add up to " + std::to_string(Refusal.MbrLngCount) +
             " rows, more than one data set holds (2147483647)";
  }
}

}  // namespace

// The steps depend on their order: options are refused before a destination is made, counts are
// settled only once the classes are known, and the random state is seeded right before the plan.
int RunMix(const TMixOptions& Command) {
  const std::size_t NdxOperands = Command.MbrDyaStrOperands.size();
  if (NdxOperands < 2 || NdxOperands > 3) {
    std::cerr << STR_TOOL << " mix: give the CSV file, the CSV of the mix and, for the rows not drawn, a second CSV"
              << std::endl;
    std::cerr << UsageOf("mix") << "Try 'dataset help mix' for more information." << std::endl;
    return 1;
  }
  const auto TimStart = std::chrono::steady_clock::now();
  const char* StrFile = Command.MbrDyaStrOperands[0];
  const char* StrTrain = Command.MbrDyaStrOperands[1];
  const char* StrTest = NdxOperands == 3 ? Command.MbrDyaStrOperands[2] : nullptr;
  if (Command.MbrStrLabel == nullptr) return Fail("mix: --label COLUMN names the class column, which the mix draws by");
  if (Command.MbrBlnHeader && Command.MbrBlnNoHeader) return Fail("--header and --no-header exclude each other");
  // Without a second CSV the rows held out would be in no output at all.
  if (Command.MbrStrHoldOut != nullptr && StrTest == nullptr) {
    return Fail("mix: --hold-out needs a second CSV after the mix's, where the rows held out go");
  }
  std::string StrProblem;
  // The count used when --rows is not given: the smallest class's rows, or with --oversample the
  // largest's. ReadCount replaces it otherwise.
  TRowCount Count{Command.MbrBlnOversample ? ROWS_MAX : ROWS_MIN, 0};
  if (Command.MbrStrRows != nullptr &&
      !ReadCount("--rows", Command.MbrStrRows, Command.MbrBlnOversample, false, &Count, &StrProblem)) {
    return Fail(StrProblem);
  }
  // Filled only with --hold-out, and passed on below only under that same condition.
  TRowCount HeldOut;
  if (Command.MbrStrHoldOut != nullptr &&
      !ReadCount("--hold-out", Command.MbrStrHoldOut, Command.MbrBlnOversample, true, &HeldOut, &StrProblem)) {
    return Fail(StrProblem);
  }
  // Each CSV written takes the delimiter its name stands for, as export's.
  TDelimiter TrainDelimiter;
  TDelimiter TestDelimiter;
  // The null pointer stands where a delimiter given by the user would go: --delimiter speaks of
  // the table read, not of the files written.
  ChooseDelimiter(nullptr, StrTrain, "", '.', &TrainDelimiter, &StrProblem);
  if (StrTest != nullptr) ChooseDelimiter(nullptr, StrTest, "", '.', &TestDelimiter, &StrProblem);
  const char ChrTrainDelimiter = TrainDelimiter.MbrChrDelimiter;
  const char ChrTestDelimiter = TestDelimiter.MbrChrDelimiter;
  // Settled once, so the seed told with --verbose is the one that is used, also when the system
  // supplied it.
  const unsigned int IntSeed = Command.MbrBlnSeeded ? Command.MbrIntSeed : SystemSeed();
  if (!MaxLengthRefusal(Command.MbrNdxMaxLength).empty()) return Fail("mix: " + MaxLengthRefusal(Command.MbrNdxMaxLength));
  char ChrDecimal = '.';
  if (Command.MbrStrDecimal != nullptr) {
    // Whole words are compared, so a longer word that merely begins with a comma or a point is
    // refused too.
    if (std::strcmp(Command.MbrStrDecimal, ",") != 0 && std::strcmp(Command.MbrStrDecimal, ".") != 0) {
      return Fail(std::string("the decimal mark '") + Command.MbrStrDecimal + "' is neither '.' nor ','");
    }
    ChrDecimal = Command.MbrStrDecimal[0];
  }

  // Both destinations are made before the table is read, and replaced
  // together; the table is neither of them.
  TOutputSet Outputs(STR_TOOL);
  Outputs.AddNamedInput(StrFile, (std::string("the file read (") + StrFile + ")").c_str());
  if (Outputs.Add(StrTrain) < 0) return Outputs.ReportFailure();
  if (StrTest != nullptr) {
    const bool BlnTrainOnStandardOutput = Outputs.WritesStandardOutput();
    if (Outputs.Add(StrTest) < 0) return Outputs.ReportFailure();
    if (BlnTrainOnStandardOutput && Outputs.WritesStandardOutput()) {
      return Fail("mix: both CSV files would go to standard output, as one: name a file for one of them");
    }
  }
  // When a CSV goes to standard output, the closing report moves to standard error, so that it
  // does not end up among the rows.
  std::ostream& Report = Outputs.WritesStandardOutput() ? std::cerr : std::cout;

  // The table, read as import reads it.
  int IntReason = 0;
  std::unique_ptr<TByteInput> PtrInput = OpenByteInput(StrFile, &IntReason);
  if (PtrInput == nullptr) return Fail(std::string("cannot read ") + StrFile + ": " + std::strerror(IntReason));
  TTableOptions Options;
  Options.MbrStrLabel = Command.MbrStrLabel;
  Options.MbrStrInputs = Command.MbrStrInputs;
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
  TProgressLine Quiet(false);
  TMixClasses Store;
  TTableRows Table(StrFile, Options, Quiet, Store);
  if (Table.Read(*PtrInput, Common::Threads()) != 0) return 1;
  // The rows are in memory by now, so the input is given up before the plan and the output texts
  // take their room.
  PtrInput.reset();
  const std::vector<std::string>& DyaStrNames = Table.Names();
  const std::vector<int>& DyaNdxInputs = Table.Inputs();
  const int NdxLabel = Table.Label();
  // The inputs are the table's other columns in its order: the label keeps
  // its place among them.
  bool BlnInputsInPlace = static_cast<int>(DyaNdxInputs.size()) == Table.Columns() - 1;
  for (std::size_t NdxInput = 0; BlnInputsInPlace && NdxInput < DyaNdxInputs.size(); ++NdxInput) {
    // The column this input would have if only the label were missing from the row. With four
    // columns and the label at 1, inputs 0, 1 and 2 must be columns 0, 2 and 3; another order, or
    // a column left out, makes the test false and puts the label last.
    const int NdxColumn = static_cast<int>(NdxInput) + (static_cast<int>(NdxInput) >= NdxLabel ? 1 : 0);
    BlnInputsInPlace = DyaNdxInputs[NdxInput] == NdxColumn;
  }
  std::vector<const TMixClass*> DyaClasses;
  // The pointers are borrowed from Table, which must live until the last row is written. Their
  // order gives the class numbers used in the counts, the plan and the sources below.
  for (const std::unique_ptr<TClassRows>& PtrClass : Table.Classes()) {
    DyaClasses.push_back(static_cast<const TMixClass*>(PtrClass.get()));
  }
  if (DyaClasses.empty()) {
    return Fail(std::string(StrFile) + ": no rows with a class value to write" +
                (Table.RowsSkipped() > 0 ? " (all were left out)" : ""));
  }

  // The counts, and the mix's draws: the library's, as blendrows makes them
  // of the class files import writes.
  const int NdxClasses = static_cast<int>(DyaClasses.size());
  const int NdxInputs = static_cast<int>(DyaNdxInputs.size());
  std::vector<int> DyaNdxHeld;
  std::vector<TDataManip::TMixClass> DyaMixClasses;
  for (const TMixClass* PtrClass : DyaClasses) {
    DyaNdxHeld.push_back(PtrClass->Rows());
    DyaMixClasses.push_back({true, PtrClass->Rows(), NdxInputs, 0});
  }
  std::vector<int> DyaNdxHeldOut(static_cast<std::size_t>(NdxClasses), 0);
  std::vector<int> DyaNdxRows(static_cast<std::size_t>(NdxClasses), 0);
  const std::vector<TRowCount> DyaCounts(static_cast<std::size_t>(NdxClasses), Count);
  // Turns the counts into numbers of rows for each class, filling DyaNdxHeldOut and DyaNdxRows.
  // The total comes back as long long, since the sum over many classes can pass the range of int.
  const long long LngAsked = ResolveRowCounts(NdxClasses, DyaNdxHeld.data(), DyaCounts.data(),
                                              Command.MbrStrHoldOut != nullptr ? &HeldOut : nullptr, DyaNdxHeldOut.data(),
                                              DyaNdxRows.data());
  TDataManip::TMixOptions MixOptions;
  MixOptions.MbrBlnOversample = Command.MbrBlnOversample;
  if (StrTest != nullptr) {
    // With --hold-out the second CSV gets the rows held out; without it, the rows that were not
    // drawn.
    MixOptions.MbrIntRest = Command.MbrStrHoldOut != nullptr ? TDataManip::REST_HELD_OUT : TDataManip::REST_UNDRAWN;
    if (Command.MbrStrHoldOut != nullptr) MixOptions.MbrDyaNdxHeldOut = DyaNdxHeldOut.data();
  }
  TDataManip::TMixRefusal Refusal = TDataManip::ExamineMix(NdxClasses, DyaMixClasses.data(), DyaNdxRows.data(), MixOptions);
  // Output places are int. Three classes of 1000000000 rows each ask for 3000000000, above
  // 2147483647, and are refused here before anything is sized by them. A refusal already found
  // keeps its own message.
  if (Refusal.MbrIntRule == TDataManip::MIX_ACCEPTED && LngAsked > INT_MAX) {
    Refusal = {TDataManip::MIX_TOO_MANY_ROWS, -1, LngAsked};
  }
  if (Refusal.MbrIntRule != TDataManip::MIX_ACCEPTED) {
    return Fail(RefusalText(Refusal, DyaClasses, DyaNdxHeldOut, Command.MbrBlnOversample));
  }
  if (Command.MbrBlnVerbose) {
    std::cerr << STR_TOOL << ": mix: seed " << IntSeed;
    if (!Command.MbrBlnSeeded) std::cerr << " (from the system; --seed " << IntSeed << " makes this mix again)";
    std::cerr << std::endl;
  }
  // PlanMix is given no seed and draws from the shared random state. A draw added between these
  // two calls would change the mix that a given seed makes.
  Common::SeedRandom(IntSeed);
  std::vector<std::vector<int>> DyaDyaNdxSlots(static_cast<std::size_t>(NdxClasses));
  std::vector<std::vector<int>> DyaDyaNdxAgain(static_cast<std::size_t>(NdxClasses));
  std::vector<int*> DyaPtrSlots;
  std::vector<int*> DyaPtrAgain;
  for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    const std::size_t NdxAt = static_cast<std::size_t>(NdxClass);
    // One entry for each row of the class, where the plan notes what becomes of that row.
    DyaDyaNdxSlots[NdxAt].resize(static_cast<std::size_t>(DyaNdxHeld[NdxAt]));
    // Two numbers for each row drawn again, meaning the rows asked for beyond those left. With 100
    // rows, 20 held out and 110 asked for, 30 are drawn again and 60 entries are needed; a class
    // asked for less than it has gets none.
    DyaDyaNdxAgain[NdxAt].resize(2 * static_cast<std::size_t>(std::max(0, DyaNdxRows[NdxAt] - (DyaNdxHeld[NdxAt] - DyaNdxHeldOut[NdxAt]))));
    // The pointers stay good because the inner vectors are not resized between here and the plan.
    DyaPtrSlots.push_back(DyaDyaNdxSlots[NdxAt].data());
    DyaPtrAgain.push_back(DyaDyaNdxAgain[NdxAt].data());
  }
  int NdxRest = 0;
  const int NdxMix = TDataManip::PlanMix(NdxClasses, DyaMixClasses.data(), DyaNdxRows.data(), MixOptions, DyaPtrSlots.data(),
                                         DyaPtrAgain.data(), &NdxRest);
  // Where each row of the outputs comes from, class by class, the plan's
  // slots given up as they are read.
  std::vector<TSource> DyaMixFrom(static_cast<std::size_t>(NdxMix));
  std::vector<TSource> DyaRestFrom(static_cast<std::size_t>(NdxRest));
  for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    std::vector<int>& DyaNdxSlots = DyaDyaNdxSlots[static_cast<std::size_t>(NdxClass)];
    for (std::size_t NdxRow = 0; NdxRow < DyaNdxSlots.size(); ++NdxRow) {
      const int NdxSlot = DyaNdxSlots[NdxRow];
      // An entry of 0 or more is the row's place in the mix. An entry of -2 or less is its place
      // in the second output, counted downward: -2 is place 0 and -5 is place 3. The value -1
      // matches neither test, and such a row goes nowhere.
      if (NdxSlot >= 0) DyaMixFrom[static_cast<std::size_t>(NdxSlot)] = {NdxClass, static_cast<int>(NdxRow)};
      if (NdxSlot <= -2) DyaRestFrom[static_cast<std::size_t>(-2 - NdxSlot)] = {NdxClass, static_cast<int>(NdxRow)};
    }
    // Assigning a new vector gives the memory back at once, where clear would keep it.
    DyaNdxSlots = std::vector<int>();
    const std::vector<int>& DyaNdxPairs = DyaDyaNdxAgain[static_cast<std::size_t>(NdxClass)];
    for (std::size_t NdxPair = 0; NdxPair + 1 < DyaNdxPairs.size(); NdxPair += 2) {
      // A pair names two places in the mix, the one to repeat and the one to fill: the pair 7, 120
      // makes row 120 the same table row as row 7. The loop above must be finished for this class,
      // since it fills the place that is read here.
      DyaMixFrom[static_cast<std::size_t>(DyaNdxPairs[NdxPair + 1])] = DyaMixFrom[static_cast<std::size_t>(DyaNdxPairs[NdxPair])];
    }
  }
  DyaDyaNdxAgain = std::vector<std::vector<int>>();

  // The columns as export writes them from the class files import made:
  // with a header, the table's names, the label in its place; without one,
  // x1.. and label, the label last.
  int NdxLabelAt = NdxInputs;
  std::vector<std::string> DyaStrOutNames;
  for (int NdxInput = 0; NdxInput < NdxInputs; ++NdxInput) {
    DyaStrOutNames.push_back(Table.Header() ? DyaStrNames[static_cast<std::size_t>(DyaNdxInputs[static_cast<std::size_t>(NdxInput)])]
                                                : "x" + std::to_string(NdxInput + 1));
  }
  // Only a header whose other columns are all inputs in table order gives the label its old place;
  // otherwise NdxLabelAt keeps its first value, after the last input.
  if (Table.Header() && BlnInputsInPlace) NdxLabelAt = NdxLabel;
  // TCsvOutput gets this same index, so the names and the cells agree. The names x1 and x2 with
  // the label at 2 become x1, x2, label.
  DyaStrOutNames.insert(DyaStrOutNames.begin() + NdxLabelAt,
                        Table.Header() ? DyaStrNames[static_cast<std::size_t>(NdxLabel)] : std::string("label"));
  // Each class's cell, as export makes it of its label name.
  std::vector<std::string> DyaStrTrainCells;
  std::vector<std::string> DyaStrTestCells;
  for (const TMixClass* PtrClass : DyaClasses) {
    // The value goes through the class name and back, so the cell is the one that a class file
    // named by import would give, which may differ from the table's own text.
    const std::string StrValue = ClassValueOf(ClassNameOf(PtrClass->MbrStrValue));
    // The cells are made once per class, not once per row, and separately for each output, because
    // the two delimiters may differ and AppendCell depends on the delimiter.
    for (auto [PtrDyaCells, ChrWith] : {std::make_pair(&DyaStrTrainCells, ChrTrainDelimiter), std::make_pair(&DyaStrTestCells, ChrTestDelimiter)}) {
      TTextBlock Cell;
      AppendCell(Cell, StrValue, ChrWith);
      PtrDyaCells->emplace_back(Cell.Bytes(), Cell.Size());
    }
  }
  // Writes one output from its list of sources. The output number follows the order of the Add
  // calls above: 0 for the mix, 1 for the second CSV.
  const auto Write = [&](int NdxOutput, char ChrWith, const std::vector<TSource>& DyaFrom, const std::vector<std::string>& DyaStrCells) {
    TCsvOutput Out(Outputs.Output(NdxOutput), ChrWith, NdxLabelAt, NdxInputs);
    Out.Header(DyaStrOutNames);
    for (const TSource& Source : DyaFrom) {
      const TMixClass& Class = *DyaClasses[static_cast<std::size_t>(Source.MbrNdxClass)];
      int NdxSlot = 0;
      const TWrittenRows& Rows = Class.At(Source.MbrNdxRow, &NdxSlot);
      if (!Out.Row(Rows, NdxSlot, DyaStrCells[static_cast<std::size_t>(Source.MbrNdxClass)])) return false;
    }
    // The last stretch of text, shorter than NDX_FLUSH, is still in memory here and would be lost
    // without this.
    return Out.Flush();
  };
  if (!Write(0, ChrTrainDelimiter, DyaMixFrom, DyaStrTrainCells)) return Outputs.ReportFailure();
  if (StrTest != nullptr && !Write(1, ChrTestDelimiter, DyaRestFrom, DyaStrTestCells)) return Outputs.ReportFailure();
  // Comes after both files are complete, so that a failed write of the second one cannot leave the
  // first replaced alone.
  if (!Outputs.Commit()) return Outputs.ReportFailure();

  if (Command.MbrBlnVerbose) {
    for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
      const std::size_t NdxAt = static_cast<std::size_t>(NdxClass);
      std::cerr << STR_TOOL << ": mix: class '" << DyaClasses[NdxAt]->MbrStrValue << "': " << RowsText(DyaNdxHeld[NdxAt])
                << ", ";
      if (Command.MbrStrHoldOut != nullptr) std::cerr << DyaNdxHeldOut[NdxAt] << " held out, ";
      std::cerr << DyaNdxRows[NdxAt] << " drawn";
      // Rows drawn beyond those left are repeats. With 100 held, 20 held out and 110 drawn, 80 are
      // left and 30 of the drawn rows are told as drawn again.
      const int NdxLeft = DyaNdxHeld[NdxAt] - DyaNdxHeldOut[NdxAt];
      if (DyaNdxRows[NdxAt] > NdxLeft) std::cerr << " (" << DyaNdxRows[NdxAt] - NdxLeft << " of them again)";
      std::cerr << std::endl;
    }
    char StrSeconds[32];
    std::snprintf(StrSeconds, sizeof StrSeconds, "%.2f",
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - TimStart).count());
    std::cerr << STR_TOOL << ": mix: done in " << StrSeconds << " s" << std::endl;
  }
  const std::string StrColumns = std::to_string(DyaStrOutNames.size()) + (DyaStrOutNames.size() == 1 ? " column" : " columns");
  // The operand "-" stands for standard output and is told in words, since it would say little as
  // a file name.
  Report << (std::strcmp(StrTrain, "-") == 0 ? "(standard output)" : StrTrain) << ": " << RowsText(NdxMix) << ", "
         << StrColumns << std::endl;
  if (StrTest != nullptr) {
    Report << (std::strcmp(StrTest, "-") == 0 ? "(standard output)" : StrTest) << ": " << RowsText(NdxRest) << ", "
           << StrColumns << std::endl;
  }
  return 0;
}

// ---------------------------------------------------------------- the command

namespace {

// Ties each option word to its member of TMixOptions. Counts of rows are kept as text, because
// forms such as 20% or upto:500 are read by ReadCount in RunMix; a seed also sets a flag, which
// tells a given 0 from none.
constexpr TOption<TMixOptions> DYA_OPTIONS[] = {
    TextOption("--label", &TMixOptions::MbrStrLabel),
    TextOption("--rows", &TMixOptions::MbrStrRows),
    TextOption("--hold-out", &TMixOptions::MbrStrHoldOut),
    FlagOption("--oversample", &TMixOptions::MbrBlnOversample),
    SeedOption("--seed", &TMixOptions::MbrIntSeed, &TMixOptions::MbrBlnSeeded),
    FlagOption("--verbose", &TMixOptions::MbrBlnVerbose),
    TextOption("--inputs", &TMixOptions::MbrStrInputs),
    TextOption("--exclude", &TMixOptions::MbrStrExclude),
    TextOption("--delimiter", &TMixOptions::MbrStrDelimiter),
    TextOption("--decimal", &TMixOptions::MbrStrDecimal),
    CountOption("--skip-lines", &TMixOptions::MbrNdxSkipLines, &TMixOptions::MbrBlnSkipLines),
    FlagOption("--header", &TMixOptions::MbrBlnHeader),
    FlagOption("--no-header", &TMixOptions::MbrBlnNoHeader),
    FlagOption("--skip-invalid", &TMixOptions::MbrBlnSkipInvalid),
    FlagOption("--allow-infinite", &TMixOptions::MbrBlnAllowInfinite),
    CountOption("--max-length", &TMixOptions::MbrNdxMaxLength),
    ThreadsOption(&TMixOptions::MbrNdxThreads),
};

// The plain function that COMMAND_MIX points to; it joins the option table and RunMix for
// RunCommand.
int RunMixWords(int NdxWords, char** DyaStrWords) { return RunCommand("mix", DYA_OPTIONS, NdxWords, DyaStrWords, &RunMix); }

}  // namespace

// The defaults told in this help are set elsewhere, the one for --rows at the start of RunMix, so
// a change there has to be made in this text as well.
constinit const TDatasetCommand COMMAND_MIX = {
    "mix", "dataset mix --label COLUMN [options] DATA.csv TRAIN.csv [TEST.csv]",
    "Draws a mix of the classes of a CSV or TSV table (the values of COLUMN) and\n"
    "writes it to TRAIN.csv with the table's column names; TEST.csv, when given,\n"
    "receives the rows not drawn, or with --hold-out the rows held out of each\n"
    "class first. One command for import, blendrows and export: the same rows\n"
    "for the same seed as 'dataset import --label COLUMN', blendrows on the class\n"
    "files in the order import lists them (--rest for TEST) and 'dataset export\n"
    "--names-from DATA.csv --label COLUMN', without files in between.\n"
    "\n"
    "  --label COLUMN       the class column (a name or a position from 1)\n"
    "  --rows COUNT         the rows to draw of each class: 500, 20%, all, min, max\n"
    "                       or upto:500, as blendrows takes them (default: min, the\n"
    "                       smallest class's rows; max with --oversample)\n"
    "  --oversample         a count above a class's rows takes every row once and\n"
    "                       draws the rest again at random, with replacement\n"
    "  --hold-out COUNT     first hold out COUNT rows of each class (20%, say), which\n"
    "                       go to TEST.csv; the mix is drawn from the rows left (min:\n"
    "                       the smallest class's rows left)\n"
    "  --seed N             draw from seed N (0 to 4294967295); --verbose tells the\n"
    "                       seed of a run without it\n"
    "  --verbose            the seed, and each class's rows held, held out and drawn\n"
    "  --inputs COLUMNS     the input columns, by name, position or range (1-3,5)\n"
    "                       (default: every other column that holds numbers)\n"
    "  --exclude COLUMNS    leave these columns out\n"
    "  --delimiter C        the table's delimiter, as import takes it\n"
    "  --decimal C          the decimal mark of the table's numbers: '.' (default) or\n"
    "                       ','\n"
    "  --skip-lines N       leave out the first N lines (a preamble before the header)\n"
    "  --header, --no-header  whether the first row names the columns, as for import\n"
    "  --skip-invalid       leave out the rows with a missing value or a cell that is\n"
    "                       not a number, and tell how many, by column\n"
    "  --allow-infinite     read infinities (inf, -inf, 1e400) as numbers\n"
    "  --max-length BYTES   the longest cell and the longest record read (default\n"
    "                       67108864, 64 MiB; at least 1024): a longer one is refused\n"
    "  --threads N          read and write with N threads (default, and 0: every core\n"
    "                       the process may use; 1: one thread); the result is the same\n"
    "                       for every N\n"
    "\n"
    "The columns come out as export writes them: with a header row, the table's\n"
    "names, the class column in its place (last, with --inputs in another order);\n"
    "without one, x1.. and label. Both files are replaced together, or neither;\n"
    "a .tsv name is written with tabs.\n"
    "\n"
    "Example, 20% of each species held out and the smallest species' count of the\n"
    "rest drawn from each:\n"
    "  dataset mix --label species --hold-out 20% --rows min penguins.csv train.csv test.csv\n",
    &RunMixWords};
