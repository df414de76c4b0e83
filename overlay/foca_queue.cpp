// TV timing panel queue: the panel table, the rules that queue panels, the per-frame choice,
// the opening and closing styles and the drawing frame.
#include "overlay/foca_queue.h"

#include <cstring>

#include "overlay/ending_screen.h"
#include "overlay/foca_screens.h"
#include "overlay/hud_elements.h"
#include "overlay/hud_fade.h"
#include "overlay/race_screens.h"
#include "platform/board.h"
#include "race/classification.h"
#include "race/race_state.h"
#include "sim/damage_services.h"

// Keeps one slot per panel code for each of the two viewports and moves it from idle to queued to
// showing and back. Events mark slots through HAB_fn_lQueuePanel, which checks the event mask;
// HAB_fn_lShowNextFocaPanel, called once a frame per viewport, picks by priority, fills the panel,
// starts its fades and draws it. A slot returns to idle when the drawing reports its fades off.
// HAB_fn_vResetPanelQueues has to run first: until it sets the panel count, the searches find
// nothing.
stFocaPanel g_aa_stFocaPanels[2][C_lNbFocaSlots];
// While this is -1 the slot loops run zero times, so queueing and drawing do nothing.
int32_t g_lNbFocaPanels = -1;
int32_t g_lFocaSequence;
int32_t g_lFocaOpenings;
int32_t g_lFocaRotation;
int32_t g_lFocaWatchedToggle;
int32_t g_lFocaRaceOver;

namespace {

// code, keep on car change, interruptible, priority, event mask, cycles
constexpr int32_t C_aa_lRaceTable[C_lNbFocaRaceEntries][6] = {
    {100, 0, 1, 10, 1, 1},  {101, 0, 1, 10, 1, 1}, {102, 0, 1, 9, 2, 1},   {118, 0, 1, 6, 1, 1},
    {103, 1, 1, 12, 6, 1},  {104, 1, 1, 11, 6, 0}, {105, 0, 0, 13, 8, 0},  {106, 1, 0, 10, 16, 1},
    {107, 1, 0, 16, 16, 1}, {108, 0, 1, 4, 16, 1}, {109, 1, 1, 1, 6, 1},   {110, 1, 1, 2, 6, 0},
    {111, 1, 1, 3, 6, 1},   {112, 0, 1, 4, 6, 1},  {113, 1, 1, 14, 16, 1}, {114, 1, 1, 14, 16, 1},
    {119, 1, 0, 15, 16, 0}};

// Fade modes of the window, main and secondary groups for each style (4 untouched).
constexpr int32_t C_aa_lStyleModes[4][3] = {{2, 0, 0}, {2, 1, 1}, {1, 2, 1}, {3, 3, 3}};

bool fn_bTimeAttack() { return g_ucGameMode == 6; }

// Names the panels whose "OfficialTiming" item takes the third column of the style table instead
// of the second.
bool fn_bHasSecondary(int32_t lCode) {
  return lCode == 100 || lCode == 101 || lCode == 106 || lCode == 110 || lCode == 116;
}

} // namespace

// Clears the request but keeps the columns copied from the race table, so the slot can be queued
// again at once.
void HAB_fn_vResetPanel(stFocaPanel *p) {
  p->lState = C_lFocaIdle;
  p->lQueueTime = -1;
  p->lCompetitor = -1;
  p->lShowStyle = 4;
  p->lSequence = -1;
}

void HAB_fn_vInitPanelTables() {
  for (auto &a_st : g_aa_stFocaPanels)
    for (int32_t i = 0; i < C_lNbFocaSlots; ++i) {
      stFocaPanel &p = a_st[i];
      // Slots 17 and 18 have no table row and keep code 0, which no panel uses.
      p = stFocaPanel{};
      if (i < C_lNbFocaRaceEntries) {
        const int32_t *a = C_aa_lRaceTable[i];
        p.lCode = a[0];
        p.lKeepOnCarChange = a[1];
        p.lInterruptible = a[2];
        p.lPriority = a[3];
        p.lEventMask = a[4];
        p.lCycles = a[5];
      }
      HAB_fn_vResetPanel(&p);
    }
}

