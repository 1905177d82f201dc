#ifndef TESTS_DATATOOLS_DATAMANIP_DATAMANIPSUPPORT_H
#define TESTS_DATATOOLS_DATAMANIP_DATAMANIPSUPPORT_H

// Tables whose every value tells which row it came from, and checks on them,
// for the tests of the data-manipulation operations.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Working/Common/Random.h"
#include "Working/DataObject/Data.h"
#include "Working/KQmessage/TException.h"

namespace DataManipSupport {

using TPtrDat = std::unique_ptr<Data>;

// Input j of row id r holds 1000 r + j, output k holds -(1000 r + k) - 1,
// and a labelled row carries one label "r<id>" with the value id (and a
// second label "even" on even ids), so that values and labels of a row can
// be traced wherever it goes.
inline double InputValue(int NdxId, int NdxColumn) { return 1000.0 * NdxId + NdxColumn; }
inline double OutputValue(int NdxId, int NdxColumn) { return -(1000.0 * NdxId + NdxColumn) - 1.0; }

inline void AppendTracedRow(Data& DatTable, int NdxId) {
  std::vector<double> DyaDblInputs(static_cast<std::size_t>(DatTable.MbrNdxInputs) + 1);
  std::vector<double> DyaDblOutputs(static_cast<std::size_t>(DatTable.MbrNdxOutputs) + 1);
  for (int Ndx = 0; Ndx < DatTable.MbrNdxInputs; ++Ndx) DyaDblInputs[Ndx] = InputValue(NdxId, Ndx);
  for (int Ndx = 0; Ndx < DatTable.MbrNdxOutputs; ++Ndx) DyaDblOutputs[Ndx] = OutputValue(NdxId, Ndx);
  TLabelList LstLabels(("r" + std::to_string(NdxId)).c_str(), NdxId);
  if (NdxId % 2 == 0) LstLabels.AddLabel("even", 1.0);
  DatTable.AppendRow(DyaDblInputs.data(), DyaDblOutputs.data(), &LstLabels);
}

// A table of the given capacity and shape holding the rows with ids
// NdxFirstId, NdxFirstId + 1, ... (NdxRows of them, appended in that order,
// so more rows than the capacity wrap the ring and keep the newest).
inline TPtrDat MakeTable(int NdxCapacity, int NdxInputs, int NdxOutputs, bool BlnLabelled, int NdxRows,
                         int NdxFirstId = 0) {
  auto PtrDat = std::make_unique<Data>(NdxCapacity, NdxInputs, NdxOutputs, BlnLabelled);
  for (int Ndx = 0; Ndx < NdxRows; ++Ndx) AppendTracedRow(*PtrDat, NdxFirstId + Ndx);
  return PtrDat;
}

// The id of the row in a slot, read from its first input (or output).
inline int RowId(const Data& DatTable, int NdxSlot) {
  if (DatTable.MbrNdxInputs > 0) return static_cast<int>(DatTable.MbrDyaRtpInputs[NdxSlot][0]) / 1000;
  return static_cast<int>(-(DatTable.MbrDyaRtpOutputs[NdxSlot][0] + 1.0)) / 1000;
}

// The ids of the rows a table holds, slot by slot from slot 0.
inline std::vector<int> SlotIds(const Data& DatTable) {
  std::vector<int> DyaIds;
  for (int NdxSlot = 0; NdxSlot < DatTable.MbrNdxDataRows; ++NdxSlot) DyaIds.push_back(RowId(DatTable, NdxSlot));
  return DyaIds;
}

// The labels of a slot as text, "name=value;..." in list order; "" for none.
inline std::string LabelText(Data& DatTable, int NdxSlot) {
  TLabelList* PtrLabels = nullptr;
  DatTable.GetLabels(NdxSlot, &PtrLabels);
  std::string StrText;
  for (int Ndx = 0; PtrLabels != nullptr && Ndx < PtrLabels->MbrNdxLabels; ++Ndx) {
    StrText += std::string(PtrLabels->MbrDyaLabels[Ndx].MbrStrName) + "=" +
               std::to_string(PtrLabels->MbrDyaLabels[Ndx].MbrDblValue) + ";";
  }
  return StrText;
}

// The labels that AppendTracedRow gives the row with id NdxId.
inline std::string TracedLabels(int NdxId) {
  std::string StrText = "r" + std::to_string(NdxId) + "=" + std::to_string(static_cast<double>(NdxId)) + ";";
  if (NdxId % 2 == 0) StrText += "even=" + std::to_string(1.0) + ";";
  return StrText;
}

// Expects slot NdxSlot of DatTable to be the traced row NdxId whole: every
// input and output, and its labels when BlnLabels (no labels otherwise).
inline void ExpectTracedRow(Data& DatTable, int NdxSlot, int NdxId, bool BlnLabels) {
  for (int Ndx = 0; Ndx < DatTable.MbrNdxInputs; ++Ndx) {
    EXPECT_EQ(DatTable.MbrDyaRtpInputs[NdxSlot][Ndx], InputValue(NdxId, Ndx)) << "slot " << NdxSlot;
  }
  for (int Ndx = 0; Ndx < DatTable.MbrNdxOutputs; ++Ndx) {
    EXPECT_EQ(DatTable.MbrDyaRtpOutputs[NdxSlot][Ndx], OutputValue(NdxId, Ndx)) << "slot " << NdxSlot;
  }
  EXPECT_EQ(LabelText(DatTable, NdxSlot), BlnLabels ? TracedLabels(NdxId) : "") << "slot " << NdxSlot;
}

// Expects two tables to be equal in shape, counts, values and labels, slot by slot.
inline void ExpectSameTable(Data& DatOne, Data& DatOther) {
  ASSERT_EQ(DatOne.MbrNdxRows, DatOther.MbrNdxRows);
  ASSERT_EQ(DatOne.MbrNdxDataRows, DatOther.MbrNdxDataRows);
  ASSERT_EQ(DatOne.MbrNdxInputs, DatOther.MbrNdxInputs);
  ASSERT_EQ(DatOne.MbrNdxOutputs, DatOther.MbrNdxOutputs);
  ASSERT_EQ(DatOne.MbrBlnLabelled, DatOther.MbrBlnLabelled);
  EXPECT_EQ(DatOne.MbrNdxFirstRow, DatOther.MbrNdxFirstRow);
  EXPECT_EQ(DatOne.MbrNdxLastRow, DatOther.MbrNdxLastRow);
  for (int NdxSlot = 0; NdxSlot < DatOne.MbrNdxRows; ++NdxSlot) {
    for (int Ndx = 0; Ndx < DatOne.MbrNdxInputs; ++Ndx) {
      EXPECT_EQ(DatOne.MbrDyaRtpInputs[NdxSlot][Ndx], DatOther.MbrDyaRtpInputs[NdxSlot][Ndx]) << "slot " << NdxSlot;
    }
    for (int Ndx = 0; Ndx < DatOne.MbrNdxOutputs; ++Ndx) {
      EXPECT_EQ(DatOne.MbrDyaRtpOutputs[NdxSlot][Ndx], DatOther.MbrDyaRtpOutputs[NdxSlot][Ndx]) << "slot " << NdxSlot;
    }
    EXPECT_EQ(LabelText(DatOne, NdxSlot), LabelText(DatOther, NdxSlot)) << "slot " << NdxSlot;
  }
}

// Expects FnCall to throw a TException with exactly these texts.
inline void ExpectRefused(const std::function<void()>& FnCall, const char* StrDescription,
                          const char* StrCategory, const char* StrLocation) {
  try {
    FnCall();
    ADD_FAILURE() << "no TException; expected \"" << StrDescription << "\"";
  } catch (const TException& Err) {
    EXPECT_STREQ(Err.description, StrDescription);
    EXPECT_STREQ(Err.category, StrCategory);
    EXPECT_STREQ(Err.location, StrLocation);
    EXPECT_EQ(Err.kqml, nullptr);
  }
}

// The next value of the generator: after a seed and some draws, it tells
// whether two ways of drawing took the same number of values.
inline std::uint64_t NextDraw() { return Common::RandomBits(); }

// The generator's first values after seed 1 (RandomTest pins them).
constexpr std::uint64_t DYA_LNG_SEED_1[] = {0xb3f2af6d0fc710c5ull, 0x853b559647364ceaull, 0x92f89756082a4514ull,
                                            0x642e1c7bc266a3a7ull, 0xb27a48e29a233673ull};

// Pearson's chi-square statistic of counts against one common expectation.
inline double ChiSquare(const std::vector<int>& DyaCounts, double DblExpected) {
  double DblSum = 0.0;
  for (int NdxCount : DyaCounts) DblSum += (NdxCount - DblExpected) * (NdxCount - DblExpected) / DblExpected;
  return DblSum;
}

}  // namespace DataManipSupport

#endif
