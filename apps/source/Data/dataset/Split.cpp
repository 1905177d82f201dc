/*
 * Divides one data-set file into several, by sizes given as row counts, shares or the remainder.
 * The words of the command are checked and the outputs registered before the file is loaded, so a
 * mistyped size costs no reading. Once the number of rows is known, the sizes become row counts,
 * each is checked, and the helpers shared in Parts.h plan, reorder and write the rows. The random
 * generator is seeded just before the planning, which makes a given seed repeatable. The outputs
 * are committed together at the end, and only then are the row counts reported.
 */
#include "apps/source/Data/dataset/Split.h"

#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Working/Common/Random.h"
#include "Working/FileHandler/WrittenRows.h"
#include "apps/source/Data/dataset/CommandLine.h"
#include "apps/source/Data/dataset/Parts.h"
#include "apps/source/Data/shared/CommandKit.h"
#include "apps/source/Data/shared/OutputSet.h"

namespace {

constexpr const char* STR_TOOL = "dataset";

// Returns the failure status, so that a caller can report and leave in one statement.
int Fail(const std::string& StrMessage) {
  std::cerr << STR_TOOL << ": " << StrMessage << std::endl;
  return 1;
}

// A part's size as given: rows, a share of the file's rows, or the rows
// the other parts leave.
enum : int { SIZE_ROWS, SIZE_SHARE, SIZE_REST };

// Shares are exact: a numerator over 10^18, so that 20% and 0.2 are the
// same share and shares add up without rounding.
using TShare = unsigned __int128;
// 10^18 fits an unsigned 64-bit integer, but a share times a number of rows does not: a share of
// one times 2^31 rows is about 2 * 10^27, hence the 128-bit TShare.
constexpr unsigned long long LNG_SHARE_ONE = 1000000000000000000ULL;

// MbrIntKind tells which of the other two members counts; for SIZE_REST neither does.
struct TSize {
  int MbrIntKind = SIZE_ROWS;
  int MbrNdxRows = 0;   // SIZE_ROWS
  TShare MbrShare = 0;  // SIZE_SHARE: of LNG_SHARE_ONE
};

// The range from tab to carriage return also takes in newline, vertical tab and form feed,
// whatever the locale.
bool IsBlank(char Chr) { return Chr == ' ' || (Chr >= '\t' && Chr <= '\r'); }

// A size word: a whole number of rows (at least 1), a whole percentage
// ("20%"), a fraction below 1 ("0.2", ".25") or "rest". False for any other
// word.
bool ParseSize(const char* StrWord, TSize* PtrSize) {
  std::string StrText(StrWord);
  while (!StrText.empty() && IsBlank(StrText.back())) StrText.pop_back();
  std::size_t NdxStart = 0;
  while (NdxStart < StrText.size() && IsBlank(StrText[NdxStart])) ++NdxStart;
  StrText.erase(0, NdxStart);
  // Only the comparison with "rest" uses the lower-case copy, so "REST" and "Rest" are taken too.
  std::string StrLower = StrText;
  for (char& Chr : StrLower) {
    if (Chr >= 'A' && Chr <= 'Z') Chr = static_cast<char>(Chr - 'A' + 'a');
  }
  TSize Size;
  if (StrLower == "rest") {
    Size.MbrIntKind = SIZE_REST;
  } else if (!StrText.empty() && StrText.back() == '%') {
    const std::string StrNumber = StrText.substr(0, StrText.size() - 1);
    int NdxPercent = 0;
    // The blank before the sign is tested here because counts may have blanks around them: without
    // the test "20 %" would pass as 20%.
    if (StrNumber.empty() || IsBlank(StrNumber.back()) || ParseCount(StrNumber.c_str(), &NdxPercent) != COUNT_OK ||
        NdxPercent < 1 || NdxPercent > 100) {
      return false;
    }
    Size.MbrIntKind = SIZE_SHARE;
    // Dividing first is exact, as 10^18 is a multiple of 100: 20% is 20 * 10^16, the same number
    // that "0.2" gives below.
    Size.MbrShare = static_cast<TShare>(NdxPercent) * (LNG_SHARE_ONE / 100);
  } else if (StrText.find('.') != std::string::npos) {
    // "0.d..." or ".d...": at most 18 digits after the point, not all zero.
    std::size_t NdxAt = 0;
    // At most one zero may stand before the point, so "00.5" and "1.0" are both refused by the
    // next test.
    if (NdxAt < StrText.size() && StrText[NdxAt] == '0') ++NdxAt;
    if (NdxAt >= StrText.size() || StrText[NdxAt] != '.') return false;
    const std::string StrDigits = StrText.substr(NdxAt + 1);
    // With 18 digits at most, LngDigits stays below 10^18, so neither the reading nor the padding
    // can overflow, and the share is below one.
    if (StrDigits.empty() || StrDigits.size() > 18) return false;
    unsigned long long LngDigits = 0;
    for (const char Chr : StrDigits) {
      if (Chr < '0' || Chr > '9') return false;
      LngDigits = LngDigits * 10 + static_cast<unsigned long long>(Chr - '0');
    }
    if (LngDigits == 0) return false;
    // Pads to 18 digits, which scales the fraction to LNG_SHARE_ONE: "0.25" is 25 with 2 digits,
    // and 16 more zeros make it 25 * 10^16.
    for (std::size_t Ndx = StrDigits.size(); Ndx < 18; ++Ndx) LngDigits *= 10;
    Size.MbrIntKind = SIZE_SHARE;
    Size.MbrShare = LngDigits;
  } else {
    if (ParseCount(StrWord, &Size.MbrNdxRows) != COUNT_OK || Size.MbrNdxRows < 1) return false;
  }
  *PtrSize = Size;
  return true;
}

// The rows of each part of a file of NdxHeld rows. Shares are of the whole
// file, rounded down; where no part is the rest, the parts given as shares
// take together their shares' sum of the rows, rounded down, the rows left
// by rounding each down going to the largest remainders (the first part of
// equal ones). The rest is what the others leave, and may be negative.
std::vector<long long> RowsOfSizes(const std::vector<TSize>& DyaSizes, int NdxHeld) {
  // The results are long long because sizes that do not fit the file are still returned; RunSplit
  // refuses them.
  std::vector<long long> DyaLngRows(DyaSizes.size(), 0);
  TShare ShareSum = 0;
  long long LngTaken = 0;
  int NdxRest = -1;
  std::vector<TShare> DyaRemainders(DyaSizes.size(), 0);
  for (std::size_t NdxPart = 0; NdxPart < DyaSizes.size(); ++NdxPart) {
    const TSize& Size = DyaSizes[NdxPart];
    if (Size.MbrIntKind == SIZE_REST) {
      NdxRest = static_cast<int>(NdxPart);
      // The rest adds nothing to LngTaken, since its rows are worked out from that sum once the
      // other parts are known.
      continue;
    }
    if (Size.MbrIntKind == SIZE_ROWS) {
      DyaLngRows[NdxPart] = Size.MbrNdxRows;
    } else {
      // For 33% of 10 rows the product is 3.3 * 10^18: 3 whole rows and a remainder of 0.3 *
      // 10^18.
      const TShare Product = Size.MbrShare * static_cast<TShare>(NdxHeld);
      DyaLngRows[NdxPart] = static_cast<long long>(Product / LNG_SHARE_ONE);
      DyaRemainders[NdxPart] = Product % LNG_SHARE_ONE;
      ShareSum += Size.MbrShare;
    }
    LngTaken += DyaLngRows[NdxPart];
  }
  if (NdxRest >= 0) {
    DyaLngRows[static_cast<std::size_t>(NdxRest)] = NdxHeld - LngTaken;
    return DyaLngRows;
  }
  // The shares are summed before rounding, so two halves of 7 rows claim 7 while each alone gives
  // 3, and one row is left to hand out. Three shares of 33% of 10 rows claim 9, which they already
  // have, and the tenth row stays out.
  long long LngLeft = static_cast<long long>(ShareSum * static_cast<TShare>(NdxHeld) / LNG_SHARE_ONE);
  for (std::size_t NdxPart = 0; NdxPart < DyaSizes.size(); ++NdxPart) {
    if (DyaSizes[NdxPart].MbrIntKind == SIZE_SHARE) LngLeft -= DyaLngRows[NdxPart];
  }
  // The rows left are the whole part of the sum of the remainders, so they are fewer than the
  // parts with a remainder above zero. Setting a remainder to 0 once served therefore gives no
  // part a second row.
  for (; LngLeft > 0; --LngLeft) {
    std::size_t NdxBest = DyaSizes.size();
    for (std::size_t NdxPart = 0; NdxPart < DyaSizes.size(); ++NdxPart) {
      if (DyaSizes[NdxPart].MbrIntKind != SIZE_SHARE) continue;
      // DyaSizes.size() stands for no part chosen yet. The strict comparison keeps the earlier of
      // two equal remainders, so with 7 rows in two halves the first part gets 4.
      if (NdxBest == DyaSizes.size() || DyaRemainders[NdxPart] > DyaRemainders[NdxBest]) NdxBest = NdxPart;
    }
    ++DyaLngRows[NdxBest];
    DyaRemainders[NdxBest] = 0;
  }
  return DyaLngRows;
}

const char* const STR_SIZE_FORMS = "a whole number of rows (at least 1), a percentage (20%), a fraction (0.2) or rest";

}  // namespace