void HAB_fn_vResetPanelQueues() {
  g_lNbFocaPanels = -1;
  g_lFocaRaceOver = 0;
  g_lFocaSequence = 0;
  // Time attack leaves the count at -1, which switches the whole queue off.
  if (!fn_bTimeAttack()) {
    HAB_fn_vInitPanelTables();
    g_lNbFocaPanels = C_lNbFocaRaceEntries;
  }
}

stFocaPanel *HAB_fn_p_stFindPanel(int32_t lCode, int32_t v) {
  if (v < 0 || v > 1) return nullptr;
  for (int32_t i = 0; i < g_lNbFocaPanels && i < C_lNbFocaSlots; ++i)
    if (g_aa_stFocaPanels[v][i].lCode == lCode) return &g_aa_stFocaPanels[v][i];
  return nullptr;
}

// Refuses with -1 an unknown code, an event outside the panel's mask or a panel already showing.
// Panel 118 has mask 1, so a first split (2) gives 1 & 2 = 0 and is refused. A panel still waiting
// is overwritten with the new car and goes behind others of equal priority.
int32_t HAB_fn_lQueuePanel(int32_t lCode, int32_t c, int32_t v, int32_t lFlags) {
  stFocaPanel *p = HAB_fn_p_stFindPanel(lCode, v);
  if (!p || !(p->lEventMask & lFlags) || p->lState == C_lFocaShowing) return -1;
  p->lState = C_lFocaQueued;
  p->lCompetitor = c;
  p->lQueueTime = g_rRaceTime;
  p->lShowStyle = 4;
  p->lSequence = g_lFocaSequence++;
  return 0;
}

int32_t HAB_fn_lQueuePanels(int32_t lFlags, int32_t c, int32_t v, const int32_t *a_lCodes, int32_t lCount) {
  int32_t lQueued = 0;
  for (int32_t k = 0; k < lCount; ++k)
    if (HAB_fn_lQueuePanel(a_lCodes[k], c, v, lFlags) == 0) ++lQueued;
  // One accepted panel is enough for success; the caller then offers no rotating panel.
  return lQueued > 0 ? 0 : -1;
}

int32_t HAB_fn_lQueueTimingPanels(int32_t lFlags, int32_t c) {
  // This goes to the viewport of the car ahead, so it comes before the test on the crossing car's
  // own viewport, which would return for a car nobody watches.
  if (lFlags & C_lFocaLapLine) {
    int32_t lAhead = -1, lAheadView = -1;
    if (fn_bGetRunningCarAhead(c, &lAhead, &lAheadView) && lAheadView >= 0)
      HAB_fn_lQueuePanel(101, c, lAheadView, lFlags);
  }
  const int32_t v = HAB_fn_lGetViewportOfCompetitor(c);
  if (v < 0) return -1;
  const int32_t *a_lE = fn_p_lGetEntryFlags(c);
  const int32_t *a_lD = fn_p_lGetLapDisplayFlags(c);
  if (!a_lE || !a_lD) return -1;
  const bool bLastLap = a_lE[C_lFlagLastLap] != 0;
  const bool bFastest = a_lE[C_lFlagFastest] != 0 && fn_lGetFastestLapFlag(v) != 0;
  // Six places are ample: a pit stop adds one code and the other branch at most three, because 118
  // and 100 exclude each other.
  int32_t a_lList[6], n = 0;
  if (lFlags & C_lFocaPitStop) {
    a_lList[n++] = 105;
  } else {
    const bool bLap = (lFlags & C_lFocaLapLine) != 0;
    if (bLap && bLastLap) a_lList[n++] = 118;
    // The plain lap panel gives way on the last lap and on a fastest lap, and needs a lap to
    // report from a car that has not finished.
    if (bLap && !bLastLap && !bFastest && !a_lE[C_lFlagNoLap] && !a_lE[C_lFlagFinished]) a_lList[n++] = 100;
    if (!bLap && a_lD[C_lFlagMilestone] && !bLastLap) a_lList[n++] = 102;
    // Both panels have mask 6, so a lap line alone does not queue them. The new flag stays set
    // until panel 104 is filled, so a later split can still bring them up.
    if (HAB_fn_bIsRetiredListNew(v)) a_lList[n++] = 103, a_lList[n++] = 104;
  }
  const int32_t lResult = HAB_fn_lQueuePanels(lFlags, c, v, a_lList, n);
  if (lResult == 0 || (lFlags & C_lFocaLapLine) || (lFlags & C_lFocaPitStop)) return lResult;
  // Split lines with nothing else to tell: a rotating race-wide panel.
  g_lFocaRotation = (g_lFocaRotation + 1) % 3;
  const bool a_bOffer[3] = {a_lD[C_lFlagLeaderRecent] != 0, a_lD[C_lFlagLeaderHasLap] != 0, a_lD[C_lFlagGapDue] != 0};
  // The rotation proposes one panel; if it has nothing to tell, the first one that does is taken.
  // With rotation 1 and offers yes, no, yes, the loop settles on 0 and panel 109 is queued.
  int32_t lChoice = a_bOffer[g_lFocaRotation] ? g_lFocaRotation : -1;
  for (int32_t k = 0; k < 3 && lChoice < 0; ++k)
    if (a_bOffer[k]) lChoice = k;
  if (lChoice == 0) return HAB_fn_lQueuePanel(109, c, v, lFlags);
  // Panel 111 has priority 3 against 2 for 110, so of the pair the heading opens before the paged
  // list.
  if (lChoice == 1) {
    const int32_t a_l[2] = {110, 111};
    return HAB_fn_lQueuePanels(lFlags, c, v, a_l, 2);
  }
  if (lChoice == 2) return HAB_fn_lQueuePanel(112, c, v, lFlags);
  return -1;
}

