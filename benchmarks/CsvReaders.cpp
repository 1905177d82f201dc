// Reads one CSV file through the dataset tool's reader and, where the build
// found it, through libcsv (Debian: libcsv-dev), counting the records and
// cells and adding up the cells' lengths, so that both do the same work:
//
//   CsvReaders FILE [--runs N]
//
// Prints each reader's median time over N runs (default 5), the counts (which
// must agree) and the ratio. The file is read from the page cache after a
// first untimed pass.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "apps/source/Data/dataset/ByteInput.h"
#include "apps/source/Data/dataset/CsvReader.h"

#ifdef DATASET_WITH_LIBCSV
#include <csv.h>
#endif

namespace {

struct TCounts {
  long long MbrLngRecords = 0;
  long long MbrLngCells = 0;
  long long MbrLngBytes = 0;
};

TCounts ReadOwn(const char* StrFile) {
  int IntReason = 0;
  std::unique_ptr<TByteInput> PtrInput = OpenByteInput(StrFile, &IntReason);
  if (PtrInput == nullptr) std::exit(1);
  TCsvReader Reader(PtrInput.get());
  TCounts Counts;
  while (Reader.Next() == TCsvReader::CSV_RECORD) {
    ++Counts.MbrLngRecords;
    for (const TCsvField& Field : Reader.Fields()) {
      ++Counts.MbrLngCells;
      Counts.MbrLngBytes += Field.MbrNdxLength;
    }
  }
  return Counts;
}

#ifdef DATASET_WITH_LIBCSV
void OnCell(void*, std::size_t NdxBytes, void* PtrContext) {
  TCounts& Counts = *static_cast<TCounts*>(PtrContext);
  ++Counts.MbrLngCells;
  Counts.MbrLngBytes += static_cast<long long>(NdxBytes);
}
void OnRecord(int, void* PtrContext) { ++static_cast<TCounts*>(PtrContext)->MbrLngRecords; }

TCounts ReadLibcsv(const char* StrFile) {
  int IntReason = 0;
  std::unique_ptr<TByteInput> PtrInput = OpenByteInput(StrFile, &IntReason);
  if (PtrInput == nullptr) std::exit(1);
  csv_parser Parser;
  csv_init(&Parser, CSV_STRICT | CSV_STRICT_FINI);
  std::vector<char> DyaChrBlock(1 << 20);
  TCounts Counts;
  for (;;) {
    const long LngGot = PtrInput->Read(DyaChrBlock.data(), static_cast<long>(DyaChrBlock.size()));
    if (LngGot <= 0) break;
    if (csv_parse(&Parser, DyaChrBlock.data(), static_cast<std::size_t>(LngGot), OnCell, OnRecord, &Counts) !=
        static_cast<std::size_t>(LngGot)) {
      std::fprintf(stderr, "libcsv: %s\n", csv_strerror(csv_error(&Parser)));
      std::exit(1);
    }
  }
  csv_fini(&Parser, OnCell, OnRecord, &Counts);
  csv_free(&Parser);
  return Counts;
}
#endif

template <typename TRead>
double MedianSeconds(TRead Read, const char* StrFile, int NdxRuns, TCounts* PtrCounts) {
  std::vector<double> DyaDblSeconds;
  for (int NdxRun = 0; NdxRun < NdxRuns; ++NdxRun) {
    const auto TimStart = std::chrono::steady_clock::now();
    *PtrCounts = Read(StrFile);
    DyaDblSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - TimStart).count());
  }
  std::sort(DyaDblSeconds.begin(), DyaDblSeconds.end());
  return DyaDblSeconds[DyaDblSeconds.size() / 2];
}

}  // namespace

int main(int NdxWords, char** DyaStrWords) {
  if (NdxWords < 2) {
    std::fprintf(stderr, "Usage: CsvReaders FILE [--runs N]\n");
    return 1;
  }
  const char* StrFile = DyaStrWords[1];
  const int NdxRuns = NdxWords > 3 && std::strcmp(DyaStrWords[2], "--runs") == 0 ? std::atoi(DyaStrWords[3]) : 5;
  ReadOwn(StrFile);
  TCounts Own;
  const double DblOwn = MedianSeconds(ReadOwn, StrFile, NdxRuns, &Own);
  std::printf("TCsvReader  %8.3f s  %lld records, %lld cells, %lld bytes\n", DblOwn, Own.MbrLngRecords, Own.MbrLngCells,
              Own.MbrLngBytes);
#ifdef DATASET_WITH_LIBCSV
  TCounts Lib;
  const double DblLib = MedianSeconds(ReadLibcsv, StrFile, NdxRuns, &Lib);
  std::printf("libcsv      %8.3f s  %lld records, %lld cells, %lld bytes\n", DblLib, Lib.MbrLngRecords, Lib.MbrLngCells,
              Lib.MbrLngBytes);
  std::printf("libcsv / TCsvReader: %.2f\n", DblLib / DblOwn);
#else
  std::printf("libcsv was not found when this was built (Debian: libcsv-dev)\n");
#endif
  return 0;
}
