// The menus' 2D scene: transforms, the transform stack, the layer lists and lines.
#include "menus/menu_scene.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "menus/menu_module.h"

// Turns trees of 2D objects into layer lists with composed world transforms, and draws lines into
// a 16-bit surface. For a scene, the local matrices must be built first, then the list heads
// cleared and the transform stack reset to a base; after that each tree is inserted. Insertion
// pushes local transforms on the one global stack and copies its top into each object, so scenes
// must be flattened one after another.
stMenu2DObject *g_a_p_stMenuLayers[C_lMenuNbLayers];
stMenu2DObject *g_a_p_stMenuCursorLayers[C_lMenuNbLayers];
stMenu2DTransform g_a_stMenuTransformStack[C_lMenuTransformStackSize];
int16_t g_wMenuTransformDepth = -1;

// Row-major, for column vectors: a quarter turn takes (1, 0) to (0, 1).
void Menu_fn_vMakeRotation(float *a4_fOut, float fAngle) {
  const float fCos = std::cos(fAngle), fSin = std::sin(fAngle);
  a4_fOut[0] = fCos;
  a4_fOut[1] = -fSin;
  a4_fOut[2] = fSin;
  a4_fOut[3] = fCos;
}

void Menu_fn_vMakeScale(float *a4_fOut, float fScaleX, float fScaleY) {
  a4_fOut[0] = fScaleX;
  a4_fOut[1] = 0.0f;
  a4_fOut[2] = 0.0f;
  a4_fOut[3] = fScaleY;
}

void Menu_fn_vMultiplyMatrix(const float *a4_fA, const float *a4_fB, float *a4_fOut) {
  // Computed aside before the copy, so the output may be one of the inputs.
  const float a4_f[4] = {a4_fA[0] * a4_fB[0] + a4_fA[1] * a4_fB[2], a4_fA[0] * a4_fB[1] + a4_fA[1] * a4_fB[3],
                         a4_fA[2] * a4_fB[0] + a4_fA[3] * a4_fB[2], a4_fA[2] * a4_fB[1] + a4_fA[3] * a4_fB[3]};
  std::memcpy(a4_fOut, a4_f, sizeof a4_f);
}

void Menu_fn_vTransformVector(const float *a4_fMatrix, const float *a2_fVector, float *a2_fOut) {
  // Both results are ready before either is written, so input and output may be the same vector.
  const float fX = a4_fMatrix[0] * a2_fVector[0] + a4_fMatrix[1] * a2_fVector[1];
  const float fY = a4_fMatrix[2] * a2_fVector[0] + a4_fMatrix[3] * a2_fVector[1];
  a2_fOut[0] = fX;
  a2_fOut[1] = fY;
}

// Call it again after changing an angle or scale, since composing reads only the finished matrix.
// It descends to the children but leaves the object's own siblings alone.
void Menu_fn_vBuildLocalMatrices(stMenu2DObject *p_stObject) {
  if (!p_stObject) return;
  stMenu2DTransform &st = p_stObject->stLocal;
  float a4_fRotation[4];
  Menu_fn_vMakeRotation(a4_fRotation, st.fAngle);
  Menu_fn_vMakeScale(st.a4_fScale, st.fScaleX, st.fScaleY);
  // Rotation times scale: a vector is scaled along its own axes first, then rotated.
  Menu_fn_vMultiplyMatrix(a4_fRotation, st.a4_fScale, st.a4_fMatrix);
  for (stMenu2DObject *p_stChild = p_stObject->p_stFirstChild; p_stChild; p_stChild = p_stChild->p_stNextSibling)
    Menu_fn_vBuildLocalMatrices(p_stChild);
}

// Moves the local position through the parent's matrix and adds the parent's position: with a
// parent at (100, 50) scaled by 2, a local (10, 5) lands at (120, 60). Only matrix and position
// are written, and the output may be the local transform itself.
void Menu_fn_vComposeTransform(const stMenu2DTransform *p_stParent, const stMenu2DTransform *p_stLocal,
                               stMenu2DTransform *p_stOut) {
  const float a2_fLocal[2] = {p_stLocal->fX, p_stLocal->fY};
  float a2_fMoved[2];
  Menu_fn_vTransformVector(p_stParent->a4_fMatrix, a2_fLocal, a2_fMoved);
  float a4_fMatrix[4];
  Menu_fn_vMultiplyMatrix(p_stParent->a4_fMatrix, p_stLocal->a4_fMatrix, a4_fMatrix);
  std::memcpy(p_stOut->a4_fMatrix, a4_fMatrix, sizeof a4_fMatrix);
  p_stOut->fX = a2_fMoved[0] + p_stParent->fX;
  p_stOut->fY = a2_fMoved[1] + p_stParent->fY;
}

