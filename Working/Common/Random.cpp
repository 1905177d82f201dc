#include "Working/Common/Random.h"

#include <cassert>

namespace Common {

namespace {

// The generator's state; four words that are never all zero (SplitMix64
// gives no run of four zeros).
std::uint64_t DyaLngRandomState[4];
bool BlnRandomSeeded = false;

std::uint64_t SplitMix64(std::uint64_t* PtrLngState) {
  std::uint64_t LngZ = (*PtrLngState += 0x9e3779b97f4a7c15ull);
  LngZ = (LngZ ^ (LngZ >> 30)) * 0xbf58476d1ce4e5b9ull;
  LngZ = (LngZ ^ (LngZ >> 27)) * 0x94d049bb133111ebull;
  return LngZ ^ (LngZ >> 31);
}

std::uint64_t RotateLeft(std::uint64_t LngValue, int NdxBits) {
  return (LngValue << NdxBits) | (LngValue >> (64 - NdxBits));
}

}  // namespace

void SeedRandom(unsigned int NdxSeed) {
  std::uint64_t LngMix = NdxSeed;
  for (std::uint64_t& LngWord : DyaLngRandomState) LngWord = SplitMix64(&LngMix);
  BlnRandomSeeded = true;
}

std::uint64_t RandomBits() {
  if (!BlnRandomSeeded) SeedRandom(1);
  std::uint64_t* const S = DyaLngRandomState;
  const std::uint64_t LngResult = RotateLeft(S[1] * 5, 7) * 9;
  const std::uint64_t LngShifted = S[1] << 17;
  S[2] ^= S[0];
  S[3] ^= S[1];
  S[1] ^= S[2];
  S[0] ^= S[3];
  S[2] ^= LngShifted;
  S[3] = RotateLeft(S[3], 45);
  return LngResult;
}

int Random() { return static_cast<int>(RandomBits() >> 49); }

std::uint64_t RandomBelow(std::uint64_t LngRange) {
  assert(LngRange >= 1);
  // The high word of a 64 x 64-bit product is uniform over 0..LngRange - 1
  // once the low words below 2^64 mod LngRange, the surplus, are rejected;
  // the modulo is computed only when the low word could be in it.
  unsigned __int128 LngProduct = static_cast<unsigned __int128>(RandomBits()) * LngRange;
  std::uint64_t LngLow = static_cast<std::uint64_t>(LngProduct);
  if (LngLow < LngRange) {
    const std::uint64_t LngSurplus = (0 - LngRange) % LngRange;
    while (LngLow < LngSurplus) {
      LngProduct = static_cast<unsigned __int128>(RandomBits()) * LngRange;
      LngLow = static_cast<std::uint64_t>(LngProduct);
    }
  }
  return static_cast<std::uint64_t>(LngProduct >> 64);
}

}  // namespace Common
