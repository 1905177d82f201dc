// blendrows: mixes single-class data-set files into one shuffled data set.
//
//   blendrows [options] #classes file1..fileN rows1..rowsN DestinationFile
//
// Loads one data set per class, draws the given number of rows from each at
// random and without repetition, shuffles the pooled rows and writes them as a
// new data-set file. Messages go to standard error; the exit status is 0 after
// a complete run and 1 after every failure, which is always reported.

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Working/Common/Random.h"
#include "Working/DataObject/Data.h"
#include "Working/FileHandler/Decompress.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/KQmessage/TException.h"
#include "apps/source/Data/blendrows/CommandLine.h"
#include "apps/source/Data/shared/CommandKit.h"
#include "apps/source/Data/shared/Messages.h"
#include "apps/source/Data/shared/Progress.h"
#include "apps/source/Data/shared/SafeOutput.h"
#include "apps/source/Data/shared/ToolMain.h"
#include "apps/source/Data/blendrows/StreamedMix.h"
#include "apps/source/Data/blendrows/blendrows.h"

#ifndef BLENDROWS_VERSION
#define BLENDROWS_VERSION "unknown"
#endif

namespace {

// The size of a class file's content in bytes, or -1 when it is not known
// before the file is read: not a regular file, or a compressed one (whose
// size is not its content's), or one that cannot be asked. A name that does
// not exist or names a folder gives 0: that class cannot be read, so no row
// count for it may size the pool.
long long FileSizeOf(const char* StrFile) {
  std::error_code ErrCode;
  const std::filesystem::path PthFile(StrFile);
  const std::filesystem::file_status Status = std::filesystem::status(PthFile, ErrCode);
  if (Status.type() == std::filesystem::file_type::not_found ||
      Status.type() == std::filesystem::file_type::directory) {
    return 0;
  }
  if (!std::filesystem::is_regular_file(Status)) return -1;
  if (FileHandler::CompressionOf(StrFile) != FileHandler::COMPRESSION_NONE) return -1;
  const std::uintmax_t LngSize = std::filesystem::file_size(PthFile, ErrCode);
  return ErrCode ? -1 : static_cast<long long>(LngSize);
}

// Whether a class file gives the same bytes when read twice: a regular file.
bool ReadsTwice(const char* StrFile) {
  std::error_code ErrCode;
  return std::filesystem::is_regular_file(StrFile, ErrCode);
}

// The tool's name, which begins its own messages.
constexpr const char* STR_TOOL = "blendrows";

// What reading the class files came to.
enum TReading : int {
  READ_ALL,      // every class file was read
  READ_FAILED,   // a class file could not be used; reported
  READ_CHANGED,  // a class file changed since PlanAhead read its header; nothing reported
};

// The name a class file is opened by: "-" is standard input, which the
// library reads as any file of that name.
const char* OpenNameOf(const char* StrFile) { return std::strcmp(StrFile, "-") == 0 ? "/dev/stdin" : StrFile; }

// What the progress line is told while the classes are read: the bytes and
// rows of the files read before the one being read.
struct TReadProgress {
  TProgressLine* MbrPtrLine;
  long long MbrLngBytesBefore;
  long long MbrLngRowsBefore;
};

void TellReadProgress(void* PtrContext, long long LngRows, long long LngBytes) {
  const TReadProgress& Progress = *static_cast<const TReadProgress*>(PtrContext);
  Progress.MbrPtrLine->Update(Progress.MbrLngBytesBefore + LngBytes, Progress.MbrLngRowsBefore + LngRows);
}

// Reads the class files into the mix, in order, each once (DyaStrOpen: the
// names to open them by, DyaLngFileSizes their sizes). Loading stops at the
// first file that cannot be used, which is reported here under its name on
// the command line, with the reason.
TReading ReadClasses(FileTools& Files, TStreamedMix& Mix, const TCommandLine& Command, const char* const* DyaStrOpen,
                     const long long* DyaLngFileSizes, TProgressLine& Line) {
  TReadProgress Progress{&Line, 0, 0};
  long long LngTotalBytes = 0;
  for (int NdxClass = 0; NdxClass < Command.MbrNdxClasses; ++NdxClass) {
    LngTotalBytes = DyaLngFileSizes[NdxClass] >= 0 && LngTotalBytes >= 0 ? LngTotalBytes + DyaLngFileSizes[NdxClass] : -1;
  }
  Line.Stage(std::string(STR_TOOL) + ": reading " + std::to_string(Command.MbrNdxClasses) +
                 (Command.MbrNdxClasses == 1 ? " class" : " classes"),
             LngTotalBytes, Mix.RowsPlanned());
  Files.SetRowProgress(Line.Shown() ? &TellReadProgress : nullptr, &Progress);
  for (int NdxClass = 0; NdxClass < Command.MbrNdxClasses; ++NdxClass) {
    const char* StrFile = Command.MbrDyaStrFiles[NdxClass];
    TStreamedMix::TClassRead Read{};
    try {
      Read = Mix.ReadClass(Files, NdxClass, DyaStrOpen[NdxClass]);
    } catch (const FileTools::Error& Err) {
      Files.SetRowProgress(nullptr, nullptr);
      Line.Clear();
      ReportFileError(STR_TOOL, StrFile, Err);
      return READ_FAILED;
    }
    if (Read.MbrBlnChanged) {
      Files.SetRowProgress(nullptr, nullptr);
      Line.Clear();
      return READ_CHANGED;
    }
    if (Read.MbrIntStatus != SUCCESS) {
      Files.SetRowProgress(nullptr, nullptr);
      Line.Clear();
      std::cerr << "Unable to open data file " << StrFile << std::endl;
      if (Read.MbrIntStatus == BAD_FORMAT) {
        std::cerr << STR_TOOL << ": " << StrFile
                  << ": holds generated outputs; a class file holds inputs and expected outputs only" << std::endl;
      } else {
        std::cerr << STR_TOOL << ": " << StrFile << ": " << ReasonNotOpened(DyaStrOpen[NdxClass]) << std::endl;
      }
      return READ_FAILED;
    }
    const long long LngSize = DyaLngFileSizes[NdxClass];
    if (LngSize >= 0) Progress.MbrLngBytesBefore += LngSize;
    Progress.MbrLngRowsBefore += Mix.HeaderRead(NdxClass).MbrNdxRows;
    Line.Update(Progress.MbrLngBytesBefore, Progress.MbrLngRowsBefore);
  }
  Files.SetRowProgress(nullptr, nullptr);
  Line.Clear();
  return READ_ALL;
}

// How a class's rows are made, for a message: "4 inputs and 3 expected
// outputs", "4 inputs and labels".
std::string ShapeOf(const FileTools::TRowSelection& Header) {
  std::string StrShape = std::to_string(Header.MbrNdxInputs) + (Header.MbrNdxInputs == 1 ? " input" : " inputs");
  if (Header.MbrBlnLabelled) return StrShape + " and labels";
  return StrShape + " and " + std::to_string(Header.MbrNdxOutputs) +
         (Header.MbrNdxOutputs == 1 ? " expected output" : " expected outputs");
}

std::string ClassName(const TCommandLine& Command, int NdxClass) {
  return "class " + std::to_string(NdxClass + 1) + " (" + Command.MbrDyaStrFiles[NdxClass] + ")";
}

// After the mix refused the classes read: the refusal in the user's terms,
// found in the order the mix checks them. Nothing when no reason is found.
void ExplainRefusal(const TCommandLine& Command, const TStreamedMix& Mix) {
  const int NdxClasses = Command.MbrNdxClasses;
  if (NdxClasses < 2) {
    std::cerr << STR_TOOL << ": " << NdxClasses << (NdxClasses == 1 ? " class" : " classes")
              << " given; a mix takes at least 2" << std::endl;
    return;
  }
  const FileTools::TRowSelection& First = Mix.HeaderRead(0);
  for (int NdxClass = 1; First.MbrBlnExpected && NdxClass < NdxClasses; ++NdxClass) {
    const FileTools::TRowSelection& Header = Mix.HeaderRead(NdxClass);
    if (Header.MbrBlnExpected &&
        (Header.MbrNdxInputs != First.MbrNdxInputs || Header.MbrNdxOutputs != First.MbrNdxOutputs)) {
      std::cerr << STR_TOOL << ": " << ClassName(Command, NdxClass) << " has " << ShapeOf(Header) << ", but "
                << ClassName(Command, 0) << " has " << ShapeOf(First) << "; the classes of a mix have the same columns"
                << std::endl;
      return;
    }
  }
  for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    if (!Mix.HeaderRead(NdxClass).MbrBlnExpected) {
      std::cerr << STR_TOOL << ": " << ClassName(Command, NdxClass)
                << " holds no rows to draw: its header gives neither inputs nor expected outputs" << std::endl;
      return;
    }
  }
  long long LngTotal = 0;
  for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    const int NdxHeld = Mix.HeaderRead(NdxClass).MbrNdxRows;
    const int NdxWanted = Command.MbrDyaNdxRows[static_cast<std::size_t>(NdxClass)];
    if (NdxWanted > NdxHeld) {
      std::cerr << STR_TOOL << ": " << ClassName(Command, NdxClass) << " holds " << NdxHeld
                << (NdxHeld == 1 ? " row; " : " rows; ") << NdxWanted << " were asked for" << std::endl;
      return;
    }
    LngTotal += NdxWanted;
  }
  std::cerr << STR_TOOL << ": the row counts add up to " << LngTotal << ", more than one data set holds (2147483647)"
            << std::endl;
}

