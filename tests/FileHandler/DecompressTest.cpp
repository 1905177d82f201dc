// Input files read decompressed: every form of a text reads as the text,
// through a path or a pipe, by Read calls and as a stream; damaged data is
// refused with its reason and never reads as a shorter text; and every
// reader of data-set files gives a compressed or piped file exactly the rows,
// or the error and place, of its plain form.

#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Working/DataObject/Data.h"
#include "Working/FileHandler/Decompress.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/KQmessage/KQML.h"
#include "tests/FileHandler/CompressedTexts.h"
#include "tests/TestFiles.h"
#include "tests/FileHandler/NamedLoads.h"
#include "Working/FileHandler/RowSelection.h"
#include "Working/FileHandler/DataSetLoader.h"
#include "Working/FileHandler/InputFile.h"

namespace {

using compressedtexts::CompressedForms;
using compressedtexts::FORM_GZIP;
using compressedtexts::FORM_PLAIN;
using compressedtexts::FORM_ZSTD;
using compressedtexts::NameOf;
using compressedtexts::Stored;
using compressedtexts::TForm;
using FileHandler::TInputBytes;

// Rows of a data set that compress as real data does: not too well.
std::string DataSetText(int NdxRows, const std::string& StrRowEnd = "\n") {
  std::string StrText = "[FormatVersion = 1.0]\n\n[DataSet]\n[Rows = " + std::to_string(NdxRows) +
                        "]\n[Inputs = 2]\n[ExpectedOutputs = 1]\n[GeneratedOutputs = 0]\n[Error = 0]\n\n[Data]\n";
  unsigned int IntState = 12345;
  for (int NdxRow = 0; NdxRow < NdxRows; ++NdxRow) {
    IntState = IntState * 1103515245u + 12345u;
    StrText += std::to_string(IntState % 100000) + "." + std::to_string(NdxRow % 97) + " -" +
               std::to_string(IntState >> 20) + "  " + std::to_string(NdxRow % 2) + " " + StrRowEnd;
  }
  return StrText + "[~Data]\n\n[~DataSet]\n";
}

// A pipe whose writing end a thread of its own fills with StrBytes and then
// closes: its reading end reads as a pipe from another process does.
class TPipe {
 public:
  explicit TPipe(std::string StrBytes) : MbrStrBytes(std::move(StrBytes)) {
    int DyaIntEnds[2] = {-1, -1};
    if (pipe(DyaIntEnds) != 0) return;
    MbrIntRead = DyaIntEnds[0];
    const int IntWrite = DyaIntEnds[1];
    MbrThread = std::thread([this, IntWrite] {
      // A reader that stops early makes the writes fail, and must not end
      // the process: the signal a write raises then stays blocked here.
      sigset_t SetPipe;
      sigemptyset(&SetPipe);
      sigaddset(&SetPipe, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &SetPipe, nullptr);
      const char* PtrNext = MbrStrBytes.data();
      std::size_t NdxLeft = MbrStrBytes.size();
      while (NdxLeft > 0) {
        const ssize_t LngDone = write(IntWrite, PtrNext, NdxLeft);
        if (LngDone <= 0) break;
        PtrNext += LngDone;
        NdxLeft -= static_cast<std::size_t>(LngDone);
      }
      close(IntWrite);
    });
  }
  ~TPipe() {
    // A reader that stopped early leaves the writer blocked: closing the
    // reading end ends it.
    if (MbrIntRead >= 0 && !MbrBlnTaken) close(MbrIntRead);
    if (MbrThread.joinable()) MbrThread.join();
  }
  // The reading end, for a reader that closes it.
  int Take() {
    MbrBlnTaken = true;
    return MbrIntRead;
  }
  // The reading end's name, for a reader that opens it by name.
  std::string Name() const { return "/dev/fd/" + std::to_string(MbrIntRead); }

