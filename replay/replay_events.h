// Car event codes collected per car between two keyframes, the highlight picker that
// keeps the ring segments worth showing, and the replay cameras.
#pragma once
#include <cstdint>

constexpr int32_t C_lNbEventSlots = 26;
constexpr int32_t C_lMaxCarEvents = 10;
struct stCarEventSlot {
  uint8_t ucCount;
  uint8_t a_ucCodes[C_lMaxCarEvents];
  uint8_t ucSpare;
};
static_assert(sizeof(stCarEventSlot) == 12);
extern stCarEventSlot g_a_stCarEventSlots[C_lNbEventSlots];

extern uint8_t g_ucHighlightKind;
extern uint8_t g_ucPreviousHighlightKind;
extern uint8_t g_ucHighlightStartPhase;
// The impact masks are the race's crash (hard impacts) and scrape masks.
extern uint32_t g_a_ulPreviousRelations[26 * 2];

constexpr int32_t C_lNbKeptMax = 45;
constexpr int32_t C_lKeptLimit = 33;
struct stKeptEntry {
  uint8_t ucSlot;
  uint8_t ucRun;
  uint8_t ucKind;
};
extern stKeptEntry g_a_stKept[C_lNbKeptMax];
extern uint8_t g_ucKeptCount;
extern uint8_t g_ucKeptOverflow;

void REPLAY_fn_vAddCarEvent(int32_t lCar, int32_t lCode);
void REPLAY_fn_vPickHighlights();
void REPLAY_fn_vResetHighlights();
// Adds the tail segment to the kept list; false when refused (it then returns to the ring).
bool REPLAY_fn_bKeepSegment(int32_t lSlot, int32_t lKind);
void REPLAY_fn_vUpdateReplayCamera();
void REPLAY_fn_vSaveCameras();
void REPLAY_fn_vRestoreCameras();
void REPLAY_fn_vSilenceCars();
void REPLAY_fn_vSetReplayCamera(int32_t lSet, int32_t lMode);
void REPLAY_fn_vFreeCameraKeys();
