// Movable objects: car against object, object against object, the rigid-body step,
// removal, detached parts, and the collision pass with its neighbour masks and sounds.
#include "collisions_fixture.h"

namespace {

// A placed object: a box of half extents h whose prism centre is raised by cz, with
// two contacts of half the mass each.
void fn_vMakeObject(stObjet &o, stPrisme &p, stContact a_stC[2], stVector stPos, stVector h, tdrReal cz,
                    tdrReal rMass) {
  std::memset(static_cast<void *>(&o), 0, sizeof o);
  fn_vSetObjectAtRest(&o);
  const stVector stHalf = h;
  p = {h.x, h.y, h.z, fn_rVectorLength(&stHalf), {0, 0, cz}};
  o.Englobant = &p;
  o.Position = stPos;
  o.Masse = rMass;
  o.Inertie = {100, 100, 100};
  o.Resistance = 1000;
  o.Frottement = 10000;
  o.Type = C_ucObjectDecor;
  o.Nb_Contacts = 2;
  o.Contacts = a_stC;
  for (int i = 0; i < 2; ++i) {
    a_stC[i] = {};
    a_stC[i].rMass = rMass / 2;
    a_stC[i].rRadius = R(0.05);
    a_stC[i].stLocal = {0, i ? h.y : -h.y, 0};
  }
}

} // namespace

class MovableTest : public CollisionTest {
protected:
  stPrisme m_a_stPrisme[4];
  stContact m_aa_stContact[4][2];
  stCarBruit m_stSound{};
  int m_a_iEvent[C_lNbCarSoundSlots];

  // K placed objects (room for K + 10) made by the caller from the records returned.
  stObjet *fn_p_stPrepare(int32_t K) {
    fn_vPrepareSpareMovables(K);
    g_lNbReinitObjets = K;
    for (int i = 0; i < C_lNbCarSoundSlots; ++i) m_stSound.a_p_vEvent[i] = &m_a_iEvent[i];
    return Objets_Collisionnables;
  }
};

// A car at 10 m/s meets an object ahead: the object is pushed on with a force, the car
// is held back by a force and moved back only horizontally; the car's damage is the
// closing speed times the object's mass over the car's (800): 10 x 5 / 800 = 0.06 (none),
// 10 x 2000 / 800 = 25, and no damage from a massless object. The object's corners touch
// the front on both sides, so the front takes it once per side bit: 50.
TEST_F(MovableTest, CarAgainstObjectPushesAndDamagesByMass) {
  struct {
    double dMass;
    double dFrontDamage;
  } a_stCases[] = {{5, 0}, {2000, 50}, {0, 0}};
  for (const auto &k : a_stCases) {
    SCOPED_TRACE(k.dMass);
    g_lNbCompetitors = 0;
    stCompetitor *A = fn_p_stAddCar({0, 0, 0}, 0, {R(10), 0, 0});
    fn_vCreateDamage();
    stObjet *a_stO = fn_p_stPrepare(1);
    // Car front at x = 2.2; the object spans 2.1..2.5 and 0.1..0.8 in height.
    fn_vMakeObject(a_stO[0], m_a_stPrisme[0], m_aa_stContact[0], {R(2.3), 0, 0}, {R(0.2), R(0.2), R(0.35)}, R(0.45),
                   R(k.dMass));
    stObjet &o = a_stO[0];
    stMeca &m = A->p_stCar->stMeca_;
    const stVector stCar0 = m.stPosition;
    ASSERT_EQ(fn_bCollideCarObject(A, &o), 1);
    EXPECT_GT(o.Position.x, R(2.3));
    EXPECT_LT(m.stPosition.x, stCar0.x);
    EXPECT_EQ(m.stPosition.z, stCar0.z) << "never pushed vertically by an object";
    if (k.dMass > 0) {
      EXPECT_GT(o.Force.x, 0);
      EXPECT_LT(m.stImpulse1.x, 0);
      // Equal and opposite (the normal scaled each way may differ by 1 N).
      EXPECT_NEAR(o.Force.x, -m.stImpulse1.x, 1);
      // Resistance loses half of the push's magnitude (the force is that magnitude
      // along a normal within 1% of x).
      EXPECT_NEAR(o.Resistance, 1000 - o.Force.x / 2, o.Force.x / 100 + 2);
    }
    // The closing speed is along the contact normal, within 0.1% of 10: +-0.05.
    EXPECT_NEAR(fn_p_stBodyPart(0, 1)->rAccumulated, R(k.dFrontDamage), R(0.05));
    EXPECT_EQ(o.Vitesse.x, 0) << "velocities are left to the step";
  }
}

