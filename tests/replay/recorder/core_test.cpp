// The recorder core: registries, the ring of open sequences, the checks of every
// operation, binding, the accessors, the index map, the declared recording and the cells.
#include "tests/replay/recorder/recorder_fixture.h"

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace {

// Drives the sequence recorder through its public calls and compares return codes, links, pointers
// and call counters with fixed expectations. The hooks below feed the registration tests, while a
// shared helper creates a sequence on the memory driver and opens it for most of the others. A
// test then seeks, enters a mode or installs target sets, and looks at what reached the channels,
// instances and bindings. The registries, the ring, the index map, the cell pool and the counters
// are global, so tests close what they open, and the map and pool tests reset their tables at the
// end.
int32_t fn_lDriverInit(stSeqStorageDriver *) { return 0; }
// A negative answer from this hook makes the registration fail, and the refused driver takes no
// slot: the next one accepted still gets index 2.
int32_t fn_lRefusingInit(stSeqStorageDriver *) { return -3; }
int32_t fn_lTypeInit(stSeqChannelType *) { return 0; }
// The refusal of a type comes back as -1 from the registration, and it uses up no type index
// either.
int32_t fn_lRefusingTypeInit(stSeqChannelType *) { return -1; }

// A memory sequence of one fixed channel and capacity k, opened.
void fn_vOpenMemory(stSeqSequence *p_stSeq, const char *szName, int32_t lCapacity, int32_t lFixed = 1) {
  stSeqChannelList stList = {};
  // Kind 3, no flags, lFixed fixed channels and no variable one; the builder also sets the tag 77
  // and gives channel c the parameter c.
  TST_fn_vBuildList(&stList, 3, 0, lFixed, 0);
  // A failed ASSERT leaves only this helper, so the calling test goes on with a sequence that is
  // not open. The 8 is the size of the extra block, which the accessor test reads back.
  ASSERT_EQ(SEQ_fn_lCreate(&stList, lCapacity, 8, g_lSeqMemoryDriver, szName), 0);
  // The list can go before the open because the created sequence no longer needs it.
  SEQ_fn_lFreeChannelList(&stList);
  // Success is any value from 0 up, errors are negative.
  ASSERT_GE(SEQ_fn_lOpen(p_stSeq, g_lSeqMemoryDriver, szName), 0);
}

} // namespace

TEST_F(SeqRecorderTest, TheRegistriesRefuseWhatTheyCannotHold) {
  EXPECT_EQ(g_lSeqFileDriver, 0);
  EXPECT_EQ(g_lSeqMemoryDriver, 1);
  EXPECT_EQ(SEQ_fn_lGetTypeCount(), 2);
  stSeqStorageDriver stRefusing = {};
  stRefusing.p_fn_lInit = fn_lRefusingInit;
  // The fixture has already filled indices 0 and 1, so a slot wasted here would show in the loop
  // below, which expects 2, 3 and 4.
  EXPECT_EQ(SEQ_fn_lRegisterStorageDriver(&stRefusing), SEQ_C_lErrDriverInit);
  EXPECT_EQ(SEQ_fn_lRegisterStorageDriver(nullptr), SEQ_C_lErrArgument);
  stSeqStorageDriver a_stDrivers[4] = {};
  for (int32_t i = 0; i < 3; ++i) {
    a_stDrivers[i].p_fn_lInit = fn_lDriverInit;
    EXPECT_EQ(SEQ_fn_lRegisterStorageDriver(&a_stDrivers[i]), 2 + i);
  }
  a_stDrivers[3].p_fn_lInit = fn_lDriverInit;
  // This hook answers 0, so the refusal comes from the table being full: two drivers of the
  // fixture and three from the loop make five.
  EXPECT_EQ(SEQ_fn_lRegisterStorageDriver(&a_stDrivers[3]), SEQ_C_lErrMemory);

  stSeqChannelType stRefusingType = {};
  stRefusingType.p_fn_lInit = fn_lRefusingTypeInit;
  EXPECT_EQ(SEQ_fn_lRegisterChannelType(&stRefusingType), -1);
  stSeqChannelType a_stTypes[9] = {};
  for (int32_t i = 0; i < 8; ++i) {
    a_stTypes[i].p_fn_lInit = fn_lTypeInit;
    // Two types exist already, so the eight new ones take indices 2 to 9 and fill a table of ten.
    EXPECT_EQ(SEQ_fn_lRegisterChannelType(&a_stTypes[i]), 2 + i);
  }
  a_stTypes[8].p_fn_lInit = fn_lTypeInit;
  EXPECT_EQ(SEQ_fn_lRegisterChannelType(&a_stTypes[8]), -1);
  // Type 9 is registered, but its descriptor is zero apart from the init hook, so it has no
  // extension. Index 10 lies past the last type. Null therefore does not tell the two apart.
  EXPECT_EQ(SEQ_fn_p_vGetTypeExtension(9), nullptr);
  EXPECT_EQ(SEQ_fn_p_vGetTypeExtension(10), nullptr);
}

