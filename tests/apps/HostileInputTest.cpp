// The built tool against hostile class files and destinations it cannot
// write: every run ends with one message and status 1 (or, for a file that is
// merely odd but valid, with the right result), never with a crash, a hang or
// the kernel's out-of-memory killer, and never changes an existing
// destination or leaves a stray file behind.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "Working/DataObject/Data.h"
#include "Working/FileHandler/FileTools.h"
#include "tests/apps/ToolRun.h"

namespace {

using toolrun::ReadFile;
using toolrun::TLimits;
using toolrun::TRun;
using toolrun::TScratch;
using toolrun::WriteFile;

// A class of two rows that mixes with itself, and its rows as they are written.
const std::string STR_CLASS =
    "[FormatVersion = 1.0]\n\n[DataSet]\n[Rows = 2]\n[Inputs = 2]\n[ExpectedOutputs = Labels]\n"
    "[GeneratedOutputs = 0]\n[Error = 0]\n\n[Data]\n1 2   [x ] \n3 4   [y=0.500000000 ] \n"
    "[~Data]\n\n[~DataSet]\n";

const std::string STR_PRECIOUS = "precious\n";

constexpr int NDX_DEEP = 1000000;

std::string Deep(const char* StrPiece, int NdxCount) {
  std::string StrText;
  StrText.reserve(std::strlen(StrPiece) * static_cast<std::size_t>(NdxCount));
  for (int Ndx = 0; Ndx < NdxCount; ++Ndx) StrText += StrPiece;
  return StrText;
}

// A header and a data block start, padded with blanks to NdxSize bytes.
std::string HeaderOnly(const std::string& StrEntries, std::size_t NdxSize) {
  std::string StrText = "[DataSet]\n" + StrEntries + "\n[Data]\n";
  if (StrText.size() < NdxSize) StrText.append(NdxSize - StrText.size(), ' ');
  return StrText;
}

// Bytes of every value from a fixed generator: the same garbage every run.
std::string Garbage(std::size_t NdxSize) {
  std::string StrText(NdxSize, '\0');
  std::uint32_t NdxState = 12345;
  for (char& ChrByte : StrText) {
    NdxState = NdxState * 1103515245u + 12345u;
    ChrByte = static_cast<char>(NdxState >> 24);
  }
  return StrText;
}

class HostileInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(Scratch.Work() / "a.dat", STR_CLASS);
    WriteFile(Scratch.Work() / "out.dat", STR_PRECIOUS);
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator refuses what the address-space limit would:
    // the tool inherits the setting, this process started before it.
    const char* StrOptions = std::getenv("ASAN_OPTIONS");
    MbrStrAsanOptions = StrOptions != nullptr ? StrOptions : "";
    setenv("ASAN_OPTIONS", (MbrStrAsanOptions + ":max_allocation_size_mb=1024").c_str(), 1);
#endif
  }
#if defined(__SANITIZE_ADDRESS__)
  void TearDown() override { setenv("ASAN_OPTIONS", MbrStrAsanOptions.c_str(), 1); }
  std::string MbrStrAsanOptions;
#endif

  // A run with "a.dat" and StrClass as the two classes, one row of the first
  // and StrRows of the second, into
  // the existing out.dat. Outside the sanitizers the run gets an address
  // space of 1 GB, so that a table sized from a hostile header fails loudly
  // as "out of memory" instead of being made; under them the allocator
  // refuses more than 1 GB at once, and the sanitizer's report fails the run.
  TRun RunWith(const std::string& StrClass, const std::string& StrRows = "1") const {
    TLimits Limits;
#if !defined(__SANITIZE_ADDRESS__)
    Limits.LngAddressSpace = 1LL << 30;
#endif
    return Scratch.Run({"--seed", "7", "2", "a.dat", StrClass, "1", StrRows, "out.dat"}, Limits);
  }

  // A failed run: status 1, exactly the message StrMessage, and the folder
  // just as it was (the destination unchanged, no temporary file left).
  void ExpectRefused(const TRun& Run, const std::string& StrMessage,
                     const std::vector<std::string>& DyaBefore) const {
    EXPECT_EQ(Run.IntSignal, 0);
    EXPECT_EQ(Run.IntStatus, 1);
    EXPECT_EQ(Run.StrErr, StrMessage);
    EXPECT_EQ(Run.StrOut, "");
    EXPECT_EQ(ReadFile(Scratch.Work() / "out.dat"), STR_PRECIOUS);
    EXPECT_EQ(Scratch.Listing(), DyaBefore);
  }

  TScratch Scratch;
};

