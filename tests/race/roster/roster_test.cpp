// Roster reader, grid completion and grid placement.
#include <gtest/gtest.h>

#include <cstring>

#include "race/pit.h"
#include "race/race_ops.h"
#include "race/race_pending.h"
#include "race/roster.h"
#include "race/timing.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "sim/setup.h"
#include "tests/sim/cars/cars_fixture.h"
#include "tools/writers/roster_writer.h"
#include "tools/writers/setup_writer.h"

namespace {

// Each test writes a roster file, or sets the grid globals by hand, then calls the race code and
// checks the globals it leaves. Grid slots hold pointers into g_a_stRosterDrivers, so the usual
// order is to read the roster, clear the grid, set slots, mode and counts, and then make the call
// under test. This state outlives a test, which is why the tests set what they depend on and put
// some of it back at the end. The derived fixtures add table-driven cases and a one-sector circuit
// for placing cars.
class RosterTest : public CarFilesTest {
protected:
  void fn_vWrite(const stWrtRoster &stRoster) {
    // ASSERT_TRUE returns from this helper only, so the calling test carries on with its next line
    // after a failed write.
    ASSERT_TRUE(WRT_fn_bWriteRoster(fn_szPath(C_szRosterFile, eDataKindScripts), stRoster));
  }
  void fn_vReadSample(int32_t lTeams) {
    fn_vWrite(WRT_fn_stSampleRoster(lTeams));
    fn_vReadMenuInitBSS();
  }
  // An unplaced slot has position -1. The driver pointer, position and state are reset together,
  // because the grid code judges by the state whether a slot takes part.
  void fn_vClearGrid() {
    for (stGridSlot &s : g_a_stGridSlots) s = stGridSlot{nullptr, -1, C_ucGridEmpty, ""};
  }
};

TEST_F(RosterTest, RoundTrip) {
  fn_vReadSample(11);
  EXPECT_EQ(g_lNbRosterTeams, 11);
  EXPECT_EQ(g_lNbRosterDrivers, 22);
  EXPECT_STREQ(g_szRosterCarProject, "CARS");
  EXPECT_EQ(g_bRosterLoaded, 1);
  EXPECT_EQ(g_a_ucMenuSettings[139], 139);
  // The sample gives each team two consecutive drivers, so team 4 owns drivers 8 and 9, and its
  // second one is 4 * 2 + 1 = 9. The links are checked both ways, from team to driver and from
  // driver back to team.
  const stRosterTeam &t = g_a_stRosterTeams[4];
  EXPECT_EQ(t.ulId, 104u);
  EXPECT_STREQ(t.szName, "Erlin");
  EXPECT_EQ(t.lNbDrivers, 2);
  EXPECT_EQ(t.ucClass, 1); // teams 3..6 of 11 in the middle
  EXPECT_EQ(t.a_p_stDriver[1], &g_a_stRosterDrivers[9]);
  const stRosterDriver &d = g_a_stRosterDrivers[9];
  EXPECT_EQ(d.ulId, 1009u);
  EXPECT_STREQ(d.szCarModel, "CAR9"); // the fourth text
  EXPECT_STREQ(d.szName, "Number 9"); // the second text: its computer-driver profile
  EXPECT_STREQ(d.szText3, "Setup 9"); // the third: its set-up
  EXPECT_STREQ(d.szCode, "D9");
  EXPECT_EQ(d.p_stTeam, &g_a_stRosterTeams[4]);
}

struct BadRoster {
  const char *szName;
  // A plain function pointer, so the lambdas in the table can't capture anything.
  void (*p_fnBreak)(stWrtRoster &);
  // EXPECT_EXIT matches this as a regular expression against what the child process prints to
  // stderr.
  const char *szMessage;
};
class BadRosterTest : public RosterTest, public ::testing::WithParamInterface<BadRoster> {};
// The sample has 3 teams and 6 drivers, so team indices 0 to 2 and driver indices 0 to 5 are valid
// before the break. The file is written in the test process, while the read runs in a child
// process, whose exit with code 1 leaves the other tests running.
TEST_P(BadRosterTest, Refused) {
  stWrtRoster stRoster = WRT_fn_stSampleRoster(3);
  GetParam().p_fnBreak(stRoster);
  fn_vWrite(stRoster);
  EXPECT_EXIT(fn_vReadMenuInitBSS(), ::testing::ExitedWithCode(1), GetParam().szMessage);
}
// Excess counts give the WRITBUF message, while bad indices and overlong texts give READBUF. The
// count cases add only valid content, such as driver index 0 or copies of team 0, so the count
// alone is at fault. Driver 6 and team 3 are the first indices past the end. The names become test
// names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadRosterTest,
    ::testing::Values(
        BadRoster{"ThreeDrivers", [](stWrtRoster &r) { r.a_stTeams[1].a_ulDrivers.push_back(0); },
                  "BINARY WRITBUF: MenuInit.BSS"},
        BadRoster{"SeventeenTeams", [](stWrtRoster &r) { r.a_stTeams.resize(17, r.a_stTeams[0]); },
                  "BINARY WRITBUF: MenuInit.BSS"},
        BadRoster{"ThirtyThreeDrivers", [](stWrtRoster &r) { r.a_stDrivers.resize(33, r.a_stDrivers[0]); },
                  "BINARY WRITBUF: MenuInit.BSS"},
        BadRoster{"DriverIndex", [](stWrtRoster &r) { r.a_stTeams[0].a_ulDrivers[1] = 6; },
                  "BINARY READBUF: MenuInit.BSS"},
        BadRoster{"TeamIndex", [](stWrtRoster &r) { r.a_stDrivers[2].ulTeam = 3; }, "BINARY READBUF: MenuInit.BSS"},
        BadRoster{"LongTeamName", [](stWrtRoster &r) { r.a_stTeams[2].szName = std::string(32, 'x'); },
                  "BINARY READBUF: MenuInit.BSS"},
        BadRoster{"LongCode", [](stWrtRoster &r) { r.a_stDrivers[0].a_szText[5] = "ABCD"; },
                  "BINARY READBUF: MenuInit.BSS"}),
    [](const ::testing::TestParamInfo<BadRoster> &x) { return std::string(x.param.szName); });

