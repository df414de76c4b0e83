/*
 * Brings the board to a known state for a test, ending with empty texture tables.
 */
#include "tests/support/texture_board.h"

#include <cstring>

#include "platform/board.h"
#include "render/machines/pc/voodoo/glide_device.h"
#include "render/palette.h"
#include "render/tex_memory.h"
#include "render/tex_project.h"
#include "tools/writers/texture_samples.h"

void TST_fn_vResetTextureTables() { WRT_fn_vForgetLoadedTextures(); }

void TST_fn_vOpenTextureBoard() {
  // Both failure switches, which an earlier test may have set, go off before the window is opened.
  BRD_fn_vSetBoardAbsent(false);
  BRD_fn_vSetWindowOpenFails(false);
  grGlideInit();
  g_bBilinearFiltering = 0;
  g_bGlideFirstOpen = 1;
  fn_vOpenDefaultGlideWindow();
  fn_vSetTextureDefaults();
  TST_fn_vResetTextureTables();
}
