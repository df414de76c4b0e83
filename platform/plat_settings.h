// The environment settings the platform layer reads, checked once at start-up so that
// a bad value is one clear message instead of a silent fallback.
#pragma once
#include <cstddef>

// Checks every ZARN_* setting the platform reads, and that the sdl back end, when it is
// asked for, has a display. Returns false with one line (no trailing newline) saying what
// is wrong and what to do in szError.
bool PLT_fn_bCheckSettings(char *szError, size_t ulErrorSize);

// The settings with one line each, for the programs' --help.
extern const char *const PLT_g_szSettingsHelp;
