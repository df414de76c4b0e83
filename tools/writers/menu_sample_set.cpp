// The sample installation's menu set: pictures drawn by code, fonts, cursor, texts.
#include "tools/writers/menu_sample_set.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "platform/plat_path.h"
#include "tools/writers/circuit_sample.h"
#include "tools/writers/ksbf_writer.h"
#include "tools/writers/menu_picture_writer.h"
#include "tools/writers/menu_script_writer.h"
#include "tools/writers/menu_text_table_writer.h"

namespace {

// A 5-5-5 colour from components 0 to 31; pure black is the transparent key, so a drawn
// black is the darkest grey.
uint16_t fn_uwRgb(int r, int g, int b) {
  r = std::clamp(r, 0, 31), g = std::clamp(g, 0, 31), b = std::clamp(b, 0, 31);
  const uint16_t uw = static_cast<uint16_t>((r << 10) | (g << 5) | b);
  return uw == 0 ? 0x0421 : uw;
}

struct stRgb {
  int r, g, b;
};
stRgb fn_stMix(stRgb a, stRgb b, int iNum, int iDen) {
  if (iDen <= 0) return a;
  return {a.r + (b.r - a.r) * iNum / iDen, a.g + (b.g - a.g) * iNum / iDen, a.b + (b.b - a.b) * iNum / iDen};
}
uint16_t fn_uw(stRgb c) { return fn_uwRgb(c.r, c.g, c.b); }

stWrtMenuImage fn_stCanvas(int iWidth, int iHeight, uint16_t uwColour) {
  stWrtMenuImage st;
  st.uwWidth = static_cast<uint16_t>(iWidth);
  st.uwHeight = static_cast<uint16_t>(iHeight);
  st.a_uwPixels.assign(static_cast<size_t>(iWidth) * static_cast<size_t>(iHeight), uwColour);
  return st;
}
void fn_vPut(stWrtMenuImage *p_st, int x, int y, uint16_t uw) {
  if (x < 0 || y < 0 || x >= p_st->uwWidth || y >= p_st->uwHeight) return;
  p_st->a_uwPixels[static_cast<size_t>(y) * p_st->uwWidth + static_cast<size_t>(x)] = uw;
}
void fn_vFillRect(stWrtMenuImage *p_st, int x0, int y0, int x1, int y1, uint16_t uw) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) fn_vPut(p_st, x, y, uw);
}
// A top-to-bottom gradient over the rows y0 to y1.
void fn_vGradient(stWrtMenuImage *p_st, int y0, int y1, stRgb stTop, stRgb stBottom) {
  for (int y = y0; y < y1; ++y) {
    const uint16_t uw = fn_uw(fn_stMix(stTop, stBottom, y - y0, std::max(y1 - y0 - 1, 1)));
    for (int x = 0; x < p_st->uwWidth; ++x) fn_vPut(p_st, x, y, uw);
  }
}
// A bevelled frame of width iWidth: light on the top and left, dark on the bottom and right.
void fn_vBevel(stWrtMenuImage *p_st, int iWidth, uint16_t uwLight, uint16_t uwDark) {
  const int w = p_st->uwWidth, h = p_st->uwHeight;
  for (int k = 0; k < iWidth; ++k) {
    for (int x = k; x < w - k; ++x) fn_vPut(p_st, x, k, uwLight), fn_vPut(p_st, x, h - 1 - k, uwDark);
    for (int y = k; y < h - k; ++y) fn_vPut(p_st, k, y, uwLight), fn_vPut(p_st, w - 1 - k, y, uwDark);
  }
}
// The corners cut round (transparent) on a radius of iRadius pixels.
void fn_vRoundCorners(stWrtMenuImage *p_st, int iRadius) {
  const int w = p_st->uwWidth, h = p_st->uwHeight;
  for (int y = 0; y < iRadius; ++y)
    for (int x = 0; x < iRadius; ++x) {
      const int dx = iRadius - x, dy = iRadius - y;
      if (dx * dx + dy * dy <= iRadius * iRadius) continue;
      fn_vPut(p_st, x, y, 0), fn_vPut(p_st, w - 1 - x, y, 0);
      fn_vPut(p_st, x, h - 1 - y, 0), fn_vPut(p_st, w - 1 - x, h - 1 - y, 0);
    }
}
void fn_vDisc(stWrtMenuImage *p_st, int cx, int cy, int iRadius, uint16_t uw) {
  for (int y = -iRadius; y <= iRadius; ++y)
    for (int x = -iRadius; x <= iRadius; ++x)
      if (x * x + y * y <= iRadius * iRadius) fn_vPut(p_st, cx + x, cy + y, uw);
}

