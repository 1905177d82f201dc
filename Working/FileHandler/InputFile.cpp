// The opened input: a descriptor taken once, its bytes through the
// decompressing input buffer, and what fstat tells of it.

#include "Working/FileHandler/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Working/FileHandler/Decompress.h"

static_assert(INPUT_PLAIN == FileHandler::COMPRESSION_NONE && INPUT_GZIP == FileHandler::COMPRESSION_GZIP &&
                  INPUT_ZSTD == FileHandler::COMPRESSION_ZSTD,
              "the public compression values are the input buffer's");

TInputFile::TInputFile()
    : MbrIntReason(0),
      MbrBlnRegular(false),
      MbrBlnStandardInput(false),
      MbrLngStart(0),
      MbrLngFileSize(-1),
      MbrLngDevice(0),
      MbrLngInode(0) {}

TInputFile::~TInputFile() = default;

bool TInputFile::Open(const char* StrName) {
  if (IsOpen() || StrName == nullptr) {
    MbrIntReason = EINVAL;
    return false;
  }
  if (std::strcmp(StrName, "-") == 0) {
    if (!Take(STDIN_FILENO, false)) return false;
    MbrBlnStandardInput = true;
    return true;
  }
  const int IntDescriptor = ::open(StrName, O_RDONLY | O_CLOEXEC);
  if (IntDescriptor < 0) {
    MbrIntReason = errno;
    return false;
  }
  if (!Take(IntDescriptor, true)) return false;
  // Another name of standard input's pipe (/dev/stdin, /dev/fd/0) reads the
  // same bytes, which such a file gives once.
  struct stat StandardInput {};
  if (!MbrBlnRegular && ::fstat(STDIN_FILENO, &StandardInput) == 0 &&
      static_cast<unsigned long long>(StandardInput.st_dev) == MbrLngDevice &&
      static_cast<unsigned long long>(StandardInput.st_ino) == MbrLngInode &&
      (S_ISFIFO(StandardInput.st_mode) || S_ISSOCK(StandardInput.st_mode))) {
    MbrBlnStandardInput = true;
  }
  return true;
}

bool TInputFile::Adopt(int IntDescriptor, bool BlnOwn) {
  if (IsOpen() || IntDescriptor < 0) {
    if (BlnOwn && IntDescriptor >= 0) ::close(IntDescriptor);
    MbrIntReason = EINVAL;
    return false;
  }
  if (!Take(IntDescriptor, BlnOwn)) return false;
  MbrBlnStandardInput = IntDescriptor == STDIN_FILENO;
  return true;
}

bool TInputFile::Take(int IntDescriptor, bool BlnOwn) {
  struct stat Status {};
  if (::fstat(IntDescriptor, &Status) != 0) {
    MbrIntReason = errno;
    if (BlnOwn) ::close(IntDescriptor);
    return false;
  }
  const off_t LngHere = ::lseek(IntDescriptor, 0, SEEK_CUR);
  // TInputBytes closes an owned descriptor that it cannot take.
  auto PtrBytes = std::make_unique<FileHandler::TInputBytes>(IntDescriptor, BlnOwn);
  if (!PtrBytes->IsOpen()) {
    MbrIntReason = errno != 0 ? errno : EIO;
    return false;
  }
  MbrPtrBytes = std::move(PtrBytes);
  MbrIntReason = 0;
  MbrBlnRegular = S_ISREG(Status.st_mode) && LngHere >= 0;
  MbrLngStart = LngHere >= 0 ? static_cast<long long>(LngHere) : 0;
  MbrLngFileSize = MbrBlnRegular ? static_cast<long long>(Status.st_size) : -1;
  MbrLngDevice = static_cast<unsigned long long>(Status.st_dev);
  MbrLngInode = static_cast<unsigned long long>(Status.st_ino);
  return true;
}

bool TInputFile::IsOpen() const { return MbrPtrBytes != nullptr && MbrPtrBytes->IsOpen(); }

int TInputFile::Compression() const { return IsOpen() ? MbrPtrBytes->Compression() : INPUT_PLAIN; }

long long TInputFile::ContentSize() const {
  if (!IsOpen() || !MbrBlnRegular || Compression() != INPUT_PLAIN) return -1;
  return MbrLngFileSize > MbrLngStart ? MbrLngFileSize - MbrLngStart : 0;
}

bool TInputFile::Rewind() {
  if (!IsOpen() || !MbrBlnRegular) return false;
  std::istream& In = MbrPtrBytes->Stream();
  // A stream that met the end reads as empty until its flags are cleared.
  In.clear();
  return MbrPtrBytes->Buffer().pubseekpos(0, std::ios_base::in) == std::streampos(0);
}

bool TInputFile::SameFileAs(const TInputFile& Other) const {
  return IsOpen() && Other.IsOpen() && MbrLngDevice == Other.MbrLngDevice && MbrLngInode == Other.MbrLngInode;
}

long long TInputFile::Read(char* PtrOut, std::size_t NdxSize) {
  if (!IsOpen()) return -1;
  return MbrPtrBytes->Read(PtrOut, NdxSize);
}

std::string TInputFile::Failure() const {
  if (!IsOpen()) return std::strerror(MbrIntReason != 0 ? MbrIntReason : EBADF);
  // The input buffer words every failure of its reading, a read error of the
  // system too ("read error (...)").
  return MbrPtrBytes->Failure();
}

FileHandler::TInputBytes& TInputFile::Bytes() { return *MbrPtrBytes; }
