// The sound supervisor's dialogs. One thread runs them one at a time; each dialog is a
// model of its controls (lists, buttons, check boxes, edits, a clock text) drawn into a
// panel window through the platform layer. The lists are kept under the supervisor's lock,
// so the engine's hooks add and remove their items directly, never waiting for the dialog
// thread; the refreshes only try the lock and skip a turn when it is busy.
#include "snd/src/snd_supervisor_dialogs.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>

#include "platform/plat_dotfont.h"
#include "platform/plat_msgqueue.h"
#include "platform/plat_panel.h"
#include "platform/plat_thread.h"
#include "platform/plat_window.h"
#include "snd/src/snd_kernel.h"

namespace {

// Messages of the supervisor thread besides the panel's input.
constexpr uint32_t C_ulCommand = WM_USER + 1; // wParam the control
// Asks the thread to draw the open dialog again. g_bRedrawPosted keeps no more than one of these
// waiting.
constexpr uint32_t C_ulRedraw = WM_USER + 2;
// Answered through fn_vSyncDone once the thread reaches it.
constexpr uint32_t C_ulSync = WM_USER + 3; // wParam the sync number

enum eControl { C_eButton, C_eCheck, C_eEdit, C_eText, C_eList };
// Positions and sizes are in the panel's coordinates, the same that fn_iHit compares a click with.
// Controls other than lists carry C_eSupMicros in eList as a filler, so test eKind before using
// it.
struct stControl {
  int iId;
  eControl eKind;
  const char *szLabel;
  int x, y, w, h;
  eSupList eList; // lists only
};

// A list of n rows is 12 + 10 * n high. fn_stList and fn_vDrawList both count on this, one to size
// the list and the other to get the number of rows back.
constexpr int C_iRowHeight = 10, C_iHeaderHeight = 12;

struct stListModel {
  int iId;
  eSupList eList;
  std::vector<stSupRow> a_stItems;
};

// A default dialog stands for "none open": id 0, no panel, no focused edit. Having no lists, it
// also makes the item hooks return without doing anything. Checks and texts are kept by control
// id.
struct stDialog {
  int iId = 0;
  const char *szTitle = "";
  int iWidth = 0, iHeight = 0;
  std::vector<stControl> a_stControls;
  std::vector<stListModel> a_stLists;
  std::map<int, bool> m_bChecked;
  std::map<int, std::string> m_szText;
  int iFocus = 0;
  int iPanel = 0;
};

// The open dialog, under the supervisor's lock.
stDialog g_stDialog;

// Stays set after the thread has ended by itself, until SND_fn_vStopSupervisorThread joins it. Use
// g_bThreadRunning to learn whether the thread is still at work.
PLT_stThread *g_p_stThread;
PLT_stMsgQueue *g_p_stQueue;
std::atomic<bool> g_bThreadRunning{false};
// True from the posting of a redraw until the thread takes it up, so a burst of list changes costs
// one drawing.
std::atomic<bool> g_bRedrawPosted{false};

std::mutex g_xSyncLock;
std::condition_variable g_xSyncCond;
// The last sync number given out and the highest one answered, both under g_xSyncLock. A caller
// waits until the second reaches its own number.
uint64_t g_ullSyncAsked, g_ullSyncDone;

using tdClock = std::chrono::steady_clock;

// The width is the sum of the column widths and the height follows the row count: 6 rows give 12 +
// 60 = 72, so the micro list at y 8 ends at 80, clear of the object list at 92.
stControl fn_stList(int iId, eSupList eList, int x, int y, int iRows) {
  int w = 0;
  for (const stSupColumn &c : SND_fn_a_stSupervisorColumns(eList)) w += c.iWidth;
  return {iId, C_eList, "", x, y, w, C_iHeaderHeight + iRows * C_iRowHeight, eList};
}
stControl fn_stButton(int iId, const char *szLabel, int x, int y, int w = 70) {
  return {iId, C_eButton, szLabel, x, y, w, 16, C_eSupMicros};
}
stControl fn_stCheck(int iId, const char *szLabel, int x, int y, int w = 70) {
  return {iId, C_eCheck, szLabel, x, y, w, 16, C_eSupMicros};
}
stControl fn_stEdit(int iId, int x, int y, int w = 90) { return {iId, C_eEdit, "", x, y, w, 16, C_eSupMicros}; }

// The controls of each dialog, laid out from the lists' columns.
void fn_vLayout(stDialog &d, int iId) {
  // Clears the former dialog's lists, checks, texts, focus and panel number, so fn_vClose must
  // have closed that panel first.
  d = stDialog{};
  d.iId = iId;
  std::vector<stControl> &c = d.a_stControls;
  if (iId == 101) {
    d.szTitle = "Sound supervisor: micros and objects";
    c.push_back(fn_stList(C_iSupMicroList, C_eSupMicros, 8, 8, 6));
    c.push_back(fn_stList(C_iSupObjectList, C_eSupObjects, 8, 92, 10));
    // Below the object list with a gap of 12: 92 + 12 + 100 + 12 = 216, which makes the panel 240
    // high.
    const int y = 92 + C_iHeaderHeight + 10 * C_iRowHeight + 12;
    c.push_back(fn_stButton(C_iSupAutoOn, "Auto", 8, y));
    c.push_back(fn_stButton(C_iSupAutoOff, "Stop", 84, y));
    c.push_back(fn_stCheck(C_iSupDrop, "Drop", 160, y));
    c.push_back(fn_stButton(C_iSupToHistory, "History", 236, y));
    c.push_back(fn_stButton(C_iSupToVoices, "Voices", 312, y));
    c.push_back(fn_stButton(C_iSupClose, "Close", 388, y));
    c.push_back(fn_stButton(C_iSupCancel, "Cancel", 464, y));
    d.iWidth = 8 + 640 + 8;
    d.iHeight = y + 16 + 8;
  } else if (iId == 102) {
    d.szTitle = "Sound supervisor: event history";
    c.push_back(fn_stList(C_iSupList, C_eSupHistory, 8, 8, 20));
    // The history columns add up to 340, so the list starting at 8 ends at 348 and the controls to
    // its right begin at 360.
    const int x = 360;
    // Each pair is a switch and its edit. Row i lies at 8 + 20 * i, so the four stand at 8, 28, 48
    // and 68, above the stop check at 92.
    const int a_iFilter[4][2] = {{C_iSupEventFilter, C_iSupEventEdit},
                                 {C_iSupObjectFilter, C_iSupObjectEdit},
                                 {C_iSupTypeFilter, C_iSupTypeEdit},
                                 {C_iSupLimitFilter, C_iSupLimitEdit}};
    const char *const a_szFilter[4] = {"Event", "Object", "Type", "Limit"};
    for (int i = 0; i < 4; ++i) {
      c.push_back(fn_stCheck(a_iFilter[i][0], a_szFilter[i], x, 8 + 20 * i, 64));
      c.push_back(fn_stEdit(a_iFilter[i][1], x + 68, 8 + 20 * i));
    }
    c.push_back(fn_stCheck(C_iSupDebugStop, "Stop on it", x, 92, 90));
    c.push_back({C_iSupClock, C_eText, "", x, 116, 150, 16, C_eSupMicros});
    c.push_back(fn_stButton(C_iSupClearAll, "Clear", x, 140));
    c.push_back(fn_stButton(C_iSupPurge, "Purge", x + 76, 140));
    c.push_back(fn_stButton(C_iSupToMicros, "Micros", x, 164));
    c.push_back(fn_stButton(C_iSupToVoices, "Voices", x + 76, 164));
    c.push_back(fn_stButton(C_iSupClose, "Close", x, 188));
    c.push_back(fn_stButton(C_iSupCancel, "Cancel", x + 76, 188));
    d.iWidth = x + 160 + 8;
    d.iHeight = 8 + C_iHeaderHeight + 20 * C_iRowHeight + 8;
  } else {
    d.szTitle = "Sound supervisor: voices";
    c.push_back(fn_stList(C_iSupList, C_eSupVoices, 8, 8, 12));
    const int y = 8 + C_iHeaderHeight + 12 * C_iRowHeight + 12;
    c.push_back(fn_stButton(C_iSupAutoOn, "Auto", 8, y));
    c.push_back(fn_stButton(C_iSupAutoOff, "Stop", 84, y));
    c.push_back(fn_stButton(C_iSupToHistory, "History", 160, y));
    c.push_back(fn_stButton(C_iSupClose, "Close", 236, y));
    c.push_back(fn_stButton(C_iSupCancel, "Cancel", 312, y));
    d.iWidth = 8 + 374 + 8;
    d.iHeight = y + 16 + 8;
  }
  // Each list control gets an empty model with the same id; drawing finds the model by that id,
  // the hooks by its eSupList.
  for (const stControl &st : c)
    if (st.eKind == C_eList) d.a_stLists.push_back({st.iId, st.eList, {}});
}

// Null when the open dialog does not show this list. The pointer goes into g_stDialog, so it holds
// only under the lock and until the next layout.
stListModel *fn_p_stList(stDialog &d, eSupList eList) {
  for (stListModel &l : d.a_stLists)
    if (l.eList == eList) return &l;
  return nullptr;
}
stListModel *fn_p_stListById(stDialog &d, int iId) {
  for (stListModel &l : d.a_stLists)
    if (l.iId == iId) return &l;
  return nullptr;
}
const stControl *fn_p_stControl(const stDialog &d, int iId) {
  for (const stControl &c : d.a_stControls)
    if (c.iId == iId) return &c;
  return nullptr;
}

// ---- drawing ------------------------------------------------------------------------------------------

constexpr uint32_t C_ulFace = 0xC0C0C0, C_ulWhite = 0xFFFFFF, C_ulInk = 0x000000, C_ulHeader = 0xA0A0A0;
constexpr uint32_t C_ulFrame = 0x404040, C_ulFocus = 0x0000C0, C_ulButton = 0xD8D8D8;

// A picture of w by h pixels stored row by row: pixel (i, j) is at j * w + i. a_ul must have w * h
// elements before anything is drawn.
struct stCanvas {
  std::vector<uint32_t> a_ul;
  int w, h;
  void fn_vFill(int x, int y, int iW, int iH, uint32_t ul) {
    // Both ranges are cut to the picture, so a rectangle partly or wholly outside writes only the
    // pixels that exist.
    for (int j = std::max(0, y); j < std::min(h, y + iH); ++j)
      for (int i = std::max(0, x); i < std::min(w, x + iW); ++i) a_ul[static_cast<size_t>(j) * w + i] = ul;
  }
  void fn_vFrame(int x, int y, int iW, int iH, uint32_t ul) {
    fn_vFill(x, y, iW, 1, ul);
    fn_vFill(x, y + iH - 1, iW, 1, ul);
    fn_vFill(x, y, 1, iH, ul);
    fn_vFill(x + iW - 1, y, 1, iH, ul);
  }
  void fn_vText(int x, int y, const std::string &sz, int iMaxX, uint32_t ul = C_ulInk) {
    PLT_fn_iDrawDotText(a_ul.data(), w, h, x, y, sz.c_str(), ul, iMaxX);
  }
};

// Draws column by column, each text limited to its column. Items beyond the rows that fit are not
// drawn, though they stay in the model.
void fn_vDrawList(stCanvas &cv, const stControl &c, const stListModel &l) {
  cv.fn_vFill(c.x, c.y, c.w, c.h, C_ulWhite);
  cv.fn_vFill(c.x, c.y, c.w, C_iHeaderHeight, C_ulHeader);
  int x = c.x;
  const std::vector<stSupColumn> &a_stColumns = SND_fn_a_stSupervisorColumns(c.eList);
  // The reverse of the sum in fn_stList: (72 - 12) / 10 gives the 6 rows back.
  const int iRows = (c.h - C_iHeaderHeight) / C_iRowHeight;
  for (size_t k = 0; k < a_stColumns.size(); ++k) {
    const int iEnd = x + a_stColumns[k].iWidth;
    cv.fn_vText(x + 2, c.y + 2, a_stColumns[k].szTitle, iEnd - 2);
    for (int r = 0; r < iRows && r < static_cast<int>(l.a_stItems.size()); ++r) {
      const std::vector<std::string> &a_sz = l.a_stItems[static_cast<size_t>(r)].a_szCells;
      // An item just added has only its first cell, so the other columns may have nothing to draw
      // yet.
      if (k < a_sz.size()) cv.fn_vText(x + 2, c.y + C_iHeaderHeight + r * C_iRowHeight + 1, a_sz[k], iEnd - 2);
    }
    cv.fn_vFill(iEnd - 1, c.y, 1, c.h, C_ulHeader);
    x = iEnd;
  }
  // Drawn last, so that it lies over the fills and the column separators.
  cv.fn_vFrame(c.x, c.y, c.w, c.h, C_ulFrame);
}

// Draws the open dialog into its panel (lock held).
void fn_vDrawDialog(const stDialog &d) {
  if (d.iPanel == 0) return;
  // The whole dialog is painted afresh on a grey ground each time, so nothing from an earlier
  // state needs erasing.
  stCanvas cv{std::vector<uint32_t>(static_cast<size_t>(d.iWidth) * d.iHeight, C_ulFace), d.iWidth, d.iHeight};
  for (const stControl &c : d.a_stControls) {
    // Looked up with find because the dialog is const here and operator[] would insert an entry. A
    // control without a text draws an empty one.
    const auto itText = d.m_szText.find(c.iId);
    const std::string szText = itText != d.m_szText.end() ? itText->second : "";
    switch (c.eKind) {
    case C_eList:
      for (const stListModel &l : d.a_stLists)
        if (l.iId == c.iId) fn_vDrawList(cv, c, l);
      break;
    case C_eButton:
      cv.fn_vFill(c.x, c.y, c.w, c.h, C_ulButton);
      cv.fn_vFrame(c.x, c.y, c.w, c.h, C_ulFrame);
      // Centres the label by its length in cells; the text limit stays 2 pixels inside the
      // button's right edge.
      cv.fn_vText(c.x + (c.w - PLT_C_iDotCellWidth * static_cast<int>(std::strlen(c.szLabel))) / 2, c.y + 4, c.szLabel,
                  c.x + c.w - 2);
      break;
    case C_eCheck: {
      cv.fn_vFill(c.x, c.y + 3, 10, 10, C_ulWhite);
      cv.fn_vFrame(c.x, c.y + 3, 10, 10, C_ulFrame);
      const auto it = d.m_bChecked.find(c.iId);
      if (it != d.m_bChecked.end() && it->second) cv.fn_vText(c.x + 3, c.y + 4, "x", c.x + 9);
      cv.fn_vText(c.x + 14, c.y + 4, c.szLabel, c.x + c.w - 1);
      break;
    }
    case C_eEdit:
      cv.fn_vFill(c.x, c.y, c.w, c.h, C_ulWhite);
      cv.fn_vFrame(c.x, c.y, c.w, c.h, d.iFocus == c.iId ? C_ulFocus : C_ulFrame);
      cv.fn_vText(c.x + 3, c.y + 4, szText, c.x + c.w - 3);
      break;
    case C_eText: cv.fn_vText(c.x, c.y + 4, szText, c.x + c.w); break;
    }
  }
  PLT_fn_vDrawPanel(d.iPanel, cv.a_ul.data());
}

void fn_vPostRedraw() {
  // exchange returns the former value, so only the caller that turns the flag from false to true
  // posts a message. The others rely on the redraw already waiting, which will show their change
  // too.
  if (g_p_stQueue && !g_bRedrawPosted.exchange(true)) PLT_fn_bPostQueueMessage(g_p_stQueue, C_ulRedraw, 0, 0);
}

// ---- the lists --------------------------------------------------------------------------------------------

const char *fn_szListName(eSupList eList) {
  // In the order of eSupList, which indexes it directly; a new list needs its name at the matching
  // place.
  static const char *const a_sz[] = {"micros", "objects", "voices", "history"};
  return a_sz[eList];
}

// Headless, the rows of the open dialog's lists go to the log.
void fn_vLogRows(const stDialog &d) {
  if (PLT_fn_bPanelsShown()) return;
  for (const stListModel &l : d.a_stLists)
    for (const stSupRow &r : l.a_stItems) {
      std::string sz = std::string("supervisor ") + fn_szListName(l.eList) + ":";
      for (const std::string &szCell : r.a_szCells) sz += " " + szCell + " |";
      SND_fn_vLogLine(sz.c_str());
    }
}

// An item of a handle: its first column only, until the next refresh writes the others.
stSupRow fn_stNewItem(uintptr_t ulHandle) {
  char sz[32];
  // The same format as the first cell of the full rows, so the text does not change when a refresh
  // replaces the cells.
  std::snprintf(sz, sizeof sz, "0x%x", static_cast<unsigned>(ulHandle));
  return {ulHandle, {sz}};
}

// Writes the columns of every listed item (micros, objects, voices); skipped when the
// lock is busy.
void fn_vRefresh() {
  // Called from fn_iCommand the thread already holds the lock, and the recursive mutex lets it
  // through. From the timer another holder makes this turn do nothing.
  std::unique_lock<std::recursive_mutex> xGuard(SND_fn_xSupervisorLock(), std::try_to_lock);
  if (!xGuard.owns_lock()) return;
  stDialog &d = g_stDialog;
  for (stListModel &l : d.a_stLists) {
    // History items are whole rows from the start, kept up by fn_vRefill and
    // SND_fn_vSupervisorHistoryRecorded, so there are no columns to fill in.
    if (l.eList == C_eSupHistory) continue;
    const std::vector<stSupRow> a_stRows = SND_fn_a_stSupervisorRows(l.eList);
    // Cells are copied by handle into items already listed. Nothing is added or removed here, as
    // that is the work of the item hooks; an item without a matching row keeps its old cells.
    for (stSupRow &item : l.a_stItems)
      for (const stSupRow &r : a_stRows)
        if (r.ulHandle == item.ulHandle) item.a_szCells = r.a_szCells;
  }
  fn_vLogRows(d);
  fn_vDrawDialog(d);
}

// The history list again through the filters (lock held).
void fn_vRefill() {
  stListModel *p_stList = fn_p_stList(g_stDialog, C_eSupHistory);
  if (!p_stList) return;
  // Replaces all the items, so entries that were emptied or no longer pass the filters disappear
  // and the newest-first order is rebuilt.
  p_stList->a_stItems = SND_fn_a_stSupervisorRows(C_eSupHistory);
  fn_vLogRows(g_stDialog);
}

std::string fn_szLocalTime() {
  const auto xNow = std::chrono::system_clock::now();
  const std::time_t xTime = std::chrono::system_clock::to_time_t(xNow);
  std::tm stLocal{};
  localtime_r(&xTime, &stLocal);
  const long lMs =
      static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(xNow.time_since_epoch()).count() % 1000);
  char sz[32];
  std::snprintf(sz, sizeof sz, "%02d:%02d:%02d:%03ld", stLocal.tm_hour, stLocal.tm_min, stLocal.tm_sec, lMs);
  return sz;
}

