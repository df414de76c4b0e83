// TV timing panel screens: binding, contents, pagers, chronos, the retired list and the
// outside-view instrument panel.
#include "overlay/foca_screens.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "overlay/ending_screen.h"
#include "overlay/foca_queue.h"
#include "overlay/hud_elements.h"
#include "overlay/hud_fade.h"
#include "overlay/hud_format.h"
#include "race/competitor.h"
#include "race/race_pending.h"
#include "race/race_state.h"
#include "sim/damage_services.h"
#include "race/roster.h"
#include "menus/menu_action.h"
#include "menus/menu_ops.h"
#include "sim/car.h"

// Holds what the timing panels show and the handles they are drawn with. HAB_fn_vBindFocaScreens
// turns a table of item names into fade, box, clip and text handles and has to run before the
// texts are set. HAB_fn_vFillFocaPanel writes a panel's texts as it opens; the pagers, the
// first-six board and the pit-stop chrono then change them while it is drawn. The retired list
// feeds one pager and flags each viewport when it grows. The instrument panel is drawn apart from
// the queue, under its own switch per viewport.
stFocaScreen g_a_stFocaScreens[C_lNbFocaScreens];
stRetiredList g_stRetiredList;
// State 0 waits for the chrono, 1 runs it, 2 holds the final time and 3 is done, which makes the
// panel close.
stPitStopChrono g_a_stPitStopChrono[2];
stFocaPager g_a_stRetiredPager[2];
stFocaPager g_a_stClassPager[2];
stFirstSix g_a_stFirstSix[2];
int32_t g_a_lCarParamPanelOn[2];
int32_t g_a_lFocaParamTexts[C_lNbFocaParamTexts];
int32_t g_lFocaParamBox = -1;

