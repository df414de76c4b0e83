// The menu text table "DATA/GLOBAL.TXT": any bytes are read into the table and freed.
#include <cstdio>
#include <string>
#include <vector>

#include "core/mmg.h"
#include "fuzz/fuzz_harness.h"
#include "menus/menu_engine.h"
#include "platform/plat_path.h"
#include "tools/writers/menu_text_table_writer.h"

// Writes the input unchanged as the table's file, loads it, asks for each text by index and frees
// the table.
void FZ_fn_vRunMenuText(const uint8_t *p_uc, size_t ul) {
  const std::string szFolder = FZ_fn_szInstall() + "/";
  PLT_fn_bCreateDirectories((szFolder + "DATA").c_str());
  FZ_fn_bWriteBytes(szFolder + "DATA/GLOBAL.TXT", p_uc, ul);
  Menu_fn_vCreateMemoryBlocks();
  // The loader takes no path, so the folder must be set here first.
  std::snprintf(g_szMenuFolder, sizeof g_szMenuFolder, "%s", szFolder.c_str());
  if (Menu_fn_bLoadTextTable()) {
    for (int32_t i = 0; i < g_lMenuNbTexts; ++i) (void)Menu_fn_szMenuText(i);
    Menu_fn_vFreeTextTable();
  }
  // Cleared after a failed load too, so no count is carried into the next input.
  g_lMenuNbTexts = 0;
  MEM_fn_vResetBlock(&g_stMenuFrameBlock);
}

void FZ_fn_vSeedMenuText(std::vector<tdaFzBytes> *p_a) {
  p_a->push_back(WRT_fn_aBuildMenuTextTable({{"Race", "", "Options", "Quit"}, true, false}));
  p_a->push_back(WRT_fn_aBuildMenuTextTable({{"A", "B"}, false, true}));
}
