// The menu engine's warnings.
#include "menus/menu_module.h"

#include "core/erm.h"
#include "core/mmg.h"

void Menu_fn_vRaiseWarning(uint16_t uwCode) { Erm_fn_vRaiseError(g_ucMenuModuleId, uwCode, C_uwMenuFatalBelow); }

bool Menu_fn_bTranslateMemoryError(uint16_t uwCode) {
  return Erm_fn_bTranslateError(g_ucMemModuleId, g_ucMenuModuleId, uwCode, C_uwMenuFatalBelow);
}