// The file behind a name of the command line, where it is a regular file:
// "-" is standard input for a class, standard output for the destination.
bool RegularFileOf(const char* StrName, int IntStandard, struct stat* PtrStatus) {
  const int IntResult = std::strcmp(StrName, "-") == 0 ? fstat(IntStandard, PtrStatus) : stat(StrName, PtrStatus);
  return IntResult == 0 && S_ISREG(PtrStatus->st_mode);
}

// The first class whose file is the destination's, by device and inode
// (links and other names for it included), or -1.
int ClassAtDestination(const TCommandLine& Command) {
  struct stat Destination {};
  if (!RegularFileOf(Command.MbrStrDestination, STDOUT_FILENO, &Destination)) return -1;
  for (int NdxClass = 0; NdxClass < Command.MbrNdxClasses; ++NdxClass) {
    struct stat Class {};
    if (RegularFileOf(Command.MbrDyaStrFiles[NdxClass], STDIN_FILENO, &Class) && Class.st_dev == Destination.st_dev &&
        Class.st_ino == Destination.st_ino) {
      return NdxClass;
    }
  }
  return -1;
}

// The result on its way to the destination: the bytes handed on, told to
// the progress line as the writer tells its rows.
struct TCountedOutput {
  TSafeOutput* MbrPtrOutput;
  TProgressLine* MbrPtrLine;
  long long MbrLngBytes;
};