namespace {

// Times count 65536 to the second, so 8 * C_lSecond is 524288.
constexpr int32_t C_lSecond = 65536;
// Binding stores the handle of item k at index k, so this order and the C_lFp indexes have to
// change together.
constexpr const char *C_a_szParamItems[C_lNbFocaParamTexts] = {"LogoOrvan",  "UnitSpeed", "DixSpeed",    "CentSpeed",
                                                               "Gear",       "PitLed",    "KmH",         "TrM",
                                                               "RevCLedOff", "RevCLedOn", "StartingGrid"};

// One row gives the middle and end of the element names: screen "Foca1" with text "Name" looks up
// "Xst_Foca1_Name".
struct stScreenNames {
  int32_t lCode;
  const char *szScreen;
  const char *szFades; // items separated by spaces; "#6" after a name numbers it 1..6 (or 2..6 with "#26")
  const char *szTexts;
};
// The screen numbers do not follow the codes (104 is "Focab4", 111 is "Foca10"), so go by the
// code. Binding uses each code without a null test, so a new row must have a code inside the
// screen array.
constexpr stScreenNames C_a_stScreenNames[] = {
    {100, "Foca1", "OfficialTiming LeftSide",
     "OfficialTiming Name Team Elipse CarNumber LapWord LapNum LapTime Chrono"},
    {101, "Foca2", "OfficialTiming ClassBox ClassNum Name",
     "OfficialTiming LeftClassBox RightClassBox LeftYLine RightYLine LeftClassNum RightClassNum LeftName RightName "
     "DiffNum LastDiffNum"},
    {102, "Foca3", "LapsRemaining", "LapsRemaining"},
    {103, "Foca4", "CarsNotRunning LapNum", "CarsNotRunning LapNum"},
    {104, "Focab4", "CarsNotRun#6", "CarsNotRun#6 LapNum#6 LapWord#6"},
    {105, "Foca5", "PitStop Chrono", "PitStop Name Chrono"},
    {106, "Foca6", "OfficialTiming LeftSide MiddleSide RightSide",
     "OfficialTiming Name Team Elipse CarNumber LapWord LapNum LapTime Chrono"},
    {107, "Foca7", "LeftSide Bottom Winner", "Name Team Elipse CarNumber GlobalTime Speed Distance Flag Winner"},
    {108, "Foca8", "Name Middle Led", "Name Team Elipse CarNumber Reason Penalty GreenLed RedLed NumSecond WordSecond"},
    {109, "Foca9", "Placing Name", "Box#6 Placing#6 Name#6 NumLap Delta#26"},
    {110, "Focab10", "Name#6 OfficialTiming", "OfficialTiming Box#6 Placing#6 Name#6"},
    {111, "Foca10", "Name", "PlacingWord LapNum"},
    {112, "Foca11", "Line#3",
     "NameLeft BestLapLeft LastLapLeft NameRight BestLapRight LastLapRight BestLapWord LastLapWord"},
    {113, "Foca12", "Name", "Name"},
    {114, "Foca13", "Name Placing", "Name Team Elipse CarNumber Box Placing"},
    {115, "Foca14", "Name DeltaT", "NameLeft ChronoLeft NameRight ChronoRight DeltaT"},
    {116, "Foca15", "Line1 Line2 DeltaT OfficialTiming", "Box Placing DeltaT Name Chrono OfficialTiming"},
    {117, "Foca16", "TimeRemaining", "TimeRemaining"},
    {118, "Focab3", "Name", "Name"},
};

// Expands the item list into names ("Name#6" gives Name1..Name6).
int32_t fn_lExpandItems(const char *szList, char a_szOut[][C_lFocaNameSize], int32_t lMax) {
  int32_t n = 0;
  char szWord[C_lFocaNameSize];
  for (const char *p = szList; *p;) {
    while (*p == ' ') ++p;
    int32_t k = 0;
    while (*p && *p != ' ' && k < C_lFocaNameSize - 1) szWord[k++] = *p++;
    szWord[k] = 0;
    // Reached when only spaces were left at the end of the list.
    if (k == 0) break;
    char *p_cHash = std::strchr(szWord, '#');
    if (!p_cHash) {
      // Names past lMax are dropped, here and in the numbered loop below.
      if (n < lMax) std::snprintf(a_szOut[n++], C_lFocaNameSize, "%s", szWord);
      continue;
    }
    *p_cHash = 0;
    // One digit after the sign is the last number, two are first and last: "Line#3" gives Line1 to
    // Line3, "Delta#26" gives Delta2 to Delta6. Numbers are single digits.
    int32_t lFirst = 1, lLast = p_cHash[1] - '0';
    if (p_cHash[2]) lFirst = p_cHash[1] - '0', lLast = p_cHash[2] - '0';
    for (int32_t i = lFirst; i <= lLast && n < lMax; ++i)
      std::snprintf(a_szOut[n++], C_lFocaNameSize, "%.20s%c", szWord, static_cast<char>('0' + i));
  }
  return n;
}

// Checks the index against both the array size and the number of cars in this race, so entries
// beyond the field give null and not stale data.
const stCompetitor *fn_p_stComp(int32_t c) {
  return c >= 0 && c < C_lNbMaxCompetitors && c < HAB_fn_lNbRaceCompetitors() ? &g_a_stCompetitor[c] : nullptr;
}
const stRosterDriver *fn_p_stDriver(int32_t c) {
  const stCompetitor *p = fn_p_stComp(c);
  return p ? p->p_stRosterDriver : nullptr;
}

void fn_vFillIdentity(int32_t lCode, int32_t c, int32_t v) {
  HAB_fn_vSetFocaText(lCode, "Team", v, "%s", HAB_fn_szUpperName(HAB_fn_szTeamName(c)));
  HAB_fn_vSetFocaText(lCode, "CarNumber", v, "%ld", (long)HAB_fn_lCarNumber(c));
  HAB_fn_vSetFocaText(lCode, "Name", v, "%s %s", HAB_fn_szFirstName(c), HAB_fn_szLastName(c));
}

void fn_vFormatTv(char *sz, size_t ul, int32_t lTime) { HAB_fn_vFormatLapTime(sz, ul, C_szTvLongFormat, lTime); }

void fn_vAfterLaps(int32_t lCode, int32_t v, int32_t lLaps) {
  // Zero and one both take the singular, and a negative count is shown as 0.
  if (lLaps > 1) HAB_fn_vSetFocaText(lCode, "LapNum", v, "AFTER %u LAPS", (unsigned)lLaps);
  else HAB_fn_vSetFocaText(lCode, "LapNum", v, "AFTER %u LAP", (unsigned)(lLaps < 0 ? 0 : lLaps));
}

void fn_vStartRowFades(int32_t lCode, int32_t v, int32_t lRows, int32_t lMode) {
  char szItem[C_lFocaNameSize];
  for (int32_t k = 0; k < lRows; ++k) {
    // The fading row item is named differently on the two paged panels, 104 and 110.
    std::snprintf(szItem, sizeof szItem, lCode == 104 ? "CarsNotRun%d" : "Name%d", (int)k + 1);
    HAB_fn_lStartFade(HAB_fn_lFocaFade(lCode, szItem), v, lMode);
  }
}

// Advances a pager: fills a page through pfnFill, -1 once it has shown its last page.
int32_t fn_lStepPager(stFocaPager &p, int32_t lCode, int32_t v, int32_t lCount, int32_t lPageTime,
                      void (*pfnFill)(int32_t lViewport, int32_t lPage, int32_t lRows)) {
  HAB_fn_lAdvanceChrono(&p.stPageChrono);
  HAB_fn_lAdvanceChrono(&p.stGapChrono);
  // Phase 1 is the gap before a page, 0 a page on display, 2 the end. The gap chrono is stopped
  // when the pager starts, so the first page comes up without delay.
  if (p.lPhase == 1) {
    if (!HAB_fn_bIsChronoStopped(&p.stGapChrono)) return 0;
    int32_t lRows = 6;
    // 14 cars make 3 pages with 14 % 6 = 2 rows on the last. With 12 the remainder is 0 and the
    // last page keeps its 6 rows.
    if (p.lPage == p.lPages - 1 && lCount % 6 != 0) lRows = lCount % 6;
    pfnFill(v, p.lPage, lRows);
    fn_vStartRowFades(lCode, v, lRows, C_lFadeInHold);
    p.lPhase = 0;
    HAB_fn_vStartChrono(&p.stPageChrono, lPageTime);
  } else if (p.lPhase == 0) {
    if (!HAB_fn_bIsChronoStopped(&p.stPageChrono)) return 0;
    ++p.lPage;
    if (p.lPage < p.lPages) {
      // A page that has another after it is full, so all six rows fade out.
      fn_vStartRowFades(lCode, v, 6, C_lFadeOut);
      // One second for the old rows to fade before pfnFill overwrites their texts.
      HAB_fn_vStartChrono(&p.stGapChrono, C_lSecond);
      p.lPhase = 1;
    } else {
      // The last page is not faded here; HAB_fn_lDrawFocaPanel sees phase 2 and starts the closing
      // fades of the whole panel.
      p.lPhase = 2;
      return -1;
    }
  }
  return p.lPhase == 2 ? -1 : 0;
}

void fn_vFillClassPage(int32_t v, int32_t lPage, int32_t lRows) {
  const stFocaPager &p = g_a_stClassPager[v];
  char szItem[C_lFocaNameSize];
  for (int32_t k = 0; k < lRows; ++k) {
    // Index in the listed order: page 1, row 0 is index 6 and is shown as place 7.
    const int32_t i = lPage * 6 + k;
    if (i >= p.stList.lCount) break;
    std::snprintf(szItem, sizeof szItem, "Placing%d", (int)k + 1);
    HAB_fn_vSetFocaText(110, szItem, v, "%ld", (long)(i + 1));
    std::snprintf(szItem, sizeof szItem, "Name%d", (int)k + 1);
    HAB_fn_vSetFocaText(110, szItem, v, "%s", HAB_fn_szLastName(p.stList.a_lCompetitors[i]));
  }
  // A last page of one or two rows brings the "OfficialTiming" item in as well.
  if (lPage == p.lPages - 1 && lRows < 3) HAB_fn_lStartFade(HAB_fn_lFocaFade(110, "OfficialTiming"), v, C_lFadeInHold);
}

void fn_vFillRetiredPage(int32_t v, int32_t lPage, int32_t lRows) {
  char szItem[C_lFocaNameSize];
  for (int32_t k = 0; k < lRows; ++k) {
    // Reads the list backwards so that the latest retirement comes first. With 8 cars, page 0
    // shows indexes 7 to 2 and page 1 shows 1 and 0.
    const int32_t i = g_stRetiredList.lCount - 1 - 6 * lPage - k;
    if (i < 0) break;
    const stRetiredCar &r = g_stRetiredList.a_stCars[i];
    std::snprintf(szItem, sizeof szItem, "CarsNotRun%d", (int)k + 1);
    HAB_fn_vSetFocaText(104, szItem, v, "%s", HAB_fn_szLastName(r.lCompetitor));
    std::snprintf(szItem, sizeof szItem, "LapNum%d", (int)k + 1);
    HAB_fn_vSetFocaText(104, szItem, v, "%u", (unsigned)r.lLaps);
    std::snprintf(szItem, sizeof szItem, "LapWord%d", (int)k + 1);
    HAB_fn_vSetFocaText(104, szItem, v, "%s", r.lLaps < 2 ? "Lap" : "Laps");
  }
}

void fn_vStartPager(stFocaPager &p, int32_t lCount) {
  // Rounds up: 13 cars give 18 / 6 = 3 pages, 12 give 17 / 6 = 2, none gives 0.
  p.lPages = (lCount + 5) / 6;
  // An empty list starts in phase 2, so the panel closes at its first update.
  p.lPhase = p.lPages > 0 ? 1 : 2;
  p.lPage = 0;
  HAB_fn_vStopChrono(&p.stPageChrono);
  HAB_fn_vStopChrono(&p.stGapChrono);
}

} // namespace

