#ifndef APPS_SOURCE_DATA_SHARED_SAFEOUTPUT_H
#define APPS_SOURCE_DATA_SHARED_SAFEOUTPUT_H

#include <string>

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
//   the process may set them. Nothing is ever reopened by name: a temporary
//   file swapped for another file or a link during the write is noticed
//   before the rename, and the run fails instead of renaming it.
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
  // is written in place. Returns true, or false with errno's reason in
  // MbrIntReason when nothing can be made or opened there (an empty name, a
  // name too long, a missing or unwritable folder, a folder of that name, a
  // loop of links, a descriptor not open for writing).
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

  // Write, in the form of FileTools::TWriteBytes, for PtrContext a TSafeOutput.
  static int WriteBytes(void* PtrContext, const char* PtrBytes, int NdxBytes);

  // Flushes the temporary file to disk, renames it over the destination and
  // flushes the folder; or closes the destination written in place (leaving a
  // descriptor it took open). Returns true, or false with the reason in
  // MbrIntReason (a temporary file not yet renamed is then removed and the
  // destination stays as it was).
  bool Commit();

  // Closes what Create opened and removes the temporary file, if any. Keeps
  // MbrIntReason.
  void Discard();

  // After Create: whether the destination is written in place to the same
  // file as the open descriptor IntDescriptor (the same terminal, pipe or
  // file), so that what else goes there would land amid the content.
  bool SharesFileWith(int IntDescriptor) const;

  // The last failure in words: the system's text of MbrIntReason, or this
  // class's own where the system has none.
  std::string ReasonText() const;

  int MbrIntReason;  // errno of the last failure, 0 when none

  // Once for the process, before any output is created: on SIGINT, SIGTERM
  // or SIGHUP every temporary file not yet committed is removed, and then
  // the process ends by that signal, as it would have without the cleanup:
  // its parent sees a death by the signal (a shell then shows 128 + its
  // number, and a script stops where it would stop for any interrupted
  // command), each destination left as it was.
  static void RemoveOnInterrupt();

 private:
  friend struct TSafeOutputList;

  // What a name comes to once its links are followed (Resolve).
  enum TKind : int {
    KIND_FILE,        // a regular file, or nothing yet: replaced through a temporary file
    KIND_DESCRIPTOR,  // one of the process's descriptors
    KIND_OTHER,       // a device, pipe or other file that is written in place
  };

  // Follows StrDestination's links one by one up to the file they end at.
  // Returns true with the kind, and for KIND_FILE and KIND_OTHER the path of
  // that file in MbrStrTarget (its status in *PtrStatus, and *PtrBlnExists
  // whether it is there), for KIND_DESCRIPTOR the descriptor in
  // *PtrIntDescriptor; or false with the reason in MbrIntReason.
  bool Resolve(const char* StrDestination, TKind* PtrKind, int* PtrIntDescriptor, struct stat* PtrStatus,
               bool* PtrBlnExists);
  // Makes the temporary file beside MbrStrTarget; Status is the file it
  // replaces when BlnReplaces.
  bool CreateTemporary(bool BlnReplaces, const struct stat& Status);
  // Closes the folder's descriptor, if open.
  void CloseFolder();

  // While a temporary file exists the object is on a list that the
  // interrupt handler walks; the list changes only with those signals held
  // off.
  void Enlist();
  void Unlist();
  // Gives the temporary file the mode, owner and group of the destination it
  // replaces (Status). Failures are not errors: the file then keeps what a
  // new file gets.
  void TakeOverAttributes(const struct stat& Status);

  // Has the system start writing to disk what the temporary file holds so
  // far, without waiting for it. A hint only: what fails shows at Commit.
  // Nothing for a destination written in place, or where the system offers
  // no such hint.
  void WriteBehind();

  std::string MbrStrTarget;         // the file that the temporary file replaces
  std::string MbrStrWrite;          // the temporary file's path, for reports
  std::string MbrStrBaseTarget;     // the target's name within its folder
  std::string MbrStrBaseWrite;      // the temporary file's name within the folder
  int MbrIntFolder;                 // the folder of both, from Create to Commit or Discard, else -1
  bool MbrBlnFolderSyncs;           // MbrIntFolder can be flushed (it was opened for reading)
  int MbrIntDescriptor;             // open from Create to Commit or Discard, else -1
  bool MbrBlnBorrowed;              // the descriptor is the process's own: never closed here
  unsigned long long MbrLngDevice;  // the temporary file's device and inode, to know it again
  unsigned long long MbrLngInode;
  bool MbrBlnSwapped;               // the last failure: the temporary file's name no longer named it
  long long MbrLngUnhinted;         // bytes written since the last write-behind hint
  bool MbrBlnExists;                // the temporary file exists and is ours to remove
  bool MbrBlnInPlace;               // the destination is written in place
  TSafeOutput* MbrPtrNextListed;    // the next object on the interrupt list
};

#endif
