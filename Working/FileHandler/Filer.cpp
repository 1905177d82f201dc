// The data-set interface of FileTools: each operation opens the file once,
// reads it with the data-set reader (DataSetReader.h) or writes it with the
// data-set writer (DataSetWriter.h), and closes it; the header probe and the
// chunk readers.

#include <cassert>
#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "Working/Common/StrCaseCmp.h"
#include "Working/DataObject/Data.h"
#include "Working/FileHandler/DataSetReader.h"
#include "Working/FileHandler/DataSetWriter.h"
#include "Working/FileHandler/Decompress.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/FileHandler/Sources.h"
#include "Working/FileHandler/TextOut.h"
#include "Working/KQmessage/KQML.h"

using FileHandler::TBlockSource;
using FileHandler::TDataSetReader;
using FileHandler::TElement;
using FileHandler::TLayout;
using FileHandler::TStreamSource;
using FileHandler::TTextOut;

namespace {

// Data-set bodies are read in blocks of this size, from memory.
constexpr std::size_t NDX_READ_BLOCK = 1 << 20;
// A header alone is read in blocks of this size where it is not read from
// the stream's own buffer.
constexpr std::size_t NDX_HEADER_BLOCK = 1 << 16;

// An input file, decompressed where its first bytes say gzip or zstd. A
// directory is not a file that can be read: it stays unopened.
class TInputFile {
 public:
  explicit TInputFile(const char* StrFileName) : MbrBytes(StrFileName) {}
  bool IsOpen() const { return MbrBytes.IsOpen(); }
  std::istream& Stream() { return MbrBytes.Stream(); }
  // Whether the sources count lines themselves: the positions of the bytes
  // read are not the file's (a pipe, a decompressed file), so an error's
  // place cannot be found by reading the file again.
  bool CountLines() const { return !MbrBytes.Buffer().FilePositions(); }

 private:
  FileHandler::TInputBytes MbrBytes;
};

// Reads an open file with FunRead(reader) over a source of type TSource. The
// stream is gone by the time an error reaches the caller, so the error names
// none. Data that cannot be decompressed or read is malformed content too,
// without a place.
template <class TSource, class TRead>
void ReadFile(FileTools& Tools, TSource& Src, TRead FunRead) {
  try {
    TDataSetReader<TSource> Reader(Src, Tools.MbrStrToken, Tools.RowProgress());
    FunRead(Reader);
  } catch (FileTools::Error& Err) {
    Err.stream = nullptr;
    throw;
  } catch (const FileHandler::TInputDamaged& Damaged) {
    throw FileTools::Error(Damaged.what(), nullptr, 0, 0);
  }
}

// The header alone, over the file's own stream buffer where the file can be
// read again for an error's place, else over a small block of its own.
template <class TRead>
void ReadFileHeader(FileTools& Tools, TInputFile& File, TRead FunRead) {
  if (File.CountLines()) {
    TBlockSource Src(File.Stream(), NDX_HEADER_BLOCK, true);
    ReadFile(Tools, Src, FunRead);
  } else {
    TStreamSource Src(File.Stream());
    ReadFile(Tools, Src, FunRead);
  }
}

// The header's counts for the data sets to be written: SUCCESS, or
// BAD_ROW_COUNT (no data set, or capacities differ) and BAD_FORMAT (a label
// list that would not read back), both before anything is written.
struct THeaderCounts {
  int NdxInputs = 0;
  int NdxExpected = 0;
  int NdxGenerated = 0;
  int NdxErrors = 0;
  int NdxRows = -1;
};

int CountsOf(Data* PtrDatExpected, Data* PtrDatGenerated, THeaderCounts* PtrCounts) {
  THeaderCounts& Counts = *PtrCounts;
  if (FileHandler::RowCountOf(PtrDatExpected, PtrDatGenerated, &Counts.NdxRows) != SUCCESS) return BAD_ROW_COUNT;
  if (PtrDatExpected != nullptr) {
    Counts.NdxInputs = PtrDatExpected->MbrNdxInputs;
    // Named as the consistency check below has always named it.
    const long LngExpectedOutputs = PtrDatExpected->MbrNdxOutputs;
    Counts.NdxExpected = PtrDatExpected->MbrNdxOutputs;
    if (PtrDatExpected->MbrBlnLabelled) {
      assert(LngExpectedOutputs == 0);
      Counts.NdxExpected = -1;
    }
  }
  if (PtrDatGenerated != nullptr) {
    // Named as the consistency check below has always named it.
    const long LngCalculatedOutputs = PtrDatGenerated->MbrNdxInputs;
    Counts.NdxGenerated = PtrDatGenerated->MbrNdxInputs;
    Counts.NdxErrors = PtrDatGenerated->MbrNdxOutputs;
    if (PtrDatGenerated->MbrBlnLabelled) {
      assert(LngCalculatedOutputs == 0);
      Counts.NdxGenerated = -1;
    }
  }
  if (!FileHandler::LabelListsReadBack(PtrDatExpected, PtrDatGenerated)) return BAD_FORMAT;
  return SUCCESS;
}

// A file written whole or appended to, through one stream, by FunWrite(text
// writer). Returns SUCCESS, or OPEN_FAILED when the file cannot be opened or
// a write to it failed.
template <class TWrite>
int WriteFile(const char* StrFileName, std::ios::openmode Mode, TWrite FunWrite) {
  if (StrFileName == nullptr) return OPEN_FAILED;
  std::ofstream Out(StrFileName, std::ios::out | Mode);
  if (!Out.is_open()) return OPEN_FAILED;
  {
    TTextOut Text(Out);
    FunWrite(Text);
  }
  Out.close();
  return Out.fail() ? OPEN_FAILED : SUCCESS;
}

// The header's count of expected outputs for rows in written form: -1 for labels.
int ExpectedCountOf(const FileTools::TWrittenRows& Rows) { return Rows.Labelled() ? -1 : Rows.Outputs(); }

// A whole data-set file through the caller's function.
template <class TWrite>
int WriteThrough(FileTools::TWriteBytes FunWriteBytes, void* PtrContext, int* PtrNdxReason, TWrite FunWrite) {
  TTextOut Text(FunWriteBytes, PtrContext);
  FunWrite(Text);
  Text.Flush();
  if (PtrNdxReason != nullptr) *PtrNdxReason = Text.Reason();
  return Text.Reason() == 0 ? SUCCESS : OPEN_FAILED;
}

}  // namespace

