// The sample circuit.
#include "tools/writers/circuit_sample.h"
#include "tools/writers/weather_writer.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <tuple>

#include "render/polygon.h"
#include "sim/circuit.h"
#include "tools/writers/roster_writer.h"
#include "tools/writers/texture_samples.h"

namespace {

constexpr double C_dPi = 3.14159265358979323846;
constexpr int32_t C_lNbCars = 22;

using stSegment = stWrtTrackPiece;
using tdSegments = std::vector<stSegment>;

struct stStation {
  double x, y, z, dHeading, dBank, s;
  int iSegment;
  double dVergeLeft, dVergeRight;
  double dPieceBank; // the whole banking of its piece (dBank eases in and out of it)
};

// Moves a point heading h along ds of a piece: straight on, or along the chord of the arc.
void fn_vAdvance(const stSegment &stS, double ds, double &x, double &y, double &h) {
  if (stS.dRadius == 0) {
    x += ds * std::cos(h);
    y += ds * std::sin(h);
    return;
  }
  const double dTurn = stS.iTurn * ds / stS.dRadius;
  const double c = 2 * stS.dRadius * std::sin(std::fabs(dTurn) / 2);
  x += c * std::cos(h + dTurn / 2);
  y += c * std::sin(h + dTurn / 2);
  h += dTurn;
}

std::vector<stStation> fn_a_stStations(const tdSegments &a_stSegments) {
  std::vector<stStation> a_st;
  double x = 0, y = 0, h = 0, s = 0;
  int iSeg = 0;
  const int iNbSeg = static_cast<int>(a_stSegments.size());
  // The outer side rises: the right of a left bend, the left of a right one.
  const auto fn_dBank = [&](int i) { return a_stSegments[i].dBank * a_stSegments[i].iTurn; };
  for (const stSegment &stS : a_stSegments) {
    const int n = static_cast<int>(std::lround(stS.dLength / C_dSampleSliceLength));
    const double dBank = fn_dBank(iSeg), dBefore = fn_dBank((iSeg + iNbSeg - 1) % iNbSeg),
                 dAfter = fn_dBank((iSeg + 1) % iNbSeg);
    for (int i = 0; i < n; ++i) {
      double f = static_cast<double>(i) / n;
      if (stS.bEase) f = f * f * (3 - 2 * f);
      // The banking comes in over the first slices of the piece and goes out over its last:
      // a whole change of bank within one slice twists its quads so far out of a plane that
      // the road folds under the wheels.
      double dEased = dBank, fIn = 1;
      if (std::fabs(dBefore) < std::fabs(dBank) && i < C_iSampleBankEase) {
        fIn = static_cast<double>(i) / C_iSampleBankEase;
        dEased = dBefore + (dBank - dBefore) * fIn;
      }
      const double fOut = static_cast<double>(n - i) / C_iSampleBankEase;
      if (std::fabs(dAfter) < std::fabs(dBank) && fOut < fIn) dEased = dAfter + (dBank - dAfter) * fOut;
      a_st.push_back(
          {x, y, stS.dZ0 + (stS.dZ1 - stS.dZ0) * f, h, dEased, s, iSeg, stS.dVergeLeft, stS.dVergeRight, dBank});
      const double ds = stS.dLength / n;
      fn_vAdvance(stS, ds, x, y, h);
      s += ds;
    }
    ++iSeg;
  }
  // Closing station: the start again.
  a_st.push_back({0, 0, 0, 2 * C_dPi, 0, s, iSeg - 1, a_stSegments[0].dVergeLeft, a_stSegments[0].dVergeRight, 0});
  return a_st;
}

// Parts of the ideal line (the arc kinds the computer drivers read).
constexpr int C_iPartBend = 0, C_iPartEntry = 1, C_iPartStraight = 2, C_iPartZone = 3;

// Speed through a bend of the loop (m/s): a share of what the sample car's grip holds on
// its radius, the grip growing with the downforce (v^2 / r = share (a0 + k v^2)), a little
// more on the banked bend; at most the top speed. The share is the layout's.
double fn_dCornerSpeed(const tdSegments &a_stSegments, int iSeg, double dShare) {
  // Lateral grip the downforce adds per (m/s)^2 (the sample car holds 1.7 g at 100 km/h, 3.3 g at 250).
  constexpr double C_dDownforceGrip = 0.004;
  const stSegment &stS = a_stSegments[iSeg];
  const double dDen = 1.0 - dShare * C_dDownforceGrip * stS.dRadius;
  const double v = dDen > 0 ? std::sqrt(dShare * C_dSampleLateralGrip * stS.dRadius / dDen) : C_dSampleTopSpeed;
  return std::min(C_dSampleTopSpeed, v * (stS.dBank > 0 ? 1.05 : 1.0));
}

// The sample car's acceleration at speed v (m/s2): falling to nothing at its top speed.
double fn_dAcceleration(double v) {
  const double f = v / C_dSampleTopSpeed;
  return C_dSampleAcceleration * (1 - f * f);
}

// Braking distance the drivers' formula gives from v down to c for a braking skill.
double fn_dFormulaDistance(double v, double c, int iSkill) {
  const double k = 38.0 - iSkill;
  return 0.0142822 * (v * v - c * c) + 0.0142822 * k * (v - c);
}

// Speed at the end of each straight of the loop when it is taken flat out from the
// bend before it.
std::vector<double> fn_a_dStraightEndSpeeds(const tdSegments &a_stSegments, double dShare) {
  const int iNb = static_cast<int>(std::size(a_stSegments));
  std::vector<double> a_d(iNb, 0);
  for (int i = 0; i < iNb; ++i) {
    if (a_stSegments[i].dRadius != 0) continue;
    double v = fn_dCornerSpeed(a_stSegments, (i + iNb - 1) % iNb, dShare);
    for (double s = 0; s < a_stSegments[i].dLength; s += 1.0) v = std::sqrt(v * v + 2 * fn_dAcceleration(v));
    a_d[i] = std::min(v, C_dSampleTopSpeed);
  }
  return a_d;
}

// Ideal speed at every station: the bends' speeds, accelerating out of them and
// braking into them at the sample car's rates.
std::vector<double> fn_a_dIdealSpeeds(const tdSegments &a_stSegments, const std::vector<stStation> &a_stSt,
                                      double dShare) {
  const size_t n = a_stSt.size();
  std::vector<double> a_d(n, C_dSampleTopSpeed);
  for (size_t k = 0; k < n; ++k)
    if (a_stSegments[a_stSt[k].iSegment].dRadius != 0)
      a_d[k] = fn_dCornerSpeed(a_stSegments, a_stSt[k].iSegment, dShare);
  // Two rounds so the lap's end joins its start.
  for (int r = 0; r < 2; ++r)
    for (size_t k = 1; k <= n; ++k) {
      const size_t i = k % n, j = k - 1;
      const double v = a_d[j];
      a_d[i] = std::min(a_d[i], std::sqrt(v * v + 2 * fn_dAcceleration(v) * C_dSampleSliceLength));
    }
  for (int r = 0; r < 2; ++r)
    for (size_t k = n; k-- > 0;) {
      const size_t i = k, j = (k + 1) % n;
      a_d[i] = std::min(a_d[i], std::sqrt(a_d[j] * a_d[j] + 2 * C_dSampleBraking * C_dSampleSliceLength));
    }
  return a_d;
}

// Part of the ideal line a station lies on, as segment x 4 + part. A straight ends in
// an entry arc, where the braking the drivers' distance formula leaves out (for the
// latest braker) is done, and before it a braking zone long enough for the
// earliest braker (skill 0) to start braking in it.
int fn_iArcPart(const tdSegments &a_stSegments, const std::vector<stStation> &a_stSt, int k, double dShare) {
  const stStation &stS = a_stSt[k];
  const int iSeg = stS.iSegment;
  if (a_stSegments[iSeg].dRadius != 0) return iSeg * 4 + C_iPartBend;
  double dEndS = 0;
  for (const stStation &stO : a_stSt)
    if (stO.iSegment == iSeg) dEndS = stO.s + C_dSampleSliceLength;
  const double dLeft = dEndS - stS.s;
  const int iBend = (iSeg + 1) % static_cast<int>(std::size(a_stSegments));
  const double v = fn_a_dStraightEndSpeeds(a_stSegments, dShare)[iSeg],
               c = fn_dCornerSpeed(a_stSegments, iBend, dShare);
  const double dEntry =
      std::max(0.0, (v * v - c * c) / (2 * C_dSampleBraking) - fn_dFormulaDistance(v, c, C_iSampleLatestBraker));
  const double dZone = std::max(C_dSampleZoneLength, fn_dFormulaDistance(v, c, 0) + 20.0);
  if (dLeft <= dEntry) return iSeg * 4 + C_iPartEntry;
  if (dLeft <= dEntry + dZone) return iSeg * 4 + C_iPartZone;
  return iSeg * 4 + C_iPartStraight;
}

stVector fn_stV(double x, double y, double z) { return {fn_rFromFloat(x), fn_rFromFloat(y), fn_rFromFloat(z)}; }

// A point of the cross-section at offset o (positive to the left) of a station.
stVector fn_stAt(const stStation &stS, double o, double dz = 0) {
  const double lx = -std::sin(stS.dHeading), ly = std::cos(stS.dHeading);
  return fn_stV(stS.x + o * lx, stS.y + o * ly, stS.z - stS.dBank * o + dz);
}

// How far (16.16) the sums of a quad's two diagonal corner heights may differ for it to
// count as flat.
constexpr int64_t C_lFlatTolerance = 64;
// Width of the strips a quad that is not flat is cut into (m).
constexpr double C_dBankStripWidth = 2.0;

const uint8_t C_a_ucRoadUV[8] = {0, 0, 63, 0, 63, 63, 0, 63};
const uint8_t C_a_ucGrassUV[8] = {64, 0, 127, 0, 127, 63, 64, 63};
const uint8_t C_a_ucKerbUV[8] = {128, 0, 191, 0, 191, 31, 128, 31};

// A textured ground triangle of corners i, j, k of a quad, with their corners' texture
// coordinates.
void fn_vAddGroundTriangle(stWrtObject &stObj, const stVector a_stV[4], const uint8_t *a_ucUV,
                           const std::array<int, 3> &a_i, uint8_t ucContact, uint8_t ucBump) {
  stVector a_stT[3];
  uint8_t a_ucT[6];
  for (int k = 0; k < 3; ++k) {
    a_stT[k] = a_stV[a_i[k]];
    a_ucT[2 * k] = a_ucUV[2 * a_i[k]];
    a_ucT[2 * k + 1] = a_ucUV[2 * a_i[k] + 1];
  }
  WRT_fn_vAddTexturedTriangle(stObj, a_stT, ucContact, ucBump, 0, a_ucT);
}

void fn_vAddGround(stWrtObject &stObj, const stStation &a, const stStation &b, double o1, double o2, uint8_t ucBump,
                   const uint8_t *a_ucUV, uint8_t ucExtraFlags = 0) {
  const stVector a_stV[4] = {fn_stAt(a, o1), fn_stAt(b, o1), fn_stAt(b, o2), fn_stAt(a, o2)};
  const uint8_t ucContact = C_ucContactGround | C_ucFaceExists | ucExtraFlags;
  if (std::llabs(int64_t{a_stV[0].z} + a_stV[2].z - a_stV[1].z - a_stV[3].z) <= C_lFlatTolerance) {
    WRT_fn_vAddTexturedQuad(stObj, a_stV, ucContact, ucBump, 0, a_ucUV);
    return;
  }
  // Where the banking changes the corners do not lie in one plane, and a ground face
  // takes one normal: the quad goes in as strips across it, each two triangles split
  // along its lower diagonal, so the road only sags a little there and never rises
  // into a crest.
  const int iNbStrips = std::max(1, static_cast<int>(std::ceil(std::fabs(o2 - o1) / C_dBankStripWidth - 1e-9)));
  for (int k = 0; k < iNbStrips; ++k) {
    const double f0 = static_cast<double>(k) / iNbStrips, f1 = static_cast<double>(k + 1) / iNbStrips;
    const double oA = o1 + (o2 - o1) * f0, oB = o1 + (o2 - o1) * f1;
    const stVector a_stS[4] = {fn_stAt(a, oA), fn_stAt(b, oA), fn_stAt(b, oB), fn_stAt(a, oB)};
    // Texture coordinates across the strip: the quad's own, shared out along the offset.
    uint8_t a_ucS[8];
    for (int c = 0; c < 2; ++c) {
      const auto fn_ucMix = [&](int iFrom, int iTo, double f) {
        return static_cast<uint8_t>(std::lround(a_ucUV[iFrom] + (a_ucUV[iTo] - a_ucUV[iFrom]) * f));
      };
      a_ucS[0 + c] = fn_ucMix(0 + c, 6 + c, f0);
      a_ucS[2 + c] = fn_ucMix(2 + c, 4 + c, f0);
      a_ucS[4 + c] = fn_ucMix(2 + c, 4 + c, f1);
      a_ucS[6 + c] = fn_ucMix(0 + c, 6 + c, f1);
    }
    const bool b02 = int64_t{a_stS[0].z} + a_stS[2].z < int64_t{a_stS[1].z} + a_stS[3].z;
    fn_vAddGroundTriangle(stObj, a_stS, a_ucS, b02 ? std::array{0, 1, 2} : std::array{1, 2, 3}, ucContact, ucBump);
    fn_vAddGroundTriangle(stObj, a_stS, a_ucS, b02 ? std::array{0, 2, 3} : std::array{1, 3, 0}, ucContact, ucBump);
  }
}

// The coefficients of slice k of the hump (t along the quad, x, from its corner V0; the
// height the same across it): the half it lies in is a smoothstep of y = (a + b t) / n
// (n slices a half, y rising on the first half and falling on the second), which
// expands exactly into the cubic h (a + b t)^2 / n^2 (3 - 2 (a + b t) / n) in t.
std::array<float, 21> fn_a_fHumpPatch(int k, double z0, double dHalfWidth) {
  const double n = C_iSamplePatchSlices / 2, h = C_dSamplePatchHeight;
  const double a = k < n ? k : C_iSamplePatchSlices - k, b = k < n ? 1 : -1;
  std::array<float, 21> a_f{};
  a_f[1] = static_cast<float>(1.0 / C_dSampleSliceLength);
  a_f[10] = static_cast<float>(2 * dHalfWidth);
  a_f[12] = static_cast<float>(z0 + h * (3 * a * a / (n * n) - 2 * a * a * a / (n * n * n)));
  a_f[13] = static_cast<float>(h * (6 * a * b / (n * n) - 6 * a * a * b / (n * n * n)));
  a_f[14] = static_cast<float>(h * (3 * b * b / (n * n) - 6 * a * b * b / (n * n * n)));
  a_f[15] = static_cast<float>(h * (-2 * b * b * b / (n * n * n)));
  a_f[20] = 3;
  return a_f;
}

void fn_vAddWall(stWrtObject &stObj, const stStation &a, const stStation &b, double o, bool bLeft) {
  const stVector stA0 = fn_stAt(a, o), stB0 = fn_stAt(b, o);
  // Where the banking lifts the outside, the wall there rises by twice as much as the foot
  // rises at the piece's whole banking: a car running up the banking into it leaves the
  // ground and would jump a low wall. The wall keeps that height along the whole bend, where
  // the banking eases in and out too (a car thrown up by the banking lands there).
  const double dHeight = C_dSampleWallHeight + 2 * std::max(0.0, -a.dPieceBank * o);
  const stVector stA1 = fn_stAt(a, o, dHeight), stB1 = fn_stAt(b, o, dHeight);
  // Facing the track.
  if (bLeft) {
    const stVector a_stV[4] = {stA0, stB0, stB1, stA1};
    WRT_fn_vAddQuad(stObj, a_stV, C_ucContactNoPatch | C_ucFaceExists, 0, 0x9090A0);
  } else {
    const stVector a_stV[4] = {stB0, stA0, stA1, stB1};
    WRT_fn_vAddQuad(stObj, a_stV, C_ucContactNoPatch | C_ucFaceExists, 0, 0x9090A0);
  }
}

std::vector<uint8_t> fn_a_ucI32(std::initializer_list<int32_t> a_l) {
  std::vector<uint8_t> a_uc;
  for (int32_t l : a_l)
    for (int i = 0; i < 4; ++i) a_uc.push_back(static_cast<uint8_t>(static_cast<uint32_t>(l) >> (8 * i)));
  return a_uc;
}

stWrtDecorModel fn_stDecorModel(const char *szName, tdrReal rX, tdrReal rY, tdrReal rZ, uint32_t ulColour,
                                tdrReal rMass) {
  stWrtDecorModel stM;
  stM.szName = szName;
  stM.stTexture = WRT_fn_stSampleCircuitTextures();
  stM.stObject = WRT_fn_stMakeOldBox(rX, rY, rZ, ulColour);
  stM.stPrism = {rX / 2, rY / 2, rZ / 2, stM.stObject.lRadius, {0, 0, rZ / 2}};
  stM.rMass = rMass;
  stM.stInertia = {rMass / 6, rMass / 6, rMass / 6};
  stM.lResistance = 500;
  stM.rFriction = C_rOne / 2;
  if (rMass > 0)
    for (int k = 0; k < 4; ++k) {
      stContact stC{};
      stC.rRadius = C_rOne / 4;
      stC.stLocal = {(k & 1) ? rX / 2 : -rX / 2, (k & 2) ? rY / 2 : -rY / 2, 0};
      stC.rMass = rMass / 4;
      stM.a_stContacts.push_back(stC);
    }
  return stM;
}

// The pit lane beside the start straight, on its left verge: an entry run from the road
// at x = 200 to y = 8, the lane along the boxes (x = 270 to 390, y = 11.5) and an exit
// run back onto the road at x = 490, every 10 m; its points carry the speed limit (bit
// 0 of the flag word) from the entry line where the lane leaves the road (x = 200) to the
// exit line where the exit run reaches it (x = 410), and a speed of 11 m/s; the lane
// joins the main arcs before and after it.
void fn_vAddSamplePitLane(stWrtCircuit &stC, double dLap, const std::vector<int> &a_iFirst) {
  auto fn_iArcOfPoint = [&](int iPoint) {
    int iArc = 0;
    for (size_t j = 0; j < a_iFirst.size(); ++j)
      if (a_iFirst[j] <= iPoint) iArc = static_cast<int>(j);
    return iArc;
  };
  const int iFirstPoint = static_cast<int>(stC.stArcs.a_aPoints.size());
  const int iMainArcs = static_cast<int>(stC.stArcs.a_aArcs.size());
  std::vector<std::pair<double, double>> a_xLane;
  const double a_dEntry[6] = {1.0, 2.5, 4.0, 5.5, 7.0, 8.0};
  for (int i = 0; i < 6; ++i) a_xLane.push_back({200.0 + 10 * i, a_dEntry[i]});
  for (double x = 260; x <= 400; x += 10) a_xLane.push_back({x, 8.0});
  const double a_dExit[9] = {7.0, 6.0, 5.0, 4.0, 3.0, 2.0, 1.0, 0.5, 0.2};
  for (int i = 0; i < 9; ++i) a_xLane.push_back({410.0 + 10 * i, a_dExit[i]});
  const int iNb = static_cast<int>(a_xLane.size());
  for (int i = 0; i < iNb; ++i) {
    const auto [x, y] = a_xLane[i];
    const auto [x1, y1] = i + 1 < iNb ? a_xLane[i + 1] : std::pair<double, double>{x + 10, y};
    const double dLen = std::hypot(x1 - x, y1 - y);
    std::array<int32_t, 20> a_lW{};
    a_lW[0] = fn_rFromFloat(x), a_lW[1] = fn_rFromFloat(y);
    a_lW[3] = fn_rFromFloat((x1 - x) / dLen), a_lW[4] = fn_rFromFloat((y1 - y) / dLen);
    a_lW[6] = static_cast<int32_t>(std::lround(dLap - x));
    // Past the exit line the lane is a run back up to racing speed.
    a_lW[7] = fn_rFromFloat(x < C_dSamplePitExitX ? 11.0 : C_dSampleTopSpeed);
    a_lW[8] = a_lW[9] = 12;
    a_lW[11] = x >= C_dSamplePitEntryX && x <= C_dSamplePitExitX ? 1 : 0;
    a_lW[18] = a_lW[19] = 24;
    stC.stArcs.a_aPoints.push_back(a_lW);
  }
  // Three arcs: entry (6 points), lane (15), exit (9). The exit run, from the exit line on,
  // leads to the first main arc that starts past its end: a computer car's cursor goes on
  // from its last point to that arc's first, and an arc that started behind the lane's end
  // sent the car back across the road for its first point.
  // (The exit run had the lane's speed: after the exit line the cars drove it at 40 km/h.)
  const int a_iCount[3] = {6, 15, 9};
  const int iAfterLane = static_cast<int>(std::lround(a_xLane.back().first / (2 * C_dSampleSliceLength)));
  int iJoin = fn_iArcOfPoint(iAfterLane);
  if (a_iFirst[iJoin] < iAfterLane) iJoin = (iJoin + 1) % iMainArcs;
  int iAt = iFirstPoint;
  for (int k = 0; k < 3; ++k) {
    std::array<int32_t, 15> a_lA{};
    a_lA[0] = 1, a_lA[1] = 2, a_lA[2] = 0;
    a_lA[7] = fn_rFromFloat(k == 2 ? C_dSampleTopSpeed : 11.0);
    a_lA[9] = a_iCount[k];
    a_lA[10] = iAt;
    a_lA[11] = k == 0 ? fn_iArcOfPoint(20) : iMainArcs + k - 1;
    a_lA[12] = k == 2 ? iJoin : iMainArcs + k + 1;
    a_lA[13] = iMainArcs + k;
    stC.stArcs.a_aArcs.push_back(a_lA);
    iAt += a_iCount[k];
  }
}
} // namespace

