// Cockpit screen and lap panels.
#include "overlay/cockpit_screen.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "overlay/foca_screens.h"
#include "overlay/hud_elements.h"
#include "overlay/hud_fade.h"
#include "overlay/hud_format.h"
#include "overlay/race_screens.h"
#include "race/classification.h"
#include "race/competitor.h"
#include "race/race_pending.h"
#include "race/race_state.h"
#include "sim/damage_services.h"
#include "race/roster.h"
#include "render/car_draw.h"
#include "sim/car.h"
#include "sim/damage.h"

// Draws the instruments of the cockpit view and the lap panels. HUD elements are looked up by name
// once in the bind step, and the drawing and timing-line calls then work with the stored ids, so
// binding has to come first and after the roster is loaded. Instruments use the id row of the
// competitor's team, while the panels share one set of ids. Game mode 6 selects the time attack
// panel and other modes the race panel. Timing-line calls write texts and start fades, which the
// per-frame drawing then shows.
stCockpitTexts g_a_stCockpitTexts[C_lNbMaxCockpitTeams];
int32_t g_a_lRaceModePanelOn[2];
// Stays -1 until the time attack panel has been placed for the first time, which forces that first
// placement.
int32_t g_lTimeAttackViewType = -1;
// One bit per shift light, bit 0 for the first. Live drawing writes it, and a playing replay reads
// it instead of working the lights out.
uint8_t g_ucReplayRevLeds;

namespace {

// Indexed by eCockpitItem, so both lists must keep the same order: entry 11, "RearLeftWheel", is
// C_lCkRearLeftWheel. Binding stores the ids by this index.
constexpr const char *C_a_szItems[C_lNbCockpitItems] = {
    "Speed",          "RevCounter", "Gear",           "PitLed",          "Fuel",        "RevFuel",
    "FrontWing",      "Nose",       "FrontLeftWheel", "FrontRightWheel", "Chassis",     "RearLeftWheel",
    "RearRightWheel", "BackWing",   "Radio",          "FuelUnit",        "RevFuelUnit", "RevUnit",
    "SpeedUnit",      "RevCoef",    "RevCLedY1",      "RevCLedY2",       "RevCLedR1",   "RevCLedR2"};
constexpr const char *C_a_szLineLabels[3] = {"", "INTER1", "INTER2"};

struct stLapPanelElements {
  int32_t lRmFront, lRmBehind, lRmBox;
  int32_t lRmLapTime, lRmLapNum, lRmDeltaFront, lRmNameFront, lRmInterFront, lRmDeltaBehind, lRmNameBehind,
      lRmInterBehind, lRmPosition;
  int32_t lTaDelta, lTaLapTimeFade, lTaInter1, lTaInter2, lTaBestLap, lTaBoxFade, lTaBox;
  int32_t a_lTa[14];
  int32_t lTaUp, lTaDown;
};
stLapPanelElements g_stLP;
constexpr const char *C_a_szTaTexts[14] = {
    "Xst_Cockpit_TaLapTime",         "Xst_Cockpit_TaDeltaTime",       "Xst_Cockpit_TaLeftBestLapWord",
    "Xst_Cockpit_TaLeftInter1Word",  "Xst_Cockpit_TaLeftInter2Word",  "Xst_Cockpit_TaLeftBestLap",
    "Xst_Cockpit_TaLeftInter1",      "Xst_Cockpit_TaLeftInter2",      "Xst_Cockpit_TaRightBestLapWord",
    "Xst_Cockpit_TaRightInter1Word", "Xst_Cockpit_TaRightInter2Word", "Xst_Cockpit_TaRightBestLap",
    "Xst_Cockpit_TaRightInter1",     "Xst_Cockpit_TaRightInter2"};
// Positions in C_a_szTaTexts. The jumps to 5 and 11 pass over the word labels at 2 to 4 and 8 to
// 10, which are drawn but not rewritten here. Moving a name in that table means changing these
// values.
enum {
  C_lTaLapTime,
  C_lTaDeltaTime,
  C_lTaLeftBestLap = 5,
  C_lTaLeftInter1,
  C_lTaLeftInter2,
  C_lTaRightBestLap = 11,
  C_lTaRightInter1,
  C_lTaRightInter2
};

// Writes the decimal text of ll at p_c (at most 20 characters, no end mark) and returns its end.
char *fn_p_cAppendDecimal(char *p_c, int64_t ll) { return std::to_chars(p_c, p_c + 20, ll).ptr; }

// Works in place and keeps the length, so a padded "  7" becomes "!!7".
void fn_vBlanksToBang(char *sz) {
  for (; *sz; ++sz)
    if (*sz == ' ') *sz = '!';
}

// Cockpit long format, short below one minute.
void fn_vCockpitTime(char *sz, size_t ul, int32_t lTime) {
  HAB_fn_vFormatLapTimeShort(sz, ul, C_szCockpitLongFormat, C_szCockpitShortFormat, lTime);
}

// Null for an index outside the table or beyond the cars in the race, so callers can test one
// pointer instead of the ranges.
const stCompetitor *fn_p_stComp(int32_t c) {
  return c >= 0 && c < C_lNbMaxCompetitors && c < HAB_fn_lNbRaceCompetitors() ? &g_a_stCompetitor[c] : nullptr;
}

// Starting this fade also holds the lap time: the time attack panel does not rewrite that text
// until the fade is off, once a lap is counted.
void fn_vSignedDelta(int32_t v, int32_t lDelta) {
  char sz[32];
  HAB_fn_vFormatSignedTime(sz, sizeof sz, C_szTvLongFormat, C_szTvShortFormat, lDelta);
  HAB_fn_vSetText(g_stLP.a_lTa[C_lTaDeltaTime], v, "%s", sz);
  HAB_fn_lStartFade(g_stLP.lTaDelta, v, C_lFadeCycle);
}

} // namespace

