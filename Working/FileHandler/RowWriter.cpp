// The row writer: rows put together by the text writer as the data-set
// writer lays them out, handed on as they come or held until their count is
// known.

#include "Working/FileHandler/RowWriter.h"

#include <cassert>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Working/DataObject/Data.h"
#include "Working/FileHandler/CharClass.h"
#include "Working/FileHandler/DataSetWriter.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/FileHandler/NumberText.h"
#include "Working/FileHandler/TextOut.h"
#include "Working/FileHandler/WrittenNumbers.h"
#include "Working/FileHandler/WrittenRows.h"

using FileHandler::TTextOut;

namespace {

// TWriteBytes into a std::string.
int AppendToString(void *PtrContext, const char *PtrBytes, int NdxBytes) {
  static_cast<std::string *>(PtrContext)
      ->append(PtrBytes, static_cast<std::size_t>(NdxBytes));
  return 0;
}

} // namespace

struct TRowWriter::TState {
  TWriteBytes MbrFunWrite;
  void *MbrPtrContext;
  TRowProgressHook MbrProgress{nullptr, nullptr};
  int MbrNdxInputs = 0;
  int MbrNdxOutputs = 0;
  bool MbrBlnLabelled = false;
  int MbrNdxPromised = -1; // the row count Begin gave; -1: counted
  bool MbrBlnBegun = false;
  bool MbrBlnBadName = false;
  // The header's notes: exact numbers and the column names.
  FileHandler::TFileNotes MbrNotes;
  // The number rules (SetNumberRules).
  bool MbrBlnExact = false;
  bool MbrBlnNaNs = true;
  bool MbrBlnInfinities = true;
  long long MbrLngRows = 0;
  int MbrNdxInRow = 0; // numbers of the row being added so far
  // The end of a row that SetRowLabels's list ends (blanks, the list's
  // text, the line end), and whether the list's names are words.
  std::string MbrStrRowEnd;
  bool MbrBlnRowLabelsWords = true;
  // The text on its way: to the caller's function, or held until Finish.
  std::optional<TTextOut> MbrOut;
  // A row in written form with its values kept as bits in their 15 digits,
  // for a file whose header went out without the exact numbers note.
  std::vector<FileHandler::TWritten> MbrDyaLngRounded;

  TState(TWriteBytes FunWrite, void *PtrContext)
      : MbrFunWrite(FunWrite), MbrPtrContext(PtrContext) {}

  // A number as the rules write it.
  void PutNumber(double DblValue) {
    if (MbrBlnExact) {
      MbrOut->PutExact(DblValue);
    } else {
      MbrOut->PutGeneral(DblValue);
    }
  }
  // A text not in the writer's form that is a number to the rules, its value
  // in *PtrDblValue.
  bool ReadText(const char *PtrText, int NdxLength, double *PtrDblValue) const {
    if (!TWrittenNumbers::Parse(PtrText, NdxLength, PtrDblValue))
      return false;
    if (std::isnan(*PtrDblValue))
      return MbrBlnNaNs;
    return MbrBlnInfinities || !std::isinf(*PtrDblValue);
  }
  // The two blanks between a row's inputs and its outputs come before the
  // first output.
  void BeforeNumber() {
    if (MbrNdxInRow == MbrNdxInputs && MbrNdxOutputs > 0)
      MbrOut->Put("  ");
  }
  // The end of a row whose numbers are in: the blanks where no output
  // follows them, a labelled row's list, the line end.
  void EndRow(const TLabelList *PtrLabels) {
    if (MbrNdxOutputs == 0)
      MbrOut->Put("  ");
    if (MbrBlnLabelled) {
      // A name that is not a word would read back as other labels.
      for (int NdxLabel = 0;
           PtrLabels != nullptr && NdxLabel < PtrLabels->MbrNdxLabels;
           ++NdxLabel) {
        const char *StrName = PtrLabels->MbrDyaLabels[NdxLabel].MbrStrName;
        if (StrName == nullptr || !FileHandler::IsWordText(StrName))
          MbrBlnBadName = true;
      }
      FileHandler::EmitLabelList(*MbrOut, PtrLabels);
    }
    MbrOut->Put('\n');
    RowAdded();
  }
  void RowAdded() {
    MbrNdxInRow = 0;
    ++MbrLngRows;
    // Progress is told every so many rows, which costs one test per row.
    constexpr long long NDX_PROGRESS_ROWS = 1 << 14;
    if (MbrProgress.MbrFunProgress != nullptr &&
        (MbrLngRows & (NDX_PROGRESS_ROWS - 1)) == 0 && MbrNdxPromised >= 0) {
      MbrProgress.MbrFunProgress(MbrProgress.MbrPtrContext, MbrLngRows,
                                 MbrOut->Written());
    }
  }
};

