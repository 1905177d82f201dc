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
#include <vector>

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

// Links followed from the destination's name before it counts as a loop, as
// many as the system itself follows.
constexpr int NDX_LINKS_FOLLOWED = 40;

// Looks at the destination's name before the opening gives up on a name that
// keeps changing what it names.
constexpr int NDX_ROUNDS = 3;

// The folder part of StrPath, its last '/' included; empty for a bare name.
std::string FolderOf(const std::string& StrPath) {
  const std::size_t NdxSlash = StrPath.rfind('/');
  return NdxSlash == std::string::npos ? std::string() : StrPath.substr(0, NdxSlash + 1);
}

// The text of the link StrPath into *PtrStrLink. Returns false with errno
// set when it cannot be read.
bool ReadLink(const std::string& StrPath, std::string* PtrStrLink) {
  std::vector<char> DyaChrLink(256);
  for (;;) {
    const ssize_t LngLength = readlink(StrPath.c_str(), DyaChrLink.data(), DyaChrLink.size());
    if (LngLength < 0) return false;
    if (static_cast<std::size_t>(LngLength) < DyaChrLink.size()) {
      if (LngLength == 0) {
        errno = ENOENT;
        return false;
      }
      PtrStrLink->assign(DyaChrLink.data(), static_cast<std::size_t>(LngLength));
      return true;
    }
    DyaChrLink.resize(DyaChrLink.size() * 2);
  }
}

// The number that StrDigits is, when it is one as the system writes a
// descriptor's name (digits, no leading zero, small enough), else -1.
int DescriptorNumber(const std::string& StrDigits) {
  if (StrDigits.empty() || StrDigits.size() > 9 || (StrDigits[0] == '0' && StrDigits.size() > 1)) return -1;
  int IntNumber = 0;
  for (const char ChrDigit : StrDigits) {
    if (ChrDigit < '0' || ChrDigit > '9') return -1;
    IntNumber = IntNumber * 10 + (ChrDigit - '0');
  }
  return IntNumber;
}

// Whether StrPath names one of this process's descriptors: an entry of the
// process's own descriptor folder, whatever name that folder was reached by
// ("/dev/fd", "/proc/self/fd", "/proc/PID/fd", a thread's "/proc/PID/task/TID/fd").
// Returns true with the descriptor in *PtrIntDescriptor when it is open;
// *PtrBlnNamed tells whether StrPath names a descriptor at all, open or not.
bool DescriptorNamed(const std::string& StrPath, int* PtrIntDescriptor, bool* PtrBlnNamed) {
  const std::string StrFolder = FolderOf(StrPath);
  const int IntDescriptor = DescriptorNumber(StrPath.substr(StrFolder.size()));
  if (StrFolder.empty() || IntDescriptor < 0) return false;
  const std::unique_ptr<char, decltype(&std::free)> StrResolved(realpath(StrFolder.c_str(), nullptr), &std::free);
  if (StrResolved == nullptr) return false;
  const std::string StrOwn = "/proc/" + std::to_string(static_cast<long>(getpid())) + "/";
  std::string StrReal = StrResolved.get();
  if (StrReal.compare(0, StrOwn.size(), StrOwn) != 0) return false;
  StrReal.erase(0, StrOwn.size());
  if (StrReal.compare(0, 5, "task/") == 0) {
    const std::size_t NdxSlash = StrReal.find('/', 5);
    if (NdxSlash == std::string::npos || DescriptorNumber(StrReal.substr(5, NdxSlash - 5)) < 0) return false;
    StrReal.erase(0, NdxSlash + 1);
  }
  if (StrReal != "fd") return false;
  *PtrBlnNamed = true;
  if (fcntl(IntDescriptor, F_GETFD) < 0) return false;
  *PtrIntDescriptor = IntDescriptor;
  return true;
}

// Whether the open descriptor IntDescriptor takes writes.
bool WritableDescriptor(int IntDescriptor) {
  const int IntFlags = fcntl(IntDescriptor, F_GETFL);
  if (IntFlags < 0) return false;
#ifdef O_PATH
  if ((IntFlags & O_PATH) != 0) return false;
#endif
  return (IntFlags & O_ACCMODE) == O_WRONLY || (IntFlags & O_ACCMODE) == O_RDWR;
}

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