TEST_F(SeqRecorderTest, AnUnregisteredDriverOrANullNameIsRefused) {
  stSeqChannelList stList = {};
  TST_fn_vBuildList(&stList, 3, 0, 1, 0);
  stSeqSequence stSeq = {};
  // Only drivers 0 and 1 exist here; 5, -1 and 2 try an index far above, one below and the first
  // free one.
  EXPECT_EQ(SEQ_fn_lCreate(&stList, 4, 8, 5, "x"), SEQ_C_lErrNoSuchDriver);
  EXPECT_EQ(SEQ_fn_lOpen(&stSeq, 5, "x"), SEQ_C_lErrNoSuchDriver);
  EXPECT_EQ(SEQ_fn_lDelete(5, "x"), SEQ_C_lErrNoSuchDriver);
  EXPECT_EQ(SEQ_fn_lExists(-1, "x"), SEQ_C_lErrNoSuchDriver);
  EXPECT_EQ(SEQ_fn_lRename(2, "x", "y"), SEQ_C_lErrNoSuchDriver);
  // The driver is a registered one in these calls, which leaves the null name or null object as
  // the only reason to refuse.
  EXPECT_EQ(SEQ_fn_lCreate(&stList, 4, 8, 1, nullptr), SEQ_C_lErrArgument);
  EXPECT_EQ(SEQ_fn_lDelete(0, nullptr), SEQ_C_lErrArgument);
  EXPECT_EQ(SEQ_fn_lRename(1, "x", nullptr), SEQ_C_lErrArgument);
  EXPECT_EQ(SEQ_fn_lOpen(nullptr, 1, "x"), SEQ_C_lErrArgument);
  // Operations on a sequence that names no driver.
  SEQ_fn_lClearSequence(&stSeq);
  // Set by hand after the clear, so that the operations reach the driver lookup with an index that
  // has no driver.
  stSeq.lDriver = 5;
  EXPECT_EQ(SEQ_fn_lSeek(&stSeq, 0), SEQ_C_lErrNoSuchDriver);
  EXPECT_EQ(SEQ_fn_lEnterReadMode(&stSeq), SEQ_C_lErrNoSuchDriver);
  EXPECT_EQ(SEQ_fn_lSeek(nullptr, 0), SEQ_C_lErrArgument);
  EXPECT_EQ(SEQ_fn_lMarkChannel(nullptr, 0), SEQ_C_lErrArgument);
  // A failed open leaves the object closed and unlinked.
  EXPECT_EQ(SEQ_fn_lOpen(&stSeq, g_lSeqMemoryDriver, "absent"), SEQ_C_lErrNoSuchDriver);
  // The open above answers an absent name with the same code as an unregistered driver, so a
  // caller cannot tell the two from the code.
  EXPECT_EQ(stSeq.ulMagic, 0u);
  EXPECT_EQ(stSeq.lId, -1);
  EXPECT_EQ(SEQ_fn_p_stGetRingHead(), nullptr);
  EXPECT_EQ(SEQ_fn_lCloseSequence(&stSeq), -1);
  SEQ_fn_lFreeChannelList(&stList);
}

