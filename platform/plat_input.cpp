// Buffered keyboard records, system-key messages, mouse position and the input script.
#include "platform/plat_input.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/plat_clock.h"
#include "platform/plat_driver.h"
#include "platform/plat_window.h"
#include "platform/plat_window_internal.h"

namespace {

// Floor for the record queue: PLT_fn_vSetKeyBufferSize raises a smaller request to it, so asking
// for 16 still leaves room for 256.
constexpr size_t C_ulMinKeyBuffer = 256;
// Includes the newline and the terminator, so 510 characters of text fit. A longer line arrives
// from fgets in pieces and makes the load fail.
constexpr size_t C_ulMaxScriptLine = 512;
// Counts events only; box and joy lines return before the check. One event more makes its line
// malformed and so refuses the whole script.
constexpr size_t C_ulMaxScriptEvents = 1000000;

enum eScriptKind { E_KEY, E_MOUSE, E_FOCUS, E_CLOSE, E_WAIT, E_DRIVE };
// The order matters: fn_vDeliver uses these values as indexes into its table of window messages.
enum eMouseAction { E_MOVE, E_LDOWN, E_LUP, E_RDOWN, E_RUP };

// Which fields hold a meaning depends on eKind; the others stay zero from the value
// initialisation.
struct stScriptEvent {
  // Counted from g_ulScriptOrigin, not an absolute clock time.
  uint32_t ulAtMs;
  eScriptKind eKind;
  uint8_t ucScanCode;
  bool bDown; // key down, focus in
  int iX, iY;
  eMouseAction eMouse;
  std::string sPath; // wait: the file whose appearance lets the script go on; drive: the socket
};

// Kept apart from the events because an answer is not delivered when its time comes: it waits
// until PLT_fn_bTakeScriptBoxAnswer asks for it.
struct stBoxAnswer {
  uint32_t ulAtMs;
  int32_t lAnswer;
};

// Guards all the mutable state below. It is not recursive: a function holding it must not call
// another that takes it, which is why events are copied out under the lock and delivered after it
// is released.
std::mutex g_xInputLock;
std::deque<PLT_stKeyRecord> g_dqKeyRecords;
size_t g_ulKeyCapacity = C_ulMinKeyBuffer;
bool g_bAcquired = true;
// 0x80 for a key that is down, 0 for one that is up. It follows the events even while the keyboard
// is released or the record queue is full.
uint8_t g_a_ucDeviceState[PLT_C_ulKeyboardStateSize];
// Keys pressed since the state was last read: a tap between two reads still reads down once.
bool g_a_bPressUnread[PLT_C_ulKeyboardStateSize];
// Advances only for records really queued, so a dropped key leaves no gap in the numbers.
uint32_t g_ulKeySequence;
bool g_bLeftAlt, g_bRightAlt;

std::vector<stScriptEvent> g_a_stScript;
size_t g_ulNextScriptEvent;
std::vector<stBoxAnswer> g_a_stBoxAnswers;
size_t g_ulNextBoxAnswer;
// The clock time at which the script's time 0 falls. A wait that ends moves it later, which shifts
// the remaining events and box answers together.
uint32_t g_ulScriptOrigin;
bool g_bScriptLoaded;

// The driver channel's keys, each due at its time (absolute milliseconds), in order.
struct stDriverKey {
  uint32_t ulDueMs;
  uint8_t ucScanCode;
  bool bDown;
};
// Only the front is tested for being due, so keys must be queued in the order of their times; an
// early key behind a later one would be held back.
std::deque<stDriverKey> g_dqDriverKeys;

int g_iMouseX, g_iMouseY;
bool g_bMouseKnown;

// Virtual-key code of a scan code, for the system-key messages.
uint32_t fn_ulVirtualKeyOf(uint8_t ucScan) {
  // Each row is indexed by the scan code less the row's first code: 0x1E gives 'A', 0x20 gives
  // 'D'.
  static const char a_cRow1[] = "QWERTYUIOP"; // 0x10..0x19
  static const char a_cRow2[] = "ASDFGHJKL";  // 0x1E..0x26
  static const char a_cRow3[] = "ZXCVBNM";    // 0x2C..0x32
  switch (ucScan) {
  case DIK_TAB: return VK_TAB;
  case DIK_RETURN:
  case DIK_NUMPADENTER: return VK_RETURN;
  case DIK_ESCAPE: return VK_ESCAPE;
  case DIK_LMENU:
  case DIK_RMENU: return VK_MENU;
  case DIK_SPACE: return 0x20;
  case DIK_F11: return 0x7A;
  case DIK_F12: return VK_F12;
  default: break;
  }
  // F1 to F10 are consecutive in both numberings; F11 and F12 have scan codes outside this run and
  // are handled in the switch.
  if (ucScan >= DIK_F1 && ucScan <= DIK_F10) return VK_F1 + (ucScan - DIK_F1);
  // The scan codes run 1 to 9 and then 0, so the 0 key needs its own case: DIK_5 gives '1' + 4,
  // that is '5'.
  if (ucScan >= DIK_1 && ucScan <= DIK_0) return ucScan == DIK_0 ? '0' : '1' + (ucScan - DIK_1);
  if (ucScan >= 0x10 && ucScan <= 0x19) return static_cast<uint32_t>(a_cRow1[ucScan - 0x10]);
  if (ucScan >= 0x1E && ucScan <= 0x26) return static_cast<uint32_t>(a_cRow2[ucScan - 0x1E]);
  if (ucScan >= 0x2C && ucScan <= 0x32) return static_cast<uint32_t>(a_cRow3[ucScan - 0x2C]);
  return 0;
}

// The signed difference survives the wrap of the 32-bit clock: due at 0xFFFFFFF0 and now 0x10
// gives 32, so due. It holds while the two times are less than 2^31 ms apart.
bool fn_bDue(uint32_t ulAtMs, uint32_t ulNowMs) { return static_cast<int32_t>(ulNowMs - ulAtMs) >= 0; }

// Accepts a word only when all of it is a number within the limits; "12ab" fails. Base 0 takes
// decimal, 0x hexadecimal and, after a leading 0, octal: "010" is 8. On failure *p_lOut is
// untouched.
bool fn_bParseNumber(const char *szText, long lMin, long lMax, long *p_lOut) {
  if (!szText) return false;
  char *p_cEnd = nullptr;
  // strtol sets errno on overflow but does not clear it, so an older error would otherwise refuse
  // a good number.
  errno = 0;
  long lValue = std::strtol(szText, &p_cEnd, 0);
  if (errno || p_cEnd == szText || *p_cEnd != '\0' || lValue < lMin || lValue > lMax) return false;
  *p_lOut = lValue;
  return true;
}

// One line into an event or a box answer; false when malformed. Blank lines give true
// with nothing added.
bool fn_bParseScriptLine(char *szLine, std::vector<stScriptEvent> &a_stEvents, std::vector<stBoxAnswer> &a_stAnswers) {
  // The cut applies anywhere in the line, so a path in a wait or drive line can hold neither '#'
  // nor blanks.
  if (char *p_cHash = std::strchr(szLine, '#')) *p_cHash = '\0';
  const char *a_szWord[8] = {};
  int iWords = 0;
  // strtok writes terminators into szLine and the words point into it; the caller must keep its
  // own copy if it wants to show the line.
  for (char *p_cTok = std::strtok(szLine, " \t\r\n"); p_cTok; p_cTok = std::strtok(nullptr, " \t\r\n")) {
    if (iWords == 8) return false;
    a_szWord[iWords++] = p_cTok;
  }
  if (iWords == 0) return true;
  long lAt = 0;
  // The upper limit keeps a script time within the half range that fn_bDue can compare.
  if (iWords < 2 || !fn_bParseNumber(a_szWord[0], 0, 0x7FFFFFFF, &lAt)) return false;
  stScriptEvent stEv{};
  stEv.ulAtMs = static_cast<uint32_t>(lAt);
  const std::string sKind = a_szWord[1];
  if (sKind == "key") {
    long lScan = 0;
    if (iWords != 4 || !fn_bParseNumber(a_szWord[3], 1, 255, &lScan)) return false;
    const std::string sDir = a_szWord[2];
    if (sDir != "down" && sDir != "up") return false;
    stEv.eKind = E_KEY;
    stEv.bDown = sDir == "down";
    stEv.ucScanCode = static_cast<uint8_t>(lScan);
  } else if (sKind == "mouse") {
    long lX = 0, lY = 0;
    // Each coordinate must fit one 16-bit half of the mouse message's lParam without setting its
    // sign bit.
    if (iWords != 5 || !fn_bParseNumber(a_szWord[2], 0, 32767, &lX) || !fn_bParseNumber(a_szWord[3], 0, 32767, &lY))
      return false;
    const std::string sAct = a_szWord[4];
    if (sAct == "move") stEv.eMouse = E_MOVE;
    else if (sAct == "ldown") stEv.eMouse = E_LDOWN;
    else if (sAct == "lup") stEv.eMouse = E_LUP;
    else if (sAct == "rdown") stEv.eMouse = E_RDOWN;
    else if (sAct == "rup") stEv.eMouse = E_RUP;
    else return false;
    stEv.eKind = E_MOUSE;
    stEv.iX = static_cast<int>(lX);
    stEv.iY = static_cast<int>(lY);
  } else if (sKind == "focus") {
    if (iWords != 3) return false;
    const std::string sDir = a_szWord[2];
    if (sDir != "in" && sDir != "out") return false;
    stEv.eKind = E_FOCUS;
    stEv.bDown = sDir == "in";
  } else if (sKind == "wait") {
    if (iWords != 3) return false;
    stEv.eKind = E_WAIT;
    stEv.sPath = a_szWord[2];
  } else if (sKind == "drive") {
    if (iWords != 3) return false;
    stEv.eKind = E_DRIVE;
    stEv.sPath = a_szWord[2];
  } else if (sKind == "close") {
    if (iWords != 2) return false;
    stEv.eKind = E_CLOSE;
  } else if (sKind == "box") {
    if (iWords != 3) return false;
    const std::string sAns = a_szWord[2];
    int32_t lAnswer;
    if (sAns == "ok") lAnswer = IDOK;
    else if (sAns == "cancel") lAnswer = IDCANCEL;
    else if (sAns == "retry") lAnswer = IDRETRY;
    else if (sAns == "yes") lAnswer = IDYES;
    else if (sAns == "no") lAnswer = IDNO;
    else return false;
    // Answers stay in file order; unlike the events they are not sorted by time.
    a_stAnswers.push_back({stEv.ulAtMs, lAnswer});
    return true;
  } else if (sKind == "joy") {
    // Accepted without looking at the arguments and without adding an event, so a script holding
    // such lines still loads.
    return true;
  } else {
    return false;
  }
  if (a_stEvents.size() >= C_ulMaxScriptEvents) return false;
  a_stEvents.push_back(stEv);
  return true;
}

// Call without g_xInputLock: the key and mouse branches take it themselves.
void fn_vDeliver(const stScriptEvent &stEv) {
  switch (stEv.eKind) {
  case E_KEY: PLT_fn_vQueueKeyEvent(stEv.ucScanCode, stEv.bDown); break;
  case E_FOCUS: PLT_fn_vQueueFocusChange(stEv.bDown); break;
  case E_CLOSE: PLT_fn_bQueueWindowMessage(WM_CLOSE, 0, 0); break;
  // Waits are used up in PLT_fn_bDeliverDueScriptEvent and do not reach this point; the case
  // completes the switch.
  case E_WAIT: break;
  case E_DRIVE: PLT_fn_vRequestDriver(stEv.sPath.c_str()); break;
  case E_MOUSE: {
    PLT_fn_vSetMousePosition(stEv.iX, stEv.iY);
    static const uint32_t a_ulMsg[] = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP};
    // y goes in the high half and x in the low one: x 320, y 200 gives 0x00C80140.
    const intptr_t lParam =
        static_cast<intptr_t>((static_cast<uint32_t>(stEv.iY) << 16) | (static_cast<uint32_t>(stEv.iX) & 0xFFFF));
    PLT_fn_bQueueWindowMessage(a_ulMsg[stEv.eMouse], 0, lParam);
    break;
  }
  }
}

} // namespace

