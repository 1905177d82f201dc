// The built dataset tool on tables as users have them: header rows and
// rows of data that look alike, missing values, infinities, columns of text,
// blanks, preambles and decimal commas; values that need all their digits
// through import, blendrows and export; column names that come back by
// themselves; class files of any name, and those a folder holds already;
// and the messages that point the way when a table stands where a data-set
// file belongs or a class file's numbers run into other text.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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

std::vector<std::string> Lines(const std::string& StrText) {
  std::vector<std::string> DyaStrLines;
  std::istringstream In(StrText);
  for (std::string StrLine; std::getline(In, StrLine);) DyaStrLines.push_back(StrLine);
  return DyaStrLines;
}

// The rows of a data-set file's data block, as written.
std::vector<std::string> DataRows(const std::string& StrText) {
  const std::size_t NdxData = StrText.find("[Data]\n");
  const std::size_t NdxEnd = StrText.find("[~Data]");
  if (NdxData == std::string::npos || NdxEnd == std::string::npos) return {};
  return Lines(StrText.substr(NdxData + 7, NdxEnd - NdxData - 7));
}

// One import: the table, the words, and what comes of it.
struct TImportCase {
  const char* StrName;
  const char* StrFile;                      // the table's name in the scratch folder
  std::string StrTable;
  std::vector<std::string> DyaArgs;         // after "import", before the table and "out"
  int IntStatus;
  std::vector<std::string> DyaStrErr;       // lines standard error holds, in order
  std::string StrClass;                     // a class file of out/ (or "" for out as one file)
  std::vector<std::string> DyaStrRows;      // its data rows
};