void Menu_fn_vResetTransformStack(const stMenu2DTransform *p_stBase) {
  g_wMenuTransformDepth = -1;
  Menu_fn_vPushTransform(p_stBase);
}

stMenu2DTransform *Menu_fn_p_stTransformTop() {
  if (g_wMenuTransformDepth < 0) return nullptr;
  // Past the last entry the depth only counts, so the last entry serves as the top.
  const int32_t lTop =
      g_wMenuTransformDepth < C_lMenuTransformStackSize ? g_wMenuTransformDepth : C_lMenuTransformStackSize - 1;
  return &g_a_stMenuTransformStack[lTop];
}

void Menu_fn_vPushTransform(const stMenu2DTransform *p_stTransform) {
  // Mend: the depth stops counting where its 16 bits would wrap.
  if (g_wMenuTransformDepth == INT16_MAX) return;
  // Counts on even when the stack is full, so that pops pair with pushes: from depth 12 it takes
  // three pops to reach entry 9 again.
  ++g_wMenuTransformDepth;
  // The first entry has no parent and is taken as it is.
  if (g_wMenuTransformDepth == 0) {
    g_a_stMenuTransformStack[0] = *p_stTransform;
    return;
  }
  if (g_wMenuTransformDepth >= C_lMenuTransformStackSize) {
    // A full stack: the last entry becomes the composition of the one below and the pushed one.
    Menu_fn_vRaiseWarning(C_uwMenuErrTransformFull);
    stMenu2DTransform &stTop = g_a_stMenuTransformStack[C_lMenuTransformStackSize - 1];
    stTop = *p_stTransform;
    Menu_fn_vComposeTransform(&g_a_stMenuTransformStack[C_lMenuTransformStackSize - 2], &stTop, &stTop);
    return;
  }
  stMenu2DTransform &stTop = g_a_stMenuTransformStack[g_wMenuTransformDepth];
  stTop = *p_stTransform;
  Menu_fn_vComposeTransform(&g_a_stMenuTransformStack[g_wMenuTransformDepth - 1], &stTop, &stTop);
}

void Menu_fn_vPopTransform() {
  // Mend: popping an empty stack leaves it empty.
  if (g_wMenuTransformDepth >= 0) --g_wMenuTransformDepth;
}

void Menu_fn_vClearLayers(stMenu2DObject **a_p_stHeads) {
  for (int32_t i = 0; i < C_lMenuNbLayers; ++i) a_p_stHeads[i] = nullptr;
}

// Appends the object to the end of its layer, then its children, so within a layer a parent comes
// before its descendants. The object's own transform is left on the stack for the caller to pop.
// Clear the lists before inserting an object again, or the objects linked after it drop out.
void Menu_fn_vInsertObjectTree(stMenu2DObject *p_stObject, stMenu2DObject **a_p_stHeads) {
  if (!p_stObject) return;
  if (p_stObject->wLayer >= C_lMenuNbLayers) {
    Menu_fn_vRaiseWarning(C_uwMenuErrLayer);
    p_stObject->wLayer = C_lMenuNbLayers - 1;
  }
  // Mend: a layer below 0 is layer 0.
  if (p_stObject->wLayer < 0) p_stObject->wLayer = 0;
  stMenu2DObject **p_p_stLink = &a_p_stHeads[p_stObject->wLayer];
  while (*p_p_stLink) p_p_stLink = &(*p_p_stLink)->p_stNextInLayer;
  *p_p_stLink = p_stObject;
  p_stObject->p_stNextInLayer = nullptr;
  Menu_fn_vPushTransform(&p_stObject->stLocal);
  // Matrix and position are the composed ones; angle and scales are still the object's local
  // values.
  if (const stMenu2DTransform *p_stTop = Menu_fn_p_stTransformTop()) p_stObject->stWorld = *p_stTop;
  for (stMenu2DObject *p_stChild = p_stObject->p_stFirstChild; p_stChild; p_stChild = p_stChild->p_stNextSibling) {
    Menu_fn_vInsertObjectTree(p_stChild, a_p_stHeads);
    // Removes what the child's insertion left behind, so the next sibling is composed with this
    // object again.
    Menu_fn_vPopTransform();
  }
}

