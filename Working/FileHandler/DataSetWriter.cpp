// The data-set file as the writer lays it out.

#include "Working/FileHandler/DataSetWriter.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <string_view>
#include <vector>

#include "Working/Common/MemoryHints.h"
#include "Working/Common/StrCaseCmp.h"
#include "Working/Common/Threads.h"
#include "Working/DataObject/Data.h"
#include "Working/FileHandler/CharClass.h"
#include "Working/FileHandler/RowSinks.h"

namespace FileHandler {

namespace {

// A label name is written bare, so it reads back only when it is a word:
// word bytes, those from 0x80 on in UTF-8 sequences, as the tokenizer
// gathers them into one.
bool IsWord(const char* StrName) { return StrName != nullptr && IsWordText(StrName); }

// Every label list of PtrDat (null: none) reads back as it is written: its
// names are words, and, where numbers of the row follow the list
// (BlnNumbersFollow), it is not one label "FormatVersion" (in any letter
// case) of a value other than 1.
bool EveryListReadsBack(Data* PtrDat, bool BlnNumbersFollow) {
  if (PtrDat == nullptr || !PtrDat->MbrBlnLabelled) return true;
  for (int NdxRow = 0; NdxRow < PtrDat->MbrNdxRows; ++NdxRow) {
    TLabelList* PtrLabels = nullptr;
    PtrDat->GetLabels(NdxRow, &PtrLabels);
    if (PtrLabels == nullptr) continue;
    for (int NdxLabel = 0; NdxLabel < PtrLabels->MbrNdxLabels; ++NdxLabel) {
      if (!IsWord(PtrLabels->MbrDyaLabels[NdxLabel].MbrStrName)) return false;
    }
    // A list of one label written "[FormatVersion=V ]" stands where the
    // reader takes a closed format-version entry among the row's numbers
    // for one and skips it, as it must for files that hold one there: the
    // label would be lost and the row misread.
    if (BlnNumbersFollow && PtrLabels->MbrNdxLabels == 1 && PtrLabels->MbrDyaLabels[0].MbrDblValue != 1.0 &&
        Common::strcasecmp(PtrLabels->MbrDyaLabels[0].MbrStrName, "FORMATVERSION") == 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

int RowCountOf(const Data* PtrDatExpected, const Data* PtrDatGenerated, int* PtrNdxRows) {
  int NdxRows = -1;
  if (PtrDatExpected != nullptr) NdxRows = PtrDatExpected->MbrNdxRows;
  if (PtrDatGenerated != nullptr) {
    if (PtrDatExpected == nullptr) {
      NdxRows = PtrDatGenerated->MbrNdxRows;
    } else if (PtrDatGenerated->MbrNdxRows != NdxRows) {
      return BAD_ROW_COUNT;
    }
  }
  if (NdxRows < 0) return BAD_ROW_COUNT;
  *PtrNdxRows = NdxRows;
  return SUCCESS;
}

bool LabelListsReadBack(Data* PtrDatExpected, Data* PtrDatGenerated) {
  // Numbers of the row follow the expected list when the generated half
  // has numbers, and the generated list when there are errors.
  const bool BlnAfterGenerated = PtrDatGenerated != nullptr && PtrDatGenerated->MbrNdxOutputs > 0;
  const bool BlnAfterExpected =
      BlnAfterGenerated ||
      (PtrDatGenerated != nullptr && !PtrDatGenerated->MbrBlnLabelled && PtrDatGenerated->MbrNdxInputs > 0);
  return EveryListReadsBack(PtrDatExpected, BlnAfterExpected) &&
         EveryListReadsBack(PtrDatGenerated, BlnAfterGenerated);
}

TFileNotes NotesOf(const TWrittenRows& Rows) {
  TFileNotes Notes;
  Notes.MbrBlnExactNumbers = Rows.HasExactValues();
  if (Rows.ColumnNames() != nullptr) {
    Notes.MbrBlnColumns = true;
    Notes.MbrStrColumns = Rows.ColumnNames();
  }
  return Notes;
}

void WriteHeaderTo(TTextOut& Out, int NdxInputs, int NdxExpected, int NdxGenerated, int NdxErrors, int NdxRows,
                   const TFileNotes* PtrNotes) {
  EmitFormatVersion(Out);
  EmitBlockStart(Out, "DataSet", true);
  EmitIntegerEntry(Out, "Rows", NdxRows, true);
  EmitIntegerEntry(Out, "Inputs", NdxInputs, true);
  if (NdxExpected == -1) {
    EmitTextEntry(Out, "ExpectedOutputs", "Labels", true);
  } else {
    EmitIntegerEntry(Out, "ExpectedOutputs", NdxExpected, true);
  }
  if (NdxGenerated == -1) {
    EmitTextEntry(Out, "GeneratedOutputs", "Labels", true);
  } else {
    EmitIntegerEntry(Out, "GeneratedOutputs", NdxGenerated, true);
  }
  EmitIntegerEntry(Out, "Error", NdxErrors, true);
  if (PtrNotes != nullptr) PtrNotes->EmitTo(Out);
  Out.Put('\n');
  EmitBlockStart(Out, "Data", true);
}

namespace {

// Rows NdxFirst to NdxEnd - 1 of the data sets into Out.
void PutRows(TTextOut& Out, Data* PtrDatExpected, Data* PtrDatGenerated, int NdxFirst, int NdxEnd) {
  // The slot's values where the table keeps them (every slot holds values).
  auto PutValues = [&](Data* PtrDat, int NdxRow, bool BlnInputs) {
    const int NdxColumns = BlnInputs ? PtrDat->MbrNdxInputs : PtrDat->MbrNdxOutputs;
    if (NdxColumns <= 0) return;
    Out.PutGeneralValues((BlnInputs ? PtrDat->MbrDyaRtpInputs : PtrDat->MbrDyaRtpOutputs)[NdxRow], NdxColumns);
  };
  auto PutLabels = [&](Data* PtrDat, int NdxRow) {
    TLabelList* PtrLabels = nullptr;
    PtrDat->GetLabels(NdxRow, &PtrLabels);
    EmitLabelList(Out, PtrLabels);
  };
  for (int NdxRow = NdxFirst; NdxRow < NdxEnd; ++NdxRow) {
    // A shuffled table's rows lie anywhere in its storage: the values of a
    // row a little ahead are asked for now, so that they are at hand when
    // the row is written.
    if (NdxRow + NDX_PREFETCH_AHEAD < NdxEnd) {
      PrefetchRow(PtrDatExpected, NdxRow + NDX_PREFETCH_AHEAD);
      PrefetchRow(PtrDatGenerated, NdxRow + NDX_PREFETCH_AHEAD);
      // Label lists and their names lie anywhere on the heap: the lists of
      // rows further ahead first, their names once the lists are at hand.
      PrefetchLabels(PtrDatExpected, NdxRow + NDX_PREFETCH_AHEAD, true);
      if (NdxRow + 2 * NDX_PREFETCH_AHEAD < NdxEnd) PrefetchLabels(PtrDatExpected, NdxRow + 2 * NDX_PREFETCH_AHEAD, false);
    }
    if (PtrDatExpected != nullptr) {
      PutValues(PtrDatExpected, NdxRow, true);
      Out.Put("  ");
      if (PtrDatExpected->MbrBlnLabelled) {
        PutLabels(PtrDatExpected, NdxRow);
      } else {
        PutValues(PtrDatExpected, NdxRow, false);
      }
    }
    if (PtrDatGenerated != nullptr) {
      Out.Put("  ");
      if (PtrDatGenerated->MbrBlnLabelled) {
        PutLabels(PtrDatGenerated, NdxRow);
      } else {
        PutValues(PtrDatGenerated, NdxRow, true);
      }
      Out.Put("  ");
      PutValues(PtrDatGenerated, NdxRow, false);
    }
    Out.Put('\n');
  }
}

// Slots NdxFirst to NdxEnd - 1 of rows in written form into Out.
void PutWrittenRows(TTextOut& Out, const TWrittenRows* PtrRows, int NdxFirst, int NdxEnd) {
  const int NdxInputs = PtrRows->Inputs();
  const int NdxOutputs = PtrRows->Outputs();
  if (PtrRows->Labelled()) {
    for (int NdxSlot = NdxFirst; NdxSlot < NdxEnd; ++NdxSlot) {
      // The texts of a shuffled pool lie anywhere in their blocks: the text
      // of a row a little ahead is asked for now.
      if (NdxSlot + NDX_PREFETCH_AHEAD < PtrRows->Slots()) {
        Common::PrefetchLine(PtrRows->LabelText(NdxSlot + NDX_PREFETCH_AHEAD, nullptr));
      }
      int NdxLabelBytes = 0;
      const char* const PtrLabels = PtrRows->LabelText(NdxSlot, &NdxLabelBytes);
      Out.PutWrittenLabelledRow(PtrRows->Row(NdxSlot), NdxInputs, PtrLabels, NdxLabelBytes);
    }
  } else {
    for (int NdxSlot = NdxFirst; NdxSlot < NdxEnd; ++NdxSlot) {
      Out.PutWrittenRow(PtrRows->Row(NdxSlot), NdxInputs, NdxOutputs);
    }
  }
}

// Rows of about this much text are put together by one thread at a time.
constexpr std::size_t NDX_RANGE_BYTES = std::size_t{1} << 18;

// The rows 0 to NdxRows - 1 put together by FunPut(text writer, first,
// end) in ranges of NdxRange rows on NdxThreads threads, each into a text of
// its own, and handed to Out in order; RowProgress is told after each range
// but the last. A write that fails ends the handing on. At most two ranges
// a thread are held at once.
template <class TPut>
void PutInOrder(TTextOut& Out, int NdxRows, int NdxRange, int NdxThreads, TRowProgressHook RowProgress, TPut FunPut) {
  struct TRange {
    std::optional<TTextOut> MbrText;
    std::atomic<bool> MbrBlnDone{false};
  };
  const int NdxRanges = (NdxRows + NdxRange - 1) / NdxRange;
  const int NdxHeld = std::min(NdxRanges, 2 * NdxThreads);
  std::vector<TRange> DyaRanges(static_cast<std::size_t>(NdxHeld));
  Common::TWorkers Workers(NdxThreads);
  auto Post = [&](int NdxAt) {
    TRange& Range = DyaRanges[static_cast<std::size_t>(NdxAt % NdxHeld)];
    Range.MbrText.emplace(TTextOut::THold{NDX_RANGE_BYTES});
    Range.MbrBlnDone.store(false, std::memory_order_relaxed);
    const int NdxFirst = NdxAt * NdxRange;
    const int NdxEnd = std::min(NdxRows, NdxFirst + NdxRange);
    Workers.Post([&FunPut, &Range, NdxFirst, NdxEnd] {
      FunPut(*Range.MbrText, NdxFirst, NdxEnd);
      Range.MbrBlnDone.store(true, std::memory_order_release);
    });
  };
  for (int NdxAt = 0; NdxAt < NdxHeld; ++NdxAt) Post(NdxAt);
  for (int NdxAt = 0; NdxAt < NdxRanges; ++NdxAt) {
    TRange& Range = DyaRanges[static_cast<std::size_t>(NdxAt % NdxHeld)];
    Workers.HelpUntil([&] { return Range.MbrBlnDone.load(std::memory_order_acquire); });
    Out.PutHeld(*Range.MbrText);
    Range.MbrText.reset();
    if (Out.Reason() != 0) return;
    if (NdxAt + NdxHeld < NdxRanges) Post(NdxAt + NdxHeld);
    const int NdxEnd = std::min(NdxRows, (NdxAt + 1) * NdxRange);
    if (RowProgress.MbrFunProgress != nullptr && NdxEnd < NdxRows) {
      RowProgress.MbrFunProgress(RowProgress.MbrPtrContext, NdxEnd, Out.Written());
    }
  }
}

// The rows a range holds, for rows of about NdxRowBytes bytes of text.
int RangeRows(std::size_t NdxRowBytes) {
  return static_cast<int>(std::max<std::size_t>(64, NDX_RANGE_BYTES / std::max<std::size_t>(NdxRowBytes, 1)));
}

}  // namespace

void WriteRowsTo(TTextOut& Out, Data* PtrDatExpected, Data* PtrDatGenerated, int NdxRows, int NdxThreads) {
  const int NdxThreadsUsed = Common::ThreadsFor(NdxThreads);
  if (NdxThreadsUsed > 1) {
    // A row's text is at most its numbers at their widest, about half of
    // that as a rule, and a short list.
    std::size_t NdxRowBytes = 16;
    for (const Data* PtrDat : {PtrDatExpected, PtrDatGenerated}) {
      if (PtrDat != nullptr) NdxRowBytes += TTextOut::WrittenRowBound(PtrDat->MbrNdxInputs, PtrDat->MbrNdxOutputs) / 2;
    }
    const int NdxRange = RangeRows(NdxRowBytes);
    if (NdxRows > NdxRange) {
      PutInOrder(Out, NdxRows, NdxRange, NdxThreadsUsed, TRowProgressHook{nullptr, nullptr},
                 [&](TTextOut& Text, int NdxFirst, int NdxEnd) {
                   PutRows(Text, PtrDatExpected, PtrDatGenerated, NdxFirst, NdxEnd);
                 });
      return;
    }
  }
  PutRows(Out, PtrDatExpected, PtrDatGenerated, 0, NdxRows);
}

void WriteWrittenRowsTo(TTextOut& Out, const TWrittenRows* PtrRows, TRowProgressHook RowProgress, int NdxThreads) {
  WriteWrittenRowsTo(Out, PtrRows, 0, PtrRows != nullptr ? PtrRows->Slots() : 0, RowProgress, NdxThreads);
}

void WriteWrittenRowsTo(TTextOut& Out, const TWrittenRows* PtrRows, int NdxStart, int NdxRows,
                        TRowProgressHook RowProgress, int NdxThreads) {
  const int NdxSlots = PtrRows != nullptr ? NdxStart + NdxRows : 0;
  const int NdxInputs = PtrRows != nullptr ? PtrRows->Inputs() : 0;
  const int NdxOutputs = PtrRows != nullptr ? PtrRows->Outputs() : 0;
  const int NdxThreadsUsed = Common::ThreadsFor(NdxThreads);
  if (NdxThreadsUsed > 1) {
    const int NdxRange =
        RangeRows(TTextOut::WrittenRowBound(NdxInputs, NdxOutputs) / 2 + (PtrRows->Labelled() ? 32 : 0));
    if (NdxRows > NdxRange) {
      PutInOrder(Out, NdxRows, NdxRange, NdxThreadsUsed, RowProgress, [&](TTextOut& Text, int NdxFirst, int NdxEnd) {
        PutWrittenRows(Text, PtrRows, NdxStart + NdxFirst, NdxStart + NdxEnd);
      });
      return;
    }
  }
  // Parts of at most 8 MiB, with every number at its widest.
  constexpr std::size_t NDX_PART_BYTES = std::size_t{8} << 20;
  const int NdxPartRows =
      static_cast<int>(std::max<std::size_t>(1, NDX_PART_BYTES / TTextOut::WrittenRowBound(NdxInputs, NdxOutputs)));
  int NdxEnd = NdxStart;
  for (int NdxFirst = NdxStart; NdxFirst < NdxSlots; NdxFirst = NdxEnd) {
    NdxEnd = NdxSlots - NdxFirst > NdxPartRows ? NdxFirst + NdxPartRows : NdxSlots;
    PutWrittenRows(Out, PtrRows, NdxFirst, NdxEnd);
    if (RowProgress.MbrFunProgress != nullptr && NdxEnd < NdxSlots) {
      RowProgress.MbrFunProgress(RowProgress.MbrPtrContext, NdxEnd - NdxStart, Out.Written());
    }
  }
}

void WriteEndTo(TTextOut& Out) {
  EmitEndTag(Out, "Data");
  Out.Put('\n');
  EmitEndTag(Out, "DataSet");
}

}  // namespace FileHandler
