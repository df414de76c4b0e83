// The lobby: machine descriptions and records, race settings, the lobby page, the ready
// protocol, the countdown and the chat ring.
#include "net/multi_lobby.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

#include "menus/game/menu_circuits.h"
#include "menus/game/menu_mode.h"
#include "menus/game/menu_race_options.h"
#include "menus/menu_functions.h"
#include "menus/menu_kinds.h"
#include "menus/menu_object.h"
#include "menus/menu_ops.h"
#include "menus/menu_services.h"
#include "net/multi_msg.h"
#include "net/multi_session.h"
#include "net/netlib/netlib.h"
#include "race/competitor.h"
#include "race/game_state.h"
#include "race/race_circuits.h"
#include "race/race_options.h"
#include "race/race_state.h"
#include "race/roster.h"

namespace {

// Keeps the machines of a session in step on who plays, with which pilot and under which race
// settings, and brings them to the start together. Local choices are packed from the game's
// globals, sent through the library and kept, so that later comparisons with the kept copy show
// what has changed. MULTI_fn_vRebuildMachines turns the table of player ids into grid slots and
// machine records, and the ready test, the pilot log and the team check rely on its results. Ready
// marks use the same ranks as the id table, and only the master answers them with GO or a
// countdown.
stMultiSession &S() { return g_stMultiSession; }
stMultiLobby &L() { return g_stMultiLobby; }

int32_t fn_lLocalPlayers() { return g_stMultiPages.bSplitScreen ? 2 : 1; }

// Any index outside the grid gives null, and fn_ulSlotPilot turns null into pilot 0, so a local
// player without a slot needs no special case when his pilot is read.
stGridSlot *fn_p_stSlot(int32_t lSlot) {
  return lSlot >= 0 && lSlot < NB_GRID_SLOTS ? &g_a_stGridSlots[lSlot] : nullptr;
}

// The pilot id of a grid slot's roster entry, 0 when it has none.
uint32_t fn_ulSlotPilot(const stGridSlot *p_stSlot) {
  return p_stSlot != nullptr && p_stSlot->p_stRosterDriver != nullptr ? p_stSlot->p_stRosterDriver->ulId : 0;
}

// The count is held to the size of the table, and the first entry with the id wins. Null means
// that no roster entry has it.
stRosterDriver *fn_p_stFindPilot(uint32_t ulPilot) {
  const int32_t lCount = g_lNbRosterDrivers < NB_MAX_ROSTER_DRIVERS ? g_lNbRosterDrivers : NB_MAX_ROSTER_DRIVERS;
  for (int32_t i = 0; i < lCount; ++i)
    if (g_a_stRosterDrivers[i].ulId == ulPilot) return &g_a_stRosterDrivers[i];
  return nullptr;
}

void fn_vSetName(stGridSlot *p_stSlot, const char *szName) {
  // Names are bounded to 19 characters whatever the sender wrote.
  std::snprintf(p_stSlot->szName, sizeof p_stSlot->szName, "%.*s", C_lMultiNameSize - 1, szName);
}

// A remote player's name and pilot carried into his grid slot; a pilot id that no roster
// entry has is refused. Pilot 0 is a joiner who has not chosen yet: not worth a log line.
void fn_vCarryRemotePlayer(stGridSlot *p_stSlot, uint8_t ucId, const char *szName, uint32_t ulPilot) {
  fn_vSetName(p_stSlot, szName);
  p_stSlot->ucState = C_ucGridHuman;
  stRosterDriver *p_st = fn_p_stFindPilot(ulPilot);
  // The name and the human state are already set at this point; with an unknown pilot the slot
  // simply keeps the roster entry it had.
  if (p_st == nullptr) {
    if (ulPilot != 0) MULTI_fn_vLog("!!!! Unknown pilot %d of player %d", static_cast<int32_t>(ulPilot), ucId);
    return;
  }
  p_stSlot->p_stRosterDriver = p_st;
}

bool fn_bCurrentPageIs(const char *szPage) {
  return g_p_stMenuCurrentPage != nullptr && g_p_stMenuCurrentPage->lPageId == Menu_fn_lFindPageByName(szPage);
}

void fn_vBroadcastNow(uint8_t ucType) {
  stNetMsg stMsg{};
  stMsg.ucType = ucType;
  // Ready and GO start the race: a lost datagram must not hold it for good.
  if (ucType == MSG_READY || ucType == MSG_GO) MULTI_fn_bBroadcastUntilAcknowledged(&stMsg, 0);
  else MULTI_fn_bBroadcastMessage(&stMsg, 0, 0);
  MULTI_fn_vPushOut();
}

// A race length the session data carries: 1 to 100 percent of the circuit's laps.
bool fn_bCarriedRaceLength(int32_t l) { return l >= 1 && l <= 100; }
// Whatever is not 0 counts as 1 before the shift: a flag of 5 at bit 3 gives 8. fn_lBit reads it
// back as 0 or 1, so the original 5 is not restored.
uint8_t fn_ucBit(int32_t lFlag, int32_t lBit) { return static_cast<uint8_t>((lFlag != 0 ? 1u : 0u) << lBit); }
int32_t fn_lBit(uint8_t uc, int32_t lBit) { return (uc >> lBit) & 1; }

// The list box lines' texts, false when the object is not a list box.
bool fn_bListTexts(stMenuObject *p_stObject, int32_t *p_lCount, stMenuListLine ***p_p_p_stLines) {
  // False means "not a list box". A list box without an array of lines is still valid and counts
  // as empty.
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindListBox) return false;
  auto *p_st = static_cast<stMenuListBoxObject *>(p_stObject);
  *p_lCount = p_st->a_p_stLine != nullptr ? p_st->lNbLines : 0;
  *p_p_p_stLines = p_st->a_p_stLine;
  return true;
}

