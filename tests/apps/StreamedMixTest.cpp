// The tool mixes its classes while it reads them and holds only the rows it
// draws. These tests hold it to the library's mix: for the same seed and
// files, its output (or its error) is exactly what loading every class with
// FileTools::LoadDataSet, mixing them with TDataManip::Blendrows and saving
// the result gives, or the message that the first failure of that sequence
// gives.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Working/Common/Random.h"
#include "Working/DataObject/Data.h"
#include "Working/DataTools/DataManip/DataManip.h"
#include "Working/FileHandler/DataSetLoader.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/FileHandler/InputFile.h"
#include "Working/KQmessage/TException.h"
#include "apps/source/Data/blendrows/StreamedMix.h"
#include "tests/apps/ToolRun.h"

namespace {

using toolrun::ReadFile;
using toolrun::TRun;
using toolrun::TScratch;
using toolrun::WriteFile;

// What a run ends with: the exit status, the messages and the output file's
// content ("" when there is none).
struct TOutcome {
  int IntStatus = 0;
  std::string StrErr;
  std::string StrOut;
};

// The library's mix, with the tool's messages for its failures.
TOutcome LibraryMix(const TScratch& Scratch, unsigned int NdxSeed, const std::vector<std::string>& DyaStrFiles,
                    const std::vector<int>& DyaNdxRows) {
  TOutcome Outcome;
  Outcome.IntStatus = 1;
  Common::SeedRandom(NdxSeed);
  FileTools Files;
  std::vector<std::unique_ptr<Data>> DyaPtrDatOwned;
  std::vector<Data*> DyaPtrDatClasses;
  for (const std::string& StrFile : DyaStrFiles) {
    Data* PtrDatLoaded = nullptr;
    const std::string StrPath = (Scratch.Work() / StrFile).string();
    int IntStatus = SUCCESS;
    try {
      IntStatus = Files.LoadDataSet(StrPath.c_str(), &PtrDatLoaded);
    } catch (const FileTools::Error& Err) {
      delete PtrDatLoaded;
      Outcome.StrErr = "blendrows: " + StrFile + ":";
      if (Err.line > 0) Outcome.StrErr += std::to_string(Err.line) + ":" + std::to_string(Err.column) + ":";
      Outcome.StrErr += std::string(" ") + Err.message + "\n";
      return Outcome;
    }
    DyaPtrDatOwned.emplace_back(PtrDatLoaded);
    DyaPtrDatClasses.push_back(PtrDatLoaded);
    if (IntStatus != SUCCESS) {
      Outcome.StrErr = "Unable to open data file " + StrFile + "\n";
      return Outcome;
    }
  }
  Data* PtrDatMixed = nullptr;
  try {
    TDataManip::Blendrows(&PtrDatMixed, static_cast<int>(DyaStrFiles.size()), DyaPtrDatClasses.data(),
                          DyaNdxRows.data());
  } catch (const TException& Err) {
    Outcome.StrErr = std::string(Err.description) + "\n" + Err.category + "\n" + Err.location + "\n";
    return Outcome;
  }
  const std::unique_ptr<Data> PtrDatOwned(PtrDatMixed);
  const std::string StrPath = (Scratch.Root() / "library.dat").string();
  EXPECT_EQ(Files.SaveDataSet(StrPath.c_str(), PtrDatMixed, nullptr, nullptr), SUCCESS);
  Outcome.IntStatus = 0;
  Outcome.StrOut = ReadFile(StrPath);
  return Outcome;
}

TOutcome ToolMix(const TScratch& Scratch, unsigned int NdxSeed, const std::vector<std::string>& DyaStrFiles,
                 const std::vector<int>& DyaNdxRows) {
  std::vector<std::string> DyaArgs = {"--seed", std::to_string(NdxSeed), std::to_string(DyaStrFiles.size())};
  DyaArgs.insert(DyaArgs.end(), DyaStrFiles.begin(), DyaStrFiles.end());
  for (const int NdxRows : DyaNdxRows) DyaArgs.push_back(std::to_string(NdxRows));
  DyaArgs.push_back("out.dat");
  std::filesystem::remove(Scratch.Work() / "out.dat");
  const TRun Run = Scratch.Run(DyaArgs);
  TOutcome Outcome;
  Outcome.IntStatus = Run.IntStatus;
  Outcome.StrErr = Run.StrErr;
  if (std::filesystem::exists(Scratch.Work() / "out.dat")) Outcome.StrOut = ReadFile(Scratch.Work() / "out.dat");
  return Outcome;
}

void ExpectSameMix(const TScratch& Scratch, unsigned int NdxSeed, const std::vector<std::string>& DyaStrFiles,
                   const std::vector<int>& DyaNdxRows) {
  std::string StrCase = "seed " + std::to_string(NdxSeed) + ":";
  for (std::size_t Ndx = 0; Ndx < DyaStrFiles.size(); ++Ndx) {
    StrCase += " " + DyaStrFiles[Ndx] + "/" + (Ndx < DyaNdxRows.size() ? std::to_string(DyaNdxRows[Ndx]) : "?");
  }
  const TOutcome Expected = LibraryMix(Scratch, NdxSeed, DyaStrFiles, DyaNdxRows);
  const TOutcome Got = ToolMix(Scratch, NdxSeed, DyaStrFiles, DyaNdxRows);
  EXPECT_EQ(Got.IntStatus, Expected.IntStatus) << StrCase << "\n" << Got.StrErr;
  // The library's lines first, as they stand; the tool may add one line of
  // its own that puts the failure in the user's terms.
  EXPECT_EQ(Got.StrErr.substr(0, Expected.StrErr.size()), Expected.StrErr) << StrCase;
  const std::string StrAdded = Got.StrErr.substr(std::min(Expected.StrErr.size(), Got.StrErr.size()));
  if (!StrAdded.empty()) {
    EXPECT_EQ(StrAdded.rfind("blendrows: ", 0), 0u) << StrCase << "\n" << Got.StrErr;
    EXPECT_EQ(StrAdded.find('\n'), StrAdded.size() - 1) << StrCase << "\n" << Got.StrErr;
  }
  EXPECT_TRUE(Got.StrOut == Expected.StrOut) << StrCase << ": the outputs differ";
}

// A class file of NdxRows rows: NdxInputs inputs, then NdxOutputs outputs or,
// with StrLabel given, a label list (the label, and now and then a second
// one with a value). Values tell the class (NdxTag) and the row apart.
std::string ClassText(int NdxRows, int NdxInputs, int NdxOutputs, const std::string& StrLabel, int NdxTag) {
  const bool BlnLabelled = !StrLabel.empty();
  std::string StrText = "[DataSet]\n[Rows = " + std::to_string(NdxRows) + "]\n[Inputs = " +
                        std::to_string(NdxInputs) + "]\n[ExpectedOutputs = " +
                        (BlnLabelled ? std::string("Labels") : std::to_string(NdxOutputs)) + "]\n[Data]\n";
  for (int NdxRow = 0; NdxRow < NdxRows; ++NdxRow) {
    for (int NdxColumn = 0; NdxColumn < NdxInputs; ++NdxColumn) {
      StrText += std::to_string(NdxTag) + "." + std::to_string(NdxRow * 10 + NdxColumn) + " ";
    }
    if (BlnLabelled) {
      StrText += "[" + StrLabel + (NdxRow % 3 == 0 ? " extra=0.5" : "") + "] ";
    } else {
      for (int NdxColumn = 0; NdxColumn < NdxOutputs; ++NdxColumn) StrText += std::to_string(-NdxTag) + "e-3 ";
    }
    StrText += "\n";
  }
  return StrText + "[~Data]\n[~DataSet]\n";
}

class StreamedMixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(Scratch.Work() / "lab1.dat", ClassText(40, 3, 0, "one", 1));
    WriteFile(Scratch.Work() / "lab1again.dat", ClassText(40, 3, 0, "one", 1));
    WriteFile(Scratch.Work() / "lab2.dat", ClassText(25, 3, 0, "two", 2));
    WriteFile(Scratch.Work() / "plain3.dat", ClassText(30, 3, 0, "", 3));
    WriteFile(Scratch.Work() / "wide4.dat", ClassText(50, 3, 2, "", 4));
    WriteFile(Scratch.Work() / "wide5.dat", ClassText(20, 3, 2, "", 5));
    WriteFile(Scratch.Work() / "empty.dat", ClassText(0, 3, 2, "", 6));
    // A file without columns loads as no data set at all.
    WriteFile(Scratch.Work() / "nothing.dat", "[DataSet]\n[Rows = 4]\n[Data]\n[~Data]\n[~DataSet]\n");
    WriteFile(Scratch.Work() / "generated.dat",
              "[DataSet]\n[Rows = 1]\n[Inputs = 3]\n[ExpectedOutputs = 2]\n[GeneratedOutputs = 1]\n[Data]\n"
              "1 2 3 4 5 6\n[~Data]\n[~DataSet]\n");
    WriteFile(Scratch.Work() / "broken.dat", ClassText(20, 3, 2, "", 7).replace(100, 1, "["));
    // Label names of UTF-8 text, and one of Latin-1, which is not UTF-8.
    WriteFile(Scratch.Work() / "utf8a.dat", ClassText(30, 3, 0, "caf\xc3\xa9 na\xc3\xafve_x=0.25", 8));
    WriteFile(Scratch.Work() / "utf8b.dat", ClassText(20, 3, 0, "\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80", 9));
    WriteFile(Scratch.Work() / "latin1.dat", ClassText(10, 3, 0, "caf\xe9", 10));
  }

  TScratch Scratch;
};

