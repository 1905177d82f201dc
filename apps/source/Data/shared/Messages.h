#ifndef APPS_SOURCE_DATA_SHARED_MESSAGES_H
#define APPS_SOURCE_DATA_SHARED_MESSAGES_H

// The messages that the tools write on the standard error stream for the
// failures they share, each a line ending in a flush. StrTool is the tool's
// name ("blendrows"), which begins the tool's own lines.

#include <string>

#include "Working/FileHandler/FileTools.h"

class TException;

// An error of the data or mixing operations: its three texts (description,
// category, location), a line each.
void ReportException(const TException& Err);

// The lines ReportException writes, each ending in a line end.
std::string ExceptionLines(const TException& Err);

// Malformed content of a data-set file: "TOOL: FILE:LINE:COLUMN: MESSAGE",
// without the place when the reader could not tell it, then the error's
// detail, when it has one, as "TOOL: FILE: DETAIL".
void ReportFileError(const char* StrTool, const char* StrFile, const FileTools::Error& Err);

// Why the file StrFile cannot be opened for reading, in the system's words
// ("No such file or directory", "Is a directory", "Permission denied"), asked
// anew; a generic reason when the file can be opened now. Never blocks on a
// named pipe.
std::string ReasonNotOpened(const char* StrFile);

// A destination that could not be made: "TOOL: cannot VERB DESTINATION:
// REASON". Returns 1, the exit status of a failed run.
int ReportOutputFailure(const char* StrTool, const char* StrVerb, const char* StrDestination, const char* StrReason);

// StrText, or "" when it is null.
inline const char* TextOrEmpty(const char* StrText) { return StrText == nullptr ? "" : StrText; }

#endif
