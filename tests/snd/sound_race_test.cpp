// A headless race heard through each sound driver and the capture output: the recording
// is checked for the player's engine following its revs through the gears, a skid while
// the car slides, the crowd and the opening comment at the start.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/input.h"
#include "core/settings.h"
#include "core/shell.h"
#include "race/race_choice.h"
#include "overlay/start_sequence.h"
#include "platform/plat_clock.h"
#include "platform/plat_input.h"
#include "platform/plat_profile.h"
#include "race/competitor.h"
#include "race/game_state.h"
#include "race/game_thread.h"
#include "race/race_pending.h"
#include "race/race_state.h"
#include "sim/car.h"
#include "sim/control.h"
#include "snd/src/game_sound.h"
#include "snd/src/snd_drivers.h"
#include "tests/support/test_folder.h"
#include "tools/race/race_report.h"

namespace {

constexpr double C_dRate = 22050.0;
typedef std::complex<double> tdxC;

// In-place radix-2 transform (size a power of two).
void fn_vFft(std::vector<tdxC> &a_x, bool bInverse) {
  const size_t n = a_x.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t b = n >> 1;
    for (; j & b; b >>= 1) j ^= b;
    j ^= b;
    if (i < j) std::swap(a_x[i], a_x[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const double dAngle = 2 * M_PI / static_cast<double>(len) * (bInverse ? 1 : -1);
    const tdxC xStep(std::cos(dAngle), std::sin(dAngle));
    for (size_t i = 0; i < n; i += len) {
      tdxC w(1);
      for (size_t k = 0; k < len / 2; ++k, w *= xStep) {
        const tdxC u = a_x[i + k], v = a_x[i + k + len / 2] * w;
        a_x[i + k] = u + v;
        a_x[i + k + len / 2] = u - v;
      }
    }
  }
}

size_t fn_ulPow2(size_t n) {
  size_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

// The strongest frequency of a window between dLow and dHigh Hz (Hann window).
double fn_dPeak(const std::vector<double> &a_d, size_t ulFirst, size_t ulCount, double dLow, double dHigh) {
  const size_t n = fn_ulPow2(ulCount) * 2;
  std::vector<tdxC> a_x(n);
  for (size_t i = 0; i < ulCount && ulFirst + i < a_d.size(); ++i)
    a_x[i] = a_d[ulFirst + i] * (0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / ulCount));
  fn_vFft(a_x, false);
  size_t ulBest = 0;
  double dBest = -1;
  for (size_t k = 1; k < n / 2; ++k) {
    const double dHz = static_cast<double>(k) * C_dRate / static_cast<double>(n);
    if (dHz < dLow || dHz > dHigh) continue;
    if (std::abs(a_x[k]) > dBest) dBest = std::abs(a_x[k]), ulBest = k;
  }
  return static_cast<double>(ulBest) * C_dRate / static_cast<double>(n);
}

// The share of a window's energy between dLow and dHigh Hz.
double fn_dBandShare(const std::vector<double> &a_d, size_t ulFirst, size_t ulCount, double dLow, double dHigh) {
  const size_t n = fn_ulPow2(ulCount);
  std::vector<tdxC> a_x(n);
  for (size_t i = 0; i < ulCount && ulFirst + i < a_d.size(); ++i) a_x[i] = a_d[ulFirst + i];
  fn_vFft(a_x, false);
  double dBand = 0, dAll = 1e-9;
  for (size_t k = 1; k < n / 2; ++k) {
    const double dHz = static_cast<double>(k) * C_dRate / static_cast<double>(n), e = std::norm(a_x[k]);
    dAll += e;
    if (dHz >= dLow && dHz <= dHigh) dBand += e;
  }
  return dBand / dAll;
}

// The best normalised correlation of a known sound with the recording from ulFirst on
// (every lag that keeps the sound inside the stretch).
double fn_dFind(const std::vector<double> &a_dRec, size_t ulFirst, size_t ulCount,
                const std::vector<double> &a_dSound) {
  const size_t m = a_dSound.size();
  const size_t n = fn_ulPow2(ulCount + m);
  std::vector<tdxC> a_x(n), a_y(n);
  for (size_t i = 0; i < ulCount && ulFirst + i < a_dRec.size(); ++i) a_x[i] = a_dRec[ulFirst + i];
  for (size_t i = 0; i < m; ++i) a_y[i] = a_dSound[i];
  fn_vFft(a_x, false);
  fn_vFft(a_y, false);
  for (size_t i = 0; i < n; ++i) a_x[i] *= std::conj(a_y[i]);
  fn_vFft(a_x, true);
  double dSound = 0;
  for (double d : a_dSound) dSound += d * d;
  std::vector<double> a_dPrefix(ulCount + 1, 0);
  for (size_t i = 0; i < ulCount; ++i) {
    const double d = ulFirst + i < a_dRec.size() ? a_dRec[ulFirst + i] : 0;
    a_dPrefix[i + 1] = a_dPrefix[i] + d * d;
  }
  double dBest = 0;
  for (size_t lag = 0; lag + m <= ulCount; ++lag) {
    const double dRec = a_dPrefix[lag + m] - a_dPrefix[lag];
    if (dRec <= 0 || dSound <= 0) continue;
    dBest = std::max(dBest, a_x[lag].real() / static_cast<double>(n) / std::sqrt(dRec * dSound));
  }
  return dBest;
}

// Every sample of a 16-bit WAV's data chunk, the channels interleaved.
std::vector<int16_t> fn_a_wReadSamples(const std::string &szPath) {
  std::ifstream xIn(szPath, std::ios::binary);
  std::vector<uint8_t> a_uc((std::istreambuf_iterator<char>(xIn)), std::istreambuf_iterator<char>());
  std::vector<int16_t> a_w;
  for (size_t i = 44; i + 1 < a_uc.size(); i += 2) a_w.push_back(static_cast<int16_t>(a_uc[i] | a_uc[i + 1] << 8));
  return a_w;
}

// The left channel of a 16-bit stereo WAV.
std::vector<double> fn_a_dReadLeft(const std::string &szPath) {
  const std::vector<int16_t> a_w = fn_a_wReadSamples(szPath);
  std::vector<double> a_d;
  for (size_t i = 0; i + 1 < a_w.size(); i += 2) a_d.push_back(a_w[i]);
  return a_d;
}

// A sample of a loaded bank as it is mixed at full volume.
std::vector<double> fn_a_dSample(const stSoundEvent *p_stEvent) {
  std::vector<double> a_d;
  if (p_stEvent == nullptr || p_stEvent->p_stResource == nullptr) return a_d;
  const stSndSampleMem &st = p_stEvent->p_stResource->uRes.stSample;
  const int16_t *p_w = static_cast<const int16_t *>(st.p_vData);
  for (uint32_t i = 0; p_w != nullptr && i < st.ulEnd; ++i) a_d.push_back(p_w[i]);
  return a_d;
}

struct stFrame {
  double dWall;  // seconds since the game's start returned (the race's pace)
  double dRec;   // how far the recording had come at the frame (s)
  double dRatio; // the engine's pitch coefficient (revs >> 9)
  int32_t lGear;
  bool bSkidLoop;
};

// The race heard through each sound driver: the installation's own choice (mmsnd) and the
// sound card's. dDelay is how long a change of pitch takes to be heard: the wave driver
// mixes 25 blocks of 10 ms ahead of its device, the card's voices take a new rate at once.
struct stDriverCase {
  const char *szDriver;
  double dDelay;
};
void PrintTo(const stDriverCase &stCase, std::ostream *p_xOut) { *p_xOut << stCase.szDriver; }
class SoundRace : public ::testing::TestWithParam<stDriverCase> {};

// One race heard through a driver: the frames seen, when the lights released the car and
// when the race began in the recording, the sounds to look for and the recording itself.
struct stRaceRun {
  std::vector<stFrame> a_stFrames;
  double dRelease = -1, dRaceStartRec = -1;
  std::vector<double> a_dComment, a_dCrowd, a_dRec;
  bool bCardPlayed = false;
  std::string szWav;
};

// Drives the player's car alone on the sample circuit for dSeconds after the release: full
// throttle, from 10 s the wheel turned left for 3 s when bSlide (the car slides at the end
// of the straight), from dComputer s the computer drives the car on.
stRaceRun fn_stRunRace(const char *szDriver, double dSeconds, bool bSlide, double dComputer) {
  stRaceRun stRun;
  const std::string szFolder = TST_fn_szFreshFolder("sound_race_") + "/";
  const std::string szSample = szFolder + "sample";
  std::filesystem::create_directories(szSample);
  const std::string szTool = std::string(ZARN_BIN_DIR) + "/sampledata";
  EXPECT_EQ(std::system(("\"" + szTool + "\" \"" + szSample + "\" > /dev/null").c_str()), 0);
  std::ofstream(szSample + "/Qvx/dll/SND_Qvx.INI")
      << "[Options]\nSound_ON_OFF=ON\nSXD_DIST_SATUR=10.0\nSXD_DIST_FADE=90.0\n[DLL_Sxd]\nUnconditionnal=" << szDriver
      << "\n";
  const std::string szWav = szFolder + "race.wav";
  setenv("ZARN_AUDIO", "capture", 1);
  setenv("ZARN_AUDIO_CAPTURE", szWav.c_str(), 1);
  // The sound card's calls, made only when its driver plays.
  const std::string szCardCalls = szFolder + "card.txt";
  setenv("ZARN_CARD_RECORD", szCardCalls.c_str(), 1);
  const std::filesystem::path xHere = std::filesystem::current_path();
  setenv("ZARN_CONFIG_DIR", (szSample + "/config").c_str(), 1);
  std::filesystem::current_path(szSample);
  RAC_fn_vStartGame(false);
  // The output, and the recording with it, started during the game's start. Where the
  // recording stands at each frame is read from the recording itself (the capture writes
  // its header's sizes after every block): the wall clock since the start misses the time
  // the start took after the output opened, a tenth of a second give or take a few
  // hundredths with the machine's load, which where the revs climb fast in first gear
  // is a tenth of the pitch.
  const auto xStart = std::chrono::steady_clock::now();
  auto fn_dRecorded = [&szWav]() {
    std::error_code xError;
    const uintmax_t ulBytes = std::filesystem::file_size(szWav, xError);
    return xError || ulBytes < 44 ? 0.0 : static_cast<double>((ulBytes - 44) / 4) / C_dRate;
  };
  EXPECT_TRUE(g_bSndEngineUp) << "the game started its sound";
  EXPECT_NE(g_hModuleWav, nullptr) << "the driver was loaded";
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBCONC", "0", g_szIniFile);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBTOURS", "1", g_szIniFile);
  g_ulRaceSeed = 3;
  fn_vRaceWithoutMenus(1, 1);
  fn_vStartGameLoop();
  double dRaceStart = -1;
  uint64_t ullFrames = 0, ullReleaseFrame = 0;
  const uint8_t ucAccelerate = g_a_ucControlKeys[0], ucLeft = g_a_ucControlKeys[2];
  auto fn_vKey = [](uint8_t ucKey, bool bDown) {
    if ((g_a_ucKeyState[ucKey] != 0) == bDown) return;
    g_a_ucKeyState[ucKey] = bDown ? 0x80 : 0;
    PLT_fn_vQueueKeyEvent(ucKey, bDown);
  };
  while (g_ucGameState != C_ucStateQuit && ullFrames < 60 * 60) {
    if (g_ucGameState == C_ucStateRaceFrame) {
      const double dWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - xStart).count();
      const double dRec = fn_dRecorded();
      if (dRaceStart < 0) dRaceStart = dWall, stRun.dRaceStartRec = dRec;
      // The grid presentation is skipped with its key; the start lights then hold the car
      // until they go out.
      g_a_ucKeyState[g_a_ucLayoutKeys[eLayoutSlotM]] = g_stStartSequence.lPhase == 7 ? 0x80 : 0;
      if (stRun.dRelease < 0 && g_lRaceStartState == 0) stRun.dRelease = dWall, ullReleaseFrame = ullFrames;
      const double dDriven = stRun.dRelease < 0 ? -1 : static_cast<double>(ullFrames - ullReleaseFrame) / 60.0;
      fn_vKey(ucAccelerate, dDriven >= 0 && dDriven < dSeconds);
      fn_vKey(ucLeft, bSlide && dDriven >= 10 && dDriven < 13);
      if (dDriven >= dComputer && !g_a_stCompetitor[0].lComputerDrivesPlayer)
        fn_vHandPlayerCarToComputer(&g_a_stCompetitor[0]);
      const stMeca &m = g_a_stCompetitor[0].p_stCar->stMeca_;
      stRun.a_stFrames.push_back(
          {dWall, dRec, (m.rEngineSpeed >> 9) / 65536.0, m.ucGear, (m.ucMecaFlags & C_ucMecaSkidLoop) != 0});
      if (dDriven >= dSeconds) break;
      // The race's clock moves with the recording's: one frame every 1/60 s.
      PLT_fn_vAdvanceVirtualClock(ullFrames % 3 == 0 ? 16 : 17);
      ++ullFrames;
      std::this_thread::sleep_until(xStart + std::chrono::microseconds(static_cast<int64_t>(dRaceStart * 1e6) +
                                                                       static_cast<int64_t>(ullFrames) * 16667));
    }
    fn_vGameStatePass();
  }
  fn_vKey(ucAccelerate, false);
  fn_vKey(ucLeft, false);
  // The sounds to look for, from the loaded banks.
  stRun.a_dComment = fn_a_dSample(g_a_p_stComments[48]);
  stRun.a_dCrowd = fn_a_dSample(g_a_p_stEffects[31]);
  fn_vDesInitGameSound();
  std::filesystem::current_path(xHere);
  unsetenv("ZARN_AUDIO");
  unsetenv("ZARN_AUDIO_CAPTURE");
  unsetenv("ZARN_CARD_RECORD");
  stRun.bCardPlayed = std::filesystem::exists(szCardCalls) && std::filesystem::file_size(szCardCalls) > 0;
  stRun.a_dRec = fn_a_dReadLeft(szWav);
  stRun.szWav = szWav;
  return stRun;
}

