// The data-set interface of FileTools: each operation opens the file by name
// once, reads it with the data-set reader (DataSetReader.h, through
// InputReading.h) or writes it with the data-set writer (DataSetWriter.h),
// and closes it; the header probe and the chunk readers.

#include <fcntl.h>
#include <unistd.h>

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
#include "Working/FileHandler/FileTools.h"
#include "Working/FileHandler/InputFile.h"
#include "Working/FileHandler/InputReading.h"
#include "Working/FileHandler/Sources.h"
#include "Working/FileHandler/TextOut.h"
#include "Working/KQmessage/KQML.h"

using FileHandler::TBlockSource;
using FileHandler::TDataSetReader;
using FileHandler::TElement;
using FileHandler::TStreamSource;
using FileHandler::TLayout;
using FileHandler::TTextOut;

namespace {

// A file written whole or appended to, through one stream, by FunWrite(text
// writer). Returns SUCCESS, or OPEN_FAILED when the file cannot be opened or
// a write to it failed.
template <class TWrite>
int WriteFile(const char* StrFileName, std::ios::openmode Mode, TWrite FunWrite) {
  // A null name counts as a file that cannot be opened; handing it to the stream's constructor
  // would be undefined.
  if (StrFileName == nullptr) return OPEN_FAILED;
  // Mode decides what happens to an existing file: trunc empties it at this line, before FunWrite
  // runs, while app keeps its content and adds at the end. Either way a missing file is created.
  std::ofstream Out(StrFileName, std::ios::out | Mode);
  if (!Out.is_open()) return OPEN_FAILED;
  {
    // The inner block ends the text writer's life before the stream is closed, so nothing it does
    // on destruction can come too late.
    TTextOut Text(Out);
    FunWrite(Text);
  }
  // Closed by hand because closing flushes the stream's buffer: a disk that fills up at this point
  // sets the fail bit, which the next line turns into OPEN_FAILED. The destructor would lose that
  // error.
  Out.close();
  return Out.fail() ? OPEN_FAILED : SUCCESS;
}

}  // namespace

namespace FileHandler {

// Here, where the writer's consistency checks have always named their file.
int CountsOf(Data* PtrDatExpected, Data* PtrDatGenerated, THeaderCounts* PtrCounts) {
  THeaderCounts& Counts = *PtrCounts;
  if (RowCountOf(PtrDatExpected, PtrDatGenerated, &Counts.NdxRows) != SUCCESS) return BAD_ROW_COUNT;
  if (PtrDatExpected != nullptr) {
    Counts.NdxInputs = PtrDatExpected->MbrNdxInputs;
    // Named as the consistency check below has always named it.
    const long LngExpectedOutputs = PtrDatExpected->MbrNdxOutputs;
    Counts.NdxExpected = PtrDatExpected->MbrNdxOutputs;
    // A labelled set carries its classes as labels, so it must have no output columns, and its
    // count is given as -1 instead of 0: 4 inputs with labels yield NdxInputs 4 and NdxExpected
    // -1.
    if (PtrDatExpected->MbrBlnLabelled) {
      assert(LngExpectedOutputs == 0);
      Counts.NdxExpected = -1;
    }
  }
  // The generated set keeps the calculated outputs in its input columns and the errors in its
  // output columns. With MbrNdxInputs 3 and MbrNdxOutputs 2, NdxGenerated becomes 3 and NdxErrors
  // 2.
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
  if (!LabelListsReadBack(PtrDatExpected, PtrDatGenerated)) return BAD_FORMAT;
  return SUCCESS;
}


}  // namespace FileHandler

// ---------------------------------------------------------------- reading

namespace FileHandler {

// Unlike TInputFile::Open, this gives "-" no special meaning: it is looked up as a file of that
// name. Adopt receives ownership of the descriptor and closes it even when it fails, so no close
// is needed here.
bool OpenByName(TInputFile* PtrIn, const char* StrFileName) {
  if (StrFileName == nullptr) return false;
  const int IntDescriptor = ::open(StrFileName, O_RDONLY | O_CLOEXEC);
  return IntDescriptor >= 0 && PtrIn->Adopt(IntDescriptor, true);
}

}  // namespace FileHandler

