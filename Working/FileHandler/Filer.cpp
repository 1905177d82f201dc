// Data-set files: the header reader, the loaders, the label-list reader, the
// three-step writer, the header probe and the chunk readers.

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

#include "Working/Common/MemoryHints.h"
#include "Working/Common/StrCaseCmp.h"
#include "Working/DataObject/Data.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/KQmessage/KQML.h"

namespace {

constexpr std::size_t NDX_FILE_BUFFER = 1 << 16;
// Data-set bodies are read in blocks of this size, from memory.
constexpr std::size_t NDX_READ_BLOCK = 1 << 20;

// An input file read through a large buffer of its own. A directory is not a
// file that can be read: it stays unopened.
class TInputFile {
 public:
  explicit TInputFile(const char* StrFileName) : MbrDyaChrBuffer(new char[NDX_FILE_BUFFER]) {
    if (StrFileName == nullptr) return;
    std::error_code ErrCode;
    if (std::filesystem::is_directory(StrFileName, ErrCode)) return;
    MbrIn.rdbuf()->pubsetbuf(MbrDyaChrBuffer.get(), NDX_FILE_BUFFER);
    MbrIn.open(StrFileName);
  }
  bool IsOpen() const { return MbrIn.is_open(); }
  std::istream& Stream() { return MbrIn; }

 private:
  std::unique_ptr<char[]> MbrDyaChrBuffer;  // outlives the stream that uses it
  std::ifstream MbrIn;
};

// A label name is written bare, so it reads back only when it is a word.
bool IsWord(const char* StrName) {
  if (StrName == nullptr || *StrName == '\0') return false;
  for (const char* PtrChr = StrName; *PtrChr != '\0'; ++PtrChr) {
    const unsigned char ChrByte = static_cast<unsigned char>(*PtrChr);
    if (ChrByte < 33 || ChrByte > 126) return false;
    for (const char ChrRefused : std::string_view(",[]/*=<>")) {
      if (*PtrChr == ChrRefused) return false;
    }
  }
  return true;
}

bool LabelNamesAreWords(Data* PtrDat) {
  if (PtrDat == nullptr || !PtrDat->MbrBlnLabelled) return true;
  for (int NdxRow = 0; NdxRow < PtrDat->MbrNdxRows; ++NdxRow) {
    TLabelList* PtrLabels = nullptr;
    PtrDat->GetLabels(NdxRow, &PtrLabels);
    if (PtrLabels == nullptr) continue;
    for (int NdxLabel = 0; NdxLabel < PtrLabels->MbrNdxLabels; ++NdxLabel) {
      if (!IsWord(PtrLabels->MbrDyaLabels[NdxLabel].MbrStrName)) return false;
    }
  }
  return true;
}

// How many rows ahead of the one being written its values are fetched.
constexpr int NDX_PREFETCH_AHEAD = 32;

using Common::PrefetchLine;

// Asks for the values of slot NdxSlot of PtrDat (when given) to be brought
// into the cache; a hint only, which changes nothing else.
void PrefetchRow(const Data* PtrDat, int NdxSlot) {
  if (PtrDat == nullptr) return;
  // A row's values may straddle two cache lines: both ends are asked for.
  if (PtrDat->MbrDyaRtpInputs != nullptr) {
    PrefetchLine(PtrDat->MbrDyaRtpInputs[NdxSlot]);
    PrefetchLine(PtrDat->MbrDyaRtpInputs[NdxSlot] + PtrDat->MbrNdxInputs - 1);
  }
  if (PtrDat->MbrDyaRtpOutputs != nullptr) {
    PrefetchLine(PtrDat->MbrDyaRtpOutputs[NdxSlot]);
    PrefetchLine(PtrDat->MbrDyaRtpOutputs[NdxSlot] + PtrDat->MbrNdxOutputs - 1);
  }
}

// The row count of the data sets to be written: BAD_ROW_COUNT when none is
// given or their capacities differ.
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

// The data sets of a file: one for the expected half when it has inputs,
// expected outputs or labels, one for the generated half when it has
// generated outputs, errors or labels. The row cursors start on the newest row.
void MakeDataSets(int NdxCapacity, int NdxInputs, int NdxExpected, int NdxGenerated, int NdxErrors,
                  bool BlnExpectedLabels, bool BlnGeneratedLabels, Data** PtrDatExpected,
                  Data** PtrDatGenerated) {
  if (NdxInputs != 0 || NdxExpected != 0 || BlnExpectedLabels) {
    *PtrDatExpected = new Data(NdxCapacity, NdxInputs, NdxExpected, BlnExpectedLabels);
    (*PtrDatExpected)->MbrNdxCursor = (*PtrDatExpected)->MbrNdxLastRow;
  }
  if (NdxGenerated != 0 || NdxErrors != 0 || BlnGeneratedLabels) {
    *PtrDatGenerated = new Data(NdxCapacity, NdxGenerated, NdxErrors, BlnGeneratedLabels);
    (*PtrDatGenerated)->MbrNdxCursor = (*PtrDatGenerated)->MbrNdxLastRow;
  }
}

}  // namespace

// ---------------------------------------------------------------- rows in written form

void FileTools::TWrittenRows::TFree::operator()(void* PtrBlock) const { std::free(PtrBlock); }

