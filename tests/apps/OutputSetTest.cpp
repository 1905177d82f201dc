// The destinations of one run replaced together or not at all, in-process:
// what a failure on the way (making a later destination, writing, the
// commit itself) or an interrupt leaves, the refusals, parked outputs, the
// folder of names known later, and standard output by any of its names.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "apps/source/Data/shared/OutputSet.h"
#include "tests/apps/ToolRun.h"

namespace {

using toolrun::ReadFile;
using toolrun::TScratch;
using toolrun::WriteFile;

namespace fs = std::filesystem;

// Every name below PthFolder (folders too, as "name/"), relative to it,
// sorted, with each regular file's content: the whole state a run may
// change.
std::map<std::string, std::string> StateOf(const fs::path& PthFolder) {
  std::map<std::string, std::string> MapState;
  for (const auto& Entry : fs::recursive_directory_iterator(PthFolder)) {
    const std::string StrName = Entry.path().lexically_relative(PthFolder).string();
    if (Entry.is_symlink()) {
      MapState[StrName] = "-> " + fs::read_symlink(Entry.path()).string();
    } else if (Entry.is_directory()) {
      MapState[StrName + "/"] = "";
    } else if (Entry.is_regular_file()) {
      MapState[StrName] = ReadFile(Entry.path());
    } else {
      MapState[StrName] = "(neither a file nor a folder)";  // never opened: a named pipe would block
    }
  }
  return MapState;
}

// The inode of PthFile, to tell a file put back from a copy.
ino_t InodeOf(const fs::path& PthFile) {
  struct stat Status {};
  return stat(PthFile.c_str(), &Status) == 0 ? Status.st_ino : 0;
}

// Writes StrText to output NdxOutput of Set.
void Put(TOutputSet& Set, int NdxOutput, const std::string& StrText) {
  ASSERT_GE(NdxOutput, 0);
  ASSERT_EQ(Set.Output(NdxOutput).Write(StrText.data(), static_cast<int>(StrText.size())), 0);
}

// What ReportFailure writes.
std::string ReportOf(const TOutputSet& Set) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Set.ReportFailure(), 1);
  return ::testing::internal::GetCapturedStderr();
}

// The descriptors the process holds open.
int OpenDescriptors() {
  return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

class OutputSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(Work() / "real");
    WriteFile(Work() / "a.dat", "old a\n");
    WriteFile(Work() / "real" / "b.dat", "old b\n");
    fs::create_symlink("real/b.dat", Work() / "b.link");
  }

  fs::path Work() const { return Scratch.Work(); }
  std::string In(const std::string& StrName) const { return (Work() / StrName).string(); }

  TScratch Scratch;
};

// Nothing is replaced until Commit, then everything is, links kept; a set
// that ends without Commit leaves everything as it was.
TEST_F(OutputSetTest, CommitReplacesEveryDestinationAtOnceAndNothingBefore) {
  const auto MapBefore = StateOf(Work());
  for (const bool BlnCommit : {false, true}) {
    SCOPED_TRACE(BlnCommit ? "committed" : "destroyed");
    TOutputSet Set("dataset");
    const int NdxA = Set.Add(In("a.dat").c_str());
    const int NdxB = Set.Add(In("b.link").c_str());
    const int NdxNew = Set.Add(In("real/new.dat").c_str());
    Put(Set, NdxA, "new a\n");
    Put(Set, NdxB, "new b\n");
    ASSERT_TRUE(Set.Park(NdxB));
    ASSERT_TRUE(Set.Park(NdxB));  // twice: nothing more
    Put(Set, NdxNew, "new\n");
    EXPECT_EQ(ReadFile(Work() / "a.dat"), "old a\n");
    EXPECT_EQ(ReadFile(Work() / "real" / "b.dat"), "old b\n");
    EXPECT_FALSE(fs::exists(Work() / "real" / "new.dat"));
    EXPECT_EQ(StateOf(Work()).size(), MapBefore.size() + 3);  // the three temporary files
    if (!BlnCommit) {
      // A parked output takes no more content.
      EXPECT_EQ(Set.Output(NdxB).Write("x", 1), EBADF);
      continue;
    }
    ASSERT_TRUE(Set.Commit()) << ReportOf(Set);
    EXPECT_TRUE(Set.Commit());
    auto MapAfter = MapBefore;
    MapAfter["a.dat"] = "new a\n";
    MapAfter["real/b.dat"] = "new b\n";
    MapAfter["real/new.dat"] = "new\n";
    EXPECT_EQ(StateOf(Work()), MapAfter);
  }
}

