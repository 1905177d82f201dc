// Numbers as data-set files read and write them: the reader's conversion of
// one whole text, the writer's text of a double, and the texts that are
// already the writer's.

#include "Working/FileHandler/WrittenNumbers.h"

#include <cstring>
#include <string>

#include "Working/Common/CLocale.h"
#include "Working/FileHandler/NumberText.h"

bool TWrittenNumbers::Parse(const char* PtrText, int NdxLength, double* PtrDblValue) {
  if (NdxLength <= 0) return false;
  const char* const PtrEnd = PtrText + NdxLength;
  // The common case, at once; else the C library's reading of a copy, which
  // must take the whole text.
  double DblValue = 0.0;
  if (FileHandler::ScanExactDecimal(PtrText, PtrEnd, &DblValue) == PtrEnd) {
    *PtrDblValue = DblValue;
    return true;
  }
  // The reader's general conversion ends in the C library's, which gives
  // the same double as its fast ways.
  const std::string StrText(PtrText, static_cast<std::size_t>(NdxLength));
  // The blanks strtod would skip in the "C" locale, named here so that no
  // locale adds to them.
  if (std::strchr(" \t\n\v\f\r", StrText[0]) != nullptr) return false;
  const Common::TCLocaleScope LocScope;
  char* PtrStop = nullptr;
  DblValue = std::strtod(StrText.c_str(), &PtrStop);
  if (PtrStop != StrText.c_str() + StrText.size()) return false;
  *PtrDblValue = DblValue;
  return true;
}

int TWrittenNumbers::Format(double DblValue, char* DyaChrOut) {
  static_assert(NDX_NUMBER_TEXT >= static_cast<int>(FileHandler::NDX_NUMBER_TEXT_MAX), "room for every number");
  return static_cast<int>(FileHandler::FormatGeneral15(DyaChrOut, DblValue) - DyaChrOut);
}

int TWrittenNumbers::FormatExact(double DblValue, char* DyaChrOut) {
  return static_cast<int>(FileHandler::FormatExact(DyaChrOut, DblValue) - DyaChrOut);
}

bool TWrittenNumbers::IsWritten(const char* PtrText, int NdxLength) {
  const char* PtrAt = PtrText;
  const char* const PtrEnd = PtrText + NdxLength;
  if (PtrAt < PtrEnd && *PtrAt == '-') ++PtrAt;
  const char* const PtrWhole = PtrAt;
  while (PtrAt < PtrEnd && static_cast<unsigned char>(*PtrAt - '0') < 10) ++PtrAt;
  const long NdxWhole = PtrAt - PtrWhole;
  if (NdxWhole == 0 || NdxWhole > 15 || (NdxWhole > 1 && *PtrWhole == '0')) return false;
  if (PtrAt == PtrEnd) return true;
  if (*PtrAt != '.') return false;
  const char* const PtrFraction = ++PtrAt;
  while (PtrAt < PtrEnd && static_cast<unsigned char>(*PtrAt - '0') < 10) ++PtrAt;
  const long NdxFraction = PtrAt - PtrFraction;
  if (PtrAt != PtrEnd || NdxFraction == 0 || PtrEnd[-1] == '0') return false;
  if (*PtrWhole != '0') return NdxWhole + NdxFraction <= 15;
  // 0.000ddd: at most three zeros after the point, then the significant digits.
  long NdxZeros = 0;
  while (NdxZeros < NdxFraction && PtrFraction[NdxZeros] == '0') ++NdxZeros;
  return NdxZeros <= 3 && NdxFraction - NdxZeros <= 15;
}

