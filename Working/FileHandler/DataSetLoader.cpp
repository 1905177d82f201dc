// The loaders over an opened input: each reads from where the input stands,
// through the data-set reader, in blocks.

#include "Working/FileHandler/DataSetLoader.h"

#include <cstring>
#include <memory>

#include "Working/FileHandler/InputReading.h"
#include "Working/FileHandler/WrittenRows.h"

using FileHandler::TLayout;

// The class declares its own MbrStrToken of 1024 bytes, so changing the size in FileTools alone
// stops the build here.
static_assert(sizeof(decltype(FileTools::MbrStrToken)) == 1024, "the loader's scratch is FileTools's");

// SetWordLimit raises limits to the class's own copy of the least value, but the reader works with
// its own constants; the two pairs must change together.
static_assert(TDataSetLoader::NDX_WORD_LIMIT == FileHandler::NDX_WORD_LIMIT &&
                  TDataSetLoader::NDX_WORD_LIMIT_LEAST == FileHandler::NDX_WORD_LIMIT_LEAST,
              "the loader's word limits are the reader's");

TDataSetLoader::TDataSetLoader() : MbrStrToken{}, MbrProgress{nullptr, nullptr}, MbrNdxWordLimit(NDX_WORD_LIMIT) {}

void TDataSetLoader::SetWordLimit(std::size_t NdxLimit) {
  // A limit of 100, or 0, becomes 1024; there is no upper bound.
  MbrNdxWordLimit = NdxLimit < NDX_WORD_LIMIT_LEAST ? NDX_WORD_LIMIT_LEAST : NdxLimit;
}

bool TDataSetLoader::IsWordTooLong(const FileTools::Error& Err) {
  // The text is compared, not the pointer, and the null test must come first because strcmp may
  // not be given null.
  return Err.message != nullptr && std::strcmp(Err.message, FileHandler::STR_WORD_TOO_LONG) == 0;
}

void FileHandler::TLoaderTuning::SetSizes(TDataSetLoader& Loader, std::size_t NdxBlock, std::size_t NdxChunk,
                                          std::size_t NdxWindow) {
  Loader.MbrNdxBlock = NdxBlock;
  Loader.MbrNdxChunk = NdxChunk;
  Loader.MbrNdxWindow = NdxWindow;
}

namespace {

FileHandler::TReadSettings SettingsOf(int NdxThreads, std::size_t NdxBlock, std::size_t NdxChunk, std::size_t NdxWindow) {
  FileHandler::TReadSettings Settings;
  Settings.NdxThreads = NdxThreads;
  Settings.NdxBlock = NdxBlock;
  Settings.NdxChunk = NdxChunk;
  Settings.NdxWindow = NdxWindow;
  return Settings;
}

}  // namespace

// Called inside the read callbacks once the reader has finished, while it still exists. A load
// that throws never gets here, so the getters go on telling of the last load that returned.
template <class TReader>
void TDataSetLoader::Note(TReader& Reader) {
  const FileHandler::TFileNotes& Notes = Reader.Notes();
  MbrBlnColumns = Notes.MbrBlnColumns;
  MbrStrColumns = Notes.MbrStrColumns;
  MbrBlnExactNoted = Notes.MbrBlnExactNumbers;
  MbrLngCutNumbers = Reader.Syntax().MbrLngCutNumbers;
  MbrNdxCutLine = Reader.Syntax().MbrNdxCutLine;
  MbrNdxCutColumn = Reader.Syntax().MbrNdxCutColumn;
}

int TDataSetLoader::LoadDataSets(TInputFile& In, Data** PtrDatExpected, Data** PtrDatGenerated) {
  // A closed input returns before the two places are set to null, so they keep what they held.
  if (!In.IsOpen()) return OPEN_FAILED;
  *PtrDatExpected = nullptr;
  *PtrDatGenerated = nullptr;
  FileHandler::ReadInput(MbrStrToken, MbrProgress, In, SettingsOf(MbrNdxThreads, MbrNdxBlock, MbrNdxChunk, MbrNdxWindow),
                         [&](auto& Reader) {
                           Reader.LoadDataSets(PtrDatExpected, PtrDatGenerated);
                           Note(Reader);
                         },
                         MbrNdxWordLimit);
  return SUCCESS;
}