void Menu_fn_vDrawLineObject(stMenuSurface *p_stSurface, stMenu2DObject *p_stObject) {
  const stMenuLine *p_stLine = static_cast<const stMenuLine *>(p_stObject->p_vData);
  if (!p_stLine) return;
  // Saturating truncation: coordinates come from scripts.
  auto fn_lTrunc = [](float f) -> int32_t {
    // Only NaN differs from itself; it becomes 0, as converting it to an integer is undefined.
    if (!(f == f)) return 0;
    // The largest float below 2 to the 31st; anything greater would not fit in 32 bits.
    if (f >= 2147483520.0f) return INT32_MAX;
    if (f <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(f);
  };
  Menu_fn_vDrawLine(p_stSurface, fn_lTrunc(p_stLine->fX0), fn_lTrunc(p_stLine->fY0), fn_lTrunc(p_stLine->fX1),
                    fn_lTrunc(p_stLine->fY1), p_stLine->lColour);
}

void Menu_fn_vDrawLine(stMenuSurface *p_stSurface, int32_t lX0, int32_t lY0, int32_t lX1, int32_t lY1,
                       int32_t lColour) {
  // Taken in 64 bits, because the difference of two 32-bit coordinates may overflow.
  const int64_t llDx = std::llabs(static_cast<int64_t>(lX1) - lX0), llDy = std::llabs(static_cast<int64_t>(lY1) - lY0);
  // Mend: a line far beyond any screen is not walked pixel by pixel.
  if (llDx > C_lMenuLineMaxSpan || llDy > C_lMenuLineMaxSpan) return;
  const int32_t dx = static_cast<int32_t>(llDx), dy = static_cast<int32_t>(llDy);
  // The stride is in bytes, two per pixel: 1280 bytes make a pitch of 640.
  const int32_t lPitch = p_stSurface->lStride / 2;
  const uint16_t uwColour = static_cast<uint16_t>(lColour);
  // Mend: pixels off the surface are not written (the points may come from scripts).
  auto fn_vPlot = [&](int64_t x, int64_t y) {
    if (x < 0 || y < 0 || x >= p_stSurface->lWidth || y >= p_stSurface->lHeight) return;
    p_stSurface->p_uwBuffer[y * lPitch + x] = uwColour;
  };
  // Steep lines advance one row at a time, so no row is left without a pixel. The ends are swapped
  // to make y ascend.
  if (dx < dy) {
    if (lY0 > lY1) {
      std::swap(lX0, lX1);
      std::swap(lY0, lY1);
    }
    const int64_t llStep = lX0 < lX1 ? 1 : -1;
    // The sign tells whether x moves with the next row. From (0, 0) to (2, 4) it starts at 0 and
    // alternates with -4, plotting (0, 0), (1, 1), (1, 2), (2, 3), (2, 4).
    int64_t llError = 2 * static_cast<int64_t>(dx) - dy, x = lX0;
    fn_vPlot(x, lY0);
    for (int64_t y = static_cast<int64_t>(lY0) + 1; y <= lY1; ++y) {
      if (llError >= 0) {
        x += llStep;
        llError += 2 * static_cast<int64_t>(dx - dy);
      } else {
        llError += 2 * static_cast<int64_t>(dx);
      }
      fn_vPlot(x, y);
    }
    return;
  }
  if (lX0 > lX1) {
    std::swap(lX0, lX1);
    std::swap(lY0, lY1);
  }
  const int64_t llStep = lY0 < lY1 ? 1 : -1;
  // The same walk with the axes exchanged. Exact diagonals come here too: the error stays at dx,
  // so y moves in every column. Equal end points plot one pixel.
  int64_t llError = 2 * static_cast<int64_t>(dy) - dx, y = lY0;
  fn_vPlot(lX0, y);
  for (int64_t x = static_cast<int64_t>(lX0) + 1; x <= lX1; ++x) {
    if (llError >= 0) {
      y += llStep;
      llError += 2 * static_cast<int64_t>(dy - dx);
    } else {
      llError += 2 * static_cast<int64_t>(dy);
    }
    fn_vPlot(x, y);
  }
}

// The result points from B to A.
stMenuVector2 Menu_fn_stVectorDifference(stMenuVector2 stA, stMenuVector2 stB) {
  return {stA.fX - stB.fX, stA.fY - stB.fY};
}

stMenuVector2 Menu_fn_stUnitVector(stMenuVector2 stV) {
  const float fLength = std::sqrt(stV.fX * stV.fX + stV.fY * stV.fY);
  // Mend: a vector of no length has no direction: it stays the zero vector.
  if (fLength == 0.0f) return {0.0f, 0.0f};
  // For example (3, 4) has length 5 and gives (0.6, 0.8).
  return {stV.fX / fLength, stV.fY / fLength};
}

stMenuVector2 Menu_fn_stScaleVector(stMenuVector2 stV, float fFactor) { return {stV.fX * fFactor, stV.fY * fFactor}; }