TEST_F(MovableTest, ObjectsPushEachOtherAndShareSupport) {
  stObjet *a_stO = fn_p_stPrepare(2);
  fn_vMakeObject(a_stO[0], m_a_stPrisme[0], m_aa_stContact[0], {0, 0, 0}, {R(0.2), R(0.2), R(0.2)}, 0, R(5));
  fn_vMakeObject(a_stO[1], m_a_stPrisme[1], m_aa_stContact[1], {R(0.3), R(0.05), R(0.02)}, {R(0.15), R(0.15), R(0.15)},
                 0, R(5));
  stObjet &a = a_stO[0], &b = a_stO[1];
  a.Vitesse = {R(2), 0, 0};
  ASSERT_EQ(fn_bCollideObjects(&a, &b), 1);
  EXPECT_LT(a.Position.x, 0);
  EXPECT_GT(b.Position.x, R(0.3));
  EXPECT_GT(b.Force.x, 0);
  EXPECT_NEAR(a.Force.x, -b.Force.x, 1);
  // Neither had a support: neither has one now.
  EXPECT_EQ(a.Normale_Appui, nullptr);
  EXPECT_EQ(b.Normale_Appui, nullptr);
  // b resting on the ground: a touching it sideways (normal far from b's support) gets
  // the contact normal in its own slot.
  static const stVector stUp = {0, 0, C_rOne};
  b.Normale_Appui = &stUp;
  a.Position = {0, 0, 0};
  b.Position = {R(0.3), R(0.05), R(0.02)};
  ASSERT_EQ(fn_bCollideObjects(&a, &b), 1);
  ASSERT_NE(a.Normale_Appui, nullptr);
  EXPECT_EQ(a.Normale_Appui, &g_a_stSupportNormal[0]);
  EXPECT_EQ(b.Normale_Appui, &stUp);
  // a lying on b: the normal is within 28 degrees of b's support, a shares it.
  a.Normale_Appui = nullptr;
  a.Position = {R(0.3), 0, R(0.3)};
  b.Position = {R(0.3), 0, 0};
  ASSERT_EQ(fn_bCollideObjects(&a, &b), 1);
  EXPECT_EQ(a.Normale_Appui, &stUp);
}

TEST_F(MovableTest, ObjectOverNoFaceFallsFreely) {
  stObjet *a_stO = fn_p_stPrepare(1);
  fn_vMakeObject(a_stO[0], m_a_stPrisme[0], m_aa_stContact[0], {0, 0, R(5)}, {R(0.2), R(0.2), R(0.2)}, 0, R(5));
  fn_vStepMovableObject(&a_stO[0]);
  // Each contact (2.5) pulls with 25 N: dv = (-50 x 32)(1092 x 32) / (5.0 >> 6) = -10920 = -10 x dt.
  EXPECT_EQ(a_stO[0].Vitesse.z, -10920);
  EXPECT_EQ(a_stO[0].Position.z, R(5) + fn_rMul(-10920, 1092));
  EXPECT_EQ(a_stO[0].Force.z, 0) << "forces are used up by the step";
}

// Removing an object moves the later objects down with their in-motion flags, so the
// object that takes the freed place keeps its own flag.
TEST_F(MovableTest, RemovingAnObjectKeepsTheNextObjectsFlag) {
  stObjet *a_stO = fn_p_stPrepare(3);
  for (int i = 0; i < 3; ++i)
    fn_vMakeObject(a_stO[i], m_a_stPrisme[i], m_aa_stContact[i], {R(10 * i), 0, 0}, {R(0.2), R(0.2), R(0.2)}, 0, R(5));
  g_a_ucObjectInMotion[0] = 1;
  g_a_ucObjectInMotion[1] = 0;
  g_a_ucObjectInMotion[2] = 1;
  stContact *p_stRemovedContacts = a_stO[0].Contacts;
  fn_vRemoveMovableObject(&a_stO[0]);
  EXPECT_EQ(g_lNbObjetsCollisionnables, 2);
  EXPECT_EQ(a_stO[0].Position.x, R(10));
  EXPECT_EQ(g_a_ucObjectInMotion[0], 0) << "the next object's flag as it was";
  EXPECT_EQ(g_a_ucObjectInMotion[1], 1);
  EXPECT_EQ(g_a_ucObjectInMotion[2], 0);
  // The freed place holds the removed record, so no two places share a contact array.
  EXPECT_EQ(a_stO[2].Contacts, p_stRemovedContacts);
}

