/*
 * Divides the rows of a data-set file at random into K folds and writes each fold, or each train
 * and test pair, as its own file in one folder. RunFoldsWords has the command's words read into a
 * TFoldsOptions, from which RunFolds does the work. The outputs are registered first; then the
 * rows are loaded, planned, put in fold order and written as ranges of slots. Outputs are
 * addressed by number, so the loop that registers them and the loop that writes them must go
 * through the files in the same order. Commit comes last and puts the whole set in place.
 */
#include "apps/source/Data/dataset/Folds.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <iterator>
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

// Returns 1, so that a caller can report and leave with the exit status in one statement.
int Fail(const std::string& StrMessage) {
  std::cerr << STR_TOOL << ": folds: " << StrMessage << std::endl;
  return 1;
}

// "fold3.dat", its number as wide as the largest's, so that the files list
// in order.
std::string FileName(const char* StrStem, int NdxFold, int NdxFolds) {
  // Names count from 1 while NdxFold counts from 0: with 12 folds, NdxFold 2 gives "3", padded
  // with 2 - 1 = 1 zero to "fold03.dat". NdxFold must stay below NdxFolds; a longer number would
  // make the unsigned subtraction wrap to a huge count.
  std::string StrNumber = std::to_string(NdxFold + 1);
  StrNumber.insert(0, std::to_string(NdxFolds).size() - StrNumber.size(), '0');
  return StrStem + StrNumber + ".dat";
}

// The .dat files of the folder NdxFolder (StrFolder) besides DyaStrWritten,
// sorted, but for any that reaches the file read (itself or a link to it):
// that one is never removed, wherever it lies.
std::vector<std::string> OthersInFolder(const TOutputSet& Outputs, int NdxFolder, const char* StrFolder,
                                        const char* StrFile, std::vector<std::string> DyaStrWritten) {
  // set_difference needs both ranges in the same ascending order. The written names arrive in fold
  // order, with train and test taking turns, so they are sorted here, in a copy that leaves the
  // caller's vector alone. The listed names are used in the order ListFolder gives them.
  std::sort(DyaStrWritten.begin(), DyaStrWritten.end());
  const std::vector<std::string> DyaStrListed = Outputs.ListFolder(NdxFolder, ".dat");
  std::vector<std::string> DyaStrOthers;
  std::set_difference(DyaStrListed.begin(), DyaStrListed.end(), DyaStrWritten.begin(), DyaStrWritten.end(),
                      std::back_inserter(DyaStrOthers));
  struct stat StatFile {};
  // For "-", or a file that cannot be looked up, there is no device and inode to compare, so the
  // list goes back whole.
  if (std::strcmp(StrFile, "-") == 0 || stat(StrFile, &StatFile) != 0) return DyaStrOthers;
  // stat follows symbolic links, and device and inode together identify a file, so a link to the
  // file read is matched whatever its name. An entry that stat cannot look up stays in the list.
  std::erase_if(DyaStrOthers, [&](const std::string& StrName) {
    struct stat StatEntry {};
    return stat((std::string(StrFolder) + "/" + StrName).c_str(), &StatEntry) == 0 &&
           StatEntry.st_dev == StatFile.st_dev && StatEntry.st_ino == StatFile.st_ino;
  });
  return DyaStrOthers;
}

// The first few names, and "..." for more.
std::string NamesText(const std::vector<std::string>& DyaStrNames) {
  constexpr std::size_t NDX_SHOWN = 5;
  std::string StrNames;
  // Of 7 names the loop takes the first five and the line after it adds ", ..."; five names or
  // fewer are shown whole.
  for (std::size_t NdxName = 0; NdxName < DyaStrNames.size() && NdxName < NDX_SHOWN; ++NdxName) {
    StrNames += (NdxName == 0 ? "" : ", ") + DyaStrNames[NdxName];
  }
  if (DyaStrNames.size() > NDX_SHOWN) StrNames += ", ...";
  return StrNames;
}

}  // namespace

