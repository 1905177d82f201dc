#include "apps/source/Data/shared/SafeOutput.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The base of the temporary file's name is cut to this many bytes so that
// the suffix cannot push a long destination name past the file system's
// limit.
constexpr std::size_t NDX_BASE_KEPT = 128;

// Attempts at a free temporary name before giving up.
constexpr int NDX_ATTEMPTS = 100;

// The disk is asked to take the temporary file each time this many more bytes
// have been written: the flush before the rename then waits for the last few
// megabytes only.
constexpr long long LNG_WRITE_BEHIND_BYTES = 8LL << 20;

// The signals that interrupt a run.
constexpr int DYA_INT_INTERRUPTS[] = {SIGINT, SIGTERM, SIGHUP};

// The objects whose temporary files exist, for the interrupt handler. The
// handler reads the list; it is changed only with the interrupts blocked, so
// the handler never sees it half changed.
TSafeOutput* volatile PtrListed = nullptr;

// Blocks the interrupts for its lifetime.
class TInterruptsHeld {
 public:
  TInterruptsHeld() {
    sigset_t Set;
    sigemptyset(&Set);
    for (const int IntSignal : DYA_INT_INTERRUPTS) sigaddset(&Set, IntSignal);
    sigprocmask(SIG_BLOCK, &Set, &MbrSetBefore);
  }
  ~TInterruptsHeld() { sigprocmask(SIG_SETMASK, &MbrSetBefore, nullptr); }
  TInterruptsHeld(const TInterruptsHeld&) = delete;
  TInterruptsHeld& operator=(const TInterruptsHeld&) = delete;

 private:
  sigset_t MbrSetBefore;
};

}  // namespace

// Only async-signal-safe calls: unlink and _exit. The names are the objects'
// own strings, which do not change while they are listed.
extern "C" void RemoveTemporariesAndExit(int IntSignal);

struct TSafeOutputList {
  static void RemoveAll() {
    for (TSafeOutput* PtrOutput = PtrListed; PtrOutput != nullptr; PtrOutput = PtrOutput->MbrPtrNextListed) {
      unlink(PtrOutput->MbrStrWrite.c_str());
    }
  }
};

extern "C" void RemoveTemporariesAndExit(int IntSignal) {
  TSafeOutputList::RemoveAll();
  _exit(128 + IntSignal);
}

void TSafeOutput::RemoveOnInterrupt() {
  struct sigaction Action {};
  Action.sa_handler = &RemoveTemporariesAndExit;
  sigemptyset(&Action.sa_mask);
  // One interrupt at a time: a second one waits for the first to end the process.
  for (const int IntSignal : DYA_INT_INTERRUPTS) sigaddset(&Action.sa_mask, IntSignal);
  for (const int IntSignal : DYA_INT_INTERRUPTS) {
    // An interrupt that the process was started to ignore stays ignored, as
    // for a run in the background of a shell without job control.
    struct sigaction Before {};
    if (sigaction(IntSignal, nullptr, &Before) == 0 && Before.sa_handler == SIG_IGN) continue;
    sigaction(IntSignal, &Action, nullptr);
  }
}

void TSafeOutput::Enlist() {
  TInterruptsHeld Held;
  MbrPtrNextListed = PtrListed;
  PtrListed = this;
}

void TSafeOutput::Unlist() {
  TInterruptsHeld Held;
  for (TSafeOutput* volatile* PtrPtrLink = &PtrListed; *PtrPtrLink != nullptr;
       PtrPtrLink = &(*PtrPtrLink)->MbrPtrNextListed) {
    if (*PtrPtrLink == this) {
      *PtrPtrLink = MbrPtrNextListed;
      break;
    }
  }
  MbrPtrNextListed = nullptr;
}

void TSafeOutput::TakeOverAttributes(const struct stat& Status) {
  // The owner first: changing it may clear the set-user and set-group bits,
  // which the mode then sets again where they were.
  // Another owner is not ours to give; the group may still be.
  bool BlnOwned = fchown(MbrIntDescriptor, Status.st_uid, Status.st_gid) == 0;
  if (!BlnOwned) BlnOwned = fchown(MbrIntDescriptor, static_cast<uid_t>(-1), Status.st_gid) == 0;
  const bool BlnModed = fchmod(MbrIntDescriptor, Status.st_mode & 07777) == 0;
  static_cast<void>(BlnOwned);
  static_cast<void>(BlnModed);
}

TSafeOutput::TSafeOutput()
    : MbrIntReason(0),
      MbrIntDescriptor(-1),
      MbrBlnBorrowed(false),
      MbrLngUnhinted(0),
      MbrBlnExists(false),
      MbrBlnInPlace(false),
      MbrPtrNextListed(nullptr) {}

TSafeOutput::~TSafeOutput() { Discard(); }

