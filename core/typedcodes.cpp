// Typed codes: the history of typed keys, the stored codes and their effects.
#include "core/typedcodes.h"

#include <cstddef>

#include "core/shell.h"
#include "overlay/hud_actions.h"

uint8_t g_bGammaKeyEnabled;
uint8_t g_bScreenshotKeyEnabled;
int32_t g_bCollisionsOff;
uint8_t g_bShowVersionCaption;
int32_t g_bVideoSoundBoost;
uint8_t g_ucSecondViewState;
uint8_t g_bSecondViewRequest;
uint8_t g_bOverlayActionForAll;
int32_t g_lWinAtOnceCar = -1;
uint8_t g_bWinAtOnceChampionship;
uint8_t g_bRepairAllCars;

namespace {

// Keys are kept masked, in the history and in the stored codes alike, so that the codes
// do not stand in the program's data as plain scan codes. Every masked key has bit 7 set,
// so the empty history (zeros) never matches.
constexpr uint8_t C_ucTypedKeyMask = 0xA5;

// Written by the main thread, read by the game thread.
std::atomic<uint8_t> g_a_ucHistory[NB_TYPED_HISTORY];
std::atomic<int32_t> g_bNewTypedKey;

enum eTypedCode {
  eCodeVideoSound,
  eCodeGammaKey,
  eCodeVersionCaption,
  eCodeWinChampionship,
  eCodeWin,
  eCodeRepairAll,
  eCodeCollisionsOff,
  eCodeSecondView,
  eCodeScreenshotKey,
  NB_TYPED_CODES
};

constexpr int NB_MAX_CODE_KEYS = 8;

// The codes as typed (oldest key first), by scan code of the key's position.
struct stCodePiece {
  uint8_t ucLength;
  uint8_t a_ucKeys[NB_MAX_CODE_KEYS];
};
constexpr stCodePiece C_a_stCodePieces[NB_TYPED_CODES] = {
    {8, {0x2F, 0x18, 0x26, 0x16, 0x32, 0x12, 0x16, 0x19}}, // V O L U M E U P
    {4, {0x22, 0x26, 0x18, 0x11}},                         // G L O W
    {8, {0x30, 0x16, 0x17, 0x26, 0x20, 0x14, 0x1E, 0x22}}, // B U I L D T A G
    {5, {0x2E, 0x23, 0x1E, 0x32, 0x19}},                   // C H A M P, then a car key
    {4, {0x21, 0x1E, 0x1F, 0x14}},                         // F A S T, then a car key
    {5, {0x21, 0x17, 0x2D, 0x16, 0x19}},                   // F I X U P
    {5, {0x22, 0x23, 0x18, 0x1F, 0x14}},                   // G H O S T
    {5, {0x2F, 0x17, 0x12, 0x11, 0x1F}},                   // V I E W S
    {8, {0x1F, 0x31, 0x1E, 0x19, 0x1F, 0x23, 0x18, 0x14}}, // S N A P S H O T
};

// Built at start-up: masked, newest key first, as the history holds them.
struct stTypedCode {
  uint8_t ucLength;
  uint8_t a_ucKeys[NB_MAX_CODE_KEYS];
};
stTypedCode g_a_stTypedCodes[NB_TYPED_CODES];

// True when the code stands at the head of the history, from entry lFirst on.
bool fn_bCodeMatches(eTypedCode eCode, int lFirst) {
  const stTypedCode &stCode = g_a_stTypedCodes[eCode];
  if (stCode.ucLength == 0) return false;
  for (int i = 0; i < stCode.ucLength; ++i)
    if (g_a_ucHistory[lFirst + i].load(std::memory_order_relaxed) != stCode.a_ucKeys[i]) return false;
  return true;
}

// The car named by the newest key, or -1 when it names none of the race.
int32_t fn_lCarKey() {
  int32_t lKey = g_a_ucHistory[0].load(std::memory_order_relaxed) ^ C_ucTypedKeyMask;
  if (lKey < 2) return -1;
  int32_t lCar = lKey - 2;
  return lCar < g_lNbCompetitors ? lCar : -1;
}

bool fn_bTakeNewKey() { return g_bNewTypedKey.exchange(0, std::memory_order_acquire) != 0; }

} // namespace

