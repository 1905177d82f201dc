#include "apps/source/Data/dataset/Export.h"

#include <cstring>
#if defined(__SSE2__) && !defined(BLENDROWS_SCALAR_KERNELS)
#include <emmintrin.h>
#endif
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Working/DataObject/Data.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/FileHandler/DataSetLoader.h"
#include "Working/FileHandler/InputFile.h"
#include "Working/FileHandler/RowSelection.h"
#include "Working/FileHandler/RowWriter.h"
#include "Working/FileHandler/WrittenNumbers.h"
#include "Working/FileHandler/WrittenRows.h"
#include "apps/source/Data/dataset/ByteInput.h"
#include "apps/source/Data/dataset/ClassNames.h"
#include "apps/source/Data/dataset/CommandLine.h"
#include "apps/source/Data/dataset/CsvColumns.h"
#include "apps/source/Data/dataset/CsvReader.h"
#include "apps/source/Data/dataset/DataSetText.h"
#include "apps/source/Data/shared/Messages.h"
#include "apps/source/Data/shared/SafeOutput.h"

namespace {

constexpr const char* STR_TOOL = "dataset";
// The text gathered before it is handed on to the destination.
constexpr std::size_t NDX_FLUSH = 1 << 20;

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

// StrCell as a CSV cell: in double quotes, its quotes doubled, when it holds
// the delimiter, a quote or a line end.
void AppendCell(TTextBlock& Text, std::string_view StrCell, char ChrDelimiter) {
  bool BlnQuote = false;
  for (const char ChrByte : StrCell) {
    if (ChrByte == ChrDelimiter || ChrByte == '"' || ChrByte == '\n' || ChrByte == '\r') BlnQuote = true;
  }
  if (!BlnQuote) {
    Text.Append(StrCell.data(), StrCell.size());
    return;
  }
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

// The first row of StrFile, its cells' texts, and in *PtrNdxLabelGuess the
// one column whose cell in the second row is not a number (-1 when there is
// no such single column). False after a failure, reported.
bool NamesFrom(const char* StrFile, std::vector<std::string>* PtrDyaStrNames, int* PtrNdxLabelGuess) {
  int IntReason = 0;
  std::unique_ptr<TByteInput> PtrInput = OpenByteInput(StrFile, &IntReason);
  if (PtrInput == nullptr) {
    Fail(std::string("cannot read ") + StrFile + ": " + std::strerror(IntReason));
    return false;
  }
  TCsvReader Reader(PtrInput.get());
  char ChrDelimiter = ',';
  std::string StrProblem;
  ChooseDelimiter(nullptr, StrFile, Reader.Start(), &ChrDelimiter, &StrProblem);
  Reader.SetDelimiter(ChrDelimiter);
  int IntRead = Reader.Next();
  if (IntRead != TCsvReader::CSV_RECORD) {
    if (IntRead == TCsvReader::CSV_END) {
      Fail(std::string(StrFile) + ": no first row to take the names from");
    } else if (Reader.MbrIntReason != 0) {
      Fail(std::string("cannot read ") + StrFile + ": " + Reader.ReadProblem());
    } else {
      std::cerr << STR_TOOL << ": " << StrFile << ':' << Reader.Line() << ": " << Reader.MbrStrProblem << std::endl;
    }
    return false;
  }
  for (const TCsvField& Field : Reader.Fields()) PtrDyaStrNames->emplace_back(TrimmedCell(Field));
  *PtrNdxLabelGuess = -1;
  if (Reader.Next() == TCsvReader::CSV_RECORD) {
    const std::vector<TCsvField>& DyaFields = Reader.Fields();
    for (std::size_t NdxColumn = 0; NdxColumn < DyaFields.size(); ++NdxColumn) {
      if (IsNumberCell(DyaFields[NdxColumn])) continue;
      if (*PtrNdxLabelGuess >= 0) {
        *PtrNdxLabelGuess = -1;
        break;
      }
      *PtrNdxLabelGuess = static_cast<int>(NdxColumn);
    }
  }
  return true;
}

// Hands the text gathered on to the destination; false with errno's reason.
bool Flush(TSafeOutput& Output, TTextBlock& Text) {
  if (Text.Size() > 0 && Output.Write(Text.Bytes(), static_cast<int>(Text.Size())) != 0) return false;
  Text.Clear();
  return true;
}

// The planner of a load that keeps every row, in written form, in slot order.
struct TRowsKept {
  std::unique_ptr<TWrittenRows> MbrPtrRows;
  std::vector<int> MbrDyaNdxSlots;
};

void KeepEveryRow(void* PtrContext, TRowSelection* PtrSelection) {
  TRowsKept& Kept = *static_cast<TRowsKept*>(PtrContext);
  Kept.MbrPtrRows = std::make_unique<TWrittenRows>(PtrSelection->MbrNdxRows, PtrSelection->MbrNdxInputs,
                                                                PtrSelection->MbrNdxOutputs, PtrSelection->MbrBlnLabelled);
  Kept.MbrDyaNdxSlots.resize(static_cast<std::size_t>(PtrSelection->MbrNdxRows));
  for (int NdxSlot = 0; NdxSlot < PtrSelection->MbrNdxRows; ++NdxSlot) Kept.MbrDyaNdxSlots[static_cast<std::size_t>(NdxSlot)] = NdxSlot;
  PtrSelection->MbrPtrWrtTarget = Kept.MbrPtrRows.get();
  PtrSelection->MbrDyaNdxSlots = Kept.MbrDyaNdxSlots.data();
}

// The text of a data-set file, as the library's writer hands it on, made
// CSV lines on the way to the destination. The writer lays out each data row
// as its inputs and outputs, each followed by a blank, two more blanks and,
// in a labelled file, the label list "[name name=value ] ": the row's cells
// are its blank-separated words, and the label column takes the first
// label's name. Lines before "[Data]" and from "[~Data]" on are not rows.
class TCsvFromRows {
 public:
  TCsvFromRows(TSafeOutput* PtrOutput, TTextBlock* PtrText, const std::vector<TColumn>* PtrDyaColumns, int NdxInputs,
               int NdxOutputs, bool BlnLabelled, char ChrDelimiter)
      : MbrPtrOutput(PtrOutput),
        MbrPtrText(PtrText),
        MbrPtrDyaColumns(PtrDyaColumns),
        MbrNdxNumbers(NdxInputs + NdxOutputs),
        MbrNdxInputs(NdxInputs),
        MbrBlnLabelled(BlnLabelled),
        MbrChrDelimiter(ChrDelimiter) {
    // The common order, the row's own, needs no words picked out.
    MbrBlnInOrder = true;
    for (std::size_t NdxColumn = 0; NdxColumn < PtrDyaColumns->size(); ++NdxColumn) {
      const TColumn& Column = (*PtrDyaColumns)[NdxColumn];
      const int NdxAt = Column.MbrIntKind == COLUMN_INPUT    ? Column.MbrNdxIndex
                        : Column.MbrIntKind == COLUMN_OUTPUT ? NdxInputs + Column.MbrNdxIndex
                                                             : MbrNdxNumbers;
      MbrBlnInOrder = MbrBlnInOrder && NdxAt == static_cast<int>(NdxColumn);
    }
  }

  // FileTools::TWriteBytes for PtrContext a TCsvFromRows.
  static int Take(void* PtrContext, const char* PtrBytes, int NdxBytes) {
    return static_cast<TCsvFromRows*>(PtrContext)->Bytes(PtrBytes, NdxBytes);
  }

 private:
  int Bytes(const char* PtrBytes, int NdxBytes) {
    const char* PtrAt = PtrBytes;
    const char* const PtrEnd = PtrBytes + NdxBytes;
    while (PtrAt < PtrEnd) {
      const char* PtrNewline = static_cast<const char*>(std::memchr(PtrAt, '\n', static_cast<std::size_t>(PtrEnd - PtrAt)));
      if (PtrNewline == nullptr) {
        MbrStrCarry.append(PtrAt, static_cast<std::size_t>(PtrEnd - PtrAt));
        break;
      }
      if (MbrStrCarry.empty()) {
        Line(PtrAt, PtrNewline);
      } else {
        MbrStrCarry.append(PtrAt, static_cast<std::size_t>(PtrNewline - PtrAt));
        Line(MbrStrCarry.data(), MbrStrCarry.data() + MbrStrCarry.size());
        MbrStrCarry.clear();
      }
      PtrAt = PtrNewline + 1;
      if (MbrPtrText->Size() >= NDX_FLUSH && !Flush(*MbrPtrOutput, *MbrPtrText)) return MbrPtrOutput->MbrIntReason;
    }
    return 0;
  }

  void Line(const char* PtrBegin, const char* PtrEnd) {
    const std::string_view StrLine(PtrBegin, static_cast<std::size_t>(PtrEnd - PtrBegin));
    if (!MbrBlnRows) {
      MbrBlnRows = StrLine == "[Data]";
      return;
    }
    if (StrLine == "[~Data]") {
      MbrBlnRows = false;
      return;
    }
    if (MbrBlnInOrder) {
      LineInOrder(PtrBegin, PtrEnd);
      return;
    }
    // The row's words: its numbers, then the label list's first word.
    MbrDyaWords.clear();
    const char* PtrAt = PtrBegin;
    while (PtrAt < PtrEnd && static_cast<int>(MbrDyaWords.size()) < MbrNdxNumbers + (MbrBlnLabelled ? 1 : 0)) {
      while (PtrAt < PtrEnd && *PtrAt == ' ') ++PtrAt;
      const char* const PtrWord = PtrAt;
      while (PtrAt < PtrEnd && *PtrAt != ' ') ++PtrAt;
      if (PtrAt > PtrWord) MbrDyaWords.emplace_back(PtrWord, static_cast<std::size_t>(PtrAt - PtrWord));
    }
    const std::string_view StrLabel = MbrBlnLabelled && static_cast<int>(MbrDyaWords.size()) > MbrNdxNumbers
                                          ? FirstLabel(MbrDyaWords[static_cast<std::size_t>(MbrNdxNumbers)])
                                          : std::string_view();
    TTextBlock& Text = *MbrPtrText;
    const std::vector<TColumn>& DyaColumns = *MbrPtrDyaColumns;
    for (std::size_t NdxColumn = 0; NdxColumn < DyaColumns.size(); ++NdxColumn) {
      if (NdxColumn > 0) Text.Append(&MbrChrDelimiter, 1);
      const TColumn& Column = DyaColumns[NdxColumn];
      if (Column.MbrIntKind == COLUMN_LABEL) {
        AppendLabel(StrLabel);
        continue;
      }
      const std::size_t NdxWord =
          static_cast<std::size_t>(Column.MbrIntKind == COLUMN_INPUT ? Column.MbrNdxIndex : MbrNdxInputs + Column.MbrNdxIndex);
      if (NdxWord < MbrDyaWords.size()) Text.Append(MbrDyaWords[NdxWord].data(), MbrDyaWords[NdxWord].size());
    }
    Text.Append("\n", 1);
  }

  // The row's numbers, each blank run a delimiter, and its label.
  void LineInOrder(const char* PtrBegin, const char* PtrEnd) {
    if (MbrBlnLabelled) {
      // The writer's labelled row: the numbers a blank apart, blanks, then
      // the label list, the first "[" of the row.
      const char* PtrList = static_cast<const char*>(std::memchr(PtrBegin, '[', static_cast<std::size_t>(PtrEnd - PtrBegin)));
      if (PtrList != nullptr) {
        const char* PtrNumbersEnd = PtrList;
        while (PtrNumbersEnd > PtrBegin && PtrNumbersEnd[-1] == ' ') --PtrNumbersEnd;
        const std::size_t NdxNumbers = static_cast<std::size_t>(PtrNumbersEnd - PtrBegin);
        char* const PtrOut = MbrPtrText->Room(NdxNumbers + 1);
        const char ChrDelimiter = MbrChrDelimiter;
        std::size_t NdxByte = 0;
#if defined(__SSE2__) && !defined(BLENDROWS_SCALAR_KERNELS)
        const __m128i VecBlank = _mm_set1_epi8(' ');
        const __m128i VecDelimiter = _mm_set1_epi8(ChrDelimiter);
        for (; NdxByte + 16 <= NdxNumbers; NdxByte += 16) {
          const __m128i VecBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(PtrBegin + NdxByte));
          const __m128i VecIsBlank = _mm_cmpeq_epi8(VecBytes, VecBlank);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(PtrOut + NdxByte),
                           _mm_or_si128(_mm_and_si128(VecIsBlank, VecDelimiter), _mm_andnot_si128(VecIsBlank, VecBytes)));
        }
#endif
        for (; NdxByte < NdxNumbers; ++NdxByte) PtrOut[NdxByte] = PtrBegin[NdxByte] == ' ' ? ChrDelimiter : PtrBegin[NdxByte];
        if (MbrNdxNumbers > 0) PtrOut[NdxNumbers] = ChrDelimiter;
        MbrPtrText->Used(NdxNumbers + (MbrNdxNumbers > 0 ? 1 : 0));
        const char* PtrName = PtrList + 1;
        const char* PtrNameEnd = PtrName;
        while (PtrNameEnd < PtrEnd && *PtrNameEnd != ' ' && *PtrNameEnd != '=' && *PtrNameEnd != ']') ++PtrNameEnd;
        AppendLabel(std::string_view(PtrName, static_cast<std::size_t>(PtrNameEnd - PtrName)));
        MbrPtrText->Append("\n", 1);
        return;
      }
    }
    char* const PtrStart = MbrPtrText->Room(static_cast<std::size_t>(PtrEnd - PtrBegin) + 2);
    char* PtrOut = PtrStart;
    const char* PtrAt = PtrBegin;
    for (int NdxWord = 0; NdxWord < MbrNdxNumbers; ++NdxWord) {
      while (PtrAt < PtrEnd && *PtrAt == ' ') ++PtrAt;
      if (NdxWord > 0) *PtrOut++ = MbrChrDelimiter;
      while (PtrAt < PtrEnd && *PtrAt != ' ') *PtrOut++ = *PtrAt++;
    }
    MbrPtrText->Used(static_cast<std::size_t>(PtrOut - PtrStart));
    if (MbrBlnLabelled) {
      while (PtrAt < PtrEnd && *PtrAt == ' ') ++PtrAt;
      const char* const PtrWord = PtrAt;
      while (PtrAt < PtrEnd && *PtrAt != ' ') ++PtrAt;
      if (MbrNdxNumbers > 0) MbrPtrText->Append(&MbrChrDelimiter, 1);
      AppendLabel(FirstLabel(std::string_view(PtrWord, static_cast<std::size_t>(PtrAt - PtrWord))));
    }
    MbrPtrText->Append("\n", 1);
  }

