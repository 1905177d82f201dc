#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Working/DataObject/Data.h"

namespace {

using Labels = std::vector<std::pair<std::string, double>>;

// The list as (name, value) pairs, in list order.
Labels Contents(const TLabelList& LstLabels) {
  Labels DyaContents;
  for (int Ndx = 0; Ndx < LstLabels.MbrNdxLabels; ++Ndx) {
    DyaContents.emplace_back(LstLabels.MbrDyaLabels[Ndx].MbrStrName, LstLabels.MbrDyaLabels[Ndx].MbrDblValue);
  }
  return DyaContents;
}

TEST(LabelListTest, NewListIsEmpty) {
  const TLabelList LstEmpty;
  EXPECT_EQ(LstEmpty.MbrNdxLabels, 0);
  EXPECT_EQ(LstEmpty.MbrDyaLabels, nullptr);
}

TEST(LabelListTest, AddLabelAppendsNewNamesAndSumsKnownOnes) {
  TLabelList LstLabels;
  LstLabels.AddLabel("b", 1.0);
  LstLabels.AddLabel("a", 0.25);
  LstLabels.AddLabel("b", 0.5);   // known name: value added, order kept
  LstLabels.AddLabel("A", 2.0);   // letter case makes a different name
  LstLabels.AddLabel("zero", 0.0);
  LstLabels.AddLabel("a", -1.0);  // a negative value lowers it
  EXPECT_EQ(Contents(LstLabels), (Labels{{"b", 1.5}, {"a", -0.75}, {"A", 2.0}, {"zero", 0.0}}));
}

TEST(LabelListTest, AddLabelCopiesTheNameAndKeepsExistingNameTexts) {
  TLabelList LstLabels;
  char StrName[] = "first";
  LstLabels.AddLabel(StrName, 1.0);
  const char* StrStored = LstLabels.MbrDyaLabels[0].MbrStrName;
  EXPECT_NE(StrStored, StrName);
  StrName[0] = 'X';
  LstLabels.AddLabel("second", 1.0);
  // The old label's text was handed over to the new array, not copied.
  EXPECT_EQ(LstLabels.MbrDyaLabels[0].MbrStrName, StrStored);
  EXPECT_EQ(Contents(LstLabels), (Labels{{"first", 1.0}, {"second", 1.0}}));
}

TEST(LabelListTest, NullNamesAreIgnored) {
  TLabelList LstLabels;
  LstLabels.AddLabel(nullptr, 1.0);
  EXPECT_EQ(LstLabels.MbrNdxLabels, 0);
  const TLabelList LstFromNull(nullptr, 2.0);
  EXPECT_EQ(LstFromNull.MbrNdxLabels, 0);
}

TEST(LabelListTest, ListFromANameHoldsOneCopiedLabel) {
  const char StrName[] = "class-1";
  const TLabelList LstOne(StrName, 0.5);
  EXPECT_EQ(Contents(LstOne), (Labels{{"class-1", 0.5}}));
  EXPECT_NE(LstOne.MbrDyaLabels[0].MbrStrName, StrName);
  EXPECT_EQ(std::strlen(LstOne.MbrDyaLabels[0].MbrStrName), std::strlen(StrName));
}

TEST(LabelListTest, CopiesShareNothing) {
  auto PtrOriginal = std::make_unique<TLabelList>("a", 1.0);
  PtrOriginal->AddLabel("b", 2.0);

  TLabelList LstCopied(*PtrOriginal);
  TLabelList LstAssigned("old", 9.0);
  LstAssigned = *PtrOriginal;
  EXPECT_NE(LstCopied.MbrDyaLabels[0].MbrStrName, PtrOriginal->MbrDyaLabels[0].MbrStrName);
  EXPECT_NE(LstAssigned.MbrDyaLabels[0].MbrStrName, PtrOriginal->MbrDyaLabels[0].MbrStrName);

  PtrOriginal->AddLabel("a", 10.0);
  PtrOriginal->AddLabel("c", 3.0);
  LstCopied.AddLabel("b", 100.0);
  EXPECT_EQ(Contents(*PtrOriginal), (Labels{{"a", 11.0}, {"b", 2.0}, {"c", 3.0}}));
  EXPECT_EQ(Contents(LstCopied), (Labels{{"a", 1.0}, {"b", 102.0}}));

  PtrOriginal.reset();
  EXPECT_EQ(Contents(LstAssigned), (Labels{{"a", 1.0}, {"b", 2.0}}));
}

TEST(LabelListTest, AssignmentToItselfAndFromEmpty) {
  TLabelList LstLabels("a", 1.0);
  LstLabels.AddLabel("b", 2.0);
  TLabelList& LstSame = LstLabels;
  LstLabels = LstSame;
  EXPECT_EQ(Contents(LstLabels), (Labels{{"a", 1.0}, {"b", 2.0}}));

  LstLabels = TLabelList();
  EXPECT_EQ(LstLabels.MbrNdxLabels, 0);
  EXPECT_EQ(LstLabels.MbrDyaLabels, nullptr);
}

TEST(LabelListTest, LabelCopyAndAssignmentCopyTheName) {
  TLabel LblFirst;
  EXPECT_EQ(LblFirst.MbrStrName, nullptr);
  TLabelList LstSource("name", 4.0);
  LblFirst = LstSource.MbrDyaLabels[0];
  const TLabel LblSecond(LblFirst);
  LstSource.AddLabel("name", 1.0);
  EXPECT_STREQ(LblFirst.MbrStrName, "name");
  EXPECT_NE(LblFirst.MbrStrName, LstSource.MbrDyaLabels[0].MbrStrName);
  EXPECT_EQ(LblFirst.MbrDblValue, 4.0);
  EXPECT_STREQ(LblSecond.MbrStrName, "name");
  EXPECT_NE(LblSecond.MbrStrName, LblFirst.MbrStrName);
  TLabel& LblSame = LblFirst;
  LblFirst = LblSame;
  EXPECT_STREQ(LblFirst.MbrStrName, "name");
}

}  // namespace

