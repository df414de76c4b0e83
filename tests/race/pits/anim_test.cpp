// Animated objects: creation and removal, the advance through the frames (looping,
// stopping, replay), key events, the removal of unseen track anims, the 129th instance,
// and the circuit's anim positions (reading, sorting, nearest point).
#include "pits_fixture.h"
#include "race/competitor.h"
#include "race/race_frame.h"
#include "race/race_pending.h"
#include "core/shell_util.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "tools/writers/circuit_writer.h"

namespace {

// Global because the action is a plain function pointer with no place for a counter; a test sets
// it to 0 before it starts advancing.
int32_t g_lKeyRuns;
// Counts the runs that come with a null context, so a key run with any other context shows up as a
// missing count. Returning p_stNext hands on the rest of the action chain; null ends it.
stEventAction *fn_p_stCountKey(void *, void *p_vContext, stEventAction *p_stNode) {
  // Keys run with an empty context.
  if (!p_vContext) ++g_lKeyRuns;
  return p_stNode->p_stNext;
}

// Loads the sample models before each test. A failed ASSERT in SetUp makes googletest skip the
// test body, so the tests can index g_ax_stAnimModels without checking it again.
class AnimInstanceTest : public AnimTest {
protected:
  void SetUp() override {
    AnimTest::SetUp();
    ASSERT_TRUE(WRT_fn_bWriteAnims(C_szAnimsFile, WRT_fn_stSampleAnims(fn_a_szTeams())));
    fn_vReadTeamMapPosition();
    ASSERT_EQ(g_bAnimsLoaded, 1);
    MEM_fn_vSelectDynamic();
    g_ucReplayState = 0;
    // 65536 / 12 truncates to 5461, and 12 x 5461 = 65532 falls short of a whole frame. With the 1
    // added, 12 x 5462 = 65544, so n calls move n frames; the 8 left over per call stays far below
    // a frame in these short runs.
    g_lDeltaTime = 65536 / 12 + 1; // a little over one frame at 12 frames a second
  }
  void TearDown() override {
    g_ucReplayState = 0;
    AnimTest::TearDown();
  }
};

} // namespace

TEST_F(AnimInstanceTest, CreateFillsTablesAndRemoveClosesTheGap) {
  stAnimModel *p_stM = &g_ax_stAnimModels[2];
  stAnim *a = fn_p_stCreateAnim(p_stM, nullptr, 0, C_ucAnimLooping);
  // A different model from the first, so that the survivor of the removal can be told apart.
  stAnim *b = fn_p_stCreateAnim(&g_ax_stAnimModels[0], nullptr, 0, 0);
  ASSERT_EQ(g_lNbAnims, 2);
  // The caller passed the looping flag alone; creation adds running and visible.
  EXPECT_EQ(a->ucFlags, C_ucAnimLooping | C_ucAnimRunning | C_ucAnimVisible);
  EXPECT_EQ(a->uwLastFrame, p_stM->p_stTransfos->uwNbFrames - 1);
  EXPECT_EQ(a->p_stTransformSet, p_stM->p_stTransfos->p_stTransforms);
  ASSERT_EQ(a->lNbParts, 4);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(a->p_ucPartOrder[i], i);
  EXPECT_EQ(a->p_uwFrameTable[7], 7);
  EXPECT_EQ(b->p_stModel, &g_ax_stAnimModels[0]);
  fn_vRemoveAnim(a);
  ASSERT_EQ(g_lNbAnims, 1);
  // The later record has moved down into slot 0, so it is read through the table. A pointer
  // obtained before a removal, such as b, can no longer be relied on.
  EXPECT_EQ(g_a_stAnims[0].p_stModel, &g_ax_stAnimModels[0]);
}

