// The stream interface of the block syntax: FileTools::Error, the reading
// operations on a stream (the syntax reader of SyntaxReader.h over the
// stream's buffer) and the writing primitives (the text writer of
// TextOut.h).

#include <cassert>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "Working/Common/CLocale.h"
#include "Working/Common/CopyText.h"
#include "Working/Common/StrCaseCmp.h"
#include "Working/FileHandler/FileTools.h"
#include "Working/FileHandler/NumberText.h"
#include "Working/FileHandler/Sources.h"
#include "Working/FileHandler/SyntaxReader.h"
#include "Working/FileHandler/TextOut.h"

using FileHandler::CopyView;
using FileHandler::TElement;
using FileHandler::TStreamSource;
using FileHandler::TTextOut;

namespace {

using TStreamReader = FileHandler::TSyntaxReader<TStreamSource>;

// An entry of key StrKey handed in by a caller, or the error
// "[StrKey = StrValueKind] expected" (followed by the element's name when
// BlnAppendName).
TElement TakeEntry(TStreamReader& Reader, FileTools::Element Elt, const char* StrKey, const char* StrValueKind,
                   bool BlnAppendName) {
  const char* s = StrKey;  // named as the consistency check below has always named it
  TElement Taken = Reader.TakeElement(Elt);
  assert(s != NULL);
  if (Taken.kind != FileTools::Entry || Common::strcasecmp(Taken.name.get(), s) != 0) {
    // An element without a name (an end) adds nothing after the message.
    std::string StrMessage = std::string("[") + s + " = " + StrValueKind + "] expected";
    if (BlnAppendName && Taken.name != nullptr) StrMessage += Taken.name.get();
    Reader.Fail(Taken.LngMark, StrMessage.c_str());
  }
  return Taken;
}

}  // namespace

// ---------------------------------------------------------------- the error

FileTools::Error::Error(const char* StrMessage, std::istream* PtrStream, int NdxLine, int NdxColumn)
    : message(CopyView(StrMessage != nullptr ? StrMessage : "").release()),
      stream(PtrStream),
      code(0),
      line(NdxLine),
      column(NdxColumn),
      detail(nullptr) {}

FileTools::Error::Error(const Error& Other)
    : message(CopyView(Other.message != nullptr ? Other.message : "").release()),
      stream(Other.stream),
      code(Other.code),
      line(Other.line),
      column(Other.column),
      detail(Other.detail != nullptr ? CopyView(Other.detail).release() : nullptr) {}

FileTools::Error& FileTools::Error::operator=(const Error& Other) {
  if (this != &Other) {
    auto StrCopy = CopyView(Other.message != nullptr ? Other.message : "");
    SetDetail(Other.detail);
    delete[] message;
    message = StrCopy.release();
    stream = Other.stream;
    code = Other.code;
    line = Other.line;
    column = Other.column;
  }
  return *this;
}

FileTools::Error::~Error() {
  delete[] message;
  delete[] detail;
}

void FileTools::Error::SetDetail(const char* StrDetail) {
  char* StrCopy = StrDetail != nullptr ? CopyView(StrDetail).release() : nullptr;
  delete[] detail;
  detail = StrCopy;
}

// ---------------------------------------------------------------- reading, on a stream

char* FileTools::GetToken(std::istream& In) {
  TStreamSource Src(In);
  TStreamReader Reader(Src, MbrStrToken);
  return CopyView(Reader.NextToken().text).release();
}

void FileTools::SkipComment(std::istream& In) {
  TStreamSource Src(In);
  TStreamReader Reader(Src, MbrStrToken);
  Reader.SkipComment();
}

FileTools::Element FileTools::ReadElement(char* StrBlockdef, std::istream& In, bool BlnList) {
  TStreamSource Src(In);
  TStreamReader Reader(Src, MbrStrToken);
  TElement Elt = Reader.ReadElement(StrBlockdef, BlnList);
  if (StrBlockdef != nullptr && Elt.kind == End) delete[] StrBlockdef;
  return Elt.Release();
}

char* FileTools::ExpectBlockStart(Element Elt, std::istream& In, const char* StrName) {
  TStreamSource Src(In);
  TStreamReader Reader(Src, MbrStrToken);
  TElement Taken = Reader.TakeElement(Elt);
  return Reader.ExpectBlockStart(Taken, StrName).release();
}

void FileTools::ExpectBlockEnd(Element Elt, std::istream& In) {
  TStreamSource Src(In);
  TStreamReader Reader(Src, MbrStrToken);
  Reader.ExpectBlockEnd(Reader.TakeElement(Elt));
}

char* FileTools::ReadTextEntry(Element Elt, std::istream& In, const char* StrKey,
                               const char* StrExpected) {
  TStreamSource Src(In);
  TStreamReader Reader(Src, MbrStrToken);
  TElement Taken = TakeEntry(Reader, Elt, StrKey, "<string>", true);
  if (StrExpected == nullptr) return Taken.value.release();
  if (Common::strcasecmp(Taken.value.get(), StrExpected) != 0) {
    const std::string StrMessage = std::string("[") + StrKey + " = " + StrExpected + "] expected";
    Reader.Fail(Taken.LngMark, StrMessage.c_str());
  }
  return nullptr;
}