// The byte is changed in the built image, since a stWrtRoster has no field for it; that is why
// this test bypasses fn_vWrite. The refusal must carry the CHEKSUM text, not one of those expected
// by the Refused cases.
TEST_F(RosterTest, FormatWord) {
  stWrtKsbf stFile = WRT_fn_stBuildRoster(WRT_fn_stSampleRoster(2));
  stFile.a_ucData[0] = 70;
  ASSERT_TRUE(WRT_fn_bWriteKsbf(fn_szPath(C_szRosterFile, eDataKindScripts), stFile));
  EXPECT_EXIT(fn_vReadMenuInitBSS(), ::testing::ExitedWithCode(1), "BINARY CHEKSUM: MenuInit.BSS");
}

TEST_F(RosterTest, ChampionshipFillTakesFirstFreeDrivers) {
  fn_vReadSample(3); // 6 drivers
  fn_vClearGrid();
  g_ucGameMode = 3;
  // Human in slot 0 with driver 2, and slot 1 human with the same driver: slot 1 redraws.
  g_a_stGridSlots[0] = {&g_a_stRosterDrivers[2], -1, C_ucGridHuman, "P1"};
  g_a_stGridSlots[1] = {&g_a_stRosterDrivers[2], -1, C_ucGridHuman, "P2"};
  g_lNbRaceHumans = 2;
  g_lNbRaceComputers = 2;
  g_lNbCompetitors = 4;
  fn_vFillGridWithComputerDrivers();
  // In mode 3 drivers are handed out in roster order, skipping those in use. Slot 0 keeps driver
  // 2, slot 1 gets 0, slot 2 gets 1, and slot 3 passes over 2 to get 3.
  EXPECT_EQ(g_a_stGridSlots[1].p_stRosterDriver, &g_a_stRosterDrivers[0]);
  EXPECT_EQ(g_a_stGridSlots[2].p_stRosterDriver, &g_a_stRosterDrivers[1]);
  EXPECT_EQ(g_a_stGridSlots[3].p_stRosterDriver, &g_a_stRosterDrivers[3]);
  EXPECT_EQ(g_a_stGridSlots[3].ucState, C_ucGridComputer);
  // Filling chooses drivers only; grid positions are left at -1 for a later step.
  EXPECT_EQ(g_a_stGridSlots[3].lGridPosition, -1);
  EXPECT_EQ(g_a_stGridSlots[4].ucState, C_ucGridEmpty);
  // More computer drivers than free roster drivers: the rest get driver 0.
  g_lNbRaceComputers = 6;
  // Two humans and six computer drivers need eight slots, but the roster has six drivers. Four are
  // free for the computer slots, so the last two slots fall back to driver 0.
  g_lNbCompetitors = 8;
  fn_vFillGridWithComputerDrivers();
  EXPECT_EQ(g_a_stGridSlots[7].p_stRosterDriver, &g_a_stRosterDrivers[0]);
}

