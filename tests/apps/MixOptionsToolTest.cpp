// The built blendrows tool with the counts users say and the options beyond
// the plain mix: what each run draws (the counts exact, no row twice unless
// drawn again, every row left at least once when it is, the rest disjoint
// from the mix), that streamed runs (standard input, compressed files) give
// the planned runs' bytes, and the class files and destinations refused.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Working/DataObject/Data.h"
#include "Working/FileHandler/FileTools.h"
#include "tests/FileHandler/CompressedTexts.h"
#include "tests/apps/ToolRun.h"

namespace {

using toolrun::ReadFile;
using toolrun::TLimits;
using toolrun::TRun;
using toolrun::TScratch;
using toolrun::WriteFile;

// A class file of NdxRows rows whose one input is the row's id, NdxClass *
// 1000 + its row.
std::string ClassFile(int NdxClass, int NdxRows) {
  std::string StrText = "[DataSet]\n[Rows = " + std::to_string(NdxRows) + "]\n[Inputs = 1]\n[ExpectedOutputs = 1]\n[Data]\n";
  for (int NdxRow = 0; NdxRow < NdxRows; ++NdxRow) StrText += std::to_string(NdxClass * 1000 + NdxRow) + " 0.5\n";
  return StrText + "[~Data]\n[~DataSet]\n";
}

// The ids of a data-set file's rows, in its order.
std::vector<int> IdsOf(const std::filesystem::path& PthFile) {
  FileTools Files;
  Data* PtrDatLoaded = nullptr;
  EXPECT_EQ(Files.LoadDataSet(PthFile.c_str(), &PtrDatLoaded), SUCCESS);
  const std::unique_ptr<Data> PtrDat(PtrDatLoaded);
  std::vector<int> DyaIds;
  for (int NdxSlot = 0; PtrDat != nullptr && NdxSlot < PtrDat->MbrNdxDataRows; ++NdxSlot) {
    DyaIds.push_back(static_cast<int>(PtrDat->MbrDyaRtpInputs[NdxSlot][0]));
  }
  return DyaIds;
}

const std::vector<int> DYA_NDX_HELD = {10, 4, 7};

class MixOptionsToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int NdxClass = 0; NdxClass < 3; ++NdxClass) {
      const std::string StrText = ClassFile(NdxClass, DYA_NDX_HELD[static_cast<std::size_t>(NdxClass)]);
      WriteFile(Scratch.Work() / ("c" + std::to_string(NdxClass) + ".dat"), StrText);
      WriteFile(Scratch.Work() / ("c" + std::to_string(NdxClass) + ".dat.gz"), compressedtexts::GzipMember(StrText));
    }
  }
  TScratch Scratch;
};

