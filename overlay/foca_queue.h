// TV timing panel queue: panels queued by code (100..119) by the timing events and the
// race screens; each frame each viewport shows at most one, chosen by priority, opened
// and closed with its fades.
#pragma once
#include <cstdint>

constexpr int32_t C_lNbFocaSlots = 19;
constexpr int32_t C_lNbFocaRaceEntries = 17;

struct stFocaPanel {
  int32_t lCode;
  int32_t lKeepOnCarChange;
  int32_t lInterruptible;
  int32_t lPriority;
  int32_t lEventMask;
  int32_t lCycles;
  int32_t lState; // 1 idle, 2 queued, 3 showing
  int32_t lQueueTime;
  int32_t lCompetitor;
  int32_t lShowStyle; // 4 none, 0..2 opening, 3 closing
  int32_t lSequence;
};
extern stFocaPanel g_aa_stFocaPanels[2][C_lNbFocaSlots];
extern int32_t g_lNbFocaPanels; // -1 in time attack
extern int32_t g_lFocaSequence;
extern int32_t g_lFocaOpenings;
extern int32_t g_lFocaRotation;
extern int32_t g_lFocaWatchedToggle;
extern int32_t g_lFocaRaceOver;

constexpr int32_t C_lFocaIdle = 1, C_lFocaQueued = 2, C_lFocaShowing = 3;
// Event flags of the queue.
constexpr int32_t C_lFocaLapLine = 1, C_lFocaSplit1 = 2, C_lFocaSplit2 = 4, C_lFocaPitStop = 8, C_lFocaRace = 16;

void HAB_fn_vResetPanelQueues();
void HAB_fn_vInitPanelTables();
void HAB_fn_vResetPanel(stFocaPanel *p_stPanel);
stFocaPanel *HAB_fn_p_stFindPanel(int32_t lCode, int32_t lViewport);
int32_t HAB_fn_lQueuePanel(int32_t lCode, int32_t lCompetitor, int32_t lViewport, int32_t lFlags);
int32_t HAB_fn_lQueuePanels(int32_t lFlags, int32_t lCompetitor, int32_t lViewport, const int32_t *a_lCodes,
                            int32_t lCount);
int32_t HAB_fn_lQueueTimingPanels(int32_t lFlags, int32_t lCompetitor);
void HAB_fn_vQueueRaceLeaderPanels(int32_t lViewport);
int32_t HAB_fn_bIsRaceOverForPlayers();
void HAB_fn_vQueueWatchedCarPanels(int32_t lCompetitor, int32_t lViewport);
int32_t HAB_fn_lShowNextFocaPanel(int32_t lViewport);
int32_t HAB_fn_lOpeningStyle(const stFocaPanel *p_stPanel);
int32_t HAB_fn_lStartPanelFades(int32_t lCode, int32_t lViewport, int32_t lStyle);
int32_t HAB_fn_lDrawFocaPanel(int32_t lCode, int32_t lViewport);
// Drops every queued panel of the viewport that is not showing.
void HAB_fn_vDropQueuedPanels(int32_t lViewport);
// The panel showing in a viewport, null none.
stFocaPanel *HAB_fn_p_stShowingPanel(int32_t lViewport);