// ---- names ----

const char *HAB_fn_szFirstName(int32_t c) {
  const stRosterDriver *p = fn_p_stDriver(c);
  // Unknown cars give an empty string, not null, so the result can go straight to a "%s".
  return p ? p->szFirstName : "";
}
const char *HAB_fn_szLastName(int32_t c) {
  const stRosterDriver *p = fn_p_stDriver(c);
  return p ? p->szName : "";
}
const char *HAB_fn_szTeamName(int32_t c) {
  const stRosterDriver *p = fn_p_stDriver(c);
  // A driver may have no team, hence the second test.
  return p && p->p_stTeam ? p->p_stTeam->szName : "";
}
const char *HAB_fn_szNationality(int32_t c) {
  const stRosterDriver *p = fn_p_stDriver(c);
  return p ? p->szCode : "";
}
// Cars carry the number of their place in the field.
int32_t HAB_fn_lCarNumber(int32_t c) { return c + 1; }

// Places count from 0, so the panels add 1 before showing them; -1 means the car has no entry.
int32_t HAB_fn_lPlaceOf(int32_t c) {
  const stClassificationEntry *p = fn_p_stEntryOf(c);
  return p ? p->lPosition : -1;
}

// Race time at which the car crossed the line at the end of lap lLap, taken from point 0 of that
// row; -1 when there is no entry or no such row.
int32_t HAB_fn_lLapLineTime(const stClassificationEntry *p_stEntry, int32_t lLap) {
  if (!p_stEntry || lLap < 0 || lLap >= C_lNbClassRows) return -1;
  return p_stEntry->aa_rPointTimes[lLap][0];
}

