// Taking first rows, concatenating, and the class mix built on them.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "Working/Common/Random.h"
#include "Working/DataObject/Data.h"
#include "Working/DataTools/DataManip/DataManip.h"
#include "tests/DataTools/DataManip/DataManipSupport.h"

namespace {

using namespace DataManipSupport;

// The raw pointers keep the order of the owning vector and own nothing, so that vector must
// outlive them. The calls under test take an array of table pointers, which is what this provides.
std::vector<Data*> Pointers(const std::vector<TPtrDat>& DyaPtrDatTables) {
  std::vector<Data*> DyaPtrDat;
  for (const TPtrDat& PtrDat : DyaPtrDatTables) DyaPtrDat.push_back(PtrDat.get());
  return DyaPtrDat;
}

// The generator value that follows the draws of shuffling tables of these
// row counts, one after another, from a seed.
std::uint64_t NextDrawAfterShuffles(unsigned int NdxSeed, const std::vector<int>& DyaNdxHeld) {
  // Each shuffle carries on from where the one before left the generator, so the row counts must
  // come in the order in which the tables are shuffled. The permutations themselves are thrown
  // away; only the state they leave behind matters.
  Common::SeedRandom(NdxSeed);
  for (int NdxHeld : DyaNdxHeld) {
    std::vector<int> DyaNdxIndex(static_cast<std::size_t>(NdxHeld));
    TDataManip::ShufflePermutation(NdxHeld, DyaNdxIndex.data());
  }
  // Reading the next value also consumes it. A test must therefore seed again before the run it
  // compares, and read its own next value straight after that run.
  return NextDraw();
}

// ------------------------------------------------------------ GetFirstRows

TEST(GetFirstRowsTest, TakesTheFirstRowsInReadingOrder) {
  // Capacity 6 after 9 appends: ids 3 to 8, the oldest (3) in slot 3.
  for (int NdxRows : {0, 1, 4, 6}) {
    // A new source is made for every count because taking rows moves the source's cursor, which is
    // checked below.
    TPtrDat PtrDatSource = MakeTable(6, 2, 1, true, 9);
    Data* PtrDatWorking = nullptr;
    TDataManip::GetFirstRows(NdxRows, PtrDatSource.get(), &PtrDatWorking);
    TPtrDat PtrDatOwned(PtrDatWorking);
    ASSERT_NE(PtrDatWorking, nullptr);
    EXPECT_EQ(PtrDatWorking->MbrNdxRows, NdxRows);
    EXPECT_EQ(PtrDatWorking->MbrNdxDataRows, NdxRows);
    EXPECT_TRUE(PtrDatWorking->MbrBlnLabelled);
    // The result is written from slot 0 on, even though the source's oldest row sits in slot 3.
    // Slot 0 thus holds id 3, slot 1 id 4, and so on.
    for (int NdxSlot = 0; NdxSlot < NdxRows; ++NdxSlot) ExpectTracedRow(*PtrDatWorking, NdxSlot, 3 + NdxSlot, true);
    // The cursor stays on the last row taken (the newest row when none is).
    EXPECT_EQ(PtrDatSource->MbrNdxCursor, NdxRows == 0 ? PtrDatSource->MbrNdxLastRow : (3 + NdxRows - 1) % 6)
        << NdxRows << " rows";
  }
}

TEST(GetFirstRowsTest, RefusesNegativeCountsAndMoreRowsThanHeld) {
  TPtrDat PtrDatSource = MakeTable(10, 2, 1, false, 6);
  Data* PtrDatWorking = nullptr;
  // The limit is the number of rows held, not the capacity: the table has room for 10 rows but
  // holds 6, so 7 is refused.
  ExpectRefused([&] { TDataManip::GetFirstRows(7, PtrDatSource.get(), &PtrDatWorking); }, "Insufficient rows",
                "Bad Parameter", "TDataManip::GetFirstRows");
  ExpectRefused([&] { TDataManip::GetFirstRows(-1, PtrDatSource.get(), &PtrDatWorking); }, "Invalid number of rows",
                "Bad Parameter", "TDataManip::GetFirstRows");
  EXPECT_EQ(PtrDatWorking, nullptr);
}

// ------------------------------------------------------------ Concatenate

TEST(ConcatenateTest, AppendsThePartsInOrderWithTheFirstPartsShape) {
  // Parts of 3, 0 and 2 rows; the first is labelled, the last is not and is
  // a wrapped ring (capacity 2 after 4 appends: ids 202, 203).
  std::vector<TPtrDat> DyaPtrDatParts;
  // The capacities add up to 11 but the rows held to 3 + 0 + 2 = 5, so the row counts checked
  // below show that the result is sized by held rows.
  DyaPtrDatParts.push_back(MakeTable(5, 2, 1, true, 3, 0));
  DyaPtrDatParts.push_back(MakeTable(4, 2, 1, true, 0, 100));
  DyaPtrDatParts.push_back(MakeTable(2, 2, 1, false, 4, 200));
  std::vector<Data*> DyaPtrDat = Pointers(DyaPtrDatParts);
  Data* PtrDatWorking = nullptr;
  TDataManip::Concatenate(3, DyaPtrDat.data(), &PtrDatWorking);
  TPtrDat PtrDatOwned(PtrDatWorking);
  ASSERT_NE(PtrDatWorking, nullptr);
  EXPECT_EQ(PtrDatWorking->MbrNdxRows, 5);
  EXPECT_EQ(PtrDatWorking->MbrNdxDataRows, 5);
  EXPECT_TRUE(PtrDatWorking->MbrBlnLabelled);
  const int DyaIds[] = {0, 1, 2, 202, 203};
  for (int NdxSlot = 0; NdxSlot < 5; ++NdxSlot) {
    // The result is labelled because its first part is, yet the two rows from the unlabelled part
    // carry no labels. They must not pick up any from the rows around them.
    ExpectTracedRow(*PtrDatWorking, NdxSlot, DyaIds[NdxSlot], NdxSlot < 3);
  }
  // Every part is read through to its end, which leaves its cursor on its newest row.
  for (const TPtrDat& PtrDatPart : DyaPtrDatParts) EXPECT_EQ(PtrDatPart->MbrNdxCursor, PtrDatPart->MbrNdxLastRow);

  // An unlabelled first part drops the labels of the others.
  std::swap(DyaPtrDat[0], DyaPtrDat[2]);
  // The pointer is used again for a second table. The first one already belongs to PtrDatOwned, so
  // each result has exactly one owner.
  TDataManip::Concatenate(3, DyaPtrDat.data(), &PtrDatWorking);
  TPtrDat PtrDatUnlabelled(PtrDatWorking);
  EXPECT_FALSE(PtrDatWorking->MbrBlnLabelled);
  EXPECT_EQ(SlotIds(*PtrDatWorking), (std::vector<int>{202, 203, 0, 1, 2}));
}

TEST(ConcatenateTest, RefusesBeforeReadingAnyRow) {
  std::vector<TPtrDat> DyaPtrDatParts;
  DyaPtrDatParts.push_back(MakeTable(3, 2, 1, true, 3));
  DyaPtrDatParts.push_back(MakeTable(3, 3, 1, true, 3));
  DyaPtrDatParts.push_back(MakeTable(3, 2, 0, true, 3));
  DyaPtrDatParts.push_back(MakeTable(3, 2, 1, false, 3));
  // Reading a part through would leave its cursor on slot 2, the newest of its three rows. A
  // cursor still on 1 at the end shows that the refusals came before any row was read.
  for (TPtrDat& PtrDatPart : DyaPtrDatParts) PtrDatPart->MbrNdxCursor = 1;
  std::vector<Data*> DyaPtrDat = Pointers(DyaPtrDatParts);
  Data* PtrDatWorking = nullptr;
  for (int NdxParts : {0, -1}) {
    ExpectRefused([&] { TDataManip::Concatenate(NdxParts, DyaPtrDat.data(), &PtrDatWorking); },
                  "Invalid number of parts", "Bad Parameter", "TDataManip::Concatenate");
  }
  // An other number of inputs, then of outputs, after the first part.
  for (int NdxOdd : {1, 2}) {
    // Part 1 has three inputs instead of two, and part 2 has no outputs instead of one. Each is
    // paired with part 0, so just one of the two column counts differs at a time.
    Data* DyaPtrDatPair[] = {DyaPtrDat[0], DyaPtrDat[NdxOdd]};
    ExpectRefused([&] { TDataManip::Concatenate(2, DyaPtrDatPair, &PtrDatWorking); },
                  "Column counts differ between data sets", "Bad Parameter", "TDataManip::Concatenate");
  }
  EXPECT_EQ(PtrDatWorking, nullptr);
  for (TPtrDat& PtrDatPart : DyaPtrDatParts) EXPECT_EQ(PtrDatPart->MbrNdxCursor, 1);
}

TEST(ConcatenateTest, RefusesMoreRowsThanAnIntCounts) {
  // Tables without columns or labels hold rows without storage.
  TPtrDat PtrDatHalf = std::make_unique<Data>(1 << 30, 0, 0, false);
  // The rows have to be filled in, since it is held rows that are added up, not capacity. Each use
  // of the table then counts 2^30 rows, and two make 2^31, one more than the largest int.
  PtrDatHalf->FillWithZeroRows();
  Data* DyaPtrDat[] = {PtrDatHalf.get(), PtrDatHalf.get()};
  Data* PtrDatWorking = nullptr;
  ExpectRefused([&] { TDataManip::Concatenate(2, DyaPtrDat, &PtrDatWorking); }, "Too many rows", "Bad Parameter",
                "TDataManip::Concatenate");
  EXPECT_EQ(PtrDatWorking, nullptr);
}

// ------------------------------------------------------------ Blendrows

// The mix as its definition spells it out: shuffle every class, take the
// first rows of each shuffled class, concatenate them in class order,
// shuffle the pool.
TPtrDat MixByDefinition(std::vector<Data*> DyaPtrDatClasses, const std::vector<int>& DyaNdxRows) {
  // The order of the shuffles fixes which random values each one gets: the classes in order, then
  // the pool. Taking the first rows and concatenating draw nothing. Every table made on the way
  // goes to an owner at once, so it is freed even if a later step throws.
  std::vector<TPtrDat> DyaPtrDatShuffled;
  for (Data* PtrDatClass : DyaPtrDatClasses) {
    Data* PtrDat = nullptr;
    TDataManip::Shuffle(PtrDatClass, &PtrDat);
    DyaPtrDatShuffled.emplace_back(PtrDat);
  }
  std::vector<TPtrDat> DyaPtrDatFirst;
  for (std::size_t Ndx = 0; Ndx < DyaPtrDatShuffled.size(); ++Ndx) {
    Data* PtrDat = nullptr;
    TDataManip::GetFirstRows(DyaNdxRows[Ndx], DyaPtrDatShuffled[Ndx].get(), &PtrDat);
    DyaPtrDatFirst.emplace_back(PtrDat);
  }
  // The parts stay owned by DyaPtrDatFirst; the pool gets its own copy of their rows, in class
  // order, before the last shuffle.
  std::vector<Data*> DyaPtrDatParts = Pointers(DyaPtrDatFirst);
  Data* PtrDatPool = nullptr;
  TDataManip::Concatenate(static_cast<int>(DyaPtrDatParts.size()), DyaPtrDatParts.data(), &PtrDatPool);
  TPtrDat PtrDatOwnedPool(PtrDatPool);
  Data* PtrDatMix = nullptr;
  TDataManip::Shuffle(PtrDatPool, &PtrDatMix);
  return TPtrDat(PtrDatMix);
}

// The classes are given as a function rather than as tables, so that the reference run and the run
// under test each start from fresh, equal sources whose cursors have not been moved. DyaNdxRows
// has one entry per class.
struct TMixCase {
  const char* StrName;
  std::vector<TPtrDat> (*FnClasses)();
  std::vector<int> DyaNdxRows;
};

// The ids of the three classes start 100 apart, so a row's id divided by 100 tells its class: 3 to
// 10 give 0, 100 to 108 give 1 and 200 to 204 give 2.
std::vector<TPtrDat> LabelledWrappedAndUnlabelled() {
  std::vector<TPtrDat> DyaPtrDat;
  DyaPtrDat.push_back(MakeTable(8, 3, 2, true, 11, 0));       // wrapped ring, ids 3 to 10
  DyaPtrDat.push_back(MakeTable(12, 3, 2, true, 9, 100));     // spare capacity
  DyaPtrDat.push_back(MakeTable(5, 3, 2, false, 5, 200));     // unlabelled: its rows lose nothing but labels
  return DyaPtrDat;
}

// As the first class sets the shape of the mix, the labels of the second one are dropped here.
std::vector<TPtrDat> UnlabelledFirst() {
  std::vector<TPtrDat> DyaPtrDat;
  DyaPtrDat.push_back(MakeTable(6, 1, 1, false, 6, 0));
  DyaPtrDat.push_back(MakeTable(6, 1, 1, true, 6, 100));
  return DyaPtrDat;
}

std::vector<TPtrDat> LargerClasses() {
  // Ranges past 32768 take two values per draw, and many ranges reject.
  std::vector<TPtrDat> DyaPtrDat;
  // Shuffling 40000 rows passes the 32768 limit while shuffling 700 does not, so both kinds of
  // draw occur in one mix. With 33000 and 650 rows taken, the pool of 33650 passes it as well. The
  // second class's ids start at 100000, clear of the first one's 0 to 39999.
  DyaPtrDat.push_back(MakeTable(40000, 1, 0, false, 40000, 0));
  DyaPtrDat.push_back(MakeTable(700, 1, 0, false, 700, 100000));
  return DyaPtrDat;
}

TEST(BlendrowsTest, GivesExactlyTheMixOfItsDefinitionForASeed) {
  const TMixCase DyaCases[] = {
      {"partial, full and empty takes", LabelledWrappedAndUnlabelled, {5, 9, 0}},
      {"every row of every class", LabelledWrappedAndUnlabelled, {8, 9, 5}},
      {"unlabelled first class", UnlabelledFirst, {3, 4}},
      {"larger classes", LargerClasses, {33000, 650}},
      {"nothing drawn", UnlabelledFirst, {0, 0}},
  };
  for (const TMixCase& Case : DyaCases) {
    SCOPED_TRACE(Case.StrName);
    std::vector<TPtrDat> DyaPtrDatExpected = Case.FnClasses();
    Common::SeedRandom(2024);
    TPtrDat PtrDatExpected = MixByDefinition(Pointers(DyaPtrDatExpected), Case.DyaNdxRows);
    // This must be read right after the reference mix, before anything else draws. It pins down
    // how many values the mix used up, which equal tables alone would not show.
    const std::uint64_t LngExpectedNext = NextDraw();

    std::vector<TPtrDat> DyaPtrDatClasses = Case.FnClasses();
    std::vector<Data*> DyaPtrDat = Pointers(DyaPtrDatClasses);
    // The same seed again puts the generator back to where the reference run began. Without it the
    // two mixes could not be compared row by row.
    Common::SeedRandom(2024);
    Data* PtrDatWorking = nullptr;
    TDataManip::Blendrows(&PtrDatWorking, static_cast<int>(DyaPtrDat.size()), DyaPtrDat.data(),
                          Case.DyaNdxRows.data());
    TPtrDat PtrDatOwned(PtrDatWorking);
    // With no rows taken the classes are still shuffled, so the generator must advance in that
    // case too, just as it does in the definition.
    EXPECT_EQ(NextDraw(), LngExpectedNext);
    ASSERT_NE(PtrDatWorking, nullptr);
    ExpectSameTable(*PtrDatWorking, *PtrDatExpected);
    for (std::size_t Ndx = 0; Ndx < DyaPtrDatClasses.size(); ++Ndx) {
      // The caller's tables are compared as well: their cursors must end where the definition's
      // separate steps leave them.
      EXPECT_EQ(DyaPtrDatClasses[Ndx]->MbrNdxCursor, DyaPtrDatExpected[Ndx]->MbrNdxCursor);
    }
  }
}

TEST(BlendrowsTest, DrawsDistinctWholeRowsWithTheirLabels) {
  std::vector<TPtrDat> DyaPtrDatClasses = LabelledWrappedAndUnlabelled();
  std::vector<Data*> DyaPtrDat = Pointers(DyaPtrDatClasses);
  // The first class holds exactly 8 rows and is taken whole; the other two, holding 9 and 5, are
  // taken in part. The mix has 8 + 4 + 2 = 14 rows.
  const int DyaNdxRows[] = {8, 4, 2};
  Common::SeedRandom(8);
  Data* PtrDatWorking = nullptr;
  TDataManip::Blendrows(&PtrDatWorking, 3, DyaPtrDat.data(), DyaNdxRows);
  TPtrDat PtrDatOwned(PtrDatWorking);
  ASSERT_EQ(PtrDatWorking->MbrNdxRows, 14);
  ASSERT_EQ(PtrDatWorking->MbrNdxDataRows, 14);
  EXPECT_EQ(PtrDatWorking->MbrNdxInputs, 3);
  EXPECT_EQ(PtrDatWorking->MbrNdxOutputs, 2);
  EXPECT_TRUE(PtrDatWorking->MbrBlnLabelled);
  std::vector<int> DyaCounts(3, 0);
  for (int NdxSlot = 0; NdxSlot < 14; ++NdxSlot) {
    const int NdxId = RowId(*PtrDatWorking, NdxSlot);
    const int NdxClass = NdxId / 100;
    ++DyaCounts[NdxClass];
    // Labels travel with rows of labelled classes; the unlabelled class's
    // rows come out without.
    ExpectTracedRow(*PtrDatWorking, NdxSlot, NdxId, NdxClass != 2);
  }
  EXPECT_EQ(DyaCounts, (std::vector<int>{8, 4, 2}));
  std::vector<int> DyaIds = SlotIds(*PtrDatWorking);
  // Sorting brings equal ids next to each other, so adjacent_find would show a row drawn twice. It
  // also puts the first class's ids at the front for the last check.
  std::sort(DyaIds.begin(), DyaIds.end());
  EXPECT_EQ(std::adjacent_find(DyaIds.begin(), DyaIds.end()), DyaIds.end());
  // All of the first class (ids 3 to 10 of its wrapped ring) was drawn.
  EXPECT_EQ(std::vector<int>(DyaIds.begin(), DyaIds.begin() + 8), (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10}));
}

