// The row writer lays out a file exactly as FileTools::SaveDataSet lays out a
// data set of the same rows, whether it hands the rows on as they come or
// holds them until their count is known, and whatever way the rows come
// (doubles, texts of numbers, rows in written form); rows in written form
// read back as the numbers and labels the file holds.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Working/DataObject/Data.h"
#include "Working/FileHandler/DataSetLoader.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/FileHandler/InputFile.h"
#include "Working/FileHandler/RowWriter.h"
#include "Working/FileHandler/WrittenNumbers.h"
#include "Working/FileHandler/WrittenRows.h"
#include "tests/FileHandler/NamedLoads.h"
#include "tests/TestFiles.h"

namespace {

int Gather(void* PtrContext, const char* PtrBytes, int NdxBytes) {
  static_cast<std::string*>(PtrContext)->append(PtrBytes, static_cast<std::size_t>(NdxBytes));
  return 0;
}

// A table of the shapes the writer lays out differently.
struct TShape {
  const char* StrName;
  int NdxInputs;
  int NdxOutputs;
  bool BlnLabelled;
  int NdxRows;
};

const TShape DYA_SHAPES[] = {
    {"inputs and outputs", 3, 2, false, 7},
    {"labelled", 2, 0, true, 6},
    {"no inputs", 0, 2, false, 3},
    {"no outputs", 3, 0, false, 3},
    {"labels only", 0, 0, true, 4},
    {"no rows", 2, 1, false, 0},
    {"wide", 300, 1, false, 2},
};

// Values of every kind the writer formats differently.
double ValueAt(int NdxRow, int NdxColumn) {
  const double DYA_DBL_VALUES[] = {0.5, -3, 1e-7, 123456789012345678.0, 1.0 / 3, -0.0, 1e300, 7};
  return DYA_DBL_VALUES[(NdxRow * 3 + NdxColumn) % 8] * (NdxRow + 1);
}

std::unique_ptr<Data> TableOf(const TShape& Shape) {
  auto PtrDat = std::make_unique<Data>(Shape.NdxRows, Shape.NdxInputs, Shape.NdxOutputs, Shape.BlnLabelled);
  std::vector<double> DyaDblInputs(static_cast<std::size_t>(Shape.NdxInputs) + 1);
  std::vector<double> DyaDblOutputs(static_cast<std::size_t>(Shape.NdxOutputs) + 1);
  for (int NdxRow = 0; NdxRow < Shape.NdxRows; ++NdxRow) {
    for (int Ndx = 0; Ndx < Shape.NdxInputs; ++Ndx) DyaDblInputs[static_cast<std::size_t>(Ndx)] = ValueAt(NdxRow, Ndx);
    for (int Ndx = 0; Ndx < Shape.NdxOutputs; ++Ndx) {
      DyaDblOutputs[static_cast<std::size_t>(Ndx)] = ValueAt(NdxRow, Shape.NdxInputs + Ndx);
    }
    TLabelList Labels(NdxRow % 2 == 0 ? "caf\xc3\xa9" : "b", 1.0);
    if (NdxRow % 3 == 0) Labels.AddLabel("w", 0.25 * NdxRow - 1e7);
    PtrDat->AppendRow(DyaDblInputs.data(), DyaDblOutputs.data(), NdxRow == 1 ? nullptr : &Labels);
  }
  return PtrDat;
}

class RowWriterTest : public ::testing::Test {
 protected:
  testfiles::TScratch Scratch;
};

TEST_F(RowWriterTest, EveryWayOfAddingRowsWritesWhatSaveDataSetWrites) {
  for (const TShape& Shape : DYA_SHAPES) {
    SCOPED_TRACE(Shape.StrName);
    const std::unique_ptr<Data> PtrDat = TableOf(Shape);
    FileTools Tools;
    const std::string StrPath = Scratch.PathOf("saved.dat");
    ASSERT_EQ(Tools.SaveDataSet(StrPath.c_str(), PtrDat.get(), nullptr, nullptr), SUCCESS);
    const std::string StrSaved = testfiles::ReadFile(StrPath);

    // Whole rows or number by number (as texts of their numbers every other
    // row), the count told or counted.
    for (const int NdxPromised : {Shape.NdxRows, -1}) {
      for (const bool BlnByNumber : {false, true}) {
        SCOPED_TRACE(std::string(NdxPromised < 0 ? "counted" : "told") + (BlnByNumber ? ", by number" : ", by row"));
        std::string StrOut;
        TRowWriter Writer(&Gather, &StrOut);
        ASSERT_EQ(Writer.Begin(Shape.NdxInputs, Shape.NdxOutputs, Shape.BlnLabelled, NdxPromised), SUCCESS);
        for (int NdxRow = 0; NdxRow < Shape.NdxRows; ++NdxRow) {
          TLabelList* PtrLabels = nullptr;
          PtrDat->GetLabels(NdxRow, &PtrLabels);
          const double* DyaDblInputs = Shape.NdxInputs > 0 ? PtrDat->MbrDyaRtpInputs[NdxRow] : nullptr;
          const double* DyaDblOutputs = Shape.NdxOutputs > 0 ? PtrDat->MbrDyaRtpOutputs[NdxRow] : nullptr;
          if (!BlnByNumber) {
            Writer.AddRow(DyaDblInputs, DyaDblOutputs, PtrLabels);
            continue;
          }
          for (int Ndx = 0; Ndx < Shape.NdxInputs + Shape.NdxOutputs; ++Ndx) {
            const double DblValue = Ndx < Shape.NdxInputs ? DyaDblInputs[Ndx] : DyaDblOutputs[Ndx - Shape.NdxInputs];
            if (NdxRow % 2 == 0) {
              Writer.AddNumber(DblValue);
            } else {
              // A text of 17 digits reads back as the value.
              char DyaChrText[32];
              const int NdxLength = std::snprintf(DyaChrText, sizeof DyaChrText, "%.17g", DblValue);
              ASSERT_TRUE(Writer.AddNumberText(DyaChrText, NdxLength)) << DyaChrText;
            }
          }
          Writer.EndRow(PtrLabels);
        }
        EXPECT_EQ(Writer.Rows(), Shape.NdxRows);
        int IntReason = -1;
        ASSERT_EQ(Writer.Finish(&IntReason), SUCCESS);
        EXPECT_EQ(IntReason, 0);
        EXPECT_EQ(StrOut, StrSaved);
      }
    }

    // Rows in written form, loaded from the saved file.
    TWrittenRows* PtrRowsLoaded = nullptr;
    TInputFile In;
    ASSERT_TRUE(In.Open(StrPath.c_str()));
    ASSERT_EQ(TDataSetLoader().LoadWrittenRows(In, &PtrRowsLoaded, nullptr), SUCCESS);
    const std::unique_ptr<TWrittenRows> PtrRows(PtrRowsLoaded);
    std::string StrOut;
    TRowWriter Writer(&Gather, &StrOut);
    ASSERT_EQ(Writer.Begin(Shape.NdxInputs, Shape.NdxOutputs, Shape.BlnLabelled, -1), SUCCESS);
    for (int NdxSlot = 0; NdxSlot < PtrRows->Slots(); ++NdxSlot) Writer.AddWrittenRow(*PtrRows, NdxSlot);
    ASSERT_EQ(Writer.Finish(nullptr), SUCCESS);
    EXPECT_EQ(StrOut, StrSaved);
    StrOut.clear();
    ASSERT_EQ(TRowWriter::SaveWrittenRows(&Gather, &StrOut, PtrRows.get(), nullptr), SUCCESS);
    EXPECT_EQ(StrOut, StrSaved);
  }
}

TEST_F(RowWriterTest, RefusesWhatWouldNotReadBack) {
  std::string StrOut;
  // Counts that cannot begin a file.
  for (const TShape& Bad : {TShape{"", -1, 0, false, 0}, TShape{"", 1, 1, true, 0}, TShape{"", 1, 0, false, -2}}) {
    TRowWriter Writer(&Gather, &StrOut);
    EXPECT_EQ(Writer.Begin(Bad.NdxInputs, Bad.NdxOutputs, Bad.BlnLabelled, Bad.NdxRows), BAD_ROW_COUNT);
  }
  EXPECT_EQ(StrOut, "");
  // Fewer or more rows than told.
  for (const int NdxAdded : {1, 3}) {
    TRowWriter Writer(&Gather, &StrOut);
    ASSERT_EQ(Writer.Begin(1, 0, false, 2), SUCCESS);
    for (int NdxRow = 0; NdxRow < NdxAdded; ++NdxRow) {
      const double DblValue = NdxRow;
      Writer.AddRow(&DblValue, nullptr, nullptr);
    }
    EXPECT_EQ(Writer.Finish(nullptr), BAD_ROW_COUNT);
  }
  // A label name that is not a word, with a blank or a space beyond ASCII.
  for (const char* StrName : {"two words", "two\xc2\xa0words"}) {
    TRowWriter Writer(&Gather, &StrOut);
    ASSERT_EQ(Writer.Begin(1, 0, true, -1), SUCCESS);
    const double DblValue = 1;
    TLabelList Labels(StrName, 1.0);
    Writer.AddRow(&DblValue, nullptr, &Labels);
    EXPECT_EQ(Writer.Finish(nullptr), BAD_FORMAT) << StrName;
  }
  // A text that is no number adds nothing, and the row goes on.
  {
    StrOut.clear();
    TRowWriter Writer(&Gather, &StrOut);
    ASSERT_EQ(Writer.Begin(2, 0, false, 1), SUCCESS);
    for (const char* StrBad : {"", " 1", "1 ", "1.5x", "NA", "0x"}) {
      EXPECT_FALSE(Writer.AddNumberText(StrBad, static_cast<int>(std::strlen(StrBad)))) << "'" << StrBad << "'";
    }
    EXPECT_TRUE(Writer.AddNumberText("1.50", 4));
    EXPECT_TRUE(Writer.AddNumberText("-1e-400", 7));
    Writer.EndRow(nullptr);
    ASSERT_EQ(Writer.Finish(nullptr), SUCCESS);
    EXPECT_NE(StrOut.find("\n1.5 -0   \n"), std::string::npos) << StrOut;
  }
  // A write that fails says why, whether the rows went as they came or
  // were held.
  for (const int NdxPromised : {1, -1}) {
    auto Refuse = [](void*, const char*, int) { return ENOSPC; };
    TRowWriter Writer(Refuse, nullptr);
    ASSERT_EQ(Writer.Begin(1, 0, false, NdxPromised), SUCCESS);
    const double DblValue = 1;
    Writer.AddRow(&DblValue, nullptr, nullptr);
    int IntReason = 0;
    EXPECT_EQ(Writer.Finish(&IntReason), OPEN_FAILED);
    EXPECT_EQ(IntReason, ENOSPC);
  }
}

TEST_F(RowWriterTest, RowsInWrittenFormReadBackAsTheFileHoldsThem) {
  const std::string StrPath = Scratch.Write(
      "rows.dat",
      "[DataSet]\n[Rows = 3]\n[Inputs = 2]\n[ExpectedOutputs = Labels]\n[Data]\n"
      "1.50 -2e3 [setosa]\n0.1 1e400 []\n-0 4.803999999999999 [caf\xc3\xa9 w=0.25 x]\n[~Data]\n[~DataSet]\n");
  TInputFile In;
  ASSERT_TRUE(In.Open(StrPath.c_str()));
  TWrittenRows* PtrRowsLoaded = nullptr;
  TDataSetHeader Header{};
  ASSERT_EQ(TDataSetLoader().LoadWrittenRows(In, &PtrRowsLoaded, &Header), SUCCESS);
  const std::unique_ptr<TWrittenRows> PtrRows(PtrRowsLoaded);
  EXPECT_EQ(Header.MbrNdxRows, 3);
  EXPECT_TRUE(Header.MbrBlnLabelled);
  ASSERT_EQ(PtrRows->Slots(), 3);
  const char* const DYA_STR_TEXTS[] = {"1.5", "-2000", "0.1", "inf", "-0", "4.804"};
  for (int NdxSlot = 0; NdxSlot < 3; ++NdxSlot) {
    for (int NdxColumn = 0; NdxColumn < 2; ++NdxColumn) {
      char DyaChrText[TWrittenRows::NDX_NUMBER_TEXT];
      const int NdxLength = PtrRows->NumberText(NdxSlot, NdxColumn, DyaChrText);
      const std::string StrText(DyaChrText, static_cast<std::size_t>(NdxLength));
      EXPECT_EQ(StrText, DYA_STR_TEXTS[NdxSlot * 2 + NdxColumn]);
      double DblExpected = 0;
      ASSERT_TRUE(TWrittenNumbers::Parse(StrText.data(), NdxLength, &DblExpected));
      EXPECT_EQ(PtrRows->Value(NdxSlot, NdxColumn), DblExpected);
    }
  }
  auto LabelsOf = [&](int NdxSlot) {
    std::string StrLabels;
    TWrittenRows::TLabels Labels = PtrRows->Labels(NdxSlot);
    const char* StrName = nullptr;
    int NdxLength = 0;
    double DblValue = 0;
    while (Labels.Next(&StrName, &NdxLength, &DblValue)) {
      StrLabels += std::string(StrName, static_cast<std::size_t>(NdxLength)) + "=" + std::to_string(DblValue) + ";";
    }
    return StrLabels;
  };
  EXPECT_EQ(LabelsOf(0), "setosa=1.000000;");
  EXPECT_EQ(LabelsOf(1), "");
  EXPECT_EQ(LabelsOf(2), "caf\xc3\xa9=1.000000;w=0.250000;x=1.000000;");
}

// A row's numbers set from texts hold what an exact row writer writes of
// the texts once read back: the same file, and the same range of it saved
// on its own.
TEST_F(RowWriterTest, NumbersSetFromTextsAreWhatTheWriterWritesOfThem) {
  const char* const DYA_STR_CELLS[] = {"0.5",   "-3",      "1.50",  "+2.5",    ".5",     "5.",      "1e5",
                                       "1E-7",  "-0",      "0x1p3", "1e400",   "-1e-400", "4.803999999999999",
                                       "5.3660000000000005", "123456789012345678", "0.000123456789012345", "inf",
                                       "00012.50", "1.7976931348623157e308", "7", "nan"};
  constexpr int NDX_CELLS = sizeof DYA_STR_CELLS / sizeof DYA_STR_CELLS[0];
  constexpr int NDX_INPUTS = 3;
  constexpr int NDX_ROWS = NDX_CELLS / NDX_INPUTS;
  std::string StrWritten;
  TRowWriter Writer(&Gather, &StrWritten);
  Writer.SetNumberRules(true, true, true);
  ASSERT_EQ(Writer.Begin(NDX_INPUTS, 0, false, NDX_ROWS), SUCCESS);
  TWrittenRows Rows(NDX_ROWS, NDX_INPUTS, 0, false);
  for (int NdxRow = 0; NdxRow < NDX_ROWS; ++NdxRow) {
    const char* DyaStrRow[NDX_INPUTS];
    int DyaNdxLengths[NDX_INPUTS];
    for (int Ndx = 0; Ndx < NDX_INPUTS; ++Ndx) {
      DyaStrRow[Ndx] = DYA_STR_CELLS[NdxRow * NDX_INPUTS + Ndx];
      DyaNdxLengths[Ndx] = static_cast<int>(std::strlen(DyaStrRow[Ndx]));
    }
    ASSERT_EQ(Writer.AddNumberTexts(DyaStrRow, DyaNdxLengths, NDX_INPUTS), -1);
    Writer.EndRow(nullptr);
    ASSERT_EQ(Rows.SetNumberTexts(NdxRow, DyaStrRow, DyaNdxLengths), -1) << DyaStrRow[0];
  }
  ASSERT_EQ(Writer.Finish(nullptr), SUCCESS);
  std::string StrSaved;
  ASSERT_EQ(TRowWriter::SaveWrittenRows(&Gather, &StrSaved, &Rows, nullptr), SUCCESS);
  EXPECT_EQ(StrSaved, StrWritten);
  // A range alone is the file of those rows.
  std::string StrRange;
  ASSERT_EQ(TRowWriter::SaveWrittenRows(&Gather, &StrRange, &Rows, 2, 3, nullptr), SUCCESS);
  TRowWriter Three(&Gather, &StrSaved);
  StrSaved.clear();
  Three.SetNumberRules(true, true, true);
  ASSERT_EQ(Three.Begin(NDX_INPUTS, 0, false, 3), SUCCESS);
  for (int NdxSlot = 2; NdxSlot < 5; ++NdxSlot) Three.AddWrittenRow(Rows, NdxSlot);
  ASSERT_EQ(Three.Finish(nullptr), SUCCESS);
  EXPECT_EQ(StrRange, StrSaved);
  // A text that is not a number is told by its place.
  const char* const DyaStrBad[] = {"1", "2", "x1"};
  const int DyaNdxBad[] = {1, 1, 2};
  EXPECT_EQ(Rows.SetNumberTexts(0, DyaStrBad, DyaNdxBad), 2);
}

// A file whose values need more than 15 digits, written with exact numbers,
// notes so, and rows in written form loaded from it keep every value: saved
// again they give the file back byte for byte. A file that does not note it
// keeps 15 digits (as SaveDataSet writes them), unless the loader is told to
// keep every value.
TEST_F(RowWriterTest, ExactNumbersAreNotedAndKeptThroughRowsInWrittenForm) {
  const char* const DYA_STR_CELLS[] = {"4.803999999999999", "0.50", "5.3660000000000005", "1e-7",
                                       "0.30000000000000004", "-12"};
  for (const int NdxPromised : {2, -1}) {
    SCOPED_TRACE(NdxPromised < 0 ? "counted" : "told");
    std::string StrOut;
    TRowWriter Writer(&Gather, &StrOut);
    Writer.SetNumberRules(true, true, true);
    ASSERT_EQ(Writer.Begin(2, 1, false, NdxPromised), SUCCESS);
    const int DYA_NDX_LENGTHS[] = {17, 4, 18};
    EXPECT_EQ(Writer.AddNumberTexts(DYA_STR_CELLS, DYA_NDX_LENGTHS, 3), -1);
    Writer.EndRow(nullptr);
    const double DYA_DBL_ROW[] = {1e-7, 0.1 + 0.2, -12};
    Writer.AddRow(DYA_DBL_ROW, DYA_DBL_ROW + 2, nullptr);
    ASSERT_EQ(Writer.Finish(nullptr), SUCCESS);
    EXPECT_EQ(StrOut,
              "[FormatVersion = 1.0]\n\n[DataSet]\n[Rows = 2]\n[Inputs = 2]\n[ExpectedOutputs = 1]\n"
              "[GeneratedOutputs = 0]\n[Error = 0]\n/* numbers: exact */\n\n[Data]\n"
              "4.803999999999999 0.5   5.3660000000000005 \n1e-07 0.30000000000000004   -12 \n"
              "[~Data]\n\n[~DataSet]\n");
    const std::string StrPath = Scratch.Write("exact.dat", StrOut);
    TWrittenRows* PtrRowsLoaded = nullptr;
    TInputFile In;
    ASSERT_TRUE(In.Open(StrPath.c_str()));
    ASSERT_EQ(TDataSetLoader().LoadWrittenRows(In, &PtrRowsLoaded, nullptr), SUCCESS);
    const std::unique_ptr<TWrittenRows> PtrRows(PtrRowsLoaded);
    EXPECT_TRUE(PtrRows->HasExactValues());
    EXPECT_EQ(PtrRows->Value(0, 0), 4.803999999999999);
    std::string StrSaved;
    ASSERT_EQ(TRowWriter::SaveWrittenRows(&Gather, &StrSaved, PtrRows.get(), nullptr), SUCCESS);
    EXPECT_EQ(StrSaved, StrOut);
    // FileTools reads the file as any other, the note a comment.
    FileTools Files;
    Data* PtrDat = nullptr;
    ASSERT_EQ(Files.LoadDataSet(StrPath.c_str(), &PtrDat), SUCCESS);
    EXPECT_EQ(PtrDat->MbrDyaRtpOutputs[0][0], 5.3660000000000005);
    delete PtrDat;
  }
  // Without the note: 15 digits, unless every value is to be kept.
  const std::string StrPath = Scratch.Write(
      "plain.dat", "[DataSet]\n[Rows = 1]\n[Inputs = 2]\n[Data]\n4.803999999999999 0.1000000000000000055\n"
                   "[~Data]\n[~DataSet]\n");
  for (const bool BlnExact : {false, true}) {
    TDataSetLoader Loader;
    Loader.SetExactNumbers(BlnExact);
    TWrittenRows* PtrRowsLoaded = nullptr;
    TInputFile In;
    ASSERT_TRUE(In.Open(StrPath.c_str()));
    ASSERT_EQ(Loader.LoadWrittenRows(In, &PtrRowsLoaded, nullptr), SUCCESS);
    const std::unique_ptr<TWrittenRows> PtrRows(PtrRowsLoaded);
    std::string StrSaved;
    ASSERT_EQ(TRowWriter::SaveWrittenRows(&Gather, &StrSaved, PtrRows.get(), nullptr), SUCCESS);
    EXPECT_NE(StrSaved.find(BlnExact ? "/* numbers: exact */\n\n[Data]\n4.803999999999999 0.1   \n"
                                     : "[Error = 0]\n\n[Data]\n4.804 0.1   \n"),
              std::string::npos)
        << StrSaved;
  }
}

// Rows in written form that keep values exactly, added row by row: the file
// notes exact numbers wherever it holds such a value, so that it reads back
// in written form as it stands. A writer whose header went out at Begin
// without exact number rules writes the values in their 15 digits, as
// AddNumber writes them; every other writer keeps them and notes it.
TEST_F(RowWriterTest, WrittenRowsWithExactValuesNeverLeaveAFileWithoutTheNote) {
  TWrittenRows Rows(2, 2, 0, true);
  const char* const DYA_STR_ROWS[][2] = {{"4.803999999999999", "0.5"}, {"-3", "0.30000000000000004"}};
  TLabelList Labels;
  Labels.AddLabel("k", 1.0);
  for (int NdxRow = 0; NdxRow < 2; ++NdxRow) {
    const int DYA_NDX_LENGTHS[] = {static_cast<int>(std::strlen(DYA_STR_ROWS[NdxRow][0])),
                                   static_cast<int>(std::strlen(DYA_STR_ROWS[NdxRow][1]))};
    ASSERT_EQ(Rows.SetNumberTexts(NdxRow, DYA_STR_ROWS[NdxRow], DYA_NDX_LENGTHS), -1);
    Rows.SetLabelText(NdxRow, "[k ] ", 5);
  }
  ASSERT_TRUE(Rows.HasExactValues());
  const std::string STR_EXACT = "/* numbers: exact */\n\n[Data]\n4.803999999999999 0.5   [k ] \n-3 0.30000000000000004   [k ] \n";
  struct TCase {
    int NdxPromised;  // Begin's row count
    bool BlnRules;    // exact number rules
    bool BlnKept;     // the values kept and noted, else in 15 digits without the note
  };
  const TCase DyaCases[] = {{-1, false, true}, {-1, true, true}, {2, true, true}, {2, false, false}};
  for (const TCase& Case : DyaCases) {
    SCOPED_TRACE(std::to_string(Case.NdxPromised) + (Case.BlnRules ? " exact rules" : " default rules"));
    std::string StrOut;
    TRowWriter Writer(&Gather, &StrOut);
    if (Case.BlnRules) Writer.SetNumberRules(true, true, true);
    ASSERT_EQ(Writer.Begin(2, 0, true, Case.NdxPromised), SUCCESS);
    for (int NdxSlot = 0; NdxSlot < 2; ++NdxSlot) Writer.AddWrittenRow(Rows, NdxSlot);
    ASSERT_EQ(Writer.Finish(nullptr), SUCCESS);
    if (Case.BlnKept) {
      EXPECT_NE(StrOut.find(STR_EXACT), std::string::npos) << StrOut;
    } else {
      // What AddNumber writes of the same values without exact rules.
      std::string StrNumbers;
      TRowWriter Numbers(&Gather, &StrNumbers);
      ASSERT_EQ(Numbers.Begin(2, 0, true, 2), SUCCESS);
      Numbers.AddNumber(4.803999999999999);
      Numbers.AddNumber(0.5);
      Numbers.EndRow(&Labels);
      Numbers.AddNumber(-3.0);
      Numbers.AddNumber(0.30000000000000004);
      Numbers.EndRow(&Labels);
      ASSERT_EQ(Numbers.Finish(nullptr), SUCCESS);
      EXPECT_EQ(StrOut, StrNumbers);
      EXPECT_EQ(StrOut.find("numbers: exact"), std::string::npos) << StrOut;
      EXPECT_NE(StrOut.find("\n4.804 0.5   [k ] \n-3 0.3   [k ] \n"), std::string::npos) << StrOut;
    }
    // The file read back in written form and saved again is itself.
    const std::string StrPath = Scratch.Write("rows.dat", StrOut);
    TWrittenRows* PtrRowsLoaded = nullptr;
    TInputFile In;
    ASSERT_TRUE(In.Open(StrPath.c_str()));
    ASSERT_EQ(TDataSetLoader().LoadWrittenRows(In, &PtrRowsLoaded, nullptr), SUCCESS);
    const std::unique_ptr<TWrittenRows> PtrLoaded(PtrRowsLoaded);
    std::string StrSaved;
    ASSERT_EQ(TRowWriter::SaveWrittenRows(&Gather, &StrSaved, PtrLoaded.get(), nullptr), SUCCESS);
    EXPECT_EQ(StrSaved, StrOut);
  }
}

// The number rules: a writer may refuse texts that read as a NaN or an
// infinity, which a table's numbers should not be.
TEST_F(RowWriterTest, NumberRulesRefuseNaNsAndInfinitiesWhenTold) {
  struct TCase {
    const char* StrText;
    bool BlnNaNs;
    bool BlnInfinities;
    bool BlnTaken;
  };
  const TCase DYA_CASES[] = {
      {"nan", true, true, true},   {"nan", false, true, false},  {"-NaN", false, true, false},
      {"inf", true, true, true},   {"inf", true, false, false},  {"-Infinity", true, false, false},
      {"1e400", true, false, false}, {"1e-400", false, false, true}, {"1.5", false, false, true},
  };
  for (const TCase& Case : DYA_CASES) {
    SCOPED_TRACE(Case.StrText);
    const char* const DYA_STR_ROW[] = {Case.StrText};
    const int DYA_NDX_ROW[] = {static_cast<int>(std::strlen(Case.StrText))};
    for (const bool BlnWhole : {false, true}) {
      std::string StrOut;
      TRowWriter Writer(&Gather, &StrOut);
      Writer.SetNumberRules(false, Case.BlnNaNs, Case.BlnInfinities);
      ASSERT_EQ(Writer.Begin(1, 0, false, -1), SUCCESS);
      if (BlnWhole) {
        EXPECT_EQ(Writer.AddNumberTexts(DYA_STR_ROW, DYA_NDX_ROW, 1), Case.BlnTaken ? -1 : 0);
      } else {
        EXPECT_EQ(Writer.AddNumberText(Case.StrText, DYA_NDX_ROW[0]), Case.BlnTaken);
      }
    }
  }
}

// The column names a writer is given are noted in the header and given
// back by the loaders, as their text; rows in written form carry them to
// the file they are saved as. A text that could end the comment is refused.
TEST_F(RowWriterTest, ColumnNamesAreNotedAndGivenBack) {
  std::string StrOut;
  TRowWriter Writer(&Gather, &StrOut);
  EXPECT_FALSE(Writer.SetColumnNames("a */ b"));
  EXPECT_FALSE(Writer.SetColumnNames("a\nb"));
  ASSERT_TRUE(Writer.SetColumnNames("caf\xc3\xa9 b%20c [k]"));
  ASSERT_EQ(Writer.Begin(2, 0, true, -1), SUCCESS);
  const double DYA_DBL_ROW[] = {1, 2};
  TLabelList Labels("x", 1.0);
  Writer.AddRow(DYA_DBL_ROW, nullptr, &Labels);
  ASSERT_EQ(Writer.Finish(nullptr), SUCCESS);
  EXPECT_NE(StrOut.find("[Error = 0]\n/* columns: caf\xc3\xa9 b%20c [k] */\n\n[Data]\n"), std::string::npos) << StrOut;
  const std::string StrPath = Scratch.Write("named.dat", StrOut);
  TDataSetLoader Loader;
  TDataSetHeader Header{};
  TInputFile In;
  ASSERT_TRUE(In.Open(StrPath.c_str()));
  ASSERT_EQ(Loader.LoadHeader(In, &Header), SUCCESS);
  ASSERT_NE(Loader.ColumnNames(), nullptr);
  EXPECT_STREQ(Loader.ColumnNames(), "caf\xc3\xa9 b%20c [k]");
  EXPECT_FALSE(Loader.ExactNumbers());
  // A comment of another form, or one holding another, notes nothing.
  const std::string StrOther = Scratch.Write(
      "other.dat", "/* columns: a /* b */ */ [DataSet]\n/*columns: x */\n[Rows = 0]\n[Data]\n[~Data]\n[~DataSet]\n");
  TInputFile Other;
  ASSERT_TRUE(Other.Open(StrOther.c_str()));
  ASSERT_EQ(Loader.LoadHeader(Other, &Header), SUCCESS);
  EXPECT_EQ(Loader.ColumnNames(), nullptr);
  // Rows in written form carry names set on them.
  TWrittenRows Rows(1, 1, 0);
  EXPECT_FALSE(Rows.SetColumnNames("*"));
  ASSERT_TRUE(Rows.SetColumnNames("v"));
  std::string StrSaved;
  ASSERT_EQ(TRowWriter::SaveWrittenRows(&Gather, &StrSaved, &Rows, nullptr), SUCCESS);
  EXPECT_NE(StrSaved.find("[Error = 0]\n/* columns: v */\n\n[Data]\n0   \n"), std::string::npos) << StrSaved;
}

// A number that a word goes on after ("12abc") reads as the number, as it
// always has; the loader counts such words and tells where the first stands,
// in rows kept or not and in label values.
TEST_F(RowWriterTest, NumbersFollowedByOtherTextAreCountedWithThePlaceOfTheFirst) {
  const std::string StrPath = Scratch.Write(
      "cut.dat", "[DataSet]\n[Rows = 3]\n[Inputs = 2]\n[ExpectedOutputs = Labels]\n[Data]\n"
                 "1 2 [a]\n3  12abc [a=0.5x]\n1x8.7 4 [b]\n[~Data]\n[~DataSet]\n");
  for (const bool BlnData : {false, true}) {
    TDataSetLoader Loader;
    TInputFile In;
    ASSERT_TRUE(In.Open(StrPath.c_str()));
    if (BlnData) {
      Data* PtrDatExpected = nullptr;
      Data* PtrDatGenerated = nullptr;
      ASSERT_EQ(Loader.LoadDataSets(In, &PtrDatExpected, &PtrDatGenerated), SUCCESS);
      EXPECT_EQ(PtrDatExpected->MbrDyaRtpInputs[1][1], 12);
      delete PtrDatExpected;
    } else {
      TWrittenRows* PtrRowsLoaded = nullptr;
      ASSERT_EQ(Loader.LoadWrittenRows(In, &PtrRowsLoaded, nullptr), SUCCESS);
      delete PtrRowsLoaded;
    }
    EXPECT_EQ(Loader.CutNumbers(), 3);
    EXPECT_EQ(Loader.CutLine(), 7);
    EXPECT_EQ(Loader.CutColumn(), 4);
  }
}

}  // namespace