// Moves out the oldest records first, up to ulMax; a record read here is gone for the next reader.
size_t PLT_fn_ulReadKeyRecords(PLT_stKeyRecord *a_stOut, size_t ulMax) {
  std::lock_guard<std::mutex> xLock(g_xInputLock);
  size_t ulCount = 0;
  while (ulCount < ulMax && !g_dqKeyRecords.empty()) {
    a_stOut[ulCount++] = g_dqKeyRecords.front();
    g_dqKeyRecords.pop_front();
  }
  return ulCount;
}

void PLT_fn_vSetKeyBufferSize(size_t ulRecords) {
  std::lock_guard<std::mutex> xLock(g_xInputLock);
  // Records already queued stay even when the new size is smaller; new ones are refused until the
  // queue has shrunk below it.
  g_ulKeyCapacity = std::max(ulRecords, C_ulMinKeyBuffer);
}

void PLT_fn_vAcquireKeyboard(bool bAcquire) {
  std::lock_guard<std::mutex> xLock(g_xInputLock);
  g_bAcquired = bAcquire;
  // Only the buffered records are dropped; the key states and the Alt flags go on being tracked.
  if (!bAcquire) g_dqKeyRecords.clear();
}

bool PLT_fn_bKeyboardAcquired() {
  std::lock_guard<std::mutex> xLock(g_xInputLock);
  return g_bAcquired;
}

