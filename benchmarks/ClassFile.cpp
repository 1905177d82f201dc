#include "benchmarks/ClassFile.h"

#include <cassert>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string_view>
#include <system_error>

#include "Working/Common/Random.h"
#include "Working/DataObject/Data.h"

namespace {

// Exact powers of ten: every one up to 1e22 is a double without rounding, so
// one multiplication or division by it rounds a decimal value exactly once.
constexpr double DyaDblPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

constexpr std::uint64_t DyaLngPowers[] = {1ull,
                                          10ull,
                                          100ull,
                                          1000ull,
                                          10000ull,
                                          100000ull,
                                          1000000ull,
                                          10000000ull,
                                          100000000ull,
                                          1000000000ull,
                                          10000000000ull,
                                          100000000000ull,
                                          1000000000000ull,
                                          10000000000000ull,
                                          100000000000000ull,
                                          1000000000000000ull};

// The rows of a class, one after another, from the library's generator.
class TClassRows {
 public:
  TClassRows(const TClassShape& Shape, unsigned NdxSeed) : MbrPtrShape(&Shape) {
    Common::SeedRandom(NdxSeed);
  }

  bool Labelled() const { return !MbrPtrShape->DyaStrLabels.empty(); }
  int Inputs() const { return MbrPtrShape->NdxInputs; }
  int Outputs() const { return Labelled() ? 0 : MbrPtrShape->NdxOutputs; }
  int Labels() const { return static_cast<int>(MbrPtrShape->DyaStrLabels.size()); }
  const std::string& LabelName(int NdxLabel) const { return MbrPtrShape->DyaStrLabels[NdxLabel]; }

  // The next row: Inputs() values into DyaInputs, Outputs() values into
  // DyaOutputs and, with labels, Labels() values into DyaLabelValues.
  void Next(double* DyaInputs, double* DyaOutputs, double* DyaLabelValues) {
    for (int NdxColumn = 0; NdxColumn < Inputs(); ++NdxColumn) DyaInputs[NdxColumn] = NextValue();
    for (int NdxColumn = 0; NdxColumn < Outputs(); ++NdxColumn) DyaOutputs[NdxColumn] = NextValue();
    if (!Labelled()) return;
    DyaLabelValues[0] = 1.0;
    for (int NdxLabel = 1; NdxLabel < Labels(); ++NdxLabel) {
      DyaLabelValues[NdxLabel] = static_cast<double>(NextBits() % 1000000001ull) / 1e9;
    }
  }

 private:
  // 60 bits from four 15-bit draws.
  static std::uint64_t NextBits() {
    std::uint64_t LngBits = 0;
    for (int NdxDraw = 0; NdxDraw < 4; ++NdxDraw) {
      LngBits = (LngBits << 15) | static_cast<std::uint64_t>(Common::Random());
    }
    return LngBits;
  }

  // A value of mixed magnitude: mostly 15 significant digits with a decimal
  // exponent from -8 to 8 (so some come out in exponent form), some with 1 to
  // 14 digits, a few small integers; half of them negative. The value is the
  // double nearest to its decimal digits, so 15 significant digits give the
  // digits back.
  static double NextValue() {
    const int NdxKind = Common::Random() % 100;
    int NdxDigits = 15;
    int NdxExponent = Common::Random() % 17 - 8;
    if (NdxKind >= 98) {
      NdxDigits = 1 + Common::Random() % 4;
      NdxExponent = NdxDigits - 1;
    } else if (NdxKind >= 96) {
      NdxDigits = 1 + Common::Random() % 14;
    }
    const std::uint64_t LngLow = DyaLngPowers[NdxDigits - 1];
    const std::uint64_t LngMantissa = LngLow + NextBits() % (9 * LngLow);
    const int NdxScale = NdxExponent - (NdxDigits - 1);
    assert(NdxScale > -23 && NdxScale < 23);
    double DblValue = static_cast<double>(LngMantissa);
    if (NdxScale >= 0) {
      DblValue *= DyaDblPowers[NdxScale];
    } else {
      DblValue /= DyaDblPowers[-NdxScale];
    }
    return (Common::Random() & 1) != 0 ? -DblValue : DblValue;
  }

  const TClassShape* MbrPtrShape;
};

// Text gathered in a large block and written out when it fills.
class TFileOut {
 public:
  explicit TFileOut(const char* StrFileName)
      : MbrOut(StrFileName, std::ios::binary | std::ios::trunc), MbrDyaChrBlock(new char[NDX_BLOCK]) {}

  bool IsOpen() const { return MbrOut.is_open(); }

  // Room for at least NdxBytes characters at the returned place; Commit says
  // how many were used.
  char* Reserve(std::size_t NdxBytes) {
    assert(NdxBytes <= NDX_BLOCK);
    if (MbrNdxUsed + NdxBytes > NDX_BLOCK) Flush();
    return MbrDyaChrBlock.get() + MbrNdxUsed;
  }
  void Commit(char* PtrEnd) { MbrNdxUsed = static_cast<std::size_t>(PtrEnd - MbrDyaChrBlock.get()); }

  void Put(std::string_view StrText) {
    if (StrText.size() > NDX_BLOCK) {
      Flush();
      MbrOut.write(StrText.data(), static_cast<std::streamsize>(StrText.size()));
      return;
    }
    char* PtrPlace = Reserve(StrText.size());
    std::memcpy(PtrPlace, StrText.data(), StrText.size());
    Commit(PtrPlace + StrText.size());
  }
  void PutInteger(long long LngValue) {
    char* PtrPlace = Reserve(24);
    Commit(std::to_chars(PtrPlace, PtrPlace + 24, LngValue).ptr);
  }

