#ifndef APPS_SOURCE_DATA_SHARED_SAFEOUTPUT_H
#define APPS_SOURCE_DATA_SHARED_SAFEOUTPUT_H

#include <csignal>
#include <string>
#include <sys/types.h>

// A destination opened once, before anything is read for it, and written
// through that one descriptor. What the destination names decides how:
//
// - A regular file, or a name where nothing is yet, is replaced all at once
//   or not at all. The content goes to a new temporary file in the same
//   folder (so that the final rename stays within one file system), and the
//   temporary file is renamed over the destination only once it is complete
//   and on disk; then the folder is flushed too, so that a crash cannot bring
//   the old name back. Until then the destination is untouched, whatever
//   happens; a temporary file that is not committed is removed when the
//   object ends, and, once RemoveOnInterrupt has been called, when the
//   process is interrupted. A new destination is created as any new file is
//   (read and write for all, less the process's umask); a destination that
//   is replaced keeps its permission bits, and its owner and group as far as
//   the process may set them: where it may not, Commit says on standard
//   error that the file now belongs to the user who ran the tool. Nothing is
//   ever reopened by name: a temporary file swapped for another file or a
//   link during the write is noticed before the rename, and the run fails
//   instead of renaming it.
//   Some files cannot be replaced so and are refused at Create, before
//   anything is made: a file that the process may not write (as a shell's
//   ">" refuses it), a file with more than one name (hard links: the new
//   file would have only the one name, and the others would go on showing
//   the old content), and a file in a folder where no temporary file can be
//   made. Writing the last two in place instead would be possible only by
//   giving up what the rename gives: a failure or an interrupt in the middle
//   of the write would leave the file cut short, and keeping the whole
//   result elsewhere first (in memory, or in another folder) would only
//   narrow that window, at the cost of a second copy of a result that may
//   be larger than memory. Who wants such a file written in place names "-"
//   and redirects standard output to it.
// - A symbolic link is followed, link after link, and stays what it is: the
//   file it ends at is replaced, or created when the link dangles (as a
//   shell's ">" creates it). A loop of links is refused.
// - One of the process's open descriptors, by any of its names ("/dev/stdout",
//   "/dev/stderr", "/dev/fd/N", "/proc/self/fd/N", or a link to one), and "-",
//   standard output, are written through that descriptor, in place, as a
//   shell redirection writes them: appended where the descriptor appends, at
//   its offset otherwise. Such a descriptor is not closed here, nor flushed to
//   disk: the content is the descriptor's. A descriptor that is not open for
//   writing is refused.
// - Anything else that exists but is not a regular file (a device such as
//   /dev/null, a named pipe) cannot be replaced and is not meant to be: it is
//   opened once and written in place. Opening a named pipe waits for a
//   reader, as a shell's ">" does. A folder is refused.
//
// Several destinations that must be replaced together go through a
// TOutputSet (OutputSet.h), which is built on this class.
class TSafeOutput {
 public:
  // Nothing opened yet.
  TSafeOutput();

  // Removes the temporary file unless Commit succeeded.
  ~TSafeOutput();

  TSafeOutput(const TSafeOutput&) = delete;
  TSafeOutput& operator=(const TSafeOutput&) = delete;

  // Opens what StrDestination names for writing, as the class comment tells:
  // creates an empty temporary file, or opens (or takes) the destination that
  // is written in place. Returns true, or false with the reason (ReasonText,
  // FailureVerb) when nothing can be made or opened there (an empty name, a
  // name too long, a missing or unwritable folder, a folder of that name, a
  // loop of links, a descriptor not open for writing), or when the file there
  // is not to be replaced (not writable, more than one name, no temporary
  // file can be made beside it). Nothing is left made after a failure.
  bool Create(const char* StrDestination);

  // The temporary file's name once Create made one, else empty: for reports.
  // Nothing reopens it by name; the content goes through Write.
  const char* TemporaryName() const { return MbrBlnInPlace ? "" : MbrStrWrite.c_str(); }

  // After Create: writes the NdxBytes (>= 0) bytes at PtrBytes, all of them,
  // to what Create opened. Returns 0, or errno's reason (also kept in
  // MbrIntReason) when they cannot be written. Now and then the system is
  // asked to start writing the temporary file to disk meanwhile, so that
  // Commit has less left to wait for.
  int Write(const char* PtrBytes, int NdxBytes);

