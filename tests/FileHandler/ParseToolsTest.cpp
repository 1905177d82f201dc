/*
 * Checks how the text format is cut into tokens, elements and numbers, and how the same pieces are
 * written. The typed fixture runs each of its tests over three ways of reading, so every reader
 * must give the same tokens, elements, data sets and error places. Elements are flattened into
 * short strings, which lets a table row state a whole result. The plain tests drive FileTools over
 * streams, where the bytes left unread and the ownership of returned texts count as well. Number
 * conversions are held against strtod and the standard stream, with fixed seeds for the drawn
 * values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Working/Common/Random.h"
#include "Working/DataObject/Data.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/FileHandler/NumberText.h"
#include "tests/FileHandler/SourceReaders.h"
#include "Working/FileHandler/WrittenNumbers.h"

namespace {

// An element with its texts released at the end of the test.
struct OwnedElement {
  // Takes over the two texts of Elt, which arrive as raw pointers, so nothing else may release
  // them afterwards. They are freed with delete[], and a null name or value is fine.
  explicit OwnedElement(FileTools::Element Elt)
      : kind(Elt.kind), name(Elt.name), value(Elt.value), open(Elt.open) {}
  int kind;
  std::unique_ptr<char[]> name;
  std::unique_ptr<char[]> value;
  bool open;
};

// The text of DblValue as the writer puts it into a row.
std::string General(double DblValue) {
  // The second argument of the string marks where the text stops, so no terminating zero is relied
  // on.
  char DyaChrText[FileHandler::NDX_NUMBER_TEXT_MAX];
  return std::string(DyaChrText, FileHandler::FormatGeneral15(DyaChrText, DblValue));
}

// Gives the kind as a number, then the parts that are present. A closed entry of kind 3 with name
// Rows and value 5 becomes "3 Rows=5", a block name whose bracket is still open becomes "2 Data
// open", and an end without a name is just "0".
std::string Describe(const OwnedElement& Elt) {
  std::string StrText = std::to_string(Elt.kind);
  if (Elt.name != nullptr) StrText += std::string(" ") + Elt.name.get();
  if (Elt.value != nullptr) StrText += std::string("=") + Elt.value.get();
  if (Elt.open) StrText += " open";
  return StrText;
}

// The base class depends on TReader, so the tests must reach these helpers through this->; a bare
// Tokens(...) would not be looked up in it.
template <class TReader>
class SyntaxTest : public ::testing::Test {
 protected:
  std::vector<std::string> Tokens(const std::string& StrText) {
    TReader Reader(StrText);
    std::vector<std::string> DyaTokens;
    for (;;) {
      // The token is copied into a string of its own at once, so nothing kept here depends on the
      // reader's storage after the next call.
      std::string StrToken = std::string(Reader.Parts.Syntax().NextToken().text);
      // An empty token stands for the end of the input. A text of separators alone, such as " ,
      // \n", therefore gives an empty list and not a list with an empty word.
      if (StrToken.empty()) return DyaTokens;
      DyaTokens.push_back(StrToken);
    }
  }

  // The elements up to and including the first End, or the first NdxCount.
  std::vector<std::string> Elements(const std::string& StrText, const char* StrBlockdef,
                                    bool BlnList, int NdxCount = 8) {
    TReader Reader(StrText);
    std::vector<std::string> DyaElements;
    // The count stops the reading early where the text has no clean end. "[Rows = 3 4]" is read
    // with a count of 2, giving the open entry and the word 4; a third read would meet the stray
    // "]" and throw.
    for (int Ndx = 0; Ndx < NdxCount; ++Ndx) {
      const OwnedElement Elt(Reader.Parts.Syntax().ReadElement(StrBlockdef, BlnList).Release());
      DyaElements.push_back(Describe(Elt));
      if (Elt.kind == FileTools::End) break;
    }
    return DyaElements;
  }

  // The error that reading elements of StrText throws, as "line:column: message".
  std::string ElementError(const std::string& StrText, const char* StrBlockdef, bool BlnList) {
    TReader Reader(StrText);
    try {
      // The error may come after some good elements. With "1 2" inside the block Data the first
      // two reads give words, and the third throws at 1:4, one column past the last byte.
      for (int Ndx = 0; Ndx < 8; ++Ndx) {
        const OwnedElement Elt(Reader.Parts.Syntax().ReadElement(StrBlockdef, BlnList).Release());
        if (Elt.kind == FileTools::End) return "no error";
      }
    } catch (const FileTools::Error& Err) {
      // An error of the syntax itself carries the code 0; its text and place say the rest.
      EXPECT_EQ(Err.code, 0);
      return std::to_string(Err.line) + ":" + std::to_string(Err.column) + ": " + Err.message;
    }
    return "no error";
  }

  // The expected data set that a data-set text loads as; it has no
  // generated half.
  std::unique_ptr<Data> LoadExpected(const std::string& StrFile) {
    TReader Reader(StrFile);
    Data* PtrDatExpected = nullptr;
    Data* PtrDatGenerated = nullptr;
    Reader.Parts.Reader.LoadDataSets(&PtrDatExpected, &PtrDatGenerated);
    // Ownership is taken before the check below. EXPECT_EQ does not leave the function when it
    // fails, so the other half is deleted explicitly; in the expected case that pointer is null
    // and the delete does nothing.
    std::unique_ptr<Data> DatExpected(PtrDatExpected);
    EXPECT_EQ(PtrDatGenerated, nullptr);
    delete PtrDatGenerated;
    return DatExpected;
  }
};

using Readers = ::testing::Types<StreamReader, BufferReader, BlockReader>;
// Every TYPED_TEST below is instantiated once for each type in Readers, so a further reader added
// to that list is held to all of these expectations without other changes.
TYPED_TEST_SUITE(SyntaxTest, Readers);

TYPED_TEST(SyntaxTest, TokenizesWordsSpecialsAndSeparators) {
  // A "[" and a "~" make one token only when they touch: "[~Data]" begins with "[~", while in "[
  // ~Data]" the "~" is the first character of the word "~Data". The literal with DEL is split in
  // two because a hexadecimal escape takes every hex digit that follows, and "\x7fd" would be a
  // single escape.
  const struct {
    const char* StrText;
    std::vector<std::string> DyaTokens;
  } Cases[] = {
      {"abc<def", {"abc", "<", "def"}},
      {"-1.5e-3", {"-1.5e-3"}},
      {"[ ~Data]", {"[", "~Data", "]"}},
      {"[~Data]", {"[~", "Data", "]"}},
      {"1,2  3", {"1", "2", "3"}},
      {"\t1\r\n2\v\f3", {"1", "2", "3"}},
      {"c\x7f" "d", {"c", "d"}},  // DEL separates
      {"=<>*/]", {"=", "<", ">", "*", "/", "]"}},
      {"[Rows=5]", {"[", "Rows", "=", "5", "]"}},
      {"", {}},
      {" , \n", {}},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(this->Tokens(Case.StrText), Case.DyaTokens) << Case.StrText;
  }
}

