// The user API, the pump and its poll list, the list container and the memory block.
#include <cstring>

#include "tests/net/netlib/netlib_fixture.h"

namespace {

int g_iCalls;
int32_t fn_lCount() {
  ++g_iCalls;
  return 0;
}
int32_t fn_lOnce() {
  ++g_iCalls;
  return 1;
}

uint8_t fn_ucCollect(uint8_t ucId, void *p_v) {
  static_cast<std::vector<uint8_t> *>(p_v)->push_back(ucId);
  return 0;
}

} // namespace

TEST_F(NetLibTest, ReadingMessages) {
  fn_vStart(0);
  fn_vStart(1);
  fn_vStart(2);
  fn_vConnect(A, 0, B, 0);
  fn_vConnect(A, 1, C, 0);
  On(A);
  char a_c[32];
  stNetLibReadDesc stRead{254, sizeof a_c, 99, a_c, 0, 1};
  EXPECT_EQ(NetLib_fn_ucReadMessage(&stRead), NetLib_C_ucNothing);
  EXPECT_EQ(stRead.ulLength, 0u);
  // B sends 20 bytes, then C a priority-3 message, then B again with priority 3.
  auto fn_vSend = [&](stNetLib *p_st, const char *sz, uint16_t uwPriority, uint8_t ucAckKind) {
    On(p_st);
    stNetLibSendDesc stDesc{};
    stDesc.ucDestination = 10;
    stDesc.p_vData = sz;
    stDesc.uwLength = static_cast<uint16_t>(std::strlen(sz));
    stDesc.uwPriority = uwPriority;
    stDesc.ucGuaranteed = ucAckKind != 255;
    stDesc.ucAckKind = ucAckKind;
    stDesc.ulGiveUpSpan = 100000;
    ASSERT_EQ(NetLib_fn_ucSendMessage(&stDesc), NetLib_C_ucOk);
  };
  fn_vSend(B, "twenty bytes of text", 0, 17);
  fn_vSend(C, "from C", 3, 255);
  fn_vSend(B, "urgent B", 3, 255);
  fn_vPumpAll(3);
  On(A);
  // Any sender: the oldest of the highest priority (B's port is read first).
  stRead = {254, sizeof a_c, 0, a_c, 0, 0};
  ASSERT_EQ(NetLib_fn_ucReadMessage(&stRead), NetLib_C_ucOk);
  EXPECT_EQ(stRead.ucSender, 20);
  EXPECT_EQ(std::string(a_c, stRead.ulLength), "urgent B");
  // A named sender: only its own.
  stRead = {30, sizeof a_c, 0, a_c, 0, 1};
  ASSERT_EQ(NetLib_fn_ucReadMessage(&stRead), NetLib_C_ucOk);
  EXPECT_EQ(std::string(a_c, stRead.ulLength), "from C");
  stRead = {20, sizeof a_c, 0, a_c, 0, 1};
  ASSERT_EQ(NetLib_fn_ucReadMessage(&stRead), NetLib_C_ucOk);
  EXPECT_EQ(std::string(a_c, stRead.ulLength), "urgent B");
  // A short buffer: 10 of 20 bytes, the message still removed; a peek and a read send two acknowledgements.
  std::memset(a_c, 0, sizeof a_c);
  stRead = {20, 10, 0, a_c, 0, 0};
  EXPECT_EQ(NetLib_fn_ucReadMessage(&stRead), NetLib_C_ucBufferShort);
  stRead = {20, 10, 0, a_c, 0, 1};
  EXPECT_EQ(NetLib_fn_ucReadMessage(&stRead), NetLib_C_ucBufferShort);
  EXPECT_EQ(stRead.ulLength, 10u);
  EXPECT_EQ(stRead.ulMessageLength, 20u);
  EXPECT_EQ(std::string(a_c), "twenty byt");
  NetLib_fn_vPoll();
  EXPECT_EQ(fn_a_stSentBy(A, 25, 0).size(), 2u);
  stRead = {20, sizeof a_c, 0, a_c, 0, 1};
  EXPECT_EQ(NetLib_fn_ucReadMessage(&stRead), NetLib_C_ucNothing);
  // A wait that runs out; a wait without a tick function.
  g_ulNetClockStep = 1;
  stRead = {20, sizeof a_c, 0, a_c, 50, 1};
  EXPECT_EQ(NetLib_fn_ucReadMessage(&stRead), NetLib_C_ucTimeOut);
  NetLib_fn_vSetTickFunction(nullptr, 0);
  EXPECT_EQ(NetLib_fn_ucReadMessage(&stRead), NetLib_C_ucNoTickFunction);
}

