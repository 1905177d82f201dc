/*
 * Checks the reading, writing and probing of data-set files by saving, loading and walking small
 * and large files in a scratch folder. Data sets come from MakeData or from text framed by
 * DataSetFile; they go through FileTools, TRowWriter or the loader calls in namedloads, and RowsOf
 * and ShapeOf turn the results into text, so that one string comparison covers values, labels,
 * capacity and halves. Loads that keep chosen rows hand a planner function the header's counts,
 * and the planner answers with a target and a slot for each row. Errors are compared as
 * "line:column: message / detail", so the inputs' exact line breaks and byte counts are part of
 * what is expected.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "Working/Common/Random.h"
#include "Working/DataObject/Data.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/KQmessage/KQML.h"
#include "tests/TestFiles.h"
#include "tests/FileHandler/NamedLoads.h"
#include "Working/FileHandler/RowWriter.h"
#include "Working/FileHandler/WrittenNumbers.h"
#include "Working/FileHandler/WrittenRows.h"
#include "Working/FileHandler/RowSelection.h"

namespace {

// Rows as text: inputs, "|", outputs, "|", labels, one row a line.
std::vector<std::string> RowsOf(Data* PtrDat) {
  // An absent data set gives no rows, so a missing generated half compares equal to another
  // missing one. For a row with input 1, no outputs and the label a of value 1 the text is built
  // as "1 ", "|", " |", " a=1", which gives "1 | | a=1". A labelled row with an empty list still
  // ends in " |", and that tells it from an unlabelled row.
  std::vector<std::string> DyaRows;
  if (PtrDat == nullptr) return DyaRows;
  // The loop runs over the rows held, not over the capacity MbrNdxRows. After a load that stopped
  // midway only the rows read before the error are listed.
  for (int NdxRow = 0; NdxRow < PtrDat->MbrNdxDataRows; ++NdxRow) {
    std::ostringstream Out;
    // 17 significant digits tell any two different doubles apart, so equal texts mean equal
    // values. With the stream's default of 6 digits a wrong last digit would go unnoticed.
    Out.precision(17);
    double DblValue = 0.0;
    for (int NdxColumn = 0; NdxColumn < PtrDat->MbrNdxInputs; ++NdxColumn) {
      PtrDat->GetInputDatum(NdxRow, NdxColumn, &DblValue);
      Out << DblValue << ' ';
    }
    Out << '|';
    for (int NdxColumn = 0; NdxColumn < PtrDat->MbrNdxOutputs; ++NdxColumn) {
      PtrDat->GetOutputDatum(NdxRow, NdxColumn, &DblValue);
      Out << ' ' << DblValue;
    }
    TLabelList* PtrLabels = nullptr;
    PtrDat->GetLabels(NdxRow, &PtrLabels);
    // The label part depends on the list pointer alone and not on the number of labels in it,
    // which is what keeps "3 | |" (an empty list) apart from "3 |" (no list).
    if (PtrLabels != nullptr) {
      Out << " |";
      for (int NdxLabel = 0; NdxLabel < PtrLabels->MbrNdxLabels; ++NdxLabel) {
        Out << ' ' << PtrLabels->MbrDyaLabels[NdxLabel].MbrStrName << '='
            << PtrLabels->MbrDyaLabels[NdxLabel].MbrDblValue;
      }
    }
    DyaRows.push_back(Out.str());
  }
  return DyaRows;
}

// The shape of a data set: capacity, rows held, columns, labelled.
std::string ShapeOf(const Data* PtrDat) {
  // "3/2 1x0" reads as room for 3 rows, 2 of them held, 1 input and no outputs. Capacity and rows
  // held differ after a load that was cut off by an error, and the tests of partial loads rely on
  // seeing both.
  if (PtrDat == nullptr) return "none";
  return std::to_string(PtrDat->MbrNdxRows) + "/" + std::to_string(PtrDat->MbrNdxDataRows) + " " +
         std::to_string(PtrDat->MbrNdxInputs) + "x" + std::to_string(PtrDat->MbrNdxOutputs) +
         (PtrDat->MbrBlnLabelled ? " labelled" : "");
}

// Walks a file NdxChunk rows at a time and collects the rows of both halves.
void Walk(FileTools& Tools, const std::string& StrPath, int NdxTotal, int NdxChunk,
          std::vector<std::string>* PtrExpected, std::vector<std::string>* PtrGenerated) {
  // The offset starts at 0 and is carried from call to call by LoadDataSetsChunk itself. It has to
  // live outside the loop: reset for each chunk, it would give the first rows again and again.
  int NdxOffset = 0;
  for (int NdxDone = 0; NdxDone < NdxTotal; NdxDone += NdxChunk) {
    // The last chunk takes only what is left: 20000 rows in chunks of 7000 are asked for as 7000,
    // 7000 and 6000. A full last chunk would run into the end tag of the data block, which the
    // reader reports as an error.
    const int NdxRows = std::min(NdxChunk, NdxTotal - NdxDone);
    Data* PtrDatExpected = nullptr;
    Data* PtrDatGenerated = nullptr;
    // A failed ASSERT leaves Walk alone and not the test that called it. The caller then compares
    // the rows collected so far, which fall short of the expected ones.
    ASSERT_EQ(Tools.LoadDataSetsChunk(StrPath.c_str(), &NdxOffset, &NdxRows, &PtrDatExpected,
                                      &PtrDatGenerated),
              SUCCESS);
    // Both results belong to the caller. They are taken over before the first check of their
    // contents.
    const std::unique_ptr<Data> DatExpected(PtrDatExpected);
    const std::unique_ptr<Data> DatGenerated(PtrDatGenerated);
    if (DatExpected != nullptr) {
      // The chunk's data set has room for exactly the rows asked for, also for the shorter last
      // chunk.
      EXPECT_EQ(DatExpected->MbrNdxRows, NdxRows);
      for (const std::string& StrRow : RowsOf(DatExpected.get())) PtrExpected->push_back(StrRow);
    }
    for (const std::string& StrRow : RowsOf(DatGenerated.get())) PtrGenerated->push_back(StrRow);
  }
}

// Gives each test a scratch folder and a FileTools of its own, since the test framework builds a
// new fixture object per test. The helpers turn a load, a load through a planner, or a probe into
// one string, whether it ends in rows, a status or an exception, so that tables of cases can hold
// the expected outcome as plain text.
class FilerTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& StrName) const { return Scratch.PathOf(StrName); }
  std::string WriteFile(const std::string& StrName, const std::string& StrText) const {
    return Scratch.Write(StrName, StrText);
  }
  static std::string ReadFile(const std::string& StrPath) { return testfiles::ReadFile(StrPath); }

  // Loads StrText through LoadDataSets; "line:column: message" for an error,
  // else the shapes and rows of both halves.
  // "line:column: message", and " / detail" when the error has one.
  static std::string ErrorText(const FileTools::Error& Err) {
    std::string StrText = std::to_string(Err.line) + ":" + std::to_string(Err.column) + ": " + Err.message;
    if (Err.detail != nullptr) StrText += std::string(" / ") + Err.detail;
    return StrText;
  }

  // Writes the text to a file, loads it and describes both halves: first the two shapes, then the
  // expected rows, then the generated rows, joined by "; ". A file with rows "0.5 1 1" and "0.25
  // -3 0" under two inputs and one output gives "2/2 2x1; none; 0.5 1 | 1; 0.25 -3 | 0".
  std::string Load(const std::string& StrText) {
    const std::string StrPath = WriteFile("load.dat", StrText);
    Data* PtrDatExpected = nullptr;
    Data* PtrDatGenerated = nullptr;
    std::string StrResult;
    try {
      const int IntReturn = Tools.LoadDataSets(StrPath.c_str(), &PtrDatExpected, &PtrDatGenerated, nullptr);
      if (IntReturn != SUCCESS) return "status " + std::to_string(IntReturn);
      StrResult = ShapeOf(PtrDatExpected) + "; " + ShapeOf(PtrDatGenerated);
      for (const std::string& StrRow : RowsOf(PtrDatExpected)) StrResult += "; " + StrRow;
      for (const std::string& StrRow : RowsOf(PtrDatGenerated)) StrResult += "; " + StrRow;
    } catch (const FileTools::Error& Err) {
      // Errors that come out of a load by path carry no stream. LoadSelected holds the planner's
      // way of loading to the same rule.
      EXPECT_EQ(Err.stream, nullptr);
      StrResult = ErrorText(Err);
    }
    // The deletes stand after the catch block because a load that throws may already have put data
    // sets into the places, holding the rows read before the error. The places start as null, so
    // deleting is also right where nothing was made.
    delete PtrDatExpected;
    delete PtrDatGenerated;
    return StrResult;
  }

  // Reads StrText through TDataSetLoader::LoadRows, keeping no row: "line:column:
  // message" for an error, else the status.
  std::string LoadSelected(const std::string& StrText) {
    // The planner does nothing, so the selection keeps neither a target nor slots. The rows are
    // still read and checked on the way to the end of the file, and so the same malformed text
    // must give the same error here as through Load.
    const std::string StrPath = WriteFile("load.dat", StrText);
    try {
      return "status " + std::to_string(namedloads::LoadRows(StrPath.c_str(), [](void*, TRowSelection*) {},
                                                                nullptr));
    } catch (const FileTools::Error& Err) {
      EXPECT_EQ(Err.stream, nullptr);
      return ErrorText(Err);
    }
  }

  // Takes a path rather than a text, so that a file that does not exist can be probed too. A
  // printed reply and an exception's message share one result string; the prefix "thrown: " keeps
  // them apart.
  std::string Probe(const std::string& StrPath) {
    try {
      const std::unique_ptr<TKQstructure> PtrReply(Tools.ProbeFileHeader(StrPath.c_str()));
      std::ostringstream Out;
      PtrReply->Print(Out);
      return Out.str();
    } catch (const FileTools::Error& Err) {
      return std::string("thrown: ") + Err.message;
    }
  }

  testfiles::TScratch Scratch;
  FileTools Tools;
};

// A data set of the given shape; values from Values(row, column), labels
// from Labels(row).
std::unique_ptr<Data> MakeData(int NdxRows, int NdxInputs, int NdxOutputs, bool BlnLabelled,
                               double DblBase) {
  // Row 2 with base 1.5 has inputs 2.5, 2.375, 2.25 and so on (1.5 + 2 * 0.5, less 0.125 per
  // column), and outputs 0.5, -1 and so on (-1.5 * 1 + 2, -1.5 * 2 + 2). For bases such as 1.5 or
  // 0.75 these are short decimals that survive being written with 15 digits. A base such as -1/3
  // does not have that property, and tests that use it compare two loads instead.
  std::unique_ptr<Data> PtrDat(new Data(NdxRows, NdxInputs, NdxOutputs, BlnLabelled));
  std::vector<double> DyaInputs(NdxInputs);
  std::vector<double> DyaOutputs(NdxOutputs);
  const char* DyaStrNames[] = {"a", "b", "Class_1", "x-y.z\xc3\xa9\xe6\x97\xa5"};
  const double DyaDblValues[] = {1.0, 0.25, -2.0, 0.1, 3.5e9};
  for (int NdxRow = 0; NdxRow < NdxRows; ++NdxRow) {
    for (int Ndx = 0; Ndx < NdxInputs; ++Ndx) DyaInputs[Ndx] = DblBase + NdxRow * 0.5 - Ndx * 0.125;
    for (int Ndx = 0; Ndx < NdxOutputs; ++Ndx) DyaOutputs[Ndx] = -DblBase * (Ndx + 1) + NdxRow;
    TLabelList Labels;
    // Row r gets r % 4 + 1 labels with different names, whose values start at r % 5 in the table.
    // Row 5 has two: a = 1 and b = 0.25. The names in one list must differ, since the reader adds
    // up the values of a repeated name. The values need no more than the nine decimals that the
    // writer gives a label.
    for (int Ndx = 0; Ndx <= NdxRow % 4; ++Ndx) Labels.AddLabel(DyaStrNames[Ndx], DyaDblValues[(NdxRow + Ndx) % 5]);
    PtrDat->AppendRow(DyaInputs.data(), DyaOutputs.data(), BlnLabelled ? &Labels : nullptr);
  }
  return PtrDat;
}

// The writer's exact layout: an empty line before [DataSet], before [Data] and before [~DataSet].
// In a row each number is followed by a blank, and two more blanks part the inputs from what comes
// next, hence the three blanks in "0.5 1   1 ". Blanks at the line ends count in the byte
// comparison.
const char* const STR_EXAMPLE =
    "[FormatVersion = 1.0]\n"
    "\n"
    "[DataSet]\n"
    "[Rows = 2]\n"
    "[Inputs = 2]\n"
    "[ExpectedOutputs = 1]\n"
    "[GeneratedOutputs = 0]\n"
    "[Error = 0]\n"
    "\n"
    "[Data]\n"
    "0.5 1   1 \n"
    "0.25 -3   0 \n"
    "[~Data]\n"
    "\n"
    "[~DataSet]\n";

// ---- the writer

TEST_F(FilerTest, WritesTheExampleByteForByte) {
  // The values are exact in binary and short in decimal, so a difference from STR_EXAMPLE points
  // to the layout and not to rounding.
  Data DatExample(2, 2, 1, false);
  const double DyaRow1[] = {0.5, 1.0};
  const double DyaRow2[] = {0.25, -3.0};
  const double DyaOut1[] = {1.0};
  const double DyaOut2[] = {0.0};
  DatExample.AppendRow(DyaRow1, DyaOut1, nullptr);
  DatExample.AppendRow(DyaRow2, DyaOut2, nullptr);
  const std::string StrPath = PathOf("example.dat");
  ASSERT_EQ(Tools.SaveDataSet(StrPath.c_str(), &DatExample, nullptr, nullptr), SUCCESS);
  EXPECT_EQ(ReadFile(StrPath), STR_EXAMPLE);
  // A second save replaces the file.
  ASSERT_EQ(Tools.SaveDataSet(StrPath.c_str(), &DatExample, nullptr, new TKQstructure("reply")), SUCCESS);
  EXPECT_EQ(ReadFile(StrPath), STR_EXAMPLE);
}

TEST_F(FilerTest, WritesLabelsNoInputsAndEmptyTables) {
  // One label of each written kind: a value of 1 leaves the bare name "a", 0.25 is written with
  // nine decimals, and 1e12 keeps its 13 digits before the point instead of turning to exponent
  // form as a number of a row would.
  Data DatLabelled(1, 2, 0, true);
  const double DyaRow[] = {0.5, 1.0};
  TLabelList Labels("a", 1.0);
  Labels.AddLabel("b", 0.25);
  Labels.AddLabel("big", 1e12);
  DatLabelled.AppendRow(DyaRow, nullptr, &Labels);
  // With no inputs the row still starts with the two separating blanks, and 1/3 is cut to 15
  // significant digits: "  0.333333333333333 ".
  Data DatNoInputs(1, 0, 1, false);
  const double DyaOut[] = {1.0 / 3.0};
  DatNoInputs.AppendRow(nullptr, DyaOut, nullptr);
  Data DatEmpty(0, 3, 1, false);
  const struct {
    Data* PtrDat;
    const char* StrHeader;
    const char* StrRows;
  } Cases[] = {
      {&DatLabelled, "[Inputs = 2]\n[ExpectedOutputs = Labels]\n",
       "0.5 1   [a b=0.250000000 big=1000000000000.000000000 ] \n"},
      {&DatNoInputs, "[Inputs = 0]\n[ExpectedOutputs = 1]\n", "  0.333333333333333 \n"},
      {&DatEmpty, "[Rows = 0]\n[Inputs = 3]\n", ""},
  };
  for (const auto& Case : Cases) {
    const std::string StrPath = PathOf("written.dat");
    ASSERT_EQ(Tools.SaveDataSet(StrPath.c_str(), Case.PtrDat, nullptr, nullptr), SUCCESS);
    const std::string StrText = ReadFile(StrPath);
    EXPECT_NE(StrText.find(Case.StrHeader), std::string::npos) << StrText;
    // The searched text runs from the last header entries through the rows to the end of the
    // file's block. Nothing else can stand between [Data] and [~Data], and for the empty table the
    // two tags must follow each other directly.
    EXPECT_NE(StrText.find("[GeneratedOutputs = 0]\n[Error = 0]\n\n[Data]\n" + std::string(Case.StrRows) +
                           "[~Data]\n\n[~DataSet]\n"),
              std::string::npos)
        << StrText;
  }
}

TEST_F(FilerTest, RoundTripsEveryKindOfFile) {
  // The cases vary where label lists stand, since the reader has to tell a list from the numbers
  // around it. With generated labels NdxGenerated is 0, as a labelled half holds its labels in
  // place of those numbers.
  const struct {
    int NdxInputs, NdxExpected, NdxGenerated, NdxErrors;
    bool BlnExpectedLabels, BlnGeneratedLabels, BlnGenerated;
  } Cases[] = {
      {3, 2, 0, 0, false, false, false},  // unlabelled
      {4, 0, 0, 0, true, false, false},   // labelled
      {0, 0, 0, 0, true, false, false},   // labels only
      {2, 1, 1, 2, false, false, true},   // two halves of numbers
      {2, 0, 2, 1, true, false, true},    // a label list followed by numbers in its row
      {2, 1, 0, 2, false, true, true},    // generated labels followed by errors
      {1, 0, 0, 1, true, true, true},     // two label lists
  };
  for (const auto& Case : Cases) {
    // The generated half is a Data of its own in which the generated outputs take the place of the
    // inputs and the errors the place of the outputs. In the case of 1 generated output and 2
    // errors it is therefore built as 1x2.
    const std::unique_ptr<Data> DatExpected =
        MakeData(7, Case.NdxInputs, Case.NdxExpected, Case.BlnExpectedLabels, 1.5);
    const std::unique_ptr<Data> DatGenerated =
        Case.BlnGenerated ? MakeData(7, Case.NdxGenerated, Case.NdxErrors, Case.BlnGeneratedLabels, -4.0)
                          : nullptr;
    const std::string StrPath = PathOf("roundtrip.dat");
    ASSERT_EQ(Tools.SaveDataSet(StrPath.c_str(), DatExpected.get(), DatGenerated.get(), nullptr), SUCCESS);
    Data* PtrDatExpected = nullptr;
    Data* PtrDatGenerated = nullptr;
    ASSERT_EQ(Tools.LoadDataSets(StrPath.c_str(), &PtrDatExpected, &PtrDatGenerated, nullptr), SUCCESS)
        << ReadFile(StrPath);
    const std::unique_ptr<Data> DatReadExpected(PtrDatExpected);
    const std::unique_ptr<Data> DatReadGenerated(PtrDatGenerated);
    // Shapes are compared as well as rows because RowsOf shows neither the capacity nor, for a
    // data set without rows, the number of columns.
    EXPECT_EQ(ShapeOf(DatReadExpected.get()), ShapeOf(DatExpected.get()));
    EXPECT_EQ(ShapeOf(DatReadGenerated.get()), ShapeOf(DatGenerated.get()));
    EXPECT_EQ(RowsOf(DatReadExpected.get()), RowsOf(DatExpected.get()));
    EXPECT_EQ(RowsOf(DatReadGenerated.get()), RowsOf(DatGenerated.get()));
  }
}

TEST_F(FilerTest, LargeFilesReadBackAcrossTheReadBuffer) {
  // Many rows put label lists and end tags at every place of the reader's
  // buffer, both where a list is told from the numbers and where it is not.
  const std::unique_ptr<Data> DatExpected = MakeData(20000, 3, 0, true, 0.75);
  // Values based on -1/3 need more than 15 digits, so these rows do not come back as they were
  // made. The expected half uses 0.75 and does, which is why only that half is compared with its
  // source.
  const std::unique_ptr<Data> DatGenerated = MakeData(20000, 2, 1, false, -1.0 / 3.0);
  const std::string StrPath = PathOf("large.dat");
  ASSERT_EQ(Tools.SaveDataSet(StrPath.c_str(), DatExpected.get(), DatGenerated.get(), nullptr), SUCCESS);
  // Guards the premise of the test: a file much larger than 65536 bytes, so that a load has to
  // cross many buffer ends.
  ASSERT_GT(std::filesystem::file_size(StrPath), 10u * 65536u);
  Data* PtrDatExpected = nullptr;
  Data* PtrDatGenerated = nullptr;
  ASSERT_EQ(Tools.LoadDataSets(StrPath.c_str(), &PtrDatExpected, &PtrDatGenerated, nullptr), SUCCESS);
  const std::unique_ptr<Data> DatReadExpected(PtrDatExpected);
  const std::unique_ptr<Data> DatReadGenerated(PtrDatGenerated);
  EXPECT_EQ(RowsOf(DatReadExpected.get()), RowsOf(DatExpected.get()));
  // The generated values were written with 15 digits: compare them as read.
  std::vector<std::string> DyaWalked;
  std::vector<std::string> DyaWalkedGenerated;
  // Chunks of 7000, 7000 and 6000 rows begin deep inside the file. The generated rows they give
  // are compared with those of the whole load, which went through the same 15-digit text.
  Walk(Tools, StrPath, 20000, 7000, &DyaWalked, &DyaWalkedGenerated);
  EXPECT_EQ(DyaWalked, RowsOf(DatExpected.get()));
  EXPECT_EQ(DyaWalkedGenerated, RowsOf(DatReadGenerated.get()));
}

TEST_F(FilerTest, ValuesReadBackAsTheirFifteenDigitText) {
  Data DatValues(1, 6, 0, false);
  // The values cover a fraction that 15 digits cannot hold, a short decimal, both exponent signs,
  // the smallest subnormal double, and a number whose digits beyond the 15th are rounded away:
  // 123456789.123456789 becomes 123456789.123457.
  const double DyaValues[] = {1.0 / 3.0, 0.1, 1e-7, -1e300, 4.9e-324, 123456789.123456789};
  DatValues.AppendRow(DyaValues, nullptr, nullptr);
  const std::string StrPath = PathOf("values.dat");
  ASSERT_EQ(Tools.SaveDataSet(StrPath.c_str(), &DatValues, nullptr, nullptr), SUCCESS);
  EXPECT_NE(ReadFile(StrPath).find("0.333333333333333 0.1 1e-07 -1e+300 4.94065645841247e-324 "
                                   "123456789.123457   \n"),
            std::string::npos);
  Data* PtrDatRead = nullptr;
  ASSERT_EQ(Tools.LoadDataSet(StrPath.c_str(), &PtrDatRead), SUCCESS);
  const std::unique_ptr<Data> DatRead(PtrDatRead);
  double DblValue = 0.0;
  DatRead->GetInputDatum(0, 0, &DblValue);
  // The value read is compared with the conversion of the written text and not with 1.0 / 3.0,
  // because the double nearest to 0.333333333333333 is a different one.
  EXPECT_EQ(DblValue, std::strtod("0.333333333333333", nullptr));
  DatRead->GetInputDatum(0, 4, &DblValue);
  EXPECT_EQ(DblValue, std::strtod("4.94065645841247e-324", nullptr));
}

// The four largest magnitudes, whose 15 digits would read back as
// infinities, are written in their shortest text and read back as
// themselves: saved from a Data, kept in written form and saved again, and
// as number texts on their own. The next below keeps its 15 digits.
TEST_F(FilerTest, TheLargestDoublesReadBackThroughEveryWay) {
  // Starts at the largest double and steps down to the next representable one, adding each
  // magnitude with both signs: eight values, four magnitudes, the positive ones at the even
  // places. Written with 15 digits each of them would round up to 1.79769313486232e+308, which
  // lies beyond the largest double.
  std::vector<double> DyaDblValues;
  for (double DblTop = DBL_MAX; DyaDblValues.size() < 8; DblTop = std::nextafter(DblTop, 0.0)) {
    DyaDblValues.push_back(DblTop);
    DyaDblValues.push_back(-DblTop);
  }
  const int NdxColumns = static_cast<int>(DyaDblValues.size());
  Data DatValues(1, NdxColumns, 0, false);
  DatValues.AppendRow(DyaDblValues.data(), nullptr, nullptr);
  const std::string StrPath = PathOf("largest.dat");
  ASSERT_EQ(Tools.SaveDataSet(StrPath.c_str(), &DatValues, nullptr, nullptr), SUCCESS);
  EXPECT_NE(ReadFile(StrPath).find("\n1.7976931348623157e+308 -1.7976931348623157e+308 1.7976931348623155e+308 "
                                   "-1.7976931348623155e+308 1.7976931348623153e+308 -1.7976931348623153e+308 "
                                   "1.7976931348623151e+308 -1.7976931348623151e+308   \n"),
            std::string::npos)
      << ReadFile(StrPath);
  Data* PtrDatRead = nullptr;
  ASSERT_EQ(Tools.LoadDataSet(StrPath.c_str(), &PtrDatRead), SUCCESS);
  const std::unique_ptr<Data> DatRead(PtrDatRead);
  for (int NdxColumn = 0; NdxColumn < NdxColumns; ++NdxColumn) {
    double DblValue = 0.0;
    DatRead->GetInputDatum(0, NdxColumn, &DblValue);
    EXPECT_EQ(DblValue, DyaDblValues[static_cast<std::size_t>(NdxColumn)]) << NdxColumn;
    char DyaChrText[TWrittenNumbers::NDX_NUMBER_TEXT];
    // Format returns the length of the text, and Parse is given that length. The check does not
    // depend on a terminating zero.
    const int NdxLength = TWrittenNumbers::Format(DblValue, DyaChrText);
    double DblParsed = 0.0;
    ASSERT_TRUE(TWrittenNumbers::Parse(DyaChrText, NdxLength, &DblParsed));
    EXPECT_EQ(DblParsed, DblValue) << std::string(DyaChrText, static_cast<std::size_t>(NdxLength));
  }
  // The same rows in written form, and the one below them, which keeps its
  // 15 digits.
  const double DyaDblBelow[] = {std::nextafter(DyaDblValues[6], 0.0)};
  Data DatBelow(1, 1, 0, false);
  DatBelow.AppendRow(DyaDblBelow, nullptr, nullptr);
  char DyaChrBelow[TWrittenNumbers::NDX_NUMBER_TEXT];
  EXPECT_EQ(std::string(DyaChrBelow, static_cast<std::size_t>(TWrittenNumbers::Format(DyaDblBelow[0], DyaChrBelow))),
            "1.79769313486231e+308");
  // What the planner fills in: the rows kept in written form and the slot of the file's single
  // row. The load writes into it after the planner has returned, so it must outlive the call of
  // LoadRows.
  struct TPlan {
    std::unique_ptr<TWrittenRows> PtrRows;
    int DyaNdxSlots[1] = {0};
  };
  // The lambda captures nothing and can therefore be passed as a plain function; its state travels
  // through the context pointer. It can size the target only here, since the number of inputs
  // comes from the header that the loader has just read.
  auto FunPlan = [](void* PtrContext, TRowSelection* PtrSelection) {
    TPlan& Plan = *static_cast<TPlan*>(PtrContext);
    Plan.PtrRows = std::make_unique<TWrittenRows>(1, PtrSelection->MbrNdxInputs, 0);
    PtrSelection->MbrPtrWrtTarget = Plan.PtrRows.get();
    PtrSelection->MbrDyaNdxSlots = Plan.DyaNdxSlots;
  };
  for (Data* PtrDat : {&DatValues, &DatBelow}) {
    ASSERT_EQ(Tools.SaveDataSet(StrPath.c_str(), PtrDat, nullptr, nullptr), SUCCESS);
    TPlan Plan;
    ASSERT_EQ(namedloads::LoadRows(StrPath.c_str(), FunPlan, &Plan), SUCCESS);
    const std::string StrWritten = PathOf("written.dat");
    ASSERT_EQ(namedloads::SaveWrittenRows(StrWritten.c_str(), Plan.PtrRows.get()), SUCCESS);
    // The file saved from a Data is loaded in written form and saved again, and the two files must
    // be the same bytes. A number text rewritten in another form along the way would show here.
    EXPECT_EQ(ReadFile(StrWritten), ReadFile(StrPath));
  }
}

TEST_F(FilerTest, WriterReportsWhatItCannotDo) {
  // Row counts of 3, 2 and 1 are made so that a pair of halves can disagree, and the label name
  // "two words" holds a separator that would read back as two labels.
  const std::unique_ptr<Data> DatThree = MakeData(3, 1, 1, false, 1.0);
  const std::unique_ptr<Data> DatTwo = MakeData(2, 1, 1, false, 1.0);
  Data DatBadName(1, 1, 0, true);
  const double DyaRow[] = {1.0};
  TLabelList BadLabels("two words", 1.0);
  DatBadName.AppendRow(DyaRow, nullptr, &BadLabels);
  const std::string StrKept = WriteFile("kept.dat", "old content");
  // The fourth case has two faults, a differing row count and a bad label name, and expects
  // BAD_ROW_COUNT: the counts are compared before the names are looked at.
  const struct {
    std::string StrPath;
    Data* PtrDatExpected;
    Data* PtrDatGenerated;
    int IntReturn;
  } Cases[] = {
      {PathOf("none.dat"), nullptr, nullptr, BAD_ROW_COUNT},
      {PathOf("differ.dat"), DatThree.get(), DatTwo.get(), BAD_ROW_COUNT},
      {StrKept, &DatBadName, nullptr, BAD_FORMAT},   // refused before the file is touched
      {StrKept, DatThree.get(), &DatBadName, BAD_ROW_COUNT},
      {PathOf("missing/dir/out.dat"), DatThree.get(), nullptr, OPEN_FAILED},
      {Scratch.Root().string(), DatThree.get(), nullptr, OPEN_FAILED},  // a directory of that name
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(Tools.SaveDataSet(Case.StrPath.c_str(), Case.PtrDatExpected, Case.PtrDatGenerated,
                                new TKQstructure("reply")),
              Case.IntReturn)
        << Case.StrPath;
  }
  // A refusal must leave no trace: no new file where there was none, and the old content where a
  // file stood. This holds only as long as the checks come before the file is opened for writing.
  EXPECT_FALSE(std::filesystem::exists(PathOf("none.dat")));
  EXPECT_FALSE(std::filesystem::exists(PathOf("differ.dat")));
  EXPECT_EQ(ReadFile(StrKept), "old content");
  // A count of -1 is refused in the same way, before a file is created.
  EXPECT_EQ(Tools.WriteDataSetHeader(PathOf("neg.dat").c_str(), 1, 1, 0, 0, -1), BAD_ROW_COUNT);
  EXPECT_FALSE(std::filesystem::exists(PathOf("neg.dat")));
  EXPECT_EQ(Tools.WriteDataSetRows(StrKept.c_str(), &DatBadName, nullptr, nullptr), BAD_FORMAT);
  EXPECT_EQ(Tools.WriteDataSetEnd(PathOf("missing/x.dat").c_str()), OPEN_FAILED);
  // On Linux this device opens normally and then fails writes for lack of space, so the failure
  // appears only once bytes are handed over. It must be reported as OPEN_FAILED too. Systems
  // without the device skip the check.
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_EQ(Tools.SaveDataSet("/dev/full", DatThree.get(), nullptr, nullptr), OPEN_FAILED);
  }
}

// A list of one label "FormatVersion" of a value other than 1 is written as
// "[FormatVersion=0.500000000 ]", which, where numbers of the row follow it,
// is the format-version entry that the reader skips among them: such a list
// is refused there, before the file is touched, and every other list reads
// back as it was written.
TEST_F(FilerTest, ALabelListThatWouldReadAsAFormatVersionIsRefused) {
  // An aggregate of name and value pairs, from which each case builds fresh TLabelList objects. An
  // empty list is not used; a half without labels is given as a null pointer in the table.
  struct TList {
    std::vector<std::pair<const char*, double>> DyaLabels;
  };
  // These lists differ in what decides the refusal. The name counts whatever its case; a value of
  // 1 is written as the bare "[formatversion ]", which has no "=" and so cannot be taken for a
  // version entry; and a second label on either side makes the text a list again.
  const TList ONE_HALF{{{"FormatVersion", 0.5}}};
  const TList ONE_UPPER{{{"FORMATVERSION", 2.0}}};
  const TList ONE_BARE{{{"formatversion", 1.0}}};
  const TList ONE_OF_TWO{{{"FormatVersion", 0.5}, {"b", 1.0}}};
  const TList SECOND_OF_TWO{{{"b", 1.0}, {"FormatVersion", 0.5}}};
  // A number later in the row is enough for a refusal. In the third case a second label list
  // stands between the doubtful list and the error value, and the row is refused all the same,
  // while with two lists and no number it is accepted.
  const struct {
    const TList* PtrExpected;  // labels of the expected half, or none
    const TList* PtrGenerated;  // labels of the generated half, or none
    int NdxGenerated;           // generated outputs (with no generated labels)
    int NdxErrors;
    bool BlnRefused;
  } Cases[] = {
      {&ONE_HALF, nullptr, 1, 0, true},
      {&ONE_UPPER, nullptr, 0, 1, true},
      {&ONE_HALF, &ONE_BARE, 0, 1, true},
      {nullptr, &ONE_HALF, 0, 2, true},
      {&ONE_HALF, nullptr, 0, 0, false},   // nothing follows the list: it is read as a list
      {&ONE_BARE, nullptr, 1, 1, false},
      {&ONE_OF_TWO, nullptr, 1, 0, false},
      {&SECOND_OF_TWO, nullptr, 1, 0, false},
      {&ONE_HALF, &ONE_HALF, 0, 0, false},  // a list follows it, and no number
      {nullptr, &ONE_HALF, 0, 0, false},
  };
  const std::string StrKept = WriteFile("kept.dat", "old content");
  int NdxCase = 0;
  for (const auto& Case : Cases) {
    ++NdxCase;
    auto Labelled = [](const TList& List) {
      TLabelList Labels;
      for (const auto& Label : List.DyaLabels) Labels.AddLabel(Label.first, Label.second);
      return Labels;
    };
    // Two values serve as inputs, outputs and errors alike, since no half in the table has more
    // than two columns of a kind.
    const double DyaValues[] = {1.0, 2.0};
    std::unique_ptr<Data> DatExpected;
    std::unique_ptr<Data> DatGenerated;
    if (Case.PtrExpected != nullptr) {
      DatExpected = std::make_unique<Data>(1, 1, 0, true);
      TLabelList Labels = Labelled(*Case.PtrExpected);
      DatExpected->AppendRow(DyaValues, nullptr, &Labels);
    } else {
      DatExpected = std::make_unique<Data>(1, 1, 1, false);
      DatExpected->AppendRow(DyaValues, DyaValues, nullptr);
    }
    if (Case.PtrGenerated != nullptr) {
      // With generated labels the half has no generated numbers, so only the count of errors
      // shapes it. The other branch uses both counts, and where both are 0 the half stays null.
      DatGenerated = std::make_unique<Data>(1, 0, Case.NdxErrors, true);
      TLabelList Labels = Labelled(*Case.PtrGenerated);
      DatGenerated->AppendRow(nullptr, DyaValues, &Labels);
    } else if (Case.NdxGenerated + Case.NdxErrors > 0) {
      DatGenerated = std::make_unique<Data>(1, Case.NdxGenerated, Case.NdxErrors, false);
      DatGenerated->AppendRow(DyaValues, DyaValues, nullptr);
    }
    if (Case.BlnRefused) {
      EXPECT_EQ(Tools.SaveDataSet(StrKept.c_str(), DatExpected.get(), DatGenerated.get(), nullptr), BAD_FORMAT)
          << "case " << NdxCase;
      // Writing only the rows has to refuse the list as well, since it could otherwise append such
      // a row to a file whose header was written before.
      EXPECT_EQ(Tools.WriteDataSetRows(StrKept.c_str(), DatExpected.get(), DatGenerated.get(), nullptr), BAD_FORMAT)
          << "case " << NdxCase;
      EXPECT_EQ(ReadFile(StrKept), "old content");
      continue;
    }
    const std::string StrPath = PathOf("version.dat");
    ASSERT_EQ(Tools.SaveDataSet(StrPath.c_str(), DatExpected.get(), DatGenerated.get(), nullptr), SUCCESS)
        << "case " << NdxCase;
    Data* PtrDatExpected = nullptr;
    Data* PtrDatGenerated = nullptr;
    try {
      ASSERT_EQ(Tools.LoadDataSets(StrPath.c_str(), &PtrDatExpected, &PtrDatGenerated, nullptr), SUCCESS);
    } catch (const FileTools::Error& Err) {
      // The exception is caught so that the failure names the case and shows the file. The places
      // are taken over after the block in either case, and the comparisons then show how far the
      // load came.
      ADD_FAILURE() << "case " << NdxCase << ": " << ErrorText(Err) << "\n" << ReadFile(StrPath);
    }
    const std::unique_ptr<Data> DatReadExpected(PtrDatExpected);
    const std::unique_ptr<Data> DatReadGenerated(PtrDatGenerated);
    EXPECT_EQ(RowsOf(DatReadExpected.get()), RowsOf(DatExpected.get())) << "case " << NdxCase;
    EXPECT_EQ(RowsOf(DatReadGenerated.get()), RowsOf(DatGenerated.get())) << "case " << NdxCase;
  }
}

// A label name of UTF-8 text is a word: it is written as it is and reads
// back the same; a name with other bytes from 0x80 on, or with white space
// beyond ASCII, is refused before the file is touched, as a name with a
// separator is.
TEST_F(FilerTest, Utf8LabelNamesReadBackAndOtherHighBytesAreRefused) {
  // Among the refused names are a lone byte E9, an overlong form of zero (C0 80), a surrogate (ED
  // A0 80) and a sequence above U+10FFFF (F5 ...); F4 8F BF BF is U+10FFFF itself and is accepted.
  // Literals such as "a\x7f" "b" are split because a hex escape takes in each hex digit that
  // follows, and b is one.
  const struct {
    const char* StrName;
    bool BlnWord;
  } Cases[] = {
      {"caf\xc3\xa9", true},          {"na\xc3\xafve_x", true},     {"\xe6\x97\xa5\xe6\x9c\xac", true},
      {"\xf0\x9f\x98\x80", true},       {"\xf4\x8f\xbf\xbf", true},     {"caf\xe9", false},
      {"\x80", false},                 {"a\xe6\x97", false},          {"\xc0\x80", false},
      {"\xed\xa0\x80", false},         {"\xf5\x80\x80\x80", false},   {"\xff", false},
      {"a\x7f" "b", false},
      {"a\xc2\xa0" "b", false},        {"\xe3\x80\x80", false},      {"x\xe2\x80\xa9", false},
      {"x\xe2\x80\x8by", true},       {"\xe2\x80\x99s", true},       // U+200B is no white space, U+2019 neither
  };
  const std::string StrKept = WriteFile("kept.dat", "old content");
  for (const auto& Case : Cases) {
    Data DatNamed(1, 1, 0, true);
    const double DyaRow[] = {1.0};
    TLabelList Labels(Case.StrName, 1.0);
    // A second, plain label follows the name under test. Its value of 0.5 is written out, while
    // the first label's value of 1 leaves the bare name, so the expected text is the name followed
    // by " w=0.500000000 ".
    Labels.AddLabel("w", 0.5);
    DatNamed.AppendRow(DyaRow, nullptr, &Labels);
    if (!Case.BlnWord) {
      EXPECT_EQ(Tools.SaveDataSet(StrKept.c_str(), &DatNamed, nullptr, nullptr), BAD_FORMAT) << Case.StrName;
      EXPECT_EQ(ReadFile(StrKept), "old content");
      continue;
    }
    const std::string StrPath = PathOf("named.dat");
    ASSERT_EQ(Tools.SaveDataSet(StrPath.c_str(), &DatNamed, nullptr, nullptr), SUCCESS) << Case.StrName;
    EXPECT_NE(ReadFile(StrPath).find(std::string("1   [") + Case.StrName + " w=0.500000000 ] \n"), std::string::npos)
        << ReadFile(StrPath);
    Data* PtrDatRead = nullptr;
    ASSERT_EQ(Tools.LoadDataSet(StrPath.c_str(), &PtrDatRead), SUCCESS) << Case.StrName;
    const std::unique_ptr<Data> DatRead(PtrDatRead);
    EXPECT_EQ(RowsOf(DatRead.get()), RowsOf(&DatNamed)) << Case.StrName;
  }
}

// Saving through the caller's function: the bytes of the file SaveDataSet
// writes, the statuses it gives before any byte, and a failed write with
// the function's reason, after which the function is not called again.
TEST_F(FilerTest, SavesThroughTheCallersFunction) {
  // Stands in for the receiver of the bytes. By default NdxFailAfter is the largest size, so no
  // write fails. With a limit set, the sink refuses the first block that would pass it and counts
  // the calls that still come afterwards.
  struct TSink {
    std::string StrBytes;
    std::size_t NdxFailAfter = std::string::npos;  // a write that would pass this many bytes fails
    int NdxCalls = 0;
    int NdxCallsAfterFailure = 0;
    bool BlnFailed = false;
  };
  auto FunWrite = [](void* PtrContext, const char* PtrBytes, int NdxBytes) {
    TSink& Sink = *static_cast<TSink*>(PtrContext);
    ++Sink.NdxCalls;
    // Adds 1 only if an earlier call has failed, since the flag for the present call is set
    // further down. Moved below the refusal, it would count the failing call itself.
    Sink.NdxCallsAfterFailure += Sink.BlnFailed;
    EXPECT_GT(NdxBytes, 0);
    EXPECT_LE(NdxBytes, 1 << 17);
    // A block is taken whole or not at all. What the sink holds after a failure is thus a run of
    // complete blocks from the start of the file.
    if (Sink.StrBytes.size() + static_cast<std::size_t>(NdxBytes) > Sink.NdxFailAfter) {
      Sink.BlnFailed = true;
      // A return value other than 0 means failure and is handed to the caller of the save as the
      // reason, here the error number for a full device.
      return ENOSPC;
    }
    Sink.StrBytes.append(PtrBytes, static_cast<std::size_t>(NdxBytes));
    return 0;
  };
  // Rows enough for several blocks, labelled and not.
  const std::unique_ptr<Data> DatPlain = MakeData(9000, 4, 2, false, 0.5);
  const std::unique_ptr<Data> DatLabelled = MakeData(300, 2, 0, true, -3.25);
  for (Data* PtrDat : {DatPlain.get(), DatLabelled.get()}) {
    ASSERT_EQ(Tools.SaveDataSet(PathOf("saved.dat").c_str(), PtrDat, nullptr, nullptr), SUCCESS);
    TSink Sink;
    // A start value that the save does not produce here. Finding 0 afterwards shows that a success
    // writes the reason and does not merely leave it.
    int NdxReason = -7;
    EXPECT_EQ(TRowWriter::SaveDataSet(FunWrite, &Sink, PtrDat, nullptr, &NdxReason), SUCCESS);
    EXPECT_EQ(NdxReason, 0);
    EXPECT_TRUE(Sink.StrBytes == ReadFile(PathOf("saved.dat")));

    TSink Failing;
    // Half of the bytes of the complete save, so that the failure comes after the writing has
    // begun or, for a file of few blocks, at one of its first calls.
    Failing.NdxFailAfter = Sink.StrBytes.size() / 2;
    EXPECT_EQ(TRowWriter::SaveDataSet(FunWrite, &Failing, PtrDat, nullptr, &NdxReason), OPEN_FAILED);
    EXPECT_EQ(NdxReason, ENOSPC);
    EXPECT_EQ(Failing.NdxCallsAfterFailure, 0);
    EXPECT_EQ(Failing.StrBytes, Sink.StrBytes.substr(0, Failing.StrBytes.size()));
  }

  // Rows in written form, as SaveWrittenRows writes them into a file.
  TWrittenRows Rows(3, 2, 1);
  // Three slots that no row was loaded into are still a complete data set, which is written as
  // rows of zeros. The pointer for the reason may be null, as the call into the first sink shows.
  ASSERT_EQ(namedloads::SaveWrittenRows(PathOf("written.dat").c_str(), &Rows), SUCCESS);
  TSink Written;
  EXPECT_EQ(TRowWriter::SaveWrittenRows(FunWrite, &Written, &Rows, nullptr), SUCCESS);
  EXPECT_EQ(Written.StrBytes, ReadFile(PathOf("written.dat")));
  TSink Refusing;
  // With a limit of 0 the first block already passes it, since blocks are larger than 0 bytes. The
  // single call counted shows that the writer gives up at once.
  Refusing.NdxFailAfter = 0;
  int NdxReason = 0;
  EXPECT_EQ(TRowWriter::SaveWrittenRows(FunWrite, &Refusing, &Rows, &NdxReason), OPEN_FAILED);
  EXPECT_EQ(NdxReason, ENOSPC);
  EXPECT_EQ(Refusing.NdxCalls, 1);

  // Refusals come before any byte.
  Data DatBadName(1, 1, 0, true);
  const double DyaRow[] = {1.0};
  TLabelList BadLabels("two words", 1.0);
  DatBadName.AppendRow(DyaRow, nullptr, &BadLabels);
  TSink Untouched;
  NdxReason = -7;
  EXPECT_EQ(TRowWriter::SaveDataSet(FunWrite, &Untouched, &DatBadName, nullptr, &NdxReason), BAD_FORMAT);
  EXPECT_EQ(TRowWriter::SaveDataSet(FunWrite, &Untouched, nullptr, nullptr, &NdxReason), BAD_ROW_COUNT);
  // After a refusal the reason is 0, because no write failed: the status alone tells why. A caller
  // has to look at the status before reading the reason.
  EXPECT_EQ(NdxReason, 0);
  EXPECT_EQ(Untouched.NdxCalls, 0);
}

// ---- the header

std::string Header(FileTools& Tools, const std::string& StrText) {
  std::istringstream In(StrText);
  // The counts start at 9, a value the cases do not expect from an absent entry. An empty place in
  // the header must come back as -1 for the rows and 0 for the others, so a count that the reader
  // did not set would show as 9.
  int NdxInputs = 9, NdxExpected = 9, NdxGenerated = 9, NdxErrors = 9, NdxRows = 9;
  FileTools::Element Ended{FileTools::None, nullptr, nullptr, false};
  std::string StrResult;
  try {
    const int IntReturn = Tools.ReadDataSetHeader(In, &NdxInputs, &NdxExpected, &NdxGenerated,
                                                  &NdxErrors, &NdxRows, &Ended);
    // The text ends with the element at which the reader stopped, its kind as a number. In the
    // cases 0 stands where the text ran out, 1 for a bare word, 2 for a tag such as [Data] and 3
    // for an entry with a value such as [Inputs = 2].
    StrResult = (IntReturn == SUCCESS ? "ok " : IntReturn == BAD_FORMAT ? "bad " : "? ") +
                std::to_string(NdxRows) + " " + std::to_string(NdxInputs) + " " +
                std::to_string(NdxExpected) + " " + std::to_string(NdxGenerated) + " " +
                std::to_string(NdxErrors) + " ended " + std::to_string(Ended.kind) + " " +
                (Ended.name != nullptr ? Ended.name : "");
  } catch (const FileTools::Error& Err) {
    StrResult = Err.message;
    if (Err.detail != nullptr) StrResult += std::string(" / ") + Err.detail;
  }
  // The name and value of the ending element are arrays that the caller must free. Both start as
  // null, so the deletes are also right when the reader threw before it had an element to give.
  delete[] Ended.name;
  delete[] Ended.value;
  return StrResult;
}

TEST_F(FilerTest, HeaderRules) {
  // Rows may stand anywhere and more than once, and the last one counts: 1, 5, 9 gives 9. The
  // other entries have a fixed order, Inputs, ExpectedOutputs, GeneratedOutputs, Error, each at
  // most once; one out of order ends the header as bad, with the counts read so far. "Labels"
  // comes back as -1 for an output count and is refused for inputs, rows and errors. 4294967297 is
  // 2^32 + 1 and must not wrap round to 1. A value is converted before its name is judged, so
  // [Columns = x] fails as a number and [Columns = 3] as an entry.
  const struct {
    const char* StrText;
    const char* StrResult;
  } Cases[] = {
      {"[Rows = 2] [Inputs = 3] [Data]", "ok 2 3 0 0 0 ended 2 Data"},
      {"[rows=1][inputs=1][expectedoutputs=labels][GENERATEDOUTPUTS=LABELS][error=4][x]",
       "ok 1 1 -1 -1 4 ended 2 x"},
      {"[ExpectedOutputs = -1]", "ok -1 0 -1 0 0 ended 0 "},
      {"[ExpectedOutputs = -5][GeneratedOutputs = -7]", "ok -1 0 -5 -7 0 ended 0 "},
      {"[Rows = 1][Inputs = 1][Rows = 5][Error = 1][Rows = 9] 1", "ok 9 1 0 0 1 ended 1 1"},
      {"[Rows = 2][Error = 0][Inputs = 2][Data]", "bad 2 0 0 0 0 ended 3 Inputs"},
      {"[Inputs = 2][Inputs = 2]", "bad -1 2 0 0 0 ended 3 Inputs"},
      {"[GeneratedOutputs = 1][ExpectedOutputs = 1]", "bad -1 0 0 1 0 ended 3 ExpectedOutputs"},
      {"[Rows = 3 4]", "bad -1 0 0 0 0 ended 3 Rows"},
      {"[Columns = 3]", "bad -1 0 0 0 0 ended 3 Columns"},
      {"[Inputs = Labels]", "No labels in inputs / [Inputs = Labels]: an input count is a whole number from 0"},
      {"[inputs=-3]", "No labels in inputs / [inputs = -3]: an input count is a whole number from 0"},
      {"[Error = -2]", "No labels in inputs / [Error = -2]: an error count is a whole number from 0"},
      {"[Rows = 1][ROWS = -1]", "No labels in inputs / [ROWS = -1]: a row count is a whole number from 0"},
      {"[Rows = LABELS]", "No labels in inputs / [Rows = LABELS]: a row count is a whole number from 0"},
      {"[Rows = many]", "integer-expected"},
      {"[Rows = 4294967297]", "integer-expected"},
      {"[Inputs = -2147483649]", "integer-expected"},
      {"[Columns = x]", "integer-expected"},
  };
  for (const auto& Case : Cases) EXPECT_EQ(Header(Tools, Case.StrText), Case.StrResult) << Case.StrText;
}

// ---- the reader

std::string DataSetFile(const std::string& StrHeader, const std::string& StrRows) {
  return "[FormatVersion = 1.0]\n\n[DataSet]\n" + StrHeader + "\n[Data]\n" + StrRows +
         "[~Data]\n\n[~DataSet]\n";
}

TEST_F(FilerTest, ReadsWhatTheFormatAllows) {
  const struct {
    std::string StrText;
    const char* StrResult;
  } Cases[] = {
      {STR_EXAMPLE, "2/2 2x1; none; 0.5 1 | 1; 0.25 -3 | 0"},
      // A byte order mark at the very start is no part of the text.
      {"\xEF\xBB\xBF" + std::string(STR_EXAMPLE), "2/2 2x1; none; 0.5 1 | 1; 0.25 -3 | 0"},
      {"\xEF\xBB\xBF/* c */[dataset] [rows = 1] [inputs = 1] [data] 7 [~data] [~dataset]", "1/1 1x0; none; 7 |"},
      {"[dataset] [rows = 1] [inputs = 1] [data] 7 [~data] [~dataset]", "1/1 1x0; none; 7 |"},
      {DataSetFile("[Rows = 2][Inputs = 3]", "1 2 3 4 5 6\n"), "2/2 3x0; none; 1 2 3 |; 4 5 6 |"},
      {DataSetFile("[Rows = 1][Inputs = 1][ExpectedOutputs = -1]", "1 [a]"), "1/1 1x0 labelled; none; 1 | | a=1"},
      {DataSetFile("[Rows = 1][Inputs = 1][ExpectedOutputs = -5]", "1"), "1/1 1x0; none; 1 |"},
      {DataSetFile("[Rows = 3][Inputs = 1][ExpectedOutputs = Labels]", "1 [a a=0.5]2 /* x */ [b = 2] 3 []"),
       "3/3 1x0 labelled; none; 1 | | a=1.5; 2 | | b=2; 3 | |"},
      {DataSetFile("[Rows = 1][Inputs = 2]", "1.5x -.5e1\n"), "1/1 2x0; none; 1.5 -5 |"},
      {DataSetFile("[Rows = 0][Inputs = 2][ExpectedOutputs = 1]", ""), "0/0 2x1; none"},
      {DataSetFile("[Rows = 2000000000]", "") , "none; none"},  // rows of nothing
      {DataSetFile("[Rows = 1][Inputs = 1]", "1") + "/* end */ [FormatVersion = 0.9]\n", "1/1 1x0; none; 1 |"},
      {DataSetFile("[Rows = 1][Inputs = 1]", "[FormatVersion = 1.0] 1"), "1/1 1x0; none; 1 |"},
      // The generated half, with label lists where the writer puts them or
      // after the row's numbers.
      {DataSetFile("[Rows = 1][Inputs = 1][ExpectedOutputs = Labels][GeneratedOutputs = 1][Error = 1]",
                   "1  [a ]   2  3 \n"),
       "1/1 1x0 labelled; 1/1 1x1; 1 | | a=1; 2 | 3"},
      {DataSetFile("[Rows = 1][Inputs = 1][ExpectedOutputs = Labels][GeneratedOutputs = 1][Error = 1]",
                   "1 2 3 [a]\n"),
       "1/1 1x0 labelled; 1/1 1x1; 1 | | a=1; 2 | 3"},
      {DataSetFile("[Rows = 1][Inputs = 1][ExpectedOutputs = Labels][GeneratedOutputs = Labels][Error = 1]",
                   "1 [a] [b] 3\n"),
       "1/1 1x0 labelled; 1/1 0x1 labelled; 1 | | a=1; | 3 | b=1"},
      {DataSetFile("[Rows = 1][Inputs = 1][ExpectedOutputs = Labels][GeneratedOutputs = Labels][Error = 1]",
                   "1 3 [a] [b]\n"),
       "1/1 1x0 labelled; 1/1 0x1 labelled; 1 | | a=1; | 3 | b=1"},
      // A format-version entry between a row's numbers is skipped, also
      // where a label list could stand, and the list is read after it.
      {DataSetFile("[Rows = 1][Inputs = 1][ExpectedOutputs = Labels][GeneratedOutputs = 1]",
                   "1 [FormatVersion = 1.0] 2 [a]\n"),
       "1/1 1x0 labelled; 1/1 1x0; 1 | | a=1; 2 |"},
      {DataSetFile("[Rows = 1][Inputs = 1][ExpectedOutputs = Labels][GeneratedOutputs = 1][Error = 1]",
                   "1 [FormatVersion = 1.0] [formatversion=0.5] 2 [FormatVersion = 1] 3 [a]\n"),
       "1/1 1x0 labelled; 1/1 1x1; 1 | | a=1; 2 | 3"},
      {DataSetFile("[Rows = 1][Inputs = 2][ExpectedOutputs = Labels]", "1 [FormatVersion = 1.0] 2 [a]\n"),
       "1/1 2x0 labelled; none; 1 2 | | a=1"},
      // UTF-8 text in label names, and in a word after a number, which is
      // read as "1.5x" is; comments may hold any bytes.
      {DataSetFile("[Rows = 2][Inputs = 1][ExpectedOutputs = Labels]",
                   "1 [caf\xc3\xa9 na\xc3\xafve_x=0.5]\n2.5\xc3\xa9 [\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80=2 caf\xc3\xa9]"
                   " /* caf\xe9 \xff */\n"),
       "2/2 1x0 labelled; none; 1 | | caf\xc3\xa9=1 na\xc3\xafve_x=0.5; 2.5 | | \xe6\x97\xa5\xe6\x9c\xac=1 \xf0\x9f\x98\x80=2 caf\xc3\xa9=1"},
      // White space beyond ASCII separates the words of a header, a row
      // and a label list, as a blank does.
      {DataSetFile("[Rows\xc2\xa0=\xe3\x80\x80" "2][Inputs = 2][ExpectedOutputs = Labels]",
                   "1\xc2\xa0" "2\xe2\x80\xa8[a\xe2\x80\xaf" "b=0.5]\n3\xe2\x80\x83 4 [\xc2\xa0" "c\xc2\xa0]\n"),
       "2/2 2x0 labelled; none; 1 2 | | a=1 b=0.5; 3 4 | | c=1"},
  };
  // The text of the case is printed with a failure, since the shape string alone does not tell
  // which of the similar headers it came from.
  for (const auto& Case : Cases) EXPECT_EQ(Load(Case.StrText), Case.StrResult) << Case.StrText;
}