int RunSplit(const TSplitOptions& Command) {
  const std::vector<const char*>& DyaStrWords = Command.MbrDyaStrOperands;
  // One file, k sizes and k outputs make 2k + 1 words: an odd number, and at least 3.
  if (DyaStrWords.size() < 3 || DyaStrWords.size() % 2 == 0) {
    std::cerr << STR_TOOL << " split: give the file, then the size of each part, then the file of each part" << std::endl;
    std::cerr << UsageOf("split") << "Try 'dataset help split' for more information." << std::endl;
    return 1;
  }
  const char* StrFile = DyaStrWords[0];
  const int NdxParts = static_cast<int>((DyaStrWords.size() - 1) / 2);
  std::vector<TSize> DyaSizes;
  bool BlnRest = false;
  for (int NdxPart = 0; NdxPart < NdxParts; ++NdxPart) {
    const char* StrSize = DyaStrWords[static_cast<std::size_t>(1 + NdxPart)];
    TSize Size;
    if (!ParseSize(StrSize, &Size)) {
      return Fail(std::string("split: the size of part ") + std::to_string(NdxPart + 1) + " is '" + StrSize +
                  "'; a size is " + STR_SIZE_FORMS);
    }
    // RowsOfSizes remembers a single rest part, so a second one has to be stopped here.
    if (Size.MbrIntKind == SIZE_REST && BlnRest) return Fail("split: one part's size can be rest, not two");
    BlnRest = BlnRest || Size.MbrIntKind == SIZE_REST;
    DyaSizes.push_back(Size);
  }
  const unsigned int IntSeed = Command.MbrBlnSeeded ? Command.MbrIntSeed : SystemSeed();
  if (!MaxLengthRefusal(Command.MbrNdxMaxLength).empty()) return Fail("split: " + MaxLengthRefusal(Command.MbrNdxMaxLength));

  // Every part is made before the file is read, and none replaced unless
  // all are complete; the file read is none of them.
  TOutputSet Outputs(STR_TOOL);
  Outputs.AddNamedInput(StrFile, (std::string("the file read (") + StrFile + ")").c_str());
  for (int NdxPart = 0; NdxPart < NdxParts; ++NdxPart) {
    // The outputs are added in the order of the parts, because the part's number is used below as
    // the number of its output.
    if (Outputs.Add(DyaStrWords[static_cast<std::size_t>(1 + NdxParts + NdxPart)]) < 0) return Outputs.ReportFailure();
  }
  // When a part itself goes to standard output, the report moves to standard error so as not to
  // mix with the rows.
  std::ostream& Report = Outputs.WritesStandardOutput() ? std::cerr : std::cout;

  // The rows in written form, as the file writes them: each part takes its
  // rows' text without a conversion.
  std::unique_ptr<TWrittenRows> PtrRows;
  if (!LoadRowsForParts("split", StrFile, static_cast<std::size_t>(Command.MbrNdxMaxLength), &PtrRows)) return 1;
  TWrittenRows& Rows = *PtrRows;
  const int NdxHeld = Rows.Slots();

  const std::vector<long long> DyaLngRows = RowsOfSizes(DyaSizes, NdxHeld);
  long long LngTotal = 0;
  for (int NdxPart = 0; NdxPart < NdxParts; ++NdxPart) {
    // Counting the rest would hide an overrun: for 200 and rest of 150 rows, RowsOfSizes gives 200
    // and -50, which add up to 150. Left out, the total is 200 and is refused below.
    if (DyaSizes[static_cast<std::size_t>(NdxPart)].MbrIntKind != SIZE_REST) LngTotal += DyaLngRows[static_cast<std::size_t>(NdxPart)];
  }
  if (LngTotal > NdxHeld) {
    return Fail(std::string("split: the sizes add up to ") + std::to_string(LngTotal) +
                (LngTotal == 1 ? " row; " : " rows; ") + StrFile + " holds " + std::to_string(NdxHeld));
  }
  for (int NdxPart = 0; NdxPart < NdxParts; ++NdxPart) {
    // Catches small shares and an empty rest: 1% of 50 rows rounds down to 0, and 100% with rest
    // leaves the rest nothing.
    if (DyaLngRows[static_cast<std::size_t>(NdxPart)] >= 1) continue;
    return Fail(std::string("split: part ") + std::to_string(NdxPart + 1) + " ('" +
                DyaStrWords[static_cast<std::size_t>(1 + NdxPart)] + "') comes to no rows of the " +
                RowsText(NdxHeld) + " " + StrFile + " holds; a part holds at least 1");
  }
  std::vector<int> DyaNdxSizes;
  // Each size is at least 1 and together they are at most NdxHeld, so every one fits an int.
  for (const long long LngRows : DyaLngRows) DyaNdxSizes.push_back(static_cast<int>(LngRows));

  TStrata Strata;
  if (Command.MbrBlnStratify) {
    if (!Rows.Labelled()) {
      return Fail(std::string("split: --stratify keeps the proportions of the classes of a labelled file; ") + StrFile +
                  " has no labels");
    }
    Strata = StrataOf(Rows);
  }
  const bool BlnShuffle = !Command.MbrBlnNoShuffle;
  if (BlnShuffle) {
    // Draws made between here and PlanParts would change which rows a given seed picks.
    Common::SeedRandom(IntSeed);
    if (Command.MbrBlnVerbose) {
      std::cerr << STR_TOOL << ": split: seed " << IntSeed;
      // A seed from the system is known only to this run, so the message gives the option that
      // repeats the split.
      if (!Command.MbrBlnSeeded) std::cerr << " (from the system; --seed " << IntSeed << " makes this split again)";
      std::cerr << std::endl;
    }
  }
  std::vector<int> DyaNdxCounts;
  std::vector<int> DyaNdxSlots =
      PlanParts(NdxHeld, Command.MbrBlnStratify ? &Strata : nullptr, DyaNdxSizes, BlnShuffle, &DyaNdxCounts);
  if (Command.MbrBlnVerbose && Command.MbrBlnStratify) {
    for (std::size_t NdxClass = 0; NdxClass < Strata.MbrDyaNdxHeld.size(); ++NdxClass) {
      std::cerr << STR_TOOL << ": split: class '" << Strata.MbrDyaStrNames[NdxClass] << "', "
                << RowsText(Strata.MbrDyaNdxHeld[NdxClass]) << ":";
      for (int NdxPart = 0; NdxPart < NdxParts; ++NdxPart) {
        // The counts lie class by class, NdxParts to a class, as PlanParts fills them.
        std::cerr << (NdxPart > 0 ? ", " : " ") << DyaNdxCounts[NdxClass * static_cast<std::size_t>(NdxParts) + static_cast<std::size_t>(NdxPart)];
      }
      std::cerr << std::endl;
    }
  }
  // From here on the rows are no longer in file order, so Strata.MbrDyaNdxClassOf no longer
  // matches them.
  ArrangeRows(Rows, std::move(DyaNdxSlots));

  int NdxFirst = 0;
  for (int NdxPart = 0; NdxPart < NdxParts; ++NdxPart) {
    const int NdxSize = DyaNdxSizes[static_cast<std::size_t>(NdxPart)];
    // The rows of a part now lie side by side, so one range is enough: sizes 120 and 30 are slots
    // 0 to 119 and 120 to 149.
    if (!WriteParts(Outputs, NdxPart, Rows, {{NdxFirst, NdxSize}})) return Outputs.ReportFailure();
    NdxFirst += NdxSize;
  }
  // The lines naming each file and its rows come after this, so they are printed only for a split
  // that succeeded as a whole.
  if (!Outputs.Commit()) return Outputs.ReportFailure();
  for (int NdxPart = 0; NdxPart < NdxParts; ++NdxPart) {
    const char* StrDestination = Outputs.DestinationName(NdxPart);
    Report << (std::strcmp(StrDestination, "-") == 0 ? "(standard output)" : StrDestination) << ": "
           << RowsText(DyaNdxSizes[static_cast<std::size_t>(NdxPart)]) << std::endl;
  }
  return 0;
}

