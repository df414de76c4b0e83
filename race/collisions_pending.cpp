// Stand-ins for what the damage model needs of the game flow, the replay and the
// network until they land: the followed car of the first view (car 0), no animated
// objects, no playback offsets, and remote damage bytes that tests may fill.
#include "race/cars_pending.h"
#include "sim/damage_services.h"

tdrReal g_rReplayTimeOffset;
uint8_t g_ucReplaySlowMotion;
uint8_t g_aa_ucPendingRemoteDamage[C_lNbMaxCompetitors][2]; // damaged parts, events

int32_t fn_lStartAnimsNearCar(stCompetitor *) { return 0; }
int32_t fn_lViewFollowedCar(int32_t lView) { return lView == 0 ? 0 : -1; }
int32_t NETCAR_fn_lGetRemoteDamageEvents(stCompetitor *p_stComp, uint8_t *p_ucDamaged) {
  const int32_t i = static_cast<int32_t>(p_stComp - g_a_stCompetitor);
  if (i < 0 || i >= C_lNbMaxCompetitors) {
    *p_ucDamaged = 0;
    return 0;
  }
  *p_ucDamaged = g_aa_ucPendingRemoteDamage[i][0];
  const int32_t lEvents = g_aa_ucPendingRemoteDamage[i][1];
  g_aa_ucPendingRemoteDamage[i][1] = 0;
  return lEvents;
}