// Updates the records, the key state and the Alt flags under the lock, then posts a system-key
// message if one is called for. Script keys and driver keys both come through here.
void PLT_fn_vQueueKeyEvent(uint8_t ucScanCode, bool bDown) {
  bool bSysKey = false;
  bool bAltContext = false;
  {
    std::lock_guard<std::mutex> xLock(g_xInputLock);
    // When the queue is full the newest record is lost, not the oldest; the state table below is
    // still updated.
    if (g_bAcquired && g_dqKeyRecords.size() < g_ulKeyCapacity) {
      PLT_stKeyRecord stRec{};
      stRec.ulOffset = ucScanCode;
      stRec.ulData = bDown ? 0x80u : 0u;
      stRec.ulTimeStamp = PLT_fn_ulGetMilliseconds();
      stRec.ulSequence = ++g_ulKeySequence;
      g_dqKeyRecords.push_back(stRec);
    }
    g_a_ucDeviceState[ucScanCode] = bDown ? 0x80 : 0;
    if (bDown) g_a_bPressUnread[ucScanCode] = true;
    const bool bIsAlt = ucScanCode == DIK_LMENU || ucScanCode == DIK_RMENU;
    // Read before this key changes the flags, so it tells whether an Alt was held already.
    bAltContext = g_bLeftAlt || g_bRightAlt;
    // The Alt key itself is a system key; others are while an Alt is held; F10 always.
    bSysKey = bIsAlt || bAltContext || ucScanCode == DIK_F10;
    if (ucScanCode == DIK_LMENU) g_bLeftAlt = bDown;
    if (ucScanCode == DIK_RMENU) g_bRightAlt = bDown;
    // The flag read above is still false for a first Alt press, which has to carry the Alt bit
    // too.
    if (bIsAlt) bAltContext = bDown || bAltContext;
  }
  if (bSysKey) {
    // Scan code in bits 16 to 22, extended key in bit 24, Alt in bit 29, repeat count 1. Right Alt
    // pressed (0xB8) gives 0x21380001.
    const intptr_t lParam =
        static_cast<intptr_t>((static_cast<uint32_t>(ucScanCode & 0x7F) << 16) |
                              ((ucScanCode & 0x80u) ? (1u << 24) : 0u) | (bAltContext ? (1u << 29) : 0u) | 1u);
    PLT_fn_bQueueWindowMessage(bDown ? WM_SYSKEYDOWN : WM_SYSKEYUP, fn_ulVirtualKeyOf(ucScanCode), lParam);
  }
}