// Only async-signal-safe calls: unlinkat, sigaction, raise, sigprocmask and
// _exit. The names and folders are the objects' own, which do not change
// while they are listed.
extern "C" void RemoveTemporariesAndEnd(int IntSignal);

struct TSafeOutputList {
  static void RemoveAll() {
    for (TSafeOutput* PtrOutput = PtrListed; PtrOutput != nullptr; PtrOutput = PtrOutput->MbrPtrNextListed) {
      unlinkat(PtrOutput->MbrIntFolder, PtrOutput->MbrStrBaseWrite.c_str(), 0);
    }
  }
};

extern "C" void RemoveTemporariesAndEnd(int IntSignal) {
  TSafeOutputList::RemoveAll();
  // The process ends by the signal itself, not by an exit status that looks
  // like it: a shell tells the two apart, and stops a script (or a loop)
  // only when its command died by the interrupt. The signal is blocked
  // while its handler runs; raised again under the default action it is
  // delivered as soon as it is let through.
  struct sigaction Default {};
  Default.sa_handler = SIG_DFL;
  sigemptyset(&Default.sa_mask);
  sigaction(IntSignal, &Default, nullptr);
  raise(IntSignal);
  sigset_t Set;
  sigemptyset(&Set);
  sigaddset(&Set, IntSignal);
  sigprocmask(SIG_UNBLOCK, &Set, nullptr);
  // Not reached: the default action has ended the process.
  _exit(128 + IntSignal);
}