// A destination that cannot be made spends the set: the ones added before
// are left as they were, without their temporary files, and nothing more is
// added or committed.
TEST_F(OutputSetTest, ALaterDestinationThatCannotBeMadeLeavesTheEarlierOnesUntouched) {
  fs::create_directory(Work() / "full");
  WriteFile(Work() / "full" / "keep.dat", "keep\n");
  const struct {
    std::string StrLater;
    std::string StrReason;
  } DyaCases[] = {
      {In("nowhere/c.dat"), "No such file or directory"},
      {In("real"), "Is a directory"},
      {In("a.dat/c.dat"), "Not a directory"},
      {"", "No such file or directory"},
  };
  const auto MapBefore = StateOf(Work());
  for (const auto& Case : DyaCases) {
    SCOPED_TRACE(Case.StrLater);
    TOutputSet Set("dataset");
    ASSERT_GE(Set.Add(In("a.dat").c_str()), 0);
    ASSERT_GE(Set.Add(In("real/new.dat").c_str()), 0);
    Put(Set, 0, "new a\n");
    ASSERT_TRUE(Set.Park(0));
    EXPECT_EQ(Set.Add(Case.StrLater.c_str()), -1);
    EXPECT_TRUE(Set.Failed());
    EXPECT_EQ(StateOf(Work()), MapBefore);
    EXPECT_EQ(Set.Add(In("d.dat").c_str()), -1);
    EXPECT_FALSE(Set.Commit());
    EXPECT_EQ(ReportOf(Set), "dataset: cannot create " + Case.StrLater + ": " + Case.StrReason + "\n");
    EXPECT_EQ(StateOf(Work()), MapBefore);
  }

  // The same for a name that the folder cannot take.
  TOutputSet Set("dataset");
  ASSERT_GE(Set.Add(In("a.dat").c_str()), 0);
  const int NdxFolder = Set.AddFolder(In("full").c_str());
  ASSERT_GE(NdxFolder, 0);
  ASSERT_GE(Set.AddInFolder(NdxFolder, "c.dat"), 0);
  EXPECT_EQ(Set.AddInFolder(NdxFolder, "../escape.dat"), -1);
  EXPECT_EQ(ReportOf(Set), "dataset: cannot create " + In("full") + "/../escape.dat: Invalid argument\n");
  EXPECT_EQ(StateOf(Work()), MapBefore);
}

