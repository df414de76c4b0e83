// The menu engine's warnings.
#include "menus/menu_module.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/erm.h"
#include "core/mmg.h"
#include "platform/plat_path.h"
#include "race/game_thread.h"

// The engine's module id until the engine's own definition (with its memory blocks) is
// linked, which then takes its place.
__attribute__((weak)) uint8_t g_ucMenuEngineModuleId = ERM_C_ucNotRegistered;

void Menu_fn_vRaiseWarning(uint16_t uwCode) {
  Erm_fn_vRaiseError(g_ucMenuEngineModuleId, uwCode, C_uwMenuEngineFatalBelow);
}

bool Menu_fn_bTranslateMemoryError(uint16_t uwCode) {
  return Erm_fn_bTranslateError(g_ucMemModuleId, g_ucMenuEngineModuleId, uwCode, C_uwMenuEngineFatalBelow);
}

void Menu_fn_vNoteDamagedFile(const char *szPath) {
  char szOnDisk[PLT_C_ulMaxPath];
  if (szPath == nullptr) szPath = "";
  if (!PLT_fn_bResolvePath(szPath, szOnDisk, sizeof szOnDisk)) std::snprintf(szOnDisk, sizeof szOnDisk, "%s", szPath);
  // A picture used by several objects of a page is tried for each: one line is enough.
  static char s_szLastNoted[PLT_C_ulMaxPath];
  if (std::strcmp(s_szLastNoted, szOnDisk) == 0) return;
  std::snprintf(s_szLastNoted, sizeof s_szLastNoted, "%s", szOnDisk);
  char szLine[PLT_C_ulMaxPath + 64];
  std::snprintf(szLine, sizeof szLine, "damaged menu file %s: left out", szOnDisk);
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, szLine);
  fn_vTraceLine(szLine);
}
