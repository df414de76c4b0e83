// The game thread: one-time initialisation in a fixed order, then the game-state
// machine until the player quits.
#include "race/replay_hook.h"
#include "race/game_thread.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/dict.h"
#include "core/erm.h"
#include "core/input.h"
#include "core/logs.h"
#include "core/maths.h"
#include "core/mmg.h"
#include "core/settings.h"
#include "core/shell.h"
#include "overlay/cockpit.h"
#include "overlay/foca_queue.h"
#include "overlay/hud_race.h"
#include "overlay/video.h"
#include "platform/plat_clock.h"
#include "platform/plat_driver.h"
#include "platform/plat_path.h"
#include "platform/plat_profile.h"
#include "platform/plat_window.h"
#include "race/classification.h"
#include "race/competitor.h"
#include "race/events.h"
#include "race/game_state.h"
#include "race/race_circuits.h"
#include "race/race_pending.h"
#include "race/race_setup.h"
#include "race/race_state.h"
#include "race/roster.h"
#include "render/machines/pc/voodoo/glide_device.h"
#include "render/particles.h"
#include "render/picture.h"
#include "render/rain.h"
#include "render/skidmarks.h"
#include "render/tex_memory.h"
#include "render/view_distance.h"
#include "render/viewport.h"
#include "render/tread.h"
#include "render/weather.h"
#include "sim/car.h"
#include "sim/physics_race.h"

stMemoryBlock g_a_stMemoryBlocks[C_ucGameNbBlocks];
int32_t g_a_lCameraTuning[4] = {23464, 43000, 4585, 106000};
int32_t g_lMusicVolume = 100;
int32_t g_lProjectionConstant;
int32_t g_a_lDetailSpare[2];
int32_t g_lRaceSetting;
int32_t g_lTimeAttackCounter;
int32_t g_lSavedTimeAttackCounter;
int32_t g_lSoundFxVolume = 100;

namespace {

constexpr const char *C_szCameraLog = "Camera.LOG";
bool g_bTimeAttackCounterAside;
// The game log of ZARN_GAME_LOG: start, every key change the game thread sees, the
// player's quit and the end, one line each (for the shell's tests and for diagnosis).
FILE *g_p_xGameTrace;
uint8_t g_a_ucLoggedKeys[256];

std::string g_szGameTracePath;

// Each line goes out whole at once (the log is followed while it grows). A line the disk does
// not take (full) ends the log where its last whole line ends, said once on stderr.
void fn_vGameLog(const char *szLine) {
  if (!g_p_xGameTrace) return;
  const std::string szText = std::string(szLine) + "\n";
  if (PLT_fn_bAppendWhole(fileno(g_p_xGameTrace), szText.data(), szText.size())) return;
  PLT_fn_vReportWriteFailure(g_szGameTracePath.c_str(), errno);
  std::fclose(g_p_xGameTrace);
  g_p_xGameTrace = nullptr;
}
bool g_bGameModuleRegistered;

void fn_vCreateGameBlock(uint8_t ucBlock) {
  MEM_fn_vCreateBlock(&g_a_stMemoryBlocks[ucBlock], C_a_ulGameBlockSize[ucBlock]);
  if (Erm_fn_uwGetLastError(g_ucMemModuleId, ERM_C_ulOwnerGame) != 0) {
    Erm_fn_vClearError(ERM_C_ulOwnerGame);
    fn_vRaiseGameError(GAME_C_uwErrCreateBlock);
  }
}

} // namespace

void fn_vTraceGameKeys() {
  if (!g_p_xGameTrace) return;
  for (unsigned uKey = 0; uKey < 256; ++uKey) {
    const uint8_t ucNow = g_a_ucKeyState[uKey] ? 1 : 0;
    if (ucNow == g_a_ucLoggedKeys[uKey]) continue;
    g_a_ucLoggedKeys[uKey] = ucNow;
    char szLine[32];
    std::snprintf(szLine, sizeof szLine, ucNow ? "key down 0x%02X" : "key up 0x%02X", uKey);
    fn_vGameLog(szLine);
  }
}

void fn_vTraceGameQuit() { fn_vGameLog("quit"); }

void fn_vTraceIntroEnd() { fn_vGameLog("intro over"); }