TEST_F(HostileInputTest, HostileClassFilesEndWithAMessage) {
  std::filesystem::create_directory(Scratch.Work() / "folder.dat");
  const struct {
    const char* StrName;
    std::string StrText;  // the file's content; unused for folder.dat
    std::string StrMessage;
  } Cases[] = {
      {"unclosed.dat", Deep("/*", NDX_DEEP),
       "blendrows: unclosed.dat:1:2000001: Unexpected end of file during comment\n"},
      {"word.dat", std::string(10 << 20, 'w'), "blendrows: word.dat:1:1: [DATASET] expected\n"},
      {"value.dat", HeaderOnly("[Rows = 1]\n[Inputs = 2]\n[ExpectedOutputs = Labels]", 0) +
                        std::string(10 << 20, 'w') + " 1 [x]\n[~Data]\n[~DataSet]\n",
       "blendrows: value.dat:6:1: number-expected\n"},
      // 2,000,000,000 rows of 1,000 inputs in a file of 1 KB.
      {"rows.dat", HeaderOnly("[Rows = 2000000000]\n[Inputs = 1000]", 1024),
       "blendrows: rows.dat:2:1: Row count larger than the file can hold\n"},
      // Counts whose products and sums leave 32 bits.
      {"product.dat", HeaderOnly("[Rows = 65536]\n[Inputs = 65536]", 1024),
       "blendrows: product.dat:2:1: Row count larger than the file can hold\n"},
      {"sum.dat",
       HeaderOnly("[Rows = 2147483647]\n[Inputs = 2147483647]\n[ExpectedOutputs = 2147483647]\n"
                  "[GeneratedOutputs = 2147483647]\n[Error = 2147483647]", 1024),
       "blendrows: sum.dat:2:1: Row count larger than the file can hold\n"},
      {"toolarge.dat", HeaderOnly("[Rows = 99999999999]\n[Inputs = 1]", 64),
       "blendrows: toolarge.dat:2:1: integer-expected\n"},
      // No rows, so nothing bounds the columns claimed: none may be sized by them.
      {"zerorows.dat", HeaderOnly("[Rows = 0]\n[Inputs = 2]\n[ExpectedOutputs = 2147483647]", 0) + "[~Data]\n[~DataSet]\n",
       "Column counts differ between data sets\nBad Parameter\nTDataManip::Blendrows\n"
       "blendrows: class 2 (zerorows.dat) has 2 inputs and 2147483647 expected outputs, but class 1 (a.dat) "
       "has 2 inputs and labels; the classes of a mix have the same columns\n"},
      {"garbage.dat", Garbage(4096), ""},
      {"empty.dat", "", "blendrows: empty.dat:1:1: [DATASET] expected\n"},
      {"folder.dat", "", "Unable to open data file folder.dat\nblendrows: folder.dat: Is a directory\n"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.StrName);
    if (std::string(Case.StrName) != "folder.dat") WriteFile(Scratch.Work() / Case.StrName, Case.StrText);
    const std::vector<std::string> DyaBefore = Scratch.Listing();
    const TRun Run = RunWith(Case.StrName);
    if (Case.StrMessage.empty()) {
      // Garbage: wherever the reader gives up, it says where, on one line,
      // and at most one line of detail about the same file follows.
      const std::string StrFile = std::string("blendrows: ") + Case.StrName + ":";
      EXPECT_EQ(Run.StrErr.rfind(StrFile, 0), 0u) << Run.StrErr;
      const std::size_t NdxFirstEnd = Run.StrErr.find('\n');
      if (NdxFirstEnd != Run.StrErr.size() - 1) {
        EXPECT_EQ(Run.StrErr.compare(NdxFirstEnd + 1, StrFile.size() + 1, StrFile + " "), 0) << Run.StrErr;
        EXPECT_EQ(Run.StrErr.find('\n', NdxFirstEnd + 1), Run.StrErr.size() - 1) << Run.StrErr;
      }
      ExpectRefused(Run, Run.StrErr, DyaBefore);
    } else {
      ExpectRefused(Run, Case.StrMessage, DyaBefore);
    }
  }
}

