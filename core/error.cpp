// Error-report boxes: the sending side of user messages 1078, 1079 and 1080,
// and the formatting of dictionary texts with typed arguments.
#include "core/error.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/settings.h"
#include "core/shell.h"
#include "platform/plat_path.h"
#include "platform/plat_thread.h"
#include "platform/plat_window.h"

std::atomic<tdpfnErrorTextLookup> g_p_fnErrorTextLookup{nullptr};

// Static initialisation runs on the main thread: a box asked from it cannot wait
// for its own message loop.
static const uint64_t s_ullMainThreadId = PLT_fn_ullCurrentThreadId();

namespace {

struct stTextOut {
  char *szOut;
  size_t ulSize;
  size_t ulLength;
};

void fn_vAppend(stTextOut *p_stOut, const char *szText, size_t ulLength) {
  if (p_stOut->ulSize == 0) return;
  const size_t ulRoom = p_stOut->ulSize - 1 - p_stOut->ulLength;
  const size_t ulCopy = ulLength < ulRoom ? ulLength : ulRoom;
  memcpy(p_stOut->szOut + p_stOut->ulLength, szText, ulCopy);
  p_stOut->ulLength += ulCopy;
  p_stOut->szOut[p_stOut->ulLength] = '\0';
}

void fn_vAppendString(stTextOut *p_stOut, const char *szText) { fn_vAppend(p_stOut, szText, strlen(szText)); }

// Writes an argument in its own form (used when the text asks another kind).
void fn_vAppendNatural(stTextOut *p_stOut, const stErrorArg *p_stArg) {
  char szNumber[64];
  switch (p_stArg->eKind) {
  case eErrorArgInt: snprintf(szNumber, sizeof szNumber, "%lld", static_cast<long long>(p_stArg->llValue)); break;
  case eErrorArgUnsigned:
    snprintf(szNumber, sizeof szNumber, "%llu", static_cast<unsigned long long>(p_stArg->ullValue));
    break;
  case eErrorArgFloat: snprintf(szNumber, sizeof szNumber, "%g", p_stArg->dValue); break;
  case eErrorArgString: fn_vAppendString(p_stOut, p_stArg->szValue ? p_stArg->szValue : "(null)"); return;
  }
  fn_vAppendString(p_stOut, szNumber);
}

} // namespace

