#ifndef WORKING_FILEHANDLER_DATASETREADER_H
#define WORKING_FILEHANDLER_DATASETREADER_H

// The data-set layer over the syntax reader: the header, the layout of the
// two blocks, label lists, the rows of the data block into a row sink
// (RowSinks.h), the end tags, and the loaders that the public operations of
// Filer.cpp open a file for. Written once, for every source. Internal to the
// library.

#include <cassert>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "Working/Common/StrCaseCmp.h"
#include "Working/DataObject/Data.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/FileHandler/RowProgress.h"
#include "Working/FileHandler/RowSelection.h"
#include "Working/FileHandler/RowSinks.h"
#include "Working/FileHandler/WrittenRows.h"
#include "Working/FileHandler/SyntaxReader.h"

namespace FileHandler {

// What a data-set file's header says, and the names of its two blocks.
// Output counts of labels are 0 with the labels flag set.
struct TLayout {
  int NdxInputs = 0;
  int NdxExpected = 0;
  int NdxGenerated = 0;
  int NdxErrors = 0;
  int NdxRows = -1;
  bool BlnExpectedLabels = false;
  bool BlnGeneratedLabels = false;
  long long LngRowsMark = 0;  // where the Rows entry stands
  std::unique_ptr<char[]> StrSetName;
  std::unique_ptr<char[]> StrDataName;

  // The file has an expected half: LoadDataSet makes a data set for it.
  bool HasExpected() const { return NdxInputs != 0 || NdxExpected != 0 || BlnExpectedLabels; }
  // The file has a generated half: LoadDataSet refuses it.
  bool HasGenerated() const { return NdxGenerated != 0 || NdxErrors != 0 || BlnGeneratedLabels; }
};

// The data sets of a file of this layout, with capacity NdxCapacity: one
// for the expected half and one for the generated half, each only when the
// file has that half. The row cursors start on the newest row.
inline void MakeDataSets(const TLayout& Layout, int NdxCapacity, Data** PtrDatExpected, Data** PtrDatGenerated) {
  if (Layout.HasExpected()) {
    *PtrDatExpected = new Data(NdxCapacity, Layout.NdxInputs, Layout.NdxExpected, Layout.BlnExpectedLabels);
    (*PtrDatExpected)->MbrNdxCursor = (*PtrDatExpected)->MbrNdxLastRow;
  }
  if (Layout.HasGenerated()) {
    *PtrDatGenerated = new Data(NdxCapacity, Layout.NdxGenerated, Layout.NdxErrors, Layout.BlnGeneratedLabels);
    (*PtrDatGenerated)->MbrNdxCursor = (*PtrDatGenerated)->MbrNdxLastRow;
  }
}

// The rows of a load read by several threads (ParallelRows.h): from the
// window source, into a sink that takes rows from several threads.
class TWindowSource;
template <class TSource, class TSink>
concept ReadsInParallel = std::is_same_v<TSource, TWindowSource> && requires { TSink::CHUNK_KIND; };
template <class TSink>
bool ParallelWanted(TWindowSource& Src, TSink& Sink, int NdxRows);
template <class TReader, class TSink>
void ReadRowsInParallel(TReader& Reader, const TLayout& Layout, int NdxRows, TSink& Sink, bool BlnCountsFit);

template <class TSource>
class TDataSetReader {
 public:
  // Reads Src; both Src and DyaChrToken (FileTools::MbrStrToken) must
  // outlive the reader. Progress, when given, is told while rows are read.
  TDataSetReader(TSource& Src, TTokenScratch& DyaChrToken,
                 TRowProgressHook Progress = TRowProgressHook{nullptr, nullptr})
      : MbrSyntax(Src, DyaChrToken), MbrProgress(Progress) {}

  TSyntaxReader<TSource>& Syntax() { return MbrSyntax; }
  // The notes of the header read (FileNotes.h).
  const TFileNotes& Notes() const { return MbrNotes; }
  // Set before a load: rows in written form keep every value exactly
  // (WrittenExactOf), whatever the header notes; else only where it notes
  // exact numbers.
  bool MbrBlnExactNumbers = false;

  // The header entries after the "[DataSet]" block start, as
  // FileTools::ReadDataSetHeader reads them; *PtrLngRowsMark (when given)
  // receives where the Rows entry stands.
  int ReadHeader(int* PtrNdxInputs, int* PtrNdxExpected, int* PtrNdxGenerated, int* PtrNdxErrors,
                 int* PtrNdxRows, TElement* PtrEnded, long long* PtrLngRowsMark);