// The fault the mended draw removes: from a class of 100,000 rows of which
// 10,000 are drawn, a remainder of one 15-bit value took only about 22% of
// them from the second half. Drawn rows must come evenly from all over it.
TEST(BlendrowsTest, DrawnRowsComeEvenlyFromAllOfALargeClass) {
  std::vector<TPtrDat> DyaPtrDatClasses;
  DyaPtrDatClasses.push_back(MakeTable(100000, 1, 0, false, 100000, 0));
  // The small second class is there because a mix needs at least two. Its ids start at 200000, so
  // the counting loop below can leave its rows out.
  DyaPtrDatClasses.push_back(MakeTable(10, 1, 0, false, 10, 200000));
  std::vector<Data*> DyaPtrDat = Pointers(DyaPtrDatClasses);
  const int DyaNdxRows[] = {10000, 5};
  // The fixed seed gives the same draw on every run, so the statistical limits below do not fail
  // now and then by chance.
  Common::SeedRandom(31);
  Data* PtrDatWorking = nullptr;
  TDataManip::Blendrows(&PtrDatWorking, 2, DyaPtrDat.data(), DyaNdxRows);
  TPtrDat PtrDatOwned(PtrDatWorking);
  std::vector<int> DyaCounts(10, 0);
  int NdxSecondHalf = 0;
  for (int NdxId : SlotIds(*PtrDatWorking)) {
    if (NdxId >= 100000) continue;
    // Ten bins of 10000 ids each, so id 73210 counts in bin 7. With 10000 rows drawn evenly, each
    // bin is expected to get 1000.
    ++DyaCounts[NdxId / 10000];
    if (NdxId >= 50000) ++NdxSecondHalf;
  }
  // 9 degrees of freedom; exceeded with probability 0.001.
  EXPECT_LT(ChiSquare(DyaCounts, 1000.0), 27.88);
  // For an even draw without repeats the standard deviation is about 47, since 10000 * 0.25 * 0.9
  // = 2250 is the variance. The margin of 250 is more than five of these, while a share of 22%
  // would give about 2200.
  EXPECT_NEAR(NdxSecondHalf, 5000, 250);
}

