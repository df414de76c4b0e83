// The game-state machine and the main loop of the game thread.
#include "race/game_state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/input.h"
#include "core/settings.h"
#include "core/shell.h"
#include "menus/game/menu_options.h"
#include "race/display_options.h"
#include "race/race_circuits.h"
#include "menus/game/menu_mode.h"
#include "menus/circuit_entry.h"
#include "menus/menu_dictionary.h"
#include "menus/menu_engine.h"
#include "menus/menu_image.h"
#include "menus/menu_keys.h"
#include "menus/menu_pointer.h"
#include "menus/menu_action.h"
#include "menus/menu_ops.h"
#include "platform/plat_clock.h"
#include "platform/plat_dynlib.h"
#include "platform/plat_profile.h"
#include "race/competitor.h"
#include "race/game_thread.h"
#include "race/ideal_track.h"
#include "race/network_hook.h"
#include "race/player_setups.h"
#include "race/race_choice.h"
#include "race/race_frame.h"
#include "race/race_end.h"
#include "race/race_pending.h"
#include "race/race_setup.h"
#include "race/race_state.h"
#include "render/tex_memory.h"
#include "render/machines/pc/voodoo/glide_device.h"
#include "sim/car.h"
#include "sim/collide.h"
#include "snd/src/snd_event.h"

uint8_t g_ucGameState;
std::atomic<int32_t> g_bInRace;
std::atomic<uint8_t> g_ucRaceMode;
std::atomic<uint8_t> g_ucRaceEndRequest;
stPlayerSetup g_a_stPlayerSetup[C_lNbPlayerSetups];
int32_t g_lNbHumans = 1;
int32_t g_lNbComputerDrivers;
int32_t g_lNbLaps = 3;
int32_t g_lSoundMenuRequest;
uint8_t g_ucSavedGraphicsMode;
uint8_t g_a_ucDeviceKindChoice[2];
int32_t g_lBudget;
uint32_t g_ulIntroStartMs;

