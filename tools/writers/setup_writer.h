// Writer of car set-up files ("CRS"): the entry headers and one record per entry,
// section by section as the game reads them. It writes whatever it is given, so
// malformed files can be made for tests.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/ksbf_writer.h"
#include "tools/writers/roster_writer.h"

struct stWrtCurve {
  std::array<float, 64> a_fSample{};
  float fMin = 0.0f, fMax = 1.0f;
};
// Samples from f(x) at x = min + i (max - min) / 63.9.
template <class F> stWrtCurve WRT_fn_stMakeCurve(float fMin, float fMax, F xFunction) {
  stWrtCurve stCurve;
  stCurve.fMin = fMin;
  stCurve.fMax = fMax;
  for (int i = 0; i < 64; ++i) stCurve.a_fSample[i] = static_cast<float>(xFunction(fMin + i * (fMax - fMin) / 63.9f));
  return stCurve;
}

struct stWrtCompound {
  std::array<int32_t, 6> a_lWear{};   // wear rate, new grip, run-in wear, decay wear, worn grip, spare (16.16)
  std::array<int32_t, 3> a_lWet{};    // wet loss and two unread words
  std::array<stWrtCurve, 4> a_stGrip; // front below, front above, rear below, rear above (x in degrees)
};
struct stWrtTyreBlock {
  std::array<stWrtCompound, 5> a_stCompound; // by record index 0..4 (written 1, 2, 3, 4, 0)
  std::array<int32_t, 4> a_lShared{};        // compound value, camber heat, slip heat, unread
};

struct stWrtSetup {
  std::string szName;
  // Section 1, chassis.
  int32_t lGravityFactor = 0x10000, lSpare = 0, lDriveType = 1;
  float fFrontX = 1.5f, fFrontHalfTrack = 0.8f, fRearX = -1.5f, fRearHalfTrack = 0.8f, fBodyHeight = 0.3f;
  std::array<int32_t, 5> a_lInertia{}; // Ix, Iy, Iz, Ixz, wheel (whole numbers)
  int32_t rFrontAxleMass = 0, rRearAxleMass = 0, rBodyMass = 0, rFrontRadius = 0, rRearRadius = 0;
  std::array<float, 3> a_fBodyOffset{};
  int32_t rBodyRecordMass = 0, rBodyRecordRadius = 0;
  std::array<int32_t, 11>
      a_lP{}; // fuel, consumption, brake ramp, brake torque, balance, knee %, friction, steer rate, rear steer, lock, centring
  // Section 2, engine and gearbox.
  std::array<float, 10> a_fGear{};    // q0..q5 forward gears, q6 reverse, q7, q8 final drive, q9
  std::array<int32_t, 5> a_lEngine{}; // rev limit rpm (16.16), two spare, throttle fall, throttle rise
  stWrtCurve stEngine;                // x in rpm
  // Section 3, suspension.
  float fCaseFront = 0.0f, fCaseRear = 0.0f;
  int32_t lRollFront = 0, lRollRear = 0;
  std::array<std::array<int32_t, 5>, 4> aa_lWheel{}; // spring, travel low, travel high, stop length, stop rate
  std::array<int32_t, 4> a_lCamber{};                // front gain, front camber, rear gain, rear camber
  std::array<std::array<int32_t, 8>, 4> aa_lDamper{};
  // Section 4, tyres: player cars, computer cars.
  std::array<stWrtTyreBlock, 2> a_stTyres;
  // Section 5, aerodynamics.
  std::array<int32_t, 8> a_lAero{};
  std::array<stWrtCurve, 6> a_stAeroCurve;
  // Section 6, wings and body terms.
  std::array<std::array<float, 2>, 6> aa_fWing{};
};

// A set-up whose values make physical sense: about 600 kg, six gears, a 15000 rpm engine.
stWrtSetup WRT_fn_stSampleSetup(const std::string &szName);

// The sample cars' racing set-up: an open-wheel racing car of about 600 kg with a 540 kW
// engine revving to 16000 rpm, carbon brakes, stiff springs and wings at one of two levels.
enum eWrtWingLevel { eWrtWingsLowDrag, eWrtWingsHighDownforce };
stWrtSetup WRT_fn_stRacingSetup(const std::string &szName, eWrtWingLevel eWings);
// A field's racing set-ups, one per driver named by the driver's third text, all at one
// wing level. With bTeamsDiffer, team t's engine gives t % less torque and has 50 x t more
// friction; without it every car is the same.
std::vector<stWrtSetup> WRT_fn_a_stFieldSetups(const stWrtRoster &stRoster, eWrtWingLevel eWings, bool bTeamsDiffer);
// Front and rear wing angles (degrees) of a level.
std::array<float, 2> WRT_fn_a_fWingAngles(eWrtWingLevel eWings);
// The file's stream; lDeclaredCount < 0 writes the number of set-ups as the entry count.
stWrtKsbf WRT_fn_stBuildSetupFile(const std::vector<stWrtSetup> &a_stSetups, long lDeclaredCount = -1);
bool WRT_fn_bWriteSetupFile(const std::string &szPath, const std::vector<stWrtSetup> &a_stSetups,
                            long lDeclaredCount = -1);
