// Sound kernel errors: every raise adds a report to the run's report file; codes 1..6 end
// the process, higher codes are warnings that never stay pending.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>

#include "core/erm.h"
#include "platform/plat_path.h"
#include "platform/plat_window.h"
#include "snd/src/snd_kernel.h"

uint8_t g_ucSndModuleId = ERM_C_ucNotRegistered;
uint16_t g_uwSndLastError;
char g_szSndLastErrorText[256];

namespace {
constexpr size_t C_ulDumpSize = 10000;
constexpr long C_lNbReportFiles = 1000;
// The abort/retry/ignore box and its answers.
constexpr uint32_t C_ulBoxAbortRetryIgnore = 0x0002;
constexpr uint32_t C_ulBoxTopMost = 0x00040000;
constexpr int32_t C_lAnswerAbort = 3;
constexpr int32_t C_lAnswerRetry = 4;

void fn_vWriteText(FILE *p_xFile, const char *szText) { std::fwrite(szText, 1, std::strlen(szText), p_xFile); }

int32_t fn_lBusyBox(const char *szCaption, const char *szText) {
  switch (PLT_fn_lMessageBox(nullptr, szText, szCaption, C_ulBoxAbortRetryIgnore | C_ulBoxTopMost)) {
  case C_lAnswerAbort: return 4;
  case C_lAnswerRetry: return 2;
  default: return 3;
  }
}
} // namespace

void SND_fn_vLogLine(const char *szText) { std::fprintf(stderr, "sound: %s\n", szText); }

namespace {
// Mend: one report file a run, appended and bounded, instead of a new file for every
// raise (a race with a full voice table left hundreds of them, each found by testing the
// names from 0). A run is one start of the engine; its file is the first free report name.
constexpr size_t C_ulReportBytesPerRun = 1 << 20;
std::mutex g_stReportLock;
std::string g_szRunReport; // absolute path, empty until the run's first report
size_t g_ulRunReportBytes = 0;
bool g_bRunReportFull = false;

void fn_vForgetRunReport() {
  std::lock_guard<std::mutex> stGuard(g_stReportLock);
  g_szRunReport.clear();
  g_ulRunReportBytes = 0;
  g_bRunReportFull = false;
}

// Opens the run's report file: the first free name on the run's first report, else the
// run's file for appending. Null when every name is taken or the file cannot be opened.
FILE *fn_p_xOpenRunReport(bool *p_bNew) {
  *p_bNew = g_szRunReport.empty();
  if (!*p_bNew) return std::fopen(g_szRunReport.c_str(), "ab");
  char szName[32];
  for (long l = 0; l < C_lNbReportFiles; ++l) {
    std::snprintf(szName, sizeof szName, "SNDdbg%ld.txt", l);
    if (PLT_fn_bFileExists(szName)) continue;
    // "x": created only when it does not exist, so an old report is never overwritten.
    FILE *p_xFile = std::fopen(szName, "wbx");
    if (p_xFile == nullptr) return nullptr;
    std::error_code xError;
    g_szRunReport = std::filesystem::absolute(szName, xError).string();
    if (xError) g_szRunReport = szName;
    return p_xFile;
  }
  return nullptr;
}
} // namespace

void SND_fn_vWriteReportFile() {
  std::lock_guard<std::mutex> stGuard(g_stReportLock);
  if (g_bRunReportFull) return;
  static char s_szEvents[C_ulDumpSize], s_szVoices[C_ulDumpSize];
  SND_fn_vDumpEventList(s_szEvents, sizeof s_szEvents);
  SND_fn_vDumpVoiceList(s_szVoices, sizeof s_szVoices);
  bool bNew = false;
  FILE *p_xFile = fn_p_xOpenRunReport(&bNew);
  if (p_xFile == nullptr) return;
  std::time_t xNow = std::time(nullptr);
  std::tm stNow{};
  localtime_r(&xNow, &stNow);
  char szHead[96];
  std::snprintf(szHead, sizeof szHead, "%s %d:%d:%d on %d %d %d\n\n", bNew ? "Report file created" : "\nReport added",
                stNow.tm_hour, stNow.tm_min, stNow.tm_sec, stNow.tm_mday, stNow.tm_mon + 1, stNow.tm_year + 1900);
  std::string szReport = szHead;
  szReport += "\nEVENTS LIST***************************\n";
  szReport += s_szEvents;
  szReport += "\nVOICES LIST***************************\n";
  szReport += s_szVoices;
  szReport += "\nEND***************************\n";
  // The closing line always has room: a report that would leave none is its place.
  static const std::string s_szFull = "\nThe report file is full: the further reports of this run are left out.\n";
  if (g_ulRunReportBytes + szReport.size() + s_szFull.size() > C_ulReportBytesPerRun) {
    szReport = s_szFull;
    g_bRunReportFull = true;
  }
  fn_vWriteText(p_xFile, szReport.c_str());
  g_ulRunReportBytes += szReport.size();
  std::fclose(p_xFile);
}

extern "C" void SND_fn_vDisplayError(uint16_t uwCode, const char *szText) {
  if (szText == nullptr) szText = "";
  g_uwSndLastError = uwCode;
  std::snprintf(g_szSndLastErrorText, sizeof g_szSndLastErrorText, "%s", szText);
  SND_fn_vWriteReportFile();
  if (uwCode <= C_uwSndFatalUpTo) {
    char szLine[320];
    std::snprintf(szLine, sizeof szLine, "fatal error %u %s", static_cast<unsigned>(uwCode), szText);
    SND_fn_vLogLine(szLine);
  }
  Erm_fn_vRaiseError(g_ucSndModuleId, uwCode, C_uwSndFatalUpTo + 1, szText, C_ulSndErrorOwner);
  // A warning: read and clear at once, so it never stays pending.
  (void)Erm_fn_uwGetLastError(g_ucSndModuleId, C_ulSndErrorOwner);
  Erm_fn_vClearError(C_ulSndErrorOwner);
}

// Mend: registered once per process, so the engine can start again after a shutdown.
extern "C" void SND_fn_vInitErrorSnd() {
  if (g_ucSndModuleId == ERM_C_ucNotRegistered) Erm_fn_vInitModuleId(&g_ucSndModuleId);
  fn_vForgetRunReport();
}

// The next start of the engine reports into a file of its own.
extern "C" void SND_fn_vDesInitErrorSnd() { fn_vForgetRunReport(); }

extern "C" void _snd_assert(const char *szExpression, const char *szFile, int32_t lLine) {
  SND_fn_vDebugBreak();
  char szCaption[256];
  std::snprintf(szCaption, sizeof szCaption, "Sound-Assertion failed in %s (Line n\xC2\xB0 %d)", szFile ? szFile : "",
                static_cast<int>(lLine));
  PLT_fn_lMessageBox(nullptr, szExpression ? szExpression : "", szCaption, MB_OK | C_ulBoxTopMost);
  SND_fn_vDebugBreak();
}

extern "C" int32_t snd_erreur_init(int32_t) {
  return fn_lBusyBox("Sound-Driver is busy", "Close the application using your sound-driver to try again\nor "
                                             "you'll not be abble to hear any sound");
}

extern "C" int32_t SND_fn_iErreurInit(int32_t) {
  return fn_lBusyBox("CD-Driver is busy", "Insert a CD or\n Close the application using your CD to try again\nor "
                                          "you'll not be abble to hear any music");
}
