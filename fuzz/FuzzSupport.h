#ifndef FUZZ_FUZZSUPPORT_H
#define FUZZ_FUZZSUPPORT_H

// Helpers shared by the fuzz targets.

#include <fcntl.h>
#include <unistd.h>

#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <streambuf>
#include <string>
#include <vector>

#include "Working/DataObject/Data.h"

namespace FuzzSupport {

// A stream buffer that swallows everything. The library's diagnostics on the
// standard error stream would otherwise drown the fuzzer's own report.
class TNullBuffer : public std::streambuf {
 protected:
  int overflow(int ChrByte) override { return traits_type::not_eof(ChrByte); }
  std::streamsize xsputn(const char*, std::streamsize NdxCount) override { return NdxCount; }
};

// Sends std::cerr to nowhere for the rest of the process.
inline void SilenceErrorStream() {
  static TNullBuffer BufNull;
  std::cerr.rdbuf(&BufNull);
}

// A scratch file of this process that each run overwrites with its input, for
// the operations that read a file by name. It lives in /dev/shm when that
// exists (no disk traffic), and carries the process id so that parallel
// fuzzing processes do not share it. Removed when the process ends normally.
class TScratchFile {
 public:
  explicit TScratchFile(const char* StrTag) {
    const char* StrDir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
    if (StrDir == nullptr) StrDir = "/tmp";
    MbrStrPath = std::string(StrDir) + "/blendrows-fuzz-" + StrTag + "-" + std::to_string(getpid()) + ".dat";
  }
  ~TScratchFile() { std::remove(MbrStrPath.c_str()); }

  // Replaces the file's content by the bytes given and returns its name.
  const char* Write(const std::uint8_t* PtrData, std::size_t NdxSize) {
    std::ofstream Out(MbrStrPath, std::ios::binary | std::ios::trunc);
    Out.write(reinterpret_cast<const char*>(PtrData), static_cast<std::streamsize>(NdxSize));
    Out.close();
    if (!Out) std::abort();  // the fuzzing machine itself is broken
    return MbrStrPath.c_str();
  }
  const char* Path() const { return MbrStrPath.c_str(); }

 private:
  std::string MbrStrPath;
};

// The whole content of a file, or "" when it cannot be read.
inline std::string ReadFile(const char* StrPath) {
  std::ifstream In(StrPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// Equal doubles, counting every NaN equal to every other.
inline bool SameValue(double DblLeft, double DblRight) {
  return DblLeft == DblRight || (std::isnan(DblLeft) && std::isnan(DblRight));
}

// Equal label lists: the same names in the same order with the same values.
inline bool SameLabels(const TLabelList* PtrLeft, const TLabelList* PtrRight) {
  if (PtrLeft->MbrNdxLabels != PtrRight->MbrNdxLabels) return false;
  for (int NdxLabel = 0; NdxLabel < PtrLeft->MbrNdxLabels; ++NdxLabel) {
    const TLabel& Left = PtrLeft->MbrDyaLabels[NdxLabel];
    const TLabel& Right = PtrRight->MbrDyaLabels[NdxLabel];
    if (std::strcmp(Left.MbrStrName, Right.MbrStrName) != 0) return false;
    if (!SameValue(Left.MbrDblValue, Right.MbrDblValue)) return false;
  }
  return true;
}

// Slot NdxLeft of PtrLeft holds the same values and labels as slot NdxRight
// of PtrRight; both tables have the same columns.
inline bool SameRow(Data* PtrLeft, int NdxLeft, Data* PtrRight, int NdxRight) {
  if (PtrLeft->MbrNdxInputs != PtrRight->MbrNdxInputs ||
      PtrLeft->MbrNdxOutputs != PtrRight->MbrNdxOutputs ||
      PtrLeft->MbrBlnLabelled != PtrRight->MbrBlnLabelled) {
    return false;
  }
  for (int NdxColumn = 0; NdxColumn < PtrLeft->MbrNdxInputs; ++NdxColumn) {
    double DblLeft = 0.0;
    double DblRight = 0.0;
    PtrLeft->GetInputDatum(NdxLeft, NdxColumn, &DblLeft);
    PtrRight->GetInputDatum(NdxRight, NdxColumn, &DblRight);
    if (!SameValue(DblLeft, DblRight)) return false;
  }
  for (int NdxColumn = 0; NdxColumn < PtrLeft->MbrNdxOutputs; ++NdxColumn) {
    double DblLeft = 0.0;
    double DblRight = 0.0;
    PtrLeft->GetOutputDatum(NdxLeft, NdxColumn, &DblLeft);
    PtrRight->GetOutputDatum(NdxRight, NdxColumn, &DblRight);
    if (!SameValue(DblLeft, DblRight)) return false;
  }
  if (!PtrLeft->MbrBlnLabelled) return true;
  TLabelList* PtrLabelsLeft = nullptr;
  TLabelList* PtrLabelsRight = nullptr;
  PtrLeft->GetLabels(NdxLeft, &PtrLabelsLeft);
  PtrRight->GetLabels(NdxRight, &PtrLabelsRight);
  return SameLabels(PtrLabelsLeft, PtrLabelsRight);
}

// The words of the bytes from PtrData on (NdxSize of them): the runs of
// ASCII letters, digits and ChrAlso, split at every other byte.
inline std::vector<std::string> WordsOf(const std::uint8_t* PtrData, std::size_t NdxSize, char ChrAlso) {
  std::vector<std::string> DyaStrWords(1);
  for (std::size_t Ndx = 0; Ndx < NdxSize; ++Ndx) {
    const char ChrByte = static_cast<char>(PtrData[Ndx]);
    const bool BlnWord = (ChrByte >= 'a' && ChrByte <= 'z') || (ChrByte >= 'A' && ChrByte <= 'Z') ||
                         (ChrByte >= '0' && ChrByte <= '9') || ChrByte == ChrAlso;
    if (BlnWord) {
      DyaStrWords.back().push_back(ChrByte);
    } else if (!DyaStrWords.back().empty()) {
      DyaStrWords.emplace_back();
    }
  }
  if (DyaStrWords.back().empty()) DyaStrWords.pop_back();
  return DyaStrWords;
}

// The scratch folder of a target that runs a whole tool, removed at exit.
inline std::filesystem::path& ScratchFolder() {
  static std::filesystem::path PthScratch;
  return PthScratch;
}

inline void RemoveScratchFolder() {
  std::error_code ErrCode;
  std::filesystem::remove_all(ScratchFolder(), ErrCode);
}

// For a target that runs a whole tool: the tool's messages silenced,
// standard input and output /dev/null (what "-" reads and writes, whatever
// the fuzzer was started with), and a new scratch folder of the process's
// own (in /dev/shm where it can be written), made the working folder and
// removed at exit. Returns the folder.
inline std::filesystem::path EnterScratchFolder(const char* StrTag) {
  SilenceErrorStream();
  static TNullBuffer BufNull;
  std::cout.rdbuf(&BufNull);
  const int IntNull = open("/dev/null", O_RDWR);
  if (IntNull < 0 || dup2(IntNull, STDIN_FILENO) < 0 || dup2(IntNull, STDOUT_FILENO) < 0) std::abort();
  close(IntNull);
  const char* StrDir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  ScratchFolder() = std::filesystem::path(StrDir) / ("blendrows-fuzz-" + std::string(StrTag) + "-" + std::to_string(getpid()));
  std::filesystem::create_directories(ScratchFolder());
  if (chdir(ScratchFolder().c_str()) != 0) std::abort();
  std::atexit(RemoveScratchFolder);
  return ScratchFolder();
}

}  // namespace FuzzSupport

#endif
