// Ending screen: the official-timing results board and the finish camera.
#include "overlay/ending_screen.h"

#include <cstdio>

#include "overlay/foca_queue.h"
#include "overlay/foca_screens.h"
#include "overlay/hud_elements.h"
#include "overlay/hud_fade.h"
#include "overlay/hud_format.h"
#include "race/camera.h"
#include "race/classification.h"
#include "race/events.h"
#include "race/race_pending.h"
#include "race/trackcamera.h"
#include "race/views.h"
#include "menus/menu_action.h"
#include "menus/menu_ops.h"

// Runs the results board and the finish camera, separately for two viewports. Drawing the panel
// advances both state machines and then draws the board, unless the view is the cockpit. The board
// lists classified cars page by page as they finish, then the cars not classified, and starts over
// after its last page. The camera follows the first running car and ends on the last finished one.
// Element ids must be bound and the pages and cameras reset before the panel is first drawn.
stEndingPages g_a_stEndingPages[2];
// In lMode, 1 is an active camera, 2 an idle one and 3 means no car is running. In lState, 3 waits
// on chrono A with no entry marked, 4 repeats on chrono B while entries are marked, and 5 is the
// end.
stEndingCamera g_a_stEndingCamera[2];

namespace {

// Times are 16.16 fixed point, so 65536 is one second.
constexpr int32_t C_lSecond = 65536;
// The ids are stored in this order and read back through the C_lEr indices, so the two must agree.
constexpr const char *C_a_szRowItems[C_lNbErTexts] = {"Box", "Placing", "Name", "Nat", "RaceTime", "Speed"};
constexpr int32_t C_lTrackCameraSet = 3;
constexpr int32_t C_lTrackViewType = 6;

struct stEndingElements {
  int32_t lRaceFade, lOfficialFade, lBoxFade, lBox;
  int32_t lLogoFia, lRaceClass, lLapWord, lOfficialTiming, lNatWord, lRaceTimeWord, lSpeedWord;
  int32_t aa_lRows[C_lNbEndingRows][C_lNbErTexts];
  int32_t a_lRowFades[C_lNbEndingRows];
};
stEndingElements g_stEE;

// Starts a fresh first page behind a one-second wait. Places count from 0 and lLastPlace is
// inclusive.
void fn_vResetPage(stEndingPages &p) {
  p.lState = 1;
  p.lFirstPlace = 0;
  p.lLastPlace = 9;
  for (int32_t &b : p.a_bRowUsed) b = 0;
  p.lFinishersWaiting = 0;
  p.bPageComplete = 0;
  p.bLastPage = 0;
  p.bListingFinishers = 1;
  p.lNotClassifiedListed = 0;
  HAB_fn_vStartChrono(&p.stChrono, C_lSecond);
}

void fn_vClearRow(int32_t lRow, int32_t v) {
  for (int32_t k = 0; k < C_lNbErTexts; ++k) HAB_fn_vSetText(g_stEE.aa_lRows[lRow][k], v, "%s", "");
}

} // namespace

void HAB_fn_vBindEndingScreen() {
  stEndingElements &e = g_stEE;
  e.lRaceFade = HAB_fn_lFindFade("Fad_Ending_Race");
  e.lOfficialFade = HAB_fn_lFindFade("Fad_Ending_OfficialTiming");
  e.lBoxFade = HAB_fn_lFindFade("Fad_Ending_Box");
  e.lBox = HAB_fn_lFindBox("Box_Ending_Pilote");
  e.lLogoFia = HAB_fn_lFindText("Xst_Ending_LogoFia");
  e.lRaceClass = HAB_fn_lFindText("Xst_Ending_RaceClass");
  e.lLapWord = HAB_fn_lFindText("Xst_Ending_LapWord");
  e.lOfficialTiming = HAB_fn_lFindText("Xst_Ending_OfficialTiming");
  e.lNatWord = HAB_fn_lFindText("Xst_Ending_NatWord");
  e.lRaceTimeWord = HAB_fn_lFindText("Xst_Ending_RaceTimeWord");
  e.lSpeedWord = HAB_fn_lFindText("Xst_Ending_SpeedWord");
  for (int32_t r = 0; r < C_lNbEndingRows; ++r) {
    for (int32_t k = 0; k < C_lNbErTexts; ++k) e.aa_lRows[r][k] = HAB_fn_lFindEndingRowText(r, C_a_szRowItems[k]);
    e.a_lRowFades[r] = HAB_fn_lFindEndingRowFade(r, "Pilote");
  }
}

