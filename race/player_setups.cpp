// Tyre sets, pit plans and the players' set-ups applied to their cars.
#include "race/player_setups.h"

#include <cstring>

#include "race/competitor.h"
#include "race/game_state.h"
#include "race/race_state.h"
#include "sim/car.h"
#include "sim/setup.h"

stPlayerTireSets g_a_stPlayerTireSets[2];
int32_t g_aa_lSetupWheelTable[4][4];
stCopiedPlayerSettings g_stCopiedPlayerSettings;
uint8_t g_bPlayerSettingsCopied;

namespace {

// Wing curves of the set-up's aerodynamic record: front downforce and drag, rear
// downforce and drag, each against the wing setting.
constexpr int32_t C_a_lWingCurve[4] = {0, 1, 3, 4};
// The aerodynamic terms they give (the wing terms of the set-up file's section 6).
constexpr int32_t C_a_lWingTerm[4] = {2, 3, 5, 6};

// Competitor of human player p: the one with that player index, or in a network race
// the first human competitor; -1 none.
int32_t fn_lPlayerCompetitor(int32_t p) {
  const int32_t n = g_lNbCompetitors < C_lNbMaxCompetitors ? g_lNbCompetitors : C_lNbMaxCompetitors;
  for (int32_t i = 0; i < n; ++i)
    if (g_a_stCompetitor[i].lPlayerIndex == p && fn_bIsHumanCar(&g_a_stCompetitor[i])) return i;
  if (p == 0)
    for (int32_t i = 0; i < n; ++i)
      if (fn_bIsHumanCar(&g_a_stCompetitor[i])) return i;
  return -1;
}

// Value of a curve at x, interpolated between its two nearest samples.
float fn_fCurveValueAt(const stCurve &stC, float fX) { return fn_fCurveAt(&stC, (fX - stC.fMin) * stC.fScale); }

void fn_vApplyPage(stMeca &m, const stSetupPage &stPage, const stAeroTable *p_stAero, int32_t lPlayer) {
  const stPlayerTireSets &stSets = g_a_stPlayerTireSets[lPlayer];
  const int32_t lSet = stPage.lTireType;
  const int32_t lType = lSet >= 0 && lSet < C_lNbTireSets ? stSets.a_stSets[lSet].ucType : 0;
  stTyreCompound *p_stCompound = &g_aa_stTyreCompounds[C_lTyreTablePlayers][fn_lCompoundOfTireType(lType)];
  for (int32_t i = 0; i < 4; ++i) {
    stWheel &w = m.ax_stWheel[i];
    w.p_stTyreTable = p_stCompound;
    // A zero spring would divide the static sag by 0: the car keeps its own.
    if (stPage.a_lDamperSteepness[i] != 0) w.lSpringSteepness = stPage.a_lDamperSteepness[i];
    w.a_lDamper[C_lDamperBump1] = stPage.a_lDamperBump[i];
    w.a_lDamper[C_lDamperRebound1] = stPage.a_lDamperRebound[i];
    m.a_rCamber[i] = stPage.a_rBodyAngle[i];
    w.rStopLength = stPage.a_rStopLength[i];
    // Ride height: the rest position below the body, the travel limits around it.
    const tdrReal rCase = (i & 1) ? stPage.lCaseHeightRear : stPage.lCaseHeightFront;
    w.rRestPosition = fn_lSaturateTo32(int64_t{w.rRadius} - rCase - m.rBodyHeight);
    w.rTravelLow = fn_lSaturateTo32(int64_t{g_a_lSetupTravelLow[i]} + w.rRestPosition);
    w.rTravelHigh = fn_lSaturateTo32(int64_t{g_a_lSetupTravelHigh[i]} + w.rRestPosition);
  }
  m.lRollSteepnessFront = stPage.lRollSteepnessFront;
  m.lRollSteepnessRear = stPage.lRollSteepnessRear;
  // The page holds 300 divided by each ratio (16.16); a zero value keeps the ratio.
  for (int32_t k = 1; k <= 6; ++k)
    if (stPage.a_lGearBoxRatio[k - 1] != 0) m.a_rGearRatio[k] = fn_lDiv(19660800, stPage.a_lGearBoxRatio[k - 1]);
  m.rSteerAngleMax = fn_rMul(stPage.rSteeringAngle, 1144);
  m.rMaxEngineSpeed = fn_rMul(stPage.rEngineSpeed, 6863);
  m.rBrakeBalance = stPage.lBrakingDistribution / 100;
  m.rFuel = stPage.rFuel;
  if (p_stAero) {
    const float a_fSetting[2] = {static_cast<float>(stPage.lAileronInclineFront) / 65536.0f,
                                 static_cast<float>(stPage.lAileronInclineRear) / 65536.0f};
    const float a_fScale[2] = {static_cast<float>(p_stAero->lScale1), static_cast<float>(p_stAero->lScale2)};
    for (int32_t k = 0; k < 4; ++k) {
      const int32_t lAxle = k / 2;
      m.ax_fAero[C_a_lWingTerm[k]] = fn_fCurveValueAt(p_stAero->a_stCurve[C_a_lWingCurve[k]], a_fSetting[lAxle]) *
                                     a_fScale[lAxle] * 0.5f / 65536.0f;
    }
  }
  int32_t a_lSag[4];
  fn_vComputeStaticWheelLoads(a_lSag, &m);
  for (int32_t i = 0; i < 4; ++i) m.ax_stWheel[i].rRestPosition -= a_lSag[i];
  fn_vResetCarDynamics(&m);
}

} // namespace

