// Table fog of the 3D views: the main table and its colour (rewritten by the weather),
// the rain fog table of the mirror pass, the switches the view drawing calls, the text
// form of a table and the on-screen fog editor.
#pragma once
#include <cstdint>

constexpr int32_t C_lNbFogEntries = 64;

extern uint8_t g_a_ucFogTable[C_lNbFogEntries];
extern int32_t g_bFogOn;
extern uint32_t g_ulFogColour;
extern uint8_t g_a_ucRainFogTable[C_lNbFogEntries];
extern uint32_t g_ulRainFogColour;

// Editor state: selected entry (0..63), selected component (0 red, 1 green, 2 blue) and
// the three components the fog colour is composed of.
struct stFogEditor {
  int32_t lEntry;
  int32_t lComponent;
  int32_t a_lColour[3];
};
extern stFogEditor g_stFogEditor;
// The debug switch that runs the editor in a race frame (never set by the renderer).
extern uint8_t g_bFogEditorOn;

constexpr int32_t C_lFogRamp = 2;

void fn_vFogOn();
void fn_vFogOff();
void fn_vRainFogOn();
void fn_vSetFogColour(uint32_t ulColour);
// Reads "Z9Data\Scripts\<name>" into the table; 0 when the file cannot be opened.
int32_t fn_vReadFogTable(const char *szName, uint8_t *a_ucTable);
void fn_vSaveFogTable();
void fn_vLoadRainFogTable();
void fn_vBuildFogTable(uint8_t *a_ucTable, int32_t lKind);
void fn_vFogEditor();
void fn_vCopyFogTable(uint8_t *a_ucDest, const uint8_t *a_ucSource);
uint32_t fn_ulWhiteFogColour();
