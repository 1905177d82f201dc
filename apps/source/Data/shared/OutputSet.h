#ifndef APPS_SOURCE_DATA_SHARED_OUTPUTSET_H
#define APPS_SOURCE_DATA_SHARED_OUTPUTSET_H

#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "apps/source/Data/shared/SafeOutput.h"

// Every destination of one run, replaced together or not at all: the one
// rule for the outputs of every command of both tools.
//
// A run adds its destinations before it reads any input: each named on the
// command line is opened then (as TSafeOutput::Create opens it: a temporary
// file beside a regular file, or the destination written in place), so that
// one that cannot be made fails before anything is read; a folder whose
// files are named only by the input is opened (or made) then, and its files
// are added once their names are known, before anything is written to them.
// Nothing is refused later than it could be: a destination that is one of
// the inputs, or the same file as another destination, is refused before
// anything is made for it.
//
// Commit replaces every destination at once: every temporary file is
// flushed to disk first (the slow part, while nothing is replaced yet), then
// all are renamed with the interrupts held off, so that no interrupt falls
// between two renames, and then each folder is flushed once. A failure
// before the renames replaces nothing; a rename that fails undoes the
// renames before it, where the file system can exchange two names (Linux's
// local file systems can). A set destroyed without Commit, a failure, or an
// interrupt (once TSafeOutput::RemoveOnInterrupt has been called) removes
// every temporary file, and every folder the set made that holds nothing
// else: no destination is replaced.
//
// Destinations written in place (standard output, a pipe, a device) get
// their content as it is written; only what is replaced waits for Commit.
//
// Thousands of files need not hold thousands of descriptors: one whose
// content is complete is parked (its descriptor closed a few files later),
// and the folders are opened once each, however many files they hold. A run
// that adds, writes and parks its files one after another keeps a few dozen
// descriptors open at most. Nor need they wait for the disk once each:
// where the system can flush a folder's whole file system at once and tell
// the write errors met there (Linux's syncfs), the files parked beyond the
// few kept open are closed unflushed, and Commit flushes each such file
// system once before the renames; every other file is flushed on its own.
//
// After the first failure the set is spent: everything it made is removed at
// once, every later call fails, and ReportFailure tells what failed.
class TOutputSet {
 public:
  // An empty set. StrTool ("dataset") begins the set's own messages; StrWork
  // names what the run makes, in the refusal of a destination that is an
  // input ("the mix", "the run"). Both texts must outlive the set.
  explicit TOutputSet(const char* StrTool, const char* StrWork = "the run");

  // Discard.
  ~TOutputSet();

  TOutputSet(const TOutputSet&) = delete;
  TOutputSet& operator=(const TOutputSet&) = delete;

  // Before the destinations are added: the input open as IntDescriptor (a
  // regular file, a pipe, standard input), which StrInput names in a refusal
  // ("the file of class 1 (a.dat)", "the file read (data.csv)"): a
  // destination that is the same regular file (by device and inode, whatever
  // its name) is refused. Pipes, terminals and devices are never refused:
  // writing one is not replacing what is read. StrInput is copied. Returns
  // false (and adds nothing) when IntDescriptor is not open.
  bool AddInput(int IntDescriptor, const char* StrInput);

  // AddInput for an input that another part opens by name, known by its
  // status (from stat or fstat).
  void AddInput(const struct stat& Status, const char* StrInput);

  // AddInput for the input StrName names on a command line ("-": standard
  // input), found by its name; a name that reaches no file adds nothing (its
  // opening fails later, in its place).
  void AddNamedInput(const char* StrName, const char* StrInput);

  // Opens the destination StrDestination as TSafeOutput::Create does, unless
  // it is one of the inputs or the same file as a destination added before:
  // the same existing file by device and inode (however it is named, links
  // followed), or the same new name in the same folder. Destinations written
  // in place to the same device or pipe are not the same file here: /dev/null
  // may take any number. Returns the destination's number (0, 1, ... in the
  // order added), or -1 after a failure, which spends the set.
  int Add(const char* StrDestination);

  // Opens the folder StrFolder for destinations whose names are known only
  // later, creating it where it is missing, as "mkdir -p" would (the folders
  // made are noted, to be removed again should the run fail). A link on the
  // way (the folder itself, say) is followed where it leads to a folder; one
  // that leads nowhere is refused, naming where it leads, rather than made a
  // folder through. Returns the folder's number for AddInFolder, or -1 after
  // a failure ("not a folder", a folder that cannot be made), which spends
  // the set.
  int AddFolder(const char* StrFolder);

