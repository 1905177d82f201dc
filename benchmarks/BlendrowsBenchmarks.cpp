// Microbenchmarks of the library's hot paths on class data sets made by
// ClassFile.h: tokenizing and loading files (bytes/s), also into rows in
// written form, writing them (rows/s), also from rows in written form, the
// number kernels alone on the numbers of a data block (bytes/s), shuffling
// and mixing classes in memory (rows/s).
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
#include <iterator>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "Working/Common/Random.h"
#include "Working/DataObject/Data.h"
#include "Working/DataTools/DataManip/DataManip.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/FileHandler/NumberScan.h"
#include "benchmarks/ClassFile.h"
#include "tests/FileHandler/NamedLoads.h"
#include "Working/FileHandler/RowWriter.h"
#include "Working/FileHandler/WrittenRows.h"
#include "Working/FileHandler/RowSelection.h"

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
    const int IntStatus = Files.LoadDataSet(StrFileName, &PtrDatLoaded);
    delete PtrDatLoaded;
    return IntStatus == SUCCESS;
  });
}
BENCHMARK(BM_LoadDataSet)->Apply(ClassFileArgs);

// TDataSetLoader::LoadRows of a whole class file with a planner that keeps
// no row: every number is read and checked, none is made into a value, as
// for the rows a mix does not draw.
void BM_CheckDataSet(benchmark::State& State) {
  FileTools Files;
  TimeClassFileRead(State, "LoadRows failed", [&Files](const char* StrFileName) {
    return namedloads::LoadRows(StrFileName, [](void*, TRowSelection*) {}, nullptr) == SUCCESS;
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

// Every row of a file kept in written form, in file order: the planner's
// context and the planner for TDataSetLoader::LoadRows.
struct TKeepAll {
  std::unique_ptr<TWrittenRows> PtrRows;
  std::vector<int> DyaNdxSlots;

  static void Plan(void* PtrContext, TRowSelection* PtrSelection) {
    TKeepAll& Keep = *static_cast<TKeepAll*>(PtrContext);
    Keep.PtrRows = std::make_unique<TWrittenRows>(PtrSelection->MbrNdxRows, PtrSelection->MbrNdxInputs,
                                                             PtrSelection->MbrNdxOutputs);
    Keep.DyaNdxSlots.resize(static_cast<std::size_t>(PtrSelection->MbrNdxRows));
    std::iota(Keep.DyaNdxSlots.begin(), Keep.DyaNdxSlots.end(), 0);
    PtrSelection->MbrPtrWrtTarget = Keep.PtrRows.get();
    PtrSelection->MbrDyaNdxSlots = Keep.DyaNdxSlots.data();
  }
};

// TDataSetLoader::LoadRows of a whole class file keeping every row in
// written form, as the tool keeps the rows it draws (a labelled file's
// rows without their labels). The peer of BM_LoadDataSet: the same file,
// its rows kept without a double for any number.
void BM_LoadWrittenRows(benchmark::State& State) {
  TKeepAll Keep;
  TimeClassFileRead(State, "LoadRows failed", [&](const char* StrFileName) {
    return namedloads::LoadRows(StrFileName, &TKeepAll::Plan, &Keep) == SUCCESS;
  });
}
BENCHMARK(BM_LoadWrittenRows)->Apply(ClassFileArgs);

// Counts and drops the bytes a save hands on.
int DiscardBytes(void* PtrContext, const char*, int NdxBytes) {
  *static_cast<std::int64_t*>(PtrContext) += NdxBytes;
  return 0;
}

// The rows of a class file in written form, written out whole: through
// TRowWriter::SaveWrittenRows into a function that drops the bytes (file 0:
// the formatting alone), or into a file, replacing it (file 1: the peer of
// BM_SaveDataSet, the same rows).
void BM_SaveWrittenRows(benchmark::State& State) {
  std::string StrError;
  const int NdxRows = static_cast<int>(State.range(0));
  const std::string StrInput = TWorkshop::Get().File(NdxRows, false, &StrError);
  const std::string StrOutput = StrInput.empty() ? "" : TWorkshop::Get().OutputFile(&StrError);
  if (StrOutput.empty()) {
    State.SkipWithError(StrError.c_str());
    return;
  }
  TKeepAll Keep;
  if (namedloads::LoadRows(StrInput.c_str(), &TKeepAll::Plan, &Keep) != SUCCESS) {
    State.SkipWithError("LoadRows failed");
    return;
  }
  const bool BlnFile = State.range(1) != 0;
  std::int64_t LngBytes = 0;
  for (auto _ : State) {
    const int IntStatus = BlnFile ? namedloads::SaveWrittenRows(StrOutput.c_str(), Keep.PtrRows.get())
                                  : TRowWriter::SaveWrittenRows(&DiscardBytes, &LngBytes, Keep.PtrRows.get(), nullptr);
    if (IntStatus != SUCCESS) {
      State.SkipWithError("saving the rows failed");
      break;
    }
  }
  State.SetBytesProcessed(BlnFile ? FileBytes(StrOutput) * State.iterations() : LngBytes);
  State.SetItemsProcessed(static_cast<std::int64_t>(NdxRows) * State.iterations());
}
BENCHMARK(BM_SaveWrittenRows)
    ->ArgNames({"rows", "file"})
    ->Args({NDX_FILE_ROWS, 0})
    ->Args({NDX_FILE_ROWS, 1})
    ->Unit(benchmark::kMillisecond);

// The numbers of a class file's data block as the reader meets them (the
// rows' blanks and line ends between them), with blanks after the last so
// that the kernels' 48 bytes are at hand for every number. Made once.
const std::string* DataBlockText(std::string* PtrStrError) {
  static std::string StrBlock;
  if (!StrBlock.empty()) return &StrBlock;
  const std::string StrFileName = TWorkshop::Get().File(NDX_FILE_ROWS, false, PtrStrError);
  if (StrFileName.empty()) return nullptr;
  std::ifstream In(StrFileName, std::ios::binary);
  const std::string StrFile((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  const std::size_t NdxStart = StrFile.find("[Data]\n");
  const std::size_t NdxEnd = StrFile.find("[~Data]");
  if (NdxStart == std::string::npos || NdxEnd == std::string::npos) {
    *PtrStrError = "no data block in " + StrFileName;
    return nullptr;
  }
  StrBlock = StrFile.substr(NdxStart + 7, NdxEnd - NdxStart - 7) + std::string(48, ' ');
  return &StrBlock;
}

// The kernel sets, for the template below.
struct TScalarKernels {
  static const char* ScanWrittenDecimal(const char* PtrChr, unsigned long long* PtrLngWritten) {
    return FileHandler::Scalar::ScanWrittenDecimal(PtrChr, PtrLngWritten);
  }
};
#if defined(BLENDROWS_HAVE_SSE2_KERNELS)
struct TSse2Kernels {
  static const char* ScanWrittenDecimal(const char* PtrChr, unsigned long long* PtrLngWritten) {
    return FileHandler::Sse2::ScanWrittenDecimal(PtrChr, PtrLngWritten);
  }
};
#endif

// TKernels::ScanWrittenDecimal on every number of the data block, one after
// another as the reader calls it: the kernel alone, without the reader's
// source and row bookkeeping around it. Bytes of the block and numbers.
template <class TKernels>
void BM_ScanWrittenDecimal(benchmark::State& State) {
  std::string StrError;
  const std::string* PtrStrBlock = DataBlockText(&StrError);
  if (PtrStrBlock == nullptr) {
    State.SkipWithError(StrError.c_str());
    return;
  }
  const char* const PtrLimit = PtrStrBlock->data() + PtrStrBlock->size() - 48;
  std::int64_t LngNumbers = 0;
  for (auto _ : State) {
    unsigned long long LngSeen = 0;
    for (const char* PtrChr = PtrStrBlock->data();;) {
      while (PtrChr < PtrLimit && (*PtrChr == ' ' || *PtrChr == '\n')) ++PtrChr;
      if (PtrChr >= PtrLimit) break;
      unsigned long long LngWritten = 0;
      const char* const PtrBlank = TKernels::ScanWrittenDecimal(PtrChr, &LngWritten);
      if (PtrBlank == nullptr) {
        State.SkipWithError("a number of the class file was not taken");
        return;
      }
      LngSeen ^= LngWritten;
      ++LngNumbers;
      PtrChr = PtrBlank + 1;
    }
    benchmark::DoNotOptimize(LngSeen);
  }
  State.SetBytesProcessed(static_cast<std::int64_t>(PtrStrBlock->size() - 48) * State.iterations());
  State.SetItemsProcessed(LngNumbers);
}
BENCHMARK_TEMPLATE(BM_ScanWrittenDecimal, TScalarKernels)->Unit(benchmark::kMillisecond);
#if defined(BLENDROWS_HAVE_SSE2_KERNELS)
BENCHMARK_TEMPLATE(BM_ScanWrittenDecimal, TSse2Kernels)->Unit(benchmark::kMillisecond);
#endif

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
