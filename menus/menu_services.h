// The services the two halves of the menu system give each other.
//
// The engine half: engine state and memory, the page builder, the run-time objects and
// areas with their operations, page changes, the frame, the mouse, the cursor timer, the
// resource cache, the blitters, the menu function dictionary.
// The lower half: the script reader and its loaded descriptions with their accessors,
// action lists, the 2D scene (transforms, layers, picking, focus walks), the image, font
// and cursor files, text layout and drawing.
//
// Fixed here once for both halves:
// - Menu_fn_lGetAreaIndex takes a slot of the selected page; its area is the one whose id
//   that slot holds. Record 155 of a placement is the background layer of the area on
//   that page (g_a_p_lMenuAreaLayers).
// - Menu_fn_bLoadMenuScript is false when the script-error flag is set.
// - One defaults routine for a new object description: Menu_fn_vSetObjectDescDefaults.
//   Every description is cleared first (null Get and Set, empty sixth image slot).
// - The start page is found by its name in the page-file table ("Page1.bsp").
// - The function of a Call or RemoteCall action has a field of its own (stMenuAction);
//   operands a line does not give are 0, so GoTo and GoBack commit only when asked.
// - Menu_fn_vRunActionList stops after an action during which the page was destroyed:
//   every page destruction adds 1 to g_ulMenuPageSerial.
// - Paths made from the menu folder are never cut (C_ulMenuPathSize).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/mmg.h"
#include "menus/menu_action.h"
#include "menus/menu_dictionary.h"
#include "menus/menu_ops.h"
#include "menus/menu_script.h"

// Records of the engine half.
struct stMenuObject; // a run-time object of a page
struct stMenuArea;   // a run-time area of a page
struct stMenuListLine;
// Records of the lower half.
struct stMenu2DObject;
struct stMenu2DTransform;
struct stMenuImage;
struct stMenuText;
struct stMenuGlyphFont;
struct stMenuGdiFont;
struct stMenuCursorFrame;
struct stMenuHitList;
// The menu frame buffer: 640 x 480 16-bit pixels, the row pitch in bytes, the base
// transform of the scenes, the surface GDI texts draw through.
struct stMenuSurface;

constexpr int32_t C_lMenuNbLayers = 70;

// ============================================================================
// Engine state, memory and errors
// ============================================================================

// The menu function dictionary (stMenuFunctionEntry records, closed by a null function)
// is in menus/menu_dictionary.h.

// The four static blocks of the menus (2,300,000, 800,000, 1,500,000, 100,000 bytes); the
// first is the script block of everything the script readers load.
extern stMemoryBlock g_stMenuScriptBlock;
constexpr uint8_t C_ucMenuScriptBlockId = 0;
constexpr size_t C_ulMenuScriptBlockSize = 2300000;

// The two error modules: script (reading, objects, action lists and their execution; every
// number from 1 up is a warning) and engine (scene, image, font and cursor loaders; every
// number from 2 up is a warning). Registered by Menu_fn_vCreateMemoryBlocks.
extern uint8_t g_ucMenuScriptModuleId;
extern uint8_t g_ucMenuEngineModuleId;
constexpr uint16_t C_uwMenuScriptFatalBelow = 1;
constexpr uint16_t C_uwMenuEngineFatalBelow = 2;
constexpr uint16_t C_uwMenuErrAlloc = 5;         // script module: an allocation failed
constexpr uint16_t C_uwMenuErrFree = 6;          // script module: a free failed
constexpr uint16_t C_uwMenuErrNoObject = 9;      // script module: an action's object is missing
constexpr uint16_t C_uwMenuErrNoArea = 10;       // script module: an action's area is missing
constexpr uint16_t C_uwMenuErrWrongKind = 11;    // script module: an operation on the wrong kind
constexpr uint16_t C_uwMenuErrNo2DObject = 3;    // engine module: a 2D object cannot be allocated
constexpr uint16_t C_uwMenuErrLayer = 7;         // engine module: a layer of 70 or more
constexpr uint16_t C_uwMenuErrTransformFull = 8; // engine module: the transform stack is full