size_t fn_ulFormatErrorText(char *szOut, size_t ulOutSize, const char *szTemplate, const stErrorArg *a_stArgs,
                            size_t ulArgCount) {
  stTextOut stOut{szOut, ulOutSize, 0};
  if (ulOutSize == 0) return 0;
  szOut[0] = '\0';
  if (!szTemplate) return 0;
  size_t ulNextArg = 0;
  const char *p_cText = szTemplate;
  while (*p_cText) {
    const char *p_cPercent = strchr(p_cText, '%');
    if (!p_cPercent) {
      fn_vAppendString(&stOut, p_cText);
      break;
    }
    fn_vAppend(&stOut, p_cText, static_cast<size_t>(p_cPercent - p_cText));
    if (p_cPercent[1] == '%') {
      fn_vAppend(&stOut, "%", 1);
      p_cText = p_cPercent + 2;
      continue;
    }
    // Parse flags, digit width, digit precision and length modifiers; rebuild a
    // conversion of our own from the validated pieces.
    const char *p_c = p_cPercent + 1;
    char szSpec[32] = "%";
    size_t ulSpec = 1;
    while (*p_c && strchr("-+ #0", *p_c) && ulSpec < 8) szSpec[ulSpec++] = *p_c++;
    int iDigits = 0;
    while (*p_c >= '0' && *p_c <= '9' && iDigits < 3) szSpec[ulSpec++] = *p_c++, ++iDigits;
    bool bValid = !(*p_c >= '0' && *p_c <= '9');
    if (bValid && *p_c == '.') {
      szSpec[ulSpec++] = *p_c++;
      iDigits = 0;
      while (*p_c >= '0' && *p_c <= '9' && iDigits < 3) szSpec[ulSpec++] = *p_c++, ++iDigits;
      bValid = !(*p_c >= '0' && *p_c <= '9');
    }
    int iLengthChars = 0;
    while (bValid && *p_c && strchr("hlLqjzt", *p_c) && iLengthChars < 2) ++p_c, ++iLengthChars;
    const char cConv = *p_c;
    if (!bValid || !cConv || !strchr("diuxXocsfFeEgG", cConv)) {
      // Not a conversion we fill: the text stays as it is.
      fn_vAppend(&stOut, p_cPercent, 1);
      p_cText = p_cPercent + 1;
      continue;
    }
    p_cText = p_c + 1;
    if (ulNextArg >= ulArgCount) continue; // missing argument: nothing
    const stErrorArg *p_stArg = &a_stArgs[ulNextArg++];
    char szPiece[512];
    szPiece[0] = '\0';
    const bool bIntConv = strchr("diuxXoc", cConv) != nullptr;
    const bool bFloatConv = strchr("fFeEgG", cConv) != nullptr;
    if (bIntConv && (p_stArg->eKind == eErrorArgInt || p_stArg->eKind == eErrorArgUnsigned)) {
      if (cConv == 'c') {
        szSpec[ulSpec++] = 'c';
        szSpec[ulSpec] = '\0';
        const int iChar =
            static_cast<unsigned char>(p_stArg->eKind == eErrorArgInt ? p_stArg->llValue : p_stArg->ullValue);
        snprintf(szPiece, sizeof szPiece, szSpec, iChar);
      } else {
        szSpec[ulSpec++] = 'l';
        szSpec[ulSpec++] = 'l';
        szSpec[ulSpec++] = cConv;
        szSpec[ulSpec] = '\0';
        if (cConv == 'd' || cConv == 'i') {
          const long long llValue =
              p_stArg->eKind == eErrorArgInt ? p_stArg->llValue : static_cast<long long>(p_stArg->ullValue);
          snprintf(szPiece, sizeof szPiece, szSpec, llValue);
        } else {
          const unsigned long long ullValue = p_stArg->eKind == eErrorArgUnsigned
                                                  ? p_stArg->ullValue
                                                  : static_cast<unsigned long long>(p_stArg->llValue);
          snprintf(szPiece, sizeof szPiece, szSpec, ullValue);
        }
      }
      fn_vAppendString(&stOut, szPiece);
    } else if (bFloatConv && p_stArg->eKind == eErrorArgFloat) {
      szSpec[ulSpec++] = cConv;
      szSpec[ulSpec] = '\0';
      snprintf(szPiece, sizeof szPiece, szSpec, p_stArg->dValue);
      fn_vAppendString(&stOut, szPiece);
    } else if (cConv == 's' && p_stArg->eKind == eErrorArgString) {
      szSpec[ulSpec++] = 's';
      szSpec[ulSpec] = '\0';
      snprintf(szPiece, sizeof szPiece, szSpec, p_stArg->szValue ? p_stArg->szValue : "(null)");
      // A string longer than the piece buffer keeps its own length.
      if (p_stArg->szValue && strlen(p_stArg->szValue) >= sizeof szPiece) fn_vAppendString(&stOut, p_stArg->szValue);
      else fn_vAppendString(&stOut, szPiece);
    } else {
      fn_vAppendNatural(&stOut, p_stArg);
    }
  }
  return stOut.ulLength;
}

