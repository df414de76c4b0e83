// Guide points, ideal-track points and pit branch records read from the circuit's text files.
#include "race/ideal_files.h"

#include <cstdio>
#include <cstring>

#include "core/logs.h"
#include "core/shell_util.h"
#include "overlay/trace.h"
#include "platform/plat_path.h"
#include "race/ideal_geometry.h"

stVector g_a_stLeftGuidePoints[C_lNumberOfGuidePoints];
stVector g_a_stRightGuidePoints[C_lNumberOfGuidePoints];
stVector g_a_stIdealTrackPoints[C_lNumberOfIdealTrackPoints];
stPitGuidePoint g_a_stPitGuidePoints[C_lNumberOfPitGuidePoints];
int32_t g_lNbPitGuidePoints = 0;

namespace {

constexpr const char *C_szCircuitFolder = "Z9DataB\\Circuits\\";

// Parses up to lCount numbers of a line; numbers missing from it stay 0. A value beyond
// 32 bits saturates.
void fn_vParseNumbers(const char *szLine, int32_t *a_lOut, int32_t lCount) {
  long long a_ll[6] = {0, 0, 0, 0, 0, 0};
  std::sscanf(szLine, "%lld %lld %lld %lld %lld %lld", &a_ll[0], &a_ll[1], &a_ll[2], &a_ll[3], &a_ll[4], &a_ll[5]);
  for (int32_t i = 0; i < lCount && i < 6; ++i) a_lOut[i] = fn_lSaturateTo32(a_ll[i]);
}

// The count line: a missing or negative count reads as 0.
int32_t fn_lParseCount(const char *szLine) {
  long long ll = 0;
  if (std::sscanf(szLine, "%lld", &ll) != 1 || ll < 0) return 0;
  return fn_lSaturateTo32(ll);
}

// The next line; at the end of the file the buffer keeps the last line read, so a
// missing line counts as that line again.
void fn_vNextLine(char *szLine, FILE *p_xFile) { fn_szReadConfigLine(szLine, p_xFile); }

bool fn_bSameVector(const stVector &a, const stVector &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

} // namespace

bool fn_bCircuitFilePath(char *szOut, size_t ulOutSize, const char *szCircuit, const char *szExt) {
  if (ulOutSize == 0) return false;
  szOut[0] = '\0';
  // Mend: the circuit name names a file of the circuit folder, nothing outside it.
  if (!szCircuit || !szCircuit[0] || std::strpbrk(szCircuit, "/\\:") || std::strcmp(szCircuit, "..") == 0) {
    fn_vTraceMessage("Invalid circuit name \"%s\"", szCircuit ? szCircuit : "");
    return false;
  }
  char szName[C_ulIdealPathSize];
  // Mend: a name too long for the path is refused rather than cut into another name.
  if (std::strlen(szCircuit) + 5 >= sizeof szName ||
      std::strlen(C_szCircuitFolder) + std::strlen(szCircuit) + 5 >= ulOutSize) {
    fn_vTraceMessage("Circuit name too long \"%.64s\"", szCircuit);
    return false;
  }
  fn_vSetFileExtension(szName, sizeof szName, szCircuit, szExt);
  std::snprintf(szOut, ulOutSize, "%s%s", C_szCircuitFolder, szName);
  return true;
}

int32_t fn_lReadGuidePoints(const char *szCircuit) {
  char szPath[C_ulIdealPathSize];
  FILE *p_xFile =
      fn_bCircuitFilePath(szPath, sizeof szPath, szCircuit, "GUI") ? PLT_fn_p_xOpenFile(szPath, "r") : nullptr;
  if (!p_xFile) {
    fn_vTraceMessage("Unable to open %s Guide file", szPath);
    return -1;
  }
  char szLine[C_ulConfigLineSize] = "";
  fn_vNextLine(szLine, p_xFile);
  int32_t lNb = fn_lParseCount(szLine);
  if (lNb > C_lNumberOfGuidePoints) {
    fn_vTraceMessage("fn_lReadGuidePoints : Guide Static Array too small : modify C_lNumberOfGuidePoints");
    lNb = C_lNumberOfGuidePoints;
  }
  int32_t k = 0;
  for (int32_t i = 0; i < lNb; ++i) {
    fn_vNextLine(szLine, p_xFile);
    int32_t a_l[6] = {0, 0, 0, 0, 0, 0};
    fn_vParseNumbers(szLine, a_l, 6);
    g_a_stLeftGuidePoints[k] = {a_l[0], a_l[1], a_l[2]};
    g_a_stRightGuidePoints[k] = {a_l[3], a_l[4], a_l[5]};
    // A line that repeats the previous pair is dropped: its slot is taken by the next.
    if (k > 0 && fn_bSameVector(g_a_stLeftGuidePoints[k], g_a_stLeftGuidePoints[k - 1]) &&
        fn_bSameVector(g_a_stRightGuidePoints[k], g_a_stRightGuidePoints[k - 1]))
      continue;
    ++k;
  }
  std::fclose(p_xFile);
  return k;
}

int32_t fn_lReadIdealTrackPoints(const char *szCircuit) {
  g_lNbPitGuidePoints = 0;
  char szPath[C_ulIdealPathSize];
  FILE *p_xFile =
      fn_bCircuitFilePath(szPath, sizeof szPath, szCircuit, "RSO") ? PLT_fn_p_xOpenFile(szPath, "r") : nullptr;
  if (!p_xFile) {
    fn_vTraceMessage("Unable to open %s Ideal Track file", szPath);
    return -1;
  }
  char szLine[C_ulConfigLineSize] = "";
  fn_vNextLine(szLine, p_xFile);
  fn_vNextLine(szLine, p_xFile);
  int32_t lNb = fn_lParseCount(szLine);
  fn_vNextLine(szLine, p_xFile);
  if (lNb > C_lNumberOfIdealTrackPoints) {
    fn_vTraceMessage(
        "fn_lReadIdealTrackPoints : Ideal Path Static Array too small : modify C_lNumberOfIdealTrackPoints");
    lNb = C_lNumberOfIdealTrackPoints;
  }
  int32_t k = 0;
  bool bPending = false, bMarked = false;
  stVector stBranch{}, stLastMarked{};
  for (int32_t i = 0; i < lNb; ++i) {
    fn_vNextLine(szLine, p_xFile);
    int32_t a_l[4] = {0, 0, 0, 0};
    fn_vParseNumbers(szLine, a_l, 4);
    const stVector stP = {a_l[0], a_l[1], a_l[2]};
    if (a_l[3] == 2) {
      stBranch = stP;
      bPending = true;
      continue;
    }
    g_a_stIdealTrackPoints[k] = stP;
    if (a_l[3] != 0) {
      if (bPending) {
        if (g_lNbPitGuidePoints < C_lNumberOfPitGuidePoints) {
          // Mend: a branch before any marked point takes the branch point as its previous point.
          g_a_stPitGuidePoints[g_lNbPitGuidePoints++] = {bMarked ? stLastMarked : stBranch, stBranch, stP};
        } else {
          // Mend: the pit records are bounded; a further branch is reported and left out.
          fn_vTraceMessage("fn_lReadIdealTrackPoints : Too many pit branch points : %ld", static_cast<long>(i));
        }
        bPending = false;
      }
      stLastMarked = stP;
      bMarked = true;
    }
    ++k;
  }
  std::fclose(p_xFile);
  return k;
}

int32_t fn_lDeletePitGuidePoint(int32_t lNbGuides) {
  // Mend: an empty or out-of-range count closes nothing.
  if (lNbGuides <= 0 || lNbGuides > C_lNumberOfGuidePoints) return lNbGuides <= 0 ? lNbGuides : -1;
  const stVector *a_stR = g_a_stRightGuidePoints;
  double s = 0.0, a = 0.0;
  int32_t k = 0;
  for (; k < lNbGuides; ++k) {
    const double d = fn_dfDistance(&a_stR[k], &a_stR[(k + 1) % lNbGuides]);
    s += d;
    a = s / (k + 1);
    if (5.0 * a <= d) break;
  }
  if (k == lNbGuides) return lNbGuides;
  const double e = fn_dfDistance(&a_stR[k], &a_stR[0]);
  if (e > 3.0 * a) {
    fn_vTraceMessage("fn_lDeletePitGuidePoint : Unable to close the road : %ld/%ld.", static_cast<long>(k),
                     static_cast<long>(lNbGuides));
    return -1;
  }
  return e > 1.0 / 65536.0 ? k + 1 : k;
}