// Reading has a side effect: it uses up the unread presses. While the keyboard is released it
// gives false, leaving the buffer and the unread presses alone.
bool PLT_fn_bGetKeyboardState(uint8_t *a_ucState) {
  std::lock_guard<std::mutex> xLock(g_xInputLock);
  if (!g_bAcquired) return false;
  std::memcpy(a_ucState, g_a_ucDeviceState, sizeof g_a_ucDeviceState);
  for (size_t i = 0; i < PLT_C_ulKeyboardStateSize; ++i) {
    // A key pressed and released since the last read has state 0 but reads 0x80 here once, then 0
    // at the next read.
    if (g_a_bPressUnread[i]) a_ucState[i] = 0x80;
    g_a_bPressUnread[i] = false;
  }
  return true;
}

bool PLT_fn_bKeyRecordsWaiting() {
  std::lock_guard<std::mutex> xLock(g_xInputLock);
  return !g_dqKeyRecords.empty();
}

// The loaded script, its position and the table of key states are not touched.
void PLT_fn_vResetInput() {
  std::lock_guard<std::mutex> xLock(g_xInputLock);
  g_dqKeyRecords.clear();
  g_dqDriverKeys.clear();
  for (bool &b : g_a_bPressUnread) b = false;
  g_bAcquired = true;
  g_bLeftAlt = g_bRightAlt = false;
  g_bMouseKnown = false;
}

