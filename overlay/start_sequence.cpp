// Start sequence: grid presentation, start lights and the countdown that releases the race.
#include "overlay/start_sequence.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/input.h"
#include "core/shell.h"
#include "core/shell_util.h"
#include "core/typedcodes.h"
#include "overlay/cockpit_screen.h"
#include "overlay/foca_screens.h"
#include "overlay/hud_elements.h"
#include "overlay/hud_fade.h"
#include "overlay/hud_format.h"
#include "platform/board.h"
#include "platform/plat_clock.h"
#include "race/camera.h"
#include "race/classification.h"
#include "race/competitor.h"
#include "race/race_pending.h"
#include "race/race_state.h"
#include "race/roster.h"
#include "race/timing.h"
#include "race/trackcamera.h"
#include "race/views.h"
#include "render/flare.h"
#include "render/halo.h"
#include "render/render_pending.h"
#include "render/screen2d.h"
#include "render/tex_memory.h"
#include "render/transform.h"
#include "render/viewport.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "snd/src/game_sound.h"

// Takes a race from the grid presentation through the five start lights to the release, as a state
// machine that moves on when one shared chrono has run out. A reset arms it, phases 0 and 7 fly a
// camera back along the grid while panels name the cars, and phases 1 to 6 open, light, extinguish
// and fade the lights. The element handles must be bound by name before anything is drawn. The
// countdown text is computed separately from the millisecond clock, and the two halves meet in
// lCountdown, which the lights clear to release the race.
stStartSequence g_stStartSequence = {2, 0, 0, 0, 0};
stHudChrono g_stStartChrono;
stGridPath g_stGridPath;
stGridPanel g_stGridPanel = {-1, -1, -1, 0};
// -1 means that no countdown runs; the release puts it back to -1.
int32_t g_lCountdownFigure = -1;
uint32_t g_ulCountdownStart;
char g_szCountdownText[16];

namespace {

// Chrono times and path positions are 16.16 fixed point, so 65536 is one second.
constexpr int32_t C_lSecond = 65536;
constexpr uint32_t C_ulSkipStartOption = 4;
// Camera of the presentation (trackside, type 2), of the race (car-bound cockpit).
constexpr int32_t C_lPresentationViewType = 2;
constexpr int32_t C_lCarSetPresentation = 0, C_lCarSetRace = 3;
constexpr int32_t C_lStartSoundSlot = 1;

// Handles of the screen elements, looked up by HAB_fn_vBindStartUpScreen. They are plain zeros
// until that has run, so it has to come before the fades and draws that use them.
struct stStartUpElements {
  int32_t lLightsFade, lWinFade, lClip, lLightsText, lRedUp, lRedDown, lBoxFrame, lFocaBoxFade;
  int32_t lCircuitFade, a_lCircuitBox[2], lCircuitLogo, lCircuitWord;
  int32_t a_lFrontFade[2], lFrontGridFade, a_lFrontBox[2], lFrontGridText, a_lBlackLine[4];
  int32_t a_lRowsFade[4], lRowsBox;
  // Seven texts per car slot: front row (2 slots) and later rows (4 slots).
  int32_t aa_lFront[2][7], aa_lRows[4][7];
};
stStartUpElements g_stSU;

// Suffixes of the element names, appended after the slot: slot 1 of the front row with "Name"
// gives "Xst_StartUp2_P1Name".
constexpr const char *C_a_szCarItems[7] = {"Box", "ClassNum", "Name", "Team", "Elipse", "CarNum", "Chrono"};
// These index the handles in the order of C_a_szCarItems, so an item added or moved in one list
// must be added or moved in the other.
enum { C_lCarBox, C_lCarClassNum, C_lCarName, C_lCarTeam, C_lCarElipse, C_lCarNum, C_lCarChrono };

int32_t fn_lNbCars() { return HAB_fn_lNbRaceCompetitors(); }

// Competitors in grid order (place 1 first).
int32_t fn_lCarsByGridPlace(int32_t a_lCars[C_lNbClassEntries]) {
  // Inverts the table of grid places: with zero-based places {2, 0, 1} for cars 0, 1 and 2,
  // a_lCars becomes {1, 2, 0}. The car count must not exceed C_lNbClassEntries, the size of both
  // arrays.
  const int32_t n = fn_lNbCars();
  int32_t a_lGrid[C_lNbClassEntries];
  fn_vComputeGridPositions(a_lGrid);
  // Places that no car holds stay -1, which callers test before they use the entry as a car index.
  for (int32_t i = 0; i < C_lNbClassEntries; ++i) a_lCars[i] = -1;
  for (int32_t i = 0; i < n; ++i)
    if (a_lGrid[i] >= 0 && a_lGrid[i] < n) a_lCars[a_lGrid[i]] = i;
  return n;
}

// The view change works on the loaded camera, so view 0 is loaded before it and its parameters are
// stored back after it; without the store the change would stay out of the view.
void fn_vSetCamera(int32_t lMode, int32_t lType) {
  fn_vLoadViewCamera(0);
  fn_vSetCameraView(lMode, lType);
  fn_vStoreViewCamera(0, C_lStoreParameters);
}

// Calls must come in pairs, a doubling and later a halving: 1000 becomes 2000 and then 1000 again.
// A halving on its own would leave cars dropping detail at half their distance.
void fn_vScaleLodDistances(bool bDouble) {
  for (int32_t k = 0; k < 2; ++k) g_lCarLodDistance[k] = bDouble ? g_lCarLodDistance[k] * 2 : g_lCarLodDistance[k] / 2;
}

// Expects the distances to be doubled at this point, since it halves them unconditionally. Phase 1
// then waits out what is left of the chrono started in phase 0.
void fn_vEndPresentation() {
  // Mend: a camera's view change sets its own distances, so they are halved back before it,
  // not after (that would leave the race with half its distances).
  fn_vScaleLodDistances(false);
  fn_vSetCamera(C_lCameraCarBound, C_lViewCockpit);
  fn_lRequestCameraSet(C_lCarSetRace);
  g_stStartSequence.lPhase = 1;
}

void fn_vPlayStartSound() {
  // Without a local player the sound is attached to car 0.
  const int32_t c = g_stClassification.lLocalPlayer >= 0 ? g_stClassification.lLocalPlayer : 0;
  if (c >= fn_lNbCars() || !g_p_stRaceCarSound) return;
  stCar *p_stCar = g_a_stCompetitor[c].p_stCar;
  if (!p_stCar) return;
  // The sound's identifier is the car index with bit 28 set, so car 3 gives 0x10000003.
  fn_bPlaySoundOnObject(&p_stCar->stMeca_, static_cast<uint32_t>(c) | (1u << 28),
                        g_p_stRaceCarSound->a_p_vEvent[C_lStartSoundSlot], 0, 0, nullptr);
}

void fn_vDrawCarSlot(const int32_t a_lTexts[7], int32_t lViewport) {
  HAB_fn_lDrawText(a_lTexts[C_lCarBox], lViewport);
  HAB_fn_lDrawText(a_lTexts[C_lCarClassNum], lViewport);
  // The value returned for the name, plus 25, places the ellipse and the car number, so these two
  // follow the name instead of standing at a fixed position.
  const int32_t lEnd = HAB_fn_lDrawText(a_lTexts[C_lCarName], lViewport);
  HAB_fn_lDrawText(a_lTexts[C_lCarTeam], lViewport);
  HAB_fn_lDrawTextAt(a_lTexts[C_lCarElipse], lViewport, lEnd + 25);
  HAB_fn_lDrawTextAt(a_lTexts[C_lCarNum], lViewport, lEnd + 25);
}

// Fading in covers just the common box and the panel's own heading, because HAB_fn_vFillGridCar
// fades in the car slots that really hold a car. Fading out also takes the car slots of the panel.
void fn_vStartPanelFades(int32_t lKind, int32_t lMode) {
  HAB_fn_lStartFade(g_stSU.lFocaBoxFade, 0, lMode);
  if (lKind == 0) HAB_fn_lStartFade(g_stSU.lCircuitFade, 0, lMode);
  if (lKind == 1) HAB_fn_lStartFade(g_stSU.lFrontGridFade, 0, lMode);
  if (lMode != C_lFadeOut) return;
  if (lKind == 1)
    for (int32_t f : g_stSU.a_lFrontFade) HAB_fn_lStartFade(f, 0, lMode);
  if (lKind == 2)
    for (int32_t f : g_stSU.a_lRowsFade) HAB_fn_lStartFade(f, 0, lMode);
}

float fn_fDot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

} // namespace

