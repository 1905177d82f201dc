// The tool's all-or-nothing destination, in-process: where the temporary
// file is made, what Commit, Discard and the destructor leave, and the
// destinations that are not replaced. A run of the tool shows only the end
// of each of these.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "apps/source/Data/shared/Messages.h"
#include "apps/source/Data/shared/SafeOutput.h"
#include "tests/apps/ToolRun.h"

namespace {

using toolrun::ReadFile;
using toolrun::TScratch;
using toolrun::WriteFile;

// The names in a folder, sorted.
std::vector<std::string> NamesIn(const std::filesystem::path& PthFolder) {
  std::vector<std::string> DyaNames;
  for (const auto& Entry : std::filesystem::directory_iterator(PthFolder)) {
    DyaNames.push_back(Entry.path().filename().string());
  }
  std::sort(DyaNames.begin(), DyaNames.end());
  return DyaNames;
}

class SafeOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(Scratch.Work() / "real");
    WriteFile(Scratch.Work() / "real" / "old.dat", "old\n");
    std::filesystem::create_symlink("real/old.dat", Scratch.Work() / "link.dat");
  }

  TScratch Scratch;
};

// The temporary file stands beside the file it replaces (so the rename stays
// within one file system: beside the file a link points to, not beside the
// link), the destination is untouched until Commit, and Commit leaves only
// the destination, holding what was written.
TEST_F(SafeOutputTest, CommitRenamesATemporaryFileBesideTheFileReplaced) {
  const std::string StrLong(250, 'n');  // a name near the limit still leaves room for the suffix
  struct TCase {
    std::string StrDestination;  // relative to the work folder
    std::string StrReplaced;     // the file that gets the content
  };
  const TCase DyaCases[] = {
      {"new.dat", "new.dat"},
      {"real/old.dat", "real/old.dat"},
      {"link.dat", "real/old.dat"},
      {StrLong, StrLong},
  };
  for (const TCase& Case : DyaCases) {
    SCOPED_TRACE(Case.StrDestination.substr(0, 20));
    const std::filesystem::path PthDestination = Scratch.Work() / Case.StrDestination;
    const std::filesystem::path PthReplaced = Scratch.Work() / Case.StrReplaced;
    const bool BlnExisted = std::filesystem::exists(PthReplaced);
    const std::string StrBefore = BlnExisted ? ReadFile(PthReplaced) : "";
    const std::vector<std::string> DyaNamesBefore = NamesIn(PthReplaced.parent_path());

    TSafeOutput Output;
    ASSERT_TRUE(Output.Create(PthDestination.c_str())) << std::strerror(Output.MbrIntReason);
    const std::filesystem::path PthWrite = Output.TemporaryName();
    EXPECT_TRUE(std::filesystem::equivalent(PthWrite.parent_path(), PthReplaced.parent_path())) << PthWrite;
    EXPECT_EQ(PthWrite.filename().string().rfind("." + PthReplaced.filename().string().substr(0, 128) + ".", 0), 0u)
        << PthWrite;
    ASSERT_EQ(Output.Write("new\n", 4), 0);
    EXPECT_EQ(std::filesystem::exists(PthReplaced), BlnExisted);
    if (BlnExisted) {
      EXPECT_EQ(ReadFile(PthReplaced), StrBefore);
    }

    ASSERT_TRUE(Output.Commit()) << std::strerror(Output.MbrIntReason);
    EXPECT_EQ(ReadFile(PthReplaced), "new\n");
    EXPECT_FALSE(std::filesystem::exists(PthWrite));
    std::vector<std::string> DyaNamesAfter = DyaNamesBefore;
    if (!BlnExisted) DyaNamesAfter.push_back(PthReplaced.filename().string());
    std::sort(DyaNamesAfter.begin(), DyaNamesAfter.end());
    EXPECT_EQ(NamesIn(PthReplaced.parent_path()), DyaNamesAfter);
  }
  EXPECT_TRUE(std::filesystem::is_symlink(Scratch.Work() / "link.dat"));
}

// Whatever ends the output before Commit leaves the destination as it was and
// no temporary file; a Commit after Discard has nothing left to rename.
TEST_F(SafeOutputTest, DiscardAndTheDestructorRemoveTheTemporaryFile) {
  const std::filesystem::path PthDestination = Scratch.Work() / "real" / "old.dat";
  const std::vector<std::string> DyaNamesBefore = NamesIn(Scratch.Work() / "real");
  {
    TSafeOutput Output;
    ASSERT_TRUE(Output.Create(PthDestination.c_str()));
    ASSERT_EQ(Output.Write("partial", 7), 0);
  }
  EXPECT_EQ(NamesIn(Scratch.Work() / "real"), DyaNamesBefore);

  TSafeOutput Output;
  ASSERT_TRUE(Output.Create(PthDestination.c_str()));
  ASSERT_EQ(Output.Write("partial", 7), 0);
  Output.Discard();
  EXPECT_EQ(NamesIn(Scratch.Work() / "real"), DyaNamesBefore);
  EXPECT_FALSE(Output.Commit());
  EXPECT_EQ(Output.MbrIntReason, EBADF);
  EXPECT_EQ(ReadFile(PthDestination), "old\n");
}

