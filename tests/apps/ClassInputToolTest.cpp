// How the built blendrows treats its class files as inputs: each opened
// once, whatever the strategy; files after one that cannot be opened never
// opened; standard input read from where it stands, and refused when it is
// named twice in any spelling; a compressed class whose header promises
// more rows than it holds failing where its rows end, without memory sized
// from the promise.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tests/FileHandler/CompressedTexts.h"
#include "tests/apps/ToolRun.h"

namespace {

using toolrun::ReadFile;
using toolrun::TRun;
using toolrun::TScratch;
using toolrun::WriteFile;

std::string ClassText(int NdxRows, int NdxTag) {
  std::string StrText = "[DataSet]\n[Rows = " + std::to_string(NdxRows) + "]\n[Inputs = 2]\n[ExpectedOutputs = 1]\n[Data]\n";
  for (int NdxRow = 0; NdxRow < NdxRows; ++NdxRow) {
    StrText += std::to_string(NdxTag) + "." + std::to_string(NdxRow) + " " + std::to_string(NdxRow) + " " +
               std::to_string(NdxTag) + "\n";
  }
  return StrText + "[~Data]\n[~DataSet]\n";
}

class ClassInputToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(Scratch.Work() / "a.dat", ClassText(30, 1));
    WriteFile(Scratch.Work() / "b.dat", ClassText(20, 2));
    WriteFile(Scratch.Work() / "c.dat", ClassText(10, 3));
    WriteFile(Scratch.Work() / "b.dat.gz", compressedtexts::GzipMember(ClassText(20, 2)));
  }
  // The mix of a.dat and b.dat that every spelling of b must give.
  std::string Expected() {
    const TRun Run = Scratch.Run({"--seed", "4", "2", "a.dat", "b.dat", "5", "7", "expected.dat"});
    EXPECT_EQ(Run.IntStatus, 0) << Run.StrErr;
    return ReadFile(Scratch.Work() / "expected.dat");
  }

  TScratch Scratch;
};

TEST_F(ClassInputToolTest, EachClassFileIsOpenedOnceAndNoneAfterOneThatCannotBe) {
  if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace cannot run here";
  struct TCase {
    std::string StrClasses;
    int IntStatus;
    std::vector<std::string> DyaStrOpenedOnce;
    std::vector<std::string> DyaStrNeverOpened;
  };
  const TCase DyaCases[] = {
      {"2 a.dat b.dat 5 7", 0, {"a.dat", "b.dat"}, {}},          // planned: headers read, then rows
      {"2 a.dat b.dat.gz 5 7", 0, {"a.dat", "b.dat.gz"}, {}},    // streamed
      {"3 a.dat missing.dat c.dat 1 1 1", 1, {"a.dat"}, {"c.dat"}},
  };
  for (const TCase& Case : DyaCases) {
    SCOPED_TRACE(Case.StrClasses);
    const TRun Run = Scratch.Shell(
        "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -o trace -e trace=open,openat,openat2 "
        "$TOOL --seed 4 " + Case.StrClasses + " out.dat");
    EXPECT_EQ(Run.IntStatus, Case.IntStatus) << Run.StrErr;
    const std::string StrTrace = ReadFile(Scratch.Work() / "trace");
    auto Opened = [&](const std::string& StrName) {
      int NdxCount = 0;
      std::istringstream Trace(StrTrace);
      for (std::string StrLine; std::getline(Trace, StrLine);) {
        if (StrLine.find("\"" + StrName + "\", O_RDONLY") != std::string::npos) ++NdxCount;
      }
      return NdxCount;
    };
    for (const std::string& StrName : Case.DyaStrOpenedOnce) EXPECT_EQ(Opened(StrName), 1) << StrName << "\n" << StrTrace;
    for (const std::string& StrName : Case.DyaStrNeverOpened) EXPECT_EQ(Opened(StrName), 0) << StrName;
  }
}

TEST_F(ClassInputToolTest, StandardInputIsReadFromWhereItStands) {
  const std::string StrExpected = Expected();
  WriteFile(Scratch.Work() / "b.with-note", "a first line, read by the shell\n" + ClassText(20, 2));
  // As a file given with "<", partly read, and as a pipe.
  for (const std::string& StrScript :
       {std::string("{ read -r first; $TOOL --seed 4 2 a.dat - 5 7 out.dat; } < b.with-note"),
        std::string("tail -n +2 b.with-note | $TOOL --seed 4 2 a.dat - 5 7 out.dat"),
        std::string("$TOOL --seed 4 2 a.dat /dev/stdin 5 7 out.dat < b.dat.gz")}) {
    SCOPED_TRACE(StrScript);
    const TRun Run = Scratch.Shell(StrScript);
    ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
    EXPECT_EQ(Run.StrErr, "");
    EXPECT_TRUE(ReadFile(Scratch.Work() / "out.dat") == StrExpected);
  }
}

TEST_F(ClassInputToolTest, StandardInputNamedTwiceIsRefusedInAnySpelling) {
  for (const std::string& StrClasses : {std::string("- -"), std::string("- /dev/stdin"), std::string("/dev/stdin /dev/fd/0"),
                                        std::string("/dev/fd/0 -")}) {
    SCOPED_TRACE(StrClasses);
    const TRun Run = Scratch.Shell("cat b.dat | $TOOL --seed 4 3 a.dat " + StrClasses + " 1 1 1 out.dat");
    EXPECT_EQ(Run.IntStatus, 1);
    EXPECT_NE(Run.StrErr.find(") stands for more than one class file; it can give its rows once\n"), std::string::npos)
        << Run.StrErr;
    EXPECT_FALSE(std::filesystem::exists(Scratch.Work() / "out.dat"));
  }
}

TEST_F(ClassInputToolTest, ACompressedHeaderThatPromisesTooManyRowsFailsWhereItsRowsEnd) {
  // 101 bytes of gzip that claim two billion rows: nothing is sized from the
  // claim, in a run limited to 256 MB of address space.
  std::string StrLying = ClassText(2, 2);
  StrLying.replace(StrLying.find("[Rows = 2]"), 10, "[Rows = 2000000000]");
  WriteFile(Scratch.Work() / "lying.dat.gz", compressedtexts::GzipMember(StrLying));
  toolrun::TLimits Limits;
#if !defined(__SANITIZE_ADDRESS__)
  // (The sanitizer's shadow memory needs more address space than any limit
  // that would show memory sized from the claim.)
  Limits.LngAddressSpace = std::int64_t{256} << 20;
#endif
  for (const std::string& StrCount : {std::string("1"), std::string("1000000")}) {
    const TRun Run =
        Scratch.Run({"--verbose", "--seed", "4", "2", "lying.dat.gz", "a.dat", StrCount, "5", "out.dat"}, Limits);
    EXPECT_EQ(Run.IntStatus, 1);
    // Its size is known only once it is read: nothing is planned from its header.
    EXPECT_NE(Run.StrErr.find("blendrows: streamed: "), std::string::npos) << Run.StrErr;
    EXPECT_NE(Run.StrErr.find("the header's [Rows = 2000000000] promises 2000000000 rows, but the data block ends after "
                              "2 whole rows"),
              std::string::npos)
        << Run.StrErr;
  }
}

}  // namespace