TEST_F(SeqRecorderTest, OpenSequencesTakeTheFirstFreeIdInTheRing) {
  stSeqSequence a_st[4] = {};
  const char *a_szNames[3] = {"a", "b", "c"};
  for (int32_t i = 0; i < 3; ++i) {
    fn_vOpenMemory(&a_st[i], a_szNames[i], 4);
    EXPECT_EQ(a_st[i].lId, i);
    EXPECT_EQ(a_st[i].ulMagic, SEQ_C_ulOpenMagic);
    // Each newly opened sequence becomes the head of the ring.
    EXPECT_EQ(SEQ_fn_p_stGetRingHead(), &a_st[i]);
  }
  EXPECT_EQ(SEQ_fn_lCloseSequence(&a_st[1]), 0);
  EXPECT_EQ(a_st[1].ulMagic, 0u);
  // The head was a_st[2] before this close, so removing an entry moves the head even when that
  // entry was not the head itself.
  EXPECT_EQ(SEQ_fn_p_stGetRingHead(), &a_st[0]);
  EXPECT_EQ(SEQ_fn_lCloseSequence(&a_st[1]), -1); // closed already: nothing changes
  ASSERT_GE(SEQ_fn_lOpen(&a_st[3], g_lSeqMemoryDriver, "b"), 0);
  // The id freed by the close is reused: 0 and 2 are taken, so the fourth open gets 1 and not 3.
  EXPECT_EQ(a_st[3].lId, 1);
  // The ring holds the three open sequences once each.
  std::set<stSeqSequence *> a_p_stSeen;
  stSeqSequence *p_st = SEQ_fn_p_stGetRingHead();
  for (int32_t i = 0; i < 3; ++i, p_st = p_st->p_stNext) a_p_stSeen.insert(p_st);
  // Three steps lead back to the head, which shows the ring is closed and no longer than three;
  // the set then shows that no entry was met twice.
  EXPECT_EQ(p_st, SEQ_fn_p_stGetRingHead());
  EXPECT_EQ(a_p_stSeen, (std::set<stSeqSequence *>{&a_st[0], &a_st[2], &a_st[3]}));
  for (stSeqSequence *p : {&a_st[0], &a_st[2], &a_st[3]}) EXPECT_EQ(SEQ_fn_lCloseSequence(p), 0);
  EXPECT_EQ(SEQ_fn_p_stGetRingHead(), nullptr);
  // One channel per sequence and four opens, the reopened "b" included. The refused second close
  // adds nothing, so both counters end at 4.
  EXPECT_EQ(WRT_g_stSeqTypeCalls.lOpenInstances, 4);
  EXPECT_EQ(WRT_g_stSeqTypeCalls.lCloseInstances, 4);
}

TEST_F(SeqRecorderTest, InstancesFollowTheirChannelsAfterEverySeek) {
  stSeqSequence stSeq = {};
  fn_vOpenMemory(&stSeq, "m", 3, 3);
  ASSERT_EQ(SEQ_fn_lEnterWriteMode(&stSeq), 0);
  // The two refused frames, 3 and -1, come between accepted ones, so the pointers are also
  // compared right after a refusal.
  for (int32_t lFrame : {2, 1, 3, -1, 0}) {
    const int32_t lResult = SEQ_fn_lSeek(&stSeq, lFrame);
    EXPECT_EQ(lResult, lFrame >= 0 && lFrame < 3 ? lFrame : SEQ_C_lErrFrameRange);
    for (int32_t c = 0; c < 3; ++c) {
      EXPECT_EQ(stSeq.a_stInstances[c].p_ucKeyframe, stSeq.a_stChannels[c].p_ucKeyframe);
      if (lResult >= 0) {
        // A fixed keyframe takes 10 bytes, so frame 2 lies at p_ucBuffer + 20.
        EXPECT_EQ(stSeq.a_stChannels[c].p_ucKeyframe, stSeq.a_stChannels[c].p_ucBuffer + 10 * lFrame);
      }
    }
  }
  // A driver's refusal leaves the instances on the channels too.
  stSeq.a_stChannels[1].p_ucKeyframe = stSeq.a_stChannels[1].p_ucBuffer + 10;
  // The last accepted seek left channel and instance at frame 0 and only the channel was moved by
  // hand, so the instance can reach offset 10 only if the pointers are copied after a refused seek
  // as well.
  EXPECT_EQ(SEQ_fn_lSeek(&stSeq, 7), SEQ_C_lErrFrameRange);
  EXPECT_EQ(stSeq.a_stInstances[1].p_ucKeyframe, stSeq.a_stChannels[1].p_ucBuffer + 10);
  EXPECT_EQ(SEQ_fn_lCloseSequence(&stSeq), 0);
}