TEST_F(StreamedMixTest, MixesAsTheLibraryDoes) {
  const std::vector<std::pair<std::vector<std::string>, std::vector<int>>> DyaCases = {
      {{"wide4.dat", "wide5.dat"}, {17, 9}},
      {{"wide4.dat", "wide5.dat"}, {50, 20}},
      {{"wide4.dat", "wide5.dat"}, {0, 0}},
      {{"wide4.dat", "empty.dat", "wide5.dat"}, {3, 0, 20}},
      // Labelled first class; a later unlabelled class's rows get no labels.
      {{"lab1.dat", "lab2.dat", "plain3.dat"}, {11, 25, 7}},
      // Unlabelled first class: the labels of later classes are dropped.
      {{"plain3.dat", "lab1.dat"}, {30, 12}},
      // The same rows in two files.
      {{"lab1.dat", "lab1again.dat"}, {40, 40}},
      {{"utf8a.dat", "utf8b.dat"}, {12, 20}},
  };
  for (const auto& Case : DyaCases) {
    for (const unsigned int NdxSeed : {1U, 2U, 77U}) ExpectSameMix(Scratch, NdxSeed, Case.first, Case.second);
  }
}

TEST_F(StreamedMixTest, FailsAsTheLibraryDoes) {
  const std::vector<std::pair<std::vector<std::string>, std::vector<int>>> DyaCases = {
      {{"wide4.dat"}, {3}},                                         // one class
      {{"wide4.dat", "lab1.dat"}, {1, 1}},                          // columns differ
      {{"wide4.dat", "wide5.dat"}, {51, 1}},                        // more rows than the class holds
      {{"wide4.dat", "wide5.dat"}, {1, 21}},
      {{"wide4.dat", "wide5.dat"}, {1, 2000000000}},                // beyond any file
      {{"nothing.dat", "wide5.dat"}, {0, 1}},                       // a class without a data set
      {{"wide4.dat", "nothing.dat"}, {1, 0}},
      {{"wide4.dat", "nothing.dat", "lab1.dat"}, {1, 0, 1}},        // columns before the missing set
      {{"wide4.dat", "generated.dat", "wide5.dat"}, {1, 1, 1}},     // a generated half
      {{"wide4.dat", "missing.dat", "broken.dat"}, {1, 1, 1}},      // cannot be opened
      {{"wide4.dat", "broken.dat", "missing.dat"}, {99, 1, 1}},     // malformed content first
      {{"broken.dat", "lab1.dat"}, {1, 1}},
      {{"utf8a.dat", "latin1.dat"}, {1, 1}},
  };
  for (const auto& Case : DyaCases) ExpectSameMix(Scratch, 5, Case.first, Case.second);
}

