// The fixture of the session code's tests.
#include "tests/net/lobby/lobby_fixture.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "core/logs.h"
#include "core/settings.h"
#include "tests/support/test_folder.h"

#include "core/shell.h"
#include "race/game_state.h"
#include "race/race_circuits.h"
#include "race/race_options.h"
#include "race/race_state.h"
#include "race/roster.h"

// The link set-up is another unit of the game; these stand in for it where the unit is
// not linked. The tests open no link through them: every machine's link is open already.
__attribute__((weak)) bool MULTI_fn_bInitNetLib() { return false; }
__attribute__((weak)) bool MULTI_fn_bInitLinkPort(uint8_t) { return false; }
__attribute__((weak)) bool MULTI_fn_bInitIPXPort(uint16_t) { return false; }
__attribute__((weak)) bool MULTI_fn_bSelectModem(uint8_t) { return false; }
__attribute__((weak)) bool MULTI_fn_bDialModem(const char *) { return false; }
__attribute__((weak)) bool MULTI_fn_bAnswerModem() { return false; }

namespace {

// Everything of the game one machine owns.
struct stMachine {
  stMultiSession stSession;
  stMultiLobby stLobby;
  stMultiPages stPages;
  uint8_t bInSession, ucNetworkGame, ucRaceMode;
  stGridSlot a_stSlots[NB_GRID_SLOTS];
  int32_t a_lPlayerSlot[2];
  uint8_t ucGameType, ucGameMode, ucSkill;
  stRaceOptions stOptions;
  int32_t lNbHumans, lNbComputers;
  // Only the pointers are kept per machine. They lead into g_a_stCircuitDesc, one table shared by
  // all machines, so a test that alters a descriptor alters it for every machine.
  stCircuitDesc *a_p_stRaceCircuits[C_lNbMaxCircuits];
  int32_t lNbRaceCircuits;
};
stMachine g_a_stMachines[3];
// Index of the machine whose state is in the game's globals, or -1 before the first fn_vUse. The
// current machine's record may be out of date, since changes go to the globals first.
int g_iCurrent = -1;
// One list for all machines, not swapped with them, so a line does not tell which machine wrote
// it.
std::vector<std::string> g_a_szLines;

// Copies the live globals into a record. fn_vLoad must mirror it field by field: state missing
// from either one would leak from one machine into the next.
void fn_vSave(stMachine &m) {
  m.stSession = g_stMultiSession;
  m.stLobby = g_stMultiLobby;
  m.stPages = g_stMultiPages;
  m.bInSession = g_bInNetworkSession;
  m.ucNetworkGame = g_ucNetworkGame;
  m.ucRaceMode = g_ucRaceMode;
  std::memcpy(m.a_stSlots, g_a_stGridSlots, sizeof m.a_stSlots);
  std::memcpy(m.a_lPlayerSlot, g_lPlayerGridSlot, sizeof m.a_lPlayerSlot);
  m.ucGameType = g_ucGameType;
  m.ucGameMode = g_ucGameMode;
  m.ucSkill = g_ucSkillLevel;
  m.stOptions = g_stRaceOptions;
  m.lNbHumans = g_lNbHumans;
  m.lNbComputers = g_lNbComputerDrivers;
  std::memcpy(m.a_p_stRaceCircuits, g_a_p_stRaceCircuits, sizeof m.a_p_stRaceCircuits);
  m.lNbRaceCircuits = g_lNbRaceCircuits;
}

void fn_vLoad(const stMachine &m) {
  g_stMultiSession = m.stSession;
  g_stMultiLobby = m.stLobby;
  g_stMultiPages = m.stPages;
  g_bInNetworkSession = m.bInSession;
  g_ucNetworkGame = m.ucNetworkGame;
  g_ucRaceMode = m.ucRaceMode;
  std::memcpy(g_a_stGridSlots, m.a_stSlots, sizeof m.a_stSlots);
  std::memcpy(g_lPlayerGridSlot, m.a_lPlayerSlot, sizeof m.a_lPlayerSlot);
  g_ucGameType = m.ucGameType;
  g_ucGameMode = m.ucGameMode;
  g_ucSkillLevel = m.ucSkill;
  g_stRaceOptions = m.stOptions;
  g_lNbHumans = m.lNbHumans;
  g_lNbComputerDrivers = m.lNbComputers;
  std::memcpy(g_a_p_stRaceCircuits, m.a_p_stRaceCircuits, sizeof m.a_p_stRaceCircuits);
  g_lNbRaceCircuits = m.lNbRaceCircuits;
}

// Runs f with machine i's game state in place (the library instance is left alone: the
// library itself selected the one calling back).
template <typename F> auto fn_xOnMachine(int i, F f) {
  // With no current machine there is no record to save to (index -1). If machine i is already in
  // place, its globals are newer than its record, so f works on them directly.
  if (i == g_iCurrent || g_iCurrent < 0) return f();
  // For a callback into machine 1 while 0 is current: 0 is saved, 1 loaded, f run, 1 saved and 0
  // loaded again. Without the second save the callback's changes would be lost.
  fn_vSave(g_a_stMachines[g_iCurrent]);
  fn_vLoad(g_a_stMachines[i]);
  auto x = f();
  fn_vSave(g_a_stMachines[i]);
  fn_vLoad(g_a_stMachines[g_iCurrent]);
  return x;
}

// The machine number is a template argument because the callback's signature has no room for a
// context; each machine gets its own instantiation.
template <int I> uint8_t fn_ucAcceptSession(stNetLibSession *p_st) {
  return fn_xOnMachine(I, [&] { return MULTI_fn_ucAcceptSession(p_st); });
}
template <int I> uint8_t fn_ucAcceptPlayer(stNetLibPlayer *p_st, uint32_t *p_ul) {
  return fn_xOnMachine(I, [&] { return MULTI_fn_ucAcceptPlayer(p_st, p_ul); });
}
template <int I> void fn_vPlayerLeft(uint8_t ucId) {
  fn_xOnMachine(I, [&] {
    MULTI_fn_vOnPlayerLeft(ucId);
    // A dummy result: fn_xOnMachine holds what f returns in a variable, which cannot be void.
    return 0;
  });
}
constexpr tdfnNetLibSessionFilter C_a_p_fnFilter[3] = {fn_ucAcceptSession<0>, fn_ucAcceptSession<1>,
                                                       fn_ucAcceptSession<2>};
constexpr tdfnNetLibJoinRequest C_a_p_fnJoin[3] = {fn_ucAcceptPlayer<0>, fn_ucAcceptPlayer<1>, fn_ucAcceptPlayer<2>};
constexpr tdfnNetLibPlayerLeft C_a_p_fnLeft[3] = {fn_vPlayerLeft<0>, fn_vPlayerLeft<1>, fn_vPlayerLeft<2>};

uint32_t fn_ulClock() { return g_ulNetWorldClock; }
void fn_vLogLine(const char *szLine) { g_a_szLines.emplace_back(szLine); }

} // namespace

