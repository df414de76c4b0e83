// A menu run: its start, frames and close, the engine's state and its reset, the four
// memory blocks, the frame buffer, and a stand-alone run with the engine's own loop.
#include "menus/menu_engine.h"

#include <cstring>

#include "core/erm.h"
#include "menus/menu_2d.h"
#include "menus/menu_draw.h"
#include "menus/menu_graph.h"
#include "menus/menu_text.h"
#include "menus/menu_script_reader.h"
#include "menus/menu_pointer.h"
#include "menus/menu_remembered.h"
#include "menus/menu_action.h"
#include "menus/menu_ops.h"
#include "platform/board.h"
#include "race/race_pending.h"

PLT_tdhWindow g_hMenuWindow;
tdhMenuInstance g_hMenuInstance;
// The message loop runs while this is 0. It is 1 before a run and after a failed start;
// Menu_fn_bInit sets it to 0 once the page has been built.
uint8_t g_ucMenuExitCode = 1;
stMenuPage *g_p_stMenuPreviousPage;
stMenuObject *g_p_stMenuFocusObject;
stMenuObject *g_p_stMenuPressedObject;
stMenuObject *g_p_stMenuToggleObject;
stMenuObject *g_p_stMenuEditObject;
bool g_bMenuCursorInside;
// While set, each displayed frame repeats the mouse move at the pointer's place. The message loop
// clears it as soon as the pointer moves.
bool g_bMenuRehover;
// Tells the next Menu_fn_vLinkPageScene to leave the previous scene's links alone instead of
// undoing them.
bool g_bMenuRelink;
stMenu2DObject *g_p_stMenuPageScene;
int32_t g_lMenuFocusState;
int32_t g_lMenuEnterLatch;

stMemoryBlock g_stMenuScriptBlock;
stMemoryBlock g_stMenuFrameBlock;
stMemoryBlock g_stMenuPageBlock;
stMemoryBlock g_stMenuListBlock;
bool g_bMenuBlocksCreated;
uint8_t g_ucMenuScriptModuleId = ERM_C_ucNotRegistered;
uint8_t g_ucMenuEngineModuleId = ERM_C_ucNotRegistered;
char g_szMenuFolder[C_ulMenuPathSize];
uint32_t g_ulMenuPageSerial;

uint16_t *g_p_uwMenuFrameBuffer;
stMenuSurface g_stMenuRenderContext;

namespace {

// An unknown id gives null, which makes an allocation fail with an error and a free do nothing.
stMemoryBlock *fn_p_stBlock(uint8_t ucBlockId) {
  switch (ucBlockId) {
  case C_ucMenuScriptBlockId: return &g_stMenuScriptBlock;
  case C_ucMenuFrameBlockId: return &g_stMenuFrameBlock;
  case C_ucMenuPageBlockId: return &g_stMenuPageBlock;
  case C_ucMenuListBlockId: return &g_stMenuListBlock;
  default: return nullptr;
  }
}

void fn_vRaiseScriptError(uint16_t uwError) {
  Erm_fn_vRaiseError(g_ucMenuScriptModuleId, uwError, C_uwMenuScriptFatalBelow);
}

stMenu2DTransform s_stBaseTransform;
// The cursor has layers of its own, so preparing it does not overwrite the page's layers.
stMenu2DObject *a_p_stCursorLayers[C_lMenuNbLayers];

} // namespace

// Returns zeroed memory from one of the four blocks, or null after raising a script error.
void *Menu_fn_p_vBlockAlloc(uint8_t ucBlockId, size_t ulSize) {
  stMemoryBlock *p_stBlock = fn_p_stBlock(ucBlockId);
  // An empty request still gets an address, so null means failure and nothing else.
  if (ulSize == 0) ulSize = 1;
  void *p_v = nullptr;
  if (p_stBlock != nullptr && p_stBlock->p_ucBegin != nullptr) {
    // MEM_fn_p_vAlloc takes no block, so the block must be selected before each call; the same
    // holds for MEM_fn_vFree below.
    MEM_fn_vSelectBlock(ucBlockId, p_stBlock);
    p_v = MEM_fn_p_vAlloc(ulSize);
  }
  if (p_v == nullptr) {
    // The pending error is cleared first, then the failure is raised again under the script
    // module's id.
    Erm_fn_vClearError(ERM_C_ulOwnerGame);
    fn_vRaiseScriptError(C_uwMenuErrAlloc);
    return nullptr;
  }
  std::memset(p_v, 0, ulSize);
  return p_v;
}