stWrtCircuit WRT_fn_stMakeCircuit(const stWrtTrackLayout &stLayout) {
  const tdSegments &a_stSegments = stLayout.a_stPieces;
  const std::vector<stStation> a_stSt = fn_a_stStations(a_stSegments);
  const int iNbSlices = static_cast<int>(a_stSt.size()) - 1;
  const int iNbSectors = (iNbSlices + C_iSampleSlicesPerSector - 1) / C_iSampleSlicesPerSector;

  std::vector<stWrtSector> a_stSectors;
  const double dR = C_dSampleRoadHalfWidth, dK = dR + C_dSampleKerbWidth, dW = dK + C_dSampleVergeWidth;
  // The walls of a slice: at the edge of the verges of the piece it starts on.
  const auto fn_dWallLeft = [&](const stStation &st) { return dK + st.dVergeLeft; };
  const auto fn_dWallRight = [&](const stStation &st) { return dK + st.dVergeRight; };
  for (int iSec = 0; iSec < iNbSectors; ++iSec) {
    stWrtSector stSec;
    stWrtObject &stRoute = stSec.stRoute;
    for (int k = iSec * C_iSampleSlicesPerSector; k < std::min(iNbSlices, (iSec + 1) * C_iSampleSlicesPerSector); ++k) {
      const stStation &a = a_stSt[k], &b = a_stSt[k + 1];
      const double dWL = fn_dWallLeft(a), dWR = fn_dWallRight(a);
      fn_vAddWall(stRoute, a, b, -dWR, false);
      // Verges touch the walls: a car on them runs its body probes.
      fn_vAddGround(stRoute, a, b, -dWR, -dK, 2, C_a_ucGrassUV, C_ucContactProbe);
      fn_vAddGround(stRoute, a, b, -dK, -dR, 3, C_a_ucKerbUV);
      const int iPatch = static_cast<int>(std::lround((a.x - C_dSamplePatchX0) / C_dSampleSliceLength));
      if (stLayout.bBumpPatch && a.iSegment == 0 && iPatch >= 0 && iPatch < C_iSamplePatchSlices &&
          std::fabs(a.x - C_dSamplePatchX0 - iPatch * C_dSampleSliceLength) < 1e-9) {
        stSec.a_lPatchQuads.push_back(static_cast<int32_t>(stRoute.a_stQuads.size()));
        stSec.a_aPatches.push_back(fn_a_fHumpPatch(iPatch, a.z, dR));
      }
      fn_vAddGround(stRoute, a, b, -dR, dR, 0, C_a_ucRoadUV);
      fn_vAddGround(stRoute, a, b, dR, dK, 3, C_a_ucKerbUV);
      fn_vAddGround(stRoute, a, b, dK, dWL, 2, C_a_ucGrassUV, C_ucContactProbe);
      fn_vAddWall(stRoute, a, b, dWL, true);
    }
    WRT_fn_vComputeVertexNormals(stRoute);
    stRoute.lRadius = WRT_fn_lObjectRadius(stRoute.a_stVertices);
    stVector stMin = stRoute.a_stVertices[0], stMax = stMin;
    for (const stVector &v : stRoute.a_stVertices) {
      stMin = {std::min(stMin.x, v.x), std::min(stMin.y, v.y), std::min(stMin.z, v.z)};
      stMax = {std::max(stMax.x, v.x), std::max(stMax.y, v.y), std::max(stMax.z, v.z)};
    }
    // Neighbouring boxes overlap by a metre so a point on a boundary has a sector.
    stSec.stBoxMin = {stMin.x - C_rOne / 2, stMin.y - C_rOne / 2, stMin.z};
    stSec.stBoxMax = {stMax.x + C_rOne / 2, stMax.y + C_rOne / 2, stMax.z};
    a_stSectors.push_back(std::move(stSec));
  }

  stWrtCircuit stC = WRT_fn_stMinimalCircuit(stLayout.szName, std::move(a_stSectors));
  stC.szTextureProject = "CIRCUIT";
  stC.stTextureProject = WRT_fn_stSampleCircuitTextures();
  // Visible lists: a few sectors either way; the alternate set one either way.
  for (int i = 0; i < iNbSectors; ++i) {
    stC.a_a_lVisible[i].clear();
    stC.a_a_lVisibleAlt[i].clear();
    for (int d = -stLayout.iVisible; d <= stLayout.iVisible; ++d)
      if (d != 0) stC.a_a_lVisible[i].push_back((i + d + iNbSectors) % iNbSectors);
    for (int d : {-1, 1}) stC.a_a_lVisibleAlt[i].push_back((i + d + iNbSectors) % iNbSectors);
  }

  // Ideal line: a point every two slices along the centreline. Each bend has its arc
  // (a corner), the straight before it ends in a braking zone and an entry arc where
  // the braking goes on down to the bend's speed.
  stC.stArcs.bPresent = true;
  const double dLap = a_stSt.back().s;
  stC.stArcs.ulLapStamp = static_cast<uint32_t>(std::lround(dLap));
  const std::vector<double> a_dSpeed = fn_a_dIdealSpeeds(a_stSegments, a_stSt, stLayout.dGripShare);
  std::vector<int> a_iArcOfPoint;
  for (int k = 0; k < iNbSlices; k += 2) {
    const stStation &stS = a_stSt[k];
    std::array<int32_t, 20> a_lW{};
    const stVector stP = fn_stAt(stS, 0);
    a_lW[0] = stP.x, a_lW[1] = stP.y, a_lW[2] = stP.z;
    a_lW[3] = fn_rFromFloat(std::cos(stS.dHeading)), a_lW[4] = fn_rFromFloat(std::sin(stS.dHeading));
    a_lW[6] = static_cast<int32_t>(std::lround(dLap - stS.s));
    a_lW[7] = fn_rFromFloat(a_dSpeed[k]);
    // Usable widths keep a metre off the kerbs (at speed they break a computer car's
    // suspension), the wide ones reach the walls (quarter metres).
    a_lW[8] = a_lW[9] = static_cast<int32_t>(4 * (dR - 1));
    a_lW[18] = static_cast<int32_t>(4 * fn_dWallLeft(stS));
    a_lW[19] = static_cast<int32_t>(4 * fn_dWallRight(stS));
    a_iArcOfPoint.push_back(fn_iArcPart(a_stSegments, a_stSt, k, stLayout.dGripShare));
    stC.stArcs.a_aPoints.push_back(a_lW);
  }
  // Arcs: runs of points of the same part.
  std::vector<int> a_iFirst, a_iPart;
  for (size_t i = 0; i < a_iArcOfPoint.size(); ++i)
    if (i == 0 || a_iArcOfPoint[i] != a_iArcOfPoint[i - 1]) {
      a_iFirst.push_back(static_cast<int>(i));
      a_iPart.push_back(a_iArcOfPoint[i]);
    }
  const int iNbArcs = static_cast<int>(a_iFirst.size());
  for (int i = 0; i < iNbArcs; ++i) {
    const int iPart = a_iPart[i], iSeg = iPart / 4, iKind = iPart % 4;
    const int iCount = (i + 1 < iNbArcs ? a_iFirst[i + 1] : static_cast<int>(a_iArcOfPoint.size())) - a_iFirst[i];
    // The bend a part leads to: its own segment for a bend, the next for a straight.
    const int iBend = a_stSegments[iSeg].dRadius != 0 ? iSeg : (iSeg + 1) % static_cast<int>(std::size(a_stSegments));
    std::array<int32_t, 15> a_lA{};
    a_lA[0] = iKind == C_iPartStraight ? 0 : 1;                              // field A: shorter look-ahead
    a_lA[1] = iKind == C_iPartBend ? 2 : (iKind == C_iPartStraight ? 0 : 1); // field B: harder to pass
    a_lA[2] = iKind;                                                         // kind
    a_lA[3] =
        iKind == C_iPartStraight ? iSeg + 1 : -a_stSegments[iBend].iTurn * (iBend + 1); // group: left bends negative
    a_lA[7] = fn_rFromFloat(iKind == C_iPartStraight ? C_dSampleTopSpeed
                                                     : fn_dCornerSpeed(a_stSegments, iBend, stLayout.dGripShare));
    a_lA[9] = iCount;
    a_lA[10] = a_iFirst[i];
    a_lA[11] = (i + iNbArcs - 1) % iNbArcs;
    a_lA[12] = (i + 1) % iNbArcs;
    // Braking zones aim at their entry arc, entries at their bend, others at themselves.
    a_lA[13] = iKind == C_iPartZone || iKind == C_iPartEntry ? (i + 1) % iNbArcs : i;
    stC.stArcs.a_aArcs.push_back(a_lA);
  }
  stC.stArcs.ulMainArcs = static_cast<uint32_t>(iNbArcs);
  fn_vAddSamplePitLane(stC, dLap, a_iFirst);

  // Events: timing points and a macro that resets the cars' reverb at the lap line.
  stWrtEvents &stE = stC.stEvents;
  WRT_fn_lAddEventRecords(stE, "Reset Reverb Voit", fn_a_ucI32({0}));
  WRT_fn_lAddEventRecords(stE, "Macro", std::vector<uint8_t>(8, 0));
  WRT_fn_lAddEventRecords(stE, "Init Macro", std::vector<uint8_t>(4, 0));
  WRT_fn_lAddEventRecords(stE, "Camera Vue", std::vector<uint8_t>(8, 0));
  WRT_fn_lAddEventRecords(stE, "P-Chrono Tour", {});
  WRT_fn_lAddEventRecords(stE, "P-Chrono Inter", {});
  WRT_fn_lAddEventRecords(stE, "Wrong-Way ON", {});
  WRT_fn_lAddEventRecords(stE, "Degats On", {});
  const int32_t lReset = WRT_fn_lEventType("Reset Reverb Voit"), lMacro = WRT_fn_lEventType("Macro"),
                lInitMacro = WRT_fn_lEventType("Init Macro"), lCamera = WRT_fn_lEventType("Camera Vue"),
                lLap = WRT_fn_lEventType("P-Chrono Tour"), lInter = WRT_fn_lEventType("P-Chrono Inter"),
                lWrongWay = WRT_fn_lEventType("Wrong-Way ON"), lDamage = WRT_fn_lEventType("Degats On");
  stE.a_lMacros.push_back(WRT_fn_lAddActionList(stE.a_stMacroTable, {{lReset, 0}}));
  stE.a_lInit.push_back(0);

  // Trigger lines across the road and verges: the lap line and two intermediates.
  stWrtTriggers &stT = stC.stTriggers;
  stT.szSetName = stLayout.szTriggerSet;
  const int32_t lLapList = WRT_fn_lAddActionList(stT.a_stActions, {{lLap, 0}, {lMacro, 0}, {lCamera, 0}});
  const int32_t lBackList = WRT_fn_lAddActionList(stT.a_stActions, {{lWrongWay, 0}});
  const int32_t lInterList = WRT_fn_lAddActionList(stT.a_stActions, {{lInter, 0}, {lInitMacro, 0}, {lCamera, 0}});
  // From the left wall to the right one: the left normal of that direction is the racing direction.
  const auto fn_stGateAcross = [&](const stStation &stS) {
    return WRT_fn_stMakeGate(fn_stAt(stS, fn_dWallLeft(stS)), fn_stAt(stS, -fn_dWallRight(stS)),
                             fn_rFromFloat(stS.z - 1), fn_rFromFloat(stS.z + 6));
  };
  const int a_iLineSlice[3] = {24, iNbSlices / 3, 2 * iNbSlices / 3};
  for (int i = 0; i < 3; ++i) {
    stWrtTriggerLine stL = fn_stGateAcross(a_stSt[a_iLineSlice[i]]);
    stL.lPositive = i == 0 ? lLapList : lInterList;
    stL.lNegative = lBackList;
    stT.a_stLines.push_back(stL);
    stWrtTimingPoint stP;
    stP.lLine = i;
    stP.a_ucRest[0] = static_cast<uint8_t>(i);
    stT.a_stTiming.push_back(stP);
  }
  // The pit lines: the decision line before the lap line, the entry line (end of the
  // decision zone, automatic guidance, entry) across the road where the lane leaves it, the
  // exit line across the exit run only, from the road's edge outwards. (With the lines 50 m
  // before the lane and 35 m down its exit run, 85 m more at the lane's limit, a stop cost
  // some 6 s more than the lane itself.)
  for (const char *szPit : {"Pit DecisConc", "Pit DecisPlay", "Pit AutoGuidOn", "Pit Entree", "Pit Sortie"})
    WRT_fn_lAddEventRecords(stE, szPit, {});
  const int32_t lDecisionList = WRT_fn_lAddActionList(stT.a_stActions, {{WRT_fn_lEventType("Pit DecisConc"), 0}});
  const int32_t lEntryList = WRT_fn_lAddActionList(stT.a_stActions, {{WRT_fn_lEventType("Pit DecisPlay"), 0},
                                                                     {WRT_fn_lEventType("Pit AutoGuidOn"), 0},
                                                                     {WRT_fn_lEventType("Pit Entree"), 0}});
  const int32_t lExitList = WRT_fn_lAddActionList(stT.a_stActions, {{WRT_fn_lEventType("Pit Sortie"), 0}});
  for (const auto &[dX, dLeft, dRight, lList] :
       {std::tuple<double, double, double, int32_t>{60, dW, -dW, lDecisionList},
        {C_dSamplePitEntryX, dW, -dW, lEntryList},
        {C_dSamplePitExitX, dW, dR, lExitList}}) {
    stWrtTriggerLine stL =
        WRT_fn_stMakeGate(fn_stV(dX, dLeft, 0), fn_stV(dX, dRight, 0), fn_rFromFloat(-1), fn_rFromFloat(6));
    stL.lPositive = lList;
    stT.a_stLines.push_back(stL);
  }
  // The TV set's other lines, after the pit lines; with the timing lines, in lap order,
  // they cut the lap into the stretches of its zoom cameras.
  std::vector<std::pair<int, int>> a_xCameraLines; // slice, line
  for (int i = 0; i < 3; ++i) a_xCameraLines.push_back({a_iLineSlice[i], i});
  if (!stLayout.a_iCameraLines.empty()) {
    const int32_t lCameraList = WRT_fn_lAddActionList(stT.a_stActions, {{lCamera, 0}});
    for (int iSlice : stLayout.a_iCameraLines) {
      a_xCameraLines.push_back({iSlice, static_cast<int>(stT.a_stLines.size())});
      stWrtTriggerLine stL = fn_stGateAcross(a_stSt[iSlice]);
      stL.lPositive = lCameraList;
      stL.lNegative = lBackList;
      stT.a_stLines.push_back(stL);
    }
  }
  std::sort(a_xCameraLines.begin(), a_xCameraLines.end());
  const int32_t lStart = WRT_fn_lAddActionList(stT.a_stPhaseActions, {{lDamage, 0}});
  stT.a_xPhases = {{"Depart", lStart}};

  // Decor: a hut beside the start straight and tyre stacks that can be knocked over.
  stWrtEnv &stEnv = stC.stEnv;
  stEnv.bPresent = true;
  stEnv.a_stModels.push_back(fn_stDecorModel("Hut\\CIRCUIT", 3 * C_rOne, 2 * C_rOne, C_rOne * 5 / 2, 0xC0A060, 0));
  stEnv.a_stModels.push_back(fn_stDecorModel("Tyres\\CIRCUIT", C_rOne, C_rOne, C_rOne, 0x202020, 80 * C_rOne));
  stEnv.a_a_stSectorDecor.assign(iNbSectors, {});
  stWrtPlaced stHut;
  stHut.lModel = 0;
  stHut.stPosition = fn_stV(150, -18, 0);
  stEnv.a_a_stSectorDecor[6].push_back(stHut);
  for (int i = 0; i < 4; ++i) {
    stWrtPlaced stStack;
    stStack.lModel = 1;
    stStack.stPosition = fn_stV(590 + 2 * i, -13, 0);
    stEnv.a_stMovables.push_back(stStack);
  }

  // Lights: a sun and two floodlights over the start straight.
  stWrtLum &stLum = stC.stLum;
  stLum.bPresent = true;
  // Ambient: faces turned from the sun keep about a third of their colour (index 150 of
  // the 512 that show a colour as it is).
  stLum.lValue = 2400;
  stLum.stDirection = fn_stV(0.3, 0.2, -0.9);
  stLum.a_stGlobal.push_back({0, fn_stV(0, 0, 500), {}, fn_rFromFloat(5000), 255, 0, 0});
  stLum.a_a_stSectors.assign(iNbSectors, {});
  for (int i : {4, 5})
    stLum.a_a_stSectors[i].push_back({1, fn_stV(25.0 * i + 12, -15, 10), {}, fn_rFromFloat(60), 200, 1, 0});
  stC.bHalos = true;
  stC.a_a_stHalos.assign(iNbSectors, {});
  // The start gantry over the line: five red lights, each a pair of start-light halos;
  // then yellow trackside lights along the straight beyond it.
  for (int i = 0; i < 5; ++i)
    for (int k = 0; k < 2; ++k)
      stC.a_a_stHalos[4].push_back(
          WRT_fn_stHalo(fn_stV(120, -4 + 2 * i, 5.6 + 0.5 * k), 0.5f, 0.5f, 255, 255, 40, 20, 2));
  for (int i = 0; i < 4; ++i)
    stC.a_a_stHalos[5 + i].push_back(WRT_fn_stHalo(fn_stV(140 + 25 * i, -14, 7), 1.2f, 1.2f, 200, 255, 230, 120, 1));

  // Animation positions beside the pit boxes.
  stC.bAnimPositions = true;
  for (int i = 0; i < 2; ++i)
    stC.a_stAnimPositions.push_back({static_cast<int16_t>(i), 0, 10, fn_stV(60 + 10 * i, 16, 0), {}});

  // Trackside cameras round the loop, two per stretch between the TV set's L lines:
  // camera k at the start of the k-th 2L-th of the lap, beside the road on the right,
  // looking across it and a little down; the lines stand by the even cameras. Set 0
  // hands a car on by distance to fixed cameras, set 1 the same with zooming ones; the
  // TV set 2 switches at the lines only: after line e (in lap order) the zoom camera
  // 2e + 1 in the middle of the stretch that follows.
  stWrtCameras &stCams = stC.stCameras;
  stCams.bPresent = true;
  stCams.ulFormat = 1 | C_ulCameraNumbersFlag;
  const int iNbLines = static_cast<int>(a_xCameraLines.size()), iNbCameras = 2 * iNbLines;
  for (int i = 0; i < iNbCameras; ++i) {
    const stStation &stS = a_stSt[i * iNbSlices / iNbCameras];
    stCams.a_stCameras.push_back({fn_stAt(stS, -fn_dWallRight(stS) - 5, 4),
                                  fn_stV(stS.dHeading + C_dPi, -0.15, 0),
                                  {0, 110000, fn_rFromFloat(40)}});
  }
  stWrtCameraSet stSet;
  for (int i = 0; i < iNbCameras; ++i) stSet.a_aEntries.push_back({1, 0, 1, 1});
  for (int i = 0; i < iNbLines; ++i) stSet.a_aLines.push_back({a_xCameraLines[i].second, 2 * i, 2 * i + 1, 1});
  stCams.a_stSets.push_back(stSet);
  stWrtCameraSet stZoomSet;
  for (int i = 0; i < iNbCameras; ++i) stZoomSet.a_aEntries.push_back({1, 1, 1, 1});
  stCams.a_stSets.push_back(stZoomSet);
  stWrtCameraSet stTVSet;
  for (int i = 0; i < iNbLines; ++i) {
    stTVSet.a_aEntries.push_back({1, 1, 0, 0});
    stTVSet.a_lCameras.push_back(2 * i + 1);
    stTVSet.a_aLines.push_back({a_xCameraLines[i].second, i, (i + iNbLines - 1) % iNbLines, 1});
  }
  stCams.a_stSets.push_back(stTVSet);

  // Settings, sky and background.
  stWrtSettings &stSet2 = stC.stSettings;
  stSet2.a_lViewDistances = {fn_rFromFloat(300), fn_rFromFloat(900), 0, 0};
  stSet2.ulBackgroundFlag = 1;
  stSet2.ulClearColour = 0x43;
  stSet2.szBackgroundProject = "FOND";
  stSet2.stBackgroundProject = WRT_fn_stSampleCircuitTextures();
  stSet2.stBackgroundProject.szName = "FOND";
  stSet2.stBackgroundPicture = WRT_fn_stSampleBackgroundPicture();
  // Rings from -500 to 4000 height steps; a flat sky 150 units up, its texture every
  // 512 units, hazing towards the horizon, still (frames of the tests stay the same).
  stSet2.a_lSky = {-500, 4000, 1, fn_rFromFloat(150), 10, 4000, 2000, 0};
  stSet2.szSkyProject = "CIEL";
  stSet2.stSkyProject = WRT_fn_stSampleCircuitTextures();
  stSet2.stSkyProject.szName = "CIEL";

  // Grid for 22 cars, two by two behind the lap line at x = 120.
  for (int i = 0; i < C_lNbCars; ++i)
    stC.a_stGrid.push_back({fn_stV(110 - 8.0 * (i / 2) - 2.0 * (i % 2), (i % 2) ? -3 : 3, 0), fn_stV(1, 0, 0), {}});
  // Computer drivers: one profile per driver of the sample roster's field, named by the
  // driver's second text, so that each car finds its own. Styles go round cautious,
  // middle and bold; braking skills spread from the latest braker's down by two every two
  // cars, so the field spreads out (a point of skill is about 0.2 % of a lap).
  const stWrtRoster stRoster = WRT_fn_stSampleRoster(C_lNbCars / 2);
  stC.bProfiles = true;
  for (int i = 0; i < C_lNbCars; ++i) {
    stWrtProfile stP;
    stP.szName = stRoster.a_stDrivers[i].a_szText[1];
    stP.lProfile0 = 100 + i;
    stP.a_ucBytes = {static_cast<uint8_t>(1 + i % 3), 2, static_cast<uint8_t>(C_iSampleLatestBraker - 2 * (i / 2)),
                     static_cast<uint8_t>(80 + i % 20)};
    stP.lProfile1 = i;
    stC.a_stProfiles.push_back(stP);
  }
  // Pit boxes beside the pit lane, one per team, facing along it, labelled with the first
  // word of the team's name.
  for (int i = 0; i < C_lNbCars / 2; ++i) {
    const std::string &szTeam = stRoster.a_stTeams[i].szName;
    stC.a_stPitBoxes.push_back({fn_stV(270 + 12.0 * i, 11.5, 0), fn_stV(1, 0, 0), szTeam.substr(0, szTeam.find(' '))});
  }
  for (int i = 0; i < 16; ++i) stC.a_aBackground[i] = {i, 256 * i, fn_rFromFloat(4800)};
  return stC;
}

