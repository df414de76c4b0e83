// Textures of the race display made from the display pictures ("TextGame.BTX").
#pragma once
#include <cstdint>

constexpr int32_t C_lNbTextGamePictures = 7;

// Handles of the seven pictures in file order.
extern int32_t g_a_lTextGameTextures[C_lNbTextGamePictures];
// Where the renderer keeps them: the ideal-line picture handle (low 16 bits: texture),
// the skid-mark texture, the three explosion pictures (the first is also the rear
// light), the text-image texture of the race scene and the overlay's picture texture.
extern int32_t g_lIdealLinePicture;
extern int16_t g_wSkidTexture;
extern int32_t g_a_lBackfireTextures[3];
extern int32_t g_lTextImageTexture;
extern int32_t g_lOverlayPictureTexture;

// Copies the handles of g_a_lTextGameTextures into the slots above.
void fn_vKeepTextGameTextures();
