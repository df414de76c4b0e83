/*
 * Decodes PNG files to raw RGB and checks rendered pictures against references with it. Each
 * comparison first writes the actual picture to szActual, from a board buffer or from packed
 * 32-bit pixels, then hands both paths to one shared step. That step reads both files back through
 * the same decoder, so decoded pixels are compared and not file bytes: a different compression of
 * the same picture still matches.
 */
#include "tests/support/png_frame.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/board.h"
#include "platform/plat_png.h"

namespace {

uint32_t fn_ulBig32(const uint8_t *p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | p[2] << 8 | p[3]; }

// PNG's Paeth predictor picks whichever neighbour lies nearest to a + b - c, with ties going to a,
// then b. For a = 50, b = 60, c = 52 the estimate is 58, the distances are 8, 2 and 6, and b (60)
// is returned.
int fn_iPaeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

} // namespace

bool TST_fn_bReadPng(const std::string &szPath, int *p_iWidth, int *p_iHeight, std::vector<uint8_t> *p_v_ucRgb) {
  std::ifstream xIn(szPath, std::ios::binary);
  if (!xIn) return false;
  const std::vector<uint8_t> v_uc((std::istreambuf_iterator<char>(xIn)), std::istreambuf_iterator<char>());
  static const uint8_t a_ucSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (v_uc.size() < 8 || std::memcmp(v_uc.data(), a_ucSig, 8) != 0) return false;
  size_t ulPos = 8;
  int iW = 0, iH = 0;
  std::vector<uint8_t> v_ucZ;
  // The 12 bytes are a chunk's length, type and CRC, so a chunk without data still fits. The check
  // on the next lines keeps the data inside the file before anything reads it.
  while (ulPos + 12 <= v_uc.size()) {
    const uint32_t ulLen = fn_ulBig32(&v_uc[ulPos]);
    if (ulPos + 12 + (size_t)ulLen > v_uc.size()) return false;
    const char *szType = (const char *)&v_uc[ulPos + 4];
    const uint8_t *p_ucData = &v_uc[ulPos + 8];
    if (std::memcmp(szType, "IHDR", 4) == 0) {
      // Only 8 bits a channel, colour type 2 (RGB) and no interlacing pass, because the row
      // arithmetic below counts 3 bytes a pixel in plain row order.
      if (ulLen < 13 || p_ucData[8] != 8 || p_ucData[9] != 2 || p_ucData[12] != 0) return false;
      iW = (int)fn_ulBig32(p_ucData);
      iH = (int)fn_ulBig32(p_ucData + 4);
      // The upper bound limits the buffers sized from these values. A field of 2^31 or more turns
      // negative in the cast and is refused too.
      if (iW <= 0 || iH <= 0 || iW > 4096 || iH > 4096) return false;
    } else if (std::memcmp(szType, "IDAT", 4) == 0) {
      // The IDAT chunks are pieces of one zlib stream, so they are joined before being inflated.
      v_ucZ.insert(v_ucZ.end(), p_ucData, p_ucData + ulLen);
    }
    ulPos += 12 + ulLen;
  }
  if (iW == 0) return false;
  const size_t ulRow = (size_t)iW * 3;
  // Each row carries one filter byte before its pixels: 640x480 gives (1920 + 1) * 480 = 922080
  // bytes.
  std::vector<uint8_t> v_ucRaw((ulRow + 1) * iH);
  uLongf ulOut = (uLongf)v_ucRaw.size();
  // ulOut goes in as the buffer's capacity and comes back as the size produced, so a stream too
  // short for the picture is refused as well.
  if (uncompress(v_ucRaw.data(), &ulOut, v_ucZ.data(), (uLong)v_ucZ.size()) != Z_OK || ulOut != v_ucRaw.size())
    return false;
  // The caller's vector is overwritten from here on, so an unknown filter in a later row returns
  // false with part of the picture in it. Width and height are set only on success.
  p_v_ucRgb->assign(ulRow * iH, 0);
  for (int y = 0; y < iH; ++y) {
    const uint8_t ucFilter = v_ucRaw[y * (ulRow + 1)];
    const uint8_t *p_ucSrc = &v_ucRaw[y * (ulRow + 1) + 1];
    uint8_t *p_ucDst = &(*p_v_ucRgb)[y * ulRow];
    const uint8_t *p_ucUp = y > 0 ? &(*p_v_ucRgb)[(y - 1) * ulRow] : nullptr;
    for (size_t i = 0; i < ulRow; ++i) {
      // The neighbours are the bytes to the left, above, and above left, 3 bytes apart to stay in
      // the same channel. They come from rows already decoded, and those outside the picture count
      // as 0.
      const int a = i >= 3 ? p_ucDst[i - 3] : 0, b = p_ucUp ? p_ucUp[i] : 0, c = (p_ucUp && i >= 3) ? p_ucUp[i - 3] : 0;
      int v = p_ucSrc[i];
      switch (ucFilter) {
      case 0: break;
      case 1: v += a; break;
      case 2: v += b; break;
      case 3: v += (a + b) / 2; break;
      case 4: v += fn_iPaeth(a, b, c); break;
      default: return false;
      }
      // PNG filters work modulo 256, which the cast gives: 250 + 10 is stored as 4.
      p_ucDst[i] = (uint8_t)v;
    }
  }
  *p_iWidth = iW;
  *p_iHeight = iH;
  return true;
}

