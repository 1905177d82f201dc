// Saves a labelled table to the file named by its argument and loads it
// back, through the library target of a blendrows built as a subproject
// (the loader pulls in the decompressing input, and with it zlib and libzstd).
#include <memory>

#include "Working/DataObject/Data.h"
#include "Working/FileHandler/FileTools.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  Data DatTable(2, 1, 0, true);
  const double DyaRows[2][2] = {{1.5, 2.0}, {-3.25, 4.0}};
  for (const auto& DyaRow : DyaRows) {
    const TLabelList LstLabels("class", DyaRow[1]);
    DatTable.AppendRow(&DyaRow[0], nullptr, &LstLabels);
  }
  FileTools Files;
  if (Files.SaveDataSet(argv[1], &DatTable, nullptr, nullptr) != SUCCESS) return 1;
  Data* PtrDatLoaded = nullptr;
  const int IntStatus = Files.LoadDataSet(argv[1], &PtrDatLoaded);
  const std::unique_ptr<Data> PtrDatOwned(PtrDatLoaded);
  if (IntStatus != SUCCESS || PtrDatLoaded == nullptr || PtrDatLoaded->MbrNdxDataRows != 2) return 1;
  double DblValue = 0.0;
  PtrDatLoaded->GetInputDatum(1, 0, &DblValue);
  return DblValue == -3.25 && PtrDatLoaded->MbrDyaLabelLists[1].MbrDyaLabels[0].MbrDblValue == 4.0 ? 0 : 1;
}
