#ifndef APPS_SOURCE_DATA_SHARED_TOOLMAIN_H
#define APPS_SOURCE_DATA_SHARED_TOOLMAIN_H

// What every tool's main does around its run, so that the tools fail alike.

// Runs FunRun(NdxWords, DyaStrWords) and returns its status. Before it, a
// write past the file-size limit is made to fail (and be reported) instead
// of ending the process by a signal, an interrupt is made to remove every
// temporary file not yet committed (and then to end the process by that
// signal), and StrTool is made the name that shared parts begin their own
// lines with (SetToolName). A failure that the run does not answer
// itself (out of memory, an error of the data operations or of a file's
// content, any other exception) ends here with a message that StrTool
// ("blendrows") begins and status 1, after everything the run held has been
// released: never with an abort. What the run wrote on standard output
// (std::cout: a report, the help) must have gone out: where it could not be
// written, the run ends with "TOOL: cannot write to standard output" and
// status 1, whatever it came to.
int RunReported(const char* StrTool, int (*FunRun)(int, char**), int NdxWords, char** DyaStrWords);

#endif
