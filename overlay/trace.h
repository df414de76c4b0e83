// The trace output: a formatted message handed to the debug trace hook. Reports of the
// circuit-preparation operations go here; the game never stops on them.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t C_ulTraceMessageSize = 256;
// The last message, cut to 255 characters.
extern char g_szTraceMessage[C_ulTraceMessageSize];
// Messages formatted since the start (tests read it).
extern int32_t g_lNbTraceMessages;

void fn_vTraceMessage(const char *szFormat, ...) __attribute__((format(printf, 1, 2)));