TRowWriter::TRowWriter(TWriteBytes FunWrite, void *PtrContext)
    : MbrPtrState(std::make_unique<TState>(FunWrite, PtrContext)) {}

TRowWriter::~TRowWriter() = default;

void TRowWriter::SetRowProgress(TRowProgress FunProgress, void *PtrContext) {
  MbrPtrState->MbrProgress = {FunProgress, PtrContext};
}

void TRowWriter::SetNumberRules(bool BlnExact, bool BlnNaNs,
                                bool BlnInfinities) {
  TState &State = *MbrPtrState;
  assert(!State.MbrBlnBegun);
  State.MbrBlnExact = BlnExact;
  State.MbrBlnNaNs = BlnNaNs;
  State.MbrBlnInfinities = BlnInfinities;
  State.MbrNotes.MbrBlnExactNumbers = BlnExact;
}

bool TRowWriter::SetColumnNames(const char *StrNames) {
  TState &State = *MbrPtrState;
  assert(!State.MbrBlnBegun);
  State.MbrNotes.MbrBlnColumns = false;
  State.MbrNotes.MbrStrColumns.clear();
  if (StrNames == nullptr)
    return true;
  if (!FileHandler::TFileNotes::FitsNote(StrNames))
    return false;
  State.MbrNotes.MbrBlnColumns = true;
  State.MbrNotes.MbrStrColumns = StrNames;
  return true;
}

int TRowWriter::Begin(int NdxInputs, int NdxOutputs, bool BlnLabelled,
                      int NdxRows) {
  TState &State = *MbrPtrState;
  assert(!State.MbrBlnBegun);
  if (NdxInputs < 0 || NdxOutputs < 0 || (BlnLabelled && NdxOutputs != 0) ||
      NdxRows < -1)
    return BAD_ROW_COUNT;
  State.MbrBlnBegun = true;
  State.MbrNdxInputs = NdxInputs;
  State.MbrNdxOutputs = NdxOutputs;
  State.MbrBlnLabelled = BlnLabelled;
  State.MbrNdxPromised = NdxRows;
  if (NdxRows >= 0) {
    State.MbrOut.emplace(State.MbrFunWrite, State.MbrPtrContext);
    FileHandler::WriteHeaderTo(*State.MbrOut, NdxInputs,
                               BlnLabelled ? -1 : NdxOutputs, 0, 0, NdxRows,
                               &State.MbrNotes);
  } else {
    State.MbrOut.emplace(TTextOut::THold{});
  }
  return SUCCESS;
}

void TRowWriter::AddNumber(double DblValue) {
  TState &State = *MbrPtrState;
  assert(State.MbrBlnBegun &&
         State.MbrNdxInRow < State.MbrNdxInputs + State.MbrNdxOutputs);
  State.BeforeNumber();
  State.PutNumber(DblValue);
  State.MbrOut->Put(' ');
  ++State.MbrNdxInRow;
}

