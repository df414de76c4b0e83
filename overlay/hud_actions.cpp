// Key-toggled overlay actions.
#include "overlay/hud_actions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/debugtools.h"
#include "core/error.h"
#include "core/input.h"
#include "core/settings.h"
#include "core/shell.h"
#include "core/shell_util.h"
#include "core/typedcodes.h"
#include "overlay/font.h"
#include "platform/plat_clock.h"
#include "platform/plat_path.h"
#include "race/race_pending.h"
#include "sim/damage_services.h"
#include "render/machines/pc/voodoo/glide_device.h"
#include "render/tex_names.h"

// Reads the numbered on-screen actions of a race from a scrambled text file, then switches them by
// key and draws them every frame. HAB_fn_vInitOverlayActions must run first, because it fills the
// kind table that the reader uses to resolve kind names and the load uses to find setup handlers.
// HAB_fn_vLoadOverlayActions then reads the records, turns positions into absolute pixels and
// binds fonts. HAB_fn_vUpdateOverlayActions runs per competitor: key groups change states and
// start fades, and actions with a nonzero state go to their kind's draw handler. All of them share
// global arrays indexed by action number.
stHabAction g_a_stHabActions[C_lNbActionColumns];
int32_t g_a_lActionKind[C_lNbActionColumns];
int32_t g_a_lActionX[C_lNbActionColumns], g_a_lActionY[C_lNbActionColumns];
uint8_t g_a_bActionPresent[C_lNbActionColumns];
uint8_t g_a_bActionPerPlayer[C_lNbActionColumns];
// Counts the calls of a shared action within a frame; 0 means the next call is the one that may
// draw.
int32_t g_a_lActionRound[C_lNbActionColumns];
const stFont *g_a_p_stActionFont[C_lNbActionColumns];
int32_t g_a_lActionFontSize[C_lNbActionColumns];
const char *g_a_szActionText[C_lNbActionColumns];
// Highest action number taken from the file. It is -1 when there is none, so that loops running up
// to it do nothing.
int32_t g_lHighestOverlayAction = -1;
// Zero hides the action, a positive value is the time left and runs down to zero, and a negative
// value stays until something changes it.
int32_t g_a_a_lActionState[C_lNbActionRows][C_lNbActionColumns];
stOverlayActionFade g_a_stOverlayActionFade[C_lNbActionRows][C_lNbActionColumns];
stActionKeyGroup g_a_a_stKeyGroups[C_lNbActionPlayers][C_lNbMaxKeyGroups];
int32_t g_a_lNbKeyGroups[C_lNbActionPlayers];
int32_t g_lNbActionPlayers = 1;
int32_t g_lCurrentOverlayAction = C_lNoOverlayAction;
int32_t g_lCurrentOverlayPlayer = 0;
int32_t g_lActionGraphicsMode = 0;
// 0 shows nothing, 1 images per second, 2 the frame length.
int32_t g_lFrameRateDisplay = 0;
int32_t g_lFrameRateInterval = 10;
int32_t g_bRasterGraph = 0;
int32_t g_bRastersRunning = 0;
int32_t g_lFrameRateCaptionX = 0, g_lFrameRateCaptionY = 0;
int32_t g_lCircuitAction = -1;

// Indexed by kind and empty until HAB_fn_vInitOverlayActions; before that no kind name can match.
stActionKindHandlers g_a_stActionKinds[C_lNbActionKinds];

