// Display textures of the race.
#include "render/tex_display.h"

#include "render/smoke.h"

// Holds the race display's picture handles. fn_vKeepTextGameTextures fans the array out to
// separate globals, so it has to run after the array is filled.
int32_t g_a_lTextGameTextures[C_lNbTextGamePictures];
int32_t g_lIdealLinePicture = -1;
int16_t g_wSkidTexture = -1;
int32_t g_a_lBackfireTextures[3] = {-1, -1, -1};
int32_t g_lTextImageTexture = -1;
int32_t g_lOverlayPictureTexture = -1;

void fn_vKeepTextGameTextures() {
  g_lIdealLinePicture = g_a_lTextGameTextures[0];
  // Cut to 16 bits; a handle of -1 stays -1.
  g_wSkidTexture = (int16_t)g_a_lTextGameTextures[1];
  for (int i = 0; i < 3; i++) g_a_lBackfireTextures[i] = g_a_lTextGameTextures[2 + i];
  g_lTextImageTexture = g_a_lTextGameTextures[5];
  // The smoke quads draw the scene's text image.
  g_lSmokeTexture = g_lTextImageTexture;
  g_lOverlayPictureTexture = g_a_lTextGameTextures[6];
}
