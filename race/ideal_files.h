// Circuit preparation, first step: the guide points (".GUI": both ends of every
// cross-section of the road) and the ideal-track points (".RSO") read from the text
// files beside the circuit, the pit-lane branch records, and the search for where the
// loop of guide points closes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/maths.h"

constexpr int32_t C_lNumberOfGuidePoints = 2500;
constexpr int32_t C_lNumberOfIdealTrackPoints = 2500;
constexpr int32_t C_lNumberOfPitGuidePoints = 80;
// Room for a path built from a circuit name.
constexpr size_t C_ulIdealPathSize = 260;

// One branch point of the pit lane with the marked ideal points on either side.
struct stPitGuidePoint {
  stVector stPrevious;
  stVector stBranch;
  stVector stNext;
};

extern stVector g_a_stLeftGuidePoints[C_lNumberOfGuidePoints];
extern stVector g_a_stRightGuidePoints[C_lNumberOfGuidePoints];
extern stVector g_a_stIdealTrackPoints[C_lNumberOfIdealTrackPoints];
extern stPitGuidePoint g_a_stPitGuidePoints[C_lNumberOfPitGuidePoints];
extern int32_t g_lNbPitGuidePoints;

// "Z9DataB\Circuits\" + the circuit name with the extension szExt. False (and a trace
// report) when the name would leave the circuit folder or does not fit.
bool fn_bCircuitFilePath(char *szOut, size_t ulOutSize, const char *szCircuit, const char *szExt);

// Number of guide pairs stored, -1 when the file does not open.
int32_t fn_lReadGuidePoints(const char *szCircuit);
// Number of ideal points stored (pit records filled too), -1 when the file does not open.
int32_t fn_lReadIdealTrackPoints(const char *szCircuit);
// Number of guide pairs that make the main loop, -1 when the loop does not close.
int32_t fn_lDeletePitGuidePoint(int32_t lNbGuides);
