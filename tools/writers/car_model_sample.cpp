// The drawn car of the sample installation.
#include "tools/writers/car_model_sample.h"

#include <algorithm>
#include <cmath>

#include "tools/writers/texture_samples.h"

namespace {

int32_t R(double d) { return static_cast<int32_t>(std::lround(d * 65536.0)); }

// Faces of a box in the order top, bottom, front (+x), back, right (+y), left.
constexpr int32_t C_a_lBoxFaces[6][4] = {{4, 5, 7, 6}, {0, 2, 3, 1}, {1, 3, 7, 5},
                                         {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}};
constexpr int32_t C_a_lBoxNormals[6][3] = {{0, 0, 65536},  {0, 0, -65536}, {65536, 0, 0},
                                           {-65536, 0, 0}, {0, 65536, 0},  {0, -65536, 0}};
// Exists (contact byte bit 0) and lit (second byte bit 0).
constexpr uint32_t C_ulFaceAttributes = 0x0101;

void fn_vBound(stWrtCarStructure &s, double x, double y, double z, double cx, double cy, double cz) {
  s.lRadius = R(std::sqrt(x * x + y * y + z * z));
  s.a_lPrisme = {R(x), R(y), R(z), s.lRadius, R(cx), R(cy), R(cz)};
}

stWrtCarStructure fn_stClosedBox(double x, double y, double z, double cx, double cy, double cz) {
  stWrtCarStructure s;
  for (int i = 0; i < 8; ++i)
    s.a_aVertices.push_back({R(cx + (i & 1 ? x : -x)), R(cy + (i & 2 ? y : -y)), R(cz + (i & 4 ? z : -z))});
  for (int f = 0; f < 6; ++f) {
    stWrtCarFace stFace;
    for (int k = 0; k < 4; ++k) stFace.a_lIndex[k] = C_a_lBoxFaces[f][k];
    stFace.a_lNormal = {C_a_lBoxNormals[f][0], C_a_lBoxNormals[f][1], C_a_lBoxNormals[f][2]};
    stFace.ulAttributes = C_ulFaceAttributes;
    s.a_stFaces.push_back(stFace);
  }
  fn_vBound(s, x, y, z, cx, cy, cz);
  return s;
}

// A flat rectangle on the ground plane, facing up.
stWrtCarStructure fn_stFlat(double x, double y) {
  stWrtCarStructure s;
  s.a_aVertices = {{R(-x), R(-y), 0}, {R(x), R(-y), 0}, {R(x), R(y), 0}, {R(-x), R(y), 0}};
  stWrtCarFace stFace;
  stFace.a_lIndex = {0, 1, 2, 3};
  stFace.ulAttributes = C_ulFaceAttributes;
  s.a_stFaces = {stFace};
  fn_vBound(s, x, y, 0.05, 0, 0, 0);
  return s;
}

stWrtOODEntry fn_stEntry(int16_t wIntact, int16_t wShadow, std::vector<int16_t> a_wLevels) {
  stWrtOODEntry e;
  e.ulIntact = static_cast<uint32_t>(static_cast<int32_t>(wIntact));
  e.ulIntactCompanion = static_cast<uint32_t>(static_cast<int32_t>(wShadow));
  for (int16_t w : a_wLevels) {
    stWrtOODItem stItem;
    stItem.wStructure = w;
    stItem.ulCompanion = w >= 0 ? static_cast<uint32_t>(static_cast<int32_t>(wShadow)) : 0xFFFFFFFFu;
    e.a_aLevels.push_back({stItem});
  }
  return e;
}

uint32_t fn_ulShade(uint32_t ulColour, int iPercent) {
  const uint32_t r = ((ulColour >> 16) & 0xFF) * iPercent / 100, g = ((ulColour >> 8) & 0xFF) * iPercent / 100,
                 b = (ulColour & 0xFF) * iPercent / 100;
  return r << 16 | g << 8 | b;
}

stWrtSetFace fn_stTextured(int iU0, int iU1, int iV1) {
  stWrtSetFace f;
  f.ucFlags = 0x40;
  f.ulValue = static_cast<uint32_t>(C_iSampleLiveryPage);
  f.a_lCoordinates = {iU0, 0, iU1, 0, iU1, iV1, iU0, iV1};
  return f;
}

} // namespace