// A button of the given face colour: a gradient face, a bevel, round corners.
stWrtMenuImage fn_stButton(int iWidth, int iHeight, stRgb stFace, bool bPressed) {
  stWrtMenuImage st = fn_stCanvas(iWidth, iHeight, 0);
  const stRgb stTop = fn_stMix(stFace, {31, 31, 31}, bPressed ? 0 : 1, 4);
  const stRgb stBottom = fn_stMix(stFace, {0, 0, 0}, bPressed ? 1 : 2, 5);
  fn_vGradient(&st, 0, iHeight, bPressed ? stBottom : stTop, bPressed ? stTop : stBottom);
  const uint16_t uwLight = fn_uw(fn_stMix(stFace, {31, 31, 31}, 1, 2)),
                 uwDark = fn_uw(fn_stMix(stFace, {0, 0, 0}, 2, 3));
  fn_vBevel(&st, 2, bPressed ? uwDark : uwLight, bPressed ? uwLight : uwDark);
  fn_vRoundCorners(&st, 5);
  return st;
}

// The four looks of a button kind: not selected, selected (under the pointer), not
// selectable, validated (pressed).
const stRgb C_a4_stButtonFaces[4] = {{6, 10, 20}, {10, 16, 28}, {10, 10, 11}, {26, 20, 4}};

// A less or more sign drawn on a small button.
stWrtMenuImage fn_stSignButton(int iState, bool bMore) {
  stWrtMenuImage st = fn_stButton(40, 32, C_a4_stButtonFaces[iState], iState == 3);
  const uint16_t uwInk = iState == 2 ? fn_uwRgb(18, 18, 18) : fn_uwRgb(31, 31, 31);
  fn_vFillRect(&st, 12, 14, 28, 18, uwInk);
  if (bMore) fn_vFillRect(&st, 18, 8, 22, 24, uwInk);
  return st;
}

// A radio button's look: a dark bar with a round light on its left, lit when chosen;
// brighter under the pointer, greyed when the choice cannot be changed.
stWrtMenuImage fn_stRadio(bool bChosen, int iLook, int iWidth) {
  const stRgb stBar = iLook == 1 ? stRgb{8, 12, 22} : (iLook == 2 ? stRgb{7, 7, 8} : stRgb{5, 7, 14});
  stWrtMenuImage st = fn_stCanvas(iWidth, 28, fn_uw(stBar));
  fn_vBevel(&st, 1, fn_uw(fn_stMix(stBar, {31, 31, 31}, 1, 3)), fn_uw(fn_stMix(stBar, {0, 0, 0}, 1, 2)));
  fn_vRoundCorners(&st, 4);
  fn_vDisc(&st, 14, 14, 9, fn_uwRgb(2, 2, 3));
  fn_vDisc(&st, 14, 14, 7, fn_uwRgb(12, 12, 14));
  if (bChosen) fn_vDisc(&st, 14, 14, 6, iLook == 2 ? fn_uwRgb(16, 20, 16) : fn_uwRgb(6, 30, 8));
  return st;
}

// A panel: a dark blue body with a lighter rim, round corners.
stWrtMenuImage fn_stPanel(int iWidth, int iHeight) {
  stWrtMenuImage st = fn_stCanvas(iWidth, iHeight, 0);
  fn_vGradient(&st, 0, iHeight, {4, 6, 12}, {2, 3, 7});
  fn_vBevel(&st, 2, fn_uwRgb(10, 14, 24), fn_uwRgb(3, 4, 9));
  fn_vRoundCorners(&st, 8);
  return st;
}

// A list or value box: a dark well with a thin rim; a list's well is lighter, so that the
// chosen line's inverted (dark) text shows on it as well as the white text of the others.
stWrtMenuImage fn_stWell(int iWidth, int iHeight, stRgb stInside = {2, 2, 4}) {
  stWrtMenuImage st = fn_stCanvas(iWidth, iHeight, fn_uw(stInside));
  fn_vBevel(&st, 1, fn_uwRgb(1, 1, 2), fn_uwRgb(12, 14, 20));
  return st;
}

