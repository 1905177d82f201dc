// The decompressing input on arbitrary bytes, and compressed data-set files
// against their plain form. The input's first byte chooses:
//   even: the rest is a file read through FileHandler::TInputBytes, in
//         large steps and in small ones: both give the same bytes or both
//         fail with the same reason, never a crash, leak or hang;
//   odd:  the rest is a data-set text, compressed here with gzip and zstd
//         (in one piece or two, by the byte's other bits): each loads as
//         the plain text loads, rows or error and place alike.

// Fuzz: max_len=16384 seeds=fuzz/corpus/Decompress

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Working/DataObject/Data.h"
#include "Working/FileHandler/Decompress.h"
#include "Working/FileHandler/FileTools.h"
#include "fuzz/FuzzSupport.h"
#include "tests/FileHandler/CompressedTexts.h"

namespace {

FuzzSupport::TScratchFile FileInput("decompress-in");
FuzzSupport::TScratchFile FileWritten("decompress-written");

// A few bytes of zstd can stand for gigabytes: what is read stops here.
constexpr std::size_t NDX_READ_CAP = 1 << 26;

// Everything the file gives up to NDX_READ_CAP bytes, NdxStep bytes asked
// for at a time, or the failure's reason after "failed: ".
std::string ReadAll(const char* StrPath, std::size_t NdxStep) {
  FileHandler::TInputBytes In(StrPath);
  assert(In.IsOpen());
  std::string StrAll;
  std::vector<char> DyaChrStep(NdxStep);
  while (StrAll.size() < NDX_READ_CAP) {
    const long long LngGot = In.Read(DyaChrStep.data(), NdxStep);
    if (LngGot < 0) {
      assert(!In.Failure().empty());
      return "failed: " + In.Failure();
    }
    if (LngGot == 0) return StrAll;
    assert(static_cast<std::size_t>(LngGot) <= NdxStep);
    StrAll.append(DyaChrStep.data(), static_cast<std::size_t>(LngGot));
  }
  if (StrAll.size() > NDX_READ_CAP) StrAll.resize(NDX_READ_CAP);
  return StrAll;
}

// What loading a file comes to: the rows as written, or the error.
std::string Outcome(FileTools& Tools, const char* StrPath) {
  Data* PtrDatExpected = nullptr;
  Data* PtrDatGenerated = nullptr;
  std::string StrResult;
  try {
    StrResult = "status " + std::to_string(Tools.LoadDataSets(StrPath, &PtrDatExpected, &PtrDatGenerated, nullptr));
    if (Tools.SaveDataSet(FileWritten.Path(), PtrDatExpected, PtrDatGenerated, nullptr) == SUCCESS) {
      StrResult += FuzzSupport::ReadFile(FileWritten.Path());
    }
  } catch (const FileTools::Error& Err) {
    StrResult = std::to_string(Err.line) + ":" + std::to_string(Err.column) + ": " + Err.message +
                (Err.detail != nullptr ? std::string(" / ") + Err.detail : std::string());
  }
  delete PtrDatExpected;
  delete PtrDatGenerated;
  return StrResult;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* PtrData, std::size_t NdxSize) {
  if (NdxSize < 1) return 0;
  FuzzSupport::SilenceErrorStream();
  const std::uint8_t IntChoice = PtrData[0];
  const std::string_view StrRest(reinterpret_cast<const char*>(PtrData + 1), NdxSize - 1);
  if ((IntChoice & 1) == 0) {
    const char* StrPath = FileInput.Write(PtrData + 1, NdxSize - 1);
    const std::string StrLarge = ReadAll(StrPath, 1 << 20);
    const std::string StrSmall = ReadAll(StrPath, 1 + (IntChoice >> 1));
    assert(StrLarge == StrSmall);
    return 0;
  }

  FileTools Tools;
  const char* StrPlainPath = FileInput.Write(PtrData + 1, NdxSize - 1);
  // A text that is itself compressed reads as what it holds, not as itself.
  if (FileHandler::CompressionOf(StrPlainPath) != FileHandler::COMPRESSION_NONE) return 0;
  const std::string StrPlain = Outcome(Tools, StrPlainPath);
  // A compressed file's content size is not known before it is read, so
  // the check of a header's row count against the file's size cannot be
  // made: that error of the plain file has no compressed twin.
  if (StrPlain.find("Row count larger than the file can hold") != std::string::npos) return 0;
  const std::size_t NdxCut = StrRest.size() * ((IntChoice >> 2) & 7) / 8;
  std::string StrGzip = compressedtexts::GzipMember(StrRest, 1 + (IntChoice >> 5));
  std::string StrZstd = compressedtexts::ZstdFrame(StrRest, 1 + (IntChoice >> 5), (IntChoice & 2) != 0);
  if ((IntChoice & 2) != 0) {
    StrGzip = compressedtexts::GzipMember(StrRest.substr(0, NdxCut)) + compressedtexts::GzipMember(StrRest.substr(NdxCut));
    StrZstd = compressedtexts::ZstdFrame(StrRest.substr(0, NdxCut)) + compressedtexts::ZstdFrame(StrRest.substr(NdxCut));
  }
  for (const std::string& StrStored : {StrGzip, StrZstd}) {
    const char* StrPath =
        FileInput.Write(reinterpret_cast<const std::uint8_t*>(StrStored.data()), StrStored.size());
    assert(Outcome(Tools, StrPath) == StrPlain);
  }
  return 0;
}
