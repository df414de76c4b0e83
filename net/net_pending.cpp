// Stand-ins for network play until it is built: the remote damage bytes of each car
// (damaged parts, events) stay as tests fill them.
#include "race/race_pending.h"
#include "sim/damage_services.h"

uint8_t g_aa_ucPendingRemoteDamage[C_lNbMaxCompetitors][2]; // damaged parts, events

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
