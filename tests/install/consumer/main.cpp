// Mixes two tiny classes in memory through the installed headers and library,
// and writes the mix through the data-set writer.
#include <memory>
#include <string>

#include "Working/Common/Random.h"
#include "Working/DataObject/Data.h"
#include "Working/DataTools/DataManip/DataManip.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/FileHandler/RowWriter.h"

namespace {

// The context must point to a std::string. Each piece is appended by its byte count, so it needs
// no terminating zero.
int Gather(void* PtrContext, const char* PtrBytes, int NdxBytes) {
  static_cast<std::string*>(PtrContext)->append(PtrBytes, static_cast<std::size_t>(NdxBytes));
  return 0;
}

}  // namespace

int main() {
  std::unique_ptr<Data> PtrDatFirst(new Data(2, 1, 0, false));
  std::unique_ptr<Data> PtrDatSecond(new Data(3, 1, 0, false));
  // Each row is a single input, so the address of one double serves as the whole row.
  for (double DblValue : {1.0, 2.0}) PtrDatFirst->AppendRow(&DblValue, nullptr, nullptr);
  for (double DblValue : {3.0, 4.0, 5.0}) PtrDatSecond->AppendRow(&DblValue, nullptr, nullptr);
  // These pointers are only borrowed; the unique_ptrs above still own both classes.
  Data* DyaPtrDatClasses[2] = {PtrDatFirst.get(), PtrDatSecond.get()};
  const int DyaNdxRows[2] = {1, 2};
  Common::SeedRandom(1);
  Data* PtrDatMixed = nullptr;
  TDataManip::Blendrows(&PtrDatMixed, 2, DyaPtrDatClasses, DyaNdxRows);
  // Takes ownership of the mix, so either return below frees it.
  std::unique_ptr<Data> PtrDatResult(PtrDatMixed);
  FileTools Files;
  std::string StrFile;
  if (TRowWriter::SaveDataSet(&Gather, &StrFile, PtrDatResult.get(), nullptr, nullptr) != SUCCESS) return 1;
  // 1 + 2 rows asked for make 3, which both the object and the gathered text must show for exit
  // status 0; which rows were picked is not checked.
  return PtrDatResult->MbrNdxRows == 3 && StrFile.find("[Rows = 3]") != std::string::npos ? 0 : 1;
}
