// Writer of car set-up files.
#include "tools/writers/setup_writer.h"

#include <cmath>
#include <cstring>

#include "sim/setup.h"

namespace {

void fn_vF32(stWrtKsbf &stFile, float f) {
  uint32_t ul;
  std::memcpy(&ul, &f, 4);
  WRT_fn_vKsbfU32(stFile, ul);
}
void fn_vI32(stWrtKsbf &stFile, int32_t l) { WRT_fn_vKsbfU32(stFile, static_cast<uint32_t>(l)); }
void fn_vCurve(stWrtKsbf &stFile, const stWrtCurve &stCurve) {
  for (float f : stCurve.a_fSample) fn_vF32(stFile, f);
  fn_vF32(stFile, stCurve.fMin);
  fn_vF32(stFile, stCurve.fMax);
}
void fn_vTyreBlock(stWrtKsbf &stFile, const stWrtTyreBlock &stBlock) {
  static constexpr int C_a_iOrder[5] = {1, 2, 3, 4, 0};
  for (int k : C_a_iOrder)
    for (int32_t l : stBlock.a_stCompound[k].a_lWear) fn_vI32(stFile, l);
  for (int k : C_a_iOrder)
    for (int32_t l : stBlock.a_stCompound[k].a_lWet) fn_vI32(stFile, l);
  for (int32_t l : stBlock.a_lShared) fn_vI32(stFile, l);
  for (int lCurve : {0, 2, 1, 3})
    for (int k : C_a_iOrder) fn_vCurve(stFile, stBlock.a_stCompound[k].a_stGrip[lCurve]);
}

void fn_vRecord(stWrtKsbf &f, const stWrtSetup &s) {
  fn_vI32(f, s.lGravityFactor);
  fn_vI32(f, s.lSpare);
  fn_vI32(f, s.lDriveType);
  for (float x : {s.fFrontX, s.fFrontHalfTrack, s.fRearX, s.fRearHalfTrack, s.fBodyHeight}) fn_vF32(f, x);
  for (int32_t l : s.a_lInertia) fn_vI32(f, l);
  for (int32_t l : {s.rFrontAxleMass, s.rRearAxleMass, s.rBodyMass, s.rFrontRadius, s.rRearRadius}) fn_vI32(f, l);
  for (float x : s.a_fBodyOffset) fn_vF32(f, x);
  fn_vI32(f, s.rBodyRecordMass);
  fn_vI32(f, s.rBodyRecordRadius);
  for (int32_t l : s.a_lP) fn_vI32(f, l);
  for (float x : s.a_fGear) fn_vF32(f, x);
  for (int32_t l : s.a_lEngine) fn_vI32(f, l);
  fn_vCurve(f, s.stEngine);
  fn_vF32(f, s.fCaseFront);
  fn_vF32(f, s.fCaseRear);
  fn_vI32(f, s.lRollFront);
  fn_vI32(f, s.lRollRear);
  for (const auto &a_l : s.aa_lWheel)
    for (int32_t l : a_l) fn_vI32(f, l);
  for (int32_t l : s.a_lCamber) fn_vI32(f, l);
  for (const auto &a_l : s.aa_lDamper)
    for (int32_t l : a_l) fn_vI32(f, l);
  for (const stWrtTyreBlock &stBlock : s.a_stTyres) fn_vTyreBlock(f, stBlock);
  for (int32_t l : s.a_lAero) fn_vI32(f, l);
  for (const stWrtCurve &c : s.a_stAeroCurve) fn_vCurve(f, c);
  for (const auto &a_f : s.aa_fWing) {
    fn_vF32(f, a_f[0]);
    fn_vF32(f, a_f[1]);
  }
}

constexpr int32_t fn_lFix(double d) { return static_cast<int32_t>(d * 65536.0); }

// Five compounds for both tables, compound k peaking at dPeak - k dStep; friction against
// slip angle rising to its peak near 12 degrees, falling beyond; over 0..90 degrees.
void fn_vSampleTyres(stWrtSetup *p_s, double dPeak, double dStep) {
  for (stWrtTyreBlock &stBlock : p_s->a_stTyres) {
    stBlock.a_lShared = {fn_lFix(40), fn_lFix(0.5), fn_lFix(20), 0};
    for (int k = 0; k < 5; ++k) {
      stWrtCompound &c = stBlock.a_stCompound[k];
      c.a_lWear = {fn_lFix(0.5 + 0.2 * k), fn_lFix(0.9), fn_lFix(5), fn_lFix(60), fn_lFix(0.7), 0};
      c.a_lWet = {fn_lFix(0.3), 0, 0};
      const double dTop = dPeak - dStep * k;
      const auto fn_dGrip = [dTop](float a) { return dTop * std::sin(std::atan(a / 8.0) * 1.6) + 0.05; };
      c.a_stGrip[0] = WRT_fn_stMakeCurve(0.0f, 12.0f, fn_dGrip);
      c.a_stGrip[1] = WRT_fn_stMakeCurve(0.0f, 90.0f, fn_dGrip);
      c.a_stGrip[2] = WRT_fn_stMakeCurve(0.0f, 10.0f, fn_dGrip);
      c.a_stGrip[3] = WRT_fn_stMakeCurve(0.0f, 90.0f, fn_dGrip);
    }
  }
}

} // namespace