stWrtTrackLayout WRT_fn_stSampleLayout() {
  stWrtTrackLayout stL;
  stL.szName = C_szSampleCircuitName;
  stL.szTriggerSet = "OVALIA";
  // Start straight, slow bend, short straight, fast banked bend, back straight rising,
  // medium bend, straight falling, long bend back onto the start straight.
  stL.a_stPieces = {
      {600, 0, 0, 0, 0},
      {40 * C_dPi / 2, 40, 0, 0, 0},
      {250, 0, 0, 0, 0},
      {120 * C_dPi / 2, 120, 0, 0, C_dSampleBank},
      {560, 0, 0, C_dSampleBackRise, 0},
      {60 * C_dPi / 2, 60, C_dSampleBackRise, C_dSampleBackRise, 0},
      {250, 0, C_dSampleBackRise, 0, 0},
      {100 * C_dPi / 2, 100, 0, 0, 0},
  };
  stL.bBumpPatch = true;
  return stL;
}

namespace {

// A bend of the Grand Prix circuit: radius, angle in degrees (left positive), height,
// run-off either side.
stWrtTrackPiece fn_stBend(double dRadius, double dDegrees, double dZ, double dLeft, double dRight) {
  const double dAngle = std::fabs(dDegrees) * C_dPi / 180;
  return {dRadius * dAngle, dRadius, dZ, dZ, 0, dDegrees < 0 ? -1 : 1, dLeft, dRight, false};
}
stWrtTrackPiece fn_stStraight(double dLength, double dZ0, double dZ1) {
  return {dLength, 0, dZ0, dZ1, 0, 1, C_dSampleVergeWidth, C_dSampleVergeWidth, true};
}

// Where the loop ends, from the origin heading along x.
std::array<double, 2> fn_a_dLoopEnd(const std::vector<stWrtTrackPiece> &a_stP) {
  double x = 0, y = 0, h = 0;
  for (const stWrtTrackPiece &stS : a_stP) fn_vAdvance(stS, stS.dLength, x, y, h);
  return {x, y};
}

} // namespace

