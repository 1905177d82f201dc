// CSV records read by several threads against one reader going through the
// file: the records, their lines, where a caller refuses one, malformed text
// and failed reads, with pieces a few bytes long that begin inside quoted
// cells spanning lines, records running on, empty lines and line ends of
// every kind.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "apps/source/Data/dataset/ByteInput.h"
#include "apps/source/Data/dataset/CsvReader.h"
#include "apps/source/Data/dataset/ParallelCsv.h"
#include "tests/FileHandler/CompressedTexts.h"
#include "tests/TestFiles.h"

namespace {

std::string RecordText(const TCsvField* DyaFields, int NdxFields, long long LngLine) {
  std::string StrText = std::to_string(LngLine) + ":";
  for (int NdxField = 0; NdxField < NdxFields; ++NdxField) {
    StrText += "|";
    StrText.append(DyaFields[NdxField].MbrPtrText, static_cast<std::size_t>(DyaFields[NdxField].MbrNdxLength));
  }
  return StrText + "\n";
}

bool FirstCellIs(const TCsvField* DyaFields, int NdxFields, const char* StrCell) {
  return NdxFields > 0 && std::string(DyaFields[0].MbrPtrText, static_cast<std::size_t>(DyaFields[0].MbrNdxLength)) == StrCell;
}

// Every record as text, in order; a record whose first cell is "STOP" is
// refused, and a piece holding one whose first cell is "AGAIN" is read
// again record by record.
class TRecorder final : public TCsvRecords {
 public:
  struct TPiece final : TCsvPiece {
    bool Record(const TCsvField* DyaFields, int NdxFields, long long LngLine, const TCsvReader&) override {
      if (FirstCellIs(DyaFields, NdxFields, "STOP")) return false;
      BlnAgain = BlnAgain || FirstCellIs(DyaFields, NdxFields, "AGAIN");
      DyaRecords.push_back({std::vector<std::string>(), LngLine});
      for (int NdxField = 0; NdxField < NdxFields; ++NdxField) {
        DyaRecords.back().first.emplace_back(DyaFields[NdxField].MbrPtrText, static_cast<std::size_t>(DyaFields[NdxField].MbrNdxLength));
      }
      return true;
    }
    void Clear() override {
      DyaRecords.clear();
      BlnAgain = false;
    }
    std::vector<std::pair<std::vector<std::string>, long long>> DyaRecords;
    bool BlnAgain = false;
  };

  std::unique_ptr<TCsvPiece> NewPiece() override { return std::make_unique<TPiece>(); }
  bool TakePiece(TCsvPiece& Piece, long long LngLine) override {
    TPiece& Taken = static_cast<TPiece&>(Piece);
    if (Taken.BlnAgain) return false;
    for (const auto& Record : Taken.DyaRecords) {
      std::vector<TCsvField> DyaFields;
      for (const std::string& StrCell : Record.first) DyaFields.push_back({StrCell.data(), StrCell.size()});
      StrRecords += RecordText(DyaFields.data(), static_cast<int>(DyaFields.size()), LngLine + Record.second - 1);
    }
    return true;
  }
  bool Record(const TCsvField* DyaFields, int NdxFields, long long LngLine, const TCsvReader&) override {
    if (FirstCellIs(DyaFields, NdxFields, "STOP")) {
      StrRecords += "refused at " + std::to_string(LngLine) + "\n";
      return false;
    }
    StrRecords += RecordText(DyaFields, NdxFields, LngLine);
    return true;
  }