// The stored times run from the race start, so a lap is the difference of two rows. With 3 laps
// done and lines at 205 s and 300 s in rows 2 and 3, the result is 95 s. A missing or negative
// time gives 0.
int32_t HAB_fn_lLastLapTime(const stClassificationEntry *p_stEntry) {
  if (!p_stEntry || p_stEntry->lLaps < 1) return 0;
  const int32_t a = HAB_fn_lLapLineTime(p_stEntry, p_stEntry->lLaps),
                b = HAB_fn_lLapLineTime(p_stEntry, p_stEntry->lLaps - 1);
  return a >= 0 && b >= 0 ? a - b : 0;
}

// ---- binding ----

stFocaScreen *HAB_fn_p_stFocaScreen(int32_t lCode) {
  // Code 100 is index 0; a code outside the array gives null, which callers have to test.
  return lCode >= 100 && lCode < 100 + C_lNbFocaScreens ? &g_a_stFocaScreens[lCode - 100] : nullptr;
}

// Resolves names to handles once, so drawing works on indexes. The fades, boxes, clips and texts
// must already exist for their names to be found.
void HAB_fn_vBindFocaScreens() {
  char szName[C_lHudNameSize];
  for (stFocaScreen &s : g_a_stFocaScreens) {
    s = stFocaScreen{};
    // A screen without a row in the name table keeps -1 handles, since 0 could be a real element.
    s.lBoxFade = s.lWinFade = s.lDownBox = s.lClip = -1;
  }
  for (const stScreenNames &n : C_a_stScreenNames) {
    stFocaScreen &s = *HAB_fn_p_stFocaScreen(n.lCode);
    std::snprintf(s.szScreen, sizeof s.szScreen, "%s", n.szScreen);
    // For code 100 the four shared elements are Fad_Foca1_Box, Fad_Foca1_Win, Box_Foca1_Down and
    // Win_Foca1_Clip.
    std::snprintf(szName, sizeof szName, "Fad_%s_Box", n.szScreen);
    s.lBoxFade = HAB_fn_lFindFade(szName);
    std::snprintf(szName, sizeof szName, "Fad_%s_Win", n.szScreen);
    s.lWinFade = HAB_fn_lFindFade(szName);
    std::snprintf(szName, sizeof szName, "Box_%s_Down", n.szScreen);
    s.lDownBox = HAB_fn_lFindBox(szName);
    std::snprintf(szName, sizeof szName, "Win_%s_Clip", n.szScreen);
    s.lClip = HAB_fn_lFindClip(szName);
    // Item names and handles share one index, on which HAB_fn_lFocaText and HAB_fn_lFocaFade rely.
    s.lNbFades = fn_lExpandItems(n.szFades, s.a_szFadeItems, C_lNbMaxFocaFades);
    for (int32_t k = 0; k < s.lNbFades; ++k) {
      std::snprintf(szName, sizeof szName, "Fad_%s_%s", n.szScreen, s.a_szFadeItems[k]);
      s.a_lFades[k] = HAB_fn_lFindFade(szName);
    }
    s.lNbTexts = fn_lExpandItems(n.szTexts, s.a_szTextItems, C_lNbMaxFocaTexts);
    for (int32_t k = 0; k < s.lNbTexts; ++k) {
      std::snprintf(szName, sizeof szName, "Xst_%s_%s", n.szScreen, s.a_szTextItems[k]);
      s.a_lTexts[k] = HAB_fn_lFindText(szName);
    }
  }
  g_lFocaParamBox = HAB_fn_lFindBox("Box_Foca_CarParam");
  for (int32_t k = 0; k < C_lNbFocaParamTexts; ++k) {
    // The instrument panel's names use plain "Foca" with no screen number.
    std::snprintf(szName, sizeof szName, "Xst_Foca_%s", C_a_szParamItems[k]);
    g_a_lFocaParamTexts[k] = HAB_fn_lFindText(szName);
  }
}

// Searches by item name as written in the table after expansion, for instance "Name3"; -1 when the
// screen has no such text.
int32_t HAB_fn_lFocaText(int32_t lCode, const char *szItem) {
  const stFocaScreen *p = HAB_fn_p_stFocaScreen(lCode);
  if (!p) return -1;
  for (int32_t k = 0; k < p->lNbTexts; ++k)
    if (std::strcmp(p->a_szTextItems[k], szItem) == 0) return p->a_lTexts[k];
  return -1;
}

int32_t HAB_fn_lFocaFade(int32_t lCode, const char *szItem) {
  const stFocaScreen *p = HAB_fn_p_stFocaScreen(lCode);
  if (!p) return -1;
  for (int32_t k = 0; k < p->lNbFades; ++k)
    if (std::strcmp(p->a_szFadeItems[k], szItem) == 0) return p->a_lFades[k];
  return -1;
}

