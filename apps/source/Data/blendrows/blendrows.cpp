// blendrows: mixes single-class data-set files into one shuffled data set.
//
//   blendrows [options] #classes file1..fileN rows1..rowsN DestinationFile
//
// Loads one data set per class, draws the given number of rows from each at
// random and without repetition, shuffles the pooled rows and writes them as a
// new data-set file. Messages go to standard error; the exit status is 0 after
// a complete run and 1 after every failure, which is always reported.
//
// The run, top to bottom: the command line; the seed; the class files opened,
// each once, in order; what they are checked against (standard input given
// twice, the destination among them); the destination opened; the strategy
// chosen from the opened inputs; the classes read and drawn; the mix
// finished; the result written and committed.

#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Working/Common/Random.h"
#include "Working/DataTools/DataManip/DataManip.h"
#include "Working/FileHandler/DataSetLoader.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/FileHandler/InputFile.h"
#include "Working/KQmessage/TException.h"
#include "apps/source/Data/blendrows/CommandLine.h"
#include "apps/source/Data/shared/CommandKit.h"
#include "apps/source/Data/blendrows/StreamedMix.h"
#include "apps/source/Data/blendrows/blendrows.h"
#include "apps/source/Data/shared/Messages.h"
#include "apps/source/Data/shared/OutputSet.h"
#include "apps/source/Data/shared/Progress.h"
#include "apps/source/Data/shared/SafeOutput.h"
#include "apps/source/Data/shared/ToolMain.h"

#ifndef BLENDROWS_VERSION
#define BLENDROWS_VERSION "unknown"
#endif

namespace {

// The tool's name, which begins its own messages.
constexpr const char* STR_TOOL = "blendrows";

std::string ClassName(const TCommandLine& Command, int NdxClass) {
  return "class " + std::to_string(NdxClass + 1) + " (" + Command.MbrDyaStrFiles[NdxClass] + ")";
}

// What a class's name reaches before its file is opened: standard input
// for "-", the named file otherwise (links followed), by device and inode.
struct TNamedFile {
  bool MbrBlnFound;  // the name reaches a file
  bool MbrBlnStandardInput;
  struct stat MbrStatus;
};

TNamedFile NamedFile(const char* StrName) {
  TNamedFile Named{};
  Named.MbrBlnStandardInput = std::strcmp(StrName, "-") == 0;
  Named.MbrBlnFound = (Named.MbrBlnStandardInput ? fstat(STDIN_FILENO, &Named.MbrStatus)
                                                 : stat(StrName, &Named.MbrStatus)) == 0;
  return Named;
}

bool SameFile(const struct stat& One, const struct stat& Other) {
  return One.st_dev == Other.st_dev && One.st_ino == Other.st_ino;
}

// A file whose bytes can be read once only: a pipe or a socket.
bool ReadsOnce(const struct stat& Status) { return S_ISFIFO(Status.st_mode) || S_ISSOCK(Status.st_mode); }

// The class inputs. Regular files are opened at the start, in order, each
// once, so that the strategy can ask them their sizes; opening stops at the
// first that cannot be opened, which is reported in its turn, after the
// classes before it have been read (as loading them one after another
// reports it), and the files after it are never opened. Any other file (a
// pipe, whose opening waits for its writer) is opened in its turn.
struct TClassInputs {
  std::vector<std::unique_ptr<TInputFile>> MbrDyaPtrInputs;
  std::vector<bool> MbrDyaBlnTried;
  int MbrNdxUnopened = -1;  // the first class whose file could not be opened, or -1