TEST_F(AnimInstanceTest, AdvanceLoopsStopsAndSkipsOneFrameInReplay) {
  stAnimModel *p_stM = &g_ax_stAnimModels[1]; // 12 frames at 12 a second
  stAnim *p_stLoop = fn_p_stCreateAnim(p_stM, nullptr, 0, C_ucAnimLooping);
  stAnim *p_stOnce = fn_p_stCreateAnim(p_stM, nullptr, 0, 0);
  for (int i = 0; i < 5; ++i) {
    fn_vAdvanceAnim(p_stLoop, 0);
    fn_vAdvanceAnim(p_stOnce, 0);
  }
  EXPECT_EQ(p_stLoop->uwFrame, 5);
  // Frame 5 of a model with 4 objects per frame begins at transform 20.
  EXPECT_EQ(p_stLoop->p_stTransformSet, &p_stM->p_stTransfos->p_stTransforms[5 * 4]);
  for (int i = 0; i < 10; ++i) {
    fn_vAdvanceAnim(p_stLoop, 0);
    fn_vAdvanceAnim(p_stOnce, 0);
  }
  // 15 frames: the looping one went round once, the other stopped on its last frame.
  EXPECT_EQ(p_stLoop->uwFrame, 3);
  EXPECT_TRUE(p_stLoop->ucFlags & C_ucAnimRunning);
  EXPECT_EQ(p_stOnce->uwFrame, 11);
  EXPECT_TRUE(p_stOnce->ucFlags & C_ucAnimFinished);
  EXPECT_FALSE(p_stOnce->ucFlags & C_ucAnimRunning);
  // Paused: no move. Replay: one frame per call whatever the frame time.
  p_stLoop->ucFlags |= C_ucAnimPaused;
  fn_vAdvanceAnim(p_stLoop, 0);
  EXPECT_EQ(p_stLoop->uwFrame, 3);
  p_stLoop->ucFlags &= static_cast<uint8_t>(~C_ucAnimPaused);
  // A full second at 12 frames a second would take this 12-frame loop round to frame 3 again, so
  // reaching frame 4 shows that the frame time was ignored.
  g_lDeltaTime = 65536;
  fn_vAdvanceAnim(p_stLoop, 1);
  EXPECT_EQ(p_stLoop->uwFrame, 4);
  // Restart: frame 0 and the flags added.
  fn_vRestartAnim(p_stOnce, C_ucAnimRunning);
  EXPECT_EQ(p_stOnce->uwFrame, 0);
  // Restarting clears the finished flag by itself; the running flag has to be passed in, since the
  // end of the animation had removed it.
  EXPECT_FALSE(p_stOnce->ucFlags & C_ucAnimFinished);
}

TEST_F(AnimInstanceTest, KeysRunOnceWhenTheirFramePasses) {
  stAnim *p_stAnim = fn_p_stCreateAnim(&g_ax_stAnimModels[1], nullptr, 0, 0);
  stEventAction stNode = {fn_p_stCountKey, nullptr, nullptr};
  // The keys form a linked list in rising frame order, 2 then 6, built from the tail because the
  // first points to the second. Both share one node, so the counter adds up their runs.
  stAnimKey stK2 = {6, &stNode, nullptr};
  stAnimKey stK1 = {2, &stNode, &stK2};
  fn_vSetAnimKeys(p_stAnim, &stK1);
  g_lKeyRuns = 0;
  for (int i = 0; i < 3; ++i) fn_vAdvanceAnim(p_stAnim, 0);
  EXPECT_EQ(g_lKeyRuns, 1);
  // Three calls reached frame 3 and passed the key at 2. These twenty pass the key at 6 and then
  // stay on the last frame, 11, so the count ends at 2 and neither key runs twice.
  for (int i = 0; i < 20; ++i) fn_vAdvanceAnim(p_stAnim, 0);
  EXPECT_EQ(g_lKeyRuns, 2);
}