// The checks run from cheap to costly: the words, the options, the outputs, the folder's other
// files, and then the rows, so that most refusals come before a long read. The status is 0 only
// after Commit has succeeded.
int RunFolds(const TFoldsOptions& Command) {
  const std::vector<const char*>& DyaStrWords = Command.MbrDyaStrOperands;
  if (DyaStrWords.size() != 3) {
    std::cerr << STR_TOOL << " folds: give the number of folds, the file and the folder for the folds" << std::endl;
    std::cerr << UsageOf("folds") << "Try 'dataset help folds' for more information." << std::endl;
    return 1;
  }
  int NdxFolds = 0;
  // A single fold would be the whole file, and with --pairs its train file would have no rows
  // left, so the count starts at 2.
  if (ParseCount(DyaStrWords[0], &NdxFolds) != COUNT_OK || NdxFolds < 2) {
    return Fail(std::string("the number of folds is '") + DyaStrWords[0] + "'; it is a whole number, at least 2");
  }
  const char* StrFile = DyaStrWords[1];
  const char* StrFolder = DyaStrWords[2];
  // The seed is settled here as a number even when the system supplies it, so that --verbose can
  // show the value that repeats the draw.
  const unsigned int IntSeed = Command.MbrBlnSeeded ? Command.MbrIntSeed : SystemSeed();
  if (!MaxLengthRefusal(Command.MbrNdxMaxLength).empty()) return Fail(MaxLengthRefusal(Command.MbrNdxMaxLength));

  // Every file is made before the file is read: the folder, then its files.
  TOutputSet Outputs(STR_TOOL);
  Outputs.AddNamedInput(StrFile, (std::string("the file read (") + StrFile + ")").c_str());
  const int NdxFolder = Outputs.AddFolder(StrFolder);
  if (NdxFolder < 0) return Outputs.ReportFailure();
  std::vector<std::string> DyaStrWritten;
  // The write loop further down counts its outputs from 0 in this same order. With --pairs and 3
  // folds that is train1, test1, train2, test2, train3, test3 as outputs 0 to 5; a change of order
  // here must be made there too.
  for (int NdxFold = 0; NdxFold < NdxFolds; ++NdxFold) {
    for (const char* StrStem : Command.MbrBlnPairs ? std::vector<const char*>{"train", "test"} : std::vector<const char*>{"fold"}) {
      DyaStrWritten.push_back(FileName(StrStem, NdxFold, NdxFolds));
      if (Outputs.AddInFolder(NdxFolder, DyaStrWritten.back().c_str()) < 0) return Outputs.ReportFailure();
    }
  }
  // Folds of an earlier run that this one does not write (more folds, or
  // pairs) would be taken for this run's by whoever lists the folder's .dat
  // files: they go only when told, with the new ones or not at all.
  const std::vector<std::string> DyaStrStale = OthersInFolder(Outputs, NdxFolder, StrFolder, StrFile, DyaStrWritten);
  if (!DyaStrStale.empty() && !Command.MbrBlnReplace) {
    std::cerr << STR_TOOL << ": folds: " << StrFolder << " holds " << DyaStrStale.size()
              << (DyaStrStale.size() == 1 ? " .dat file" : " .dat files") << " that these folds do not write ("
              << NamesText(DyaStrStale) << "), which would be taken for folds of this run" << std::endl;
    std::cerr << STR_TOOL << ": folds: --replace removes them as the folds are written; or write the folds into another "
                             "folder"
              << std::endl;
    return 1;
  }
  // The removals are asked of Outputs instead of being done at once, which ties them to the Commit
  // that puts the new files in place.
  for (const std::string& StrStale : DyaStrStale) {
    if (!Outputs.RemoveInFolder(NdxFolder, StrStale.c_str())) return Outputs.ReportFailure();
  }

  std::unique_ptr<TWrittenRows> PtrRows;
  if (!LoadRowsForParts("folds", StrFile, static_cast<std::size_t>(Command.MbrNdxMaxLength), &PtrRows)) return 1;
  TWrittenRows& Rows = *PtrRows;
  const int NdxHeld = Rows.Slots();
  // With fewer rows than folds the sizes below would reach zero: 3 rows in 5 folds would give 1,
  // 1, 1, 0, 0.
  if (NdxHeld < NdxFolds) {
    return Fail(std::string(StrFile) + " holds " + RowsText(NdxHeld) + "; " + std::to_string(NdxFolds) +
                " folds need at least one row each");
  }
  // Sizes as even as can be: the first folds one row more.
  std::vector<int> DyaNdxSizes;
  // The remainder of the division is handed out one row at a time from the front: 11 rows in 3
  // folds give 11 / 3 = 3 each and 11 % 3 = 2 left over, so the sizes are 4, 4, 3 and add up to 11
  // again.
  for (int NdxFold = 0; NdxFold < NdxFolds; ++NdxFold) {
    DyaNdxSizes.push_back(NdxHeld / NdxFolds + (NdxFold < NdxHeld % NdxFolds ? 1 : 0));
  }
  // Strata stays empty for a file without labels; PlanParts is then given a null pointer in its
  // place.
  TStrata Strata;
  if (Rows.Labelled()) Strata = StrataOf(Rows);
  // Seeding has to come before PlanParts, or the draw would not follow from the seed that
  // --verbose shows.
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
        // The counts lie class after class, one entry per fold: with 5 folds, class 1 and fold 2
        // are at 1 * 5 + 2 = 7.
        std::cerr << (NdxFold > 0 ? ", " : " ") << DyaNdxCounts[NdxClass * static_cast<std::size_t>(NdxFolds) + static_cast<std::size_t>(NdxFold)];
      }
      std::cerr << std::endl;
    }
  }
  // From here on the rows lie in the planned order, fold after fold, so that each fold is one
  // unbroken run of slots. The plan is moved away and must not be read again.
  ArrangeRows(Rows, std::move(DyaNdxSlots));

  std::vector<std::pair<int, int>> DyaFolds;
  int NdxFirst = 0;
  // Each pair is a fold's first slot and its number of rows: sizes 4, 4, 3 become (0, 4), (4, 4),
  // (8, 3).
  for (const int NdxSize : DyaNdxSizes) {
    DyaFolds.emplace_back(NdxFirst, NdxSize);
    NdxFirst += NdxSize;
  }
  std::vector<long long> DyaLngWritten;
  int NdxOutput = 0;
  for (int NdxFold = 0; NdxFold < NdxFolds; ++NdxFold) {
    std::vector<std::vector<std::pair<int, int>>> DyaFiles;
    if (Command.MbrBlnPairs) {
      // The train file is a copy of all the ranges less the fold tested. With the ranges (0, 4),
      // (4, 4), (8, 3) and NdxFold 1 it holds (0, 4) and (8, 3), 7 rows, and the test file holds
      // (4, 4).
      std::vector<std::pair<int, int>> DyaTrain = DyaFolds;
      DyaTrain.erase(DyaTrain.begin() + NdxFold);
      DyaFiles.push_back(std::move(DyaTrain));
    }
    DyaFiles.push_back({DyaFolds[static_cast<std::size_t>(NdxFold)]});
    for (const auto& DyaRanges : DyaFiles) {
      // Each file is parked as soon as it is written, before the next is begun; none takes its
      // final place until Commit.
      if (!WriteParts(Outputs, NdxOutput, Rows, DyaRanges) || !Outputs.Park(NdxOutput)) return Outputs.ReportFailure();
      long long LngRows = 0;
      for (const auto& Range : DyaRanges) LngRows += Range.second;
      // Kept in output order, so that the report at the end can pair each count with its
      // destination by number.
      DyaLngWritten.push_back(LngRows);
      ++NdxOutput;
    }
  }
  // The report on standard output waits for this to succeed, so it never names files that were not
  // put in place.
  if (!Outputs.Commit()) return Outputs.ReportFailure();
  std::string StrShownFolder = StrFolder;
  if (StrShownFolder.back() != '/') StrShownFolder += '/';
  for (const std::string& StrStale : DyaStrStale) std::cout << StrShownFolder << StrStale << ": removed" << std::endl;
  for (int NdxFile = 0; NdxFile < Outputs.Outputs(); ++NdxFile) {
    std::cout << Outputs.DestinationName(NdxFile) << ": " << RowsText(DyaLngWritten[static_cast<std::size_t>(NdxFile)])
              << std::endl;
  }
  return 0;
}