FileTools::TWrittenRows::TWrittenRows(int NdxSlots, int NdxInputs, int NdxOutputs)
    : MbrNdxSlots(NdxSlots > 0 ? NdxSlots : 0),
      MbrNdxInputs(NdxInputs > 0 ? NdxInputs : 0),
      MbrNdxOutputs(NdxOutputs > 0 ? NdxOutputs : 0),
      MbrNdxColumns(static_cast<std::size_t>(MbrNdxInputs) + static_cast<std::size_t>(MbrNdxOutputs)) {
  const std::size_t NdxSlotCount = static_cast<std::size_t>(MbrNdxSlots);
  if (NdxSlotCount == 0 || MbrNdxColumns == 0) return;
  if (NdxSlotCount > std::numeric_limits<std::size_t>::max() / sizeof(unsigned long long) / MbrNdxColumns) {
    throw std::bad_alloc();
  }
  // Zeros (the written form of 0) straight from the system, which gives
  // fresh memory cleared; rows are kept in any order, which large pages
  // spare the address cache.
  const std::size_t NdxNumbers = NdxSlotCount * MbrNdxColumns;
  void* PtrBlock = std::calloc(NdxNumbers, sizeof(unsigned long long));
  if (PtrBlock == nullptr) throw std::bad_alloc();
  MbrDyaLngNumbers.reset(static_cast<unsigned long long*>(PtrBlock));
  Common::AskForLargePages(PtrBlock, NdxNumbers * sizeof(unsigned long long));
}

FileTools::TWrittenRows::~TWrittenRows() = default;

void FileTools::TWrittenRows::PermuteSlots(const int* DyaNdxTo) {
  if (MbrDyaLngNumbers == nullptr) return;
  // Each cycle of the permutation in turn, carrying one row along it.
  std::vector<bool> DyaBlnMoved(static_cast<std::size_t>(MbrNdxSlots), false);
  std::vector<unsigned long long> DyaLngCarried(MbrNdxColumns);
  std::vector<unsigned long long> DyaLngSwap(MbrNdxColumns);
  const std::size_t NdxRowBytes = MbrNdxColumns * sizeof(unsigned long long);
  for (int NdxStart = 0; NdxStart < MbrNdxSlots; ++NdxStart) {
    if (DyaBlnMoved[static_cast<std::size_t>(NdxStart)]) continue;
    std::memcpy(DyaLngCarried.data(), Row(NdxStart), NdxRowBytes);
    int NdxSlot = NdxStart;
    do {
      const int NdxTo = DyaNdxTo[NdxSlot];
      assert(NdxTo >= 0 && NdxTo < MbrNdxSlots && !DyaBlnMoved[static_cast<std::size_t>(NdxTo)]);
      std::memcpy(DyaLngSwap.data(), Row(NdxTo), NdxRowBytes);
      std::memcpy(Row(NdxTo), DyaLngCarried.data(), NdxRowBytes);
      DyaLngCarried.swap(DyaLngSwap);
      DyaBlnMoved[static_cast<std::size_t>(NdxTo)] = true;
      NdxSlot = NdxTo;
    } while (NdxSlot != NdxStart);
  }
}

// ---------------------------------------------------------------- reading

template <class TSource>
int FileTools::ReadHeaderIn(TSource& Src, int* PtrNdxInputs, int* PtrNdxExpected,
                            int* PtrNdxGenerated, int* PtrNdxErrors, int* PtrNdxRows,
                            TElement* PtrEnded, long long* PtrLngRowsMark) {
  *PtrNdxInputs = 0;
  *PtrNdxExpected = 0;
  *PtrNdxGenerated = 0;
  *PtrNdxErrors = 0;
  *PtrNdxRows = -1;
  int NdxStage = 0;
  *PtrEnded = ReadElementIn(Src, nullptr, false);
  while (PtrEnded->kind == Entry) {
    if (PtrEnded->open) return BAD_FORMAT;
    const char* StrKey = PtrEnded->name.get();
    const char* StrValue = PtrEnded->value.get();
    const long long LngMark = PtrEnded->LngMark;
    const int NdxValue = Common::strcasecmp(StrValue, "LABELS") == 0
                             ? -1
                             : ParseIntegerIn(Src, LngMark, StrValue);
    if (NdxStage < 1 && Common::strcasecmp(StrKey, "INPUTS") == 0) {
      if (NdxValue < 0) Fail(Src, LngMark, "No labels in inputs");
      *PtrNdxInputs = NdxValue;
      NdxStage = 1;
    } else if (NdxStage < 2 && Common::strcasecmp(StrKey, "EXPECTEDOUTPUTS") == 0) {
      *PtrNdxExpected = NdxValue;
      NdxStage = 2;
    } else if (NdxStage < 3 && Common::strcasecmp(StrKey, "GENERATEDOUTPUTS") == 0) {
      *PtrNdxGenerated = NdxValue;
      NdxStage = 3;
    } else if (NdxStage < 4 && Common::strcasecmp(StrKey, "ERROR") == 0) {
      if (NdxValue < 0) Fail(Src, LngMark, "No labels in inputs");
      *PtrNdxErrors = NdxValue;
      NdxStage = 4;
    } else if (Common::strcasecmp(StrKey, "ROWS") == 0) {
      if (NdxValue < 0) Fail(Src, LngMark, "No labels in inputs");
      *PtrNdxRows = NdxValue;
      if (PtrLngRowsMark != nullptr) *PtrLngRowsMark = LngMark;
    } else {
      return BAD_FORMAT;
    }
    *PtrEnded = ReadElementIn(Src, nullptr, false);
  }
  return SUCCESS;
}

