// Joysticks over SDL's joystick interface, or from a script in headless runs.
#include "platform/plat_joystick.h"

#include "platform/plat_sdl_lib.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/plat_clock.h"

namespace {

// The functions outside this namespace that read or change the state below take this mutex once
// and then call helpers that expect it held. It is not recursive, so a helper that called one of
// those functions back would deadlock.
std::mutex g_xJoyMutex;
// While this is false, fn_eBackend asks PLT_fn_eGetBackend at each call, so the choice follows the
// window layer. PLT_fn_vCloseJoysticks does not clear it.
bool g_bBackendForced = false;
PLT_eBackend g_eForcedBackend = PLT_eBackendHeadless;

PLT_eBackend fn_eBackend() { return g_bBackendForced ? g_eForcedBackend : PLT_fn_eGetBackend(); }

// ---- sdl ----

bool g_bSdlReady = false;
const PLT_stSdlLibrary *g_p_stSdl; // set once the library is loaded
// Handles by device index, null while not open. This layer owns them: fn_p_xSdlDevice closes stale
// ones and PLT_fn_vCloseJoysticks closes the rest.
SDL_Joystick *g_a_p_xSdlJoystick[PLT_C_uiNbJoysticks] = {};

// Success is remembered until PLT_fn_vCloseJoysticks; a failure is not, so the next query tries
// the whole start again.
bool fn_bSdlInit() {
  if (g_bSdlReady) return true;
  g_p_stSdl = PLT_fn_p_stSdlLibrary();
  if (!g_p_stSdl) return false;
  // The game reads the sticks itself; they must answer whatever window has the focus.
  g_p_stSdl->SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (g_p_stSdl->SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
  // Polled, not evented: no queue fills up when nobody pumps events.
  g_p_stSdl->SDL_JoystickEventState(SDL_IGNORE);
  g_bSdlReady = true;
  return true;
}

// The open handle of device uiDevice, reopened when another device took its index.
SDL_Joystick *fn_p_xSdlDevice(unsigned uiDevice) {
  if (!fn_bSdlInit()) return nullptr;
  // With joystick events off, SDL does not refresh the sticks by itself, so this call has to come
  // before the count and the state are read.
  g_p_stSdl->SDL_JoystickUpdate();
  SDL_Joystick *&p_xJoy = g_a_p_xSdlJoystick[uiDevice];
  int iCount = g_p_stSdl->SDL_NumJoysticks();
  // Emptying the slot lets a stick that comes back later at this index be opened afresh.
  if (static_cast<int>(uiDevice) >= iCount) {
    if (p_xJoy != nullptr) g_p_stSdl->SDL_JoystickClose(p_xJoy);
    p_xJoy = nullptr;
    return nullptr;
  }
  SDL_JoystickID lId = g_p_stSdl->SDL_JoystickGetDeviceInstanceID(static_cast<int>(uiDevice));
  // An index can pass to another stick, while an instance id stays with one connection. With
  // sticks at 0 and 1, unplugging the first moves the second to index 0; its id differs from that
  // of the handle in slot 0, so that handle is closed and the right stick opened.
  if (p_xJoy != nullptr &&
      (!g_p_stSdl->SDL_JoystickGetAttached(p_xJoy) || g_p_stSdl->SDL_JoystickInstanceID(p_xJoy) != lId)) {
    g_p_stSdl->SDL_JoystickClose(p_xJoy);
    p_xJoy = nullptr;
  }
  if (p_xJoy == nullptr) p_xJoy = g_p_stSdl->SDL_JoystickOpen(static_cast<int>(uiDevice));
  return p_xJoy;
}

// SDL axes are -32768..32767; the game expects 0..65535.
uint32_t fn_ulSdlAxis(SDL_Joystick *p_xJoy, int iAxis) {
  // An axis the device lacks reads as centred, the same value a scripted device starts with.
  if (iAxis >= g_p_stSdl->SDL_JoystickNumAxes(p_xJoy)) return 32767;
  // Shifts the signed range up by half: -32768 gives 0, 0 gives 32768 and 32767 gives 65535.
  return static_cast<uint32_t>(static_cast<int32_t>(g_p_stSdl->SDL_JoystickGetAxis(p_xJoy, iAxis)) + 32768);
}

bool fn_bSdlPos(unsigned uiDevice, PLT_stJoystickPos *p_stPos) {
  SDL_Joystick *p_xJoy = fn_p_xSdlDevice(uiDevice);
  if (p_xJoy == nullptr) return false;
  p_stPos->ulX = fn_ulSdlAxis(p_xJoy, 0);
  p_stPos->ulY = fn_ulSdlAxis(p_xJoy, 1);
  p_stPos->ulButtons = 0;
  int iButtons = g_p_stSdl->SDL_JoystickNumButtons(p_xJoy);
  // The bit word ends at 32 buttons, and shifting 1u by 32 or more would be undefined. Further
  // buttons still count in the caps.
  for (int i = 0; i < iButtons && i < static_cast<int>(PLT_C_uiNbJoystickButtonBits); ++i)
    if (g_p_stSdl->SDL_JoystickGetButton(p_xJoy, i) != 0) p_stPos->ulButtons |= 1u << i;
  return true;
}

bool fn_bSdlCaps(unsigned uiDevice, PLT_stJoystickCaps *p_stCaps) {
  SDL_Joystick *p_xJoy = fn_p_xSdlDevice(uiDevice);
  if (p_xJoy == nullptr) return false;
  p_stCaps->uwManufacturerId = g_p_stSdl->SDL_JoystickGetVendor(p_xJoy);
  p_stCaps->uwProductId = g_p_stSdl->SDL_JoystickGetProduct(p_xJoy);
  const char *szName = g_p_stSdl->SDL_JoystickName(p_xJoy);
  // Cuts the name to the field, terminator included. A null name becomes an empty text because
  // "%s" must not be given null.
  std::snprintf(p_stCaps->szName, sizeof(p_stCaps->szName), "%s", szName != nullptr ? szName : "");
  p_stCaps->ulXMin = 0;
  p_stCaps->ulXMax = 65535;
  p_stCaps->ulYMin = 0;
  p_stCaps->ulYMax = 65535;
  int iButtons = g_p_stSdl->SDL_JoystickNumButtons(p_xJoy);
  // SDL reports a failure as a negative count, which would turn into a huge number when cast to
  // unsigned.
  p_stCaps->ulNbButtons = iButtons > 0 ? static_cast<uint32_t>(iButtons) : 0;
  return true;
}

// ---- headless script ----

enum eJoyEvent { eJoyConnect, eJoyDisconnect, eJoyAxis, eJoyButton };

struct stJoyEvent {
  uint32_t ulTime;
  unsigned uiDevice;
  eJoyEvent eKind;
  // Meaning depends on eKind: button count, vendor and product for a connect; x and y for an axis;
  // button index and 1 (down) or 0 (up) for a button. A disconnect uses none.
  uint32_t a_ulArg[3];
  std::string szName;
};

struct stScriptDevice {
  bool bPresent;
  PLT_stJoystickCaps stCaps;
  PLT_stJoystickPos stPos;
};

std::vector<stJoyEvent> g_a_stScript;
// Index of the first event not yet applied. It only moves forward until a load or a close sets it
// back to 0.
size_t g_ulNextEvent = 0;
uint32_t g_ulScriptStart = 0;
bool g_bScriptLoaded = false;
// Limits the environment's script to one attempt, so a file that fails to load is not reopened and
// reported again at each query. PLT_fn_vCloseJoysticks allows a new attempt.
bool g_bEnvTried = false;
stScriptDevice g_a_stScriptDevice[PLT_C_uiNbJoysticks];

// Takes the whole word or nothing. Base 0 accepts decimal, 0x hexadecimal and leading-zero octal,
// so "010" is 8. The minus sign is refused explicitly because strtoul would wrap "-1" to a large
// value instead of failing.
bool fn_bParseUnsigned(const char *szText, uint32_t ulMax, uint32_t *p_ulOut) {
  if (szText == nullptr || *szText == 0) return false;
  char *szEnd = nullptr;
  unsigned long ulValue = std::strtoul(szText, &szEnd, 0);
  if (*szEnd != 0 || szText[0] == '-' || ulValue > ulMax) return false;
  *p_ulOut = static_cast<uint32_t>(ulValue);
  return true;
}

// Parses one line; true with *p_bJoy false for lines that are not joystick events.
bool fn_bParseLine(char *szLine, bool *p_bJoy, stJoyEvent *p_stEvent) {
  *p_bJoy = false;
  if (char *szHash = std::strchr(szLine, '#')) *szHash = 0;
  const char *a_szWord[8] = {};
  int iWords = 0;
  char *szSave = nullptr;
  // Splits szLine in place and keeps eight words at most, ignoring the rest. The name of a connect
  // line is the eighth, so it is a single word.
  for (char *szWord = strtok_r(szLine, " \t\r\n", &szSave); szWord != nullptr && iWords < 8;
       szWord = strtok_r(nullptr, " \t\r\n", &szSave))
    a_szWord[iWords++] = szWord;
  // Anything without "joy" as its second word passes unchecked, which lets one script file carry
  // other kinds of events too.
  if (iWords < 2 || std::strcmp(a_szWord[1], "joy") != 0) return true;
  *p_bJoy = true;
  uint32_t ulDevice = 0;
  if (iWords < 4 || !fn_bParseUnsigned(a_szWord[0], 0xFFFFFFFFu, &p_stEvent->ulTime) ||
      !fn_bParseUnsigned(a_szWord[2], PLT_C_uiNbJoysticks - 1, &ulDevice))
    return false;
  p_stEvent->uiDevice = ulDevice;
  const char *szKind = a_szWord[3];
  if (std::strcmp(szKind, "connect") == 0) {
    p_stEvent->eKind = eJoyConnect;
    if (iWords < 7 || !fn_bParseUnsigned(a_szWord[4], 0xFFFF, &p_stEvent->a_ulArg[0]) ||
        !fn_bParseUnsigned(a_szWord[5], 0xFFFF, &p_stEvent->a_ulArg[1]) ||
        !fn_bParseUnsigned(a_szWord[6], 0xFFFF, &p_stEvent->a_ulArg[2]))
      return false;
    p_stEvent->szName = iWords > 7 ? a_szWord[7] : "";
    return true;
  }
  if (std::strcmp(szKind, "disconnect") == 0) {
    p_stEvent->eKind = eJoyDisconnect;
    return iWords == 4;
  }
  if (std::strcmp(szKind, "axis") == 0) {
    p_stEvent->eKind = eJoyAxis;
    return iWords == 6 && fn_bParseUnsigned(a_szWord[4], 65535, &p_stEvent->a_ulArg[0]) &&
           fn_bParseUnsigned(a_szWord[5], 65535, &p_stEvent->a_ulArg[1]);
  }
  if (std::strcmp(szKind, "button") == 0) {
    p_stEvent->eKind = eJoyButton;
    if (iWords != 6 || !fn_bParseUnsigned(a_szWord[4], PLT_C_uiNbJoystickButtonBits - 1, &p_stEvent->a_ulArg[0]))
      return false;
    if (std::strcmp(a_szWord[5], "down") == 0) p_stEvent->a_ulArg[1] = 1;
    else if (std::strcmp(a_szWord[5], "up") == 0) p_stEvent->a_ulArg[1] = 0;
    else return false;
    return true;
  }
  return false;
}

// Call with g_xJoyMutex held. Events gather in a local list that replaces the current script only
// after the whole file has passed, so a failed load leaves the earlier script and its devices
// running.
bool fn_bLoadScriptLocked(const char *szPath) {
  FILE *p_xFile = std::fopen(szPath, "r");
  if (p_xFile == nullptr) {
    std::fprintf(stderr, "joystick script %s: cannot be read\n", szPath);
    return false;
  }
  std::vector<stJoyEvent> a_stEvents;
  char szLine[512];
  bool bOk = true;
  while (std::fgets(szLine, sizeof(szLine), p_xFile) != nullptr) {
    char szCopy[512];
    // fn_bParseLine writes terminators into szLine, so the error message needs its own copy of the
    // line.
    std::snprintf(szCopy, sizeof(szCopy), "%s", szLine);
    bool bJoy = false;
    stJoyEvent stEvent{};
    if (!fn_bParseLine(szLine, &bJoy, &stEvent)) {
      std::fprintf(stderr, "joystick script %s: bad line: %s", szPath, szCopy);
      bOk = false;
      break;
    }
    if (bJoy) a_stEvents.push_back(stEvent);
  }
  // Mend: a folder (or a failing read) is a script that cannot be read, not an empty one.
  if (bOk && std::ferror(p_xFile)) {
    std::fprintf(stderr, "joystick script %s: cannot be read\n", szPath);
    bOk = false;
  }
  std::fclose(p_xFile);
  if (!bOk) return false;
  // Events apply in time order; equal times keep the file's order.
  std::stable_sort(a_stEvents.begin(), a_stEvents.end(),
                   [](const stJoyEvent &a, const stJoyEvent &b) { return a.ulTime < b.ulTime; });
  g_a_stScript = std::move(a_stEvents);
  g_ulNextEvent = 0;
  g_ulScriptStart = PLT_fn_ulGetMilliseconds();
  g_bScriptLoaded = true;
  // Both devices start absent, and queries fail until a connect event is applied.
  for (stScriptDevice &stDevice : g_a_stScriptDevice) stDevice = stScriptDevice{};
  return true;
}

// Call with g_xJoyMutex held. No timer runs: each query first catches up on the events that have
// come due. A button going down at 100 ms and up at 150 ms is therefore not seen by queries at 90
// and 200 ms.
void fn_vApplyScriptLocked() {
  if (!g_bScriptLoaded && !g_bEnvTried) {
    g_bEnvTried = true;
    if (const char *szPath = std::getenv("ZARN_JOY_SCRIPT")) fn_bLoadScriptLocked(szPath);
  }
  if (!g_bScriptLoaded) return;
  // Unsigned subtraction stays right when the millisecond clock wraps: a start of 0xFFFFFFF0 and a
  // clock of 0x10 give 32 ms.
  uint32_t ulNow = PLT_fn_ulGetMilliseconds() - g_ulScriptStart;
  while (g_ulNextEvent < g_a_stScript.size() && g_a_stScript[g_ulNextEvent].ulTime <= ulNow) {
    const stJoyEvent &stEvent = g_a_stScript[g_ulNextEvent++];
    stScriptDevice &stDevice = g_a_stScriptDevice[stEvent.uiDevice];
    switch (stEvent.eKind) {
    case eJoyConnect:
      stDevice.bPresent = true;
      // Clearing first sets both axis minimums to 0 and drops what an earlier connect left behind.
      stDevice.stCaps = PLT_stJoystickCaps{};
      stDevice.stCaps.ulNbButtons = stEvent.a_ulArg[0];
      stDevice.stCaps.uwManufacturerId = static_cast<uint16_t>(stEvent.a_ulArg[1]);
      stDevice.stCaps.uwProductId = static_cast<uint16_t>(stEvent.a_ulArg[2]);
      std::snprintf(stDevice.stCaps.szName, sizeof(stDevice.stCaps.szName), "%s", stEvent.szName.c_str());
      stDevice.stCaps.ulXMax = 65535;
      stDevice.stCaps.ulYMax = 65535;
      stDevice.stPos = PLT_stJoystickPos{32767, 32767, 0};
      break;
    case eJoyDisconnect: stDevice.bPresent = false; break;
    // Axis and button events also reach an absent device, but the next connect resets the
    // position, so they have no effect on what queries return.
    case eJoyAxis:
      stDevice.stPos.ulX = stEvent.a_ulArg[0];
      stDevice.stPos.ulY = stEvent.a_ulArg[1];
      break;
    case eJoyButton:
      // fn_bParseLine limits the index to 0..31, which keeps the shift defined.
      if (stEvent.a_ulArg[1] != 0) stDevice.stPos.ulButtons |= 1u << stEvent.a_ulArg[0];
      else stDevice.stPos.ulButtons &= ~(1u << stEvent.a_ulArg[0]);
      break;
    }
  }
}

} // namespace

bool PLT_fn_bGetJoystickPos(unsigned uiDevice, PLT_stJoystickPos *p_stPos) {
  // Comes first because uiDevice indexes the device arrays. Whenever the result is false, *p_stPos
  // is left untouched.
  if (uiDevice >= PLT_C_uiNbJoysticks || p_stPos == nullptr) return false;
  std::lock_guard<std::mutex> xLock(g_xJoyMutex);
  if (fn_eBackend() == PLT_eBackendSdl) return fn_bSdlPos(uiDevice, p_stPos);
  fn_vApplyScriptLocked();
  const stScriptDevice &stDevice = g_a_stScriptDevice[uiDevice];
  if (!stDevice.bPresent) return false;
  *p_stPos = stDevice.stPos;
  return true;
}

bool PLT_fn_bGetJoystickCaps(unsigned uiDevice, PLT_stJoystickCaps *p_stCaps) {
  if (uiDevice >= PLT_C_uiNbJoysticks || p_stCaps == nullptr) return false;
  std::lock_guard<std::mutex> xLock(g_xJoyMutex);
  if (fn_eBackend() == PLT_eBackendSdl) return fn_bSdlCaps(uiDevice, p_stCaps);
  fn_vApplyScriptLocked();
  const stScriptDevice &stDevice = g_a_stScriptDevice[uiDevice];
  if (!stDevice.bPresent) return false;
  *p_stCaps = stDevice.stCaps;
  return true;
}

// Takes effect at the next query. Open SDL handles and the loaded script are kept, so switching
// back finds them again.
void PLT_fn_vSetJoystickBackend(PLT_eBackend eBackend) {
  std::lock_guard<std::mutex> xLock(g_xJoyMutex);
  g_bBackendForced = true;
  g_eForcedBackend = eBackend;
}

void PLT_fn_vCloseJoysticks() {
  std::lock_guard<std::mutex> xLock(g_xJoyMutex);
  // A handle can be non-null only after fn_bSdlInit has set g_p_stSdl, so the pointer needs no
  // test here. The handles must be closed before the subsystem that owns them is shut down.
  for (SDL_Joystick *&p_xJoy : g_a_p_xSdlJoystick) {
    if (p_xJoy != nullptr) g_p_stSdl->SDL_JoystickClose(p_xJoy);
    p_xJoy = nullptr;
  }
  // Balances the one successful SDL_InitSubSystem; without that success there is nothing to give
  // back. A later query starts SDL again.
  if (g_bSdlReady) g_p_stSdl->SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  g_bSdlReady = false;
  g_a_stScript.clear();
  g_ulNextEvent = 0;
  g_bScriptLoaded = false;
  g_bEnvTried = false;
  for (stScriptDevice &stDevice : g_a_stScriptDevice) stDevice = stScriptDevice{};
}

bool PLT_fn_bLoadJoystickScript(const char *szPath) {
  if (szPath == nullptr) return false;
  std::lock_guard<std::mutex> xLock(g_xJoyMutex);
  return fn_bLoadScriptLocked(szPath);
}