// Creates the four blocks once and registers the two error modules.
void Menu_fn_vCreateMemoryBlocks();
// Resets the engine's globals; among them the script readers' reading position (-1) and
// the last used index of each name table (-1), and the script-error flag.
void Menu_fn_vResetState();

// The menu folder, ending with a backslash; resource paths are this folder followed
// directly by a listed name.
extern char g_szMenuFolder[C_ulMenuPathSize];
// Non-zero when reading the script failed: Menu_fn_bLoadMenuScript is then false.
extern int32_t g_lMenuScriptError;
// Added 1 by every destruction of the page objects (page change, exit).
extern uint32_t g_ulMenuPageSerial;

// Keeps the folder, reads the main file, allocates the tables, reads every area file and
// then every page file; false when the script-error flag is set.
bool Menu_fn_bLoadMenuScript(const char *szMenuFolder, const char *szMainFile);
// Allocates the page table and its four per-page tables and the area table from the
// counts of the page-file and area-file tables; fills nothing.
void Menu_fn_vCreatePageTables();
// Reads every area file (index 0 up to the table's last used index), then every page file,
// each at folder + "\" + name with a fresh reading buffer.
void Menu_fn_vLoadPageScripts(const char *szMenuFolder);
// Makes the page with that id the selected one; false (selection unchanged) when none.
bool Menu_fn_bSelectPage(int32_t lPageId);
// The index in the area table of the area placed in that slot of the selected page, -1
// when none. Every accessor goes through it.
int32_t Menu_fn_lGetAreaIndex(int32_t lAreaSlot);
// The id of the loaded page of that page-file name (case ignored), -1 when none.
int32_t Menu_fn_lFindPageByName(const char *szName);

// The function of the first dictionary record whose name equals szName exactly; null
// when none.
tdpfnMenuFunction Menu_fn_p_fnFindFunction(const char *szName);

// The menu text table, indexed by an object's text index.
extern char **g_a_szMenuTexts;

// ============================================================================
// Script reading and descriptions (lower half)
// ============================================================================

// Reads a script file (*pp_vPos null: the named file, whole, descrambled, its top block
// walked) or the nested block at *pp_vPos. A damaged file is the fatal file error naming
// the file and the byte offset. The result is not used.
void *Menu_fn_p_stReadScriptFile(void **pp_vPos, const char *szPath);
// Defaults of a new object description: sounds -1, neighbours -1, image count 0, the
// first five image names empty and their ids -1, text from file 1, text-file and font-file
// names empty.
void Menu_fn_vSetObjectDescDefaults(stMenuObjectDesc *p_stDesc);
// Copies of a SLIDER's action lists for its run-time object (event 0, 1 or 3); the records
// come from the script block. Returns the count.
int32_t Menu_fn_lCopySliderActionList(int32_t lAreaSlot, int32_t lObject, int32_t lEvent, stMenuActionList *p_stOut);
// The engine's state mode byte (focus walks).
uint8_t Menu_fn_ucGetStateMode();

// ============================================================================
// Action lists and their execution
// ============================================================================

// Executes one action for the acting object (nothing when either is null or the verb is
// outside 1..19).
void Menu_fn_vExecuteAction(const stMenuAction *p_stAction, stMenuObject *p_stActing);

// ============================================================================
// 2D scene, picking, focus (lower half) and the frame (engine half)
// ============================================================================

// Allocates a 2D object (dynamic heap) with these fields, data left null and blit option
// 0; engine warning 3 and a null pointer when the allocation fails.
bool Menu_fn_bCreate2DObject(stMenu2DObject **pp_stOut, int16_t wLayer, stMenu2DObject *p_stFirstChild,
                             stMenu2DObject *p_stPrevious, stMenu2DObject *p_stNext, stMenu2DObject *p_stParent,
                             uint8_t ucKind, float fAngle, float fScaleX, float fScaleY, float fX, float fY,
                             int32_t lAreaIndex, int32_t lObjectIndex);
