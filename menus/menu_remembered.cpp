#include "menus/menu_remembered.h"

#include <cstdint>

namespace {
// Every function's slots: the page-70 group alone has 24.
constexpr int32_t C_lNbMaxRememberedSlots = 256;
stMenuObject **g_a_pp_stRememberedSlot[C_lNbMaxRememberedSlots];
int32_t g_lNbRememberedSlots;
} // namespace

void Menu_fn_vRememberObject(stMenuObject **pp_stSlot, stMenuObject *p_stObject) {
  if (pp_stSlot == nullptr) return;
  bool bKept = false;
  for (int32_t i = 0; i < g_lNbRememberedSlots && !bKept; ++i) bKept = g_a_pp_stRememberedSlot[i] == pp_stSlot;
  if (!bKept) {
    // A slot that cannot be kept would outlive its page: it is not used at all.
    if (g_lNbRememberedSlots >= C_lNbMaxRememberedSlots) return;
    g_a_pp_stRememberedSlot[g_lNbRememberedSlots++] = pp_stSlot;
  }
  *pp_stSlot = p_stObject;
}

void Menu_fn_vForgetRememberedObjects() {
  for (int32_t i = 0; i < g_lNbRememberedSlots; ++i) *g_a_pp_stRememberedSlot[i] = nullptr;
}
