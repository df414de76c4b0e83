// The capture output of a window run under Xvfb: the intro video (a Cinepak AVI with a PCM
// tone, made by the ffmpeg program) is played by velmo's own audio output, the race by the
// sound driver's: both land in the one capture file, the tone first, then the race audio
// without silent gaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tools/writers/menu_sample_run.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto C_xGiveUp = 120s; // only a guard against a hung child
constexpr double C_dRate = 22050;

std::string fn_sRead(const fs::path &xPath) {
  std::ifstream xIn(xPath, std::ios::binary);
  std::stringstream xS;
  xS << xIn.rdbuf();
  return xS.str();
}

bool fn_bHaveProgram(const char *szName) {
  return std::system((std::string("command -v ") + szName + " >/dev/null 2>&1").c_str()) == 0;
}

// Starts a program with its output in files and the given environment added.
pid_t fn_iSpawn(const std::vector<std::string> &a_sArgs, const std::vector<std::string> &a_sEnv, const fs::path &xOut) {
  std::vector<std::string> a_sAll;
  for (char **p = environ; *p; ++p) {
    const std::string sEntry = *p;
    bool bOver = false;
    for (const auto &s : a_sEnv) bOver |= sEntry.compare(0, s.find('=') + 1, s, 0, s.find('=') + 1) == 0;
    if (!bOver) a_sAll.push_back(sEntry);
  }
  a_sAll.insert(a_sAll.end(), a_sEnv.begin(), a_sEnv.end());
  std::vector<char *> a_pArgs, a_pEnv;
  for (const auto &s : a_sArgs) a_pArgs.push_back(const_cast<char *>(s.c_str()));
  a_pArgs.push_back(nullptr);
  for (const auto &s : a_sAll) a_pEnv.push_back(const_cast<char *>(s.c_str()));
  a_pEnv.push_back(nullptr);
  posix_spawn_file_actions_t stActions;
  posix_spawn_file_actions_init(&stActions);
  posix_spawn_file_actions_addopen(&stActions, 1, xOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&stActions, 1, 2);
  pid_t iPid = -1;
  if (posix_spawnp(&iPid, a_pArgs[0], &stActions, nullptr, a_pArgs.data(), a_pEnv.data()) != 0) iPid = -1;
  posix_spawn_file_actions_destroy(&stActions);
  return iPid;
}

int fn_iWait(pid_t iPid) {
  const auto xEnd = std::chrono::steady_clock::now() + C_xGiveUp;
  int iStatus = 0;
  while (waitpid(iPid, &iStatus, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > xEnd) {
      kill(iPid, SIGKILL);
      waitpid(iPid, &iStatus, 0);
      return -1;
    }
    std::this_thread::sleep_for(10ms);
  }
  return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1000;
}

