/*
 * Tells the shape, size and, on request, the label counts of data-set files. The command's words
 * are read into a TInfoOptions and handed to RunInfo, which takes the files one after another:
 * ReadInfo fills a fresh TFileInfo from the file, then TellText or TellJson adds it to one report
 * held in memory. That report goes to standard output only after the last file, while failures go
 * to standard error as they happen. A failed file is left out of the report and turns the exit
 * status to 1, but does not stop the files after it.
 */
#include "apps/source/Data/dataset/Info.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "Working/DataObject/Data.h"
#include "Working/FileHandler/DataSetLoader.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/FileHandler/InputFile.h"
#include "apps/source/Data/dataset/ClassNames.h"
#include "Working/FileHandler/RowSelection.h"
#include "apps/source/Data/dataset/CommandLine.h"
#include "apps/source/Data/shared/CommandKit.h"
#include "apps/source/Data/shared/Messages.h"

namespace {

constexpr const char* STR_TOOL = "dataset";

// What info tells of one file.
struct TFileInfo {
  std::string MbrStrFile;
  int MbrNdxRows = 0;
  int MbrNdxInputs = 0;
  int MbrNdxOutputs = 0;  // -1: labels
  int MbrNdxGenerated = 0;  // -1: labels
  int MbrNdxErrors = 0;
  long long MbrLngBytes = -1;  // -1: not a regular file
  bool MbrBlnHeaderOnly = false;  // the header's claims, the rows not read
  // Set once the rows have been read for their labels. It keeps "no labels found", told in JSON as
  // an empty object, apart from "not asked for", where the key is absent.
  bool MbrBlnCounted = false;
  // Label names with their counts, in the order the names are first met, which is also the order
  // they are told in.
  std::vector<std::pair<std::string, long long>> MbrDyaLabelRows;
};

// The planner of a whole read that keeps no row: the header, as read.
void KeepHeader(void* PtrContext, TRowSelection* PtrSelection) {
  *static_cast<TDataSetHeader*>(PtrContext) = *PtrSelection;
}

// Reads what is told of StrFile, with words of up to NdxMaxLength bytes:
// the whole file (so that the rows told are rows found), or with
// BlnHeaderOnly its header alone; false after a failure, reported.
bool ReadInfo(const char* StrFile, bool BlnLabels, bool BlnHeaderOnly, std::size_t NdxMaxLength, TFileInfo* PtrInfo) {
  PtrInfo->MbrStrFile = StrFile;
  PtrInfo->MbrBlnHeaderOnly = BlnHeaderOnly;
  try {
    TInputFile In;
    TDataSetHeader Header{};
    TDataSetLoader Loader;
    Loader.SetWordLimit(NdxMaxLength);
    // The header alone where it is all that is told, or where --labels reads
    // the file again; otherwise the whole file, every row read and checked
    // and none kept, once.
    const bool BlnHeaderFirst = BlnHeaderOnly || BlnLabels;
    // Open comes first and short-circuits the load, so one message serves both failures, with the
    // reason taken from In. Damage in the content arrives as a FileTools::Error instead and is
    // reported by the catch below.
    if (!In.Open(StrFile) ||
        (BlnHeaderFirst ? Loader.LoadHeader(In, &Header) : Loader.LoadRows(In, &KeepHeader, &Header)) == OPEN_FAILED) {
      std::cerr << STR_TOOL << ": cannot read " << StrFile << ": " << std::strerror(In.Reason()) << std::endl;
      return false;
    }
    // Only a read of the rows can meet cut numbers. With --labels the second read reports them, so
    // they are not told after the header here.
    if (!BlnHeaderFirst) ReportCutNumbers(STR_TOOL, StrFile, Loader.CutNumbers(), Loader.CutLine(), Loader.CutColumn());
    PtrInfo->MbrNdxRows = Header.MbrNdxRows;
    PtrInfo->MbrNdxInputs = Header.MbrNdxInputs;
    PtrInfo->MbrNdxOutputs = Header.MbrBlnLabelled ? -1 : Header.MbrNdxOutputs;
    PtrInfo->MbrNdxGenerated = Header.MbrBlnGeneratedLabels ? -1 : Header.MbrNdxGenerated;
    PtrInfo->MbrNdxErrors = Header.MbrNdxErrors;
    // A pipe or a compressed file leaves the size at -1, which the text report leaves out and the
    // JSON report tells as null.
    if (In.IsRegularFile() && In.Compression() == INPUT_PLAIN) PtrInfo->MbrLngBytes = In.ContentSize();
    if (BlnLabels) {
      // The header load has already consumed the start of the input, and the second load begins
      // with the header again. An input that cannot go back, such as a pipe, fails here.
      if (!In.Rewind()) {
        std::cerr << STR_TOOL << ": " << StrFile << ": --labels reads a file twice; give a file, not a stream" << std::endl;
        return false;
      }
      Data* PtrDatExpected = nullptr;
      Data* PtrDatGenerated = nullptr;
      int IntStatus = SUCCESS;
      TDataSetLoader Loader;
      try {
        IntStatus = Loader.LoadDataSets(In, &PtrDatExpected, &PtrDatGenerated);
        ReportCutNumbers(STR_TOOL, StrFile, Loader.CutNumbers(), Loader.CutLine(), Loader.CutColumn());
      } catch (...) {
        // No unique_ptr owns the two sets yet at this point, so an exception must free whatever
        // the loader had already handed over. Deleting a null pointer does nothing, so neither
        // needs a test.
        delete PtrDatExpected;
        delete PtrDatGenerated;
        throw;
      }
      // From here the sets have owners, so the failure return below frees them as well.
      const std::unique_ptr<Data> PtrExpected(PtrDatExpected);
      const std::unique_ptr<Data> PtrGenerated(PtrDatGenerated);
      if (IntStatus != SUCCESS) {
        std::cerr << STR_TOOL << ": cannot read " << StrFile << ": " << std::strerror(In.Reason()) << std::endl;
        return false;
      }
      PtrInfo->MbrBlnCounted = true;
      // Maps a label name to its index in MbrDyaLabelRows. The vector keeps the order, the map
      // only finds the place.
      std::unordered_map<std::string, std::size_t> MapCountOf;
      for (Data* PtrDat : {PtrExpected.get(), PtrGenerated.get()}) {
        if (PtrDat == nullptr || !PtrDat->MbrBlnLabelled) continue;
        for (int NdxSlot = 0; NdxSlot < PtrDat->MbrNdxDataRows; ++NdxSlot) {
          TLabelList* PtrLabels = nullptr;
          PtrDat->GetLabels(NdxSlot, &PtrLabels);
          for (int NdxLabel = 0; PtrLabels != nullptr && NdxLabel < PtrLabels->MbrNdxLabels; ++NdxLabel) {
            // Each name's count found by hash: many names cost no more per
            // name than a few.
            const char* StrName = PtrLabels->MbrDyaLabels[NdxLabel].MbrStrName;
            auto& DyaCounts = PtrInfo->MbrDyaLabelRows;
            // emplace stores the next free index only for a new name. For the names a, b, a the
            // first two get 0 and 1; the third finds the entry of a, adds nothing, and the count
            // at index 0 becomes 2.
            const auto Found = MapCountOf.emplace(StrName, DyaCounts.size());
            if (Found.second) DyaCounts.emplace_back(StrName, 0);
            ++DyaCounts[Found.first->second].second;
          }
        }
      }
    }
  } catch (const FileTools::Error& Err) {
    ReportFileError(STR_TOOL, StrFile, Err);
    return false;
  }
  return true;
}

// The singular is taken for exactly 1: "1 row", but "0 rows" and "2 rows".
std::string Plural(long long LngCount, const char* StrOne, const char* StrMany) {
  return std::to_string(LngCount) + " " + (LngCount == 1 ? StrOne : StrMany);
}

// Quotes the text for JSON. Quotes and backslashes get a backslash before them, bytes below 0x20
// become a four-digit escape (a tab gives u0009 after its backslash), and the rest, bytes of UTF-8
// included, pass unchanged.
std::string JsonText(const std::string& StrText) {
  std::string StrJson = "\"";
  for (const char ChrByte : StrText) {
    // Where char is signed, a byte such as 0xC3 is negative and would pass the test for control
    // characters below; as unsigned it is 195.
    const unsigned char ChrCode = static_cast<unsigned char>(ChrByte);
    if (ChrByte == '"' || ChrByte == '\\') {
      StrJson += '\\';
      StrJson += ChrByte;
    } else if (ChrCode < 0x20) {
      // An escape is six characters and the closing null, seven bytes in all.
      char StrEscape[8];
      std::snprintf(StrEscape, sizeof StrEscape, "\\u%04x", ChrCode);
      StrJson += StrEscape;
    } else {
      StrJson += ChrByte;
    }
  }
  return StrJson + "\"";
}

// A negative count stands for labels. In JSON the word needs its quotes, where a count is a bare
// number.
std::string CountOrLabels(int NdxCount, bool BlnJson) {
  if (NdxCount >= 0) return std::to_string(NdxCount);
  return BlnJson ? "\"labels\"" : "labels";
}

void TellText(const TFileInfo& Info, std::ostream& Out) {
  Out << Info.MbrStrFile << (Info.MbrBlnHeaderOnly ? " (header only): " : ": ") << Plural(Info.MbrNdxRows, "row", "rows")
      << ", "
      << Plural(Info.MbrNdxInputs, "input", "inputs") << ", ";
  if (Info.MbrNdxOutputs < 0) {
    Out << "labels";
  } else {
    Out << Plural(Info.MbrNdxOutputs, "expected output", "expected outputs");
  }
  Out << ", ";
  if (Info.MbrNdxGenerated < 0) {
    Out << "generated labels";
  } else {
    Out << Plural(Info.MbrNdxGenerated, "generated output", "generated outputs");
  }
  Out << ", " << Plural(Info.MbrNdxErrors, "error", "errors");
  if (Info.MbrLngBytes >= 0) Out << ", " << Plural(Info.MbrLngBytes, "byte", "bytes");
  Out << '\n';
  for (const auto& Count : Info.MbrDyaLabelRows) {
    Out << "  " << Count.first << ": " << Plural(Count.second, "row", "rows") << '\n';
  }
}

// Writes one object without a comma or line end after it, because only RunInfo knows whether
// another follows.
void TellJson(const TFileInfo& Info, std::ostream& Out) {
  Out << "  {\"file\": " << JsonText(Info.MbrStrFile) << ", \"rows\": " << Info.MbrNdxRows
      << ", \"inputs\": " << Info.MbrNdxInputs << ", \"expected_outputs\": " << CountOrLabels(Info.MbrNdxOutputs, true)
      << ", \"generated_outputs\": "
      << CountOrLabels(Info.MbrNdxGenerated, true) << ", \"errors\": " << Info.MbrNdxErrors
      << ", \"bytes\": ";
  if (Info.MbrLngBytes >= 0) {
    Out << Info.MbrLngBytes;
  } else {
    Out << "null";
  }
  if (Info.MbrBlnHeaderOnly) Out << ", \"header_only\": true";
  if (Info.MbrBlnCounted) {
    Out << ", \"labels\": {";
    for (std::size_t NdxLabel = 0; NdxLabel < Info.MbrDyaLabelRows.size(); ++NdxLabel) {
      Out << (NdxLabel == 0 ? "" : ", ") << JsonText(Info.MbrDyaLabelRows[NdxLabel].first) << ": "
          << Info.MbrDyaLabelRows[NdxLabel].second;
    }
    Out << "}";
  }
  Out << "}";
}

}  // namespace