bool TSafeOutput::Create(const char* StrDestination) {
  Discard();
  MbrIntReason = 0;
  MbrLngUnhinted = 0;
  MbrBlnInPlace = false;
  MbrStrTarget = StrDestination;

  if (std::strcmp(StrDestination, "-") == 0) {
    MbrBlnInPlace = true;
    MbrBlnBorrowed = true;
    MbrStrWrite = StrDestination;
    MbrIntDescriptor = STDOUT_FILENO;
    return true;
  }
  struct stat Status {};
  const bool BlnReplaces = stat(StrDestination, &Status) == 0;
  if (BlnReplaces) {
    if (S_ISDIR(Status.st_mode)) {
      MbrIntReason = EISDIR;
      return false;
    }
    if (!S_ISREG(Status.st_mode)) {
      MbrBlnInPlace = true;
      MbrStrWrite = StrDestination;
      MbrIntDescriptor = open(StrDestination, O_WRONLY | O_TRUNC | O_CLOEXEC);
      if (MbrIntDescriptor >= 0) return true;
      MbrIntReason = errno;
      MbrStrWrite.clear();
      return false;
    }
    struct stat LinkStatus {};
    if (lstat(StrDestination, &LinkStatus) == 0 && S_ISLNK(LinkStatus.st_mode)) {
      const std::unique_ptr<char, decltype(&std::free)> StrResolved(realpath(StrDestination, nullptr),
                                                                     &std::free);
      if (StrResolved != nullptr) MbrStrTarget = StrResolved.get();
    }
  }

  // The temporary file lives beside the target, hidden, named after it and
  // the process: "dir/.name.PID-K.tmp".
  const std::size_t NdxSlash = MbrStrTarget.rfind('/');
  const std::string StrDirectory =
      NdxSlash == std::string::npos ? std::string() : MbrStrTarget.substr(0, NdxSlash + 1);
  std::string StrBase =
      NdxSlash == std::string::npos ? MbrStrTarget : MbrStrTarget.substr(NdxSlash + 1);
  if (StrBase.size() > NDX_BASE_KEPT) StrBase.resize(NDX_BASE_KEPT);

  for (int NdxAttempt = 0; NdxAttempt < NDX_ATTEMPTS; ++NdxAttempt) {
    char StrSuffix[64];
    std::snprintf(StrSuffix, sizeof StrSuffix, ".%ld-%d.tmp", static_cast<long>(getpid()),
                  NdxAttempt);
    MbrStrWrite = StrDirectory + "." + StrBase + StrSuffix;
    // O_EXCL: never take over a file that someone else made; 0666 so that
    // the umask alone decides the permissions, as for any new file.
    MbrIntDescriptor = open(MbrStrWrite.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (MbrIntDescriptor >= 0) {
      MbrBlnExists = true;
      Enlist();
      if (BlnReplaces) TakeOverAttributes(Status);
      return true;
    }
    if (errno != EEXIST) break;
  }
  MbrIntReason = errno;
  MbrStrWrite.clear();
  return false;
}

int TSafeOutput::Write(const char* PtrBytes, int NdxBytes) {
  if (MbrIntDescriptor < 0) return MbrIntReason = EBADF;
  while (NdxBytes > 0) {
    const ssize_t LngWritten = write(MbrIntDescriptor, PtrBytes, static_cast<std::size_t>(NdxBytes));
    if (LngWritten < 0 && errno == EINTR) continue;
    if (LngWritten <= 0) return MbrIntReason = LngWritten < 0 ? errno : EIO;
    PtrBytes += LngWritten;
    NdxBytes -= static_cast<int>(LngWritten);
    MbrLngUnhinted += LngWritten;
  }
  if (MbrLngUnhinted >= LNG_WRITE_BEHIND_BYTES) {
    WriteBehind();
    MbrLngUnhinted = 0;
  }
  return 0;
}

int TSafeOutput::WriteBytes(void* PtrContext, const char* PtrBytes, int NdxBytes) {
  return static_cast<TSafeOutput*>(PtrContext)->Write(PtrBytes, NdxBytes);
}

void TSafeOutput::WriteBehind() {
#if defined(__linux__)
  // Offset 0 and length 0 cover the whole file; pages already on their way or
  // clean cost nothing, so the whole file can be named each time.
  if (MbrBlnExists && MbrIntDescriptor >= 0) sync_file_range(MbrIntDescriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

bool TSafeOutput::Commit() {
  if (MbrBlnInPlace) {
    const int IntDescriptor = MbrIntDescriptor;
    MbrIntDescriptor = -1;
    if (MbrBlnBorrowed) {
      MbrBlnBorrowed = false;
      return IntDescriptor >= 0;
    }
    if (IntDescriptor >= 0 && close(IntDescriptor) != 0) {
      MbrIntReason = errno;
      return false;
    }
    return true;
  }
  if (!MbrBlnExists) {
    MbrIntReason = EBADF;
    return false;
  }
  // The data must be on disk before the rename makes it the destination:
  // otherwise a crash soon after could leave an empty or short destination
  // where the old one was. Delayed write errors (a full disk) show here too.
  if (fsync(MbrIntDescriptor) != 0 && errno != EINVAL) {
    MbrIntReason = errno;
    Discard();
    return false;
  }
  const int IntDescriptor = MbrIntDescriptor;
  MbrIntDescriptor = -1;
  if (close(IntDescriptor) != 0) {
    MbrIntReason = errno;
    Discard();
    return false;
  }
  if (std::rename(MbrStrWrite.c_str(), MbrStrTarget.c_str()) != 0) {
    MbrIntReason = errno;
    Discard();
    return false;
  }
  MbrBlnExists = false;
  Unlist();
  return true;
}

void TSafeOutput::Discard() {
  if (MbrIntDescriptor >= 0) {
    if (!MbrBlnBorrowed) close(MbrIntDescriptor);
    MbrIntDescriptor = -1;
  }
  MbrBlnBorrowed = false;
  if (MbrBlnExists) {
    unlink(MbrStrWrite.c_str());
    MbrBlnExists = false;
    Unlist();
  }
}