// Formats straight into the element's buffer for that viewport, cut to C_lHudTextSize. The
// arguments must match the format, as with printf.
void HAB_fn_vSetFocaText(int32_t lCode, const char *szItem, int32_t lViewport, const char *szFormat, ...) {
  char *sz = HAB_fn_szGetTextBuffer(HAB_fn_lFocaText(lCode, szItem), lViewport);
  va_list xArgs;
  va_start(xArgs, szFormat);
  std::vsnprintf(sz, C_lHudTextSize, szFormat, xArgs);
  va_end(xArgs);
}

// ---- contents ----

void HAB_fn_vFillFocaPanel(int32_t lCode, int32_t c, int32_t v) {
  // Null when the car has no classification entry; the cases that use it test it first.
  const stClassificationEntry *p_stE = fn_p_stEntryOf(c);
  char szTime[32];
  switch (lCode) {
  case 100:
    fn_vFillIdentity(100, c, v);
    // Shows 0 when the car has no complete pair of line times yet.
    fn_vFormatTv(szTime, sizeof szTime, HAB_fn_lLastLapTime(p_stE));
    HAB_fn_vSetFocaText(100, "Chrono", v, "%s", szTime);
    HAB_fn_vSetFocaText(100, "LapNum", v, "%ld", (long)(p_stE ? p_stE->lLaps : 0));
    break;
  case 101: {
    int32_t lAhead = -1, lAheadView = -1;
    // Here c is the car that crossed the line and v the viewport of the car ahead of it, so the
    // left side is the watched car and the right side its pursuer.
    if (!fn_bGetCarAhead(c, &lAhead, &lAheadView) || !p_stE) break;
    HAB_fn_vSetFocaText(101, "LeftName", v, "%s", HAB_fn_szLastName(lAhead));
    HAB_fn_vSetFocaText(101, "LeftClassNum", v, "%ld", (long)(HAB_fn_lPlaceOf(lAhead) + 1));
    HAB_fn_vSetFocaText(101, "RightName", v, "%s", HAB_fn_szLastName(c));
    HAB_fn_vSetFocaText(101, "RightClassNum", v, "%ld", (long)(HAB_fn_lPlaceOf(c) + 1));
    HAB_fn_vFormatTimeOrLaps(szTime, sizeof szTime, p_stE->rGapTime, p_stE->lGapLaps);
    HAB_fn_vSetFocaText(101, "DiffNum", v, "%s", szTime);
    const stClassificationEntry *p_stPrevCar = fn_p_stEntryOf(p_stE->lPrevGapCar);
    // The earlier gap is shown in brackets only if it was measured to the same car and that car
    // has more than one lap; otherwise the two figures could not be compared.
    if (p_stE->lPrevGapCar == lAhead && p_stPrevCar && p_stPrevCar->lLaps > 1) {
      HAB_fn_vFormatTimeOrLaps(szTime, sizeof szTime, p_stE->rPrevGapTime, p_stE->lPrevGapLaps);
      HAB_fn_vSetFocaText(101, "LastDiffNum", v, "(%s)", szTime);
    } else {
      HAB_fn_vSetFocaText(101, "LastDiffNum", v, "%s", "");
    }
    break;
  }
  case 102:
    // Race length less the laps done: 50 laps with 47 done shows 3.
    HAB_fn_vSetFocaText(102, "LapsRemaining", v, "%u LAPS REMAINING",
                        (unsigned)(g_stClassification.lRaceLaps - (p_stE ? p_stE->lLaps : 0)));
    break;
  case 103:
  case 111: {
    // Both headings count the leader's laps, not those of the car that queued them.
    const stClassificationEntry *p_stL = g_stClassification.p_stHead;
    fn_vAfterLaps(lCode, v, p_stL ? p_stL->lLaps : 0);
    break;
  }
  case 104:
    // The flag is cleared when the list is shown, not when it is queued, so the panel is not
    // offered again until another car retires.
    HAB_fn_bTakeRetiredListNew(v);
    HAB_fn_vStartRetiredPager(v);
    break;
  case 105:
    HAB_fn_vSetFocaText(105, "Chrono", v, "%s", "0.0");
    HAB_fn_vSetFocaText(105, "Name", v, "%s", HAB_fn_szUpperName(HAB_fn_szLastName(c)));
    // State 0 leaves "0.0" on the panel until HAB_fn_vStartPitStopChrono sets it to 1.
    g_a_stPitStopChrono[v].lState = 0;
    HAB_fn_vStopChrono(&g_a_stPitStopChrono[v].stChrono);
    break;
  case 106: {
    // The holder is looked up at opening, so a lap beaten while the panel waited shows the new
    // holder; the queued car is the fallback.
    const stClassificationEntry *p_stF = g_stClassification.p_stFastest;
    const int32_t f = p_stF ? p_stF->lCompetitor : c;
    fn_vFillIdentity(106, f, v);
    fn_vFormatTv(szTime, sizeof szTime, p_stF ? p_stF->a_rBestTimes[0] : 0);
    HAB_fn_vSetFocaText(106, "Chrono", v, "%s", szTime);
    HAB_fn_vSetFocaText(106, "LapNum", v, "%ld", (long)(p_stF ? p_stF->lLaps : 0));
    break;
  }
  case 107: {
    const stClassificationEntry *p_stL = g_stClassification.p_stHead;
    const int32_t l = p_stL ? p_stL->lCompetitor : c;
    fn_vFillIdentity(107, l, v);
    HAB_fn_vFormatRaceTime(szTime, sizeof szTime, C_szRaceTimeFormat, p_stL ? p_stL->rLapLineTime : 0);
    HAB_fn_vSetFocaText(107, "GlobalTime", v, "%s", szTime);
    const bool bMiles = g_a_stPlayerDrivingOptions[v].ucSpeedUnit != 0;
    tdrReal rDistance = 0, rSpeed = 0;
    // Speed and distance come back with 16 fraction bits. The distance is in metres: 304000 shows
    // as 304 Km, or 304000 / 1600 = 190 Miles.
    fn_vComputeRaceProgress(p_stL, bMiles ? 1 : 0, &rDistance, &rSpeed);
    HAB_fn_vSetFocaText(107, "Speed", v, bMiles ? "%ld MpH" : "%ld KmH", (long)(rSpeed >> 16));
    HAB_fn_vSetFocaText(107, "Distance", v, bMiles ? "%ld Miles" : "%ld Km",
                        (long)((rDistance >> 16) / (bMiles ? 1600 : 1000)));
    break;
  }
  case 108: fn_vFillIdentity(108, c, v); break;
  // -2 matches neither a lap count nor the -1 for no leader, so the first update clears and
  // rewrites the whole board.
  case 109: g_a_stFirstSix[v].lLeaderLaps = -2; break;
  case 110: HAB_fn_vStartClassPager(v); break;
  case 112: {
    if (!p_stE) break;
    // Compares with the next entry in the order, or with the one before for the last car. A car
    // alone in the order leaves the texts as they were.
    const stClassificationEntry *p_stN = p_stE->p_stNext ? p_stE->p_stNext : p_stE->p_stPrev;
    if (!p_stN) break;
    const char *a_szSide[2] = {"Left", "Right"};
    const stClassificationEntry *a_p_st[2] = {p_stE, p_stN};
    char szItem[C_lFocaNameSize];
    for (int32_t k = 0; k < 2; ++k) {
      std::snprintf(szItem, sizeof szItem, "Name%s", a_szSide[k]);
      HAB_fn_vSetFocaText(112, szItem, v, "%s", HAB_fn_szUpperName(HAB_fn_szLastName(a_p_st[k]->lCompetitor)));
      // The marker for no best lap would print as a time, so it becomes 0.
      const int32_t lBest = a_p_st[k]->a_rBestTimes[0] == C_rNoBestTime ? 0 : a_p_st[k]->a_rBestTimes[0];
      fn_vFormatTv(szTime, sizeof szTime, lBest);
      std::snprintf(szItem, sizeof szItem, "BestLap%s", a_szSide[k]);
      HAB_fn_vSetFocaText(112, szItem, v, "%s", szTime);
      fn_vFormatTv(szTime, sizeof szTime, HAB_fn_lLastLapTime(a_p_st[k]));
      std::snprintf(szItem, sizeof szItem, "LastLap%s", a_szSide[k]);
      HAB_fn_vSetFocaText(112, szItem, v, "%s", szTime);
    }
    break;
  }
  case 113:
  case 114: {
    const char *szFirst = HAB_fn_szFirstName(c);
    // Initial and surname; an empty first name gives a space, because a zero character would end
    // the text there.
    HAB_fn_vSetFocaText(lCode, "Name", v, "%c %s", szFirst[0] ? szFirst[0] : ' ',
                        HAB_fn_szUpperName(HAB_fn_szLastName(c)));
    if (lCode == 114) {
      HAB_fn_vSetFocaText(114, "Team", v, "%s", HAB_fn_szUpperName(HAB_fn_szTeamName(c)));
      HAB_fn_vSetFocaText(114, "CarNumber", v, "%ld", (long)HAB_fn_lCarNumber(c));
      HAB_fn_vSetFocaText(114, "Placing", v, "%ld", (long)(HAB_fn_lPlaceOf(c) + 1));
    }
    break;
  }
  case 119:
    // The instrument panel is switched off in this viewport before the ending board takes over.
    HAB_fn_vSetCarParamPanel(0, v);
    HAB_fn_vFillEndingScreen(c, v);
    break;
  default: break;
  }
}

