// The loaded menu script: name tables, pages with their placements, areas and the
// descriptions of their objects, as the script files describe them. Everything lives
// in the menu script block and is read at menu start; the page builder reads it only
// through the accessors (menus/menu_script_access.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "menus/menu_action.h"

// Size of every name field of the script (a name holds at most 99 characters).
constexpr size_t C_ulMenuNameSize = 100;
// Size of a path made of the menu folder and a name (paths are never cut).
constexpr size_t C_ulMenuPathSize = 1024;
// Places of a RADIO or TAB group.
constexpr int32_t C_lMenuNbMaxGroup = 100;

enum eMenuObjectKind : uint8_t {
  eMenuKindGo = 0,
  eMenuKindGoBack = 1,
  eMenuKindRadio = 2,
  eMenuKindTab = 3,
  eMenuKindEditBox = 4,
  eMenuKindStObject = 5,
  eMenuKindStValue = 6,
  eMenuKindSlider = 7,
  eMenuKindScrollText = 8,
  eMenuKindInstStObject = 9,
  eMenuKindInstStValue = 10,
  eMenuKindInstScrollText = 11,
  eMenuKindListBox = 12,
  eMenuKindCheck = 13,
  eMenuKindAction = 14,
  eMenuKindGraph = 15,
};
constexpr int32_t C_lMenuNbKinds = 16;

enum eMenuObjectEvent : uint8_t {
  eMenuEventOnValidate = 0,
  eMenuEventOnInvalidate = 1,
  eMenuEventOnRepeatValidation = 2,
  eMenuEventOnDrag = 3,
  eMenuEventOnChangeInstance = 4,
  eMenuEventOnBeginEdit = 5,
  eMenuEventOnEndEdit = 6,
  eMenuEventOnTextChange = 7,
};
constexpr int32_t C_lMenuNbEvents = 8;
// The event selector before an event section named an event of the object.
constexpr uint8_t C_ucMenuNoEvent = 255;

// The six name tables of the index section.
enum eMenuNameTable : uint8_t {
  eMenuTableAreaFiles = 0,
  eMenuTablePageFiles = 1,
  eMenuTableImages = 2,
  eMenuTableSounds = 3,
  eMenuTableFonts = 4,
  eMenuTableTextFiles = 5,
};
constexpr int32_t C_lMenuNbNameTables = 6;

struct stMenuNameTable {
  uint16_t uwCount;  // declared entries
  int16_t wLastUsed; // -1 when empty
  char (*a_szNames)[C_ulMenuNameSize];
  int32_t *a_lIds;
};

// ---- pages and placements ----

struct stMenuPageDesc {
  int32_t lId;
  int32_t lBackgroundId;
  char szBackground[C_ulMenuNameSize]; // the background image, when the name is no ".wav"
  char szSound[C_ulMenuNameSize];      // the page sound, when it is
  char szName[C_ulMenuNameSize];       // the page-file table's name of the page id ("Page1.bsp")
  int32_t lNbPlacements;               // record 148; -1 until given
};

// Where the keyboard focus goes from an area placed on a page.
struct stMenuNeighbours {
  int32_t lLeft, lRight, lUp, lDown;
};

// ---- areas ----

struct stMenuObjectDesc;

struct stMenuAreaDesc {
  int32_t lActive; // initially active
  int32_t lWidth, lHeight;
  int32_t lId;
  int32_t lBackgroundId;
  char szBackground[C_ulMenuNameSize];
  int32_t lNbObjects; // record 178; -1 until given
  stMenuObjectDesc **a_p_stObjects;
};

// ---- object descriptions: the part every kind shares ----

struct stMenuObjectDesc {
  uint8_t ucKind; // eMenuObjectKind
  char szName[103];
  float a8_fQuad[8]; // corners (x1, y1), (x2, y1), (x1, y2), (x2, y2)
  int32_t a4_lTextExtent[4];
  int32_t a4_lTextBox[4];
  int32_t lTextFlags;
  int32_t lLayer;
  int32_t lHoverSound;  // -1 none
  int32_t lSelectSound; // -1 none
  int32_t lId;
  int32_t a4_lNeighbours[4]; // left, right, up, down
  tdpfnMenuFunction p_fnGet;
  tdpfnMenuFunction p_fnSet;
  int32_t lNbImages;
  char a6_szImages[6][C_ulMenuNameSize];
  int32_t a6_lImageIds[6];
  int32_t lTextFromFile; // 1: a text file, 0: an entry of the menu text table
  int32_t lTextIndex;
  char szTextFile[C_ulMenuNameSize];
  int32_t lTextFileId;
  int32_t lFontId;
  char szFontFile[C_ulMenuNameSize];
  int32_t lTransparentPick;
  int32_t lFlag198;
};