// A comment before a label list is read as it is everywhere: "/*/" opens a
// comment and does not close it. So it is for the label-list reader on a
// stream, and for the loader with the list after the row's numbers and in
// the place of its outputs.
TEST_F(FilerTest, ACommentBeforeALabelListReadsAsEverywhere) {
  const struct {
    const char* StrComment;
    const char* StrResult;  // the labels read, or the error
  } Cases[] = {
      {"/**/", "x=1"},
      {"/*/ c */", "x=1"},
      {"/* a /* b */ c */", "x=1"},
      {"/* a /*/ b */ c */", "x=1"},
      {"/*/", "Unexpected end of file during comment"},
  };
  for (const auto& Case : Cases) {
    const std::string StrList = std::string(Case.StrComment) + " [x]\n";
    std::istringstream In(StrList);
    std::string StrRead;
    try {
      const std::unique_ptr<TLabelList> PtrLabels(Tools.ReadLabelList(In));
      for (int NdxLabel = 0; NdxLabel < PtrLabels->MbrNdxLabels; ++NdxLabel) {
        // The label x has no value in the text and reads as 1, so the cast to int loses nothing
        // and gives "x=1".
        StrRead += std::string(PtrLabels->MbrDyaLabels[NdxLabel].MbrStrName) + "=" +
                   std::to_string(static_cast<int>(PtrLabels->MbrDyaLabels[NdxLabel].MbrDblValue));
      }
    } catch (const FileTools::Error& Err) {
      StrRead = Err.message;
    }
    EXPECT_EQ(StrRead, Case.StrResult) << StrList;
    const bool BlnRead = std::string(Case.StrResult) == "x=1";
    // One generated output gives the list two possible places in a row, after both numbers or
    // between them. Both must lead to the same row, "1 | | x=1; 2 |".
    const std::string StrHeader = "[Rows = 1][Inputs = 1][ExpectedOutputs = Labels][GeneratedOutputs = 1]";
    const std::string StrAfter = Load(DataSetFile(StrHeader, "1 2 " + StrList));
    const std::string StrInPlace = Load(DataSetFile(StrHeader, "1 " + StrList + " 2\n"));
    if (BlnRead) {
      EXPECT_EQ(StrAfter, "1/1 1x0 labelled; 1/1 1x0; 1 | | x=1; 2 |") << StrList;
      EXPECT_EQ(StrInPlace, "1/1 1x0 labelled; 1/1 1x0; 1 | | x=1; 2 |") << StrList;
    } else {
      // Only the message is looked for, because the two texts differ in the place of the error and
      // a detail may follow it.
      EXPECT_NE(StrAfter.find(Case.StrResult), std::string::npos) << StrAfter;
      EXPECT_NE(StrInPlace.find(Case.StrResult), std::string::npos) << StrInPlace;
    }
  }
}