  // Write, in the form of TWriteBytes (RowWriter.h), for PtrContext a TSafeOutput.
  static int WriteBytes(void* PtrContext, const char* PtrBytes, int NdxBytes);

  // Flushes the temporary file to disk, renames it over the destination and
  // flushes the folder; or closes the destination written in place (leaving a
  // descriptor it took open). Returns true, or false with the reason (a
  // temporary file not yet renamed is then removed and the destination stays
  // as it was).
  bool Commit();

  // Closes what Create opened and removes the temporary file, if any. Keeps
  // the reason of the last failure.
  void Discard();

  // After Create: whether the destination is written in place to the same
  // file as the open descriptor IntDescriptor (the same terminal, pipe or
  // file), so that what else goes there would land amid the content.
  bool SharesFileWith(int IntDescriptor) const;

  // After Create: whether the destination is written through the process's
  // own descriptor IntDescriptor, whatever name it was given by ("-",
  // "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", a link to one of them
  // for 1).
  bool WritesDescriptor(int IntDescriptor) const;

  // The last failure in words: the system's text of MbrIntReason, or this
  // class's own where the system has none or would mislead (a temporary
  // file swapped, a file not to be replaced). The one text of a destination's
  // failure: both tools say it through ReportOutputFailure (Messages.h).
  std::string ReasonText() const;

  // The step of the last failure, as the verb of "cannot VERB DESTINATION":
  // "create" when nothing could be made for the destination, "replace" when
  // the file there is not to be replaced, "write" for a failure after that.
  const char* FailureVerb() const;

  int MbrIntReason;  // errno of the last failure, 0 when none; messages take ReasonText

  // Once for the process, before any output is created: on SIGINT, SIGTERM
  // or SIGHUP every temporary file not yet committed (and every folder that
  // a TOutputSet made and still holds nothing else) is removed, and then the
  // process ends by that signal, as it would have without the cleanup: its
  // parent sees a death by the signal (a shell then shows 128 + its number,
  // and a script stops where it would stop for any interrupted command),
  // each destination left as it was.
  static void RemoveOnInterrupt();

 private:
  friend struct TSafeOutputList;
  friend class TOutputSet;

  // What a name comes to once its links are followed (Resolve).
  enum TKind : int {
    KIND_FILE,        // a regular file, or nothing yet: replaced through a temporary file
    KIND_DESCRIPTOR,  // one of the process's descriptors
    KIND_OTHER,       // a device, pipe or other file that is written in place
  };

  // What made the last failure, beyond errno's reason.
  enum TProblem : int {
    PROBLEM_NONE,           // errno's reason says it
    PROBLEM_SWAPPED,        // the temporary file's name no longer named it
    PROBLEM_READ_ONLY,      // the file there may not be written
    PROBLEM_LINKED,         // the file there has other names
    PROBLEM_FOLDER_LOCKED,  // the file may be written, but no temporary file can be made beside it
    PROBLEM_REFUSED,        // the check of a TOutputSet refused the destination
    PROBLEM_NOT_REGULAR,    // a name of a set's folder holds something other than a regular file
    PROBLEM_REMOVED,        // the temporary file's name was removed while it was written
    PROBLEM_FOLDER_GONE,    // the folder of the temporary file was removed while it was written
  };

  // The step that failed last.
  enum TStep : int {
    STEP_NONE,
    STEP_CREATE,
    STEP_WRITE,  // a write, or a step of the commit
  };

