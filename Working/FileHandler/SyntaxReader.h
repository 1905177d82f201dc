#ifndef WORKING_FILEHANDLER_SYNTAXREADER_H
#define WORKING_FILEHANDLER_SYNTAXREADER_H

// The block syntax read over a character source (Sources.h): the tokenizer,
// the element reader, the element checks, and the numbers of data rows, in
// the general way and in the fast ways of in-memory sources. Written once,
// for every source; errors are FileTools::Error with the place where reading
// stopped. Internal to the library.

#include <cassert>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "Working/Common/CopyText.h"
#include "Working/Common/StrCaseCmp.h"
#include "Working/FileHandler/CharClass.h"
#include "Working/FileHandler/FileNotes.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/FileHandler/LabelText.h"
#include "Working/FileHandler/NumberScan.h"
#include "Working/FileHandler/NumberText.h"
#include "Working/FileHandler/Sources.h"

namespace FileHandler {

inline std::unique_ptr<char[]> CopyView(std::string_view StrText) {
  return std::unique_ptr<char[]>(Common::CopyText(StrText.data(), StrText.size()));
}

// StrText must be zero-terminated at its end.
inline bool EqualsNoCase(std::string_view StrText, const char* StrOther) {
  return Common::strcasecmp(StrText.data(), StrOther) == 0;
}

// An element whose texts are released with it. LngMark is the source's
// Consumed() count at the element's first character, for error places.
struct TElement {
  int kind = FileTools::None;
  std::unique_ptr<char[]> name;
  std::unique_ptr<char[]> value;
  bool open = false;
  long long LngMark = 0;

  // The public form; the texts pass to the receiver.
  FileTools::Element Release() { return FileTools::Element{kind, name.release(), value.release(), open}; }
};

// A token as the tokenizer delivers it: a view into the reader's scratch
// space (valid until the next token) and the Consumed() count at its first
// character.
struct TToken {
  std::string_view text;  // empty at the end of the input
  long long LngMark;
};

// The scratch space in which words are gathered: FileTools::MbrStrToken.
using TTokenScratch = decltype(FileTools::MbrStrToken);

// The longest word a reader takes unless it is told otherwise: 64 MiB. A
// longer word (a name, a number, anything between separators) is refused
// as soon as it passes the limit, so that no file, however small it is
// compressed, can make a word exhaust memory.
inline constexpr std::size_t NDX_WORD_LIMIT = std::size_t(64) << 20;
// The least limit a reader takes: the 1024 bytes a word has always had room
// for, which every in-memory fast way of the reader stays within.
inline constexpr std::size_t NDX_WORD_LIMIT_LEAST = sizeof(TTokenScratch);

// What a word beyond the limit throws.
inline constexpr const char* STR_WORD_TOO_LONG = "Word too long";

template <class TSource>
class TSyntaxReader {
 public:
  // Reads Src; both Src and DyaChrToken must outlive the reader. Words that
  // do not fit DyaChrToken continue in storage of the reader's own.
  TSyntaxReader(TSource& Src, TTokenScratch& DyaChrToken) : MbrSrc(Src), MbrStrToken(DyaChrToken) {}
  TSyntaxReader(const TSyntaxReader&) = delete;
  TSyntaxReader& operator=(const TSyntaxReader&) = delete;

  TSource& Source() { return MbrSrc; }

  // The longest word taken, in bytes: NdxLimit, at least
  // NDX_WORD_LIMIT_LEAST; NDX_WORD_LIMIT until set. A longer one throws
  // STR_WORD_TOO_LONG at the first byte beyond the limit.
  void SetWordLimit(std::size_t NdxLimit) { MbrNdxWordLimit = NdxLimit < NDX_WORD_LIMIT_LEAST ? NDX_WORD_LIMIT_LEAST : NdxLimit; }
  std::size_t WordLimit() const { return MbrNdxWordLimit; }

  // Throws StrMessage with the place of the byte LngMark bytes into the
  // source (a Consumed() count), or at the present end.
  [[noreturn]] void Fail(long long LngMark, const char* StrMessage);
  [[noreturn]] void FailAtEnd(const char* StrMessage);
  // Throws STR_WORD_TOO_LONG at the byte LngMark bytes into the source, the
  // first of a word beyond the limit.
  [[noreturn]] void FailWordTooLong(long long LngMark);
  // Throws "Invalid UTF-8" at the byte LngMark bytes into the source, whose
  // bytes DyaChrBytes (NdxBytes of them, CHR_END for the end of the input)
  // begin no well-formed sequence; the detail names them and their offset.
  [[noreturn]] void FailUtf8(long long LngMark, const int* DyaChrBytes, int NdxBytes);

