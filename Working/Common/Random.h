#ifndef WORKING_COMMON_RANDOM_H
#define WORKING_COMMON_RANDOM_H

#include <cstdint>

namespace Common {

// The library's pseudo-random generator: one process-wide stream of draws.
// It is the library's own so that a seed gives the same sequence on every
// platform and compiler (the C library's rand differs between them and does
// not keep to 0..32767). Only a stream nobody seeded looks at rand, once, for
// its state (see SeedRandom).
//
// The stream is xoshiro256** (Blackman and Vigna), whose 256 bits of state
// are made from the seed by SplitMix64: every seed, 0, 1, 2 and so on as
// well as any other, starts from a well-mixed state, so that runs with
// consecutive seeds draw as independently as runs with seeds far apart.
// Not thread-safe; the system draws on one thread.

// Largest value Random() returns.
constexpr int RANDOM_MAX = 32767;

// Restarts the stream from NdxSeed. Until the first call, the stream takes
// its state from the C library's generator (a few values of rand, as the
// caller's srand seeded it) at its first draw, and runs on its own from then
// on: a later srand changes nothing, a call of SeedRandom restarts it.
void SeedRandom(unsigned int NdxSeed);

// Returns the next 64 bits of the stream, every value equally likely.
std::uint64_t RandomBits();

// Returns the next draw, from 0 to RANDOM_MAX inclusive: the top 15 bits of
// one RandomBits().
int Random();

// Returns a value drawn uniformly from 0 to LngRange - 1 (LngRange must be at
// least 1), without bias: Lemire's multiply-and-reject method, which takes
// one RandomBits() and, with a chance of less than LngRange / 2^64, a few
// more.
std::uint64_t RandomBelow(std::uint64_t LngRange);

}  // namespace Common

#endif
