// Part hit tests, collision damage, the level update and the damage state word.
#include "race/classification.h"
#include "race/failures.h"
#include "collisions_fixture.h"

TEST_F(CollisionTest, InsideBoxXYMargins) {
  // 655 is 0.01: a point exactly 0.01 beyond the half extent is outside, 0.0099 inside.
  EXPECT_EQ(fn_bInsideBoxXY(R(1) + 655, 0, 0, R(1), R(1)), 0);
  EXPECT_EQ(fn_bInsideBoxXY(R(1) + 654, 0, 0, R(1), R(1)), 1);
  EXPECT_EQ(fn_bInsideBoxXY(0, -(R(1) + 654), R(99), R(1), R(1)), 1); // z ignored
}

TEST_F(CollisionTest, HitPartsOfPointsAroundTheCar) {
  stCompetitor *A = fn_p_stAddCar({R(10), R(5), 0}, 0, {0, 0, 0});
  fn_vCreateDamage();
  const stCar &c = *A->p_stCar;
  struct {
    double x, y;
    int32_t lMask;
  } a_stCases[] = {
      {0, 0, C_lPartMainMinusY}, // centre line counts as -y
      {0, 0.5, C_lPartMainPlusY},
      {1.9, 0.3, C_lPartFrontPlusY},
      {-1.9, -0.3, C_lPartRearMinusY},
      {1.4, -0.9, C_lPartWheel0Bit},
      {1.205, -0.7, C_lPartFrontMinusY | C_lPartMainMinusY}, // where the body parts meet
      {-1.4, 0.95, C_lPartWheel3},
      {0, 3, 0},
  };
  for (const auto &k : a_stCases) {
    const stVector p = {R(10 + k.x), R(5 + k.y), R(0.3)};
    EXPECT_EQ(fn_lGetHitParts(&c, &p, 0, 0), k.lMask) << k.x << "," << k.y;
  }
  // A lost wheel (at its last level) is no longer hit; the main body always is.
  fn_p_stWheelPart(0, 3)->lLevel = 3;
  const stVector p3 = {R(10 - 1.4), R(5 + 0.95), 0};
  EXPECT_EQ(fn_lGetHitParts(&c, &p3, 0, 0), 0);
  fn_p_stBodyPart(0, 0)->lLevel = 2;
  const stVector p0 = {R(10), R(5), 0};
  EXPECT_EQ(fn_lGetHitParts(&c, &p0, 0, 0), C_lPartMainMinusY);
}

TEST_F(CollisionTest, DamageHitPartsThresholdAndModes) {
  stCompetitor *H = fn_p_stAddCar({0, 0, 0}, 0, {0, 0, 0}, C_ulCompHuman);
  stCompetitor *C = fn_p_stAddCar({R(20), 0, 0}, 0, {0, 0, 0});
  fn_vCreateDamage();
  struct {
    stCompetitor *p_stComp;
    uint8_t ucMode;
    tdrReal rSpeed;
    tdrReal rAccumulated;
  } a_stCases[] = {
      {C, C_ucDamageRealistic, 655359, 0},         // 9.99998: no damage
      {C, C_ucDamageRealistic, 655360, 655360},    // 10.0
      {H, C_ucDamageIndestructible, R(30), 0},     // human, indestructible
      {C, C_ucDamageIndestructible, R(30), R(30)}, // computer cars always take it
      {H, C_ucDamageSemi, R(30), R(30)},
  };
  for (const auto &k : a_stCases) {
    g_stRaceOptions.ucDamageMode = k.ucMode;
    stPartDamage *p = fn_p_stBodyPart(k.p_stComp->p_stCar->lCarIndex, 1);
    p->rAccumulated = 0;
    fn_vDamageHitParts(k.p_stComp, C_lPartFrontPlusY | C_lPartWheel2, k.rSpeed);
    EXPECT_EQ(p->rAccumulated, k.rAccumulated);
    EXPECT_EQ(fn_p_stWheelPart(k.p_stComp->p_stCar->lCarIndex, 2)->rAccumulated != 0, k.rAccumulated != 0);
    fn_p_stWheelPart(k.p_stComp->p_stCar->lCarIndex, 2)->rAccumulated = 0;
  }
}

TEST_F(CollisionTest, DamagePartSides) {
  stCompetitor *C = fn_p_stAddCar({0, 0, 0}, 0, {0, 0, 0});
  fn_vCreateDamage();
  fn_vInitClassification();
  stPartDamage *p = fn_p_stBodyPart(0, 1);
  fn_vDamagePart(C_lPartFrontPlusY, R(1), C);
  fn_vDamagePart(C_lPartFrontPlusY, R(1), C);
  EXPECT_EQ(p->lHitState, C_lHitPlusY);
  fn_vDamagePart(C_lPartFrontMinusY, R(1), C);
  EXPECT_EQ(p->lHitState, C_lHitBoth);
  EXPECT_EQ(p->rAccumulated, R(3));
  fn_vDamagePart(C_lPartWheel1, R(2), C);
  EXPECT_EQ(fn_p_stWheelPart(0, 1)->lHitState, C_lHitBoth);
  EXPECT_EQ(fn_ucWheelIndexOfPart(1), 2);
  EXPECT_EQ(fn_ucWheelIndexOfPart(8), 1);
  EXPECT_EQ(fn_ucWheelIndexOfPart(16), 0);
}