TEST(BlendrowsTest, RefusesFewerThanTwoClassesBeforeAnyDraw) {
  TPtrDat PtrDatClass = MakeTable(4, 1, 1, false, 4);
  Data* DyaPtrDat[] = {PtrDatClass.get()};
  const int DyaNdxRows[] = {2};
  for (int NdxClasses : {1, 0, -3}) {
    // Seeding inside the loop makes the first value of seed 1 the one that must come next. Had the
    // refused call drawn anything, the check at the end of the loop would see a later value.
    Common::SeedRandom(1);
    Data* PtrDatWorking = nullptr;
    ExpectRefused([&] { TDataManip::Blendrows(&PtrDatWorking, NdxClasses, DyaPtrDat, DyaNdxRows); },
                  "Insufficient number of classes", "Bad Parameter", "TDataManip::Blendrows");
    EXPECT_EQ(PtrDatWorking, nullptr);
    EXPECT_EQ(NextDraw(), DYA_LNG_SEED_1[0]);
  }
}

TEST(BlendrowsTest, RefusesClassesOfOtherColumnCountsBeforeAnyDraw) {
  TPtrDat PtrDatFirst = MakeTable(4, 2, 1, true, 4);
  TPtrDat PtrDatSame = MakeTable(4, 2, 1, false, 4);
  TPtrDat PtrDatMoreInputs = MakeTable(4, 3, 1, true, 4);
  TPtrDat PtrDatNoOutputs = MakeTable(4, 2, 0, true, 4);
  const int DyaNdxRows[] = {1, 1, 1};
  for (Data* PtrDatOdd : {PtrDatMoreInputs.get(), PtrDatNoOutputs.get()}) {
    // The second class differs from the first in labels only, which is allowed, so the refusal is
    // due to the third. The check therefore has to go past the first pair before anything is
    // drawn.
    Data* DyaPtrDat[] = {PtrDatFirst.get(), PtrDatSame.get(), PtrDatOdd};
    Common::SeedRandom(1);
    Data* PtrDatWorking = nullptr;
    ExpectRefused([&] { TDataManip::Blendrows(&PtrDatWorking, 3, DyaPtrDat, DyaNdxRows); },
                  "Column counts differ between data sets", "Bad Parameter", "TDataManip::Blendrows");
    EXPECT_EQ(PtrDatWorking, nullptr);
    EXPECT_EQ(NextDraw(), DYA_LNG_SEED_1[0]);
  }
}

