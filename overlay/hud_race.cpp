// What the game flow calls of the HUD.
#include "overlay/hud_race.h"

#include "overlay/font.h"
#include "overlay/hud_actions.h"
#include "overlay/hud_elements.h"
#include "overlay/hud_fade.h"
#include "overlay/hud_flags.h"
#include "overlay/pit_menu.h"
#include "overlay/race_screens.h"
#include "overlay/start_sequence.h"
#include "platform/board.h"
#include "race/race_pending.h"
#include "sim/damage_services.h"
#include "race/race_state.h"
#include "sim/loadpics.h"

namespace {
constexpr const char *C_szHudBank = "Habilage.Bft";
}

void HAB_fn_vInitHud() {
  FNT_fn_vInstallBankFontReader();
  HAB_fn_vInitOverlayActions();
}

void HAB_fn_vLoadRaceHud() {
  // The fonts of the last race lived in the race block, which the load has just emptied.
  FNT_fn_vClearFonts();
  fn_vReadTexturePagesAndFonts(C_szHudBank, 2);
  HAB_fn_vLoadOverlay();
  HAB_fn_vInitDisplayFlags();
  HAB_fn_vLoadOverlayActions();
}

void HAB_fn_vDrawRaceOverlay(int32_t lViews) {
  HAB_fn_vBeginHudDrawing();
  HAB_fn_vUpdateRaceScreens(lViews);
  HAB_fn_lUpdateStartLights(lViews);
  HAB_fn_vUpdatePitMenus(lViews);
  HAB_fn_vBeginHudDrawing();
  if (g_lRaceStartState == 0)
    for (int32_t v = 0; v < lViews && v < 2; ++v) HAB_fn_vUpdateOverlayActions(fn_lViewFollowedCar(v));
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
  g_lCurrentOverlayAction = C_lNoOverlayAction;
  // The views are drawn with the depth test and without the key colour.
  grDepthBufferFunction(GR_CMP_LESS);
  grChromakeyMode(GR_CHROMAKEY_DISABLE);
}
