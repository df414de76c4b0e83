// Reading and comparing the network race trace of two machines (the lines net/net_trace.h
// describes, as the trace file "Log/User 2.log" or the session code's log hook holds
// them): the start instants, and how far one machine's view of a car strays from where
// the machine that drives it had it at the same session time.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace nettrace {

struct stPosition {
  uint32_t ulTime; // session ms
  int iCar;
  bool bOwn; // the machine drives it (else: as it shows a car another machine drives)
  double x, y, z;
};

// One line of the results.
struct stResult {
  int iPosition, iCar, iLaps;
  bool bFinished;
  long long llFinishMs; // the finishing time as this machine timed it
};

struct stTrace {
  int iStarts = 0;         // NETSTART lines
  bool bReached = false;   // of the last one
  long long llStartUs = 0; // steady clock of the last one
  bool bGo = false;        // NETGO seen
  long long llGoUs = 0;
  uint32_t ulGoTime = 0;
  std::vector<stPosition> a_stPositions;
  bool bOver = false; // NETOVER seen
  uint32_t ulOverTime = 0;
  std::vector<stResult> a_stResults;
  // The age (ms) of every record of a human car taken as its state, when it was taken.
  std::vector<uint32_t> a_ulRecordAges;
};

// Takes one line (a trace file's "count,tick>" prefix is skipped); false when it is not
// one of the race trace's lines.
inline bool fn_bTakeLine(const std::string &szLine, stTrace *p_st) {
  const size_t ulMark = szLine.find('>');
  const std::string sz =
      ulMark != std::string::npos && szLine.rfind("NET", 0) != 0 ? szLine.substr(ulMark + 1) : szLine;
  int iReached = 0;
  unsigned uBase = 0, uTime = 0;
  long long ll = 0;
  int iCar = 0;
  char szKind[8] = {};
  stPosition st{};
  if (std::sscanf(sz.c_str(), "NETSTART %d %u %lld", &iReached, &uBase, &ll) == 3) {
    ++p_st->iStarts;
    p_st->bReached = iReached == 1;
    p_st->llStartUs = ll;
    p_st->bGo = false;
    p_st->a_stPositions.clear();
    p_st->bOver = false;
    p_st->a_stResults.clear();
    p_st->a_ulRecordAges.clear();
    return true;
  }
  if (std::sscanf(sz.c_str(), "NETOVER %u", &uTime) == 1) {
    p_st->bOver = true;
    p_st->ulOverTime = uTime;
    return true;
  }
  stResult stR{};
  int iFinished = 0;
  if (std::sscanf(sz.c_str(), "NETRESULT %d %d %d %d %lld", &stR.iPosition, &stR.iCar, &stR.iLaps, &iFinished,
                  &stR.llFinishMs) == 5) {
    stR.bFinished = iFinished == 1;
    p_st->a_stResults.push_back(stR);
    return true;
  }
  unsigned uStamp = 0;
  int iApplied = 0;
  if (std::sscanf(sz.c_str(), "NETREC %u %d %u %d", &uTime, &iCar, &uStamp, &iApplied) == 4) {
    if (iApplied == 1) p_st->a_ulRecordAges.push_back(uTime - uStamp);
    return true;
  }
  if (std::sscanf(sz.c_str(), "NETGO %u %lld", &uTime, &ll) == 2) {
    p_st->bGo = true;
    p_st->ulGoTime = uTime;
    p_st->llGoUs = ll;
    return true;
  }
  if (std::sscanf(sz.c_str(), "NETPOS %u %d %7s %lf %lf %lf", &uTime, &iCar, szKind, &st.x, &st.y, &st.z) == 6) {
    const std::string sKind = szKind;
    if (sKind != "own" && sKind != "seen") return false;
    st.ulTime = uTime;
    st.iCar = iCar;
    st.bOwn = sKind == "own";
    p_st->a_stPositions.push_back(st);
    return true;
  }
  return false;
}

inline stTrace fn_stFromLines(const std::vector<std::string> &a_szLines) {
  stTrace st;
  for (const std::string &sz : a_szLines) fn_bTakeLine(sz, &st);
  return st;
}