// A class read from a pipe tells nothing of its size before it is read: its
// header alone must size nothing, neither the tables its rows go to, nor a
// row's values, nor the drawn rows' pool for the counts wanted of it. Each
// run reads a.dat and the piped class, a named pipe, in an address space of
// 1 GB, where one table sized by any of these headers fails.
TEST_F(HostileInputTest, APipedClassIsSizedByWhatItHoldsNotByItsHeader) {
  const std::filesystem::path PthPipe = Scratch.Work().parent_path() / "class.pipe";
  ASSERT_EQ(mkfifo(PthPipe.c_str(), 0600), 0);
  const std::string STR_ROWS = "1 2   [x ] \n3 4   [y=0.500000000 ] \n5 6 [z] \n";
  auto ClassOf = [&](const std::string& StrEntries) {
    return "[DataSet]\n" + StrEntries + "\n[Data]\n" + STR_ROWS + "[~Data]\n[~DataSet]\n";
  };
  const std::string STR_LABELS = "[Inputs = 2]\n[ExpectedOutputs = Labels]";
  const struct {
    const char* StrWhat;
    std::string StrText;
    const char* StrRows;
    std::vector<std::string> DyaMessage;  // what standard error holds, piece by piece
  } Cases[] = {
      {"rows", ClassOf("[Rows = 2000000000]\n" + STR_LABELS), "1",
       {"Token (number) expected", "[Rows = 2000000000] promises 2000000000 rows, but the data block ends after 3 whole rows"}},
      {"rows and count", ClassOf("[Rows = 2000000000]\n" + STR_LABELS), "1999999999",
       {"Token (number) expected", "promises 2000000000 rows, but the data block ends after 3 whole rows"}},
      {"inputs", ClassOf("[Rows = 3]\n[Inputs = 2000000000]\n[ExpectedOutputs = Labels]"), "1",
       {"Token (number) expected"}},
      {"count", ClassOf("[Rows = 3]\n" + STR_LABELS), "2000000000",
       {"Insufficient rows\nBad Parameter\nTDataManip::GetFirstRows\n", "holds 3 rows; 2000000000 were asked for"}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.StrWhat);
    const std::vector<std::string> DyaBefore = Scratch.Listing();
    TLimits Limits;
#if !defined(__SANITIZE_ADDRESS__)
    Limits.LngAddressSpace = 1LL << 30;
#endif
    TRun Run;
    {
      testfiles::TPipeWriter Writer(PthPipe, Case.StrText);
      Run = Scratch.Run({"--seed", "7", "2", "a.dat", "../class.pipe", "1", Case.StrRows, "out.dat"}, Limits);
    }
    for (const std::string& StrPiece : Case.DyaMessage) {
      EXPECT_NE(Run.StrErr.find(StrPiece), std::string::npos) << Run.StrErr;
    }
    ExpectRefused(Run, Run.StrErr, DyaBefore);
  }

  // An honest piped class mixes as the same file does.
  WriteFile(Scratch.Work() / "b.dat", ClassOf("[Rows = 3]\n" + STR_LABELS));
  TRun Run;
  {
    testfiles::TPipeWriter Writer(PthPipe, ClassOf("[Rows = 3]\n" + STR_LABELS));
    Run = Scratch.Run({"--seed", "7", "2", "a.dat", "../class.pipe", "2", "3", "piped.dat"});
  }
  EXPECT_EQ(Run.IntStatus, 0) << Run.StrErr;
  const TRun RunFile = Scratch.Run({"--seed", "7", "2", "a.dat", "b.dat", "2", "3", "file.dat"});
  EXPECT_EQ(RunFile.IntStatus, 0) << RunFile.StrErr;
  EXPECT_EQ(ReadFile(Scratch.Work() / "piped.dat"), ReadFile(Scratch.Work() / "file.dat"));
}