// Rows count from 0 in the code but from 1 in the element names, so row 0 with "Placing" looks up
// "Xst_Ending_Placing1".
int32_t HAB_fn_lFindEndingRowText(int32_t lRow, const char *szItem) {
  char szName[C_lHudNameSize];
  std::snprintf(szName, sizeof szName, "Xst_Ending_%s%d", szItem, (int)lRow + 1);
  return HAB_fn_lFindText(szName);
}

int32_t HAB_fn_lFindEndingRowFade(int32_t lRow, const char *szItem) {
  char szName[C_lHudNameSize];
  std::snprintf(szName, sizeof szName, "Fad_Ending_%s%d", szItem, (int)lRow + 1);
  return HAB_fn_lFindFade(szName);
}

void HAB_fn_vResetEndingPages() {
  for (stEndingPages &p : g_a_stEndingPages) fn_vResetPage(p);
}

// Mode 2 makes the camera step return at once, and a followed car of -1 lets the next follow
// accept any car.
void HAB_fn_vResetEndingCameras() {
  for (stEndingCamera &c : g_a_stEndingCamera) {
    c.lMode = 2;
    c.lState = -1;
    c.lFollowed = -1;
    HAB_fn_vStopChrono(&c.stChronoA);
    HAB_fn_vStopChrono(&c.stChronoB);
  }
}

// Each viewport has its own count, because its board takes finishers off at its own pace.
void HAB_fn_vCountFinishedCar() {
  for (stEndingPages &p : g_a_stEndingPages) ++p.lFinishersWaiting;
}

// Sets the lap line for competitor c and starts the camera if that car has finished. The camera is
// first put back to idle, so for a car still running or without an entry it stays off.
void HAB_fn_vFillEndingScreen(int32_t c, int32_t v) {
  if (v < 0 || v > 1) return;
  stEndingCamera &cam = g_a_stEndingCamera[v];
  cam.lMode = 2;
  cam.lState = -1;
  cam.lFollowed = -1;
  const stClassificationEntry *p_stE = fn_p_stEntryOf(c);
  const int32_t lLaps = p_stE ? p_stE->lLaps : 0;
  // Zero laps, one lap or a missing entry all use the singular line with a 1.
  if (lLaps <= 1) HAB_fn_vSetText(g_stEE.lLapWord, v, "AFTER %ld LAP", (long)1);
  else HAB_fn_vSetText(g_stEE.lLapWord, v, "AFTER %ld LAPS", (long)lLaps);
  if (p_stE && p_stE->lState == C_lEntryFinished) {
    cam.lMode = 1;
    // An entry already marked starts the camera in the repeating state 4, otherwise in state 3.
    // One chrono is started and the other stopped, so just the one belonging to the state runs.
    if (fn_bIsAnyEntryMarked()) {
      cam.lState = 4;
      HAB_fn_vStartChrono(&cam.stChronoB, 3 * C_lSecond);
      HAB_fn_vStopChrono(&cam.stChronoA);
    } else {
      cam.lState = 3;
      HAB_fn_vStartChrono(&cam.stChronoA, 3 * C_lSecond);
      HAB_fn_vStopChrono(&cam.stChronoB);
    }
    HAB_fn_vFollowFirstRunningCar(v);
    HAB_fn_vSetEndingCamera(v);
  }
}