TEST_F(SeqRecorderTest, BindingUsesTheSetsHeldWhenAModeIsEntered) {
  stSeqSequence stSeq = {};
  fn_vOpenMemory(&stSeq, "m", 3, 2);
  stSeqTargetSet *p_stRead = SEQ_fn_p_stCreateSequenceTargets(&stSeq, 0);
  stSeqTargetSet *p_stWrite = SEQ_fn_p_stCreateSequenceTargets(&stSeq, 0);
  ASSERT_NE(p_stRead, nullptr);
  // The first begin binds nothing (no set was held), then holds the new set.
  ASSERT_EQ(SEQ_fn_lBeginReading(&stSeq, p_stRead), 0);
  EXPECT_EQ(WRT_g_stSeqTypeCalls.lBinds, 0);
  // Selector 1 asks for the read set, 2 for the write set and 3 for a set that serves both.
  EXPECT_EQ(SEQ_fn_p_stGetTargetSet(&stSeq, 1), p_stRead);
  ASSERT_EQ(SEQ_fn_lEnterReadMode(&stSeq), 0);
  // Two channels and one set give two binds.
  EXPECT_EQ(WRT_g_stSeqTypeCalls.lBinds, 2);
  EXPECT_EQ(WRT_g_stSeqTypeCalls.lLastBindMode, SEQ_C_lBindRead);
  // One set for both: mode 3; two sets: modes 1 and 2.
  SEQ_fn_lSetTargets(&stSeq, p_stRead, p_stRead);
  ASSERT_EQ(SEQ_fn_lEnterReadWriteMode(&stSeq), 0);
  // A set shared by reading and writing is bound once per channel, not twice: 2 + 2 = 4.
  EXPECT_EQ(WRT_g_stSeqTypeCalls.lBinds, 4);
  EXPECT_EQ(WRT_g_stSeqTypeCalls.lLastBindMode, SEQ_C_lBindBoth);
  EXPECT_EQ(SEQ_fn_p_stGetTargetSet(&stSeq, 3), p_stRead);
  SEQ_fn_lSetTargets(&stSeq, p_stRead, p_stWrite);
  // With different sets there is no common one to return, though both are held.
  EXPECT_EQ(SEQ_fn_p_stGetTargetSet(&stSeq, 3), nullptr);
  ASSERT_EQ(SEQ_fn_lEnterReadWriteMode(&stSeq), 0);
  // Two channels times two sets add four binds to the earlier four. The last mode seen is the
  // write one, so the read set is bound first.
  EXPECT_EQ(WRT_g_stSeqTypeCalls.lBinds, 8);
  EXPECT_EQ(WRT_g_stSeqTypeCalls.lLastBindMode, SEQ_C_lBindWrite);
  stSeqBinding stBinding;
  ASSERT_EQ(SEQ_fn_lGetBinding(&stSeq, 2, 1, &stBinding), 0);
  EXPECT_EQ(SEQ_fn_p_vGetBindingTarget(&stBinding), p_stWrite->a_p_vTargets[1]);
  EXPECT_EQ(stBinding.lSelector, 0);
  // Channel 2 is one past the last, and 4 in the next call is no bind mode.
  EXPECT_EQ(SEQ_fn_lGetBinding(&stSeq, 2, 2, &stBinding), -1);
  EXPECT_EQ(SEQ_fn_lGetBinding(&stSeq, 4, 0, &stBinding), -1);
  // Marking in read mode is refused by the memory driver.
  ASSERT_EQ(SEQ_fn_lEnterReadMode(&stSeq), 0);
  EXPECT_EQ(SEQ_fn_lMarkChannel(&stSeq, 0), SEQ_C_lErrAccess);
  // Writing a channel reports the refusal as plain -1, where marking passes on the driver's own
  // code.
  EXPECT_EQ(SEQ_fn_lWriteChannel(&stSeq, 0), -1);
  EXPECT_EQ(SEQ_fn_lCloseSequence(&stSeq), 0);
  // Closing the sequence does not free the target sets; they belong to the caller and go after the
  // close.
  EXPECT_EQ(SEQ_fn_lFreeTargetSet(p_stRead), 0);
  EXPECT_EQ(SEQ_fn_lFreeTargetSet(p_stWrite), 0);
  EXPECT_EQ(WRT_g_stSeqTypeCalls.lTargets, 0);
}