// The filter edits read into the filters and written back; the switches from the check
// boxes. True when a switch changed.
bool fn_bReadFilters() {
  stDialog &d = g_stDialog;
  stSupFilters &f = g_stSupFilters;
  // Start from the present filters, because sscanf leaves a variable untouched when the text holds
  // no number. An empty or unreadable edit therefore keeps the old value.
  unsigned long ulEvent = f.ulEvent, ulObject = f.ulObject, ulType = f.ulType;
  int iLimit = f.lLimit;
  std::sscanf(d.m_szText[C_iSupEventEdit].c_str(), "%lx", &ulEvent);
  std::sscanf(d.m_szText[C_iSupObjectEdit].c_str(), "%lx", &ulObject);
  std::sscanf(d.m_szText[C_iSupTypeEdit].c_str(), "%lx", &ulType);
  std::sscanf(d.m_szText[C_iSupLimitEdit].c_str(), "%d", &iLimit);
  f.ulEvent = ulEvent;
  f.ulObject = static_cast<uint32_t>(ulObject);
  f.ulType = static_cast<uint32_t>(ulType);
  f.lLimit = iLimit;
  char sz[32];
  // Written back in one form so the edit shows what was understood: "1f" becomes "0x1f". The limit
  // is the exception, read and shown in decimal, so "12a" becomes "12".
  std::snprintf(sz, sizeof sz, "0x%lx", static_cast<unsigned long>(f.ulEvent));
  d.m_szText[C_iSupEventEdit] = sz;
  std::snprintf(sz, sizeof sz, "0x%x", f.ulObject);
  d.m_szText[C_iSupObjectEdit] = sz;
  std::snprintf(sz, sizeof sz, "0x%x", f.ulType);
  d.m_szText[C_iSupTypeEdit] = sz;
  std::snprintf(sz, sizeof sz, "%d", static_cast<int>(f.lLimit));
  d.m_szText[C_iSupLimitEdit] = sz;
  // Only the switches are compared. fn_iCommand calls this after flipping one of the filter
  // checks, so that is also the moment when a value typed earlier takes effect.
  const int32_t a_bOld[4] = {f.bEvent, f.bObject, f.bType, f.bLimit};
  f.bEvent = d.m_bChecked[C_iSupEventFilter];
  f.bObject = d.m_bChecked[C_iSupObjectFilter];
  f.bType = d.m_bChecked[C_iSupTypeFilter];
  f.bLimit = d.m_bChecked[C_iSupLimitFilter];
  return a_bOld[0] != f.bEvent || a_bOld[1] != f.bObject || a_bOld[2] != f.bType || a_bOld[3] != f.bLimit;
}