  // The first label's name in the first word of a label list: "[a" gives
  // "a", "[b=0.500000000" "b", "[]" nothing.
  static std::string_view FirstLabel(std::string_view StrWord) {
    if (StrWord.empty()) return StrWord;
    StrWord.remove_prefix(1);
    if (!StrWord.empty() && StrWord.back() == ']') StrWord.remove_suffix(1);
    return StrWord.substr(0, StrWord.find('='));
  }

  // A mixed set's rows take turns among a few class names: each is decoded
  // once (beyond the first NDX_DECODED names, once per row).
  void AppendLabel(std::string_view StrLabel) {
    for (const auto& Decoded : MbrDyaDecoded) {
      if (Decoded.first == StrLabel) {
        MbrPtrText->Append(Decoded.second.data(), Decoded.second.size());
        return;
      }
    }
    if (MbrDyaDecoded.size() < NDX_DECODED) {
      // The cell as it is written, quoted where it needs to be.
      TTextBlock Cell;
      AppendCell(Cell, ClassValueOf(StrLabel), MbrChrDelimiter);
      MbrDyaDecoded.emplace_back(std::string(StrLabel), std::string(Cell.Bytes(), Cell.Size()));
      MbrPtrText->Append(Cell.Bytes(), Cell.Size());
      return;
    }
    AppendCell(*MbrPtrText, ClassValueOf(StrLabel), MbrChrDelimiter);
  }

