/*
 * Turns a data-set file into rows kept in memory as text, decides which part each row goes to, and
 * writes the parts out. A command loads the rows first, may number their classes, then asks for a
 * plan: one slot number per row, with the parts laid end to end. Applying the plan reorders the
 * rows in place, after which a part is just a run of consecutive slots that can be written without
 * looking at the plan again. The class numbers index the rows as loaded, so they must be taken and
 * used before the rows are moved.
 */
#include "apps/source/Data/dataset/Parts.h"

#include <cstring>
#include <functional>
#include <iostream>
#include <string_view>
#include <unordered_map>

#include "Working/DataTools/DataManip/DataManip.h"
#include "Working/FileHandler/DataSetLoader.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/FileHandler/InputFile.h"
#include "Working/FileHandler/RowWriter.h"
#include "Working/FileHandler/WrittenRows.h"
#include "apps/source/Data/shared/Messages.h"
#include "apps/source/Data/shared/OutputSet.h"
#include "apps/source/Data/shared/SafeOutput.h"

namespace {

constexpr const char* STR_TOOL = "dataset";

}  // namespace

std::string RowsText(long long LngRows) { return std::to_string(LngRows) + (LngRows == 1 ? " row" : " rows"); }

// *PtrPtrRows is set only on the way to returning true; after a failure the caller's pointer is as
// it was.
bool LoadRowsForParts(const char* StrCommand, const char* StrFile, std::size_t NdxMaxLength,
                      std::unique_ptr<TWrittenRows>* PtrPtrRows) {
  TInputFile In;
  if (!In.Open(StrFile)) {
    std::cerr << STR_TOOL << ": cannot read " << StrFile << ": " << std::strerror(In.Reason()) << std::endl;
    return false;
  }
  TWrittenRows* PtrRowsLoaded = nullptr;
  TDataSetHeader Header;
  int IntStatus = SUCCESS;
  TDataSetLoader Loader;
  Loader.SetWordLimit(NdxMaxLength);
  try {
    IntStatus = Loader.LoadWrittenRows(In, &PtrRowsLoaded, &Header);
  } catch (const FileTools::Error& Err) {
    // The loader fills a raw pointer, and the unique_ptr takes it over only after the try block,
    // so whatever was allocated before the throw has to be freed here.
    delete PtrRowsLoaded;
    ReportFileError(STR_TOOL, StrFile, Err);
    return false;
  }
  ReportCutNumbers(STR_TOOL, StrFile, Loader.CutNumbers(), Loader.CutLine(), Loader.CutColumn());
  std::unique_ptr<TWrittenRows> PtrRows(PtrRowsLoaded);
  if (IntStatus == BAD_FORMAT) {
    std::cerr << STR_TOOL << ": " << StrFile << ": holds generated outputs; " << StrCommand << " divides class files"
              << std::endl;
    return false;
  }
  // A file without columns holds no data set, and no rows to divide.
  if (PtrRows == nullptr || !Header.MbrBlnExpected) PtrRows = std::make_unique<TWrittenRows>(0, 0, 0, false);
  // Every part holds the columns of the whole, so each keeps its names and
  // export of a part finds them by itself.
  if (Loader.ColumnNames() != nullptr) PtrRows->SetColumnNames(Loader.ColumnNames());
  *PtrPtrRows = std::move(PtrRows);
  return true;
}

TStrata StrataOf(const TWrittenRows& Rows) {
  TStrata Strata;
  Strata.MbrDyaNdxClassOf.resize(static_cast<std::size_t>(Rows.Slots()));
  // Names looked up as they stand, by hash; the rows of one class often
  // come together, so the class of the row before is tried first.
  struct THash {
    using is_transparent = void;
    // Together with is_transparent and std::equal_to<>, this lets find take a string_view, so a
    // std::string is built only for a class met for the first time, not for each row.
    std::size_t operator()(std::string_view StrName) const { return std::hash<std::string_view>()(StrName); }
  };
  std::unordered_map<std::string, int, THash, std::equal_to<>> MapClassOf;
  // StrLast views the key held in the map, not the row's text. The map's keys stay where they are
  // when it grows, so the view holds through later insertions.
  std::string_view StrLast;
  int NdxLast = -1;
  for (int NdxRow = 0; NdxRow < Rows.Slots(); ++NdxRow) {
    std::string_view StrName;
    if (Rows.Labelled()) {
      TWrittenRows::TLabels Labels = Rows.Labels(NdxRow);
      const char* PtrName = nullptr;
      int NdxLength = 0;
      double DblValue = 0.0;
      if (Labels.Next(&PtrName, &NdxLength, &DblValue)) StrName = std::string_view(PtrName, static_cast<std::size_t>(NdxLength));
    }
    int NdxClass = NdxLast;
    // The test of NdxLast is needed for the first row: an empty name would equal the still empty
    // StrLast and give class -1. Rows named a, a, b, a get classes 0, 0, 1, 0, with 3 and 1 rows
    // held.
    if (NdxLast < 0 || StrName != StrLast) {
      auto It = MapClassOf.find(StrName);
      if (It == MapClassOf.end()) {
        // The number of classes so far is the new class's number, so it must be read before the
        // push_back below; the two vectors grow together to keep one index for both.
        It = MapClassOf.emplace(std::string(StrName), static_cast<int>(Strata.MbrDyaNdxHeld.size())).first;
        Strata.MbrDyaNdxHeld.push_back(0);
        Strata.MbrDyaStrNames.emplace_back(StrName);
      }
      NdxClass = It->second;
      NdxLast = NdxClass;
      StrLast = It->first;
    }
    Strata.MbrDyaNdxClassOf[static_cast<std::size_t>(NdxRow)] = NdxClass;
    ++Strata.MbrDyaNdxHeld[static_cast<std::size_t>(NdxClass)];
  }
  return Strata;
}