// A slider's track: a groove along the middle of a transparent strip, with ticks.
stWrtMenuImage fn_stTrack(int iWidth, int iHeight) {
  stWrtMenuImage st = fn_stCanvas(iWidth, iHeight, 0);
  const int y0 = iHeight / 2 - 3;
  fn_vFillRect(&st, 0, y0, iWidth, y0 + 6, fn_uwRgb(2, 2, 4));
  fn_vFillRect(&st, 0, y0 + 6, iWidth, y0 + 7, fn_uwRgb(12, 14, 20));
  for (int x = 0; x < iWidth; x += iWidth / 8) fn_vFillRect(&st, x, y0 - 5, x + 1, y0, fn_uwRgb(12, 14, 20));
  return st;
}

// A circuit's outline from its geometry: the centreline of every slice seen from above,
// fitted into a dark well, drawn as a light road with the start marked in red.
stWrtMenuImage fn_stCircuitPicture(const stWrtTrackLayout &stLayout, int iWidth, int iHeight) {
  stWrtMenuImage st = fn_stWell(iWidth, iHeight);
  const std::vector<std::array<stVector, 2>> a_aSlices = WRT_fn_a_stCrossSections(stLayout, 0.0);
  if (a_aSlices.empty()) return st;
  // The plan is the two axes the loop spans most.
  double a3_dMin[3] = {1e30, 1e30, 1e30}, a3_dMax[3] = {-1e30, -1e30, -1e30};
  std::vector<std::array<double, 3>> a_aPoints;
  for (const auto &a : a_aSlices) {
    const std::array<double, 3> a3 = {a[0].x / 65536.0, a[0].y / 65536.0, a[0].z / 65536.0};
    for (int k = 0; k < 3; ++k) a3_dMin[k] = std::min(a3_dMin[k], a3[k]), a3_dMax[k] = std::max(a3_dMax[k], a3[k]);
    a_aPoints.push_back(a3);
  }
  int iU = 0, iV = 1;
  const double a3_dSpan[3] = {a3_dMax[0] - a3_dMin[0], a3_dMax[1] - a3_dMin[1], a3_dMax[2] - a3_dMin[2]};
  if (a3_dSpan[2] > std::min(a3_dSpan[0], a3_dSpan[1])) (a3_dSpan[0] < a3_dSpan[1] ? iU : iV) = 2;
  if (iU > iV) std::swap(iU, iV);
  const double dScale =
      std::min((iWidth - 24) / std::max(a3_dSpan[iU], 1.0), (iHeight - 24) / std::max(a3_dSpan[iV], 1.0));
  const double dLeft = 0.5 * (iWidth - dScale * a3_dSpan[iU]), dTop = 0.5 * (iHeight - dScale * a3_dSpan[iV]);
  const auto fn_iX = [&](const std::array<double, 3> &a) {
    return static_cast<int>(dLeft + dScale * (a[iU] - a3_dMin[iU]));
  };
  // Up on the picture is the far side of the plan.
  const auto fn_iY = [&](const std::array<double, 3> &a) {
    return static_cast<int>(iHeight - 1 - dTop - dScale * (a[iV] - a3_dMin[iV]));
  };
  for (int iPass = 0; iPass < 2; ++iPass)
    for (size_t i = 0; i < a_aPoints.size(); ++i) {
      const std::array<double, 3> &a = a_aPoints[i], &b = a_aPoints[(i + 1) % a_aPoints.size()];
      const int iSteps = std::max(std::abs(fn_iX(b) - fn_iX(a)), std::abs(fn_iY(b) - fn_iY(a))) + 1;
      for (int k = 0; k <= iSteps; ++k) {
        const int x = fn_iX(a) + (fn_iX(b) - fn_iX(a)) * k / iSteps, y = fn_iY(a) + (fn_iY(b) - fn_iY(a)) * k / iSteps;
        fn_vDisc(&st, x, y, iPass == 0 ? 4 : 2, iPass == 0 ? fn_uwRgb(20, 22, 26) : fn_uwRgb(8, 8, 9));
      }
    }
  fn_vDisc(&st, fn_iX(a_aPoints[0]), fn_iY(a_aPoints[0]), 4, fn_uwRgb(30, 4, 4));
  return st;
}