int WriteCounted(void* PtrContext, const char* PtrBytes, int NdxBytes) {
  TCountedOutput& Counted = *static_cast<TCountedOutput*>(PtrContext);
  Counted.MbrLngBytes += NdxBytes;
  return Counted.MbrPtrOutput->Write(PtrBytes, NdxBytes);
}

void TellWriteProgress(void* PtrContext, long long LngRows, long long LngBytes) {
  static_cast<TCountedOutput*>(PtrContext)->MbrPtrLine->Update(LngBytes, LngRows);
}

int Run(int NdxWords, char** DyaStrWords) {
  TCommandLine Command(NdxWords, DyaStrWords);
  switch (Command.MbrIntAction) {
    case ACTION_HELP:
      std::cout << STR_HELP << std::flush;
      return std::cout ? 0 : 1;
    case ACTION_VERSION:
      std::cout << "blendrows " << BLENDROWS_VERSION << std::endl;
      return std::cout ? 0 : 1;
    case ACTION_BAD_OPTION:
      std::cerr << Command.MbrStrProblem << std::endl;
      std::cerr << STR_USAGE << std::endl;
      std::cerr << STR_TRY_HELP << std::endl;
      return 1;
    case ACTION_USAGE:
      std::cerr << STR_USAGE << std::endl;
      if (Command.MbrStrProblem != nullptr) std::cerr << Command.MbrStrProblem << std::endl;
      std::cerr << STR_TRY_HELP << std::endl;
      return 1;
    default:
      assert(Command.MbrIntAction == ACTION_RUN);
      break;
  }

  const auto TimStart = std::chrono::steady_clock::now();
  // The seed of every draw of the run; the generator is seeded with it
  // before the first, and all draws come in a fixed order after it. Told
  // with --verbose, so that any run can be made again.
  const unsigned int IntSeed = Command.MbrBlnSeeded ? Command.MbrIntSeed : SystemSeed();
  if (Command.MbrBlnVerbose) {
    std::cerr << STR_TOOL << ": seed " << IntSeed;
    if (!Command.MbrBlnSeeded) std::cerr << " (from the system; --seed " << IntSeed << " makes this mix again)";
    std::cerr << std::endl;
  }

  // The class files are read in order, each once, and only the rows drawn
  // from them are kept; the result is that of loading every file and
  // mixing the classes with TDataManip::Blendrows. A file's size bounds the
  // rows it can hold, so that no count beyond it sizes anything.
  //
  // A class file that changes under the run (its header since the plan read
  // it, or its size since it was taken) leaves draws that do not fit it.
  // Nothing has been reported then: the run starts once more from the
  // seeding, the sizes taken anew, drawing as the files are read. Should the
  // files change again, the run gives up with a message.
  const int NdxClasses = Command.MbrNdxClasses;
  // Standard input gives its rows once: it can be one class only.
  std::vector<const char*> DyaStrOpen;
  for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    const char* StrFile = Command.MbrDyaStrFiles[NdxClass];
    if (std::strcmp(StrFile, "-") == 0 &&
        std::find_if(DyaStrOpen.begin(), DyaStrOpen.end(), [](const char* StrOpen) {
          return std::strcmp(StrOpen, "/dev/stdin") == 0;
        }) != DyaStrOpen.end()) {
      std::cerr << "blendrows: '-' (standard input) stands for more than one class file; it can give its rows once"
                << std::endl;
      return 1;
    }
    DyaStrOpen.push_back(OpenNameOf(StrFile));
  }
  // The mix written over one of its own classes would destroy that class.
  const int NdxAtDestination = ClassAtDestination(Command);
  if (NdxAtDestination >= 0) {
    std::cerr << STR_TOOL << ": the destination "
              << (std::strcmp(Command.MbrStrDestination, "-") == 0 ? std::string("(standard output)")
                                                                   : std::string(Command.MbrStrDestination))
              << " is the file of " << ClassName(Command, NdxAtDestination)
              << "; the mix would replace it: name another destination" << std::endl;
    return 1;
  }
  // The destination is opened before any class is read, so that one that
  // cannot be made fails at once, not after the whole mix. The result then
  // goes to a temporary file that replaces the destination only once it is
  // complete, so a failed run never leaves a partial file and never destroys
  // an existing one (devices, pipes, the process's own descriptors and "-",
  // standard output, are written in place).
  const char* StrDestination = Command.MbrStrDestination;
  TSafeOutput Output;
  if (!Output.Create(StrDestination)) {
    return ReportOutputFailure(STR_TOOL, "create", StrDestination, Output.ReasonText().c_str());
  }
  // A result written to standard error's own file (a terminal that shows
  // both, "2>&1") would have the progress line amid its rows.
  TProgressLine Line((Command.MbrIntProgress == PROGRESS_ON ||
                      (Command.MbrIntProgress == PROGRESS_AUTO && TProgressLine::StandardErrorIsTerminal())) &&
                     !Output.SharesFileWith(STDERR_FILENO));
  FileTools Files;
  std::unique_ptr<TStreamedMix> PtrMix;
  for (bool BlnFirst = true;; BlnFirst = false) {
    Common::SeedRandom(IntSeed);
    std::vector<long long> DyaLngFileSizes;
    for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
      DyaLngFileSizes.push_back(FileSizeOf(DyaStrOpen[static_cast<std::size_t>(NdxClass)]));
    }

    // The strategy. When every class file is a regular file, the headers are
    // read first and every draw of the run is made from them before any row is
    // read (TStreamedMix::PlanAhead): each drawn row then goes straight to its
    // result slot, and the pool is written out as it stands, without a permute
    // step that visits every drawn row once more in random order. Drawing
    // 500,000 rows from each of two unlabelled classes of 1,000,000 that way
    // took 0.82 s against 0.92 s (median of 7 runs each); labelled rows, whose
    // permute step moves pointers only, gain nothing but lose nothing either.
    // A file that is not a regular file (a pipe, a device) may not give its
    // header twice: then each class is drawn as its header is read and the
    // pool permuted after the last file. Both give the same bytes and the same
    // messages. (Planning draws nothing when the headers show that the run
    // fails; the reading then reports the failure where it meets it.)
    bool BlnPlanAhead = BlnFirst;
    for (const char* StrOpen : DyaStrOpen) BlnPlanAhead = BlnPlanAhead && ReadsTwice(StrOpen);

    PtrMix = std::make_unique<TStreamedMix>(NdxClasses, Command.MbrDyaNdxRows.data(), DyaLngFileSizes.data());
    if (BlnPlanAhead) PtrMix->PlanAhead(Files, DyaStrOpen.data());
    const TReading Reading = ReadClasses(Files, *PtrMix, Command, DyaStrOpen.data(), DyaLngFileSizes.data(), Line);
    if (Reading == READ_FAILED) return 1;
    if (Reading == READ_ALL) {
      try {
        if (PtrMix->Finish()) break;
      } catch (const TException& Err) {
        ReportException(Err);
        ExplainRefusal(Command, *PtrMix);
        return 1;
      }
    }
    if (!BlnFirst) {
      std::cerr << "blendrows: the class files changed while they were read; run again once they stay as they are"
                << std::endl;
      return 1;
    }
  }

  int IntReason = 0;
  TCountedOutput Counted{&Output, &Line, 0};
  Line.Stage(std::string(STR_TOOL) + ": writing " + StrDestination, -1, PtrMix->ResultRows());
  Files.SetRowProgress(Line.Shown() ? &TellWriteProgress : nullptr, &Counted);
  const int IntReturn = PtrMix->Save(Files, &WriteCounted, &Counted, &IntReason);
  Files.SetRowProgress(nullptr, nullptr);
  Line.Clear();
  if (IntReturn == OPEN_FAILED) return ReportOutputFailure(STR_TOOL, "write", StrDestination, std::strerror(IntReason));
  if (IntReturn == BAD_FORMAT) {
    return ReportOutputFailure(STR_TOOL, "write", StrDestination,
                               "a label name is not a word and would not read back");
  }
  assert(IntReturn == SUCCESS);
  if (!Output.Commit()) {
    return ReportOutputFailure(STR_TOOL, "write", StrDestination, Output.ReasonText().c_str());
  }

  if (Command.MbrBlnVerbose) {
    for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
      const int NdxHeld = PtrMix->HeaderRead(NdxClass).MbrNdxRows;
      std::cerr << STR_TOOL << ": " << ClassName(Command, NdxClass) << ": " << NdxHeld
                << (NdxHeld == 1 ? " row held, " : " rows held, ") << Command.MbrDyaNdxRows[static_cast<std::size_t>(NdxClass)]
                << " drawn" << std::endl;
    }
    char StrSeconds[32];
    std::snprintf(StrSeconds, sizeof StrSeconds, "%.2f",
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - TimStart).count());
    const int NdxResult = PtrMix->ResultRows();
    std::cerr << STR_TOOL << ": wrote " << NdxResult << (NdxResult == 1 ? " row, " : " rows, ") << Counted.MbrLngBytes
              << " bytes to " << (std::strcmp(StrDestination, "-") == 0 ? "standard output" : StrDestination) << " in "
              << StrSeconds << " s" << std::endl;
  }
  PtrMix.reset();
  return 0;
}

}  // namespace

int BlendrowsMain(int NdxWords, char** DyaStrWords) {
  return RunReported(STR_TOOL, &Run, NdxWords, DyaStrWords);
}
