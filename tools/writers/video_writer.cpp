// Writers of the videos, picture banks, overlay banks and single pictures.
#include "tools/writers/video_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/plat_avi.h"
#include "tools/writers/ksbf_writer.h"

namespace {

// Stores the value least significant byte first, so 0x12345678 becomes 78 56 34 12. The vector
// must already reach ulAt + 4, since nothing here grows it.
void fn_vPut32(std::vector<uint8_t> &a_uc, size_t ulAt, uint32_t ul) {
  for (int i = 0; i < 4; ++i) a_uc[ulAt + size_t(i)] = uint8_t(ul >> (8 * i));
}

// Allocates header, palette and image in one zeroed block, so fields not set below stay 0, among
// them the compression field, which marks plain uncompressed pixels. The positive height means
// bottom-up rows, and the callers fill palette and pixels at offset 40 onwards.
std::vector<uint8_t> fn_aDibHeader(int32_t lWidth, int32_t lHeight, int32_t lBits, uint32_t ulColours, size_t ulImage) {
  std::vector<uint8_t> a_uc(40 + size_t(ulColours) * 4 + ulImage, 0);
  fn_vPut32(a_uc, 0, 40);
  fn_vPut32(a_uc, 4, uint32_t(lWidth));
  fn_vPut32(a_uc, 8, uint32_t(lHeight));
  // Planes and bit depth are 16-bit fields; writing the low byte is enough because the high byte
  // is already 0.
  a_uc[12] = 1;
  a_uc[14] = uint8_t(lBits);
  fn_vPut32(a_uc, 20, uint32_t(ulImage));
  fn_vPut32(a_uc, 32, ulColours);
  return a_uc;
}

// Adapts the sample pattern to the encoder's frame callback; p_vContext must be the stWrtVideoSpec
// set in WRT_fn_bWriteSampleVideo.
void fn_vFrame(void *p_vContext, int32_t lFrame, uint8_t *p_ucRgb) {
  WRT_fn_vSampleVideoFrame(*static_cast<const stWrtVideoSpec *>(p_vContext), lFrame, p_ucRgb);
}

} // namespace

void WRT_fn_vSampleVideoFrame(const stWrtVideoSpec &stSpec, int32_t lFrame, uint8_t *p_ucRgb) {
  // At least 1, so a video of a single frame does not divide by zero. With 8 frames lLast is 7,
  // and the ramp runs from 0 at frame 0 through 109 at frame 3 to 255 at frame 7.
  const int32_t lLast = std::max(stSpec.lFrames - 1, 1);
  const uint8_t ucRamp = uint8_t(lFrame * 255 / lLast);
  const int32_t lBarW = std::max(stSpec.lWidth / 8, 4);
  // The bar touches the right edge on the last frame: at width 96 it is 12 wide and moves from 0
  // to 84, standing at 36 on frame 3 of 8.
  const int32_t lBarX = lFrame * (stSpec.lWidth - lBarW) / lLast;
  for (int32_t y = 0; y < stSpec.lHeight; ++y)
    for (int32_t x = 0; x < stSpec.lWidth; ++x) {
      uint8_t *p = p_ucRgb + (size_t(y) * size_t(stSpec.lWidth) + size_t(x)) * 3;
      const bool bBar = x >= lBarX && x < lBarX + lBarW && y >= stSpec.lHeight / 4 && y < stSpec.lHeight * 3 / 4;
      if (bBar) {
        p[0] = p[1] = p[2] = 255;
      } else if (x < stSpec.lWidth / 2) {
        p[0] = ucRamp;
        p[1] = 64;
        p[2] = uint8_t(255 - ucRamp);
      } else {
        p[0] = 32;
        p[1] = uint8_t(255 - ucRamp);
        p[2] = ucRamp;
      }
    }
}

uint32_t WRT_fn_ulSampleTrackTone(int32_t lTrack) { return 400u + 300u * uint32_t(lTrack); }

