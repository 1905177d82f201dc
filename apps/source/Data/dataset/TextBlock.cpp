/*
 * Adds bytes after those held; a block too small is replaced by a larger one, which ends earlier
 * pointers from Room and Bytes.
 */
#include "apps/source/Data/dataset/TextBlock.h"

#include <cstring>

void TTextBlock::Append(const char* PtrBytes, std::size_t NdxBytes) {
  if (NdxBytes == 0) return;
  std::memcpy(Room(NdxBytes), PtrBytes, NdxBytes);
  MbrNdxUsed += NdxBytes;
}

void TTextBlock::Grow(std::size_t NdxBytes) {
  std::size_t NdxSize = MbrNdxSize == 0 ? 1 << 16 : MbrNdxSize * 2;
  while (NdxSize - MbrNdxUsed < NdxBytes) NdxSize *= 2;
  // Allocated before any member changes, so a throw leaves the text whole.
  std::unique_ptr<char[]> DyaChrLarger(new char[NdxSize]);
  if (MbrNdxUsed > 0) std::memcpy(DyaChrLarger.get(), MbrDyaChrText.get(), MbrNdxUsed);
  MbrDyaChrText = std::move(DyaChrLarger);
  MbrNdxSize = NdxSize;
}