  // The data-set block start, the header and the data block start, at the
  // start of a whole file (a byte order mark there skipped).
  void ReadLayout(TLayout* PtrLayout);

  // One label list, "[" consumed here, into *PtrLabels (its labels replaced).
  void ReadLabelList(TLabelList* PtrLabels);
  // The same, into *PtrLabels (cleared first), without allocating once its
  // buffers have grown.
  void ReadLabelList(TLabelsRead* PtrLabels);

  // What the rest of the source can hold of NdxRows rows of the layout:
  // every value takes at least one character and every label list two
  // ("[]").
  enum : int { ROOM_NONE = 0, ROOM_FITS = 1, ROOM_UNKNOWN = 2, ROOM_TOO_SMALL = 3 };
  // ROOM_NONE when such rows hold nothing (no data set, nothing to read),
  // ROOM_UNKNOWN for a source of unknown size, ROOM_TOO_SMALL when the rest
  // cannot hold them, else ROOM_FITS.
  int RowsRoom(const TLayout& Layout, int NdxRows);

  // False when rows of NdxRows hold nothing (no data set, nothing to read).
  // A row count that the rest of the source cannot hold is refused, before
  // anything is allocated. Sources of unknown size are not checked. LngMark
  // names the place to blame.
  bool RowsFit(const TLayout& Layout, int NdxRows, long long LngMark);

  // Whether the source tells its size, which the size checks need; rooms
  // for the rows of a source that does not grow with what is read.
  bool SizeKnown();

  // Reads NdxRows rows into Sink. A row holds the inputs, the expected
  // outputs, the generated outputs and the errors, each group as numbers
  // unless it is labels; each label list stands either in the place of its
  // group (as the writer puts it) or after all the row's numbers. Without
  // BlnCountsFit (the rest of the source may not hold what the header's
  // counts say) the buffers of a row grow with what is read, as for a source
  // of unknown size. A source read by several threads (TWindowSource with
  // threads) has the rows parsed side by side where the sink can take them
  // so (ParallelRows.h), with the same rows, errors and places.
  template <RowSink TSink>
  void ReadRows(const TLayout& Layout, int NdxRows, TSink& Sink, bool BlnCountsFit = true);

  // ReadRows on this thread, rows NdxFirst to NdxEnd - 1 (NdxEnd -1: to
  // NdxRows) of the NdxRows the header promises, the source standing where
  // row NdxFirst begins. A sink that has StartRow(r) is asked before each
  // row whether to read it: false ends the reading there.
  template <RowSink TSink>
  void ReadRowsInOrder(const TLayout& Layout, int NdxRows, TSink& Sink, bool BlnCountsFit, int NdxFirst, int NdxEnd);

  // Skips the separators and comments before the next token, as every
  // reading of a token does first.
  void SkipToToken();

  TRowProgressHook Progress() const { return MbrProgress; }

  // Makes the data sets for NdxRows rows and reads the rows into them; from a
  // source of unknown size the data sets grow with the rows read.
  void ReadBody(const TLayout& Layout, int NdxRows, long long LngMark, Data** PtrDatExpected,
                Data** PtrDatGenerated);

  // The rows of a chunk: NdxRows rows from where the source stands,
  // LngOffset bytes into the data block, as ReadBody reads them. Rows that
  // the rest of the source cannot hold are read all the same, into data sets
  // that grow with them, so that the reading stops where they run out, with
  // the error found there and a detail that tells the rows asked for and the
  // rows read.
  void ReadChunk(const TLayout& Layout, int NdxRows, long long LngOffset, Data** PtrDatExpected,
                 Data** PtrDatGenerated);

  // The end tags of the data block and of the data-set block, then the end.
  void ReadEndTags(const TLayout& Layout);

  // A whole file into the places, which are the caller's from the start.
  void LoadDataSets(Data** PtrDatExpected, Data** PtrDatGenerated);

  // The header of a file as TDataSetLoader::LoadRows hands it to its
  // planner; false when the rows hold nothing to read.
  bool ReadSelection(TLayout* PtrLayout, TRowSelection* PtrSelection);

  // A whole file, its expected rows where FunPlan says (see
  // TDataSetLoader::LoadRows). Returns whether the file has a generated half.
  bool LoadDataSetRows(TRowPlanner FunPlan, void* PtrContext);

 private:
  // After the inputs of a row (and, for generated labels, after the expected
  // part) a label list may stand where the writer puts it.
  bool LabelListFollows();
  // The label list that stands in that place, if one does, into *PtrLabels;
  // false when none does. With BlnNumbersFollow (numbers of the row come
  // after the place), a format-version entry there belongs to them and is
  // skipped, as their reading would skip it.
  bool ReadListInPlace(TLabelsRead* PtrLabels, bool BlnNumbersFollow);

