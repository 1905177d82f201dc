/*
 * Builds data-set text in memory and writes it out as one file. Rows gather in a doubling block or
 * in a list of chunks, the head and tail supply the tags around them, and WriteWholeFile sends the
 * parts in the order given, committing only after the last.
 */
#include "apps/source/Data/dataset/DataSetText.h"

#include <cstring>
#include <sstream>

#include "Working/FileHandler/FileTools.h"
#include "apps/source/Data/shared/SafeOutput.h"

void TTextBlock::Append(const char* PtrBytes, std::size_t NdxBytes) {
  // Returning here keeps memcpy from getting a null pointer when the block is still empty.
  if (NdxBytes == 0) return;
  std::memcpy(Room(NdxBytes), PtrBytes, NdxBytes);
  MbrNdxUsed += NdxBytes;
}

void TTextBlock::Grow(std::size_t NdxBytes) {
  // Doubles until the request fits behind the used bytes: with 60000 of 65536 used, a request for
  // 100000 passes over 131072 (71072 free) and takes 262144.
  std::size_t NdxSize = MbrNdxSize == 0 ? 1 << 16 : MbrNdxSize * 2;
  while (NdxSize - MbrNdxUsed < NdxBytes) NdxSize *= 2;
  std::unique_ptr<char[]> DyaChrLarger(new char[NdxSize]);
  // Only bytes counted through Used move across, and pointers from earlier Room or Bytes calls die
  // with the old block.
  if (MbrNdxUsed > 0) std::memcpy(DyaChrLarger.get(), MbrDyaChrText.get(), MbrNdxUsed);
  MbrDyaChrText = std::move(DyaChrLarger);
  MbrNdxSize = NdxSize;
}

void TTextChunks::AddChunk(std::size_t NdxBytes) {
  // Small at first, so that a small class costs little; then 16 MiB.
  std::size_t NdxSize = MbrDyaChunks.empty() ? std::size_t(1) << 16 : std::size_t(1) << 24;
  // A larger request gets a chunk of exactly its size, since Room promises one piece.
  if (NdxSize < NdxBytes) NdxSize = NdxBytes;
  MbrDyaChunks.push_back({std::unique_ptr<char[]>(new char[NdxSize]), NdxSize, 0});
}

std::string DataSetHead(int NdxRows, int NdxInputs, int NdxOutputs) {
  FileTools Files;
  std::ostringstream Out;
  Files.WriteFormatVersion(Out);
  Files.WriteBlockStart(Out, "DataSet", true);
  Files.WriteIntegerEntry(Out, "Rows", NdxRows, true);
  Files.WriteIntegerEntry(Out, "Inputs", NdxInputs, true);
  if (NdxOutputs < 0) {
    Files.WriteTextEntry(Out, "ExpectedOutputs", "Labels", true);
  } else {
    Files.WriteIntegerEntry(Out, "ExpectedOutputs", NdxOutputs, true);
  }
  Files.WriteIntegerEntry(Out, "GeneratedOutputs", 0, true);
  Files.WriteIntegerEntry(Out, "Error", 0, true);
  Files.WriteNewline(Out);
  Files.WriteBlockStart(Out, "Data", true);
  return Out.str();
}

std::string DataSetTail() {
  FileTools Files;
  std::ostringstream Out;
  Files.WriteEndTag(Out, "Data");
  Files.WriteNewline(Out);
  Files.WriteEndTag(Out, "DataSet");
  return Out.str();
}

bool WriteWholeFile(const char* StrDestination, int NdxParts, const char* const* DyaPtrParts,
                    const std::size_t* DyaNdxSizes, std::string* PtrStrVerb, std::string* PtrStrReason) {
  TSafeOutput Output;
  if (!Output.Create(StrDestination)) {
    *PtrStrVerb = "create";
    *PtrStrReason = std::strerror(Output.MbrIntReason);
    return false;
  }
  *PtrStrVerb = "write";
  // TSafeOutput takes int counts: hand on large parts in pieces.
  constexpr std::size_t NDX_PIECE = 1 << 26;
  for (int NdxPart = 0; NdxPart < NdxParts; ++NdxPart) {
    const char* PtrAt = DyaPtrParts[NdxPart];
    std::size_t NdxLeft = DyaNdxSizes[NdxPart];
    while (NdxLeft > 0) {
      // A part of 150 MiB goes out as 64, 64 and 22 MiB.
      const std::size_t NdxPiece = NdxLeft < NDX_PIECE ? NdxLeft : NDX_PIECE;
      if (Output.Write(PtrAt, static_cast<int>(NdxPiece)) != 0) {
        *PtrStrReason = std::strerror(Output.MbrIntReason);
        return false;
      }
      PtrAt += NdxPiece;
      NdxLeft -= NdxPiece;
    }
  }
  // A failure here is still reported under the verb "write".
  if (!Output.Commit()) {
    *PtrStrReason = std::strerror(Output.MbrIntReason);
    return false;
  }
  return true;
}
