// The KQML text parser on arbitrary text: it must never crash, leak, read
// outside the text or hang, and whatever it accepts must print, copy and
// convert without fault.

// Fuzz: max_len=4096 seeds=fuzz/corpus/KQML

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "Working/KQmessage/KQML.h"
#include "fuzz/FuzzSupport.h"

namespace {

// The checked conversions on an atom's text: each either converts or throws
// an error whose reply the catcher owns.
void TryConversions(const char* StrText) {
  try {
    (void)TKQstructure::ExpectInteger(StrText);
  } catch (const TKQstructure::Error& Err) {
    delete Err.reply;
  }
  try {
    (void)TKQstructure::ExpectNumber(StrText);
  } catch (const TKQstructure::Error& Err) {
    delete Err.reply;
  }
  try {
    (void)TKQstructure::ExpectBoolean(StrText);
  } catch (const TKQstructure::Error& Err) {
    delete Err.reply;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSupport::SilenceErrorStream();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* PtrData, std::size_t NdxSize) {
  const std::string StrText(reinterpret_cast<const char*>(PtrData), NdxSize);
  const char* PtrBegin = StrText.c_str();
  const char* PtrEnd = PtrBegin + std::strlen(PtrBegin);

  // The tokenizer walks the whole text, with and without special characters.
  for (const char* StrSpecial : {"():", ""}) {
    const char* PtrCursor = PtrBegin;
    for (;;) {
      std::unique_ptr<char[]> StrToken(NextToken(&PtrCursor, StrSpecial));
      assert(PtrCursor >= PtrBegin && PtrCursor <= PtrEnd);
      if (StrToken[0] == '\0') break;
    }
  }

  // Parse reads value after value until one fails or the text is used up.
  // The conversions throw for most texts, and a throw is slow under the
  // sanitizers: the first few atoms show what they do.
  int NdxConversions = 4;
  const char* PtrCursor = PtrBegin;
  for (;;) {
    const char* PtrBefore = PtrCursor;
    std::unique_ptr<TKQstructure> PtrValue(TKQstructure::Parse(&PtrCursor));
    assert(PtrCursor >= PtrBefore && PtrCursor <= PtrEnd);
    if (PtrValue == nullptr) break;
    assert(PtrCursor > PtrBefore);
    if (PtrValue->count == 0 && NdxConversions-- > 0) TryConversions(PtrValue->performative);
  }

  PtrCursor = PtrBegin;
  std::unique_ptr<TKQstructure> PtrMessage(TKQstructure::ParseMessage(&PtrCursor));
  if (PtrMessage == nullptr) return 0;
  assert(PtrCursor == PtrEnd);

  std::ostringstream Printed;
  PtrMessage->Print(Printed);
  TKQstructure Copy(*PtrMessage);
  std::ostringstream PrintedCopy;
  Copy.Print(PrintedCopy);
  assert(Printed.str() == PrintedCopy.str());

  // Assigning a part of a tree to its whole.
  if (Copy.count > 0) {
    const std::string StrInner = [&] {
      std::ostringstream Out;
      Copy.pairs[0].value->Print(Out);
      return Out.str();
    }();
    Copy = *Copy.pairs[0].value;
    std::ostringstream Out;
    Copy.Print(Out);
    assert(Out.str() == StrInner);
  }
  return 0;
}
