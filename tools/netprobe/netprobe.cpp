// netprobe: checks a network link with the session library. It starts the library on
// one transport (IPX over UDP, or TCP), then hosts a session or searches for one and
// joins it, exchanges a message with every player and prints what happened, one line per
// event, so that a link between two machines can be checked by hand.
#include <arpa/inet.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "net/netlib/netlib.h"
#include "platform/plat_clock.h"

namespace {

const char C_szUsage[] =
    "usage: netprobe host|join [options]\n"
    "  --transport ipx|tcp   the link (default ipx)\n"
    "  --address A           local address (default 127.0.0.1)\n"
    "  --ipx-base B          UDP port of IPX socket number 0 (default 20000; socket 1617 is used)\n"
    "  --ipx-range R         UDP ports a broadcast reaches (default 8)\n"
    "  --port P              TCP: the port to listen on (1024 or above)\n"
    "  --connect A:P         TCP: a machine to connect to\n"
    "  --players N           wait until the session holds N players (default 2)\n"
    "  --data TEXT           host: the session data (default \"netprobe\")\n"
    "  --leave               leave the session once every message has come\n"
    "  --until N             else stay until the session is down to N players (default 1)\n"
    "  --seconds S           give up after S seconds (default 20)\n"
    "Prints: found, joined, player, message, session, left and done lines.\n";

struct stOptions {
  bool bHost = true;
  bool bTcp = false;
  std::string szAddress = "127.0.0.1";
  uint16_t uwIpxBase = 20000;
  uint16_t uwIpxRange = 8;
  uint16_t uwPort = 0;
  std::string szConnect;
  uint16_t uwPlayers = 2;
  std::string szData = "netprobe";
  bool bLeave = false;
  uint16_t uwUntil = 1;
  uint32_t ulSeconds = 20;
};

uint32_t g_ulDeadline;

void fn_vSay(const char *szFormat, ...) __attribute__((format(printf, 1, 2)));
void fn_vSay(const char *szFormat, ...) {
  va_list stArgs;
  va_start(stArgs, szFormat);
  std::vprintf(szFormat, stArgs);
  va_end(stArgs);
  std::printf("\n");
  std::fflush(stdout);
}

void fn_vPlayerLeft(uint8_t ucId) { fn_vSay("left %u", ucId); }

bool fn_bLate() { return static_cast<int32_t>(PLT_fn_ulGetMilliseconds() - g_ulDeadline) > 0; }

void fn_vPump() {
  NetLib_fn_vPoll();
  usleep(1000);
}

bool fn_bParse(int argc, char **argv, stOptions *p_st) {
  if (argc < 2) return false;
  if (!std::strcmp(argv[1], "join")) p_st->bHost = false;
  else if (std::strcmp(argv[1], "host")) return false;
  for (int i = 2; i < argc; ++i) {
    const std::string sz = argv[i];
    const char *szNext = i + 1 < argc ? argv[i + 1] : nullptr;
    auto fn_lNumber = [&](long lMin, long lMax) -> long {
      if (!szNext) return -1;
      char *szEnd = nullptr;
      const long l = std::strtol(szNext, &szEnd, 10);
      ++i;
      return *szEnd || l < lMin || l > lMax ? -1 : l;
    };
    long l = 0;
    if (sz == "--leave") {
      p_st->bLeave = true;
    } else if (sz == "--transport" && szNext) {
      p_st->bTcp = !std::strcmp(szNext, "tcp");
      if (!p_st->bTcp && std::strcmp(szNext, "ipx")) return false;
      ++i;
    } else if (sz == "--address" && szNext) {
      p_st->szAddress = argv[++i];
    } else if (sz == "--connect" && szNext) {
      p_st->szConnect = argv[++i];
    } else if (sz == "--data" && szNext) {
      p_st->szData = argv[++i];
      if (p_st->szData.size() > 255) return false;
    } else if (sz == "--ipx-base" && (l = fn_lNumber(0, 60000)) >= 0) {
      p_st->uwIpxBase = static_cast<uint16_t>(l);
    } else if (sz == "--ipx-range" && (l = fn_lNumber(1, 64)) >= 0) {
      p_st->uwIpxRange = static_cast<uint16_t>(l);
    } else if (sz == "--port" && (l = fn_lNumber(1, 65535)) >= 0) {
      p_st->uwPort = static_cast<uint16_t>(l);
    } else if (sz == "--players" && (l = fn_lNumber(1, 8)) >= 0) {
      p_st->uwPlayers = static_cast<uint16_t>(l);
    } else if (sz == "--until" && (l = fn_lNumber(1, 8)) >= 0) {
      p_st->uwUntil = static_cast<uint16_t>(l);
    } else if (sz == "--seconds" && (l = fn_lNumber(1, 3600)) >= 0) {
      p_st->ulSeconds = static_cast<uint32_t>(l);
    } else {
      return false;
    }
  }
  return true;
}

// Opens the chosen link; false (after saying why) when it cannot be opened.
bool fn_bOpenLink(const stOptions &stO) {
  if (!stO.bTcp) {
    NetLib_fn_vSetIpxOverUdp(stO.szAddress.c_str(), stO.uwIpxBase, stO.uwIpxRange);
    uint8_t ucStatus = NetLib_fn_ucRegisterIPXDriver();
    if (ucStatus == 0) ucStatus = NetLib_fn_ucAddIPXPort(1617);
    fn_vSay("link ipx status %u udp-port %u", ucStatus, NetLib_fn_uwIpxUdpPort());
    return ucStatus == 0;
  }
  NetLib_fn_vSetTcpLocalAddress(stO.szAddress.c_str());
  uint8_t ucStatus = NetLib_fn_ucRegisterTCPDriver();
  if (ucStatus == 0) ucStatus = NetLib_fn_ucListenTcp(stO.uwPort, -1);
  fn_vSay("link tcp status %u port %u", ucStatus, NetLib_fn_uwTcpListeningPort());
  if (ucStatus != 0) return false;
  if (!stO.szConnect.empty()) {
    const size_t ulColon = stO.szConnect.rfind(':');
    const std::string szHost = stO.szConnect.substr(0, ulColon);
    const long lPort = ulColon == std::string::npos ? -1 : std::atol(stO.szConnect.c_str() + ulColon + 1);
    uint16_t uwSlot = 0;
    ucStatus = 58;
    const in_addr_t ulAddress = inet_addr(szHost.c_str());
    // As a listen with a connection does, but to the other machine's own port.
    if (lPort > 0 && lPort < 65536 && ulAddress != INADDR_NONE)
      ucStatus = NetLib_fn_ucConnectTcp(static_cast<uint16_t>(lPort), ntohl(ulAddress), 0, &uwSlot);
    fn_vSay("connect %s status %u", stO.szConnect.c_str(), ucStatus);
    if (ucStatus != 0) return false;
  }
  return true;
}

bool fn_bJoin() {
  if (NetLib_fn_ucStartSessionDiscovery(8, 400, 52) != 0) return false;
  uint16_t uwCount = 0;
  stNetLibSession *a_st = nullptr;
  // Until every player of a session has answered; a player that cannot hear this machine
  // (it is reached through another) never answers, so after three query periods any
  // session heard of will do.
  const uint32_t ulStart = PLT_fn_ulGetMilliseconds();
  while (!fn_bLate()) {
    fn_vPump();
    const uint8_t ucList = NetLib_fn_ucGetSessionList(&uwCount, &a_st);
    if (uwCount > 0 && (ucList == NetLib_C_ucListComplete || PLT_fn_ulGetMilliseconds() - ulStart > 1200)) break;
  }
  if (uwCount == 0) {
    fn_vSay("found none");
    return false;
  }
  const stNetLibSession &stS = a_st[0];
  fn_vSay("found session %u players %u capacity %u data %.*s", stS.ucSessionId, stS.uwNbPlayers, stS.uwCapacity,
          static_cast<int>(stS.ucSessionDataLength), reinterpret_cast<const char *>(stS.p_ucSessionData));
  stNetLibJoinDesc stJoin{10000, stS.ucSessionId, 0};
  const uint8_t ucStatus = NetLib_fn_ucJoinSession(&stJoin);
  fn_vSay("joined %u as %u reason %u", ucStatus, NetLib_fn_ucGetLocalPlayerId(), stJoin.ulReason);
  return ucStatus == 0;
}

} // namespace