// ---------------------------------------------------------------- reading

int FileTools::LoadDataSets(const char* StrFileName, Data** PtrDatExpected, Data** PtrDatGenerated,
                            TKQstructure* PtrReply) {
  delete PtrReply;
  TInputFile File(StrFileName);
  if (!File.IsOpen()) return OPEN_FAILED;
  *PtrDatExpected = nullptr;
  *PtrDatGenerated = nullptr;
  TBlockSource Src(File.Stream(), NDX_READ_BLOCK, File.CountLines());
  ReadFile(*this, Src, [&](auto& Reader) { Reader.LoadDataSets(PtrDatExpected, PtrDatGenerated); });
  return SUCCESS;
}

int FileTools::LoadDataSetRows(const char* StrFileName, TRowPlanner FunPlan, void* PtrContext) {
  assert(FunPlan != nullptr);
  TInputFile File(StrFileName);
  if (!File.IsOpen()) return OPEN_FAILED;
  bool BlnGenerated = false;
  TBlockSource Src(File.Stream(), NDX_READ_BLOCK, File.CountLines());
  ReadFile(*this, Src, [&](auto& Reader) { BlnGenerated = Reader.LoadDataSetRows(FunPlan, PtrContext); });
  return BlnGenerated ? BAD_FORMAT : SUCCESS;
}

int FileTools::LoadDataSetHeader(const char* StrFileName, TRowSelection* PtrSelection) {
  TInputFile File(StrFileName);
  if (!File.IsOpen()) return OPEN_FAILED;
  ReadFileHeader(*this, File, [&](auto& Reader) {
    TLayout Layout;
    Reader.ReadSelection(&Layout, PtrSelection);
  });
  return SUCCESS;
}

int FileTools::LoadDataSet(const char* StrFileName, Data** PtrDatExpected) {
  Data* PtrDatGenerated = nullptr;
  int IntReturn = SUCCESS;
  try {
    IntReturn = LoadDataSets(StrFileName, PtrDatExpected, &PtrDatGenerated, nullptr);
  } catch (...) {
    delete PtrDatGenerated;
    throw;
  }
  if (IntReturn != SUCCESS) return IntReturn;
  if (PtrDatGenerated != nullptr) {
    delete PtrDatGenerated;
    return BAD_FORMAT;
  }
  return SUCCESS;
}

int FileTools::ReadDataSetHeader(std::istream& In, int* PtrNdxInputs, int* PtrNdxExpected,
                                 int* PtrNdxGenerated, int* PtrNdxErrors, int* PtrNdxRows,
                                 Element* PtrEnded) {
  TStreamSource Src(In);
  TDataSetReader<TStreamSource> Reader(Src, MbrStrToken);
  TElement Ended;
  const int IntReturn =
      Reader.ReadHeader(PtrNdxInputs, PtrNdxExpected, PtrNdxGenerated, PtrNdxErrors, PtrNdxRows, &Ended, nullptr);
  *PtrEnded = Ended.Release();
  return IntReturn;
}

