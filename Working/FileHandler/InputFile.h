#ifndef WORKING_FILEHANDLER_INPUTFILE_H
#define WORKING_FILEHANDLER_INPUTFILE_H

#include <cstddef>
#include <memory>
#include <string>

namespace FileHandler {
class TInputBytes;
}

// What an input file's first bytes say it holds (TInputFile::Compression).
inline constexpr int INPUT_PLAIN = 0;
inline constexpr int INPUT_GZIP = 1;  // 1f 8b: gzip, one member or several
inline constexpr int INPUT_ZSTD = 2;  // 28 b5 2f fd (or a skippable frame): zstd

// An input opened once, for the library's readers (TDataSetLoader) and any
// caller that wants a file's bytes: a named file, standard input, or a
// descriptor the caller holds. Its bytes are decompressed where its first
// bytes say gzip or zstd (never by its name), and everything a caller needs
// to decide how to read it is a question to the opened input, not to the
// name: its size, whether it can be read again, which file it is.
//
// Typical use:
//
//   TInputFile In;
//   if (!In.Open(StrName)) ... std::strerror(In.Reason()) ...
//   TDataSetLoader Loader;
//   Loader.LoadRows(In, ...);
//
// Not copyable. One reader at a time; an input is read from one thread.
class TInputFile {
 public:
  // Nothing opened yet.
  TInputFile();
  ~TInputFile();
  TInputFile(const TInputFile&) = delete;
  TInputFile& operator=(const TInputFile&) = delete;

  // Opens StrName for reading. "-" is standard input: descriptor 0, read
  // from its present offset (what a shell has already read of a file given
  // with "<" stays read) and never closed here; every other name is opened
  // once, by name. Reads the first bytes to tell what the input holds.
  // Returns true, or false with errno's value in Reason() when it cannot be
  // opened or read (a folder cannot be). An input is opened once.
  bool Open(const char* StrName);

  // The same over IntDescriptor, already open for reading, read from its
  // present offset; closed with the object when BlnOwn (also when Adopt
  // fails).
  bool Adopt(int IntDescriptor, bool BlnOwn);

  bool IsOpen() const;
  // errno of the failed Open or Adopt; 0 after one that succeeded.
  int Reason() const { return MbrIntReason; }

  // INPUT_PLAIN, INPUT_GZIP or INPUT_ZSTD, once open.
  int Compression() const;

  // The bytes the input will give, where they are known before it is read:
  // a plain regular file's size from the offset it was opened at. -1 for
  // everything else (a pipe, a device, a compressed file, whose content's
  // size only its reading tells).
  long long ContentSize() const;

  // Whether the input is a regular file (plain or compressed): its bytes can
  // be read again from where it was opened (Rewind).
  bool IsRegularFile() const { return MbrBlnRegular; }

  // Back to the first byte, to read the input again: true for a regular
  // file, false (and nothing changes) for anything else.
  bool Rewind();

  // Whether this input and Other are the same file: the same device and
  // inode (a file and a link to it, a pipe and /dev/stdin reading it).
  bool SameFileAs(const TInputFile& Other) const;
  // The device and inode of the file opened, for a caller that compares
  // them with its destinations.
  unsigned long long Device() const { return MbrLngDevice; }
  unsigned long long Inode() const { return MbrLngInode; }
  // Whether the input is the process's standard input: opened as "-", or
  // by a name that reaches descriptor 0's file when that is not a regular
  // file (/dev/stdin of a pipe, say).
  bool IsStandardInput() const { return MbrBlnStandardInput; }

  // The input's bytes for a caller that reads them itself (a CSV reader,
  // say), decompressed: up to NdxSize bytes into PtrOut, fewer only at the
  // end or before a failure. Returns the count, 0 at the end, or -1 when the
  // input cannot be read: Failure() then tells why (damaged or truncated
  // compressed data, in the decompressor's words, or the system's reason of
  // a failed read). Not to be mixed with a load from the same input.
  long long Read(char* PtrOut, std::size_t NdxSize);
  // Why the last Read returned -1, in words for a user.
  std::string Failure() const;

  // The bytes, for the library's readers (the type is internal to the
  // library).
  FileHandler::TInputBytes& Bytes();

 private:
  bool Take(int IntDescriptor, bool BlnOwn);

  std::unique_ptr<FileHandler::TInputBytes> MbrPtrBytes;
  int MbrIntReason;
  bool MbrBlnRegular;
  bool MbrBlnStandardInput;
  long long MbrLngStart;  // the offset the input was opened at
  long long MbrLngFileSize;
  unsigned long long MbrLngDevice;
  unsigned long long MbrLngInode;
};

#endif
