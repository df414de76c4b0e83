// Race-event registry, list runs, conditional blocks, conditions, macros and car flags.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/mmg.h"
#include "race/events.h"
#include "race/race_pending.h"
#include "race/timing.h"
#include "race/trackcamera.h"
#include "sim/trigger.h"
#include "sim/car.h"

namespace {

// Builds short lists of event actions by hand, runs them through the event runner and checks which
// nodes ran or which global state changed. A list is a chain of nodes in which an action returns
// the node to run next, so the order of recorded ids shows the path taken through conditions,
// breaks and macros. Two kinds of probe serve as witnesses: a recording action that appends its id
// to a shared recorder, and marker actions that count their runs. Registry, macro table, trigger
// lines and event pools are globals shared by the tests, so a test that points them at its own
// local data clears those pointers before it returns.
struct stRecorder {
  std::vector<int> a_iSeen;
};
stRecorder g_stRecorder;

// A test action that records its id (its parameter) and passes on.
stEventAction *fn_p_stRecordAction(void *p_vParam, void *, stEventAction *p_stNode) {
  // The parameter is read without a null check, so a node with this action must carry the address
  // of an int, as stChain supplies.
  g_stRecorder.a_iSeen.push_back(*static_cast<int *>(p_vParam));
  return p_stNode->p_stNext;
}

// Builds a chain from (action, parameter) pairs.
struct stChain {
  // Both vectors get their full size before the constructor takes addresses of their elements.
  // Growing them later, or copying the chain, would leave links and parameters pointing into other
  // storage.
  std::vector<stEventAction> a_stNodes;
  std::vector<int> a_iIds;
  explicit stChain(const std::vector<std::pair<tdpfnEventAction, int>> &a_xSpec) {
    a_stNodes.resize(a_xSpec.size());
    a_iIds.resize(a_xSpec.size());
    for (size_t i = 0; i < a_xSpec.size(); ++i) {
      a_iIds[i] = a_xSpec[i].second;
      a_stNodes[i].p_fnAction = a_xSpec[i].first;
      // Only recording nodes receive a parameter. A node whose action needs a real one, such as a
      // macro reference, must have p_vParam set after construction.
      a_stNodes[i].p_vParam = a_xSpec[i].first == fn_p_stRecordAction ? &a_iIds[i] : nullptr;
      // The last node gets a null link, which ends the run.
      a_stNodes[i].p_stNext = i + 1 < a_xSpec.size() ? &a_stNodes[i + 1] : nullptr;
    }
  }
  stEventAction *fn_p_stFirst() { return a_stNodes.data(); }
};

class EventsTest : public ::testing::Test {
protected:
  // With one human in the race, the condition cases below expect car index 0 to pass the player
  // condition and car index 5 the competitor condition.
  void SetUp() override {
    fn_vInitEventTypes();
    g_stRecorder.a_iSeen.clear();
    g_ucReplayPlaying = 0;
    g_lNbRaceHumans = 1;
  }
  // The death tests do not use this fixture, so the replay flag must be down again when a test
  // ends.
  void TearDown() override { g_ucReplayPlaying = 0; }
};

// Short name that keeps the (action, id) tables below readable.
const auto R = fn_p_stRecordAction;

} // namespace

