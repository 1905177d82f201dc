// Numbers read and written by the library under a locale that a caller set
// for the process, one with a decimal comma: every path reads and writes
// them exactly as under the "C" locale (the general scan too, which reads
// the forms the fast ways leave to the C library).

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Working/DataObject/Data.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/KQmessage/KQML.h"
#include "tests/TestFiles.h"
#include "Working/FileHandler/WrittenNumbers.h"

namespace {

// Sets the first of the locales that exists and writes numbers with a
// decimal comma, for as long as the object lives; then the locale before.
class TCommaLocale {
 public:
  TCommaLocale() : MbrStrBefore(std::setlocale(LC_ALL, nullptr)) {
    for (const char* StrName : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8"}) {
      if (std::setlocale(LC_ALL, StrName) != nullptr && std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
        MbrBlnSet = true;
        return;
      }
    }
    std::setlocale(LC_ALL, MbrStrBefore.c_str());
  }
  ~TCommaLocale() { std::setlocale(LC_ALL, MbrStrBefore.c_str()); }
  TCommaLocale(const TCommaLocale&) = delete;
  TCommaLocale& operator=(const TCommaLocale&) = delete;
  bool Set() const { return MbrBlnSet; }

 private:
  std::string MbrStrBefore;
  bool MbrBlnSet = false;
};

TEST(NumberLocaleTest, NumbersReadAndWriteAsInTheCLocaleWhateverTheCallersLocale) {
  const TCommaLocale Locale;
  if (!Locale.Set()) GTEST_SKIP() << "no locale with a decimal comma is installed (.ci/run makes de_DE.UTF-8)";
  FileTools Tools;
  std::istringstream In("");
  // Texts that the fast ways leave to the general scan, and what they read as.
  const struct {
    const char* StrText;
    double DblValue;
    bool BlnWhole;  // the text is all number, as the whole-text readers need
  } Cases[] = {
      {"1.5", 1.5, true},        {"+1.5", 1.5, true},         {"0x1.8p1", 3.0, true},
      {"1.25abc", 1.25, false},  {"-.5E+1", -5.0, true},      {"1.000000000000000001", 1.0, true},
      {"2,5", 2.0, false},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.StrText);
    EXPECT_EQ(Tools.ParseNumber(In, Case.StrText), Case.DblValue);
    double DblValue = -7.0;
    EXPECT_EQ(TWrittenNumbers::Parse(Case.StrText, static_cast<int>(std::strlen(Case.StrText)), &DblValue),
              Case.BlnWhole);
    if (Case.BlnWhole) {
      EXPECT_EQ(DblValue, Case.DblValue);
    }
    EXPECT_EQ(TKQstructure::AsNumber(Case.StrText), Case.DblValue);
  }

  // A file with such values, and a label value, loads and saves as under "C".
  testfiles::TScratch Scratch;
  const std::string StrPath = Scratch.Write(
      "comma.dat",
      "[DataSet]\n[Rows = 1]\n[Inputs = 3]\n[ExpectedOutputs = Labels]\n[Data]\n+1.5 0x1.8p1 1.25abc [a=+0.5 b=0x1p-2]\n"
      "[~Data]\n[~DataSet]\n");
  Data* PtrDatLoaded = nullptr;
  ASSERT_EQ(Tools.LoadDataSet(StrPath.c_str(), &PtrDatLoaded), SUCCESS);
  const std::unique_ptr<Data> PtrDat(PtrDatLoaded);
  EXPECT_EQ(std::vector<double>(PtrDat->MbrDyaRtpInputs[0], PtrDat->MbrDyaRtpInputs[0] + 3),
            (std::vector<double>{1.5, 3.0, 1.25}));
  ASSERT_EQ(Tools.SaveDataSet(Scratch.PathOf("out.dat").c_str(), PtrDat.get(), nullptr, nullptr), SUCCESS);
  EXPECT_NE(testfiles::ReadFile(Scratch.PathOf("out.dat")).find("\n1.5 3 1.25   [a=0.500000000 b=0.250000000 ] \n"),
            std::string::npos);
  char DyaChrText[TWrittenNumbers::NDX_NUMBER_TEXT];
  DyaChrText[TWrittenNumbers::Format(-0.125, DyaChrText)] = '\0';
  EXPECT_STREQ(DyaChrText, "-0.125");
}

}  // namespace
