#include "apps/source/Data/dataset/CsvReader.h"

#include <algorithm>
#include <cstring>

#include "apps/source/Data/dataset/CsvScan.h"

// A record longer than the block doubles it.
TCsvReader::TCsvReader(TByteInput* PtrInput, std::size_t NdxBlock)
    : MbrBlnTooLong(false),
      MbrIntReason(0),
      MbrPtrInput(PtrInput),
      MbrDyaChrBlock(new char[NdxBlock]),
      MbrNdxSize(NdxBlock),
      MbrNdxBegin(0),
      MbrNdxEnd(0),
      MbrBlnEnded(false),
      MbrBlnStarted(false),
      MbrBlnFailed(false),
      MbrChrDelimiter(','),
      MbrBlnBlanks(false),
      MbrNdxLimit(NDX_CSV_LENGTH_LIMIT),
      MbrDyaBlnStop{},
      MbrLngLine(1),
      MbrLngRecordLine(0),
      MbrLngFaultColumn(0),
      MbrNdxRecord(0),
      MbrLngBytesRead(0) {
  SetDelimiter(',');
}

void TCsvReader::SetDelimiter(char ChrDelimiter) {
  MbrChrDelimiter = ChrDelimiter;
  MbrBlnBlanks = false;
  std::memset(MbrDyaBlnStop, 0, sizeof MbrDyaBlnStop);
  MbrDyaBlnStop[static_cast<unsigned char>(ChrDelimiter)] = 1;
  MbrDyaBlnStop[static_cast<unsigned char>('\n')] = 1;
  MbrDyaBlnStop[static_cast<unsigned char>('\r')] = 1;
}

void TCsvReader::SetBlankDelimited() {
  SetDelimiter(' ');
  MbrBlnBlanks = true;
  MbrDyaBlnStop[static_cast<unsigned char>('\t')] = 1;
}

long long TCsvReader::SkipLines(long long NdxLines) {
  if (!MbrBlnStarted) StartReading();
  long long NdxSkipped = 0;
  while (NdxSkipped < NdxLines) {
    if (MbrNdxBegin == MbrNdxEnd && !ReadMore()) break;
    const char ChrAt = MbrDyaChrBlock[MbrNdxBegin];
    if (ChrAt == '\r' && MbrNdxBegin + 1 == MbrNdxEnd && !MbrBlnEnded) {
      // A CR at the end of the bytes at hand may begin a CR LF.
      if (!ReadMore() && MbrIntReason != 0) break;
      continue;
    }
    ++MbrNdxBegin;
    if (ChrAt == '\n' || ChrAt == '\r') {
      if (ChrAt == '\r' && MbrNdxBegin < MbrNdxEnd && MbrDyaChrBlock[MbrNdxBegin] == '\n') ++MbrNdxBegin;
      ++NdxSkipped;
      ++MbrLngLine;
    } else if (MbrNdxBegin == MbrNdxEnd && MbrBlnEnded) {
      // A last line without its line end.
      ++NdxSkipped;
      ++MbrLngLine;
    }
  }
  return NdxSkipped;
}

void TCsvReader::PlaceIn(const char* PtrRecord, const char* PtrAt, long long* PtrLngLine,
                         long long* PtrLngColumn) const {
  long long LngLine = 0;
  const char* PtrLine = PtrRecord;
  for (const char* PtrByte = PtrRecord; PtrByte < PtrAt; ++PtrByte) {
    if (*PtrByte == '\n' || (*PtrByte == '\r' && PtrByte + 1 < PtrAt && PtrByte[1] != '\n') ||
        (*PtrByte == '\r' && PtrByte + 1 == PtrAt)) {
      ++LngLine;
      PtrLine = PtrByte + 1;
    }
  }
  *PtrLngLine = LngLine;
  *PtrLngColumn = PtrAt - PtrLine + 1;
}

