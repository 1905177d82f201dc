// blendrows: mixes single-class data-set files into one shuffled data set.
//
//   blendrows [--seed N] #classes file1..fileN rows1..rowsN DestinationFile
//
// Loads one data set per class, draws the given number of rows from each at
// random and without repetition, shuffles the pooled rows and writes them as a
// new data-set file. Messages go to standard error; the exit status is 0 after
// a complete run and 1 after every failure, which is always reported.

#include <cassert>
#include <csignal>
#include <cstring>
#include <ctime>
#include <cerrno>
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <vector>

#include "Working/Common/Random.h"
#include "Working/DataObject/Data.h"
#include "Working/DataTools/DataManip/DataManip.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/KQmessage/TException.h"
#include "apps/source/Data/blendrows/CommandLine.h"
#include "apps/source/Data/blendrows/SafeOutput.h"

#ifndef BLENDROWS_VERSION
#define BLENDROWS_VERSION "unknown"
#endif

namespace {

// The class data sets, one place per class for the reader to fill. Whatever
// is stored in a place is the run's, also when reading it failed half-way;
// the sets are released in class order.
class TClassDataSets {
 public:
  explicit TClassDataSets(int NdxClasses)
      : MbrDyaPtrDatClasses(static_cast<std::size_t>(NdxClasses), nullptr) {}
  ~TClassDataSets() { Release(); }
  TClassDataSets(const TClassDataSets&) = delete;
  TClassDataSets& operator=(const TClassDataSets&) = delete;

  Data** Places() { return MbrDyaPtrDatClasses.data(); }

  void Release() {
    for (Data*& PtrDatClass : MbrDyaPtrDatClasses) {
      delete PtrDatClass;
      PtrDatClass = nullptr;
    }
  }

 private:
  std::vector<Data*> MbrDyaPtrDatClasses;
};

const char* TextOrEmpty(const char* StrText) { return StrText == nullptr ? "" : StrText; }

// An error of the data or mixing operations: its three texts, a line each.
void ReportException(const TException& Err) {
  std::cerr << TextOrEmpty(Err.description) << std::endl;
  std::cerr << TextOrEmpty(Err.category) << std::endl;
  std::cerr << TextOrEmpty(Err.location) << std::endl;
}

// Malformed content of a class file: "blendrows: FILE:LINE:COLUMN: MESSAGE",
// without the place when the reader could not tell it.
void ReportFileError(const char* StrFile, const FileTools::Error& Err) {
  std::cerr << "blendrows: " << StrFile << ':';
  if (Err.line > 0) std::cerr << Err.line << ':' << Err.column << ':';
  std::cerr << ' ' << TextOrEmpty(Err.message) << std::endl;
}

// The destination could not be made; StrReason says why.
int ReportOutputFailure(const char* StrVerb, const char* StrDestination, const char* StrReason) {
  std::cerr << "blendrows: cannot " << StrVerb << ' ' << StrDestination << ": " << StrReason
            << std::endl;
  return 1;
}

int Run(int NdxWords, char** DyaStrWords) {
  TCommandLine Command(NdxWords, DyaStrWords);
  switch (Command.MbrNdxAction) {
    case ACTION_HELP:
      std::cout << STR_HELP << std::flush;
      return std::cout ? 0 : 1;
    case ACTION_VERSION:
      std::cout << "blendrows " << BLENDROWS_VERSION << std::endl;
      return std::cout ? 0 : 1;
    case ACTION_BAD_OPTION:
      std::cerr << Command.MbrStrProblem << std::endl;
      std::cerr << STR_USAGE << std::endl;
      return 1;
    case ACTION_USAGE:
      std::cerr << STR_USAGE << std::endl;
      return 1;
    default:
      assert(Command.MbrNdxAction == ACTION_RUN);
      break;
  }

  // The only seeding of the run: every draw comes after it, in a fixed order.
  Common::SeedRandom(Command.MbrBlnSeeded ? Command.MbrNdxSeed
                                          : static_cast<unsigned int>(std::time(nullptr)));

  const int NdxClasses = Command.MbrNdxClasses;
  FileTools Files;
  TClassDataSets Classes(NdxClasses);
  for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    const char* StrFile = Command.MbrDyaStrFiles[NdxClass];
    int NdxStatus;
    try {
      NdxStatus = Files.LoadDataSet(StrFile, &Classes.Places()[NdxClass]);
    } catch (const FileTools::Error& Err) {
      ReportFileError(StrFile, Err);
      return 1;
    }
    // Loading stops at the first file that cannot be used.
    if (NdxStatus != SUCCESS) {
      std::cerr << "Unable to open data file " << StrFile << std::endl;
      return 1;
    }
  }

  Data* PtrDatDestination = nullptr;
  std::unique_ptr<Data> PtrDatResult;
  try {
    TDataManip::Blendrows(&PtrDatDestination, NdxClasses, Classes.Places(),
                          Command.MbrDyaNdxRows.data());
  } catch (const TException& Err) {
    PtrDatResult.reset(PtrDatDestination);
    ReportException(Err);
    return 1;
  }
  PtrDatResult.reset(PtrDatDestination);
  assert(PtrDatDestination != 0);

  // The result goes to a temporary file that replaces the destination only
  // once it is complete, so a failed run never leaves a partial file and
  // never destroys an existing one.
  const char* StrDestination = Command.MbrStrDestination;
  TSafeOutput Output;
  if (!Output.Create(StrDestination)) {
    return ReportOutputFailure("create", StrDestination, std::strerror(Output.MbrNdxError));
  }
  errno = 0;
  const int IntReturn = Files.SaveDataSet(Output.TemporaryName(), PtrDatDestination, nullptr, nullptr);
  const int NdxWriteError = errno;
  if (IntReturn == OPEN_FAILED) {
    return ReportOutputFailure("write", StrDestination,
                               NdxWriteError != 0 ? std::strerror(NdxWriteError) : "write failed");
  }
  if (IntReturn == BAD_FORMAT) {
    return ReportOutputFailure("write", StrDestination,
                               "a label name is not a word and would not read back");
  }
  assert(IntReturn == SUCCESS);
  if (!Output.Commit()) {
    return ReportOutputFailure("write", StrDestination, std::strerror(Output.MbrNdxError));
  }

  Classes.Release();
  PtrDatResult.reset();
  return 0;
}

}  // namespace

int main(int NdxWords, char** DyaStrWords) {
  // Past the file-size limit a write then fails (and is reported) instead of
  // ending the process by a signal.
  std::signal(SIGXFSZ, SIG_IGN);
  // Every failure ends with a message and status 1, never with an abort: the
  // errors that the run does not answer itself end here, after everything it
  // held has been released.
  try {
    return Run(NdxWords, DyaStrWords);
  } catch (const std::bad_alloc&) {
    std::cerr << "blendrows: out of memory" << std::endl;
  } catch (const TException& Err) {
    ReportException(Err);
  } catch (const FileTools::Error& Err) {
    std::cerr << "blendrows: " << TextOrEmpty(Err.message) << std::endl;
  } catch (const std::exception& Err) {
    std::cerr << "blendrows: " << Err.what() << std::endl;
  } catch (...) {
    std::cerr << "blendrows: unexpected error" << std::endl;
  }
  return 1;
}
