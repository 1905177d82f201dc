#ifndef TESTS_TESTFILES_H
#define TESTS_TESTFILES_H

// Files for the tests: a scratch folder of a test's own, and whole files read
// and written in one call.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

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

}  // namespace testfiles

#endif
