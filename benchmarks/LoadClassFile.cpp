// Loads one data-set file with the library's reader, for timing a load from
// outside (wall time and peak memory of the whole process), and with --save
// writes what was loaded to another file with the library's writer.
//
//   LoadClassFile FILE [--save OUT]
//
// Prints "FILE: R rows, I inputs, O outputs[, labelled]" on the standard
// output; exits 1 with a message on the standard error stream when the file
// cannot be read or the copy cannot be written.

#include <cstdio>
#include <cstring>
#include <memory>

#include "Working/DataObject/Data.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/KQmessage/TException.h"

int main(int argc, char** argv) {
  const char* StrSaveName = nullptr;
  if (argc == 4 && std::strcmp(argv[2], "--save") == 0) {
    StrSaveName = argv[3];
  } else if (argc != 2) {
    std::fprintf(stderr, "Usage: LoadClassFile FILE [--save OUT]\n");
    return 1;
  }
  const char* StrFileName = argv[1];

  FileTools Files;
  Data* PtrDatLoaded = nullptr;
  try {
    const int IntStatus = Files.LoadDataSet(StrFileName, &PtrDatLoaded);
    const std::unique_ptr<Data> PtrDatOwned(PtrDatLoaded);
    if (IntStatus != SUCCESS) {
      std::fprintf(stderr, "LoadClassFile: cannot load %s (status %d)\n", StrFileName, IntStatus);
      return 1;
    }
    std::printf("%s: %d rows, %d inputs, %d outputs%s\n", StrFileName, PtrDatLoaded->MbrNdxDataRows,
                PtrDatLoaded->MbrNdxInputs, PtrDatLoaded->MbrNdxOutputs,
                PtrDatLoaded->MbrBlnLabelled ? ", labelled" : "");
    if (StrSaveName != nullptr) {
      const int NdxSaved = Files.SaveDataSet(StrSaveName, PtrDatLoaded, nullptr, nullptr);
      if (NdxSaved != SUCCESS) {
        std::fprintf(stderr, "LoadClassFile: cannot write %s (status %d)\n", StrSaveName, NdxSaved);
        return 1;
      }
    }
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