// Whatever fails at Commit replaces none of the destinations: a write that
// failed (a file-size limit), a temporary file swapped for another file, a
// rename refused after the one before it succeeded (which is undone: the
// old file is back, the same file as before).
TEST_F(OutputSetTest, AFailureAtCommitReplacesNone) {
  const auto MapBefore = StateOf(Work());
  const ino_t IntInodeA = InodeOf(Work() / "a.dat");

  {
    // The limit is the process's, so a child takes it.
    const pid_t IntChild = fork();
    if (IntChild == 0) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit Limit{100, 100};
      setrlimit(RLIMIT_FSIZE, &Limit);
      TOutputSet Set("dataset");
      const int NdxA = Set.Add(In("a.dat").c_str());
      const int NdxB = Set.Add(In("b.link").c_str());
      if (NdxA < 0 || NdxB < 0 || Set.Output(NdxA).Write("new a\n", 6) != 0) _exit(10);
      const std::string StrLarge(1000, 'x');
      if (Set.Output(NdxB).Write(StrLarge.data(), 1000) != EFBIG) _exit(11);
      // Commit does not take what the caller failed to write.
      if (Set.Commit()) _exit(12);
      ::testing::internal::CaptureStderr();
      Set.ReportFailure();
      _exit(::testing::internal::GetCapturedStderr() == "dataset: cannot write " + In("b.link") + ": File too large\n"
                ? 0
                : 13);
    }
    ASSERT_GT(IntChild, 0);
    int IntWait = 0;
    ASSERT_EQ(waitpid(IntChild, &IntWait, 0), IntChild);
    EXPECT_TRUE(WIFEXITED(IntWait) && WEXITSTATUS(IntWait) == 0) << IntWait;
    EXPECT_EQ(StateOf(Work()), MapBefore);
  }

  {
    TOutputSet Set("dataset");
    const int NdxA = Set.Add(In("a.dat").c_str());
    const int NdxB = Set.Add(In("b.link").c_str());
    Put(Set, NdxA, "new a\n");
    Put(Set, NdxB, "new b\n");
    ASSERT_TRUE(Set.Park(NdxA));
    const std::string StrTemporary = Set.Output(NdxB).TemporaryName();
    fs::remove(StrTemporary);
    WriteFile(StrTemporary, "not ours\n");
    EXPECT_FALSE(Set.Commit());
    // The words blendrows has always had for it.
    EXPECT_EQ(ReportOf(Set), "dataset: cannot write " + In("b.link") + ": the temporary file " + StrTemporary +
                                 " was replaced by another file while it was written\n");
    EXPECT_EQ(ReadFile(StrTemporary), "not ours\n");  // not the set's to remove
    fs::remove(StrTemporary);
    EXPECT_EQ(StateOf(Work()), MapBefore);
  }

  {
    TOutputSet Set("dataset");
    const int NdxA = Set.Add(In("a.dat").c_str());
    const int NdxNew = Set.Add(In("real/new.dat").c_str());
    Put(Set, NdxA, "new a\n");
    Put(Set, NdxNew, "new\n");
    // A folder where the new file is to go: the rename of a.dat is done
    // before the new file's fails.
    fs::create_directory(Work() / "real" / "new.dat");
    WriteFile(Work() / "real" / "new.dat" / "inside", "inside\n");
    EXPECT_FALSE(Set.Commit());
    EXPECT_EQ(ReportOf(Set), "dataset: cannot write " + In("real/new.dat") + ": Is a directory\n");
    fs::remove_all(Work() / "real" / "new.dat");
    EXPECT_EQ(StateOf(Work()), MapBefore);
    EXPECT_EQ(InodeOf(Work() / "a.dat"), IntInodeA);
  }
}

// Two destinations that are one file: the same existing file however it is
// named (links, other spellings), or the same new name in the same folder,
// are refused before anything is made, naming both; devices may take any
// number.
TEST_F(OutputSetTest, TwoDestinationsThatAreOneFileAreRefusedNamingBoth) {
  fs::create_symlink("real/new.dat", Work() / "dangling.link");
  const std::pair<std::string, std::string> DyaSame[] = {
      {"a.dat", "a.dat"},
      {"a.dat", "./a.dat"},
      {"real/b.dat", "b.link"},
      {"b.link", "real/../real/b.dat"},
      {"real/new.dat", "dangling.link"},
      {"real/new.dat", "real//new.dat"},
  };
  const auto MapBefore = StateOf(Work());
  for (const auto& [StrFirst, StrSecond] : DyaSame) {
    SCOPED_TRACE(StrFirst + " " + StrSecond);
    TOutputSet Set("dataset");
    ASSERT_GE(Set.Add(In(StrFirst).c_str()), 0);
    ASSERT_GE(Set.Add(In("real/other.dat").c_str()), 0);
    EXPECT_EQ(Set.Add(In(StrSecond).c_str()), -1);
    EXPECT_EQ(ReportOf(Set), "dataset: the destinations " + In(StrFirst) + " and " + In(StrSecond) +
                                 " are the same file; each destination needs a file of its own\n");
    EXPECT_EQ(StateOf(Work()), MapBefore);
  }

  // A name in a folder of names known later, against a destination named
  // on the command line.
  TOutputSet Set("dataset");
  ASSERT_GE(Set.Add(In("real/new.dat").c_str()), 0);
  const int NdxFolder = Set.AddFolder(In("real").c_str());
  ASSERT_GE(Set.AddInFolder(NdxFolder, "c.dat"), 0);
  EXPECT_EQ(Set.AddInFolder(NdxFolder, "new.dat"), -1);
  EXPECT_EQ(ReportOf(Set), "dataset: the destinations " + In("real/new.dat") + " and " + In("real") +
                               "/new.dat are the same file; each destination needs a file of its own\n");
  EXPECT_EQ(StateOf(Work()), MapBefore);

  TOutputSet Devices("dataset");
  EXPECT_GE(Devices.Add("/dev/null"), 0);
  EXPECT_GE(Devices.Add("/dev/null"), 0);
  EXPECT_TRUE(Devices.Commit());
}

