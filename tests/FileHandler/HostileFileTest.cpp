// The readers against hostile files: cut short anywhere, holding comments
// nested a million deep in every place a comment may stand, or found by the
// fuzz targets to be mishandled. Each read either delivers exactly the rows
// of the intact file or throws a FileTools::Error that names a place;
// nothing crashes, recurses or leaks.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Working/DataObject/Data.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/KQmessage/KQML.h"
#include "tests/TestFiles.h"

namespace {

// Both halves in use, labels in each (names of UTF-8 text among them),
// comments, a format-version entry and lower-case names: every path of the
// reader is on the way.
const std::string STR_RICH =
    "[FormatVersion = 1.0]\n/* two halves */\n[dataset]\n[Rows = 3]\n[Inputs = 2]\n"
    "[ExpectedOutputs = Labels]\n[GeneratedOutputs = 1]\n[Error = 1]\n[data]\n"
    "1 2   [a b=0.250000000 caf\xc3\xa9 \xf0\x9f\x98\x80=2.000000000 ]   0.5   -1\n"
    "3,4 /* between */ [] 1.5 -2\n"
    "-5e-3 6   /* before a list */ [c ]   2.5   -3\n"
    "[~data]\n\n[~dataset]\n";

constexpr int NDX_DEEP = 1000000;

std::string Deep(const char* StrPiece, int NdxCount) {
  std::string StrText;
  for (int Ndx = 0; Ndx < NdxCount; ++Ndx) StrText += StrPiece;
  return StrText;
}

class HostileFileTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& StrName, const std::string& StrText) const {
    return Scratch.Write(StrName, StrText);
  }

  // The data sets as the writer puts them into a file: two loads hold the
  // same rows exactly when these texts agree.
  std::string Written(Data* PtrDatExpected, Data* PtrDatGenerated) {
    if (PtrDatExpected == nullptr && PtrDatGenerated == nullptr) return "none";
    const std::string StrPath = Scratch.PathOf("written.dat");
    EXPECT_EQ(Tools.SaveDataSet(StrPath.c_str(), PtrDatExpected, PtrDatGenerated, nullptr), SUCCESS);
    return testfiles::ReadFile(StrPath);
  }

  // LoadDataSets of StrText: the written rows, or "error" after a
  // FileTools::Error that names a place inside the text.
  std::string Load(const std::string& StrText) {
    const std::string StrPath = Write("load.dat", StrText);
    Data* PtrDatExpected = nullptr;
    Data* PtrDatGenerated = nullptr;
    std::string StrResult;
    try {
      EXPECT_EQ(Tools.LoadDataSets(StrPath.c_str(), &PtrDatExpected, &PtrDatGenerated, nullptr), SUCCESS);
      StrResult = Written(PtrDatExpected, PtrDatGenerated);
    } catch (const FileTools::Error& Err) {
      ExpectPlaced(Err, StrText);
      StrResult = std::string("error: ") + Err.message;
    }
    delete PtrDatExpected;
    delete PtrDatGenerated;
    return StrResult;
  }

  // An error names a line and column that lie within the text, or just past
  // its end when the text ended too early.
  static void ExpectPlaced(const FileTools::Error& Err, const std::string& StrText) {
    ASSERT_NE(Err.message, nullptr);
    EXPECT_NE(Err.message[0], '\0');
    EXPECT_EQ(Err.code, 0);
    int NdxLines = 1;
    for (const char ChrText : StrText) NdxLines += ChrText == '\n';
    EXPECT_GE(Err.line, 1);
    EXPECT_LE(Err.line, NdxLines);
    EXPECT_GE(Err.column, 1);
  }

  testfiles::TScratch Scratch;
  FileTools Tools;
};

TEST_F(HostileFileTest, EveryTruncationReadsTheSameRowsOrFailsWithAPlace) {
  const std::string StrExample = testfiles::ReadFile(std::string(BLENDROWS_SOURCE_DIR) + "/examples/iris/setosa.dat");
  for (const std::string& StrWhole : {STR_RICH, StrExample}) {
    const std::string StrRows = Load(StrWhole);
    ASSERT_EQ(StrRows.rfind("[FormatVersion", 0), 0u) << StrRows;
    int NdxLoaded = 0;
    for (std::size_t NdxLength = 0; NdxLength < StrWhole.size(); ++NdxLength) {
      SCOPED_TRACE(NdxLength);
      const std::string StrCut = StrWhole.substr(0, NdxLength);
      const std::string StrResult = Load(StrCut);
      if (StrResult.rfind("error: ", 0) != 0) {
        EXPECT_EQ(StrResult, StrRows);
        ++NdxLoaded;
      }

      // The probe and the chunk reader on the same cut.
      const std::string StrPath = Write("cut.dat", StrCut);
      try {
        std::unique_ptr<TKQstructure> PtrReply(Tools.ProbeFileHeader(StrPath.c_str()));
        EXPECT_NE(PtrReply, nullptr);
      } catch (const FileTools::Error& Err) {
        ExpectPlaced(Err, StrCut);
      }
      int NdxOffset = 0;
      const int NdxRows = 3;
      Data* PtrDatExpected = nullptr;
      Data* PtrDatGenerated = nullptr;
      try {
        EXPECT_EQ(Tools.LoadDataSetsChunk(StrPath.c_str(), &NdxOffset, &NdxRows, &PtrDatExpected,
                                          &PtrDatGenerated),
                  SUCCESS);
      } catch (const FileTools::Error& Err) {
        ExpectPlaced(Err, StrCut);
      }
      delete PtrDatExpected;
      delete PtrDatGenerated;
    }
    // Only cuts in the blank line end after the last end tag read whole.
    EXPECT_EQ(NdxLoaded, 1);
  }
}