int TDataSetLoader::LoadHeader(TInputFile& In, TDataSetHeader* PtrHeader) {
  if (!In.IsOpen()) return OPEN_FAILED;
  FileHandler::ReadInputHeader(MbrStrToken, In, [&](auto& Reader) {
    TLayout Layout;
    TRowSelection Selection;
    // *PtrHeader is assigned only after this returns, so an error in the header leaves the
    // caller's copy as it was.
    Reader.ReadSelection(&Layout, &Selection);
    *PtrHeader = Selection;
    Note(Reader);
  }, MbrNdxWordLimit);
  return SUCCESS;
}

int TDataSetLoader::LoadRows(TInputFile& In, TRowPlanner FunPlan, void* PtrContext) {
  if (!In.IsOpen()) return OPEN_FAILED;
  bool BlnGenerated = false;
  FileHandler::ReadInput(MbrStrToken, MbrProgress, In, SettingsOf(MbrNdxThreads, MbrNdxBlock, MbrNdxChunk, MbrNdxWindow),
                         [&](auto& Reader) {
                           // Has to be set before the rows are read, since it decides the form in
                           // which they are kept.
                           Reader.MbrBlnExactNumbers = MbrBlnExact;
                           BlnGenerated = Reader.LoadDataSetRows(FunPlan, PtrContext);
                           Note(Reader);
                         },
                         MbrNdxWordLimit);
  // The status is chosen only after the whole read, so with BAD_FORMAT the rows of the expected
  // half have already been delivered.
  return BlnGenerated ? BAD_FORMAT : SUCCESS;
}

namespace {

// The planner of LoadWrittenRows: every row, in its own slot, into rows
// made for the file's shape: as many as the header promises where the file
// can be trusted to hold them (its size bounds the promise, which the header
// check has held it to), else growing as they are read.
struct TEveryRow {
  TWrittenRows** MbrPtrPtrRows;
  TDataSetHeader* MbrPtrHeader;
  bool MbrBlnSizeKnown;
};

void KeepEveryRow(void* PtrContext, TRowSelection* PtrSelection) {
  // The context is the TEveryRow on the stack of LoadWrittenRows, which outlives this call. The
  // new rows go straight into the caller's place, so they stay the caller's if a later row throws.
  const TEveryRow& Every = *static_cast<const TEveryRow*>(PtrContext);
  *Every.MbrPtrPtrRows = new TWrittenRows(Every.MbrBlnSizeKnown ? PtrSelection->MbrNdxRows : 0,
                                          PtrSelection->MbrNdxInputs, PtrSelection->MbrNdxOutputs,
                                          PtrSelection->MbrBlnLabelled);
  if (Every.MbrPtrHeader != nullptr) *Every.MbrPtrHeader = *PtrSelection;
  PtrSelection->MbrPtrWrtTarget = *Every.MbrPtrPtrRows;
  // Null slots put row r in slot r and let the target grow, which the rows made with a count of 0
  // depend on.
  PtrSelection->MbrDyaNdxSlots = nullptr;
}

}  // namespace

int TDataSetLoader::LoadWrittenRows(TInputFile& In, TWrittenRows** PtrPtrRows, TDataSetHeader* PtrHeader) {
  *PtrPtrRows = nullptr;
  // A negative ContentSize means the size is unknown: a header promising 1000 rows then starts
  // with room for 0.
  TEveryRow Every{PtrPtrRows, PtrHeader, In.ContentSize() >= 0};
  return LoadRows(In, &KeepEveryRow, &Every);
}
