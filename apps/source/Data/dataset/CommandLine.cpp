#include "apps/source/Data/dataset/CommandLine.h"

#include <cstring>

namespace {

struct TOptionSpec {
  const char* MbrStrName;
  bool MbrBlnValue;  // takes a value
};

struct TCommandSpec {
  const char* MbrStrName;
  const char* MbrStrUsage;
  const char* MbrStrHelp;
  std::vector<TOptionSpec> MbrDyaOptions;
};

const std::vector<TCommandSpec>& Commands() {
  static const std::vector<TCommandSpec> DYA_COMMANDS = {
      {"import", "dataset import [options] DATA.csv DESTINATION",
       "Reads a CSV or TSV file with a header row and writes data-set files.\n"
       "\n"
       "With --label COLUMN, DESTINATION is a folder (made when missing) that receives one\n"
       "labelled class file per distinct value of COLUMN, named after the value\n"
       "(malignant.dat; bytes other than letters, digits and _-+. become %XX, as in\n"
       "Iris%20setosa.dat), and a line per class tells its file and rows. Without it,\n"
       "DESTINATION is one data-set file ('-': standard output).\n"
       "\n"
       "  --label COLUMN       the class column: one labelled class file per value\n"
       "  --outputs COLUMNS    numeric expected outputs instead of a label\n"
       "  --inputs COLUMNS     the input columns (default: every other column)\n"
       "  --delimiter C        the byte between cells: a character, or 'tab'\n"
       "                       (default: from the extension, .tsv or .tab a tab, .csv a\n"
       "                       comma; else the most frequent of , tab ; | in the first line)\n"
       "  --header, --no-header  whether the first row names the columns (default: it\n"
       "                       does when a column it names holds a number below it)\n"
       "  --skip-invalid       leave out the rows with a cell that is not a number (or an\n"
       "                       empty class value), and tell how many\n"
       "\n"
       "COLUMNS is a comma-separated list of names or positions counted from 1.\n"
       "Numbers are read as in data-set files and written with 15 significant digits.\n",
       {{"--label", true},
        {"--outputs", true},
        {"--inputs", true},
        {"--delimiter", true},
        {"--header", false},
        {"--no-header", false},
        {"--skip-invalid", false}}},
      {"export", "dataset export [options] FILE.dat DESTINATION.csv",
       "Writes a data-set file as CSV: a header row, then one line per row with the\n"
       "inputs, the expected outputs and, for a labelled set, a label column holding\n"
       "each row's first label (its class value, %XX made bytes again).\n"
       "\n"
       "  --names a,b,...      the column names (default: x1.., y1.., label)\n"
       "  --names-from DATA.csv  the names of the first row of DATA.csv, the file the set\n"
       "                       was imported from: the label column takes its name and\n"
       "                       place from there (the one not holding numbers below it, or\n"
       "                       the one named by --label)\n"
       "  --label COLUMN       with --names-from: the name of the label column\n"
       "  --label-values       a column per label name holding the row's value of that\n"
       "                       label (0 when the row has none), for rows with several\n"
       "  --delimiter C        the byte between cells (default: a tab for .tsv, else ',')\n"
       "\n"
       "FILE.dat '-' reads standard input, DESTINATION.csv '-' writes standard output.\n",
       {{"--names", true}, {"--names-from", true}, {"--label", true}, {"--label-values", false}, {"--delimiter", true}}},
      {"info", "dataset info [--labels] [--json] FILE...",
       "Tells of each data-set file its header (rows, inputs, expected outputs or\n"
       "labels, generated outputs, errors) and its size in bytes.\n"
       "\n"
       "  --labels             also the number of rows that carry each label name\n"
       "  --json               one JSON array of objects, for scripts\n",
       {{"--labels", false}, {"--json", false}}},
      {"split", "dataset split [--seed N] [--no-shuffle] FILE SIZE1..SIZEk OUT1..OUTk",
       "Shuffles the rows of FILE and writes them as k data-set files of the given\n"
       "sizes, in order (a training, a validation and a test part, say); rows past\n"
       "the sum of the sizes are left out. Labels stay with their rows.\n"
       "\n"
       "  --seed N             draw from seed N (0 to 4294967295): the same seed and file\n"
       "                       give the same parts (default: a seed from the system)\n"
       "  --no-shuffle         consecutive parts in the file's order\n",
       {{"--seed", true}, {"--no-shuffle", false}}},
  };
  return DYA_COMMANDS;
}

const TCommandSpec* FindCommand(const std::string& StrName) {
  for (const TCommandSpec& Spec : Commands()) {
    if (StrName == Spec.MbrStrName) return &Spec;
  }
  return nullptr;
}

bool IsOption(const char* StrWord) {
  if (StrWord[0] != '-') return false;
  if (StrWord[1] == '-') return true;
  return (StrWord[1] >= 'a' && StrWord[1] <= 'z') || (StrWord[1] >= 'A' && StrWord[1] <= 'Z');
}

}  // namespace