// Styles 0 to 2 are passed on as the fade mode for the race title and the box. Style 3 fades out
// the official timing text and the rows; other values do nothing.
void HAB_fn_vStartEndingFades(int32_t v, int32_t lStyle) {
  if (lStyle >= 0 && lStyle <= 2) {
    HAB_fn_lStartFade(g_stEE.lRaceFade, v, lStyle);
    HAB_fn_lStartFade(g_stEE.lBoxFade, v, lStyle);
  } else if (lStyle == 3) {
    HAB_fn_lStartFade(g_stEE.lOfficialFade, v, C_lFadeOut);
    HAB_fn_vStartEndingRowFades(v, C_lFadeOut);
  }
}

void HAB_fn_vStartEndingRowFades(int32_t v, int32_t lMode) {
  for (int32_t f : g_stEE.a_lRowFades) HAB_fn_lStartFade(f, v, lMode);
}

// Writes one car into a row without touching the row's used flag or its fade, which the callers
// handle. Cars not classified get empty place and box texts, so nothing remains from an earlier
// page.
void HAB_fn_vFillEndingRow(int32_t lRow, int32_t v, int32_t c, int32_t bClassified) {
  if (lRow < 0 || lRow >= C_lNbEndingRows) return;
  const int32_t *a_l = g_stEE.aa_lRows[lRow];
  const stClassificationEntry *p_stE = fn_p_stEntryOf(c);
  HAB_fn_vSetText(a_l[C_lErNat], v, "%s", HAB_fn_szNationality(c));
  if (bClassified) {
    HAB_fn_vSetText(a_l[C_lErPlacing], v, "%ld", (long)(HAB_fn_lPlaceOf(c) + 1));
    HAB_fn_vSetText(a_l[C_lErBox], v, "%s", "F");
  } else {
    HAB_fn_vSetText(a_l[C_lErPlacing], v, "%s", "");
    HAB_fn_vSetText(a_l[C_lErBox], v, "%s", "");
  }
  const char *szFirst = HAB_fn_szFirstName(c);
  HAB_fn_vSetText(a_l[C_lErName], v, "%c.%s", szFirst[0] ? szFirst[0] : ' ', HAB_fn_szUpperName(HAB_fn_szLastName(c)));
  tdrReal rDistance = 0, rSpeed = 0;
  fn_vComputeRaceProgress(p_stE, g_a_stPlayerDrivingOptions[v].ucSpeedUnit != 0 ? 1 : 0, &rDistance, &rSpeed);
  HAB_fn_vSetText(a_l[C_lErSpeed], v, "%ld", (long)(rSpeed >> 16));
  char szTime[32] = "";
  // The winner shows a full race time, the others their gap to the head of the classification in
  // time or laps. Without an entry the time text is emptied.
  if (p_stE && p_stE->lPosition == 0) {
    HAB_fn_vFormatLongTime(szTime, sizeof szTime, C_szEndingLongFormat, C_szEndingShortFormat, p_stE->rLapLineTime);
  } else if (p_stE && g_stClassification.p_stHead) {
    tdrReal rGap = 0;
    int32_t lLapGap = -1;
    fn_vComputeEntryGap(p_stE, g_stClassification.p_stHead, 0, &rGap, &lLapGap);
    HAB_fn_vFormatTimeOrLaps(szTime, sizeof szTime, rGap, lLapGap);
  }
  HAB_fn_vSetText(a_l[C_lErRaceTime], v, "%s", szTime);
}

