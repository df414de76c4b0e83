// Trace channels, the debug and game logs, and the configuration-line reader.
#include "core/logs.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "core/error.h"
#include "core/maths.h"
#include "platform/plat_clock.h"
#include "platform/plat_path.h"
#include "platform/plat_thread.h"

// ---- configuration lines ----

char *fn_szReadConfigLine(char *szLine, FILE *p_xFile) {
  // Read into a buffer of our own so the caller's line stays as it was at the
  // end of the stream (readers repeat the last value for missing lines).
  char szRead[C_ulConfigLineSize];
  do {
    if (!fgets(szRead, sizeof szRead, p_xFile)) return nullptr;
  } while (szRead[0] == ';');
  size_t ulLength = strlen(szRead);
  // The length tests keep the index from dropping below 0 when the line starts with a zero byte.
  // "ab\r\n" has length 4, then 3, then 2, giving "ab"; a last line with no newline keeps all its
  // characters.
  if (ulLength > 0 && szRead[ulLength - 1] == '\n') {
    szRead[--ulLength] = '\0';
    // Files written on Windows end their lines with "\r\n".
    if (ulLength > 0 && szRead[ulLength - 1] == '\r') szRead[--ulLength] = '\0';
  }
  // ulLength is at most 255, so up to 256 bytes are copied with the terminator, and szLine must
  // have room for them.
  memcpy(szLine, szRead, ulLength + 1);
  return szLine;
}

// The loop counts on fn_vFatalError not coming back, since after a failed read there is no line to
// test or copy.
int32_t fn_vReadConfigLineInto(char *szDest, FILE *p_xFile) {
  char szRead[128];
  do {
    if (!fgets(szRead, sizeof szRead, p_xFile)) fn_vFatalError("3D", "TEXTURE");
  } while (szRead[0] == ';');
  // strcspn yields the full length when there is no newline, so an unfinished last line is kept
  // whole. For "ab\r\n" it yields 3, and the next line drops the '\r' because '\n' follows it; a
  // '\r' elsewhere stays.
  size_t ulLength = strcspn(szRead, "\n");
  if (ulLength > 0 && szRead[ulLength - 1] == '\r' && szRead[ulLength] == '\n') --ulLength;
  memcpy(szDest, szRead, ulLength);
  szDest[ulLength] = '\0';
  return 0;
}

// Lines beginning with ';' are passed over first and do not count as the skipped line. The end of
// the stream goes unreported.
void fn_vSkipConfigLine(FILE *p_xFile) {
  char szLine[C_ulConfigLineSize];
  fn_szReadConfigLine(szLine, p_xFile);
}

// ---- trace channels ----

const char g_a_szLogChannelName[LOG_C_uwNbChannels][LOG_C_ulChannelNameSize] = {
    "L0GSOrvan.log", "L0Ten.log",      "L0IPX.log",   "L0TCP.log",  "L0UDP.log",     "NetSer.log",
    "NetL1.log",     "L0Serial.log",   "L0Modem.log", "L0Link.log", "L0SBlocks.log", "L0SThread.log",
    "L0SBuffin.log", "L0SBuffout.log", "Memory.log",  "User 1.log", "User 2.log",    "User 3.log"};

