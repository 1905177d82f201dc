// The mix in parts beyond Blendrows: oversampling, the rest, rows held out,
// and the stratified parts of a split; what each plan gives, and that
// without options every draw is the plain mix's.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "Working/Common/Random.h"
#include "Working/DataTools/DataManip/DataManip.h"
#include "Working/KQmessage/TException.h"
#include "tests/DataTools/DataManip/DataManipSupport.h"

namespace {

using DataManipSupport::NextDraw;
using TMixOptions = TDataManip::TMixOptions;

// One planned mix: each class's row slots and pairs drawn again.
struct TPlan {
  int MbrNdxMix = 0;
  int MbrNdxRest = 0;
  std::vector<std::vector<int>> MbrDyaDyaNdxSlots;
  std::vector<std::vector<int>> MbrDyaDyaNdxAgain;
};

TPlan Plan(const std::vector<int>& DyaNdxHeld, const std::vector<int>& DyaNdxRows, const TMixOptions& Options) {
  TPlan Planned;
  std::vector<TDataManip::TMixClass> DyaClasses;
  std::vector<int*> DyaPtrSlots;
  std::vector<int*> DyaPtrAgain;
  for (std::size_t NdxClass = 0; NdxClass < DyaNdxHeld.size(); ++NdxClass) {
    DyaClasses.push_back({true, DyaNdxHeld[NdxClass], 1, 0});
    const int NdxLeft = DyaNdxHeld[NdxClass] - (Options.MbrDyaNdxHeldOut != nullptr ? Options.MbrDyaNdxHeldOut[NdxClass] : 0);
    Planned.MbrDyaDyaNdxSlots.emplace_back(static_cast<std::size_t>(DyaNdxHeld[NdxClass]), 7);
    Planned.MbrDyaDyaNdxAgain.emplace_back(static_cast<std::size_t>(2 * std::max(0, DyaNdxRows[NdxClass] - NdxLeft)), -9);
  }
  for (std::size_t NdxClass = 0; NdxClass < DyaNdxHeld.size(); ++NdxClass) {
    DyaPtrSlots.push_back(Planned.MbrDyaDyaNdxSlots[NdxClass].data());
    DyaPtrAgain.push_back(Planned.MbrDyaDyaNdxAgain[NdxClass].data());
  }
  Planned.MbrNdxMix = TDataManip::PlanMix(static_cast<int>(DyaClasses.size()), DyaClasses.data(), DyaNdxRows.data(),
                                          Options, DyaPtrSlots.data(), DyaPtrAgain.data(), &Planned.MbrNdxRest);
  return Planned;
}

// Without options the plan and its draws are the plain PlanMix's, and the
// draw of one class is DrawMixClass's.
TEST(MixOptionsTest, WithoutOptionsEveryDrawIsThePlainMixs) {
  const std::vector<std::pair<std::vector<int>, std::vector<int>>> DyaCases = {
      {{5, 9, 3}, {5, 2, 0}}, {{40000, 650}, {33000, 650}}, {{4, 4}, {0, 0}}};
  for (const auto& [DyaNdxHeld, DyaNdxRows] : DyaCases) {
    std::vector<TDataManip::TMixClass> DyaClasses;
    std::vector<std::vector<int>> DyaDyaNdxSlots;
    std::vector<int*> DyaPtrSlots;
    for (const int NdxHeld : DyaNdxHeld) {
      DyaClasses.push_back({true, NdxHeld, 1, 0});
      DyaDyaNdxSlots.emplace_back(static_cast<std::size_t>(NdxHeld));
    }
    for (auto& DyaNdxSlots : DyaDyaNdxSlots) DyaPtrSlots.push_back(DyaNdxSlots.data());
    Common::SeedRandom(31);
    const int NdxPlain = TDataManip::PlanMix(static_cast<int>(DyaClasses.size()), DyaClasses.data(), DyaNdxRows.data(),
                                             DyaPtrSlots.data());
    const std::uint64_t LngNext = NextDraw();
    Common::SeedRandom(31);
    const TPlan Planned = Plan(DyaNdxHeld, DyaNdxRows, TMixOptions{});
    EXPECT_EQ(NextDraw(), LngNext);
    EXPECT_EQ(Planned.MbrNdxMix, NdxPlain);
    EXPECT_EQ(Planned.MbrNdxRest, 0);
    EXPECT_EQ(Planned.MbrDyaDyaNdxSlots, DyaDyaNdxSlots);
  }
  for (const auto& [NdxHeld, NdxWanted] : std::vector<std::pair<int, int>>{{1, 1}, {5, 3}, {5, 7}, {5, -1}, {9000, 10}}) {
    std::vector<int> DyaNdxPlain(static_cast<std::size_t>(NdxHeld));
    std::vector<int> DyaNdxParts(static_cast<std::size_t>(NdxHeld));
    Common::SeedRandom(5);
    TDataManip::DrawMixClass(NdxHeld, NdxWanted, DyaNdxPlain.data());
    const std::uint64_t LngNext = NextDraw();
    Common::SeedRandom(5);
    TDataManip::DrawMixClassParts(NdxHeld, 0, NdxWanted, TDataManip::REST_NONE, false, DyaNdxParts.data(), nullptr);
    EXPECT_EQ(NextDraw(), LngNext);
    EXPECT_EQ(DyaNdxParts, DyaNdxPlain) << NdxWanted << " of " << NdxHeld;
  }
}

// The draws of an oversampled class: its shuffle, then one bounded draw per
// place drawn again, in order.
TEST(MixOptionsTest, RowsDrawnAgainComeAfterTheClassShuffleOneDrawEach) {
  std::vector<int> DyaNdxShuffled(6);
  Common::SeedRandom(12);
  TDataManip::ShufflePermutation(6, DyaNdxShuffled.data());
  std::vector<int> DyaNdxExpectedAgain;
  for (int Ndx = 0; Ndx < 4; ++Ndx) DyaNdxExpectedAgain.push_back(TDataManip::UniformDraw(6));
  const std::uint64_t LngNext = NextDraw();
  std::vector<int> DyaNdxDrawn(6);
  std::vector<int> DyaNdxAgain(4);
  Common::SeedRandom(12);
  TDataManip::DrawMixClassParts(6, 0, 10, TDataManip::REST_NONE, true, DyaNdxDrawn.data(), DyaNdxAgain.data());
  EXPECT_EQ(NextDraw(), LngNext);
  EXPECT_EQ(DyaNdxDrawn, DyaNdxShuffled);
  EXPECT_EQ(DyaNdxAgain, DyaNdxExpectedAgain);
}

// Every option's plan: the counts are exact, the mix and the rest disjoint,
// no row twice without oversampling, every row left at least once with it.
TEST(MixOptionsTest, PlansPlaceEveryRowOnceWhereItsPartSays) {
  struct TCase {
    const char* StrName;
    std::vector<int> DyaNdxHeld;
    std::vector<int> DyaNdxRows;
    bool BlnOversample;
    int IntRest;
    std::vector<int> DyaNdxHeldOut;
  };
  const TCase DyaCases[] = {
      {"rest of every row not drawn", {10, 7, 4}, {3, 7, 0}, false, TDataManip::REST_UNDRAWN, {}},
      {"oversampled", {3, 8}, {8, 8}, true, TDataManip::REST_NONE, {}},
      {"oversampled with the rest", {3, 8, 1}, {8, 5, 4}, true, TDataManip::REST_UNDRAWN, {}},
      {"held out, then drawn", {10, 20, 5}, {4, 4, 4}, false, TDataManip::REST_HELD_OUT, {2, 4, 1}},
      {"held out, then oversampled", {10, 5}, {12, 12}, true, TDataManip::REST_HELD_OUT, {2, 3}},
      {"all held out", {4, 4}, {0, 0}, false, TDataManip::REST_HELD_OUT, {4, 4}},
  };
  for (const TCase& Case : DyaCases) {
    SCOPED_TRACE(Case.StrName);
    TMixOptions Options;
    Options.MbrBlnOversample = Case.BlnOversample;
    Options.MbrIntRest = Case.IntRest;
    Options.MbrDyaNdxHeldOut = Case.DyaNdxHeldOut.empty() ? nullptr : Case.DyaNdxHeldOut.data();
    Common::SeedRandom(77);
    const TPlan Planned = Plan(Case.DyaNdxHeld, Case.DyaNdxRows, Options);
    const int NdxMix = std::accumulate(Case.DyaNdxRows.begin(), Case.DyaNdxRows.end(), 0);
    ASSERT_EQ(Planned.MbrNdxMix, NdxMix);
    // Who fills each slot of the mix and of the rest: (class, row).
    std::vector<std::pair<int, int>> DyaMixFrom(static_cast<std::size_t>(NdxMix), {-1, -1});
    std::vector<std::pair<int, int>> DyaRestFrom(static_cast<std::size_t>(Planned.MbrNdxRest), {-1, -1});
    int NdxRestExpected = 0;
    for (std::size_t NdxClass = 0; NdxClass < Case.DyaNdxHeld.size(); ++NdxClass) {
      const int NdxHeld = Case.DyaNdxHeld[NdxClass];
      const int NdxHeldOut = Case.DyaNdxHeldOut.empty() ? 0 : Case.DyaNdxHeldOut[NdxClass];
      const int NdxWanted = Case.DyaNdxRows[NdxClass];
      const int NdxLeft = NdxHeld - NdxHeldOut;
      int NdxInMix = 0;
      int NdxInRest = 0;
      for (int NdxRow = 0; NdxRow < NdxHeld; ++NdxRow) {
        const int NdxSlot = Planned.MbrDyaDyaNdxSlots[NdxClass][static_cast<std::size_t>(NdxRow)];
        ASSERT_GE(NdxSlot, -2 - Planned.MbrNdxRest + 1);
        ASSERT_LT(NdxSlot, NdxMix);
        auto& From = NdxSlot >= 0 ? DyaMixFrom[static_cast<std::size_t>(NdxSlot)]
                                  : DyaRestFrom[static_cast<std::size_t>(NdxSlot <= -2 ? -2 - NdxSlot : 0)];
        if (NdxSlot == -1) continue;
        ASSERT_EQ(From.first, -1) << "a slot filled twice";
        From = {static_cast<int>(NdxClass), NdxRow};
        (NdxSlot >= 0 ? NdxInMix : NdxInRest) += 1;
      }
      EXPECT_EQ(NdxInMix, std::min(NdxWanted, NdxLeft)) << "class " << NdxClass;
      const int NdxRest = TDataManip::RestRowsOf(NdxHeld, NdxHeldOut, NdxWanted, Case.IntRest);
      EXPECT_EQ(NdxInRest, NdxRest) << "class " << NdxClass;
      if (Case.IntRest == TDataManip::REST_UNDRAWN) {
        EXPECT_EQ(NdxInMix + NdxInRest, NdxHeld);
      }
      NdxRestExpected += NdxRest;
      // Each copy drawn again takes a free slot from a row the class drew.
      const std::vector<int>& DyaNdxAgain = Planned.MbrDyaDyaNdxAgain[NdxClass];
      for (std::size_t NdxPair = 0; NdxPair < DyaNdxAgain.size(); NdxPair += 2) {
        const auto& From = DyaMixFrom[static_cast<std::size_t>(DyaNdxAgain[NdxPair])];
        ASSERT_EQ(From.first, static_cast<int>(NdxClass));
        auto& Copy = DyaMixFrom[static_cast<std::size_t>(DyaNdxAgain[NdxPair + 1])];
        ASSERT_EQ(Copy.first, -1) << "a copy into a taken slot";
        Copy = {From.first, -1 - From.second};
      }
    }
    EXPECT_EQ(Planned.MbrNdxRest, NdxRestExpected);
    EXPECT_EQ(std::count(DyaMixFrom.begin(), DyaMixFrom.end(), std::make_pair(-1, -1)), 0);
    EXPECT_EQ(std::count(DyaRestFrom.begin(), DyaRestFrom.end(), std::make_pair(-1, -1)), 0);
  }
}

std::string Refused(const std::function<void()>& FnCall) {
  try {
    FnCall();
  } catch (const TException& Err) {
    return std::string(Err.description) + " / " + Err.location;
  }
  return "accepted";
}

// The refusals with options, after the plain ones and in class order: a
// held-out count before its class's row count, then the sizes.
TEST(MixOptionsTest, RefusesCountsTheOptionsCannotMeet) {
  struct TCase {
    std::vector<int> DyaNdxHeld;
    std::vector<int> DyaNdxRows;
    bool BlnOversample;
    int IntRest;
    std::vector<int> DyaNdxHeldOut;
    TDataManip::TMixRefusal Refusal;
  };
  const TCase DyaCases[] = {
      {{5, 5}, {6, 1}, false, TDataManip::REST_UNDRAWN, {}, {TDataManip::MIX_INSUFFICIENT_ROWS, 0, 6}},
      {{5, 5}, {6, 9}, true, TDataManip::REST_UNDRAWN, {}, {TDataManip::MIX_ACCEPTED, -1, 0}},
      {{5, 0}, {6, 1}, true, TDataManip::REST_NONE, {}, {TDataManip::MIX_INSUFFICIENT_ROWS, 1, 1}},
      {{5, 0}, {6, 0}, true, TDataManip::REST_NONE, {}, {TDataManip::MIX_ACCEPTED, -1, 0}},
      {{5, 5}, {9, 1}, false, TDataManip::REST_HELD_OUT, {6, 0}, {TDataManip::MIX_INSUFFICIENT_HELD_OUT, 0, 6}},
      {{5, 5}, {4, 1}, false, TDataManip::REST_HELD_OUT, {2, 0}, {TDataManip::MIX_INSUFFICIENT_ROWS, 0, 4}},
      {{5, 5}, {4, 1}, true, TDataManip::REST_HELD_OUT, {5, 0}, {TDataManip::MIX_INSUFFICIENT_ROWS, 0, 4}},
      {{5, 5}, {1, -2}, true, TDataManip::REST_HELD_OUT, {-1, 0}, {TDataManip::MIX_INVALID_ROWS, 0, -1}},
      {{5, 5}, {INT_MAX, 1}, true, TDataManip::REST_NONE, {}, {TDataManip::MIX_TOO_MANY_ROWS, -1, 2147483648LL}},
  };
  for (const TCase& Case : DyaCases) {
    TMixOptions Options;
    Options.MbrBlnOversample = Case.BlnOversample;
    Options.MbrIntRest = Case.IntRest;
    Options.MbrDyaNdxHeldOut = Case.DyaNdxHeldOut.empty() ? nullptr : Case.DyaNdxHeldOut.data();
    std::vector<TDataManip::TMixClass> DyaClasses;
    for (const int NdxHeld : Case.DyaNdxHeld) DyaClasses.push_back({true, NdxHeld, 1, 0});
    const TDataManip::TMixRefusal Refusal = TDataManip::ExamineMix(2, DyaClasses.data(), Case.DyaNdxRows.data(), Options);
    EXPECT_EQ(Refusal.MbrIntRule, Case.Refusal.MbrIntRule) << Case.DyaNdxRows[0] << ", " << Case.DyaNdxRows[1];
    EXPECT_EQ(Refusal.MbrNdxClass, Case.Refusal.MbrNdxClass);
    EXPECT_EQ(Refusal.MbrLngCount, Case.Refusal.MbrLngCount);
    if (Refusal.MbrIntRule == TDataManip::MIX_INSUFFICIENT_ROWS || Refusal.MbrIntRule == TDataManip::MIX_INSUFFICIENT_HELD_OUT) {
      // Before any draw.
      Common::SeedRandom(1);
      EXPECT_EQ(Refused([&] { Plan(Case.DyaNdxHeld, Case.DyaNdxRows, Options); }),
                "Insufficient rows / TDataManip::GetFirstRows");
      EXPECT_EQ(NextDraw(), DataManipSupport::DYA_LNG_SEED_1[0]);
    }
  }
}

// The counts of stratified parts add up exactly both ways, each is its
// share rounded down or up, and a class of enough rows is in every part.
TEST(MixOptionsTest, StratifiedCountsKeepEveryProportionAndAddUpExactly) {
  struct TCase {
    std::vector<int> DyaNdxHeld;
    std::vector<int> DyaNdxSizes;
    std::vector<int> DyaNdxCounts;  // expected, class by class; empty: only the rules
  };
  const TCase DyaCases[] = {
      // 80/20 of 152, 68 and 124 penguins.
      {{152, 68, 124}, {275, 69}, {122, 30, 54, 14, 99, 25}},
      // The largest remainders take the rows left: 1/3 each of 10 and 2.
      {{10, 2}, {4, 4, 4}, {3, 3, 4, 1, 1, 0}},
      // A class of 2 rows in a 90/10 split is in the small part too.
      {{98, 2}, {90, 10}, {89, 9, 1, 1}},
      // Rows past the parts: every class keeps its share.
      {{50, 30, 20}, {10, 10}, {5, 5, 3, 3, 2, 2}},
      // A class too small for every part, and one empty class.
      {{1, 0, 9}, {5, 5}, {}},
      // Largest remainders first leave a row of class 1 that no part with
      // rows to place can take: an exchange places it.
      {{2, 8, 3, 0}, {2, 3}, {}},
      // Many small classes in few rows.
      {{3, 3, 3, 3, 3, 3, 3}, {2, 2, 17}, {}},
      {{7, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {5, 5, 5, 5}, {}},
  };
  std::vector<TCase> DyaAll(std::begin(DyaCases), std::end(DyaCases));
  // And many small shapes, where largest remainders alone often leave rows
  // that only an exchange places (a fixed generator: the same every run).
  std::mt19937 Generator(4);
  while (DyaAll.size() < 3000) {
    TCase Case;
    const int NdxClasses = 1 + static_cast<int>(Generator() % 6);
    int NdxAll = 0;
    for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
      Case.DyaNdxHeld.push_back(static_cast<int>(Generator() % 12));
      NdxAll += Case.DyaNdxHeld.back();
    }
    const int NdxParts = 1 + static_cast<int>(Generator() % 4);
    if (NdxAll < NdxParts) continue;
    int NdxLeft = NdxParts + static_cast<int>(Generator() % static_cast<unsigned>(NdxAll - NdxParts + 1));
    for (int NdxPart = 0; NdxPart < NdxParts; ++NdxPart) {
      const int NdxSize = NdxPart + 1 == NdxParts ? NdxLeft
                                                  : 1 + static_cast<int>(Generator() % static_cast<unsigned>(NdxLeft - (NdxParts - NdxPart) + 1));
      Case.DyaNdxSizes.push_back(NdxSize);
      NdxLeft -= NdxSize;
    }
    DyaAll.push_back(Case);
  }
  for (const TCase& Case : DyaAll) {
    SCOPED_TRACE(::testing::PrintToString(Case.DyaNdxHeld) + " into " + ::testing::PrintToString(Case.DyaNdxSizes));
    const int NdxClasses = static_cast<int>(Case.DyaNdxHeld.size());
    const int NdxParts = static_cast<int>(Case.DyaNdxSizes.size());
    std::vector<int> DyaNdxCounts(static_cast<std::size_t>(NdxClasses * NdxParts), -1);
    Common::SeedRandom(1);
    TDataManip::StratifyCounts(NdxClasses, Case.DyaNdxHeld.data(), NdxParts, Case.DyaNdxSizes.data(), DyaNdxCounts.data());
    EXPECT_EQ(NextDraw(), DataManipSupport::DYA_LNG_SEED_1[0]) << "no draw";
    if (!Case.DyaNdxCounts.empty()) {
      EXPECT_EQ(DyaNdxCounts, Case.DyaNdxCounts);
    }
    const long long LngAll = std::accumulate(Case.DyaNdxHeld.begin(), Case.DyaNdxHeld.end(), 0LL);
    const long long LngSized = std::accumulate(Case.DyaNdxSizes.begin(), Case.DyaNdxSizes.end(), 0LL);
    for (int NdxPart = 0; NdxPart < NdxParts; ++NdxPart) {
      int NdxSum = 0;
      for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
        const int NdxCount = DyaNdxCounts[static_cast<std::size_t>(NdxClass * NdxParts + NdxPart)];
        const long long LngShare = static_cast<long long>(Case.DyaNdxHeld[NdxClass]) * Case.DyaNdxSizes[NdxPart];
        EXPECT_GE(NdxCount, LngShare / LngAll);
        EXPECT_LE(NdxCount, (LngShare + LngAll - 1) / LngAll);
        NdxSum += NdxCount;
      }
      EXPECT_EQ(NdxSum, Case.DyaNdxSizes[NdxPart]) << "part " << NdxPart;
    }
    for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
      int NdxSum = 0;
      for (int NdxPart = 0; NdxPart < NdxParts; ++NdxPart) NdxSum += DyaNdxCounts[static_cast<std::size_t>(NdxClass * NdxParts + NdxPart)];
      const long long LngShare = Case.DyaNdxHeld[NdxClass] * LngSized;
      EXPECT_GE(NdxSum, LngShare / LngAll) << "class " << NdxClass;
      EXPECT_LE(NdxSum, (LngShare + LngAll - 1) / LngAll) << "class " << NdxClass;
    }
  }
}