// A circuit not offered yet: the well crossed by dashed diagonals.
stWrtMenuImage fn_stNoCircuitPicture(int iWidth, int iHeight) {
  stWrtMenuImage st = fn_stWell(iWidth, iHeight);
  for (int x = 0; x < iWidth; ++x) {
    if ((x / 6) & 1) continue;
    const int y = x * (iHeight - 1) / (iWidth - 1);
    fn_vPut(&st, x, y, fn_uwRgb(10, 10, 12)), fn_vPut(&st, x, iHeight - 1 - y, fn_uwRgb(10, 10, 12));
  }
  return st;
}

// The teams' colours: a body colour and a stripe colour each, in the roster's team order.
const stRgb C_a_stTeamBody[] = {{28, 4, 4},  {4, 10, 28}, {30, 26, 4},  {4, 22, 8},   {24, 24, 26}, {20, 6, 22},
                                {30, 14, 2}, {4, 24, 24}, {12, 12, 14}, {28, 16, 20}, {14, 20, 6}};
const stRgb C_a_stTeamStripe[] = {{30, 30, 30}, {30, 30, 8}, {4, 4, 6},   {30, 30, 30}, {28, 4, 4},  {30, 28, 8},
                                  {4, 4, 6},    {30, 8, 20}, {28, 22, 4}, {30, 30, 30}, {30, 30, 30}};
constexpr int C_iNbTeamColours = static_cast<int>(sizeof C_a_stTeamBody / sizeof C_a_stTeamBody[0]);

// A team's car seen from the side, in a well: a long low body with a stripe, a cockpit and
// its driver's helmet, front and rear wings, two wheels.
stWrtMenuImage fn_stCarPicture(int iTeam) {
  stWrtMenuImage st = fn_stWell(240, 110, {3, 4, 7});
  const stRgb stBody = C_a_stTeamBody[iTeam % C_iNbTeamColours], stStripe = C_a_stTeamStripe[iTeam % C_iNbTeamColours];
  const uint16_t uwBody = fn_uw(stBody), uwDark = fn_uw(fn_stMix(stBody, {0, 0, 0}, 1, 2));
  // The ground line.
  fn_vFillRect(&st, 8, 88, 232, 90, fn_uwRgb(9, 9, 11));
  // The body: a nose that slopes down to the front wing, the side pods, the engine cover.
  for (int x = 30; x < 210; ++x) {
    const int iTop = x < 90 ? 66 - (x - 30) / 6 : (x < 170 ? 56 : 56 + (x - 170) / 5);
    const int iBottom = x < 60 ? 72 : 78;
    for (int y = iTop; y < iBottom; ++y)
      fn_vPut(&st, x, y, y < iTop + 2 ? fn_uw(fn_stMix(stBody, {31, 31, 31}, 1, 2)) : uwBody);
  }
  fn_vFillRect(&st, 60, 70, 200, 73, fn_uw(stStripe));
  // The cockpit and the helmet.
  fn_vFillRect(&st, 104, 50, 140, 57, uwDark);
  fn_vDisc(&st, 118, 49, 6, fn_uw(stStripe));
  fn_vFillRect(&st, 116, 47, 125, 50, fn_uwRgb(3, 3, 5));
  // The wings: low at the front, high at the rear on a pillar.
  fn_vFillRect(&st, 16, 72, 46, 76, uwDark);
  fn_vFillRect(&st, 196, 38, 224, 44, uwBody);
  fn_vFillRect(&st, 206, 44, 210, 60, uwDark);
  // The wheels: dark tyres with light hubs.
  for (const int cx : {62, 178}) {
    fn_vDisc(&st, cx, 76, 13, fn_uwRgb(3, 3, 3));
    fn_vDisc(&st, cx, 76, 5, fn_uwRgb(20, 20, 22));
  }
  return st;
}

// A driver's helmet in his team's colours: a disc with a stripe and a dark visor.
stWrtMenuImage fn_stHelmetPicture(int iTeam) {
  stWrtMenuImage st = fn_stWell(60, 60, {3, 4, 7});
  const stRgb stBody = C_a_stTeamBody[iTeam % C_iNbTeamColours], stStripe = C_a_stTeamStripe[iTeam % C_iNbTeamColours];
  fn_vDisc(&st, 30, 31, 22, fn_uw(stBody));
  fn_vFillRect(&st, 27, 9, 33, 53, fn_uw(stStripe));
  fn_vFillRect(&st, 14, 28, 50, 38, fn_uwRgb(2, 2, 5));
  fn_vFillRect(&st, 14, 28, 50, 30, fn_uwRgb(12, 14, 22));
  return st;
}

