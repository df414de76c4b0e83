// The sample circuit: a closed loop of about 2.2 km with straights, a slow and a fast
// bend, a banked bend, a slope, kerbs, verges and walls, its ideal line, the lap and two
// intermediate timing lines, a grid for 22 cars, computer-driver profiles, sky and
// background, decor, movable objects, lights, cameras and pit boxes, textured with the
// sample circuit textures.
#pragma once
#include <string>

#include "tools/writers/circuit_writer.h"

constexpr const char *C_szSampleCircuitFile = "Ovalia.TR6";
constexpr const char *C_szSampleCircuitName = "Ovalia";
// Geometry the tests rely on: a slice every 5.0 along the centreline, 5 slices per sector.
constexpr double C_dSampleSliceLength = 5.0;
constexpr int C_iSampleSlicesPerSector = 5;
constexpr double C_dSampleRoadHalfWidth = 6.0, C_dSampleKerbWidth = 1.0, C_dSampleVergeWidth = 8.0;
constexpr double C_dSampleWallHeight = 1.5;
constexpr double C_dSampleBank = 0.06;    // rise of the outer side per unit of offset, fast bend
constexpr double C_dSampleBackRise = 4.0; // height gained along the back straight
// The bump patch: a hump of 0.15 over the road quad of the first straight from x = 200 to 205.
constexpr double C_dSamplePatchX0 = 200.0, C_dSamplePatchHeight = 0.15;

// The circuit's description (the registry must be built: the event types are looked up).
stWrtCircuit WRT_fn_stMakeSampleCircuit();
