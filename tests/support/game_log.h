// The game log (ZARN_GAME_LOG) as the shell's tests compare it: the lines about the
// player's car (controls, speed, steering), the launched race and the race's hash, which
// follow the race, the menu pages shown and the intro's end, left out.
#pragma once
#include <sstream>
#include <string>

inline std::string TST_fn_sKeyLog(const std::string &sLog) {
  std::istringstream xIn(sLog);
  std::string sLine, sOut;
  while (std::getline(xIn, sLine))
    if (sLine.rfind("player car ", 0) != 0 && sLine.rfind("race ", 0) != 0 && sLine.rfind("menu page ", 0) != 0 &&
        sLine != "intro over")
      sOut += sLine + "\n";
  return sOut;
}
