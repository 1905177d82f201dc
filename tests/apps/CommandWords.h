#ifndef TESTS_APPS_COMMANDWORDS_H
#define TESTS_APPS_COMMANDWORDS_H

// The words of one command line for the in-process tests of command lines:
// an array of exactly the words given, each a block of its own, so that
// reading past the last word, or past the end of one, is caught by the
// sanitizers.

#include <memory>
#include <string>
#include <vector>

class TWords {
 public:
  // StrFirst (the tool's name; none when null), then DyaStrArgs.
  TWords(const char* StrFirst, const std::vector<std::string>& DyaStrArgs) {
    if (StrFirst != nullptr) MbrDyaStrOwned.push_back(Copy(StrFirst));
    for (const std::string& StrArg : DyaStrArgs) MbrDyaStrOwned.push_back(Copy(StrArg));
    for (const auto& StrOwned : MbrDyaStrOwned) MbrDyaStrWords.push_back(StrOwned.get());
    MbrDyaStrWords.shrink_to_fit();
  }
  int Count() const { return static_cast<int>(MbrDyaStrWords.size()); }
  char** Words() { return MbrDyaStrWords.data(); }

 private:
  static std::unique_ptr<char[]> Copy(const std::string& StrText) {
    auto StrCopy = std::make_unique<char[]>(StrText.size() + 1);
    StrText.copy(StrCopy.get(), StrText.size());
    StrCopy[StrText.size()] = '\0';
    return StrCopy;
  }
  std::vector<std::unique_ptr<char[]>> MbrDyaStrOwned;
  std::vector<char*> MbrDyaStrWords;
};

#endif