TEST_F(MovableTest, NeighbourMasksAtTheManhattanLimit) {
  stCompetitor *A = fn_p_stAddCar({0, 0, 0}, 0, {0, 0, 0});
  fn_p_stAddCar({7414552, 0, 0}, 0, {0, 0, 0});
  stCompetitor *C = fn_p_stAddCar({-7414553, 0, 0}, 0, {0, 0, 0});
  fn_vUpdateNeighbourMasks();
  EXPECT_EQ(A->ulNeighbours, 2u);
  EXPECT_EQ(A->arNeighbourDistance[1], 7414552);
  EXPECT_EQ(C->ulNeighbours, 0u);
  // A retired competitor keeps its bits.
  C->aucFlags[1] |= 1;
  C->ulNeighbours = 1;
  fn_vUpdateNeighbourMasks();
  EXPECT_EQ(C->ulNeighbours, 1u);
  fn_vClearNeighbourMasks();
  EXPECT_EQ(A->ulNeighbours, 0u);
}

// Closing at 19 m/s (rectangle method, impact speed 19): a computer car i gets the
// crash sound; a human car i outside REALISTIC mode hears 9.5, the hit and scrape.
TEST_F(MovableTest, PassChoosesImpactSounds) {
  struct {
    uint32_t ulFlags;
    uint8_t ucMode;
    uint8_t ucBits;
  } a_stCases[] = {{C_ulCompComputer, C_ucDamageSemi, C_ucMecaCrashSound},
                   {C_ulCompHuman, C_ucDamageSemi, C_ucMecaScrapeSound},
                   {C_ulCompHuman, C_ucDamageRealistic, C_ucMecaCrashSound}};
  fn_p_stPrepare(0);
  for (const auto &k : a_stCases) {
    g_lNbCompetitors = 0;
    g_stRaceOptions.ucDamageMode = k.ucMode;
    stCompetitor *A = fn_p_stAddCar({0, 0, 0}, 0, {R(9.5), 0, 0}, k.ulFlags);
    stCompetitor *B = fn_p_stAddCar({R(4.3), 0, 0}, C_rPi, {R(-9.5), 0, 0});
    A->p_stCar->stMeca_.Bruit = &m_stSound;
    // Both cars are heard.
    fn_vResetAudibleCars();
    fn_bAddAudibleCar(A, 0);
    fn_bAddAudibleCar(B, 0);
    fn_vCreateDamage();
    g_lPendingLastReplayEvent = -1;
    fn_vUpdateNeighbourMasks();
    fn_vCollideAllCars();
    EXPECT_EQ(A->p_stCar->stMeca_.ucMecaFlags & 0x60, k.ucBits);
    EXPECT_EQ(B->p_stCar->stMeca_.ucMecaFlags & 0x60, k.ucBits);
    EXPECT_EQ(g_lPendingLastReplayEvent, k.ucBits == C_ucMecaCrashSound ? 25 : -1);
  }
  fn_vResetAudibleCars();
}

TEST_F(MovableTest, PassSetsAHitObjectInMotionAndStepsIt) {
  stCompetitor *A = fn_p_stAddCar({0, 0, 0}, 0, {R(10), 0, 0});
  fn_vCreateDamage();
  stObjet *a_stO = fn_p_stPrepare(2);
  fn_vMakeObject(a_stO[0], m_a_stPrisme[0], m_aa_stContact[0], {R(2.3), 0, 0}, {R(0.2), R(0.2), R(0.35)}, R(0.45),
                 R(5));
  fn_vMakeObject(a_stO[1], m_a_stPrisme[1], m_aa_stContact[1], {R(50), 0, 0}, {R(0.2), R(0.2), R(0.35)}, R(0.45), R(5));
  fn_vUpdateNeighbourMasks();
  fn_vCollideAllCars();
  EXPECT_EQ(g_a_ucObjectInMotion[0], 1);
  EXPECT_EQ(g_a_ucObjectInMotion[1], 0);
  // Stepped in the same pass: the push became a velocity along +x and gravity pulled it down.
  EXPECT_GT(a_stO[0].Vitesse.x, 0);
  EXPECT_LT(a_stO[0].Vitesse.z, 0);
  EXPECT_EQ(a_stO[1].Vitesse.z, 0) << "an object at rest is not stepped";
  (void)A;
}