bool WRT_fn_bWriteSampleVideo(const std::string &szPath, const stWrtVideoSpec &stSpec) {
  // Sound lasts as long as the picture: 22050 * 8 / 10 gives 17640 samples. The product is taken
  // in 64 bits so that it cannot wrap before the division; the frame rate must not be 0.
  const uint32_t ulSamples =
      uint32_t(uint64_t(stSpec.ulRate) * uint32_t(stSpec.lFrames) / uint32_t(stSpec.lFramesPerSecond));
  // Owns the samples that a_stTracks points into, so it must stay alive and unchanged until
  // PLT_fn_bAviWrite returns.
  std::vector<std::vector<int16_t>> a_a_swTracks(size_t(std::max(stSpec.lTracks, 0)));
  std::vector<PLT_stAviAudioTrack> a_stTracks;
  for (int32_t t = 0; t < stSpec.lTracks; ++t) {
    std::vector<int16_t> &a_sw = a_a_swTracks[size_t(t)];
    a_sw.resize(ulSamples);
    // Phase advance per sample in radians, about 0.114 for 400 Hz at 22050. The amplitude of 8000
    // keeps the rounded sine well inside 16 bits.
    const double dStep = 2.0 * 3.14159265358979 * WRT_fn_ulSampleTrackTone(t) / stSpec.ulRate;
    for (uint32_t i = 0; i < ulSamples; ++i) a_sw[i] = int16_t(std::lround(8000.0 * std::sin(dStep * i)));
    a_stTracks.push_back({stSpec.ulRate, 1, a_sw.data(), ulSamples});
  }
  PLT_stAviWriteSpec stOut{};
  stOut.szCodec = stSpec.szCodec;
  stOut.lWidth = stSpec.lWidth;
  stOut.lHeight = stSpec.lHeight;
  stOut.lFramesPerSecond = stSpec.lFramesPerSecond;
  stOut.lFrames = stSpec.lFrames;
  stOut.p_fnFrame = fn_vFrame;
  // The cast only drops const to fit the untyped context; fn_vFrame reads the specification and
  // never changes it.
  stOut.p_vContext = const_cast<stWrtVideoSpec *>(&stSpec);
  stOut.a_stTracks = a_stTracks.data();
  stOut.lTracks = int32_t(a_stTracks.size());
  // The error code keeps a failed folder creation from throwing; the result comes from the AVI
  // write alone.
  std::error_code xError;
  std::filesystem::create_directories(std::filesystem::path(szPath).parent_path(), xError);
  return PLT_fn_bAviWrite(szPath.c_str(), &stOut);
}

// Patches the file in memory and writes it back only if a tag was replaced. A file that cannot be
// opened reads as empty and returns false.
bool WRT_fn_bBreakVideoCodec(const std::string &szPath) {
  std::ifstream xIn(szPath, std::ios::binary);
  std::vector<uint8_t> a_uc((std::istreambuf_iterator<char>(xIn)), std::istreambuf_iterator<char>());
  const char a_cMovie[] = "movi";
  // Limits the search to what precedes the movie data, so matching bytes inside compressed frames
  // stay untouched. Without "movi" the whole file is searched.
  auto itEnd = std::search(a_uc.begin(), a_uc.end(), a_cMovie, a_cMovie + 4);
  bool bFound = false;
  for (const char *szTag : {"cvid", "CVID"})
    for (auto it = a_uc.begin(); (it = std::search(it, itEnd, szTag, szTag + 4)) != itEnd; it += 4) {
      // The replacement has the same length, so every size and offset in the file still holds.
      std::memcpy(&*it, "ZZZZ", 4);
      bFound = true;
    }
  return bFound && WRT_fn_bWriteFileBytes(szPath, a_uc);
}