// A missing line or text matches nothing, not even an empty name.
bool fn_bLineIs(const stMenuListLine *p_stLine, const char *szText) {
  return p_stLine != nullptr && p_stLine->szText != nullptr && std::strcmp(p_stLine->szText, szText) == 0;
}

} // namespace

// The rank found here is also the index into a_lReady. The table is packed and its first
// C_ucMultiNoId ends it, so the search stops there.
uint8_t MULTI_fn_ucGetPlayerSlot(uint8_t ucId) {
  for (int32_t i = 0; i < C_lMultiNbSlots; ++i) {
    if (S().a_ucPlayerIds[i] == C_ucMultiNoId) return C_ucMultiNoId;
    if (S().a_ucPlayerIds[i] == ucId) return static_cast<uint8_t>(i);
  }
  return C_ucMultiNoId;
}

bool MULTI_fn_bGetMachineDescription(uint8_t ucId, stMultiMachineDesc *p_stDesc) {
  // 255 bytes is the most an 8-bit length can name. The caller's description is written only after
  // the length test, and of longer data just the leading part is used.
  uint8_t a_uc[255] = {};
  uint8_t ucLength = sizeof a_uc;
  // Mend: data shorter than a machine description (none yet, or not the game's) cannot
  // be read as one; the names always end.
  if (NetLib_fn_ucGetPlayerData(&ucLength, a_uc, ucId) != NetLib_C_ucOk || ucLength < sizeof *p_stDesc) {
    MULTI_fn_vLog("!!!! Failed getting description for player %d", ucId);
    return false;
  }
  std::memcpy(p_stDesc, a_uc, sizeof *p_stDesc);
  p_stDesc->szName1[C_lMultiNameSize - 1] = '\0';
  p_stDesc->szName2[C_lMultiNameSize - 1] = '\0';
  return true;
}

// ---- machines ----

void MULTI_fn_vRebuildMachines() {
  stMultiSession &s = S();
  stMultiLobby &l = L();
  const uint8_t ucLocal = NetLib_fn_ucGetLocalPlayerId();
  // The local players' roster entries and names move with them to their new slots.
  stRosterDriver *a_p_stLocalDriver[2] = {};
  // Saved before the walk because the walk can overwrite them: if the local player held slot 0 and
  // a machine with a lower id has joined, that machine takes slot 0 before the local id is
  // reached.
  char a_szLocalName[2][sizeof(stGridSlot::szName)] = {};
  for (int32_t p = 0; p < 2; ++p) {
    if (const stGridSlot *p_st = fn_p_stSlot(g_lPlayerGridSlot[p])) {
      a_p_stLocalDriver[p] = p_st->p_stRosterDriver;
      std::memcpy(a_szLocalName[p], p_st->szName, sizeof a_szLocalName[p]);
    }
  }
  // Every machine places the humans in ascending player id order, so all agree.
  int32_t lNextSlot = 0, lRemote = 0, lHumans = 0, lWalked = 0;
  // With ids 1, 3 and 4, where 3 is this machine in split screen and the others have one player
  // each, id 1 gets slot 0, id 3 gets slots 1 and 2 and id 4 gets slot 3. That makes four humans
  // and two remote records.
  for (int32_t i = 0; i < C_lMultiNbSlots && s.a_ucPlayerIds[i] != C_ucMultiNoId; ++i) {
    const uint8_t ucId = s.a_ucPlayerIds[i];
    ++lWalked;
    if (ucId == ucLocal) {
      stMultiMachine &m = l.stLocal;
      m.ucPlayerId = ucId;
      m.bTwoPlayers = g_stMultiPages.bSplitScreen ? 1 : 0;
      // Cleared first so that it stays null when only one player sits at this machine.
      m.a_p_stSlot[1] = nullptr;
      for (int32_t p = 0; p < fn_lLocalPlayers() && lNextSlot < NB_GRID_SLOTS; ++p) {
        stGridSlot &st = g_a_stGridSlots[lNextSlot];
        g_lPlayerGridSlot[p] = lNextSlot++;
        st.p_stRosterDriver = a_p_stLocalDriver[p];
        std::memcpy(st.szName, a_szLocalName[p], sizeof st.szName);
        st.ucState = C_ucGridHuman;
        m.a_p_stSlot[p] = &st;
      }
      lHumans += fn_lLocalPlayers();
      continue;
    }
    if (lRemote >= C_lMultiNbRemoteMachines) break;
    stMultiMachine &m = l.a_stRemote[lRemote++];
    stMultiMachineDesc stDesc;
    if (!MULTI_fn_bGetMachineDescription(ucId, &stDesc)) {
      MULTI_fn_vLog("Failed to access computer description");
      // The record stays as it was; its players keep their places in the grid.
      const int32_t lPlayers = m.ucPlayerId == ucId && m.bTwoPlayers ? 2 : 1;
      lNextSlot += lPlayers;
      lHumans += lPlayers;
      continue;
    }
    m.ucPlayerId = ucId;
    // Only the exact value 1 means a second player; any other value is taken as a single player.
    m.bTwoPlayers = stDesc.ucExtraPlayer == 1 ? 1 : 0;
    m.a_p_stSlot[0] = m.a_p_stSlot[1] = nullptr;
    const int32_t lPlayers = m.bTwoPlayers ? 2 : 1;
    for (int32_t p = 0; p < lPlayers && lNextSlot < NB_GRID_SLOTS; ++p) {
      stGridSlot &st = g_a_stGridSlots[lNextSlot++];
      fn_vCarryRemotePlayer(&st, ucId, p == 0 ? stDesc.szName1 : stDesc.szName2,
                            p == 0 ? stDesc.ulPilot1 : stDesc.ulPilot2);
      m.a_p_stSlot[p] = &st;
    }
    lHumans += lPlayers;
  }
  // Mend: outside a session (an empty table) the counts of the menus stay as they are.
  if (lWalked == 0) return;
  // Mend: the remote count is that of the records built, which follows the table (the
  // library may still count a player who is leaving).
  l.lNbRemote = lRemote;
  // The human count is kept in the lobby, the session data and g_lNbHumans. They have to agree,
  // since MULTI_fn_vPackSettings sends the last one.
  l.lNbHumans = lHumans;
  s.stSessionData.ucNbHumans = static_cast<uint8_t>(lHumans);
  g_lNbHumans = lHumans;
}