int32_t HAB_fn_lCompetitorTeam(int32_t c) {
  const stCompetitor *p = fn_p_stComp(c);
  if (!p || !p->p_stRosterDriver || !p->p_stRosterDriver->p_stTeam) return -1;
  // The difference of the two pointers is the team's row. It is checked against both the roster
  // count and the cockpit limit, because callers index g_a_stCockpitTexts with it.
  const int64_t ll = p->p_stRosterDriver->p_stTeam - g_a_stRosterTeams;
  return ll >= 0 && ll < g_lNbRosterTeams && ll < C_lNbMaxCockpitTeams ? static_cast<int32_t>(ll) : -1;
}

// Team screens are named by the first five characters of the team name, so "ABCDEFG" is looked up
// as "ABCDE". The zeroed sixth byte ends the string. lTeam must be a valid row of both tables,
// which the bind loop ensures.
void HAB_fn_vBindCockpitTexts(int32_t lTeam) {
  char szTeam[6] = {};
  std::strncpy(szTeam, g_a_stRosterTeams[lTeam].szName, 5);
  for (int32_t k = 0; k < C_lNbCockpitItems; ++k)
    g_a_stCockpitTexts[lTeam].a_lText[k] = HAB_fn_lFindTextByScreen(szTeam, C_a_szItems[k]);
}

