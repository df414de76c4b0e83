// The display, sound and control pages' functions, and the conventions the game's menu
// functions share.
#include "menus/game/menu_options.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/input.h"
#include "menus/game/menu_records.h"
#include "menus/menu_functions.h"
#include "menus/menu_kinds.h"
#include "menus/menu_ops.h"
#include "platform/plat_profile.h"
#include "core/settings.h"
#include "race/display_options.h"
#include "race/race_circuits.h"
#include "snd/src/game_sound.h"

// ---- conventions ----

bool GMenu_fn_bIsChosenRadio(const stMenuObject *p_stObject) {
  // The kind is tested before the cast, since bValidated exists in a radio object alone. A null
  // object, another kind or an unselected button all give false, so the radio Set functions built
  // on this leave the setting as it was for them.
  return p_stObject != nullptr && p_stObject->eKind == eMenuKindRadio &&
         static_cast<const stMenuRadioObject *>(p_stObject)->bValidated != 0;
}

void GMenu_fn_vShowSelected(stMenuObject *p_stObject, bool bSelected) {
  Menu_fn_vValidateObject(p_stObject, bSelected ? 1 : 0);
}

void GMenu_fn_vShowSelectable(stMenuObject *p_stObject, bool bSelectable) {
  Menu_fn_vActivateObject(p_stObject, bSelectable ? 1 : 0);
}

// Returns true just when the setting was written. The volume functions rely on this: they touch
// the sound line after a true result, so a Set called on the button that is not chosen changes
// neither the setting nor the sound.
bool GMenu_fn_bSetRadioLong(stMenuObject *p_stObject, int32_t *p_lSetting, int32_t lValue) {
  if (!GMenu_fn_bIsChosenRadio(p_stObject)) return false;
  *p_lSetting = lValue;
  return true;
}

// Byte version for fields such as ucResolution. Passing such a field to the long version would
// write four bytes and overwrite its neighbours.
bool GMenu_fn_bSetRadioByte(stMenuObject *p_stObject, uint8_t *p_ucSetting, uint8_t ucValue) {
  if (!GMenu_fn_bIsChosenRadio(p_stObject)) return false;
  *p_ucSetting = ucValue;
  return true;
}

// The range given here must match the one given to GMenu_fn_bReadSlider for the same slider,
// otherwise a position shown for one value reads back as another. The volume functions use 0 to
// C_lMaxSoundVolume for both.
void GMenu_fn_vShowOnSlider(stMenuObject *p_stObject, int32_t lValue, float fMin, float fMax) {
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindSlider) return;
  Menu_fn_vSetSliderValue(p_stObject, static_cast<float>(lValue), fMin, fMax);
}

namespace {
// A float truncated toward zero into a long; values beyond the long's range are held at
// its ends (a float cannot be converted outside it).
int32_t fn_lTruncate(float fValue) {
  // NaN has to be caught first: each comparison below is false for it, so it would reach the cast,
  // which is undefined for NaN.
  if (std::isnan(fValue)) return 0;
  // The work is done in double because 2147483647 has no exact float form, while a double holds
  // both ends of the range exactly. 99.9 gives 99 and -2.7 gives -2.
  const double dValue = std::trunc(static_cast<double>(fValue));
  // A float of 2147483648 or more ends here as INT32_MAX, and one of -2147483648 or less becomes
  // INT32_MIN on the next line, so the final cast stays within range.
  if (dValue >= 2147483647.0) return INT32_MAX;
  if (dValue <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(dValue);
}
} // namespace

// False means the setting was not touched, which lets SetVolume functions skip the sound line. The
// fraction is dropped, not rounded: a slider value of 74.9 is stored as 74.
bool GMenu_fn_bReadSlider(stMenuObject *p_stObject, int32_t *p_lSetting, float fMin, float fMax) {
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindSlider) return false;
  *p_lSetting = fn_lTruncate(Menu_fn_fGetSliderValue(p_stObject, fMin, fMax));
  return true;
}