namespace {

// The text of an entry of the dictionary, formatted; without a dictionary (or
// entry) the key, the detail and the arguments.
void fn_vBuildText(char *szOut, size_t ulOutSize, const char *szSection, const char *szKey, const char *szDetail,
                   const stErrorArg *a_stArgs, size_t ulArgCount) {
  char szTemplate[1024];
  const tdpfnErrorTextLookup p_fnLookup = g_p_fnErrorTextLookup.load();
  if (p_fnLookup && szKey && p_fnLookup(szSection, szKey, szTemplate, sizeof szTemplate)) {
    szTemplate[sizeof szTemplate - 1] = '\0';
    fn_ulFormatErrorText(szOut, ulOutSize, szTemplate, a_stArgs, ulArgCount);
    return;
  }
  stTextOut stOut{szOut, ulOutSize, 0};
  if (ulOutSize == 0) return;
  szOut[0] = '\0';
  fn_vAppendString(&stOut, szKey ? szKey : "");
  if (szDetail && szDetail[0]) {
    fn_vAppendString(&stOut, " ");
    fn_vAppendString(&stOut, szDetail);
  }
  for (size_t i = 0; i < ulArgCount; ++i) {
    fn_vAppendString(&stOut, i == 0 ? ": " : ", ");
    fn_vAppendNatural(&stOut, &a_stArgs[i]);
  }
}

void fn_vBuildCaption(char *szOut, size_t ulOutSize, const char *szKey, const char *szFallback) {
  const tdpfnErrorTextLookup p_fnLookup = g_p_fnErrorTextLookup.load();
  if (p_fnLookup && p_fnLookup("ERROR", szKey, szOut, ulOutSize)) {
    szOut[ulOutSize - 1] = '\0';
    return;
  }
  snprintf(szOut, ulOutSize, "%s", szFallback);
}

[[noreturn]] void fn_vEndProcess() {
  fflush(nullptr);
#ifdef ZARN_FUZZ
  throw stFatalReturn{C_iFatalBoxExitStatus};
#else
  // A file being written when the error came is left as it was: its temporary copy goes.
  fn_ulCloseAbandonedDataFiles();
  std::exit(C_iFatalBoxExitStatus);
#endif
}

// Files being read: a small table shared by the threads, each entry tagged with its
// thread; a close from any thread finds its entry by owner.
constexpr size_t C_ulMaxFilesRead = 64;
constexpr size_t C_ulFileReadNameSize = 260;
struct stFileRead {
  const void *p_vOwner;
  uint64_t ullThread;
  char szName[C_ulFileReadNameSize];
};
std::mutex s_xFilesReadLock;
stFileRead s_a_stFilesRead[C_ulMaxFilesRead];
size_t s_ulNbFilesRead = 0;

// The text of a fatal box raised while a file is being read names that file. szWhole is
// the text before it was cut to the box's size.
void fn_vNameFileBeingRead(char *szText, size_t ulTextSize, const char *szWhole) {
  char szFile[C_ulFileReadNameSize];
  if (fn_bFileBeingRead(szFile, sizeof szFile)) fn_vAddFileName(szText, ulTextSize, szFile, szWhole);
}

// Has the main thread show a fatal box, then the process ends.
[[noreturn]] void fn_vShowFatalBox(uint32_t ulMessage, const char *szText, const char *szCaption) {
  const PLT_tdhWindow hWindow = g_hMainWindow;
  if (!hWindow) {
    // Mend: no main window (tools, tests, early start-up): the text goes to stderr, no wait,
    // after the program's name.
    fprintf(stderr, "%s: %s: %s\n", program_invocation_short_name, szCaption, szText);
    fn_vEndProcess();
  }
  PLT_fn_lSendMessage(hWindow, ulMessage, reinterpret_cast<uintptr_t>(szText), reinterpret_cast<intptr_t>(szCaption));
  // Mend: on the main thread the procedure ran directly and no loop is left to end the
  // program: end it here.
  if (PLT_fn_ullCurrentThreadId() == s_ullMainThreadId) fn_vEndProcess();
  // The main thread destroys the window and ends the process; game code must not
  // run again on this thread.
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

} // namespace

void fn_vEnterFileRead(const void *p_vOwner, const char *szName) {
  std::lock_guard<std::mutex> xLock(s_xFilesReadLock);
  // A full table only loses the name in a box, never the read.
  if (s_ulNbFilesRead >= C_ulMaxFilesRead) return;
  stFileRead &st = s_a_stFilesRead[s_ulNbFilesRead++];
  st.p_vOwner = p_vOwner;
  st.ullThread = PLT_fn_ullCurrentThreadId();
  snprintf(st.szName, sizeof st.szName, "%s", szName ? szName : "");
}

void fn_vLeaveFileRead(const void *p_vOwner) {
  std::lock_guard<std::mutex> xLock(s_xFilesReadLock);
  for (size_t i = s_ulNbFilesRead; i-- > 0;) {
    if (s_a_stFilesRead[i].p_vOwner != p_vOwner) continue;
    for (size_t j = i + 1; j < s_ulNbFilesRead; ++j) s_a_stFilesRead[j - 1] = s_a_stFilesRead[j];
    --s_ulNbFilesRead;
    return;
  }
}

bool fn_bFileBeingRead(char *szOut, size_t ulOutSize) {
  const uint64_t ullThread = PLT_fn_ullCurrentThreadId();
  std::lock_guard<std::mutex> xLock(s_xFilesReadLock);
  for (size_t i = s_ulNbFilesRead; i-- > 0;) {
    if (s_a_stFilesRead[i].ullThread != ullThread || s_a_stFilesRead[i].szName[0] == '\0') continue;
    snprintf(szOut, ulOutSize, "%s", s_a_stFilesRead[i].szName);
    return true;
  }
  return false;
}

void fn_vAddFileName(char *szText, size_t ulTextSize, const char *szFile, const char *szWhole) {
  // Mend: whether the text names the file (or one of its folder) is read from the whole text:
  // a long path cut at the box's size still names its file, which the name of the file being
  // read must not replace.
  if (!szWhole) szWhole = szText;
  if (ulTextSize == 0 || !szFile || !szFile[0] || strstr(szWhole, szFile)) return;
  // A text naming a file of the same folder (a project's other files) names it already.
  const char *p_cSlash = strrchr(szFile, '/');
  const char *p_cBackslash = strrchr(szFile, '\\');
  const char *p_cEnd = p_cSlash > p_cBackslash ? p_cSlash : p_cBackslash;
  if (p_cEnd) {
    const std::string szFolder(szFile, static_cast<size_t>(p_cEnd - szFile) + 1);
    if (strstr(szWhole, szFolder.c_str())) return;
  }
  const size_t ulFile = strlen(szFile);
  size_t ulText = strlen(szText);
  // The name matters more than the end of a long text.
  if (ulText + 2 + ulFile >= ulTextSize) ulText = ulTextSize > ulFile + 3 ? ulTextSize - ulFile - 3 : 0;
  snprintf(szText + ulText, ulTextSize - ulText, "%s%s", ulText ? ": " : "", szFile);
}

void fn_vFatalErrorBox(const char *szText) {
  static thread_local char s_szText[512];
  snprintf(s_szText, sizeof s_szText, "%s", szText ? szText : "");
  fn_vNameFileBeingRead(s_szText, sizeof s_szText, szText ? szText : "");
  fn_vShowFatalBox(C_ulMsgFatalErrorBox, s_szText, C_szFatalErrorBoxCaption);
}

namespace {

// Before the error dictionary is loaded a box of the game has empty texts; the
// words of the error still reach stderr so that a log shows what happened.
bool fn_bEmptyBoxTexts(const char *szText) {
  if (!g_hMainWindow || g_p_fnErrorTextLookup.load()) return false;
  fprintf(stderr, "error box before the error texts are loaded: %s\n", szText);
  return true;
}

} // namespace

void fn_vFatalErrorArgs(const char *szKey, const char *szDetail, const stErrorArg *a_stArgs, size_t ulArgCount) {
  // Static: the buffers must outlive the send, and the process ends after it.
  // Mend: the text is kept whole (a long path keeps its file's name), not cut to 127 bytes.
  static thread_local char s_szText[PLT_C_ulMaxPath + C_ulFatalTextSize];
  static thread_local char s_szCaption[C_ulFatalCaptionSize];
  // The whole text decides whether it names its file.
  static thread_local char s_szWhole[PLT_C_ulMaxPath + C_ulFatalTextSize];
  fn_vBuildText(s_szWhole, sizeof s_szWhole, "ERROR", szKey, szDetail, a_stArgs, ulArgCount);
  const size_t ulCut = std::min(strlen(s_szWhole), sizeof s_szText - 1);
  memcpy(s_szText, s_szWhole, ulCut);
  s_szText[ulCut] = '\0';
  fn_vNameFileBeingRead(s_szText, sizeof s_szText, s_szWhole);
  fn_vBuildCaption(s_szCaption, sizeof s_szCaption, "FATAL", "Fatal error");
  if (fn_bEmptyBoxTexts(s_szText)) s_szText[0] = s_szCaption[0] = '\0';
  fn_vShowFatalBox(C_ulMsgFatalError, s_szText, s_szCaption);
}

int32_t fn_vWarningArgs(uint32_t ulBoxFlags, const char *szKey, const stErrorArg *a_stArgs, size_t ulArgCount) {
  char a_cBlock[C_ulWarningBlockSize];
  fn_vBuildText(a_cBlock, C_ulWarningHalfSize, "WARNING", szKey, nullptr, a_stArgs, ulArgCount);
  fn_vBuildCaption(a_cBlock + C_ulWarningHalfSize, C_ulWarningHalfSize, "WARNING", "Warning");
  if (fn_bEmptyBoxTexts(a_cBlock)) a_cBlock[0] = a_cBlock[C_ulWarningHalfSize] = '\0';
  const PLT_tdhWindow hWindow = g_hMainWindow;
  if (!hWindow) {
    fprintf(stderr, "%s: %s\n", a_cBlock + C_ulWarningHalfSize, a_cBlock);
    return IDOK;
  }
  return static_cast<int32_t>(
      PLT_fn_lSendMessage(hWindow, C_ulMsgWarning, ulBoxFlags, reinterpret_cast<intptr_t>(a_cBlock)));
}