TEST(DatasetTables, ImportReadsTheTablesUsersHave) {
  const std::vector<TImportCase> DYA_CASES = {
      // Header rows, told either way.
      {"a header", "d.csv", "x,y,k\n1,2,a\n", {"--label", "k"}, 0,
       {"dataset: d.csv: the first row is read as the column names (none of its cells is a number or empty); "
        "--no-header reads it as data"},
       "a", {"1 2   [a ] "}},
      {"years as names are data unless told", "d.csv", "2019,2020,k\n1,2,a\n", {"--label", "3"}, 0,
       {"dataset: d.csv: the first row is read as data (column 1 holds '2019', a number); --header reads it as the "
        "column names"},
       "a", {"1 2   [a ] "}},
      {"the names told", "d.csv", "2019,2020,k\n1,2,a\n", {"--header", "--label", "k"}, 0, {}, "a", {"1 2   [a ] "}},
      {"a first row with a missing value is data", "d.csv", "1.5,NA,a\n2,3,b\n", {"--label", "3"}, 1,
       {"dataset: d.csv: the first row is read as data (column 1 holds '1.5', a number); --header reads it as the "
        "column names",
        "dataset: d.csv:1:5: column 2 holds 'NA', a missing value",
        "dataset: --skip-invalid leaves out the rows with a missing value and counts them by column"},
       "", {}},
      {"a first row with an empty cell is data", "d.csv", "x,,k\n", {"--label", "3"}, 1,
       {"dataset: d.csv: the first row is read as data (column 2 is empty); --header reads it as the column names",
        "dataset: d.csv: left out 1 column of text: column 1 (--inputs chooses the columns)",
        "dataset: d.csv:1:3: column 2 is empty, a missing value"},
       "", {}},
      // Missing values and infinities.
      {"an empty cell", "d.csv", "x,y,k\n1,,a\n", {"--header", "--label", "k"}, 1,
       {"dataset: d.csv:2:3: 'y' is empty, a missing value"}, "", {}},
      {"a missing class", "d.csv", "x,k\n1,None\n", {"--header", "--label", "k"}, 1,
       {"dataset: d.csv:2:3: 'k' holds 'None', a missing value: the row has no class"}, "", {}},
      {"NaN is missing", "d.csv", "x,k\nnan,a\n", {"--header", "--label", "k"}, 1,
       {"dataset: d.csv:2:1: 'x' holds 'nan', a missing value"}, "", {}},
      {"an infinity", "d.csv", "x,k\n1e400,a\n", {"--header", "--label", "k"}, 1,
       {"dataset: d.csv:2:1: 'x' holds '1e400', an infinity",
        "dataset: --allow-infinite takes infinities (and numbers beyond the largest double) as numbers; "
        "--skip-invalid leaves out such rows"},
       "", {}},
      {"infinities allowed", "d.csv", "x,k\n-inf,a\n1e400,a\n", {"--header", "--allow-infinite", "--label", "k"}, 0,
       {}, "a", {"-inf   [a ] ", "inf   [a ] "}},
      {"rows left out, counted by column", "d.csv", "x,y,k\n1,NA,a\n,,b\n2,3,\n4,5,a\n",
       {"--header", "--skip-invalid", "--label", "k"}, 0,
       {"dataset: d.csv: left out 3 rows with a missing value or a cell that is not a number, by column: 'x' 1, "
        "'y' 2, 'k' 1 (the first: line 2, 'y' holds 'NA', a missing value)"},
       "a", {"4 5   [a ] "}},
      // Columns by range and exclusion; columns of text left out.
      {"a range and an exclusion", "d.csv", "a,b,c,d,e,k\n1,2,3,4,5,x\n",
       {"--header", "--label", "k", "--inputs", "2-5", "--exclude", "d"}, 0, {}, "x", {"2 3 5   [x ] "}},
      {"columns of text left out", "p.csv", "species,island,bill,sex,year\nAdelie,Torgersen,39.1,male,2007\n",
       {"--header", "--label", "species"}, 0,
       {"dataset: p.csv: left out 2 columns of text: 'island', 'sex' (--inputs chooses the columns)"}, "Adelie",
       {"39.1 2007   [Adelie ] "}},
      {"a column of text named as an input", "p.csv", "k,t,v\nA,x,1\n", {"--header", "--label", "k", "--inputs", "t"},
       1,
       {"dataset: p.csv:2:3: 't' holds 'x', which is not a number",
        "dataset: a column of text is the class with --label COLUMN, or left out with --exclude t; --skip-invalid "
        "leaves out such rows"},
       "", {}},
      // File shapes.
      {"blanks between cells", "w.txt", "  1.5  2 a\n3\t4   b  \n   \n", {"--no-header", "--label", "3"}, 0,
       {"dataset: w.txt: the cells are separated by blanks, as the first line has it (--delimiter space; "
        "--delimiter C names another)"},
       "a", {"1.5 2   [a ] "}},
      {"a preamble left out", "wine.csv", "3,2,class_0,class_1\n1,2,0\n3,4,1\n", {"--skip-lines", "1", "--label", "3"},
       0,
       {"dataset: wine.csv: the first row is read as data (column 1 holds '1', a number); --header reads it as the "
        "column names"},
       "0", {"1 2   [0 ] "}},
      {"a decimal comma", "eu.csv", "a;b;k\n1,5;-2,25;x\n", {"--decimal", ",", "--header", "--label", "k"}, 0, {},
       "x", {"1.5 -2.25   [x ] "}},
      {"a decimal comma not told", "eu.csv", "a;k\n1,5;x\n", {"--header", "--label", "k"}, 1,
       {"dataset: eu.csv: the cells are separated by ';', as the first line has it (--delimiter ';'; --delimiter C "
        "names another)",
        "dataset: eu.csv:2:1: 'a' holds '1,5', which is not a number", "dataset: --decimal , reads a decimal comma"},
       "", {}},
      {"one column that is likely several", "s.txt", "a b c\n1 2 3\n", {"--delimiter", ",", "--header"}, 1,
       {"dataset: s.txt: the first row is one cell ('a b c'); if it holds several, --delimiter C names the byte "
        "between them (or 'space', 'tab')",
        "dataset: s.txt: left out 1 column of text: 'a b c' (--label COLUMN makes one the class; --inputs chooses "
        "the columns)",
        "dataset: s.txt: no column holds numbers to import; --inputs chooses the columns"},
       "", {}},
  };
  for (const TImportCase& Case : DYA_CASES) {
    SCOPED_TRACE(Case.StrName);
    TScratch Scratch;
    WriteFile(Scratch.Work() / Case.StrFile, Case.StrTable);
    std::vector<std::string> DyaArgs = {"import"};
    DyaArgs.insert(DyaArgs.end(), Case.DyaArgs.begin(), Case.DyaArgs.end());
    const bool BlnFolder = std::find(DyaArgs.begin(), DyaArgs.end(), "--label") != DyaArgs.end();
    DyaArgs.push_back(Case.StrFile);
    DyaArgs.push_back(BlnFolder ? "out" : "out.dat");
    const TRun Run = Dataset(Scratch, DyaArgs);
    EXPECT_EQ(Run.IntStatus, Case.IntStatus) << Run.StrErr;
    const std::vector<std::string> DyaStrErr = Lines(Run.StrErr);
    for (std::size_t NdxLine = 0; NdxLine < Case.DyaStrErr.size(); ++NdxLine) {
      ASSERT_LT(NdxLine, DyaStrErr.size()) << Run.StrErr;
      EXPECT_EQ(DyaStrErr[NdxLine], Case.DyaStrErr[NdxLine]);
    }
    if (Case.IntStatus == 0) {
      EXPECT_EQ(DyaStrErr.size(), Case.DyaStrErr.size()) << Run.StrErr;
      EXPECT_EQ(DataRows(ReadFile(Scratch.Work() / "out" / (Case.StrClass + ".dat"))), Case.DyaStrRows);
    } else {
      EXPECT_FALSE(std::filesystem::exists(Scratch.Work() / "out"));
    }
  }
}

