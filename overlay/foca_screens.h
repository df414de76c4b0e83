// TV timing panel screens: the HUD screens "Foca1".."Foca16", "Focab3", "Focab4",
// "Focab10" bound by name, the texts written when a panel opens, the small state
// machines of the panels that change while they show (first six, classification pages,
// cars no longer running, pit-stop chrono), the list of cars no longer running, and the
// outside-view instrument panel "Foca".
#pragma once
#include <cstdint>

#include "overlay/race_screens.h"
#include "race/classification.h"

constexpr int32_t C_lNbFocaScreens = 20; // codes 100..119
constexpr int32_t C_lNbMaxFocaTexts = 24;
constexpr int32_t C_lNbMaxFocaFades = 7;
constexpr int32_t C_lFocaNameSize = 24;

struct stFocaScreen {
  char szScreen[12];
  int32_t lBoxFade, lWinFade, lDownBox, lClip;
  int32_t lNbFades;
  char a_szFadeItems[C_lNbMaxFocaFades][C_lFocaNameSize];
  int32_t a_lFades[C_lNbMaxFocaFades];
  int32_t lNbTexts;
  char a_szTextItems[C_lNbMaxFocaTexts][C_lFocaNameSize];
  int32_t a_lTexts[C_lNbMaxFocaTexts];
};
extern stFocaScreen g_a_stFocaScreens[C_lNbFocaScreens];

constexpr int32_t C_lNbMaxRetired = 22;
struct stRetiredCar {
  int32_t lCompetitor;
  int32_t lLaps;
};
struct stRetiredList {
  stRetiredCar a_stCars[C_lNbMaxRetired];
  int32_t lCount;
  int32_t a_bNew[2];
};
extern stRetiredList g_stRetiredList;

struct stPitStopChrono {
  int32_t lState; // 0 waiting for the crew, 1 counting, 2 holding, 3 closed
  stHudChrono stChrono;
};
extern stPitStopChrono g_a_stPitStopChrono[2];

struct stFocaPager {
  int32_t lPages;
  int32_t lPhase; // 0 showing, 1 changing page, 2 finished
  int32_t lPage;
  stHudChrono stPageChrono;
  stHudChrono stGapChrono;
  stCarList stList; // classification pager only
};
extern stFocaPager g_a_stRetiredPager[2];
extern stFocaPager g_a_stClassPager[2];

struct stFirstSix {
  int32_t lLeaderLaps; // -2 forces a full refresh
  int32_t a_bRefresh[6];
};
extern stFirstSix g_a_stFirstSix[2];
extern int32_t g_a_lCarParamPanelOn[2];

// The outside-view instrument panel's elements.
enum eFocaParamText : int32_t {
  C_lFpLogoOrvan,
  C_lFpUnitSpeed,
  C_lFpDixSpeed,
  C_lFpCentSpeed,
  C_lFpGear,
  C_lFpPitLed,
  C_lFpKmH,
  C_lFpTrM,
  C_lFpRevCLedOff,
  C_lFpRevCLedOn,
  C_lFpStartingGrid,
  C_lNbFocaParamTexts
};
extern int32_t g_a_lFocaParamTexts[C_lNbFocaParamTexts];
extern int32_t g_lFocaParamBox;

void HAB_fn_vBindFocaScreens();
stFocaScreen *HAB_fn_p_stFocaScreen(int32_t lCode);
int32_t HAB_fn_lFocaText(int32_t lCode, const char *szItem);
int32_t HAB_fn_lFocaFade(int32_t lCode, const char *szItem);
// Writes a text of a screen in a viewport with a printf format.
void HAB_fn_vSetFocaText(int32_t lCode, const char *szItem, int32_t lViewport, const char *szFormat, ...);
void HAB_fn_vFillFocaPanel(int32_t lCode, int32_t lCompetitor, int32_t lViewport);
void HAB_fn_vStartPitStopDisplay(int32_t lCompetitor);
void HAB_fn_vStartPitStopChrono(int32_t lCompetitor);
void HAB_fn_vStopPitStopChrono(int32_t lCompetitor);
void HAB_fn_vResetPitStopChronos();
// Each frame while 105 shows; state 3 once the panel is to close.
void HAB_fn_vUpdatePitStopChrono(int32_t lViewport);
void HAB_fn_vClearRetiredList();
void HAB_fn_vAddRetiredCar(int32_t lCompetitor, int32_t lLaps);
int32_t HAB_fn_bIsRetiredListNew(int32_t lViewport);
int32_t HAB_fn_bTakeRetiredListNew(int32_t lViewport);
void HAB_fn_vStartRetiredPager(int32_t lViewport);
void HAB_fn_vStartClassPager(int32_t lViewport);
// Advances a pager; -1 once the panel is to close.
int32_t HAB_fn_lUpdateRetiredPager(int32_t lViewport);
int32_t HAB_fn_lUpdateClassPager(int32_t lViewport);
void HAB_fn_vUpdateFirstSix(int32_t lViewport);
void HAB_fn_vDrawInstrumentPanel(int32_t lCompetitor, int32_t lViewport);
void HAB_fn_vSetInstrumentUnits(int32_t lUnitCode, int32_t lViewport);
void HAB_fn_vSetCarParamPanel(int32_t lFlag, int32_t lViewport);
void HAB_fn_vResetCarParamPanels();

// Names and numbers the screens print of a competitor.
const char *HAB_fn_szFirstName(int32_t lCompetitor);
const char *HAB_fn_szLastName(int32_t lCompetitor);
const char *HAB_fn_szTeamName(int32_t lCompetitor);
const char *HAB_fn_szNationality(int32_t lCompetitor);
int32_t HAB_fn_lCarNumber(int32_t lCompetitor);
// Race place (final place once finished), 0 the leader; -1 outside the classification.
int32_t HAB_fn_lPlaceOf(int32_t lCompetitor);
// Time of a lap line crossing of an entry: lap n (1 first completed); -1 none.
int32_t HAB_fn_lLapLineTime(const stClassificationEntry *p_stEntry, int32_t lLap);
int32_t HAB_fn_lLastLapTime(const stClassificationEntry *p_stEntry);
