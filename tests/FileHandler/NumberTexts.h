#ifndef TESTS_FILEHANDLER_NUMBERTEXTS_H
#define TESTS_FILEHANDLER_NUMBERTEXTS_H

// Texts for the tests of the number readers: random words over an alphabet,
// and any bytes shown printable in a failure message.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "Working/Common/Random.h"

namespace numbertexts {

// NdxCount texts of 0 to 40 bytes drawn from StrAlphabet, the same for the
// same seed (the shared generator is seeded with NdxSeed).
inline std::vector<std::string> RandomTexts(int NdxCount, std::string_view StrAlphabet, unsigned int NdxSeed) {
  std::vector<std::string> DyaStrTexts;
  Common::SeedRandom(NdxSeed);
  for (int Ndx = 0; Ndx < NdxCount; ++Ndx) {
    std::string StrText(static_cast<std::size_t>(Common::Random() % 41), ' ');
    for (char& ChrText : StrText) ChrText = StrAlphabet[static_cast<std::size_t>(Common::Random()) % StrAlphabet.size()];
    DyaStrTexts.push_back(StrText);
  }
  return DyaStrTexts;
}

// StrText with every byte outside printable ASCII as "\xNN".
inline std::string Printable(std::string_view StrText) {
  std::string StrOut;
  for (const char ChrText : StrText) {
    const unsigned char ChrByte = static_cast<unsigned char>(ChrText);
    if (ChrByte >= 32 && ChrByte < 127) {
      StrOut += ChrText;
    } else {
      char DyaChrHex[8];
      std::snprintf(DyaChrHex, sizeof DyaChrHex, "\\x%02x", ChrByte);
      StrOut += DyaChrHex;
    }
  }
  return StrOut;
}

}  // namespace numbertexts

#endif
