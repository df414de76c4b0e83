// Error reporting boxes: fatal errors and warnings shown by the main thread.
#pragma once
#include <cstdint>

// Fatal box with a fixed text; does not return.
[[noreturn]] void fn_vFatalErrorBox(const char *szText);
// Fatal box with a text of the error dictionary (key, detail, arguments); does not return.
[[noreturn]] void fn_vFatalError(const char *szKey, const char *szDetail, ...);
// Warning box with a dictionary text; returns the box's result once it is closed.
int32_t fn_vWarning(uint32_t ulBoxFlags, const char *szKey, ...);
