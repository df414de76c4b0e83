// Lighting: the nine attenuation routines at stated points, lights into camera space,
// draw-time vertex intensities, and the baking of the ground objects' bytes with its
// shadow file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "draw_fixture.h"
#include "render/lighting.h"
#include "sim/circuit.h"
#include "tools/writers/shadow_writer.h"

namespace {

// A light at O with the world axes, prepared as the circuit reader does.
stLight fn_stLight(int32_t lKind, int32_t lFalloff, stVector stO, double dRange, int32_t lI, double dAngle = 0) {
  stLight st{};
  st.lKind = lKind;
  st.lFalloff = lFalloff;
  st.stPosition = stO;
  fn_vSetIdentityMatrix(&st.stOrientation);
  st.rRange = R(dRange);
  st.lValue = lI;
  // Radians in 16.16: atan(0.5) = 0.46365 becomes 30386.
  st.rConeAngle = (int32_t)std::lround(dAngle * 65536.0);
  // Runs once the fields above are filled, because the attenuation routine is chosen from lKind
  // and lFalloff and the inverse squared range comes from rRange.
  fn_vSetupLight(&st);
  // Gives stRepCam the world frame, so the light can be used in world space before any camera
  // transform.
  fn_vResetLightFrames(&st, 1);
  return st;
}

// Kind 0 is a tube, 1 a point, 2 a spot. For tube and point, with s = r^2 / R^2, falloff 0 is
// constant inside R, falloff 1 is 1 - 1.5 s + 0.5 s^2 and falloff 2 is 1 - s; at R itself the
// light gives 0. A spot at depth w and distance d from its axis starts from (w^2 tan^2 - d^2) /
// (R^2 tan^2), which falloff 1 multiplies by 1 - w / R and falloff 2 by 1 - w^2 / R^2. Results are
// rounded: 524.8 gives 525.
TEST(Lights, ContributionOfEveryKindAtStatedPoints) {
  const double dHalfTan = std::atan(0.5); // spot cone with tan = 0.5
  struct stCase {
    const char *szWhat;
    int32_t lKind, lFalloff;
    double dAngle;
    double a_dP[3];
    int32_t lExpect;
  } a_stCases[] = {
      // Point, R 10, I 1000: at r = 5, s = 0.25.
      {"point 0 at r 5", 1, 0, 0, {3, 4, 0}, 1000},
      {"point 1 at r 5", 1, 1, 0, {3, 4, 0}, 656}, // 1 - 0.375 + 0.03125
      {"point 2 at r 5", 1, 2, 0, {3, 4, 0}, 750},
      {"point 1 at the centre", 1, 1, 0, {0, 0, 0}, 1000},
      {"point 0 exactly at R", 1, 0, 0, {10, 0, 0}, 0},
      // Tube along z through O: distance 6 from the axis whatever z, s = 0.36.
      {"tube 0", 0, 0, 0, {6, 0, 123}, 1000},
      {"tube 1", 0, 1, 0, {6, 0, -40}, 525}, // 1 - 0.54 + 0.0648
      {"tube 2", 0, 2, 0, {0, -6, 7}, 640},
      {"tube beyond R", 0, 0, 0, {6, 8, 0}, 0},
      // Spot along z, R 10, cone tan 0.5: on the axis falloff 0 gives I w^2 / R^2.
      {"spot 0 on the axis", 2, 0, dHalfTan, {0, 0, 4}, 160},
      {"spot 1 on the axis", 2, 1, dHalfTan, {0, 0, 4}, 96},   // x (1 - 0.4)
      {"spot 2 on the axis", 2, 2, dHalfTan, {0, 0, 4}, 134},  // x (1 - 0.16) = 134.4
      {"spot 0 off the axis", 2, 0, dHalfTan, {2, 0, 8}, 480}, // (16 - 4) / 25
      {"spot 1 off the axis", 2, 1, dHalfTan, {2, 0, 8}, 96},
      {"spot 2 off the axis", 2, 2, dHalfTan, {0, 2, 8}, 173}, // 480 x 0.36 = 172.8
      {"spot behind its apex", 2, 0, dHalfTan, {0, 0, -1}, 0},
      {"spot at w = R", 2, 0, dHalfTan, {0, 0, 10}, 0},
      {"spot outside the cone", 2, 0, dHalfTan, {5, 0, 8}, 0},
  };
  for (const stCase &c : a_stCases) {
    const stLight st = fn_stLight(c.lKind, c.lFalloff, {0, 0, 0}, 10, 1000, c.dAngle);
    ASSERT_NE(st.p_fn_lAttenuate, nullptr) << c.szWhat;
    const stVector stP = {R(c.a_dP[0]), R(c.a_dP[1]), R(c.a_dP[2])};
    EXPECT_EQ(st.p_fn_lAttenuate(&st, &stP), c.lExpect) << c.szWhat;
  }
}

TEST(Lights, RoutineChoiceAndTheWalker) {
  // The order is kind by kind with the falloffs inside, which is what the index 3 * k + f below
  // relies on.
  const tdpfnAttenuate a_p_fn[9] = {fn_lAttenuateTube0,  fn_lAttenuateTube1,  fn_lAttenuateTube2,
                                    fn_lAttenuatePoint0, fn_lAttenuatePoint1, fn_lAttenuatePoint2,
                                    fn_lAttenuateSpot0,  fn_lAttenuateSpot1,  fn_lAttenuateSpot2};
  for (int32_t k = 0; k < 3; ++k)
    for (int32_t f = 0; f < 3; ++f) EXPECT_EQ(fn_stLight(k, f, {0, 0, 0}, 1, 1).p_fn_lAttenuate, a_p_fn[3 * k + f]);
  // A kind or falloff outside 0..2 leaves the routine null, so callers must test it before
  // calling.
  EXPECT_EQ(fn_stLight(3, 0, {0, 0, 0}, 1, 1).p_fn_lAttenuate, nullptr);
  EXPECT_EQ(fn_stLight(1, 3, {0, 0, 0}, 1, 1).p_fn_lAttenuate, nullptr);
  EXPECT_EQ(fn_stLight(-1, 0, {0, 0, 0}, 1, 1).p_fn_lAttenuate, nullptr);
  // A list: two point lights add up, the light without a routine is skipped.
  stLight a_st[3] = {fn_stLight(1, 0, {0, 0, 0}, 10, 100), fn_stLight(7, 0, {0, 0, 0}, 10, 5000),
                     fn_stLight(1, 2, {R(4), 0, 0}, 8, 1000)};
  // Starts at 1 rather than 0 to show that the walker adds to the sum it is given.
  int32_t lAcc = 1;
  const stVector stP = {0, 0, 0};
  fn_vApplyLightList(a_st, 3, &stP, &lAcc);
  // The first light is at distance 0 and gives its full 100. The third is 4 away with range 8, so
  // s = 0.25 and it gives 1000 x 0.75 = 750. The 5000 of kind 7 must not appear.
  EXPECT_EQ(lAcc, 1 + 100 + 750);
  // The range is squared in its 16.16 form, not in whole units, so it matches squared fixed-point
  // distances.
  EXPECT_DOUBLE_EQ(a_st[2].dInvRangeSq, 1.0 / (double(R(8)) * R(8)));
}

// Four lights at different x stand for the four cases: global, in the camera's sector, in a sector
// visible from it, and in a sector not on its list.
TEST(Lights, LightsTurnIntoCameraSpaceForTheVisibleSectors) {
  stLight stGlobal = fn_stLight(1, 0, {R(12), R(3), R(4)}, 1, 1);
  stLight stOwn = fn_stLight(1, 0, {R(10), 0, 0}, 1, 1);
  stLight stSeen = fn_stLight(1, 0, {R(11), 0, 0}, 1, 1);
  stLight stHidden = fn_stLight(1, 0, {R(13), 0, 0}, 1, 1);
  stSecteur a_stS[3] = {};
  // Sector 0 lists sector 1 and not sector 2, which makes stHidden the light that must stay
  // untouched.
  stSecteur *a_p_stVisible[1] = {&a_stS[1]};
  a_stS[0].Lumieres = &stOwn;
  a_stS[0].Nb_Lumieres = 1;
  a_stS[0].Nb_Visibles = 1;
  a_stS[0].Visibles = a_p_stVisible;
  a_stS[1].Lumieres = &stSeen;
  a_stS[1].Nb_Lumieres = 1;
  a_stS[2].Lumieres = &stHidden;
  a_stS[2].Nb_Lumieres = 1;
  // These globals outlive the test and would be left pointing at a local light, so they are put
  // back at the end.
  stLight *p_stSavedGlobal = g_p_stGlobalLights;
  const int32_t lSavedNb = g_lNbGlobalLights;
  g_p_stGlobalLights = &stGlobal;
  g_lNbGlobalLights = 1;
  // Camera at (10, 0, 0) with rows (0, 1, 0), (0, 0, 1), (1, 0, 0).
  stTransform stCam{};
  stCam.stPosition = {R(10), 0, 0};
  stCam.stOrientation.a_stRow[0] = {0, C_rOne, 0};
  stCam.stOrientation.a_stRow[1] = {0, 0, C_rOne};
  stCam.stOrientation.a_stRow[2] = {C_rOne, 0, 0};
  fn_vTransformLightsToCamera(&stCam, &a_stS[0]);
  // The offset from the camera is (12, 3, 4) - (10, 0, 0) = (2, 3, 4). Row 0 picks out its y, row
  // 1 its z and row 2 its x, giving (3, 4, 2).
  EXPECT_EQ(stGlobal.stRepCam.stPosition.x, R(3));
  EXPECT_EQ(stGlobal.stRepCam.stPosition.y, R(4));
  EXPECT_EQ(stGlobal.stRepCam.stPosition.z, R(2));
  // Axis j in camera space: component k = row k . axis j.
  EXPECT_EQ(stGlobal.stRepCam.stOrientation.a_stRow[0].z, C_rOne);
  // The light's y axis (0, 1, 0) matches camera row 0 alone, so it turns into (1, 0, 0).
  EXPECT_EQ(stGlobal.stRepCam.stOrientation.a_stRow[1].x, C_rOne);
  EXPECT_EQ(stGlobal.stRepCam.stOrientation.a_stRow[2].y, C_rOne);
  // This light stands at the camera's own position, so its depth is 0; the one in the visible
  // sector is one unit further along x, which is the viewing axis.
  EXPECT_EQ(stOwn.stRepCam.stPosition.z, 0);
  EXPECT_EQ(stSeen.stRepCam.stPosition.z, R(1));
  EXPECT_EQ(stHidden.stRepCam.stPosition.x, R(13)); // not visible: still its world frame
  g_p_stGlobalLights = p_stSavedGlobal;
  g_lNbGlobalLights = lSavedNb;
}

class VertexLighting : public ::testing::Test {
protected:
  void SetUp() override {
    g_lAmbientIntensity = 800;
    // The vector is the way the light travels, here straight down, so a normal pointing up faces
    // the sun.
    g_stSunDirection = {0, 0, -C_rOne};
    g_lConstantIntensity = 4096;
    m_stCam = TST_fn_stIdentityCamera();
    m_stCam.stOrientation.a_stRow[2] = {0, 0, -C_rOne}; // looking down
  }
  stTransform m_stCam;
};

// A diffuse vertex gets its facing in 16.16 shifted right by 3, plus the ambient, all shifted
// right by 4: facing the sun, (8192 + 800) >> 4 = 562. A normal turned away adds nothing rather
// than subtracting, leaving 50. The reflective kind peaks at 5000 instead of 8192, giving 362.
// Results are held to 0..1023: with ambient 30000 the sum gives 2387 and is cut to 1023.
TEST_F(VertexLighting, SunAndAmbientPerVertex) {
  struct stCase {
    const char *szWhat;
    uint8_t ucKind;
    stVector stNormal;
    int32_t lAmbient;
    int32_t lExpect;
  } a_stCases[] = {
      {"diffuse, facing the sun", 1, {0, 0, C_rOne}, 800, (8192 + 800) >> 4},
      {"diffuse, facing away", 1, {0, 0, -C_rOne}, 800, 800 >> 4},
      {"diffuse, side on", 1, {C_rOne, 0, 0}, 800, 800 >> 4},
      {"diffuse, half facing", 1, {0, 46341, 46341}, 800, ((46341 >> 3) + 800) >> 4},
      {"reflective, mirror of the view meets the sun", 4, {0, 0, C_rOne}, 800, (5000 + 800) >> 4},
      {"reflective, side on", 4, {C_rOne, 0, 0}, 800, 800 >> 4},
      {"clamped high", 1, {0, 0, C_rOne}, 30000, 1023},
      {"clamped low", 1, {0, 0, -C_rOne}, -500, 0},
  };
  for (const stCase &c : a_stCases) {
    g_lAmbientIntensity = c.lAmbient;
    stTestObject o;
    o.v_stV = {{0, 0, 0}};
    o.v_stN = {c.stNormal};
    stObjet *p = o.fn_p_stFinish(c.ucKind);
    fn_vComputeObjectIntensities(p, &m_stCam);
    EXPECT_EQ(g_a_lVertexIntensity[0], c.lExpect) << c.szWhat;
  }
}

// The matrix is a half turn about x, so the object's upward normal points down in the world and
// gets the ambient alone, 50. Without the turn the result would be 562.
TEST_F(VertexLighting, ObjectMatrixTurnsTheSunIntoObjectSpace) {
  stTestObject o;
  o.v_stV = {{0, 0, 0}};
  o.v_stN = {{0, 0, C_rOne}};
  // Set before fn_p_stFinish, which keeps a matrix whose first row is not zero.
  o.o.Matrice.a_stRow[0] = {C_rOne, 0, 0};
  o.o.Matrice.a_stRow[1] = {0, -C_rOne, 0};
  o.o.Matrice.a_stRow[2] = {0, 0, -C_rOne};
  stObjet *p = o.fn_p_stFinish(1);
  fn_vComputeObjectIntensities(p, &m_stCam);
  EXPECT_EQ(g_a_lVertexIntensity[0], 800 >> 4);
}

TEST_F(VertexLighting, BakedConstantAndUnlitObjects) {
  stTestObject o;
  o.v_stV = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  o.v_stN = {{0, 0, C_rOne}, {0, 0, C_rOne}, {0, 0, C_rOne}};
  // One byte per vertex, each multiplied by 8 when the object is lit: 10 gives 80. The 0..1023
  // limit of computed intensities is not applied here.
  o.v_ucBaked = {255, 0, 10};
  stObjet *p = o.fn_p_stFinish(1);
  fn_vComputeObjectIntensities(p, &m_stCam);
  // Baked bytes ignore the sun; 255 gives 2040, which the drawers clamp at lookup.
  EXPECT_EQ(g_a_lVertexIntensity[0], 2040);
  EXPECT_EQ(g_a_lVertexIntensity[1], 0);
  EXPECT_EQ(g_a_lVertexIntensity[2], 80);
  // Kind 5 keeps what the previous object left.
  p->Liste_Des_I = nullptr;
  p->Type = 5;
  fn_vComputeObjectIntensities(p, &m_stCam);
  EXPECT_EQ(g_a_lVertexIntensity[0], 2040);
  // Kind 2 with both constant-lighting words set: 4096 >> 4.
  p->Type = 2;
  // Both words must be non-zero for the constant intensity. With the second one cleared below,
  // kind 2 is lit by reflection again and gives 362.
  p->a_lDrawWords[0] = 1;
  p->a_lDrawWords[1] = 1;
  fn_vComputeObjectIntensities(p, &m_stCam);
  EXPECT_EQ(g_a_lVertexIntensity[1], 256);
  p->a_lDrawWords[1] = 0;
  fn_vComputeObjectIntensities(p, &m_stCam);
  EXPECT_EQ(g_a_lVertexIntensity[1], (5000 + 800) >> 4);
}

// The sizes sit just below, on and just above one and two batches of 520, where a slip at a batch
// border would lose or shift a vertex.
TEST_F(VertexLighting, BatchesOf520KeepEveryVertex) {
  for (int32_t lNb : {1, 2, 519, 520, 521, 1041, 1042}) {
    stTestObject o;
    o.v_stV.assign(lNb, {0, 0, 0});
    o.v_stN.assign(lNb, {0, 0, C_rOne});
    // Every 520th vertex and the last face away from the sun.
    for (int32_t i = 0; i < lNb; i += 520) o.v_stN[i] = {0, 0, -C_rOne};
    // With 521 vertices the last one is also the first of the second batch, a batch of one.
    o.v_stN[lNb - 1] = {0, 0, -C_rOne};
    stObjet *p = o.fn_p_stFinish(1);
    fn_vComputeObjectIntensities(p, &m_stCam);
    for (int32_t i = 0; i < lNb; ++i) {
      const bool bAway = i % 520 == 0 || i == lNb - 1;
      // Away from the sun the ambient alone gives 800 >> 4 = 50; facing it, (8192 + 800) >> 4 =
      // 562.
      ASSERT_EQ(g_a_lVertexIntensity[i], bAway ? 50 : 562) << lNb << " vertex " << i;
    }
  }
}

// ---- baking ----

// Sector 0: a 10 x 10 ground quadrilateral at height 0 (counter-clockwise from above,
// normals up) with a point light at its corner (10, 0). Sector 1, seen from sector 0: a
// roof at height 5 over x -1..4, facing down, clockwise from above.
class Baking : public ::testing::Test {
protected:
  static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  stTestObject m_stGround, m_stRoof;
  stSecteur m_a_stS[2] = {};
  // Sight goes one way: sector 0 lists sector 1, while sector 1 lists nothing.
  stSecteur *m_a_p_stVisible[1] = {&m_a_stS[1]};
  stLight m_stLight{};
  std::string m_szFolder;

