// Background layers: ring geometry from the segment heights, texture coordinates of the
// far bands and of pictures of several widths, the editor's steps and limits, the
// positions file, and the picture check of the circuit reader's hook.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/ksbf.h"
#include "core/settings.h"
#include "core/shell.h"
#include "platform/plat_input.h"
#include "race/race_state.h"
#include "render/background.h"
#include "render/machines/pc/voodoo/glide_device.h"
#include "render/viewport.h"
#include "sim/circuit.h"
#include "sim/object3d.h"
#include "tests/support/test_folder.h"
#include "tests/support/texture_board.h"
#include "tools/writers/picture_files.h"
#include "tools/writers/settings_writer.h"

namespace {

// Builds background rings from per-segment heights and checks their vertices, texture coordinates
// and flags, then the editor, the positions file, the viewport and the picture reader that work on
// the same globals. A ring has 16 segments: segment n owns vertices 2n (top) and 2n + 1 (bottom),
// triangles 2n and 2n + 1, and two alphas. The fixture gives the circuit two sectors, whose lowest
// point is the base for all heights. Tests must set the defaults before building or editing, since
// heights and alphas are globals that stay from test to test.
class Background : public ::testing::Test {
protected:
  stSecteur m_a_stSectors[2]{};
  void SetUp() override {
    TST_fn_vOpenTextureBoard();
    // The lower of the two minima, -3, is the ground of the ring; the sector at 2 must have no
    // effect.
    m_a_stSectors[0].Boite_Min.z = -3 * C_rOne;
    m_a_stSectors[1].Boite_Min.z = 2 * C_rOne;
    // The global points into this fixture object, so TearDown has to clear it before the object
    // goes away.
    Liste_Secteurs = m_a_stSectors;
    g_lNbSecteurs = 2;
    g_lHorizonTexture = 5;
    g_lBackgroundSegment = 0;
    g_fBackgroundDistance = 4800.0f;
  }
  void TearDown() override {
    Liste_Secteurs = nullptr;
    g_lNbSecteurs = 0;
    for (auto &uc : g_a_ucKeyState) uc = 0;
  }
};

// Points at the s, t pair of one corner: [0] is s and [1] is t.
const float *fn_p_fUV(const stObjet *p_st, int32_t lTriangle, int32_t lCorner) {
  return p_st->P_Triangle[lTriangle].Des_T.T_Des->a_fUV[lCorner];
}

TEST_F(Background, RingsStandOnTheLowestPointOfTheCircuit) {
  // Every segment gets top 10 and bottom -2; only segment 4 is then raised to 20, so its vertex 8
  // shows that heights are taken per segment.
  fn_vSetBackgroundDefaults(10, -2);
  g_a_lBackgroundTop[4] = 20;
  stObjet *p_st = fn_p_stAllocBackgroundObject();
  fn_vBuildBackgroundLayer(p_st, 256, 64, 4, 5000.0f, 6.5f, 0);
  EXPECT_EQ(p_st->Nb_Sommets, 32);
  EXPECT_EQ(p_st->Nb_Triangles, 32);
  EXPECT_EQ(p_st->Type, 9);
  EXPECT_EQ(p_st->P_Sommet[0].x, static_cast<int32_t>(5000.0 * 65536.0));
  EXPECT_EQ(p_st->P_Sommet[0].y, 0);
  // One height step is 5272 in 16.16, about 0.08 units: the top is -196608 + 52720 = -143888.
  EXPECT_EQ(p_st->P_Sommet[0].z, -3 * C_rOne + 5272 * 10);
  EXPECT_EQ(p_st->P_Sommet[1].z, -3 * C_rOne - 5272 * 2);
  EXPECT_EQ(p_st->P_Sommet[8].z, -3 * C_rOne + 5272 * 20);
  EXPECT_EQ(p_st->P_Sommet[8].x, p_st->P_Sommet[9].x);
  // Segment 4 of 16 is a quarter turn, so the whole radius lies in y. The tolerance leaves room
  // for rounding in the trigonometry.
  EXPECT_NEAR(p_st->P_Sommet[8].y / 65536.0, 5000.0, 0.01);
  // Segment 15 closes on segment 0; every face is a two-sided textured triangle.
  EXPECT_EQ(p_st->P_Triangle[30].a_wVertex[2], 0);
  EXPECT_EQ(p_st->P_Triangle[31].a_wVertex[1], 1);
  EXPECT_EQ(p_st->P_Triangle[31].ucRenderFlags, 0x41);
  EXPECT_EQ(p_st->P_Triangle[31].ucFlags2, 4);
  EXPECT_EQ(p_st->P_Triangle[31].ucContactFlags, 1);
  // The defaults also set the alphas, to the maximum of 512; index 31 is the second copy of the
  // last segment.
  EXPECT_EQ(g_a_lBackgroundAlpha[31], 512);
}

TEST_F(Background, TextureCoordinatesRepeatThePictureAroundTheRing) {
  // s0 and t0 belong to the segment's first top corner, s1 to its other side and t1 to its bottom.
  // The longer side of the texture spans 0 to 256 and each segment shows 64 texels of width. In a
  // 128 x 64 picture a texel is thus 2 units, and segment 1 runs from s 128 to 256. With four
  // bands, segment 5 is the second piece of the second band: s 64 to 128, t 65 to 128. The top t
  // starts one unit inside the band.
  struct stCase {
    int32_t lWidth, lHeight, lBands;
    int32_t lSegment;
    float s0, t0, s1, t1;
  } a_stCases[] = {
      // Far: four bands of 64 rows, each over four segments.
      {256, 64, 4, 0, 0, 1, 64, 64},
      {256, 64, 4, 5, 64, 65, 128, 128},
      {256, 64, 4, 15, 192, 193, 256, 256},
      // A 128 x 64 picture repeats eight times, two segments each.
      {128, 64, 1, 0, 0, 1, 128, 128},
      {128, 64, 1, 1, 128, 1, 256, 128},
      {128, 64, 1, 14, 0, 1, 128, 128},
      // A 256 x 64 picture: four times, four segments each.
      {256, 64, 1, 7, 192, 1, 256, 64},
      // Taller than wide: the s range shrinks.
      {64, 128, 1, 0, 0, 1, 128, 256},
  };
  stObjet *p_st = fn_p_stAllocBackgroundObject();
  fn_vSetBackgroundDefaults(1, 0);
  for (const stCase &c : a_stCases) {
    // The last argument goes into the render flags: 32 turns the 0x41 of the ring built with 0
    // into 0x61.
    fn_vBuildBackgroundLayer(p_st, c.lWidth, c.lHeight, c.lBands, 4800.0f, 6.5f, 32);
    // Two triangles per segment: the even one gives the top and both s values, the odd one the
    // bottom t.
    const int32_t t = 2 * c.lSegment;
    EXPECT_EQ(p_st->P_Triangle[t].ucRenderFlags, 0x61);
    EXPECT_EQ(p_st->P_Triangle[t].Des_T.T_Des->wTexture, 5);
    EXPECT_FLOAT_EQ(fn_p_fUV(p_st, t, 0)[0], c.s0) << c.lWidth << "x" << c.lHeight << " " << c.lSegment;
    EXPECT_FLOAT_EQ(fn_p_fUV(p_st, t, 0)[1], c.t0) << c.lWidth << "x" << c.lHeight << " " << c.lSegment;
    EXPECT_FLOAT_EQ(fn_p_fUV(p_st, t, 2)[0], c.s1) << c.lWidth << "x" << c.lHeight << " " << c.lSegment;
    EXPECT_FLOAT_EQ(fn_p_fUV(p_st, t + 1, 1)[1], c.t1) << c.lWidth << "x" << c.lHeight << " " << c.lSegment;
  }
}

// Holds the keys down for exactly one editor call, then releases them so that they don't leak into
// the next press. 0x80 is the bit that marks a key as down.
void fn_vPress(std::initializer_list<uint8_t> a_ucKeys) {
  for (uint8_t uc : a_ucKeys) g_a_ucKeyState[uc] = 0x80;
  fn_vBackgroundEditor();
  for (uint8_t uc : a_ucKeys) g_a_ucKeyState[uc] = 0;
}
// Keyboard scan codes in the DIK numbering, not character codes.
constexpr uint8_t C_ucU = 0x16, C_ucC = 0x2E, C_ucH = 0x23, C_ucN = 0x31, C_ucK = 0x25, C_ucO = 0x18;

TEST_F(Background, TheEditorStepsSegmentsHeightsAlphaAndDistance) {
  fn_vSetBackgroundDefaults(10, 0);
  // The editor rebuilds this ring after a change, from the picture size set on the next line, so
  // both must be there before the first key press.
  g_p_stBackgroundNear = fn_p_stAllocBackgroundObject();
  g_lBackgroundWidth = 256, g_lBackgroundHeight = 64;
  fn_vPress({DIK_LCONTROL, C_ucU});
  fn_vPress({DIK_LCONTROL, DIK_LSHIFT, C_ucU});
  // The plain and the Shift press together raise the top by 1100, from 10. The vertex checked next
  // proves that the ring was rebuilt with the new height.
  EXPECT_EQ(g_a_lBackgroundTop[0], 1110);
  EXPECT_EQ(g_p_stBackgroundNear->P_Sommet[0].z, -3 * C_rOne + 5272 * 1110);
  fn_vPress({DIK_LCONTROL, C_ucC});
  EXPECT_EQ(g_a_lBackgroundBottom[0], -100);
  // Alpha stops at 512 and 0, both copies.
  fn_vPress({DIK_LCONTROL, DIK_LSHIFT, C_ucH});
  EXPECT_EQ(g_a_lBackgroundAlpha[0], 512);
  // More presses than the way down needs: 512 in 60 presses takes steps of at least 9, and those
  // left over push against the floor of 0.
  for (int i = 0; i < 60; ++i) fn_vPress({DIK_LCONTROL, DIK_LSHIFT, C_ucN});
  EXPECT_EQ(g_a_lBackgroundAlpha[0], 0);
  EXPECT_EQ(g_a_lBackgroundAlpha[1], 0);
  // Without Shift the alpha moves by 1, in both copies.
  fn_vPress({DIK_LCONTROL, C_ucH});
  EXPECT_EQ(g_a_lBackgroundAlpha[1], 1);
  // The segment wraps past 15 (with Shift from 14 as well).
  struct stCase {
    int32_t lFrom;
    bool bShift;
    int32_t lTo;
  } a_stCases[] = {{0, false, 1}, {14, false, 15}, {15, false, 0}, {13, true, 15}, {14, true, 0}, {15, true, 0}};
  // K moves on by 1, or by 2 with Shift. Anything past 15 becomes 0 and the excess is dropped: 15
  // with Shift would be 17 and gives 0, not 1.
  for (const stCase &c : a_stCases) {
    g_lBackgroundSegment = c.lFrom;
    // The right-hand Ctrl and Shift are used here, the left-hand ones elsewhere, so both sides are
    // covered.
    if (c.bShift) fn_vPress({DIK_RCONTROL, DIK_RSHIFT, C_ucK});
    else fn_vPress({DIK_RCONTROL, C_ucK});
    EXPECT_EQ(g_lBackgroundSegment, c.lTo) << c.lFrom << " " << c.bShift;
  }
  fn_vPress({DIK_LCONTROL, DIK_LSHIFT, C_ucO});
  EXPECT_FLOAT_EQ(g_fBackgroundDistance, 4900.0f);
  // Vertex 0 lies on the x axis, so its x is the ring's radius.
  EXPECT_NEAR(g_p_stBackgroundNear->P_Sommet[0].x / 65536.0, 4900.0, 0.01);
  g_p_stBackgroundNear = nullptr;
}

TEST_F(Background, PositionsAreSavedAndReadBack) {
  const std::string szFolder = TST_fn_szFreshFolder("background_positions_");
  char szSaved[sizeof g_szInstallDir];
  // Preparing the test installation redirects the install directory, so the old path is kept and
  // copied back at the end.
  std::memcpy(szSaved, g_szInstallDir, sizeof szSaved);
  ASSERT_TRUE(WRT_fn_bPrepareInstallation(szFolder));
  std::snprintf(g_szCircuitFile, sizeof g_szCircuitFile, "%s", "Ring.lev");
  // The folder is fresh, so there is no positions file yet and the read must report 0.
  EXPECT_EQ(fn_bReadBackgroundPositions(), 0);
  for (int i = 0; i < 16; ++i) {
    // The values differ by segment, so a mixed-up index shows. The largest alpha is 30 * 15 = 450,
    // inside the limit.
    g_a_lBackgroundTop[i] = 100 * i;
    g_a_lBackgroundBottom[i] = -i;
    g_a_lBackgroundAlpha[2 * i] = g_a_lBackgroundAlpha[2 * i + 1] = 30 * i;
  }
  fn_vSaveBackgroundPositions();
  EXPECT_TRUE(std::filesystem::exists(WRT_fn_szDataPath(szFolder, "Ring.BND", eDataKindCircuits)));
  // Wipes the globals, so the values checked below can only come from the file.
  fn_vSetBackgroundDefaults(0, 0);
  EXPECT_EQ(fn_bReadBackgroundPositions(), 1);
  EXPECT_EQ(g_a_lBackgroundTop[15], 1500);
  EXPECT_EQ(g_a_lBackgroundBottom[7], -7);
  EXPECT_EQ(g_a_lBackgroundAlpha[2 * 9 + 1], 270);
  // Alphas read beyond 0..512 are kept within.
  g_a_lBackgroundAlpha[0] = 900;
  fn_vSaveBackgroundPositions();
  fn_bReadBackgroundPositions();
  EXPECT_EQ(g_a_lBackgroundAlpha[0], 512);
  std::memcpy(g_szInstallDir, szSaved, sizeof szSaved);
}

// The background's viewport covers the whole screen of each display type.
TEST_F(Background, TheViewportCoversTheOpenScreen) {
  const int32_t lFov = g_lFieldOfView;
  // Viewport 6 and the field of view are shared with other tests, so both are kept here and put
  // back at the end.
  const stViewport stKept = g_a_stViewports[6];
  for (const auto &a_l : {std::array<int32_t, 2>{640, 480}, {800, 600}, {512, 384}}) {
    fn_vSetScreenSize(a_l[0], a_l[1]);
    fn_vInitBackgroundViewport();
    const stViewport &st = g_a_stViewports[6];
    // Right and bottom are the last pixels inside: 640 x 480 gives 639 and 479.
    EXPECT_EQ(std::vector<int32_t>({st.lProjLeft, st.lProjTop, st.lProjRight, st.lProjBottom}),
              std::vector<int32_t>({0, 0, a_l[0] - 1, a_l[1] - 1}))
        << a_l[0];
    EXPECT_EQ(std::vector<int32_t>({st.lClipLeft, st.lClipTop, st.lClipRight, st.lClipBottom}),
              std::vector<int32_t>({0, 0, a_l[0] - 1, a_l[1] - 1}))
        << a_l[0];
  }
  // The size goes back first, so that the kept viewport is written last and stands.
  fn_vSetScreenSize(640, 480);
  g_a_stViewports[6] = stKept;
  g_lFieldOfView = lFov;
}

TEST_F(Background, PicturesOfNoWidthOrWiderThan1024AreFileErrors) {
  const std::string szFolder = TST_fn_szFreshFolder("background_picture_");
  char szSaved[sizeof g_szInstallDir];
  std::memcpy(szSaved, g_szInstallDir, sizeof szSaved);
  ASSERT_TRUE(WRT_fn_bPrepareInstallation(szFolder));
  struct stCase {
    int32_t lWidth, lHeight;
    uint8_t ucFormat;
    bool bGood;
  } a_stCases[] = {{256, 64, 64, true}, {0, 64, 64, false}, {1025, 1, 64, false}, {64, 64, 2, false}};
  for (const stCase &c : a_stCases) {
    stWrtPicture stP;
    stP.ucFormat = c.ucFormat;
    stP.lWidth = c.lWidth;
    stP.lHeight = c.lHeight;
    // Format 2 takes two bytes per pixel, the others one: 64 x 64 gives 8192 bytes. A width of 0
    // gives an empty buffer.
    stP.a_ucPixels.assign(static_cast<size_t>(c.lWidth) * c.lHeight * (c.ucFormat == 2 ? 2 : 1), 7);
    // A death test's child removes the test folders as it ends: write them again.
    ASSERT_TRUE(WRT_fn_bPrepareInstallation(szFolder));
    stKSBFFile stFile;
    ASSERT_TRUE(KSBF_fn_bCreateFormat("Ring.TR6", KSBF_eFormatCircuit, 1, &stFile));
    WRT_fn_vWriteBinaryBMP(&stFile, stP);
    KSBF_fn_vClose(&stFile);
    auto fn_vRead = [] {
      stKSBFFile st;
      // If the file can't be opened, the lambda returns without exiting. In the bad cases
      // EXPECT_EXIT then fails, so a missing file can't pass for a refused picture.
      if (KSBF_fn_lOpenFormat("Ring.TR6", KSBF_eFormatCircuit, &st) != 0) return;
      fn_vReadBackgroundTexture(&st);
      KSBF_fn_vClose(&st);
    };
    if (c.bGood) {
      // The good picture is read in this process, as its size and texture are checked in the
      // globals afterwards. A bad one ends the process, so it is read in a death test's child.
      fn_vRead();
      EXPECT_EQ(g_lBackgroundWidth, 256);
      EXPECT_EQ(g_lBackgroundHeight, 64);
      EXPECT_GE(g_lBackgroundTexture, 0);
    } else {
      EXPECT_EXIT(fn_vRead(), ::testing::ExitedWithCode(1), "BINARY BACKGROUND: .*Ring.TR6") << c.lWidth;
    }
  }
  std::memcpy(g_szInstallDir, szSaved, sizeof szSaved);
}

} // namespace