// Every form and option, each run once planned (plain files) and once
// streamed (the second class from standard input, the third compressed):
// the same bytes, and what the counts say.
TEST_F(MixOptionsToolTest, EveryCountAndOptionDrawsWhatItSays) {
  struct TCase {
    std::vector<std::string> DyaOptions;
    std::vector<std::string> DyaCounts;  // one for every class, or one each
    std::vector<int> DyaNdxDrawn;        // rows of each class in the mix
    std::vector<int> DyaNdxRest;         // rows of each class in the rest (no --rest: empty)
  };
  const TCase DyaCases[] = {
      {{}, {"3", "4", "0"}, {3, 4, 0}, {}},
      {{}, {"50%"}, {5, 2, 3}, {}},
      {{}, {"all"}, {10, 4, 7}, {}},
      {{}, {"min"}, {4, 4, 4}, {}},
      {{}, {"upto:6"}, {6, 4, 6}, {}},
      {{}, {"upto:0", "100%", "0%"}, {0, 4, 0}, {}},
      {{"--oversample"}, {"max"}, {10, 10, 10}, {}},
      {{"--oversample"}, {"250%", "9", "upto:3"}, {25, 9, 3}, {}},
      {{"--rest", "rest.dat"}, {"min"}, {4, 4, 4}, {6, 0, 3}},
      {{"--rest", "rest.dat"}, {"0"}, {0, 0, 0}, {10, 4, 7}},
      {{"--rest", "rest.dat", "--oversample"}, {"8"}, {8, 8, 8}, {2, 0, 0}},
      {{"--rest", "rest.dat", "--hold-out", "20%"}, {"min"}, {4, 4, 4}, {2, 0, 1}},
      {{"--rest", "rest.dat", "--hold-out", "min"}, {"all"}, {6, 0, 3}, {4, 4, 4}},
      {{"--rest", "rest.dat", "--hold-out", "upto:2", "--oversample"}, {"max"}, {8, 8, 8}, {2, 2, 2}},
  };
  for (const TCase& Case : DyaCases) {
    SCOPED_TRACE(::testing::PrintToString(Case.DyaOptions) + " " + ::testing::PrintToString(Case.DyaCounts));
    const bool BlnRest = !Case.DyaNdxRest.empty();
    std::map<std::string, std::string> MapPlanned;
    for (const bool BlnStreamed : {false, true}) {
      std::vector<std::string> DyaArgs = {"--seed", "11"};
      DyaArgs.insert(DyaArgs.end(), Case.DyaOptions.begin(), Case.DyaOptions.end());
      DyaArgs.insert(DyaArgs.end(), {"3", "c0.dat", BlnStreamed ? "-" : "c1.dat", BlnStreamed ? "c2.dat.gz" : "c2.dat"});
      DyaArgs.insert(DyaArgs.end(), Case.DyaCounts.begin(), Case.DyaCounts.end());
      DyaArgs.push_back("mix.dat");
      TLimits Limits;
      Limits.StrStdin = (Scratch.Work() / "c1.dat").string();
      const TRun Run = Scratch.Run(DyaArgs, Limits);
      ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
      EXPECT_EQ(Run.StrErr, "");
      const std::string StrMix = ReadFile(Scratch.Work() / "mix.dat");
      const std::string StrRest = BlnRest ? ReadFile(Scratch.Work() / "rest.dat") : "";
      if (!BlnStreamed) {
        MapPlanned["mix"] = StrMix;
        MapPlanned["rest"] = StrRest;
        continue;
      }
      EXPECT_TRUE(StrMix == MapPlanned["mix"]) << "the streamed mix differs";
      EXPECT_TRUE(StrRest == MapPlanned["rest"]) << "the streamed rest differs";
    }
    const bool BlnOversample = std::find(Case.DyaOptions.begin(), Case.DyaOptions.end(), "--oversample") != Case.DyaOptions.end();
    const std::vector<int> DyaMix = IdsOf(Scratch.Work() / "mix.dat");
    const std::vector<int> DyaRest = BlnRest ? IdsOf(Scratch.Work() / "rest.dat") : std::vector<int>();
    std::map<int, int> MapTimesInMix;
    std::map<int, int> MapTimesInRest;
    std::vector<int> DyaNdxDrawn(3, 0);
    std::vector<int> DyaNdxRest(3, 0);
    for (const int NdxId : DyaMix) {
      ++MapTimesInMix[NdxId];
      ++DyaNdxDrawn[static_cast<std::size_t>(NdxId / 1000)];
    }
    for (const int NdxId : DyaRest) {
      ++MapTimesInRest[NdxId];
      ++DyaNdxRest[static_cast<std::size_t>(NdxId / 1000)];
    }
    EXPECT_EQ(DyaNdxDrawn, Case.DyaNdxDrawn);
    if (BlnRest) {
      EXPECT_EQ(DyaNdxRest, Case.DyaNdxRest);
    }
    for (const auto& [NdxId, NdxTimes] : MapTimesInRest) {
      EXPECT_EQ(NdxTimes, 1) << "row " << NdxId << " in the rest";
      EXPECT_EQ(MapTimesInMix.count(NdxId), 0u) << "row " << NdxId << " in both";
    }
    const bool BlnHeldOut = std::find(Case.DyaOptions.begin(), Case.DyaOptions.end(), "--hold-out") != Case.DyaOptions.end();
    for (int NdxClass = 0; NdxClass < 3; ++NdxClass) {
      const int NdxHeld = DYA_NDX_HELD[static_cast<std::size_t>(NdxClass)];
      const int NdxLeft = NdxHeld - (BlnHeldOut ? Case.DyaNdxRest[static_cast<std::size_t>(NdxClass)] : 0);
      const bool BlnAgain = DyaNdxDrawn[static_cast<std::size_t>(NdxClass)] > NdxLeft;
      ASSERT_TRUE(!BlnAgain || BlnOversample);
      int NdxSeen = 0;
      for (int NdxRow = 0; NdxRow < NdxHeld; ++NdxRow) {
        const int NdxId = NdxClass * 1000 + NdxRow;
        const int NdxTimes = MapTimesInMix.count(NdxId) > 0 ? MapTimesInMix[NdxId] : 0;
        if (!BlnAgain) {
          EXPECT_LE(NdxTimes, 1) << "row " << NdxId << " twice without rows drawn again";
        }
        const bool BlnInRest = MapTimesInRest.count(NdxId) > 0;
        // Drawn again, every row left is in the mix at least once.
        if (BlnAgain && !BlnInRest) {
          EXPECT_GE(NdxTimes, 1) << "row " << NdxId << " left out";
        }
        // Without rows held out, the mix and the rest hold every row.
        if (BlnRest && !BlnHeldOut) {
          EXPECT_TRUE(NdxTimes >= 1 || BlnInRest) << "row " << NdxId << " lost";
        }
        NdxSeen += NdxTimes > 0 || BlnInRest ? 1 : 0;
      }
      if (BlnRest && !BlnHeldOut) {
        EXPECT_EQ(NdxSeen, NdxHeld);
      }
    }
  }
}