void HAB_fn_vBindCockpitScreen() {
  // All rows are set to -1 first, so teams beyond the roster do not keep ids from an earlier bind.
  for (stCockpitTexts &st : g_a_stCockpitTexts)
    for (int32_t &l : st.a_lText) l = -1;
  for (int32_t t = 0; t < g_lNbRosterTeams && t < C_lNbMaxCockpitTeams; ++t) HAB_fn_vBindCockpitTexts(t);
  stLapPanelElements &e = g_stLP;
  e.lRmFront = HAB_fn_lFindFade("Fad_Cockpit_RmFront");
  e.lRmBehind = HAB_fn_lFindFade("Fad_Cockpit_RmBehind");
  e.lRmBox = HAB_fn_lFindBox("Box_Cockpit_Rm");
  e.lRmLapTime = HAB_fn_lFindText("Xst_Cockpit_RmLapTime");
  e.lRmLapNum = HAB_fn_lFindText("Xst_Cockpit_RmLapNum");
  e.lRmDeltaFront = HAB_fn_lFindText("Xst_Cockpit_RmDeltaTimeFront");
  e.lRmNameFront = HAB_fn_lFindText("Xst_Cockpit_RmNameFront");
  e.lRmInterFront = HAB_fn_lFindText("Xst_Cockpit_RmInterFront");
  e.lRmDeltaBehind = HAB_fn_lFindText("Xst_Cockpit_RmDeltaTimeBehind");
  e.lRmNameBehind = HAB_fn_lFindText("Xst_Cockpit_RmNameBehind");
  e.lRmInterBehind = HAB_fn_lFindText("Xst_Cockpit_RmInterBehind");
  e.lRmPosition = HAB_fn_lFindText("Xst_Cockpit_RmPosition");
  e.lTaDelta = HAB_fn_lFindFade("Fad_Cockpit_TaDeltaTime");
  e.lTaLapTimeFade = HAB_fn_lFindFade("Fad_Cockpit_TaLapTime");
  e.lTaInter1 = HAB_fn_lFindFade("Fad_Cockpit_TaInter1");
  e.lTaInter2 = HAB_fn_lFindFade("Fad_Cockpit_TaInter2");
  e.lTaBestLap = HAB_fn_lFindFade("Fad_Cockpit_TaBestLap");
  e.lTaBoxFade = HAB_fn_lFindFade("Fad_Cockpit_TaBox");
  e.lTaBox = HAB_fn_lFindBox("Box_Cockpit_Ta");
  for (int32_t k = 0; k < 14; ++k) e.a_lTa[k] = HAB_fn_lFindText(C_a_szTaTexts[k]);
  e.lTaUp = HAB_fn_lFindFrame("Frm_Cockpit_TaUp");
  e.lTaDown = HAB_fn_lFindFrame("Frm_Cockpit_TaDown");
}

// Level 0 shows the second character steadily, level 1 switches between the two with the fast
// blink, and higher levels show the first.
void HAB_fn_vDrawPartDamage(int32_t lText, int32_t v, uint8_t ucLevel) {
  int32_t bSecond = 0;
  if (ucLevel == 0) bSecond = 1;
  else if (ucLevel == 1) bSecond = g_stFastBlink.lPhase == 1 ? 1 : 0;
  HAB_fn_lDrawTextCharacter(lText, v, bSecond);
}

