// The car-parameter log.
#include "race/ideal_speedlog.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/logs.h"
#include "overlay/print_at.h"
#include "overlay/trace.h"
#include "platform/plat_path.h"
#include "race/competitor.h"
#include "race/race_pending.h"
#include "sim/car.h"
#include "sim/circuit.h"

// Records the followed car's parameters as text over one lap and reads such a file back. The
// toggle arms the log, the followed competitor's next lap event creates the file, frame calls then
// append lines, and the lap event after that adds the footer. These steps hang together through
// g_lSpeedLogState, and neither lap events nor frames log anything while it is off. The reader
// ignores that state and fills arrays supplied by its caller.
int32_t g_lSpeedLogState = C_lSpeedLogOff;
int32_t g_lNbSpeedLogLines = 0;
// Filled once the header has been written, so appends go to a file that was created successfully.
char g_szSpeedLogPath[C_ulIdealPathSize];

stVector g_a_stSpeedLogPositions[C_lNumberOfSpeedLogSamples];
int32_t g_a_lSpeedLogSpeeds[C_lNumberOfSpeedLogSamples];
int32_t g_lNbSpeedLogSamples = 0;

namespace {

constexpr int32_t C_lTextX = 320, C_lTextAlign = 3, C_lTextY1 = 120, C_lTextY2 = 140;

// Opens and closes the file on each call, so no handle stays open between frames. The close is
// part of the result because buffered text may only fail to reach the disk there; it also runs
// when the write failed.
bool fn_bAppend(const char *szText) {
  FILE *p_xFile = PLT_fn_p_xOpenFile(g_szSpeedLogPath, "a");
  if (!p_xFile) return false;
  const bool bOk = std::fputs(szText, p_xFile) >= 0;
  return std::fclose(p_xFile) == 0 && bOk;
}

const stCar *fn_p_stLoggedCar() {
  const int32_t lComp = fn_lSpeedLogCompetitor();
  if (lComp < 0 || lComp >= C_lNbMaxCompetitors) return nullptr;
  return g_a_stCompetitor[lComp].p_stCar;
}

} // namespace

int32_t fn_lSpeedLogCompetitor() { return g_a_lViewCar[0]; }

// Steps off to waiting, writing to finished and finished to off. Waiting is left unchanged, since
// only a lap event moves it on.
int32_t fn_lToggleSpeedLog() {
  const int32_t lBefore = g_lSpeedLogState;
  switch (lBefore) {
  case C_lSpeedLogOff: g_lSpeedLogState = C_lSpeedLogWaiting; break;
  case C_lSpeedLogWriting: g_lSpeedLogState = C_lSpeedLogFinished; break;
  case C_lSpeedLogFinished: g_lSpeedLogState = C_lSpeedLogOff; break;
  default: break;
  }
  return lBefore;
}

void fn_vOpenSpeedLog(const char *szCircuit) {
  char szPath[C_ulIdealPathSize];
  const bool bPath = fn_bCircuitFilePath(szPath, sizeof szPath, szCircuit, "SPE");
  char szHeader[512];
  // The name is cut at 200 characters so that the header fits in the 512-byte buffer with all its
  // lines.
  std::snprintf(szHeader, sizeof szHeader,
                "; Circuit = %.200s.\n; Log File Cars parameters.\n; Number Of Line Undefined.\n"
                "; Line contents the following parameters (16:16).\n"
                "; X Y Z (Gravity Centre) Speed GearValue RevCounter.\n;\n;\n",
                szCircuit ? szCircuit : "");
  // The header goes in whole or not at all.
  if (!bPath || !PLT_fn_bWriteFileAtomic(szPath, szHeader, std::strlen(szHeader))) {
    fn_vTraceMessage("Error : Unable To Create \"%s\" text file.", szPath);
    g_lSpeedLogState = C_lSpeedLogOff;
    return;
  }
  // Set only after the header is on disk; on failure the state goes back to off and nothing is
  // appended.
  g_lSpeedLogState = C_lSpeedLogWriting;
  g_lNbSpeedLogLines = 0;
  std::snprintf(g_szSpeedLogPath, sizeof g_szSpeedLogPath, "%s", szPath);
}