TEST_F(MovableTest, DetachedPartJoinsTheListAndExpires) {
  stCompetitor *A = fn_p_stAddCar({0, 0, 0}, 0, {R(10), 0, 0});
  fn_vCreateDamage();
  stObjet *a_stO = fn_p_stPrepare(1);
  fn_vMakeObject(a_stO[0], m_a_stPrisme[0], m_aa_stContact[0], {R(50), 0, 0}, {R(0.2), R(0.2), R(0.35)}, R(0.45), R(5));
  fn_vDetachBodyPiece(A, 1, 0);
  ASSERT_EQ(g_lNbObjetsCollisionnables, 2);
  ASSERT_EQ(g_lNbDetachedParts, 1);
  EXPECT_EQ(g_a_stDetachedParts[0].wStructure, 1);
  EXPECT_EQ(g_a_stDetachedParts[0].ucWheel, 0);
  EXPECT_EQ(g_a_ucObjectInMotion[1], 1);
  EXPECT_EQ(a_stO[1].Masse, R(15));
  EXPECT_EQ(a_stO[1].Nb_Contacts, 8);
  EXPECT_EQ(a_stO[1].Vitesse.x, R(5)) << "half the car's velocity";
  // 2000 s later it is still there; a moment more and the pass removes it.
  g_rRaceTime += 131072000;
  fn_vCollideAllCars();
  EXPECT_EQ(g_lNbObjetsCollisionnables, 2);
  g_rRaceTime += 1;
  fn_vCollideAllCars();
  EXPECT_EQ(g_lNbObjetsCollisionnables, 1);
  EXPECT_EQ(g_lNbDetachedParts, 0);
  EXPECT_EQ(g_a_ucObjectInMotion[1], 0);
}

TEST_F(MovableTest, EleventhDetachedPartPushesTheOldestOut) {
  stCompetitor *A = fn_p_stAddCar({0, 0, 0}, 0, {R(10), 0, 0});
  fn_vCreateDamage();
  fn_p_stPrepare(0);
  for (int i = 0; i < 11; ++i) {
    g_rRaceTime = R(i);
    fn_vDetachBodyPiece(A, i % 3, 0);
  }
  EXPECT_EQ(g_lNbDetachedParts, 10);
  EXPECT_EQ(g_lNbObjetsCollisionnables, 10);
  EXPECT_EQ(g_a_stDetachedParts[0].rTime, R(1));
  EXPECT_EQ(g_a_stDetachedParts[9].rTime, R(10));
  // Repair empties the list of detached parts of every car.
  fn_vRepairCar(0, 1, 0);
  EXPECT_EQ(g_lNbDetachedParts, 0);
  EXPECT_EQ(g_lNbObjetsCollisionnables, 0);
}

// A detached part always holds an array with room for the spare count of contacts, whatever place it
// takes: the place freed by a 2-contact decor object gives a wheel (2 contacts) a spare array, and the
// body piece (8 contacts) that later takes the same place fills it without running past its end. An
// 8-contact decor object's own array already has that room and is reused. Each decor array here is its
// own allocation, so an overrun shows.
TEST_F(MovableTest, DetachedPartsInAFreedDecorPlaceHoldSpareRoom) {
  for (int32_t lDecorContacts : {2, 8}) {
    SCOPED_TRACE(lDecorContacts);
    g_lNbCompetitors = 0;
    std::memset(g_a_stCompetitor, 0, sizeof g_a_stCompetitor);
    stCompetitor *A = fn_p_stAddCar({0, 0, 0}, 0, {R(10), 0, 0});
    fn_vCreateDamage();
    stObjet *a_stO = fn_p_stPrepare(1);
    std::vector<stContact> a_stOwn(lDecorContacts);
    fn_vMakeObject(a_stO[0], m_a_stPrisme[0], a_stOwn.data(), {R(50), 0, 0}, {R(0.2), R(0.2), R(0.35)}, R(0.45), R(5));
    a_stO[0].Nb_Contacts = lDecorContacts;
    fn_vRemoveMovableObject(&a_stO[0]); // fell out of the circuit
    ASSERT_EQ(g_lNbObjetsCollisionnables, 0);
    fn_vDetachWheel(A, 1);
    ASSERT_EQ(g_lNbObjetsCollisionnables, 1);
    EXPECT_EQ(a_stO[0].Nb_Contacts, 2);
    EXPECT_EQ(a_stO[0].Contacts == a_stOwn.data(), lDecorContacts == 8);
    fn_vRemoveMovableObject(&a_stO[0]); // the wheel expires
    fn_vRemoveDetachedEntry(0);
    ASSERT_EQ(g_lNbObjetsCollisionnables, 0);
    fn_vDetachBodyPiece(A, 1, 0);
    ASSERT_EQ(g_lNbObjetsCollisionnables, 1);
    EXPECT_EQ(a_stO[0].Nb_Contacts, 8);
    for (int c = 0; c < 8; ++c) EXPECT_EQ(a_stO[0].Contacts[c].rMass, R(15) / 8) << c;
    fn_vRemoveMovableObject(&a_stO[0]);
    fn_vRemoveDetachedEntry(0);
  }
}

