// drive: a headless driving program. Loads the sample circuit and the car set-ups
// (from an installation, or written in-process), puts cars on the grid and drives
// car 0 from a script of control words, printing position, speed, gear and engine
// speed for every second of simulated time and a hash of the final state.
//
// usage: drive [--install DIR] [--script FILE] [--seconds N] [--cars N] [--quiet]
// Script lines: "<seconds> <tokens>", the tokens from that time on: A accelerate,
// B brake, L left, R right, U shift up, D shift down, 0x... a whole control word.
// Without --install the data are written into a temporary folder.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tools/drive/drive_world.h"

namespace {

struct stScriptLine {
  double dTime;
  uint32_t ulControl;
};

uint32_t fn_ulParseTokens(std::istringstream &xIn) {
  uint32_t ulWord = 0;
  std::string szTok;
  while (xIn >> szTok) {
    if (szTok.rfind("0x", 0) == 0) ulWord |= static_cast<uint32_t>(std::strtoul(szTok.c_str(), nullptr, 16));
    else
      for (char c : szTok) switch (c) {
        case 'A': ulWord |= C_ulCtrlAccelerate | (0xFFFu << 20); break;
        case 'B': ulWord |= C_ulCtrlBrake | (0xFFFu << 8); break;
        case 'L': ulWord |= C_ulCtrlLeft; break;
        case 'R': ulWord |= C_ulCtrlRight; break;
        case 'U': ulWord |= C_ulCtrlShiftUp; break;
        case 'D': ulWord |= C_ulCtrlShiftDown; break;
        default: break;
        }
  }
  return ulWord;
}

bool fn_bReadScript(const char *szPath, std::vector<stScriptLine> *p_aOut) {
  std::ifstream xFile(szPath);
  if (!xFile) return false;
  std::string szLine;
  while (std::getline(xFile, szLine)) {
    if (szLine.empty() || szLine[0] == '#') continue;
    std::istringstream xIn(szLine);
    stScriptLine st{};
    if (!(xIn >> st.dTime)) continue;
    st.ulControl = fn_ulParseTokens(xIn);
    p_aOut->push_back(st);
  }
  return true;
}

} // namespace

int main(int argc, char **argv) {
  std::string szInstall, szScript;
  double dSeconds = 30.0;
  int32_t lNbCars = 1;
  bool bQuiet = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--install" && i + 1 < argc) szInstall = argv[++i];
    else if (a == "--script" && i + 1 < argc) szScript = argv[++i];
    else if (a == "--seconds" && i + 1 < argc) dSeconds = std::atof(argv[++i]);
    else if (a == "--cars" && i + 1 < argc) lNbCars = std::atoi(argv[++i]);
    else if (a == "--quiet") bQuiet = true;
    else {
      std::fprintf(stderr, "usage: drive [--install DIR] [--script FILE] [--seconds N] [--cars N] [--quiet]\n");
      return 2;
    }
  }
  if (lNbCars < 1 || lNbCars > 22) lNbCars = 1;
  std::vector<stScriptLine> a_stScript;
  if (!szScript.empty() && !fn_bReadScript(szScript.c_str(), &a_stScript)) {
    std::fprintf(stderr, "drive: cannot read the script %s\n", szScript.c_str());
    return 1;
  }
  if (a_stScript.empty()) a_stScript.push_back({0.0, C_ulCtrlAccelerate | (0xFFFu << 20)});
  bool bTemporary = false;
  DRV_fn_vOpenBoard();
  if (szInstall.empty()) {
    szInstall =
        (std::filesystem::temp_directory_path() / ("zarn_drive_" + std::to_string(std::random_device{}()))).string();
    bTemporary = true;
    if (!DRV_fn_bWriteData(szInstall, lNbCars)) {
      std::fprintf(stderr, "drive: cannot write the data in %s\n", szInstall.c_str());
      return 1;
    }
  }
  static stDriveWorld s_stWorld;
  DRV_fn_vLoadWorld(&s_stWorld, szInstall, lNbCars, 1);
  const int32_t lSteps = static_cast<int32_t>(dSeconds * 60.0);
  size_t ulNext = 0;
  uint32_t ulControl = 0;
  for (int32_t s = 1; s <= lSteps; ++s) {
    const double t = (s - 1) / 60.0;
    while (ulNext < a_stScript.size() && a_stScript[ulNext].dTime <= t + 1e-9)
      ulControl = a_stScript[ulNext++].ulControl;
    g_a_stCompetitor[0].ulControl = ulControl;
    DRV_fn_vStep(&s_stWorld);
    if (!bQuiet && s % 60 == 0) {
      const stMeca &m = g_ax_stCars[0].stMeca_;
      const double v = fn_rVectorLength(&m.stVelocity) / 65536.0;
      std::printf("t=%3d x=%9.3f y=%9.3f z=%7.3f speed=%7.3f gear=%d rpm=%6.0f\n", s / 60, m.stPosition.x / 65536.0,
                  m.stPosition.y / 65536.0, m.stPosition.z / 65536.0, v, m.ucGear,
                  m.rEngineSpeed / 65536.0 * 9.5492966);
    }
  }
  uint64_t h = 1469598103934665603ull;
  for (int32_t i = 0; i < lNbCars; ++i) h = DRV_fn_ullHashCar(g_ax_stCars[i], h);
  std::printf("hash=%016llx\n", static_cast<unsigned long long>(h));
  if (bTemporary) {
    std::error_code xError;
    std::filesystem::remove_all(szInstall, xError);
  }
  return 0;
}