void GMenu_fn_vShowValue(stMenuObject *p_stObject, float fValue) {
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindStValue) return;
  auto *p_stValue = static_cast<stMenuStaticValueObject *>(p_stObject);
  // The number is kept in full and only the text is rounded to the precision. GMenu_fn_bReadValue
  // later takes this number, not the text.
  p_stValue->fValue = fValue;
  // The precision is held to 0..9 so that a bad lPrecision cannot produce an endless run of
  // decimals: 12.345 with precision 1 is written "12.3", and a precision of 12 is treated as 9.
  // szText must have room for C_lMenuValueTextSize characters; a longer text is cut there. An
  // object with no text buffer still gets its number.
  if (p_stValue->szText != nullptr)
    std::snprintf(p_stValue->szText, C_lMenuValueTextSize, "%.*f", std::clamp(p_stValue->lPrecision, 0, 9),
                  static_cast<double>(fValue));
}

void GMenu_fn_vShowEmptyValue(stMenuObject *p_stObject) {
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindStValue) return;
  auto *p_stValue = static_cast<stMenuStaticValueObject *>(p_stObject);
  // The number is cleared together with the text, so a later GMenu_fn_bReadValue stores 0 rather
  // than the value shown before.
  p_stValue->fValue = 0.0f;
  if (p_stValue->szText != nullptr) p_stValue->szText[0] = '\0';
}

// Stores the limits and nothing else: an fValue already held is neither clamped nor redrawn here.
void GMenu_fn_vSetValueBounds(stMenuObject *p_stObject, float fMin, float fMax) {
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindStValue) return;
  auto *p_stValue = static_cast<stMenuStaticValueObject *>(p_stObject);
  p_stValue->fMin = fMin;
  p_stValue->fMax = fMax;
}

// Reads the held number, so rounding in the display has no effect: 49.96 shown as "50" with
// precision 0 is stored as 49. No limit other than the long's range is applied, and fMin and fMax
// are not consulted.
bool GMenu_fn_bReadValue(const stMenuObject *p_stObject, int32_t *p_lSetting) {
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindStValue) return false;
  *p_lSetting = fn_lTruncate(static_cast<const stMenuStaticValueObject *>(p_stObject)->fValue);
  return true;
}

// Turns the text of the current instance into its code. False, with *p_ucCode untouched, covers a
// wrong kind, no current instance, an instance without text and a text the table does not have.
bool GMenu_fn_bReadInstanceCode(const stMenuObject *p_stObject, const char *const *a_szNames, const uint8_t *a_ucCodes,
                                uint8_t *p_ucCode) {
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindInstStObject) return false;
  const auto *p_stInst = static_cast<const stMenuInstanceObject *>(p_stObject);
  // The index is checked against the count before the array is read. With no instances the count
  // is 0, so no index passes.
  if (p_stInst->lCurrent < 0 || p_stInst->lCurrent >= p_stInst->lNbInstances || p_stInst->a_p_stInstance == nullptr)
    return false;
  const stMenuInstance *p_stCurrent = p_stInst->a_p_stInstance[p_stInst->lCurrent];
  if (p_stCurrent == nullptr || p_stCurrent->szText == nullptr) return false;
  // Names and codes are parallel arrays, and the loop stops at whichever end marker comes first.
  // The comparison is exact, capitals included: with the device tables "JOYPAD" matches at index 2
  // and yields code 2, while "Joypad" matches nothing.
  for (int32_t i = 0; a_szNames[i][0] != '\0' && a_ucCodes[i] != 0xFF; ++i)
    if (std::strcmp(a_szNames[i], p_stCurrent->szText) == 0) {
      *p_ucCode = a_ucCodes[i];
      return true;
    }
  return false;
}

// The reverse of GMenu_fn_bReadInstanceCode, in two steps: code to name through the table, then
// name to position among the object's instances. The detour by name is needed because an object
// may list its instances in another order, or list fewer than the table has.
void GMenu_fn_vShowInstanceCode(stMenuObject *p_stObject, const char *const *a_szNames, const uint8_t *a_ucCodes,
                                uint8_t ucCode) {
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindInstStObject) return;
  auto *p_stInst = static_cast<stMenuInstanceObject *>(p_stObject);
  const char *szName = nullptr;
  for (int32_t i = 0; a_ucCodes[i] != 0xFF && a_szNames[i][0] != '\0'; ++i)
    if (a_ucCodes[i] == ucCode) {
      szName = a_szNames[i];
      break;
    }
  // A code not in the table leaves the current instance as it is, and so does a name that none of
  // the instances bears.
  if (szName == nullptr || p_stInst->a_p_stInstance == nullptr) return;
  for (int32_t i = 0; i < p_stInst->lNbInstances; ++i) {
    const stMenuInstance *p_st = p_stInst->a_p_stInstance[i];
    if (p_st != nullptr && p_st->szText != nullptr && std::strcmp(p_st->szText, szName) == 0) {
      // lCurrent receives the position in the object's own list, not the code. If two instances
      // bear the same text, the first is taken.
      p_stInst->lCurrent = i;
      return;
    }
  }
}