TEST_F(FilerTest, RefusesMalformedFilesNamingThePlace) {
  const std::string STR_NOT_UTF8 = ": words take UTF-8 text, and other bytes from 0x80 on stand only in comments";
  const std::string StrHeader = "[Rows = 2]\n[Inputs = 2]";
  // Columns count bytes from 1: in "1 [a \xc3\xa9\x80]" the stray 80 is the eighth byte of its
  // line, although the two before it form one character. Byte offsets count from 0 over the whole
  // file: that row starts at 89, so the byte is at 96. A leading byte order mark counts for the
  // offset but not for the column. A row count that the file has no room for is reported at the
  // [Rows] entry and not where the rows end.
  const struct {
    std::string StrText;
    std::string StrResult;
  } Cases[] = {
      {"", "1:1: [DATASET] expected"},
      {"[Data] 1", "1:1: [DATASET] expected"},
      {"\x01\x02 binary \xff garbage", "1:4: [DATASET] expected"},
      // A byte order mark elsewhere is a character of a word.
      {" \xEF\xBB\xBF[DataSet]", "1:2: [DATASET] expected"},
      {"\xEF\xBB\xBF\xEF\xBB\xBF[DataSet]", "1:1: [DATASET] expected"},
      {"\xEF\xBB\xBF" + DataSetFile("[Rows = 1][Inputs = 1][ExpectedOutputs = Labels]", "1 [\xEF\xBB]"),
       "6:4: Invalid UTF-8 / the bytes EF BB 5D at byte offset 95 are not UTF-8" + STR_NOT_UTF8},
      {DataSetFile("[Rows = 2][Error = 0][Inputs = 2]", ""), "4:22: [DATA] expected"},
      {DataSetFile("[Rows = 2][Rows = 3 4]", ""), "4:11: [DATA] expected"},
      {DataSetFile("[Inputs = 2]", "1 2\n"), "5:1: [Rows = <integer>] expected"},
      // A row count that the block does not meet is told in the user's terms.
      {DataSetFile(StrHeader, "1 2\n3\n"), "9:1: Token (number) expected / the header's [Rows = 2] promises 2 rows, but the data block ends after 1 whole row"},
      {DataSetFile(StrHeader, "1 2\n3 4\n5\n"), "9:1: End Tag expected / the header's [Rows = 2] promises 2 rows, but the data block holds more: row 3 begins here"},
      {DataSetFile("[Rows = 3][Inputs = 1][ExpectedOutputs = Labels]", "1 [a]\n2 [b]\n"),
       "8:1: Token (number) expected / the header's [Rows = 3] promises 3 rows, but the data block ends after 2 whole "
       "rows"},
      {DataSetFile("[Rows = 1][Inputs = 2]", "1\n"),
       "7:1: Token (number) expected / the header's [Rows = 1] promises 1 row, but the data block ends after 0 "
       "whole rows"},
      {DataSetFile("[Rows = 1][Inputs = 2]", "1 2\n3 4\n"),
       "7:1: End Tag expected / the header's [Rows = 1] promises 1 row, but the data block holds more: row 2 "
       "begins here"},
      {DataSetFile("[Rows = 0][Inputs = 1][ExpectedOutputs = Labels]", "1 [a]\n"),
       "6:1: End Tag expected / the header's [Rows = 0] promises 0 rows, but the data block holds more: row 1 begins "
       "here"},
      {DataSetFile(StrHeader, "1 2\n3 [x]\n"), "8:3: Token (number) expected"},
      {DataSetFile(StrHeader, "1 2\n3 ]\n"), "8:3: Unexpected ']'"},
      {DataSetFile(StrHeader, "1 2\n\n\n\n\n    abc 4\n"), "12:5: number-expected"},
      {DataSetFile(StrHeader, "1 2\n3 4\n[~Other]"), "9:3: Unexpected End Tag"},
      {DataSetFile(StrHeader, "1 2 [FormatVersion = 2] 3 4"), "7:5: Illegal Format Version"},
      {DataSetFile("[Rows = 1][Inputs = 1][ExpectedOutputs = Labels][GeneratedOutputs = 1]",
                   "1 [FormatVersion = 2] 2 [a]"), "6:3: Illegal Format Version"},
      {DataSetFile("[Rows = 1][Inputs = 1][ExpectedOutputs = Labels][GeneratedOutputs = 1]",
                   "1 [FormatVersion = new] 2 [a]"), "6:20: number-expected"},
      {DataSetFile(StrHeader, "1 2\n3 4\n") + "junk", "12:1: End Tag expected"},
      {"[DataSet]\n[Rows = 2]\n[Inputs = 2]\n[Data]\n1 2 3",
       "5:6: Unexpected end of file / the file ends after 1 whole row of the 2 that the header promises: it may have "
       "been cut short"},
      {DataSetFile("[Rows = 1][Inputs = 1][ExpectedOutputs = Labels]", "1 2 [a]"), "6:3: Label list expected"},
      {"[DataSet][Rows = 1][Inputs = 1][ExpectedOutputs = Labels][Data] 1 [a b", "1:71: Unexpected end of file / the file ends after 0 whole rows of the 1 that the header "
       "promises: it may have been cut short"},
      {"[DataSet][Rows = 1][Inputs = 1][ExpectedOutputs = Labels][Data] 1 /* no list */",
       "1:80: Unexpected end of file / the file ends after 0 whole rows of the 1 that the header "
       "promises: it may have been cut short"},
      {DataSetFile("[Rows = 1][Inputs = 1][ExpectedOutputs = Labels]", "1 [a=x]"), "6:4: number-expected"},
      // Bytes from 0x80 on that are not UTF-8, named at their sequence's first byte.
      {DataSetFile("[Rows = 1][Inputs = 1][ExpectedOutputs = Labels]", "1 [caf\xe9]"), "6:7: Invalid UTF-8 / the bytes E9 5D at byte offset 95 are not UTF-8" + STR_NOT_UTF8},
      {DataSetFile("[Rows = 1][Inputs = 1][ExpectedOutputs = Labels]", "1 [a \xc3\xa9\x80]"), "6:8: Invalid UTF-8 / the byte 80 at byte offset 96 is not UTF-8" + STR_NOT_UTF8},
      {DataSetFile("[Rows = 1][Inputs = 1][ExpectedOutputs = Labels]", "1 [a=0.5\xff]"), "6:9: Invalid UTF-8 / the byte FF at byte offset 97 is not UTF-8" + STR_NOT_UTF8},
      {DataSetFile("[Rows = 1][Inputs = 1][ExpectedOutputs = Labels]", "1\xed\xa0\x80 [a]"), "6:2: Invalid UTF-8 / the bytes ED A0 at byte offset 90 are not UTF-8" + STR_NOT_UTF8},
      {DataSetFile("[Rows = 1][Inputs\xc0\x80 = 1]", "1\n"), "4:18: Invalid UTF-8 / the byte C0 at byte offset 50 is not UTF-8" + STR_NOT_UTF8},
      {DataSetFile("[Rows = 1][Inputs = 1][ExpectedOutputs = Labels]", "1 [a]\n") + "\xf5", "10:1: Invalid UTF-8 / the byte F5 at byte offset 115 is not UTF-8" + STR_NOT_UTF8},
      // Headers that the file cannot possibly hold are refused before the
      // data sets are made.
      {DataSetFile("[Rows = 2000000000]\n[Inputs = 1000]", "1 2\n"), "4:1: Row count larger than the file can hold"},
      {DataSetFile("[Rows = 2147483647][Inputs = 2147483647][ExpectedOutputs = 2147483647]"
                   "[GeneratedOutputs = 2147483647][Error = 2147483647]", ""),
       "4:1: Row count larger than the file can hold"},
      {DataSetFile("[Rows = 100000000][ExpectedOutputs = Labels]", "[]"), "4:1: Row count larger than the file can hold"},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(Load(Case.StrText), Case.StrResult) << Case.StrText;
    // Loading through a planner that keeps nothing must report the same place, message and detail.
    // The checks thus cannot depend on whether a row's values are stored.
    EXPECT_EQ(LoadSelected(Case.StrText), Case.StrResult) << Case.StrText;
  }
}