  // Writes the block out; false once a write has failed.
  bool Flush() {
    if (MbrNdxUsed > 0) MbrOut.write(MbrDyaChrBlock.get(), static_cast<std::streamsize>(MbrNdxUsed));
    MbrNdxUsed = 0;
    return MbrOut.good();
  }
  bool Close() {
    const bool BlnGood = Flush();
    MbrOut.close();
    return BlnGood && !MbrOut.fail();
  }

 private:
  static constexpr std::size_t NDX_BLOCK = std::size_t{1} << 20;
  std::ofstream MbrOut;
  std::unique_ptr<char[]> MbrDyaChrBlock;
  std::size_t MbrNdxUsed = 0;
};

// Room for one value: sign, 15 digits, point, exponent and a blank.
constexpr std::size_t NDX_VALUE = 32;

// A value as the writer puts it in a row: general notation with at most 15
// significant digits, then a blank.
void PutValue(TFileOut& Out, double DblValue) {
  char* PtrPlace = Out.Reserve(NDX_VALUE);
  char* PtrEnd =
      std::to_chars(PtrPlace, PtrPlace + NDX_VALUE - 1, DblValue, std::chars_format::general, 15).ptr;
  *PtrEnd = ' ';
  Out.Commit(PtrEnd + 1);
}

void PutHeaderEntry(TFileOut& Out, std::string_view StrKey, long long LngValue) {
  Out.Put("[");
  Out.Put(StrKey);
  Out.Put(" = ");
  Out.PutInteger(LngValue);
  Out.Put("]\n");
}

}  // namespace

bool WriteClassFile(const char* StrFileName, const TClassShape& Shape, unsigned NdxSeed,
                    std::string* PtrStrError) {
  assert(Shape.NdxRows >= 0 && Shape.NdxInputs >= 0 && Shape.NdxOutputs >= 0);
  TClassRows Rows(Shape, NdxSeed);
  TFileOut Out(StrFileName);
  if (!Out.IsOpen()) {
    *PtrStrError = std::string("cannot create ") + StrFileName;
    return false;
  }

  Out.Put("[FormatVersion = 1.0]\n\n[DataSet]\n");
  PutHeaderEntry(Out, "Rows", Shape.NdxRows);
  PutHeaderEntry(Out, "Inputs", Rows.Inputs());
  if (Rows.Labelled()) {
    Out.Put("[ExpectedOutputs = Labels]\n");
  } else {
    PutHeaderEntry(Out, "ExpectedOutputs", Rows.Outputs());
  }
  Out.Put("[GeneratedOutputs = 0]\n[Error = 0]\n\n[Data]\n");

  std::vector<double> DyaDblInputs(Rows.Inputs());
  std::vector<double> DyaDblOutputs(Rows.Outputs());
  std::vector<double> DyaDblLabels(Rows.Labels());
  for (int NdxRow = 0; NdxRow < Shape.NdxRows; ++NdxRow) {
    Rows.Next(DyaDblInputs.data(), DyaDblOutputs.data(), DyaDblLabels.data());
    for (const double DblValue : DyaDblInputs) PutValue(Out, DblValue);
    Out.Put("  ");
    for (const double DblValue : DyaDblOutputs) PutValue(Out, DblValue);
    if (Rows.Labelled()) {
      Out.Put("[");
      for (int NdxLabel = 0; NdxLabel < Rows.Labels(); ++NdxLabel) {
        Out.Put(Rows.LabelName(NdxLabel));
        if (DyaDblLabels[NdxLabel] != 1.0) {
          char* PtrPlace = Out.Reserve(NDX_VALUE);
          *PtrPlace++ = '=';
          Out.Commit(std::to_chars(PtrPlace, PtrPlace + NDX_VALUE - 1, DyaDblLabels[NdxLabel],
                                   std::chars_format::fixed, 9)
                         .ptr);
        }
        Out.Put(" ");
      }
      Out.Put("] ");
    }
    Out.Put("\n");
  }

  Out.Put("[~Data]\n\n[~DataSet]\n");
  if (!Out.Close()) {
    *PtrStrError = std::string("cannot write ") + StrFileName;
    return false;
  }
  return true;
}

Data* MakeClassData(const TClassShape& Shape, unsigned NdxSeed) {
  TClassRows Rows(Shape, NdxSeed);
  auto PtrDatClass = std::make_unique<Data>(Shape.NdxRows, Rows.Inputs(), Rows.Outputs(), Rows.Labelled());
  std::vector<double> DyaDblInputs(Rows.Inputs());
  std::vector<double> DyaDblOutputs(Rows.Outputs());
  std::vector<double> DyaDblLabels(Rows.Labels());
  for (int NdxRow = 0; NdxRow < Shape.NdxRows; ++NdxRow) {
    Rows.Next(DyaDblInputs.data(), DyaDblOutputs.data(), DyaDblLabels.data());
    TLabelList Labels;
    for (int NdxLabel = 0; NdxLabel < Rows.Labels(); ++NdxLabel) {
      Labels.AddLabel(Rows.LabelName(NdxLabel).c_str(), DyaDblLabels[NdxLabel]);
    }
    PtrDatClass->AppendRow(DyaDblInputs.data(), DyaDblOutputs.data(), &Labels);
  }
  return PtrDatClass.release();
}