void TCsvReader::FieldPlace(int NdxField, long long* PtrLngLine, long long* PtrLngColumn) const {
  // The record is read again up to the field: its bytes stay in the block
  // until the next record is read.
  const char* const PtrRecord = MbrDyaChrBlock.get() + MbrNdxRecord;
  const char* const PtrEnd = MbrDyaChrBlock.get() + MbrNdxBegin;
  const char* PtrAt = PtrRecord;
  auto IsBlank = [](char ChrByte) { return ChrByte == ' ' || ChrByte == '\t'; };
  if (MbrBlnBlanks) {
    while (PtrAt < PtrEnd && IsBlank(*PtrAt)) ++PtrAt;
  }
  for (int NdxAt = 0; NdxAt < NdxField && PtrAt < PtrEnd; ++NdxAt) {
    if (*PtrAt == '"') {
      for (++PtrAt; PtrAt < PtrEnd; ++PtrAt) {
        if (*PtrAt != '"') continue;
        if (PtrAt + 1 < PtrEnd && PtrAt[1] == '"') {
          ++PtrAt;
          continue;
        }
        ++PtrAt;
        break;
      }
    } else {
      while (PtrAt < PtrEnd && MbrDyaBlnStop[static_cast<unsigned char>(*PtrAt)] == 0) ++PtrAt;
    }
    if (MbrBlnBlanks) {
      while (PtrAt < PtrEnd && IsBlank(*PtrAt)) ++PtrAt;
    } else if (PtrAt < PtrEnd && *PtrAt == MbrChrDelimiter) {
      ++PtrAt;
    }
  }
  long long LngLines = 0;
  PlaceIn(PtrRecord, PtrAt, &LngLines, PtrLngColumn);
  *PtrLngLine = MbrLngRecordLine + LngLines;
}

void TCsvReader::SetLengthLimit(std::size_t NdxLimit) {
  MbrNdxLimit = std::clamp<std::size_t>(NdxLimit, 1, 2147483647);
}

int TCsvReader::TooLong(bool BlnCell, const char* PtrStart, long long LngLines) {
  // The column counts from the last line end before the start, within the
  // record (a quoted cell may hold line ends), or from the record's start.
  const char* const PtrRecord = MbrDyaChrBlock.get() + MbrNdxBegin;
  const char* PtrLine = PtrStart;
  while (PtrLine > PtrRecord && PtrLine[-1] != '\n' && PtrLine[-1] != '\r') --PtrLine;
  MbrLngLine += LngLines;
  MbrLngFaultColumn = (PtrStart - PtrLine) + 1;
  MbrBlnTooLong = true;
  MbrStrProblem = std::string(BlnCell ? "a cell" : "a record") + " longer than " + std::to_string(MbrNdxLimit) +
                  " bytes begins here, the longest " + (BlnCell ? "cell" : "record") + " the reader takes";
  return PARSE_BAD;
}

bool TCsvReader::ReadMore() {
  if (MbrBlnEnded || MbrIntReason != 0) return false;
  if (MbrNdxBegin > 0) {
    std::memmove(MbrDyaChrBlock.get(), MbrDyaChrBlock.get() + MbrNdxBegin, MbrNdxEnd - MbrNdxBegin);
    MbrNdxEnd -= MbrNdxBegin;
    MbrNdxBegin = 0;
  }
  if (MbrNdxEnd == MbrNdxSize) {
    std::unique_ptr<char[]> DyaChrLarger(new char[MbrNdxSize * 2]);
    std::memcpy(DyaChrLarger.get(), MbrDyaChrBlock.get(), MbrNdxEnd);
    MbrDyaChrBlock = std::move(DyaChrLarger);
    MbrNdxSize *= 2;
  }
  // Fill the block, so that a record is seldom cut at its end.
  bool BlnGot = false;
  while (MbrNdxEnd < MbrNdxSize) {
    const long LngGot = MbrPtrInput->Read(MbrDyaChrBlock.get() + MbrNdxEnd, static_cast<long>(MbrNdxSize - MbrNdxEnd));
    if (LngGot < 0) {
      MbrIntReason = MbrPtrInput->MbrIntReason != 0 ? MbrPtrInput->MbrIntReason : -1;
      return false;
    }
    if (LngGot == 0) {
      MbrBlnEnded = true;
      break;
    }
    MbrNdxEnd += static_cast<std::size_t>(LngGot);
    MbrLngBytesRead += LngGot;
    BlnGot = true;
  }
  return BlnGot;
}