TEST_F(StreamedMixTest, RandomMixesMatchTheLibrary) {
  // Shapes that mix and shapes that do not, counts around the edges.
  Common::SeedRandom(2024);
  auto Below = [](int NdxLimit) { return Common::Random() % NdxLimit; };
  for (int NdxCase = 0; NdxCase < 25; ++NdxCase) {
    const int NdxClasses = 2 + Below(3);
    std::vector<std::string> DyaStrFiles;
    std::vector<int> DyaNdxRows;
    for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
      const int NdxRows = Below(30);
      const bool BlnLabelled = Below(3) == 0;
      const int NdxOutputs = BlnLabelled ? 0 : (Below(5) == 0 ? 1 : 0);
      const std::string StrName = "r" + std::to_string(NdxCase) + "-" + std::to_string(NdxClass) + ".dat";
      WriteFile(Scratch.Work() / StrName,
                ClassText(NdxRows, 2, NdxOutputs, BlnLabelled ? "c" + std::to_string(NdxClass) : "", NdxClass));
      DyaStrFiles.push_back(StrName);
      const int NdxPick = Below(10);
      DyaNdxRows.push_back(NdxPick == 0 ? NdxRows + 1 : NdxPick == 1 ? 0 : Below(NdxRows + 1));
    }
    // Rebuilding the files draws from the shared generator; the mixes below
    // seed it again.
    const int NdxSeed = Below(1000);
    ExpectSameMix(Scratch, static_cast<unsigned int>(NdxSeed), DyaStrFiles, DyaNdxRows);
    Common::SeedRandom(static_cast<unsigned int>(3000 + NdxCase));
  }
}