namespace {

constexpr const char *C_szDefinitionFile = "Habilage.det";
constexpr const char *C_szVersionCaption = "Corvanta 2.0";
constexpr int32_t C_lVersionStateTime = 0x40000; // 4 s
// Must not be below C_lNbMaxOverlayActions, because fn_lPlaced recognises the end of a chain by a
// reference at or past that limit.
constexpr int32_t C_lNoReference = 32;
constexpr int32_t C_lLineSize = 256;

// Keys of each action for each player, before they are grouped.
uint8_t g_a_a_a_ucActionKeys[C_lNbActionPlayers][C_lNbActionColumns][C_lNbMaxGroupKeys];
int32_t g_a_a_lActionKeyCount[C_lNbActionPlayers][C_lNbActionColumns];
// Stays 0 until HAB_fn_vStartRasters has set it, which it does once per run.
int64_t g_llProcessorHz = 0;

// Callers carry on without a check of their own, so this must not return: the code after each call
// relies on the line being good.
[[noreturn]] void fn_vBadLine(const char *szLine) {
  fn_vFatalError("FILEIO", "READLIG", C_szDefinitionFile, szLine ? szLine : "");
}

// Cuts the source to fit and always ends the result: with a size of 4, "abcdef" becomes "abc". A
// null source gives an empty string. The size must be at least 1, as the final NUL is written in
// every case.
void fn_vCopyBounded(char *szDest, size_t ulSize, const char *szSource) {
  size_t i = 0;
  for (; szSource != nullptr && i + 1 < ulSize && szSource[i] != 0; ++i) szDest[i] = szSource[i];
  szDest[i] = 0;
}

// The kind of a definition code (0..16) or name; -1 for anything else.
int32_t fn_lKindOfField(const char *szField) {
  char *p_szEnd = nullptr;
  const long lCode = std::strtol(szField, &p_szEnd, 10);
  // The field counts as a code only when the number uses it up: "13" is the circuit kind, while
  // "13x" is looked up as a name.
  if (p_szEnd != szField && *p_szEnd == 0) {
    if (lCode >= 0 && lCode <= 12) return C_lActionVersion;
    if (lCode == 13) return C_lActionCircuit;
    if (lCode == 14) return C_lActionRastersT;
    if (lCode == 15) return C_lActionRastersG;
    if (lCode == 16) return C_lActionRasters;
    return -1;
  }
  for (int32_t k = 0; k < C_lNbActionKinds; ++k)
    if (g_a_stActionKinds[k].szName != nullptr && fn_bSameNameNoCase(szField, g_a_stActionKinds[k].szName)) return k;
  return -1;
}

// The lines of the buffer, walked without leaving it.
struct stLineWalk {
  const char *p_cNext;
  const char *p_cEnd;
};

// The next NUL-terminated line; null once the buffer is used up or its last line has no end.
const char *fn_szTakeLine(stLineWalk &st) {
  if (st.p_cNext == nullptr || st.p_cNext >= st.p_cEnd) return nullptr;
  const char *szLine = st.p_cNext;
  // Becomes null when the line has no NUL before the end, so each later call returns null as well.
  st.p_cNext = HAB_fn_szNextField(szLine, st.p_cEnd);
  return st.p_cNext == nullptr ? nullptr : szLine;
}

bool fn_bIsHexWord(const char *sz) {
  if (*sz == 0) return false;
  // The cast is needed because isxdigit is undefined for negative char values. A "0x" prefix is
  // refused, since x is no hexadecimal digit.
  for (; *sz; ++sz)
    if (!std::isxdigit((unsigned char)*sz)) return false;
  return true;
}

// Line 2: true when one of its hexadecimal words is the race option word.
bool fn_bNamesRaceOptions(const char *szLine) {
  char szWord[C_lLineSize];
  // Compares the whole option word, not single bits. An empty line gives false. A word that is not
  // hexadecimal is fatal, but only if it is reached before a match.
  for (int32_t n = 0;; ++n) {
    // Set again for each word, because HAB_fn_lGetWord replaces the buffer size with the length it
    // copied.
    int32_t lLen = (int32_t)sizeof szWord;
    if (HAB_fn_lGetWord(szLine, n, szWord, &lLen) < 0) return false;
    if (!fn_bIsHexWord(szWord)) fn_vBadLine(szLine);
    if ((uint32_t)std::strtoul(szWord, nullptr, 16) == g_ulRaceOptions) return true;
  }
}

// The scan code of a key name; fatal for a name no key has.
uint8_t fn_ucKeyOfName(const char *szName) {
  // The comparison is case-sensitive, and the lowest scan code wins if two keys share a name.
  for (int32_t lCode = 0; lCode < 256; ++lCode) {
    const char *szKey = fn_szGetKeyName(lCode);
    if (szKey != nullptr && std::strcmp(szKey, szName) == 0) return (uint8_t)lCode;
  }
  const std::string szText = std::string("Touche ") + szName + " inconnue.";
  fn_vFatalError("FILEIO", "READLIG", C_szDefinitionFile, szText.c_str());
}

// Line 5: the keys of each human player ("/0 F1 Ctrl /1 F2").
void fn_vReadKeys(const char *szLine, int32_t lAction) {
  char szWord[C_lLineSize];
  // Each player searches the line from its start. In "/0 F1 Ctrl /1 F2", player 0 finds its marker
  // at word 0 and takes words 1 and 2; player 1 finds its own at word 3 and takes word 4. Players
  // beyond the current number keep the zero count set by the reader.
  for (int32_t p = 0; p < g_lNbActionPlayers; ++p) {
    char szMarker[16];
    std::snprintf(szMarker, sizeof szMarker, "/%d", (int)p);
    int32_t n = 0, lLen = (int32_t)sizeof szWord;
    while (HAB_fn_lGetWord(szLine, n, szWord, &lLen) >= 0 && std::strcmp(szWord, szMarker) != 0) {
      ++n;
      lLen = (int32_t)sizeof szWord;
    }
    int32_t lCount = 0;
    // Steps over the marker. If the marker was missing, n is already past the last word, the next
    // fetch fails too and the player gets no keys.
    for (++n;; ++n) {
      lLen = (int32_t)sizeof szWord;
      if (HAB_fn_lGetWord(szLine, n, szWord, &lLen) < 0 || szWord[0] == '/') break;
      // Mend: a fifth key would not fit the group.
      if (lCount >= C_lNbMaxGroupKeys) fn_vBadLine(szLine);
      g_a_a_a_ucActionKeys[p][lAction][lCount++] = fn_ucKeyOfName(szWord);
    }
    g_a_a_lActionKeyCount[p][lAction] = lCount;
  }
}

// Mend: references that come back to an action would place it for ever; refused.
void fn_vCheckReferenceCycles() {
  for (int32_t a = 0; a <= g_lHighestOverlayAction; ++a) {
    if (!g_a_bActionPresent[a]) continue;
    int32_t lAt = a;
    for (int32_t lSteps = 0;; ++lSteps) {
      const int32_t lRef = g_a_stHabActions[lAt].ucReference;
      // These are the same ends of a chain that fn_lPlaced knows: a reference to itself, a number
      // out of range or an action that is not present.
      if (lRef == lAt || lRef >= C_lNbMaxOverlayActions || !g_a_bActionPresent[lRef]) break;
      // The step limit catches a loop that does not pass through the starting action: with 5 to 6,
      // 6 to 7 and 7 to 6, a walk from 5 never meets 5 again.
      if (lRef == a || lSteps > C_lNbMaxOverlayActions) {
        char szText[64];
        std::snprintf(szText, sizeof szText, "reference cycle at action %d", (int)a);
        fn_vBadLine(szText);
      }
      lAt = lRef;
    }
  }
}

// Gathers actions with the same keys into one group, so that a single press switches them together
// and they share one latch. Keys are compared in the order they were written, so "Ctrl F1" and "F1
// Ctrl" form two groups.
void fn_vGroupKeys() {
  for (int32_t p = 0; p < C_lNbActionPlayers; ++p) {
    g_a_lNbKeyGroups[p] = 0;
    for (int32_t a = 0; a <= g_lHighestOverlayAction; ++a) {
      const int32_t lCount = g_a_a_lActionKeyCount[p][a];
      if (lCount <= 0) continue;
      stActionKeyGroup *p_stGroup = nullptr;
      for (int32_t g = 0; g < g_a_lNbKeyGroups[p] && p_stGroup == nullptr; ++g) {
        stActionKeyGroup &st = g_a_a_stKeyGroups[p][g];
        if (st.lNbKeys == lCount && std::memcmp(st.a_ucKeys, g_a_a_a_ucActionKeys[p][a], (size_t)lCount) == 0)
          p_stGroup = &st;
      }
      if (p_stGroup == nullptr) {
        // Mend: at most 32 groups a player.
        if (g_a_lNbKeyGroups[p] >= C_lNbMaxKeyGroups) fn_vBadLine("key groups");
        p_stGroup = &g_a_a_stKeyGroups[p][g_a_lNbKeyGroups[p]++];
        *p_stGroup = stActionKeyGroup{};
        p_stGroup->lNbKeys = lCount;
        std::memcpy(p_stGroup->a_ucKeys, g_a_a_a_ucActionKeys[p][a], (size_t)lCount);
      }
      if (p_stGroup->lNbActions < C_lNbMaxOverlayActions) p_stGroup->a_lActions[p_stGroup->lNbActions++] = a;
    }
  }
}

// Position of an action on the screen: its own plus its reference's, the reference
// cut while it is followed so that no chain runs for ever.
int32_t fn_lPlaced(int32_t lAction, bool bX) {
  if (lAction < 0 || lAction >= C_lNbMaxOverlayActions) return 0;
  const int32_t lOwn = bX ? g_a_lActionX[lAction] : g_a_lActionY[lAction];
  const int32_t lRef = g_a_stHabActions[lAction].ucReference;
  if (lRef == lAction || lRef >= C_lNbMaxOverlayActions || !g_a_bActionPresent[lRef]) return lOwn;
  // The link is cut only during the recursion and put back afterwards, because x and y are found
  // by separate walks over the same references. With action 3 at x 100 referring to action 2 at x
  // 40, the result is 140.
  g_a_stHabActions[lAction].ucReference = C_lNoReference;
  const int32_t lResult = lOwn + fn_lPlaced(lRef, bX);
  g_a_stHabActions[lAction].ucReference = (uint8_t)lRef;
  return lResult;
}

// Finds the view that follows this car, and with it whose keys apply; a car no view follows falls
// back to player 0.
int32_t fn_lPlayerOfCompetitor(int32_t lCompetitor) {
  for (int32_t v = 0; v < g_lNbActionPlayers && v < 2; ++v)
    if (fn_lViewFollowedCar(v) == lCompetitor) return v;
  return 0;
}

// Guards both the state and the fade table, whose rows are competitors and whose columns are
// actions.
bool fn_bValid(int32_t lCompetitor, int32_t lAction) {
  return lCompetitor >= 0 && lCompetitor < C_lNbActionRows && lAction >= 0 && lAction < C_lNbActionColumns;
}

} // namespace

