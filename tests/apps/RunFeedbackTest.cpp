// What a run tells while it goes, and what an interrupted run leaves: the
// progress line on a terminal (under a pseudo-terminal), --verbose, and
// SIGINT, SIGTERM and SIGHUP in the middle of a run.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "apps/source/Data/shared/SafeOutput.h"
#include "tests/FileHandler/CompressedTexts.h"
#include "tests/apps/ToolRun.h"

namespace {

using toolrun::ReadFile;
using toolrun::TRun;
using toolrun::TScratch;
using toolrun::WriteFile;

const std::string STR_PRECIOUS = "precious\n";

// A class of NdxRows rows of two inputs and one expected output.
std::string ClassText(int NdxRows, int NdxClass) {
  std::string StrText = "[DataSet]\n[Rows = " + std::to_string(NdxRows) +
                        "]\n[Inputs = 2]\n[ExpectedOutputs = 1]\n[Data]\n";
  for (int NdxRow = 0; NdxRow < NdxRows; ++NdxRow) {
    StrText += std::to_string(NdxRow) + " " + std::to_string(NdxClass) + " " + std::to_string(NdxClass) + "\n";
  }
  return StrText + "[~Data]\n[~DataSet]\n";
}

std::vector<char*> ArgvOf(std::vector<std::string>& DyaWords) {
  std::vector<char*> DyaArgv;
  for (std::string& StrWord : DyaWords) DyaArgv.push_back(StrWord.data());
  DyaArgv.push_back(nullptr);
  return DyaArgv;
}

// What a terminal shows of Text: each line as the carriage returns in it
// leave it (a later character overwrites the one in its column), blanks at
// the end dropped.
std::vector<std::string> ScreenLines(const std::string& StrText) {
  std::vector<std::string> DyaLines(1);
  std::size_t NdxColumn = 0;
  for (const char Chr : StrText) {
    std::string& StrLine = DyaLines.back();
    if (Chr == '\n') {
      DyaLines.emplace_back();
      NdxColumn = 0;
    } else if (Chr == '\r') {
      NdxColumn = 0;
    } else {
      if (NdxColumn < StrLine.size()) {
        StrLine[NdxColumn] = Chr;
      } else {
        StrLine += Chr;
      }
      ++NdxColumn;
    }
  }
  for (std::string& StrLine : DyaLines) StrLine.erase(StrLine.find_last_not_of(' ') + 1);
  return DyaLines;
}

class RunFeedbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(Scratch.Work() / "a.dat", ClassText(40, 0));
    WriteFile(Scratch.Work() / "b.dat", ClassText(60, 1));
  }

  // Runs the tool in the work folder with a pseudo-terminal for standard
  // input, output and error, and returns all that it wrote there and its
  // exit status.
  std::pair<int, std::string> RunOnTerminal(const std::vector<std::string>& DyaArgs) const {
    std::vector<std::string> DyaWords{BLENDROWS_TOOL_PATH};
    DyaWords.insert(DyaWords.end(), DyaArgs.begin(), DyaArgs.end());
    std::vector<char*> DyaArgv = ArgvOf(DyaWords);
    const std::string StrWork = Scratch.Work().string();
    int IntMaster = -1;
    const pid_t IntChild = forkpty(&IntMaster, nullptr, nullptr, nullptr);
    if (IntChild == 0) {
      if (chdir(StrWork.c_str()) != 0) _exit(126);
      execv(DyaArgv[0], DyaArgv.data());
      _exit(127);
    }
    std::string StrScreen;
    if (IntChild < 0) return {-1, StrScreen};
    char DyaChrBuffer[4096];
    for (;;) {
      const ssize_t LngRead = read(IntMaster, DyaChrBuffer, sizeof DyaChrBuffer);
      if (LngRead < 0 && errno == EINTR) continue;
      if (LngRead <= 0) break;  // EIO once the child has closed its side
      StrScreen.append(DyaChrBuffer, static_cast<std::size_t>(LngRead));
    }
    close(IntMaster);
    int IntWait = 0;
    waitpid(IntChild, &IntWait, 0);
    return {WIFEXITED(IntWait) ? WEXITSTATUS(IntWait) : -1, StrScreen};
  }

  TScratch Scratch;
};

