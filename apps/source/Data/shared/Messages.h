#ifndef APPS_SOURCE_DATA_SHARED_MESSAGES_H
#define APPS_SOURCE_DATA_SHARED_MESSAGES_H

// The messages that the tools write on the standard error stream for the
// failures they share, each a line ending in a flush. StrTool is the tool's
// name ("blendrows"), which begins the tool's own lines.

#include <cstddef>
#include <string>
#include <string_view>

#include "Working/FileHandler/FileTools.h"

class TException;
class TSafeOutput;

// The tool whose messages these are ("blendrows"), for the lines that a
// shared part writes on its own (a file that changed owner); RunReported
// sets it. StrTool must outlive its use; null or never set: no name.
void SetToolName(const char* StrTool);
const char* ToolName();

// An error of the data or mixing operations: its three texts (description,
// category, location), a line each.
void ReportException(const TException& Err);

// The lines ReportException writes, each ending in a line end.
std::string ExceptionLines(const TException& Err);

// Malformed content of a data-set file: "TOOL: FILE:LINE:COLUMN: MESSAGE",
// without the place when the reader could not tell it, then the error's
// detail, when it has one, as "TOOL: FILE: DETAIL", and for a word beyond
// the reader's limit the option that raises it. Where a file that does not
// begin a data-set block has a first line of delimited cells (read again by
// name, when it is a regular file), a line says it looks like a CSV table and
// names the import that makes class files of it.
void ReportFileError(const char* StrTool, const char* StrFile, const FileTools::Error& Err);

// The numbers of a data-set file that stood at the start of a word going on
// after them ("12abc", read as 12), as TDataSetLoader::CutNumbers counts
// them: nothing when LngCount is 0, else one line "TOOL: FILE:LINE:COLUMN:
// N numbers are followed by other text ..." naming the first's place (left
// out when NdxLine is 0), so that a damaged file does not pass unnoticed.
void ReportCutNumbers(const char* StrTool, const char* StrFile, long long LngCount, int NdxLine, int NdxColumn);

// Why the file StrFile cannot be opened for reading, in the system's words
// ("No such file or directory", "Is a directory", "Permission denied"), asked
// anew; a generic reason when the file can be opened now. Never blocks on a
// named pipe.
std::string ReasonNotOpened(const char* StrFile);

// The failure of the destination StrDestination (as the user named it)
// that Output met: "TOOL: cannot VERB DESTINATION: REASON", the verb and the
// reason told by Output (TSafeOutput::FailureVerb, TSafeOutput::ReasonText),
// so that every tool says the same for the same fault. Returns 1, the exit
// status of a failed run.
int ReportOutputFailure(const char* StrTool, const char* StrDestination, const TSafeOutput& Output);

// The same line for a failure that is not the destination's own (a content
// that cannot be written as asked, a folder that cannot be made):
// "TOOL: cannot VERB DESTINATION: REASON". Returns 1.
int ReportOutputFailure(const char* StrTool, const char* StrVerb, const char* StrDestination, const char* StrReason);

// A replaced file whose owner (BlnOwner) or group (BlnGroup) could not be
// kept, so that it now belongs to the user who ran the tool: one line on
// standard error naming StrFile, who had it (LngOwnerBefore,
// LngGroupBefore) and who has it now (LngOwner, LngGroup).
void ReportOwnershipChanged(const char* StrFile, bool BlnOwner, bool BlnGroup, unsigned long LngOwnerBefore,
                            unsigned long LngGroupBefore, unsigned long LngOwner, unsigned long LngGroup);

// StrText, or "" when it is null.
inline const char* TextOrEmpty(const char* StrText) { return StrText == nullptr ? "" : StrText; }

// A text that comes from the data (a cell, a header's name, a link's text)
// as a message shows it, so that nothing in it acts on a terminal or hides
// in it: the control bytes (below 0x20, and DEL), the C1 controls U+0080 to
// U+009F and every byte that is no part of well-formed UTF-8 written as
// \xHH, a backslash as \\; everything else, UTF-8 text included, as it
// is. Of a text longer than NdxShown bytes only the first NdxShown (never a
// character cut) are shown, then "... (N bytes)".
std::string ShownText(std::string_view StrText, std::size_t NdxShown = 80);

#endif
