// What import and export share, in-process: which cell texts stand for
// themselves as written numbers, class values as names and back, and the
// choice of the delimiter.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Working/FileHandler/FileTools.h"
#include "apps/source/Data/dataset/ClassNames.h"
#include "apps/source/Data/dataset/CsvColumns.h"
#include "Working/FileHandler/WrittenNumbers.h"

namespace {

// The text the writer writes for the number a cell's text reads as; empty
// when the text is not a number.
std::string Rewritten(const std::string& StrText) {
  double DblValue = 0;
  // A refused text gives back nothing, which can't equal the non-empty texts compared below.
  if (!TWrittenNumbers::Parse(StrText.data(), static_cast<int>(StrText.size()), &DblValue)) return "";
  char DyaChrOut[TWrittenNumbers::NDX_NUMBER_TEXT];
  // The string is made from the length Format returns, so it does not depend on a closing zero
  // byte.
  return std::string(DyaChrOut, static_cast<std::size_t>(TWrittenNumbers::Format(DblValue, DyaChrOut)));
}

// Checks IsWritten three ways: by a table, then that it accepts no text the writer would write
// differently, then that it does not refuse the writer's own plain decimals.
TEST(CsvColumns, WrittenNumbersAreTheTextsTheWriterGivesBack) {
  struct TCase {
    const char* StrText;
    bool BlnWritten;
  };
  // Fifteen significant digits are the most that pass, and leading zeros don't count:
  // "0.000123456789012345" has 15 and is written, "12345678.90123456" has 16 and is not. 0.0001
  // still stands as a decimal while 0.00001 does not. Needless zeros, signs and dots are refused
  // as well.
  const TCase DYA_CASES[] = {
      {"0", true},       {"-0", true},       {"7", true},          {"-12.5", true},
      {"0.0001", true},  {"0.00001", false}, {"1e-05", false},     {"0.5", true},
      {"1.50", false},   {"01", false},      {"1.", false},        {".5", false},
      {"+1", false},     {"", false},        {"-", false},         {"0.0", false},
      {"123456789012345", true},             {"1234567890123456", false},
      {"0.123456789012345", true},           {"0.1234567890123456", false},
      {"0.000123456789012345", true},        {"1 ", false},        {"1e5", false},
      {"nan", false},    {"12345678.9012345", true},               {"12345678.90123456", false},
  };
  for (const TCase& Case : DYA_CASES) {
    EXPECT_EQ(TWrittenNumbers::IsWritten(Case.StrText, static_cast<int>(std::strlen(Case.StrText))), Case.BlnWritten) << Case.StrText;
  }
  // Whatever the digits, a text called written is the writer's text of its value.
  std::mt19937 Generator(3);
  // Fifteen bytes, matching the % 15 below, which so leaves out the closing zero byte. Four of
  // them are "0", so that needless leading and trailing zeros come up often.
  const char DYA_CHR_BYTES[] = "0000123456789.-";
  for (int NdxText = 0; NdxText < 200000; ++NdxText) {
    std::string StrText;
    // Lengths from 1 to 20, so some texts have more digits than the writer gives.
    const int NdxLength = 1 + static_cast<int>(Generator() % 20);
    for (int NdxByte = 0; NdxByte < NdxLength; ++NdxByte) StrText += DYA_CHR_BYTES[Generator() % 15];
    // Texts not called written are passed over here; refusing too much would show in the table and
    // in the next loop.
    if (TWrittenNumbers::IsWritten(StrText.data(), static_cast<int>(StrText.size()))) {
      ASSERT_EQ(Rewritten(StrText), StrText);
    }
  }
  // And the writer's own texts of doubles are called written where they are plain decimals.
  std::uniform_real_distribution<double> Exponent(-6, 16);
  for (int NdxValue = 0; NdxValue < 100000; ++NdxValue) {
    // Values from 1e-6 to 1e16 reach both the small and the large numbers that the writer puts in
    // exponent form. std::to_string gives six decimals, and Rewritten turns that into the writer's
    // own text.
    const std::string StrText = Rewritten(std::to_string(std::pow(10.0, Exponent(Generator))));
    const bool BlnPlain = StrText.find('e') == std::string::npos;
    ASSERT_EQ(TWrittenNumbers::IsWritten(StrText.data(), static_cast<int>(StrText.size())), BlnPlain) << StrText;
  }
}

TEST(CsvColumns, ClassNamesAreSafeWordsThatGiveTheValueBack) {
  // A dot or dash is escaped only at the start: ".." becomes "%2E." and "a-b" stays. "%" itself
  // becomes "%25", so that reading back is unambiguous. UTF-8 letters stay, while the no-break
  // space, the bidi control and a lone \xE9, which is not valid UTF-8, are escaped. The literal
  // before "break" is split because a hex escape would take the "b" as one more digit.
  const std::pair<const char*, const char*> DYA_CASES[] = {
      {"malignant", "malignant"},   {"Iris setosa", "Iris%20setosa"},  {"1/2", "1%2F2"},
      {".hidden", "%2Ehidden"},     {"..", "%2E."},                     {"a.b-c_d+e", "a.b-c_d+e"},
      {"100%", "100%25"},           {"[x]=y", "%5Bx%5D%3Dy"},           {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"-rf", "%2Drf"},             {"a-b", "a-b"},                     {"no\xC2\xA0" "break", "no%C2%A0break"},
      {"caf\xE9", "caf%E9"},         {"bidi\xE2\x80\xAE", "bidi%E2%80%AE"}, {"$(x)", "%24%28x%29"},
  };
  for (const auto& Case : DYA_CASES) {
    EXPECT_EQ(ClassNameOf(Case.first), Case.second);
    EXPECT_EQ(ClassValueOf(Case.second), Case.first);
  }
  // Names made when every byte beyond ASCII was escaped give their values back.
  EXPECT_EQ(ClassValueOf("caf%C3%A9"), "caf\xC3\xA9");
  std::mt19937 Generator(5);
  // Besides plain characters this holds the bytes of two UTF-8 letters, drawn one by one, so whole
  // letters and broken pieces of them both occur.
  const char DYA_CHR_BYTES[] = "aZ9-._+% /\xC3\xA9\xE6\x97\xA5\x80\xFF\"\n";
  for (int NdxValue = 0; NdxValue < 20000; ++NdxValue) {
    std::string StrValue;
    const int NdxLength = 1 + static_cast<int>(Generator() % 12);
    for (int NdxByte = 0; NdxByte < NdxLength; ++NdxByte) {
      // Even rounds draw from all 256 byte values, odd ones from the list above; sizeof counts the
      // closing zero byte, hence the - 1.
      StrValue += NdxValue % 2 == 0 ? static_cast<char>(Generator() % 256)
                                    : DYA_CHR_BYTES[Generator() % (sizeof DYA_CHR_BYTES - 1)];
    }
    const std::string StrName = ClassNameOf(StrValue);
    ASSERT_EQ(ClassValueOf(StrName), StrValue);
    // A leading dot would hide a file of that name, and a leading dash would read as an option on
    // a command line.
    ASSERT_NE(StrName[0], '.');
    ASSERT_NE(StrName[0], '-');
    for (const char ChrByte : StrName) {
      // std::isalnum is undefined for negative values, which a plain char beyond ASCII can have.
      const unsigned char ChrCode = static_cast<unsigned char>(ChrByte);
      ASSERT_TRUE(ChrCode >= 0x80 || std::isalnum(ChrCode) || std::strchr("%._-+", ChrByte) != nullptr) << StrName;
    }
  }
  // A name a user wrote, with a stray "%", stays as it is.
  EXPECT_EQ(ClassValueOf("50%"), "50%");
  EXPECT_EQ(ClassValueOf("%zz"), "%zz");
}

TEST(CsvColumns, ColumnsNoteGivesTheNamesAndTheLabelBack) {
  const std::vector<std::string> DYA_STR_NAMES = {"mean radius", "a*/b", "", "[x]", "caf\xC3\xA9", "50%"};
  const std::string StrLabel = "the class";
  // The label goes to each place in turn: -1 stands for no label, 0 is before the first name and 6
  // after the last.
  for (int NdxLabelAt = -1; NdxLabelAt <= static_cast<int>(DYA_STR_NAMES.size()); ++NdxLabelAt) {
    const std::string StrNote = ColumnsNoteOf(DYA_STR_NAMES.data(), static_cast<int>(DYA_STR_NAMES.size()),
                                              NdxLabelAt >= 0 ? &StrLabel : nullptr, NdxLabelAt);
    EXPECT_EQ(StrNote.find_first_of("*\n"), std::string::npos) << StrNote;
    std::vector<std::string> DyaStrNames;
    std::string StrGot;
    // -2 is neither a place nor the -1 for no label, so a result left unset would show.
    int NdxGot = -2;
    ASSERT_TRUE(ReadColumnsNote(StrNote, &DyaStrNames, &StrGot, &NdxGot)) << StrNote;
    EXPECT_EQ(DyaStrNames, DYA_STR_NAMES);
    EXPECT_EQ(NdxGot, NdxLabelAt);
    if (NdxLabelAt >= 0) {
      EXPECT_EQ(StrGot, StrLabel);
    }
  }
  // Only the first two names are given, with the label between them in bare brackets. The "/"
  // stays here, unlike in ClassNameOf, where "1/2" becomes "1%2F2".
  EXPECT_EQ(ColumnsNoteOf(DYA_STR_NAMES.data(), 2, &StrLabel, 1), "mean%20radius [the%20class] a%2A/b");
  std::vector<std::string> DyaStrNames;
  std::string StrLabelGot;
  int NdxAt = 0;
  // A note may hold one label at most.
  EXPECT_FALSE(ReadColumnsNote("a [b] [c]", &DyaStrNames, &StrLabelGot, &NdxAt));
  // Two blanks in a row are refused, so the empty name in the list above has to be written in some
  // other way to be read back.
  EXPECT_FALSE(ReadColumnsNote("a  b", &DyaStrNames, &StrLabelGot, &NdxAt));
}

TEST(CsvColumns, CellsAreNumbersMissingValuesInfinitiesOrText) {
  // Too small a number still counts as a number (1e-400), too large a one as infinite (1e400).
  // Case matters for the missing values: "NA" is one, "na" is text. A decimal comma makes text
  // here.
  const std::pair<const char*, int> DYA_CASES[] = {
      {"1.5", CELL_NUMBER},  {"-0", CELL_NUMBER},     {"1e-400", CELL_NUMBER}, {"", CELL_MISSING},
      {"NA", CELL_MISSING},  {"N/A", CELL_MISSING},   {"NaN", CELL_MISSING},   {"nan", CELL_MISSING},
      {"null", CELL_MISSING}, {"None", CELL_MISSING}, {"nan(1)", CELL_MISSING}, {"inf", CELL_INFINITE},
      {"-Infinity", CELL_INFINITE}, {"1e400", CELL_INFINITE}, {"Adelie", CELL_TEXT}, {"1.5x", CELL_TEXT},
      {"na", CELL_TEXT},     {"3,5", CELL_TEXT},
  };
  for (const auto& Case : DYA_CASES) EXPECT_EQ(CellKind(Case.first), Case.second) << Case.first;
}

TEST(CsvColumns, ColumnsByNamePositionAndRange) {
  const std::vector<std::string> DYA_STR_NAMES = {"a", "b", "2-3", "d", "e"};
  struct TCase {
    const char* StrList;
    std::vector<int> DyaNdxWanted;  // empty: refused
    const char* StrProblem;
  };
  // Positions are written from 1 and given back from 0, in the order asked for: "2-4,1" gives 1,
  // 2, 3, 0. A name goes before a range, so "2-3" is the third column, which has that name, and
  // not columns 2 and 3.
  const TCase DYA_CASES[] = {
      {"a,d", {0, 3}, ""},        {"2-4,1", {1, 2, 3, 0}, ""},   {"2-3", {2}, ""},   {"5-5", {4}, ""},
      {"4-2", {}, "the range 4-2 runs backwards: write 2-4"},    {"1-6", {}, "there is no column 6: the file has 5 columns"},
      {"x", {}, "no column is named 'x' (the header names: a, b, 2-3, d, e)"}, {"1-", {}, "no column is named '1-'"},
  };
  for (const TCase& Case : DYA_CASES) {
    SCOPED_TRACE(Case.StrList);
    std::vector<int> DyaNdxColumns;
    std::string StrProblem;
    const bool BlnRead = NamedColumns(Case.StrList, DYA_STR_NAMES, 5, &DyaNdxColumns, &StrProblem);
    EXPECT_EQ(BlnRead, !Case.DyaNdxWanted.empty());
    if (BlnRead) {
      EXPECT_EQ(DyaNdxColumns, Case.DyaNdxWanted);
    } else {
      // Only the start of the message is compared; the case for "1-" spells out no more than that.
      EXPECT_EQ(StrProblem.rfind(Case.StrProblem, 0), 0u) << StrProblem;
    }
  }
}

TEST(CsvColumns, DelimiterFromTheOptionTheNameOrTheFirstLine) {
  struct TCase {
    const char* StrOption;
    const char* StrFile;
    const char* StrStart;
    char ChrDecimal;
    char ChrDelimiter;
    bool BlnBlanks;
    bool BlnFound;  // told: found where the name says another or nothing
    int IntHow;     // DELIMITER_...
  };
  // A given option wins over name and first line. A name's delimiter stays if the first line has
  // it, even beside another ("x,y;z"), and gives way if not ("x;y;z"). Otherwise the more frequent
  // candidate is taken, two tabs over one "|". Delimiters in quotes and on later lines don't
  // count: "\"a;b\",c" gives the comma. With a decimal comma, the semicolon takes the comma's
  // place.
  const TCase DYA_CASES[] = {
      {nullptr, "a.csv", "x,y;z\n", '.', ',', false, false, DELIMITER_EXTENSION},
      {nullptr, "a.csv", "x;y;z\n", '.', ';', false, true, DELIMITER_FIRST_LINE},
      {nullptr, "a.TSV", "x\ty\n", '.', '\t', false, false, DELIMITER_EXTENSION},
      {nullptr, "a.tab", "", '.', '\t', false, false, DELIMITER_EXTENSION},
      {nullptr, "a.txt", "x;y;z\n", '.', ';', false, false, DELIMITER_FIRST_LINE},
      {nullptr, "-", "x\ty|z\tw\n", '.', '\t', false, false, DELIMITER_FIRST_LINE},
      {nullptr, "a", "\"a;b\",c\n", '.', ',', false, false, DELIMITER_FIRST_LINE},
      {nullptr, "a", "x|y\n1;2;3;4\n", '.', '|', false, false, DELIMITER_FIRST_LINE},
      {nullptr, "a", "plain\n", '.', ',', false, false, DELIMITER_NONE_FOUND},
      {"tab", "a.csv", "", '.', '\t', false, false, DELIMITER_GIVEN},
      {";", "a.tsv", "", '.', ';', false, false, DELIMITER_GIVEN},
      {nullptr, "d.csv", "  1.5  2 3\n", '.', ' ', true, true, DELIMITER_BLANKS},
      {nullptr, "d.txt", "one cell \n", '.', ' ', true, true, DELIMITER_BLANKS},
      {"space", "d.csv", "", '.', ' ', true, false, DELIMITER_GIVEN},
      {nullptr, "e.csv", "1,5;2,5\n", ',', ';', false, false, DELIMITER_FIRST_LINE},
      {nullptr, "e.csv", "x\n", ',', ';', false, false, DELIMITER_NONE_FOUND},
  };
  for (const TCase& Case : DYA_CASES) {
    SCOPED_TRACE(std::string(Case.StrFile) + " " + Case.StrStart);
    TDelimiter Delimiter;
    std::string StrProblem;
    ASSERT_TRUE(ChooseDelimiter(Case.StrOption, Case.StrFile, Case.StrStart, Case.ChrDecimal, &Delimiter, &StrProblem));
    EXPECT_EQ(Delimiter.MbrChrDelimiter, Case.ChrDelimiter);
    EXPECT_EQ(Delimiter.MbrBlnBlanks, Case.BlnBlanks);
    EXPECT_EQ(Delimiter.MbrBlnFound, Case.BlnFound);
    EXPECT_EQ(Delimiter.MbrIntHow, Case.IntHow);
    // A delimiter the user gave needs no word on how it was taken.
    EXPECT_EQ(DelimiterNote(Delimiter).empty(), Case.IntHow == DELIMITER_GIVEN);
  }
  TDelimiter Delimiter;
  std::string StrProblem;
  ASSERT_TRUE(ChooseDelimiter(nullptr, "d.txt", "1 2\n", '.', &Delimiter, &StrProblem));
  EXPECT_EQ(DelimiterNote(Delimiter), "the delimiter taken is blanks (the first line splits on them); --delimiter C gives another");
  // Beside a decimal comma, a line without candidates is taken to hold semicolons.
  ASSERT_TRUE(ChooseDelimiter(nullptr, "e.csv", "x\n", ',', &Delimiter, &StrProblem));
  EXPECT_EQ(DelimiterNote(Delimiter),
            "the delimiter taken is ';' (none of , tab ; | is in the first line); --delimiter C gives another");
  // Refused as options: two characters, the quote that encloses cells, and nothing at all.
  for (const char* StrBad : {"::", "\"", ""}) EXPECT_FALSE(ChooseDelimiter(StrBad, "a.csv", "", '.', &Delimiter, &StrProblem));
  // The comma can't be the delimiter and the decimal sign at once.
  EXPECT_FALSE(ChooseDelimiter(",", "a.csv", "", ',', &Delimiter, &StrProblem));
}

}  // namespace