void HAB_fn_vBindStartUpScreen() {
  stStartUpElements &e = g_stSU;
  e.lLightsFade = HAB_fn_lFindFade("Fad_StartUp_Lights");
  e.lWinFade = HAB_fn_lFindFade("Fad_StartUp_Win");
  e.lClip = HAB_fn_lFindClip("Win_StartUp_Clip");
  e.lLightsText = HAB_fn_lFindText("Xst_StartUp_Lights");
  e.lRedUp = HAB_fn_lFindText("Xst_StartUp_RedLightUp");
  e.lRedDown = HAB_fn_lFindText("Xst_StartUp_RedLightDown");
  e.lBoxFrame = HAB_fn_lFindFrame("Frm_StartUp_Box");
  e.lFocaBoxFade = HAB_fn_lFindFade("Fad_Startup_FocaBox");
  e.lCircuitFade = HAB_fn_lFindFade("Fad_StartUpC_Circuit");
  e.a_lCircuitBox[0] = HAB_fn_lFindBox("Box_StartUpC_Circuit1");
  e.a_lCircuitBox[1] = HAB_fn_lFindBox("Box_StartUpC_Circuit2");
  e.lCircuitLogo = HAB_fn_lFindText("Xst_StartUpC_LogoFia");
  e.lCircuitWord = HAB_fn_lFindText("Xst_StartUpC_CircuitWord");
  e.a_lFrontFade[0] = HAB_fn_lFindFade("Fad_StartUp2_P1");
  e.a_lFrontFade[1] = HAB_fn_lFindFade("Fad_StartUp2_P2");
  e.lFrontGridFade = HAB_fn_lFindFade("Fad_StartUp2_StartingGrid");
  e.a_lFrontBox[0] = HAB_fn_lFindBox("Box_StartUp2_Left");
  e.a_lFrontBox[1] = HAB_fn_lFindBox("Box_StartUp2_Right");
  e.lFrontGridText = HAB_fn_lFindText("Xst_StartUp2_StartingGrid");
  char szName[C_lHudNameSize];
  // Names count from 1 while the arrays count from 0, hence the k + 1.
  for (int32_t k = 0; k < 4; ++k) {
    std::snprintf(szName, sizeof szName, "Xst_StartUp2_BlackLine%d", (int)k + 1);
    e.a_lBlackLine[k] = HAB_fn_lFindText(szName);
    std::snprintf(szName, sizeof szName, "Fad_StartUp4_P%d", (int)k + 1);
    e.a_lRowsFade[k] = HAB_fn_lFindFade(szName);
  }
  e.lRowsBox = HAB_fn_lFindBox("Box_StartUp4_Box");
  for (int32_t s = 0; s < 4; ++s)
    for (int32_t t = 0; t < 7; ++t) {
      // The front-row panel has two slots, so the slots 2 and 3 exist for the later rows alone.
      if (s < 2) {
        std::snprintf(szName, sizeof szName, "Xst_StartUp2_P%d%s", (int)s + 1, C_a_szCarItems[t]);
        e.aa_lFront[s][t] = HAB_fn_lFindText(szName);
      }
      std::snprintf(szName, sizeof szName, "Xst_StartUp4_P%d%s", (int)s + 1, C_a_szCarItems[t]);
      e.aa_lRows[s][t] = HAB_fn_lFindText(szName);
    }
}