// Without strata *PtrDyaNdxCounts is left untouched. With them it takes NdxClasses times NdxParts
// counts, where class c's count in part p is at c * NdxParts + p.
std::vector<int> PlanParts(int NdxRows, const TStrata* PtrStrata, const std::vector<int>& DyaNdxSizes, bool BlnShuffle,
                           std::vector<int>* PtrDyaNdxCounts) {
  std::vector<int> DyaNdxSlots(static_cast<std::size_t>(NdxRows), -1);
  long long LngTotal = 0;
  for (const int NdxSize : DyaNdxSizes) LngTotal += NdxSize;
  if (PtrStrata == nullptr) {
    // The shuffle of the whole file cut into consecutive parts, as
    // TDataManip::Shuffle then TDataManip::Divide make them.
    if (BlnShuffle) TDataManip::ShufflePermutation(NdxRows, DyaNdxSlots.data());
    for (int NdxRow = 0; NdxRow < NdxRows; ++NdxRow) {
      int& NdxSlot = DyaNdxSlots[static_cast<std::size_t>(NdxRow)];
      if (!BlnShuffle) NdxSlot = NdxRow;
      // Slots past the sum of the sizes belong to no part. With 10 rows and sizes 6 and 2, slots 0
      // to 5 are part 0, 6 and 7 are part 1, and the rows given 8 or 9 get -1.
      if (NdxSlot >= LngTotal) NdxSlot = -1;
    }
    return DyaNdxSlots;
  }
  const TStrata& Strata = *PtrStrata;
  const int NdxClasses = static_cast<int>(Strata.MbrDyaNdxHeld.size());
  const int NdxParts = static_cast<int>(DyaNdxSizes.size());
  std::vector<int> DyaNdxCounts(static_cast<std::size_t>(NdxClasses) * DyaNdxSizes.size());
  TDataManip::StratifyCounts(NdxClasses, Strata.MbrDyaNdxHeld.data(), NdxParts, DyaNdxSizes.data(), DyaNdxCounts.data());
  // Each class's rows by their place in the class.
  std::vector<std::vector<int>> DyaDyaNdxClassSlots(static_cast<std::size_t>(NdxClasses));
  std::vector<int*> DyaPtrClassSlots;
  for (int NdxClass = 0; NdxClass < NdxClasses; ++NdxClass) {
    DyaDyaNdxClassSlots[static_cast<std::size_t>(NdxClass)].resize(static_cast<std::size_t>(Strata.MbrDyaNdxHeld[static_cast<std::size_t>(NdxClass)]));
    // The pointer stays good because the inner vector has its full size by now and is not resized
    // again.
    DyaPtrClassSlots.push_back(DyaDyaNdxClassSlots[static_cast<std::size_t>(NdxClass)].data());
  }
  if (BlnShuffle) {
    TDataManip::PlanStratifiedParts(NdxClasses, Strata.MbrDyaNdxHeld.data(), NdxParts, DyaNdxCounts.data(),
                                    DyaPtrClassSlots.data());
  } else {
    // In order: class c's first rows to part 0, its next ones to part 1,
    // each part's rows in file order.
    std::vector<int> DyaNdxPlaced(static_cast<std::size_t>(NdxParts), 0);
    // Each part's first slot is the sum of the sizes before it: sizes 6, 2 and 2 start at 0, 6 and
    // 8.
    std::vector<int> DyaNdxFirstSlot(static_cast<std::size_t>(NdxParts), 0);
    for (int NdxPart = 1; NdxPart < NdxParts; ++NdxPart) {
      DyaNdxFirstSlot[static_cast<std::size_t>(NdxPart)] = DyaNdxFirstSlot[static_cast<std::size_t>(NdxPart - 1)] + DyaNdxSizes[static_cast<std::size_t>(NdxPart - 1)];
    }
    std::vector<int> DyaNdxSeen(static_cast<std::size_t>(NdxClasses), 0);
    for (int NdxRow = 0; NdxRow < NdxRows; ++NdxRow) {
      const int NdxClass = Strata.MbrDyaNdxClassOf[static_cast<std::size_t>(NdxRow)];
      int NdxPlace = DyaNdxSeen[static_cast<std::size_t>(NdxClass)]++;
      int NdxPart = 0;
      // Takes the row's place in its class down through the class's counts. With counts 3 and 1,
      // the class's fourth row (place 3) becomes place 0 of part 1; its fifth (place 4) runs past
      // both parts and keeps slot -1.
      while (NdxPart < NdxParts && NdxPlace >= DyaNdxCounts[static_cast<std::size_t>(NdxClass) * NdxParts + NdxPart]) {
        NdxPlace -= DyaNdxCounts[static_cast<std::size_t>(NdxClass) * NdxParts + NdxPart];
        ++NdxPart;
      }
      if (NdxPart == NdxParts) continue;
      DyaNdxSlots[static_cast<std::size_t>(NdxRow)] =
          DyaNdxFirstSlot[static_cast<std::size_t>(NdxPart)] + DyaNdxPlaced[static_cast<std::size_t>(NdxPart)]++;
    }
  }
  if (BlnShuffle) {
    std::vector<int> DyaNdxSeen(static_cast<std::size_t>(NdxClasses), 0);
    for (int NdxRow = 0; NdxRow < NdxRows; ++NdxRow) {
      const std::size_t NdxClass = static_cast<std::size_t>(Strata.MbrDyaNdxClassOf[static_cast<std::size_t>(NdxRow)]);
      // The plan is made per class, so the rows are walked in file order and the n-th row of a
      // class takes the n-th entry of that class's list.
      DyaNdxSlots[static_cast<std::size_t>(NdxRow)] = DyaDyaNdxClassSlots[NdxClass][static_cast<std::size_t>(DyaNdxSeen[NdxClass]++)];
    }
  }
  if (PtrDyaNdxCounts != nullptr) *PtrDyaNdxCounts = std::move(DyaNdxCounts);
  return DyaNdxSlots;
}

