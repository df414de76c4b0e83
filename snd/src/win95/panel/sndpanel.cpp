// The option panel of the mixing driver: a sound-option page of its own for the game's
// menus. The game hands it the menu function dictionary; the panel writes its records
// over the start of it and names its page files; its functions then run the page until
// ExitSoundMenu asks the game to leave.
#include "snd/src/win95/panel/sndpanel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/plat_window.h"
#include "snd/src/drvhost/snd_drvhost.h"
#include "snd/src/win95/panel/sndpanel_sxd.h"

namespace {

constexpr const char *C_szBoxCaption = "Menu pour WinMM";
constexpr const char *C_szMainFile = "Z9data\\menuson\\sndpanel\\sndpanel.med";
constexpr const char *C_szMenuFolder = "Z9data\\menuson\\sndpanel\\";
constexpr const char *C_szStartPage = "P1.scp";

// The request word of the last caller.
int32_t *g_p_lSndPanelRequest;

void fn_vBox(const char *szText) { PLT_fn_lMessageBox(nullptr, szText, C_szBoxCaption, MB_OK); }

void fn_vCopyText(char *szBuffer, const char *szText) {
  if (szBuffer != nullptr) std::snprintf(szBuffer, C_ulSndPanelTextSize, "%s", szText);
}

} // namespace

void Son_fn_vSetOption1(stMenuObject *) {
  fn_vBox("SetOption1");
  SND_fn_vSetStereoSxd(1);
}

void Son_fn_vSetOption2(stMenuObject *) {
  fn_vBox("SetOption2");
  // The page's second choice is mono: without it nothing would switch stereo off again.
  SND_fn_vSetStereoSxd(0);
}

void Son_fn_vGetOption1(stMenuObject *) { fn_vBox("GetOption1"); }

void Son_fn_vGetOption2(stMenuObject *) { fn_vBox("GetOption2"); }

void ExitSoundMenu(stMenuObject *) {
  if (g_p_lSndPanelRequest != nullptr) *g_p_lSndPanelRequest = C_lSoundMenuLeave;
}

const stMenuFunctionEntry g_a_stSndPanelFunctions[C_lSndPanelNbRecords] = {
    {Son_fn_vSetOption1, "Son_fn_vSetOption1"}, {Son_fn_vSetOption2, "Son_fn_vSetOption2"},
    {Son_fn_vGetOption1, "Son_fn_vGetOption1"}, {Son_fn_vGetOption2, "Son_fn_vGetOption2"},
    {ExitSoundMenu, "ExitSoundMenu"},           {nullptr, ""}};

extern "C" void MENUSON_fn_vGetMenuInfo(char *szMainFile, char *szMenuFolder, char *szStartPage,
                                        stMenuFunctionEntry *a_stTable, int32_t lTableSize, void *p_vHostModule,
                                        int32_t *p_lRequest) {
  g_p_lSndPanelRequest = p_lRequest;
  SND_fn_vBindHostSnd(p_vHostModule);
  SND_fn_vBindSxdSnd(SND_fn_vGetHModuleWav());
  // Whole records only, never more than the panel has: a size below one record copies
  // nothing (a cut record would leave a function without its name).
  if (a_stTable != nullptr && lTableSize > 0) {
    const size_t ulRecords = std::min(static_cast<size_t>(lTableSize) / sizeof(stMenuFunctionEntry),
                                      static_cast<size_t>(C_lSndPanelNbRecords));
    std::memcpy(a_stTable, g_a_stSndPanelFunctions, ulRecords * sizeof(stMenuFunctionEntry));
  }
  fn_vCopyText(szMainFile, C_szMainFile);
  fn_vCopyText(szStartPage, C_szStartPage);
  fn_vCopyText(szMenuFolder, C_szMenuFolder);
}