namespace {

constexpr const char *C_szLogFolder = "Log";

// The constexpr constructor lets constinit set the channels up before any code runs. The atomics
// let the state queries read without the lock; the mutex is made at first use by fn_p_stMutexOf.
struct stLogChannel {
  constexpr stLogChannel(uint8_t bInitiallyEnabled = 0) : bEnabled(bInitiallyEnabled) {}
  std::atomic<int32_t> lLineCounter{0};
  std::atomic<uint8_t> bEnabled{0};
  FILE *p_xFile = nullptr; // only touched under the mutex
  std::atomic<PLT_stMutex *> p_stMutex{nullptr};
};

// Channel 17 is enabled from the start.
constinit stLogChannel g_a_stLogChannel[LOG_C_uwNbChannels] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

// Borrows a channel's counter and mutex. Its p_xFile stays null, which sends fn_vWriteLocked down
// the open, append and close path, and its bEnabled is not consulted.
constinit stLogChannel g_stDebugLog; // its file is opened for each line

// Creates the mutex on demand. Two threads can both find none and both create one; the
// compare-and-exchange lets only one of them be stored.
PLT_stMutex *fn_p_stMutexOf(stLogChannel *p_stChannel) {
  PLT_stMutex *p_stMutex = p_stChannel->p_stMutex.load();
  if (p_stMutex) return p_stMutex;
  PLT_stMutex *p_stNew = PLT_fn_p_stCreateMutex(nullptr);
  if (p_stChannel->p_stMutex.compare_exchange_strong(p_stMutex, p_stNew)) return p_stNew;
  // The race was lost: the failed exchange has loaded the stored mutex into p_stMutex, so the
  // spare is destroyed and both threads use the same one.
  PLT_fn_vDestroyMutex(p_stNew);
  return p_stMutex;
}

// Holds a channel's mutex for the length of a scope. It unlocks the pointer it locked, whatever
// the channel's pointer has become since; copying is barred because two copies would unlock twice.
struct stChannelLock {
  PLT_stMutex *p_stMutex;
  explicit stChannelLock(stLogChannel *p_stChannel) : p_stMutex(fn_p_stMutexOf(p_stChannel)) {
    PLT_fn_vLockMutex(p_stMutex);
  }
  ~stChannelLock() { PLT_fn_vUnlockMutex(p_stMutex); }
  stChannelLock(const stChannelLock &) = delete;
  stChannelLock &operator=(const stChannelLock &) = delete;
};

// Opens a log file, creating the folder "Log" when it is missing.
FILE *fn_p_xOpenLog(const char *szPath, const char *szMode) {
  // Cleared so that an ENOENT left by an earlier call cannot be taken for a missing folder below.
  errno = 0;
  FILE *p_xFile = PLT_fn_p_xOpenFile(szPath, szMode);
  // Only a missing path is worth a second try, and only once the folder exists. Any other failure
  // returns null, which the callers must expect.
  if (!p_xFile && errno == ENOENT && PLT_fn_bCreateDirectories(C_szLogFolder)) {
    p_xFile = PLT_fn_p_xOpenFile(szPath, szMode);
  }
  return p_xFile;
}

// uwChannel must already have passed fn_bValid, as it indexes the name table. A name has at most
// 19 characters, so the path with "Log\" and its terminator takes at most 24 bytes.
void fn_vChannelPath(uint16_t uwChannel, char *szPath, size_t ulSize) {
  snprintf(szPath, ulSize, "%s\\%s", C_szLogFolder, g_a_szLogChannelName[uwChannel]);
}

inline bool fn_bValid(uint16_t uwChannel) { return uwChannel < LOG_C_uwNbChannels; }

// Call it with the channel's lock held: the load and the later store are two steps, and without
// the lock two lines could carry the same number. The number printed is the count before this
// line, so the first line is 0.
void fn_vPrintLine(stLogChannel *p_stChannel, FILE *p_xFile, const char *szText) {
  const int32_t lLine = p_stChannel->lLineCounter.load();
  fprintf(p_xFile, "%ld,%ld>%s\n", static_cast<long>(lLine), static_cast<long>(PLT_fn_ulGetMilliseconds()),
          szText ? szText : "");
  p_stChannel->lLineCounter.store(fn_lWrapAdd(lLine, 1));
}

// Writes one line under the channel's lock: into the held file, or by opening,
// appending and closing szPath.
void fn_vWriteLocked(stLogChannel *p_stChannel, const char *szPath, const char *szText) {
  stChannelLock stLock(p_stChannel);
  // The held file is not flushed here, so its latest lines may stay in the stdio buffer until it
  // is closed.
  if (p_stChannel->p_xFile) {
    fn_vPrintLine(p_stChannel, p_stChannel->p_xFile, szText);
    return;
  }
  FILE *p_xFile = fn_p_xOpenLog(szPath, "a");
  // A line that cannot be written is dropped without advancing the counter.
  if (!p_xFile) return;
  fn_vPrintLine(p_stChannel, p_xFile, szText);
  fclose(p_xFile);
}

constexpr const char *C_szDebugLogPath = "log\\log.txt";

void fn_vDebugLog(const char *szFormat, ...) __attribute__((format(printf, 1, 2)));
// Formats before taking the lock, so other writers wait only for the file work. Text beyond 599
// characters is cut.
void fn_vDebugLog(const char *szFormat, ...) {
  char szText[LOG_C_ulHexBufferSize];
  va_list xArgs;
  va_start(xArgs, szFormat);
  vsnprintf(szText, sizeof szText, szFormat, xArgs);
  va_end(xArgs);
  fn_vWriteLocked(&g_stDebugLog, C_szDebugLogPath, szText);
}

} // namespace

