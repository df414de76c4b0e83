// Tool panels: their pictures and input, shared between the owner's thread, the main
// thread that shows them and the window system's input.
#include "platform/plat_panel.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/plat_msgqueue.h"
#include "platform/plat_window.h"
#include "platform/plat_window_internal.h"

namespace {

// One slot of the panel table. A closed slot is a default-constructed one.
struct stPanel {
  bool bOpen = false;
  std::string szTitle;
  int iWidth = 0, iHeight = 0;
  // Borrowed from the opener and not deleted here; with null, the panel's input is dropped.
  PLT_stMsgQueue *p_stInput = nullptr;
  std::vector<uint32_t> a_ulPixels;
  uint64_t ullSerial = 0;
};

std::mutex g_xPanelLock;
stPanel g_a_stPanels[PLT_C_iNbPanels];

// Takes no lock: the caller must hold g_xPanelLock for the call and for as long as it uses the
// pointer. Numbers run from 1, so panel 1 is slot 0.
stPanel *fn_p_stPanel(int iPanel) {
  if (iPanel < 1 || iPanel > PLT_C_iNbPanels || !g_a_stPanels[iPanel - 1].bOpen) return nullptr;
  return &g_a_stPanels[iPanel - 1];
}

// Looks up the queue under the panel lock but posts after releasing it, so the panel lock and the
// queue's lock are never held together.
void fn_vPost(int iPanel, uint32_t ulMsg, uint32_t ulParam, intptr_t lParam) {
  PLT_stMsgQueue *p_stQueue = nullptr;
  {
    std::lock_guard<std::mutex> xGuard(g_xPanelLock);
    if (stPanel *p = fn_p_stPanel(iPanel)) p_stQueue = p->p_stInput;
  }
  // Panel 2 with scan code 0x1C gives 0x0200001C; the mask keeps the parameter out of the panel
  // number's bits.
  const uintptr_t wParam = (static_cast<uintptr_t>(iPanel) << 24) | (ulParam & 0xFFFFFF);
  if (p_stQueue) PLT_fn_bPostQueueMessage(p_stQueue, ulMsg, wParam, lParam);
}

} // namespace

int PLT_fn_iOpenPanel(const char *szTitle, int iWidth, int iHeight, PLT_stMsgQueue *p_stInput) {
  if (iWidth < 1 || iHeight < 1 || iWidth > 2048 || iHeight > 2048) return 0;
  std::lock_guard<std::mutex> xGuard(g_xPanelLock);
  for (int i = 0; i < PLT_C_iNbPanels; ++i) {
    stPanel &p = g_a_stPanels[i];
    if (p.bOpen) continue;
    p = stPanel{};
    p.bOpen = true;
    p.szTitle = szTitle ? szTitle : "";
    p.iWidth = iWidth;
    p.iHeight = iHeight;
    p.p_stInput = p_stInput;
    // The lowest free slot wins, so a closed panel's number can be handed out again.
    return i + 1;
  }
  return 0;
}

// Resetting the slot drops its pixels and forgets the queue without freeing it. A number that
// isn't open is ignored.
void PLT_fn_vClosePanel(int iPanel) {
  std::lock_guard<std::mutex> xGuard(g_xPanelLock);
  if (stPanel *p = fn_p_stPanel(iPanel)) *p = stPanel{};
}

void PLT_fn_vDrawPanel(int iPanel, const uint32_t *p_ulPixels) {
  {
    std::lock_guard<std::mutex> xGuard(g_xPanelLock);
    stPanel *p = fn_p_stPanel(iPanel);
    if (!p || !p_ulPixels) return;
    p->a_ulPixels.assign(p_ulPixels, p_ulPixels + static_cast<size_t>(p->iWidth) * p->iHeight);
    // Lets a reader tell a new picture from the one it already has by comparing numbers.
    ++p->ullSerial;
  }
  // The main thread shows it at its next turn.
  PLT_fn_vWakeMainThread();
}

bool PLT_fn_bPanelsShown() { return PLT_fn_eGetBackend() == PLT_eBackendSdl && PLT_fn_bMainWindowAlive(); }

void PLT_fn_vPanelClick(int iPanel, int iX, int iY) {
  // Each coordinate is cut to 16 bits, so a negative x can't spill into y's half: x 10, y 5 gives
  // 0x0005000A.
  const intptr_t lParam = static_cast<intptr_t>((static_cast<uint32_t>(iY & 0xFFFF) << 16) | (iX & 0xFFFF));
  fn_vPost(iPanel, WM_LBUTTONDOWN, 0, lParam);
}

void PLT_fn_vPanelKey(int iPanel, uint8_t ucScanCode) { fn_vPost(iPanel, WM_KEYDOWN, ucScanCode, 0); }

void PLT_fn_vPanelCloseBox(int iPanel) { fn_vPost(iPanel, WM_CLOSE, 0, 0); }

// Pixels, size and serial are copied under one lock, so they belong to the same picture. Null
// outputs are skipped, and none is written for a closed panel. Before the first draw the size is
// set but the pixels are empty.
bool PLT_fn_bPanelPicture(int iPanel, std::vector<uint32_t> *p_a_ulPixels, int *p_iWidth, int *p_iHeight,
                          uint64_t *p_ullSerial) {
  std::lock_guard<std::mutex> xGuard(g_xPanelLock);
  const stPanel *p = fn_p_stPanel(iPanel);
  if (!p) return false;
  if (p_a_ulPixels) *p_a_ulPixels = p->a_ulPixels;
  if (p_iWidth) *p_iWidth = p->iWidth;
  if (p_iHeight) *p_iHeight = p->iHeight;
  if (p_ullSerial) *p_ullSerial = p->ullSerial;
  return true;
}

const char *PLT_fn_szPanelTitle(int iPanel) {
  std::lock_guard<std::mutex> xGuard(g_xPanelLock);
  const stPanel *p = fn_p_stPanel(iPanel);
  return p ? p->szTitle.c_str() : "";
}

// A snapshot in ascending order: a listed panel may close before the caller gets to it.
std::vector<int> PLT_fn_a_iOpenPanels() {
  std::lock_guard<std::mutex> xGuard(g_xPanelLock);
  std::vector<int> a_i;
  for (int i = 0; i < PLT_C_iNbPanels; ++i)
    if (g_a_stPanels[i].bOpen) a_i.push_back(i + 1);
  return a_i;
}
