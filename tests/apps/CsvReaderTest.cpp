// The CSV reader in-process: records as RFC 4180 quoting makes them, their
// lines, and the faults it reports, whatever the block size and however the
// input hands its bytes over.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "apps/source/Data/dataset/CsvReader.h"

namespace {

// Bytes of a text, at most MbrNdxStep per read.
class TMemoryInput final : public TByteInput {
 public:
  // NdxStep must be positive: with 0 the first read would already look like the end of the input.
  TMemoryInput(std::string StrText, long NdxStep) : MbrStrText(std::move(StrText)), MbrNdxStep(NdxStep) {}
  long Read(char* PtrBuffer, long NdxBytes) override {
    // The smallest of what is asked for, the step and what is left. Once the text is used up this
    // is 0, the sign of the end. Fewer bytes than asked for are normal, as from a pipe.
    const long NdxGiven = std::min({NdxBytes, MbrNdxStep, static_cast<long>(MbrStrText.size() - MbrNdxAt)});
    std::memcpy(PtrBuffer, MbrStrText.data() + MbrNdxAt, static_cast<std::size_t>(NdxGiven));
    MbrNdxAt += static_cast<std::size_t>(NdxGiven);
    return NdxGiven;
  }

 private:
  std::string MbrStrText;
  long MbrNdxStep;
  std::size_t MbrNdxAt = 0;
};

// DyaLngLines holds, for each expected record, the line on which it begins, counted from 1.
struct TRecordCase {
  const char* StrName;
  std::string StrText;
  char ChrDelimiter;
  std::vector<std::vector<std::string>> DyaRecords;
  std::vector<long long> DyaLngLines;
};

const std::vector<TRecordCase>& RecordCases() {
  static const std::vector<TRecordCase> DYA_CASES = {
      {"plain", "a,b\n1,2\n", ',', {{"a", "b"}, {"1", "2"}}, {1, 2}},
      {"quoted delimiter and line end", "\"x,y\",\"one\ntwo\"\n3,4\n", ',', {{"x,y", "one\ntwo"}, {"3", "4"}}, {1, 3}},
      {"doubled quotes", "\"he said \"\"hi\"\"\",z\n", ',', {{"he said \"hi\"", "z"}}, {1}},
      {"empty quoted cell", "\"\",x,\"\"\"\"\n", ',', {{"", "x", "\""}}, {1}},
      {"CRLF and lone CR", "a,b\r\n1,2\r3,4", ',', {{"a", "b"}, {"1", "2"}, {"3", "4"}}, {1, 2, 3}},
      {"CRLF inside quotes counts one line", "\"a\r\nb\",c\r\nd\r\n", ',', {{"a\r\nb", "c"}, {"d"}}, {1, 3}},
      {"empty lines skipped", "\n\na\n\r\n\nb\n\n", ',', {{"a"}, {"b"}}, {3, 6}},
      {"empty cells", "a,,\n,\n", ',', {{"a", "", ""}, {"", ""}}, {1, 2}},
      {"byte-order mark dropped", "\xEF\xBB\xBF" "a,b\n", ',', {{"a", "b"}}, {1}},
      {"no line end at the end", "a,b", ',', {{"a", "b"}}, {1}},
      {"quote inside an unquoted cell", "ab\"c,d\n", ',', {{"ab\"c", "d"}}, {1}},
      {"tab delimiter", "a\tb,c\n\"d\te\"\tf\n", '\t', {{"a", "b,c"}, {"d\te", "f"}}, {1, 2}},
      {"quote closed at the very end", "1,\"x\"", ',', {{"1", "x"}}, {1}},
      {"semicolon", "1;2,5\n", ';', {{"1", "2,5"}}, {1}},
      {"lines of blanks skipped", "a\n   \n\t \r\n  b ,c\n \t", ',', {{"a"}, {"  b ", "c"}}, {1, 4}},
      {"tabs of a tab delimiter are cells", "a\tb\n\t\n \n", '\t', {{"a", "b"}, {"", ""}}, {1, 2}},
  };
  return DYA_CASES;
}

// Every record of Text read with the delimiter, the block size and the read size given.
void ExpectRecords(const TRecordCase& Case, std::size_t NdxBlock, long NdxStep) {
  // The reader is given a pointer to the input, which is declared first and so outlives it.
  TMemoryInput Input(Case.StrText, NdxStep);
  TCsvReader Reader(&Input, NdxBlock);
  Reader.SetDelimiter(Case.ChrDelimiter);
  std::vector<std::vector<std::string>> DyaRecords;
  std::vector<long long> DyaLngLines;
  int IntRead = 0;
  while ((IntRead = Reader.Next()) == TCsvReader::CSV_RECORD) {
    std::vector<std::string> DyaCells;
    // The cells are copied out before the next call of Next(), so the comparison does not depend
    // on how long their pointers stay good.
    for (const TCsvField& Field : Reader.Fields()) DyaCells.emplace_back(Field.MbrPtrText, static_cast<std::size_t>(Field.MbrNdxLength));
    DyaRecords.push_back(DyaCells);
    DyaLngLines.push_back(Reader.Line());
  }
  EXPECT_EQ(IntRead, TCsvReader::CSV_END) << Reader.MbrStrProblem;
  EXPECT_EQ(DyaRecords, Case.DyaRecords);
  EXPECT_EQ(DyaLngLines, Case.DyaLngLines);
  // Asking again after the end must give the end again.
  EXPECT_EQ(Reader.Next(), TCsvReader::CSV_END);
}

TEST(CsvReader, RecordsAndLinesWhateverTheBlocks) {
  for (const TRecordCase& Case : RecordCases()) {
    // Blocks and reads of one byte put a border between any two bytes: inside CRLF, a doubled
    // quote or the byte-order mark. The large sizes take each text in one piece.
    for (const std::size_t NdxBlock : {std::size_t(1) << 20, std::size_t(1), std::size_t(3)}) {
      for (const long NdxStep : {1L << 20, 1L, 2L}) {
        SCOPED_TRACE(std::string(Case.StrName) + " block " + std::to_string(NdxBlock) + " step " + std::to_string(NdxStep));
        ExpectRecords(Case, NdxBlock, NdxStep);
      }
    }
  }
}

TEST(CsvReader, LongCellsEndAtEveryOffset) {
  // A cell's end, the delimiter, CR or LF, at each place of the bytes that
  // are looked at together, and cells longer than those.
  for (int NdxLength = 1; NdxLength < 40; ++NdxLength) {
    for (const char* StrEnd : {",", "\n", "\r\n", "\r"}) {
      const std::string StrCell(static_cast<std::size_t>(NdxLength), 'x');
      // 17 bytes longer than the other cell, so the lengths tried here run from 18 to 56.
      const std::string StrLong(static_cast<std::size_t>(NdxLength + 17), 'y');
      const bool BlnComma = StrEnd[0] == ',';
      // The pair appears in both orders, so the end under test follows the short cell once and the
      // long one once. The last cell has no line end, so the end of the input closes it.
      TRecordCase Case{"long cells", StrCell + StrEnd + StrLong + "\n" + StrLong + StrEnd + StrCell, ',', {}, {}};
      // A comma makes two records of two cells; each of the line ends makes four records of one.
      if (BlnComma) {
        Case.DyaRecords = {{StrCell, StrLong}, {StrLong, StrCell}};
        Case.DyaLngLines = {1, 2};
      } else {
        Case.DyaRecords = {{StrCell}, {StrLong}, {StrLong}, {StrCell}};
        Case.DyaLngLines = {1, 2, 3, 4};
      }
      SCOPED_TRACE(std::to_string(NdxLength) + " " + (BlnComma ? "comma" : "line end"));
      ExpectRecords(Case, std::size_t(1) << 20, 1L << 20);
      // Blocks of 7 and reads of 5 bytes let the borders fall at changing places in the cells.
      ExpectRecords(Case, 7, 5);
    }
  }
}

TEST(CsvReader, MalformedQuotingNamesItsLine) {
  struct TCase {
    std::string StrText;
    long long LngLine;
    long long LngColumn;  // of the fault on its line
    const char* StrProblem;
  };
  const TCase DYA_CASES[] = {
      {"a,b\n\"never closed\n1,2\n", 2, 1, "not closed"},
      {"a\n\n\"x\"y,z\n", 3, 4, "goes on after its closing quote"},
      {"\"a\nb\" c\n", 2, 3, "goes on after its closing quote"},
  };
  for (const TCase& Case : DYA_CASES) {
    for (const std::size_t NdxBlock : {std::size_t(1) << 20, std::size_t(2)}) {
      SCOPED_TRACE(Case.StrText);
      TMemoryInput Input(Case.StrText, 1 << 20);
      TCsvReader Reader(&Input, NdxBlock);
      int IntRead = 0;
      // Passes over the good records before the fault; the checks below need only the last result.
      while ((IntRead = Reader.Next()) == TCsvReader::CSV_RECORD) {
      }
      EXPECT_EQ(IntRead, TCsvReader::CSV_FAILED);
      EXPECT_EQ(Reader.Line(), Case.LngLine);
      EXPECT_EQ(Reader.Column(), Case.LngColumn);
      // Tells a quoting fault apart from a cell or record that is too long, which also gives
      // CSV_FAILED.
      EXPECT_FALSE(Reader.MbrBlnTooLong);
      EXPECT_NE(Reader.MbrStrProblem.find(Case.StrProblem), std::string::npos) << Reader.MbrStrProblem;
      // A failure lasts: the reader does not go on with the text after the fault.
      EXPECT_EQ(Reader.Next(), TCsvReader::CSV_FAILED);
    }
  }
}

// A cell or record longer than the limit is refused where it begins, the
// same whatever the blocks and reads; one of exactly the limit is taken.
TEST(CsvReader, CellsAndRecordsBeyondTheLimitAreRefusedWhereTheyBegin) {
  struct TCase {
    const char* StrName;
    std::string StrText;
    std::size_t NdxLimit;
    const char* StrProblem;  // "cell", "record", or null: read whole
    long long LngLine;
    long long LngColumn;
  };
  const TCase DYA_CASES[] = {
      {"an unquoted cell", "a\nab,cdefg,h\n", 4, "a cell", 2, 4},
      {"a quoted cell over two lines", "x\n1,\"ab\ncdef\"\n", 5, "a cell", 2, 3},
      {"a cell after a quoted line end", "\"a\nb\",cdefgh\n", 5, "a cell", 2, 4},
      {"a quoted cell never closed", "1\n\"abcdef", 3, "a cell", 2, 1},
      {"a record of short cells", "ab,cd,ef\n", 5, "a record", 1, 1},
      {"a record after a cell of doubled quotes", "\"a\"\"b\",cd\n", 6, "a record", 1, 1},
      {"a line of blanks", "a\n     \nb\n", 3, "a cell", 2, 1},
      {"cells and records of the limit", "ab,cd\nabcde\n\"a\"\"\"\n   \n", 5, nullptr, 0, 0},
  };
  for (const TCase& Case : DYA_CASES) {
    for (const std::size_t NdxBlock : {std::size_t(1) << 20, std::size_t(1), std::size_t(3), std::size_t(7)}) {
      for (const long NdxStep : {1L << 20, 1L, 2L}) {
        SCOPED_TRACE(std::string(Case.StrName) + " block " + std::to_string(NdxBlock) + " step " + std::to_string(NdxStep));
        TMemoryInput Input(Case.StrText, NdxStep);
        TCsvReader Reader(&Input, NdxBlock);
        // Set before the first Next(), so that it holds from the first cell on.
        Reader.SetLengthLimit(Case.NdxLimit);
        int IntRead = 0;
        while ((IntRead = Reader.Next()) == TCsvReader::CSV_RECORD) {
        }
        // For the texts within the limit the line and column are mere fillers, so the round ends
        // here.
        if (Case.StrProblem == nullptr) {
          EXPECT_EQ(IntRead, TCsvReader::CSV_END) << Reader.MbrStrProblem;
          continue;
        }
        ASSERT_EQ(IntRead, TCsvReader::CSV_FAILED);
        EXPECT_TRUE(Reader.MbrBlnTooLong);
        // StrProblem + 2 steps over "a ", so "a cell" gives "a cell longer than 4 bytes begins
        // here, the longest cell the reader takes". Each StrProblem has to begin with "a ".
        EXPECT_EQ(Reader.MbrStrProblem, std::string(Case.StrProblem) + " longer than " + std::to_string(Case.NdxLimit) +
                                            " bytes begins here, the longest " + (Case.StrProblem + 2) +
                                            " the reader takes");
        EXPECT_EQ(Reader.Line(), Case.LngLine);
        EXPECT_EQ(Reader.Column(), Case.LngColumn);
      }
    }
  }
}

// Bytes without end: one cell that never stops, or blanks that never do,
// after the bytes of StrFirst.
class TEndlessInput final : public TByteInput {
 public:
  explicit TEndlessInput(char ChrByte, std::string StrFirst = std::string())
      : MbrChrByte(ChrByte), MbrStrFirst(std::move(StrFirst)) {}
  // Fills the whole buffer each time and so never reports an end; only the reader can stop the
  // reading.
  long Read(char* PtrBuffer, long NdxBytes) override {
    std::memset(PtrBuffer, MbrChrByte, static_cast<std::size_t>(NdxBytes));
    // MbrLngGiven is still 0 only in the first read, so it must be raised after this line. Bytes
    // of StrFirst that do not fit that read are dropped.
    if (MbrLngGiven == 0) MbrStrFirst.copy(PtrBuffer, std::min(MbrStrFirst.size(), static_cast<std::size_t>(NdxBytes)));
    MbrLngGiven += NdxBytes;
    return NdxBytes;
  }
  // Public so that a test can see how much the reader took before it gave up.
  long long MbrLngGiven = 0;