// Gives false for a number out of range, so writers that ask here first need no range check of
// their own.
bool LOG_fn_bChannelEnabled(uint16_t uwChannel) {
  return fn_bValid(uwChannel) && g_a_stLogChannel[uwChannel].bEnabled.load() == 1;
}

int32_t LOG_fn_lChannelLineCount(uint16_t uwChannel) {
  return fn_bValid(uwChannel) ? g_a_stLogChannel[uwChannel].lLineCounter.load() : 0;
}

void LOG_fn_vOpenChannel(uint16_t uwChannel) {
  if (!fn_bValid(uwChannel)) return;
  stLogChannel *p_stChannel = &g_a_stLogChannel[uwChannel];
  stChannelLock stLock(p_stChannel);
  if (p_stChannel->p_xFile) fclose(p_stChannel->p_xFile);
  // Set before the file is opened: if opening fails, the channel is still enabled and each line
  // tries to open the file again.
  p_stChannel->bEnabled = 1;
  char szPath[64];
  fn_vChannelPath(uwChannel, szPath, sizeof szPath);
  p_stChannel->p_xFile = fn_p_xOpenLog(szPath, "a");
}

void LOG_fn_vCloseChannel(uint16_t uwChannel) {
  if (!fn_bValid(uwChannel)) return;
  stLogChannel *p_stChannel = &g_a_stLogChannel[uwChannel];
  stChannelLock stLock(p_stChannel);
  if (p_stChannel->p_xFile) fclose(p_stChannel->p_xFile);
  // Without this the next write would print to a closed stream, and the next open or free would
  // close it twice.
  p_stChannel->p_xFile = nullptr;
  p_stChannel->bEnabled = 1;
}

void LOG_fn_vFreeChannel(uint16_t uwChannel) {
  if (!fn_bValid(uwChannel)) return;
  stLogChannel *p_stChannel = &g_a_stLogChannel[uwChannel];
  {
    // The lock has its own scope because its destructor must unlock the mutex before that mutex is
    // destroyed below.
    stChannelLock stLock(p_stChannel);
    if (p_stChannel->p_xFile) fclose(p_stChannel->p_xFile);
    p_stChannel->p_xFile = nullptr;
    p_stChannel->bEnabled = 0;
  }
  // The exchange leaves null behind, so a later LOG_fn_vWriteLine on this channel simply gets a
  // new mutex from fn_p_stMutexOf.
  PLT_stMutex *p_stMutex = p_stChannel->p_stMutex.exchange(nullptr);
  if (p_stMutex) PLT_fn_vDestroyMutex(p_stMutex);
}

void LOG_fn_vWriteLine(uint16_t uwChannel, const char *szText) {
  if (!fn_bValid(uwChannel)) return;
  char szPath[64];
  // The path matters only when no file is held; fn_vWriteLocked ignores it otherwise.
  fn_vChannelPath(uwChannel, szPath, sizeof szPath);
  fn_vWriteLocked(&g_a_stLogChannel[uwChannel], szPath, szText);
}

