// The chunk readers at arbitrary offsets and row counts on arbitrary files:
// data sets or a FileTools::Error, never a crash, leak or hang. The input's
// first three bytes choose the offset (two bytes) and the row count (one);
// the rest is the file. When the whole file loads, walking it in chunks of
// the chosen size from offset 0 delivers exactly its rows.

// Fuzz: max_len=16384 seeds=fuzz/corpus/Chunk

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Working/DataObject/Data.h"
#include "Working/FileHandler/FileTools.h"
#include "fuzz/FuzzSupport.h"

namespace {

FuzzSupport::TScratchFile FileInput("chunk-in");

void Release(Data* PtrDatExpected, Data* PtrDatGenerated) {
  delete PtrDatExpected;
  delete PtrDatGenerated;
}

// Walks the whole data block in chunks of NdxChunk rows and compares each
// row with the whole load.
void WalkAndCompare(FileTools& Tools, const char* StrPath, Data* PtrDatWhole, Data* PtrDatWholeGenerated,
                    int NdxChunk) {
  const int NdxTotal = PtrDatWhole != nullptr ? PtrDatWhole->MbrNdxRows : PtrDatWholeGenerated->MbrNdxRows;
  int NdxOffset = 0;
  for (int NdxFirst = 0; NdxFirst < NdxTotal; NdxFirst += NdxChunk) {
    const int NdxRows = std::min(NdxChunk, NdxTotal - NdxFirst);
    Data* PtrDatExpected = nullptr;
    Data* PtrDatGenerated = nullptr;
    const int IntReturn = Tools.LoadDataSetsChunk(StrPath, &NdxOffset, &NdxRows, &PtrDatExpected, &PtrDatGenerated);
    std::unique_ptr<Data> Expected(PtrDatExpected);
    std::unique_ptr<Data> Generated(PtrDatGenerated);
    assert(IntReturn == SUCCESS);
    // A chunk makes no data set for labels alone; the whole load does.
    if (PtrDatWhole != nullptr && (PtrDatWhole->MbrNdxInputs > 0 || PtrDatWhole->MbrNdxOutputs > 0)) {
      assert(Expected != nullptr && Expected->MbrNdxRows == NdxRows);
      for (int NdxRow = 0; NdxRow < NdxRows; ++NdxRow) {
        assert(FuzzSupport::SameRow(Expected.get(), NdxRow, PtrDatWhole, NdxFirst + NdxRow));
      }
    }
    if (PtrDatWholeGenerated != nullptr &&
        (PtrDatWholeGenerated->MbrNdxInputs > 0 || PtrDatWholeGenerated->MbrNdxOutputs > 0)) {
      assert(Generated != nullptr && Generated->MbrNdxRows == NdxRows);
      for (int NdxRow = 0; NdxRow < NdxRows; ++NdxRow) {
        assert(FuzzSupport::SameRow(Generated.get(), NdxRow, PtrDatWholeGenerated, NdxFirst + NdxRow));
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* PtrData, std::size_t NdxSize) {
  if (NdxSize < 3) return 0;
  int NdxOffset = PtrData[0] | (PtrData[1] << 8);
  const int NdxRows = PtrData[2];
  FileTools Tools;
  const char* StrPath = FileInput.Write(PtrData + 3, NdxSize - 3);

  Data* PtrDatExpected = nullptr;
  Data* PtrDatGenerated = nullptr;
  try {
    const int IntReturn = Tools.LoadDataSetsChunk(StrPath, &NdxOffset, &NdxRows, &PtrDatExpected, &PtrDatGenerated);
    assert(IntReturn == SUCCESS);
    assert(NdxOffset >= 0);
    assert(PtrDatExpected == nullptr || PtrDatExpected->MbrNdxRows == NdxRows);
    assert(PtrDatGenerated == nullptr || PtrDatGenerated->MbrNdxRows == NdxRows);
  } catch (const FileTools::Error& Err) {
    assert(Err.message != nullptr && Err.code == 0);
  }
  Release(PtrDatExpected, PtrDatGenerated);
  Data* PtrDatSingle = nullptr;
  try {
    NdxOffset = PtrData[0] | (PtrData[1] << 8);
    Tools.LoadDataSetChunk(StrPath, &NdxOffset, &NdxRows, &PtrDatSingle);
  } catch (const FileTools::Error&) {
  }
  delete PtrDatSingle;

  // The walk, for files that load whole.
  try {
    PtrDatExpected = nullptr;
    PtrDatGenerated = nullptr;
    Tools.LoadDataSets(StrPath, &PtrDatExpected, &PtrDatGenerated, nullptr);
  } catch (const FileTools::Error&) {
    Release(PtrDatExpected, PtrDatGenerated);
    return 0;
  }
  std::unique_ptr<Data> Expected(PtrDatExpected);
  std::unique_ptr<Data> Generated(PtrDatGenerated);
  if (Expected == nullptr && Generated == nullptr) return 0;
  WalkAndCompare(Tools, StrPath, Expected.get(), Generated.get(), std::max(NdxRows, 1));
  return 0;
}