// Accumulated damage -> levels with T = 10.0 (REALISTIC) or 20.0 (SEMIDESTRUCTIBLE): front part (3 levels),
// rear part (2 levels) and main body (2 levels, threshold 2T).
TEST_F(CollisionTest, LevelUpdateFromAccumulatedDamage) {
  struct {
    uint8_t ucMode;
    int32_t lPart;
    double dAccumulated;
    int32_t lLevel;
  } a_stCases[] = {
      // front: floor(acc / 10), at most 3
      {C_ucDamageRealistic, 1, 9.9, 0},
      {C_ucDamageRealistic, 1, 10, 1},
      {C_ucDamageRealistic, 1, 29.9, 2},
      {C_ucDamageRealistic, 1, 39, 3},
      // main body: floor(acc / 20), at most 2
      {C_ucDamageRealistic, 0, 19.9, 0},
      {C_ucDamageRealistic, 0, 20, 1},
      {C_ucDamageRealistic, 0, 45, 2},
      // SEMIDESTRUCTIBLE doubles T: front floor(acc / 20), main body floor(acc / 40)
      {C_ucDamageSemi, 1, 19.9, 0},
      {C_ucDamageSemi, 1, 40, 2},
      {C_ucDamageSemi, 0, 39.9, 0},
      {C_ucDamageSemi, 0, 40, 1},
      // rear: floor(acc / 10), at most 2
      {C_ucDamageRealistic, 2, 19.9, 1},
      {C_ucDamageRealistic, 2, 35, 2},
  };
  for (const auto &k : a_stCases) {
    SCOPED_TRACE(k.dAccumulated);
    SCOPED_TRACE(k.lPart);
    g_stRaceOptions.ucDamageMode = k.ucMode;
    g_lNbCompetitors = 0;
    std::memset(g_a_stCompetitor, 0, sizeof g_a_stCompetitor);
    stCompetitor *C = fn_p_stAddCar({0, 0, 0}, 0, {0, 0, 0});
    fn_vCreateDamage();
    fn_vInitClassification();
    fn_p_stBodyPart(0, k.lPart)->rAccumulated = R(k.dAccumulated);
    fn_vUpdateCarDamage(C, 0);
    EXPECT_EQ(fn_p_stBodyPart(0, k.lPart)->lLevel, k.lLevel);
    EXPECT_EQ(fn_p_stBodyPart(0, k.lPart)->rAccumulated, 0);
    if (k.lPart == 0 && k.lLevel > 0) {
      EXPECT_EQ(C->lFailureLevel, 3);
      EXPECT_EQ(g_a_stClassificationEntry[0].lState, C_lEntryOut); // retired from the classification
    }
  }
}

// A heavy hit that leaves the main body intact (accumulated above T, below 2T) quadruples the rate of
// failure kind 6; the rate stops at the failure ceiling, which already fires at the next roll.
TEST_F(CollisionTest, HeavyHitOnTheMainBodyQuadruplesTheKind6RateUpToTheCeiling) {
  struct {
    double dAccumulated;
    int32_t lRate;
    int32_t lExpected;
  } a_stCases[] = {
      {15, 800, 3200},
      {10, 800, 800}, // not above T
      {19.9, 1 << 27, 1 << 29},
      {15, (1 << 28) + 1, C_lFailureCeiling},
      {15, 1 << 29, C_lFailureCeiling},
      {15, C_lFailureCeiling, C_lFailureCeiling},
      {15, INT32_MAX, C_lFailureCeiling},
  };
  g_stRaceOptions.ucDamageMode = C_ucDamageRealistic;
  for (const auto &k : a_stCases) {
    SCOPED_TRACE(k.lRate);
    SCOPED_TRACE(k.dAccumulated);
    g_lNbCompetitors = 0;
    std::memset(g_a_stCompetitor, 0, sizeof g_a_stCompetitor);
    stCompetitor *C = fn_p_stAddCar({0, 0, 0}, 0, {0, 0, 0});
    fn_vCreateDamage();
    fn_vInitClassification();
    C->astPartFailures[C_lFailKind6].lRate = k.lRate;
    C->astPartFailures[C_lFailKind5].lRate = 800;
    fn_p_stBodyPart(0, 0)->rAccumulated = R(k.dAccumulated);
    fn_vUpdateCarDamage(C, 0);
    EXPECT_EQ(fn_p_stBodyPart(0, 0)->lLevel, 0);
    EXPECT_EQ(C->astPartFailures[C_lFailKind6].lRate, k.lExpected);
    EXPECT_EQ(C->astPartFailures[C_lFailKind5].lRate, 800) << "only kind 6 changes";
    EXPECT_EQ(C->lFailureLevel, 0);
  }
}

