// Writes a class data-set file for measuring (see ClassFile.h): a given
// number of rows of mixed-magnitude values, the same file for the same seed.
//
//   MakeClassFile ROWS FILE [--seed S] [--inputs I] [--outputs O] [--label NAME]...
//
// Defaults: seed 1, 8 inputs, 2 outputs. Each --label makes the rows carry
// that label in place of outputs (the first label bare, later ones with a
// value). One million rows of the default shape make about 190 MB.

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "Working/FileHandler/CharClass.h"
#include "benchmarks/ClassFile.h"

namespace {

constexpr const char* STR_USAGE =
    "Usage: MakeClassFile ROWS FILE [--seed S] [--inputs I] [--outputs O] [--label NAME]...";

// The whole of StrText as a number from 0 to LngMax.
bool ParseCount(const char* StrText, long long LngMax, long long* PtrLngValue) {
  const char* PtrEnd = StrText + std::strlen(StrText);
  const auto Result = std::from_chars(StrText, PtrEnd, *PtrLngValue);
  return Result.ec == std::errc() && Result.ptr == PtrEnd && *PtrLngValue >= 0 && *PtrLngValue <= LngMax;
}

// A label must read back as one name: a word of the block syntax (no
// separators, no special characters; UTF-8 text allowed).
bool IsLabelName(std::string_view StrName) { return FileHandler::IsWordText(StrName); }

int Fail(const std::string& StrMessage) {
  std::fprintf(stderr, "MakeClassFile: %s\n", StrMessage.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  TClassShape Shape;
  long long LngSeed = 1;
  const char* StrFileName = nullptr;
  bool BlnRowsGiven = false;
  for (int NdxArg = 1; NdxArg < argc; ++NdxArg) {
    const std::string_view StrArg = argv[NdxArg];
    if (StrArg == "--seed" || StrArg == "--inputs" || StrArg == "--outputs" || StrArg == "--label") {
      if (NdxArg + 1 >= argc) return Fail(std::string(StrArg) + " needs a value\n" + STR_USAGE);
      const char* StrValue = argv[++NdxArg];
      long long LngValue = 0;
      if (StrArg == "--label") {
        if (!IsLabelName(StrValue)) return Fail(std::string("not a label name: ") + StrValue);
        for (const std::string& StrName : Shape.DyaStrLabels) {
          if (StrName == StrValue) return Fail(std::string("label given twice: ") + StrValue);
        }
        Shape.DyaStrLabels.emplace_back(StrValue);
      } else if (StrArg == "--seed") {
        if (!ParseCount(StrValue, 4294967295LL, &LngSeed)) {
          return Fail(std::string("--seed needs a number from 0 to 4294967295, not ") + StrValue);
        }
      } else if (!ParseCount(StrValue, 1000000, &LngValue)) {
        return Fail(std::string(StrArg) + " needs a number from 0 to 1000000, not " + StrValue);
      } else {
        (StrArg == "--inputs" ? Shape.NdxInputs : Shape.NdxOutputs) = static_cast<int>(LngValue);
      }
    } else if (StrArg.size() > 1 && StrArg[0] == '-') {
      return Fail("unknown option " + std::string(StrArg) + "\n" + STR_USAGE);
    } else if (!BlnRowsGiven) {
      long long LngRows = 0;
      if (!ParseCount(argv[NdxArg], 2147483647LL, &LngRows)) {
        return Fail(std::string("ROWS must be a number from 0 to 2147483647, not ") + argv[NdxArg]);
      }
      Shape.NdxRows = static_cast<int>(LngRows);
      BlnRowsGiven = true;
    } else if (StrFileName == nullptr) {
      StrFileName = argv[NdxArg];
    } else {
      return Fail("too many arguments\n" + std::string(STR_USAGE));
    }
  }
  if (StrFileName == nullptr) {
    std::fprintf(stderr, "%s\n", STR_USAGE);
    return 1;
  }

  std::string StrError;
  if (!WriteClassFile(StrFileName, Shape, static_cast<unsigned>(LngSeed), &StrError)) {
    return Fail(StrError);
  }
  return 0;
}