bool TRowWriter::AddNumberText(const char *PtrText, int NdxLength) {
  TState &State = *MbrPtrState;
  assert(State.MbrBlnBegun &&
         State.MbrNdxInRow < State.MbrNdxInputs + State.MbrNdxOutputs);
  // The common cell, already as the writer writes its value, is copied.
  const bool BlnWritten = TWrittenNumbers::IsWritten(PtrText, NdxLength);
  double DblValue = 0.0;
  if (!BlnWritten && !State.ReadText(PtrText, NdxLength, &DblValue))
    return false;
  State.BeforeNumber();
  if (BlnWritten) {
    State.MbrOut->Put(
        std::string_view(PtrText, static_cast<std::size_t>(NdxLength)));
  } else {
    State.PutNumber(DblValue);
  }
  State.MbrOut->Put(' ');
  ++State.MbrNdxInRow;
  return true;
}

int TRowWriter::AddNumberTexts(const char *const *DyaStrCells,
                               const int *DyaNdxLengths, int NdxCells) {
  TState &State = *MbrPtrState;
  assert(State.MbrBlnBegun && State.MbrNdxInRow == 0 &&
         NdxCells == State.MbrNdxInputs + State.MbrNdxOutputs);
  TTextOut &Out = *State.MbrOut;
  // The row is put together in place, in the room it can take at most (each
  // cell copied or formatted, its blank, the two blanks before the outputs),
  // and counted only once every cell has read as a number: a row left out
  // leaves nothing.
  std::size_t NdxBound = 2;
  for (int NdxCell = 0; NdxCell < NdxCells; ++NdxCell) {
    NdxBound += static_cast<std::size_t>(DyaNdxLengths[NdxCell]) +
                FileHandler::NDX_NUMBER_TEXT_MAX + 1;
  }
  char *PtrAt = Out.Reserve(NdxBound);
  const int NdxInputs = State.MbrNdxInputs;
  if (PtrAt != nullptr) {
    for (int NdxCell = 0; NdxCell < NdxCells; ++NdxCell) {
      if (NdxCell == NdxInputs) {
        *PtrAt++ = ' ';
        *PtrAt++ = ' ';
      }
      const char *const PtrText = DyaStrCells[NdxCell];
      const int NdxLength = DyaNdxLengths[NdxCell];
      // The common cell, already as the writer writes its value, is copied.
      if (TWrittenNumbers::IsWritten(PtrText, NdxLength)) {
        std::memcpy(PtrAt, PtrText, static_cast<std::size_t>(NdxLength));
        PtrAt += NdxLength;
      } else {
        double DblValue = 0.0;
        if (!State.ReadText(PtrText, NdxLength, &DblValue))
          return NdxCell;
        PtrAt = State.MbrBlnExact
                    ? FileHandler::FormatExact(PtrAt, DblValue)
                    : FileHandler::FormatGeneral15(PtrAt, DblValue);
      }
      *PtrAt++ = ' ';
    }
    Out.Advance(PtrAt);
    State.MbrNdxInRow = NdxCells;
    return -1;
  }
  // A row too wide for one piece: every cell read first, then added one by one.
  for (int NdxCell = 0; NdxCell < NdxCells; ++NdxCell) {
    double DblValue = 0.0;
    if (!TWrittenNumbers::IsWritten(DyaStrCells[NdxCell],
                                    DyaNdxLengths[NdxCell]) &&
        !State.ReadText(DyaStrCells[NdxCell], DyaNdxLengths[NdxCell],
                        &DblValue)) {
      return NdxCell;
    }
  }
  for (int NdxCell = 0; NdxCell < NdxCells; ++NdxCell)
    AddNumberText(DyaStrCells[NdxCell], DyaNdxLengths[NdxCell]);
  return -1;
}

void TRowWriter::EndRow(const TLabelList *PtrLabels) {
  TState &State = *MbrPtrState;
  assert(State.MbrBlnBegun &&
         State.MbrNdxInRow == State.MbrNdxInputs + State.MbrNdxOutputs);
  State.EndRow(PtrLabels);
}

