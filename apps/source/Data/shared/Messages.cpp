#include "apps/source/Data/shared/Messages.h"

#include <iostream>

#include "Working/KQmessage/TException.h"

void ReportException(const TException& Err) {
  std::cerr << TextOrEmpty(Err.description) << std::endl;
  std::cerr << TextOrEmpty(Err.category) << std::endl;
  std::cerr << TextOrEmpty(Err.location) << std::endl;
}

void ReportFileError(const char* StrTool, const char* StrFile, const FileTools::Error& Err) {
  std::cerr << StrTool << ": " << StrFile << ':';
  if (Err.line > 0) std::cerr << Err.line << ':' << Err.column << ':';
  std::cerr << ' ' << TextOrEmpty(Err.message) << std::endl;
}

int ReportOutputFailure(const char* StrTool, const char* StrVerb, const char* StrDestination, const char* StrReason) {
  std::cerr << StrTool << ": cannot " << StrVerb << ' ' << StrDestination << ": " << StrReason << std::endl;
  return 1;
}
