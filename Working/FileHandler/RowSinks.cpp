// What the row sinks share beyond their headers: the room of tables that
// grow with the rows read, and the check of the slots of rows placed from
// several threads.

#include "Working/FileHandler/RowSinks.h"

#include <algorithm>
#include <vector>

namespace FileHandler {

int GrownRoom(int NdxCapacity, int NdxEnd, int NdxRows) {
  long long LngRoom = NdxCapacity;
  while (LngRoom < NdxEnd && LngRoom < NdxRows) {
    LngRoom = std::min<long long>(std::max<long long>(2 * LngRoom, NDX_FIRST_GROWN_SLOTS), NdxRows);
  }
  return static_cast<int>(LngRoom);
}

bool DistinctSlots(const int* DyaNdxSlots, int NdxRows, int NdxSlots) {
  std::vector<bool> DyaBlnTaken(static_cast<std::size_t>(std::max(NdxSlots, 0)), false);
  for (int NdxRow = 0; NdxRow < NdxRows; ++NdxRow) {
    const int NdxSlot = DyaNdxSlots[NdxRow];
    if (NdxSlot < 0) continue;
    if (NdxSlot >= NdxSlots || DyaBlnTaken[static_cast<std::size_t>(NdxSlot)]) return false;
    DyaBlnTaken[static_cast<std::size_t>(NdxSlot)] = true;
  }
  return true;
}

}  // namespace FileHandler
