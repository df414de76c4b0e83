// race: runs whole races headless on an installation, as fast as the machine allows,
// through the game's own state machine (menus stand-in, launch, race frames, end
// phase, results), with a fixed seed and a virtual clock of 60 frames a second.
// Prints the classification, the best laps and a hash of the final state. It runs without
// sound (no sound driver is loaded).
//
//   race <installation> [--seed N] [--computers N] [--laps N] [--human] [--keys FILE]
//        [--max-seconds S] [--frames] [--time] [--record NAME | --play NAME --at S[,S...]]
//
// --human puts one human player on the grid, driven by a key script: lines
// "<race seconds> <scan code> down|up" (FILE), or by default the accelerate key held
// from the start. The script runs from the release at the start lights, as a driver waits
// for them. After --max-seconds of race time (default 150 per lap) a human who
// has not finished is handed to the computer driver, and once he has finished he leaves the
// ending screen with Escape, so that every race ends.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <string>
#include <vector>

#include "core/input.h"
#include "core/maths.h"
#include "core/mmg.h"
#include "core/settings.h"
#include "core/shell.h"
#include "core/shell_util.h"
#include "race/race_choice.h"
#include "platform/board.h"
#include "platform/plat_clock.h"
#include "platform/plat_input.h"
#include "platform/plat_path.h"
#include "platform/plat_version.h"
#include "platform/plat_profile.h"
#include "race/competitor.h"
#include "replay/recorder/seq_file.h"
#include "replay/replay_control.h"
#include "replay/seq_game.h"
#include "sim/car.h"
#include "race/game_state.h"
#include "race/game_thread.h"
#include "race/race_end.h"
#include "race/race_pending.h"
#include "race/race_state.h"
#include "race/roster.h"
#include "render/machines/pc/voodoo/glide_device.h"
#include "sim/car.h"
#include "sim/control.h"
#include "snd/src/snd_drivers.h"
#include "tools/race/race_report.h"