  // Refuses a count entry of the header whose value is negative (or
  // "Labels"): the reader's message, then the entry as written and what its
  // value must be.
  [[noreturn]] void RefuseCount(long long LngMark, const char* StrKey, const char* StrValue, const char* StrRule);

  // Makes the data sets for NdxRows rows and reads the rows into them; with
  // BlnSized they are made at once with their rows, else they grow with the
  // rows read.
  void ReadRowsInto(const TLayout& Layout, int NdxRows, bool BlnSized, Data** PtrDatExpected,
                    Data** PtrDatGenerated);

  TSyntaxReader<TSource> MbrSyntax;
  // The notes of the header read.
  TFileNotes MbrNotes;
  // A list read for a TLabelList.
  TLabelsRead MbrLabels;
  TRowProgressHook MbrProgress;
  // The offset into the data block of the chunk being read, or -1 while the
  // header's rows are read.
  long long MbrLngChunkOffset = -1;
};

template <class TSource>
int TDataSetReader<TSource>::ReadHeader(int* PtrNdxInputs, int* PtrNdxExpected, int* PtrNdxGenerated,
                                        int* PtrNdxErrors, int* PtrNdxRows, TElement* PtrEnded,
                                        long long* PtrLngRowsMark) {
  *PtrNdxInputs = 0;
  *PtrNdxExpected = 0;
  *PtrNdxGenerated = 0;
  *PtrNdxErrors = 0;
  *PtrNdxRows = -1;
  int NdxStage = 0;
  *PtrEnded = MbrSyntax.ReadElement(nullptr, false);
  while (PtrEnded->kind == FileTools::Entry) {
    if (PtrEnded->open) return BAD_FORMAT;
    const char* StrKey = PtrEnded->name.get();
    const char* StrValue = PtrEnded->value.get();
    const long long LngMark = PtrEnded->LngMark;
    const int NdxValue =
        Common::strcasecmp(StrValue, "LABELS") == 0 ? -1 : MbrSyntax.ParseInteger(LngMark, StrValue);
    if (NdxStage < 1 && Common::strcasecmp(StrKey, "INPUTS") == 0) {
      if (NdxValue < 0) RefuseCount(LngMark, StrKey, StrValue, "an input count is a whole number from 0");
      *PtrNdxInputs = NdxValue;
      NdxStage = 1;
    } else if (NdxStage < 2 && Common::strcasecmp(StrKey, "EXPECTEDOUTPUTS") == 0) {
      *PtrNdxExpected = NdxValue;
      NdxStage = 2;
    } else if (NdxStage < 3 && Common::strcasecmp(StrKey, "GENERATEDOUTPUTS") == 0) {
      *PtrNdxGenerated = NdxValue;
      NdxStage = 3;
    } else if (NdxStage < 4 && Common::strcasecmp(StrKey, "ERROR") == 0) {
      if (NdxValue < 0) RefuseCount(LngMark, StrKey, StrValue, "an error count is a whole number from 0");
      *PtrNdxErrors = NdxValue;
      NdxStage = 4;
    } else if (Common::strcasecmp(StrKey, "ROWS") == 0) {
      if (NdxValue < 0) RefuseCount(LngMark, StrKey, StrValue, "a row count is a whole number from 0");
      *PtrNdxRows = NdxValue;
      if (PtrLngRowsMark != nullptr) *PtrLngRowsMark = LngMark;
    } else {
      return BAD_FORMAT;
    }
    *PtrEnded = MbrSyntax.ReadElement(nullptr, false);
  }
  return SUCCESS;
}

// The one message of the three counts tells neither which entry nor which
// value: the detail line does.
template <class TSource>
void TDataSetReader<TSource>::RefuseCount(long long LngMark, const char* StrKey, const char* StrValue,
                                          const char* StrRule) {
  try {
    MbrSyntax.Fail(LngMark, "No labels in inputs");
  } catch (FileTools::Error& Err) {
    const std::string StrDetail = std::string("[") + StrKey + " = " + StrValue + "]: " + StrRule;
    Err.SetDetail(StrDetail.c_str());
    throw;
  }
}

template <class TSource>
void TDataSetReader<TSource>::ReadLayout(TLayout* PtrLayout) {
  // The comments up to the data block start may be the header's notes.
  MbrSyntax.MbrPtrNotes = &MbrNotes;
  TElement First = MbrSyntax.ReadFirstElement();
  PtrLayout->StrSetName = MbrSyntax.ExpectBlockStart(First, "DATASET");
  // The status is not examined: after a refused entry the element left is
  // that entry, which the data block check below refuses.
  TElement Ended;
  ReadHeader(&PtrLayout->NdxInputs, &PtrLayout->NdxExpected, &PtrLayout->NdxGenerated, &PtrLayout->NdxErrors,
             &PtrLayout->NdxRows, &Ended, &PtrLayout->LngRowsMark);
  if (PtrLayout->NdxRows < 0) MbrSyntax.Fail(Ended.LngMark, "[Rows = <integer>] expected");
  PtrLayout->StrDataName = MbrSyntax.ExpectBlockStart(Ended, "DATA");
  MbrSyntax.MbrPtrNotes = nullptr;
  MbrSyntax.MbrBlnExactNumbers = MbrBlnExactNumbers || MbrNotes.MbrBlnExactNumbers;
  PtrLayout->BlnExpectedLabels = PtrLayout->NdxExpected == -1;
  PtrLayout->BlnGeneratedLabels = PtrLayout->NdxGenerated == -1;
  if (PtrLayout->NdxExpected < 0) PtrLayout->NdxExpected = 0;
  if (PtrLayout->NdxGenerated < 0) PtrLayout->NdxGenerated = 0;
}

// A label list begins with "[", which no number does. "[~" begins a list
// too: the row still needs this list, so no end tag can stand here, while a
// first label named "~a" is written as "[~a ".
template <class TSource>
bool TDataSetReader<TSource>::LabelListFollows() {
  TSource& Src = MbrSyntax.Source();
  for (;;) {
    MbrSyntax.SkipSeparators();
    const int ChrNext = Src.Peek();
    if (ChrNext == '/') {
      Src.Get();
      if (Src.Peek() == '*') {
        Src.Get();
        MbrSyntax.SkipComment();
        continue;
      }
      Src.Unget();
      return false;
    }
    return ChrNext == '[';
  }
}

template <class TSource>
bool TDataSetReader<TSource>::ReadListInPlace(TLabelsRead* PtrLabels, bool BlnNumbersFollow) {
  TSource& Src = MbrSyntax.Source();
  for (;;) {
    if (!LabelListFollows()) return false;
    if (!BlnNumbersFollow) {
      ReadLabelList(PtrLabels);
      return true;
    }
    PtrLabels->Clear();
    const long long LngBracketMark = Src.Consumed();
    Src.Get();
    MbrSyntax.SkipSeparators();
    const int ChrFirst = Src.Get();
    if (ChrFirst == ']') return true;
    if (ChrFirst != CHR_END) Src.Unget();
    const int IntFirst = MbrSyntax.ReadFirstLabel(PtrLabels, LngBracketMark);
    if (IntFirst == TSyntaxReader<TSource>::LABEL_FORMAT_VERSION) continue;
    if (IntFirst == TSyntaxReader<TSource>::LABEL_MORE) {
      while (MbrSyntax.ReadLabel(PtrLabels)) {
      }
    }
    return true;
  }
}

template <class TSource>
void TDataSetReader<TSource>::ReadLabelList(TLabelList* PtrLabels) {
  ReadLabelList(&MbrLabels);
  MbrLabels.AssignTo(PtrLabels);
}

template <class TSource>
void TDataSetReader<TSource>::ReadLabelList(TLabelsRead* PtrLabels) {
  PtrLabels->Clear();
  if (MbrSyntax.ReadLabelListAtHand(PtrLabels)) return;
  PtrLabels->Clear();
  TSource& Src = MbrSyntax.Source();
  int ChrNext = CHR_END;
  for (;;) {
    MbrSyntax.SkipSeparators();
    ChrNext = Src.Get();
    if (ChrNext != '/' || Src.Peek() != '*') break;
    // The "*" belongs to the "/*" that opens the comment, as everywhere
    // else: "/*/" opens a comment without closing it.
    Src.Get();
    MbrSyntax.SkipComment();
  }
  if (ChrNext == CHR_END) MbrSyntax.FailAtEnd("Unexpected end of file");
  if (ChrNext != '[') MbrSyntax.Fail(Src.Consumed() - 1, "Label list expected");
  MbrSyntax.SkipSeparators();
  const int ChrFirst = Src.Get();
  if (ChrFirst == ']') return;
  if (ChrFirst != CHR_END) Src.Unget();
  while (MbrSyntax.ReadLabel(PtrLabels)) {
  }
}

template <class TSource>
int TDataSetReader<TSource>::RowsRoom(const TLayout& Layout, int NdxRows) {
  const long long LngPerRow = static_cast<long long>(Layout.NdxInputs) + Layout.NdxExpected +
                              Layout.NdxGenerated + Layout.NdxErrors +
                              2LL * (Layout.BlnExpectedLabels + Layout.BlnGeneratedLabels);
  if (LngPerRow == 0) return ROOM_NONE;
  TSource& Src = MbrSyntax.Source();
  const long long LngSize = Src.Size();
  const long long LngHere = Src.Tell();
  if (LngSize < 0 || LngHere < 0) return ROOM_UNKNOWN;
  const long long LngLeft = LngSize > LngHere ? LngSize - LngHere : 0;
  return NdxRows > LngLeft / LngPerRow ? ROOM_TOO_SMALL : ROOM_FITS;
}

template <class TSource>
bool TDataSetReader<TSource>::RowsFit(const TLayout& Layout, int NdxRows, long long LngMark) {
  const int IntRoom = RowsRoom(Layout, NdxRows);
  if (IntRoom == ROOM_TOO_SMALL) MbrSyntax.Fail(LngMark, "Row count larger than the file can hold");
  return IntRoom != ROOM_NONE;
}

template <class TSource>
bool TDataSetReader<TSource>::SizeKnown() {
  TSource& Src = MbrSyntax.Source();
  return Src.Size() >= 0 && Src.Tell() >= 0;
}

template <class TSource>
void TDataSetReader<TSource>::SkipToToken() {
  TSource& Src = MbrSyntax.Source();
  for (;;) {
    MbrSyntax.SkipSeparators();
    if (Src.Peek() != '/') return;
    Src.Get();
    if (Src.Peek() != '*') {
      Src.Unget();
      return;
    }
    Src.Get();
    MbrSyntax.SkipComment();
  }
}

template <class TSource>
template <RowSink TSink>
void TDataSetReader<TSource>::ReadRows(const TLayout& Layout, int NdxRows, TSink& Sink, bool BlnCountsFit) {
  if constexpr (ReadsInParallel<TSource, TSink>) {
    if (MbrLngChunkOffset < 0 && ParallelWanted(MbrSyntax.Source(), Sink, NdxRows)) {
      ReadRowsInParallel(*this, Layout, NdxRows, Sink, BlnCountsFit);
      return;
    }
  }
  ReadRowsInOrder(Layout, NdxRows, Sink, BlnCountsFit, 0, NdxRows);
}

template <class TSource>
template <RowSink TSink>
void TDataSetReader<TSource>::ReadRowsInOrder(const TLayout& Layout, int NdxRows, TSink& Sink, bool BlnCountsFit,
                                              int NdxFirst, int NdxEnd) {
  if (NdxEnd < 0) NdxEnd = NdxRows;
  if (NdxFirst >= NdxEnd) return;
  const bool BlnExpectedLabels = Layout.BlnExpectedLabels;
  const bool BlnGeneratedLabels = Layout.BlnGeneratedLabels;
  const char* StrDataName = Layout.StrDataName.get();
  // The buffers of a source of unknown size start small: the header's
  // counts are only promises there.
  const bool BlnSizeKnown = BlnCountsFit && SizeKnown();
  constexpr std::size_t NDX_FIRST_VALUES = 256;
  const std::size_t NdxInputs = static_cast<std::size_t>(Layout.NdxInputs);
  const std::size_t NdxExpected = static_cast<std::size_t>(Layout.NdxExpected);
  const std::size_t NdxGenerated = static_cast<std::size_t>(Layout.NdxGenerated);
  const std::size_t NdxErrors = static_cast<std::size_t>(Layout.NdxErrors);
  auto FirstRoom = [&](std::size_t NdxCount) { return BlnSizeKnown ? NdxCount : std::min(NdxCount, NDX_FIRST_VALUES); };
  TRowValues Row;
  Row.DyaDblInputs.resize(FirstRoom(NdxInputs));
  Row.DyaDblExpected.resize(FirstRoom(NdxExpected));
  Row.DyaDblGenerated.resize(FirstRoom(NdxGenerated));
  Row.DyaDblErrors.resize(FirstRoom(NdxErrors));
  // The NdxCount numbers of a group as the row's use says; a row in written
  // form has its inputs and expected outputs stored one after another at
  // *PtrPtrWritten.
  auto ReadNumbers = [&](int NdxKind, std::size_t NdxCount, std::vector<double>& DyaDblValues,
                         TWritten** PtrPtrWritten) {
    if (NdxKind == ROW_WRITTEN) {
      TWritten* PtrWritten = *PtrPtrWritten;
      for (std::size_t Ndx = NdxCount; Ndx > 0; --Ndx) *PtrWritten++ = MbrSyntax.ReadNumberWritten(StrDataName);
      *PtrPtrWritten = PtrWritten;
    } else if (NdxKind == ROW_VALUES) {
      if (DyaDblValues.size() < NdxCount) {
        // Room twice the numbers read so far, until the group has its count.
        for (std::size_t Ndx = 0; Ndx < NdxCount; ++Ndx) {
          if (Ndx == DyaDblValues.size()) DyaDblValues.resize(std::min(NdxCount, 2 * Ndx + 1));
          DyaDblValues[Ndx] = MbrSyntax.template ReadNumber<true>(StrDataName);
        }
        return;
      }
      double* const DyaDblRoom = DyaDblValues.data();
      for (std::size_t Ndx = 0; Ndx < NdxCount; ++Ndx) DyaDblRoom[Ndx] = MbrSyntax.template ReadNumber<true>(StrDataName);
    } else {
      for (std::size_t Ndx = NdxCount; Ndx > 0; --Ndx) MbrSyntax.template ReadNumber<false>(StrDataName);
    }
  };
  // A group of numbers, or the label list standing in its place, if one does.
  auto ReadGroup = [&](int NdxKind, bool BlnLabels, std::size_t NdxCount, std::vector<double>& DyaDblValues,
                       TWritten** PtrPtrWritten, TLabelsRead* PtrLabels, bool* PtrBlnHaveLabels, bool BlnNumbersFollow) {
    if (!BlnLabels) {
      ReadNumbers(NdxKind, NdxCount, DyaDblValues, PtrPtrWritten);
    } else if (ReadListInPlace(PtrLabels, BlnNumbersFollow)) {
      *PtrBlnHaveLabels = true;
    }
  };
  // Whether numbers of the row still follow the place of the expected list
  // and of the generated list.
  const bool BlnAfterExpected = (!BlnGeneratedLabels && Layout.NdxGenerated > 0) || Layout.NdxErrors > 0;
  const bool BlnAfterGenerated = Layout.NdxErrors > 0;
  constexpr int NDX_GENERATED_KIND = TSink::BLN_GENERATED_VALUES ? ROW_VALUES : ROW_CHECKED;
  // The lists of the row being read, their buffers kept from row to row.
  TLabelsRead ListExpected;
  TLabelsRead ListGenerated;
  // Progress is told every so many rows, which costs one test per row.
  constexpr int NDX_PROGRESS_ROWS = 1 << 14;
  int NdxRow = NdxFirst;
  try {
    for (; NdxRow < NdxEnd; ++NdxRow) {
      if constexpr (requires { Sink.StartRow(NdxRow); }) {
        if (!Sink.StartRow(NdxRow)) break;
      }
      if ((NdxRow & (NDX_PROGRESS_ROWS - 1)) == 0 && NdxRow > 0 && MbrProgress.MbrFunProgress != nullptr) {
        MbrProgress.MbrFunProgress(MbrProgress.MbrPtrContext, NdxRow, MbrSyntax.Source().Consumed());
      }
      bool BlnHaveExpected = false;
      bool BlnHaveGenerated = false;
      Sink.Prefetch(NdxRow);
      const TRowUse Use = Sink.Use(NdxRow);
      TWritten* PtrWritten = Use.MbrPtrWritten;
      ReadNumbers(Use.MbrNdxKind, NdxInputs, Row.DyaDblInputs, &PtrWritten);
      ReadGroup(Use.MbrNdxKind, BlnExpectedLabels, NdxExpected, Row.DyaDblExpected, &PtrWritten, &ListExpected,
                &BlnHaveExpected, BlnAfterExpected);
      ReadGroup(NDX_GENERATED_KIND, BlnGeneratedLabels, NdxGenerated, Row.DyaDblGenerated, nullptr, &ListGenerated,
                &BlnHaveGenerated, BlnAfterGenerated);
      ReadNumbers(NDX_GENERATED_KIND, NdxErrors, Row.DyaDblErrors, nullptr);
      Sink.TakeExpected(NdxRow, Row);
      if (BlnExpectedLabels) {
        if (!BlnHaveExpected) ReadLabelList(&ListExpected);
        Sink.TakeExpectedLabels(NdxRow, ListExpected);
      }
      Sink.TakeGenerated(NdxRow, Row);
      if (BlnGeneratedLabels) {
        if (!BlnHaveGenerated) ReadLabelList(&ListGenerated);
        Sink.TakeGeneratedLabels(NdxRow, ListGenerated);
      }
      Sink.TakeRow(NdxRow, Row, BlnExpectedLabels ? &ListExpected : nullptr);
    }
  } catch (FileTools::Error& Err) {
    // A header that promises more rows than the block holds shows as a
    // number expected at the block's end: the user is told what to mend.
    const std::string StrRows = std::to_string(NdxRows);
    const std::string StrWhole = std::to_string(NdxRow) + (NdxRow == 1 ? " whole row" : " whole rows");
    if (MbrLngChunkOffset >= 0) {
      // A chunk asks for its own count of rows, which the header does not.
      const std::string StrAsked = StrRows + (NdxRows == 1 ? " row was" : " rows were") +
                                   " asked for from offset " + std::to_string(MbrLngChunkOffset) +
                                   " of the data block";
      if (MbrSyntax.MbrBlnEndForNumber) {
        const std::string StrDetail = StrAsked + ", which ends after " + StrWhole + " from there";
        Err.SetDetail(StrDetail.c_str());
      } else if (std::string_view(Err.message) == "Unexpected end of file") {
        const std::string StrDetail =
            StrAsked + ", and the file ends after " + StrWhole + " from there: it may have been cut short";
        Err.SetDetail(StrDetail.c_str());
      }
    } else if (MbrSyntax.MbrBlnEndForNumber) {
      const std::string StrDetail = "the header's [Rows = " + StrRows + "] promises " + StrRows +
                                    (NdxRows == 1 ? " row" : " rows") + ", but the data block ends after " + StrWhole;
      Err.SetDetail(StrDetail.c_str());
    } else if (std::string_view(Err.message) == "Unexpected end of file") {
      const std::string StrDetail = "the file ends after " + StrWhole + " of the " + StrRows +
                                    " that the header promises: it may have been cut short";
      Err.SetDetail(StrDetail.c_str());
    }
    throw;
  }
}

template <class TSource>
void TDataSetReader<TSource>::ReadBody(const TLayout& Layout, int NdxRows, long long LngMark,
                                       Data** PtrDatExpected, Data** PtrDatGenerated) {
  const int IntRoom = RowsRoom(Layout, NdxRows);
  if (IntRoom == ROOM_NONE) return;
  if (IntRoom == ROOM_TOO_SMALL) MbrSyntax.Fail(LngMark, "Row count larger than the file can hold");
  ReadRowsInto(Layout, NdxRows, IntRoom == ROOM_FITS, PtrDatExpected, PtrDatGenerated);
}

template <class TSource>
void TDataSetReader<TSource>::ReadChunk(const TLayout& Layout, int NdxRows, long long LngOffset,
                                        Data** PtrDatExpected, Data** PtrDatGenerated) {
  const int IntRoom = RowsRoom(Layout, NdxRows);
  if (IntRoom == ROOM_NONE) return;
  MbrLngChunkOffset = LngOffset;
  ReadRowsInto(Layout, NdxRows, IntRoom == ROOM_FITS, PtrDatExpected, PtrDatGenerated);
  MbrLngChunkOffset = -1;
}

template <class TSource>
void TDataSetReader<TSource>::ReadRowsInto(const TLayout& Layout, int NdxRows, bool BlnSized,
                                           Data** PtrDatExpected, Data** PtrDatGenerated) {
  if (!BlnSized) {
    MakeDataSets(Layout, 0, PtrDatExpected, PtrDatGenerated);
    TGrowingAppendSink Sink(PtrDatExpected, PtrDatGenerated, NdxRows);
    ReadRows(Layout, NdxRows, Sink, false);
    return;
  }
  MakeDataSets(Layout, NdxRows, PtrDatExpected, PtrDatGenerated);
  TAppendSink Sink(*PtrDatExpected, *PtrDatGenerated);
  ReadRows(Layout, NdxRows, Sink);
}

template <class TSource>
void TDataSetReader<TSource>::ReadEndTags(const TLayout& Layout) {
  const TElement DataEnd = MbrSyntax.ReadElement(Layout.StrDataName.get(), false);
  if (DataEnd.kind == FileTools::Word) {
    // A number where the block should end: the block holds more rows than
    // its header promises.
    try {
      MbrSyntax.ExpectBlockEnd(DataEnd);
    } catch (FileTools::Error& Err) {
      const std::string StrRows = std::to_string(Layout.NdxRows);
      const std::string StrDetail = "the header's [Rows = " + StrRows + "] promises " + StrRows +
                                    (Layout.NdxRows == 1 ? " row" : " rows") + ", but the data block holds more: row " +
                                    std::to_string(static_cast<long long>(Layout.NdxRows) + 1) + " begins here";
      Err.SetDetail(StrDetail.c_str());
      throw;
    }
  }
  MbrSyntax.ExpectBlockEnd(DataEnd);
  MbrSyntax.ExpectBlockEnd(MbrSyntax.ReadElement(Layout.StrSetName.get(), false));
  MbrSyntax.ExpectBlockEnd(MbrSyntax.ReadElement(nullptr, false));
}

template <class TSource>
void TDataSetReader<TSource>::LoadDataSets(Data** PtrDatExpected, Data** PtrDatGenerated) {
  TLayout Layout;
  ReadLayout(&Layout);
  ReadBody(Layout, Layout.NdxRows, Layout.LngRowsMark, PtrDatExpected, PtrDatGenerated);
  ReadEndTags(Layout);
}

template <class TSource>
bool TDataSetReader<TSource>::ReadSelection(TLayout* PtrLayout, TRowSelection* PtrSelection) {
  ReadLayout(PtrLayout);
  const TLayout& Layout = *PtrLayout;
  const bool BlnRows = RowsFit(Layout, Layout.NdxRows, Layout.LngRowsMark);
  TRowSelection Selection{};
  Selection.MbrNdxRows = Layout.NdxRows;
  Selection.MbrNdxInputs = Layout.NdxInputs;
  Selection.MbrNdxOutputs = Layout.NdxExpected;
  Selection.MbrBlnLabelled = Layout.BlnExpectedLabels;
  Selection.MbrBlnExpected = Layout.HasExpected();
  Selection.MbrBlnGenerated = Layout.HasGenerated();
  Selection.MbrNdxGenerated = Layout.NdxGenerated;
  Selection.MbrBlnGeneratedLabels = Layout.BlnGeneratedLabels;
  Selection.MbrNdxErrors = Layout.NdxErrors;
  Selection.MbrPtrDatTarget = nullptr;
  Selection.MbrDyaNdxSlots = nullptr;
  Selection.MbrPtrWrtTarget = nullptr;
  *PtrSelection = Selection;
  return BlnRows;
}

template <class TSource>
bool TDataSetReader<TSource>::LoadDataSetRows(TRowPlanner FunPlan, void* PtrContext) {
  TLayout Layout;
  TRowSelection Selection;
  const bool BlnRows = ReadSelection(&Layout, &Selection);
  FunPlan(PtrContext, &Selection);
  const int NdxRows = Layout.NdxRows;
  if (Selection.MbrPtrDatTarget != nullptr) {
    assert(Selection.MbrPtrWrtTarget == nullptr);
    assert(Selection.MbrDyaNdxSlots != nullptr || NdxRows == 0);
    assert(Selection.MbrPtrDatTarget->MbrNdxInputs == Layout.NdxInputs &&
           Selection.MbrPtrDatTarget->MbrNdxOutputs == Layout.NdxExpected);
    TSlotSink Sink(Selection.MbrPtrDatTarget, Selection.MbrDyaNdxSlots, NdxRows);
    if (BlnRows) ReadRows(Layout, NdxRows, Sink);
  } else if (Selection.MbrPtrWrtTarget != nullptr) {
    assert(Selection.MbrPtrWrtTarget->Inputs() == Layout.NdxInputs &&
           Selection.MbrPtrWrtTarget->Outputs() == Layout.NdxExpected);
    const long long LngExactBefore = MbrSyntax.MbrLngExactForms;
    if (Selection.MbrDyaNdxSlots == nullptr) {
      TGrowingWrittenSink Sink(Selection.MbrPtrWrtTarget, NdxRows, MbrSyntax.MbrBlnExactNumbers);
      if (BlnRows) ReadRows(Layout, NdxRows, Sink);
      if (Sink.MbrBlnExactForms) Selection.MbrPtrWrtTarget->NoteExactValues();
    } else {
      TWrittenSink Sink(Selection.MbrPtrWrtTarget, Selection.MbrDyaNdxSlots, NdxRows);
      if (BlnRows) ReadRows(Layout, NdxRows, Sink);
    }
    // A value kept as its bits is written in its fewest digits: the rows'
    // file then notes exact numbers.
    if (MbrSyntax.MbrLngExactForms != LngExactBefore) Selection.MbrPtrWrtTarget->NoteExactValues();
  } else {
    TCheckSink Sink;
    if (BlnRows) ReadRows(Layout, NdxRows, Sink);
  }
  ReadEndTags(Layout);
  return Selection.MbrBlnGenerated;
}

}  // namespace FileHandler

#endif