  static constexpr std::size_t NDX_DECODED = 64;

  TSafeOutput* MbrPtrOutput;
  TTextBlock* MbrPtrText;
  const std::vector<TColumn>* MbrPtrDyaColumns;
  int MbrNdxNumbers;
  int MbrNdxInputs;
  bool MbrBlnLabelled;
  char MbrChrDelimiter;
  bool MbrBlnInOrder;             // the columns are the row's words in their order
  bool MbrBlnRows = false;        // between the "[Data]" and "[~Data]" lines
  std::string MbrStrCarry;        // the start of a line that the next bytes end
  std::vector<std::string_view> MbrDyaWords;
  std::vector<std::pair<std::string, std::string>> MbrDyaDecoded;  // label names and their class values' cells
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
  char ChrDelimiter = ',';
  std::string StrProblem;
  if (!ChooseDelimiter(Command.MbrStrDelimiter, StrDestination, ",", &ChrDelimiter, &StrProblem)) {
    return Fail(StrProblem);
  }

  // Rows are kept in written form and come back through the library's
  // writer as their text, which is turned into CSV as it comes; only a
  // column per label value needs each row's labels as a list.
  FileTools Files;
  const char* StrOpen = std::strcmp(StrFile, "-") == 0 ? "/dev/stdin" : StrFile;
  std::unique_ptr<Data> PtrDat;
  TRowsKept Kept;
  int IntStatus = SUCCESS;
  try {
    if (BlnLabelValues) {
      Data* PtrDatLoaded = nullptr;
      try {
        IntStatus = Files.LoadDataSet(StrOpen, &PtrDatLoaded);
      } catch (...) {
        delete PtrDatLoaded;
        throw;
      }
      PtrDat.reset(PtrDatLoaded);
    } else {
      TInputFile In;
      if (!In.Open(StrFile)) {
        IntStatus = OPEN_FAILED;
      } else {
        IntStatus = TDataSetLoader().LoadRows(In, &KeepEveryRow, &Kept);
      }
    }
  } catch (const FileTools::Error& Err) {
    ReportFileError(STR_TOOL, StrFile, Err);
    return 1;
  }
  if (IntStatus == OPEN_FAILED) return Fail(std::string("cannot read ") + StrFile + ": " + ReasonNotOpened(StrOpen));
  if (IntStatus == BAD_FORMAT) {
    return Fail(std::string(StrFile) + ": holds generated outputs; export writes files of inputs and expected outputs "
                                       "or labels");
  }
  const int NdxInputs = PtrDat ? PtrDat->MbrNdxInputs : Kept.MbrPtrRows->Inputs();
  const int NdxOutputs = PtrDat ? PtrDat->MbrNdxOutputs : Kept.MbrPtrRows->Outputs();
  const bool BlnLabelled = PtrDat ? PtrDat->MbrBlnLabelled : Kept.MbrPtrRows->Labelled();
  const int NdxRows = PtrDat ? PtrDat->MbrNdxDataRows : Kept.MbrPtrRows->Slots();

