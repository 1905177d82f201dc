// An input opened once answers what a caller needs to know of it: its size,
// whether it reads again, which file it is and whether it is standard
// input; "-" reads standard input from where it stands.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "Working/FileHandler/DataSetLoader.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/FileHandler/InputFile.h"
#include "Working/FileHandler/RowSelection.h"
#include "tests/FileHandler/CompressedTexts.h"
#include "tests/TestFiles.h"

namespace {

const std::string STR_CLASS = "[DataSet]\n[Rows = 2]\n[Inputs = 1]\n[ExpectedOutputs = 1]\n[Data]\n1 2\n3 4\n[~Data]\n[~DataSet]\n";

// Standard input is IntDescriptor while the object lives.
class TStandardInputAs {
 public:
  explicit TStandardInputAs(int IntDescriptor) : MbrIntSaved(dup(STDIN_FILENO)) { dup2(IntDescriptor, STDIN_FILENO); }
  ~TStandardInputAs() {
    dup2(MbrIntSaved, STDIN_FILENO);
    close(MbrIntSaved);
  }

 private:
  int MbrIntSaved;
};

// The header's row count, read twice with a rewind between.
int RowsReadTwice(TInputFile& In) {
  TDataSetHeader Header{};
  TDataSetLoader Loader;
  if (Loader.LoadHeader(In, &Header) != SUCCESS || !In.Rewind()) return -1;
  TDataSetHeader Again{};
  if (Loader.LoadHeader(In, &Again) != SUCCESS || Again.MbrNdxRows != Header.MbrNdxRows) return -2;
  return Header.MbrNdxRows;
}

class InputFileTest : public ::testing::Test {
 protected:
  testfiles::TScratch Scratch;
};

TEST_F(InputFileTest, TellsSizeCompressionAndIdentityOfWhatItOpened) {
  const std::string StrPlain = Scratch.Write("plain.dat", STR_CLASS);
  const std::string StrGzip = Scratch.Write("packed.dat", compressedtexts::GzipMember(STR_CLASS));
  const std::string StrZstd = Scratch.Write("packed.zst", compressedtexts::ZstdFrame(STR_CLASS));
  std::filesystem::create_symlink(StrPlain, Scratch.PathOf("link.dat"));

  TInputFile Plain, Gzip, Zstd, Link;
  ASSERT_TRUE(Plain.Open(StrPlain.c_str()));
  ASSERT_TRUE(Gzip.Open(StrGzip.c_str()));
  ASSERT_TRUE(Zstd.Open(StrZstd.c_str()));
  ASSERT_TRUE(Link.Open(Scratch.PathOf("link.dat").c_str()));
  EXPECT_EQ(Plain.Compression(), INPUT_PLAIN);
  EXPECT_EQ(Gzip.Compression(), INPUT_GZIP);
  EXPECT_EQ(Zstd.Compression(), INPUT_ZSTD);
  // Only a plain regular file tells its content's size before it is read.
  EXPECT_EQ(Plain.ContentSize(), static_cast<long long>(STR_CLASS.size()));
  EXPECT_EQ(Gzip.ContentSize(), -1);
  EXPECT_TRUE(Plain.IsRegularFile() && Gzip.IsRegularFile());
  EXPECT_TRUE(Plain.SameFileAs(Link));
  EXPECT_FALSE(Plain.SameFileAs(Gzip));
  EXPECT_FALSE(Plain.IsStandardInput());
  // Regular files read again from their start, compressed or not.
  for (TInputFile* PtrIn : {&Plain, &Gzip, &Zstd}) EXPECT_EQ(RowsReadTwice(*PtrIn), 2);

  TInputFile Missing, Folder;
  EXPECT_FALSE(Missing.Open(Scratch.PathOf("missing.dat").c_str()));
  EXPECT_EQ(Missing.Reason(), ENOENT);
  EXPECT_FALSE(Folder.Open(Scratch.Root().c_str()));
  EXPECT_EQ(Folder.Reason(), EISDIR);
  TDataSetHeader Header{};
  EXPECT_EQ(TDataSetLoader().LoadHeader(Missing, &Header), OPEN_FAILED);
}

TEST_F(InputFileTest, StandardInputIsReadFromWhereItStandsAndKnownByItsNames) {
  // A file given with "<", its first line already read by the shell.
  const std::string StrPath = Scratch.Write("stdin.dat", "a line read before\n" + STR_CLASS);
  const int IntFile = open(StrPath.c_str(), O_RDONLY);
  ASSERT_GE(IntFile, 0);
  ASSERT_EQ(lseek(IntFile, static_cast<off_t>(std::string("a line read before\n").size()), SEEK_SET),
            static_cast<off_t>(19));
  {
    TStandardInputAs Redirected(IntFile);
    TInputFile In;
    ASSERT_TRUE(In.Open("-"));
    EXPECT_TRUE(In.IsStandardInput());
    EXPECT_EQ(In.ContentSize(), static_cast<long long>(STR_CLASS.size()));
    EXPECT_EQ(RowsReadTwice(In), 2);
  }
  close(IntFile);

  // A pipe: read once, known by its other names too.
  int DyaIntPipe[2];
  ASSERT_EQ(pipe(DyaIntPipe), 0);
  ASSERT_EQ(write(DyaIntPipe[1], STR_CLASS.data(), STR_CLASS.size()), static_cast<ssize_t>(STR_CLASS.size()));
  close(DyaIntPipe[1]);
  {
    TStandardInputAs Redirected(DyaIntPipe[0]);
    TInputFile In, Again;
    ASSERT_TRUE(In.Open("-"));
    ASSERT_TRUE(Again.Open("/dev/stdin"));
    EXPECT_TRUE(Again.IsStandardInput());
    EXPECT_TRUE(In.SameFileAs(Again));
    EXPECT_FALSE(In.IsRegularFile());
    EXPECT_EQ(In.ContentSize(), -1);
    TDataSetHeader Header{};
    ASSERT_EQ(TDataSetLoader().LoadHeader(In, &Header), SUCCESS);
    EXPECT_EQ(Header.MbrNdxRows, 2);
    EXPECT_FALSE(In.Rewind());
  }
  close(DyaIntPipe[0]);
}

}  // namespace