void MULTI_fn_vFillLocalDescription(stMultiMachineDesc *p_stDesc) {
  // Cleared as a whole, so the second name and pilot are empty when one player is here, and a
  // player without a grid slot is sent with an empty name and pilot 0.
  std::memset(p_stDesc, 0, sizeof *p_stDesc);
  p_stDesc->ucExtraPlayer = g_stMultiPages.bSplitScreen ? 1 : 0;
  for (int32_t p = 0; p < fn_lLocalPlayers(); ++p) {
    const stGridSlot *p_st = fn_p_stSlot(g_lPlayerGridSlot[p]);
    char *szName = p == 0 ? p_stDesc->szName1 : p_stDesc->szName2;
    (p == 0 ? p_stDesc->ulPilot1 : p_stDesc->ulPilot2) = fn_ulSlotPilot(p_st);
    if (p_st) std::snprintf(szName, C_lMultiNameSize, "%.*s", C_lMultiNameSize - 1, p_st->szName);
  }
}

void MULTI_fn_vSetDefaultLocalPlayers() {
  const uint8_t ucSlot = MULTI_fn_ucGetPlayerSlot(NetLib_fn_ucGetLocalPlayerId());
  for (int32_t p = 0; p < fn_lLocalPlayers(); ++p) {
    stGridSlot *p_st = fn_p_stSlot(g_lPlayerGridSlot[p]);
    if (p_st == nullptr) continue;
    fn_vSetName(p_st, C_szMultiDefaultPlayerName);
    // Without a rank in the id table no default pilot can be worked out, so the player gets the
    // default name and keeps his roster entry.
    if (ucSlot == C_ucMultiNoId) continue;
    // The default pilot comes from the machine's rank: rank 2 gives pilot 5 to the first player
    // and pilot 6 to the second.
    const uint32_t ulDefault = static_cast<uint32_t>(ucSlot) + 3u + static_cast<uint32_t>(p);
    stRosterDriver *p_stDriver = fn_p_stFindPilot(ulDefault);
    // Mend: a roster whose pilot ids do not count from 0 (the sample roster's start at 1000)
    // has no pilot of the default id, and the player went to the race without a car (the
    // race stopped on a car file without a name): the roster's entry of that rank stands in.
    const int32_t lCount = std::min(g_lNbRosterDrivers, static_cast<int32_t>(NB_MAX_ROSTER_DRIVERS));
    // With 20 drivers whose ids start at 1000, default 5 is not found and 5 % 20 picks entry 5.
    // The remainder keeps the index inside the roster, and an empty roster is left out because it
    // would divide by zero.
    if (p_stDriver == nullptr && lCount > 0)
      p_stDriver = &g_a_stRosterDrivers[ulDefault % static_cast<uint32_t>(lCount)];
    if (p_stDriver) p_st->p_stRosterDriver = p_stDriver;
  }
}

void MULTI_fn_vSendLocalDescription() {
  if (!g_bInNetworkSession) return;
  stMultiMachineDesc stDesc;
  MULTI_fn_vFillLocalDescription(&stDesc);
  if (NetLib_fn_ucSetLocalPlayerData(sizeof stDesc, &stDesc, 1) != NetLib_C_ucOk) {
    MULTI_fn_vLog("Send player setting Failed");
    return;
  }
  // Kept only after the library has accepted it, so after a failed send
  // MULTI_fn_bPlayerSettingsChanged goes on comparing with the last description that went out.
  L().stLocalDesc = stDesc;
  MULTI_fn_vLog("Send computer settings: name: %s, pilot ID: %d", stDesc.szName1,
                static_cast<int32_t>(stDesc.ulPilot1));
}

bool MULTI_fn_bPlayerSettingsChanged() {
  // Compares with the last description sent. Pilots and the split-screen choice count as changes;
  // names do not.
  const stMultiMachineDesc &d = L().stLocalDesc;
  if (d.ulPilot1 != fn_ulSlotPilot(fn_p_stSlot(g_lPlayerGridSlot[0])) ||
      d.ucExtraPlayer != (g_stMultiPages.bSplitScreen ? 1 : 0)) {
    MULTI_fn_vLog("Player settings have changed");
    return true;
  }
  // The second pilot matters only in split screen, as the description carries 0 for him otherwise.
  if (g_stMultiPages.bSplitScreen && d.ulPilot2 != fn_ulSlotPilot(fn_p_stSlot(g_lPlayerGridSlot[1]))) {
    MULTI_fn_vLog("2nd Player settings have changed");
    return true;
  }
  return false;
}

// ---- race settings ----