  std::string StrRecords;
};

// What reading StrPath comes to: the records after the first, then how it
// ended (a failure with its line, problem and reason).
std::string Outcome(const std::string& StrPath, int NdxThreads, std::size_t NdxPiece, std::size_t NdxWindow) {
  int IntReason = 0;
  std::unique_ptr<TByteInput> PtrInput = OpenByteInput(StrPath.c_str(), &IntReason);
  if (PtrInput == nullptr) return "cannot open";
  // A small block, so that the reader of one thread refills often too.
  TCsvReader Reader(PtrInput.get(), 64);
  const int IntFirst = Reader.Next();
  if (IntFirst != TCsvReader::CSV_RECORD) return "first: " + std::to_string(IntFirst);
  TRecorder Records;
  const TCsvReader* PtrFailed = nullptr;
  std::unique_ptr<TCsvRest> PtrRest;
  const int IntResult =
      ReadCsvRecords(Reader, *PtrInput, NdxThreads, Records, &PtrFailed, &PtrRest, NdxPiece, NdxWindow);
  std::string StrOutcome = Records.StrRecords + "result " + std::to_string(IntResult);
  if (IntResult == RECORDS_FAILED) {
    StrOutcome += " line " + std::to_string(PtrFailed->Line()) + " column " + std::to_string(PtrFailed->Column()) + ": " + PtrFailed->MbrStrProblem + " reason " +
                  std::to_string(PtrFailed->MbrIntReason);
    if (PtrFailed->MbrIntReason != 0) StrOutcome += " " + PtrFailed->ReadProblem();
  }
  return StrOutcome;
}

// A table whose bytes put the pieces' starts anywhere: quoted cells with
// delimiters, doubled quotes and line ends of every kind, empty lines,
// CR LF and lone CR, a byte-order mark's bytes and UTF-8 at line starts,
// and the cells that a caller refuses or reads again.
std::string AwkwardTable(int NdxRecords, unsigned int IntSeed, bool BlnMarks) {
  std::mt19937 Generator(IntSeed);
  auto Pick = [&](int NdxBelow) { return static_cast<int>(Generator() % static_cast<unsigned int>(NdxBelow)); };
  static const char* const DYA_STR_CELLS[] = {"1", "-2.5", "abc", "\"a,b\"", "\"x\"\"y\"", "\"line\none\"",
                                             "\"cr\r\nlf\"", "\"\n\n\"", "", "caf\xC3\xA9", "\xEF\xBB\xBFmark", "\"\""};
  static const char* const DYA_STR_ENDS[] = {"\n", "\r\n", "\r", "\n\n", "\r\n\r\n", "\n\r\n"};
  std::string StrTable = "a,b,c\n";
  for (int NdxRecord = 0; NdxRecord < NdxRecords; ++NdxRecord) {
    const int NdxCells = 1 + Pick(4);
    for (int NdxCell = 0; NdxCell < NdxCells; ++NdxCell) {
      if (NdxCell > 0) StrTable += ',';
      StrTable += DYA_STR_CELLS[Pick(12)];
    }
    if (BlnMarks && Pick(40) == 0) StrTable += Pick(2) == 0 ? "\nAGAIN,1" : "\n\"AGAIN\",\"2\nlines\"";
    StrTable += DYA_STR_ENDS[Pick(6)];
  }
  return StrTable;
}

class ParallelCsvTest : public ::testing::Test {
 protected:
  void ExpectSameOutcomes(const std::string& StrStored, const std::string& StrWhat,
                          const std::vector<int>& DyaNdxThreads = {2, 3, 8}) {
    const std::string StrPath = Scratch.Write("in.csv", StrStored);
    const std::string StrOne = Outcome(StrPath, 1, 0, 0);
    const struct {
      std::size_t NdxPiece;
      std::size_t NdxWindow;
    } DYA_SIZES[] = {{5, 16}, {23, 100}, {64, 1000}, {0, 0}};
    for (const auto& Sizes : DYA_SIZES) {
      for (const int NdxThreads : DyaNdxThreads) {
        ASSERT_EQ(Outcome(StrPath, NdxThreads, Sizes.NdxPiece, Sizes.NdxWindow), StrOne)
            << StrWhat << ", " << NdxThreads << " threads, pieces " << Sizes.NdxPiece << ", windows " << Sizes.NdxWindow;
      }
    }
  }

  testfiles::TScratch Scratch;
};

TEST_F(ParallelCsvTest, TheRecordsAndLinesOfOneReader) {
  for (const unsigned int IntSeed : {1u, 2u, 3u}) {
    const std::string StrTable = AwkwardTable(150, IntSeed, IntSeed == 3);
    ExpectSameOutcomes(StrTable, "seed " + std::to_string(IntSeed));
    ExpectSameOutcomes(StrTable + "\r", "seed " + std::to_string(IntSeed) + ", a CR at the end");
  }
  // Large enough for the tool's own pieces and windows.
  ExpectSameOutcomes(AwkwardTable(12000, 4, true), "large", {8});
}

TEST_F(ParallelCsvTest, ARefusedRecordMalformedTextAndAFailedReadComeWhereOneReaderMeetsThem) {
  const std::string StrTable = AwkwardTable(60, 5, false);
  for (std::size_t NdxAt = 6; NdxAt < StrTable.size(); NdxAt += 29) {
    const std::string StrWhere = " at " + std::to_string(NdxAt);
    // A record refused, if the cut falls where a record begins; a quote that
    // goes on after its close, or is never closed.
    ExpectSameOutcomes(StrTable.substr(0, NdxAt) + "STOP,1\n" + StrTable.substr(NdxAt), "refused" + StrWhere, {3, 8});
    ExpectSameOutcomes(StrTable.substr(0, NdxAt) + "\"q\"x" + StrTable.substr(NdxAt), "quote" + StrWhere, {3, 8});
    ExpectSameOutcomes(StrTable.substr(0, NdxAt) + "\"open", "open quote" + StrWhere, {3});
    // Damaged compressed data: the records before the damage, then the failure.
    std::string StrStored = compressedtexts::Stored(compressedtexts::FORM_GZIP, StrTable);
    StrStored[std::min(StrStored.size() - 9, 10 + NdxAt % 40)] ^= 0x55;
    ExpectSameOutcomes(StrStored, "damaged gzip" + StrWhere, {3});
  }
}

}  // namespace