// The rows drawn are gathered in a table sized by the row counts while the
// first class is read; a count for a class whose file cannot be read at all
// must not size it (it did: 2,000,000,000 rows of the first class's shape).
TEST_F(HostileInputTest, ACountForAClassThatCannotBeReadSizesNothing) {
  std::filesystem::create_directory(Scratch.Work() / "folder.dat");
  const struct {
    const char* StrClass;
    const char* StrReason;
  } Cases[] = {{"missing.dat", "No such file or directory"}, {"folder.dat", "Is a directory"}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.StrClass);
    const std::vector<std::string> DyaBefore = Scratch.Listing();
    ExpectRefused(RunWith(Case.StrClass, "2000000000"),
                  std::string("Unable to open data file ") + Case.StrClass + "\nblendrows: " + Case.StrClass +
                      ": " + Case.StrReason + "\n",
                  DyaBefore);
  }
}

TEST_F(HostileInputTest, AClosedCommentAMillionDeepReadsAsNothing) {
  WriteFile(Scratch.Work() / "deep.dat", Deep("/*", NDX_DEEP) + Deep("*/", NDX_DEEP) + "\n" + STR_CLASS);
  const TRun Deep = RunWith("deep.dat");
  ASSERT_EQ(Deep.IntStatus, 0) << Deep.StrErr;
  EXPECT_EQ(Deep.StrErr, "");
  const std::string StrDeep = ReadFile(Scratch.Work() / "out.dat");
  // The same run on the file without the comment writes the same file.
  WriteFile(Scratch.Work() / "plain.dat", STR_CLASS);
  const TRun Plain = RunWith("plain.dat");
  ASSERT_EQ(Plain.IntStatus, 0) << Plain.StrErr;
  EXPECT_EQ(ReadFile(Scratch.Work() / "out.dat"), StrDeep);
  FileTools Files;
  Data* PtrDatLoaded = nullptr;
  ASSERT_EQ(Files.LoadDataSet((Scratch.Work() / "out.dat").c_str(), &PtrDatLoaded), SUCCESS);
  std::unique_ptr<Data> PtrDat(PtrDatLoaded);
  EXPECT_EQ(PtrDat->MbrNdxRows, 2);
}

TEST_F(HostileInputTest, EveryTruncationOfAClassFileReadsWholeOrFailsCleanly) {
  // The whole file gives the reference result.
  WriteFile(Scratch.Work() / "cut.dat", STR_CLASS);
  const TRun Whole = RunWith("cut.dat");
  ASSERT_EQ(Whole.IntStatus, 0) << Whole.StrErr;
  const std::string StrWhole = ReadFile(Scratch.Work() / "out.dat");
  // Only the final line end may go: everything up to "[~DataSet]" is needed.
  const std::size_t NdxComplete = STR_CLASS.rfind("[~DataSet]") + std::strlen("[~DataSet]");
  for (std::size_t NdxLength = 0; NdxLength < STR_CLASS.size(); ++NdxLength) {
    SCOPED_TRACE(NdxLength);
    WriteFile(Scratch.Work() / "out.dat", STR_PRECIOUS);
    WriteFile(Scratch.Work() / "cut.dat", STR_CLASS.substr(0, NdxLength));
    const std::vector<std::string> DyaBefore = Scratch.Listing();
    const TRun Run = RunWith("cut.dat");
    if (NdxLength >= NdxComplete) {
      EXPECT_EQ(Run.IntStatus, 0) << Run.StrErr;
      EXPECT_EQ(ReadFile(Scratch.Work() / "out.dat"), StrWhole);
      continue;
    }
    // The place of the end on the first line; a cut inside the data block
    // adds one line on the rows it held.
    EXPECT_EQ(Run.StrErr.rfind("blendrows: cut.dat:", 0), 0u) << Run.StrErr;
    const std::size_t NdxLineEnd = Run.StrErr.find('\n');
    if (NdxLineEnd != Run.StrErr.size() - 1) {
      EXPECT_EQ(Run.StrErr.find("\nblendrows: cut.dat: the file ends after ", NdxLineEnd), NdxLineEnd) << Run.StrErr;
      EXPECT_EQ(Run.StrErr.find('\n', NdxLineEnd + 1), Run.StrErr.size() - 1) << Run.StrErr;
    }
    ExpectRefused(Run, Run.StrErr, DyaBefore);
  }
}