void MULTI_fn_vPackSettings(stMultiSessionData *p_stData) {
  // MULTI_fn_vApplySettings reads the same fields and the same bit places, so a setting added or
  // moved here has to follow there, and in MULTI_fn_bSettingsChanged if it should trigger a new
  // send.
  stMultiSessionData &d = *p_stData;
  const stRaceOptions &o = g_stRaceOptions;
  d.ucNbHumans = static_cast<uint8_t>(g_lNbHumans);
  d.ucNbComputers = static_cast<uint8_t>(g_lNbComputerDrivers);
  d.ucMaxPlayers = g_stMultiPages.ucMaxPlayers;
  d.ucSkill = g_ucSkillLevel;
  d.ucGameType = g_ucGameType;
  d.ucGameMode = g_ucGameMode;
  // Only the first race circuit travels; with no circuit chosen the id is C_ucMultiNoId.
  const stCircuitDesc *p_stCircuit = g_lNbRaceCircuits > 0 ? g_a_p_stRaceCircuits[0] : nullptr;
  d.ucCircuitId = p_stCircuit != nullptr ? static_cast<uint8_t>(p_stCircuit->lId) : C_ucMultiNoId;
  d.ucWeather = o.ucWeatherOption;
  // Mend: the race length travels in byte 33, the first reserved byte, so that every machine
  // races the master's number of laps (each kept its own before); a value outside 1-100 is
  // sent as 0 and a received 0 leaves the receiver's race length as it was.
  d.ucRaceLength = fn_bCarriedRaceLength(o.lRaceLength) ? static_cast<uint8_t>(o.lRaceLength) : 0;
  d.ucInjuries = o.lInjuries != 0 ? 1 : 0;
  d.ucCompetitorSkill = o.ucCompetitorSkill;
  d.ucReliability = L().ucReliability;
  d.ucFurther = static_cast<uint8_t>(o.lFurther1);
  // One bit for each breakdown option: engine failure (bit 1) and gear breakdown (bit 5) alone
  // give 2 + 32 = 34.
  d.ucBreakdowns = static_cast<uint8_t>(fn_ucBit(o.lSuspensionBreaking, 0) | fn_ucBit(o.lEngineFailure, 1) |
                                        fn_ucBit(o.lEngineExplosion, 2) | fn_ucBit(o.lPipeBreaking, 3) |
                                        fn_ucBit(o.lRadioBreakdown, 4) | fn_ucBit(o.lGearBreakdown, 5) |
                                        fn_ucBit(o.lBrakesOverheating, 6) | fn_ucBit(o.lExhaustBreaking, 7));
  // Bits 1 to 6 are the rules proper. Bit 0 is the display breakdown and bit 7 is lFurther2, which
  // MULTI_fn_bSettingsChanged masks out and compares with other groups.
  d.ucRules =
      static_cast<uint8_t>(fn_ucBit(o.lDisplayBreakdown, 0) | fn_ucBit(o.lEarlyStart, 1) | fn_ucBit(o.lSpeedLimit, 2) |
                           fn_ucBit(o.lTrialLimit, 3) | fn_ucBit(o.lQualificationLimit, 4) | fn_ucBit(o.lCarLimit, 5) |
                           fn_ucBit(o.lTyreLimit, 6) | fn_ucBit(o.lFurther2, 7));
  d.ucDamages = o.ucDamageMode;
}

void MULTI_fn_vApplySettings(const stMultiSessionData *p_stData) {
  const stMultiSessionData &d = *p_stData;
  stRaceOptions &o = g_stRaceOptions;
  g_lNbHumans = d.ucNbHumans;
  g_lNbComputerDrivers = d.ucNbComputers;
  g_stMultiPages.ucMaxPlayers = d.ucMaxPlayers;
  g_ucSkillLevel = d.ucSkill;
  g_ucGameType = d.ucGameType;
  g_ucGameMode = d.ucGameMode;
  stCircuitDesc *p_stCircuit = nullptr;
  const int32_t lNb = g_lNbCircuits < C_lNbMaxCircuits ? g_lNbCircuits : C_lNbMaxCircuits;
  // The search stops at the first circuit with the id and is skipped for C_ucMultiNoId. An id this
  // machine does not have leaves the pointer null.
  for (int32_t i = 0; d.ucCircuitId != C_ucMultiNoId && i < lNb && p_stCircuit == nullptr; ++i)
    if (g_a_stCircuitDesc[i].lId == d.ucCircuitId) p_stCircuit = &g_a_stCircuitDesc[i];
  g_a_p_stRaceCircuits[0] = p_stCircuit;
  // The count and the first entry must agree, because a count above 0 lets MULTI_fn_vPackSettings
  // read the entry. A circuit that was found raises an empty list to 1 and leaves a longer list's
  // count alone.
  if (p_stCircuit == nullptr) g_lNbRaceCircuits = 0;
  else if (g_lNbRaceCircuits < 1) g_lNbRaceCircuits = 1;
  o.ucWeatherOption = d.ucWeather;
  if (fn_bCarriedRaceLength(d.ucRaceLength)) o.lRaceLength = d.ucRaceLength;
  o.lInjuries = d.ucInjuries;
  o.ucCompetitorSkill = d.ucCompetitorSkill;
  L().ucReliability = d.ucReliability;
  o.lFurther1 = d.ucFurther;
  o.lSuspensionBreaking = fn_lBit(d.ucBreakdowns, 0);
  o.lEngineFailure = fn_lBit(d.ucBreakdowns, 1);
  o.lEngineExplosion = fn_lBit(d.ucBreakdowns, 2);
  o.lPipeBreaking = fn_lBit(d.ucBreakdowns, 3);
  o.lRadioBreakdown = fn_lBit(d.ucBreakdowns, 4);
  o.lGearBreakdown = fn_lBit(d.ucBreakdowns, 5);
  o.lBrakesOverheating = fn_lBit(d.ucBreakdowns, 6);
  o.lExhaustBreaking = fn_lBit(d.ucBreakdowns, 7);
  o.lDisplayBreakdown = fn_lBit(d.ucRules, 0);
  o.lEarlyStart = fn_lBit(d.ucRules, 1);
  o.lSpeedLimit = fn_lBit(d.ucRules, 2);
  o.lTrialLimit = fn_lBit(d.ucRules, 3);
  o.lQualificationLimit = fn_lBit(d.ucRules, 4);
  o.lCarLimit = fn_lBit(d.ucRules, 5);
  o.lTyreLimit = fn_lBit(d.ucRules, 6);
  o.lFurther2 = fn_lBit(d.ucRules, 7);
  o.ucDamageMode = d.ucDamages;
}