// The total is raised to the number of humans, and the computer count becomes what remains: 1 - 1
// = 0. It starts at 1 here so that the change shows.
TEST_F(RosterTest, CompetitorCountFollowsTheHumans) {
  fn_vReadSample(3);
  fn_vClearGrid();
  g_ucGameMode = 3;
  g_a_stGridSlots[0] = {&g_a_stRosterDrivers[0], 1, C_ucGridHuman, "P1"};
  g_lNbRaceHumans = 1;
  g_lNbRaceComputers = 1;
  g_lNbCompetitors = 0;
  fn_vFillGridWithComputerDrivers();
  // 0 < 1 human: one competitor, no computer driver.
  EXPECT_EQ(g_lNbCompetitors, 1);
  EXPECT_EQ(g_lNbRaceComputers, 0);
}

TEST_F(RosterTest, SingleRaceDealsTheFrontToClassTwo) {
  fn_vReadSample(6); // teams 0 and 1 class 2 (4 drivers), 2 and 3 class 1, 4 and 5 class 0
  fn_vClearGrid();
  g_ucGameMode = 1;
  // A fixed seed makes the shuffle repeatable. The checks rely on the class blocks only, not on
  // the exact order inside them.
  fn_vSeedGridRandom(12345);
  for (int i = 0; i < 12; ++i) g_a_stGridSlots[i] = {&g_a_stRosterDrivers[i], -1, C_ucGridComputer, ""};
  // Slot 31 is empty after fn_vClearGrid, so none of the twelve dealt cars belongs to the player.
  g_lPlayerGridSlot[0] = 31;
  g_lNbCompetitors = 12;
  fn_vDealGridPositions();
  for (int i = 0; i < 12; ++i) {
    const int32_t p = g_a_stGridSlots[i].lGridPosition;
    const int lClass = g_a_stRosterDrivers[i].p_stTeam->ucClass;
    // Positions 1..4 to class 2, 5..8 to class 1, 9..12 to class 0.
    EXPECT_EQ(lClass, p <= 4 ? 2 : (p <= 8 ? 1 : 0)) << i;
  }
  // The class check alone would accept two cars on one position; this proves that 1 to 12 are each
  // used. Positions count from 1, hence 13 entries with index 0 unused.
  bool a_bSeen[13] = {};
  for (int i = 0; i < 12; ++i) a_bSeen[g_a_stGridSlots[i].lGridPosition] = true;
  for (int p = 1; p <= 12; ++p) EXPECT_TRUE(a_bSeen[p]) << p;
}