// Bytes from 0x80 on belong to a word where they make UTF-8: the shortest
// form of U+0080 to U+10FFFF, no surrogates. Anything else outside a comment
// stops the reading at the sequence's first byte.
TYPED_TEST(SyntaxTest, Utf8IsPartOfWordsAndOtherHighBytesAreRefusedWithTheirPlace) {
  // The borders follow from the encoding: C2 80 is U+0080, the first code point that needs two
  // bytes, and DF BF is U+07FF, the last one that fits them. Each row of borders goes through the
  // tokenizer as separate words, so a range that is off by one shows up as an error or a changed
  // word.
  const struct {
    const char* StrText;
    std::vector<std::string> DyaTokens;
  } Words[] = {
      {"caf\xc3\xa9 na\xc3\xafve_x", {"caf\xc3\xa9", "na\xc3\xafve_x"}},
      {"\xe6\x97\xa5\xe6\x9c\xac<\xf0\x9f\x98\x80", {"\xe6\x97\xa5\xe6\x9c\xac", "<", "\xf0\x9f\x98\x80"}},
      {"1.5\xc3\xa9,\xc3\xa9]", {"1.5\xc3\xa9", "\xc3\xa9", "]"}},
      // The ends of each range: U+0080, U+07FF, U+0800, U+D7FF, U+E000,
      // U+FFFF, U+10000, U+10FFFF.
      {"\xc2\x80 \xdf\xbf \xe0\xa0\x80 \xed\x9f\xbf \xee\x80\x80 \xef\xbf\xbf \xf0\x90\x80\x80 \xf4\x8f\xbf\xbf",
       {"\xc2\x80", "\xdf\xbf", "\xe0\xa0\x80", "\xed\x9f\xbf", "\xee\x80\x80", "\xef\xbf\xbf",
        "\xf0\x90\x80\x80", "\xf4\x8f\xbf\xbf"}},
      // Comments hold any bytes.
      {"a /* \xff\xc3 \x80 caf\xe9 */ b", {"a", "b"}},
  };
  for (const auto& Case : Words) EXPECT_EQ(this->Tokens(Case.StrText), Case.DyaTokens) << Case.StrText;

  // Columns count bytes, not characters. In the last row a whole three-byte character fills
  // columns 1 to 3, so the cut one after it is reported at 1:4.
  const struct {
    const char* StrText;
    const char* StrError;
  } Refused[] = {
      {"a \x80", "1:3"},                      // a continuation byte alone
      {"ab\xc3", "1:3"},                      // cut by the end of the input
      {"x \xe6\x97 y", "1:3"},                 // cut by a blank
      {"\xc3[", "1:1"},                       // cut by a special character
      {"x\n\xc0\x80", "2:1"},                  // overlong forms
      {"\xc1\xbf", "1:1"},
      {"\xe0\x9f\xbf", "1:1"},
      {"\xf0\x8f\xbf\xbf", "1:1"},
      {"\xed\xa0\x80", "1:1"},                 // a surrogate
      {"\xf4\x90\x80\x80", "1:1"},             // beyond U+10FFFF
      {"\xf5\x80\x80\x80", "1:1"},
      {"ok \xff", "1:4"},
      {"caf\xe9s", "1:4"},                    // Latin-1
      {"\xe6\x97\xa5\xe6\x97", "1:4"},          // a whole character, then a cut one
  };
  for (const auto& Case : Refused) {
    try {
      this->Tokens(Case.StrText);
      // Reached only when Tokens returns normally, since the exception would have left the try
      // block before it.
      ADD_FAILURE() << Case.StrText << " was read";
    } catch (const FileTools::Error& Err) {
      EXPECT_EQ(std::to_string(Err.line) + ":" + std::to_string(Err.column) + ": " + Err.message,
                std::string(Case.StrError) + ": Invalid UTF-8")
          << Case.StrText;
      EXPECT_NE(Err.detail, nullptr);
    }
  }
  // The detail names the bytes and where they stand, past a long word too.
  const std::string StrLong(1500, 'w');
  // Offsets in the detail count from 0 over the whole input, while line and column count from 1:
  // the byte C0 in the first row is at offset 2 and at place 2:1. In the last row the offset is
  // 1500 + 2 + 1500 = 3002. The listed bytes include the one that broke the sequence, such as the
  // blank 20 after E6 97.
  const struct {
    std::string StrText;
    std::string StrDetail;
  } Details[] = {
      {"x\n\xc0\x80", "the byte C0 at byte offset 2 is not UTF-8"},
      {"x \xe6\x97 y", "the bytes E6 97 20 at byte offset 2 are not UTF-8"},
      {"ab\xe6\x97", "the bytes E6 97 at byte offset 2 begin a UTF-8 character that the file ends inside"},
      {StrLong + "\xc3\xa9" + StrLong + "\xc3", "the byte C3 at byte offset 3002 begins a UTF-8 character that the file ends inside"},
  };
  for (const auto& Case : Details) {
    try {
      this->Tokens(Case.StrText);
      ADD_FAILURE() << Case.StrDetail;
    } catch (const FileTools::Error& Err) {
      // This has to stop the test when it fails, because building a std::string from a null
      // pointer on the next line is undefined.
      ASSERT_NE(Err.detail, nullptr);
      EXPECT_EQ(std::string(Err.detail),
                Case.StrDetail + ": words take UTF-8 text, and other bytes from 0x80 on stand only in comments");
    }
  }
}

// The white space of Unicode beyond ASCII separates words, numbers and the
// parts of elements as a blank does, wherever it stands (behind a prefix of
// 0 to 5 bytes, so that each place of a sequence meets a block's end); its
// neighbours in the code charts are characters of words.
TYPED_TEST(SyntaxTest, WhiteSpaceBeyondAsciiSeparatesWords) {
  // The three-byte forms share their leading bytes with ordinary characters, so the last byte
  // decides: E2 80 AF is U+202F, a space, while E2 80 B0 in the list of neighbours below is
  // U+2030, part of a word.
  const char* const DyaStrSpaces[] = {
      "\xc2\x85",     "\xc2\xa0",     "\xe1\x9a\x80", "\xe2\x80\x80", "\xe2\x80\x85", "\xe2\x80\x8a",
      "\xe2\x80\xa8", "\xe2\x80\xa9", "\xe2\x80\xaf", "\xe2\x81\x9f", "\xe3\x80\x80"};
  for (const std::string StrSpace : DyaStrSpaces) {
    for (const std::string StrPrefix : {"", " ", "  ", "   ", "    ", "     "}) {
      // The space between "[" and "~z" keeps them apart, so they come out as two tokens and not as
      // "[~" and "z". The doubled space after "x" must not give an empty token, which Tokens would
      // take for the end.
      const std::string StrText = StrPrefix + StrSpace + "x" + StrSpace + StrSpace + "y" + StrSpace + "[" + StrSpace +
                                  "~z]" + StrSpace + "1.5" + StrSpace;
      EXPECT_EQ(this->Tokens(StrText), (std::vector<std::string>{"x", "y", "[", "~z", "]", "1.5"})) << StrText;
      const std::string StrEntry = StrPrefix + "[Rows" + StrSpace + "=" + StrSpace + "5" + StrSpace + "]";
      // The second read finds only the trailing end of the input, so "0" shows that the closing
      // bracket was taken together with the entry.
      EXPECT_EQ(this->Elements(StrEntry, nullptr, false, 2), (std::vector<std::string>{"3 Rows=5", "0"})) << StrText;
      // In a list the keys stand without brackets of their own. The last one loses its "open" mark
      // because the "]" behind it closes the list, even with a space in between.
      EXPECT_EQ(this->Elements(StrPrefix + "a" + StrSpace + "b" + StrSpace + "=" + StrSpace + "0.25" + StrSpace + "c" +
                                   StrSpace + "]",
                               nullptr, true, 3),
                (std::vector<std::string>{"2 a open", "3 b=0.25 open", "2 c"}))
          << StrText;
    }
  }
  const char* const DyaStrNeighbours[] = {
      "\xc2\x84",     "\xc2\xa1",     "\xe1\x9a\x81", "\xe2\x80\x8b", "\xe2\x80\x99", "\xe2\x80\xa7",
      "\xe2\x80\xb0", "\xe2\x81\x9e", "\xe2\x81\xa0", "\xe3\x80\x81", "\xef\xbb\xbf"};
  for (const std::string StrOther : DyaStrNeighbours) {
    for (const std::string StrPrefix : {"", " ", "  ", "   ", "    "}) {
      // EF BB BF is among these neighbours and also stands at the very start of the text when the
      // prefix is empty; it has to stay in the word there too and is not dropped as a byte order
      // mark.
      EXPECT_EQ(this->Tokens(StrPrefix + StrOther + "x" + StrOther + " y"),
                (std::vector<std::string>{StrOther + "x" + StrOther, "y"}))
          << StrOther;
    }
  }
  // Bytes that might begin white space but are cut by the end.
  for (const char* StrCut : {"x \xe2\x80", "x \xc2", "x\xe3\x80"}) {
    // A cut sequence must be refused and not be quietly taken as a separator or dropped, although
    // its bytes so far agree with those of a white-space character.
    EXPECT_THROW(this->Tokens(StrCut), FileTools::Error) << StrCut;
  }
}