// ---- state, fades, places ----

void HAB_fn_vSetActionState(int32_t lCompetitor, int32_t lAction, int32_t lValue) {
  if (fn_bValid(lCompetitor, lAction)) g_a_a_lActionState[lCompetitor][lAction] = lValue;
}

int32_t HAB_fn_lGetActionState(int32_t lCompetitor, int32_t lAction) {
  return fn_bValid(lCompetitor, lAction) ? g_a_a_lActionState[lCompetitor][lAction] : 0;
}

// Takes the frame time off positive states and stops at zero: with 30 a frame, 100 goes to 70, 40,
// 10 and 0. Negative states are left alone, so an action switched on by key does not time out.
void HAB_fn_vCountDownActionStates() {
  for (auto &a_l : g_a_a_lActionState)
    for (int32_t a = 0; a <= g_lHighestOverlayAction && a < C_lNbActionColumns; ++a)
      if (a_l[a] > 0) a_l[a] = a_l[a] > g_lDeltaTime ? a_l[a] - g_lDeltaTime : 0;
}

// Takes the state from before the key press: a negative one means the action was on, so fade state
// 2 (going out) starts, otherwise 1 (coming in).
void HAB_fn_vStartActionFade(int32_t lAction, int32_t lCompetitor, int32_t lState) {
  if (!fn_bValid(lCompetitor, lAction)) return;
  g_a_stOverlayActionFade[lCompetitor][lAction] = {lState < 0 ? 2 : 1, 0};
}

void HAB_fn_vAdvanceActionFade(int32_t lAction, int32_t lCompetitor) {
  if (!fn_bValid(lCompetitor, lAction)) return;
  stOverlayActionFade &st = g_a_stOverlayActionFade[lCompetitor][lAction];
  if (st.lState == 0) return;
  st.lClock += g_lDeltaTime;
  if (st.lClock > 65535) {
    // Only the end of a fade-out clears the action's state; until then it must stay nonzero or the
    // fade would not be drawn.
    if (st.lState == 2) g_a_a_lActionState[lCompetitor][lAction] = 0;
    st.lState = 0;
  }
}

// Meant for draw handlers: the update sets the current action and player just before each draw
// call. Null when either is out of range.
const stOverlayActionFade *HAB_fn_p_stCurrentActionFade() {
  if (g_lCurrentOverlayAction < 0 || g_lCurrentOverlayAction >= C_lNbActionColumns) return nullptr;
  if (g_lCurrentOverlayPlayer < 0 || g_lCurrentOverlayPlayer >= C_lNbActionRows) return nullptr;
  return &g_a_stOverlayActionFade[g_lCurrentOverlayPlayer][g_lCurrentOverlayAction];
}

// Adds the given point to the position of the action and of everything it refers to. Either output
// may be null.
int32_t HAB_fn_lPlaceAction(int32_t lX, int32_t lY, int32_t lAction, int32_t *p_lX, int32_t *p_lY) {
  if (p_lX) *p_lX = lX + fn_lPlaced(lAction, true);
  if (p_lY) *p_lY = lY + fn_lPlaced(lAction, false);
  return 0;
}