// The stratified plan puts each class's counted rows in each part, every
// slot once, after the draws of each class's shuffle, then each part's.
TEST(MixOptionsTest, StratifiedPartsFillEverySlotWithTheCountedRows) {
  const std::vector<int> DyaNdxHeld = {9, 4, 6};
  const std::vector<int> DyaNdxSizes = {7, 5};
  std::vector<int> DyaNdxCounts(6);
  TDataManip::StratifyCounts(3, DyaNdxHeld.data(), 2, DyaNdxSizes.data(), DyaNdxCounts.data());
  Common::SeedRandom(8);
  for (const int NdxSize : {9, 4, 6, 7, 5}) {
    std::vector<int> DyaNdxIgnored(static_cast<std::size_t>(NdxSize));
    TDataManip::ShufflePermutation(NdxSize, DyaNdxIgnored.data());
  }
  const std::uint64_t LngNext = NextDraw();
  std::vector<std::vector<int>> DyaDyaNdxSlots;
  std::vector<int*> DyaPtrSlots;
  for (const int NdxHeld : DyaNdxHeld) DyaDyaNdxSlots.emplace_back(static_cast<std::size_t>(NdxHeld));
  for (auto& DyaNdxSlots : DyaDyaNdxSlots) DyaPtrSlots.push_back(DyaNdxSlots.data());
  Common::SeedRandom(8);
  TDataManip::PlanStratifiedParts(3, DyaNdxHeld.data(), 2, DyaNdxCounts.data(), DyaPtrSlots.data());
  EXPECT_EQ(NextDraw(), LngNext);
  std::vector<int> DyaNdxTaken(12, 0);
  for (int NdxClass = 0; NdxClass < 3; ++NdxClass) {
    std::vector<int> DyaNdxInPart(2, 0);
    for (const int NdxSlot : DyaDyaNdxSlots[static_cast<std::size_t>(NdxClass)]) {
      if (NdxSlot < 0) continue;
      ASSERT_LT(NdxSlot, 12);
      ++DyaNdxTaken[static_cast<std::size_t>(NdxSlot)];
      ++DyaNdxInPart[NdxSlot < 7 ? 0 : 1];
    }
    EXPECT_EQ(DyaNdxInPart[0], DyaNdxCounts[static_cast<std::size_t>(NdxClass * 2)]);
    EXPECT_EQ(DyaNdxInPart[1], DyaNdxCounts[static_cast<std::size_t>(NdxClass * 2 + 1)]);
  }
  EXPECT_EQ(std::count(DyaNdxTaken.begin(), DyaNdxTaken.end(), 1), 12);
}

}  // namespace
