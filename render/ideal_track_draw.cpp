// The trajectory pass of a view.
#include "render/ideal_track_draw.h"

#include "platform/board.h"
#include "race/ideal_track.h"
#include "render/polygon.h"
#include "render/tex_display.h"
#include "render/tex_memory.h"

void fn_vDrawIdealTrackPass(stSecteur *p_stCurrent, const stTransform *p_stCamera) {
  if (!p_stCurrent || g_lIdealLinePicture < 0) return;
  fn_vSelectTexture(g_lIdealLinePicture & 0xFFFF);
  g_p_fn_lDrawPolygon = fn_lDrawDarkenPolygon;
  grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL_ALPHA, GR_COMBINE_LOCAL_ITERATED,
                 GR_COMBINE_OTHER_TEXTURE, FXFALSE);
  grAlphaBlendFunction(GR_BLEND_ZERO, GR_BLEND_ONE_MINUS_SRC_COLOR, GR_BLEND_ZERO, GR_BLEND_ZERO);
  grDepthMask(FXFALSE);
  // The ribbon lies on the road: drawn nearer, it wins the depth test there.
  grDepthBiasLevel(-256);
  fn_vDrawIdealTrackObjects(p_stCurrent, p_stCamera);
  grDepthBiasLevel(0);
  grDepthMask(FXTRUE);
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ZERO, GR_BLEND_ZERO);
  g_p_fn_lDrawPolygon = fn_lDrawPolygon;
}