// Layout coordinates are ten-thousandths of the screen: 2500 on a width of 640 gives 160. The
// product is taken in 64 bits so that it cannot overflow.
void HAB_fn_vScaleLayoutPoint(int32_t lX, int32_t lY, int32_t *p_lX, int32_t *p_lY) {
  if (p_lX) *p_lX = (int32_t)((int64_t)lX * g_lScreenWidth / 10000);
  if (p_lY) *p_lY = (int32_t)((int64_t)lY * g_lScreenHeight / 10000);
}

// Turns a size level from the file into a drawing size that depends on the resolution. At 640 by
// 480 the squared diagonal is 640000, the quotient 312 and its whole root 17, which can be halved
// 4 times before it drops below 2. Level 3 then gives 1 (half size) and level 4 gives 0 (full
// size). At 1280 by 960 the count is 3, so the same level draws one step larger.
void HAB_fn_vComputeActionSize(int32_t *p_lSize, int32_t lLevel) {
  const int64_t llW = g_lScreenWidth, llH = g_lScreenHeight;
  const int64_t llArea = llW * llW + llH * llH;
  int64_t s = 0;
  // A screen without size leaves the root at 0, which avoids a division by zero.
  if (llArea > 0) {
    const int64_t llQ = 199996164 / llArea;
    while ((s + 1) * (s + 1) <= llQ) ++s;
  }
  int32_t n = 0;
  for (; s >= 2; s /= 2) ++n;
  if (p_lSize) *p_lSize = n - lLevel;
}

int32_t HAB_fn_lGetOverlayKeepMask() { return 0; }

// ---- text helpers ----

const char *HAB_fn_szNextField(const char *p_cLine, const char *p_cEnd) {
  if (p_cLine == nullptr) return nullptr;
  const void *p_vNul = std::memchr(p_cLine, 0, (size_t)(p_cEnd - p_cLine));
  return p_vNul == nullptr ? nullptr : (const char *)p_vNul + 1;
}

// Fetches word lN, counted from 0, and returns where it starts, or -1. On entry *p_lLength is the
// buffer size, on return the length copied; a longer word is cut. For word 1 of "12 circuit 3" it
// returns 3 with length 7. On -1 the buffer and length stay untouched.
int32_t HAB_fn_lGetWord(const char *szString, int32_t lN, char *szOut, int32_t *p_lLength) {
  if (szString == nullptr || lN < 0) return -1;
  int32_t i = 0;
  for (int32_t k = 0;; ++k) {
    i = HAB_fn_lFindCharFrom(szString, ' ', i, 0);
    if (i < 0) return -1;
    int32_t lEnd = HAB_fn_lFindCharFrom(szString, ' ', i, 1);
    // The last word has no blank after it and ends with the string.
    if (lEnd < 0) lEnd = (int32_t)std::strlen(szString);
    if (k == lN) {
      int32_t lLen = lEnd - i;
      if (p_lLength != nullptr) {
        if (lLen > *p_lLength - 1) lLen = *p_lLength - 1;
        if (lLen < 0) lLen = 0;
        if (szOut != nullptr && *p_lLength > 0) {
          std::memcpy(szOut, szString + i, (size_t)lLen);
          szOut[lLen] = 0;
        }
        *p_lLength = lLen;
      }
      return i;
    }
    i = lEnd;
  }
}

// Mode 1 looks for the first character equal to c, other modes for the first that differs. A tab
// counts as a blank when c is a space, so words may be parted by either.
int32_t HAB_fn_lFindCharFrom(const char *szString, char c, int32_t lStart, int32_t lMode) {
  if (szString == nullptr || lStart < 0) return -1;
  const int32_t lLen = (int32_t)std::strlen(szString);
  for (int32_t i = lStart; i < lLen; ++i) {
    const bool bSame = szString[i] == c || (c == ' ' && szString[i] == '\t');
    if (lMode == 1 ? bSame : !bSame) return i;
  }
  return -1;
}

int32_t HAB_fn_lLongToDecimal(int32_t lValue, char *szOut) {
  // Negating in unsigned arithmetic keeps the lowest 32-bit value defined. Only the magnitude is
  // written: -42 gives "42" and returns 2.
  uint32_t ul = lValue < 0 ? 0u - (uint32_t)lValue : (uint32_t)lValue;
  char a_c[12];
  int32_t n = 0;
  // Runs at least once so that 0 gives "0". The output needs room for ten digits and the NUL.
  do {
    a_c[n++] = (char)('0' + ul % 10);
    ul /= 10;
  } while (ul != 0);
  for (int32_t i = 0; i < n; ++i) szOut[i] = a_c[n - 1 - i];
  szOut[n] = 0;
  return n;
}

int32_t HAB_fn_lDoNothing(int32_t lValue) { return lValue; }