// Mode 6 gets no sequence: lActive 2 makes the update return at once, and lCountdown 0 lets the
// countdown release the race on its first call. Other modes start at phase 0 with the race held by
// lCountdown 1.
void HAB_fn_vResetStartSequence() {
  if (g_ucGameMode == 6) {
    g_stStartSequence.lPhase = 0;
    g_stStartSequence.lCountdown = 0;
    g_stStartSequence.lActive = 2;
  } else {
    g_stStartSequence.lLightsLit = 0;
    g_stStartSequence.lPhase = 0;
    g_stStartSequence.lCountdown = 1;
    g_stStartSequence.lActive = 1;
  }
  HAB_fn_vResetGridPanels();
}

// Runs with each reset of the sequence, so the panel state of an earlier race is not carried into
// the next presentation.
void HAB_fn_vResetGridPanels() { g_stGridPanel = {-1, -1, -1, 0}; }

// The light update just starts the chrono and tests whether it has stopped; this call is what
// moves its time on, so the phases depend on it being made.
void HAB_fn_vAdvanceStartChrono() { HAB_fn_lAdvanceChrono(&g_stStartChrono); }

// Called once, on leaving phase 1, which gives the panel five seconds on screen before the first
// red light.
void HAB_fn_vOpenStartLights() {
  HAB_fn_vSetClipWipe(g_stSU.lClip, 0, 4);
  HAB_fn_lStartFade(g_stSU.lWinFade, 0, C_lFadeInHold);
  HAB_fn_lStartFade(g_stSU.lLightsFade, 0, C_lFadeHold);
}

// Each light owns two neighbouring halos: with a first halo of 10, light 3 switches 16 and 17. It
// inverts their state rather than setting it, so the halos must be off when the sequence begins
// and each light must be toggled exactly twice, once to light it and once to put it out.
void HAB_fn_vToggleStartLight(int32_t lLight) {
  // A negative sector or halo index, or a sector outside the loaded list, leaves the circuit's
  // halos untouched; the lights of the 2D panel do not depend on this.
  if (g_lStartLightSector < 0 || g_lStartLightHalo < 0 || !Liste_Secteurs || g_lStartLightSector >= g_lNbSecteurs)
    return;
  stSecteur &stS = Liste_Secteurs[g_lStartLightSector];
  for (int32_t k = g_lStartLightHalo + 2 * lLight; k <= g_lStartLightHalo + 2 * lLight + 1; ++k)
    if (stS.Halo && k >= 0 && k < stS.Nb_Halos) stS.Halo[k].lOn = stS.Halo[k].lOn ? 0 : 1;
}

