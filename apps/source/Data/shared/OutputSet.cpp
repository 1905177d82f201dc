#include "apps/source/Data/shared/OutputSet.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

#include "apps/source/Data/shared/Messages.h"

namespace {

// Parked outputs whose descriptors are left open; the oldest is closed when
// one more is parked.
constexpr std::size_t NDX_PARKED_OPEN = 32;

// A parked output of at least this many bytes has the system start writing
// it to disk at once, beside the writing of the next ones; smaller ones are
// left for the commit's flush, which takes them together.
constexpr long long LNG_PARK_HINT_BYTES = 1LL << 20;

// Whether the whole file system of a folder can be flushed at once
// (syncfs), which also tells the write errors met there since the folder
// was opened: then the outputs parked beyond the few kept open are closed
// without a flush of their own, and one flush of their file system at
// commit takes them all, where a flush per file would wait for the disk
// once per file.
#if defined(__linux__)
constexpr bool BLN_SYNCS_FILE_SYSTEMS = true;
int SyncFileSystem(int IntFolder) {
  if (syncfs(IntFolder) == 0) return 0;
  // A file system that cannot be flushed has nothing to flush (as fsync's
  // EINVAL says for one file); where the call is not offered (a sandbox
  // that forbids it), the whole system is flushed instead, which tells no
  // error but leaves nothing unwritten.
  if (errno == EINVAL) return 0;
  if (errno == ENOSYS || errno == EPERM) {
    sync();
    return 0;
  }
  return -1;
}
#else
constexpr bool BLN_SYNCS_FILE_SYSTEMS = false;
int SyncFileSystem(int) {
  errno = ENOSYS;
  return -1;
}
#endif

// Opens the folder StrName within IntParent for use as a folder of files:
// for reading where that is allowed (so that it can be flushed), else only
// as a place (a folder that may be written but not read). Returns the
// descriptor, or -1 with errno set; *PtrBlnSyncs tells which.
int OpenFolderAt(int IntParent, const char* StrName, int IntFlags, bool* PtrBlnSyncs) {
  int IntDescriptor = openat(IntParent, StrName, O_RDONLY | O_DIRECTORY | O_CLOEXEC | IntFlags);
  *PtrBlnSyncs = IntDescriptor >= 0;
#ifdef O_PATH
  if (IntDescriptor < 0 && errno == EACCES) {
    IntDescriptor = openat(IntParent, StrName, O_PATH | O_DIRECTORY | O_CLOEXEC | IntFlags);
  }
#endif
  return IntDescriptor;
}

}  // namespace

TOutputSet::TOutputSet(const char* StrTool, const char* StrWork)
    : MbrStrTool(StrTool),
      MbrStrWork(StrWork),
      MbrBlnCommitted(false),
      MbrIntFailure(FAILURE_NONE),
      MbrNdxFailed(-1),
      MbrNdxOther(-1),
      MbrIntFolderReason(0) {}

TOutputSet::~TOutputSet() { Discard(); }

bool TOutputSet::AddInput(int IntDescriptor, const char* StrInput) {
  struct stat Status {};
  if (fstat(IntDescriptor, &Status) != 0) return false;
  AddInput(Status, StrInput);
  return true;
}

void TOutputSet::AddInput(const struct stat& Status, const char* StrInput) {
  // Only a regular file is replaced when it is a destination; writing a
  // pipe, a terminal or a device that is also read destroys nothing.
  if (!S_ISREG(Status.st_mode)) return;
  MbrDyaInputs.push_back({static_cast<unsigned long long>(Status.st_dev),
                          static_cast<unsigned long long>(Status.st_ino), StrInput});
}

void TOutputSet::AddNamedInput(const char* StrName, const char* StrInput) {
  struct stat Status {};
  const int IntResult = std::strcmp(StrName, "-") == 0 ? fstat(STDIN_FILENO, &Status) : stat(StrName, &Status);
  if (IntResult == 0) AddInput(Status, StrInput);
}