void TRowWriter::SetRowLabels(const TLabelList *PtrLabels) {
  TState &State = *MbrPtrState;
  assert(State.MbrBlnBegun && State.MbrBlnLabelled);
  bool BlnWords = true;
  for (int NdxLabel = 0;
       PtrLabels != nullptr && NdxLabel < PtrLabels->MbrNdxLabels; ++NdxLabel) {
    const char *StrName = PtrLabels->MbrDyaLabels[NdxLabel].MbrStrName;
    if (StrName == nullptr || !FileHandler::IsWordText(StrName))
      BlnWords = false;
  }
  State.MbrBlnRowLabelsWords = BlnWords;
  // The whole end of such a row, as EndRow(PtrLabels) puts it.
  State.MbrStrRowEnd = State.MbrNdxOutputs == 0 ? "  " : "";
  TTextOut Text(&AppendToString, &State.MbrStrRowEnd);
  FileHandler::EmitLabelList(Text, PtrLabels);
  Text.Put('\n');
}

void TRowWriter::EndRow() {
  TState &State = *MbrPtrState;
  assert(State.MbrBlnBegun &&
         State.MbrNdxInRow == State.MbrNdxInputs + State.MbrNdxOutputs);
  if (State.MbrStrRowEnd.empty())
    return State.EndRow(nullptr);
  if (!State.MbrBlnRowLabelsWords)
    State.MbrBlnBadName = true;
  State.MbrOut->Put(State.MbrStrRowEnd);
  State.RowAdded();
}

void TRowWriter::AddRow(const double *DyaDblInputs, const double *DyaDblOutputs,
                        const TLabelList *PtrLabels) {
  TState &State = *MbrPtrState;
  assert(State.MbrBlnBegun && State.MbrNdxInRow == 0);
  // Exact numbers one by one; the 15 digits of SaveDataSet a group at once.
  auto PutValues = [&State](const double *DyaDblValues, int NdxCount) {
    if (!State.MbrBlnExact) {
      State.MbrOut->PutGeneralValues(DyaDblValues, NdxCount);
      return;
    }
    for (int Ndx = 0; Ndx < NdxCount; ++Ndx) {
      State.MbrOut->PutExact(DyaDblValues[Ndx]);
      State.MbrOut->Put(' ');
    }
  };
  if (State.MbrNdxInputs > 0)
    PutValues(DyaDblInputs, State.MbrNdxInputs);
  State.MbrNdxInRow = State.MbrNdxInputs;
  if (State.MbrNdxOutputs > 0) {
    State.BeforeNumber();
    PutValues(DyaDblOutputs, State.MbrNdxOutputs);
    State.MbrNdxInRow += State.MbrNdxOutputs;
  }
  State.EndRow(PtrLabels);
}

