#include "Working/Common/Random.h"

#include <cstdint>

namespace Common {

namespace {

// A 32-bit linear congruential generator whose upper bits give the draw; all
// arithmetic is unsigned and fixed-width, so the sequence is the same
// everywhere.
std::uint32_t NdxRandomState = 1;

}  // namespace

void SeedRandom(unsigned int NdxSeed) { NdxRandomState = static_cast<std::uint32_t>(NdxSeed); }

int Random() {
  NdxRandomState = NdxRandomState * 1103515245u + 12345u;
  return static_cast<int>((NdxRandomState >> 16) & 0x7FFFu);
}

}  // namespace Common
