#ifndef FUZZ_FUZZSUPPORT_H
#define FUZZ_FUZZSUPPORT_H

// Helpers shared by the fuzz targets.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <streambuf>
#include <string>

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

}  // namespace FuzzSupport

#endif