// A null class is refused by its shuffle, after the classes before it drew.
TEST(BlendrowsTest, RefusesANullClassInClassOrder) {
  TPtrDat PtrDatFirst = MakeTable(9, 2, 1, false, 9);
  Data* DyaPtrDat[] = {PtrDatFirst.get(), nullptr};
  const int DyaNdxRows[] = {1, 1};
  // The helper seeds the generator itself, so it must run before the seeding for the call under
  // test. Only the 9 rows of the first class count, because the null class is refused before it
  // draws.
  const std::uint64_t LngExpectedNext = NextDrawAfterShuffles(6, {9});
  Common::SeedRandom(6);
  Data* PtrDatWorking = nullptr;
  ExpectRefused([&] { TDataManip::Blendrows(&PtrDatWorking, 2, DyaPtrDat, DyaNdxRows); }, "Null data source",
                "Null Pointer Parameter", "TDataManip::Shuffle");
  EXPECT_EQ(PtrDatWorking, nullptr);
  EXPECT_EQ(NextDraw(), LngExpectedNext);
}

// Row counts are checked class by class, after every class has drawn: the
// first bad count in class order is the one reported.
TEST(BlendrowsTest, RefusesBadRowCountsClassByClassAfterAllDraws) {
  struct TCountCase {
    int DyaNdxRows[3];
    const char* StrDescription;
  };
  // In {-1, 99, 0} the -1 is met first, so the 99 is never reported. In {2, 99, -1} the first
  // class passes and the 99 is refused before the -1 is looked at.
  const TCountCase DyaCases[] = {
      {{7, 5, 3}, "Insufficient rows"},        // first class holds 6
      {{6, 5, 4}, "Insufficient rows"},        // last class holds 3
      {{-1, 99, 0}, "Invalid number of rows"},
      {{2, 99, -1}, "Insufficient rows"},
      {{2, -5, 99}, "Invalid number of rows"},
  };
  TPtrDat PtrDatA = MakeTable(6, 1, 1, true, 6);
  // Room for 8 rows but only 5 held, so the 5 in the first two cases is the most this class can
  // give.
  TPtrDat PtrDatB = MakeTable(8, 1, 1, true, 5);
  TPtrDat PtrDatC = MakeTable(3, 1, 1, true, 3);
  Data* DyaPtrDat[] = {PtrDatA.get(), PtrDatB.get(), PtrDatC.get()};
  // Three shuffles of 6, 5 and 3 rows and no fourth: the bad count is refused before the pool is
  // shuffled.
  const std::uint64_t LngExpectedNext = NextDrawAfterShuffles(12, {6, 5, 3});
  for (const TCountCase& Case : DyaCases) {
    Common::SeedRandom(12);
    Data* PtrDatWorking = nullptr;
    ExpectRefused([&] { TDataManip::Blendrows(&PtrDatWorking, 3, DyaPtrDat, Case.DyaNdxRows); },
                  Case.StrDescription, "Bad Parameter", "TDataManip::GetFirstRows");
    EXPECT_EQ(PtrDatWorking, nullptr);
    EXPECT_EQ(NextDraw(), LngExpectedNext);
  }
}