// ---- the kinds' own fields; each record starts with the shared part ----

struct stMenuGoDesc {
  stMenuObjectDesc stCommon;
  int32_t lFlag226;
  int32_t lTargetPage;
  uint8_t ucState;
  int32_t lFlag225; // the commit flag of the page change
};

struct stMenuGoBackDesc {
  stMenuObjectDesc stCommon;
  int32_t lFlag226;
  uint8_t ucState;
  int32_t lFlag225;
};

struct stMenuRadioDesc {
  stMenuObjectDesc stCommon;
  int32_t lGroupSize; // the object itself included
  int32_t a_lGroupIds[C_lMenuNbMaxGroup];
  int32_t lFlag226;
  uint8_t ucState;
  int32_t lOption;
  stMenuActionList stOnValidate;
  stMenuActionList stOnInvalidate;
  uint8_t ucEvent;
};

struct stMenuTabDesc {
  stMenuObjectDesc stCommon;
  int32_t lFlag226;
  uint8_t ucState;
  int32_t lGroupSize;
  int32_t a_lGroupIds[C_lMenuNbMaxGroup];
  int32_t a_lSecondIds[C_lMenuNbMaxGroup];
  int32_t lSecondGroupSize;
  int32_t lOption;
};

struct stMenuEditDesc {
  stMenuObjectDesc stCommon;
  uint8_t ucState;
  int32_t lValue256;
  int32_t lSecondTextIndex;
  char szSecondFont[C_ulMenuNameSize];
  int32_t lSecondFontId; // the edit font's key
  stMenuActionList stOnBeginEdit;
  stMenuActionList stOnEndEdit;
  stMenuActionList stOnTextChange;
  uint8_t ucEvent;
};

struct stMenuStObjectDesc {
  stMenuObjectDesc stCommon;
  uint8_t ucStyle; // no record sets it
};

struct stMenuStValueDesc {
  stMenuObjectDesc stCommon;
  float fInitial;
  float fMinimum;
  float fMaximum;
  int32_t lPrecision;
};

struct stMenuSliderDesc {
  stMenuObjectDesc stCommon;
  int32_t lValue294;
  char a4_szImages[4][C_ulMenuNameSize];
  int32_t a4_lImageIds[4];
  uint8_t ucState;
  int32_t lValue293;
  float a2_fPair288[2];
  float a2_fPair289[2];
  float a2_fPair290[2];
  int32_t lValue292;
  stMenuActionList stOnValidate;
  stMenuActionList stOnInvalidate;
  stMenuActionList stOnDrag;
  uint8_t ucEvent;
};

struct stMenuScrollTextDesc {
  stMenuObjectDesc stCommon;
  int32_t lVertical;
  int32_t lValue320;
  int32_t lLineStep;
  float fPosition;
};

// Items of the kinds that show one of several.
struct stMenuObjectInstance {
  char szImage[C_ulMenuNameSize];
  int32_t lImageId;
  int32_t lTextIndex;
  char szTextFile[C_ulMenuNameSize];
  int32_t lTextFileId;
  int32_t lTextFromFile;
  char szString[C_ulMenuNameSize];
};

struct stMenuValueInstance {
  char szImage[C_ulMenuNameSize];
  int32_t lImageId;
  int32_t lInitial;
  char szString[C_ulMenuNameSize];
};

struct stMenuTextInstance {
  int32_t lTextIndex;
  char szTextFile[C_ulMenuNameSize];
  int32_t lTextFileId;
  int32_t lTextFromFile;
  char szString[C_ulMenuNameSize];
};

// One loaded LISTBOX line (the run-time line of the page is another record).
struct stMenuListLineDesc {
  char a6_szImages[6][C_ulMenuNameSize];
  int32_t a6_lImageIds[6]; // -1: no image
  int32_t lTextIndex;
  uint8_t ucState;
  char szTextFile[C_ulMenuNameSize];
  int32_t lTextFileId;
  int32_t lTextFromFile;
  int32_t lFlag240;
  char szString[C_ulMenuNameSize];
};

