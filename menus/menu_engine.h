// The menu engine: a menu run's start, frame and close, its state and memory blocks, the
// menu text table, the timers and the cursor, the loaded script's page lookups and key
// stream, the building and destruction of pages, the page history and the resource marks.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/mmg.h"
#include "menus/menu_object.h"
#include "menus/menu_services.h"
#include "platform/plat_window.h"

struct stMenuImage;

// ============================================================================
// Engine state and memory
// ============================================================================

// The window that owns the boxes of a menu run and the application's instance.
typedef void *tdhMenuInstance;
extern PLT_tdhWindow g_hMenuWindow;
extern tdhMenuInstance g_hMenuInstance;
// How the menu run ends: 0 stay in the menus, 1 the sound options, 2 launch the race, 3 quit.
extern uint8_t g_ucMenuExitCode;

extern stMenuPage *g_p_stMenuPreviousPage;
extern stMenuObject *g_p_stMenuFocusObject;
extern stMenuObject *g_p_stMenuPressedObject;
extern stMenuObject *g_p_stMenuToggleObject;
extern stMenuObject *g_p_stMenuEditObject;
extern bool g_bMenuCursorInside;
extern bool g_bMenuRehover;
extern bool g_bMenuRelink;
// Set by the 50 ms timer on its own thread, cleared by the loop that consumes it.
extern std::atomic<bool> g_bMenuAnimationTick;
extern stMenu2DObject *g_p_stMenuPageScene;
// The focus functions' state word and the enter-key latch of the keyboard editing.
extern int32_t g_lMenuFocusState;
extern int32_t g_lMenuEnterLatch;

// Blocks 1 to 3 of the menus (block 0 is g_stMenuScriptBlock).
extern stMemoryBlock g_stMenuFrameBlock;
extern stMemoryBlock g_stMenuPageBlock;
extern stMemoryBlock g_stMenuListBlock;
constexpr uint8_t C_ucMenuFrameBlockId = 1;
constexpr uint8_t C_ucMenuPageBlockId = 2;
constexpr uint8_t C_ucMenuListBlockId = 3;
constexpr size_t C_ulMenuFrameBlockSize = 800000;
constexpr size_t C_ulMenuPageBlockSize = 1500000;
constexpr size_t C_ulMenuListBlockSize = 100000;
extern bool g_bMenuBlocksCreated;

// Clean memory from one of the four blocks; error 5 of the script module (a warning) and
// null when it cannot be had. Freeing a null pointer does nothing; a failed free is
// error 6.
void *Menu_fn_p_vBlockAlloc(uint8_t ucBlockId, size_t ulSize);
void Menu_fn_vBlockFree(uint8_t ucBlockId, void *p_vAddress);

// The frame buffer: 640 x 480 RGB565 pixels, rows of 1280 bytes, in block 1.
constexpr int32_t C_lMenuScreenWidth = 640;
constexpr int32_t C_lMenuScreenHeight = 480;
constexpr int32_t C_lMenuFrameStride = 1280;
extern uint16_t *g_p_uwMenuFrameBuffer;
extern stMenuSurface g_stMenuRenderContext;
bool Menu_fn_bCreateFrameBuffer();
void Menu_fn_vFreeFrameBuffer();

bool Menu_fn_bInit(const char *szMainFile, const char *szMenuFolder, const char *szStartPage, PLT_tdhWindow hWindow,
                   tdhMenuInstance hInstance);
bool Menu_fn_bCheckStart();
void Menu_fn_vCloseHook();
// Draws the page and the cursor into the frame buffer and shows it on the board.
void Menu_fn_vDisplayFrame();
// Ends the menu run: timers, cursor, text table, script data, frame buffer.
void Menu_fn_vClose();
// A whole menu run with the engine's own message loop; false when the start or the loop
// fails.
bool Menu_fn_bRun(const char *szMainFile, const char *szMenuFolder, const char *szStartPage, PLT_tdhWindow hWindow,
                  tdhMenuInstance hInstance);