std::vector<std::string> TOutputSet::KeysOf(const TSafeOutput& Output) {
  std::vector<std::string> DyaKeys;
  if (Output.MbrBlnFileKnown && Output.MbrBlnFileRegular) {
    DyaKeys.push_back("file " + std::to_string(Output.MbrLngFileDevice) + ":" + std::to_string(Output.MbrLngFileInode));
  }
  // A new file is known by its folder and its name there, whatever way led
  // to them ("out/a.dat", "./out/a.dat", a link that dangles into out/).
  if (Output.MbrBlnFolderKnown) {
    DyaKeys.push_back("name " + std::to_string(Output.MbrLngFolderDevice) + ":" +
                      std::to_string(Output.MbrLngFolderInode) + "/" + Output.MbrStrBaseTarget);
  }
  return DyaKeys;
}

bool TOutputSet::Accept(void* PtrContext, const TSafeOutput& Output) {
  TOutputSet& Set = *static_cast<TOutputSet*>(PtrContext);
  const int NdxAdded = Set.Outputs() - 1;
  if (Output.MbrBlnFileKnown && Output.MbrBlnFileRegular) {
    for (std::size_t NdxInput = 0; NdxInput < Set.MbrDyaInputs.size(); ++NdxInput) {
      const TInput& Input = Set.MbrDyaInputs[NdxInput];
      if (Input.MbrLngDevice == Output.MbrLngFileDevice && Input.MbrLngInode == Output.MbrLngFileInode) {
        Set.MbrIntFailure = FAILURE_INPUT;
        Set.MbrNdxFailed = NdxAdded;
        Set.MbrNdxOther = static_cast<int>(NdxInput);
        return false;
      }
    }
  }
  for (const std::string& StrKey : KeysOf(Output)) {
    const auto Found = Set.MbrMapKeys.find(StrKey);
    if (Found != Set.MbrMapKeys.end()) {
      Set.MbrIntFailure = FAILURE_TWICE;
      Set.MbrNdxFailed = NdxAdded;
      Set.MbrNdxOther = Found->second;
      return false;
    }
  }
  return true;
}

int TOutputSet::Add(const char* StrDestination) {
  assert(!MbrBlnCommitted);
  if (Failed()) return -1;
  MbrDyaEntries.emplace_back();
  TEntry& Entry = MbrDyaEntries.back();
  Entry.MbrPtrOutput = std::make_unique<TSafeOutput>();
  Entry.MbrStrName = StrDestination;
  Entry.MbrPtrOutput->MbrFunCheck = &Accept;
  Entry.MbrPtrOutput->MbrPtrCheckContext = this;
  return Enter(Entry.MbrPtrOutput->Create(StrDestination));
}

int TOutputSet::AddInFolder(int NdxFolder, const char* StrName) {
  assert(!MbrBlnCommitted);
  if (Failed()) return -1;
  assert(NdxFolder >= 0 && static_cast<std::size_t>(NdxFolder) < MbrDyaFolders.size());
  TFolder& Folder = MbrDyaFolders[static_cast<std::size_t>(NdxFolder)];
  if (Folder.MbrLngNameMax == 0) Folder.MbrLngNameMax = fpathconf(Folder.MbrIntDescriptor, _PC_NAME_MAX);
  MbrDyaEntries.emplace_back();
  TEntry& Entry = MbrDyaEntries.back();
  Entry.MbrPtrOutput = std::make_unique<TSafeOutput>();
  Entry.MbrPtrOutput->MbrFunCheck = &Accept;
  Entry.MbrPtrOutput->MbrPtrCheckContext = this;
  const TSafeOutput::TFolderFacts Facts{Folder.MbrIntDescriptor, Folder.MbrBlnSyncs, Folder.MbrLngDevice,
                                        Folder.MbrLngInode, Folder.MbrLngNameMax};
  const bool BlnCreated = Entry.MbrPtrOutput->CreateInFolder(Facts, Folder.MbrStrName, StrName);
  Entry.MbrStrName = Entry.MbrPtrOutput->MbrStrDestination;
  return Enter(BlnCreated);
}

