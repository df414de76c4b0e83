// nullmodem: a serial cable between two programs on one machine. It makes two
// pseudo-terminals, names their device ends with the two paths given (symbolic links),
// and carries every byte written on one end to the other, at the speed of a line of the
// given baud rate (ten bits a byte), losing, damaging or doubling bytes at the given
// rates. When a program closes its end after having used it, the cable is pulled out at
// both ends (the other program sees its line hang up) and plugged in again: new
// pseudo-terminals behind the same two paths. With --unplug one only the closed end is
// plugged in again, and the other program keeps its line as a port on a plain
// three-wire cable would.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <deque>
#include <random>
#include <string>

#include "platform/plat_version.h"
#include "tools/writers/tool_switches.h"

namespace {

const char C_szUsage[] = "usage: nullmodem PATH_A PATH_B [options]\n"
                         "  --baud N        bytes leave each end at N/10 per second (default 57600; 0: no limit)\n"
                         "  --drop P        share of bytes lost on the way, 0 to 1 (default 0)\n"
                         "  --corrupt P     share of bytes changed on the way (default 0)\n"
                         "  --duplicate P   share of bytes arriving twice (default 0)\n"
                         "  --seed S        seed of the damage (default 1)\n"
                         "  --unplug both|one  when a program closes its end: pull out both ends (the\n"
                         "                  other program's line hangs up; default) or only that one\n"
                         "Makes PATH_A and PATH_B links to the two ends; prints \"ready PATH_A PATH_B\" when\n"
                         "they can be opened and \"unplugged\" each time an end hung up and the cable was\n"
                         "plugged in again. Ends on SIGINT or SIGTERM and removes the two links.\n";

struct stOptions {
  std::string a_szPaths[2];
  uint32_t ulBaud = 57600;
  double dDrop = 0, dCorrupt = 0, dDuplicate = 0;
  uint32_t ulSeed = 1;
  bool bUnplugBoth = true;
};

struct stEnd {
  int lMaster = -1;
  bool bUsed = false;       // the program has opened its end
  std::deque<uint8_t> aOut; // bytes on their way to this end
  double dCredit = 0;       // bytes the line may take from this end now
};

constexpr double C_dFifo = 16; // the transmit buffer of a line, in bytes

volatile sig_atomic_t g_iStop = 0;
void fn_vOnSignal(int) { g_iStop = 1; }

bool fn_bNumber(const char *sz, double dMin, double dMax, double *p_d) {
  char *szEnd = nullptr;
  const double d = std::strtod(sz, &szEnd);
  if (!szEnd || *szEnd || !(d >= dMin && d <= dMax)) return false;
  *p_d = d;
  return true;
}

// False at the first wrong argument, which *p_szWrong then names (empty: a path is missing).
bool fn_bParse(int argc, char **argv, stOptions *p_st, std::string *p_szWrong) {
  int iPaths = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string sz = argv[i];
    const char *szNext = i + 1 < argc ? argv[i + 1] : nullptr;
    double d = 0;
    if (sz.rfind("--", 0) != 0) {
      if (iPaths >= 2) {
        *p_szWrong = "a third path \"" + sz + "\"";
        return false;
      }
      p_st->a_szPaths[iPaths++] = sz;
    } else if (!szNext) {
      *p_szWrong = sz == "--baud" || sz == "--drop" || sz == "--corrupt" || sz == "--duplicate" || sz == "--unplug" ||
                           sz == "--seed"
                       ? sz + " needs a value"
                       : "unknown switch \"" + sz + "\"";
      return false;
    } else if (sz == "--baud" && fn_bNumber(szNext, 0, 4000000, &d)) {
      p_st->ulBaud = static_cast<uint32_t>(d);
      ++i;
    } else if (sz == "--drop" && fn_bNumber(szNext, 0, 1, &p_st->dDrop)) {
      ++i;
    } else if (sz == "--corrupt" && fn_bNumber(szNext, 0, 1, &p_st->dCorrupt)) {
      ++i;
    } else if (sz == "--duplicate" && fn_bNumber(szNext, 0, 1, &p_st->dDuplicate)) {
      ++i;
    } else if (sz == "--unplug" && (!std::strcmp(szNext, "both") || !std::strcmp(szNext, "one"))) {
      p_st->bUnplugBoth = !std::strcmp(szNext, "both");
      ++i;
    } else if (sz == "--seed" && fn_bNumber(szNext, 0, 4294967295.0, &d)) {
      p_st->ulSeed = static_cast<uint32_t>(d);
      ++i;
    } else {
      *p_szWrong = sz == "--baud" || sz == "--drop" || sz == "--corrupt" || sz == "--duplicate" || sz == "--unplug" ||
                           sz == "--seed"
                       ? "wrong value \"" + std::string(szNext) + "\" of " + sz
                       : "unknown switch \"" + sz + "\"";
      return false;
    }
  }
  return iPaths == 2;
}