stWrtTrackLayout WRT_fn_stGrandPrixLayout() {
  stWrtTrackLayout stL;
  stL.szName = C_szGrandPrixCircuitName;
  stL.szTriggerSet = "KORVANTA";
  // Counter-clockwise: the pit straight of 1.1 km into a slow left bend; a climb to a
  // fast right and a fast left sweeper, a long back straight at the top, a chicane, the
  // hairpin, a short run back, a right bend, the long descent and a medium left bend onto
  // the pit straight. Wide run-off outside the fast bends and the heavy braking points.
  stL.a_stPieces = {
      fn_stStraight(1100, 0, 0),      // the pit straight
      fn_stBend(40, 90, 0, 10, 25),   // the first bend, after the heaviest braking
      fn_stStraight(250, 0, 6),       // climbing
      fn_stBend(250, -45, 6, 20, 10), // fast right sweeper
      fn_stStraight(120, 6, 8),       // between the sweepers
      fn_stBend(170, 90, 8, 10, 25),  // fast left sweeper
      fn_stStraight(200, 8, 12),      // climbing to the top
      fn_stBend(110, 45, 12, 10, 20), // onto the back straight
      fn_stStraight(900, 12, 9),      // the back straight; its length closes the loop
      fn_stBend(25, -50, 9, 14, 10),  // the chicane, right
      fn_stStraight(30, 9, 9),        // between its bends
      fn_stBend(25, 50, 9, 10, 14),   // and left
      fn_stStraight(300, 9, 9),       // to the hairpin
      fn_stBend(22, 180, 9, 8, 20),   // the hairpin
      fn_stStraight(100, 9, 9),       // back from the hairpin
      fn_stBend(60, -90, 9, 20, 10),  // right bend onto the descent
      fn_stStraight(850, 9, 0),       // the descent; its length closes the loop
      fn_stBend(50, 90, 0, 10, 20),   // the last bend onto the pit straight
  };
  // The two closing straights take the lengths that bring the loop back to the origin.
  constexpr int iA = 8, iB = 16;
  for (int iRound = 0; iRound < 2; ++iRound) {
    const std::array<double, 2> a_dEnd = fn_a_dLoopEnd(stL.a_stPieces);
    double ha = 0, hb = 0, h = 0;
    for (int i = 0; i < static_cast<int>(stL.a_stPieces.size()); ++i) {
      const stWrtTrackPiece &stS = stL.a_stPieces[i];
      if (i == iA) ha = h;
      if (i == iB) hb = h;
      if (stS.dRadius != 0) h += stS.iTurn * stS.dLength / stS.dRadius;
    }
    const double dDet = std::cos(ha) * std::sin(hb) - std::sin(ha) * std::cos(hb);
    stL.a_stPieces[iA].dLength += (-a_dEnd[0] * std::sin(hb) + a_dEnd[1] * std::cos(hb)) / dDet;
    stL.a_stPieces[iB].dLength += (a_dEnd[0] * std::sin(ha) - a_dEnd[1] * std::cos(ha)) / dDet;
  }
  stL.iVisible = 6;
  // Its bends at 0.95 of the grip (the car holds 1.7 g at 100 km/h and 3.3 to 3.6 g at
  // 250 km/h on the strip at full lock, and more as the computer steers it): the fast left
  // sweeper (170 m) is taken at 277 km/h and 3.6 g, the slow bends at 60 to 110 km/h and 1.4 to
  // 1.6 g, and the line's lap, 84.4 s, is what such a car takes on 4.8 km. The fast right
  // sweeper (250 m) is not held back by the share: the car reaches it at 250 km/h, still
  // accelerating out of the first bend, and leaves it at 290 km/h.
  stL.dGripShare = 0.95;
  // The TV set's stretches: six of about 800 m with the timing lines.
  const int iNbSlices = static_cast<int>(WRT_fn_a_stCrossSections(stL, 0).size());
  stL.a_iCameraLines = {iNbSlices / 6, iNbSlices / 2, 5 * iNbSlices / 6};
  return stL;
}