void Menu_fn_vBlockFree(uint8_t ucBlockId, void *p_vAddress) {
  stMemoryBlock *p_stBlock = fn_p_stBlock(ucBlockId);
  if (p_vAddress == nullptr || p_stBlock == nullptr) return;
  MEM_fn_vSelectBlock(ucBlockId, p_stBlock);
  MEM_fn_vFree(p_vAddress);
  // The free returns no result, so a failure is found by asking for the memory module's last
  // error.
  if (Erm_fn_uwGetLastError(g_ucMemModuleId, ERM_C_ulOwnerGame) != 0) {
    Erm_fn_vClearError(ERM_C_ulOwnerGame);
    fn_vRaiseScriptError(C_uwMenuErrFree);
  }
}

void Menu_fn_vCreateMemoryBlocks() {
  // The blocks are made once and serve later runs too; a second call changes nothing.
  if (g_bMenuBlocksCreated) return;
  // The ids come before the blocks because Menu_fn_p_vBlockAlloc reports its failures under the
  // script module's id. An id that is already registered is kept.
  if (g_ucMenuScriptModuleId == ERM_C_ucNotRegistered) Erm_fn_vInitModuleId(&g_ucMenuScriptModuleId);
  if (g_ucMenuEngineModuleId == ERM_C_ucNotRegistered) Erm_fn_vInitModuleId(&g_ucMenuEngineModuleId);
  MEM_fn_vCreateBlock(&g_stMenuScriptBlock, C_ulMenuScriptBlockSize);
  MEM_fn_vCreateBlock(&g_stMenuFrameBlock, C_ulMenuFrameBlockSize);
  MEM_fn_vCreateBlock(&g_stMenuPageBlock, C_ulMenuPageBlockSize);
  MEM_fn_vCreateBlock(&g_stMenuListBlock, C_ulMenuListBlockSize);
  g_bMenuBlocksCreated = true;
}

void Menu_fn_vResetState() {
  g_ucMenuExitCode = 1;
  // The pointers are dropped, not freed, so whatever an earlier run owned must have been released
  // before this.
  g_p_stMenuCurrentPage = nullptr;
  g_p_stMenuPreviousPage = nullptr;
  g_p_stMenuHoverObject = nullptr;
  g_p_stMenuFocusObject = nullptr;
  g_p_stMenuPressedObject = nullptr;
  g_p_stMenuToggleObject = nullptr;
  g_p_stMenuEditObject = nullptr;
  g_bMenuCursorInside = false;
  g_bMenuRehover = false;
  g_bMenuRelink = false;
  g_bMenuAnimationTick.store(false);
  g_lMenuNbAutoScroll = 0;
  g_p_stMenuPageScene = nullptr;
  g_lMenuNbResources = 0;
  g_lMenuNbPageKeys = 0;
  g_lMenuPageKeyRead = 0;
  g_lMenuFocusState = 0;
  g_lMenuEnterLatch = 0;
  Menu_fn_vForgetRememberedObjects();
  Menu_fn_vResetScriptState();
}

bool Menu_fn_bCreateFrameBuffer() {
  // The stride is in bytes, so stride times height is already the byte size and is not multiplied
  // by the pixel size.
  g_p_uwMenuFrameBuffer = static_cast<uint16_t *>(
      Menu_fn_p_vBlockAlloc(C_ucMenuFrameBlockId, static_cast<size_t>(C_lMenuFrameStride) * C_lMenuScreenHeight));
  return g_p_uwMenuFrameBuffer != nullptr;
}

void Menu_fn_vFreeFrameBuffer() {
  Menu_fn_vBlockFree(C_ucMenuFrameBlockId, g_p_uwMenuFrameBuffer);
  // A null buffer makes Menu_fn_vDisplayFrame return at once, and a second free does nothing.
  g_p_uwMenuFrameBuffer = nullptr;
}

// Holds no condition, so it does not stop Menu_fn_bInit.
bool Menu_fn_bCheckStart() { return true; }

void Menu_fn_vCloseHook() {}

namespace {

// Mend: a start that fails undoes what it did before the game shows its box.
void fn_vUndoStart(bool bTimers) {
  // The timers are started late in Menu_fn_bInit, so only the failure after that point passes
  // true.
  if (bTimers) {
    Menu_fn_vStopAnimationTimer();
    Menu_fn_vStopBlinkTimer();
    Menu_fn_vStopChrono();
  }
  // The page is moved to the previous one before it is destroyed, so that no page is current while
  // it is taken down.
  if (g_p_stMenuCurrentPage != nullptr) {
    g_p_stMenuPreviousPage = g_p_stMenuCurrentPage;
    g_p_stMenuCurrentPage = nullptr;
    Menu_fn_vDestroyPage();
  }
  Menu_fn_vFreeGraphRecord();
  Menu_fn_vFreeTextTable();
  Menu_fn_vFreeMenuScript();
  Menu_fn_vFreeFrameBuffer();
}

} // namespace