// Parses into local lists and installs them only when every line was good, so a failed load leaves
// the earlier script running.
bool PLT_fn_bLoadInputScript(const char *szPath) {
  FILE *p_xFile = szPath ? std::fopen(szPath, "r") : nullptr;
  if (!p_xFile) {
    std::fprintf(stderr, "input script %s: cannot be read\n", szPath ? szPath : "(none)");
    return false;
  }
  std::vector<stScriptEvent> a_stEvents;
  std::vector<stBoxAnswer> a_stAnswers;
  char szLine[C_ulMaxScriptLine];
  unsigned long ulLine = 0;
  bool bOk = true;
  while (std::fgets(szLine, sizeof szLine, p_xFile)) {
    ++ulLine;
    const size_t ulLen = std::strlen(szLine);
    // A last line without a newline is whole if the end of the file was met. The length test also
    // keeps a line starting with a zero byte from indexing before the buffer.
    const bool bWhole = ulLen > 0 && (szLine[ulLen - 1] == '\n' || std::feof(p_xFile));
    char szCopy[C_ulMaxScriptLine];
    // Taken before the parse, which cuts szLine up, so that the error can show the line as
    // written.
    std::memcpy(szCopy, szLine, ulLen + 1);
    if (!bWhole || !fn_bParseScriptLine(szLine, a_stEvents, a_stAnswers)) {
      szCopy[std::strcspn(szCopy, "\r\n")] = '\0';
      std::fprintf(stderr, "input script %s:%lu: cannot be read: %s\n", szPath, ulLine, szCopy);
      bOk = false;
      break;
    }
  }
  // Mend: a folder (or a failing read) is a script that cannot be read, not an empty one.
  if (bOk && std::ferror(p_xFile)) {
    std::fprintf(stderr, "input script %s: cannot be read\n", szPath);
    bOk = false;
  }
  std::fclose(p_xFile);
  if (!bOk) return false;
  // Stable, so events of the same millisecond keep their file order, such as a key's down before
  // its up.
  std::stable_sort(a_stEvents.begin(), a_stEvents.end(),
                   [](const stScriptEvent &a, const stScriptEvent &b) { return a.ulAtMs < b.ulAtMs; });
  std::lock_guard<std::mutex> xLock(g_xInputLock);
  g_a_stScript = std::move(a_stEvents);
  g_a_stBoxAnswers = std::move(a_stAnswers);
  g_ulNextScriptEvent = 0;
  g_ulNextBoxAnswer = 0;
  g_ulScriptOrigin = PLT_fn_ulGetMilliseconds();
  g_bScriptLoaded = true;
  // Runs with g_xInputLock held, so it must not call back into a function here that takes the
  // lock.
  PLT_fn_vRestartFrameWatch();
  return true;
}

void PLT_fn_vUnloadInputScript() {
  std::lock_guard<std::mutex> xLock(g_xInputLock);
  g_a_stScript.clear();
  // Driver keys not yet delivered are dropped along with the script.
  g_dqDriverKeys.clear();
  g_a_stBoxAnswers.clear();
  g_ulNextScriptEvent = g_ulNextBoxAnswer = 0;
  g_bScriptLoaded = false;
}

bool PLT_fn_bScriptLoaded() {
  std::lock_guard<std::mutex> xLock(g_xInputLock);
  return g_bScriptLoaded;
}

void PLT_fn_vQueueDriverKey(uint8_t ucScanCode, bool bDown, uint32_t ulDueMs) {
  std::lock_guard<std::mutex> xLock(g_xInputLock);
  g_dqDriverKeys.push_back({ulDueMs, ucScanCode, bDown});
}

