#include "apps/source/Data/dataset/ByteInput.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Working/FileHandler/Decompress.h"

std::string TByteInput::Problem() const {
  if (MbrIntReason == -1) return MbrStrDamage;
  return std::strerror(MbrIntReason != 0 ? MbrIntReason : EIO);
}

namespace {

// A file read through the library's input buffer, which tells compressed
// files by their first bytes; standard input's descriptor is borrowed, every
// other one closed with the reader.
class TFileInput final : public TByteInput {
 public:
  explicit TFileInput(const char* StrFile) : MbrBytes(StrFile) {}
  TFileInput() : MbrBytes(STDIN_FILENO, false) {}
  TFileInput(const TFileInput&) = delete;
  TFileInput& operator=(const TFileInput&) = delete;

  bool IsOpen() const { return MbrBytes.IsOpen(); }

  long Read(char* PtrBuffer, long NdxBytes) override {
    errno = 0;
    const long long LngGot = MbrBytes.Read(PtrBuffer, static_cast<std::size_t>(NdxBytes));
    if (LngGot >= 0) return static_cast<long>(LngGot);
    if (!MbrBytes.Failure().empty()) {
      MbrIntReason = -1;
      MbrStrDamage = MbrBytes.Failure();
    } else {
      MbrIntReason = errno != 0 ? errno : EIO;
    }
    return -1;
  }

 private:
  FileHandler::TInputBytes MbrBytes;
};

}  // namespace

std::unique_ptr<TByteInput> OpenByteInput(const char* StrFile, int* PtrIntReason) {
  *PtrIntReason = 0;
  std::unique_ptr<TFileInput> PtrInput =
      std::strcmp(StrFile, "-") == 0 ? std::make_unique<TFileInput>() : std::make_unique<TFileInput>(StrFile);
  if (!PtrInput->IsOpen()) {
    // A folder is refused here: reading it would fail only later and less
    // clearly.
    *PtrIntReason = errno != 0 ? errno : EIO;
    return nullptr;
  }
  return PtrInput;
}
