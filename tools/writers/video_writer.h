// Writers of the videos and their pictures: AVI files through the platform's encoders
// (a test pattern whose frames all differ, one tone per sound track), the picture bank
// (BVB), the overlay bank (BVF), single pictures (BBM) and packed DIBs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct stWrtVideoSpec {
  int32_t lWidth = 96;
  int32_t lHeight = 72;
  int32_t lFramesPerSecond = 10;
  int32_t lFrames = 8;
  int32_t lTracks = 2;             // sound tracks, in the language order of the videos
  uint32_t ulRate = 22050;         // mono 16-bit
  const char *szCodec = "cinepak"; // NULL: sound alone
};

// The frame the writer encodes (top-down RGB, 3 bytes a pixel): two halves of colours that
// change with the frame, and a white bar whose place follows the frame number.
void WRT_fn_vSampleVideoFrame(const stWrtVideoSpec &stSpec, int32_t lFrame, uint8_t *p_ucRgb);
// The tone of a sound track (Hz): track t sounds at 400 + 300 t.
uint32_t WRT_fn_ulSampleTrackTone(int32_t lTrack);
bool WRT_fn_bWriteSampleVideo(const std::string &szPath, const stWrtVideoSpec &stSpec);
// Replaces the codec's four-character code in the headers by "ZZZZ" (a codec nobody knows).
bool WRT_fn_bBreakVideoCodec(const std::string &szPath);

// Packed DIBs, bottom-up, rows padded to 4 bytes. 8-bit: a 256-colour palette (0x00RRGGBB)
// and top-down indexes; 24-bit: top-down RGB.
std::vector<uint8_t> WRT_fn_aDib8(int32_t lWidth, int32_t lHeight, const std::vector<uint32_t> &a_ulPalette,
                                  const std::vector<uint8_t> &a_ucIndexes);
std::vector<uint8_t> WRT_fn_aDib24(int32_t lWidth, int32_t lHeight, const std::vector<uint8_t> &a_ucRgb);
// A DIB of one colour.
std::vector<uint8_t> WRT_fn_aDibFlat(int32_t lWidth, int32_t lHeight, uint32_t ulColour, int32_t lBits);

struct stWrtBankPicture {
  std::string szName; // "NEANT": no picture
  std::vector<uint8_t> a_ucDib;
  uint32_t ulLastFrame;
};
// lCount < 0 writes the number of pictures given, else lCount (damaged files).
bool WRT_fn_bWritePictureBank(const std::string &szPath, const std::vector<stWrtBankPicture> &a_stPictures,
                              long lCount = -1);

struct stWrtVideoOverlay {
  std::vector<uint8_t> a_ucPicture;
  std::string szMask = "NEANT";
  std::vector<uint8_t> a_ucMask;
  int32_t lLeft, lRight, lTop, lBottom; // 320x240 space
  std::string szMode;
  uint32_t ulFirstFrame, ulLastFrame, ulBandCount, ulStep;
};
bool WRT_fn_bWriteVideoOverlays(const std::string &szPath, const std::vector<stWrtVideoOverlay> &a_stOverlays,
                                long lCount = -1);
bool WRT_fn_bWriteSinglePicture(const std::string &szPath, uint32_t ulDurationMs, uint8_t ucBackground,
                                const std::vector<uint8_t> &a_ucDib);

// The sample installation's videos in the video folder of szInstall: the intro "logo.AVI",
// the ending "finzarn2.AVI", the credits "credits.AVI" with "credits.BVB", and "NoIndeo.Bbm".
bool WRT_fn_bWriteSampleVideos(const std::string &szInstall);
