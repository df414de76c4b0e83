// Ending screen and finish camera: an official-timing board listing the finishers ten
// a page as they cross the line, then the cars not classified, cycling its pages; while
// it shows, view 0 follows the cars still running with the trackside cameras.
#pragma once
#include <cstdint>

#include "overlay/race_screens.h"

constexpr int32_t C_lNbEndingRows = 10;
enum eEndingRowText : int32_t { C_lErBox, C_lErPlacing, C_lErName, C_lErNat, C_lErRaceTime, C_lErSpeed, C_lNbErTexts };

struct stEndingPages {
  int32_t lState; // 1..6
  int32_t lFirstPlace;
  int32_t lLastPlace;
  int32_t a_bRowUsed[C_lNbEndingRows];
  stHudChrono stChrono;
  int32_t lFinishersWaiting;
  int32_t bPageComplete;
  int32_t bLastPage;
  int32_t bListingFinishers;
  int32_t lNotClassifiedListed;
};
extern stEndingPages g_a_stEndingPages[2];

struct stEndingCamera {
  int32_t lMode;  // 2 idle, 1 active, 3 no car running any more
  int32_t lState; // -1, 3 waiting, 4 on a marked car, 5 final
  int32_t lFollowed;
  stHudChrono stChronoA;
  stHudChrono stChronoB;
};
extern stEndingCamera g_a_stEndingCamera[2];

void HAB_fn_vBindEndingScreen();
int32_t HAB_fn_lFindEndingRowText(int32_t lRow, const char *szItem);
int32_t HAB_fn_lFindEndingRowFade(int32_t lRow, const char *szItem);
void HAB_fn_vResetEndingPages();
void HAB_fn_vResetEndingCameras();
void HAB_fn_vCountFinishedCar();
void HAB_fn_vFillEndingScreen(int32_t lCompetitor, int32_t lViewport);
void HAB_fn_vStartEndingFades(int32_t lViewport, int32_t lStyle);
void HAB_fn_vStartEndingRowFades(int32_t lViewport, int32_t lMode);
void HAB_fn_vUpdateEndingPages(int32_t lViewport);
int32_t HAB_fn_lAddFinishedRows(int32_t lViewport);
void HAB_fn_vStartNotClassified(int32_t lViewport);
void HAB_fn_vAddNotClassifiedRows(int32_t lViewport);
void HAB_fn_vFillEndingRow(int32_t lRow, int32_t lViewport, int32_t lCompetitor, int32_t bClassified);
void HAB_fn_vStepEndingCamera(int32_t lViewport);
void HAB_fn_vFollowFirstRunningCar(int32_t lViewport);
void HAB_fn_vSetEndingCamera(int32_t lViewport);
void HAB_fn_vDrawEndingScreen(int32_t lViewport);
// Panel 119: advances the pages and the camera, draws; -1 once the screen has faded out.
int32_t HAB_fn_lDrawEndingPanel(int32_t lViewport);
// The race-event action "Camera Fin" (declared with the event types) marks the
// classification entry of the car that triggers it.