// Slots 0..5 used (slot 1 and slot 4 human), slot 6 empty; positions start as given.
struct SetupPositions {
  const char *szName;
  uint8_t ucMode;
  uint8_t bClient;
  uint32_t ulOptions;
  // With 0 there are no results yet, and a championship grid is then laid out like a single race.
  int32_t lChampionshipRace;
  int32_t a_lBefore[6];
  int32_t a_lAfter[6];
};
class SetupPositionsTest : public RosterTest, public ::testing::WithParamInterface<SetupPositions> {};
// Slot 6 is given a position and the highest points but stays in the empty state, which shows that
// the state alone decides who is ranked.
TEST_P(SetupPositionsTest, FollowTheGameMode) {
  const SetupPositions &c = GetParam();
  fn_vReadSample(3);
  fn_vClearGrid();
  for (int i = 0; i < 6; ++i)
    g_a_stGridSlots[i] = {&g_a_stRosterDrivers[i], c.a_lBefore[i],
                          static_cast<uint8_t>(i == 1 || i == 4 ? C_ucGridHuman : C_ucGridComputer), ""};
  g_a_stGridSlots[6].lGridPosition = 77; // empty: left alone
  g_ucGameMode = c.ucMode;
  g_bFollowNetworkHost = c.bClient;
  g_ulRaceOptions = c.ulOptions;
  g_lChampionshipRace = c.lChampionshipRace;
  // Standings: 2 leads on points, 0 and 5 tie on points (0 has the lower time), 3 and 4 tie
  // on both, 1 has none.
  g_stChampionship = stChampionship{};
  // Slot 2 leads with 16. Slots 0 and 5 have 10 each, and times 100 and 200 put them second and
  // third. Slots 3 and 4 are equal on both and share rank 4, so slot 4 moves on to 5. Slot 1 comes
  // sixth.
  const int32_t a_lPoints[6] = {10, 0, 16, 4, 4, 10};
  const tdrReal a_rTime[6] = {100, 100, 100, 50, 50, 200};
  for (int i = 0; i < 6; ++i) {
    g_stChampionship.a_lPoints[i] = a_lPoints[i];
    g_stChampionship.a_rTime[i] = a_rTime[i];
  }
  g_stChampionship.a_lPoints[6] = 99; // an empty slot takes no place
  fn_vAssignSetupGridPositions(g_a_stGridSlots);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(g_a_stGridSlots[i].lGridPosition, c.a_lAfter[i]) << i;
  EXPECT_EQ(g_a_stGridSlots[6].lGridPosition, 77);
  // These globals would change the outcome of later tests. The checks above use EXPECT, which
  // doesn't leave the test, so this reset is reached after a mismatch too.
  g_bFollowNetworkHost = 0;
  g_ulRaceOptions = 0;
  g_lChampionshipRace = 0;
}
// Without standings, the computer slots 0, 2, 3 and 5 take places 1 to 4 in slot order, and the
// human slots 1 and 4 take 5 and 6. The client and option 4 cases give every car the same place,
// so clashes are not resolved there.
INSTANTIATE_TEST_SUITE_P(
    Roster, SetupPositionsTest,
    ::testing::Values(
        SetupPositions{"ComputersFirstHumansBehind", 1, 0, 0, 0, {-1, -1, -1, -1, -1, -1}, {1, 5, 2, 3, 6, 4}},
        SetupPositions{"ChampionshipWithoutResults", 3, 0, 0, 0, {9, 9, 9, 9, 9, 9}, {1, 5, 2, 3, 6, 4}},
        SetupPositions{"NetworkClient", 1, 1, 0, 0, {-1, -1, -1, -1, -1, -1}, {1, 1, 1, 1, 1, 1}},
        SetupPositions{"EveryCarRankedFirst", 1, 0, 4, 0, {-1, -1, -1, -1, -1, -1}, {8, 8, 8, 8, 8, 8}},
        // Standings 2, 0, 5, 3 = 4 (the later of the tied pair takes the first free place), 1.
        SetupPositions{"ChampionshipFromTheStandings", 3, 0, 0, 2, {-1, -1, -1, -1, -1, -1}, {2, 6, 1, 4, 5, 3}},
        SetupPositions{"CustomChampionshipFromTheStandings", 4, 0, 0, 1, {-1, -1, -1, -1, -1, -1}, {2, 6, 1, 4, 5, 3}}),
    [](const ::testing::TestParamInfo<SetupPositions> &i) { return std::string(i.param.szName); });