void fn_vTraceLine(const char *szLine) { fn_vGameLog(szLine ? szLine : ""); }

void fn_vTraceMenuPage(int32_t lPageId, const char *szMenuFile) {
  static int32_t s_lLogged = -1;
  static char s_szLoggedFile[64];
  if (!g_p_xGameTrace) return;
  if (lPageId == s_lLogged && std::strncmp(szMenuFile, s_szLoggedFile, sizeof s_szLoggedFile - 1) == 0) return;
  s_lLogged = lPageId;
  std::snprintf(s_szLoggedFile, sizeof s_szLoggedFile, "%.*s", static_cast<int>(sizeof s_szLoggedFile - 1), szMenuFile);
  if (lPageId < 0) return;
  char szLine[96];
  std::snprintf(szLine, sizeof szLine, "menu page %d %.63s", static_cast<int>(lPageId), szMenuFile);
  fn_vGameLog(szLine);
}

void fn_vTraceRaceLaunch() {
  char szLine[96];
  std::snprintf(szLine, sizeof szLine, "race %.31s laps %d cars %d humans %d", g_szCircuitFile,
                static_cast<int>(g_lRaceLaps), static_cast<int>(g_lNbRaceHumans + g_lNbRaceComputers),
                static_cast<int>(g_lNbRaceHumans));
  fn_vGameLog(szLine);
  // Who the first player drives: his roster driver, the driver's team and car model.
  const int32_t lSlot = g_lPlayerGridSlot[0];
  const stRosterDriver *p_stDriver =
      lSlot >= 0 && lSlot < NB_GRID_SLOTS ? g_a_stGridSlots[lSlot].p_stRosterDriver : nullptr;
  if (p_stDriver == nullptr) return;
  std::snprintf(
      szLine, sizeof szLine, "race player driver %u team %u car %.31s", static_cast<unsigned>(p_stDriver->ulId),
      p_stDriver->p_stTeam != nullptr ? static_cast<unsigned>(p_stDriver->p_stTeam->ulId) : 0u, p_stDriver->szCarModel);
  fn_vGameLog(szLine);
}

// The timing panel of the ending screen, the results board.
constexpr int32_t C_lEndingPanelCode = 119;