// Adds the cars of the current page's places that are no longer running. It can be called
// repeatedly, since a used row is not filled again, yet such a row still counts towards a full
// page.
int32_t HAB_fn_lAddFinishedRows(int32_t v) {
  stEndingPages &p = g_a_stEndingPages[v];
  stCarList stList;
  fn_vListCarsByDistanceShare(&stList, 1);
  int32_t lCounted = 0;
  for (int32_t i = p.lFirstPlace; i < stList.lCount && i <= p.lLastPlace; ++i) {
    const int32_t c = stList.a_lCompetitors[i];
    const stClassificationEntry *p_stE = fn_p_stEntryOf(c);
    // Stops at the first car still running instead of skipping it, so the board has no holes; a
    // car placed behind it waits.
    if (!p_stE || p_stE->lState == C_lEntryRunning) break;
    ++lCounted;
    // On a page starting at place 10, the car at list index 12 goes to row 2.
    const int32_t lRow = i - p.lFirstPlace;
    if (!p.a_bRowUsed[lRow]) {
      p.a_bRowUsed[lRow] = 1;
      HAB_fn_vFillEndingRow(lRow, v, c, 1);
      HAB_fn_lStartFade(g_stEE.a_lRowFades[lRow], v, C_lFadeInHold);
      if (p_stE->lState == C_lEntryFinished && p.lFinishersWaiting > 0) --p.lFinishersWaiting;
    }
  }
  // With nobody running and the list used up, no more finishers can come. The waiting count is
  // cleared, which keeps the page update from calling this again, and the list of cars not
  // classified begins.
  if (g_stClassification.lNbRunning <= 0 && p.lFirstPlace + lCounted >= stList.lCount) {
    p.lFinishersWaiting = 0;
    HAB_fn_vStartNotClassified(v);
  }
  if (lCounted >= C_lNbEndingRows) p.bPageComplete = 1;
  return lCounted;
}

void HAB_fn_vStartNotClassified(int32_t v) {
  stEndingPages &p = g_a_stEndingPages[v];
  stCarList stList;
  fn_vListCarsByDistanceShare(&stList, 0);
  if (stList.lCount == 0) {
    p.bLastPage = 1;
    p.bPageComplete = 1;
    return;
  }
  p.bListingFinishers = 0;
  int32_t lFree = 0;
  for (int32_t b : p.a_bRowUsed) lFree += b ? 0 : 1;
  // The heading takes one row and needs at least one car below it. With fewer than two free rows
  // the page is closed, and the heading opens the next one.
  if (lFree >= 2) HAB_fn_vAddNotClassifiedRows(v);
  else p.bPageComplete = 1;
}

// Fills the free rows of the current page. In lNotClassifiedListed, 0 means the heading is not
// written yet, -1 that it is written with no car below it, and a positive number how many cars are
// listed. With 3 free rows and 5 cars, the heading and cars 0 and 1 are written, the value becomes
// 2, and the next page goes on with car 2.
void HAB_fn_vAddNotClassifiedRows(int32_t v) {
  stEndingPages &p = g_a_stEndingPages[v];
  stCarList stList;
  fn_vListCarsByDistanceShare(&stList, 0);
  // This list no longer changes, so the page is complete even if some rows stay empty.
  p.bPageComplete = 1;
  for (int32_t r = 0; r < C_lNbEndingRows; ++r) {
    if (p.a_bRowUsed[r]) continue;
    if (p.lNotClassifiedListed == 0) {
      // The separator row before the first car not classified.
      fn_vClearRow(r, v);
      HAB_fn_vSetText(g_stEE.aa_lRows[r][C_lErNat], v, "%s", "Not Classified");
      p.a_bRowUsed[r] = 1;
      HAB_fn_lStartFade(g_stEE.a_lRowFades[r], v, C_lFadeInHold);
      p.lNotClassifiedListed = -1;
      continue;
    }
    const int32_t i = p.lNotClassifiedListed < 0 ? 0 : p.lNotClassifiedListed;
    if (i >= stList.lCount) break;
    HAB_fn_vFillEndingRow(r, v, stList.a_lCompetitors[i], 0);
    p.a_bRowUsed[r] = 1;
    HAB_fn_lStartFade(g_stEE.a_lRowFades[r], v, C_lFadeInHold);
    p.lNotClassifiedListed = i + 1;
  }
  const int32_t lListed = p.lNotClassifiedListed < 0 ? 0 : p.lNotClassifiedListed;
  if (lListed >= stList.lCount) p.bLastPage = 1;
}