 private:
  std::string MbrStrBytes;
  int MbrIntRead = -1;
  bool MbrBlnTaken = false;
  std::thread MbrThread;
};

// Everything Read gives, NdxStep bytes asked for at a time; "<failed: why>"
// when it fails.
std::string ReadAll(TInputBytes& In, std::size_t NdxStep) {
  std::string StrAll;
  std::vector<char> DyaChrStep(NdxStep);
  for (;;) {
    const long long LngGot = In.Read(DyaChrStep.data(), NdxStep);
    if (LngGot < 0) return "<failed: " + In.Failure() + ">";
    if (LngGot == 0) return StrAll;
    StrAll.append(DyaChrStep.data(), static_cast<std::size_t>(LngGot));
  }
}

class DecompressTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& StrName, const std::string& StrBytes) const {
    return Scratch.Write(StrName, StrBytes);
  }

  testfiles::TScratch Scratch;
};

TEST_F(DecompressTest, EveryFormReadsAsItsTextFromAFileOrAPipe) {
  // Larger than the buffer's steps, so that reads go straight into the
  // caller's memory as well as through the buffer.
  const std::string StrLarge = DataSetText(120000);
  ASSERT_GT(StrLarge.size(), 2u << 20);
  for (const std::string& StrText : {std::string(), std::string("x"), DataSetText(3), StrLarge}) {
    for (const TForm Form : {FORM_PLAIN, compressedtexts::FORM_GZIP, compressedtexts::FORM_GZIP_MEMBERS,
                             compressedtexts::FORM_ZSTD, compressedtexts::FORM_ZSTD_FRAMES,
                             compressedtexts::FORM_ZSTD_SKIPPABLE}) {
      SCOPED_TRACE(std::string(NameOf(Form)) + ", " + std::to_string(StrText.size()) + " bytes");
      const std::string StrStored = Stored(Form, StrText);
      const std::string StrPath = Write("in", StrStored);
      for (const std::size_t NdxStep : {std::size_t{1} << 21, std::size_t{4093}}) {
        TInputBytes FromFile(StrPath.c_str());
        ASSERT_TRUE(FromFile.IsOpen());
        EXPECT_EQ(FromFile.Compression() != FileHandler::COMPRESSION_NONE, Form != FORM_PLAIN || false);
        EXPECT_EQ(ReadAll(FromFile, NdxStep), StrText);
        TPipe Pipe(StrStored);
        TInputBytes FromPipe(Pipe.Take(), true);
        EXPECT_EQ(ReadAll(FromPipe, NdxStep), StrText);
      }
      TInputBytes AsStream(StrPath.c_str());
      const std::string StrStreamed{std::istreambuf_iterator<char>(AsStream.Stream()),
                                    std::istreambuf_iterator<char>()};
      EXPECT_EQ(StrStreamed, StrText);
      EXPECT_EQ(FileHandler::CompressionOf(StrPath.c_str()), AsStream.Compression());
    }
  }
}