// ---- first six ----

void HAB_fn_vUpdateFirstSix(int32_t v) {
  stFirstSix &f = g_a_stFirstSix[v];
  const stLeaderSlot *a_st = g_stClassification.a_stLeaders;
  const stClassificationEntry *p_stL = a_st[0].p_stEntry;
  // -1 stands for no leader, distinct from a leader with 0 laps.
  const int32_t lLeaderLaps = p_stL ? p_stL->lLaps : -1;
  char szItem[C_lFocaNameSize];
  if (lLeaderLaps != f.lLeaderLaps) {
    for (int32_t &b : f.a_bRefresh) b = 1;
    for (int32_t k = 1; k <= 6; ++k) {
      std::snprintf(szItem, sizeof szItem, "Name%d", (int)k);
      HAB_fn_vSetFocaText(109, szItem, v, "%s", "");
      // The leader has no gap, so the delta items start at 2, matching "Delta#26" in the name
      // table.
      if (k >= 2) {
        std::snprintf(szItem, sizeof szItem, "Delta%d", (int)k);
        HAB_fn_vSetFocaText(109, szItem, v, "%s", "");
      }
    }
    HAB_fn_vSetFocaText(109, "NumLap", v, "%s", "");
  }
  if (f.a_bRefresh[0] && p_stL) {
    HAB_fn_vSetFocaText(109, "Name1", v, "%s", HAB_fn_szLastName(p_stL->lCompetitor));
    HAB_fn_vSetFocaText(109, "NumLap", v, p_stL->lLaps > 1 ? "%ld LAPS" : "%ld LAP", (long)p_stL->lLaps);
    f.a_bRefresh[0] = 0;
  }
  char szTime[32];
  for (int32_t k = 1; k < 6; ++k) {
    // Slot k fills row k + 1. A slot without a car keeps its flag and its blank texts, and a later
    // call fills it.
    if (!f.a_bRefresh[k] || !a_st[k].p_stEntry) continue;
    std::snprintf(szItem, sizeof szItem, "Name%d", (int)k + 1);
    HAB_fn_vSetFocaText(109, szItem, v, "%s", HAB_fn_szLastName(a_st[k].p_stEntry->lCompetitor));
    HAB_fn_vFormatTimeOrLaps(szTime, sizeof szTime, a_st[k].rGapTime, a_st[k].lGapLaps);
    std::snprintf(szItem, sizeof szItem, "Delta%d", (int)k + 1);
    HAB_fn_vSetFocaText(109, szItem, v, "%s", szTime);
    f.a_bRefresh[k] = 0;
  }
}