void fn_vTracePlayerCar() {
  static uint32_t s_ulLogged = 0, s_ulLoggedMs = 0;
  static int32_t s_lLoggedLaps = -1;
  static int32_t s_lPlayerComp = -1;
  static stFocaPanel *s_p_stLoggedResults = nullptr;
  if (g_ucGameState != C_ucStateRaceFrame) {
    s_lLoggedLaps = -1;
    s_lPlayerComp = -1;
    s_p_stLoggedResults = nullptr;
    PLT_fn_vReleaseDriverKeys();
    return;
  }
  const bool bDriver = PLT_fn_bDriverWanted();
  if (!g_p_xGameTrace && !bDriver) return;
  // The results board (the ending screen) once it shows in the first view.
  stFocaPanel *p_stShowing = HAB_fn_p_stShowingPanel(0);
  const bool bResults = p_stShowing && p_stShowing->lCode == C_lEndingPanelCode;
  const bool bLogResults = g_p_xGameTrace && bResults && p_stShowing != s_p_stLoggedResults;
  if (bLogResults) s_p_stLoggedResults = p_stShowing;
  // Mend: the first player's car is remembered once seen, and stays his after the last lap
  // line, where the computer driver takes it over: else his laps line stopped one lap
  // short of the finish (a race of one lap never named its lap).
  for (int32_t c = 0; s_lPlayerComp < 0 && c < g_lNbCompetitors && c < C_lNbMaxCompetitors; ++c) {
    const stCompetitor &stComp = g_a_stCompetitor[c];
    if (fn_bIsHumanCar(&stComp) && stComp.lPlayerIndex == 0 && stComp.p_stCar) s_lPlayerComp = c;
  }
  if (s_lPlayerComp < 0 || s_lPlayerComp >= g_lNbCompetitors || !g_a_stCompetitor[s_lPlayerComp].p_stCar) {
    if (bLogResults) fn_vGameLog("race results shown");
    return;
  }
  const stCompetitor &stComp = g_a_stCompetitor[s_lPlayerComp];
  const int32_t lLaps = fn_lLapsCompleted(s_lPlayerComp);
  const stMeca &m = stComp.p_stCar->stMeca_;
  if (bDriver) {
    PLT_stDriverState stState{};
    stState.ulMs = PLT_fn_ulGetMilliseconds();
    const stVector &F = m.stOrientation.a_stRow[0];
    const tdrReal a_rPos[3] = {m.stPosition.x, m.stPosition.y, m.stPosition.z};
    const tdrReal a_rVel[3] = {m.stVelocity.x, m.stVelocity.y, m.stVelocity.z};
    const tdrReal a_rFwd[3] = {F.x, F.y, F.z};
    for (int i = 0; i < 3; ++i) {
      stState.a_dPosition[i] = a_rPos[i] / 65536.0;
      stState.a_dVelocity[i] = a_rVel[i] / 65536.0;
      stState.a_dForward[i] = a_rFwd[i] / 65536.0;
    }
    stState.dSteer = m.ax_stWheel[0].rSteerAngle / 65536.0;
    stState.lLaps = lLaps;
    stState.bResults = bResults;
    PLT_fn_vExchangeDriverState(stState);
  }
  if (!g_p_xGameTrace) return;
  if (lLaps != s_lLoggedLaps) {
    s_lLoggedLaps = lLaps;
    char szLap[48];
    std::snprintf(szLap, sizeof szLap, "race player laps %d", static_cast<int>(lLaps));
    fn_vGameLog(szLap);
  }
  // The board comes up at the finish: after the lap that finished.
  if (bLogResults) fn_vGameLog("race results shown");
  // The controls while the player drives (the computer driver's, after the finish, are not his).
  if (!fn_bIsHumanCar(&stComp)) return;
  const uint32_t ulNow = PLT_fn_ulGetMilliseconds();
  const uint32_t ulPedals = stComp.ulControl & (C_ulCtrlAccelerate | C_ulCtrlLeft | C_ulCtrlRight | C_ulCtrlBrake);
  if (ulPedals == s_ulLogged && ulNow - s_ulLoggedMs < 1000) return;
  s_ulLogged = ulPedals;
  s_ulLoggedMs = ulNow;
  const double dSpeed = fn_rVectorLength(&m.stVelocity) / 65536.0 * 3.6;
  char szLine[96];
  std::snprintf(szLine, sizeof szLine, "player car controls 0x%02X speed %.1f km/h steer %.3f rad", ulPedals, dSpeed,
                m.ax_stWheel[0].rSteerAngle / 65536.0);
  fn_vGameLog(szLine);
}

void fn_vRaiseGameError(int32_t lCode) {
  Erm_fn_vRaiseError(g_ucGameModuleId, static_cast<uint16_t>(lCode), GAME_C_uwFatalBelow);
  Erm_fn_vClearError(ERM_C_ulOwnerGame);
}

void fn_vReadCameraTuning() {
  FILE *p_xFile = std::fopen(C_szCameraLog, "r");
  if (!p_xFile) return;
  char szLine[256];
  if (fn_szReadConfigLine(szLine, p_xFile)) {
    long a_l[4] = {g_a_lCameraTuning[0], g_a_lCameraTuning[1], g_a_lCameraTuning[2], g_a_lCameraTuning[3]};
    std::sscanf(szLine, "%ld%ld%ld%ld", &a_l[0], &a_l[1], &a_l[2], &a_l[3]);
    for (int i = 0; i < 4; ++i) g_a_lCameraTuning[i] = static_cast<int32_t>(a_l[i]);
  }
  std::fclose(p_xFile);
}

