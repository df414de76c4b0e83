// The scene pass of one view: which sectors, objects, decor pieces and detached parts are
// drawn, in which order, and the point-in-view-sectors test. Every object is one flat quad
// of a colour of its own, so the board's constant-colour calls tell the draw order.
#include "draw_fixture.h"

#include <cmath>
#include <memory>
#include <string>

#include "race/race_pending.h"
#include "render/scene.h"
#include "render/view_distance.h"
#include "sim/circuit.h"
#include "sim/damage.h"
#include "sim/movable.h"

namespace {

// A unit square facing the camera, two-sided, at a world position.
struct stSquare {
  stTestObject t;
  stSquare(uint32_t ulColour, stVector stPosition, uint8_t ucKind) {
    t.v_stV = {{-C_rOne, -C_rOne, 0}, {C_rOne, -C_rOne, 0}, {C_rOne, C_rOne, 0}, {-C_rOne, C_rOne, 0}};
    t.fn_vQuad(0, 1, 2, 3, {0, 0, -C_rOne}, C_ucShadeFlat, ulColour, 0, C_ucFaceTwoSided);
    stObjet *p = t.fn_p_stFinish(ucKind);
    p->Position = stPosition;
    p->Rayon = 2 * C_rOne;
  }
};

class ScenePass : public DrawTest {
protected:
  std::vector<std::unique_ptr<stSquare>> m_v_p_stShapes;
  std::vector<stObjet> m_v_stMovable;
  std::vector<stContact> m_v_stContacts;
  stSecteur m_a_stSector[3] = {};
  stSecteur *m_a_p_stVisible[3][2] = {};