// Index into g_a_stPlayerDevices for the device, sensitivity and steering-aid functions. It is
// worked out again at each call, so a change of g_lCurrentPlayer redirects them at their next
// call.
int32_t GMenu_fn_lShownPlayer() {
  // Mend: a current player other than 0 or 1 shows the first player rather than reading
  // beyond the two records.
  return g_lCurrentPlayer == 1 ? 1 : 0;
}

void GMenu_fn_vRefreshObject(stMenuObject *p_stObject) {
  if (p_stObject != nullptr && p_stObject->p_fnGet != nullptr) p_stObject->p_fnGet(p_stObject);
}

// lOutSize counts the terminator: "monza" into a buffer of 4 gives "MON". A null text gives an
// empty string, and bytes outside 'a'..'z', accented letters among them, are copied unchanged.
void GMenu_fn_vToCapitals(char *szOut, const char *szText, int32_t lOutSize) {
  if (szOut == nullptr || lOutSize <= 0) return;
  int32_t i = 0;
  // The null test must stay ahead of the indexing. Stopping at lOutSize - 1 keeps the last place
  // free for the terminator written after the loop.
  for (; szText != nullptr && szText[i] != '\0' && i < lOutSize - 1; ++i)
    szOut[i] = szText[i] >= 'a' && szText[i] <= 'z' ? static_cast<char>(szText[i] - 'a' + 'A') : szText[i];
  szOut[i] = '\0';
}

// Parallel to g_a_ucDeviceCodes: the same index names and codes one device, and the empty name
// closes the list. The names must equal the instance texts of the menu, since the lookup compares
// whole strings.
const char *const g_a_szDeviceNames[] = {"KEYBOARD", "JOYSTICK", "JOYPAD", "WHEEL", ""};
// 0xFF closes the list, so it cannot serve as a device code. A device added here also needs the
// 0..3 check in fn_vReadKeptOptions widened, or its kept code would be read back as 0.
const uint8_t g_a_ucDeviceCodes[] = {0, 1, 2, 3, 0xFF};

// ---- resolution ----

void SetResolution640x480(stMenuObject *p_stObject) {
  // The stored codes are 0, 1 and 3, and fn_vReadKeptOptions accepts the same three. A new code
  // must be added there too, or it falls back to 0 at the next read.
  GMenu_fn_bSetRadioByte(p_stObject, &g_stDisplayOptions.ucResolution, 0);
}
void SetResolution512x384(stMenuObject *p_stObject) {
  GMenu_fn_bSetRadioByte(p_stObject, &g_stDisplayOptions.ucResolution, 1);
}
void fn_vSetResolutionMode3(stMenuObject *p_stObject) {
  GMenu_fn_bSetRadioByte(p_stObject, &g_stDisplayOptions.ucResolution, 3);
}
void GetResolution640x480(stMenuObject *p_stObject) {
  GMenu_fn_vShowSelected(p_stObject, g_stDisplayOptions.ucResolution == 0);
}
void GetResolution512x384(stMenuObject *p_stObject) {
  GMenu_fn_vShowSelected(p_stObject, g_stDisplayOptions.ucResolution == 1);
}
void fn_vGetResolutionMode3(stMenuObject *p_stObject) {
  GMenu_fn_vShowSelected(p_stObject, g_stDisplayOptions.ucResolution == 3);
}

// ---- On/Off pairs: the chosen button writes 1 or 0, each Get shows its own value ----

#define GMENU_ON_OFF(NAME, SETTING)                                                                                    \
  void Set##NAME##On(stMenuObject *p_stObject) { GMenu_fn_bSetRadioLong(p_stObject, &(SETTING), 1); }                  \
  void Set##NAME##Off(stMenuObject *p_stObject) { GMenu_fn_bSetRadioLong(p_stObject, &(SETTING), 0); }                 \
  void Get##NAME##On(stMenuObject *p_stObject) { GMenu_fn_vShowSelected(p_stObject, (SETTING) == 1); }                 \
  void Get##NAME##Off(stMenuObject *p_stObject) { GMenu_fn_vShowSelected(p_stObject, (SETTING) == 0); }