// The same event starts and ends the log: the first one while waiting opens the file, the next one
// while writing closes the lap with the line count. Events of other competitors are ignored.
void fn_vSpeedLogLapEvent(int32_t lCompetitor) {
  if (g_lSpeedLogState == C_lSpeedLogOff || lCompetitor != fn_lSpeedLogCompetitor()) return;
  switch (g_lSpeedLogState) {
  case C_lSpeedLogWaiting:
    g_lNbSpeedLogLines = 0;
    fn_vOpenSpeedLog(g_szCircuitName);
    break;
  case C_lSpeedLogWriting: {
    char szFooter[128];
    std::snprintf(szFooter, sizeof szFooter, ";number of line = %ld.\n;\n;\n; End Of File.\n",
                  static_cast<long>(g_lNbSpeedLogLines));
    if (!fn_bAppend(szFooter)) fn_vTraceMessage("Error : Unable To Write \"%s\" text file.", g_szSpeedLogPath);
    g_lSpeedLogState = C_lSpeedLogFinished;
    break;
  }
  default: break;
  }
}

void fn_vSpeedLogFrame() {
  const long lComp = fn_lSpeedLogCompetitor();
  switch (g_lSpeedLogState) {
  case C_lSpeedLogWaiting:
    HAB_fn_vPrintAt(C_lTextX, C_lTextY1, C_lTextAlign, "Waiting Lap Event To Log Car Parameters");
    HAB_fn_vPrintAt(C_lTextX, C_lTextY2, C_lTextAlign, "Player Number To Log : %ld", lComp);
    break;
  case C_lSpeedLogWriting: {
    ++g_lNbSpeedLogLines;
    HAB_fn_vPrintAt(C_lTextX, C_lTextY1, C_lTextAlign, "Writing Log Car Parameters : Nb Line = %ld",
                    static_cast<long>(g_lNbSpeedLogLines));
    HAB_fn_vPrintAt(C_lTextX, C_lTextY2, C_lTextAlign, "Player Number Logging : %ld", lComp);
    const stCar *p_stCar = fn_p_stLoggedCar();
    if (!p_stCar) break;
    const stMeca &m = p_stCar->stMeca_;
    char szLine[160];
    // Values are written as raw integers, without converting the 16.16 ones: a coordinate of 1.5
    // appears as 98304.
    std::snprintf(szLine, sizeof szLine, "%ld %ld %ld %ld %ld %ld\n", static_cast<long>(m.stPosition.x),
                  static_cast<long>(m.stPosition.y), static_cast<long>(m.stPosition.z),
                  static_cast<long>(m.ax_rFreeMotion[C_lFreeSpeed]), static_cast<long>(m.ucGear),
                  static_cast<long>(m.rEngineSpeed));
    // Mend: a log that cannot be appended to any more stops logging rather than counting lines it lost.
    if (!fn_bAppend(szLine)) {
      fn_vTraceMessage("Error : Unable To Write \"%s\" text file.", g_szSpeedLogPath);
      g_lSpeedLogState = C_lSpeedLogOff;
    }
    break;
  }
  case C_lSpeedLogFinished: HAB_fn_vPrintAt(C_lTextX, C_lTextY1, C_lTextAlign, "Stop Logging Car Parameters"); break;
  default: break;
  }
}

// Samples keep the file's line order, and entry i of both arrays comes from the same line. The
// count stays 0 when the file cannot be opened.
int32_t fn_lReadSpeedLog(const char *szCircuit, stVector *a_stPositions, int32_t *a_lSpeeds, int32_t *p_lCount,
                         int32_t lCapacity) {
  *p_lCount = 0;
  char szPath[C_ulIdealPathSize];
  if (!fn_bCircuitFilePath(szPath, sizeof szPath, szCircuit, "SPE")) return -1;
  FILE *p_xFile = PLT_fn_p_xOpenFile(szPath, "r");
  if (!p_xFile) return -1;
  char szLine[C_ulConfigLineSize];
  int32_t lCount = 0;
  while (fn_szReadConfigLine(szLine, p_xFile)) {
    // Mend: the sample stores are bounded; the lines beyond them are reported and left out.
    if (lCount >= lCapacity) {
      fn_vTraceMessage("fn_lReadSpeedLog : Too many samples in %s : %ld kept", szPath, static_cast<long>(lCapacity));
      break;
    }
    // Fields that a line lacks stay 0. Gear and engine speed, the fifth and sixth fields, are not
    // read.
    long long a_ll[4] = {0, 0, 0, 0};
    std::sscanf(szLine, "%lld %lld %lld %lld", &a_ll[0], &a_ll[1], &a_ll[2], &a_ll[3]);
    a_stPositions[lCount] = {fn_lSaturateTo32(a_ll[0]), fn_lSaturateTo32(a_ll[1]), fn_lSaturateTo32(a_ll[2])};
    a_lSpeeds[lCount] = fn_lSaturateTo32(a_ll[3]);
    ++lCount;
  }
  std::fclose(p_xFile);
  *p_lCount = lCount;
  return 0;
}
