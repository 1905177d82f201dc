// Compressed and piped class files through the built tool: a mix of gzip and
// zstd class files is byte for byte the mix of their plain forms, from files,
// standard input and pipes; an error inside one reads as the plain file's,
// place included, also through a pipe; damaged data is refused, naming the
// file, with the destination untouched.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "tests/FileHandler/CompressedTexts.h"
#include "tests/apps/ToolRun.h"

namespace {

using compressedtexts::FORM_GZIP;
using compressedtexts::FORM_GZIP_MEMBERS;
using compressedtexts::FORM_PLAIN;
using compressedtexts::FORM_ZSTD;
using compressedtexts::FORM_ZSTD_FRAMES;
using compressedtexts::Stored;
using compressedtexts::TForm;

// Builds a class file without labels, as text: NdxRows rows of three inputs and one output. The
// first number is the seed, a dot and the row, so each row's text can be found on its own: row 17
// of seed 3 is "3.17 2 -0.25  3 ", since 17 * 7 % 13 is 2.
std::string ClassText(int NdxRows, int NdxSeed) {
  std::string StrText = "[FormatVersion = 1.0]\n\n[DataSet]\n[Rows = " + std::to_string(NdxRows) +
                        "]\n[Inputs = 3]\n[ExpectedOutputs = 1]\n[GeneratedOutputs = 0]\n[Error = 0]\n\n[Data]\n";
  for (int NdxRow = 0; NdxRow < NdxRows; ++NdxRow) {
    StrText += std::to_string(NdxSeed) + "." + std::to_string(NdxRow) + " " + std::to_string(NdxRow * 7 % 13) +
               " -0.25  " + std::to_string(NdxSeed) + " \n";
  }
  return StrText + "[~Data]\n\n[~DataSet]\n";
}

// GoogleTest makes a new fixture object for each test, so the scratch folders are not shared
// between tests.
class CompressedClassTest : public ::testing::Test {
 protected:
  void Put(const std::string& StrName, const std::string& StrBytes) const {
    toolrun::WriteFile(Scratch.Work() / StrName, StrBytes);
  }
  std::string Get(const std::string& StrName) const { return toolrun::ReadFile(Scratch.Work() / StrName); }

  // A shell command line run in the work folder, "$TOOL" standing for the
  // tool: its exit status and standard error.
  toolrun::TRun Shell(const std::string& StrCommand) const {
    // The redirection belongs to the bash command, after the cd, so this path has to hold from the
    // work folder too.
    const std::string StrErr = (Scratch.Root() / "shell-err").string();
    // bash is named because std::system starts sh, and process substitution is not plain sh.
    // StrCommand stands between single quotes, so it must hold none itself; they also leave
    // "$TOOL" for the inner bash to expand. With /dev/null as input, a command that pipes nothing
    // in meets the end at once.
    const std::string StrLine = "cd '" + Scratch.Work().string() + "' && TOOL='" + BLENDROWS_TOOL_PATH +
                                "' bash -c '" + StrCommand + "' 2>'" + StrErr + "' </dev/null";
    const int IntWait = std::system(StrLine.c_str());
    toolrun::TRun Run;
    // A shell that did not exit by itself gives -1, which equals no status the tests expect. In a
    // pipeline bash gives the status of the last command, here the tool, not that of cat.
    Run.IntStatus = WIFEXITED(IntWait) ? WEXITSTATUS(IntWait) : -1;
    Run.StrErr = toolrun::ReadFile(StrErr);
    return Run;
  }