struct stMenuCurve {
  int32_t lNbPoints;
  float *a_fPoints; // lNbPoints pairs (x, y)
  int16_t wValue480;
  float a8_fValues[8]; // records 481 to 488
  char szName[C_ulMenuNameSize];
};

struct stMenuInstObjectDesc {
  stMenuObjectDesc stCommon;
  int32_t lCurrent;
  int32_t lNbItems; // record 353
  stMenuObjectInstance *a_stItems;
  int32_t lNbAllocated; // record 354
};

struct stMenuInstValueDesc {
  stMenuObjectDesc stCommon;
  stMenuValueInstance *a_stItems;
  float fMinimum;
  float fMaximum;
  int32_t lPrecision;
  int32_t lCurrent;
  int32_t lNbItems;
  int32_t lNbAllocated;
};

struct stMenuInstTextDesc {
  stMenuObjectDesc stCommon;
  int32_t lCurrent;
  int32_t lNbItems;
  stMenuTextInstance *a_stItems;
  int32_t lVertical;
  int32_t lValue320;
  int32_t lLineStep;
  float fPosition;
  int32_t lNbAllocated;
};

struct stMenuListDesc {
  stMenuObjectDesc stCommon;
  int32_t lNbLines; // record 354
  stMenuListLineDesc *a_stLines;
  int32_t lFlag226;
  uint8_t ucLineState; // state of new lines (record 432)
  int32_t lValue389;
  int32_t lValue385;
  int32_t lCurrent;
  float a2_fPair386[2];
  float a2_fPair390[2];
  uint8_t ucEvent;
  stMenuActionList stOnChangeInstance;
};

struct stMenuCheckDesc {
  stMenuObjectDesc stCommon;
  int32_t lFlag226;
  uint8_t ucState;
  int32_t lOption;
  stMenuActionList stOnValidate;
  stMenuActionList stOnInvalidate;
  uint8_t ucEvent;
};

struct stMenuActionDesc {
  stMenuObjectDesc stCommon;
  int32_t lFlag226;
  uint8_t ucState;
  stMenuActionList stOnValidate;
  stMenuActionList stOnInvalidate;
  stMenuActionList stOnRepeatValidation;
  uint8_t ucEvent;
};

struct stMenuGraphDesc {
  stMenuObjectDesc stCommon;
  int32_t lCurrent;
  int32_t lNbCurves; // record 353
  stMenuCurve *a_stCurves;
  int32_t lValue468;
  int32_t lValue469;
  uint16_t uwValue470;
  int32_t lNbAllocated;
};

// The kind record of a description (the caller knows the kind).
template <class T> T *Menu_fn_p_stKindDesc(stMenuObjectDesc *p_stDesc) { return reinterpret_cast<T *>(p_stDesc); }
template <class T> const T *Menu_fn_p_stKindDesc(const stMenuObjectDesc *p_stDesc) {
  return reinterpret_cast<const T *>(p_stDesc);
}

// ---- the loaded script ----

extern stMenuNameTable g_a_stMenuNameTables[C_lMenuNbNameTables];

// The reading position the section handlers share across records, blocks and files.
struct stMenuScriptCursor {
  int16_t wPage;
  int16_t wArea;
  int16_t wObject;
  int16_t a3_wPlacement[3]; // kept three times, always equal
};
extern stMenuScriptCursor g_stMenuScriptCursor;

// Page table and its four per-page tables (one entry per page-file table entry), area
// table (one entry per area-file table entry); allocated by Menu_fn_vCreatePageTables.
extern stMenuPageDesc **g_a_p_stMenuPages;
extern int32_t g_lMenuNbPageSlots;
extern int32_t **g_a_p_lMenuPlacedAreaIds;           // per page: the area id of each slot
extern float **g_a_p_fMenuPlacedPositions;           // per page: x, y of each slot
extern stMenuNeighbours ***g_a_p_p_stMenuNeighbours; // per page: the neighbours of each slot
extern int32_t **g_a_p_lMenuAreaLayers;              // per page: record 155, the background layer of each slot
extern stMenuAreaDesc **g_a_p_stMenuAreas;
extern int32_t g_lMenuNbAreaSlots;

// The page the accessors read (Menu_fn_bSelectPage), -1 before any.
extern int32_t g_lMenuSelectedPage;