  // A destination named StrName in the folder NdxFolder (from AddFolder): one
  // name, without '/', such as one made from a data value, made relative to
  // the folder as it was opened (a folder renamed meanwhile keeps its
  // files), always as a new regular file renamed over the name. A regular
  // file there is replaced as TSafeOutput replaces it, and refused where
  // TSafeOutput refuses it (not writable, other names), or where it is an
  // input or another destination. Anything else under that name (a link,
  // whether it leads anywhere or not, a named pipe, a device, a socket, a
  // folder) is refused, naming what it is, and never followed or opened;
  // so is one that takes the name before Commit renames over it. Returns the
  // destination's number, or -1 after a failure, which spends the set.
  int AddInFolder(int NdxFolder, const char* StrName);

  // The names of the entries of the folder NdxFolder (from AddFolder) that
  // end in StrEnding and are not folders, as it stands now, sorted (the
  // set's own temporary files end in ".tmp").
  std::vector<std::string> ListFolder(int NdxFolder, const char* StrEnding) const;

  // The entry StrName (one name, without '/') of the folder NdxFolder is to
  // go at Commit, with the renames of the destinations: before them it is
  // renamed aside in its folder, and should a rename fail it comes back;
  // once all are done it is removed. An entry that is gone by then is no
  // failure. Returns false after a failure of the set.
  bool RemoveInFolder(int NdxFolder, const char* StrName);

  // How many destinations were added.
  int Outputs() const { return static_cast<int>(MbrDyaEntries.size()); }

  // The destination NdxOutput (0 <= NdxOutput < Outputs()), to be written
  // through TSafeOutput::Write or TSafeOutput::WriteBytes until it is parked
  // or the set committed. It stays the set's. A write that fails is the
  // set's failure too: Commit then fails, and ReportFailure tells it.
  TSafeOutput& Output(int NdxOutput) { return *MbrDyaEntries[static_cast<std::size_t>(NdxOutput)].MbrPtrOutput; }

  // The name of destination NdxOutput as the user knows it: as named on the
  // command line, or the folder's name and the file's name.
  const char* DestinationName(int NdxOutput) const {
    return MbrDyaEntries[static_cast<std::size_t>(NdxOutput)].MbrStrName.c_str();
  }

  // The content of destination NdxOutput is complete: nothing more is
  // written to it. Its descriptor is closed a few dozen files later (its
  // temporary file flushed to disk then, or with its file system at Commit,
  // as the class comment tells), and it is renamed at Commit, after a check
  // that its name still names the file written. A destination written in place is
  // closed (unless it is one of the process's own descriptors). Parking one
  // twice does nothing more. Returns true, or false after a failure (of this
  // destination or of one parked before), which spends the set.
  bool Park(int NdxOutput);

  // Replaces every destination, as the class comment tells. Returns true,
  // or false after a failure, which then leaves every destination as it
  // was, unless the renames could not be undone, or only the flush of a
  // folder after them failed. Once it has succeeded the set takes nothing
  // more (adding or parking is a caller's error); a second Commit does
  // nothing and returns true.
  bool Commit();

  // Removes every temporary file and every folder the set made that holds
  // nothing else, and closes everything: no destination is replaced. Keeps
  // the failure, if any.
  void Discard();

  // Whether a failure has spent the set.
  bool Failed() const { return MbrIntFailure != FAILURE_NONE; }

  // Whether a destination is written through standard output, by any of its
  // names ("-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", a link to one),
  // or in place to the same file as standard output: a command then tells
  // its report on standard error, not amid the content.
  bool WritesStandardOutput() const;

  // Whether a destination written in place writes the same file (terminal,
  // pipe) as the open descriptor IntDescriptor, so that what else goes there
  // (a progress line on standard error) would land amid the content.
  bool SharesFileWith(int IntDescriptor) const;

  // Tells the set's failure on standard error, a line beginning with the
  // tool's name: a destination that is an input ("TOOL: the destination D
  // is INPUT; WORK would replace it: name another destination"), two that
  // are one file, a folder that cannot be made, or the failure of a
  // destination in the words of ReportOutputFailure (Messages.h). Without a
  // failure of the set, the first destination whose write failed. Returns 1,
  // the exit status of a failed run.
  int ReportFailure() const;