// Reads the data-set block start, the header and the data block start.
template <class TSource>
void FileTools::ReadLayoutIn(TSource& Src, TLayout* PtrLayout) {
  TElement First = ReadElementIn(Src, nullptr, false);
  PtrLayout->StrSetName = ExpectBlockStartIn(Src, First, "DATASET");
  // The status is not examined: after a refused entry the element left is
  // that entry, which the data block check below refuses.
  TElement Ended;
  ReadHeaderIn(Src, &PtrLayout->NdxInputs, &PtrLayout->NdxExpected, &PtrLayout->NdxGenerated,
               &PtrLayout->NdxErrors, &PtrLayout->NdxRows, &Ended, &PtrLayout->LngRowsMark);
  if (PtrLayout->NdxRows < 0) Fail(Src, Ended.LngMark, "[Rows = <integer>] expected");
  PtrLayout->StrDataName = ExpectBlockStartIn(Src, Ended, "DATA");
  PtrLayout->BlnExpectedLabels = PtrLayout->NdxExpected == -1;
  PtrLayout->BlnGeneratedLabels = PtrLayout->NdxGenerated == -1;
  if (PtrLayout->NdxExpected < 0) PtrLayout->NdxExpected = 0;
  if (PtrLayout->NdxGenerated < 0) PtrLayout->NdxGenerated = 0;
}

// After the inputs of a row (and, for generated labels, after the expected
// part) a label list may stand where the writer puts it. It begins with "[",
// which no number does. "[~" begins a list too: the row still needs this
// list, so no end tag can stand here, while a first label named "~a" is
// written as "[~a ".
template <class TSource>
bool FileTools::LabelListFollows(TSource& Src) {
  for (;;) {
    SkipSeparators(Src);
    const int ChrNext = Src.Peek();
    if (ChrNext == '/') {
      Src.Get();
      if (Src.Peek() == '*') {
        Src.Get();
        SkipCommentIn(Src);
        continue;
      }
      Src.Unget();
      return false;
    }
    return ChrNext == '[';
  }
}

template <class TSource>
void FileTools::ReadLabelListIn(TSource& Src, TLabelList* PtrLabels) {
  int ChrNext = CHR_END;
  for (;;) {
    SkipSeparators(Src);
    ChrNext = Src.Get();
    // The comment skipper starts at the "*", as if the "/*" were "/" alone.
    if (ChrNext != '/' || Src.Peek() != '*') break;
    SkipCommentIn(Src);
  }
  if (ChrNext == CHR_END) FailAtEnd(Src, "Unexpected end of file");
  if (ChrNext != '[') Fail(Src, Src.Consumed() - 1, "Label list expected");
  SkipSeparators(Src);
  const int ChrFirst = Src.Get();
  if (ChrFirst == ']') return;
  if (ChrFirst != CHR_END) Src.Unget();
  for (;;) {
    const TElement Elt = ReadElementIn(Src, nullptr, true);
    if (Elt.kind == End) FailAtEnd(Src, "Unexpected end of file");
    const double DblValue =
        Elt.kind == Entry ? ParseNumberIn(Src, Elt.LngMark, Elt.value.get()) : 1.0;
    PtrLabels->AddLabel(Elt.name.get(), DblValue);
    if (!Elt.open) return;
  }
}