// PermuteSlots needs a slot for every row, so the -1 entries get the slots after the parts. Slots
// 1, -1, 0, -1 have two in use and become 1, 2, 0, 3. This gives a permutation only if the slots
// in use run from 0 without gaps or duplicates.
void ArrangeRows(TWrittenRows& Rows, std::vector<int> DyaNdxSlots) {
  int NdxUsed = 0;
  for (const int NdxSlot : DyaNdxSlots) NdxUsed += NdxSlot >= 0 ? 1 : 0;
  for (int& NdxTo : DyaNdxSlots) {
    if (NdxTo < 0) NdxTo = NdxUsed++;
  }
  Rows.PermuteSlots(DyaNdxSlots.data());
}

namespace {

// PtrContext must be the TSafeOutput given along with this function; the cast does not check it.
int WriteToOutput(void* PtrContext, const char* PtrBytes, int NdxBytes) {
  return static_cast<TSafeOutput*>(PtrContext)->Write(PtrBytes, NdxBytes);
}

}  // namespace

bool WriteParts(TOutputSet& Outputs, int NdxOutput, const TWrittenRows& Rows,
                const std::vector<std::pair<int, int>>& DyaRanges) {
  TSafeOutput& Output = Outputs.Output(NdxOutput);
  // One range can be handed over whole; several need the streaming writer below, so that they form
  // one file with one header.
  if (DyaRanges.size() == 1) {
    return TRowWriter::SaveWrittenRows(&WriteToOutput, &Output, &Rows, DyaRanges[0].first, DyaRanges[0].second,
                                       nullptr) == SUCCESS;
  }
  // Begin takes the number of rows before the first one is written, so the ranges are added up
  // beforehand.
  long long LngRows = 0;
  for (const auto& [NdxFirst, NdxCount] : DyaRanges) LngRows += NdxCount;
  TRowWriter Writer(&WriteToOutput, &Output);
  // Streamed, the writer notes exact numbers, and keeps such values, only
  // when told before Begin, as a single range's file does for these rows.
  Writer.SetNumberRules(Rows.HasExactValues(), true, true);
  Writer.SetColumnNames(Rows.ColumnNames());
  if (Writer.Begin(Rows.Inputs(), Rows.Outputs(), Rows.Labelled(), static_cast<int>(LngRows)) != SUCCESS) return false;
  for (const auto& [NdxFirst, NdxCount] : DyaRanges) {
    for (int NdxSlot = NdxFirst; NdxSlot < NdxFirst + NdxCount; ++NdxSlot) Writer.AddWrittenRow(Rows, NdxSlot);
  }
  return Writer.Finish(nullptr) == SUCCESS;
}
