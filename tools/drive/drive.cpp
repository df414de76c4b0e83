// drive: a headless driving program. Loads the sample circuit and the car set-ups
// (from an installation, or written in-process), puts cars on the grid and drives
// car 0 from a script of control words, printing position, speed, gear and engine
// speed for every second of simulated time and a hash of the final state.
//
// The switches and the script format: C_szUsage.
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

constexpr const char *C_szUsage =
    "usage: drive [--install DIR] [--script FILE] [--seconds N] [--cars N] [--quiet]\n"
    "Drives car 0 of the sample circuit headless and prints its position (m), speed (m/s), gear\n"
    "and rpm every simulated second, its peak speed (m/s) with the time and velocity of that step,\n"
    "then \"hash=\" and a hash of the final state of every car.\n"
    "  --install DIR  the installation written by sampledata DIR (default: the circuit and\n"
    "                 set-ups written afresh into a temporary folder, removed at the end)\n"
    "  --script FILE  lines \"<seconds> <tokens>\": from that time on, the tokens held: A accelerate,\n"
    "                 B brake, L left, R right, U shift up, D shift down, 0x... a whole control\n"
    "                 word; '#' starts a comment line (default: full throttle from 0 s)\n"
    "  --seconds N    simulated seconds (default 30)\n"
    "  --cars N       cars on the grid, 1 to 22 (default 1); the others stand still\n"
    "  --quiet        print only the hash\n"
    "  -h, --help     this text\n"
    "The hash is the same on every build and run for the same data and script. It depends on the\n"
    "data: a run on an installation (its roster and car bank) gives another hash than a run on\n"
    "the data written by drive itself.\n";

bool fn_bNumber(const char *sz, double dMin, double dMax, double *p_d) {
  char *p_cEnd = nullptr;
  *p_d = std::strtod(sz, &p_cEnd);
  return p_cEnd != sz && *p_cEnd == '\0' && *p_d >= dMin && *p_d <= dMax;
}

} // namespace

int main(int argc, char **argv) {
  std::string szInstall, szScript;
  double dSeconds = 30.0, dCars = 1.0;
  bool bQuiet = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(C_szUsage, stdout);
      return 0;
    }
    const bool bValue = a == "--install" || a == "--script" || a == "--seconds" || a == "--cars";
    if (bValue && i + 1 >= argc) {
      std::fprintf(stderr, "drive: %s needs a value; see drive --help\n", a.c_str());
      return 2;
    }
    if (a == "--install") szInstall = argv[++i];
    else if (a == "--script") szScript = argv[++i];
    else if (a == "--seconds") {
      if (!fn_bNumber(argv[++i], 0.0, 86400.0, &dSeconds)) {
        std::fprintf(stderr, "drive: --seconds takes a number from 0 to 86400, not \"%s\"\n", argv[i]);
        return 2;
      }
    } else if (a == "--cars") {
      if (!fn_bNumber(argv[++i], 1.0, 22.0, &dCars) || dCars != static_cast<int32_t>(dCars)) {
        std::fprintf(stderr, "drive: --cars takes a whole number from 1 to 22, not \"%s\"\n", argv[i]);
        return 2;
      }
    } else if (a == "--quiet") bQuiet = true;
    else {
      std::fprintf(stderr, "drive: unknown switch \"%s\"; see drive --help\n", a.c_str());
      return 2;
    }
  }
  const int32_t lNbCars = static_cast<int32_t>(dCars);
  std::vector<stScriptLine> a_stScript;
  if (!szScript.empty() && !fn_bReadScript(szScript.c_str(), &a_stScript)) {
    std::fprintf(stderr, "drive: cannot read the script %s\n", szScript.c_str());
    return 1;
  }
  if (a_stScript.empty()) a_stScript.push_back({0.0, C_ulCtrlAccelerate | (0xFFFu << 20)});
  // An installation is only read: nothing is created in it, and no CD is asked for.
  if (!szInstall.empty()) {
    std::error_code xError;
    const std::filesystem::path xStamp = std::filesystem::path(szInstall) / ".sampledata-complete";
    if (!std::filesystem::is_directory(szInstall, xError) || !std::filesystem::exists(xStamp, xError)) {
      std::fprintf(stderr, "drive: %s holds no complete sample installation; write one with: sampledata %s\n",
                   szInstall.c_str(), szInstall.c_str());
      return 1;
    }
  }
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
  double dPeak = 0.0, dPeakTime = 0.0;
  stVector stPeak = {0, 0, 0};
  for (int32_t s = 1; s <= lSteps; ++s) {
    const double t = (s - 1) / 60.0;
    while (ulNext < a_stScript.size() && a_stScript[ulNext].dTime <= t + 1e-9)
      ulControl = a_stScript[ulNext++].ulControl;
    g_a_stCompetitor[0].ulControl = ulControl;
    DRV_fn_vStep(&s_stWorld);
    const double dNow = fn_rVectorLength(&g_ax_stCars[0].stMeca_.stVelocity) / 65536.0;
    if (dNow > dPeak) dPeak = dNow, dPeakTime = s / 60.0, stPeak = g_ax_stCars[0].stMeca_.stVelocity;
    if (!bQuiet && s % 60 == 0) {
      const stMeca &m = g_ax_stCars[0].stMeca_;
      const double v = fn_rVectorLength(&m.stVelocity) / 65536.0;
      std::printf("t=%3d x=%9.3f y=%9.3f z=%7.3f speed=%7.3f gear=%d rpm=%6.0f\n", s / 60, m.stPosition.x / 65536.0,
                  m.stPosition.y / 65536.0, m.stPosition.z / 65536.0, v, m.ucGear,
                  m.rEngineSpeed / 65536.0 * 9.5492966);
    }
  }
  if (!bQuiet)
    std::printf("peak speed=%.3f at t=%.3f velocity=(%.3f, %.3f, %.3f)\n", dPeak, dPeakTime, stPeak.x / 65536.0,
                stPeak.y / 65536.0, stPeak.z / 65536.0);
  uint64_t h = 1469598103934665603ull;
  for (int32_t i = 0; i < lNbCars; ++i) h = DRV_fn_ullHashCar(g_ax_stCars[i], h);
  std::printf("hash=%016llx\n", static_cast<unsigned long long>(h));
  if (bTemporary) {
    std::error_code xError;
    std::filesystem::remove_all(szInstall, xError);
  }
  return 0;
}
