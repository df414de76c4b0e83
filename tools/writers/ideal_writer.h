// Writers of the circuit-preparation text files: guide points (".GUI"), ideal-track
// points (".RSO") and car-parameter logs (".SPE"). They write whatever they are given
// (a declared count may differ from the lines), so malformed files can be made for tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/maths.h"

struct stWrtGuidePair {
  stVector stLeft{}, stRight{};
};
struct stWrtIdealPoint {
  stVector stPoint{};
  int32_t lMark = 0; // 0 ideal point, 2 pit branch point, others a marked ideal point
};
struct stWrtSpeedSample {
  stVector stPosition{};
  int32_t lSpeed = 0, lGear = 0, lEngineSpeed = 0;
};

// lDeclared < 0: the number of pairs (points, samples) given.
bool WRT_fn_bWriteGuideFile(const std::string &szPath, const std::vector<stWrtGuidePair> &a_stPairs,
                            int32_t lDeclared = -1);
bool WRT_fn_bWriteIdealTrackFile(const std::string &szPath, const std::vector<stWrtIdealPoint> &a_stPoints,
                                 int32_t lDeclared = -1);
// The log as the game writes it: header, one line per sample, footer (when bFooter).
bool WRT_fn_bWriteSpeedLogFile(const std::string &szPath, const std::string &szCircuit,
                               const std::vector<stWrtSpeedSample> &a_stSamples, bool bFooter = true);

// The sample circuit's files: its road edges at every slice as guide pairs, then a short
// pit lane beside the start straight; its ideal line with the pit branch marked.
// The sample oval's and those of another circuit built on its plan.
std::vector<stWrtGuidePair> WRT_fn_a_stSampleGuidePairs();
std::vector<stWrtIdealPoint> WRT_fn_a_stSampleIdealPoints();
struct stWrtTrackLayout;
std::vector<stWrtGuidePair> WRT_fn_a_stGuidePairs(const stWrtTrackLayout &stL);
std::vector<stWrtIdealPoint> WRT_fn_a_stIdealPoints(const stWrtTrackLayout &stL);