void LOG_fn_vWrite(uint16_t uwChannel, const char *szText) {
  if (LOG_fn_bChannelEnabled(uwChannel)) LOG_fn_vWriteLine(uwChannel, szText);
}

void LOG_fn_vPrintf(uint16_t uwChannel, const char *szFormat, ...) {
  // Tested before formatting, so a disabled channel costs no formatting work.
  if (!LOG_fn_bChannelEnabled(uwChannel)) return;
  char szText[LOG_C_ulFormatBufferSize];
  va_list xArgs;
  va_start(xArgs, szFormat);
  vsnprintf(szText, sizeof szText, szFormat, xArgs);
  va_end(xArgs);
  LOG_fn_vWriteLine(uwChannel, szText);
}

void LOG_fn_vWriteHex(uint16_t uwChannel, const char *szTitle, const uint8_t *p_ucBytes, size_t ulCount) {
  if (!LOG_fn_bChannelEnabled(uwChannel)) return;
  char szText[LOG_C_ulHexBufferSize];
  int iLength = snprintf(szText, sizeof szText, "%s : ", szTitle ? szTitle : "");
  // snprintf returns the length it wanted, which can exceed the buffer; the clamp to 599 keeps
  // ulLength on the terminator.
  size_t ulLength = iLength < 0 ? 0 : (static_cast<size_t>(iLength) < sizeof szText ? iLength : sizeof szText - 1);
  // Each byte needs two digits plus the terminator. The title "A" gives "A : ", length 4, which
  // leaves room for 297 bytes; the rest are left out.
  for (size_t i = 0; i < ulCount && ulLength + 2 < sizeof szText; ++i) {
    snprintf(szText + ulLength, sizeof szText - ulLength, "%.2x", p_ucBytes[i]);
    ulLength += 2;
  }
  LOG_fn_vWriteLine(uwChannel, szText);
}

void LOG_fn_vResetChannel(uint16_t uwChannel) {
  if (!fn_bValid(uwChannel)) return;
  stLogChannel *p_stChannel = &g_a_stLogChannel[uwChannel];
  stChannelLock stLock(p_stChannel);
  char szPath[64];
  fn_vChannelPath(uwChannel, szPath, sizeof szPath);
  if (p_stChannel->p_xFile) {
    fclose(p_stChannel->p_xFile);
    // Reopening with "w" empties the file and keeps it held. If it fails, p_xFile becomes null and
    // later lines are appended one open at a time.
    p_stChannel->p_xFile = fn_p_xOpenLog(szPath, "w");
  } else {
    FILE *p_xFile = fn_p_xOpenLog(szPath, "w");
    if (p_xFile) fclose(p_xFile);
  }
}