namespace {

struct stKeyEvent {
  tdrReal rTime;
  uint8_t ucKey;
  bool bDown;
};

// Seconds of a clock (CLOCK_MONOTONIC, CLOCK_PROCESS_CPUTIME_ID).
double fn_dClockSeconds(clockid_t xClock) {
  timespec st{};
  clock_gettime(xClock, &st);
  return static_cast<double>(st.tv_sec) + static_cast<double>(st.tv_nsec) * 1e-9;
}

struct stRaceToolOptions {
  std::string szInstall;
  uint32_t ulSeed = 1;
  long lComputers = 21;
  long lLaps = 3;
  bool bHuman = false;
  std::string szKeys;
  double dMaxSeconds = 0;
  bool bFrames = false;
  bool bTime = false;
  std::string szComputers; // as given ("" when not)
  std::string szRecord;    // a sequence to record every race frame into
  std::string szPlay;      // a sequence to play back at the --at times
  std::vector<double> a_dAt;
};

constexpr const char *C_szUsage =
    "usage: race INSTALLATION [--seed N] [--computers N] [--laps N] [--human] [--keys FILE]\n"
    "            [--max-seconds S] [--frames] [--time] [--record NAME | --play NAME --at S[,S...]]\n"
    "Runs whole races headless on an installation written by sampledata, as fast as the machine\n"
    "allows, with a fixed seed and a virtual clock of 60 frames a second, and prints the\n"
    "classification, the best lap and a hash of the final state. It runs without sound.\n"
    "  --seed N         the race's seed, 0 to 4294967295 (default 1)\n"
    "  --computers N    computer drivers, from 1 (0 with --human) to the installation's roster of\n"
    "                   drivers less the human (the sample's: 22, 21 with --human); default 21\n"
    "  --laps N         laps, 1 to 90 (default 3)\n"
    "  --human          a player on the grid, driven by the accelerate key held or by --keys\n"
    "  --keys FILE      the player's keys: lines \"<race seconds> <scan code> down|up\" (implies --human)\n"
    "  --max-seconds S  race seconds, more than 0, after which the computer drives the player's car\n"
    "                   home (default 150 per lap)\n"
    "  --frames         draw every race frame (slower)\n"
    "  --time           print the wall and processor time of the race's frames, from the first\n"
    "                   frame after the start lights' first to the end (loading and the ring's\n"
    "                   files left out), on standard error\n"
    "  --record NAME    record every race frame of every car into the sequence NAME (\"NAME.seq\" in\n"
    "                   the installation's sequence folder)\n"
    "  --play NAME      load the race, read the sequence NAME back into the cars at each --at time\n"
    "                   and print every car's position and orientation, without racing\n"
    "  --at S[,S...]    race seconds to play back (the first keyframe at or after each)\n"
    "  -h, --help       this text\n"
    "  --version        the version and the kind of build\n"
    "Exit status: 0 after the race, 1 when the installation is missing or damaged (a line names\n"
    "the file), 2 for a wrong switch or value.\n";

constexpr long C_lMaxLaps = 90; // the classification times this many laps

// A whole number in [llMin, llMax], decimal or 0x hexadecimal (nothing else on the line).
bool fn_bWholeNumber(const char *sz, long long llMin, long long llMax, long long *p_ll) {
  if (!*sz || std::isspace(static_cast<unsigned char>(*sz))) return false;
  char *p_cEnd = nullptr;
  errno = 0;
  const long long ll = std::strtoll(sz, &p_cEnd, 0);
  if (errno || *p_cEnd || ll < llMin || ll > llMax) return false;
  *p_ll = ll;
  return true;
}

// The exit status to leave with (0 after --help), or -1 to race. A wrong switch or value
// gets one line naming it and its range.
int fn_iParse(int argc, char **argv, stRaceToolOptions *p_stO) {
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::fputs(C_szUsage, stdout);
      return 0;
    }
    if (!std::strcmp(argv[i], "--version")) {
      PLT_fn_vPrintVersion("race");
      return 0;
    }
  }
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "race: give the installation folder first (race INSTALLATION [switches]); see race --help\n");
    return 2;
  }
  // The game runs inside the installation, so its folder must not depend on where we started.
  std::error_code xError;
  p_stO->szInstall = std::filesystem::absolute(argv[1], xError).lexically_normal().string();
  if (xError) p_stO->szInstall = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string s = argv[i];
    const bool bTakesValue = s == "--seed" || s == "--computers" || s == "--laps" || s == "--keys" ||
                             s == "--max-seconds" || s == "--record" || s == "--play" || s == "--at";
    if (bTakesValue && i + 1 >= argc) {
      std::fprintf(stderr, "race: %s needs a value; see race --help\n", s.c_str());
      return 2;
    }
    long long ll = 0;
    if (s == "--seed") {
      if (!fn_bWholeNumber(argv[++i], 0, UINT32_MAX, &ll)) {
        std::fprintf(stderr, "race: --seed takes a whole number from 0 to 4294967295, not \"%s\"\n", argv[i]);
        return 2;
      }
      p_stO->ulSeed = static_cast<uint32_t>(ll);
    } else if (s == "--computers") {
      // The range depends on --human and on the installation's roster: checked once it is read.
      if (!fn_bWholeNumber(argv[++i], 0, C_lNbMaxCompetitors, &ll)) ll = -1;
      p_stO->lComputers = static_cast<long>(ll);
      p_stO->szComputers = argv[i];
    } else if (s == "--laps") {
      if (!fn_bWholeNumber(argv[++i], 1, C_lMaxLaps, &ll)) {
        std::fprintf(stderr, "race: --laps takes a whole number from 1 to %ld, not \"%s\"\n", C_lMaxLaps, argv[i]);
        return 2;
      }
      p_stO->lLaps = static_cast<long>(ll);
    } else if (s == "--keys") {
      p_stO->szKeys = argv[++i];
      p_stO->bHuman = true;
    } else if (s == "--max-seconds") {
      char *p_cEnd = nullptr;
      p_stO->dMaxSeconds = std::strtod(argv[++i], &p_cEnd);
      if (p_cEnd == argv[i] || *p_cEnd || !(p_stO->dMaxSeconds > 0) || !std::isfinite(p_stO->dMaxSeconds)) {
        std::fprintf(stderr, "race: --max-seconds takes a number of seconds above 0, not \"%s\"\n", argv[i]);
        return 2;
      }
    } else if (s == "--record" || s == "--play") {
      (s == "--record" ? p_stO->szRecord : p_stO->szPlay) = argv[++i];
    } else if (s == "--at") {
      for (const char *p = argv[++i]; *p;) {
        char *p_cEnd = nullptr;
        const double d = std::strtod(p, &p_cEnd);
        if (p_cEnd == p || !(d >= 0) || d > 30000 || (*p_cEnd && *p_cEnd != ',')) {
          std::fprintf(stderr, "race: --at takes race seconds separated by commas, not \"%s\"\n", argv[i]);
          return 2;
        }
        p_stO->a_dAt.push_back(d);
        p = *p_cEnd ? p_cEnd + 1 : p_cEnd;
      }
    } else if (s == "--human") {
      p_stO->bHuman = true;
    } else if (s == "--frames") {
      p_stO->bFrames = true;
    } else if (s == "--time") {
      p_stO->bTime = true;
    } else {
      std::fprintf(stderr, "race: unknown switch \"%s\"; see race --help\n", argv[i]);
      return 2;
    }
  }
  if (!p_stO->szPlay.empty() && (p_stO->a_dAt.empty() || !p_stO->szRecord.empty())) {
    std::fprintf(stderr, "race: --play needs --at and goes without --record; see race --help\n");
    return 2;
  }
  return -1;
}

