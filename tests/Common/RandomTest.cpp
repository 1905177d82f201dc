#include "Working/Common/Random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<int> Draws(unsigned int NdxSeed, int NdxCount) {
  Common::SeedRandom(NdxSeed);
  std::vector<int> DyaDraws;
  for (int Ndx = 0; Ndx < NdxCount; ++Ndx) DyaDraws.push_back(Common::Random());
  return DyaDraws;
}

TEST(RandomTest, SequenceIsPinnedForASeed) {
  // Pinned values: the sequence for a seed must never change between
  // platforms, compilers or releases, since fixed-seed runs are reproducible.
  // They are xoshiro256** from SplitMix64's first four values after the seed.
  Common::SeedRandom(1);
  EXPECT_EQ(Common::RandomBits(), 0xb3f2af6d0fc710c5ull);
  EXPECT_EQ(Common::RandomBits(), 0x853b559647364ceaull);
  Common::SeedRandom(0);
  EXPECT_EQ(Common::RandomBits(), 11091344671253066420ull);
  // A 15-bit draw is a value's top 15 bits.
  EXPECT_EQ(Draws(1, 5), (std::vector<int>{23033, 17053, 18812, 12823, 22845}));
  EXPECT_EQ(Draws(12345, 3), Draws(12345, 3));
  EXPECT_NE(Draws(1, 8), Draws(2, 8));
}

TEST(RandomTest, DrawsCoverTheWholeRange) {
  Common::SeedRandom(7);
  int NdxLowest = Common::RANDOM_MAX;
  int NdxHighest = 0;
  std::vector<int> DyaBuckets(16, 0);
  const int NdxDraws = 200000;
  for (int Ndx = 0; Ndx < NdxDraws; ++Ndx) {
    const int NdxDraw = Common::Random();
    ASSERT_GE(NdxDraw, 0);
    ASSERT_LE(NdxDraw, Common::RANDOM_MAX);
    NdxLowest = std::min(NdxLowest, NdxDraw);
    NdxHighest = std::max(NdxHighest, NdxDraw);
    ++DyaBuckets[NdxDraw / 2048];
  }
  EXPECT_EQ(NdxLowest, 0);
  EXPECT_EQ(NdxHighest, Common::RANDOM_MAX);
  for (int NdxBucket : DyaBuckets) {
    EXPECT_NEAR(NdxBucket, NdxDraws / 16, NdxDraws / 16 / 10);
  }
}

}  // namespace