TEST_F(FilerTest, SelectedRowsGoWhereThePlannerSays) {
  // Holds the planner's target and slots and records what it was shown. Seen is a copy of the
  // selection as the loader handed it over, taken before the planner adds its own pointers.
  struct TPlan {
    std::unique_ptr<Data> PtrDatTarget;
    std::vector<int> DyaNdxSlots;
    bool BlnLabelledTarget = true;
    int NdxCalls = 0;
    TRowSelection Seen{};
  };
  auto FunPlan = [](void* PtrContext, TRowSelection* PtrSelection) {
    TPlan& Plan = *static_cast<TPlan*>(PtrContext);
    ++Plan.NdxCalls;
    Plan.Seen = *PtrSelection;
    Plan.PtrDatTarget = std::make_unique<Data>(2, PtrSelection->MbrNdxInputs, PtrSelection->MbrNdxOutputs,
                                               Plan.BlnLabelledTarget);
    // The target is filled with zero rows first, so that both slots hold a row whatever order they
    // are written in. RowsOf lists only rows held.
    Plan.PtrDatTarget->FillWithZeroRows();
    PtrSelection->MbrPtrDatTarget = Plan.PtrDatTarget.get();
    PtrSelection->MbrDyaNdxSlots = Plan.DyaNdxSlots.data();
  };
  const std::string StrLabelled =
      WriteFile("labels.dat", DataSetFile("[Rows = 3][Inputs = 1][ExpectedOutputs = Labels]", "1 [a]\n2 [b=2]\n3 [c]\n"));
  TPlan Plan;
  // Entry i is the slot of the file's row i, and -1 drops the row. With {1, -1, 0} the row "1 [a]"
  // goes to slot 1, "2 [b=2]" is left out and "3 [c]" goes to slot 0, so the target reads 3, then
  // 1.
  Plan.DyaNdxSlots = {1, -1, 0};
  ASSERT_EQ(namedloads::LoadRows(StrLabelled.c_str(), FunPlan, &Plan), SUCCESS);
  EXPECT_EQ(Plan.NdxCalls, 1);
  EXPECT_EQ(Plan.Seen.MbrNdxRows, 3);
  // The label flag comes from the file's header and does not depend on the target, which in the
  // second load has no labels although the file does.
  EXPECT_TRUE(Plan.Seen.MbrBlnLabelled && Plan.Seen.MbrBlnExpected && !Plan.Seen.MbrBlnGenerated);
  EXPECT_EQ(RowsOf(Plan.PtrDatTarget.get()), (std::vector<std::string>{"3 | | c=1", "1 | | a=1"}));

  // An unlabelled target takes the values only.
  Plan.BlnLabelledTarget = false;
  ASSERT_EQ(namedloads::LoadRows(StrLabelled.c_str(), FunPlan, &Plan), SUCCESS);
  EXPECT_EQ(RowsOf(Plan.PtrDatTarget.get()), (std::vector<std::string>{"3 |", "1 |"}));

  // A generated half is read whole and refused as LoadDataSet refuses it;
  // a file that cannot be opened is never planned.
  const std::string StrTwoHalves = WriteFile(
      "two.dat", DataSetFile("[Rows = 1][Inputs = 1][ExpectedOutputs = 1][GeneratedOutputs = 2]", "1 2 3 4\n"));
  // The file has one row, so one slot is enough. The planner is still called and sees the
  // generated half announced; the refusal comes as the status BAD_FORMAT and not as an exception.
  Plan.DyaNdxSlots = {0};
  EXPECT_EQ(namedloads::LoadRows(StrTwoHalves.c_str(), FunPlan, &Plan), BAD_FORMAT);
  EXPECT_TRUE(Plan.Seen.MbrBlnGenerated);
  Plan.NdxCalls = 0;
  EXPECT_EQ(namedloads::LoadRows(PathOf("missing.dat").c_str(), FunPlan, &Plan), OPEN_FAILED);
  EXPECT_EQ(Plan.NdxCalls, 0);
}

