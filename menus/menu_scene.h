// The menus' 2D scene: a tree of sprites, texts and lines whose positions are composed
// from parent to child, flattened before each frame into 70 layer lists that are drawn
// from layer 0 up (and picked from the top down).
#pragma once
#include <atomic>
#include <cstdint>

#include "menus/menu_services.h"

constexpr int32_t C_lMenuTransformStackSize = 10;
constexpr uint8_t C_ucMenu2DNone = 0, C_ucMenu2DSprite = 1, C_ucMenu2DText = 2, C_ucMenu2DLine = 3;
// Lines longer than this along either axis are not drawn.
constexpr int32_t C_lMenuLineMaxSpan = 65536;

// A 2D transform: rotation, scale, the scale matrix of the local build, the matrix
// (rotation times scale, or the composed one of a world transform), the translation.
struct stMenu2DTransform {
  float fAngle;
  float fScaleX, fScaleY;
  float a4_fScale[4];  // row-major 2 x 2
  float a4_fMatrix[4]; // row-major 2 x 2
  float fX, fY;
};

struct stMenu2DObject {
  int16_t wLayer;
  stMenu2DTransform stLocal;
  stMenu2DTransform stWorld;
  stMenu2DObject *p_stFirstChild;
  stMenu2DObject *p_stPrevSibling;
  stMenu2DObject *p_stNextSibling;
  stMenu2DObject *p_stParent; // kept on a parent's first child only
  stMenu2DObject *p_stNextInLayer;
  uint8_t ucKind; // C_ucMenu2D...
  void *p_vData;  // stMenuImage, stMenuText or stMenuLine; null: not drawn
  int32_t lBlitOption;
  const float *p_fClip; // own clipping rectangle of the sprite draw (8 corner floats), null when none
  int32_t lOwnerArea;   // -1 none
  int32_t lOwnerObject; // -1 none
};

// The data pointer of a scene object, as the cursor timer swaps the cursor sprite's
// image on its own thread while the game thread draws and picks.
inline void *Menu_fn_p_vLoadData(stMenu2DObject *p_stObject) {
  return std::atomic_ref<void *>(p_stObject->p_vData).load(std::memory_order_acquire);
}
inline void Menu_fn_vStoreData(stMenu2DObject *p_stObject, void *p_vData) {
  std::atomic_ref<void *>(p_stObject->p_vData).store(p_vData, std::memory_order_release);
}

// The data of a line object: a 5-6-5 colour in the low 16 bits, then screen coordinates.
struct stMenuLine {
  int32_t lColour;
  float fX0, fY0, fX1, fY1;
};

// What the scene is drawn into (the menu frame buffer): 16-bit pixels, the row pitch in
// bytes, the size, and the base transform of the scenes.
struct stMenuSurface {
  uint16_t *p_uwBuffer;
  int32_t lStride;
  int32_t lWidth, lHeight;
  stMenu2DTransform *p_stBaseTransform;
};

// A pair of floats, as the hit tests use them.
struct stMenuVector2 {
  float fX, fY;
};

extern stMenu2DObject *g_a_p_stMenuLayers[C_lMenuNbLayers];
extern stMenu2DObject *g_a_p_stMenuCursorLayers[C_lMenuNbLayers];
extern stMenu2DTransform g_a_stMenuTransformStack[C_lMenuTransformStackSize];
// Pushes minus pops: -1 when empty; above 9 while the stack overflows.
extern int16_t g_wMenuTransformDepth;

void Menu_fn_vMakeRotation(float *a4_fOut, float fAngle);
void Menu_fn_vMakeScale(float *a4_fOut, float fScaleX, float fScaleY);
void Menu_fn_vMultiplyMatrix(const float *a4_fA, const float *a4_fB, float *a4_fOut);
void Menu_fn_vTransformVector(const float *a4_fMatrix, const float *a2_fVector, float *a2_fOut);
void Menu_fn_vBuildLocalMatrices(stMenu2DObject *p_stObject);
void Menu_fn_vComposeTransform(const stMenu2DTransform *p_stParent, const stMenu2DTransform *p_stLocal,
                               stMenu2DTransform *p_stOut);
void Menu_fn_vResetTransformStack(const stMenu2DTransform *p_stBase);
void Menu_fn_vPushTransform(const stMenu2DTransform *p_stTransform);
void Menu_fn_vPopTransform();
// The entry that serves as the top of the stack (null when it is empty).
stMenu2DTransform *Menu_fn_p_stTransformTop();
void Menu_fn_vClearLayers(stMenu2DObject **a_p_stHeads);
void Menu_fn_vInsertObjectTree(stMenu2DObject *p_stObject, stMenu2DObject **a_p_stHeads);
void Menu_fn_vDrawLineObject(stMenuSurface *p_stSurface, stMenu2DObject *p_stObject);
// Bresenham line of 16-bit pixels, both ends included; pixels off the surface are not written.
void Menu_fn_vDrawLine(stMenuSurface *p_stSurface, int32_t lX0, int32_t lY0, int32_t lX1, int32_t lY1, int32_t lColour);

stMenuVector2 Menu_fn_stVectorDifference(stMenuVector2 stA, stMenuVector2 stB);
stMenuVector2 Menu_fn_stUnitVector(stMenuVector2 stV);
stMenuVector2 Menu_fn_stScaleVector(stMenuVector2 stV, float fFactor);
