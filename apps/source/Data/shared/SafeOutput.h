#ifndef APPS_SOURCE_DATA_SHARED_SAFEOUTPUT_H
#define APPS_SOURCE_DATA_SHARED_SAFEOUTPUT_H

#include <string>

// A destination file that is replaced all at once or not at all.
//
// The content is written to a new temporary file in the directory of the
// file being replaced (so that the final rename stays within one file
// system), through the one descriptor that created it, and the temporary
// file is renamed over the destination only once it is complete and on
// disk. Until then the destination is untouched, whatever happens; a
// temporary file that is not committed is removed when the object ends, and,
// once RemoveOnInterrupt has been called, when the process is interrupted.
// A new destination is created as any new file is (read and write for all,
// less the process's umask); a destination that is replaced keeps its
// permission bits, and its owner and group as far as the process may set
// them.
//
// A destination that is a symbolic link stays one: the file it points to is
// replaced. A destination that exists but is not a regular file (a device
// such as /dev/null, a named pipe) cannot be replaced and is not meant to be:
// it is opened once and written in place. "-" is standard output, written in
// place and left open: the content is the stream's, not a file on disk to
// flush. A directory is refused.
class TSafeOutput {
 public:
  // Nothing created yet.
  TSafeOutput();

  // Removes the temporary file unless Commit succeeded.
  ~TSafeOutput();

  TSafeOutput(const TSafeOutput&) = delete;
  TSafeOutput& operator=(const TSafeOutput&) = delete;

  // Prepares the file to write for StrDestination (which must stay valid
  // while the object lives): creates and opens an empty temporary file, or
  // opens the destination itself when it is written in place. Returns true,
  // or false with errno's reason in MbrIntReason when nothing can be created
  // or opened there (a missing or unwritable directory, a directory of that
  // name).
  bool Create(const char* StrDestination);

  // The temporary file's name once Create made one, else empty: for reports.
  // Nothing reopens it by name; the content goes through Write.
  const char* TemporaryName() const { return MbrBlnInPlace ? "" : MbrStrWrite.c_str(); }

  // After Create: writes the NdxBytes (>= 0) bytes at PtrBytes, all of them,
  // to the file opened by Create. Returns 0, or errno's reason (also kept in
  // MbrIntReason) when they cannot be written. Now and then the system is
  // asked to start writing the temporary file to disk meanwhile, so that
  // Commit has less left to wait for.
  int Write(const char* PtrBytes, int NdxBytes);

  // Write, in the form of FileTools::TWriteBytes, for PtrContext a TSafeOutput.
  static int WriteBytes(void* PtrContext, const char* PtrBytes, int NdxBytes);

  // Flushes the temporary file to disk and renames it over the destination,
  // or closes the destination written in place. Returns true, or false with
  // errno's reason in MbrIntReason (a temporary file is then removed and the
  // destination stays as it was).
  bool Commit();

  // Closes what Create opened and removes the temporary file, if any. Keeps
  // MbrIntReason.
  void Discard();

  int MbrIntReason;  // errno of the last failure, 0 when none

  // Once for the process, before any output is created: on SIGINT, SIGTERM
  // or SIGHUP every temporary file not yet committed is removed and the
  // process ends at once with status 128 + the signal's number, leaving each
  // destination as it was.
  static void RemoveOnInterrupt();

 private:
  friend struct TSafeOutputList;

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

  std::string MbrStrTarget;  // the file that the temporary file replaces
  std::string MbrStrWrite;   // the temporary file, or the destination written in place
  int MbrIntDescriptor;      // open on MbrStrWrite from Create to Commit or Discard, else -1
  bool MbrBlnBorrowed;       // the descriptor is standard output's: never closed here
  long long MbrLngUnhinted;  // bytes written since the last write-behind hint
  bool MbrBlnExists;         // the temporary file exists and is ours to remove
  bool MbrBlnInPlace;        // the destination is written in place
  TSafeOutput* MbrPtrNextListed;  // the next object on the interrupt list
};

#endif