// A destination that is one of the inputs, however it is named (a link, a
// descriptor's name, a file of the folder of names known later), is refused
// before anything is made, in the words the tool gives; an input that is a
// pipe is never in the way.
TEST_F(OutputSetTest, ADestinationThatIsAnInputIsRefused) {
  const int IntInput = open(In("real/b.dat").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(IntInput, 0);
  const int IntWriting = open(In("real/b.dat").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(IntWriting, 0);
  int DyaIntPipe[2];
  ASSERT_EQ(pipe(DyaIntPipe), 0);
  const std::string StrDescriptor = "/dev/fd/" + std::to_string(IntWriting);
  const auto MapBefore = StateOf(Work());
  for (const std::string& StrDestination : {In("real/b.dat"), In("b.link"), StrDescriptor}) {
    SCOPED_TRACE(StrDestination);
    TOutputSet Set("blendrows", "the mix");
    ASSERT_TRUE(Set.AddInput(DyaIntPipe[0], "the file of class 1 (-)"));
    ASSERT_TRUE(Set.AddInput(IntInput, "the file of class 2 (real/b.dat)"));
    ASSERT_GE(Set.Add(In("a.dat").c_str()), 0);
    EXPECT_EQ(Set.Add(StrDestination.c_str()), -1);
    EXPECT_EQ(ReportOf(Set), "blendrows: the destination " + StrDestination +
                                 " is the file of class 2 (real/b.dat); the mix would replace it: name another "
                                 "destination\n");
    EXPECT_EQ(StateOf(Work()), MapBefore);
  }

  TOutputSet Set("dataset");
  ASSERT_TRUE(Set.AddInput(IntInput, "the file read (b.dat)"));
  const int NdxFolder = Set.AddFolder(In("real").c_str());
  ASSERT_GE(Set.AddInFolder(NdxFolder, "a.dat"), 0);
  EXPECT_EQ(Set.AddInFolder(NdxFolder, "b.dat"), -1);
  EXPECT_EQ(ReportOf(Set), "dataset: the destination " + In("real") +
                               "/b.dat is the file read (b.dat); the run would replace it: name another destination\n");
  EXPECT_EQ(StateOf(Work()), MapBefore);
  EXPECT_FALSE(Set.AddInput(987, "closed"));
  close(IntInput);
  close(IntWriting);
  close(DyaIntPipe[0]);
  close(DyaIntPipe[1]);
}

// Standard output by any of its names, and any destination written to the
// file standard output writes, is known as such; other files are not.
TEST_F(OutputSetTest, StandardOutputIsKnownByAnyOfItsNames) {
  fs::create_symlink("/dev/stdout", Work() / "out.link");
  for (const std::string& StrName : {std::string("-"), std::string("/dev/stdout"), std::string("/dev/fd/1"),
                                     std::string("/proc/self/fd/1"), In("out.link")}) {
    SCOPED_TRACE(StrName);
    TOutputSet Set("dataset");
    ASSERT_GE(Set.Add(In("a.dat").c_str()), 0);
    EXPECT_FALSE(Set.WritesStandardOutput());
    ASSERT_GE(Set.Add(StrName.c_str()), 0);
    EXPECT_TRUE(Set.WritesStandardOutput());
  }
  // Another descriptor on standard output's file.
  const int IntCopy = dup(STDOUT_FILENO);
  ASSERT_GE(IntCopy, 0);
  TOutputSet Set("dataset");
  ASSERT_GE(Set.Add(("/dev/fd/" + std::to_string(IntCopy)).c_str()), 0);
  EXPECT_TRUE(Set.WritesStandardOutput());
  Set.Discard();
  close(IntCopy);
}

// The folder of names known only later is made where it is missing (and
// removed again, with what it holds of the set's, when the run fails), its
// files made within it as opened: a link there is replaced, not followed.
TEST_F(OutputSetTest, AFolderOfNamesKnownLaterIsMadeAndRemovedAgainOnFailure) {
  fs::create_directory(Work() / "classes");
  WriteFile(Work() / "classes" / "y.dat", "old y\n");
  for (const std::string& StrFolder : {std::string("made/classes/"), std::string("classes")}) {
    SCOPED_TRACE(StrFolder);
    const auto MapBefore = StateOf(Work());
    for (const bool BlnCommit : {false, true}) {
      TOutputSet Set("dataset");
      const int NdxFolder = Set.AddFolder(In(StrFolder).c_str());
      ASSERT_GE(NdxFolder, 0) << ReportOf(Set);
      EXPECT_TRUE(fs::is_directory(Work() / StrFolder));
      for (const char* StrName : {"x.dat", "y.dat", "z.dat"}) {
        const int NdxOutput = Set.AddInFolder(NdxFolder, StrName);
        Put(Set, NdxOutput, std::string("new ") + StrName + "\n");
        ASSERT_TRUE(Set.Park(NdxOutput));
      }
      if (!BlnCommit) {
        Set.Discard();
        EXPECT_EQ(StateOf(Work()), MapBefore);
        continue;
      }
      ASSERT_TRUE(Set.Commit()) << ReportOf(Set);
      EXPECT_EQ(ReadFile(Work() / StrFolder / "x.dat"), "new x.dat\n");
      EXPECT_EQ(ReadFile(Work() / StrFolder / "y.dat"), "new y.dat\n");
      EXPECT_EQ(ReadFile(Work() / StrFolder / "z.dat"), "new z.dat\n");
    }
  }
  EXPECT_EQ(StateOf(Work() / "made" / "classes").size(), 3u);

  // A folder that was made is removed only while it holds nothing but the
  // set's files: what someone else put there stays, and so does the folder.
  {
    TOutputSet Set("dataset");
    const int NdxFolder = Set.AddFolder(In("new/classes").c_str());
    ASSERT_GE(Set.AddInFolder(NdxFolder, "a.dat"), 0);
    WriteFile(Work() / "new" / "classes" / "theirs.dat", "theirs\n");
  }
  EXPECT_EQ(StateOf(Work() / "new"),
            (std::map<std::string, std::string>{{"classes/", ""}, {"classes/theirs.dat", "theirs\n"}}));

  TOutputSet Set("dataset");
  EXPECT_EQ(Set.AddFolder(In("a.dat/classes").c_str()), -1);
  EXPECT_EQ(ReportOf(Set), "dataset: cannot create the folder " + In("a.dat/classes") + ": Not a directory\n");
}

// A name in a folder, as the data gives it, is made only as a regular file
// of the folder: whatever else stands under it, or takes it before the
// commit, is refused with its name and left as it is, and nothing outside
// the folder changes. The folder itself may be a link the user named; one
// that leads nowhere is refused.
TEST_F(OutputSetTest, ANameInAFolderReplacesOnlyARegularFile) {
  fs::create_directory(Work() / "classes");
  fs::create_symlink("classes", Work() / "classes.link");
  fs::create_symlink("nowhere", Work() / "dangling");
  WriteFile(Work() / "linked.dat", "linked\n");
  WriteFile(Work() / "classes" / "old.dat", "old\n");
  const fs::path PthPlanted = Work() / "classes" / "x.dat";
  const struct {
    const char* StrName;
    std::function<void()> FunPlant;
    std::string StrReason;  // what follows "dataset: cannot replace classes.link/x.dat: "
    bool BlnOnlyBefore;     // only refused where it is found when the name is added
  } Cases[] = {
      {"a link out", [&] { fs::create_symlink("../a.dat", PthPlanted); },
       "it is a symbolic link (to ../a.dat), not a regular file", false},
      {"a dangling link", [&] { fs::create_symlink("../made.dat", PthPlanted); },
       "it is a symbolic link (to ../made.dat), not a regular file", false},
      {"a link to standard output", [&] { fs::create_symlink("/proc/self/fd/1", PthPlanted); },
       "it is a symbolic link (to /proc/self/fd/1), not a regular file", false},
      {"a named pipe", [&] { ASSERT_EQ(mkfifo(PthPlanted.c_str(), 0644), 0); },
       "it is a named pipe, not a regular file", false},
      {"a folder", [&] { fs::create_directory(PthPlanted); }, "it is a folder, not a regular file", true},
      {"a socket",
       [&] {
         // Bound through the folder's descriptor: a socket's path is short.
         const int IntFolder = open((Work() / "classes").c_str(), O_RDONLY | O_DIRECTORY);
         const int IntSocket = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un Address{};
         Address.sun_family = AF_UNIX;
         std::snprintf(Address.sun_path, sizeof Address.sun_path, "/proc/self/fd/%d/x.dat", IntFolder);
         ASSERT_EQ(bind(IntSocket, reinterpret_cast<sockaddr*>(&Address), sizeof Address), 0) << std::strerror(errno);
         close(IntSocket);
         close(IntFolder);
       },
       "it is a socket, not a regular file", false},
      {"a file of two names", [&] { fs::create_hard_link(Work() / "linked.dat", PthPlanted); },
       "the file has 2 names (hard links)", true},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.StrName);
    for (const bool BlnBefore : {true, false}) {
      if (!BlnBefore && Case.BlnOnlyBefore) continue;
      SCOPED_TRACE(BlnBefore ? "there before" : "put there before the commit");
      if (BlnBefore) Case.FunPlant();
      auto MapBefore = StateOf(Work());
      TOutputSet Set("dataset");
      const int NdxFolder = Set.AddFolder(In("classes.link").c_str());
      ASSERT_GE(NdxFolder, 0);
      const int NdxOld = Set.AddInFolder(NdxFolder, "old.dat");
      Put(Set, NdxOld, "new old\n");
      ASSERT_TRUE(Set.Park(NdxOld));
      const int NdxOutput = Set.AddInFolder(NdxFolder, "x.dat");
      if (BlnBefore) {
        EXPECT_EQ(NdxOutput, -1);
      } else {
        Put(Set, NdxOutput, "new x\n");
        Case.FunPlant();
        EXPECT_FALSE(Set.Commit());
      }
      const std::string StrReport = ReportOf(Set);
      EXPECT_EQ(StrReport.rfind("dataset: cannot replace " + In("classes.link/x.dat") + ": " + Case.StrReason, 0), 0u)
          << StrReport;
      // Nothing changed but what was planted, which is left as it is.
      auto MapAfter = StateOf(Work());
      EXPECT_TRUE(MapAfter.count("classes/x.dat") + MapAfter.count("classes/x.dat/") == 1);
      for (auto* PtrMap : {&MapBefore, &MapAfter}) {
        PtrMap->erase("classes/x.dat");
        PtrMap->erase("classes/x.dat/");
      }
      EXPECT_EQ(MapAfter, MapBefore);
      fs::remove(PthPlanted);
    }
  }
  // A regular file of the name is replaced, through a folder named by a link.
  {
    TOutputSet Set("dataset");
    const int NdxOutput = Set.AddInFolder(Set.AddFolder(In("classes.link").c_str()), "old.dat");
    Put(Set, NdxOutput, "new old\n");
    ASSERT_TRUE(Set.Park(NdxOutput));
    ASSERT_TRUE(Set.Commit()) << ReportOf(Set);
    EXPECT_EQ(ReadFile(Work() / "classes" / "old.dat"), "new old\n");
  }
  TOutputSet Set("dataset");
  EXPECT_EQ(Set.AddFolder(In("dangling").c_str()), -1);
  EXPECT_EQ(ReportOf(Set), "dataset: cannot create the folder " + In("dangling") + ": '" + In("dangling") +
                               "' is a symbolic link to 'nowhere', which names nothing; make the folder it names, "
                               "or name another\n");
  EXPECT_FALSE(fs::exists(Work() / "nowhere"));
}

// A temporary file, or its whole folder, removed during the run is told as
// such at the commit, and nothing is replaced.
TEST_F(OutputSetTest, ATemporaryFileOrFolderRemovedMeanwhileIsToldAsSuch) {
  {
    TOutputSet Set("dataset");
    const int NdxA = Set.Add(In("a.dat").c_str());
    Put(Set, NdxA, "new a\n");
    const std::string StrTemporary = Set.Output(NdxA).TemporaryName();
    fs::remove(StrTemporary);
    EXPECT_FALSE(Set.Commit());
    EXPECT_EQ(ReportOf(Set), "dataset: cannot write " + In("a.dat") + ": the temporary file " + StrTemporary +
                                 " was removed while it was written\n");
    EXPECT_EQ(ReadFile(Work() / "a.dat"), "old a\n");
  }
  TOutputSet Set("dataset");
  const int NdxFolder = Set.AddFolder(In("classes").c_str());
  const int NdxOutput = Set.AddInFolder(NdxFolder, "x.dat");
  Put(Set, NdxOutput, "new x\n");
  ASSERT_TRUE(Set.Park(NdxOutput));
  fs::remove_all(Work() / "classes");
  EXPECT_FALSE(Set.Commit());
  EXPECT_EQ(ReportOf(Set), "dataset: cannot write " + In("classes/x.dat") + ": its folder " + In("classes") +
                               " was removed while the file was written\n");
  EXPECT_FALSE(fs::exists(Work() / "classes"));
}

// Many destinations, each added, written and parked in turn, hold a few
// dozen descriptors at most, and are all committed.
TEST_F(OutputSetTest, ParkedOutputsHoldFewDescriptors) {
  constexpr int NDX_FILES = 600;
  const int NdxOpenBefore = OpenDescriptors();
  TOutputSet Set("dataset");
  const int NdxFolder = Set.AddFolder(In("classes").c_str());
  ASSERT_GE(NdxFolder, 0);
  int NdxMostOpen = 0;
  for (int NdxFile = 0; NdxFile < NDX_FILES; ++NdxFile) {
    const int NdxOutput = Set.AddInFolder(NdxFolder, ("c" + std::to_string(NdxFile) + ".dat").c_str());
    Put(Set, NdxOutput, std::to_string(NdxFile) + "\n");
    ASSERT_TRUE(Set.Park(NdxOutput));
    NdxMostOpen = std::max(NdxMostOpen, OpenDescriptors() - NdxOpenBefore);
  }
  EXPECT_LE(NdxMostOpen, 40);
  ASSERT_TRUE(Set.Commit()) << ReportOf(Set);
  EXPECT_EQ(OpenDescriptors(), NdxOpenBefore);
  const auto MapAfter = StateOf(Work() / "classes");
  ASSERT_EQ(MapAfter.size(), static_cast<std::size_t>(NDX_FILES));  // and no temporary file
  for (int NdxFile = 0; NdxFile < NDX_FILES; NdxFile += 97) {
    EXPECT_EQ(MapAfter.at("c" + std::to_string(NdxFile) + ".dat"), std::to_string(NdxFile) + "\n");
  }
}

// An interrupt in the middle of a run (SIGTERM to a process holding a set
// of written, parked and new destinations, and a folder it made) removes
// every temporary file and the folder made, and the process ends by the
// signal: every destination is as it was.
TEST_F(OutputSetTest, AnInterruptLeavesEveryDestinationAsItWas) {
  const auto MapBefore = StateOf(Work());
  for (const int IntSignal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(IntSignal);
    int DyaIntReady[2];
    ASSERT_EQ(pipe(DyaIntReady), 0);
    const pid_t IntChild = fork();
    if (IntChild == 0) {
      close(DyaIntReady[0]);
      TSafeOutput::RemoveOnInterrupt();
      TOutputSet Set("dataset");
      const int NdxA = Set.Add(In("a.dat").c_str());
      const int NdxB = Set.Add(In("b.link").c_str());
      const int NdxFolder = Set.AddFolder(In("made/classes").c_str());
      if (NdxA < 0 || NdxB < 0 || NdxFolder < 0) _exit(10);
      if (Set.Output(NdxA).Write("new a\n", 6) != 0 || !Set.Park(NdxA)) _exit(11);
      for (const char* StrName : {"x.dat", "y.dat"}) {
        const int NdxOutput = Set.AddInFolder(NdxFolder, StrName);
        if (NdxOutput < 0 || Set.Output(NdxOutput).Write("new\n", 4) != 0 || !Set.Park(NdxOutput)) _exit(12);
      }
      if (Set.AddInFolder(NdxFolder, "in-progress.dat") < 0) _exit(13);
      if (write(DyaIntReady[1], "r", 1) != 1) _exit(14);
      for (;;) pause();
    }
    ASSERT_GT(IntChild, 0);
    close(DyaIntReady[1]);
    char ChrReady = 0;
    const bool BlnReady = read(DyaIntReady[0], &ChrReady, 1) == 1;
    close(DyaIntReady[0]);
    if (BlnReady) {
      EXPECT_EQ(StateOf(Work()).size(), MapBefore.size() + 2 + 2 + 3);  // two folders, two and three temporary files
      kill(IntChild, IntSignal);
    }
    int IntWait = 0;
    ASSERT_EQ(waitpid(IntChild, &IntWait, 0), IntChild);
    ASSERT_TRUE(BlnReady) << "the child ended early with " << IntWait;
    EXPECT_TRUE(WIFSIGNALED(IntWait) && WTERMSIG(IntWait) == IntSignal) << IntWait;
    EXPECT_EQ(StateOf(Work()), MapBefore);
  }
}

}  // namespace
