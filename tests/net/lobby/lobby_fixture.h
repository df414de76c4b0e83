// The session code's tests: up to three machines in one process, each a session-library
// instance joined by the loopback transport (ids 10, 20, 30) and its own copy of the
// game's session, lobby and race-setting state, swapped in when the test works on it or
// when the library calls back into it. One clock for all (the library's world clock).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menus/menu_kinds.h"
#include "menus/menu_object.h"
#include "net/multi_lobby.h"
#include "net/multi_msg.h"
#include "net/multi_session.h"
#include "net/multi_state.h"
#include "tests/net/netlib/netlib_fixture.h"

class LobbyTest : public NetLibTest {
protected:
  void SetUp() override;
  void TearDown() override;
  // Starts instance i as a machine whose link is open (the loopback stands for it), kind
  // network, with the callbacks installed; it becomes the current machine.
  void fn_vStartMachine(int i);
  // Makes machine i the current one (its game state and its library instance).
  void fn_vUse(int i);
  // Lines the session code wrote since the last clear, and whether one equals szLine.
  static std::vector<std::string> &fn_a_szLines();
  static bool fn_bLogged(const char *szLine);
  static int fn_iCountLogged(const char *szLine);
  // Sets the world clock (the session code and every library instance read it).
  static void fn_vSetClock(uint32_t ul) { g_ulNetWorldClock = ul; }
  // A message of a type with a payload, and its total length.
  static stNetMsg fn_stMessage(uint8_t ucType, std::initializer_list<uint8_t> a_ucPayload = {});
  // The user messages waiting in the current instance: their types, read and removed.
  static std::vector<int> fn_a_iDrainTypes();
  // A lobby page holding the countdown area, made current.
  void fn_vShowLobbyPage();
  // The network trace switched on (ZARN_NET_TRACE=1) with this test's fresh folder as the
  // current one, where its files go; switched off again and the folder left at the end.
  void fn_vNetTraceOn();
  // The trace lines the session code wrote that start with szPrefix.
  static std::vector<std::string> fn_a_szLinesStarting(const char *szPrefix);

  stMenuArea m_stCountdownArea{};
  stMenuArea *m_a_p_stAreas[1] = {&m_stCountdownArea};
  stMenuPage m_stPage{};
  stMenuListBoxObject m_a_stLists[3]{};
  stMenuObject m_stText{};
  std::string m_szFolderBefore;
};