// Adds the font names used by a plain-text script of five-line records to g_a_szFontNames. The
// table is not emptied first, so several scripts can add up. Duplicates, "nulle" and names beyond
// the table's capacity are passed over. A missing file or a record cut short is fatal.
int32_t HAB_fn_lCollectDetFontNames(const char *szName) {
  char szPath[PLT_C_ulMaxPath];
  std::snprintf(szPath, sizeof szPath, "%sZ9Data\\Scripts\\%s.DET", g_szInstallDir, szName);
  FILE *p_x = PLT_fn_p_xOpenFile(szPath, "rb");
  if (p_x == nullptr) fn_vFatalError("FILEIO", "OPEN", szPath);
  auto fn_vAdd = [](const char *szFont) {
    if (std::strcmp(szFont, "nulle") == 0 || g_lFontCount >= C_lNbMaxFonts) return;
    for (int32_t i = 0; i < g_lFontCount; ++i)
      if (std::strcmp(g_a_szFontNames[i], szFont) == 0) return;
    std::snprintf(g_a_szFontNames[g_lFontCount++], C_lFontNameLength, "%s", szFont);
  };
  char a_szLines[5][C_lLineSize];
  for (;;) {
    if (std::fgets(a_szLines[0], C_lLineSize, p_x) == nullptr) break;
    a_szLines[0][std::strcspn(a_szLines[0], "\r\n")] = 0;
    if (std::strcmp(a_szLines[0], C_szHabiEndLine) == 0) break;
    for (int32_t k = 1; k < 5; ++k) {
      if (std::fgets(a_szLines[k], C_lLineSize, p_x) == nullptr) {
        std::fclose(p_x);
        fn_vFatalError("FILEIO", "READ", szPath);
      }
      a_szLines[k][std::strcspn(a_szLines[k], "\r\n")] = 0;
    }
    char szFont[C_lLineSize];
    int32_t lLen = (int32_t)sizeof szFont;
    if (HAB_fn_lGetWord(a_szLines[0], 3, szFont, &lLen) >= 0) fn_vAdd(szFont);
    // A name counts only directly after the word "typo": in "typo Typo018 10" the flag is set at
    // word 0, Typo018 is added and clears it, and 10 is ignored.
    bool bAfterTypo = false;
    for (int32_t n = 0;; ++n) {
      lLen = (int32_t)sizeof szFont;
      if (HAB_fn_lGetWord(a_szLines[3], n, szFont, &lLen) < 0) break;
      if (bAfterTypo) fn_vAdd(szFont);
      bAfterTypo = std::strcmp(szFont, "typo") == 0;
    }
  }
  std::fclose(p_x);
  return g_lFontCount;
}

// ---- reading ----

int32_t HAB_fn_lReadOverlayActionLines(const char *p_cBuffer, size_t ulSize) {
  for (int32_t a = 0; a < C_lNbActionColumns; ++a) {
    g_a_bActionPresent[a] = 0;
    g_a_bActionPerPlayer[a] = 0;
    g_a_lActionRound[a] = 0;
    g_a_stHabActions[a] = stHabAction{};
    // An action that refers to itself has no reference; its position then stands alone.
    g_a_stHabActions[a].ucReference = (uint8_t)a;
    g_a_lActionX[a] = g_a_lActionY[a] = 0;
    g_a_lActionKind[a] = 0;
    for (int32_t p = 0; p < C_lNbActionPlayers; ++p) g_a_a_lActionKeyCount[p][a] = 0;
  }
  g_lHighestOverlayAction = -1;
  const int32_t lLanguage = fn_lGetLanguageIndex(g_szLanguage);
  stLineWalk stWalk{p_cBuffer, p_cBuffer + ulSize};
  for (;;) {
    const char *szLine1 = fn_szTakeLine(stWalk);
    // Mend: the walk ends at the end of the buffer, end line or not.
    if (szLine1 == nullptr || std::strcmp(szLine1, C_szHabiEndLine) == 0) break;
    long lNumber, lRef, lSize, lState, lMode, lPlayers, lX, lY;
    char szKind[32], szFont[64];
    // Fields are number, kind, reference, font, size, state, graphics mode, players, x and y, and
    // all ten must be there. The widths 31 and 63 leave room for the NUL in the two buffers.
    if (std::sscanf(szLine1, "%ld %31s %ld %63s %ld %ld %ld %ld %ld %ld", &lNumber, szKind, &lRef, szFont, &lSize,
                    &lState, &lMode, &lPlayers, &lX, &lY) != 10)
      fn_vBadLine(szLine1);
    const int32_t lKind = fn_lKindOfField(szKind);
    // Mend: a reference is an action number too.
    if (lNumber < 0 || lNumber >= C_lNbMaxOverlayActions || lKind < 0 || lRef < 0 || lRef >= C_lNbMaxOverlayActions)
      fn_vBadLine(szLine1);
    const char *a_szLines[4];
    // The other four lines are taken before the record is judged, so that a skipped record still
    // leaves the walk at the start of the next one.
    for (const char *&sz : a_szLines) {
      sz = fn_szTakeLine(stWalk);
      if (sz == nullptr) fn_vBadLine(szLine1);
    }
    const int32_t a = (int32_t)lNumber;
    // A negative mode fits any graphics mode and gives screen fractions; a later record made for
    // the current mode may replace it, but not the other way round. Players 0 fits any number, 2
    // or -2 only a race for two.
    const bool bTaken = (!g_a_bActionPresent[a] || g_a_stHabActions[a].bScreenFraction) &&
                        (lMode < 0 || lMode == g_lActionGraphicsMode) &&
                        (lPlayers == 0 || std::labs(lPlayers) == g_lNbActionPlayers);
    if (!bTaken) continue;
    stHabAction &st = g_a_stHabActions[a];
    st.bScreenFraction = lMode < 0 ? 1 : 0;
    for (int32_t lRow = 0; lRow < 2; ++lRow) g_a_a_lActionState[lRow][a] = (int32_t)lState;
    g_a_lActionKind[a] = lKind;
    st.ucReference = (uint8_t)lRef;
    fn_vCopyBounded(st.szFont, sizeof st.szFont, szFont);
    st.lSize = (int32_t)lSize;
    g_a_lActionX[a] = (int32_t)lX;
    g_a_lActionY[a] = (int32_t)lY;
    const bool bOptionsOff = fn_bNamesRaceOptions(a_szLines[0]);
    int32_t lLen = (int32_t)sizeof st.szText;
    if (lLanguage < 0 || HAB_fn_lGetWord(a_szLines[1], lLanguage, st.szText, &lLen) < 0) st.szText[0] = 0;
    fn_vCopyBounded(st.szLayoutInfo, sizeof st.szLayoutInfo, a_szLines[2]);
    // An action switched off by the race options keeps its fields but is not present, so a later
    // record with the same number can still take its place.
    g_a_bActionPresent[a] = bOptionsOff ? 0 : 1;
    // The sign chooses the sharing: with two players, 2 is drawn in each view from that
    // competitor's state, and -2 once a frame from row 0.
    g_a_bActionPerPlayer[a] = lPlayers > 0 ? 1 : 0;
    fn_vReadKeys(a_szLines[3], a);
    if (a > g_lHighestOverlayAction) g_lHighestOverlayAction = a;
  }
  // Has to wait for the last record, since an action may refer to a higher number or be replaced
  // later on.
  fn_vCheckReferenceCycles();
  fn_vGroupKeys();
  for (int32_t lRow = 1; lRow < C_lNbActionRows; ++lRow)
    for (int32_t a = 0; a < C_lNbActionColumns; ++a) g_a_a_lActionState[lRow][a] = g_a_a_lActionState[0][a];
  return g_lHighestOverlayAction;
}

