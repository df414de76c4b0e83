// The trace output.
#include "overlay/trace.h"

#include <cstdarg>
#include <cstdio>

#include "core/debugtools.h"

// Formats each trace message into one shared buffer, where the latest stays readable, counts it
// and passes the text on.
char g_szTraceMessage[C_ulTraceMessageSize];
int32_t g_lNbTraceMessages = 0;

void fn_vTraceMessage(const char *szFormat, ...) {
  va_list xArgs;
  va_start(xArgs, szFormat);
  std::vsnprintf(g_szTraceMessage, sizeof g_szTraceMessage, szFormat, xArgs);
  va_end(xArgs);
  ++g_lNbTraceMessages;
  fn_vDebugTrace(g_szTraceMessage);
}
