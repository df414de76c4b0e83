// Set-up files: a round trip of the sample set-up, the set-up pages and the malformed files.
#include <gtest/gtest.h>

#include <cstring>

#include "race/race_pending.h"
#include "race/roster.h"
#include "sim/car.h"
#include "sim/setup.h"
#include "tests/sim/cars/cars_fixture.h"
#include "tools/writers/setup_writer.h"

namespace {

// Writes set-up files to a test folder, runs the race loader on them and compares the globals it
// fills with values worked out by hand, mostly in 16.16 fixed point. SetUp wires two roster
// drivers through two competitors to two cars, and the tests then call fn_vWrite before the
// reader, which finds the file under the circuit's name: "TRACK.lev" leads to TRACK.CRS. The
// results land in the cars and in tyre and aerodynamic tables outside the fixture, or in the
// set-up pages for the player path. The refusal tests expect the reader to end the process with
// code 1 and a message naming the file.
class SetupTest : public CarFilesTest {
protected:
  stRosterDriver m_a_stDrivers[2]{};
  stCarBruit m_stSound{};

  void SetUp() override {
    CarFilesTest::SetUp();
    // The driver's third text names the set-up (without case); the car model does not.
    std::strcpy(m_a_stDrivers[0].szText3, "car0");
    std::strcpy(m_a_stDrivers[1].szText3, "CAR1");
    // The models are crossed on purpose. A lookup by model would give car 0 the CAR1 entry with 40
    // kg of fuel instead of 60, and the round trip would fail.
    std::strcpy(m_a_stDrivers[0].szCarModel, "CAR1");
    std::strcpy(m_a_stDrivers[1].szCarModel, "CAR0");
    g_lNbCompetitors = 2;
    for (int i = 0; i < 2; ++i) {
      // The cars and competitors are globals that outlive a test, so they are cleared before being
      // linked again.
      g_ax_stCars[i] = stCar{};
      g_ax_stCars[i].lCarIndex = i;
      g_a_stCompetitor[i] = stCompetitor{};
      g_a_stCompetitor[i].p_stCar = &g_ax_stCars[i];
      g_a_stCompetitor[i].p_stRosterDriver = &m_a_stDrivers[i];
    }
    // One human and one computer car, so that a single read has to fill both tyre compound tables.
    g_a_stCompetitor[0].ulFlags = C_ulCompHuman;
    g_a_stCompetitor[1].ulFlags = C_ulCompComputer;
    g_p_stRaceCarSound = &m_stSound;
    g_bSetupPagesMode = 0;
  }
  // A failed ASSERT here leaves only this helper. The calling test is marked as failed but carries
  // on.
  void fn_vWrite(const std::vector<stWrtSetup> &a_st, long lDeclared = -1) {
    ASSERT_TRUE(WRT_fn_bWriteSetupFile(fn_szPath("TRACK.CRS", eDataKindVoitures), a_st, lDeclared));
  }
  std::vector<stWrtSetup> fn_aSample() {
    stWrtSetup stSecond = WRT_fn_stSampleSetup("CAR1");
    stSecond.a_lP[0] = 40 << 16; // the second car carries 40 kg of fuel
    // A third entry of the same name as the second: the first wins.
    stWrtSetup stThird = WRT_fn_stSampleSetup("car1");
    stThird.a_lP[0] = 7 << 16;
    return {WRT_fn_stSampleSetup("CAR0"), stSecond, stThird};
  }
};

TEST_F(SetupTest, RoundTripIntoTheCars) {
  fn_vWrite(fn_aSample());
  fn_vReadCarSetups("TRACK.lev");
  const stMeca &m = g_ax_stCars[0].stMeca_;
  EXPECT_EQ(m.rGravityFactor, C_rOne);
  EXPECT_EQ(m.lDriveType, 1);
  EXPECT_EQ(m.ax_stWheel[0].stLocalOffset.x, 98304);  // 1.5
  EXPECT_EQ(m.ax_stWheel[0].stLocalOffset.y, -52428); // -0.8f x 65536 truncated
  EXPECT_EQ(m.ax_stWheel[2].stLocalOffset.y, 52428);
  EXPECT_EQ(m.rBodyHeight, 19660); // 0.3f
  EXPECT_EQ(m.rInertiaX, 300 << 16);
  EXPECT_EQ(m.rWheelInertia, 2 << 16);
  EXPECT_EQ(m.ax_stWheel[1].rInertia, 2 << 16);
  EXPECT_EQ(m.ax_stWheel[0].rMass, 25 << 16); // half of the 50 kg axle
  EXPECT_EQ(m.ax_stWheel[3].rMass, 30 << 16);
  EXPECT_EQ(m.rDryMass, 600 << 16); // 490 + 2 x 25 + 2 x 30
  EXPECT_EQ(m.ax_stWheel[0].rRadius, 21626);
  EXPECT_EQ(m.rFuel, 60 << 16);
  // The product is 64878000, and its shift gives 989.96, cut to 989. The two brake slopes below
  // start from this truncated torque, not from the exact one.
  EXPECT_EQ(m.lMaxBrakeTorque, 989);      // 3000 x 21626 >> 16
  EXPECT_EQ(m.rBrakeKnee, 49152);         // knee 50 %: 1 - 0.25
  EXPECT_EQ(m.rBrakeLowSlope, 329);       // 989 x 16384 / 49152
  EXPECT_EQ(m.rBrakeHighSlope, 2967);     // 989 x 49152 / 16384
  EXPECT_EQ(m.rSteerAngleMax, 22880);     // 20 x 1144
  // The division has to be done in single precision: 0.8f is slightly above 0.8, and a double
  // quotient of 19.9999997 would truncate to 1310719.
  EXPECT_EQ(m.a_rGearRatio[1], 1310720);  // 16 / 0.8 in floats: 20.0
  EXPECT_EQ(m.a_rGearRatio[8], -1398101); // 16 / -0.75 = -21.333 x 65536: reverse turns the wheels backwards
  EXPECT_EQ(m.a_rGearRatio[0], 0);
  EXPECT_EQ(m.rFinalDrive, 16 << 16);
  EXPECT_EQ(m.rMaxEngineSpeed, 102945000); // 15000 x 6863
  ASSERT_NE(m.p_curEngineCurve, nullptr);
  EXPECT_NEAR(m.p_curEngineCurve->fMin, 1500 * 0.10471976, 1e-3);
  // The curve is indexed by speed in radians per second. The 13500 rpm from 1500 to 15000 spread
  // over 63.9 steps, so top speed lands just below 64.
  EXPECT_NEAR(m.p_curEngineCurve->fScale, 63.9 / 13500 * 9.5492964, 1e-6);
  // Rest position 0.33 - 0.05 - 0.3 = 21626 - 3276 - 19660; travel -0.05 from there.
  EXPECT_EQ(m.ax_stWheel[0].rRestPosition, -1310);
  // Travel is stored relative to the rest position, so the limit is -4586 and not the -3276 of the
  // file.
  EXPECT_EQ(m.ax_stWheel[0].rTravelLow, -1310 - 3276);
  EXPECT_EQ(m.ax_stWheel[0].lSpringSteepness, 60000);
  EXPECT_EQ(m.ax_stWheel[2].a_lDamper[C_lDamperBumpKnee], 13107);
  EXPECT_EQ(m.a_rCamber[1], -65536);
  // The human car read the player compounds; the computer car the computer ones.
  const stTyreCompound &t = g_aa_stTyreCompounds[C_lTyreTablePlayers][0];
  EXPECT_EQ(t.rWearRate, 32768);                                            // record 0: 0.5
  EXPECT_EQ(g_aa_stTyreCompounds[C_lTyreTablePlayers][4].rWearRate, 85196); // record 4: 1.3
  EXPECT_EQ(t.a_rCurveSwitch[0], 13625);                                    // sin(12 degrees)
  EXPECT_NE(g_aa_stTyreCompounds[C_lTyreTableComputers][0].a_rCurveSwitch[0], 0);
  EXPECT_NEAR(t.a_stGripCurve[0].fScale, 63.9 / 12 * 57.29578, 1e-3);
  // Each car keeps its own aerodynamic record.
  EXPECT_EQ(m.p_stAeroTable, &g_a_stAeroTables[0]);
  EXPECT_EQ(g_ax_stCars[1].stMeca_.p_stAeroTable, &g_a_stAeroTables[1]);
  EXPECT_EQ(g_a_stAeroTables[0].rSlipstreamMin, 32768); // 50.0 / 100
  EXPECT_EQ(g_a_stAeroTables[0].rSlipstreamRange, 20 << 16);
  EXPECT_FLOAT_EQ(m.ax_fAero[4], 13107 / 65536.0f);
  EXPECT_FLOAT_EQ(m.ax_fAero[2], static_cast<float>(0.4f * 20000 * 0.5 / 65536)); // pair 1, S1
  EXPECT_EQ(m.Bruit, &m_stSound);
  // The second car matched "CAR1", not the later "car1".
  EXPECT_EQ(g_ax_stCars[1].stMeca_.rFuel, 40 << 16);
}

TEST_F(SetupTest, TablesResetForEveryCircuit) {
  fn_vWrite(fn_aSample());
  fn_vReadCarSetups("TRACK.lev");
  // Another circuit whose computer compounds differ: they are read again.
  std::vector<stWrtSetup> a_st = fn_aSample();
  // The change goes into each entry, so the expected wear does not depend on which one the
  // computer car matches. A table kept from the first circuit would fail the check below.
  for (stWrtSetup &s : a_st) s.a_stTyres[1].a_stCompound[0].a_lWear[0] = 7 << 16;
  ASSERT_TRUE(WRT_fn_bWriteSetupFile(fn_szPath("OTHER.CRS", eDataKindVoitures), a_st));
  fn_vReadCarSetups("OTHER.lev");
  EXPECT_EQ(g_aa_stTyreCompounds[C_lTyreTableComputers][0].rWearRate, 7 << 16);
}

TEST_F(SetupTest, PlayerPages) {
  fn_vWrite(fn_aSample());
  std::strcpy(g_szCircuitFile, "TRACK.lev");
  g_bSplitScreen = 0;
  g_lPlayerGridSlot[0] = 5;
  // The player is reached through the grid: slot 5 leads to driver 0, whose third text selects the
  // CAR0 entry.
  g_a_stGridSlots[5].p_stRosterDriver = &m_a_stDrivers[0];
  // A marker no sample file produces: a normal race load would replace it with 20 << 16.
  g_a_stAeroTables[0].rSlipstreamRange = 12345;
  fn_vReadPlayerSetupPages(1);
  for (const stSetupPage &p : g_aa_stSetupPages[0]) {
    EXPECT_EQ(p.a_lDamperSteepness[1], 60000);
    EXPECT_EQ(p.a_lDamperBump[0], 4000);
    EXPECT_EQ(p.a_lDamperRebound[0], 5000);
    EXPECT_EQ(p.a_lGearBoxRatio[0], 15);        // 19660800 / 1310720
    // Going to radians and back does not return the exact figure: 20 degrees is 1310720, and the
    // page holds 207 units more.
    EXPECT_EQ(p.rSteeringAngle, 1310927);       // 22880 x 3754936 >> 16: 20.0 degrees
    EXPECT_EQ(p.lBrakingDistribution, 3604400); // 36044 x 100
    // The product is about 6.4e13, so it needs a 64-bit intermediate before the shift.
    EXPECT_EQ(p.rEngineSpeed, 983052806);       // 102945000 x 625823 >> 16: 15000 rpm
    EXPECT_EQ(p.lCaseHeightFront, 3276);
    EXPECT_EQ(p.lAileronInclineFront, 5 << 16);
    EXPECT_EQ(p.lAileronInclineRear, 8 << 16);
    EXPECT_EQ(p.a_rStopLength[0], 655);
  }
  // The pages take the travel as written in the file, without the rest position of -1310 that the
  // race car adds.
  EXPECT_EQ(g_a_lSetupTravelLow[0], -3276);
  EXPECT_EQ(g_a_lSetupTravelHigh[0], 3276);
  EXPECT_EQ(g_a_stAeroTables[0].rSlipstreamRange, 12345); // pages change no race value
  EXPECT_EQ(g_bSetupPagesMode, 0);
}

TEST_F(SetupTest, WrongFormatWordAndMissingEntry) {
  stWrtKsbf stFile = WRT_fn_stBuildSetupFile(fn_aSample());
  stFile.a_ucData[0] = 13; // format word 212 -> 13
  ASSERT_TRUE(WRT_fn_bWriteKsbf(fn_szPath("BADWORD.CRS", eDataKindVoitures), stFile));
  // EXPECT_EXIT runs the read in a child process, so the exit does not end this test and the
  // second case can follow.
  EXPECT_EXIT(fn_vReadCarSetups("BADWORD.lev"), ::testing::ExitedWithCode(1), "BINARY CHEKSUM: BADWORD.CRS");
  // Car 0 still finds its entry. One driver without a match is enough to refuse the load.
  std::strcpy(m_a_stDrivers[1].szText3, "NOSUCH");
  fn_vWrite(fn_aSample());
  EXPECT_EXIT(fn_vReadCarSetups("TRACK.lev"), ::testing::ExitedWithCode(1), "BINARY READBUF: TRACK.CRS");
}

TEST_F(SetupTest, MoreEntriesThanTheTableOrALongName) {
  std::vector<stWrtSetup> a_st(23, WRT_fn_stSampleSetup("CAR0"));
  fn_vWrite(a_st);
  EXPECT_EXIT(fn_vReadCarSetups("TRACK.lev"), ::testing::ExitedWithCode(1), "BINARY READBUF: TRACK.CRS");
  std::vector<stWrtSetup> a_stLong = fn_aSample();
  // No driver asks for this third entry, so the refusal shows that names are checked even in
  // entries no car uses. Fifteen characters and the terminator would fit.
  a_stLong[2].szName = "SIXTEEN_LETTERS_"; // 16 characters: one beyond the field
  fn_vWrite(a_stLong);
  EXPECT_EXIT(fn_vReadCarSetups("TRACK.lev"), ::testing::ExitedWithCode(1), "BINARY READBUF: TRACK.CRS");
}

struct ZeroCase {
  // Becomes the end of the test name, as in Refused/gear, so it has to be unique and made of
  // letters, digits or underscores.
  const char *szWhat;
  // A plain function pointer, so the lambdas in the case list cannot capture anything. It edits
  // the entry in place before the file is written.
  void (*p_fnBreak)(stWrtSetup &);
};
class SetupZeroTest : public SetupTest, public ::testing::WithParamInterface<ZeroCase> {};
TEST_P(SetupZeroTest, Refused) {
  std::vector<stWrtSetup> a_st = fn_aSample();
  // Entry 1 is the one car 1 matches, while car 0 still has a sound entry.
  GetParam().p_fnBreak(a_st[1]);
  fn_vWrite(a_st);
  EXPECT_EXIT(fn_vReadCarSetups("TRACK.lev"), ::testing::ExitedWithCode(1), "BINARY SETUPZERO: TRACK.CRS");
}
// Each case spoils one value and leaves the rest of the sample intact. Several are divisors: a
// gear ratio is 16 / gear, and the curve scale divides by fMax - fMin, so equal ends are refused
// although neither is zero.
INSTANTIATE_TEST_SUITE_P(Cases, SetupZeroTest,
                         ::testing::Values(ZeroCase{"track", [](stWrtSetup &s) { s.fRearHalfTrack = 0.0f; }},
                                           ZeroCase{"spring", [](stWrtSetup &s) { s.aa_lWheel[2][0] = 0; }},
                                           ZeroCase{"mass", [](stWrtSetup &s) { s.rFrontAxleMass = 0; }},
                                           ZeroCase{"inertia", [](stWrtSetup &s) { s.a_lInertia[4] = 0; }},
                                           ZeroCase{"gear", [](stWrtSetup &s) { s.a_fGear[8] = 0.0f; }},
                                           ZeroCase{"radius", [](stWrtSetup &s) { s.rRearRadius = 0; }},
                                           ZeroCase{"curve", [](stWrtSetup &s) { s.stEngine.fMax = s.stEngine.fMin; }}),
                         [](const ::testing::TestParamInfo<ZeroCase> &x) { return std::string(x.param.szWhat); });

} // namespace