bool MULTI_fn_bSettingsChanged() {
  // A fresh pack is compared with the stored session data. The numbers of humans, computer drivers
  // and allowed players are left out, so a change in those alone is not reported.
  stMultiSessionData c{};
  MULTI_fn_vPackSettings(&c);
  const stMultiSessionData &p = S().stSessionData;
  if (c.ucCircuitId != p.ucCircuitId) {
    MULTI_fn_vLog("Circuit setting have changed");
    return true;
  }
  if (c.ucGameType != p.ucGameType || c.ucGameMode != p.ucGameMode || c.ucSkill != p.ucSkill) {
    MULTI_fn_vLog("Main setting have changed");
    return true;
  }
  // 0x7E keeps bits 1 to 6, so a byte going from 0x01 to 0x81 does not count as a rules change;
  // the race settings test below finds that one.
  if ((c.ucRules & 0x7E) != (p.ucRules & 0x7E)) {
    MULTI_fn_vLog("Rules setting have changed");
    return true;
  }
  if (c.ucBreakdowns != p.ucBreakdowns || (c.ucRules & 0x01) != (p.ucRules & 0x01)) {
    MULTI_fn_vLog("Breakdown setting have changed");
    return true;
  }
  // A different race length counts only if the stored one is between 1 and 100, since a stored 0
  // says that no length was carried.
  if (c.ucDamages != p.ucDamages || c.ucWeather != p.ucWeather || c.ucCompetitorSkill != p.ucCompetitorSkill ||
      c.ucReliability != p.ucReliability || c.ucInjuries != p.ucInjuries || c.ucFurther != p.ucFurther ||
      (c.ucRules & 0x80) != (p.ucRules & 0x80) ||
      (c.ucRaceLength != p.ucRaceLength && fn_bCarriedRaceLength(p.ucRaceLength))) {
    MULTI_fn_vLog("Race setting have changed");
    return true;
  }
  return false;
}

void MULTI_fn_vSendSessionSettings() {
  if (!g_bInNetworkSession) return;
  // The settings are packed straight into the stored session data, so MULTI_fn_bSettingsChanged
  // finds no difference afterwards until an option changes again.
  stMultiSessionData &d = S().stSessionData;
  MULTI_fn_vPackSettings(&d);
  if (NetLib_fn_ucSetSessionData(sizeof d, &d, 1) != NetLib_C_ucOk) MULTI_fn_vLog("Send session setting Failed");
  else MULTI_fn_vLog("Send session setting OK");
}

void MULTI_fn_vRefreshLobbyPage() {
  // Besides skipping other pages, this test guarantees that there is a current page for the walk
  // over its areas further down.
  if (!fn_bCurrentPageIs(C_szMultiLobbyPage)) return;
  const int32_t lRealistic = g_ucGameType == 1 ? 1 : 0;
  if (stMenuArea *p_st = Menu_fn_p_stFindArea(C_lMultiRealisticArea1)) Menu_fn_vSetAreaActive(p_st, lRealistic);
  if (stMenuArea *p_st = Menu_fn_p_stFindArea(C_lMultiRealisticArea2)) Menu_fn_vSetAreaActive(p_st, lRealistic);
  fn_vSelectGameModeButtons(g_ucGameMode);
  fn_vBuildRaceCircuitList(false);
  fn_vResetCompetitorsForGameMode(false);
  fn_vRefreshGameModeTexts();
  // The trace names the circuit the page shows now (its circuit-name object) and the
  // weather setting the page's choices were refreshed with.
  const char *szCircuit = nullptr;
  // The object is recognised by its getter, GetCircuitName, and the first one ends both loops. A
  // null text becomes an empty one so that the search still stops there; a page without such an
  // object logs nothing.
  for (int32_t a = 0; a < g_p_stMenuCurrentPage->lNbAreas && szCircuit == nullptr; ++a) {
    const stMenuArea *p_stArea = g_p_stMenuCurrentPage->a_p_stAreas[a];
    for (int32_t o = 0; p_stArea != nullptr && o < p_stArea->lNbObjects && szCircuit == nullptr; ++o) {
      const stMenuObject *p_st = p_stArea->a_p_stObjects[o];
      if (p_st != nullptr && p_st->p_fnGet == GetCircuitName) szCircuit = p_st->szText != nullptr ? p_st->szText : "";
    }
  }
  if (szCircuit != nullptr)
    MULTI_fn_vLog("Lobby page: circuit %.*s, weather setting %d", 39, szCircuit,
                  static_cast<int>(g_stRaceOptions.ucWeatherOption));
}

// ---- ready protocol ----

void MULTI_fn_vPressGo() {
  if (!g_bInNetworkSession) return;
  MULTI_fn_vLog("Push GO loading button");
  // Any machine but the master only reports that it is ready; the start comes back to it as a
  // message.
  if (!MULTI_fn_bIsMaster()) {
    fn_vBroadcastNow(MSG_READY);
    MULTI_fn_vLog("----> I am ready to race");
    return;
  }
  const uint8_t ucSlot = MULTI_fn_ucGetPlayerSlot(NetLib_fn_ucGetLocalPlayerId());
  // The master marks himself here, because his own press sends no ready message.
  if (ucSlot != C_ucMultiNoId) S().a_lReady[ucSlot] = 1;
  // If somebody is still missing, the others are told that two minutes are left and the clock
  // starts here. Pressing again before all are ready starts it afresh.
  if (MULTI_fn_bAllPlayersReady()) {
    fn_vBroadcastNow(MSG_GO);
    MULTI_fn_vLog("----> Master says: Start race !!!");
  } else {
    fn_vBroadcastNow(MSG_TWO_MINUTES_LEFT);
    MULTI_fn_vStartCountdown(C_ulMultiCountdownMs);
    MULTI_fn_vLog("----> Master says: 2 minutes left !!!");
  }
}

