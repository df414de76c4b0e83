// Shared set-up of the video tests: an open board, a fresh installation whose video folder
// gets the writer's videos, and a recorder of the frames the player shows.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/shell.h"
#include "core/shell_util.h"
#include "overlay/video.h"
#include "platform/board.h"
#include "platform/plat_clock.h"
#include "platform/plat_waveout.h"
#include "tests/overlay/kept_textures.h"
#include "tests/support/test_folder.h"
#include "tests/support/texture_board.h"
#include "tools/writers/settings_writer.h"
#include "tools/writers/video_writer.h"

// Frames as the player showed them: the screen area of a frame centred on the screen.
struct stShownFrames {
  std::vector<int32_t> a_lOrder;                        // frame numbers in showing order
  std::map<int32_t, std::vector<uint16_t>> m_a_uwFirst; // the first showing of each frame
  int32_t lWidth = 0, lHeight = 0;
  bool bGdi = false;
  int32_t lStopAt = -1; // releases Escape when this frame is shown
};
inline stShownFrames g_stShown;

inline void fn_vRecordShownFrame(int32_t lFrame) {
  stShownFrames &st = g_stShown;
  st.a_lOrder.push_back(lFrame);
  if (lFrame == st.lStopAt) fn_vOnKeyRelease(1); // Escape
  if (st.m_a_uwFirst.count(lFrame)) return;
  std::vector<uint16_t> a_uw(size_t(st.lWidth) * st.lHeight);
  if (st.bGdi) {
    // The window surface, sampled back down to the frame's size.
    const stVideoDc stDc = VID_fn_stWindowDc();
    for (int32_t y = 0; y < st.lHeight; ++y)
      for (int32_t x = 0; x < st.lWidth; ++x) {
        const uint32_t ul = stDc.p_ulPixels[size_t(y * stDc.lHeight / st.lHeight) * size_t(stDc.lWidth) +
                                            size_t(x * stDc.lWidth / st.lWidth)];
        a_uw[size_t(y) * st.lWidth + x] =
            uint16_t(((ul >> 16) & 0xF8) << 8 | ((ul >> 8) & 0xFC) << 3 | (ul & 0xFF) >> 3);
      }
  } else {
    BRD_fn_vFlush();
    const uint16_t *p_uw = BRD_fn_p_uwBuffer(BRD_eBufferFront);
    const int32_t lX0 = (640 - st.lWidth) / 2, lY0 = (480 - st.lHeight) / 2;
    for (int32_t y = 0; y < st.lHeight; ++y)
      for (int32_t x = 0; x < st.lWidth; ++x) a_uw[size_t(y) * st.lWidth + x] = p_uw[(y + lY0) * 640 + x + lX0];
  }
  st.m_a_uwFirst[lFrame] = a_uw;
}

// Mean difference per colour channel (0..255) between a shown frame and the writer's frame.
inline double fn_dFrameError(const std::vector<uint16_t> &a_uwShown, const stWrtVideoSpec &stSpec, int32_t lFrame) {
  std::vector<uint8_t> a_ucRgb(size_t(stSpec.lWidth) * stSpec.lHeight * 3);
  WRT_fn_vSampleVideoFrame(stSpec, lFrame, a_ucRgb.data());
  double dSum = 0;
  for (size_t i = 0; i < a_uwShown.size(); ++i) {
    const uint16_t uw = a_uwShown[i];
    const int a_i[3] = {(uw >> 11) << 3, ((uw >> 5) & 63) << 2, (uw & 31) << 3};
    for (int c = 0; c < 3; ++c) dSum += std::abs(a_i[c] - int(a_ucRgb[i * 3 + size_t(c)]));
  }
  return dSum / double(a_uwShown.size() * 3);
}

// Dominant frequency of the left channel of 16-bit stereo samples from their zero crossings
// (the stretch between the first and the last non-silent samples).
inline double fn_dToneHz(const std::vector<int16_t> &a_swStereo, uint32_t ulRate) {
  size_t ulFirst = SIZE_MAX, ulLast = 0;
  for (size_t i = 0; i < a_swStereo.size() / 2; ++i)
    if (std::abs(a_swStereo[i * 2]) > 1000) {
      ulFirst = std::min(ulFirst, i);
      ulLast = i;
    }
  if (ulFirst == SIZE_MAX || ulLast <= ulFirst) return 0;
  size_t ulCrossings = 0;
  for (size_t i = ulFirst + 1; i <= ulLast; ++i)
    if ((a_swStereo[(i - 1) * 2] < 0) != (a_swStereo[i * 2] < 0)) ++ulCrossings;
  return double(ulCrossings) / 2.0 / (double(ulLast - ulFirst) / ulRate);
}

class VideoTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  std::string m_szInstall;
  std::string m_szVideos;

  void SetUp() override {
    BRD_fn_vSetThreadCount(1);
    m_stKeptTextures.fn_vKeep();
    TST_fn_vOpenTextureBoard();
    m_szInstall = TST_fn_szFreshFolder("zarn_video_");
    ASSERT_TRUE(WRT_fn_bPrepareInstallation(m_szInstall));
    m_szVideos = m_szInstall + "/Z9DataB/Video/";
    std::filesystem::create_directories(m_szVideos);
    std::strcpy(g_szLanguage, "English");
    std::strcpy(g_szCdRoot, "NULL");
    g_bCdFound = 0;
    g_lScreenWidth = 640;
    g_lScreenHeight = 480;
    g_ucVideoGdiMode = 0;
    g_ucVideoDrawMode = 1;
    g_ucGraphicsMode = 0;
    g_bVideoPlaying = g_bVideoPaused = g_bVideoOpen = 0;
    g_stShown = stShownFrames{};
    g_p_fnVideoFrameShown = fn_vRecordShownFrame;
    PLT_fn_vAviHideCodecs(false);
    // The window's picture starts black: what an earlier test drew there is not this one's.
    const stVideoDc stDc = VID_fn_stWindowDc();
    if (stDc.p_ulPixels) std::fill(stDc.p_ulPixels, stDc.p_ulPixels + size_t(stDc.lWidth) * stDc.lHeight, 0u);
  }
  stKeptTextures m_stKeptTextures;
  void TearDown() override {
    m_stKeptTextures.fn_vGiveBack();
    g_p_fnVideoFrameShown = nullptr;
    PLT_fn_vAviHideCodecs(false);
    if (PLT_fn_bVirtualClockEnabled()) PLT_fn_vEnableVirtualClock(false);
  }

  // Plays a video of the video folder as the intro does (mode 1, no pictures, no overlays).
  void fn_vPlay(const char *szName, const stWrtVideoSpec &stSpec) {
    g_stShown.lWidth = stSpec.lWidth;
    g_stShown.lHeight = stSpec.lHeight;
    g_stShown.bGdi = g_ucVideoGdiMode != 0;
    char szFile[C_ulVideoNameSize];
    std::snprintf(szFile, sizeof szFile, "%s", szName);
    VID_fn_lPlayVideo(szFile, 1, 0, 0);
  }
};
