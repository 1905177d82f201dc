#include "apps/source/Data/shared/Messages.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

#include "Working/FileHandler/InputFile.h"
#include "Working/KQmessage/TException.h"
#include "apps/source/Data/shared/SafeOutput.h"

namespace {

const char* StrToolName = nullptr;

}  // namespace

void SetToolName(const char* StrTool) { StrToolName = StrTool; }

const char* ToolName() { return StrToolName; }

void ReportException(const TException& Err) { std::cerr << ExceptionLines(Err) << std::flush; }

std::string ExceptionLines(const TException& Err) {
  return std::string(TextOrEmpty(Err.description)) + "\n" + TextOrEmpty(Err.category) + "\n" +
         TextOrEmpty(Err.location) + "\n";
}

namespace {

// The first line of StrFile (decompressed), up to 200 bytes, or empty when
// it cannot be read again (standard input, a pipe).
std::string FirstLineOf(const char* StrFile) {
  if (std::strcmp(StrFile, "-") == 0) return std::string();
  struct stat Status {};
  if (stat(StrFile, &Status) != 0 || !S_ISREG(Status.st_mode)) return std::string();
  TInputFile In;
  if (!In.Open(StrFile)) return std::string();
  char DyaChrBytes[512];
  const long long LngGot = In.Read(DyaChrBytes, sizeof DyaChrBytes);
  if (LngGot <= 0) return std::string();
  std::string StrLine(DyaChrBytes, static_cast<std::size_t>(LngGot));
  if (StrLine.compare(0, 3, "\xEF\xBB\xBF") == 0) StrLine.erase(0, 3);
  StrLine = StrLine.substr(0, StrLine.find_first_of("\r\n"));
  return StrLine.size() > 200 ? StrLine.substr(0, 197) + "..." : StrLine;
}

}  // namespace

void ReportFileError(const char* StrTool, const char* StrFile, const FileTools::Error& Err) {
  std::cerr << StrTool << ": " << StrFile << ':';
  if (Err.line > 0) std::cerr << Err.line << ':' << Err.column << ':';
  std::cerr << ' ' << TextOrEmpty(Err.message) << std::endl;
  if (Err.detail != nullptr) std::cerr << StrTool << ": " << StrFile << ": " << Err.detail << std::endl;
  // A table given where a data-set file belongs: the way to make one of it.
  if (std::strcmp(TextOrEmpty(Err.message), "[DATASET] expected") == 0) {
    const std::string StrLine = FirstLineOf(StrFile);
    if (!StrLine.empty() && StrLine.find_first_of(",;\t|") != std::string::npos && StrLine.find('[') == std::string::npos) {
      std::cerr << StrTool << ": " << StrFile << " looks like a CSV table (its first line: " << StrLine
                << "), not a data-set file: 'dataset import --label COLUMN " << StrFile
                << " FOLDER' makes class files of it" << std::endl;
    }
  }
}

void ReportCutNumbers(const char* StrTool, const char* StrFile, long long LngCount, int NdxLine, int NdxColumn) {
  if (LngCount <= 0) return;
  std::cerr << StrTool << ": " << StrFile << ':';
  if (NdxLine > 0) std::cerr << NdxLine << ':' << NdxColumn << ':';
  std::cerr << ' ' << LngCount << (LngCount == 1 ? " number is" : " numbers are")
            << " followed by other text in " << (LngCount == 1 ? "its word" : "their words")
            << (NdxLine > 0 ? " (the first here)" : "") << "; each is read as the number its word begins with"
            << std::endl;
}

std::string ReasonNotOpened(const char* StrFile) {
  struct stat Status {};
  if (stat(StrFile, &Status) != 0) return std::strerror(errno);
  if (S_ISDIR(Status.st_mode)) return std::strerror(EISDIR);
  const int IntDescriptor = open(StrFile, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (IntDescriptor < 0) return std::strerror(errno);
  close(IntDescriptor);
  return "cannot be opened for reading";
}

int ReportOutputFailure(const char* StrTool, const char* StrVerb, const char* StrDestination, const char* StrReason) {
  std::cerr << StrTool << ": cannot " << StrVerb << ' ' << StrDestination << ": " << StrReason << std::endl;
  return 1;
}

int ReportOutputFailure(const char* StrTool, const char* StrDestination, const TSafeOutput& Output) {
  return ReportOutputFailure(StrTool, Output.FailureVerb(), StrDestination, Output.ReasonText().c_str());
}

void ReportOwnershipChanged(const char* StrFile, bool BlnOwner, bool BlnGroup, unsigned long LngOwnerBefore,
                            unsigned long LngGroupBefore, unsigned long LngOwner, unsigned long LngGroup) {
  if (StrToolName != nullptr) std::cerr << StrToolName << ": ";
  std::cerr << StrFile;
  if (BlnOwner && BlnGroup) {
    std::cerr << " now belongs to user " << LngOwner << ", who ran the tool, and to group " << LngGroup
              << "; its owner (user " << LngOwnerBefore << ") and group (" << LngGroupBefore
              << ") could not be kept";
  } else if (BlnOwner) {
    std::cerr << " now belongs to user " << LngOwner << ", who ran the tool; its owner (user " << LngOwnerBefore
              << ") could not be kept, its group is";
  } else {
    std::cerr << " now has the group " << LngGroup << " of the user who ran the tool; its group (" << LngGroupBefore
              << ") could not be kept";
  }
  std::cerr << std::endl;
}