// ---- pagers ----

void HAB_fn_vStartRetiredPager(int32_t v) { fn_vStartPager(g_a_stRetiredPager[v], g_stRetiredList.lCount); }

void HAB_fn_vStartClassPager(int32_t v) {
  // The order is listed once at the start, so a pass made while the pages turn cannot repeat or
  // skip a car.
  fn_vListClassifiedCars(&g_a_stClassPager[v].stList);
  fn_vStartPager(g_a_stClassPager[v], g_a_stClassPager[v].stList.lCount);
}

int32_t HAB_fn_lUpdateRetiredPager(int32_t v) {
  // Retired pages stay up for 8 seconds, the classification pages for 6.
  return fn_lStepPager(g_a_stRetiredPager[v], 104, v, g_stRetiredList.lCount, 8 * C_lSecond, fn_vFillRetiredPage);
}

int32_t HAB_fn_lUpdateClassPager(int32_t v) {
  return fn_lStepPager(g_a_stClassPager[v], 110, v, g_a_stClassPager[v].stList.lCount, 6 * C_lSecond,
                       fn_vFillClassPage);
}

// ---- retired list ----

void HAB_fn_vClearRetiredList() { g_stRetiredList = stRetiredList{}; }

void HAB_fn_vAddRetiredCar(int32_t lCompetitor, int32_t lLaps) {
  stRetiredList &l = g_stRetiredList;
  // Once the list is full, further cars are left out and raise no new flag.
  if (l.lCount >= C_lNbMaxRetired) return;
  l.a_stCars[l.lCount++] = {lCompetitor, lLaps < 0 ? 0 : lLaps};
  // Both viewports are told; each clears its own flag when it shows the list.
  l.a_bNew[0] = l.a_bNew[1] = 1;
}

int32_t HAB_fn_bIsRetiredListNew(int32_t v) { return v >= 0 && v < 2 ? g_stRetiredList.a_bNew[v] : 0; }

// Reads and clears the flag of one viewport; the other keeps its own. Use HAB_fn_bIsRetiredListNew
// to look without clearing.
int32_t HAB_fn_bTakeRetiredListNew(int32_t v) {
  const int32_t b = HAB_fn_bIsRetiredListNew(v);
  if (v >= 0 && v < 2) g_stRetiredList.a_bNew[v] = 0;
  return b;
}

// ---- pit-stop chrono ----

void HAB_fn_vResetPitStopChronos() {
  for (stPitStopChrono &p : g_a_stPitStopChrono) {
    // State 3 means nothing to time, so a display has to go through state 0 first.
    p.lState = 3;
    HAB_fn_vStopChrono(&p.stChrono);
  }
}

void HAB_fn_vStartPitStopDisplay(int32_t c) {
  const int32_t v = HAB_fn_lGetViewportOfCompetitor(c);
  if (v < 0) return;
  // Leaves the finished state of an earlier stop, which would close the panel at once.
  g_a_stPitStopChrono[v].lState = 0;
  HAB_fn_lQueuePanel(105, c, v, C_lFocaPitStop);
}

void HAB_fn_vStartPitStopChrono(int32_t c) {
  const int32_t v = HAB_fn_lGetViewportOfCompetitor(c);
  if (v < 0) return;
  g_a_stPitStopChrono[v].lState = 1;
  // The chrono runs for at most 80 seconds; reaching that limit ends the display in the same way
  // as a stop.
  HAB_fn_vStartChrono(&g_a_stPitStopChrono[v].stChrono, 80 * C_lSecond);
}