TYPED_TEST(SyntaxTest, SkipsNestedCommentsAsNothing) {
  const struct {
    const char* StrText;
    std::vector<std::string> DyaTokens;
  } Cases[] = {
      {"/* a /* b */ c */ 7", {"7"}},
      {"a/**/b", {"a", "b"}},
      {"x/* note */y", {"x", "y"}},
      {"/*/ still inside */z", {"z"}},       // "/*/" does not close the comment
      {"/* x /* y *//z", {"z"}},             // after a nested comment its "*" comes before "/"
      {"/* x /* y */ */ w", {"w"}},
      {"1 /* ** / * */ 2", {"1", "2"}},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(this->Tokens(Case.StrText), Case.DyaTokens) << Case.StrText;
  }
}

TYPED_TEST(SyntaxTest, DeepCommentsNeitherRecurseNorCrash) {
  // One call per level would need 300000 stack frames here, so the nesting has to be counted in a
  // variable. Both the closed and the unclosed text go through that depth.
  const int NdxDepth = 300000;
  std::string StrText;
  for (int Ndx = 0; Ndx < NdxDepth; ++Ndx) StrText += "/*";
  std::string StrClosed = StrText;
  for (int Ndx = 0; Ndx < NdxDepth; ++Ndx) StrClosed += "*/";
  EXPECT_EQ(this->Tokens(StrClosed + " 7"), std::vector<std::string>{"7"});
  try {
    this->Tokens(StrText);
    ADD_FAILURE() << "an unclosed comment was accepted";
  } catch (const FileTools::Error& Err) {
    EXPECT_STREQ(Err.message, "Unexpected end of file during comment");
    EXPECT_EQ(Err.line, 1);
    EXPECT_EQ(Err.column, 2 * NdxDepth + 1);
  }
}

TYPED_TEST(SyntaxTest, WordsOfAnyLengthAreDeliveredWhole) {
  // Three of the lengths lie just around 1024, where a fixed buffer of that size would fill up or
  // overflow by one; the last is far beyond it. The long word comes twice, once ended by a special
  // character and once by a blank.
  for (const std::size_t NdxLength : {std::size_t{1023}, std::size_t{1024}, std::size_t{1025},
                                      std::size_t{200000}}) {
    const std::string StrWord(NdxLength, 'w');
    const std::vector<std::string> DyaTokens = this->Tokens(StrWord + "[x " + StrWord + " y");
    // Stops the test before the indexed checks below could read past a shorter list.
    ASSERT_EQ(DyaTokens.size(), 5u);
    EXPECT_EQ(DyaTokens[0], StrWord);
    EXPECT_EQ(DyaTokens[1], "[");
    EXPECT_EQ(DyaTokens[3], StrWord);
    EXPECT_EQ(DyaTokens[4], "y");
  }
}

TYPED_TEST(SyntaxTest, ReadsElements) {
  const struct {
    const char* StrText;
    const char* StrBlockdef;
    bool BlnList;
    std::vector<std::string> DyaElements;
  } Cases[] = {
      {"[Rows=5]", nullptr, false, {"3 Rows=5", "0"}},
      {"[ Rows = 5 ]", nullptr, false, {"3 Rows=5", "0"}},
      {"[Rows,=,5]", nullptr, false, {"3 Rows=5", "0"}},
      {"[Data] /* note */ 1.5", nullptr, false, {"2 Data", "1 1.5", "0"}},
      {"[Rows /* c */ = 5]", nullptr, false, {"2 Rows open", "1 =", "1 5"}},
      {"[Data 1 2", nullptr, false, {"2 Data open", "1 1", "1 2", "0"}},
      {"[Data", nullptr, false, {"2 Data open", "0"}},
      {"[Rows = 3 4]", nullptr, false, {"3 Rows=3 open", "1 4"}},
      {"= / * < >", nullptr, false, {"1 =", "1 /", "1 *", "1 <", "1 >", "0"}},
      {"a b=0.25 c]", nullptr, true, {"2 a open", "3 b=0.25 open", "2 c"}},
      {"[~data] x", "Data", false, {"0"}},
      {"1 [~DATA]", "Data", false, {"1 1", "0"}},
      // Format-version entries are skipped wherever they stand; only the
      // closed form is one.
      {"[FormatVersion = 1.0] [formatversion = 0.5] x", nullptr, false, {"1 x", "0"}},
      {"x [FORMATVERSION=-3]", nullptr, false, {"1 x", "0"}},
      {"[FormatVersion = 1.0 x]", nullptr, false, {"3 FormatVersion=1.0 open", "1 x"}},
  };
  for (const auto& Case : Cases) {
    // The number of expected elements is also the limit of reads. A reader that ends too early
    // gives a shorter list and still fails the comparison.
    EXPECT_EQ(this->Elements(Case.StrText, Case.StrBlockdef, Case.BlnList,
                             static_cast<int>(Case.DyaElements.size())),
              Case.DyaElements)
        << Case.StrText;
  }
}

TYPED_TEST(SyntaxTest, RefusesMalformedElementsWithTheirPlace) {
  // The place is that of the offending part, which need not be where the element begins. In
  // "[FormatVersion = new]" the bracket, the 13 letters and " = " take 17 columns, so the word is
  // at 1:18, while a version that is a number but not an accepted one is reported at the start of
  // its entry, 1:1.
  const struct {
    const char* StrText;
    const char* StrBlockdef;
    bool BlnList;
    const char* StrError;
  } Cases[] = {
      {"[FormatVersion = 1.01]", nullptr, false, "1:1: Illegal Format Version"},
      {"[FormatVersion = new]", nullptr, false, "1:18: number-expected"},
      {"[~Other]", "Data", false, "1:3: Unexpected End Tag"},
      {"[~Data\nx]", "Data", false, "2:1: Expected ']'"},
      {"1 2", "Data", false, "1:4: Unexpected end of file"},
      {"[=5]", nullptr, false, "1:2: Unexpected special character"},
      {"[Rows = ]", nullptr, false, "1:9: Unexpected special character"},
      {"  [", nullptr, false, "1:4: Unexpected end of file"},
      {"[Rows =", nullptr, false, "1:8: Unexpected end of file"},
      {"x\n ]", nullptr, false, "2:2: Unexpected ']'"},
      {"[~Data]", nullptr, false, "1:1: End Tag outside any block"},
      {"x ]]", nullptr, true, "1:4: Unexpected special character"},
      {"[x]", nullptr, true, "1:1: Unexpected special character"},
      {"\n\n  /* a", nullptr, false, "3:7: Unexpected end of file during comment"},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(this->ElementError(Case.StrText, Case.StrBlockdef, Case.BlnList), Case.StrError)
        << Case.StrText;
  }
}

