// The block-file syntax: the tokenizer, the element reader, the element checks
// and number conversions, and the writing primitives. The reading side is
// written once over a character source (TStreamSource, TBufferSource) and
// instantiated for both at the end of this file.

#include "Working/FileHandler/FileTools.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <string>

#include "Working/Common/CopyText.h"
#include "Working/Common/StrCaseCmp.h"
#include "Working/DataObject/Data.h"

namespace {

// Character classes of the syntax, for the bytes 0 to 255.
enum : unsigned char { CLS_SEPARATOR = 0, CLS_SPECIAL = 1, CLS_WORD = 2 };

constexpr std::array<unsigned char, 256> MakeClasses() {
  std::array<unsigned char, 256> DyaClasses{};
  for (int NdxByte = 0; NdxByte < 256; ++NdxByte) {
    unsigned char ChrClass = CLS_WORD;
    if (NdxByte < 33 || NdxByte > 126 || NdxByte == ',') ChrClass = CLS_SEPARATOR;
    for (const char ChrSpecial : std::string_view("[]/*=<>")) {
      if (NdxByte == ChrSpecial) ChrClass = CLS_SPECIAL;
    }
    DyaClasses[NdxByte] = ChrClass;
  }
  return DyaClasses;
}

constexpr std::array<unsigned char, 256> DYA_CLASSES = MakeClasses();

// Chr is a byte 0..255 (not the end of the input).
inline unsigned char ClassOf(int Chr) { return DYA_CLASSES[static_cast<unsigned char>(Chr)]; }

inline bool IsSpecialText(std::string_view StrText) {
  return !StrText.empty() && ClassOf(static_cast<unsigned char>(StrText[0])) == CLS_SPECIAL;
}

std::unique_ptr<char[]> CopyView(std::string_view StrText) {
  return std::unique_ptr<char[]>(Common::CopyText(StrText.data(), StrText.size()));
}

// StrText must be zero-terminated at its end.
inline bool EqualsNoCase(std::string_view StrText, const char* StrOther) {
  return Common::strcasecmp(StrText.data(), StrOther) == 0;
}

// "%ld" of the C library, into a 32-bit integer: white space skipped, an
// optional sign, at least one digit; what follows is ignored. A value outside
// the 32-bit range is refused rather than wrapped.
bool ScanInteger(const char* StrText, int* PtrNdxValue) {
  const char* PtrChr = StrText;
  while (*PtrChr == ' ' || (*PtrChr >= '\t' && *PtrChr <= '\r')) ++PtrChr;
  bool BlnNegative = false;
  if (*PtrChr == '+' || *PtrChr == '-') BlnNegative = (*PtrChr++ == '-');
  if (*PtrChr < '0' || *PtrChr > '9') return false;
  const long long LngLimit = BlnNegative ? 2147483648LL : 2147483647LL;
  long long LngValue = 0;
  for (; *PtrChr >= '0' && *PtrChr <= '9'; ++PtrChr) {
    LngValue = LngValue * 10 + (*PtrChr - '0');
    if (LngValue > LngLimit) return false;
  }
  *PtrNdxValue = static_cast<int>(BlnNegative ? -LngValue : LngValue);
  return true;
}

// True when the whole text is a plain decimal number: an optional "-", digits
// with an optional point (at least one digit), an optional exponent with
// digits. For such texts std::from_chars gives exactly the C library's
// text-to-double result, and much faster.
bool IsPlainDecimal(std::string_view StrText) {
  std::size_t NdxPos = 0;
  const std::size_t NdxSize = StrText.size();
  auto Digits = [&]() {
    const std::size_t NdxStart = NdxPos;
    while (NdxPos < NdxSize && StrText[NdxPos] >= '0' && StrText[NdxPos] <= '9') ++NdxPos;
    return NdxPos - NdxStart;
  };
  if (NdxPos < NdxSize && StrText[NdxPos] == '-') ++NdxPos;
  std::size_t NdxMantissa = Digits();
  if (NdxPos < NdxSize && StrText[NdxPos] == '.') {
    ++NdxPos;
    NdxMantissa += Digits();
  }
  if (NdxMantissa == 0) return false;
  if (NdxPos < NdxSize && (StrText[NdxPos] == 'e' || StrText[NdxPos] == 'E')) {
    ++NdxPos;
    if (NdxPos < NdxSize && (StrText[NdxPos] == '+' || StrText[NdxPos] == '-')) ++NdxPos;
    if (Digits() == 0) return false;
  }
  return NdxPos == NdxSize;
}

// The number of a text as the C library reads it: a "%f" scan must convert one
// item, and the value is the text-to-double conversion of the text. StrText
// must be zero-terminated at its end.
bool ScanNumber(std::string_view StrText, double* PtrDblValue) {
  if (IsPlainDecimal(StrText)) {
    double DblValue = 0.0;
    const auto Result = std::from_chars(StrText.data(), StrText.data() + StrText.size(), DblValue);
    if (Result.ec == std::errc() && Result.ptr == StrText.data() + StrText.size()) {
      *PtrDblValue = DblValue;
      return true;
    }
  }
  float FltScanned = 0.0F;
  if (std::sscanf(StrText.data(), "%f", &FltScanned) != 1) return false;
  *PtrDblValue = std::strtod(StrText.data(), nullptr);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- the error

FileTools::Error::Error(const char* StrMessage, std::istream* PtrStream, int NdxLine, int NdxColumn)
    : message(CopyView(StrMessage != nullptr ? StrMessage : "").release()),
      stream(PtrStream),
      code(0),
      line(NdxLine),
      column(NdxColumn) {}

FileTools::Error::Error(const Error& Other)
    : message(CopyView(Other.message != nullptr ? Other.message : "").release()),
      stream(Other.stream),
      code(Other.code),
      line(Other.line),
      column(Other.column) {}

FileTools::Error& FileTools::Error::operator=(const Error& Other) {
  if (this != &Other) {
    char* StrCopy = CopyView(Other.message != nullptr ? Other.message : "").release();
    delete[] message;
    message = StrCopy;
    stream = Other.stream;
    code = Other.code;
    line = Other.line;
    column = Other.column;
  }
  return *this;
}

FileTools::Error::~Error() { delete[] message; }

// ---------------------------------------------------------------- the sources

long long FileTools::TStreamSource::Tell() {
  if (MbrPtrBuffer == nullptr) return -1;
  return static_cast<long long>(MbrPtrBuffer->pubseekoff(0, std::ios_base::cur, std::ios_base::in));
}

bool FileTools::TStreamSource::Seek(long long LngPosition) {
  if (MbrPtrBuffer == nullptr) return false;
  return MbrPtrBuffer->pubseekpos(LngPosition, std::ios_base::in) != std::streampos(-1);
}

long long FileTools::TStreamSource::Size() {
  const long long LngHere = Tell();
  if (LngHere < 0) return -1;
  const long long LngEnd =
      static_cast<long long>(MbrPtrBuffer->pubseekoff(0, std::ios_base::end, std::ios_base::in));
  Seek(LngHere);
  return LngEnd;
}

bool FileTools::TStreamSource::Locate(long long LngPosition, int* PtrNdxLine, int* PtrNdxColumn) {
  const long long LngHere = Tell();
  if (LngHere < 0 || LngPosition < 0 || !Seek(0)) return false;
  long long LngLine = 1;
  long long LngLineStart = 0;
  char DyaChrBlock[1 << 14];
  long long LngDone = 0;
  while (LngDone < LngPosition) {
    const std::streamsize NdxWanted = static_cast<std::streamsize>(
        std::min<long long>(static_cast<long long>(sizeof DyaChrBlock), LngPosition - LngDone));
    const std::streamsize NdxGot = MbrPtrBuffer->sgetn(DyaChrBlock, NdxWanted);
    if (NdxGot <= 0) break;
    for (std::streamsize NdxChr = 0; NdxChr < NdxGot; ++NdxChr) {
      if (DyaChrBlock[NdxChr] == '\n') {
        ++LngLine;
        LngLineStart = LngDone + NdxChr + 1;
      }
    }
    LngDone += NdxGot;
  }
  Seek(LngHere);
  *PtrNdxLine = static_cast<int>(std::min<long long>(LngLine, std::numeric_limits<int>::max()));
  *PtrNdxColumn = static_cast<int>(
      std::min<long long>(LngPosition - LngLineStart + 1, std::numeric_limits<int>::max()));
  return true;
}

bool FileTools::TBufferSource::Seek(long long LngPosition) {
  if (LngPosition < 0 || LngPosition > MbrPtrEnd - MbrPtrBegin) return false;
  MbrPtrNext = MbrPtrBegin + LngPosition;
  return true;
}

bool FileTools::TBufferSource::Locate(long long LngPosition, int* PtrNdxLine,
                                      int* PtrNdxColumn) const {
  if (LngPosition < 0 || LngPosition > MbrPtrEnd - MbrPtrBegin) return false;
  long long LngLine = 1;
  long long LngLineStart = 0;
  for (long long NdxChr = 0; NdxChr < LngPosition; ++NdxChr) {
    if (MbrPtrBegin[NdxChr] == '\n') {
      ++LngLine;
      LngLineStart = NdxChr + 1;
    }
  }
  *PtrNdxLine = static_cast<int>(std::min<long long>(LngLine, std::numeric_limits<int>::max()));
  *PtrNdxColumn = static_cast<int>(
      std::min<long long>(LngPosition - LngLineStart + 1, std::numeric_limits<int>::max()));
  return true;
}

// ---------------------------------------------------------------- reading

template <class TSource>
void FileTools::Fail(TSource& Src, long long LngMark, const char* StrMessage) {
  int NdxLine = 0;
  int NdxColumn = 0;
  const long long LngHere = Src.Tell();
  if (LngHere >= 0 && !Src.Locate(LngHere - (Src.Consumed() - LngMark), &NdxLine, &NdxColumn)) {
    NdxLine = 0;
    NdxColumn = 0;
  }
  throw Error(StrMessage, Src.Stream(), NdxLine, NdxColumn);
}

template <class TSource>
void FileTools::FailAtEnd(TSource& Src, const char* StrMessage) {
  Fail(Src, Src.Consumed(), StrMessage);
}

// Comments nest. The opening "/*" has been consumed. A depth count stands in
// for a nested call per comment, keeping its rule for the previous character:
// a nested comment starts with a blank as its previous character, and once it
// is closed the "*" that opened it is the previous character again.
template <class TSource>
void FileTools::SkipCommentIn(TSource& Src) {
  long long LngDepth = 1;
  int ChrPrevious = ' ';
  for (;;) {
    const int ChrNext = Src.Get();
    if (ChrNext == CHR_END) FailAtEnd(Src, "Unexpected end of file during comment");
    if (ChrPrevious == '*' && ChrNext == '/') {
      if (--LngDepth == 0) return;
      ChrPrevious = '*';
    } else if (ChrPrevious == '/' && ChrNext == '*') {
      ++LngDepth;
      ChrPrevious = ' ';
    } else {
      ChrPrevious = ChrNext;
    }
  }
}

template <class TSource>
FileTools::TToken FileTools::NextToken(TSource& Src) {
  for (;;) {
    int ChrFirst = Src.Get();
    while (ChrFirst != CHR_END && ClassOf(ChrFirst) == CLS_SEPARATOR) ChrFirst = Src.Get();
    if (ChrFirst == CHR_END) {
      MbrStrToken[0] = '\0';
      return TToken{std::string_view(MbrStrToken, 0), Src.Consumed()};
    }
    const long long LngMark = Src.Consumed() - 1;
    if (ClassOf(ChrFirst) == CLS_SPECIAL) {
      const int ChrSecond = Src.Peek();
      if (ChrFirst == '/' && ChrSecond == '*') {
        Src.Get();
        SkipCommentIn(Src);
        continue;
      }
      if (ChrFirst == '[' && ChrSecond == '~') {
        Src.Get();
        return TToken{std::string_view("[~"), LngMark};
      }
      MbrStrToken[0] = static_cast<char>(ChrFirst);
      MbrStrToken[1] = '\0';
      return TToken{std::string_view(MbrStrToken, 1), LngMark};
    }
    // A word: up to the end, a separator (consumed) or a special character
    // (put back). It is gathered in MbrStrToken while it fits, then in
    // MbrStrLongToken.
    constexpr std::size_t NDX_ROOM = sizeof MbrStrToken - 1;
    std::size_t NdxLength = 0;
    MbrStrToken[NdxLength++] = static_cast<char>(ChrFirst);
    for (;;) {
      const int ChrNext = Src.Get();
      if (ChrNext == CHR_END) break;
      const unsigned char ChrClass = ClassOf(ChrNext);
      if (ChrClass != CLS_WORD) {
        if (ChrClass == CLS_SPECIAL) Src.Unget();
        break;
      }
      if (NdxLength == NDX_ROOM) {
        MbrStrLongToken.assign(MbrStrToken, NdxLength);
        MbrStrLongToken.push_back(static_cast<char>(ChrNext));
        for (;;) {
          const int ChrMore = Src.Get();
          if (ChrMore == CHR_END) break;
          const unsigned char ChrMoreClass = ClassOf(ChrMore);
          if (ChrMoreClass != CLS_WORD) {
            if (ChrMoreClass == CLS_SPECIAL) Src.Unget();
            break;
          }
          MbrStrLongToken.push_back(static_cast<char>(ChrMore));
        }
        return TToken{std::string_view(MbrStrLongToken), LngMark};
      }
      MbrStrToken[NdxLength++] = static_cast<char>(ChrNext);
    }
    MbrStrToken[NdxLength] = '\0';
    return TToken{std::string_view(MbrStrToken, NdxLength), LngMark};
  }
}

// Skips separators only (comments are not recognised here); the next
// character is left unread.
template <class TSource>
void FileTools::SkipSeparators(TSource& Src) {
  int ChrNext = Src.Peek();
  while (ChrNext != CHR_END && ClassOf(ChrNext) == CLS_SEPARATOR) {
    Src.Get();
    ChrNext = Src.Peek();
  }
}

// The element that begins with Tok. A format-version entry is checked and
// delivered with the kind FormatVersion, for the caller to skip.
template <class TSource>
FileTools::TElement FileTools::ElementFromToken(TSource& Src, TToken Tok, const char* StrBlockdef,
                                                bool BlnList) {
  TElement Elt;
  Elt.LngMark = Tok.LngMark;
  if (Tok.text.empty()) {
    if (StrBlockdef != nullptr) FailAtEnd(Src, "Unexpected end of file");
    Elt.kind = End;
    return Elt;
  }
  TToken Key = Tok;
  if (!BlnList) {
    if (Tok.text == "[~") {
      if (StrBlockdef == nullptr) Fail(Src, Tok.LngMark, "End Tag outside any block");
      const TToken Name = NextToken(Src);
      if (!EqualsNoCase(Name.text, StrBlockdef)) Fail(Src, Name.LngMark, "Unexpected End Tag");
      const TToken Close = NextToken(Src);
      if (Close.text != "]") Fail(Src, Close.LngMark, "Expected ']'");
      Elt.kind = End;
      return Elt;
    }
    if (Tok.text == "]") Fail(Src, Tok.LngMark, "Unexpected ']'");
    if (Tok.text != "[") {
      Elt.kind = Word;
      Elt.name = CopyView(Tok.text);
      return Elt;
    }
    Key = NextToken(Src);
  }
  if (Key.text.empty()) FailAtEnd(Src, "Unexpected end of file");
  if (IsSpecialText(Key.text)) Fail(Src, Key.LngMark, "Unexpected special character");
  Elt.name = CopyView(Key.text);

  // Between the key and "=" or "]" only separators may stand.
  SkipSeparators(Src);
  const int ChrAfterKey = Src.Get();
  if (ChrAfterKey != '=') {
    if (ChrAfterKey != ']' && ChrAfterKey != CHR_END) Src.Unget();
    Elt.kind = BlockStart;
    Elt.open = (ChrAfterKey != ']');
    return Elt;
  }
  const TToken Value = NextToken(Src);
  if (Value.text.empty()) FailAtEnd(Src, "Unexpected end of file");
  if (IsSpecialText(Value.text)) Fail(Src, Value.LngMark, "Unexpected special character");
  Elt.value = CopyView(Value.text);
  Elt.kind = Entry;
  SkipSeparators(Src);
  const int ChrAfterValue = Src.Get();
  if (ChrAfterValue != ']') {
    if (ChrAfterValue != CHR_END) Src.Unget();
    Elt.open = true;
    return Elt;
  }
  if (!BlnList && Common::strcasecmp(Elt.name.get(), "FORMATVERSION") == 0) {
    const double DblVersion = ParseNumberIn(Src, Value.LngMark, Elt.value.get());
    if (DblVersion > 1.0) Fail(Src, Elt.LngMark, "Illegal Format Version");
    Elt.kind = FormatVersion;
  }
  return Elt;
}

template <class TSource>
FileTools::TElement FileTools::ReadElementIn(TSource& Src, const char* StrBlockdef, bool BlnList) {
  for (;;) {
    TElement Elt = ElementFromToken(Src, NextToken(Src), StrBlockdef, BlnList);
    if (Elt.kind != FormatVersion) return Elt;
  }
}

// ReadElementIn followed by the number check of ReadNumberToken, without
// making an element for the common case of a word.
template <class TSource>
double FileTools::ReadNumberIn(TSource& Src, const char* StrBlockdef) {
  for (;;) {
    const TToken Tok = NextToken(Src);
    if (!Tok.text.empty() && Tok.text != "[" && Tok.text != "[~" && Tok.text != "]") {
      return ParseNumberIn(Src, Tok.LngMark, Tok.text);
    }
    const TElement Elt = ElementFromToken(Src, Tok, StrBlockdef, false);
    if (Elt.kind != FormatVersion) Fail(Src, Elt.LngMark, "Token (number) expected");
  }
}

template <class TSource>
std::unique_ptr<char[]> FileTools::ExpectBlockStartIn(TSource& Src, TElement& Elt,
                                                      const char* StrName) {
  if (StrName != nullptr) {
    if (Elt.kind != BlockStart || Common::strcasecmp(Elt.name.get(), StrName) != 0) {
      const std::string StrMessage = std::string("[") + StrName + "] expected";
      Fail(Src, Elt.LngMark, StrMessage.c_str());
    }
  } else if (Elt.kind != BlockStart) {
    Fail(Src, Elt.LngMark, "start of block expected");
  }
  return std::move(Elt.name);
}

template <class TSource>
void FileTools::ExpectBlockEndIn(TSource& Src, const TElement& Elt) {
  if (Elt.kind != End) Fail(Src, Elt.LngMark, "End Tag expected");
}

template <class TSource>
int FileTools::ParseIntegerIn(TSource& Src, long long LngMark, const char* StrText) {
  int NdxValue = 0;
  if (!ScanInteger(StrText, &NdxValue)) Fail(Src, LngMark, "integer-expected");
  return NdxValue;
}

template <class TSource>
double FileTools::ParseNumberIn(TSource& Src, long long LngMark, std::string_view StrText) {
  double DblValue = 0.0;
  if (!ScanNumber(StrText, &DblValue)) Fail(Src, LngMark, "number-expected");
  return DblValue;
}

// An element handed in by a caller: its texts are taken over. Its place is
// not known, so errors about it name the source's present position.
template <class TSource>
FileTools::TElement FileTools::TakeElement(TSource& Src, Element Elt) {
  TElement Taken;
  Taken.kind = Elt.kind;
  Taken.name.reset(Elt.name);
  Taken.value.reset(Elt.value);
  Taken.open = Elt.open;
  Taken.LngMark = Src.Consumed();
  return Taken;
}

// ---------------------------------------------------------------- reading, on a stream

char* FileTools::GetToken(std::istream& In) {
  TStreamSource Src(In);
  return CopyView(NextToken(Src).text).release();
}

void FileTools::SkipComment(std::istream& In) {
  TStreamSource Src(In);
  SkipCommentIn(Src);
}

FileTools::Element FileTools::ReadElement(char* StrBlockdef, std::istream& In, bool BlnList) {
  TStreamSource Src(In);
  TElement Elt = ReadElementIn(Src, StrBlockdef, BlnList);
  if (StrBlockdef != nullptr && Elt.kind == End) delete[] StrBlockdef;
  return Element{Elt.kind, Elt.name.release(), Elt.value.release(), Elt.open};
}

char* FileTools::ExpectBlockStart(Element Elt, std::istream& In, const char* StrName) {
  TStreamSource Src(In);
  TElement Taken = TakeElement(Src, Elt);
  return ExpectBlockStartIn(Src, Taken, StrName).release();
}

void FileTools::ExpectBlockEnd(Element Elt, std::istream& In) {
  TStreamSource Src(In);
  ExpectBlockEndIn(Src, TakeElement(Src, Elt));
}

char* FileTools::ReadTextEntry(Element Elt, std::istream& In, const char* StrKey,
                               const char* StrExpected) {
  const char* s = StrKey;
  assert(s != NULL);
  TStreamSource Src(In);
  TElement Taken = TakeElement(Src, Elt);
  if (Taken.kind != Entry || Common::strcasecmp(Taken.name.get(), s) != 0) {
    // An element without a name (an end) adds nothing after the message.
    const std::string StrMessage = std::string("[") + s + " = <string>] expected" +
                                   (Taken.name != nullptr ? Taken.name.get() : "");
    Fail(Src, Taken.LngMark, StrMessage.c_str());
  }
  if (StrExpected == nullptr) return Taken.value.release();
  if (Common::strcasecmp(Taken.value.get(), StrExpected) != 0) {
    const std::string StrMessage = std::string("[") + s + " = " + StrExpected + "] expected";
    Fail(Src, Taken.LngMark, StrMessage.c_str());
  }
  return nullptr;
}

int FileTools::ReadIntegerEntry(Element Elt, std::istream& In, const char* StrKey) {
  const char* s = StrKey;
  assert(s != NULL);
  TStreamSource Src(In);
  const TElement Taken = TakeElement(Src, Elt);
  if (Taken.kind != Entry || Common::strcasecmp(Taken.name.get(), s) != 0) {
    const std::string StrMessage = std::string("[") + s + " = <integer>] expected";
    Fail(Src, Taken.LngMark, StrMessage.c_str());
  }
  return ParseIntegerIn(Src, Taken.LngMark, Taken.value.get());
}

double FileTools::ReadNumberEntry(Element Elt, std::istream& In, const char* StrKey) {
  const char* s = StrKey;
  assert(s != NULL);
  TStreamSource Src(In);
  const TElement Taken = TakeElement(Src, Elt);
  if (Taken.kind != Entry || Common::strcasecmp(Taken.name.get(), s) != 0) {
    const std::string StrMessage = std::string("[") + s + " = <number>] expected";
    Fail(Src, Taken.LngMark, StrMessage.c_str());
  }
  return ParseNumberIn(Src, Taken.LngMark, Taken.value.get());
}

double FileTools::ReadNumberToken(Element Elt, std::istream& In) {
  TStreamSource Src(In);
  const TElement Taken = TakeElement(Src, Elt);
  if (Taken.kind != Word) Fail(Src, Taken.LngMark, "Token (number) expected");
  return ParseNumberIn(Src, Taken.LngMark, Taken.name.get());
}

int FileTools::ParseInteger(std::istream& In, const char* StrText) {
  TStreamSource Src(In);
  return ParseIntegerIn(Src, Src.Consumed(), StrText);
}

double FileTools::ParseNumber(std::istream& In, const char* StrText) {
  TStreamSource Src(In);
  return ParseNumberIn(Src, Src.Consumed(), StrText);
}

char* FileTools::CopyText(const char* StrText) { return Common::CopyText(StrText); }

// ---------------------------------------------------------------- writing

FileTools::TTextOut::TTextOut(std::ostream& Out) : MbrPtrOut(&Out) {
  MbrStrBlock.reserve(NDX_BLOCK + 512);
}

FileTools::TTextOut::~TTextOut() { Flush(); }

void FileTools::TTextOut::Put(std::string_view StrText) {
  MbrStrBlock.append(StrText);
  if (MbrStrBlock.size() >= NDX_BLOCK) Flush();
}

void FileTools::TTextOut::PutGeneral(double DblValue) {
  char DyaChrText[40];
  const auto Result =
      std::to_chars(DyaChrText, DyaChrText + sizeof DyaChrText, DblValue, std::chars_format::general, 15);
  Put(std::string_view(DyaChrText, Result.ptr - DyaChrText));
}

void FileTools::TTextOut::PutFixed(double DblValue, int NdxPrecision) {
  // A negative precision means the default, as it does for "%.*f".
  if (NdxPrecision < 0) NdxPrecision = 6;
  // The integral part of a double has at most 309 digits.
  std::string StrText(static_cast<std::size_t>(NdxPrecision) + 320, '\0');
  const auto Result = std::to_chars(StrText.data(), StrText.data() + StrText.size(), DblValue,
                                    std::chars_format::fixed, NdxPrecision);
  assert(Result.ec == std::errc());
  Put(std::string_view(StrText.data(), Result.ptr - StrText.data()));
}

void FileTools::TTextOut::PutInteger(int NdxValue) {
  char DyaChrText[16];
  const auto Result = std::to_chars(DyaChrText, DyaChrText + sizeof DyaChrText, NdxValue);
  Put(std::string_view(DyaChrText, Result.ptr - DyaChrText));
}

bool FileTools::TTextOut::Flush() {
  if (!MbrStrBlock.empty()) {
    MbrPtrOut->write(MbrStrBlock.data(), static_cast<std::streamsize>(MbrStrBlock.size()));
    MbrStrBlock.clear();
  }
  return MbrPtrOut->good();
}

void FileTools::EmitBlockStart(TTextOut& Out, std::string_view StrName, bool BlnBracket) {
  if (BlnBracket) {
    Out.Put('[');
    Out.Put(StrName);
    Out.Put("]\n");
  } else {
    Out.Put(StrName);
    Out.Put(' ');
  }
}

void FileTools::EmitEndTag(TTextOut& Out, const char* StrName) {
  if (StrName == nullptr) return;
  Out.Put("[~");
  Out.Put(StrName);
  Out.Put("]\n");
}

void FileTools::EmitFormatVersion(TTextOut& Out) { Out.Put("[FormatVersion = 1.0]\n\n"); }

// An entry is "[" key " = " value "]" and a line end in a header, key "="
// value and a blank in a label list.
void FileTools::EmitEntryKey(TTextOut& Out, std::string_view StrKey, bool BlnBracket) {
  if (BlnBracket) Out.Put('[');
  Out.Put(StrKey);
  Out.Put(BlnBracket ? std::string_view(" = ") : std::string_view("="));
}

void FileTools::EmitEntryClose(TTextOut& Out, bool BlnBracket) {
  Out.Put(BlnBracket ? std::string_view("]\n") : std::string_view(" "));
}

void FileTools::EmitTextEntry(TTextOut& Out, std::string_view StrKey, std::string_view StrValue,
                              bool BlnBracket) {
  EmitEntryKey(Out, StrKey, BlnBracket);
  Out.Put(StrValue);
  EmitEntryClose(Out, BlnBracket);
}

void FileTools::EmitIntegerEntry(TTextOut& Out, std::string_view StrKey, int NdxValue,
                                 bool BlnBracket) {
  EmitEntryKey(Out, StrKey, BlnBracket);
  Out.PutInteger(NdxValue);
  EmitEntryClose(Out, BlnBracket);
}

void FileTools::EmitNumberEntry(TTextOut& Out, std::string_view StrKey, double DblValue,
                                int NdxPrecision, bool BlnBracket) {
  EmitEntryKey(Out, StrKey, BlnBracket);
  Out.PutFixed(DblValue, NdxPrecision);
  EmitEntryClose(Out, BlnBracket);
}

void FileTools::EmitLabelList(TTextOut& Out, const TLabelList* PtrLabels) {
  Out.Put('[');
  const int NdxLabels = PtrLabels != nullptr ? PtrLabels->MbrNdxLabels : 0;
  for (int NdxLabel = 0; NdxLabel < NdxLabels; ++NdxLabel) {
    const TLabel& Label = PtrLabels->MbrDyaLabels[NdxLabel];
    if (Label.MbrDblValue == 1.0) {
      EmitBlockStart(Out, Label.MbrStrName, false);
    } else {
      EmitNumberEntry(Out, Label.MbrStrName, Label.MbrDblValue, 9, false);
    }
  }
  Out.Put("] ");
}

void FileTools::WriteElement(Element Elt, std::ostream& Out, bool BlnBracket) {
  const std::unique_ptr<char[]> StrName(Elt.name);
  const std::unique_ptr<char[]> StrValue(Elt.value);
  const bool bracket = BlnBracket;
  TTextOut Text(Out);
  switch (Elt.kind) {
    case FormatVersion:
      assert(bracket);
      EmitFormatVersion(Text);
      break;
    case End:
      if (StrName != nullptr) {
        assert(bracket);
        EmitEndTag(Text, StrName.get());
      }
      break;
    case BlockStart:
      EmitBlockStart(Text, StrName.get(), BlnBracket);
      break;
    case Entry:
      EmitTextEntry(Text, StrName.get(), StrValue.get(), BlnBracket);
      break;
    case Word:
      Text.Put(StrName.get());
      Text.Put(' ');
      break;
    default:
      assert(0);
  }
}

void FileTools::WriteOpenBracket(std::ostream& Out, bool BlnBracket) {
  if (BlnBracket) Out.put('[');
}

void FileTools::WriteCloseBracket(std::ostream& Out, bool BlnBracket, bool BlnNewline) {
  if (!BlnBracket) return;
  Out.put(']');
  if (BlnNewline) Out.put('\n');
}

void FileTools::WriteFormatVersion(std::ostream& Out) {
  TTextOut Text(Out);
  EmitFormatVersion(Text);
}

void FileTools::WriteNewline(std::ostream& Out) { Out.put('\n'); }

void FileTools::WriteBlockStart(std::ostream& Out, const char* StrName, bool BlnBracket) {
  WriteElement(Element{BlockStart, CopyText(StrName), nullptr, false}, Out, BlnBracket);
}

void FileTools::WriteEndTag(std::ostream& Out, const char* StrName) {
  TTextOut Text(Out);
  EmitEndTag(Text, StrName);
}

void FileTools::WriteTextEntry(std::ostream& Out, const char* StrKey, const char* StrValue,
                               bool BlnBracket) {
  WriteElement(Element{Entry, CopyText(StrKey), CopyText(StrValue), false}, Out, BlnBracket);
}

void FileTools::WriteIntegerEntry(std::ostream& Out, const char* StrKey, int NdxValue,
                                  bool BlnBracket) {
  TTextOut Text(Out);
  EmitIntegerEntry(Text, StrKey, NdxValue, BlnBracket);
}

void FileTools::WriteNumberEntry(std::ostream& Out, const char* StrKey, double DblValue,
                                 int NdxPrecision, bool BlnBracket) {
  TTextOut Text(Out);
  EmitNumberEntry(Text, StrKey, DblValue, NdxPrecision, BlnBracket);
}

// ---------------------------------------------------------------- instantiations

#define FILETOOLS_INSTANTIATE_SYNTAX(TSource)                                                     \
  template void FileTools::Fail<TSource>(TSource&, long long, const char*);                       \
  template void FileTools::FailAtEnd<TSource>(TSource&, const char*);                             \
  template void FileTools::SkipCommentIn<TSource>(TSource&);                                      \
  template FileTools::TToken FileTools::NextToken<TSource>(TSource&);                             \
  template void FileTools::SkipSeparators<TSource>(TSource&);                                     \
  template FileTools::TElement FileTools::ReadElementIn<TSource>(TSource&, const char*, bool);    \
  template FileTools::TElement FileTools::ElementFromToken<TSource>(TSource&, TToken, const char*, \
                                                                    bool);                        \
  template double FileTools::ReadNumberIn<TSource>(TSource&, const char*);                        \
  template std::unique_ptr<char[]> FileTools::ExpectBlockStartIn<TSource>(TSource&, TElement&,    \
                                                                          const char*);           \
  template void FileTools::ExpectBlockEndIn<TSource>(TSource&, const TElement&);                  \
  template int FileTools::ParseIntegerIn<TSource>(TSource&, long long, const char*);              \
  template double FileTools::ParseNumberIn<TSource>(TSource&, long long, std::string_view);       \
  template FileTools::TElement FileTools::TakeElement<TSource>(TSource&, Element);

FILETOOLS_INSTANTIATE_SYNTAX(FileTools::TStreamSource)
FILETOOLS_INSTANTIATE_SYNTAX(FileTools::TBufferSource)
