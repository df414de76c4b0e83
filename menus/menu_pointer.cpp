// Pointer handling of the menus: the pick under the pointer, the hover, focus, pressed,
// toggle and capture state, and the hand-over to the objects' handlers.
#include "menus/menu_pointer.h"

#include "menus/menu_object.h"

#include "core/maths.h"
#include "menus/menu_engine.h"
#include "menus/menu_image.h"
#include "menus/menu_ops.h"
#include "menus/menu_pick.h"

bool g_bMenuCapture;
stMenuObject *g_p_stMenuCaptureObject;

namespace {

int32_t fn_lTrunc(float f) { return fn_tSaturateCast<int32_t>(static_cast<double>(f)); }

// The owner of a sprite: its area slot and object index in the current page. *p_bOwned
// tells whether the sprite names an object at all (both indices 0 or more); the result
// is null when it names none or the named slot holds no object.
stMenuObject *fn_p_stOwner(const stMenu2DObject *p_stSprite, stMenuArea **pp_stArea, bool *p_bOwned) {
  *pp_stArea = nullptr;
  *p_bOwned = p_stSprite != nullptr && p_stSprite->lOwnerArea >= 0 && p_stSprite->lOwnerObject >= 0;
  if (!*p_bOwned) return nullptr;
  const stMenuPage *p_stPage = g_p_stMenuCurrentPage;
  if (p_stPage == nullptr || p_stPage->a_p_stAreas == nullptr || p_stSprite->lOwnerArea >= p_stPage->lNbAreas)
    return nullptr;
  stMenuArea *p_stArea = p_stPage->a_p_stAreas[p_stSprite->lOwnerArea];
  if (p_stArea == nullptr || p_stArea->a_p_stObjects == nullptr || p_stSprite->lOwnerObject >= p_stArea->lNbObjects)
    return nullptr;
  *pp_stArea = p_stArea;
  return p_stArea->a_p_stObjects[p_stSprite->lOwnerObject];
}

// A transparent pixel of a pixel-pick object lets the pointer through.
bool fn_bSeeThrough(const stMenuHit &stHit) {
  if (!Menu_fn_bUsesPixelPick(stHit.p_stObject)) return false;
  const auto *p_stImage = static_cast<const stMenuImage *>(Menu_fn_p_vLoadData(stHit.p_stObject));
  return p_stImage != nullptr && stHit.uwPixel == p_stImage->uwColourKey;
}

// Mend: without a page nothing is under the pointer (the layers may still name the
// sprites of a page that is gone).
void fn_vPick(uint16_t uwX, uint16_t uwY, stMenuHitList *p_stHits) {
  p_stHits->lCount = 0;
  if (g_p_stMenuCurrentPage == nullptr) return;
  const float a2_fPoint[2] = {static_cast<float>(uwX), static_cast<float>(uwY)};
  Menu_fn_lPickObjects(&g_stMenuRenderContext, a2_fPoint, p_stHits);
}

// The object losing the hover releases the pressed object and the toggle object.
void fn_vReleasePressAndToggle(stMenuObject *p_stLosing) {
  if (stMenuObject *p_stPressed = g_p_stMenuPressedObject) {
    if (p_stPressed->p_fnSetSelected != nullptr) p_stPressed->p_fnSetSelected(p_stLosing, 0);
    g_p_stMenuPressedObject = nullptr;
  }
  if (stMenuObject *p_stToggle = g_p_stMenuToggleObject) {
    if (p_stToggle->p_fnSetSelected != nullptr) {
      const bool bTicked = p_stToggle->p_fnCheckAction != nullptr && p_stToggle->p_fnCheckAction(p_stToggle);
      p_stToggle->p_fnSetSelected(p_stToggle, bTicked ? 0 : 1);
    }
    g_p_stMenuToggleObject = nullptr;
  }
}

// The hover object, when it has a move handler, is told it lost the hover; then the press
// and the toggle are released.
void fn_vLeaveHover(stMenuObject *p_stHover) {
  if (p_stHover->p_fnMove != nullptr && p_stHover->p_fnSetHover != nullptr) p_stHover->p_fnSetHover(p_stHover, 0);
  fn_vReleasePressAndToggle(p_stHover);
}

// A button event: the capture object, else the first object under the pointer.
void fn_vButtonEvent(uint16_t uwX, uint16_t uwY, tdpfnMenuPointHandler stMenuObject::*p_fnSlot, bool bCapture) {
  if (bCapture && g_bMenuCapture) {
    stMenuObject *p_stCapture = g_p_stMenuCaptureObject;
    if (p_stCapture == nullptr) return;
    const stMenuArea *p_stArea = Menu_fn_p_stFindAreaOfObject(p_stCapture->lId);
    Menu_fn_vCallPointHandler(p_stCapture->*p_fnSlot, p_stCapture, Menu_fn_lRelativeX(p_stCapture, p_stArea, uwX),
                              Menu_fn_lRelativeY(p_stCapture, p_stArea, uwY));
    return;
  }
  if (g_p_stMenuEditObject != nullptr) return;
  stMenuHitList stHits{};
  fn_vPick(uwX, uwY, &stHits);
  for (int32_t i = 0; i < stHits.lCount && i < C_lMenuNbMaxHits; ++i) {
    stMenuArea *p_stArea = nullptr;
    bool bOwned = false;
    stMenuObject *p_stObject = fn_p_stOwner(stHits.a_stEntries[i].p_stObject, &p_stArea, &bOwned);
    if (p_stObject == nullptr || fn_bSeeThrough(stHits.a_stEntries[i])) continue;
    g_p_stMenuHoverObject = p_stObject;
    if (p_stObject->p_fnMove != nullptr)
      Menu_fn_vCallPointHandler(p_stObject->*p_fnSlot, p_stObject, Menu_fn_lRelativeX(p_stObject, p_stArea, uwX),
                                Menu_fn_lRelativeY(p_stObject, p_stArea, uwY));
    return;
  }
}

} // namespace

