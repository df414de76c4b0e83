// Key-toggled overlay actions.
#include "overlay/hud_actions.h"

int32_t g_lCurrentOverlayAction = C_lNoOverlayAction;
int32_t g_lCurrentOverlayPlayer = 0;
stOverlayActionFade g_a_stOverlayActionFade[C_lNbActionRows][C_lNbActionColumns];

const stOverlayActionFade *HAB_fn_p_stCurrentActionFade() {
  if (g_lCurrentOverlayAction < 0 || g_lCurrentOverlayAction >= C_lNbActionColumns) return nullptr;
  if (g_lCurrentOverlayPlayer < 0 || g_lCurrentOverlayPlayer >= C_lNbActionRows) return nullptr;
  return &g_a_stOverlayActionFade[g_lCurrentOverlayPlayer][g_lCurrentOverlayAction];
}