TEST_F(SeqRecorderTest, TheAccessorsOfASequence) {
  stSeqSequence stSeq = {};
  fn_vOpenMemory(&stSeq, "m", 3, 2);
  EXPECT_EQ(SEQ_fn_lGetChannelCount(&stSeq), 2);
  EXPECT_EQ(SEQ_fn_lGetChannelType(&stSeq, 1), C_lTypeFixed);
  EXPECT_EQ(SEQ_fn_lGetChannelVariant(&stSeq, 0), -1);
  EXPECT_EQ(*static_cast<int32_t *>(SEQ_fn_p_vGetChannelParameter(&stSeq, 1)), 1);
  EXPECT_EQ(SEQ_fn_p_ucGetChannelKeyframe(&stSeq, 0), stSeq.a_stChannels[0].p_ucBuffer);
  EXPECT_EQ(SEQ_fn_lGetTag(&stSeq), 77);
  // No mode has been entered since the open, which reads as 0.
  EXPECT_EQ(SEQ_fn_lGetAccessMode(&stSeq), 0);
  int32_t lSize = 0;
  EXPECT_NE(SEQ_fn_p_vGetExtra(&stSeq, &lSize), nullptr);
  EXPECT_EQ(lSize, 8);
  int32_t lUser = 5;
  EXPECT_EQ(SEQ_fn_lSetInstanceUser(&stSeq, 1, &lUser), 0);
  EXPECT_EQ(SEQ_fn_p_vGetInstanceUser(&stSeq, 1), &lUser);
  EXPECT_EQ(SEQ_fn_lSetUser(&stSeq, &lUser), 0);
  EXPECT_EQ(SEQ_fn_p_vGetUser(&stSeq), &lUser);
  EXPECT_EQ(SEQ_fn_lGetInstanceReserved(&stSeq, 0), 0);
  EXPECT_EQ(static_cast<stWrtSeqTypeExtension *>(SEQ_fn_p_vGetTypeExtension(C_lTypeVariable))->szName,
            std::string("variable"));
  // The valid channels are 0 and 1, so these are the nearest indices outside on both sides.
  for (int32_t c : {-1, 2}) {
    EXPECT_EQ(SEQ_fn_lGetChannelType(&stSeq, c), -1);
    // Channel 0 above has variant -1 too, so this value does not prove that an index was wrong.
    EXPECT_EQ(SEQ_fn_lGetChannelVariant(&stSeq, c), -1);
    EXPECT_EQ(SEQ_fn_p_vGetChannelParameter(&stSeq, c), nullptr);
    EXPECT_EQ(SEQ_fn_p_ucGetChannelKeyframe(&stSeq, c), nullptr);
    EXPECT_EQ(SEQ_fn_p_stGetInstance(&stSeq, c), nullptr);
    EXPECT_EQ(SEQ_fn_lSetInstanceUser(&stSeq, c, nullptr), -1);
  }
  EXPECT_EQ(SEQ_fn_lGetChannelCount(nullptr), -1);
  EXPECT_EQ(SEQ_fn_lGetTag(nullptr), -1);
  EXPECT_EQ(SEQ_fn_p_vGetExtra(nullptr, nullptr), nullptr);
  EXPECT_EQ(SEQ_fn_lGetAccessMode(nullptr), -1);
  EXPECT_EQ(SEQ_fn_lCloseSequence(&stSeq), 0);
  // Closing clears the object (the name is released, the counts are -1).
  EXPECT_EQ(stSeq.szName, nullptr);
  EXPECT_EQ(stSeq.lNbChannels, -1);
}

TEST_F(SeqRecorderTest, CuttingKeepsTheFramesBeforeTheOneAskedAndNotBeyondTheCurrent) {
  stSeqSequence stSeq = {};
  fn_vOpenMemory(&stSeq, "m", 10);
  stSeqTargetSet *p_stSet = SEQ_fn_p_stCreateSequenceTargets(&stSeq, 0);
  ASSERT_EQ(SEQ_fn_lBeginWriting(&stSeq, p_stSet), 0);
  TST_fn_vRecord(&stSeq, p_stSet, 0, 2);
  SEQ_fn_lSeek(&stSeq, 0);
  // The argument counts frames from 1: cutting at 1 keeps none, cutting at 4 keeps the three
  // frames 0 to 2.
  EXPECT_EQ(SEQ_fn_lCut(&stSeq, 1), 0);
  EXPECT_EQ(stSeq.lNbFrames, 0);
  // The end is exclusive: frames 0 to 5 are recorded, which gives a count of 6.
  TST_fn_vRecord(&stSeq, p_stSet, 0, 6);
  EXPECT_EQ(stSeq.lNbFrames, 6);
  // With six frames 6 is the last one that can be asked, so 7 is refused and the count stays for
  // the next cut.
  EXPECT_EQ(SEQ_fn_lCut(&stSeq, 7), SEQ_C_lErrFrameRange);
  EXPECT_EQ(SEQ_fn_lCut(&stSeq, 4), 3);
  EXPECT_EQ(stSeq.lNbFrames, 3);
  EXPECT_EQ(stSeq.lCurrentFrame, 3);
  SEQ_fn_lSeek(&stSeq, 1);
  // Cutting at 3 would keep two frames, but the current frame is 1, and the smaller number wins.
  EXPECT_EQ(SEQ_fn_lCut(&stSeq, 3), 1); // not beyond the current frame
  EXPECT_EQ(SEQ_fn_lCut(nullptr, 1), SEQ_C_lErrArgument);
  SEQ_fn_lCloseSequence(&stSeq);
  SEQ_fn_lFreeTargetSet(p_stSet);
}