int RunInfo(const TInfoOptions& Command) {
  if (Command.MbrDyaStrOperands.empty()) {
    std::cerr << STR_TOOL << " info: give one data-set file or more" << std::endl;
    std::cerr << UsageOf("info") << "Try 'dataset help info' for more information." << std::endl;
    return 1;
  }
  const bool BlnJson = Command.MbrBlnJson;
  const bool BlnLabels = Command.MbrBlnLabels;
  if (BlnLabels && Command.MbrBlnHeaderOnly) {
    std::cerr << STR_TOOL << ": info: --labels and --header-only exclude each other: the labels are counted in the rows"
              << std::endl;
    return 1;
  }
  // An empty refusal text means the length is accepted. The test comes before the cast to
  // std::size_t below, where a negative length would turn into a huge one.
  if (!MaxLengthRefusal(Command.MbrNdxMaxLength).empty()) {
    std::cerr << STR_TOOL << ": info: " << MaxLengthRefusal(Command.MbrNdxMaxLength) << std::endl;
    return 1;
  }
  std::ostringstream Out;
  bool BlnFailed = false;
  bool BlnFirst = true;
  if (BlnJson) Out << "[\n";
  for (const char* StrFile : Command.MbrDyaStrOperands) {
    TFileInfo Info;
    if (!ReadInfo(StrFile, BlnLabels, Command.MbrBlnHeaderOnly, static_cast<std::size_t>(Command.MbrNdxMaxLength),
                  &Info)) {
      // BlnFirst stays as it was, so a file that fails leaves no stray comma behind.
      BlnFailed = true;
      continue;
    }
    if (BlnJson) {
      // The separator goes before an object, not after it. If the first of three files fails, the
      // second is written without a comma and the third with one.
      if (!BlnFirst) Out << ",\n";
      TellJson(Info, Out);
    } else {
      TellText(Info, Out);
    }
    BlnFirst = false;
  }
  // With no file told, the opening line is still the last thing written, so the bracket closes at
  // once and the result is a valid empty array.
  if (BlnJson) Out << (BlnFirst ? "]\n" : "\n]\n");
  // A report that cannot be written is told, and fails the run, where every
  // command's is (RunReported).
  std::cout << Out.str() << std::flush;
  return BlnFailed ? 1 : 0;
}