  // The label names of every row, in the order they first come, for a column each.
  std::vector<std::string> DyaStrLabelNames;
  if (BlnLabelled && BlnLabelValues) {
    for (int NdxSlot = 0; NdxSlot < NdxRows; ++NdxSlot) {
      TLabelList* PtrLabels = nullptr;
      PtrDat->GetLabels(NdxSlot, &PtrLabels);
      for (int NdxLabel = 0; PtrLabels != nullptr && NdxLabel < PtrLabels->MbrNdxLabels; ++NdxLabel) {
        const char* StrName = PtrLabels->MbrDyaLabels[NdxLabel].MbrStrName;
        bool BlnKnown = false;
        for (const std::string& StrKnown : DyaStrLabelNames) BlnKnown = BlnKnown || StrKnown == StrName;
        if (!BlnKnown) DyaStrLabelNames.emplace_back(StrName);
      }
    }
  }

  // The columns, in the order they are written, and their names.
  std::vector<TColumn> DyaColumns;
  for (int NdxInput = 0; NdxInput < NdxInputs; ++NdxInput) {
    DyaColumns.push_back({COLUMN_INPUT, NdxInput, "x" + std::to_string(NdxInput + 1)});
  }
  for (int NdxOutput = 0; NdxOutput < NdxOutputs; ++NdxOutput) {
    DyaColumns.push_back({COLUMN_OUTPUT, NdxOutput, "y" + std::to_string(NdxOutput + 1)});
  }
  const bool BlnLabelColumn = BlnLabelled && !BlnLabelValues;
  if (BlnLabelColumn) DyaColumns.push_back({COLUMN_LABEL, 0, "label"});
  const std::size_t NdxNamed = DyaColumns.size();
  for (std::size_t NdxLabel = 0; NdxLabel < DyaStrLabelNames.size(); ++NdxLabel) {
    DyaColumns.push_back(
        {COLUMN_LABEL_VALUE, static_cast<int>(NdxLabel), ClassValueOf(DyaStrLabelNames[NdxLabel])});
  }
  const std::string StrShape = std::to_string(NdxInputs) + (NdxInputs == 1 ? " input" : " inputs") +
                               (NdxOutputs > 0 ? ", " + std::to_string(NdxOutputs) +
                                                     (NdxOutputs == 1 ? " expected output" : " expected outputs")
                                               : std::string()) +
                               (BlnLabelColumn ? " and a label column" : "");
  if (Command.MbrStrNames != nullptr) {
    const std::vector<std::string> DyaStrNames = SplitNames(Command.MbrStrNames);
    if (DyaStrNames.size() != NdxNamed) {
      return Fail("--names gives " + std::to_string(DyaStrNames.size()) + " names; " + StrFile + " has " +
                  std::to_string(NdxNamed) + " columns to name (" + StrShape + ")");
    }
    for (std::size_t NdxColumn = 0; NdxColumn < NdxNamed; ++NdxColumn) DyaColumns[NdxColumn].MbrStrName = DyaStrNames[NdxColumn];
  } else if (Command.MbrStrNamesFrom != nullptr) {
    const char* StrNamesFile = Command.MbrStrNamesFrom;
    std::vector<std::string> DyaStrNames;
    int NdxLabelAt = -1;
    if (!NamesFrom(StrNamesFile, &DyaStrNames, &NdxLabelAt)) return 1;
    if (DyaStrNames.size() != NdxNamed) {
      return Fail(std::string(StrNamesFile) + " names " + std::to_string(DyaStrNames.size()) + " columns; " + StrFile +
                  " has " + std::to_string(NdxNamed) + " (" + StrShape + "); give the names with --names");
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
      TColumn Label = DyaColumns[NdxNamed - 1];
      DyaColumns.erase(DyaColumns.begin() + static_cast<long>(NdxNamed) - 1);
      DyaColumns.insert(DyaColumns.begin() + NdxLabelAt, Label);
    }
    for (std::size_t NdxColumn = 0; NdxColumn < NdxNamed; ++NdxColumn) DyaColumns[NdxColumn].MbrStrName = DyaStrNames[NdxColumn];
  }

