// drive: a headless driving program. Loads the sample circuit and the car set-ups
// (from an installation, or written in-process), puts cars on the grid and drives
// car 0 from a script of control words, printing position, speed, gear and engine
// speed for every second of simulated time and a hash of the final state.
//
// The switches and the script format: C_szUsage.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/input.h"
#include "platform/plat_version.h"
#include "race/driver.h"
#include "sim/physics_util.h"
#include "tools/drive/drive_world.h"

namespace {

// Steps a car simulation 60 times per simulated second and prints measurements taken from it.
// After reading the switches, main loads a world from an installation or from data it writes to a
// temporary folder, then takes one of three ways: fn_vFigures on a flat strip, fn_vBendFigures
// with the computer driving, or a run from script lines. They share the global car and competitor
// arrays, so the world must be loaded first. A control word goes into the competitor before
// DRV_fn_vStep, and the result is read from the car afterwards. Positions and velocities are
// stored as metres and m/s times 65536.
struct stScriptLine {
  double dTime;
  uint32_t ulControl;
};

// Ors the rest of a script line into one control word, so "AR" and "A R" give the same result.
// Unknown letters are ignored, and a line without tokens gives 0, which releases everything held
// before.
uint32_t fn_ulParseTokens(std::istringstream &xIn) {
  uint32_t ulWord = 0;
  std::string szTok;
  while (xIn >> szTok) {
    // Tested before the letters, so that the A and B in a word like 0xAB are read as hex digits
    // and not as accelerate and brake.
    if (szTok.rfind("0x", 0) == 0) ulWord |= static_cast<uint32_t>(std::strtoul(szTok.c_str(), nullptr, 16));
    else
      for (char c : szTok) switch (c) {
        // Besides its flag, A fills the twelve bits 20 to 31 (0xFFF00000) and B the bits 8 to 19
        // (0x000FFF00). The two fields do not overlap, so both can be held at once at full value.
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

// Appends the script's lines in file order and returns false only when the file cannot be opened.
// The order is not sorted here, and main stops at the first line that is not yet due, so times
// have to ascend.
bool fn_bReadScript(const char *szPath, std::vector<stScriptLine> *p_aOut) {
  std::ifstream xFile(szPath);
  if (!xFile) return false;
  std::string szLine;
  while (std::getline(xFile, szLine)) {
    if (szLine.empty() || szLine[0] == '#') continue;
    std::istringstream xIn(szLine);
    stScriptLine st{};
    // A line that does not start with a number is skipped, which also covers lines of blanks and
    // an indented '#'.
    if (!(xIn >> st.dTime)) continue;
    st.ulControl = fn_ulParseTokens(xIn);
    p_aOut->push_back(st);
  }
  return true;
}

constexpr const char *C_szUsage =
    "usage: drive [--install DIR [--circuit NAME]] [--script FILE] [--seconds N] [--cars N] [--quiet]\n"
    "Drives car 0 of the sample circuit headless and prints its position (m), speed (m/s), gear\n"
    "and rpm every simulated second, its peak speed (m/s) with the time and velocity of that step,\n"
    "then \"hash=\" and a hash of the final state of every car.\n"
    "  --install DIR  the installation written by sampledata DIR (default: the circuit and\n"
    "                 set-ups written afresh into a temporary folder, removed at the end)\n"
    "  --circuit NAME with --install: drive on the installation's circuit NAME (its file NAME.TR6)\n"
    "                 instead of the sample oval; the figures' strip is then its start straight\n"
    "  --script FILE  lines \"<seconds> <tokens>\": from that time on, the tokens held: A accelerate,\n"
    "                 B brake, L left, R right, U shift up, D shift down, 0x... a whole control\n"
    "                 word; '#' starts a comment line (default: full throttle from 0 s)\n"
    "  --seconds N    simulated seconds (default 30)\n"
    "  --cars N       cars on the grid, 1 to 22 (default 1); the others stand still\n"
    "  --quiet        print only the hash\n"
    "  --figures N    instead of a script: the figures of car N (the set-up of the installation's\n"
    "                 driver N) on a flat test strip: 0-100 and 0-200 km/h, top speed, braking\n"
    "                 200-0 km/h, lateral acceleration at 100 and 250 km/h\n"
    "  --wings LEVEL  with --figures: the car's wings set to the sample's low-drag (low) or\n"
    "                 high-downforce (high) angles, read on its set-up's wing curves\n"
    "  --bends        instead of a script: car 0 alone on the circuit, driven by the computer\n"
    "                 for two laps; the largest lateral acceleration it holds for half a second\n"
    "                 in the bends within 15 % of 100 and of 250 km/h, with the speed (--wings too);\n"
    "                 then the metres it drove beyond the kerbs and its largest slip angle\n"
    "  -h, --help     this text\n"
    "  --version      the version and the kind of build\n"
    "The hash is the same on every build and run for the same data and script. It depends on the\n"
    "data: a run on an installation (its roster and car bank) gives another hash than a run on\n"
    "the data written by drive itself.\n";

// Accepts text that is a number from end to end and lies within the limits, both included. Empty
// text fails because nothing is consumed, and NaN fails because both comparisons are false. The
// target is overwritten even on failure, so callers must stop then.
bool fn_bNumber(const char *sz, double dMin, double dMax, double *p_d) {
  char *p_cEnd = nullptr;
  *p_d = std::strtod(sz, &p_cEnd);
  return p_cEnd != sz && *p_cEnd == '\0' && *p_d >= dMin && *p_d <= dMax;
}

// The figures of a car on an endless flat test strip: the straight past the hump, the car
// moved back along it (speed, heading and spin kept) whenever it leaves a 100 m pad.
constexpr double C_dPadX = 330.0, C_dPadReach = 50.0, C_dStep = 1.0 / 60.0;

double fn_dSpeedOf(const stMeca &m) { return fn_rVectorLength(&m.stVelocity) / 65536.0; }

void fn_vPlaceOnPad(int32_t i) {
  stStartPosition stAt{};
  stAt.stPosition = {fn_rFromFloat(C_dPadX), 0, 0};
  stAt.stDirection = {C_rOne, 0, 0};
  stCar *p_stCar = &g_ax_stCars[i];
  // The wheels drop their links to the ground at the old place before the car is set down
  // elsewhere.
  for (stWheel &w : p_stCar->stMeca_.ax_stWheel) w.p_stSector = nullptr, w.p_stFaceObject = nullptr;
  fn_lPlaceCarOnGrid(p_stCar, &stAt, 1);
  fn_vUpdateCarDisplayMatrix(p_stCar);
}

// One step of the world with car i's control word; the car is kept on the pad.
void fn_vPadStep(stDriveWorld *p_stW, int32_t i, uint32_t ulControl) {
  g_a_stCompetitor[i].ulControl = ulControl;
  DRV_fn_vStep(p_stW);
  stMeca &m = g_ax_stCars[i].stMeca_;
  // Offset from the middle of the pad. The car may go up to 50 m along it and 2 m across; at x =
  // 380.5, y = 0.3 the offset is (50.5, 0.3) and the car returns to x = 330, y = 0.
  const tdrReal dx = m.stPosition.x - fn_rFromFloat(C_dPadX), dy = m.stPosition.y;
  if (std::fabs(dx / 65536.0) < C_dPadReach && std::fabs(dy / 65536.0) < 2.0) return;
  // The height part stays 0, so the move does not lift or drop the car.
  const stVector d = {dx, dy, 0};
  m.stPosition = fn_stSub(m.stPosition, d);
  for (stWheel &w : m.ax_stWheel) {
    // The contact points move by the same offset as the body, which keeps them in place relative
    // to the car; left behind, they would lie some 50 m away from it. The ground links are cleared
    // because they belong to the old place.
    w.stContactPoint = fn_stSub(w.stContactPoint, d);
    w.p_stSector = nullptr;
    w.p_stFaceObject = nullptr;
  }
  fn_vUpdateCarDisplayMatrix(&g_ax_stCars[i]);
}

// Full throttle to vTarget (m/s) or for the time given; false when it was not reached.
bool fn_bAccelerateTo(stDriveWorld *p_stW, int32_t i, double dTarget, double dMaxSeconds) {
  for (int32_t s = 0; s < static_cast<int32_t>(dMaxSeconds * 60); ++s) {
    // Speed is tested before the step, so a car that is already fast enough is not driven any
    // further.
    if (fn_dSpeedOf(g_ax_stCars[i].stMeca_) >= dTarget) return true;
    fn_vPadStep(p_stW, i, C_ulCtrlAccelerate | (0xFFFu << 20));
  }
  return false;
}

// Car i's wing terms at the given front and rear wing angles, from its own wing curves
// (front drag and downforce, rear drag and downforce), as a set-up page sets them.
void fn_vSetWings(int32_t i, const std::array<float, 2> &a_fAngle) {
  stMeca &m = g_ax_stCars[i].stMeca_;
  const stAeroTable *p_stAero = m.p_stAeroTable;
  // A car without an aero table has no curves to read and keeps its wing terms.
  if (!p_stAero) return;
  // The two lists are read in pairs: entries 0 and 1 belong to the front wing, 2 and 3 to the
  // rear.
  static constexpr int32_t C_a_lCurve[4] = {0, 1, 3, 4}, C_a_lTerm[4] = {2, 3, 5, 6};
  for (int32_t k = 0; k < 4; ++k) {
    const stCurve &c = p_stAero->a_stCurve[C_a_lCurve[k]];
    const float fScale = static_cast<float>(k < 2 ? p_stAero->lScale1 : p_stAero->lScale2);
    // The angle becomes a position on the curve by subtracting the curve's lowest angle and
    // multiplying by its scale. For k = 2, k / 2 is 1, so the rear angle is read on curve 3,
    // multiplied by lScale2 and stored in term 5.
    m.ax_fAero[C_a_lTerm[k]] = fn_fCurveAt(&c, (a_fAngle[k / 2] - c.fMin) * c.fScale) * fScale * 0.5f / 65536.0f;
  }
}

void fn_vFigures(stDriveWorld *p_stW, int32_t i) {
  // A reference, not a copy: each read of m below sees the state after the latest step.
  const stMeca &m = g_ax_stCars[i].stMeca_;
  // Dividing by 3.6 turns km/h into m/s: 100 becomes 27.78, 200 becomes 55.56 and 250 becomes
  // 69.44.
  const double d100 = 100 / 3.6, d200 = 200 / 3.6, d250 = 250 / 3.6;
  // Launch: 0-100, 0-200 and the top speed (no gain of 0.1 m/s over 3 s).
  fn_vPlaceOnPad(i);
  // One second of full brake on the pad before the clock starts.
  for (int32_t s = 0; s < 60; ++s) fn_vPadStep(p_stW, i, C_ulCtrlBrake | (0xFFFu << 8));
  // The value -1 means not reached, and is printed as it stands if the car never gets to that
  // speed.
  double t = 0, t100 = -1, t200 = -1, dTop = 0, dTopAt = 0;
  while (t < 90) {
    fn_vPadStep(p_stW, i, C_ulCtrlAccelerate | (0xFFFu << 20));
    t += C_dStep;
    const double v = fn_dSpeedOf(m);
    if (t100 < 0 && v >= d100) t100 = t;
    if (t200 < 0 && v >= d200) t200 = t;
    // The top speed moves only on a gain of more than 0.1 m/s, so creeping does not restart the 3
    // s wait. The printed value can therefore lie up to 0.1 m/s below the fastest step.
    if (v > dTop + 0.1) dTop = v, dTopAt = t;
    if (t - dTopAt > 3) break;
  }
  // Braking 200-0: from just above 200 km/h, throttle off, full brake.
  fn_vPlaceOnPad(i);
  double dBrake = -1;
  // The extra 0.5 m/s puts the car above 200 km/h when the brake goes on, so it passes that speed
  // under full braking. If it is not reached within 60 s, the distance stays -1.
  if (fn_bAccelerateTo(p_stW, i, d200 + 0.5, 60)) {
    double dDist = 0;
    bool bStarted = false;
    for (int32_t s = 0; s < 60 * 30; ++s) {
      fn_vPadStep(p_stW, i, C_ulCtrlBrake | (0xFFFu << 8));
      const double v = fn_dSpeedOf(m);
      if (!bStarted && v <= d200) bStarted = true;
      // Distance is summed as speed after the step times 1/60 s: at 55.2 m/s a step adds 0.92 m.
      // Summing ends below 0.3 m/s, or after 30 s at the latest.
      if (bStarted) dDist += v * C_dStep;
      if (bStarted && v < 0.3) break;
    }
    dBrake = dDist;
  }
  std::printf("0-100 km/h %.2f s\n0-200 km/h %.2f s\ntop speed %.1f km/h\nbraking 200-0 km/h %.1f m\n", t100, t200,
              dTop * 3.6, dBrake);
  // Lateral: at the speed held (full throttle below it), steering right; the largest
  // sideways acceleration of the path held over half a second within 5 % of the speed.
  for (double dTarget : {d100, d250}) {
    fn_vPlaceOnPad(i);
    double dBest = 0;
    // When the speed is not reached, dBest stays 0 and the figure is printed as 0.00 g.
    if (fn_bAccelerateTo(p_stW, i, dTarget, 60)) {
      std::vector<double> a_dLat;
      stVector stLast = m.stVelocity;
      for (int32_t s = 0; s < 60 * 6; ++s) {
        // Judged before the step: throttle is given only below the target, and above it the car
        // coasts while still steering right.
        const bool bSlow = fn_dSpeedOf(m) < dTarget;
        fn_vPadStep(p_stW, i, C_ulCtrlRight | (bSlow ? C_ulCtrlAccelerate | (0xFFFu << 20) : 0));
        const double vx = m.stVelocity.x / 65536.0, vy = m.stVelocity.y / 65536.0;
        // Acceleration is the change of velocity over one step, so stLast must be renewed after
        // each step and not before this line.
        const double ax = (m.stVelocity.x - stLast.x) / 65536.0 / C_dStep,
                     ay = (m.stVelocity.y - stLast.y) / 65536.0 / C_dStep;
        stLast = m.stVelocity;
        const double v = std::hypot(vx, vy);
        const bool bHeld = std::fabs(v - dTarget) < 0.05 * dTarget;
        // The cross product of velocity and acceleration divided by the speed is the part of the
        // acceleration across the path: v = (20, 0) with a = (1, 8) gives 160 / 20 = 8 m/s². A
        // step outside the speed band is stored as -1e9, so a single one pulls the mean of its
        // window far below zero and rules it out.
        a_dLat.push_back(bHeld && v > 1 ? std::fabs(vx * ay - vy * ax) / v : -1e9);
        // Thirty steps make half a second; shorter series are not judged.
        if (a_dLat.size() >= 30) {
          double dSum = 0;
          for (size_t k = a_dLat.size() - 30; k < a_dLat.size(); ++k) dSum += a_dLat[k];
          dBest = std::max(dBest, dSum / 30);
        }
      }
    }
    std::printf("lateral at %.0f km/h %.2f g\n", dTarget * 3.6, dBest / 9.81);
  }
}

// The lateral acceleration a computer car takes the circuit's bends at: car i alone, on the
// ideal line for two laps; per speed (100 and 250 km/h) the largest lateral acceleration held
// over half a second whose mean speed lies within 15 % of it and whose speeds lie within 10 %
// of it of each other, and that mean speed. Then whether the car held the line: the distance
// it drove with its centre beyond the kerbs (the line's points lie on the centreline) and the
// largest angle between its heading and its path above 10 m/s (a car that slides wide turns
// it past 10 degrees, one that spins past 90).
void fn_vBendFigures(stDriveWorld *p_stW, int32_t i) {
  // The computer's control slot is filled before the competitor is handed to the computer driver.
  // Unlike the other modes, the loop below writes no control word itself.
  stPlayerControl &stComputer = g_a_stPlayerControl[C_lComputerControl];
  stComputer.ucDeviceKind = 2;
  stComputer.ucNbButtons = 2;
  stComputer.ucPedalMode = 6;
  fn_vSetComputerDriver(&g_a_stCompetitor[i]);
  const stMeca &m = g_ax_stCars[i].stMeca_;
  const double a_dTarget[2] = {100 / 3.6, 250 / 3.6};
  double a_dBest[2] = {0, 0}, a_dAt[2] = {0, 0}, dOffRoad = 0, dSlip = 0;
  const stCompetitor &stComp = g_a_stCompetitor[i];
  std::vector<double> a_dLat, a_dV;
  stVector stLast = m.stVelocity;
  const double dLap = g_uwLapStamp > 0 ? g_uwLapStamp : 5000.0;
  // The length is a fixed time, not a count of laps: two laps at 30 m/s, at most 600 s. With the
  // fallback of 5000 m that is 10000 / 30, about 333 s or 20000 steps; a faster car drives further
  // than two laps.
  const int32_t lSteps = static_cast<int32_t>(std::min(600.0, 2.0 * dLap / 30.0) * 60);
  for (int32_t s = 0; s < lSteps; ++s) {
    DRV_fn_vStep(p_stW);
    const double vx = m.stVelocity.x / 65536.0, vy = m.stVelocity.y / 65536.0;
    const double ax = (m.stVelocity.x - stLast.x) / 65536.0 / C_dStep,
                 ay = (m.stVelocity.y - stLast.y) / 65536.0 / C_dStep;
    stLast = m.stVelocity;
    const double v = std::hypot(vx, vy);
    // The offset is signed, so its absolute value covers both sides. Each step beyond the limit
    // adds the way driven in it.
    if (std::abs(stComp.rLateralOffset / 65536.0) > C_dSampleRoadHalfWidth + C_dSampleKerbWidth)
      dOffRoad += v * C_dStep;
    const double fx = m.stOrientation.a_stRow[0].x / 65536.0, fy = m.stOrientation.a_stRow[0].y / 65536.0;
    // The arctangent of cross and dot product gives the angle from heading to path up to 180
    // degrees, so a spin shows as more than 90. Heading (1, 0) with velocity (20, 2) gives
    // atan2(2, 20), about 5.7 degrees. It stays in radians until printed.
    if (v > 10) dSlip = std::max(dSlip, std::fabs(std::atan2(fx * vy - fy * vx, fx * vx + fy * vy)));
    // Near standstill 0 is stored instead of dividing by a tiny speed. No penalty value is needed
    // as in fn_vFigures, since windows are sorted out by their speeds below.
    a_dLat.push_back(v > 1 ? std::fabs(vx * ay - vy * ax) / v : 0);
    a_dV.push_back(v);
    if (a_dLat.size() < 30) continue;
    double dLat = 0, dV = 0, dMin = 1e9, dMax = 0;
    for (size_t k = a_dLat.size() - 30; k < a_dLat.size(); ++k)
      dLat += a_dLat[k] / 30, dV += a_dV[k] / 30, dMin = std::min(dMin, a_dV[k]), dMax = std::max(dMax, a_dV[k]);
    // For 100 km/h a window needs a mean speed between about 23.6 and 31.9 m/s and a spread below
    // 2.8; for 250 km/h, 59.0 to 79.9 and 6.9. The ranges do not meet, so a window counts for one
    // target at most. Without a fitting window both figures stay 0.
    for (int32_t k = 0; k < 2; ++k)
      if (std::fabs(dV - a_dTarget[k]) < 0.15 * a_dTarget[k] && dMax - dMin < 0.1 * a_dTarget[k] && dLat > a_dBest[k])
        a_dBest[k] = dLat, a_dAt[k] = dV;
  }
  // Goes to stderr, which keeps stdout to the figures.
  std::fprintf(stderr, "drive: car at (%.1f, %.1f) after %.0f s\n", m.stPosition.x / 65536.0, m.stPosition.y / 65536.0,
               lSteps / 60.0);
  for (int32_t k = 0; k < 2; ++k)
    std::printf("lateral in the bends at %.0f km/h %.2f g\nspeed in the bends at %.0f km/h %.1f km/h\n",
                a_dTarget[k] * 3.6, a_dBest[k] / 9.81, a_dTarget[k] * 3.6, a_dAt[k] * 3.6);
  std::printf("off the road beyond the kerbs %.1f m\nlargest slip angle %.1f deg\n", dOffRoad,
              dSlip * 180 / 3.14159265);
}

} // namespace

// Returns 0 on success, 2 for a wrong command line or a circuit that is not there, and 1 when a
// script, an installation or the written data fails.
int main(int argc, char **argv) {
  std::string szInstall, szScript;
  double dSeconds = 30.0, dCars = 1.0;
  bool bQuiet = false;
  double dFigures = -1.0;
  bool bBends = false;
  std::string szWings, szCircuit = C_szSampleCircuitName;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(C_szUsage, stdout);
      return 0;
    }
    if (a == "--version") {
      PLT_fn_vPrintVersion("drive");
      return 0;
    }
    const bool bValue = a == "--install" || a == "--script" || a == "--seconds" || a == "--cars" || a == "--figures" ||
                        a == "--wings" || a == "--circuit";
    // Checked once for every switch that takes a value, so each argv[++i] below stays within the
    // arguments.
    if (bValue && i + 1 >= argc) {
      std::fprintf(stderr, "drive: %s needs a value; see drive --help\n", a.c_str());
      return 2;
    }
    if (a == "--install") szInstall = argv[++i];
    else if (a == "--circuit") szCircuit = argv[++i];
    else if (a == "--script") szScript = argv[++i];
    else if (a == "--seconds") {
      if (!fn_bNumber(argv[++i], 0.0, 86400.0, &dSeconds)) {
        std::fprintf(stderr, "drive: --seconds takes a number from 0 to 86400, not \"%s\"\n", argv[i]);
        return 2;
      }
    } else if (a == "--cars") {
      // The range is tested first, so the cast only sees values that fit; 2.5 passes the range but
      // differs from its cast 2 and is refused.
      if (!fn_bNumber(argv[++i], 1.0, 22.0, &dCars) || dCars != static_cast<int32_t>(dCars)) {
        std::fprintf(stderr, "drive: --cars takes a whole number from 1 to 22, not \"%s\"\n", argv[i]);
        return 2;
      }
    } else if (a == "--figures") {
      if (!fn_bNumber(argv[++i], 0.0, 21.0, &dFigures) || dFigures != static_cast<int32_t>(dFigures)) {
        std::fprintf(stderr, "drive: --figures takes a whole number from 0 to 21, not \"%s\"\n", argv[i]);
        return 2;
      }
    } else if (a == "--bends") {
      bBends = true;
    } else if (a == "--wings") {
      szWings = argv[++i];
      // Other words are refused here because the code below takes everything that is not low as
      // high.
      if (szWings != "low" && szWings != "high") {
        std::fprintf(stderr, "drive: --wings takes low or high, not \"%s\"\n", szWings.c_str());
        return 2;
      }
    } else if (a == "--quiet") bQuiet = true;
    else {
      std::fprintf(stderr, "drive: unknown switch \"%s\"; see drive --help\n", a.c_str());
      return 2;
    }
  }
  // --figures 3 needs four cars, since car 3 is the last of them, at index lNbCars - 1. --figures
  // outranks --bends, and both outrank --cars.
  const int32_t lNbCars = dFigures >= 0 ? static_cast<int32_t>(dFigures) + 1 : bBends ? 1 : static_cast<int32_t>(dCars);
  std::vector<stScriptLine> a_stScript;
  if (!szScript.empty() && !fn_bReadScript(szScript.c_str(), &a_stScript)) {
    std::fprintf(stderr, "drive: cannot read the script %s\n", szScript.c_str());
    return 1;
  }
  // Also covers a script that was read but holds only comments or blank lines.
  if (a_stScript.empty()) a_stScript.push_back({0.0, C_ulCtrlAccelerate | (0xFFFu << 20)});
  // An installation is only read: nothing is created in it, and no CD is asked for.
  if (!szInstall.empty()) {
    // With an error code the file checks do not throw; a folder that cannot be examined counts as
    // incomplete.
    std::error_code xError;
    const std::filesystem::path xStamp = std::filesystem::path(szInstall) / ".sampledata-complete";
    if (!std::filesystem::is_directory(szInstall, xError) || !std::filesystem::exists(xStamp, xError)) {
      std::fprintf(stderr, "drive: %s holds no complete sample installation; write one with: sampledata %s\n",
                   szInstall.c_str(), szInstall.c_str());
      return 1;
    }
  }
  if (szCircuit != C_szSampleCircuitName) {
    std::error_code xError;
    if (szInstall.empty() ||
        !std::filesystem::exists(WRT_fn_szDataPath(szInstall, szCircuit + ".TR6", eDataKindCircuits), xError)) {
      std::fprintf(stderr, "drive: --circuit %s needs an installation holding %s.TR6 (--install DIR)\n",
                   szCircuit.c_str(), szCircuit.c_str());
      return 2;
    }
  }
  bool bTemporary = false;
  DRV_fn_vOpenBoard();
  if (szInstall.empty()) {
    szInstall =
        (std::filesystem::temp_directory_path() / ("zarn_drive_" + std::to_string(std::random_device{}()))).string();
    // Every removal below depends on this flag, so an installation given by the user is not
    // deleted.
    bTemporary = true;
    if (!DRV_fn_bWriteData(szInstall, lNbCars)) {
      std::fprintf(stderr, "drive: cannot write the data in %s\n", szInstall.c_str());
      return 1;
    }
  }
  static stDriveWorld s_stWorld;
  if (dFigures >= 0) {
    DRV_fn_vLoadWorld(&s_stWorld, szInstall, lNbCars, lNbCars, szCircuit.c_str());
    // Wings come after loading, because fn_vSetWings reads the curves of the car that was loaded.
    if (!szWings.empty())
      fn_vSetWings(lNbCars - 1, WRT_fn_a_fWingAngles(szWings == "low" ? eWrtWingsLowDrag : eWrtWingsHighDownforce));
    fn_vFigures(&s_stWorld, lNbCars - 1);
    if (bTemporary) {
      // A folder that cannot be removed is passed over and does not change the exit status.
      std::error_code xError;
      std::filesystem::remove_all(szInstall, xError);
    }
    return 0;
  }
  if (bBends) {
    DRV_fn_vLoadWorld(&s_stWorld, szInstall, 1, 0, szCircuit.c_str());
    if (!szWings.empty())
      fn_vSetWings(0, WRT_fn_a_fWingAngles(szWings == "low" ? eWrtWingsLowDrag : eWrtWingsHighDownforce));
    fn_vBendFigures(&s_stWorld, 0);
    if (bTemporary) {
      std::error_code xError;
      std::filesystem::remove_all(szInstall, xError);
    }
    return 0;
  }
  DRV_fn_vLoadWorld(&s_stWorld, szInstall, lNbCars, 1, szCircuit.c_str());
  const int32_t lSteps = static_cast<int32_t>(dSeconds * 60.0);
  size_t ulNext = 0;
  uint32_t ulControl = 0;
  double dPeak = 0.0, dPeakTime = 0.0;
  stVector stPeak = {0, 0, 0};
  for (int32_t s = 1; s <= lSteps; ++s) {
    const double t = (s - 1) / 60.0;
    // t is the time at the start of the step, 0 for s = 1. The 1e-9 absorbs rounding, so a line
    // for 0.1 s takes effect in step 7 (6 / 60). If several lines are due, the last one wins, and
    // its word is held until the next.
    while (ulNext < a_stScript.size() && a_stScript[ulNext].dTime <= t + 1e-9)
      ulControl = a_stScript[ulNext++].ulControl;
    g_a_stCompetitor[0].ulControl = ulControl;
    DRV_fn_vStep(&s_stWorld);
    const double dNow = fn_rVectorLength(&g_ax_stCars[0].stMeca_.stVelocity) / 65536.0;
    // Only a higher speed replaces the peak, so the first of equal ones is kept, with the time at
    // the end of its step.
    if (dNow > dPeak) dPeak = dNow, dPeakTime = s / 60.0, stPeak = g_ax_stCars[0].stMeca_.stVelocity;
    if (!bQuiet && s % 60 == 0) {
      const stMeca &m = g_ax_stCars[0].stMeca_;
      const double v = fn_rVectorLength(&m.stVelocity) / 65536.0;
      // The factor 9.5492966 is 60 / (2 pi) and turns rad/s into rpm: 100 rad/s is about 955 rpm.
      std::printf("t=%3d x=%9.3f y=%9.3f z=%7.3f speed=%7.3f gear=%d rpm=%6.0f\n", s / 60, m.stPosition.x / 65536.0,
                  m.stPosition.y / 65536.0, m.stPosition.z / 65536.0, v, m.ucGear,
                  m.rEngineSpeed / 65536.0 * 9.5492966);
    }
  }
  if (!bQuiet)
    std::printf("peak speed=%.3f at t=%.3f velocity=(%.3f, %.3f, %.3f)\n", dPeak, dPeakTime, stPeak.x / 65536.0,
                stPeak.y / 65536.0, stPeak.z / 65536.0);
  uint64_t h = 1469598103934665603ull;
  // Each car's hash is the start value for the next, so the number and order of cars affect the
  // result. Changing the start value would change every printed hash.
  for (int32_t i = 0; i < lNbCars; ++i) h = DRV_fn_ullHashCar(g_ax_stCars[i], h);
  std::printf("hash=%016llx\n", static_cast<unsigned long long>(h));
  if (bTemporary) {
    std::error_code xError;
    std::filesystem::remove_all(szInstall, xError);
  }
  return 0;
}
