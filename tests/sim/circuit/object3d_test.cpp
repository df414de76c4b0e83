// The newer object layout: texture binding of its faces, the raw texture switch, empty objects.
#include "circuit_fixture.h"
#include "core/ksbf.h"
#include "sim/object3d.h"
#include "tools/writers/circuit_writer.h"

namespace {

// A project "OBJTEX": rectangle 0 patterned (0..63), rectangle 1 one plain colour (64..127).
stWrtTextureProject fn_stObjectProject() {
  stWrtTextureProject stP = WRT_fn_stMakeCircuitProject("OBJTEX", 1);
  stWrtTexturePage &stPage = stP.a_stPages[0];
  for (int y = 0; y < 64; ++y)
    for (int x = 64; x < 128; ++x) WRT_fn_vSetTexel8(stPage, x, y, 7);
  stWrtTextureRect stR;
  stR.ulX0 = 64, stR.ulY0 = 0, stR.ulX1 = 127, stR.ulY1 = 63;
  stPage.a_stRects.push_back(stR);
  return stP;
}

stWrtFace fn_stTexturedTriangle(int16_t wTexture, uint8_t ucU0) {
  stWrtFace stF;
  stF.stNormal = {0, 0, C_rOne};
  stF.a_wVertex[0] = 0, stF.a_wVertex[1] = 1, stF.a_wVertex[2] = 2;
  stF.ucRender = C_ucFaceTextured;
  stF.wTexture = wTexture;
  const uint8_t a_ucUV[6] = {ucU0, 0, static_cast<uint8_t>(ucU0 + 10), 0, ucU0, 10};
  std::memcpy(stF.a_ucUV, a_ucUV, 6);
  return stF;
}

} // namespace

TEST_F(CircuitFileTest, NewerLayoutBindsFaceTextures) {
  stWrtObject stObj;
  stObj.a_stVertices = {{0, 0, 0}, {C_rOne, 0, 0}, {0, C_rOne, 0}};
  stObj.a_stNormals.assign(3, {0, 0, C_rOne});
  stObj.a_stTriangles = {fn_stTexturedTriangle(-1, 3), fn_stTexturedTriangle(0, 5), fn_stTexturedTriangle(0, 70),
                         fn_stTexturedTriangle(0, 200)};
  stObj.a_ucDesI = {1, 2, 3};
  stObj.bPrism = true;
  stObj.stPrism = {C_rOne, 2 * C_rOne, 3 * C_rOne, 4 * C_rOne, {5, 6, 7}};
  stWrtObject stEmpty;
  {
    stKSBFFile stFile;
    ASSERT_TRUE(KSBF_fn_bCreateFormat("Obj.TR6", KSBF_eFormatCircuit, 1, &stFile));
    WRT_fn_vWriteTextureProject(&stFile, fn_stObjectProject());
    WRT_fn_vWriteObject(&stFile, stObj);
    WRT_fn_vWriteObject(&stFile, stObj);
    WRT_fn_vWriteObject(&stFile, stEmpty);
    KSBF_fn_vClose(&stFile);
  }
  stKSBFFile stFile;
  ASSERT_EQ(KSBF_fn_lOpenFormat("Obj.TR6", KSBF_eFormatCircuit, &stFile), 0);
  int32_t lPalette = 0;
  const int32_t lProject = Lis_Projet_Texture(0, &lPalette, 0, &stFile);
  std::strcpy(g_szCurrentTextureProject, "OBJTEX");
  stObjet stRead{}, stRaw{}, stNone{};
  // The objects live in the race block, as the circuit's do.
  MEM_fn_vSelectBlock(C_ucGameBlockRace, &m_stRaceBlock);
  fn_vReadBinaryObject(&stRead, &stFile);
  g_ucRawTextureSwitch = 1;
  fn_vReadBinaryObject(&stRaw, &stFile);
  g_ucRawTextureSwitch = 0;
  fn_vReadBinaryObject(&stNone, &stFile);
  MEM_fn_vSelectDynamic();
  KSBF_fn_vClose(&stFile);

  ASSERT_EQ(stRead.Nb_Triangles, 4);
  // -1: texture index 0, coordinates kept.
  ASSERT_NE(stRead.P_Triangle[0].Des_T.T_Des, nullptr);
  EXPECT_EQ(stRead.P_Triangle[0].Des_T.T_Des->wTexture, 0);
  EXPECT_EQ(stRead.P_Triangle[0].Des_T.T_Des->a_fUV[1][0], 13.0f);
  // Inside the patterned rectangle: its texture.
  ASSERT_NE(stRead.P_Triangle[1].Des_T.T_Des, nullptr);
  EXPECT_EQ(stRead.P_Triangle[1].Des_T.T_Des->wTexture, g_ax_stTextureProjects[lProject].lFirstTexture);
  EXPECT_EQ(stRead.P_Triangle[1].ucRenderFlags, C_ucFaceTextured);
  // Inside the plain rectangle: a Gouraud face of its colour, no descriptor.
  EXPECT_EQ(stRead.P_Triangle[2].ucRenderFlags, C_ucFaceGouraud);
  EXPECT_EQ(stRead.P_Triangle[2].Des_T.T_Des, nullptr);
  // In no rectangle: a flat face of colour 0.
  EXPECT_EQ(stRead.P_Triangle[3].ucRenderFlags, C_ucFaceFlat);
  EXPECT_EQ(stRead.P_Triangle[3].Des_T.ulColour, 0u);
  EXPECT_EQ(stRead.P_Triangle[3].Des_T.T_Des, nullptr);
  // Raw switch: numbers as read, no lookup even for -1.
  EXPECT_EQ(stRaw.P_Triangle[0].Des_T.T_Des->wTexture, -1);
  EXPECT_EQ(stRaw.P_Triangle[3].Des_T.T_Des->wTexture, 0);
  EXPECT_EQ(stRaw.P_Triangle[3].Des_T.T_Des->a_fUV[0][0], 200.0f);
  // The rest of the record and the at-rest state.
  ASSERT_NE(stRead.Liste_Des_I, nullptr);
  EXPECT_EQ(stRead.Liste_Des_I[2], 3);
  ASSERT_NE(stRead.Englobant, nullptr);
  EXPECT_EQ(stRead.Englobant->stCentre.z, 7);
  EXPECT_EQ(stRead.Matrice.a_stRow[1].y, C_rOne);
  EXPECT_EQ(stRead.Resistance, 0);
  // An object without vertices has null arrays and raises nothing.
  EXPECT_EQ(stNone.Nb_Sommets, 0);
  EXPECT_EQ(stNone.P_Sommet, nullptr);
  EXPECT_EQ(stNone.P_Normale, nullptr);
  EXPECT_EQ(stNone.Englobant, nullptr);
}
