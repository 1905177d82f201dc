// What import and export share, in-process: which cell texts stand for
// themselves as written numbers, class values as names and back, and the
// choice of the delimiter.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "Working/FileHandler/FileTools.h"
#include "apps/source/Data/dataset/ClassNames.h"
#include "apps/source/Data/dataset/CsvColumns.h"
#include "Working/FileHandler/WrittenNumbers.h"

namespace {

// The text the writer writes for the number a cell's text reads as; empty
// when the text is not a number.
std::string Rewritten(const std::string& StrText) {
  double DblValue = 0;
  if (!TWrittenNumbers::Parse(StrText.data(), static_cast<int>(StrText.size()), &DblValue)) return "";
  char DyaChrOut[TWrittenNumbers::NDX_NUMBER_TEXT];
  return std::string(DyaChrOut, static_cast<std::size_t>(TWrittenNumbers::Format(DblValue, DyaChrOut)));
}

TEST(CsvColumns, WrittenNumbersAreTheTextsTheWriterGivesBack) {
  struct TCase {
    const char* StrText;
    bool BlnWritten;
  };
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
  const char DYA_CHR_BYTES[] = "0000123456789.-";
  for (int NdxText = 0; NdxText < 200000; ++NdxText) {
    std::string StrText;
    const int NdxLength = 1 + static_cast<int>(Generator() % 20);
    for (int NdxByte = 0; NdxByte < NdxLength; ++NdxByte) StrText += DYA_CHR_BYTES[Generator() % 15];
    if (TWrittenNumbers::IsWritten(StrText.data(), static_cast<int>(StrText.size()))) {
      ASSERT_EQ(Rewritten(StrText), StrText);
    }
  }
  // And the writer's own texts of doubles are called written where they are plain decimals.
  std::uniform_real_distribution<double> Exponent(-6, 16);
  for (int NdxValue = 0; NdxValue < 100000; ++NdxValue) {
    const std::string StrText = Rewritten(std::to_string(std::pow(10.0, Exponent(Generator))));
    const bool BlnPlain = StrText.find('e') == std::string::npos;
    ASSERT_EQ(TWrittenNumbers::IsWritten(StrText.data(), static_cast<int>(StrText.size())), BlnPlain) << StrText;
  }
}

TEST(CsvColumns, ClassNamesAreSafeWordsThatGiveTheValueBack) {
  const std::pair<const char*, const char*> DYA_CASES[] = {
      {"malignant", "malignant"}, {"Iris setosa", "Iris%20setosa"}, {"1/2", "1%2F2"},
      {".hidden", "%2Ehidden"},   {"..", "%2E."},                    {"a.b-c_d+e", "a.b-c_d+e"},
      {"100%", "100%25"},         {"[x]=y", "%5Bx%5D%3Dy"},          {"caf\xC3\xA9", "caf%C3%A9"},
  };
  for (const auto& Case : DYA_CASES) {
    EXPECT_EQ(ClassNameOf(Case.first), Case.second);
    EXPECT_EQ(ClassValueOf(Case.second), Case.first);
  }
  std::mt19937 Generator(5);
  for (int NdxValue = 0; NdxValue < 20000; ++NdxValue) {
    std::string StrValue;
    const int NdxLength = 1 + static_cast<int>(Generator() % 12);
    for (int NdxByte = 0; NdxByte < NdxLength; ++NdxByte) StrValue += static_cast<char>(Generator() % 256);
    const std::string StrName = ClassNameOf(StrValue);
    ASSERT_EQ(ClassValueOf(StrName), StrValue);
    ASSERT_NE(StrName[0], '.');
    for (const char ChrByte : StrName) {
      ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(ChrByte)) || std::strchr("%._-+", ChrByte) != nullptr) << StrName;
    }
  }
  // A name a user wrote, with a stray "%", stays as it is.
  EXPECT_EQ(ClassValueOf("50%"), "50%");
  EXPECT_EQ(ClassValueOf("%zz"), "%zz");
}

TEST(CsvColumns, DelimiterFromTheOptionTheNameOrTheFirstLine) {
  struct TCase {
    const char* StrOption;
    const char* StrFile;
    const char* StrStart;
    char ChrDelimiter;
  };
  const TCase DYA_CASES[] = {
      {nullptr, "a.csv", "x;y;z\n", ','},   {nullptr, "a.TSV", "x,y\n", '\t'},     {nullptr, "a.tab", "", '\t'},
      {nullptr, "a.txt", "x;y;z\n", ';'},   {nullptr, "-", "x\ty|z\tw\n", '\t'},   {nullptr, "a", "\"a;b\",c\n", ','},
      {nullptr, "a", "x|y\n1;2;3;4\n", '|'}, {nullptr, "a", "plain\n", ','},       {"tab", "a.csv", "", '\t'},
      {";", "a.tsv", "", ';'},
  };
  for (const TCase& Case : DYA_CASES) {
    char ChrDelimiter = 0;
    std::string StrProblem;
    ASSERT_TRUE(ChooseDelimiter(Case.StrOption, Case.StrFile, Case.StrStart, &ChrDelimiter, &StrProblem));
    EXPECT_EQ(ChrDelimiter, Case.ChrDelimiter) << Case.StrFile << " " << Case.StrStart;
  }
  char ChrDelimiter = 0;
  std::string StrProblem;
  EXPECT_FALSE(ChooseDelimiter("::", "a.csv", "", &ChrDelimiter, &StrProblem));
  EXPECT_FALSE(ChooseDelimiter("\"", "a.csv", "", &ChrDelimiter, &StrProblem));
}

}  // namespace
