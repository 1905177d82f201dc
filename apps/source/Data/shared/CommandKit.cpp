/*
 * Turns command-line words into checked numbers and option names, and draws a seed from the
 * system. ParseCount and ParseSeed are ParseWholeNumber under limits of their own, so they share
 * its rules and result codes, and narrowing its value loses nothing. In ReadWords, IsOptionWord
 * decides which words reach SplitOptionWord; a count's or seed's value then goes to its parser.
 */
#include "apps/source/Data/shared/CommandKit.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>

#include "Working/Common/Threads.h"

namespace {

bool IsBlank(char Chr) { return Chr == ' ' || Chr == '\t' || Chr == '\n' || Chr == '\r' || Chr == '\v' || Chr == '\f'; }

bool IsDigit(char Chr) { return Chr >= '0' && Chr <= '9'; }

bool IsLetter(char Chr) { return (Chr >= 'a' && Chr <= 'z') || (Chr >= 'A' && Chr <= 'Z'); }

}  // namespace

int ParseWholeNumber(const char* StrWord, unsigned long long LngMax, unsigned long long* PtrLngValue) {
  const char* PtrChr = StrWord;
  while (IsBlank(*PtrChr)) ++PtrChr;
  const bool BlnMinus = *PtrChr == '-';
  if (*PtrChr == '+' || *PtrChr == '-') ++PtrChr;
  if (!IsDigit(*PtrChr)) return COUNT_NOT_WHOLE;
  unsigned long long LngValue = 0;
  bool BlnTooLarge = false;
  for (; IsDigit(*PtrChr); ++PtrChr) {
    const unsigned long long LngDigit = static_cast<unsigned long long>(*PtrChr - '0');
    // Tests before multiplying, so nothing overflows; LngDigit > LngMax keeps the subtraction from
    // wrapping. With LngMax 2147483647 and 214748364 read so far, a 7 gives the bound 214748364
    // and fits, an 8 gives 214748363 and is too large.
    if (BlnTooLarge || LngDigit > LngMax || LngValue > (LngMax - LngDigit) / 10) {
      // The scan goes on, so that other characters after the digits still make the word
      // COUNT_NOT_WHOLE.
      BlnTooLarge = true;
      continue;
    }
    LngValue = LngValue * 10 + LngDigit;
  }
  while (IsBlank(*PtrChr)) ++PtrChr;
  if (*PtrChr != '\0') return COUNT_NOT_WHOLE;
  // Comes before the size check: a negative number is not whole, however long.
  if (BlnMinus && (BlnTooLarge || LngValue != 0)) return COUNT_NOT_WHOLE;
  if (BlnTooLarge) return COUNT_TOO_LARGE;
  *PtrLngValue = LngValue;
  return COUNT_OK;
}

int ParseCount(const char* StrWord, int* PtrNdxCount) {
  unsigned long long LngValue = 0;
  const int IntResult = ParseWholeNumber(StrWord, INT_MAX, &LngValue);
  if (IntResult == COUNT_OK) *PtrNdxCount = static_cast<int>(LngValue);
  return IntResult;
}

int ParseSeed(const char* StrWord, unsigned int* PtrIntSeed) {
  unsigned long long LngValue = 0;
  const int IntResult = ParseWholeNumber(StrWord, UINT_MAX, &LngValue);
  if (IntResult == COUNT_OK) *PtrIntSeed = static_cast<unsigned int>(LngValue);
  return IntResult;
}

unsigned int SystemSeed() {
  unsigned int IntSeed = 0;
  for (;;) {
    const ssize_t LngGot = getrandom(&IntSeed, sizeof IntSeed, GRND_NONBLOCK);
    if (LngGot == static_cast<ssize_t>(sizeof IntSeed)) return IntSeed;
    // Only an interrupted call is repeated; other failures go on to the device.
    if (LngGot < 0 && errno == EINTR) continue;
    break;
  }
  // A kernel without getrandom, or one whose pool is not ready yet.
  const int IntDescriptor = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (IntDescriptor >= 0) {
    const ssize_t LngGot = read(IntDescriptor, &IntSeed, sizeof IntSeed);
    close(IntDescriptor);
    if (LngGot == static_cast<ssize_t>(sizeof IntSeed)) return IntSeed;
  }
  return static_cast<unsigned int>(std::time(nullptr));
}

void ApplyThreads(int NdxThreads) { Common::SetThreads(NdxThreads); }
std::string MaxLengthRefusal(int NdxBytes) {
  if (NdxBytes >= NDX_MAX_LENGTH_LEAST) return std::string();
  return "--max-length takes at least " + std::to_string(NDX_MAX_LENGTH_LEAST) + " bytes, not " +
         std::to_string(NdxBytes);
}

bool IsOptionWord(const char* StrWord) {
  if (StrWord[0] != '-') return false;
  return (StrWord[1] == '-' && StrWord[2] != '\0') || IsLetter(StrWord[1]);
}

TOptionWord SplitOptionWord(const char* StrWord) {
  const char* PtrEquals = std::strchr(StrWord, '=');
  if (PtrEquals == nullptr) return {std::string(StrWord), nullptr};
  // Splits at the first "=", so "--a=b=c" has the value "b=c", and "--a=" an empty one, not null.
  return {std::string(StrWord, PtrEquals), PtrEquals + 1};
}
