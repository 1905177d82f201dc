#include "apps/source/Data/shared/ToolMain.h"

#include <csignal>
#include <exception>
#include <iostream>
#include <new>

#include "Working/FileHandler/FileTools.h"
#include "Working/KQmessage/TException.h"
#include "apps/source/Data/shared/Messages.h"
#include "apps/source/Data/shared/SafeOutput.h"

int RunReported(const char* StrTool, int (*FunRun)(int, char**), int NdxWords, char** DyaStrWords) {
  SetToolName(StrTool);
  std::signal(SIGXFSZ, SIG_IGN);
  TSafeOutput::RemoveOnInterrupt();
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