int main(int argc, char **argv) {
  stOptions stO;
  if (!fn_bParse(argc, argv, &stO)) {
    std::fputs(C_szUsage, stderr);
    return 2;
  }
  g_ulDeadline = PLT_fn_ulGetMilliseconds() + stO.ulSeconds * 1000;
  if (NetLib_fn_ucInit(204800, 0, 0) != 0) {
    fn_vSay("done status init");
    return 1;
  }
  NetLib_fn_ucSetMaxPlayers(8);
  NetLib_fn_vSetConnectionTimeout(60000);
  NetLib_fn_vSetSessionOpen(1);
  NetLib_fn_vSetPlayerLeftCallback(fn_vPlayerLeft);
  int iExit = 1;
  if (fn_bOpenLink(stO)) {
    bool bIn = true;
    if (stO.bHost) {
      NetLib_fn_ucSetSessionData(static_cast<uint8_t>(stO.szData.size()), stO.szData.data(), 0);
      fn_vSay("hosting session %u", NetLib_fn_ucGetSessionId());
    } else {
      bIn = fn_bJoin();
    }
    uint16_t uwSeen = NetLib_fn_uwGetNumberOfPlayers();
    while (bIn && !fn_bLate() && NetLib_fn_uwGetNumberOfPlayers() < stO.uwPlayers) {
      fn_vPump();
      if (NetLib_fn_uwGetNumberOfPlayers() != uwSeen) fn_vSay("players %u", uwSeen = NetLib_fn_uwGetNumberOfPlayers());
    }
    bIn = bIn && NetLib_fn_uwGetNumberOfPlayers() >= stO.uwPlayers;
    if (bIn) {
      // One message to every player; wait for one from each of them.
      char a_cText[32];
      std::snprintf(a_cText, sizeof a_cText, "hello from %u", NetLib_fn_ucGetLocalPlayerId());
      stNetLibSendDesc stSend{};
      stSend.ucDestination = NetLib_C_ucAllPlayers;
      stSend.p_vData = a_cText;
      stSend.uwLength = static_cast<uint16_t>(std::strlen(a_cText));
      stSend.ucGuaranteed = 1;
      stSend.ulGiveUpSpan = 8000;
      stSend.ulResendPeriod = 250;
      stSend.ucAckKind = 1;
      NetLib_fn_ucSendMessage(&stSend);
      std::set<uint8_t> setHeard;
      while (!fn_bLate() && setHeard.size() + 1 < stO.uwPlayers) {
        fn_vPump();
        char a_c[256];
        stNetLibReadDesc stRead{};
        stRead.ucSender = NetLib_C_ucAllPlayers;
        stRead.p_vBuffer = a_c;
        stRead.ulLength = sizeof a_c;
        stRead.ucRemove = 1;
        if (NetLib_fn_ucReadMessage(&stRead) == 0) {
          setHeard.insert(stRead.ucSender);
          fn_vSay("message %u %.*s", stRead.ucSender, static_cast<int>(stRead.ulMessageLength), a_c);
        }
      }
      uint8_t a_ucData[256];
      uint8_t ucLength = 255;
      NetLib_fn_ucGetSessionData(&ucLength, a_ucData);
      fn_vSay("session %u players %u data %.*s", NetLib_fn_ucGetSessionId(), NetLib_fn_uwGetNumberOfPlayers(),
              static_cast<int>(ucLength), reinterpret_cast<const char *>(a_ucData));
      if (stO.bLeave) {
        // Let the last acknowledgements go out before leaving.
        const uint32_t ulUntil = PLT_fn_ulGetMilliseconds() + 500;
        while (static_cast<int32_t>(PLT_fn_ulGetMilliseconds() - ulUntil) < 0) fn_vPump();
        fn_vSay("leave %u", NetLib_fn_ucLeaveSession());
      } else {
        while (!fn_bLate() && NetLib_fn_uwGetNumberOfPlayers() > stO.uwUntil) fn_vPump();
        // The others' last acknowledgements.
        const uint32_t ulUntil = PLT_fn_ulGetMilliseconds() + 300;
        while (static_cast<int32_t>(PLT_fn_ulGetMilliseconds() - ulUntil) < 0) fn_vPump();
      }
      iExit = setHeard.size() + 1 >= stO.uwPlayers && (stO.bLeave || NetLib_fn_uwGetNumberOfPlayers() <= stO.uwUntil)
                  ? 0
                  : 1;
    }
  }
  fn_vSay("done players %u status %d", NetLib_fn_uwGetNumberOfPlayers(), iExit);
  NetLib_fn_vShutdown();
  return iExit;
}