TEST_P(SoundRace, TheRecordingFollowsTheRace) {
  const stRaceRun stRun = fn_stRunRace(GetParam().szDriver, 26, true, 13);
  const std::vector<stFrame> &a_stFrames = stRun.a_stFrames;
  const std::vector<double> &a_dRec = stRun.a_dRec, &a_dComment = stRun.a_dComment, &a_dCrowd = stRun.a_dCrowd;
  const double dRelease = stRun.dRelease, dRaceStartRec = stRun.dRaceStartRec;
  EXPECT_EQ(stRun.bCardPlayed, std::string(GetParam().szDriver) == "cardsnd")
      << "the sound card plays only through its own driver";
  ASSERT_GE(dRelease, 0) << "the start lights released the race";
  ASSERT_GT(a_stFrames.size(), 600u);
  ASSERT_FALSE(a_dComment.empty());
  ASSERT_FALSE(a_dCrowd.empty());
  // The recording read back holds what had been recorded by the last frame. It is laid
  // against the frames by where it stood at each (not by the wall clock: on a loaded machine
  // the output waits for the driver's late blocks and the recording falls behind the wall
  // clock); the windows below then need it to go on through the race.
  std::printf("recording %.2f s; at the last frame %.2f s recorded, %.2f s on the wall clock\n",
              static_cast<double>(a_dRec.size()) / C_dRate, a_stFrames.back().dRec, a_stFrames.back().dWall);
  ASSERT_GE(a_dRec.size(), static_cast<size_t>(C_dRate * a_stFrames.back().dRec));
  ASSERT_GT(a_stFrames.back().dRec, stRun.dRaceStartRec);

  // Engine: the strongest low frequency of each 0.2 s follows 110.25 Hz x the pitch
  // coefficient of the revs the driver's delay earlier. Where the pitch climbs, the
  // strongest frequency of a window is the one at its middle: the window is centred on
  // where the frame's revs are heard.
  const double dLatency = GetParam().dDelay;
  int32_t lWindows = 0, lClose = 0;
  // {expected, heard} of each stretch in one gear.
  std::vector<std::vector<std::pair<double, double>>> a_a_dHeardByGear;
  int32_t lLastGear = -1;
  for (size_t i = 0; i + 12 < a_stFrames.size(); i += 12) {
    const stFrame &st = a_stFrames[i];
    // Not while skidding, nor within 0.3 s of a gear change, nor below the notes' range.
    bool bSteady = !st.bSkidLoop && st.dWall >= dRelease && st.dRatio > 0.45;
    for (size_t k = i; k < i + 12 && k < a_stFrames.size(); ++k) bSteady &= a_stFrames[k].lGear == st.lGear;
    for (size_t k = i >= 18 ? i - 18 : 0; k < i; ++k) bSteady &= a_stFrames[k].lGear == st.lGear;
    if (!bSteady) continue;
    const double dHeardAt = st.dRec + dLatency - 0.1;
    if (dHeardAt < 0) continue;
    const size_t ulAt = static_cast<size_t>(dHeardAt * C_dRate);
    if (ulAt + 4410 > a_dRec.size()) break;
    const double dHz = fn_dPeak(a_dRec, ulAt, 4410, 40, 400), dExpected = 110.25 * st.dRatio;
    ++lWindows;
    lClose += std::fabs(dHz - dExpected) < 0.08 * dExpected;
    if (st.lGear != lLastGear) a_a_dHeardByGear.emplace_back();
    lLastGear = st.lGear;
    a_a_dHeardByGear.back().push_back({dExpected, dHz});
  }
  std::printf("engine windows %d, %d at the revs' pitch\n", lWindows, lClose);
  EXPECT_GT(lWindows, 40);
  EXPECT_GT(lClose, lWindows * 8 / 10) << lClose << " of " << lWindows << " windows at the revs' pitch";
  // Through the gears: in each stretch of one gear where the revs rise, the pitch rises.
  int32_t lRising = 0;
  for (const auto &a_st : a_a_dHeardByGear) {
    if (a_st.size() < 3 || a_st.back().first < 1.05 * a_st.front().first) continue;
    ++lRising;
    EXPECT_GT(a_st.back().second, 1.03 * a_st.front().second) << "stretch " << &a_st - a_a_dHeardByGear.data();
  }
  EXPECT_GE(lRising, 3);

  // Skid: the squeal's band (2.8 to 3.2 kHz) while the skid loop plays, against the rest.
  double dSkid = 0, dQuiet = 0;
  int32_t lSkid = 0, lQuiet = 0;
  for (size_t i = 0; i < a_stFrames.size(); i += 6) {
    const stFrame &st = a_stFrames[i];
    const size_t ulAt = static_cast<size_t>((st.dRec + dLatency) * C_dRate);
    if (ulAt + 2205 > a_dRec.size() || st.dWall < dRelease) continue;
    const double d = fn_dBandShare(a_dRec, ulAt, 2205, 2800, 3200);
    (st.bSkidLoop ? dSkid : dQuiet) += d;
    ++(st.bSkidLoop ? lSkid : lQuiet);
  }
  std::printf("skid windows %d share %.4f, others %d share %.4f\n", lSkid, lSkid ? dSkid / lSkid : 0, lQuiet,
              lQuiet ? dQuiet / lQuiet : 0);
  ASSERT_GT(lSkid, 5) << "the car slid";
  EXPECT_GT(dSkid / lSkid, 0.1);
  EXPECT_GT(dSkid / lSkid, 4 * dQuiet / lQuiet);
  // The crowd and the opening comment, found in the first seconds of the race.
  const size_t ulRace = static_cast<size_t>(dRaceStartRec * C_dRate);
  const std::vector<double> a_dCrowdSecond(a_dCrowd.begin(), a_dCrowd.begin() + 22050);
  const double dCrowd = fn_dFind(a_dRec, ulRace, 4 * 22050, a_dCrowdSecond);
  const double dComment = fn_dFind(a_dRec, ulRace, 6 * 22050, a_dComment);
  const double dCommentLater = fn_dFind(a_dRec, ulRace + 10 * 22050, 6 * 22050, a_dComment);
  std::printf("crowd %.3f comment %.3f later %.3f\n", dCrowd, dComment, dCommentLater);
  EXPECT_GT(dCrowd, 0.2) << "the crowd's murmur at the start";
  EXPECT_GT(dComment, 0.2) << "the opening comment";
  EXPECT_LT(dCommentLater, 0.1) << "the comment is not heard again later";
}