void TRowWriter::AddWrittenRow(const TWrittenRows &Rows, int NdxSlot) {
  TState &State = *MbrPtrState;
  assert(State.MbrBlnBegun && State.MbrNdxInRow == 0);
  assert(Rows.Inputs() == State.MbrNdxInputs &&
         Rows.Outputs() == State.MbrNdxOutputs &&
         Rows.Labelled() == State.MbrBlnLabelled);
  const FileHandler::TWritten *DyaLngNumbers = Rows.Row(NdxSlot);
  if (Rows.HasExactValues()) {
    if (State.MbrNdxPromised < 0) {
      // The header is still to come: it notes them.
      State.MbrNotes.MbrBlnExactNumbers = true;
    } else if (!State.MbrNotes.MbrBlnExactNumbers) {
      // The header went out without the note, and a reader of the file
      // keeps 15 digits of each value in written form: more digits here
      // would read back as one value in a data set and as another in rows.
      const std::size_t NdxNumbers =
          static_cast<std::size_t>(State.MbrNdxInputs + State.MbrNdxOutputs);
      State.MbrDyaLngRounded.assign(DyaLngNumbers, DyaLngNumbers + NdxNumbers);
      for (FileHandler::TWritten &LngNumber : State.MbrDyaLngRounded) {
        if (!FileHandler::IsExactBits(LngNumber))
          continue;
        double DblValue = 0.0;
        std::memcpy(&DblValue, &LngNumber, sizeof DblValue);
        LngNumber = FileHandler::WrittenOf(DblValue);
      }
      DyaLngNumbers = State.MbrDyaLngRounded.data();
    }
  }
  if (State.MbrBlnLabelled) {
    int NdxLabelBytes = 0;
    const char *const PtrLabels = Rows.LabelText(NdxSlot, &NdxLabelBytes);
    State.MbrOut->PutWrittenLabelledRow(DyaLngNumbers, State.MbrNdxInputs,
                                        PtrLabels, NdxLabelBytes);
  } else {
    State.MbrOut->PutWrittenRow(DyaLngNumbers, State.MbrNdxInputs,
                                State.MbrNdxOutputs);
  }
  // The text writer ended the row's line.
  State.RowAdded();
}

int TRowWriter::Finish(int *PtrNdxReason) {
  TState &State = *MbrPtrState;
  if (PtrNdxReason != nullptr)
    *PtrNdxReason = 0;
  assert(State.MbrBlnBegun && State.MbrNdxInRow == 0);
  if (!State.MbrOut.has_value())
    return OPEN_FAILED;
  if (State.MbrBlnBadName)
    return BAD_FORMAT;
  if (State.MbrNdxPromised < 0) {
    if (State.MbrLngRows > INT_MAX)
      return BAD_ROW_COUNT;
    // The count is known now: the header, then the rows held.
    TTextOut Out(State.MbrFunWrite, State.MbrPtrContext);
    FileHandler::WriteHeaderTo(Out, State.MbrNdxInputs,
                               State.MbrBlnLabelled ? -1 : State.MbrNdxOutputs,
                               0, 0, static_cast<int>(State.MbrLngRows),
                               &State.MbrNotes);
    Out.PutHeld(*State.MbrOut);
    State.MbrOut.reset();
    FileHandler::WriteEndTo(Out);
    Out.Flush();
    if (PtrNdxReason != nullptr)
      *PtrNdxReason = Out.Reason();
    return Out.Reason() == 0 ? SUCCESS : OPEN_FAILED;
  }
  if (State.MbrLngRows != State.MbrNdxPromised)
    return BAD_ROW_COUNT;
  FileHandler::WriteEndTo(*State.MbrOut);
  State.MbrOut->Flush();
  const int NdxReason = State.MbrOut->Reason();
  if (PtrNdxReason != nullptr)
    *PtrNdxReason = NdxReason;
  return NdxReason == 0 ? SUCCESS : OPEN_FAILED;
}

void TRowWriter::Abandon() {
  TState &State = *MbrPtrState;
  if (!State.MbrOut.has_value())
    return;
  // What a streaming writer holds still would be handed on by its end: it
  // is dropped instead.
  State.MbrOut.reset();
}

void TRowWriter::AddRowsOf(TRowWriter& Other) {
  TState& State = *MbrPtrState;
  TState& From = *Other.MbrPtrState;
  assert(State.MbrBlnBegun && From.MbrBlnBegun && State.MbrNdxPromised < 0 && From.MbrNdxPromised < 0);
  assert(State.MbrNdxInputs == From.MbrNdxInputs && State.MbrNdxOutputs == From.MbrNdxOutputs &&
         State.MbrBlnLabelled == From.MbrBlnLabelled && State.MbrNdxInRow == 0 && From.MbrNdxInRow == 0);
  if (!State.MbrOut.has_value() || !From.MbrOut.has_value()) return;
  State.MbrOut->TakeHeld(*From.MbrOut);
  State.MbrLngRows += From.MbrLngRows;
  State.MbrBlnBadName = State.MbrBlnBadName || From.MbrBlnBadName;
  if (From.MbrNotes.MbrBlnExactNumbers) State.MbrNotes.MbrBlnExactNumbers = true;
  From.MbrLngRows = 0;
  From.MbrBlnBadName = false;
}

