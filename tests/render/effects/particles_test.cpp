// Wheel debris and body particles: the slot tables (limits, reuse after freeing), the
// debris rate and stop, the stream and burst lifetimes, the direction table, the bounds.
#include <vector>

#include "effects_fixture.h"
#include "race/race_pending.h"
#include "render/particles.h"
#include "sim/circuit.h"

namespace {

class ParticlesTest : public EffectsTest {
protected:
  stSecteur m_stSector{};
  stSecteur *m_p_stSavedSectors = nullptr;
  int32_t m_lSavedSectors = 0;
  stTransform m_stCam{};

  void SetUp() override {
    EffectsTest::SetUp();
    // One sector around everything the camera sees: cars ahead of it are visible.
    m_p_stSavedSectors = Liste_Secteurs;
    m_lSavedSectors = g_lNbSecteurs;
    m_stSector.Boite_Min = {-1000 * C_rOne, -1000 * C_rOne, -1000 * C_rOne};
    m_stSector.Boite_Max = {1000 * C_rOne, 1000 * C_rOne, 1000 * C_rOne};
    Liste_Secteurs = &m_stSector;
    g_lNbSecteurs = 1;
    fn_vSeedParticleRandom(7);
    fn_vInitBodyParticles();
    fn_vInitWheelParticles();
    fn_vSetCompetitors(4, 1);
    for (int32_t i = 0; i < 4; ++i) {
      stCar *p_st = fn_p_stPlaceCar(i, {(i - 2) * 2 * C_rOne, 0, 20 * C_rOne});
      for (int32_t w = 0; w < 4; ++w) {
        fn_vSetIdentityMatrix(&p_st->ax_stWheelDisplay[w].stOrientation);
        p_st->ax_stWheelDisplay[w].stOffset = {(w & 1) ? -C_rOne : C_rOne, (w & 2) ? -C_rOne : C_rOne, 0};
        p_st->stMeca_.ax_stWheel[w].rRadius = C_rOne / 3;
        p_st->stMeca_.ax_stWheel[w].rSpinSpeed = 0;
      }
    }
    Table_Joueurs[0].lFollowed = 0;
    m_stCam = TST_fn_stIdentityCamera();
    fn_vSetParticleView(0, &m_stCam);
  }
  void TearDown() override {
    fn_vResetBodyParticles();
    fn_vResetWheelParticles();
    Liste_Secteurs = m_p_stSavedSectors;
    g_lNbSecteurs = m_lSavedSectors;
    Table_Joueurs[0].lFollowed = 0;
    EffectsTest::TearDown();
  }
  static int32_t fn_lSpark(int32_t lCar, int32_t lIntensity = 10) {
    const stVector stAt = {0, 0, 0};
    return fn_lSpawnBodyParticles(lCar, lIntensity, &stAt);
  }
  static int32_t fn_lDebris(int32_t lCar, int32_t lWheel) {
    return fn_lSpawnWheelParticles(lCar, lWheel, &g_ax_stCars[lCar].ax_stWheelDisplay[lWheel].stOffset);
  }
};

TEST_F(ParticlesTest, BodySlotsHaveALimitForOtherCarsAndAreReusedOnceFreed) {
  struct stStart {
    int32_t lCar, lResult, lBusy;
  } a_stStarts[] = {
      {1, 1, 1}, {2, 1, 2}, {1, 1, 3},  {3, 1, 4},
      {1, 1, 5}, {2, 1, 6}, {3, 1, 7},  {1, 0, 7},  // seven busy: only the followed car
      {0, 1, 8}, {0, 1, 9}, {0, 1, 10}, {0, 0, 10}, // the eleventh
  };
  for (const stStart &s : a_stStarts) {
    EXPECT_EQ(fn_lSpark(s.lCar), s.lResult) << s.lCar << " " << s.lBusy;
    EXPECT_EQ(g_stSparkSlots.lBusy, s.lBusy);
  }
  // Car 2's streams stop; their particles live out their lifetimes, then the slots free.
  fn_vStopBodyParticles(2);
  for (int32_t k = 0; k < 30; ++k)
    for (stSparkEmitter &e : g_a_stSparkEmitters)
      if (e.bBusy && e.lCar == 2) fn_vStepSparkEmitter(&e);
  EXPECT_EQ(g_stSparkSlots.lBusy, 8);
  EXPECT_EQ(g_stSparkSlots.a_lSlot[1], -1);
  EXPECT_EQ(g_stSparkSlots.a_bFreed[1], 1);
  EXPECT_EQ(g_stSparkSlots.a_lSlot[5], -1);
  // A start takes the first free slot again.
  EXPECT_EQ(fn_lSpark(0), 1);
  EXPECT_EQ(g_stSparkSlots.a_lSlot[1], 1);
  EXPECT_EQ(g_stSparkSlots.a_bFreed[1], 0);
  // Mend: only the cars of the race.
  EXPECT_EQ(fn_lSpark(4), 0);
  EXPECT_EQ(fn_lSpark(-1), 0);
  EXPECT_EQ(fn_lSpark(C_lNbMaxCompetitors), 0);
  fn_vResetBodyParticles();
  EXPECT_EQ(g_stSparkSlots.lBusy, 0);
}

TEST_F(ParticlesTest, StreamsEmitTheirIntensityPerStepAndBurstsEndAtTheirTwentySixthStep) {
  struct stCase {
    int32_t lIntensity, lCount, lPerStep;
  } a_stCases[] = {{3, 3, 3}, {150, 100, 5}, {5, 5, 5}, {7, 7, 5}, {-4, 0, 0}};
  for (const stCase &c : a_stCases) {
    fn_vResetBodyParticles();
    ASSERT_EQ(fn_lSpark(0, c.lIntensity), 1);
    stSparkEmitter &e = g_a_stSparkEmitters[0];
    EXPECT_EQ(e.lCount, c.lCount) << c.lIntensity;
    EXPECT_EQ(e.lPerStep, c.lPerStep) << c.lIntensity;
    if (c.lCount == 0) continue;
    fn_vStepSparkEmitter(&e);
    EXPECT_EQ(e.lNextEmit, c.lPerStep % c.lCount) << c.lIntensity;
    fn_vStepSparkEmitter(&e);
    EXPECT_EQ(e.lNextEmit, (2 * c.lPerStep) % c.lCount) << c.lIntensity;
    // Lifetimes are drawn below the range of 20 and count down a step at a time.
    for (int32_t j = 0; j < c.lCount && j < 2 * c.lPerStep; ++j) EXPECT_LT(e.a_lLifetime[1][j], 20);
  }
  // A burst lives 25 steps: freed at its 26th.
  fn_vResetBodyParticles();
  const stVector stAt = {0, 0, 0};
  ASSERT_EQ(fn_lSpawnBodyParticlesUp(0, 30, &stAt), 1);
  stSparkEmitter &b = g_a_stSparkEmitters[0];
  EXPECT_EQ(b.lKind, C_lSparkBurst);
  EXPECT_EQ(b.lCount, 30);
  for (int32_t k = 0; k < 25; ++k) fn_vStepSparkEmitter(&b);
  EXPECT_EQ(b.bBusy, 1);
  const stVector stMoved = b.a_stPositions[0], stBefore = b.a_stPositions[C_lNbMaxParticles];
  EXPECT_TRUE(stMoved.x != stBefore.x || stMoved.y != stBefore.y || stMoved.z != stBefore.z);
  fn_vStepSparkEmitter(&b);
  EXPECT_EQ(b.bBusy, 0);
  EXPECT_EQ(g_stSparkSlots.lBusy, 0);
  // Stopping clears the car's body-particle byte.
  g_aucReplayEffects[0] = 5;
  fn_vStopBodyParticles(0);
  EXPECT_EQ(g_aucReplayEffects[0], 0);
}

TEST_F(ParticlesTest, TheDirectionFollowsTheSpeedWithinTheTable) {
  struct stCase {
    int32_t lSpeed, lIndex;
  } a_stCases[] = {{-9000, 0}, {-5120, 0}, {-512, 9}, {0, 10}, {511, 10}, {512, 11}, {4700, 19}, {9000, 19}};
  for (const stCase &c : a_stCases) EXPECT_EQ(fn_lSparkDirectionIndex(c.lSpeed), c.lIndex) << c.lSpeed;
  // Entry 10 points up; entries k and 19 - k mirror each other in x.
  EXPECT_EQ(g_a_stSparkDirections[10].z, C_rOne);
  EXPECT_EQ(g_a_stSparkDirections[10].x, 0);
  for (int32_t k = 0; k < 10; ++k) {
    EXPECT_EQ(g_a_stSparkDirections[k].x, -g_a_stSparkDirections[19 - k].x) << k;
    EXPECT_EQ(g_a_stSparkDirections[k].z, g_a_stSparkDirections[19 - k].z) << k;
  }
}

TEST_F(ParticlesTest, DebrisSlotsRatesAndStopping) {
  struct stStart {
    int32_t lCar, lWheel, lResult;
  } a_stStarts[] = {
      {1, 0, 1}, {1, 1, 1}, {1, 0, 0},                       // a second start for the same wheel is refused
      {2, 0, 1}, {2, 1, 1}, {3, 2, 1}, {3, 3, 1}, {1, 2, 0}, // six busy: only the followed car
      {0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {0, 3, 1},            // the followed car takes the rest
      {0, 0, 0},                                             // busy already, and no slot left
  };
  for (const stStart &s : a_stStarts) EXPECT_EQ(fn_lDebris(s.lCar, s.lWheel), s.lResult) << s.lCar << " " << s.lWheel;
  EXPECT_EQ(g_stDebrisSlots.lBusy, 10);
  // Mend: cars and wheels outside the race start nothing.
  EXPECT_EQ(fn_lDebris(0, 0) + fn_lSpawnWheelParticles(4, 0, &m_stCam.stPosition) +
                fn_lSpawnWheelParticles(0, 4, &m_stCam.stPosition) +
                fn_lSpawnWheelParticles(-1, 0, &m_stCam.stPosition),
            0);
  fn_vResetWheelParticles();
  EXPECT_EQ(g_stDebrisSlots.lBusy, 0);

  // Live particles follow the wheel's spin.
  struct stRate {
    double dSpin;
    int32_t lWheel, lActive;
  } a_stRates[] = {{0.4, 1, 0}, {0.5, 1, 0}, {2.75, 1, 50}, {2.75, 0, 5}, {-2.75, 3, 50}, {5.0, 1, 100}, {6.0, 2, 10}};
  for (const stRate &r : a_stRates) {
    fn_vResetWheelParticles();
    ASSERT_EQ(fn_lDebris(0, r.lWheel), 1);
    stDebrisEmitter &e = g_a_stDebrisEmitters[0];
    g_ax_stCars[0].stMeca_.ax_stWheel[r.lWheel].rSpinSpeed = fn_rFromFloat(r.dSpin);
    fn_vSetWheelParticleRate(&e);
    EXPECT_EQ(e.lActive, r.lActive) << r.dSpin << " " << r.lWheel;
  }
  // A stopped emitter goes once every live particle has landed.
  stDebrisEmitter &e = g_a_stDebrisEmitters[0];
  g_ax_stCars[0].stMeca_.ax_stWheel[2].rSpinSpeed = 0;
  const int32_t lBefore = e.lActive;
  ASSERT_GT(lBefore, 0);
  // Gravity: a particle in the air falls 0.125 faster at each step.
  e.a_stPositions[0].z = fn_lWrapAdd(e.a_stPositions[0].z, 100 * C_rOne);
  e.a_stVelocities[0] = {C_rOne, 0, 0};
  fn_vStepWheelParticles(&e);
  EXPECT_EQ(e.bBusy, 1);
  EXPECT_EQ(e.a_stVelocities[0].x, C_rOne);
  EXPECT_EQ(e.a_stVelocities[0].z, -8192);
  fn_vStepWheelParticles(&e);
  EXPECT_EQ(e.a_stVelocities[0].z, -2 * 8192);
  fn_vStopWheelParticles(0, 2);
  int32_t lSteps = 0;
  while (e.bBusy && lSteps < 1000) {
    fn_vStepWheelParticles(&e);
    ++lSteps;
  }
  EXPECT_EQ(e.bBusy, 0);
  EXPECT_LT(lSteps, 1000);
  EXPECT_EQ(g_stDebrisSlots.lBusy, 0);
  EXPECT_EQ(g_stDebrisSlots.a_bFreed[0], 1);
}

TEST_F(ParticlesTest, ACarOutOfViewStartsNoDebris) {
  // Behind the camera: the sphere test fails.
  fn_p_stPlaceCar(1, {0, 0, -30 * C_rOne});
  EXPECT_EQ(fn_lDebris(1, 0), 0);
  // Outside every sector.
  fn_p_stPlaceCar(1, {0, 0, 2000 * C_rOne});
  EXPECT_EQ(fn_lDebris(1, 0), 0);
  fn_p_stPlaceCar(1, {0, 0, 30 * C_rOne});
  EXPECT_EQ(fn_lDebris(1, 0), 1);
}

} // namespace

TEST_F(ParticlesTest, EmittersAreSetUpForTheirCountAndTurnWithTheCar) {
  const stVector stOffset = {C_rOne, C_rOne, 0};
  struct stCase {
    int32_t lCount, lMax;
  } a_stCases[] = {{10, 10}, {100, 100}, {250, C_lNbMaxParticles}};
  for (const stCase &c : a_stCases) {
    stDebrisEmitter e{};
    fn_vSetupDebrisEmitter(&e, 1, 2, c.lCount, &stOffset);
    EXPECT_EQ(e.lMax, c.lMax) << c.lCount;
    EXPECT_TRUE(e.lRandomStart >= 0 && e.lRandomStart < c.lMax) << c.lCount;
    EXPECT_EQ(e.lActive, 0);
    // A spinning wheel throws every particle from under the car.
    g_ax_stCars[1].stMeca_.ax_stWheel[2].rSpinSpeed = 3 * C_rOne;
    fn_vMakeDebrisVelocities(&e);
    for (int32_t i = 0; i < e.lMax; ++i) {
      const stVector &v = e.a_stVelocities[i];
      EXPECT_NE(std::abs(v.x) + std::abs(v.y) + std::abs(v.z), 0) << c.lCount << " " << i;
      EXPECT_LT(e.a_stPositions[i].z, g_ax_stCars[1].stMeca_.stPosition.z) << c.lCount << " " << i;
    }
  }
  // A car turned a quarter about z (its forward axis along -y) turns the table's direction
  // with it.
  stCar &stCar2 = g_ax_stCars[2];
  stCar2.stMeca_.stOrientation.a_stRow[0] = {0, -C_rOne, 0};
  stCar2.stMeca_.stOrientation.a_stRow[1] = {C_rOne, 0, 0};
  stCar2.stMeca_.stOrientation.a_stRow[2] = {0, 0, C_rOne};
  stCar2.stMeca_.ax_rFreeMotion[C_lFreeSpeed] = 9000 << 8;
  stSparkEmitter e{};
  fn_vSparkDirection(&e, &stCar2);
  const stVector &d = g_a_stSparkDirections[19];
  EXPECT_EQ(e.stDirection.x, d.y);
  EXPECT_EQ(e.stDirection.y, -d.x);
  EXPECT_EQ(e.stDirection.z, d.z);
  e.lKind = C_lSparkBurst;
  e.lCount = 250;
  fn_vMakeSparkVelocities(&e);
  for (int32_t j = 0; j < C_lNbMaxParticles; ++j) EXPECT_EQ(e.a_lLifetime[0][j], C_lSparkBurstSteps) << j;
}
