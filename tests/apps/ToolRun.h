#ifndef TESTS_APPS_TOOLRUN_H
#define TESTS_APPS_TOOLRUN_H

// Running the built tools as a user would, inside a scratch folder
// of its own, for the end-to-end tests.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/TestFiles.h"

namespace toolrun {

// What one run left behind.
struct TRun {
  int IntStatus = -1;        // exit status, or -1 when the tool did not exit normally
  int IntSignal = 0;         // the signal that ended it, or 0
  std::string StrOut;        // everything written to standard output
  std::string StrErr;        // everything written to standard error
};

// Limits and settings for the child process; negative means "as inherited".
struct TLimits {
  long long LngFileSize = -1;     // RLIMIT_FSIZE in bytes
  long long LngAddressSpace = -1; // RLIMIT_AS in bytes
  int IntUmask = -1;
  std::string StrStdin;  // a file for standard input to read, else /dev/null
};

using testfiles::ReadFile;
using testfiles::WriteFile;

// A fresh folder below the system's temporary folder, removed with the
// object, with the folder "work" in it for the tool to run in.
class TScratch {
 public:
  TScratch() { std::filesystem::create_directory(Work()); }
  TScratch(const TScratch&) = delete;
  TScratch& operator=(const TScratch&) = delete;

  // The folder the tool runs in; relative names on its command line live here.
  std::filesystem::path Work() const { return MbrScratch.Root() / "work"; }
  std::filesystem::path Root() const { return MbrScratch.Root(); }

  // The names in the work folder, sorted.
  std::vector<std::string> Listing() const {
    std::vector<std::string> DyaNames;
    for (const auto& Entry : std::filesystem::directory_iterator(Work())) {
      DyaNames.push_back(Entry.path().filename().string());
    }
    std::sort(DyaNames.begin(), DyaNames.end());
    return DyaNames;
  }

  // Runs the blendrows tool with DyaArgs in the work folder, standard input
  // empty unless Limits names a file for it.
  TRun Run(const std::vector<std::string>& DyaArgs, const TLimits& Limits = TLimits()) const {
    return Finish(Start(DyaArgs, Limits));
  }

  // Runs the program StrTool (a path) as Run runs blendrows.
  TRun RunTool(const std::string& StrTool, const std::vector<std::string>& DyaArgs,
               const TLimits& Limits = TLimits()) const {
    return Finish(StartTool(StrTool, DyaArgs, Limits));
  }

  // Starts the blendrows tool as Run does, without waiting for it: the
  // process's id, which Finish waits for, or -1 when it could not be started.
  pid_t Start(const std::vector<std::string>& DyaArgs, const TLimits& Limits = TLimits()) const {
    return StartTool(BLENDROWS_TOOL_PATH, DyaArgs, Limits);
  }

  // Starts the program StrTool (a path) as Start starts blendrows.
  pid_t StartTool(const std::string& StrTool, const std::vector<std::string>& DyaArgs,
                  const TLimits& Limits = TLimits()) const {
    const std::filesystem::path PthOut = Root() / "stdout";
    const std::filesystem::path PthErr = Root() / "stderr";
    std::vector<std::string> DyaWords{StrTool};
    DyaWords.insert(DyaWords.end(), DyaArgs.begin(), DyaArgs.end());
    std::vector<char*> DyaArgv;
    for (std::string& StrWord : DyaWords) DyaArgv.push_back(StrWord.data());
    DyaArgv.push_back(nullptr);
    const std::string StrWork = Work().string();
    const std::string StrOutName = PthOut.string();
    const std::string StrErrName = PthErr.string();

    const pid_t IntChild = fork();
    if (IntChild == 0) {
      const int IntIn = open(Limits.StrStdin.empty() ? "/dev/null" : Limits.StrStdin.c_str(), O_RDONLY);
      const int IntOut = open(StrOutName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int IntErr = open(StrErrName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (IntIn < 0 || IntOut < 0 || IntErr < 0 || chdir(StrWork.c_str()) != 0) _exit(126);
      dup2(IntIn, 0);
      dup2(IntOut, 1);
      dup2(IntErr, 2);
      if (Limits.LngFileSize >= 0) {
        const rlimit Limit{static_cast<rlim_t>(Limits.LngFileSize), static_cast<rlim_t>(Limits.LngFileSize)};
        setrlimit(RLIMIT_FSIZE, &Limit);
      }
      if (Limits.LngAddressSpace >= 0) {
        const rlimit Limit{static_cast<rlim_t>(Limits.LngAddressSpace),
                           static_cast<rlim_t>(Limits.LngAddressSpace)};
        setrlimit(RLIMIT_AS, &Limit);
      }
      if (Limits.IntUmask >= 0) umask(static_cast<mode_t>(Limits.IntUmask));
      execv(DyaArgv[0], DyaArgv.data());
      _exit(127);
    }
    return IntChild;
  }

  // Waits for the run that Start began (IntChild) and collects what it left.
  TRun Finish(pid_t IntChild) const {
    TRun Result;
    int IntWait = 0;
    if (IntChild > 0 && waitpid(IntChild, &IntWait, 0) == IntChild) {
      if (WIFEXITED(IntWait)) Result.IntStatus = WEXITSTATUS(IntWait);
      if (WIFSIGNALED(IntWait)) Result.IntSignal = WTERMSIG(IntWait);
    }
    Result.StrOut = ReadFile(Root() / "stdout");
    Result.StrErr = ReadFile(Root() / "stderr");
    return Result;
  }

  // Runs StrScript with bash in the work folder, where $TOOL is the built
  // tool, standard input empty and standard error kept: the exit status, or
  // -1 when the shell did not end normally, and everything on standard
  // error. For what only a shell sets up (redirections, closed descriptors).
  TRun Shell(const std::string& StrScript) const {
    const std::string StrCommand = "cd '" + Work().string() + "' && TOOL='" + BLENDROWS_TOOL_PATH +
                                   "' timeout 60 bash -c '" + StrScript + "' </dev/null 2>'" +
                                   (Root() / "stderr").string() + "'";
    TRun Result;
    const int IntWait = std::system(StrCommand.c_str());
    if (IntWait != -1 && WIFEXITED(IntWait)) Result.IntStatus = WEXITSTATUS(IntWait);
    Result.StrErr = ReadFile(Root() / "stderr");
    return Result;
  }

 private:
  testfiles::TScratch MbrScratch;
};

#ifdef DATASET_TOOL_PATH
// Runs the dataset tool in Scratch's working folder, as TScratch::Run runs
// blendrows.
inline TRun Dataset(const TScratch& Scratch, const std::vector<std::string>& DyaArgs,
                    const TLimits& Limits = TLimits()) {
  return Scratch.RunTool(DATASET_TOOL_PATH, DyaArgs, Limits);
}
#endif

}  // namespace toolrun

#endif
