// Rows in written form: their storage, their label texts and their
// permutation; their numbers and labels read back.

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <vector>

#include "Working/Common/MemoryHints.h"
#include "Working/FileHandler/FileNotes.h"
#include "Working/FileHandler/NumberText.h"
#include "Working/FileHandler/WrittenNumbers.h"
#include "Working/FileHandler/WrittenRows.h"

void TWrittenRows::TFree::operator()(void* PtrBlock) const { std::free(PtrBlock); }

namespace {

// The first block of label texts has room for a short list (a class name
// and a value) in every slot; should the texts need more, each next block is
// twice the size of the one before, up to the largest. So the texts take one
// allocation, or a few, whatever the rows. Blocks are not cleared: only the
// bytes written become the process's memory.
constexpr std::size_t NDX_TEXT_PER_SLOT = 24;
constexpr std::size_t NDX_SMALLEST_TEXT_BLOCK = std::size_t{1} << 16;
constexpr std::size_t NDX_LARGEST_TEXT_BLOCK = std::size_t{1} << 26;
constexpr int NDX_TEXT_OFFSET_BITS = 40;
// The text of label reference 0: the empty list.
constexpr std::string_view STR_EMPTY_LIST = "[] ";

}  // namespace

TWrittenRows::TWrittenRows(int NdxSlots, int NdxInputs, int NdxOutputs, bool BlnLabelled)
    : MbrNdxSlots(NdxSlots > 0 ? NdxSlots : 0),
      MbrNdxInputs(NdxInputs > 0 ? NdxInputs : 0),
      MbrNdxOutputs(NdxOutputs > 0 ? NdxOutputs : 0),
      MbrBlnLabelled(BlnLabelled),
      MbrNdxColumns(static_cast<std::size_t>(MbrNdxInputs) + static_cast<std::size_t>(MbrNdxOutputs) +
                    (BlnLabelled ? 1 : 0)) {
  // Reference 0, which every slot holds until it receives a list, is the
  // empty list.
  if (MbrBlnLabelled) SetLabelText(-1, STR_EMPTY_LIST.data(), static_cast<int>(STR_EMPTY_LIST.size()));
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

TWrittenRows::~TWrittenRows() = default;

void TWrittenRows::Grow(int NdxSlots) {
  if (NdxSlots <= MbrNdxSlots) return;
  const std::size_t NdxOld = static_cast<std::size_t>(MbrNdxSlots) * MbrNdxColumns;
  if (MbrNdxColumns > 0) {
    if (static_cast<std::size_t>(NdxSlots) > std::numeric_limits<std::size_t>::max() / sizeof(unsigned long long) / MbrNdxColumns) {
      throw std::bad_alloc();
    }
    const std::size_t NdxNumbers = static_cast<std::size_t>(NdxSlots) * MbrNdxColumns;
    void* PtrBlock = std::realloc(MbrDyaLngNumbers.get(), NdxNumbers * sizeof(unsigned long long));
    if (PtrBlock == nullptr) throw std::bad_alloc();
    (void)MbrDyaLngNumbers.release();
    MbrDyaLngNumbers.reset(static_cast<unsigned long long*>(PtrBlock));
    std::memset(MbrDyaLngNumbers.get() + NdxOld, 0, (NdxNumbers - NdxOld) * sizeof(unsigned long long));
  }
  MbrNdxSlots = NdxSlots;
}

void TWrittenRows::PermuteSlots(const int* DyaNdxTo) {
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

bool TWrittenRows::SetColumnNames(const char* StrNames) {
  if (StrNames == nullptr) {
    MbrBlnColumns = false;
    MbrStrColumns.clear();
    return true;
  }
  if (!FileHandler::TFileNotes::FitsNote(StrNames)) return false;
  MbrStrColumns = StrNames;
  MbrBlnColumns = true;
  return true;
}

void TWrittenRows::SetLabelText(int NdxSlot, const char* PtrText, int NdxBytes) {
  assert(MbrBlnLabelled && NdxBytes >= 0);
  // The writer's text of a list holds one "]", its end: the text needs no
  // length of its own.
  assert(NdxBytes >= 3 && std::memchr(PtrText, ']', static_cast<std::size_t>(NdxBytes)) == PtrText + NdxBytes - 2);
  unsigned long long LngReference = 0;
  char* const PtrRoom = LabelTextRoom(static_cast<std::size_t>(NdxBytes), &LngReference);
  std::memcpy(PtrRoom, PtrText, static_cast<std::size_t>(NdxBytes));
  // Slot -1 only places the empty list, at reference 0.
  if (NdxSlot >= 0) Row(NdxSlot)[MbrNdxColumns - 1] = LngReference;
}

char* TWrittenRows::LabelTextRoom(std::size_t NdxNeeded, unsigned long long* PtrLngReference) {
  assert(MbrBlnLabelled);
  if (MbrDyaTextBlocks.empty() || MbrDyaTextBlocks.back().MbrNdxSize - MbrDyaTextBlocks.back().MbrNdxUsed < NdxNeeded) {
    const std::size_t NdxNext =
        MbrDyaTextBlocks.empty()
            ? std::max(NDX_SMALLEST_TEXT_BLOCK, static_cast<std::size_t>(MbrNdxSlots) * NDX_TEXT_PER_SLOT)
            : std::min(2 * MbrDyaTextBlocks.back().MbrNdxSize, NDX_LARGEST_TEXT_BLOCK);
    const std::size_t NdxSize = std::max(NdxNext, NdxNeeded);
    MbrDyaTextBlocks.reserve(MbrDyaTextBlocks.size() + 1);
    MbrDyaTextBlocks.push_back(TTextBlock{std::unique_ptr<char[]>(new char[NdxSize]), 0, NdxSize});
  }
  TTextBlock& Block = MbrDyaTextBlocks.back();
  char* const PtrRoom = Block.MbrDyaChrText.get() + Block.MbrNdxUsed;
  *PtrLngReference =
      (static_cast<unsigned long long>(MbrDyaTextBlocks.size() - 1) << NDX_TEXT_OFFSET_BITS) | Block.MbrNdxUsed;
  Block.MbrNdxUsed += NdxNeeded;
  return PtrRoom;
}

const char* TWrittenRows::LabelText(int NdxSlot, int* PtrNdxBytes) const {
  assert(MbrBlnLabelled);
  const unsigned long long LngReference = Row(NdxSlot)[MbrNdxColumns - 1];
  const TTextBlock& Block = MbrDyaTextBlocks[static_cast<std::size_t>(LngReference >> NDX_TEXT_OFFSET_BITS)];
  const char* const PtrText =
      Block.MbrDyaChrText.get() + (LngReference & ((std::uint64_t{1} << NDX_TEXT_OFFSET_BITS) - 1));
  if (PtrNdxBytes == nullptr) return PtrText;
  const std::size_t NdxLeft = Block.MbrNdxUsed - static_cast<std::size_t>(PtrText - Block.MbrDyaChrText.get());
  const char* const PtrClose = static_cast<const char*>(std::memchr(PtrText, ']', NdxLeft));
  *PtrNdxBytes = static_cast<int>(PtrClose + 2 - PtrText);
  return PtrText;
}

int TWrittenRows::NumberText(int NdxSlot, int NdxColumn, char* DyaChrOut) const {
  assert(NdxColumn >= 0 && NdxColumn < MbrNdxInputs + MbrNdxOutputs);
  static_assert(NDX_NUMBER_TEXT >= static_cast<int>(FileHandler::NDX_NUMBER_TEXT_MAX), "room for every written number");
  return static_cast<int>(FileHandler::PutWrittenText(DyaChrOut, Row(NdxSlot)[NdxColumn]) - DyaChrOut);
}

int TWrittenRows::NumbersText(int NdxSlot, char ChrSeparator, char* DyaChrOut) const {
  const int NdxNumbers = MbrNdxInputs + MbrNdxOutputs;
  const unsigned long long* const DyaLngRow = Row(NdxSlot);
  char* PtrAt = DyaChrOut;
  for (int NdxColumn = 0; NdxColumn < NdxNumbers; ++NdxColumn) {
    if (NdxColumn > 0) *PtrAt++ = ChrSeparator;
    PtrAt = FileHandler::PutWrittenText(PtrAt, DyaLngRow[NdxColumn]);
  }
  return static_cast<int>(PtrAt - DyaChrOut);
}

double TWrittenRows::Value(int NdxSlot, int NdxColumn) const {
  // The text is what a file of these rows holds, so its value is what the
  // reader of that file makes.
  char DyaChrText[NDX_NUMBER_TEXT + 1];
  const int NdxLength = NumberText(NdxSlot, NdxColumn, DyaChrText);
  DyaChrText[NdxLength] = '\0';
  double DblValue = 0.0;
  FileHandler::ScanNumber(std::string_view(DyaChrText, static_cast<std::size_t>(NdxLength)), &DblValue);
  return DblValue;
}

int TWrittenRows::SetNumberTexts(int NdxSlot, const char* const* DyaStrCells, const int* DyaNdxLengths, bool BlnNaNs,
                                 bool BlnInfinities) {
  const int NdxNumbers = MbrNdxInputs + MbrNdxOutputs;
  FileHandler::TWritten* const DyaLngRow = Row(NdxSlot);
  for (int NdxCell = 0; NdxCell < NdxNumbers; ++NdxCell) {
    const char* const PtrText = DyaStrCells[NdxCell];
    const char* const PtrEnd = PtrText + DyaNdxLengths[NdxCell];
    // A plain decimal of at most 15 digits is its own written form, as
    // the writer copies it and the reader takes it back; every other text
    // is the double it reads as, kept exactly as an exact writer keeps it.
    FileHandler::TWritten LngWritten = FileHandler::LNG_NOT_WRITTEN;
    double DblValue = 0.0;
    if (FileHandler::ScanExactDecimal<false>(PtrText, PtrEnd, &DblValue, &LngWritten) == PtrEnd &&
        LngWritten != FileHandler::LNG_NOT_WRITTEN) {
      DyaLngRow[NdxCell] = LngWritten;
      continue;
    }
    if (!TWrittenNumbers::Parse(PtrText, DyaNdxLengths[NdxCell], &DblValue)) return NdxCell;
    if ((!BlnNaNs && std::isnan(DblValue)) || (!BlnInfinities && std::isinf(DblValue))) return NdxCell;
    DyaLngRow[NdxCell] = FileHandler::WrittenExactOf(DblValue);
    if (FileHandler::IsExactBits(DyaLngRow[NdxCell])) MbrBlnExactValues = true;
  }
  return -1;
}

TWrittenRows::TLabels TWrittenRows::Labels(int NdxSlot) const {
  // Past the list's "[".
  return TLabels(LabelText(NdxSlot, nullptr) + 1);
}

bool TWrittenRows::TLabels::Next(const char** PtrStrName, int* PtrNdxLength, double* PtrDblValue) {
  // The writer's text: each label "name " or "name=value " (the value at
  // nine decimals), then "] "; a name holds neither a blank, "=" nor "]".
  const char* PtrAt = MbrPtrAt;
  while (*PtrAt == ' ') ++PtrAt;
  if (*PtrAt == ']') {
    MbrPtrAt = PtrAt;
    return false;
  }
  const char* const PtrName = PtrAt;
  while (*PtrAt != ' ' && *PtrAt != '=' && *PtrAt != ']') ++PtrAt;
  *PtrStrName = PtrName;
  *PtrNdxLength = static_cast<int>(PtrAt - PtrName);
  *PtrDblValue = 1.0;
  if (*PtrAt == '=') {
    const char* const PtrValue = ++PtrAt;
    while (*PtrAt != ' ' && *PtrAt != ']') ++PtrAt;
    FileHandler::ScanNumber(std::string_view(PtrValue, static_cast<std::size_t>(PtrAt - PtrValue)), PtrDblValue);
  }
  MbrPtrAt = PtrAt;
  return true;
}