void fn_vPlayIntro() {
  // Headless, nobody watches: the two plays of the intro video are skipped.
  if (PLT_fn_eGetBackend() != PLT_eBackendHeadless) {
    char szLogo[] = "logo.AVI";
    g_ucVideoGdiMode = 1;
    VID_fn_lPlayVideo(szLogo, 1, 0, 0);
    VID_fn_vStopVideo();
    g_ucVideoGdiMode = 0;
    VID_fn_lPlayVideo(szLogo, 1, 0, 0);
    VID_fn_vStopVideo();
  }
  PLT_fn_vAcquireKeyboard(true);
  // The intro picture, shown until the menus take over.
  MEM_fn_vSelectDynamic();
  char szPath[PLT_C_ulMaxPath];
  std::snprintf(szPath, sizeof szPath, "%sZ9Data\\Images\\intro.bmp", g_szInstallDir);
  stBitmap stIntro{};
  fn_vLoadBMP(szPath, &stIntro, C_ucBmp565);
  grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 0, 0, GR_LFB_SRC_FMT_565, static_cast<FxU32>(stIntro.lWidth),
                   static_cast<FxU32>(stIntro.lHeight), stIntro.lWidth * 2, stIntro.p_vAddress);
  MEM_fn_vSelectDynamic();
  fn_vFreeBitmap(&stIntro);
  if (Erm_fn_uwGetLastError(g_ucMemModuleId, ERM_C_ulOwnerGame) != 0) fn_vRaiseGameError(GAME_C_uwErrFree);
  grBufferSwap(1);
  g_ulIntroStartMs = PLT_fn_ulGetMilliseconds();
}

void fn_vPlayEnding() {
  constexpr uint32_t C_ulNoEnding = (1u << 6) | (1u << 7) | (1u << 11) | (1u << 12);
  if (!(g_ulRaceOptions & 2) || (g_ulRaceOptions & C_ulNoEnding)) return;
  if (PLT_fn_eGetBackend() == PLT_eBackendHeadless) return;
  char szEnding[] = "finzarn2.AVI";
  fn_vSetVideoDrawMode(2);
  VID_fn_lPlayVideo(szEnding, 1, 0, 0);
  VID_fn_vStopVideo();
}

void fn_vInitMemoryBlocks() {
  g_bSwitchAwayAllowed = 0;
  if (!g_bGameModuleRegistered && g_ucGameModuleId == ERM_C_ucNotRegistered) Erm_fn_vInitModuleId(&g_ucGameModuleId);
  g_bGameModuleRegistered = true;
  for (uint8_t ucBlock : {C_ucGameBlockGame, C_ucGameBlockRaceSetup, C_ucGameBlockAnimations, C_ucGameBlockScratch})
    if (!g_a_stMemoryBlocks[ucBlock].p_ucBegin) fn_vCreateGameBlock(ucBlock);
  MEM_fn_vSelectBlock(C_ucGameBlockGame, &g_a_stMemoryBlocks[C_ucGameBlockGame]);
  REPLAY_fn_vStartRecorder();
  DIC_fn_vLoad(&DIC_ERR, C_szDicErrFile);
  g_bSwitchAwayAllowed = 1;
}

void fn_vResetRaceSettings() {
  g_ulRaceOptions = 1;
  g_lNbComputerDrivers = 0;
  g_ucRaceMode = 0;
}

void fn_vInitPlayerSetupTable() {
  fn_vInitMathTables();
  fn_vReadMenuInitBSS();
  fn_vReadCircuitTable();
  const char *szDefaultModel = g_lNbRosterDrivers > 0 ? g_a_stRosterDrivers[0].szCarModel : "";
  for (int32_t r = 0; r < C_lNbPlayerSetups; ++r) {
    stPlayerSetup &s = g_a_stPlayerSetup[r];
    s.lValue = 0;
    s.lIndex = r;
    s.lNumber = r + 1;
    if (r >= 2) std::snprintf(s.szName, sizeof s.szName, "Player %ld", static_cast<long>(r + 1));
    std::snprintf(s.szCarModel, sizeof s.szCarModel, "%s", szDefaultModel);
    s.ucKind = 4;
  }
  const char *szPlayer = DIC_fn_szGetText(&DIC_MNU, "INFOS", "PLAYER");
  if (!szPlayer) szPlayer = "Player";
  char szOne[64], szTwo[64];
  std::snprintf(szOne, sizeof szOne, "%s 1", szPlayer);
  std::snprintf(szTwo, sizeof szTwo, "%s 2", szPlayer);
  stPlayerSetup &s0 = g_a_stPlayerSetup[0], &s1 = g_a_stPlayerSetup[1];
  if (!s0.szName[0])
    std::snprintf(s0.szName, sizeof s0.szName, "%s", std::strcmp(s1.szName, szOne) == 0 ? szPlayer : szOne);
  if (!s1.szName[0])
    std::snprintf(s1.szName, sizeof s1.szName, "%s", std::strcmp(s0.szName, szTwo) == 0 ? szPlayer : szTwo);
}