TEST_F(HostileFileTest, CommentsAMillionDeepStandWhereverAnyCommentMay) {
  const std::string StrComment = Deep("/*", NDX_DEEP) + Deep("*/", NDX_DEEP);
  const std::string StrRows = Load(STR_RICH);
  // Each plain comment of the rich file, and a new one before the header,
  // becomes a comment a million deep.
  std::string StrDeep = STR_RICH;
  for (const char* StrPlain : {"/* two halves */", "/* between */", "/* before a list */"}) {
    StrDeep.replace(StrDeep.find(StrPlain), std::strlen(StrPlain), StrComment);
  }
  StrDeep.insert(0, StrComment);
  EXPECT_EQ(Load(StrDeep), StrRows);

  // Left open, each ends the file inside the comment.
  const std::string StrOpen = Deep("/*", NDX_DEEP);
  for (const char* StrPlain : {"/* two halves */", "/* between */", "/* before a list */"}) {
    SCOPED_TRACE(StrPlain);
    const std::size_t NdxAt = STR_RICH.find(StrPlain);
    EXPECT_EQ(Load(STR_RICH.substr(0, NdxAt) + StrOpen),
              "error: Unexpected end of file during comment");
  }
  // The probe reads past a deep comment to the first block.
  const std::string StrPath = Write("probe.dat", StrComment + "[Network]\n");
  std::unique_ptr<TKQstructure> PtrReply(Tools.ProbeFileHeader(StrPath.c_str()));
  EXPECT_STREQ(PtrReply->performative, "network");
}

TEST_F(HostileFileTest, ALabelNameOfTenMegabytesIsKeptWhole) {
  const std::string StrName(10 << 20, 'n');
  std::string StrText = STR_RICH;
  StrText.replace(StrText.find("[c ]"), 4, "[" + StrName + " ]");
  const std::string StrPath = Write("long.dat", StrText);
  Data* PtrDatExpected = nullptr;
  Data* PtrDatGenerated = nullptr;
  ASSERT_EQ(Tools.LoadDataSets(StrPath.c_str(), &PtrDatExpected, &PtrDatGenerated, nullptr), SUCCESS);
  std::unique_ptr<Data> Expected(PtrDatExpected);
  std::unique_ptr<Data> Generated(PtrDatGenerated);
  TLabelList* PtrLabels = nullptr;
  Expected->GetLabels(2, &PtrLabels);
  ASSERT_EQ(PtrLabels->MbrNdxLabels, 1);
  EXPECT_EQ(PtrLabels->MbrDyaLabels[0].MbrStrName, StrName);
}

// The first label of a row's list named "~a" is written as "[~a ", which
// looks like an end tag "[~"; where the writer puts the list in front of more
// numbers of the row, the reader took it for one and refused its own file.
TEST_F(HostileFileTest, AListWhoseFirstNameBeginsWithATildeReadsBackInPlace) {
  const struct {
    const char* StrHeader;
    const char* StrRow;
  } Cases[] = {
      {"[Inputs = 1][ExpectedOutputs = Labels][GeneratedOutputs = 1]", "0.5 1 [~a b=0.5]"},
      {"[Inputs = 1][ExpectedOutputs = 1][GeneratedOutputs = Labels][Error = 1]", "0.5 1 -2 [~a]"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.StrHeader);
    const std::string StrPath = Write("tilde.dat", std::string("[DataSet][Rows = 1]") + Case.StrHeader +
                                                      "[Data]\n" + Case.StrRow + "\n[~Data][~DataSet]\n");
    Data* PtrDatExpected = nullptr;
    Data* PtrDatGenerated = nullptr;
    ASSERT_EQ(Tools.LoadDataSets(StrPath.c_str(), &PtrDatExpected, &PtrDatGenerated, nullptr), SUCCESS);
    std::unique_ptr<Data> Expected(PtrDatExpected);
    std::unique_ptr<Data> Generated(PtrDatGenerated);
    const std::string StrSaved = Written(Expected.get(), Generated.get());

    Data* PtrDatExpectedBack = nullptr;
    Data* PtrDatGeneratedBack = nullptr;
    const std::string StrSavedPath = Write("saved.dat", StrSaved);
    try {
      ASSERT_EQ(Tools.LoadDataSets(StrSavedPath.c_str(), &PtrDatExpectedBack, &PtrDatGeneratedBack, nullptr),
                SUCCESS);
    } catch (const FileTools::Error& Err) {
      FAIL() << Err.line << ":" << Err.column << ": " << Err.message;
    }
    std::unique_ptr<Data> ExpectedBack(PtrDatExpectedBack);
    std::unique_ptr<Data> GeneratedBack(PtrDatGeneratedBack);
    Data* PtrDatLabelled = Expected->MbrBlnLabelled ? ExpectedBack.get() : GeneratedBack.get();
    TLabelList* PtrLabels = nullptr;
    PtrDatLabelled->GetLabels(0, &PtrLabels);
    ASSERT_GE(PtrLabels->MbrNdxLabels, 1);
    EXPECT_STREQ(PtrLabels->MbrDyaLabels[0].MbrStrName, "~a");
    // Everything else came back too: written again, the text is the same.
    EXPECT_EQ(Written(ExpectedBack.get(), GeneratedBack.get()), StrSaved);
  }
}

}  // namespace