// Each use makes four functions; this one gives SetSkyOn, SetSkyOff, GetSkyOn and GetSkyOff. The
// setting is pasted as an expression into every body, which is why the two player aids below can
// call GMenu_fn_lShownPlayer() and follow the player at each call. A value other than 0 or 1 shows
// neither button selected.
GMENU_ON_OFF(Sky, g_stDisplayOptions.lSky)
GMENU_ON_OFF(Background, g_stDisplayOptions.lBackground)
GMENU_ON_OFF(Mirrors, g_stDisplayOptions.lMirrors)
GMENU_ON_OFF(SceneryTextures, g_stDisplayOptions.lSceneryTextures)
GMENU_ON_OFF(RoadTextures, g_stDisplayOptions.lRoadTextures)
GMENU_ON_OFF(Trajectory, g_stDisplayOptions.lTrajectory)
GMENU_ON_OFF(CounterTurningHelp, g_a_stPlayerDevices[GMenu_fn_lShownPlayer()].lCounterSteeringAid)
GMENU_ON_OFF(DirectionHelp, g_a_stPlayerDevices[GMenu_fn_lShownPlayer()].lSteeringAid)
#undef GMENU_ON_OFF

// ---- sound volumes: the line follows the volume while the sound is on ----

#define GMENU_VOLUME(NAME, ON, VOLUME, LINE)                                                                           \
  void SetVolume##NAME##On(stMenuObject *p_stObject) {                                                                 \
    if (GMenu_fn_bSetRadioLong(p_stObject, &g_stDisplayOptions.ON, 1)) LINE(g_stDisplayOptions.VOLUME);                \
  }                                                                                                                    \
  void SetVolume##NAME##Off(stMenuObject *p_stObject) {                                                                \
    if (GMenu_fn_bSetRadioLong(p_stObject, &g_stDisplayOptions.ON, 0)) LINE(0);                                        \
  }                                                                                                                    \
  void GetVolume##NAME##On(stMenuObject *p_stObject) {                                                                 \
    GMenu_fn_vShowSelected(p_stObject, g_stDisplayOptions.ON == 1);                                                    \
  }                                                                                                                    \
  void GetVolume##NAME##Off(stMenuObject *p_stObject) {                                                                \
    GMenu_fn_vShowSelected(p_stObject, g_stDisplayOptions.ON == 0);                                                    \
  }                                                                                                                    \
  void SetVolume##NAME(stMenuObject *p_stObject) {                                                                     \
    if (GMenu_fn_bReadSlider(p_stObject, &g_stDisplayOptions.VOLUME, 0.0f, C_lMaxSoundVolume) &&                       \
        g_stDisplayOptions.ON != 0)                                                                                    \
      LINE(g_stDisplayOptions.VOLUME);                                                                                 \
  }                                                                                                                    \
  void GetVolume##NAME(stMenuObject *p_stObject) {                                                                     \
    GMenu_fn_vShowOnSlider(p_stObject, g_stDisplayOptions.VOLUME, 0.0f, C_lMaxSoundVolume);                            \
  }

GMENU_VOLUME(Motor, lEngineSoundOn, lEngineVolume, fn_vSetMotorSoundVolume)
GMENU_VOLUME(Comment, lCommentSoundOn, lCommentVolume, fn_vSetCommentSoundVolume)
GMENU_VOLUME(Other, lOtherSoundOn, lOtherVolume, fn_vSetOtherSoundVolume)
#undef GMENU_VOLUME

// ---- control devices and sensitivities of the player the pages show ----

#define GMENU_DEVICE(NAME, FIELD)                                                                                      \
  void Set##NAME##Dev(stMenuObject *p_stObject) {                                                                      \
    GMenu_fn_bReadInstanceCode(p_stObject, g_a_szDeviceNames, g_a_ucDeviceCodes,                                       \
                               &g_a_stPlayerDevices[GMenu_fn_lShownPlayer()].FIELD);                                   \
  }                                                                                                                    \
  void Get##NAME##Dev(stMenuObject *p_stObject) {                                                                      \
    GMenu_fn_vShowInstanceCode(p_stObject, g_a_szDeviceNames, g_a_ucDeviceCodes,                                       \
                               g_a_stPlayerDevices[GMenu_fn_lShownPlayer()].FIELD);                                    \
  }