// Draws in stages that can end early. A terminal failure leaves the damage marks alone, and mode 6
// stops before the fuel and pit light. Viewports other than 0 and 1, cars without a team row and
// an active replay view draw nothing.
void HAB_fn_vDrawCockpitInstruments(int32_t c, int32_t v) {
  if (g_ucReplayViewMode != 0) return;
  const stCompetitor *p_stC = fn_p_stComp(c);
  const int32_t lTeam = HAB_fn_lCompetitorTeam(c);
  if (!p_stC || !p_stC->p_stCar || lTeam < 0 || v < 0 || v > 1) return;
  const int32_t *a_l = g_a_stCockpitTexts[lTeam].a_lText;
  const stMeca &m = p_stC->p_stCar->stMeca_;
  uint8_t a_ucDamage[8] = {};
  fn_vGetDamageLevels(c, a_ucDamage);
  // Pairs a slot of the damage array with its cockpit item. The orders differ, for example slot 5
  // is the front left wheel and slot 4 the front right one, so the pairs cannot be replaced by a
  // plain loop.
  constexpr int32_t C_aa_lParts[8][2] = {{0, C_lCkFrontWing},       {1, C_lCkNose},    {5, C_lCkFrontLeftWheel},
                                         {4, C_lCkFrontRightWheel}, {2, C_lCkChassis}, {6, C_lCkRearRightWheel},
                                         {7, C_lCkRearLeftWheel},   {3, C_lCkBackWing}};
  for (const auto &a_lPart : C_aa_lParts) HAB_fn_vDrawPartDamage(a_l[a_lPart[1]], v, a_ucDamage[a_lPart[0]]);
  if (p_stC->astPartFailures[C_lFailTerminal].ucFired) return;
  char sz[C_lHudTextSize];
  // Speed and factor are 16.16 fixed point, multiplied in 64 bits. A speed of 50.0 with a factor
  // of 2.0 gives 100. Taking the absolute value makes driving backwards read positive.
  const int64_t llSpeed = std::llabs(int64_t{m.ax_rFreeMotion[C_lFreeSpeed]} * g_a_lSpeedFactor[v] >> 16) >> 16;
  // From 999 upwards the number is neither set nor drawn in that frame.
  if (llSpeed < 999) {
    HAB_fn_vFormatInteger(sz, sizeof sz, (int)llSpeed, 3);
    fn_vBlanksToBang(sz);
    HAB_fn_vSetTextString(a_l[C_lCkSpeed], v, sz);
    HAB_fn_lDrawText(a_l[C_lCkSpeed], v);
  }
  // Two shifts by 16 drop the fractions of both the fixed-point speed and the factor. An engine
  // speed of 1000.0 gives 1000 * 6258 / 65536 = 95, shown as 96 after the + 1; a stopped engine
  // therefore shows 1.
  const int64_t llRevs = (std::llabs(int64_t{m.rEngineSpeed}) * 6258 >> 16 >> 16) + 1;
  HAB_fn_vFormatInteger(sz, sizeof sz, (int)llRevs, 3);
  fn_vBlanksToBang(sz);
  HAB_fn_vSetTextString(a_l[C_lCkRevCounter], v, sz);
  HAB_fn_lDrawText(a_l[C_lCkRevCounter], v);
  // Distances below the maximum engine speed, largest first, so the lights come on in order. With
  // a maximum of 1800.0 they light above 1737, 1748, 1758 and 1769.
  constexpr int32_t C_a_lMargins[4] = {63 << 16, 52 << 16, 42 << 16, 31 << 16};
  uint8_t ucLeds = 0;
  for (int32_t k = 0; k < 4; ++k) {
    bool bLit;
    if (g_ucReplayPlaying) bLit = (g_ucReplayRevLeds >> k) & 1;
    else bLit = std::llabs(int64_t{m.rEngineSpeed}) > int64_t{m.rMaxEngineSpeed} - C_a_lMargins[k];
    ucLeds = static_cast<uint8_t>(ucLeds | (bLit ? 1u << k : 0u));
    // Adding k to the first light's item needs the four RevCLed items to stay next to each other
    // in eCockpitItem.
    HAB_fn_lDrawTextCharacter(a_l[C_lCkRevCLedY1 + k], v, bLit ? 1 : 0);
  }
  if (!g_ucReplayPlaying) g_ucReplayRevLeds = ucLeds;
  if (m.ucGear == C_ucGearReverse) {
    HAB_fn_vSetTextString(a_l[C_lCkGear], v, "R");
  } else {
    HAB_fn_vFormatInteger(sz, sizeof sz, (int)m.ucGear, 0);
    HAB_fn_vSetTextString(a_l[C_lCkGear], v, sz);
  }
  for (int32_t k : {C_lCkGear, C_lCkRevUnit, C_lCkSpeedUnit, C_lCkRevCoef}) HAB_fn_lDrawText(a_l[k], v);
  if (g_ucGameMode == 6) return;
  // Rounds up to whole units, so 12.01 shows 13 and 0 shows only when the tank is empty. The sum
  // is done in 64 bits so that adding 65535 cannot overflow.
  int64_t llFuel = (int64_t{m.rFuel} + 65535) >> 16;
  if (llFuel < 0) llFuel = 0;
  HAB_fn_vFormatInteger(sz, sizeof sz, (int)llFuel, 3);
  fn_vBlanksToBang(sz);
  HAB_fn_vSetTextString(a_l[C_lCkFuel], v, sz);
  HAB_fn_lDrawText(a_l[C_lCkFuel], v);
  const stClassificationEntry *p_stE = fn_p_stEntryOf(c);
  HAB_fn_vSetText(a_l[C_lCkRevFuel], v, "%3.2f", p_stE ? p_stE->rFuelUsed / 65536.0 : 0.0);
  HAB_fn_lDrawText(a_l[C_lCkRevFuel], v);
  HAB_fn_lDrawTextCharacter(a_l[C_lCkPitLed], v, fn_bPitSpeedLimitApplies(p_stC) ? 1 : 0);
  HAB_fn_lDrawText(a_l[C_lCkFuelUnit], v);
  HAB_fn_lDrawText(a_l[C_lCkRevFuelUnit], v);
}

