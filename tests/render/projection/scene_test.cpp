// Whole scenes drawn headless through the transform, lighting and polygon drawing, each
// compared with a reference PNG kept beside the tests (the actual frame is written to the
// test's folder).
#include "draw_fixture.h"

#include <cmath>
#include <filesystem>

#include "render/lighting.h"
#include "render/palette.h"
#include "tests/support/png_frame.h"

namespace {

const std::string C_szReferences = std::string(ZARN_SOURCE_DIR) + "/tests/render/references/";

class Scenes : public DrawTest {
protected:
  std::string m_szFolder;
  void SetUp() override {
    DrawTest::SetUp();
    m_szFolder = TST_fn_szTestFolder("zarn_scene_");
    std::filesystem::create_directories(m_szFolder);
    grBufferClear(0x000000, 0, 0xFFFF);
  }
};

// An 8 x 8 RGB565 texture of four coloured quarters with a light border.
int32_t fn_lCubeTexture() {
  std::vector<uint8_t> a_uc(8 * 8 * 2);
  const uint16_t a_uwQuarter[4] = {0xF800, 0x07E0, 0x001F, 0xFFE0};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool bBorder = x == 0 || y == 0 || x == 7 || y == 7;
      const uint16_t uw = bBorder ? 0xFFFF : a_uwQuarter[(y / 4) * 2 + x / 4];
      a_uc[2 * (y * 8 + x)] = (uint8_t)uw;
      a_uc[2 * (y * 8 + x) + 1] = (uint8_t)(uw >> 8);
    }
  return fn_lDownloadTexture(0, 0, 8, 8, 0, 8, 8, GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, 0, 0,
                             a_uc.data());
}

TEST_F(Scenes, TexturedGouraudLitCube) {
  const int32_t lTexture = fn_lCubeTexture();
  stTestObject o;
  // Corners of a cube of side 2; vertex normals along the corner directions.
  for (int i = 0; i < 8; ++i) {
    const int32_t x = (i & 1) ? 1 : -1, y = (i & 2) ? 1 : -1, z = (i & 4) ? 1 : -1;
    o.v_stV.push_back({x * C_rOne, y * C_rOne, z * C_rOne});
    o.v_stN.push_back({x * 37837, y * 37837, z * 37837});
  }
  // Faces with outward normals.
  o.fn_vQuad(0, 1, 3, 2, {0, 0, -C_rOne}, C_ucShadeTexGouraud, 0, (int16_t)lTexture);
  o.fn_vQuad(4, 6, 7, 5, {0, 0, C_rOne}, C_ucShadeTexGouraud, 0, (int16_t)lTexture);
  o.fn_vQuad(0, 4, 5, 1, {0, -C_rOne, 0}, C_ucShadeTexGouraud, 0, (int16_t)lTexture);
  o.fn_vQuad(2, 3, 7, 6, {0, C_rOne, 0}, C_ucShadeTexGouraud, 0, (int16_t)lTexture);
  o.fn_vQuad(0, 2, 6, 4, {-C_rOne, 0, 0}, C_ucShadeTexGouraud, 0, (int16_t)lTexture);
  o.fn_vQuad(1, 5, 7, 3, {C_rOne, 0, 0}, C_ucShadeTexGouraud, 0, (int16_t)lTexture);
  stObjet *p = o.fn_p_stFinish(1);
  fn_vSetIdentityMatrix(&p->Matrice);
  fn_vRotateMatrixRowsAboutY(R(0.6), &p->Matrice);
  fn_vRotateMatrixRowsAboutX(R(0.45), &p->Matrice);
  p->Position = {0, 0, R(5)};
  g_lAmbientIntensity = 3000;
  const stVector stSun = {R(0.3), R(-0.8), R(0.5)};
  fn_vSetSunAndAmbient(3000, &stSun);
  stTransform stT;
  fn_vComputeObjectToCamera(&p->Matrice, &p->Position, &m_stCamera, &stT);
  fn_vTransformObject(p->Nb_Sommets, p->P_Sommet, stT, C_lTransformAll);
  fn_vComputeObjectIntensities(p, &m_stCamera);
  // Lit corners differ: the sun's side is brighter than the far side.
  EXPECT_NE(g_a_lVertexIntensity[0], g_a_lVertexIntensity[7]);
  BRD_fn_vTraceClear();
  fn_vDrawObjectQuads(p, g_a_lVertexIntensity, &m_stCamera);
  // Three faces are seen, each a fan of two triangles.
  EXPECT_EQ(BRD_fn_ulTraceCount("grDrawTriangle"), 6u);
  EXPECT_TRUE(TST_fn_xBackBufferMatches(C_szReferences + "lit_cube.png", m_szFolder + "/lit_cube_actual.png"));
}

