// Stand-in for the sound engine until it is built: nothing was started, so the
// shutdown has nothing to stop. With ZARN_GAME_LOG set it notes the shutdown there, so
// a run shows that the game thread ended first.
#include <cstdio>
#include <cstdlib>

#include "core/shell.h"

void fn_vDesInitGameSound()
{
  const char *szLog = std::getenv("ZARN_GAME_LOG");
  if (!szLog || !*szLog) return;
  if (FILE *p_xLog = std::fopen(szLog, "a")) {
    std::fputs("sound shut down\n", p_xLog);
    std::fclose(p_xLog);
  }
}