// A folder cannot be replaced by a file, nor a file made in a folder that is
// not there; a device is written where it is, and nothing is made beside it.
TEST_F(SafeOutputTest, RefusesFoldersAndWritesDevicesInPlace) {
  std::filesystem::create_symlink("loop.dat", Scratch.Work() / "loop.dat");
  const std::pair<std::string, int> DyaRefused[] = {
      {"real", EISDIR},          {"nowhere/out.dat", ENOENT},         {"real/old.dat/out.dat", ENOTDIR},
      {"new/", EISDIR},          {std::string(300, 'n'), ENAMETOOLONG}, {"loop.dat", ELOOP},
  };
  for (const auto& [StrDestination, IntReason] : DyaRefused) {
    SCOPED_TRACE(StrDestination);
    const std::vector<std::string> DyaNamesBefore = NamesIn(Scratch.Work());
    TSafeOutput Output;
    EXPECT_FALSE(Output.Create((Scratch.Work() / StrDestination).c_str()));
    EXPECT_EQ(Output.MbrIntReason, IntReason);
    EXPECT_EQ(NamesIn(Scratch.Work()), DyaNamesBefore);
    EXPECT_EQ(NamesIn(Scratch.Work() / "real"), std::vector<std::string>{"old.dat"});
  }
  EXPECT_FALSE(TSafeOutput().Create(""));

  TSafeOutput Output;
  ASSERT_TRUE(Output.Create("/dev/null"));
  EXPECT_STREQ(Output.TemporaryName(), "");
  EXPECT_EQ(Output.Write("gone\n", 5), 0);
  EXPECT_TRUE(Output.Commit());
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

  // A write that the destination refuses gives the system's reason, and so
  // does one after Discard.
  if (std::filesystem::exists("/dev/full")) {
    TSafeOutput Full;
    ASSERT_TRUE(Full.Create("/dev/full"));
    EXPECT_EQ(Full.Write("x", 1), ENOSPC);
    EXPECT_EQ(Full.MbrIntReason, ENOSPC);
  }
  Output.Discard();
  EXPECT_EQ(Output.Write("x", 1), EBADF);
}

// A file with other names is refused before anything is made for it (a new
// file in its place would leave the other names with the old content), and
// the one report of a destination's failure says why, with the verb of what
// was refused: the file is there, so nothing failed to be created.
TEST_F(SafeOutputTest, AFileWithOtherNamesIsRefusedAndTheReportSaysWhy) {
  std::filesystem::create_hard_link(Scratch.Work() / "real" / "old.dat", Scratch.Work() / "real" / "alias.dat");
  const std::vector<std::string> DyaNamesBefore = NamesIn(Scratch.Work() / "real");
  for (const std::string StrName : {"real/old.dat", "link.dat"}) {
    SCOPED_TRACE(StrName);
    const std::string StrDestination = (Scratch.Work() / StrName).string();
    TSafeOutput Output;
    EXPECT_FALSE(Output.Create(StrDestination.c_str()));
    EXPECT_STREQ(Output.FailureVerb(), "replace");
    EXPECT_EQ(NamesIn(Scratch.Work() / "real"), DyaNamesBefore);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ReportOutputFailure("dataset", StrName.c_str(), Output), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "dataset: cannot replace " + StrName +
                  ": the file has 2 names (hard links), and a new file in its place would have only this one, the "
                  "others keeping the old content; remove the other names, or write it in place with '- > " +
                  StrDestination + "'\n");
  }
  EXPECT_EQ(ReadFile(Scratch.Work() / "real" / "alias.dat"), "old\n");
}

// A name of an open descriptor of the process is written through that
// descriptor, which stays open after Commit: it is the process's, not the
// output's. One that is closed or only reads is refused.
TEST_F(SafeOutputTest, DescriptorNamesAreWrittenThroughAndLeftOpen) {
  int DyaIntPipe[2];
  ASSERT_EQ(pipe(DyaIntPipe), 0);
  const std::string StrWriteEnd = std::to_string(DyaIntPipe[1]);
  for (const std::string& StrName : {"/dev/fd/" + StrWriteEnd, "/proc/self/fd/" + StrWriteEnd}) {
    SCOPED_TRACE(StrName);
    TSafeOutput Output;
    ASSERT_TRUE(Output.Create(StrName.c_str())) << std::strerror(Output.MbrIntReason);
    EXPECT_STREQ(Output.TemporaryName(), "");
    ASSERT_EQ(Output.Write("through\n", 8), 0);
    ASSERT_TRUE(Output.Commit());
    char DyaChrRead[16] = {};
    EXPECT_EQ(read(DyaIntPipe[0], DyaChrRead, sizeof DyaChrRead), 8);
    EXPECT_STREQ(DyaChrRead, "through\n");
    EXPECT_GE(fcntl(DyaIntPipe[1], F_GETFD), 0);
  }
  const std::string StrReadEnd = "/dev/fd/" + std::to_string(DyaIntPipe[0]);
  close(DyaIntPipe[1]);
  for (const std::string& StrName : {StrReadEnd, "/dev/fd/" + StrWriteEnd}) {
    SCOPED_TRACE(StrName);
    TSafeOutput Output;
    EXPECT_FALSE(Output.Create(StrName.c_str()));
    EXPECT_EQ(Output.MbrIntReason, EBADF);
  }
  close(DyaIntPipe[0]);
}

}  // namespace
