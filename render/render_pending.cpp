// Stand-ins for the renderer until it is built: tread trails and sparks only keep what the
// car code sets; weather and fog keep their dry, clear defaults.
#include <algorithm>

#include "core/debugtools.h"
#include "platform/board.h"
#include "race/race_pending.h"
#include "race/race_state.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "render/machines/pc/voodoo/device_links.h"
#include "render/render_pending.h"
#include "render/smoke.h"
#include "render/wheel_effects.h"
#include "sim/damage_services.h"

int32_t g_aa_lTreadTrailActive[C_lNbMaxCompetitors][4];
uint8_t g_aucSparkMask[C_lNbMaxCompetitors];

// ---- race frame effects ----

uint8_t g_bDrawRaceFrames = 1;

void fn_vRespawnRain() {}

float g_fWetness = 0.0f;

float g_fCarShadowAlpha = 128.0f;
uint32_t g_ulClearColour = 0x00204020;
uint32_t g_ulRainFogColour = 0x00606870;
int32_t g_lFlareTexture = -1;
void fn_vFogOn() {}
void fn_vFogOff() {}
void fn_vRainFogOn() {}