// The header alone, as TDataSetLoader::LoadRows hands it to its planner: the same
// members, and for a header that is refused, the same error; rows are not
// read, so a broken row after a sound header goes unnoticed.
TEST_F(FilerTest, HeaderAloneIsWhatThePlannerSees) {
  // Adds " targeted" if a target or slot pointer is set. Both ways of reading the header must hand
  // over a selection with these three pointers null, which the planner is then free to fill.
  auto Described = [](const TRowSelection& Selection) {
    return std::to_string(Selection.MbrNdxRows) + " " + std::to_string(Selection.MbrNdxInputs) + "x" +
           std::to_string(Selection.MbrNdxOutputs) + (Selection.MbrBlnLabelled ? " labelled" : "") +
           (Selection.MbrBlnExpected ? " expected" : "") + (Selection.MbrBlnGenerated ? " generated" : "") +
           (Selection.MbrPtrDatTarget == nullptr && Selection.MbrPtrWrtTarget == nullptr &&
                    Selection.MbrDyaNdxSlots == nullptr
                ? ""
                : " targeted");
  };
  // Turns a reading into its description or into the error's text, so that a header refused by one
  // way and accepted by the other shows up as two different strings.
  auto Outcome = [&](auto FunRead) {
    try {
      return FunRead();
    } catch (const FileTools::Error& Err) {
      EXPECT_EQ(Err.stream, nullptr);
      return ErrorText(Err);
    }
  };
  const std::string DyaStrTexts[] = {
      DataSetFile("[Rows = 2][Inputs = 2][ExpectedOutputs = 1]", "1 2 3\n4 5 6\n"),
      DataSetFile("[Rows = 1][Inputs = 1][ExpectedOutputs = Labels]", "1 [a]\n"),
      DataSetFile("[Rows = 1][Inputs = 1][ExpectedOutputs = 1][GeneratedOutputs = 2]", "1 2 3 4\n"),
      DataSetFile("[Rows = 0][Inputs = 0]", ""),
      DataSetFile("[Inputs = 2]", "1 2\n"),
      DataSetFile("[Rows = 2000000000]\n[Inputs = 1000]", "1 2\n"),
      "[Data] 1",
  };
  for (const std::string& StrText : DyaStrTexts) {
    const std::string StrPath = WriteFile("header.dat", StrText);
    const std::string StrPlanned = Outcome([&] {
      TRowSelection Seen{};
      // Copies the selection and sets no target, so the rows that follow are read but not kept.
      // For the text with a generated half LoadRows returns a failing status after this call; the
      // status is left aside, as only the selection seen counts here.
      auto FunPlan = [](void* PtrContext, TRowSelection* PtrSelection) {
        *static_cast<TRowSelection*>(PtrContext) = *PtrSelection;
      };
      namedloads::LoadRows(StrPath.c_str(), FunPlan, &Seen);
      return Described(Seen);
    });
    const std::string StrHeader = Outcome([&] {
      TRowSelection Header{};
      EXPECT_EQ(namedloads::LoadHeader(StrPath.c_str(), &Header), SUCCESS);
      return Described(Header);
    });
    EXPECT_EQ(StrHeader, StrPlanned) << StrText;
  }
  // The second row is "x", which a load of the rows would refuse. LoadHeader succeeds, so it must
  // stop reading before the rows.
  const std::string StrBrokenRow =
      WriteFile("broken.dat", DataSetFile("[Rows = 2][Inputs = 1]", "1\nx\n"));
  TRowSelection Header{};
  EXPECT_EQ(namedloads::LoadHeader(StrBrokenRow.c_str(), &Header), SUCCESS);
  EXPECT_EQ(Header.MbrNdxRows, 2);
  // A value that the loader did not give: finding 7 again after the failed opening shows that the
  // selection is left as it was.
  Header.MbrNdxRows = 7;
  EXPECT_EQ(namedloads::LoadHeader(PathOf("missing.dat").c_str(), &Header), OPEN_FAILED);
  EXPECT_EQ(Header.MbrNdxRows, 7);
}

