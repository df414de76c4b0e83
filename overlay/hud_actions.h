// Key-toggled overlay actions: items of "habi.bin" that a player shows and hides with a
// key combination, each fading in or out over one second.
#pragma once
#include <cstddef>
#include <cstdint>

struct stFont;

constexpr int32_t C_lNbMaxOverlayActions = 31;
constexpr int32_t C_lNbActionColumns = 32;
constexpr int32_t C_lNbActionRows = 26; // competitors
constexpr int32_t C_lNbActionPlayers = 2;
constexpr int32_t C_lNbMaxKeyGroups = 32;
constexpr int32_t C_lNbMaxGroupKeys = 4;
constexpr int32_t C_lNbActionKinds = 5;
constexpr int32_t C_lHabiFileSize = 25600;
constexpr int32_t C_lActionFontSize = 14;
constexpr int32_t C_lActionTextSize = 200;
// g_lCurrentOverlayAction when no action is being drawn.
constexpr int32_t C_lNoOverlayAction = -666;
inline constexpr const char *C_szHabiFile = "habi.bin";
inline constexpr const char *C_szHabiEndLine = "Fin Habillage";

// Kinds.
constexpr int32_t C_lActionVersion = 0, C_lActionCircuit = 1, C_lActionRastersT = 2, C_lActionRastersG = 3,
                  C_lActionRasters = 4;

struct stHabAction {
  uint8_t bScreenFraction;
  uint8_t ucReference;
  char szFont[C_lActionFontSize];
  int32_t lSize;
  char szText[C_lActionTextSize];
  char szLayoutInfo[C_lActionTextSize];
};

struct stOverlayActionFade {
  int32_t lState; // 0 none, 1 fading in, 2 fading out
  int32_t lClock; // 16.16 seconds
};

struct stActionKeyGroup {
  uint8_t a_ucKeys[C_lNbMaxGroupKeys];
  int32_t lNbKeys;
  int32_t bLatched;
  int32_t lNbActions;
  int32_t a_lActions[C_lNbMaxOverlayActions];
};

// The four handlers of a kind.
struct stActionKindHandlers {
  const char *szName;
  void (*p_fnStart)(int32_t lKind);
  void (*p_fnSetup)(int32_t lAction);
  void (*p_fnToggle)(int32_t lCompetitor, int32_t lAction);
  void (*p_fnDraw)(int32_t lAction, int32_t lCompetitor, int32_t lX, int32_t lY);
};

extern stHabAction g_a_stHabActions[C_lNbActionColumns];
extern int32_t g_a_lActionKind[C_lNbActionColumns];
extern int32_t g_a_lActionX[C_lNbActionColumns], g_a_lActionY[C_lNbActionColumns];
extern uint8_t g_a_bActionPresent[C_lNbActionColumns];
extern uint8_t g_a_bActionPerPlayer[C_lNbActionColumns];
extern int32_t g_a_lActionRound[C_lNbActionColumns];
extern const stFont *g_a_p_stActionFont[C_lNbActionColumns];
extern int32_t g_a_lActionFontSize[C_lNbActionColumns];
extern const char *g_a_szActionText[C_lNbActionColumns];
extern int32_t g_lHighestOverlayAction;
extern int32_t g_a_a_lActionState[C_lNbActionRows][C_lNbActionColumns];
extern stOverlayActionFade g_a_stOverlayActionFade[C_lNbActionRows][C_lNbActionColumns];
extern stActionKeyGroup g_a_a_stKeyGroups[C_lNbActionPlayers][C_lNbMaxKeyGroups];
extern int32_t g_a_lNbKeyGroups[C_lNbActionPlayers];
extern int32_t g_lNbActionPlayers;
extern int32_t g_lCurrentOverlayAction;
extern int32_t g_lCurrentOverlayPlayer;
extern stActionKindHandlers g_a_stActionKinds[C_lNbActionKinds];
// Graphics mode the definitions are chosen for.
extern int32_t g_lActionGraphicsMode;
// Frame-rate display: 0 off, 1 images per second, 2 frame time; measuring interval.
extern int32_t g_lFrameRateDisplay;
extern int32_t g_lFrameRateInterval;
extern int32_t g_bRasterGraph;
extern int32_t g_bRastersRunning;
extern int32_t g_lFrameRateCaptionX, g_lFrameRateCaptionY;
extern int32_t g_lCircuitAction;