TDatasetCommand::TDatasetCommand(int NdxWords, char** DyaStrWords) : MbrIntAction(DATASET_RUN) {
  int NdxWord = 1;
  // Options of the tool itself, before the command.
  if (NdxWord >= NdxWords) {
    MbrIntAction = DATASET_BAD;
    MbrStrProblem = "dataset: no command given";
    return;
  }
  const std::string StrFirst = DyaStrWords[NdxWord];
  if (StrFirst == "--help" || StrFirst == "-h") {
    MbrIntAction = DATASET_HELP;
    return;
  }
  if (StrFirst == "--version") {
    MbrIntAction = DATASET_VERSION;
    return;
  }
  if (StrFirst == "help") {
    MbrIntAction = DATASET_HELP;
    if (NdxWord + 1 < NdxWords) {
      MbrStrCommand = DyaStrWords[NdxWord + 1];
      if (FindCommand(MbrStrCommand) == nullptr) {
        MbrIntAction = DATASET_BAD;
        MbrStrProblem = "dataset: no command '" + MbrStrCommand + "'";
        MbrStrCommand.clear();
      }
    }
    return;
  }
  const TCommandSpec* PtrSpec = FindCommand(StrFirst);
  if (PtrSpec == nullptr) {
    MbrIntAction = DATASET_BAD;
    MbrStrProblem = IsOption(StrFirst.c_str()) ? "dataset: unknown option '" + StrFirst + "' (a command comes first)"
                                               : "dataset: no command '" + StrFirst + "'";
    return;
  }
  MbrStrCommand = StrFirst;
  bool BlnOptions = true;
  for (++NdxWord; NdxWord < NdxWords; ++NdxWord) {
    const char* StrWord = DyaStrWords[NdxWord];
    if (!BlnOptions || !IsOption(StrWord)) {
      MbrDyaStrOperands.push_back(StrWord);
      continue;
    }
    if (std::strcmp(StrWord, "--") == 0) {
      BlnOptions = false;
      continue;
    }
    if (std::strcmp(StrWord, "--help") == 0 || std::strcmp(StrWord, "-h") == 0) {
      MbrIntAction = DATASET_HELP;
      return;
    }
    const char* PtrEquals = std::strchr(StrWord, '=');
    const std::string StrName = PtrEquals == nullptr ? std::string(StrWord) : std::string(StrWord, PtrEquals);
    const TOptionSpec* PtrOption = nullptr;
    for (const TOptionSpec& Option : PtrSpec->MbrDyaOptions) {
      if (StrName == Option.MbrStrName) PtrOption = &Option;
    }
    if (PtrOption == nullptr) {
      MbrIntAction = DATASET_BAD;
      MbrStrProblem = "dataset " + MbrStrCommand + ": unknown option '" + StrName + "'";
      return;
    }
    const char* StrValue = nullptr;
    if (PtrOption->MbrBlnValue) {
      if (PtrEquals != nullptr) {
        StrValue = PtrEquals + 1;
      } else if (NdxWord + 1 < NdxWords) {
        StrValue = DyaStrWords[++NdxWord];
      } else {
        MbrIntAction = DATASET_BAD;
        MbrStrProblem = "dataset " + MbrStrCommand + ": option '" + StrName + "' needs a value";
        return;
      }
    } else if (PtrEquals != nullptr) {
      MbrIntAction = DATASET_BAD;
      MbrStrProblem = "dataset " + MbrStrCommand + ": option '" + StrName + "' takes no value";
      return;
    }
    MbrDyaOptions.emplace_back(StrName, StrValue);
  }
}

bool TDatasetCommand::Has(const char* StrName) const {
  for (const auto& Option : MbrDyaOptions) {
    if (Option.first == StrName) return true;
  }
  return false;
}

const char* TDatasetCommand::Value(const char* StrName) const {
  const char* StrValue = nullptr;
  for (const auto& Option : MbrDyaOptions) {
    if (Option.first == StrName) StrValue = Option.second;
  }
  return StrValue;
}

std::string UsageOf(const std::string& StrCommand) {
  const TCommandSpec* PtrSpec = FindCommand(StrCommand);
  if (PtrSpec != nullptr) return std::string("Usage: ") + PtrSpec->MbrStrUsage + "\n";
  std::string StrUsage = "Usage: dataset COMMAND [options] ...\n";
  for (const TCommandSpec& Spec : Commands()) StrUsage += std::string("       ") + Spec.MbrStrUsage + "\n";
  return StrUsage;
}

std::string HelpOf(const std::string& StrCommand) {
  const TCommandSpec* PtrSpec = FindCommand(StrCommand);
  if (PtrSpec != nullptr) return UsageOf(StrCommand) + "\n" + PtrSpec->MbrStrHelp;
  return UsageOf("") +
         "\n"
         "Brings tables in and out of data-set files, the files that blendrows mixes.\n"
         "\n"
         "  import    a CSV or TSV file into data-set files (one per class with --label)\n"
         "  export    a data-set file into a CSV file\n"
         "  info      the header, size and labels of data-set files\n"
         "  split     a data-set file into shuffled parts of given sizes\n"
         "\n"
         "'dataset help COMMAND' or 'dataset COMMAND --help' tells more of each.\n"
         "'-' stands for standard input or output wherever a file is named; files read\n"
         "may be compressed with gzip or zstd (told by their first bytes).\n"
         "The exit status is 0 after a complete run, 1 after a failure, which is reported.\n";
}
