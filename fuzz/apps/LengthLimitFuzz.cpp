// The length limits on arbitrary text, lowered so that short inputs reach
// them: the word limit of the data-set loader (1024 bytes and up) and the
// cell and record limit of the dataset tool's CSV reader (1 byte and up).
// The input's first bytes choose the limits and the CSV reader's block and
// read sizes; in the rest a byte 0x01 followed by a byte k repeats the byte
// before it 8k times, so that words, cells and records of kilobytes come
// from a few bytes. Properties:
//   - a data-set text loads the same, rows or error and place alike, from a
//     plain file and from its gzip form, within the limit (but where the
//     plain file's size shows its header promises more rows than it holds);
//   - a load within the limit that refuses no word (as it must where no
//     word is longer than the limit) comes to what the load without a limit
//     comes to, rows or error and place alike;
//   - the CSV reader gives the same records, and fails in the same place for
//     the same reason, whatever its blocks and reads; the records it gives
//     within the limit are the first records read without one, all of them
//     when it ends without a fault;
//   - nothing crashes, leaks or hangs, and nothing held grows with a word,
//     cell or record beyond the limit.

// Fuzz: max_len=2048 seeds=fuzz/corpus/LengthLimit fuzz/corpus/DataSet fuzz/corpus/Csv

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "Working/DataObject/Data.h"
#include "Working/FileHandler/DataSetLoader.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/FileHandler/InputFile.h"
#include "apps/source/Data/dataset/CsvReader.h"
#include "fuzz/FuzzSupport.h"
#include "tests/FileHandler/CompressedTexts.h"

namespace {

FuzzSupport::TScratchFile FilePlain("limit-plain");
FuzzSupport::TScratchFile FileGzip("limit-gzip");
FuzzSupport::TScratchFile FileWritten("limit-written");

// What a load of StrPath with the word limit NdxLimit came to: the rows as
// the writer writes them, or the error: its line, column, message and
// detail, and whether it is the word limit's.
struct TOutcome {
  bool MbrBlnFailed = false;
  bool MbrBlnTooLong = false;
  int MbrNdxLine = 0;
  int MbrNdxColumn = 0;
  std::string MbrStrText;

  bool operator==(const TOutcome& Other) const {
    return std::tie(MbrBlnFailed, MbrBlnTooLong, MbrNdxLine, MbrNdxColumn, MbrStrText) ==
           std::tie(Other.MbrBlnFailed, Other.MbrBlnTooLong, Other.MbrNdxLine, Other.MbrNdxColumn, Other.MbrStrText);
  }
};

TOutcome Load(const char* StrPath, std::size_t NdxLimit) {
  TOutcome Outcome;
  TInputFile In;
  if (!In.Open(StrPath)) std::abort();
  TDataSetLoader Loader;
  Loader.SetWordLimit(NdxLimit);
  Data* PtrDatExpected = nullptr;
  Data* PtrDatGenerated = nullptr;
  try {
    Outcome.MbrStrText = "status " + std::to_string(Loader.LoadDataSets(In, &PtrDatExpected, &PtrDatGenerated)) + "\n";
    FileTools Tools;
    if (Tools.SaveDataSet(FileWritten.Path(), PtrDatExpected, PtrDatGenerated, nullptr) == SUCCESS) {
      Outcome.MbrStrText += FuzzSupport::ReadFile(FileWritten.Path());
    }
  } catch (const FileTools::Error& Err) {
    Outcome.MbrBlnFailed = true;
    Outcome.MbrBlnTooLong = TDataSetLoader::IsWordTooLong(Err);
    Outcome.MbrNdxLine = Err.line;
    Outcome.MbrNdxColumn = Err.column;
    Outcome.MbrStrText = std::string(Err.message) + (Err.detail != nullptr ? std::string(" / ") + Err.detail : "");
  }
  delete PtrDatExpected;
  delete PtrDatGenerated;
  return Outcome;
}

// Bytes of a text, at most MbrNdxStep per read.
class TMemoryInput final : public TByteInput {
 public:
  TMemoryInput(const std::string& StrText, long NdxStep) : MbrStrText(StrText), MbrNdxStep(NdxStep) {}
  long Read(char* PtrBuffer, long NdxBytes) override {
    const long NdxGiven = std::min({NdxBytes, MbrNdxStep, static_cast<long>(MbrStrText.size() - MbrNdxAt)});
    std::memcpy(PtrBuffer, MbrStrText.data() + MbrNdxAt, static_cast<std::size_t>(NdxGiven));
    MbrNdxAt += static_cast<std::size_t>(NdxGiven);
    return NdxGiven;
  }

 private:
  const std::string& MbrStrText;
  long MbrNdxStep;
  std::size_t MbrNdxAt = 0;
};

// What reading StrText as CSV came to: the records, and how it ended.
struct TCsvOutcome {
  std::vector<std::vector<std::string>> MbrDyaRecords;
  int MbrIntEnd = 0;
  long long MbrLngLine = 0;
  long long MbrLngColumn = 0;
  std::string MbrStrProblem;
  bool MbrBlnTooLong = false;

