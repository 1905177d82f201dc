#include "apps/source/Data/blendrows/SafeOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Room left for the name of the temporary file: its base is cut to this many
// bytes so that the suffix cannot push a long destination name past the
// file system's limit.
constexpr std::size_t NDX_BASE_KEPT = 128;

// Attempts at a free temporary name before giving up.
constexpr int NDX_ATTEMPTS = 100;

}  // namespace

TSafeOutput::TSafeOutput()
    : MbrNdxError(0), MbrStrDestination(nullptr), MbrNdxDescriptor(-1), MbrBlnExists(false) {}

TSafeOutput::~TSafeOutput() { Discard(); }

bool TSafeOutput::Create(const char* StrDestination) {
  Discard();
  MbrStrDestination = StrDestination;
  MbrNdxError = 0;

  // The temporary file lives in the destination's directory, hidden, named
  // after the destination and the process: "dir/.name.PID-K.tmp".
  const char* PtrSlash = std::strrchr(StrDestination, '/');
  const std::string StrDirectory =
      PtrSlash == nullptr ? std::string() : std::string(StrDestination, PtrSlash + 1);
  std::string StrBase = PtrSlash == nullptr ? StrDestination : PtrSlash + 1;
  if (StrBase.size() > NDX_BASE_KEPT) StrBase.resize(NDX_BASE_KEPT);

  for (int NdxAttempt = 0; NdxAttempt < NDX_ATTEMPTS; ++NdxAttempt) {
    char StrSuffix[64];
    std::snprintf(StrSuffix, sizeof StrSuffix, ".%ld-%d.tmp", static_cast<long>(getpid()),
                  NdxAttempt);
    MbrStrTemporary = StrDirectory + "." + StrBase + StrSuffix;
    // O_EXCL: never take over a file that someone else made; 0666 so that
    // the umask alone decides the permissions, as for any new file.
    MbrNdxDescriptor =
        open(MbrStrTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (MbrNdxDescriptor >= 0) {
      MbrBlnExists = true;
      return true;
    }
    if (errno != EEXIST) break;
  }
  MbrNdxError = errno;
  MbrStrTemporary.clear();
  return false;
}

bool TSafeOutput::Commit() {
  if (!MbrBlnExists) {
    MbrNdxError = EBADF;
    return false;
  }
  // The data must be on disk before the rename makes it the destination:
  // otherwise a crash soon after could leave an empty or short destination
  // where the old one was. Delayed write errors (a full disk) show here too.
  if (fsync(MbrNdxDescriptor) != 0 && errno != EINVAL) {
    MbrNdxError = errno;
    Discard();
    return false;
  }
  const int NdxDescriptor = MbrNdxDescriptor;
  MbrNdxDescriptor = -1;
  if (close(NdxDescriptor) != 0) {
    MbrNdxError = errno;
    Discard();
    return false;
  }
  if (std::rename(MbrStrTemporary.c_str(), MbrStrDestination) != 0) {
    MbrNdxError = errno;
    Discard();
    return false;
  }
  MbrBlnExists = false;
  MbrStrTemporary.clear();
  return true;
}

void TSafeOutput::Discard() {
  if (MbrNdxDescriptor >= 0) {
    close(MbrNdxDescriptor);
    MbrNdxDescriptor = -1;
  }
  if (MbrBlnExists) {
    unlink(MbrStrTemporary.c_str());
    MbrBlnExists = false;
  }
  MbrStrTemporary.clear();
}
