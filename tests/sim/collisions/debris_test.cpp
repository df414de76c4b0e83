// Crash debris bursts and the remote damage of network cars.
#include <cmath>

#include "collisions_fixture.h"
#include "net/net_cars.h"

TEST_F(CollisionTest, DebrisBurstStartsInTheUnitSquareAndLastsThreeSeconds) {
  fn_vInitDamage();
  g_ulDebrisSeed = 12345;
  stMatrix stI;
  fn_vSetIdentityMatrix(&stI);
  fn_vStartDebrisBurst(&stI, R(1), R(2), R(3), 0);
  ASSERT_EQ(g_bDebrisActive, 1);
  EXPECT_EQ(g_stDebrisPosition.z, R(3));
  for (int32_t i = 0; i < C_lNbDebris; ++i) {
    const stVector &v0 = g_stDebrisObject.P_Sommet[3 * i];
    EXPECT_GE(v0.x, 0);
    EXPECT_LT(v0.x, C_rOne);
    EXPECT_GE(v0.y, 0);
    EXPECT_LT(v0.y, C_rOne);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(g_stDebrisObject.P_Sommet[3 * i + k].z, 0);
    // Elevation in [pi/4, pi/2), speed at least 3.0.
    EXPECT_GE(g_a_stDebris[i].rElevation, 51471);
    EXPECT_LT(g_a_stDebris[i].rElevation, C_rHalfPi);
    EXPECT_GE(g_a_stDebris[i].rSpeed, R(3));
  }
  const tdrReal rStart = g_rRaceTime;
  const stVector stP0 = g_a_stDebris[0].stPosition;
  g_rRaceTime = rStart + R(1);
  EXPECT_EQ(fn_bUpdateDebris(), 1);
  // One second of flight: x moves by s cos(e) cos(h), z by s sin(e) - 4.905 (u = 1);
  // table sines and 16.16 products: within 1% of s.
  const stDebrisParticle &p = g_a_stDebris[0];
  const double dS = fn_dFromReal(p.rSpeed), dE = fn_dFromReal(p.rElevation), dH = fn_dFromReal(p.rHeading);
  EXPECT_NEAR(fn_dFromReal(p.stPosition.x - stP0.x), dS * std::cos(dE) * std::cos(dH), 0.01 * dS + 0.01);
  EXPECT_NEAR(fn_dFromReal(p.stPosition.z - stP0.z), dS * std::sin(dE) - 4.905, 0.01 * dS + 0.01);
  // Exactly 3.0 s after the start it is still drawn; once an update has been made past
  // 3.0 s, the next one ends it.
  g_rRaceTime = rStart + R(3);
  EXPECT_EQ(fn_bUpdateDebris(), 1);
  g_rRaceTime = rStart + R(3) + 1092;
  EXPECT_EQ(fn_bUpdateDebris(), 1);
  g_rRaceTime = rStart + R(3) + 2184;
  EXPECT_EQ(fn_bUpdateDebris(), 0);
  EXPECT_EQ(g_bDebrisActive, 0);
}

TEST_F(CollisionTest, DebrisDoesNotMoveDuringPlaybackWithAZeroStep) {
  fn_vInitDamage();
  stMatrix stI;
  fn_vSetIdentityMatrix(&stI);
  fn_vStartDebrisBurst(&stI, 0, 0, 0, 0);
  stVector a_stBefore[3 * C_lNbDebris];
  std::memcpy(a_stBefore, g_stDebrisObject.P_Sommet, sizeof a_stBefore);
  g_ucReplayPlaying = 1;
  g_lDeltaTime = 0;
  g_rRaceTime += R(0.5);
  EXPECT_EQ(fn_bUpdateDebris(), 1);
  EXPECT_EQ(std::memcmp(a_stBefore, g_stDebrisObject.P_Sommet, sizeof a_stBefore), 0);
  g_ucReplayPlaying = 0;
}

