#include "apps/source/Data/dataset/ByteInput.h"

#include <cerrno>
#include <cstring>

#include "Working/FileHandler/InputFile.h"

std::string TByteInput::Problem() const {
  if (MbrIntReason == -1) return MbrStrDamage;
  return std::strerror(MbrIntReason != 0 ? MbrIntReason : EIO);
}

namespace {

// A file read through the library's opened input, which tells compressed
// files by their first bytes; standard input's descriptor is borrowed, every
// other one closed with the reader.
class TFileInput final : public TByteInput {
 public:
  TFileInput() = default;
  TFileInput(const TFileInput&) = delete;
  TFileInput& operator=(const TFileInput&) = delete;

  bool Open(const char* StrFile) { return MbrInput.Open(StrFile); }
  int Reason() const { return MbrInput.Reason(); }
  long long ContentSize() const override { return MbrInput.ContentSize(); }

  long Read(char* PtrBuffer, long NdxBytes) override {
    const long long LngGot = MbrInput.Read(PtrBuffer, static_cast<std::size_t>(NdxBytes));
    if (LngGot >= 0) return static_cast<long>(LngGot);
    MbrIntReason = -1;
    MbrStrDamage = MbrInput.Failure();
    return -1;
  }

 private:
  TInputFile MbrInput;
};

}  // namespace

std::unique_ptr<TByteInput> OpenByteInput(const char* StrFile, int* PtrIntReason) {
  *PtrIntReason = 0;
  auto PtrInput = std::make_unique<TFileInput>();
  if (!PtrInput->Open(StrFile)) {
    // A folder is refused here: reading it would fail only later and less
    // clearly.
    *PtrIntReason = PtrInput->Reason() != 0 ? PtrInput->Reason() : EIO;
    return nullptr;
  }
  return PtrInput;
}