// State 1 waits a second, state 2 fills the page, state 3 holds it for five seconds, state 4 gives
// the rows three seconds to fade out before the next page, and state 5 closes the last page and
// starts over. The chrono is advanced here, so one call per frame is expected.
void HAB_fn_vUpdateEndingPages(int32_t v) {
  if (v < 0 || v > 1) return;
  stEndingPages &p = g_a_stEndingPages[v];
  HAB_fn_lAdvanceChrono(&p.stChrono);
  const bool bRunOut = HAB_fn_bIsChronoStopped(&p.stChrono) != 0;
  switch (p.lState) {
  case 1:
    if (bRunOut) p.lState = 2;
    break;
  case 2:
    // Rows are looked for only when a finisher is waiting, so the classification is not listed
    // again on each frame.
    if (p.lFinishersWaiting > 0 && p.bListingFinishers) HAB_fn_lAddFinishedRows(v);
    if (p.bPageComplete) {
      HAB_fn_vStartChrono(&p.stChrono, 5 * C_lSecond);
      p.lState = 3;
      // The official timing text appears with the last page, when the results are complete.
      if (p.bLastPage) HAB_fn_lStartFade(g_stEE.lOfficialFade, v, C_lFadeInHold);
    }
    break;
  case 3:
    if (!bRunOut) break;
    if (p.bLastPage) {
      p.lState = 5;
      HAB_fn_vStartChrono(&p.stChrono, C_lSecond);
      HAB_fn_vStartEndingFades(v, 3);
      HAB_fn_vDropQueuedPanels(v);
    } else {
      p.lState = 4;
      HAB_fn_vStartChrono(&p.stChrono, 3 * C_lSecond);
      HAB_fn_vStartEndingRowFades(v, C_lFadeOut);
    }
    break;
  case 4:
    if (!bRunOut) break;
    p.lFirstPlace += C_lNbEndingRows;
    p.lLastPlace += C_lNbEndingRows;
    // The used flags and both page flags must be cleared before cars not classified are added,
    // because that call fills free rows and sets the flags for the new page.
    for (int32_t &b : p.a_bRowUsed) b = 0;
    p.bPageComplete = 0;
    p.bLastPage = 0;
    if (!p.bListingFinishers) HAB_fn_vAddNotClassifiedRows(v);
    p.lState = 2;
    break;
  case 5:
    if (!bRunOut) break;
    HAB_fn_vResetEndingPages();
    // The reset leaves no finisher waiting, and state 2 would then list nothing. A positive count
    // makes the board fill again from the first place.
    p.lFinishersWaiting = 100;
    break;
  default: break;
  }
}

// ---- finish camera ----

void HAB_fn_vFollowFirstRunningCar(int32_t v) {
  stEndingCamera &cam = g_a_stEndingCamera[v];
  int32_t c = fn_lGetFirstRunningCar();
  // The test for c >= 0 matters because lFollowed starts at -1: without it, having no running car
  // would look like no change and mode 3 would not be set.
  if (c == cam.lFollowed && c >= 0) return;
  if (c < 0) {
    cam.lMode = 3;
    c = fn_lGetLastFinishedCar();
  }
  if (c == cam.lFollowed) return;
  cam.lFollowed = c;
  if (c < 0) return;
  fn_vFollowCar(c, 0, 0);
  // Mend: the follow leaves a cockpit camera current, which hid the board for that frame.
  fn_vLoadViewCamera(0);
}

