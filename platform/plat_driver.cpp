// The driver channel: one line of car state out, one line of key changes back, each race
// frame, over a Unix stream socket.
#include "platform/plat_driver.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/plat_clock.h"
#include "platform/plat_socket.h"

namespace {

// An answer longer than this is malformed.
constexpr size_t C_ulMaxAnswer = 4096;
// A driver that has not answered in this long is taken for gone (a loaded machine running
// a sanitizer build answers in milliseconds).
constexpr int C_iAnswerWaitMs = 60000;

std::mutex g_xDriverLock;
std::string g_sRequested; // a path asked for and not yet tried
int g_iSocket = -1;
std::string g_sPath;
std::vector<uint8_t> g_a_ucHeld; // keys the answers left pressed

void fn_vCloseLocked(const char *szWhy) {
  if (g_iSocket >= 0) {
    if (szWhy) std::fprintf(stderr, "driver %s: %s; the channel is closed\n", g_sPath.c_str(), szWhy);
    close(g_iSocket);
  }
  g_iSocket = -1;
}

bool fn_bConnectLocked() {
  g_sPath = g_sRequested;
  g_sRequested.clear();
  const int iSocket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (iSocket < 0 || PLT_fn_iConnectUnixSocket(iSocket, g_sPath.c_str()) != 0) {
    if (errno == ENAMETOOLONG) std::fprintf(stderr, "driver %s: the path is too long for a socket\n", g_sPath.c_str());
    else std::fprintf(stderr, "driver %s: cannot connect: %s\n", g_sPath.c_str(), std::strerror(errno));
    if (iSocket >= 0) close(iSocket);
    return false;
  }
  g_iSocket = iSocket;
  return true;
}

bool fn_bSendAll(const char *p_cData, size_t ulSize) {
  while (ulSize > 0) {
    const ssize_t lSent = send(g_iSocket, p_cData, ulSize, MSG_NOSIGNAL);
    if (lSent < 0 && errno == EINTR) continue;
    if (lSent <= 0) return false;
    p_cData += lSent;
    ulSize -= static_cast<size_t>(lSent);
  }
  return true;
}

// One answer line (without its end); false with the reason when none came.
bool fn_bReadLine(std::string *p_sLine, const char **p_szWhy) {
  p_sLine->clear();
  for (;;) {
    pollfd stPoll{g_iSocket, POLLIN, 0};
    const int iReady = poll(&stPoll, 1, C_iAnswerWaitMs);
    if (iReady < 0 && errno == EINTR) continue;
    if (iReady == 0) {
      *p_szWhy = "no answer";
      return false;
    }
    char c = 0;
    const ssize_t lRead = iReady < 0 ? -1 : recv(g_iSocket, &c, 1, 0);
    if (lRead < 0 && errno == EINTR) continue;
    if (lRead <= 0) {
      *p_szWhy = "the driver has gone";
      return false;
    }
    if (c == '\n') return true;
    if (p_sLine->size() >= C_ulMaxAnswer) {
      *p_szWhy = "an answer too long";
      return false;
    }
    p_sLine->push_back(c);
  }
}

struct stKeyChange {
  uint8_t ucScanCode;
  bool bDown;
};

// The answer's key changes and whether it ends the channel; false when malformed.
bool fn_bParseAnswer(const std::string &sLine, std::vector<stKeyChange> *p_a_stKeys, bool *p_bEnd) {
  *p_bEnd = false;
  size_t ulAt = 0;
  while (ulAt < sLine.size()) {
    while (ulAt < sLine.size() && (sLine[ulAt] == ' ' || sLine[ulAt] == '\t' || sLine[ulAt] == '\r')) ++ulAt;
    if (ulAt == sLine.size()) break;
    size_t ulEnd = ulAt;
    while (ulEnd < sLine.size() && sLine[ulEnd] != ' ' && sLine[ulEnd] != '\t' && sLine[ulEnd] != '\r') ++ulEnd;
    const std::string sWord = sLine.substr(ulAt, ulEnd - ulAt);
    ulAt = ulEnd;
    if (*p_bEnd) return false; // nothing after "end"
    if (sWord == "end") {
      *p_bEnd = true;
      continue;
    }
    if (sWord.size() < 2 || (sWord[0] != '+' && sWord[0] != '-') || sWord[1] == '+' || sWord[1] == '-') return false;
    char *p_cEnd = nullptr;
    errno = 0;
    const long lScan = std::strtol(sWord.c_str() + 1, &p_cEnd, 0);
    if (errno || *p_cEnd != '\0' || lScan < 1 || lScan > 255) return false;
    p_a_stKeys->push_back({static_cast<uint8_t>(lScan), sWord[0] == '+'});
  }
  return true;
}

} // namespace