int FileTools::ReadIntegerEntry(Element Elt, std::istream& In, const char* StrKey) {
  TStreamSource Src(In);
  TStreamReader Reader(Src, MbrStrToken);
  const TElement Taken = TakeEntry(Reader, Elt, StrKey, "<integer>", false);
  return Reader.ParseInteger(Taken.LngMark, Taken.value.get());
}

double FileTools::ReadNumberEntry(Element Elt, std::istream& In, const char* StrKey) {
  TStreamSource Src(In);
  TStreamReader Reader(Src, MbrStrToken);
  const TElement Taken = TakeEntry(Reader, Elt, StrKey, "<number>", false);
  return Reader.ParseNumber(Taken.LngMark, Taken.value.get());
}

double FileTools::ReadNumberToken(Element Elt, std::istream& In) {
  TStreamSource Src(In);
  TStreamReader Reader(Src, MbrStrToken);
  const TElement Taken = Reader.TakeElement(Elt);
  if (Taken.kind != Word) Reader.Fail(Taken.LngMark, "Token (number) expected");
  return Reader.ParseNumber(Taken.LngMark, Taken.name.get());
}

int FileTools::ParseInteger(std::istream& In, const char* StrText) {
  TStreamSource Src(In);
  TStreamReader Reader(Src, MbrStrToken);
  return Reader.ParseInteger(Src.Consumed(), StrText);
}

double FileTools::ParseNumber(std::istream& In, const char* StrText) {
  TStreamSource Src(In);
  TStreamReader Reader(Src, MbrStrToken);
  return Reader.ParseNumber(Src.Consumed(), StrText);
}

char* FileTools::CopyText(const char* StrText) { return Common::CopyText(StrText); }

// ---------------------------------------------------------------- writing
//
// A primitive that ends a line flushes the stream after it, as the stream's
// end-of-line manipulator does, so that what a caller writes line by line has
// reached the file when the call returns; the bare forms, which end no line,
// leave the stream alone. The data-set writer lays out its files through the
// text writer itself and flushes once, at the end.

namespace {

// After a line end, hands Text on to its stream and flushes the stream.
void EndLine(TTextOut& Text, bool BlnLineEnded) {
  if (BlnLineEnded) Text.Push();
}

}  // namespace

void FileTools::WriteElement(Element Elt, std::ostream& Out, bool BlnBracket) {
  const std::unique_ptr<char[]> StrName(Elt.name);
  const std::unique_ptr<char[]> StrValue(Elt.value);
  const bool bracket = BlnBracket;  // named as the consistency checks below have always named it
  TTextOut Text(Out);
  bool BlnLineEnded = BlnBracket;
  switch (Elt.kind) {
    case FormatVersion:
      assert(bracket);
      FileHandler::EmitFormatVersion(Text);
      break;
    case End:
      if (StrName != nullptr) {
        assert(bracket);
        FileHandler::EmitEndTag(Text, StrName.get());
      }
      BlnLineEnded = StrName != nullptr;
      break;
    case BlockStart:
      FileHandler::EmitBlockStart(Text, StrName.get(), BlnBracket);
      break;
    case Entry:
      FileHandler::EmitTextEntry(Text, StrName.get(), StrValue.get(), BlnBracket);
      break;
    case Word:
      Text.Put(StrName.get());
      Text.Put(' ');
      BlnLineEnded = false;
      break;
    default:
      assert(0);
  }
  EndLine(Text, BlnLineEnded);
}

void FileTools::WriteOpenBracket(std::ostream& Out, bool BlnBracket) {
  if (BlnBracket) Out.put('[');
}

void FileTools::WriteCloseBracket(std::ostream& Out, bool BlnBracket, bool BlnNewline) {
  if (!BlnBracket) return;
  Out.put(']');
  if (BlnNewline) Out.put('\n').flush();
}

void FileTools::WriteFormatVersion(std::ostream& Out) {
  TTextOut Text(Out);
  FileHandler::EmitFormatVersion(Text);
  EndLine(Text, true);
}

void FileTools::WriteNewline(std::ostream& Out) { Out.put('\n').flush(); }

void FileTools::WriteBlockStart(std::ostream& Out, const char* StrName, bool BlnBracket) {
  WriteElement(Element{BlockStart, CopyText(StrName), nullptr, false}, Out, BlnBracket);
}

void FileTools::WriteEndTag(std::ostream& Out, const char* StrName) {
  TTextOut Text(Out);
  FileHandler::EmitEndTag(Text, StrName);
  EndLine(Text, StrName != nullptr);
}

void FileTools::WriteTextEntry(std::ostream& Out, const char* StrKey, const char* StrValue,
                               bool BlnBracket) {
  WriteElement(Element{Entry, CopyText(StrKey), CopyText(StrValue), false}, Out, BlnBracket);
}

void FileTools::WriteIntegerEntry(std::ostream& Out, const char* StrKey, int NdxValue,
                                  bool BlnBracket) {
  TTextOut Text(Out);
  FileHandler::EmitIntegerEntry(Text, StrKey, NdxValue, BlnBracket);
  EndLine(Text, BlnBracket);
}

void FileTools::WriteNumberEntry(std::ostream& Out, const char* StrKey, double DblValue,
                                 int NdxPrecision, bool BlnBracket) {
  TTextOut Text(Out);
  FileHandler::EmitNumberEntry(Text, StrKey, DblValue, NdxPrecision, BlnBracket);
  EndLine(Text, BlnBracket);
}
