#include "apps/source/Data/dataset/Split.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Working/Common/Random.h"
#include "Working/DataObject/Data.h"
#include "Working/DataTools/DataManip/DataManip.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/FileHandler/RowWriter.h"
#include "Working/KQmessage/TException.h"
#include "apps/source/Data/dataset/CommandLine.h"
#include "apps/source/Data/shared/Messages.h"
#include "apps/source/Data/shared/SafeOutput.h"

namespace {

constexpr const char* STR_TOOL = "dataset";

int Fail(const std::string& StrMessage) {
  std::cerr << STR_TOOL << ": " << StrMessage << std::endl;
  return 1;
}

// A whole decimal number from 0 to LngMax, the whole word; -1 otherwise.
long long WholeNumber(const char* StrWord, long long LngMax) {
  long long LngValue = 0;
  if (*StrWord == '\0') return -1;
  for (const char* PtrAt = StrWord; *PtrAt != '\0'; ++PtrAt) {
    if (*PtrAt < '0' || *PtrAt > '9') return -1;
    LngValue = LngValue * 10 + (*PtrAt - '0');
    if (LngValue > LngMax) return -1;
  }
  return LngValue;
}

unsigned int SystemSeed() {
  unsigned int IntSeed = 0;
  if (getrandom(&IntSeed, sizeof IntSeed, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof IntSeed)) return IntSeed;
  return static_cast<unsigned int>(std::time(nullptr));
}

// Data sets owned as a group.
struct TOwnedParts {
  std::vector<Data*> MbrDyaPtrDat;
  ~TOwnedParts() {
    for (Data* PtrDat : MbrDyaPtrDat) delete PtrDat;
  }
};

}  // namespace

int RunSplit(const TDatasetCommand& Command) {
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
    const long long LngSize = WholeNumber(StrSize, 2147483647);
    if (LngSize < 1) {
      return Fail(std::string("split: the size of part ") + std::to_string(NdxPart + 1) + " is '" + StrSize +
                  "'; a size is a whole number of rows, at least 1");
    }
    DyaNdxSizes.push_back(static_cast<int>(LngSize));
  }
  unsigned int IntSeed = 0;
  if (Command.Has("--seed")) {
    const long long LngSeed = WholeNumber(Command.Value("--seed"), 4294967295LL);
    if (LngSeed < 0) {
      return Fail(std::string("split: the seed '") + Command.Value("--seed") + "' is not a whole number from 0 to 4294967295");
    }
    IntSeed = static_cast<unsigned int>(LngSeed);
  } else {
    IntSeed = SystemSeed();
  }

  FileTools Files;
  Data* PtrDatLoaded = nullptr;
  int IntStatus = SUCCESS;
  const char* StrOpen = std::strcmp(StrFile, "-") == 0 ? "/dev/stdin" : StrFile;
  try {
    IntStatus = Files.LoadDataSet(StrOpen, &PtrDatLoaded);
  } catch (const FileTools::Error& Err) {
    delete PtrDatLoaded;
    ReportFileError(STR_TOOL, StrFile, Err);
    return 1;
  }
  const std::unique_ptr<Data> PtrSource(PtrDatLoaded);
  if (IntStatus == OPEN_FAILED) return Fail(std::string("cannot read ") + StrFile + ": " + ReasonNotOpened(StrOpen));
  if (IntStatus == BAD_FORMAT) return Fail(std::string(StrFile) + ": holds generated outputs; split divides class files");

  long long LngTotal = 0;
  for (const int NdxSize : DyaNdxSizes) LngTotal += NdxSize;
  if (LngTotal > PtrSource->MbrNdxDataRows) {
    return Fail(std::string("split: the sizes add up to ") + std::to_string(LngTotal) + " rows; " + StrFile + " holds " +
                std::to_string(PtrSource->MbrNdxDataRows));
  }
  std::unique_ptr<Data> PtrShuffled;
  Data* PtrOrdered = PtrSource.get();
  if (!Command.Has("--no-shuffle")) {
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
    const char* StrDestination = DyaStrWords[static_cast<std::size_t>(1 + NdxParts + NdxPart)];
    TSafeOutput Output;
    if (!Output.Create(StrDestination)) {
      return ReportOutputFailure(STR_TOOL, "create", StrDestination, std::strerror(Output.MbrIntReason));
    }
    int IntReason = 0;
    const int IntSaved = TRowWriter::SaveDataSet(&TSafeOutput::WriteBytes, &Output,
                                                  Parts.MbrDyaPtrDat[static_cast<std::size_t>(NdxPart)], nullptr, &IntReason);
    if (IntSaved == BAD_FORMAT) {
      return ReportOutputFailure(STR_TOOL, "write", StrDestination, "a label name is not a word and would not read back");
    }
    if (IntSaved != SUCCESS || !Output.Commit()) {
      return ReportOutputFailure(STR_TOOL, "write", StrDestination,
                                 std::strerror(IntSaved != SUCCESS ? IntReason : Output.MbrIntReason));
    }
    if (std::strcmp(StrDestination, "-") != 0) {
      const int NdxRows = DyaNdxSizes[static_cast<std::size_t>(NdxPart)];
      std::cout << StrDestination << ": " << NdxRows << (NdxRows == 1 ? " row" : " rows") << std::endl;
    }
  }
  return 0;
}