// This and the writers below pass their texts as arguments of a fixed format, so a '%' in a text
// prints as it is. "Lap" and 3 give "Lap : 3".
void LOG_fn_vWriteValue(uint16_t uwChannel, const char *szText, long lValue) {
  LOG_fn_vPrintf(uwChannel, "%s : %ld", szText, lValue);
}
void LOG_fn_vWrite2Values(uint16_t uwChannel, const char *szText1, long lValue1, const char *szText2, long lValue2) {
  LOG_fn_vPrintf(uwChannel, "%s : %ld  %s : %ld", szText1, lValue1, szText2, lValue2);
}
void LOG_fn_vWrite3Values(uint16_t uwChannel, const char *szText1, long lValue1, const char *szText2, long lValue2,
                          const char *szText3, long lValue3) {
  LOG_fn_vPrintf(uwChannel, "%s : %ld  %s : %ld  %s : %ld", szText1, lValue1, szText2, lValue2, szText3, lValue3);
}
void LOG_fn_vWrite4Values(uint16_t uwChannel, const char *szText1, long lValue1, const char *szText2, long lValue2,
                          const char *szText3, long lValue3, const char *szText4, long lValue4) {
  LOG_fn_vPrintf(uwChannel, "%s : %ld  %s : %ld  %s : %ld  %s : %ld", szText1, lValue1, szText2, lValue2, szText3,
                 lValue3, szText4, lValue4);
}
// The texts are joined with nothing between them, so the caller supplies the spaces. They must not
// be null, since they go straight to %s.
void LOG_fn_vWrite2Texts(uint16_t uwChannel, const char *szText1, const char *szText2) {
  LOG_fn_vPrintf(uwChannel, "%s%s", szText1, szText2);
}
void LOG_fn_vWrite3Texts(uint16_t uwChannel, const char *szText1, const char *szText2, const char *szText3) {
  LOG_fn_vPrintf(uwChannel, "%s%s%s", szText1, szText2, szText3);
}
void LOG_fn_vWriteValueText(uint16_t uwChannel, const char *szText1, long lValue, const char *szText2) {
  LOG_fn_vPrintf(uwChannel, "%s : %ld  %s", szText1, lValue, szText2);
}
void LOG_fn_vWriteTextValue(uint16_t uwChannel, const char *szText1, const char *szText2, long lValue) {
  LOG_fn_vPrintf(uwChannel, "%s%s : %ld", szText1, szText2, lValue);
}

// ---- debug log ----

void fn_vDebugLogText(const char *szText) { fn_vDebugLog("%s", szText); }
// The debug writers have no enable test, and their limit is 599 characters instead of the
// channels' 199.
void fn_vDebugLogValue(const char *szText, long lValue) { fn_vDebugLog("%s : %ld", szText, lValue); }
void fn_vDebugLog2Values(const char *szText1, long lValue1, const char *szText2, long lValue2) {
  fn_vDebugLog("%s : %ld  %s : %ld", szText1, lValue1, szText2, lValue2);
}
void fn_vDebugLog3Values(const char *szText1, long lValue1, const char *szText2, long lValue2, const char *szText3,
                         long lValue3) {
  fn_vDebugLog("%s : %ld  %s : %ld  %s : %ld", szText1, lValue1, szText2, lValue2, szText3, lValue3);
}
void fn_vDebugLog4Values(const char *szText1, long lValue1, const char *szText2, long lValue2, const char *szText3,
                         long lValue3, const char *szText4, long lValue4) {
  fn_vDebugLog("%s : %ld  %s : %ld  %s : %ld  %s : %ld", szText1, lValue1, szText2, lValue2, szText3, lValue3, szText4,
               lValue4);
}
void fn_vDebugLog2Texts(const char *szText1, const char *szText2) { fn_vDebugLog("%s%s", szText1, szText2); }
void fn_vDebugLog3Texts(const char *szText1, const char *szText2, const char *szText3) {
  fn_vDebugLog("%s%s%s", szText1, szText2, szText3);
}
void fn_vDebugLogValueText(const char *szText1, long lValue, const char *szText2) {
  fn_vDebugLog("%s : %ld  %s", szText1, lValue, szText2);
}

void fn_vResetDebugLog() {
  // The same lock as the line writers take, so the file is not emptied in the middle of a line.
  // The line counter runs on.
  stChannelLock stLock(&g_stDebugLog);
  FILE *p_xFile = fn_p_xOpenLog(C_szDebugLogPath, "w");
  if (p_xFile) fclose(p_xFile);
}

// ---- game log ----

FILE *g_p_xGameLog = nullptr;

// Changes only the pointer; fn_vAppendGameLog opens its own file and does not look at it.
void fn_vSetGameLogFile() { g_p_xGameLog = stderr; }

// Adds no newline and takes no lock. Opening and closing on each call leaves nothing waiting in a
// stdio buffer; a null text still creates the file.
void fn_vAppendGameLog(const char *szText) {
  FILE *p_xFile = PLT_fn_p_xOpenFile("Zarn.log", "a+");
  if (!p_xFile) return;
  fputs(szText ? szText : "", p_xFile);
  fclose(p_xFile);
}
