#include "apps/source/Data/shared/SafeOutput.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "apps/source/Data/shared/Messages.h"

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

// The objects whose temporary files exist, and the folders that output sets
// made, for the interrupt handler. The handler reads the lists; they are
// changed only with the interrupts blocked, so the handler never sees them
// half changed.
TSafeOutput* volatile PtrListed = nullptr;
TMadeFolder* volatile PtrMadeListed = nullptr;

// rename with flags: exchanging two names, or renaming without replacing.
// Returns -1 with errno ENOSYS where the system has no such call.
int RenameWithFlags(int IntFrom, const char* StrFrom, int IntTo, const char* StrTo, unsigned int IntFlags) {
#ifdef SYS_renameat2
  return static_cast<int>(syscall(SYS_renameat2, IntFrom, StrFrom, IntTo, StrTo, IntFlags));
#else
  static_cast<void>(IntFrom);
  static_cast<void>(StrFrom);
  static_cast<void>(IntTo);
  static_cast<void>(StrTo);
  static_cast<void>(IntFlags);
  errno = ENOSYS;
  return -1;
#endif
}

constexpr unsigned int INT_RENAME_NOREPLACE = 1U << 0;
constexpr unsigned int INT_RENAME_EXCHANGE = 1U << 1;

// Whether a rename with flags failed only because the file system or the
// system does not offer them.
bool FlagsUnsupported(int IntReason) { return IntReason == EINVAL || IntReason == ENOSYS || IntReason == ENOTSUP; }

// A folder's name for a message: without its last '/', "." for none.
std::string FolderShown(const std::string& StrFolder) {
  if (StrFolder.empty()) return ".";
  if (StrFolder.size() > 1 && StrFolder.back() == '/') return StrFolder.substr(0, StrFolder.size() - 1);
  return StrFolder;
}

}  // namespace

TInterruptsHeld::TInterruptsHeld() {
  sigset_t Set;
  sigemptyset(&Set);
  for (const int IntSignal : DYA_INT_INTERRUPTS) sigaddset(&Set, IntSignal);
  sigprocmask(SIG_BLOCK, &Set, &MbrSetBefore);
}

TInterruptsHeld::~TInterruptsHeld() { sigprocmask(SIG_SETMASK, &MbrSetBefore, nullptr); }

// Only async-signal-safe calls: unlinkat, sigaction, raise, sigprocmask and
// _exit. The names and folders are the objects' own, which do not change
// while they are listed.
extern "C" void RemoveTemporariesAndEnd(int IntSignal);