  // Follows StrDestination's links one by one up to the file they end at.
  // Returns true with the kind, and for KIND_FILE and KIND_OTHER the path of
  // that file in MbrStrTarget (its status in *PtrStatus, and *PtrBlnExists
  // whether it is there), for KIND_DESCRIPTOR the descriptor in
  // *PtrIntDescriptor; or false with the reason in MbrIntReason.
  bool Resolve(const char* StrDestination, TKind* PtrKind, int* PtrIntDescriptor, struct stat* PtrStatus,
               bool* PtrBlnExists);
  // Opens the folder of MbrStrTarget and makes the temporary file in it;
  // Status is the file it replaces when BlnReplaces.
  bool CreateTemporary(bool BlnReplaces, const struct stat& Status);
  // Makes the temporary file for MbrStrBaseTarget in the open folder
  // MbrIntFolder, once the destination passes the checks; Status is the
  // file it replaces when BlnReplaces.
  // StrPrefix goes before the temporary file's name in reports.
  bool MakeTemporary(bool BlnReplaces, const struct stat& Status, const std::string& StrPrefix);
  // Forgets everything of the destination before (discarding what it made)
  // for the destination StrDestination.
  void Reset(const std::string& StrDestination);
  // Asks the set's check, if any; false with PROBLEM_REFUSED when it refuses.
  bool Checked();
  // What a TOutputSet knows of a folder it keeps open, so that each file
  // made in it need not ask again.
  struct TFolderFacts {
    int MbrIntDescriptor;
    bool MbrBlnSyncs;                 // it can be flushed (opened for reading)
    unsigned long long MbrLngDevice;
    unsigned long long MbrLngInode;
    long MbrLngNameMax;               // the longest name it takes, or -1 when unknown
  };
  // For a TOutputSet: Create, for the name StrName (a name without '/')
  // within the open folder Folder, which the set keeps open (StrFolder: its
  // name, for reports). The file is made there as a new regular file and
  // renamed over the name; only a regular file of that name is replaced
  // (as MayReplace allows it), and anything else there (a link, a named
  // pipe, a device, a socket, a folder) is refused, never followed or
  // opened.
  bool CreateInFolder(const TFolderFacts& Folder, const std::string& StrFolder, const char* StrName);
  // Fails with PROBLEM_NOT_REGULAR for the entry Status found under the
  // target's name in the open folder (its link's text read when it is one).
  bool FailNotRegular(TStep Step, const struct stat& Status);
  // Whether the existing file Status (named MbrStrBaseTarget in the open
  // folder) may be replaced; false with the problem set when not.
  bool MayReplace(const struct stat& Status);
  // Closes the folder's descriptor, if open and the object's own.
  void CloseFolder();
  // Takes IntFolder, another's descriptor of the same folder, in place of
  // the object's own, which is closed.
  void BorrowFolder(int IntFolder, bool BlnSyncs);
  // Records a failure of step Step: errno's reason IntReason, the problem
  // Problem. Returns false, for the caller to return.
  bool Fail(TStep Step, int IntReason, TProblem Problem = PROBLEM_NONE);

  // The steps of Commit for a temporary file, which a TOutputSet takes
  // across all its outputs. Each returns true, or false with the failure
  // recorded and nothing removed.
  // Flushes the content to disk (unless that was done) and closes the
  // descriptor.
  bool FlushAndClose();
  // Closes the descriptor of a complete temporary file without flushing it,
  // for a set that flushes the whole file system of its folder at once
  // before the renames (MbrBlnSynced stays false until then).
  bool CloseUnsynced();
  // Whether the temporary file's name still names the file written; when
  // not, it is no longer the object's to remove.
  bool StillWritten();
  // Puts the temporary file under the destination's name, so that the set
  // can undo it while other renames fail: by exchanging the two names where
  // a file is there (the old file then stands under the temporary name
  // until DropReplaced), else by a rename that replaces nothing. Where the
  // file system offers neither, a plain rename, which cannot be undone.
  bool RenameUndoably();
  // Undoes RenameUndoably: the old file back under its name, the temporary
  // file under its own. Returns false when the rename back fails too; the
  // temporary file is then left where it is.
  bool UndoRename();
  // After RenameUndoably of every output: removes the old file that the
  // exchange left under the temporary name, and takes the object off the
  // interrupt list.
  void DropReplaced();
  // After the rename: tells on standard error that the file now belongs to
  // the user who ran the tool, when its owner or group could not be kept.
  void TellOwnershipLost() const;

  // While a temporary file exists the object is on a list that the
  // interrupt handler walks; the list changes only with those signals held
  // off.
  void Enlist();
  void Unlist();
  // Gives the temporary file the mode, owner and group of the destination it
  // replaces (Status). An owner or group that cannot be given is told once
  // the file is renamed (TellOwnershipLost); the file then keeps what a new
  // file gets.
  void TakeOverAttributes(const struct stat& Status);

  // Has the system start writing to disk what the temporary file holds so
  // far, without waiting for it. A hint only: what fails shows at Commit.
  // Nothing for a destination written in place, or where the system offers
  // no such hint.
  void WriteBehind();