// Handles at most one event and returns true if it did, so a caller wanting everything due calls
// until false.
bool PLT_fn_bDeliverDueScriptEvent(uint32_t ulNowMs) {
  stScriptEvent stEv;
  {
    std::lock_guard<std::mutex> xLock(g_xInputLock);
    // The driver's keys first: they are due 1 ms after the exchange that gave them.
    if (!g_dqDriverKeys.empty() && fn_bDue(g_dqDriverKeys.front().ulDueMs, ulNowMs)) {
      const stDriverKey stKey = g_dqDriverKeys.front();
      g_dqDriverKeys.pop_front();
      stEv = stScriptEvent{};
      stEv.eKind = E_KEY;
      stEv.ucScanCode = stKey.ucScanCode;
      stEv.bDown = stKey.bDown;
    } else {
      if (g_ulNextScriptEvent >= g_a_stScript.size()) return false;
      const stScriptEvent &stNext = g_a_stScript[g_ulNextScriptEvent];
      if (!fn_bDue(g_ulScriptOrigin + stNext.ulAtMs, ulNowMs)) return false;
      if (stNext.eKind == E_WAIT) {
        // Until the file exists the wait stays next and holds back every later script event;
        // driver keys, tested first, still pass.
        if (access(stNext.sPath.c_str(), F_OK) != 0) return false;
        // The later events keep their distances from the moment the file appeared.
        g_ulScriptOrigin += ulNowMs - (g_ulScriptOrigin + stNext.ulAtMs);
        // With origin 1000, a wait at 500 and the file found at 4000, the origin becomes 3500, and
        // an event at 700 comes at 4200.
        ++g_ulNextScriptEvent;
        return true;
      }
      // Copied because another load may replace the list once the lock is released.
      stEv = stNext;
      ++g_ulNextScriptEvent;
    }
  }
  fn_vDeliver(stEv);
  return true;
}

// Gives an absolute clock time, which may already have passed; false when no event is left or a
// due wait is still next.
bool PLT_fn_bNextScriptEventTime(uint32_t *p_ulNextMs) {
  std::lock_guard<std::mutex> xLock(g_xInputLock);
  if (!g_dqDriverKeys.empty()) {
    *p_ulNextMs = g_dqDriverKeys.front().ulDueMs;
    return true;
  }
  if (g_ulNextScriptEvent >= g_a_stScript.size()) return false;
  const stScriptEvent &stNext = g_a_stScript[g_ulNextScriptEvent];
  // A wait that is due has no time: the clock is not moved on to it.
  if (stNext.eKind == E_WAIT && fn_bDue(g_ulScriptOrigin + stNext.ulAtMs, PLT_fn_ulGetMilliseconds())) return false;
  *p_ulNextMs = g_ulScriptOrigin + stNext.ulAtMs;
  return true;
}

bool PLT_fn_bScriptedInputPending() {
  // Asked before the lock is taken here, since that function takes it itself.
  if (PLT_fn_bKeyRecordsWaiting()) return true;
  std::lock_guard<std::mutex> xLock(g_xInputLock);
  // An unfinished wait counts as pending; unused box answers do not.
  return g_ulNextScriptEvent < g_a_stScript.size() || !g_dqDriverKeys.empty();
}

// Hands out the next answer in file order even if its time has not come; the caller gets that time
// as an absolute one. With none left, the outputs are untouched.
bool PLT_fn_bTakeScriptBoxAnswer(int32_t *p_lAnswer, uint32_t *p_ulAtMs) {
  std::lock_guard<std::mutex> xLock(g_xInputLock);
  if (g_ulNextBoxAnswer >= g_a_stBoxAnswers.size()) return false;
  *p_lAnswer = g_a_stBoxAnswers[g_ulNextBoxAnswer].lAnswer;
  *p_ulAtMs = g_ulScriptOrigin + g_a_stBoxAnswers[g_ulNextBoxAnswer].ulAtMs;
  ++g_ulNextBoxAnswer;
  return true;
}

void PLT_fn_vSetMousePosition(int iX, int iY) {
  std::lock_guard<std::mutex> xLock(g_xInputLock);
  g_iMouseX = iX;
  g_iMouseY = iY;
  g_bMouseKnown = true;
}

bool PLT_fn_bGetMousePosition(int *p_iX, int *p_iY) {
  std::lock_guard<std::mutex> xLock(g_xInputLock);
  // No position has been set since the start or the last reset; the outputs are left alone.
  if (!g_bMouseKnown) return false;
  *p_iX = g_iMouseX;
  *p_iY = g_iMouseY;
  return true;
}