// Gives 1 once the head of the classification has finished and the players are no longer all
// running. The latch g_lFocaRaceOver makes it 0 after the ending panel has been requested.
int32_t HAB_fn_bIsRaceOverForPlayers() {
  const stClassification &c = g_stClassification;
  if (g_lFocaRaceOver || !c.p_stHead || c.p_stHead->lState != C_lEntryFinished) return 0;
  if (g_bSplitScreen) {
    const bool bBoth = c.lNbEntries >= 2 && g_a_stClassificationEntry[0].lState == C_lEntryRunning &&
                       g_a_stClassificationEntry[1].lState == C_lEntryRunning;
    return bBoth ? 0 : 1;
  }
  const stClassificationEntry *p_stLocal = fn_p_stEntryOf(c.lLocalPlayer);
  // A local player without a classification entry counts as no longer running.
  return !p_stLocal || p_stLocal->lState != C_lEntryRunning ? 1 : 0;
}

void HAB_fn_vQueueRaceLeaderPanels(int32_t) {
  if (fn_bTimeAttack()) return;
  const stClassification &c = g_stClassification;
  const int32_t lLeader = c.p_stHead ? c.p_stHead->lCompetitor : -1;
  if (fn_bTakeWinnerFlag(0)) HAB_fn_lQueuePanel(107, lLeader, 0, C_lFocaRace);
  if (fn_bTakeFastestLapFlag(0))
    HAB_fn_lQueuePanel(106, c.p_stFastest ? c.p_stFastest->lCompetitor : -1, 0, C_lFocaRace);
  if (HAB_fn_bIsRaceOverForPlayers()) {
    // With priority 15 the ending board waits behind the winner panel (16) if both are queued, and
    // neither can be interrupted.
    HAB_fn_lQueuePanel(119, lLeader, 0, C_lFocaRace);
    g_lFocaRaceOver = 1;
  }
}

// Alternates between the two name panels from call to call, and falls back on the other when the
// first is refused, for instance because it is still showing.
void HAB_fn_vQueueWatchedCarPanels(int32_t c, int32_t v) {
  const int32_t lFirst = g_lFocaWatchedToggle == 0 ? 113 : 114;
  if (HAB_fn_lQueuePanel(lFirst, c, v, C_lFocaRace) != 0)
    HAB_fn_lQueuePanel(lFirst == 113 ? 114 : 113, c, v, C_lFocaRace);
  g_lFocaWatchedToggle ^= 1;
  if (v < 0 || v > 1) return;
  for (int32_t i = 0; i < g_lNbFocaPanels && i < C_lNbFocaSlots; ++i) {
    stFocaPanel &p = g_aa_stFocaPanels[v][i];
    // Waiting panels about the previous car are dropped unless the table keeps them; 113 and 114
    // are kept, so the one just queued survives. A showing panel plays to its end.
    if (p.lState != C_lFocaShowing && p.lKeepOnCarChange == 0) HAB_fn_vResetPanel(&p);
  }
}

