// The menu run's timers (cursor 30 ms, caret blink 200 ms, animation 50 ms), its
// chronometer and the animated cursor. The callbacks run on the timer thread and make
// single atomic stores; freeing a timer's slot waits for a callback that is running.
#include <atomic>
#include <cstring>

#include "core/timers.h"
#include "menus/menu_2d.h"
#include "menus/menu_engine.h"
#include "menus/menu_image.h"

uint16_t g_uwMenuCursorTimer = TMR_C_uwFailure;
uint16_t g_uwMenuBlinkTimer = TMR_C_uwFailure;
uint16_t g_uwMenuAnimationTimer = TMR_C_uwFailure;
uint16_t g_uwMenuChrono = TMR_C_uwFailure;
bool g_bMenuTimersReady;
stMenuCursorFrame g_stMenuCursorAnim;
stMenuCursorFrame *g_p_stMenuCursorFrame;
stMenu2DObject *g_p_stMenuCursor;
std::atomic<bool> g_bMenuAnimationTick;

namespace {
// Frees the slot of a running timer; a timer that does not run is left alone.
void fn_vFreeTimer(uint16_t *p_uwHandle) {
  if (*p_uwHandle != TMR_C_uwFailure) TMR_fn_uwFreeSlot(*p_uwHandle);
  *p_uwHandle = TMR_C_uwFailure;
}
} // namespace

void Menu_fn_vToggleBlink() { g_ucMenuBlink.store(static_cast<uint8_t>(1 - g_ucMenuBlink.load())); }

void Menu_fn_vAnimationTick() { g_bMenuAnimationTick.store(true); }

void Menu_fn_vAnimateCursor() {
  std::atomic_ref<stMenuCursorFrame *> xCurrent(g_p_stMenuCursorFrame);
  stMenuCursorFrame *p_stFrame = xCurrent.load();
  if (p_stFrame == nullptr || g_p_stMenuCursor == nullptr) return;
  stMenuCursorFrame *p_stNext = p_stFrame->p_stNext != nullptr ? p_stFrame->p_stNext : &g_stMenuCursorAnim;
  std::atomic_ref<void *>(g_p_stMenuCursor->p_vData).store(&p_stNext->stImage, std::memory_order_release);
  xCurrent.store(p_stNext);
}

void Menu_fn_vStartChrono() {
  if (!g_bMenuTimersReady) {
    TMR_fn_uwInit();
    g_bMenuTimersReady = true;
  }
  g_uwMenuChrono = TMR_fn_uwCreateChrono(TMR_C_uwClockCycles);
}

void Menu_fn_vStopChrono() { fn_vFreeTimer(&g_uwMenuChrono); }

void Menu_fn_vStartBlinkTimer() {
  g_uwMenuBlinkTimer = TMR_fn_uwCreatePeriodicTimer(C_ulMenuBlinkPeriodMs, Menu_fn_vToggleBlink,
                                                    TMR_C_uwClockMilliseconds, TIME_PERIODIC);
}

void Menu_fn_vStopBlinkTimer() { fn_vFreeTimer(&g_uwMenuBlinkTimer); }

void Menu_fn_vStartAnimationTimer() {
  g_uwMenuAnimationTimer = TMR_fn_uwCreatePeriodicTimer(C_ulMenuAnimationPeriodMs, Menu_fn_vAnimationTick,
                                                        TMR_C_uwClockMilliseconds, TIME_PERIODIC);
}

void Menu_fn_vStopAnimationTimer() { fn_vFreeTimer(&g_uwMenuAnimationTimer); }

bool Menu_fn_bLoadCursor() {
  std::memset(&g_stMenuCursorAnim, 0, sizeof g_stMenuCursorAnim);
  if (!Menu_fn_bLoadAnimationFile(g_szMenuFolder, C_szMenuCursorFile, &g_stMenuCursorAnim)) return false;
  g_p_stMenuCursorFrame = &g_stMenuCursorAnim;
  Menu_fn_bCreateSprite(&g_p_stMenuCursor, &g_stMenuCursorAnim.stImage, 1, nullptr, nullptr, nullptr, nullptr, 0.0f,
                        1.0f, 1.0f, 0.0f, 0.0f, -1, -1);
  g_uwMenuCursorTimer = TMR_fn_uwCreatePeriodicTimer(C_ulMenuCursorPeriodMs, Menu_fn_vAnimateCursor,
                                                     TMR_C_uwClockMilliseconds, TIME_PERIODIC);
  return true;
}

void Menu_fn_vFreeCursor() {
  // The timer goes first: no callback touches the frames or the sprite after this.
  fn_vFreeTimer(&g_uwMenuCursorTimer);
  Menu_fn_vFreeAnimation(&g_stMenuCursorAnim);
  std::memset(&g_stMenuCursorAnim, 0, sizeof g_stMenuCursorAnim);
  g_p_stMenuCursorFrame = nullptr;
  Menu_fn_vFree2DObject(&g_p_stMenuCursor);
}