TEST_F(EventsTest, SortedRegistryMatchesTheKeywordTable) {
  // Expected rows in registry order, so a row's position is also the type's index: "Camera Vue" is
  // 18 and "Macro" is 26, which the next test relies on.
  struct stRow {
    const char *szName;
    uint16_t uwSize;
  };
  const stRow a_stTable[] = {
      {"...Sinon...", 0},     {"? Concurrent", 0},   {"? Joueur", 0},       {"? Proba Unique", 4},
      {"? Tour", 4},          {"Active Macro", 4},   {"Aff Env OFF", 0},    {"Aff Env ON", 0},
      {"All Macros OFF", 0},  {"All Macros ON", 0},  {"Anim Lance", 56},    {"Anim Pause", 0},
      {"Anim Reinit", 0},     {"Anim Relance", 0},   {"Anim Stop", 0},      {"Camera Fin", 0},
      {"Camera Libre", 0},    {"Camera Plafond", 4}, {"Camera Vue", 8},     {"DEBUT-COND", 0},
      {"Degats Off", 0},      {"Degats On", 0},      {"Desactive Macr", 4}, {"Echange Macros", 8},
      {"FIN-COND", 0},        {"Init Macro", 4},     {"Macro", 8},          {"N-Chrono Inter", 0},
      {"N-Chrono Tour", 0},   {"P-Chrono Inter", 0}, {"P-Chrono Tour", 0},  {"Pit AutoGuidOn", 0},
      {"Pit DecisConc", 0},   {"Pit DecisPlay", 0},  {"Pit Entree", 0},     {"Pit EntreeWW", 0},
      {"Pit Sortie", 0},      {"Remplace Macro", 8}, {"Reset Reverb V", 4}, {"Reverb Voiture", 4},
      {"Son Localis\xE9", 4}, {"Son Source", 4},     {"Son Statique", 4},   {"Tue Sons Local", 4},
      {"Tue Sons Sourc", 0},  {"Tue Sons Stati", 0}, {"Tunnel Entree", 0},  {"Tunnel Sortie", 0},
      {"Wrong-Way OFF", 0},   {"Wrong-Way ON", 0},   {"}}} (Rupture)", 0}};
  // A wrong count stops the test here, before the loop indexes 51 entries.
  ASSERT_EQ(g_wNbEventTypes, 51);
  for (int i = 0; i < 51; ++i) {
    EXPECT_STREQ(Evenements[i].szName, a_stTable[i].szName) << i;
    EXPECT_EQ(Evenements[i].uwParamSize, a_stTable[i].uwSize) << a_stTable[i].szName;
  }
}

TEST_F(EventsTest, LongNamesMatchInTheirStoredFormAndCaseIsIgnored) {
  // Stored names hold at most 14 characters, so the full spelling on the next line is cut to "Tue
  // Sons Local" and finds the same type.
  EXPECT_EQ(fn_wFindEventTypeByName("Tue Sons Local"), 43);
  EXPECT_EQ(fn_wFindEventTypeByName("Tue Sons Localis\xE9s"), 43);
  EXPECT_EQ(fn_wFindEventTypeByName("desactive macro"), 22);
  // A failed search returns the number of types, one past the last valid index, so a caller must
  // compare before indexing.
  EXPECT_EQ(fn_wFindEventTypeByName("No such type"), g_wNbEventTypes);
  // A name differing only in case replaces the type.
  fn_vRegisterEventType("camera vue", 12, fn_p_stActionNothing);
  // The count stays at 51 and the new size and action appear at index 18: the entry is overwritten
  // in place, and the indexes of the other types do not shift.
  EXPECT_EQ(g_wNbEventTypes, 51);
  EXPECT_EQ(Evenements[18].uwParamSize, 12);
  EXPECT_EQ(Evenements[18].p_fnAction, fn_p_stActionNothing);
  EXPECT_EQ(fn_lFindEventTypeIndexByAction(fn_p_stActionMacro), 26);
  // The recording action was never registered, so the lookup by action gives null.
  EXPECT_EQ(fn_p_stFindEventTypeByAction(fn_p_stRecordAction), nullptr);
}

TEST_F(EventsTest, ConditionalBlocksRunTheRightBranch) {
  const auto IP = fn_p_stActionIfPlayer, IC = fn_p_stActionIfCompetitor, B = fn_p_stActionBeginCond,
             E = fn_p_stActionElse, F = fn_p_stActionEndCond, X = fn_p_stActionBreak;
  struct stCase {
    const char *szName;
    int32_t lCompetitor;
    std::vector<std::pair<tdpfnEventAction, int>> a_xList;
    std::vector<int> a_iExpected;
  };
  // In the nested lists a skipped branch must pass over the whole inner block. For car 5 the
  // player test fails, the inner else does not count, and the outer else runs 4, then 5. For car 0
  // the player test holds, the competitor test fails, so the inner else runs 2, the outer else
  // branch is skipped and 5 follows.
  const std::vector<stCase> a_stCases = {
      {"true with else", 0, {{IP, 0}, {B, 0}, {R, 1}, {E, 0}, {R, 2}, {F, 0}, {R, 3}}, {1, 3}},
      {"false with else", 5, {{IP, 0}, {B, 0}, {R, 1}, {E, 0}, {R, 2}, {F, 0}, {R, 3}}, {2, 3}},
      {"false without else", 5, {{IP, 0}, {B, 0}, {R, 1}, {F, 0}, {R, 3}}, {3}},
      {"false skips a nested else",
       5,
       {{IP, 0}, {B, 0}, {IC, 0}, {B, 0}, {R, 1}, {E, 0}, {R, 2}, {F, 0}, {E, 0}, {R, 4}, {F, 0}, {R, 5}},
       {4, 5}},
      {"true runs the nested block",
       0,
       {{IP, 0}, {B, 0}, {IC, 0}, {B, 0}, {R, 1}, {E, 0}, {R, 2}, {F, 0}, {E, 0}, {R, 4}, {F, 0}, {R, 5}},
       {2, 5}},
      {"break ends the run", 0, {{R, 1}, {X, 0}, {R, 2}}, {1}},
      {"competitor condition", 5, {{IC, 0}, {B, 0}, {R, 1}, {F, 0}, {R, 2}}, {1, 2}},
  };
  for (const stCase &stC : a_stCases) {
    // The recorder accumulates across runs, so it is emptied before every case.
    g_stRecorder.a_iSeen.clear();
    stChain stList(stC.a_xList);
    stCar stTheCar{};
    stTheCar.lCarIndex = stC.lCompetitor;
    stTriggerContext stContext{};
    stContext.p_stCar = &stTheCar;
    fn_vRunEventList(stList.fn_p_stFirst(), &stContext);
    EXPECT_EQ(g_stRecorder.a_iSeen, stC.a_iExpected) << stC.szName;
  }
}

