// race: runs whole races headless on an installation, as fast as the machine allows,
// through the game's own state machine (menus stand-in, launch, race frames, end
// phase, results), with a fixed seed and a virtual clock of 60 frames a second.
// Prints the classification, the best laps and a hash of the final state.
//
//   race <installation> [--seed N] [--computers N] [--laps N] [--human] [--keys FILE]
//        [--max-seconds S] [--frames]
//
// --human puts one human player on the grid, driven by a key script: lines
// "<race seconds> <scan code> down|up" (FILE), or by default the accelerate key held
// from the start. The script runs from the release at the start lights, as a driver waits
// for them. After --max-seconds of race time (default 150 per lap) a human who
// has not finished is handed to the computer driver, and once he has finished he leaves the
// ending screen with Escape, so that every race ends.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/input.h"
#include "core/maths.h"
#include "core/mmg.h"
#include "core/settings.h"
#include "core/shell.h"
#include "core/shell_util.h"
#include "menus/menus_pending.h"
#include "platform/board.h"
#include "platform/plat_clock.h"
#include "platform/plat_input.h"
#include "platform/plat_profile.h"
#include "race/competitor.h"
#include "race/game_state.h"
#include "race/game_thread.h"
#include "race/race_end.h"
#include "race/race_pending.h"
#include "race/race_state.h"
#include "race/roster.h"
#include "render/machines/pc/voodoo/glide_device.h"
#include "sim/car.h"
#include "sim/control.h"
#include "tools/race/race_report.h"

namespace {

struct stKeyEvent {
  tdrReal rTime;
  uint8_t ucKey;
  bool bDown;
};

struct stRaceOptions {
  std::string szInstall;
  uint32_t ulSeed = 1;
  long lComputers = 21;
  long lLaps = 3;
  bool bHuman = false;
  std::string szKeys;
  double dMaxSeconds = 0;
  bool bFrames = false;
};

bool fn_bParse(int argc, char **argv, stRaceOptions *p_stO) {
  if (argc < 2 || argv[1][0] == '-') return false;
  // The game runs inside the installation, so its folder must not depend on where we started.
  std::error_code xError;
  p_stO->szInstall = std::filesystem::absolute(argv[1], xError).lexically_normal().string();
  if (xError) p_stO->szInstall = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string s = argv[i];
    const bool bValue = i + 1 < argc;
    if (s == "--seed" && bValue) p_stO->ulSeed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 0));
    else if (s == "--computers" && bValue) p_stO->lComputers = std::strtol(argv[++i], nullptr, 10);
    else if (s == "--laps" && bValue) p_stO->lLaps = std::strtol(argv[++i], nullptr, 10);
    else if (s == "--keys" && bValue) p_stO->szKeys = argv[++i], p_stO->bHuman = true;
    else if (s == "--max-seconds" && bValue) p_stO->dMaxSeconds = std::strtod(argv[++i], nullptr);
    else if (s == "--human") p_stO->bHuman = true;
    else if (s == "--frames") p_stO->bFrames = true;
    else return false;
  }
  return true;
}

bool fn_bReadKeys(const std::string &szFile, std::vector<stKeyEvent> *p_a_stKeys) {
  FILE *p_xFile = std::fopen(szFile.c_str(), "r");
  if (!p_xFile) return false;
  double dTime = 0;
  unsigned uKey = 0;
  char szWhat[16];
  while (std::fscanf(p_xFile, "%lf %i %15s", &dTime, &uKey, szWhat) == 3)
    if (uKey < 256)
      p_a_stKeys->push_back({fn_rFromFloat(dTime), static_cast<uint8_t>(uKey), std::strcmp(szWhat, "down") == 0});
  std::fclose(p_xFile);
  return true;
}

} // namespace

int main(int argc, char **argv) {
  stRaceOptions stO;
  if (!fn_bParse(argc, argv, &stO)) {
    std::fprintf(stderr, "usage: race <installation> [--seed N] [--computers N] [--laps N] [--human] [--keys FILE]\n"
                         "            [--max-seconds S] [--frames]\n");
    return 2;
  }
  std::vector<stKeyEvent> a_stKeys;
  if (!stO.szKeys.empty() && !fn_bReadKeys(stO.szKeys, &a_stKeys)) {
    std::fprintf(stderr, "race: cannot read the key script %s\n", stO.szKeys.c_str());
    return 2;
  }
  setenv("ZARN_CONFIG_DIR", (stO.szInstall + "/config").c_str(), 1);
  setenv("ZARN_BACKEND", "headless", 1);
  std::error_code xError;
  std::filesystem::current_path(stO.szInstall, xError);
  if (xError) {
    std::fprintf(stderr, "race: no installation at %s\n", stO.szInstall.c_str());
    return 2;
  }
  RAC_fn_vStartGame(stO.bFrames);
  // The menus' race settings, as the menus would store them.
  char szNumber[24];
  std::snprintf(szNumber, sizeof szNumber, "%ld", stO.lComputers);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBCONC", szNumber, g_szIniFile);
  std::snprintf(szNumber, sizeof szNumber, "%ld", stO.lLaps);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBTOURS", szNumber, g_szIniFile);
  g_ulRaceSeed = stO.ulSeed;
  g_lPendingMenuHumans = stO.bHuman ? 1 : 0;
  if (stO.bHuman && a_stKeys.empty()) a_stKeys.push_back({0, g_a_ucControlKeys[0], true});
  const tdrReal rMax = fn_rFromFloat(stO.dMaxSeconds > 0 ? stO.dMaxSeconds : 150.0 * static_cast<double>(stO.lLaps));
  size_t ulNextKey = 0;
  uint64_t ullFrames = 0;
  bool bHandedOver = false;
  fn_vStartGameLoop();
  while (g_ucGameState != C_ucStateQuit) {
    if (g_ucGameState == C_ucStateRaceFrame) {
      // A key reaches the keyboard device (the players' controls) and the key table (race keys).
      const bool bReleased = g_lRaceStartState == 0;
      for (; bReleased && ulNextKey < a_stKeys.size() && a_stKeys[ulNextKey].rTime <= g_rRaceTime; ++ulNextKey) {
        g_a_ucKeyState[a_stKeys[ulNextKey].ucKey] = a_stKeys[ulNextKey].bDown ? 0x80 : 0;
        PLT_fn_vQueueKeyEvent(a_stKeys[ulNextKey].ucKey, a_stKeys[ulNextKey].bDown);
      }
      if (!bHandedOver && bReleased && g_rRaceTime > rMax) {
        bHandedOver = true;
        for (int32_t i = 0; i < g_lNbRaceHumans; ++i)
          if (!fn_bCompetitorFinished(i))
            std::printf("human %d handed to the computer at %.1f s\n", static_cast<int>(i), fn_dFromReal(g_rRaceTime));
      }
      if (bHandedOver) RAC_fn_lKeepHumansWithComputer();
      // One frame of the virtual clock: 60 a second.
      PLT_fn_vAdvanceVirtualClock((ullFrames % 3) == 0 ? 16 : 17);
      ++ullFrames;
    }
    // Once the race is over for the player, he leaves the ending screen.
    RAC_fn_vEscapeOnceRaceIsOver();
    fn_vGameStatePass();
  }
  RAC_fn_vPrintReport(stdout, ullFrames);
  return 0;
}
