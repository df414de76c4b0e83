// The sample circuits, built by one builder from a centre-line description: the oval, a
// closed loop of about 2.2 km with straights, a slow and a fast bend, a banked bend and a
// slope, and a Grand Prix circuit of about 4.8 km. Each has kerbs, verges and walls, its
// ideal line, the lap and two intermediate timing lines, a grid for 22 cars, computer-
// driver profiles, sky and background, decor, movable objects, lights, cameras and pit
// boxes, textured with the sample circuit textures.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "tools/writers/circuit_writer.h"

constexpr const char *C_szSampleCircuitFile = "Ovalia.TR6";
constexpr const char *C_szSampleCircuitName = "Ovalia";
// Geometry the tests rely on: a slice every 5.0 along the centreline, 5 slices per sector.
constexpr double C_dSampleSliceLength = 5.0;
// The pit lane's entry and exit lines (x along the start straight): the lane's speed limit.
constexpr double C_dSamplePitEntryX = 200.0, C_dSamplePitExitX = 410.0;
constexpr int C_iSampleSlicesPerSector = 5;
constexpr double C_dSampleRoadHalfWidth = 6.0, C_dSampleKerbWidth = 1.0, C_dSampleVergeWidth = 8.0;
constexpr double C_dSampleWallHeight = 1.5; // more on the banked outside, by twice the rise of its foot
constexpr double C_dSampleBank = 0.06;      // rise of the outer side per unit of offset, fast bend
constexpr double C_dSampleBackRise = 4.0;   // height gained along the back straight
constexpr int C_iSampleBankEase = 8;        // slices over which a bend's banking comes in and goes out
// What the ideal line's speeds are worked from: the sample car's top speed (m/s), its
// acceleration from rest and its braking (m/s2), its lateral grip without downforce
// (m/s2) and the share of it the bends are taken at, and the shortest braking zone (m).
constexpr double C_dSampleTopSpeed = 93.0, C_dSampleAcceleration = 13.0, C_dSampleBraking = 22.0;
constexpr double C_dSampleLateralGrip = 13.0, C_dSampleCornerShare = 0.8, C_dSampleZoneLength = 60.0;
// The braking skill of the profile that brakes latest (the entry arcs are made for it).
constexpr int C_iSampleLatestBraker = 30;
// The bump patch: a smooth hump of 0.08 over the road quads of the first straight from
// x = 200 to 230, rising over the first half and falling over the second, each half a
// smoothstep (3 y^2 - 2 y^3): no kink anywhere, so the ground under a wheel never rises
// faster than the suspension follows (higher, it breaks a computer car's suspension at
// full speed).
constexpr double C_dSamplePatchX0 = 200.0, C_dSamplePatchHeight = 0.08;
constexpr int C_iSamplePatchSlices = 6;

// A piece of a circuit's centreline: a straight or an arc of a radius, its heights at
// its ends, the banking of its outer side, and per side the width of the verge (the
// run-off) between the kerb and the wall.
struct stWrtTrackPiece {
  double dLength;
  double dRadius; // 0: straight
  double dZ0, dZ1;
  double dBank;
  int iTurn = 1; // 1 a left bend, -1 a right one
  double dVergeLeft = C_dSampleVergeWidth, dVergeRight = C_dSampleVergeWidth;
  bool bEase = false; // the height eased in and out along the piece (no crest at its ends)
};
// A circuit built on the sample's plan: the loop starts at the origin heading along x on
// a flat straight that holds the grid, the lap line at x = 120, the pit lane and the
// start gantry. Straights lie between bends (the drivers' braking is worked from the bend
// after each straight).
struct stWrtTrackLayout {
  const char *szName;       // the circuit's name; its file is the name with ".TR6"
  const char *szTriggerSet; // name of its trigger-line set
  std::vector<stWrtTrackPiece> a_stPieces;
  bool bBumpPatch = false;         // the hump on the first straight
  int iVisible = 3;                // sectors seen either way
  std::vector<int> a_iCameraLines; // besides the timing lines, lines where the TV set switches (slices)
  // Share of the car's lateral grip its bends are taken at on the ideal line.
  double dGripShare = C_dSampleCornerShare * C_dSampleCornerShare;
};

// The sample oval and the Grand Prix circuit of the installation.
stWrtTrackLayout WRT_fn_stSampleLayout();
constexpr const char *C_szGrandPrixCircuitName = "Korvanta";
constexpr const char *C_szGrandPrixCircuitFile = "Korvanta.TR6";
stWrtTrackLayout WRT_fn_stGrandPrixLayout();

// A circuit's description (the registry must be built: the event types are looked up).
stWrtCircuit WRT_fn_stMakeCircuit(const stWrtTrackLayout &stL);
stWrtCircuit WRT_fn_stMakeSampleCircuit();
// The road's cross-section at every slice of the loop, in racing order: the point at
// offset +dOffset (left) and at -dOffset (right) of the centreline.
std::vector<std::array<stVector, 2>> WRT_fn_a_stCrossSections(const stWrtTrackLayout &stL, double dOffset);
std::vector<std::array<stVector, 2>> WRT_fn_a_stSampleCrossSections(double dOffset);
// The ideal line's speed at every slice, its length, and the lap time it gives (s).
std::vector<double> WRT_fn_a_dIdealSpeeds(const stWrtTrackLayout &stL);
double WRT_fn_dIdealLapTime(const stWrtTrackLayout &stL);
