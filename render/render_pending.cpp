// Stand-ins for the renderer until it is built: wheel particles, tyre smoke and tyre
// marks count the requests; body particles, damage smoke, lamps, rear lights, tread
// trails and sparks only keep what the car code sets.
#include <algorithm>

#include "core/debugtools.h"
#include "platform/board.h"
#include "race/race_pending.h"
#include "race/race_state.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "render/machines/pc/voodoo/device_links.h"
#include "render/render_pending.h"
#include "render/wheel_effects.h"
#include "sim/damage_services.h"

stRenderRequests g_stRenderRequests;

int32_t fn_lSpawnWheelParticles(int32_t, int32_t, const stVector *) {
  ++g_stRenderRequests.lWheelParticles;
  return 1;
}
void fn_vStopWheelParticles(int32_t, int32_t) {}
void fn_vSetWheelMarking(int32_t, int32_t, int32_t) {}
void fn_vEmitTyreSmoke(int32_t, const stVector *, const stVector *, uint32_t) { ++g_stRenderRequests.lSmoke; }
void fn_vAddTyreMarkPoint(int32_t, int32_t, const stVector *, const stVector *, int32_t) {
  ++g_stRenderRequests.lMarkPoints;
}
void fn_vCloseTyreMark(int32_t, int32_t) { ++g_stRenderRequests.lMarkCloses; }

uint8_t g_aucRearLightFrames[C_lNbMaxCompetitors];
int32_t g_aa_lTreadTrailActive[C_lNbMaxCompetitors][4];
uint8_t g_aucSparkMask[C_lNbMaxCompetitors];
int32_t fn_lSpawnBodyParticles(int32_t, int32_t, const stVector *) { return 1; }
int32_t fn_lSpawnBodyParticlesUp(int32_t, int32_t, const stVector *) { return 1; }
void fn_vStopBodyParticles(int32_t) {}

uint8_t g_aucLampsLit[26];
void fn_vStartDamageSmoke(int32_t) {}
void fn_vStopDamageSmoke(int32_t) {}

// ---- race frame effects ----

uint8_t g_bDrawRaceFrames = 1;

void fn_vInitRaceEffectsPending() {}
void fn_vRespawnRain() {}

uint8_t g_aucRearLightOn[C_lNbRenderCars];
uint8_t g_aucRainSprayOn[C_lNbRenderCars];
void fn_vResetCarTyreMarks(int32_t) { ++g_stRenderRequests.lMarkCloses; }

float g_fCarShadowAlpha = 128.0f;
uint32_t g_ulClearColour = 0x00204020;
uint32_t g_ulRainFogColour = 0x00606870;
int32_t g_lFlareTexture = -1;
void fn_vFogOn() {}
void fn_vFogOff() {}
void fn_vRainFogOn() {}