TEST_F(NetLibTest, PumpWalksAndGetters) {
  fn_vStart(0);
  On(A);
  // The poll list: no twins; a procedure that answers non-zero leaves it.
  g_iCalls = 0;
  ASSERT_EQ(NetLib_fn_ucAddPollProc(fn_lCount), NetLib_C_ucOk);
  ASSERT_EQ(NetLib_fn_ucAddPollProc(fn_lCount), NetLib_C_ucOk);
  ASSERT_EQ(NetLib_fn_ucAddPollProc(fn_lOnce), NetLib_C_ucOk);
  EXPECT_EQ(fn_ulQueueCount(A->stPollList), 5u);
  NetLib_fn_vPoll();
  NetLib_fn_vPoll();
  EXPECT_EQ(g_iCalls, 3);
  EXPECT_EQ(fn_ulQueueCount(A->stPollList), 4u);
  ASSERT_EQ(NetLib_fn_ucRemovePollProc(fn_lCount), NetLib_C_ucOk);
  EXPECT_EQ(fn_ulQueueCount(A->stPollList), 3u);
  // Alone: the walk answers 0x0F even with the local player included.
  std::vector<uint8_t> a_ucIds;
  const stNetLibPlayerWalk stWalk{fn_ucCollect, &a_ucIds, 0, 1};
  EXPECT_EQ(NetLib_fn_ucForEachPlayer(&stWalk), NetLib_C_ucAlone);
  EXPECT_EQ(a_ucIds, std::vector<uint8_t>{10});
  EXPECT_EQ(NetLib_fn_ucFlushSendQueue(0), NetLib_C_ucAlone);
  fn_vStart(1);
  fn_vStart(2);
  fn_vConnect(A, 0, B, 0);
  fn_vConnect(A, 1, C, 0);
  On(A);
  a_ucIds.clear();
  EXPECT_EQ(NetLib_fn_ucForEachPlayer(&stWalk), 0);
  EXPECT_EQ(a_ucIds, std::vector<uint8_t>({10, 20, 30}));
  uint8_t a_uc[8];
  uint16_t uwCount = 8;
  EXPECT_EQ(NetLib_fn_ucGetPlayerIdList(a_uc, &uwCount), NetLib_C_ucIdListDelivered);
  EXPECT_EQ(uwCount, 3);
  EXPECT_EQ(std::vector<uint8_t>(a_uc, a_uc + 3), std::vector<uint8_t>({10, 20, 30}));
  uwCount = 2;
  NetLib_fn_ucGetPlayerIdList(a_uc, &uwCount);
  EXPECT_EQ(uwCount, 2);
  std::vector<uint8_t> a_ucWalk;
  for (uint16_t i = NetLib_fn_uwFirstOtherPlayer(); i != 0xFFFF; i = NetLib_fn_uwNextOtherPlayer(i))
    a_ucWalk.push_back(NetLib_fn_ucGetPlayerIdAt(i));
  EXPECT_EQ(a_ucWalk, std::vector<uint8_t>({20, 30}));
  // Data getters with short buffers.
  ASSERT_EQ(NetLib_fn_ucSetSessionData(5, "12345", 0), NetLib_C_ucOk);
  uint8_t ucLength = 3;
  EXPECT_EQ(NetLib_fn_ucGetSessionData(&ucLength, a_uc), NetLib_C_ucNoMemory);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(a_uc), 3), "123");
  EXPECT_EQ(NetLib_fn_ucGetSessionDataLength(), 5);
  ucLength = 8;
  EXPECT_EQ(NetLib_fn_ucGetPlayerData(&ucLength, a_uc, 255), NetLib_C_ucUnknownPlayer);
  EXPECT_EQ(NetLib_fn_ucGetPlayerDataLength(99), 0);
  EXPECT_EQ(NetLib_fn_ucIsPlayerAddressable(20), NetLib_C_ucNo);
  EXPECT_EQ(NetLib_fn_ucIsPlayerAddressable(99), NetLib_C_ucUnknownPlayer);
  NetLib_fn_vSetSessionOpen(3);
  EXPECT_EQ(NetLib_fn_ucIsSessionOpen(), NetLib_C_ucNothing);
  // The flush and a send with a wait: the queue empties into the loopback at once.
  g_ulNetClockStep = 1;
  stNetLibSendDesc stDesc{};
  stDesc.ucDestination = 254;
  stDesc.ulWait = 100;
  EXPECT_EQ(NetLib_fn_ucSendMessage(&stDesc), NetLib_C_ucOk);
  EXPECT_EQ(NetLib_fn_ucFlushSendQueue(100), NetLib_C_ucOk);
  LOOP_fn_vRefuse(A, 0, true);
  EXPECT_EQ(NetLib_fn_ucSendMessage(&stDesc), NetLib_C_ucTimeOut);
  NetLib_fn_vSetTickFunction(nullptr, 0);
  EXPECT_EQ(NetLib_fn_ucFlushSendQueue(100), NetLib_C_ucNoTickFunction);
  // A guaranteed broadcast among three players makes two records.
  stDesc.ulWait = 0;
  stDesc.ucGuaranteed = 1;
  stDesc.ulGiveUpSpan = 1000;
  EXPECT_EQ(NetLib_fn_ucSendMessage(&stDesc), NetLib_C_ucOk);
  EXPECT_EQ(fn_ulQueueCount(A->stGuaranteed), 2u);
}