namespace {

constexpr const char *C_szDefaultCarModel = "CAR0";
constexpr const char *C_szDefaultCircuit = "Ovalia.lev";
constexpr int32_t C_lMenuRight = 639, C_lMenuBottom = 479;
constexpr uint8_t C_ucKeySpace = 57;
constexpr uint32_t C_ulIntroWaitMs = 60000;

char g_szMenuDescription[300];
char g_szGameMenuFolder[300];
char g_szMenuStartPage[64];
bool g_bFirstMenuPass = true;
bool g_bIntroDismissed;
int32_t g_lLastMouseX = -1, g_lLastMouseY = -1;

void fn_vWriteIniNumber(const char *szKey, long lValue) {
  char szText[24];
  std::snprintf(szText, sizeof szText, "%ld", lValue);
  PLT_fn_bWriteProfileString(C_szIniSection, szKey, szText, g_szIniFile);
}

// Starts the menus at the current description, folder and page in the game's window (the
// platform has no instance handle); the box on failure. Races run without the menus
// answer at once instead.
bool fn_bStartMenus() {
  if (fn_bRacesWithoutMenus()) {
    fn_vStartWithoutMenus();
    return true;
  }
  if (Menu_fn_bInit(g_szMenuDescription, g_szGameMenuFolder, g_szMenuStartPage, g_hMainWindow, nullptr)) return true;
  PLT_fn_lMessageBox(g_hMainWindow, "OK", "Problem with Menu data", 0);
  return false;
}

// The menus can be used with the keyboard too: each key they know that went down or up
// since the last menu frame is handed to them as its virtual key; Escape outside an edit
// goes back to the page before. A key's release then ends the menus as the mouse button's
// release does when the press or release left them (Enter on QUIT or on the race page's
// OK): the game goes on to quit, the race or the sound panel.
uint8_t g_a_ucMenuKeysDown[256];
// Mend: keys already held when the menus come up (Escape that left the race, Space that
// ended the intro) are not theirs: they are taken as seen, and their release is not handed
// on. Escape held from the race took the title back to the page the race was started from.
uint8_t g_a_ucMenuKeysHeldOver[256];

void fn_vTakeHeldKeysAsSeen() {
  for (int32_t lScan = 0; lScan < 256; ++lScan) {
    const uint8_t ucDown = g_a_ucKeyState[lScan] != 0 ? 1 : 0;
    g_a_ucMenuKeysDown[lScan] = ucDown;
    g_a_ucMenuKeysHeldOver[lScan] = ucDown;
  }
}

void fn_vMenuKeys() {
  for (int32_t lScan = 0; lScan < 256; ++lScan) {
    const uint32_t ulKey = Menu_fn_ulVirtualKeyOfScanCode(static_cast<uint8_t>(lScan));
    if (ulKey == 0) continue;
    const uint8_t ucDown = g_a_ucKeyState[lScan] != 0 ? 1 : 0;
    if (ucDown == g_a_ucMenuKeysDown[lScan]) continue;
    g_a_ucMenuKeysDown[lScan] = ucDown;
    if (g_a_ucMenuKeysHeldOver[lScan]) {
      g_a_ucMenuKeysHeldOver[lScan] = 0;
      continue;
    }
    if (ucDown == 0) {
      Menu_fn_vKeyUp(ulKey);
      g_ucGameState = fn_ucStateAfterClick(g_ucMenuExitCode, g_lSoundMenuRequest);
      if (g_ucGameState != C_ucStateMenuFrame) return;
    } else if (ulKey != C_ulMenuKeyEscape || !Menu_fn_bEscapeBack()) {
      Menu_fn_vKeyDown(ulKey);
    }
  }
}

void fn_vMenuFrame() {
  if (!g_bWindowActive) return;
  fn_vApplyLightBlinks();
  Menu_fn_vDisplayFrame();
  fn_vHandleRaceKeys();
  fn_vMenuKeys();
  int iX = 0, iY = 0;
  if (PLT_fn_bGetCursorPos(&iX, &iY) && (iX != g_lLastMouseX || iY != g_lLastMouseY)) {
    g_lLastMouseX = iX;
    g_lLastMouseY = iY;
    if (iX >= 0 && iX < C_lMenuRight && iY >= 0 && iY < C_lMenuBottom) {
      g_lMouseX = iX;
      g_lMouseY = iY;
      if (g_p_stMenuCursor != nullptr)
        Menu_fn_vSetObjectPosition(g_p_stMenuCursor, static_cast<float>(iX) - g_stMenuCursorAnim.fHotSpotX,
                                   static_cast<float>(iY) - g_stMenuCursorAnim.fHotSpotY);
      Menu_fn_vMouseMove(static_cast<uint16_t>(iX), static_cast<uint16_t>(iY));
      // Inside, the menus draw their own cursor: the pointer hides when it comes in.
      if (!g_bMenuCursorInside) PLT_fn_vShowCursor(false);
      g_bMenuCursorInside = true;
    } else {
      g_lMouseX = iX < 0 ? 0 : (iX > C_lMenuRight ? C_lMenuRight : iX);
      g_lMouseY = iY < 0 ? 0 : (iY > C_lMenuBottom ? C_lMenuBottom : iY);
      // Outside, the pointer is pulled back to the border and shown again.
      PLT_fn_vSetCursorPos(g_lMouseX, g_lMouseY);
      if (g_bMenuCursorInside) PLT_fn_vShowCursor(true);
      g_bMenuCursorInside = false;
    }
  }
  uint8_t ucButtons = g_ucMouseButtons;
  if (ucButtons & C_ucMouseLeftEvent) {
    g_ucGameState = (ucButtons & C_ucMouseLeftDown) ? C_ucStateLeftDown : C_ucStateLeftUp;
    g_ucMouseButtons.fetch_and(static_cast<uint8_t>(~C_ucMouseLeftEvent));
  }
  ucButtons = g_ucMouseButtons;
  if (ucButtons & C_ucMouseRightEvent) {
    g_ucGameState = (ucButtons & C_ucMouseRightDown) ? C_ucStateRightDown : C_ucStateRightUp;
    g_ucMouseButtons.fetch_and(static_cast<uint8_t>(~C_ucMouseRightEvent));
  }
}

void fn_vLeftUp() {
  Menu_fn_vMouseButtonUp(static_cast<uint16_t>(g_lMouseX), static_cast<uint16_t>(g_lMouseY));
  g_ucGameState = fn_ucStateAfterClick(g_ucMenuExitCode, g_lSoundMenuRequest);
}

void fn_vLaunch() {
  SND_fn_vRaceSoundEvent(C_lSoundCrowdStop);
  // The menu frames run the race keys too, where Escape goes back a page: their quit
  // request is not the race's.
  g_bQuitRequest = 0;
  // No pointer over a race.
  PLT_fn_vShowCursor(false);
  Menu_fn_vClose();
  // The race the menus chose; races run without the menus take theirs from the ini race
  // settings.
  if (fn_bRacesWithoutMenus()) fn_vChooseIniRace(fn_lMenuHumanPlayers());
  else fn_vChooseMenuRace();
  g_bEasyDriving = g_ucGameType == 0 ? 1 : 0;
  const int32_t lEntry =
      g_lSelectedCircuit >= 0 && g_lSelectedCircuit < C_lNbMaxCircuitEntries ? g_lSelectedCircuit : 0;
  std::snprintf(g_szCircuitFile, sizeof g_szCircuitFile, "%.*s.lev", 31, g_a_stCircuitEntries[lEntry].szName);
  // Humans come first in the competitor table.
  fn_vReorderGridForPlayers();
  fn_lLaunchRace(g_szCircuitFile, g_lNbLaps, g_lNbComputerDrivers, g_lNbHumans, g_ax_stCars, 0);
  fn_vTraceRaceLaunch();
  fn_vPrepareRaceStart();
  fn_vApplyResolutionSetting();
  // The race always shows its sky.
  g_stDisplayOptions.lSky = 1;
  fn_vSetIdealTrackDisplay(g_stDisplayOptions.lTrajectory != 0 ? 1 : 0);
  g_ucGameState = C_ucStateRaceFrame;
  g_bInRace = 1;
  g_bFirstRaceFrame = 1;
  fn_vClearNeighbourMasks();
}

void fn_vLoadMenus() {
  SND_fn_vRaceSoundEvent(C_lSoundAllCarsStop);
  SND_fn_vRaceSoundEvent(C_lSoundCrowdStart);
  g_bInRace = 0;
  // The pointer is shown in the menus until it comes over them, where it hides again.
  PLT_fn_vShowCursor(true);
  g_bMenuCursorInside = false;
  g_lLastMouseX = g_lLastMouseY = -1;
  if (!g_bFirstMenuPass) fn_vReleaseTextureMemory();
  Menu_fn_vResetState();
  if (!fn_bStartMenus()) g_ucGameState = C_ucStateQuit;
  g_ucSavedGraphicsMode = g_ucGraphicsMode;
  g_ucGraphicsMode = 4;
  if (g_bFirstMenuPass) {
    fn_vMarkTextureMemory();
    g_bFirstMenuPass = false;
  } else {
    fn_vRefreshSetupWheelTable();
  }
  // The intro picture stays until 60 s have passed or Space is down; a headless run
  // has no one to press it.
  while (!g_bIntroDismissed && PLT_fn_eGetBackend() != PLT_eBackendHeadless &&
         PLT_fn_ulGetMilliseconds() - g_ulIntroStartMs < C_ulIntroWaitMs && !g_a_ucKeyState[C_ucKeySpace] &&
         PLT_fn_bPausePoint()) {
    fn_vTraceGameKeys();
    PLT_fn_vSleep(1);
  }
  // Mend: once dismissed the intro stays gone, so a race left within the first minute
  // does not hold the menus on the intro wait again.
  if (!g_bIntroDismissed) fn_vTraceIntroEnd();
  g_bIntroDismissed = true;
  if (g_ucGameState != C_ucStateQuit) {
    fn_vReopenGlideWindow();
    fn_vTakeHeldKeysAsSeen();
    g_ucGameState = C_ucStateMenuFrame;
  }
}

// The menu function dictionary while the sound-option panel's records are in its place.
std::vector<stMenuFunctionEntry> a_stSavedMenuFunctions;

// A path the panel names relative to the installation: the game runs from any folder.
void fn_vInstalledPath(char *szOut, size_t ulSize, const char *szRelative) {
  const size_t ulDir = std::strlen(g_szInstallDir);
  const bool bSeparator = ulDir == 0 || g_szInstallDir[ulDir - 1] == '/' || g_szInstallDir[ulDir - 1] == '\\';
  std::snprintf(szOut, ulSize, "%s%s%s", g_szInstallDir, bSeparator ? "" : "/", szRelative);
}

void fn_vOpenSoundPanel() {
  Menu_fn_vClose();
  Menu_fn_vResetState();
  if (g_p_fnGetMenuInfo == nullptr) {
    // No panel: the driver's own set-up, and nothing to restore on the way back.
    SND_fn_vSetupTarget();
    g_lSoundMenuRequest = C_lSoundMenuNoPanel;
    g_ucGameState = C_ucStateSoundPanelBack;
    return;
  }
  // The panel copies its own records over the start of the menu function dictionary: the
  // dictionary is saved first, up to and including its terminator.
  const int32_t lRecords = Menu_fn_lCountFunctionRecords(g_a_stMenuFunctions);
  a_stSavedMenuFunctions.assign(g_a_stMenuFunctions, g_a_stMenuFunctions + lRecords);
  char szMainFile[C_ulSndPanelTextSize] = {}, szFolder[C_ulSndPanelTextSize] = {}, szPage[C_ulSndPanelTextSize] = {};
  g_p_fnGetMenuInfo(szMainFile, szFolder, szPage, g_a_stMenuFunctions,
                    static_cast<int32_t>(Menu_fn_ulFunctionTableSize(g_a_stMenuFunctions)),
                    PLT_fn_p_vGetProgramModule(), &g_lSoundMenuRequest);
  szMainFile[sizeof szMainFile - 1] = szFolder[sizeof szFolder - 1] = szPage[sizeof szPage - 1] = '\0';
  fn_vInstalledPath(g_szMenuDescription, sizeof g_szMenuDescription, szMainFile);
  fn_vInstalledPath(g_szGameMenuFolder, sizeof g_szGameMenuFolder, szFolder);
  std::snprintf(g_szMenuStartPage, sizeof g_szMenuStartPage, "%.*s", static_cast<int>(sizeof g_szMenuStartPage - 1),
                szPage);
  if (fn_bStartMenus()) {
    g_lSoundMenuRequest = C_lSoundMenuNone;
    g_ucGameState = C_ucStateMenuFrame;
  } else {
    g_ucGameState = C_ucStateQuit;
  }
}

void fn_vBackFromSoundPanel() {
  // Unless no panel ran (request 3), the saved dictionary is copied back and its copy freed,
  // and the driver's stereo state the panel may have changed is kept in the ini.
  if (g_lSoundMenuRequest != C_lSoundMenuNoPanel) {
    Menu_fn_vClose();
    Menu_fn_vResetState();
    if (!a_stSavedMenuFunctions.empty()) {
      const int32_t lRecords = Menu_fn_lCountFunctionRecords(a_stSavedMenuFunctions.data());
      std::copy(a_stSavedMenuFunctions.begin(), a_stSavedMenuFunctions.begin() + lRecords, g_a_stMenuFunctions);
      a_stSavedMenuFunctions.clear();
      a_stSavedMenuFunctions.shrink_to_fit();
    }
    SND_fn_vSaveStereoSetting();
  }
  std::snprintf(g_szMenuDescription, sizeof g_szMenuDescription, "%sZ9DATA/Menus/Z9menu.bme", g_szInstallDir);
  std::snprintf(g_szGameMenuFolder, sizeof g_szGameMenuFolder, "%sZ9DATA/Menus/", g_szInstallDir);
  std::snprintf(g_szMenuStartPage, sizeof g_szMenuStartPage, "Page1.bsp");
  fn_bStartMenus();
  g_lSoundMenuRequest = C_lSoundMenuNone;
  g_ucGameState = C_ucStateMenuFrame;
}

} // namespace