// Advances the sequence by one frame and draws its light panel. Phases run 0, 7, 1, 2, 3, 4, 5, 6;
// the first three return before the drawing at the end, the others break out to it. The result is
// 0 on every path.
int32_t HAB_fn_lUpdateStartLights(int32_t lViewCount) {
  stStartSequence &s = g_stStartSequence;
  if (s.lActive != 1) return 0;
  // Sampled once before the switch, so a chrono restarted below is first tested on the next call
  // and one expiry cannot carry the sequence through two phases.
  const bool bRunOut = HAB_fn_bIsChronoStopped(&g_stStartChrono) != 0;
  switch (s.lPhase) {
  case 0:
    g_stGridPath.lPosition = 0;
    g_stGridPath.lDirection = C_ucGridForward;
    // The path is computed from the cars' current positions, so they must already stand on the
    // grid when phase 0 runs.
    HAB_fn_lBuildGridPath();
    // This second is not used by the presentation. It makes phase 1 wait when the presentation is
    // skipped very early; after a longer one it has already run out.
    HAB_fn_vStartChrono(&g_stStartChrono, C_lSecond);
    s.lFirstCameraSet = 0;
    s.lPhase = 7;
    [[fallthrough]];
  case 7: {
    // Mend: a held key is any non-zero entry (the shell stores 1), not the high bit.
    if (g_a_ucKeyState[g_a_ucLayoutKeys[eLayoutSlotM]] != 0) {
      // Skipped before the presentation camera was set, the distances have not been doubled yet.
      // Doubling them here cancels the halving in fn_vEndPresentation.
      if (!s.lFirstCameraSet) fn_vScaleLodDistances(true);
      fn_vEndPresentation();
      return 0;
    }
    // The camera moves first because its step may request or close a panel, which the drawing then
    // acts on in the same frame.
    const int32_t lRow = HAB_fn_lStepGridCamera();
    HAB_fn_lDrawGridPanel();
    if (!s.lFirstCameraSet) {
      fn_vSetCamera(C_lCameraTrackside, C_lPresentationViewType);
      fn_lRequestCameraSet(C_lCarSetPresentation);
      s.lFirstCameraSet = 1;
      // Mend: doubled once the presentation camera has set its distances, which the view
      // change would otherwise undo.
      fn_vScaleLodDistances(true);
    }
    // (cars + 1) / 2 is the number of grid rows, an odd last car counting as a row. With 20 cars
    // there are 10 rows, and the row jumps from 10 to 12 in the second half of the last segment,
    // which ends the presentation.
    if (lRow > (fn_lNbCars() + 1) / 2) fn_vEndPresentation();
    return 0;
  }
  case 1:
    if (bRunOut) {
      s.lPhase = 2;
      HAB_fn_vStartChrono(&g_stStartChrono, 5 * C_lSecond);
      fn_vPlayStartSound();
      HAB_fn_vOpenStartLights();
    }
    return 0;
  case 2:
    if (bRunOut) {
      s.lPhase = 3;
      s.lLightsLit = 1;
      HAB_fn_vStartChrono(&g_stStartChrono, C_lSecond);
      HAB_fn_vToggleStartLight(0);
    }
    break;
  case 3:
    // lLightsLit is both the number of lights lit and the index of the next one. Lights 1 to 4
    // follow at one-second steps; once it is 5, the next expiry starts the hold of three seconds,
    // so the full row stays lit for about four seconds.
    if (bRunOut) {
      if (s.lLightsLit < 5) {
        HAB_fn_vToggleStartLight(s.lLightsLit);
        ++s.lLightsLit;
        HAB_fn_vStartChrono(&g_stStartChrono, C_lSecond);
      } else {
        s.lPhase = 4;
        HAB_fn_vStartChrono(&g_stStartChrono, 3 * C_lSecond);
      }
    }
    break;
  case 4:
    if (bRunOut) {
      s.lPhase = 5;
      // A count of 0 stops the red sprites of the panel, and the second toggle of each light puts
      // out its halos on the circuit.
      s.lLightsLit = 0;
      for (int32_t k = 0; k < 5; ++k) HAB_fn_vToggleStartLight(k);
      HAB_fn_vStartChrono(&g_stStartChrono, 3 * C_lSecond);
      // This releases the race: on its next call HAB_fn_vDrawStartCountdown sees 0, shows "GO!"
      // and clears g_lRaceStartState.
      s.lCountdown = 0;
      for (int32_t v = 0; v < 2; ++v) {
        HAB_fn_vEnableRaceModePanel(1, v);
        HAB_fn_vSetCarParamPanel(1, v);
      }
    }
    break;
  case 5:
    if (bRunOut) {
      s.lPhase = 6;
      HAB_fn_vStartChrono(&g_stStartChrono, 2 * C_lSecond);
      for (int32_t v = 0; v < lViewCount && v < 2; ++v) HAB_fn_lStartFade(g_stSU.lLightsFade, v, C_lFadeOut);
    }
    break;
  case 6:
    if (bRunOut) s.lActive = 2;
    break;
  default: s.lActive = 2; break;
  }
  // The text is drawn inside the clip window so that the wipe uncovers it. The window has to be
  // widened again before the outline and the lights, or they would be cut off too.
  for (int32_t v = 0; v < lViewCount && v < 2; ++v) {
    HAB_fn_vSetClipWindow(g_stSU.lClip, v);
    HAB_fn_lDrawText(g_stSU.lLightsText, v);
  }
  // Mend: back to the whole open screen, whatever its size.
  grClipWindow(0, 0, (FxU32)BRD_fn_lScreenWidth(), (FxU32)BRD_fn_lScreenHeight());
  // The outline is left out while the panel fades in phase 6.
  if (s.lPhase != 6)
    for (int32_t v = 0; v < lViewCount && v < 2; ++v) HAB_fn_vDrawFrameOutline(g_stSU.lBoxFrame, v, 0);
  HAB_fn_vDrawStartLights(lViewCount);
  return 0;
}

void HAB_fn_vDrawStartLights(int32_t lViewCount) {
  if (g_stStartSequence.lLightsLit <= 0 || !g_bDrawRaceFrames) return;
  if (g_lFlareTexture >= 0) fn_vSelectTexture(g_lFlareTexture);
  // The texture is multiplied by the vertex colour, which turns the flare red.
  grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
                 GR_COMBINE_OTHER_TEXTURE, FXFALSE);
  // Gives source + screen * (1 - source): black texels leave the picture as it is, and bright ones
  // approach full intensity without overflowing.
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ONE_MINUS_SRC_COLOR, GR_BLEND_ZERO, GR_BLEND_ZERO);
  // Dividing by the projection scale makes the half size 16 pixels at unit depth whatever the
  // screen size. A scale of zero gives a size of zero instead of a division by zero.
  const float fHalfX = g_fScaleXPixels > 0 ? 16.0f / g_fScaleXPixels : 0.0f;
  const float fHalfY = g_fScaleYPixels > 0 ? 16.0f / g_fScaleYPixels : 0.0f;
  for (int32_t v = 0; v < lViewCount && v < 2; ++v)
    for (int32_t j = 0; j < g_stStartSequence.lLightsLit && j < 5; ++j)
      for (int32_t lText : {g_stSU.lRedUp, g_stSU.lRedDown}) {
        int32_t x = 0, y = 0;
        // A non-zero result means there is no position to use, so this lamp is skipped for the
        // view.
        if (HAB_fn_lGetTextPosition(lText, v, &x, &y) != 0) continue;
        // One work vertex placed on the screen at unit depth carries the sprite.
        g_a_fVertexScreenX[0] = static_cast<float>(x + 60 * j);
        g_a_fVertexScreenY[0] = static_cast<float>(y);
        g_a_fVertexOow[0] = 1.0f;
        g_a_lVertexCamZ[0] = g_lNearDistance;
        fn_vDrawBillboard(0, fHalfX, fHalfY, 0.0f, 0.0f, 129.0f, 129.0f, 255.0f, 0.0f, 0.0f, 255.0f, 0.0f, 0.0f,
                          255.0f);
      }
  // Puts back opaque blending and plain texturing, so that what is drawn next is neither blended
  // nor tinted red.
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
  guColorCombineFunction(GR_COLORCOMBINE_DECAL_TEXTURE);
}