TLabelList* FileTools::ReadLabelList(std::istream& In) {
  TStreamSource Src(In);
  TDataSetReader<TStreamSource> Reader(Src, MbrStrToken);
  std::unique_ptr<TLabelList> PtrLabels(new TLabelList());
  Reader.ReadLabelList(PtrLabels.get());
  return PtrLabels.release();
}

// ---------------------------------------------------------------- the header probe

TKQstructure* FileTools::ProbeFileHeader(const char* StrFileName) {
  TInputFile File(StrFileName);
  if (!File.IsOpen()) return TKQstructure::MakeError("file-read-error");
  std::unique_ptr<TKQstructure> PtrReply;
  ReadFileHeader(*this, File, [&](auto& Reader) {
    TElement First = Reader.Syntax().ReadFirstElement();
    const std::unique_ptr<char[]> StrName = Reader.Syntax().ExpectBlockStart(First, nullptr);
    if (Common::strcasecmp(StrName.get(), "DATASET") == 0) {
      int NdxInputs = 0;
      int NdxExpected = 0;
      int NdxGenerated = 0;
      int NdxErrors = 0;
      int NdxRows = -1;
      TElement Ended;
      if (Reader.ReadHeader(&NdxInputs, &NdxExpected, &NdxGenerated, &NdxErrors, &NdxRows, &Ended, nullptr) !=
          SUCCESS) {
        PtrReply.reset(TKQstructure::MakeError("bad-header"));
        return;
      }
      PtrReply.reset(new TKQstructure("data"));
      PtrReply->SetInteger("rows", NdxRows);
      PtrReply->SetInteger("inputs", NdxInputs);
      PtrReply->SetInteger("actual-outputs", NdxExpected);
      PtrReply->SetInteger("calc-outputs", NdxGenerated);
      PtrReply->SetInteger("errors", NdxErrors);
      return;
    }
    if (Common::strcasecmp(StrName.get(), "NETWORK") == 0) {
      PtrReply.reset(new TKQstructure("network"));
      return;
    }
    PtrReply.reset(TKQstructure::MakeError("unknown-header"));
    PtrReply->SetText("header", StrName.get());
  });
  return PtrReply.release();
}

// ---------------------------------------------------------------- chunks

int FileTools::LoadDataSetsChunk(const char* StrFileName, int* PtrNdxOffset, const int* PtrNdxRows,
                                 Data** PtrDatExpected, Data** PtrDatGenerated) {
  assert(*PtrNdxOffset >= 0 && *PtrNdxRows >= 0);
  TInputFile File(StrFileName);
  if (!File.IsOpen()) return OPEN_FAILED;
  *PtrDatExpected = nullptr;
  *PtrDatGenerated = nullptr;
  TBlockSource Src(File.Stream(), NDX_READ_BLOCK, File.CountLines());
  ReadFile(*this, Src, [&](auto& Reader) {
    TLayout Layout;
    Reader.ReadLayout(&Layout);
    const long long LngDataStart = Src.Tell();
    if (!Src.Seek(LngDataStart + *PtrNdxOffset)) Reader.Syntax().FailAtEnd("Unexpected end of file");
    Reader.ReadChunk(Layout, *PtrNdxRows, *PtrNdxOffset, PtrDatExpected, PtrDatGenerated);
    const long long LngNextOffset = Src.Tell() - LngDataStart;
    if (LngNextOffset > INT_MAX) Reader.Syntax().FailAtEnd("Offset beyond the 32-bit range");
    *PtrNdxOffset = static_cast<int>(LngNextOffset);
  });
  return SUCCESS;
}

int FileTools::LoadDataSetChunk(const char* StrFileName, int* PtrNdxOffset, const int* PtrNdxRows,
                                Data** PtrDatExpected) {
  Data* PtrDatGenerated = nullptr;
  int IntReturn = SUCCESS;
  try {
    IntReturn =
        LoadDataSetsChunk(StrFileName, PtrNdxOffset, PtrNdxRows, PtrDatExpected, &PtrDatGenerated);
  } catch (...) {
    delete PtrDatGenerated;
    throw;
  }
  delete PtrDatGenerated;
  return IntReturn;
}

// ---------------------------------------------------------------- writing

int FileTools::SaveDataSet(const char* StrFileName, Data* PtrDatExpected, Data* PtrDatGenerated,
                           TKQstructure* PtrReply) {
  // Nothing is ever written into the reply; it is released on every path.
  delete PtrReply;
  THeaderCounts Counts;
  const int IntReturn = CountsOf(PtrDatExpected, PtrDatGenerated, &Counts);
  if (IntReturn != SUCCESS) return IntReturn;
  return WriteFile(StrFileName, std::ios::trunc, [&](TTextOut& Text) {
    FileHandler::WriteHeaderTo(Text, Counts.NdxInputs, Counts.NdxExpected, Counts.NdxGenerated, Counts.NdxErrors,
                               Counts.NdxRows);
    FileHandler::WriteRowsTo(Text, PtrDatExpected, PtrDatGenerated, Counts.NdxRows);
    FileHandler::WriteEndTo(Text);
  });
}

