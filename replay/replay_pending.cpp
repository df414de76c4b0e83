// The race's replay effect bytes.
#include "race/race_pending.h"
#include "race/replay_camera_hook.h"
#include "sim/damage_services.h"
#include "sim/physics_race.h"

uint8_t g_aucReplayEffects[C_lNbMaxCompetitors];
