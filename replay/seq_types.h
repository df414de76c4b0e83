// The game's nine channel types: inert 0, 5 and 6, the race clock (1), the car pose (2)
// and wheels (3), the car motion (4), the car state (7) and the scene objects (8). The
// registration index of each is its type number; the interpolation entry is the first
// word of each type's extension record.
#pragma once
#include <cstdint>

#include "replay/recorder/seq_recorder.h"

constexpr int32_t C_lTypeSpare = 0;
constexpr int32_t C_lTypeClock = 1;
constexpr int32_t C_lTypePose = 2;
constexpr int32_t C_lTypeWheels = 3;
constexpr int32_t C_lTypeCarMotion = 4;
constexpr int32_t C_lTypeInert5 = 5;
constexpr int32_t C_lTypeInert6 = 6;
constexpr int32_t C_lTypeCarState = 7;
constexpr int32_t C_lTypeScene = 8;

constexpr int32_t C_lPoseKeyframeSize = 36;
constexpr int32_t C_lWheelsKeyframeSize = 24;
constexpr int32_t C_lCarStateReserved = 24;
constexpr int32_t C_lCarMotionSize = 20;
constexpr int32_t C_lSceneReserved = 2701;
constexpr int32_t C_lSceneMaxObjects = 42;
constexpr int32_t C_lSceneRecordSize = 64;
constexpr int32_t C_lSceneHeaderSize = 13;
constexpr int32_t C_lCutFlag = 512;

typedef int32_t (*SEQ_tdpfnInterpolate)(stSeqBinding *p_stA, stSeqBinding *p_stB, stSeqBinding *p_stOut, int32_t lW);
struct stSeqTypeExtension {
  SEQ_tdpfnInterpolate p_fn_lInterpolate;
  int32_t lSpare;
};

struct stClockParameter {
  uint32_t ulBits;
  int32_t lStart;
  int32_t lTime;
};

// Variant classes of types 1, 2 and 3.
constexpr int32_t C_lClassPlain = 0;
constexpr int32_t C_lClassDelta = 1;
constexpr int32_t C_lClassInvalid = 2;
int32_t SEQ_fn_lVariantClass(int32_t lVariant);

extern int32_t g_lSeqCaptureEnabled;
extern int32_t g_lSeqTypePose, g_lSeqTypeWheels, g_lSeqTypeClock, g_lSeqTypeCarState, g_lSeqTypeScene,
    g_lSeqTypeCarMotion, g_lSeqTypeSpare, g_lSeqTypeInert5, g_lSeqTypeInert6;

extern uint32_t g_ulClockConfig;
extern int32_t g_lClockStart;
extern int32_t *g_p_lClockStart;
extern int32_t g_lClockTime;
extern int32_t *g_p_lClockTime;

int32_t SEQ_fn_lRegisterSpareType();
int32_t SEQ_fn_lRegisterClockType();
int32_t SEQ_fn_lRegisterPoseType();
int32_t SEQ_fn_lRegisterWheelsType();
int32_t SEQ_fn_lRegisterCarMotionType();
int32_t SEQ_fn_lRegisterInertType5();
int32_t SEQ_fn_lRegisterInertType6();
int32_t SEQ_fn_lRegisterCarStateType();
int32_t SEQ_fn_lRegisterSceneType();

int32_t SEQ_fn_lSetClockStart(int32_t lValue);
int32_t SEQ_fn_lSetClockStartPointer(int32_t *p_lValue);
int32_t SEQ_fn_lSetClockTime(int32_t lValue);
int32_t SEQ_fn_lSetClockTimePointer(int32_t *p_lValue);
int32_t SEQ_fn_lSetClockConfig(uint32_t ulBits);
uint32_t SEQ_fn_lGetClockConfig();

int32_t SEQ_fn_lInterpolatePose(stSeqBinding *p_stA, stSeqBinding *p_stB, stSeqBinding *p_stOut, int32_t lW);
int32_t SEQ_fn_lInterpolateWheels(stSeqBinding *p_stA, stSeqBinding *p_stB, stSeqBinding *p_stOut, int32_t lW);
int32_t SEQ_fn_lInterpolateClock(stSeqBinding *p_stA, stSeqBinding *p_stB, stSeqBinding *p_stOut, int32_t lW);
int32_t SEQ_fn_lInterpolateCarState(stSeqBinding *p_stA, stSeqBinding *p_stB, stSeqBinding *p_stOut, int32_t lW);
int32_t SEQ_fn_lInterpolateScene(stSeqBinding *p_stA, stSeqBinding *p_stB, stSeqBinding *p_stOut, int32_t lW);
int32_t SEQ_fn_lInterpolateCarMotion(stSeqBinding *p_stA, stSeqBinding *p_stB, stSeqBinding *p_stOut, int32_t lW);

// The replay event hook for the codes of a decoded car state (no effect).
int32_t SEQ_fn_lReplayCarEvents(int32_t lCar, int32_t lCount, const uint8_t *a_ucCodes);
void SEQ_fn_vResetWheelOffsets(int32_t lCar);
// Stored length of a car state keyframe.
int32_t SEQ_fn_lCarStateSize(const uint8_t *p_ucKeyframe);

// The race state the scene channel records besides the objects.
extern uint32_t g_ulSceneEventWord2;
extern uint8_t g_ucHighlightKind;
extern int32_t g_lReplayCutMarker;
extern uint8_t g_ucReplayFirstKeyframe;
extern uint8_t g_ucReplaySnapshot;
extern uint8_t g_ucReplayRewinding;
extern uint8_t g_ucReplayForward;
extern uint8_t g_ucReplayFastForward;
// The car of the segment being recorded (the highlight word's car), 0 without one.
int32_t REPLAY_fn_lTailCar();