void Menu_fn_vSetObjectPosition(stMenu2DObject *p_stObject, float fX, float fY);
// The four float corners (x, y), (x + w - 1, y), (x + w - 1, y + h - 1), (x, y + h - 1).
void Menu_fn_vMakeRectangle(float *a8_fCorners, float fX, float fY, float fW, float fH);
void Menu_fn_vPrepareScene(stMenuSurface *p_stSurface, stMenu2DObject *p_stRoot, stMenu2DObject **a_p_stLayers);
void Menu_fn_vDrawScene(stMenuSurface *p_stSurface, stMenu2DObject **a_p_stLayers, const float *a8_fClip, bool bAll);
void Menu_fn_vDisplayFrame();
void Menu_fn_vDrawSprite(stMenuSurface *p_stSurface, stMenu2DObject *p_stObject, const float *a8_fClip);
void Menu_fn_vDrawSpriteInverted(stMenuSurface *p_stSurface, stMenu2DObject *p_stObject, const float *a8_fClip);

void Menu_fn_vClearLayers(stMenu2DObject **a_p_stLayers);
void Menu_fn_vInsertObjectTree(stMenu2DObject *p_stObject, stMenu2DObject **a_p_stLayers);
void Menu_fn_vResetTransformStack(const stMenu2DTransform *p_stBase);
void Menu_fn_vBuildLocalMatrices(stMenu2DObject *p_stObject);
void Menu_fn_vTransformVector(const float *a4_fMatrix, const float *a2_fVector, float *a2_fOut);
void Menu_fn_vDrawLineObject(stMenuSurface *p_stSurface, stMenu2DObject *p_stObject);
// Sprites of the page scene's layers under the point, topmost first (20 at most); 1 when
// at least one was hit.
int32_t Menu_fn_lPickObjects(stMenuSurface *p_stSurface, const float *a2_fPoint, stMenuHitList *p_stHits);
// Focus walks: the first selectable object, or the neighbour in that direction.
void Menu_fn_vFocusFirst();
void Menu_fn_vFocusLeft();
void Menu_fn_vFocusRight();
void Menu_fn_vFocusUp();
void Menu_fn_vFocusDown();

// ============================================================================
// Texts, images, fonts and the cursor
// ============================================================================

// Toggled every 200 ms on the timer thread; the caret and the highlighted character blink on it.
extern std::atomic<uint8_t> g_ucMenuBlink;
void Menu_fn_vToggleBlink();
void Menu_fn_vDrawTextObject(stMenuSurface *p_stSurface, stMenu2DObject *p_stObject, uint8_t ucBitmapFonts);
void Menu_fn_vDrawBitmapText(stMenuSurface *p_stSurface, stMenuText *p_stText);
int32_t Menu_fn_lMeasureText(stMenuText *p_stText);
void Menu_fn_vMeasureTextWidth(stMenuText *p_stText);

bool Menu_fn_bLoadImageFile(const char *szPath, stMenuImage *p_stImage);
bool Menu_fn_bLoadBitmapFont(const char *szPath, stMenuGlyphFont *p_stFont);
bool Menu_fn_bLoadGdiFont(const char *szPath, stMenuGdiFont *p_stFont);
bool Menu_fn_bLoadAnimationFile(const char *szFolder, const char *szName, stMenuCursorFrame *p_stFirst);
void Menu_fn_vFreeAnimation(stMenuCursorFrame *p_stFirst);

// The resource cache (1024 entries): the cached record of that kind and key, else one
// loaded now; null when the load fails.
stMenuImage *Menu_fn_p_stLoadImage(const char *szPath, int32_t lKey);
stMenuGlyphFont *Menu_fn_p_stLoadBitmapFont(const char *szPath, int32_t lKey);
stMenuGdiFont *Menu_fn_p_stLoadGdiFont(const char *szPath, int32_t lKey);
// Loads "CURSOR\cursor.txt" into the first cursor frame, makes the cursor sprite and starts
// the 30 ms cursor timer; false when the file fails to load.
bool Menu_fn_bLoadCursor();
void Menu_fn_vAnimateCursor();