// The recording of --record: the replay list of the race's cars, written every race frame.
struct stRecording {
  bool bOpen = false;
  stSeqSequence stSeq;
};

bool fn_bStartRecording(const std::string &szName, stRecording *p_st) {
  stGameChannelList stList = {};
  if (REPLAY_fn_lBuildChannelList(&stList) < 0) return false;
  const bool bMade = SEQ_fn_lCreateSequence(&stList, -1, 0, 0, g_lSeqFileDriver, szName.c_str()) == 0;
  SEQ_fn_lFreeGameList(&stList);
  SEQ_fn_lClearSequence(&p_st->stSeq);
  if (!bMade || SEQ_fn_lOpenGameSequence(&p_st->stSeq, g_lSeqFileDriver, szName.c_str()) != 0) return false;
  if (SEQ_fn_lBeginWriting(&p_st->stSeq, g_p_stReplayLive) < 0) {
    SEQ_fn_lCloseGameSequence(&p_st->stSeq);
    return false;
  }
  p_st->bOpen = true;
  return true;
}

// Prints every car of the race as the sequence has it at each time; false when it cannot be read.
bool fn_bPlayBack(const std::string &szName, const std::vector<double> &a_dAt) {
  stSeqSequence stSeq;
  SEQ_fn_lClearSequence(&stSeq);
  if (SEQ_fn_lOpenGameSequence(&stSeq, g_lSeqFileDriver, szName.c_str()) != 0) return false;
  if (SEQ_fn_lBeginReading(&stSeq, g_p_stReplayLive) < 0) {
    SEQ_fn_lCloseGameSequence(&stSeq);
    return false;
  }
  for (const double dAt : a_dAt) {
    const tdrReal rAt = fn_rFromFloat(dAt);
    int32_t lFrame = 0, lTime = 0;
    for (; lFrame < stSeq.lNbFrames && SEQ_fn_lSeekGameFrame(&stSeq, lFrame) >= 0; ++lFrame) {
      std::memcpy(&lTime, SEQ_fn_p_ucGetChannelKeyframe(&stSeq, 0), 4);
      if (lTime >= rAt) break;
    }
    if (lFrame >= stSeq.lNbFrames) {
      std::printf("at %.2f s: after the last keyframe\n", dAt);
      continue;
    }
    SEQ_fn_lReadFrame(&stSeq);
    std::printf("at %.2f s: keyframe %d of %.2f s\n", dAt, static_cast<int>(lFrame), fn_dFromReal(lTime));
    for (int32_t i = 0; i < g_lNbCompetitors; ++i) {
      const stMeca &m = g_ax_stCars[i].stMeca_;
      std::printf("  car %2d position %.4f %.4f %.4f forward %.4f %.4f %.4f\n", static_cast<int>(i),
                  fn_dFromReal(m.stPosition.x), fn_dFromReal(m.stPosition.y), fn_dFromReal(m.stPosition.z),
                  fn_dFromReal(m.stOrientation.a_stRow[0].x), fn_dFromReal(m.stOrientation.a_stRow[0].y),
                  fn_dFromReal(m.stOrientation.a_stRow[0].z));
    }
  }
  SEQ_fn_lCloseGameSequence(&stSeq);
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

// The installation's ini file as it was before the race's settings went into it.
std::string g_szIniKept;
std::vector<unsigned char> g_a_ucIniKept;

void fn_vGiveIniBack() {
  // A file the race's settings never reached (a full disk) is left as it is.
  unsigned char *p_ucNow = nullptr;
  size_t ulNow = 0;
  if (PLT_fn_bReadWholeFile(g_szIniKept.c_str(), &p_ucNow, &ulNow)) {
    const bool bSame = std::vector<unsigned char>(p_ucNow, p_ucNow + ulNow) == g_a_ucIniKept;
    delete[] p_ucNow;
    if (bSame) return;
  }
  if (!PLT_fn_bWriteFileAtomic(g_szIniKept.c_str(), g_a_ucIniKept.data(), g_a_ucIniKept.size()))
    std::fprintf(stderr, "race: cannot put %s back as it was: %s\n", g_szIniKept.c_str(), std::strerror(errno));
}

void fn_vKeepIniAsItWas() {
  unsigned char *p_ucData = nullptr;
  size_t ulSize = 0;
  if (!PLT_fn_bReadWholeFile(g_szIniFile, &p_ucData, &ulSize)) return;
  g_szIniKept = g_szIniFile;
  g_a_ucIniKept.assign(p_ucData, p_ucData + ulSize);
  delete[] p_ucData;
  std::atexit(fn_vGiveIniBack);
}

} // namespace