TEST_F(DecompressTest, DamagedDataFailsWithItsReasonAndNeverReadsShort) {
  const std::string StrText = DataSetText(40);
  struct TCase {
    TForm Form;
    std::size_t NdxFirstByte;  // damage from here on: past what a header may hold unchecked
    const char* StrReason;
  };
  const TCase DYA_CASES[] = {{FORM_GZIP, 10, "damaged gzip data ("}, {FORM_ZSTD, 6, "damaged zstd data ("}};
  for (const TCase& Case : DYA_CASES) {
    SCOPED_TRACE(NameOf(Case.Form));
    const std::string StrStored = Stored(Case.Form, StrText);
    auto Read = [&](const std::string& StrBytes) {
      TInputBytes In(Write("damaged", StrBytes).c_str());
      return ReadAll(In, 1 << 16);
    };
    const std::string StrFailed = std::string("<failed: ") + Case.StrReason;
    // Cut short anywhere after its first bytes: refused, never a shorter text.
    for (std::size_t NdxLength = 4; NdxLength < StrStored.size(); ++NdxLength) {
      const std::string StrRead = Read(StrStored.substr(0, NdxLength));
      EXPECT_EQ(StrRead.rfind(StrFailed, 0), 0u) << NdxLength << ": " << StrRead;
    }
    // A flipped byte: refused, or (where it changes nothing read) the text.
    int NdxRefused = 0;
    for (std::size_t NdxByte = Case.NdxFirstByte; NdxByte < StrStored.size(); ++NdxByte) {
      std::string StrFlipped = StrStored;
      StrFlipped[NdxByte] = static_cast<char>(StrFlipped[NdxByte] ^ 0x20);
      const std::string StrRead = Read(StrFlipped);
      if (StrRead != StrText) {
        EXPECT_EQ(StrRead.rfind(StrFailed, 0), 0u) << NdxByte << ": " << StrRead;
        ++NdxRefused;
      }
    }
    EXPECT_GT(NdxRefused, 0);
    // Bytes after the last member or frame that begin no other.
    for (const std::string& StrAfter : {std::string("garbage"), std::string(1, '\0'), std::string("\x1f", 1)}) {
      const std::string StrRead = Read(StrStored + StrAfter);
      EXPECT_EQ(StrRead.rfind(StrFailed, 0), 0u) << StrRead;
    }
  }
  // The stream over damaged data goes bad, and says why.
  TInputBytes In(Write("damaged", Stored(FORM_GZIP, StrText).substr(0, 60)).c_str());
  std::string StrLine;
  while (std::getline(In.Stream(), StrLine)) {
  }
  EXPECT_TRUE(In.Stream().bad());
  EXPECT_EQ(In.Failure().rfind("damaged gzip data (", 0), 0u) << In.Failure();
  // A file that cannot be opened.
  TInputBytes Missing(Scratch.PathOf("missing").c_str());
  EXPECT_FALSE(Missing.IsOpen());
  TInputBytes Folder(Scratch.Root().c_str());
  EXPECT_FALSE(Folder.IsOpen());
}