uint8_t fn_ucStateAfterClick(uint8_t ucExitCode, int32_t lSoundRequest) {
  switch (ucExitCode) {
  case 0: return C_ucStateMenuFrame;
  case 3: return C_ucStateQuit;
  case 1:
    return lSoundRequest == 1 ? C_ucStateSoundPanel : (lSoundRequest == 2 ? C_ucStateSoundPanelBack : C_ucStateQuit);
  default: return C_ucStateLaunch;
  }
}

void fn_vConfigureInput() {
  fn_vDetectJoysticks(g_a_stJoystickReading, g_a_stPlayerControl);
  fn_vCalibrateJoysticks(g_a_stJoystickReading, g_a_stPlayerControl);
  for (int32_t c = 0; c < 2; ++c) { g_a_stPlayerControl[c].ucDeviceKind = 1; }
  fn_bPollJoysticks(g_a_stJoystickReading, g_a_stPlayerControl);
}

void fn_vAssignPlayerDevices() {
  const bool bJoy0 = g_a_stPlayerControl[0].bPresent != 0;
  const bool bJoy1 = g_a_stPlayerControl[1].bPresent != 0;
  uint8_t *d = g_a_ucPlayerDevice;
  uint8_t *k = g_a_ucDeviceKindChoice;
  if (!bJoy0 && !bJoy1) {
    d[0] = d[1] = 0;
    k[0] = k[1] = 0;
  } else if (bJoy0 != bJoy1) {
    const uint8_t ucPresent = bJoy0 ? 1 : 2;
    if (d[0] != 0) {
      d[1] = 0;
      k[1] = 0;
      d[0] = ucPresent;
    } else {
      k[0] = 0;
      if (d[1] != 0) d[1] = ucPresent;
      else k[1] = 0;
    }
  }
  int32_t &lControl0 = g_a_stPlayerSetup[0].lControl;
  int32_t &lControl1 = g_a_stPlayerSetup[1].lControl;
  lControl0 = d[0] ? d[0] - 1 : (d[1] == 1 ? 1 : 0);
  lControl1 = d[1] ? d[1] - 1 : (lControl0 == 0 ? 1 : 0);
  g_a_stPlayerControl[lControl0].ucDeviceKind = k[0];
  g_a_stPlayerControl[lControl1].ucDeviceKind = k[1];
}

