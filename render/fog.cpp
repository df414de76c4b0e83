// Table fog: switches, tables, their text files and the fog editor.
#include "render/fog.h"

#include <cstdio>
#include <cstring>

#include "core/debugtools.h"
#include "core/input.h"
#include "core/logs.h"
#include "core/settings.h"
#include "core/shell.h"
#include "platform/board.h"
#include "platform/plat_path.h"

// Controls the board's table fog. There are two sets of table and colour: the normal one, used
// only while g_bFogOn is set, and the rain one, which ignores that switch. Turning either on sends
// its table, mode and colour to the board. Tables come from a computed ramp or from text files
// with one number a line, and fn_vFogEditor changes the normal set from the keyboard while the
// game runs.
uint8_t g_a_ucFogTable[C_lNbFogEntries];
int32_t g_bFogOn;
uint32_t g_ulFogColour;
uint8_t g_a_ucRainFogTable[C_lNbFogEntries];
// Red 112, green 112, blue 255, in the byte order that the editor composes.
uint32_t g_ulRainFogColour = 0x007070FF;
stFogEditor g_stFogEditor;
uint8_t g_bFogEditorOn;

void fn_vSetFogColour(uint32_t ulColour) { grFogColorValue(ulColour); }

void fn_vFogOn() {
  // With the switch off the board is left as it is; fog already running needs fn_vFogOff to stop.
  if (!g_bFogOn) return;
  grFogTable(g_a_ucFogTable);
  grFogMode(GR_FOG_WITH_TABLE);
  fn_vSetFogColour(g_ulFogColour);
}

void fn_vFogOff() { grFogMode(GR_FOG_DISABLE); }

void fn_vRainFogOn() {
  grFogTable(g_a_ucRainFogTable);
  grFogMode(GR_FOG_WITH_TABLE);
  fn_vSetFogColour(g_ulRainFogColour);
}

// The ramp is clear up to entry 25 and full from entry 40. Between them entry 33 gets 256 * 7 / 14
// = 128 and entry 39 gets 237, so the value fits a byte. Another kind leaves the table untouched.
void fn_vBuildFogTable(uint8_t *a_ucTable, int32_t lKind) {
  if (lKind != C_lFogRamp) return;
  for (int32_t i = 0; i < C_lNbFogEntries; ++i) {
    if (i < 26) a_ucTable[i] = 0;
    else if (i < 40) a_ucTable[i] = static_cast<uint8_t>(256 * (i - 26) / 14);
    else a_ucTable[i] = 255;
  }
}

// Returns 0 and leaves the table untouched when the file can't be opened, else 1.
int32_t fn_vReadFogTable(const char *szName, uint8_t *a_ucTable) {
  char szPath[PLT_C_ulMaxPath];
  std::snprintf(szPath, sizeof szPath, "%sZ9Data\\Scripts\\%s", g_szInstallDir, szName);
  FILE *p_x = PLT_fn_p_xOpenFile(szPath, "rt");
  if (!p_x) return 0;
  // A short file repeats its last line: the buffer keeps it when the file ends.
  char szLine[C_ulConfigLineSize] = "0";
  for (int32_t i = 0; i < C_lNbFogEntries; ++i) {
    fn_szReadConfigLine(szLine, p_x);
    long lValue = 0;
    if (std::sscanf(szLine, "%ld \n", &lValue) != 1) lValue = 0;
    // Keeps the low byte, without clamping: 256 becomes 0 and -1 becomes 255.
    a_ucTable[i] = static_cast<uint8_t>(static_cast<unsigned long>(lValue) & 0xFF);
  }
  std::fclose(p_x);
  return 1;
}

void fn_vSaveFogTable() {
  FILE *p_x = PLT_fn_p_xOpenFile("FogTable.lst", "wt");
  if (!p_x) return;
  // Writes the form that fn_vReadFogTable parses, one decimal number a line.
  for (int32_t i = 0; i < C_lNbFogEntries; ++i) std::fprintf(p_x, "%ld \n", static_cast<long>(g_a_ucFogTable[i]));
  std::fclose(p_x);
}

void fn_vLoadRainFogTable() {
  fn_vBuildFogTable(g_a_ucFogTable, C_lFogRamp);
  fn_vReadFogTable("FogRain.lst", g_a_ucRainFogTable);
}

void fn_vCopyFogTable(uint8_t *a_ucDest, const uint8_t *a_ucSource) {
  // Both arrays must hold C_lNbFogEntries bytes and must not overlap.
  std::memcpy(a_ucDest, a_ucSource, C_lNbFogEntries);
}

uint32_t fn_ulWhiteFogColour() { return 0x00FFFFFF; }

namespace {

// Scan codes of the editor's letter keys (M follows the keyboard layout).
constexpr uint8_t C_ucKeyU = 0x16, C_ucKeyJ = 0x24, C_ucKeyP = 0x19, C_ucKeyO = 0x18, C_ucKeyL = 0x26, C_ucKeyI = 0x17,
                  C_ucKeyK = 0x25, C_ucKeyS = 0x1F, C_ucKeyX = 0x2D;

bool fn_bKeyDown(uint8_t ucScan) { return g_a_ucKeyState[ucScan].load() != 0; }

// Makes one press one command: a key found down is waited on until its release, so holding it
// doesn't repeat the step.
bool fn_bCommand(uint8_t ucScan) {
  if (!fn_bKeyDown(ucScan)) return false;
  fn_vWaitKeyRelease(ucScan);
  return true;
}

int32_t fn_lClamp(int32_t l, int32_t lMin, int32_t lMax) { return l < lMin ? lMin : (l > lMax ? lMax : l); }

} // namespace

