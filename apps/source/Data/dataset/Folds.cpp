#include "apps/source/Data/dataset/Folds.h"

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

int Fail(const std::string& StrMessage) {
  std::cerr << STR_TOOL << ": folds: " << StrMessage << std::endl;
  return 1;
}

// "fold3.dat", its number as wide as the largest's, so that the files list
// in order.
std::string FileName(const char* StrStem, int NdxFold, int NdxFolds) {
  std::string StrNumber = std::to_string(NdxFold + 1);
  StrNumber.insert(0, std::to_string(NdxFolds).size() - StrNumber.size(), '0');
  return StrStem + StrNumber + ".dat";
}

}  // namespace

int RunFolds(const TFoldsOptions& Command) {
  const std::vector<const char*>& DyaStrWords = Command.MbrDyaStrOperands;
  if (DyaStrWords.size() != 3) {
    std::cerr << STR_TOOL << " folds: give the number of folds, the file and the folder for the folds" << std::endl;
    std::cerr << UsageOf("folds") << "Try 'dataset help folds' for more information." << std::endl;
    return 1;
  }
  int NdxFolds = 0;
  if (ParseCount(DyaStrWords[0], &NdxFolds) != COUNT_OK || NdxFolds < 2) {
    return Fail(std::string("the number of folds is '") + DyaStrWords[0] + "'; it is a whole number, at least 2");
  }
  const char* StrFile = DyaStrWords[1];
  const char* StrFolder = DyaStrWords[2];
  const unsigned int IntSeed = Command.MbrBlnSeeded ? Command.MbrIntSeed : SystemSeed();
  if (!MaxLengthRefusal(Command.MbrNdxMaxLength).empty()) return Fail(MaxLengthRefusal(Command.MbrNdxMaxLength));

  // Every file is made before the file is read: the folder, then its files.
  TOutputSet Outputs(STR_TOOL);
  Outputs.AddNamedInput(StrFile, (std::string("the file read (") + StrFile + ")").c_str());
  const int NdxFolder = Outputs.AddFolder(StrFolder);
  if (NdxFolder < 0) return Outputs.ReportFailure();
  for (int NdxFold = 0; NdxFold < NdxFolds; ++NdxFold) {
    for (const char* StrStem : Command.MbrBlnPairs ? std::vector<const char*>{"train", "test"} : std::vector<const char*>{"fold"}) {
      if (Outputs.AddInFolder(NdxFolder, FileName(StrStem, NdxFold, NdxFolds).c_str()) < 0) return Outputs.ReportFailure();
    }
  }

  std::unique_ptr<TWrittenRows> PtrRows;
  if (!LoadRowsForParts("folds", StrFile, static_cast<std::size_t>(Command.MbrNdxMaxLength), &PtrRows)) return 1;
  TWrittenRows& Rows = *PtrRows;
  const int NdxHeld = Rows.Slots();
  if (NdxHeld < NdxFolds) {
    return Fail(std::string(StrFile) + " holds " + RowsText(NdxHeld) + "; " + std::to_string(NdxFolds) +
                " folds need at least one row each");
  }
  // Sizes as even as can be: the first folds one row more.
  std::vector<int> DyaNdxSizes;
  for (int NdxFold = 0; NdxFold < NdxFolds; ++NdxFold) {
    DyaNdxSizes.push_back(NdxHeld / NdxFolds + (NdxFold < NdxHeld % NdxFolds ? 1 : 0));
  }
  TStrata Strata;
  if (Rows.Labelled()) Strata = StrataOf(Rows);
  Common::SeedRandom(IntSeed);
  if (Command.MbrBlnVerbose) {
    std::cerr << STR_TOOL << ": folds: seed " << IntSeed;
    if (!Command.MbrBlnSeeded) std::cerr << " (from the system; --seed " << IntSeed << " makes these folds again)";
    std::cerr << std::endl;
  }
  std::vector<int> DyaNdxCounts;
  std::vector<int> DyaNdxSlots = PlanParts(NdxHeld, Rows.Labelled() ? &Strata : nullptr, DyaNdxSizes, true, &DyaNdxCounts);
  if (Command.MbrBlnVerbose && Rows.Labelled()) {
    for (std::size_t NdxClass = 0; NdxClass < Strata.MbrDyaNdxHeld.size(); ++NdxClass) {
      std::cerr << STR_TOOL << ": folds: class '" << Strata.MbrDyaStrNames[NdxClass] << "', "
                << RowsText(Strata.MbrDyaNdxHeld[NdxClass]) << ":";
      for (int NdxFold = 0; NdxFold < NdxFolds; ++NdxFold) {
        std::cerr << (NdxFold > 0 ? ", " : " ") << DyaNdxCounts[NdxClass * static_cast<std::size_t>(NdxFolds) + static_cast<std::size_t>(NdxFold)];
      }
      std::cerr << std::endl;
    }
  }
  ArrangeRows(Rows, std::move(DyaNdxSlots));

  std::vector<std::pair<int, int>> DyaFolds;
  int NdxFirst = 0;
  for (const int NdxSize : DyaNdxSizes) {
    DyaFolds.emplace_back(NdxFirst, NdxSize);
    NdxFirst += NdxSize;
  }
  std::vector<long long> DyaLngWritten;
  int NdxOutput = 0;
  for (int NdxFold = 0; NdxFold < NdxFolds; ++NdxFold) {
    std::vector<std::vector<std::pair<int, int>>> DyaFiles;
    if (Command.MbrBlnPairs) {
      std::vector<std::pair<int, int>> DyaTrain = DyaFolds;
      DyaTrain.erase(DyaTrain.begin() + NdxFold);
      DyaFiles.push_back(std::move(DyaTrain));
    }
    DyaFiles.push_back({DyaFolds[static_cast<std::size_t>(NdxFold)]});
    for (const auto& DyaRanges : DyaFiles) {
      if (!WriteParts(Outputs, NdxOutput, Rows, DyaRanges) || !Outputs.Park(NdxOutput)) return Outputs.ReportFailure();
      long long LngRows = 0;
      for (const auto& Range : DyaRanges) LngRows += Range.second;
      DyaLngWritten.push_back(LngRows);
      ++NdxOutput;
    }
  }
  if (!Outputs.Commit()) return Outputs.ReportFailure();
  for (int NdxFile = 0; NdxFile < Outputs.Outputs(); ++NdxFile) {
    std::cout << Outputs.DestinationName(NdxFile) << ": " << RowsText(DyaLngWritten[static_cast<std::size_t>(NdxFile)])
              << std::endl;
  }
  return 0;
}

