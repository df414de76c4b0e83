// The rear-view mirror: its windows and projection, which faces it keeps, the store's
// records and markers, and drawing the store into the two windows.
#include "draw_fixture.h"

#include <sys/wait.h>

#include <algorithm>
#include <array>

#include "core/mmg.h"
#include "render/fog.h"
#include "render/mirror.h"
#include "render/palette.h"

namespace {

class Mirror : public DrawTest {
protected:
  void SetUp() override {
    DrawTest::SetUp();
    RVM_fn_vInitMirror();
    g_stScreenWindow = {0.0f, 639.0f, 0.0f, 479.0f};
  }
  // Places vertex i at screen (x, y) with camera depth z (16.16); the mirror sees z < 0.
  static void fn_vPlace(int32_t i, float x, float y, int32_t lZ) {
    g_a_fVertexScreenX[i] = x;
    g_a_fVertexScreenY[i] = y;
    g_a_lVertexCamZ[i] = lZ;
    g_a_lVertexCamX[i] = 0;
    g_a_lVertexCamY[i] = 0;
    g_a_fVertexOow[i] = 0.5f;
  }
};

bool fn_bFailed(int iStatus) { return WIFEXITED(iStatus) && WEXITSTATUS(iStatus) != 0; }

TEST_F(Mirror, WindowsProjectionAndSplitFollowTheScreenSize) {
  struct stCase {
    int32_t lWidth, lHeight;
    std::array<int32_t, 4> a_lLeft, a_lRight;
    float fShift;
  } a_stCases[] = {
      {640, 480, {0, 356, 46, 392}, {594, 356, 640, 392}, 548.0f},
      {800, 600, {0, 476, 46, 512}, {754, 476, 800, 512}, 708.0f},
  };
  for (const stCase &c : a_stCases) {
    SCOPED_TRACE(c.lWidth);
    TST_fn_vSetUpProjection(c.lWidth, c.lHeight);
    RVM_fn_vInitMirror();
    EXPECT_EQ(std::to_array(g_stMirror.a_lLeftWindow), c.a_lLeft);
    EXPECT_EQ(std::to_array(g_stMirror.a_lRightWindow), c.a_lRight);
    EXPECT_EQ(g_stMirror.fSplit, 46.0f);
    EXPECT_EQ(g_stMirror.fShift, c.fShift);
    // A 92 x 36 clipping rectangle whose centre is the mirror's centre of projection.
    EXPECT_EQ(g_stMirror.stWindow.fLeft, 0.0f);
    EXPECT_EQ(g_stMirror.stWindow.fRight, 91.0f);
    EXPECT_EQ(g_stMirror.stWindow.fTop, (float)(c.lHeight - 124));
    EXPECT_EQ(g_stMirror.stWindow.fBottom, (float)(c.lHeight - 89));
    EXPECT_NEAR(g_stMirror.dCentreX - g_fSnapBias, 46.0, 1.0);
    EXPECT_NEAR(g_stMirror.dCentreY - g_fSnapBias, c.lHeight - 106.0, 1.0);
    EXPECT_EQ(g_lFieldOfView, C_lDefaultFieldOfView);
    EXPECT_EQ(RVM_g_lNextVertexToStore, 0);
  }
}

// The mirror is set up at every race start, while the race's block is selected; that block
// is thrown away after the race and holds the next race's circuit: the mirror's viewport
// tables must not lie in it, or the next race's set-up writes them over the circuit.
TEST_F(Mirror, ItsViewportTablesOutliveTheBlockSelectedAtItsSetUp) {
  stViewport &stV = g_a_stViewports[C_lMirrorViewport];
  const stViewport stKept = stV;
  stV.p_fTableX = stV.p_fTableY = stV.p_fTableDepth = nullptr;
  stMemoryBlock stRace{};
  MEM_fn_vCreateBlock(&stRace, 1 << 16);
  MEM_fn_vSelectBlock(C_ucGameBlockRace, &stRace);
  RVM_fn_vInitMirror();
  EXPECT_EQ(g_p_stMemCurrentBlock, &stRace) << "the caller's block stays selected";
  auto fn_bInRace = [&](const float *p_f) {
    const auto *p = reinterpret_cast<const uint8_t *>(p_f);
    return p + C_lProjectionTableSize * sizeof(float) > stRace.p_ucBegin && p <= stRace.p_ucEnd;
  };
  ASSERT_NE(stV.p_fTableX, nullptr);
  EXPECT_FALSE(fn_bInRace(stV.p_fTableX));
  EXPECT_FALSE(fn_bInRace(stV.p_fTableY));
  EXPECT_FALSE(fn_bInRace(stV.p_fTableDepth));
  // The next race: the block reset and filled, the mirror set up again.
  MEM_fn_vResetBlock(&stRace);
  const size_t ulSize = static_cast<size_t>(stRace.p_ucEnd - stRace.p_ucBegin) + 1;
  std::memset(stRace.p_ucBegin, 0x5A, ulSize);
  RVM_fn_vInitMirror();
  EXPECT_EQ(std::count(stRace.p_ucBegin, stRace.p_ucBegin + ulSize, uint8_t{0x5A}), static_cast<ptrdiff_t>(ulSize));
  MEM_fn_vSelectDynamic();
  for (float *p_f : {stV.p_fTableX, stV.p_fTableY, stV.p_fTableDepth}) MEM_fn_vFree(p_f);
  MEM_fn_vFreeBlockStorage(&stRace);
  stV = stKept;
  RVM_fn_vInitMirror();
}

TEST_F(Mirror, OnlyFacesBehindTheCarInsideTheWindowAndFacingTheMirrorAreKept) {
  const float fTop = g_stMirror.stWindow.fTop, fBottom = g_stMirror.stWindow.fBottom;
  struct stCase {
    const char *szName;
    int32_t lZ;       // depth of every vertex
    float fX0, fX1;   // left and right x of the face
    bool bMirrored;   // winding as a visible face appears in the mirror
    uint8_t ucFlags2; // two-sided or not
    int32_t lStored;  // slots used
    int32_t lClip;    // clip flag of the record
  } a_stCases[] = {
      {"inside, facing the mirror", -10 * C_rOne, 10, 60, true, 0, 9, 0},
      {"back-facing", -10 * C_rOne, 10, 60, false, 0, 0, 0},
      {"back-facing but two-sided", -10 * C_rOne, 10, 60, false, C_ucFaceTwoSided, 9, 0},
      {"across the window's right side", -10 * C_rOne, 60, 120, true, 0, 9, 1},
      {"wholly right of the window", -10 * C_rOne, 100, 120, true, 0, 0, 0},
      {"100 m or more behind", C_lMirrorFarBehind, 10, 60, true, 0, 0, 0},
      {"in front of the car", 10 * C_rOne, 10, 60, true, 0, 0, 0},
  };
  for (const stCase &c : a_stCases) {
    SCOPED_TRACE(c.szName);
    RVM_fn_vResetVertexStore();
    stTestObject o;
    o.v_stV.assign(4, stVector{0, 0, 0});
    const float a_fX[4] = {c.fX0, c.fX1, c.fX1, c.fX0};
    const float a_fY[4] = {fTop + 5, fTop + 5, fBottom - 5, fBottom - 5};
    for (int i = 0; i < 4; ++i) fn_vPlace(i, a_fX[i], a_fY[i], c.lZ);
    if (c.bMirrored) o.fn_vQuad(0, 1, 2, 3, {0, 0, C_rOne}, C_ucShadeFlat, 0x123456, 0, c.ucFlags2);
    else o.fn_vQuad(0, 3, 2, 1, {0, 0, C_rOne}, C_ucShadeFlat, 0x123456, 0, c.ucFlags2);
    RVM_fn_vStoreObjectQuads(o.fn_p_stFinish(), nullptr, &m_stCamera);
    ASSERT_EQ(RVM_g_lNextVertexToStore, c.lStored);
    if (c.lStored == 0) continue;
    const stPolyVertex &h = g_a_stRVMVertices[0];
    EXPECT_EQ(h.lCamZ, 4);
    EXPECT_EQ(h.lCamX, C_ucShadeFlat | (c.ucFlags2 & 3));
    EXPECT_EQ(h.lCamY, c.lClip);
    EXPECT_EQ(h.ulDesign, 0x123456u);
    EXPECT_EQ(g_a_stRVMVertices[2].y, fBottom - 5);
    EXPECT_EQ(g_a_stRVMVertices[2].oow, 0.5f);
  }
}

TEST_F(Mirror, AFaceAcrossTheMirrorsNearPlaneIsClippedAndKeptForTheWindowClip) {
  stTestObject o;
  // Two vertices behind the car, two in front: the mirror keeps the part behind.
  o.v_stV = {{-C_rOne, 0, -4 * C_rOne}, {C_rOne, 0, -4 * C_rOne}, {C_rOne, 0, 4 * C_rOne}, {-C_rOne, 0, 4 * C_rOne}};
  for (int i = 0; i < 4; ++i) {
    fn_vPlace(i, 20.0f + 40.0f * (i == 1 || i == 2), g_stMirror.stWindow.fTop + 10, o.v_stV[i].z);
    g_a_lVertexCamX[i] = o.v_stV[i].x;
  }
  o.fn_vQuad(0, 1, 2, 3, {0, -C_rOne, 0}, C_ucShadeFlat, 0x00FF00, 0, C_ucFaceTwoSided);
  RVM_fn_vStoreObjectQuads(o.fn_p_stFinish(), nullptr, &m_stCamera);
  ASSERT_EQ(RVM_g_lNextVertexToStore, 9);
  EXPECT_EQ(g_a_stRVMVertices[0].lCamZ, 4);
  EXPECT_EQ(g_a_stRVMVertices[0].lCamY, 1);
  EXPECT_EQ(g_a_stRVMVertices[0].ulDesign, 0x00FF00u);
}

TEST_F(Mirror, DrawingClearsBothWindowsSplitsAtTheMiddleAndEmptiesTheStore) {
  g_ulRainFogColour = 0x405060;
  const float fTop = g_stMirror.stWindow.fTop;
  // One flat quad across the split line x = 46.
  stPolyVertex a_st[4] = {};
  const float a_fXY[4][2] = {{20, fTop + 4}, {70, fTop + 4}, {70, fTop + 30}, {20, fTop + 30}};
  for (int i = 0; i < 4; ++i) {
    a_st[i].x = a_fXY[i][0];
    a_st[i].y = a_fXY[i][1];
    a_st[i].oow = 1.0f;
  }
  a_st[0].ulDesign = 0xFF0000;
  RVM_fn_vStorePolygon(a_st, 4, C_ucShadeFlat, 0);
  const stScreenWindow stBefore = g_stScreenWindow;
  BRD_fn_vTraceClear();
  RVM_fn_vDrawStoredPolygons();
  EXPECT_EQ(RVM_g_lNextVertexToStore, 0);
  EXPECT_EQ(g_stScreenWindow.fLeft, stBefore.fLeft);
  EXPECT_EQ(g_stScreenWindow.fRight, stBefore.fRight);
  EXPECT_EQ(g_stScreenWindow.fTop, stBefore.fTop);
  EXPECT_EQ(g_stScreenWindow.fBottom, stBefore.fBottom);
  // Left window cleared, right window cleared, whole screen back, before any triangle.
  std::vector<BRD_stTraceEntry> v_st = TST_fn_v_stTrace();
  std::vector<std::array<int64_t, 4>> v_aClips, v_aClears;
  size_t ulFirstTriangle = v_st.size(), ulLastClip = 0;
  for (size_t i = 0; i < v_st.size(); ++i) {
    const BRD_stTraceEntry &e = v_st[i];
    if (std::strcmp(e.szCall, "grClipWindow") == 0)
      v_aClips.push_back({e.a_llArgs[0], e.a_llArgs[1], e.a_llArgs[2], e.a_llArgs[3]}), ulLastClip = i;
    if (std::strcmp(e.szCall, "grBufferClear") == 0)
      v_aClears.push_back({e.a_llArgs[0], e.a_llArgs[1], e.a_llArgs[2], 0});
    if (std::strcmp(e.szCall, "grDrawTriangle") == 0) ulFirstTriangle = std::min(ulFirstTriangle, i);
  }
  const std::vector<std::array<int64_t, 4>> v_aWantClips = {{0, 356, 46, 392}, {594, 356, 640, 392}, {0, 0, 640, 480}};
  EXPECT_EQ(v_aClips, v_aWantClips);
  const std::vector<std::array<int64_t, 4>> v_aWantClears = {{0x405060, 0, 0xFFFF, 0}, {0x405060, 0, 0xFFFF, 0}};
  EXPECT_EQ(v_aClears, v_aWantClears);
  EXPECT_LT(ulLastClip, ulFirstTriangle);
  // Two triangles left of the split (x 20..46), two right of it shifted by W - 92 (x 594..618).
  const std::vector<std::vector<stXY>> v_v = TST_fn_v_v_stTriangles();
  ASSERT_EQ(v_v.size(), 4u);
  int iLeft = 0, iRight = 0;
  for (const std::vector<stXY> &t : v_v) {
    float fMin = 1e9f, fMax = -1e9f;
    for (const stXY &p : t) fMin = std::min(fMin, p.x), fMax = std::max(fMax, p.x);
    if (fMax <= 46.0f) {
      ++iLeft;
      EXPECT_GE(fMin, 20.0f);
    } else {
      ++iRight;
      EXPECT_GE(fMin, 594.0f);
      EXPECT_LE(fMax, 70.0f + 548.0f);
    }
  }
  EXPECT_EQ(iLeft, 2);
  EXPECT_EQ(iRight, 2);
}

TEST_F(Mirror, SplittingAPolygonKeepsEachSideAndInterpolatesTheCut) {
  stPolyVertex a_stIn[3] = {};
  a_stIn[0].x = 36, a_stIn[0].y = 10, a_stIn[0].oow = 1.0f, a_stIn[0].lIntensity = 0;
  a_stIn[1].x = 56, a_stIn[1].y = 10, a_stIn[1].oow = 0.5f, a_stIn[1].lIntensity = 100;
  a_stIn[2].x = 36, a_stIn[2].y = 30, a_stIn[2].oow = 1.0f, a_stIn[2].lIntensity = 0;
  stPolyVertex a_stOut[C_lNbClipScratch];
  // Left: the two left corners and two cut points on x = 46.
  ASSERT_EQ(RVM_fn_lSplitLeftMirror(a_stIn, 3, a_stOut), 4);
  int iOnLine = 0;
  for (int i = 0; i < 4; ++i) {
    EXPECT_LE(a_stOut[i].x, 46.0f);
    if (a_stOut[i].x == 46.0f && a_stOut[i].y == 10.0f) {
      ++iOnLine;
      EXPECT_FLOAT_EQ(a_stOut[i].oow, 0.75f);
      EXPECT_EQ(a_stOut[i].lIntensity, 50);
    }
  }
  EXPECT_EQ(iOnLine, 1);
  // Right: one corner and the two cut points, shifted onto the right window.
  ASSERT_EQ(RVM_fn_lSplitRightMirror(a_stIn, 3, a_stOut), 3);
  for (int i = 0; i < 3; ++i) EXPECT_GE(a_stOut[i].x, 46.0f + g_stMirror.fShift);
  // A polygon wholly on one side gives nothing on the other.
  for (stPolyVertex &v : a_stIn) v.x -= 30;
  EXPECT_EQ(RVM_fn_lSplitRightMirror(a_stIn, 3, a_stOut), 0);
  EXPECT_EQ(RVM_fn_lSplitLeftMirror(a_stIn, 3, a_stOut), 3);
}

TEST_F(Mirror, APaletteMarkerSelectsItsPaletteForTheFollowingPolygons) {
  uint8_t a_ucPalette[768] = {};
  g_lNextPaletteToLoad = 0;
  const int32_t lFirst = fn_lAllocPaletteSlot(a_ucPalette, "test");
  const int32_t lSecond = fn_lAllocPaletteSlot(a_ucPalette, "test");
  fn_vSelectPalette(lFirst);
  RVM_fn_p_stStorePalette(lSecond);
  EXPECT_EQ(RVM_g_lNextVertexToStore, 1);
  RVM_fn_vDrawStoredPolygons();
  EXPECT_EQ(g_lCurrentPalette, lSecond);
  EXPECT_EQ(RVM_g_lNextVertexToStore, 0);
}

TEST_F(Mirror, AFullStoreStopsTheGame) {
  // A record that would not fit stops before it writes past the store.
  RVM_g_lNextVertexToStore = C_lNbVerticesToStore - 8;
  stPolyVertex a_st[3] = {};
  EXPECT_EXIT(RVM_fn_vStorePolygon(a_st, 3, C_ucShadeFlat, 0), fn_bFailed,
              "CORRUPTED  machines.pc.voodoo.z9glrvm : .RVM_g_lNextVertexToStore>=C_lNbVerticesToStore.");
  RVM_g_lNextVertexToStore = C_lNbVerticesToStore;
  EXPECT_EXIT(RVM_fn_p_stStorePalette(0), fn_bFailed, "CORRUPTED");
  EXPECT_EXIT(RVM_fn_vCheckVertexStore(), fn_bFailed, "CORRUPTED");
  // One slot short of full is still fine for a marker and for the check.
  RVM_g_lNextVertexToStore = C_lNbVerticesToStore - 1;
  RVM_fn_p_stStorePalette(0);
  EXPECT_EQ(RVM_g_lNextVertexToStore, C_lNbVerticesToStore);
  RVM_fn_vResetVertexStore();
  RVM_fn_vCheckVertexStore();
  EXPECT_EQ(RVM_g_lNextVertexToStore, 0);
}

} // namespace