int FileTools::LoadDataSets(const char* StrFileName, Data** PtrDatExpected, Data** PtrDatGenerated,
                            TKQstructure* PtrReply) {
  // Released before the first return, so the caller must not touch the reply again, whatever the
  // outcome.
  delete PtrReply;
  TInputFile In;
  // When the open fails, the caller's two pointers keep their old values; they are set to null
  // only once the file is open.
  if (!FileHandler::OpenByName(&In, StrFileName)) return OPEN_FAILED;
  *PtrDatExpected = nullptr;
  *PtrDatGenerated = nullptr;
  // The result is stored straight through the caller's pointers. Since only OPEN_FAILED and
  // SUCCESS are returned, trouble met while reading can reach the caller only as an exception.
  FileHandler::ReadInput(MbrStrToken, TRowProgressHook{nullptr, nullptr}, In, FileHandler::TReadSettings{},
                         [&](auto& Reader) { Reader.LoadDataSets(PtrDatExpected, PtrDatGenerated); });
  return SUCCESS;
}

int FileTools::LoadDataSet(const char* StrFileName, Data** PtrDatExpected) {
  Data* PtrDatGenerated = nullptr;
  int IntReturn = SUCCESS;
  try {
    IntReturn = LoadDataSets(StrFileName, PtrDatExpected, &PtrDatGenerated, nullptr);
  } catch (...) {
    // The reader may have stored a generated set before it threw, and this local pointer is the
    // only one the caller cannot reach.
    delete PtrDatGenerated;
    throw;
  }
  if (IntReturn != SUCCESS) return IntReturn;
  // A file that also holds generated data is refused here, whereas LoadDataSetChunk drops that
  // part and carries on.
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
  // Ended is handed over to the caller after the call whatever status came back, so *PtrEnded must
  // be taken care of on failure too.
  const int IntReturn =
      Reader.ReadHeader(PtrNdxInputs, PtrNdxExpected, PtrNdxGenerated, PtrNdxErrors, PtrNdxRows, &Ended, nullptr);
  *PtrEnded = Ended.Release();
  return IntReturn;
}

TLabelList* FileTools::ReadLabelList(std::istream& In) {
  TStreamSource Src(In);
  TDataSetReader<TStreamSource> Reader(Src, MbrStrToken);
  // Held by a smart pointer while reading, so that an exception frees the partly filled list; on
  // success the caller owns it.
  std::unique_ptr<TLabelList> PtrLabels(new TLabelList());
  Reader.ReadLabelList(PtrLabels.get());
  return PtrLabels.release();
}

// ---------------------------------------------------------------- the header probe