// A new pseudo-terminal behind the path; false when the path cannot be made.
bool fn_bPlug(stEnd *p_st, const std::string &szPath) {
  int lSlave = -1;
  char szName[256] = {};
  if (openpty(&p_st->lMaster, &lSlave, szName, nullptr, nullptr) != 0) {
    std::fprintf(stderr, "nullmodem: cannot make a pseudo-terminal: %s\n", std::strerror(errno));
    return false;
  }
  termios stRaw{};
  tcgetattr(lSlave, &stRaw);
  cfmakeraw(&stRaw);
  tcsetattr(lSlave, TCSANOW, &stRaw);
  close(lSlave); // the program's open is the only one: its close is the hang-up
  fcntl(p_st->lMaster, F_SETFL, O_NONBLOCK);
  fcntl(p_st->lMaster, F_SETFD, FD_CLOEXEC);
  p_st->bUsed = false;
  p_st->aOut.clear();
  p_st->dCredit = 0;
  const std::string szTemp = szPath + ".new";
  unlink(szTemp.c_str());
  if (symlink(szName, szTemp.c_str()) != 0 || rename(szTemp.c_str(), szPath.c_str()) != 0) {
    std::fprintf(stderr, "nullmodem: cannot make the link %s: %s\n", szPath.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

void fn_vUnplug(stEnd *p_st) {
  if (p_st->lMaster >= 0) close(p_st->lMaster);
  p_st->lMaster = -1;
}

// True while the program holds its end open (the master hears no hang-up).
bool fn_bEndOpen(const stEnd &st) {
  pollfd stFd{st.lMaster, 0, 0};
  return poll(&stFd, 1, 0) >= 0 && !(stFd.revents & POLLHUP);
}

} // namespace

int main(int argc, char **argv) {
  if (const int iDone = WRT_fn_iHelpOrVersion(argc, argv, 1, "nullmodem", C_szUsage); iDone >= 0) return iDone;
  stOptions stO;
  std::string szWrong;
  if (!fn_bParse(argc, argv, &stO, &szWrong))
    return WRT_fn_iWrongSwitch("nullmodem", szWrong.empty() ? "give the two paths PATH_A PATH_B" : szWrong.c_str());
  for (const std::string &sz : stO.a_szPaths) {
    struct stat stS {};
    if (lstat(sz.c_str(), &stS) == 0 && !S_ISLNK(stS.st_mode)) {
      std::fprintf(stderr, "nullmodem: %s exists and is not a link; it is left alone\n", sz.c_str());
      return 2;
    }
  }
  signal(SIGINT, fn_vOnSignal);
  signal(SIGTERM, fn_vOnSignal);
  signal(SIGPIPE, SIG_IGN);
  stEnd a_st[2];
  for (int i = 0; i < 2; ++i)
    if (!fn_bPlug(&a_st[i], stO.a_szPaths[i])) return 1;
  std::printf("ready %s %s\n", stO.a_szPaths[0].c_str(), stO.a_szPaths[1].c_str());
  std::fflush(stdout);
  std::mt19937 stRng(stO.ulSeed);
  std::uniform_real_distribution<double> stChance(0, 1);
  auto stLast = std::chrono::steady_clock::now();
  int iStatus = 0;
  while (!g_iStop) {
    // An end that was used and hears a hang-up pulls the cable out at both ends (or at
    // that end alone).
    bool bHungUp = false, a_bHungUp[2] = {false, false};
    for (int i = 0; i < 2; ++i) {
      stEnd &st = a_st[i];
      const bool bOpen = fn_bEndOpen(st);
      if (bOpen) st.bUsed = true;
      else if (st.bUsed) bHungUp = a_bHungUp[i] = true;
    }
    if (bHungUp) {
      for (int i = 0; i < 2; ++i) {
        if (!stO.bUnplugBoth && !a_bHungUp[i]) continue;
        fn_vUnplug(&a_st[i]);
        if (!fn_bPlug(&a_st[i], stO.a_szPaths[i])) iStatus = 1;
      }
      if (iStatus) break;
      std::printf("unplugged\n");
      std::fflush(stdout);
      continue;
    }
    // Bytes leave a sending end at the line's speed: an end is read only as far as its
    // credit goes (a small transmit buffer), so a program writing faster than the line
    // finds its own output queue filling, as on a real port.
    const auto stNow = std::chrono::steady_clock::now();
    const double dSeconds = std::chrono::duration<double>(stNow - stLast).count();
    stLast = stNow;
    pollfd a_stFds[2];
    bool bWaitCredit = false;
    for (int i = 0; i < 2; ++i) {
      stEnd &st = a_st[i];
      if (stO.ulBaud) st.dCredit = std::min(st.dCredit + dSeconds * stO.ulBaud / 10.0, C_dFifo);
      const bool bMayRead = st.bUsed && (!stO.ulBaud || st.dCredit >= 1);
      if (st.bUsed && !bMayRead) bWaitCredit = true;
      short sEvents = bMayRead ? POLLIN : 0;
      if (st.bUsed && !st.aOut.empty()) sEvents |= POLLOUT;
      a_stFds[i] = {sEvents ? st.lMaster : -1, sEvents, 0};
    }
    poll(a_stFds, 2, bWaitCredit ? 1 : 20);
    for (int i = 0; i < 2; ++i) {
      stEnd &stFrom = a_st[i], &stTo = a_st[1 - i];
      if (!(a_stFds[i].revents & POLLIN)) continue;
      uint8_t a_uc[512];
      size_t ulMay = sizeof a_uc;
      if (stO.ulBaud) ulMay = std::min(ulMay, static_cast<size_t>(stFrom.dCredit));
      const ssize_t l = read(stFrom.lMaster, a_uc, ulMay);
      if (l > 0 && stO.ulBaud) stFrom.dCredit -= static_cast<double>(l);
      for (ssize_t k = 0; k < l; ++k) {
        if (stChance(stRng) < stO.dDrop) continue;
        uint8_t uc = a_uc[k];
        if (stChance(stRng) < stO.dCorrupt) uc = static_cast<uint8_t>(uc ^ (1 + stRng() % 255));
        if (!stTo.bUsed) continue; // nobody listens at the far end
        stTo.aOut.push_back(uc);
        if (stChance(stRng) < stO.dDuplicate) stTo.aOut.push_back(uc);
      }
    }
    for (stEnd &st : a_st) {
      if (st.aOut.empty() || st.lMaster < 0) continue;
      uint8_t a_uc[512];
      size_t ulN = 0;
      for (; ulN < st.aOut.size() && ulN < sizeof a_uc; ++ulN) a_uc[ulN] = st.aOut[ulN];
      const ssize_t l = write(st.lMaster, a_uc, ulN);
      if (l > 0) st.aOut.erase(st.aOut.begin(), st.aOut.begin() + l);
    }
  }
  for (int i = 0; i < 2; ++i) {
    fn_vUnplug(&a_st[i]);
    unlink(stO.a_szPaths[i].c_str());
  }
  return iStatus;
}