// Panels that do not cycle open with style 0. For the others, openings 1 to 3 give style 1, the
// fourth gives 2, the fifth gives 1 and restarts the count, which both viewports share.
int32_t HAB_fn_lOpeningStyle(const stFocaPanel *p) {
  if (!p->lCycles) return 0;
  ++g_lFocaOpenings;
  if (g_lFocaOpenings == 4) return 2;
  if (g_lFocaOpenings >= 5) g_lFocaOpenings = 0;
  return 1;
}

int32_t HAB_fn_lStartPanelFades(int32_t lCode, int32_t v, int32_t lStyle) {
  if (lCode == 119) {
    HAB_fn_vStartEndingFades(v, lStyle);
    return 0;
  }
  const stFocaScreen *s = HAB_fn_p_stFocaScreen(lCode);
  if (!s || lStyle < 0 || lStyle > 3) return -1;
  // Copied because closing rewrites the modes below.
  int32_t a_lModes[3] = {C_aa_lStyleModes[lStyle][0], C_aa_lStyleModes[lStyle][1], C_aa_lStyleModes[lStyle][2]};
  // Closing acts on one group: if the box fade is holding, the window closes and takes the
  // contents with it; otherwise the window is left alone and the box and items fade.
  if (lStyle == 3 && HAB_fn_lGetFadeState(s->lBoxFade, v) == C_lFadeHold)
    a_lModes[0] = 3, a_lModes[1] = a_lModes[2] = 4;
  else if (lStyle == 3) a_lModes[0] = 4;
  const bool bPaged = lCode == 104 || lCode == 110;
  if (a_lModes[0] != 4) {
    HAB_fn_vNextClipWipe(s->lClip, v, a_lModes[0]);
    HAB_fn_lStartFade(s->lWinFade, v, a_lModes[0]);
  }
  if (a_lModes[1] != 4) HAB_fn_lStartFade(s->lBoxFade, v, a_lModes[1]);
  for (int32_t k = 0; k < s->lNbFades; ++k) {
    const bool bSecondary = fn_bHasSecondary(lCode) && std::strcmp(s->a_szFadeItems[k], "OfficialTiming") == 0;
    const int32_t lMode = bSecondary ? a_lModes[2] : a_lModes[1];
    // The row fades of the paged panels follow their pagers and only fade out with them.
    if (bPaged && lStyle != 3) continue;
    if (lMode != 4) HAB_fn_lStartFade(s->a_lFades[k], v, lMode);
  }
  return 0;
}

int32_t HAB_fn_lDrawFocaPanel(int32_t lCode, int32_t v) {
  if (lCode == 119) return HAB_fn_lDrawEndingPanel(v);
  const stFocaScreen *s = HAB_fn_p_stFocaScreen(lCode);
  if (!s || s->szScreen[0] == 0) return -1;
  // Panels 104, 110 and 105 decide their own end, when their pager or chrono is done.
  bool bClose = false;
  if (lCode == 104) bClose = HAB_fn_lUpdateRetiredPager(v) != 0 && g_a_stRetiredPager[v].lPhase == 2;
  if (lCode == 110) bClose = HAB_fn_lUpdateClassPager(v) != 0 && g_a_stClassPager[v].lPhase == 2;
  if (lCode == 105) {
    HAB_fn_vUpdatePitStopChrono(v);
    bClose = g_a_stPitStopChrono[v].lState == 3;
  }
  if (lCode == 109) HAB_fn_vUpdateFirstSix(v);
  if (bClose) {
    stFocaPanel *p = HAB_fn_p_stFindPanel(lCode, v);
    // The style test starts the closing fades once; restarting them on each frame would keep them
    // from ending.
    if (p && p->lShowStyle != 3) {
      HAB_fn_lStartPanelFades(lCode, v, 3);
      p->lShowStyle = 3;
    }
  }
  // In the cockpit view nothing is drawn, but the pagers and chrono above have already advanced,
  // so the panel still runs its course.
  if (HAB_fn_lCurrentViewType() != C_lViewTypeCockpit) {
    HAB_fn_vSetClipWindow(s->lClip, v);
    HAB_fn_lDrawBox(s->lDownBox, v);
    int32_t lNameEnd = 0;
    for (int32_t k = 0; k < s->lNbTexts; ++k) {
      const char *szItem = s->a_szTextItems[k];
      if (lCode == 107 && std::strcmp(szItem, "Winner") == 0 && g_stSlowBlink.lPhase != 1) continue;
      // These two follow the width of the name: if drawing it returned 140, they go at 165. "Name"
      // must therefore stand before them in the screen's text list.
      if (lCode == 114 && (std::strcmp(szItem, "Elipse") == 0 || std::strcmp(szItem, "CarNumber") == 0)) {
        HAB_fn_lDrawTextAt(s->a_lTexts[k], v, lNameEnd + 25);
        continue;
      }
      const int32_t lEnd = HAB_fn_lDrawText(s->a_lTexts[k], v);
      if (std::strcmp(szItem, "Name") == 0) lNameEnd = lEnd;
    }
    // Mend: back to the whole open screen, whatever its size.
    grClipWindow(0, 0, (FxU32)BRD_fn_lScreenWidth(), (FxU32)BRD_fn_lScreenHeight());
  }
  // Closing fades either the box or the window, so either one being off means the panel is
  // finished.
  return HAB_fn_lIsFadeOff(s->lBoxFade, v) != 0 || HAB_fn_lIsFadeOff(s->lWinFade, v) != 0 ? -1 : 0;
}