  void SetUp() override {
    // The base bytes of a vertex in shadow and of one in the sun; light contributions are added on
    // top.
    g_lShadowIntensity = 30;
    g_lLitIntensity = 70;
    const stVector stUp = {0, 0, C_rOne}, stDown = {0, 0, -C_rOne};
    m_stGround.v_stV = {{0, 0, 0}, {R(10), 0, 0}, {R(10), R(10), 0}, {0, R(10), 0}};
    m_stGround.v_stN.assign(4, stUp);
    m_stGround.v_ucBaked.assign(4, 0);
    // The last argument sets bit 0 of ucFlags2, the bit a face needs to cast a shadow.
    m_stGround.fn_vQuad(0, 1, 2, 3, stUp, C_ucShadeGouraud, 0, 0, 1);
    // The roof reaches one unit past the ground at x = 0, y = 0 and y = 10, so ground corners 0
    // and 3 lie well inside its shadow and not on its edge. Corners 1 and 2 at x = 10 stay in the
    // open.
    m_stRoof.v_stV = {{-R(1), -R(1), R(5)}, {-R(1), R(11), R(5)}, {R(4), R(11), R(5)}, {R(4), -R(1), R(5)}};
    m_stRoof.v_stN.assign(4, stDown);
    m_stRoof.v_ucBaked.assign(4, 0);
    m_stRoof.fn_vQuad(0, 1, 2, 3, stDown, C_ucShadeGouraud, 0, 0, 1);
    m_a_stS[0].Route = m_stGround.fn_p_stFinish(1);
    m_a_stS[1].Route = m_stRoof.fn_p_stFinish(1);
    m_a_stS[0].Nb_Visibles = 1;
    m_a_stS[0].Visibles = m_a_p_stVisible;
    // With range 3 the light reaches ground corner 1, where it stands, and no other vertex, the
    // next nearest being over 7 units away.
    m_stLight = fn_stLight(1, 0, {R(10), 0, 0}, 3, 1280);
    m_a_stS[0].Lumieres = &m_stLight;
    m_a_stS[0].Nb_Lumieres = 1;
    Liste_Secteurs = m_a_stS;
    g_lNbSecteurs = 2;
    m_szFolder = TST_fn_szTestFolder("zarn_shadows_");
    // Clears what an earlier run may have left, so no old shadow file is picked up.
    std::filesystem::remove_all(m_szFolder);
    std::filesystem::create_directories(m_szFolder + "/Z9DataB/Circuits");
  }
  // The globals point into this fixture, which is destroyed after each test.
  void TearDown() override {
    Liste_Secteurs = nullptr;
    g_lNbSecteurs = 0;
  }
  // Four ground bytes come first, then four roof bytes, so index 4 in the expected lists is roof
  // corner 0.
  std::vector<int32_t> fn_v_lBytes() {
    std::vector<int32_t> v;
    for (uint8_t uc : m_stGround.v_ucBaked) v.push_back(uc);
    for (uint8_t uc : m_stRoof.v_ucBaked) v.push_back(uc);
    return v;
  }
};

TEST_F(Baking, SunShadowsAndLights) {
  const stVector stSun = {0, 0, -C_rOne};
  fn_vComputeShadows(m_a_stS, 2, &stSun);
  // Ground under the roof: shadow; in the open: lit; at the light +1280 >> 7 = 10; the
  // roof faces away from the sun.
  EXPECT_EQ(fn_v_lBytes(), (std::vector<int32_t>{30, 80, 70, 30, 30, 30, 30, 30}));
  // A light sum past 255 saturates.
  m_stLight = fn_stLight(1, 0, {R(10), 0, 0}, 3, 128 * 300);
  // The light now adds 38400 >> 7 = 300 to the 70 of the open ground; 370 is held at 255 instead
  // of wrapping round in the byte.
  fn_vComputeShadows(m_a_stS, 2, &stSun);
  EXPECT_EQ(m_stGround.v_ucBaked[1], 255);
  // A roof without the lighting bit casts no shadow.
  m_stRoof.v_stQ[0].ucFlags2 = 0;
  // Baking again replaces the earlier bytes: ground corner 0 goes from 30 to 70.
  fn_vComputeShadows(m_a_stS, 2, &stSun);
  EXPECT_EQ(m_stGround.v_ucBaked[0], 70);
}

TEST_F(Baking, WeldAveragesPointsOfOnePosition) {
  // Makes a roof corner share its exact position with a ground corner, so the weld has to work
  // across sectors.
  m_stRoof.v_stV[0] = m_stGround.v_stV[2];
  m_stGround.v_ucBaked = {1, 2, 30, 4};
  m_stRoof.v_ucBaked = {71, 6, 7, 8};
  fn_vWeldVertexIntensities(m_a_stS, 2);
  // The shared point gets (30 + 71) / 2 = 50, rounded down, in both sectors. Points alone at their
  // position keep their byte.
  EXPECT_EQ(fn_v_lBytes(), (std::vector<int32_t>{1, 2, 50, 4, 50, 6, 7, 8}));
}

TEST_F(Baking, ThirtyOnePointsAtOnePositionAreFatal) {
  stTestObject stMany;
  stMany.v_stV.assign(31, {R(3), R(3), 0});
  stMany.v_ucBaked.assign(31, 9);
  m_a_stS[1].Route = stMany.fn_p_stFinish(1);
  // The exit happens in a child process, so this test goes on afterwards with its data unchanged.
  EXPECT_EXIT(fn_vWeldVertexIntensities(m_a_stS, 2), ::testing::ExitedWithCode(1), "More than 30 points");
  stMany.v_stV.resize(30);
  stMany.v_ucBaked.resize(30);
  // Needed after the resize, since the object still holds the old count of 31. Thirty points is
  // the largest group accepted, and the average of equal bytes is that byte.
  m_a_stS[1].Route = stMany.fn_p_stFinish(1);
  fn_vWeldVertexIntensities(m_a_stS, 2);
  EXPECT_EQ(stMany.v_ucBaked[29], 9);
}

TEST_F(Baking, ShadowFileRoundTripAndMismatches) {
  const std::string szPath = m_szFolder + "/Z9DataB/Circuits/Test.SHD";
  m_stGround.v_ucBaked = {11, 12, 13, 14};
  m_stRoof.v_ucBaked = {15, 16, 17, 18};
  fn_vSaveShadows(szPath.c_str(), m_a_stS, 2);
  std::ifstream xIn(szPath);
  std::string szFirst, szSecond, szThird;
  std::getline(xIn, szFirst);
  std::getline(xIn, szSecond);
  std::getline(xIn, szThird);
  EXPECT_EQ(szFirst, "Nombre de secteurs: 2");
  EXPECT_EQ(szSecond, "Nombre de sommets: 4");
  // A vertex line holds the position in raw fixed-point units, then the byte after two spaces.
  EXPECT_EQ(szThird, "0 0 0  11");
  // Wiped so that the values expected below can come from the file alone.
  m_stGround.v_ucBaked.assign(4, 0);
  m_stRoof.v_ucBaked.assign(4, 0);
  FILE *p_x = std::fopen(szPath.c_str(), "r");
  // The reader is given no sectors: it fills the circuit set in Liste_Secteurs by SetUp. The
  // caller opens and closes the file.
  EXPECT_TRUE(fn_vReadShadows(p_x));
  std::fclose(p_x);
  EXPECT_EQ(fn_v_lBytes(), (std::vector<int32_t>{11, 12, 13, 14, 15, 16, 17, 18}));
  // Files that do not match the loaded circuit, written by the shadow writer.
  auto fn_v_v_stFile = [&] {
    // Builds a fresh matching file for each case, with ground bytes 20 to 23 and roof bytes 30 to
    // 33, so one case's damage does not carry into the next.
    std::vector<std::vector<stWrtShadowVertex>> v_v(2);
    for (int i = 0; i < 4; ++i) v_v[0].push_back({m_stGround.v_stV[i], 20 + i});
    for (int i = 0; i < 4; ++i) v_v[1].push_back({m_stRoof.v_stV[i], 30 + i});
    return v_v;
  };
  struct stCase {
    const char *szWhat;
    // The lambdas in the table capture nothing, which is what lets them convert to a plain
    // function pointer.
    void (*p_fnBreak)(std::vector<std::vector<stWrtShadowVertex>> &);
    bool bAccepted;
  } a_stCases[] = {
      {"matching", [](std::vector<std::vector<stWrtShadowVertex>> &) {}, true},
      {"a vertex moved by one unit", [](std::vector<std::vector<stWrtShadowVertex>> &v) { v[1][2].stPosition.x++; },
       false},
      {"a sector missing", [](std::vector<std::vector<stWrtShadowVertex>> &v) { v.pop_back(); }, false},
      {"a vertex missing", [](std::vector<std::vector<stWrtShadowVertex>> &v) { v[0].pop_back(); }, false},
      {"a byte past 255", [](std::vector<std::vector<stWrtShadowVertex>> &v) { v[0][1].lByte = 256; }, false},
  };
  for (const stCase &c : a_stCases) {
    auto v_v = fn_v_v_stFile();
    c.p_fnBreak(v_v);
    ASSERT_TRUE(WRT_fn_bWriteShadowFile(szPath, v_v));
    // A value that occurs in none of the files, so 5 afterwards means nothing was written. The
    // moved vertex is in sector 1 while the byte checked is in sector 0, so the whole file has to
    // be checked before the first byte is stored.
    m_stGround.v_ucBaked.assign(4, 5);
    FILE *p_xFile = std::fopen(szPath.c_str(), "r");
    EXPECT_EQ(fn_vReadShadows(p_xFile), c.bAccepted) << c.szWhat;
    std::fclose(p_xFile);
    // A rejected file changes no byte.
    EXPECT_EQ(m_stGround.v_ucBaked[0], c.bAccepted ? 20 : 5) << c.szWhat;
  }
}

TEST_F(Baking, LoadOrComputeRecomputesAndRewritesAMismatchingFile) {
  const std::string szSaved = std::filesystem::current_path().string();
  // The loader looks for Z9DataB/Circuits below the current folder, so the test moves into its
  // own.
  ASSERT_EQ(chdir(m_szFolder.c_str()), 0);
  // The loader takes the sun from this global, unlike fn_vComputeShadows, which gets it as an
  // argument.
  g_stSunDirection = {0, 0, -C_rOne};
  auto v_v = std::vector<std::vector<stWrtShadowVertex>>(2);
  // Sector 0 matches and carries 99, a byte the baking does not give here; a 99 in the result
  // would show that part of the bad file was used.
  for (int i = 0; i < 4; ++i) v_v[0].push_back({m_stGround.v_stV[i], 99});
  v_v[1].push_back({{1, 2, 3}, 99}); // wrong
  ASSERT_TRUE(WRT_fn_bWriteShadowFile("Z9DataB/Circuits/Test.SHD", v_v));
  fn_vLoadOrComputeShadows("Test.SHD");
  EXPECT_EQ(fn_v_lBytes(), (std::vector<int32_t>{30, 80, 70, 30, 30, 30, 30, 30}));
  // The rewritten file now matches and is taken as it stands.
  m_stGround.v_ucBaked.assign(4, 0);
  // With the light off, computing again would give 70 at corner 1. The 80 expected below can
  // therefore only come from the rewritten file.
  m_stLight.lValue = 0;
  fn_vLoadOrComputeShadows("Test.SHD");
  EXPECT_EQ(m_stGround.v_ucBaked[1], 80);
  // The current folder belongs to the whole process, so later tests need it back.
  ASSERT_EQ(chdir(szSaved.c_str()), 0);
}

TEST_F(Baking, UnwritableShadowFileIsFatal) {
  // Opening a file for writing does not create its missing parent folders, so the save fails and
  // ends the process with code 1.
  EXPECT_EXIT(fn_vSaveShadows((m_szFolder + "/missing/folder/x.SHD").c_str(), m_a_stS, 2), ::testing::ExitedWithCode(1),
              "Unable to save shadows");
}

} // namespace