// Stops the chrono without touching the state: the next HAB_fn_vUpdatePitStopChrono sees it
// stopped, writes the final time and goes to state 2.
void HAB_fn_vStopPitStopChrono(int32_t c) {
  const int32_t v = HAB_fn_lGetViewportOfCompetitor(c);
  if (v < 0) return;
  HAB_fn_vStopChrono(&g_a_stPitStopChrono[v].stChrono);
}

void HAB_fn_vUpdatePitStopChrono(int32_t v) {
  stPitStopChrono &p = g_a_stPitStopChrono[v];
  if (p.lState == 1) {
    // The time is written after the step, even on the frame that stops, so the panel ends on the
    // final figure.
    const bool bStopped = HAB_fn_lAdvanceChrono(&p.stChrono) != 0;
    char szTime[32];
    HAB_fn_vFormatPitChrono(szTime, sizeof szTime, C_szPitLongFormat, C_szPitShortFormat, p.stChrono.lElapsed);
    HAB_fn_vSetFocaText(105, "Chrono", v, "%s", szTime);
    if (bStopped) {
      p.lState = 2;
      // The same chrono now times the hold of 2 seconds. State 2 does not rewrite the text, so the
      // pit time stays readable.
      HAB_fn_vStartChrono(&p.stChrono, 2 * C_lSecond);
    }
  } else if (p.lState == 2) {
    if (HAB_fn_lAdvanceChrono(&p.stChrono) != 0) p.lState = 3;
  }
}

// ---- instrument panel ----

void HAB_fn_vSetCarParamPanel(int32_t lFlag, int32_t v) {
  if (v >= 0 && v < 2) g_a_lCarParamPanelOn[v] = lFlag;
}

void HAB_fn_vResetCarParamPanels() {
  // The panel starts switched on in mode 6, where the panel queue is off, and switched off in the
  // other modes.
  for (int32_t &l : g_a_lCarParamPanelOn) l = g_ucGameMode == 6 ? 1 : 0;
}

void HAB_fn_vSetInstrumentUnits(int32_t lUnitCode, int32_t v) {
  // Unit code 2 selects miles; other values give the metric labels. The labels are set here and
  // merely drawn by HAB_fn_vDrawInstrumentPanel.
  const bool bMiles = lUnitCode == 2;
  HAB_fn_vSetText(g_a_lFocaParamTexts[C_lFpKmH], v, "%s", bMiles ? "Mph" : "Km/h");
  HAB_fn_vSetText(g_a_lFocaParamTexts[C_lFpTrM], v, "%s", bMiles ? "Rev" : "Tr/m");
}

void HAB_fn_vDrawInstrumentPanel(int32_t c, int32_t v) {
  if (v < 0 || v > 1 || !g_a_lCarParamPanelOn[v]) return;
  const stCompetitor *p_stC = fn_p_stComp(c);
  if (!p_stC || !p_stC->p_stCar) return;
  const stMeca &m = p_stC->p_stCar->stMeca_;
  HAB_fn_lDrawBox(g_lFocaParamBox, v);
  // Both factors have 16 fraction bits, so 64-bit arithmetic keeps the product from overflowing.
  // The first shift restores the scale, the second drops the fraction: 50.0 times 3.6 gives 180.
  // The absolute value shows reversing as a positive speed.
  const int64_t llSpeed = std::llabs(int64_t{m.ax_rFreeMotion[C_lFreeSpeed]} * g_a_lSpeedFactor[v] >> 16) >> 16;
  // The field has three digits; a larger value is not drawn.
  if (llSpeed <= 999) {
    HAB_fn_vSetText(g_a_lFocaParamTexts[C_lFpUnitSpeed], v, "%3u", (unsigned)llSpeed);
    HAB_fn_lDrawText(g_a_lFocaParamTexts[C_lFpUnitSpeed], v);
  }
  if (m.ucGear == C_ucGearReverse) HAB_fn_vSetText(g_a_lFocaParamTexts[C_lFpGear], v, "R");
  else HAB_fn_vSetText(g_a_lFocaParamTexts[C_lFpGear], v, "%d", (int)m.ucGear);
  HAB_fn_lDrawText(g_a_lFocaParamTexts[C_lFpGear], v);
  HAB_fn_lDrawText(g_a_lFocaParamTexts[C_lFpKmH], v);
  HAB_fn_lDrawText(g_a_lFocaParamTexts[C_lFpTrM], v);
  // The rev light comes on at the first shift light's threshold.
  const bool bRevOn = std::abs(int64_t{m.rEngineSpeed}) >= int64_t{m.rMaxEngineSpeed} - 63 * 65536;
  // One of the two light texts is drawn each time. With a maximum of 18000 the lit one appears
  // from 18000 - 63 = 17937.
  HAB_fn_lDrawText(g_a_lFocaParamTexts[bRevOn ? C_lFpRevCLedOn : C_lFpRevCLedOff], v);
  if (fn_bPitSpeedLimitApplies(p_stC)) HAB_fn_lDrawText(g_a_lFocaParamTexts[C_lFpPitLed], v);
}
