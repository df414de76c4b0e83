// The run-time page of the menus: the page record, its areas and the common header of
// their objects (each kind's own fields follow the header), and the engine's pointer
// state that the keyboard focus walks use.
#pragma once
#include <cstdint>

#include "menus/menu_services.h"

struct stMenu2DObject;

// A visible part of an object or area: its sprite or text object and its resource key
// (-1 when none).
struct stMenuGraphicSlot {
  stMenu2DObject *p_st2D;
  int32_t lKey;
};

typedef void (*tdpfnMenuPointHandler)(stMenuObject *p_stObject, int32_t lX, int32_t lY);
typedef void (*tdpfnMenuFlagHandler)(stMenuObject *p_stObject, int32_t lFlag);
typedef bool (*tdpfnMenuQueryHandler)(stMenuObject *p_stObject);

// Neighbour and entry directions, in the order of the records.
enum eMenuDirection : uint8_t { eMenuLeft = 0, eMenuRight = 1, eMenuUp = 2, eMenuDown = 3 };

// The common header of every object kind.
struct stMenuObject {
  float a_fQuad[8];
  int32_t lFlag; // pixel-pick flag
  int32_t lLayer;
  int32_t lId;
  int32_t a_lNeighbour[4]; // object ids left, right, up, down; -1 none
  char szName[C_ulMenuNameSize];
  int32_t lSoundSelect;
  int32_t lSoundValidate;
  uint8_t eKind; // eMenuObjectKind
  tdpfnMenuPointHandler p_fnMove, p_fnButtonDown, p_fnButtonUp, p_fnSecondButton;
  tdpfnMenuPointHandler a_p_fnReserved[5];
  tdpfnMenuFlagHandler p_fnSetSelectable, p_fnSetHover, p_fnSetSelected;
  tdpfnMenuQueryHandler p_fnIsSelectable;
  tdpfnMenuQueryHandler p_fnReserved;
  tdpfnMenuQueryHandler p_fnCheckAction;
  tdpfnMenuFunction p_fnGet, p_fnSet;
  stMenuGraphicSlot stText;
  char *szText;
  int32_t lTextSource;
  int32_t lFocusFlag;
};

struct stMenuArea {
  int32_t lActive;
  float a_fQuad[8];
  int32_t lId;
  int32_t a_lNeighbour[4]; // area ids
  char szNumber[C_ulMenuNameSize];
  int32_t lLayer;
  stMenuGraphicSlot stBackground;
  int32_t lNbObjects;
  stMenuObject **a_p_stObjects;
  // The object at which the focus enters the area in each direction (object ids, -1 none).
  int32_t a_lEntry[4];
};

struct stMenuPage {
  int32_t lFlags;
  int32_t lPageId;
  stMenuGraphicSlot stBackground;
  float a_fQuad[8];
  int32_t lNbAreas;
  stMenuArea **a_p_stAreas; // a slot stays null when its area was not created
};

// The page on screen, null when none.
extern stMenuPage *g_p_stMenuCurrentPage;
// The object under the pointer: the keyboard focus too. Null when none.
extern stMenuObject *g_p_stMenuHoverObject;