TEST_F(RosterTest, ClashingMissingOrOutsidePositionsTakeTheFirstFree) {
  fn_vReadSample(3);
  fn_vClearGrid();
  const int32_t a_lBefore[6] = {3, 3, -1, 40, 1, 3};
  for (int i = 0; i < 6; ++i) g_a_stGridSlots[i] = {&g_a_stRosterDrivers[i], a_lBefore[i], C_ucGridComputer, ""};
  g_a_stGridSlots[7].lGridPosition = 2; // empty: neither holds nor takes a place
  fn_vResolveGridPositionClashes(g_a_stGridSlots);
  // Valid places are claimed before any free one is handed out: slot 0 keeps 3 and slot 4 keeps 1,
  // though slot 4 comes late. Slot 1 therefore gets 2, not 1, and slots 2, 3 and 5 get 4, 5 and 6.
  const int32_t a_lAfter[6] = {3, 2, 4, 5, 1, 6};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(g_a_stGridSlots[i].lGridPosition, a_lAfter[i]) << i;
  EXPECT_EQ(g_a_stGridSlots[7].lGridPosition, 2);
  // A full grid of 32 clashing slots still ends with 32 different places.
  for (int i = 0; i < NB_GRID_SLOTS; ++i) g_a_stGridSlots[i] = {&g_a_stRosterDrivers[i % 6], 1, C_ucGridComputer, ""};
  fn_vResolveGridPositionClashes(g_a_stGridSlots);
  bool a_bSeen[NB_GRID_SLOTS + 1] = {};
  for (const stGridSlot &s : g_a_stGridSlots) {
    // The range is asserted first because the position is used as an index into a_bSeen just
    // below.
    ASSERT_GE(s.lGridPosition, 1);
    ASSERT_LE(s.lGridPosition, NB_GRID_SLOTS);
    EXPECT_FALSE(a_bSeen[s.lGridPosition]) << s.lGridPosition;
    a_bSeen[s.lGridPosition] = true;
  }
}

// Mode 6 forces weather 0 whatever the option says. In mode 1, option 2 is taken as it is and
// option 3 draws a value from 0 to 2.
TEST_F(RosterTest, WeatherAndLaps) {
  g_ucGameMode = 6;
  g_stRaceOptions.ucWeatherOption = 2;
  fn_vChooseWeather();
  EXPECT_EQ(g_lRaceWeather, 0);
  g_ucGameMode = 1;
  fn_vChooseWeather();
  EXPECT_EQ(g_lRaceWeather, 2);
  g_stRaceOptions.ucWeatherOption = 3;
  fn_vSeedGridRandom(1);
  for (int i = 0; i < 20; ++i) {
    fn_vChooseWeather();
    EXPECT_GE(g_lRaceWeather, 0);
    EXPECT_LE(g_lRaceWeather, 2);
  }
  // 50 % of a 7-lap entry: 3 laps; the set-up pages of the player are read on the way (the entry named by
  // the driver's third text, in any case).
  fn_vReadSample(2);
  fn_vClearGrid();
  g_ucGameMode = 0;
  g_bFollowNetworkHost = 0;
  g_bSplitScreen = 0;
  g_lPlayerGridSlot[0] = 0;
  // Roster driver 1 has the third text "Setup 1", which must find the entry written below as
  // "setup 1". The player's slot index has to point at this slot for its pages to be read.
  g_a_stGridSlots[0] = {&g_a_stRosterDrivers[1], -1, C_ucGridHuman, "P1"};
  g_lSelectedCircuit = 0;
  std::strcpy(g_a_stCircuitEntries[0].szName, "Ring");
  g_a_stCircuitEntries[0].lLaps = 7;
  g_stRaceOptions.lRaceLength = 50;
  // The file name comes from the circuit entry's name, so it must match the "Ring" copied above.
  ASSERT_TRUE(WRT_fn_bWriteSetupFile(fn_szPath("Ring.CRS", eDataKindVoitures), {WRT_fn_stSampleSetup("setup 1")}));
  g_lNbCompetitors = 1;
  fn_vFinishRaceSetup();
  // 7 * 50 / 100 is 3.5, and the fraction is dropped.
  EXPECT_EQ(g_lRaceLaps, 3);
  EXPECT_STREQ(g_szCircuitFile, "Ring.lev");
  EXPECT_EQ(g_a_stGridSlots[0].lGridPosition, 1);
  EXPECT_EQ(g_a_lModePair[0], 1);
  EXPECT_EQ(g_a_lModePair[1], 4);
  EXPECT_EQ(g_aa_stSetupPages[0][1].a_lDamperSteepness[0], 60000);
  // Shortened races keep at least one lap: 50 % of one lap, 75 % of one lap, 50 % of three.
  struct stCase {
    int32_t lLaps, lPercent, lRaceLaps;
  };
  // One lap at 50 or 75 percent truncates to 0 and is raised to 1. Three laps at 50 percent give
  // 1.5, which truncates to 1 without the minimum.
  for (const stCase &k : {stCase{1, 50, 1}, stCase{1, 75, 1}, stCase{3, 50, 1}, stCase{1, 100, 1}}) {
    g_a_stCircuitEntries[0].lLaps = k.lLaps;
    g_stRaceOptions.lRaceLength = k.lPercent;
    fn_vFinishRaceSetup();
    EXPECT_EQ(g_lRaceLaps, k.lRaceLaps) << k.lLaps << " laps at " << k.lPercent << " %";
  }
  g_stRaceOptions.lRaceLength = 100;
}