TYPED_TEST(SyntaxTest, LoadsADataSetFromEitherSource) {
  // A label without a value and one with a value stand side by side, and the names have one to
  // four bytes per character. The first row thus has three labels and the second has two, as the
  // checks below count them.
  const std::string StrFile =
      "[FormatVersion = 1.0]\n\n[DataSet]\n[Rows = 2]\n[Inputs = 1]\n[ExpectedOutputs = Labels]\n"
      "[Data]\n1.5 [a b=2 caf\xc3\xa9]\n-2 [\xe6\x97\xa5\xe6\x9c\xac=0.5 \xf0\x9f\x98\x80]\n[~Data]\n[~DataSet]\n";
  const std::unique_ptr<Data> DatExpected = this->LoadExpected(StrFile);
  ASSERT_NE(DatExpected, nullptr);
  EXPECT_EQ(DatExpected->MbrNdxDataRows, 2);
  double DblValue = 0.0;
  DatExpected->GetInputDatum(1, 0, &DblValue);
  EXPECT_EQ(DblValue, -2.0);
  TLabelList* PtrLabels = nullptr;
  DatExpected->GetLabels(0, &PtrLabels);
  ASSERT_EQ(PtrLabels->MbrNdxLabels, 3);
  EXPECT_EQ(PtrLabels->MbrDyaLabels[1].MbrDblValue, 2.0);
  EXPECT_STREQ(PtrLabels->MbrDyaLabels[2].MbrStrName, "caf\xc3\xa9");
  DatExpected->GetLabels(1, &PtrLabels);
  ASSERT_EQ(PtrLabels->MbrNdxLabels, 2);
  EXPECT_STREQ(PtrLabels->MbrDyaLabels[0].MbrStrName, "\xe6\x97\xa5\xe6\x9c\xac");
  EXPECT_EQ(PtrLabels->MbrDyaLabels[0].MbrDblValue, 0.5);
  EXPECT_STREQ(PtrLabels->MbrDyaLabels[1].MbrStrName, "\xf0\x9f\x98\x80");
}

TYPED_TEST(SyntaxTest, RowNumbersReadAsTheCLibraryReadsTheirWords) {
  // Words of every form, with every kind of neighbour, so that the in-place
  // conversion of plain numbers meets both its own cases and those it must
  // leave to the tokenizer (and, with the block reader, block ends).
  const std::vector<std::string> DyaStrWords = {
      "1.5", "-2", ".5", "3.", "-.25", "+2", "1e5", "1E-5", "1e", "1e+", "12abc", "0x1p3", "inf",
      "-Infinity", "1e400", "-1e-400", "4.9e-324", "2.2250738585072014e-308", "0.000610533659161916",
      "12345678901234567", "9007199254740993", "9007199254740992", "123456789012345678901",
      "0.1000000000000000055511151231257827", "00000000000000000000001.5", "1.5000000000000000000000",
      "-0", "0e999", "5e-22", "5e22", "5e23", "7e-23", "1234567890123456789e3", "99999999.99999999"};
  // A comment may follow the number with nothing in between, so the conversion must see that "/"
  // ends a word. In the last form, two commas with a blank between them still make a single gap
  // and no empty value.
  const std::vector<std::string> DyaStrAfter = {" ", "\n", ",", "\t", "/* c */ ", "  ", ", ,"};
  std::string StrRows;
  std::vector<double> DyaDblExpected;
  // The fixed seed makes the sequence of words and neighbours the same in each run, so a failing
  // row number can be found again.
  Common::SeedRandom(3);
  for (int NdxRow = 0; NdxRow < 400; ++NdxRow) {
    const std::string& StrWord = DyaStrWords[static_cast<std::size_t>(Common::Random()) % DyaStrWords.size()];
    StrRows += StrWord + DyaStrAfter[static_cast<std::size_t>(Common::Random()) % DyaStrAfter.size()];
    // strtod takes the longest beginning that is a number: "12abc" gives 12, "1e+" gives 1,
    // "0x1p3" gives 8 and "1e400" an infinity. The loaded rows have to agree with that.
    DyaDblExpected.push_back(std::strtod(StrWord.c_str(), nullptr));
  }
  // The row count in the header must equal the number of words drawn above, since with one input
  // and no outputs each word is one row.
  const std::string StrFile = "[DataSet]\n[Rows = 400]\n[Inputs = 1]\n[Data]\n" + StrRows +
                              "[~Data]\n[~DataSet]\n";
  const std::unique_ptr<Data> DatExpected = this->LoadExpected(StrFile);
  ASSERT_NE(DatExpected, nullptr);
  for (int NdxRow = 0; NdxRow < 400; ++NdxRow) {
    double DblValue = 0.0;
    DatExpected->GetInputDatum(NdxRow, 0, &DblValue);
    const double DblWanted = DyaDblExpected[static_cast<std::size_t>(NdxRow)];
    // The bytes are compared because == would take -0.0 for 0.0, and the words "-0" and "-1e-400"
    // both give a negative zero.
    ASSERT_EQ(std::memcmp(&DblValue, &DblWanted, sizeof DblValue), 0) << "row " << NdxRow;
  }
}

// ---- the stream operations

