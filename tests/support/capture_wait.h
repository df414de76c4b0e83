// Waiting for a sound to reach the capture output, which the output's pacing thread writes
// at the rate of a real device: on a loaded machine it falls behind the wall clock.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

// True once the capture file szWav holds ulFrames frames from its first one whose left
// sample is not silent; false after a minute without them.
inline bool TST_fn_bWaitForCapturedSound(const std::string &szWav, size_t ulFrames) {
  const auto xEnd = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < xEnd) {
    std::vector<uint8_t> a_uc;
    if (FILE *p_stFile = std::fopen(szWav.c_str(), "rb")) {
      uint8_t a_ucBlock[1 << 16];
      size_t ulRead;
      while ((ulRead = std::fread(a_ucBlock, 1, sizeof a_ucBlock, p_stFile)) > 0)
        a_uc.insert(a_uc.end(), a_ucBlock, a_ucBlock + ulRead);
      std::fclose(p_stFile);
    }
    const size_t ulHave = a_uc.size() >= 44 ? (a_uc.size() - 44) / 4 : 0;
    size_t ulFirst = 0;
    while (ulFirst < ulHave && a_uc[44 + 4 * ulFirst] == 0 && a_uc[45 + 4 * ulFirst] == 0) ++ulFirst;
    if (ulFirst < ulHave && ulHave - ulFirst >= ulFrames) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}
