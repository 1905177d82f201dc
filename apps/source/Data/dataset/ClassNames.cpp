#include "apps/source/Data/dataset/ClassNames.h"

namespace {

bool StandsForItself(unsigned char ChrByte, bool BlnFirst) {
  if ((ChrByte >= 'a' && ChrByte <= 'z') || (ChrByte >= 'A' && ChrByte <= 'Z') || (ChrByte >= '0' && ChrByte <= '9')) {
    return true;
  }
  if (ChrByte == '.') return !BlnFirst;
  return ChrByte == '_' || ChrByte == '-' || ChrByte == '+';
}

int HexValue(char ChrDigit) {
  if (ChrDigit >= '0' && ChrDigit <= '9') return ChrDigit - '0';
  if (ChrDigit >= 'A' && ChrDigit <= 'F') return ChrDigit - 'A' + 10;
  if (ChrDigit >= 'a' && ChrDigit <= 'f') return ChrDigit - 'a' + 10;
  return -1;
}

}  // namespace

std::string ClassNameOf(std::string_view StrValue) {
  static constexpr char STR_HEX[] = "0123456789ABCDEF";
  std::string StrName;
  StrName.reserve(StrValue.size());
  for (std::size_t NdxByte = 0; NdxByte < StrValue.size(); ++NdxByte) {
    const unsigned char ChrByte = static_cast<unsigned char>(StrValue[NdxByte]);
    if (StandsForItself(ChrByte, NdxByte == 0)) {
      StrName.push_back(static_cast<char>(ChrByte));
    } else {
      StrName.push_back('%');
      StrName.push_back(STR_HEX[ChrByte >> 4]);
      StrName.push_back(STR_HEX[ChrByte & 15]);
    }
  }
  return StrName;
}

std::string ClassValueOf(std::string_view StrName) {
  std::string StrValue;
  StrValue.reserve(StrName.size());
  for (std::size_t NdxByte = 0; NdxByte < StrName.size(); ++NdxByte) {
    if (StrName[NdxByte] == '%' && NdxByte + 2 < StrName.size()) {
      const int IntHigh = HexValue(StrName[NdxByte + 1]);
      const int IntLow = HexValue(StrName[NdxByte + 2]);
      if (IntHigh >= 0 && IntLow >= 0) {
        StrValue.push_back(static_cast<char>(IntHigh * 16 + IntLow));
        NdxByte += 2;
        continue;
      }
    }
    StrValue.push_back(StrName[NdxByte]);
  }
  return StrValue;
}