  bool operator==(const TCsvOutcome& Other) const {
    return std::tie(MbrDyaRecords, MbrIntEnd, MbrLngLine, MbrLngColumn, MbrStrProblem, MbrBlnTooLong) ==
           std::tie(Other.MbrDyaRecords, Other.MbrIntEnd, Other.MbrLngLine, Other.MbrLngColumn, Other.MbrStrProblem,
                    Other.MbrBlnTooLong);
  }
};

TCsvOutcome ReadCsv(const std::string& StrText, char ChrDelimiter, std::size_t NdxLimit, std::size_t NdxBlock,
                    long NdxStep) {
  TMemoryInput Input(StrText, NdxStep);
  TCsvReader Reader(&Input, NdxBlock);
  Reader.SetDelimiter(ChrDelimiter);
  Reader.SetLengthLimit(NdxLimit);
  TCsvOutcome Outcome;
  while ((Outcome.MbrIntEnd = Reader.Next()) == TCsvReader::CSV_RECORD) {
    std::vector<std::string> DyaCells;
    for (const TCsvField& Field : Reader.Fields()) {
      if (Field.MbrNdxLength > NdxLimit) std::abort();
      DyaCells.emplace_back(Field.MbrPtrText, Field.MbrNdxLength);
    }
    Outcome.MbrDyaRecords.push_back(DyaCells);
  }
  Outcome.MbrLngLine = Reader.Line();
  Outcome.MbrLngColumn = Reader.Column();
  Outcome.MbrStrProblem = Reader.MbrStrProblem;
  Outcome.MbrBlnTooLong = Reader.MbrBlnTooLong;
  return Outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* PtrData, std::size_t NdxSize) {
  if (NdxSize < 3) return 0;
  const std::size_t NdxWordLimit = 1024 + static_cast<std::size_t>(PtrData[0]) * 16;
  const std::size_t NdxCsvLimit = 1 + static_cast<std::size_t>(PtrData[1]);
  const std::size_t NdxBlock = 1 + (PtrData[2] & 0x3F);
  const long NdxStep = 1 + ((PtrData[2] >> 6) & 0x3) * 3;
  const char ChrDelimiter = ",;\t "[PtrData[1] & 0x3];
  std::string StrText;
  for (std::size_t NdxByte = 3; NdxByte < NdxSize; ++NdxByte) {
    if (PtrData[NdxByte] == 0x01 && NdxByte + 1 < NdxSize && !StrText.empty()) {
      StrText.append(8 * static_cast<std::size_t>(PtrData[++NdxByte]), StrText.back());
    } else {
      StrText.push_back(static_cast<char>(PtrData[NdxByte]));
    }
  }

  // The data-set text.
  FilePlain.Write(reinterpret_cast<const std::uint8_t*>(StrText.data()), StrText.size());
  const std::string StrGzip = compressedtexts::GzipMember(StrText);
  FileGzip.Write(reinterpret_cast<const std::uint8_t*>(StrGzip.data()), StrGzip.size());
  const TOutcome Limited = Load(FilePlain.Path(), NdxWordLimit);
  // A compressed file's content size is not known before it is read, so
  // the check of a header's row count against the file's size has no
  // compressed twin: that file reads on and fails where its rows do.
  const bool BlnSized = Limited.MbrStrText.rfind("Row count larger than the file can hold", 0) == 0;
  if (!BlnSized && !(Load(FileGzip.Path(), NdxWordLimit) == Limited)) std::abort();
  const TOutcome Free = Load(FilePlain.Path(), std::size_t(1) << 30);
  if (Free.MbrBlnTooLong) std::abort();
  // The longest run of bytes that are neither separators nor special
  // characters: no word is longer (a comment's may be, which only makes
  // the bound looser).
  std::size_t NdxLongest = 0;
  std::size_t NdxRun = 0;
  for (const char ChrByte : StrText) {
    const unsigned char ChrCode = static_cast<unsigned char>(ChrByte);
    const bool BlnWord = ChrCode > 32 && ChrCode != 127 && ChrCode != ',' && std::strchr("[]/*=<>", ChrByte) == nullptr;
    NdxRun = BlnWord ? NdxRun + 1 : 0;
    NdxLongest = std::max(NdxLongest, NdxRun);
  }
  if (Limited.MbrBlnTooLong) {
    if (NdxLongest <= NdxWordLimit) std::abort();
  } else if (!(Limited == Free)) {
    std::abort();
  }

  // The same bytes as CSV.
  const TCsvOutcome Whole = ReadCsv(StrText, ChrDelimiter, NdxCsvLimit, std::size_t(1) << 20, 1L << 20);
  if (!(ReadCsv(StrText, ChrDelimiter, NdxCsvLimit, NdxBlock, NdxStep) == Whole)) std::abort();
  const TCsvOutcome Unlimited = ReadCsv(StrText, ChrDelimiter, std::size_t(1) << 30, NdxBlock, NdxStep);
  if (Unlimited.MbrBlnTooLong || Whole.MbrDyaRecords.size() > Unlimited.MbrDyaRecords.size() ||
      !std::equal(Whole.MbrDyaRecords.begin(), Whole.MbrDyaRecords.end(), Unlimited.MbrDyaRecords.begin())) {
    std::abort();
  }
  if (!Whole.MbrBlnTooLong && !(Whole == Unlimited)) std::abort();
  // No cell or record is longer than the whole text.
  if (Whole.MbrBlnTooLong && StrText.size() <= NdxCsvLimit) std::abort();
  return 0;
}
