#ifndef TESTS_APPS_TOOLRUN_H
#define TESTS_APPS_TOOLRUN_H

// Running the built blendrows tool as a user would, inside a scratch folder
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

namespace toolrun {

// What one run left behind.
struct TRun {
  int NdxStatus = -1;        // exit status, or -1 when the tool did not exit normally
  int NdxSignal = 0;         // the signal that ended it, or 0
  std::string StrOut;        // everything written to standard output
  std::string StrErr;        // everything written to standard error
};

// Limits and settings for the child process; negative means "as inherited".
struct TLimits {
  long long LngFileSize = -1;     // RLIMIT_FSIZE in bytes
  long long LngAddressSpace = -1; // RLIMIT_AS in bytes
  int NdxUmask = -1;
};

inline std::string ReadFile(const std::filesystem::path& PthFile) {
  std::ifstream In(PthFile, std::ios::binary);
  std::ostringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

inline void WriteFile(const std::filesystem::path& PthFile, const std::string& StrText) {
  std::ofstream Out(PthFile, std::ios::binary | std::ios::trunc);
  Out << StrText;
}

// A fresh folder below the system's temporary folder, removed with the object.
class TScratch {
 public:
  TScratch() {
    std::string StrTemplate = (std::filesystem::temp_directory_path() / "blendrows-e2e-XXXXXX").string();
    char* PtrMade = mkdtemp(StrTemplate.data());
    if (PtrMade != nullptr) MbrPthRoot = PtrMade;
    std::filesystem::create_directory(MbrPthRoot / "work");
  }
  ~TScratch() {
    std::error_code Err;
    std::filesystem::remove_all(MbrPthRoot, Err);
  }
  TScratch(const TScratch&) = delete;
  TScratch& operator=(const TScratch&) = delete;

  // The folder the tool runs in; relative names on its command line live here.
  std::filesystem::path Work() const { return MbrPthRoot / "work"; }
  std::filesystem::path Root() const { return MbrPthRoot; }

  // The names in the work folder, sorted.
  std::vector<std::string> Listing() const {
    std::vector<std::string> DyaNames;
    for (const auto& Entry : std::filesystem::directory_iterator(Work())) {
      DyaNames.push_back(Entry.path().filename().string());
    }
    std::sort(DyaNames.begin(), DyaNames.end());
    return DyaNames;
  }

  // Runs the tool with DyaArgs in the work folder, standard input empty.
  TRun Run(const std::vector<std::string>& DyaArgs, const TLimits& Limits = TLimits()) const {
    const std::filesystem::path PthOut = MbrPthRoot / "stdout";
    const std::filesystem::path PthErr = MbrPthRoot / "stderr";
    std::vector<std::string> DyaWords{BLENDROWS_TOOL_PATH};
    DyaWords.insert(DyaWords.end(), DyaArgs.begin(), DyaArgs.end());
    std::vector<char*> DyaArgv;
    for (std::string& StrWord : DyaWords) DyaArgv.push_back(StrWord.data());
    DyaArgv.push_back(nullptr);
    const std::string StrWork = Work().string();
    const std::string StrOutName = PthOut.string();
    const std::string StrErrName = PthErr.string();

    const pid_t NdxChild = fork();
    if (NdxChild == 0) {
      const int NdxIn = open("/dev/null", O_RDONLY);
      const int NdxOut = open(StrOutName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int NdxErr = open(StrErrName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (NdxIn < 0 || NdxOut < 0 || NdxErr < 0 || chdir(StrWork.c_str()) != 0) _exit(126);
      dup2(NdxIn, 0);
      dup2(NdxOut, 1);
      dup2(NdxErr, 2);
      if (Limits.LngFileSize >= 0) {
        const rlimit Limit{static_cast<rlim_t>(Limits.LngFileSize), static_cast<rlim_t>(Limits.LngFileSize)};
        setrlimit(RLIMIT_FSIZE, &Limit);
      }
      if (Limits.LngAddressSpace >= 0) {
        const rlimit Limit{static_cast<rlim_t>(Limits.LngAddressSpace),
                           static_cast<rlim_t>(Limits.LngAddressSpace)};
        setrlimit(RLIMIT_AS, &Limit);
      }
      if (Limits.NdxUmask >= 0) umask(static_cast<mode_t>(Limits.NdxUmask));
      execv(DyaArgv[0], DyaArgv.data());
      _exit(127);
    }
    TRun Result;
    int NdxWait = 0;
    if (NdxChild > 0 && waitpid(NdxChild, &NdxWait, 0) == NdxChild) {
      if (WIFEXITED(NdxWait)) Result.NdxStatus = WEXITSTATUS(NdxWait);
      if (WIFSIGNALED(NdxWait)) Result.NdxSignal = WTERMSIG(NdxWait);
    }
    Result.StrOut = ReadFile(PthOut);
    Result.StrErr = ReadFile(PthErr);
    return Result;
  }

 private:
  std::filesystem::path MbrPthRoot;
};

}  // namespace toolrun

#endif