void fn_vApplyResolutionSetting() {
  switch (g_stDisplayOptions.ucResolution) {
  case 0: g_ucGraphicsMode = 4; break;
  case 1: g_ucGraphicsMode = 7; break;
  case 3: g_ucGraphicsMode = 8; break;
  default: break;
  }
}

void fn_vReturnToMenu() {
  g_ucMenuExitCode = 0;
  g_ucGameState = C_ucStateLoadMenus;
  g_bInRace = 0;
  g_ucSavedGraphicsMode = g_ucGraphicsMode;
}

void fn_vStartGameLoop() {
  std::snprintf(g_szMenuDescription, sizeof g_szMenuDescription, "%sZ9DATA/Menus/Z9menu.bme", g_szInstallDir);
  std::snprintf(g_szGameMenuFolder, sizeof g_szGameMenuFolder, "%sZ9DATA/Menus/", g_szInstallDir);
  std::snprintf(g_szMenuStartPage, sizeof g_szMenuStartPage, "Page1.bsp");
  g_ucSavedGraphicsMode = g_ucGraphicsMode;
  g_ucGameState = C_ucStateLoadMenus;
  g_lNbHumans = 1;
  g_lNbComputerDrivers = 0;
  g_lNbLaps = 3;
  g_bFirstMenuPass = true;
  GM_fn_vReadKeptChoices();
  const long lViews = PLT_fn_lGetProfileInt(C_szIniSection, "Z9TMP_NBVIEWS", 0, g_szIniFile);
  if (lViews == 0) g_bSplitScreen = 0;
  else if (lViews == 1) g_bSplitScreen = 1;
  for (int32_t r = 0; r < g_lNbCompetitors && r < C_lNbPlayerSetups; ++r) {
    stPlayerSetup &s = g_a_stPlayerSetup[r];
    char szKey[40], szDefault[40];
    std::snprintf(szKey, sizeof szKey, "Z9TMP_KEY_PLAYER%ld", static_cast<long>(r));
    std::snprintf(szDefault, sizeof szDefault, "Player%ld", static_cast<long>(r));
    PLT_fn_ulGetProfileString(C_szIniSection, szKey, szDefault, s.szName, sizeof s.szName, g_szIniFile);
    std::snprintf(szKey, sizeof szKey, "Z9TMP_KEY_PMODELE%ld", static_cast<long>(r));
    PLT_fn_ulGetProfileString(C_szIniSection, szKey, C_szDefaultCarModel, s.szCarModel, sizeof s.szCarModel,
                              g_szIniFile);
    s.lDriver = r < g_lNbHumans ? 1 : 2;
    s.ucKind = 4;
    s.lControl = r < g_lNbHumans ? 0 : 2;
  }
  char szCircuit[17];
  PLT_fn_ulGetProfileString(C_szIniSection, "Z9TMP_CIRCUIT", C_szDefaultCircuit, szCircuit, sizeof szCircuit,
                            g_szIniFile);
  std::snprintf(g_szCircuitFile, sizeof g_szCircuitFile, "%s", szCircuit);
  // The options and the circuit the menus kept.
  fn_vReadKeptOptions();
  if (g_bIniConfiguration) {
    fn_vWriteIniNumber("Z9TMP_NBCONC", g_lNbComputerDrivers);
    fn_vWriteIniNumber("Z9TMP_NBTOURS", g_lNbLaps);
    PLT_fn_bWriteProfileString(C_szIniSection, "Z9TMP_CIRCUIT", g_szCircuitFile, g_szIniFile);
    fn_vWriteIniNumber("Z9TMP_NBVIEWS", g_bSplitScreen ? 1 : 0);
    for (int32_t r = 0; r < g_lNbCompetitors && r < C_lNbPlayerSetups; ++r) {
      char szKey[40];
      std::snprintf(szKey, sizeof szKey, "Z9TMP_KEY_PLAYER%ld", static_cast<long>(r));
      PLT_fn_bWriteProfileString(C_szIniSection, szKey, g_a_stPlayerSetup[r].szName, g_szIniFile);
      std::snprintf(szKey, sizeof szKey, "Z9TMP_KEY_PMODELE%ld", static_cast<long>(r));
      PLT_fn_bWriteProfileString(C_szIniSection, szKey, g_a_stPlayerSetup[r].szCarModel, g_szIniFile);
    }
  }
  g_lLastMouseX = g_lLastMouseY = -1;
  fn_vConfigureInput();
  fn_vAssignPlayerDevices();
  g_a_stPlayerControl[0].ucPedalMode = 255;
}

