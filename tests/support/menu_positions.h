// Where the sample installation's menu objects are on the 640 x 480 menu frame, read from
// the area sources in tools/sampledata/menus/ (the text the writers assemble): tests click
// where the pages put their objects, not at positions typed again by hand.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

struct stTstMenuPoint {
  int32_t lX = -1, lY = -1;
};

// The source text of one object (its description and its properties, up to the next
// object), or an empty text when the file has no such object.
inline std::string TST_fn_sMenuObjectSource(const std::string &sAreaFile, int32_t lId) {
  std::ifstream xIn(std::string(ZARN_SOURCE_DIR) + "/tools/sampledata/menus/" + sAreaFile);
  std::stringstream xS;
  xS << xIn.rdbuf();
  const std::string sText = xS.str();
  const std::string sHead = "  OBJECT " + std::to_string(lId) + "\n";
  const size_t ulAt = sText.find(sHead);
  if (ulAt == std::string::npos) return {};
  const size_t ulNext = sText.find("  OBJECT ", ulAt + sHead.size());
  return sText.substr(ulAt, ulNext == std::string::npos ? std::string::npos : ulNext - ulAt);
}

// The numbers after a key at the start of a line of the object's text ("RECT", "PAIR386"…).
inline bool TST_fn_bMenuNumbers(const std::string &sObject, const char *szKey, float *a_fOut, int iCount) {
  std::istringstream xIn(sObject);
  std::string sLine;
  while (std::getline(xIn, sLine)) {
    std::istringstream xLine(sLine);
    std::string sWord;
    if (!(xLine >> sWord) || sWord != szKey) continue;
    for (int i = 0; i < iCount; ++i)
      if (!(xLine >> a_fOut[i])) return false;
    return true;
  }
  return false;
}

// The middle of an object's rectangle, moved by where its page places its area.
inline stTstMenuPoint TST_fn_stMenuObjectCentre(const std::string &sAreaFile, int32_t lId, int32_t lAreaX = 0,
                                                int32_t lAreaY = 0) {
  float a4_f[4];
  if (!TST_fn_bMenuNumbers(TST_fn_sMenuObjectSource(sAreaFile, lId), "RECT", a4_f, 4)) return {};
  return {lAreaX + static_cast<int32_t>(0.5f * (a4_f[0] + a4_f[2])),
          lAreaY + static_cast<int32_t>(0.5f * (a4_f[1] + a4_f[3]))};
}

// The middle of line lLine of a list box: lines of the cell size (PAIR386) one under the
// other with the gap (PAIR390) between them, from the top of the box.
inline stTstMenuPoint TST_fn_stMenuListLineCentre(const std::string &sAreaFile, int32_t lId, int32_t lLine) {
  const std::string sObject = TST_fn_sMenuObjectSource(sAreaFile, lId);
  float a4_fRect[4], a2_fCell[2], a2_fGap[2];
  if (!TST_fn_bMenuNumbers(sObject, "RECT", a4_fRect, 4) || !TST_fn_bMenuNumbers(sObject, "PAIR386", a2_fCell, 2) ||
      !TST_fn_bMenuNumbers(sObject, "PAIR390", a2_fGap, 2))
    return {};
  return {
      static_cast<int32_t>(a4_fRect[0] + 0.5f * a2_fCell[0]),
      static_cast<int32_t>(a4_fRect[1] + static_cast<float>(lLine) * (a2_fCell[1] + a2_fGap[1]) + 0.5f * a2_fCell[1])};
}

// The first whole pixel of a horizontal slider's track (from the rectangle's left by the
// track's start and end, PAIR288 and PAIR289) whose knob there gives at least fValue of
// fMin..fMax, at the track's height.
inline stTstMenuPoint TST_fn_stMenuSliderPoint(const std::string &sAreaFile, int32_t lId, float fValue, float fMin,
                                               float fMax) {
  const std::string sObject = TST_fn_sMenuObjectSource(sAreaFile, lId);
  float a4_fRect[4], a2_fStart[2], a2_fEnd[2];
  if (!TST_fn_bMenuNumbers(sObject, "RECT", a4_fRect, 4) || !TST_fn_bMenuNumbers(sObject, "PAIR288", a2_fStart, 2) ||
      !TST_fn_bMenuNumbers(sObject, "PAIR289", a2_fEnd, 2) || fMax <= fMin)
    return {};
  const float fStart = a4_fRect[0] + a2_fStart[0], fEnd = a4_fRect[0] + a2_fEnd[0];
  const float fAt = fStart + (fEnd - fStart) * (fValue - fMin) / (fMax - fMin);
  return {static_cast<int32_t>(std::ceil(fAt)), static_cast<int32_t>(0.5f * (a4_fRect[1] + a4_fRect[3]))};
}