TEST_F(CollisionTest, BodyPieceOfTheFollowedCarWritesTheReplayWordAndStartsABurst) {
  stCompetitor *A = fn_p_stAddCar({0, 0, 0}, 0, {R(10), 0, 0});
  fn_vCreateDamage();
  fn_vPrepareSpareMovables(0);
  g_lNbReinitObjets = 0;
  g_ulReplayDetachWord = 0;
  fn_vDetachBodyPiece(A, 2, 4);
  // Object 0 of car 0, kind 4: (0 x 2 + 1) + bits 13 and 15.
  EXPECT_EQ(g_ulReplayDetachWord, 1u | (1u << 13) | (1u << 15));
  EXPECT_EQ(g_bDebrisActive, 1);
  EXPECT_EQ(g_stDebrisPosition.x, Objets_Collisionnables[0].Position.x);
  // A piece the model has no structure for makes no object: no burst, no replay word.
  g_bDebrisActive = 0;
  g_ulReplayDetachWord = 0;
  const int32_t lCount = g_lNbObjetsCollisionnables;
  fn_vDetachBodyPiece(A, m_stModel.lNbStructures, 0);
  EXPECT_EQ(g_lNbObjetsCollisionnables, lCount);
  EXPECT_EQ(g_ulReplayDetachWord, 0u);
  EXPECT_EQ(g_bDebrisActive, 0);
}

TEST_F(CollisionTest, RemoteWheelEventDetachesOnceAndTheDamagedByteOnlyHides) {
  fn_p_stAddCar({0, 0, 0}, 0, {0, 0, 0});
  stCompetitor *B = fn_p_stAddCar({R(20), 0, 0}, 0, {0, 0, 0}, C_ulCompComputer | C_ulCompRemote);
  fn_vCreateDamage();
  fn_vPrepareSpareMovables(0);
  g_lNbReinitObjets = 0;
  const tdrReal rRadius = B->p_stCar->stMeca_.ax_stWheel[0].rRadius;
  g_a_stNetCarShared[1].ucDamageBits = 0x01; // wheel 0 missing
  g_a_stNetCarShared[1].ucNewDamage = 0x01;  // and it just came off
  fn_vUpdateCarDamage(B, 0);
  EXPECT_EQ(g_lNbObjetsCollisionnables, 1);
  EXPECT_EQ(g_lNbDetachedParts, 1);
  EXPECT_EQ(g_a_stDetachedParts[0].ucWheel, 1);
  EXPECT_EQ(m_a_stWheel[0].wDisplayed, -1);
  // A front wheel loses 0.05 and another 0.1.
  EXPECT_EQ(B->p_stCar->stMeca_.ax_stWheel[0].rRadius, rRadius - 3277 - 6554);
  fn_vUpdateCarDamage(B, 0);
  EXPECT_EQ(g_lNbObjetsCollisionnables, 1) << "the event is read once";
  // The damaged byte alone hides wheel 2 without detaching it.
  g_a_stNetCarShared[1].ucDamageBits = 0x05;
  fn_vUpdateCarDamage(B, 0);
  EXPECT_EQ(m_a_stWheel[2].wDisplayed, -1);
  EXPECT_EQ(g_lNbObjetsCollisionnables, 1);
  g_a_stNetCarShared[1].ucDamageBits = 0;
}

TEST_F(CollisionTest, HeadlessStepRunsTheDamageUpdate) {
  stCompetitor *A = fn_p_stAddCar({0, 0, 0}, 0, {0, 0, 0});
  fn_vCreateDamage();
  fn_p_stBodyPart(0, 1)->rAccumulated = R(12);
  fn_vUpdateDamageAndDebris(A);
  EXPECT_EQ(fn_p_stBodyPart(0, 1)->lLevel, 1);
}

// A particle whose flap mask reaches 7 in a step keeps only bit 1: with mask 5 and vertex 1 more than the
// amplitude below the centroid, vertex 1's bit is set (7), which becomes 2.
TEST_F(CollisionTest, DebrisFlapMaskOfSevenBecomesTwo) {
  fn_vInitDamage();
  stMatrix stI;
  fn_vSetIdentityMatrix(&stI);
  g_rRaceTime = R(1);
  fn_vStartDebrisBurst(&stI, 0, 0, 0, 0);
  stDebrisParticle &p = g_a_stDebris[0];
  p.ulFlapMask = 5;
  p.ulSpin = 0;
  const stTriangle &t = g_stDebrisObject.P_Triangle[0];
  // Centroid at z = -0.1: vertices 0 and 2 at +0.1 (within the amplitude 0.125), vertex 1 at -0.2.
  g_stDebrisObject.P_Sommet[t.a_wVertex[0]].z = 0;
  g_stDebrisObject.P_Sommet[t.a_wVertex[1]].z = R(-0.3);
  g_stDebrisObject.P_Sommet[t.a_wVertex[2]].z = 0;
  g_rRaceTime = R(1) + 1092;
  ASSERT_EQ(fn_bUpdateDebris(), 1);
  EXPECT_EQ(p.ulFlapMask, 2u);
  // A mask of 5 that stays 5 is kept.
  EXPECT_EQ(g_a_stDebris[1].ulFlapMask, 5u);
}