  explicit TClassInputs(int NdxClasses) : MbrDyaPtrInputs(static_cast<std::size_t>(NdxClasses)),
                                          MbrDyaBlnTried(static_cast<std::size_t>(NdxClasses), false) {}
  // Opens class NdxClass's file once; false when it cannot be opened.
  bool Open(const TCommandLine& Command, int NdxClass) {
    const std::size_t NdxAt = static_cast<std::size_t>(NdxClass);
    if (!MbrDyaBlnTried[NdxAt]) {
      MbrDyaBlnTried[NdxAt] = true;
      MbrDyaPtrInputs[NdxAt] = std::make_unique<TInputFile>();
      if (!MbrDyaPtrInputs[NdxAt]->Open(Command.MbrDyaStrFiles[NdxClass]) && MbrNdxUnopened < 0) MbrNdxUnopened = NdxClass;
    }
    return MbrDyaPtrInputs[NdxAt]->IsOpen();
  }
  void OpenRegularFiles(const TCommandLine& Command, const std::vector<TNamedFile>& DyaNamed) {
    for (int NdxClass = 0; NdxClass < Command.MbrNdxClasses; ++NdxClass) {
      const TNamedFile& Named = DyaNamed[static_cast<std::size_t>(NdxClass)];
      if (Named.MbrBlnFound && !S_ISREG(Named.MbrStatus.st_mode)) continue;
      if (!Open(Command, NdxClass)) return;
    }
  }
  // The content size of every class, -1 where a file is not open or its
  // size is not known before it is read.
  std::vector<long long> ContentSizes() const {
    std::vector<long long> DyaLngSizes;
    for (const auto& PtrInput : MbrDyaPtrInputs) {
      DyaLngSizes.push_back(PtrInput != nullptr && PtrInput->IsOpen() ? PtrInput->ContentSize() : -1);
    }
    return DyaLngSizes;
  }
};

// A file named twice would give the mix each of its rows twice: the first
// class whose name reaches the file of a class before it, by device and
// inode (another name, a link, another path), and that class; -1 and -1.
std::pair<int, int> FileAgain(const TCommandLine& Command, const std::vector<TNamedFile>& DyaNamed) {
  for (int NdxClass = 1; NdxClass < Command.MbrNdxClasses; ++NdxClass) {
    const TNamedFile& Named = DyaNamed[static_cast<std::size_t>(NdxClass)];
    for (int NdxBefore = 0; Named.MbrBlnFound && NdxBefore < NdxClass; ++NdxBefore) {
      const TNamedFile& Before = DyaNamed[static_cast<std::size_t>(NdxBefore)];
      if (Before.MbrBlnFound && SameFile(Named.MbrStatus, Before.MbrStatus)) return {NdxClass, NdxBefore};
    }
  }
  return {-1, -1};
}

// Standard input, or a pipe, gives its bytes once: the first class that
// names it again, by any of its names, or -1.
int ReadOnceFileAgain(const TCommandLine& Command, const std::vector<TNamedFile>& DyaNamed) {
  for (int NdxClass = 1; NdxClass < Command.MbrNdxClasses; ++NdxClass) {
    const TNamedFile& Named = DyaNamed[static_cast<std::size_t>(NdxClass)];
    for (int NdxBefore = 0; Named.MbrBlnFound && NdxBefore < NdxClass; ++NdxBefore) {
      const TNamedFile& Before = DyaNamed[static_cast<std::size_t>(NdxBefore)];
      if (Named.MbrBlnStandardInput && Before.MbrBlnStandardInput) return NdxClass;
      if (Before.MbrBlnFound && SameFile(Named.MbrStatus, Before.MbrStatus) && ReadsOnce(Named.MbrStatus) &&
          (Named.MbrBlnStandardInput || Before.MbrBlnStandardInput || ReadsOnce(Before.MbrStatus))) {
        return NdxClass;
      }
    }
  }
  return -1;
}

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

// Reads the class files into the mix, in order, each once. Loading stops at
// the first file that cannot be used, which is reported here under its name
// on the command line, with the reason; false then.
bool ReadClasses(TDataSetLoader& Loader, TStreamedMix& Mix, const TCommandLine& Command, TClassInputs& Inputs,
                 TProgressLine& Line) {
  TReadProgress Progress{&Line, 0, 0};
  long long LngTotalBytes = 0;
  for (const long long LngSize : Inputs.ContentSizes()) {
    LngTotalBytes = LngSize >= 0 && LngTotalBytes >= 0 ? LngTotalBytes + LngSize : -1;
  }
  Line.Stage(std::string(STR_TOOL) + ": reading " + std::to_string(Command.MbrNdxClasses) +
                 (Command.MbrNdxClasses == 1 ? " class" : " classes"),
             LngTotalBytes, Mix.RowsPlanned());
  Loader.SetRowProgress(Line.Shown() ? &TellReadProgress : nullptr, &Progress);
  for (int NdxClass = 0; NdxClass < Command.MbrNdxClasses; ++NdxClass) {
    const char* StrFile = Command.MbrDyaStrFiles[NdxClass];
    if (NdxClass == Inputs.MbrNdxUnopened || !Inputs.Open(Command, NdxClass)) {
      Line.Clear();
      const int IntReason = Inputs.MbrDyaPtrInputs[static_cast<std::size_t>(NdxClass)]->Reason();
      std::cerr << "Unable to open data file " << StrFile << std::endl;
      std::cerr << STR_TOOL << ": " << StrFile << ": " << std::strerror(IntReason) << std::endl;
      return false;
    }
    TInputFile& In = *Inputs.MbrDyaPtrInputs[static_cast<std::size_t>(NdxClass)];
    TStreamedMix::TClassRead IntStatus = SUCCESS;
    try {
      IntStatus = Mix.ReadClass(Loader, NdxClass, In);
    } catch (const FileTools::Error& Err) {
      Line.Clear();
      ReportFileError(STR_TOOL, StrFile, Err);
      return false;
    }
    if (IntStatus != SUCCESS) {
      Line.Clear();
      std::cerr << "Unable to open data file " << StrFile << std::endl;
      std::cerr << STR_TOOL << ": " << StrFile
                << ": holds generated outputs; a class file holds inputs and expected outputs only" << std::endl;
      return false;
    }
    if (Loader.CutNumbers() > 0) {
      Line.Clear();
      ReportCutNumbers(STR_TOOL, StrFile, Loader.CutNumbers(), Loader.CutLine(), Loader.CutColumn());
    }
    const long long LngSize = In.ContentSize();
    if (LngSize >= 0) Progress.MbrLngBytesBefore += LngSize;
    Progress.MbrLngRowsBefore += Mix.HeaderRead(NdxClass).MbrNdxRows;
    Line.Update(Progress.MbrLngBytesBefore, Progress.MbrLngRowsBefore);
  }
  Line.Clear();
  return true;
}

// How a class's rows are made, for a message: "4 inputs and 3 expected
// outputs", "4 inputs and labels".
std::string ShapeOf(const TDataSetHeader& Header) {
  std::string StrShape = std::to_string(Header.MbrNdxInputs) + (Header.MbrNdxInputs == 1 ? " input" : " inputs");
  if (Header.MbrBlnLabelled) return StrShape + " and labels";
  return StrShape + " and " + std::to_string(Header.MbrNdxOutputs) +
         (Header.MbrNdxOutputs == 1 ? " expected output" : " expected outputs");
}

// After the mix refused the classes read: the refusal in the user's terms.
void ExplainRefusal(const TCommandLine& Command, const TStreamedMix& Mix) {
  const TDataManip::TMixRefusal Refusal = Mix.Refusal();
  const int NdxClass = Refusal.MbrNdxClass;
  std::cerr << STR_TOOL << ": ";
  switch (Refusal.MbrIntRule) {
    case TDataManip::MIX_TOO_FEW_CLASSES:
      std::cerr << Command.MbrNdxClasses << (Command.MbrNdxClasses == 1 ? " class" : " classes")
                << " given; a mix takes at least 2";
      break;
    case TDataManip::MIX_COLUMNS_DIFFER:
      std::cerr << ClassName(Command, NdxClass) << " has " << ShapeOf(Mix.HeaderRead(NdxClass)) << ", but "
                << ClassName(Command, 0) << " has " << ShapeOf(Mix.HeaderRead(0))
                << "; the classes of a mix have the same columns";
      break;
    case TDataManip::MIX_NO_CLASS:
      std::cerr << ClassName(Command, NdxClass)
                << " holds no rows to draw: its header gives neither inputs nor expected outputs";
      break;
    case TDataManip::MIX_INVALID_ROWS:
    case TDataManip::MIX_INSUFFICIENT_ROWS: {
      const int NdxHeld = Mix.HeaderRead(NdxClass).MbrNdxRows;
      const int NdxHeldOut = Mix.RowsHeldOut(NdxClass);
      std::cerr << ClassName(Command, NdxClass) << " holds " << NdxHeld << (NdxHeld == 1 ? " row" : " rows");
      if (NdxHeldOut > 0) std::cerr << ", " << NdxHeld - NdxHeldOut << " of them left after " << NdxHeldOut << " held out";
      std::cerr << "; " << Refusal.MbrLngCount << (Refusal.MbrLngCount == 1 ? " was asked for" : " were asked for");
      if (Command.MbrBlnOversample) std::cerr << ", and none are left to draw again";
      break;
    }
    case TDataManip::MIX_INSUFFICIENT_HELD_OUT: {
      const int NdxHeld = Mix.HeaderRead(NdxClass).MbrNdxRows;
      std::cerr << ClassName(Command, NdxClass) << " holds " << NdxHeld << (NdxHeld == 1 ? " row; " : " rows; ")
                << Refusal.MbrLngCount << (Refusal.MbrLngCount == 1 ? " was" : " were") << " to be held out (--hold-out "
                << Command.MbrStrHoldOut << ")";
      break;
    }
    default:
      std::cerr << "the row counts add up to " << Refusal.MbrLngCount
                << ", more than one data set holds (2147483647)";
      break;
  }
  std::cerr << std::endl;
}

// --verbose: how the mix is made, and why (DyaLngSizes: each class's
// content size, -1 where it is not known).
void TellStrategy(const TCommandLine& Command, const std::vector<long long>& DyaLngSizes, int IntStrategy) {
  std::cerr << STR_TOOL << ": ";
  if (IntStrategy == TStreamedMix::STRATEGY_PLANNED) {
    std::cerr << "planned: every class file's size is known, so every draw is made from the headers before any row "
                 "is read"
              << std::endl;
    return;
  }
  int NdxUnknown = 0;
  while (DyaLngSizes[static_cast<std::size_t>(NdxUnknown)] >= 0) ++NdxUnknown;
  std::cerr << "streamed: each class is drawn as it is read, since the size of " << ClassName(Command, NdxUnknown)
            << " is known only once it is read" << std::endl;
}

// --verbose: why the mix notes no column names where some class file
// notes them.
void TellColumns(const TCommandLine& Command, const TStreamedMix& Mix) {
  const int NdxOther = Mix.ColumnsDifferAt();
  if (NdxOther < 0) return;
  std::cerr << STR_TOOL << ": the mix notes no column names: " << ClassName(Command, NdxOther);
  if (Mix.ColumnsOf(0) == nullptr) {
    std::cerr << " notes them and " << ClassName(Command, 0) << " does not";
  } else if (Mix.ColumnsOf(NdxOther) == nullptr) {
    std::cerr << " notes none and " << ClassName(Command, 0) << " does";
  } else {
    std::cerr << " notes other names than " << ClassName(Command, 0);
  }
  std::cerr << " (dataset export --names-from FILE names the columns)" << std::endl;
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

// Help, version and a bad command line; -1 for a run.
int AnswerCommandLine(const TCommandLine& Command) {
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
      return -1;
  }
}

int Run(int NdxWords, char** DyaStrWords) {
  const TCommandLine Command(NdxWords, DyaStrWords);
  const int IntAnswered = AnswerCommandLine(Command);
  if (IntAnswered >= 0) return IntAnswered;
  const auto TimStart = std::chrono::steady_clock::now();
  const int NdxClasses = Command.MbrNdxClasses;
  ApplyThreads(Command.MbrNdxThreads);

  // The seed of every draw of the run; the generator is seeded with it
  // before the first, and all draws come in a fixed order after it. Told
  // with --verbose, so that any run can be made again.
  const unsigned int IntSeed = Command.MbrBlnSeeded ? Command.MbrIntSeed : SystemSeed();
  if (Command.MbrBlnVerbose) {
    std::cerr << STR_TOOL << ": seed " << IntSeed;
    if (!Command.MbrBlnSeeded) std::cerr << " (from the system; --seed " << IntSeed << " makes this mix again)";
    std::cerr << std::endl;
  }
  Common::SeedRandom(IntSeed);

  // The class files as their names reach them, checked before anything is
  // opened: standard input gives its rows once, and the mix written over
  // one of its own classes would destroy that class.
  std::vector<TNamedFile> DyaNamed;
  for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) DyaNamed.push_back(NamedFile(Command.MbrDyaStrFiles[NdxClass]));
  const int NdxAgain = ReadOnceFileAgain(Command, DyaNamed);
  if (NdxAgain >= 0) {
    std::cerr << "blendrows: '" << Command.MbrDyaStrFiles[NdxAgain] << "' ("
              << (DyaNamed[static_cast<std::size_t>(NdxAgain)].MbrBlnStandardInput ? "standard input" : "a pipe")
              << ") stands for more than one class file; it can give its rows once" << std::endl;
    return 1;
  }
  const auto [NdxTwice, NdxFirst] = FileAgain(Command, DyaNamed);
  if (NdxTwice >= 0) {
    std::cerr << STR_TOOL << ": " << ClassName(Command, NdxTwice) << " is the file of " << ClassName(Command, NdxFirst)
              << "; the mix would hold each of its rows twice: give each class file once" << std::endl;
    return 1;
  }
  // The destination is opened before any class is read, so that one that
  // cannot be made fails at once, not after the whole mix. The result then
  // goes to a temporary file that replaces the destination only once it is
  // complete, so a failed run never leaves a partial file and never destroys
  // an existing one (devices, pipes, the process's own descriptors and "-",
  // standard output, are written in place). One of the class files as the
  // destination is refused: the mix would replace its own class.
  const char* StrDestination = Command.MbrStrDestination;
  TOutputSet Outputs(STR_TOOL, "the mix");
  for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    const TNamedFile& Named = DyaNamed[static_cast<std::size_t>(NdxClass)];
    if (Named.MbrBlnFound) Outputs.AddInput(Named.MbrStatus, ("the file of " + ClassName(Command, NdxClass)).c_str());
  }
  if (Outputs.Add(StrDestination) < 0) return Outputs.ReportFailure();
  // The rest, made with the mix and replaced with it, or neither. Two
  // data-set files one after another on standard output would read as one.
  const char* StrRest = Command.MbrStrRest;
  if (StrRest != nullptr) {
    const bool BlnMixOnStandardOutput = Outputs.WritesStandardOutput();
    if (Outputs.Add(StrRest) < 0) return Outputs.ReportFailure();
    if (BlnMixOnStandardOutput && Outputs.WritesStandardOutput()) {
      std::cerr << STR_TOOL << ": the mix and the rest (--rest " << StrRest
                << ") would both go to standard output, as one file: name a file for one of them" << std::endl;
      return 1;
    }
  }
  TSafeOutput& Output = Outputs.Output(0);
  // A result written to standard error's own file (a terminal that shows
  // both, "2>&1") would have the progress line amid its rows.
  TProgressLine Line((Command.MbrIntProgress == PROGRESS_ON ||
                      (Command.MbrIntProgress == PROGRESS_AUTO && TProgressLine::StandardErrorIsTerminal())) &&
                     !Outputs.SharesFileWith(STDERR_FILENO));

  // The strategy, chosen once from the opened inputs: planned ahead when
  // every class's content size is known, else streamed (see TStreamedMix).
  // Planning ahead lets each drawn row go straight to its result slot, so
  // the pool is written out as it stands, without a permute step that visits
  // every drawn row once more in random order: drawing 500,000 rows from
  // each of two unlabelled classes of 1,000,000 that way took 0.82 s against
  // 0.92 s (median of 7 runs each).
  TClassInputs Inputs(NdxClasses);
  Inputs.OpenRegularFiles(Command, DyaNamed);
  const std::vector<long long> DyaLngSizes = Inputs.ContentSizes();
  std::vector<TInputFile*> DyaPtrInputs;
  for (const auto& PtrInput : Inputs.MbrDyaPtrInputs) DyaPtrInputs.push_back(PtrInput.get());
  const int IntStrategy = TStreamedMix::StrategyFor(NdxClasses, DyaLngSizes.data());
  if (Command.MbrBlnVerbose) TellStrategy(Command, DyaLngSizes, IntStrategy);
  TStreamedMix::TRequest Request;
  Request.MbrDyaCounts = Command.MbrDyaCounts;
  Request.MbrBlnOversample = Command.MbrBlnOversample;
  if (StrRest != nullptr) {
    Request.MbrIntRest = Command.MbrStrHoldOut != nullptr ? TDataManip::REST_HELD_OUT : TDataManip::REST_UNDRAWN;
    Request.MbrHeldOut = Command.MbrHeldOut;
  }
  TStreamedMix Mix(IntStrategy, NdxClasses, Request, DyaLngSizes.data());
  TDataSetLoader Loader;
  Loader.SetWordLimit(static_cast<std::size_t>(Command.MbrNdxMaxLength));
  if (IntStrategy == TStreamedMix::STRATEGY_PLANNED) Mix.PlanAhead(Loader, DyaPtrInputs.data());
  if (!ReadClasses(Loader, Mix, Command, Inputs, Line)) return 1;
  try {
    if (Mix.Finish() == TStreamedMix::FINISH_CHANGED) {
      std::cerr << "blendrows: the class files changed while they were read; run again once they stay as they are"
                << std::endl;
      return 1;
    }
  } catch (const TException& Err) {
    ReportException(Err);
    ExplainRefusal(Command, Mix);
    return 1;
  }

  int IntReason = 0;
  TCountedOutput Counted{&Output, &Line, 0};
  Line.Stage(std::string(STR_TOOL) + ": writing " + StrDestination, -1, Mix.ResultRows());
  const TRowProgressHook Progress{Line.Shown() ? &TellWriteProgress : nullptr, &Counted};
  int IntReturn = Mix.Save(&WriteCounted, &Counted, &IntReason, Progress);
  Line.Clear();
  TCountedOutput CountedRest{nullptr, &Line, 0};
  if (IntReturn == SUCCESS && StrRest != nullptr) {
    CountedRest.MbrPtrOutput = &Outputs.Output(1);
    Line.Stage(std::string(STR_TOOL) + ": writing " + StrRest, -1, Mix.RestRows());
    const TRowProgressHook RestProgress{Line.Shown() ? &TellWriteProgress : nullptr, &CountedRest};
    IntReturn = Mix.SaveRest(&WriteCounted, &CountedRest, &IntReason, RestProgress);
    Line.Clear();
  }
  if (IntReturn != SUCCESS || !Outputs.Commit()) return Outputs.ReportFailure();

  if (Command.MbrBlnVerbose) {
    for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
      const int NdxHeld = Mix.HeaderRead(NdxClass).MbrNdxRows;
      const int NdxDrawn = Mix.RowsDrawn(NdxClass);
      const int NdxHeldOut = Mix.RowsHeldOut(NdxClass);
      std::cerr << STR_TOOL << ": " << ClassName(Command, NdxClass) << ": " << NdxHeld
                << (NdxHeld == 1 ? " row held, " : " rows held, ");
      if (Request.MbrIntRest == TDataManip::REST_HELD_OUT) std::cerr << NdxHeldOut << " held out, ";
      std::cerr << NdxDrawn << " drawn";
      const int NdxLeft = NdxHeld - NdxHeldOut;
      if (NdxDrawn > NdxLeft) std::cerr << " (" << NdxDrawn - NdxLeft << " of them again)";
      std::cerr << std::endl;
    }
    TellColumns(Command, Mix);
    char StrSeconds[32];
    std::snprintf(StrSeconds, sizeof StrSeconds, "%.2f",
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - TimStart).count());
    const int NdxResult = Mix.ResultRows();
    std::cerr << STR_TOOL << ": wrote " << NdxResult << (NdxResult == 1 ? " row, " : " rows, ") << Counted.MbrLngBytes
              << " bytes to " << (std::strcmp(StrDestination, "-") == 0 ? "standard output" : StrDestination);
    if (StrRest != nullptr) {
      const int NdxRest = Mix.RestRows();
      std::cerr << " and " << NdxRest << (NdxRest == 1 ? " row, " : " rows, ") << CountedRest.MbrLngBytes << " bytes to "
                << (std::strcmp(StrRest, "-") == 0 ? "standard output" : StrRest);
    }
    std::cerr << " in " << StrSeconds << " s" << std::endl;
  }
  return 0;
}

}  // namespace

int BlendrowsMain(int NdxWords, char** DyaStrWords) {
  return RunReported(STR_TOOL, &Run, NdxWords, DyaStrWords);
}