// The origin moves to the contacts' mass centre, the moments times the reciprocal of the object's own mass:
// contacts of 2.0 at x = 3.0 and 6.0 at x = -1.0 under a mass of 16.0: moment 6.0 - 6.0 = 0 in x; in y 2.0 x 4.0 = 8.0,
// times 2^32 / 16.0 = 4096: 524288 x 4096 >> 16 = 32768 (0.5). Extreme contacts saturate instead of
// overflowing, and a mass of 0 leaves the origin.
TEST_F(MovableTest, OriginMovesToTheContactCentreOverTheObjectsMass) {
  stObjet o{};
  stPrisme p{};
  stContact a_stC[3] = {};
  stVector a_stV[2] = {{R(1), R(1), R(1)}, {0, 0, 0}};
  o.Masse = R(16);
  o.Nb_Sommets = 2;
  o.P_Sommet = a_stV;
  o.Englobant = &p;
  o.Nb_Contacts = 2;
  o.Contacts = a_stC;
  a_stC[0].rMass = R(2);
  a_stC[0].stLocal = {R(3), R(4), 0};
  a_stC[1].rMass = R(6);
  a_stC[1].stLocal = {R(-1), 0, 0};
  fn_vMoveOriginToContactCentre(&o);
  EXPECT_EQ(a_stV[0].x, R(1));
  EXPECT_EQ(a_stV[0].y, R(0.5));
  EXPECT_EQ(a_stC[0].stLocal.y, R(3.5));
  EXPECT_EQ(a_stC[1].stLocal.y, R(-0.5));
  EXPECT_EQ(p.stCentre.y, R(-0.5));
  // Three contacts at the ends of the range: the centre saturates.
  o.Nb_Contacts = 3;
  o.Masse = 2;
  for (stContact &c : a_stC) c = {}, c.rMass = INT32_MAX, c.stLocal = {INT32_MAX, INT32_MIN, 0};
  a_stV[1] = {0, 0, 0};
  fn_vMoveOriginToContactCentre(&o);
  EXPECT_EQ(a_stV[1].x, fn_lWrapNeg(INT32_MAX));
  EXPECT_EQ(a_stV[1].y, fn_lWrapNeg(INT32_MIN));
  o.Masse = 0;
  a_stV[1] = {R(2), R(2), R(2)};
  fn_vMoveOriginToContactCentre(&o);
  EXPECT_EQ(a_stV[1].x, R(2));
}

// Copying a shape keeps the target's placement, motion and run-time words.
TEST_F(MovableTest, CopyingAShapeKeepsThePlacementAndMotion) {
  stObjet stSource{}, stTarget{};
  stSource.Masse = R(7);
  stSource.Nb_Contacts = 3;
  stSource.Position = {R(1), 0, 0};
  stSource.a_lRunTimeWords[0] = 11;
  stTarget.Position = {R(9), 0, 0};
  stTarget.Vitesse = {R(2), 0, 0};
  stTarget.Vitesse_Angulaire = {0, 0, R(3)};
  stTarget.Matrice.a_stRow[0].x = R(0.5);
  stTarget.a_lRunTimeWords[0] = 22;
  fn_vCopyObjectShape(&stSource, &stTarget);
  EXPECT_EQ(stTarget.Masse, R(7));
  EXPECT_EQ(stTarget.Nb_Contacts, 3);
  EXPECT_EQ(stTarget.Position.x, R(9));
  EXPECT_EQ(stTarget.Vitesse.x, R(2));
  EXPECT_EQ(stTarget.Vitesse_Angulaire.z, R(3));
  EXPECT_EQ(stTarget.Matrice.a_stRow[0].x, R(0.5));
  EXPECT_EQ(stTarget.a_lRunTimeWords[0], 22);
}