GMENU_DEVICE(Direction, ucSteeringDevice)
GMENU_DEVICE(Gear, ucGearDevice)
GMENU_DEVICE(Acceleration, ucThrottleDevice)
#undef GMENU_DEVICE

void SetAccelerationSens(stMenuObject *p_stObject) {
  // The value object supplies a whole number by truncation. When the object is of another kind the
  // sensitivity keeps its value.
  GMenu_fn_bReadValue(p_stObject, &g_a_stPlayerDevices[GMenu_fn_lShownPlayer()].lThrottleSensitivity);
}
void GetAccelerationSens(stMenuObject *p_stObject) {
  GMenu_fn_vShowValue(p_stObject,
                      static_cast<float>(g_a_stPlayerDevices[GMenu_fn_lShownPlayer()].lThrottleSensitivity));
}
void SetDirectionSens(stMenuObject *p_stObject) {
  GMenu_fn_bReadValue(p_stObject, &g_a_stPlayerDevices[GMenu_fn_lShownPlayer()].lSteeringSensitivity);
}
void GetDirectionSens(stMenuObject *p_stObject) {
  GMenu_fn_vShowValue(p_stObject,
                      static_cast<float>(g_a_stPlayerDevices[GMenu_fn_lShownPlayer()].lSteeringSensitivity));
}

// ---- kept options ----

namespace {

// One row ties an ini key to the live variable it stands for, so writing and reading share the
// same table. lDefault replaces a kept number outside lMin..lMax; a missing key does not bring it
// in. szKey is borrowed and must outlive the row.
struct stKeptOption {
  const char *szKey;
  int32_t *p_lValue;
  int32_t lMin, lMax, lDefault;
};

// The options kept as numbers, with their ranges and defaults.
std::vector<stKeptOption> fn_a_stKeptOptions() {
  stDisplayOptions &d = g_stDisplayOptions;
  std::vector<stKeptOption> a = {
      {"Z9OPT_ENGINESOUND", &d.lEngineSoundOn, 0, 1, 1},
      {"Z9OPT_ENGINEVOLUME", &d.lEngineVolume, 0, C_lMaxSoundVolume, 100},
      {"Z9OPT_COMMENTSOUND", &d.lCommentSoundOn, 0, 1, 1},
      {"Z9OPT_COMMENTVOLUME", &d.lCommentVolume, 0, C_lMaxSoundVolume, 100},
      {"Z9OPT_OTHERSOUND", &d.lOtherSoundOn, 0, 1, 1},
      {"Z9OPT_OTHERVOLUME", &d.lOtherVolume, 0, C_lMaxSoundVolume, 100},
      {"Z9OPT_SKY", &d.lSky, 0, 1, 1},
      {"Z9OPT_BACKGROUND", &d.lBackground, 0, 1, 1},
      {"Z9OPT_MIRRORS", &d.lMirrors, 0, 1, 1},
      {"Z9OPT_SCENERYTEXTURES", &d.lSceneryTextures, 0, 1, 1},
      {"Z9OPT_ROADTEXTURES", &d.lRoadTextures, 0, 1, 1},
      {"Z9OPT_TRAJECTORY", &d.lTrajectory, 0, 1, 1},
  };
  static const char *const a_szPlayer[2] = {"Z9OPT_P1_", "Z9OPT_P2_"};
  // Static because the rows hold c_str() pointers into these strings after the function has
  // returned. Each call assigns them again, so finish with one list before asking for another.
  static std::string a_szKeys[2][4];
  for (int32_t p = 0; p < 2; ++p) {
    stPlayerDevices &st = g_a_stPlayerDevices[p];
    // The names and the addresses in the next array must keep the same order, since k indexes
    // both.
    const char *a_szName[4] = {"THROTTLESENS", "STEERINGSENS", "COUNTERSTEERINGAID", "STEERINGAID"};
    int32_t *a_p_l[4] = {&st.lThrottleSensitivity, &st.lSteeringSensitivity, &st.lCounterSteeringAid, &st.lSteeringAid};
    for (int32_t k = 0; k < 4; ++k) {
      a_szKeys[p][k] = std::string(a_szPlayer[p]) + a_szName[k];
      // k 0 and 1 are the sensitivities, which accept any 32-bit value; k 2 and 3 are the aids,
      // limited to 0 or 1. All four default to 0. For p = 1 and k = 0 the key is
      // "Z9OPT_P2_THROTTLESENS".
      a.push_back({a_szKeys[p][k].c_str(), a_p_l[k], k < 2 ? INT32_MIN : 0, k < 2 ? INT32_MAX : 1, 0});
    }
  }
  return a;
}

// The devices are bytes, so they cannot go in stKeptOption, whose rows point to 32-bit values. The
// member pointer picks the field and lPlayer picks the record it is applied to.
struct stKeptDevice {
  int32_t lPlayer;
  const char *szKey;
  uint8_t stPlayerDevices::*p_ucField;
};
const stKeptDevice C_a_stKeptDevices[] = {
    {0, "Z9OPT_P1_STEERINGDEVICE", &stPlayerDevices::ucSteeringDevice},
    {0, "Z9OPT_P1_GEARDEVICE", &stPlayerDevices::ucGearDevice},
    {0, "Z9OPT_P1_THROTTLEDEVICE", &stPlayerDevices::ucThrottleDevice},
    {1, "Z9OPT_P2_STEERINGDEVICE", &stPlayerDevices::ucSteeringDevice},
    {1, "Z9OPT_P2_GEARDEVICE", &stPlayerDevices::ucGearDevice},
    {1, "Z9OPT_P2_THROTTLEDEVICE", &stPlayerDevices::ucThrottleDevice},
};
constexpr const char *C_szKeptResolution = "Z9OPT_RESOLUTION";
constexpr const char *C_szKeptCircuit = "Z9TMP_CIRCUIT";

void fn_vWriteNumber(const char *szKey, long lValue) {
  // Large enough for a 64-bit long: the longest text, "-9223372036854775808", takes 20 characters
  // and the terminator.
  char szText[24];
  std::snprintf(szText, sizeof szText, "%ld", lValue);
  PLT_fn_bWriteProfileString(C_szIniSection, szKey, szText, g_szIniFile);
}

// The value of a key, or lMissing when the key is not there (or not a number).
long fn_lReadNumber(const char *szKey, long lMissing) {
  char szText[32];
  // With the empty default, an absent key and a key with no value look alike, and both give
  // lMissing.
  PLT_fn_ulGetProfileString(C_szIniSection, szKey, "", szText, sizeof szText, g_szIniFile);
  if (szText[0] == '\0') return lMissing;
  char *p_cEnd = nullptr;
  const long lValue = std::strtol(szText, &p_cEnd, 10);
  // The whole text must be consumed: "12" gives 12, while "12abc" stops at the 'a' and gives
  // lMissing.
  return p_cEnd != nullptr && *p_cEnd == '\0' ? lValue : lMissing;
}

} // namespace

