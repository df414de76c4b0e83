// What the option panel's velmo runs share: clicks of an input script, and the frames of
// the capture output's WAV file counted by whether they sound and whether their two sides
// differ.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/capture_wait.h"
#include "tests/support/input_script.h"
#include "tests/support/run_program.h"

// How often sWhat occurs in s (a run's stderr: the boxes it showed).
inline size_t TST_fn_ulCountText(const std::string &s, const std::string &sWhat) {
  size_t ulCount = 0;
  for (size_t ul = s.find(sWhat); ul != std::string::npos; ul = s.find(sWhat, ul + 1)) ++ulCount;
  return ulCount;
}

// The frames of a 16-bit stereo capture, as (left, right) pairs.
inline std::vector<std::pair<int16_t, int16_t>> TST_fn_a_stCaptureFrames(const std::string &szWav) {
  const std::vector<uint8_t> a_uc = TST_fn_a_ucReadWhole(szWav);
  std::vector<std::pair<int16_t, int16_t>> a_st;
  if (a_uc.size() < 44 || a_uc[0] != 'R' || a_uc[1] != 'I' || a_uc[2] != 'F' || a_uc[3] != 'F') return a_st;
  auto fn_sw = [&](size_t i) { return static_cast<int16_t>(a_uc[i] | a_uc[i + 1] << 8); };
  for (size_t i = 44; i + 3 < a_uc.size(); i += 4) a_st.emplace_back(fn_sw(i), fn_sw(i + 2));
  return a_st;
}

struct TST_stCaptureCounts {
  size_t ulFrames = 0, ulSounding = 0, ulUneven = 0; // all, not silent, left and right differ
  size_t ulLastUneven = 0;                           // the frame after the last uneven one
  size_t ulSoundingAfter = 0;                        // sounding frames from there to the end
};
inline TST_stCaptureCounts TST_fn_stCountCapture(const std::vector<std::pair<int16_t, int16_t>> &a_st) {
  TST_stCaptureCounts st;
  st.ulFrames = a_st.size();
  for (size_t i = 0; i < a_st.size(); ++i) {
    const bool bSounding = a_st[i].first != 0 || a_st[i].second != 0;
    if (bSounding) {
      ++st.ulSounding;
      ++st.ulSoundingAfter;
    }
    if (a_st[i].first != a_st[i].second) {
      ++st.ulUneven;
      st.ulLastUneven = i + 1;
      st.ulSoundingAfter = 0;
    }
  }
  return st;
}
inline std::ostream &operator<<(std::ostream &x, const TST_stCaptureCounts &st) {
  return x << st.ulFrames << " frames, " << st.ulSounding << " sounding, " << st.ulUneven << " uneven, the last before "
           << st.ulLastUneven << ", " << st.ulSoundingAfter << " sounding after it";
}

// One headless run of the installation's velmo driven by the script sScript, its sound
// captured: the script, the capture ("<name>.wav") and the game log ("<name>.log") in xDir.
inline TST_stRun TST_fn_stRunCapturedVelmo(const std::filesystem::path &xInstall, const std::filesystem::path &xDir,
                                           const std::string &sName, const std::string &sScript) {
  const std::filesystem::path xScript = xDir / (sName + ".txt");
  std::ofstream(xScript) << sScript;
  return TST_fn_stRunProgram({"velmo"},
                             {"ZARN_BACKEND=headless", "ZARN_INPUT_SCRIPT=" + xScript.string(), "ZARN_AUDIO=capture",
                              "ZARN_AUDIO_CAPTURE=" + (xDir / (sName + ".wav")).string(),
                              "ZARN_CONFIG_DIR=" + (xInstall / "config").string(), "XDG_RUNTIME_DIR=" + xDir.string(),
                              "ZARN_GAME_LOG=" + (xDir / (sName + ".log")).string()},
                             xInstall.string(), nullptr, 300);
}
