#ifndef TESTS_FILEHANDLER_COMPRESSEDTEXTS_H
#define TESTS_FILEHANDLER_COMPRESSEDTEXTS_H

// Texts compressed in-process with zlib and libzstd, for the tests and the
// fuzz targets: gzip in one or more members, zstd in one or more frames,
// with or without a skippable frame in front.

#include <zlib.h>
#include <zstd.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace compressedtexts {

// One gzip member of StrText.
inline std::string GzipMember(std::string_view StrText, int IntLevel = 6) {
  z_stream Z{};
  // 16 + 15: a gzip header and trailer, the largest window.
  if (deflateInit2(&Z, IntLevel, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::string();
  std::string StrOut(deflateBound(&Z, static_cast<uLong>(StrText.size())), '\0');
  Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(StrText.data()));
  Z.avail_in = static_cast<uInt>(StrText.size());
  Z.next_out = reinterpret_cast<Bytef*>(StrOut.data());
  Z.avail_out = static_cast<uInt>(StrOut.size());
  deflate(&Z, Z_FINISH);
  StrOut.resize(Z.total_out);
  deflateEnd(&Z);
  return StrOut;
}

// One zstd frame of StrText, with a checksum when BlnChecksum.
inline std::string ZstdFrame(std::string_view StrText, int IntLevel = 3, bool BlnChecksum = false) {
  ZSTD_CCtx* PtrCtx = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(PtrCtx, ZSTD_c_compressionLevel, IntLevel);
  ZSTD_CCtx_setParameter(PtrCtx, ZSTD_c_checksumFlag, BlnChecksum ? 1 : 0);
  std::string StrOut(ZSTD_compressBound(StrText.size()), '\0');
  const std::size_t NdxSize = ZSTD_compress2(PtrCtx, StrOut.data(), StrOut.size(), StrText.data(), StrText.size());
  ZSTD_freeCCtx(PtrCtx);
  StrOut.resize(ZSTD_isError(NdxSize) ? 0 : NdxSize);
  return StrOut;
}

// A skippable zstd frame holding StrPayload.
inline std::string ZstdSkippable(std::string_view StrPayload) {
  std::string StrOut("\x50\x2a\x4d\x18", 4);
  const unsigned int NdxSize = static_cast<unsigned int>(StrPayload.size());
  for (int NdxByte = 0; NdxByte < 4; ++NdxByte) StrOut += static_cast<char>((NdxSize >> (8 * NdxByte)) & 0xff);
  StrOut += StrPayload;
  return StrOut;
}

// The ways a text is stored in a file, and StrText stored in that way: its
// pieces cut at the same places each time (about thirds), one member or
// frame per piece where there are several.
enum TForm : int { FORM_PLAIN, FORM_GZIP, FORM_GZIP_MEMBERS, FORM_ZSTD, FORM_ZSTD_FRAMES, FORM_ZSTD_SKIPPABLE };
inline const char* NameOf(TForm Form) {
  static const char* const DYA_STR_NAMES[] = {"plain", "gzip", "gzip-members", "zstd", "zstd-frames", "zstd-skippable"};
  return DYA_STR_NAMES[Form];
}
inline std::string Stored(TForm Form, std::string_view StrText) {
  const std::size_t NdxThird = StrText.size() / 3;
  switch (Form) {
    case FORM_PLAIN:
      return std::string(StrText);
    case FORM_GZIP:
      return GzipMember(StrText);
    case FORM_GZIP_MEMBERS:
      return GzipMember(StrText.substr(0, NdxThird)) + GzipMember(StrText.substr(NdxThird, NdxThird)) +
             GzipMember(StrText.substr(2 * NdxThird));
    case FORM_ZSTD:
      return ZstdFrame(StrText, 3, true);
    case FORM_ZSTD_FRAMES:
      return ZstdFrame(StrText.substr(0, NdxThird)) + ZstdFrame(StrText.substr(NdxThird, NdxThird), 9) +
             ZstdFrame(StrText.substr(2 * NdxThird), 1, true);
    case FORM_ZSTD_SKIPPABLE:
      return ZstdSkippable("note") + ZstdFrame(StrText) + ZstdSkippable("");
  }
  return std::string();
}
inline const std::vector<TForm>& CompressedForms() {
  static const std::vector<TForm> DYA_FORMS{FORM_GZIP, FORM_GZIP_MEMBERS, FORM_ZSTD, FORM_ZSTD_FRAMES,
                                            FORM_ZSTD_SKIPPABLE};
  return DYA_FORMS;
}

}  // namespace compressedtexts

#endif