void fn_vPrepareTypedCodes() {
  for (int c = 0; c < NB_TYPED_CODES; ++c) {
    const stCodePiece &stPiece = C_a_stCodePieces[c];
    stTypedCode &stCode = g_a_stTypedCodes[c];
    stCode.ucLength = stPiece.ucLength;
    for (int i = 0; i < stPiece.ucLength; ++i)
      stCode.a_ucKeys[i] = static_cast<uint8_t>(stPiece.a_ucKeys[stPiece.ucLength - 1 - i] ^ C_ucTypedKeyMask);
  }
}

void fn_vRecordTypedKey(uint8_t ucScanCode) {
  if ((ucScanCode & 0x80) != 0) return;
  uint8_t ucMasked = static_cast<uint8_t>(ucScanCode ^ C_ucTypedKeyMask);
  // A held key, or the same key twice, counts once.
  if (g_a_ucHistory[0].load(std::memory_order_relaxed) == ucMasked) return;
  for (int i = NB_TYPED_HISTORY - 1; i > 0; --i)
    g_a_ucHistory[i].store(g_a_ucHistory[i - 1].load(std::memory_order_relaxed), std::memory_order_relaxed);
  g_a_ucHistory[0].store(ucMasked, std::memory_order_relaxed);
  g_bNewTypedKey.store(1, std::memory_order_release);
}

void fn_vCheckTypedCodesInMenu() {
  if (!fn_bTakeNewKey()) return;
  if (fn_bCodeMatches(eCodeVideoSound, 0)) {
    g_bVideoSoundBoost = !g_bVideoSoundBoost;
  } else if (fn_bCodeMatches(eCodeGammaKey, 0)) {
    g_bGammaKeyEnabled = 1;
  }
}

void fn_vCheckTypedCodesInRace() {
  if (!fn_bTakeNewKey()) return;
  // Nothing is typed into a network race: every player must see the same race.
  if ((g_ucRaceMode.load() & 4) != 0) return;
  int32_t lCar;
  if (fn_bCodeMatches(eCodeVersionCaption, 0)) {
    g_bShowVersionCaption = 1;
  } else if ((g_ulRaceOptions & 2) != 0 && fn_bCodeMatches(eCodeWinChampionship, 1) && (lCar = fn_lCarKey()) >= 0) {
    g_lWinAtOnceCar = lCar;
    g_bWinAtOnceChampionship = 1;
  } else if (fn_bCodeMatches(eCodeWin, 1) && (lCar = fn_lCarKey()) >= 0) {
    g_lWinAtOnceCar = lCar;
    g_bWinAtOnceChampionship = 0;
  } else if (fn_bCodeMatches(eCodeRepairAll, 0)) {
    g_bRepairAllCars = 1;
  } else if (fn_bCodeMatches(eCodeCollisionsOff, 0)) {
    g_bCollisionsOff = !g_bCollisionsOff;
  } else if (fn_bCodeMatches(eCodeSecondView, 0)) {
    // Split screen already shows a second view.
    if ((g_ucRaceMode.load() & 3) == 0) {
      g_bSecondViewRequest = g_ucSecondViewState == 0 ? 1 : 0;
      g_ucSecondViewState = g_ucSecondViewState == 0 ? 1 : 0;
    }
  } else if (fn_bCodeMatches(eCodeGammaKey, 0)) {
    g_bGammaKeyEnabled = 1;
  } else if (fn_bCodeMatches(eCodeScreenshotKey, 0)) {
    g_bScreenshotKeyEnabled = 1;
  }
}

void fn_vToggleOverlayActionForAll() {
  if ((g_ucRaceMode.load() & 3) != 0) return;
  g_bOverlayActionForAll = g_bOverlayActionForAll ? 0 : 1;
  for (int32_t i = 0; i < g_lNbCompetitors; ++i)
    HAB_fn_vSetActionState(i, g_lCircuitAction, g_bOverlayActionForAll ? -1 : 0);
}
