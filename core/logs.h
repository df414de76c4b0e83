// Logs and the configuration-line reader.
// Trace channels: 18 append-only files in the folder "Log" (relative to the
// current directory), lines "%ld,%ld>%s\n" with the channel's line counter and
// the millisecond tick. Each channel has its own mutex, taken by every write, so
// lines of two threads never interleave. The debug log is "log\log.txt"; the
// game log "Zarn.log".
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// ---- configuration lines ----
constexpr size_t C_ulConfigLineSize = 256;
// Reads the next line that does not begin with ';' into szLine (C_ulConfigLineSize
// bytes) and strips its newline (a "\r\n" ending too). Returns szLine, or NULL at
// the end of the stream, leaving szLine unchanged. An empty line is returned as "".
// A line longer than 255 characters comes back in pieces.
char *fn_szReadConfigLine(char *szLine, FILE *p_xFile);
// The same with lines of at most 127 characters, copied into szDest (128 bytes);
// the end of the stream is the fatal error "3D"/"TEXTURE". Returns 0.
int32_t fn_vReadConfigLineInto(char *szDest, FILE *p_xFile);
void fn_vSkipConfigLine(FILE *p_xFile);

// ---- trace channels ----
constexpr uint16_t LOG_C_uwNbChannels = 18;
constexpr size_t LOG_C_ulChannelNameSize = 20;
constexpr size_t LOG_C_ulFormatBufferSize = 200;
constexpr size_t LOG_C_ulHexBufferSize = 600;
extern const char g_a_szLogChannelName[LOG_C_uwNbChannels][LOG_C_ulChannelNameSize];

// Closes a held file, enables the channel and holds its file open for appending.
void LOG_fn_vOpenChannel(uint16_t uwChannel);
// Closes a held file and enables the channel; later lines open, append and close.
void LOG_fn_vCloseChannel(uint16_t uwChannel);
// Closes a held file, disables the channel and releases its mutex.
void LOG_fn_vFreeChannel(uint16_t uwChannel);
// Writes one line whether the channel is enabled or not.
void LOG_fn_vWriteLine(uint16_t uwChannel, const char *szText);
// The writers below write one line only when the channel is enabled; formatted
// text is cut to LOG_C_ulFormatBufferSize - 1 characters.
void LOG_fn_vWrite(uint16_t uwChannel, const char *szText);
void LOG_fn_vPrintf(uint16_t uwChannel, const char *szFormat, ...) __attribute__((format(printf, 2, 3)));
void LOG_fn_vWriteHex(uint16_t uwChannel, const char *szTitle, const uint8_t *p_ucBytes, size_t ulCount);
// Empties the channel's file (the line counter keeps its value).
void LOG_fn_vResetChannel(uint16_t uwChannel);
void LOG_fn_vWriteValue(uint16_t uwChannel, const char *szText, long lValue);
void LOG_fn_vWrite2Values(uint16_t uwChannel, const char *szText1, long lValue1, const char *szText2, long lValue2);
void LOG_fn_vWrite3Values(uint16_t uwChannel, const char *szText1, long lValue1, const char *szText2, long lValue2,
                          const char *szText3, long lValue3);
void LOG_fn_vWrite4Values(uint16_t uwChannel, const char *szText1, long lValue1, const char *szText2, long lValue2,
                          const char *szText3, long lValue3, const char *szText4, long lValue4);
void LOG_fn_vWrite2Texts(uint16_t uwChannel, const char *szText1, const char *szText2);
void LOG_fn_vWrite3Texts(uint16_t uwChannel, const char *szText1, const char *szText2, const char *szText3);
void LOG_fn_vWriteValueText(uint16_t uwChannel, const char *szText1, long lValue, const char *szText2);
void LOG_fn_vWriteTextValue(uint16_t uwChannel, const char *szText1, const char *szText2, long lValue);
// State of a channel (for the network code's checks and for tests).
bool LOG_fn_bChannelEnabled(uint16_t uwChannel);
int32_t LOG_fn_lChannelLineCount(uint16_t uwChannel);

// ---- debug log ----
void fn_vDebugLogText(const char *szText);
void fn_vDebugLogValue(const char *szText, long lValue);
void fn_vDebugLog2Values(const char *szText1, long lValue1, const char *szText2, long lValue2);
void fn_vDebugLog3Values(const char *szText1, long lValue1, const char *szText2, long lValue2, const char *szText3,
                         long lValue3);
void fn_vDebugLog4Values(const char *szText1, long lValue1, const char *szText2, long lValue2, const char *szText3,
                         long lValue3, const char *szText4, long lValue4);
void fn_vDebugLog2Texts(const char *szText1, const char *szText2);
void fn_vDebugLog3Texts(const char *szText1, const char *szText2, const char *szText3);
void fn_vDebugLogValueText(const char *szText1, long lValue, const char *szText2);
void fn_vResetDebugLog();

// ---- game log ----
// Makes the standard error stream the game log.
void fn_vSetGameLogFile();
extern FILE *g_p_xGameLog;
// Appends the text unchanged to "Zarn.log".
void fn_vAppendGameLog(const char *szText);