// The model is compared without regard to case, and the team is both returned and stored in the
// competitor. A result of 0 can mean team 0 or no match.
TEST_F(RosterTest, TeamOfACarModel) {
  fn_vReadSample(3);
  stCompetitor stComp{};
  EXPECT_EQ(fn_lFindTeamOfCarModel(&stComp, "car4"), 2); // first driver of team 2 drives CAR4
  EXPECT_EQ(stComp.lTeamIndex, 2);
  EXPECT_EQ(fn_lFindTeamOfCarModel(&stComp, "CAR5"), 0); // a second driver does not count
}

// A pit box is found by the competitor's whole racing-team name, else by its first word, in any case; box 0
// otherwise.
TEST_F(RosterTest, PitBoxOfTheTeamsFirstWord) {
  stWrtRoster stRoster = WRT_fn_stSampleRoster(3);
  for (int32_t t = 0; t < 3; ++t) stRoster.a_stTeams[t].szName = "Team" + std::to_string(t + 1) + " Racing";
  fn_vWrite(stRoster);
  fn_vReadMenuInitBSS();
  g_lNbPitBoxes = 4;
  const char *a_szLabel[4] = {"Team2 Racing", "TEAM3", "team2", "Team1"};
  for (int32_t b = 0; b < 4; ++b)
    std::snprintf(g_a_stPitBoxes[b].szTeam, sizeof g_a_stPitBoxes[b].szTeam, "%s", a_szLabel[b]);
  // Team 0 has no whole-name label, so its first word finds box 3. Team 1 matches box 0 by whole
  // name, which wins over "team2" in box 2. Team 2 finds "TEAM3" in box 1. Indices -1 and 3 lie
  // outside the three teams and give box 0.
  struct {
    int32_t lTeam, lBox;
  } a_stCases[] = {{0, 3}, {1, 0}, {2, 1}, {-1, 0}, {3, 0}};
  for (const auto &k : a_stCases) {
    stCompetitor stComp{};
    stComp.lTeamIndex = k.lTeam;
    EXPECT_EQ(fn_lGetPitBox(&stComp), k.lBox) << k.lTeam;
  }
  g_lNbPitBoxes = 0;
}

// Provides a circuit of one sector, a cube reaching 100.0 in 16.16 units to each side of the
// origin, and a car with four wheels.
class PlacementTest : public RosterTest {
protected:
  // A member rather than a local of SetUp, since Liste_Secteurs points at it for the whole test.
  stSecteur m_stSector{};
  void SetUp() override {
    RosterTest::SetUp();
    m_stSector.Boite_Min = {-(100 << 16), -(100 << 16), -(100 << 16)};
    m_stSector.Boite_Max = {100 << 16, 100 << 16, 100 << 16};
    Liste_Secteurs = &m_stSector;
    g_lNbSecteurs = 1;
    g_ax_stCars[0] = stCar{};
    stMeca &m = g_ax_stCars[0].stMeca_;
    for (int i = 0; i < 4; ++i) {
      // Wheels 0 and 2 have x = +1.0, 1 and 3 have -1.0; wheels 0 and 1 have y = -1.0, 2 and 3
      // have +1.0.
      m.ax_stWheel[i].stLocalOffset = {i & 1 ? -(1 << 16) : (1 << 16), i < 2 ? -(1 << 16) : (1 << 16), 0};
      // Set so that the test can see the placement clear it.
      m.ax_stWheel[i].ucInContact = 1;
    }
    m.ax_stWheel[0].lSpringSteepness = 1;
    m.rMaxEngineSpeed = 1000 << 16;
  }
  void TearDown() override {
    Liste_Secteurs = nullptr;
    g_lNbSecteurs = 0;
    RosterTest::TearDown();
  }
};

