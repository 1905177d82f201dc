// The numbers of rows that are not kept are only checked, by a path of their
// own. It must take the very decisions of the path that makes values: the
// same texts accepted and refused, the same error at the same place, the
// same bytes consumed, wherever the number stands relative to the end of
// the bytes in memory.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Working/Common/Random.h"
#include "Working/DataObject/Data.h"
#include "Working/FileHandler/FileTools.h"
#include "tests/FileHandler/NumberTexts.h"
#include "tests/FileHandler/SourceReaders.h"
#include "tests/TestFiles.h"
#include "tests/FileHandler/NamedLoads.h"
#include "Working/FileHandler/RowSelection.h"

namespace {

// Texts around the plain decimal form, the forms only the C library's scan
// takes, the texts that end a number, and lengths around 32 bytes.
const std::vector<std::string> DYA_STR_TRICKY = {
    "", "-", ".", "-.", "e5", "1e", "1e+", "1e-", "+1", "+.5", "1.2.3", "1e5e5", "--1", "-+1", "1-2",
    "1+2", "0", "-0", "5.", ".5", "-.5", "-5.e3", "1.e5", ".e5", "-.e5", "1e+5", "1e-5", "1E5", "1E+05",
    "1e+-5", "1e5.", "1e5-", "1e5+", "1e.5", "1.5abc", "1x", "1!", "1~", "x1", "inf", "nan", "-Infinity", "0x1p3",
    "1e999", "-1e999", "1e-999", "4.9e-324", "9007199254740993", "12345678901234567890123",
    "1234567890123456789012345678901", "12345678901234567890123456789012",
    "123456789012345678901234567890123", "-1234567890123456789012345678901",
    "0.1000000000000000055511151231257827", "1e0000000000000000000000000000005",
    "00000000000000000000001.5", "-0.00212850363945899", "5.46171257516805e-08",
    // DEL and "," separate; bytes from 0x80 on go on with the word, as
    // UTF-8 text or to an error where they are not UTF-8.
    "1\x80", "\x80" "1", "1\xff" "2", "-2\xc3\xa9", "1.5\xe6\x97\xa5 2", "\xc3\xa9" "1", "1\xc3 2", "1\x7f", "1,", ",1", "1\t", "1\r\n", "1\v2", std::string("1\0002", 3),
    // Special characters end a word and stay for the next read.
    "1]", "1[", "1[~Data]", "1/* c */", "1=2", "1<", "1>", "1*", "[", "]", "[~Data]", "[~Other]", "[x]",
    "[FormatVersion = 1.0] 7", "[FormatVersion = 2] 7", "/* c */ 8", "/* open", "  \n 9"};

// Random texts over the bytes of numbers and of what surrounds them.
std::vector<std::string> RandomTexts(int NdxCount) {
  return numbertexts::RandomTexts(NdxCount, "0123456789.eE+-x, \n[\xc3\xa9", 17);
}

// What reading NdxReads numbers of a data block does: where the source
// stands after the last, or the error with its place.
template <bool BlnValue, class TReader>
std::string ReadNumbers(TReader& Reader, int NdxReads) {
  try {
    for (int Ndx = 0; Ndx < NdxReads; ++Ndx) Reader.Parts.Syntax().template ReadNumber<BlnValue>("Data");
    return "read, " + std::to_string(Reader.Src.Consumed()) + " consumed";
  } catch (const FileTools::Error& Err) {
    return std::to_string(Err.line) + ":" + std::to_string(Err.column) + ": " + Err.message;
  }
}

// A block source whose blocks are long enough for the wide check.
struct WideBlockReader : BlockReader {
  static constexpr std::size_t NDX_BLOCK = 64;
  explicit WideBlockReader(const std::string& StrText) : BlockReader(StrText, NDX_BLOCK) {}
};

// Numbers that follow the text under test, so that the bytes at hand reach
// from it to any distance.
const std::string STR_TAIL = " 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19";

class NumberCheckTest : public ::testing::Test {
 protected:
  // The text read from memory both ways, against the stream source, which
  // takes every number the general way. NdxReads numbers are read; the
  // last read is the one that meets the text under test. Differences are
  // gathered in DyaStrDifferences.
  template <class TReader>
  void Compare(const std::string& StrText, int NdxReads) {
    StreamReader Reference(StrText);
    const std::string StrWanted = ReadNumbers<true>(Reference, NdxReads);
    TReader Valued(StrText);
    TReader Checked(StrText);
    const std::string StrValued = ReadNumbers<true>(Valued, NdxReads);
    const std::string StrChecked = ReadNumbers<false>(Checked, NdxReads);
    if (StrChecked != StrWanted || StrValued != StrWanted) {
      DyaStrDifferences.push_back("\"" + numbertexts::Printable(StrText) + "\": checked \"" + StrChecked + "\", valued \"" +
                                  StrValued + "\", wanted \"" + StrWanted + "\"");
    }
    BlnSeenRefused |= StrWanted.find("read") != 0;
    BlnSeenAccepted |= StrWanted.find("read") == 0;
  }

