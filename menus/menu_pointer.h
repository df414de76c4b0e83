// The pointer in the menus: which object of the page lies under it, the hover, focus,
// pressed, toggle and capture state, and the hand-over of moves and button events to the
// object's own handlers with the point relative to the object.
//
// Points are client pixels of the 640 x 480 menu window. The game loop calls the move
// when the pointer moved and the button down and up for the first button; while an
// EDITBOX is being edited every pointer event without capture is ignored.
#pragma once
#include <cstdint>

struct stMenu2DObject;
struct stMenuObject;
struct stMenuArea;
// The handler type of menus/menu_object.h (the game loop includes this header alone).
typedef void (*tdpfnMenuPointHandler)(stMenuObject *p_stObject, int32_t lX, int32_t lY);

// The object that captures the pointer (a SLIDER's knob being dragged): while
// g_bMenuCapture is set it gets every event, wherever the pointer is. Only the capturing
// object sets and clears the pair; the engine's reset leaves it.
extern bool g_bMenuCapture;
extern stMenuObject *g_p_stMenuCaptureObject;

void Menu_fn_vMouseMove(uint16_t uwX, uint16_t uwY);
void Menu_fn_vMouseButtonDown(uint16_t uwX, uint16_t uwY);
void Menu_fn_vMouseButtonUp(uint16_t uwX, uint16_t uwY);
// The second button: the button procedure without the capture step, to the object's
// second-button handler when it has one.
void Menu_fn_vMouseSecondButton(uint16_t uwX, uint16_t uwY);
// The pixel-pick flag of the object that owns the sprite; false when it belongs to none.
bool Menu_fn_bUsesPixelPick(const stMenu2DObject *p_stSprite);
// The point relative to the object: x - trunc(area's left) - trunc(object's left within
// its area), and the same for y.
int32_t Menu_fn_lRelativeX(const stMenuObject *p_stObject, const stMenuArea *p_stArea, uint16_t uwX);
int32_t Menu_fn_lRelativeY(const stMenuObject *p_stObject, const stMenuArea *p_stArea, uint16_t uwY);

// Calls an object's point handler. Mend: when the page is destroyed during the call (a
// page change of its action list), the pressed, toggle, capture and edit objects, which
// belonged to that page, are forgotten with it.
void Menu_fn_vCallPointHandler(tdpfnMenuPointHandler p_fnHandler, stMenuObject *p_stObject, int32_t lX, int32_t lY);