// Long lists, past the length where names are found through an index: the
// labels are the ones a search of every earlier name would give, also for a
// list that was copied, assigned, exchanged or moved between rows in the
// middle of being built, and for names that differ only in case or length.
TEST(LabelListTest, LongListsMergeAsShortOnesDo) {
  // The reference: a search of every earlier name.
  auto Add = [](Labels& DyaExpected, const std::string& StrName, double DblValue) {
    for (auto& [StrHeld, DblHeld] : DyaExpected) {
      if (StrHeld == StrName) {
        DblHeld += DblValue;
        return;
      }
    }
    DyaExpected.emplace_back(StrName, DblValue);
  };
  auto NameOf = [](int Ndx) { return std::string(Ndx % 2 ? "N" : "n") + std::to_string(Ndx % 700); };
  // What happens to the list halfway: nothing, a copy taken over, an
  // assignment, an exchange with an empty list and back, a move between rows.
  for (int NdxTwist = 0; NdxTwist < 5; ++NdxTwist) {
    SCOPED_TRACE(NdxTwist);
    TLabelList LstLabels;
    Labels DyaExpected;
    Data DatTable(2, 0, 0, true);
    for (int Ndx = 0; Ndx < 2000; ++Ndx) {
      if (Ndx == 1000) {
        if (NdxTwist == 1) {
          TLabelList LstCopy(LstLabels);
          LstLabels.Swap(LstCopy);
        } else if (NdxTwist == 2) {
          TLabelList LstOther("x", 1.0);
          LstOther = LstLabels;
          LstLabels = LstOther;
        } else if (NdxTwist == 3) {
          TLabelList LstEmpty;
          LstLabels.Swap(LstEmpty);
          EXPECT_EQ(LstLabels.MbrNdxLabels, 0);
          LstLabels.AddLabel("lost", 1.0);
          LstLabels.Swap(LstEmpty);
        } else if (NdxTwist == 4) {
          DatTable.SetLabels(1, &LstLabels);
          const int DyaNdxSwap[] = {1, 0};
          DatTable.PermuteRows(DyaNdxSwap);
          for (int NdxMore = 1000; NdxMore < 2000; ++NdxMore) {
            DatTable.AppendLabel(0, 0.5, NameOf(NdxMore * 7).c_str());
            Add(DyaExpected, NameOf(NdxMore * 7), 0.5);
          }
          EXPECT_EQ(Contents(DatTable.MbrDyaLabelLists[0]), DyaExpected);
          break;
        }
      }
      LstLabels.AddLabel(NameOf(Ndx * 7).c_str(), 0.5);
      Add(DyaExpected, NameOf(Ndx * 7), 0.5);
    }
    if (NdxTwist != 4) {
      EXPECT_EQ(Contents(LstLabels), DyaExpected);
    }
  }
}