// Values whose 15 digits read back as other doubles, as scikit-learn's
// diabetes table has them, come out of import, a mix and export as they went
// in, byte for byte.
TEST(DatasetTables, ExactValuesSurviveImportMixAndExport) {
  TScratch Scratch;
  const std::vector<std::string> DYA_STR_ROWS = {
      "0.0380759064334241,0.0506801187398187,0.0616962065186885,-0.0440062302701255,a",
      "4.803999999999999,5.3660000000000005,0.30000000000000004,1e-07,a",
      "-0.0018820165277906,-0.044641636506989,-0.0514740612388061,1.0000000000000003e-200,b",
      "1.5,-3,12345678901234568,1e+300,b",
  };
  std::string StrCsv = "age,sex,bmi,bp,k\n";
  for (const std::string& StrRow : DYA_STR_ROWS) StrCsv += StrRow + "\n";
  WriteFile(Scratch.Work() / "diabetes.csv", StrCsv);
  ASSERT_EQ(Dataset(Scratch, {"import", "--label", "k", "diabetes.csv", "classes"}).IntStatus, 0);
  const TRun Mix = Scratch.Run({"--seed", "3", "2", "classes/a.dat", "classes/b.dat", "2", "2", "mix.dat"});
  ASSERT_EQ(Mix.IntStatus, 0) << Mix.StrErr;
  // The mix keeps the note, so that it gives its values back when mixed again.
  EXPECT_NE(ReadFile(Scratch.Work() / "mix.dat").find("/* numbers: exact */\n"), std::string::npos);
  ASSERT_EQ(Scratch.Run({"--seed", "4", "2", "mix.dat", "classes/a.dat", "4", "0", "again.dat"}).IntStatus, 0);
  const TRun Export = Dataset(Scratch, {"export", "--names-from", "classes/a.dat", "again.dat", "back.csv"});
  ASSERT_EQ(Export.IntStatus, 0) << Export.StrErr;
  std::vector<std::string> DyaStrBack = Lines(ReadFile(Scratch.Work() / "back.csv"));
  ASSERT_EQ(DyaStrBack.size(), 5u);
  EXPECT_EQ(DyaStrBack[0], "age,sex,bmi,bp,k");
  DyaStrBack.erase(DyaStrBack.begin());
  std::sort(DyaStrBack.begin(), DyaStrBack.end());
  std::vector<std::string> DyaStrWanted = DYA_STR_ROWS;
  std::sort(DyaStrWanted.begin(), DyaStrWanted.end());
  EXPECT_EQ(DyaStrBack, DyaStrWanted);
  // --label-values writes them the same way.
  ASSERT_EQ(Dataset(Scratch, {"export", "--label-values", "classes/b.dat", "values.csv"}).IntStatus, 0);
  EXPECT_EQ(Lines(ReadFile(Scratch.Work() / "values.csv"))[1],
            "-0.0018820165277906,-0.044641636506989,-0.0514740612388061,1.0000000000000003e-200,1");
}

