// The random draw, the shuffle's permutation and the shuffle itself.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "Working/Common/Random.h"
#include "Working/DataObject/Data.h"
#include "Working/DataTools/DataManip/DataManip.h"
#include "tests/DataTools/DataManip/DataManipSupport.h"
#include "tests/TestFiles.h"

namespace {

using namespace DataManipSupport;

constexpr unsigned int NdxSeed = 1;

// A draw is the high word of one generator value times the range: one
// value whatever the range, the first one's high word when its low word is
// not in the surplus below 2^64 mod range.
TEST(UniformDrawTest, IsTheHighWordOfOneValueTimesTheRange) {
  struct TDrawCase {
    int NdxRange;
    int NdxExpected;
  };
  const TDrawCase DyaCases[] = {
      {1, 0},            // one value even for a single candidate
      {0, 0},            // a range below 1 counts as 1
      {4, 2},            // 0xb3f2... * 4 >> 64
      {3, 2},
      {100000, 70292},
      {INT_MAX, 1509513141},
  };
  for (const TDrawCase& Case : DyaCases) {
    Common::SeedRandom(NdxSeed);
    EXPECT_EQ(TDataManip::UniformDraw(Case.NdxRange), Case.NdxExpected) << "range " << Case.NdxRange;
    EXPECT_EQ(NextDraw(), DYA_LNG_SEED_1[1]) << "range " << Case.NdxRange;
  }
}

TEST(UniformDrawTest, AValueInTheSurplusIsDrawnAgain) {
  // For 2^63 + 1 the surplus is 2^63 - 1, half of all low words: the first
  // value of seed 1 falls into it, the second does not.
  const std::uint64_t LngRange = (std::uint64_t{1} << 63) + 1;
  Common::SeedRandom(NdxSeed);
  EXPECT_EQ(Common::RandomBelow(LngRange), 4800180567299270261ull);
  EXPECT_EQ(NextDraw(), DYA_LNG_SEED_1[2]);
}

// The two ranges of the remainder's faults: below 32768 candidates the
// first 32768 mod n ones came up twice as often (20000: the first 12768), and
// above it most candidates could never come up.
TEST(UniformDrawTest, IsUniformBelowAndFarAbove15Bits) {
  struct TRangeCase {
    int NdxRange;
    int NdxDraws;
    int NdxBuckets;
    double DblLimit;  // chi-square exceeded with probability 0.001
  };
  const TRangeCase DyaCases[] = {{20000, 20000, 10, 27.88}, {INT_MAX, 16000, 16, 37.70}, {(1 << 30) + 1, 16000, 16, 37.70}};
  Common::SeedRandom(3);
  for (const TRangeCase& Case : DyaCases) {
    std::vector<int> DyaCounts(static_cast<std::size_t>(Case.NdxBuckets), 0);
    for (int Ndx = 0; Ndx < Case.NdxDraws; ++Ndx) {
      const int NdxValue = TDataManip::UniformDraw(Case.NdxRange);
      ASSERT_GE(NdxValue, 0);
      ASSERT_LT(NdxValue, Case.NdxRange);
      ++DyaCounts[static_cast<long long>(NdxValue) * Case.NdxBuckets / Case.NdxRange];
    }
    EXPECT_LT(ChiSquare(DyaCounts, static_cast<double>(Case.NdxDraws) / Case.NdxBuckets), Case.DblLimit)
        << "range " << Case.NdxRange;
  }
}

TEST(ShufflePermutationTest, IsTheForwardPassOverTheSeededDraws) {
  // Seed 1's values give 2 of 4: swap 0 and 2 -> 2 1 0 3; 1 of 3: swap 1
  // and 2 -> 2 0 1 3; 1 of 2: swap 2 and 3 -> 2 0 3 1; the last position
  // takes a value and stays.
  Common::SeedRandom(NdxSeed);
  std::vector<int> DyaNdxIndex(4);
  TDataManip::ShufflePermutation(4, DyaNdxIndex.data());
  EXPECT_EQ(DyaNdxIndex, (std::vector<int>{2, 0, 3, 1}));
  EXPECT_EQ(NextDraw(), DYA_LNG_SEED_1[4]);
}

TEST(ShufflePermutationTest, EmptyMakesNoDrawAndOneRowOneDraw) {
  Common::SeedRandom(NdxSeed);
  TDataManip::ShufflePermutation(0, nullptr);
  TDataManip::ShufflePermutation(-3, nullptr);
  EXPECT_EQ(NextDraw(), DYA_LNG_SEED_1[0]);

  Common::SeedRandom(NdxSeed);
  int NdxOnly = -1;
  TDataManip::ShufflePermutation(1, &NdxOnly);
  EXPECT_EQ(NdxOnly, 0);
  EXPECT_EQ(NextDraw(), DYA_LNG_SEED_1[1]);
}

// Every row equally likely in every slot: a fault in the pass (a partner
// never equal to i, a range one short, a backward pass mixed with a forward
// one) shows as cells far from their share.
TEST(ShufflePermutationTest, EveryRowIsEquallyLikelyInEverySlot) {
  const int NdxRows = 5;
  const int NdxRounds = 20000;
  Common::SeedRandom(3);
  std::vector<int> DyaCounts(NdxRows * NdxRows, 0);
  std::vector<int> DyaNdxIndex(NdxRows);
  for (int NdxRound = 0; NdxRound < NdxRounds; ++NdxRound) {
    TDataManip::ShufflePermutation(NdxRows, DyaNdxIndex.data());
    std::vector<int> DyaSorted = DyaNdxIndex;
    std::sort(DyaSorted.begin(), DyaSorted.end());
    std::vector<int> DyaIdentity(NdxRows);
    std::iota(DyaIdentity.begin(), DyaIdentity.end(), 0);
    ASSERT_EQ(DyaSorted, DyaIdentity);
    for (int NdxRow = 0; NdxRow < NdxRows; ++NdxRow) ++DyaCounts[NdxRow * NdxRows + DyaNdxIndex[NdxRow]];
  }
  // 16 degrees of freedom; exceeded with probability 0.001.
  EXPECT_LT(ChiSquare(DyaCounts, static_cast<double>(NdxRounds) / NdxRows), 39.25);
}

TEST(ShuffleTest, NullSourceIsRefusedBeforeAnyDraw) {
  Common::SeedRandom(NdxSeed);
  Data* PtrDatWorking = nullptr;
  ExpectRefused([&] { TDataManip::Shuffle(nullptr, &PtrDatWorking); }, "Null data source", "Null Pointer Parameter",
                "TDataManip::Shuffle");
  EXPECT_EQ(PtrDatWorking, nullptr);
  EXPECT_EQ(NextDraw(), DYA_LNG_SEED_1[0]);
}

// The k-th row read lands in the slot that entry k of the permutation names,
// whole, with a copy of its labels; a wrapped ring is read oldest first.
TEST(ShuffleTest, RowKGoesToSlotOfPermutationEntryK) {
  struct TCase {
    int NdxCapacity;
    int NdxAppended;
    bool BlnLabelled;
  };
  const TCase DyaCases[] = {{6, 9, true}, {10, 6, true}, {7, 7, false}};
  for (const TCase& Case : DyaCases) {
    TPtrDat PtrDatSource = MakeTable(Case.NdxCapacity, 3, 2, Case.BlnLabelled, Case.NdxAppended);
    const int NdxHeld = PtrDatSource->MbrNdxDataRows;
    const int NdxFirstId = Case.NdxAppended - NdxHeld;

    Common::SeedRandom(17);
    std::vector<int> DyaNdxIndex(NdxHeld);
    TDataManip::ShufflePermutation(NdxHeld, DyaNdxIndex.data());
    const std::uint64_t LngAfter = NextDraw();

    Common::SeedRandom(17);
    Data* PtrDatWorking = nullptr;
    TDataManip::Shuffle(PtrDatSource.get(), &PtrDatWorking);
    TPtrDat PtrDatOwned(PtrDatWorking);
    EXPECT_EQ(NextDraw(), LngAfter);

    ASSERT_NE(PtrDatWorking, nullptr);
    EXPECT_EQ(PtrDatWorking->MbrNdxRows, NdxHeld);
    EXPECT_EQ(PtrDatWorking->MbrNdxDataRows, NdxHeld);
    EXPECT_EQ(PtrDatWorking->MbrNdxFirstRow, 0);
    EXPECT_EQ(PtrDatWorking->MbrNdxInputs, 3);
    EXPECT_EQ(PtrDatWorking->MbrNdxOutputs, 2);
    EXPECT_EQ(PtrDatWorking->MbrBlnLabelled, Case.BlnLabelled);
    for (int NdxRow = 0; NdxRow < NdxHeld; ++NdxRow) {
      ExpectTracedRow(*PtrDatWorking, DyaNdxIndex[NdxRow], NdxFirstId + NdxRow, Case.BlnLabelled);
    }
    EXPECT_EQ(PtrDatSource->MbrNdxCursor, PtrDatSource->MbrNdxLastRow);
    // The source keeps its rows and labels.
    ExpectTracedRow(*PtrDatSource, PtrDatSource->MbrNdxFirstRow, NdxFirstId, Case.BlnLabelled);
  }
}

TEST(ShuffleTest, EmptySourceMakesNoDrawAndOneRowOneDraw) {
  TPtrDat PtrDatEmpty = MakeTable(4, 2, 1, true, 0);
  Common::SeedRandom(NdxSeed);
  Data* PtrDatWorking = nullptr;
  TDataManip::Shuffle(PtrDatEmpty.get(), &PtrDatWorking);
  TPtrDat PtrDatOwnedEmpty(PtrDatWorking);
  ASSERT_NE(PtrDatWorking, nullptr);
  EXPECT_EQ(PtrDatWorking->MbrNdxRows, 0);
  EXPECT_EQ(PtrDatWorking->MbrNdxDataRows, 0);
  EXPECT_EQ(NextDraw(), DYA_LNG_SEED_1[0]);

  TPtrDat PtrDatOne = MakeTable(4, 2, 1, true, 1, 7);
  Common::SeedRandom(NdxSeed);
  TDataManip::Shuffle(PtrDatOne.get(), &PtrDatWorking);
  TPtrDat PtrDatOwnedOne(PtrDatWorking);
  ASSERT_EQ(PtrDatWorking->MbrNdxDataRows, 1);
  ExpectTracedRow(*PtrDatWorking, 0, 7, true);
  EXPECT_EQ(NextDraw(), DYA_LNG_SEED_1[1]);
}

// A column selection shapes only what the cursor readers deliver: the shuffle
// still moves whole rows, with no value left over from an earlier row.
TEST(ShuffleTest, SourceWithColumnSelectionGivesWholeRows) {
  TPtrDat PtrDatSource = MakeTable(5, 3, 2, true, 5);
  const int DyaNdxInputs[] = {2};
  const int DyaNdxOutputs[] = {1};
  PtrDatSource->SetColumnSelection(1, DyaNdxInputs, 1, DyaNdxOutputs);
  Common::SeedRandom(5);
  std::vector<int> DyaNdxIndex(5);
  TDataManip::ShufflePermutation(5, DyaNdxIndex.data());
  Common::SeedRandom(5);
  Data* PtrDatWorking = nullptr;
  TDataManip::Shuffle(PtrDatSource.get(), &PtrDatWorking);
  TPtrDat PtrDatOwned(PtrDatWorking);
  for (int NdxRow = 0; NdxRow < 5; ++NdxRow) ExpectTracedRow(*PtrDatWorking, DyaNdxIndex[NdxRow], NdxRow, true);
}

TEST(ShuffleTest, SeedRepeatsASequenceOfShuffles) {
  TPtrDat PtrDatSource = MakeTable(40, 1, 0, false, 40);
  auto ShuffleTwice = [&] {
    Data* PtrDatFirst = nullptr;
    Data* PtrDatSecond = nullptr;
    TDataManip::Shuffle(PtrDatSource.get(), &PtrDatFirst);
    TDataManip::Shuffle(PtrDatSource.get(), &PtrDatSecond);
    const std::vector<std::vector<int>> DyaOrders{SlotIds(*PtrDatFirst), SlotIds(*PtrDatSecond)};
    delete PtrDatFirst;
    delete PtrDatSecond;
    return DyaOrders;
  };
  Common::SeedRandom(99);
  const auto DyaOrders = ShuffleTwice();
  EXPECT_NE(DyaOrders[0], DyaOrders[1]);
  Common::SeedRandom(99);
  EXPECT_EQ(ShuffleTwice(), DyaOrders);
}

// The ids of 20 rows as one shuffle orders them, as text.
std::string ShuffledIds() {
  TPtrDat PtrDatSource = MakeTable(20, 1, 0, false, 20);
  Data* PtrDatWorking = nullptr;
  TDataManip::Shuffle(PtrDatSource.get(), &PtrDatWorking);
  TPtrDat PtrDatOwned(PtrDatWorking);
  std::string StrIds;
  for (const int NdxId : SlotIds(*PtrDatWorking)) StrIds += std::to_string(NdxId) + " ";
  return StrIds;
}

// Where the child that the test process NdxTest started writes its order.
std::filesystem::path OrderFile(pid_t NdxTest, const char* StrName) {
  return std::filesystem::temp_directory_path() /
         ("blendrows-srand-" + std::to_string(static_cast<long>(NdxTest)) + "-" + StrName);
}

// In a process of its own, whose generator nobody seeded: srand, then, when
// IntSeed is not negative, Common::SeedRandom(IntSeed), then a shuffle.
[[noreturn]] void WriteOrderAfterSrand(unsigned int NdxSrandSeed, int IntSeed, const char* StrName) {
  std::srand(NdxSrandSeed);
  if (IntSeed >= 0) Common::SeedRandom(static_cast<unsigned int>(IntSeed));
  testfiles::WriteFile(OrderFile(getppid(), StrName), ShuffledIds());
  std::exit(0);
}

// The generator is seeded once in a process, so each case runs in a child of
// its own (re-executed, not forked). A generator that nobody seeded follows
// the caller's srand seed; one seeded by Common::SeedRandom ignores it. A
// child runs this body up to its own case, so nothing before the last case
// draws or checks.
TEST(ShuffleDeathTest, AnUnseededGeneratorFollowsTheCallersSrandSeed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto OrderOf = [](unsigned int NdxSrandSeed, int IntSeed, const char* StrName) {
    EXPECT_EXIT(WriteOrderAfterSrand(NdxSrandSeed, IntSeed, StrName), testing::ExitedWithCode(0), "");
    const std::filesystem::path PthFile = OrderFile(getpid(), StrName);
    const std::string StrOrder = testfiles::ReadFile(PthFile);
    std::error_code ErrCode;
    std::filesystem::remove(PthFile, ErrCode);
    return StrOrder;
  };
  const std::string StrFirst = OrderOf(1, -1, "one");
  const std::string StrSecond = OrderOf(2, -1, "two");
  const std::string StrFirstAgain = OrderOf(1, -1, "one-again");
  const std::string StrThird = OrderOf(3, -1, "three");
  const std::string StrThirdAgain = OrderOf(3, -1, "three-again");
  const std::string StrSeededAfter1 = OrderOf(1, 7, "seeded");
  const std::string StrSeededAfter2 = OrderOf(2, 7, "seeded-again");

  ASSERT_FALSE(StrFirst.empty());
  EXPECT_NE(StrFirst, StrSecond);
  EXPECT_NE(StrSecond, StrThird);
  EXPECT_EQ(StrFirstAgain, StrFirst);
  EXPECT_EQ(StrThirdAgain, StrThird);
  Common::SeedRandom(7);
  const std::string StrSeeded = ShuffledIds();
  EXPECT_EQ(StrSeededAfter1, StrSeeded);
  EXPECT_EQ(StrSeededAfter2, StrSeeded);
}

}  // namespace