void MULTI_fn_vOnReady(uint8_t ucSender) {
  MULTI_fn_vLog("-->Player %d ready", ucSender);
  const uint8_t ucSlot = MULTI_fn_ucGetPlayerSlot(ucSender);
  // A sender who is not in the id table has no ready mark to set and is ignored.
  if (ucSlot == C_ucMultiNoId) return;
  S().a_lReady[ucSlot] = 1;
  // The last missing mark starts the race: with a master and two others, GO leaves when the third
  // mark is set, whatever the order. Other machines store the mark but send nothing.
  if (MULTI_fn_bIsMaster() && MULTI_fn_bAllPlayersReady()) {
    MULTI_fn_vLog("All player Ready, start now");
    fn_vBroadcastNow(MSG_GO);
  }
}

bool MULTI_fn_bAllPlayersReady() {
  MULTI_fn_vLog("Joueurs prets");
  // The remote machines plus this one, so two remotes mean ranks 0 to 2. The number comes from the
  // last MULTI_fn_vRebuildMachines and is held to the size of the table.
  int32_t n = L().lNbRemote + 1;
  if (n > C_lMultiNbSlots) n = C_lMultiNbSlots;
  for (int32_t i = 0; i < n; ++i) {
    MULTI_fn_vLog("ID %d: %d", S().a_ucPlayerIds[i], S().a_lReady[i]);
    // Stops at the first machine that is not ready, so the log may not list those after it.
    if (!S().a_lReady[i]) return false;
  }
  return true;
}

void MULTI_fn_vResetLobby() {
  stMultiSession &s = S();
  s.bPlayersDispatched = 0;
  s.bSynchroReceived = 0;
  std::memset(s.a_lReady, 0, sizeof s.a_lReady);
  // Packing the current options makes the stored copy equal to them, so the next comparison starts
  // without a difference.
  MULTI_fn_vPackSettings(&s.stSessionData);
  s.ulLastSend = 0;
  L().ulCountdownStart = 0;
}

// ---- countdown ----

void MULTI_fn_vFormatCountdown(uint32_t ulMs, char *szOut, uint32_t ulSize) {
  // Part seconds are dropped and the seconds are padded with a blank, not a zero: 125000 ms gives
  // "2: 5" and 61999 ms gives "1: 1".
  std::snprintf(szOut, ulSize, "%d:%2d", static_cast<int32_t>(ulMs / 60000u), static_cast<int32_t>(ulMs / 1000u % 60u));
}

namespace {
void fn_vShowCountdown(uint32_t ulMs) {
  stMultiLobby &l = L();
  // A page without a countdown text shows nothing, but the countdown itself goes on.
  if (g_stMultiPages.p_stCountdownText == nullptr) return;
  MULTI_fn_vFormatCountdown(ulMs, l.szCountdownText, sizeof l.szCountdownText);
  Menu_fn_szSetObjectText(g_stMultiPages.p_stCountdownText, l.szCountdownText);
}
} // namespace

void MULTI_fn_vStartCountdown(uint32_t ulLength) {
  stMultiLobby &l = L();
  // Mend: a clock reading of 0 would read as "not running".
  const uint32_t ulNow = MULTI_fn_ulNow();
  l.ulCountdownStart = ulNow != 0 ? ulNow : 1;
  l.ulCountdownLength = ulLength;
  if (stMenuArea *p_st = Menu_fn_p_stFindArea(C_lMultiCountdownArea)) Menu_fn_vSetAreaActive(p_st, 1);
  // Shows the full length at once instead of waiting for the next update.
  fn_vShowCountdown(ulLength);
}

void MULTI_fn_vUpdateCountdown() {
  stMultiLobby &l = L();
  if (l.ulCountdownStart == 0) return;
  // The elapsed time is an unsigned difference, which stays right when the clock wraps: from
  // 0xFFFFFF00 to 0x100 it is 512 ms. The signed 64-bit result lets an overrun show as negative
  // and not as a huge time left.
  const int64_t llLeft =
      static_cast<int64_t>(l.ulCountdownLength) - static_cast<int64_t>(MULTI_fn_ulNow() - l.ulCountdownStart);
  // At exactly 0 the clock still shows "0: 0". Once past it the countdown is stopped and hidden;
  // no message is sent from here.
  if (llLeft < 0) {
    MULTI_fn_vStopCountdown();
    return;
  }
  fn_vShowCountdown(static_cast<uint32_t>(llLeft));
}

void MULTI_fn_vStopCountdown() {
  stMultiLobby &l = L();
  // The area is hidden only if a countdown was running, so a call without one leaves the page
  // alone.
  if (l.ulCountdownStart != 0)
    if (stMenuArea *p_st = Menu_fn_p_stFindArea(C_lMultiCountdownArea)) Menu_fn_vSetAreaActive(p_st, 0);
  l.ulCountdownStart = 0;
}

// ---- chat ----

void MULTI_fn_vAddChatLine(const char *szText) {
  stMultiLobby &l = L();
  // Brings a write position outside the ring back to its start before it is used as an index.
  if (l.uwChatWrite >= C_lMultiNbChatLines) l.uwChatWrite = 0;
  std::snprintf(l.a_szChat[l.uwChatWrite], C_lMultiChatLineSize, "%s", szText != nullptr ? szText : "");
  l.uwChatWrite = static_cast<uint16_t>((l.uwChatWrite + 1) % C_lMultiNbChatLines);
  // The count stops at the ring's size. From then on the write position is also that of the oldest
  // line, which the next line replaces; before that the oldest line is at index 0.
  if (l.uwChatCount < C_lMultiNbChatLines) ++l.uwChatCount;
}

// ---- helpers ----