bool fn_bWaitForText(const fs::path &xFile, const std::string &sText) {
  const auto xEnd = std::chrono::steady_clock::now() + C_xGiveUp;
  while (std::chrono::steady_clock::now() < xEnd) {
    if (fn_sRead(xFile).find(sText) != std::string::npos) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// The left channel of a 16-bit stereo capture, after checking its header's sizes.
std::vector<int16_t> fn_a_swLeft(const fs::path &xWav) {
  const std::string s = fn_sRead(xWav);
  std::vector<int16_t> a_sw;
  if (s.size() < 44 || s.compare(0, 4, "RIFF") != 0) return a_sw;
  uint32_t ulData = 0;
  for (int i = 0; i < 4; ++i) ulData |= uint32_t(uint8_t(s[40 + i])) << (8 * i);
  EXPECT_EQ(ulData, s.size() - 44) << "the header's data size is the file's";
  for (size_t i = 44; i + 3 < s.size(); i += 4) a_sw.push_back(int16_t(uint8_t(s[i]) | uint8_t(s[i + 1]) << 8));
  return a_sw;
}

TEST(VelmoWindowCapture, HoldsTheVideosToneThenTheRaceWithoutSilentGaps) {
  for (const char *szTool : {"Xvfb", "xdotool", "ffmpeg"})
    if (!fn_bHaveProgram(szTool)) GTEST_SKIP() << szTool << " is not installed";
  const fs::path xDir = fs::temp_directory_path() / ("zarn_e2e_capture_" + std::to_string(getpid()));
  fs::remove_all(xDir);
  fs::create_directories(xDir);
  const std::string sTool = std::string(ZARN_BIN_DIR) + "/sampledata";
  ASSERT_EQ(std::system(("\"" + sTool + "\" \"" + xDir.string() + "\" > /dev/null").c_str()), 0);
  // The intro: 2 s of a 1 kHz tone (an eighth of full scale) under a test picture.
  const fs::path xLogo = xDir / "Z9DataB/Video/logo.AVI";
  ASSERT_TRUE(fs::exists(xLogo));
  const std::string sMake = "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=160x120:rate=10 -f lavfi -i "
                            "sine=frequency=1000:sample_rate=22050 -t 2 -c:v cinepak -c:a pcm_s16le -ac 1 \"" +
                            xLogo.string() + "\"";
  ASSERT_EQ(std::system(sMake.c_str()), 0);

  // A private X server; it writes the display number it took to the descriptor.
  int a_iPipe[2];
  ASSERT_EQ(pipe(a_iPipe), 0);
  posix_spawn_file_actions_t stActions;
  posix_spawn_file_actions_init(&stActions);
  posix_spawn_file_actions_addclose(&stActions, a_iPipe[0]);
  std::vector<std::string> a_sX = {"Xvfb",      "-displayfd", std::to_string(a_iPipe[1]), "-screen", "0", "1024x768x24",
                                   "-nolisten", "tcp"};
  std::vector<char *> a_pX;
  for (auto &s : a_sX) a_pX.push_back(s.data());
  a_pX.push_back(nullptr);
  pid_t iXvfb = -1;
  const int iRc = posix_spawnp(&iXvfb, "Xvfb", &stActions, nullptr, a_pX.data(), environ);
  posix_spawn_file_actions_destroy(&stActions);
  close(a_iPipe[1]);
  ASSERT_EQ(iRc, 0);
  std::string sDisplay;
  char c;
  while (read(a_iPipe[0], &c, 1) == 1 && c != '\n') sDisplay += c;
  close(a_iPipe[0]);
  ASSERT_FALSE(sDisplay.empty());
  sDisplay = ":" + sDisplay;
  auto fn_vX = [&](const std::string &sCmd) {
    return std::system(("DISPLAY=" + sDisplay + " " + sCmd + " >/dev/null 2>&1").c_str());
  };

  const fs::path xLog = xDir / "game.log", xWav = xDir / "capture.wav";
  const pid_t iVelmo = fn_iSpawn({std::string(ZARN_BIN_DIR) + "/velmo"},
                                 {"ZARN_CONFIG_DIR=" + (xDir / "config").string(), "XDG_RUNTIME_DIR=" + xDir.string(),
                                  "ZARN_GAME_LOG=" + xLog.string(), "ZARN_INSTALL_DIR=" + (xDir / "install").string(),
                                  "ZARN_BACKEND=sdl", "DISPLAY=" + sDisplay, "ZARN_INPUT_SCRIPT=", "ZARN_AUDIO=capture",
                                  "ZARN_AUDIO_CAPTURE=" + xWav.string()},
                                 xDir / "velmo.out");
  ASSERT_GT(iVelmo, 0);
  EXPECT_TRUE(fn_bWaitForText(xLog, "started")) << fn_sRead(xDir / "velmo.out");
  fn_vX("xdotool search --sync --name '^Corvanta$' windowfocus --sync");
  // The two plays of the intro give 4 s of tone, then the intro picture waits for Space.
  const auto xUntil = std::chrono::steady_clock::now() + C_xGiveUp;
  while (std::chrono::steady_clock::now() < xUntil &&
         (!fs::exists(xWav) || fs::file_size(xWav) < 44 + size_t(4.2 * C_dRate) * 4))
    std::this_thread::sleep_for(50ms);
  std::this_thread::sleep_for(1s);
  // Space takes the intro picture away and the race starts.
  for (int i = 0; i < 200 && fn_sRead(xLog).find("key down 0x39") == std::string::npos; ++i)
    fn_vX("xdotool keydown space sleep 0.3 keyup space sleep 0.2");
  // A click on "Race" of the installation's menu starts the race (given again until it runs).
  for (int i = 0; i < 60 && fn_sRead(xLog).find("player car ") == std::string::npos; ++i)
    fn_vX("xdotool search --name '^Corvanta$' mousemove --window %1 " + std::to_string(C_lSampleMenuRaceX) + " " +
          std::to_string(C_lSampleMenuRaceY) + " mousedown 1 sleep 0.3 mouseup 1 sleep 1");
  // The race runs once the log speaks of the player's car; 20 s of it are recorded.
  EXPECT_TRUE(fn_bWaitForText(xLog, "player car ")) << fn_sRead(xLog);
  std::this_thread::sleep_for(20s);
  kill(iVelmo, SIGTERM);
  EXPECT_EQ(fn_iWait(iVelmo), 0) << fn_sRead(xDir / "velmo.out");
  kill(iXvfb, SIGTERM);
  waitpid(iXvfb, nullptr, 0);

  const std::vector<int16_t> a_sw = fn_a_swLeft(xWav);
  ASSERT_GT(a_sw.size(), size_t(21 * C_dRate)) << "the capture holds the run";
  // The tone, 10 ms window by window: its 1 kHz part is near 4096 and little else is there.
  const size_t ulWin = 220;
  size_t ulToneWindows = 0, ulLastTone = 0;
  for (size_t w = 0; w + ulWin <= a_sw.size(); w += ulWin) {
    double dRe = 0, dIm = 0, dSum = 0;
    for (size_t i = 0; i < ulWin; ++i) {
      const double dPhase = 2 * M_PI * 1000.0 * double(i) / C_dRate, d = a_sw[w + i];
      dRe += d * std::cos(dPhase);
      dIm += d * std::sin(dPhase);
      dSum += d * d;
    }
    const double dAmp = 2 * std::hypot(dRe, dIm) / ulWin, dRest = dSum / ulWin - dAmp * dAmp / 2;
    if (dAmp > 3600 && dAmp < 4600 && dRest < 300 * 300) {
      ++ulToneWindows;
      ulLastTone = w;
    }
  }
  EXPECT_GE(ulToneWindows, 350u) << "the video's tone (two plays of 2 s) is in the capture";
  // The race: the last 18 s before the last second, after the tone; no silence there
  // lasts longer than 50 ms.
  ASSERT_GT(a_sw.size(), size_t(20 * C_dRate));
  const size_t ulFrom = a_sw.size() - size_t(19 * C_dRate), ulTo = a_sw.size() - size_t(C_dRate);
  EXPECT_LT(ulLastTone, ulFrom) << "the tone comes before the race";
  size_t ulRun = 0, ulLongest = 0;
  for (size_t i = ulFrom; i < ulTo; ++i) {
    ulRun = std::abs(a_sw[i]) <= 1 ? ulRun + 1 : 0;
    ulLongest = std::max(ulLongest, ulRun);
  }
  EXPECT_LE(ulLongest, size_t(C_dRate / 20)) << "the longest silence in the race, in frames";
  fs::remove_all(xDir);
}

} // namespace
