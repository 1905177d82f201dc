// The blendrows tool's whole run on arbitrary command lines, in-process: the
// input's bytes, split at zero bytes, are the words after the tool's name.
// The run happens in a scratch folder holding a few class files (a valid
// numeric class "a", a valid labelled class "b", a class with a generated
// half "g" and a malformed one "m"), so that short words name real files.
// Every run must end with status 0 or 1, never crash, leak or hang; a run
// that ends with 1 leaves the class files and an existing destination as
// they were and no stray file behind.

// Fuzz: max_len=512 seeds=fuzz/corpus/CommandLine

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "apps/source/Data/blendrows/blendrows.h"
#include "fuzz/FuzzSupport.h"

namespace {

constexpr std::size_t NDX_MAX_WORDS = 64;

const std::map<std::string, std::string> MAP_CLASSES = {
    {"a",
     "[DataSet]\n[Rows = 3]\n[Inputs = 2]\n[ExpectedOutputs = 1]\n[Data]\n"
     "1 2  0\n3 4  0\n5 6  0\n[~Data]\n[~DataSet]\n"},
    {"b",
     "[FormatVersion = 1.0]\n[DataSet]\n[Rows = 4]\n[Inputs = 2]\n[ExpectedOutputs = Labels]\n"
     "[Data]\n7 8 [x] 9 10 [y=0.5] 11 12 [x y] 13 14 []\n[~Data]\n[~DataSet]\n"},
    {"c",
     "[DataSet]\n[Rows = 2]\n[Inputs = 2]\n[ExpectedOutputs = 1]\n[Data]\n"
     "-1 -2  1\n-3 -4  1\n[~Data]\n[~DataSet]\n"},
    {"g",
     "[DataSet]\n[Rows = 1]\n[Inputs = 2]\n[ExpectedOutputs = 1]\n[GeneratedOutputs = 1]\n"
     "[Error = 1]\n[Data]\n1 2 3 4 5\n[~Data]\n[~DataSet]\n"},
    {"m", "[DataSet]\n[Rows = 2]\n[Inputs = 2]\n[Data]\n1 2 x\n"},
    {"out", "precious\n"},
};

std::filesystem::path PthScratch;
// The folder as every run finds it: the fixtures and the empty folder "dir".
std::map<std::string, std::string> MapFixtures;

void WriteFixtures() {
  for (const auto& [StrName, StrText] : MAP_CLASSES) {
    std::ofstream Out(PthScratch / StrName, std::ios::binary | std::ios::trunc);
    Out << StrText;
  }
}

std::map<std::string, std::string> Snapshot() {
  std::map<std::string, std::string> MapFiles;
  for (const auto& Entry : std::filesystem::directory_iterator(PthScratch)) {
    if (Entry.is_regular_file()) MapFiles[Entry.path().filename().string()] = FuzzSupport::ReadFile(Entry.path().c_str());
    else MapFiles[Entry.path().filename().string()] = "<not a file>";
  }
  return MapFiles;
}

// Removes everything but the fixtures and rewrites them.
void Restore() {
  for (const auto& Entry : std::filesystem::directory_iterator(PthScratch)) {
    const std::string StrName = Entry.path().filename().string();
    if (MAP_CLASSES.count(StrName) == 0 && StrName != "dir") std::filesystem::remove_all(Entry.path());
  }
  WriteFixtures();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // "-" on a command line is standard input or output, which the tool reads
  // and writes by descriptor: an empty input and a sink.
  PthScratch = FuzzSupport::EnterScratchFolder("cli");
  std::filesystem::create_directory(PthScratch / "dir");
  WriteFixtures();
  MapFixtures = Snapshot();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* PtrData, std::size_t NdxSize) {
  // The words. A "/" would let a destination reach outside the scratch
  // folder, so it becomes "_": every name stays inside it.
  std::vector<std::string> DyaWords{"blendrows"};
  std::string StrWord;
  for (std::size_t NdxByte = 0; NdxByte <= NdxSize; ++NdxByte) {
    if (NdxByte == NdxSize || PtrData[NdxByte] == 0) {
      DyaWords.push_back(StrWord);
      StrWord.clear();
      if (DyaWords.size() > NDX_MAX_WORDS) break;
      continue;
    }
    StrWord += PtrData[NdxByte] == '/' ? '_' : static_cast<char>(PtrData[NdxByte]);
  }
  // With --oversample a count may go beyond its class's rows, and a mix of
  // hundreds of millions of rows is a true request that takes gigabytes and
  // minutes: counts stay below 100,000 (five digits), so that every run is
  // small; a larger one ends in the tool's "out of memory" where memory is
  // short (BlendrowsToolTest.RunningOutOfMemoryIsReported).
  const bool BlnOversample = std::find(DyaWords.begin(), DyaWords.end(), "--oversample") != DyaWords.end();
  for (const std::string& StrText : DyaWords) {
    if (!BlnOversample) break;
    std::size_t NdxDigits = 0;
    for (const char ChrByte : StrText) {
      NdxDigits = ChrByte >= '0' && ChrByte <= '9' ? NdxDigits + 1 : 0;
      if (NdxDigits > 5) return 0;
    }
  }
  std::vector<char*> DyaArgv;
  for (std::string& StrText : DyaWords) DyaArgv.push_back(StrText.data());
  DyaArgv.push_back(nullptr);

  const int IntStatus = BlendrowsMain(static_cast<int>(DyaWords.size()), DyaArgv.data());
  assert(IntStatus == 0 || IntStatus == 1);
  if (IntStatus == 1) {
    // A failed run changes nothing in the folder.
    assert(Snapshot() == MapFixtures);
  }
  Restore();
  return 0;
}
