// The network pages' functions of the menu function dictionary, on hand-made objects and
// areas of a current page, with a NetLib instance of the test's own.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "core/mmg.h"
#include "core/settings.h"
#include "menus/circuit_entry.h"
#include "menus/menu_functions.h"
#include "menus/menu_remembered.h"
#include "menus/menu_script.h"
#include "net/multi_link.h"
#include "net/multi_lobby.h"
#include "net/multi_menu.h"
#include "net/multi_session.h"
#include "net/multi_state.h"
#include "net/netlib/netlib.h"
#include "race/network_hook.h"
#include "race/race_circuits.h"
#include "race/race_state.h"
#include "sim/setup.h"
#include "tests/menus/game/game_menus_fixture.h"
#include "tools/writers/settings_writer.h"
#include "tools/writers/setup_writer.h"

namespace {

// A global because the log hook is a plain function pointer and cannot carry the fixture with it.
// SetUp empties it before the hook is set.
std::vector<std::string> g_a_szLog;
// The text is copied into the vector, so the caller's buffer need only last for the call.
void fn_vLogLine(const char *szLine) { g_a_szLog.emplace_back(szLine); }

// The whole line must match; where it stands and how often it was written do not matter.
bool fn_bLogged(const std::string &sz) {
  for (const std::string &s : g_a_szLog)
    if (s == sz) return true;
  return false;
}

// Adds the network side to the menu fixture: a NetLib instance, a page table and the captured log.
// Tests build areas and objects by hand, call the page functions on them as the menus would, and
// then look at the remembered pointers in g_stMultiPages, the calls recorded in g_a_stGmCalls and
// the logged lines. The globals changed here are put back in TearDown.
class MultiMenuTest : public GameMenusTest {
protected:
  stNetLib *m_p_stNet = nullptr;
  stMenuPageDesc *m_a_p_stPages[30] = {};
  stMenuPageDesc m_a_stPageDesc[30] = {};
  stMenuPageDesc **m_a_p_stOldPages = nullptr;
  int32_t m_lOldNbPages = 0;
  // Owns the object lists the areas point into. When the outer vector grows, the inner ones are
  // moved and keep their storage, so the pointers given to earlier areas stay valid.
  std::vector<std::vector<stMenuObject *>> m_a_a_p_stInAreas;