void TCsvReader::StartReading() {
  MbrBlnStarted = true;
  // Enough bytes to tell a byte-order mark, however small the block.
  while (MbrNdxEnd < 3 && ReadMore()) {
  }
  if (MbrNdxEnd >= 3 && std::memcmp(MbrDyaChrBlock.get(), "\xEF\xBB\xBF", 3) == 0) MbrNdxBegin = 3;
}

std::string_view TCsvReader::Start() {
  if (!MbrBlnStarted) StartReading();
  return std::string_view(MbrDyaChrBlock.get() + MbrNdxBegin, MbrNdxEnd - MbrNdxBegin);
}

const char* TCsvReader::UnquotedEnd(const char* PtrAt, const char* PtrEnd) const {
  if constexpr (CsvScan::BLN_KERNELS_AHEAD) {
    // Sixteen bytes at a time while they are at hand: the first delimiter,
    // CR or LF among them ends the cell (a tab too, between blanks: not
    // the kernel's).
    if (!MbrBlnBlanks) {
      while (PtrEnd - PtrAt >= CsvScan::NDX_KERNEL_BYTES) {
        const int NdxStop = CsvScan::Kernels::FirstCellStop16(PtrAt, MbrChrDelimiter);
        if (NdxStop < CsvScan::NDX_KERNEL_BYTES) return PtrAt + NdxStop;
        PtrAt += CsvScan::NDX_KERNEL_BYTES;
      }
    }
  }
  while (PtrAt < PtrEnd && MbrDyaBlnStop[static_cast<unsigned char>(*PtrAt)] == 0) ++PtrAt;
  return PtrAt;
}

