// velmo's side of the option panel: the binding of the loaded driver's panel at the end of
// the sound start, and the two menu functions that offer it and ask for it.
#include "snd/src/snd_option_panel.h"
#include "snd/src/snd_drivers.h"

#include <cstdio>
#include <cstring>

#include "menus/menu_functions.h"
#include "menus/menu_object.h"
#include "core/settings.h"
#include "platform/plat_dynlib.h"
#include "platform/plat_profile.h"
#include "race/game_state.h"
#include "snd/src/snd_event.h"
#include "snd/src/snd_kernel.h"
#include "snd/src/snd_play_driver.h"

SND_tdpfnGetMenuInfo g_p_fnGetMenuInfo;
char g_szSndPanelLabel[C_ulSndPanelTextSize] = "xx";
char g_szSndPanelPath[C_ulSndPanelTextSize + 32];

namespace {

// The panel library last loaded and its path: it is never freed, and a later sound start
// with the same driver finds it again.
void *g_p_vSndPanelLibrary;
char g_szSndPanelLoaded[sizeof g_szSndPanelPath];

constexpr size_t C_ulMaxLabelLength = 8;

} // namespace

bool SND_fn_bIsPanelLabel(const char *szLabel) {
  if (szLabel == nullptr) return false;
  // ASCII only, whatever the locale.
  auto fn_bLetterOrDigit = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  };
  size_t ulLength = 0;
  for (; szLabel[ulLength] != '\0'; ++ulLength)
    if (ulLength == C_ulMaxLabelLength || !fn_bLetterOrDigit(szLabel[ulLength])) return false;
  return ulLength > 0;
}

void SND_fn_vBindOptionPanel() {
  g_p_fnGetMenuInfo = nullptr;
  g_szSndPanelPath[0] = '\0';
  std::snprintf(g_szSndPanelLabel, sizeof g_szSndPanelLabel, "xx");
  // Mend: with the whole sound switched off (Sound_ON_OFF) no driver is loaded, so there is no
  // driver's panel to look for, nor a line to say it is missing.
  if (!g_bSoundOn) return;
  SND_fn_vGetTargetLabel(g_szSndPanelLabel, static_cast<int32_t>(sizeof g_szSndPanelLabel));
  g_szSndPanelLabel[sizeof g_szSndPanelLabel - 1] = '\0';
  if (!SND_fn_bIsPanelLabel(g_szSndPanelLabel)) {
    std::fprintf(stderr, "sound: the driver's label is no panel label: no option panel\n");
    return;
  }
  const int iLength = std::snprintf(g_szSndPanelPath, sizeof g_szSndPanelPath, "%s\\SNDPNL%s.dll",
                                    SND_fn_szGetSoftDirectory(), g_szSndPanelLabel);
  if (iLength < 0 || static_cast<size_t>(iLength) >= sizeof g_szSndPanelPath) {
    std::fprintf(stderr, "sound: the option panel's path is too long: no option panel\n");
    g_szSndPanelPath[0] = '\0';
    return;
  }
  if (g_p_vSndPanelLibrary == nullptr || std::strcmp(g_szSndPanelLoaded, g_szSndPanelPath) != 0) {
    void *p_vLibrary = PLT_fn_p_vLoadLibrary(g_szSndPanelPath);
    if (p_vLibrary == nullptr) {
      std::fprintf(stderr, "sound: no option panel: %s cannot be loaded\n", g_szSndPanelPath);
      return;
    }
    if (PLT_fn_p_vGetProcAddress(p_vLibrary, C_szSndPanelEntryName) == nullptr) {
      std::fprintf(stderr, "sound: no option panel: %s lacks %s\n", g_szSndPanelPath, C_szSndPanelEntryName);
      PLT_fn_vFreeLibrary(p_vLibrary);
      return;
    }
    // A panel bound before stays loaded too: its functions may still be in a table.
    g_p_vSndPanelLibrary = p_vLibrary;
    std::snprintf(g_szSndPanelLoaded, sizeof g_szSndPanelLoaded, "%s", g_szSndPanelPath);
  }
  g_p_fnGetMenuInfo =
      reinterpret_cast<SND_tdpfnGetMenuInfo>(PLT_fn_p_vGetProcAddress(g_p_vSndPanelLibrary, C_szSndPanelEntryName));
}

void ExtraSoundOption(stMenuObject *) { g_lSoundMenuRequest = C_lSoundMenuOpen; }

void GetExtraSoundOption(stMenuObject *p_stObject) {
  if (p_stObject == nullptr || p_stObject->p_fnSetSelectable == nullptr) return;
  p_stObject->p_fnSetSelectable(p_stObject, g_p_fnGetMenuInfo != nullptr || SND_fn_bCanSetupTarget() != 0 ? 1 : 0);
}

void SND_fn_vSaveStereoSetting() {
  if (!g_bSndEngineUp) return;
  PLT_fn_bWriteProfileString(C_szIniSection, C_szIniKeyStereo, SND_fn_bGetStereoPlay() != 0 ? "1" : "0", g_szIniFile);
}

void SND_fn_vApplyStereoSetting() {
  if (!g_bSndEngineUp) return;
  char szValue[8] = "";
  PLT_fn_ulGetProfileString(C_szIniSection, C_szIniKeyStereo, "", szValue, sizeof szValue, g_szIniFile);
  if (std::strcmp(szValue, "0") == 0 || std::strcmp(szValue, "1") == 0) SND_fn_vSetStereoPlay(szValue[0] - '0');
}