stFocaPanel *HAB_fn_p_stShowingPanel(int32_t v) {
  if (v < 0 || v > 1) return nullptr;
  for (int32_t i = 0; i < g_lNbFocaPanels && i < C_lNbFocaSlots; ++i)
    if (g_aa_stFocaPanels[v][i].lState == C_lFocaShowing) return &g_aa_stFocaPanels[v][i];
  return nullptr;
}

void HAB_fn_vDropQueuedPanels(int32_t v) {
  if (v < 0 || v > 1) return;
  for (int32_t i = 0; i < g_lNbFocaPanels && i < C_lNbFocaSlots; ++i)
    if (g_aa_stFocaPanels[v][i].lState == C_lFocaQueued) HAB_fn_vResetPanel(&g_aa_stFocaPanels[v][i]);
}

int32_t HAB_fn_lShowNextFocaPanel(int32_t v) {
  if (fn_bTimeAttack() || v < 0 || v > 1) return -1;
  stFocaPanel *p_stShowing = nullptr, *p_stBest = nullptr;
  for (int32_t i = 0; i < g_lNbFocaPanels && i < C_lNbFocaSlots; ++i) {
    stFocaPanel &p = g_aa_stFocaPanels[v][i];
    if (p.lState == C_lFocaShowing) p_stShowing = &p;
    // Highest priority wins; between equals the lower sequence number, the older request, goes
    // first.
    if (p.lState == C_lFocaQueued && (!p_stBest || p.lPriority > p_stBest->lPriority ||
                                      (p.lPriority == p_stBest->lPriority && p.lSequence < p_stBest->lSequence)))
      p_stBest = &p;
  }
  // The showing panel is told to close, not replaced. The better one stays queued until the slot
  // is free, so two panels do not overlap.
  if (p_stShowing && p_stBest && p_stShowing->lShowStyle != 3 && p_stShowing->lInterruptible &&
      p_stShowing->lPriority < p_stBest->lPriority) {
    HAB_fn_lStartPanelFades(p_stShowing->lCode, v, 3);
    p_stShowing->lShowStyle = 3;
  }
  if (!p_stShowing && p_stBest) {
    const int32_t lStyle = HAB_fn_lOpeningStyle(p_stBest);
    // Contents are filled at opening, not at queueing, so they show the race as it stands now. If
    // the fades cannot start, the panel stays queued and is tried again next frame.
    HAB_fn_vFillFocaPanel(p_stBest->lCode, p_stBest->lCompetitor, v);
    if (HAB_fn_lStartPanelFades(p_stBest->lCode, v, lStyle) == 0) {
      p_stBest->lState = C_lFocaShowing;
      p_stBest->lShowStyle = lStyle;
      p_stShowing = p_stBest;
    }
  }
  if (!p_stShowing) return 0;
  // Freed here, the viewport can open its next panel on the following call.
  if (HAB_fn_lDrawFocaPanel(p_stShowing->lCode, v) != 0) HAB_fn_vResetPanel(p_stShowing);
  return 0;
}
