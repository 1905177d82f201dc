// Loads one data-set file with the library's reader, for timing a load from
// outside (wall time and peak memory of the whole process), and with --save
// writes what was loaded to another file with the library's writer.
//
//   LoadClassFile FILE [--save OUT] [--times] [--threads N]
//
// Prints "FILE: R rows, I inputs, O outputs[, labelled]" on the standard
// output, and with --times "load S save S" (seconds, the save 0 without
// --save): the load and the save timed side by side in one process.
// --threads N loads and saves with N threads (the library's setting; by
// default every core the process may use). Exits 1
// with a message on the standard error stream when the file cannot be read
// or the copy cannot be written.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Working/Common/Threads.h"
#include "Working/DataObject/Data.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/KQmessage/TException.h"

int main(int argc, char** argv) {
  const char* StrSaveName = nullptr;
  bool BlnTimes = false;
  int NdxArg = 2;
  for (; NdxArg < argc; ++NdxArg) {
    if (std::strcmp(argv[NdxArg], "--save") == 0 && NdxArg + 1 < argc) {
      StrSaveName = argv[++NdxArg];
    } else if (std::strcmp(argv[NdxArg], "--times") == 0) {
      BlnTimes = true;
    } else if (std::strcmp(argv[NdxArg], "--threads") == 0 && NdxArg + 1 < argc) {
      Common::SetThreads(std::atoi(argv[++NdxArg]));
    } else {
      break;
    }
  }
  if (argc < 2 || NdxArg != argc) {
    std::fprintf(stderr, "Usage: LoadClassFile FILE [--save OUT] [--times] [--threads N]\n");
    return 1;
  }
  const char* StrFileName = argv[1];
  using TClock = std::chrono::steady_clock;
  auto SecondsSince = [](TClock::time_point Start) {
    return std::chrono::duration<double>(TClock::now() - Start).count();
  };

  FileTools Files;
  Data* PtrDatLoaded = nullptr;
  try {
    const TClock::time_point Start = TClock::now();
    const int IntStatus = Files.LoadDataSet(StrFileName, &PtrDatLoaded);
    const double DblLoad = SecondsSince(Start);
    const std::unique_ptr<Data> PtrDatOwned(PtrDatLoaded);
    if (IntStatus != SUCCESS) {
      std::fprintf(stderr, "LoadClassFile: cannot load %s (status %d)\n", StrFileName, IntStatus);
      return 1;
    }
    std::printf("%s: %d rows, %d inputs, %d outputs%s\n", StrFileName, PtrDatLoaded->MbrNdxDataRows,
                PtrDatLoaded->MbrNdxInputs, PtrDatLoaded->MbrNdxOutputs,
                PtrDatLoaded->MbrBlnLabelled ? ", labelled" : "");
    double DblSave = 0.0;
    if (StrSaveName != nullptr) {
      const TClock::time_point SaveStart = TClock::now();
      const int IntSaved = Files.SaveDataSet(StrSaveName, PtrDatLoaded, nullptr, nullptr);
      DblSave = SecondsSince(SaveStart);
      if (IntSaved != SUCCESS) {
        std::fprintf(stderr, "LoadClassFile: cannot write %s (status %d)\n", StrSaveName, IntSaved);
        return 1;
      }
    }
    if (BlnTimes) std::printf("load %.3f save %.3f\n", DblLoad, DblSave);
  } catch (const FileTools::Error& Err) {
    std::fprintf(stderr, "%s:%d:%d: %s\n", StrFileName, Err.line, Err.column, Err.message);
    return 1;
  } catch (const TException& Err) {
    std::fprintf(stderr, "LoadClassFile: %s (%s)\n", Err.description != nullptr ? Err.description : "",
                 Err.location != nullptr ? Err.location : "");
    return 1;
  }
  return 0;
}
