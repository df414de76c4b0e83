// netprobe: checks a network link with the session library. It starts the library on
// one transport (IPX over UDP, TCP, or a serial cable), then hosts a session or searches
// for one and joins it, exchanges a message with every player and prints what happened,
// one line per event, so that a link between two machines can be checked by hand.
// Its "cable" command checks a serial line alone, below the session: numbered packets
// straight through the serial transport, each checked on arrival.
#include <arpa/inet.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "net/netlib/netlib.h"
#include "platform/plat_clock.h"
#include "tools/writers/netlib_packet_writer.h"
#include "tools/writers/tool_switches.h"

namespace {

// Command-line prober with two separate paths through one library. The session path parses its
// options, opens a link, hosts or joins, then waits for players, hellos and the optional stream;
// its waiting loops run through fn_vPump, which also watches the serial line and collects messages
// into the globals that main judges at the end. The cable path in fn_iRunCable calls the serial
// driver's send and receive functions directly and keeps its own counters and deadline. Both print
// their findings through fn_vSay and turn them into the exit status.
const char C_szUsage[] =
    "usage: netprobe host|join [options]\n"
    "       netprobe cable --device PATH [options]   (see netprobe cable --help)\n"
    "       netprobe --help | --version\n"
    "  --transport ipx|tcp|serial   the link (default ipx)\n"
    "  --device PATH         serial: the device of COM1 (a line opened raw at 57,600 baud)\n"
    "  --stream N            joiner: sends N numbered messages to the host once joined; host:\n"
    "                        checks that each player's come in order and says when N have come\n"
    "  --address A           local address, and where IPX broadcasts go (default 127.0.0.1)\n"
    "  --ipx-base B          UDP port of IPX socket number 0 (default 20000; socket 1617 is used)\n"
    "  --ipx-range R         UDP ports a broadcast reaches (default 8)\n"
    "  --port P              TCP: the port to listen on (1024 or above)\n"
    "  --connect A:P         TCP: a machine to connect to\n"
    "  --players N           wait until the session holds N players (default 2)\n"
    "  --data TEXT           host: the session data (default \"netprobe\")\n"
    "  --leave               leave the session once every message has come\n"
    "  --until N             else stay until the session is down to N players (default 1; 0: stay)\n"
    "  --seconds S           give up after S seconds (default 20)\n"
    "  --timeout MS          a player silent this long is dropped (default 60000)\n"
    "Prints: found, joined, player, message (again: a hello sent once more), session, left and\n"
    "done lines; over a serial\n"
    "cable also \"link lost\" (the players behind it are ejected) and \"link reopened\" (the\n"
    "port is opened again), and with\n"
    "--stream \"stream\" lines.\n";

// The defaults describe a host on IPX waiting for one other player. With bTcp and bSerial both
// false the link is IPX, and a ulStream of 0 means no stream is sent or awaited.
struct stOptions {
  bool bHost = true;
  bool bTcp = false;
  bool bSerial = false;
  std::string szDevice;
  uint32_t ulStream = 0;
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
  uint32_t ulTimeout = 60000;
};

// Clock value in milliseconds at which the session commands give up. main sets it once, before the
// library starts, so opening, joining and waiting share one time budget; the cable command has its
// own.
uint32_t g_ulDeadline;

// The attribute lets the compiler check the arguments against the format string; GCC accepts it in
// this place on a declaration but not on a definition.
void fn_vSay(const char *szFormat, ...) __attribute__((format(printf, 1, 2)));
void fn_vSay(const char *szFormat, ...) {
  va_list stArgs;
  va_start(stArgs, szFormat);
  std::vprintf(szFormat, stArgs);
  va_end(stArgs);
  std::printf("\n");
  // Flushed line by line, so that a script reading through a pipe sees each event when it happens.
  std::fflush(stdout);
}

// Registered in main as the library's player-left callback, so these lines can appear between
// those of any other step.
void fn_vPlayerLeft(uint8_t ucId) { fn_vSay("left %u", ucId); }

// The signed difference stays right when the 32-bit millisecond counter wraps. With a deadline of
// 5 just past the wrap and a clock of 0xFFFFFFF0, the difference is -21, so 21 ms remain. It holds
// for spans under 2^31 ms, far above the 3600 seconds that --seconds allows.
bool fn_bLate() { return static_cast<int32_t>(PLT_fn_ulGetMilliseconds() - g_ulDeadline) > 0; }

// Set by fn_bOpenLink once the serial port has opened; until then, and on the other transports,
// fn_vWatchSerial does nothing.
bool g_bSerial = false;
// True from the moment the loss is reported until the port opens again, so one loss is announced
// and cleaned up once.
bool g_bLost = false;
// Clock value of the latest attempt to reopen the port.
uint32_t g_ulRetry = 0;

// Over a serial cable a lost line is said once; the port is opened again until the cable
// is back (a peer that restarts opens its end anew, and the link starts again).
void fn_vWatchSerial() {
  if (!g_bSerial) return;
  if (!g_bLost && NetLib_fn_bSerialLinkLost(0)) {
    g_bLost = true;
    fn_vSay("link lost");
    // The lost port is taken out first, so that COM1 can be added afresh below.
    NetLib_fn_ucRemoveSerialPort(0);
    // The player at the cable's other end is gone with it.
    std::vector<uint8_t> a_ucGone;
    // The ids are gathered before anyone is ejected, because ejecting players during the walk
    // could change the table being walked.
    for (uint16_t i = NetLib_fn_uwFirstOtherPlayer(); i != NetLib_C_uwNoPort; i = NetLib_fn_uwNextOtherPlayer(i))
      a_ucGone.push_back(NetLib_fn_ucGetPlayerIdAt(i));
    for (uint8_t ucId : a_ucGone) fn_vSay("eject %u status %u", ucId, NetLib_fn_ucEjectPlayer(ucId));
  }
  // fn_vPump comes here about once a millisecond; the 200 ms gap keeps it from trying to open the
  // device on each pass.
  if (g_bLost && PLT_fn_ulGetMilliseconds() - g_ulRetry > 200) {
    g_ulRetry = PLT_fn_ulGetMilliseconds();
    if (NetLib_fn_ucAddSerialPort("COM1") == 0) {
      g_bLost = false;
      fn_vSay("link reopened");
    }
  }
}

std::set<uint8_t> g_setHeard;            // players whose hello came
std::map<uint8_t, uint32_t> g_mapStream; // next stream number expected from each sender
// Set at the first number out of order. It silences further reports of that kind and makes main
// discard the hellos it counted, which fails the run.
bool g_bStreamBroken = false;
// Stream length from --stream, copied here by main so that fn_vReadMessages can tell when a
// sender's last number has come.
uint32_t g_ulStream = 0;

// Every message waiting: hellos and stream messages (12 bytes, a number first).
void fn_vReadMessages() {
  for (;;) {
    char a_c[256];
    stNetLibReadDesc stRead{};
    stRead.ucSender = NetLib_C_ucAllPlayers;
    stRead.p_vBuffer = a_c;
    stRead.ulLength = sizeof a_c;
    stRead.ucRemove = 1;
    // A nonzero status ends the loop, so one call empties whatever is waiting.
    if (NetLib_fn_ucReadMessage(&stRead) != 0) return;
    // Length alone does not tell the two kinds apart: "hello from 1" is also exactly 12 bytes,
    // hence the look at the text.
    if (stRead.ulMessageLength == 12 && std::strncmp(a_c, "hello", 5) != 0) {
      uint32_t ulNumber = 0;
      // The number comes low byte first, so 300 arrives as 2C 01 00 00. The cast through uint8_t
      // stops a byte of 0x80 or more from being sign-extended into the higher bits.
      for (int k = 0; k < 4; ++k) ulNumber |= static_cast<uint32_t>(static_cast<uint8_t>(a_c[k])) << (8 * k);
      // A sender's first stream message creates its entry with 0, the number a stream starts at.
      // The map's size therefore counts the players whose stream has begun, which main relies on.
      uint32_t &ulNext = g_mapStream[stRead.ucSender];
      if (ulNumber != ulNext && !g_bStreamBroken) {
        fn_vSay("stream from %u out of order: %u after %u", stRead.ucSender, ulNumber, ulNext);
        g_bStreamBroken = true;
      }
      ulNext = ulNumber + 1;
      // ulNext is one past the last number, so a stream of 1000 is complete when number 999
      // arrives.
      if (ulNext == g_ulStream) fn_vSay("stream from %u complete %u", stRead.ucSender, ulNext);
    } else {
      // A hello whose acknowledgement the sender had not seen yet is sent again: said apart.
      const bool bAgain = !g_setHeard.insert(stRead.ucSender).second;
      fn_vSay("%s %u %.*s", bAgain ? "again" : "message", stRead.ucSender, static_cast<int>(stRead.ulMessageLength),
              a_c);
    }
  }
}

// One turn of the waiting loops. The poll comes first so that the link check and the reading see
// what it brought in, and the 1 ms sleep keeps a wait from taking a whole processor.
void fn_vPump() {
  NetLib_fn_vPoll();
  fn_vWatchSerial();
  fn_vReadMessages();
  usleep(1000);
}

// The stream: numbered messages from the joiner to the host (player 0's slot of the
// table, the session's creator).
void fn_vSendStream(uint32_t ulCount) {
  // The walk keeps the first other player it meets and ignores the rest; for a joiner that is
  // taken to be the host.
  uint8_t ucHost = NetLib_C_ucNoPlayer;
  for (uint16_t i = NetLib_fn_uwFirstOtherPlayer(); i != NetLib_C_uwNoPort; i = NetLib_fn_uwNextOtherPlayer(i))
    if (ucHost == NetLib_C_ucNoPlayer) ucHost = NetLib_fn_ucGetPlayerIdAt(i);
  uint32_t ulSent = 0;
  while (ulSent < ulCount && !fn_bLate()) {
    uint8_t a_uc[12] = {};
    // Low byte first, as fn_vReadMessages puts it together again; the other eight bytes stay zero
    // and only bring the message to the 12 bytes it is recognised by.
    for (int k = 0; k < 4; ++k) a_uc[k] = static_cast<uint8_t>(ulSent >> (8 * k));
    stNetLibSendDesc stSend{};
    stSend.ucDestination = ucHost;
    stSend.p_vData = a_uc;
    stSend.uwLength = sizeof a_uc;
    stSend.uwSubKind = 3;
    // The count moves on only when the library accepts the message. After a refusal the pump runs
    // and the same number is tried again, so a full queue leaves no gap in the stream.
    if (NetLib_fn_ucSendMessage(&stSend) == 0) ++ulSent;
    else fn_vPump();
    // In batches: a full send queue gives its last message up for a system message of
    // higher priority, so the stream never fills it.
    if (ulSent % 50 == 0)
      while (!fn_bLate() && NetLib_fn_ucFlushSendQueue(0) != 0) fn_vPump();
  }
  // Until the send queue is empty.
  const uint32_t ulUntil = PLT_fn_ulGetMilliseconds() + 3000;
  while (!fn_bLate() && static_cast<int32_t>(PLT_fn_ulGetMilliseconds() - ulUntil) < 0) fn_vPump();
  // Fewer than asked for means the deadline cut the sending short.
  fn_vSay("stream sent %u", ulSent);
}

// The argument a parse stopped at, in the line that says so.
bool fn_bWrong(std::string *p_szWrong, const std::string &sz) {
  *p_szWrong = "wrong switch or value at \"" + sz + "\"";
  // The result is fixed at false so that a parser can return this call directly.
  return false;
}

// False at the first wrong argument, which *p_szWrong then names.
bool fn_bParse(int argc, char **argv, stOptions *p_st, std::string *p_szWrong) {
  if (argc < 2) {
    *p_szWrong = "give host, join or cable";
    return false;
  }
  if (!std::strcmp(argv[1], "join")) p_st->bHost = false;
  else if (std::strcmp(argv[1], "host")) return fn_bWrong(p_szWrong, argv[1]);
  for (int i = 2; i < argc; ++i) {
    const std::string sz = argv[i];
    const char *szNext = i + 1 < argc ? argv[i + 1] : nullptr;
    // Reads the value after the current switch and steps over it. A missing value, trailing
    // characters or a number out of range gives -1, which cannot be mistaken for a value because
    // the lower limits used here are 0 or more. "--players 9" thus matches no branch and reaches
    // the final else, where sz still names the switch.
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
      p_st->bSerial = !std::strcmp(szNext, "serial");
      if (!p_st->bTcp && !p_st->bSerial && std::strcmp(szNext, "ipx")) return fn_bWrong(p_szWrong, sz);
      ++i;
    } else if (sz == "--device" && szNext) {
      p_st->szDevice = argv[++i];
    } else if (sz == "--stream" && (l = fn_lNumber(1, 1000000)) >= 0) {
      p_st->ulStream = static_cast<uint32_t>(l);
    } else if (sz == "--address" && szNext) {
      p_st->szAddress = argv[++i];
    } else if (sz == "--connect" && szNext) {
      p_st->szConnect = argv[++i];
    } else if (sz == "--data" && szNext) {
      p_st->szData = argv[++i];
      // The length is later passed to the library as a uint8_t, which holds at most 255.
      if (p_st->szData.size() > 255) return fn_bWrong(p_szWrong, sz);
    } else if (sz == "--ipx-base" && (l = fn_lNumber(0, 60000)) >= 0) {
      // Going by the usage text, the port is this base plus the socket number: 20000 + 1617 =
      // 21617 by default. The limit of 60000 keeps the sum at 61617, below the UDP maximum of
      // 65535.
      p_st->uwIpxBase = static_cast<uint16_t>(l);
    } else if (sz == "--ipx-range" && (l = fn_lNumber(1, 64)) >= 0) {
      p_st->uwIpxRange = static_cast<uint16_t>(l);
    } else if (sz == "--port" && (l = fn_lNumber(1, 65535)) >= 0) {
      p_st->uwPort = static_cast<uint16_t>(l);
    } else if (sz == "--players" && (l = fn_lNumber(1, 8)) >= 0) {
      // The upper limit is the same 8 that main gives the library as its player maximum; change
      // them together.
      p_st->uwPlayers = static_cast<uint16_t>(l);
    } else if (sz == "--until" && (l = fn_lNumber(0, 8)) >= 0) {
      p_st->uwUntil = static_cast<uint16_t>(l);
    } else if (sz == "--timeout" && (l = fn_lNumber(100, 600000)) >= 0) {
      p_st->ulTimeout = static_cast<uint32_t>(l);
    } else if (sz == "--seconds" && (l = fn_lNumber(1, 3600)) >= 0) {
      p_st->ulSeconds = static_cast<uint32_t>(l);
    } else {
      return fn_bWrong(p_szWrong, sz);
    }
  }
  return true;
}

