#include "apps/source/Data/dataset/ByteInput.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file descriptor read as it comes; the descriptor of standard input is
// borrowed, every other one closed with the reader.
class TDescriptorInput final : public TByteInput {
 public:
  TDescriptorInput(int IntDescriptor, bool BlnOwned) : MbrIntDescriptor(IntDescriptor), MbrBlnOwned(BlnOwned) {}
  ~TDescriptorInput() override {
    if (MbrBlnOwned) close(MbrIntDescriptor);
  }
  TDescriptorInput(const TDescriptorInput&) = delete;
  TDescriptorInput& operator=(const TDescriptorInput&) = delete;

  long Read(char* PtrBuffer, long NdxBytes) override {
    for (;;) {
      const ssize_t LngGot = read(MbrIntDescriptor, PtrBuffer, static_cast<size_t>(NdxBytes));
      if (LngGot >= 0) return static_cast<long>(LngGot);
      if (errno == EINTR) continue;
      MbrIntReason = errno;
      return -1;
    }
  }

 private:
  int MbrIntDescriptor;
  bool MbrBlnOwned;
};

}  // namespace

std::unique_ptr<TByteInput> OpenByteInput(const char* StrFile, int* PtrIntReason) {
  *PtrIntReason = 0;
  if (std::strcmp(StrFile, "-") == 0) return std::make_unique<TDescriptorInput>(STDIN_FILENO, false);
  const int IntDescriptor = open(StrFile, O_RDONLY | O_CLOEXEC);
  if (IntDescriptor < 0) {
    *PtrIntReason = errno;
    return nullptr;
  }
  // A folder opens, but reading it fails only later and less clearly.
  struct stat Status {};
  if (fstat(IntDescriptor, &Status) == 0 && S_ISDIR(Status.st_mode)) {
    close(IntDescriptor);
    *PtrIntReason = EISDIR;
    return nullptr;
  }
  return std::make_unique<TDescriptorInput>(IntDescriptor, true);
}