int32_t HAB_fn_lReadOverlayActions() {
  static char s_a_cBuffer[C_lHabiFileSize + 1];
  tdhDataFile hFile = fn_hOpenDataFile(C_szHabiFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr, eDataKindScripts);
  if (hFile == C_hInvalidDataFile) fn_vFatalError("FILEIO", "OPEN", C_szHabiFile);
  std::memset(s_a_cBuffer, 0, sizeof s_a_cBuffer);
  size_t ulRead = 0;
  fn_bReadDataFile(hFile, s_a_cBuffer, C_lHabiFileSize, &ulRead);
  fn_bCloseDataFile(hFile);
  // The result depends on the byte's position, so indices must count from the start of the file.
  // The zero-filled rest of the buffer is changed as well, which is why the reader is given the
  // size actually read.
  for (size_t i = 0; i < (size_t)C_lHabiFileSize; ++i)
    s_a_cBuffer[i] = (char)HAB_fn_ucUnscrambleByte((uint8_t)s_a_cBuffer[i], (uint32_t)i);
  // A short file reads as its bytes only.
  return HAB_fn_lReadOverlayActionLines(s_a_cBuffer, ulRead < (size_t)C_lHabiFileSize ? ulRead : C_lHabiFileSize);
}

// ---- start-up, load, frame ----

void HAB_fn_vInitOverlayActions() {
  // Each entry holds the name, then the start, setup, toggle and draw handlers; a null handler is
  // skipped wherever it would be called.
  g_a_stActionKinds[C_lActionVersion] = {"version", nullptr, HAB_fn_vSetupVersionAction, HAB_fn_vToggleVersionAction,
                                         HAB_fn_vDrawVersionCaption};
  g_a_stActionKinds[C_lActionCircuit] = {"circuit", nullptr, HAB_fn_vSetupCircuitAction, nullptr, nullptr};
  g_a_stActionKinds[C_lActionRastersT] = {"rasters_t", HAB_fn_vStartRasters, HAB_fn_vSetupFrameRateAction,
                                          HAB_fn_vToggleFrameRate, HAB_fn_vDrawFrameRate};
  g_a_stActionKinds[C_lActionRastersG] = {"rasters_g", nullptr, HAB_fn_vSetupGraphAction, HAB_fn_vToggleGraph, nullptr};
  g_a_stActionKinds[C_lActionRasters] = {"rasters", nullptr, HAB_fn_vSetupRastersAction, nullptr, HAB_fn_vDrawRasters};
  for (int32_t k = 0; k < C_lNbActionKinds; ++k)
    if (g_a_stActionKinds[k].p_fnStart != nullptr) g_a_stActionKinds[k].p_fnStart(k);
  std::memset(g_a_a_lActionState, 0, sizeof g_a_a_lActionState);
  std::memset(g_a_stOverlayActionFade, 0, sizeof g_a_stOverlayActionFade);
  (void)HAB_fn_lGetOverlayKeepMask();
  g_lCurrentOverlayAction = C_lNoOverlayAction;
}

void HAB_fn_vLoadOverlayActions() {
  // The player count and the graphics mode must be set before the read, because the reader selects
  // records by them.
  g_lNbActionPlayers = (g_ucRaceMode & 3) != 0 ? 2 : 1;
  g_lActionGraphicsMode = g_ucGraphicsMode;
  HAB_fn_lReadOverlayActions();
  std::memset(g_a_stOverlayActionFade, 0, sizeof g_a_stOverlayActionFade);
  // Scaling comes before the references are resolved, so that only pixels are added to pixels.
  // Clearing the flag keeps a position from being scaled twice.
  for (int32_t a = 0; a <= g_lHighestOverlayAction; ++a) {
    if (!g_a_bActionPresent[a] || !g_a_stHabActions[a].bScreenFraction) continue;
    HAB_fn_vScaleLayoutPoint(g_a_lActionX[a], g_a_lActionY[a], &g_a_lActionX[a], &g_a_lActionY[a]);
    HAB_fn_vComputeActionSize(&g_a_stHabActions[a].lSize, g_a_stHabActions[a].lSize);
    g_a_stHabActions[a].bScreenFraction = 0;
  }
  for (int32_t a = 0; a <= g_lHighestOverlayAction; ++a) {
    if (!g_a_bActionPresent[a] || g_a_stHabActions[a].ucReference == a) continue;
    const int32_t lRef = g_a_stHabActions[a].ucReference;
    int32_t lX = 0, lY = 0;
    // Once placed, an action refers to itself, so the order of resolving does not matter. With 2
    // at x 40, 3 at 100 from 2 and 4 at 10 from 3, action 3 becomes 140 and action 4 becomes 150,
    // with nothing added twice.
    g_a_stHabActions[a].ucReference = C_lNoReference;
    HAB_fn_lPlaceAction(g_a_lActionX[a], g_a_lActionY[a], lRef, &lX, &lY);
    g_a_lActionX[a] = lX;
    g_a_lActionY[a] = lY;
    g_a_stHabActions[a].ucReference = (uint8_t)a;
  }
  // Setup runs last because binding a font copies the size, which is final only after the scaling
  // above.
  for (int32_t a = 0; a <= g_lHighestOverlayAction; ++a)
    if (g_a_bActionPresent[a] && g_a_stActionKinds[g_a_lActionKind[a]].p_fnSetup != nullptr)
      g_a_stActionKinds[g_a_lActionKind[a]].p_fnSetup(a);
}