TEST_F(DecompressTest, DamagedDataReadsTheSameHoweverItsReadsAreSliced) {
  // Past two of the buffer's blocks, so that a regular file is read ahead
  // on a thread while a pipe is not.
  const std::string StrText = DataSetText(130000);
  ASSERT_GT(StrText.size(), 2u << 20);
  auto Flipped = [](std::string StrBytes, std::size_t NdxAt) {
    StrBytes[NdxAt] = static_cast<char>(StrBytes[NdxAt] ^ 0x55);
    return StrBytes;
  };
  const std::string StrGzip = Stored(FORM_GZIP, StrText);
  const std::string StrMembers = Stored(compressedtexts::FORM_GZIP_MEMBERS, StrText);
  const std::string StrZstd = Stored(FORM_ZSTD, StrText);
  const std::string StrFrames = Stored(compressedtexts::FORM_ZSTD_FRAMES, StrText);
  // A zstd frame of 32 bytes whose blocks decode to more: libzstd says
  // "Destination buffer is too small" or "Data corruption detected" by the
  // room it is given (found by the fuzzer).
  const std::string StrFound(
      "\x28\xb5\x2f\xfd\x34\x20\x33\x2e\x39\x20\x31\x2e\x33\x20\x30\x2e\x34\x20\x20\x20\x5b\x73\x65\x74\x6f\x73"
      "\x1f\x7c\xb1\xc2\x7f\xec\x90\x0c\x7f\x76\xbe\x6e\xa9\xb5\x44\xa6\xf1\x9a\xba\x11\x64\x65\x84\x58\xa9\x97"
      "\xb7\x3c\x03\x00\x2b\x03\xac\xa8\x51\x9c\xd9\xd4\x03",
      65);
  const std::string DYA_DAMAGED[] = {
      StrGzip.substr(0, StrGzip.size() / 2),
      StrGzip.substr(0, StrGzip.size() - 3),
      Flipped(StrGzip, 40),
      Flipped(StrGzip, StrGzip.size() * 3 / 4),
      Flipped(StrGzip, StrGzip.size() - 6),  // the check of the data
      Flipped(StrMembers, StrMembers.size() / 3 + 2),
      StrGzip + "garbage",
      StrZstd.substr(0, StrZstd.size() / 2),
      StrZstd.substr(0, StrZstd.size() - 2),
      Flipped(StrZstd, 30),
      Flipped(StrZstd, StrZstd.size() * 3 / 4),
      Flipped(StrZstd, StrZstd.size() - 2),  // the checksum
      Flipped(StrFrames, StrFrames.size() / 2),
      StrZstd + "garbage",
      StrFound,
  };
  for (std::size_t NdxCase = 0; NdxCase < std::size(DYA_DAMAGED); ++NdxCase) {
    SCOPED_TRACE("case " + std::to_string(NdxCase));
    const std::string& StrStored = DYA_DAMAGED[NdxCase];
    const std::string StrPath = Write("damaged", StrStored);
    std::string StrFirst;
    for (const std::size_t NdxStep : {std::size_t{1}, std::size_t{3}, std::size_t{4096}, std::size_t{1} << 20}) {
      for (const bool BlnPipe : {false, true}) {
        SCOPED_TRACE(std::to_string(NdxStep) + (BlnPipe ? " from a pipe" : " from a file"));
        TPipe Pipe(StrStored);
        TInputBytes In = BlnPipe ? TInputBytes(Pipe.Take(), true) : TInputBytes(StrPath.c_str());
        const std::string StrRead = ReadAll(In, NdxStep);
        if (StrFirst.empty()) {
          StrFirst = StrRead;
          const std::size_t NdxFailed = StrRead.rfind("<failed: damaged ");
          ASSERT_NE(NdxFailed, std::string::npos) << StrRead.substr(StrRead.size() - std::min<std::size_t>(StrRead.size(), 80));
          EXPECT_EQ(StrRead.find("Destination buffer"), std::string::npos) << StrRead.substr(NdxFailed);
          // What came before the failure is the text's own.
          if (StrStored != StrFound) {
            EXPECT_EQ(StrText.compare(0, NdxFailed, StrRead, 0, NdxFailed), 0);
          }
        } else {
          EXPECT_TRUE(StrRead == StrFirst) << StrRead.size() << " bytes against " << StrFirst.size() << ": "
                                           << StrRead.substr(StrRead.size() - std::min<std::size_t>(StrRead.size(), 80));
        }
      }
    }
  }
}

// What a load of a data-set file came to: the rows as the writer writes
// them, or the error with its place and detail.
class DecompressLoadTest : public DecompressTest {
 protected:
  std::string Outcome(const char* StrPath) {
    Data* PtrDatExpected = nullptr;
    Data* PtrDatGenerated = nullptr;
    std::string StrResult;
    try {
      const int IntStatus = Tools.LoadDataSets(StrPath, &PtrDatExpected, &PtrDatGenerated, nullptr);
      StrResult = "status " + std::to_string(IntStatus) + "\n";
      const std::string StrWritten = Scratch.PathOf("written.dat");
      if (IntStatus == SUCCESS && Tools.SaveDataSet(StrWritten.c_str(), PtrDatExpected, PtrDatGenerated, nullptr) == SUCCESS) {
        StrResult += testfiles::ReadFile(StrWritten);
      }
    } catch (const FileTools::Error& Err) {
      StrResult = std::to_string(Err.line) + ":" + std::to_string(Err.column) + ": " + Err.message +
                  (Err.detail != nullptr ? std::string(" / ") + Err.detail : std::string());
    }
    delete PtrDatExpected;
    delete PtrDatGenerated;
    return StrResult;
  }

  FileTools Tools;
};