// The byte step between the file and the lines; the file's writer applies the inverse.
constexpr uint8_t C_ucHabiScrambleKey = 0x5A;
constexpr uint8_t HAB_fn_ucUnscrambleByte(uint8_t uc, uint32_t ulPos) {
  return (uint8_t)(((uint8_t)(uc - (uint8_t)(ulPos * 7u))) ^ C_ucHabiScrambleKey);
}
constexpr uint8_t HAB_fn_ucScrambleByte(uint8_t uc, uint32_t ulPos) {
  return (uint8_t)((uint8_t)(uc ^ C_ucHabiScrambleKey) + (uint8_t)(ulPos * 7u));
}

void HAB_fn_vInitOverlayActions();
void HAB_fn_vLoadOverlayActions();
int32_t HAB_fn_lReadOverlayActions();
// Reads the lines of an unscrambled buffer (the file's form after the byte step).
int32_t HAB_fn_lReadOverlayActionLines(const char *p_cBuffer, size_t ulSize);
void HAB_fn_vUpdateOverlayActions(int32_t lCompetitor);
void HAB_fn_vSetActionState(int32_t lCompetitor, int32_t lAction, int32_t lValue);
int32_t HAB_fn_lGetActionState(int32_t lCompetitor, int32_t lAction);
void HAB_fn_vCountDownActionStates();
void HAB_fn_vStartActionFade(int32_t lAction, int32_t lCompetitor, int32_t lState);
void HAB_fn_vAdvanceActionFade(int32_t lAction, int32_t lCompetitor);
int32_t HAB_fn_lPlaceAction(int32_t lX, int32_t lY, int32_t lAction, int32_t *p_lX, int32_t *p_lY);
void HAB_fn_vScaleLayoutPoint(int32_t lX, int32_t lY, int32_t *p_lX, int32_t *p_lY);
void HAB_fn_vComputeActionSize(int32_t *p_lSize, int32_t lLevel);
void HAB_fn_vBindActionFont(int32_t lAction);
int32_t HAB_fn_lGetOverlayKeepMask();
// Fade of the action being drawn, null when none is.
const stOverlayActionFade *HAB_fn_p_stCurrentActionFade();
// Text helpers.
int32_t HAB_fn_lGetWord(const char *szString, int32_t lN, char *szOut, int32_t *p_lLength);
int32_t HAB_fn_lFindCharFrom(const char *szString, char c, int32_t lStart, int32_t lMode);
int32_t HAB_fn_lLongToDecimal(int32_t lValue, char *szOut);
int32_t HAB_fn_lDoNothing(int32_t lValue);
// Authoring path: adds the font names of the definition text file "<name>.DET" (in the
// text scripts folder) to the font-name table; returns the number of names.
int32_t HAB_fn_lCollectDetFontNames(const char *szName);
const char *HAB_fn_szNextField(const char *p_cLine, const char *p_cEnd);
// Handlers.
void HAB_fn_vSetupVersionAction(int32_t lAction);
void HAB_fn_vToggleVersionAction(int32_t lCompetitor, int32_t lAction);
void HAB_fn_vDrawVersionCaption(int32_t lAction, int32_t lCompetitor, int32_t lX, int32_t lY);
void HAB_fn_vSetupCircuitAction(int32_t lAction);
void HAB_fn_vStartRasters(int32_t lKind);
void HAB_fn_vSetupFrameRateAction(int32_t lAction);
void HAB_fn_vToggleFrameRate(int32_t lCompetitor, int32_t lAction);
void HAB_fn_vDrawFrameRate(int32_t lAction, int32_t lCompetitor, int32_t lX, int32_t lY);
void HAB_fn_vSetupGraphAction(int32_t lAction);
void HAB_fn_vToggleGraph(int32_t lCompetitor, int32_t lAction);
void HAB_fn_vSetupRastersAction(int32_t lAction);
void HAB_fn_vDrawRasters(int32_t lAction, int32_t lCompetitor, int32_t lX, int32_t lY);
// The frame-rate caption text for a measured total (profiler units) and timer kind.
void HAB_fn_vFormatFrameRate(char *szOut, size_t ulSize, int32_t lDisplay, int64_t llTotal, bool bCycleTimer,
                             int64_t llCyclesPerSecond);