void fn_vFogEditor() {
  stFogEditor &stE = g_stFogEditor;
  const bool bCtrl = fn_bKeyDown(DIK_LCONTROL) || fn_bKeyDown(DIK_RCONTROL);
  const bool bShift = fn_bKeyDown(DIK_LSHIFT) || fn_bKeyDown(DIK_RSHIFT);
  const int32_t lStep = bShift ? 10 : 1;
  if (bCtrl) {
    if (fn_bCommand(g_a_ucLayoutKeys[eLayoutSlotM])) stE.lComponent = (stE.lComponent + 1) % 3;
    const int32_t lC = fn_lClamp(stE.lComponent, 0, 2);
    // Each direction is limited only on its own side; the huge other bound is never reached. With
    // Shift, 250 goes up to 255, not 260.
    if (fn_bCommand(C_ucKeyU)) stE.a_lColour[lC] = fn_lClamp(stE.a_lColour[lC] + lStep, -0x7FFFFFFF, 255);
    if (fn_bCommand(C_ucKeyJ)) stE.a_lColour[lC] = fn_lClamp(stE.a_lColour[lC] - lStep, 0, 0x7FFFFFFF);
    if (fn_bCommand(C_ucKeyP)) g_bFogOn = g_bFogOn ? 0 : 1;
    if (fn_bCommand(C_ucKeyO)) stE.lEntry = fn_lClamp(stE.lEntry + lStep, -0x7FFFFFFF, C_lNbFogEntries - 1);
    if (fn_bCommand(C_ucKeyL)) stE.lEntry = fn_lClamp(stE.lEntry - lStep, 0, 0x7FFFFFFF);
    uint8_t &ucValue = g_a_ucFogTable[fn_lClamp(stE.lEntry, 0, C_lNbFogEntries - 1)];
    if (fn_bCommand(C_ucKeyI)) {
      if (bShift) {
        // A large step that might not fit is ignored, not cut short: 244 becomes 254, but 245
        // stays. K does the same at the low end, where 11 becomes 1 and 10 stays.
        if (ucValue < 245) ucValue = static_cast<uint8_t>(ucValue + 10);
      } else if (ucValue != 255) {
        ++ucValue;
      }
    }
    if (fn_bCommand(C_ucKeyK)) {
      if (bShift) {
        if (ucValue > 10) ucValue = static_cast<uint8_t>(ucValue - 10);
      } else if (ucValue != 0) {
        --ucValue;
      }
    }
    // Shift is tested first, so S or X without it doesn't wait for a release.
    if (bShift && fn_bCommand(C_ucKeyS)) fn_vSaveFogTable();
    if (bShift && fn_bCommand(C_ucKeyX)) fn_vReadFogTable("FogTable.lst", g_a_ucFogTable);
  }
  // The table goes to the board on each call, so edits show at once. The colour is only stored
  // here, and fn_vFogOn sends it; components 1, 2, 3 give 0x010203.
  if (g_bFogOn) {
    grFogTable(g_a_ucFogTable);
    g_ulFogColour = static_cast<uint32_t>(stE.a_lColour[0] * 65536 + stE.a_lColour[1] * 256 + stE.a_lColour[2]);
  }
  // The status text below is drawn whether or not Ctrl is held.
  static const char *const s_a_szNames[3] = {"Red", "Green", "Blue"};
  char szLine[80];
  std::snprintf(szLine, sizeof szLine, "CTRL P FOG: %ld", static_cast<long>(g_bFogOn));
  fn_vDrawDebugText(350, 100, szLine);
  std::snprintf(szLine, sizeof szLine, "CTRL OL ID: %ld", static_cast<long>(stE.lEntry));
  fn_vDrawDebugText(350, 120, szLine);
  std::snprintf(szLine, sizeof szLine, "CTRL IK CATID: %ld",
                static_cast<long>(g_a_ucFogTable[fn_lClamp(stE.lEntry, 0, C_lNbFogEntries - 1)]));
  fn_vDrawDebugText(350, 140, szLine);
  std::snprintf(szLine, sizeof szLine, "CTRL UJ FOGCOLOR: %ld %ld %ld", static_cast<long>(stE.a_lColour[0]),
                static_cast<long>(stE.a_lColour[1]), static_cast<long>(stE.a_lColour[2]));
  fn_vDrawDebugText(350, 160, szLine);
  std::snprintf(szLine, sizeof szLine, "CTRL M IDCOLOR: %s", s_a_szNames[fn_lClamp(stE.lComponent, 0, 2)]);
  fn_vDrawDebugText(350, 180, szLine);
  fn_vDrawDebugText(350, 200, "CTRL SHIFT S:SAVE X:LOAD");
}