std::vector<uint8_t> WRT_fn_aDib8(int32_t lWidth, int32_t lHeight, const std::vector<uint32_t> &a_ulPalette,
                                  const std::vector<uint8_t> &a_ucIndexes) {
  // Rounds the row up to a multiple of 4: width 5 takes 8 bytes. The padding stays 0.
  const size_t ulStride = (size_t(lWidth) + 3) & ~size_t(3);
  std::vector<uint8_t> a_uc = fn_aDibHeader(lWidth, lHeight, 8, 256, ulStride * size_t(lHeight));
  // Entries beyond 256 are ignored and missing ones stay black. Each is stored blue, green, red,
  // then a zero byte.
  for (size_t i = 0; i < 256 && i < a_ulPalette.size(); ++i) {
    a_uc[40 + i * 4] = uint8_t(a_ulPalette[i]);
    a_uc[40 + i * 4 + 1] = uint8_t(a_ulPalette[i] >> 8);
    a_uc[40 + i * 4 + 2] = uint8_t(a_ulPalette[i] >> 16);
  }
  for (int32_t y = 0; y < lHeight; ++y)
    for (int32_t x = 0; x < lWidth; ++x) {
      const size_t ulSrc = size_t(y) * size_t(lWidth) + size_t(x);
      // Pixels follow the 1024 palette bytes. Rows are flipped, so at height 48 the top row lands
      // in stored row 47; missing indexes become 0.
      a_uc[40 + 1024 + size_t(lHeight - 1 - y) * ulStride + size_t(x)] =
          ulSrc < a_ucIndexes.size() ? a_ucIndexes[ulSrc] : 0;
    }
  return a_uc;
}

std::vector<uint8_t> WRT_fn_aDib24(int32_t lWidth, int32_t lHeight, const std::vector<uint8_t> &a_ucRgb) {
  const size_t ulStride = (size_t(lWidth) * 3 + 3) & ~size_t(3);
  std::vector<uint8_t> a_uc = fn_aDibHeader(lWidth, lHeight, 24, 0, ulStride * size_t(lHeight));
  for (int32_t y = 0; y < lHeight; ++y)
    for (int32_t x = 0; x < lWidth; ++x) {
      const size_t ulSrc = (size_t(y) * size_t(lWidth) + size_t(x)) * 3;
      uint8_t *p = &a_uc[40 + size_t(lHeight - 1 - y) * ulStride + size_t(x) * 3];
      // A pixel lacking any of its three source bytes stays black; the others are swapped from RGB
      // to BGR.
      if (ulSrc + 2 < a_ucRgb.size()) {
        p[0] = a_ucRgb[ulSrc + 2];
        p[1] = a_ucRgb[ulSrc + 1];
        p[2] = a_ucRgb[ulSrc];
      }
    }
  return a_uc;
}

std::vector<uint8_t> WRT_fn_aDibFlat(int32_t lWidth, int32_t lHeight, uint32_t ulColour, int32_t lBits) {
  // Every pixel uses index 1, which holds the colour; entry 0 is black.
  if (lBits == 8)
    return WRT_fn_aDib8(lWidth, lHeight, {0, ulColour}, std::vector<uint8_t>(size_t(lWidth) * lHeight, 1));
  std::vector<uint8_t> a_ucRgb(size_t(lWidth) * lHeight * 3);
  for (size_t i = 0; i < a_ucRgb.size(); i += 3) {
    a_ucRgb[i] = uint8_t(ulColour >> 16);
    a_ucRgb[i + 1] = uint8_t(ulColour >> 8);
    a_ucRgb[i + 2] = uint8_t(ulColour);
  }
  std::vector<uint8_t> a_uc = WRT_fn_aDib24(lWidth, lHeight, a_ucRgb);
  // Only the depth field changes: the pixels and the image size keep their 24-bit layout.
  if (lBits != 24) a_uc[14] = uint8_t(lBits); // other depths, which are not drawn
  return a_uc;
}

bool WRT_fn_bWritePictureBank(const std::string &szPath, const std::vector<stWrtBankPicture> &a_stPictures,
                              long lCount) {
  stWrtKsbf stFile = WRT_fn_stNewKsbf(KSBF_eFormatPictureBank, 1);
  WRT_fn_vKsbfU32(stFile, lCount < 0 ? uint32_t(a_stPictures.size()) : uint32_t(lCount));
  for (const stWrtBankPicture &st : a_stPictures) {
    WRT_fn_vKsbfString(stFile, st.szName);
    // A "NEANT" entry has no picture block, so its last frame directly follows the name.
    if (st.szName != "NEANT") WRT_fn_vKsbfBlob(stFile, st.a_ucDib);
    WRT_fn_vKsbfU32(stFile, st.ulLastFrame);
  }
  return WRT_fn_bWriteKsbf(szPath, stFile);
}