TEST_F(DecompressLoadTest, CompressedAndPipedFilesLoadAsThePlainFileOrFailInItsPlace) {
  // A row of the large text that ends a little past the reader's first
  // block, and one far past it: errors there have places counted across
  // blocks, in the block before the present one and in the present one.
  const std::string StrLarge = DataSetText(150000);
  const std::size_t NdxAtBlock = StrLarge.find('\n', (1u << 20) - 6);
  const std::size_t NdxFar = StrLarge.find('\n', 2500000);
  ASSERT_NE(NdxFar, std::string::npos);
  auto Damaged = [&](std::size_t NdxAt, const std::string& StrInsert) {
    std::string StrText = StrLarge;
    return StrText.insert(NdxAt, StrInsert);
  };
  // One row on a line of 2.6 MB, an error at its end: the line began before
  // the bytes still held, so its start is the one counted as blocks passed.
  std::string StrLongLine = "[DataSet]\n[Rows = 1]\n[Inputs = 1300000]\n[Data]\n";
  for (int NdxValue = 1; NdxValue < 1300000; ++NdxValue) StrLongLine += "1 ";
  StrLongLine += "abc\n[~Data]\n[~DataSet]\n";
  const std::string DYA_TEXTS[] = {
      DataSetText(5),
      "[DataSet]\n[Rows = 2]\n[Inputs = 1]\n[ExpectedOutputs = Labels]\n[Data]\n1 [a b=0.5]\n2 /* c */ [c]\n[~Data]\n[~DataSet]\n",
      "[DataSet]\n[Rows = 2]\n[Inputs = 1]\n[ExpectedOutputs = 1]\n[GeneratedOutputs = 1]\n[Data]\n1 2 3\n4 5 6\n[~Data]\n[~DataSet]\n",
      "[DataSet]\n[Rows = 3]\n[Inputs = 2]\n[ExpectedOutputs = 1]\n[Data]\n1 2 3\n4 [x] 6\n7 8 9\n[~Data]\n[~DataSet]\n",
      "[DataSet]\n[Rows = 3]\n[Inputs = 2]\n[ExpectedOutputs = 1]\n[Data]\n1 2 3\n4 5 6\n[~Data]\n[~DataSet]\n",
      "[DataSet]\n[Rows = 1]\n[Inputs = 2]\n[ExpectedOutputs = 1]\n[Data]\n1 2 3\n4 5 6\n[~Data]\n[~DataSet]\n",
      "[DataSet]\n[Rows = 1]\n[Inputs = 1]\n[ExpectedOutputs = Labels]\n[Data]\n1 a]\n[~Data]\n[~DataSet]\n",
      "[DataSet]\n[Rows = 1]\n[Inputs = Labels]\n[Data]\n[~Data]\n[~DataSet]\n",
      "[DataSet]\n[Rows = 1]\n[Inputs = 1]\n[Data]\n1 /* open\n\n",
      "[Network]\n",
      Damaged(NdxAtBlock, " [y] "),
      Damaged(NdxAtBlock + 1, "\n\n  [~Data] "),
      Damaged(NdxFar, " 1.5.5 [z]"),
      Damaged(NdxFar, "/* a comment\n\n that never ends"),
      StrLarge.substr(0, NdxFar),
      StrLongLine,
  };
  for (const std::string& StrText : DYA_TEXTS) {
    SCOPED_TRACE(StrText.substr(0, 60));
    const std::string StrPlain = Outcome(Write("plain.dat", StrText).c_str());
    for (const TForm Form : CompressedForms()) {
      SCOPED_TRACE(NameOf(Form));
      EXPECT_EQ(Outcome(Write("stored.dat", Stored(Form, StrText)).c_str()), StrPlain);
    }
    for (const TForm Form : {FORM_PLAIN, FORM_ZSTD}) {
      SCOPED_TRACE(std::string("piped ") + NameOf(Form));
      TPipe Pipe(Stored(Form, StrText));
      EXPECT_EQ(Outcome(Pipe.Name().c_str()), StrPlain);
    }
  }
}