// Number texts of every form the reader takes: plain and exponent forms,
// zeros in front and behind, more digits than a double holds, magnitudes
// beyond the exact fast conversion, subnormals, overflow, and the forms
// only the C library's scan takes.
std::string RandomNumberText() {
  static const char* const DyaStrOdd[] = {"-0", "0", "0.000", "-0e5", "1e400", "-1e400", "1e-400", "4.9e-324",
                                          "nan", "-nan", "inf", "-INF", "0x1p3", "1.5abc", "007", ".5", "5.",
                                          "-.25E+02", "1E5", "123456789012345678901234567890", "0.1000000000000000055"};
  // The kind picks the form: 0 takes one of the odd texts, 1 allows up to 22 digits instead of 15,
  // 2 allows a zero in front, 4 to 7 add an exponent, and 7 lets it go up to 329 so that values
  // overflow to infinity or sink to subnormals and zero.
  const int NdxKind = Common::Random() % 8;
  if (NdxKind == 0) return DyaStrOdd[Common::Random() % (sizeof DyaStrOdd / sizeof DyaStrOdd[0])];
  std::string StrText = Common::Random() % 2 == 0 ? "-" : "";
  const int NdxDigits = 1 + Common::Random() % (NdxKind == 1 ? 22 : 15);
  // The point goes in front of digit number NdxPoint. The range is two larger than the last
  // digit's index, and for those two values the loop ends before reaching it, so the number has no
  // point. With 3 digits, 1 gives a text like "4.07", 0 one like ".407", and 3 or 4 give "407".
  const int NdxPoint = Common::Random() % (NdxDigits + 2);
  for (int Ndx = 0; Ndx < NdxDigits; ++Ndx) {
    if (Ndx == NdxPoint) StrText += '.';
    StrText += static_cast<char>('0' + (Ndx == 0 && NdxKind != 2 ? 1 + Common::Random() % 9 : Common::Random() % 10));
  }
  if (NdxKind >= 4) {
    StrText += Common::Random() % 4 == 0 ? "E" : "e";
    const int NdxSign = Common::Random() % 3;
    if (NdxSign > 0) StrText += NdxSign == 1 ? "-" : "+";
    // Sign and exponent are drawn separately, so "e5", "e+5" and "e-5" all occur. Below kind 7 the
    // exponent stays under 25.
    StrText += std::to_string(Common::Random() % (NdxKind == 7 ? 330 : 25));
  }
  return StrText;
}

TEST_F(FilerTest, RowsKeptInWrittenFormAreWrittenAsTheirValuesAre) {
  struct TPlan {
    std::unique_ptr<TWrittenRows> PtrRows;
    std::vector<int> DyaNdxSlots;
  };
  auto FunPlan = [](void* PtrContext, TRowSelection* PtrSelection) {
    TPlan& Plan = *static_cast<TPlan*>(PtrContext);
    // The number of slots in the plan sets the number of rows kept, so the plan's slots must be
    // filled in before LoadRows is called.
    Plan.PtrRows = std::make_unique<TWrittenRows>(static_cast<int>(Plan.DyaNdxSlots.size()),
                                                             PtrSelection->MbrNdxInputs, PtrSelection->MbrNdxOutputs);
    PtrSelection->MbrPtrWrtTarget = Plan.PtrRows.get();
    PtrSelection->MbrDyaNdxSlots = Plan.DyaNdxSlots.data();
  };
  auto WriteRows = [&](const std::string& StrPath, const TWrittenRows& Rows) {
    EXPECT_EQ(namedloads::SaveWrittenRows(StrPath.c_str(), &Rows), SUCCESS);
    return ReadFile(StrPath);
  };
  // Larger than the reader's block, so that numbers also stand across it.
  Common::SeedRandom(99);
  constexpr int NDX_ROWS = 60000;
  std::string StrBody;
  for (int NdxRow = 0; NdxRow < NDX_ROWS; ++NdxRow) {
    for (int NdxColumn = 0; NdxColumn < 5; ++NdxColumn) StrBody += RandomNumberText() + (NdxColumn == 2 ? "\t" : " ");
    StrBody += "\n";
  }
  // The reader takes the file in blocks of 1 MiB; a body larger than that makes sure that at least
  // one block end falls among the rows.
  ASSERT_GT(StrBody.size(), std::size_t{1} << 20);
  const std::string StrPath =
      WriteFile("numbers.dat", DataSetFile("[Rows = " + std::to_string(NDX_ROWS) + "][Inputs = 3][ExpectedOutputs = 2]", StrBody));
  Data* PtrDatLoaded = nullptr;
  // The same file loaded as numbers serves as the reference. Saving it must give the bytes that
  // come from the rows kept as text, so no expected output has to be written down for random
  // input.
  ASSERT_EQ(Tools.LoadDataSet(StrPath.c_str(), &PtrDatLoaded), SUCCESS);
  const std::unique_ptr<Data> PtrDat(PtrDatLoaded);

  // Kept in file order, and with the rows moved as a Data moves them.
  TPlan Plan;
  for (int NdxRow = 0; NdxRow < NDX_ROWS; ++NdxRow) Plan.DyaNdxSlots.push_back(NdxRow);
  ASSERT_EQ(namedloads::LoadRows(StrPath.c_str(), FunPlan, &Plan), SUCCESS);
  ASSERT_EQ(Tools.SaveDataSet(PathOf("data.dat").c_str(), PtrDat.get(), nullptr, nullptr), SUCCESS);
  // The files are compared with == inside EXPECT_TRUE, which keeps a failure from printing
  // megabytes of numbers.
  EXPECT_TRUE(WriteRows(PathOf("written.dat"), *Plan.PtrRows) == ReadFile(PathOf("data.dat")));
  std::vector<int> DyaNdxTo(NDX_ROWS);
  // 7919 shares no factor with 60000, so the rows go to 60000 different places: row 0 to 13, row 1
  // to 7932, row 8 to 3365 (63365 - 60000). A factor that shared a divisor with the row count
  // would send two rows to one place. The product stays below 2^31.
  for (int NdxRow = 0; NdxRow < NDX_ROWS; ++NdxRow) DyaNdxTo[NdxRow] = (NdxRow * 7919 + 13) % NDX_ROWS;
  Plan.PtrRows->PermuteSlots(DyaNdxTo.data());
  PtrDat->PermuteRows(DyaNdxTo.data());
  ASSERT_EQ(Tools.SaveDataSet(PathOf("data.dat").c_str(), PtrDat.get(), nullptr, nullptr), SUCCESS);
  EXPECT_TRUE(WriteRows(PathOf("written.dat"), *Plan.PtrRows) == ReadFile(PathOf("data.dat")));

  // Rows wider than the writer's block take the writer's slower way.
  std::string StrWide;
  for (int NdxRow = 0; NdxRow < 2; ++NdxRow) {
    // 3001 numbers a row: 3000 inputs and one output, as the header of the wide file says.
    for (int NdxColumn = 0; NdxColumn < 3001; ++NdxColumn) StrWide += RandomNumberText() + " ";
    StrWide += "\n";
  }
  const std::string StrWidePath = WriteFile("wide.dat", DataSetFile("[Rows = 2][Inputs = 3000][ExpectedOutputs = 1]", StrWide));
  Data* PtrDatWide = nullptr;
  ASSERT_EQ(Tools.LoadDataSet(StrWidePath.c_str(), &PtrDatWide), SUCCESS);
  const std::unique_ptr<Data> PtrDatWideOwned(PtrDatWide);
  // The rows are swapped while loading by the slots {1, 0}, and in the Data by PermuteRows
  // afterwards. A swap is its own reverse, so the two ways agree whichever direction the
  // permutation is read in.
  Plan.DyaNdxSlots = {1, 0};
  ASSERT_EQ(namedloads::LoadRows(StrWidePath.c_str(), FunPlan, &Plan), SUCCESS);
  const std::vector<int> DyaNdxSwap = {1, 0};
  PtrDatWide->PermuteRows(DyaNdxSwap.data());
  ASSERT_EQ(Tools.SaveDataSet(PathOf("data.dat").c_str(), PtrDatWide, nullptr, nullptr), SUCCESS);
  EXPECT_TRUE(WriteRows(PathOf("written.dat"), *Plan.PtrRows) == ReadFile(PathOf("data.dat")));

  // Rows not kept leave their slots as zeros; a labelled file's rows go
  // without their labels, as into an unlabelled Data.
  const std::string StrLabelled =
      WriteFile("labels.dat", DataSetFile("[Rows = 3][Inputs = 2][ExpectedOutputs = Labels]",
                                          "1.50 -2e-3 [a]\n7 8 [b=2]\n3 1E20 [c]\n"));
  // Row 1 goes to slot 2, row 2 is dropped and row 3 goes to slot 0; slot 1 receives nothing and
  // is written as "0 0". The texts are brought into the writer's form on the way: "1.50" becomes
  // 1.5, "-2e-3" becomes -0.002 and "1E20" becomes 1e+20.
  Plan.DyaNdxSlots = {2, -1, 0};
  ASSERT_EQ(namedloads::LoadRows(StrLabelled.c_str(), FunPlan, &Plan), SUCCESS);
  const std::string StrWritten = WriteRows(PathOf("written.dat"), *Plan.PtrRows);
  EXPECT_NE(StrWritten.find("[Data]\n3 1e+20   \n0 0   \n1.5 -0.002   \n[~Data]"), std::string::npos) << StrWritten;
}

// A label list of the forms the reader takes: names that repeat (their
// values add up), values in the writer's own text and in every other form,
// bare names, comments and line ends inside, empty lists.
std::string RandomLabelList() {
  static const char* const DyaStrNames[] = {"a", "b", "Class_\xe6\x97\xa5\xf0\x9f\x98\x80", "x-y.z", "~t", "caf\xc3\xa9", "w"};
  static const char* const DyaStrValues[] = {"0.123456789", "1", "1.000000000", "-0.000000000", "-0", "0.5",
                                             "2e3", "1e300", "-1e-300", "123456.123456789", "1234567.123456789",
                                             "0.1234567891", "007.5", ".25", "1.5e", "inf", "0x1p3", "999999.9999999996"};
  std::string StrList = Common::Random() % 5 == 0 ? "/* a list */ [" : "[";
  // Zero to four labels, so "[]" occurs as well. With up to four draws from seven names a name
  // repeats fairly often, and its values have to be added up before they are written.
  const int NdxLabels = Common::Random() % 5;
  for (int Ndx = 0; Ndx < NdxLabels; ++Ndx) {
    // The 7 here and the 18 below are the lengths of the two tables. They have to be changed
    // together with the tables, since a larger number would read past the end and a smaller one
    // would leave the last texts unused.
    StrList += DyaStrNames[Common::Random() % 7];
    if (Common::Random() % 3 != 0) {
      StrList += Common::Random() % 4 == 0 ? " = " : "=";
      const char* const StrValue = DyaStrValues[Common::Random() % 18];
      // A value of the C library's own forms only, where the loader and
      // the writer agree to read it.
      StrList += std::string(StrValue) == "1.5e" ? "1.5" : StrValue;
    }
    // A comment stands between labels only: before the "]" it would be
    // taken for the start of a label.
    const bool BlnLast = Ndx + 1 == NdxLabels;
    // Line ends come after a label with a chance of one in six, comments with one in six of the
    // rest if another label follows, and otherwise a blank. One of the three is needed, as names
    // without anything between them would run together into one.
    StrList += Common::Random() % 6 == 0 ? "\n" : !BlnLast && Common::Random() % 6 == 0 ? " /* c */ " : " ";
  }
  return StrList + "]";
}