TEST_F(AnimInstanceTest, UnseenTrackAnimLeavesPitAnimStays) {
  // With no competitors in the race, no car can be near the two distant anims.
  g_lNbCompetitors = 0;
  stAnim *p_stTrack = fn_p_stCreateAnim(&g_ax_stAnimModels[0], nullptr, 0, C_ucAnimLooping);
  p_stTrack->stPlace.stPosition = {5000 * C_rOne, 0, 0};
  stAnim *p_stCrew = fn_p_stCreateAnim(&g_ax_stAnimModels[4], nullptr, 0, C_ucAnimLooping);
  p_stCrew->stPlace.stPosition = {5000 * C_rOne, 0, 0};
  fn_vUpdateAnims();
  ASSERT_EQ(g_lNbAnims, 1);
  // The removal of the track anim shifted the crew's record to slot 0, so p_stCrew is not used
  // here. The pit anim is kept but loses the visible flag it got at creation.
  EXPECT_EQ(g_a_stAnims[0].p_stModel, &g_ax_stAnimModels[4]);
  EXPECT_FALSE(g_a_stAnims[0].ucFlags & C_ucAnimVisible);
}

using AnimInstanceDeathTest = AnimInstanceTest;

TEST_F(AnimInstanceDeathTest, The129thInstanceIsRefused) {
  for (int32_t i = 0; i < C_lNbMaxAnims; ++i) fn_p_stCreateAnim(&g_ax_stAnimModels[0], nullptr, 0, 0);
  EXPECT_EQ(g_lNbAnims, C_lNbMaxAnims);
  // The table is filled in the parent and the refused creation runs in a child process. The
  // pattern must match the program's message letter for letter, including its spelling.
  EXPECT_EXIT(fn_p_stCreateAnim(&g_ax_stAnimModels[0], nullptr, 0, 0), ::testing::ExitedWithCode(1),
              "MEMORY ALLOC.*New anim, too much alreay created");
}

TEST_F(AnimInstanceDeathTest, HelpersStayInsideTheirTables) {
  const stAnimTransfos *p_stT = g_ax_stAnimModels[1].p_stTransfos;
  EXPECT_EQ(fn_p_stSkipAnimFrames(p_stT, p_stT->p_stTransforms, 3), &p_stT->p_stTransforms[12]);
  // A skip past the end is held at the last of the 12 frames: 11 x 4 = transform 44.
  EXPECT_EQ(fn_p_stSkipAnimFrames(p_stT, p_stT->p_stTransforms, 500), &p_stT->p_stTransforms[11 * 4]);
  const stAnimRange stR = fn_stMakeAnimRange(4, 3, 1, 2);
  EXPECT_EQ(stR.lLast, 6);
  void *p_v = fn_p_vAllocAnimRecords(3);
  ASSERT_NE(p_v, nullptr);
  MEM_fn_vFree(p_v);
  // Zero records give null rather than an empty block, so there is nothing to free.
  EXPECT_EQ(fn_p_vAllocAnimRecords(0), nullptr);
}

// ---- the circuit's anim positions ----

namespace {

class AnimPositionTest : public AnimTest {
protected:
  stMemoryBlock m_stRaceBlock{};
  void SetUp() override {
    AnimTest::SetUp();
    MEM_fn_vCreateBlock(&m_stRaceBlock, C_a_ulGameBlockSize[C_ucGameBlockRace]);
  }
  void TearDown() override {
    // The circuit is reset while its memory still exists: fn_vRead loads it with the race block
    // selected, so that block's storage is freed last.
    fn_vResetCircuit();
    AnimTest::TearDown();
    MEM_fn_vFreeBlockStorage(&m_stRaceBlock);
  }
  // Two flat sectors with an ideal line of four points and the given positions.
  stWrtCircuit fn_stCircuit(const std::vector<stWrtAnimPosition> &a_stPositions) {
    stWrtCircuit stC = WRT_fn_stMinimalCircuit("Mini", {WRT_fn_stMakeFlatSector(0, 0, 10 * C_rOne, 0),
                                                        WRT_fn_stMakeFlatSector(10 * C_rOne, 0, 10 * C_rOne, 0)});
    stC.stArcs.bPresent = true;
    stC.stArcs.ulLapStamp = 40;
    // The points lie at x = 0, 5, 10 and 15 on the line y = 5, with stamps 40, 30, 20 and 10.
    // Stamps fall along the track, which is what the sorting test depends on.
    for (int i = 0; i < 4; ++i) {
      std::array<int32_t, 20> a_lW{};
      a_lW[0] = i * 5 * C_rOne;
      a_lW[1] = 5 * C_rOne;
      a_lW[3] = C_rOne;
      a_lW[6] = 40 - 10 * i;
      stC.stArcs.a_aPoints.push_back(a_lW);
    }
    std::array<int32_t, 15> a_lA{};
    a_lA[9] = 4;
    stC.stArcs.a_aArcs.push_back(a_lA);
    stC.stArcs.ulMainArcs = 1;
    stC.bAnimPositions = true;
    stC.a_stAnimPositions = a_stPositions;
    return stC;
  }
  void fn_vRead(const char *szName) {
    // The block must be selected before the read so that the circuit's data lands in the storage
    // TearDown frees.
    MEM_fn_vSelectBlock(C_ucGameBlockRace, &m_stRaceBlock);
    fn_vReadBinaryCircuit(szName, 0);
  }
};

stVector fn_stAt(double x, double y) { return {fn_rFromFloat(x), fn_rFromFloat(y), 0}; }

} // namespace