// Reads NdxRows rows into the data sets given. A row holds the inputs, the
// expected outputs, the generated outputs and the errors, each group as
// numbers unless it is labels; each label list stands either in the place of
// its group (as the writer puts it) or after all the row's numbers.
template <class TSource>
void FileTools::ReadRowsIn(TSource& Src, const TLayout& Layout, int NdxRows, Data* PtrDatFileData1,
                           Data* PtrDatFileData2, const TRowSelection* PtrSelection) {
  // The row buffers are as long as the column counts, which only the size
  // check of a non-empty body keeps within what the file holds: a header of
  // zero rows may claim any number of columns.
  if (NdxRows == 0) return;
  const bool BlnExpectedLabels = Layout.BlnExpectedLabels;
  const bool BlnGeneratedLabels = Layout.BlnGeneratedLabels;
  const char* StrDataName = Layout.StrDataName.get();
  std::vector<double> DyaDblInputs(Layout.NdxInputs);
  std::vector<double> DyaDblExpected(Layout.NdxExpected);
  std::vector<double> DyaDblGenerated(Layout.NdxGenerated);
  std::vector<double> DyaDblErrors(Layout.NdxErrors);
  // A row that nobody keeps has its numbers checked only; a row kept in
  // written form has them stored at PtrLngWritten.
  bool BlnKept = true;
  unsigned long long* PtrLngWritten = nullptr;
  auto ReadNumbers = [&](std::vector<double>& DyaDblValues) {
    if (PtrLngWritten != nullptr) {
      for (std::size_t Ndx = DyaDblValues.size(); Ndx > 0; --Ndx) {
        *PtrLngWritten++ = ReadNumberWrittenIn(Src, StrDataName);
      }
    } else if (BlnKept) {
      for (double& DblValue : DyaDblValues) DblValue = ReadNumberIn(Src, StrDataName);
    } else {
      for (std::size_t Ndx = DyaDblValues.size(); Ndx > 0; --Ndx) ReadNumberIn<TSource, false>(Src, StrDataName);
    }
  };
  // A group of numbers, or the label list standing in its place, if one does.
  auto ReadGroup = [&](bool BlnLabels, std::vector<double>& DyaDblValues, TLabelList* PtrLabels,
                       bool* PtrBlnHaveLabels) {
    if (!BlnLabels) {
      ReadNumbers(DyaDblValues);
    } else if (LabelListFollows(Src)) {
      ReadLabelListIn(Src, PtrLabels);
      *PtrBlnHaveLabels = true;
    }
  };
  // The slots of a selection lie anywhere in the target: the slot of a row
  // further ahead is asked for in two steps, first its row pointers, then
  // (once they are at hand) its values, so that storing the row does not
  // wait on memory.
  const Data* const PtrDatTarget = PtrSelection != nullptr ? PtrSelection->MbrPtrDatTarget : nullptr;
  TWrittenRows* const PtrWritten = PtrSelection != nullptr ? PtrSelection->MbrPtrWrtTarget : nullptr;
  assert(PtrDatTarget == nullptr || PtrWritten == nullptr);
  auto PrefetchSlotOf = [&](int NdxAhead, bool BlnValues) {
    if ((PtrDatTarget == nullptr && PtrWritten == nullptr) || NdxAhead >= NdxRows) return;
    const int NdxSlot = PtrSelection->MbrDyaNdxSlots[NdxAhead];
    if (NdxSlot < 0) return;
    if (PtrWritten != nullptr) {
      // Rows in written form lie at a place computed from the slot.
      if (BlnValues && PtrWritten->MbrNdxColumns > 0) {
        PrefetchLine(PtrWritten->Row(NdxSlot));
        PrefetchLine(PtrWritten->Row(NdxSlot) + PtrWritten->MbrNdxColumns - 1);
      }
      return;
    }
    if (BlnValues) {
      PrefetchRow(PtrDatTarget, NdxSlot);
      return;
    }
    if (PtrDatTarget->MbrDyaRtpInputs != nullptr) PrefetchLine(&PtrDatTarget->MbrDyaRtpInputs[NdxSlot]);
    if (PtrDatTarget->MbrDyaRtpOutputs != nullptr) PrefetchLine(&PtrDatTarget->MbrDyaRtpOutputs[NdxSlot]);
  };
  for (int NdxRow = 0; NdxRow < NdxRows; ++NdxRow) {
    TLabelList ListExpected;
    TLabelList ListGenerated;
    bool BlnHaveExpected = false;
    bool BlnHaveGenerated = false;
    PrefetchSlotOf(NdxRow + 2 * NDX_PREFETCH_AHEAD, false);
    PrefetchSlotOf(NdxRow + NDX_PREFETCH_AHEAD, true);
    BlnKept = PtrSelection == nullptr ||
              (PtrSelection->MbrPtrDatTarget != nullptr && PtrSelection->MbrDyaNdxSlots[NdxRow] >= 0);
    if (PtrWritten != nullptr && PtrSelection->MbrDyaNdxSlots[NdxRow] >= 0 && PtrWritten->MbrNdxColumns > 0) {
      PtrLngWritten = PtrWritten->Row(PtrSelection->MbrDyaNdxSlots[NdxRow]);
    }
    ReadNumbers(DyaDblInputs);
    ReadGroup(BlnExpectedLabels, DyaDblExpected, &ListExpected, &BlnHaveExpected);
    // Only the inputs and expected outputs of a row are kept in written form.
    PtrLngWritten = nullptr;
    ReadGroup(BlnGeneratedLabels, DyaDblGenerated, &ListGenerated, &BlnHaveGenerated);
    ReadNumbers(DyaDblErrors);
    if (PtrSelection != nullptr) {
      // The lists in the same order as below, then the row to its slot.
      if (BlnExpectedLabels && !BlnHaveExpected) ReadLabelListIn(Src, &ListExpected);
      if (BlnGeneratedLabels && !BlnHaveGenerated) ReadLabelListIn(Src, &ListGenerated);
      if (PtrSelection->MbrPtrDatTarget != nullptr && PtrSelection->MbrDyaNdxSlots[NdxRow] >= 0) {
        PtrSelection->MbrPtrDatTarget->SetRow(PtrSelection->MbrDyaNdxSlots[NdxRow], DyaDblInputs.data(),
                                              DyaDblExpected.data(),
                                              BlnExpectedLabels ? &ListExpected : nullptr);
      }
      continue;
    }
    if (PtrDatFileData1 != nullptr) {
      PtrDatFileData1->AppendRow(DyaDblInputs.data(), DyaDblExpected.data(), nullptr);
    }
    if (BlnExpectedLabels) {
      if (!BlnHaveExpected) ReadLabelListIn(Src, &ListExpected);
      assert(PtrDatFileData1 != NULL);
      PtrDatFileData1->SetLabels(NdxRow, &ListExpected);
    }
    if (PtrDatFileData2 != nullptr) {
      PtrDatFileData2->AppendRow(DyaDblGenerated.data(), DyaDblErrors.data(), nullptr);
    }
    if (BlnGeneratedLabels) {
      if (!BlnHaveGenerated) ReadLabelListIn(Src, &ListGenerated);
      assert(PtrDatFileData2 != NULL);
      PtrDatFileData2->SetLabels(NdxRow, &ListGenerated);
    }
  }
}

// False when rows of NdxRows hold nothing (no data set, nothing to read).
// A row count that the rest of the source cannot hold is refused, before
// anything is allocated: every value takes at least one character and every
// label list two ("[]"). Sources of unknown size are not checked. LngMark
// names the place to blame.
template <class TSource>
bool FileTools::RowsFitIn(TSource& Src, const TLayout& Layout, int NdxRows, long long LngMark) {
  const long long LngPerRow = static_cast<long long>(Layout.NdxInputs) + Layout.NdxExpected +
                              Layout.NdxGenerated + Layout.NdxErrors +
                              2LL * (Layout.BlnExpectedLabels + Layout.BlnGeneratedLabels);
  if (LngPerRow == 0) return false;
  const long long LngSize = Src.Size();
  const long long LngHere = Src.Tell();
  if (LngSize >= 0 && LngHere >= 0) {
    const long long LngLeft = LngSize > LngHere ? LngSize - LngHere : 0;
    if (NdxRows > LngLeft / LngPerRow) Fail(Src, LngMark, "Row count larger than the file can hold");
  }
  return true;
}