void HAB_fn_vDrawStartCountdown() {
  // State 1 is a one-shot request: it moves on to 2 or 3 here, so later calls do not restart the
  // clock. With bit 4 of the race mode set, the start time already stored is kept.
  if (g_lRaceStartState == 1) {
    if (!(g_ucRaceMode & 4)) g_ulCountdownStart = PLT_fn_ulGetMilliseconds();
    g_lCountdownFigure = 99999;
    g_lRaceStartState = (g_ulRaceOptions & C_ulSkipStartOption) ? 3 : 2;
  }
  if (g_stStartSequence.lCountdown) {
    const uint32_t ulNow = PLT_fn_ulGetMilliseconds();
    // Both times are cut to whole seconds before subtracting, so the figure changes on full
    // seconds of the clock. A start at 10200 ms gives 15 - 10 = 5 at first and 3 at 12000 ms; a
    // start at 10600 ms begins at 6. Reaching 0 releases nothing, as that depends on lCountdown.
    g_lCountdownFigure =
        static_cast<int32_t>((g_ulCountdownStart + 5500u) / 1000u) - static_cast<int32_t>(ulNow / 1000u);
    std::snprintf(g_szCountdownText, sizeof g_szCountdownText, " %ld ", (long)g_lCountdownFigure);
  } else {
    g_lRaceStartState = 0;
    g_lCountdownFigure = -1;
    // The race time is zeroed on every call after the release, so calls must stop once the race
    // runs.
    g_rRaceTime = 0;
    std::snprintf(g_szCountdownText, sizeof g_szCountdownText, "GO!");
  }
  const int32_t n = fn_lNbCars();
  for (int32_t i = 0; i < n; ++i) g_a_stCompetitor[i].lCleared0 = 0;
  // Until the cars move, the ranking is the grid order. Ranks count from 1, so grid position 0
  // fills entry 1 of g_a_p_stRanking. The skip option leaves the existing ranking alone.
  if (!(g_ulRaceOptions & C_ulSkipStartOption)) {
    int32_t a_lGrid[C_lNbClassEntries];
    fn_vComputeGridPositions(a_lGrid);
    for (int32_t i = 0; i < fn_lNbTimedCars() && i < C_lNbClassEntries; ++i) {
      g_a_stTimingRecord[i].ulRank = static_cast<uint32_t>(a_lGrid[i] + 1);
      g_a_p_stRanking[g_a_stTimingRecord[i].ulRank] = &g_a_stTimingRecord[i];
    }
  }
}

// ---- presentation path ----