stWrtSetup WRT_fn_stSampleSetup(const std::string &szName) {
  stWrtSetup s;
  s.szName = szName;
  s.a_lInertia = {300, 800, 900, 0, 2};
  // 50 + 60 kg of axles and a 490 kg body: 600 kg dry.
  s.rFrontAxleMass = fn_lFix(50);
  s.rRearAxleMass = fn_lFix(60);
  s.rBodyMass = fn_lFix(490);
  s.rFrontRadius = fn_lFix(0.33);
  s.rRearRadius = fn_lFix(0.34);
  s.a_fBodyOffset = {0.0f, 0.0f, 0.0f};
  s.rBodyRecordMass = fn_lFix(10);
  s.rBodyRecordRadius = fn_lFix(0.1);
  // Fuel 60 kg, consumption, 0.3 s brake ramp, 3000 (x front radius: the brake torque), 55 % front, knee 50 %.
  s.a_lP = {
      fn_lFix(60), fn_lFix(1.0), fn_lFix(0.3), 3000, fn_lFix(0.55), fn_lFix(50), 3000, fn_lFix(60), 0, fn_lFix(20), 4};
  // Wheel-to-engine ratios 16 / q: 20 in first gear down to 6.96 in sixth, -21.3 in reverse (backwards).
  s.a_fGear = {0.8f, 1.1f, 1.4f, 1.7f, 2.0f, 2.3f, -0.75f, 0.0f, 16.0f, 0.0f};
  s.a_lEngine = {fn_lFix(15000), 0, 0, fn_lFix(800), fn_lFix(3000)};
  // Torque from 1500 rpm (below the 158 rad/s idle) to the 15000 rpm limit, peaking near 11000 rpm.
  s.stEngine = WRT_fn_stMakeCurve(1500.0f, 15000.0f, [](float x) {
    const double d = (x - 11000.0) / 9000.0;
    return 350.0 * (1.0 - 0.6 * d * d);
  });
  s.fCaseFront = 0.05f;
  s.fCaseRear = 0.06f;
  s.lRollFront = 20000;
  s.lRollRear = 15000;
  for (int i = 0; i < 4; ++i) {
    s.aa_lWheel[i] = {60000, fn_lFix(-0.05), fn_lFix(0.05), fn_lFix(0.01), 300000};
    // Bump and rebound slopes, limits of -8 and 8 m/s, knees at 0.2 m/s.
    s.aa_lDamper[i] = {4000, 1500, 5000, 2000, fn_lFix(-8), fn_lFix(8), fn_lFix(0.2), fn_lFix(-0.2)};
  }
  s.a_lCamber = {fn_lFix(2.0), fn_lFix(-1.5), fn_lFix(2.0), fn_lFix(-1.0)};
  fn_vSampleTyres(&s, 1.6, 0.1);
  s.a_lAero = {fn_lFix(0.2), 20000, fn_lFix(0.1), 30000, 10000, fn_lFix(50), fn_lFix(20), 0};
  // Ride-height curves over 0..20 cm: more downforce and drag the closer the floor.
  for (int c = 0; c < 6; ++c)
    s.a_stAeroCurve[c] = WRT_fn_stMakeCurve(0.0f, 20.0f, [c](float h) { return (0.1 + 0.02 * c) * (20.0 - h) / 20.0; });
  s.aa_fWing = {{{5.0f, 0.4f}, {8.0f, 0.5f}, {0.0f, 0.3f}, {0.0f, 0.2f}, {0.0f, 0.2f}, {0.0f, 0.1f}}};
  return s;
}