void TSafeOutput::RemoveOnInterrupt() {
  struct sigaction Action {};
  Action.sa_handler = &RemoveTemporariesAndEnd;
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
      MbrIntFolder(-1),
      MbrBlnFolderSyncs(false),
      MbrIntDescriptor(-1),
      MbrBlnBorrowed(false),
      MbrLngDevice(0),
      MbrLngInode(0),
      MbrBlnSwapped(false),
      MbrLngUnhinted(0),
      MbrBlnExists(false),
      MbrBlnInPlace(false),
      MbrPtrNextListed(nullptr) {}

TSafeOutput::~TSafeOutput() { Discard(); }

bool TSafeOutput::Resolve(const char* StrDestination, TKind* PtrKind, int* PtrIntDescriptor,
                          struct stat* PtrStatus, bool* PtrBlnExists) {
  std::string StrPath = StrDestination;
  if (StrPath.empty()) {
    MbrIntReason = ENOENT;
    return false;
  }
  // Each name on the way is first asked whether it is one of ours: a
  // descriptor's name is a link too, to the file behind the descriptor, and
  // following it would reach that file by another way than the descriptor
  // (from its start, or replaced under the descriptor's feet). A descriptor
  // that is not open stands for no file either, so the name of one is
  // never created.
  for (int NdxLinks = 0; NdxLinks <= NDX_LINKS_FOLLOWED; ++NdxLinks) {
    bool BlnNamesDescriptor = false;
    if (DescriptorNamed(StrPath, PtrIntDescriptor, &BlnNamesDescriptor)) {
      *PtrKind = KIND_DESCRIPTOR;
      return true;
    }
    if (BlnNamesDescriptor) {
      MbrIntReason = EBADF;
      return false;
    }
    if (lstat(StrPath.c_str(), PtrStatus) != 0) {
      if (errno != ENOENT) {
        MbrIntReason = errno;
        return false;
      }
      *PtrKind = KIND_FILE;
      *PtrBlnExists = false;
      MbrStrTarget = StrPath;
      return true;
    }
    if (!S_ISLNK(PtrStatus->st_mode)) {
      if (S_ISDIR(PtrStatus->st_mode)) {
        MbrIntReason = EISDIR;
        return false;
      }
      *PtrKind = S_ISREG(PtrStatus->st_mode) ? KIND_FILE : KIND_OTHER;
      *PtrBlnExists = true;
      MbrStrTarget = StrPath;
      return true;
    }
    std::string StrLink;
    if (!ReadLink(StrPath, &StrLink)) {
      MbrIntReason = errno;
      return false;
    }
    // A relative link is relative to the folder that holds it.
    StrPath = StrLink[0] == '/' ? StrLink : FolderOf(StrPath) + StrLink;
  }
  MbrIntReason = ELOOP;
  return false;
}

bool TSafeOutput::CreateTemporary(bool BlnReplaces, const struct stat& Status) {
  const std::string StrFolder = FolderOf(MbrStrTarget);
  MbrStrBaseTarget = MbrStrTarget.substr(StrFolder.size());
  // "name/" where nothing is: a folder's name, which no file can take.
  if (MbrStrBaseTarget.empty()) {
    MbrIntReason = EISDIR;
    return false;
  }
  // The temporary file and the rename are made in the folder as opened here,
  // whatever its name comes to name meanwhile. A folder that may be written
  // but not read is still a folder to create in; only its flush is lost.
  const char* StrOpenFolder = StrFolder.empty() ? "." : StrFolder.c_str();
  MbrIntFolder = open(StrOpenFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  MbrBlnFolderSyncs = MbrIntFolder >= 0;
#ifdef O_PATH
  if (MbrIntFolder < 0 && errno == EACCES) MbrIntFolder = open(StrOpenFolder, O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
  if (MbrIntFolder < 0) {
    MbrIntReason = errno;
    return false;
  }
  // A name longer than the folder takes would fail only at the rename, after
  // the whole write; the temporary file's own name is cut short and would
  // not tell.
  const long LngNameMax = fpathconf(MbrIntFolder, _PC_NAME_MAX);
  if (LngNameMax > 0 && MbrStrBaseTarget.size() > static_cast<std::size_t>(LngNameMax)) {
    MbrIntReason = ENAMETOOLONG;
    CloseFolder();
    return false;
  }

  // The temporary file lives beside the target, hidden, named after it and
  // the process: "dir/.name.PID-K.tmp".
  std::string StrBase = MbrStrBaseTarget;
  if (StrBase.size() > NDX_BASE_KEPT) StrBase.resize(NDX_BASE_KEPT);
  // An interrupt between the file's creation and its place on the list would
  // leave it behind: it waits until the file is listed.
  TInterruptsHeld Held;
  for (int NdxAttempt = 0; NdxAttempt < NDX_ATTEMPTS; ++NdxAttempt) {
    char StrSuffix[64];
    std::snprintf(StrSuffix, sizeof StrSuffix, ".%ld-%d.tmp", static_cast<long>(getpid()), NdxAttempt);
    MbrStrBaseWrite = "." + StrBase + StrSuffix;
    // O_EXCL: never take over a file that someone else made, nor follow a
    // link of that name; 0666 so that the umask alone decides the
    // permissions, as for any new file.
    MbrIntDescriptor = openat(MbrIntFolder, MbrStrBaseWrite.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (MbrIntDescriptor >= 0) break;
    if (errno != EEXIST) break;
  }
  if (MbrIntDescriptor < 0) {
    MbrIntReason = errno;
    MbrStrBaseWrite.clear();
    CloseFolder();
    return false;
  }
  MbrStrWrite = StrFolder + MbrStrBaseWrite;
  struct stat Written {};
  if (fstat(MbrIntDescriptor, &Written) == 0) {
    MbrLngDevice = static_cast<unsigned long long>(Written.st_dev);
    MbrLngInode = static_cast<unsigned long long>(Written.st_ino);
  }
  MbrBlnExists = true;
  Enlist();
  if (BlnReplaces) TakeOverAttributes(Status);
  return true;
}

void TSafeOutput::CloseFolder() {
  if (MbrIntFolder >= 0) close(MbrIntFolder);
  MbrIntFolder = -1;
  MbrBlnFolderSyncs = false;
}

bool TSafeOutput::Create(const char* StrDestination) {
  Discard();
  MbrIntReason = 0;
  MbrBlnSwapped = false;
  MbrLngUnhinted = 0;
  MbrBlnInPlace = false;
  MbrStrTarget.clear();
  MbrStrWrite.clear();

  // What a name comes to may change between the look and the opening (a file
  // put where a device was): then the name is looked at once more.
  for (int NdxRound = 0; NdxRound < NDX_ROUNDS; ++NdxRound) {
    TKind Kind = KIND_FILE;
    int IntDescriptor = -1;
    struct stat Status {};
    bool BlnExists = false;
    if (std::strcmp(StrDestination, "-") == 0) {
      Kind = KIND_DESCRIPTOR;
      IntDescriptor = STDOUT_FILENO;
    } else if (!Resolve(StrDestination, &Kind, &IntDescriptor, &Status, &BlnExists)) {
      return false;
    }

    if (Kind == KIND_DESCRIPTOR) {
      if (!WritableDescriptor(IntDescriptor)) {
        MbrIntReason = EBADF;
        return false;
      }
      MbrBlnInPlace = true;
      MbrBlnBorrowed = true;
      MbrIntDescriptor = IntDescriptor;
      return true;
    }
    if (Kind == KIND_FILE) return CreateTemporary(BlnExists, Status);

    // No O_TRUNC: a device or pipe has nothing to cut, and should a regular
    // file have taken the name meanwhile it is not cut either.
    MbrIntDescriptor = open(MbrStrTarget.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (MbrIntDescriptor < 0) {
      MbrIntReason = errno;
      if (errno == ELOOP) continue;
      return false;
    }
    struct stat Opened {};
    if (fstat(MbrIntDescriptor, &Opened) == 0 && !S_ISREG(Opened.st_mode) && !S_ISDIR(Opened.st_mode)) {
      MbrBlnInPlace = true;
      return true;
    }
    close(MbrIntDescriptor);
    MbrIntDescriptor = -1;
    MbrIntReason = EAGAIN;
  }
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
    const bool BlnBorrowed = MbrBlnBorrowed;
    MbrBlnBorrowed = false;
    if (IntDescriptor < 0) {
      MbrIntReason = EBADF;
      return false;
    }
    if (!BlnBorrowed && close(IntDescriptor) != 0) {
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
  // The rename goes by name. Whoever may write in the folder could have put
  // another file or a link under the temporary file's name meanwhile; the
  // content written never went there (it went through the descriptor), and
  // that file must not become the destination either.
  struct stat Named {};
  if (fstatat(MbrIntFolder, MbrStrBaseWrite.c_str(), &Named, AT_SYMLINK_NOFOLLOW) != 0 ||
      static_cast<unsigned long long>(Named.st_dev) != MbrLngDevice ||
      static_cast<unsigned long long>(Named.st_ino) != MbrLngInode) {
    MbrIntReason = EEXIST;
    MbrBlnSwapped = true;
    // What stands there now is not ours to remove.
    MbrBlnExists = false;
    Unlist();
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
  if (renameat(MbrIntFolder, MbrStrBaseWrite.c_str(), MbrIntFolder, MbrStrBaseTarget.c_str()) != 0) {
    MbrIntReason = errno;
    Discard();
    return false;
  }
  MbrBlnExists = false;
  Unlist();
  // The rename is an entry of the folder: until the folder is on disk too, a
  // crash may bring back the old file under the name, or no file at all.
  const bool BlnSynced = !MbrBlnFolderSyncs || fsync(MbrIntFolder) == 0 || errno == EINVAL;
  if (!BlnSynced) MbrIntReason = errno;
  CloseFolder();
  return BlnSynced;
}

void TSafeOutput::Discard() {
  if (MbrIntDescriptor >= 0) {
    if (!MbrBlnBorrowed) close(MbrIntDescriptor);
    MbrIntDescriptor = -1;
  }
  MbrBlnBorrowed = false;
  if (MbrBlnExists) {
    unlinkat(MbrIntFolder, MbrStrBaseWrite.c_str(), 0);
    MbrBlnExists = false;
    Unlist();
  }
  CloseFolder();
}

bool TSafeOutput::SharesFileWith(int IntDescriptor) const {
  if (!MbrBlnInPlace || MbrIntDescriptor < 0) return false;
  struct stat Ours {};
  struct stat Theirs {};
  return fstat(MbrIntDescriptor, &Ours) == 0 && fstat(IntDescriptor, &Theirs) == 0 && Ours.st_dev == Theirs.st_dev &&
         Ours.st_ino == Theirs.st_ino;
}

std::string TSafeOutput::ReasonText() const {
  if (MbrBlnSwapped) {
    return "the temporary file " + MbrStrWrite + " was replaced by another file while it was written";
  }
  return std::strerror(MbrIntReason);
}
