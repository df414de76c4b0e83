// Cockpit pictures: the bank "cock.b" of run-length pictures drawn over the lower part of
// the screen in cockpit view. A picture is written once into each colour buffer with
// depth 0 under its opaque pixels; the 3D viewport is shortened by its cut, and the frame
// clear leaves the picture alone.
#pragma once
#include <cstdint>

constexpr int32_t C_lNbMaxCockpits = 30;
constexpr uint16_t C_uwCockpitTransparent = 0xF81F;
inline constexpr const char *C_szCockpitBank = "cock.b";

struct stCockpit {
  uint16_t *p_uwRuns; // colour, length pairs
  int32_t lRunWords;
  int32_t lWidth;
  int32_t lHeight;
};

struct stCockpitEntry {
  char szName[20];
  uint32_t ulCut;
  stCockpit stPicture;
};
extern stCockpitEntry g_a_stCockpits[C_lNbMaxCockpits];
extern int32_t g_lNbCockpits;

struct stCockpitState {
  int32_t lState; // 1 waiting, 3 drawn once, 2 drawn in both buffers
  const stCockpit *p_stLast;
  int32_t lLastViewType;
  int32_t lSavedBottom;
  int32_t bShown;
};
extern stCockpitState g_stCockpitState;
// The colour the frame clear clears with, which the band around the picture gets too.
extern uint32_t g_ulCockpitClearColour;

void COCK_fn_vReadCockpitBank();
// The cockpit of a name (case ignored), null when missing.
const stCockpitEntry *COCK_fn_p_stFindCockpit(const char *szName);
int32_t COCK_fn_lUpdateCockpit(const stCockpit *p_stPicture, int32_t lCut);
void COCK_fn_vDrawCockpit(const stCockpit *p_stPicture, int32_t lBottom);
void COCK_fn_vMaskCockpitArea(int32_t lHeight, int32_t lCut, int32_t lBottom);
int32_t COCK_fn_lFindTopRow(const uint8_t *p_ucMask, int32_t lWidth, int32_t lHeight);
