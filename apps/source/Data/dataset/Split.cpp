#include "apps/source/Data/dataset/Split.h"

#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Working/Common/Random.h"
#include "Working/DataObject/Data.h"
#include "Working/DataTools/DataManip/DataManip.h"
#include "Working/FileHandler/DataSetLoader.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/FileHandler/InputFile.h"
#include "Working/FileHandler/RowWriter.h"
#include "Working/KQmessage/TException.h"
#include "apps/source/Data/dataset/CommandLine.h"
#include "apps/source/Data/shared/CommandKit.h"
#include "apps/source/Data/shared/Messages.h"
#include "apps/source/Data/shared/OutputSet.h"
#include "apps/source/Data/shared/SafeOutput.h"

namespace {

constexpr const char* STR_TOOL = "dataset";

int Fail(const std::string& StrMessage) {
  std::cerr << STR_TOOL << ": " << StrMessage << std::endl;
  return 1;
}

// Data sets owned as a group.
struct TOwnedParts {
  std::vector<Data*> MbrDyaPtrDat;
  ~TOwnedParts() {
    for (Data* PtrDat : MbrDyaPtrDat) delete PtrDat;
  }
};

}  // namespace

int RunSplit(const TSplitOptions& Command) {
  const std::vector<const char*>& DyaStrWords = Command.MbrDyaStrOperands;
  if (DyaStrWords.size() < 3 || DyaStrWords.size() % 2 == 0) {
    std::cerr << STR_TOOL << " split: give the file, then the size of each part, then the file of each part" << std::endl;
    std::cerr << UsageOf("split") << "Try 'dataset help split' for more information." << std::endl;
    return 1;
  }
  const char* StrFile = DyaStrWords[0];
  const int NdxParts = static_cast<int>((DyaStrWords.size() - 1) / 2);
  std::vector<int> DyaNdxSizes;
  for (int NdxPart = 0; NdxPart < NdxParts; ++NdxPart) {
    const char* StrSize = DyaStrWords[static_cast<std::size_t>(1 + NdxPart)];
    int NdxSize = 0;
    if (ParseCount(StrSize, &NdxSize) != COUNT_OK || NdxSize < 1) {
      return Fail(std::string("split: the size of part ") + std::to_string(NdxPart + 1) + " is '" + StrSize +
                  "'; a size is a whole number of rows, at least 1");
    }
    DyaNdxSizes.push_back(NdxSize);
  }
  const unsigned int IntSeed = Command.MbrBlnSeeded ? Command.MbrIntSeed : SystemSeed();
  if (!MaxLengthRefusal(Command.MbrNdxMaxLength).empty()) return Fail("split: " + MaxLengthRefusal(Command.MbrNdxMaxLength));

  // Every part is made before the file is read, and none replaced unless
  // all are complete; the file read is none of them.
  TOutputSet Outputs(STR_TOOL);
  Outputs.AddNamedInput(StrFile, (std::string("the file read (") + StrFile + ")").c_str());
  for (int NdxPart = 0; NdxPart < NdxParts; ++NdxPart) {
    if (Outputs.Add(DyaStrWords[static_cast<std::size_t>(1 + NdxParts + NdxPart)]) < 0) return Outputs.ReportFailure();
  }

  TInputFile In;
  if (!In.Open(StrFile)) return Fail(std::string("cannot read ") + StrFile + ": " + std::strerror(In.Reason()));
  Data* PtrDatLoaded = nullptr;
  Data* PtrDatGenerated = nullptr;
  try {
    TDataSetLoader Loader;
    Loader.SetWordLimit(static_cast<std::size_t>(Command.MbrNdxMaxLength));
    Loader.LoadDataSets(In, &PtrDatLoaded, &PtrDatGenerated);
  } catch (const FileTools::Error& Err) {
    delete PtrDatLoaded;
    delete PtrDatGenerated;
    ReportFileError(STR_TOOL, StrFile, Err);
    return 1;
  }
  const std::unique_ptr<Data> PtrSource(PtrDatLoaded);
  const std::unique_ptr<Data> PtrGenerated(PtrDatGenerated);
  if (PtrGenerated != nullptr) return Fail(std::string(StrFile) + ": holds generated outputs; split divides class files");
  // A file without columns holds no data set, and no rows to divide.
  const Data Nothing(0, 0, 0, false);
  const int NdxHeld = PtrSource != nullptr ? PtrSource->MbrNdxDataRows : Nothing.MbrNdxDataRows;

  long long LngTotal = 0;
  for (const int NdxSize : DyaNdxSizes) LngTotal += NdxSize;
  if (LngTotal > NdxHeld) {
    return Fail(std::string("split: the sizes add up to ") + std::to_string(LngTotal) +
                (LngTotal == 1 ? " row; " : " rows; ") + StrFile + " holds " + std::to_string(NdxHeld));
  }
  std::unique_ptr<Data> PtrShuffled;
  Data* PtrOrdered = PtrSource.get();
  if (!Command.MbrBlnNoShuffle) {
    Common::SeedRandom(IntSeed);
    Data* PtrDatShuffled = nullptr;
    TDataManip::Shuffle(PtrSource.get(), &PtrDatShuffled);
    PtrShuffled.reset(PtrDatShuffled);
    PtrOrdered = PtrShuffled.get();
  }
  TOwnedParts Parts;
  Parts.MbrDyaPtrDat.assign(static_cast<std::size_t>(NdxParts), nullptr);
  TDataManip::Divide(PtrOrdered, NdxParts, DyaNdxSizes.data(), Parts.MbrDyaPtrDat.data());
  // The parts hold the rows' numbers; a labelled file's parts take the
  // labels of the same rows, which lie in reading order from slot 0.
  if (PtrOrdered->MbrBlnLabelled) {
    int NdxFirst = 0;
    for (int NdxPart = 0; NdxPart < NdxParts; ++NdxPart) {
      Data* PtrNumbers = Parts.MbrDyaPtrDat[static_cast<std::size_t>(NdxPart)];
      auto PtrLabelled = std::make_unique<Data>(PtrNumbers->MbrNdxRows, PtrNumbers->MbrNdxInputs, 0, true);
      for (int NdxRow = 0; NdxRow < PtrNumbers->MbrNdxRows; ++NdxRow) {
        TLabelList* PtrLabels = nullptr;
        PtrOrdered->GetLabels(NdxFirst + NdxRow, &PtrLabels);
        PtrLabelled->AppendRow(PtrNumbers->MbrNdxInputs > 0 ? PtrNumbers->MbrDyaRtpInputs[NdxRow] : nullptr, nullptr,
                               PtrLabels);
      }
      NdxFirst += PtrNumbers->MbrNdxRows;
      delete PtrNumbers;
      Parts.MbrDyaPtrDat[static_cast<std::size_t>(NdxPart)] = PtrLabelled.release();
    }
  }

  for (int NdxPart = 0; NdxPart < NdxParts; ++NdxPart) {
    TSafeOutput& Output = Outputs.Output(NdxPart);
    const int IntSaved = TRowWriter::SaveDataSet(&TSafeOutput::WriteBytes, &Output,
                                                  Parts.MbrDyaPtrDat[static_cast<std::size_t>(NdxPart)], nullptr, nullptr);
    if (IntSaved == BAD_FORMAT) {
      return ReportOutputFailure(STR_TOOL, "write", Outputs.DestinationName(NdxPart),
                                 "a label name is not a word and would not read back");
    }
    if (IntSaved != SUCCESS) return Outputs.ReportFailure();
  }
  if (!Outputs.Commit()) return Outputs.ReportFailure();
  std::ostream& Report = Outputs.WritesStandardOutput() ? std::cerr : std::cout;
  for (int NdxPart = 0; NdxPart < NdxParts; ++NdxPart) {
    const char* StrDestination = Outputs.DestinationName(NdxPart);
    const int NdxRows = DyaNdxSizes[static_cast<std::size_t>(NdxPart)];
    Report << (std::strcmp(StrDestination, "-") == 0 ? "(standard output)" : StrDestination) << ": " << NdxRows
           << (NdxRows == 1 ? " row" : " rows") << std::endl;
  }
  return 0;
}