int TOutputSet::Enter(bool BlnCreated) {
  const int NdxOutput = Outputs() - 1;
  TEntry& Entry = MbrDyaEntries.back();
  TSafeOutput& Output = *Entry.MbrPtrOutput;
  Output.MbrFunCheck = nullptr;
  Output.MbrPtrCheckContext = nullptr;
  if (!BlnCreated) {
    Spend(FAILURE_OUTPUT, NdxOutput);
    return -1;
  }
  if (!Output.MbrBlnInPlace) {
    // One descriptor per folder, however many files it holds: the set keeps
    // it, and each output borrows it.
    int NdxFolder = -1;
    for (std::size_t NdxAt = 0; NdxAt < MbrDyaFolders.size() && Output.MbrBlnFolderKnown; ++NdxAt) {
      if (MbrDyaFolders[NdxAt].MbrLngDevice == Output.MbrLngFolderDevice &&
          MbrDyaFolders[NdxAt].MbrLngInode == Output.MbrLngFolderInode) {
        NdxFolder = static_cast<int>(NdxAt);
        break;
      }
    }
    if (NdxFolder >= 0) {
      const TFolder& Folder = MbrDyaFolders[static_cast<std::size_t>(NdxFolder)];
      Output.BorrowFolder(Folder.MbrIntDescriptor, Folder.MbrBlnSyncs);
    } else {
      TFolder Folder;
      Folder.MbrIntDescriptor = Output.MbrIntFolder;
      Folder.MbrBlnSyncs = Output.MbrBlnFolderSyncs;
      Folder.MbrLngDevice = Output.MbrLngFolderDevice;
      Folder.MbrLngInode = Output.MbrLngFolderInode;
      Folder.MbrStrName = Output.MbrStrFolder;
      MbrDyaFolders.push_back(Folder);
      Output.MbrBlnFolderBorrowed = true;
      NdxFolder = static_cast<int>(MbrDyaFolders.size()) - 1;
    }
    Entry.MbrNdxFolder = NdxFolder;
  }
  for (const std::string& StrKey : KeysOf(Output)) MbrMapKeys.emplace(StrKey, NdxOutput);
  Entry.MbrBlnStandardOutput = Output.WritesDescriptor(STDOUT_FILENO) || Output.SharesFileWith(STDOUT_FILENO);
  return NdxOutput;
}