void PLT_fn_vRequestDriver(const char *szPath) {
  std::lock_guard<std::mutex> xLock(g_xDriverLock);
  fn_vCloseLocked(nullptr);
  g_sRequested = szPath ? szPath : "";
}

bool PLT_fn_bDriverWanted() {
  std::lock_guard<std::mutex> xLock(g_xDriverLock);
  return g_iSocket >= 0 || !g_sRequested.empty();
}

void PLT_fn_vExchangeDriverState(const PLT_stDriverState &stState) {
  std::lock_guard<std::mutex> xLock(g_xDriverLock);
  if (g_iSocket < 0 && (g_sRequested.empty() || !fn_bConnectLocked())) return;
  char szLine[512];
  const int iLen =
      std::snprintf(szLine, sizeof szLine, "state %lu %.3f %.3f %.3f %.3f %.3f %.3f %.4f %.4f %.4f %.4f %ld %d\n",
                    static_cast<unsigned long>(stState.ulMs), stState.a_dPosition[0], stState.a_dPosition[1],
                    stState.a_dPosition[2], stState.a_dVelocity[0], stState.a_dVelocity[1], stState.a_dVelocity[2],
                    stState.a_dForward[0], stState.a_dForward[1], stState.a_dForward[2], stState.dSteer,
                    static_cast<long>(stState.lLaps), stState.bResults ? 1 : 0);
  if (iLen <= 0 || static_cast<size_t>(iLen) >= sizeof szLine) return;
  if (!fn_bSendAll(szLine, static_cast<size_t>(iLen))) {
    fn_vCloseLocked("the driver has gone");
    return;
  }
  std::string sAnswer;
  const char *szWhy = nullptr;
  if (!fn_bReadLine(&sAnswer, &szWhy)) {
    fn_vCloseLocked(szWhy);
    return;
  }
  std::vector<stKeyChange> a_stKeys;
  bool bEnd = false;
  if (!fn_bParseAnswer(sAnswer, &a_stKeys, &bEnd)) {
    std::fprintf(stderr, "driver %s: a malformed answer: %.*s\n", g_sPath.c_str(), 200, sAnswer.c_str());
    fn_vCloseLocked(nullptr);
    return;
  }
  // Due 1 ms on: on the virtual clock the keys come with the next frame's clock step, the
  // same in every run, and never while the game thread runs a frame.
  const uint32_t ulDue = PLT_fn_ulGetMilliseconds() + 1;
  for (const stKeyChange &stKey : a_stKeys) {
    PLT_fn_vQueueDriverKey(stKey.ucScanCode, stKey.bDown, ulDue);
    const auto it = std::find(g_a_ucHeld.begin(), g_a_ucHeld.end(), stKey.ucScanCode);
    if (stKey.bDown && it == g_a_ucHeld.end()) g_a_ucHeld.push_back(stKey.ucScanCode);
    if (!stKey.bDown && it != g_a_ucHeld.end()) g_a_ucHeld.erase(it);
  }
  if (bEnd) fn_vCloseLocked(nullptr);
}

void PLT_fn_vReleaseDriverKeys() {
  std::lock_guard<std::mutex> xLock(g_xDriverLock);
  if (g_a_ucHeld.empty()) return;
  const uint32_t ulDue = PLT_fn_ulGetMilliseconds() + 1;
  for (uint8_t ucScan : g_a_ucHeld) PLT_fn_vQueueDriverKey(ucScan, false, ulDue);
  g_a_ucHeld.clear();
}

void PLT_fn_vCloseDriver() {
  std::lock_guard<std::mutex> xLock(g_xDriverLock);
  fn_vCloseLocked(nullptr);
  g_sRequested.clear();
  g_a_ucHeld.clear();
}