void fn_vGameStatePass() {
  switch (g_ucGameState) {
  case C_ucStateMenuFrame: fn_vMenuFrame(); break;
  case C_ucStateLeftDown:
    Menu_fn_vMouseButtonDown(static_cast<uint16_t>(g_lMouseX), static_cast<uint16_t>(g_lMouseY));
    g_ucGameState = C_ucStateMenuFrame;
    break;
  case C_ucStateLeftUp: fn_vLeftUp(); break;
  case C_ucStateRightDown:
  case C_ucStateRightUp: g_ucGameState = C_ucStateMenuFrame; break;
  case C_ucStateLaunch: fn_vLaunch(); break;
  case C_ucStateRaceFrame: fn_vRaceFrame(); break;
  case C_ucStateEndRace:
    fn_vEndRace(g_szCircuitFile);
    // Mend: the launch closed the menus, so the end goes back through their reload
    // (the menu frame alone would show no menus).
    fn_vReturnToMenu();
    break;
  case C_ucStateQuitRace:
    fn_vQuitRace();
    g_ucGameState = C_ucStateQuit;
    break;
  case C_ucStateLoadMenus: fn_vLoadMenus(); break;
  case C_ucStateSoundPanel: fn_vOpenSoundPanel(); break;
  case C_ucStateSoundPanelBack: fn_vBackFromSoundPanel(); break;
  default: break; // states without work
  }
}