TEST_F(AnimPositionTest, PositionsReadSortedAndPlaced) {
  ASSERT_TRUE(WRT_fn_bWriteCircuit(
      "Pos.TR6",
      fn_stCircuit({{7, 1, 3, fn_stAt(15, 6), {}}, {8, 0, 0, fn_stAt(1, 6), {}}, {9, 1, 2, fn_stAt(9, 4), {}}})));
  fn_vRead("Pos.TR6");
  ASSERT_EQ(g_lNbAnimPosition, 3);
  // Straight after reading, the entries are still in file order, with points 3, 0 and 2.
  EXPECT_EQ(g_p_stAvailableAnimPositions[0].wValue, 7);
  EXPECT_EQ(g_p_stAvailableAnimPositions[2].ucModel, 1);
  // Sorted by the stamps of their points: point 3 (10), point 2 (20), point 0 (40).
  fn_vReinitAvailableAnimPositions();
  EXPECT_EQ(g_p_stAvailableAnimPositions[0].lTrackPoint, 3);
  EXPECT_EQ(g_p_stAvailableAnimPositions[1].lTrackPoint, 2);
  EXPECT_EQ(g_p_stAvailableAnimPositions[2].lTrackPoint, 0);
  // The nearest point by Manhattan distance, and the sector holding a point.
  const stVector stP = fn_stAt(9, 5);
  // Point 2 at (10, 5) is 1 away and point 1 at (5, 5) is 4 away.
  EXPECT_EQ(fn_p_stNearestIdealPoint(&stP), &p_stAllPoints[2]);
  EXPECT_EQ(fn_lSectorOfPoint(15 * C_rOne, 5 * C_rOne, C_rOne), 1);
  // A place outside both sectors gives sector 0, not an error value, so the result alone does not
  // prove that the point is on the circuit.
  EXPECT_EQ(fn_lSectorOfPoint(-50 * C_rOne, 5 * C_rOne, C_rOne), 0);
}

using AnimPositionDeathTest = AnimPositionTest;

TEST_F(AnimPositionDeathTest, BadModelOrPointNamesTheCircuit) {
  ASSERT_TRUE(WRT_fn_bWriteCircuit("BadModel.TR6", fn_stCircuit({{0, 9, 0, fn_stAt(1, 1), {}}})));
  EXPECT_EXIT(fn_vRead("BadModel.TR6"), ::testing::ExitedWithCode(1), "BINARY ANCMODEL.*BadModel.TR6");
  // The line has four points, 0 to 3, so 4 is the first index out of range.
  ASSERT_TRUE(WRT_fn_bWriteCircuit("BadPoint.TR6", fn_stCircuit({{0, 0, 4, fn_stAt(1, 1), {}}})));
  EXPECT_EXIT(fn_vRead("BadPoint.TR6"), ::testing::ExitedWithCode(1), "BINARY ANCPOINT.*BadPoint.TR6");
}