// The unit word is a separate text on each team's screen, so it is written for all bound teams and
// not just the driver's own. Code 1 means KM/H, other codes MPH.
void HAB_fn_vSetSpeedUnitTexts(int32_t lUnitCode, int32_t v) {
  for (int32_t t = 0; t < g_lNbRosterTeams && t < C_lNbMaxCockpitTeams; ++t)
    HAB_fn_vSetText(g_a_stCockpitTexts[t].a_lText[C_lCkSpeedUnit], v, "%s", lUnitCode == 1 ? "KM/H" : "MPH");
}

void HAB_fn_vEnableRaceModePanel(int32_t lFlag, int32_t v) {
  if (v >= 0 && v < 2) g_a_lRaceModePanelOn[v] = lFlag;
}

void HAB_fn_vResetRaceModePanels() {
  if (g_ucGameMode == 6) return;
  g_a_lRaceModePanelOn[0] = g_a_lRaceModePanelOn[1] = 0;
}

// The fourteen texts and the box move to the same frame together, the upper one in cockpit view
// and the lower one otherwise, so the panel stays in one piece.
void HAB_fn_vPlaceTimeAttackPanel(int32_t v, int32_t bCockpit) {
  const int32_t lFrame = bCockpit ? g_stLP.lTaUp : g_stLP.lTaDown;
  for (int32_t t : g_stLP.a_lTa) HAB_fn_vSetTextFrame(t, lFrame, v);
  HAB_fn_vSetBoxFrame(g_stLP.lTaBox, lFrame, v);
}

// The race panel appears in cockpit view when its viewport flag is on. The time attack panel is
// drawn in any view, but moved only on the first call or when cockpit view is entered or left.
void HAB_fn_vDrawLapPanel(int32_t c, int32_t v) {
  const int32_t lView = HAB_fn_lCurrentViewType();
  if (g_ucGameMode != 6) {
    if (v >= 0 && v < 2 && g_a_lRaceModePanelOn[v] && lView == C_lViewTypeCockpit) HAB_fn_vDrawRaceModePanel(c, v);
    return;
  }
  const bool bNow = lView == C_lViewTypeCockpit, bLast = g_lTimeAttackViewType == C_lViewTypeCockpit;
  // Only being in cockpit view or not is compared, so switching between two outside views does not
  // place the panel again.
  if (g_lTimeAttackViewType == -1 || bNow != bLast) {
    g_lTimeAttackViewType = lView;
    HAB_fn_vPlaceTimeAttackPanel(v, bNow ? 1 : 0);
  }
  HAB_fn_vDrawTimeAttackPanel(c, v);
}

