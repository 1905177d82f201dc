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

INSTANTIATE_TEST_SUITE_P(Seeds, UniformityTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& Info) {
                           return Info.param ? "FromTheSystem" : "Consecutive";
                         });

}  // namespace