bool Menu_fn_bInit(const char *szMainFile, const char *szMenuFolder, const char *szStartPage, PLT_tdhWindow hWindow,
                   tdhMenuInstance hInstance) {
  g_hMenuWindow = hWindow;
  g_hMenuInstance = hInstance;
  // The state is reset before anything is loaded, so that nothing the loading sets up is wiped
  // afterwards.
  Menu_fn_vResetState();
  Menu_fn_vCreateMemoryBlocks();
  // Nothing else has been acquired yet, so this failure returns without fn_vUndoStart.
  if (!Menu_fn_bCreateFrameBuffer()) return false;
  // The steps run from left to right and stop at the first failure.
  if (!Menu_fn_bLoadMenuScript(szMenuFolder, szMainFile) || !Menu_fn_bLoadTextTable() || !Menu_fn_bCheckStart()) {
    fn_vUndoStart(false);
    return false;
  }
  Menu_fn_p_stCreateGraphObject();
  const int32_t lPage = Menu_fn_lFindPageByName(szStartPage);
  // -1 means that no page has that name; the test comes first so that it is not passed on as an
  // index.
  if (lPage == -1 || !Menu_fn_bSelectPage(lPage)) {
    fn_vUndoStart(false);
    return false;
  }
  Menu_fn_bBuildPage(lPage);
  g_ucMenuExitCode = 0;
  g_bMenuCursorInside = false;
  Menu_fn_vStartChrono();
  Menu_fn_vStartBlinkTimer();
  Menu_fn_vStartAnimationTimer();
  if (!Menu_fn_bLoadCursor()) {
    fn_vUndoStart(true);
    // The code was set to 0 above, before the cursor was loaded, so a failed start has to put 1
    // back.
    g_ucMenuExitCode = 1;
    return false;
  }
  return true;
}

void Menu_fn_vDisplayFrame() {
  if (g_p_uwMenuFrameBuffer == nullptr) return;
  float a8_fClip[8];
  Menu_fn_vMakeRectangle(a8_fClip, 0.0f, 0.0f, static_cast<float>(C_lMenuScreenWidth),
                         static_cast<float>(C_lMenuScreenHeight));
  // The order matters: linking chooses the nodes, preparing computes their matrices and fills the
  // layers, and only then can they be drawn.
  Menu_fn_vLinkPageScene();
  Menu_fn_vInitTransform(&s_stBaseTransform);
  g_stMenuRenderContext = stMenuSurface{g_p_uwMenuFrameBuffer, C_lMenuFrameStride, C_lMenuScreenWidth,
                                        C_lMenuScreenHeight, &s_stBaseTransform};
  Menu_fn_vPrepareScene(&g_stMenuRenderContext, g_p_stMenuPageScene, g_a_p_stMenuLayers);
  Menu_fn_vDrawScene(&g_stMenuRenderContext, g_a_p_stMenuLayers, a8_fClip, true);
  // The cursor goes through a second pass after the page, so it is painted over it. It is left out
  // during a replay, with the pointer outside the screen and while an edit object is active.
  if (g_ucReplayPlaying == 0 && g_bMenuCursorInside && g_p_stMenuEditObject == nullptr && g_p_stMenuCursor != nullptr) {
    Menu_fn_vPrepareScene(&g_stMenuRenderContext, g_p_stMenuCursor, a_p_stCursorLayers);
    Menu_fn_vDrawScene(&g_stMenuRenderContext, a_p_stCursorLayers, a8_fClip, true);
  }
  grBufferClear(0, 0, 0xFFFF);
  // The scene is drawn in main memory and copied whole into the back buffer as 565 pixels. The
  // swap interval of 0 means the swap does not wait for the vertical retrace.
  grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 0, 0, GR_LFB_SRC_FMT_565, C_lMenuScreenWidth, C_lMenuScreenHeight,
                   C_lMenuFrameStride, g_p_uwMenuFrameBuffer);
  grBufferSwap(0);
  // What lies under a resting pointer can change between frames, so its position is sent again
  // although it has not moved.
  if (g_bMenuRehover) {
    int iX = 0, iY = 0;
    if (!PLT_fn_bGetCursorPos(&iX, &iY)) return;
    Menu_fn_vMouseMove(static_cast<uint16_t>(iX), static_cast<uint16_t>(iY));
  }
}

// The timers are stopped before the text table, the script and the frame buffer are freed.
void Menu_fn_vClose() {
  Menu_fn_vStopAnimationTimer();
  Menu_fn_vFreeCursor();
  Menu_fn_vStopBlinkTimer();
  Menu_fn_vStopChrono();
  Menu_fn_vCloseHook();
  Menu_fn_vFreeTextTable();
  Menu_fn_vFreeMenuScript();
  Menu_fn_vFreeFrameBuffer();
}

