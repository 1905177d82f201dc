#include "Working/KQmessage/KQML.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Working/Common/CLocale.h"
#include "Working/Common/CopyText.h"
#include "Working/Common/StrCaseCmp.h"

namespace {

constexpr int NDX_INITIAL_SLOTS = 16;

// The special characters of the text form; the final check of ParseMessage
// reads with none, so that anything but separators is one word.
constexpr const char* STR_SPECIAL = "():";
constexpr const char* STR_NO_SPECIAL = "";

// Printing collects text here and hands it to the stream in pieces of this size.
constexpr std::size_t NDX_PRINT_CHUNK = 64 * 1024;

// "%f" of the largest double: sign, every integer digit, point, six decimals.
constexpr std::size_t NDX_NUMBER_TEXT =
    1 + (std::numeric_limits<double>::max_exponent10 + 1) + 1 + 6 + 1;

using Common::CopyText;

// Characters '!' to '~' make up tokens; every other byte (controls, blank,
// 127 and everything from 128 up) separates them.
inline bool IsTokenChar(char ChrByte) {
  const unsigned char ChrCode = static_cast<unsigned char>(ChrByte);
  return ChrCode >= '!' && ChrCode <= '~';
}

inline bool IsSpecial(char ChrByte, const char* StrSpecial) {
  return ChrByte != '\0' && std::strchr(StrSpecial, ChrByte) != nullptr;
}

// A token as a piece of the text being read; empty at the end of the text.
struct TToken {
  const char* PtrStart;
  std::size_t NdxLength;