TEST_F(DecompressLoadTest, TheProbeTheHeaderAndTheChunksReadCompressedFilesAsPlainOnes) {
  const std::string StrText = DataSetText(2000);
  const std::string StrBadHeader = "[DataSet]\n[Rows = 1]\n[Inputs = 1]\n[Bogus = 2]\n[Data]\n1\n[~Data]\n[~DataSet]\n";
  // What the probe, the header load, a chunk walk and the stream's header
  // reader make of a file: one text to compare.
  auto Readings = [&](const std::string& StrPath) {
    std::string StrAll;
    try {
      std::unique_ptr<TKQstructure> PtrReply(Tools.ProbeFileHeader(StrPath.c_str()));
      std::ostringstream Reply;
      if (PtrReply != nullptr) PtrReply->Print(Reply);
      StrAll += Reply.str();
    } catch (const FileTools::Error& Err) {
      StrAll += std::to_string(Err.line) + ":" + std::to_string(Err.column) + ": " + Err.message;
    }
    TRowSelection Selection;
    try {
      StrAll += " header " + std::to_string(namedloads::LoadHeader(StrPath.c_str(), &Selection));
    } catch (const FileTools::Error& Err) {
      StrAll += std::to_string(Err.line) + ":" + std::to_string(Err.column) + ": " + Err.message;
    }
    for (const int NdxChunk : {1, 400}) {
      int NdxOffset = 0;
      for (int NdxFirst = 0; NdxFirst < 2000; NdxFirst += NdxChunk) {
        Data* PtrDatExpected = nullptr;
        try {
          if (Tools.LoadDataSetChunk(StrPath.c_str(), &NdxOffset, &NdxChunk, &PtrDatExpected) != SUCCESS) break;
          double DblFirst = 0;
          PtrDatExpected->GetInputDatum(0, 0, &DblFirst);
          StrAll += " " + std::to_string(NdxOffset) + "/" + std::to_string(DblFirst);
        } catch (const FileTools::Error& Err) {
          StrAll += " " + std::to_string(Err.line) + ":" + std::to_string(Err.column) + ": " + Err.message;
          delete PtrDatExpected;
          break;
        }
        delete PtrDatExpected;
        if (NdxChunk == 1 && NdxFirst == 20) NdxFirst = 2000 - 20;  // forty single rows suffice
      }
    }
    // The header read from the stream, which finds its places by reading
    // the stream again from its start.
    FileHandler::TInputBytes In(StrPath.c_str());
    int NdxInputs = 0, NdxExpected = 0, NdxGenerated = 0, NdxErrors = 0, NdxRows = 0;
    FileTools::Element Ended{};
    try {
      FileTools::Element First = Tools.ReadElement(nullptr, In.Stream(), false);
      delete[] First.name;
      delete[] First.value;
      StrAll += " stream " + std::to_string(Tools.ReadDataSetHeader(In.Stream(), &NdxInputs, &NdxExpected,
                                                                     &NdxGenerated, &NdxErrors, &NdxRows, &Ended));
      delete[] Ended.name;
      delete[] Ended.value;
    } catch (const FileTools::Error& Err) {
      StrAll += " " + std::to_string(Err.line) + ":" + std::to_string(Err.column) + ": " + Err.message;
    }
    return StrAll;
  };
  const std::string StrBadCount = "[DataSet]\n[Rows = 1]\n\n  [Inputs = x]\n[Data]\n1\n[~Data]\n[~DataSet]\n";
  for (const std::string& StrFile : {StrText, StrBadHeader, StrBadCount}) {
    const std::string StrPlain = Readings(Write("plain.dat", StrFile));
    EXPECT_NE(StrPlain.find(':'), std::string::npos) << StrPlain;  // every reading failed somewhere, or named its reply
    for (const TForm Form : CompressedForms()) {
      SCOPED_TRACE(NameOf(Form));
      EXPECT_EQ(Readings(Write("stored.dat", Stored(Form, StrFile))), StrPlain);
    }
  }
}