TEST(BlendrowsTest, SourcesWithColumnSelectionGiveWholeRows) {
  std::vector<TPtrDat> DyaPtrDatClasses;
  DyaPtrDatClasses.push_back(MakeTable(5, 3, 2, true, 5, 0));
  DyaPtrDatClasses.push_back(MakeTable(5, 3, 2, true, 5, 100));
  const int DyaNdxInputs[] = {1};
  // The second class now shows only input 1 and no outputs to a reader that follows the selection.
  // The mix must still bring over all 3 inputs and 2 outputs of its rows.
  DyaPtrDatClasses[1]->SetColumnSelection(1, DyaNdxInputs, 0, nullptr);
  std::vector<Data*> DyaPtrDat = Pointers(DyaPtrDatClasses);
  const int DyaNdxRows[] = {5, 5};
  Data* PtrDatWorking = nullptr;
  // No seed is set because the order does not matter here: each row is looked up by its own id,
  // and both classes are taken whole.
  TDataManip::Blendrows(&PtrDatWorking, 2, DyaPtrDat.data(), DyaNdxRows);
  TPtrDat PtrDatOwned(PtrDatWorking);
  for (int NdxSlot = 0; NdxSlot < 10; ++NdxSlot) {
    ExpectTracedRow(*PtrDatWorking, NdxSlot, RowId(*PtrDatWorking, NdxSlot), true);
  }
}

