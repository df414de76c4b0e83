// PNG files: one IDAT of unfiltered rows.
#include "platform/plat_png.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Packs an image into a complete PNG in memory before any of it goes to disk. The rows are
// deflated into one zlib stream, which is set between a header chunk and an empty end chunk.
// Lengths, sizes and checksums pass through one helper that stores the high byte first, as PNG
// demands.
void fn_vPut32(std::vector<uint8_t> &v, uint32_t u) {
  v.push_back((uint8_t)(u >> 24));
  v.push_back((uint8_t)(u >> 16));
  v.push_back((uint8_t)(u >> 8));
  v.push_back((uint8_t)u);
}

void fn_vChunk(std::vector<uint8_t> &out, const char *szType, const std::vector<uint8_t> &data) {
  fn_vPut32(out, (uint32_t)data.size());
  // The checksum covers the type and the data but not the length, so its start is taken after the
  // length.
  const size_t ulStart = out.size();
  out.insert(out.end(), szType, szType + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong ulCrc = crc32(0L, out.data() + ulStart, (uInt)(out.size() - ulStart));
  fn_vPut32(out, (uint32_t)ulCrc);
}

} // namespace

bool PLT_fn_bWritePng(const char *szPath, int iW, int iH, const uint8_t *p_ucPixels, bool bGrey16) {
  if (!szPath || !p_ucPixels || iW <= 0 || iH <= 0) return false;
  const size_t ulLine = (size_t)iW * (bGrey16 ? 2 : 3), ulRow = 1 + ulLine;
  std::vector<uint8_t> raw(ulRow * (size_t)iH);
  for (int y = 0; y < iH; ++y) {
    uint8_t *p = raw.data() + ulRow * (size_t)y;
    *p++ = 0; // no filter
    std::memcpy(p, p_ucPixels + ulLine * (size_t)y, ulLine);
  }
  // ulZ goes in as the room for the worst case and comes back as the real length, to which z is
  // then cut.
  uLongf ulZ = compressBound((uLong)raw.size());
  std::vector<uint8_t> z(ulZ);
  if (compress2(z.data(), &ulZ, raw.data(), (uLong)raw.size(), 6) != Z_OK) return false;
  z.resize(ulZ);
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> ihdr;
  fn_vPut32(ihdr, (uint32_t)iW);
  fn_vPut32(ihdr, (uint32_t)iH);
  ihdr.push_back(bGrey16 ? 16 : 8);
  ihdr.push_back(bGrey16 ? 0 : 2); // grey or RGB
  ihdr.push_back(0);
  ihdr.push_back(0);
  ihdr.push_back(0);
  fn_vChunk(out, "IHDR", ihdr);
  fn_vChunk(out, "IDAT", z);
  fn_vChunk(out, "IEND", {});
  const std::string szTmp = std::string(szPath) + ".tmp";
  FILE *f = std::fopen(szTmp.c_str(), "wb");
  if (!f) return false;
  const bool bOk = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // Closing flushes what is still buffered, so a full disk may show only here; it comes first so
  // that the file is closed after a failed write too.
  if (std::fclose(f) != 0 || !bOk) {
    std::remove(szTmp.c_str());
    return false;
  }
  return std::rename(szTmp.c_str(), szPath) == 0;
}