stWrtCircuit WRT_fn_stMakeSampleCircuit() { return WRT_fn_stMakeCircuit(WRT_fn_stSampleLayout()); }

std::vector<std::array<stVector, 2>> WRT_fn_a_stSampleCrossSections(double dOffset) {
  return WRT_fn_a_stCrossSections(WRT_fn_stSampleLayout(), dOffset);
}

std::vector<double> WRT_fn_a_dIdealSpeeds(const stWrtTrackLayout &stL) {
  return fn_a_dIdealSpeeds(stL.a_stPieces, fn_a_stStations(stL.a_stPieces), stL.dGripShare);
}

double WRT_fn_dIdealLapTime(const stWrtTrackLayout &stL) {
  const std::vector<stStation> a_stSt = fn_a_stStations(stL.a_stPieces);
  const std::vector<double> a_dV = fn_a_dIdealSpeeds(stL.a_stPieces, a_stSt, stL.dGripShare);
  double t = 0;
  for (size_t k = 0; k + 1 < a_stSt.size(); ++k) t += 2 * (a_stSt[k + 1].s - a_stSt[k].s) / (a_dV[k] + a_dV[k + 1]);
  return t;
}

std::vector<std::array<stVector, 2>> WRT_fn_a_stCrossSections(const stWrtTrackLayout &stL, double dOffset) {
  const std::vector<stStation> a_stSt = fn_a_stStations(stL.a_stPieces);
  std::vector<std::array<stVector, 2>> a_aOut;
  // The closing station repeats the first.
  for (size_t k = 0; k + 1 < a_stSt.size(); ++k)
    a_aOut.push_back({fn_stAt(a_stSt[k], dOffset), fn_stAt(a_stSt[k], -dOffset)});
  return a_aOut;
}