// The column names that every class file notes alike come into the mix and
// the rest, planned and streamed alike; where one class notes others or
// none, neither notes any, and --verbose names the first such class.
TEST_F(MixOptionsToolTest, ColumnNamesNotedAlikeComeIntoTheMixAndTheRest) {
  struct TCase {
    std::vector<const char*> DyaStrNotes;  // each class file's note (null: none)
    const char* StrMixNote;                // the mix's and the rest's (null: none)
    const char* StrTold;                   // the line of --verbose (null: none)
  };
  const TCase DyaCases[] = {
      {{"id [k]", "id [k]", "id [k]"}, "id [k]", nullptr},
      {{nullptr, nullptr, nullptr}, nullptr, nullptr},
      {{"id [k]", "id [k]", "id%20x [k]"}, nullptr,
       "blendrows: the mix notes no column names: class 3 (c2.dat) notes other names than class 1 (c0.dat)"},
      {{"id [k]", nullptr, "id [k]"}, nullptr,
       "blendrows: the mix notes no column names: class 2 (c1.dat) notes none and class 1 (c0.dat) does"},
      {{nullptr, "id [k]", "id [k]"}, nullptr,
       "blendrows: the mix notes no column names: class 2 (c1.dat) notes them and class 1 (c0.dat) does not"},
  };
  for (const TCase& Case : DyaCases) {
    SCOPED_TRACE(Case.StrTold != nullptr ? Case.StrTold : "alike");
    for (int NdxClass = 0; NdxClass < 3; ++NdxClass) {
      std::string StrText = ClassFile(NdxClass, DYA_NDX_HELD[static_cast<std::size_t>(NdxClass)]);
      const char* StrNote = Case.DyaStrNotes[static_cast<std::size_t>(NdxClass)];
      if (StrNote != nullptr) StrText.insert(StrText.find("[Data]"), std::string("/* columns: ") + StrNote + " */\n");
      WriteFile(Scratch.Work() / ("c" + std::to_string(NdxClass) + ".dat"), StrText);
      WriteFile(Scratch.Work() / ("c" + std::to_string(NdxClass) + ".dat.gz"), compressedtexts::GzipMember(StrText));
    }
    std::string StrPlannedMix;
    std::string StrPlannedRest;
    for (const bool BlnStreamed : {false, true}) {
      TLimits Limits;
      Limits.StrStdin = (Scratch.Work() / "c1.dat").string();
      const TRun Run = Scratch.Run({"--verbose", "--seed", "2", "--rest", "rest.dat", "3", "c0.dat",
                                    BlnStreamed ? "-" : "c1.dat", BlnStreamed ? "c2.dat.gz" : "c2.dat", "3", "mix.dat"},
                                   Limits);
      ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
      const std::string StrMix = ReadFile(Scratch.Work() / "mix.dat");
      const std::string StrRest = ReadFile(Scratch.Work() / "rest.dat");
      if (BlnStreamed) {
        EXPECT_TRUE(StrMix == StrPlannedMix) << "the streamed mix differs";
        EXPECT_TRUE(StrRest == StrPlannedRest) << "the streamed rest differs";
        continue;
      }
      StrPlannedMix = StrMix;
      StrPlannedRest = StrRest;
      for (const std::string& StrFile : {StrMix, StrRest}) {
        if (Case.StrMixNote != nullptr) {
          EXPECT_NE(StrFile.find(std::string("[Error = 0]\n/* columns: ") + Case.StrMixNote + " */\n\n[Data]\n"),
                    std::string::npos)
              << StrFile;
        } else {
          EXPECT_EQ(StrFile.find("columns:"), std::string::npos) << StrFile;
        }
      }
      if (Case.StrTold != nullptr) {
        EXPECT_NE(Run.StrErr.find(std::string(Case.StrTold) +
                                  " (dataset export --names-from FILE names the columns)\n"),
                  std::string::npos)
            << Run.StrErr;
      } else {
        EXPECT_EQ(Run.StrErr.find("column names"), std::string::npos) << Run.StrErr;
      }
    }
  }
}