// The view is changed between the load and the store of view camera 0, so the stored parameters
// hold the new view; the order must stay.
void HAB_fn_vSetEndingCamera(int32_t) {
  fn_lRequestCameraSet(C_lTrackCameraSet);
  fn_vLoadViewCamera(0);
  fn_vSetCameraView(C_lCameraCarBound, C_lTrackViewType);
  fn_vStoreViewCamera(0, C_lStoreParameters);
}

// Idle and ended cameras return at once. In state 3 the camera keeps to the first running car once
// its three seconds are over; a marked entry moves it to state 4, which picks the car again every
// three seconds and goes back to 3 when no entry is marked.
void HAB_fn_vStepEndingCamera(int32_t v) {
  if (v < 0 || v > 1) return;
  stEndingCamera &cam = g_a_stEndingCamera[v];
  if (cam.lMode == 2 || cam.lMode == 3) return;
  HAB_fn_lAdvanceChrono(&cam.stChronoA);
  HAB_fn_lAdvanceChrono(&cam.stChronoB);
  if (cam.lState == 3) {
    if (HAB_fn_bIsChronoStopped(&cam.stChronoA)) HAB_fn_vFollowFirstRunningCar(v);
    if (cam.lMode != 3 && fn_bIsAnyEntryMarked()) {
      HAB_fn_vStartChrono(&cam.stChronoB, 3 * C_lSecond);
      cam.lState = 4;
      HAB_fn_vSetEndingCamera(v);
    }
  } else if (cam.lState == 4) {
    if (HAB_fn_bIsChronoStopped(&cam.stChronoB)) {
      HAB_fn_vFollowFirstRunningCar(v);
      if (fn_bIsAnyEntryMarked()) {
        HAB_fn_vStartChrono(&cam.stChronoB, 3 * C_lSecond);
      } else {
        cam.lState = 3;
        HAB_fn_vSetEndingCamera(v);
        HAB_fn_vStartChrono(&cam.stChronoA, 3 * C_lSecond);
      }
    }
  }
  // Mode 3 can only have been set by a follow during this very call, since earlier calls return
  // above. The final camera is therefore set once.
  if (cam.lMode == 3) {
    cam.lState = 5;
    HAB_fn_vSetEndingCamera(v);
  }
}

void HAB_fn_vDrawEndingScreen(int32_t v) {
  const stEndingElements &e = g_stEE;
  HAB_fn_lDrawBox(e.lBox, v);
  for (int32_t t : {e.lLogoFia, e.lRaceClass, e.lLapWord, e.lNatWord, e.lRaceTimeWord, e.lSpeedWord, e.lOfficialTiming})
    HAB_fn_lDrawText(t, v);
  for (const auto &a_lRow : e.aa_lRows)
    for (int32_t t : a_lRow) HAB_fn_lDrawText(t, v);
}

// Pages and camera advance even in cockpit view, where just the drawing is left out. Returns -1
// once the box fade is off, and 0 until then.
int32_t HAB_fn_lDrawEndingPanel(int32_t v) {
  HAB_fn_vUpdateEndingPages(v);
  HAB_fn_vStepEndingCamera(v);
  if (HAB_fn_lCurrentViewType() != C_lViewTypeCockpit) HAB_fn_vDrawEndingScreen(v);
  return HAB_fn_lIsFadeOff(g_stEE.lBoxFade, v) != 0 ? -1 : 0;
}

// Marks the entry of the car that fired the trigger, which the finish camera reacts to. A missing
// car or one without a competitor is ignored, and the next action is returned in either case, so
// the chain goes on.
stEventAction *fn_p_stActionCameraFinish(void *, void *p_vContext, stEventAction *p_stNode) {
  const stTriggerContext *p_stContext = static_cast<const stTriggerContext *>(p_vContext);
  if (p_stContext && p_stContext->p_stCar) {
    const int32_t c = fn_lCompetitorOfCar(p_stContext->p_stCar);
    if (c >= 0) fn_lSetEntryMark(c, 1);
  }
  return p_stNode ? p_stNode->p_stNext : nullptr;
}