namespace {
// Two actions that only count their runs, to see which nodes of a list ran.
int32_t g_a_lMarkerCalls[2];
// Tolerates a null node by ending the run, unlike the recording action.
stEventAction *fn_p_stMarkerA(void *, void *, stEventAction *p_stNode) {
  ++g_a_lMarkerCalls[0];
  return p_stNode ? p_stNode->p_stNext : nullptr;
}
// B also puts car 0 back on entry 0 of camera set 0, so that a "Camera Vue" after it
// shows by switching the car again.
stEventAction *fn_p_stMarkerB(void *, void *, stEventAction *p_stNode) {
  ++g_a_lMarkerCalls[1];
  g_a_lCarCameraEntry[0][0] = 0;
  return p_stNode ? p_stNode->p_stNext : nullptr;
}
} // namespace

TEST_F(EventsTest, ChanceAndLapConditions) {
  // Chance: the draw modulo 100 must not exceed the percentage.
  struct stCase {
    // Draws lie between 0 and 99, so 100 passes on any draw and -1 on none; 0 would pass only on a
    // draw of exactly 0.
    int32_t lPercent;
    uint32_t ulSeed;
  };
  for (const stCase stC : {stCase{100, 7}, stCase{-1, 7}, stCase{0, 1}, stCase{0, 12345}, stCase{50, 99}}) {
    uint32_t ulSeed = stC.ulSeed * 214013u + 2531011u;
    // Repeats one step of the generator to predict the first draw. Seed 1 gives 2745024, whose
    // bits from 16 up are 41, so the draw is 41 and a chance of 0 fails; seed 99 gives 361, so the
    // draw is 61 and a chance of 50 fails.
    const int32_t lDraw = static_cast<int32_t>((ulSeed >> 16) & 0x7FFF) % 100;
    // Seeding comes right before the run, so the condition takes the first number of the sequence,
    // the one predicted above.
    fn_vSeedEventRandom(stC.ulSeed);
    int32_t lParam = stC.lPercent;
    stEventAction a_stNodes[4] = {{fn_p_stActionIfChance, &lParam, &a_stNodes[1]},
                                  {fn_p_stActionBeginCond, nullptr, &a_stNodes[2]},
                                  {fn_p_stMarkerA, nullptr, &a_stNodes[3]},
                                  {fn_p_stActionEndCond, nullptr, nullptr}};
    std::memset(g_a_lMarkerCalls, 0, sizeof g_a_lMarkerCalls);
    fn_vRunEventList(a_stNodes, nullptr);
    EXPECT_EQ(g_a_lMarkerCalls[0], lDraw <= stC.lPercent ? 1 : 0) << stC.lPercent;
  }
  // Lap mask 1: laps 0, 32, 64 only.
  for (const int iLap : {0, 1, 31, 32, 64, 65}) {
    int32_t lMask = 1;
    stCar stTheCar{};
    // Record 0 is the one to set because the zeroed car has index 0.
    g_a_stTimingRecord[0].ucLapCounter = static_cast<uint8_t>(iLap);
    stTriggerContext stContext{};
    stContext.p_stCar = &stTheCar;
    // There is no closing node: when the condition fails, the skip reaches the end of the list and
    // the marker stays uncounted.
    stEventAction a_stNodes[3] = {{fn_p_stActionIfLap, &lMask, &a_stNodes[1]},
                                  {fn_p_stActionBeginCond, nullptr, &a_stNodes[2]},
                                  {fn_p_stMarkerB, nullptr, nullptr}};
    std::memset(g_a_lMarkerCalls, 0, sizeof g_a_lMarkerCalls);
    fn_vRunEventList(a_stNodes, &stContext);
    // The lap modulo 32 selects the mask bit, so lap 32 uses bit 0 again and passes, while lap 31
    // looks at bit 31 and fails.
    EXPECT_EQ(g_a_lMarkerCalls[1], iLap % 32 == 0 ? 1 : 0) << iLap;
  }
}

