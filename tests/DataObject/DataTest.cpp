/*
 * Exercises a fixed-capacity table of input, output and label columns whose rows form a ring:
 * appends fill the slots in turn and then overwrite the oldest row, while a separate cursor walks
 * the rows held. The helpers build rows whose values encode a tag, append them, and turn what is
 * read back into tags again, so that an expectation can name rows rather than numbers. Refused
 * calls go through one helper that compares the exception's texts, and a text snapshot taken
 * before and after shows whether the table changed. Much of the state is read and set directly
 * through public members, the cursor above all, so the tests depend on slot positions as well as
 * on the values delivered.
 */
#include "Working/DataObject/Data.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Working/KQmessage/TException.h"

namespace {

// Test rows carry a tag t: input c is 10t + c and output c is -(10t + c), so
// every value names its row and column.
std::vector<double> TaggedInputs(const Data& DatTable, int NdxTag) {
  // Tag 2 in a table of three inputs gives 20, 21, 22. Ten columns are the most that stay
  // unambiguous: column 10 of tag 1 would be 20, the same as column 0 of tag 2.
  std::vector<double> DyaValues(DatTable.MbrNdxInputs);
  for (int Ndx = 0; Ndx < DatTable.MbrNdxInputs; ++Ndx) DyaValues[Ndx] = 10.0 * NdxTag + Ndx;
  return DyaValues;
}

std::vector<double> TaggedOutputs(const Data& DatTable, int NdxTag) {
  // The sign tells outputs from inputs, so a copy from the wrong kind of column fails a
  // comparison. Tags start at 1 in these tests, since a row of tag 0 would have zero in its first
  // column, like a slot nobody wrote.
  std::vector<double> DyaValues(DatTable.MbrNdxOutputs);
  for (int Ndx = 0; Ndx < DatTable.MbrNdxOutputs; ++Ndx) DyaValues[Ndx] = -(10.0 * NdxTag + Ndx);
  return DyaValues;
}

// The two vectors are temporaries that die when the statement ends, so a table that kept the
// pointers instead of copying the values would fail the later reads.
void AppendTagged(Data& DatTable, int NdxTag, const TLabelList* PtrLabels = nullptr) {
  DatTable.AppendRow(TaggedInputs(DatTable, NdxTag).data(), TaggedOutputs(DatTable, NdxTag).data(), PtrLabels);
}

// The tag of the row in a slot, checked against every value of the slot.
int SlotTag(const Data& DatTable, int NdxSlot) {
  // Column 0 holds exactly ten times the tag, so 20.0 gives 2. The table needs at least one input
  // column for this. The checks below use EXPECT because a function that returns a value cannot
  // use gtest's ASSERT macros.
  const int NdxTag = static_cast<int>(DatTable.MbrDyaRtpInputs[NdxSlot][0] / 10.0);
  for (int Ndx = 0; Ndx < DatTable.MbrNdxInputs; ++Ndx) {
    EXPECT_EQ(DatTable.MbrDyaRtpInputs[NdxSlot][Ndx], 10.0 * NdxTag + Ndx) << "slot " << NdxSlot;
  }
  for (int Ndx = 0; Ndx < DatTable.MbrNdxOutputs; ++Ndx) {
    EXPECT_EQ(DatTable.MbrDyaRtpOutputs[NdxSlot][Ndx], -(10.0 * NdxTag + Ndx)) << "slot " << NdxSlot;
  }
  return NdxTag;
}

// Reads the whole table as its readers do: cursor on the newest row, then one
// GetNextRow per row held. Returns the tags in the order delivered.
std::vector<int> ReadRingOrder(Data& DatTable) {
  // Works only on a table with at least one input and no column selection, since it takes the tag
  // from the first input and compares full rows.
  std::vector<int> DyaTags;
  std::vector<double> DyaInputs(DatTable.MbrNdxInputs);
  std::vector<double> DyaOutputs(DatTable.MbrNdxOutputs);
  // GetNextRow steps before it reads, so starting on the newest row delivers the oldest one first.
  // With tags 4, 2, 3 in slots 0 to 2 the cursor starts at 0, visits 1, 2, 0 and yields 2, 3, 4.
  // One full round leaves it on the newest row again.
  DatTable.MbrNdxCursor = DatTable.MbrNdxLastRow;
  for (int Ndx = 0; Ndx < DatTable.MbrNdxDataRows; ++Ndx) {
    DatTable.GetNextRow(DyaInputs.data(), DyaOutputs.data(), nullptr);
    const int NdxTag = static_cast<int>(DyaInputs[0] / 10.0);
    EXPECT_EQ(DyaInputs, TaggedInputs(DatTable, NdxTag));
    EXPECT_EQ(DyaOutputs, TaggedOutputs(DatTable, NdxTag));
    DyaTags.push_back(NdxTag);
  }
  return DyaTags;
}

// std::to_string prints six decimals, which is why the expected texts read like "a=1.000000;". An
// empty list gives an empty text.
std::string LabelText(const TLabelList& LstLabels) {
  std::string StrText;
  for (int Ndx = 0; Ndx < LstLabels.MbrNdxLabels; ++Ndx) {
    StrText += LstLabels.MbrDyaLabels[Ndx].MbrStrName;
    StrText += "=" + std::to_string(LstLabels.MbrDyaLabels[Ndx].MbrDblValue) + ";";
  }
  return StrText;
}

// Everything observable about a table, to show that a refused call changed nothing.
std::string Snapshot(const Data& DatTable) {
  // The counters come first because a call can go wrong by moving them alone. The column
  // selections are not part of the text, so tests that care about them check them separately.
  std::string StrState = std::to_string(DatTable.MbrNdxDataRows) + "/" + std::to_string(DatTable.MbrNdxFirstRow) +
                         "/" + std::to_string(DatTable.MbrNdxLastRow) + "/" +
                         std::to_string(DatTable.MbrNdxCursor) + "|";
  // Runs over the whole capacity and not just the rows held, so a stray write into a slot without
  // a row shows up too.
  for (int NdxSlot = 0; NdxSlot < DatTable.MbrNdxRows; ++NdxSlot) {
    for (int Ndx = 0; Ndx < DatTable.MbrNdxInputs; ++Ndx) {
      StrState += std::to_string(DatTable.MbrDyaRtpInputs[NdxSlot][Ndx]) + ",";
    }
    for (int Ndx = 0; Ndx < DatTable.MbrNdxOutputs; ++Ndx) {
      StrState += std::to_string(DatTable.MbrDyaRtpOutputs[NdxSlot][Ndx]) + ",";
    }
    // An unlabelled table has a null array of label lists, so it must not be indexed there.
    if (DatTable.MbrBlnLabelled) StrState += LabelText(DatTable.MbrDyaLabelLists[NdxSlot]);
    StrState += "|";
  }
  return StrState;
}

// Compares the exact texts, including the location, which names the method that refused and so
// tells which check fired. An exception of another type is not caught here and fails the test
// through gtest.
void ExpectRefusal(const std::function<void()>& FnCall, const char* StrDescription, const char* StrLocation) {
  try {
    FnCall();
    ADD_FAILURE() << "nothing thrown; expected \"" << StrDescription << "\" from " << StrLocation;
  } catch (const TException& ErrCaught) {
    EXPECT_STREQ(ErrCaught.description, StrDescription);
    EXPECT_STREQ(ErrCaught.category, "Bad Parameter");
    EXPECT_STREQ(ErrCaught.location, StrLocation);
    EXPECT_EQ(ErrCaught.kqml, nullptr);
  }
}

// ---------------------------------------------------------------- construction

TEST(DataTest, NewTableIsEmptyWithZeroRowsInEverySlot) {
  // First, last and cursor are 0 in an empty table, just as they are after one append, so only
  // MbrNdxDataRows tells the two states apart.
  Data DatTable(3, 2, 1, true);
  EXPECT_EQ(DatTable.MbrNdxRows, 3);
  EXPECT_EQ(DatTable.MbrNdxInputs, 2);
  EXPECT_EQ(DatTable.MbrNdxOutputs, 1);
  EXPECT_TRUE(DatTable.MbrBlnLabelled);
  EXPECT_EQ(DatTable.MbrNdxDataRows, 0);
  EXPECT_EQ(DatTable.MbrNdxFirstRow, 0);
  EXPECT_EQ(DatTable.MbrNdxLastRow, 0);
  EXPECT_EQ(DatTable.MbrNdxCursor, 0);
  EXPECT_EQ(DatTable.MbrDyaNdxSelectedInputs, nullptr);
  EXPECT_EQ(DatTable.MbrDyaNdxSelectedOutputs, nullptr);
  EXPECT_EQ(DatTable.MbrNdxSelectedInputs, 0);
  EXPECT_EQ(DatTable.MbrNdxSelectedOutputs, 0);
  for (int NdxSlot = 0; NdxSlot < 3; ++NdxSlot) {
    // Starts at a value the table does not hold, so a getter that wrote nothing would be noticed.
    // The slots can be read although no row was appended: the getters check against the capacity,
    // not against the rows held.
    double DblValue = -1.0;
    for (int NdxColumn = 0; NdxColumn < 2; ++NdxColumn) {
      DatTable.GetInputDatum(NdxSlot, NdxColumn, &DblValue);
      EXPECT_EQ(DblValue, 0.0);
    }
    DatTable.GetOutputDatum(NdxSlot, 0, &DblValue);
    EXPECT_EQ(DblValue, 0.0);
    EXPECT_EQ(DatTable.MbrDyaLabelLists[NdxSlot].MbrNdxLabels, 0);
  }
}

TEST(DataTest, ValuesOfEachKindLieInOneBlockInSlotOrder) {
  // Row pointers lead into one block per kind, so slot 4 starts 12 values after slot 0 for the
  // three inputs and 8 values after it for the two outputs.
  const Data DatTable(5, 3, 2, false);
  for (int NdxSlot = 0; NdxSlot < 5; ++NdxSlot) {
    EXPECT_EQ(DatTable.MbrDyaRtpInputs[NdxSlot], DatTable.MbrDyaRtpInputs[0] + 3 * NdxSlot);
    EXPECT_EQ(DatTable.MbrDyaRtpOutputs[NdxSlot], DatTable.MbrDyaRtpOutputs[0] + 2 * NdxSlot);
  }
  EXPECT_EQ(DatTable.MbrDyaLabelLists, nullptr);
}

TEST(DataTest, NegativeSizesMeanNoneOfThatKind) {
  // A negative size counts as 0 and yields null row arrays instead of an error. The refused append
  // carries SetRow's location, not one of its own, and the same holds for every append to a table
  // without slots.
  Data DatNothing(-5, -2, -1, true);
  EXPECT_EQ(DatNothing.MbrNdxRows, 0);
  EXPECT_EQ(DatNothing.MbrNdxInputs, 0);
  EXPECT_EQ(DatNothing.MbrNdxOutputs, 0);
  EXPECT_EQ(DatNothing.MbrDyaRtpInputs, nullptr);
  EXPECT_EQ(DatNothing.MbrDyaRtpOutputs, nullptr);
  ExpectRefusal([&] { DatNothing.AppendRow(nullptr, nullptr, nullptr); }, "Invalid Data Row", "Data::SetRow");

  // Having no inputs does not make a table useless: its rows still carry outputs, and a null input
  // buffer is accepted for both writing and reading.
  Data DatOutputsOnly(2, -3, 1, false);
  EXPECT_EQ(DatOutputsOnly.MbrNdxInputs, 0);
  EXPECT_EQ(DatOutputsOnly.MbrDyaRtpInputs, nullptr);
  const double DblOutput = 7.0;
  DatOutputsOnly.AppendRow(nullptr, &DblOutput, nullptr);
  double DblRead = 0.0;
  DatOutputsOnly.GetNextRow(nullptr, &DblRead, nullptr);
  EXPECT_EQ(DblRead, 7.0);
}

TEST(DataTest, OversizedTableFailsWithBadAlloc) {
  // INT_MAX slots of INT_MAX values: the byte count does not fit in size_t.
  EXPECT_THROW(Data(INT_MAX, INT_MAX, 0, true), std::bad_alloc);
  // Inputs and outputs are sized separately, so each count needs its own overflow check. With
  // 8-byte doubles the product is about 3.7e19, above the 1.8e19 or so that a 64-bit size_t can
  // hold.
  EXPECT_THROW(Data(INT_MAX, 0, INT_MAX, false), std::bad_alloc);
}

TEST(DataTest, CapacityZeroTableRefusesRowsAndKeepsItsCursor) {
  // Without slots there is nothing to take a remainder by, so each operation that wraps around the
  // ring needs its own answer for zero: filling and stepping do nothing, while reading and
  // appending refuse.
  auto PtrDatTable = std::make_unique<Data>(0, 2, 1, true);
  const double DyaInputs[] = {1.0, 2.0};
  ExpectRefusal([&] { PtrDatTable->AppendRow(DyaInputs, nullptr, nullptr); }, "Invalid Data Row", "Data::SetRow");
  EXPECT_EQ(PtrDatTable->MbrNdxDataRows, 0);
  PtrDatTable->FillWithZeroRows();
  EXPECT_EQ(PtrDatTable->MbrNdxDataRows, 0);
  // Steps in both directions leave the cursor at 0 without an exception, unlike the three readers
  // below, which have no row to deliver.
  PtrDatTable->StepCursor(1);
  PtrDatTable->StepCursor(-3);
  EXPECT_EQ(PtrDatTable->MbrNdxCursor, 0);
  double DyaRead[2];
  ExpectRefusal([&] { PtrDatTable->GetNextRow(DyaRead, nullptr, nullptr); }, "Invalid Data Row", "Data::GetNextRow");
  ExpectRefusal([&] { PtrDatTable->GetPreviousRow(DyaRead, nullptr); }, "Invalid Data Row", "Data::GetPreviousRow");
  ExpectRefusal([&] { PtrDatTable->GetCurrentRow(DyaRead, nullptr, nullptr); }, "Invalid Data Row",
                "Data::GetCurrentRow");
  // Destroying the table inside the test body covers the release of a table that has no slots and
  // has refused several calls.
  PtrDatTable.reset();
}

// ------------------------------------------------------------------- the ring

TEST(DataTest, AppendFillsSlotsThenOverwritesTheOldest) {
  // Three rows fill slots 0 to 2 in order, so the slot number is the tag less one until the ring
  // wraps.
  Data DatTable(3, 2, 1, false);
  for (int NdxTag = 1; NdxTag <= 3; ++NdxTag) AppendTagged(DatTable, NdxTag);
  EXPECT_EQ(DatTable.MbrNdxDataRows, 3);
  EXPECT_EQ(DatTable.MbrNdxFirstRow, 0);
  EXPECT_EQ(DatTable.MbrNdxLastRow, 2);
  EXPECT_EQ(SlotTag(DatTable, 0), 1);
  EXPECT_EQ(SlotTag(DatTable, 2), 3);
  // Appending does not move the cursor. A reader therefore has to place it on the newest row
  // itself before it starts a pass.
  EXPECT_EQ(DatTable.MbrNdxCursor, 0);

  // The fourth row takes slot (2 + 1) % 3 = 0 and replaces tag 1. The oldest row is then in slot
  // 1, and the count stays at the capacity.
  AppendTagged(DatTable, 4);
  EXPECT_EQ(DatTable.MbrNdxDataRows, 3);
  EXPECT_EQ(DatTable.MbrNdxFirstRow, 1);
  EXPECT_EQ(DatTable.MbrNdxLastRow, 0);
  EXPECT_EQ(SlotTag(DatTable, 0), 4);
  EXPECT_EQ(DatTable.MbrNdxCursor, 0);
  EXPECT_EQ(ReadRingOrder(DatTable), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(DatTable.MbrNdxCursor, 0);
}

TEST(DataTest, LongStreamKeepsTheMostRecentRowsWithTheirLabels) {
  Data DatTable(4, 1, 1, true);
  for (int NdxTag = 1; NdxTag <= 10; ++NdxTag) {
    const TLabelList LstLabels(("row" + std::to_string(NdxTag)).c_str(), NdxTag);
    AppendTagged(DatTable, NdxTag, &LstLabels);
    // Row t lands in slot (t - 1) % 4. Once the table is full, the oldest row is in the slot after
    // the newest: for t = 10 that is slot 2, with the newest in slot 1.
    EXPECT_EQ(DatTable.MbrNdxLastRow, (NdxTag - 1) % 4);
    EXPECT_EQ(DatTable.MbrNdxFirstRow, NdxTag <= 4 ? 0 : NdxTag % 4);
  }
  EXPECT_EQ(ReadRingOrder(DatTable), (std::vector<int>{7, 8, 9, 10}));
  TLabelList* PtrLabels = nullptr;
  // Slot 2 is the oldest here and has been written twice before row 7 reached it, or rather by
  // rows 3 and 7 in turn, so the text also shows that the label of row 3 is gone.
  DatTable.GetLabels(DatTable.MbrNdxFirstRow, &PtrLabels);
  EXPECT_EQ(LabelText(*PtrLabels), "row7=7.000000;");
}

TEST(DataTest, AppendAndSetRowCopyWhatIsGiven) {
  Data DatTable(3, 2, 1, true);
  const TLabelList LstLabels("x", 1.0);
  AppendTagged(DatTable, 1, &LstLabels);
  // No buffers: the values stay; no list: the slot's labels become empty.
  DatTable.SetRow(0, nullptr, nullptr, nullptr);
  EXPECT_EQ(SlotTag(DatTable, 0), 1);
  EXPECT_EQ(DatTable.MbrDyaLabelLists[0].MbrNdxLabels, 0);

  // Writing past the newest row counts no row and moves no cursor; the next
  // append overwrites it.
  DatTable.MbrNdxCursor = 0;
  // Slot 2 lies inside the capacity but past the only row held, which is in slot 0. SetRow takes a
  // slot as a place to write and leaves the ring's counters alone.
  DatTable.SetRow(2, TaggedInputs(DatTable, 5).data(), TaggedOutputs(DatTable, 5).data(), &LstLabels);
  EXPECT_EQ(SlotTag(DatTable, 2), 5);
  EXPECT_EQ(LabelText(DatTable.MbrDyaLabelLists[2]), "x=1.000000;");
  EXPECT_EQ(DatTable.MbrNdxDataRows, 1);
  EXPECT_EQ(DatTable.MbrNdxCursor, 0);
  // These two rows take slots 1 and 2, so the second one replaces the row written by hand. It
  // comes without labels, and the slot must end up without any, or the old "x" would stick to a
  // new row.
  AppendTagged(DatTable, 2);
  AppendTagged(DatTable, 3);
  EXPECT_EQ(SlotTag(DatTable, 2), 3);
  EXPECT_EQ(DatTable.MbrDyaLabelLists[2].MbrNdxLabels, 0);

  // An unlabelled table ignores the list.
  Data DatUnlabelled(2, 1, 0, false);
  // Appending drops the list silently, whereas SetLabels on such a table refuses a list that has
  // labels in it.
  AppendTagged(DatUnlabelled, 1, &LstLabels);
  EXPECT_EQ(DatUnlabelled.MbrNdxDataRows, 1);
}

TEST(DataTest, FillWithZeroRowsEndsWhereAppendingZeroRowsWould) {
  // Counts from 0 to 11 cover an empty table, a partly filled one, an exactly full one and rings
  // that have wrapped once and twice, since the slot where filling starts differs among them.
  const int NdxCapacity = 5;
  for (int NdxHeld = 0; NdxHeld <= 2 * NdxCapacity + 1; ++NdxHeld) {
    SCOPED_TRACE("rows appended before: " + std::to_string(NdxHeld));
    Data DatFilled(NdxCapacity, 2, 1, true);
    Data DatAppended(NdxCapacity, 2, 1, true);
    const TLabelList LstLabels("x", 1.0);
    for (int NdxTag = 1; NdxTag <= NdxHeld; ++NdxTag) {
      AppendTagged(DatFilled, NdxTag, &LstLabels);
      AppendTagged(DatAppended, NdxTag, &LstLabels);
    }
    // Both cursors get the same position away from 0, so the snapshots also show that filling
    // leaves the cursor alone, as appending does.
    DatFilled.MbrNdxCursor = DatAppended.MbrNdxCursor = 3;
    DatFilled.FillWithZeroRows();
    // One array serves both kinds: the two inputs need both zeros, the single output reads just
    // the first.
    const double DyaZeros[2] = {0.0, 0.0};
    for (int Ndx = 0; Ndx < NdxCapacity; ++Ndx) DatAppended.AppendRow(DyaZeros, DyaZeros, nullptr);
    // After 7 rows the newest is in slot 1, and five more rows bring it back to slot 1. The
    // snapshots compare that position, the zeroed values and the emptied labels at once.
    EXPECT_EQ(Snapshot(DatFilled), Snapshot(DatAppended));
    EXPECT_EQ(DatFilled.MbrNdxDataRows, NdxCapacity);
  }
  Data DatEmpty(4, 1, 1, false);
  DatEmpty.FillWithZeroRows();
  EXPECT_EQ(DatEmpty.MbrNdxFirstRow, 0);
  EXPECT_EQ(DatEmpty.MbrNdxLastRow, 3);
}

// ------------------------------------------------------------ slot and column checks

TEST(DataTest, BadSlotsAndColumnsAreRefusedWithTheirTextsAndChangeNothing) {
  // Two rows in three slots leave something for a wrong write to damage, both in the rows held and
  // in the unused slot.
  Data DatTable(3, 2, 1, true);
  const TLabelList LstLabels("x", 1.0);
  AppendTagged(DatTable, 1, &LstLabels);
  AppendTagged(DatTable, 2, &LstLabels);
  double DblValue = 0.0;
  double DyaBuffer[4];
  TLabelList* PtrLabels = nullptr;
  const int DyaNdxColumns[] = {0};
  struct Case {
    const char* StrDescription;
    const char* StrLocation;
    std::function<void(int)> FnCall;  // called with a bad slot
  };
  // Some entries pair the bad slot with a bad column, such as column 5 of two inputs or column -1.
  // The expected text still names the row, which fixes the order of the two checks.
  const std::vector<Case> DyaCases = {
      {"Invalid Data Row", "Data::GetInputDatum", [&](int Ndx) { DatTable.GetInputDatum(Ndx, 5, &DblValue); }},
      {"Invalid Data Row", "Data::GetOutputDatum", [&](int Ndx) { DatTable.GetOutputDatum(Ndx, 0, &DblValue); }},
      {"Invalid Data Row", "Data::SetInputDatum", [&](int Ndx) { DatTable.SetInputDatum(Ndx, 0, 9.0); }},
      {"Invalid Data Row", "Data::SetOutputDatum", [&](int Ndx) { DatTable.SetOutputDatum(Ndx, -1, 9.0); }},
      {"Invalid Data Row", "Data::GetLabels", [&](int Ndx) { DatTable.GetLabels(Ndx, &PtrLabels); }},
      {"Invalid Data Row", "Data::SetLabels", [&](int Ndx) { DatTable.SetLabels(Ndx, &LstLabels); }},
      {"Invalid Data Row", "Data::ClearLabels", [&](int Ndx) { DatTable.ClearLabels(Ndx); }},
      {"Invalid Data Row", "Data::AppendLabel", [&](int Ndx) { DatTable.AppendLabel(Ndx, 1.0, "y"); }},
      {"Invalid Data Row", "Data::SetRow", [&](int Ndx) { DatTable.SetRow(Ndx, DyaBuffer, DyaBuffer, nullptr); }},
      {"Invalid Data Row", "Data::GetInputRow", [&](int Ndx) { DatTable.GetInputRow(Ndx, DyaBuffer); }},
      {"Invalid Data Row", "Data::GetInputRow",
       [&](int Ndx) { DatTable.GetInputRow(Ndx, DyaBuffer, 1, DyaNdxColumns); }},
      {"Invalid Data Row", "Data::GetOutputRow", [&](int Ndx) { DatTable.GetOutputRow(Ndx, DyaBuffer); }},
      {"Invalid Data Row", "Data::GetOutputRow",
       [&](int Ndx) { DatTable.GetOutputRow(Ndx, DyaBuffer, 1, DyaNdxColumns); }},
      {"Data Block Fault", "Data::GetBlock", [&](int Ndx) {
         // The null count pointer means that a refused GetBlock must not write its count without
         // testing the pointer first.
         double* DyaBuffers[] = {DyaBuffer};
         DatTable.GetBlock(DyaBuffers, DyaBuffers, Ndx, Ndx, nullptr);
       }},
  };
  const std::string StrBefore = Snapshot(DatTable);
  for (const Case& CasCurrent : DyaCases) {
    // For three slots, -1 and 3 are the nearest values out of range. The two extremes catch a
    // check that does arithmetic on the slot before comparing it.
    for (const int NdxSlot : {-1, 3, INT_MIN, INT_MAX}) {
      SCOPED_TRACE(std::string(CasCurrent.StrLocation) + " slot " + std::to_string(NdxSlot));
      ExpectRefusal([&] { CasCurrent.FnCall(NdxSlot); }, CasCurrent.StrDescription, CasCurrent.StrLocation);
    }
  }
  EXPECT_EQ(Snapshot(DatTable), StrBefore);
}

TEST(DataTest, BadColumnsAreRefusedAfterTheSlotTest) {
  Data DatTable(3, 2, 1, false);
  AppendTagged(DatTable, 1);
  double DblValue = 0.0;
  const std::string StrBefore = Snapshot(DatTable);
  // The slots used with these columns are within the capacity, and slots 1 and 2 hold no row. The
  // refusal therefore comes from the column alone.
  for (const int NdxColumn : {-1, 2, INT_MAX}) {
    ExpectRefusal([&] { DatTable.GetInputDatum(0, NdxColumn, &DblValue); }, "Invalid Input Data Column",
                  "Data::GetInputDatum");
    ExpectRefusal([&] { DatTable.SetInputDatum(1, NdxColumn, 5.0); }, "Invalid Input Data Column",
                  "Data::SetInputDatum");
  }
  // There is one output, so column 1 is already out here, although it is a valid input column.
  for (const int NdxColumn : {-1, 1}) {
    ExpectRefusal([&] { DatTable.GetOutputDatum(2, NdxColumn, &DblValue); }, "Invalid Output Data Column",
                  "Data::GetOutputDatum");
    ExpectRefusal([&] { DatTable.SetOutputDatum(0, NdxColumn, 5.0); }, "Invalid Output Data Column",
                  "Data::SetOutputDatum");
  }
  EXPECT_EQ(Snapshot(DatTable), StrBefore);

  // With no outputs at all even column 0 is out, so there is no column a caller could ask for.
  Data DatNoOutputs(2, 1, 0, false);
  for (const int NdxColumn : {0, 1, -1}) {
    ExpectRefusal([&] { DatNoOutputs.GetOutputDatum(0, NdxColumn, &DblValue); }, "Invalid Output Data Column",
                  "Data::GetOutputDatum");
  }
}

// A column list with an entry outside the table is refused where it is
// given: by the selection setters, which leave the selection in force, and by
// the readers of listed columns, which copy nothing.
TEST(DataTest, ColumnListsNamingNoColumnAreRefused) {
  Data DatTable(2, 3, 2, false);
  AppendTagged(DatTable, 1);
  const int DyaNdxGood[] = {2, 0};
  // The inputs are columns 2 and 0, in that order. The outputs get only the second entry of the
  // same array, column 0, because column 2 does not exist among two outputs.
  DatTable.SetColumnSelection(2, DyaNdxGood, 1, DyaNdxGood + 1);
  // No row holds a 7, so any value copied before a refusal would be visible.
  double DyaBuffer[4] = {7, 7, 7, 7};
  const std::vector<double> DyaUntouched(DyaBuffer, DyaBuffer + 4);
  const char* const STR_INPUT = "Invalid Input Data Column";
  const char* const STR_OUTPUT = "Invalid Output Data Column";
  for (const int NdxBad : {-1, 3, INT_MAX, INT_MIN}) {
    SCOPED_TRACE("entry " + std::to_string(NdxBad));
    // The bad entry comes second. A reader that copied while it checked would already have written
    // column 0 by the time it found the fault.
    const int DyaNdxBad[] = {0, NdxBad};
    // Output lists are held against the two outputs: 2 is out as well.
    const int DyaNdxBadOutput[] = {NdxBad == 3 ? 2 : NdxBad};
    const std::string StrBefore = Snapshot(DatTable);
    // Where an input list is the bad one, the output list passed beside it starts with 2 and is
    // out of range as well. The expected text names the input, so input lists are checked first.
    const struct {
      const char* StrDescription;
      const char* StrLocation;
      std::function<void()> FnCall;
    } Cases[] = {
        {STR_INPUT, "Data::SetInputSelection", [&] { DatTable.SetInputSelection(2, DyaNdxBad); }},
        {STR_INPUT, "Data::SetColumnSelection", [&] { DatTable.SetColumnSelection(2, DyaNdxBad, 1, DyaNdxGood); }},
        {STR_OUTPUT, "Data::SetColumnSelection",
         [&] { DatTable.SetColumnSelection(2, DyaNdxGood, 1, DyaNdxBadOutput); }},
        {STR_INPUT, "Data::GetInputRow", [&] { DatTable.GetInputRow(0, DyaBuffer, 2, DyaNdxBad); }},
        {STR_OUTPUT, "Data::GetOutputRow", [&] { DatTable.GetOutputRow(0, DyaBuffer, 1, DyaNdxBadOutput); }},
        {STR_INPUT, "Data::GetCurrentColumns", [&] { DatTable.GetCurrentColumns(DyaBuffer, nullptr, 2, DyaNdxBad); }},
        {STR_INPUT, "Data::GetCurrentColumns",
         [&] { DatTable.GetCurrentColumns(DyaBuffer, DyaBuffer, 2, DyaNdxBad, 1, DyaNdxGood); }},
        {STR_OUTPUT, "Data::GetCurrentColumns",
         [&] { DatTable.GetCurrentColumns(DyaBuffer, DyaBuffer, 1, DyaNdxGood, 1, DyaNdxBadOutput); }},
    };
    for (const auto& Case : Cases) {
      SCOPED_TRACE(Case.StrLocation);
      ExpectRefusal(Case.FnCall, Case.StrDescription, Case.StrLocation);
      EXPECT_EQ(Snapshot(DatTable), StrBefore);
      EXPECT_EQ(std::vector<double>(DyaBuffer, DyaBuffer + 4), DyaUntouched);
    }
  }
  // The selection set first is still the one delivered.
  DatTable.MbrNdxCursor = DatTable.MbrNdxLastRow;
  // The only row is its own successor, so the step comes back to slot 0. Inputs 2 and 0 and output
  // 0 of tag 1 are 12, 10 and -10. This read is needed because the snapshots do not show the
  // selection.
  DatTable.GetNextRow(DyaBuffer, DyaBuffer + 2, nullptr);
  EXPECT_EQ(std::vector<double>(DyaBuffer, DyaBuffer + 3), (std::vector<double>{12, 10, -10}));
  // A list of none is read no further than its count, and a null list is empty.
  DatTable.SetColumnSelection(0, DyaNdxGood, 0, nullptr);
  // With null buffers only the list check has work to do, and the call passes by not throwing.
  DatTable.GetCurrentColumns(nullptr, nullptr, 1, DyaNdxGood);
}

TEST(DataTest, DatumWritesAreReadBackAndCountNoRow) {
  // Values can be written into slots of a table that holds no row yet. They stay outside the ring,
  // since neither the row count nor the cursor follows them.
  Data DatTable(3, 2, 2, false);
  DatTable.MbrNdxCursor = 2;
  DatTable.SetInputDatum(1, 0, 2.5);
  DatTable.SetOutputDatum(2, 1, -4.0);
  double DblValue = 0.0;
  DatTable.GetInputDatum(1, 0, &DblValue);
  EXPECT_EQ(DblValue, 2.5);
  DatTable.GetOutputDatum(2, 1, &DblValue);
  EXPECT_EQ(DblValue, -4.0);
  // The neighbouring column of the same slot must still be the zero it started with.
  DatTable.GetInputDatum(1, 1, &DblValue);
  EXPECT_EQ(DblValue, 0.0);
  EXPECT_EQ(DatTable.MbrNdxDataRows, 0);
  EXPECT_EQ(DatTable.MbrNdxCursor, 2);
}

// ---------------------------------------------------------------------- labels

TEST(DataTest, SlotLabelsAreTheTablesOwnCopies) {
  // Labels go in as copies but come out as a pointer to the table's own list, so a caller must not
  // free what GetLabels hands over and sees later changes through it.
  Data DatTable(3, 1, 0, true);
  TLabelList LstGiven("a", 1.0);
  DatTable.SetLabels(1, &LstGiven);
  LstGiven.AddLabel("b", 2.0);  // the caller's list stays the caller's

  TLabelList* PtrLabels = nullptr;
  DatTable.GetLabels(1, &PtrLabels);
  ASSERT_EQ(PtrLabels, &DatTable.MbrDyaLabelLists[1]);
  EXPECT_EQ(LabelText(*PtrLabels), "a=1.000000;");

  // Source and target are the same list here. An implementation that emptied the slot before
  // copying would lose the label.
  DatTable.SetLabels(1, PtrLabels);  // its own list: unchanged
  EXPECT_EQ(LabelText(*PtrLabels), "a=1.000000;");

  // A name already in the list does not get a second entry: its value is raised instead, so 1 and
  // then 2 for "x" end as 3.
  DatTable.AppendLabel(1, 1.0, "x");
  DatTable.AppendLabel(1, 2.0, "x");
  TLabelList* PtrAgain = nullptr;
  DatTable.GetLabels(1, &PtrAgain);
  EXPECT_EQ(PtrAgain, PtrLabels);  // the list stays where it is as it grows
  EXPECT_EQ(LabelText(*PtrLabels), "a=1.000000;x=3.000000;");
  DatTable.ClearLabels(1);
  EXPECT_EQ(PtrLabels->MbrNdxLabels, 0);
  EXPECT_EQ(PtrLabels->MbrDyaLabels, nullptr);

  // The caller's list has two labels by now, so the null that follows has something to remove.
  DatTable.SetLabels(2, &LstGiven);
  DatTable.SetLabels(2, nullptr);
  EXPECT_EQ(DatTable.MbrDyaLabelLists[2].MbrNdxLabels, 0);
}

TEST(DataTest, UnlabelledTableRefusesOnlyWhatWouldLoseLabels) {
  Data DatTable(2, 1, 0, false);
  const TLabelList LstLabels("a", 1.0);
  const TLabelList LstEmpty;
  // Pointing at a real list first tells a null that was written by the call from a pointer the
  // call never touched.
  TLabelList LstSentinel;
  TLabelList* PtrLabels = &LstSentinel;
  DatTable.GetLabels(0, &PtrLabels);
  EXPECT_EQ(PtrLabels, nullptr);
  // A null list, an empty list and a clear contain nothing that could be lost, so a table without
  // labels accepts them. Code that copies label lists from table to table needs no special case
  // for them.
  DatTable.SetLabels(0, nullptr);
  DatTable.SetLabels(1, &LstEmpty);
  DatTable.ClearLabels(1);
  ExpectRefusal([&] { DatTable.SetLabels(0, &LstLabels); }, "Data Not Labelled", "Data::SetLabels");
  ExpectRefusal([&] { DatTable.AppendLabel(0, 1.0, "a"); }, "Data Not Labelled", "Data::AppendLabel");
  // The slot test comes first.
  ExpectRefusal([&] { DatTable.AppendLabel(2, 1.0, "a"); }, "Invalid Data Row", "Data::AppendLabel");
}

// ---------------------------------------------------------------- rows and blocks

TEST(DataTest, RowReadersCopyAllOrListedColumns) {
  Data DatTable(2, 3, 2, false);
  AppendTagged(DatTable, 1);
  AppendTagged(DatTable, 2);
  // The buffer is as long as the longer kind of row, three inputs, and is used again for the two
  // outputs.
  std::vector<double> DyaBuffer(3, -1.0);
  DatTable.GetInputRow(1, DyaBuffer.data());
  EXPECT_EQ(DyaBuffer, (std::vector<double>{20.0, 21.0, 22.0}));
  // A list may name a column twice and in any order, and the buffer needs one place for each entry
  // of the list, not for each column.
  const int DyaNdxColumns[] = {1, 1, 0};
  DatTable.GetInputRow(0, DyaBuffer.data(), 3, DyaNdxColumns);
  EXPECT_EQ(DyaBuffer, (std::vector<double>{11.0, 11.0, 10.0}));
  DatTable.GetOutputRow(1, DyaBuffer.data());
  // Only two outputs are written. The 10.0 in the third place is left over from the input read
  // before it and shows that the reader stops at the last output.
  EXPECT_EQ(DyaBuffer, (std::vector<double>{-20.0, -21.0, 10.0}));
  DatTable.GetOutputRow(0, DyaBuffer.data(), 3, DyaNdxColumns);
  EXPECT_EQ(DyaBuffer, (std::vector<double>{-11.0, -11.0, -10.0}));
}

TEST(DataTest, GetBlockCopiesSlotsUpToTheNewestRow) {
  Data DatTable(6, 2, 1, false);
  // Tag t is in slot t - 1, so a block starting at slot 1 starts with tag 2, which is the Ndx + 2
  // in the loop below.
  for (int NdxTag = 1; NdxTag <= 4; ++NdxTag) AppendTagged(DatTable, NdxTag);
  std::vector<std::vector<double>> DyaInputRows(6, std::vector<double>(2, -1.0));
  std::vector<std::vector<double>> DyaOutputRows(6, std::vector<double>(1, -1.0));
  std::vector<double*> DyaInputs, DyaOutputs;
  for (int Ndx = 0; Ndx < 6; ++Ndx) {
    DyaInputs.push_back(DyaInputRows[Ndx].data());
    DyaOutputs.push_back(DyaOutputRows[Ndx].data());
  }
  int NdxCount = -1;
  // The range includes both ends. The upper one, 10, is past the capacity of 6 and is cut to the
  // newest row's slot, 3, without a refusal, which leaves slots 1 to 3.
  DatTable.GetBlock(DyaInputs.data(), DyaOutputs.data(), 1, 10, &NdxCount);
  EXPECT_EQ(NdxCount, 3);
  for (int Ndx = 0; Ndx < 3; ++Ndx) {
    EXPECT_EQ(DyaInputRows[Ndx], TaggedInputs(DatTable, Ndx + 2));
    EXPECT_EQ(DyaOutputRows[Ndx], TaggedOutputs(DatTable, Ndx + 2));
  }
  // The buffer after the last delivered row keeps its marker, so the copy ended where the count
  // says.
  EXPECT_EQ(DyaInputRows[3][0], -1.0);

  // An end before the start is an empty block, not an error.
  DatTable.GetBlock(DyaInputs.data(), DyaOutputs.data(), 2, 1, &NdxCount);
  EXPECT_EQ(NdxCount, 0);
  // Only the first slot of a range can be refused. The count is set to 99 beforehand to show that
  // it becomes 0 even when the call throws.
  NdxCount = 99;
  ExpectRefusal([&] { DatTable.GetBlock(DyaInputs.data(), DyaOutputs.data(), 6, 7, &NdxCount); },
                "Data Block Fault", "Data::GetBlock");
  EXPECT_EQ(NdxCount, 0);

  // Wrapped: tags 5..8 with the newest in slot 1; a range after it is empty,
  // one before it is cut there.
  Data DatWrapped(4, 2, 1, false);
  // Six appends leave tags 5, 6, 3, 4 in slots 0 to 3. GetBlock goes by slot and not by age, so
  // the older rows behind the newest slot are out of its reach although the ring still holds them.
  for (int NdxTag = 1; NdxTag <= 6; ++NdxTag) AppendTagged(DatWrapped, NdxTag);
  DatWrapped.GetBlock(DyaInputs.data(), nullptr, 2, 3, &NdxCount);
  EXPECT_EQ(NdxCount, 0);
  DatWrapped.GetBlock(DyaInputs.data(), DyaOutputs.data(), 0, 3, &NdxCount);
  EXPECT_EQ(NdxCount, 2);
  EXPECT_EQ(DyaInputRows[0], TaggedInputs(DatWrapped, 5));
  EXPECT_EQ(DyaInputRows[1], TaggedInputs(DatWrapped, 6));
}

TEST(DataTest, AppendRowsAppendsInArrayOrderWithCopiedLists) {
  Data DatTable(3, 2, 1, true);
  std::vector<std::vector<double>> DyaInputRows, DyaOutputRows;
  std::vector<TLabelList> DyaLists;
  for (int NdxTag = 1; NdxTag <= 4; ++NdxTag) {
    DyaInputRows.push_back(TaggedInputs(DatTable, NdxTag));
    DyaOutputRows.push_back(TaggedOutputs(DatTable, NdxTag));
    // The lists lie side by side in one array, one for each row, and AppendRows receives a pointer
    // to the first of them.
    DyaLists.emplace_back(("c" + std::to_string(NdxTag)).c_str(), 1.0);
  }
  std::vector<double*> DyaInputs, DyaOutputs;
  for (int Ndx = 0; Ndx < 4; ++Ndx) {
    DyaInputs.push_back(DyaInputRows[Ndx].data());
    DyaOutputs.push_back(DyaOutputRows[Ndx].data());
  }
  // A count of 0 appends nothing even though the arrays are filled.
  DatTable.AppendRows(DyaInputs.data(), DyaOutputs.data(), 0, DyaLists.data());
  EXPECT_EQ(DatTable.MbrNdxDataRows, 0);

  // Four rows into three slots drop the first: tag 4 ends in slot 0, tag 2 in slot 1 and tag 3 in
  // slot 2, as if they had been appended one by one.
  DatTable.AppendRows(DyaInputs.data(), DyaOutputs.data(), 4, DyaLists.data());
  // Changing the caller's list after the append must not reach the table, so "c4" stays at 1
  // there.
  DyaLists[3].AddLabel("c4", 5.0);
  EXPECT_EQ(ReadRingOrder(DatTable), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(LabelText(DatTable.MbrDyaLabelLists[0]), "c4=1.000000;");
  EXPECT_EQ(LabelText(DatTable.MbrDyaLabelLists[2]), "c3=1.000000;");

  // The next slot is 1, which still has the label of tag 2. A null array of lists must clear it.
  DatTable.AppendRows(DyaInputs.data(), DyaOutputs.data(), 1, nullptr);
  EXPECT_EQ(SlotTag(DatTable, 1), 1);
  EXPECT_EQ(DatTable.MbrDyaLabelLists[1].MbrNdxLabels, 0);
}

TEST(DataTest, InputSelectionIsSetAndHandedOutAsCopies) {
  Data DatTable(2, 4, 2, false);
  int NdxCount = -1;
  int* DyaNdxList = nullptr;
  // Even without a selection the caller gets an array, of length 0, and owns it: it has to be
  // released with delete[] like a filled one.
  DatTable.GetInputSelection(&NdxCount, &DyaNdxList);
  EXPECT_EQ(NdxCount, 0);
  ASSERT_NE(DyaNdxList, nullptr);
  delete[] DyaNdxList;

  const int DyaNdxOutputs[] = {1};
  // An output selection is put in place first, so that the checks further down can show that
  // SetInputSelection leaves it as it is.
  DatTable.SetColumnSelection(0, nullptr, 1, DyaNdxOutputs);
  int DyaNdxColumns[] = {3, 1};
  DatTable.SetInputSelection(2, DyaNdxColumns);
  DyaNdxColumns[0] = 0;  // the table keeps its own copy
  DatTable.GetInputSelection(&NdxCount, &DyaNdxList);
  ASSERT_EQ(NdxCount, 2);
  EXPECT_EQ(DyaNdxList[0], 3);
  EXPECT_EQ(DyaNdxList[1], 1);
  EXPECT_NE(DyaNdxList, DatTable.MbrDyaNdxSelectedInputs);
  delete[] DyaNdxList;
  EXPECT_EQ(DatTable.MbrNdxSelectedOutputs, 1);  // untouched
  ASSERT_NE(DatTable.MbrDyaNdxSelectedOutputs, nullptr);

  // The null list overrides the count of 5. The result is an empty selection and not an absent
  // one, which matters to the cursor readers: empty delivers no inputs, absent delivers all of
  // them.
  DatTable.SetInputSelection(5, nullptr);  // no list: an empty selection, still present
  EXPECT_NE(DatTable.MbrDyaNdxSelectedInputs, nullptr);
  EXPECT_EQ(DatTable.MbrNdxSelectedInputs, 0);
}

// ---------------------------------------------------------------------- cursor

TEST(DataTest, CursorWalksTheRingInBothDirections) {
  Data DatTable(3, 1, 1, false);
  for (int NdxTag = 1; NdxTag <= 3; ++NdxTag) AppendTagged(DatTable, NdxTag);
  double DblInput = 0.0;
  double DblOutput = 0.0;
  DatTable.MbrNdxCursor = 0;
  // GetPreviousRow also steps before it reads: from slot 0 it wraps to slot 2, the newest row, and
  // delivers tag 3.
  DatTable.GetPreviousRow(&DblInput, &DblOutput);
  EXPECT_EQ(DblInput, 30.0);
  EXPECT_EQ(DblOutput, -30.0);
  EXPECT_EQ(DatTable.MbrNdxCursor, 2);
  DatTable.GetPreviousRow(&DblInput, nullptr);
  EXPECT_EQ(DblInput, 20.0);

  AppendTagged(DatTable, 4);  // ring order 2, 3, 4 in slots 1, 2, 0
  std::vector<int> DyaForward, DyaBackward;
  DatTable.MbrNdxCursor = DatTable.MbrNdxLastRow;
  // Four steps over three rows go once around and one further, so the wrap is covered in both
  // directions. The forward pass records slots, the backward pass tags.
  for (int Ndx = 0; Ndx < 4; ++Ndx) {
    DatTable.GetNextRow(&DblInput, nullptr, nullptr);
    DyaForward.push_back(DatTable.MbrNdxCursor);
  }
  DatTable.MbrNdxCursor = DatTable.MbrNdxFirstRow;
  for (int Ndx = 0; Ndx < 4; ++Ndx) {
    DatTable.GetPreviousRow(&DblInput, nullptr);
    DyaBackward.push_back(static_cast<int>(DblInput / 10.0));
  }
  // Forward from the newest row in slot 0 come slots 1, 2, 0, 1. Backward from the oldest row in
  // slot 1 come slots 0, 2, 1, 0, which hold tags 4, 3, 2, 4.
  EXPECT_EQ(DyaForward, (std::vector<int>{1, 2, 0, 1}));
  EXPECT_EQ(DyaBackward, (std::vector<int>{4, 3, 2, 4}));
}

TEST(DataTest, StepCursorTakesEveryOffsetModuloTheRowsHeld) {
  // Capacity 5 holding 3 rows (slots 0..2), and a full wrapped table of
  // capacity 5 whose oldest row is slot 3.
  Data DatPartial(5, 1, 0, false);
  for (int NdxTag = 1; NdxTag <= 3; ++NdxTag) AppendTagged(DatPartial, NdxTag);
  Data DatWrapped(5, 1, 0, false);
  // Eight rows in five slots leave tags 6, 7, 8 in slots 0 to 2 and tags 4, 5 in slots 3 and 4.
  for (int NdxTag = 1; NdxTag <= 8; ++NdxTag) AppendTagged(DatWrapped, NdxTag);
  ASSERT_EQ(DatWrapped.MbrNdxFirstRow, 3);

  // The extremes are there because adding INT_MAX to a cursor or negating INT_MIN overflows an
  // int. The small offsets cover no move, whole rounds and more than one round either way.
  for (const int NdxOffset : {0, 1, -1, 2, -3, 3, 4, -4, 7, -8, 11, INT_MAX, INT_MIN, INT_MAX - 1}) {
    SCOPED_TRACE("offset " + std::to_string(NdxOffset));
    // The sum is taken in long long so that the expectation itself cannot overflow. A remainder in
    // C++ keeps the sign of the dividend, hence the second addition: for offset -8, -7 % 3 is -1,
    // and adding 3 gives slot 2.
    const long long NdxReduced3 = ((1LL + NdxOffset) % 3 + 3) % 3;
    DatPartial.MbrNdxCursor = 1;
    DatPartial.StepCursor(NdxOffset);
    EXPECT_EQ(DatPartial.MbrNdxCursor, NdxReduced3);

    // From ring position 1 (slot 4).
    const long long NdxReduced5 = ((1LL + NdxOffset) % 5 + 5) % 5;
    DatWrapped.MbrNdxCursor = 4;
    DatWrapped.StepCursor(NdxOffset);
    // A position in the ring becomes a slot by adding the oldest row's slot, 3. Offset 2 leads
    // from position 1 to position 3, which is slot (3 + 3) % 5 = 1.
    EXPECT_EQ(DatWrapped.MbrNdxCursor, (3 + NdxReduced5) % 5);
  }
  // A cursor assigned past the newest row comes back among the rows held.
  DatPartial.MbrNdxCursor = 4;
  // Position 4 and one step make 5, and 5 % 3 is 2. Taking the remainder by the capacity would
  // have given 0.
  DatPartial.StepCursor(1);
  EXPECT_EQ(DatPartial.MbrNdxCursor, 2);
  DatPartial.MbrNdxCursor = 2;
  DatPartial.StepCursor(1);
  EXPECT_EQ(DatPartial.MbrNdxCursor, 0);
}

TEST(DataTest, StepCursorOnOneRowOrNone) {
  // With a single row each offset is a multiple of the rows held, so a step ends on slot 0 even
  // when the cursor was set to an unused slot.
  Data DatOne(4, 1, 0, true);
  AppendTagged(DatOne, 7);
  double DblInput = 0.0;
  for (const int NdxOffset : {1, -1, 5, INT_MIN}) {
    DatOne.MbrNdxCursor = 3;
    DatOne.StepCursor(NdxOffset);
    EXPECT_EQ(DatOne.MbrNdxCursor, 0);
  }
  // Reading on does not run out: the same row is delivered each time, so a caller has to count the
  // rows itself.
  for (int Ndx = 0; Ndx < 3; ++Ndx) {
    DatOne.GetNextRow(&DblInput, nullptr, nullptr);
    EXPECT_EQ(DblInput, 70.0);
  }

  Data DatEmpty(4, 1, 0, false);
  DatEmpty.MbrNdxCursor = 3;
  // No rows means no remainder to take. The cursor still leaves the slot it was set to and goes
  // back to 0.
  DatEmpty.StepCursor(-2);
  EXPECT_EQ(DatEmpty.MbrNdxCursor, 0);
}

TEST(DataTest, GetNextRowHandsOutTheRowsLabelList) {
  Data DatUnlabelled(2, 1, 0, false);
  AppendTagged(DatUnlabelled, 1);
  TLabelList LstSentinel;
  TLabelList* PtrLabels = &LstSentinel;
  double DblInput = 0.0;
  DatUnlabelled.GetNextRow(&DblInput, nullptr, &PtrLabels);
  EXPECT_EQ(PtrLabels, nullptr);

  Data DatLabelled(2, 2, 0, true);
  const TLabelList LstFirst("first", 1.0);
  const TLabelList LstSecond("second", 2.0);
  AppendTagged(DatLabelled, 1, &LstFirst);
  AppendTagged(DatLabelled, 2, &LstSecond);
  // The cursor of a fresh table is 0, so the first step lands on slot 1. Null buffers skip the
  // copying of values but not the step or the label pointer.
  DatLabelled.GetNextRow(nullptr, nullptr, &PtrLabels);
  EXPECT_EQ(PtrLabels, &DatLabelled.MbrDyaLabelLists[1]);
  // Also with a column selection set.
  const int DyaNdxColumns[] = {1};
  DatLabelled.SetInputSelection(1, DyaNdxColumns);
  // Reset so that the pointer checked below must come from the read with a selection, which may
  // take another path through the reader.
  PtrLabels = nullptr;
  DatLabelled.GetNextRow(&DblInput, nullptr, &PtrLabels);
  EXPECT_EQ(DblInput, 11.0);
  EXPECT_EQ(PtrLabels, &DatLabelled.MbrDyaLabelLists[0]);
  // GetCurrentRow does not step, so it finds the same slot 0 that the read before it ended on.
  DatLabelled.GetCurrentRow(nullptr, nullptr, &PtrLabels);
  EXPECT_EQ(LabelText(*PtrLabels), "first=1.000000;");
}

// ------------------------------------------------------------------ selections

TEST(DataTest, CursorReadersHonourTheColumnSelection) {
  Data DatTable(2, 3, 2, false);
  AppendTagged(DatTable, 1);
  AppendTagged(DatTable, 2);
  const int DyaNdxInputs[] = {2, 0};
  const int DyaNdxOutputs[] = {1};
  std::vector<double> DyaInputs, DyaOutputs;
  auto FnReadNext = [&] {  // -1.0 marks what the reader did not write
    DyaInputs.assign(3, -1.0);
    DyaOutputs.assign(2, -1.0);
    DatTable.GetNextRow(DyaInputs.data(), DyaOutputs.data(), nullptr);
  };

  // Inputs alone: listed inputs, all outputs.
  DatTable.SetInputSelection(2, DyaNdxInputs);
  // Slot 1 is the newest row, so the next read delivers tag 1 from slot 0.
  DatTable.MbrNdxCursor = 1;
  FnReadNext();
  // Listed columns are packed to the front of the buffer in list order, so inputs 2 and 0 become
  // 12 and 10, and the third place keeps its marker.
  EXPECT_EQ(DyaInputs, (std::vector<double>{12.0, 10.0, -1.0}));
  EXPECT_EQ(DyaOutputs, (std::vector<double>{-10.0, -11.0}));

  // Both lists.
  DatTable.SetColumnSelection(2, DyaNdxInputs, 1, DyaNdxOutputs);
  FnReadNext();
  EXPECT_EQ(DyaInputs, (std::vector<double>{22.0, 20.0, -1.0}));
  EXPECT_EQ(DyaOutputs, (std::vector<double>{-21.0, -1.0}));
  // Stepping back from slot 1 returns to tag 1, and the same selection applies in this direction.
  // The buffers are not refilled with markers, so the last places still show those of the read
  // before.
  DatTable.GetPreviousRow(DyaInputs.data(), DyaOutputs.data());
  EXPECT_EQ(DyaInputs, (std::vector<double>{12.0, 10.0, -1.0}));
  EXPECT_EQ(DyaOutputs, (std::vector<double>{-11.0, -1.0}));

  // Present lists of length 0 deliver nothing.
  DatTable.SetColumnSelection(0, DyaNdxInputs, 0, DyaNdxOutputs);
  FnReadNext();
  // Reads into the same buffers without resetting them, so a value written by either reader would
  // spoil the markers.
  DatTable.GetCurrentRow(DyaInputs.data(), DyaOutputs.data(), nullptr);
  EXPECT_EQ(DyaInputs, (std::vector<double>(3, -1.0)));
  EXPECT_EQ(DyaOutputs, (std::vector<double>(2, -1.0)));

  // So do null lists: a selection given is present, however it is given.
  std::fill(DyaInputs.begin(), DyaInputs.end(), -1.0);
  std::fill(DyaOutputs.begin(), DyaOutputs.end(), -1.0);
  DatTable.SetColumnSelection(0, nullptr, 0, nullptr);
  FnReadNext();
  EXPECT_EQ(DyaInputs, (std::vector<double>(3, -1.0)));
  EXPECT_EQ(DyaOutputs, (std::vector<double>(2, -1.0)));

  // An output list alone (which only the members can make) has no effect.
  Data DatOutputsOnly(2, 3, 2, false);
  AppendTagged(DatOutputsOnly, 1);
  AppendTagged(DatOutputsOnly, 2);
  // Whether a selection is in force is decided by the input list. While that is null, the readers
  // deliver every column of both kinds, whatever the output list says.
  DatOutputsOnly.MbrDyaNdxSelectedOutputs = new int[1]{1};
  DatOutputsOnly.MbrNdxSelectedOutputs = 1;
  DatOutputsOnly.MbrNdxCursor = 1;
  DatOutputsOnly.GetCurrentRow(DyaInputs.data(), DyaOutputs.data(), nullptr);
  EXPECT_EQ(DyaInputs, TaggedInputs(DatOutputsOnly, 2));
  EXPECT_EQ(DyaOutputs, TaggedOutputs(DatOutputsOnly, 2));
}

TEST(DataTest, GetCurrentColumnsReadsTheCursorSlot) {
  Data DatTable(3, 3, 2, false);
  for (int NdxTag = 1; NdxTag <= 3; ++NdxTag) AppendTagged(DatTable, NdxTag);
  // GetCurrentColumns takes its lists as arguments, so no selection needs to be set in the table.
  DatTable.MbrNdxCursor = 2;
  const int DyaNdxInputs[] = {1, 1, 2};
  const int DyaNdxOutputs[] = {1, 0};
  std::vector<double> DyaInputs(3), DyaOutputs(2);
  // Without an output list the outputs come complete and in table order. The input list may repeat
  // a column.
  DatTable.GetCurrentColumns(DyaInputs.data(), DyaOutputs.data(), 3, DyaNdxInputs);
  EXPECT_EQ(DyaInputs, (std::vector<double>{31.0, 31.0, 32.0}));
  EXPECT_EQ(DyaOutputs, (std::vector<double>{-30.0, -31.0}));
  // An input count of 1 uses only the first entry of the longer list, while the output list
  // reverses the two outputs.
  DatTable.GetCurrentColumns(DyaInputs.data(), DyaOutputs.data(), 1, DyaNdxInputs, 2, DyaNdxOutputs);
  EXPECT_EQ(DyaInputs[0], 31.0);
  EXPECT_EQ(DyaOutputs, (std::vector<double>{-31.0, -30.0}));
  DatTable.GetCurrentColumns(nullptr, nullptr, 3, DyaNdxInputs, 2, DyaNdxOutputs);
  EXPECT_EQ(DatTable.MbrNdxCursor, 2);
}

// ----------------------------------------------------------------------- clone

TEST(DataTest, CloneIsAnIndependentEqualCopy) {
  // Held on the heap so that the original can be destroyed before the clone, at the end of the
  // test.
  auto PtrDatOriginal = std::make_unique<Data>(4, 2, 1, true);
  for (int NdxTag = 1; NdxTag <= 6; ++NdxTag) {
    const TLabelList LstLabels(("c" + std::to_string(NdxTag)).c_str(), NdxTag);
    AppendTagged(*PtrDatOriginal, NdxTag, &LstLabels);
  }
  const int DyaNdxInputs[] = {1};
  const int DyaNdxOutputs[] = {0, 0};
  PtrDatOriginal->SetColumnSelection(1, DyaNdxInputs, 2, DyaNdxOutputs);
  // A cursor in a place where appending would not leave it shows that the clone takes over the
  // position and does not start at 0.
  PtrDatOriginal->MbrNdxCursor = 3;

  std::unique_ptr<Data> PtrDatClone(PtrDatOriginal->Clone());
  EXPECT_EQ(PtrDatClone->MbrNdxRows, 4);
  EXPECT_EQ(PtrDatClone->MbrNdxInputs, 2);
  EXPECT_EQ(PtrDatClone->MbrNdxOutputs, 1);
  EXPECT_TRUE(PtrDatClone->MbrBlnLabelled);
  EXPECT_EQ(Snapshot(*PtrDatClone), Snapshot(*PtrDatOriginal));
  ASSERT_EQ(PtrDatClone->MbrNdxSelectedInputs, 1);
  ASSERT_EQ(PtrDatClone->MbrNdxSelectedOutputs, 2);
  // Equal contents are not enough: the arrays must be separate, or a change to one table, or its
  // end, would reach the other.
  EXPECT_NE(PtrDatClone->MbrDyaNdxSelectedInputs, PtrDatOriginal->MbrDyaNdxSelectedInputs);
  EXPECT_NE(PtrDatClone->MbrDyaRtpInputs[0], PtrDatOriginal->MbrDyaRtpInputs[0]);

  // The same rows, labels and columns through the cursor, in the same order.
  for (int Ndx = 0; Ndx < 5; ++Ndx) {
    double DyaOriginal[3] = {0, 0, 0}, DyaCopy[3] = {0, 0, 0};
    TLabelList *PtrOriginalLabels = nullptr, *PtrCopyLabels = nullptr;
    PtrDatOriginal->GetNextRow(DyaOriginal, DyaOriginal + 1, &PtrOriginalLabels);
    PtrDatClone->GetNextRow(DyaCopy, DyaCopy + 1, &PtrCopyLabels);
    EXPECT_EQ(std::vector<double>(DyaOriginal, DyaOriginal + 3), std::vector<double>(DyaCopy, DyaCopy + 3));
    EXPECT_EQ(LabelText(*PtrOriginalLabels), LabelText(*PtrCopyLabels));
    EXPECT_NE(PtrOriginalLabels, PtrCopyLabels);
  }

  const std::string StrOriginal = Snapshot(*PtrDatOriginal);
  // Slot 1 holds tag 6 with the label "c6". The first call therefore raises an existing value and
  // the second adds an entry, so both kinds of change are tried on the clone.
  PtrDatClone->AppendLabel(1, 1.0, "c6");
  PtrDatClone->AppendLabel(1, 1.0, "new");
  PtrDatClone->SetInputDatum(2, 0, 99.0);
  const int DyaNdxOther[] = {0};
  PtrDatClone->SetColumnSelection(1, DyaNdxOther, 1, DyaNdxOther);
  EXPECT_EQ(Snapshot(*PtrDatOriginal), StrOriginal);
  // Checked by itself because the snapshot leaves the selections out.
  EXPECT_EQ(PtrDatOriginal->MbrDyaNdxSelectedInputs[0], 1);

  const std::string StrClone = Snapshot(*PtrDatClone);
  // The clone has to stay readable after the original's memory is gone.
  PtrDatOriginal.reset();
  EXPECT_EQ(Snapshot(*PtrDatClone), StrClone);
}

TEST(DataTest, CloneKeepsAbsentSelectionsAbsent) {
  Data DatTable(3, 2, 1, false);
  AppendTagged(DatTable, 1);
  AppendTagged(DatTable, 2);
  std::unique_ptr<Data> PtrDatClone(DatTable.Clone());
  EXPECT_EQ(PtrDatClone->MbrDyaNdxSelectedInputs, nullptr);
  EXPECT_EQ(PtrDatClone->MbrDyaNdxSelectedOutputs, nullptr);
  EXPECT_EQ(PtrDatClone->MbrDyaLabelLists, nullptr);
  EXPECT_EQ(ReadRingOrder(*PtrDatClone), (std::vector<int>{1, 2}));

  Data DatEmptySelection(2, 2, 1, false);
  const int DyaNdxAny[] = {0};
  // An empty selection and none at all both have a count of 0, and only the pointer tells them
  // apart. A clone that turned one into the other would deliver all inputs where the original
  // delivers none.
  DatEmptySelection.SetInputSelection(0, DyaNdxAny);
  std::unique_ptr<Data> PtrDatCopy(DatEmptySelection.Clone());
  ASSERT_NE(PtrDatCopy->MbrDyaNdxSelectedInputs, nullptr);
  EXPECT_EQ(PtrDatCopy->MbrNdxSelectedInputs, 0);
  EXPECT_EQ(PtrDatCopy->MbrDyaNdxSelectedOutputs, nullptr);

  // The table cloned here is a temporary that is gone at the end of this statement, so the next
  // line reads a clone that stands alone.
  std::unique_ptr<Data> PtrDatNothing(Data(0, 0, 0, true).Clone());
  EXPECT_EQ(PtrDatNothing->MbrNdxRows, 0);
}

TEST(DataPermuteTest, RowsMoveWithTheirLabelsAndNothingElseChanges) {
  Data Table(4, 1, 1, true);
  for (int NdxRow = 0; NdxRow < 4; ++NdxRow) {
    const double DblIn = NdxRow;
    const double DblOut = -NdxRow;
    const TLabelList Labels(("l" + std::to_string(NdxRow)).c_str(), 1.0 + NdxRow);
    Table.AppendRow(&DblIn, &DblOut, &Labels);
  }
  // The cursor names a slot, not a row: it must still be 2 afterwards, although another row is in
  // that slot by then.
  Table.MbrNdxCursor = 2;
  const int DyaNdxSlots[] = {2, 0, 3, 1};  // a cycle of all four rows
  Table.PermuteRows(DyaNdxSlots);
  for (int NdxRow = 0; NdxRow < 4; ++NdxRow) {
    // Entry r of the list is the slot that the row in slot r moves to, so row 0 is looked for in
    // slot 2 and row 1 in slot 0.
    const int NdxSlot = DyaNdxSlots[NdxRow];
    double DblIn = 0.0;
    double DblOut = 0.0;
    Table.GetInputDatum(NdxSlot, 0, &DblIn);
    Table.GetOutputDatum(NdxSlot, 0, &DblOut);
    TLabelList* PtrLabels = nullptr;
    Table.GetLabels(NdxSlot, &PtrLabels);
    EXPECT_EQ(DblIn, NdxRow);
    EXPECT_EQ(DblOut, -NdxRow);
    ASSERT_EQ(PtrLabels->MbrNdxLabels, 1);
    EXPECT_STREQ(PtrLabels->MbrDyaLabels[0].MbrStrName, ("l" + std::to_string(NdxRow)).c_str());
  }
  EXPECT_EQ(Table.MbrNdxDataRows, 4);
  EXPECT_EQ(Table.MbrNdxCursor, 2);
  // Two cycles and a row that stays; then the inverse brings all back.
  const int DyaNdxMore[] = {1, 0, 2, 3};
  Table.PermuteRows(DyaNdxMore);
  const int DyaNdxBack[] = {1, 0, 2, 3};
  // Swapping slots 0 and 1 a second time undoes the first swap, so the table is back to the order
  // left by the four-row cycle.
  Table.PermuteRows(DyaNdxBack);
  // Row 0 is in slot 2 now, and entry 2 of this list is 0. In the same way rows 1, 3 and 2, in
  // slots 0, 1 and 3, go back to their own slots.
  const int DyaNdxInverse[] = {1, 3, 0, 2};
  Table.PermuteRows(DyaNdxInverse);
  for (int NdxRow = 0; NdxRow < 4; ++NdxRow) {
    double DblIn = -1.0;
    Table.GetInputDatum(NdxRow, 0, &DblIn);
    EXPECT_EQ(DblIn, NdxRow);
  }
  // With no slots there is nothing to read from the list, so a null one is accepted.
  Data Empty(0, 2, 0, false);
  Empty.PermuteRows(nullptr);
  EXPECT_EQ(Empty.MbrNdxRows, 0);
}

}  // namespace