// ---- the dialogs' run ---------------------------------------------------------------------------------

struct stRun {
  bool bAuto = false;
  tdClock::time_point xNextAuto, xNextClock;
};

// Opens a dialog: its lists filled under the lock (waiting for it), its panel opened.
void fn_vOpen(int iId) {
  // Held from the layout to the drawing, so no hook can add or remove an item between the filling
  // of the lists and the point from which the hooks keep them up.
  std::lock_guard<std::recursive_mutex> xGuard(SND_fn_xSupervisorLock());
  stDialog &d = g_stDialog;
  fn_vLayout(d, iId);
  if (iId == 101) {
    for (eSupList e : {C_eSupMicros, C_eSupObjects})
      for (const stSupRow &r : SND_fn_a_stSupervisorRows(e))
        fn_p_stList(d, e)->a_stItems.push_back(fn_stNewItem(r.ulHandle));
    d.m_bChecked[C_iSupDrop] = g_bSupDropObjects != 0;
  } else if (iId == 102) {
    const stSupFilters &f = g_stSupFilters;
    // Checks and edits are set from the filters, which live outside the dialog and so survive a
    // change of dialog.
    d.m_bChecked[C_iSupEventFilter] = f.bEvent;
    d.m_bChecked[C_iSupObjectFilter] = f.bObject;
    d.m_bChecked[C_iSupTypeFilter] = f.bType;
    d.m_bChecked[C_iSupLimitFilter] = f.bLimit;
    d.m_bChecked[C_iSupDebugStop] = f.bDebugStop;
    char sz[32];
    std::snprintf(sz, sizeof sz, "0x%lx", static_cast<unsigned long>(f.ulEvent));
    d.m_szText[C_iSupEventEdit] = sz;
    std::snprintf(sz, sizeof sz, "0x%x", f.ulObject);
    d.m_szText[C_iSupObjectEdit] = sz;
    std::snprintf(sz, sizeof sz, "0x%x", f.ulType);
    d.m_szText[C_iSupTypeEdit] = sz;
    std::snprintf(sz, sizeof sz, "%d", static_cast<int>(f.lLimit));
    d.m_szText[C_iSupLimitEdit] = sz;
    d.m_szText[C_iSupClock] = fn_szLocalTime();
    fn_vRefill();
  } else {
    for (const stSupRow &r : SND_fn_a_stSupervisorRows(C_eSupVoices))
      fn_p_stList(d, C_eSupVoices)->a_stItems.push_back(fn_stNewItem(r.ulHandle));
  }
  // The panel gets the thread's queue, through which its input reaches the loop in fn_iRunDialog.
  d.iPanel = PLT_fn_iOpenPanel(d.szTitle, d.iWidth, d.iHeight, g_p_stQueue);
  fn_vDrawDialog(d);
}