// ---------------------------------------------------------------- the command

namespace {

constexpr TOption<TFoldsOptions> DYA_OPTIONS[] = {
    SeedOption("--seed", &TFoldsOptions::MbrIntSeed, &TFoldsOptions::MbrBlnSeeded),
    FlagOption("--pairs", &TFoldsOptions::MbrBlnPairs),
    FlagOption("--verbose", &TFoldsOptions::MbrBlnVerbose),
    CountOption("--max-length", &TFoldsOptions::MbrNdxMaxLength),
};

int RunFoldsWords(int NdxWords, char** DyaStrWords) {
  return RunCommand("folds", DYA_OPTIONS, NdxWords, DyaStrWords, &RunFolds);
}

}  // namespace

constinit const TDatasetCommand COMMAND_FOLDS = {
    "folds", "dataset folds [--seed N] [--pairs] [--verbose] K FILE FOLDER",
    "Draws the rows of FILE into K folds for cross-validation, each row in exactly\n"
    "one, the folds' sizes as even as can be, and writes them into FOLDER (made\n"
    "when missing) as fold1.dat .. foldK.dat. The folds of a labelled file keep\n"
    "the proportions of its classes (each row's first label), as split --stratify\n"
    "keeps them; the rows of each fold are in a random order.\n"
    "\n"
    "  --seed N             draw from seed N (0 to 4294967295): the same seed and file\n"
    "                       give the same folds (default: a seed from the system)\n"
    "  --pairs              write the K pairs of cross-validation instead: testI.dat\n"
    "                       is fold I, trainI.dat every other fold, one after another\n"
    "  --verbose            tell the seed, and each class's rows in each fold, on\n"
    "                       standard error\n"
    "  --max-length BYTES   the longest word of FILE read (default 67108864, 64 MiB;\n"
    "                       at least 1024)\n"
    "\n"
    "Example: dataset folds --pairs --seed 1 5 iris.dat folds\n",
    &RunFoldsWords};