int32_t MULTI_fn_lGetMachinePlayerNames(uint8_t ucId, char *szName1, char *szName2) {
  stMultiMachineDesc stDesc;
  // On 0 neither name is written, so callers must look at the count before they read the buffers.
  // Both buffers need C_lMultiNameSize bytes.
  if (!MULTI_fn_bGetMachineDescription(ucId, &stDesc)) return 0;
  std::snprintf(szName1, C_lMultiNameSize, "%s", stDesc.szName1);
  std::snprintf(szName2, C_lMultiNameSize, "%s", stDesc.szName2);
  return stDesc.ucExtraPlayer == 1 ? 2 : 1;
}

uint8_t MULTI_fn_ucFindMachineByName(const char *szName) {
  for (int32_t i = 0; i < C_lMultiNbSlots && S().a_ucPlayerIds[i] != C_ucMultiNoId; ++i) {
    char szA[C_lMultiNameSize], szB[C_lMultiNameSize];
    const int32_t n = MULTI_fn_lGetMachinePlayerNames(S().a_ucPlayerIds[i], szA, szB);
    // The count guards the names: with 0 both buffers are unset, and the second name counts only
    // when there is a second player. The first match in table order wins.
    if ((n >= 1 && std::strcmp(szA, szName) == 0) || (n == 2 && std::strcmp(szB, szName) == 0))
      return S().a_ucPlayerIds[i];
  }
  return C_ucMultiNoId;
}

bool MULTI_fn_bCheckMachinePlayers(uint8_t ucId) {
  stMultiMachineDesc stDesc;
  if (!MULTI_fn_bGetMachineDescription(ucId, &stDesc)) return false;
  // ucExtraPlayer counts players beyond the first, so just 0 and 1 are valid, and the log line
  // below adds 1 to give the total.
  if (stDesc.ucExtraPlayer > 1) {
    MULTI_fn_vLog("!!!!! Bad number of player on machine %d", ucId);
    return false;
  }
  MULTI_fn_vLog("Nb Joueurs humains sur %d: %d", ucId, stDesc.ucExtraPlayer + 1);
  return true;
}

void MULTI_fn_vLogPilots() {
  const stMultiLobby &l = L();
  // A slot that is missing or has no roster entry is logged as pilot 0.
  MULTI_fn_vLog("Machine locale: player one pilot ID %d",
                static_cast<int32_t>(fn_ulSlotPilot(l.stLocal.a_p_stSlot[0])));
  if (l.stLocal.bTwoPlayers)
    MULTI_fn_vLog("Machine locale: player two pilot ID %d",
                  static_cast<int32_t>(fn_ulSlotPilot(l.stLocal.a_p_stSlot[1])));
  for (int32_t i = 0; i < l.lNbRemote && i < C_lMultiNbRemoteMachines; ++i) {
    const stMultiMachine &m = l.a_stRemote[i];
    MULTI_fn_vLog("Machine %d, player one pilot ID: %d", m.ucPlayerId,
                  static_cast<int32_t>(fn_ulSlotPilot(m.a_p_stSlot[0])));
    if (m.bTwoPlayers)
      MULTI_fn_vLog("Machine %d player two pilot ID: %d", m.ucPlayerId,
                    static_cast<int32_t>(fn_ulSlotPilot(m.a_p_stSlot[1])));
  }
}

bool MULTI_fn_bSessionListChanged(stMenuObject *p_stList) {
  int32_t lCount = 0;
  stMenuListLine **a_p_st = nullptr;
  if (!fn_bListTexts(p_stList, &lCount, &a_p_st)) return false;
  // Comparing the counts first also keeps the loop below inside the entries that both lists have.
  if (lCount != S().uwNbListedSessions) return true;
  for (int32_t i = 0; i < lCount; ++i)
    if (!fn_bLineIs(a_p_st[i], S().a_stSessionList[i].szName)) return true;
  return false;
}

bool MULTI_fn_bPlayerListChanged(stMenuObject *p_stList) {
  int32_t lCount = 0;
  stMenuListLine **a_p_st = nullptr;
  if (!fn_bListTexts(p_stList, &lCount, &a_p_st)) return false;
  int32_t n = 0;
  // Counts the ids in front of the end mark; the empty body is intended.
  for (; n < C_lMultiNbSlots && S().a_ucPlayerIds[n] != C_ucMultiNoId; ++n) {}
  if (lCount != n) return true;
  for (int32_t i = 0; i < n; ++i) {
    // Starts empty so that a machine whose description cannot be read is compared as an empty
    // name. Only the first player's name of each machine is looked at.
    char szA[C_lMultiNameSize] = {}, szB[C_lMultiNameSize];
    // This machine's name comes from the last description sent, not from the grid slot, so a new
    // name counts here only after it has gone out.
    if (S().a_ucPlayerIds[i] == NetLib_fn_ucGetLocalPlayerId())
      std::snprintf(szA, sizeof szA, "%.*s", static_cast<int>(sizeof szA - 1), L().stLocalDesc.szName1);
    else MULTI_fn_lGetMachinePlayerNames(S().a_ucPlayerIds[i], szA, szB);
    if (!fn_bLineIs(a_p_st[i], szA)) return true;
  }
  return false;
}

void MULTI_fn_vPointSlotsAtRoster(int32_t lCount) {
  const int32_t lRoster = g_lNbRosterDrivers < NB_MAX_ROSTER_DRIVERS ? g_lNbRosterDrivers : NB_MAX_ROSTER_DRIVERS;
  // Slot i gets roster entry i, up to the smallest of the requested count, the grid and the
  // roster. Slots past that keep what they had.
  for (int32_t i = 0; i < lCount && i < NB_GRID_SLOTS && i < lRoster; ++i)
    g_a_stGridSlots[i].p_stRosterDriver = &g_a_stRosterDrivers[i];
}