long long TRowWriter::Rows() const { return MbrPtrState->MbrLngRows; }

long long TRowWriter::Bytes() const {
  const TState &State = *MbrPtrState;
  if (!State.MbrOut.has_value() || State.MbrNdxPromised < 0)
    return 0;
  return State.MbrOut->Written();
}

namespace {

// A whole data-set file through the caller's function.
template <class TWrite>
int WriteThrough(TWriteBytes FunWriteBytes, void *PtrContext, int *PtrNdxReason,
                 TWrite FunWrite) {
  TTextOut Text(FunWriteBytes, PtrContext);
  FunWrite(Text);
  Text.Flush();
  if (PtrNdxReason != nullptr)
    *PtrNdxReason = Text.Reason();
  return Text.Reason() == 0 ? SUCCESS : OPEN_FAILED;
}

} // namespace

int TRowWriter::SaveDataSet(TWriteBytes FunWrite, void *PtrContext,
                            Data *PtrDatExpected, Data *PtrDatGenerated,
                            int *PtrNdxReason, int NdxThreads) {
  if (PtrNdxReason != nullptr)
    *PtrNdxReason = 0;
  FileHandler::THeaderCounts Counts;
  const int IntReturn =
      FileHandler::CountsOf(PtrDatExpected, PtrDatGenerated, &Counts);
  if (IntReturn != SUCCESS)
    return IntReturn;
  return WriteThrough(FunWrite, PtrContext, PtrNdxReason, [&](TTextOut &Text) {
    FileHandler::WriteHeaderTo(Text, Counts.NdxInputs, Counts.NdxExpected,
                               Counts.NdxGenerated, Counts.NdxErrors,
                               Counts.NdxRows);
    FileHandler::WriteRowsTo(Text, PtrDatExpected, PtrDatGenerated,
                             Counts.NdxRows, NdxThreads);
    FileHandler::WriteEndTo(Text);
  });
}

int TRowWriter::SaveWrittenRows(TWriteBytes FunWrite, void *PtrContext,
                                const TWrittenRows *PtrRows, int *PtrNdxReason,
                                TRowProgressHook Progress, int NdxThreads) {
  assert(PtrRows != nullptr);
  return SaveWrittenRows(FunWrite, PtrContext, PtrRows, 0, PtrRows->Slots(),
                         PtrNdxReason, Progress, NdxThreads);
}

int TRowWriter::SaveWrittenRows(TWriteBytes FunWrite, void *PtrContext,
                                const TWrittenRows *PtrRows, int NdxFirst,
                                int NdxRows, int *PtrNdxReason,
                                TRowProgressHook Progress, int NdxThreads) {
  assert(PtrRows != nullptr && NdxFirst >= 0 && NdxRows >= 0 &&
         NdxRows <= PtrRows->Slots() - NdxFirst);
  return WriteThrough(FunWrite, PtrContext, PtrNdxReason, [&](TTextOut &Text) {
    const FileHandler::TFileNotes Notes = FileHandler::NotesOf(*PtrRows);
    FileHandler::WriteHeaderTo(Text, PtrRows->Inputs(),
                               PtrRows->Labelled() ? -1 : PtrRows->Outputs(), 0,
                               0, NdxRows, &Notes);
    FileHandler::WriteWrittenRowsTo(Text, PtrRows, NdxFirst, NdxRows, Progress,
                                    NdxThreads);
    FileHandler::WriteEndTo(Text);
  });
}