TEST(NetLibNames, TheNameKeyOfADescription) {
  struct stCase {
    const char *szDescription;
    size_t ulSize;
    const char *szName;
  } a_stCases[] = {
      {"id=3 name='Rally One' x='y'", 32, "Rally One"},
      {"name='Rally One'", 6, "Rally"},
      {"name=Rally", 32, ""},
      {"name='open", 32, ""},
      {"title='x'", 32, ""},
      {nullptr, 32, ""},
  };
  for (const stCase &stC : a_stCases) {
    char a_c[32];
    std::memset(a_c, 'Z', sizeof a_c);
    NetLib_fn_vGetDescriptionName(stC.szDescription, a_c, stC.ulSize);
    EXPECT_STREQ(a_c, stC.szName);
  }
}

TEST_F(NetLibTest, ListsWalkTheShortWay) {
  fn_vStart(0);
  On(A);
  stNetLibList stList;
  ASSERT_EQ(NetLib_fn_lListCreate(&stList), 0);
  stNetLibListCursor stCursor;
  NetLib_fn_p_vListBegin(&stCursor, &stList);
  // Removing the only node leaves the cursor at the end.
  ASSERT_NE(NetLib_fn_p_vListInsert(&stCursor, 4), nullptr);
  EXPECT_EQ(NetLib_fn_p_vListRemove(&stCursor), nullptr);
  EXPECT_TRUE(NetLib_fn_bListAtEnd(&stCursor));
  EXPECT_EQ(NetLib_fn_ulListCount(&stList), 0u);
  // Inserting at the end appends; the inserted payload is zeroed.
  for (uint32_t i = 0; i < 10; ++i) {
    NetLib_fn_vListToEnd(&stCursor);
    auto *p_ul = static_cast<uint32_t *>(NetLib_fn_p_vListInsert(&stCursor, 8));
    ASSERT_NE(p_ul, nullptr);
    EXPECT_EQ(p_ul[0] | p_ul[1], 0u);
    p_ul[0] = i;
  }
  EXPECT_EQ(*static_cast<uint32_t *>(NetLib_fn_p_vListToLast(&stCursor)), 9u);
  EXPECT_TRUE(NetLib_fn_bListAtLast(&stCursor));
  // From index 9 to 0: forward from the head (1 step), not back 9.
  EXPECT_EQ(*static_cast<uint32_t *>(NetLib_fn_p_vListMove(&stCursor, 0)), 0u);
  EXPECT_EQ(NetLib_fn_ulListLastMoveSteps(), 1u);
  EXPECT_EQ(*static_cast<uint32_t *>(NetLib_fn_p_vListMove(&stCursor, 8)), 8u);
  EXPECT_EQ(NetLib_fn_ulListLastMoveSteps(), 2u); // back from the tail
  EXPECT_EQ(NetLib_fn_p_vListMove(&stCursor, 10), nullptr);
  EXPECT_EQ(*static_cast<uint32_t *>(NetLib_fn_p_vListBack(&stCursor)), 9u);
  NetLib_fn_vListClear(&stCursor);
  EXPECT_EQ(NetLib_fn_ulListCount(&stList), 0u);
  NetLib_fn_vListDestroy(&stList);
  // Allocating 0 bytes gives null; releasing null is fine.
  EXPECT_EQ(NetLib_fn_p_vAlloc(0), nullptr);
  NetLib_fn_vFree(nullptr);
  EXPECT_EQ(NetLib_fn_p_vRealloc(nullptr, 0), nullptr);
}