// Label names of UTF-8 text come out of the mix as they went in, row by row.
TEST_F(StreamedMixTest, Utf8LabelNamesSurviveTheMix) {
  const TOutcome Got = ToolMix(Scratch, 4, {"utf8a.dat", "utf8b.dat"}, {30, 20});
  ASSERT_EQ(Got.IntStatus, 0) << Got.StrErr;
  auto Count = [&](const std::string& StrPiece) {
    int NdxCount = 0;
    for (std::size_t NdxAt = Got.StrOut.find(StrPiece); NdxAt != std::string::npos;
         NdxAt = Got.StrOut.find(StrPiece, NdxAt + 1)) {
      ++NdxCount;
    }
    return NdxCount;
  };
  EXPECT_EQ(Count("[caf\xc3\xa9 na\xc3\xafve_x=0.250000000 ] \n"), 20);
  EXPECT_EQ(Count("[caf\xc3\xa9 na\xc3\xafve_x=0.250000000 extra=0.500000000 ] \n"), 10);
  EXPECT_EQ(Count("[\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80 ] \n"), 13);
  EXPECT_EQ(Count("[\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80 extra=0.500000000 ] \n"), 7);
}

// The tool plans every draw from the headers when every class file's size
// is known, and streams otherwise: both give the library's mix.
TEST_F(StreamedMixTest, PlannedAndStreamedMixesAgree) {
  const std::vector<std::string> DyaStrFiles = {"wide4.dat", "wide5.dat"};
  const std::vector<int> DyaNdxRows = {17, 9};
  const TOutcome Expected = LibraryMix(Scratch, 3, DyaStrFiles, DyaNdxRows);
  ASSERT_EQ(Expected.IntStatus, 0) << Expected.StrErr;
  auto FunGather = [](void* PtrContext, const char* PtrBytes, int NdxBytes) {
    static_cast<std::string*>(PtrContext)->append(PtrBytes, static_cast<std::size_t>(NdxBytes));
    return 0;
  };
  // Opens the class files, mixes them with the strategy given; the bytes,
  // or "changed".
  auto Mix = [&](int IntStrategy) {
    std::vector<std::unique_ptr<TInputFile>> DyaPtrInputs;
    std::vector<TInputFile*> DyaPtrOpen;
    std::vector<long long> DyaLngSizes;
    for (const std::string& StrFile : DyaStrFiles) {
      DyaPtrInputs.push_back(std::make_unique<TInputFile>());
      EXPECT_TRUE(DyaPtrInputs.back()->Open((Scratch.Work() / StrFile).string().c_str()));
      DyaPtrOpen.push_back(DyaPtrInputs.back().get());
      DyaLngSizes.push_back(DyaPtrInputs.back()->ContentSize());
    }
    EXPECT_EQ(TStreamedMix::StrategyFor(2, DyaLngSizes.data()), TStreamedMix::STRATEGY_PLANNED);
    Common::SeedRandom(3);
    TDataSetLoader Loader;
    TStreamedMix Mixed(IntStrategy, 2, DyaNdxRows.data(), DyaLngSizes.data());
    if (IntStrategy == TStreamedMix::STRATEGY_PLANNED) Mixed.PlanAhead(Loader, DyaPtrOpen.data());
    for (int NdxClass = 0; NdxClass < 2; ++NdxClass) {
      EXPECT_EQ(Mixed.ReadClass(Loader, NdxClass, *DyaPtrOpen[static_cast<std::size_t>(NdxClass)]), SUCCESS);
    }
    if (Mixed.Finish() == TStreamedMix::FINISH_CHANGED) return std::string("changed");
    std::string StrOut;
    int IntReason = -1;
    EXPECT_EQ(Mixed.Save(FunGather, &StrOut, &IntReason, TRowProgressHook{nullptr, nullptr}), SUCCESS);
    EXPECT_EQ(IntReason, 0);
    return StrOut;
  };
  EXPECT_TRUE(Mix(TStreamedMix::STRATEGY_STREAMED) == Expected.StrOut) << "the streamed mix differs";
  EXPECT_TRUE(Mix(TStreamedMix::STRATEGY_PLANNED) == Expected.StrOut) << "the planned mix differs";
}

}  // namespace