void fn_vClose() {
  std::lock_guard<std::recursive_mutex> xGuard(SND_fn_xSupervisorLock());
  if (g_stDialog.iPanel) PLT_fn_vClosePanel(g_stDialog.iPanel);
  // Back to the closed state, so later hook calls find no list and drawing finds no panel.
  g_stDialog = stDialog{};
}

// A control pressed; the dialog's result when it ends the dialog, else -1.
int fn_iCommand(int iControl, stRun &stR) {
  std::lock_guard<std::recursive_mutex> xGuard(SND_fn_xSupervisorLock());
  stDialog &d = g_stDialog;
  const stControl *p_stC = fn_p_stControl(d, iControl);
  // A command for a control the open dialog lacks is ignored, for instance one still queued when
  // the dialog changed. Ids shared by several dialogs act on the one that is open.
  if (!p_stC) return -1;
  // Flipped before the handling below, which reads the new state of the check.
  if (p_stC->eKind == C_eCheck) d.m_bChecked[iControl] = !d.m_bChecked[iControl];
  // Pressing an edit only gives it the focus; fn_vKey then writes into it and the frame is drawn
  // in the focus colour.
  if (p_stC->eKind == C_eEdit) {
    d.iFocus = iControl;
    fn_vDrawDialog(d);
    return -1;
  }
  // Returned without a drawing, because any result of 0 or more makes fn_iRunDialog close the
  // dialog.
  if (iControl == C_iSupCancel) return 0;
  if (iControl == C_iSupClose) return 2;
  switch (d.iId) {
  case 101:
  case 103:
    if (iControl == C_iSupToHistory) return 4;
    if (iControl == C_iSupToVoices && d.iId == 101) return 5;
    // The first refresh comes 100 ms later. Pressing Auto again while it runs does not move the
    // next turn.
    if (iControl == C_iSupAutoOn && !stR.bAuto) {
      stR.bAuto = true;
      stR.xNextAuto = tdClock::now() + std::chrono::milliseconds(100);
    }
    // Stop also refreshes once, so pressing it repeatedly steps through the state by hand.
    if (iControl == C_iSupAutoOff) {
      stR.bAuto = false;
      fn_vRefresh();
    }
    if (iControl == C_iSupDrop) SND_fn_vSupervisorSetDrop(d.m_bChecked[C_iSupDrop]);
    break;
  case 102:
    if (iControl == C_iSupToMicros) return 3;
    if (iControl == C_iSupToVoices) return 5;
    if (iControl == C_iSupEventFilter || iControl == C_iSupObjectFilter || iControl == C_iSupTypeFilter ||
        iControl == C_iSupLimitFilter) {
      if (fn_bReadFilters()) fn_vRefill();
    }
    if (iControl == C_iSupDebugStop) g_stSupFilters.bDebugStop = d.m_bChecked[C_iSupDebugStop];
    // Clearing and refilling happen under one hold of the lock, so no event can be recorded
    // between them and then be listed twice.
    if (iControl == C_iSupClearAll) {
      SND_fn_vSupervisorClearHistory();
      fn_vRefill();
    }
    if (iControl == C_iSupPurge) {
      SND_fn_vSupervisorPurgeHistory();
      fn_vRefill();
    }
    break;
  default: break;
  }
  fn_vDrawDialog(d);
  return -1;
}