  TSafeOutput Output;
  if (!Output.Create(StrDestination)) {
    return ReportOutputFailure(STR_TOOL, "create", StrDestination, std::strerror(Output.MbrIntReason));
  }
  TTextBlock Text;
  for (std::size_t NdxColumn = 0; NdxColumn < DyaColumns.size(); ++NdxColumn) {
    if (NdxColumn > 0) Text.Append(&ChrDelimiter, 1);
    AppendCell(Text, DyaColumns[NdxColumn].MbrStrName, ChrDelimiter);
  }
  Text.Append("\n", 1);
  // The class value of the row before, decoded once for the rows that share it.
  std::string StrLastName;
  std::string StrLastValue;
  if (!PtrDat) {
    TCsvFromRows Convert(&Output, &Text, &DyaColumns, NdxInputs, NdxOutputs, BlnLabelled, ChrDelimiter);
    int IntReason = 0;
    if (TRowWriter::SaveWrittenRows(&TCsvFromRows::Take, &Convert, Kept.MbrPtrRows.get(), &IntReason) != SUCCESS) {
      return ReportOutputFailure(STR_TOOL, "write", StrDestination, std::strerror(IntReason));
    }
  }
  for (int NdxSlot = 0; PtrDat && NdxSlot < NdxRows; ++NdxSlot) {
    TLabelList* PtrLabels = nullptr;
    if (BlnLabelled) PtrDat->GetLabels(NdxSlot, &PtrLabels);
    for (std::size_t NdxColumn = 0; NdxColumn < DyaColumns.size(); ++NdxColumn) {
      const TColumn& Column = DyaColumns[NdxColumn];
      if (NdxColumn > 0) Text.Append(&ChrDelimiter, 1);
      if (Column.MbrIntKind == COLUMN_LABEL) {
        if (PtrLabels == nullptr || PtrLabels->MbrNdxLabels == 0) continue;
        const char* StrName = PtrLabels->MbrDyaLabels[0].MbrStrName;
        if (StrLastName != StrName) {
          StrLastName = StrName;
          StrLastValue = ClassValueOf(StrLastName);
        }
        AppendCell(Text, StrLastValue, ChrDelimiter);
        continue;
      }
      double DblValue = 0;
      if (Column.MbrIntKind == COLUMN_INPUT) {
        DblValue = PtrDat->MbrDyaRtpInputs[NdxSlot][Column.MbrNdxIndex];
      } else if (Column.MbrIntKind == COLUMN_OUTPUT) {
        DblValue = PtrDat->MbrDyaRtpOutputs[NdxSlot][Column.MbrNdxIndex];
      } else {
        const std::string& StrWanted = DyaStrLabelNames[static_cast<std::size_t>(Column.MbrNdxIndex)];
        for (int NdxLabel = 0; PtrLabels != nullptr && NdxLabel < PtrLabels->MbrNdxLabels; ++NdxLabel) {
          if (StrWanted == PtrLabels->MbrDyaLabels[NdxLabel].MbrStrName) DblValue = PtrLabels->MbrDyaLabels[NdxLabel].MbrDblValue;
        }
      }
      char* const PtrAt = Text.Room(TWrittenNumbers::NDX_NUMBER_TEXT);
      Text.Used(static_cast<std::size_t>(TWrittenNumbers::Format(DblValue, PtrAt)));
    }
    Text.Append("\n", 1);
    if (Text.Size() >= NDX_FLUSH && !Flush(Output, Text)) {
      return ReportOutputFailure(STR_TOOL, "write", StrDestination, std::strerror(Output.MbrIntReason));
    }
  }
  if (!Flush(Output, Text) || !Output.Commit()) {
    return ReportOutputFailure(STR_TOOL, "write", StrDestination, std::strerror(Output.MbrIntReason));
  }
  if (std::strcmp(StrDestination, "-") != 0) {
    std::cout << StrDestination << ": " << NdxRows << (NdxRows == 1 ? " row, " : " rows, ") << DyaColumns.size()
              << (DyaColumns.size() == 1 ? " column" : " columns") << std::endl;
  }
  return 0;
}