// The trace of the last race in a trace file (empty when the file cannot be read).
inline stTrace fn_stReadFile(const std::string &szPath) {
  stTrace st;
  std::ifstream xIn(szPath);
  std::string sz;
  while (std::getline(xIn, sz)) fn_bTakeLine(sz, &st);
  return st;
}

struct stGap {
  int iCompared = 0;      // seen positions compared
  double dWorst = 0;      // metres
  double dMedian = 0;     // metres, over the positions compared
  uint32_t ulWorstAt = 0; // session ms
  int iOver = 0;          // positions compared that stray more than the bound
};

// Every position at which stViewer showed car iCar, against where stOwner had it at the same
// session time (linear between stOwner's two positions around that time; times outside
// stOwner's positions, or between two of them more than ulMaxSpanMs apart, are left out).
// The gaps over dBound metres are counted.
inline stGap fn_stCompare(const stTrace &stOwner, const stTrace &stViewer, int iCar, uint32_t ulMaxSpanMs = 200,
                          double dBound = 3.0) {
  std::vector<stPosition> a_stOwn;
  for (const stPosition &p : stOwner.a_stPositions)
    if (p.bOwn && p.iCar == iCar) a_stOwn.push_back(p);
  std::sort(a_stOwn.begin(), a_stOwn.end(),
            [](const stPosition &a, const stPosition &b) { return a.ulTime < b.ulTime; });
  stGap stResult;
  std::vector<double> a_dGaps;
  for (const stPosition &v : stViewer.a_stPositions) {
    if (v.bOwn || v.iCar != iCar) continue;
    auto it = std::lower_bound(a_stOwn.begin(), a_stOwn.end(), v.ulTime,
                               [](const stPosition &p, uint32_t ul) { return p.ulTime < ul; });
    if (it == a_stOwn.end()) continue;
    double x = it->x, y = it->y, z = it->z;
    if (it->ulTime != v.ulTime) {
      if (it == a_stOwn.begin()) continue;
      const stPosition &b = *it, &a = *(it - 1);
      if (b.ulTime - a.ulTime > ulMaxSpanMs) continue;
      const double f = static_cast<double>(v.ulTime - a.ulTime) / static_cast<double>(b.ulTime - a.ulTime);
      x = a.x + f * (b.x - a.x);
      y = a.y + f * (b.y - a.y);
      z = a.z + f * (b.z - a.z);
    }
    const double d = std::sqrt((v.x - x) * (v.x - x) + (v.y - y) * (v.y - y) + (v.z - z) * (v.z - z));
    ++stResult.iCompared;
    if (d > dBound) ++stResult.iOver;
    a_dGaps.push_back(d);
    if (d > stResult.dWorst) {
      stResult.dWorst = d;
      stResult.ulWorstAt = v.ulTime;
    }
  }
  if (!a_dGaps.empty()) {
    std::nth_element(a_dGaps.begin(), a_dGaps.begin() + static_cast<long>(a_dGaps.size() / 2), a_dGaps.end());
    stResult.dMedian = a_dGaps[a_dGaps.size() / 2];
  }
  return stResult;
}

// The record age (ms) below which the share f (0 to 1) of the ages lies; 0 without any.
inline uint32_t fn_ulAgeQuantile(std::vector<uint32_t> a_ulAges, double f) {
  if (a_ulAges.empty()) return 0;
  const size_t ul = std::min(a_ulAges.size() - 1, static_cast<size_t>(f * static_cast<double>(a_ulAges.size())));
  std::nth_element(a_ulAges.begin(), a_ulAges.begin() + static_cast<long>(ul), a_ulAges.end());
  return a_ulAges[ul];
}

// Two machines' classifications are the same: the same cars in the same order with the
// same laps and finished marks (each machine times the others' cars from what it shows,
// so the finishing times may differ by the prediction's error).
inline bool fn_bSameClassification(const stTrace &stA, const stTrace &stB) {
  if (stA.a_stResults.empty() || stA.a_stResults.size() != stB.a_stResults.size()) return false;
  for (size_t i = 0; i < stA.a_stResults.size(); ++i) {
    const stResult &a = stA.a_stResults[i], &b = stB.a_stResults[i];
    if (a.iPosition != b.iPosition || a.iCar != b.iCar || a.iLaps != b.iLaps || a.bFinished != b.bFinished)
      return false;
  }
  return true;
}

} // namespace nettrace
