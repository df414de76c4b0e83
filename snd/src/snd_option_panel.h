// The option panel of the sample driver: a plug-in library named after the driver's
// label ("SNDPNLwm.dll" for mmsnd) in the soft directory, with one entry point that lends
// the game's menus a page of its own. velmo binds it at the end of its sound start; the
// game loop opens it when a menu asked for it (the request word) and the menus end.
#pragma once
#include <cstddef>
#include <cstdint>

struct stMenuFunctionEntry;

// The panel's entry point: it fills the three 256-byte buffers with its main script
// file, its menu folder and its start page (relative to the installation), copies its own
// records over the start of the given menu function table (at most the given byte size),
// binds the host's services from the host module and keeps the request word, which its
// exit function sets to 2.
typedef void (*SND_tdpfnGetMenuInfo)(char *szMainFile, char *szMenuFolder, char *szStartPage,
                                     stMenuFunctionEntry *a_stTable, int32_t lTableSize, void *p_vHostModule,
                                     int32_t *p_lRequest);
constexpr const char *C_szSndPanelEntryName = "_MENUSON_fn_vGetMenuInfo@28";
constexpr size_t C_ulSndPanelTextSize = 256;
// The panel's own records: five functions and a terminator.
constexpr int32_t C_lSndPanelNbRecords = 6;

// The sound-menu request word (g_lSoundMenuRequest) and its values.
constexpr int32_t C_lSoundMenuNone = 0;
constexpr int32_t C_lSoundMenuOpen = 1;
constexpr int32_t C_lSoundMenuLeave = 2;
constexpr int32_t C_lSoundMenuNoPanel = 3;

// The bound entry point, null when the driver has no panel.
extern SND_tdpfnGetMenuInfo g_p_fnGetMenuInfo;
// The driver's label ("xx" without a driver) and the panel path built from it ("" when the
// label is not a panel label).
extern char g_szSndPanelLabel[C_ulSndPanelTextSize];
extern char g_szSndPanelPath[C_ulSndPanelTextSize + 32];

// A label names a file: 1 to 8 ASCII letters or digits; any other label means no panel.
bool SND_fn_bIsPanelLabel(const char *szLabel);

// Looks for the loaded driver's panel in the soft directory and keeps its entry point.
// A panel once loaded stays loaded for the rest of the process. A missing library or
// entry point leaves no panel and writes one line naming the file to stderr.
void SND_fn_vBindOptionPanel();

// The driver's stereo state, kept in the game's ini under its own key: written on the way
// back from the panel, applied by the sound start once the driver runs (a missing or
// unusable value leaves the driver as it starts).
constexpr const char *C_szIniKeyStereo = "Z9OPT_STEREO";
void SND_fn_vSaveStereoSetting();
void SND_fn_vApplyStereoSetting();