  void SetUp() override {
    GameMenusTest::SetUp();
    // The state is reset before the hook is set, so a test starts with default state and an empty
    // log.
    MULTI_fn_vResetState();
    g_a_szLog.clear();
    MULTI_fn_vSetLogHook(fn_vLogLine);
    m_p_stNet = NetLib_fn_p_stCreateInstance();
    NetLib_fn_vSelect(m_p_stNet);
    // All four COM ports are given a device that does not exist, which keeps real ports of the
    // machine out of the lists. Tests put a pseudo-terminal on the ports they want free.
    for (uint16_t i = 0; i < 4; ++i) NetLib_fn_vSetSerialDevice(i, "/nonexistent/com");
    // Pages 15 to 25 under their file names, page n with id 100 + n.
    m_a_p_stOldPages = g_a_p_stMenuPages;
    m_lOldNbPages = g_lMenuNbPageSlots;
    for (int32_t i = 0; i < 30; ++i) {
      // Slot 18 thus becomes "Page18.scp" with id 118, the id the GO button tests expect as a
      // target.
      m_a_stPageDesc[i].lId = 100 + i;
      std::snprintf(m_a_stPageDesc[i].szName, sizeof m_a_stPageDesc[i].szName, "Page%d.scp", static_cast<int>(i));
      m_a_p_stPages[i] = &m_a_stPageDesc[i];
    }
    g_a_p_stMenuPages = m_a_p_stPages;
    g_lMenuNbPageSlots = 30;
  }
  void TearDown() override {
    // Remembered objects are forgotten first, while the objects of the test still exist.
    Menu_fn_vForgetRememberedObjects();
    g_a_p_stMenuPages = m_a_p_stOldPages;
    g_lMenuNbPageSlots = m_lOldNbPages;
    // The network goes down with its instance still selected. The hook is removed only afterwards,
    // and the base fixture is taken down last.
    MULTI_fn_bShutdownNetwork();
    NetLib_fn_vDestroyInstance(m_p_stNet);
    NetLib_fn_vSelect(nullptr);
    MULTI_fn_vSetLogHook(nullptr);
    MULTI_fn_vResetState();
    GameMenusTest::TearDown();
  }
  // Makes a page current by its number: 18 sets id 118, as in the page table built by SetUp.
  void fn_vOnPage(int32_t lPage) { m_stPage.lPageId = 100 + lPage; }
  // An area with that id holding the objects.
  stMenuArea *fn_p_stArea(int32_t lId, std::vector<stMenuObject *> a_p_st, int32_t lActive = 1) {
    stMenuArea *p_stArea = fn_p_stAddArea(lId, lActive);
    // The list is moved into the fixture before its address is taken; the parameter itself is gone
    // when the function returns.
    m_a_a_p_stInAreas.push_back(std::move(a_p_st));
    p_stArea->lNbObjects = static_cast<int32_t>(m_a_a_p_stInAreas.back().size());
    p_stArea->a_p_stObjects = m_a_a_p_stInAreas.back().data();
    return p_stArea;
  }
  // A list box whose lines the functions make (the menus' list block).
  stMenuListBoxObject *fn_p_stEmptyList(int32_t lId = 1) {
    stMenuListBoxObject *p_st = fn_p_stMake<stMenuListBoxObject>(eMenuKindListBox, lId);
    // -1 means that no line is chosen.
    p_st->lCurrent = -1;
    p_st->stLayout.lFontKey = -1;
    return p_st;
  }
  // Gives each line as "key=text", so the line with key 3 and text COM3 reads "3=COM3". Key and
  // text are then checked together.
  static std::vector<std::string> fn_a_szLines(const stMenuListBoxObject *p_st) {
    std::vector<std::string> a;
    for (int32_t i = 0; i < p_st->lNbLines; ++i)
      a.push_back(std::string(p_st->a_p_stLine[i]->szKey) + "=" + p_st->a_p_stLine[i]->szText);
    return a;
  }
};

TEST_F(MultiMenuTest, TheSessionDescriptionCountsTheHumansAndNamesTheLink) {
  struct stCase {
    uint8_t ucKind;
    int32_t lHumans;
    const char *szSerial, *szModem;
  };
  // 0 and 1 take the singular, 2 and more the plural. The serial kind fills only the serial text;
  // the modem and network kinds both fill the other one, with the word MODEM.
  const stCase a_stCases[] = {
      {C_ucLinkSerial, 1, "1 JOUEUR LINK", ""},   {C_ucLinkSerial, 2, "2 JOUEURS LINK", ""},
      {C_ucLinkSerial, 0, "0 JOUEUR LINK", ""},   {C_ucLinkModem, 3, "", "3 JOUEURS MODEM"},
      {C_ucLinkNetwork, 1, "", "1 JOUEUR MODEM"},
  };
  for (const stCase &c : a_stCases) {
    SCOPED_TRACE(c.lHumans);
    // The reset empties both texts, so the one expected to be empty cannot hold what an earlier
    // row wrote.
    MULTI_fn_vResetState();
    g_stMultiPages.ucLinkKind = c.ucKind;
    g_stMultiLobby.lNbHumans = c.lHumans;
    MULTI_fn_vWriteSessionDescription();
    EXPECT_STREQ(g_stMultiPages.szSerialDesc, c.szSerial);
    EXPECT_STREQ(g_stMultiPages.szModemDesc, c.szModem);
  }
}

TEST_F(MultiMenuTest, TheLinkKindSetsTheGoButtonsPageOnceTheButtonIsKnown) {
  struct stCase {
    tdpfnMenuFunction p_fn;
    uint8_t ucKind;
    int32_t lPage;
  };
  stMenuGoObject *p_stGo = fn_p_stMake<stMenuGoObject>(eMenuKindGo);
  // 7 is a mark. Finding it unchanged after SelectModem shows that the function returned before
  // setting the kind.
  g_stMultiPages.ucLinkKind = 7;
  SelectModem(nullptr); // no GO button remembered: nothing
  EXPECT_EQ(g_stMultiPages.ucLinkKind, 7);
  GetOK15GoButton(p_stGo);
  EXPECT_EQ(g_stMultiPages.p_stGo15, p_stGo);
  // Each function stores its link kind and turns the same GO button to another page. The pages are
  // given by id, so 116 is page 16 and 125 is page 25.
  for (const stCase &c : {stCase{SelectLink, C_ucLinkSerial, 116}, stCase{SelectSplitt, C_ucLinkSplitScreen, 125},
                          stCase{SelectModem, C_ucLinkModem, 117}, stCase{SelectNetwork, C_ucLinkNetwork, 118}}) {
    c.p_fn(nullptr);
    EXPECT_EQ(g_stMultiPages.ucLinkKind, c.ucKind);
    EXPECT_EQ(p_stGo->lTargetPage, c.lPage);
  }
  SetOK15GoButton(nullptr);
  EXPECT_EQ(g_stMultiPages.p_stGo15, nullptr);
  // A page change forgets it as well.
  GetOK15GoButton(p_stGo);
  Menu_fn_vForgetRememberedObjects();
  EXPECT_EQ(g_stMultiPages.p_stGo15, nullptr);
}

TEST_F(MultiMenuTest, ButtonsOnlyTheMasterUsesAreNotSelectableForTheOthers) {
  struct stCase {
    tdpfnMenuFunction p_fn;
    bool bInSession, bMaster, bLocked;
  };
  const tdpfnMenuFunction a_p_fnMasterOnly[] = {GetDisconnectPlayer, GetSave, GetLoad};
  for (tdpfnMenuFunction p_fn : a_p_fnMasterOnly)
    for (bool bMaster : {false, true}) {
      // Emptied for every pass, so the size below counts the calls of this one function. The
      // master's button is left alone, and for the others exactly one call is recorded, 'A' with
      // 0.
      g_a_stGmCalls.clear();
      fn_vSetSessionMaster(bMaster);
      stMenuObject *p_st = fn_p_stMake<stMenuActionObject>(eMenuKindAction);
      p_fn(p_st);
      EXPECT_EQ(g_a_stGmCalls.size(), bMaster ? 0u : 1u);
      if (!bMaster) { EXPECT_EQ(g_a_stGmCalls[0], (stGmCall{p_st, 'A', 0})); }
    }
  EXPECT_NE(g_stMultiPages.p_stDisconnect, nullptr);
  EXPECT_NE(g_stMultiPages.p_stSave, nullptr);
  EXPECT_NE(g_stMultiPages.p_stLoad, nullptr);
  // The Set functions forget the object whatever they are given; a null pointer is enough.
  SetDisconnectPlayer(nullptr);
  SetSave(nullptr);
  SetLoad(nullptr);
  EXPECT_EQ(g_stMultiPages.p_stDisconnect, nullptr);
  EXPECT_EQ(g_stMultiPages.p_stSave, nullptr);
  EXPECT_EQ(g_stMultiPages.p_stLoad, nullptr);
  // The main menu's mode button: only inside a session.
  for (const stCase &c :
       {stCase{nullptr, false, false, false}, stCase{nullptr, true, false, true}, stCase{nullptr, true, true, false}}) {
    g_a_stGmCalls.clear();
    g_bInNetworkSession = c.bInSession;
    fn_vSetSessionMaster(c.bMaster);
    stMenuObject *p_st = fn_p_stMake<stMenuGoObject>(eMenuKindGo);
    // Of the three cases only a session without being its master locks the button. Outside a
    // session it stays free although the player is no master.
    GetModeMainMenu(p_st);
    EXPECT_EQ(g_a_stGmCalls.size(), c.bLocked ? 1u : 0u);
  }
  // The way into network play from the main menu is not selectable.
  g_a_stGmCalls.clear();
  stMenuObject *p_stMulti = fn_p_stMake<stMenuGoObject>(eMenuKindGo);
  GetMultiplayer(p_stMulti);
  SetMultiplayer(p_stMulti);
  // The pair makes a single call in all, so one of the two leaves the button untouched.
  EXPECT_EQ(g_a_stGmCalls, (std::vector<stGmCall>{{p_stMulti, 'A', 0}}));
}

TEST_F(MultiMenuTest, TheLobbyAreasFollowTheSessionAndTheMaster) {
  struct stCase {
    bool bInSession, bMaster;
    int32_t lChat, lChangeMaster;
  };
  // The chat area needs only a session, the change-master area a session and being its master.
  // That is why the middle case gives 1 and 0.
  for (const stCase &c : {stCase{false, false, 0, 0}, stCase{true, false, 1, 0}, stCase{true, true, 1, 1}}) {
    // Gives the cases the numbers 0, 2 and 3, so a failure names the one it belongs to.
    SCOPED_TRACE(c.bInSession * 2 + c.bMaster);
    // The areas of the pass before are dropped, otherwise two areas would share an id.
    m_a_p_stAreas.clear();
    // All three areas are created active, so a 0 below means that the page function switched the
    // area off.
    stMenuArea *p_stChat = fn_p_stArea(C_lMultiChatArea, {});
    stMenuArea *p_stMaster = fn_p_stArea(C_lMultiChangeMasterArea, {});
    stMenuArea *p_stChrono = fn_p_stArea(C_lMultiCountdownArea, {});
    g_bInNetworkSession = c.bInSession;
    fn_vSetSessionMaster(c.bMaster);
    stMenuObject *p_stButton = fn_p_stMake<stMenuActionObject>(eMenuKindAction);
    stMenuObject *p_stText = fn_p_stMake<stMenuStaticObject>(eMenuKindStObject);
    GetChatButton(p_stButton);
    GetChangeMaster(p_stButton);
    GetTextChrono(p_stText);
    EXPECT_EQ(p_stChat->lActive, c.lChat);
    EXPECT_EQ(p_stMaster->lActive, c.lChangeMaster);
    EXPECT_EQ(p_stChrono->lActive, 0);
    EXPECT_EQ(g_stMultiPages.p_stChatButton, p_stButton);
    // The area is remembered here and not the button passed in, unlike the chat button above.
    EXPECT_EQ(g_stMultiPages.p_stChangeMaster, p_stMaster);
    EXPECT_EQ(g_stMultiPages.p_stCountdownText, p_stText);
    Menu_fn_vForgetRememberedObjects(); // the page goes: every one is forgotten
    EXPECT_EQ(g_stMultiPages.p_stChatButton, nullptr);
    EXPECT_EQ(g_stMultiPages.p_stChangeMaster, nullptr);
    EXPECT_EQ(g_stMultiPages.p_stCountdownText, nullptr);
  }
  // With nothing remembered any more, the Set functions must still accept a null pointer.
  SetChatButton(nullptr);
  SetChangeMaster(nullptr);
  SetTextChrono(nullptr);
}

TEST_F(MultiMenuTest, ThePortListShowsTheFreeComPortsAndTheDescription) {
  int lMaster[2] = {-1, -1};
  for (int i = 0; i < 2; ++i) {
    int lSlave = -1;
    char szPty[256] = {};
    ASSERT_EQ(openpty(&lMaster[i], &lSlave, szPty, nullptr, nullptr), 0);
    close(lSlave);
    // i * 2 puts the two pseudo-terminals on the indices 0 and 2.
    NetLib_fn_vSetSerialDevice(static_cast<uint16_t>(i * 2), szPty); // COM1 and COM3
  }
  stMenuListBoxObject *p_stList = fn_p_stEmptyList();
  // The description's object holds a chosen line; the remote split-screen buttons.
  stMenuListBoxObject *p_stDesc = fn_p_stList({"old"});
  p_stDesc->lId = C_lMultiSerialDescObject;
  p_stDesc->lCurrent = 0;
  stMenuObject *p_stYes = fn_p_stMake<stMenuCheckObject>(eMenuKindCheck, C_lMultiRemoteTwoPlayersObject1);
  stMenuObject *p_stNo = fn_p_stMake<stMenuCheckObject>(eMenuKindCheck, C_lMultiRemoteTwoPlayersObject2);
  fn_p_stArea(C_lMultiSerialArea, {p_stDesc});
  fn_p_stArea(C_lMultiConnectedArea, {p_stYes, p_stNo});
  g_stMultiPages.ucLinkKind = C_ucLinkSerial;
  g_stMultiLobby.lNbHumans = 2;
  g_stMultiLobby.a_stRemote[0].bTwoPlayers = 1;
  // The second pass must find the lines already made and add none. The recorded calls are cleared
  // each time, so the check after the loop sees those of the second pass only.
  for (int iTwice = 0; iTwice < 2; ++iTwice) {
    g_a_stGmCalls.clear();
    GetPortListBox(p_stList);
    EXPECT_EQ(fn_a_szLines(p_stList), (std::vector<std::string>{"1=COM1", "3=COM3"})) << "lines made once";
  }
  EXPECT_EQ(g_stMultiPages.p_stPortList, p_stList);
  // The test never started NetLib itself: asking for the port list did.
  EXPECT_EQ(g_bNetLibUp, 1);
  EXPECT_TRUE(fn_bLogged("COM 1 Ok"));
  EXPECT_TRUE(fn_bLogged("COM 3 Ok"));
  EXPECT_FALSE(fn_bLogged("COM 2 Ok"));
  // The new description replaces the text of the chosen line, "old".
  EXPECT_STREQ(p_stDesc->a_p_stLine[0]->szText, "2 JOUEURS LINK");
  EXPECT_EQ(g_a_stGmCalls,
            (std::vector<stGmCall>{{p_stYes, 'A', 0}, {p_stYes, 'S', 1}, {p_stNo, 'A', 0}, {p_stNo, 'S', 1}}));
  // The chosen line is the port the cable link opens.
  p_stList->lCurrent = 1;
  // The second line has key 3, and ports are counted from 0, so COM3 gives 2. The position in the
  // list, 1, would be the wrong port.
  EXPECT_EQ(MULTI_fn_ucChosenComPort(), 2);
  SetPortListBox(nullptr);
  EXPECT_EQ(g_stMultiPages.p_stPortList, nullptr);
  for (int l : lMaster) close(l);
}

TEST_F(MultiMenuTest, TheModemListIsEmptyWithoutTheModemTransport) {
  stMenuListBoxObject *p_stList = fn_p_stEmptyList();
  stMenuStaticObject *p_stDesc = fn_p_stMake<stMenuStaticObject>(eMenuKindStObject, C_lMultiModemDescObject);
  fn_p_stArea(C_lMultiModemArea, {p_stDesc});
  g_stMultiPages.ucLinkKind = C_ucLinkModem;
  g_stMultiLobby.lNbHumans = 1;
  GetModemListBox(p_stList);
  // The list is remembered even though it has no lines, and the description is still written.
  EXPECT_EQ(p_stList->lNbLines, 0);
  EXPECT_EQ(g_stMultiPages.p_stModemList, p_stList);
  EXPECT_EQ(fn_szText(p_stDesc), "1 JOUEUR MODEM");
  SetModemListBox(nullptr);
  EXPECT_EQ(g_stMultiPages.p_stModemList, nullptr);
}

TEST_F(MultiMenuTest, MasterOrSlave) {
  SetMasterNo(nullptr);
  EXPECT_EQ(g_stMultiPages.bMaster, 0);
  // Found by name in the function dictionary, which checks its entry there as well.
  Menu_fn_p_fnFindFunction("SetMasterYes")(nullptr);
  EXPECT_EQ(g_stMultiPages.bMaster, 1);
  SetMasterNo(nullptr);
  GetPhoneNumber(nullptr);
  // SetMasterNo has just cleared the flag, so it is GetPhoneNumber that sets it again.
  EXPECT_EQ(g_stMultiPages.bMaster, 1);
}

TEST_F(MultiMenuTest, SplitScreenTwicePublishesTheSameDescriptionTwice) {
  ASSERT_EQ(MULTI_fn_bInitNetLib(), true);
  g_bInNetworkSession = 1;
  g_stMultiPages.ucLinkKind = C_ucLinkSerial;
  // The second local player needs a grid slot with a driver before split screen is switched on;
  // slot 1 gets the second roster driver.
  g_lPlayerGridSlot[1] = 1;
  g_a_stGridSlots[1] = stGridSlot{&g_a_stRosterDrivers[1], 9, C_ucGridHuman, {}};
  std::vector<std::vector<uint8_t>> a_aPublished;
  for (int i = 0; i < 2; ++i) {
    SetSplittScreenYes(nullptr);
    EXPECT_EQ(g_stMultiPages.bSplitScreen, 1);
    uint8_t a_uc[64] = {};
    // Goes in as the room in the buffer and comes back as the length of the data, so it is set
    // anew on each pass.
    uint8_t ucLength = sizeof a_uc;
    ASSERT_EQ(NetLib_fn_ucGetPlayerData(&ucLength, a_uc, NetLib_fn_ucGetLocalPlayerId()), NetLib_C_ucOk);
    a_aPublished.emplace_back(a_uc, a_uc + ucLength);
  }
  ASSERT_EQ(a_aPublished[0].size(), sizeof(stMultiMachineDesc));
  // Choosing split screen again must neither add another player nor change a byte of what the
  // other machines receive.
  EXPECT_EQ(a_aPublished[0], a_aPublished[1]);
  EXPECT_EQ(a_aPublished[0][1], 1); // two local players
  SetSplittScreenNo(nullptr);
  EXPECT_EQ(g_stMultiPages.bSplitScreen, 0);
  // Going back to one player must clear the published description too, not just the page's own
  // flag.
  EXPECT_EQ(g_stMultiLobby.stLocalDesc.ucExtraPlayer, 0);
}

TEST_F(MultiMenuTest, DisconnectingNeedsAPlayerListWithAChosenLine) {
  g_stMultiSession.a_ucPlayerIds[0] = 10;
  g_stMultiSession.a_ucPlayerIds[1] = 20;
  stMenuListBoxObject *p_stEmpty = fn_p_stEmptyList();
  DisconnectPlayer(nullptr); // no list
  GetPlayerListbox(p_stEmpty);
  EXPECT_EQ(g_stMultiPages.p_stPlayerList, p_stEmpty);
  DisconnectPlayer(nullptr); // a list without lines
  // Both calls must have returned before doing anything, as NetLib has not been started yet.
  EXPECT_TRUE(g_a_szLog.empty());
  // With lines and the second chosen, the player of slot 1 is warned and ejected (he is not
  // in this machine's NetLib, so the ejection is refused and said).
  ASSERT_EQ(MULTI_fn_bInitNetLib(), true);
  stMenuListBoxObject *p_stList = fn_p_stList({"A", "B"});
  p_stList->lCurrent = 1;
  // Remembering a second list replaces the empty one.
  GetPlayerListbox(p_stList);
  DisconnectPlayer(nullptr);
  EXPECT_TRUE(fn_bLogged("!!!!!!!! Cannot eject player 20"));
  SetPlayerListbox(nullptr);
  EXPECT_EQ(g_stMultiPages.p_stPlayerList, nullptr);
}

TEST_F(MultiMenuTest, ConnectWithoutARequestStillStopsTheSearchAndGoesOn) {
  fn_vOnPage(17); // another page: nothing
  g_stMultiPages.ucRequest = C_ucRequestNone;
  Connect(nullptr);
  EXPECT_EQ(g_stMultiSession.bGoToLobbyPage, 0);
  EXPECT_TRUE(g_a_szLog.empty());
  fn_vOnPage(18);
  Connect(nullptr);
  // Connect goes on to the lobby with no request pending, and it has started NetLib by itself to
  // stop the search.
  EXPECT_EQ(g_stMultiSession.bGoToLobbyPage, 1);
  EXPECT_EQ(g_stMultiPages.ucRequest, C_ucRequestNone);
  EXPECT_EQ(g_bNetLibUp, 1);
  EXPECT_TRUE(fn_bLogged("Stop get active session."));
}

TEST_F(MultiMenuTest, CreateAndJoinRequestsOnTheNetworkPage) {
  fn_vOnPage(18);
  RequestCreate(nullptr);
  EXPECT_EQ(g_stMultiPages.ucRequest, C_ucRequestCreate);
  EXPECT_EQ(g_stMultiSession.uwNetworkState, C_uwNetStateNoSession);
  EXPECT_EQ(g_bNetLibUp, 1);
  EXPECT_TRUE(fn_bLogged("Stop get active session."));
  // Joining over IPX opens the socket and searches.
  NetLib_fn_vSetIpxOverUdp("127.0.0.1", static_cast<uint16_t>(30000 + getpid() % 20000), 2);
  g_stMultiPages.ucLinkKind = C_ucLinkNetwork;
  RequestJoin(nullptr);
  EXPECT_EQ(g_stMultiPages.ucRequest, C_ucRequestJoin);
  EXPECT_EQ(g_stMultiSession.uwNetworkState, C_uwNetStateSearching);
  // Joining opened the socket, which RequestCreate before it had no expectation of.
  EXPECT_EQ(g_uwIPXSocket, C_uwMultiIpxSocket);
  EXPECT_TRUE(fn_bLogged("Start get active session."));
  // The OK button of the network page: remembered only there; its Set stops the search.
  stMenuObject *p_stOk = fn_p_stMake<stMenuGoObject>(eMenuKindGo);
  fn_vOnPage(19);
  GetOK18(p_stOk);
  EXPECT_EQ(g_stMultiPages.p_stOk18, nullptr);
  // On another page the button is not remembered and the pending join is kept. On page 18 the same
  // call remembers it and drops the request.
  EXPECT_EQ(g_stMultiPages.ucRequest, C_ucRequestJoin);
  fn_vOnPage(18);
  GetOK18(p_stOk);
  EXPECT_EQ(g_stMultiPages.p_stOk18, p_stOk);
  EXPECT_EQ(g_stMultiPages.ucRequest, C_ucRequestNone);
  stMenuListBoxObject *p_stSessions = fn_p_stList({"ALPHA", "BETA"});
  GetSessionListbox(p_stSessions);
  // The stop line was already logged by RequestCreate; clearing the log makes sure the one checked
  // below comes from SetOK18.
  g_a_szLog.clear();
  SetOK18(p_stOk);
  EXPECT_EQ(g_stMultiPages.p_stOk18, nullptr);
  // SetOK18 forgets the session list together with the button.
  EXPECT_EQ(g_stMultiPages.p_stSessionList, nullptr);
  EXPECT_TRUE(fn_bLogged("Stop get active session."));
}

TEST_F(MultiMenuTest, TheChosenSessionsNameIsShown) {
  stMenuStaticObject *p_stName = fn_p_stMake<stMenuStaticObject>(eMenuKindStObject, C_lMultiSessionNameObject);
  fn_p_stArea(C_lMultiSessionNameArea, {p_stName});
  stMenuListBoxObject *p_stSessions = fn_p_stList({"ALPHA", "BETA"});
  SelectSession(nullptr); // no list remembered
  // The object was just made, and "<null>" shows that its text has still not been set.
  EXPECT_EQ(fn_szText(p_stName), "<null>");
  GetSessionListbox(p_stSessions);
  p_stSessions->lCurrent = 1;
  SelectSession(nullptr);
  EXPECT_EQ(fn_szText(p_stName), "BETA");
  p_stSessions->lCurrent = 0;
  // The lines were made by hand, so the number of listed sessions has to be set to match them.
  g_stMultiSession.uwNbListedSessions = 2;
  EXPECT_EQ(MULTI_fn_uwChosenSession(), 0);
  p_stSessions->lCurrent = 1;
  EXPECT_EQ(MULTI_fn_uwChosenSession(), 1); // the join takes the chosen one
  SetSessionListbox(nullptr);
  EXPECT_EQ(g_stMultiPages.p_stSessionList, nullptr);
}

TEST_F(MultiMenuTest, CreatingOnTheNetworkPageTakesTheMaximumNumberOfPlayers) {
  struct stCase {
    int32_t lEight;  // the eight-players value, -1 without the object
    int32_t lChosen; // the first chosen of the 2-to-8 buttons (index), -1 none
    uint8_t ucMax;
  };
  // Button i stands for i + 2 players: index 2 gives 4 and index 6 gives 8. The buttons count when
  // the eight-players object is validated or absent. With its value at 0 the limit is 0 although
  // button 3 is chosen, and with no button chosen it is 0 as well.
  const stCase a_stCases[] = {{0, 3, 0}, {1, 2, 4}, {-1, 0, 2}, {-1, 6, 8}, {1, -1, 0}};
  const uint16_t uwBase = static_cast<uint16_t>(30000 + getpid() % 20000);
  for (const stCase &c : a_stCases) {
    SCOPED_TRACE(c.lChosen);
    // Each row creates a session, so it needs a new NetLib instance and a clean state; the
    // instance is shut down before it is destroyed.
    MULTI_fn_bShutdownNetwork();
    NetLib_fn_vDestroyInstance(m_p_stNet);
    m_p_stNet = NetLib_fn_p_stCreateInstance();
    NetLib_fn_vSelect(m_p_stNet);
    NetLib_fn_vSetIpxOverUdp("127.0.0.1", uwBase, 2);
    MULTI_fn_vResetState();
    m_a_p_stAreas.clear();
    std::vector<stMenuObject *> a_p_stButtons;
    for (int32_t i = 0; i < 7; ++i) {
      // Whenever a button is chosen, the last one is chosen too, so the first must win: the row
      // with index 0 expects 2 and not 8.
      stMenuRadioObject *p_st = fn_p_stRadio(i == c.lChosen || (c.lChosen >= 0 && i == 6));
      p_st->lId = C_lMultiMaxPlayersFirstObject + i;
      a_p_stButtons.push_back(p_st);
    }
    fn_p_stArea(C_lMultiMaxPlayersArea, a_p_stButtons);
    if (c.lEight >= 0) {
      stMenuCheckObject *p_st = fn_p_stMake<stMenuCheckObject>(eMenuKindCheck, C_lMultiEightPlayersObject);
      p_st->bValidated = c.lEight;
      fn_p_stArea(C_lMultiEightPlayersArea, {p_st});
    }
    g_stMultiPages.ucLinkKind = C_ucLinkNetwork;
    // 99 is a mark: the rows that expect 0 then show that the limit was really written.
    g_stMultiPages.ucMaxPlayers = 99;
    fn_vOnPage(18);
    // RequestCreate only notes what is wanted; Connect carries it out and clears the request.
    RequestCreate(nullptr);
    Connect(nullptr);
    EXPECT_EQ(g_bInNetworkSession, 1);
    EXPECT_EQ(g_stMultiPages.ucMaxPlayers, c.ucMax);
    EXPECT_EQ(g_stMultiSession.bGoToLobbyPage, 1);
    EXPECT_EQ(g_stMultiPages.ucRequest, C_ucRequestNone);
    // What the session publishes carries the limit (byte 28), and a split-screen machine
    // checks its two players against it.
    uint8_t a_ucData[255] = {};
    uint8_t ucLength = sizeof a_ucData;
    ASSERT_EQ(NetLib_fn_ucGetSessionData(&ucLength, a_ucData), NetLib_C_ucOk);
    // Fatal, because the fixed offsets read below need at least this much data.
    ASSERT_GE(ucLength, sizeof(stMultiSessionData));
    EXPECT_EQ(a_ucData[28], c.ucMax);
    EXPECT_EQ(a_ucData[27], 1);
    uint8_t a_ucDesc[sizeof(stMultiMachineDesc)] = {};
    stNetLibPlayer stMaster{};
    // The id is taken from the published data, so the hand-made player is the one the session
    // names as its master.
    stMaster.ucId = a_ucData[offsetof(stMultiSessionData, ucMasterId)];
    stMaster.p_ucUserData = a_ucDesc;
    stMaster.ucUserDataLength = sizeof a_ucDesc;
    stNetLibSession stSeen{};
    stSeen.ucSessionId = 1;
    stSeen.a_stPlayers = &stMaster;
    stSeen.uwNbPlayers = 1;
    stSeen.p_ucSessionData = a_ucData;
    stSeen.ucSessionDataLength = ucLength;
    g_stMultiPages.bSplitScreen = 1;
    // One player is in the session and a split-screen machine brings two. That makes 3, too many
    // for a limit of 2 but not for 4 or 8. A limit of 0 refuses nobody here.
    EXPECT_EQ(MULTI_fn_ucAcceptSession(&stSeen), c.ucMax == 2 ? NetLib_C_ucNo : NetLib_C_ucYes);
    g_stMultiPages.bSplitScreen = 0;
    // Without split screen the machine brings one player, and 1 + 1 still fits the limit of 2.
    EXPECT_EQ(MULTI_fn_ucAcceptSession(&stSeen), NetLib_C_ucYes);
    MULTI_fn_vLeaveSession();
  }
}

TEST_F(MultiMenuTest, TheMasterConnectedByCableSeesItsPortAndTheConnectedArea) {
  int lMaster = -1, lSlave = -1;
  char szPty[256] = {};
  ASSERT_EQ(openpty(&lMaster, &lSlave, szPty, nullptr, nullptr), 0);
  close(lSlave);
  NetLib_fn_vSetSerialDevice(2, szPty); // COM3
  stMenuListBoxObject *p_stPorts = fn_p_stEmptyList();
  stMenuListBoxObject *p_stState = fn_p_stList({"-"});
  p_stState->lId = C_lMultiSerialStateObject;
  p_stState->lCurrent = 0;
  fn_p_stArea(C_lMultiSerialArea, {p_stState});
  // The two areas start the opposite way round from what is expected, so both checks show a change
  // made by ConnectLink.
  stMenuArea *p_stConnected = fn_p_stArea(C_lMultiConnectedArea, {}, 0);
  stMenuArea *p_stConnect = fn_p_stArea(C_lMultiSerialConnectArea, {}, 1);
  g_stMultiPages.ucLinkKind = C_ucLinkSerial;
  GetPortListBox(p_stPorts);
  ASSERT_EQ(fn_a_szLines(p_stPorts), std::vector<std::string>{"3=COM3"});
  p_stPorts->lCurrent = 0;
  Menu_fn_p_fnFindFunction("SetMasterYes")(nullptr);
  ConnectLink(nullptr);
  EXPECT_EQ(g_ucLinkPort, 2); // the chosen port
  EXPECT_EQ(g_bInNetworkSession, 1);
  EXPECT_STREQ(p_stState->a_p_stLine[0]->szText, "COM3  MASTER");
  EXPECT_EQ(p_stConnected->lActive, 1);
  EXPECT_EQ(p_stConnect->lActive, 0);
  // The session is left before the master end is closed, while the port still has its device.
  MULTI_fn_vLeaveSession();
  close(lMaster);
}

TEST_F(MultiMenuTest, TheMainLoopPollsTheNetworkOnceNetLibIsUp) {
  struct stCase {
    bool bUp;
    uint8_t ucState;
    bool bServed;
  };
  // A connection asks the menus' poll for the next page: without any object to change
  // pages with, the poll says so and the request ends.
  for (const stCase &c : {stCase{false, 1, false}, stCase{true, 9, false}, stCase{true, 1, true}}) {
    SCOPED_TRACE(c.ucState);
    if (c.bUp) { ASSERT_EQ(MULTI_fn_bInitNetLib(), true); }
    g_a_szLog.clear();
    // Set again on every pass. It stays 1 when the poll does nothing and drops to 0 once the poll
    // has taken it up.
    g_stMultiSession.bGoToLobbyPage = 1;
    MULTI_fn_vPollFromMainLoop(c.ucState);
    EXPECT_EQ(g_stMultiSession.bGoToLobbyPage, c.bServed ? 0 : 1);
    EXPECT_EQ(fn_bLogged("!!!!!!!! No valid object pointer"), c.bServed);
  }
}

TEST_F(MultiMenuTest, TheMenusAfterANetworkRaceTakeTheSessionBackToTheLobby) {
  ASSERT_EQ(MULTI_fn_bInitNetLib(), true);
  // The racing state and the ready mark are set by hand, without a race. State 2 must leave them
  // alone; state 1 ends the race for the session.
  g_stMultiSession.uwNetworkState = C_uwNetStateRacing;
  g_stMultiSession.a_lReady[0] = 1;
  MULTI_fn_vPollFromMainLoop(2); // the race goes on
  EXPECT_EQ(g_stMultiSession.uwNetworkState, C_uwNetStateRacing);
  MULTI_fn_vPollFromMainLoop(1); // the menus again
  EXPECT_EQ(g_stMultiSession.uwNetworkState, C_uwNetStateLobby);
  EXPECT_EQ(g_stMultiSession.a_lReady[0], 0) << "the next race asks everybody again";
}

// START THE RACE on the lobby page of a session set up in training, whose master never
// chose a circuit: the race takes the mode's first circuit and reads that circuit's set-up
// file, where it read the set-up file of an empty name and stopped the game. A circuit the
// master chose is kept.
TEST_F(MultiMenuTest, StartingTheRaceWithoutAChosenCircuitTakesTheModesFirstCircuit) {
  // Whole buffers are saved, to be copied back by size at the end; the rest of the test points
  // them at an installation made in its own folder.
  char szOldInstall[sizeof g_szInstallDir], szOldLanguage[sizeof g_szLanguage], szOldCd[sizeof g_szCdRoot];
  std::memcpy(szOldInstall, g_szInstallDir, sizeof szOldInstall);
  std::memcpy(szOldLanguage, g_szLanguage, sizeof szOldLanguage);
  std::memcpy(szOldCd, g_szCdRoot, sizeof szOldCd);
  const int32_t bOldCdFound = g_bCdFound, lOldNbCircuits = g_lNbCircuits;
  const std::string szInstall = m_szFolder + "install";
  std::strcpy(g_szLanguage, "English");
  std::strcpy(g_szCdRoot, "NULL");
  g_bCdFound = 0;
  ASSERT_TRUE(WRT_fn_bPrepareInstallation(szInstall));
  // Both circuits get a set-up file, so either case can read the one that belongs to its circuit.
  for (const char *szCircuit : {"KORVANTA", "Ovalia"})
    ASSERT_TRUE(WRT_fn_bWriteSetupFile(
        WRT_fn_szDataPath(szInstall, std::string(szCircuit) + ".CRS", eDataKindVoitures, g_szLanguage),
        {WRT_fn_stSampleSetup("setup 1")}));
  // The set-up reader allocates in the race block, as during a race load.
  stMemoryBlock stRaceBlock{};
  MEM_fn_vCreateBlock(&stRaceBlock, C_a_ulGameBlockSize[C_ucGameBlockRace]);
  MEM_fn_vSelectBlock(C_ucGameBlockRace, &stRaceBlock);
  // The one human drives the first roster driver, whose set-up each circuit's file holds.
  const int32_t lOldNbSetupEntries = g_lNbSetupEntries;
  g_lNbCompetitors = 1;
  g_lNbComputerDrivers = 0;
  // Must be the name given to the sample set-up above, by which this driver's set-up is known in
  // the files.
  std::strcpy(g_a_stRosterDrivers[0].szText3, "setup 1");
  g_a_stCircuitDesc[0] = m_a_stCircuits[0];
  g_a_stCircuitDesc[1] = m_a_stCircuits[1];
  g_lNbCircuits = 2;
  g_bInNetworkSession = 1;
  fn_vOnPage(25);
  struct stCase {
    stCircuitDesc *p_stChosen;
    const char *szFile;
  };
  const stCase a_stCases[] = {{nullptr, "KORVANTA.lev"}, {&g_a_stCircuitDesc[1], "Ovalia.lev"}};
  for (const stCase &c : a_stCases) {
    SCOPED_TRACE(c.szFile);
    g_ucGameMode = 0;
    // The loop variable is a reference to the pointer, so this really empties the table. No
    // circuit of the pass before is left when the next one is put in.
    for (stCircuitDesc *&p : g_a_p_stRaceCircuits) p = nullptr;
    g_a_p_stRaceCircuits[0] = c.p_stChosen;
    g_lNbRaceCircuits = c.p_stChosen != nullptr ? 1 : 0;
    std::memset(g_a_stCircuitEntries, 0, sizeof g_a_stCircuitEntries);
    // Emptied so that the name checked below must come from this call of SetOK.
    g_szCircuitFile[0] = 0;
    SetOK(nullptr);
    EXPECT_STREQ(g_szCircuitFile, c.szFile);
    // In the first case the count goes from 0 to 1, as the mode's first circuit is filled in; in
    // the second it stays at the one chosen.
    EXPECT_EQ(g_lNbRaceCircuits, 1);
  }
  g_lNbSetupEntries = lOldNbSetupEntries;
  // The race block is deselected before its storage is freed, so nothing goes on allocating in it.
  MEM_fn_vSelectDynamic();
  MEM_fn_vFreeBlockStorage(&stRaceBlock);
  g_szCircuitFile[0] = 0;
  std::memset(g_a_stCircuitEntries, 0, sizeof g_a_stCircuitEntries);
  g_a_stCircuitDesc[0] = g_a_stCircuitDesc[1] = stCircuitDesc{};
  g_lNbCircuits = lOldNbCircuits;
  g_bCdFound = bOldCdFound;
  std::memcpy(g_szInstallDir, szOldInstall, sizeof szOldInstall);
  std::memcpy(g_szLanguage, szOldLanguage, sizeof szOldLanguage);
  std::memcpy(g_szCdRoot, szOldCd, sizeof szOldCd);
}

TEST_F(MultiMenuTest, GoOutsideASessionDoesNothing) {
  g_bInNetworkSession = 0;
  GoLoading(nullptr);
  EXPECT_TRUE(g_a_szLog.empty());
  // The countdown has not been started, and nothing was logged either.
  EXPECT_EQ(g_stMultiLobby.ulCountdownStart, 0u);
}

} // namespace

