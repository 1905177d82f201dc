#include "apps/source/Data/shared/Progress.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {

// The line is redrawn at most this often.
constexpr std::chrono::milliseconds TIM_REDRAW{250};

// Hands the whole text to standard error, without a stream in between that
// could hold part of it back.
void WriteError(const std::string& StrText) {
  const char* PtrNext = StrText.data();
  std::size_t NdxLeft = StrText.size();
  while (NdxLeft > 0) {
    const ssize_t LngWritten = write(STDERR_FILENO, PtrNext, NdxLeft);
    if (LngWritten < 0 && errno == EINTR) continue;
    if (LngWritten <= 0) return;
    PtrNext += LngWritten;
    NdxLeft -= static_cast<std::size_t>(LngWritten);
  }
}

// The unit a byte count is shown in: the largest of KiB, MiB and GiB that
// leaves at least 1 of LngScale, so that a small file does not show as 0.0.
struct TByteUnit {
  double DblSize;
  const char* StrName;
};

TByteUnit UnitFor(long long LngScale) {
  if (LngScale >= (1LL << 30)) return {1024.0 * 1024.0 * 1024.0, "GiB"};
  if (LngScale >= (1LL << 20)) return {1024.0 * 1024.0, "MiB"};
  return {1024.0, "KiB"};
}

void AppendBytes(std::string& StrLine, long long LngBytes, const TByteUnit& Unit) {
  char StrNumber[32];
  std::snprintf(StrNumber, sizeof StrNumber, "%.1f", static_cast<double>(LngBytes) / Unit.DblSize);
  StrLine += StrNumber;
}

void AppendDuration(std::string& StrLine, double DblSeconds) {
  const long long LngSeconds = static_cast<long long>(DblSeconds + 0.5);
  char StrNumber[48];
  if (LngSeconds >= 3600) {
    std::snprintf(StrNumber, sizeof StrNumber, "%lld:%02lld:%02lld", LngSeconds / 3600, LngSeconds / 60 % 60,
                  LngSeconds % 60);
  } else {
    std::snprintf(StrNumber, sizeof StrNumber, "%lld:%02lld", LngSeconds / 60, LngSeconds % 60);
  }
  StrLine += StrNumber;
}

}  // namespace

TProgressLine::TProgressLine(bool BlnShown)
    : MbrBlnShown(BlnShown),
      MbrLngTotalBytes(-1),
      MbrLngTotalRows(-1),
      MbrLngBytes(0),
      MbrLngRows(0),
      MbrNdxDrawn(0) {}

TProgressLine::~TProgressLine() { Clear(); }

bool TProgressLine::StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void TProgressLine::Stage(const std::string& StrWhat, long long LngTotalBytes, long long LngTotalRows) {
  if (!MbrBlnShown) return;
  MbrStrWhat = StrWhat;
  MbrLngTotalBytes = LngTotalBytes;
  MbrLngTotalRows = LngTotalRows;
  MbrLngBytes = 0;
  MbrLngRows = 0;
  MbrTimStart = TClock::now();
  Draw();
}

void TProgressLine::Update(long long LngBytes, long long LngRows) {
  if (!MbrBlnShown) return;
  MbrLngBytes = LngBytes;
  MbrLngRows = LngRows;
  if (MbrNdxDrawn == 0 || TClock::now() - MbrTimDrawn >= TIM_REDRAW) Draw();
}

void TProgressLine::Clear() {
  if (MbrNdxDrawn == 0) return;
  MbrStrLine.assign(1, '\r');
  MbrStrLine.append(MbrNdxDrawn, ' ');
  MbrStrLine += '\r';
  WriteError(MbrStrLine);
  MbrNdxDrawn = 0;
}

void TProgressLine::Draw() {
  const TClock::time_point TimNow = TClock::now();
  const double DblSeconds = std::chrono::duration<double>(TimNow - MbrTimStart).count();
  std::string& StrLine = MbrStrLine;
  StrLine.assign(1, '\r');
  const std::size_t NdxStart = StrLine.size();
  StrLine += MbrStrWhat;
  StrLine += ": ";
  const TByteUnit Unit = UnitFor(MbrLngTotalBytes >= 0 ? MbrLngTotalBytes : MbrLngBytes);
  AppendBytes(StrLine, MbrLngBytes, Unit);
  if (MbrLngTotalBytes >= 0) {
    StrLine += " of ";
    AppendBytes(StrLine, MbrLngTotalBytes, Unit);
  }
  StrLine += ' ';
  StrLine += Unit.StrName;
  StrLine += ", ";
  StrLine += std::to_string(MbrLngRows);
  if (MbrLngTotalRows >= 0) {
    StrLine += " of ";
    StrLine += std::to_string(MbrLngTotalRows);
  }
  // The unit agrees with the count before it: "1 row", "0 of 1 row".
  StrLine += (MbrLngTotalRows >= 0 ? MbrLngTotalRows : MbrLngRows) == 1 ? " row" : " rows";
  // Rates and time left once there is something to go by.
  if (DblSeconds >= 0.2 && (MbrLngBytes > 0 || MbrLngRows > 0)) {
    StrLine += ", ";
    const long long LngRate = static_cast<long long>(static_cast<double>(MbrLngBytes) / DblSeconds);
    const TByteUnit Rate = UnitFor(LngRate);
    AppendBytes(StrLine, LngRate, Rate);
    StrLine += ' ';
    StrLine += Rate.StrName;
    StrLine += "/s";
    double DblLeft = -1;
    if (MbrLngTotalRows > 0 && MbrLngRows > 0) {
      DblLeft = DblSeconds * static_cast<double>(MbrLngTotalRows - MbrLngRows) / static_cast<double>(MbrLngRows);
    } else if (MbrLngTotalBytes > 0 && MbrLngBytes > 0) {
      DblLeft = DblSeconds * static_cast<double>(MbrLngTotalBytes - MbrLngBytes) / static_cast<double>(MbrLngBytes);
    }
    if (DblLeft >= 0) {
      StrLine += ", ";
      AppendDuration(StrLine, DblLeft);
      StrLine += " left";
    }
  }
  const std::size_t NdxWidth = StrLine.size() - NdxStart;
  // What is left of a longer line drawn before is blanked out.
  if (NdxWidth < MbrNdxDrawn) StrLine.append(MbrNdxDrawn - NdxWidth, ' ');
  WriteError(StrLine);
  MbrNdxDrawn = NdxWidth > MbrNdxDrawn ? NdxWidth : MbrNdxDrawn;
  MbrTimDrawn = TimNow;
}