int TCsvReader::ParseRecord() {
  const char* const PtrBlock = MbrDyaChrBlock.get();
  const char* PtrAt = PtrBlock + MbrNdxBegin;
  const char* const PtrEnd = PtrBlock + MbrNdxEnd;
  const char ChrDelimiter = MbrChrDelimiter;
  const std::size_t NdxLimit = MbrNdxLimit;
  long long LngLines = 0;  // line ends inside quoted cells
  MbrDyaFields.clear();
  MbrDyaBlnInScratch.clear();
  MbrStrScratch.clear();
  bool BlnScratch = false;
  auto IsBlank = [](char ChrByte) { return ChrByte == ' ' || ChrByte == '\t'; };
  // Between blanks the line's first blanks separate nothing (Next skips them).
  const bool BlnBlanks = MbrBlnBlanks;
  for (;;) {
    // Each cell is measured as soon as the bytes at hand show more of it
    // than the limit, and the record at each cell's end, so that the same
    // fault is found in the same place whatever the blocks.
    const long long LngLinesBefore = LngLines;
    if (PtrAt < PtrEnd && *PtrAt == '"') {
      // A quoted cell: to the next quote that is not doubled.
      const char* const PtrOpen = PtrAt;
      const char* const PtrText = ++PtrAt;
      bool BlnDoubled = false;
      for (;;) {
        const char* PtrQuote = static_cast<const char*>(std::memchr(PtrAt, '"', static_cast<std::size_t>(PtrEnd - PtrAt)));
        const char* const PtrScanned = PtrQuote == nullptr ? PtrEnd : PtrQuote;
        for (const char* PtrByte = PtrAt; PtrByte < PtrScanned; ++PtrByte) {
          if (*PtrByte == '\n' || (*PtrByte == '\r' && (PtrByte + 1 == PtrEnd || PtrByte[1] != '\n'))) ++LngLines;
        }
        if (PtrQuote == nullptr || PtrQuote + 1 == PtrEnd) {
          if (static_cast<std::size_t>(PtrScanned - PtrOpen) > NdxLimit) return TooLong(true, PtrOpen, LngLinesBefore);
          if (!MbrBlnEnded) return PARSE_MORE;
          if (PtrQuote == nullptr) {
            MbrStrProblem = "a quoted cell is not closed before the end of the file";
            long long LngLinesIn = 0;
            PlaceIn(PtrBlock + MbrNdxBegin, PtrText - 1, &LngLinesIn, &MbrLngFaultColumn);
            MbrLngLine += LngLinesIn;
            return PARSE_BAD;
          }
        }
        if (PtrQuote + 1 < PtrEnd && PtrQuote[1] == '"') {
          BlnDoubled = true;
          PtrAt = PtrQuote + 2;
          continue;
        }
        // The closing quote.
        const char* const PtrClose = PtrQuote;
        PtrAt = PtrQuote + 1;
        if (static_cast<std::size_t>(PtrAt - PtrOpen) > NdxLimit) return TooLong(true, PtrOpen, LngLinesBefore);
        if (!BlnDoubled) {
          MbrDyaFields.push_back({PtrText, static_cast<std::size_t>(PtrClose - PtrText)});
          MbrDyaBlnInScratch.push_back(0);
        } else {
          const std::size_t NdxOffset = MbrStrScratch.size();
          for (const char* PtrByte = PtrText; PtrByte < PtrClose; ++PtrByte) {
            MbrStrScratch.push_back(*PtrByte);
            if (*PtrByte == '"') ++PtrByte;  // the second of a pair
          }
          MbrDyaFields.push_back({reinterpret_cast<const char*>(NdxOffset), MbrStrScratch.size() - NdxOffset});
          MbrDyaBlnInScratch.push_back(1);
          BlnScratch = true;
        }
        break;
      }
      if (PtrAt < PtrEnd && *PtrAt != ChrDelimiter && *PtrAt != '\n' && *PtrAt != '\r' &&
          !(BlnBlanks && IsBlank(*PtrAt))) {
        MbrStrProblem = "a quoted cell goes on after its closing quote (a quote inside a quoted cell is written twice)";
        long long LngLinesIn = 0;
        PlaceIn(PtrBlock + MbrNdxBegin, PtrAt, &LngLinesIn, &MbrLngFaultColumn);
        MbrLngLine += LngLinesIn;
        return PARSE_BAD;
      }
    } else {
      const char* const PtrText = PtrAt;
      PtrAt = UnquotedEnd(PtrAt, PtrEnd);
      if (static_cast<std::size_t>(PtrAt - PtrText) > NdxLimit) return TooLong(true, PtrText, LngLinesBefore);
      if (PtrAt == PtrEnd && !MbrBlnEnded) return PARSE_MORE;
      MbrDyaFields.push_back({PtrText, static_cast<std::size_t>(PtrAt - PtrText)});
      MbrDyaBlnInScratch.push_back(0);
    }
    if (static_cast<std::size_t>(PtrAt - (PtrBlock + MbrNdxBegin)) > NdxLimit) {
      return TooLong(false, PtrBlock + MbrNdxBegin, 0);
    }
    if (BlnBlanks) {
      // A run of blanks ends the cell; a line end (or the end) after it ends
      // the record. The blanks count toward the record's length too, so that
      // an endless run of them ends the reading.
      while (PtrAt < PtrEnd && IsBlank(*PtrAt)) ++PtrAt;
      if (static_cast<std::size_t>(PtrAt - (PtrBlock + MbrNdxBegin)) > NdxLimit) {
        return TooLong(false, PtrBlock + MbrNdxBegin, 0);
      }
      if (PtrAt == PtrEnd && !MbrBlnEnded) return PARSE_MORE;
      if (PtrAt < PtrEnd && *PtrAt != '\n' && *PtrAt != '\r') continue;
    }
    if (PtrAt == PtrEnd) {
      if (!MbrBlnEnded) return PARSE_MORE;
      break;
    }
    if (*PtrAt == ChrDelimiter) {
      ++PtrAt;
      continue;
    }
    // A line end: CR LF is one, so a CR at the end of the bytes at hand waits for the next.
    if (*PtrAt == '\r') {
      if (PtrAt + 1 == PtrEnd && !MbrBlnEnded) return PARSE_MORE;
      if (PtrAt + 1 < PtrEnd && PtrAt[1] == '\n') ++PtrAt;
    }
    ++PtrAt;
    ++LngLines;
    break;
  }
  if (BlnScratch) {
    for (std::size_t NdxField = 0; NdxField < MbrDyaFields.size(); ++NdxField) {
      if (MbrDyaBlnInScratch[NdxField] != 0) {
        MbrDyaFields[NdxField].MbrPtrText =
            MbrStrScratch.data() + reinterpret_cast<std::size_t>(MbrDyaFields[NdxField].MbrPtrText);
      }
    }
  }
  MbrLngRecordLine = MbrLngLine;
  MbrLngLine += LngLines;
  MbrNdxRecord = MbrNdxBegin;
  MbrNdxBegin = static_cast<std::size_t>(PtrAt - PtrBlock);
  return PARSE_DONE;
}