// ---------------------------------------------------------------- the command

namespace {

// The options, each bound to its member of the record.
constexpr TOption<TInfoOptions> DYA_OPTIONS[] = {
    FlagOption("--labels", &TInfoOptions::MbrBlnLabels),
    FlagOption("--json", &TInfoOptions::MbrBlnJson),
    FlagOption("--header-only", &TInfoOptions::MbrBlnHeaderOnly),
    CountOption("--max-length", &TInfoOptions::MbrNdxMaxLength),
    ThreadsOption(&TInfoOptions::MbrNdxThreads),
};

// Gives RunCommand the option table and the run, so that COMMAND_INFO can hold a plain function of
// words whatever the type of its options.
int RunInfoWords(int NdxWords, char** DyaStrWords) {
  return RunCommand("info", DYA_OPTIONS, NdxWords, DyaStrWords, &RunInfo);
}

}  // namespace

// constinit makes the compiler refuse an initializer that needs code at start-up, so the entry is
// ready before any dynamic initialization that might use it.
constinit const TDatasetCommand COMMAND_INFO = {
    "info", "dataset info [--labels | --header-only] [--json] FILE...",
    "Tells of each data-set file its shape (rows, inputs, expected outputs or\n"
    "labels, generated outputs, errors) and its size in bytes. The whole file is\n"
    "read, so that the rows told are the rows it holds: a file that holds fewer\n"
    "or more than its header says, or is damaged, is reported and fails.\n"
    "\n"
    "  --labels             also the number of rows that carry each label name\n"
    "  --header-only        what the header says, without reading the rows (the\n"
    "                       line says '(header only)'; in JSON \"header_only\": true)\n"
    "  --json               one JSON array of objects, for scripts\n"
    "  --max-length BYTES   the longest word read (default 67108864, 64 MiB; at\n"
    "                       least 1024)\n"
    "  --threads N          read and write with N threads (default, and 0: every core\n"
    "                       the process may use; 1: one thread); the result is the same\n"
    "                       for every N\n",
    &RunInfoWords};