void Menu_fn_vCallPointHandler(tdpfnMenuPointHandler p_fnHandler, stMenuObject *p_stObject, int32_t lX, int32_t lY) {
  if (p_fnHandler == nullptr || p_stObject == nullptr) return;
  const uint32_t ulSerial = g_ulMenuPageSerial;
  p_fnHandler(p_stObject, lX, lY);
  if (g_ulMenuPageSerial == ulSerial) return;
  g_p_stMenuPressedObject = nullptr;
  g_p_stMenuToggleObject = nullptr;
  g_p_stMenuEditObject = nullptr;
  g_bMenuCapture = false;
  g_p_stMenuCaptureObject = nullptr;
}

bool Menu_fn_bUsesPixelPick(const stMenu2DObject *p_stSprite) {
  stMenuArea *p_stArea = nullptr;
  bool bOwned = false;
  const stMenuObject *p_stObject = fn_p_stOwner(p_stSprite, &p_stArea, &bOwned);
  return p_stObject != nullptr && p_stObject->lFlag != 0;
}

// The object's quad is kept in page pixels: its corner within its area is its quad's
// corner less the area's.
int32_t Menu_fn_lRelativeX(const stMenuObject *p_stObject, const stMenuArea *p_stArea, uint16_t uwX) {
  const float fArea = p_stArea != nullptr ? p_stArea->a_fQuad[0] : 0.0f;
  return static_cast<int32_t>(uwX) - fn_lTrunc(fArea) - fn_lTrunc(p_stObject->a_fQuad[0] - fArea);
}

int32_t Menu_fn_lRelativeY(const stMenuObject *p_stObject, const stMenuArea *p_stArea, uint16_t uwY) {
  const float fArea = p_stArea != nullptr ? p_stArea->a_fQuad[1] : 0.0f;
  return static_cast<int32_t>(uwY) - fn_lTrunc(fArea) - fn_lTrunc(p_stObject->a_fQuad[1] - fArea);
}

void Menu_fn_vMouseMove(uint16_t uwX, uint16_t uwY) {
  if (g_bMenuCapture) {
    stMenuObject *p_stCapture = g_p_stMenuCaptureObject;
    if (p_stCapture == nullptr) return;
    const stMenuArea *p_stArea = Menu_fn_p_stFindAreaOfObject(p_stCapture->lId);
    Menu_fn_vCallPointHandler(p_stCapture->p_fnMove, p_stCapture, Menu_fn_lRelativeX(p_stCapture, p_stArea, uwX),
                              Menu_fn_lRelativeY(p_stCapture, p_stArea, uwY));
    return;
  }
  if (g_p_stMenuEditObject != nullptr) return;
  stMenuHitList stHits{};
  fn_vPick(uwX, uwY, &stHits);
  bool bFound = false;
  for (int32_t i = 0; i < stHits.lCount && i < C_lMenuNbMaxHits; ++i) {
    stMenuArea *p_stArea = nullptr;
    bool bOwned = false;
    stMenuObject *p_stObject = fn_p_stOwner(stHits.a_stEntries[i].p_stObject, &p_stArea, &bOwned);
    if (!bOwned || fn_bSeeThrough(stHits.a_stEntries[i])) continue;
    bFound = true;
    if (p_stObject == nullptr) continue;
    stMenuObject *p_stFocus = g_p_stMenuFocusObject;
    if (p_stFocus != nullptr && p_stFocus != p_stObject && p_stFocus->p_fnSetHover != nullptr)
      p_stFocus->p_fnSetHover(p_stFocus, 0);
    stMenuObject *p_stHover = g_p_stMenuHoverObject;
    if (p_stHover != nullptr && p_stHover != p_stObject) fn_vLeaveHover(p_stHover);
    g_p_stMenuHoverObject = p_stObject;
    if (p_stObject->p_fnMove != nullptr) {
      g_p_stMenuFocusObject = p_stObject;
      Menu_fn_vCallPointHandler(p_stObject->p_fnMove, p_stObject, Menu_fn_lRelativeX(p_stObject, p_stArea, uwX),
                                Menu_fn_lRelativeY(p_stObject, p_stArea, uwY));
      return;
    }
  }
  if (bFound || g_p_stMenuHoverObject == nullptr) return;
  fn_vLeaveHover(g_p_stMenuHoverObject);
  g_p_stMenuHoverObject = nullptr;
}

void Menu_fn_vMouseButtonDown(uint16_t uwX, uint16_t uwY) {
  fn_vButtonEvent(uwX, uwY, &stMenuObject::p_fnButtonDown, true);
}

void Menu_fn_vMouseButtonUp(uint16_t uwX, uint16_t uwY) {
  fn_vButtonEvent(uwX, uwY, &stMenuObject::p_fnButtonUp, true);
}

void Menu_fn_vMouseSecondButton(uint16_t uwX, uint16_t uwY) {
  fn_vButtonEvent(uwX, uwY, &stMenuObject::p_fnSecondButton, false);
}