// ---- Destinations that cannot be written.

TEST_F(HostileInputTest, AFullDeviceIsReportedAsAFailedWrite) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "this system has no /dev/full";
  WriteFile(Scratch.Work() / "b.dat", STR_CLASS);
  const TRun Run = Scratch.Run({"2", "a.dat", "b.dat", "2", "2", "/dev/full"});
  EXPECT_EQ(Run.IntSignal, 0);
  EXPECT_EQ(Run.IntStatus, 1);
  EXPECT_EQ(Run.StrErr, "blendrows: cannot write /dev/full: No space left on device\n");
  EXPECT_EQ(Run.StrOut, "");
}

TEST_F(HostileInputTest, AnExistingDestinationSurvivesEveryFailedRun) {
  std::filesystem::create_directory(Scratch.Work() / "dir");
  WriteFile(Scratch.Work() / "bad.dat", "[DataSet]\n[Rows = 1]\n[Inputs = 2]\n[Data]\n1 x\n");
  // A result too large for the file-size limit, as a full disk would refuse it.
  std::string StrBig = "[DataSet]\n[Rows = 4000]\n[Inputs = 2]\n[ExpectedOutputs = 1]\n[Data]\n";
  for (int NdxRow = 0; NdxRow < 4000; ++NdxRow) StrBig += std::to_string(NdxRow) + " 0.123456789 1\n";
  StrBig += "[~Data]\n[~DataSet]\n";
  WriteFile(Scratch.Work() / "big.dat", StrBig);
  TLimits SmallFiles;
  SmallFiles.LngFileSize = 50000;
  const struct {
    std::vector<std::string> DyaArgs;
    TLimits Limits;
  } Cases[] = {
      {{"out.dat"}, {}},                                         // usage
      {{"--bogus", "2", "a.dat", "a.dat", "1", "1", "out.dat"}, {}},  // bad option
      {{"2", "a.dat", "missing.dat", "1", "1", "out.dat"}, {}},  // missing class
      {{"2", "a.dat", "dir", "1", "1", "out.dat"}, {}},          // a directory as class
      {{"2", "a.dat", "bad.dat", "1", "1", "out.dat"}, {}},      // malformed class
      {{"2", "a.dat", "a.dat", "3", "1", "out.dat"}, {}},        // more rows than the class has
      {{"1", "a.dat", "1", "out.dat"}, {}},                      // one class
      {{"2", "big.dat", "big.dat", "4000", "4000", "out.dat"}, SmallFiles},  // the write fails
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(::testing::PrintToString(Case.DyaArgs));
    const std::vector<std::string> DyaBefore = Scratch.Listing();
    const TRun Run = Scratch.Run(Case.DyaArgs, Case.Limits);
    EXPECT_EQ(Run.IntSignal, 0);
    EXPECT_EQ(Run.IntStatus, 1);
    EXPECT_NE(Run.StrErr, "");
    EXPECT_EQ(ReadFile(Scratch.Work() / "out.dat"), STR_PRECIOUS);
    EXPECT_EQ(Scratch.Listing(), DyaBefore);
  }
}

}  // namespace