int FileTools::SaveDataSetThrough(TWriteBytes FunWrite, void* PtrContext, Data* PtrDatExpected,
                                  Data* PtrDatGenerated, int* PtrNdxReason) {
  if (PtrNdxReason != nullptr) *PtrNdxReason = 0;
  THeaderCounts Counts;
  const int IntReturn = CountsOf(PtrDatExpected, PtrDatGenerated, &Counts);
  if (IntReturn != SUCCESS) return IntReturn;
  return WriteThrough(FunWrite, PtrContext, PtrNdxReason, [&](TTextOut& Text) {
    FileHandler::WriteHeaderTo(Text, Counts.NdxInputs, Counts.NdxExpected, Counts.NdxGenerated, Counts.NdxErrors,
                               Counts.NdxRows);
    FileHandler::WriteRowsTo(Text, PtrDatExpected, PtrDatGenerated, Counts.NdxRows);
    FileHandler::WriteEndTo(Text);
  });
}

int FileTools::WriteDataSetHeader(const char* StrFileName, int NdxInputs, int NdxExpected,
                                  int NdxGenerated, int NdxErrors, int NdxRows) {
  if (NdxRows < 0) return BAD_ROW_COUNT;
  return WriteFile(StrFileName, std::ios::trunc, [&](TTextOut& Text) {
    FileHandler::WriteHeaderTo(Text, NdxInputs, NdxExpected, NdxGenerated, NdxErrors, NdxRows);
  });
}

int FileTools::WriteDataSetRows(const char* StrFileName, Data* PtrDatExpected, Data* PtrDatGenerated,
                                TKQstructure* PtrReply) {
  delete PtrReply;
  int NdxRows = -1;
  if (FileHandler::RowCountOf(PtrDatExpected, PtrDatGenerated, &NdxRows) != SUCCESS) return BAD_ROW_COUNT;
  if (!FileHandler::LabelListsReadBack(PtrDatExpected, PtrDatGenerated)) return BAD_FORMAT;
  return WriteFile(StrFileName, std::ios::app, [&](TTextOut& Text) {
    FileHandler::WriteRowsTo(Text, PtrDatExpected, PtrDatGenerated, NdxRows);
  });
}

int FileTools::WriteWrittenRows(const char* StrFileName, const TWrittenRows* PtrRows,
                                TWriteProgress FunProgress, void* PtrContext) {
  return WriteFile(StrFileName, std::ios::app, [&](TTextOut& Text) {
    FileHandler::WriteWrittenRowsTo(Text, PtrRows, FunProgress, PtrContext);
  });
}

int FileTools::SaveWrittenRows(const char* StrFileName, const TWrittenRows* PtrRows, TWriteProgress FunProgress,
                               void* PtrContext) {
  assert(PtrRows != nullptr);
  return WriteFile(StrFileName, std::ios::trunc, [&](TTextOut& Text) {
    FileHandler::WriteHeaderTo(Text, PtrRows->Inputs(), ExpectedCountOf(*PtrRows), 0, 0, PtrRows->Slots());
    FileHandler::WriteWrittenRowsTo(Text, PtrRows, FunProgress, PtrContext);
    FileHandler::WriteEndTo(Text);
  });
}

int FileTools::SaveWrittenRowsThrough(TWriteBytes FunWrite, void* PtrContext, const TWrittenRows* PtrRows,
                                      int* PtrNdxReason) {
  assert(PtrRows != nullptr);
  return WriteThrough(FunWrite, PtrContext, PtrNdxReason, [&](TTextOut& Text) {
    FileHandler::WriteHeaderTo(Text, PtrRows->Inputs(), ExpectedCountOf(*PtrRows), 0, 0, PtrRows->Slots());
    FileHandler::WriteWrittenRowsTo(Text, PtrRows, nullptr, nullptr, RowProgress());
    FileHandler::WriteEndTo(Text);
  });
}

int FileTools::WriteDataSetEnd(const char* StrFileName) {
  return WriteFile(StrFileName, std::ios::app, [&](TTextOut& Text) { FileHandler::WriteEndTo(Text); });
}

void FileTools::WriteLabelList(std::ostream& Out, const TLabelList* PtrLabels) {
  TTextOut Text(Out);
  FileHandler::EmitLabelList(Text, PtrLabels);
}
