// Microbenchmarks of the library's hot paths on class data sets made by
// ClassFile.h: tokenizing and loading files (bytes/s), writing them
// (rows/s), shuffling and mixing classes in memory (rows/s).
//
// The files live in a temporary folder made at the first file benchmark and
// removed at exit. Run for example
//   build/dev/benchmarks/blendrows_benchmarks --benchmark_filter=Load
// Timings belong here, never in the unit tests.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Working/Common/Random.h"
#include "Working/DataObject/Data.h"
#include "Working/DataTools/DataManip/DataManip.h"
#include "Working/FileHandler/FileTools.h"
#include "benchmarks/ClassFile.h"

namespace {

// Rows of the files read and written: about 19 MB of the default shape.
constexpr int NDX_FILE_ROWS = 100000;

TClassShape ShapeOf(int NdxRows, bool BlnLabelled) {
  TClassShape Shape;
  Shape.NdxRows = NdxRows;
  if (BlnLabelled) Shape.DyaStrLabels = {"benign", "score"};
  return Shape;
}

// The temporary folder and the files and data sets made so far, each made
// once per process.
class TWorkshop {
 public:
  static TWorkshop& Get() {
    static TWorkshop Workshop;
    return Workshop;
  }

  // A class file of NdxRows rows (seed 1), or "" with *PtrStrError set.
  std::string File(int NdxRows, bool BlnLabelled, std::string* PtrStrError) {
    const std::string StrKey = std::to_string(NdxRows) + (BlnLabelled ? "-labelled" : "");
    auto Found = MbrDyaStrFiles.find(StrKey);
    if (Found != MbrDyaStrFiles.end()) return Found->second;
    if (MbrStrFolder.empty() && !MakeFolder(PtrStrError)) return "";
    const std::string StrFileName = MbrStrFolder + "/class-" + StrKey + ".dat";
    if (!WriteClassFile(StrFileName.c_str(), ShapeOf(NdxRows, BlnLabelled), 1, PtrStrError)) return "";
    MbrDyaStrFiles[StrKey] = StrFileName;
    return StrFileName;
  }

  // A name for a file to write in the folder, or "" with *PtrStrError set.
  std::string OutputFile(std::string* PtrStrError) {
    if (MbrStrFolder.empty() && !MakeFolder(PtrStrError)) return "";
    return MbrStrFolder + "/written.dat";
  }

  // The rows of class NdxSeed in memory; the workshop keeps it.
  Data* Class(int NdxRows, unsigned NdxSeed) {
    std::unique_ptr<Data>& PtrDatClass = MbrDyaPtrDatClasses[{NdxRows, NdxSeed}];
    if (!PtrDatClass) PtrDatClass.reset(MakeClassData(ShapeOf(NdxRows, false), NdxSeed));
    return PtrDatClass.get();
  }

  ~TWorkshop() {
    if (MbrStrFolder.empty()) return;
    std::error_code ErrIgnored;
    std::filesystem::remove_all(MbrStrFolder, ErrIgnored);
  }

 private:
  bool MakeFolder(std::string* PtrStrError) {
    std::string StrTemplate = (std::filesystem::temp_directory_path() / "blendrows-bench-XXXXXX").string();
    if (mkdtemp(StrTemplate.data()) == nullptr) {
      *PtrStrError = "cannot make a temporary folder " + StrTemplate;
      return false;
    }
    MbrStrFolder = StrTemplate;
    return true;
  }