// The control under a click, 0 for none.
int fn_iHit(int x, int y) {
  std::lock_guard<std::recursive_mutex> xGuard(SND_fn_xSupervisorLock());
  for (const stControl &c : g_stDialog.a_stControls)
    if (c.eKind != C_eList && c.eKind != C_eText && x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h)
      return c.iId;
  return 0;
}

// A key typed into the focused edit: hexadecimal digits, x, and backspace.
void fn_vKey(uint8_t ucScan) {
  static const std::map<uint8_t, char> s_mChars = {{0x02, '1'}, {0x03, '2'}, {0x04, '3'}, {0x05, '4'}, {0x06, '5'},
                                                   {0x07, '6'}, {0x08, '7'}, {0x09, '8'}, {0x0A, '9'}, {0x0B, '0'},
                                                   {0x1E, 'a'}, {0x30, 'b'}, {0x2E, 'c'}, {0x20, 'd'}, {0x12, 'e'},
                                                   {0x21, 'f'}, {0x2D, 'x'}};
  std::lock_guard<std::recursive_mutex> xGuard(SND_fn_xSupervisorLock());
  stDialog &d = g_stDialog;
  if (d.iFocus == 0) return;
  std::string &sz = d.m_szText[d.iFocus];
  if (ucScan == 0x0E) {
    if (!sz.empty()) sz.pop_back();
  } else if (const auto it = s_mChars.find(ucScan); it != s_mChars.end() && sz.size() < 18) {
    sz += it->second;
  }
  fn_vDrawDialog(d);
}

