// The text writer and the bracketed forms of the syntax.

#include "Working/FileHandler/TextOut.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstring>
#include <string>

#include "Working/DataObject/Data.h"

namespace FileHandler {

TTextOut::TTextOut(TWriteBytes FunWrite, void* PtrContext)
    : MbrFunWrite(FunWrite),
      MbrPtrContext(PtrContext),
      MbrPtrStream(nullptr),
      MbrNdxReason(0),
      MbrBlnHold(false),
      MbrNdxBlock(0),
      MbrPtrNext(nullptr),
      MbrPtrFull(nullptr),
      MbrLngHanded(0) {
  NewBlock(NDX_BLOCK);
}

TTextOut::TTextOut(std::ostream& Out) : TTextOut(&TTextOut::WriteToStream, &Out) { MbrPtrStream = &Out; }

TTextOut::TTextOut(THold Hold)
    : MbrFunWrite(nullptr),
      MbrPtrContext(nullptr),
      MbrPtrStream(nullptr),
      MbrNdxReason(0),
      MbrBlnHold(true),
      MbrNdxBlock(0),
      MbrPtrNext(nullptr),
      MbrPtrFull(nullptr),
      MbrLngHanded(0) {
  NewBlock(std::max<std::size_t>(Hold.NdxFirst, 1));
}

TTextOut::~TTextOut() {
  if (!MbrBlnHold) Flush();
}

void TTextOut::NewBlock(std::size_t NdxSize) {
  MbrDyaChrBlock.reset(new char[NdxSize + NDX_SLACK]);
  MbrNdxBlock = NdxSize;
  MbrPtrNext = MbrDyaChrBlock.get();
  MbrPtrFull = MbrPtrNext + NdxSize;
}

void TTextOut::RoomFor(std::size_t NdxBytes) {
  if (MbrBlnHold && Room() < NdxBytes) NewBlock(std::max(NdxBytes, MbrNdxBlock));
}

int TTextOut::WriteToStream(void* PtrContext, const char* PtrBytes, int NdxBytes) {
  std::ostream& Out = *static_cast<std::ostream*>(PtrContext);
  Out.write(PtrBytes, NdxBytes);
  return Out.good() ? 0 : -1;
}

void TTextOut::Write(const char* PtrBytes, std::size_t NdxBytes) {
  MbrLngHanded += static_cast<long long>(NdxBytes);
  // In pieces no longer than a block, so that each fits an int.
  while (NdxBytes > 0 && MbrNdxReason == 0) {
    const std::size_t NdxPiece = std::min(NdxBytes, NDX_BLOCK + NDX_SLACK);
    MbrNdxReason = MbrFunWrite(MbrPtrContext, PtrBytes, static_cast<int>(NdxPiece));
    PtrBytes += NdxPiece;
    NdxBytes -= NdxPiece;
  }
}

void TTextOut::Put(std::string_view StrText) {
  if (StrText.size() > Room()) {
    Flush();
    if (!MbrBlnHold && StrText.size() >= MbrNdxBlock) {
      Write(StrText.data(), StrText.size());
      return;
    }
    RoomFor(StrText.size());
  }
  std::memcpy(MbrPtrNext, StrText.data(), StrText.size());
  MbrPtrNext += StrText.size();
  if (MbrPtrNext >= MbrPtrFull) Flush();
}

void TTextOut::PutHeld(TTextOut& Held) {
  assert(Held.MbrBlnHold && !MbrBlnHold);
  Flush();
  for (const auto& Block : Held.MbrDyaHeld) Write(Block.first.get(), Block.second);
  const std::size_t NdxLast = static_cast<std::size_t>(Held.MbrPtrNext - Held.MbrDyaChrBlock.get());
  if (NdxLast > 0) Write(Held.MbrDyaChrBlock.get(), NdxLast);
  Held.MbrDyaHeld.clear();
  Held.MbrLngHanded = 0;
  Held.NewBlock(NDX_FIRST_HELD);
}

void TTextOut::TakeHeld(TTextOut& Other) {
  assert(MbrBlnHold && Other.MbrBlnHold);
  const std::size_t NdxUsed = static_cast<std::size_t>(MbrPtrNext - MbrDyaChrBlock.get());
  if (NdxUsed > 0) MbrDyaHeld.emplace_back(std::move(MbrDyaChrBlock), NdxUsed);
  for (auto& Block : Other.MbrDyaHeld) MbrDyaHeld.push_back(std::move(Block));
  MbrLngHanded += Other.Written();
  // Other's last block goes on here: the room left in it is used.
  MbrDyaChrBlock = std::move(Other.MbrDyaChrBlock);
  MbrNdxBlock = Other.MbrNdxBlock;
  MbrPtrNext = Other.MbrPtrNext;
  MbrPtrFull = Other.MbrPtrFull;
  MbrLngHanded -= static_cast<long long>(MbrPtrNext - MbrDyaChrBlock.get());
  Other.MbrDyaHeld.clear();
  Other.MbrLngHanded = 0;
  Other.NewBlock(NDX_FIRST_HELD);
}

void TTextOut::PutGeneralValues(const double* DyaDblValues, int NdxCount) {
  // Values that fit the room left are put together in place, without a
  // check per value (WrittenRowBound holds every byte a value touches).
  const std::size_t NdxRoom = WrittenRowBound(NdxCount, 0);
  if (Room() < NdxRoom) {
    Flush();
    if (NdxRoom > LargestPiece() + NDX_SLACK) {
      for (int Ndx = 0; Ndx < NdxCount; ++Ndx) {
        PutGeneral(DyaDblValues[Ndx]);
        Put(' ');
      }
      return;
    }
    RoomFor(NdxRoom);
  }
  char* PtrNext = MbrPtrNext;
  for (int Ndx = 0; Ndx < NdxCount; ++Ndx) {
    PtrNext = FormatGeneral15(PtrNext, DyaDblValues[Ndx]);
    *PtrNext++ = ' ';
  }
  MbrPtrNext = PtrNext;
  if (MbrPtrNext >= MbrPtrFull) Flush();
}

void TTextOut::PutWrittenRow(const TWritten* DyaLngNumbers, int NdxInputs, int NdxOutputs) {
  // A row that fits the block is put together in place, without a check per
  // number: WrittenRowBound holds every byte that its numbers touch.
  const std::size_t NdxRow = WrittenRowBound(NdxInputs, NdxOutputs);
  if (NdxRow > LargestPiece()) {
    for (int Ndx = 0; Ndx < NdxInputs + NdxOutputs; ++Ndx) {
      if (Ndx == NdxInputs) Put("  ");
      PutWritten(DyaLngNumbers[Ndx]);
      Put(' ');
    }
    if (NdxOutputs == 0) Put("  ");
    Put('\n');
    return;
  }
  if (Room() < NdxRow) {
    Flush();
    RoomFor(NdxRow);
  }
  char* PtrNext = MbrPtrNext;
  for (int Ndx = 0; Ndx < NdxInputs; ++Ndx) {
    PtrNext = PutWrittenText(PtrNext, DyaLngNumbers[Ndx]);
    *PtrNext++ = ' ';
  }
  *PtrNext++ = ' ';
  *PtrNext++ = ' ';
  for (int Ndx = NdxInputs; Ndx < NdxInputs + NdxOutputs; ++Ndx) {
    PtrNext = PutWrittenText(PtrNext, DyaLngNumbers[Ndx]);
    *PtrNext++ = ' ';
  }
  *PtrNext++ = '\n';
  MbrPtrNext = PtrNext;
  if (MbrPtrNext >= MbrPtrFull) Flush();
}

void TTextOut::PutWrittenLabelledRow(const TWritten* DyaLngNumbers, int NdxInputs, const char* PtrLabels,
                                     int NdxLabelBytes) {
  // The numbers and the two blanks as an unlabelled row without outputs
  // lays them out, the list in place of its line end.
  const std::size_t NdxRow = WrittenRowBound(NdxInputs, 0);
  if (NdxRow > LargestPiece()) {
    for (int Ndx = 0; Ndx < NdxInputs; ++Ndx) {
      PutWritten(DyaLngNumbers[Ndx]);
      Put(' ');
    }
    Put("  ");
  } else {
    if (Room() < NdxRow) {
      Flush();
      RoomFor(NdxRow);
    }
    char* PtrNext = MbrPtrNext;
    for (int Ndx = 0; Ndx < NdxInputs; ++Ndx) {
      PtrNext = PutWrittenText(PtrNext, DyaLngNumbers[Ndx]);
      *PtrNext++ = ' ';
    }
    *PtrNext++ = ' ';
    *PtrNext++ = ' ';
    MbrPtrNext = PtrNext;
  }
  Put(std::string_view(PtrLabels, static_cast<std::size_t>(NdxLabelBytes)));
  Put('\n');
}

bool TTextOut::PutLabelListInPlace(const TLabelList* PtrLabels) {
  const int NdxLabels = PtrLabels != nullptr ? PtrLabels->MbrNdxLabels : 0;
  // "[", "] " and, per label, its name, "=", its value and a blank.
  constexpr std::size_t NDX_LABEL_ROOM = 1 + NDX_FIXED9_TEXT_MAX + 1;
  constexpr std::size_t NDX_LONGEST_NAME = 64;
  if (static_cast<std::size_t>(NdxLabels) * (NDX_LONGEST_NAME + NDX_LABEL_ROOM) + 3 > Room()) return false;
  char* PtrNext = MbrPtrNext;
  *PtrNext++ = '[';
  for (int NdxLabel = 0; NdxLabel < NdxLabels; ++NdxLabel) {
    const TLabel& Label = PtrLabels->MbrDyaLabels[NdxLabel];
    const std::size_t NdxName = std::strlen(Label.MbrStrName);
    if (NdxName > NDX_LONGEST_NAME) return false;
    std::memcpy(PtrNext, Label.MbrStrName, NdxName);
    PtrNext += NdxName;
    if (Label.MbrDblValue != 1.0) {
      *PtrNext++ = '=';
      PtrNext = PutFixed9Text(PtrNext, Label.MbrDblValue);
      if (PtrNext == nullptr) return false;
    }
    *PtrNext++ = ' ';
  }
  *PtrNext++ = ']';
  *PtrNext++ = ' ';
  MbrPtrNext = PtrNext;
  if (MbrPtrNext >= MbrPtrFull) Flush();
  return true;
}

void TTextOut::PutFixed(double DblValue, int NdxPrecision) {
  static_assert(NDX_SLACK >= NDX_FIXED9_TEXT_MAX, "a label value fits past a full block");
  // The precision of label values has a way of its own for most values.
  if (NdxPrecision == 9) {
    char* const PtrEnd = PutFixed9Text(MbrPtrNext, DblValue);
    if (PtrEnd != nullptr) {
      MbrPtrNext = PtrEnd;
      if (MbrPtrNext >= MbrPtrFull) Flush();
      return;
    }
  }
  // A negative precision means the default, as it does for "%.*f".
  if (NdxPrecision < 0) NdxPrecision = 6;
  // The usual precisions fit on the stack.
  constexpr std::size_t NDX_STACK = 448;
  const std::size_t NdxNeeded = FixedTextBound(NdxPrecision);
  char DyaChrStack[NDX_STACK];
  std::string StrHeap;
  char* PtrBegin = DyaChrStack;
  if (NdxNeeded > NDX_STACK) {
    StrHeap.resize(NdxNeeded);
    PtrBegin = StrHeap.data();
  }
  const auto Result = std::to_chars(PtrBegin, PtrBegin + std::max(NdxNeeded, NDX_STACK), DblValue,
                                    std::chars_format::fixed, NdxPrecision);
  assert(Result.ec == std::errc());
  Put(std::string_view(PtrBegin, Result.ptr - PtrBegin));
}

void TTextOut::PutInteger(int NdxValue) {
  char DyaChrText[16];
  const auto Result = std::to_chars(DyaChrText, DyaChrText + sizeof DyaChrText, NdxValue);
  Put(std::string_view(DyaChrText, Result.ptr - DyaChrText));
}

// Out of line: called once a block, and inlined it leads g++ 12 to a false
// -Wfree-nonheap-object warning about the block in the destructor.
[[gnu::noinline]] bool TTextOut::Flush() {
  const std::size_t NdxUsed = static_cast<std::size_t>(MbrPtrNext - MbrDyaChrBlock.get());
  if (NdxUsed == 0) return MbrNdxReason == 0;
  if (MbrBlnHold) {
    // The full block is kept as it is, and the next one is larger.
    MbrLngHanded += static_cast<long long>(NdxUsed);
    MbrDyaHeld.emplace_back(std::move(MbrDyaChrBlock), NdxUsed);
    NewBlock(std::min(2 * MbrNdxBlock, NDX_LARGEST_HELD));
    return true;
  }
  Write(MbrDyaChrBlock.get(), NdxUsed);
  MbrPtrNext = MbrDyaChrBlock.get();
  return MbrNdxReason == 0;
}

bool TTextOut::Push() {
  if (!Flush()) return false;
  if (MbrPtrStream != nullptr && !MbrPtrStream->flush()) MbrNdxReason = -1;
  return MbrNdxReason == 0;
}

void EmitBlockStart(TTextOut& Out, std::string_view StrName, bool BlnBracket) {
  if (BlnBracket) {
    Out.Put('[');
    Out.Put(StrName);
    Out.Put("]\n");
  } else {
    Out.Put(StrName);
    Out.Put(' ');
  }
}

void EmitEndTag(TTextOut& Out, const char* StrName) {
  if (StrName == nullptr) return;
  Out.Put("[~");
  Out.Put(StrName);
  Out.Put("]\n");
}

void EmitFormatVersion(TTextOut& Out) { Out.Put("[FormatVersion = 1.0]\n\n"); }

namespace {

// An entry is "[" key " = " value "]" and a line end in a header, key "="
// value and a blank in a label list.
void EmitEntryKey(TTextOut& Out, std::string_view StrKey, bool BlnBracket) {
  if (BlnBracket) Out.Put('[');
  Out.Put(StrKey);
  Out.Put(BlnBracket ? std::string_view(" = ") : std::string_view("="));
}

void EmitEntryClose(TTextOut& Out, bool BlnBracket) { Out.Put(BlnBracket ? std::string_view("]\n") : std::string_view(" ")); }

}  // namespace

void EmitTextEntry(TTextOut& Out, std::string_view StrKey, std::string_view StrValue, bool BlnBracket) {
  EmitEntryKey(Out, StrKey, BlnBracket);
  Out.Put(StrValue);
  EmitEntryClose(Out, BlnBracket);
}

void EmitIntegerEntry(TTextOut& Out, std::string_view StrKey, int NdxValue, bool BlnBracket) {
  EmitEntryKey(Out, StrKey, BlnBracket);
  Out.PutInteger(NdxValue);
  EmitEntryClose(Out, BlnBracket);
}

void EmitNumberEntry(TTextOut& Out, std::string_view StrKey, double DblValue, int NdxPrecision, bool BlnBracket) {
  EmitEntryKey(Out, StrKey, BlnBracket);
  Out.PutFixed(DblValue, NdxPrecision);
  EmitEntryClose(Out, BlnBracket);
}

void EmitLabelList(TTextOut& Out, const TLabelList* PtrLabels) {
  const int NdxLabels = PtrLabels != nullptr ? PtrLabels->MbrNdxLabels : 0;
  // Lists that fit the room left are put together in place, without a
  // check per piece; a value the fast formatting leaves sends the list the
  // general way, from its start.
  if (Out.PutLabelListInPlace(PtrLabels)) return;
  Out.Put('[');
  for (int NdxLabel = 0; NdxLabel < NdxLabels; ++NdxLabel) {
    const TLabel& Label = PtrLabels->MbrDyaLabels[NdxLabel];
    if (Label.MbrDblValue == 1.0) {
      EmitBlockStart(Out, Label.MbrStrName, false);
    } else {
      EmitNumberEntry(Out, Label.MbrStrName, Label.MbrDblValue, 9, false);
    }
  }
  Out.Put("] ");
}

}  // namespace FileHandler
