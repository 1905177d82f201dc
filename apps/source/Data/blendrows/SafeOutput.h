#ifndef APPS_SOURCE_DATA_BLENDROWS_SAFEOUTPUT_H
#define APPS_SOURCE_DATA_BLENDROWS_SAFEOUTPUT_H

#include <string>

// A destination file that is replaced all at once or not at all.
//
// The content is written to a new temporary file in the destination's own
// directory (so that the final rename stays within one file system), and the
// temporary file is renamed over the destination only once it is complete and
// on disk. Until then the destination is untouched, whatever happens; a
// temporary file that is not committed is removed when the object ends.
// The temporary file is created as any new file is (read and write for all,
// less the process's umask), so the destination ends up with the permissions
// of a newly created file.
class TSafeOutput {
 public:
  // Nothing created yet.
  TSafeOutput();

  // Removes the temporary file unless Commit succeeded.
  ~TSafeOutput();

  TSafeOutput(const TSafeOutput&) = delete;
  TSafeOutput& operator=(const TSafeOutput&) = delete;

  // Creates an empty temporary file beside StrDestination (which must stay
  // valid while the object lives). Returns true, or false with errno's reason
  // in MbrNdxError when the file cannot be created (a missing or unwritable
  // directory, for instance).
  bool Create(const char* StrDestination);

  // The temporary file's name, for the writer to fill; valid after Create.
  const char* TemporaryName() const { return MbrStrTemporary.c_str(); }

  // Flushes the temporary file to disk and renames it over the destination.
  // Returns true, or false with errno's reason in MbrNdxError (the temporary
  // file is then removed and the destination stays as it was).
  bool Commit();

  // Removes the temporary file, if any. Keeps MbrNdxError.
  void Discard();

  int MbrNdxError;  // errno of the last failure, 0 when none

 private:
  const char* MbrStrDestination;
  std::string MbrStrTemporary;
  int MbrNdxDescriptor;  // open on the temporary file until Commit or Discard, else -1
  bool MbrBlnExists;     // the temporary file exists and is ours to remove
};

#endif