// A small block runs out: every operation answers 0x11 and the block stays whole.
TEST_F(NetLibTest, MemoryExhaustionAnswersNoMemory) {
  fn_vStart(0, 6000);
  fn_vStart(1);
  fn_vConnect(A, 0, B, 0);
  On(A);
  stNetLibSendDesc stDesc{};
  std::vector<uint8_t> a_ucData(1000, 7);
  stDesc.ucDestination = 20;
  stDesc.p_vData = a_ucData.data();
  stDesc.uwLength = 1000;
  uint8_t ucStatus = NetLib_C_ucOk;
  for (int i = 0; i < 20 && ucStatus == NetLib_C_ucOk; ++i) ucStatus = NetLib_fn_ucSendMessage(&stDesc);
  EXPECT_EQ(ucStatus, NetLib_C_ucNoMemory);
  EXPECT_EQ(NetLib_fn_ucSetSessionData(250, a_ucData.data(), 0) == NetLib_C_ucNoMemory ||
                NetLib_fn_ucSetPlayerData(20, 250, a_ucData.data(), 0) == NetLib_C_ucNoMemory,
            true);
  EXPECT_TRUE(MEM_fn_stGetBlockStatistics(NetLib_fn_p_stGetMemoryBlock()).bValid);
  NetLib_fn_vPoll();
  fn_vPumpAll(3);
  EXPECT_TRUE(MEM_fn_stGetBlockStatistics(NetLib_fn_p_stGetMemoryBlock()).bValid);
}

TEST_F(NetLibTest, InstancesAreIndependentAndShutDownClean) {
  fn_vStart(0);
  fn_vStart(1);
  On(A);
  ASSERT_EQ(NetLib_fn_ucSetSessionData(1, "a", 0), NetLib_C_ucOk);
  On(B);
  EXPECT_EQ(NetLib_fn_ucGetSessionDataLength(), 0);
  // A table with only a free driver entry offers no port and answers 51 for a status.
  stNetLibDriver *p_stFree = NetLib_fn_p_stAddDriver();
  ASSERT_NE(p_stFree, nullptr);
  EXPECT_EQ(p_stFree->ucKind, 255);
  EXPECT_EQ(p_stFree->p_fn_uwFirstPort(), 0xFFFF);
  EXPECT_EQ(p_stFree->p_fn_ucPortStatus(0), 51);
  NetLib_fn_vShutdown();
  EXPECT_EQ(NetLib_fn_p_stGetMemoryBlock(), nullptr);
  EXPECT_EQ(NetLib_fn_ucGetSessionId(), 255);
  const stNetLibSendDesc stDesc{};
  EXPECT_EQ(NetLib_fn_ucSendMessage(&stDesc), NetLib_C_ucNotInitialised);
  ASSERT_EQ(NetLib_fn_ucInit(204800, 0, 0), NetLib_C_ucOk);
  On(A);
  EXPECT_EQ(NetLib_fn_ucGetSessionDataLength(), 1);
}