stWrtCarModel WRT_fn_stDrawnCarModel(const std::string &szName) {
  stWrtCarModel m;
  m.szName = szName;
  m.a_stStructures.push_back(fn_stClosedBox(2.0, 0.45, 0.22, 0.0, 0.0, 0.32));
  m.a_stStructures.push_back(fn_stClosedBox(0.25, 0.85, 0.04, 2.2, 0.0, 0.14));
  m.a_stStructures.push_back(fn_stClosedBox(0.25, 0.6, 0.05, -2.0, 0.0, 0.85));
  // Wheels round their own centre: the car places them at their offsets.
  for (int i = 0; i < 4; ++i) m.a_stStructures.push_back(fn_stClosedBox(0.33, 0.15, 0.33, 0.0, 0.0, 0.0));
  m.a_stStructures.push_back(fn_stClosedBox(1.9, 0.45, 0.16, 0.0, 0.0, 0.26));
  m.a_stStructures.push_back(fn_stClosedBox(0.3, 0.3, 0.08, 0.0, 0.0, 0.0));
  m.a_stStructures.push_back(fn_stFlat(2.4, 0.9));
  m.a_stStructures.push_back(fn_stFlat(0.38, 0.2));
  // Shapes the damage model gives to pieces that come off: 19 a wheel (the others small
  // plates up to 19).
  while (m.a_stStructures.size() < static_cast<size_t>(C_lSampleDetachedWheel))
    m.a_stStructures.push_back(fn_stClosedBox(0.2, 0.2, 0.05, 0.0, 0.0, 0.0));
  m.a_stStructures.push_back(fn_stClosedBox(0.33, 0.15, 0.33, 0.0, 0.0, 0.23));
  // The car's outline for the collisions (no faces, never drawn): the box the car bank's
  // first sample car had, so the racing does not change with the drawn shape.
  stWrtCarStructure stOutline;
  stOutline.a_aVertices = {{-157286, -62259, -6553}, {163840, 62259, 62259}};
  fn_vBound(stOutline, 2.45, 0.95, 0.525, 0.05, 0.0, 0.425);
  m.a_stStructures.push_back(stOutline);
  // The hub left when a wheel has come off (the flying wheel takes its faces on shape 19).
  m.a_stStructures.push_back(fn_stClosedBox(0.08, 0.1, 0.08, 0.0, 0.0, 0.23));
  // The pieces the damage model throws off or shows by name: 26 the nose, 30 and 31 the body
  // damaged on either side, 34 the engine cover, 46 the front wing; small plates between them.
  while (m.a_stStructures.size() <= static_cast<size_t>(C_lSampleLooseFrontWing))
    m.a_stStructures.push_back(fn_stClosedBox(0.2, 0.2, 0.05, 0.0, 0.0, 0.0));
  m.a_stStructures[C_lSampleNose] = fn_stClosedBox(0.45, 0.2, 0.12, 0.0, 0.0, 0.0);
  m.a_stStructures[C_lSampleDamagedLeft] = fn_stClosedBox(1.9, 0.4, 0.16, 0.0, 0.05, 0.26);
  m.a_stStructures[C_lSampleDamagedRight] = fn_stClosedBox(1.9, 0.4, 0.16, 0.0, -0.05, 0.26);
  m.a_stStructures[C_lSampleEngineCover] = fn_stClosedBox(0.7, 0.35, 0.12, 0.0, 0.0, 0.0);
  m.a_stStructures[C_lSampleLooseFrontWing] = fn_stClosedBox(0.25, 0.85, 0.04, 0.0, 0.0, 0.0);
  stWrtOODDesc d;
  d.ulValue = 0xFFFFFFFFu;
  // Body entries: main body (intact, damaged), front wing (intact, gone, gone with the nose), rear
  // wing (intact, gone), two spare entries, then the debris piece and the damaged body, shown
  // only by damage.
  d.a_stMain = {fn_stEntry(C_lSampleBody, C_lSampleBodyShadow, {C_lSampleBody, C_lSampleDamagedBody}),
                fn_stEntry(C_lSampleFrontWing, -1, {C_lSampleFrontWing, -1, -1}),
                fn_stEntry(C_lSampleRearWing, -1, {C_lSampleRearWing, -1}),
                fn_stEntry(-1, -1, {-1}),
                fn_stEntry(-1, -1, {-1}),
                fn_stEntry(-1, -1, {C_lSampleDebris}),
                fn_stEntry(-1, -1, {C_lSampleDamagedBody})};
  // Wheels: intact, punctured, off (the hub, without shadow).
  for (int16_t i = 0; i < 4; ++i) {
    const int16_t w = static_cast<int16_t>(C_lSampleWheel0 + i);
    stWrtOODEntry e = fn_stEntry(w, C_lSampleWheelShadow, {w, w, static_cast<int16_t>(C_lSampleHub)});
    e.a_aLevels[2][0].ulCompanion = 0xFFFFFFFFu;
    d.a_stWheel.push_back(e);
  }
  m.a_stDescs = {d, d, d};
  return m;
}

