// Files that the fuzz targets found mishandled, kept as regression cases.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "Working/DataObject/Data.h"
#include "Working/FileHandler/FileTools.h"

namespace {

class FuzzFindingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = std::filesystem::temp_directory_path() / ("blendrows_findings_" + std::to_string(getpid()));
    std::filesystem::create_directories(Dir);
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }

  std::string Write(const std::string& StrName, const std::string& StrText) const {
    const std::string StrPath = (Dir / StrName).string();
    std::ofstream Out(StrPath, std::ios::binary | std::ios::trunc);
    Out << StrText;
    return StrPath;
  }

  static std::string Read(const std::string& StrPath) {
    std::ifstream In(StrPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
  }

  std::filesystem::path Dir;
  FileTools Tools;
};

// The first label of a row's list named "~a" is written as "[~a ", which
// looks like an end tag "[~"; where the writer puts the list in front of more
// numbers of the row, the reader took it for one and refused its own file.
TEST_F(FuzzFindingsTest, AListWhoseFirstNameBeginsWithATildeReadsBackInPlace) {
  const struct {
    const char* StrHeader;
    const char* StrRow;
  } Cases[] = {
      {"[Inputs = 1][ExpectedOutputs = Labels][GeneratedOutputs = 1]", "0.5 1 [~a b=0.5]"},
      {"[Inputs = 1][ExpectedOutputs = 1][GeneratedOutputs = Labels][Error = 1]", "0.5 1 -2 [~a]"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.StrHeader);
    const std::string StrPath = Write("tilde.dat", std::string("[DataSet][Rows = 1]") + Case.StrHeader +
                                                      "[Data]\n" + Case.StrRow + "\n[~Data][~DataSet]\n");
    Data* PtrDatExpected = nullptr;
    Data* PtrDatGenerated = nullptr;
    ASSERT_EQ(Tools.LoadDataSets(StrPath.c_str(), &PtrDatExpected, &PtrDatGenerated, nullptr), SUCCESS);
    std::unique_ptr<Data> Expected(PtrDatExpected);
    std::unique_ptr<Data> Generated(PtrDatGenerated);
    const std::string StrSaved = (Dir / "saved.dat").string();
    ASSERT_EQ(Tools.SaveDataSet(StrSaved.c_str(), Expected.get(), Generated.get(), nullptr), SUCCESS);

    Data* PtrDatExpectedBack = nullptr;
    Data* PtrDatGeneratedBack = nullptr;
    try {
      ASSERT_EQ(Tools.LoadDataSets(StrSaved.c_str(), &PtrDatExpectedBack, &PtrDatGeneratedBack, nullptr), SUCCESS);
    } catch (const FileTools::Error& Err) {
      FAIL() << Err.line << ":" << Err.column << ": " << Err.message;
    }
    std::unique_ptr<Data> ExpectedBack(PtrDatExpectedBack);
    std::unique_ptr<Data> GeneratedBack(PtrDatGeneratedBack);
    Data* PtrDatLabelled = Expected->MbrBlnLabelled ? ExpectedBack.get() : GeneratedBack.get();
    TLabelList* PtrLabels = nullptr;
    PtrDatLabelled->GetLabels(0, &PtrLabels);
    ASSERT_GE(PtrLabels->MbrNdxLabels, 1);
    EXPECT_STREQ(PtrLabels->MbrDyaLabels[0].MbrStrName, "~a");
    // Everything else came back too: saved again, the file is the same.
    const std::string StrAgain = (Dir / "again.dat").string();
    ASSERT_EQ(Tools.SaveDataSet(StrAgain.c_str(), ExpectedBack.get(), GeneratedBack.get(), nullptr), SUCCESS);
    EXPECT_EQ(Read(StrAgain), Read(StrSaved));
  }
}

}  // namespace
