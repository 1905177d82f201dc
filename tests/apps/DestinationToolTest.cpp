// End-to-end tests of what each kind of destination gets from a run of the
// built tool: a regular file replaced whole, a link followed and kept, a
// pipe, device or descriptor written in place through one descriptor, and a
// destination that cannot be made refused before any class is read.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/apps/ToolRun.h"

namespace {

using toolrun::ReadFile;
using toolrun::TRun;
using toolrun::TScratch;
using toolrun::WriteFile;

// The mix of every test here; its result (about 127 kB) is more than a
// pipe holds, so a reader of a pipe must take it as it is written.
const std::vector<std::string> DYA_STR_MIX = {"--seed", "3", "2", "a.dat", "b.dat", "212", "357"};
const std::string STR_MIX = "$TOOL --seed 3 2 a.dat b.dat 212 357";

std::string Example(const char* StrPath) { return std::string(BLENDROWS_SOURCE_DIR) + "/examples/" + StrPath; }

std::vector<std::string> MixInto(const std::string& StrDestination) {
  std::vector<std::string> DyaArgs = DYA_STR_MIX;
  DyaArgs.push_back(StrDestination);
  return DyaArgs;
}

// A run started in the background, ended and reaped should the test stop
// before it waits for it.
class TStarted {
 public:
  TStarted(const TScratch& Scratch, const std::vector<std::string>& DyaArgs)
      : MbrPtrScratch(&Scratch), MbrIntChild(Scratch.Start(DyaArgs)) {}
  ~TStarted() {
    if (MbrIntChild <= 0) return;
    kill(MbrIntChild, SIGKILL);
    MbrPtrScratch->Finish(MbrIntChild);
  }
  TStarted(const TStarted&) = delete;
  TStarted& operator=(const TStarted&) = delete;

  pid_t Child() const { return MbrIntChild; }
  TRun Finish() {
    const TRun Run = MbrPtrScratch->Finish(MbrIntChild);
    MbrIntChild = -1;
    return Run;
  }

