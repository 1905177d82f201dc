#ifndef TESTS_CHANCE_H
#define TESTS_CHANCE_H

// Pearson's chi-square test for the tests of random draws: the statistic of
// observed counts against their expectations, and the chance that a
// uniform draw exceeds it.
//
// A draw that is tested with fixed seeds gives the same counts on every run,
// so its test passes or fails the same way every time. Where the seeds come
// from the system, the test can fail by chance: its limit is set so that a
// sound generator fails it less than once in a million runs.

#include <cmath>
#include <cstddef>
#include <vector>

namespace chance {

// The statistic of DyaCounts against DyaExpected, cell by cell.
inline double ChiSquare(const std::vector<long long>& DyaCounts, const std::vector<double>& DyaExpected) {
  double DblSum = 0.0;
  for (std::size_t Ndx = 0; Ndx < DyaCounts.size(); ++Ndx) {
    const double DblOff = static_cast<double>(DyaCounts[Ndx]) - DyaExpected[Ndx];
    DblSum += DblOff * DblOff / DyaExpected[Ndx];
  }
  return DblSum;
}

// The chance that a chi-square variable of NdxFreedom degrees of freedom
// exceeds DblStatistic: the regularized upper incomplete gamma function
// Q(f/2, x/2), by its series below a + 1 and by its continued fraction
// (modified Lentz) above, both to double precision.
inline double ChiSquareTail(double DblStatistic, int NdxFreedom) {
  const double DblA = NdxFreedom / 2.0;
  const double DblX = DblStatistic / 2.0;
  if (DblX <= 0.0) return 1.0;
  const double DblFront = std::exp(-DblX + DblA * std::log(DblX) - std::lgamma(DblA));
  if (DblX < DblA + 1.0) {
    double DblTerm = 1.0 / DblA;
    double DblSum = DblTerm;
    for (int Ndx = 1; Ndx < 10000 && std::fabs(DblTerm) > std::fabs(DblSum) * 1e-16; ++Ndx) {
      DblTerm *= DblX / (DblA + Ndx);
      DblSum += DblTerm;
    }
    return 1.0 - DblSum * DblFront;
  }
  constexpr double DBL_TINY = 1e-300;
  double DblB = DblX + 1.0 - DblA;
  double DblC = 1.0 / DBL_TINY;
  double DblD = 1.0 / DblB;
  double DblH = DblD;
  for (int Ndx = 1; Ndx < 10000; ++Ndx) {
    const double DblAn = -Ndx * (Ndx - DblA);
    DblB += 2.0;
    DblD = DblAn * DblD + DblB;
    if (std::fabs(DblD) < DBL_TINY) DblD = DBL_TINY;
    DblC = DblB + DblAn / DblC;
    if (std::fabs(DblC) < DBL_TINY) DblC = DBL_TINY;
    DblD = 1.0 / DblD;
    const double DblStep = DblD * DblC;
    DblH *= DblStep;
    if (std::fabs(DblStep - 1.0) < 1e-16) break;
  }
  return DblH * DblFront;
}

// Draws counted into cells, each with the chance that a uniform draw falls
// into it (the chances add up to 1).
struct TTally {
  std::vector<double> DyaDblChances;
  std::vector<long long> DyaCounts;

  void Add(int NdxCell) { ++DyaCounts[static_cast<std::size_t>(NdxCell)]; }
  long long Draws() const {
    long long LngDraws = 0;
    for (const long long LngCount : DyaCounts) LngDraws += LngCount;
    return LngDraws;
  }
  std::vector<double> Expected() const {
    std::vector<double> DyaExpected;
    for (const double DblChance : DyaDblChances) DyaExpected.push_back(DblChance * static_cast<double>(Draws()));
    return DyaExpected;
  }
  // Whether the statistic is near enough to its chi-square law: every cell
  // expects at least five draws.
  bool Testable() const {
    for (const double DblExpected : Expected()) {
      if (DblExpected < 5.0) return false;
    }
    return DyaCounts.size() >= 2;
  }
  double Statistic() const { return ChiSquare(DyaCounts, Expected()); }
  double Tail() const { return ChiSquareTail(Statistic(), static_cast<int>(DyaCounts.size()) - 1); }
};

// The bucket of value NdxValue among NdxValues equally likely ones cut into
// NdxBuckets runs of consecutive values.
inline int BucketOf(long long NdxValue, long long NdxValues, int NdxBuckets) {
  return static_cast<int>(NdxValue * NdxBuckets / NdxValues);
}

// A tally of values from 0 to NdxValues - 1 in NdxBuckets buckets (as
// BucketOf cuts them), each value with chance DblEach, and one more cell, of
// chance 1 - NdxValues * DblEach, for anything else when that is not 0.
inline TTally BucketTally(long long NdxValues, int NdxBuckets, double DblEach) {
  TTally Tally;
  for (int NdxBucket = 0; NdxBucket < NdxBuckets; ++NdxBucket) {
    // The values v with v * B / n == b: from ceil(b n / B) on.
    const long long NdxFrom = (NdxBucket * NdxValues + NdxBuckets - 1) / NdxBuckets;
    const long long NdxTo = ((NdxBucket + 1) * NdxValues + NdxBuckets - 1) / NdxBuckets;
    Tally.DyaDblChances.push_back(static_cast<double>(NdxTo - NdxFrom) * DblEach);
  }
  const double DblRest = 1.0 - static_cast<double>(NdxValues) * DblEach;
  if (DblRest > 1e-12) Tally.DyaDblChances.push_back(DblRest);
  Tally.DyaCounts.assign(Tally.DyaDblChances.size(), 0);
  return Tally;
}

// The rank of an order of 0..m-1 among the m! orders, in lexicographic
// order (its Lehmer code).
inline int RankOfOrder(const std::vector<int>& DyaOrder) {
  int NdxRank = 0;
  for (std::size_t Ndx = 0; Ndx < DyaOrder.size(); ++Ndx) {
    int NdxSmallerAfter = 0;
    for (std::size_t NdxAfter = Ndx + 1; NdxAfter < DyaOrder.size(); ++NdxAfter) {
      if (DyaOrder[NdxAfter] < DyaOrder[Ndx]) ++NdxSmallerAfter;
    }
    NdxRank = NdxRank * static_cast<int>(DyaOrder.size() - Ndx) + NdxSmallerAfter;
  }
  return NdxRank;
}

// A tally of the m! orders of m things, equally likely.
inline TTally OrderTally(int NdxThings) {
  int NdxOrders = 1;
  for (int Ndx = 2; Ndx <= NdxThings; ++Ndx) NdxOrders *= Ndx;
  return BucketTally(NdxOrders, NdxOrders, 1.0 / NdxOrders);
}

// The level below which a tail chance is a finding: 0.1% for counts from
// fixed seeds; for counts from seeds of the system, one in a million shared
// among the NdxTests tests that one run of the test makes.
constexpr double DBL_LEVEL_FIXED = 0.001;
inline double LevelForSystemSeeds(int NdxTests) { return 1e-6 / NdxTests; }

}  // namespace chance

#endif