void fn_vMainGameLoop() {
  fn_vStartGameLoop();
  fn_vKeepKeyTaps(true);
  while (g_ucGameState != C_ucStateQuit) {
    // The shell pauses and stops the game thread here, between two passes.
    if (!PLT_fn_bPausePoint()) {
      fn_vKeepKeyTaps(false);
      return;
    }
    fn_vNextKeyPass();
    fn_vTraceGameKeys();
    MULTI_fn_vPollFromMainLoop(g_ucGameState);
    // The page a menu frame of this pass draws and presents (a key or click handled after
    // the drawing may make another page current: that one is named once it is drawn).
    const bool bMenuFrame = g_ucGameState == C_ucStateMenuFrame && g_bWindowActive;
    const int32_t lDrawnPage = g_p_stMenuCurrentPage != nullptr ? g_p_stMenuCurrentPage->lPageId : -1;
    fn_vGameStatePass();
    fn_vTracePlayerCar();
    const char *szMenuFile = g_szMenuDescription; // its name, after the last separator of either kind
    for (const char *p = g_szMenuDescription; *p != '\0'; ++p)
      if (*p == '/' || *p == '\\') szMenuFile = p + 1;
    if (bMenuFrame) fn_vTraceMenuPage(lDrawnPage, szMenuFile);
    else if (g_p_stMenuCurrentPage == nullptr) fn_vTraceMenuPage(-1, szMenuFile);
  }
  fn_vKeepKeyTaps(false);
  fn_vTraceGameQuit();
  PLT_fn_bPostMessage(g_hMainWindow, WM_DESTROY, 0, 0);
}