TEST_F(Scenes, KeyedAlphaBlendedQuad) {
  // Background: a flat quadrilateral, then a keyed texture blended at alpha 128 over it.
  stTestObject stBack;
  stBack.v_stV = {{-R(3), -R(2), R(6)}, {R(3), -R(2), R(6)}, {R(3), R(2), R(6)}, {-R(3), R(2), R(6)}};
  stBack.fn_vQuad(0, 1, 2, 3, {0, 0, -C_rOne}, C_ucShadeFlat, 0x3060C0);
  stObjet *p_stBack = stBack.fn_p_stFinish();
  grDepthBufferMode(GR_DEPTHBUFFER_DISABLE);
  fn_vTransform(p_stBack);
  fn_vDrawObjectQuads(p_stBack, nullptr, &m_stCamera);

  std::vector<uint8_t> a_ucPalette(768, 0);
  auto fn_vEntry = [&](int i, uint32_t ul) {
    a_ucPalette[3 * i] = (uint8_t)(ul >> 16);
    a_ucPalette[3 * i + 1] = (uint8_t)(ul >> 8);
    a_ucPalette[3 * i + 2] = (uint8_t)ul;
  };
  fn_vEntry(1, 0xFFE000);
  fn_vEntry(2, 0xE02020);
  fn_vEntry(9, 0xFF00FF);
  fn_vSelectPalette(fn_lAllocPaletteSlot(a_ucPalette.data(), "test"));
  std::vector<uint8_t> a_ucTexels(64);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) a_ucTexels[y * 8 + x] = (x == y || x == 7 - y) ? 9 : ((x / 2 + y / 2) % 2 ? 1 : 2);
  const int32_t lTexture = fn_lDownloadTexture(0, 0, 8, 8, 0, 8, 8, GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1, GR_TEXFMT_P_8,
                                               C_ucTexChromaKey, 9u << 24 | 0xFF00FF, a_ucTexels.data());
  stTestObject stQuad;
  stQuad.v_stV = {{-R(1.5), -R(1), R(4)}, {R(1), -R(1.5), R(4)}, {R(1.5), R(1), R(4)}, {-R(1), R(1.5), R(4)}};
  stQuad.fn_vQuad(0, 1, 2, 3, {0, 0, -C_rOne}, C_ucShadeTexture, 0, (int16_t)lTexture);
  stObjet *p_stQuad = stQuad.fn_p_stFinish();
  fn_vTransform(p_stQuad);
  guColorCombineFunction(GR_COLORCOMBINE_DECAL_TEXTURE);
  grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_ZERO);
  g_fPolygonAlpha = 128.0f;
  g_p_fn_lDrawPolygon = fn_lDrawFaceAlphaPolygon;
  fn_vDrawObjectQuads(p_stQuad, nullptr, &m_stCamera);
  g_p_fn_lDrawPolygon = fn_lDrawPolygon;
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
  EXPECT_EQ(BRD_fn_ulTraceCount("grChromakeyMode"), 1u);
  EXPECT_TRUE(
      TST_fn_xBackBufferMatches(C_szReferences + "keyed_alpha_quad.png", m_szFolder + "/keyed_alpha_quad_actual.png"));
  // The key colour is dropped and never blended: the diagonal shows the background.
  BRD_fn_vFlush();
  const uint16_t *p_uw = BRD_fn_p_uwBuffer(BRD_eBufferBack);
  EXPECT_EQ(p_uw[240 * BRD_C_lWidth + 320], p_uw[240 * BRD_C_lWidth + 100]);
}

} // namespace