// Column names come back without retyping: from the class file's own note
// (also after --exclude, the label where the table had it), from the mix of
// such class files or a class file named for it, never from a header-less
// table's first row.
TEST(DatasetTables, ColumnNamesComeBackByThemselves) {
  TScratch Scratch;
  WriteFile(Scratch.Work() / "t.csv", "id,sepal length,species,date,width\n1,5.1,setosa,2020-01-01,3.5\n"
                                      "2,4.9,versicolor,2020-01-02,3\n");
  const TRun Import = Dataset(Scratch, {"import", "--label", "species", "--exclude", "id", "t.csv", "classes"});
  ASSERT_EQ(Import.IntStatus, 0) << Import.StrErr;
  EXPECT_NE(Import.StrErr.find("left out 1 column of text: 'date'"), std::string::npos) << Import.StrErr;
  TRun Run = Dataset(Scratch, {"export", "classes/setosa.dat", "-"});
  ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
  EXPECT_EQ(Run.StrOut, "sepal length,species,width\n5.1,setosa,3.5\n");
  ASSERT_EQ(Scratch.Run({"--seed", "1", "2", "classes/setosa.dat", "classes/versicolor.dat", "1", "1", "mix.dat"})
                .IntStatus,
            0);
  Run = Dataset(Scratch, {"export", "mix.dat", "-"});
  ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
  EXPECT_EQ(Lines(Run.StrOut)[0], "sepal length,species,width");
  Run = Dataset(Scratch, {"export", "--names-from", "classes/setosa.dat", "mix.dat", "-"});
  ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
  EXPECT_EQ(Lines(Run.StrOut)[0], "sepal length,species,width");
  // A table whose first row is data names nothing.
  WriteFile(Scratch.Work() / "bare.csv", "5.1,setosa,3.5\n");
  Run = Dataset(Scratch, {"export", "--names-from", "bare.csv", "mix.dat", "-"});
  EXPECT_EQ(Run.IntStatus, 1);
  EXPECT_EQ(Run.StrErr, "dataset: bare.csv has no header row to take the names from: its first row is data (column 1 "
                        "holds '5.1'); give the names with --names\n");
}

// A folder that holds class files this import does not write is refused,
// unless --replace-classes removes them along with writing the new ones.
TEST(DatasetTables, OtherClassFilesOfTheFolderAreRefusedOrReplaced) {
  TScratch Scratch;
  WriteFile(Scratch.Work() / "t.csv", "x,k\n1,a\n2,b\n");
  std::filesystem::create_directory(Scratch.Work() / "classes");
  WriteFile(Scratch.Work() / "classes" / "a.dat", "old a\n");
  WriteFile(Scratch.Work() / "classes" / "stale.dat", "stale\n");
  WriteFile(Scratch.Work() / "classes" / "notes.txt", "kept\n");
  TRun Run = Dataset(Scratch, {"import", "--header", "--label", "k", "t.csv", "classes"});
  EXPECT_EQ(Run.IntStatus, 1);
  EXPECT_EQ(Run.StrErr, "dataset: classes holds 1 class file that this import does not write (stale.dat), which a mix "
                        "of its .dat files would take in with the new ones\n"
                        "dataset: --replace-classes removes them as the new ones are written; or import into another "
                        "folder\n");
  EXPECT_EQ(ReadFile(Scratch.Work() / "classes" / "a.dat"), "old a\n");
  Run = Dataset(Scratch, {"import", "--header", "--replace-classes", "--label", "k", "t.csv", "classes"});
  ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
  EXPECT_EQ(Run.StrOut,
            "classes/stale.dat: removed\nclasses/a.dat: 1 row, 1 input, class 'a'\nclasses/b.dat: 1 row, 1 input, class 'b'\n");
  std::vector<std::string> DyaStrLeft;
  for (const auto& Entry : std::filesystem::directory_iterator(Scratch.Work() / "classes")) {
    DyaStrLeft.push_back(Entry.path().filename().string());
  }
  std::sort(DyaStrLeft.begin(), DyaStrLeft.end());
  EXPECT_EQ(DyaStrLeft, (std::vector<std::string>{"a.dat", "b.dat", "notes.txt"}));
}

// Class files keep UTF-8 names; a class "-rf" is no option to either tool;
// the report names the file and the value; files named the earlier way
// (every byte beyond ASCII escaped) export their values.
TEST(DatasetTables, ClassFilesKeepTheirLettersAndAreNoOptions) {
  TScratch Scratch;
  WriteFile(Scratch.Work() / "t.csv", "x,k\n1,caf\xc3\xa9\n2,\xe6\x97\xa5\xe6\x9c\xac\n3,-rf\n4,a b\n");
  TRun Run = Dataset(Scratch, {"import", "--header", "--label", "k", "t.csv", "c"});
  ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
  EXPECT_EQ(Run.StrOut, "c/caf\xc3\xa9.dat: 1 row, 1 input, class 'caf\xc3\xa9'\n"
                        "c/\xe6\x97\xa5\xe6\x9c\xac.dat: 1 row, 1 input, class '\xe6\x97\xa5\xe6\x9c\xac'\n"
                        "c/%2Drf.dat: 1 row, 1 input, class '-rf'\nc/a%20b.dat: 1 row, 1 input, class 'a b'\n");
  Run = Scratch.Run({"--seed", "1", "2", "c/%2Drf.dat", "c/caf\xc3\xa9.dat", "1", "1", "mix.dat"});
  ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
  Run = Dataset(Scratch, {"export", "mix.dat", "-"});
  ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
  std::vector<std::string> DyaStrRows = Lines(Run.StrOut);
  std::sort(DyaStrRows.begin(), DyaStrRows.end());
  EXPECT_EQ(DyaStrRows, (std::vector<std::string>{"1,caf\xc3\xa9", "3,-rf", "x,k"}));
  WriteFile(Scratch.Work() / "old.dat", "[DataSet]\n[Rows = 1]\n[Inputs = 1]\n[ExpectedOutputs = Labels]\n[Data]\n"
                                        "7 [caf%C3%A9%20noir]\n[~Data]\n[~DataSet]\n");
  Run = Dataset(Scratch, {"export", "old.dat", "-"});
  EXPECT_EQ(Run.StrOut, "x1,label\n7,caf\xc3\xa9 noir\n");
}