int main(int argc, char **argv) {
  stRaceToolOptions stO;
  if (const int iExit = fn_iParse(argc, argv, &stO); iExit >= 0) return iExit;
  std::vector<stKeyEvent> a_stKeys;
  if (!stO.szKeys.empty() && !fn_bReadKeys(stO.szKeys, &a_stKeys)) {
    std::fprintf(stderr, "race: --keys %s cannot be read: %s\n", stO.szKeys.c_str(), std::strerror(errno));
    return 2;
  }
  setenv("ZARN_CONFIG_DIR", (stO.szInstall + "/config").c_str(), 1);
  setenv("ZARN_BACKEND", "headless", 1);
  std::error_code xError;
  std::filesystem::current_path(stO.szInstall, xError);
  if (xError) {
    // Mend: a missing installation is a failed start (status 1) naming what was looked for.
    std::fprintf(stderr, "race: no installation at %s (%s); write one with \"sampledata %s\"\n", stO.szInstall.c_str(),
                 xError.message().c_str(), stO.szInstall.c_str());
    return 1;
  }
  // Mend: the game's own advice names ZARN_CONFIG_DIR, which this tool sets itself: its
  // installation holds the ini file in config/.
  const std::string szIni = stO.szInstall + "/config/Orvane/Orvan.ini";
  if (!std::filesystem::is_regular_file(szIni, xError)) {
    std::fprintf(stderr, "race: no installation in %s: %s does not exist; write one with \"sampledata %s\"\n",
                 stO.szInstall.c_str(), szIni.c_str(), stO.szInstall.c_str());
    return 1;
  }
  char szCommandLine[2] = "";
  fn_vReadStartupSettings(szCommandLine);
  if (char szError[1024]; !fn_bCheckInstallation(szError, sizeof szError)) {
    std::fprintf(stderr, "race: %s\n", szError);
    return 1;
  }
  if (char szError[512]; !fn_bCheckPlayerSettings(stO.bHuman ? 1 : 0, szError, sizeof szError)) {
    std::fprintf(stderr, "race: %s\n", szError);
    return 2;
  }
  // The race runs on a virtual clock far faster than the audio output, which plays at the
  // wall clock's pace: a voice started in the race would play on for a hundred race seconds,
  // the voice table would fill up and every further sound fail. Nobody hears these races, so
  // the sound engine runs without drivers: no voice, no output.
  g_bSoundOn = g_bMpegOn = g_bCdOn = g_bWavOn = 0;
  RAC_fn_vStartGame(stO.bFrames);
  // Mend: a race needs a car, and the grid holds the roster's drivers at most: a count out of
  // range is refused, never replaced (0 cars would race for ever).
  const long lHumans = stO.bHuman ? 1 : 0;
  const long lMax = std::min<long>(g_lNbRosterDrivers, C_lNbMaxCompetitors) - lHumans, lMin = 1 - lHumans;
  if (!stO.szComputers.empty() && (stO.lComputers < lMin || stO.lComputers > lMax)) {
    std::fprintf(
        stderr, "race: --computers takes a whole number from %ld to %ld%s (the roster has %d drivers), not \"%s\"\n",
        lMin, lMax, stO.bHuman ? " with --human" : "", static_cast<int>(g_lNbRosterDrivers), stO.szComputers.c_str());
    return 2;
  }
  stO.lComputers = std::clamp(stO.lComputers, lMin, lMax);
  // The menus' race settings, as the menus would store them: the ini file carries them to the
  // game while the race runs, and is given back as it was when the program ends, whatever ends it.
  fn_vKeepIniAsItWas();
  // Both in one rewrite of the file: each rewrite waits for the disk.
  char szComputers[24], szLaps[24];
  std::snprintf(szComputers, sizeof szComputers, "%ld", stO.lComputers);
  std::snprintf(szLaps, sizeof szLaps, "%ld", stO.lLaps);
  const char *const a_szKeys[] = {"Z9TMP_NBCONC", "Z9TMP_NBTOURS"};
  const char *const a_szValues[] = {szComputers, szLaps};
  // A file that cannot be written (said in one line) cannot carry the race asked for.
  if (!PLT_fn_bWriteProfileStrings("Z9", a_szKeys, a_szValues, 2, g_szIniFile)) return 1;
  g_ulRaceSeed = stO.ulSeed;
  fn_vRaceWithoutMenus(1, stO.bHuman ? 1 : 0);
  if (stO.bHuman && a_stKeys.empty()) a_stKeys.push_back({0, g_a_ucControlKeys[0], true});
  const tdrReal rMax = fn_rFromFloat(stO.dMaxSeconds > 0 ? stO.dMaxSeconds : 150.0 * static_cast<double>(stO.lLaps));
  size_t ulNextKey = 0;
  uint64_t ullFrames = 0;
  bool bHandedOver = false;
  fn_vStartGameLoop();
  stRecording stRec;
  // --time: the frames from the second race frame on (the first makes the replay ring's files).
  double dWallFrom = 0, dCpuFrom = 0;
  while (g_ucGameState != C_ucStateQuit) {
    if (stO.bTime && ullFrames == 1 && dWallFrom == 0) {
      dWallFrom = fn_dClockSeconds(CLOCK_MONOTONIC);
      dCpuFrom = fn_dClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
    }
    if (g_ucGameState == C_ucStateRaceFrame && !stO.szPlay.empty()) {
      if (!fn_bPlayBack(stO.szPlay, stO.a_dAt)) {
        std::fprintf(stderr, "race: the sequence %s cannot be read\n", stO.szPlay.c_str());
        return 1;
      }
      return 0;
    }
    if (g_ucGameState == C_ucStateRaceFrame && !stO.szRecord.empty()) {
      if (!stRec.bOpen && !fn_bStartRecording(stO.szRecord, &stRec)) {
        std::fprintf(stderr, "race: the sequence %s cannot be written\n", stO.szRecord.c_str());
        return 1;
      }
      SEQ_fn_lRecordFrame(&stRec.stSeq);
    }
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
  if (stO.bTime && ullFrames > 1 && dWallFrom > 0) {
    const double dWall = fn_dClockSeconds(CLOCK_MONOTONIC) - dWallFrom;
    const double dCpu = fn_dClockSeconds(CLOCK_PROCESS_CPUTIME_ID) - dCpuFrom;
    const double dFrames = static_cast<double>(ullFrames - 1);
    std::fprintf(stderr, "race: %" PRIu64 " frames timed, %.3f s wall, %.3f s processor, %.2f us wall a frame\n",
                 ullFrames - 1, dWall, dCpu, dWall * 1e6 / dFrames);
  }
  if (stRec.bOpen) SEQ_fn_lCloseGameSequence(&stRec.stSeq);
  RAC_fn_vPrintReport(stdout, ullFrames);
  return 0;
}