  // Skips the rest of a comment whose "/*" has been consumed; while
  // MbrPtrNotes is set, a comment that holds no other is given to it first.
  void SkipComment();
  // The next token: empty at the end of the input, "[~", one special
  // character, or a word. Comments are skipped.
  TToken NextToken();
  // Skips separators only (comments are not recognised here), white space
  // beyond ASCII included; the next character is left unread.
  void SkipSeparators();
  // The next element, format-version entries checked and skipped; see
  // FileTools::ReadElement.
  TElement ReadElement(const char* StrBlockdef, bool BlnList);
  // The first element of a whole file read from its start, as
  // ReadElement(nullptr, false) reads it, a UTF-8 byte order mark (U+FEFF)
  // that the file begins with skipped: editors write one, and such files
  // read as they did when bytes from 0x80 on separated words.
  TElement ReadFirstElement();
  TElement ElementFromToken(TToken Tok, const char* StrBlockdef, bool BlnList);
  // The next number of a data row. Without BlnValue the number is checked
  // exactly as with it (the same accepted texts, the same errors and places)
  // but its value may not be made: 0 may come back instead.
  template <bool BlnValue = true>
  double ReadNumber(const char* StrBlockdef);
  // The next number of a data row, checked as ReadNumber checks it, in its
  // written form (WrittenExactOf: a value that 15 digits do not give back
  // keeps its bits).
  TWritten ReadNumberWritten(const char* StrBlockdef);
  // The general way of both: the number as the tokenizer delivers it. A
  // word that is a number followed by other text ("12abc") reads as the
  // number, and is counted (MbrLngCutNumbers).
  double ReadNumberToken(const char* StrBlockdef);
  std::unique_ptr<char[]> ExpectBlockStart(TElement& Elt, const char* StrName);
  void ExpectBlockEnd(const TElement& Elt);
  int ParseInteger(long long LngMark, const char* StrText);
  double ParseNumber(long long LngMark, std::string_view StrText);
  // ParseNumber for a number of a row or a label's value, counting a word
  // that goes on after its number.
  double ParseRowNumber(long long LngMark, std::string_view StrText);
  // A value read, in written form as MbrBlnExactNumbers says.
  TWritten WrittenOfRead(double DblValue);
  // An element handed in by a caller: its texts are taken over. Its place is
  // not known, so errors about it name the source's present position.
  TElement TakeElement(FileTools::Element Elt);
  // The next label of a label list whose "[" has been consumed, added to
  // *PtrLabels: what ReadElement(nullptr, true) reads, with the same errors
  // in the same places, its value converted as a label's value is ("number-
  // expected" at the label), and nothing allocated once the buffers have
  // grown. Returns false once the list is closed. Throws "Unexpected end of
  // file" when the input ends inside the list.
  bool ReadLabel(TLabelsRead* PtrLabels);
  // What ReadFirstLabel found.
  enum : int { LABEL_LAST = 0, LABEL_MORE = 1, LABEL_FORMAT_VERSION = 2 };
  // The first label of what stands, after a "[" at LngBracketMark (consumed),
  // where a label list may stand and numbers of the row still follow: a
  // closed "[FormatVersion = V]" there is a format-version entry, which the
  // reading of those numbers skips, checked as the element reader checks it
  // (LABEL_FORMAT_VERSION); anything else is a label read as ReadLabel reads
  // it (LABEL_MORE while the list goes on, LABEL_LAST once it is closed).
  int ReadFirstLabel(TLabelsRead* PtrLabels, long long LngBracketMark);
  // The common label list at once, where the source holds it in memory: a
  // whole list "[" name or name=number ... "]" of words, separators and
  // plain numbers, within the bytes at hand, read into *PtrLabels as
  // ReadLabel reads it label by label, and consumed. Anything else (a
  // comment, another special character, a number only the C library reads,
  // the end of the bytes at hand) is left to ReadLabel, from the list's
  // start: returns false, having consumed nothing.
  bool ReadLabelListAtHand(TLabelsRead* PtrLabels);

 private:
  // ReadLabel (BlnFirst false) and ReadFirstLabel (true) in one: the
  // format-version entry is looked for only in the first place.
  int ReadLabelEntry(TLabelsRead* PtrLabels, bool BlnFirst, long long LngBracketMark);

  // Skips the separators among the bytes at hand of an in-memory source and
  // returns where it stopped: the next byte, or the limit. It stops at white
  // space beyond ASCII too, which no number begins with and which the
  // general ways skip (SkipSeparators, the tokenizer).
  const char* SkipSeparatorsAtHand();
  // The length of the white space beyond ASCII that the next bytes make, or
  // 0; nothing is consumed.
  int SpaceAhead();
  // SkipSeparators where a byte from 0x80 on stopped it: white space and the
  // separators after it, as often as they follow one another.
  [[gnu::noinline]] void SkipSpaces();

  TSource& MbrSrc;
  TTokenScratch& MbrStrToken;
  // Words longer than MbrStrToken continue here.
  std::string MbrStrLongToken;
  // The name of the label being read, while its value is read.
  std::string MbrStrLabelName;
  // The comment being read while it may be a note.
  std::string MbrStrComment;

  // The place of the byte LngMark bytes into the source (a Consumed()
  // count), 0 and 0 where it cannot be told.
  void PlaceOf(long long LngMark, int* PtrNdxLine, int* PtrNdxColumn);
  // Counts a number of a row or a label value whose word goes on after it,
  // at LngMark.
  void CountCut(long long LngMark);
  std::size_t MbrNdxWordLimit = NDX_WORD_LIMIT;