// A table given where a data-set file belongs is named as one, with the way
// to make class files of it; a class file whose numbers run into other text
// is read as it always was, and said to be so once, with the first place.
TEST(DatasetTables, MessagesPointTheWay) {
  TScratch Scratch;
  WriteFile(Scratch.Work() / "a.csv", "x,y,k\n1,2,a\n");
  WriteFile(Scratch.Work() / "b.csv", "x,y,k\n1,2,b\n");
  const std::string STR_HINT = "a.csv looks like a CSV table (its first line: x,y,k), not a data-set file: 'dataset "
                               "import --label COLUMN a.csv FOLDER' makes class files of it\n";
  TRun Run = Scratch.Run({"2", "a.csv", "b.csv", "1", "1", "mix.dat"});
  EXPECT_EQ(Run.IntStatus, 1);
  EXPECT_EQ(Run.StrErr, "blendrows: a.csv:1:1: [DATASET] expected\nblendrows: " + STR_HINT);
  for (const std::vector<std::string>& DyaArgs :
       std::vector<std::vector<std::string>>{{"info", "--labels", "a.csv"}, {"export", "a.csv", "out.csv"}}) {
    Run = Dataset(Scratch, DyaArgs);
    EXPECT_EQ(Run.IntStatus, 1);
    EXPECT_EQ(Run.StrErr, "dataset: a.csv:1:1: [DATASET] expected\ndataset: " + STR_HINT);
  }
  const std::string STR_CUT_FILE = "[DataSet]\n[Rows = 2]\n[Inputs = 2]\n[ExpectedOutputs = Labels]\n[Data]\n"
                                   "1 2 [a]\n3 12abc [b]\n[~Data]\n[~DataSet]\n";
  WriteFile(Scratch.Work() / "cut.dat", STR_CUT_FILE);
  WriteFile(Scratch.Work() / "cut2.dat", STR_CUT_FILE);
  Run = Scratch.Run({"--seed", "1", "2", "cut.dat", "cut2.dat", "1", "1", "mix.dat"});
  ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
  const std::string STR_CUT_PLACE = ":7:3: 1 number is followed by other text in its word (the first here); each "
                                    "is read as the number its word begins with\n";
  const std::string STR_CUT = ": cut.dat" + STR_CUT_PLACE;
  EXPECT_EQ(Run.StrErr, "blendrows" + STR_CUT + "blendrows: cut2.dat" + STR_CUT_PLACE);
  Run = Dataset(Scratch, {"export", "cut.dat", "-"});
  ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
  EXPECT_EQ(Run.StrOut, "x1,x2,label\n1,2,a\n3,12,b\n");
  EXPECT_EQ(Lines(Run.StrErr)[0], "dataset" + STR_CUT.substr(0, STR_CUT.size() - 1));
}

// The progress line of import and export: drawn, then cleared, on standard
// error (a terminal, or --progress); nothing of it with --quiet.
TEST(DatasetTables, ProgressLineDrawnAndCleared) {
  TScratch Scratch;
  WriteFile(Scratch.Work() / "t.csv", "x,k\n1,a\n2,b\n");
  TRun Run = Dataset(Scratch, {"import", "--progress", "--header", "--label", "k", "t.csv", "c"});
  ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
  EXPECT_EQ(Run.StrErr.rfind("\rdataset: importing t.csv: ", 0), 0u) << Run.StrErr;
  EXPECT_EQ(Run.StrErr.back(), '\r');
  Run = Dataset(Scratch, {"export", "--progress", "c/a.dat", "a.csv"});
  ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
  EXPECT_NE(Run.StrErr.find("\rdataset: writing a.csv: "), std::string::npos) << Run.StrErr;
  Run = Dataset(Scratch, {"export", "--progress", "--quiet", "c/a.dat", "a.csv"});
  EXPECT_EQ(Run.StrErr, "");
}

}  // namespace