 private:
  char MbrChrByte;
  std::string MbrStrFirst;
};

TEST(CsvReader, AnEndlessCellEndsTheReadingSoon) {
  // An unquoted cell, a line of blanks, and quotes: the first opens a cell and the rest pair up as
  // doubled quotes, so it never closes.
  for (const char ChrByte : {'x', ' ', '"'}) {
    SCOPED_TRACE(ChrByte);
    TEndlessInput Input(ChrByte);
    TCsvReader Reader(&Input, 4096);
    Reader.SetLengthLimit(1 << 20);
    EXPECT_EQ(Reader.Next(), TCsvReader::CSV_FAILED);
    EXPECT_TRUE(Reader.MbrBlnTooLong);
    EXPECT_EQ(Reader.Line(), 1);
    EXPECT_EQ(Reader.Column(), 1);
    // The limit is 1 MiB; the reader may take up to four times that before it stops, but not go on
    // without bound.
    EXPECT_LE(Input.MbrLngGiven, 4LL << 20);
  }
  // Between blanks, blanks without end, at the start of a line or after a
  // cell, are a record that never ends.
  for (const char* StrFirst : {"", "1", "\t1 "}) {
    SCOPED_TRACE(std::string("between blanks, after '") + StrFirst + "'");
    TEndlessInput Input(' ', StrFirst);
    TCsvReader Reader(&Input, 4096);
    // Here blanks are delimiters, so they add no bytes to a cell, and it is the length of the
    // record that has to stop the reading.
    Reader.SetBlankDelimited();
    Reader.SetLengthLimit(1 << 20);
    EXPECT_EQ(Reader.Next(), TCsvReader::CSV_FAILED);
    EXPECT_TRUE(Reader.MbrBlnTooLong);
    EXPECT_EQ(Reader.Line(), 1);
    EXPECT_LE(Input.MbrLngGiven, 4LL << 20);
  }
}

TEST(CsvReader, StartShowsTheFirstBlockAndKeepsIt) {
  // Three bytes a read, so the first read gives just the byte-order mark and Start() needs several
  // more to show the whole text.
  TMemoryInput Input("\xEF\xBB\xBF" "a;b\n1;2\n", 3);
  TCsvReader Reader(&Input);
  EXPECT_EQ(Reader.Start(), "a;b\n1;2\n");
  // The delimiter is set after Start(), the order needed to choose it from the text shown; the
  // records that follow must still begin with the first.
  Reader.SetDelimiter(';');
  ASSERT_EQ(Reader.Next(), TCsvReader::CSV_RECORD);
  EXPECT_EQ(Reader.Fields().size(), 2u);
  ASSERT_EQ(Reader.Next(), TCsvReader::CSV_RECORD);
  EXPECT_EQ(std::string(Reader.Fields()[1].MbrPtrText, 1), "2");
}

}  // namespace
