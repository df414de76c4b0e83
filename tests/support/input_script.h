// Lines of an input script (ZARN_INPUT_SCRIPT) that the headless game plays on its clock.
#pragma once
#include <cstdint>
#include <string>

// A click at (lX, lY) given iTimes, a second apart from ulFirstMs (a loaded machine may start
// slowly): the pointer moves there, presses, and releases 150 ms later, so the press
// reaches the menus before the release.
inline std::string TST_fn_sClicks(int32_t lX, int32_t lY, uint32_t ulFirstMs, int iTimes) {
  std::string sOut;
  const std::string sXY = " mouse " + std::to_string(lX) + " " + std::to_string(lY);
  for (int i = 0; i < iTimes; ++i) {
    const uint32_t ulAt = ulFirstMs + 1000u * static_cast<uint32_t>(i);
    sOut += std::to_string(ulAt) + sXY + " move\n" + std::to_string(ulAt) + sXY + " ldown\n" +
            std::to_string(ulAt + 150) + sXY + " lup\n";
  }
  return sOut;
}