TEST(SeqServices, TheIndexMap) {
  // Without a table the count chooses the fill: -1 puts -1 in the whole map, 0 makes each index
  // map to itself.
  EXPECT_EQ(SEQ_fn_lSetIndexMap(0, -1, nullptr), 0);
  for (int32_t i = 0; i < SEQ_C_lIndexMapSize; ++i) EXPECT_EQ(SEQ_fn_lMapIndex(i), -1);
  EXPECT_EQ(SEQ_fn_lSetIndexMap(0, 0, nullptr), 0);
  EXPECT_EQ(SEQ_fn_lMapIndex(25), 25);
  const int32_t a_l[3] = {7, 8, 9};
  EXPECT_EQ(SEQ_fn_lSetIndexMap(23, 3, a_l), 0);
  int32_t a_lOut[4] = {};
  // Reads entries 22 to 25: the first still maps to itself, the last three hold 7, 8 and 9.
  EXPECT_EQ(SEQ_fn_lGetIndexMap(22, 4, a_lOut), 0);
  EXPECT_EQ(a_lOut[0], 22);
  EXPECT_EQ(a_lOut[3], 9);
  // Ranges that leave the 26 entries are refused.
  EXPECT_EQ(SEQ_fn_lSetIndexMap(24, 3, a_l), -1);
  EXPECT_EQ(SEQ_fn_lGetIndexMap(-1, 2, a_lOut), -1);
  EXPECT_EQ(SEQ_fn_lMapIndex(26), -1);
  // The refused call on entries 24 to 26 would have put 8 here had it written the part that fits;
  // 9 shows that the range is checked before anything is stored.
  EXPECT_EQ(SEQ_fn_lMapIndex(25), 9);
  SEQ_fn_lSetIndexMap(0, 0, nullptr);
}

TEST(SeqServices, TheCellPool) {
  SEQ_fn_vInitCellPool();
  std::set<void *> a_p_vCells;
  for (int32_t i = 0; i < SEQ_C_lNbCells; ++i) {
    void *p_v = SEQ_fn_p_stAllocCell();
    ASSERT_NE(p_v, nullptr);
    a_p_vCells.insert(p_v);
  }
  // The set drops equal pointers, so a full size means that all cells were distinct.
  EXPECT_EQ(a_p_vCells.size(), static_cast<size_t>(SEQ_C_lNbCells));
  EXPECT_EQ(SEQ_fn_p_stAllocCell(), nullptr);
  int32_t lOutside = 0;
  EXPECT_EQ(SEQ_fn_lFreeCell(&lOutside), -1);
  EXPECT_EQ(SEQ_fn_lFreeCell(nullptr), -1);
  void *p_vFirst = *a_p_vCells.begin();
  EXPECT_EQ(SEQ_fn_lFreeCell(p_vFirst), 0);
  // Freed twice: the cell is on the free list once.
  EXPECT_EQ(SEQ_fn_lFreeCell(p_vFirst), 0);
  // Had the second free linked the cell again, the allocation after this one would return it once
  // more instead of null.
  EXPECT_EQ(SEQ_fn_p_stAllocCell(), p_vFirst);
  EXPECT_EQ(SEQ_fn_p_stAllocCell(), nullptr);
  SEQ_fn_vInitCellPool();
}