// A set of tyres seen from the side: a dark tyre with a coloured band, the type's colour
// (A to D for dry weather, then W for the wet).
stWrtMenuImage fn_stTyrePicture(int iType) {
  static const stRgb a5_stBand[5] = {{30, 4, 4}, {30, 28, 4}, {28, 28, 28}, {4, 24, 8}, {4, 12, 30}};
  stWrtMenuImage st = fn_stCanvas(60, 60, 0);
  fn_vDisc(&st, 30, 30, 28, fn_uwRgb(3, 3, 3));
  fn_vDisc(&st, 30, 30, 20, fn_uw(a5_stBand[std::clamp(iType, 0, 4)]));
  fn_vDisc(&st, 30, 30, 17, fn_uwRgb(4, 4, 5));
  fn_vDisc(&st, 30, 30, 9, fn_uwRgb(20, 20, 22));
  return st;
}

// An angle of 0 to 25 degrees shown by a needle: the arc, the zero mark and the needle
// turned by the angle (magnified four times, so that one degree shows).
stWrtMenuImage fn_stAnglePicture(int iDegrees) {
  stWrtMenuImage st = fn_stWell(60, 60, {3, 4, 7});
  constexpr double C_dPi = 3.14159265358979323846;
  for (int a = 0; a <= 100; ++a) {
    const double d = (90.0 - a) * C_dPi / 180.0;
    fn_vPut(&st, 30 + static_cast<int>(24.0 * std::cos(d)), 52 - static_cast<int>(24.0 * std::sin(d)),
            fn_uwRgb(12, 14, 20));
  }
  fn_vFillRect(&st, 29, 24, 31, 30, fn_uwRgb(24, 24, 26));
  const double dNeedle = (90.0 - 4.0 * iDegrees) * C_dPi / 180.0;
  for (int r = 0; r < 22; ++r)
    fn_vDisc(&st, 30 + static_cast<int>(r * std::cos(dNeedle)), 52 - static_cast<int>(r * std::sin(dNeedle)), 1,
             fn_uwRgb(30, 22, 4));
  fn_vDisc(&st, 30, 52, 3, fn_uwRgb(28, 28, 28));
  return st;
}

// A gauge: a green bar in a dark well, drawn full (the menus fill the part the value says).
stWrtMenuImage fn_stGauge(int iWidth, int iHeight) {
  stWrtMenuImage st = fn_stWell(iWidth, iHeight);
  for (int x = 1; x < iWidth - 1; ++x)
    fn_vFillRect(&st, x, 2, x + 1, iHeight - 2, fn_uw(fn_stMix({4, 26, 6}, {30, 24, 4}, x, iWidth)));
  return st;
}

// The menu background: a slate gradient under a heading band with a red and white kerb.
stWrtMenuImage fn_stMenuBackground() {
  stWrtMenuImage st = fn_stCanvas(640, 480, 0);
  fn_vGradient(&st, 0, 480, {5, 7, 12}, {1, 2, 4});
  fn_vGradient(&st, 10, 74, {8, 12, 22}, {4, 6, 12});
  for (int x = 0; x < 640; ++x)
    for (int y = 74; y < 80; ++y) fn_vPut(&st, x, y, ((x / 16) & 1) ? fn_uwRgb(28, 4, 4) : fn_uwRgb(30, 30, 30));
  return st;
}

// The title background: a night sky over a chequered band and a curving road.
stWrtMenuImage fn_stTitleBackground() {
  stWrtMenuImage st = fn_stCanvas(640, 480, 0);
  fn_vGradient(&st, 0, 300, {1, 2, 8}, {8, 6, 16});
  fn_vGradient(&st, 300, 480, {3, 8, 3}, {1, 4, 1});
  // The road: a band curving from the bottom left towards the horizon.
  for (int y = 300; y < 480; ++y) {
    const int iCentre = 320 + (480 - y) * (480 - y) / 180 - 90;
    const int iHalf = 6 + (y - 300) * 110 / 180;
    for (int x = iCentre - iHalf; x <= iCentre + iHalf; ++x) {
      const bool bEdge = x - (iCentre - iHalf) < 3 || (iCentre + iHalf) - x < 3;
      const bool bLine = std::abs(x - iCentre) <= 1 + (y - 300) / 60 && ((y / 12) & 1);
      fn_vPut(&st, x, y, bEdge ? fn_uwRgb(28, 28, 28) : (bLine ? fn_uwRgb(30, 28, 10) : fn_uwRgb(7, 7, 8)));
    }
  }
  // The chequered band under the title.
  for (int y = 128; y < 136; ++y)
    for (int x = 0; x < 640; ++x)
      fn_vPut(&st, x, y, (((x / 8) + (y / 4)) & 1) ? fn_uwRgb(30, 30, 30) : fn_uwRgb(2, 2, 2));
  // A few stars.
  uint32_t ulSeed = 12345;
  for (int i = 0; i < 90; ++i) {
    ulSeed = ulSeed * 1103515245u + 12345u;
    const int x = static_cast<int>((ulSeed >> 8) % 640);
    ulSeed = ulSeed * 1103515245u + 12345u;
    const int y = static_cast<int>((ulSeed >> 8) % 290);
    if (y < 128 || y > 136) fn_vPut(&st, x, y, fn_uwRgb(24, 24, 28));
  }
  return st;
}