// ---------------------------------------------------------------- the command

namespace {

// The options, each bound to its member of the record.
constexpr TOption<TSplitOptions> DYA_OPTIONS[] = {
    SeedOption("--seed", &TSplitOptions::MbrIntSeed, &TSplitOptions::MbrBlnSeeded),
    FlagOption("--no-shuffle", &TSplitOptions::MbrBlnNoShuffle),
    CountOption("--max-length", &TSplitOptions::MbrNdxMaxLength),
};

int RunSplitWords(int NdxWords, char** DyaStrWords) {
  return RunCommand("split", DYA_OPTIONS, NdxWords, DyaStrWords, &RunSplit);
}

}  // namespace

constinit const TDatasetCommand COMMAND_SPLIT = {
    "split", "dataset split [--seed N] [--no-shuffle] FILE SIZE1..SIZEk OUT1..OUTk",
    "Shuffles the rows of FILE and writes them as k data-set files of the given\n"
    "sizes, in order (a training, a validation and a test part, say); rows past\n"
    "the sum of the sizes are left out. Labels stay with their rows.\n"
    "\n"
    "  --seed N             draw from seed N (0 to 4294967295): the same seed and file\n"
    "                       give the same parts (default: a seed from the system)\n"
    "  --no-shuffle         consecutive parts in the file's order\n"
    "  --max-length BYTES   the longest word of FILE read (default 67108864, 64 MiB;\n"
    "                       at least 1024)\n"
    "\n"
    "Sizes and the seed are whole decimal numbers ('+5' is 5, blanks around allowed).\n",
    &RunSplitWords};