stWrtKsbf WRT_fn_stBuildSetupFile(const std::vector<stWrtSetup> &a_stSetups, long lDeclaredCount) {
  stWrtKsbf stFile = WRT_fn_stNewKsbf(KSBF_eFormatCarSetup, static_cast<long>(a_stSetups.size()) + 1);
  WRT_fn_vKsbfU32(stFile, C_ulSetupFormatWord);
  WRT_fn_vKsbfU32(stFile,
                  static_cast<uint32_t>(lDeclaredCount < 0 ? static_cast<long>(a_stSetups.size()) : lDeclaredCount));
  for (size_t i = 0; i < a_stSetups.size(); ++i) {
    WRT_fn_vKsbfString(stFile, a_stSetups[i].szName);
    WRT_fn_vKsbfU32(stFile, static_cast<uint32_t>(i + 1));
  }
  for (const stWrtSetup &s : a_stSetups) {
    WRT_fn_vKsbfMark(stFile);
    fn_vRecord(stFile, s);
  }
  return stFile;
}

bool WRT_fn_bWriteSetupFile(const std::string &szPath, const std::vector<stWrtSetup> &a_stSetups, long lDeclaredCount) {
  return WRT_fn_bWriteKsbf(szPath, WRT_fn_stBuildSetupFile(a_stSetups, lDeclaredCount));
}

namespace {

// Wing coefficients (N per (m/s)^2) against the wing angle (degrees); with wing scales of
// 2.0 (131072) the set-up's values are the coefficients themselves.
constexpr int32_t C_lRacingWingScale = 131072;
double fn_dFrontWingDrag(double a) { return 0.056 + 0.008 * a; }
double fn_dFrontWingDown(double a) { return 0.2 + 0.05 * a; }
double fn_dRearWingDrag(double a) { return 0.2 + 0.016 * a; }
double fn_dRearWingDown(double a) { return 0.5 + 0.05 * a; }

} // namespace

std::vector<stWrtSetup> WRT_fn_a_stFieldSetups(const stWrtRoster &stRoster, eWrtWingLevel eWings, bool bTeamsDiffer) {
  std::vector<stWrtSetup> a_stSetups;
  for (const stWrtRosterDriver &stDriver : stRoster.a_stDrivers) {
    stWrtSetup s = WRT_fn_stRacingSetup(stDriver.a_szText[2], eWings);
    if (bTeamsDiffer) {
      const int32_t lTeam = static_cast<int32_t>(stDriver.ulTeam);
      for (float &f : s.stEngine.a_fSample) f *= 1.0f - 0.01f * static_cast<float>(lTeam);
      s.a_lP[6] = 3000 + 50 * lTeam;
    }
    a_stSetups.push_back(s);
  }
  return a_stSetups;
}

std::array<float, 2> WRT_fn_a_fWingAngles(eWrtWingLevel eWings) {
  return eWings == eWrtWingsLowDrag ? std::array<float, 2>{5.0f, 7.0f} : std::array<float, 2>{8.0f, 12.0f};
}