// Makes the data sets for NdxRows rows and reads the rows into them.
template <class TSource>
void FileTools::ReadBodyIn(TSource& Src, const TLayout& Layout, int NdxRows, long long LngMark,
                           Data** PtrDatExpected, Data** PtrDatGenerated) {
  if (!RowsFitIn(Src, Layout, NdxRows, LngMark)) return;
  MakeDataSets(NdxRows, Layout.NdxInputs, Layout.NdxExpected, Layout.NdxGenerated, Layout.NdxErrors,
               Layout.BlnExpectedLabels, Layout.BlnGeneratedLabels, PtrDatExpected, PtrDatGenerated);
  ReadRowsIn(Src, Layout, NdxRows, *PtrDatExpected, *PtrDatGenerated, nullptr);
}

// The end tags of the data block and of the data-set block, then the end.
template <class TSource>
void FileTools::ReadEndTagsIn(TSource& Src, const TLayout& Layout) {
  ExpectBlockEndIn(Src, ReadElementIn(Src, Layout.StrDataName.get(), false));
  ExpectBlockEndIn(Src, ReadElementIn(Src, Layout.StrSetName.get(), false));
  ExpectBlockEndIn(Src, ReadElementIn(Src, nullptr, false));
}

template <class TSource>
void FileTools::LoadDataSetsIn(TSource& Src, Data** PtrDatExpected, Data** PtrDatGenerated) {
  TLayout Layout;
  ReadLayoutIn(Src, &Layout);
  ReadBodyIn(Src, Layout, Layout.NdxRows, Layout.LngRowsMark, PtrDatExpected, PtrDatGenerated);
  ReadEndTagsIn(Src, Layout);
}

template <class TSource>
bool FileTools::ReadSelectionIn(TSource& Src, TLayout* PtrLayout, TRowSelection* PtrSelection) {
  TLayout& Layout = *PtrLayout;
  ReadLayoutIn(Src, &Layout);
  const bool BlnRows = RowsFitIn(Src, Layout, Layout.NdxRows, Layout.LngRowsMark);
  TRowSelection Selection{};
  Selection.MbrNdxRows = Layout.NdxRows;
  Selection.MbrNdxInputs = Layout.NdxInputs;
  Selection.MbrNdxOutputs = Layout.NdxExpected;
  Selection.MbrBlnLabelled = Layout.BlnExpectedLabels;
  Selection.MbrBlnExpected = Layout.NdxInputs != 0 || Layout.NdxExpected != 0 || Layout.BlnExpectedLabels;
  Selection.MbrBlnGenerated = Layout.NdxGenerated != 0 || Layout.NdxErrors != 0 || Layout.BlnGeneratedLabels;
  Selection.MbrPtrDatTarget = nullptr;
  Selection.MbrDyaNdxSlots = nullptr;
  Selection.MbrPtrWrtTarget = nullptr;
  *PtrSelection = Selection;
  return BlnRows;
}

// The halves are those MakeDataSets makes. Returns whether the file has a
// generated half.
template <class TSource>
bool FileTools::LoadDataSetRowsIn(TSource& Src, TRowPlanner FunPlan, void* PtrContext) {
  TLayout Layout;
  TRowSelection Selection;
  const bool BlnRows = ReadSelectionIn(Src, &Layout, &Selection);
  FunPlan(PtrContext, &Selection);
  if (Selection.MbrPtrDatTarget != nullptr) {
    assert(Selection.MbrDyaNdxSlots != nullptr || Layout.NdxRows == 0);
    assert(Selection.MbrPtrDatTarget->MbrNdxInputs == Layout.NdxInputs &&
           Selection.MbrPtrDatTarget->MbrNdxOutputs == Layout.NdxExpected);
  }
  if (Selection.MbrPtrWrtTarget != nullptr) {
    assert(Selection.MbrPtrDatTarget == nullptr);
    assert(Selection.MbrDyaNdxSlots != nullptr || Layout.NdxRows == 0);
    assert(Selection.MbrPtrWrtTarget->Inputs() == Layout.NdxInputs &&
           Selection.MbrPtrWrtTarget->Outputs() == Layout.NdxExpected);
  }
  if (BlnRows) ReadRowsIn(Src, Layout, Layout.NdxRows, nullptr, nullptr, &Selection);
  ReadEndTagsIn(Src, Layout);
  return Selection.MbrBlnGenerated;
}

int FileTools::LoadDataSets(const char* StrFileName, Data** PtrDatExpected, Data** PtrDatGenerated,
                            TKQstructure* PtrReply) {
  delete PtrReply;
  TInputFile File(StrFileName);
  if (!File.IsOpen()) return OPEN_FAILED;
  *PtrDatExpected = nullptr;
  *PtrDatGenerated = nullptr;
  try {
    TBlockSource Src(File.Stream(), NDX_READ_BLOCK);
    LoadDataSetsIn(Src, PtrDatExpected, PtrDatGenerated);
  } catch (Error& Err) {
    Err.stream = nullptr;
    throw;
  }
  return SUCCESS;
}