TEST_F(EventsTest, MacrosActivateReplaceSwapAndRun) {
  stChain stListA({{R, 10}}), stListB({{R, 20}});
  // The circuit's macros are the records of the "Macro" type.
  std::vector<uint8_t> a_ucBlock(2 * sizeof(stMacro));
  // The parameter block of a type is raw bytes; here it is viewed as an array of two macro
  // records.
  stMacro *a_stMacros = reinterpret_cast<stMacro *>(a_ucBlock.data());
  // Each macro starts with its current list equal to its own list, A for macro 0 and B for macro
  // 1.
  a_stMacros[0] = {stListA.fn_p_stFirst(), stListA.fn_p_stFirst()};
  a_stMacros[1] = {stListB.fn_p_stFirst(), stListB.fn_p_stFirst()};
  g_p_stMacroEventType = fn_p_stFindEventTypeByAction(fn_p_stActionMacro);
  g_p_stMacroEventType->p_ucParams = a_ucBlock.data();
  g_p_stMacroEventType->lNbParams = 2;
  g_wNbMacros = 2;
  stMacroRef stRefA{&a_stMacros[0]};
  stMacroPair stPair{&a_stMacros[0], &a_stMacros[1]};

  // Wraps one action in a single-node list and runs it without a context, since the macro actions
  // need no car.
  const auto fn_vCall = [](tdpfnEventAction p_fn, void *p_vParam) {
    stEventAction stNode{p_fn, p_vParam, nullptr};
    fn_vRunEventList(&stNode, nullptr);
  };
  // "Active Macro" leaves an active macro unchanged.
  a_stMacros[0].p_stCurrent = stListB.fn_p_stFirst();
  fn_vCall(fn_p_stActionActivateMacro, &stRefA);
  EXPECT_EQ(a_stMacros[0].p_stCurrent, stListB.fn_p_stFirst());
  fn_vCall(fn_p_stActionInitMacro, &stRefA);
  EXPECT_EQ(a_stMacros[0].p_stCurrent, stListA.fn_p_stFirst());
  fn_vCall(fn_p_stActionDeactivateMacro, &stRefA);
  EXPECT_EQ(a_stMacros[0].p_stCurrent, nullptr);
  fn_vCall(fn_p_stActionActivateMacro, &stRefA);
  EXPECT_EQ(a_stMacros[0].p_stCurrent, stListA.fn_p_stFirst());
  fn_vCall(fn_p_stActionSwapMacros, &stPair);
  EXPECT_EQ(a_stMacros[0].p_stCurrent, stListB.fn_p_stFirst());
  EXPECT_EQ(a_stMacros[1].p_stCurrent, stListA.fn_p_stFirst());
  // The second macro of the pair takes the current list of the first. After the swap macro 0 holds
  // B and macro 1 holds A, so macro 1 ends with B.
  fn_vCall(fn_p_stActionReplaceMacro, &stPair);
  EXPECT_EQ(a_stMacros[1].p_stCurrent, stListB.fn_p_stFirst());
  fn_vCall(fn_p_stActionAllMacrosOff, nullptr);
  EXPECT_EQ(a_stMacros[0].p_stCurrent, nullptr);
  EXPECT_EQ(a_stMacros[1].p_stCurrent, nullptr);
  fn_vCall(fn_p_stActionAllMacrosOn, nullptr);
  // Macro 0 held B before everything was switched off, yet it comes back with A: switching on
  // restores a macro's own list, not the last one it ran.
  EXPECT_EQ(a_stMacros[0].p_stCurrent, stListA.fn_p_stFirst());
  EXPECT_EQ(a_stMacros[1].p_stCurrent, stListB.fn_p_stFirst());

  // "Macro" runs the current list and passes on.
  stChain stOuter({{fn_p_stActionMacro, 0}, {R, 3}});
  // stChain left this parameter null, because the action is not the recording one.
  stOuter.a_stNodes[0].p_vParam = &a_stMacros[1];
  fn_vRunEventList(stOuter.fn_p_stFirst(), nullptr);
  EXPECT_EQ(g_stRecorder.a_iSeen, (std::vector<int>{20, 3}));
  // A macro whose list runs itself stops at the nesting bound.
  stEventAction stSelf{fn_p_stActionMacro, &a_stMacros[0], nullptr};
  // The node runs macro 0, whose current list is that same node. The check is simply that the run
  // below returns.
  a_stMacros[0].p_stCurrent = &stSelf;
  fn_vRunEventList(&stSelf, nullptr);
  // The type still points into the local block, which is freed when the test ends, so pointer and
  // counts are cleared.
  g_p_stMacroEventType->p_ucParams = nullptr;
  g_p_stMacroEventType->lNbParams = 0;
  g_wNbMacros = 0;
}

