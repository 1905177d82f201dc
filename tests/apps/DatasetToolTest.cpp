// The built dataset tool run as a user runs it, in scratch folders: each
// command's main path, its failures, and the round trips that bring a
// table's numbers and labels back as they were.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Working/DataObject/Data.h"
#include "Working/FileHandler/FileTools.h"
#include "tests/FileHandler/CompressedTexts.h"
#include "tests/apps/ToolRun.h"
#include "Working/FileHandler/WrittenNumbers.h"

namespace {

using toolrun::Dataset;
using toolrun::ReadFile;
using toolrun::TRun;
using toolrun::TScratch;
using toolrun::WriteFile;

// A number's text as data-set files write it.
std::string Written(double DblValue) {
  // Format returns the length of the text it wrote, and the string is built from that length, so
  // nothing here depends on a terminating zero in the buffer.
  char DyaChrText[TWrittenNumbers::NDX_NUMBER_TEXT];
  return std::string(DyaChrText, static_cast<std::size_t>(TWrittenNumbers::Format(DblValue, DyaChrText)));
}

// A CSV of NdxRows rows: two inputs, a class column in the middle holding
// awkward values (a blank, a comma and a quote, a slash, a leading dot) and
// a third input; every number already in written form, so that a round trip
// gives the text back byte for byte.
std::string AwkwardCsv(int NdxRows) {
  const char* const DYA_CLASSES[] = {"plain", "Iris setosa", "a, \"b\"", "1/2", ".hidden"};
  // The fixed seed makes the generator repeat itself, so two calls with the same row count in one
  // build give the same text and a failing row can be found again.
  std::mt19937_64 Generator(7);
  std::uniform_real_distribution<double> Uniform(-1e6, 1e6);
  std::ostringstream Csv;
  Csv << "first,second,the class,third\n";
  for (int NdxRow = 0; NdxRow < NdxRows; ++NdxRow) {
    std::string StrClass = DYA_CLASSES[Generator() % 5];
    // Only a class with a comma or a quote is wrapped in quotes, with its inner quotes doubled: a,
    // "b" becomes "a, ""b""". The other classes go out bare, since quoting them too would break
    // the byte-for-byte round trip.
    if (StrClass.find_first_of(",\"") != std::string::npos) {
      std::string StrQuoted = "\"";
      for (const char ChrByte : StrClass) StrQuoted += ChrByte == '"' ? std::string("\"\"") : std::string(1, ChrByte);
      StrClass = StrQuoted + "\"";
    }
    // The second column is scaled to magnitudes of at most 1e-6, so very small numbers are covered
    // beside the large ones of the first; the last column holds whole numbers from 0 to 999. The
    // << chain draws from the generator from left to right, which keeps the row's content tied to
    // the seed.
    Csv << Written(Uniform(Generator)) << ',' << Written(Uniform(Generator) * 1e-12) << ',' << StrClass << ','
        << Written(static_cast<double>(static_cast<long long>(Generator() % 1000))) << '\n';
  }
  return Csv.str();
}

// The rows of a CSV text, header first, each line as it stands.
std::vector<std::string> Lines(const std::string& StrText) {
  std::vector<std::string> DyaStrLines;
  std::istringstream In(StrText);
  // getline drops the newline, so a text that ends in one gives no extra empty line at the end,
  // while an empty line in the middle is kept as an empty string.
  for (std::string StrLine; std::getline(In, StrLine);) DyaStrLines.push_back(StrLine);
  return DyaStrLines;
}

// Runs the import on each example CSV and holds every class file against the one in the examples
// folder, byte for byte, so a change in number format, header or row order shows up here.
TEST(DatasetTool, ImportsShippedCsvAsTheShippedClassFiles) {
  struct TCase {
    const char* StrCsv;
    const char* StrLabel;
    // The order counts: the report must name the files in this order, and for breast_cancer that
    // is malignant before benign, which is not alphabetical.
    std::vector<std::string> DyaStrClasses;
  };
  const TCase DYA_CASES[] = {
      {"breast_cancer", "diagnosis", {"malignant", "benign"}},
      {"iris", "species", {"setosa", "versicolor", "virginica"}},
      {"wine_data", "cultivar", {"class_0", "class_1", "class_2"}},
  };
  for (const TCase& Case : DYA_CASES) {
    SCOPED_TRACE(Case.StrCsv);
    // Each case gets a scratch of its own, so the folder "out" of one case cannot supply files to
    // the next.
    TScratch Scratch;
    const std::string StrExamples = std::string(BLENDROWS_SOURCE_DIR) + "/examples/";
    const TRun Run = Dataset(Scratch, {"import", "--label", Case.StrLabel, StrExamples + Case.StrCsv + ".csv", "out"});
    ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
    std::string StrReport;
    for (const std::string& StrClass : Case.DyaStrClasses) {
      const std::string StrShipped = ReadFile(StrExamples + Case.StrCsv + "/" + StrClass + ".dat");
      // Two empty texts would compare as equal, so an empty example file ends the test before the
      // comparison.
      ASSERT_FALSE(StrShipped.empty());
      EXPECT_EQ(ReadFile(Scratch.Work() / "out" / (StrClass + ".dat")), StrShipped) << StrClass;
      StrReport += "out/" + StrClass + ".dat: ";
    }
    std::string StrStems;
    // Keeps each report line up to its colon and the blank after it, so "out/setosa.dat: " remains
    // and the counts behind it are not compared. A line without a colon is cut to its first
    // character, because npos + 2 wraps round to 1, and then fails the comparison.
    for (const std::string& StrLine : Lines(Run.StrOut)) StrStems += StrLine.substr(0, StrLine.find(':') + 2);
    EXPECT_EQ(StrStems, StrReport);
    // The whole of standard error is compared, so a further warning beside the notice of the
    // header row would fail the test too.
    EXPECT_EQ(Run.StrErr, std::string("dataset: ") + StrExamples + Case.StrCsv +
                              ".csv: the first row is read as the column names (none of its cells is a number or "
                              "empty); --no-header reads it as data\n");
  }
}

// Ties the tool's output to the library's: each imported class file is loaded through FileTools
// and saved again, and apart from the two header notes both texts must be the same.
TEST(DatasetTool, ImportedClassFileIsWhatTheLibraryWritesForItsRows) {
  TScratch Scratch;
  WriteFile(Scratch.Work() / "data.csv", AwkwardCsv(300));
  ASSERT_EQ(Dataset(Scratch, {"import", "--label", "the class", "data.csv", "classes"}).IntStatus, 0);
  // The class names as file names, with the awkward bytes percent-encoded: blank %20, comma %2C,
  // quote %22, slash %2F. A dot is encoded where it leads the name, as in %2Ehidden.dat, while the
  // dot before the extension stays.
  for (const char* StrFile : {"plain.dat", "Iris%20setosa.dat", "a%2C%20%22b%22.dat", "1%2F2.dat", "%2Ehidden.dat"}) {
    SCOPED_TRACE(StrFile);
    const std::string StrPath = (Scratch.Work() / "classes" / StrFile).string();
    FileTools Files;
    Data* PtrDat = nullptr;
    ASSERT_EQ(Files.LoadDataSet(StrPath.c_str(), &PtrDat), SUCCESS);
    const std::string StrSaved = (Scratch.Root() / "saved.dat").string();
    EXPECT_EQ(Files.SaveDataSet(StrSaved.c_str(), PtrDat, nullptr, nullptr), SUCCESS);
    // The loaded object belongs to the caller, so it is deleted here, after SaveDataSet has used
    // it for the last time.
    delete PtrDat;
    // Its rows as SaveDataSet lays them out (their numbers all have 15
    // digits or fewer), the header's notes of its numbers and columns beside.
    const std::string STR_NOTES = "/* numbers: exact */\n/* columns: first second [the%20class] third */\n";
    std::string StrImported = ReadFile(StrPath);
    const std::size_t NdxNotes = StrImported.find(STR_NOTES);
    // The notes must be found before they are cut out: erase with npos as its position would throw
    // instead of reporting a failed check. The first 300 characters show the header that was met.
    ASSERT_NE(NdxNotes, std::string::npos) << StrImported.substr(0, 300);
    StrImported.erase(NdxNotes, STR_NOTES.size());
    EXPECT_EQ(StrImported, ReadFile(StrSaved));
  }
}

// Imports a table split by class, exports each class file again and compares it with the lines of
// that class picked out of the original text. Both sides stay in file order, so a reordering
// within a class fails as well.
TEST(DatasetTool, LabelledRoundTripGivesTheTableBack) {
  TScratch Scratch;
  const std::string StrCsv = AwkwardCsv(500);
  WriteFile(Scratch.Work() / "data.csv", StrCsv);
  ASSERT_EQ(Dataset(Scratch, {"import", "--label", "the class", "data.csv", "classes"}).IntStatus, 0);
  // Each class exported with the CSV's names gives back that class's lines, in order.
  const std::vector<std::string> DyaStrLines = Lines(StrCsv);
  // The folder is walked in no particular order, which does no harm because each class is checked
  // by itself and back.csv is read before the next pass writes it again.
  for (const auto& Entry : std::filesystem::directory_iterator(Scratch.Work() / "classes")) {
    const std::string StrClass = Entry.path().filename().string();
    SCOPED_TRACE(StrClass);
    // With --names-from the export takes its header from the original CSV, and the class column
    // must come back in third place, between the inputs, for the lines to match.
    const TRun Run = Dataset(Scratch, {"export", "--names-from", "data.csv", "classes/" + StrClass, "back.csv"});
    ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
    const std::vector<std::string> DyaStrBack = Lines(ReadFile(Scratch.Work() / "back.csv"));
    // Row 1 is indexed below, so a file with nothing but a header has to stop the test here.
    ASSERT_GT(DyaStrBack.size(), 1u);
    EXPECT_EQ(DyaStrBack[0], DyaStrLines[0]);
    // The lines of the original whose class cell is the one of the first exported row.
    const std::string StrCell = DyaStrBack[1].substr(DyaStrBack[1].find(',', DyaStrBack[1].find(',') + 1) + 1);
    // The text after the second comma is cut at its last comma, which leaves the class cell as
    // written: from "a, ""b""",7 remains "a, ""b""". A comma inside the quotes does no harm, since
    // the two cells before are plain numbers and the number after the class brings the last comma.
    const std::string StrClassCell = StrCell.substr(0, StrCell.rfind(','));
    std::vector<std::string> DyaStrWanted{DyaStrLines[0]};
    for (std::size_t NdxLine = 1; NdxLine < DyaStrLines.size(); ++NdxLine) {
      // The commas on both sides make this a match of the whole cell, quotes included. The number
      // columns cannot match by accident, because none of the five class texts is written like a
      // number.
      if (DyaStrLines[NdxLine].find("," + StrClassCell + ",") != std::string::npos) DyaStrWanted.push_back(DyaStrLines[NdxLine]);
    }
    EXPECT_EQ(DyaStrBack, DyaStrWanted);
  }
}

// Sends a table through import and export with "-" for both source and destination, so the data
// passes through the standard streams and every message has to keep out of standard output.
TEST(DatasetTool, NumericRoundTripThroughStandardInputAndOutput) {
  TScratch Scratch;
  // Numbers beyond 15 digits keep every digit that their value needs.
  WriteFile(Scratch.Work() / "data.tsv", "a\tb\tc\n0.1\t-3\t1e-300\n0.12345678901234567\t2.5e10\t-0\n");
  // StrStdin holds the path of the file that is fed to the tool's standard input, not the text
  // itself.
  toolrun::TLimits FromFile;
  FromFile.StrStdin = (Scratch.Work() / "data.tsv").string();
  const TRun Import = Dataset(Scratch, {"import", "--delimiter", "tab", "--outputs", "c", "-", "-"}, FromFile);
  ASSERT_EQ(Import.IntStatus, 0) << Import.StrErr;
  // The summary is looked for on standard error, since standard output carries the data set here
  // and is stored as set.dat for the second half of the test.
  EXPECT_NE(Import.StrErr.find("2 rows, 2 inputs, 1 expected output"), std::string::npos) << Import.StrErr;
  EXPECT_NE(Import.StrOut.find("[ExpectedOutputs = 1]"), std::string::npos);
  WriteFile(Scratch.Work() / "set.dat", Import.StrOut);
  toolrun::TLimits FromSet;
  FromSet.StrStdin = (Scratch.Work() / "set.dat").string();
  const TRun Export = Dataset(Scratch, {"export", "--names", "a,b,c", "-", "-"}, FromSet);
  ASSERT_EQ(Export.IntStatus, 0) << Export.StrErr;
  // Values come back, not spellings: 2.5e10 returns as 25000000000, and 0.12345678901234567
  // returns with a final 6 because both texts read as the same double. The sign of -0 is kept, and
  // the export separates with commas although the import read tabs.
  EXPECT_EQ(Export.StrOut, "a,b,c\n0.1,-3,1e-300\n0.12345678901234566,25000000000,-0\n");
}

// A CSV and a class file compressed with gzip or zstd (told by their first
// bytes, whatever their names) read as their plain forms, from a file and
// from standard input; damaged data is refused naming the file, and nothing
// is written.
TEST(DatasetTool, CompressedInputsReadAsTheirPlainForms) {
  using namespace compressedtexts;
  TScratch Scratch;
  const std::string StrCsv = AwkwardCsv(300);
  WriteFile(Scratch.Work() / "data.csv", StrCsv);
  ASSERT_EQ(Dataset(Scratch, {"import", "--label", "the class", "data.csv", "plain"}).IntStatus, 0);
  // The class files of the uncompressed import, by name, are the yardstick for all compressed
  // forms below.
  std::map<std::string, std::string> DyaPlain;
  for (const auto& Entry : std::filesystem::directory_iterator(Scratch.Work() / "plain")) {
    DyaPlain[Entry.path().filename().string()] = ReadFile(Entry.path());
  }
  ASSERT_FALSE(DyaPlain.empty());
  for (const TForm Form : CompressedForms()) {
    SCOPED_TRACE(NameOf(Form));
    WriteFile(Scratch.Work() / "packed.csv", Stored(Form, StrCsv));
    for (const bool BlnStdin : {false, true}) {
      // The folder from the pass before is removed first, or its files could satisfy the
      // comparison even if this run wrote none.
      std::filesystem::remove_all(Scratch.Work() / "packed");
      toolrun::TLimits Limits;
      // For the pass that reads the file by name StrStdin stays unset; in the other pass the same
      // packed bytes arrive on standard input and the source operand becomes "-".
      if (BlnStdin) Limits.StrStdin = (Scratch.Work() / "packed.csv").string();
      const TRun Run = Dataset(
          Scratch, {"import", "--header", "--label", "the class", BlnStdin ? "-" : "packed.csv", "packed"}, Limits);
      ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
      for (const auto& [StrName, StrText] : DyaPlain) EXPECT_EQ(ReadFile(Scratch.Work() / "packed" / StrName), StrText);
    }
    // A class file so stored exports as the plain one.
    const std::string StrClass = DyaPlain.begin()->first;
    // The first entry of the sorted map stands for all class files here. It is stored as
    // class.dat, a name that says nothing of the compression, and exported beside its plain twin.
    WriteFile(Scratch.Work() / "class.dat", Stored(Form, DyaPlain.begin()->second));
    const TRun Packed = Dataset(Scratch, {"export", "class.dat", "-"});
    const TRun Plain = Dataset(Scratch, {"export", "plain/" + StrClass, "-"});
    ASSERT_EQ(Packed.IntStatus, 0) << Packed.StrErr;
    EXPECT_EQ(Packed.StrOut, Plain.StrOut);
  }
  const std::string StrGzip = GzipMember(StrCsv);
  std::string StrFlipped = StrGzip;
  // Flips one bit in the middle of the member, well behind the gzip header, so the data is still
  // recognised as gzip and the damage has to be found while unpacking, at the latest by the
  // checksum that closes a gzip member.
  StrFlipped[StrFlipped.size() / 2] = static_cast<char>(StrFlipped[StrFlipped.size() / 2] ^ 0x40);
  // Each case keeps the first bytes of its format, so the message must name gzip or zstd rather
  // than complain about a malformed CSV.
  const struct {
    const char* StrCase;
    std::string StrBytes;
    const char* StrMessage;
  } Damaged[] = {
      {"cut short", StrGzip.substr(0, StrGzip.size() / 2), "dataset: cannot read bad.csv: damaged gzip data"},
      {"a byte flipped", StrFlipped, "dataset: cannot read bad.csv: damaged gzip data"},
      {"zstd cut short", ZstdFrame(StrCsv).substr(0, 40), "dataset: cannot read bad.csv: damaged zstd data"},
  };
  for (const auto& Case : Damaged) {
    SCOPED_TRACE(Case.StrCase);
    WriteFile(Scratch.Work() / "bad.csv", Case.StrBytes);
    const TRun Run = Dataset(Scratch, {"import", "--label", "the class", "bad.csv", "refused"});
    EXPECT_EQ(Run.IntStatus, 1);
    // rfind with position 0 can match at the very start only, so this asks that standard error
    // begins with the message and leaves open what detail follows it.
    EXPECT_EQ(Run.StrErr.rfind(Case.StrMessage, 0), 0u) << Run.StrErr;
    // Not even the destination folder may exist, so the input has to be read to the point of
    // failure before anything is created.
    EXPECT_FALSE(std::filesystem::exists(Scratch.Work() / "refused"));
  }
}

// Exports one labelled set in two ways: with a single label column, and with a column of values
// for each label. The three rows cover a row of two labels, an encoded name and a row with no
// label.
TEST(DatasetTool, ExportLabelValuesAndGenericNames) {
  TScratch Scratch;
  WriteFile(Scratch.Work() / "set.dat",
            "[DataSet]\n[Rows = 3]\n[Inputs = 1]\n[ExpectedOutputs = Labels]\n[Data]\n"
            "1 [a b=0.25]\n2 [Iris%20setosa]\n3 []\n[~Data]\n[~DataSet]\n");
  TRun Run = Dataset(Scratch, {"export", "set.dat", "plain.csv"});
  ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
  // Without names in the file the input becomes x1 and the label column "label". The row labelled
  // [a b=0.25] gives a alone, %20 is decoded to a blank, and the row with [] gets an empty cell.
  EXPECT_EQ(ReadFile(Scratch.Work() / "plain.csv"), "x1,label\n1,a\n2,Iris setosa\n3,\n");
  Run = Dataset(Scratch, {"export", "--label-values", "set.dat", "values.tsv"});
  ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
  // Label columns follow the order in which the rows first name them, since byte order would put
  // Iris setosa before a. A label without a value counts as 1, so [a b=0.25] gives 1, 0.25 and 0,
  // and the unlabelled row gives three zeros. The .tsv destination is written with tabs.
  EXPECT_EQ(ReadFile(Scratch.Work() / "values.tsv"), "x1\ta\tb\tIris setosa\n1\t1\t0.25\t0\n2\t0\t0\t1\n3\t0\t0\t0\n");
}

// Three of the five rows are unusable, each in its own way: NA as a number, an empty input and an
// empty label. That leaves one row for each class.
TEST(DatasetTool, SkipInvalidLeavesRowsOutAndTellsHowMany) {
  TScratch Scratch;
  WriteFile(Scratch.Work() / "data.csv", "x,y,k\n1,2,a\n1,NA,a\n,3,b\n4,5,\n6,7,b\n");
  const TRun Run = Dataset(Scratch, {"import", "--skip-invalid", "--label", "k", "data.csv", "out"});
  ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
  EXPECT_NE(Run.StrErr.find("left out 3 rows"), std::string::npos) << Run.StrErr;
  EXPECT_NE(Run.StrErr.find("line 3, 'y' holds 'NA'"), std::string::npos) << Run.StrErr;
  EXPECT_EQ(Run.StrOut, "out/a.dat: 1 row, 2 inputs, class 'a'\nout/b.dat: 1 row, 2 inputs, class 'b'\n");
}

// Covers both ways of settling whether the first row is a header, by its cells and by option, and
// columns chosen by position, counted from 1.
TEST(DatasetTool, HeaderDetectedOrToldAndColumnsByPosition) {
  TScratch Scratch;
  WriteFile(Scratch.Work() / "bare.csv", "1,2,x\n3,4,y\n");
  // The first row holds numbers and is therefore read as data, which is why both rows are
  // imported. Column 3 is the label and column 2 the one input, so column 1 is dropped.
  TRun Run = Dataset(Scratch, {"import", "--label", "3", "--inputs", "2", "bare.csv", "out"});
  ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
  EXPECT_EQ(Run.StrOut, "out/x.dat: 1 row, 1 input, class 'x'\nout/y.dat: 1 row, 1 input, class 'y'\n");
  // Checks the row as laid out in the file, blanks included: the input is 2, from the second
  // column, and not 1 from the first.
  EXPECT_NE(ReadFile(Scratch.Work() / "out/x.dat").find("\n2   [x ] \n"), std::string::npos);
  // Told that the first row is a header, a row of names over names is one.
  WriteFile(Scratch.Work() / "names.txt", "1;b\n2;x\n");
  // The cell 1 in the first row would make it data by detection, so --header is what turns b into
  // a column name. The semicolons are recognised without a --delimiter option.
  Run = Dataset(Scratch, {"import", "--header", "--label", "b", "names.txt", "out2"});
  ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
  EXPECT_EQ(Run.StrOut, "out2/x.dat: 1 row, 1 input, class 'x'\n");
  // The same file read without a header has no column called b, so the run must fail, and the
  // message must tell why no names are known.
  Run = Dataset(Scratch, {"import", "--no-header", "--label", "b", "names.txt", "out3"});
  EXPECT_EQ(Run.IntStatus, 1);
  EXPECT_NE(Run.StrErr.find("no column is named 'b' (the file has no header row:"), std::string::npos) << Run.StrErr;
}

TEST(DatasetTool, InfoTellsHeadersSizesAndLabels) {
  TScratch Scratch;
  WriteFile(Scratch.Work() / "data.csv", "x,k\n1,a\n2,b\n3,a\n");
  ASSERT_EQ(Dataset(Scratch, {"import", "--label", "k", "data.csv", "c"}).IntStatus, 0);
  // The size is taken from the file itself, so the expected text does not have to be changed when
  // the length of the header does.
  const std::string StrBytes = std::to_string(std::filesystem::file_size(Scratch.Work() / "c/a.dat"));
  TRun Run = Dataset(Scratch, {"info", "--labels", "c/a.dat"});
  ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
  EXPECT_EQ(Run.StrOut, "c/a.dat: 2 rows, 1 input, labels, 0 generated outputs, 0 errors, " + StrBytes +
                            " bytes\n  a: 2 rows\n");
  // One of the two files is missing: the run ends with status 1, yet the array is still closed and
  // holds the entry of the file that could be read, while the complaint goes to standard error.
  Run = Dataset(Scratch, {"info", "--json", "--labels", "c/a.dat", "missing.dat"});
  EXPECT_EQ(Run.IntStatus, 1);
  EXPECT_EQ(Run.StrOut, "[\n  {\"file\": \"c/a.dat\", \"rows\": 2, \"inputs\": 1, \"expected_outputs\": \"labels\", "
                        "\"generated_outputs\": 0, \"errors\": 0, \"bytes\": " + StrBytes +
                            ", \"labels\": {\"a\": 2}}\n]\n");
  EXPECT_NE(Run.StrErr.find("cannot read missing.dat: No such file or directory"), std::string::npos) << Run.StrErr;
}

// The rows of a data-set file as texts, sorted, for comparing parts with the whole.
std::vector<std::string> SortedRows(const std::string& StrText) {
  std::vector<std::string> DyaStrRows;
  // The 7 is the length of "[Data]\n", so the rows start right behind that line. The text must
  // hold both marks; the closing [~Data] cannot be taken for the opening one, as its tilde breaks
  // the match.
  const std::size_t NdxData = StrText.find("[Data]\n") + 7;
  const std::size_t NdxEnd = StrText.find("[~Data]");
  std::istringstream In(StrText.substr(NdxData, NdxEnd - NdxData));
  for (std::string StrLine; std::getline(In, StrLine);) DyaStrRows.push_back(StrLine);
  // The order is what std::includes and std::adjacent_find need from their callers to give a
  // meaningful answer.
  std::sort(DyaStrRows.begin(), DyaStrRows.end());
  return DyaStrRows;
}

// Builds a labelled file of 50 different rows, splits it under several options and checks that the
// parts are drawn from it without repeats, are repeatable by seed, and keep its column names.
TEST(DatasetTool, SplitShufflesIntoPartsThatKeepTheirLabels) {
  TScratch Scratch;
  std::string StrCsv = "v,k\n";
  // Multiples of 3 from 0 to 48 get class a, which makes 17 rows, and the other 33 get b; these
  // are the counts given to blendrows below, so all.dat takes in every row. Each v is different,
  // so no two rows are equal.
  for (int NdxRow = 0; NdxRow < 50; ++NdxRow) StrCsv += std::to_string(NdxRow) + (NdxRow % 3 == 0 ? ",a\n" : ",b\n");
  WriteFile(Scratch.Work() / "data.csv", StrCsv);
  ASSERT_EQ(Dataset(Scratch, {"import", "--label", "k", "data.csv", "c"}).IntStatus, 0);
  ASSERT_EQ(Dataset(Scratch, {"export", "c/b.dat", "b.csv"}).IntStatus, 0);
  // A labelled file of both classes, as blendrows makes one.
  ASSERT_EQ(Scratch.Run({"--seed", "5", "2", "c/a.dat", "c/b.dat", "17", "33", "all.dat"}).IntStatus, 0);
  // 30 and 15 add up to 45 of the 50 rows: sizes may leave rows over, and the remaining five
  // appear in neither part.
  TRun Run = Dataset(Scratch, {"split", "--seed", "9", "all.dat", "30", "15", "train.dat", "test.dat"});
  ASSERT_EQ(Run.IntStatus, 0) << Run.StrErr;
  EXPECT_EQ(Run.StrOut, "train.dat: 30 rows\ntest.dat: 15 rows\n");
  const std::string StrTrain = ReadFile(Scratch.Work() / "train.dat");
  const std::vector<std::string> DyaStrAll = SortedRows(ReadFile(Scratch.Work() / "all.dat"));
  std::vector<std::string> DyaStrParts = SortedRows(StrTrain);
  const std::vector<std::string> DyaStrTest = SortedRows(ReadFile(Scratch.Work() / "test.dat"));
  DyaStrParts.insert(DyaStrParts.end(), DyaStrTest.begin(), DyaStrTest.end());
  std::sort(DyaStrParts.begin(), DyaStrParts.end());
  // Both lists are sorted, so this asks whether every row of the parts occurs in the whole file
  // with its label unchanged.
  EXPECT_TRUE(std::includes(DyaStrAll.begin(), DyaStrAll.end(), DyaStrParts.begin(), DyaStrParts.end()));
  EXPECT_EQ(DyaStrParts.size(), 45u);
  // As the rows of the whole file are all different, two equal neighbours would mean that a row
  // was dealt out twice, within one part or to both.
  EXPECT_EQ(std::adjacent_find(DyaStrParts.begin(), DyaStrParts.end()), DyaStrParts.end());
  // The same seed gives the same parts; --no-shuffle the file's first rows.
  ASSERT_EQ(Dataset(Scratch, {"split", "--seed", "9", "all.dat", "30", "15", "again.dat", "-"}).IntStatus, 0);
  // The second part went to standard output this time, so the choice of destination must not
  // influence which rows are drawn.
  EXPECT_EQ(ReadFile(Scratch.Work() / "again.dat"), StrTrain);
  // Sizes and seeds are whole numbers as blendrows reads its counts: "+9" is 9.
  ASSERT_EQ(Dataset(Scratch, {"split", "--seed=+9", "all.dat", "+30", " 15", "signed.dat", "-"}).IntStatus, 0);
  // The size " 15" has a leading blank and "+30" a sign; both must be read as the plain numbers,
  // or the first part would differ from train.dat.
  EXPECT_EQ(ReadFile(Scratch.Work() / "signed.dat"), StrTrain);
  ASSERT_EQ(Dataset(Scratch, {"split", "--no-shuffle", "all.dat", "50", "whole.dat"}).IntStatus, 0);
  // The parts keep the whole file's column names: the unshuffled part of
  // every row is the file itself, note included, and exports by itself.
  const std::string StrAll = ReadFile(Scratch.Work() / "all.dat");
  ASSERT_NE(StrAll.find("/* columns: v [k] */\n"), std::string::npos);
  EXPECT_EQ(ReadFile(Scratch.Work() / "whole.dat"), StrAll);
  ASSERT_EQ(Dataset(Scratch, {"export", "train.dat", "train.csv"}).IntStatus, 0);
  // No names are given to this export, so the header v,k can come only from the columns note that
  // the split carried over into train.dat.
  EXPECT_EQ(ReadFile(Scratch.Work() / "train.csv").substr(0, 4), "v,k\n");
}

// A table of failing command lines, each run in an empty scratch or beside one data.csv, with the
// first line of the complaint, the exit status and the files left behind checked in the same way
// for all.
TEST(DatasetTool, FailuresNameTheFileAndThePlace) {
  struct TCase {
    const char* StrName;
    std::string StrCsv;  // written as data.csv
    std::vector<std::string> DyaArgs;
    std::string StrMessage;  // the first line of standard error, or a part of it
  };
  const std::string STR_BAD_DAT = "[DataSet]\n[Rows = 2]\n[Inputs = 1]\n[Data]\n1\nx\n[~Data]\n[~DataSet]\n";
  const std::vector<TCase> DYA_CASES = {
      {"a cell not a number", "a,b,k\n1,2,x\n3,oops,y\n", {"import", "--label", "k", "data.csv", "out"},
       "dataset: data.csv:3:3: 'b' holds 'oops', which is not a number"},
      {"a ragged row", "a,b,k\n1,2,x\n\n3,y\n", {"import", "--label", "k", "data.csv", "out"},
       "dataset: data.csv:4: 2 cells, but the header row has 3"},
      {"a missing column name", "a,b,k\n1,2,x\n", {"import", "--label", "kind", "data.csv", "out"},
       "dataset: data.csv: --label: no column is named 'kind' (the header names: a, b, k)"},
      {"a position past the last", "a,b,k\n1,2,x\n", {"import", "--inputs", "1,4", "data.csv", "out.dat"},
       "dataset: data.csv: --inputs: there is no column 4: the file has 3 columns"},
      {"an unreadable file", "", {"import", "--label", "k", "missing.csv", "out"},
       "dataset: cannot read missing.csv: No such file or directory"},
      {"a folder for a file", "", {"import", ".", "out.dat"}, "dataset: cannot read .: Is a directory"},
      {"a quote never closed", "a,k\n1,\"x\n2,y\n", {"import", "--label", "k", "data.csv", "out"},
       "dataset: data.csv:2:3: a quoted cell is not closed before the end of the file"},
      {"a file of empty lines", "\n\r\n\n", {"import", "data.csv", "out.dat"}, "dataset: data.csv: the file holds no rows"},
      {"a label and outputs", "a,k\n1,x\n", {"import", "--label", "k", "--outputs", "a", "data.csv", "out"},
       "dataset: --label and --outputs exclude each other: labelled rows carry a label in place of outputs"},
      {"a column twice", "a,k\n1,x\n", {"import", "--label", "k", "--inputs", "a,k", "data.csv", "out"},
       "dataset: data.csv: 'k' is an input and the label at once"},
      {"a destination in a missing folder", "a,b\n1,2\n", {"import", "data.csv", "no/such/out.dat"},
       "dataset: cannot create no/such/out.dat: No such file or directory"},
      {"a malformed data-set file", STR_BAD_DAT, {"export", "data.csv", "out.csv"},
       "dataset: data.csv:6:1: number-expected"},
      {"a missing data-set file", "", {"export", "missing.dat", "out.csv"},
       "dataset: cannot read missing.dat: No such file or directory"},
      {"names that do not fit", "[DataSet]\n[Rows = 0]\n[Inputs = 2]\n[Data]\n[~Data]\n[~DataSet]\n",
       {"export", "--names", "a", "data.csv", "out.csv"},
       "dataset: --names gives 1 name; data.csv has 2 columns to name (2 inputs)"},
      {"split sizes beyond the rows", "[DataSet]\n[Rows = 1]\n[Inputs = 1]\n[Data]\n5\n[~Data]\n[~DataSet]\n",
       {"split", "data.csv", "1", "1", "a.dat", "b.dat"}, "dataset: split: the sizes add up to 2 rows; data.csv holds 1"},
      {"a split size not a number", "", {"split", "data.csv", "1x", "a.dat"},
       "dataset: split: the size of part 1 is '1x'; a size is a whole number of rows (at least 1), a percentage (20%), a "
       "fraction (0.2) or rest"},
      {"a seed not a number", "", {"split", "--seed", "x", "data.csv", "1", "a.dat"},
       "dataset: split: the seed 'x' is not a whole number from 0 to 4294967295"},
      {"a seed too large", "", {"split", "data.csv", "1", "a.dat", "--seed=4294967296"},
       "dataset: split: the seed '4294967296' is not a whole number from 0 to 4294967295"},
      {"an unknown option", "", {"import", "--lable", "k", "data.csv", "out"}, "dataset import: unknown option '--lable'"},
      {"help given a value", "", {"import", "--help=1"}, "dataset import: unknown option '--help'"},
      {"a flag given a value", "", {"info", "--json=1", "a.dat"}, "dataset info: option '--json' takes no value"},
      {"an option without its value", "", {"export", "a.dat", "out.csv", "--names"},
       "dataset export: option '--names' needs a value"},
      {"an option before the command", "", {"--json", "info"}, "dataset: unknown option '--json' (a command comes first)"},
      {"an unknown command", "", {"blend"}, "dataset: no command 'blend'"},
      {"no command", "", {}, "dataset: no command given"},
      {"too few operands", "", {"export", "a.dat"}, "dataset export: give the data-set file and the CSV destination"},
  };
  for (const TCase& Case : DYA_CASES) {
    SCOPED_TRACE(Case.StrName);
    TScratch Scratch;
    // An empty text means that no data.csv is made, which suits the cases that must fail on a
    // missing file or on the words of the command line.
    if (!Case.StrCsv.empty()) WriteFile(Scratch.Work() / "data.csv", Case.StrCsv);
    const TRun Run = Dataset(Scratch, Case.DyaArgs);
    EXPECT_EQ(Run.IntStatus, 1);
    // The first line after the import's notice of the header row.
    std::string StrErr = Run.StrErr;
    // The notice is removed if it stands before the first line break, that is, on the first line.
    // Without a notice the search gives npos, which is less than nothing, and the text stays
    // whole.
    if (StrErr.find(": the first row is read as ") < StrErr.find('\n')) StrErr.erase(0, StrErr.find('\n') + 1);
    // The line is compared in full, so wording, place and file name all count; what follows it,
    // such as the usage, is left open.
    EXPECT_EQ(StrErr.substr(0, StrErr.find('\n')), Case.StrMessage) << Run.StrErr;
    EXPECT_EQ(Run.StrOut, "");
    // A failed run writes nothing.
    const std::vector<std::string> DyaStrLeft = Scratch.Listing();
    // The input file is the one thing that may be left; a half-written output or an empty
    // destination folder would show in the listing.
    EXPECT_TRUE(DyaStrLeft.empty() || DyaStrLeft == std::vector<std::string>{"data.csv"});
  }
}

// Words that do not read are answered with the command's usage, or with
// every command's where no command is named.
TEST(DatasetTool, CommandLinesThatDoNotReadShowTheUsage) {
  TScratch Scratch;
  // all.dat does not exist in this scratch, so the expected complaint about the option also shows
  // that the words are judged before any file is opened.
  const TRun Option = Dataset(Scratch, {"split", "all.dat", "--no-shuffle=yes", "1", "a.dat"});
  EXPECT_EQ(Option.IntStatus, 1);
  EXPECT_EQ(Option.StrErr,
            "dataset split: option '--no-shuffle' takes no value\n"
            "Usage: dataset split [--seed N] [--stratify] [--no-shuffle] [--verbose] FILE SIZE1..SIZEk OUT1..OUTk\n"
            "Try 'dataset help split' for more information.\n");
  // Command names are matched with their case, so Split is unknown, and with no command settled
  // the usage of all of them is shown.
  const TRun Command = Dataset(Scratch, {"Split", "all.dat", "1", "a.dat"});
  EXPECT_EQ(Command.IntStatus, 1);
  EXPECT_EQ(Command.StrErr,
            "dataset: no command 'Split'\n"
            "Usage: dataset COMMAND [options] ...\n"
            "       dataset import [options] DATA.csv DESTINATION\n"
            "       dataset export [options] FILE.dat DESTINATION.csv\n"
            "       dataset info [--labels | --header-only] [--json] FILE...\n"
            "       dataset split [--seed N] [--stratify] [--no-shuffle] [--verbose] FILE SIZE1..SIZEk OUT1..OUTk\n"
            "       dataset folds [--seed N] [--pairs] [--replace] [--verbose] K FILE FOLDER\n"
            "       dataset mix --label COLUMN [options] DATA.csv TRAIN.csv [TEST.csv]\n"
            "Try 'dataset help' for more information.\n");
  EXPECT_TRUE(Scratch.Listing().empty());
}

// Help that was asked for is a success: it goes to standard output with status 0 and leaves
// standard error empty, unlike the usage shown after a mistake.
TEST(DatasetTool, HelpAndVersion) {
  TScratch Scratch;
  for (const std::vector<std::string>& DyaArgs : std::vector<std::vector<std::string>>{
           {"--help"}, {"help"}, {"help", "import"}, {"import", "--help"}, {"split", "-h"}, {"--version"}}) {
    const TRun Run = Dataset(Scratch, DyaArgs);
    EXPECT_EQ(Run.IntStatus, 0) << DyaArgs[0];
    EXPECT_FALSE(Run.StrOut.empty());
    EXPECT_EQ(Run.StrErr, "");
  }
  EXPECT_NE(Dataset(Scratch, {"help", "export"}).StrOut.find("Usage: dataset export [options] FILE.dat DESTINATION.csv"),
            std::string::npos);
  // Asking for help on a command that does not exist is still an error.
  EXPECT_EQ(Dataset(Scratch, {"help", "nothing"}).IntStatus, 1);
}

}  // namespace