int FileTools::LoadDataSetRows(const char* StrFileName, TRowPlanner FunPlan, void* PtrContext) {
  assert(FunPlan != nullptr);
  TInputFile File(StrFileName);
  if (!File.IsOpen()) return OPEN_FAILED;
  bool BlnGenerated = false;
  try {
    TBlockSource Src(File.Stream(), NDX_READ_BLOCK);
    BlnGenerated = LoadDataSetRowsIn(Src, FunPlan, PtrContext);
  } catch (Error& Err) {
    Err.stream = nullptr;
    throw;
  }
  return BlnGenerated ? BAD_FORMAT : SUCCESS;
}

int FileTools::LoadDataSetHeader(const char* StrFileName, TRowSelection* PtrSelection) {
  TInputFile File(StrFileName);
  if (!File.IsOpen()) return OPEN_FAILED;
  try {
    // The header alone: the stream's own buffer, no block read ahead.
    TStreamSource Src(File.Stream());
    TLayout Layout;
    ReadSelectionIn(Src, &Layout, PtrSelection);
  } catch (Error& Err) {
    Err.stream = nullptr;
    throw;
  }
  return SUCCESS;
}

int FileTools::LoadDataSet(const char* StrFileName, Data** PtrDatExpected) {
  Data* PtrDatGenerated = nullptr;
  int IntReturn = SUCCESS;
  try {
    IntReturn = LoadDataSets(StrFileName, PtrDatExpected, &PtrDatGenerated, nullptr);
  } catch (...) {
    delete PtrDatGenerated;
    throw;
  }
  if (IntReturn != SUCCESS) return IntReturn;
  if (PtrDatGenerated != nullptr) {
    delete PtrDatGenerated;
    return BAD_FORMAT;
  }
  return SUCCESS;
}

int FileTools::ReadDataSetHeader(std::istream& In, int* PtrNdxInputs, int* PtrNdxExpected,
                                 int* PtrNdxGenerated, int* PtrNdxErrors, int* PtrNdxRows,
                                 Element* PtrEnded) {
  TStreamSource Src(In);
  TElement Ended;
  const int IntReturn = ReadHeaderIn(Src, PtrNdxInputs, PtrNdxExpected, PtrNdxGenerated,
                                     PtrNdxErrors, PtrNdxRows, &Ended, nullptr);
  *PtrEnded = Element{Ended.kind, Ended.name.release(), Ended.value.release(), Ended.open};
  return IntReturn;
}

TLabelList* FileTools::ReadLabelList(std::istream& In) {
  TStreamSource Src(In);
  std::unique_ptr<TLabelList> PtrLabels(new TLabelList());
  ReadLabelListIn(Src, PtrLabels.get());
  return PtrLabels.release();
}

// ---------------------------------------------------------------- the header probe

TKQstructure* FileTools::ProbeFileHeader(const char* StrFileName) {
  TInputFile File(StrFileName);
  if (!File.IsOpen()) return TKQstructure::MakeError("file-read-error");
  try {
    TStreamSource Src(File.Stream());
    TElement First = ReadElementIn(Src, nullptr, false);
    const std::unique_ptr<char[]> StrName = ExpectBlockStartIn(Src, First, nullptr);
    if (Common::strcasecmp(StrName.get(), "DATASET") == 0) {
      int NdxInputs = 0;
      int NdxExpected = 0;
      int NdxGenerated = 0;
      int NdxErrors = 0;
      int NdxRows = -1;
      TElement Ended;
      if (ReadHeaderIn(Src, &NdxInputs, &NdxExpected, &NdxGenerated, &NdxErrors, &NdxRows, &Ended,
                       nullptr) != SUCCESS) {
        return TKQstructure::MakeError("bad-header");
      }
      std::unique_ptr<TKQstructure> PtrReply(new TKQstructure("data"));
      PtrReply->SetInteger("rows", NdxRows);
      PtrReply->SetInteger("inputs", NdxInputs);
      PtrReply->SetInteger("actual-outputs", NdxExpected);
      PtrReply->SetInteger("calc-outputs", NdxGenerated);
      PtrReply->SetInteger("errors", NdxErrors);
      return PtrReply.release();
    }
    if (Common::strcasecmp(StrName.get(), "NETWORK") == 0) return new TKQstructure("network");
    std::unique_ptr<TKQstructure> PtrReply(TKQstructure::MakeError("unknown-header"));
    PtrReply->SetText("header", StrName.get());
    return PtrReply.release();
  } catch (Error& Err) {
    Err.stream = nullptr;
    throw;
  }
}

// ---------------------------------------------------------------- chunks

int FileTools::LoadDataSetsChunk(const char* StrFileName, int* PtrNdxOffset, const int* PtrNdxRows,
                                 Data** PtrDatExpected, Data** PtrDatGenerated) {
  assert(*PtrNdxOffset >= 0 && *PtrNdxRows >= 0);
  TInputFile File(StrFileName);
  if (!File.IsOpen()) return OPEN_FAILED;
  *PtrDatExpected = nullptr;
  *PtrDatGenerated = nullptr;
  try {
    TBlockSource Src(File.Stream(), NDX_READ_BLOCK);
    TLayout Layout;
    ReadLayoutIn(Src, &Layout);
    const long long LngDataStart = Src.Tell();
    if (!Src.Seek(LngDataStart + *PtrNdxOffset)) FailAtEnd(Src, "Unexpected end of file");
    ReadBodyIn(Src, Layout, *PtrNdxRows, Src.Consumed(), PtrDatExpected, PtrDatGenerated);
    const long long LngNextOffset = Src.Tell() - LngDataStart;
    if (LngNextOffset > INT_MAX) FailAtEnd(Src, "Offset beyond the 32-bit range");
    *PtrNdxOffset = static_cast<int>(LngNextOffset);
  } catch (Error& Err) {
    Err.stream = nullptr;
    throw;
  }
  return SUCCESS;
}