void HAB_fn_vDrawRaceModePanel(int32_t c, int32_t v) {
  const stClassificationEntry *p_stE = fn_p_stEntryOf(c);
  if (!p_stE) return;
  const stLapPanelElements &e = g_stLP;
  // A negative lap count is shown as zero laps with a lap time of zero.
  const int32_t lLaps = p_stE->lLaps < 0 ? 0 : p_stE->lLaps;
  const int32_t lLapTime = p_stE->lLaps < 0 ? 0 : g_rRaceTime - p_stE->rLapLineTime;
  // For the first five seconds after a counted lap the text is not rewritten, so the time from the
  // end of the last lap stays readable.
  if (!(lLaps >= 1 && lLapTime < 5 * 65536)) {
    char sz[32];
    HAB_fn_vFormatLapTime(sz, sizeof sz, C_szCockpitLongFormat, lLapTime);
    HAB_fn_vSetTextString(e.lRmLapTime, v, sz);
  }
  // "%ld/%ld Laps" and "POS %ld/%ld", put together without the formatter.
  char szLine[64];
  // Two numbers of at most 20 characters, the slash and the 6 bytes of " Laps" with its end mark
  // come to 47, which fits the 64. Three laps of twelve give "3/12 Laps".
  char *p_c = fn_p_cAppendDecimal(szLine, lLaps);
  *p_c++ = '/';
  p_c = fn_p_cAppendDecimal(p_c, g_stClassification.lRaceLaps);
  std::memcpy(p_c, " Laps", sizeof " Laps");
  HAB_fn_vSetTextString(e.lRmLapNum, v, szLine);
  HAB_fn_lDrawBox(e.lRmBox, v);
  for (int32_t t : {e.lRmLapTime, e.lRmLapNum, e.lRmDeltaFront, e.lRmNameFront, e.lRmInterFront, e.lRmDeltaBehind,
                    e.lRmNameBehind, e.lRmInterBehind})
    HAB_fn_lDrawText(t, v);
  std::memcpy(szLine, "POS ", 4);
  // Positions count from 0, so the leader among 22 entries reads "POS 1/22". The copied "POS " has
  // no end mark; it is written after the last number.
  p_c = fn_p_cAppendDecimal(szLine + 4, static_cast<int64_t>(p_stE->lPosition) + 1);
  *p_c++ = '/';
  p_c = fn_p_cAppendDecimal(p_c, g_stClassification.lNbEntries);
  *p_c = '\0';
  HAB_fn_vSetTextString(e.lRmPosition, v, szLine);
  HAB_fn_lDrawText(e.lRmPosition, v);
}

void HAB_fn_vShowRaceGapsIfRace(int32_t lLine, int32_t c) {
  if (g_ucGameMode != 6) HAB_fn_vShowRaceGaps(lLine, c);
}

void HAB_fn_vShowRaceGaps(int32_t lLine, int32_t c) {
  const stClassificationEntry *p_stE = fn_p_stEntryOf(c);
  if (!p_stE || lLine < 0 || lLine > 2 || (lLine == 0 && p_stE->lLaps <= 0)) return;
  const stLapPanelElements &e = g_stLP;
  const stClassificationEntry *p_stAhead = p_stE->p_stPrev;
  if (!p_stAhead) return;
  tdrReal rGap = 0;
  int32_t lLapGap = -1;
  fn_vComputeEntryGap(p_stE, p_stAhead, lLine, &rGap, &lLapGap);
  char szGap[32];
  HAB_fn_vFormatGapOrLaps(szGap, sizeof szGap, rGap, lLapGap);
  char szName[4] = {};
  const int32_t w = HAB_fn_lGetViewportOfCompetitor(p_stAhead->lCompetitor);
  if (w >= 0) {
    HAB_fn_lStartFade(e.lRmBehind, w, C_lFadeCycle);
    HAB_fn_vSetText(e.lRmDeltaBehind, w, "-%s", szGap);
    HAB_fn_vSetText(e.lRmInterBehind, w, "%s", C_a_szLineLabels[lLine]);
    std::strncpy(szName, HAB_fn_szLastName(c), 3);
    HAB_fn_vSetText(e.lRmNameBehind, w, "%s", szName);
  }
  const int32_t v = HAB_fn_lGetViewportOfCompetitor(c);
  if (v >= 0) {
    HAB_fn_lStartFade(e.lRmFront, v, C_lFadeCycle);
    HAB_fn_vSetText(e.lRmDeltaFront, v, "+%s", szGap);
    HAB_fn_vSetText(e.lRmInterFront, v, "%s", C_a_szLineLabels[lLine]);
    // The copy pads short names with zeros up to three characters, so nothing of the first name
    // remains; the fourth byte stays zero and ends the text.
    std::strncpy(szName, HAB_fn_szLastName(p_stAhead->lCompetitor), 3);
    HAB_fn_vSetText(e.lRmNameFront, v, "%s", szName);
  }
}