  char First() const { return NdxLength == 0 ? '\0' : *PtrStart; }
  bool Is(char ChrSpecial) const { return NdxLength == 1 && *PtrStart == ChrSpecial; }
};

// The tokenizer shared by NextToken and the parser; the parser reads through
// it so that no token is copied unless it is kept.
TToken ScanToken(const char** PtrCursor, const char* StrSpecial) {
  const char* PtrAt = *PtrCursor;
  while (*PtrAt != '\0' && !IsTokenChar(*PtrAt)) ++PtrAt;
  const char* PtrStart = PtrAt;
  if (*PtrAt != '\0') {
    if (IsSpecial(*PtrAt, StrSpecial)) {
      ++PtrAt;
    } else {
      while (IsTokenChar(*PtrAt) && (*PtrAt == ':' || !IsSpecial(*PtrAt, StrSpecial))) ++PtrAt;
    }
  }
  *PtrCursor = PtrAt;
  return TToken{PtrStart, static_cast<std::size_t>(PtrAt - PtrStart)};
}

// Replaces an owned text by a copy of the token; the old text is released
// only once the copy exists.
void ReplaceText(char** PtrStrTarget, const TToken& Token) {
  char* StrCopy = CopyText(Token.PtrStart, Token.NdxLength);
  delete[] *PtrStrTarget;
  *PtrStrTarget = StrCopy;
}

// Builds the "error" reply with the pairs given in order and throws it.
[[noreturn]] void ThrowReply(const char* StrType, const char* StrKeyword, const char* StrText,
                             const char* StrKeyword2 = nullptr, const char* StrText2 = nullptr) {
  std::unique_ptr<TKQstructure> PtrReply(TKQstructure::MakeError(StrType));
  PtrReply->SetText(StrKeyword, StrText);
  if (StrKeyword2 != nullptr) PtrReply->SetText(StrKeyword2, StrText2);
  throw TKQstructure::Error{PtrReply.release()};
}

// The "%ld" reading of a text into a 32-bit integer: white space, an optional
// sign, at least one digit; what follows is ignored. Returns the number of
// items converted (1 or 0), as the formatted-input functions do; a value
// outside the 32-bit range converts nothing rather than wrapping.
int ScanInteger(const char* StrText, int* PtrNdxValue) {
  const unsigned char* PtrAt = reinterpret_cast<const unsigned char*>(StrText);
  while (*PtrAt == ' ' || (*PtrAt >= '\t' && *PtrAt <= '\r')) ++PtrAt;
  bool BlnNegative = false;
  if (*PtrAt == '+' || *PtrAt == '-') {
    BlnNegative = *PtrAt == '-';
    ++PtrAt;
  }
  if (*PtrAt < '0' || *PtrAt > '9') return 0;
  // One past the largest magnitude: once reached, further digits cannot
  // bring the value back into range.
  constexpr long long LNG_LIMIT = static_cast<long long>(INT_MAX) + 2;
  long long LngMagnitude = 0;
  for (; *PtrAt >= '0' && *PtrAt <= '9'; ++PtrAt) {
    LngMagnitude = LngMagnitude * 10 + (*PtrAt - '0');
    if (LngMagnitude > LNG_LIMIT) LngMagnitude = LNG_LIMIT;
  }
  const long long LngValue = BlnNegative ? -LngMagnitude : LngMagnitude;
  if (LngValue < INT_MIN || LngValue > INT_MAX) return 0;
  *PtrNdxValue = static_cast<int>(LngValue);
  return 1;
}

// The "%lf" reading of a text, by that scan itself: it takes exactly what
// the scan takes (a text too large for a double becomes an infinity, and
// "0x" or "infin" convert nothing, where a bare text-to-double conversion
// would take their first bytes). Returns 1 or 0 as ScanInteger does.
int ScanNumber(const char* StrText, double* PtrDblValue) {
  // A number's text has a point, whatever locale the caller set.
  const Common::TCLocaleScope LocScope;
  double DblValue = 0.0;
  if (std::sscanf(StrText, "%lf", &DblValue) != 1) return 0;
  *PtrDblValue = DblValue;
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction, copy and destruction

TKQstructure::TKQstructure() : TKQstructure("unknown", NDX_INITIAL_SLOTS) {}

TKQstructure::TKQstructure(const char* StrPerformative)
    : TKQstructure(StrPerformative, NDX_INITIAL_SLOTS) {}

TKQstructure::TKQstructure(const char* StrPerformative, int NdxCapacity)
    : performative(CopyText(StrPerformative)), pairs(nullptr), capacity(NdxCapacity), count(0) {
  try {
    pairs = new TKQpair[NdxCapacity];
  } catch (...) {
    delete[] performative;
    throw;
  }
}

TKQstructure::TKQstructure(const TKQstructure& Other)
    : TKQstructure(Other.performative, Other.count) {
  // The delegated constructor has completed, so a failure here runs the
  // destructor, which releases whatever part of the copy exists.
  CopyPairsFrom(Other);
}

TKQstructure& TKQstructure::operator=(const TKQstructure& Other) {
  if (this == &Other) return *this;
  // Copy first: Other may lie inside this tree, and a failed copy leaves the
  // target as it was.
  TKQstructure Copy(Other);
  std::swap(performative, Copy.performative);
  std::swap(pairs, Copy.pairs);
  std::swap(capacity, Copy.capacity);
  std::swap(count, Copy.count);
  return *this;
}

TKQstructure::~TKQstructure() {
  ReleasePairs();
  delete[] pairs;
  delete[] performative;
}

void TKQstructure::ReleasePairs() noexcept {
  // Depth first, without recursion and without allocating: on the way down,
  // the last slot of each structure passed through holds the way back up in
  // place of the child being emptied. Only structures without pairs are
  // deleted, so no destructor called here descends any further.
  TKQstructure* PtrNode = this;
  TKQstructure* PtrUp = nullptr;
  for (;;) {
    if (PtrNode->count > 0) {
      TKQpair& PairLast = PtrNode->pairs[PtrNode->count - 1];
      TKQstructure* PtrChild = PairLast.value;
      if (PtrChild->count > 0) {
        PairLast.value = PtrUp;
        PtrUp = PtrNode;
        PtrNode = PtrChild;
      } else {
        delete[] PairLast.keyword;
        delete PtrChild;
        --PtrNode->count;
      }
      continue;
    }
    if (PtrNode == this) return;
    TKQpair& PairParked = PtrUp->pairs[PtrUp->count - 1];
    TKQstructure* PtrUpUp = PairParked.value;
    delete[] PairParked.keyword;
    delete PtrNode;
    --PtrUp->count;
    PtrNode = PtrUp;
    PtrUp = PtrUpUp;
  }
}

void TKQstructure::CopyPairsFrom(const TKQstructure& Source) {
  assert(count == 0 && capacity >= Source.count);
  // Structures whose pairs are still to copy, each with its source. Every
  // copied pair is in place as soon as it is made, so a failure leaves a
  // consistent tree.
  std::vector<std::pair<TKQstructure*, const TKQstructure*>> DyaPending;
  DyaPending.emplace_back(this, &Source);
  while (!DyaPending.empty()) {
    const auto [PtrTarget, PtrSource] = DyaPending.back();
    DyaPending.pop_back();
    for (int NdxPair = 0; NdxPair < PtrSource->count; ++NdxPair) {
      const TKQpair& PairFrom = PtrSource->pairs[NdxPair];
      std::unique_ptr<TKQstructure> PtrValue(
          new TKQstructure(PairFrom.value->performative, PairFrom.value->count));
      char* StrKeyword = CopyText(PairFrom.keyword);
      PtrTarget->pairs[NdxPair] = TKQpair{StrKeyword, PtrValue.release()};
      ++PtrTarget->count;
      if (PairFrom.value->count > 0) DyaPending.emplace_back(PtrTarget->pairs[NdxPair].value, PairFrom.value);
    }
  }
}

// ---------------------------------------------------------------------------
// Setting, finding and removing

namespace {

// The pair's value becomes the one owned by PtrOwned.
void ReplaceValue(TKQpair& Pair, std::unique_ptr<TKQstructure> PtrOwned) {
  if (Pair.value != PtrOwned.get()) delete Pair.value;
  Pair.value = PtrOwned.release();
}

// A new pair at the end, of a copy of StrKeyword and the value owned by
// PtrOwned; the slots double when they are full.
void AppendPair(TKQstructure& Message, const char* StrKeyword, std::unique_ptr<TKQstructure> PtrOwned) {
  std::unique_ptr<char[]> StrKeywordCopy(CopyText(StrKeyword));
  if (Message.count == Message.capacity) {
    if (Message.capacity > INT_MAX / 2) throw std::bad_alloc();
    const int NdxCapacity = Message.capacity * 2 < NDX_INITIAL_SLOTS ? NDX_INITIAL_SLOTS : Message.capacity * 2;
    TKQpair* DyaPairs = new TKQpair[NdxCapacity];
    std::copy(Message.pairs, Message.pairs + Message.count, DyaPairs);
    delete[] Message.pairs;
    Message.pairs = DyaPairs;
    Message.capacity = NdxCapacity;
  }
  Message.pairs[Message.count] = TKQpair{StrKeywordCopy.release(), PtrOwned.release()};
  ++Message.count;
}

}  // namespace

void TKQstructure::SetValue(const char* StrKeyword, TKQstructure* PtrValue) {
  TKQstructure* newval = PtrValue;  // named as the consistency check has always named it
  assert(newval != NULL);
  std::unique_ptr<TKQstructure> PtrOwned(newval);
  for (int NdxPair = count - 1; NdxPair >= 0; --NdxPair) {
    if (Common::strcasecmp(pairs[NdxPair].keyword, StrKeyword) == 0) {
      ReplaceValue(pairs[NdxPair], std::move(PtrOwned));
      return;
    }
  }
  AppendPair(*this, StrKeyword, std::move(PtrOwned));
}

void TKQstructure::SetText(const char* StrKeyword, const char* StrText) {
  SetValue(StrKeyword, new TKQstructure(StrText));
}

void TKQstructure::SetInteger(const char* StrKeyword, int NdxValue) {
  char StrText[16];
  const std::to_chars_result Result = std::to_chars(StrText, StrText + sizeof StrText - 1, NdxValue);
  assert(Result.ec == std::errc());
  *Result.ptr = '\0';
  SetText(StrKeyword, StrText);
}

void TKQstructure::SetNumber(const char* StrKeyword, double DblValue) {
  if (std::isnan(DblValue)) {
    // The sign of a NaN means nothing; one text for all of them.
    SetText(StrKeyword, "nan");
    return;
  }
  // Large enough for the fixed-notation text of every finite double, and
  // independent of the process locale.
  char StrText[NDX_NUMBER_TEXT];
  const std::to_chars_result Result = std::to_chars(StrText, StrText + sizeof StrText - 1, DblValue,
                                                    std::chars_format::fixed, 6);
  assert(Result.ec == std::errc());
  *Result.ptr = '\0';
  SetText(StrKeyword, StrText);
}

void TKQstructure::SetBoolean(const char* StrKeyword, bool BlnValue) {
  SetText(StrKeyword, BlnValue ? "true" : "false");
}

TKQstructure* TKQstructure::FindValue(const char* StrKeyword) const {
  for (int NdxPair = count - 1; NdxPair >= 0; --NdxPair) {
    if (Common::strcasecmp(pairs[NdxPair].keyword, StrKeyword) == 0) return pairs[NdxPair].value;
  }
  return nullptr;
}

TKQstructure* TKQstructure::GetValue(const char* StrKeyword) const {
  TKQstructure* PtrValue = FindValue(StrKeyword);
  if (PtrValue == nullptr) assert(0);
  return PtrValue;
}

void TKQstructure::RemoveValue(const char* StrKeyword) {
  for (int NdxPair = count - 1; NdxPair >= 0; --NdxPair) {
    if (Common::strcasecmp(pairs[NdxPair].keyword, StrKeyword) == 0) {
      delete[] pairs[NdxPair].keyword;
      delete pairs[NdxPair].value;
      pairs[NdxPair] = pairs[count - 1];
      --count;
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// Checked readers and conversions

TKQstructure* TKQstructure::ExpectValue(const char* StrKeyword) const {
  TKQstructure* PtrValue = FindValue(StrKeyword);
  if (PtrValue == nullptr) ThrowReply("invalid-message", "expected", StrKeyword);
  return PtrValue;
}

void TKQstructure::ExpectPair(const char* StrKeyword, const char* StrExpected) const {
  const TKQstructure* PtrValue = ExpectValue(StrKeyword);
  if (StrExpected == nullptr || *StrExpected == '\0') return;
  if (Common::strcasecmp(PtrValue->performative, StrExpected) != 0) {
    ThrowReply("invalid-message", "tag", StrKeyword, "expected-value", StrExpected);
  }
}

bool TKQstructure::ExpectBoolean(const char* StrText) {
  if (Common::strcasecmp(StrText, "TRUE") == 0) return true;
  if (Common::strcasecmp(StrText, "FALSE") == 0) return false;
  ThrowReply("type-error", "expected", "boolean");
}

int TKQstructure::ExpectInteger(const char* StrText) {
  int NdxValue = 0;
  if (ScanInteger(StrText, &NdxValue) != 1) ThrowReply("invalid-message", "integer-expected", StrText);
  return NdxValue;
}

double TKQstructure::ExpectNumber(const char* StrText) {
  double DblValue = 0.0;
  if (ScanNumber(StrText, &DblValue) != 1) ThrowReply("invalid-message", "number-expected", StrText);
  return DblValue;
}

int TKQstructure::AsInteger(const char* StrText) {
  int NdxValue = 0;
  const int err = ScanInteger(StrText, &NdxValue);  // named as the consistency check has always named it
  assert(err == 1);
  return NdxValue;
}

double TKQstructure::AsNumber(const char* StrText) {
  double DblValue = 0.0;
  const int err = ScanNumber(StrText, &DblValue);  // named as the consistency check has always named it
  assert(err == 1);
  return DblValue;
}

TKQstructure* TKQstructure::MakeError(const char* StrType) {
  std::unique_ptr<TKQstructure> PtrReply(new TKQstructure("error"));
  PtrReply->SetText("type", StrType);
  return PtrReply.release();
}

// ---------------------------------------------------------------------------
// Text form

char* NextToken(const char** PtrCursor, const char* StrSpecial) {
  const TToken Token = ScanToken(PtrCursor, StrSpecial);
  return CopyText(Token.PtrStart, Token.NdxLength);
}

bool CheckWord(char ChrFirst) {
  if (IsTokenChar(ChrFirst) && !IsSpecial(ChrFirst, STR_SPECIAL)) return true;
  std::cerr << "special character unexpected" << std::endl;
  return false;
}

namespace {

// The keywords of a list being parsed, folded as strcasecmp folds them, to
// the index of their pair: a message of many keywords would otherwise take
// a search of all the earlier ones per keyword.
using TKeywordIndex = std::unordered_map<std::string, int>;

// So short a list is searched as SetValue searches it.
constexpr int NDX_SEARCHED_PAIRS = 16;

std::string Folded(const char* StrKeyword) {
  std::string StrFolded(StrKeyword);
  for (char& ChrKeyword : StrFolded) {
    if (ChrKeyword >= 'a' && ChrKeyword <= 'z') ChrKeyword = static_cast<char>(ChrKeyword - 'a' + 'A');
  }
  return StrFolded;
}

// SetValue on the list being parsed, with its index once it is long.
void SetParsedValue(TKQstructure* PtrList, std::unique_ptr<TKeywordIndex>& PtrIndex, const char* StrKeyword,
                    TKQstructure* PtrValue) {
  if (PtrIndex == nullptr) {
    if (PtrList->count < NDX_SEARCHED_PAIRS) return PtrList->SetValue(StrKeyword, PtrValue);
    std::unique_ptr<TKQstructure> PtrOwned(PtrValue);
    PtrIndex = std::make_unique<TKeywordIndex>();
    for (int NdxPair = 0; NdxPair < PtrList->count; ++NdxPair) {
      PtrIndex->emplace(Folded(PtrList->pairs[NdxPair].keyword), NdxPair);
    }
    PtrValue = PtrOwned.release();
  }
  std::unique_ptr<TKQstructure> PtrOwned(PtrValue);
  const auto [PtrFound, BlnNew] = PtrIndex->try_emplace(Folded(StrKeyword), PtrList->count);
  if (!BlnNew) return ReplaceValue(PtrList->pairs[PtrFound->second], std::move(PtrOwned));
  AppendPair(*PtrList, StrKeyword, std::move(PtrOwned));
}

}  // namespace

TKQstructure* TKQstructure::Parse(const char** PtrCursor) {
  // The whole tree hangs from PtrRoot as it is read, so a fault anywhere
  // releases everything read so far. Lists still waiting for their ")" are
  // kept on an explicit stack instead of the call stack.
  std::unique_ptr<TKQstructure> PtrRoot(new TKQstructure());
  std::vector<TKQstructure*> DyaPtrOpen;
  std::vector<std::unique_ptr<TKeywordIndex>> DyaPtrIndexes;  // beside each open list
  std::string StrKeyword;
  TKQstructure* PtrValue = PtrRoot.get();  // the value to read next, if any
  for (;;) {
    if (PtrValue != nullptr) {
      const TToken Token = ScanToken(PtrCursor, STR_SPECIAL);
      if (Token.Is('(')) {
        const TToken Word = ScanToken(PtrCursor, STR_SPECIAL);
        if (!CheckWord(Word.First())) return nullptr;
        ReplaceText(&PtrValue->performative, Word);
        DyaPtrOpen.push_back(PtrValue);
        DyaPtrIndexes.emplace_back();
      } else {
        if (!CheckWord(Token.First())) return nullptr;
        ReplaceText(&PtrValue->performative, Token);
        if (DyaPtrOpen.empty()) return PtrRoot.release();
      }
      PtrValue = nullptr;
    }
    // The innermost open list continues with ":" keyword value, or ends.
    const TToken Token = ScanToken(PtrCursor, STR_SPECIAL);
    if (Token.Is(')')) {
      DyaPtrOpen.pop_back();
      DyaPtrIndexes.pop_back();
      if (DyaPtrOpen.empty()) return PtrRoot.release();
      continue;
    }
    if (!Token.Is(':')) return nullptr;
    const TToken Keyword = ScanToken(PtrCursor, STR_SPECIAL);
    if (!CheckWord(Keyword.First())) return nullptr;
    StrKeyword.assign(Keyword.PtrStart, Keyword.NdxLength);
    // Set before it is read: a repeated keyword keeps its first slot and
    // spelling and ends up with the last value, as if set once complete.
    PtrValue = new TKQstructure();
    SetParsedValue(DyaPtrOpen.back(), DyaPtrIndexes.back(), StrKeyword.c_str(), PtrValue);
  }
}

TKQstructure* TKQstructure::ParseMessage(const char** PtrCursor) {
  std::unique_ptr<TKQstructure> PtrMessage(Parse(PtrCursor));
  if (PtrMessage == nullptr) return nullptr;
  if (ScanToken(PtrCursor, STR_NO_SPECIAL).NdxLength != 0) return nullptr;
  return PtrMessage.release();
}

void TKQstructure::Print(std::ostream& Out) const {
  // Lists being written, each with the index of its next pair to write.
  std::vector<std::pair<const TKQstructure*, int>> DyaOpen;
  std::string StrBuffer;
  const TKQstructure* PtrNode = this;
  while (PtrNode != nullptr) {
    if (PtrNode->count == 0) {
      StrBuffer += PtrNode->performative;
    } else {
      StrBuffer += '(';
      StrBuffer += PtrNode->performative;
      DyaOpen.emplace_back(PtrNode, 0);
    }
    PtrNode = nullptr;
    while (!DyaOpen.empty()) {
      auto& [PtrList, NdxNext] = DyaOpen.back();
      if (NdxNext < PtrList->count) {
        const TKQpair& Pair = PtrList->pairs[NdxNext++];
        StrBuffer += " :";
        StrBuffer += Pair.keyword;
        StrBuffer += ' ';
        PtrNode = Pair.value;
        break;
      }
      StrBuffer += ')';
      DyaOpen.pop_back();
    }
    if (StrBuffer.size() >= NDX_PRINT_CHUNK) {
      Out.write(StrBuffer.data(), static_cast<std::streamsize>(StrBuffer.size()));
      StrBuffer.clear();
    }
  }
  Out.write(StrBuffer.data(), static_cast<std::streamsize>(StrBuffer.size()));
}

void TKQstructure::Print() const { Print(std::cout); }

void TKQstructure::PrintLine() const {
  Print(std::cout);
  std::cout << std::endl;
}

char* JoinArguments(int NdxCount, const char* const* DyaStrWords) {
  std::size_t NdxLength = 0;
  for (int NdxWord = 1; NdxWord < NdxCount; ++NdxWord) NdxLength += std::strlen(DyaStrWords[NdxWord]) + 1;
  char* StrJoined = new char[NdxLength + 1];
  char* PtrAt = StrJoined;
  for (int NdxWord = 1; NdxWord < NdxCount; ++NdxWord) {
    const std::size_t NdxWordLength = std::strlen(DyaStrWords[NdxWord]);
    std::memcpy(PtrAt, DyaStrWords[NdxWord], NdxWordLength);
    PtrAt += NdxWordLength;
    *PtrAt++ = ' ';
  }
  *PtrAt = '\0';
  return StrJoined;
}