TEST_F(PlacementTest, CarStandsAboveItsStartFacingItsDirection) {
  stStartPosition stStart{};
  stStart.stPosition = {5 << 16, 6 << 16, 2 << 16};
  stStart.stDirection = {0, -(3 << 16), 1 << 16}; // facing -y, a little upwards
  // A non-zero start value, to show that placing the car resets the count.
  g_a_stTimingRecord[0].lWrongWayCount = 9;
  // A two-point ideal line: only the first point lies on the grid stretch (stamp <= 500).
  stArcPoint a_stPoints[2]{};
  a_stPoints[0].stPosition = {40 << 16, 6 << 16, 0};
  a_stPoints[0].uwStamp = 100;
  a_stPoints[1].stPosition = {5 << 16, 7 << 16, 0};
  a_stPoints[1].uwStamp = 900;
  stArc stArc0{};
  stArc0.p_stFirst = &a_stPoints[0];
  stArc0.p_stLast = &a_stPoints[1];
  // A single arc forms a closed ring by pointing to itself in both directions.
  stArc0.p_stNext = stArc0.p_stPrev = &stArc0;
  g_p_stArcs = &stArc0;
  p_stAllPoints = a_stPoints;
  g_lNbArcs = g_lNbMainArcs = 1;
  g_lNbArcPoints = 2;
  g_bArcsLoaded = 1;
  g_ax_stCars[0].lCarIndex = 0;
  g_a_stCompetitor[0].stCursor = {};
  // The last argument selects how the cursor is found. The car at (5, 6) is 1.0 from the second
  // point and 35.0 from the first, yet the start form takes the first because only that one lies
  // on the grid stretch. With 0 the distance decides.
  EXPECT_EQ(fn_lPlaceCarOnGrid(&g_ax_stCars[0], &stStart, 1), 1);
  EXPECT_EQ(g_a_stCompetitor[0].stCursor.p_stPoint, &a_stPoints[0]); // the start form
  EXPECT_EQ(fn_lPlaceCarOnGrid(&g_ax_stCars[0], &stStart, 0), 1);
  EXPECT_EQ(g_a_stCompetitor[0].stCursor.p_stPoint, &a_stPoints[1]); // the nearest point
  // The arcs and points are locals of this test, so the globals must stop pointing at them before
  // it returns.
  g_bArcsLoaded = 0;
  g_p_stArcs = nullptr;
  p_stAllPoints = nullptr;
  g_lNbArcs = g_lNbMainArcs = g_lNbArcPoints = 0;
  const stMeca &m = g_ax_stCars[0].stMeca_;
  // The start's height is 2.0, and the car is put 1.0 above it.
  EXPECT_EQ(m.stPosition.z, 3 << 16);
  EXPECT_EQ(m.stOrientation.a_stRow[0].x, 0);
  // The precise normalisation floors its result: within one raw unit of the unit vector.
  EXPECT_NEAR(m.stOrientation.a_stRow[0].y, -C_rOne, 1);
  // The upward part of the start direction is dropped, so the car stands level.
  EXPECT_EQ(m.stOrientation.a_stRow[0].z, 0);
  // side = up x forward = (0,0,1) x (0,-1,0) = (1, 0, 0)
  EXPECT_NEAR(m.stOrientation.a_stRow[1].x, C_rOne, 1);
  EXPECT_EQ(m.stOrientation.a_stRow[2].z, C_rOne);
  // Facing -y means a yaw of minus a quarter turn.
  EXPECT_NEAR(m.ax_rFreeMotion[C_lFreeYaw] / 65536.0, -M_PI / 2, 1e-4);
  for (const stWheel &w : m.ax_stWheel) {
    EXPECT_EQ(w.p_stSector, &m_stSector);
    EXPECT_EQ(w.ucInContact, 0);
  }
  EXPECT_EQ(g_a_stTimingRecord[0].lWrongWayCount, 0);
}