// ---------------------------------------------------------------- the command

namespace {

// The options, each bound to its member of the record.
constexpr TOption<TSplitOptions> DYA_OPTIONS[] = {
    SeedOption("--seed", &TSplitOptions::MbrIntSeed, &TSplitOptions::MbrBlnSeeded),
    FlagOption("--no-shuffle", &TSplitOptions::MbrBlnNoShuffle),
    FlagOption("--stratify", &TSplitOptions::MbrBlnStratify),
    FlagOption("--verbose", &TSplitOptions::MbrBlnVerbose),
    CountOption("--max-length", &TSplitOptions::MbrNdxMaxLength),
    ThreadsOption(&TSplitOptions::MbrNdxThreads),
};

// Gives the command the plain signature that COMMAND_SPLIT points to, and ties the option table to
// RunSplit.
int RunSplitWords(int NdxWords, char** DyaStrWords) {
  return RunCommand("split", DYA_OPTIONS, NdxWords, DyaStrWords, &RunSplit);
}

}  // namespace

// constinit has the record initialised before any code runs, so it can be read during the start-up
// of other objects.
constinit const TDatasetCommand COMMAND_SPLIT = {
    "split", "dataset split [--seed N] [--stratify] [--no-shuffle] [--verbose] FILE SIZE1..SIZEk OUT1..OUTk",
    "Shuffles the rows of FILE and writes them as k data-set files of the given\n"
    "sizes, in order (a training, a validation and a test part, say); rows past\n"
    "the sum of the sizes are left out. Labels stay with their rows.\n"
    "\n"
    "A size is a number of rows (500), a percentage of the file's rows (20%), a\n"
    "fraction of them (0.2), or rest: the rows the other parts leave (one part at\n"
    "most). Percentages and fractions are rounded down; where no part is the\n"
    "rest, the rows that rounding leaves go to the parts with the largest\n"
    "remainders, so that '80% 20%' takes every row.\n"
    "\n"
    "  --seed N             draw from seed N (0 to 4294967295): the same seed and file\n"
    "                       give the same parts (default: a seed from the system)\n"
    "  --stratify           every part keeps the proportions of the classes (each\n"
    "                       row's first label) of a labelled file: each class gives\n"
    "                       each part its share of the part, rounded so that every\n"
    "                       part has its size and every class of at least as many rows\n"
    "                       as there are parts is in each\n"
    "  --no-shuffle         consecutive parts in the file's order (with --stratify,\n"
    "                       each class's rows in its order)\n"
    "  --verbose            tell the seed, and with --stratify each class's rows in\n"
    "                       each part, on standard error\n"
    "  --max-length BYTES   the longest word of FILE read (default 67108864, 64 MiB;\n"
    "                       at least 1024)\n"
    "  --threads N          read and write with N threads (default, and 0: every core\n"
    "                       the process may use; 1: one thread); the result is the same\n"
    "                       for every N\n"
    "\n"
    "Sizes and the seed are whole decimal numbers ('+5' is 5, blanks around allowed).\n"
    "Example: dataset split --stratify --seed 1 iris.dat 80% rest train.dat test.dat\n",
    &RunSplitWords};
