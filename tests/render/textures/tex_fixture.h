// Shared set-up of the texture tests: an open board window, empty texture tables and a
// data folder in a temporary directory.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/settings.h"
#include "platform/board.h"
#include "platform/plat_path.h"
#include "render/machines/pc/voodoo/glide_device.h"
#include "render/palette.h"
#include "render/tex_memory.h"
#include "render/tex_project.h"
#include "tests/support/test_folder.h"
#include "tests/support/texture_board.h"
#include "tools/writers/texture_project.h"

class TextureBoardTest : public ::testing::Test {
protected:
  // The board's drawing threads do not survive a fork: death tests re-run the program.
  static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

  std::string m_szRoot;

  void SetUp() override {
    // These tests check texels, not the board's banding: one drawing thread.
    BRD_fn_vSetThreadCount(1);
    TST_fn_vOpenTextureBoard();
    BRD_fn_vTraceClear();
    m_szRoot = TST_fn_szTestFolder("zarn_tex_");
    std::error_code xError;
    std::filesystem::remove_all(m_szRoot, xError);
    std::snprintf(g_szInstallDir, sizeof(g_szInstallDir), "%s/", m_szRoot.c_str());
    for (const char *szFolder :
         {"Z9DataB/Circuits", "Z9DataB/Polices", "Z9DataB/Video", "Z9Data/Images", "Z9Data/Textures"})
      PLT_fn_bCreateDirectories((m_szRoot + "/" + szFolder).c_str());
  }
};

// Pixel of the back buffer after the queued drawing is done.
inline uint16_t fn_uwBackPixel(int x, int y) {
  BRD_fn_vFlush();
  return BRD_fn_p_uwBuffer(BRD_eBufferBack)[y * BRD_C_lWidth + x];
}

// Draws the current texture over the screen rectangle (x, y, w, h), texture coordinates
// (0, 0) to (s1, t1) in the board's 0..256 space, decal, point sampled.
inline void fn_vDrawTexturedRect(float x, float y, float w, float h, float s1, float t1) {
  guColorCombineFunction(GR_COLORCOMBINE_DECAL_TEXTURE);
  grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTUREFILTER_POINT_SAMPLED);
  GrVertex a_st[4] = {};
  float a_fXY[4][4] = {{x, y, 0, 0}, {x + w, y, s1, 0}, {x + w, y + h, s1, t1}, {x, y + h, 0, t1}};
  for (int i = 0; i < 4; i++) {
    a_st[i].x = a_fXY[i][0];
    a_st[i].y = a_fXY[i][1];
    a_st[i].oow = 1.0f;
    a_st[i].a = 255.0f;
    a_st[i].tmuvtx[0].sow = a_fXY[i][2];
    a_st[i].tmuvtx[0].tow = a_fXY[i][3];
    a_st[i].tmuvtx[0].oow = 1.0f;
  }
  grDrawTriangle(&a_st[0], &a_st[1], &a_st[2]);
  grDrawTriangle(&a_st[0], &a_st[2], &a_st[3]);
}

inline uint16_t fn_uwTo565(uint32_t ulRgb) {
  return (uint16_t)(((ulRgb >> 19) & 31) << 11 | ((ulRgb >> 10) & 63) << 5 | ((ulRgb >> 3) & 31));
}

// A page rectangle from its corner texels.
inline stWrtTextureRect fn_stRect(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  stWrtTextureRect st;
  st.ulX0 = x0;
  st.ulY0 = y0;
  st.ulX1 = x1;
  st.ulY1 = y1;
  return st;
}