TEST_F(PlacementTest, DefaultStartAtTheFirstRoadFaceBeyondTheLimit) {
  // Triangle 0 starts at x = 65000 (not beyond), triangle 1 at 65001 (taken, though the
  // quad beyond it lies farther); a bad index is passed by.
  stVector a_stVertices[7] = {{65000, 0, 0},       {3 << 16, 0, 0},         {65000, 3 << 16, 0},
                              {65001, 0, 1 << 16}, {65001 + 6, 6, 1 << 16}, {65001 + 3, 9, 4 << 16},
                              {900 << 16, 0, 0}};
  stTriangle a_stTriangles[3]{};
  // There are seven vertices, so index 7 is the first one out of range.
  const int16_t aa_wFaces[3][3] = {{0, 1, 2}, {7, 0, 1}, {3, 4, 5}};
  for (int t = 0; t < 3; ++t) std::memcpy(a_stTriangles[t].a_wVertex, aa_wFaces[t], sizeof aa_wFaces[t]);
  std::swap(a_stTriangles[1], a_stTriangles[2]); // 0, the good one, then the bad index
  stQuadrilatere stQuad{};
  const int16_t a_wQuad[4] = {6, 6, 6, 6};
  std::memcpy(stQuad.a_wVertex, a_wQuad, sizeof a_wQuad);
  stObjet stRoad{};
  stRoad.Nb_Sommets = 7;
  stRoad.Nb_Triangles = 3;
  stRoad.Nb_Quadrilateres = 1;
  stRoad.P_Sommet = a_stVertices;
  stRoad.P_Triangle = a_stTriangles;
  stRoad.P_Quadrilatere = &stQuad;
  stSecteur a_stSectors[2]{};
  a_stSectors[1].Route = &stRoad; // sector 0 has no road
  Liste_Secteurs = a_stSectors;
  g_lNbSecteurs = 2;
  // Preset to 9 so that the change to exactly one start position shows.
  g_lNbStartPositions = 9;
  fn_vComputeDefaultStartPosition();
  EXPECT_EQ(g_lNbStartPositions, 1);
  // The start is the mean of the face's corners: x is 65001 + (0 + 6 + 3) / 3, y is (0 + 6 + 9) /
  // 3 = 5, and z is (1 + 1 + 4) / 3 = 2.0.
  EXPECT_EQ(g_a_stStartPositions[0].stPosition.x, 65001 + 3);
  EXPECT_EQ(g_a_stStartPositions[0].stPosition.y, 5);
  EXPECT_EQ(g_a_stStartPositions[0].stPosition.z, 2 << 16);
  EXPECT_EQ(g_a_stStartPositions[0].stDirection.x, C_rOne);
  // Only the quad lies beyond the limit once the triangle is moved back.
  a_stVertices[3].x = 10;
  // The triangle's other two corners still lie beyond 65000, so one corner past the limit isn't
  // enough for a face to be taken. Triangle 0 is passed over in the same way.
  fn_vComputeDefaultStartPosition();
  EXPECT_EQ(g_a_stStartPositions[0].stPosition.x, 900 << 16);
  // No face beyond it: nothing changes.
  a_stVertices[6].x = 0;
  g_lNbStartPositions = 9;
  fn_vComputeDefaultStartPosition();
  EXPECT_EQ(g_lNbStartPositions, 9);
}

TEST_F(PlacementTest, OffTheCircuitOrBeyondTheStarts) {
  stStartPosition stStart{};
  // x = 500.0 lies outside the only sector, which ends at 100.0, so no sector can be found for the
  // wheels.
  stStart.stPosition = {500 << 16, 0, 0};
  stStart.stDirection = {C_rOne, 0, 0};
  EXPECT_EXIT(fn_lPlaceCarOnGrid(&g_ax_stCars[0], &stStart, 1), ::testing::ExitedWithCode(1), "CONC WHEEL");
  fn_vReadSample(2);
  fn_vClearGrid();
  // Position 5 exceeds the four start positions set below. The competitor is tied to this slot
  // only by having the same roster driver.
  g_a_stGridSlots[3] = {&g_a_stRosterDrivers[1], 5, C_ucGridComputer, ""};
  g_lNbStartPositions = 4;
  stCompetitor stComp{};
  stComp.p_stCar = &g_ax_stCars[0];
  stComp.p_stRosterDriver = &g_a_stRosterDrivers[1];
  EXPECT_EXIT(fn_vPlaceCompetitorOnGrid(&stComp), ::testing::ExitedWithCode(1), "CONC DEPART");
}

} // namespace
