// Smoke: camera-facing quads that stay where they were emitted, grow and fade. Three
// families share one emitter record: wheel smoke (four emitters a car, fed by the
// physics), damage smoke (at the engine) and rain spray (behind the car).
#pragma once
#include <cstdint>

#include "core/maths.h"

constexpr int32_t C_lNbSmokeCars = 22;
constexpr int32_t C_lNbWheelSmokeSlots = 120;
constexpr int32_t C_lNbDamageSmokeSlots = 50;
constexpr int32_t C_lNbRainSpraySlots = 26;

// Emission flags: colour in the low three bytes, then the size rules.
constexpr uint32_t C_ulSmokeSizeFromSpeed = 1u << 25;
constexpr uint32_t C_ulSmokeSizeFromWetness = 1u << 26;

struct stSmokeParticle {
  float fLife; // also the quad's alpha; 0 = dead
  float fSizeX, fSizeY;
  float fTargetX, fTargetY;
  float fRed, fGreen, fBlue;
};

struct stSmokeEmitter {
  int32_t lInterval;    // 16.16 s between two emissions in place
  int32_t lAccumulator; // 16.16 s since the last emission
  int32_t lMinDistance; // a move this long emits at once
  uint16_t uwLive, uwSlots, uwTail, uwHead;
  // Template of a new particle.
  float fLife, fSizeX, fSizeY, fTargetX, fTargetY;
  float fGrowth, fDecay;
  stSmokeParticle *p_stParticles; // uwSlots entries
  stVector *p_stPositions;        // uwSlots entries
  stVector stLastPosition;
};

extern stSmokeEmitter g_ax_stWheelSmoke[C_lNbSmokeCars * 4];
extern stSmokeEmitter g_ax_stDamageSmoke[C_lNbSmokeCars];
extern stSmokeEmitter g_ax_stRainSpray[C_lNbSmokeCars];
extern uint8_t g_a_ucDamageSmokeOn[C_lNbSmokeCars];
extern uint8_t g_a_ucRainSprayOn[C_lNbSmokeCars];
extern const stVector g_a_stSmokeJitter[8];
extern int32_t g_lSmokeTexture;

void fn_vInitSmokeEmitter(stSmokeEmitter *p_stEmitter, int32_t lSlots, int32_t lInterval, int32_t lMinDistance,
                          float fGrowth, float fDecay, float fLife, float fSizeX, float fSizeY, float fTargetX,
                          float fTargetY);
void fn_vEmitSmoke(stSmokeEmitter *p_stEmitter, const stVector *p_stPosition, const stVector *p_stVelocity,
                   uint32_t ulFlags);
void fn_vUpdateSmokeEmitter(stSmokeEmitter *p_stEmitter);
void fn_vDrawSmokeEmitter(stSmokeEmitter *p_stEmitter, const stTransform *p_stCamera);

// The wheel-smoke emitter of a car's wheel; NULL outside the table.
stSmokeEmitter *fn_p_stWheelSmoke(int32_t lCar, int32_t lWheel);

// The race load drops the arrays of the last race (its memory block was reset).
void fn_vForgetSmokeEmitters();
void fn_vInitWheelSmoke();
void fn_vInitDamageSmoke();
void fn_vInitRainSpray();
void fn_vStopAllDamageSmoke();
void fn_vStopAllRainSpray();
void fn_vStartDamageSmoke(int32_t lCar);
void fn_vStopDamageSmoke(int32_t lCar);
void fn_vUpdateDamageSmoke();
void fn_vUpdateRainSpray();
void fn_vToggleAllRainSpray();

// Before the views of a frame: ages the wheel smoke of the human players' cars, emits
// and ages the damage smoke and the rain spray.
void fn_vUpdateSmokeBeforeViews();
// The smoke pass of one view (after the cars).
void fn_vDrawSmoke(const stTransform *p_stCamera);

// One screen quad of a particle: corners bottom right, bottom left, top left, top right.
struct stSmokeQuad {
  float a_fX[4], a_fY[4], a_fS[4], a_fT[4];
};
// Cuts the quad to g_stScreenWindow; 0 when it lies wholly outside.
int32_t fn_lClipSmokeQuad(stSmokeQuad *p_stQuad);