// Labelled rows kept in written form come out as a labelled Data of the same
// rows is saved: the numbers as their values are written, each label list as
// the writer writes it.
TEST_F(FilerTest, LabelledRowsKeptInWrittenFormAreWrittenAsTheirListsAre) {
  struct TPlan {
    std::unique_ptr<TWrittenRows> PtrRows;
    std::vector<int> DyaNdxSlots;
  };
  auto FunPlan = [](void* PtrContext, TRowSelection* PtrSelection) {
    TPlan& Plan = *static_cast<TPlan*>(PtrContext);
    // The fourth argument asks for rows with label lists. Without it the rows of a labelled file
    // are kept as numbers only.
    Plan.PtrRows = std::make_unique<TWrittenRows>(static_cast<int>(Plan.DyaNdxSlots.size()),
                                                             PtrSelection->MbrNdxInputs, PtrSelection->MbrNdxOutputs,
                                                             true);
    PtrSelection->MbrPtrWrtTarget = Plan.PtrRows.get();
    PtrSelection->MbrDyaNdxSlots = Plan.DyaNdxSlots.data();
  };
  auto WriteRows = [&](const TWrittenRows& Rows) {
    EXPECT_EQ(namedloads::SaveWrittenRows(PathOf("written.dat").c_str(), &Rows), SUCCESS);
    return ReadFile(PathOf("written.dat"));
  };
  auto SaveData = [&](Data* PtrDat) {
    EXPECT_EQ(Tools.SaveDataSet(PathOf("data.dat").c_str(), PtrDat, nullptr, nullptr), SUCCESS);
    return ReadFile(PathOf("data.dat"));
  };
  // Larger than the reader's block, so that lists also stand across it.
  Common::SeedRandom(31);
  constexpr int NDX_ROWS = 40000;
  std::string StrBody;
  for (int NdxRow = 0; NdxRow < NDX_ROWS; ++NdxRow) {
    // In one row of eight the numbers and the list stand on different lines, so the reader must
    // find a row's list by what follows its numbers and not by the line.
    StrBody += RandomNumberText() + " " + RandomNumberText() + (Common::Random() % 8 == 0 ? "\n" : " ");
    StrBody += RandomLabelList() + "\n";
  }
  ASSERT_GT(StrBody.size(), std::size_t{1} << 20);
  const std::string StrPath = WriteFile(
      "labels.dat", DataSetFile("[Rows = " + std::to_string(NDX_ROWS) + "][Inputs = 2][ExpectedOutputs = Labels]", StrBody));
  Data* PtrDatLoaded = nullptr;
  ASSERT_EQ(Tools.LoadDataSet(StrPath.c_str(), &PtrDatLoaded), SUCCESS);
  const std::unique_ptr<Data> PtrDat(PtrDatLoaded);

  TPlan Plan;
  for (int NdxRow = 0; NdxRow < NDX_ROWS; ++NdxRow) Plan.DyaNdxSlots.push_back(NdxRow);
  ASSERT_EQ(namedloads::LoadRows(StrPath.c_str(), FunPlan, &Plan), SUCCESS);
  EXPECT_TRUE(WriteRows(*Plan.PtrRows) == SaveData(PtrDat.get()));
  std::vector<int> DyaNdxTo(NDX_ROWS);
  // 7919 has no factor in common with 40000 either, so this is again a true permutation: row 1
  // goes to 7932 and row 6 to 7527.
  for (int NdxRow = 0; NdxRow < NDX_ROWS; ++NdxRow) DyaNdxTo[NdxRow] = (NdxRow * 7919 + 13) % NDX_ROWS;
  // Numbers and lists have to move together. A list left behind at its old slot would show as a
  // different byte in the comparison with the permuted Data.
  Plan.PtrRows->PermuteSlots(DyaNdxTo.data());
  PtrDat->PermuteRows(DyaNdxTo.data());
  EXPECT_TRUE(WriteRows(*Plan.PtrRows) == SaveData(PtrDat.get()));

  // Slots that receive no row, and rows of an unlabelled file, hold empty
  // lists, as a labelled Data's slots do.
  const std::string StrUnlabelled =
      WriteFile("plain.dat", DataSetFile("[Rows = 2][Inputs = 2][ExpectedOutputs = 0]", "1.50 -2e-3\n7 8\n"));
  // Three entries for a file of two rows: the length makes three slots, and only the first two
  // entries are used for rows. Row 1 goes to slot 2 and row 2 to slot 0, so slot 1 stays empty and
  // is written as zeros with "[]".
  Plan.DyaNdxSlots = {2, 0, -1};
  ASSERT_EQ(namedloads::LoadRows(StrUnlabelled.c_str(), FunPlan, &Plan), SUCCESS);
  const std::string StrWritten = WriteRows(*Plan.PtrRows);
  EXPECT_NE(StrWritten.find("[ExpectedOutputs = Labels]"), std::string::npos) << StrWritten;
  EXPECT_NE(StrWritten.find("[Data]\n7 8   [] \n0 0   [] \n1.5 -0.002   [] \n[~Data]"), std::string::npos) << StrWritten;
}

TEST_F(FilerTest, RowsInWrittenFormTellTheirProgressAsTheyGo) {
  // Enough rows for several parts; the rows of every third slot filled.
  constexpr int NDX_ROWS = 120000;
  // Made before the load with room for three times the rows of the file, and only pointed to by
  // the planner. Two of three slots remain zeros and are written all the same.
  TWrittenRows Rows(NDX_ROWS, 9, 1);
  std::string StrBody;
  for (int NdxRow = 0; NdxRow < NDX_ROWS / 3; ++NdxRow) {
    StrBody += std::to_string(NdxRow) + " -1.25 3e-9 0.5 7 8 9 10 123456789012345  " + std::to_string(-NdxRow) + "\n";
  }
  const std::string StrPath = WriteFile(
      "rows.dat", DataSetFile("[Rows = " + std::to_string(NDX_ROWS / 3) + "][Inputs = 9][ExpectedOutputs = 1]", StrBody));
  std::vector<int> DyaNdxSlots;
  // Row r of the file goes to slot 3 * r, so the last row, 39999, goes to slot 119997 and stays
  // within the 120000 slots.
  for (int NdxRow = 0; NdxRow < NDX_ROWS / 3; ++NdxRow) DyaNdxSlots.push_back(3 * NdxRow);
  struct TPlan {
    TWrittenRows* PtrRows;
    const int* DyaNdxSlots;
  } Plan{&Rows, DyaNdxSlots.data()};
  auto FunPlan = [](void* PtrContext, TRowSelection* PtrSelection) {
    const TPlan& Plan = *static_cast<const TPlan*>(PtrContext);
    PtrSelection->MbrPtrWrtTarget = Plan.PtrRows;
    PtrSelection->MbrDyaNdxSlots = Plan.DyaNdxSlots;
  };
  ASSERT_EQ(namedloads::LoadRows(StrPath.c_str(), FunPlan, &Plan), SUCCESS);

  // At each call the rows so far have been handed on, as the bytes show.
  struct TProgress {
    std::string StrOut;
    std::vector<std::pair<long long, long long>> DyaCalls;  // rows and bytes told, bytes handed on
    std::vector<std::size_t> DyaNdxHanded;
  } Progress;
  auto FunWrite = [](void* PtrContext, const char* PtrBytes, int NdxBytes) {
    static_cast<TProgress*>(PtrContext)->StrOut.append(PtrBytes, static_cast<std::size_t>(NdxBytes));
    return 0;
  };
  auto FunProgress = [](void* PtrContext, long long LngRows, long long LngBytes) {
    TProgress& Told = *static_cast<TProgress*>(PtrContext);
    Told.DyaCalls.emplace_back(LngRows, LngBytes);
    Told.DyaNdxHanded.push_back(Told.StrOut.size());
  };
  ASSERT_EQ(TRowWriter::SaveWrittenRows(FunWrite, &Progress, &Rows, nullptr, TRowProgressHook{FunProgress, &Progress}),
            SUCCESS);
  ASSERT_EQ(namedloads::SaveWrittenRows(PathOf("whole.dat").c_str(), &Rows), SUCCESS);
  EXPECT_TRUE(Progress.StrOut == ReadFile(PathOf("whole.dat")));
  // At least two calls are needed for the comparison of neighbours in the loop to check anything.
  ASSERT_GE(Progress.DyaCalls.size(), std::size_t{2});
  for (std::size_t Ndx = 0; Ndx < Progress.DyaCalls.size(); ++Ndx) {
    if (Ndx > 0) {
      // Each call tells more rows than the one before, so a caller may show the numbers as they
      // come without a step back. A call for the full count does not occur; the end is told by the
      // function returning.
      EXPECT_GT(Progress.DyaCalls[Ndx].first, Progress.DyaCalls[Ndx - 1].first);
    }
    EXPECT_LT(Progress.DyaCalls[Ndx].first, NDX_ROWS);
    // The bytes told are the rows put so far; those handed on lie behind them by less than a block.
    EXPECT_GE(Progress.DyaCalls[Ndx].second, static_cast<long long>(Progress.DyaNdxHanded[Ndx]));
  }
  // The start of the rows shows a filled slot next to an empty one: row 0 of the file with its
  // output of 0, then a slot with nine zeros as inputs and one as output.
  EXPECT_NE(Progress.StrOut.find("\n0 -1.25 3e-09 0.5 7 8 9 10 123456789012345   0 \n0 0 0 0 0 0 0 0 0   0 \n"),
            std::string::npos)
      << Progress.StrOut.substr(0, 300);
}

TEST_F(FilerTest, LoadStatusesAndPlaces) {
  const std::string StrTwoHalves = WriteFile(
      "two.dat", DataSetFile("[Rows = 1][Inputs = 1][ExpectedOutputs = 1][GeneratedOutputs = 2]", "1 2 3 4\n"));
  Data* PtrDatExpected = nullptr;
  Data* PtrDatGenerated = nullptr;
  ASSERT_EQ(Tools.LoadDataSets(StrTwoHalves.c_str(), &PtrDatExpected, &PtrDatGenerated,
                               new TKQstructure("reply")),
            SUCCESS);
  EXPECT_EQ(ShapeOf(PtrDatGenerated), "1/1 2x0");
  delete PtrDatExpected;
  delete PtrDatGenerated;
  // LoadDataSet takes only the expected half. The file has a generated one, so the status is
  // BAD_FORMAT, yet the expected data set is in the place and belongs to the caller, who must
  // delete it in spite of the status.
  ASSERT_EQ(Tools.LoadDataSet(StrTwoHalves.c_str(), &PtrDatExpected), BAD_FORMAT);
  EXPECT_EQ(ShapeOf(PtrDatExpected), "1/1 1x1");
  delete PtrDatExpected;

  // Unopenable names leave the places as they were.
  Data* const PtrDatMarker = reinterpret_cast<Data*>(&PtrDatExpected);
  for (const std::string& StrPath : {PathOf("missing.dat"), Scratch.Root().string()}) {
    // The marker is an address used only for comparison and is never followed. Set anew for each
    // path, it shows that a failed opening writes neither null nor anything else into the places.
    PtrDatExpected = PtrDatMarker;
    PtrDatGenerated = PtrDatMarker;
    EXPECT_EQ(Tools.LoadDataSet(StrPath.c_str(), &PtrDatExpected), OPEN_FAILED);
    EXPECT_EQ(Tools.LoadDataSets(StrPath.c_str(), &PtrDatExpected, &PtrDatGenerated, nullptr), OPEN_FAILED);
    EXPECT_EQ(PtrDatExpected, PtrDatMarker);
    EXPECT_EQ(PtrDatGenerated, PtrDatMarker);
  }

  // After an error the data set in the place holds the rows read before it.
  const std::string StrBroken = WriteFile("broken.dat", DataSetFile("[Rows = 3][Inputs = 1]", "1 2 x\n"));
  PtrDatExpected = nullptr;
  // The header promises 3 rows of 1 input and the text has 1, 2 and then x. The error comes at the
  // third number, and the data set left behind has room for 3 rows and holds 2.
  EXPECT_THROW(Tools.LoadDataSet(StrBroken.c_str(), &PtrDatExpected), FileTools::Error);
  EXPECT_EQ(ShapeOf(PtrDatExpected), "3/2 1x0");
  delete PtrDatExpected;
}

