#ifndef WORKING_COMMON_RANDOM_H
#define WORKING_COMMON_RANDOM_H

namespace Common {

// The library's pseudo-random generator: one process-wide stream of 15-bit
// draws. It is the library's own so that a seed gives the same sequence on
// every platform and compiler (the C library's rand differs between them and
// does not keep to 0..32767). Not thread-safe; the system runs on one thread.

// Largest value Random() returns.
constexpr int RANDOM_MAX = 32767;

// Restarts the sequence from NdxSeed. Without a call, the sequence starts as
// if seeded with 1.
void SeedRandom(unsigned int NdxSeed);

// Returns the next draw, from 0 to RANDOM_MAX inclusive.
int Random();

}  // namespace Common

#endif
