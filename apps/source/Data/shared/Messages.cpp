/*
 * Writes the shared error lines to the standard error stream and turns text from files into a form
 * fit for a terminal. The caller passes the tool's name to most reporters, but
 * ReportOwnershipChanged takes it from the pointer that SetToolName stored. A file error of one
 * particular kind leads to a second look at the file through FirstLineOf, whose result passes
 * through ShownText before it is printed. Texts that may be null go through TextOrEmpty first.
 */
#include "apps/source/Data/shared/Messages.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

#include "Working/FileHandler/DataSetLoader.h"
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
  // A null text still yields its line end, so the result has three line ends even when nothing is
  // known.
  return std::string(TextOrEmpty(Err.description)) + "\n" + TextOrEmpty(Err.category) + "\n" +
         TextOrEmpty(Err.location) + "\n";
}

namespace {

// The first line of StrFile (decompressed), up to 200 bytes, or empty when
// it cannot be read again (standard input, a pipe).
std::string FirstLineOf(const char* StrFile) {
  if (std::strcmp(StrFile, "-") == 0) return std::string();
  struct stat Status {};
  // The type is checked before the file is opened, because opening a named pipe for reading would
  // wait for a writer.
  if (stat(StrFile, &Status) != 0 || !S_ISREG(Status.st_mode)) return std::string();
  TInputFile In;
  if (!In.Open(StrFile)) return std::string();
  char DyaChrBytes[512];
  const long long LngGot = In.Read(DyaChrBytes, sizeof DyaChrBytes);
  if (LngGot <= 0) return std::string();
  std::string StrLine(DyaChrBytes, static_cast<std::size_t>(LngGot));
  // A UTF-8 byte order mark goes first, so that it neither counts towards the length nor shows up
  // as part of the first cell.
  if (StrLine.compare(0, 3, "\xEF\xBB\xBF") == 0) StrLine.erase(0, 3);
  StrLine = StrLine.substr(0, StrLine.find_first_of("\r\n"));
  // The dots count towards the limit: a line of 201 bytes becomes 197 bytes plus 3 dots, 200 in
  // all.
  return StrLine.size() > 200 ? StrLine.substr(0, 197) + "..." : StrLine;
}

}  // namespace