 private:
  const TScratch* MbrPtrScratch;
  pid_t MbrIntChild;
};

class DestinationToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(Scratch.Work() / "a.dat", ReadFile(Example("breast_cancer/malignant.dat")));
    WriteFile(Scratch.Work() / "b.dat", ReadFile(Example("breast_cancer/benign.dat")));
    const TRun Run = Scratch.Run(MixInto("plain.dat"));
    ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
    StrMix = ReadFile(Scratch.Work() / "plain.dat");
    ASSERT_GT(StrMix.size(), 65536u);
    std::filesystem::remove(Scratch.Work() / "plain.dat");
  }

  // The name of the temporary file the run in progress made in the work
  // folder, once there is one (waiting up to 20 s), else empty.
  std::string AwaitTemporary() const {
    for (int NdxTry = 0; NdxTry < 2000; ++NdxTry) {
      for (const std::string& StrName : Scratch.Listing()) {
        if (StrName.size() > 4 && StrName[0] == '.' && StrName.compare(StrName.size() - 4, 4, ".tmp") == 0) {
          return StrName;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
  }

  TScratch Scratch;
  std::string StrMix;  // what the mix writes
};

// A name of one of the tool's descriptors is written through it, as a shell
// redirection is: after what is there when the descriptor appends or stands
// past the start, and never replaced. The other names of the file behind it
// (links to the descriptor's name included) stay what they were.
TEST_F(DestinationToolTest, DescriptorNamesAreWrittenThroughTheDescriptor) {
  std::filesystem::create_symlink("/dev/stdout", Scratch.Work() / "out.link");
  std::filesystem::create_symlink("out.link", Scratch.Work() / "out.link2");
  const struct {
    std::string StrScript;    // run after "echo log > f"
    std::string StrExpected;  // f afterwards, MIX standing for the mix
  } DyaCases[] = {
      {STR_MIX + " /dev/stdout >> f", "log\nMIX"},
      {STR_MIX + " /dev/fd/1 >> f", "log\nMIX"},
      {STR_MIX + " /proc/self/fd/1 >> f", "log\nMIX"},
      {STR_MIX + " - >> f", "log\nMIX"},
      {STR_MIX + " out.link2 >> f", "log\nMIX"},
      {STR_MIX + " /dev/stderr 2>> f", "log\nMIX"},
      {STR_MIX + " /dev/fd/5 5>> f", "log\nMIX"},
      // Standard error's own file gets no progress line amid the rows.
      {"$TOOL --progress " + STR_MIX.substr(6) + " /dev/stderr 2>> f", "log\nMIX"},
      {"$TOOL --progress " + STR_MIX.substr(6) + " - >> f 2>&1", "log\nMIX"},
      {"{ echo header; " + STR_MIX + " /dev/stdout; echo footer; } > f", "header\nMIXfooter\n"},
      {"{ echo header; " + STR_MIX + " out.link; echo footer; } > f", "header\nMIXfooter\n"},
      {"{ echo header >&4; " + STR_MIX + " /dev/fd/4; echo footer >&4; } 4> f", "header\nMIXfooter\n"},
  };
  const std::vector<std::string> DyaBefore = {"a.dat", "b.dat", "f", "out.link", "out.link2"};
  for (const auto& Case : DyaCases) {
    SCOPED_TRACE(Case.StrScript);
    WriteFile(Scratch.Work() / "f", "log\n");
    const TRun Run = Scratch.Shell(Case.StrScript);
    EXPECT_EQ(Run.IntStatus, 0) << Run.StrErr;
    std::string StrExpected = Case.StrExpected;
    StrExpected.replace(StrExpected.find("MIX"), 3, StrMix);
    EXPECT_EQ(ReadFile(Scratch.Work() / "f"), StrExpected);
    EXPECT_EQ(Scratch.Listing(), DyaBefore);
    EXPECT_EQ(std::filesystem::read_symlink(Scratch.Work() / "out.link"), "/dev/stdout");
  }
}

// A destination that cannot be made is refused before any class is read (the
// missing class file is never reached), and nothing is made or changed for
// it: a descriptor's name where that descriptor only reads or is closed, a
// link to one (which stays a link: with standard output closed, a link to
// it was once replaced by a file), an empty name, a name too long, a loop of
// links.
TEST_F(DestinationToolTest, DestinationsThatCannotBeMadeAreRefusedBeforeReading) {
  std::filesystem::create_symlink("/proc/self/fd/1", Scratch.Work() / "out.link");
  std::filesystem::create_symlink("/proc/self/fd/987", Scratch.Work() / "closed.link");
  std::filesystem::create_symlink("loop2", Scratch.Work() / "loop1");
  std::filesystem::create_symlink("loop1", Scratch.Work() / "loop2");
  const std::string StrLong(300, 'n');
  const std::string STR_CLASSES = "$TOOL 2 a.dat missing.dat 1 1 ";
  const struct {
    std::string StrDestination;
    std::string StrRedirection;
    std::string StrReason;
  } DyaCases[] = {
      {"/dev/stdout", "1</dev/null", "Bad file descriptor"},
      {"out.link", "1</dev/null", "Bad file descriptor"},
      {"-", "1</dev/null", "Bad file descriptor"},
      {"/dev/stdin", "", "Bad file descriptor"},
      // Closed: a number far from those a run under valgrind finds taken.
      {"/dev/fd/987", "987>&-", "Bad file descriptor"},
      {"closed.link", "987>&-", "Bad file descriptor"},
      {"\"\"", "", "No such file or directory"},
      {StrLong, "", "File name too long"},
      {"loop1", "", "Too many levels of symbolic links"},
      {"new/", "", "Is a directory"},
  };
  const std::vector<std::string> DyaBefore = Scratch.Listing();
  for (const auto& Case : DyaCases) {
    SCOPED_TRACE(Case.StrDestination.substr(0, 20) + " " + Case.StrRedirection);
    const TRun Run = Scratch.Shell(STR_CLASSES + Case.StrDestination + " " + Case.StrRedirection);
    EXPECT_EQ(Run.IntStatus, 1);
    const std::string StrShown = Case.StrDestination == "\"\"" ? "" : Case.StrDestination;
    EXPECT_EQ(Run.StrErr, "blendrows: cannot create " + StrShown + ": " + Case.StrReason + "\n");
    EXPECT_EQ(Scratch.Listing(), DyaBefore);
    EXPECT_EQ(std::filesystem::read_symlink(Scratch.Work() / "out.link"), "/proc/self/fd/1");
    EXPECT_EQ(std::filesystem::read_symlink(Scratch.Work() / "closed.link"), "/proc/self/fd/987");
  }

  // A folder that may not be written is refused as early (root may write
  // in any folder).
  if (::geteuid() != 0) {
    std::filesystem::create_directory(Scratch.Work() / "locked");
    std::filesystem::permissions(Scratch.Work() / "locked", std::filesystem::perms::owner_read |
                                                                std::filesystem::perms::owner_exec);
    const TRun Run = Scratch.Run({"2", "a.dat", "missing.dat", "1", "1", "locked/out.dat"});
    EXPECT_EQ(Run.IntStatus, 1);
    EXPECT_EQ(Run.StrErr, "blendrows: cannot create locked/out.dat: Permission denied\n");
    std::filesystem::permissions(Scratch.Work() / "locked", std::filesystem::perms::owner_all);
    EXPECT_TRUE(std::filesystem::is_empty(Scratch.Work() / "locked"));
  }
}

// A link is followed to its end and stays a link; where the end is not there
// yet it is created, a relative link's end found from the link's folder.
TEST_F(DestinationToolTest, LinksStayLinksAndADanglingOneGetsItsTargetMade) {
  std::filesystem::create_directory(Scratch.Work() / "real");
  WriteFile(Scratch.Work() / "real" / "old.dat", "old\n");
  const struct {
    std::string StrLink;
    std::string StrPointsTo;
    std::string StrMade;  // the file that gets the mix
  } DyaCases[] = {
      {"to-old.dat", "real/old.dat", "real/old.dat"},
      {"dangling.dat", "real/new.dat", "real/new.dat"},
      {"real/up.dat", "../made.dat", "made.dat"},
      {"chain.dat", "real/up.dat", "made.dat"},
      {"absolute.dat", (Scratch.Work() / "real" / "far.dat").string(), "real/far.dat"},
  };
  for (const auto& Case : DyaCases) {
    std::filesystem::create_symlink(Case.StrPointsTo, Scratch.Work() / Case.StrLink);
  }
  for (const auto& Case : DyaCases) {
    SCOPED_TRACE(Case.StrLink);
    if (Case.StrMade != "real/old.dat") std::filesystem::remove(Scratch.Work() / Case.StrMade);
    const TRun Run = Scratch.Run(MixInto(Case.StrLink));
    EXPECT_EQ(Run.IntStatus, 0) << Run.StrErr;
    EXPECT_EQ(ReadFile(Scratch.Work() / Case.StrMade), StrMix);
    for (const auto& Other : DyaCases) {
      EXPECT_EQ(std::filesystem::read_symlink(Scratch.Work() / Other.StrLink), Other.StrPointsTo);
    }
  }
  // Nothing but the links and the files made.
  EXPECT_EQ(Scratch.Listing(), (std::vector<std::string>{"a.dat", "absolute.dat", "b.dat", "chain.dat",
                                                         "dangling.dat", "made.dat", "real", "to-old.dat"}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Scratch.Work() / "real"),
                          std::filesystem::directory_iterator()),
            4);  // old.dat, new.dat, far.dat and the link up.dat
}

// A replaced file keeps its mode, and its owner and group where the run may
// give them (as root), whether it is named or reached through a link.
TEST_F(DestinationToolTest, AReplacedFileKeepsItsModeOwnerAndGroup) {
  const bool BlnRoot = ::geteuid() == 0;
  WriteFile(Scratch.Work() / "old.dat", "old\n");
  std::filesystem::create_symlink("old.dat", Scratch.Work() / "link.dat");
  const struct {
    std::string StrDestination;
    mode_t IntMode;
  } DyaCases[] = {{"old.dat", 0600}, {"link.dat", 0640}, {"old.dat", 02750}};
  for (const auto& Case : DyaCases) {
    SCOPED_TRACE(Case.StrDestination + " " + std::to_string(Case.IntMode));
    const std::string StrOld = (Scratch.Work() / "old.dat").string();
    // The owner first: a new owner clears the set-group-ID bit.
    if (BlnRoot) {
      ASSERT_EQ(chown(StrOld.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(chmod(StrOld.c_str(), Case.IntMode), 0);
    struct stat Before {};
    ASSERT_EQ(stat(StrOld.c_str(), &Before), 0);
    const TRun Run = Scratch.Run(MixInto(Case.StrDestination));
    ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
    struct stat After {};
    ASSERT_EQ(stat(StrOld.c_str(), &After), 0);
    EXPECT_NE(After.st_ino, Before.st_ino);  // replaced, not written over
    EXPECT_EQ(After.st_mode & 07777, Case.IntMode);
    EXPECT_EQ(After.st_uid, Before.st_uid);
    EXPECT_EQ(After.st_gid, Before.st_gid);
    EXPECT_EQ(ReadFile(StrOld), StrMix);
    EXPECT_TRUE(std::filesystem::is_symlink(Scratch.Work() / "link.dat"));
  }
}

// Files that the rename would replace behind their owners' backs, checked as
// an unprivileged user (root may write anything): a file that may not be
// written is refused, as a shell's ">" refuses it; a file with other names
// (hard links) and a writable file in a folder where no temporary file can
// be made are refused with the reason, naming the folder; a file whose
// owner and group cannot be kept is replaced, and the run says whose it is
// now. Nothing is left behind, and every refused file is as it was.
TEST_F(DestinationToolTest, FilesThatCannotBeReplacedWholeAreRefusedAndALostOwnerIsTold) {
  const bool BlnRoot = ::geteuid() == 0;
  if (BlnRoot && std::system("setpriv --version >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "running as root without setpriv: no unprivileged user to run the tool as";
  }
  // As root the tool runs as the user and group 65534, who can reach the
  // scratch folder and write in the work folder, but owns nothing there.
  const std::string STR_AS_USER = BlnRoot ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  const auto Perms = [](const std::filesystem::path& PthFile, mode_t IntMode) {
    ASSERT_EQ(chmod(PthFile.c_str(), IntMode), 0) << PthFile;
  };
  Perms(Scratch.Root(), 0755);
  Perms(Scratch.Work(), 0777);
  WriteFile(Scratch.Work() / "ro.dat", "read-only\n");
  Perms(Scratch.Work() / "ro.dat", 0444);
  WriteFile(Scratch.Work() / "linked.dat", "linked\n");
  Perms(Scratch.Work() / "linked.dat", 0666);
  std::filesystem::create_hard_link(Scratch.Work() / "linked.dat", Scratch.Work() / "other-name.dat");
  std::filesystem::create_directory(Scratch.Work() / "locked");
  WriteFile(Scratch.Work() / "locked" / "out.dat", "locked\n");
  Perms(Scratch.Work() / "locked" / "out.dat", 0666);
  Perms(Scratch.Work() / "locked", 0555);

  const struct {
    std::string StrDestination;
    std::string StrReason;  // in the message of the refusal
  } DyaRefused[] = {
      {"ro.dat", "ro.dat: the file may not be written (mode 0444), and a file that may not be written is not replaced"},
      {"linked.dat", "linked.dat: the file has 2 names (hard links), and a new file in its place would have only this "
                     "one, the others keeping the old content; remove the other names, or write it in place with "
                     "'- > linked.dat'"},
      {"locked/out.dat", "locked/out.dat: no temporary file can be made in its folder locked (Permission denied), and "
                         "the file is replaced only through one"},
  };
  const std::vector<std::string> DyaBefore = Scratch.Listing();
  for (const auto& Case : DyaRefused) {
    SCOPED_TRACE(Case.StrDestination);
    const std::string StrBefore = ReadFile(Scratch.Work() / Case.StrDestination);
    const TRun Run = Scratch.Shell(STR_AS_USER + STR_MIX + " " + Case.StrDestination);
    EXPECT_EQ(Run.IntStatus, 1) << Run.StrErr;
    EXPECT_EQ(Run.StrErr.rfind("blendrows: cannot ", 0), 0u) << Run.StrErr;
    EXPECT_NE(Run.StrErr.find(Case.StrReason), std::string::npos) << Run.StrErr;
    EXPECT_EQ(std::count(Run.StrErr.begin(), Run.StrErr.end(), '\n'), 1) << Run.StrErr;
    EXPECT_TRUE(ReadFile(Scratch.Work() / Case.StrDestination) == StrBefore) << "replaced";
    EXPECT_EQ(Scratch.Listing(), DyaBefore);
  }
  EXPECT_TRUE(std::filesystem::equivalent(Scratch.Work() / "linked.dat", Scratch.Work() / "other-name.dat"));
  Perms(Scratch.Work() / "locked", 0755);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Scratch.Work() / "locked"),
                          std::filesystem::directory_iterator()),
            1);

  // Only root can make a file of another user's for the run to meet.
  if (!BlnRoot) return;
  WriteFile(Scratch.Work() / "theirs.dat", "theirs\n");
  Perms(Scratch.Work() / "theirs.dat", 0666);
  const TRun Run = Scratch.Shell(STR_AS_USER + STR_MIX + " theirs.dat");
  EXPECT_EQ(Run.IntStatus, 0) << Run.StrErr;
  EXPECT_EQ(Run.StrErr,
            "blendrows: theirs.dat now belongs to user 65534, who ran the tool, and to group 65534; its owner "
            "(user 0) and group (0) could not be kept\n");
  EXPECT_TRUE(ReadFile(Scratch.Work() / "theirs.dat") == StrMix) << "not replaced";
  struct stat After {};
  ASSERT_EQ(stat((Scratch.Work() / "theirs.dat").c_str(), &After), 0);
  EXPECT_EQ(After.st_uid, 65534u);
  EXPECT_EQ(After.st_mode & 07777, 0666u);
}

// A named pipe gets the whole result on every run, through one opening (a
// reader that opens the pipe once sees one whole file and the end).
TEST_F(DestinationToolTest, APipeGetsTheWholeResultOnEveryRun) {
  ASSERT_EQ(mkfifo((Scratch.Work() / "pipe").c_str(), 0600), 0);
  for (int NdxRun = 0; NdxRun < 3; ++NdxRun) {
    SCOPED_TRACE(NdxRun);
    const TRun Run = Scratch.Shell("cat pipe > got & " + STR_MIX + " pipe; IntStatus=$?; wait; exit $IntStatus");
    EXPECT_EQ(Run.IntStatus, 0) << Run.StrErr;
    EXPECT_EQ(ReadFile(Scratch.Work() / "got"), StrMix);
    EXPECT_TRUE(std::filesystem::is_fifo(Scratch.Work() / "pipe"));
  }
}

// The system calls of a run: each destination is opened once, by the one
// name that leads to it; a temporary file is created new (O_EXCL), written
// through its descriptor, never opened again, renamed within its folder, and
// the folder is flushed after the rename.
TEST_F(DestinationToolTest, EachDestinationIsOpenedOnceAndTheTemporaryNeverByName) {
  if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace cannot run here";
  ASSERT_EQ(mkfifo((Scratch.Work() / "pipe").c_str(), 0600), 0);
  WriteFile(Scratch.Work() / "old.dat", "old\n");
  std::filesystem::create_symlink("old.dat", Scratch.Work() / "link.dat");
  const struct {
    std::string StrDestination;
    std::string StrOpened;  // the one name opened; empty for a temporary file
  } DyaCases[] = {{"new.dat", ""}, {"old.dat", ""}, {"link.dat", ""}, {"pipe", "\"pipe\""}};
  for (const auto& Case : DyaCases) {
    SCOPED_TRACE(Case.StrDestination);
    // The leak checker of a sanitized build cannot run under a tracer.
    const std::string StrTraced =
        "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -o trace -e trace=open,openat,openat2,creat,"
        "rename,renameat,renameat2,fsync,fdatasync " + STR_MIX + " " + Case.StrDestination;
    const TRun Run = Scratch.Shell(Case.StrOpened.empty() ? StrTraced
                                                          : "cat pipe > got & " + StrTraced + " && wait");
    ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
    // Every line of the trace, and the openings of every name but the
    // classes' and the system's libraries'.
    std::vector<std::string> DyaTrace;
    std::vector<std::string> DyaOpens;
    std::istringstream Trace(ReadFile(Scratch.Work() / "trace"));
    for (std::string StrLine; std::getline(Trace, StrLine);) {
      DyaTrace.push_back(StrLine);
      if (StrLine.rfind("open", 0) == 0 && StrLine.find("\"/") == std::string::npos &&
          StrLine.find(" = -1 ") == std::string::npos &&
          StrLine.find("\"a.dat\", O_RDONLY") == std::string::npos &&
          StrLine.find("\"b.dat\", O_RDONLY") == std::string::npos) {
        DyaOpens.push_back(StrLine);
      }
    }
    std::filesystem::remove(Scratch.Work() / "trace");
    if (!Case.StrOpened.empty()) {
      ASSERT_EQ(DyaOpens.size(), 1u) << ::testing::PrintToString(DyaOpens);
      EXPECT_NE(DyaOpens[0].find(Case.StrOpened + ", O_WRONLY"), std::string::npos) << DyaOpens[0];
      EXPECT_EQ(ReadFile(Scratch.Work() / "got"), StrMix);
      continue;
    }
    const std::string StrTarget = Case.StrDestination == "new.dat" ? "new.dat" : "old.dat";
    EXPECT_EQ(ReadFile(Scratch.Work() / StrTarget), StrMix);
    EXPECT_TRUE(std::filesystem::is_symlink(Scratch.Work() / "link.dat"));
    // The folder, then the temporary file in it, and nothing else; the
    // rename within the folder, and the folder's flush right after it.
    ASSERT_EQ(DyaOpens.size(), 2u) << ::testing::PrintToString(DyaOpens);
    EXPECT_NE(DyaOpens[0].find("\".\", O_RDONLY|O_CLOEXEC|O_DIRECTORY) = "), std::string::npos) << DyaOpens[0];
    const std::string StrFolder = DyaOpens[0].substr(DyaOpens[0].rfind("= ") + 2);
    EXPECT_EQ(DyaOpens[1].rfind("openat(" + StrFolder + ", \"." + StrTarget + ".", 0), 0u) << DyaOpens[1];
    EXPECT_NE(DyaOpens[1].find("O_CREAT|O_EXCL"), std::string::npos) << DyaOpens[1];
    std::size_t NdxRename = DyaTrace.size();
    for (std::size_t NdxLine = 0; NdxLine < DyaTrace.size(); ++NdxLine) {
      if (DyaTrace[NdxLine].rfind("renameat2(" + StrFolder + ", \".", 0) == 0) NdxRename = NdxLine;
    }
    ASSERT_LT(NdxRename + 1, DyaTrace.size()) << "no rename within the folder, or no flush after it";
    // A new name is taken only where nothing is; an existing file's name is
    // exchanged, so that a failed rename can be undone.
    EXPECT_NE(DyaTrace[NdxRename].find(", " + StrFolder + ", \"" + StrTarget + "\", " +
                                       (Case.StrDestination == "new.dat" ? "RENAME_NOREPLACE" : "RENAME_EXCHANGE") +
                                       ") = 0"),
              std::string::npos)
        << DyaTrace[NdxRename];
    EXPECT_EQ(DyaTrace[NdxRename + 1].rfind("fsync(" + StrFolder + ")", 0), 0u) << DyaTrace[NdxRename + 1];
  }
}

// The temporary file exists from before the classes are read; a class that
// is a pipe with no writer yet holds the run there, with the temporary file
// made. Swapped for a link meanwhile, it does not become the destination,
// and the link's target is not written; an interrupt removes it.
TEST_F(DestinationToolTest, ATemporaryFileSwappedOrInterruptedLeavesEverythingAsItWas) {
  ASSERT_EQ(mkfifo((Scratch.Work() / "b.fifo").c_str(), 0600), 0);
  WriteFile(Scratch.Work() / "out.dat", "precious\n");
  WriteFile(Scratch.Work() / "victim.dat", "victim\n");
  const std::vector<std::string> DyaArgs = {"--seed", "3", "2", "a.dat", "b.fifo", "212", "357", "out.dat"};
  const std::vector<std::string> DyaBefore = Scratch.Listing();

  // Feeds b.dat into the pipe once the run opens it (waiting up to 20 s, and
  // never for a run that has ended): the run goes on.
  auto Feed = [&] {
    int IntPipe = -1;
    for (int NdxTry = 0; NdxTry < 2000 && IntPipe < 0; ++NdxTry) {
      IntPipe = open((Scratch.Work() / "b.fifo").c_str(), O_WRONLY | O_NONBLOCK);
      if (IntPipe < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(IntPipe, 0);
    fcntl(IntPipe, F_SETFL, fcntl(IntPipe, F_GETFL) & ~O_NONBLOCK);
    const std::string StrClass = ReadFile(Scratch.Work() / "b.dat");
    EXPECT_EQ(write(IntPipe, StrClass.data(), StrClass.size()), static_cast<ssize_t>(StrClass.size()));
    close(IntPipe);
  };

  {
    TStarted Started(Scratch, DyaArgs);
    ASSERT_GT(Started.Child(), 0);
    const std::string StrTemporary = AwaitTemporary();
    ASSERT_NE(StrTemporary, "");
    std::filesystem::remove(Scratch.Work() / StrTemporary);
    std::filesystem::create_symlink("victim.dat", Scratch.Work() / StrTemporary);
    Feed();
    const TRun Run = Started.Finish();
    EXPECT_EQ(Run.IntStatus, 1);
    EXPECT_EQ(Run.StrErr, "blendrows: cannot write out.dat: the temporary file " + StrTemporary +
                              " was replaced by another file while it was written\n");
    EXPECT_EQ(ReadFile(Scratch.Work() / "victim.dat"), "victim\n");
    EXPECT_EQ(ReadFile(Scratch.Work() / "out.dat"), "precious\n");
    EXPECT_FALSE(std::filesystem::is_symlink(Scratch.Work() / "out.dat"));
    std::filesystem::remove(Scratch.Work() / StrTemporary);  // the swapped-in link is not the tool's to remove
  }

  for (const int IntSignal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(IntSignal);
    TStarted Started(Scratch, DyaArgs);
    ASSERT_GT(Started.Child(), 0);
    ASSERT_NE(AwaitTemporary(), "");
    ASSERT_EQ(kill(Started.Child(), IntSignal), 0);
    const TRun Run = Started.Finish();
    EXPECT_EQ(Run.IntSignal, IntSignal);
    EXPECT_EQ(Scratch.Listing(), DyaBefore);
    EXPECT_EQ(ReadFile(Scratch.Work() / "out.dat"), "precious\n");
  }

  // Left alone, the same run replaces the destination.
  TStarted Started(Scratch, DyaArgs);
  ASSERT_GT(Started.Child(), 0);
  ASSERT_NE(AwaitTemporary(), "");
  Feed();
  const TRun Run = Started.Finish();
  EXPECT_EQ(Run.IntStatus, 0) << Run.StrErr;
  EXPECT_EQ(ReadFile(Scratch.Work() / "out.dat"), StrMix);
  EXPECT_EQ(Scratch.Listing(), DyaBefore);
}

}  // namespace