void HAB_fn_vDrawTimeAttackPanel(int32_t, int32_t v) {
  const stLapPanelElements &e = g_stLP;
  const stTimeTrialState &t = g_stTimeTrial;
  // While the delta is fading the lap time keeps its last text, so the two can be read together.
  // Before a lap is counted the time always runs.
  if (!(t.lLaps > 0 && HAB_fn_lGetFadeState(e.lTaDelta, v) != C_lFadeOff)) {
    const int32_t lTime = t.lLaps < 0 ? 0 : g_rRaceTime - t.rLapStartTime;
    char sz[32];
    fn_vCockpitTime(sz, sizeof sz, lTime);
    HAB_fn_vSetText(e.a_lTa[C_lTaLapTime], v, "%s", sz);
  }
  HAB_fn_lDrawBox(e.lTaBox, v);
  const int32_t lEnd = HAB_fn_lDrawText(e.a_lTa[C_lTaLapTime], v);
  // The delta starts 3 units after the end of the lap time, so it follows that text's width.
  // Entries 0 and 1 are then done, and the loop below starts at 2.
  HAB_fn_lDrawTextAt(e.a_lTa[C_lTaDeltaTime], v, lEnd + 3);
  for (int32_t k = 2; k < 14; ++k) HAB_fn_lDrawText(e.a_lTa[k], v);
}

void HAB_fn_vShowTimeAttackSplit(int32_t lLine, int32_t c) {
  const int32_t v = HAB_fn_lGetViewportOfCompetitor(c);
  if (v < 0 || lLine < 0 || lLine > 2) return;
  const stLapPanelElements &e = g_stLP;
  const stTimeTrialState &t = g_stTimeTrial;
  char sz[32];
  auto fn_vTime = [&](int32_t lText, int32_t lTime) {
    fn_vCockpitTime(sz, sizeof sz, lTime);
    HAB_fn_vSetText(lText, v, "%s", sz);
  };
  if (lLine == 0) {
    HAB_fn_lStartFade(e.lTaInter1, v, C_lFadeOut);
    HAB_fn_lStartFade(e.lTaInter2, v, C_lFadeOut);
    if (t.lLaps == 0) HAB_fn_lStartFade(e.lTaLapTimeFade, v, C_lFadeInHold);
    if (t.lLaps == 1) HAB_fn_lStartFade(e.lTaBestLap, v, C_lFadeInHold);
    if (t.lLaps > 0) {
      fn_vSignedDelta(v, t.rLastLapDiff);
      fn_vTime(e.a_lTa[C_lTaLeftBestLap], t.rBestLap);
      fn_vTime(e.a_lTa[C_lTaRightBestLap], t.rBestLap);
      fn_vTime(e.a_lTa[C_lTaRightInter1], t.a_rBestSplit[0]);
      fn_vTime(e.a_lTa[C_lTaRightInter2], t.a_rBestSplit[1]);
    }
    return;
  }
  HAB_fn_lStartFade(lLine == 1 ? e.lTaInter1 : e.lTaInter2, v, C_lFadeInHold);
  // The stored crossing is in race time, so the lap start is taken off. A crossing at 125.0 in a
  // lap begun at 100.0 is a split of 25.0; against a best of 24.5 the delta is +0.5. Best splits
  // are stored from index 0, hence lLine - 1.
  const int32_t lSplit = t.a_rCurrent[lLine] - t.rLapStartTime;
  fn_vTime(e.a_lTa[lLine == 1 ? C_lTaLeftInter1 : C_lTaLeftInter2], lSplit);
  if (t.lLaps > 0) fn_vSignedDelta(v, lSplit - t.a_rBestSplit[lLine - 1]);
}