void HAB_fn_vUpdateOverlayActions(int32_t lCompetitor) {
  if (lCompetitor < 0 || lCompetitor >= C_lNbActionRows) return;
  const int32_t lPlayer = fn_lPlayerOfCompetitor(lCompetitor);
  for (int32_t g = 0; g < g_a_lNbKeyGroups[lPlayer]; ++g) {
    stActionKeyGroup &st = g_a_a_stKeyGroups[lPlayer][g];
    int32_t lDown = 0;
    for (int32_t k = 0; k < st.lNbKeys; ++k) lDown += g_a_ucKeyState[st.a_ucKeys[k]] != 0 ? 1 : 0;
    // Every key of the group must be held. Releasing one clears the latch, so a combination that
    // stays down acts only once.
    if (lDown < st.lNbKeys) {
      st.bLatched = 0;
      continue;
    }
    if (st.bLatched) continue;
    for (int32_t i = 0; i < st.lNbActions; ++i) {
      const int32_t a = st.a_lActions[i];
      // Must come before the state is overwritten below, as the old state decides the direction of
      // the fade.
      HAB_fn_vStartActionFade(a, lCompetitor, g_a_a_lActionState[lCompetitor][a]);
      const stActionKindHandlers &stK = g_a_stActionKinds[g_a_lActionKind[a]];
      if (stK.p_fnToggle != nullptr) stK.p_fnToggle(g_a_bActionPerPlayer[a] ? lCompetitor : 0, a);
      // Set for switching off too, because the action has to be drawn while it fades. For a
      // per-player action, the first press takes 0 to -1 with a fade-in; the second keeps -1 with
      // a fade-out, whose end sets 0.
      g_a_a_lActionState[lCompetitor][a] = -1;
    }
    st.bLatched = 1;
  }
  for (int32_t a = 0; a <= g_lHighestOverlayAction; ++a) {
    if (!g_a_bActionPresent[a]) continue;
    bool bDraw;
    if (g_a_bActionPerPlayer[a]) {
      bDraw = g_a_a_lActionState[lCompetitor][a] != 0;
    } else {
      // A shared action is drawn once a frame, on the first view's call.
      const bool bFirst = g_a_lActionRound[a] == 0;
      // With two players the counter goes 0, 1, 0, so the second call of a frame skips the action;
      // with one player it stays 0 and each call may draw.
      g_a_lActionRound[a] = g_lNbActionPlayers > 0 ? (g_a_lActionRound[a] + 1) % g_lNbActionPlayers : 0;
      bDraw = bFirst && g_a_a_lActionState[0][a] != 0;
    }
    if (!bDraw) continue;
    g_lCurrentOverlayAction = a;
    g_lCurrentOverlayPlayer = lCompetitor;
    const stActionKindHandlers &stK = g_a_stActionKinds[g_a_lActionKind[a]];
    if (stK.p_fnDraw != nullptr) stK.p_fnDraw(a, lCompetitor, g_a_lActionX[a], g_a_lActionY[a]);
    // Advancing after the draw lets the handler see a new fade at clock 0.
    HAB_fn_vAdvanceActionFade(a, lCompetitor);
  }
  HAB_fn_vCountDownActionStates();
}

// ---- handlers ----

void HAB_fn_vBindActionFont(int32_t lAction) {
  if (lAction < 0 || lAction >= C_lNbActionColumns) return;
  const stHabAction &st = g_a_stHabActions[lAction];
  g_a_p_stActionFont[lAction] = nullptr;
  if (st.szFont[0] != 0 && std::strcmp(st.szFont, "nulle") != 0) {
    const int32_t lFont = FNT_fn_lGetFontIndex(st.szFont);
    // Mend: a font missing from the table binds no font rather than one past the table.
    g_a_p_stActionFont[lAction] = lFont >= 0 && lFont < g_lFontCount ? &g_p_stFonts[lFont] : nullptr;
  }
  g_a_lActionFontSize[lAction] = st.lSize;
  g_a_szActionText[lAction] = st.szText;
}

void HAB_fn_vSetupVersionAction(int32_t lAction) { HAB_fn_vBindActionFont(lAction); }

void HAB_fn_vToggleVersionAction(int32_t lCompetitor, int32_t lAction) {
  HAB_fn_vSetActionState(lCompetitor, lAction, C_lVersionStateTime);
}

void HAB_fn_vDrawVersionCaption(int32_t lAction, int32_t, int32_t lX, int32_t lY) {
  if (!g_bShowVersionCaption || g_bSplitScreen) return;
  FNT_fn_vDrawText(g_a_p_stActionFont[lAction], lX, lY, C_szVersionCaption, g_a_lActionFontSize[lAction]);
}

// The font and size from the file are replaced by Typo018 at half size. This kind has no draw
// handler, so the update draws nothing for it; its number is left in g_lCircuitAction.
void HAB_fn_vSetupCircuitAction(int32_t lAction) {
  HAB_fn_vBindActionFont(lAction);
  const int32_t lFont = FNT_fn_lFindFont("Typo018");
  g_a_p_stActionFont[lAction] = lFont >= 0 ? &g_p_stFonts[lFont] : nullptr;
  g_a_lActionFontSize[lAction] = 1;
  g_lCircuitAction = lAction;
}