// The pointer: a white arrow with a dark rim, its point at the top left.
stWrtMenuImage fn_stArrow() {
  stWrtMenuImage st = fn_stCanvas(12, 19, 0);
  for (int y = 0; y < 17; ++y) {
    const int iRight = y * 2 / 3;
    for (int x = 0; x <= iRight; ++x)
      fn_vPut(&st, x, y, x == 0 || x == iRight || y == 16 ? fn_uwRgb(3, 3, 3) : fn_uwRgb(31, 31, 31));
  }
  return st;
}

bool fn_bImage(const std::string &szFolder, const char *szName, const stWrtMenuImage &st) {
  return WRT_fn_bWriteMenuImage(szFolder + szName, st);
}

} // namespace

bool WRT_fn_bNumberedMenuTexts(const std::string &szSource, std::vector<std::string> *p_a_szLines,
                               std::string *p_szError) {
  p_a_szLines->clear();
  std::vector<bool> a_bGiven;
  std::istringstream xIn(szSource);
  std::string szLine;
  for (int iLine = 1; std::getline(xIn, szLine); ++iLine) {
    if (szLine.empty() || szLine[0] == '#') continue;
    size_t ulDigits = 0;
    while (ulDigits < szLine.size() && szLine[ulDigits] >= '0' && szLine[ulDigits] <= '9') ++ulDigits;
    const auto fn_bFail = [&](const char *szWhy) {
      *p_szError = "line " + std::to_string(iLine) + ": " + szWhy;
      return false;
    };
    if (ulDigits == 0 || ulDigits > 3) return fn_bFail("a number from 0 to 999 first");
    if (ulDigits < szLine.size() && szLine[ulDigits] != ' ') return fn_bFail("a blank after the number");
    const size_t ulNumber = static_cast<size_t>(std::atoi(szLine.substr(0, ulDigits).c_str()));
    const std::string szText = ulDigits < szLine.size() ? szLine.substr(ulDigits + 1) : "";
    if (szText.size() > 99) return fn_bFail("a text of more than 99 characters");
    if (ulNumber >= p_a_szLines->size()) p_a_szLines->resize(ulNumber + 1), a_bGiven.resize(ulNumber + 1);
    if (a_bGiven[ulNumber]) return fn_bFail("a number given twice");
    a_bGiven[ulNumber] = true;
    (*p_a_szLines)[ulNumber] = szText;
  }
  return true;
}