stWrtSetup WRT_fn_stRacingSetup(const std::string &szName, eWrtWingLevel eWings) {
  stWrtSetup s = WRT_fn_stSampleSetup(szName);
  // A 3.0 m wheelbase with the centre of mass 1.3 m ahead of the rear axle: 43 % on the front.
  s.fFrontX = 1.7f;
  s.fRearX = -1.3f;
  s.fFrontHalfTrack = 0.82f;
  s.fRearHalfTrack = 0.8f;
  s.fBodyHeight = 0.28f;
  s.a_lInertia = {250, 750, 850, 0, 2};
  // Fuel 50 kg, burnt at 0.75 of the sample rate; carbon brakes: full pressure in 0.2 s,
  // 8000 x front radius (2640 N m a unit of share), 58 % on the front; steering 60 degrees a
  // second up to 20.
  s.a_lP = {
      fn_lFix(50), fn_lFix(0.75), fn_lFix(0.2), 8000, fn_lFix(0.58), fn_lFix(50), 3000, fn_lFix(60), 0, fn_lFix(20), 4};
  // Wheel-to-engine ratios 16 / q: 17.6 in first down to 6.0 in sixth (95 m/s at 16000 rpm).
  s.a_fGear = {0.909f, 1.159f, 1.455f, 1.778f, 2.162f, 2.667f, -0.75f, 0.0f, 16.0f, 0.0f};
  s.a_lEngine = {fn_lFix(16000), 0, 0, fn_lFix(800), fn_lFix(6000)};
  // 350 N m at 12500 rpm, 320 N m at the limit: about 540 kW.
  s.stEngine = WRT_fn_stMakeCurve(1500.0f, 16000.0f, [](float x) {
    const double d = (x - 12500.0) / 8000.0;
    return 350.0 * (1.0 - 0.45 * d * d);
  });
  s.lRollFront = 60000;
  s.lRollRear = 50000;
  for (int i = 0; i < 4; ++i) {
    s.aa_lWheel[i] = {70000, fn_lFix(-0.05), fn_lFix(0.07), fn_lFix(0.02), 200000};
    s.aa_lDamper[i] = {3000, 1500, 4000, 2000, fn_lFix(-12), fn_lFix(12), fn_lFix(0.15), fn_lFix(-0.15)};
  }
  // Slick-like compounds: the softest peaks at 1.7.
  fn_vSampleTyres(&s, 1.7, 0.05);
  // Wings: front wing 2.2 m ahead of the centre of mass, rear wing 1.3 m behind it.
  s.a_lAero = {fn_lFix(2.2),       C_lRacingWingScale, fn_lFix(-1.3), C_lRacingWingScale,
               C_lRacingWingScale, fn_lFix(50),        fn_lFix(20),   0};
  s.a_stAeroCurve[0] = WRT_fn_stMakeCurve(0.0f, 25.0f, fn_dFrontWingDrag);
  s.a_stAeroCurve[1] = WRT_fn_stMakeCurve(0.0f, 25.0f, fn_dFrontWingDown);
  s.a_stAeroCurve[3] = WRT_fn_stMakeCurve(0.0f, 25.0f, fn_dRearWingDrag);
  s.a_stAeroCurve[4] = WRT_fn_stMakeCurve(0.0f, 25.0f, fn_dRearWingDown);
  // The floor: more downforce and a little drag the closer it runs to the ground.
  s.a_stAeroCurve[2] = WRT_fn_stMakeCurve(0.0f, 20.0f, [](float h) { return 0.04 * (20.0 - h) / 20.0; });
  s.a_stAeroCurve[5] = WRT_fn_stMakeCurve(0.0f, 20.0f, [](float h) { return 0.45 * (20.0 - h) / 20.0; });
  const std::array<float, 2> a_fAngle = WRT_fn_a_fWingAngles(eWings);
  const float f = a_fAngle[0], r = a_fAngle[1];
  s.aa_fWing = {{{f, static_cast<float>(fn_dFrontWingDrag(f))},
                 {r, static_cast<float>(fn_dRearWingDrag(r))},
                 {0.0f, 0.0f},
                 {f, static_cast<float>(fn_dFrontWingDown(f))},
                 {r, static_cast<float>(fn_dRearWingDown(r))},
                 {0.0f, 0.0f}}};
  return s;
}
