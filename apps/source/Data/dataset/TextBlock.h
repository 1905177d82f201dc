#ifndef APPS_SOURCE_DATA_DATASET_TEXTBLOCK_H
#define APPS_SOURCE_DATA_DATASET_TEXTBLOCK_H

#include <cstddef>
#include <memory>

// Text that the dataset tool makes itself, line by line (CSV lines), in a
// block that grows as they are put into it.

// Bytes put together at the end of one block, which grows by doubling.
class TTextBlock {
 public:
  TTextBlock() = default;
  TTextBlock(const TTextBlock&) = delete;
  TTextBlock& operator=(const TTextBlock&) = delete;
  TTextBlock(TTextBlock&&) = default;
  TTextBlock& operator=(TTextBlock&&) = default;

  // Room for NdxBytes more bytes at the end; returns where they go. Throws
  // std::bad_alloc.
  char* Room(std::size_t NdxBytes) {
    if (MbrNdxSize - MbrNdxUsed < NdxBytes) Grow(NdxBytes);
    return MbrDyaChrText.get() + MbrNdxUsed;
  }
  // Counts NdxBytes bytes written at Room as used.
  void Used(std::size_t NdxBytes) { MbrNdxUsed += NdxBytes; }
  void Append(const char* PtrBytes, std::size_t NdxBytes);
  void Clear() { MbrNdxUsed = 0; }

  const char* Bytes() const { return MbrDyaChrText.get(); }
  std::size_t Size() const { return MbrNdxUsed; }

 private:
  void Grow(std::size_t NdxBytes);

  std::unique_ptr<char[]> MbrDyaChrText;
  std::size_t MbrNdxSize = 0;
  std::size_t MbrNdxUsed = 0;
};

#endif