struct TSafeOutputList {
  static void RemoveAll() {
    for (TSafeOutput* PtrOutput = PtrListed; PtrOutput != nullptr; PtrOutput = PtrOutput->MbrPtrNextListed) {
      unlinkat(PtrOutput->MbrIntFolder, PtrOutput->MbrStrBaseWrite.c_str(), 0);
    }
    // Innermost first: the list holds the folder made last at its head. A
    // folder that holds anything else is not empty and stays.
    for (TMadeFolder* PtrMade = PtrMadeListed; PtrMade != nullptr; PtrMade = PtrMade->MbrPtrNextListed) {
      unlinkat(PtrMade->MbrIntParent, PtrMade->MbrStrName.c_str(), AT_REMOVEDIR);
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
  if (PtrListed == this || MbrPtrPrevListed != nullptr) return;
  MbrPtrNextListed = PtrListed;
  if (MbrPtrNextListed != nullptr) MbrPtrNextListed->MbrPtrPrevListed = this;
  PtrListed = this;
}

void TSafeOutput::Unlist() {
  TInterruptsHeld Held;
  if (MbrPtrPrevListed != nullptr) {
    MbrPtrPrevListed->MbrPtrNextListed = MbrPtrNextListed;
  } else if (PtrListed == this) {
    PtrListed = MbrPtrNextListed;
  } else {
    return;
  }
  if (MbrPtrNextListed != nullptr) MbrPtrNextListed->MbrPtrPrevListed = MbrPtrPrevListed;
  MbrPtrNextListed = nullptr;
  MbrPtrPrevListed = nullptr;
}

void TMadeFolder::Enlist() {
  TInterruptsHeld Held;
  if (PtrMadeListed == this || MbrPtrPrevListed != nullptr) return;
  MbrPtrNextListed = PtrMadeListed;
  if (MbrPtrNextListed != nullptr) MbrPtrNextListed->MbrPtrPrevListed = this;
  PtrMadeListed = this;
}

void TMadeFolder::Unlist() {
  TInterruptsHeld Held;
  if (MbrPtrPrevListed != nullptr) {
    MbrPtrPrevListed->MbrPtrNextListed = MbrPtrNextListed;
  } else if (PtrMadeListed == this) {
    PtrMadeListed = MbrPtrNextListed;
  } else {
    return;
  }
  if (MbrPtrNextListed != nullptr) MbrPtrNextListed->MbrPtrPrevListed = MbrPtrPrevListed;
  MbrPtrNextListed = nullptr;
  MbrPtrPrevListed = nullptr;
}

void TSafeOutput::TakeOverAttributes(const struct stat& Status) {
  // The owner first: changing it may clear the set-user and set-group bits,
  // which the mode then sets again where they were.
  // Another owner is not ours to give; the group may still be.
  const bool BlnOwned = fchown(MbrIntDescriptor, Status.st_uid, Status.st_gid) == 0;
  const bool BlnGrouped = BlnOwned || fchown(MbrIntDescriptor, static_cast<uid_t>(-1), Status.st_gid) == 0;
  // The mode of a file of our own can always be set.
  static_cast<void>(fchmod(MbrIntDescriptor, Status.st_mode & 07777));
  MbrBlnOwnerLost = !BlnOwned && Status.st_uid != MbrIntWrittenOwner;
  MbrBlnGroupLost = !BlnGrouped && Status.st_gid != MbrIntWrittenGroup;
}

void TSafeOutput::TellOwnershipLost() const {
  if (!MbrBlnOwnerLost && !MbrBlnGroupLost) return;
  ReportOwnershipChanged(MbrStrTarget.c_str(), MbrBlnOwnerLost, MbrBlnGroupLost,
                         static_cast<unsigned long>(MbrIntReplacedOwner), static_cast<unsigned long>(MbrIntReplacedGroup),
                         static_cast<unsigned long>(MbrIntWrittenOwner), static_cast<unsigned long>(MbrIntWrittenGroup));
}

TSafeOutput::TSafeOutput()
    : MbrIntReason(0),
      MbrIntFolder(-1),
      MbrBlnFolderSyncs(false),
      MbrBlnFolderBorrowed(false),
      MbrIntDescriptor(-1),
      MbrBlnBorrowed(false),
      MbrLngDevice(0),
      MbrLngInode(0),
      MbrIntProblem(PROBLEM_NONE),
      MbrIntStep(STEP_NONE),
      MbrLngUnhinted(0),
      MbrLngWritten(0),
      MbrBlnExists(false),
      MbrBlnInPlace(false),
      MbrBlnComplete(false),
      MbrBlnSynced(false),
      MbrBlnExchanged(false),
      MbrBlnRenamed(false),
      MbrBlnUndoable(false),
      MbrBlnInFolder(false),
      MbrIntReplacedMode(0),
      MbrLngReplacedLinks(0),
      MbrIntReplacedOwner(0),
      MbrIntReplacedGroup(0),
      MbrIntWrittenOwner(0),
      MbrIntWrittenGroup(0),
      MbrBlnOwnerLost(false),
      MbrBlnGroupLost(false),
      MbrIntFoundMode(0),
      MbrBlnFileKnown(false),
      MbrBlnFileRegular(false),
      MbrLngFileDevice(0),
      MbrLngFileInode(0),
      MbrBlnFolderKnown(false),
      MbrLngFolderDevice(0),
      MbrLngFolderInode(0),
      MbrFunCheck(nullptr),
      MbrPtrCheckContext(nullptr),
      MbrPtrNextListed(nullptr),
      MbrPtrPrevListed(nullptr) {}

TSafeOutput::~TSafeOutput() { Discard(); }

bool TSafeOutput::Fail(TStep Step, int IntReason, TProblem Problem) {
  MbrIntStep = Step;
  MbrIntReason = IntReason;
  MbrIntProblem = Problem;
  return false;
}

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
  MbrStrFolder = FolderShown(StrFolder);
  // "name/" where nothing is: a folder's name, which no file can take.
  if (MbrStrBaseTarget.empty()) return Fail(STEP_CREATE, EISDIR);
  // The temporary file and the rename are made in the folder as opened here,
  // whatever its name comes to name meanwhile. A folder that may be written
  // but not read is still a folder to create in; only its flush is lost.
  const char* StrOpenFolder = StrFolder.empty() ? "." : StrFolder.c_str();
  MbrIntFolder = open(StrOpenFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  MbrBlnFolderSyncs = MbrIntFolder >= 0;
#ifdef O_PATH
  if (MbrIntFolder < 0 && errno == EACCES) MbrIntFolder = open(StrOpenFolder, O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
  if (MbrIntFolder < 0) return Fail(STEP_CREATE, errno);
  // A name longer than the folder takes would fail only at the rename, after
  // the whole write; the temporary file's own name is cut short and would
  // not tell.
  const long LngNameMax = fpathconf(MbrIntFolder, _PC_NAME_MAX);
  if (LngNameMax > 0 && MbrStrBaseTarget.size() > static_cast<std::size_t>(LngNameMax)) {
    CloseFolder();
    return Fail(STEP_CREATE, ENAMETOOLONG);
  }
  return MakeTemporary(BlnReplaces, Status, StrFolder);
}

bool TSafeOutput::CreateInFolder(const TFolderFacts& Folder, const std::string& StrFolder, const char* StrName) {
  Reset(((StrFolder.empty() || StrFolder.back() == '/') ? StrFolder : StrFolder + "/") + StrName);
  MbrBlnInFolder = true;
  const std::string StrBase = StrName;
  // The name is one entry of the folder, never a way elsewhere.
  if (StrBase.empty() || StrBase == "." || StrBase == ".." || StrBase.find('/') != std::string::npos) {
    return Fail(STEP_CREATE, EINVAL);
  }
  MbrIntFolder = Folder.MbrIntDescriptor;
  MbrBlnFolderSyncs = Folder.MbrBlnSyncs;
  MbrBlnFolderBorrowed = true;
  MbrBlnFolderKnown = true;
  MbrLngFolderDevice = Folder.MbrLngDevice;
  MbrLngFolderInode = Folder.MbrLngInode;
  MbrStrFolder = FolderShown(StrFolder);
  MbrStrTarget = MbrStrDestination;
  MbrStrBaseTarget = StrBase;
  if (Folder.MbrLngNameMax > 0 && MbrStrBaseTarget.size() > static_cast<std::size_t>(Folder.MbrLngNameMax)) {
    CloseFolder();
    return Fail(STEP_CREATE, ENAMETOOLONG);
  }
  struct stat Status {};
  bool BlnReplaces = false;
  if (fstatat(MbrIntFolder, StrName, &Status, AT_SYMLINK_NOFOLLOW) == 0) {
    // The name comes from the data, not from the user: whatever else stands
    // there (a link that would lead the file elsewhere, a named pipe that
    // would block or hand the content to its reader, a device, a folder) is
    // left as it is, and the run refused.
    if (!S_ISREG(Status.st_mode)) {
      FailNotRegular(STEP_CREATE, Status);
      CloseFolder();
      return false;
    }
    BlnReplaces = true;
  } else if (errno != ENOENT) {
    const int IntReason = errno;
    CloseFolder();
    return Fail(STEP_CREATE, IntReason);
  }
  return MakeTemporary(BlnReplaces, Status, MbrStrDestination.substr(0, MbrStrDestination.size() - StrBase.size()));
}

bool TSafeOutput::FailNotRegular(TStep Step, const struct stat& Status) {
  MbrIntFoundMode = static_cast<unsigned int>(Status.st_mode);
  MbrStrFoundLink.clear();
  if (S_ISLNK(Status.st_mode)) {
    std::vector<char> DyaChrLink(static_cast<std::size_t>(Status.st_size > 0 && Status.st_size < 4096 ? Status.st_size : 4096) + 1);
    const ssize_t LngLength = readlinkat(MbrIntFolder, MbrStrBaseTarget.c_str(), DyaChrLink.data(), DyaChrLink.size());
    if (LngLength > 0) MbrStrFoundLink.assign(DyaChrLink.data(), static_cast<std::size_t>(LngLength));
  }
  return Fail(Step, S_ISDIR(Status.st_mode) ? EISDIR : EEXIST, PROBLEM_NOT_REGULAR);
}

bool TSafeOutput::Checked() {
  if (MbrFunCheck == nullptr || MbrFunCheck(MbrPtrCheckContext, *this)) return true;
  return Fail(STEP_CREATE, 0, PROBLEM_REFUSED);
}

bool TSafeOutput::MayReplace(const struct stat& Status) {
  MbrIntReplacedMode = static_cast<unsigned int>(Status.st_mode & 07777);
  MbrLngReplacedLinks = static_cast<unsigned long>(Status.st_nlink);
  MbrIntReplacedOwner = Status.st_uid;
  MbrIntReplacedGroup = Status.st_gid;
  // As a shell's ">" would refuse it: the rename needs only the folder, and
  // would otherwise replace a file that its owner has kept from being
  // written. (Root may write anything, here as there.)
  if (faccessat(MbrIntFolder, MbrStrBaseTarget.c_str(), W_OK, AT_EACCESS) != 0) {
    if (errno == EACCES || errno == EPERM) return Fail(STEP_CREATE, EACCES, PROBLEM_READ_ONLY);
    return Fail(STEP_CREATE, errno);
  }
  if (Status.st_nlink > 1) return Fail(STEP_CREATE, EMLINK, PROBLEM_LINKED);
  return true;
}

bool TSafeOutput::MakeTemporary(bool BlnReplaces, const struct stat& Status, const std::string& StrPrefix) {
  struct stat Folder {};
  if (!MbrBlnFolderKnown && fstat(MbrIntFolder, &Folder) == 0) {
    MbrBlnFolderKnown = true;
    MbrLngFolderDevice = static_cast<unsigned long long>(Folder.st_dev);
    MbrLngFolderInode = static_cast<unsigned long long>(Folder.st_ino);
  }
  if (BlnReplaces) {
    MbrBlnFileKnown = true;
    MbrBlnFileRegular = true;
    MbrLngFileDevice = static_cast<unsigned long long>(Status.st_dev);
    MbrLngFileInode = static_cast<unsigned long long>(Status.st_ino);
  }
  if (!Checked() || (BlnReplaces && !MayReplace(Status))) {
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
    const int IntReason = errno;
    MbrStrBaseWrite.clear();
    CloseFolder();
    // The file is there and may be written: what fails is the folder, which
    // must take the temporary file for the file to be replaced whole.
    if (BlnReplaces && (IntReason == EACCES || IntReason == EPERM || IntReason == EROFS)) {
      return Fail(STEP_CREATE, IntReason, PROBLEM_FOLDER_LOCKED);
    }
    return Fail(STEP_CREATE, IntReason);
  }
  MbrStrWrite = StrPrefix + MbrStrBaseWrite;
  struct stat Written {};
  if (fstat(MbrIntDescriptor, &Written) == 0) {
    MbrLngDevice = static_cast<unsigned long long>(Written.st_dev);
    MbrLngInode = static_cast<unsigned long long>(Written.st_ino);
    MbrIntWrittenOwner = Written.st_uid;
    MbrIntWrittenGroup = Written.st_gid;
  }
  MbrBlnExists = true;
  Enlist();
  if (BlnReplaces) TakeOverAttributes(Status);
  return true;
}

void TSafeOutput::CloseFolder() {
  if (MbrIntFolder >= 0 && !MbrBlnFolderBorrowed) close(MbrIntFolder);
  MbrIntFolder = -1;
  MbrBlnFolderSyncs = false;
  MbrBlnFolderBorrowed = false;
}

void TSafeOutput::BorrowFolder(int IntFolder, bool BlnSyncs) {
  // The interrupt handler may be reading the folder of a listed object.
  TInterruptsHeld Held;
  const int IntOwn = MbrBlnFolderBorrowed ? -1 : MbrIntFolder;
  MbrIntFolder = IntFolder;
  MbrBlnFolderSyncs = BlnSyncs;
  MbrBlnFolderBorrowed = true;
  if (IntOwn >= 0 && IntOwn != IntFolder) close(IntOwn);
}

void TSafeOutput::Reset(const std::string& StrDestination) {
  Discard();
  MbrStrDestination = StrDestination;
  MbrIntReason = 0;
  MbrIntProblem = PROBLEM_NONE;
  MbrIntStep = STEP_NONE;
  MbrLngUnhinted = 0;
  MbrLngWritten = 0;
  MbrBlnInPlace = false;
  MbrBlnComplete = false;
  MbrBlnSynced = false;
  MbrBlnExchanged = false;
  MbrBlnRenamed = false;
  MbrBlnUndoable = false;
  MbrBlnInFolder = false;
  MbrBlnOwnerLost = false;
  MbrBlnGroupLost = false;
  MbrIntFoundMode = 0;
  MbrStrFoundLink.clear();
  MbrBlnFileKnown = false;
  MbrBlnFileRegular = false;
  MbrBlnFolderKnown = false;
  MbrStrTarget.clear();
  MbrStrWrite.clear();
  MbrStrFolder.clear();
}

bool TSafeOutput::Create(const char* StrDestination) {
  Reset(StrDestination);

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
      return Fail(STEP_CREATE, MbrIntReason);
    }

    if (Kind == KIND_DESCRIPTOR) {
      if (!WritableDescriptor(IntDescriptor)) return Fail(STEP_CREATE, EBADF);
      struct stat Opened {};
      if (fstat(IntDescriptor, &Opened) == 0) {
        MbrBlnFileKnown = true;
        MbrBlnFileRegular = S_ISREG(Opened.st_mode);
        MbrLngFileDevice = static_cast<unsigned long long>(Opened.st_dev);
        MbrLngFileInode = static_cast<unsigned long long>(Opened.st_ino);
      }
      if (!Checked()) return false;
      MbrBlnInPlace = true;
      MbrBlnBorrowed = true;
      MbrIntDescriptor = IntDescriptor;
      return true;
    }
    if (Kind == KIND_FILE) return CreateTemporary(BlnExists, Status);

    MbrBlnFileKnown = true;
    MbrBlnFileRegular = false;
    MbrLngFileDevice = static_cast<unsigned long long>(Status.st_dev);
    MbrLngFileInode = static_cast<unsigned long long>(Status.st_ino);
    if (!Checked()) return false;
    // No O_TRUNC: a device or pipe has nothing to cut, and should a regular
    // file have taken the name meanwhile it is not cut either.
    MbrIntDescriptor = open(MbrStrTarget.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (MbrIntDescriptor < 0) {
      Fail(STEP_CREATE, errno);
      if (MbrIntReason == ELOOP) continue;
      return false;
    }
    struct stat Opened {};
    if (fstat(MbrIntDescriptor, &Opened) == 0 && !S_ISREG(Opened.st_mode) && !S_ISDIR(Opened.st_mode)) {
      MbrBlnInPlace = true;
      return true;
    }
    close(MbrIntDescriptor);
    MbrIntDescriptor = -1;
    Fail(STEP_CREATE, EAGAIN);
  }
  return false;
}

int TSafeOutput::Write(const char* PtrBytes, int NdxBytes) {
  if (MbrIntDescriptor < 0 || MbrBlnComplete) {
    Fail(STEP_WRITE, EBADF);
    return MbrIntReason;
  }
  while (NdxBytes > 0) {
    const ssize_t LngWritten = write(MbrIntDescriptor, PtrBytes, static_cast<std::size_t>(NdxBytes));
    if (LngWritten < 0 && errno == EINTR) continue;
    if (LngWritten <= 0) {
      Fail(STEP_WRITE, LngWritten < 0 ? errno : EIO);
      return MbrIntReason;
    }
    PtrBytes += LngWritten;
    NdxBytes -= static_cast<int>(LngWritten);
    MbrLngUnhinted += LngWritten;
    MbrLngWritten += LngWritten;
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

bool TSafeOutput::FlushAndClose() {
  if (MbrIntDescriptor < 0) return MbrBlnSynced || Fail(STEP_WRITE, EBADF);
  const int IntDescriptor = MbrIntDescriptor;
  MbrIntDescriptor = -1;
  MbrBlnComplete = true;
  // The data must be on disk before the rename makes it the destination:
  // otherwise a crash soon after could leave an empty or short destination
  // where the old one was. Delayed write errors (a full disk) show here too.
  if (!MbrBlnSynced && fsync(IntDescriptor) != 0 && errno != EINVAL) {
    const int IntReason = errno;
    close(IntDescriptor);
    return Fail(STEP_WRITE, IntReason);
  }
  MbrBlnSynced = true;
  if (close(IntDescriptor) != 0) return Fail(STEP_WRITE, errno);
  return true;
}

bool TSafeOutput::CloseUnsynced() {
  if (MbrIntDescriptor < 0) return MbrBlnComplete || Fail(STEP_WRITE, EBADF);
  const int IntDescriptor = MbrIntDescriptor;
  MbrIntDescriptor = -1;
  MbrBlnComplete = true;
  if (close(IntDescriptor) != 0) return Fail(STEP_WRITE, errno);
  return true;
}

bool TSafeOutput::StillWritten() {
  // The rename goes by name. Whoever may write in the folder could have put
  // another file or a link under the temporary file's name meanwhile; the
  // content written never went there (it went through the descriptor), and
  // that file must not become the destination either.
  struct stat Named {};
  const bool BlnNamed = fstatat(MbrIntFolder, MbrStrBaseWrite.c_str(), &Named, AT_SYMLINK_NOFOLLOW) == 0;
  if (BlnNamed && static_cast<unsigned long long>(Named.st_dev) == MbrLngDevice &&
      static_cast<unsigned long long>(Named.st_ino) == MbrLngInode) {
    return true;
  }
  // What stands there now is not ours to remove.
  MbrBlnExists = false;
  Unlist();
  if (BlnNamed || errno != ENOENT) return Fail(STEP_WRITE, EEXIST, PROBLEM_SWAPPED);
  // Nothing there: the file was removed, or its whole folder was (a folder
  // removed keeps no name, and no rename into it can be made).
  struct stat Folder {};
  const bool BlnFolderGone = fstat(MbrIntFolder, &Folder) == 0 && Folder.st_nlink == 0;
  return Fail(STEP_WRITE, ENOENT, BlnFolderGone ? PROBLEM_FOLDER_GONE : PROBLEM_REMOVED);
}

bool TSafeOutput::Commit() {
  if (MbrBlnInPlace) {
    const int IntDescriptor = MbrIntDescriptor;
    MbrIntDescriptor = -1;
    const bool BlnBorrowed = MbrBlnBorrowed;
    MbrBlnBorrowed = false;
    if (IntDescriptor < 0) return Fail(STEP_WRITE, EBADF);
    if (!BlnBorrowed && close(IntDescriptor) != 0) return Fail(STEP_WRITE, errno);
    return true;
  }
  if (!MbrBlnExists) return Fail(STEP_WRITE, EBADF);
  if (!FlushAndClose() || !StillWritten()) {
    Discard();
    return false;
  }
  if (renameat(MbrIntFolder, MbrStrBaseWrite.c_str(), MbrIntFolder, MbrStrBaseTarget.c_str()) != 0) {
    Fail(STEP_WRITE, errno);
    Discard();
    return false;
  }
  MbrBlnExists = false;
  Unlist();
  TellOwnershipLost();
  // The rename is an entry of the folder: until the folder is on disk too, a
  // crash may bring back the old file under the name, or no file at all.
  const bool BlnSynced = !MbrBlnFolderSyncs || fsync(MbrIntFolder) == 0 || errno == EINVAL;
  if (!BlnSynced) Fail(STEP_WRITE, errno);
  CloseFolder();
  return BlnSynced;
}

bool TSafeOutput::RenameUndoably() {
  const char* StrWrite = MbrStrBaseWrite.c_str();
  const char* StrTarget = MbrStrBaseTarget.c_str();
  MbrBlnUndoable = false;
  for (int NdxRound = 0; NdxRound < NDX_ROUNDS && !MbrBlnUndoable; ++NdxRound) {
    struct stat There {};
    const bool BlnThere = fstatat(MbrIntFolder, StrTarget, &There, AT_SYMLINK_NOFOLLOW) == 0;
    if (!BlnThere && errno != ENOENT) return Fail(STEP_WRITE, errno);
    // An exchange would put a folder under the temporary name, where the
    // removal of the old file cannot take it; a plain rename refuses it.
    if (BlnThere && S_ISDIR(There.st_mode)) return Fail(STEP_WRITE, EISDIR);
    // Anything else but a regular file that took the name meanwhile (a
    // link, a named pipe) is not what the destination was found to be.
    if (BlnThere && !S_ISREG(There.st_mode)) return FailNotRegular(STEP_WRITE, There);
    if (RenameWithFlags(MbrIntFolder, StrWrite, MbrIntFolder, StrTarget,
                        BlnThere ? INT_RENAME_EXCHANGE : INT_RENAME_NOREPLACE) == 0) {
      MbrBlnExchanged = BlnThere;
      MbrBlnUndoable = true;
      break;
    }
    // The name changed between the look and the rename: look again.
    if ((BlnThere && errno == ENOENT) || (!BlnThere && errno == EEXIST)) continue;
    if (!FlagsUnsupported(errno)) return Fail(STEP_WRITE, errno);
    break;
  }
  // Without the system's help, or for a name that kept changing: the rename
  // that cannot be undone.
  if (!MbrBlnUndoable && renameat(MbrIntFolder, StrWrite, MbrIntFolder, StrTarget) != 0) {
    return Fail(STEP_WRITE, errno);
  }
  MbrBlnRenamed = true;
  // The temporary name no longer holds the file written (after an exchange
  // it holds the old one): neither Discard nor the interrupt handler may
  // remove what is there now.
  MbrBlnExists = false;
  Unlist();
  return true;
}

bool TSafeOutput::UndoRename() {
  if (!MbrBlnRenamed) return true;
  if (!MbrBlnUndoable) return false;
  const char* StrWrite = MbrStrBaseWrite.c_str();
  const char* StrTarget = MbrStrBaseTarget.c_str();
  const int IntResult = MbrBlnExchanged
                            ? RenameWithFlags(MbrIntFolder, StrWrite, MbrIntFolder, StrTarget, INT_RENAME_EXCHANGE)
                            : RenameWithFlags(MbrIntFolder, StrTarget, MbrIntFolder, StrWrite, INT_RENAME_NOREPLACE);
  if (IntResult != 0) return false;
  MbrBlnExchanged = false;
  MbrBlnRenamed = false;
  MbrBlnExists = true;
  Enlist();
  return true;
}

void TSafeOutput::DropReplaced() {
  if (MbrBlnExchanged) unlinkat(MbrIntFolder, MbrStrBaseWrite.c_str(), 0);
  MbrBlnExchanged = false;
  MbrBlnRenamed = false;
  MbrBlnExists = false;
  Unlist();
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

bool TSafeOutput::WritesDescriptor(int IntDescriptor) const {
  return MbrBlnInPlace && MbrBlnBorrowed && MbrIntDescriptor == IntDescriptor;
}

std::string TSafeOutput::ReasonText() const {
  // Where the file is written in place instead, on the user's word: only a
  // destination named on the command line can be.
  const std::string StrInPlace =
      MbrBlnInFolder ? std::string() : ", or write it in place with '- > " + MbrStrDestination + "'";
  char StrMode[16];
  std::snprintf(StrMode, sizeof StrMode, "%04o", MbrIntReplacedMode);
  switch (MbrIntProblem) {
    case PROBLEM_SWAPPED:
      return "the temporary file " + MbrStrWrite + " was replaced by another file while it was written";
    case PROBLEM_READ_ONLY:
      return std::string("the file may not be written (mode ") + StrMode +
             "), and a file that may not be written is not replaced; make it writable to have it replaced";
    case PROBLEM_LINKED:
      return "the file has " + std::to_string(MbrLngReplacedLinks) +
             " names (hard links), and a new file in its place would have only this one, the others keeping the old "
             "content; remove the other names" + StrInPlace;
    case PROBLEM_FOLDER_LOCKED:
      return "no temporary file can be made in its folder " + MbrStrFolder + " (" + std::strerror(MbrIntReason) +
             "), and the file is replaced only through one, so that a failed run leaves it whole; make the folder "
             "writable" + StrInPlace;
    case PROBLEM_REFUSED:
      return "refused";
    case PROBLEM_NOT_REGULAR: {
      std::string StrWhat = S_ISLNK(MbrIntFoundMode)    ? "a symbolic link"
                            : S_ISFIFO(MbrIntFoundMode) ? "a named pipe"
                            : S_ISDIR(MbrIntFoundMode)  ? "a folder"
                            : S_ISSOCK(MbrIntFoundMode) ? "a socket"
                            : S_ISCHR(MbrIntFoundMode) || S_ISBLK(MbrIntFoundMode) ? "a device"
                                                                                    : "not a file";
      if (!MbrStrFoundLink.empty()) StrWhat += " (to " + MbrStrFoundLink + ")";
      if (!MbrBlnInFolder) return StrWhat + " took its name while the run wrote it, and is not replaced";
      return "it is " + StrWhat +
             ", not a regular file: a file named after the data replaces only a regular file, and follows no link; "
             "remove it, or name another folder";
    }
    case PROBLEM_REMOVED:
      return "the temporary file " + MbrStrWrite + " was removed while it was written";
    case PROBLEM_FOLDER_GONE:
      return "its folder " + MbrStrFolder + " was removed while the file was written";
    default:
      return std::strerror(MbrIntReason);
  }
}

const char* TSafeOutput::FailureVerb() const {
  if (MbrIntProblem == PROBLEM_NOT_REGULAR) return "replace";
  if (MbrIntStep != STEP_CREATE) return "write";
  const bool BlnNotReplaced = MbrIntProblem == PROBLEM_READ_ONLY || MbrIntProblem == PROBLEM_LINKED ||
                              MbrIntProblem == PROBLEM_FOLDER_LOCKED;
  return BlnNotReplaced ? "replace" : "create";
}