void ReportFileError(const char* StrTool, const char* StrFile, const FileTools::Error& Err) {
  std::cerr << StrTool << ": " << StrFile << ':';
  if (Err.line > 0) std::cerr << Err.line << ':' << Err.column << ':';
  std::cerr << ' ' << TextOrEmpty(Err.message) << std::endl;
  if (Err.detail != nullptr) std::cerr << StrTool << ": " << StrFile << ": " << Err.detail << std::endl;
  if (TDataSetLoader::IsWordTooLong(Err)) std::cerr << StrTool << ": --max-length BYTES reads longer words" << std::endl;
  // A table given where a data-set file belongs: the way to make one of it.
  if (std::strcmp(TextOrEmpty(Err.message), "[DATASET] expected") == 0) {
    const std::string StrLine = FirstLineOf(StrFile);
    // A delimiter is needed to suggest cells, while a '[' anywhere in the line suggests a block
    // header and suppresses the hint.
    if (!StrLine.empty() && StrLine.find_first_of(",;\t|") != std::string::npos && StrLine.find('[') == std::string::npos) {
      // The line as messages show the data, its tabs kept as the table has them.
      std::string StrShown;
      // The bound is inclusive so that a final tab survives: for "a\t" (size 2) the first round
      // shows "a" and moves to 2, and the second adds the tab and an empty piece.
      for (std::size_t NdxAt = 0; NdxAt <= StrLine.size();) {
        const std::size_t NdxTab = std::min(StrLine.find('\t', NdxAt), StrLine.size());
        if (NdxAt > 0) StrShown += '\t';
        // No piece is longer than the whole line, so this limit keeps ShownText from cutting a
        // cell.
        StrShown += ShownText(std::string_view(StrLine).substr(NdxAt, NdxTab - NdxAt), StrLine.size());
        NdxAt = NdxTab + 1;
      }
      std::cerr << StrTool << ": " << StrFile << " looks like a CSV table (its first line: " << StrShown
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
  // This needs a test of its own, since opening a folder with O_RDONLY succeeds and would give no
  // reason.
  if (S_ISDIR(Status.st_mode)) return std::strerror(EISDIR);
  // With O_NONBLOCK, opening a named pipe that has no writer returns at once.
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

std::string ShownText(std::string_view StrText, std::size_t NdxShown) {
  static constexpr char DYA_CHR_HEX[] = "0123456789abcdef";
  std::string StrShown;
  // The byte is unsigned so that both halves index the table within 0 to 15: 0x1B gives "\x1b".
  const auto Escape = [&](unsigned char ChrByte) {
    StrShown += "\\x";
    StrShown += DYA_CHR_HEX[ChrByte >> 4];
    StrShown += DYA_CHR_HEX[ChrByte & 0xF];
  };
  std::size_t NdxAt = 0;
  // The limit counts bytes of the source, not of the escaped result, and is tested only where a
  // character begins. With a limit of 80, a three-byte character at 79 is shown whole and the walk
  // ends at 82.
  while (NdxAt < StrText.size() && NdxAt < NdxShown) {
    const unsigned char ChrLead = static_cast<unsigned char>(StrText[NdxAt]);
    if (ChrLead < 0x80) {
      if (ChrLead < 0x20 || ChrLead == 0x7F) {
        Escape(ChrLead);
      } else {
        // Doubling keeps a literal "\x41" in the data distinct from an escape written here.
        if (ChrLead == '\\') StrShown += '\\';
        StrShown += static_cast<char>(ChrLead);
      }
      ++NdxAt;
      continue;
    }
    // The length of the well-formed UTF-8 character that begins here, or 0.
    const std::size_t NdxLength = ChrLead >= 0xC2 && ChrLead <= 0xDF ? 2
                                  : ChrLead >= 0xE0 && ChrLead <= 0xEF ? 3
                                  : ChrLead >= 0xF0 && ChrLead <= 0xF4 ? 4
                                                                       : 0;
    // The length test comes before the continuation bytes are read, so a character cut off by the
    // end of the text counts as malformed.
    bool BlnWhole = NdxLength > 0 && NdxAt + NdxLength <= StrText.size();
    for (std::size_t NdxNext = 1; BlnWhole && NdxNext < NdxLength; ++NdxNext) {
      const unsigned char ChrNext = static_cast<unsigned char>(StrText[NdxAt + NdxNext]);
      // The second byte's range also excludes overlong forms, surrogates and
      // code points beyond U+10FFFF.
      const unsigned char ChrLow = NdxNext > 1 ? 0x80 : ChrLead == 0xE0 ? 0xA0 : ChrLead == 0xF0 ? 0x90 : 0x80;
      // For example, ED A0 80 would be the surrogate U+D800; after ED the upper bound is 9F, so A0
      // fails.
      const unsigned char ChrHigh = NdxNext > 1 ? 0xBF : ChrLead == 0xED ? 0x9F : ChrLead == 0xF4 ? 0x8F : 0xBF;
      BlnWhole = ChrNext >= ChrLow && ChrNext <= ChrHigh;
    }
    const bool BlnControl = BlnWhole && ChrLead == 0xC2 && static_cast<unsigned char>(StrText[NdxAt + 1]) <= 0x9F;
    if (!BlnWhole || BlnControl) {
      // Of a malformed sequence only the lead byte is escaped, and decoding resumes at the next
      // one: E2 followed by "A" gives "\xe2A", so the letter isn't lost.
      for (std::size_t NdxByte = 0; NdxByte < (BlnControl ? 2 : 1); ++NdxByte) {
        Escape(static_cast<unsigned char>(StrText[NdxAt + NdxByte]));
      }
      NdxAt += BlnControl ? 2 : 1;
      continue;
    }
    StrShown.append(StrText.substr(NdxAt, NdxLength));
    NdxAt += NdxLength;
  }
  // The total is that of the source text: 100 letters with a limit of 80 end in "... (100 bytes)".
  if (NdxAt < StrText.size()) StrShown += "... (" + std::to_string(StrText.size()) + " bytes)";
  return StrShown;
}

// Callers need to set at least one flag, as the last branch reports a changed group whenever
// BlnOwner is false.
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