 private:
  // What spent the set.
  enum TFailure : int {
    FAILURE_NONE,
    FAILURE_OUTPUT,  // MbrNdxFailed's own failure, in its TSafeOutput
    FAILURE_INPUT,   // MbrNdxFailed is the input MbrNdxOther
    FAILURE_TWICE,   // MbrNdxFailed is the same file as destination MbrNdxOther
    FAILURE_FOLDER,  // the folder MbrStrFailedFolder cannot be made or opened (MbrIntFolderReason)
    FAILURE_REMOVAL, // the entry MbrStrFailedFolder (folder and name) cannot be removed (MbrIntFolderReason)
  };

  // One destination.
  struct TEntry {
    std::unique_ptr<TSafeOutput> MbrPtrOutput;
    std::string MbrStrName;        // as the user knows it
    int MbrNdxFolder = -1;         // its folder in MbrDyaFolders, for a temporary file
    bool MbrBlnParked = false;     // its content is complete
    bool MbrBlnAwaitsSync = false; // closed unflushed: its folder's file system is flushed at commit
    bool MbrBlnStandardOutput = false;  // it is written through standard output, or to its file
  };

  // One folder that holds temporary files, opened once.
  struct TFolder {
    int MbrIntDescriptor = -1;
    bool MbrBlnSyncs = false;  // opened for reading, so that it can be flushed
    unsigned long long MbrLngDevice = 0;
    unsigned long long MbrLngInode = 0;
    long MbrLngNameMax = 0;    // the longest name it takes (-1: unknown), once asked; 0 before
    std::string MbrStrName;    // as the user named it (AddFolder)
  };

  // An entry of a folder that Commit removes.
  struct TRemoval {
    int MbrNdxFolder;
    std::string MbrStrName;
    std::string MbrStrAside;  // the name it has while the renames are made; empty: not renamed
  };

  // An input a destination must not be.
  struct TInput {
    unsigned long long MbrLngDevice;
    unsigned long long MbrLngInode;
    std::string MbrStrInput;
  };

  // The check that TSafeOutput asks once it knows what a destination comes
  // to, before it makes anything: refuses an input or a destination added
  // before, recording the failure.
  static bool Accept(void* PtrContext, const TSafeOutput& Output);
  // The keys under which an output is known: its existing regular file, and
  // its name within its folder.
  static std::vector<std::string> KeysOf(const TSafeOutput& Output);
  // Adds the entry made last, once its output is created (or fails): its
  // folder taken over, its keys noted. Returns its number, or -1.
  int Enter(bool BlnCreated);
  // The folder of number NdxFolder in MbrDyaFolders that IntDescriptor (a
  // folder's descriptor, which the set then owns) is, a new one or one
  // opened before (the descriptor then closed).
  int FolderOf(int IntDescriptor, bool BlnSyncs, const char* StrName);
  // Opens StrFolder, making what is missing of it; returns its descriptor,
  // or -1 with errno set. *PtrBlnSyncs: opened for reading.
  int OpenOrMakeFolder(const char* StrFolder, bool* PtrBlnSyncs);
  // Flushes and closes the oldest parked outputs until at most NdxOpen are
  // left open. Returns false after a failure, which spends the set.
  bool FlushParked(std::size_t NdxOpen);
  // Spends the set with the failure Failure of destination NdxFailed (and
  // NdxOther), removing everything it made. Returns false.
  bool Spend(TFailure Failure, int NdxFailed, int NdxOther = -1);
  // Closes the folders; the folders made are kept (unless BlnRemoveMade) or
  // removed when empty, innermost first.
  void CloseFolders(bool BlnRemoveMade);

  const char* MbrStrTool;
  const char* MbrStrWork;
  std::vector<TInput> MbrDyaInputs;
  std::vector<TEntry> MbrDyaEntries;
  std::vector<TFolder> MbrDyaFolders;
  std::vector<std::unique_ptr<TMadeFolder>> MbrDyaMade;  // in the order made: the innermost last
  std::map<std::string, int> MbrMapKeys;                 // KeysOf each destination, to its number
  std::vector<int> MbrDyaNdxParkedOpen;                  // parked outputs whose descriptors are still open, oldest first
  std::vector<TRemoval> MbrDyaRemovals;

  bool MbrBlnCommitted;
  int MbrIntFailure;
  int MbrNdxFailed;
  int MbrNdxOther;
  std::string MbrStrFailedFolder;
  int MbrIntFolderReason;
  std::string MbrStrFailedLink;  // why a link on the folder's way names nothing, for the report
};

#endif
