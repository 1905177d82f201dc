// Mixes two tiny classes in memory through the installed headers and library.
#include <memory>

#include "Working/Common/Random.h"
#include "Working/DataObject/Data.h"
#include "Working/DataTools/DataManip/DataManip.h"

int main() {
  std::unique_ptr<Data> PtrDatFirst(new Data(2, 1, 0, false));
  std::unique_ptr<Data> PtrDatSecond(new Data(3, 1, 0, false));
  for (double DblValue : {1.0, 2.0}) PtrDatFirst->AppendRow(&DblValue, nullptr, nullptr);
  for (double DblValue : {3.0, 4.0, 5.0}) PtrDatSecond->AppendRow(&DblValue, nullptr, nullptr);
  Data* DyaPtrDatClasses[2] = {PtrDatFirst.get(), PtrDatSecond.get()};
  const int DyaNdxRows[2] = {1, 2};
  Common::SeedRandom(1);
  Data* PtrDatMixed = nullptr;
  TDataManip::Blendrows(&PtrDatMixed, 2, DyaPtrDatClasses, DyaNdxRows);
  std::unique_ptr<Data> PtrDatResult(PtrDatMixed);
  return PtrDatResult->MbrNdxRows == 3 ? 0 : 1;
}