// ------------------------------------------------------------ The mix in parts

// The ids of a table's rows in reading order, oldest first.
std::vector<int> ReadingIds(const Data& DatTable) {
  std::vector<int> DyaIds;
  for (int NdxRow = 0; NdxRow < DatTable.MbrNdxDataRows; ++NdxRow) {
    // The modulo follows the ring past its last slot. With capacity 8 after 11 appends the oldest
    // row is in slot 3, so row 5 is in slot (3 + 5) % 8 = 0 and has id 8. An empty table never
    // gets here, so a capacity of zero does no harm.
    DyaIds.push_back(RowId(DatTable, (DatTable.MbrNdxFirstRow + NdxRow) % DatTable.MbrNdxRows));
  }
  return DyaIds;
}

TDataManip::TMixClass MixClassOf(const Data* PtrDat) {
  // A null class is described by a false first field and zero counts. The checks can thus tell it
  // from a class that exists but holds no rows.
  if (PtrDat == nullptr) return TDataManip::TMixClass{false, 0, 0, 0};
  return TDataManip::TMixClass{true, PtrDat->MbrNdxDataRows, PtrDat->MbrNdxInputs, PtrDat->MbrNdxOutputs};
}

std::vector<TDataManip::TMixClass> MixClassesOf(const std::vector<Data*>& DyaPtrDat) {
  std::vector<TDataManip::TMixClass> DyaClasses;
  for (const Data* PtrDat : DyaPtrDat) DyaClasses.push_back(MixClassOf(PtrDat));
  return DyaClasses;
}

// What a call came to: the texts of its TException, or the rows it gave.
std::string Outcome(const std::function<int()>& FnCall) {
  // Turning both endings into text lets one comparison cover accepted and refused calls alike.
  // Only a TException is caught; anything else passes through and fails the test.
  try {
    return "rows " + std::to_string(FnCall());
  } catch (const TException& Err) {
    return std::string(Err.description) + " / " + Err.category + " / " + Err.location;
  }
}