TEST_F(EventsTest, ReplayRunsOnlyTheFirstCameraView) {
  // "Camera Vue" on line 0 puts car 0 on entry 1 of camera set 0.
  stTriggerLine stLine{};
  g_p_stTriggerLines = &stLine;
  g_lNbTriggerLines = 1;
  // The camera set is global, so it is kept here and put back at the end.
  const stCameraSet stSavedSet = g_a_stCameraSets[0];
  g_a_stCameraSets[0] = stCameraSet{};
  g_a_stCameraSets[0].wNbEntries = 2;
  g_a_stCameraSets[0].a_wFirstSide[0] = 1;
  g_a_stCameraSets[0].a_cDirection[0] = 1;
  g_a_stCompetitor[0].p_stCar = &g_ax_stCars[0];
  stTriggerContext stContext{};
  stContext.p_stLine = &stLine;
  stContext.cSide = 1;
  stContext.p_stCar = &g_ax_stCars[0];
  // Starting from entry 0 makes the switch to entry 1 visible.
  g_a_lCarCameraEntry[0][0] = 0;
  // One marker stands before the first camera action and one after it, so the counts show that
  // both sides are skipped in a replay.
  stEventAction a_stNodes[4] = {{fn_p_stMarkerA, nullptr, &a_stNodes[1]},
                                {fn_p_stActionCameraVue, nullptr, &a_stNodes[2]},
                                {fn_p_stMarkerB, nullptr, &a_stNodes[3]},
                                {fn_p_stActionCameraVue, nullptr, nullptr}};
  std::memset(g_a_lMarkerCalls, 0, sizeof g_a_lMarkerCalls);
  g_ucReplayPlaying = 1;
  fn_vRunEventList(a_stNodes, &stContext);
  EXPECT_EQ(g_a_lCarCameraEntry[0][0], 1);
  EXPECT_EQ(g_a_lMarkerCalls[0], 0);
  EXPECT_EQ(g_a_lMarkerCalls[1], 0);
  // A list without a camera action runs nothing.
  stEventAction stNoCamera{fn_p_stMarkerB, nullptr, nullptr};
  g_a_lCarCameraEntry[0][0] = 0;
  fn_vRunEventList(&stNoCamera, &stContext);
  g_ucReplayPlaying = 0;
  EXPECT_EQ(g_a_lMarkerCalls[1], 0);
  // Live, every node runs: the second camera action switches the car again after B.
  fn_vRunEventList(a_stNodes, &stContext);
  // The entry goes from 0 to 1 at the first camera action, back to 0 in marker B and to 1 again at
  // the second, so a final 1 proves that the second one ran.
  EXPECT_EQ(g_a_lCarCameraEntry[0][0], 1);
  EXPECT_EQ(g_a_lMarkerCalls[0], 1);
  EXPECT_EQ(g_a_lMarkerCalls[1], 1);
  g_a_stCameraSets[0] = stSavedSet;
  g_a_stCompetitor[0].p_stCar = nullptr;
  g_p_stTriggerLines = nullptr;
  g_lNbTriggerLines = 0;
}

