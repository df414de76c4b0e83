// The game side of the 3D board: opening and reopening the window, the default render
// state, the screen-size globals, the bilinear switch, the 2D screen buffer and the
// table of unit 2D directions.
#pragma once
#include <cstdint>

#include "platform/board.h"

constexpr int32_t C_lNbDirectionRows = 256;
constexpr int32_t C_lNbDirectionEntries = 256 * 257 / 2;

extern int32_t g_lScreenWidth;
extern int32_t g_lScreenHeight;
extern int32_t g_lBlitPitch;
extern uint16_t *g_p_wScreenBuffer;
extern int32_t g_bBilinearFiltering;
extern int32_t g_bGlideFirstOpen;
// g_bGlideReopening (core/shell.h) is set only while the window is closed and reopened;
// the window procedure makes no activate/deactivate board call while it is set.
extern GrHwConfiguration g_stGlideHwConfig;
// Unit directions: entry j of row i is (-j, i) / sqrt(i*i + j*j), two floats.
extern float g_a_fDirectionTable[C_lNbDirectionEntries][2];
extern float (*g_a_p_fDirectionRows[C_lNbDirectionRows])[2];

void fn_vInitGlide();
void fn_vOpenDefaultGlideWindow();
void fn_vOpenGlideWindow(GrScreenResolution_t eResolution, GrScreenRefresh_t eRefresh);
void fn_vReopenGlideWindow();
void fn_vSetScreenSize(int32_t lWidth, int32_t lHeight);
void fn_vSetDefaultRenderState();
void fn_vToggleBilinearFiltering();
void fn_vBuildDirectionTable();