// A word beyond the loader's limit (here lowered to 2048 bytes) is refused
// at its first byte beyond the limit, with the same place and detail from
// a plain, compressed or piped file, and from the first block or far into
// the file; a word of exactly the limit is read, and so is one that white
// space beyond ASCII ends right there.
TEST_F(DecompressTest, AWordBeyondTheLoadersLimitIsRefusedInTheSamePlaceFromEverySource) {
  constexpr std::size_t NDX_LIMIT = 2048;
  const std::string StrLimit(NDX_LIMIT, 'n');
  const std::string StrHead = "[DataSet]\n[Rows = 2]\n[Inputs = 1]\n[ExpectedOutputs = Labels]\n[Data]\n";
  const std::string StrTail = "[~Data]\n[~DataSet]\n";
  // Past the reader's first block of 1 MiB.
  std::string StrFar = DataSetText(100000);
  const std::size_t NdxFar = StrFar.find('\n', 1200000) + 1;
  ASSERT_GT(NdxFar, 1200000u);
  StrFar.insert(NdxFar, "  " + StrLimit + "x\n");
  const long long LngFarLine = std::count(StrFar.begin(), StrFar.begin() + static_cast<long>(NdxFar), '\n') + 1;
  const struct {
    const char* StrName;
    std::string StrText;
    std::string StrOutcome;  // "read", or the error's "line:column"
  } Cases[] = {
      {"a label name", StrHead + "1 [a]\n2 [b " + StrLimit + "x]\n" + StrTail, "7:2054"},
      {"a label name at hand", StrHead + "1 [a]\n2 [" + StrLimit + "e=0.5 b]\n" + StrTail, "7:2052"},
      {"a number", StrHead + "1 [a]\n1" + std::string(NDX_LIMIT, '0') + " [b]\n" + StrTail, "7:2049"},
      {"a key of the header", "[DataSet]\n[" + std::string(NDX_LIMIT + 1, 'k') + " = 1]\n", "2:2050"},
      {"UTF-8 past the limit", StrHead + "1 [a]\n2 [" + StrLimit.substr(1) + "\xc3\xa9]\n" + StrTail, "7:2051"},
      {"far into the file", StrFar, std::to_string(LngFarLine) + ":2051"},
      {"a name of the limit", StrHead + "1 [a]\n2 [" + StrLimit + "]\n" + StrTail, "read"},
      {"white space after the limit", StrHead + "1 [a]\n2 [" + StrLimit + "\xc2\xa0]\n" + StrTail, "read"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.StrName);
    for (const TForm Form : {FORM_PLAIN, FORM_GZIP, FORM_ZSTD}) {
      for (const bool BlnPiped : {false, true}) {
        SCOPED_TRACE(std::string(BlnPiped ? "piped " : "") + NameOf(Form));
        TPipe Pipe(BlnPiped ? Stored(Form, Case.StrText) : std::string());
        const std::string StrPath = BlnPiped ? Pipe.Name() : Write("words.dat", Stored(Form, Case.StrText));
        TInputFile In;
        ASSERT_TRUE(In.Open(StrPath.c_str()));
        TDataSetLoader Loader;
        Loader.SetWordLimit(NDX_LIMIT);
        EXPECT_EQ(Loader.WordLimit(), NDX_LIMIT);
        Data* PtrDatExpected = nullptr;
        Data* PtrDatGenerated = nullptr;
        std::string StrOutcome = "read";
        try {
          Loader.LoadDataSets(In, &PtrDatExpected, &PtrDatGenerated);
        } catch (const FileTools::Error& Err) {
          StrOutcome = std::to_string(Err.line) + ":" + std::to_string(Err.column);
          EXPECT_TRUE(TDataSetLoader::IsWordTooLong(Err)) << Err.message;
          ASSERT_NE(Err.detail, nullptr);
          EXPECT_STREQ(Err.detail, "the word that runs on here is longer than 2048 bytes, the longest word the reader takes");
        }
        delete PtrDatExpected;
        delete PtrDatGenerated;
        EXPECT_EQ(StrOutcome, Case.StrOutcome);
      }
    }
  }
  // Below the least limit, the least; by default, 64 MiB.
  TDataSetLoader Loader;
  EXPECT_EQ(Loader.WordLimit(), std::size_t(64) << 20);
  Loader.SetWordLimit(10);
  EXPECT_EQ(Loader.WordLimit(), TDataSetLoader::NDX_WORD_LIMIT_LEAST);
}

}  // namespace
