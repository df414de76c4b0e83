// The game started without its window for headless races (the race program, the
// tests and the benchmark), and the report of a race: classification, best laps and a
// hash of the final state.
#pragma once
#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "core/input.h"
#include "core/maths.h"
#include "core/mmg.h"
#include "core/settings.h"
#include "core/shell.h"
#include "platform/board.h"
#include "platform/plat_clock.h"
#include "race/competitor.h"
#include "race/game_state.h"
#include "race/game_thread.h"
#include "race/race_end.h"
#include "race/race_pending.h"
#include "race/classification.h"
#include "race/race_state.h"
#include "race/roster.h"
#include "render/machines/pc/voodoo/glide_device.h"
#include "render/tex_memory.h"
#include "snd/src/snd_drivers.h"
#include "snd/src/snd_event.h"
#include "sim/car.h"
#include "sim/control.h"

// The start-up of the shell and the game thread's one-time initialisation, without
// the window: settings from the installation in the current folder, the board, the
// memory blocks, dictionaries, roster and event types. The clock is virtual.
inline void RAC_fn_vStartGame(bool bDraw) {
  static bool s_bStarted = false;
  PLT_fn_vEnableVirtualClock(true);
  g_bDrawRaceFrames = bDraw ? 1 : 0;
  // No window: the game runs as if its window had the focus.
  g_bWindowActive = 1;
  // Texture memory as the one-time initialisation left it: a game started again in the
  // same process (the tests) begins there, not after the last game's race.
  static stTextureMark s_stStartTextures;
  if (s_bStarted) {
    g_stTextureMark = s_stStartTextures;
    fn_vReleaseTextureMemory();
    // The installation is the current folder's, and a sound shut down by the last game
    // starts again with the configuration found there.
    char szCommandLine[2] = "";
    fn_vReadStartupSettings(szCommandLine);
    if (!g_bSndEngineUp) {
      // The engine binds its driver once per process: the next start binds the driver it loads.
      SND_fn_vResetDriverBindings();
      SND_fn_vRaceSoundEvent(C_lSoundStartEngine);
    }
    return;
  }
  s_bStarted = true;
  MEM_fn_vInitModule();
  fn_vInitMathTables();
  char szCommandLine[2] = "";
  fn_vReadStartupSettings(szCommandLine);
  BRD_fn_vSetBoardAbsent(false);
  BRD_fn_vSetWindowOpenFails(false);
  grGlideInit();
  g_bGlideFirstOpen = 1;
  fn_vOpenDefaultGlideWindow();
  // The shell finds the keyboard layout before the game thread starts; the player's
  // controls take their keys from it.
  fn_vDetectKeyboardLayout();
  fn_vSetDefaultPlayerControls();
  fn_vInitMemoryBlocks();
  fn_vInitGameOnce();
  if (!g_a_stMemoryBlocks[C_ucGameBlockRace].p_ucBegin)
    MEM_fn_vCreateBlock(&g_a_stMemoryBlocks[C_ucGameBlockRace], C_a_ulGameBlockSize[C_ucGameBlockRace]);
  MEM_fn_vSelectBlock(C_ucGameBlockRace, &g_a_stMemoryBlocks[C_ucGameBlockRace]);
  fn_vMarkTextureMemory();
  s_stStartTextures = g_stTextureMark;
}

// The player's Escape on the ending screen: held while the race is over for the players
// (a race with players goes on until they leave it), released outside the race.
inline void RAC_fn_vEscapeOnceRaceIsOver() {
  constexpr uint8_t C_ucKeyEscape = 1;
  const bool bOver = g_ucGameState == C_ucStateRaceFrame && g_lNbRaceHumans > 0 && fn_bRaceEndReached();
  g_a_ucKeyState[C_ucKeyEscape] = bOver ? 0x80 : 0;
}

// FNV-1a over the simulated values of every race car (no pointers) and the clock: the
// game's race hash.
inline uint64_t RAC_fn_ullRaceHash() { return fn_ullRaceStateHash(); }

inline const char *RAC_fn_szStatus(int32_t lComp) {
  if (fn_bCompetitorFinished(lComp)) return "finished";
  const stCompetitor &c = g_a_stCompetitor[lComp];
  // A breakdown also retires the car: the failure level says why before the retired flag does.
  if (c.lFailureLevel >= 3) return "retired: breakdown or damage put it out of the race";
  if (c.aucFlags[1] & 1) return "retired: withdrawn by its driver";
  return "not classified: still running at the time limit";
}

// Hands every player's car that has not finished to the computer driver; the number handed.
// Mend: called every frame once the cars are handed over: the pit exit gives a car the
// computer drove through the lane back to its player, and a car handed over for good stood
// against a wall with the key script's pedal held until its tank ran dry, the race waiting.
inline int32_t RAC_fn_lKeepHumansWithComputer() {
  int32_t lHanded = 0;
  for (int32_t i = 0; i < g_lNbRaceHumans && i < C_lNbMaxCompetitors; ++i)
    if (fn_bIsHumanCar(&g_a_stCompetitor[i]) && !fn_bCompetitorFinished(i)) {
      fn_vHandPlayerCarToComputer(&g_a_stCompetitor[i]);
      ++lHanded;
    }
  return lHanded;
}

// Mend: the players' cars are the first of the field, whoever drives them now: a finishing
// player's car is handed to the computer driver, and it was reported as a computer's.
inline const char *RAC_fn_szKind(int32_t lComp) { return lComp >= 0 && lComp < g_lNbRaceHumans ? "human" : "computer"; }

inline void RAC_fn_vPrintReport(FILE *p_xOut, uint64_t ullFrames) {
  std::fprintf(p_xOut, "race: %d cars, %d laps, %" PRIu64 " frames, race time %.3f s\n",
               static_cast<int>(g_lNbRaceHumans + g_lNbRaceComputers), static_cast<int>(g_lRaceLaps), ullFrames,
               fn_dFromReal(g_rRaceTime));
  std::fprintf(p_xOut, "pos car driver          kind      laps   time      best lap  status\n");
  for (int32_t r = 0; r < g_lNbRaceResults; ++r) {
    const int32_t i = g_a_lRaceResult[r];
    const stCompetitor &c = g_a_stCompetitor[i];
    const char *szModel = c.p_stRosterDriver ? c.p_stRosterDriver->szCarModel : "?";
    std::fprintf(p_xOut, "%3d %3d %-15s %-9s %4d %9.3f %9.3f  %s\n", static_cast<int>(r + 1), static_cast<int>(i),
                 szModel, RAC_fn_szKind(i), static_cast<int>(fn_lLapsCompleted(i)), fn_dFromReal(fn_rFinishTime(i)),
                 fn_dFromReal(fn_rBestLapTime(i)), RAC_fn_szStatus(i));
  }
  int32_t lBest = -1;
  for (int32_t r = 0; r < g_lNbRaceResults; ++r) {
    const int32_t i = g_a_lRaceResult[r];
    if (fn_rBestLapTime(i) > 0 && (lBest < 0 || fn_rBestLapTime(i) < fn_rBestLapTime(lBest))) lBest = i;
  }
  if (lBest >= 0)
    std::fprintf(p_xOut, "best lap: car %d %.3f s\n", static_cast<int>(lBest), fn_dFromReal(fn_rBestLapTime(lBest)));
  std::fprintf(p_xOut, "hash %016" PRIx64 "\n", RAC_fn_ullRaceHash());
}
