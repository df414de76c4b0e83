// The screen size of each display type.
#include "render/display_type.h"

#include "platform/board.h"
#include "render/machines/pc/voodoo/glide_device.h"
#include "render/viewport.h"

uint8_t g_ucDisplayType = 1;

namespace {

struct stDisplaySize {
  int32_t lWidth, lHeight;
  GrScreenResolution_t eResolution;
};
constexpr stDisplaySize C_a_stDisplaySizes[10] = {{320, 200, GR_RESOLUTION_320x200}, {640, 480, GR_RESOLUTION_640x480},
                                                  {160, 200, GR_RESOLUTION_160x200}, {320, 240, GR_RESOLUTION_320x240},
                                                  {640, 480, GR_RESOLUTION_640x480}, {320, 200, GR_RESOLUTION_320x200},
                                                  {640, 400, GR_RESOLUTION_640x400}, {512, 384, GR_RESOLUTION_512x384},
                                                  {640, 400, GR_RESOLUTION_640x400}, {800, 600, GR_RESOLUTION_800x600}};

} // namespace

bool fn_bDisplayTypeSize(uint8_t ucType, int32_t *p_lWidth, int32_t *p_lHeight) {
  if (ucType > 9) return false;
  *p_lWidth = C_a_stDisplaySizes[ucType].lWidth;
  *p_lHeight = C_a_stDisplaySizes[ucType].lHeight;
  return true;
}

void fn_vSetResolutionFromDisplayType() {
  if (g_ucDisplayType <= 9) {
    const stDisplaySize &st = C_a_stDisplaySizes[g_ucDisplayType];
    // The board draws the screen the display type asks for, so no buffer is smaller than it.
    if (BRD_fn_lScreenWidth() != st.lWidth || BRD_fn_lScreenHeight() != st.lHeight)
      fn_vOpenGlideWindow(st.eResolution, GR_REFRESH_60Hz);
    fn_vSetScreenSize(st.lWidth, st.lHeight);
    // Mend: the viewports take the new screen at once, so the race load's selection and the
    // screen clamp tables built from it cover the whole screen, not the one before.
    const stViewport &stFull = g_a_stViewports[0];
    if (stFull.lProjRight != st.lWidth - 1 || stFull.lProjBottom != st.lHeight - 1)
      fn_vResetViewports(st.lWidth, st.lHeight);
  }
  const int32_t lId = fn_lCurrentViewportId();
  fn_vSetNearDistance(65536, lId);
  fn_vSetFieldOfView(C_lDefaultFieldOfView, lId);
}
