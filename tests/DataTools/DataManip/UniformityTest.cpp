// Seeded draws are uniform across seeds: a user who repeats an experiment
// with seeds 0, 1, 2, ... must see every row drawn, and every order made,
// equally often, as with seeds from the system. Each table below counts what
// one draw per seed gives and tests the counts with Pearson's chi-square.
//
// The consecutive seeds are fixed, so those tests pass or fail the same way
// on every run, at the 0.1% level. The system's seeds differ from run to
// run: their tests share a false-alarm chance of one in a million per run.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Working/Common/Random.h"
#include "Working/DataObject/Data.h"
#include "Working/DataTools/DataManip/DataManip.h"
#include "tests/Chance.h"
#include "tests/DataTools/DataManip/DataManipSupport.h"

namespace {

using chance::BucketOf;
using chance::BucketTally;
using chance::TTally;

// The seeds of one table: 0 to NdxCount - 1, or NdxCount from the system.
std::vector<unsigned int> Seeds(bool BlnSystem, int NdxCount) {
  std::vector<unsigned int> DyaSeeds;
  std::random_device Device;
  for (int Ndx = 0; Ndx < NdxCount; ++Ndx) DyaSeeds.push_back(BlnSystem ? Device() : static_cast<unsigned int>(Ndx));
  return DyaSeeds;
}

// Every test of one run with the system's seeds shares the run's false-alarm
// chance; this many at most are made.
constexpr int NDX_SYSTEM_TESTS = 200;

double LevelOf(bool BlnSystem) {
  return BlnSystem ? chance::LevelForSystemSeeds(NDX_SYSTEM_TESTS) : chance::DBL_LEVEL_FIXED;
}

void ExpectUniform(const TTally& Tally, bool BlnSystem, const std::string& StrWhat) {
  ASSERT_TRUE(Tally.Testable()) << StrWhat;
  EXPECT_GT(Tally.Tail(), LevelOf(BlnSystem))
      << StrWhat << ": chi-square " << Tally.Statistic() << " on " << Tally.DyaCounts.size() - 1
      << " degrees of freedom";
}

// What k of n rows drawn over many seeds must show: the row in the first
// slot of the result is any of the n equally often; the first and the last
// row of the class each land in each of the k slots with chance 1/n, and
// are left out with chance (n - k)/n. Buckets of rows and of slots keep the
// cells few enough to fill.
struct TDrawTallies {
  TDrawTallies(int NdxHeld, int NdxWanted)
      : MbrNdxHeld(NdxHeld),
        MbrNdxWanted(NdxWanted),
        MbrNdxRowBuckets(std::min(NdxHeld, 10)),
        MbrNdxSlotBuckets(std::min(NdxWanted, 10)),
        MbrTallyFirstSlot(BucketTally(NdxHeld, MbrNdxRowBuckets, 1.0 / NdxHeld)),
        MbrTallyFirstRow(BucketTally(NdxWanted, MbrNdxSlotBuckets, 1.0 / NdxHeld)),
        MbrTallyLastRow(MbrTallyFirstRow) {}

  // One draw: DyaNdxSlots[r] is the result slot of row r, or -1.
  void Add(const int* DyaNdxSlots) {
    for (int NdxRow = 0; NdxRow < MbrNdxHeld; ++NdxRow) {
      if (DyaNdxSlots[NdxRow] == 0) MbrTallyFirstSlot.Add(BucketOf(NdxRow, MbrNdxHeld, MbrNdxRowBuckets));
    }
    AddRow(MbrTallyFirstRow, DyaNdxSlots[0]);
    AddRow(MbrTallyLastRow, DyaNdxSlots[MbrNdxHeld - 1]);
  }
  void AddRow(TTally& Tally, int NdxSlot) const {
    Tally.Add(NdxSlot < 0 ? MbrNdxSlotBuckets : BucketOf(NdxSlot, MbrNdxWanted, MbrNdxSlotBuckets));
  }
  // Every tally whose cells are full enough; the first slot's always is.
  void Expect(bool BlnSystem, const std::string& StrWhat) const {
    ExpectUniform(MbrTallyFirstSlot, BlnSystem, StrWhat + ", the row in the first slot");
    if (MbrTallyFirstRow.Testable()) ExpectUniform(MbrTallyFirstRow, BlnSystem, StrWhat + ", the first row's slot");
    if (MbrTallyLastRow.Testable()) ExpectUniform(MbrTallyLastRow, BlnSystem, StrWhat + ", the last row's slot");
  }