bool WRT_fn_bWriteSampleMenuPictures(const std::string &szFolder) {
  static const char *const a4_szButtons[4] = {"BtnUp.img", "BtnOver.img", "BtnOff.img", "BtnDown.img"};
  static const char *const a4_szLess[4] = {"LessUp.img", "LessOver.img", "LessOff.img", "LessDown.img"};
  static const char *const a4_szMore[4] = {"MoreUp.img", "MoreOver.img", "MoreOff.img", "MoreDown.img"};
  for (int i = 0; i < 4; ++i)
    if (!fn_bImage(szFolder, a4_szButtons[i], fn_stButton(200, 40, C_a4_stButtonFaces[i], i == 3)) ||
        !fn_bImage(szFolder, a4_szLess[i], fn_stSignButton(i, false)) ||
        !fn_bImage(szFolder, a4_szMore[i], fn_stSignButton(i, true)))
      return false;
  // The six looks of a radio button: chosen and not, each normal, under the pointer, locked.
  static const char *const a6_szRadio[6] = {"RadOn.img",      "RadOff.img",    "RadOnOver.img",
                                            "RadOffOver.img", "RadOnLock.img", "RadOffLock.img"};
  static const char *const a6_szSmallRadio[6] = {"RadSOn.img",      "RadSOff.img",    "RadSOnOver.img",
                                                 "RadSOffOver.img", "RadSOnLock.img", "RadSOffLock.img"};
  static const char *const a6_szTinyRadio[6] = {"RadTOn.img",      "RadTOff.img",    "RadTOnOver.img",
                                                "RadTOffOver.img", "RadTOnLock.img", "RadTOffLock.img"};
  for (int i = 0; i < 6; ++i)
    if (!fn_bImage(szFolder, a6_szRadio[i], fn_stRadio(i % 2 == 0, i / 2, 220)) ||
        !fn_bImage(szFolder, a6_szSmallRadio[i], fn_stRadio(i % 2 == 0, i / 2, 160)) ||
        !fn_bImage(szFolder, a6_szTinyRadio[i], fn_stRadio(i % 2 == 0, i / 2, 28)))
      return false;
  // A slider's knob in the four looks of a button.
  static const char *const a4_szKnob[4] = {"KnobUp.img", "KnobOver.img", "KnobOff.img", "KnobDown.img"};
  for (int i = 0; i < 4; ++i)
    if (!fn_bImage(szFolder, a4_szKnob[i], fn_stButton(14, 24, C_a4_stButtonFaces[i], i == 3))) return false;
  if (!fn_bImage(szFolder, "Track.img", fn_stTrack(460, 24))) return false;
  // The lobby's waiting light: a green lamp in a dark rim.
  stWrtMenuImage stLight = fn_stCanvas(20, 20, 0);
  fn_vDisc(&stLight, 10, 10, 9, fn_uwRgb(3, 3, 4));
  fn_vDisc(&stLight, 10, 10, 7, fn_uwRgb(6, 30, 8));
  fn_vDisc(&stLight, 8, 8, 2, fn_uwRgb(24, 31, 24));
  if (!fn_bImage(szFolder, "Light.img", stLight)) return false;
  // The circuits' pictures: the oval, the Grand Prix circuit, one for those not offered.
  if (!fn_bImage(szFolder, "CircOvalia.img", fn_stCircuitPicture(WRT_fn_stSampleLayout(), 240, 150)) ||
      !fn_bImage(szFolder, "CircKorvanta.img", fn_stCircuitPicture(WRT_fn_stGrandPrixLayout(), 240, 150)) ||
      !fn_bImage(szFolder, "CircNone.img", fn_stNoCircuitPicture(240, 150)))
    return false;
  // The set-up pages: tabs and the middle-sized buttons in the four looks of a button, the
  // short slider track, the gauge, the panel, the tyre sets and the angle pictures.
  static const char *const a4_szTabs[4] = {"TabUp.img", "TabOver.img", "TabOff.img", "TabDown.img"};
  static const char *const a4_szMiddle[4] = {"BtnMidUp.img", "BtnMidOver.img", "BtnMidOff.img", "BtnMidDown.img"};
  for (int i = 0; i < 4; ++i)
    if (!fn_bImage(szFolder, a4_szTabs[i], fn_stButton(100, 26, C_a4_stButtonFaces[i], i == 3)) ||
        !fn_bImage(szFolder, a4_szMiddle[i], fn_stButton(150, 40, C_a4_stButtonFaces[i], i == 3)))
      return false;
  if (!fn_bImage(szFolder, "TrackShort.img", fn_stTrack(260, 24)) ||
      !fn_bImage(szFolder, "Gauge.img", fn_stGauge(100, 12)) ||
      !fn_bImage(szFolder, "PnlSetup.img", fn_stPanel(608, 232)))
    return false;
  for (int iType = 0; iType < 5; ++iType) {
    const std::string szName = std::string("Tyre") + "ABCDW"[iType] + ".img";
    if (!fn_bImage(szFolder, szName.c_str(), fn_stTyrePicture(iType))) return false;
  }
  for (int iDegrees = 0; iDegrees <= 25; ++iDegrees) {
    char szName[16];
    std::snprintf(szName, sizeof szName, "Angle%02d.img", iDegrees);
    if (!fn_bImage(szFolder, szName, fn_stAnglePicture(iDegrees))) return false;
  }
  // A car and a helmet per team of the sample roster, named by the team's number.
  for (int iTeam = 0; iTeam < C_iNbTeamColours; ++iTeam) {
    const std::string szTeam = std::to_string(100 + iTeam);
    if (!fn_bImage(szFolder, ("Car" + szTeam + ".img").c_str(), fn_stCarPicture(iTeam)) ||
        !fn_bImage(szFolder, ("Helmet" + szTeam + ".img").c_str(), fn_stHelmetPicture(iTeam)))
      return false;
  }
  if (!fn_bImage(szFolder, "Z9title.img", fn_stTitleBackground()) ||
      !fn_bImage(szFolder, "ListTeam.img", fn_stWell(240, 220, {8, 10, 17})) ||
      !fn_bImage(szFolder, "ListLobby.img", fn_stWell(300, 120, {8, 10, 17})) ||
      !fn_bImage(szFolder, "ListHalf.img", fn_stWell(260, 240, {8, 10, 17})) ||
      !fn_bImage(szFolder, "ListPlayers.img", fn_stWell(300, 160, {8, 10, 17})) ||
      !fn_bImage(szFolder, "Z9back.img", fn_stMenuBackground()) ||
      !fn_bImage(szFolder, "PnlWide.img", fn_stPanel(560, 320)) ||
      !fn_bImage(szFolder, "PnlColumn.img", fn_stPanel(280, 345)) ||
      !fn_bImage(szFolder, "ListSkill.img", fn_stWell(240, 110, {8, 10, 17})) ||
      !fn_bImage(szFolder, "ListCircuit.img", fn_stWell(300, 140, {8, 10, 17})) ||
      !fn_bImage(szFolder, "ValueBox.img", fn_stWell(80, 32)) ||
      !fn_bImage(szFolder, "NameBox.img", fn_stWell(160, 32)) || !fn_bImage(szFolder, "Z9arrow.img", fn_stArrow()))
    return false;
  // The fonts: the game's dot face at four sizes and inks.
  if (!WRT_fn_bWriteBitmapFont(szFolder + "Menu.mbf", WRT_fn_stSampleBitmapFont(2, fn_uwRgb(31, 31, 31), 0)) ||
      !WRT_fn_bWriteBitmapFont(szFolder + "Title.mbf", WRT_fn_stSampleBitmapFont(7, fn_uwRgb(31, 27, 4), 0)) ||
      !WRT_fn_bWriteBitmapFont(szFolder + "Label.mbf", WRT_fn_stSampleBitmapFont(2, fn_uwRgb(20, 25, 31), 0)) ||
      !WRT_fn_bWriteBitmapFont(szFolder + "Heading.mbf", WRT_fn_stSampleBitmapFont(4, fn_uwRgb(31, 31, 24), 0)))
    return false;
  if (!PLT_fn_bCreateDirectories((szFolder + "CURSOR").c_str())) return false;
  return WRT_fn_bWriteCursorFile(szFolder + "CURSOR/cursor.txt", {{"1", "0", "0", "Z9arrow.img"}, true, false});
}