// CheckMix is the mix's checks without its draws: for every shape and count
// it refuses exactly as Blendrows does, or gives the rows Blendrows gives;
// PlanMix refuses the same before any draw.
TEST(MixPartsTest, CheckMixAndPlanMixRefuseAsBlendrowsDoes) {
  TPtrDat PtrDatA = MakeTable(6, 2, 1, true, 6);
  TPtrDat PtrDatB = MakeTable(8, 2, 1, false, 5);
  TPtrDat PtrDatWide = MakeTable(3, 3, 1, true, 3);
  TPtrDat PtrDatNoOutputs = MakeTable(3, 2, 0, true, 3);
  Data* PtrDatNull = nullptr;
  // NdxClasses is kept apart from the vector's size so that counts such as 0 and -3 can be tried.
  // A refusal names the rule, the class or -1 if no single class is at fault, and the offending
  // count. For {2, 6} that is class 1 and count 6, since that class holds 5 rows.
  struct TCase {
    int NdxClasses;
    std::vector<Data*> DyaPtrDatClasses;
    std::vector<int> DyaNdxRows;
    TDataManip::TMixRefusal Refusal;  // what ExamineMix tells of it
  };
  // The cases fix the order of the checks: first the number of classes, then columns, then null
  // classes, then row counts class by class. Several cases break two rules at once to show which
  // one is reported.
  const TCase DyaCases[] = {
      {1, {PtrDatA.get()}, {2}, {TDataManip::MIX_TOO_FEW_CLASSES, -1, 1}},
      {0, {PtrDatA.get(), PtrDatB.get()}, {2, 2}, {TDataManip::MIX_TOO_FEW_CLASSES, -1, 0}},
      {-3, {PtrDatA.get(), PtrDatB.get()}, {2, 2}, {TDataManip::MIX_TOO_FEW_CLASSES, -1, -3}},
      {3, {PtrDatA.get(), PtrDatB.get(), PtrDatWide.get()}, {9, 9, 9}, {TDataManip::MIX_COLUMNS_DIFFER, 2, 0}},
      // columns before the null class
      {3, {PtrDatA.get(), PtrDatNull, PtrDatNoOutputs.get()}, {1, 1, 1}, {TDataManip::MIX_COLUMNS_DIFFER, 2, 0}},
      // nothing to compare with
      {2, {PtrDatNull, PtrDatWide.get()}, {1, 1}, {TDataManip::MIX_NO_CLASS, 0, 0}},
      // null before the counts
      {2, {PtrDatA.get(), PtrDatNull}, {-1, 99}, {TDataManip::MIX_NO_CLASS, 1, 0}},
      {2, {PtrDatA.get(), PtrDatB.get()}, {-1, 99}, {TDataManip::MIX_INVALID_ROWS, 0, -1}},
      {2, {PtrDatA.get(), PtrDatB.get()}, {2, 6}, {TDataManip::MIX_INSUFFICIENT_ROWS, 1, 6}},
      {2, {PtrDatA.get(), PtrDatB.get()}, {6, 5}, {TDataManip::MIX_ACCEPTED, -1, 0}},
      {3, {PtrDatA.get(), PtrDatB.get(), PtrDatA.get()}, {0, 0, 0}, {TDataManip::MIX_ACCEPTED, -1, 0}},
  };
  for (const TCase& Case : DyaCases) {
    std::vector<Data*> DyaPtrDat = Case.DyaPtrDatClasses;
    const int NdxClasses = Case.NdxClasses;
    // What Blendrows does is the expectation for the other calls, so the texts need not be written
    // out here. Its result is owned inside the lambda and freed as it returns.
    const std::string StrExpected = Outcome([&] {
      Data* PtrDatWorking = nullptr;
      TDataManip::Blendrows(&PtrDatWorking, NdxClasses, DyaPtrDat.data(), Case.DyaNdxRows.data());
      const TPtrDat PtrDatOwned(PtrDatWorking);
      return PtrDatWorking->MbrNdxRows;
    });
    SCOPED_TRACE(StrExpected);
    const std::vector<TDataManip::TMixClass> DyaClasses = MixClassesOf(DyaPtrDat);
    EXPECT_EQ(Outcome([&] { return TDataManip::CheckMix(NdxClasses, DyaClasses.data(), Case.DyaNdxRows.data()); }),
              StrExpected);
    const TDataManip::TMixRefusal Refusal = TDataManip::ExamineMix(NdxClasses, DyaClasses.data(), Case.DyaNdxRows.data());
    EXPECT_EQ(Refusal.MbrIntRule, Case.Refusal.MbrIntRule);
    EXPECT_EQ(Refusal.MbrNdxClass, Case.Refusal.MbrNdxClass);
    EXPECT_EQ(Refusal.MbrLngCount, Case.Refusal.MbrLngCount);
    // RefuseMix throws for a refusal and simply returns for an accepted mix. In that case the
    // lambda's 0 gives "rows 0", whatever the number of rows in the mix.
    EXPECT_EQ(Outcome([&] {
                TDataManip::RefuseMix(Refusal);
                return 0;
              }),
              Refusal.MbrIntRule == TDataManip::MIX_ACCEPTED ? "rows 0" : StrExpected);

    std::vector<std::vector<int>> DyaDyaNdxSlots;
    std::vector<int*> DyaPtrNdxSlots;
    for (const TDataManip::TMixClass& Class : DyaClasses) {
      // The 7 marks entries that have not been written. The pointer taken next stays valid when
      // the outer vector grows, because the inner vectors are moved and keep their buffers.
      DyaDyaNdxSlots.emplace_back(static_cast<std::size_t>(Class.MbrNdxHeld), 7);
      DyaPtrNdxSlots.push_back(DyaDyaNdxSlots.back().data());
    }
    Common::SeedRandom(1);
    EXPECT_EQ(Outcome([&] {
                return TDataManip::PlanMix(NdxClasses, DyaClasses.data(), Case.DyaNdxRows.data(),
                                           DyaPtrNdxSlots.data());
              }),
              StrExpected);
    // Searching backwards from position 0 can only match at the very start, so this asks whether
    // the text does not begin with "rows ", that is, whether the mix was refused. A refused plan
    // must leave both the generator and the slot arrays as they were.
    if (StrExpected.rfind("rows ", 0) != 0) {
      EXPECT_EQ(NextDraw(), DYA_LNG_SEED_1[0]);
      for (const std::vector<int>& DyaNdxSlots : DyaDyaNdxSlots) {
        EXPECT_EQ(std::count(DyaNdxSlots.begin(), DyaNdxSlots.end(), 7), static_cast<long>(DyaNdxSlots.size()));
      }
    }
  }

  // Counts that add up past an int, on classes too large to draw here.
  const TDataManip::TMixClass DyaHuge[] = {{true, INT_MAX, 0, 0}, {true, INT_MAX, 0, 0}};
  // Each count is within what its class holds, so the row checks pass. Only the sum, 2147483647 +
  // 1, is too large for an int, and it is reported under the name of the concatenating step.
  const int DyaNdxHuge[] = {INT_MAX, 1};
  ExpectRefused([&] { TDataManip::CheckMix(2, DyaHuge, DyaNdxHuge); }, "Too many rows", "Bad Parameter",
                "TDataManip::Concatenate");
}

