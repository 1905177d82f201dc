// The file-header probe on arbitrary files: a reply or a FileTools::Error,
// never a crash, leak or hang, and never a null reply. A "data" reply carries
// its five counts as integers that read back.

// Fuzz: max_len=4096 seeds=fuzz/corpus/DataSet examples

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>

#include "Working/FileHandler/FileTools.h"
#include "Working/KQmessage/KQML.h"
#include "fuzz/FuzzSupport.h"

namespace {

FuzzSupport::TScratchFile FileInput("probe-in");

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSupport::SilenceErrorStream();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* PtrData, std::size_t NdxSize) {
  FileTools Tools;
  const char* StrPath = FileInput.Write(PtrData, NdxSize);
  std::unique_ptr<TKQstructure> PtrReply;
  try {
    PtrReply.reset(Tools.ProbeFileHeader(StrPath));
  } catch (const FileTools::Error& Err) {
    assert(Err.message != nullptr && Err.code == 0);
    return 0;
  }
  assert(PtrReply != nullptr);
  std::ostringstream Printed;
  PtrReply->Print(Printed);
  if (std::strcmp(PtrReply->performative, "data") == 0) {
    assert(PtrReply->count == 5);
    for (const char* StrKey : {"rows", "inputs", "actual-outputs", "calc-outputs", "errors"}) {
      (void)TKQstructure::AsInteger(PtrReply->GetValue(StrKey)->performative);
    }
    // Counts and keywords are words, so the reply reads back as it prints.
    const std::string StrText = Printed.str();
    const char* PtrCursor = StrText.c_str();
    std::unique_ptr<TKQstructure> PtrAgain(TKQstructure::ParseMessage(&PtrCursor));
    assert(PtrAgain != nullptr && PtrAgain->count == 5);
  } else if (std::strcmp(PtrReply->performative, "network") == 0) {
    assert(PtrReply->count == 0);
  } else {
    assert(std::strcmp(PtrReply->performative, "error") == 0);
    (void)PtrReply->GetValue("type");
  }
  return 0;
}
