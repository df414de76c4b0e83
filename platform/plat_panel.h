// Tool panels: small windows of their own beside the game's window, drawn by their owner
// as 32-bit pixels (0x00RRGGBB) and answering with clicks and keys. A panel's input is
// posted to its owner's message queue: WM_LBUTTONDOWN (lParam y << 16 | x, client
// coordinates), WM_KEYDOWN (wParam the key's scan code) and WM_CLOSE (the close box),
// each with the panel's number in the high bits of wParam (PLT_fn_iPanelOf).
// With the window back end the main thread shows them; headless they stay in memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct PLT_stMsgQueue;

constexpr int PLT_C_iNbPanels = 4;
constexpr uint32_t WM_KEYDOWN = 0x0100;

// Opens a panel; 0 when every place is taken or the size is not 1 to 2048 pixels a side.
int PLT_fn_iOpenPanel(const char *szTitle, int iWidth, int iHeight, PLT_stMsgQueue *p_stInput);
void PLT_fn_vClosePanel(int iPanel);
// Copies a new picture of the panel (iWidth x iHeight pixels, as opened).
void PLT_fn_vDrawPanel(int iPanel, const uint32_t *p_ulPixels);
// True when panels are shown in windows (the window back end with its window open).
bool PLT_fn_bPanelsShown();
// The panel an input message came from, and its own part of wParam.
inline int PLT_fn_iPanelOf(uintptr_t wParam) { return static_cast<int>(wParam >> 24); }
inline uint32_t PLT_fn_ulPanelParam(uintptr_t wParam) { return static_cast<uint32_t>(wParam & 0xFFFFFF); }

// Input for a panel as the window system (or a test standing for the user) gives it.
void PLT_fn_vPanelClick(int iPanel, int iX, int iY);
void PLT_fn_vPanelKey(int iPanel, uint8_t ucScanCode);
void PLT_fn_vPanelCloseBox(int iPanel);

// The newest picture and its number (0 = none yet); false for a closed panel.
bool PLT_fn_bPanelPicture(int iPanel, std::vector<uint32_t> *p_a_ulPixels, int *p_iWidth, int *p_iHeight,
                          uint64_t *p_ullSerial);
// The title of an open panel ("" when closed).
const char *PLT_fn_szPanelTitle(int iPanel);
// Numbers of the open panels, for the back ends.
std::vector<int> PLT_fn_a_iOpenPanels();
