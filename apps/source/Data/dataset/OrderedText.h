#ifndef APPS_SOURCE_DATA_DATASET_ORDEREDTEXT_H
#define APPS_SOURCE_DATA_DATASET_ORDEREDTEXT_H

// Text that the dataset tool puts together on several threads, range by
// range, and hands on in order.

#include <algorithm>
#include <atomic>
#include <vector>

#include "Working/Common/Threads.h"
#include "apps/source/Data/dataset/TextBlock.h"

// Items 0 to NdxItems - 1 put together by FunPut(block, first, end) in
// ranges of NdxRange items on NdxThreads threads, each range into a block of
// its own, and handed to FunTake(block) in order, on the caller's thread; at
// most two ranges a thread are held at once. FunPut runs on any thread, for
// ranges side by side. Returns false once FunTake has: nothing more is
// handed on.
template <class TPut, class TTake>
bool PutInOrder(int NdxItems, int NdxRange, int NdxThreads, TPut FunPut, TTake FunTake) {
  struct TRange {
    TTextBlock MbrText;
    std::atomic<bool> MbrBlnDone{false};
  };
  const int NdxRanges = (NdxItems + NdxRange - 1) / NdxRange;
  const int NdxHeld = std::max(1, std::min(NdxRanges, 2 * NdxThreads));
  std::vector<TRange> DyaRanges(static_cast<std::size_t>(NdxHeld));
  Common::TWorkers Workers(NdxThreads);
  auto Post = [&](int NdxAt) {
    TRange& Range = DyaRanges[static_cast<std::size_t>(NdxAt % NdxHeld)];
    Range.MbrText.Clear();
    Range.MbrBlnDone.store(false, std::memory_order_relaxed);
    const int NdxFirst = NdxAt * NdxRange;
    const int NdxEnd = std::min(NdxItems, NdxFirst + NdxRange);
    Workers.Post([&FunPut, &Range, NdxFirst, NdxEnd] {
      FunPut(Range.MbrText, NdxFirst, NdxEnd);
      Range.MbrBlnDone.store(true, std::memory_order_release);
    });
  };
  for (int NdxAt = 0; NdxAt < NdxHeld && NdxAt < NdxRanges; ++NdxAt) Post(NdxAt);
  for (int NdxAt = 0; NdxAt < NdxRanges; ++NdxAt) {
    TRange& Range = DyaRanges[static_cast<std::size_t>(NdxAt % NdxHeld)];
    Workers.HelpUntil([&] { return Range.MbrBlnDone.load(std::memory_order_acquire); });
    if (!FunTake(static_cast<const TTextBlock&>(Range.MbrText))) return false;
    if (NdxAt + NdxHeld < NdxRanges) Post(NdxAt + NdxHeld);
  }
  return true;
}

#endif