namespace {

// One step of every auto-scrolling text of the page: back to its start once its end has
// come into its clipping box, else on by its step.
void fn_vScrollTexts() {
  for (int32_t i = 0; i < g_lMenuNbAutoScroll; ++i) {
    stMenuObject *p_stObject = g_a_p_stMenuAutoScroll[i];
    stMenu2DObject *p_st2D = p_stObject != nullptr ? p_stObject->stText.p_st2D : nullptr;
    // The kind and the data are tested before the data is read as a text record; entries without
    // one are skipped.
    if (p_st2D == nullptr || p_st2D->ucKind != C_ucMenu2DText || p_st2D->p_vData == nullptr) continue;
    const auto *p_stText = static_cast<const stMenuText *>(p_st2D->p_vData);
    if (p_stText->a8_fExtent == nullptr || p_stText->a8_fBox == nullptr) continue;
    const bool bVertical = Menu_fn_lGetScrollTextDirection(p_stObject) != 0;
    // Picks x or y of a quad's first corner.
    const int32_t lAxis = bVertical ? 1 : 0;
    int32_t lStep;
    // The end is reached when the third corners of extent and box agree in whole numbers. With a
    // vertical box from 100 to 200 and the text from 40 to 200, the step is 100 - 40 = 60, which
    // brings the text's top back to 100. Until then the step is negative.
    if (static_cast<int32_t>(p_stText->a8_fExtent[4]) == static_cast<int32_t>(p_stText->a8_fBox[4]) &&
        static_cast<int32_t>(p_stText->a8_fExtent[5]) == static_cast<int32_t>(p_stText->a8_fBox[5]))
      lStep = static_cast<int32_t>(p_stText->a8_fBox[lAxis] - p_stText->a8_fExtent[lAxis]);
    else lStep = -Menu_fn_lGetScrollTextStep(p_stObject);
    Menu_fn_vMoveScrollText(p_stObject, lStep);
  }
}

} // namespace

bool Menu_fn_bMessageLoop(PLT_tdhWindow) {
  Menu_fn_vDisplayFrame();
  // No position on the screen matches -1, so the first one read there counts as a move.
  int iLastX = -1, iLastY = -1;
  while (g_ucMenuExitCode == 0) {
    bool bQuit = false;
    // A pass handles either a message or a frame, so frames are drawn only when no message is
    // waiting.
    if (PLT_fn_bPeekAndDispatch(&bQuit)) {
      if (bQuit) return false;
    } else {
      Menu_fn_vDisplayFrame();
    }
    // The flag holds one tick: several ticks during a slow pass still give a single scroll step.
    if (g_bMenuAnimationTick.load()) {
      fn_vScrollTexts();
      g_bMenuAnimationTick.store(false);
    }
    // Code 3 skips the pointer work, and the loop condition then ends the run.
    if (g_ucMenuExitCode == 3) continue;
    int iX = 0, iY = 0;
    if (!PLT_fn_bGetCursorPos(&iX, &iY)) continue;
    if (iX != iLastX || iY != iLastY) {
      g_bMenuRehover = false;
      iLastX = iX;
      iLastY = iY;
    }
    // The range test also keeps both coordinates within uint16_t for the cast below.
    if (iX >= 0 && iX < C_lMenuScreenWidth && iY >= 0 && iY < C_lMenuScreenHeight) {
      // The hot spot is taken off so that it lands on the pointer: with the pointer at 320 and a
      // hot spot of 5 the node goes to 315.
      if (g_p_stMenuCursor != nullptr)
        Menu_fn_vSetObjectPosition(g_p_stMenuCursor, static_cast<float>(iX) - g_stMenuCursorAnim.fHotSpotX,
                                   static_cast<float>(iY) - g_stMenuCursorAnim.fHotSpotY);
      Menu_fn_vMouseMove(static_cast<uint16_t>(iX), static_cast<uint16_t>(iY));
      // The system pointer is not drawn in a menu window: only the flag changes.
      g_bMenuCursorInside = true;
    } else {
      g_bMenuCursorInside = false;
    }
  }
  return true;
}

// A failed start has already undone itself, so Menu_fn_vClose is called only after a successful
// one, even when the loop ended by a quit. False stands for either a failed start or a quit.
bool Menu_fn_bRun(const char *szMainFile, const char *szMenuFolder, const char *szStartPage, PLT_tdhWindow hWindow,
                  tdhMenuInstance hInstance) {
  if (!Menu_fn_bInit(szMainFile, szMenuFolder, szStartPage, hWindow, hInstance)) return false;
  const bool bLoop = Menu_fn_bMessageLoop(hWindow);
  Menu_fn_vClose();
  return bLoop;
}
