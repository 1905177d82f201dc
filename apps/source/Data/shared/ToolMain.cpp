#include "apps/source/Data/shared/ToolMain.h"

#include <csignal>
#include <exception>
#include <iostream>
#include <new>

#include "Working/FileHandler/FileTools.h"
#include "Working/KQmessage/TException.h"
#include "apps/source/Data/shared/Messages.h"
#include "apps/source/Data/shared/SafeOutput.h"

namespace {

// The run, every failure it does not answer itself made a message.
int RunCaught(const char* StrTool, int (*FunRun)(int, char**), int NdxWords, char** DyaStrWords) {
  try {
    return FunRun(NdxWords, DyaStrWords);
  } catch (const std::bad_alloc&) {
    std::cerr << StrTool << ": out of memory" << std::endl;
  } catch (const TException& Err) {
    ReportException(Err);
  } catch (const FileTools::Error& Err) {
    std::cerr << StrTool << ": " << TextOrEmpty(Err.message) << std::endl;
  } catch (const std::exception& Err) {
    std::cerr << StrTool << ": " << Err.what() << std::endl;
  } catch (...) {
    std::cerr << StrTool << ": unexpected error" << std::endl;
  }
  return 1;
}

// What the run wrote on standard output (a report, the help) must have
// gone out: output that could not be written fails the run, whatever the
// run came to, as it fails any shell command that cannot write its output.
int ReportedOutput(const char* StrTool, int IntStatus) {
  std::cout.flush();
  if (std::cout) return IntStatus;
  std::cerr << StrTool << ": cannot write to standard output" << std::endl;
  return 1;
}

}  // namespace

int RunReported(const char* StrTool, int (*FunRun)(int, char**), int NdxWords, char** DyaStrWords) {
  SetToolName(StrTool);
  std::signal(SIGXFSZ, SIG_IGN);
  TSafeOutput::RemoveOnInterrupt();
  // A run in-process after another starts with the stream's state its own.
  std::cout.clear();
  return ReportedOutput(StrTool, RunCaught(StrTool, FunRun, NdxWords, DyaStrWords));
}