TEST_F(EventsTest, CarFlagsReverbAndSounds) {
  fn_vResetCarEventStates();
  for (const stCarEventState &stS : g_a_stCarEventState) {
    EXPECT_EQ(stS.rCeiling, C_rNoCeiling);
    // The mask 0x0E limits the comparison to bits 1 to 3; nothing is asserted about the others.
    EXPECT_EQ(stS.ucFlags & 0x0E, C_ucCarEnvDisplay | C_ucCarDamage);
    EXPECT_EQ(stS.lReverb, 0);
  }
  stCar stTheCar{};
  // Car 3 is changed and car 2 is checked afterwards, to show that the actions touch only the
  // context's car.
  stTheCar.lCarIndex = 3;
  stTriggerContext stContext{};
  stContext.p_stCar = &stTheCar;
  stContext.ulSourceId = C_ulTriggerSourceTag | 7;
  int32_t lReverb = 42;
  stEventAction a_stNodes[5] = {{fn_p_stActionTunnelIn, nullptr, &a_stNodes[1]},
                                {fn_p_stActionDamageOff, nullptr, &a_stNodes[2]},
                                {fn_p_stActionEnvOff, nullptr, &a_stNodes[3]},
                                {fn_p_stActionCarReverb, &lReverb, &a_stNodes[4]},
                                {fn_p_stActionKillSourceSounds, nullptr, nullptr}};
  g_lSndObjectStops = 0;
  fn_vRunEventList(a_stNodes, &stContext);
  // Display and damage are cleared and the tunnel flag is set, so it alone remains under the mask.
  EXPECT_EQ(g_a_stCarEventState[3].ucFlags & 0x0E, C_ucCarInTunnel);
  EXPECT_EQ(g_a_stCarEventState[3].lReverb, 42);
  EXPECT_EQ(g_a_stCarEventState[2].ucFlags & 0x0E, C_ucCarEnvDisplay | C_ucCarDamage);
  // The stop must carry the context's source id, tag and number 7 together.
  EXPECT_EQ(g_lSndObjectStops, 1);
  EXPECT_EQ(g_ulSndLastStoppedObject, C_ulTriggerSourceTag | 7);
  // A localised source out of range stops nothing.
  int32_t lSource = 3;
  stEventAction stKill{fn_p_stActionKillLocalSounds, &lSource, nullptr};
  fn_vClearLocalSoundSources();
  fn_vRunEventList(&stKill, &stContext);
  // The counter still shows the single stop from the first list.
  EXPECT_EQ(g_lSndObjectStops, 1);
}

TEST_F(EventsTest, TimedListsRunInOrderAndRewind) {
  stChain stA({{R, 1}}), stB({{R, 2}});
  // The entries are in ascending time, at 1 and 3 units of C_rOne.
  stTimedEvent a_stEntries[2] = {{1 * C_rOne, stA.fn_p_stFirst()}, {3 * C_rOne, stB.fn_p_stFirst()}};
  stTimedEventList stList{a_stEntries, 2, a_stEntries, 0};
  // Time 0.5 lies before the first entry, so nothing may run.
  fn_p_stRunTimedEvents(&stList, C_rOne / 2);
  EXPECT_TRUE(g_stRecorder.a_iSeen.empty());
  fn_p_stRunTimedEvents(&stList, 2 * C_rOne);
  // The second call at the same time must not run list A again: the list remembers how far it has
  // got.
  fn_p_stRunTimedEvents(&stList, 2 * C_rOne);
  EXPECT_EQ(g_stRecorder.a_iSeen, (std::vector<int>{1}));
  // Time 5 is past the last entry, so list B runs and null is returned, as no entry is left to
  // wait for.
  EXPECT_EQ(fn_p_stRunTimedEvents(&stList, 5 * C_rOne), nullptr);
  EXPECT_EQ(g_stRecorder.a_iSeen, (std::vector<int>{1, 2}));
  // This list already stands at its second entry, while the time asked for, 0.5, is before the
  // first one at 1; the position must move back to entry 0.
  stTimedEventList stRewind{a_stEntries, 2, &a_stEntries[1], 1};
  EXPECT_EQ(fn_p_stRunTimedEvents(&stRewind, C_rOne / 2), &a_stEntries[0]);
}

TEST(EventsDeathTest, EleventhNamedVariableIsFatal) {
  // The block runs in a child process, so its exit does not end the test program. If all the calls
  // returned, the child would not exit with code 1 and the test would fail.
  EXPECT_EXIT(
      {
        fn_vInitNamedVariables();
        for (int i = 0; i < 9; ++i) fn_p_stAddNamedVariable("v");
      },
      ::testing::ExitedWithCode(1), "NB_MAX_VARI");
}