bool Menu_fn_bMessageLoop(PLT_tdhWindow hWindow);

// ============================================================================
// The menu text table
// ============================================================================

constexpr int32_t C_lMenuNbMaxTexts = 1000;
constexpr int32_t C_lMenuTextMaxLength = 99;
// The text table under the menu folder.
constexpr const char *C_szMenuTextFile = "DATA\\GLOBAL.TXT";
extern int32_t g_lMenuNbTexts;
// Loads the table; false when the file is missing or empty. A line over 99 characters or
// more than 1000 lines is the fatal file error naming the file.
bool Menu_fn_bLoadTextTable();
void Menu_fn_vFreeTextTable();
// The table's text of that number; an empty text outside the table.
char *Menu_fn_szMenuText(int32_t lIndex);
// The object's text and its source from its description.
void Menu_fn_szGetObjectText(stMenuObject *p_stObject, int32_t lAreaSlot, int32_t lObject);
// An EDITBOX's edit text and its saved copy: the table's text that its description names.
void Menu_fn_vSetEditText(stMenuObject *p_stObject, int32_t lAreaSlot, int32_t lObject);
// The text and its source of line lLine of a LISTBOX, of instance lInstance of an
// INST.ST.OBJECT (or INST.ST.VALUE) and of an INST.SCROLLTXT, from their descriptions;
// nothing for another kind or a line or instance the object does not hold.
void Menu_fn_vSetListLineText(stMenuObject *p_stObject, int32_t lAreaSlot, int32_t lObject, int32_t lLine);
void Menu_fn_vSetInstObjectText(stMenuObject *p_stObject, int32_t lAreaSlot, int32_t lObject, int32_t lInstance);
void Menu_fn_vSetInstScrollText(stMenuObject *p_stObject, int32_t lAreaSlot, int32_t lObject, int32_t lInstance);
// The object's text from the description of its item lItem.
void Menu_fn_vSetItemText(stMenuObject *p_stObject, int32_t lAreaSlot, int32_t lObject, int32_t lItem);
// The text of an instance or a list line of a description: *p_lTextSource is 0 when the
// text is a cached text file, 1 when it is an entry of the table.
char *Menu_fn_szGetInstanceText(int32_t lAreaSlot, int32_t lObject, int32_t lInstance, int32_t *p_lTextSource);

// ============================================================================
// Timers and the cursor
// ============================================================================

constexpr uint32_t C_ulMenuCursorPeriodMs = 30;
constexpr uint32_t C_ulMenuBlinkPeriodMs = 200;
constexpr uint32_t C_ulMenuAnimationPeriodMs = 50;
// Timer handles; 0x7fff (the timer services' failure) while a timer does not run.
extern uint16_t g_uwMenuCursorTimer;
extern uint16_t g_uwMenuBlinkTimer;
extern uint16_t g_uwMenuAnimationTimer;
extern uint16_t g_uwMenuChrono;
extern bool g_bMenuTimersReady;
extern stMenuCursorFrame g_stMenuCursorAnim;
extern stMenuCursorFrame *g_p_stMenuCursorFrame;
extern stMenu2DObject *g_p_stMenuCursor;
void Menu_fn_vStartChrono();
void Menu_fn_vStopChrono();
void Menu_fn_vStartBlinkTimer();
void Menu_fn_vStopBlinkTimer();
void Menu_fn_vStartAnimationTimer();
void Menu_fn_vStopAnimationTimer();
void Menu_fn_vFreeCursor();
void Menu_fn_vAnimationTick();

// ============================================================================
// The loaded script: pages, key stream, lookups, freeing
// ============================================================================