void fn_vInitInputAndSound() {
  fn_vDetectKeyboardLayout();
  fn_vDetectJoysticks(g_a_stJoystickReading, g_a_stPlayerControl);
  fn_vCalibrateJoysticks(g_a_stJoystickReading, g_a_stPlayerControl);
  fn_bPollJoysticks(g_a_stJoystickReading, g_a_stPlayerControl);
  SND_fn_vRaceSoundEvent(C_lSoundStartEngine);
}

void fn_vClearLowKeyStates() {
  for (int k = 0; k < 128; ++k) g_a_ucKeyState[k] = 0;
}

void fn_vSetDefaultPlayerControls() {
  std::snprintf(g_a_stPlayerSetup[0].szName, sizeof g_a_stPlayerSetup[0].szName, "plyr 1");
  std::snprintf(g_a_stPlayerSetup[1].szName, sizeof g_a_stPlayerSetup[1].szName, "plyr 2");
  g_lNbHumans = 1;
  g_a_ucPlayerDevice[0] = 1;
  g_a_ucPlayerDevice[1] = 2;
  g_a_ucDeviceKindChoice[0] = g_a_ucDeviceKindChoice[1] = 2;
  int32_t lAccel = eLayoutSlotA, lBrake = eLayoutSlotZ;
  if (std::strcmp(g_szLanguage, "French") == 0) lAccel = eLayoutSlotQ, lBrake = eLayoutSlotW;
  else if (std::strcmp(g_szLanguage, "German") == 0) lAccel = eLayoutSlotA, lBrake = eLayoutSlotY;
  g_a_ucControlKeys[0] = g_a_ucLayoutKeys[lAccel];
  g_a_ucControlKeys[1] = g_a_ucLayoutKeys[lBrake];
  g_a_ucControlKeys[2] = 51;
  g_a_ucControlKeys[3] = 52;
  g_a_ucControlKeys[7] = 57;
  g_a_ucControlKeys[8] = 29;
  g_lRaceSetting = 4;
  g_lTimeAttackCounter = 2;
  // The joystick masks of each player: the stick up and down and buttons 0 and 1 shift and
  // drive on the kinds 1 and 3, drive and shift on kind 2 (slot 2).
  std::memset(g_a_lButtonMaps, 0, sizeof g_a_lButtonMaps);
  for (auto &a_lPlayer : g_a_lButtonMaps) {
    for (int32_t lSlot : {0, 1}) {
      a_lPlayer[lSlot][2] = C_ulCtrlShiftUp;
      a_lPlayer[lSlot][3] = C_ulCtrlShiftDown;
      a_lPlayer[lSlot][4] = C_ulCtrlAccelerate;
      a_lPlayer[lSlot][5] = C_ulCtrlBrake;
    }
    a_lPlayer[2][2] = C_ulCtrlAccelerate;
    a_lPlayer[2][3] = C_ulCtrlBrake;
    a_lPlayer[2][4] = C_ulCtrlShiftUp;
    a_lPlayer[2][5] = C_ulCtrlShiftDown;
  }
}

void fn_vSetTimeAttackCounterAside() {
  // Mend: the counter is set aside once per race: the launch and the start that follows it
  // both ask, and a second move would set aside the cleared counter and lose the first.
  if (g_bTimeAttackCounterAside) return;
  g_lSavedTimeAttackCounter = g_lTimeAttackCounter;
  g_lTimeAttackCounter = 0;
  g_bTimeAttackCounterAside = true;
}

void fn_vRestoreTimeAttackCounter() {
  if (!g_bTimeAttackCounterAside) return;
  g_lTimeAttackCounter = g_lSavedTimeAttackCounter;
  g_bTimeAttackCounterAside = false;
}

void fn_vReadVolumesFromIni() {
  g_lMusicVolume = static_cast<int32_t>(PLT_fn_lGetProfileInt("Z9", "MusicVolume", g_lMusicVolume, g_szIniFile));
  g_lSoundFxVolume = static_cast<int32_t>(PLT_fn_lGetProfileInt("Z9", "SoundFxVolume", g_lSoundFxVolume, g_szIniFile));
  SND_fn_vRaceSoundEvent(C_lSoundVolumes);
}