namespace {
// Puts a text into a temporary file and rewinds it, so the reader starts at the first byte. The
// caller closes the file, which also deletes it.
FILE *fn_p_xText(const char *szText) {
  FILE *p_xFile = std::tmpfile();
  std::fputs(szText, p_xFile);
  std::rewind(p_xFile);
  return p_xFile;
}
} // namespace

TEST_F(EventsTest, TextFormOfAPool) {
  int32_t a_lReverb[2] = {11, 22};
  stEventType *p_stReverb = &Evenements[fn_wFindEventTypeByName("Reverb Voiture")];
  // The parameters must be in place before the pool is read, because the reader turns a node's
  // parameter number into an address within this block.
  p_stReverb->p_ucParams = reinterpret_cast<uint8_t *>(a_lReverb);
  p_stReverb->lNbParams = 2;
  // After the names come the nodes: own number, type as a position in this file's name list,
  // parameter number, next node. Node 2 therefore has type 2, "Reverb Voiture", parameter 1, which
  // is 22, and goes on to node 1; a next of -1 ends the list.
  FILE *p_xFile = fn_p_xText("; a phase list\n3\nDEBUT-COND\nfin-cond\nReverb Voiture\n3\n(  0)  0  0  2\n"
                             "(  1)  1  0  -1\n(  2)  2  1  1\n");
  EXPECT_EQ(fn_lReadEventPoolText("test", p_xFile, C_lPoolPhases), 3);
  std::fclose(p_xFile);
  const stEventPool &stPool = g_a_stEventPools[C_lPoolPhases];
  ASSERT_EQ(stPool.uwCount, 3);
  EXPECT_EQ(stPool.p_stNodes[0].p_fnAction, fn_p_stActionBeginCond);
  // "DEBUT-COND" has parameter size 0, so its parameter number 0 yields null, not an address.
  EXPECT_EQ(stPool.p_stNodes[0].p_vParam, nullptr);
  EXPECT_EQ(stPool.p_stNodes[0].p_stNext, &stPool.p_stNodes[2]);
  EXPECT_EQ(stPool.p_stNodes[2].p_fnAction, fn_p_stActionCarReverb);
  EXPECT_EQ(stPool.p_stNodes[2].p_vParam, &a_lReverb[1]);
  EXPECT_EQ(stPool.p_stNodes[1].p_stNext, nullptr);
  stCar stTheCar{};
  stTheCar.lCarIndex = 1;
  stTriggerContext stContext{};
  stContext.p_stCar = &stTheCar;
  // The run follows the links 0, 2, 1 and not the storage order; the reverb node sets car 1 to 22.
  fn_vRunEventList(stPool.p_stNodes, &stContext);
  EXPECT_EQ(g_a_stCarEventState[1].lReverb, 22);
  // stPool refers to the global pool, so the nodes are freed through it before the pools are
  // cleared.
  MEM_fn_vFree(stPool.p_stNodes);
  fn_vClearEventPools();
  // The type must not keep pointing at the local array after the test.
  p_stReverb->p_ucParams = nullptr;
  p_stReverb->lNbParams = 0;
}

TEST(EventsDeathTest, TextFormErrors) {
  struct stCase {
    const char *szText;
    const char *szExpected;
  };
  // In the first text "DEBUT-COND" follows "Macro" although it sorts before it; in the second the
  // name sorts after every registered one. The third announces 101 nodes and gives none, and the
  // fourth links its only node, 0, to a node 5.
  for (const stCase &stC :
       {stCase{"2\nMacro\nDEBUT-COND\n0\n", "UNK_DEV"}, stCase{"1\n~ After Every Name\n0\n", "MISS_EV"},
        stCase{"0\n101\n", "FILEIO READ"}, stCase{"1\nMacro\n1\n(  0)  0  0  5\n", "FILEIO READ"}}) {
    // The registry is set up inside the block because these cases run without the fixture.
    EXPECT_EXIT(
        {
          fn_vInitEventTypes();
          FILE *p_xFile = fn_p_xText(stC.szText);
          fn_lReadEventPoolText("pool.txt", p_xFile, C_lPoolPhases);
        },
        ::testing::ExitedWithCode(1), stC.szExpected);
  }
}