bool MULTI_fn_bTeamLineTaken(stMenuObject *p_stTeamList) {
  int32_t lCount = 0;
  stMenuListLine **a_p_st = nullptr;
  if (!fn_bListTexts(p_stTeamList, &lCount, &a_p_st)) return false;
  const auto *p_stList = static_cast<stMenuListBoxObject *>(p_stTeamList);
  const stRosterTeam *p_stTeam = nullptr;
  // No current line, or one without text, leaves the team unset and ends in the log line below
  // with the answer false.
  if (p_stList->lCurrent >= 0 && p_stList->lCurrent < lCount && a_p_st[p_stList->lCurrent] != nullptr &&
      a_p_st[p_stList->lCurrent]->szText != nullptr) {
    const int32_t lTeams = g_lNbRosterTeams < NB_MAX_ROSTER_TEAMS ? g_lNbRosterTeams : NB_MAX_ROSTER_TEAMS;
    // The team is found by comparing the selected line's text with the roster names, so the list
    // has to show those names unchanged.
    for (int32_t t = 0; t < lTeams && p_stTeam == nullptr; ++t)
      if (std::strcmp(g_a_stRosterTeams[t].szName, a_p_st[p_stList->lCurrent]->szText) == 0)
        p_stTeam = &g_a_stRosterTeams[t];
  }
  if (p_stTeam == nullptr) {
    MULTI_fn_vLog("!!!! Can't find team of the listbox instance");
    return false;
  }
  const stMultiLobby &l = L();
  for (int32_t d = 0; d < p_stTeam->lNbDrivers && d < NB_MAX_TEAM_DRIVERS; ++d) {
    // An empty driver place has to be skipped, or it would match a remote slot that has no roster
    // entry and report the team as taken.
    if (p_stTeam->a_p_stDriver[d] == nullptr) continue;
    for (int32_t i = 0; i < l.lNbRemote && i < C_lMultiNbRemoteMachines; ++i)
      for (const stGridSlot *p_st : l.a_stRemote[i].a_p_stSlot)
        if (p_st != nullptr && p_st->p_stRosterDriver == p_stTeam->a_p_stDriver[d]) return true;
  }
  return false;
}

bool MULTI_fn_bSendStartPositions() {
  stNetMsg stMsg{};
  stMsg.ucType = MSG_START_POSITIONS;
  // Held between 0 and the grid size, because it is both the number of slots read and the length
  // of the payload.
  int32_t n = g_lNbCompetitors;
  if (n > NB_GRID_SLOTS) n = NB_GRID_SLOTS;
  if (n < 0) n = 0;
  // One byte for each slot, in grid order, so the place in the message is the slot number.
  for (int32_t i = 0; i < n; ++i) stMsg.a_ucData[i] = g_a_stGridSlots[i].ucState;
  const bool bSent = MULTI_fn_bBroadcastMessage(&stMsg, static_cast<uint16_t>(n), 0);
  MULTI_fn_vPushOut();
  MULTI_fn_vLog(bSent ? "---> Start position sent." : "!!!! Failed sending race start position;");
  return bSent;
}

bool MULTI_fn_bValidatePilotSelection() {
  // Announces the local pilots and then listens for a fixed time for a machine that wants the same
  // one. The caller waits in here until a conflict is lost or the time has run out.
  MULTI_fn_vLog("Try to validate pilot selection");
  stNetMsg stMsg{};
  stMsg.ucType = MSG_PILOT_CHOICE;
  uint16_t uwPayload = 0;
  for (int32_t p = 0; p < fn_lLocalPlayers(); ++p)
    stMsg.a_ucData[uwPayload++] = static_cast<uint8_t>(fn_ulSlotPilot(fn_p_stSlot(g_lPlayerGridSlot[p])));
  MULTI_fn_bBroadcastMessage(&stMsg, uwPayload, 0);
  MULTI_fn_vPushOut();
  const uint8_t ucLocal = NetLib_fn_ucGetLocalPlayerId();
  const uint32_t ulStart = MULTI_fn_ulNow();
  // Silence counts as agreement: if no lost conflict turns up before the time is over, the
  // selection stands.
  while (MULTI_fn_ulNow() - ulStart < C_ulMultiPilotValidationMs) {
    NetLib_fn_vPoll();
    uint8_t ucSender = C_ucMultiNoId;
    uint16_t uwLength = 0;
    if (!MULTI_fn_bReadMessage(&ucSender, &g_stNetMsgReceived, &uwLength, 0)) continue;
    const stNetMsg &m = g_stNetMsgReceived;
    // Another machine has found the same conflict and keeps the pilot, so this one gives up at
    // once.
    if (m.ucType == MSG_BAD_PILOT_SELECTION) {
      MULTI_fn_vLog("!!!! Validation failed");
      return false;
    }
    // A choice must carry at least one pilot byte. The second byte is read only when the length
    // covers it, which is the case for a split-screen sender.
    if (m.ucType != MSG_PILOT_CHOICE || uwLength < C_lNetMsgHeaderSize + 1) continue;
    bool bConflict = MULTI_fn_bIsLocalPilot(m.a_ucData[0]);
    if (uwLength >= C_lNetMsgHeaderSize + 2) bConflict = bConflict || MULTI_fn_bIsLocalPilot(m.a_ucData[1]);
    if (!bConflict) continue;
    // The lower player id keeps the pilot. If machines 2 and 5 both pick pilot 9, machine 5 sees
    // sender 2 and gives up, while machine 2 sees sender 5, sends the refusal and goes on
    // listening.
    if (ucSender < ucLocal) {
      MULTI_fn_vLog("!!!! Pilot conflict: validation canceled");
      return false;
    }
    stNetMsg stAnswer{};
    stAnswer.ucType = MSG_BAD_PILOT_SELECTION;
    MULTI_fn_bSendMessageTo(ucSender, &stAnswer, 0, 0);
    MULTI_fn_vLog("!!!! Pilot conflict: selection OK");
  }
  MULTI_fn_vLog("Pilot selection validated");
  return true;
}