  stObjet fn_stObject(uint32_t ulColour, stVector stPosition, uint8_t ucKind = 3) {
    m_v_p_stShapes.push_back(std::make_unique<stSquare>(ulColour, stPosition, ucKind));
    return m_v_p_stShapes.back()->t.o;
  }
  // Sector i: a ground square and one extra object, both at z 10 + 10 i, boxes along z.
  void fn_vMakeSector(int i, stObjet *p_stGround, stObjet *p_stExtra) {
    stSecteur &s = m_a_stSector[i];
    s.Route = p_stGround;
    s.Nb_Objets = 1;
    s.Liste_Objets = p_stExtra;
    s.Boite_Min = {-20 * C_rOne, -20 * C_rOne, (5 + 10 * i) * C_rOne};
    s.Boite_Max = {20 * C_rOne, 20 * C_rOne, (15 + 10 * i) * C_rOne};
  }
  void SetUp() override {
    DrawTest::SetUp();
    m_v_p_stShapes.reserve(32);
    // Side planes of a 90 degree view along +z.
    const int32_t s = 46341;
    g_a_stFrustumPlanes[0] = {s, 0, -s};
    g_a_stFrustumPlanes[1] = {-s, 0, -s};
    g_a_stFrustumPlanes[2] = {0, s, -s};
    g_a_stFrustumPlanes[3] = {0, -s, -s};
    g_bViewDistanceControl = 0;
    g_ucReplayPlaying = 0;
    g_stRaceOptions.ucDamageMode = C_ucDamageIndestructible;
  }
  void TearDown() override {
    Objets_Collisionnables = nullptr;
    g_lNbObjetsCollisionnables = 0;
    g_lNbDetachedParts = 0;
    g_bViewDistanceControl = 0;
    g_ucReplayPlaying = 0;
  }
  // Decor pieces (and detached parts at the end), each lying in the sector given.
  void fn_vSetMovables(const std::vector<std::pair<stObjet, stSecteur *>> &v_st, int32_t lDetached) {
    m_v_stMovable.clear();
    m_v_stContacts.assign(v_st.size() + C_lNbSpareMovables, stContact{});
    m_v_stMovable.resize(v_st.size() + C_lNbSpareMovables);
    for (size_t i = 0; i < v_st.size(); ++i) {
      m_v_stMovable[i] = v_st[i].first;
      m_v_stContacts[i].stWorld = v_st[i].first.Position;
      m_v_stContacts[i].p_stSector = v_st[i].second;
      m_v_stMovable[i].Contacts = &m_v_stContacts[i];
      m_v_stMovable[i].Nb_Contacts = 1;
    }
    Objets_Collisionnables = m_v_stMovable.data();
    g_lNbObjetsCollisionnables = static_cast<int32_t>(v_st.size());
    g_lNbDetachedParts = lDetached;
  }
  // The colours drawn since the last trace clear, one entry per object.
  static std::vector<uint32_t> fn_v_ulColours() {
    std::vector<uint32_t> v;
    for (const BRD_stTraceEntry &e : TST_fn_v_stTrace())
      if (std::strcmp(e.szCall, "grConstantColorValue") == 0 && (v.empty() || v.back() != (uint32_t)e.a_llArgs[0]))
        v.push_back(static_cast<uint32_t>(e.a_llArgs[0]));
    return v;
  }
};

TEST_F(ScenePass, VisibleSectorsInListOrderThenTheCurrentOneEachGroundExtrasThenDecor) {
  stObjet a_stGround[3], a_stExtra[3];
  for (int i = 0; i < 3; ++i) {
    a_stGround[i] = fn_stObject(0x10 * (i + 1), {0, 0, (10 + 10 * i) * C_rOne}, C_ucObjectRoute);
    a_stExtra[i] = fn_stObject(0x10 * (i + 1) + 1, {3 * C_rOne, 0, (10 + 10 * i) * C_rOne});
    fn_vMakeSector(i, &a_stGround[i], &a_stExtra[i]);
  }
  // Decor in sector 1 and in sector 0, listed in that order.
  fn_vSetMovables({{fn_stObject(0x22, {-3 * C_rOne, 0, 20 * C_rOne}), &m_a_stSector[1]},
                   {fn_stObject(0x12, {-3 * C_rOne, 0, 10 * C_rOne}), &m_a_stSector[0]}},
                  0);
  // Current sector 0 sees 2, then 1.
  m_a_p_stVisible[0][0] = &m_a_stSector[2];
  m_a_p_stVisible[0][1] = &m_a_stSector[1];
  m_a_stSector[0].Visibles = m_a_p_stVisible[0];
  m_a_stSector[0].Nb_Visibles = 2;
  fn_vDrawVisibleSectors(&m_a_stSector[0], &m_stCamera);
  const std::vector<uint32_t> v_ulWant = {0x30, 0x31, 0x20, 0x21, 0x22, 0x10, 0x11, 0x12};
  EXPECT_EQ(fn_v_ulColours(), v_ulWant);

  // A negative or zero visibility count draws the current sector alone.
  for (int32_t lCount : {-1, 0}) {
    BRD_fn_vTraceClear();
    m_a_stSector[0].Nb_Visibles = lCount;
    fn_vDrawVisibleSectors(&m_a_stSector[0], &m_stCamera);
    EXPECT_EQ(fn_v_ulColours(), (std::vector<uint32_t>{0x10, 0x11, 0x12})) << lCount;
  }
}

TEST_F(ScenePass, ASectorWhoseGroundIsOutOfViewHidesItsObjectsAndDecor) {
  // The ground of sector 1 lies far to the side, out of the view and of the mirror; its extra
  // object and decor would be in view.
  stObjet stGround0 = fn_stObject(0x10, {0, 0, 10 * C_rOne}, C_ucObjectRoute);
  stObjet stExtra0 = fn_stObject(0x11, {3 * C_rOne, 0, 10 * C_rOne});
  stObjet stGround1 = fn_stObject(0x20, {100 * C_rOne, 0, 0}, C_ucObjectRoute);
  stObjet stExtra1 = fn_stObject(0x21, {0, 0, 20 * C_rOne});
  fn_vMakeSector(0, &stGround0, &stExtra0);
  fn_vMakeSector(1, &stGround1, &stExtra1);
  fn_vSetMovables({{fn_stObject(0x22, {-3 * C_rOne, 0, 20 * C_rOne}), &m_a_stSector[1]}}, 0);
  m_a_p_stVisible[0][0] = &m_a_stSector[1];
  m_a_stSector[0].Visibles = m_a_p_stVisible[0];
  m_a_stSector[0].Nb_Visibles = 1;
  fn_vDrawVisibleSectors(&m_a_stSector[0], &m_stCamera);
  EXPECT_EQ(fn_v_ulColours(), (std::vector<uint32_t>{0x10, 0x11}));
  // An extra object out of view is skipped by itself; the ground is never sphere-tested.
  BRD_fn_vTraceClear();
  stExtra0.Position.z = -30 * C_rOne;
  fn_vDrawSectorObjects(&m_a_stSector[0], &m_stCamera, &m_a_stSector[0]);
  EXPECT_EQ(fn_v_ulColours(), (std::vector<uint32_t>{0x10}));
}

TEST_F(ScenePass, TheViewDistanceControlSkipsFarSectorsButNeverTheCurrentOne) {
  stObjet stGround0 = fn_stObject(0x10, {0, 0, 10 * C_rOne}, C_ucObjectRoute);
  stObjet stExtra0 = fn_stObject(0x11, {3 * C_rOne, 0, 10 * C_rOne});
  fn_vMakeSector(0, &stGround0, &stExtra0);
  // Sector 1: its box from z 45 to 55 (centre 50, half diagonal about 28.7); its ground a
  // strip on the floor from z 2 to 60, so part of it is in front of every far distance tried.
  stSquare stStrip(0x20, {0, 0, 0}, C_ucObjectRoute);
  stStrip.t.v_stV = {{-C_rOne, -C_rOne, 2 * C_rOne},
                     {C_rOne, -C_rOne, 2 * C_rOne},
                     {C_rOne, -C_rOne, 60 * C_rOne},
                     {-C_rOne, -C_rOne, 60 * C_rOne}};
  stStrip.t.o.Rayon = 60 * C_rOne;
  fn_vMakeSector(1, &stStrip.t.o, nullptr);
  m_a_stSector[1].Nb_Objets = 0;
  m_a_stSector[1].Boite_Min.z = 45 * C_rOne;
  m_a_stSector[1].Boite_Max.z = 55 * C_rOne;
  m_a_p_stVisible[0][0] = &m_a_stSector[1];
  m_a_stSector[0].Visibles = m_a_p_stVisible[0];
  m_a_stSector[0].Nb_Visibles = 1;
  const int32_t lEdge = (int32_t)((50 - std::sqrt(20.0 * 20 + 20.0 * 20 + 5.0 * 5)) * 65536);
  struct stCase {
    int32_t lFar;
    bool bControl;
    std::vector<uint32_t> v_ulWant;
  } a_stCases[] = {
      {lEdge + 200, true, {0x20, 0x10, 0x11}},
      {lEdge - 200, true, {0x10, 0x11}},
      {lEdge - 200, false, {0x20, 0x10, 0x11}},
  };
  for (const stCase &c : a_stCases) {
    BRD_fn_vTraceClear();
    g_lFarDistance = c.lFar;
    g_bViewDistanceControl = c.bControl;
    fn_vDrawVisibleSectors(&m_a_stSector[0], &m_stCamera);
    EXPECT_EQ(fn_v_ulColours(), c.v_ulWant) << c.lFar << (c.bControl ? " on" : " off");
  }
  // The current sector is drawn however far its box lies.
  m_a_stSector[0].Boite_Min.z = 500 * C_rOne;
  m_a_stSector[0].Boite_Max.z = 510 * C_rOne;
  m_a_stSector[0].Nb_Visibles = 0;
  BRD_fn_vTraceClear();
  fn_vDrawVisibleSectors(&m_a_stSector[0], &m_stCamera);
  EXPECT_EQ(fn_v_ulColours(), (std::vector<uint32_t>{0x10, 0x11}));
}

TEST_F(ScenePass, DetachedPartsAreKeptOnlyWhileSeenAndNeverInTheIndestructibleMode) {
  stObjet stGround = fn_stObject(0x10, {0, 0, 10 * C_rOne}, C_ucObjectRoute), stExtra = fn_stObject(0x11, {});
  fn_vMakeSector(0, &stGround, &stExtra);
  const stObjet stDecor = fn_stObject(0x12, {0, 0, 10 * C_rOne});
  const stObjet stPart = fn_stObject(0x40, {0, 0, 10 * C_rOne}, C_ucObjectCarStructure);
  struct stCase {
    const char *szName;
    uint8_t ucDamage;
    uint8_t ucReplay;
    int32_t lPartsAfter;
  } a_stCases[] = {
      {"indestructible", C_ucDamageIndestructible, 0, 1},
      {"playing a replay", 1, 1, 1},
      {"out of sight of every car", 1, 0, 0},
  };
  for (const stCase &c : a_stCases) {
    SCOPED_TRACE(c.szName);
    fn_vSetMovables({{stDecor, &m_a_stSector[0]}, {stPart, &m_a_stSector[0]}}, 1);
    g_a_stDetachedParts[0] = {};
    g_stRaceOptions.ucDamageMode = c.ucDamage;
    g_ucReplayPlaying = c.ucReplay;
    BRD_fn_vTraceClear();
    fn_vDrawMovableObjects(&m_stCamera);
    EXPECT_EQ(g_lNbDetachedParts, c.lPartsAfter);
    EXPECT_EQ(g_lNbObjetsCollisionnables, 1 + c.lPartsAfter);
    // The decor piece is never touched by this pass.
    EXPECT_EQ(Objets_Collisionnables[0].P_Quadrilatere[0].Des_T.ulColour, 0x12u);
    if (c.ucDamage == C_ucDamageIndestructible) { EXPECT_TRUE(fn_v_ulColours().empty()); }
  }
}

TEST_F(ScenePass, APointIsInViewWhenItsSectorIsSeenAndNotWhollyBehindTheCamera) {
  stObjet a_stGround[3], a_stExtra[3];
  const int32_t a_lZ[3] = {10, 20, -30};
  for (int i = 0; i < 3; ++i) {
    a_stGround[i] = fn_stObject(0x10 * (i + 1), {0, 0, a_lZ[i] * C_rOne}, C_ucObjectRoute);
    a_stExtra[i] = fn_stObject(0x10 * (i + 1) + 1, {});
    fn_vMakeSector(i, &a_stGround[i], &a_stExtra[i]);
  }
  // Sector 2's box lies behind the camera, around its ground at z -30.
  m_a_stSector[2].Boite_Min.z = -35 * C_rOne;
  m_a_stSector[2].Boite_Max.z = -25 * C_rOne;
  m_a_p_stVisible[0][0] = &m_a_stSector[1];
  m_a_p_stVisible[0][1] = &m_a_stSector[2];
  m_a_stSector[0].Visibles = m_a_p_stVisible[0];
  m_a_stSector[0].Nb_Visibles = 2;
  struct stCase {
    const char *szName;
    stVector stPoint;
    bool bIn;
  } a_stCases[] = {
      {"inside the sector itself", {0, 0, 10 * C_rOne}, true},
      {"on the sector's box face", {0, 0, 5 * C_rOne}, false},
      {"on the sector's side face", {20 * C_rOne, 0, 10 * C_rOne}, false},
      {"in a seen sector ahead", {0, 0, 20 * C_rOne}, true},
      {"in a seen sector behind the camera", {0, 0, -30 * C_rOne}, false},
      {"in no sector", {0, 0, 100 * C_rOne}, false},
  };
  for (const stCase &c : a_stCases)
    EXPECT_EQ(fn_bPointInViewSectors(&m_a_stSector[0], &c.stPoint, &m_stCamera), c.bIn) << c.szName;
  // A sector whose ground reaches round the camera counts though its centre is behind it.
  const stVector stBehind = {0, 0, -30 * C_rOne};
  a_stGround[2].Position.z = -C_rOne;
  EXPECT_TRUE(fn_bPointInViewSectors(&m_a_stSector[0], &stBehind, &m_stCamera));
  a_stGround[2].Position.z = -30 * C_rOne;
  // The same sector behind the camera counts once the camera turns round.
  stTransform stBack = m_stCamera;
  stBack.stOrientation.a_stRow[2].z = -C_rOne;
  EXPECT_TRUE(fn_bPointInViewSectors(&m_a_stSector[0], &stBehind, &stBack));
}

} // namespace