// ---------------------------------------------------------------- the command

namespace {

// Binds each option to the member of TFoldsOptions it fills. The seed needs a flag beside its
// value, because 0 is a seed that can be asked for and could not stand for "not given".
constexpr TOption<TFoldsOptions> DYA_OPTIONS[] = {
    SeedOption("--seed", &TFoldsOptions::MbrIntSeed, &TFoldsOptions::MbrBlnSeeded),
    FlagOption("--pairs", &TFoldsOptions::MbrBlnPairs),
    FlagOption("--replace", &TFoldsOptions::MbrBlnReplace),
    FlagOption("--verbose", &TFoldsOptions::MbrBlnVerbose),
    CountOption("--max-length", &TFoldsOptions::MbrNdxMaxLength),
    ThreadsOption(&TFoldsOptions::MbrNdxThreads),
};

// Has the signature the command table calls; RunCommand reads the words by DYA_OPTIONS and passes
// the filled record to RunFolds.
int RunFoldsWords(int NdxWords, char** DyaStrWords) {
  return RunCommand("folds", DYA_OPTIONS, NdxWords, DyaStrWords, &RunFolds);
}

}  // namespace

// constinit makes the compiler refuse an initializer that would have to run at start-up, so the
// entry is complete before any dynamic initialization that might look at it.
constinit const TDatasetCommand COMMAND_FOLDS = {
    "folds", "dataset folds [--seed N] [--pairs] [--replace] [--verbose] K FILE FOLDER",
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
    "  --replace            remove the .dat files of FOLDER that these folds do not\n"
    "                       write, such as the folds of an earlier run of more folds\n"
    "                       (without it such a folder is refused; FILE stays)\n"
    "  --verbose            tell the seed, and each class's rows in each fold, on\n"
    "                       standard error\n"
    "  --max-length BYTES   the longest word of FILE read (default 67108864, 64 MiB;\n"
    "                       at least 1024)\n"
    "  --threads N          read and write with N threads (default, and 0: every core\n"
    "                       the process may use; 1: one thread); the result is the same\n"
    "                       for every N\n"
    "\n"
    "Example: dataset folds --pairs --seed 1 5 iris.dat folds\n",
    &RunFoldsWords};