void fn_vSyncDone(uint64_t ullSync) {
  std::lock_guard<std::mutex> xGuard(g_xSyncLock);
  // The maximum keeps the answered number from going back, which matters once the ending thread
  // has set it to UINT64_MAX.
  g_ullSyncDone = std::max(g_ullSyncDone, ullSync);
  g_xSyncCond.notify_all();
}

// Runs one dialog until a control, the close box or the supervisor's stop ends it. Its
// result: 3, 4, 5 the next dialog; 0 or 2 the supervisor closes; -1 the thread must end.
int fn_iRunDialog(int iId) {
  fn_vOpen(iId);
  stRun stR;
  stR.xNextClock = tdClock::now() + std::chrono::milliseconds(1000);
  int iResult = -1;
  // A command result of -1 keeps the loop going. That is why a quit uses 0x7FFF inside it and is
  // turned into -1 only on return.
  while (iResult < 0) {
    const tdClock::time_point xNow = tdClock::now();
    // The wait lasts until the nearest timer that applies: automatic refresh when on, the clock
    // only in dialog 102. With neither, the thread sleeps until a message comes.
    tdClock::time_point xDue = tdClock::time_point::max();
    if (stR.bAuto) xDue = stR.xNextAuto;
    if (iId == 102) xDue = std::min(xDue, stR.xNextClock);
    uint32_t ulWait = PLT_C_ulInfinite;
    if (xDue != tdClock::time_point::max())
      ulWait = static_cast<uint32_t>(
          std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(xDue - xNow).count()));
    PLT_stQueueMessage stMsg{};
    if (!PLT_fn_bGetQueueMessage(g_p_stQueue, &stMsg, ulWait)) {
      // A timer is due.
      if (stR.bAuto && tdClock::now() >= stR.xNextAuto) {
        // Added to the planned time, not to the present one, so delays do not add up. After a long
        // delay the missed turns follow one another without a wait.
        stR.xNextAuto += std::chrono::milliseconds(100);
        fn_vRefresh();
      }
      if (iId == 102 && tdClock::now() >= stR.xNextClock) {
        stR.xNextClock += std::chrono::milliseconds(1000);
        // The clock text and the drawing both use g_stDialog, which the hooks may change from
        // other threads.
        std::lock_guard<std::recursive_mutex> xGuard(SND_fn_xSupervisorLock());
        g_stDialog.m_szText[C_iSupClock] = fn_szLocalTime();
        fn_vDrawDialog(g_stDialog);
      }
      continue;
    }
    switch (stMsg.ulMsg) {
    case WM_QUIT: iResult = 0x7FFF; break;
    case WM_CLOSE: iResult = 0; break;
    case C_ulCommand: iResult = fn_iCommand(static_cast<int>(stMsg.wParam), stR); break;
    case WM_LBUTTONDOWN: {
      // x lies in the low 16 bits and y in the next 16: 0x00DC0010 gives x 16 and y 220, which in
      // dialog 101 hits the Auto button at 8, 216.
      const int x = static_cast<int>(stMsg.lParam & 0xFFFF), y = static_cast<int>((stMsg.lParam >> 16) & 0xFFFF);
      if (const int iControl = fn_iHit(x, y)) iResult = fn_iCommand(iControl, stR);
      break;
    }
    case WM_KEYDOWN: fn_vKey(static_cast<uint8_t>(PLT_fn_ulPanelParam(stMsg.wParam))); break;
    case C_ulRedraw: {
      // Cleared before the lock is taken and the drawing made, so a change that comes too late for
      // this picture can post another redraw.
      g_bRedrawPosted = false;
      std::lock_guard<std::recursive_mutex> xGuard(SND_fn_xSupervisorLock());
      fn_vDrawDialog(g_stDialog);
      break;
    }
    case C_ulSync: fn_vSyncDone(stMsg.wParam); break;
    default: break;
    }
  }
  fn_vClose();
  return iResult == 0x7FFF ? -1 : iResult;
}