int32_t HAB_fn_lBuildGridPath() {
  // Lays one key in front of each grid row plus a start and a closing key, thins them out, and
  // turns neighbouring keys into cubic segments. The tangents point against the cars' forward
  // axis, so the camera travels from the front of the grid to the back, facing the cars.
  stGridPath &p = g_stGridPath;
  // Cleared first, so that an empty grid leaves no path and HAB_fn_lEvalGridPath falls back to its
  // default.
  p.lKeys = 0;
  int32_t a_lCars[C_lNbClassEntries];
  const int32_t n = fn_lCarsByGridPlace(a_lCars);
  if (n <= 0 || a_lCars[0] < 0) return 0;
  auto fn_vPos = [](int32_t c, float a_f[3]) {
    const stVector &v = g_a_stCompetitor[c].p_stCar->stMeca_.stPosition;
    a_f[0] = (float)v.x, a_f[1] = (float)v.y, a_f[2] = (float)v.z;
  };
  // The orientation rows of a car are forward, left, up: the grid runs along the first.
  auto fn_vAxis = [](int32_t c, int32_t lRow, float a_f[3]) {
    const stVector &v = g_a_stCompetitor[c].p_stCar->stMeca_.stOrientation.a_stRow[lRow];
    a_f[0] = (float)v.x / 65536.0f, a_f[1] = (float)v.y / 65536.0f, a_f[2] = (float)v.z / 65536.0f;
  };
  float a_fP1[3], a_fP2[3], a_fX[3], a_fY[3];
  fn_vPos(a_lCars[0], a_fP1);
  fn_vAxis(a_lCars[0], 0, a_fX);
  fn_vAxis(a_lCars[0], 2, a_fY);
  float S = 8.0f * 65536.0f;
  // Mend: a grid of one car has no spacing to measure; a fixed one stands in.
  if (n >= 2 && a_lCars[1] >= 0) {
    fn_vPos(a_lCars[1], a_fP2);
    const float d[3] = {a_fP1[0] - a_fP2[0], a_fP1[1] - a_fP2[1], a_fP1[2] - a_fP2[2]};
    // On a level grid the term along the up axis vanishes: a first car 8 units ahead of the second
    // gives S = 4 and a camera height H of 1.
    S = std::fabs(fn_fDot(d, a_fY)) + std::fabs(fn_fDot(d, a_fX)) / 2.0f;
  }
  const float H = S / 4.0f;
  float a_fKeys[C_lNbMaxGridKeys][3], a_fTan[C_lNbMaxGridKeys][3];
  int32_t R = 0;
  // Rows fill the keys from 1 on. The limit keeps room for the start key 0 and the closing key R +
  // 1.
  for (int32_t m = 0; 2 * m < n && R + 2 < C_lNbMaxGridKeys; ++m) {
    // Row m holds the places 2m and 2m + 1, counted from 0. An odd last car has no partner, and
    // its own position then serves as the row's centre.
    const int32_t c1 = a_lCars[2 * m], c2 = 2 * m + 1 < n ? a_lCars[2 * m + 1] : -1;
    if (c1 < 0) break;
    float a_fA[3], a_fAx[3];
    fn_vPos(c1, a_fA);
    fn_vAxis(c1, 0, a_fAx);
    if (c2 >= 0) {
      float a_fB[3], a_fBx[3];
      fn_vPos(c2, a_fB);
      fn_vAxis(c2, 0, a_fBx);
      for (int32_t k = 0; k < 3; ++k) a_fA[k] = (a_fA[k] + a_fB[k]) / 2.0f, a_fAx[k] = (a_fAx[k] + a_fBx[k]) / 2.0f;
    }
    // Flattened, so the key stays at the height of the row and rises by H alone.
    a_fAx[2] = 0.0f;
    ++R;
    for (int32_t k = 0; k < 3; ++k) {
      a_fKeys[R][k] = a_fA[k] + a_fAx[k] * S;
      a_fTan[R][k] = -a_fAx[k];
    }
    a_fKeys[R][2] += H;
  }
  // Start key, ahead of the first row.
  float a_fMin[3] = {a_fP1[0], a_fP1[1], a_fP1[2]}, a_fMax[3] = {a_fP1[0], a_fP1[1], a_fP1[2]};
  for (int32_t i = 0; i < n; ++i)
    if (a_lCars[i] >= 0) {
      float a_f[3];
      fn_vPos(a_lCars[i], a_f);
      for (int32_t k = 0; k < 3; ++k)
        a_fMin[k] = std::fmin(a_fMin[k], a_f[k]), a_fMax[k] = std::fmax(a_fMax[k], a_f[k]);
    }
  const float a_fDiag[3] = {a_fMax[0] - a_fMin[0], a_fMax[1] - a_fMin[1], a_fMax[2] - a_fMin[2]};
  // An eighth of the grid's diagonal: a grid 160 units across puts the start key 20 units ahead of
  // the first row's key and 2.5 units higher.
  const float L = std::sqrt(fn_fDot(a_fDiag, a_fDiag)) / 8.0f;
  float D[3] = {a_fTan[1][0], a_fTan[1][1], a_fTan[1][2]};
  const float fLen = std::sqrt(fn_fDot(D, D));
  for (float &f : D) f = fLen > 0 ? f / fLen : 0.0f;
  for (int32_t k = 0; k < 3; ++k) a_fKeys[0][k] = a_fKeys[1][k] - D[k] * L, a_fTan[0][k] = D[k];
  a_fKeys[0][2] += L / 8.0f;
  // Positions are in 1/65536 units, so a step of 20 is practically no distance: the closing key
  // holds the camera at the last row.
  for (int32_t k = 0; k < 3; ++k) {
    a_fKeys[R + 1][k] = a_fKeys[R][k] + a_fTan[R][k] * 20.0f;
    a_fTan[R + 1][k] = a_fTan[R][k];
  }
  // Keys used: 0, 1, then every second one, and always the last.
  int32_t a_lUsed[C_lNbMaxGridKeys], lUsed = 0;
  // Later panels show two rows at once, so one key for two rows is enough. With R = 4 the keys 0,
  // 1, 2, 4 and 5 remain; HAB_fn_lStepGridCamera turns key indices back into rows on this pattern.
  for (int32_t k = 0; k <= R + 1; ++k)
    if (k < 2 || k == R + 1 || (k % 2) == 0) a_lUsed[lUsed++] = k;
  p.lKeys = lUsed;
  for (int32_t i = 0; i < lUsed; ++i) p.a_fKeyParam[i] = C_fGridKeyStep * (float)i;
  for (int32_t i = 0; i + 1 < lUsed; ++i) {
    const float *p0 = a_fKeys[a_lUsed[i]], *p1 = a_fKeys[a_lUsed[i + 1]];
    const float *t0 = a_fTan[a_lUsed[i]], *t1 = a_fTan[a_lUsed[i + 1]];
    for (int32_t k = 0; k < 3; ++k) {
      float *a = &p.a_fSegments[i][4 * k];
      // Hermite form for f from 0 to 1: f = 0 gives p0, and f = 1 sums the four terms to p1. The
      // tangents are tiny beside the distances, so the camera eases in and out of each key on a
      // nearly straight line, while they still supply a viewing direction where the speed almost
      // vanishes.
      a[0] = 2.0f * (p0[k] - p1[k]) + t0[k] + t1[k];
      a[1] = 3.0f * (p1[k] - p0[k]) - 2.0f * t0[k] - t1[k];
      a[2] = t0[k];
      a[3] = p0[k];
    }
  }
  return lUsed;
}

// Gives the point and unit direction at the current position and returns the index of the nearer
// key, so i = 2 with f = 0.6 returns 3. Without a path the point is the origin and the direction
// the x axis.
int32_t HAB_fn_lEvalGridPath(float a_fPoint[3], float a_fDirection[3]) {
  stGridPath &p = g_stGridPath;
  for (int32_t k = 0; k < 3; ++k) a_fPoint[k] = 0.0f, a_fDirection[k] = k == 0 ? 1.0f : 0.0f;
  if (p.lKeys < 2) return 0;
  if (p.lPosition < 0) p.lPosition = 0;
  const int32_t lLast = p.lKeys - 2;
  float fPos = (float)p.lPosition;
  if (fPos > p.a_fKeyParam[p.lKeys - 1]) fPos = p.a_fKeyParam[p.lKeys - 1];
  int32_t i = 0;
  while (i < lLast && !(p.a_fKeyParam[i + 1] > fPos)) ++i;
  int32_t lIndex = i;
  float f = (fPos - p.a_fKeyParam[i]) / C_fGridKeyStep;
  if (fPos >= p.a_fKeyParam[i + 1]) f = 0.0f, lIndex = 0;
  float fLen = 0.0f;
  for (int32_t k = 0; k < 3; ++k) {
    const float *a = &p.a_fSegments[i][4 * k];
    a_fPoint[k] = ((a[0] * f + a[1]) * f + a[2]) * f + a[3];
    a_fDirection[k] = (3.0f * a[0] * f + 2.0f * a[1]) * f + a[2];
    fLen += a_fDirection[k] * a_fDirection[k];
  }
  fLen = std::sqrt(fLen);
  if (fLen > 0.0f)
    for (int32_t k = 0; k < 3; ++k) a_fDirection[k] /= fLen;
  return f > 0.5f ? lIndex + 1 : lIndex;
}

