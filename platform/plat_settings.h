// The environment settings the platform layer reads, checked once at start-up so that
// a bad value is one clear message instead of a silent fallback.
#pragma once
#include <cstddef>

// Checks every ZARN_* setting the platform reads, and that the sdl back end, when it is
// asked for, has a display. Returns false with one line (no trailing newline) saying what
// is wrong and what to do in szError.
bool PLT_fn_bCheckSettings(char *szError, size_t ulErrorSize);

// A file the program will write: an existing writable file, or a new one in an existing
// writable folder. False with *p_szWhy saying what is wrong ("its folder does not exist ...").
bool PLT_fn_bIsOutputFile(const char *szPath, const char **p_szWhy);

// The settings with one line each, for the programs' --help.
extern const char *const PLT_g_szSettingsHelp;