void fn_vWriteKeptOptions() {
  // Without an ini file name there is nowhere to write, so g_szIniFile must be set before this
  // call for anything to be kept.
  if (g_szIniFile[0] == '\0') return;
  for (const stKeptOption &st : fn_a_stKeptOptions()) fn_vWriteNumber(st.szKey, *st.p_lValue);
  fn_vWriteNumber(C_szKeptResolution, g_stDisplayOptions.ucResolution);
  for (const stKeptDevice &st : C_a_stKeptDevices)
    fn_vWriteNumber(st.szKey, g_a_stPlayerDevices[st.lPlayer].*st.p_ucField);
  // With no race circuit the key is not written, so a circuit kept earlier stays in the file.
  if (g_lNbRaceCircuits > 0 && g_a_p_stRaceCircuits[0] != nullptr) {
    char szFile[C_lCircuitTextSize + 8];
    // The name is kept with ".lev" at its end; fn_vReadKeptOptions cuts it off again before
    // comparing.
    std::snprintf(szFile, sizeof szFile, "%s.lev", g_a_p_stRaceCircuits[0]->szKeyName);
    PLT_fn_bWriteProfileString(C_szIniSection, C_szKeptCircuit, szFile, g_szIniFile);
  }
}

void fn_vReadKeptOptions() {
  if (g_szIniFile[0] == '\0') return;
  // Stands for "no such key". It lies outside the ranges of ordinary settings, whereas 0 or -1
  // could be a real sensitivity.
  constexpr long C_lMissing = LONG_MIN;
  for (const stKeptOption &st : fn_a_stKeptOptions()) {
    const long lValue = fn_lReadNumber(st.szKey, C_lMissing);
    // A missing key leaves the variable at its present value, while a number out of range is
    // replaced: Z9OPT_SKY kept as 5 becomes its default, 1.
    if (lValue == C_lMissing) continue;
    *st.p_lValue = lValue < st.lMin || lValue > st.lMax ? st.lDefault : static_cast<int32_t>(lValue);
  }
  // The kept sounds reach the sound engine's lines: a kind's line is its volume while it is
  // on, else 0; a kind with neither key kept leaves its line.
  const struct {
    const char *szOn, *szVolume;
    const int32_t *p_lOn, *p_lVolume;
    void (*p_fnLine)(int32_t);
  } a_stSounds[] = {
      {"Z9OPT_ENGINESOUND", "Z9OPT_ENGINEVOLUME", &g_stDisplayOptions.lEngineSoundOn, &g_stDisplayOptions.lEngineVolume,
       fn_vSetMotorSoundVolume},
      {"Z9OPT_COMMENTSOUND", "Z9OPT_COMMENTVOLUME", &g_stDisplayOptions.lCommentSoundOn,
       &g_stDisplayOptions.lCommentVolume, fn_vSetCommentSoundVolume},
      {"Z9OPT_OTHERSOUND", "Z9OPT_OTHERVOLUME", &g_stDisplayOptions.lOtherSoundOn, &g_stDisplayOptions.lOtherVolume,
       fn_vSetOtherSoundVolume},
  };
  // This must follow the option loop, since it uses the values just read. The keys are looked up
  // again because a value alone does not tell whether it came from the file. With the engine sound
  // kept as 0 and its volume as 80 the line gets 0; with the sound at 1 it gets 80.
  for (const auto &st : a_stSounds)
    if (fn_lReadNumber(st.szOn, C_lMissing) != C_lMissing || fn_lReadNumber(st.szVolume, C_lMissing) != C_lMissing)
      st.p_fnLine(*st.p_lOn != 0 ? *st.p_lVolume : 0);
  const long lResolution = fn_lReadNumber(C_szKeptResolution, C_lMissing);
  // The code is checked as a long before it is narrowed to a byte; otherwise 257 would turn into 1
  // and pass. An unknown code such as 2 becomes 0.
  if (lResolution != C_lMissing)
    g_stDisplayOptions.ucResolution =
        lResolution == 0 || lResolution == 1 || lResolution == 3 ? static_cast<uint8_t>(lResolution) : 0;
  for (const stKeptDevice &st : C_a_stKeptDevices) {
    const long lCode = fn_lReadNumber(st.szKey, C_lMissing);
    if (lCode == C_lMissing) continue;
    // The test comes before the cast for the same reason as with the resolution. A code outside
    // 0..3 selects 0, the keyboard.
    g_a_stPlayerDevices[st.lPlayer].*st.p_ucField = lCode >= 0 && lCode <= 3 ? static_cast<uint8_t>(lCode) : 0;
  }
  // The kept circuit becomes the current one when the table has it.
  char szCircuit[64];
  PLT_fn_ulGetProfileString(C_szIniSection, C_szKeptCircuit, "", szCircuit, sizeof szCircuit, g_szIniFile);
  // Cuts at the last dot, so "a.b.lev" becomes "a.b"; a name without a dot is compared as it
  // stands.
  if (char *p_cDot = std::strrchr(szCircuit, '.')) *p_cDot = '\0';
  // The circuit table must be filled before this function runs: with g_lNbCircuits at 0 nothing is
  // found and the current circuit stays. An empty kept name and the entry marked
  // C_szCircuitNotOffered are refused.
  for (int32_t i = 0; i < g_lNbCircuits && i < C_lNbMaxCircuits; ++i)
    if (szCircuit[0] != '\0' && std::strcmp(g_a_stCircuitDesc[i].szKeyName, szCircuit) == 0 &&
        std::strcmp(g_a_stCircuitDesc[i].szKeyName, C_szCircuitNotOffered) != 0) {
      // The race list points into the table and does not copy the entry, so the table must stay in
      // place while the list is used.
      g_a_p_stRaceCircuits[0] = &g_a_stCircuitDesc[i];
      // An empty list grows to one circuit. A longer one keeps its length and has just its first
      // entry replaced.
      if (g_lNbRaceCircuits < 1) g_lNbRaceCircuits = 1;
      break;
    }
}