std::string TokenAndRest(FileTools& Tools, const std::string& StrText) {
  std::istringstream In(StrText);
  const std::unique_ptr<char[]> StrToken(Tools.GetToken(In));
  // The stream buffer iterators copy the bytes as they are, blanks included, where >> would skip
  // them. The extra parentheses keep the line from being parsed as the declaration of a function.
  std::string StrRest((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  return std::string(StrToken.get()) + "|" + StrRest;
}

TEST(ParseToolsTest, TokenizerConsumesOnlyWhatItNeeds) {
  // One FileTools serves several streams in turn here, so nothing of one text may carry over into
  // the reading of the next.
  FileTools Tools;
  EXPECT_EQ(TokenAndRest(Tools, "abc<def"), "abc|<def");  // a special character is put back
  EXPECT_EQ(TokenAndRest(Tools, "abc def"), "abc|def");   // a separator is consumed
  EXPECT_EQ(TokenAndRest(Tools, "[x"), "[|x");
  EXPECT_EQ(TokenAndRest(Tools, "[~x"), "[~|x");
  EXPECT_EQ(TokenAndRest(Tools, " /* c */ 1 2"), "1|2");
  EXPECT_EQ(TokenAndRest(Tools, ""), "|");
}

// A stream buffer over a text that holds one byte at a time, so that the
// bytes after the next one are never in its get area; it can put bytes
// back, and with BlnSeekable it can also be positioned.
class TOneByteBuffer : public std::streambuf {
 public:
  TOneByteBuffer(const std::string& StrText, bool BlnSeekable) : MbrStrText(StrText), MbrBlnSeekable(BlnSeekable) {
    // An empty get area sends the first read to underflow. The pointers go into the member copy of
    // the text, which is not changed afterwards, so they stay valid as long as the buffer does.
    setg(Base(), Base(), Base());
  }

 protected:
  int_type underflow() override {
    // The position is not stored; it follows from the read pointer. After byte 0 has been read the
    // pointer stands at Base() + 1, the end of its area, so the next call arrives with NdxAt 1 and
    // opens an area of just that byte.
    const std::ptrdiff_t NdxAt = gptr() - Base();
    if (NdxAt >= static_cast<std::ptrdiff_t>(MbrStrText.size())) return traits_type::eof();
    setg(Base() + NdxAt, Base() + NdxAt, Base() + NdxAt + 1);
    return traits_type::to_int_type(*gptr());
  }
  // Called when the read pointer is at the start of its area. After byte 1 has been read, one step
  // back stays within the area; the second step comes here with NdxAt 1 and moves the area onto
  // byte 0. At the very beginning there is nothing to step back to, and eof reports that.
  int_type pbackfail(int_type ChrBack) override {
    const std::ptrdiff_t NdxAt = gptr() - Base();
    if (NdxAt == 0) return traits_type::eof();
    setg(Base() + NdxAt - 1, Base() + NdxAt - 1, Base() + NdxAt);
    // A caller that only steps back passes eof. Returning that value unchanged would mean failure,
    // so the byte now at the read pointer is returned in its place.
    return traits_type::eq_int_type(ChrBack, traits_type::eof()) ? traits_type::to_int_type(*gptr()) : ChrBack;
  }
  pos_type seekoff(off_type LngOffset, std::ios_base::seekdir Dir, std::ios_base::openmode) override {
    // A position of -1 is how a stream buffer reports that it could not seek. Only moves relative
    // to the current place are supported, which with an offset of 0 also answers where the stream
    // stands.
    if (!MbrBlnSeekable || Dir != std::ios_base::cur) return pos_type(off_type(-1));
    return seekpos(pos_type(gptr() - Base() + LngOffset), std::ios_base::in);
  }
  pos_type seekpos(pos_type LngPosition, std::ios_base::openmode) override {
    const off_type LngAt = off_type(LngPosition);
    if (!MbrBlnSeekable || LngAt < 0 || LngAt > static_cast<off_type>(MbrStrText.size())) return pos_type(off_type(-1));
    // Leaves an empty area at the target, so the next read goes through underflow and loads the
    // right byte. The position just past the last byte is allowed, and underflow then reports the
    // end.
    setg(Base() + LngAt, Base() + LngAt, Base() + LngAt);
    return LngPosition;
  }

 private:
  char* Base() { return MbrStrText.data(); }
  std::string MbrStrText;
  bool MbrBlnSeekable;
};

// Whether white space beyond ASCII follows is told by looking two bytes past
// the next one; a stream loses none of them, whatever its buffer holds.
TEST(ParseToolsTest, LookingPastTheNextByteLosesNothingOfAStream) {
  FileTools Tools;
  // The results must be equal in both rounds. In the second one seeking fails, and putting bytes
  // back is the only way to return to an earlier place.
  for (const bool BlnSeekable : {true, false}) {
    auto Rest = [](std::istream& In) {
      return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    };
    {
      // Both sequences begin with E2 80. The one ending in 99 is U+2019 and stays in the first
      // word; the one ending in AF is U+202F and, like the blank before it, is skipped ahead of z.
      TOneByteBuffer Buffer("x\xe2\x80\x99y \xe2\x80\xafz", BlnSeekable);
      std::istream In(&Buffer);
      const std::unique_ptr<char[]> StrFirst(Tools.GetToken(In));
      const std::unique_ptr<char[]> StrSecond(Tools.GetToken(In));
      EXPECT_STREQ(StrFirst.get(), "x\xe2\x80\x99y");
      EXPECT_STREQ(StrSecond.get(), "z");
    }
    {
      // The key's element ends before a word that begins with bytes from
      // 0x80 on, which stay in the stream.
      TOneByteBuffer Buffer("[a \xe2\x80\x99" "b \xe2\x80\x80]", BlnSeekable);
      std::istream In(&Buffer);
      const OwnedElement Elt(Tools.ReadElement(nullptr, In, false));
      EXPECT_EQ(Describe(Elt), "2 a open");
      // The plain blank behind the key is gone, but the three bytes after it are all still there,
      // although they had to be looked at to tell that they are neither white space nor "=".
      EXPECT_EQ(Rest(In), "\xe2\x80\x99" "b \xe2\x80\x80]");
    }
    {
      TOneByteBuffer Buffer("[a\xe2\x80\x80=\xc2\xa0" "b\xe3\x80\x80] \xc2\xa1", BlnSeekable);
      std::istream In(&Buffer);
      const OwnedElement Elt(Tools.ReadElement(nullptr, In, false));
      EXPECT_EQ(Describe(Elt), "3 a=b");
      // The entry ends with its "]"; the blank behind it has not been taken.
      EXPECT_EQ(Rest(In), " \xc2\xa1");
    }
  }
}

TEST(ParseToolsTest, ReadElementReleasesTheBlockNameAtItsEndTag) {
  FileTools Tools;
  std::istringstream In("[data] 4 [~DATA]");
  const std::unique_ptr<char[]> StrName(
      Tools.ExpectBlockStart(Tools.ReadElement(nullptr, In, false), In, "DATA"));
  EXPECT_STREQ(StrName.get(), "data");
  // ReadElement frees the block name it was given when it meets the matching end tag. It therefore
  // gets a copy of its own; passing StrName.get() would free that text twice.
  char* StrBlockdef = Tools.CopyText(StrName.get());
  EXPECT_EQ(Tools.ReadNumberToken(Tools.ReadElement(StrBlockdef, In, false), In), 4.0);
  const FileTools::Element Elt = Tools.ReadElement(StrBlockdef, In, false);  // releases StrBlockdef
  EXPECT_EQ(Elt.kind, FileTools::End);
  // From here on StrBlockdef is dangling and must not be used again. The element has no name of
  // its own, so there is nothing further to release.
  EXPECT_EQ(Elt.name, nullptr);
  Tools.ExpectBlockEnd(Elt, In);
  EXPECT_EQ(Tools.ReadElement(nullptr, In, false).kind, FileTools::End);
}

std::string CheckError(const std::function<void(FileTools&, std::istream&)>& Check,
                       const std::string& StrText) {
  FileTools Tools;
  std::istringstream In(StrText);
  try {
    Check(Tools, In);
  } catch (const FileTools::Error& Err) {
    // The error names the stream it arose in by its address. The message is copied into the
    // returned string before the exception object, which holds the original, is destroyed.
    EXPECT_EQ(Err.stream, &In);
    return Err.message;
  }
  return "no error";
}

TEST(ParseToolsTest, ChecksAndTypedReadersRefuseOtherElements) {
  using Fn = std::function<void(FileTools&, std::istream&)>;
  // ExpectBlockStart hands the block's name to its caller, who has to delete it. When the check
  // throws there is no result, and the delete is not reached.
  const Fn BlockStartOf = [](FileTools& T, std::istream& In) {
    delete[] T.ExpectBlockStart(T.ReadElement(nullptr, In, false), In, "DATASET");
  };
  const Fn AnyBlockStart = [](FileTools& T, std::istream& In) {
    delete[] T.ExpectBlockStart(T.ReadElement(nullptr, In, false), In, nullptr);
  };
  const Fn BlockEnd = [](FileTools& T, std::istream& In) {
    T.ExpectBlockEnd(T.ReadElement(nullptr, In, false), In);
  };
  const Fn TextEntry = [](FileTools& T, std::istream& In) {
    delete[] T.ReadTextEntry(T.ReadElement(nullptr, In, false), In, "Rows", nullptr);
  };
  // With a required value given, here "labels", success returns null and there is nothing to
  // delete; without one, as in TextEntry, the caller receives the text that was read.
  const Fn TextEntryOf = [](FileTools& T, std::istream& In) {
    EXPECT_EQ(T.ReadTextEntry(T.ReadElement(nullptr, In, false), In, "Kind", "labels"), nullptr);
  };
  const Fn IntegerEntry = [](FileTools& T, std::istream& In) {
    EXPECT_EQ(T.ReadIntegerEntry(T.ReadElement(nullptr, In, false), In, "Rows"), 12);
  };
  const Fn NumberEntry = [](FileTools& T, std::istream& In) {
    EXPECT_EQ(T.ReadNumberEntry(T.ReadElement(nullptr, In, false), In, "Rate"), 0.5);
  };
  const Fn NumberToken = [](FileTools& T, std::istream& In) {
    EXPECT_EQ(T.ReadNumberToken(T.ReadElement(nullptr, In, false), In), -2.5);
  };
  // Keys and block names are compared without regard to case. When a text entry has another key,
  // the key that was found is appended directly to the message, as in "expectedInputs"; at the end
  // of the input there is no key, and the message ends with "expected".
  const struct {
    Fn Check;
    const char* StrText;
    const char* StrError;
  } Cases[] = {
      {BlockStartOf, "[dataset]", "no error"},
      {BlockStartOf, "[DataSet 1 2", "no error"},  // the open flag is not examined
      {BlockStartOf, "[Data]", "[DATASET] expected"},
      {BlockStartOf, "[Rows = 1]", "[DATASET] expected"},
      {AnyBlockStart, "", "start of block expected"},
      {AnyBlockStart, "word", "start of block expected"},
      {BlockEnd, "", "no error"},
      {BlockEnd, "1", "End Tag expected"},
      {TextEntry, "[rows = abc]", "no error"},
      {TextEntry, "[Inputs = 3]", "[Rows = <string>] expectedInputs"},
      {TextEntry, "", "[Rows = <string>] expected"},
      {TextEntryOf, "[KIND = Labels]", "no error"},
      {TextEntryOf, "[Kind = other]", "[Kind = labels] expected"},
      {IntegerEntry, "[ROWS = 12]", "no error"},
      {IntegerEntry, "[Rows = 12x]", "no error"},
      {IntegerEntry, "[Cols = 12]", "[Rows = <integer>] expected"},
      {IntegerEntry, "[Rows = x]", "integer-expected"},
      {NumberEntry, "[rate = 5e-1]", "no error"},
      {NumberEntry, "[Rate]", "[Rate = <number>] expected"},
      {NumberEntry, "[Rate = -]", "number-expected"},
      {NumberToken, "-2.5", "no error"},
      {NumberToken, "[x]", "Token (number) expected"},
      {NumberToken, "<", "number-expected"},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(CheckError(Case.Check, Case.StrText), Case.StrError) << Case.StrText;
  }
}

TEST(ParseToolsTest, ParsesIntegersAsTheFormattedScanDoes) {
  FileTools Tools;
  std::istringstream In;
  // Reading stops at the first character that cannot continue an integer, so "1.5" gives 1. The
  // lowest value is written as -2147483647 - 1 because 2147483648 by itself does not fit an int.
  const struct {
    const char* StrText;
    int NdxValue;
  } Accepted[] = {{"12abc", 12}, {"1.5", 1},   {"-7", -7},  {"+3", 3},     {"007", 7},
                  {" 42", 42},   {"-0", 0},    {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}};
  for (const auto& Case : Accepted) {
    EXPECT_EQ(Tools.ParseInteger(In, Case.StrText), Case.NdxValue) << Case.StrText;
  }
  // Outside the 32-bit range a value is refused, never wrapped.
  for (const char* StrText : {"abc", "-", "+", "", "x1", "2147483648", "-2147483649", "99999999999",
                              "18446744073709551617"}) {
    // The longest text is 2^64 + 1, which would come out as 1 if its high bits were dropped, and
    // 2147483648 is just one above the largest int.
    EXPECT_THROW(Tools.ParseInteger(In, StrText), FileTools::Error) << StrText;
  }
}

TEST(ParseToolsTest, ParsesNumbersAsTheCLibraryDoes) {
  FileTools Tools;
  std::istringstream In;
  for (const char* StrText : {"1.5e-3", "-2", ".5", "3.", "1.0abc", "+2", "1e", "1e+", "-.5", "inf",
                              "-Infinity", "0x1p3", "1e999", "-1e-999", "4.9e-324", "12abc",
                              "0.1000000000000000055511151231257827", "123456789012345678901234567890"}) {
    EXPECT_EQ(Tools.ParseNumber(In, StrText), std::strtod(StrText, nullptr)) << StrText;
  }
  // Checked apart from the others because a NaN is unequal to everything, itself included.
  EXPECT_TRUE(std::isnan(Tools.ParseNumber(In, "nan")));
  // "0x" is refused, although strtod by the C standard would read the 0 and stop at the x, so this
  // list is not simply the texts that strtod rejects.
  for (const char* StrText : {"abc", "-", ".", "e5", "", "in", "--1", ".e1", "0x"}) {
    try {
      Tools.ParseNumber(In, StrText);
      ADD_FAILURE() << StrText << " was accepted";
    } catch (const FileTools::Error& Err) {
      EXPECT_STREQ(Err.message, "number-expected");
    }
  }
  // The fast conversion of plain decimals gives the C library's value, bit
  // for bit, whatever the digits.
  Common::SeedRandom(7);
  char DyaChrText[64];
  for (int Ndx = 0; Ndx < 20000; ++Ndx) {
    // Two draws are joined as a high and a low part and divided by 2^30. Draws of 16384 and 0 give
    // 16384 * 32768 / 1073741824 = 0.5.
    const double DblMantissa = (Common::Random() * 32768.0 + Common::Random()) / 1073741824.0;
    const int NdxExponent = Common::Random() % 80 - 40;
    const int NdxDigits = 1 + Common::Random() % 19;
    // Even rounds write %g, which may use an exponent, and odd ones %f, which does not; every
    // third value is negative. With a mantissa below 1 the longest %f text has a sign, 39 digits,
    // a point and 19 decimals, 60 characters in all, which the 64 bytes hold.
    std::snprintf(DyaChrText, sizeof DyaChrText, Ndx % 2 == 0 ? "%.*g" : "%.*f", NdxDigits,
                  (Ndx % 3 == 0 ? -1 : 1) * DblMantissa * std::pow(10.0, NdxExponent));
    const double DblExpected = std::strtod(DyaChrText, nullptr);
    const double DblParsed = Tools.ParseNumber(In, DyaChrText);
    ASSERT_EQ(std::memcmp(&DblParsed, &DblExpected, sizeof DblParsed), 0) << DyaChrText;
  }
}

TEST(ParseToolsTest, ErrorsCopyTheirMessage) {
  FileTools::Error Err("first", nullptr, 3, 4);
  FileTools::Error Copy(Err);
  // These are the addresses, not the texts: the copy must own separate memory, or the two
  // destructors would release the same block.
  EXPECT_NE(Copy.message, Err.message);
  EXPECT_STREQ(Copy.message, "first");
  EXPECT_EQ(Copy.line, 3);
  EXPECT_EQ(Copy.column, 4);
  FileTools::Error Other(std::string(5000, 'm').c_str(), nullptr, 0, 0);
  Other = Err;
  // Assigning an error to itself must keep its text; an assignment that released the old message
  // before copying would read freed memory here.
  Other = Other;
  EXPECT_STREQ(Other.message, "first");
  EXPECT_EQ(std::strlen(FileTools::Error(std::string(5000, 'm').c_str(), nullptr, 0, 0).message), 5000u);
}

// ---- the writing primitives

// A stream buffer that keeps, at each flush, what had been written by then.
class TFlushedBuffer : public std::stringbuf {
 public:
  const std::string& Flushed() const { return MbrStrFlushed; }

 protected:
  int sync() override {
    // str() returns everything written so far, not just what came since the last flush, so the
    // kept text is always a beginning of the whole output.
    MbrStrFlushed = str();
    return std::stringbuf::sync();
  }

 private:
  std::string MbrStrFlushed;
};

// What Write writes; *PtrStrFlushed (when given) receives what had been
// written by the last flush of the stream.
std::string Written(const std::function<void(FileTools&, std::ostream&)>& Write,
                    std::string* PtrStrFlushed = nullptr) {
  FileTools Tools;
  TFlushedBuffer Buffer;
  std::ostream Out(&Buffer);
  Write(Tools, Out);
  // No flush is made here before the copy, so output that Write left unflushed is missing from it
  // and the difference can be seen.
  if (PtrStrFlushed != nullptr) *PtrStrFlushed = Buffer.Flushed();
  return Buffer.str();
}

TEST(ParseToolsTest, WritesElementsInBothForms) {
  using Fn = std::function<void(FileTools&, std::ostream&)>;
  // The flag chooses between the bracketed form, which ends its line, and the bare form, which
  // ends with a blank as inside a label list. With a precision of 0 the value 2.5 lies exactly
  // halfway and is written as 2, the even neighbour.
  const struct {
    Fn Write;
    const char* StrText;
  } Cases[] = {
      {[](FileTools& T, std::ostream& O) { T.WriteIntegerEntry(O, "Rows", 100, true); }, "[Rows = 100]\n"},
      {[](FileTools& T, std::ostream& O) { T.WriteIntegerEntry(O, "Rows", 100, false); }, "Rows=100 "},
      {[](FileTools& T, std::ostream& O) { T.WriteIntegerEntry(O, "N", -2147483647 - 1, true); },
       "[N = -2147483648]\n"},
      {[](FileTools& T, std::ostream& O) { T.WriteNumberEntry(O, "b", 0.25, 9, false); }, "b=0.250000000 "},
      {[](FileTools& T, std::ostream& O) { T.WriteNumberEntry(O, "b", 2.5, 0, true); }, "[b = 2]\n"},
      {[](FileTools& T, std::ostream& O) { T.WriteNumberEntry(O, "b", -1e12, 9, false); },
       "b=-1000000000000.000000000 "},
      {[](FileTools& T, std::ostream& O) { T.WriteEndTag(O, nullptr); }, ""},
      {[](FileTools& T, std::ostream& O) { T.WriteEndTag(O, "Data"); }, "[~Data]\n"},
      {[](FileTools& T, std::ostream& O) { T.WriteFormatVersion(O); }, "[FormatVersion = 1.0]\n\n"},
      {[](FileTools& T, std::ostream& O) { T.WriteBlockStart(O, "DataSet", true); }, "[DataSet]\n"},
      {[](FileTools& T, std::ostream& O) { T.WriteBlockStart(O, "a", false); }, "a "},
      {[](FileTools& T, std::ostream& O) { T.WriteTextEntry(O, "ExpectedOutputs", "Labels", true); },
       "[ExpectedOutputs = Labels]\n"},
      {[](FileTools& T, std::ostream& O) { T.WriteTextEntry(O, "k", "v", false); }, "k=v "},
      {[](FileTools& T, std::ostream& O) {
         // The calls with a false first flag write nothing, even when a line end is asked for.
         // What remains is "[", "]" and "]", and the last two calls supply the two line ends.
         T.WriteOpenBracket(O, true);
         T.WriteOpenBracket(O, false);
         T.WriteCloseBracket(O, true, false);
         T.WriteCloseBracket(O, false, true);
         T.WriteCloseBracket(O, true, true);
         T.WriteNewline(O);
       },
       "[]]\n\n"},
      {[](FileTools& T, std::ostream& O) {
         // The texts are made with CopyText and handed over with the element; the test keeps no
         // pointer to them and does not release them.
         T.WriteElement(FileTools::Element{FileTools::Word, T.CopyText("1.5"), nullptr, false}, O, true);
         T.WriteElement(FileTools::Element{FileTools::End, nullptr, nullptr, false}, O, false);
         T.WriteElement(FileTools::Element{FileTools::End, T.CopyText("X"), nullptr, false}, O, true);
         T.WriteElement(FileTools::Element{FileTools::FormatVersion, nullptr, nullptr, false}, O, true);
       },
       "1.5 [~X]\n[FormatVersion = 1.0]\n\n"},
      {[](FileTools& T, std::ostream& O) {
         T.WriteIntegerEntry(O, "Rows", 1, true);
         T.WriteBlockStart(O, "a", false);
       },
       "[Rows = 1]\na "},
  };
  // A line end flushes the stream, as the stream's end-of-line manipulator
  // does; the bare forms, which end no line, do not.
  for (const auto& Case : Cases) {
    std::string StrFlushed;
    const std::string StrText = Written(Case.Write, &StrFlushed);
    EXPECT_EQ(StrText, Case.StrText);
    // The flushed part must reach exactly to the last line end: for "[Rows = 1]\na " that is the
    // first 11 characters. Without any line end rfind gives npos, and npos + 1 wraps to 0, so the
    // expected text is empty.
    EXPECT_EQ(StrFlushed, StrText.substr(0, StrText.rfind('\n') + 1)) << Case.StrText;
  }
  // Any precision and magnitude is written in full, as "%.*f" writes it.
  for (const int NdxPrecision : {-1, 0, 9, 200}) {
    for (const double DblValue : {-1.7976931348623157e308, 1e-300, 0.1, 1e9, -1e8}) {
      // The longest text is the largest double with 200 decimals: "k=", a sign, 309 digits, a
      // point, 200 decimals and a blank make 514 characters. A precision of -1 counts as not given
      // for printf, which then writes six decimals.
      std::vector<char> DyaChrExpected(700);
      std::snprintf(DyaChrExpected.data(), DyaChrExpected.size(), "k=%.*f ", NdxPrecision, DblValue);
      EXPECT_EQ(Written([&](FileTools& T, std::ostream& O) {
                  T.WriteNumberEntry(O, "k", DblValue, NdxPrecision, false);
                }),
                DyaChrExpected.data());
    }
  }
}

TEST(ParseToolsTest, WritesLabelListsThatReadBack) {
  TLabelList Labels("a", 1.0);
  Labels.AddLabel("b", 0.25);
  Labels.AddLabel("c", 2.0);
  Labels.AddLabel("d", 0.1);
  Labels.AddLabel("e", 123456789012.5);
  const std::string StrText = Written([&](FileTools& T, std::ostream& O) { T.WriteLabelList(O, &Labels); });
  // The label with the value 1.0 is written as its bare name, and a name without a value is read
  // as 1.0 again, so nothing is lost by leaving it out.
  EXPECT_EQ(StrText, "[a b=0.250000000 c=2.000000000 d=0.100000000 e=123456789012.500000000 ] ");
  FileTools Tools;
  std::istringstream In(StrText);
  const std::unique_ptr<TLabelList> PtrRead(Tools.ReadLabelList(In));
  ASSERT_EQ(PtrRead->MbrNdxLabels, 5);
  // Exact equality can be asked for because 123456789012.5 is a sum of powers of two and is
  // written in full by nine decimals.
  EXPECT_EQ(PtrRead->MbrDyaLabels[4].MbrDblValue, 123456789012.5);
  EXPECT_EQ(Written([](FileTools& T, std::ostream& O) { T.WriteLabelList(O, nullptr); }), "[] ");
}

TEST(ParseToolsTest, ValuesAreWrittenAsTheStreamWritesThemAtPrecision15) {
  EXPECT_EQ(General(0.5), "0.5");
  EXPECT_EQ(General(1.0 / 3.0), "0.333333333333333");
  EXPECT_EQ(General(1e-7), "1e-07");
  EXPECT_EQ(General(-3.0), "-3");
  Common::SeedRandom(11);
  for (int Ndx = 0; Ndx < 20000; ++Ndx) {
    // The subtraction gives values on both sides of zero, and the powers run from -30 to 29, so
    // both the fixed and the exponent form are met.
    const double DblValue = (Common::Random() - 16384) / 37.0 *
                            std::pow(10.0, Common::Random() % 60 - 30);
    std::ostringstream Out;
    Out << std::setprecision(15) << DblValue;
    ASSERT_EQ(General(DblValue), Out.str());
  }
  for (const double DblValue : {0.0, -0.0, 1e300, -1e-300, 123456789012345678.0, 1e15, 1e16,
                                std::nan(""), -std::nan(""), double{INFINITY}, -double{INFINITY}}) {
    std::ostringstream Out;
    Out << std::setprecision(15) << DblValue;
    EXPECT_EQ(General(DblValue), Out.str());
  }
  // Values of up to 15 significant digits, as files hold them, at every
  // magnitude and at the borders between the fixed and the exponent form
  // and between normal and subnormal values.
  char DyaChrText[64];
  for (int Ndx = 0; Ndx < 40000; ++Ndx) {
    const double DblMantissa = (Common::Random() * 32768.0 + Common::Random()) / 1073741824.0;
    // A precision of 0 to 14 in the %e form means 1 to 15 significant digits.
    std::snprintf(DyaChrText, sizeof DyaChrText, "%.*e", Common::Random() % 15, DblMantissa);
    // The powers run from -320 to 319, past both ends of what a double holds in full precision, so
    // subnormal values, zeros and infinities can come up as well.
    const double DblValue = std::strtod(DyaChrText, nullptr) *
                            std::pow(10.0, Common::Random() % 640 - 320) * (Ndx % 2 == 0 ? 1 : -1);
    std::ostringstream Out;
    Out << std::setprecision(15) << DblValue;
    ASSERT_EQ(General(DblValue), Out.str()) << DyaChrText;
  }
  for (const char* StrText :
       {"999999999999999", "999999999999999.4", "999999999999999.5", "1e15", "99999999999999.9",
        "0.0001", "0.00009999999999999999", "0.000099999999999999", "9.99999999999999e-5",
        "0.000123456789012345", "2.2250738585072014e-308", "2.225073858507201e-308", "4.9e-324",
        "1.797693134862315e308", "123456789012345", "1234567890123456", "0.1", "100", "1e22", "1e21"}) {
    // At the upper border 999999999999999.4 rounds to 15 nines and stays in the fixed form, while
    // 999999999999999.5 rounds up to 10^15, which needs a sixteenth digit and so appears as 1e+15.
    const double DblValue = std::strtod(StrText, nullptr);
    std::ostringstream Out;
    Out << std::setprecision(15) << DblValue;
    EXPECT_EQ(General(DblValue), Out.str()) << StrText;
  }
  // Above it, the 15 digits would read back as an infinity: the fewest that
  // read back as the value.
  EXPECT_EQ(General(-1.7976931348623157e308), "-1.7976931348623157e+308");
}

// Number texts on their own: a whole text is one number or none, and its
// value and text are the ones a data-set file's row gives and takes.
TEST(ParseToolsTest, NumberTextsOnTheirOwnAreTheDataSetFilesNumbers) {
  FileTools Tools;
  // Here the whole text has to be the number. "1.5abc" and " 1" are therefore refused, whereas
  // ParseNumber accepts a number followed by other characters, as with "1.0abc".
  const struct {
    const char* StrText;
    bool BlnNumber;
  } Cases[] = {{"1.5", true},   {"-0.25e-3", true}, {"1e400", true}, {"inf", true},   {"0x1p3", true},
               {"007", true},   {".5", true},       {"5.", true},    {"", false},     {" 1", false},
               {"1 ", false},   {"1.5abc", false},  {"1,5", false},  {"--1", false},  {"e5", false}};
  for (const auto& Case : Cases) {
    double DblValue = -7.0;
    EXPECT_EQ(TWrittenNumbers::Parse(Case.StrText, static_cast<int>(std::strlen(Case.StrText)), &DblValue),
              Case.BlnNumber)
        << Case.StrText;
    if (!Case.BlnNumber) continue;
    std::istringstream In(Case.StrText);
    EXPECT_EQ(DblValue, Tools.ParseNumber(In, Case.StrText)) << Case.StrText;
  }
  for (const double DblValue : {0.5, 1.0 / 3.0, 1e-7, -3.0, 123456789012345678.0, -0.0}) {
    char DyaChrText[TWrittenNumbers::NDX_NUMBER_TEXT];
    const int NdxLength = TWrittenNumbers::Format(DblValue, DyaChrText);
    // Format returns the length of the text, and the string is built from that count, so the
    // buffer need not end with a zero.
    EXPECT_EQ(std::string(DyaChrText, static_cast<std::size_t>(NdxLength)), General(DblValue));
  }
}

TEST(ParseToolsDeathTest, WriterContractsAreChecked) {
  // In this style the test program is started anew for each death check and runs only up to that
  // statement, which keeps it independent of threads that exist in the parent process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The statement runs in a child process, which has to end with a message on its error output
  // that matches the pattern. A format version has no bare form, so asking for one without
  // brackets ends the program.
  EXPECT_DEATH(Written([](FileTools& T, std::ostream& O) {
                 T.WriteElement(FileTools::Element{FileTools::FormatVersion, nullptr, nullptr, false}, O,
                                false);
               }),
               "bracket");
  EXPECT_DEATH(Written([](FileTools& T, std::ostream& O) {
                 T.WriteElement(FileTools::Element{FileTools::None, nullptr, nullptr, false}, O, true);
               }),
               "ParseTools.*0");
}

}  // namespace