TKQstructure* FileTools::ProbeFileHeader(const char* StrFileName) {
  TInputFile In;
  // Failures are told as error replies, not status codes.
  if (!FileHandler::OpenByName(&In, StrFileName)) return TKQstructure::MakeError("file-read-error");
  std::unique_ptr<TKQstructure> PtrReply;
  FileHandler::ReadInputHeader(MbrStrToken, In, [&](auto& Reader) {
    TElement First = Reader.Syntax().ReadFirstElement();
    const std::unique_ptr<char[]> StrName = Reader.Syntax().ExpectBlockStart(First, nullptr);
    // The name of the first block, compared without regard to case, decides the kind of file. Only
    // a data set has its header read further; a network is recognised by name alone.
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
  // The offset counts from the first byte after the layout, not from the start of the file: pass 0
  // for the first chunk, then the value the previous call stored.
  assert(*PtrNdxOffset >= 0 && *PtrNdxRows >= 0);
  TInputFile In;
  if (!FileHandler::OpenByName(&In, StrFileName)) return OPEN_FAILED;
  *PtrDatExpected = nullptr;
  *PtrDatGenerated = nullptr;
  TBlockSource Src(In.Bytes().Stream(), FileHandler::NDX_READ_BLOCK, FileHandler::CountsLines(In));
  FileHandler::ReadWith(MbrStrToken, TRowProgressHook{nullptr, nullptr}, Src, [&](auto& Reader) {
    TLayout Layout;
    // Each call opens the file anew, so the layout is parsed again each time; this also finds
    // where the data starts.
    Reader.ReadLayout(&Layout);
    const long long LngDataStart = Src.Tell();
    if (!Src.Seek(LngDataStart + *PtrNdxOffset)) Reader.Syntax().FailAtEnd("Unexpected end of file");
    Reader.ReadChunk(Layout, *PtrNdxRows, *PtrNdxOffset, PtrDatExpected, PtrDatGenerated);
    // With data starting at 120 and an offset of 300, reading begins at 420; if the chunk ends at
    // 500, the next offset is 380.
    const long long LngNextOffset = Src.Tell() - LngDataStart;
    // Tested while still a long long, since the cast below could not hold a larger value.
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
  // Any generated part is discarded without an error; deleting null is harmless when there was
  // none.
  delete PtrDatGenerated;
  return IntReturn;
}

// ---------------------------------------------------------------- writing

int FileTools::SaveDataSet(const char* StrFileName, Data* PtrDatExpected, Data* PtrDatGenerated,
                           TKQstructure* PtrReply) {
  // Nothing is ever written into the reply; it is released on every path.
  delete PtrReply;
  FileHandler::THeaderCounts Counts;
  // Counts and labels are checked before WriteFile truncates, so sets that do not match leave an
  // existing file as it was.
  const int IntReturn = FileHandler::CountsOf(PtrDatExpected, PtrDatGenerated, &Counts);
  if (IntReturn != SUCCESS) return IntReturn;
  return WriteFile(StrFileName, std::ios::trunc, [&](TTextOut& Text) {
    FileHandler::WriteHeaderTo(Text, Counts.NdxInputs, Counts.NdxExpected, Counts.NdxGenerated, Counts.NdxErrors,
                               Counts.NdxRows);
    FileHandler::WriteRowsTo(Text, PtrDatExpected, PtrDatGenerated, Counts.NdxRows, 0);
    FileHandler::WriteEndTo(Text);
  });
}

int FileTools::WriteDataSetHeader(const char* StrFileName, int NdxInputs, int NdxExpected,
                                  int NdxGenerated, int NdxErrors, int NdxRows) {
  // First step of writing in pieces: this call starts the file afresh, then WriteDataSetRows and
  // WriteDataSetEnd append to it. The counts are the caller's own and are not compared with the
  // rows that follow.
  if (NdxRows < 0) return BAD_ROW_COUNT;
  return WriteFile(StrFileName, std::ios::trunc, [&](TTextOut& Text) {
    FileHandler::WriteHeaderTo(Text, NdxInputs, NdxExpected, NdxGenerated, NdxErrors, NdxRows);
  });
}

int FileTools::WriteDataSetRows(const char* StrFileName, Data* PtrDatExpected, Data* PtrDatGenerated,
                                TKQstructure* PtrReply) {
  delete PtrReply;
  int NdxRows = -1;
  // Checks only that the two sets of this call agree with each other, before the file is opened.
  if (FileHandler::RowCountOf(PtrDatExpected, PtrDatGenerated, &NdxRows) != SUCCESS) return BAD_ROW_COUNT;
  if (!FileHandler::LabelListsReadBack(PtrDatExpected, PtrDatGenerated)) return BAD_FORMAT;
  return WriteFile(StrFileName, std::ios::app, [&](TTextOut& Text) {
    FileHandler::WriteRowsTo(Text, PtrDatExpected, PtrDatGenerated, NdxRows, 0);
  });
}

int FileTools::WriteDataSetEnd(const char* StrFileName) {
  return WriteFile(StrFileName, std::ios::app, [&](TTextOut& Text) { FileHandler::WriteEndTo(Text); });
}

void FileTools::WriteLabelList(std::ostream& Out, const TLabelList* PtrLabels) {
  // Writes to the caller's stream and returns no status, so the caller must look at the stream's
  // state for failures.
  TTextOut Text(Out);
  FileHandler::EmitLabelList(Text, PtrLabels);
}
