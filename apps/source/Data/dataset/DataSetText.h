#ifndef APPS_SOURCE_DATA_DATASET_DATASETTEXT_H
#define APPS_SOURCE_DATA_DATASET_DATASETTEXT_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// Text that the dataset tool makes itself, row by row, and hands on whole:
// a block that grows as rows are put into it, and the data-set file around
// such rows.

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

// Bytes put together in a list of large chunks, for text that is only
// handed on whole: growing it never moves what it holds.
class TTextChunks {
 public:
  TTextChunks() = default;
  TTextChunks(const TTextChunks&) = delete;
  TTextChunks& operator=(const TTextChunks&) = delete;

  // Room for NdxBytes more bytes, in one piece; returns where they go.
  // Throws std::bad_alloc.
  char* Room(std::size_t NdxBytes) {
    if (MbrDyaChunks.empty() || MbrDyaChunks.back().MbrNdxSize - MbrDyaChunks.back().MbrNdxUsed < NdxBytes) {
      AddChunk(NdxBytes);
    }
    return MbrDyaChunks.back().MbrDyaChrText.get() + MbrDyaChunks.back().MbrNdxUsed;
  }
  // Counts NdxBytes bytes written at Room as used.
  void Used(std::size_t NdxBytes) { MbrDyaChunks.back().MbrNdxUsed += NdxBytes; }

  int Chunks() const { return static_cast<int>(MbrDyaChunks.size()); }
  const char* ChunkBytes(int NdxChunk) const { return MbrDyaChunks[static_cast<std::size_t>(NdxChunk)].MbrDyaChrText.get(); }
  std::size_t ChunkSize(int NdxChunk) const { return MbrDyaChunks[static_cast<std::size_t>(NdxChunk)].MbrNdxUsed; }

 private:
  struct TChunk {
    std::unique_ptr<char[]> MbrDyaChrText;
    std::size_t MbrNdxSize;
    std::size_t MbrNdxUsed;
  };
  void AddChunk(std::size_t NdxBytes);

  std::vector<TChunk> MbrDyaChunks;
};

// Everything of a data-set file up to its "[Data]" line, as the library's
// writer writes it: NdxRows rows of NdxInputs inputs and NdxOutputs expected
// outputs (-1: labels), no generated half.
std::string DataSetHead(int NdxRows, int NdxInputs, int NdxOutputs);

// The end tags after the rows.
std::string DataSetTail();

// Writes the NdxParts texts of DyaPtrParts (DyaNdxSizes bytes each) as the
// file StrDestination ("-": standard output), which is replaced only once
// the whole file is written. Returns true, or false with the system's
// reason in *PtrStrReason and the verb of the failed step ("create",
// "write") in *PtrStrVerb.
bool WriteWholeFile(const char* StrDestination, int NdxParts, const char* const* DyaPtrParts,
                    const std::size_t* DyaNdxSizes, std::string* PtrStrVerb, std::string* PtrStrReason);

#endif