// Moves the path position by the frame time, opens and closes panels at fixed times around the
// keys, and places the camera. The camera uses the position from before the move. Returns the grid
// row the camera is at.
int32_t HAB_fn_lStepGridCamera() {
  stGridPath &p = g_stGridPath;
  // Mend: a held key is any non-zero entry (the shell stores 1), not the high bit.
  if (g_a_ucKeyState[C_ucGridForward] != 0) p.lDirection = C_ucGridForward;
  if (g_a_ucKeyState[C_ucGridBackward] != 0) p.lDirection = C_ucGridBackward;
  // Up to one second before the first row's key the camera can only go forward, so the approach
  // cannot be reversed past its start.
  if (p.lKeys >= 2 && (float)p.lPosition < p.a_fKeyParam[1] - 65536.0f) p.lDirection = C_ucGridForward;
  // At the end of the path the direction takes a key code that moves the position neither way, as
  // long as it differs from the two grid keys.
  if (p.lKeys < 2 || (float)p.lPosition >= p.a_fKeyParam[p.lKeys - 1]) p.lDirection = g_a_ucLayoutKeys[eLayoutSlotM];
  float a_fPoint[3], a_fDir[3];
  const int32_t lOld = p.lPosition;
  const int32_t lIndex = HAB_fn_lEvalGridPath(a_fPoint, a_fDir);
  if (p.lDirection == C_ucGridForward) p.lPosition += g_lDeltaTime;
  else if (p.lDirection == C_ucGridBackward) p.lPosition -= g_lDeltaTime;
  const int32_t lNew = p.lPosition;
  // Undoes the thinning of the keys: indices 0, 1, 2, 3, 4 become rows 0, 1, 2, 4, 6, the first
  // row of each two-row panel.
  const int32_t lRow = lIndex < 2 ? lIndex : 2 * lIndex - 2;
  if (p.lKeys >= 2) {
    int32_t a = 0;
    while (a < p.lKeys - 2 && !(p.a_fKeyParam[a + 1] > (float)lOld)) ++a;
    const float A = p.a_fKeyParam[a], B = p.a_fKeyParam[a + 1 < p.lKeys ? a + 1 : a];
    // Compares the positions before and after the move, so a mark is noticed in the one frame that
    // steps over it, whatever the frame time.
    auto fn_bCrossUp = [&](float t) { return (float)lOld < t && (float)lNew >= t; };
    auto fn_bCrossDown = [&](float t) { return (float)lOld > t && (float)lNew <= t; };
    const float T3 = 3.0f * 65536.0f;
    // Going forward, a panel closes 3 seconds after its key and the next opens 3 seconds before
    // the following key; going backward the same marks swap roles. The circuit panel, row 0, has
    // its own marks at 1 and 7 seconds.
    if (fn_bCrossUp(A + T3)) HAB_fn_vCloseGridPanel(lRow);
    if (fn_bCrossUp(B - T3)) HAB_fn_vRequestGridPanel(lRow);
    if (fn_bCrossDown(A + T3)) HAB_fn_vRequestGridPanel(lRow);
    if (fn_bCrossDown(B - T3)) HAB_fn_vCloseGridPanel(lRow);
    if (fn_bCrossUp(7.0f * 65536.0f)) HAB_fn_vCloseGridPanel(0);
    if (fn_bCrossUp(65536.0f)) HAB_fn_vRequestGridPanel(0);
    if (fn_bCrossDown(7.0f * 65536.0f)) HAB_fn_vRequestGridPanel(0);
    if (fn_bCrossDown(65536.0f)) HAB_fn_vCloseGridPanel(0);
  }
  // The camera looks along the path, its side level with the ground.
  stTransform stCam{};
  stCam.stPosition = {fn_lSaturateToLong(a_fPoint[0]), fn_lSaturateToLong(a_fPoint[1]),
                      fn_lSaturateToLong(a_fPoint[2])};
  // Horizontal and at right angles to the view, from turning the direction by 90 degrees. A
  // vertical view has no such side, so the y axis stands in.
  float a_fSide[3] = {-a_fDir[1], a_fDir[0], 0.0f};
  float fSide = std::sqrt(a_fSide[0] * a_fSide[0] + a_fSide[1] * a_fSide[1]);
  if (fSide > 0.0f) a_fSide[0] /= fSide, a_fSide[1] /= fSide;
  else a_fSide[0] = 0.0f, a_fSide[1] = 1.0f;
  const float a_fUp[3] = {a_fDir[1] * a_fSide[2] - a_fDir[2] * a_fSide[1],
                          a_fDir[2] * a_fSide[0] - a_fDir[0] * a_fSide[2],
                          a_fDir[0] * a_fSide[1] - a_fDir[1] * a_fSide[0]};
  auto fn_stRow = [](const float a_f[3]) {
    return stVector{fn_lSaturateToLong(a_f[0] * 65536.0f), fn_lSaturateToLong(a_f[1] * 65536.0f),
                    fn_lSaturateToLong(a_f[2] * 65536.0f)};
  };
  // Camera rows are side, up and view direction, unlike the forward, left, up rows of a car.
  stCam.stOrientation.a_stRow[0] = fn_stRow(a_fSide);
  stCam.stOrientation.a_stRow[1] = fn_stRow(a_fUp);
  stCam.stOrientation.a_stRow[2] = fn_stRow(a_fDir);
  g_stPresentationCamera = stCam;
  fn_vLoadViewCamera(0);
  g_stCamera = stCam;
  fn_vStoreViewCamera(0, C_lStoreCamera);
  return lRow;
}