int TOutputSet::OpenOrMakeFolder(const char* StrFolder, bool* PtrBlnSyncs) {
  const std::string StrPath = StrFolder;
  if (StrPath.empty()) {
    errno = ENOENT;
    return -1;
  }
  // Component by component, each opened within the one before, so that
  // every folder made is known by the folder it was made in, for its
  // removal, whatever the names come to name meanwhile. Existing folders
  // (and links to them) are gone through as the path names them.
  int IntParent = OpenFolderAt(AT_FDCWD, StrPath[0] == '/' ? "/" : ".", 0, PtrBlnSyncs);
  if (IntParent < 0) return -1;
  bool BlnParentKept = false;  // IntParent belongs to the record of a folder made in it
  std::size_t NdxAt = 0;
  while (NdxAt < StrPath.size()) {
    const std::size_t NdxEnd = std::min(StrPath.find('/', NdxAt), StrPath.size());
    const std::string StrName = StrPath.substr(NdxAt, NdxEnd - NdxAt);
    NdxAt = NdxEnd + 1;
    if (StrName.empty() || StrName == ".") continue;
    int IntFolder = OpenFolderAt(IntParent, StrName.c_str(), 0, PtrBlnSyncs);
    if (IntFolder < 0 && errno == ENOENT) {
      if (mkdirat(IntParent, StrName.c_str(), 0777) == 0) {
        auto PtrMade = std::make_unique<TMadeFolder>();
        PtrMade->MbrIntParent = IntParent;
        PtrMade->MbrStrName = StrName;
        PtrMade->Enlist();
        MbrDyaMade.push_back(std::move(PtrMade));
        BlnParentKept = true;
      } else if (errno != EEXIST) {
        const int IntReason = errno;
        if (!BlnParentKept) close(IntParent);
        errno = IntReason;
        return -1;
      }
      // Made here, or by someone else just now: a link put there meanwhile
      // is not followed.
      IntFolder = OpenFolderAt(IntParent, StrName.c_str(), O_NOFOLLOW, PtrBlnSyncs);
      // A link that leads nowhere is not made a folder through: the user
      // hears where it leads.
      struct stat Status {};
      const int IntReason = errno;
      if (IntFolder < 0 && fstatat(IntParent, StrName.c_str(), &Status, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(Status.st_mode)) {
        std::vector<char> DyaChrLink(4097);
        const ssize_t LngLength = readlinkat(IntParent, StrName.c_str(), DyaChrLink.data(), DyaChrLink.size() - 1);
        MbrStrFailedLink = "'" + StrPath.substr(0, NdxEnd) + "' is a symbolic link to '" +
                           (LngLength > 0 ? std::string(DyaChrLink.data(), static_cast<std::size_t>(LngLength)) : "") +
                           "', which names nothing";
      }
      errno = IntReason;
    }
    const int IntReason = errno;
    if (!BlnParentKept) close(IntParent);
    if (IntFolder < 0) {
      errno = IntReason;
      return -1;
    }
    IntParent = IntFolder;
    BlnParentKept = false;
  }
  return IntParent;
}

int TOutputSet::AddFolder(const char* StrFolder) {
  assert(!MbrBlnCommitted);
  if (Failed()) return -1;
  bool BlnSyncs = false;
  MbrStrFailedLink.clear();
  const int IntDescriptor = OpenOrMakeFolder(StrFolder, &BlnSyncs);
  struct stat Status {};
  if (IntDescriptor < 0 || fstat(IntDescriptor, &Status) != 0) {
    MbrIntFolderReason = errno;
    if (IntDescriptor >= 0) close(IntDescriptor);
    MbrStrFailedFolder = StrFolder;
    Spend(FAILURE_FOLDER, -1);
    return -1;
  }
  for (std::size_t NdxAt = 0; NdxAt < MbrDyaFolders.size(); ++NdxAt) {
    TFolder& Folder = MbrDyaFolders[NdxAt];
    if (Folder.MbrLngDevice == static_cast<unsigned long long>(Status.st_dev) &&
        Folder.MbrLngInode == static_cast<unsigned long long>(Status.st_ino)) {
      close(IntDescriptor);
      Folder.MbrStrName = StrFolder;
      return static_cast<int>(NdxAt);
    }
  }
  TFolder Folder;
  Folder.MbrIntDescriptor = IntDescriptor;
  Folder.MbrBlnSyncs = BlnSyncs;
  Folder.MbrLngDevice = static_cast<unsigned long long>(Status.st_dev);
  Folder.MbrLngInode = static_cast<unsigned long long>(Status.st_ino);
  Folder.MbrStrName = StrFolder;
  MbrDyaFolders.push_back(Folder);
  return static_cast<int>(MbrDyaFolders.size()) - 1;
}

std::vector<std::string> TOutputSet::ListFolder(int NdxFolder, const char* StrEnding) const {
  std::vector<std::string> DyaStrNames;
  const TFolder& Folder = MbrDyaFolders[static_cast<std::size_t>(NdxFolder)];
  const int IntDescriptor = openat(Folder.MbrIntDescriptor, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (IntDescriptor < 0) return DyaStrNames;
  DIR* PtrDir = fdopendir(IntDescriptor);
  if (PtrDir == nullptr) {
    close(IntDescriptor);
    return DyaStrNames;
  }
  const std::size_t NdxEnding = std::strlen(StrEnding);
  // The set's temporary files end in ".tmp".
  while (const dirent* PtrEntry = readdir(PtrDir)) {
    const std::string StrName = PtrEntry->d_name;
    if (StrName.size() <= NdxEnding || StrName.compare(StrName.size() - NdxEnding, NdxEnding, StrEnding) != 0) continue;
    struct stat Status {};
    if (fstatat(dirfd(PtrDir), StrName.c_str(), &Status, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(Status.st_mode)) continue;
    DyaStrNames.push_back(StrName);
  }
  closedir(PtrDir);
  std::sort(DyaStrNames.begin(), DyaStrNames.end());
  return DyaStrNames;
}

bool TOutputSet::RemoveInFolder(int NdxFolder, const char* StrName) {
  assert(!MbrBlnCommitted);
  if (Failed()) return false;
  assert(NdxFolder >= 0 && static_cast<std::size_t>(NdxFolder) < MbrDyaFolders.size());
  MbrDyaRemovals.push_back(TRemoval{NdxFolder, StrName, std::string()});
  return true;
}

bool TOutputSet::Park(int NdxOutput) {
  assert(!MbrBlnCommitted);
  if (Failed()) return false;
  TEntry& Entry = MbrDyaEntries[static_cast<std::size_t>(NdxOutput)];
  if (Entry.MbrBlnParked) return true;
  TSafeOutput& Output = *Entry.MbrPtrOutput;
  if (Output.MbrIntStep == TSafeOutput::STEP_WRITE) return Spend(FAILURE_OUTPUT, NdxOutput);
  Entry.MbrBlnParked = true;
  Output.MbrBlnComplete = true;
  if (Output.MbrBlnInPlace) {
    // What is written in place is the destination already; a descriptor of
    // the process's own stays open, as it was found.
    if (!Output.MbrBlnBorrowed && Output.MbrIntDescriptor >= 0) {
      const int IntDescriptor = Output.MbrIntDescriptor;
      Output.MbrIntDescriptor = -1;
      if (close(IntDescriptor) != 0) {
        Output.Fail(TSafeOutput::STEP_WRITE, errno);
        return Spend(FAILURE_OUTPUT, NdxOutput);
      }
    }
    return true;
  }
  // A large file's flush starts now and is waited for only when this file's
  // turn to be closed comes, a few files later.
  if (Output.MbrLngWritten >= LNG_PARK_HINT_BYTES) Output.WriteBehind();
  MbrDyaNdxParkedOpen.push_back(NdxOutput);
  return FlushParked(NDX_PARKED_OPEN);
}

bool TOutputSet::FlushParked(std::size_t NdxOpen) {
  std::size_t NdxFlushed = 0;
  while (MbrDyaNdxParkedOpen.size() - NdxFlushed > NdxOpen) {
    const int NdxOutput = MbrDyaNdxParkedOpen[NdxFlushed++];
    TEntry& Entry = MbrDyaEntries[static_cast<std::size_t>(NdxOutput)];
    const bool BlnLater = BLN_SYNCS_FILE_SYSTEMS && MbrDyaFolders[static_cast<std::size_t>(Entry.MbrNdxFolder)].MbrBlnSyncs;
    if (!(BlnLater ? Entry.MbrPtrOutput->CloseUnsynced() : Entry.MbrPtrOutput->FlushAndClose())) {
      return Spend(FAILURE_OUTPUT, NdxOutput);
    }
    Entry.MbrBlnAwaitsSync = BlnLater;
  }
  MbrDyaNdxParkedOpen.erase(MbrDyaNdxParkedOpen.begin(), MbrDyaNdxParkedOpen.begin() + static_cast<long>(NdxFlushed));
  return true;
}

bool TOutputSet::Commit() {
  if (MbrBlnCommitted) return true;
  if (Failed()) return false;
  const int NdxOutputs = Outputs();
  // A destination whose write failed has no content to commit.
  for (int NdxOutput = 0; NdxOutput < NdxOutputs; ++NdxOutput) {
    if (Output(NdxOutput).MbrIntStep == TSafeOutput::STEP_WRITE) return Spend(FAILURE_OUTPUT, NdxOutput);
  }

  // 1. Everything to disk, while nothing is replaced: the file systems of
  // the outputs closed unflushed once each, then every flush of the others
  // started before the first is waited for, so that the disk takes them
  // together.
  for (std::size_t NdxFolder = 0; NdxFolder < MbrDyaFolders.size(); ++NdxFolder) {
    int NdxFirst = -1;
    for (int NdxOutput = 0; NdxOutput < NdxOutputs && NdxFirst < 0; ++NdxOutput) {
      const TEntry& Entry = MbrDyaEntries[static_cast<std::size_t>(NdxOutput)];
      if (Entry.MbrBlnAwaitsSync && Entry.MbrNdxFolder == static_cast<int>(NdxFolder)) NdxFirst = NdxOutput;
    }
    if (NdxFirst < 0) continue;
    if (SyncFileSystem(MbrDyaFolders[NdxFolder].MbrIntDescriptor) != 0) {
      Output(NdxFirst).Fail(TSafeOutput::STEP_WRITE, errno);
      return Spend(FAILURE_OUTPUT, NdxFirst);
    }
    for (TEntry& Entry : MbrDyaEntries) {
      if (!Entry.MbrBlnAwaitsSync || Entry.MbrNdxFolder != static_cast<int>(NdxFolder)) continue;
      Entry.MbrBlnAwaitsSync = false;
      Entry.MbrPtrOutput->MbrBlnSynced = true;
    }
  }
  for (int NdxOutput = 0; NdxOutput < NdxOutputs; ++NdxOutput) {
    TSafeOutput& Out = Output(NdxOutput);
    if (!Out.MbrBlnInPlace && !Out.MbrBlnSynced) Out.WriteBehind();
  }
  for (int NdxOutput = 0; NdxOutput < NdxOutputs; ++NdxOutput) {
    TSafeOutput& Out = Output(NdxOutput);
    if (Out.MbrBlnInPlace) {
      if (!Out.MbrBlnBorrowed && Out.MbrIntDescriptor >= 0) {
        const int IntDescriptor = Out.MbrIntDescriptor;
        Out.MbrIntDescriptor = -1;
        if (close(IntDescriptor) != 0) {
          Out.Fail(TSafeOutput::STEP_WRITE, errno);
          return Spend(FAILURE_OUTPUT, NdxOutput);
        }
      }
      continue;
    }
    if (!Out.FlushAndClose()) return Spend(FAILURE_OUTPUT, NdxOutput);
  }
  MbrDyaNdxParkedOpen.clear();

  // 2. Every temporary file still the one written, before any is renamed.
  for (int NdxOutput = 0; NdxOutput < NdxOutputs; ++NdxOutput) {
    TSafeOutput& Out = Output(NdxOutput);
    if (!Out.MbrBlnInPlace && !Out.StillWritten()) return Spend(FAILURE_OUTPUT, NdxOutput);
  }

  // 3. The renames, all of them or (as far as they can be undone) none: no
  // interrupt can come between two of them.
  int NdxRefused = -1;
  int IntRemovalReason = 0;
  std::size_t NdxAside = 0;
  {
    TInterruptsHeld Held;
    // The entries to go are renamed aside first, each within its folder,
    // so that a failure puts them back.
    for (; NdxAside < MbrDyaRemovals.size(); ++NdxAside) {
      TRemoval& Removal = MbrDyaRemovals[NdxAside];
      const int IntFolder = MbrDyaFolders[static_cast<std::size_t>(Removal.MbrNdxFolder)].MbrIntDescriptor;
      Removal.MbrStrAside = "." + Removal.MbrStrName + ".removed-" + std::to_string(getpid());
      if (renameat(IntFolder, Removal.MbrStrName.c_str(), IntFolder, Removal.MbrStrAside.c_str()) == 0) continue;
      Removal.MbrStrAside.clear();
      if (errno == ENOENT) continue;
      IntRemovalReason = errno;
      break;
    }
    for (int NdxOutput = 0; IntRemovalReason == 0 && NdxOutput < NdxOutputs && NdxRefused < 0; ++NdxOutput) {
      TSafeOutput& Out = Output(NdxOutput);
      if (!Out.MbrBlnInPlace && !Out.RenameUndoably()) NdxRefused = NdxOutput;
    }
    const bool BlnUndo = NdxRefused >= 0 || IntRemovalReason != 0;
    if (NdxRefused >= 0) {
      for (int NdxOutput = NdxRefused - 1; NdxOutput >= 0; --NdxOutput) Output(NdxOutput).UndoRename();
    }
    for (TRemoval& Removal : MbrDyaRemovals) {
      if (Removal.MbrStrAside.empty()) continue;
      const int IntFolder = MbrDyaFolders[static_cast<std::size_t>(Removal.MbrNdxFolder)].MbrIntDescriptor;
      if (BlnUndo) {
        renameat(IntFolder, Removal.MbrStrAside.c_str(), IntFolder, Removal.MbrStrName.c_str());
      } else {
        unlinkat(IntFolder, Removal.MbrStrAside.c_str(), 0);
      }
    }
    for (int NdxOutput = 0; !BlnUndo && NdxOutput < NdxOutputs; ++NdxOutput) {
      if (!Output(NdxOutput).MbrBlnInPlace) Output(NdxOutput).DropReplaced();
    }
  }
  if (IntRemovalReason != 0) {
    MbrStrFailedFolder = MbrDyaFolders[static_cast<std::size_t>(MbrDyaRemovals[NdxAside].MbrNdxFolder)].MbrStrName;
    if (MbrStrFailedFolder.empty() || MbrStrFailedFolder.back() != '/') MbrStrFailedFolder += '/';
    MbrStrFailedFolder += MbrDyaRemovals[NdxAside].MbrStrName;
    MbrIntFolderReason = IntRemovalReason;
    return Spend(FAILURE_REMOVAL, -1);
  }
  if (NdxRefused >= 0) return Spend(FAILURE_OUTPUT, NdxRefused);

  // 4. Each folder once: the renames are entries of their folders, and a
  // folder made for them is an entry of the folder it was made in.
  std::vector<bool> DyaBlnRenamedIn(MbrDyaFolders.size(), false);
  for (int NdxOutput = 0; NdxOutput < NdxOutputs; ++NdxOutput) {
    TSafeOutput& Out = Output(NdxOutput);
    if (Out.MbrBlnInPlace) continue;
    Out.TellOwnershipLost();
    DyaBlnRenamedIn[static_cast<std::size_t>(MbrDyaEntries[static_cast<std::size_t>(NdxOutput)].MbrNdxFolder)] = true;
  }
  int NdxUnsynced = -1;
  for (std::size_t NdxFolder = 0; NdxFolder < MbrDyaFolders.size(); ++NdxFolder) {
    const TFolder& Folder = MbrDyaFolders[NdxFolder];
    if (!DyaBlnRenamedIn[NdxFolder] || !Folder.MbrBlnSyncs) continue;
    if (fsync(Folder.MbrIntDescriptor) == 0 || errno == EINVAL || NdxUnsynced >= 0) continue;
    for (int NdxOutput = 0; NdxOutput < NdxOutputs; ++NdxOutput) {
      if (MbrDyaEntries[static_cast<std::size_t>(NdxOutput)].MbrNdxFolder == static_cast<int>(NdxFolder)) {
        Output(NdxOutput).Fail(TSafeOutput::STEP_WRITE, errno);
        NdxUnsynced = NdxOutput;
        break;
      }
    }
  }
  // A parent that was opened only as a place cannot be flushed: EBADF.
  for (const auto& PtrMade : MbrDyaMade) fsync(PtrMade->MbrIntParent);
  for (TEntry& Entry : MbrDyaEntries) Entry.MbrPtrOutput->Discard();
  CloseFolders(false);
  MbrMapKeys.clear();
  if (NdxUnsynced >= 0) {
    MbrIntFailure = FAILURE_OUTPUT;
    MbrNdxFailed = NdxUnsynced;
    return false;
  }
  MbrBlnCommitted = true;
  return true;
}

bool TOutputSet::Spend(TFailure Failure, int NdxFailed, int NdxOther) {
  // A refusal that the check recorded is the more precise account.
  if (MbrIntFailure == FAILURE_NONE) {
    MbrIntFailure = Failure;
    MbrNdxFailed = NdxFailed;
    MbrNdxOther = NdxOther;
  }
  Discard();
  return false;
}

void TOutputSet::Discard() {
  for (TEntry& Entry : MbrDyaEntries) Entry.MbrPtrOutput->Discard();
  MbrDyaNdxParkedOpen.clear();
  MbrMapKeys.clear();
  CloseFolders(true);
}

void TOutputSet::CloseFolders(bool BlnRemoveMade) {
  // Innermost first; a folder that holds anything else is not empty, and
  // stays.
  for (auto PtrMade = MbrDyaMade.rbegin(); PtrMade != MbrDyaMade.rend(); ++PtrMade) {
    if (BlnRemoveMade) unlinkat((*PtrMade)->MbrIntParent, (*PtrMade)->MbrStrName.c_str(), AT_REMOVEDIR);
    (*PtrMade)->Unlist();
    close((*PtrMade)->MbrIntParent);
  }
  MbrDyaMade.clear();
  for (const TFolder& Folder : MbrDyaFolders) close(Folder.MbrIntDescriptor);
  MbrDyaFolders.clear();
}

bool TOutputSet::WritesStandardOutput() const {
  for (const TEntry& Entry : MbrDyaEntries) {
    if (Entry.MbrBlnStandardOutput) return true;
  }
  return false;
}

bool TOutputSet::SharesFileWith(int IntDescriptor) const {
  for (const TEntry& Entry : MbrDyaEntries) {
    if (Entry.MbrPtrOutput->SharesFileWith(IntDescriptor)) return true;
  }
  return false;
}

int TOutputSet::ReportFailure() const {
  const auto NameOf = [this](int NdxOutput) -> std::string {
    const std::string& StrName = MbrDyaEntries[static_cast<std::size_t>(NdxOutput)].MbrStrName;
    return StrName == "-" ? "(standard output)" : StrName;
  };
  switch (MbrIntFailure) {
    case FAILURE_OUTPUT:
      return ReportOutputFailure(MbrStrTool, DestinationName(MbrNdxFailed),
                                 *MbrDyaEntries[static_cast<std::size_t>(MbrNdxFailed)].MbrPtrOutput);
    case FAILURE_INPUT:
      std::cerr << MbrStrTool << ": the destination " << NameOf(MbrNdxFailed) << " is "
                << MbrDyaInputs[static_cast<std::size_t>(MbrNdxOther)].MbrStrInput << "; " << MbrStrWork
                << " would replace it: name another destination" << std::endl;
      return 1;
    case FAILURE_TWICE:
      std::cerr << MbrStrTool << ": the destinations " << NameOf(MbrNdxOther) << " and " << NameOf(MbrNdxFailed)
                << " are the same file; each destination needs a file of its own" << std::endl;
      return 1;
    case FAILURE_FOLDER:
      if (!MbrStrFailedLink.empty()) {
        return ReportOutputFailure(MbrStrTool, "create the folder", MbrStrFailedFolder.c_str(),
                                   (MbrStrFailedLink + "; make the folder it names, or name another").c_str());
      }
      return ReportOutputFailure(MbrStrTool, "create the folder", MbrStrFailedFolder.c_str(),
                                 std::strerror(MbrIntFolderReason));
    case FAILURE_REMOVAL:
      return ReportOutputFailure(MbrStrTool, "remove", MbrStrFailedFolder.c_str(), std::strerror(MbrIntFolderReason));
    default:
      break;
  }
  for (int NdxOutput = 0; NdxOutput < Outputs(); ++NdxOutput) {
    const TSafeOutput& Out = *MbrDyaEntries[static_cast<std::size_t>(NdxOutput)].MbrPtrOutput;
    if (Out.MbrIntStep != TSafeOutput::STEP_NONE) return ReportOutputFailure(MbrStrTool, DestinationName(NdxOutput), Out);
  }
  std::cerr << MbrStrTool << ": the destinations were not written" << std::endl;
  return 1;
}