  std::string MbrStrFolder;
  std::map<std::string, std::string> MbrDyaStrFiles;
  std::map<std::pair<int, unsigned>, std::unique_ptr<Data>> MbrDyaPtrDatClasses;
};

std::int64_t FileBytes(const std::string& StrFileName) {
  std::error_code ErrIgnored;
  return static_cast<std::int64_t>(std::filesystem::file_size(StrFileName, ErrIgnored));
}

// Every token of a class file through FileTools::GetToken on a file stream.
void BM_GetToken(benchmark::State& State) {
  std::string StrError;
  const std::string StrFileName = TWorkshop::Get().File(static_cast<int>(State.range(0)), false, &StrError);
  if (StrFileName.empty()) {
    State.SkipWithError(StrError.c_str());
    return;
  }
  FileTools Files;
  std::int64_t LngTokens = 0;
  for (auto _ : State) {
    std::ifstream In(StrFileName, std::ios::binary);
    for (;;) {
      const std::unique_ptr<char[]> StrToken(Files.GetToken(In));
      if (StrToken[0] == '\0') break;
      ++LngTokens;
    }
  }
  State.SetBytesProcessed(FileBytes(StrFileName) * State.iterations());
  State.SetItemsProcessed(LngTokens);
  State.counters["tokens"] = static_cast<double>(LngTokens) / static_cast<double>(State.iterations());
}
BENCHMARK(BM_GetToken)->Arg(NDX_FILE_ROWS)->Unit(benchmark::kMillisecond);

// Times FunRead (true when it succeeds) on the class file of the arguments
// (rows, labelled: one label list a row in place of the outputs), in bytes
// and rows of the file.
template <class TRead>
void TimeClassFileRead(benchmark::State& State, const char* StrFailed, TRead FunRead) {
  std::string StrError;
  const int NdxRows = static_cast<int>(State.range(0));
  const std::string StrFileName = TWorkshop::Get().File(NdxRows, State.range(1) != 0, &StrError);
  if (StrFileName.empty()) {
    State.SkipWithError(StrError.c_str());
    return;
  }
  for (auto _ : State) {
    if (!FunRead(StrFileName.c_str())) {
      State.SkipWithError(StrFailed);
      break;
    }
  }
  State.SetBytesProcessed(FileBytes(StrFileName) * State.iterations());
  State.SetItemsProcessed(static_cast<std::int64_t>(NdxRows) * State.iterations());
}

// The plain and the labelled class file.
void ClassFileArgs(benchmark::internal::Benchmark* PtrBenchmark) {
  PtrBenchmark->ArgNames({"rows", "labelled"})
      ->Args({NDX_FILE_ROWS, 0})
      ->Args({NDX_FILE_ROWS, 1})
      ->Unit(benchmark::kMillisecond);
}

// FileTools::LoadDataSet of a whole class file.
void BM_LoadDataSet(benchmark::State& State) {
  FileTools Files;
  TimeClassFileRead(State, "LoadDataSet failed", [&Files](const char* StrFileName) {
    Data* PtrDatLoaded = nullptr;
    const int NdxStatus = Files.LoadDataSet(StrFileName, &PtrDatLoaded);
    delete PtrDatLoaded;
    return NdxStatus == SUCCESS;
  });
}
BENCHMARK(BM_LoadDataSet)->Apply(ClassFileArgs);

// FileTools::LoadDataSetRows of a whole class file with a planner that keeps
// no row: every number is read and checked, none is made into a value, as
// for the rows a mix does not draw.
void BM_CheckDataSet(benchmark::State& State) {
  FileTools Files;
  TimeClassFileRead(State, "LoadDataSetRows failed", [&Files](const char* StrFileName) {
    return Files.LoadDataSetRows(StrFileName, [](void*, FileTools::TRowSelection*) {}, nullptr) == SUCCESS;
  });
}
BENCHMARK(BM_CheckDataSet)->Apply(ClassFileArgs);

// FileTools::SaveDataSet of a class data set, replacing the same file.
void BM_SaveDataSet(benchmark::State& State) {
  std::string StrError;
  const std::string StrFileName = TWorkshop::Get().OutputFile(&StrError);
  if (StrFileName.empty()) {
    State.SkipWithError(StrError.c_str());
    return;
  }
  const int NdxRows = static_cast<int>(State.range(0));
  Data* PtrDatClass = TWorkshop::Get().Class(NdxRows, 1);
  FileTools Files;
  for (auto _ : State) {
    if (Files.SaveDataSet(StrFileName.c_str(), PtrDatClass, nullptr, nullptr) != SUCCESS) {
      State.SkipWithError("SaveDataSet failed");
      break;
    }
  }
  State.SetBytesProcessed(FileBytes(StrFileName) * State.iterations());
  State.SetItemsProcessed(static_cast<std::int64_t>(NdxRows) * State.iterations());
}
BENCHMARK(BM_SaveDataSet)->Arg(NDX_FILE_ROWS)->Unit(benchmark::kMillisecond);

// TDataManip::Shuffle of one class in memory.
void BM_Shuffle(benchmark::State& State) {
  const int NdxRows = static_cast<int>(State.range(0));
  Data* PtrDatClass = TWorkshop::Get().Class(NdxRows, 1);
  Common::SeedRandom(1);
  for (auto _ : State) {
    Data* PtrDatShuffled = nullptr;
    TDataManip::Shuffle(PtrDatClass, &PtrDatShuffled);
    delete PtrDatShuffled;
  }
  State.SetItemsProcessed(static_cast<std::int64_t>(NdxRows) * State.iterations());
}
BENCHMARK(BM_Shuffle)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// TDataManip::Blendrows of two classes of Arg rows each, drawing half of
// each. Rows counted: the rows of both classes, all of which are shuffled.
void BM_Blendrows(benchmark::State& State) {
  const int NdxRows = static_cast<int>(State.range(0));
  Data* DyaPtrDatClasses[2] = {TWorkshop::Get().Class(NdxRows, 1), TWorkshop::Get().Class(NdxRows, 2)};
  const int DyaNdxDrawn[2] = {NdxRows / 2, NdxRows / 2};
  Common::SeedRandom(1);
  for (auto _ : State) {
    Data* PtrDatMixed = nullptr;
    TDataManip::Blendrows(&PtrDatMixed, 2, DyaPtrDatClasses, DyaNdxDrawn);
    delete PtrDatMixed;
  }
  State.SetItemsProcessed(2 * static_cast<std::int64_t>(NdxRows) * State.iterations());
}
BENCHMARK(BM_Blendrows)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