INSTANTIATE_TEST_SUITE_P(Drivers, SoundRace,
                         ::testing::Values(stDriverCase{"mmsnd", 0.25}, stDriverCase{"cardsnd", 0.0}),
                         [](const auto &xInfo) { return std::string(xInfo.param.szDriver); });

// Both drivers play one race with one set of volumes: the card's gain is the mixer's, so the
// two recordings are equally loud, and neither clips while no car hits anything (the
// computer drives the car from the start, so it brakes for the bends). The two races run
// in a child process of their own: the games they start stay out of the other tests.
void fn_vHearBothDrivers() {
  struct stHeard {
    double dRms = 0;
    int32_t lClipped = 0;
    bool bRecorded = false;
  };
  auto fn_stHear = [](const char *szDriver) {
    stHeard stResult;
    const stRaceRun stRun = fn_stRunRace(szDriver, 21, false, 0);
    // From the lights' release in the recording to 20 s later, both channels.
    double dReleaseRec = -1;
    for (const stFrame &st : stRun.a_stFrames)
      if (stRun.dRelease >= 0 && st.dWall >= stRun.dRelease) {
        dReleaseRec = st.dRec;
        break;
      }
    const std::vector<int16_t> a_w = fn_a_wReadSamples(stRun.szWav);
    const size_t ulFirst = static_cast<size_t>(std::max(dReleaseRec, 0.0) * C_dRate) * 2;
    const size_t ulLast = std::min(a_w.size(), ulFirst + static_cast<size_t>(20 * C_dRate) * 2);
    double dSum = 0;
    for (size_t i = ulFirst; i < ulLast; ++i) {
      dSum += static_cast<double>(a_w[i]) * a_w[i];
      stResult.lClipped += a_w[i] == 32767 || a_w[i] == -32768;
    }
    stResult.bRecorded = dReleaseRec >= 0 && ulLast > ulFirst + static_cast<size_t>(15 * C_dRate) * 2;
    stResult.dRms = ulLast > ulFirst ? std::sqrt(dSum / static_cast<double>(ulLast - ulFirst)) : 0;
    return stResult;
  };
  const stHeard stMixer = fn_stHear("mmsnd"), stCard = fn_stHear("cardsnd");
  const double dDecibels = 20 * std::log10(stCard.dRms / std::max(stMixer.dRms, 1.0));
  std::fprintf(stderr, "rms mmsnd %.0f cardsnd %.0f (%.2f dB), clipped %d and %d\n", stMixer.dRms, stCard.dRms,
               dDecibels, stMixer.lClipped, stCard.lClipped);
  const bool bHeard = stMixer.bRecorded && stCard.bRecorded && stMixer.dRms > 300;
  const bool bEqual = std::fabs(dDecibels) < 1.0, bClean = stMixer.lClipped == 0 && stCard.lClipped == 0;
  std::fprintf(stderr, "%s\n",
               !bHeard   ? "the races were not heard"
               : !bEqual ? "the drivers differ"
               : !bClean ? "a recording clips"
                         : "equally loud, no clipping");
  std::exit(bHeard && bEqual && bClean ? 0 : 1);
}

TEST(SoundLoudness, BothDriversPlayARaceEquallyLoud) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(fn_vHearBothDrivers(), ::testing::ExitedWithCode(0), "equally loud, no clipping");
}

} // namespace