  int MbrNdxHeld;
  int MbrNdxWanted;
  int MbrNdxRowBuckets;
  int MbrNdxSlotBuckets;
  TTally MbrTallyFirstSlot;
  TTally MbrTallyFirstRow;
  TTally MbrTallyLastRow;
};

class UniformityTest : public ::testing::TestWithParam<bool> {};

// k rows of a class of n drawn by the mix (PlanMix, whose draws are those of
// Blendrows and of the tool), for n from 2 to 100,000 and k of 1, n/2, n.
// 2,000 seeds find the bias of an unmixed state: drawing 1 row of 10 over
// seeds 0..1999 once gave a chi-square of 106 on 9 degrees of freedom. The
// largest class is drawn over fewer seeds, enough to fill its cells.
TEST_P(UniformityTest, EveryRowIsEquallyLikelyInEverySlotOfAMix) {
  const bool BlnSystem = GetParam();
  for (const int NdxHeld : {2, 3, 5, 10, 100, 1000, 100000}) {
    const int NdxSeeds = NdxHeld > 1000 ? 120 : 2000;
    std::vector<int> DyaNdxWanted{1, NdxHeld / 2, NdxHeld};
    if (NdxHeld / 2 == 1) DyaNdxWanted.erase(DyaNdxWanted.begin() + 1);
    for (const int NdxWanted : DyaNdxWanted) {
      const TDataManip::TMixClass DyaClasses[] = {{true, NdxHeld, 1, 0}, {true, 1, 1, 0}};
      const int DyaNdxRows[] = {NdxWanted, 0};
      std::vector<int> DyaNdxSlots(static_cast<std::size_t>(NdxHeld));
      int NdxOther = 0;
      int* const DyaDyaNdxSlots[] = {DyaNdxSlots.data(), &NdxOther};
      TDrawTallies Tallies(NdxHeld, NdxWanted);
      for (const unsigned int NdxSeed : Seeds(BlnSystem, NdxSeeds)) {
        Common::SeedRandom(NdxSeed);
        TDataManip::PlanMix(2, DyaClasses, DyaNdxRows, DyaDyaNdxSlots);
        Tallies.Add(DyaNdxSlots.data());
      }
      Tallies.Expect(BlnSystem, std::to_string(NdxWanted) + " of " + std::to_string(NdxHeld));
    }
  }
}

// The shuffle of a data set (TDataManip::Shuffle): every order of 3 and of
// 4 rows equally often, and the rows of larger sets equally likely in every
// slot.
TEST_P(UniformityTest, EveryOrderOfAShuffleIsEquallyLikely) {
  const bool BlnSystem = GetParam();
  for (const int NdxRows : {3, 4, 10, 100}) {
    DataManipSupport::TPtrDat PtrDatSource = DataManipSupport::MakeTable(NdxRows, 1, 0, false, NdxRows);
    TTally TallyOrders = chance::OrderTally(std::min(NdxRows, 4));
    TDrawTallies Tallies(NdxRows, NdxRows);
    std::vector<int> DyaNdxSlots(static_cast<std::size_t>(NdxRows));
    for (const unsigned int NdxSeed : Seeds(BlnSystem, 2400)) {
      Common::SeedRandom(NdxSeed);
      Data* PtrDatShuffled = nullptr;
      TDataManip::Shuffle(PtrDatSource.get(), &PtrDatShuffled);
      const DataManipSupport::TPtrDat PtrDatOwned(PtrDatShuffled);
      const std::vector<int> DyaIds = DataManipSupport::SlotIds(*PtrDatShuffled);
      if (NdxRows <= 4) TallyOrders.Add(chance::RankOfOrder(DyaIds));
      for (int NdxSlot = 0; NdxSlot < NdxRows; ++NdxSlot) DyaNdxSlots[static_cast<std::size_t>(DyaIds[NdxSlot])] = NdxSlot;
      Tallies.Add(DyaNdxSlots.data());
    }
    const std::string StrWhat = "a shuffle of " + std::to_string(NdxRows) + " rows";
    if (NdxRows <= 4) ExpectUniform(TallyOrders, BlnSystem, StrWhat + ", its order");
    Tallies.Expect(BlnSystem, StrWhat);
  }
}

// Which slot of the mix or the rest row r of class i fills in a plan, as a
// cell of rows counted across both classes (class 0 first).
int RowInSlot(const std::vector<std::vector<int>>& DyaDyaNdxSlots, int NdxSlotWanted) {
  int NdxBefore = 0;
  for (const std::vector<int>& DyaNdxSlots : DyaDyaNdxSlots) {
    for (std::size_t NdxRow = 0; NdxRow < DyaNdxSlots.size(); ++NdxRow) {
      if (DyaNdxSlots[NdxRow] == NdxSlotWanted) return NdxBefore + static_cast<int>(NdxRow);
    }
    NdxBefore += static_cast<int>(DyaNdxSlots.size());
  }
  return -1;
}

// The mix with options: the rows drawn again are any of the class's
// equally often, and every row is as likely as any other in the first slot
// of the mix (each row is there once and a row drawn again more); a row is
// held out, drawn or neither with the chances of its counts; the first
// slot of the rest holds any row of any class equally often (the classes
// leave the same share of their rows to the rest).
TEST_P(UniformityTest, RowsDrawnAgainHeldOutOrLeftAreEquallyLikely) {
  const bool BlnSystem = GetParam();
  using TMixOptions = TDataManip::TMixOptions;
  const TDataManip::TMixClass DyaClasses[] = {{true, 10, 1, 0}, {true, 5, 1, 0}};
  struct TCase {
    const char* StrName;
    std::vector<int> DyaNdxRows;
    bool BlnOversample;
    int IntRest;
    std::vector<int> DyaNdxHeldOut;
  };
  const TCase DyaCases[] = {
      {"oversampled", {17, 12}, true, TDataManip::REST_NONE, {}},
      {"the rows not drawn", {4, 2}, false, TDataManip::REST_UNDRAWN, {}},
      {"held out", {4, 1}, false, TDataManip::REST_HELD_OUT, {4, 2}},
  };
  for (const TCase& Case : DyaCases) {
    TMixOptions Options;
    Options.MbrBlnOversample = Case.BlnOversample;
    Options.MbrIntRest = Case.IntRest;
    Options.MbrDyaNdxHeldOut = Case.DyaNdxHeldOut.empty() ? nullptr : Case.DyaNdxHeldOut.data();
    std::vector<std::vector<int>> DyaDyaNdxSlots = {std::vector<int>(10), std::vector<int>(5)};
    std::vector<std::vector<int>> DyaDyaNdxAgain = {std::vector<int>(14), std::vector<int>(14)};
    int* const DyaPtrSlots[] = {DyaDyaNdxSlots[0].data(), DyaDyaNdxSlots[1].data()};
    int* const DyaPtrAgain[] = {DyaDyaNdxAgain[0].data(), DyaDyaNdxAgain[1].data()};
    TTally TallyAgain = BucketTally(10, 10, 0.1);
    TTally TallyFirstMix = BucketTally(10, 10, 0.1);
    TTally TallyFirstRest = BucketTally(15, 15, 1.0 / 15);
    // Row 0 of class 0 held out: held out (4 of 10), drawn (4), neither (2).
    TTally TallyPart{{0.4, 0.4, 0.2}, {0, 0, 0}};
    for (const unsigned int NdxSeed : Seeds(BlnSystem, 2000)) {
      Common::SeedRandom(NdxSeed);
      int NdxRest = 0;
      TDataManip::PlanMix(2, DyaClasses, Case.DyaNdxRows.data(), Options, DyaPtrSlots, DyaPtrAgain, &NdxRest);
      if (Case.BlnOversample) {
        // The copies of class 0 name its rows by their mix slots.
        for (int NdxPair = 0; NdxPair < 7; ++NdxPair) {
          TallyAgain.Add(RowInSlot({DyaDyaNdxSlots[0]}, DyaDyaNdxAgain[0][static_cast<std::size_t>(2 * NdxPair)]));
        }
        int NdxFirst = RowInSlot({DyaDyaNdxSlots[0]}, 0);
        for (int NdxPair = 0; NdxFirst < 0 && NdxPair < 7; ++NdxPair) {
          if (DyaDyaNdxAgain[0][static_cast<std::size_t>(2 * NdxPair + 1)] == 0) {
            NdxFirst = RowInSlot({DyaDyaNdxSlots[0]}, DyaDyaNdxAgain[0][static_cast<std::size_t>(2 * NdxPair)]);
          }
        }
        // Class 1's rows fill slot 0 too; only class 0's are counted.
        if (NdxFirst >= 0) TallyFirstMix.Add(NdxFirst);
      } else {
        TallyFirstRest.Add(RowInSlot(DyaDyaNdxSlots, -2));
        const int NdxSlot = DyaDyaNdxSlots[0][0];
        if (Case.IntRest == TDataManip::REST_HELD_OUT) TallyPart.Add(NdxSlot <= -2 ? 0 : NdxSlot >= 0 ? 1 : 2);
      }
    }
    const std::string StrWhat = Case.StrName;
    if (Case.BlnOversample) {
      ExpectUniform(TallyAgain, BlnSystem, StrWhat + ", the rows drawn again");
      ExpectUniform(TallyFirstMix, BlnSystem, StrWhat + ", the row in the first slot");
    } else {
      ExpectUniform(TallyFirstRest, BlnSystem, StrWhat + ", the row in the rest's first slot");
      if (Case.IntRest == TDataManip::REST_HELD_OUT) ExpectUniform(TallyPart, BlnSystem, StrWhat + ", a row's part");
    }
  }
}

// Stratified parts of 6 and 3 rows from classes of 6 and 3: each class
// gives each part its share (4 and 2, 2 and 1), so every row of either
// class is in every slot of either part with the same chance, 1/9.
TEST_P(UniformityTest, EveryRowIsEquallyLikelyInEverySlotOfStratifiedParts) {
  const bool BlnSystem = GetParam();
  const int DyaNdxHeld[] = {6, 3};
  const int DyaNdxSizes[] = {6, 3};
  int DyaNdxCounts[4];
  TDataManip::StratifyCounts(2, DyaNdxHeld, 2, DyaNdxSizes, DyaNdxCounts);
  ASSERT_EQ(std::vector<int>(DyaNdxCounts, DyaNdxCounts + 4), (std::vector<int>{4, 2, 2, 1}));
  std::vector<std::vector<int>> DyaDyaNdxSlots = {std::vector<int>(6), std::vector<int>(3)};
  int* const DyaPtrSlots[] = {DyaDyaNdxSlots[0].data(), DyaDyaNdxSlots[1].data()};
  TTally TallyFirstRowA = BucketTally(9, 9, 1.0 / 9);
  TTally TallyLastRowB = BucketTally(9, 9, 1.0 / 9);
  TTally TallyInPartOne = BucketTally(9, 9, 1.0 / 9);
  for (const unsigned int NdxSeed : Seeds(BlnSystem, 2000)) {
    Common::SeedRandom(NdxSeed);
    TDataManip::PlanStratifiedParts(2, DyaNdxHeld, 2, DyaNdxCounts, DyaPtrSlots);
    TallyFirstRowA.Add(DyaDyaNdxSlots[0][0]);
    TallyLastRowB.Add(DyaDyaNdxSlots[1][2]);
    TallyInPartOne.Add(RowInSlot(DyaDyaNdxSlots, 6));
  }
  ExpectUniform(TallyFirstRowA, BlnSystem, "the first row of class 0, its slot");
  ExpectUniform(TallyLastRowB, BlnSystem, "the last row of class 1, its slot");
  ExpectUniform(TallyInPartOne, BlnSystem, "the row in the second part's first slot");
}

INSTANTIATE_TEST_SUITE_P(Seeds, UniformityTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& Info) {
                           return Info.param ? "FromTheSystem" : "Consecutive";
                         });

}  // namespace
