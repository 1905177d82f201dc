// dataset mix, the one command from a CSV to the CSVs of a mix and its
// rest, against the three commands it stands for run by hand: dataset
// import, blendrows and dataset export give the same bytes for the same
// seed and options; and what it refuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/apps/ToolRun.h"

namespace {

using toolrun::Dataset;
using toolrun::ReadFile;
using toolrun::TRun;
using toolrun::TScratch;
using toolrun::WriteFile;

// A table with the class column in the middle, class values that need
// quoting or escaping in file names, numbers of every form a user's table
// has (signs, exponents, leading zeros, 17 digits, hexadecimal), and a row
// with a missing value; with ChrDecimal ',' every decimal point a comma,
// with BlnInfinities infinities in two rows.
std::string Table(bool BlnHeader, char ChrDelimiter, char ChrDecimal = '.', bool BlnInfinities = false) {
  // Two of these class values bear on parsing and naming: the quoted one holds a comma, so in a
  // comma-separated table it stays one cell only through its quotes, and "1/2" holds a path
  // separator, which cannot stand as it is in the name of a class file.
  const char* const DYA_CLASSES[] = {"small", "Iris setosa", "\"a, b\"", "1/2"};
  const char* const DYA_NUMBERS[] = {"+2.5", "1e5", ".5", "00012.50", "4.803999999999999", "-0", "0x10", "7", "-3.25",
                                     "5.3660000000000005", "1E-7", "123456789"};
  std::ostringstream Text;
  const std::string StrDelimiter(1, ChrDelimiter);
  if (BlnHeader) Text << "first" << StrDelimiter << "second" << StrDelimiter << "kind" << StrDelimiter << "third\n";
  for (int NdxRow = 0; NdxRow < 61; ++NdxRow) {
    // Classes of 31, 15, 8 and 7 rows.
    const int NdxClass = NdxRow % 2 == 0 ? 0 : NdxRow % 4 == 1 ? 1 : NdxRow % 8 == 3 ? 2 : 3;
    // Steps of 5 through 12 numbers reach all twelve, as 5 and 12 share no factor, so the third
    // column holds every form the first does, but paired differently. Row 40 falls in class small,
    // which leaves it 30 usable rows of 31. Rows 17 and 33 both fall in Iris setosa, and 1e400 is
    // an infinity only because it overflows a double.
    const std::string StrThird = NdxRow == 40 ? "n/a" : !BlnInfinities ? DYA_NUMBERS[(NdxRow * 5) % 12]
                                 : NdxRow == 17 ? "-inf" : NdxRow == 33 ? "1e400" : DYA_NUMBERS[(NdxRow * 5) % 12];
    Text << DYA_NUMBERS[NdxRow % 12] << StrDelimiter << NdxRow << StrDelimiter << DYA_CLASSES[NdxClass] << StrDelimiter
         << StrThird << "\n";
  }
  std::string StrText = Text.str();
  // The replacement runs over the whole text, which is harmless because neither the header nor a
  // class value holds a point. ChrDelimiter must not be a comma here, or a number such as 2,5
  // would fall apart into two cells.
  if (ChrDecimal == ',') std::replace(StrText.begin(), StrText.end(), '.', ',');
  return StrText;
}

// The class files import lists, in its order, from its report.
std::vector<std::string> ClassFilesOf(const std::string& StrReport) {
  // Each line of the report becomes one entry, so the size of the result is also the number of
  // classes. The 4 added to the position keeps ".dat" and drops the colon and the counts after it.
  std::vector<std::string> DyaStrFiles;
  std::istringstream Lines(StrReport);
  std::string StrLine;
  while (std::getline(Lines, StrLine)) DyaStrFiles.push_back(StrLine.substr(0, StrLine.find(".dat: ") + 4));
  return DyaStrFiles;
}

// One way of reading and mixing the table, used twice: the word lists go unchanged to the separate
// commands and to mix, so a difference in the output cannot come from different options. The
// defaulted members describe a comma-separated table with a header, so a case spells out only what
// departs from that.
struct TCase {
  const char* StrName;
  // A --label in here takes the place of the default --label kind.
  std::vector<std::string> DyaReading;  // how the table is read, for import and mix alike
  std::vector<std::string> DyaMixing;   // blendrows's options, the same for mix
  std::string StrRows;                  // the count
  bool BlnTest;                         // a second CSV, the rest
  // Used for the export by hand alone; mix gets no such words and has to arrive at the same header
  // by itself. Empty means export is told no names.
  std::vector<std::string> DyaExport;   // how export names the columns
  bool BlnHeader = true;
  std::string StrExtension = ".csv";
  std::string StrPreamble = "";  // lines before the table
  char ChrDelimiter = ',';  // for .csv
  char ChrDecimal = '.';
  bool BlnInfinities = false;
};

class DatasetMixTest : public ::testing::Test {
 protected:
  TScratch Scratch;
};

TEST_F(DatasetMixTest, GivesTheRowsOfImportBlendrowsAndExportRunByHand) {
  const std::vector<std::string> DyaNames = {"--names-from", "data.csv", "--label", "kind"};
  // The counts are chosen against usable classes of 30, 15, 8 and 7 rows. "max" asks for more than
  // the smaller classes hold and "40" for more than any class holds, so those cases need
  // --oversample, while "min", "5" and "upto:6" can be met without it. "--label 3" names the kind
  // column by its position, since that table has no header, and the two skipped lines are the
  // preamble's text line and the empty one after it.
  const TCase DyaCases[] = {
      {"the smallest class's rows", {"--skip-invalid"}, {}, "min", false, DyaNames},
      {"held out, then drawn", {"--skip-invalid"}, {"--hold-out", "20%"}, "3", true, DyaNames},
      {"drawn again to the largest", {"--skip-invalid"}, {"--oversample"}, "max", true, DyaNames},
      {"held out, then drawn again", {"--skip-invalid"}, {"--oversample", "--hold-out", "upto:2"}, "150%", true, DyaNames},
      {"the rest of a cap", {"--skip-invalid", "--inputs", "third,first"}, {}, "upto:6", true, {"--names", "third,first,kind"}},
      {"no header", {"--skip-invalid", "--no-header", "--label", "3"}, {}, "all", true, {}, false},
      {"tabs", {"--skip-invalid"}, {"--hold-out", "1"}, "50%", true, {"--names-from", "data.tsv", "--label", "kind"}, true, ".tsv"},
      {"lines before the table", {"--skip-invalid", "--skip-lines", "2"}, {}, "min", true, {}, true, ".csv",
       "exported 2026-12-21\n\n"},
      {"decimal commas", {"--skip-invalid", "--decimal", ","}, {"--hold-out", "2"}, "all", true, {}, true, ".csv", "", ';', ','},
      {"a column excluded", {"--skip-invalid", "--exclude", "second"}, {}, "5", true, {"--names", "first,third,kind"}},
      {"columns by range", {"--skip-invalid", "--inputs", "1-2,4"}, {}, "min", false, DyaNames},
      {"infinities taken", {"--skip-invalid", "--allow-infinite"}, {"--oversample"}, "40", true, {}, true, ".csv", "", ',', '.',
       true},
  };
  for (const TCase& Case : DyaCases) {
    SCOPED_TRACE(Case.StrName);
    const std::string StrData = "data" + Case.StrExtension;
    // Written anew for each case before any command runs, because the import, the mix and an
    // export with --names-from all read this same file. The .tsv extension overrides ChrDelimiter
    // with a tab.
    WriteFile(Scratch.Work() / StrData, Case.StrPreamble + Table(Case.BlnHeader, Case.StrExtension == ".tsv" ? '\t' : Case.ChrDelimiter,
                                                                   Case.ChrDecimal, Case.BlnInfinities));
    // Class files of an earlier case must not be there when this case imports, so that blendrows
    // can read only what this import wrote.
    std::filesystem::remove_all(Scratch.Work() / "classes");
    // Default label, dropped when the case brings its own, so that --label is never given twice.
    // Both the import and the mix below use the result.
    std::vector<std::string> DyaLabel = {"--label", "kind"};
    for (const std::string& StrWord : Case.DyaReading) {
      if (StrWord == "--label") DyaLabel.clear();
    }
    // By hand.
    std::vector<std::string> DyaImport = {"import"};
    DyaImport.insert(DyaImport.end(), DyaLabel.begin(), DyaLabel.end());
    DyaImport.insert(DyaImport.end(), Case.DyaReading.begin(), Case.DyaReading.end());
    DyaImport.insert(DyaImport.end(), {StrData, "classes"});
    const TRun Import = Dataset(Scratch, DyaImport);
    ASSERT_EQ(Import.IntStatus, 0) << Import.StrErr;
    const std::vector<std::string> DyaStrFiles = ClassFilesOf(Import.StrOut);
    // A wrong number of files stops the test here, before it could pass a wrong count and list on
    // to blendrows.
    ASSERT_EQ(DyaStrFiles.size(), 4u) << Import.StrOut;
    // The same seed as the mix below; without it the two draws could not be compared byte for
    // byte. The class files follow in the order import reported them, preceded by their number.
    std::vector<std::string> DyaBlend = {"--seed", "21"};
    DyaBlend.insert(DyaBlend.end(), Case.DyaMixing.begin(), Case.DyaMixing.end());
    if (Case.BlnTest) DyaBlend.insert(DyaBlend.end(), {"--rest", "rest.dat"});
    DyaBlend.push_back(std::to_string(DyaStrFiles.size()));
    DyaBlend.insert(DyaBlend.end(), DyaStrFiles.begin(), DyaStrFiles.end());
    DyaBlend.insert(DyaBlend.end(), {Case.StrRows, "mix.dat"});
    const TRun Blend = Scratch.Run(DyaBlend);
    ASSERT_EQ(Blend.IntStatus, 0) << Blend.StrErr;
    // make_pair turns the literals, arrays of different lengths, into plain pointers, so both
    // pairs have one type and can share the list. For that reason the name is made a std::string
    // before it is compared below, as == on pointers would not compare the text.
    for (const auto& [StrFrom, StrTo] : {std::make_pair("mix.dat", "hand_train"), std::make_pair("rest.dat", "hand_test")}) {
      // With no rest asked for, a rest.dat in the folder could only be an earlier case's.
      if (!Case.BlnTest && std::string(StrFrom) == "rest.dat") continue;
      std::vector<std::string> DyaExport = {"export"};
      DyaExport.insert(DyaExport.end(), Case.DyaExport.begin(), Case.DyaExport.end());
      DyaExport.insert(DyaExport.end(), {StrFrom, StrTo + Case.StrExtension});
      const TRun Export = Dataset(Scratch, DyaExport);
      ASSERT_EQ(Export.IntStatus, 0) << Export.StrErr;
    }
    // In one command, on one thread and on three, telling what import tells.
    for (const char* StrThreads : {"1", "3"}) {
      SCOPED_TRACE(std::string(StrThreads) + " threads");
      std::vector<std::string> DyaMix = {"mix", "--threads", StrThreads, "--seed", "21", "--rows", Case.StrRows};
      DyaMix.insert(DyaMix.end(), DyaLabel.begin(), DyaLabel.end());
      DyaMix.insert(DyaMix.end(), Case.DyaReading.begin(), Case.DyaReading.end());
      DyaMix.insert(DyaMix.end(), Case.DyaMixing.begin(), Case.DyaMixing.end());
      DyaMix.insert(DyaMix.end(), {StrData, "train" + Case.StrExtension});
      if (Case.BlnTest) DyaMix.push_back("test" + Case.StrExtension);
      const TRun Mix = Dataset(Scratch, DyaMix);
      ASSERT_EQ(Mix.IntStatus, 0) << Mix.StrErr;
      // Equality means that mix passes on import's notices and adds none of its own when --verbose
      // is not given.
      EXPECT_EQ(Mix.StrErr, Import.StrErr);
      // This is row 40 with its "n/a". The count stays 1 in the case with infinities too, because
      // --allow-infinite keeps those two rows.
      EXPECT_NE(Mix.StrErr.find("left out 1 row with a missing value"), std::string::npos) << Mix.StrErr;
      const std::string StrHand = ReadFile(Scratch.Work() / ("hand_train" + Case.StrExtension));
      // Compared inside EXPECT_TRUE so that a failure prints the short message and not two whole
      // tables.
      EXPECT_TRUE(ReadFile(Scratch.Work() / ("train" + Case.StrExtension)) == StrHand) << "the mixes differ";
      // Guards against two files that agree because both are nearly empty: a header of the four
      // names alone takes 24 bytes.
      EXPECT_GT(StrHand.size(), 40u);
      if (Case.BlnTest) {
        EXPECT_TRUE(ReadFile(Scratch.Work() / ("test" + Case.StrExtension)) ==
                    ReadFile(Scratch.Work() / ("hand_test" + Case.StrExtension)))
            << "the rests differ";
      }
    }
  }
}

// A class of more rows than the first blocks the command holds rows in:
// every row comes out once, as it went in.
TEST_F(DatasetMixTest, AClassOfManyRowsComesOutWhole) {
  std::string StrTable = "id,kind\n";
  // Every fiftieth row is of class b, which gives 2,800 rows of b and 137,200 of a. With --rows
  // all nothing is left out or drawn twice, so the output must be a permutation of the input.
  constexpr int NDX_ROWS = 140000;
  for (int NdxRow = 0; NdxRow < NDX_ROWS; ++NdxRow) StrTable += std::to_string(NdxRow) + (NdxRow % 50 == 0 ? ",b\n" : ",a\n");
  WriteFile(Scratch.Work() / "many.csv", StrTable);
  const TRun Run = Dataset(Scratch, {"mix", "--seed", "5", "--label", "kind", "--rows", "all", "many.csv", "all.csv"});
  ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
  std::vector<char> DyaSeen(NDX_ROWS, 0);
  std::istringstream Lines(ReadFile(Scratch.Work() / "all.csv"));
  std::string StrLine;
  std::getline(Lines, StrLine);
  EXPECT_EQ(StrLine, "id,kind");
  int NdxLines = 0;
  while (std::getline(Lines, StrLine)) {
    // stoi stops at the comma, so the whole line can be passed.
    const int NdxId = std::stoi(StrLine);
    // The range is tested before the id is used as an index, and an id seen before fails at once.
    // Unique ids within the range, together with the final count of lines, prove that no row is
    // missing.
    ASSERT_TRUE(NdxId >= 0 && NdxId < NDX_ROWS && DyaSeen[static_cast<std::size_t>(NdxId)] == 0) << StrLine;
    DyaSeen[static_cast<std::size_t>(NdxId)] = 1;
    EXPECT_EQ(StrLine.substr(StrLine.find(',') + 1), NdxId % 50 == 0 ? "b" : "a") << StrLine;
    ++NdxLines;
  }
  EXPECT_EQ(NdxLines, NDX_ROWS);
}

// The first line of StrErr that is no notice of how the table was read.
std::string FirstProblem(const std::string& StrErr) {
  std::istringstream Lines(StrErr);
  std::string StrLine;
  while (std::getline(Lines, StrLine)) {
    if (StrLine.find(": the first row is read as ") == std::string::npos &&
        StrLine.find(": left out ") == std::string::npos &&
        StrLine.find(": the cells are separated by ") == std::string::npos) {
      return StrLine;
    }
  }
  // When there are only notices the result is empty, which matches no expected message, so a run
  // that reports no problem fails the comparison.
  return std::string();
}

TEST_F(DatasetMixTest, RefusesWhatItCannotMix) {
  WriteFile(Scratch.Work() / "data.csv", Table(true, ','));
  WriteFile(Scratch.Work() / "one.csv", "x,kind\n1,a\n2,a\n");
  WriteFile(Scratch.Work() / "inf.csv", "x,kind\n1,a\ninf,b\n");
  WriteFile(Scratch.Work() / "comma.csv", "x;y;kind\n1,5;2;a\n3;4;b\n");
  WriteFile(Scratch.Work() / "short.csv", "x,y,kind\n1,2,a\n3,b\n");
  const std::pair<std::vector<std::string>, std::string> DyaCases[] = {
      {{"mix", "data.csv", "train.csv"}, "dataset: mix: --label COLUMN names the class column, which the mix draws by"},
      {{"mix", "--label", "kind", "--hold-out", "20%", "data.csv", "train.csv"},
       "dataset: mix: --hold-out needs a second CSV after the mix's, where the rows held out go"},
      {{"mix", "--label", "kind", "--rows", "20.5%", "data.csv", "train.csv"},
       "dataset: mix: --rows must be a whole number of percent, not '20.5%'"},
      {{"mix", "--label", "kind", "--rows", "mins", "data.csv", "train.csv"},
       "dataset: mix: --rows must be a whole number, not 'mins' (or a percentage such as 20%, all, min, max or upto:N)"},
      {{"mix", "--label", "kind", "--rows", "max", "data.csv", "train.csv"},
       "dataset: mix: --rows max asks for more rows than a class holds: --oversample draws rows again to make up the count"},
      {{"mix", "--label", "kind", "--rows", "10", "--skip-invalid", "data.csv", "train.csv"},
       "dataset: mix: class 'a, b' has 8 rows; 10 were asked for (--oversample draws rows again)"},
      {{"mix", "--label", "kind", "--hold-out", "8", "--skip-invalid", "data.csv", "train.csv", "test.csv"},
       "dataset: mix: class '1/2' has 7 rows; 8 were to be held out"},
      {{"mix", "--label", "kind", "one.csv", "train.csv"}, "dataset: mix: the table has 1 class; a mix takes at least 2"},
      // The table read by import's rules, its messages import's.
      {{"mix", "--label", "kind", "data.csv", "train.csv"}, "dataset: data.csv:42:28: 'third' holds 'n/a', a missing value"},
      {{"mix", "--label", "kind", "inf.csv", "train.csv"}, "dataset: inf.csv:3:1: 'x' holds 'inf', an infinity"},
      {{"mix", "--label", "kind", "comma.csv", "train.csv"}, "dataset: comma.csv:2:1: 'x' holds '1,5', which is not a number"},
      {{"mix", "--label", "kind", "short.csv", "train.csv"}, "dataset: short.csv:3: 2 cells, but the header row has 3"},
      {{"mix", "--label", "kind", "--decimal", "x", "data.csv", "train.csv"}, "dataset: the decimal mark 'x' is neither '.' nor ','"},
      {{"mix", "--label", "kind", "--skip-lines", "100", "data.csv", "train.csv"},
       "dataset: data.csv: the file holds 62 lines, no more than --skip-lines 100 leaves out"},
      {{"mix", "--label", "kind", "--exclude", "kind", "data.csv", "train.csv"},
       "dataset: data.csv: 'kind' is the label and excluded at once"},
      {{"mix", "--label", "kind", "--inputs", "1-3", "data.csv", "train.csv"},
       "dataset: data.csv: 'kind' is an input and the label at once"},
      {{"mix", "--label", "kind", "data.csv", "data.csv"},
       "dataset: the destination data.csv is the file read (data.csv); the run would replace it: name another destination"},
      {{"mix", "--label", "kind", "data.csv", "-", "-"},
       "dataset: the destinations (standard output) and (standard output) are the same file; each destination needs a file of its own"},
  };
  for (const auto& [DyaArgs, StrMessage] : DyaCases) {
    SCOPED_TRACE(::testing::PrintToString(DyaArgs));
    const TRun Run = Dataset(Scratch, DyaArgs);
    EXPECT_EQ(Run.IntStatus, 1);
    EXPECT_EQ(FirstProblem(Run.StrErr), StrMessage) << Run.StrErr;
    // The folder is shared by all the cases, so a file left by one refused run would also fail
    // those after it.
    EXPECT_FALSE(std::filesystem::exists(Scratch.Work() / "train.csv"));
    EXPECT_FALSE(std::filesystem::exists(Scratch.Work() / "test.csv"));
  }
  // --verbose tells the seed of a run without one, and the counts.
  const TRun Run = Dataset(Scratch, {"mix", "--verbose", "--skip-invalid", "--label", "kind", "--hold-out", "20%", "data.csv",
                                     "train.csv", "test.csv"});
  ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
  EXPECT_NE(Run.StrErr.find("dataset: mix: seed "), std::string::npos) << Run.StrErr;
  EXPECT_NE(Run.StrErr.find(" (from the system; --seed "), std::string::npos) << Run.StrErr;
  // Shares are rounded down: 20% of 30, 15, 8 and 7 rows holds out 6, 3, 1 and 1, the 11 rows of
  // test.csv. The smallest class keeps 6, and with no --rows given each class gives that many, 4
  // times 6 being the 24 rows of train.csv. The remaining 25 of the 60 rows go to neither file.
  EXPECT_NE(Run.StrErr.find("dataset: mix: class 'small': 30 rows, 6 held out, 6 drawn\n"), std::string::npos) << Run.StrErr;
  EXPECT_EQ(Run.StrOut, "train.csv: 24 rows, 4 columns\ntest.csv: 11 rows, 4 columns\n");
}

}  // namespace