int FileTools::LoadDataSetChunk(const char* StrFileName, int* PtrNdxOffset, const int* PtrNdxRows,
                                Data** PtrDatExpected) {
  Data* PtrDatGenerated = nullptr;
  int IntReturn = SUCCESS;
  try {
    IntReturn =
        LoadDataSetsChunk(StrFileName, PtrNdxOffset, PtrNdxRows, PtrDatExpected, &PtrDatGenerated);
  } catch (...) {
    delete PtrDatGenerated;
    throw;
  }
  delete PtrDatGenerated;
  return IntReturn;
}

// ---------------------------------------------------------------- writing

int FileTools::SaveDataSet(const char* StrFileName, Data* PtrDatExpected, Data* PtrDatGenerated,
                           TKQstructure* PtrReply) {
  // Nothing is ever written into the reply; it is released on every path.
  delete PtrReply;
  int NdxRows = -1;
  int NdxInputs = 0;
  int NdxExpected = 0;
  int NdxGenerated = 0;
  int NdxErrors = 0;
  if (RowCountOf(PtrDatExpected, PtrDatGenerated, &NdxRows) != SUCCESS) return BAD_ROW_COUNT;
  if (PtrDatExpected != nullptr) {
    NdxInputs = PtrDatExpected->MbrNdxInputs;
    const long LngExpectedOutputs = PtrDatExpected->MbrNdxOutputs;
    NdxExpected = PtrDatExpected->MbrNdxOutputs;
    if (PtrDatExpected->MbrBlnLabelled) {
      assert(LngExpectedOutputs == 0);
      NdxExpected = -1;
    }
  }
  if (PtrDatGenerated != nullptr) {
    const long LngCalculatedOutputs = PtrDatGenerated->MbrNdxInputs;
    NdxGenerated = PtrDatGenerated->MbrNdxInputs;
    NdxErrors = PtrDatGenerated->MbrNdxOutputs;
    if (PtrDatGenerated->MbrBlnLabelled) {
      assert(LngCalculatedOutputs == 0);
      NdxGenerated = -1;
    }
  }
  if (!LabelNamesAreWords(PtrDatExpected) || !LabelNamesAreWords(PtrDatGenerated)) return BAD_FORMAT;
  int IntReturn =
      WriteDataSetHeader(StrFileName, NdxInputs, NdxExpected, NdxGenerated, NdxErrors, NdxRows);
  if (IntReturn != SUCCESS) return IntReturn;
  IntReturn = WriteDataSetRows(StrFileName, PtrDatExpected, PtrDatGenerated, nullptr);
  if (IntReturn != SUCCESS) return IntReturn;
  return WriteDataSetEnd(StrFileName);
}

int FileTools::WriteDataSetHeader(const char* StrFileName, int NdxInputs, int NdxExpected,
                                  int NdxGenerated, int NdxErrors, int NdxRows) {
  if (NdxRows < 0) return BAD_ROW_COUNT;
  if (StrFileName == nullptr) return OPEN_FAILED;
  std::ofstream Out(StrFileName, std::ios::out | std::ios::trunc);
  if (!Out.is_open()) return OPEN_FAILED;
  {
    TTextOut Text(Out);
    EmitFormatVersion(Text);
    EmitBlockStart(Text, "DataSet", true);
    EmitIntegerEntry(Text, "Rows", NdxRows, true);
    EmitIntegerEntry(Text, "Inputs", NdxInputs, true);
    if (NdxExpected == -1) {
      EmitTextEntry(Text, "ExpectedOutputs", "Labels", true);
    } else {
      EmitIntegerEntry(Text, "ExpectedOutputs", NdxExpected, true);
    }
    if (NdxGenerated == -1) {
      EmitTextEntry(Text, "GeneratedOutputs", "Labels", true);
    } else {
      EmitIntegerEntry(Text, "GeneratedOutputs", NdxGenerated, true);
    }
    EmitIntegerEntry(Text, "Error", NdxErrors, true);
    Text.Put('\n');
    EmitBlockStart(Text, "Data", true);
  }
  Out.close();
  return Out.fail() ? OPEN_FAILED : SUCCESS;
}

