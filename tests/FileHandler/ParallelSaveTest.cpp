// Saves by several threads against the same saves on one thread: the bytes
// handed on, their order, and a write that fails part of the way.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Working/DataObject/Data.h"
#include "Working/DataObject/LabelList.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/FileHandler/NumberText.h"
#include "Working/FileHandler/RowWriter.h"
#include "Working/FileHandler/WrittenRows.h"

namespace {

// The bytes handed on, until NdxFailAfter of them have been (-1: never);
// the write that passes that fails with reason 28.
struct TSink {
  std::string MbrStrBytes;
  long long MbrNdxFailAfter = -1;
  int MbrNdxCallsAfterFailure = 0;
  bool MbrBlnFailed = false;
};
int Take(void* PtrContext, const char* PtrBytes, int NdxBytes) {
  TSink& Sink = *static_cast<TSink*>(PtrContext);
  if (Sink.MbrBlnFailed) ++Sink.MbrNdxCallsAfterFailure;
  if (Sink.MbrNdxFailAfter >= 0 && static_cast<long long>(Sink.MbrStrBytes.size()) + NdxBytes > Sink.MbrNdxFailAfter) {
    Sink.MbrBlnFailed = true;
    return 28;
  }
  Sink.MbrStrBytes.append(PtrBytes, static_cast<std::size_t>(NdxBytes));
  return 0;
}

// A data set of NdxRows rows of both kinds of values and, when labelled,
// lists of a few labels, some of values the fast formatting leaves.
std::unique_ptr<Data> Table(int NdxRows, bool BlnLabelled) {
  auto PtrDat = std::make_unique<Data>(NdxRows, 3, BlnLabelled ? 0 : 2, BlnLabelled);
  for (int NdxRow = 0; NdxRow < NdxRows; ++NdxRow) {
    const double DyaDblInputs[3] = {NdxRow * 0.1, -1e300 / (NdxRow + 1), 1.0 / 3};
    const double DyaDblOutputs[2] = {static_cast<double>(NdxRow % 7), 5e-324 * NdxRow};
    TLabelList Labels("a", 1.0);
    Labels.AddLabel(NdxRow % 3 == 0 ? "b" : "c", NdxRow % 5 == 0 ? 1e20 : 0.25);
    PtrDat->AppendRow(DyaDblInputs, DyaDblOutputs, BlnLabelled ? &Labels : nullptr);
  }
  return PtrDat;
}

// The same rows in written form, as a mix keeps them.
std::unique_ptr<TWrittenRows> WrittenTable(const Data& Dat) {
  auto PtrRows = std::make_unique<TWrittenRows>(Dat.MbrNdxRows, Dat.MbrNdxInputs, Dat.MbrNdxOutputs, Dat.MbrBlnLabelled);
  for (int NdxSlot = 0; NdxSlot < Dat.MbrNdxRows; ++NdxSlot) {
    unsigned long long* PtrNumbers = PtrRows->Row(NdxSlot);
    for (int Ndx = 0; Ndx < Dat.MbrNdxInputs; ++Ndx) *PtrNumbers++ = FileHandler::WrittenOf(Dat.MbrDyaRtpInputs[NdxSlot][Ndx]);
    for (int Ndx = 0; Ndx < Dat.MbrNdxOutputs; ++Ndx) *PtrNumbers++ = FileHandler::WrittenOf(Dat.MbrDyaRtpOutputs[NdxSlot][Ndx]);
    if (Dat.MbrBlnLabelled) {
      const std::string StrText = NdxSlot % 4 == 0 ? "[] " : "[a" + std::to_string(NdxSlot) + " w=0.250000000 ] ";
      PtrRows->SetLabelText(NdxSlot, StrText.data(), static_cast<int>(StrText.size()));
    }
  }
  return PtrRows;
}

TEST(ParallelSaveTest, EveryCountOfThreadsHandsOnTheBytesOfOne) {
  for (const bool BlnLabelled : {false, true}) {
    for (const int NdxRows : {0, 1, 63, 64, 65, 1000, 20000}) {
      const std::unique_ptr<Data> PtrDat = Table(NdxRows, BlnLabelled);
      TSink One;
      ASSERT_EQ(TRowWriter::SaveDataSet(&Take, &One, PtrDat.get(), nullptr, nullptr, 1), SUCCESS);
      const std::unique_ptr<TWrittenRows> PtrRows = WrittenTable(*PtrDat);
      const TWrittenRows& Rows = *PtrRows;
      TSink OneWritten;
      ASSERT_EQ(TRowWriter::SaveWrittenRows(&Take, &OneWritten, &Rows, nullptr, TRowProgressHook{nullptr, nullptr}, 1),
                SUCCESS);
      for (const int NdxThreads : {2, 3, 8}) {
        TSink Several;
        ASSERT_EQ(TRowWriter::SaveDataSet(&Take, &Several, PtrDat.get(), nullptr, nullptr, NdxThreads), SUCCESS);
        EXPECT_EQ(Several.MbrStrBytes, One.MbrStrBytes) << NdxRows << " rows, " << NdxThreads << " threads";
        TSink SeveralWritten;
        ASSERT_EQ(TRowWriter::SaveWrittenRows(&Take, &SeveralWritten, &Rows, nullptr, TRowProgressHook{nullptr, nullptr},
                                              NdxThreads),
                  SUCCESS);
        EXPECT_EQ(SeveralWritten.MbrStrBytes, OneWritten.MbrStrBytes) << NdxRows << " rows, " << NdxThreads << " threads";
      }
    }
  }
}

TEST(ParallelSaveTest, AWriteThatFailsEndsTheSaveWithItsReason) {
  const std::unique_ptr<Data> PtrDat = Table(20000, true);
  TSink Whole;
  ASSERT_EQ(TRowWriter::SaveDataSet(&Take, &Whole, PtrDat.get(), nullptr, nullptr, 1), SUCCESS);
  for (const long long NdxFailAfter : {0LL, 100LL, 300000LL, static_cast<long long>(Whole.MbrStrBytes.size()) - 1}) {
    for (const int NdxThreads : {1, 3, 8}) {
      TSink Failing;
      Failing.MbrNdxFailAfter = NdxFailAfter;
      int IntReason = 0;
      EXPECT_EQ(TRowWriter::SaveDataSet(&Take, &Failing, PtrDat.get(), nullptr, &IntReason, NdxThreads), OPEN_FAILED);
      EXPECT_EQ(IntReason, 28);
      EXPECT_EQ(Failing.MbrNdxCallsAfterFailure, 0);
      // What was handed on before is the file's beginning.
      EXPECT_EQ(Whole.MbrStrBytes.compare(0, Failing.MbrStrBytes.size(), Failing.MbrStrBytes), 0);
    }
  }
}

}  // namespace