namespace {

// On the lobby page the refresh selects the game-mode button of the session's mode among
// the buttons of modes 1 to 4 the set-up menus keep, and deselects the others; buttons of
// a page that is gone are left alone.
TEST_F(MultiMenuTest, TheLobbyRefreshSelectsTheGameModeButtonOfTheMode) {
  stMenuObject *a_p_stButtons[4];
  for (stMenuObject *&p_st : a_p_stButtons) p_st = fn_p_stRadio(false);
  // The four Get functions are what make the buttons known; the refresh is given no objects
  // itself.
  GetGameModeSINGLERACE(a_p_stButtons[0]);
  GetGameModeGRANDPRIX(a_p_stButtons[1]);
  GetGameModeCHAMPIONSHIP(a_p_stButtons[2]);
  GetGameModeCUSTOMCHAMPIONSHIP(a_p_stButtons[3]);
  struct stCase {
    uint8_t ucMode;
    int32_t a4_lSelected[4];
  };
  // Mode m selects button m - 1, so mode 3 selects the third. Mode 0 has no button, and all four
  // are deselected.
  const stCase a_stCases[] = {{1, {1, 0, 0, 0}}, {3, {0, 0, 1, 0}}, {4, {0, 0, 0, 1}}, {0, {0, 0, 0, 0}}};
  for (const stCase &c : a_stCases) {
    SCOPED_TRACE(static_cast<int>(c.ucMode));
    g_ucGameMode = c.ucMode;
    fn_vOnPage(25);
    g_a_stGmCalls.clear();
    MULTI_fn_vRefreshLobbyPage();
    std::vector<stGmCall> a_stWant;
    // Each refresh makes four calls in button order, one per button, selected or not.
    for (int i = 0; i < 4; ++i) a_stWant.push_back({a_p_stButtons[i], 'S', c.a4_lSelected[i]});
    EXPECT_EQ(g_a_stGmCalls, a_stWant);
    // Elsewhere than on the lobby page nothing is refreshed.
    fn_vOnPage(19);
    g_a_stGmCalls.clear();
    MULTI_fn_vRefreshLobbyPage();
    EXPECT_TRUE(g_a_stGmCalls.empty());
  }
  // The lobby page is made current again after this, so the empty call list comes from the
  // forgotten buttons and not from being on another page.
  fn_vForgetGameModeObjects();
  fn_vOnPage(25);
  g_a_stGmCalls.clear();
  MULTI_fn_vRefreshLobbyPage();
  EXPECT_TRUE(g_a_stGmCalls.empty());
}

} // namespace