int FileTools::WriteDataSetRows(const char* StrFileName, Data* PtrDatExpected, Data* PtrDatGenerated,
                                TKQstructure* PtrReply) {
  delete PtrReply;
  int NdxRows = -1;
  if (RowCountOf(PtrDatExpected, PtrDatGenerated, &NdxRows) != SUCCESS) return BAD_ROW_COUNT;
  if (!LabelNamesAreWords(PtrDatExpected) || !LabelNamesAreWords(PtrDatGenerated)) return BAD_FORMAT;
  if (StrFileName == nullptr) return OPEN_FAILED;
  std::ofstream Out(StrFileName, std::ios::out | std::ios::app);
  if (!Out.is_open()) return OPEN_FAILED;
  {
    TTextOut Text(Out);
    std::vector<double> DyaDblValues;
    auto PutValues = [&](Data* PtrDat, int NdxRow, bool BlnInputs) {
      const int NdxColumns = BlnInputs ? PtrDat->MbrNdxInputs : PtrDat->MbrNdxOutputs;
      if (NdxColumns <= 0) return;
      DyaDblValues.resize(NdxColumns);
      if (BlnInputs) {
        PtrDat->GetInputRow(NdxRow, DyaDblValues.data());
      } else {
        PtrDat->GetOutputRow(NdxRow, DyaDblValues.data());
      }
      for (const double DblValue : DyaDblValues) {
        Text.PutGeneral(DblValue);
        Text.Put(' ');
      }
    };
    auto PutLabels = [&](Data* PtrDat, int NdxRow) {
      TLabelList* PtrLabels = nullptr;
      PtrDat->GetLabels(NdxRow, &PtrLabels);
      EmitLabelList(Text, PtrLabels);
    };
    for (int NdxRow = 0; NdxRow < NdxRows; ++NdxRow) {
      // A shuffled table's rows lie anywhere in its storage: the values of a
      // row a little ahead are asked for now, so that they are at hand when
      // the row is written.
      if (NdxRow + NDX_PREFETCH_AHEAD < NdxRows) {
        PrefetchRow(PtrDatExpected, NdxRow + NDX_PREFETCH_AHEAD);
        PrefetchRow(PtrDatGenerated, NdxRow + NDX_PREFETCH_AHEAD);
      }
      if (PtrDatExpected != nullptr) {
        PutValues(PtrDatExpected, NdxRow, true);
        Text.Put("  ");
        if (PtrDatExpected->MbrBlnLabelled) {
          PutLabels(PtrDatExpected, NdxRow);
        } else {
          PutValues(PtrDatExpected, NdxRow, false);
        }
      }
      if (PtrDatGenerated != nullptr) {
        Text.Put("  ");
        if (PtrDatGenerated->MbrBlnLabelled) {
          PutLabels(PtrDatGenerated, NdxRow);
        } else {
          PutValues(PtrDatGenerated, NdxRow, true);
        }
        Text.Put("  ");
        PutValues(PtrDatGenerated, NdxRow, false);
      }
      Text.Put('\n');
    }
  }
  Out.close();
  return Out.fail() ? OPEN_FAILED : SUCCESS;
}

int FileTools::WriteWrittenRows(const char* StrFileName, const TWrittenRows* PtrRows,
                                TWriteProgress FunProgress, void* PtrContext) {
  if (StrFileName == nullptr) return OPEN_FAILED;
  std::ofstream Out(StrFileName, std::ios::out | std::ios::app);
  if (!Out.is_open()) return OPEN_FAILED;
  const int NdxSlots = PtrRows != nullptr ? PtrRows->Slots() : 0;
  const int NdxInputs = PtrRows != nullptr ? PtrRows->Inputs() : 0;
  const int NdxOutputs = PtrRows != nullptr ? PtrRows->Outputs() : 0;
  // Parts of at most 8 MiB, with every number at its widest.
  constexpr std::size_t NDX_PART_BYTES = std::size_t{8} << 20;
  const int NdxPartRows =
      static_cast<int>(std::max<std::size_t>(1, NDX_PART_BYTES / TTextOut::WrittenRowBound(NdxInputs, NdxOutputs)));
  {
    TTextOut Text(Out);
    // The lines of an unlabelled data set, as WriteDataSetRows writes them.
    int NdxEnd = 0;
    for (int NdxFirst = 0; NdxFirst < NdxSlots; NdxFirst = NdxEnd) {
      NdxEnd = NdxSlots - NdxFirst > NdxPartRows ? NdxFirst + NdxPartRows : NdxSlots;
      for (int NdxSlot = NdxFirst; NdxSlot < NdxEnd; ++NdxSlot) {
        Text.PutWrittenRow(PtrRows->Row(NdxSlot), NdxInputs, NdxOutputs);
      }
      if (FunProgress != nullptr) {
        if (!Text.Flush() || !Out.flush()) break;
        FunProgress(PtrContext);
      }
    }
  }
  Out.close();
  return Out.fail() ? OPEN_FAILED : SUCCESS;
}

int FileTools::SaveWrittenRows(const char* StrFileName, const TWrittenRows* PtrRows, TWriteProgress FunProgress,
                               void* PtrContext) {
  assert(PtrRows != nullptr);
  int IntReturn = WriteDataSetHeader(StrFileName, PtrRows->Inputs(), PtrRows->Outputs(), 0, 0, PtrRows->Slots());
  if (IntReturn != SUCCESS) return IntReturn;
  IntReturn = WriteWrittenRows(StrFileName, PtrRows, FunProgress, PtrContext);
  if (IntReturn != SUCCESS) return IntReturn;
  return WriteDataSetEnd(StrFileName);
}

int FileTools::WriteDataSetEnd(const char* StrFileName) {
  if (StrFileName == nullptr) return OPEN_FAILED;
  std::ofstream Out(StrFileName, std::ios::out | std::ios::app);
  if (!Out.is_open()) return OPEN_FAILED;
  {
    TTextOut Text(Out);
    EmitEndTag(Text, "Data");
    Text.Put('\n');
    EmitEndTag(Text, "DataSet");
  }
  Out.close();
  return Out.fail() ? OPEN_FAILED : SUCCESS;
}

void FileTools::WriteLabelList(std::ostream& Out, const TLabelList* PtrLabels) {
  TTextOut Text(Out);
  EmitLabelList(Text, PtrLabels);
}

// The loader over the other sources, so that text read into memory or from a
// stream goes through the same code as a file.
template void FileTools::LoadDataSetsIn<FileTools::TBufferSource>(TBufferSource&, Data**, Data**);
template void FileTools::LoadDataSetsIn<FileTools::TStreamSource>(TStreamSource&, Data**, Data**);
template void FileTools::LoadDataSetsIn<FileTools::TBlockSource>(TBlockSource&, Data**, Data**);
