// Stand-ins for the renderer until it is built: tread trails and sparks only keep what the
// car code sets; the texture bookkeeping buffer and the texture-mode flags are plain globals.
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

// ---- drawing of race frames (tests switch it off) ----

uint8_t g_bDrawRaceFrames = 1;

// ---- the texture bookkeeping buffer and the texture-mode flags the menus keep ----

void *g_p_vTextureTables;
uint8_t g_ucTextureModeFlag = 1;
uint8_t g_ucTextureModeFlag2;