void fn_vSupervisorThread(void *) {
  int iDialog = 101;
  // Starts with the micros and objects. Results 3, 4 and 5 choose dialogs 101, 102 and 103; 0, 2
  // and -1 end the thread, so closing a dialog ends the supervisor's display while the hooks go on
  // recording.
  for (;;) {
    const int iResult = fn_iRunDialog(iDialog);
    if (iResult == 3) iDialog = 101;
    else if (iResult == 4) iDialog = 102;
    else if (iResult == 5) iDialog = 103;
    else break;
  }
  // Cleared before the waiters are woken, because SND_fn_bSupervisorSync reads it after its wait
  // and must then report false.
  g_bThreadRunning = false;
  // Whoever waits for an answer gets one: the thread is gone.
  fn_vSyncDone(UINT64_MAX);
}

} // namespace

// ---- thread -------------------------------------------------------------------------------------------------

void SND_fn_vStartSupervisorThread() {
  // A second start does nothing while the thread object exists, even if its dialogs were closed;
  // SND_fn_vStopSupervisorThread has to come first.
  if (!g_bSupervisorOn || g_p_stThread) return;
  g_p_stQueue = PLT_fn_p_stCreateMsgQueue();
  {
    std::lock_guard<std::mutex> xGuard(g_xSyncLock);
    // An ended thread leaves UINT64_MAX as the answered number, which would satisfy every sync of
    // the new one at once.
    g_ullSyncAsked = g_ullSyncDone = 0;
  }
  // Set before the thread is created. Set afterwards, it could overwrite the false written by a
  // thread that had already ended.
  g_bThreadRunning = true;
  g_p_stThread = PLT_fn_p_stCreateThread(fn_vSupervisorThread, nullptr, 0, PLT_ePriorityNormal, "sound supervisor");
  // On failure flag and queue are undone, so commands and syncs find no queue and a later start
  // may try again.
  if (!g_p_stThread) {
    g_bThreadRunning = false;
    PLT_fn_vDestroyMsgQueue(g_p_stQueue);
    g_p_stQueue = nullptr;
  }
}

void SND_fn_vStopSupervisorThread() {
  if (!g_p_stThread) return;
  PLT_fn_bPostQueueMessage(g_p_stQueue, WM_QUIT, 0, 0);
  const bool bEnded = PLT_fn_bJoinThread(g_p_stThread, 50000);
  // The thread may still be using its queue, so neither is destroyed, and the pointers stay set.
  if (!bEnded) {
    SND_fn_vLogLine("sound supervisor: its thread did not end within 50 s and is left running");
    return;
  }
  PLT_fn_vDestroyThread(g_p_stThread);
  g_p_stThread = nullptr;
  // Only after the join, as the thread reads from this queue until it ends.
  PLT_fn_vDestroyMsgQueue(g_p_stQueue);
  g_p_stQueue = nullptr;
}

bool SND_fn_bSupervisorThreadRunning() { return g_bThreadRunning; }

void SND_fn_vSupervisorCommand(int iControl) {
  // Only posted: the effect comes when the dialog thread takes the message. Call
  // SND_fn_bSupervisorSync afterwards to wait for it.
  if (g_p_stQueue) PLT_fn_bPostQueueMessage(g_p_stQueue, C_ulCommand, static_cast<uintptr_t>(iControl), 0);
}

void SND_fn_vSupervisorTypeText(int iEdit, const char *szText) {
  std::lock_guard<std::recursive_mutex> xGuard(SND_fn_xSupervisorLock());
  const stControl *p_stC = fn_p_stControl(g_stDialog, iEdit);
  if (!p_stC || p_stC->eKind != C_eEdit) return;
  // Replaces the whole text, with null taken as empty. The filter itself changes only when one of
  // the filter checks is pressed.
  g_stDialog.m_szText[iEdit] = szText ? szText : "";
  fn_vPostRedraw();
}

