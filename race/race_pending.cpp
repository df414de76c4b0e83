// Stand-ins for the game flow until it is built. The game thread's body presents a
// plain moving picture until Escape is pressed (then it has the main window destroyed,
// as the game does when the player quits) or the shell stops it. With ZARN_GAME_LOG set
// it writes every key change it sees to that file, one line each.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/shell.h"

std::atomic<int32_t> g_bInRace;
std::atomic<uint8_t> g_ucRaceMode;
std::atomic<uint8_t> g_ucRaceEndRequest;

namespace {

constexpr int C_iWidth = 640, C_iHeight = 480;

void fn_vLog(FILE *p_xLog, const char *szFormat, unsigned uValue = 0)
{
  if (!p_xLog) return;
  std::fprintf(p_xLog, szFormat, uValue);
  std::fputc('\n', p_xLog);
  std::fflush(p_xLog);
}

} // namespace

long fn_vGameThreadMain(long, char **)
{
  const char *szLog = std::getenv("ZARN_GAME_LOG");
  FILE *p_xLog = szLog && *szLog ? std::fopen(szLog, "w") : nullptr;
  fn_vLog(p_xLog, "started");
  g_bSwitchAwayAllowed = 1;
  std::vector<uint16_t> a_uwFrame(static_cast<size_t>(C_iWidth) * C_iHeight);
  uint8_t a_ucSeen[256] = {};
  unsigned uFrame = 0;
  while (PLT_fn_bPausePoint()) {
    bool bAnyDown = false;
    for (unsigned uKey = 0; uKey < 256; ++uKey) {
      const uint8_t ucNow = g_a_ucKeyState[uKey];
      bAnyDown = bAnyDown || ucNow;
      if (ucNow == a_ucSeen[uKey]) continue;
      a_ucSeen[uKey] = ucNow;
      fn_vLog(p_xLog, ucNow ? "key down 0x%02X" : "key up 0x%02X", uKey);
    }
    if (a_ucSeen[DIK_ESCAPE]) {
      fn_vLog(p_xLog, "quit");
      PLT_fn_bPostMessage(g_hMainWindow, WM_DESTROY, 0, 0);
      break;
    }
    // A band that moves each frame; white while a key is held.
    for (int iY = 0; iY < C_iHeight; ++iY) {
      const uint16_t uwColour = bAnyDown ? 0xFFFF : static_cast<uint16_t>(((iY + uFrame) & 0xFF) >> 3);
      std::fill_n(&a_uwFrame[static_cast<size_t>(iY) * C_iWidth], C_iWidth, uwColour);
    }
    PLT_fn_vPresentFrame(a_uwFrame.data(), C_iWidth, C_iHeight, C_iWidth);
    ++uFrame;
  }
  fn_vLog(p_xLog, "ended");
  if (p_xLog) std::fclose(p_xLog);
  return 0;
}
