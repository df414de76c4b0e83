// The menu engine's warnings.
#include "menus/menu_module.h"

#include "core/erm.h"
#include "core/mmg.h"

// The engine's module id until the engine's own definition (with its memory blocks) is
// linked, which then takes its place.
__attribute__((weak)) uint8_t g_ucMenuEngineModuleId = ERM_C_ucNotRegistered;

void Menu_fn_vRaiseWarning(uint16_t uwCode) {
  Erm_fn_vRaiseError(g_ucMenuEngineModuleId, uwCode, C_uwMenuEngineFatalBelow);
}

bool Menu_fn_bTranslateMemoryError(uint16_t uwCode) {
  return Erm_fn_bTranslateError(g_ucMemModuleId, g_ucMenuEngineModuleId, uwCode, C_uwMenuEngineFatalBelow);
}