// Opens the chosen link; false (after saying why) when it cannot be opened.
bool fn_bOpenLink(const stOptions &stO) {
  if (stO.bSerial) {
    // The device path has to be in place before COM1 is added, since the add opens the port.
    NetLib_fn_vSetSerialDevice(0, stO.szDevice.c_str());
    NetLib_fn_ucRegisterSerialDriver(57600);
    const uint8_t ucStatus = NetLib_fn_ucAddSerialPort("COM1");
    fn_vSay("link serial status %u", ucStatus);
    g_bSerial = ucStatus == 0;
    return g_bSerial;
  }
  if (!stO.bTcp) {
    NetLib_fn_vSetIpxOverUdp(stO.szAddress.c_str(), stO.uwIpxBase, stO.uwIpxRange);
    uint8_t ucStatus = NetLib_fn_ucRegisterIPXDriver();
    // The port is added only if the driver registered, so the status printed is that of the first
    // step that failed.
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
    // Without a colon rfind gives npos: the host is then the whole text and the port -1, which
    // fails the range check below.
    const size_t ulColon = stO.szConnect.rfind(':');
    const std::string szHost = stO.szConnect.substr(0, ulColon);
    const long lPort = ulColon == std::string::npos ? -1 : std::atol(stO.szConnect.c_str() + ulColon + 1);
    uint16_t uwSlot = 0;
    // Stands as the reported status when the address or port is unusable and no connection is
    // tried.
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
  // The 400 is the query period in milliseconds, and the 1200 in the loop below is three of them,
  // so a change to one calls for the other.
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
  // With several sessions in the list, the first one is joined.
  const stNetLibSession &stS = a_st[0];
  fn_vSay("found session %u players %u capacity %u data %.*s", stS.ucSessionId, stS.uwNbPlayers, stS.uwCapacity,
          static_cast<int>(stS.ucSessionDataLength), reinterpret_cast<const char *>(stS.p_ucSessionData));
  stNetLibJoinDesc stJoin{10000, stS.ucSessionId, 0};
  const uint8_t ucStatus = NetLib_fn_ucJoinSession(&stJoin);
  fn_vSay("joined %u as %u reason %u", ucStatus, NetLib_fn_ucGetLocalPlayerId(), stJoin.ulReason);
  return ucStatus == 0;
}

// ---- cable: numbered packets straight through the serial transport ----

const char C_szCableUsage[] =
    "usage: netprobe cable --device PATH [options]\n"
    "Opens COM1 on PATH with the serial transport alone (no session) and sends numbered\n"
    "packets through it while checking each packet that arrives: whole, once, in order.\n"
    "  --device PATH   the device of COM1\n"
    "  --baud N        the line rate the port opens at (default 57600)\n"
    "  --send N        packets to send (default 0)\n"
    "  --length L      data bytes of each packet sent, 4 to 287 (default 4; 12 more of header)\n"
    "  --expect N      packets this end waits for (default 0)\n"
    "  --linger MS     once everything has come, the port stays open this long so that the\n"
    "                  last acknowledgements go out (default 2000)\n"
    "  --report S      a progress line every S seconds (default 10; 0: none)\n"
    "  --seconds S     give up after S seconds (default 60)\n"
    "An end that expects nothing stays, once its packets are sent, until the far end hangs\n"
    "up. Prints \"link serial status N\", progress lines, \"link lost\" when the line hangs up,\n"
    "and a last line: cable sent N received M in-order K duplicates D out-of-order O damaged X\n"
    "seconds T arrivals-span F rate R bytes/s line-share P %; status 0 when every packet\n"
    "expected came whole, once and in order (and, with nothing expected, every packet was\n"
    "handed to the line before the hang-up).\n";

// ulSend and ulExpect both default to 0, so each end has to be told its part. ulLength may not go
// below 4, because the packet number takes the first four data bytes.
struct stCableOptions {
  std::string szDevice;
  uint32_t ulBaud = 57600;
  uint32_t ulSend = 0;
  uint32_t ulLength = 4;
  uint32_t ulExpect = 0;
  uint32_t ulLinger = 2000;
  uint32_t ulReport = 10;
  uint32_t ulSeconds = 60;
};

bool fn_bParseCable(int argc, char **argv, stCableOptions *p_st, std::string *p_szWrong) {
  for (int i = 2; i < argc; ++i) {
    const std::string sz = argv[i];
    // Apart from --help and --version, handled before this, cable switches come in pairs, so one
    // at the end of the line without a value is an error.
    if (i + 1 >= argc) return fn_bWrong(p_szWrong, sz);
    const char *szNext = argv[++i];
    if (sz == "--device") {
      p_st->szDevice = szNext;
      continue;
    }
    char *szEnd = nullptr;
    const long l = std::strtol(szNext, &szEnd, 10);
    if (*szEnd || l < 0) return fn_bWrong(p_szWrong, sz);
    const uint32_t ul = static_cast<uint32_t>(l);
    // The limits are part of the matching: "--baud 100" fits no branch and is reported in the last
    // else just like an unknown switch.
    if (sz == "--baud" && l >= 300 && l <= 4000000) p_st->ulBaud = ul;
    else if (sz == "--send" && l <= 10000000) p_st->ulSend = ul;
    else if (sz == "--length" && l >= 4 && l <= 287) p_st->ulLength = ul;
    else if (sz == "--expect" && l <= 10000000) p_st->ulExpect = ul;
    else if (sz == "--linger" && l <= 600000) p_st->ulLinger = ul;
    else if (sz == "--report" && l <= 86400) p_st->ulReport = ul;
    else if (sz == "--seconds" && l >= 1 && l <= 86400) p_st->ulSeconds = ul;
    else return fn_bWrong(p_szWrong, sz);
  }
  // The device is the one setting without a usable default, so it is checked once all switches
  // have been read.
  if (p_st->szDevice.empty()) *p_szWrong = "give the line's --device PATH";
  return !p_st->szDevice.empty();
}

// Packet number n of a stream: its number in the first four data bytes, then bytes that
// follow from the number, so that any change is seen.
tdaWrtBytes fn_aCablePacket(uint32_t ulNumber, uint32_t ulLength) {
  stWrtNetPacket stP;
  stP.ucSource = 1;
  stP.a_ucData.resize(ulLength);
  for (uint32_t i = 0; i < ulLength; ++i)
    stP.a_ucData[i] = i < 4 ? static_cast<uint8_t>(ulNumber >> (8 * i)) : static_cast<uint8_t>(ulNumber * 7 + i);
  return WRT_fn_aNetPacket(stP);
}

int fn_iRunCable(int argc, char **argv) {
  stCableOptions stO;
  if (const int iDone = WRT_fn_iHelpOrVersion(argc, argv, 2, "netprobe", C_szCableUsage); iDone >= 0) return iDone;
  std::string szWrong;
  if (!fn_bParseCable(argc, argv, &stO, &szWrong)) return WRT_fn_iWrongSwitch("netprobe", szWrong.c_str());
  if (NetLib_fn_ucInit(1 << 22, 0, 0) != 0) {
    fn_vSay("done status init");
    return 1;
  }
  NetLib_fn_vSetSerialDevice(0, stO.szDevice.c_str());
  NetLib_fn_ucRegisterSerialDriver(stO.ulBaud);
  const uint8_t ucOpen = NetLib_fn_ucAddSerialPort("COM1");
  fn_vSay("link serial status %u", ucOpen);
  // The driver record gives access to the transport's own send and receive functions, which is how
  // this command works without a session.
  stNetLibDriver *p_stDriver = NetLib_fn_p_stFindDriver(eNetLibDriverSerial);
  if (ucOpen != 0 || !p_stDriver) {
    NetLib_fn_vShutdown();
    return 1;
  }
  const uint32_t ulStart = PLT_fn_ulGetMilliseconds();
  const uint32_t ulDeadline = ulStart + stO.ulSeconds * 1000;
  // An arriving packet adds to ulReceived and to exactly one of the in-order, duplicate,
  // out-of-order and damaged counts, so those four sum to ulReceived.
  uint32_t ulSent = 0, ulReceived = 0, ulInOrder = 0, ulDuplicates = 0, ulOutOfOrder = 0, ulDamaged = 0;
  // ulNext is the packet number expected next, and ulFirstAt and ulLastAt bound the span the rate
  // is measured over.
  uint32_t ulNext = 0, ulFirstAt = 0, ulLastAt = 0, ulNextReport = ulStart + stO.ulReport * 1000;
  uint64_t ullBytes = 0, ullFirstBytes = 0;
  uint32_t ulDoneAt = 0;
  bool bLost = false;
  while (static_cast<int32_t>(PLT_fn_ulGetMilliseconds() - ulDeadline) < 0) {
    // Into the output ring until it refuses (it takes a packet again once it drains).
    while (ulSent < stO.ulSend && !bLost) {
      const tdaWrtBytes a = fn_aCablePacket(ulSent, stO.ulLength);
      // The driver is given a buffer from the library's allocator rather than the vector's memory,
      // which ends with this pass of the loop.
      auto *p_uc = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(a.size()));
      if (!p_uc) break;
      std::memcpy(p_uc, a.data(), a.size());
      if (p_stDriver->p_fn_ucSend(0, p_uc) != 0) {
        // A refused packet still belongs to this loop and is freed here; an accepted one is not.
        // ulSent has not moved, so the same packet is built again on the next pass.
        NetLib_fn_vFree(p_uc);
        break;
      }
      ++ulSent;
    }
    uint16_t uwPort = 0;
    uint8_t *p_uc = nullptr;
    while (p_stDriver->p_fn_ucReceive(&uwPort, &p_uc) == 0) {
      const uint32_t ulNow = PLT_fn_ulGetMilliseconds();
      // Bytes 4 and 5 hold the data length, low byte first: 04 01 means 4 + 256 = 260 data bytes,
      // to which the header is added.
      const size_t ulSize = NetLib_C_ulHeaderSize + (p_uc[4] | (p_uc[5] << 8));
      ++ulReceived;
      if (ulReceived == 1) {
        ulFirstAt = ulNow;
        ullFirstBytes = ulSize;
      }
      ulLastAt = ulNow;
      ullBytes += ulSize;
      const uint32_t ulLength = static_cast<uint32_t>(ulSize - NetLib_C_ulHeaderSize);
      uint32_t ulNumber = 0;
      // With fewer than four data bytes the loop does not run, so nothing is read past the end of
      // a short packet.
      for (int k = 0; k < 4 && ulLength >= 4; ++k)
        ulNumber |= static_cast<uint32_t>(p_uc[NetLib_C_ulHeaderSize + k]) << (8 * k);
      // The number in the packet determines all its other bytes, so the packet is built anew and
      // compared whole, header included.
      const tdaWrtBytes aWant = fn_aCablePacket(ulNumber, ulLength);
      // Damage is tested first, as a damaged packet's number means nothing and must not move
      // ulNext. With 5 expected, a 5 is in order, a 3 counts as a duplicate, and an 8 is out of
      // order and makes 9 the next expected.
      if (ulLength < 4 || aWant.size() != ulSize || std::memcmp(aWant.data(), p_uc, ulSize) != 0) ++ulDamaged;
      else if (ulNumber == ulNext) ++ulInOrder, ++ulNext;
      else if (ulNumber < ulNext) ++ulDuplicates;
      else ++ulOutOfOrder, ulNext = ulNumber + 1;
      NetLib_fn_vFree(p_uc);
    }
    // Checked after the receive loop, so that packets already delivered before the hang-up are
    // counted.
    if (!bLost && NetLib_fn_bSerialLinkLost(0)) {
      bLost = true;
      fn_vSay("link lost");
    }
    const uint32_t ulNow = PLT_fn_ulGetMilliseconds();
    if (stO.ulReport && static_cast<int32_t>(ulNow - ulNextReport) >= 0) {
      // The next report is set from the previous due time, not from now, so small delays do not
      // add up.
      ulNextReport += stO.ulReport * 1000;
      fn_vSay("cable at %u s sent %u received %u in-order %u", (ulNow - ulStart) / 1000, ulSent, ulReceived, ulInOrder);
    }
    const bool bSentAll = ulSent >= stO.ulSend;
    // With nothing expected there is no arrival to wait for, so the far end's hang-up is the
    // signal to stop, apart from the deadline.
    if (stO.ulExpect == 0) {
      if (bSentAll && bLost) break;
    } else if (bSentAll && ulNext >= stO.ulExpect) {
      // Zero means not finished yet; the linger time runs from the first pass that finds both
      // directions complete.
      if (!ulDoneAt) ulDoneAt = ulNow;
      if (bLost || ulNow - ulDoneAt >= stO.ulLinger) break;
    } else if (bLost) {
      // The line went before everything was sent and received, so waiting longer cannot complete
      // the run.
      break;
    }
    usleep(1000);
  }
  const uint32_t ulEnd = PLT_fn_ulGetMilliseconds();
  // With no packet or a single one both times are equal, the span is 0 and the rate is given as 0
  // instead of dividing by it.
  const double dSpan = (ulLastAt - ulFirstAt) / 1000.0;
  // The rate counts the bytes that came after the first packet, over the time they took.
  const double dRate = dSpan > 0 ? static_cast<double>(ullBytes - ullFirstBytes) / dSpan : 0;
  // The line share takes ten bits on the wire per byte, a start bit, eight data bits and a stop
  // bit: 57600 baud carries 5760 bytes/s, so a rate of 5184 shows as 90 %.
  fn_vSay("cable sent %u received %u in-order %u duplicates %u out-of-order %u damaged %u seconds %.1f "
          "arrivals-span %.1f rate %.0f bytes/s line-share %.1f %%",
          ulSent, ulReceived, ulInOrder, ulDuplicates, ulOutOfOrder, ulDamaged, (ulEnd - ulStart) / 1000.0, dSpan,
          dRate, dRate * 100.0 / (stO.ulBaud / 10.0));
  // Requiring ulReceived to equal ulInOrder rules out duplicates, gaps and damage in one test. A
  // sender that expects nothing must also have seen the hang-up, so running into the deadline
  // instead counts as failure.
  const bool bGood = ulSent >= stO.ulSend && ulInOrder >= stO.ulExpect && ulReceived == ulInOrder &&
                     (stO.ulExpect > 0 || bLost || stO.ulSend == 0);
  fn_vSay("done status %d", bGood ? 0 : 1);
  NetLib_fn_vShutdown();
  return bGood ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
  // Taken out before the general help check, so that "cable --help" shows the cable command's own
  // text.
  if (argc >= 2 && !std::strcmp(argv[1], "cable")) return fn_iRunCable(argc, argv);
  if (const int iDone = WRT_fn_iHelpOrVersion(argc, argv, 1, "netprobe", C_szUsage); iDone >= 0) return iDone;
  stOptions stO;
  std::string szWrong;
  if (!fn_bParse(argc, argv, &stO, &szWrong)) return WRT_fn_iWrongSwitch("netprobe", szWrong.c_str());
  g_ulDeadline = PLT_fn_ulGetMilliseconds() + stO.ulSeconds * 1000;
  g_ulStream = stO.ulStream;
  if (NetLib_fn_ucInit(204800, 0, 0) != 0) {
    fn_vSay("done status init");
    return 1;
  }
  NetLib_fn_ucSetMaxPlayers(8);
  NetLib_fn_vSetConnectionTimeout(stO.ulTimeout);
  NetLib_fn_vSetSessionOpen(1);
  NetLib_fn_vSetPlayerLeftCallback(fn_vPlayerLeft);
  // Stays at failure unless the run gets through the exchange below, so each earlier way out needs
  // no code of its own.
  int iExit = 1;
  if (fn_bOpenLink(stO)) {
    bool bIn = true;
    if (stO.bHost) {
      NetLib_fn_ucSetSessionData(static_cast<uint8_t>(stO.szData.size()), stO.szData.data(), 0);
      fn_vSay("hosting session %u", NetLib_fn_ucGetSessionId());
    } else {
      bIn = fn_bJoin();
    }
    // Starts at the present count, so that only changes are printed; the assignment inside the
    // fn_vSay call below updates it.
    uint16_t uwSeen = NetLib_fn_uwGetNumberOfPlayers();
    while (bIn && !fn_bLate() && NetLib_fn_uwGetNumberOfPlayers() < stO.uwPlayers) {
      fn_vPump();
      if (NetLib_fn_uwGetNumberOfPlayers() != uwSeen) fn_vSay("players %u", uwSeen = NetLib_fn_uwGetNumberOfPlayers());
    }
    // The loop also ends at the deadline, so the count has to be checked again before the
    // exchange.
    bIn = bIn && NetLib_fn_uwGetNumberOfPlayers() >= stO.uwPlayers;
    if (bIn) {
      // One message to every player; wait for one from each of them.
      char a_cText[32];
      std::snprintf(a_cText, sizeof a_cText, "hello from %u", NetLib_fn_ucGetLocalPlayerId());
      stNetLibSendDesc stSend{};
      stSend.ucDestination = NetLib_C_ucAllPlayers;
      stSend.p_vData = a_cText;
      // The terminating null is not sent; the receiver prints by length instead.
      stSend.uwLength = static_cast<uint16_t>(std::strlen(a_cText));
      stSend.ucGuaranteed = 1;
      stSend.ulGiveUpSpan = 8000;
      stSend.ulResendPeriod = 250;
      stSend.ucAckKind = 1;
      NetLib_fn_ucSendMessage(&stSend);
      // A joiner with a stream sends it first; a host waits for every other player's.
      if (!stO.bHost && stO.ulStream) fn_vSendStream(stO.ulStream);
      // Only a host given --stream has something to wait for. The map holds one entry per sender,
      // and adding 1 for the host itself gives the player count. Each value is the next number
      // expected, so reaching ulStream means that the sender's last message has come.
      auto fn_bStreamDone = [&] {
        if (!stO.bHost || !stO.ulStream) return true;
        if (g_mapStream.size() + 1 < stO.uwPlayers) return false;
        for (const auto &st : g_mapStream)
          if (st.second < stO.ulStream) return false;
        return true;
      };
      while (!fn_bLate() && (g_setHeard.size() + 1 < stO.uwPlayers || !fn_bStreamDone())) fn_vPump();
      std::set<uint8_t> setHeard = g_setHeard;
      // Emptying the copy makes the exit test below fail: with the default of two players, 0 + 1
      // is less than 2.
      if (g_bStreamBroken) setHeard.clear();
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
      // Success needs a hello from each other player and, unless leaving was asked for, a session
      // that has shrunk to --until players; reaching the deadline before that gives 1.
      iExit = setHeard.size() + 1 >= stO.uwPlayers && (stO.bLeave || NetLib_fn_uwGetNumberOfPlayers() <= stO.uwUntil)
                  ? 0
                  : 1;
    }
  }
  // Printed before the shutdown, while the library can still give the player count, and also when
  // the link never opened, so a reader can wait for this line.
  fn_vSay("done players %u status %d", NetLib_fn_uwGetNumberOfPlayers(), iExit);
  NetLib_fn_vShutdown();
  return iExit;
}