bool WRT_fn_bWriteVideoOverlays(const std::string &szPath, const std::vector<stWrtVideoOverlay> &a_stOverlays,
                                long lCount) {
  stWrtKsbf stFile = WRT_fn_stNewKsbf(KSBF_eFormatPictureBank, 1);
  WRT_fn_vKsbfU32(stFile, lCount < 0 ? uint32_t(a_stOverlays.size()) : uint32_t(lCount));
  for (const stWrtVideoOverlay &st : a_stOverlays) {
    // The picture always has a name and a block; only the mask may be left out, through "NEANT".
    WRT_fn_vKsbfString(stFile, "picture");
    WRT_fn_vKsbfBlob(stFile, st.a_ucPicture);
    WRT_fn_vKsbfString(stFile, st.szMask);
    if (st.szMask != "NEANT") WRT_fn_vKsbfBlob(stFile, st.a_ucMask);
    for (int32_t l : {st.lLeft, st.lRight, st.lTop, st.lBottom}) WRT_fn_vKsbfU32(stFile, uint32_t(l));
    WRT_fn_vKsbfString(stFile, st.szMode);
    for (uint32_t ul : {st.ulFirstFrame, st.ulLastFrame, st.ulBandCount, st.ulStep}) WRT_fn_vKsbfU32(stFile, ul);
  }
  return WRT_fn_bWriteKsbf(szPath, stFile);
}

bool WRT_fn_bWriteSinglePicture(const std::string &szPath, uint32_t ulDurationMs, uint8_t ucBackground,
                                const std::vector<uint8_t> &a_ucDib) {
  // Same format and version as the banks, but the body has no count or name: duration, background
  // byte, then the picture.
  stWrtKsbf stFile = WRT_fn_stNewKsbf(KSBF_eFormatPictureBank, 1);
  WRT_fn_vKsbfU32(stFile, ulDurationMs);
  WRT_fn_vKsbfU8(stFile, ucBackground);
  WRT_fn_vKsbfBlob(stFile, a_ucDib);
  return WRT_fn_bWriteKsbf(szPath, stFile);
}

// Stops at the first failure, leaving the files already written in place.
bool WRT_fn_bWriteSampleVideos(const std::string &szInstall) {
  const std::string szFolder = szInstall + "/Z9DataB/Video/";
  stWrtVideoSpec stIntro;
  stWrtVideoSpec stEnding;
  stEnding.lFrames = 6;
  stWrtVideoSpec stCredits;
  stCredits.lFrames = 5;
  stCredits.lTracks = 1;
  // Two credit pictures: a blue one up to frame 2, then a yellow one.
  std::vector<uint32_t> a_ulPalette(256, 0);
  // Runs from green 0x00FF40 at index 0 to red 0xFF0040 at index 255.
  for (uint32_t i = 0; i < 256; ++i) a_ulPalette[i] = i << 16 | (255 - i) << 8 | 0x40;
  std::vector<uint8_t> a_ucIndexes(64 * 48);
  // Each row repeats the same ramp, index 4 * x, from 0 to 252 over 64 columns.
  for (size_t i = 0; i < a_ucIndexes.size(); ++i) a_ucIndexes[i] = uint8_t(i % 64 * 4);
  std::vector<stWrtBankPicture> a_stBank(2);
  a_stBank[0].szName = "blue";
  a_stBank[0].a_ucDib = WRT_fn_aDibFlat(64, 48, 0x2040C0, 8);
  a_stBank[0].ulLastFrame = 2;
  a_stBank[1].szName = "ramp";
  a_stBank[1].a_ucDib = WRT_fn_aDib8(64, 48, a_ulPalette, a_ucIndexes);
  // Lies far past the five credit frames, so this picture lasts to the end.
  a_stBank[1].ulLastFrame = 100;
  if (!WRT_fn_bWriteSampleVideo(szFolder + "logo.AVI", stIntro)) return false;
  if (!WRT_fn_bWriteSampleVideo(szFolder + "finzarn2.AVI", stEnding)) return false;
  if (!WRT_fn_bWriteSampleVideo(szFolder + "credits.AVI", stCredits)) return false;
  if (!WRT_fn_bWritePictureBank(szFolder + "credits.BVB", a_stBank)) return false;
  return WRT_fn_bWriteSinglePicture(szFolder + "NoIndeo.Bbm", 500, 0, WRT_fn_aDibFlat(64, 48, 0xC0C0C0, 24));
}