void fn_vSetDetailDefaults(const char *) {
  g_lFarDistance = C_lFarDistanceMax;
  g_lProjectionConstant = 35000000;
  g_bSkidMarksOn = 1;
  g_a_lDetailSpare[0] = 15;
  g_a_lDetailSpare[1] = 0;
}

void fn_vInitGameOnce() {
  DIC_fn_vLoad(&DIC_GAM, C_szDicGamFile);
  DIC_fn_vLoad(&DIC_MNU, C_szDicMnuFile);
  fn_vInitTextureTables();
  fn_vInitViewports(g_lScreenWidth, g_lScreenHeight);
  fn_vResetRaceSettings();
  fn_vSetDefaultRenderState();
  fn_vInitPlayerSetupTable();
  fn_vInitBodyParticles();
  fn_vInitRain();
  fn_vInitWheelParticles();
  fn_vInitTyreMarks();
  g_bSwitchAwayAllowed = 0;
  fn_vInitInputAndSound();
  g_bSwitchAwayAllowed = 1;
  fn_vReadVolumesFromIni();
  // The car sound names: the roster's car models.
  const char *a_szCarNames[NB_MAX_ROSTER_DRIVERS];
  int32_t lNbCarNames = 0;
  for (int32_t d = 0; d < g_lNbRosterDrivers && d < NB_MAX_ROSTER_DRIVERS; ++d)
    a_szCarNames[lNbCarNames++] = g_a_stRosterDrivers[d].szCarModel;
  fn_vScanCarSoundNames(a_szCarNames, lNbCarNames);
  fn_vSetDetailDefaults("Detail1.Det");
  fn_vInitEventTypes();
  HAB_fn_vInitHud();
  fn_vClearLowKeyStates();
  g_ucRaceLoadSkip = 0;
  COCK_fn_vReadCockpitBank();
  fn_vLoadWeatherTable();
}

long fn_vGameThreadMain(long, char **) {
  const char *szLog = std::getenv("ZARN_GAME_LOG");
  g_p_xGameTrace = szLog && *szLog ? std::fopen(szLog, "w") : nullptr;
  g_szGameTracePath = szLog && *szLog ? szLog : "";
  if (szLog && *szLog && !g_p_xGameTrace) PLT_fn_vReportWriteFailure(szLog, errno);
  fn_vGameLog("started");
  fn_vReadCameraTuning();
  g_bTrueColourTextures = 1;
  fn_vSetDefaultPlayerControls();
  g_bSwitchAwayAllowed = 1;
  fn_vPlayIntro();
  fn_vInitMemoryBlocks();
  fn_vInitGameOnce();
  if (!g_a_stMemoryBlocks[C_ucGameBlockRace].p_ucBegin) fn_vCreateGameBlock(C_ucGameBlockRace);
  MEM_fn_vSelectBlock(C_ucGameBlockRace, &g_a_stMemoryBlocks[C_ucGameBlockRace]);
  // Mend: a race repeats from its seed: the setting ZARN_RACE_SEED gives it (checked at
  // start-up), a run on the virtual clock of a headless input script takes 1; otherwise a new
  // seed each run from the clock. A scripted run was not the same twice.
  const char *szSeed = std::getenv("ZARN_RACE_SEED");
  if (szSeed && *szSeed) g_ulRaceSeed = static_cast<uint32_t>(std::strtoul(szSeed, nullptr, 10));
  else g_ulRaceSeed = PLT_fn_bVirtualClockEnabled() ? 1u : PLT_fn_ulGetMilliseconds();
  fn_vMainGameLoop();
  // The last race's hash, to compare runs.
  if (g_lNbRaceHumans + g_lNbRaceComputers > 0) {
    char szLine[40];
    std::snprintf(szLine, sizeof szLine, "race hash %016llx", static_cast<unsigned long long>(fn_ullRaceStateHash()));
    fn_vGameLog(szLine);
  }
  fn_vPlayEnding();
  fn_vGameLog("ended");
  if (g_p_xGameTrace) std::fclose(g_p_xGameTrace);
  g_p_xGameTrace = nullptr;
  return 0;
}
