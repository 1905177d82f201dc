#include "Working/Common/Random.h"

#include <cassert>
#include <cstdlib>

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

// Four consecutive SplitMix64 values, never all zero: SplitMix64 maps its
// counters one to one, and only one of them to zero.
void StateFromSeed(std::uint64_t LngSeed) {
  std::uint64_t LngMix = LngSeed;
  for (std::uint64_t& LngWord : DyaLngRandomState) LngWord = SplitMix64(&LngMix);
  BlnRandomSeeded = true;
}

// The state of a stream that nobody seeded, taken from the C library's
// generator. A program that uses the library without seeding it may still
// seed the C library's generator with srand, as it would for a library that
// draws from rand; its srand seed then decides the draws here too (srand(1)
// and srand(2) shuffle differently, the same seed the same), and an
// unseeded C library starts as srand(1) does. The C library's values are
// only mixed into this seed; no draw of the stream ever comes from rand, whose
// range and sequence differ between platforms. A seed given to SeedRandom,
// as the tools always give one, never looks at rand.
void StateFromCLibrary() {
  constexpr int NDX_C_VALUES = 4;
  std::uint64_t LngSeed = 0;
  for (int Ndx = 0; Ndx < NDX_C_VALUES; ++Ndx) {
    LngSeed ^= static_cast<std::uint64_t>(static_cast<unsigned int>(std::rand()));
    LngSeed = SplitMix64(&LngSeed);
  }
  StateFromSeed(LngSeed);
}

}  // namespace

void SeedRandom(unsigned int NdxSeed) { StateFromSeed(NdxSeed); }

std::uint64_t RandomBits() {
  if (!BlnRandomSeeded) StateFromCLibrary();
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