// Cells taken and given back at random, some given back twice, the last one of the free
// list among them: a cell is never handed out twice and every free one can be taken again.
TEST_F(SeqRecorderTest, CellsGivenBackTwiceAreHandedOutOnce) {
  SEQ_fn_vInitCellPool();
  // The fixed seed makes the same steps come back in each run, so the step number in a failure
  // message can be followed up.
  std::mt19937 xRandom(11);
  // No cell is in both lists: the first holds those in use, the second those given back and not
  // handed out since.
  std::vector<void *> a_p_vTaken, a_p_vGiven;
  for (int32_t lStep = 0; lStep < 20000; ++lStep) {
    const uint32_t ulWhat = xRandom() % 100;
    // Half the draws take a cell, 35 in 100 give one back and 15 repeat a give-back. The empty
    // checks also keep the modulo below from dividing by zero.
    if (ulWhat < 50 || a_p_vTaken.empty()) {
      void *p_v = SEQ_fn_p_stAllocCell();
      if (p_v == nullptr) {
        // Null is accepted only when the test holds the whole pool.
        ASSERT_EQ(a_p_vTaken.size(), static_cast<size_t>(SEQ_C_lNbCells)) << "step " << lStep;
        continue;
      }
      ASSERT_EQ(std::find(a_p_vTaken.begin(), a_p_vTaken.end(), p_v), a_p_vTaken.end()) << "step " << lStep;
      a_p_vTaken.push_back(p_v);
      // Without this a later repeated give-back could free a cell that is in use again.
      std::erase(a_p_vGiven, p_v);
    } else if (ulWhat < 85 || a_p_vGiven.empty()) {
      const size_t ulAt = xRandom() % a_p_vTaken.size();
      ASSERT_EQ(SEQ_fn_lFreeCell(a_p_vTaken[ulAt]), 0);
      a_p_vGiven.push_back(a_p_vTaken[ulAt]);
      a_p_vTaken.erase(a_p_vTaken.begin() + static_cast<ptrdiff_t>(ulAt));
    } else {
      // The cell stays in the list, since it may be given back a third time.
      ASSERT_EQ(SEQ_fn_lFreeCell(a_p_vGiven[xRandom() % a_p_vGiven.size()]), 0);
    }
  }
  std::set<void *> a_p_vRest;
  for (void *p_v = SEQ_fn_p_stAllocCell(); p_v != nullptr; p_v = SEQ_fn_p_stAllocCell())
    ASSERT_TRUE(a_p_vRest.insert(p_v).second);
  // Cells lost from the free list would make this sum too small.
  EXPECT_EQ(a_p_vRest.size() + a_p_vTaken.size(), static_cast<size_t>(SEQ_C_lNbCells));
  SEQ_fn_vInitCellPool();
}

TEST_F(SeqRecorderTest, TheDeclaredRecording) {
  stSeqSequence stSeq = {};
  EXPECT_EQ(SEQ_fn_lDeclareRecording(nullptr, 1, "r"), -1);
  // Driver 7 is not registered.
  EXPECT_EQ(SEQ_fn_lDeclareRecording(&stSeq, 7, "r"), -1);
  fn_vOpenMemory(&stSeq, "r", 4);
  ASSERT_EQ(SEQ_fn_lDeclareRecording(&stSeq, g_lSeqMemoryDriver, "r"), 0);
  EXPECT_STREQ(SEQ_fn_szGetDeclaredName(), "r");
  EXPECT_EQ(SEQ_fn_lStartDeclaredRecording(), 0);
  EXPECT_EQ(SEQ_fn_lGetRecordingState(), 2);
  // Starting the declared recording itself puts the sequence in write mode; the test enters no
  // mode.
  EXPECT_EQ(stSeq.lAccessMode, SEQ_C_lAccessWrite);
  // Comes before the end, which then closes the sequence along with the recording.
  SEQ_fn_lSetDeclaredOpened(1);
  EXPECT_EQ(SEQ_fn_lEndDeclaredRecording(), 0);
  EXPECT_EQ(stSeq.ulMagic, 0u); // closed by the end
  // The first end dropped the declaration, so there is nothing left to end.
  EXPECT_EQ(SEQ_fn_lEndDeclaredRecording(), -1);
  EXPECT_EQ(SEQ_fn_p_stGetDeclaredSequence(), nullptr);
}

TEST_F(SeqRecorderTest, ShuttingDownClosesEveryType) {
  EXPECT_EQ(SEQ_fn_lClose(), 0);
  // One close call for each of the two types that the fixture registers.
  EXPECT_EQ(WRT_g_stSeqTypeCalls.lCloses, 2);
}