constexpr int32_t C_lMenuNbMaxPageKeys = 1024;
extern int32_t g_a_lMenuPageKeys[C_lMenuNbMaxPageKeys];
extern int32_t g_lMenuNbPageKeys;
extern int32_t g_lMenuPageKeyRead;
void Menu_fn_vBuildPageAreaList();
int32_t Menu_fn_lNextPageKey();
// Appends a key; a key past the 1024th is dropped with a warning.
void Menu_fn_vPushPageKey(int32_t lKey);
bool Menu_fn_bFindObjectDesc(int32_t lObjectId, int32_t *p_lAreaSlot, int32_t *p_lObject);
void Menu_fn_vFreeMenuScript();
void Menu_fn_vFreePageDescs();
void Menu_fn_vFreeAreaDescs();
void Menu_fn_vFreeInstObjectList(stMenuObjectDesc *p_stDesc);
void Menu_fn_vFreeInstValueList(stMenuObjectDesc *p_stDesc);
void Menu_fn_vFreeInstScrollList(stMenuObjectDesc *p_stDesc);
void Menu_fn_vFreeListBoxLines(stMenuObjectDesc *p_stDesc);
void Menu_fn_vFreeGraphList(stMenuObjectDesc *p_stDesc);

// ============================================================================
// Pages: building, destruction, history, geometry, resource marks
// ============================================================================

constexpr int32_t C_lMenuNbMaxHistory = 256;
constexpr int32_t C_lMenuNbMaxAutoScroll = 100;
extern int32_t g_a_lMenuPageHistory[C_lMenuNbMaxHistory];
extern int32_t g_lMenuNbPageHistory;
extern stMenuObject *g_a_p_stMenuAutoScroll[C_lMenuNbMaxAutoScroll];
extern int32_t g_lMenuNbAutoScroll;
// Registers an auto-scrolling object; false (and a warning) when the registry is full.
bool Menu_fn_bRegisterAutoScroll(stMenuObject *p_stObject);

bool Menu_fn_bBuildPage(int32_t lPageId);
bool Menu_fn_bCreateArea(int32_t lAreaSlot, int32_t lNbObjects);
bool Menu_fn_bCreateObject(int32_t lAreaSlot, int32_t lObject);
void Menu_fn_vDestroyPageObjects();
void Menu_fn_vDestroyArea(int32_t lAreaSlot);
void Menu_fn_vDestroyObject(int32_t lAreaSlot, int32_t lObject, uint8_t ucKind);
void Menu_fn_vDestroyPage();
bool Menu_fn_bPushPageHistory(int32_t lPageId);
int32_t Menu_fn_lPopPageHistory();
bool Menu_fn_bIsInPageHistory(int32_t lPageId);
void Menu_fn_vSetQuadFromRect(float *a8_fQuad, float fX, float fY, float fWidth, float fHeight);
void Menu_fn_vGetAreaCentre(int32_t lAreaSlot, float *a4_fOut);
void Menu_fn_vGetObjectCentre(int32_t lAreaSlot, int32_t lObject, float *a4_fOut);

// One entry of the resource cache: kind, use mark of the page sweep, key (0: a free
// slot), data (image, bitmap font, GDI font record or the text).
constexpr uint8_t C_ucMenuResFree = 0, C_ucMenuResImage = 1, C_ucMenuResBitmapFont = 2, C_ucMenuResGdiFont = 3,
                  C_ucMenuResTextFile = 5;
struct stMenuResource {
  uint8_t ucKind;
  int32_t lUsed;
  int32_t lKey;
  void *p_vData;
};
constexpr int32_t C_lMenuNbMaxResources = 1024;
extern stMenuResource g_a_stMenuResources[C_lMenuNbMaxResources];
extern int32_t g_lMenuNbResources;
extern int32_t g_lMenuNbMarkedResources;
void Menu_fn_vClearResourceMarks();
bool Menu_fn_bMarkResource(int32_t lKey);
void Menu_fn_vReleaseUnmarkedResources();
int32_t Menu_fn_lFirstFreeResource();
int32_t Menu_fn_lLastUsedResource();
void Menu_fn_vMoveResource(int32_t lFrom, int32_t lTo);
void Menu_fn_vCompactResources();