stWrtTextureSet WRT_fn_stDrawnCarTextureSet(const stWrtCarModel &stModel, int32_t lLivery) {
  stWrtTextureSet stSet;
  stSet.szName = "Livery " + std::to_string(lLivery + 1);
  const uint32_t ulBody = WRT_fn_ulSampleCarBodyColour(lLivery);
  const int a_iShade[6] = {100, 35, 60, 55, 75, 75};
  for (size_t s = 0; s < stModel.a_stStructures.size(); ++s) {
    stWrtSetStructure stDesc;
    for (size_t f = 0; f < stModel.a_stStructures[s].a_stFaces.size(); ++f) {
      stWrtSetFace stFace;
      const int32_t l = static_cast<int32_t>(s);
      if (l == C_lSampleBodyShadow || l == C_lSampleWheelShadow) {
        stFace = fn_stTextured(C_iSampleShadowX0, C_iSampleShadowX0 + 31, 31);
      } else if (l == C_lSampleBody && f == 0) {
        stFace = fn_stTextured(0, 127, 63);
      } else {
        uint32_t ulBase = ulBody;
        if ((l >= C_lSampleWheel0 && l < C_lSampleWheel0 + 4) || l == C_lSampleDetachedWheel || l == C_lSampleHub)
          ulBase = 0x303030;
        if (l == C_lSampleDamagedBody || l == C_lSampleDamagedLeft || l == C_lSampleDamagedRight)
          ulBase = fn_ulShade(ulBody, 50) + 0x202020;
        const bool bPlate = (l > C_lSampleWheelShadow && l < C_lSampleDetachedWheel) ||
                            (l > C_lSampleHub && l != C_lSampleNose && l != C_lSampleDamagedLeft &&
                             l != C_lSampleDamagedRight && l != C_lSampleEngineCover && l != C_lSampleLooseFrontWing);
        if (l == C_lSampleDebris || bPlate) ulBase = 0x808080;
        if (l == C_lSampleFrontWing || l == C_lSampleRearWing || l == C_lSampleLooseFrontWing) ulBase = 0xE8E8E8;
        stFace.ucFlags = 0x10;
        stFace.ulValue = fn_ulShade(ulBase, a_iShade[f % 6]);
      }
      stDesc.a_stQuads.push_back(stFace);
    }
    stSet.a_stStructures.push_back(stDesc);
  }
  return stSet;
}