// Half a class into the named pipe PthPipe, once a tool has opened it for
// reading (waiting up to 30 s), and a moment for the tool to take it: the
// tool then waits for the rest. The pipe's writing end, or -1.
int HalfAClassInto(const std::filesystem::path& PthPipe) {
  int IntWriter = -1;
  const auto TimGiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (IntWriter < 0 && std::chrono::steady_clock::now() < TimGiveUp) {
    IntWriter = open(PthPipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (IntWriter < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (IntWriter < 0) return -1;
  const std::string StrHalf = "[DataSet]\n[Rows = 2]\n[Inputs = 2]\n[ExpectedOutputs = 1]\n[Data]\n1 2 3\n";
  if (write(IntWriter, StrHalf.data(), StrHalf.size()) != static_cast<ssize_t>(StrHalf.size())) {
    close(IntWriter);
    return -1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return IntWriter;
}

TEST_F(RunFeedbackTest, ATerminalSeesAProgressLineThatIsClearedAtTheEnd) {
  const auto [IntStatus, StrScreen] = RunOnTerminal({"--seed", "3", "2", "a.dat", "b.dat", "10", "20", "out.dat"});
  ASSERT_EQ(IntStatus, 0) << StrScreen;
  EXPECT_NE(StrScreen.find("\rblendrows: reading 2 classes: "), std::string::npos) << StrScreen;
  EXPECT_NE(StrScreen.find(" of 100 rows"), std::string::npos) << StrScreen;
  EXPECT_NE(StrScreen.find("\rblendrows: writing out.dat: "), std::string::npos) << StrScreen;
  EXPECT_NE(StrScreen.find(" of 30 rows"), std::string::npos) << StrScreen;
  // Nothing is left on the screen, and no line end was written.
  EXPECT_EQ(ScreenLines(StrScreen), std::vector<std::string>{""}) << StrScreen;
  EXPECT_NE(ReadFile(Scratch.Work() / "out.dat").find("[Rows = 30]"), std::string::npos);
  // One row to write is "1 row".
  const auto [IntOneStatus, StrOneScreen] = RunOnTerminal({"--seed", "3", "2", "a.dat", "b.dat", "1", "0", "one.dat"});
  ASSERT_EQ(IntOneStatus, 0) << StrOneScreen;
  EXPECT_NE(StrOneScreen.find(" of 1 row"), std::string::npos) << StrOneScreen;
  EXPECT_EQ(StrOneScreen.find(" of 1 rows"), std::string::npos) << StrOneScreen;

  // A message after a progress line starts on a clean line.
  const auto [IntFailed, StrFailed] = RunOnTerminal({"2", "a.dat", "missing.dat", "1", "1", "out.dat"});
  EXPECT_EQ(IntFailed, 1);
  EXPECT_EQ(ScreenLines(StrFailed), (std::vector<std::string>{"Unable to open data file missing.dat",
                                                                "blendrows: missing.dat: No such file or directory",
                                                                ""}))
      << StrFailed;

  // --quiet: not a byte.
  const auto [IntQuiet, StrQuiet] = RunOnTerminal({"--quiet", "2", "a.dat", "b.dat", "1", "1", "out.dat"});
  EXPECT_EQ(IntQuiet, 0);
  EXPECT_EQ(StrQuiet, "");
}

TEST_F(RunFeedbackTest, WithoutATerminalNoProgressLineUnlessAskedFor) {
  const TRun Plain = Scratch.Run({"2", "a.dat", "b.dat", "1", "1", "out.dat"});
  ASSERT_EQ(Plain.IntStatus, 0) << Plain.StrErr;
  EXPECT_EQ(Plain.StrErr, "");
  const TRun Forced = Scratch.Run({"--progress", "2", "a.dat", "b.dat", "1", "1", "out.dat"});
  ASSERT_EQ(Forced.IntStatus, 0) << Forced.StrErr;
  EXPECT_NE(Forced.StrErr.find("\rblendrows: reading 2 classes: "), std::string::npos) << Forced.StrErr;
  EXPECT_EQ(ScreenLines(Forced.StrErr), std::vector<std::string>{""}) << Forced.StrErr;
  // The last of --progress and --quiet holds.
  const TRun Quiet = Scratch.Run({"--progress", "--quiet", "2", "a.dat", "b.dat", "1", "1", "out.dat"});
  ASSERT_EQ(Quiet.IntStatus, 0) << Quiet.StrErr;
  EXPECT_EQ(Quiet.StrErr, "");
}

TEST_F(RunFeedbackTest, VerboseTellsTheSeedTheStrategyTheClassesAndTheResult) {
  const TRun Seeded = Scratch.Run({"--verbose", "--seed", "5", "2", "a.dat", "b.dat", "3", "1", "out.dat"});
  ASSERT_EQ(Seeded.IntStatus, 0) << Seeded.StrErr;
  const std::string StrBytes = std::to_string(std::filesystem::file_size(Scratch.Work() / "out.dat"));
  EXPECT_TRUE(::testing::internal::RE::FullMatch(
      Seeded.StrErr,
      "blendrows: seed 5\n"
      "blendrows: planned: every class file's size is known, so every draw is made from the headers before any row "
      "is read\n"
      "blendrows: class 1 \\(a\\.dat\\): 40 rows held, 3 drawn\n"
      "blendrows: class 2 \\(b\\.dat\\): 60 rows held, 1 drawn\n"
      "blendrows: wrote 4 rows, " + StrBytes + " bytes to out\\.dat in [0-9]+\\.[0-9][0-9] s\n"))
      << Seeded.StrErr;
  // A class whose size only its reading tells is drawn as it is read, to the
  // same bytes.
  WriteFile(Scratch.Work() / "b.dat.gz", compressedtexts::GzipMember(ReadFile(Scratch.Work() / "b.dat")));
  const TRun Streamed = Scratch.Run({"--verbose", "--seed", "5", "2", "a.dat", "b.dat.gz", "3", "1", "streamed.dat"});
  ASSERT_EQ(Streamed.IntStatus, 0) << Streamed.StrErr;
  EXPECT_NE(Streamed.StrErr.find("\nblendrows: streamed: each class is drawn as it is read, since the size of class 2 "
                                 "(b.dat.gz) is known only once it is read\n"),
            std::string::npos)
      << Streamed.StrErr;
  EXPECT_EQ(ReadFile(Scratch.Work() / "streamed.dat"), ReadFile(Scratch.Work() / "out.dat"));

  // Without --seed the seed comes from the system, differs from run to run
  // (within one second too), and is shown so that the run can be repeated.
  std::vector<std::string> DyaSeeds;
  for (const char* StrName : {"first.dat", "second.dat"}) {
    const TRun Run = Scratch.Run({"--verbose", "2", "a.dat", "b.dat", "20", "20", StrName});
    ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
    const std::string StrFirstLine = Run.StrErr.substr(0, Run.StrErr.find('\n'));
    std::string StrSeed;
    ASSERT_TRUE(::testing::internal::RE::FullMatch(
        StrFirstLine, "blendrows: seed [0-9]+ \\(from the system; --seed [0-9]+ makes this mix again\\)"))
        << StrFirstLine;
    StrSeed = StrFirstLine.substr(std::strlen("blendrows: seed "));
    StrSeed = StrSeed.substr(0, StrSeed.find(' '));
    DyaSeeds.push_back(StrSeed);
    const TRun Again = Scratch.Run({"--seed", StrSeed, "2", "a.dat", "b.dat", "20", "20", "again.dat"});
    ASSERT_EQ(Again.IntStatus, 0) << Again.StrErr;
    EXPECT_EQ(ReadFile(Scratch.Work() / "again.dat"), ReadFile(Scratch.Work() / StrName));
  }
  EXPECT_NE(DyaSeeds[0], DyaSeeds[1]);
  EXPECT_NE(ReadFile(Scratch.Work() / "first.dat"), ReadFile(Scratch.Work() / "second.dat"));
}

// The tool in the middle of reading a class from a named pipe, interrupted:
// it ends by that signal, and the folder is as it was.
TEST_F(RunFeedbackTest, AnInterruptedRunEndsByItsSignalAndLeavesTheDestination) {
  const std::filesystem::path PthPipe = Scratch.Work() / "slow.dat";
  ASSERT_EQ(mkfifo(PthPipe.c_str(), 0600), 0);
  WriteFile(Scratch.Work() / "out.dat", STR_PRECIOUS);
  const std::vector<std::string> DyaBefore = Scratch.Listing();
  for (const int IntSignal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(IntSignal));
    std::vector<std::string> DyaWords{BLENDROWS_TOOL_PATH, "--seed", "1", "2", "a.dat", "slow.dat", "1", "1",
                                      "out.dat"};
    std::vector<char*> DyaArgv = ArgvOf(DyaWords);
    const std::string StrWork = Scratch.Work().string();
    const pid_t IntChild = fork();
    if (IntChild == 0) {
      const int IntNull = open("/dev/null", O_RDWR);
      if (IntNull < 0 || chdir(StrWork.c_str()) != 0) _exit(126);
      dup2(IntNull, 0);
      dup2(IntNull, 1);
      dup2(IntNull, 2);
      execv(DyaArgv[0], DyaArgv.data());
      _exit(127);
    }
    ASSERT_GT(IntChild, 0);
    const int IntWriter = HalfAClassInto(PthPipe);
    ASSERT_GE(IntWriter, 0) << "the tool never opened the class file";
    ASSERT_EQ(kill(IntChild, IntSignal), 0);
    int IntWait = 0;
    ASSERT_EQ(waitpid(IntChild, &IntWait, 0), IntChild);
    close(IntWriter);
    ASSERT_TRUE(WIFSIGNALED(IntWait)) << "exited with status " << (WIFEXITED(IntWait) ? WEXITSTATUS(IntWait) : -1);
    EXPECT_EQ(WTERMSIG(IntWait), IntSignal);
    EXPECT_EQ(ReadFile(Scratch.Work() / "out.dat"), STR_PRECIOUS);
    EXPECT_EQ(Scratch.Listing(), DyaBefore);
  }
}

// A terminal's Ctrl-C goes to the whole foreground group: the shell running
// a script, and the tool it waits for. A tool that ends by the signal stops
// the script there; one that only exits with 128 + the signal's number is
// taken by the shell for a program that handled the interrupt itself, and
// the script goes on with its next step.
TEST_F(RunFeedbackTest, AnInterruptStopsTheScriptThatRanTheTool) {
  // The first run waits for a class that never ends; the second, were it
  // ever run, would fail at once on a class that is not there.
  const std::filesystem::path PthPipe = Scratch.Work() / "slow1.dat";
  ASSERT_EQ(mkfifo(PthPipe.c_str(), 0600), 0);
  WriteFile(Scratch.Work() / "out.dat", STR_PRECIOUS);
  const std::vector<std::string> DyaBefore = Scratch.Listing();
  const std::string StrScript =
      "for i in 1 2; do \"$TOOL\" --seed 1 2 a.dat slow$i.dat 1 1 out.dat; echo step$i; done";
  const std::string StrWork = Scratch.Work().string();
  const std::string StrSaid = (Scratch.Root() / "said").string();
  const pid_t IntShell = fork();
  if (IntShell == 0) {
    setpgid(0, 0);
    const int IntNull = open("/dev/null", O_RDWR);
    const int IntSaid = open(StrSaid.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (IntNull < 0 || IntSaid < 0 || chdir(StrWork.c_str()) != 0) _exit(126);
    dup2(IntNull, 0);
    dup2(IntSaid, 1);
    dup2(IntNull, 2);
    setenv("TOOL", BLENDROWS_TOOL_PATH, 1);
    execl("/bin/bash", "bash", "-c", StrScript.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(IntShell, 0);
  setpgid(IntShell, IntShell);  // whichever of the two comes first
  // Whatever happens below, nothing of the group outlives the test.
  struct TGroupEnd {
    pid_t MbrIntGroup;
    bool MbrBlnReaped = false;
    ~TGroupEnd() {
      if (MbrBlnReaped) return;
      kill(-MbrIntGroup, SIGKILL);
      waitpid(MbrIntGroup, nullptr, 0);
    }
  } GroupEnd{IntShell};

  const int IntWriter = HalfAClassInto(PthPipe);
  ASSERT_GE(IntWriter, 0) << "the tool never opened the class file";
  ASSERT_EQ(kill(-IntShell, SIGINT), 0);

  int IntWait = 0;
  pid_t IntReaped = 0;
  const auto TimGiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((IntReaped = waitpid(IntShell, &IntWait, WNOHANG)) == 0 && std::chrono::steady_clock::now() < TimGiveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  close(IntWriter);
  ASSERT_EQ(IntReaped, IntShell) << "the script did not end";
  GroupEnd.MbrBlnReaped = true;
  EXPECT_TRUE(WIFSIGNALED(IntWait) && WTERMSIG(IntWait) == SIGINT)
      << (WIFEXITED(IntWait) ? "the shell exited with status " + std::to_string(WEXITSTATUS(IntWait)) : "");
  EXPECT_EQ(ReadFile(StrSaid).find("step2"), std::string::npos) << ReadFile(StrSaid);
  EXPECT_EQ(ReadFile(Scratch.Work() / "out.dat"), STR_PRECIOUS);
  EXPECT_EQ(Scratch.Listing(), DyaBefore);
}

// The handler itself: a temporary file that exists when the signal comes
// is removed, the destination it would have replaced stays, and the process
// ends by the signal.
TEST_F(RunFeedbackTest, AnInterruptRemovesTheTemporaryFileOfAnOutputInProgress) {
  const std::filesystem::path PthDestination = Scratch.Work() / "out.dat";
  for (const int IntSignal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(IntSignal));
    WriteFile(PthDestination, STR_PRECIOUS);
    int DyaIntReady[2];
    ASSERT_EQ(pipe(DyaIntReady), 0);
    const std::string StrDestination = PthDestination.string();
    const pid_t IntChild = fork();
    if (IntChild == 0) {
      close(DyaIntReady[0]);
      TSafeOutput::RemoveOnInterrupt();
      TSafeOutput Output;
      if (!Output.Create(StrDestination.c_str()) || Output.Write("partial", 7) != 0) _exit(125);
      if (write(DyaIntReady[1], "r", 1) != 1) _exit(124);
      for (;;) pause();
    }
    ASSERT_GT(IntChild, 0);
    close(DyaIntReady[1]);
    char ChrReady = 0;
    ASSERT_EQ(read(DyaIntReady[0], &ChrReady, 1), 1);
    close(DyaIntReady[0]);
    EXPECT_EQ(Scratch.Listing().size(), 4u);  // a.dat, b.dat, out.dat and the temporary file
    ASSERT_EQ(kill(IntChild, IntSignal), 0);
    int IntWait = 0;
    ASSERT_EQ(waitpid(IntChild, &IntWait, 0), IntChild);
    ASSERT_TRUE(WIFSIGNALED(IntWait));
    EXPECT_EQ(WTERMSIG(IntWait), IntSignal);
    EXPECT_EQ(ReadFile(PthDestination), STR_PRECIOUS);
    EXPECT_EQ(Scratch.Listing(), (std::vector<std::string>{"a.dat", "b.dat", "out.dat"}));
  }
}

}  // namespace