// One class file given twice, by any name, would put each of its rows in
// the mix twice: refused before anything is written.
TEST_F(MixOptionsToolTest, OneFileGivenTwiceIsRefusedNamingBothPlaces) {
  std::filesystem::create_directory(Scratch.Work() / "sub");
  std::filesystem::create_symlink("../c0.dat", Scratch.Work() / "sub" / "link.dat");
  std::filesystem::create_hard_link(Scratch.Work() / "c0.dat", Scratch.Work() / "hard.dat");
  const std::string StrTail = "; the mix would hold each of its rows twice: give each class file once\n";
  const std::pair<std::vector<std::string>, std::string> DyaCases[] = {
      {{"2", "c0.dat", "c0.dat", "1", "1", "out.dat"}, "blendrows: class 2 (c0.dat) is the file of class 1 (c0.dat)"},
      {{"3", "c1.dat", "c0.dat", "./c0.dat", "all", "out.dat"}, "blendrows: class 3 (./c0.dat) is the file of class 2 (c0.dat)"},
      {{"2", "c0.dat", "sub/link.dat", "1", "1", "out.dat"}, "blendrows: class 2 (sub/link.dat) is the file of class 1 (c0.dat)"},
      {{"2", "hard.dat", "c0.dat", "1", "1", "out.dat"}, "blendrows: class 2 (c0.dat) is the file of class 1 (hard.dat)"},
      {{"2", "c0.dat", "-", "1", "1", "out.dat"}, "blendrows: class 2 (-) is the file of class 1 (c0.dat)"},
  };
  for (const auto& [DyaArgs, StrMessage] : DyaCases) {
    SCOPED_TRACE(::testing::PrintToString(DyaArgs));
    TLimits Limits;
    Limits.StrStdin = (Scratch.Work() / "c0.dat").string();
    const TRun Run = Scratch.Run(DyaArgs, Limits);
    EXPECT_EQ(Run.IntStatus, 1);
    EXPECT_EQ(Run.StrErr, StrMessage + StrTail);
    EXPECT_FALSE(std::filesystem::exists(Scratch.Work() / "out.dat"));
  }
}

