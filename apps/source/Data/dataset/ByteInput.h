#ifndef APPS_SOURCE_DATA_DATASET_BYTEINPUT_H
#define APPS_SOURCE_DATA_DATASET_BYTEINPUT_H

#include <memory>
#include <string>

// The bytes of one input file, read front to back in blocks of the caller's
// size, decompressed when the file's first bytes say gzip or zstd (as the
// library reads data-set files). Every file the dataset tool reads other
// than a data-set file (a CSV, the names of --names-from) comes through
// OpenByteInput, the one place that decides how a name becomes bytes.
class TByteInput {
 public:
  virtual ~TByteInput() = default;

  // Reads up to NdxBytes (> 0) bytes into PtrBuffer. Returns how many were
  // read, 0 only at the end of the input, or -1 when the input cannot be read
  // or its compressed data is damaged: MbrIntReason is then -1 and
  // MbrStrDamage says why, or an errno value where only that is known.
  virtual long Read(char* PtrBuffer, long NdxBytes) = 0;

  // Why the last Read failed, in words for a message.
  std::string Problem() const;

  // The bytes the input holds, where that is known before it is read (a
  // plain regular file), else -1.
  virtual long long ContentSize() const { return -1; }

  int MbrIntReason = 0;      // -1 when MbrStrDamage says why the last read failed, else its errno; 0 when none
  std::string MbrStrDamage;  // why the last read failed, in words for a user
};

// Opens StrFile for reading; "-" is standard input (left open when the
// reader ends). Returns the reader, owned by the caller, or null with
// errno's reason in *PtrIntReason (a missing file, a folder, no permission).
std::unique_ptr<TByteInput> OpenByteInput(const char* StrFile, int* PtrIntReason);

#endif
