// The option panel's binding of the sample driver velmo loaded: 45 of the driver's
// functions (all but the two transition pause and resume ones), each with an entry, a
// forwarder bearing the function's name and a default stub, bound from the driver's
// module that velmo hands over.
#pragma once
#include <cstdint>

#include "snd/src/snd_families.h"

// The panel's list is the sample-driver list without the two transition pause and resume
// functions: a name in this list of omissions expands to "~, 0", any other to itself.
#define SND_PANEL_SECOND_(a, b, ...) b
#define SND_PANEL_SECOND(...) SND_PANEL_SECOND_(__VA_ARGS__)
#define SND_PANEL_LEAVES_SND_fn_vPauseTransitionSxd ~, 0
#define SND_PANEL_LEAVES_SND_fn_vResumeTransitionSxd ~, 0
#define SND_PANEL_KEEPS(name) SND_PANEL_SECOND(SND_PANEL_LEAVES_##name, 1, ~)
#define SND_PANEL_IF(k) SND_PANEL_IF_(k)
#define SND_PANEL_IF_(k) SND_PANEL_IF_##k
#define SND_PANEL_IF_1(...) __VA_ARGS__
#define SND_PANEL_IF_0(...)

#define SND_X_PANEL_ENUM(ret, name, bytes, dflt, params, args) SND_PANEL_IF(SND_PANEL_KEEPS(name))(E_lPanel_##name, )
enum eSndPanelSxdIndex { SND_LIST_SXD(SND_X_PANEL_ENUM) E_lSndPanelNbSxd };

extern stSndDriverFunctions g_a_stSndPanelSxdFunctions[E_lSndPanelNbSxd];
extern int32_t g_bSndPanelSxdBound;

// Binds the 45 entries once from the driver's module (null: every entry is its default
// stub, so the panel's calls do nothing); later calls change nothing.
void SND_fn_vBindSxdSnd(void *p_vModule);