// Waits until the dialog thread has answered a numbered message. It returns false when there is no
// thread, when the time runs out, or when the thread ended meanwhile.
bool SND_fn_bSupervisorSync(uint32_t ulTimeoutMs) {
  if (!g_p_stQueue || !g_bThreadRunning) return false;
  uint64_t ullSync;
  {
    std::lock_guard<std::mutex> xGuard(g_xSyncLock);
    // Counted from 1, since the answered number starts at 0 and would otherwise match before any
    // answer.
    ullSync = ++g_ullSyncAsked;
  }
  PLT_fn_bPostQueueMessage(g_p_stQueue, C_ulSync, static_cast<uintptr_t>(ullSync), 0);
  std::unique_lock<std::mutex> xGuard(g_xSyncLock);
  // The condition compares numbers, so an answer given before the wait begins is not missed, and a
  // later number's answer serves as well.
  return g_xSyncCond.wait_for(xGuard, std::chrono::milliseconds(ulTimeoutMs), [&] {
    return g_ullSyncDone >= ullSync;
  }) && g_bThreadRunning;
}

// 0 while no dialog is open, which includes the short time between closing one and opening the
// next.
int SND_fn_iSupervisorDialog() {
  std::lock_guard<std::recursive_mutex> xGuard(SND_fn_xSupervisorLock());
  return g_stDialog.iId;
}

int SND_fn_iSupervisorPanel() {
  std::lock_guard<std::recursive_mutex> xGuard(SND_fn_xSupervisorLock());
  return g_stDialog.iPanel;
}

std::vector<std::string> SND_fn_a_szSupervisorListRows(int iList) {
  std::lock_guard<std::recursive_mutex> xGuard(SND_fn_xSupervisorLock());
  std::vector<std::string> a_sz;
  // Looked up by control id in the open dialog. C_iSupList is the history in dialog 102 and the
  // voices in 103, and a list not shown gives no rows.
  if (const stListModel *p_stList = fn_p_stListById(g_stDialog, iList))
    for (const stSupRow &r : p_stList->a_stItems) {
      std::string sz;
      for (const std::string &szCell : r.a_szCells) sz += (sz.empty() ? "" : "|") + szCell;
      a_sz.push_back(sz);
    }
  return a_sz;
}

std::string SND_fn_szSupervisorControlText(int iControl) {
  std::lock_guard<std::recursive_mutex> xGuard(SND_fn_xSupervisorLock());
  // find, unlike operator[], adds no entry for a control that has no text.
  const auto it = g_stDialog.m_szText.find(iControl);
  return it != g_stDialog.m_szText.end() ? it->second : "";
}

bool SND_fn_bSupervisorChecked(int iControl) {
  std::lock_guard<std::recursive_mutex> xGuard(SND_fn_xSupervisorLock());
  const auto it = g_stDialog.m_bChecked.find(iControl);
  return it != g_stDialog.m_bChecked.end() && it->second;
}

// ---- hooks --------------------------------------------------------------------------------------------------

void SND_fn_vSupervisorItemAdded(eSupList eList, uintptr_t ulHandle) {
  stListModel *p_stList = fn_p_stList(g_stDialog, eList);
  if (!p_stList) return;
  // A handle already listed is not added again, as refreshes and removals find items by handle
  // alone.
  for (const stSupRow &r : p_stList->a_stItems)
    if (r.ulHandle == ulHandle) return;
  p_stList->a_stItems.push_back(fn_stNewItem(ulHandle));
  fn_vPostRedraw();
}

void SND_fn_vSupervisorItemRemoved(eSupList eList, uintptr_t ulHandle) {
  stListModel *p_stList = fn_p_stList(g_stDialog, eList);
  if (!p_stList) return;
  std::vector<stSupRow> &a = p_stList->a_stItems;
  // remove_if moves the kept items forward in their order and erase cuts off the rest. An unknown
  // handle changes nothing.
  a.erase(std::remove_if(a.begin(), a.end(), [&](const stSupRow &r) { return r.ulHandle == ulHandle; }), a.end());
  fn_vPostRedraw();
}

// The caller has already tested the entry against the filters and holds the lock, so the row is
// added without another test.
void SND_fn_vSupervisorHistoryRecorded(int32_t lEntry) {
  stListModel *p_stList = fn_p_stList(g_stDialog, C_eSupHistory);
  if (!p_stList) return;
  // Newest at the top; with the limit on, the oldest shown gives way.
  std::vector<stSupRow> &a = p_stList->a_stItems;
  a.insert(a.begin(), SND_fn_stSupervisorHistoryRow(lEntry));
  // With a limit of 10 the eleventh row makes the size 11 and the last, oldest one is cut. A
  // negative limit counts as 0, which leaves the list empty and keeps the cast to size_t from
  // giving a huge size.
  if (g_stSupFilters.bLimit && static_cast<int32_t>(a.size()) > std::max<int32_t>(g_stSupFilters.lLimit, 0))
    a.resize(static_cast<size_t>(std::max<int32_t>(g_stSupFilters.lLimit, 0)));
  fn_vPostRedraw();
}
