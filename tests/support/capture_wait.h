// Waiting for a sound to reach the capture output, which the output's pacing thread writes
// at the rate of a real device: on a loaded machine it falls behind the wall clock.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

// The whole file, empty when it cannot be opened.
inline std::vector<uint8_t> TST_fn_a_ucReadWhole(const std::string &szPath) {
  std::vector<uint8_t> a_uc;
  if (FILE *p_stFile = std::fopen(szPath.c_str(), "rb")) {
    uint8_t a_ucBlock[1 << 16];
    size_t ulRead;
    while ((ulRead = std::fread(a_ucBlock, 1, sizeof a_ucBlock, p_stFile)) > 0)
      a_uc.insert(a_uc.end(), a_ucBlock, a_ucBlock + ulRead);
    std::fclose(p_stFile);
  }
  return a_uc;
}

// Frames of a 16-bit stereo capture (44-byte header), and the first whose left sample is
// not silent (the frame count when none is).
inline size_t TST_fn_ulCapturedFrames(const std::vector<uint8_t> &a_uc) {
  return a_uc.size() >= 44 ? (a_uc.size() - 44) / 4 : 0;
}
inline size_t TST_fn_ulFirstSoundingFrame(const std::vector<uint8_t> &a_uc) {
  const size_t ulHave = TST_fn_ulCapturedFrames(a_uc);
  size_t ulFirst = 0;
  while (ulFirst < ulHave && a_uc[44 + 4 * ulFirst] == 0 && a_uc[45 + 4 * ulFirst] == 0) ++ulFirst;
  return ulFirst;
}

// True once the capture file szWav holds ulFrames frames from its first one whose left
// sample is not silent; false after a minute without them.
inline bool TST_fn_bWaitForCapturedSound(const std::string &szWav, size_t ulFrames) {
  const auto xEnd = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < xEnd) {
    const std::vector<uint8_t> a_uc = TST_fn_a_ucReadWhole(szWav);
    const size_t ulHave = TST_fn_ulCapturedFrames(a_uc), ulFirst = TST_fn_ulFirstSoundingFrame(a_uc);
    if (ulFirst < ulHave && ulHave - ulFirst >= ulFrames) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}