int TCsvReader::Next() {
  if (MbrBlnFailed) return CSV_FAILED;
  if (!MbrBlnStarted) StartReading();
  std::size_t NdxLeadingBlanks = 0;  // between blanks: those that begin the line so far
  for (;;) {
    // Empty lines between records, and lines of blanks alone (between
    // blanks, the blanks that begin a line too).
    bool BlnMore = false;
    while (MbrNdxBegin < MbrNdxEnd) {
      const char ChrAt = MbrDyaChrBlock[MbrNdxBegin];
      if (MbrBlnBlanks && (ChrAt == ' ' || ChrAt == '\t')) {
        // They count as a record's bytes, so that blanks without end end the
        // reading; they began the line, at its first column.
        if (++NdxLeadingBlanks > MbrNdxLimit) {
          TooLong(false, MbrDyaChrBlock.get() + MbrNdxBegin, 0);
          MbrLngRecordLine = MbrLngLine;
          MbrBlnFailed = true;
          return CSV_FAILED;
        }
        ++MbrNdxBegin;
      } else if (IsBlank(ChrAt)) {
        std::size_t NdxAt = MbrNdxBegin;
        while (NdxAt < MbrNdxEnd && IsBlank(MbrDyaChrBlock[NdxAt])) ++NdxAt;
        // Blanks beyond the limit are a cell beyond it, whatever follows.
        if (NdxAt - MbrNdxBegin > MbrNdxLimit) {
          TooLong(true, MbrDyaChrBlock.get() + MbrNdxBegin, 0);
          MbrLngRecordLine = MbrLngLine;
          MbrBlnFailed = true;
          return CSV_FAILED;
        }
        if (NdxAt == MbrNdxEnd && !MbrBlnEnded) {
          BlnMore = true;
          break;
        }
        if (NdxAt < MbrNdxEnd && MbrDyaChrBlock[NdxAt] != '\n' && MbrDyaChrBlock[NdxAt] != '\r') break;
        // Nothing but blanks up to the line end (or the end of the input).
        MbrNdxBegin = NdxAt;
      } else if (ChrAt == '\n') {
        ++MbrNdxBegin;
        ++MbrLngLine;
        NdxLeadingBlanks = 0;
      } else if (ChrAt == '\r') {
        if (MbrNdxBegin + 1 == MbrNdxEnd && !MbrBlnEnded) break;
        NdxLeadingBlanks = 0;
        ++MbrNdxBegin;
        if (MbrNdxBegin < MbrNdxEnd && MbrDyaChrBlock[MbrNdxBegin] == '\n') ++MbrNdxBegin;
        ++MbrLngLine;
      } else {
        break;
      }
    }
    if (BlnMore || MbrNdxBegin == MbrNdxEnd ||
        (MbrNdxBegin + 1 == MbrNdxEnd && MbrDyaChrBlock[MbrNdxBegin] == '\r')) {
      if (MbrBlnEnded && !BlnMore) return CSV_END;
      if (!ReadMore() && MbrIntReason != 0) break;
      continue;
    }
    const int IntParsed = ParseRecord();
    if (IntParsed == PARSE_DONE) return CSV_RECORD;
    if (IntParsed == PARSE_BAD) {
      MbrLngRecordLine = MbrLngLine;
      MbrBlnFailed = true;
      return CSV_FAILED;
    }
    if (!ReadMore() && MbrIntReason != 0) break;
  }
  MbrBlnFailed = true;
  return CSV_FAILED;
}
