// The sound supervisor: nothing is kept while it is off; its lists follow the engine's
// hooks; the history ring, its filters and limit; the three views as text.
#include <gtest/gtest.h>

#include <string>

#include "snd/src/snd_kernel.h"
#include "snd/src/snd_supervisor.h"

namespace {

class SndSupervisorTest : public ::testing::Test {
protected:
  void SetUp() override {
    dbgSND_fn_vSetSupervisorOn(1);
    SND_fn_vSupervisorClearHistory();
    g_stSupFilters = {0, 0, 0, 0, 0, 0, 0, 10, 0};
    SND_fn_vSupervisorSetDrop(1); // empties the object list of earlier tests
    SND_fn_vSupervisorSetDrop(0);
  }
  void TearDown() override { dbgSND_fn_vSetSupervisorOn(0); }
  static std::string fn_szHistory() {
    static char s_sz[32768];
    SND_fn_vSupervisorHistoryView(s_sz, sizeof s_sz);
    return s_sz;
  }
  static int32_t fn_lLines(const std::string &sz) {
    int32_t n = 0;
    for (char c : sz) n += c == '\n';
    return n - 1; // the header
  }
};

TEST_F(SndSupervisorTest, OffKeepsNothing) {
  dbgSND_fn_vSetSupervisorOn(0);
  stSoundEvent stEvent{};
  stEvent.eType = 1;
  dbgSND_fn_vAddMicro(5);
  dbgSND_fn_vAddVoiceSample(9, nullptr, nullptr);
  dbgSND_fn_vLinkEvent(3, nullptr, &stEvent);
  dbgSND_fn_vRecordEvent(&stEvent, 3, nullptr);
  for (int32_t l = 0; l < 3; ++l) EXPECT_EQ(SND_fn_lSupervisorCount(l), 0) << l;
  EXPECT_EQ(fn_lLines(fn_szHistory()), 0);
}

TEST_F(SndSupervisorTest, TheRingKeepsThe256NewestAndTheFiltersChooseAmongThem) {
  stSoundEvent a_stEvent[2] = {};
  a_stEvent[0].lId = 7;
  a_stEvent[0].eType = 1;
  a_stEvent[1].lId = 8;
  a_stEvent[1].eType = 2;
  // 257 events: objects 0..256, even ones with the play, odd ones with the stop.
  for (int32_t i = 0; i <= 256; ++i) dbgSND_fn_vRecordEvent(&a_stEvent[i % 2], i, nullptr);
  std::string sz = fn_szHistory();
  EXPECT_EQ(fn_lLines(sz), 256);
  EXPECT_EQ(sz.find("|0x0|"), std::string::npos) << "the first was overwritten";
  EXPECT_NE(sz.find("|0x100|"), std::string::npos);
  EXPECT_LT(sz.find("|0x100|"), sz.find("|0xff|")) << "newest first";
  // The limit: the 10 newest that pass; the type filter: only the stops.
  g_stSupFilters.bLimit = 1;
  g_stSupFilters.bType = 1;
  g_stSupFilters.ulType = 2;
  sz = fn_szHistory();
  EXPECT_EQ(fn_lLines(sz), 10);
  EXPECT_NE(sz.find("|0xff|"), std::string::npos);
  EXPECT_EQ(sz.find("EVT_SON_PLAY"), std::string::npos);
  EXPECT_NE(sz.find("EVT_SON_STOP"), std::string::npos);
  // The object filter.
  g_stSupFilters = {0, 1, 0, 0, 0, 0x41, 0, 10, 0};
  sz = fn_szHistory();
  EXPECT_EQ(fn_lLines(sz), 1);
  // Purging keeps the last 20 seconds: an entry stamped 30 s ago goes.
  g_stSupFilters = {0, 0, 0, 0, 0, 0, 0, 10, 0};
  g_a_stSupHistory[0].llStamp -= 30000;
  SND_fn_vSupervisorPurgeHistory();
  EXPECT_EQ(fn_lLines(fn_szHistory()), 255);
}

TEST_F(SndSupervisorTest, ListsFollowTheHooks) {
  stSoundResource stA{}, stB{};
  stA.lId = 11;
  stB.lId = 12;
  stSxdVoiceParam stP1{C_rOne, 100, 64, 0, 0}, stP2{2 * C_rOne, 50, 10, 3, 0};
  dbgSND_fn_vAddVoiceSample(4, &stA, &stP1);
  dbgSND_fn_vAddVoiceSample(4, &stB, &stP2); // a voice added twice keeps one node
  EXPECT_EQ(SND_fn_lSupervisorCount(2), 1);
  char sz[4096];
  SND_fn_vSupervisorVoiceView(sz, sizeof sz);
  EXPECT_NE(std::string(sz).find("0x4|"), std::string::npos);
  EXPECT_NE(std::string(sz).find("|12|50|10|3|2.00"), std::string::npos) << sz;
  dbgSND_fn_vDelVoiceSample(4);
  dbgSND_fn_vDelVoiceSample(77); // not listed: nothing
  EXPECT_EQ(SND_fn_lSupervisorCount(2), 0);
  // Objects: with the drop flag off an object stays after its last event ends.
  stSoundEvent stEvent{};
  const stActiveEvent *p_stNode = reinterpret_cast<const stActiveEvent *>(&stEvent);
  dbgSND_fn_vAddMicro(1);
  dbgSND_fn_vLinkEvent(0x10000003, p_stNode, &stEvent);
  EXPECT_EQ(SND_fn_lSupervisorCount(1), 1);
  SND_fn_vSupervisorMicroObjectView(sz, sizeof sz);
  EXPECT_NE(std::string(sz).find("0x10000003|"), std::string::npos) << sz;
  dbgSND_fn_vUnlinkEvent(0x10000003, p_stNode);
  EXPECT_EQ(SND_fn_lSupervisorCount(1), 1);
  SND_fn_vSupervisorSetDrop(1); // switched on: the sweep removes it
  EXPECT_EQ(SND_fn_lSupervisorCount(1), 0);
  dbgSND_fn_vDelMicro(1);
  EXPECT_EQ(SND_fn_lSupervisorCount(0), 0);
}

} // namespace
