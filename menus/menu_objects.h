// The constructors of the run-time objects of kinds 0 to 14 (the GRAPH's, kind 15, is in
// menus/menu_graph.h): each builds the object in that slot of the area slot of the page
// being built from its description, stored in the area at once; false when its record
// cannot be allocated.
#pragma once
#include <cstdint>

struct stMenuObject;

bool Menu_fn_bCreateGoObject(int32_t lAreaSlot, int32_t lObject);
bool Menu_fn_bCreateGoBackObject(int32_t lAreaSlot, int32_t lObject);
bool Menu_fn_bCreateRadioObject(int32_t lAreaSlot, int32_t lObject);
bool Menu_fn_bCreateTabObject(int32_t lAreaSlot, int32_t lObject);
bool Menu_fn_bCreateEditBoxObject(int32_t lAreaSlot, int32_t lObject);
bool Menu_fn_bCreateStaticObject(int32_t lAreaSlot, int32_t lObject);
bool Menu_fn_bCreateStaticValueObject(int32_t lAreaSlot, int32_t lObject);
bool Menu_fn_bCreateSliderObject(int32_t lAreaSlot, int32_t lObject);
bool Menu_fn_bCreateScrollTextObject(int32_t lAreaSlot, int32_t lObject);
bool Menu_fn_bCreateInstanceObject(int32_t lAreaSlot, int32_t lObject);
bool Menu_fn_bCreateInstanceValueObject(int32_t lAreaSlot, int32_t lObject);
bool Menu_fn_bCreateInstanceScrollTextObject(int32_t lAreaSlot, int32_t lObject);
bool Menu_fn_bCreateListBoxObject(int32_t lAreaSlot, int32_t lObject);
bool Menu_fn_bCreateCheckObject(int32_t lAreaSlot, int32_t lObject);
bool Menu_fn_bCreateActionObject(int32_t lAreaSlot, int32_t lObject);
// Destroys the sprites that the kind's constructor made (the kinds' own records).
void Menu_fn_vDestroyKindGraphics(stMenuObject *p_stObject, uint8_t ucKind);