void LobbyTest::SetUp() {
  NetLibTest::SetUp();
  MULTI_fn_vResetState();
  MULTI_fn_vSetClock(fn_ulClock);
  MULTI_fn_vSetLogHook(fn_vLogLine);
  g_a_szLines.clear();
  g_iCurrent = -1;
  // Ten roster drivers with pilot ids 1 to 10; three circuits with ids 7, 8 and 9.
  g_lNbRosterDrivers = 10;
  // Entry i holds id i + 1, so pilot 6 is entry 5; the tests rely on this offset.
  for (int32_t i = 0; i < NB_MAX_ROSTER_DRIVERS; ++i) {
    g_a_stRosterDrivers[i] = stRosterDriver{};
    g_a_stRosterDrivers[i].ulId = static_cast<uint32_t>(i + 1);
  }
  g_lNbCircuits = 3;
  for (int32_t i = 0; i < C_lNbMaxCircuits; ++i) {
    g_a_stCircuitDesc[i] = stCircuitDesc{};
    g_a_stCircuitDesc[i].lId = 7 + i;
    g_a_p_stRaceCircuits[i] = nullptr;
  }
  g_a_p_stRaceCircuits[0] = &g_a_stCircuitDesc[0];
  g_lNbRaceCircuits = 1;
  for (stGridSlot &st : g_a_stGridSlots) st = stGridSlot{};
  g_lPlayerGridSlot[0] = 0;
  g_lPlayerGridSlot[1] = 1;
  g_stRaceOptions = stRaceOptions{};
  g_ucGameType = 1;
  g_ucGameMode = 1;
  g_ucSkillLevel = 0;
  g_lNbHumans = 1;
  g_lNbComputerDrivers = 5;
  g_ucRaceMode = 0;
  g_p_stMenuCurrentPage = nullptr;
  // Must follow the assignments above: each record starts as a copy of these defaults, so the
  // first load of a machine brings in nothing from an earlier test.
  for (auto &m : g_a_stMachines) fn_vSave(m);
  for (auto &st : m_a_stLists) st.eKind = eMenuKindListBox;
  m_stText.eKind = eMenuKindStObject;
}