  toolrun::TScratch Scratch;
};

TEST_F(CompressedClassTest, CompressedClassFilesMixAsTheirPlainForms) {
  const std::string StrIris = std::string(BLENDROWS_SOURCE_DIR) + "/examples/iris/";
  struct TClasses {
    const char* StrName;
    std::string StrFirst;
    std::string StrSecond;
  };
  // Both pairs go through the same rounds: made rows without labels, and two example files of the
  // source tree.
  const TClasses DYA_CLASSES[] = {
      {"unlabelled", ClassText(300, 1), ClassText(200, 2)},
      {"labelled", toolrun::ReadFile(StrIris + "setosa.dat"), toolrun::ReadFile(StrIris + "virginica.dat")},
  };
  for (const TClasses& Classes : DYA_CLASSES) {
    SCOPED_TRACE(Classes.StrName);
    Put("a.dat", Classes.StrFirst);
    Put("b.dat", Classes.StrSecond);
    // The seed and counts are the same in all runs below, so a differing mix comes from how the
    // classes were read. This run is the yardstick, hence the ASSERT.
    const toolrun::TRun Plain = Scratch.Run({"--seed", "7", "2", "a.dat", "b.dat", "40", "30", "plain.dat"});
    ASSERT_EQ(Plain.IntStatus, 0) << Plain.StrErr;
    const std::string StrPlain = Get("plain.dat");
    // Between them the pairs cover single and several members or frames, and a plain file beside a
    // compressed one.
    const std::pair<TForm, TForm> DYA_FORMS[] = {
        {FORM_GZIP, FORM_ZSTD}, {FORM_ZSTD_FRAMES, FORM_GZIP_MEMBERS}, {FORM_PLAIN, FORM_GZIP}};
    for (const auto& [FormFirst, FormSecond] : DYA_FORMS) {
      SCOPED_TRACE(std::string(compressedtexts::NameOf(FormFirst)) + " + " + compressedtexts::NameOf(FormSecond));
      // Told by their bytes, not their names.
      Put("a.in", Stored(FormFirst, Classes.StrFirst));
      Put("b.in", Stored(FormSecond, Classes.StrSecond));
      // mix.dat keeps its name from round to round, and an earlier round's mix would compare
      // equal; the exit status is what shows a failed run.
      const toolrun::TRun Mixed = Scratch.Run({"--seed", "7", "2", "a.in", "b.in", "40", "30", "mix.dat"});
      EXPECT_EQ(Mixed.IntStatus, 0) << Mixed.StrErr;
      EXPECT_EQ(Get("mix.dat"), StrPlain);
      // The first class from standard input: a file, then a pipe.
      toolrun::TLimits Limits;
      Limits.StrStdin = (Scratch.Work() / "a.in").string();
      // "-" as the first class reads standard input and "-" as the destination writes standard
      // output, so the mix is compared from StrOut.
      const toolrun::TRun FromInput = Scratch.Run({"--seed", "7", "2", "-", "b.in", "40", "30", "-"}, Limits);
      EXPECT_EQ(FromInput.IntStatus, 0) << FromInput.StrErr;
      EXPECT_EQ(FromInput.StrOut, StrPlain);
      const toolrun::TRun Piped = Shell("cat a.in | \"$TOOL\" --seed 7 2 - b.in 40 30 piped.dat");
      EXPECT_EQ(Piped.IntStatus, 0) << Piped.StrErr;
      EXPECT_EQ(Get("piped.dat"), StrPlain);
    }
  }
}

TEST_F(CompressedClassTest, AnErrorInACompressedOrPipedClassFileIsThePlainFilesErrorInItsPlace) {
  const std::string StrGood = ClassText(50, 3);
  Put("b.dat", StrGood);
  // Replaces every occurrence in a copy. The search goes on after the inserted text, as "\n3.17
  // [x] " itself holds "\n3.17 " and would be found again without end. StrFrom must not be empty.
  auto Replace = [](std::string StrText, const std::string& StrFrom, const std::string& StrTo) {
    for (std::size_t NdxAt = 0; (NdxAt = StrText.find(StrFrom, NdxAt)) != std::string::npos; NdxAt += StrTo.size()) {
      StrText.replace(NdxAt, StrFrom.size(), StrTo);
    }
    return StrText;
  };
  // A stray word in row 17, a comment opened in row 40 and never closed, a 51st row where 50 are
  // announced, and a text cut short. The closing lines take 20 bytes, so cutting 40 also removes
  // row 49 (17 bytes) and the last number of row 48.
  const std::string DYA_BAD[] = {
      Replace(StrGood, "\n3.17 ", "\n3.17 [x] "),
      Replace(StrGood, "\n3.40 ", "\n3.40 /* open\n"),
      Replace(StrGood, "[~Data]", "1 2 3 4\n[~Data]"),
      StrGood.substr(0, StrGood.size() - 40),
  };
  for (const std::string& StrBad : DYA_BAD) {
    Put("bad.dat", StrBad);
    const toolrun::TRun Plain = Scratch.Run({"2", "bad.dat", "b.dat", "1", "1", "out.dat"});
    ASSERT_EQ(Plain.IntStatus, 1);
    // Makes sure the plain message carries a line and a column; otherwise the comparisons below
    // could agree without any place in them.
    ASSERT_TRUE(std::regex_search(Plain.StrErr, std::regex("^blendrows: bad\\.dat:[0-9]+:[0-9]+: "))) << Plain.StrErr;
    SCOPED_TRACE(Plain.StrErr);
    for (const TForm Form : {FORM_GZIP, FORM_ZSTD}) {
      Put("bad.in", Stored(Form, StrBad));
      const toolrun::TRun Compressed = Scratch.Run({"2", "bad.in", "b.dat", "1", "1", "out.dat"});
      EXPECT_EQ(Compressed.IntStatus, 1);
      // Only the name may differ, so line and column have to count in the unpacked text, not in
      // the compressed bytes.
      EXPECT_EQ(Compressed.StrErr, Replace(Plain.StrErr, "bad.dat", "bad.in"));
    }
    const toolrun::TRun Piped = Shell("cat bad.dat | \"$TOOL\" 2 - b.dat 1 1 out.dat");
    EXPECT_EQ(Piped.IntStatus, 1);
    EXPECT_EQ(Piped.StrErr, Replace(Plain.StrErr, "bad.dat", "-"));
    // Process substitution, of the compressed file (zstd, put last above).
    const toolrun::TRun Substituted = Shell("\"$TOOL\" 2 <(cat bad.in) b.dat 1 1 out.dat");
    EXPECT_EQ(Substituted.IntStatus, 1);
    // bash hands the tool a path such as /dev/fd/63 whose number can vary, so the path is turned
    // back into the plain name before comparing.
    EXPECT_EQ(std::regex_replace(Substituted.StrErr, std::regex("/dev/fd/[0-9]+"), "bad.dat"), Plain.StrErr);
  }
  // No run here succeeds, so a destination that was not there before must still not be there.
  EXPECT_FALSE(std::filesystem::exists(Scratch.Work() / "out.dat"));
}

TEST_F(CompressedClassTest, DamagedCompressedDataIsRefusedNamingTheFileAndLeavesTheDestination) {
  const std::string StrClass = ClassText(400, 4);
  Put("b.dat", StrClass);
  Put("out.dat", "an earlier mix\n");
  const std::string StrGzip = Stored(FORM_GZIP, StrClass);
  const std::string StrZstd = Stored(FORM_ZSTD, StrClass);
  // Flips one bit in a copy of the bytes; NdxAt must lie within them.
  auto Flipped = [](std::string StrBytes, std::size_t NdxAt) {
    StrBytes[NdxAt] = static_cast<char>(StrBytes[NdxAt] ^ 0x10);
    return StrBytes;
  };
  struct TCase {
    const char* StrName;
    std::string StrBytes;
    const char* StrKind;
  };
  // One flipped bit in the middle, three bytes missing at the end, and extra bytes after a
  // complete stream. In gzip the three missing bytes belong to the eight of check sum and length
  // that close a member.
  const TCase DYA_CASES[] = {
      {"flipped.gz", Flipped(StrGzip, StrGzip.size() / 2), "gzip"},
      {"truncated.gz", StrGzip.substr(0, StrGzip.size() - 3), "gzip"},
      {"garbage.gz", StrGzip + "trailing", "gzip"},
      {"flipped.zst", Flipped(StrZstd, StrZstd.size() / 2), "zstd"},
      {"truncated.zst", StrZstd.substr(0, StrZstd.size() - 3), "zstd"},
      {"garbage.zst", StrZstd + "trailing", "zstd"},
  };
  for (const TCase& Case : DYA_CASES) {
    SCOPED_TRACE(Case.StrName);
    Put(Case.StrName, Case.StrBytes);
    // The message is compared up to its opening bracket, as in "blendrows: flipped.gz: damaged
    // gzip data (", leaving the detail after it free.
    const std::string StrStart = std::string("blendrows: ") + Case.StrName + ": damaged " + Case.StrKind + " data (";
    const toolrun::TRun Run = Scratch.Run({"2", "b.dat", Case.StrName, "1", "1", "out.dat"});
    EXPECT_EQ(Run.IntStatus, 1);
    // rfind from position 0 can match only there, so this asks whether the message starts with
    // StrStart.
    EXPECT_EQ(Run.StrErr.rfind(StrStart, 0), 0u) << Run.StrErr;
    const toolrun::TRun Piped = Shell(std::string("cat ") + Case.StrName + " | \"$TOOL\" 2 b.dat - 1 1 out.dat");
    EXPECT_EQ(Piped.IntStatus, 1);
    EXPECT_EQ(Piped.StrErr.rfind(std::string("blendrows: -: damaged ") + Case.StrKind + " data (", 0), 0u)
        << Piped.StrErr;
    // Checked after both runs, the one from the file and the one from the pipe.
    EXPECT_EQ(Get("out.dat"), "an earlier mix\n");
  }
  // b.dat, out.dat and the six damaged files make 8; anything a refused run left behind would
  // raise the count.
  EXPECT_EQ(Scratch.Listing().size(), 2u + std::size(DYA_CASES));
}

}  // namespace
