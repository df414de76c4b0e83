// The sound supervisor's dialogs, headless: the thread and its walk between the three
// dialogs, the lists that follow the hooks, the refresh that writes the rows to the log,
// the history's filters set through the edits and check boxes, clicks and keys on the
// panel, and the voices dialog's picture.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "platform/plat_panel.h"
#include "snd/src/snd_kernel.h"
#include "snd/src/snd_supervisor.h"
#include "snd/src/snd_supervisor_dialogs.h"
#include "tests/support/png_frame.h"
#include "tests/support/test_folder.h"

namespace {

constexpr uint32_t C_ulWait = 5000;

class SupervisorDialogs : public ::testing::Test {
protected:
  void SetUp() override {
    dbgSND_fn_vSetSupervisorOn(1);
    fn_vEmptyLists();
  }
  void TearDown() override {
    SND_fn_vStopSupervisorThread();
    fn_vEmptyLists();
    dbgSND_fn_vSetSupervisorOn(0);
  }
  static void fn_vEmptyLists() {
    SND_fn_vSupervisorClearHistory();
    g_stSupFilters = {0, 0, 0, 0, 0, 0, 0, 10, 0};
    SND_fn_vSupervisorSetDrop(1);
    SND_fn_vSupervisorSetDrop(0);
    for (int h = 0; h < 16; ++h) {
      dbgSND_fn_vDelMicro(h);
      dbgSND_fn_vDelVoiceSample(h);
    }
  }
  static void fn_vStart() {
    SND_fn_vStartSupervisorThread();
    ASSERT_TRUE(SND_fn_bSupervisorSync(C_ulWait));
  }
  // Presses a control and waits until the thread has handled it.
  static void fn_vPress(int iControl) {
    SND_fn_vSupervisorCommand(iControl);
    SND_fn_bSupervisorSync(C_ulWait);
  }
};

TEST_F(SupervisorDialogs, TheThreadRunsOnlyWhileOnAndWalksBetweenTheDialogs) {
  dbgSND_fn_vSetSupervisorOn(0);
  SND_fn_vStartSupervisorThread();
  EXPECT_FALSE(SND_fn_bSupervisorThreadRunning());
  EXPECT_EQ(SND_fn_iSupervisorDialog(), 0);
  dbgSND_fn_vSetSupervisorOn(1);
  fn_vStart();
  EXPECT_EQ(SND_fn_iSupervisorDialog(), 101);
  const int iPanel = SND_fn_iSupervisorPanel();
  ASSERT_NE(iPanel, 0);
  EXPECT_STREQ(PLT_fn_szPanelTitle(iPanel), "Sound supervisor: micros and objects");
  // Each dialog's buttons lead to the others.
  const int a_a_iWalk[][2] = {{C_iSupToHistory, 102}, {C_iSupToVoices, 103}, {C_iSupToHistory, 102},
                              {C_iSupToMicros, 101},  {C_iSupToVoices, 103}, {C_iSupAutoOn, 103}};
  for (const auto &a_i : a_a_iWalk) {
    fn_vPress(a_i[0]);
    EXPECT_EQ(SND_fn_iSupervisorDialog(), a_i[1]) << "after " << a_i[0];
  }
  // Close ends the supervisor: no dialog, no panel, no thread; the recording goes on.
  fn_vPress(C_iSupClose);
  EXPECT_FALSE(SND_fn_bSupervisorThreadRunning());
  EXPECT_EQ(SND_fn_iSupervisorDialog(), 0);
  EXPECT_TRUE(PLT_fn_a_iOpenPanels().empty());
  dbgSND_fn_vAddMicro(3);
  EXPECT_EQ(SND_fn_lSupervisorCount(0), 1);
  SND_fn_vStopSupervisorThread();
  // Cancel and the panel's close box end it too; the engine's stop ends a running one.
  fn_vStart();
  fn_vPress(C_iSupCancel);
  EXPECT_FALSE(SND_fn_bSupervisorThreadRunning());
  SND_fn_vStopSupervisorThread();
  fn_vStart();
  PLT_fn_vPanelCloseBox(SND_fn_iSupervisorPanel());
  SND_fn_bSupervisorSync(C_ulWait);
  EXPECT_FALSE(SND_fn_bSupervisorThreadRunning());
  SND_fn_vStopSupervisorThread();
  fn_vStart();
  SND_fn_vStopSupervisorThread();
  EXPECT_FALSE(SND_fn_bSupervisorThreadRunning());
  EXPECT_TRUE(PLT_fn_a_iOpenPanels().empty());
}

TEST_F(SupervisorDialogs, TheMicrosAndObjectsListsFollowTheHooksAndARefreshWritesTheirRows) {
  stMicroParam stMicro{};
  stMicro.stPos = {C_rOne, 2 * C_rOne, -C_rOne / 2};
  dbgSND_fn_vAddMicro(1);
  dbgSND_fn_vSetMicroParam(1, &stMicro);
  stSoundEvent stEvent{};
  stEvent.lId = 9;
  const stActiveEvent *p_stNode = reinterpret_cast<const stActiveEvent *>(&stEvent);
  dbgSND_fn_vLinkEvent(0x77, p_stNode, &stEvent);
  fn_vStart();
  // Opened: one item a handle, its other columns written at the next refresh.
  EXPECT_EQ(SND_fn_a_szSupervisorListRows(C_iSupMicroList), std::vector<std::string>{"0x1"});
  EXPECT_EQ(SND_fn_a_szSupervisorListRows(C_iSupObjectList), std::vector<std::string>{"0x77"});
  // A micro created while the dialog is open joins the list; one destroyed leaves it.
  dbgSND_fn_vAddMicro(2);
  dbgSND_fn_vAddMicro(4);
  dbgSND_fn_vDelMicro(4);
  EXPECT_EQ(SND_fn_a_szSupervisorListRows(C_iSupMicroList), (std::vector<std::string>{"0x1", "0x2"}));
  ::testing::internal::CaptureStderr();
  fn_vPress(C_iSupAutoOff); // stops the auto refresh (not running) and refreshes once
  const std::string szLog = ::testing::internal::GetCapturedStderr();
  const std::vector<std::string> a_szMicros = SND_fn_a_szSupervisorListRows(C_iSupMicroList);
  ASSERT_EQ(a_szMicros.size(), 2u);
  EXPECT_EQ(a_szMicros[0], "0x1| 1.000| 2.000|-0.500| 0.000| 0.000| 0.000| 0.000| 0.000| 0.000");
  EXPECT_NE(szLog.find("supervisor micros: 0x1 |  1.000 |  2.000 | -0.500 |"), std::string::npos) << szLog;
  EXPECT_NE(szLog.find("supervisor micros: 0x2 |"), std::string::npos) << szLog;
  EXPECT_NE(szLog.find("supervisor objects: 0x77 |"), std::string::npos) << szLog;
  EXPECT_NE(SND_fn_a_szSupervisorListRows(C_iSupObjectList)[0].find("(9)-"), std::string::npos);
  // The drop box: an object whose last event ended leaves the list once it is ticked.
  dbgSND_fn_vUnlinkEvent(0x77, p_stNode);
  EXPECT_EQ(SND_fn_a_szSupervisorListRows(C_iSupObjectList).size(), 1u);
  fn_vPress(C_iSupDrop);
  EXPECT_TRUE(SND_fn_bSupervisorChecked(C_iSupDrop));
  EXPECT_TRUE(SND_fn_a_szSupervisorListRows(C_iSupObjectList).empty());
  EXPECT_EQ(SND_fn_lSupervisorCount(1), 0);
  // The auto refresh writes the rows again on its own, every 100 ms.
  fn_vPress(C_iSupAutoOn);
  stMicro.stPos.x = 3 * C_rOne;
  dbgSND_fn_vSetMicroParam(1, &stMicro);
  bool bSeen = false;
  for (int i = 0; i < 100 && !bSeen; ++i) {
    SND_fn_bSupervisorSync(C_ulWait);
    bSeen = SND_fn_a_szSupervisorListRows(C_iSupMicroList)[0].rfind("0x1| 3.000|", 0) == 0;
    if (!bSeen) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(bSeen);
}

TEST_F(SupervisorDialogs, TheHistorysFiltersAreSetThroughItsEditsAndCheckBoxes) {
  stSoundEvent a_stEvent[2] = {};
  a_stEvent[0].lId = 7;
  a_stEvent[0].eType = 1;
  a_stEvent[1].lId = 8;
  a_stEvent[1].eType = 2;
  for (int32_t i = 0; i < 40; ++i) dbgSND_fn_vRecordEvent(&a_stEvent[i % 2], 0x40 + i % 4, nullptr);
  fn_vStart();
  fn_vPress(C_iSupToHistory);
  ASSERT_EQ(SND_fn_iSupervisorDialog(), 102);
  std::vector<std::string> a_sz = SND_fn_a_szSupervisorListRows(C_iSupList);
  ASSERT_EQ(a_sz.size(), 40u);
  // Newest first: the last recorded was object 0x43 with the stop.
  EXPECT_TRUE(std::regex_match(a_sz[0], std::regex(R"(\d\d:\d\d:\d\d:\d\d\d\|0x43\|0x[0-9a-f]+\|8\|EVT_SON_STOP)")))
      << a_sz[0];
  EXPECT_TRUE(std::regex_match(SND_fn_szSupervisorControlText(C_iSupClock), std::regex(R"(\d\d:\d\d:\d\d:\d\d\d)")));
  // The object filter: its value typed as hexadecimal, written back in the same form.
  SND_fn_vSupervisorTypeText(C_iSupObjectEdit, "41");
  fn_vPress(C_iSupObjectFilter);
  EXPECT_EQ(SND_fn_szSupervisorControlText(C_iSupObjectEdit), "0x41");
  a_sz = SND_fn_a_szSupervisorListRows(C_iSupList);
  EXPECT_EQ(a_sz.size(), 10u);
  for (const std::string &sz : a_sz) EXPECT_NE(sz.find("|0x41|"), std::string::npos) << sz;
  // The limit on top: the 3 newest that pass; an entry recorded while open comes on top and
  // the list keeps to the limit.
  SND_fn_vSupervisorTypeText(C_iSupLimitEdit, "3");
  fn_vPress(C_iSupLimitFilter);
  EXPECT_EQ(SND_fn_a_szSupervisorListRows(C_iSupList).size(), 3u);
  a_stEvent[0].lId = 99;
  dbgSND_fn_vRecordEvent(&a_stEvent[0], 0x41, nullptr);
  dbgSND_fn_vRecordEvent(&a_stEvent[0], 0x42, nullptr); // filtered out
  a_sz = SND_fn_a_szSupervisorListRows(C_iSupList);
  ASSERT_EQ(a_sz.size(), 3u);
  EXPECT_NE(a_sz[0].find("|99|EVT_SON_PLAY"), std::string::npos) << a_sz[0];
  // Unticking a filter shows everything again; Clear empties the ring and the list.
  fn_vPress(C_iSupObjectFilter);
  fn_vPress(C_iSupLimitFilter);
  EXPECT_EQ(SND_fn_a_szSupervisorListRows(C_iSupList).size(), 42u);
  EXPECT_FALSE(g_stSupFilters.bObject);
  fn_vPress(C_iSupClearAll);
  EXPECT_TRUE(SND_fn_a_szSupervisorListRows(C_iSupList).empty());
}

TEST_F(SupervisorDialogs, ClicksAndKeysOnThePanelWorkTheControls) {
  fn_vStart();
  int iPanel = SND_fn_iSupervisorPanel();
  // The History button of dialog 101 lies at (236..305, y) on the button row.
  std::vector<uint32_t> a_ul;
  int iW = 0, iH = 0;
  ASSERT_TRUE(PLT_fn_bPanelPicture(iPanel, &a_ul, &iW, &iH, nullptr));
  PLT_fn_vPanelClick(iPanel, 240, iH - 16);
  SND_fn_bSupervisorSync(C_ulWait);
  ASSERT_EQ(SND_fn_iSupervisorDialog(), 102);
  iPanel = SND_fn_iSupervisorPanel();
  // Click into the type edit, type "2" after its text, tick its filter box.
  PLT_fn_vPanelClick(iPanel, 360 + 70, 8 + 40 + 4);
  PLT_fn_vPanelKey(iPanel, 0x0E); // backspace: "0x0" becomes "0x"
  PLT_fn_vPanelKey(iPanel, 0x03); // 2
  PLT_fn_vPanelClick(iPanel, 362, 8 + 40 + 6);
  SND_fn_bSupervisorSync(C_ulWait);
  EXPECT_TRUE(SND_fn_bSupervisorChecked(C_iSupTypeFilter));
  EXPECT_EQ(SND_fn_szSupervisorControlText(C_iSupTypeEdit), "0x2");
  EXPECT_TRUE(g_stSupFilters.bType);
  EXPECT_EQ(g_stSupFilters.ulType, 2u);
  // A click outside every control does nothing.
  PLT_fn_vPanelClick(iPanel, 5, 5);
  SND_fn_bSupervisorSync(C_ulWait);
  EXPECT_EQ(SND_fn_iSupervisorDialog(), 102);
}

TEST_F(SupervisorDialogs, TheVoicesDialogMatchesItsReference) {
  const stSxdVoiceParam stP1{C_rOne, 100, 64, 0, 0}, stP2{3 * C_rOne / 2, 50, 10, 3, 0};
  dbgSND_fn_vAddVoiceSample(1, nullptr, &stP1);
  dbgSND_fn_vAddVoiceSample(2, nullptr, &stP2);
  fn_vStart();
  fn_vPress(C_iSupToVoices);
  ASSERT_EQ(SND_fn_iSupervisorDialog(), 103);
  fn_vPress(C_iSupAutoOff);
  EXPECT_EQ(SND_fn_a_szSupervisorListRows(C_iSupList),
            (std::vector<std::string>{"0x1|0|-1|100|64|0|1.00", "0x2|0|-1|50|10|3|1.50"}));
  std::vector<uint32_t> a_ul;
  int iW = 0, iH = 0;
  ASSERT_TRUE(PLT_fn_bPanelPicture(SND_fn_iSupervisorPanel(), &a_ul, &iW, &iH, nullptr));
  const std::string szFolder = TST_fn_szFreshFolder("supervisor_");
  EXPECT_TRUE(TST_fn_xPixelsMatch(a_ul, iW, iH,
                                  std::string(ZARN_SOURCE_DIR) + "/tests/snd/references/supervisor_voices.png",
                                  szFolder + "/supervisor_voices.png"));
}

} // namespace
