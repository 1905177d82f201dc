// The dataset tool's import and export in-process on arbitrary CSV bytes,
// with the round trip as the property: every run ends with status 0 or 1,
// never a crash, leak or hang; a failed import writes nothing; and a CSV
// imported and exported gives back, cell for cell, the numbers of its rows
// (each as the writer writes the value the cell reads as, every digit it
// needs kept) and the class values of its label column. Each input is
// imported twice, without a header, its cells between commas: every column
// an input, and the first column the label; and with the first column the
// label by three threads, in pieces a few bytes long, which give the status,
// messages and files of one thread.

// Fuzz: max_len=4096 seeds=fuzz/corpus/Csv

#include <fcntl.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <algorithm>
#include <iterator>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "Working/FileHandler/FileTools.h"
#include "apps/source/Data/dataset/ByteInput.h"
#include "apps/source/Data/dataset/ClassNames.h"
#include "apps/source/Data/dataset/CsvColumns.h"
#include "apps/source/Data/dataset/CsvReader.h"
#include "apps/source/Data/dataset/ParallelCsv.h"
#include "apps/source/Data/dataset/dataset.h"
#include "fuzz/FuzzSupport.h"
#include "Working/FileHandler/WrittenNumbers.h"

namespace {

std::filesystem::path PthScratch;

int Dataset(std::vector<std::string> DyaWords) {
  DyaWords.insert(DyaWords.begin(), "dataset");
  std::vector<char*> DyaArgv;
  for (std::string& StrWord : DyaWords) DyaArgv.push_back(StrWord.data());
  DyaArgv.push_back(nullptr);
  const int IntStatus = DatasetMain(static_cast<int>(DyaWords.size()), DyaArgv.data());
  if (IntStatus != 0 && IntStatus != 1) std::abort();
  return IntStatus;
}

// The records of a CSV file, each cell's text trimmed; false when the
// file does not read as CSV.
bool Records(const char* StrFile, std::vector<std::vector<std::string>>* PtrDyaRecords) {
  int IntReason = 0;
  std::unique_ptr<TByteInput> PtrInput = OpenByteInput(StrFile, &IntReason);
  if (PtrInput == nullptr) return false;
  TCsvReader Reader(PtrInput.get());
  int IntRead = 0;
  while ((IntRead = Reader.Next()) == TCsvReader::CSV_RECORD) {
    std::vector<std::string> DyaCells;
    for (const TCsvField& Field : Reader.Fields()) DyaCells.emplace_back(TrimmedCell(Field));
    PtrDyaRecords->push_back(DyaCells);
  }
  return IntRead == TCsvReader::CSV_END;
}

// What export writes for the number a cell reads as, or "" for no number:
// its exact text, but for the normal values below 2^-863, which rows in
// written form keep in 15 digits.
std::string Rewritten(const std::string& StrCell) {
  double DblValue = 0;
  if (!TWrittenNumbers::Parse(StrCell.data(), static_cast<int>(StrCell.size()), &DblValue)) return "";
  char DyaChrOut[TWrittenNumbers::NDX_NUMBER_TEXT];
  const double DblMagnitude = std::fabs(DblValue);
  const bool BlnFifteen = DblMagnitude >= DBL_MIN && DblMagnitude < std::ldexp(1.0, -863);
  return std::string(DyaChrOut, static_cast<std::size_t>(BlnFifteen ? TWrittenNumbers::Format(DblValue, DyaChrOut)
                                                                     : TWrittenNumbers::FormatExact(DblValue, DyaChrOut)));
}

// The exported rows (header dropped) are the records given, numbers
// rewritten, the label (when given) last.
void ExpectRows(const char* StrExported, const std::vector<std::vector<std::string>>& DyaRecords, bool BlnLabelFirst) {
  std::vector<std::vector<std::string>> DyaBack;
  if (!Records(StrExported, &DyaBack) || DyaBack.size() != DyaRecords.size() + 1) std::abort();
  for (std::size_t NdxRow = 0; NdxRow < DyaRecords.size(); ++NdxRow) {
    const std::vector<std::string>& DyaCells = DyaRecords[NdxRow];
    std::vector<std::string> DyaWanted;
    for (std::size_t NdxCell = BlnLabelFirst ? 1 : 0; NdxCell < DyaCells.size(); ++NdxCell) {
      DyaWanted.push_back(Rewritten(DyaCells[NdxCell]));
    }
    if (BlnLabelFirst) DyaWanted.push_back(DyaCells[0]);
    if (DyaBack[NdxRow + 1] != DyaWanted) std::abort();
  }
}

// A run of the tool with its standard error in a file: the status, then
// what it wrote there.
std::string RunTold(const std::vector<std::string>& DyaWords) {
  std::fflush(stderr);
  const int IntSaved = dup(2);
  const int IntFile = open("told.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(IntFile, 2);
  close(IntFile);
  const int IntStatus = Dataset(DyaWords);
  std::fflush(stderr);
  dup2(IntSaved, 2);
  close(IntSaved);
  return std::to_string(IntStatus) + "\n" + FuzzSupport::ReadFile("told.txt");
}

// The files of a folder, names and bytes, in order of name.
std::string FolderText(const char* StrFolder) {
  std::map<std::string, std::string> MapFiles;
  if (!std::filesystem::exists(StrFolder)) return "none";
  for (const auto& Entry : std::filesystem::directory_iterator(StrFolder)) {
    MapFiles[Entry.path().filename().string()] = FuzzSupport::ReadFile(Entry.path().string().c_str());
  }
  std::string StrText;
  for (const auto& [StrName, StrBytes] : MapFiles) StrText += StrName + ":\n" + StrBytes;
  return StrText;
}

// An import by one thread and by three, in pieces a few bytes long chosen
// by the input's size, comes to the same.
void CheckThreads(std::size_t NdxSize, bool BlnSkip) {
  SetCsvPieceSizes(1 + NdxSize % 37, 16 + NdxSize % 101);
  std::vector<std::string> DyaWords{"import", "--threads", "1", "--no-header", "--label", "1", "data.csv", "one"};
  if (BlnSkip) DyaWords.insert(DyaWords.begin() + 1, "--skip-invalid");
  // The table read with blanks between cells, or with decimal commas, now
  // and then: the pieces read it by the same rules.
  if (NdxSize % 3 == 1) DyaWords.insert(DyaWords.begin() + 1, {"--delimiter", "space"});
  if (NdxSize % 3 == 2) DyaWords.insert(DyaWords.begin() + 1, {"--decimal", ",", "--allow-infinite"});
  const std::size_t NdxCount = static_cast<std::size_t>(std::find(DyaWords.begin(), DyaWords.end(), "--threads") - DyaWords.begin()) + 1;
  const std::string StrOne = RunTold(DyaWords) + FolderText("one");
  DyaWords[NdxCount] = "3";
  DyaWords.back() = "three";
  const std::string StrThree = RunTold(DyaWords) + FolderText("three");
  SetCsvPieceSizes(0, 0);
  if (StrThree != StrOne) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  PthScratch = FuzzSupport::EnterScratchFolder("csv");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* PtrData, std::size_t NdxSize) {
  for (const auto& Entry : std::filesystem::directory_iterator(PthScratch)) std::filesystem::remove_all(Entry.path());
  {
    std::ofstream Out("data.csv", std::ios::binary | std::ios::trunc);
    Out.write(reinterpret_cast<const char*>(PtrData), static_cast<std::streamsize>(NdxSize));
  }
  std::vector<std::vector<std::string>> DyaRecords;
  const bool BlnReadable = Records("data.csv", &DyaRecords);
  CheckThreads(NdxSize, NdxSize % 2 == 1);

  // Every column an input, named so: a column of text is not left out.
  const std::string StrColumns = std::to_string(DyaRecords.empty() ? 1 : DyaRecords[0].size());
  if (Dataset({"import", "--no-header", "--delimiter", ",", "--inputs", "1-" + StrColumns, "data.csv", "set.dat"}) == 0) {
    if (!BlnReadable || Dataset({"export", "set.dat", "back.csv"}) != 0) std::abort();
    ExpectRows("back.csv", DyaRecords, false);
  } else if (std::filesystem::exists("set.dat")) {
    std::abort();
  }

  // The first column the label: one class file per value.
  std::vector<std::string> DyaLabelled = {"import", "--no-header", "--delimiter", ",", "--label", "1"};
  if (StrColumns != "1") {
    DyaLabelled.push_back("--inputs");
    DyaLabelled.push_back("2-" + StrColumns);
  }
  DyaLabelled.push_back("data.csv");
  DyaLabelled.push_back("classes");
  if (Dataset(DyaLabelled) == 0) {
    if (!BlnReadable) std::abort();
    std::map<std::string, std::vector<std::vector<std::string>>> MapClasses;
    for (const std::vector<std::string>& DyaCells : DyaRecords) MapClasses[DyaCells[0]].push_back(DyaCells);
    const auto NdxFiles = static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("classes"),
                                                                 std::filesystem::directory_iterator()));
    if (NdxFiles != MapClasses.size()) std::abort();
    for (const auto& [StrValue, DyaRows] : MapClasses) {
      const std::string StrFile = "classes/" + ClassNameOf(StrValue) + ".dat";
      if (Dataset({"export", StrFile, "class.csv"}) != 0) std::abort();
      ExpectRows("class.csv", DyaRows, true);
    }
  } else if (std::filesystem::exists("classes")) {
    std::abort();
  }
  return 0;
}