void HAB_fn_vStartRasters(int32_t) {
  g_lFrameRateDisplay = 0;
  g_lFrameRateInterval = 10;
  // The time-stamp clock's rate, for the captions of the cycle-counter profiler.
  if (g_llProcessorHz == 0) {
    // Without a cycle counter, or under the virtual clock, nothing is measured and a fixed rate is
    // used.
    if (!PLT_fn_bHasCycleCounter() || PLT_fn_bVirtualClockEnabled()) g_llProcessorHz = 1000000000;
    else {
      const uint64_t ullStart = PLT_fn_ullReadCycleCounter();
      const int64_t llT0 = PLT_fn_llQueryPerformanceCounter();
      PLT_fn_vSleep(10);
      // The time that really passed is measured, since a sleep may last longer than asked. For
      // example, 30000000 cycles during 100000 ticks of a 10000000 Hz clock give 3000000000 Hz.
      const int64_t llTicks = PLT_fn_llQueryPerformanceCounter() - llT0;
      const int64_t llFreq = PLT_fn_llQueryPerformanceFrequency();
      g_llProcessorHz =
          llTicks > 0 ? (int64_t)((PLT_fn_ullReadCycleCounter() - ullStart) * (uint64_t)llFreq / (uint64_t)llTicks)
                      : 1000000000;
    }
  }
}

void HAB_fn_vSetupFrameRateAction(int32_t lAction) {
  HAB_fn_vBindActionFont(lAction);
  const char *szMark = std::strstr(g_a_stHabActions[lAction].szLayoutInfo, "/c");
  long lX = 0, lY = 0;
  // The caption has its own coordinates after "/c" in the layout line. They are used as given,
  // without the scaling and references applied to the action's position; a missing pair is fatal.
  if (szMark == nullptr || std::sscanf(szMark + 2, "%ld %ld", &lX, &lY) != 2)
    fn_vFatalError("LAYOUT", "INFO", "coordonnees", "rastersT");
  g_lFrameRateCaptionX = (int32_t)lX;
  g_lFrameRateCaptionY = (int32_t)lY;
}

void HAB_fn_vToggleFrameRate(int32_t, int32_t) { g_lFrameRateDisplay = (g_lFrameRateDisplay + 1) % 3; }

void HAB_fn_vFormatFrameRate(char *szOut, size_t ulSize, int32_t lDisplay, int64_t llTotal, bool bCycleTimer,
                             int64_t llCyclesPerSecond) {
  // The value is built as a whole number scaled by n, then split into N / n and N % n, which gives
  // one decimal for an interval of 10.
  const int64_t n = g_lFrameRateInterval > 0 ? g_lFrameRateInterval : 10;
  // The length of a sixtieth of a second in units of 64 cycles. At 3000000000 Hz k is 781250; a
  // total of 781250 then gives N = 600, shown as "60.0", or N = 10, shown as "1.0" in the frame
  // display.
  const int64_t k = (llCyclesPerSecond / 60) >> 6;
  int64_t N = 0;
  char szNumber[48];
  if (lDisplay == 1) {
    std::snprintf(szOut, ulSize, "%s", "Img/Sec =             ");
    if (bCycleTimer) {
      const int64_t llDiv = k > 0 ? llTotal * n / k : 0;
      N = llDiv != 0 ? n * n * 60 / llDiv : 0;
    } else {
      // Without the cycle timer, a total of 16 gives 625 and so "62.5".
      N = llTotal != 0 ? 10000 / llTotal : 0;
    }
  } else {
    std::snprintf(szOut, ulSize, "%s", "Frames =             ");
    if (bCycleTimer) N = k > 0 ? llTotal * n / k : 0;
    else N = (int64_t)((double)llTotal * 10.0 * 0.059988002399520096);
  }
  std::snprintf(szNumber, sizeof szNumber, "%lld.%lld", (long long)(N / n), (long long)(N % n));
  const size_t ulAt = lDisplay == 1 ? 10 : 9;
  const size_t ulLen = std::strlen(szOut);
  // Digits overwrite the blanks after the equals sign, so the caption keeps its length; digits
  // that would pass its end are dropped.
  for (size_t i = 0; szNumber[i] != 0 && ulAt + i < ulLen; ++i) szOut[ulAt + i] = szNumber[i];
}

void HAB_fn_vDrawFrameRate(int32_t lAction, int32_t, int32_t, int32_t) {
  const stProfileSlot &st = g_a_stProfileSlot[0];
  // Needs a stopped slot with a total, so it draws nothing while the measurement is running.
  if (st.bRunning || st.lTotal == 0 || g_lFrameRateDisplay == 0) return;
  char szCaption[40];
  HAB_fn_vFormatFrameRate(szCaption, sizeof szCaption, g_lFrameRateDisplay, st.lTotal,
                          g_p_fnProfilerStart == fn_vProfilerStartTsc, g_llProcessorHz);
  FNT_fn_vDrawText(g_a_p_stActionFont[lAction], g_lFrameRateCaptionX, g_lFrameRateCaptionY, szCaption,
                   g_a_lActionFontSize[lAction]);
}

void HAB_fn_vSetupGraphAction(int32_t lAction) {
  HAB_fn_vBindActionFont(lAction);
  g_bRasterGraph = 0;
}

void HAB_fn_vToggleGraph(int32_t, int32_t) { g_bRasterGraph = !g_bRasterGraph; }

void HAB_fn_vSetupRastersAction(int32_t lAction) { HAB_fn_vBindActionFont(lAction); }

// Measures from one call to the next while a display is on. The first call only sets the profiler
// up and shows no figure; when the displays or the caption flag go off, the profiler is stopped
// once.
void HAB_fn_vDrawRasters(int32_t lAction, int32_t lCompetitor, int32_t lX, int32_t lY) {
  if (g_bShowVersionCaption && (g_lFrameRateDisplay != 0 || g_bRasterGraph)) {
    if (g_bRastersRunning) {
      // The stop comes before the caption, which is not drawn for a running slot, and the reset
      // after it, because the caption reads the total.
      g_p_fnProfilerStop(C_lFirstProfileSlot);
      if (g_lFrameRateDisplay != 0) HAB_fn_vDrawFrameRate(lAction, lCompetitor, lX, lY);
      fn_vResetProfiler();
    } else {
      fn_vSetProfilerMode();
      g_bRastersRunning = 1;
    }
  } else if (g_bRastersRunning) {
    fn_vStopProfiler();
    g_bRastersRunning = 0;
  }
}