  std::string MbrStrDestination;    // the destination as named, for reports
  std::string MbrStrTarget;         // the file that the temporary file replaces
  std::string MbrStrWrite;          // the temporary file's path, for reports
  std::string MbrStrBaseTarget;     // the target's name within its folder
  std::string MbrStrBaseWrite;      // the temporary file's name within the folder
  std::string MbrStrFolder;         // the folder's name, for reports ("." for the current one)
  int MbrIntFolder;                 // the folder of both, from Create to Commit or Discard, else -1
  bool MbrBlnFolderSyncs;           // MbrIntFolder can be flushed (it was opened for reading)
  bool MbrBlnFolderBorrowed;        // MbrIntFolder is a TOutputSet's: never closed here
  int MbrIntDescriptor;             // open from Create to Commit or Discard, else -1
  bool MbrBlnBorrowed;              // the descriptor is the process's own: never closed here
  unsigned long long MbrLngDevice;  // the temporary file's device and inode, to know it again
  unsigned long long MbrLngInode;
  int MbrIntProblem;                // TProblem of the last failure
  int MbrIntStep;                   // TStep of the last failure
  long long MbrLngUnhinted;         // bytes written since the last write-behind hint
  long long MbrLngWritten;          // bytes written in all
  bool MbrBlnExists;                // the temporary file exists and is ours to remove
  bool MbrBlnInPlace;               // the destination is written in place
  bool MbrBlnComplete;              // the content is complete: nothing more is written
  bool MbrBlnSynced;                // the temporary file's content is on disk
  bool MbrBlnExchanged;             // RenameUndoably exchanged names: the old file is under the temporary name
  bool MbrBlnRenamed;               // RenameUndoably put the temporary file under the destination's name
  bool MbrBlnUndoable;              // and can undo it
  bool MbrBlnInFolder;              // made by CreateInFolder: a name of the set's, not the user's

  // What the file replaced was, for the refusals and the ownership notice.
  unsigned int MbrIntReplacedMode;  // its permission bits
  unsigned long MbrLngReplacedLinks;
  uid_t MbrIntReplacedOwner;
  gid_t MbrIntReplacedGroup;
  uid_t MbrIntWrittenOwner;         // the temporary file's own
  gid_t MbrIntWrittenGroup;
  bool MbrBlnOwnerLost;             // the owner of the file replaced could not be kept
  bool MbrBlnGroupLost;             // nor its group
  // What stood under the target's name where it was not a regular file,
  // for PROBLEM_NOT_REGULAR: its mode, and a link's text.
  unsigned int MbrIntFoundMode;
  std::string MbrStrFoundLink;

  // The identity of what the destination comes to, for a TOutputSet's check
  // (filled before anything is made): the file there, when there is one,
  // and the folder of a file replaced or made.
  bool MbrBlnFileKnown;
  bool MbrBlnFileRegular;
  unsigned long long MbrLngFileDevice;
  unsigned long long MbrLngFileInode;
  bool MbrBlnFolderKnown;
  unsigned long long MbrLngFolderDevice;
  unsigned long long MbrLngFolderInode;
  // The set's check, asked once the identity is known; false refuses.
  bool (*MbrFunCheck)(void* PtrContext, const TSafeOutput& Output);
  void* MbrPtrCheckContext;

  TSafeOutput* MbrPtrNextListed;    // the next and the previous object on the interrupt list
  TSafeOutput* MbrPtrPrevListed;
};

// Holds SIGINT, SIGTERM and SIGHUP off for its lifetime, so that an
// interrupt cannot fall between steps that belong together; one that comes
// meanwhile is handled once they are done.
class TInterruptsHeld {
 public:
  TInterruptsHeld();
  ~TInterruptsHeld();
  TInterruptsHeld(const TInterruptsHeld&) = delete;
  TInterruptsHeld& operator=(const TInterruptsHeld&) = delete;

 private:
  sigset_t MbrSetBefore;
};

// A folder that a TOutputSet made (MbrStrName within the open folder
// MbrIntParent), which the interrupt handler removes after the temporary
// files, innermost first, when it holds nothing else. Enlisted from its
// making until the set commits or removes it; the list changes only with
// the interrupts held.
struct TMadeFolder {
  int MbrIntParent = -1;
  std::string MbrStrName;
  TMadeFolder* MbrPtrNextListed = nullptr;
  TMadeFolder* MbrPtrPrevListed = nullptr;

  void Enlist();
  void Unlist();
};

#endif