// ---- table operations ----

void fn_vCopyNamesToSecondField() {
  for (stPlayerSetup &s : g_a_stPlayerSetup) std::memcpy(s.szName2, s.szName, sizeof s.szName2);
}

int32_t fn_lFirstHumanRow() {
  for (int32_t r = 0; r < g_lNbRaceHumans && r < C_lNbPlayerSetups; ++r)
    if (g_a_stPlayerSetup[r].lDriver == 1) return r;
  return 0;
}

void fn_vBuildCircuitFileName(int32_t lKey) {
  if (lKey < 0 || lKey >= C_lNbMaxCircuitEntries) return;
  std::snprintf(g_szCircuitFile, sizeof g_szCircuitFile, "%.*s.lev", 31, g_a_stCircuitEntries[lKey].szName);
}

void fn_szGetCircuitName(int32_t lKey, char *szOut, int32_t lOutSize) {
  if (lKey < 0 || lKey >= C_lNbMaxCircuitEntries || !szOut || lOutSize <= 0) return;
  std::snprintf(szOut, static_cast<size_t>(lOutSize), "%.*s", 31, g_a_stCircuitEntries[lKey].szName);
}

uint32_t fn_ulPlayerRowFlags(int32_t lRow) { return lRow < g_lNbHumans ? 1u : 0u; }

void fn_vSetBudget() { g_lBudget = g_lNbLaps + 800000; }
void fn_vSpendBudget(int32_t lAmount) { g_lBudget -= lAmount; }

void fn_vRestoreJoystickReadings() {
  for (int32_t j = 0; j < NB_MAX_JOYSTICKS; ++j) {
    g_a_stJoystickReading[j].lX = g_a_stPlayerControl[j].lXCentre;
    g_a_stJoystickReading[j].lY = g_a_stPlayerControl[j].lYCentre;
    for (int32_t &lButton : g_a_stJoystickReading[j].a_lButton) lButton = 0;
  }
}