 public:
  // Set when a number was expected and an end tag stood there: the block
  // ended early, which the row reader tells in its terms.
  bool MbrBlnEndForNumber = false;
  // While set, the comments skipped are offered to it (TFileNotes::Take).
  TFileNotes* MbrPtrNotes = nullptr;
  // ReadNumberWritten keeps a value that 15 digits do not give back as its
  // bits (WrittenExactOf), counted in MbrLngExactForms; else its 15 digits.
  bool MbrBlnExactNumbers = false;
  long long MbrLngExactForms = 0;
  // The numbers of rows and label values whose words go on after them, and
  // the place of the first (line and column from 1; 0 where not known).
  long long MbrLngCutNumbers = 0;
  int MbrNdxCutLine = 0;
  int MbrNdxCutColumn = 0;
  // The first one's mark (a Consumed() count), for a reader of a piece of
  // the rows whose place its caller tells (ParallelRows.h).
  long long MbrLngCutMark = -1;
};

template <class TSource>
void TSyntaxReader<TSource>::PlaceOf(long long LngMark, int* PtrNdxLine, int* PtrNdxColumn) {
  *PtrNdxLine = 0;
  *PtrNdxColumn = 0;
  const long long LngHere = MbrSrc.Tell();
  if (LngHere >= 0 && !MbrSrc.Locate(LngHere - (MbrSrc.Consumed() - LngMark), PtrNdxLine, PtrNdxColumn)) {
    *PtrNdxLine = 0;
    *PtrNdxColumn = 0;
  }
}

template <class TSource>
void TSyntaxReader<TSource>::CountCut(long long LngMark) {
  if (MbrLngCutNumbers++ == 0) {
    MbrLngCutMark = LngMark;
    PlaceOf(LngMark, &MbrNdxCutLine, &MbrNdxCutColumn);
  }
}

template <class TSource>
void TSyntaxReader<TSource>::Fail(long long LngMark, const char* StrMessage) {
  int NdxLine = 0;
  int NdxColumn = 0;
  PlaceOf(LngMark, &NdxLine, &NdxColumn);
  throw FileTools::Error(StrMessage, MbrSrc.Stream(), NdxLine, NdxColumn);
}

template <class TSource>
void TSyntaxReader<TSource>::FailAtEnd(const char* StrMessage) {
  Fail(MbrSrc.Consumed(), StrMessage);
}

template <class TSource>
void TSyntaxReader<TSource>::FailWordTooLong(long long LngMark) {
  const std::string StrDetail = "the word that runs on here is longer than " + std::to_string(MbrNdxWordLimit) +
                                " bytes, the longest word the reader takes";
  try {
    Fail(LngMark, STR_WORD_TOO_LONG);
  } catch (FileTools::Error& Err) {
    Err.SetDetail(StrDetail.c_str());
    throw;
  }
}

template <class TSource>
void TSyntaxReader<TSource>::FailUtf8(long long LngMark, const int* DyaChrBytes, int NdxBytes) {
  static constexpr char DYA_CHR_HEX[] = "0123456789ABCDEF";
  const bool BlnCut = DyaChrBytes[NdxBytes - 1] == CHR_END;
  const int NdxShown = BlnCut ? NdxBytes - 1 : NdxBytes;
  std::string StrDetail = NdxShown == 1 ? "the byte" : "the bytes";
  for (int Ndx = 0; Ndx < NdxShown; ++Ndx) {
    StrDetail += ' ';
    StrDetail += DYA_CHR_HEX[(DyaChrBytes[Ndx] >> 4) & 0xF];
    StrDetail += DYA_CHR_HEX[DyaChrBytes[Ndx] & 0xF];
  }
  const long long LngHere = MbrSrc.Tell();
  if (LngHere >= 0) StrDetail += " at byte offset " + std::to_string(LngHere - (MbrSrc.Consumed() - LngMark));
  const bool BlnOne = NdxShown == 1;
  StrDetail += BlnCut ? (BlnOne ? " begins" : " begin") + std::string(" a UTF-8 character that the file ends inside")
                      : (BlnOne ? " is not UTF-8" : " are not UTF-8");
  StrDetail += ": words take UTF-8 text, and other bytes from 0x80 on stand only in comments";
  try {
    Fail(LngMark, "Invalid UTF-8");
  } catch (FileTools::Error& Err) {
    Err.SetDetail(StrDetail.c_str());
    throw;
  }
}

// Comments nest. The opening "/*" has been consumed. A depth count stands in
// for a nested call per comment, keeping its rule for the previous character:
// a nested comment starts with a blank as its previous character, and once it
// is closed the "*" that opened it is the previous character again.
template <class TSource>
void TSyntaxReader<TSource>::SkipComment() {
  long long LngDepth = 1;
  int ChrPrevious = ' ';
  // A comment that may be a note is kept as it is read: the header's, whole,
  // holding no other.
  bool BlnKeep = MbrPtrNotes != nullptr;
  if (BlnKeep) MbrStrComment.clear();
  for (;;) {
    const int ChrNext = MbrSrc.Get();
    if (ChrNext == CHR_END) FailAtEnd("Unexpected end of file during comment");
    if (ChrPrevious == '*' && ChrNext == '/') {
      if (--LngDepth == 0) {
        if (BlnKeep) {
          MbrStrComment.pop_back();  // the "*" of the "*/"
          MbrPtrNotes->Take(MbrStrComment);
        }
        return;
      }
      ChrPrevious = '*';
    } else if (ChrPrevious == '/' && ChrNext == '*') {
      ++LngDepth;
      BlnKeep = false;
      ChrPrevious = ' ';
    } else {
      ChrPrevious = ChrNext;
    }
    if (BlnKeep) {
      if (MbrStrComment.size() < TFileNotes::NDX_LONGEST) {
        MbrStrComment.push_back(static_cast<char>(ChrNext));
      } else {
        BlnKeep = false;
      }
    }
  }
}

// The end of a word whose bytes at PtrChr begin with one from 0x80 on,
// within PtrLimit: where the bytes at hand end, or a byte of no word
// (a separator, a special character, white space beyond ASCII) comes; null
// where a sequence is not UTF-8 or the limit cuts one.
[[gnu::noinline]] inline const char* Utf8WordEndAtHand(const char* PtrChr, const char* PtrLimit) {
  for (;;) {
    const int NdxSequence = Utf8SequenceAt(PtrChr, PtrLimit);
    if (NdxSequence <= 0) return nullptr;
    if (SpaceLengthAt(PtrChr, PtrLimit) > 0) return PtrChr;
    PtrChr += NdxSequence;
    unsigned char ChrClass = CLS_SEPARATOR;
    while (PtrChr < PtrLimit && (ChrClass = ClassOf(static_cast<unsigned char>(*PtrChr))) == CLS_WORD) ++PtrChr;
    if (PtrChr == PtrLimit || ChrClass != CLS_UTF8) return PtrChr;
  }
}

template <class TSource>
const char* TSyntaxReader<TSource>::SkipSeparatorsAtHand() {
  const char* PtrChr = MbrSrc.Here();
  const char* const PtrLimit = MbrSrc.Limit();
  while (PtrChr < PtrLimit && ClassOf(static_cast<unsigned char>(*PtrChr)) == CLS_SEPARATOR) ++PtrChr;
  MbrSrc.Advance(PtrChr);
  return PtrChr;
}

template <class TSource>
int TSyntaxReader<TSource>::SpaceAhead() {
  const int ChrLead = MbrSrc.Peek();
  if (!MayBeginSpace(ChrLead)) return 0;
  const int ChrSecond = MbrSrc.PeekAt(1);
  // The third byte only where the first two may begin white space.
  if (ChrLead == 0xC2 || (ChrSecond != 0x80 && ChrSecond != 0x81 && ChrSecond != 0x9A)) {
    return SpaceLength(ChrLead, ChrSecond, 0);
  }
  return SpaceLength(ChrLead, ChrSecond, MbrSrc.PeekAt(2));
}

template <class TSource>
TToken TSyntaxReader<TSource>::NextToken() {
  for (;;) {
    SkipSeparators();
    const int ChrFirst = MbrSrc.Get();
    if (ChrFirst == CHR_END) {
      MbrStrToken[0] = '\0';
      return TToken{std::string_view(MbrStrToken, 0), MbrSrc.Consumed()};
    }
    const long long LngMark = MbrSrc.Consumed() - 1;
    if (ClassOf(ChrFirst) == CLS_SPECIAL) {
      const int ChrSecond = MbrSrc.Peek();
      if (ChrFirst == '/' && ChrSecond == '*') {
        MbrSrc.Get();
        SkipComment();
        continue;
      }
      if (ChrFirst == '[' && ChrSecond == '~') {
        MbrSrc.Get();
        return TToken{std::string_view("[~"), LngMark};
      }
      MbrStrToken[0] = static_cast<char>(ChrFirst);
      MbrStrToken[1] = '\0';
      return TToken{std::string_view(MbrStrToken, 1), LngMark};
    }
    // A word: up to the end, a separator (consumed) or a special character
    // (put back). It is gathered in MbrStrToken while it fits, then in
    // MbrStrLongToken, up to the word limit. Its bytes from 0x80 on must make
    // UTF-8; white space among them is a separator.
    constexpr std::size_t NDX_ROOM = sizeof MbrStrToken - 1;
    if constexpr (InMemory<TSource>) {
      // The whole word at once when it ends inside the bytes at hand; else
      // byte by byte below, from its first byte on, which also tells what
      // is wrong with a sequence that is not UTF-8.
      const char* const PtrWord = MbrSrc.Here() - 1;
      const char* const PtrLimit = MbrSrc.Limit();
      const char* PtrChr = PtrWord;
      unsigned char ChrClass = CLS_SEPARATOR;
      // Where the reading goes on when the word ends at PtrChr: past a
      // separator, at a special character; null while it cannot be told.
      const char* PtrResume = nullptr;
      for (;;) {
        while (PtrChr < PtrLimit && (ChrClass = ClassOf(static_cast<unsigned char>(*PtrChr))) == CLS_WORD) ++PtrChr;
        if (PtrChr == PtrLimit) break;
        if (ChrClass != CLS_UTF8) {
          PtrResume = ChrClass == CLS_SEPARATOR ? PtrChr + 1 : PtrChr;
          break;
        }
        const int NdxSequence = Utf8SequenceAt(PtrChr, PtrLimit);
        if (NdxSequence <= 0) break;
        if (SpaceLengthAt(PtrChr, PtrLimit) > 0) {
          PtrResume = PtrChr + NdxSequence;
          break;
        }
        PtrChr += NdxSequence;
      }
      const std::size_t NdxLength = static_cast<std::size_t>(PtrChr - PtrWord);
      if (PtrResume != nullptr && NdxLength > 0 && NdxLength <= NDX_ROOM) {
        std::memcpy(MbrStrToken, PtrWord, NdxLength);
        MbrStrToken[NdxLength] = '\0';
        MbrSrc.Advance(PtrResume);
        return TToken{std::string_view(MbrStrToken, NdxLength), LngMark};
      }
    }
    std::size_t NdxLength = 0;
    bool BlnLong = false;
    // Checked once a character is known to belong to the word (white space
    // that ends it is not), so that at most a few bytes beyond the limit are
    // ever held.
    auto Within = [&](long long LngCharacter) {
      if ((BlnLong ? MbrStrLongToken.size() : NdxLength) > MbrNdxWordLimit) FailWordTooLong(LngCharacter);
    };
    auto Keep = [&](int Chr) {
      if (BlnLong) {
        MbrStrLongToken.push_back(static_cast<char>(Chr));
      } else if (NdxLength < NDX_ROOM) {
        MbrStrToken[NdxLength++] = static_cast<char>(Chr);
      } else {
        MbrStrLongToken.assign(MbrStrToken, NdxLength);
        MbrStrLongToken.push_back(static_cast<char>(Chr));
        BlnLong = true;
      }
    };
    for (int ChrNext = ChrFirst;;) {
      Keep(ChrNext);
      if (ClassOf(ChrNext) != CLS_UTF8) [[likely]] {
        Within(MbrSrc.Consumed() - 1);
      } else {
        // The rest of the sequence that this byte begins.
        int DyaChrSequence[4] = {ChrNext, CHR_END, CHR_END, CHR_END};
        const long long LngLead = MbrSrc.Consumed() - 1;
        const int NdxSequence = Utf8Length(ChrNext);
        if (NdxSequence == 0) FailUtf8(LngLead, DyaChrSequence, 1);
        for (int NdxAt = 1; NdxAt < NdxSequence; ++NdxAt) {
          DyaChrSequence[NdxAt] = MbrSrc.Get();
          if (!ContinuesUtf8(ChrNext, NdxAt, DyaChrSequence[NdxAt])) FailUtf8(LngLead, DyaChrSequence, NdxAt + 1);
          Keep(DyaChrSequence[NdxAt]);
        }
        if (SpaceLength(DyaChrSequence[0], DyaChrSequence[1], DyaChrSequence[2]) > 0) {
          // White space ends the word, consumed as a separator is.
          if (BlnLong) {
            MbrStrLongToken.resize(MbrStrLongToken.size() - static_cast<std::size_t>(NdxSequence));
          } else {
            NdxLength -= static_cast<std::size_t>(NdxSequence);
          }
          break;
        }
        Within(LngLead);
      }
      ChrNext = MbrSrc.Get();
      if (ChrNext == CHR_END) break;
      const unsigned char ChrClass = ClassOf(ChrNext);
      if (EndsWord(ChrClass)) {
        if (ChrClass == CLS_SPECIAL) MbrSrc.Unget();
        break;
      }
    }
    if (BlnLong) return TToken{std::string_view(MbrStrLongToken), LngMark};
    // White space that SkipSeparators left (none does) is no word.
    if (NdxLength == 0) continue;
    MbrStrToken[NdxLength] = '\0';
    return TToken{std::string_view(MbrStrToken, NdxLength), LngMark};
  }
}

template <class TSource>
void TSyntaxReader<TSource>::SkipSeparators() {
  if constexpr (InMemory<TSource>) SkipSeparatorsAtHand();
  int ChrNext = MbrSrc.Peek();
  while (ChrNext != CHR_END && ClassOf(ChrNext) == CLS_SEPARATOR) {
    MbrSrc.Get();
    ChrNext = MbrSrc.Peek();
  }
  if (ChrNext >= 0x80) [[unlikely]] SkipSpaces();
}

template <class TSource>
void TSyntaxReader<TSource>::SkipSpaces() {
  for (int NdxSpace = SpaceAhead(); NdxSpace > 0; NdxSpace = SpaceAhead()) {
    for (; NdxSpace > 0; --NdxSpace) MbrSrc.Get();
    int ChrNext = MbrSrc.Peek();
    while (ChrNext != CHR_END && ClassOf(ChrNext) == CLS_SEPARATOR) {
      MbrSrc.Get();
      ChrNext = MbrSrc.Peek();
    }
  }
}

// The element that begins with Tok. A format-version entry is checked and
// delivered with the kind FormatVersion, for the caller to skip.
template <class TSource>
TElement TSyntaxReader<TSource>::ElementFromToken(TToken Tok, const char* StrBlockdef, bool BlnList) {
  TElement Elt;
  Elt.LngMark = Tok.LngMark;
  if (Tok.text.empty()) {
    if (StrBlockdef != nullptr) FailAtEnd("Unexpected end of file");
    Elt.kind = FileTools::End;
    return Elt;
  }
  TToken Key = Tok;
  if (!BlnList) {
    if (Tok.text == "[~") {
      if (StrBlockdef == nullptr) Fail(Tok.LngMark, "End Tag outside any block");
      const TToken Name = NextToken();
      if (!EqualsNoCase(Name.text, StrBlockdef)) Fail(Name.LngMark, "Unexpected End Tag");
      const TToken Close = NextToken();
      if (Close.text != "]") Fail(Close.LngMark, "Expected ']'");
      Elt.kind = FileTools::End;
      return Elt;
    }
    if (Tok.text == "]") Fail(Tok.LngMark, "Unexpected ']'");
    if (Tok.text != "[") {
      Elt.kind = FileTools::Word;
      Elt.name = CopyView(Tok.text);
      return Elt;
    }
    Key = NextToken();
  }
  if (Key.text.empty()) FailAtEnd("Unexpected end of file");
  if (IsSpecialText(Key.text)) Fail(Key.LngMark, "Unexpected special character");
  Elt.name = CopyView(Key.text);

  // Between the key and "=" or "]" only separators may stand.
  SkipSeparators();
  const int ChrAfterKey = MbrSrc.Get();
  if (ChrAfterKey != '=') {
    if (ChrAfterKey != ']' && ChrAfterKey != CHR_END) MbrSrc.Unget();
    Elt.kind = FileTools::BlockStart;
    Elt.open = (ChrAfterKey != ']');
    return Elt;
  }
  const TToken Value = NextToken();
  if (Value.text.empty()) FailAtEnd("Unexpected end of file");
  if (IsSpecialText(Value.text)) Fail(Value.LngMark, "Unexpected special character");
  Elt.value = CopyView(Value.text);
  Elt.kind = FileTools::Entry;
  SkipSeparators();
  const int ChrAfterValue = MbrSrc.Get();
  if (ChrAfterValue != ']') {
    if (ChrAfterValue != CHR_END) MbrSrc.Unget();
    Elt.open = true;
    return Elt;
  }
  if (!BlnList && Common::strcasecmp(Elt.name.get(), "FORMATVERSION") == 0) {
    const double DblVersion = ParseNumber(Value.LngMark, Elt.value.get());
    if (DblVersion > 1.0) Fail(Elt.LngMark, "Illegal Format Version");
    Elt.kind = FileTools::FormatVersion;
  }
  return Elt;
}

template <class TSource>
TElement TSyntaxReader<TSource>::ReadElement(const char* StrBlockdef, bool BlnList) {
  for (;;) {
    TElement Elt = ElementFromToken(NextToken(), StrBlockdef, BlnList);
    if (Elt.kind != FileTools::FormatVersion) return Elt;
  }
}

template <class TSource>
TElement TSyntaxReader<TSource>::ReadFirstElement() {
  TElement Elt = ReadElement(nullptr, false);
  if (Elt.kind == FileTools::Word && Elt.LngMark == 0 && std::strcmp(Elt.name.get(), "\xEF\xBB\xBF") == 0) {
    return ReadElement(nullptr, false);
  }
  return Elt;
}

// ReadElement followed by the number check of ReadNumberToken, without
// making an element for the common case of a word.
template <class TSource>
template <bool BlnValue>
double TSyntaxReader<TSource>::ReadNumber(const char* StrBlockdef) {
  if constexpr (InMemory<TSource>) {
    // A plain number that ends inside the bytes at hand is taken where it
    // stands. It is a word of its own (a separator or special character
    // follows), exactly what the tokenizer would deliver and the number
    // check convert; everything else goes the general way below.
    const char* const PtrChr = SkipSeparatorsAtHand();
    const char* const PtrLimit = MbrSrc.Limit();
    // Where no value is wanted, a plain number that a blank ends within the
    // next 32 bytes is settled without the digit loops, the blank consumed;
    // the rest (the last bytes of the run among them) goes on below.
    if constexpr (!BlnValue && BLN_KERNELS_AHEAD) {
      TPlainDecimal Found;
      if (PtrLimit - PtrChr >= 32 && Kernels::PlainDecimalBeforeBlank32(PtrChr, &Found)) {
        MbrSrc.Advance(PtrChr + Found.NdxBlank + 1);
        return 0.0;
      }
    }
    double DblValue = 0.0;
    const char* const PtrAfter = ScanExactDecimal<BlnValue>(PtrChr, PtrLimit, &DblValue);
    if (PtrAfter != nullptr && PtrAfter < PtrLimit) {
      const unsigned char ChrClass = ClassOf(static_cast<unsigned char>(*PtrAfter));
      if (EndsWord(ChrClass)) {
        MbrSrc.Advance(ChrClass == CLS_SEPARATOR ? PtrAfter + 1 : PtrAfter);
        return DblValue;
      }
    }
  }
  return ReadNumberToken(StrBlockdef);
}

template <class TSource>
TWritten TSyntaxReader<TSource>::ReadNumberWritten(const char* StrBlockdef) {
  if constexpr (InMemory<TSource>) {
    // As in ReadNumber; a text written as the writer writes its value
    // gives its written form without a double in between.
    const char* const PtrChr = SkipSeparatorsAtHand();
    const char* const PtrLimit = MbrSrc.Limit();
    if (BLN_KERNELS_AHEAD && PtrLimit - PtrChr >= 48) {
      TWritten LngWritten = 0;
      const char* const PtrBlank = Kernels::ScanWrittenDecimal(PtrChr, &LngWritten);
      if (PtrBlank != nullptr) {
        MbrSrc.Advance(PtrBlank + 1);
        return LngWritten;
      }
    }
    // The value itself is made only for the rare number of more digits.
    double DblValue = 0.0;
    TWritten LngWritten = LNG_NOT_WRITTEN;
    const char* const PtrAfter = ScanExactDecimal<false>(PtrChr, PtrLimit, &DblValue, &LngWritten);
    if (PtrAfter != nullptr && PtrAfter < PtrLimit) {
      const unsigned char ChrClass = ClassOf(static_cast<unsigned char>(*PtrAfter));
      if (EndsWord(ChrClass)) {
        MbrSrc.Advance(ChrClass == CLS_SEPARATOR ? PtrAfter + 1 : PtrAfter);
        if (LngWritten != LNG_NOT_WRITTEN) return LngWritten;
        ScanExactDecimal<true>(PtrChr, PtrLimit, &DblValue);
        return WrittenOfRead(DblValue);
      }
    }
  }
  return WrittenOfRead(ReadNumberToken(StrBlockdef));
}

template <class TSource>
TWritten TSyntaxReader<TSource>::WrittenOfRead(double DblValue) {
  if (!MbrBlnExactNumbers) return WrittenOf(DblValue);
  const TWritten LngWritten = WrittenExactOf(DblValue);
  if (IsExactBits(LngWritten)) ++MbrLngExactForms;
  return LngWritten;
}

template <class TSource>
double TSyntaxReader<TSource>::ReadNumberToken(const char* StrBlockdef) {
  for (;;) {
    const TToken Tok = NextToken();
    if (!Tok.text.empty() && Tok.text != "[" && Tok.text != "[~" && Tok.text != "]") {
      return ParseRowNumber(Tok.LngMark, Tok.text);
    }
    const TElement Elt = ElementFromToken(Tok, StrBlockdef, false);
    if (Elt.kind == FileTools::End) MbrBlnEndForNumber = true;
    if (Elt.kind != FileTools::FormatVersion) Fail(Elt.LngMark, "Token (number) expected");
  }
}

template <class TSource>
std::unique_ptr<char[]> TSyntaxReader<TSource>::ExpectBlockStart(TElement& Elt, const char* StrName) {
  if (StrName != nullptr) {
    if (Elt.kind != FileTools::BlockStart || Common::strcasecmp(Elt.name.get(), StrName) != 0) {
      const std::string StrMessage = std::string("[") + StrName + "] expected";
      Fail(Elt.LngMark, StrMessage.c_str());
    }
  } else if (Elt.kind != FileTools::BlockStart) {
    Fail(Elt.LngMark, "start of block expected");
  }
  return std::move(Elt.name);
}

template <class TSource>
void TSyntaxReader<TSource>::ExpectBlockEnd(const TElement& Elt) {
  if (Elt.kind != FileTools::End) Fail(Elt.LngMark, "End Tag expected");
}

template <class TSource>
int TSyntaxReader<TSource>::ParseInteger(long long LngMark, const char* StrText) {
  int NdxValue = 0;
  if (!ScanInteger(StrText, &NdxValue)) Fail(LngMark, "integer-expected");
  return NdxValue;
}

template <class TSource>
double TSyntaxReader<TSource>::ParseNumber(long long LngMark, std::string_view StrText) {
  double DblValue = 0.0;
  if (!ScanNumber(StrText, &DblValue)) Fail(LngMark, "number-expected");
  return DblValue;
}

template <class TSource>
double TSyntaxReader<TSource>::ParseRowNumber(long long LngMark, std::string_view StrText) {
  double DblValue = 0.0;
  bool BlnWhole = true;
  if (!ScanNumber(StrText, &DblValue, &BlnWhole)) Fail(LngMark, "number-expected");
  if (!BlnWhole) CountCut(LngMark);
  return DblValue;
}

template <class TSource>
TElement TSyntaxReader<TSource>::TakeElement(FileTools::Element Elt) {
  TElement Taken;
  Taken.kind = Elt.kind;
  Taken.name.reset(Elt.name);
  Taken.value.reset(Elt.value);
  Taken.open = Elt.open;
  Taken.LngMark = MbrSrc.Consumed();
  return Taken;
}

template <class TSource>
bool TSyntaxReader<TSource>::ReadLabel(TLabelsRead* PtrLabels) {
  return ReadLabelEntry(PtrLabels, false, 0) == LABEL_MORE;
}

template <class TSource>
int TSyntaxReader<TSource>::ReadFirstLabel(TLabelsRead* PtrLabels, long long LngBracketMark) {
  return ReadLabelEntry(PtrLabels, true, LngBracketMark);
}

template <class TSource>
int TSyntaxReader<TSource>::ReadLabelEntry(TLabelsRead* PtrLabels, bool BlnFirst, long long LngBracketMark) {
  // ElementFromToken in a list, without an element: the name kept in a
  // buffer of the reader's own while the value's token is read.
  const TToken Key = NextToken();
  if (Key.text.empty()) FailAtEnd("Unexpected end of file");
  if (IsSpecialText(Key.text)) Fail(Key.LngMark, "Unexpected special character");
  const bool BlnVersion = BlnFirst && EqualsNoCase(Key.text, "FORMATVERSION");
  MbrStrLabelName.assign(Key.text);
  SkipSeparators();
  const int ChrAfterKey = MbrSrc.Get();
  if (ChrAfterKey != '=') {
    if (ChrAfterKey != ']' && ChrAfterKey != CHR_END) MbrSrc.Unget();
    PtrLabels->Add(MbrStrLabelName, 1.0, std::string_view());
    return ChrAfterKey != ']' ? LABEL_MORE : LABEL_LAST;
  }
  const TToken Value = NextToken();
  if (Value.text.empty()) FailAtEnd("Unexpected end of file");
  if (IsSpecialText(Value.text)) Fail(Value.LngMark, "Unexpected special character");
  SkipSeparators();
  const int ChrAfterValue = MbrSrc.Get();
  if (ChrAfterValue != ']' && ChrAfterValue != CHR_END) MbrSrc.Unget();
  if (BlnVersion && ChrAfterValue == ']') {
    if (ParseNumber(Value.LngMark, Value.text) > 1.0) Fail(LngBracketMark, "Illegal Format Version");
    return LABEL_FORMAT_VERSION;
  }
  // The value's token stays in the scratch space until the next token.
  PtrLabels->Add(MbrStrLabelName, ParseRowNumber(Key.LngMark, Value.text), Value.text);
  return ChrAfterValue != ']' ? LABEL_MORE : LABEL_LAST;
}

template <class TSource>
bool TSyntaxReader<TSource>::ReadLabelListAtHand(TLabelsRead* PtrLabels) {
  if constexpr (!InMemory<TSource>) {
    return false;
  } else {
    const char* PtrChr = MbrSrc.Here();
    const char* const PtrLimit = MbrSrc.Limit();
    // White space beyond ASCII is not skipped here: a name then seems to
    // begin with it, and the list is left to ReadLabel.
    auto SkipSeparatorBytes = [&]() {
      while (PtrChr < PtrLimit && ClassOf(static_cast<unsigned char>(*PtrChr)) == CLS_SEPARATOR) ++PtrChr;
      return PtrChr < PtrLimit;
    };
    // The end of the word at PtrFrom (where white space begins, too), or
    // null where a sequence of bytes from 0x80 on is not UTF-8 or the bytes
    // at hand end inside it (ReadLabel tells which).
    auto WordEnd = [&](const char* PtrFrom) -> const char* {
      unsigned char ChrClass = CLS_SEPARATOR;
      while (PtrFrom < PtrLimit && (ChrClass = ClassOf(static_cast<unsigned char>(*PtrFrom))) == CLS_WORD) ++PtrFrom;
      if (PtrFrom == PtrLimit || ChrClass != CLS_UTF8) return PtrFrom;
      return Utf8WordEndAtHand(PtrFrom, PtrLimit);
    };
    if (!SkipSeparatorBytes() || *PtrChr != '[') return false;
    ++PtrChr;
    if (!SkipSeparatorBytes()) return false;
    if (*PtrChr == ']') {
      MbrSrc.Advance(PtrChr + 1);
      return true;
    }
    for (;;) {
      const char* const PtrName = PtrChr;
      PtrChr = WordEnd(PtrChr);
      if (PtrChr == nullptr) return false;
      const std::string_view StrName(PtrName, static_cast<std::size_t>(PtrChr - PtrName));
      // A name beyond the word limit is refused by ReadLabel, in its place.
      if (StrName.empty() || StrName.size() > MbrNdxWordLimit || !SkipSeparatorBytes()) return false;
      if (*PtrChr == '=') {
        ++PtrChr;
        if (!SkipSeparatorBytes()) return false;
        const char* const PtrValue = PtrChr;
        PtrChr = WordEnd(PtrChr);
        if (PtrChr == nullptr) return false;
        const std::string_view StrValue(PtrValue, static_cast<std::size_t>(PtrChr - PtrValue));
        double DblValue = 0.0;
        if (StrValue.empty() || ScanExactDecimal(PtrValue, PtrChr, &DblValue) != PtrChr || !SkipSeparatorBytes()) {
          return false;
        }
        PtrLabels->Add(StrName, DblValue, StrValue);
      } else {
        PtrLabels->Add(StrName, 1.0, std::string_view());
      }
      if (*PtrChr == ']') {
        MbrSrc.Advance(PtrChr + 1);
        return true;
      }
      // The next label begins here, unless a special character does.
      if (ClassOf(static_cast<unsigned char>(*PtrChr)) == CLS_SPECIAL) return false;
    }
  }
}

}  // namespace FileHandler

#endif