int32_t fn_lCompoundOfTireType(int32_t lType) { return lType >= 0 && lType < C_ucTireTypeWet ? lType + 1 : 0; }

void fn_vInitTireSet(stTireSet *p_stSet, int32_t lType) {
  const int32_t lSafeType = lType >= 0 && lType <= C_ucTireTypeWet ? lType : 0;
  p_stSet->ucType = static_cast<uint8_t>(lSafeType);
  p_stSet->lLaps = 0;
  const tdrReal rStart = g_aa_stTyreCompounds[C_lTyreTablePlayers][fn_lCompoundOfTireType(lSafeType)].rCompoundValue;
  for (stTireWheel &w : p_stSet->a_stWheel) {
    w.lUsage = 0;
    for (tdrReal &r : w.a_rTemperature) r = rStart;
  }
}

namespace {
// A new set of the players' tyres: type A, and a wear value of 100.0 for each compound.
void fn_vResetPlayerSet(stTireSet *p_stSet) {
  fn_vInitTireSet(p_stSet, 0);
  p_stSet->lNbWear = C_lNbTyreCompounds < C_lNbMaxWearValues ? C_lNbTyreCompounds : C_lNbMaxWearValues;
  for (int32_t k = 0; k < C_lNbMaxWearValues; ++k) p_stSet->a_rWear[k] = k < p_stSet->lNbWear ? 100 * C_rOne : 0;
}
} // namespace

void fn_vInitTyreSets(int32_t lWithReset, int32_t lPlayer) {
  if (lPlayer < 0 || lPlayer > 1) return;
  stPlayerTireSets &s = g_a_stPlayerTireSets[lPlayer];
  stSetupPage(&a_stPages)[3] = g_aa_stSetupPages[lPlayer];
  if (g_ucGameMode >= 2 && g_ucGameMode <= 5) {
    s.lNbDrySets = 2;
    a_stPages[0].lTireType = 0;
    a_stPages[1].lTireType = 1;
    if (lWithReset) {
      fn_vResetPlayerSet(&s.a_stSets[0]);
      fn_vResetPlayerSet(&s.a_stSets[1]);
    }
  } else {
    s.lNbDrySets = 1;
    a_stPages[1].lTireType = 0;
    if (lWithReset) fn_vResetPlayerSet(&s.a_stSets[0]);
  }
  stPitPlan &stPlan = s.stPitPlan_;
  const int32_t lLaps = g_lNbLaps > 0 ? g_lNbLaps : 0;
  stPlan.lNbStops = lLaps < C_lNbPitStopsMax ? lLaps : C_lNbPitStopsMax;
  for (int32_t i = 0; i < C_lNbPitStopsMax; ++i) {
    const bool bStop = i < stPlan.lNbStops;
    stPlan.a_rAmount[i] = bStop ? C_rPitStopFuel : 0;
    stPlan.a_lLap[i] = bStop ? static_cast<int32_t>(int64_t{i + 1} * lLaps / stPlan.lNbStops) : 0;
  }
}

void fn_vApplyPlayerSetups() {
  const int32_t lPlayers = g_bSplitScreen ? 2 : 1;
  for (int32_t p = 0; p < lPlayers; ++p) {
    const int32_t lComp = fn_lPlayerCompetitor(p);
    if (lComp < 0 || !g_a_stCompetitor[lComp].p_stCar) continue;
    stMeca &m = g_a_stCompetitor[lComp].p_stCar->stMeca_;
    fn_vApplyPage(m, g_aa_stSetupPages[p][1], m.p_stAeroTable, p);
  }
}

void fn_vRefreshSetupWheelTable() {
  const stSetupPage &stPage = g_aa_stSetupPages[0][1];
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t lRate = stPage.a_lDamperSteepness[i];
    const int32_t a_lOffsets[3] = {g_a_lSetupTravelLow[i], g_a_lSetupTravelHigh[i], stPage.a_rStopLength[i]};
    g_aa_lSetupWheelTable[i][0] = lRate;
    for (int32_t k = 0; k < 3; ++k) g_aa_lSetupWheelTable[i][k + 1] = lRate ? a_lOffsets[k] / lRate : a_lOffsets[k];
  }
}

void fn_vCopyPlayerSettings() {
  stCopiedPlayerSettings &c = g_stCopiedPlayerSettings;
  for (int32_t p = 0; p < 2; ++p) {
    const stPlayerSetup &s = g_a_stPlayerSetup[p];
    std::memcpy(c.a_szName[p], s.szName, sizeof c.a_szName[p]);
    std::memcpy(c.a_szName2[p], s.szName2, sizeof c.a_szName2[p]);
    std::memcpy(c.a_szCarModel[p], s.szCarModel, sizeof c.a_szCarModel[p]);
    c.a_lControl[p] = s.lControl;
    const stSetupPage &stPage = g_aa_stSetupPages[p][1];
    const int32_t a_lWords[5] = {stPage.lTireType, stPage.lBrakingDistribution, stPage.rFuel,
                                 stPage.lAileronInclineFront, stPage.lAileronInclineRear};
    std::memcpy(c.aa_lSetupWords[p], a_lWords, sizeof a_lWords);
  }
  g_bPlayerSettingsCopied = 1;
}
