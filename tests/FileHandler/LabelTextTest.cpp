// A row's label list between the reader and where it goes: merged as
// TLabelList::AddLabel merges it, and as text exactly what the writer writes
// for that list, with or without the value texts as read.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Working/DataObject/Data.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/FileHandler/LabelText.h"

namespace {

struct TLabelCase {
  const char* StrName;
  double DblValue;
  const char* StrValueText;  // as read ("" for a bare name)
};

TEST(LabelTextTest, ListsMergeAsTLabelListAndReadAsTheWriterWritesThem) {
  std::vector<std::vector<TLabelCase>> DyaCases = {
      {},
      {{"a", 1.0, ""}},
      {{"a", 0.5, "0.5"}, {"b", 1.0, "1"}, {"c", 1.0, "1.000000000"}},
      {{"cls_2", 1.0, ""}, {"w", 0.513030659, "0.513030659"}},
      // Repeated names add up in the place of the first, and their text is
      // the sum's.
      {{"a", 0.25, "0.250000000"}, {"b", 2.0, "2"}, {"a", 0.75, "0.750000000"}, {"a", -1.0, "-1"}},
      {{"z", -0.0, "-0"}, {"y", -0.0, "-0.000000000"}, {"x", 1e300, "1e300"}, {"v", 123456.123456789, "123456.123456789"}},
      {{"big", 1234567.123456789, "1234567.123456789"}, {"tiny", 4e-10, "0.0000000004"}, {"t", 0.5, "0.50"}},
  };
  // Long lists, whose names are found by hash: names that differ only in
  // case or length, each repeated later in a different order, and lists
  // that cross into the hashed lookup at every length near where it begins.
  std::vector<std::string> DyaStrNames;
  for (int Ndx = 0; Ndx < 3000; ++Ndx) DyaStrNames.push_back((Ndx % 2 ? "L" : "l") + std::to_string(Ndx / 2));
  for (const std::size_t NdxNames : {15, 16, 17, 18, 33, 64, 65, 3000}) {
    std::vector<TLabelCase> DyaLabels;
    for (std::size_t Ndx = 0; Ndx < NdxNames; ++Ndx) DyaLabels.push_back({DyaStrNames[Ndx].c_str(), 1.0, ""});
    for (std::size_t Ndx = NdxNames; Ndx-- > 0;) {
      if (Ndx % 3 == 0) DyaLabels.push_back({DyaStrNames[(Ndx * 7) % NdxNames].c_str(), 0.5, "0.5"});
    }
    DyaCases.push_back(DyaLabels);
  }
  FileTools Tools;
  FileHandler::TLabelsRead Labels;
  for (const std::vector<TLabelCase>& DyaLabels : DyaCases) {
    SCOPED_TRACE(std::to_string(DyaLabels.size()) + " labels");
    Labels.Clear();
    TLabelList Expected;
    for (const TLabelCase& Label : DyaLabels) {
      Labels.Add(Label.StrName, Label.DblValue, Label.StrValueText);
      Expected.AddLabel(Label.StrName, Label.DblValue);
    }
    TLabelList Assigned("stale", 3.0);
    Labels.AssignTo(&Assigned);
    ASSERT_EQ(Assigned.MbrNdxLabels, Expected.MbrNdxLabels);
    for (int Ndx = 0; Ndx < Expected.MbrNdxLabels; ++Ndx) {
      EXPECT_STREQ(Assigned.MbrDyaLabels[Ndx].MbrStrName, Expected.MbrDyaLabels[Ndx].MbrStrName);
      EXPECT_EQ(Assigned.MbrDyaLabels[Ndx].MbrDblValue, Expected.MbrDyaLabels[Ndx].MbrDblValue);
    }
    std::ostringstream Written;
    Tools.WriteLabelList(Written, &Expected);
    std::string StrText = "kept ";
    Labels.AppendText(&StrText);
    EXPECT_EQ(StrText, "kept " + Written.str());
  }
}

TEST(LabelTextTest, TheWritersTextOfAValueIsKnownByItsForm) {
  const std::pair<const char*, bool> DyaCases[] = {
      {"0.123456789", true},   {"-0.000000000", true}, {"999999.999999999", true}, {"12.000000000", true},
      {"1234567.000000000", false},  // seven digits: more than 15 significant digits may not come back
      {"0.12345678", false},   {"0.1234567890", false}, {"00.123456789", false}, {"+0.123456789", false},
      {".123456789", false},   {"1.23456789e0", false}, {"", false},            {"-", false},
  };
  for (const auto& [StrText, BlnFixed9] : DyaCases) EXPECT_EQ(FileHandler::IsFixed9Text(StrText), BlnFixed9) << StrText;
}

}  // namespace