// DrawMixClass is the class's shuffle cut at the rows wanted: the same
// draws, and the rows the shuffle puts first are the ones drawn, in place.
TEST(MixPartsTest, DrawMixClassIsTheShuffleOfTheClassCutAtTheRowsWanted) {
  // The wanted count also goes past the rows held and below zero: 7 of 5 keeps every row and -1
  // keeps none. DrawMixClass does not refuse such counts.
  const std::pair<int, int> DyaCases[] = {{0, 0}, {1, 1}, {5, 0}, {5, 3}, {5, 5}, {5, 7}, {5, -1}, {40000, 33000}};
  for (const auto& [NdxHeld, NdxWanted] : DyaCases) {
    SCOPED_TRACE(std::to_string(NdxHeld) + " rows, " + std::to_string(NdxWanted) + " wanted");
    std::vector<int> DyaNdxShuffled(static_cast<std::size_t>(NdxHeld));
    Common::SeedRandom(9);
    TDataManip::ShufflePermutation(NdxHeld, DyaNdxShuffled.data());
    const std::uint64_t LngExpectedNext = NextDraw();
    std::vector<int> DyaNdxDrawn(static_cast<std::size_t>(NdxHeld));
    Common::SeedRandom(9);
    TDataManip::DrawMixClass(NdxHeld, NdxWanted, DyaNdxDrawn.data());
    // The draws must not depend on how many rows are wanted. If they did, every class after this
    // one would be mixed differently.
    EXPECT_EQ(NextDraw(), LngExpectedNext);
    for (std::size_t NdxRow = 0; NdxRow < DyaNdxDrawn.size(); ++NdxRow) {
      // The shuffle's entry for a row is the place it moves to, so the row is drawn if that place
      // is below the wanted count. With 3 of 5 wanted, places {4, 0, 2, 1, 3} become {-1, 0, 2, 1,
      // -1}.
      const int NdxPlace = DyaNdxShuffled[NdxRow];
      ASSERT_EQ(DyaNdxDrawn[NdxRow], NdxPlace < NdxWanted ? NdxPlace : -1) << "row " << NdxRow;
    }
  }
}

// PlanMix's slots are where Blendrows puts each row, after the same draws.
TEST(MixPartsTest, PlanMixPlacesEveryDrawnRowWhereBlendrowsPutsIt) {
  const TMixCase DyaCases[] = {
      {"partial, full and empty takes", LabelledWrappedAndUnlabelled, {5, 9, 0}},
      {"larger classes", LargerClasses, {33000, 650}},
      {"nothing drawn", UnlabelledFirst, {0, 0}},
  };
  for (const TMixCase& Case : DyaCases) {
    SCOPED_TRACE(Case.StrName);
    std::vector<TPtrDat> DyaPtrDatClasses = Case.FnClasses();
    std::vector<Data*> DyaPtrDat = Pointers(DyaPtrDatClasses);
    const int NdxClasses = static_cast<int>(DyaPtrDat.size());
    Common::SeedRandom(2024);
    Data* PtrDatWorking = nullptr;
    TDataManip::Blendrows(&PtrDatWorking, NdxClasses, DyaPtrDat.data(), Case.DyaNdxRows.data());
    const TPtrDat PtrDatMixed(PtrDatWorking);
    const std::uint64_t LngExpectedNext = NextDraw();

    const std::vector<TDataManip::TMixClass> DyaClasses = MixClassesOf(DyaPtrDat);
    std::vector<std::vector<int>> DyaDyaNdxSlots;
    std::vector<int*> DyaPtrNdxSlots;
    for (const TDataManip::TMixClass& Class : DyaClasses) {
      DyaDyaNdxSlots.emplace_back(static_cast<std::size_t>(Class.MbrNdxHeld));
      DyaPtrNdxSlots.push_back(DyaDyaNdxSlots.back().data());
    }
    // Same seed as for Blendrows above, so both have the same values to draw from and the planned
    // slots can be held against the finished table.
    Common::SeedRandom(2024);
    EXPECT_EQ(TDataManip::PlanMix(NdxClasses, DyaClasses.data(), Case.DyaNdxRows.data(), DyaPtrNdxSlots.data()),
              PtrDatMixed->MbrNdxRows);
    EXPECT_EQ(NextDraw(), LngExpectedNext);
    std::vector<int> DyaNdxTaken(static_cast<std::size_t>(PtrDatMixed->MbrNdxRows), 0);
    for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
      // The slot array is indexed by reading order, oldest row first, not by place in the ring.
      // The ids must be listed the same way, which matters for the wrapped class.
      const std::vector<int> DyaIds = ReadingIds(*DyaPtrDat[NdxClass]);
      int NdxDrawn = 0;
      for (std::size_t NdxRow = 0; NdxRow < DyaIds.size(); ++NdxRow) {
        const int NdxSlot = DyaDyaNdxSlots[NdxClass][NdxRow];
        // A negative slot marks a row that was not drawn. It has no place in the mix and must be
        // skipped before the slot is used as an index.
        if (NdxSlot < 0) continue;
        ++NdxDrawn;
        // This stops the test before a slot that is too large could index past the end of
        // DyaNdxTaken.
        ASSERT_LT(NdxSlot, PtrDatMixed->MbrNdxRows);
        ++DyaNdxTaken[NdxSlot];
        ASSERT_EQ(RowId(*PtrDatMixed, NdxSlot), DyaIds[NdxRow]) << "class " << NdxClass << ", row " << NdxRow;
      }
      EXPECT_EQ(NdxDrawn, Case.DyaNdxRows[NdxClass]) << "class " << NdxClass;
    }
    // Every slot of the mix must be taken exactly once. Together with the counts per class this
    // rules out gaps as well as two rows planned for the same slot. If nothing is drawn, both
    // sides are 0.
    EXPECT_EQ(std::count(DyaNdxTaken.begin(), DyaNdxTaken.end(), 1), static_cast<long>(DyaNdxTaken.size()));
  }
}

}  // namespace
