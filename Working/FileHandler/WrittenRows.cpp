// Rows in written form: their storage and their permutation.

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "Working/Common/MemoryHints.h"
#include "Working/FileHandler/FileTools.h"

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