// A file whose size cannot be known before it is read (a named pipe here)
// loads as the same bytes in a regular file do: its data sets grow with the
// rows read to the capacity its header gives, and rows in written form go
// to a TWrittenRows that grows from no slot. A header that promises more
// rows or values than follow is refused where they end, the rows read
// before kept in the places.
TEST_F(FilerTest, FilesOfUnknownSizeLoadAsTheirBytesDo) {
  // One named pipe in the scratch folder is used for each piped load below, with a new writer
  // every time.
  const std::string StrPipe = PathOf("class.pipe");
  ASSERT_EQ(mkfifo(StrPipe.c_str(), 0600), 0);
  // 64 and 65 rows lie on either side of the first capacity that a data set of unknown size grows
  // to, as the case with 2000000000 promised rows shows further down. 130 and 200 need it to grow
  // again, and 0 rows must work without growing.
  const struct {
    int NdxRows, NdxInputs, NdxOutputs;
    bool BlnLabelled, BlnGenerated;
  } Cases[] = {
      {0, 2, 1, false, false}, {1, 3, 0, true, false},  {64, 2, 2, false, false},
      {65, 1, 0, true, false}, {200, 2, 1, false, true}, {130, 0, 0, true, false},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(std::to_string(Case.NdxRows) + " rows of " + std::to_string(Case.NdxInputs));
    const std::unique_ptr<Data> PtrDat = MakeData(Case.NdxRows, Case.NdxInputs, Case.NdxOutputs, Case.BlnLabelled, 1.5);
    const std::unique_ptr<Data> PtrDatSecond = MakeData(Case.NdxRows, 2, 1, false, -3.0);
    const std::string StrPath = PathOf("regular.dat");
    ASSERT_EQ(Tools.SaveDataSet(StrPath.c_str(), PtrDat.get(), Case.BlnGenerated ? PtrDatSecond.get() : nullptr, nullptr),
              SUCCESS);
    const std::string StrText = ReadFile(StrPath);
    std::string DyaStrLoaded[2];
    for (const bool BlnPiped : {false, true}) {
      Data* PtrDatExpected = nullptr;
      Data* PtrDatGenerated = nullptr;
      int IntReturn = OPEN_FAILED;
      {
        // The writer lives only in this inner block, so it is gone before the results are looked
        // at and before the pipe is used for the next load. For the regular file there is none.
        std::unique_ptr<testfiles::TPipeWriter> PtrWriter(BlnPiped ? new testfiles::TPipeWriter(StrPipe, StrText) : nullptr);
        IntReturn = Tools.LoadDataSets((BlnPiped ? StrPipe : StrPath).c_str(), &PtrDatExpected, &PtrDatGenerated, nullptr);
      }
      const std::unique_ptr<Data> DatExpected(PtrDatExpected);
      const std::unique_ptr<Data> DatGenerated(PtrDatGenerated);
      EXPECT_EQ(IntReturn, SUCCESS);
      std::string& StrLoaded = DyaStrLoaded[BlnPiped];
      // The shape is part of the comparison, so a data set that grew in steps must end with the
      // capacity of the header and not with the size of its last step.
      StrLoaded = ShapeOf(PtrDatExpected) + "; " + ShapeOf(PtrDatGenerated);
      for (const std::string& StrRow : RowsOf(PtrDatExpected)) StrLoaded += "; " + StrRow;
      for (const std::string& StrRow : RowsOf(PtrDatGenerated)) StrLoaded += "; " + StrRow;
    }
    EXPECT_EQ(DyaStrLoaded[1], DyaStrLoaded[0]);
    // A file with a generated half is refused by LoadRows, so such cases end here.
    if (Case.BlnGenerated) continue;
    // Starts with no slot at all. The planner sets a target but no slots, and the rows then go
    // into slots in file order, the target growing as they come.
    TWrittenRows Rows(0, Case.NdxInputs, Case.NdxOutputs, Case.BlnLabelled);
    {
      testfiles::TPipeWriter Writer(StrPipe, StrText);
      ASSERT_EQ(namedloads::LoadRows(StrPipe.c_str(),
                                      [](void* PtrContext, TRowSelection* PtrSelection) {
                                        PtrSelection->MbrPtrWrtTarget = static_cast<TWrittenRows*>(PtrContext);
                                      },
                                      &Rows),
                SUCCESS);
    }
    EXPECT_EQ(Rows.Slots(), Case.NdxRows);
    ASSERT_EQ(namedloads::SaveWrittenRows(PathOf("written.dat").c_str(), &Rows), SUCCESS);
    // The text was made by the writer, so its numbers and lists are already in the written form
    // and saving must give back exactly the same bytes.
    EXPECT_TRUE(ReadFile(PathOf("written.dat")) == StrText);
  }

  // From a regular file such headers are refused at once, since the file's size shows that the
  // rows cannot fit. From a pipe the size is unknown, and the promise may only be found broken
  // where the rows end. Until then memory must follow the rows read: 2 of 2000000000 rows leave a
  // capacity of 64, and a row that was never completed leaves 0.
  const struct {
    std::string StrText;
    const char* StrMessage;
    const char* StrShape;  // of the expected data set left in the place
  } Lies[] = {
      {DataSetFile("[Rows = 2000000000][Inputs = 2][ExpectedOutputs = Labels]", "1 2 [a]\n3 4 [b]\n"),
       "Token (number) expected", "64/2 2x0 labelled"},
      {DataSetFile("[Rows = 3][Inputs = 2000000000]", "1 2 3\n"), "Token (number) expected", "0/0 2000000000x0"},
      {DataSetFile("[Rows = 2000000000][ExpectedOutputs = 2000000000]", "1 2 3"), "Token (number) expected",
       "0/0 0x2000000000"},
  };
  for (const auto& Lie : Lies) {
    SCOPED_TRACE(Lie.StrText);
    Data* PtrDatExpected = nullptr;
    Data* PtrDatGenerated = nullptr;
    std::string StrMessage = "none";
    try {
      // The writer stands inside the try block, so it is destroyed while the exception is on its
      // way out, before the next case uses the pipe.
      testfiles::TPipeWriter Writer(StrPipe, Lie.StrText);
      Tools.LoadDataSets(StrPipe.c_str(), &PtrDatExpected, &PtrDatGenerated, nullptr);
    } catch (const FileTools::Error& Err) {
      StrMessage = Err.message;
    }
    EXPECT_EQ(StrMessage, Lie.StrMessage);
    EXPECT_EQ(ShapeOf(PtrDatExpected), Lie.StrShape);
    // The places hold data sets even though the load threw, and the caller has to delete them.
    delete PtrDatExpected;
    delete PtrDatGenerated;
  }
}

// ---- the probe

TEST_F(FilerTest, ProbeGivesItsFiveReplies) {
  const std::unique_ptr<Data> DatPlain = MakeData(100, 4, 2, false, 1.0);
  const std::unique_ptr<Data> DatLabelled = MakeData(3, 4, 0, true, 1.0);
  const std::string StrPlain = PathOf("plain.dat");
  const std::string StrLabelled = PathOf("labelled.dat");
  ASSERT_EQ(Tools.SaveDataSet(StrPlain.c_str(), DatPlain.get(), nullptr, nullptr), SUCCESS);
  ASSERT_EQ(Tools.SaveDataSet(StrLabelled.c_str(), DatLabelled.get(), nullptr, nullptr), SUCCESS);
  // The probe reads up to the end of the header and no further: "broken [" after [Data] does no
  // harm, and a missing row count is told as -1. Expected labels show as :actual-outputs -1. A
  // header with an unknown entry is a reply, but a value that is no valid count, such as "x" or
  // -1, is an exception, and so is a text that does not begin with a tag.
  const struct {
    std::string StrPath;
    const char* StrReply;
  } Cases[] = {
      {StrPlain, "(data :rows 100 :inputs 4 :actual-outputs 2 :calc-outputs 0 :errors 0)"},
      {StrLabelled, "(data :rows 3 :inputs 4 :actual-outputs -1 :calc-outputs 0 :errors 0)"},
      {WriteFile("lower.dat", "/* c */ [dataset] [inputs = 2] [Data] broken ["),
       "(data :rows -1 :inputs 2 :actual-outputs 0 :calc-outputs 0 :errors 0)"},
      {WriteFile("net.dat", "[FormatVersion = 1.0] [Network] [Layers = 3]"), "network"},
      {WriteFile("marked.dat", "\xEF\xBB\xBF[Network]"), "network"},  // a byte order mark first
      {WriteFile("model.dat", "[Model]"), "(error :type unknown-header :header Model)"},
      {WriteFile("columns.dat", "[DataSet] [Columns = 3] [Data]"), "(error :type bad-header)"},
      {PathOf("missing.dat"), "(error :type file-read-error)"},
      {WriteFile("empty.dat", ""), "thrown: start of block expected"},
      {WriteFile("word.dat", "DataSet"), "thrown: start of block expected"},
      {WriteFile("rows.dat", "[DataSet] [Rows = x]"), "thrown: integer-expected"},
      {WriteFile("negative.dat", "[DataSet] [Error = -1]"), "thrown: No labels in inputs"},
  };
  for (const auto& Case : Cases) EXPECT_EQ(Probe(Case.StrPath), Case.StrReply) << Case.StrPath;
}

// ---- chunks

TEST_F(FilerTest, ChunksWalkExactlyTheRowsOfTheWholeFile) {
  // In the second case the rows hold label lists and no number, so the chunk reader cannot count
  // rows by their numbers. The last two have a generated half, with a list in front of its numbers
  // in the row.
  const struct {
    int NdxInputs, NdxExpected, NdxGenerated, NdxErrors;
    bool BlnExpectedLabels, BlnGeneratedLabels, BlnGenerated;
  } Cases[] = {
      {3, 2, 0, 0, false, false, false},
      {0, 0, 0, 0, true, false, false},  // labels and no inputs: the rows are still read
      {2, 0, 2, 1, true, false, true},
      {1, 0, 0, 1, true, true, true},
  };
  for (const auto& Case : Cases) {
    const std::unique_ptr<Data> DatExpected =
        MakeData(10, Case.NdxInputs, Case.NdxExpected, Case.BlnExpectedLabels, 2.5);
    const std::unique_ptr<Data> DatGenerated =
        Case.BlnGenerated ? MakeData(10, Case.NdxGenerated, Case.NdxErrors, Case.BlnGeneratedLabels, 7.0)
                          : nullptr;
    const std::string StrPath = PathOf("chunks.dat");
    ASSERT_EQ(Tools.SaveDataSet(StrPath.c_str(), DatExpected.get(), DatGenerated.get(), nullptr), SUCCESS);
    // Chunks of 1 stop after each row, chunks of 3 give 3, 3, 3 and 1, and a chunk of 10 takes the
    // file in one call. The rows must be the same, so the offset left by one call has to be a
    // place where the next can begin.
    for (const int NdxChunk : {1, 3, 10}) {
      std::vector<std::string> DyaExpected;
      std::vector<std::string> DyaGenerated;
      Walk(Tools, StrPath, 10, NdxChunk, &DyaExpected, &DyaGenerated);
      EXPECT_EQ(DyaExpected, RowsOf(DatExpected.get())) << NdxChunk;
      EXPECT_EQ(DyaGenerated, RowsOf(DatGenerated.get())) << NdxChunk;
    }
  }
}

TEST_F(FilerTest, ChunkReadersKeepToTheirContract) {
  const std::string StrPath =
      WriteFile("four.dat", DataSetFile("[Rows = 4][Inputs = 1][ExpectedOutputs = 1][GeneratedOutputs = 1]",
                                        "1 10 100\n2 20 200\n3 30 300\n4 40 400\n"));
  // Handed to the calls by pointer and changed by them: after the first two rows it makes the next
  // call begin at the third.
  int NdxOffset = 0;
  const int NdxTwo = 2;
  for (const char* StrRows : {"1 | 10|2 | 20", "3 | 30|4 | 40"}) {
    Data* PtrDatExpected = nullptr;
    // The file has a generated half, which this call reads past and does not return. Unlike
    // LoadDataSet it still gives SUCCESS.
    ASSERT_EQ(Tools.LoadDataSetChunk(StrPath.c_str(), &NdxOffset, &NdxTwo, &PtrDatExpected), SUCCESS);
    const std::unique_ptr<Data> DatExpected(PtrDatExpected);
    const std::vector<std::string> DyaRows = RowsOf(DatExpected.get());
    ASSERT_EQ(DyaRows.size(), 2u);
    EXPECT_EQ(DyaRows[0] + "|" + DyaRows[1], StrRows);
  }
  // Past the last row the data block's end tag is met.
  Data* PtrDatExpected = nullptr;
  Data* PtrDatGenerated = nullptr;
  const int NdxOne = 1;
  // The offset stands behind the fourth and last row by now, so asking for one more row is an
  // error and not an empty result. A caller has to stop by the row count of the header.
  EXPECT_THROW(Tools.LoadDataSetsChunk(StrPath.c_str(), &NdxOffset, &NdxOne, &PtrDatExpected, &PtrDatGenerated),
               FileTools::Error);
  delete PtrDatExpected;
  delete PtrDatGenerated;
  // A missing file leaves the places alone; a header without rows stops.
  PtrDatExpected = reinterpret_cast<Data*>(&NdxOffset);
  EXPECT_EQ(Tools.LoadDataSetChunk(PathOf("missing.dat").c_str(), &NdxOffset, &NdxOne, &PtrDatExpected),
            OPEN_FAILED);
  // The same use of an address as a mark as above: an unopened file must not change the place.
  EXPECT_EQ(PtrDatExpected, reinterpret_cast<Data*>(&NdxOffset));
  const std::string StrNoRows = WriteFile("norows.dat", DataSetFile("[Inputs = 1]", "1\n"));
  // The offset is set back because it belonged to the other file; offsets count from the data
  // block of the file they came from.
  NdxOffset = 0;
  try {
    Tools.LoadDataSetChunk(StrNoRows.c_str(), &NdxOffset, &NdxOne, &PtrDatExpected);
    // Reached only if the call returned, so that a missing exception counts as a failure instead
    // of passing unnoticed.
    ADD_FAILURE() << "a header without rows was accepted";
  } catch (const FileTools::Error& Err) {
    EXPECT_STREQ(Err.message, "[Rows = <integer>] expected");
  }
}

// More rows than follow the offset: the reading stops where the rows run
// out, at the data block's end tag, with the rows read in the places and a
// detail that tells the rows asked for and the rows there were; nothing is
// sized from the count asked for.
TEST_F(FilerTest, AChunkOfMoreRowsThanFollowStopsWhereTheyRunOut) {
  const std::string StrPath =
      WriteFile("four.dat", DataSetFile("[Rows = 4][Inputs = 1][ExpectedOutputs = 1][GeneratedOutputs = 1]",
                                        "1 10 100\n2 20 200\n3 30 300\n4 40 400\n"));
  const struct {
    int NdxOffset;
    int NdxAsked;
    const char* StrError;
    int NdxRead;
  } Cases[] = {
      // Offset 18 is the line end before row 3, 27 before row 4, 36 after it.
      {18, 3, "10:1: Token (number) expected / 3 rows were asked for from offset 18 of the data block, which ends "
              "after 2 whole rows from there", 2},
      {0, 2000000000, "10:1: Token (number) expected / 2000000000 rows were asked for from offset 0 of the data "
                      "block, which ends after 4 whole rows from there", 4},
      {27, 2, "10:1: Token (number) expected / 2 rows were asked for from offset 27 of the data block, which ends "
              "after 1 whole row from there", 1},
      {36, 1, "10:1: Token (number) expected / 1 row was asked for from offset 36 of the data block, which ends "
              "after 0 whole rows from there", 0},
  };
  for (const auto& Case : Cases) {
    // A copy, so that the offset after the call can be compared with the one in the table.
    int NdxOffset = Case.NdxOffset;
    Data* PtrDatExpected = nullptr;
    Data* PtrDatGenerated = nullptr;
    try {
      Tools.LoadDataSetsChunk(StrPath.c_str(), &NdxOffset, &Case.NdxAsked, &PtrDatExpected, &PtrDatGenerated);
      ADD_FAILURE() << Case.NdxAsked << " rows were read";
    } catch (const FileTools::Error& Err) {
      EXPECT_EQ(ErrorText(Err), Case.StrError);
    }
    const std::unique_ptr<Data> DatExpected(PtrDatExpected);
    const std::unique_ptr<Data> DatGenerated(PtrDatGenerated);
    // Both halves must be there even in the last case, where no row could be read: the places hold
    // data sets with 0 rows and not null.
    ASSERT_NE(DatExpected, nullptr);
    ASSERT_NE(DatGenerated, nullptr);
    EXPECT_EQ(DatExpected->MbrNdxDataRows, Case.NdxRead);
    EXPECT_EQ(DatGenerated->MbrNdxDataRows, Case.NdxRead);
    // A failed chunk leaves the offset where it was, so the caller can ask again from the same
    // place with a smaller count.
    EXPECT_EQ(NdxOffset, Case.NdxOffset);
  }
}

}  // namespace
