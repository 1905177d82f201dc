#include "Working/Common/StrCaseCmp.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct CaseCmpCase {
  const char* StrFirst;
  const char* StrSecond;
  int NdxExpected;
};

TEST(StrCaseCmpTest, ComparesCaseInsensitivelyWithExactSigns) {
  const CaseCmpCase Cases[] = {
      {"", "", 0},
      {"Rows", "ROWS", 0},
      {"rows", "RoWs", 0},
      {"abc", "abd", -1},
      {"abd", "ABC", 1},
      {"ab", "abc", -1},      // the shorter text ends first
      {"abc", "AB", 1},
      {"zeta", "alpha", 1},   // far apart: still exactly 1
      {"A", "z", -1},
      // Only a-z fold: '[' (0x5B) sits between 'Z' and 'a', so folding it
      // or comparing lower case would change these results.
      {"[", "a", 1},
      {"_", "A", 1},
      // Bytes compare unsigned: 0xE9 is above every ASCII letter.
      {"\xE9", "z", 1},
      {"z", "\xE9", -1},
      // Non-ASCII bytes do not fold: 0xE9 and 0xC9 differ.
      {"\xE9", "\xC9", 1},
  };
  for (const CaseCmpCase& Case : Cases) {
    EXPECT_EQ(Common::strcasecmp(Case.StrFirst, Case.StrSecond), Case.NdxExpected)
        << '"' << Case.StrFirst << "\" vs \"" << Case.StrSecond << '"';
  }
}

TEST(StrCaseCmpTest, LeavesArgumentsUnchanged) {
  char StrFirst[] = "MiXeD";
  char StrSecond[] = "mixed";
  EXPECT_EQ(Common::strcasecmp(StrFirst, StrSecond), 0);
  EXPECT_STREQ(StrFirst, "MiXeD");
  EXPECT_STREQ(StrSecond, "mixed");
}

}  // namespace