  // StrNumber with DyaNdxDistances[i] bytes after it at the end of a buffer,
  // and 2 + DyaNdxOffsets[i] bytes into a block source of 64-byte blocks,
  // whose first block a first number has brought in: offsets up to 64 put
  // it at every distance from that block's end and at the next block.
  void CompareEverywhere(const std::string& StrNumber, const std::vector<int>& DyaNdxDistances,
                         const std::vector<int>& DyaNdxOffsets) {
    for (const int NdxDistance : DyaNdxDistances) {
      Compare<BufferReader>(StrNumber + STR_TAIL.substr(0, static_cast<std::size_t>(NdxDistance)), 1);
    }
    for (const int NdxOffset : DyaNdxOffsets) {
      const std::string StrLead = "0\n" + std::string(static_cast<std::size_t>(NdxOffset), ' ');
      Compare<WideBlockReader>(StrLead + StrNumber + STR_TAIL, 2);
    }
  }

  void ExpectNoDifferences() {
    std::string StrFirst;
    for (std::size_t Ndx = 0; Ndx < DyaStrDifferences.size() && Ndx < 20; ++Ndx) {
      StrFirst += DyaStrDifferences[Ndx] + "\n";
    }
    EXPECT_TRUE(DyaStrDifferences.empty()) << DyaStrDifferences.size() << " differences, first:\n" << StrFirst;
    EXPECT_TRUE(BlnSeenAccepted && BlnSeenRefused);
  }

  std::vector<std::string> DyaStrDifferences;
  bool BlnSeenAccepted = false;
  bool BlnSeenRefused = false;
};

TEST_F(NumberCheckTest, TrickyTextsAreDecidedAsForKeptRowsAtEveryDistanceFromTheEnd) {
  std::vector<int> DyaNdxDistances;
  for (int Ndx = 0; Ndx <= 40; ++Ndx) DyaNdxDistances.push_back(Ndx);
  // The block under test holds 64 bytes; the number starts 2 + offset in.
  std::vector<int> DyaNdxOffsets;
  for (int Ndx = 0; Ndx <= static_cast<int>(WideBlockReader::NDX_BLOCK); ++Ndx) DyaNdxOffsets.push_back(Ndx);
  for (const std::string& StrNumber : DYA_STR_TRICKY) CompareEverywhere(StrNumber, DyaNdxDistances, DyaNdxOffsets);
  ExpectNoDifferences();
}

TEST_F(NumberCheckTest, RandomTextsAreDecidedAsForKeptRows) {
  for (const std::string& StrNumber : RandomTexts(3000)) {
    std::vector<int> DyaNdxDistances;
    std::vector<int> DyaNdxOffsets;
    for (int Ndx = 0; Ndx < 6; ++Ndx) {
      DyaNdxDistances.push_back(Common::Random() % 41);
      DyaNdxOffsets.push_back(Common::Random() % 65);
    }
    CompareEverywhere(StrNumber, DyaNdxDistances, DyaNdxOffsets);
  }
  ExpectNoDifferences();
}

// Through the public loaders: TDataSetLoader::LoadRows keeping no row checks every
// number the way that LoadDataSet, which makes every value, reads it.
TEST(NumberCheckLoaderTest, LoadersAgreeOnEveryTextInARow) {
  const testfiles::TScratch Scratch;
  const std::string StrPath = Scratch.PathOf("row.dat");
  FileTools Tools;
  auto Outcome = [&](auto FunLoad) {
    try {
      return "status " + std::to_string(FunLoad());
    } catch (const FileTools::Error& Err) {
      return std::to_string(Err.line) + ":" + std::to_string(Err.column) + ": " + Err.message;
    }
  };
  std::vector<std::string> DyaStrTexts = DYA_STR_TRICKY;
  for (const std::string& StrText : RandomTexts(400)) DyaStrTexts.push_back(StrText);
  int NdxRefused = 0;
  for (const std::string& StrText : DyaStrTexts) {
    // With and without bytes after the end tags, so that the text meets
    // both the wide check and the end of the bytes at hand.
    for (const char* StrAfter : {"", "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"}) {
      {
        std::ofstream Out(StrPath, std::ios::binary | std::ios::trunc);
        Out << "[DataSet]\n[Rows = 3]\n[Inputs = 2]\n[Data]\n1 2\n-3.5 " << StrText << "\n5 6\n[~Data]\n[~DataSet]"
            << StrAfter;
      }
      // The data set is the caller's also when an error passes out.
      Data* PtrDatExpected = nullptr;
      const std::string StrLoaded = Outcome([&] { return Tools.LoadDataSet(StrPath.c_str(), &PtrDatExpected); });
      delete PtrDatExpected;
      const std::string StrChecked = Outcome([&] {
        return namedloads::LoadRows(StrPath.c_str(), [](void*, TRowSelection*) {}, nullptr);
      });
      EXPECT_EQ(StrChecked, StrLoaded) << numbertexts::Printable(StrText);
      NdxRefused += StrLoaded.find("status") != 0;
    }
  }
  EXPECT_GT(NdxRefused, 0);
}

}  // namespace