// ---- presentation panels ----

void HAB_fn_vRequestGridPanel(int32_t lRow) { g_stGridPanel.lRequested = lRow; }

// Works on an open panel alone. Storing the row as requested decides what follows: if it equals
// the row shown, the panel stays closed after fading; if not, HAB_fn_lDrawGridPanel opens the new
// one.
void HAB_fn_vCloseGridPanel(int32_t lRow) {
  if (g_stGridPanel.lPhase != 1) return;
  fn_vStartPanelFades(g_stGridPanel.lKind, C_lFadeOut);
  g_stGridPanel.lPhase = 2;
  g_stGridPanel.lRequested = lRow;
}

void HAB_fn_vFillGridCar(int32_t lSlot, int32_t lKind, int32_t lGridPlace) {
  int32_t a_lCars[C_lNbClassEntries];
  const int32_t n = fn_lCarsByGridPlace(a_lCars);
  // The last panel may ask for places beyond the end of the grid. Such a slot is not filled and
  // its fade not started.
  if (lGridPlace < 1 || lGridPlace > n || a_lCars[lGridPlace - 1] < 0) return;
  const int32_t c = a_lCars[lGridPlace - 1];
  const int32_t *a_lTexts = lKind == 1 ? g_stSU.aa_lFront[lSlot] : g_stSU.aa_lRows[lSlot];
  HAB_fn_vSetText(a_lTexts[C_lCarName], 0, "%s", HAB_fn_szLastName(c));
  HAB_fn_vSetText(a_lTexts[C_lCarTeam], 0, "%s", HAB_fn_szUpperName(HAB_fn_szTeamName(c)));
  HAB_fn_vSetText(a_lTexts[C_lCarClassNum], 0, "%ld", (long)lGridPlace);
  HAB_fn_vSetText(a_lTexts[C_lCarNum], 0, "%ld", (long)HAB_fn_lCarNumber(c));
  HAB_fn_vSetText(a_lTexts[C_lCarChrono], 0, "%s", "0:00.000");
  HAB_fn_lStartFade(lKind == 1 ? g_stSU.a_lFrontFade[lSlot] : g_stSU.a_lRowsFade[lSlot], 0, C_lFadeInHold);
}

int32_t HAB_fn_lDrawGridPanel() {
  stGridPanel &g = g_stGridPanel;
  // The common box fades with each kind of panel, so its fade alone tells when a panel has gone.
  if (g.lPhase == 2 && HAB_fn_lIsFadeOff(g_stSU.lFocaBoxFade, 0) != 0) g.lPhase = 0;
  if (g.lRequested != g.lShown) {
    if (g.lPhase == 0) {
      const int32_t r = g.lRequested;
      g.lKind = r <= 0 ? 0 : (r == 1 ? 1 : 2);
      if (g.lKind == 0) {
        // The circuit panel names the circuit being raced.
        HAB_fn_vSetText(g_stSU.lCircuitWord, 0, "%s", g_szCircuitName);
      } else if (g.lKind == 1) {
        HAB_fn_vFillGridCar(0, 1, 1);
        HAB_fn_vFillGridCar(1, 1, 2);
      } else {
        // A later panel covers rows r and r + 1: r = 2 fills places 3 to 6, r = 4 fills places 7
        // to 10.
        for (int32_t k = 0; k < 4; ++k) HAB_fn_vFillGridCar(k, 2, 2 * r - 1 + k);
      }
      fn_vStartPanelFades(g.lKind, C_lFadeInHold);
      g.lShown = r;
      g.lPhase = 1;
    } else if (g.lPhase == 1) {
      // An open panel is faded out first; its replacement is filled on a later call, so texts do
      // not change while still visible.
      fn_vStartPanelFades(g.lKind, C_lFadeOut);
      g.lPhase = 2;
    }
  }
  // Placed after the state changes, so panels keep opening and closing in step with the camera
  // even while the cockpit view hides them.
  if (g.lPhase == 0 || HAB_fn_lCurrentViewType() == C_lViewTypeCockpit) return 0;
  switch (g.lKind) {
  case 0:
    for (int32_t b : g_stSU.a_lCircuitBox) HAB_fn_lDrawBox(b, 0);
    HAB_fn_lDrawText(g_stSU.lCircuitLogo, 0);
    HAB_fn_lDrawText(g_stSU.lCircuitWord, 0);
    break;
  case 1:
    for (int32_t b : g_stSU.a_lFrontBox) HAB_fn_lDrawBox(b, 0);
    HAB_fn_lDrawText(g_stSU.lFrontGridText, 0);
    for (int32_t t : g_stSU.a_lBlackLine) HAB_fn_lDrawText(t, 0);
    for (const auto &a_l : g_stSU.aa_lFront) fn_vDrawCarSlot(a_l, 0);
    break;
  default:
    HAB_fn_lDrawBox(g_stSU.lRowsBox, 0);
    for (const auto &a_l : g_stSU.aa_lRows) fn_vDrawCarSlot(a_l, 0);
    break;
  }
  return 0;
}

// The race frame's call, once per human view while the race is held.
void fn_vDrawStartCountdown(int32_t) { HAB_fn_vDrawStartCountdown(); }