bool WRT_fn_bWriteSampleMenuSet(const std::string &szFolder, const tdaWrtMenuScriptTexts &a_stScripts,
                                const std::string &szNumberedTexts, std::string *p_szError) {
  if (!PLT_fn_bCreateDirectories(szFolder.c_str())) {
    *p_szError = PLT_fn_szLastWriteFailure();
    return false;
  }
  for (const auto &[szName, szText] : a_stScripts) {
    tdaWrtBytes a_uc;
    std::string szWhy;
    if (!WRT_fn_bAssembleMenuText(szText, &a_uc, &szWhy)) {
      *p_szError = szName + ": " + szWhy;
      return false;
    }
    if (!WRT_fn_bWriteFileBytes(szFolder + szName, a_uc)) {
      *p_szError = PLT_fn_szLastWriteFailure();
      return false;
    }
  }
  std::vector<std::string> a_szLines;
  std::string szWhy;
  if (!WRT_fn_bNumberedMenuTexts(szNumberedTexts, &a_szLines, &szWhy)) {
    *p_szError = "the menu texts: " + szWhy;
    return false;
  }
  if (!WRT_fn_bWriteMenuTextTable(szFolder, {a_szLines, true, false}) || !WRT_fn_bWriteSampleMenuPictures(szFolder)) {
    *p_szError = PLT_fn_szLastWriteFailure();
    return false;
  }
  return true;
}