// ---------------------------------------------------------------- the command

namespace {

// The options, each bound to its member of the record.
constexpr TOption<TExportOptions> DYA_OPTIONS[] = {
    TextOption("--names", &TExportOptions::MbrStrNames),
    TextOption("--names-from", &TExportOptions::MbrStrNamesFrom),
    TextOption("--label", &TExportOptions::MbrStrLabel),
    FlagOption("--label-values", &TExportOptions::MbrBlnLabelValues),
    TextOption("--delimiter", &TExportOptions::MbrStrDelimiter),
};

int RunExportWords(int NdxWords, char** DyaStrWords) {
  return RunCommand("export", DYA_OPTIONS, NdxWords, DyaStrWords, &RunExport);
}

}  // namespace

constinit const TDatasetCommand COMMAND_EXPORT = {
    "export", "dataset export [options] FILE.dat DESTINATION.csv",
    "Writes a data-set file as CSV: a header row, then one line per row with the\n"
    "inputs, the expected outputs and, for a labelled set, a label column holding\n"
    "each row's first label (its class value, %XX made bytes again).\n"
    "\n"
    "  --names a,b,...      the column names (default: x1.., y1.., label)\n"
    "  --names-from DATA.csv  the names of the first row of DATA.csv, the file the set\n"
    "                       was imported from: the label column takes its name and\n"
    "                       place from there (the one not holding numbers below it, or\n"
    "                       the one named by --label)\n"
    "  --label COLUMN       with --names-from: the name of the label column\n"
    "  --label-values       a column per label name holding the row's value of that\n"
    "                       label (0 when the row has none), for rows with several\n"
    "  --delimiter C        the byte between cells (default: a tab for .tsv, else ',')\n"
    "\n"
    "FILE.dat '-' reads standard input, DESTINATION.csv '-' writes standard output.\n",
    &RunExportWords};