// The rest is a destination like the mix: made first, never a class file,
// never the mix's own file, replaced with the mix or not at all.
TEST_F(MixOptionsToolTest, TheRestIsADestinationOfItsOwn) {
  WriteFile(Scratch.Work() / "old.dat", "precious\n");
  const std::pair<std::vector<std::string>, std::string> DyaCases[] = {
      {{"--rest", "c1.dat", "2", "c0.dat", "c1.dat", "1", "1", "old.dat"},
       "blendrows: the destination c1.dat is the file of class 2 (c1.dat); the mix would replace it: name another destination\n"},
      {{"--rest", "old.dat", "2", "c0.dat", "c1.dat", "1", "1", "./old.dat"},
       "blendrows: the destinations ./old.dat and old.dat are the same file; each destination needs a file of its own\n"},
      {{"--rest", "-", "2", "c0.dat", "c1.dat", "1", "1", "-"},
       "blendrows: the destinations (standard output) and (standard output) are the same file; each destination needs a file of its own\n"},
      // A mix that cannot be made replaces neither.
      {{"--rest", "old.dat", "2", "c0.dat", "c1.dat", "11", "1", "new.dat"},
       "Insufficient rows\nBad Parameter\nTDataManip::GetFirstRows\nblendrows: class 1 (c0.dat) holds 10 rows; 11 were asked for\n"},
      {{"--rest", "old.dat", "--hold-out", "5", "2", "c0.dat", "c1.dat", "1", "1", "new.dat"},
       "Insufficient rows\nBad Parameter\nTDataManip::GetFirstRows\nblendrows: class 2 (c1.dat) holds 4 rows; 5 were to be held out (--hold-out 5)\n"},
      {{"--rest", "old.dat", "--hold-out", "4", "--oversample", "2", "c0.dat", "c1.dat", "1", "1", "new.dat"},
       "Insufficient rows\nBad Parameter\nTDataManip::GetFirstRows\nblendrows: class 2 (c1.dat) holds 4 rows, 0 of them left after 4 held out; "
       "1 was asked for, and none are left to draw again\n"},
  };
  for (const auto& [DyaArgs, StrMessage] : DyaCases) {
    SCOPED_TRACE(::testing::PrintToString(DyaArgs));
    const TRun Run = Scratch.Run(DyaArgs);
    EXPECT_EQ(Run.IntStatus, 1);
    EXPECT_EQ(Run.StrErr.substr(0, StrMessage.size()), StrMessage) << Run.StrErr;
    EXPECT_EQ(ReadFile(Scratch.Work() / "old.dat"), "precious\n");
    EXPECT_FALSE(std::filesystem::exists(Scratch.Work() / "new.dat"));
  }
  // --verbose tells the counts each class came to.
  const TRun Run = Scratch.Run({"--seed", "2", "--verbose", "--rest", "old.dat", "--hold-out", "20%", "--oversample", "3", "c0.dat",
                                "c1.dat", "c2.dat", "max", "new.dat"});
  ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
  EXPECT_NE(Run.StrErr.find("blendrows: seed 2\n"), std::string::npos) << Run.StrErr;
  EXPECT_NE(Run.StrErr.find("blendrows: class 1 (c0.dat): 10 rows held, 2 held out, 8 drawn\n"), std::string::npos) << Run.StrErr;
  EXPECT_NE(Run.StrErr.find("blendrows: class 2 (c1.dat): 4 rows held, 0 held out, 8 drawn (4 of them again)\n"), std::string::npos)
      << Run.StrErr;
  EXPECT_NE(Run.StrErr.find("blendrows: wrote 24 rows, "), std::string::npos) << Run.StrErr;
  EXPECT_NE(Run.StrErr.find(" bytes to new.dat and 3 rows, "), std::string::npos) << Run.StrErr;
  EXPECT_EQ(IdsOf(Scratch.Work() / "old.dat").size(), 3u);
}

}  // namespace
