#ifndef TESTS_TESTFILES_H
#define TESTS_TESTFILES_H

// Files for the tests: a scratch folder of a test's own, whole files read
// and written in one call, and a named pipe written from a thread.

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace testfiles {

// The whole content of PthFile; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& PthFile) {
  std::ifstream In(PthFile, std::ios::binary);
  std::ostringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

// Replaces PthFile with StrText, byte for byte.
inline void WriteFile(const std::filesystem::path& PthFile, const std::string& StrText) {
  std::ofstream Out(PthFile, std::ios::binary | std::ios::trunc);
  Out << StrText;
}

// A fresh folder below the system's temporary folder, with everything in it
// removed when the object ends.
class TScratch {
 public:
  TScratch() {
    std::string StrTemplate = (std::filesystem::temp_directory_path() / "blendrows-test-XXXXXX").string();
    if (mkdtemp(StrTemplate.data()) != nullptr) MbrPthRoot = StrTemplate;
  }
  ~TScratch() {
    std::error_code ErrCode;
    if (!MbrPthRoot.empty()) std::filesystem::remove_all(MbrPthRoot, ErrCode);
  }
  TScratch(const TScratch&) = delete;
  TScratch& operator=(const TScratch&) = delete;

  const std::filesystem::path& Root() const { return MbrPthRoot; }
  // The path of StrName in the folder, as a text.
  std::string PathOf(const std::string& StrName) const { return (MbrPthRoot / StrName).string(); }
  // Writes StrName in the folder; returns its path.
  std::string Write(const std::string& StrName, const std::string& StrText) const {
    WriteFile(MbrPthRoot / StrName, StrText);
    return PathOf(StrName);
  }

 private:
  std::filesystem::path MbrPthRoot;  // empty when the folder could not be made
};

// Hands StrText, from a thread of its own, to whoever opens the named pipe
// at PthPipe for reading within ten seconds, and then closes its end, so
// that the reader meets the end of its input: a file whose size cannot be
// known before it is read. A reader that never comes or leaves early ends
// the writing; the object ends once the writing has.
class TPipeWriter {
 public:
  TPipeWriter(const std::filesystem::path& PthPipe, std::string StrText)
      : MbrThrWriter([PthPipe, StrText = std::move(StrText)] {
          // A reader that leaves early refuses the write instead of killing the process.
          signal(SIGPIPE, SIG_IGN);
          int IntFd = -1;
          for (int NdxTry = 0; NdxTry < 2000 && IntFd < 0; ++NdxTry) {
            IntFd = open(PthPipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (IntFd < 0) usleep(5000);
          }
          if (IntFd < 0) return;
          fcntl(IntFd, F_SETFL, 0);
          for (std::size_t NdxDone = 0; NdxDone < StrText.size();) {
            const ssize_t NdxWritten = write(IntFd, StrText.data() + NdxDone, StrText.size() - NdxDone);
            if (NdxWritten <= 0) break;
            NdxDone += static_cast<std::size_t>(NdxWritten);
          }
          close(IntFd);
        }) {}
  ~TPipeWriter() { MbrThrWriter.join(); }
  TPipeWriter(const TPipeWriter&) = delete;
  TPipeWriter& operator=(const TPipeWriter&) = delete;

 private:
  std::thread MbrThrWriter;
};

}  // namespace testfiles

#endif