TEST_F(CollisionTest, HeavyHitOnTheFrontSpreadsToTheWheelAndRetires) {
  stCompetitor *C = fn_p_stAddCar({0, 0, 0}, 0, {0, 0, 0});
  fn_vCreateDamage();
  fn_vInitClassification();
  stPartDamage *p = fn_p_stBodyPart(0, 1);
  p->rAccumulated = R(41); // above 4T = 40
  p->lHitState = C_lHitPlusY;
  fn_vSpreadHeavyDamage(&g_ax_stAllCarDamage[0], C);
  EXPECT_EQ(fn_p_stWheelPart(0, 2)->rAccumulated, R(20));
  EXPECT_EQ(fn_p_stWheelPart(0, 0)->rAccumulated, 0);
  EXPECT_EQ(C->lFailureLevel, 3);
  EXPECT_EQ(g_a_stClassificationEntry[0].lState, C_lEntryOut); // retired from the classification
}

TEST_F(CollisionTest, IndestructibleAndTimeAttackNeverChangeALevel) {
  stCompetitor *C = fn_p_stAddCar({0, 0, 0}, 0, {0, 0, 0});
  fn_vCreateDamage();
  for (int i = 0; i < 2; ++i) {
    g_stRaceOptions.ucDamageMode = i == 0 ? C_ucDamageIndestructible : C_ucDamageRealistic;
    g_ucGameMode = i == 0 ? 1 : 6;
    fn_p_stBodyPart(0, 1)->rAccumulated = R(30);
    fn_vUpdateCarDamage(C, 0);
    EXPECT_EQ(fn_p_stBodyPart(0, 1)->lLevel, 0);
    EXPECT_EQ(fn_p_stBodyPart(0, 1)->rAccumulated, R(30)) << "kept for later";
  }
}

TEST_F(CollisionTest, DamageWordPacking) {
  fn_p_stAddCar({0, 0, 0}, 0, {0, 0, 0});
  fn_vCreateDamage();
  uint16_t uw = 0xFFFF;
  fn_vPackDamageState(0, &uw);
  EXPECT_EQ(uw, 0);
  fn_p_stBodyPart(0, 1)->lLevel = 3;
  fn_p_stWheelPart(0, 3)->lLevel = 2;
  fn_vPackDamageState(0, &uw);
  EXPECT_EQ(uw, 3 + 4096);
}

// Every field round-trips: encode a car's damage, decode it for another car, same levels.
// Main body level 2 keeps its second bit in bit 13, so the rear part's field is untouched.
TEST_F(CollisionTest, DamageWordRoundTripForARemoteCar) {
  fn_p_stAddCar({0, 0, 0}, 0, {0, 0, 0});
  fn_p_stAddCar({R(30), 0, 0}, 0, {0, 0, 0});
  fn_vCreateDamage();
  struct {
    int32_t lMain, lFront, lRear, a_lWheel[4];
  } a_stCases[] = {
      {0, 0, 0, {0, 0, 0, 0}}, {1, 3, 2, {1, 2, 3, 0}}, {2, 0, 0, {0, 0, 0, 0}},
      {2, 1, 1, {3, 3, 3, 3}}, {2, 3, 3, {2, 1, 0, 2}}, {0, 2, 3, {0, 3, 1, 2}},
  };
  for (const auto &k : a_stCases) {
    fn_p_stBodyPart(0, 0)->lLevel = k.lMain;
    fn_p_stBodyPart(0, 1)->lLevel = k.lFront;
    fn_p_stBodyPart(0, 2)->lLevel = k.lRear;
    for (int w = 0; w < 4; ++w) fn_p_stWheelPart(0, w)->lLevel = k.a_lWheel[w];
    uint16_t uw;
    fn_vPackDamageState(0, &uw);
    EXPECT_EQ((uw >> 3) & 3, static_cast<uint16_t>(k.lRear)) << "rear field";
    fn_vUnpackDamageState(1, uw);
    EXPECT_EQ(fn_p_stBodyPart(1, 0)->lLevel, k.lMain);
    EXPECT_EQ(fn_p_stBodyPart(1, 1)->lLevel, k.lFront);
    EXPECT_EQ(fn_p_stBodyPart(1, 2)->lLevel, k.lRear);
    for (int w = 0; w < 4; ++w) EXPECT_EQ(fn_p_stWheelPart(1, w)->lLevel, k.a_lWheel[w]) << "wheel " << w;
  }
}

TEST_F(CollisionTest, DamageLevelsSummary) {
  stCompetitor *C = fn_p_stAddCar({0, 0, 0}, 0, {0, 0, 0});
  fn_vCreateDamage();
  fn_p_stBodyPart(0, 1)->lLevel = 2;
  fn_p_stBodyPart(0, 0)->lLevel = 1;
  fn_p_stBodyPart(0, 2)->lLevel = 3;
  fn_p_stWheelPart(0, 2)->lLevel = 3;
  C->aucWheelBroken[1] = 1;
  uint8_t a_uc[8];
  fn_vGetDamageLevels(0, a_uc);
  const uint8_t a_ucExpected[8] = {2, 1, 1, 2, 0, 2, 2, 0}; // wheels in the order 0, 2, 1, 3
  for (int i = 0; i < 8; ++i) EXPECT_EQ(a_uc[i], a_ucExpected[i]) << i;
}