::testing::AssertionResult TST_fn_xBackBufferMatches(const std::string &szReference, const std::string &szActual) {
  return TST_fn_xBufferMatches(BRD_eBufferBack, szReference, szActual);
}

namespace {

// The file just written against its reference (or made the reference).
::testing::AssertionResult fn_xCompareWithReference(const std::string &szReference, const std::string &szActual) {
  const char *szUpdate = std::getenv("ZARN_UPDATE_REFERENCES");
  if (szUpdate != nullptr && std::strcmp(szUpdate, "1") == 0) {
    // This overload of copy_file throws when it fails. The new reference is neither decoded nor
    // compared here.
    std::filesystem::copy_file(szActual, szReference, std::filesystem::copy_options::overwrite_existing);
    return ::testing::AssertionSuccess() << "reference rewritten";
  }
  int iAw, iAh, iRw, iRh;
  std::vector<uint8_t> v_ucA, v_ucR;
  if (!TST_fn_bReadPng(szActual, &iAw, &iAh, &v_ucA)) return ::testing::AssertionFailure() << "unreadable " << szActual;
  if (!TST_fn_bReadPng(szReference, &iRw, &iRh, &v_ucR))
    return ::testing::AssertionFailure() << "missing or unreadable reference " << szReference << "; actual frame in "
                                         << szActual;
  if (iAw != iRw || iAh != iRh)
    return ::testing::AssertionFailure() << "size " << iAw << "x" << iAh << " against " << iRw << "x" << iRh
                                         << "; actual frame in " << szActual;
  size_t ulDiff = 0, ulFirst = 0;
  // Equal sizes were checked above, so one index serves both pictures. ulDiff++ runs only for a
  // differing pixel and is 0 just once, which keeps ulFirst at the first one. At width 640, pixel
  // 1290 is reported as (10, 2).
  for (size_t i = 0; i < v_ucA.size(); i += 3)
    if (std::memcmp(&v_ucA[i], &v_ucR[i], 3) != 0 && ulDiff++ == 0) ulFirst = i / 3;
  if (ulDiff != 0)
    return ::testing::AssertionFailure() << ulDiff << " pixels differ from " << szReference << ", the first at ("
                                         << ulFirst % iAw << ", " << ulFirst / iAw << "); actual frame in " << szActual;
  return ::testing::AssertionSuccess();
}

} // namespace

::testing::AssertionResult TST_fn_xBufferMatches(int iBuffer, const std::string &szReference,
                                                 const std::string &szActual) {
  BRD_fn_vFlush();
  if (!BRD_fn_bWritePng(static_cast<BRD_eBuffer>(iBuffer), szActual.c_str()))
    return ::testing::AssertionFailure() << "cannot write " << szActual;
  return fn_xCompareWithReference(szReference, szActual);
}

::testing::AssertionResult TST_fn_xPixelsMatch(const std::vector<uint32_t> &a_ulPixels, int iWidth, int iHeight,
                                               const std::string &szReference, const std::string &szActual) {
  // The signs are tested first, as a negative size would become huge in the size_t product.
  if (iWidth <= 0 || iHeight <= 0 || a_ulPixels.size() != static_cast<size_t>(iWidth) * iHeight)
    return ::testing::AssertionFailure() << "no picture of " << iWidth << "x" << iHeight;
  std::vector<uint8_t> a_ucRgb;
  a_ucRgb.reserve(a_ulPixels.size() * 3);
  for (uint32_t ul : a_ulPixels) {
    // The top byte is dropped: 0x00112233 becomes 0x11, 0x22, 0x33.
    a_ucRgb.push_back(static_cast<uint8_t>(ul >> 16));
    a_ucRgb.push_back(static_cast<uint8_t>(ul >> 8));
    a_ucRgb.push_back(static_cast<uint8_t>(ul));
  }
  if (!PLT_fn_bWritePng(szActual.c_str(), iWidth, iHeight, a_ucRgb.data(), false))
    return ::testing::AssertionFailure() << "cannot write " << szActual;
  return fn_xCompareWithReference(szReference, szActual);
}