void LobbyTest::TearDown() {
  // The folder is non-empty only after fn_vNetTraceOn, so a test without the trace leaves the
  // variable, the channels and the current folder alone.
  if (!m_szFolderBefore.empty()) {
    unsetenv("ZARN_NET_TRACE");
    LOG_fn_vFreeChannel(C_uwNetLinkTraceChannel);
    LOG_fn_vFreeChannel(C_uwNetPlayTraceChannel);
    std::filesystem::current_path(m_szFolderBefore);
    m_szFolderBefore.clear();
  }
  // The lobby page is a member of this fixture, which ends with the test, so the global must not
  // go on pointing at it.
  g_p_stMenuCurrentPage = nullptr;
  MULTI_fn_vSetClock(nullptr);
  MULTI_fn_vSetLogHook(nullptr);
  NetLibTest::TearDown();
  MULTI_fn_vResetState();
  g_iCurrent = -1;
  g_ucRaceMode = 0;
  g_lNbRosterDrivers = 0;
  g_lNbCircuits = 0;
}

void LobbyTest::fn_vStartMachine(int i) {
  // Comes first so that the flags set below land in machine i's globals; they reach its record at
  // the next save.
  fn_vUse(i);
  fn_vStart(i);
  ASSERT_EQ(NetLib_fn_ucSetMaxPlayers(C_lMultiNbSlots), NetLib_C_ucOk);
  NetLib_fn_vSetSessionFilterCallback(C_a_p_fnFilter[i]);
  NetLib_fn_vSetJoinRequestCallback(C_a_p_fnJoin[i]);
  NetLib_fn_vSetPlayerLeftCallback(C_a_p_fnLeft[i]);
  NetLib_fn_vSetConnectionTimeout(C_ulMultiConnectionTimeout);
  NetLib_fn_vSetSessionOpen(1);
  g_stMultiSession.bNetLibUp = 1;
  g_stMultiSession.bLinkOpen = 1;
  g_stMultiPages.ucLinkKind = C_ucLinkNetwork;
}

// The outgoing machine is saved before the load overwrites the globals. Calling this for the
// machine already current saves and reloads the same state, which changes nothing.
void LobbyTest::fn_vUse(int i) {
  if (g_iCurrent >= 0) fn_vSave(g_a_stMachines[g_iCurrent]);
  fn_vLoad(g_a_stMachines[i]);
  g_iCurrent = i;
  On(a_p_st[i]);
}

std::vector<std::string> &LobbyTest::fn_a_szLines() { return g_a_szLines; }
bool LobbyTest::fn_bLogged(const char *szLine) { return fn_iCountLogged(szLine) > 0; }
int LobbyTest::fn_iCountLogged(const char *szLine) {
  int n = 0;
  for (const std::string &sz : g_a_szLines) n += sz == szLine ? 1 : 0;
  return n;
}

stNetMsg LobbyTest::fn_stMessage(uint8_t ucType, std::initializer_list<uint8_t> a_ucPayload) {
  stNetMsg st{};
  st.ucType = ucType;
  size_t i = 0;
  // The payload must fit in a_ucData. The message carries no length of its own: callers pass 5
  // plus the payload size, so two payload bytes make 7.
  for (uint8_t uc : a_ucPayload) st.a_ucData[i++] = uc;
  return st;
}

// Polls once, then reads until no message is left. Reading removes the messages, so a second call
// returns only what came in since.
std::vector<int> LobbyTest::fn_a_iDrainTypes() {
  std::vector<int> a_i;
  NetLib_fn_vPoll();
  uint8_t ucSender;
  uint16_t uwLength;
  stNetMsg st;
  while (MULTI_fn_bReadMessage(&ucSender, &st, &uwLength, 0)) a_i.push_back(st.ucType);
  return a_i;
}

void LobbyTest::fn_vNetTraceOn() {
  // Only the first call records the folder; a second would otherwise record the first call's fresh
  // folder as the one to go back to.
  if (m_szFolderBefore.empty()) m_szFolderBefore = std::filesystem::current_path().string();
  std::filesystem::current_path(TST_fn_szFreshFolder("nettrace_"));
  setenv("ZARN_NET_TRACE", "1", 1);
  fn_vApplyNetTraceSetting();
}

std::vector<std::string> LobbyTest::fn_a_szLinesStarting(const char *szPrefix) {
  std::vector<std::string> a_sz;
  // rfind with position 0 can match only at the start of the line, which makes it a prefix test.
  for (const std::string &sz : g_a_szLines)
    if (sz.rfind(szPrefix, 0) == 0) a_sz.push_back(sz);
  return a_sz;
}

void LobbyTest::fn_vShowLobbyPage() {
  m_stCountdownArea.lId = C_lMultiCountdownArea;
  m_stPage.lPageId = 4242;
  m_stPage.lNbAreas = 1;
  m_stPage.a_p_stAreas = m_a_p_stAreas;
  g_p_stMenuCurrentPage = &m_stPage;
}
