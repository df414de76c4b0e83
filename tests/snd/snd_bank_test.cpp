// Sound banks through the writer and the reader, voices with switches and splits,
// sequences and themes, observed through a recording driver; malformed banks.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "core/erm.h"
#include "platform/plat_window.h"
#include "snd/src/snd_bank.h"
#include "tests/snd/snd_recording_driver.h"
#include "tests/snd/snd_test_folder.h"
#include "tools/writers/sound_bank_writer.h"

namespace {
constexpr int32_t C_lBank = 2; // the bank's place in the list
// Converts a real to the engine's 16.16 fixed point: R(1.25) is 81920. The cast drops the rest, so
// R(0.1) is 6553, and expected values go through R as well to be cut the same way.
constexpr int32_t R(double d) { return static_cast<int32_t>(d * 65536.0); }
// The event getter and the resource getter take the same handles: H(0) is event 0 to one and
// sample A to the other.
constexpr int32_t H(int32_t lIndex) { return WRT_fn_lSoundHandle(C_lBank, lIndex); }

// Resources by index: 0..2 samples A, B, C (ids 100..102), 3 switch, 4 split, 5 sequence,
// 6 looping sequence, 7 and 8 themes, 9 switch without default.
stWrtSoundBank fn_stSampleBank() {
  // The order of the calls below fixes the indices that H() and the tests use, so a new resource
  // belongs at the end.
  stWrtSoundBank st;
  for (int32_t l = 0; l < 3; ++l) {
    stWrtSample stS;
    // The first and last words tell the samples apart: C, with l = 2, starts with 3000 and ends
    // with -3000.
    stS.a_wPcm = {static_cast<int16_t>(1000 * (l + 1)), -5, 7, static_cast<int16_t>(-1000 * (l + 1))};
    stS.bLoop = l == 0;
    WRT_fn_lAddSample(st, 100 + l, stS);
  }
  // The 0 before the case list gives this switch a default: a value without a case, such as 7,
  // plays A. Resource 9 has -1 there and plays nothing for it.
  WRT_fn_lAddSwitch(st, 200, 5, 0, {{H(0), 0}, {H(1), 1}, {H(2), 2}});
  // Each range gives its pitch corners (fade-in start and end, fade-out start and end), a pitch
  // scale and a volume. The two overlap from 1.75 to 2.0, where A fades out while B fades in.
  WRT_fn_lAddSplit(
      st, 300, false,
      {{H(0), R(1.0), R(1.25), R(1.75), R(2.0), R(1.0), 100}, {H(1), R(1.75), R(2.0), R(2.5), R(3.0), R(0.5), 120}});
  WRT_fn_lAddSequence(st, 400, {H(0), H(1), H(2)}, false, 0, 0, 0);
  // Loops from element 1 to element 2, two more times after the first pass: A B C, B C, B C.
  WRT_fn_lAddSequence(st, 401, {H(0), H(1), H(2)}, true, 1, 2, 2);
  // The 0 sends the theme back to part 0 after part B; theme 501 has -1 there and ends after its
  // only part. Part A can change to resource 8 by way of sample C, part B has no transition.
  WRT_fn_lAddTheme(st, 500, 0, -1, {{H(0), {{H(8), H(2)}}}, {H(1), {}}});
  WRT_fn_lAddTheme(st, 501, -1, -1, {{H(2), {}}});
  WRT_fn_lAddSwitch(st, 201, 5, -1, {{H(0), 0}});
  // Ids run one ahead of the indices: event 0 has id 1. The stop event names event 0, not sample
  // A, and the last event names no resource.
  st.a_stEvents = {WRT_fn_stPlayEvent(1, H(3)), WRT_fn_stStopEvent(2, H(0)), WRT_fn_stPlayEvent(3, H(0), R(0.1), true),
                   WRT_fn_stPlayEvent(4, H(4)), WRT_fn_stPlayEvent(5, H(5)), WRT_fn_stPlayEvent(6, -1)};
  return st;
}

// Runs the engine's own bank and play code on a driver that only records its calls, so a test can
// read what was played, set and stopped from g_stRec. Engine state is global, which is why each
// test sets it up and takes it down again.
class SndBankTest : public SndFolderTest {
protected:
  void SetUp() override {
    SndFolderTest::SetUp();
    // The module id outlives a single test, so the error module is registered only when no earlier
    // test in the process has done it.
    if (g_ucSndModuleId == ERM_C_ucNotRegistered) SND_fn_vInitErrorSnd();
    TST_fn_vBindRecordingDriver();
    stSndInitRecord stInit{};
    SND_fn_iInitPlay(&stInit);
    SND_fn_vResetDataDirectories();
    SND_fn_vAddDataDirectory((m_szFolder + "/").c_str());
    // Some tests expect no error without clearing it themselves, so an error left by an earlier
    // test must not reach them.
    g_uwSndLastError = 0;
    g_p_fnSndSwitchValue = [](int32_t, int32_t, int32_t) { return g_lSwitchValue; };
  }
  void TearDown() override {
    // The banks and the play module go while the recording driver is still bound; the bindings are
    // reset after them.
    SND_fn_vFreeBankList();
    SND_fn_vDesInitPlay();
    SND_fn_vResetDataDirectories();
    SND_fn_vResetDriverBindings();
    SndFolderTest::TearDown();
  }
  // Writes the list (two other banks before it) and the bank, loads it.
  void fn_vLoad(const std::vector<uint8_t> &a_ucBank) {
    // No file is written for a.bnk or b.bnk. They only push main.bnk to place 2, so that a
    // handle's bank number is not zero, and they are not requested.
    ASSERT_TRUE(WRT_fn_bWriteBankList(m_szFolder + "/z9.sbl", {"a.bnk", "b.bnk", "main.bnk"}));
    ASSERT_TRUE(PLT_fn_bWriteFileAtomic((m_szFolder + "/main.bnk").c_str(), a_ucBank.data(), a_ucBank.size()));
    SND_fn_vLoadBankList("z9.sbl");
    ASSERT_EQ(SND_fn_lGetNumberOfBanks(), 3);
    // Marking and requesting only note what is wanted; the commit does the loading and unloading.
    // A bank that is marked and not requested again is dropped there.
    SND_fn_vMarkAllBanksToUnload();
    SND_fn_vRequestBank(C_lBank);
    SND_fn_vCommitBanks();
  }
  // Gives null when the bank is not loaded, so a test must load it before following the pointer.
  stSoundResource *fn_p_stRes(int32_t lIndex) { return SND_fn_p_stGetResource(H(lIndex)); }
  // The caller owns the result and gives it back with SND_fn_vFreeParam. Tests change the pitch in
  // place and pass the same record again.
  stSoundParam *fn_p_stParam(tdrReal rPitch, uint8_t ucVolume = 127) {
    stSoundParam *p_st = SND_fn_p_stNewParam(0);
    p_st->rPitch = rPitch;
    p_st->ucVolume = ucVolume;
    p_st->ulFlags = C_ulSndParamDirect;
    return p_st;
  }
  // Static because the switch callback is a plain function pointer, whose lambda cannot capture
  // the fixture. The value stays from test to test, so set it before resolving a switch.
  static inline int32_t g_lSwitchValue = 0;
};

TEST_F(SndBankTest, ABankRoundTripsThroughTheWriterAndTheReader) {
  fn_vLoad(WRT_fn_a_ucBuildSoundBank(fn_stSampleBank()));
  ASSERT_EQ(g_p_stBankList[C_lBank].ulState, C_ulBankLoaded);
  EXPECT_EQ(g_p_stBankList[0].ulState, C_ulBankUnloaded);
  // Events with their links; the handle 2 x 65536 + 5 is event 5 of bank 2.
  stSoundEvent *p_stE = SND_fn_p_stGetEvent(H(0));
  ASSERT_NE(p_stE, nullptr);
  EXPECT_EQ(p_stE->eType, EVT_SON_PLAY);
  EXPECT_EQ(p_stE->p_stResource, fn_p_stRes(3));
  // The link of a stop event resolves to the event record itself, so both lookups must give the
  // same pointer.
  EXPECT_EQ(SND_fn_p_stGetEvent(H(1))->p_stEvent, p_stE);
  EXPECT_EQ(SND_fn_p_stGetEvent(H(2))->a_lWords[1], R(0.1));
  EXPECT_EQ(SND_fn_p_stGetEvent(H(2))->a_lWords[5], 1);
  // Index 5 carries id 6, and its resource handle of -1 has become a null pointer.
  EXPECT_EQ(SND_fn_p_stGetEvent(131077)->lId, 6);
  EXPECT_EQ(SND_fn_p_stGetEvent(131077)->p_stResource, nullptr);
  EXPECT_EQ(SND_fn_p_stGetEvent(-1), nullptr);
  // Samples: the driver got the data inside the bank.
  const stSndSampleMem &stA = fn_p_stRes(0)->uRes.stSample;
  EXPECT_EQ(fn_p_stRes(0)->lId, 100);
  EXPECT_EQ(stA.ulRate, 22050u);
  EXPECT_EQ(stA.uwBits, 16);
  EXPECT_TRUE(stA.bLoop);
  ASSERT_NE(stA.p_vData, nullptr);
  int16_t a_w[4];
  std::memcpy(a_w, fn_p_stRes(2)->uRes.stSample.p_vData, sizeof a_w);
  EXPECT_EQ(a_w[0], 3000);
  EXPECT_EQ(a_w[3], -3000);
  // Composite types in their native form.
  const stSndSwitchMem &stSw = fn_p_stRes(3)->uRes.stSwitch;
  ASSERT_EQ(stSw.lNbCases, 3);
  EXPECT_EQ(stSw.lKind, 5);
  EXPECT_EQ(stSw.p_stCases[2].p_stResource, fn_p_stRes(2));
  EXPECT_EQ(stSw.p_stCases[2].lValue, 2);
  const stSndSplitMem &stSp = fn_p_stRes(4)->uRes.stSplit;
  ASSERT_EQ(stSp.lNbRanges, 2);
  EXPECT_EQ(stSp.p_stRanges[0].rSlopeIn, 400); // 100 over a fade of 0.25
  // The fade out from 1.75 to 2.0 is also 0.25 wide, so the slope has the same size and falls.
  EXPECT_EQ(stSp.p_stRanges[0].rSlopeOut, -400);
  const stSndSequenceMem &stSeq = fn_p_stRes(6)->uRes.stSequence;
  EXPECT_EQ(stSeq.lNbElements, 3);
  EXPECT_EQ(stSeq.lLoopStart, 1);
  EXPECT_EQ(stSeq.lNbLoops, 2);
  EXPECT_EQ(stSeq.p_stElements[1].p_stResource, fn_p_stRes(1));
  const stSndThemeMem &stTh = fn_p_stRes(7)->uRes.stTheme;
  ASSERT_EQ(stTh.lNbParts, 2);
  EXPECT_EQ(stTh.p_stFirst, nullptr);
  // A transition's two handles are the theme to change to and the sample that bridges to it, in
  // that order.
  ASSERT_EQ(stTh.p_stParts[0].lNbTransitions, 1);
  EXPECT_EQ(stTh.p_stParts[0].p_stTransitions[0].p_stTheme, fn_p_stRes(8));
  EXPECT_EQ(stTh.p_stParts[0].p_stTransitions[0].p_stResource, fn_p_stRes(2));
  // Marking all and requesting it again keeps it loaded; marking alone unloads it.
  SND_fn_vMarkAllBanksToUnload();
  SND_fn_vRequestBank(C_lBank);
  SND_fn_vCommitBanks();
  EXPECT_EQ(g_p_stBankList[C_lBank].ulState, C_ulBankLoaded);
  EXPECT_EQ(fn_p_stRes(0)->uRes.stSample.p_vData, stA.p_vData);
  SND_fn_vMarkAllBanksToUnload();
  SND_fn_vCommitBanks();
  EXPECT_EQ(g_p_stBankList[C_lBank].ulState, C_ulBankUnloaded);
  EXPECT_EQ(g_p_stBankList[C_lBank].p_stBank, nullptr);
}

TEST_F(SndBankTest, ABankListCountsWholeEntries) {
  // An entry takes 28 bytes, so 57 bytes are two entries and one byte over, which must not count
  // as a third bank. The zeros end the names.
  std::vector<uint8_t> a_uc(57, 0);
  std::memcpy(a_uc.data(), "one.bnk", 7);
  std::memcpy(a_uc.data() + 28, "two.bnk", 7);
  ASSERT_TRUE(PLT_fn_bWriteFileAtomic((m_szFolder + "/z9.sbl").c_str(), a_uc.data(), a_uc.size()));
  SND_fn_vLoadBankList("z9.sbl");
  EXPECT_EQ(SND_fn_lGetNumberOfBanks(), 2);
  EXPECT_STREQ(g_p_stBankList[1].szName, "two.bnk");
}

// Value 7 has no case in either switch: resource 3 falls back to its default A, while resource 9
// resolves to null and is not played.
TEST_F(SndBankTest, ASwitchPlaysTheCaseOfTheObjectsValue) {
  fn_vLoad(WRT_fn_a_ucBuildSoundBank(fn_stSampleBank()));
  struct {
    int32_t lSwitch, lValue, lPlayed; // -1: nothing plays
  } a_stCases[] = {{3, 0, 100}, {3, 1, 101}, {3, 2, 102}, {3, 7, 100}, {9, 0, 100}, {9, 7, -1}};
  stSoundParam *p_stParam = fn_p_stParam(C_rOne);
  for (const auto &st : a_stCases) {
    // A fresh recorder for each case, so the list of played ids holds this case alone.
    g_stRec = stRecorder{};
    g_lSwitchValue = st.lValue;
    stSoundResource *p_stRes = SND_fn_p_stResolveSwitch(fn_p_stRes(st.lSwitch), 1, 0);
    intptr_t hVoice = p_stRes != nullptr ? SND_fn_lPlayResource(p_stRes, p_stParam, 0, nullptr, 1, nullptr) : -1;
    EXPECT_EQ(hVoice == -1, st.lPlayed == -1) << st.lValue;
    EXPECT_EQ(TST_fn_a_lPlayedIds(), st.lPlayed == -1 ? std::vector<int32_t>{} : std::vector<int32_t>{st.lPlayed})
        << st.lSwitch << " " << st.lValue;
    if (hVoice != -1) SND_fn_vStopVoice(hVoice);
  }
  SND_fn_vFreeParam(p_stParam);
}

// Within a fade the volume is the distance from the fade's outer end times the slope: at 1.125,
// 0.125 x 400 = 50. At 1.875 both ranges sound, A at 0.125 x 400 = 50 and B at 0.125 x 480 = 60.
TEST_F(SndBankTest, ASplitPlaysTheRangesOfThePitch) {
  fn_vLoad(WRT_fn_a_ucBuildSoundBank(fn_stSampleBank()));
  struct stPlayed {
    int32_t lId, lVolume;
    bool operator==(const stPlayed &) const = default;
  };
  // At 1.0, the very start of the fade, a voice does start, at volume 0; at 3.5, past both ranges,
  // none does. A's full level of 100 comes out as 99 with the param's volume of 127.
  struct {
    double dPitch;
    std::vector<stPlayed> a_stPlayed;
  } a_stCases[] = {{1.125, {{100, 50}}}, {1.5, {{100, 99}}}, {1.0, {{100, 0}}}, {1.875, {{100, 50}, {101, 60}}},
                   {2.75, {{101, 60}}},  {3.5, {}}};
  for (const auto &st : a_stCases) {
    g_stRec = stRecorder{};
    stSoundParam *p_stParam = fn_p_stParam(R(st.dPitch));
    intptr_t hVoice = SND_fn_lPlayResource(fn_p_stRes(4), p_stParam, 0, nullptr, 1, nullptr);
    std::vector<stPlayed> a_st;
    for (const stRecordedPlay &stP : g_stRec.a_stPlays) a_st.push_back({stP.lResourceId, stP.ucVolume});
    EXPECT_EQ(a_st, st.a_stPlayed) << st.dPitch;
    EXPECT_EQ(hVoice == -1, st.a_stPlayed.empty()) << st.dPitch;
    if (hVoice != -1) SND_fn_vStopVoice(hVoice);
    SND_fn_vFreeParam(p_stParam);
  }
  // Moving the pitch cross-fades: the second range starts, then the first ends.
  g_stRec = stRecorder{};
  stSoundParam *p_stParam = fn_p_stParam(R(1.5));
  intptr_t hVoice = SND_fn_lPlayResource(fn_p_stRes(4), p_stParam, 0, nullptr, 1, nullptr);
  // At 1.875 A is halfway through its fade out: the voice already playing is set to 50 and B is
  // started beside it.
  p_stParam->rPitch = R(1.875);
  EXPECT_NE(SND_fn_bSetVoiceParam(hVoice, p_stParam), 0);
  EXPECT_EQ(TST_fn_a_lPlayedIds(), (std::vector<int32_t>{100, 101}));
  EXPECT_EQ(g_stRec.a_szCalls, std::vector<std::string>{"set 50"});
  EXPECT_EQ(g_stRec.a_stPlays[1].rPitch, R(1.875) / 2); // the range's pitch scale
  p_stParam->rPitch = R(2.75);
  EXPECT_NE(SND_fn_bSetVoiceParam(hVoice, p_stParam), 0);
  // The recorder lists the driver's voice handles here, not sample ids, though the numbers look
  // alike. Pitch 2.75 is past A's end at 2.0.
  EXPECT_EQ(g_stRec.a_hStopped, std::vector<tdlSndVoice>{100}); // the first range's voice
  p_stParam->rPitch = R(4.0);
  // A result of 0 says that the voice has ended, so no SND_fn_vStopVoice follows.
  EXPECT_EQ(SND_fn_bSetVoiceParam(hVoice, p_stParam), 0); // no range and no keep-alive: ended
  EXPECT_EQ(g_stRec.a_hStopped, (std::vector<tdlSndVoice>{100, 101}));
  SND_fn_vFreeParam(p_stParam);
}

TEST_F(SndBankTest, SequencesPlayTheirElementsInOrder) {
  fn_vLoad(WRT_fn_a_ucBuildSoundBank(fn_stSampleBank()));
  // Static so that the end callback, a lambda without captures, can reach it. It keeps its value
  // between runs and is therefore set to 0 by hand.
  static int s_lEnds;
  s_lEnds = 0;
  struct {
    int32_t lResource;
    std::vector<int32_t> a_lOrder;
  } a_stCases[] = {{5, {100, 101, 102}}, {6, {100, 101, 102, 101, 102, 101, 102}}};
  stSoundParam *p_stParam = fn_p_stParam(C_rOne);
  std::atomic<int32_t> bOwner{0}; // the owner's flag of every play below
  for (const auto &st : a_stCases) {
    g_stRec = stRecorder{};
    s_lEnds = 0;
    intptr_t hVoice = SND_fn_lPlayResource(
        fn_p_stRes(st.lResource), p_stParam, 0, [](intptr_t) { ++s_lEnds; }, 9, &bOwner);
    ASSERT_NE(hVoice, -1);
    EXPECT_EQ(bOwner.load(), 1);
    // The driver ends each element's voice; the sequence plays the next.
    for (size_t ul = 0; ul < 20 && ul < g_stRec.a_stPlays.size(); ++ul)
      g_stRec.a_stPlays[ul].p_fnEnd(g_stRec.a_stPlays[ul].lUser);
    // Ending an element makes the sequence start the next, which adds to the list the loop above
    // is walking; that is how it gets through all 7 plays of resource 6. The limit of 20 stops a
    // sequence that would not end.
    EXPECT_EQ(TST_fn_a_lPlayedIds(), st.a_lOrder) << st.lResource;
    // The caller's end callback comes once for the whole sequence, not for each element.
    EXPECT_EQ(s_lEnds, 1);
    EXPECT_EQ(SND_fn_bIsVoicePlaying(hVoice), 0);
    EXPECT_EQ(bOwner.load(), 1); // until the voice record is released
    // A sequence that has played out still holds its voice record; stopping it releases the record
    // and clears the owner's flag.
    SND_fn_vStopVoice(hVoice);
    EXPECT_EQ(bOwner.load(), 0);
  }
  // Ten sequences at once at most.
  std::vector<intptr_t> a_hVoices;
  // None of these is ended or stopped, so each holds its place and the eleventh play must fail
  // with the error for no free sequence.
  for (int i = 0; i < 10; ++i)
    a_hVoices.push_back(SND_fn_lPlayResource(fn_p_stRes(5), p_stParam, 0, nullptr, 0, nullptr));
  g_uwSndLastError = 0;
  EXPECT_EQ(SND_fn_lPlayResource(fn_p_stRes(5), p_stParam, 0, nullptr, 0, nullptr), -1);
  EXPECT_EQ(g_uwSndLastError, C_uwSndErrNoSequence);
  for (intptr_t h : a_hVoices) SND_fn_vStopVoice(h);
  SND_fn_vFreeParam(p_stParam);
}

TEST_F(SndBankTest, ThemesChangePartsAtTheirTransitions) {
  fn_vLoad(WRT_fn_a_ucBuildSoundBank(fn_stSampleBank()));
  static int s_lEnds;
  s_lEnds = 0;
  stSoundParam *p_stParam = fn_p_stParam(C_rOne);
  // Alone, the theme loops its parts: A, B, back to A.
  intptr_t hVoice = SND_fn_lPlayResource(
      fn_p_stRes(7), p_stParam, 0, [](intptr_t) { ++s_lEnds; }, 3, nullptr);
  ASSERT_NE(hVoice, -1);
  g_stRec.p_fnTransitionEnd(77);
  g_stRec.p_fnTransitionEnd(77);
  // The driver is given the next part ahead of time: after two ends part A is playing again (lPart
  // is 0), while the last id in the list is already B's.
  EXPECT_EQ(g_stRec.a_lTransitions, (std::vector<int32_t>{100, 101, 100, 101}));
  // Asked for the other theme in part A, the transition table sends it through C.
  ASSERT_EQ(g_stSndTheme.lPart, 0);
  g_stRec.a_lTransitions.clear();
  // There is one theme state for the engine, and its address serves as the voice. A second play
  // therefore asks the running theme to change instead of starting another beside it.
  EXPECT_EQ(SND_fn_lPlayTheme(-1, fn_p_stRes(8), p_stParam, 0, nullptr, 0, nullptr),
            reinterpret_cast<intptr_t>(&g_stSndTheme));
  g_stRec.p_fnTransitionEnd(77); // into the bridge C; the change is under way
  g_stRec.p_fnTransitionEnd(77); // into the new theme's part 0, its last: the theme ends
  // The two equal ids are different steps: first C as the bridge, then C as the only part of theme
  // 8.
  EXPECT_EQ(g_stRec.a_lTransitions, (std::vector<int32_t>{102, 102}));
  EXPECT_EQ(g_stSndTheme.p_stTheme, fn_p_stRes(8));
  EXPECT_EQ(g_stSndTheme.bActive, 0);
  // The single call belongs to the first play, since the second one passed no callback.
  EXPECT_EQ(s_lEnds, 1);
  SND_fn_vFreeParam(p_stParam);
}

// Places in the built bank: header words, and body words of resources.
size_t fn_ulResourceWord(const stWrtSoundBank &st, int32_t lResource, int k) {
  // A bank starts with a header of 36 bytes, then 32 bytes per event and 92 per resource; a
  // resource's body begins 8 bytes into its record. With 6 events, word 6 of resource 3 is at 36 +
  // 192 + 276 + 8 + 24 = 536.
  return 36 + 32 * st.a_stEvents.size() + 92 * lResource + 8 + 4 * k;
}
// Writes a 32-bit word with its low byte first, as the bank stores it. Nothing checks the
// position, so all four bytes must lie within the buffer.
void fn_vPatch(std::vector<uint8_t> &a_uc, size_t ulAt, uint32_t ul) {
  for (int i = 0; i < 4; ++i) a_uc[ulAt + i] = static_cast<uint8_t>(ul >> (8 * i));
}

TEST_F(SndBankTest, MalformedBanksAreFileErrorsNamingTheFile) {
  const stWrtSoundBank stBank = fn_stSampleBank();
  const std::vector<uint8_t> a_ucGood = WRT_fn_a_ucBuildSoundBank(stBank);
  struct {
    const char *szName;
    // The undamaged bank's description comes along because the places of the tables depend on its
    // event and resource counts. Event 0 follows the 36-byte header, so 36 + 8 is its resource
    // link.
    void (*p_fnDamage)(std::vector<uint8_t> &a_uc, const stWrtSoundBank &st);
  } a_stCases[] = {
      {"truncated file", [](std::vector<uint8_t> &a_uc, const stWrtSoundBank &) { a_uc.resize(a_uc.size() - 10); }},
      {"shorter than its header", [](std::vector<uint8_t> &a_uc, const stWrtSoundBank &) { a_uc.resize(20); }},
      {"event count past the tables",
       [](std::vector<uint8_t> &a_uc, const stWrtSoundBank &) { fn_vPatch(a_uc, 8, 0x20000); }},
      {"resource table past the sections",
       [](std::vector<uint8_t> &a_uc, const stWrtSoundBank &) { fn_vPatch(a_uc, 16, 9999); }},
      {"sections out of order", [](std::vector<uint8_t> &a_uc, const stWrtSoundBank &) { fn_vPatch(a_uc, 24, 0); }},
      {"too many switch cases", [](std::vector<uint8_t> &a_uc,
                                   const stWrtSoundBank &st) { fn_vPatch(a_uc, fn_ulResourceWord(st, 3, 6), 1000); }},
      {"case table outside the data area",
       [](std::vector<uint8_t> &a_uc, const stWrtSoundBank &st) {
         // Word 2 of the body is where the case list starts, counted from the data area behind the
         // two tables.
         fn_vPatch(a_uc, fn_ulResourceWord(st, 3, 2), 100000);
       }},
      {"event naming a missing resource",
       [](std::vector<uint8_t> &a_uc, const stWrtSoundBank &) { fn_vPatch(a_uc, 36 + 8, H(99)); }},
      {"event naming a bank not loaded",
       [](std::vector<uint8_t> &a_uc, const stWrtSoundBank &) { fn_vPatch(a_uc, 36 + 8, 5); }},
      {"sample data outside its section",
       [](std::vector<uint8_t> &a_uc, const stWrtSoundBank &st) {
         fn_vPatch(a_uc, fn_ulResourceWord(st, 2, 2), 0x7FFFFFF0);
       }},
      {"sequence elements past the data area",
       [](std::vector<uint8_t> &a_uc, const stWrtSoundBank &st) { fn_vPatch(a_uc, fn_ulResourceWord(st, 5, 8), 500); }},
      {"split range naming a missing resource",
       [](std::vector<uint8_t> &a_uc, const stWrtSoundBank &st) {
         // the first range of the split is the first record of its list
         uint32_t ulArea = 36 + 32 * st.a_stEvents.size() + 92 * st.a_stResources.size();
         // Reads only the low 16 bits of the list's offset, which is enough while the sample
         // bank's lists lie below 65,536.
         uint32_t ulList = a_uc[fn_ulResourceWord(st, 4, 2)] | a_uc[fn_ulResourceWord(st, 4, 2) + 1] << 8;
         // The first word of a range is its resource handle, and the bank holds ten resources, so
         // index 60 does not exist.
         fn_vPatch(a_uc, ulArea + ulList, H(60));
       }},
      {"theme transitions past the data area",
       [](std::vector<uint8_t> &a_uc, const stWrtSoundBank &st) {
         uint32_t ulArea = 36 + 32 * st.a_stEvents.size() + 92 * st.a_stResources.size();
         uint32_t ulList = a_uc[fn_ulResourceWord(st, 7, 2)] | a_uc[fn_ulResourceWord(st, 7, 2) + 1] << 8;
         fn_vPatch(a_uc, ulArea + ulList + 8, 70000); // part 0's transition count
       }},
  };
  for (const auto &st : a_stCases) {
    SND_fn_vFreeBankList();
    // Each case damages its own copy, so one damage cannot hide another.
    std::vector<uint8_t> a_uc = a_ucGood;
    st.p_fnDamage(a_uc, stBank);
    g_uwSndLastError = 0;
    fn_vLoad(a_uc);
    EXPECT_EQ(g_uwSndLastError, C_uwSndErrBadData) << st.szName;
    // The bank must fail as a whole: an error naming the file, the state unloaded and no bank
    // pointer left behind.
    EXPECT_NE(std::string(g_szSndLastErrorText).find("main.bnk"), std::string::npos) << st.szName;
    EXPECT_EQ(g_p_stBankList[C_lBank].ulState, C_ulBankUnloaded) << st.szName;
    EXPECT_EQ(g_p_stBankList[C_lBank].p_stBank, nullptr) << st.szName;
  }
  // The good bank still loads.
  SND_fn_vFreeBankList();
  // Loading the undamaged bytes last shows that the failures above leave nothing behind that
  // blocks a later load.
  g_uwSndLastError = 0;
  fn_vLoad(a_ucGood);
  EXPECT_EQ(g_uwSndLastError, 0);
  EXPECT_EQ(g_p_stBankList[C_lBank].ulState, C_ulBankLoaded);
}

// A bank the game cannot use is said once, in the log and in the warning, naming its file
// and what is wrong; asking for its events again and again gives null without a box, and a
// second race asking for the bank again says nothing more.
TEST_F(SndBankTest, AnUnusableBankIsReportedOnceAndItsHandlesNameNothing) {
  const std::vector<uint8_t> a_ucGood = WRT_fn_a_ucBuildSoundBank(fn_stSampleBank());
  struct {
    const char *szName;
    int iListBanks; // banks in the list (the bank asked for is bank 2)
    bool bWriteBank;
    void (*p_fnDamage)(std::vector<uint8_t> &a_uc);
    const char *szFile, *szWhat;
  } a_stCases[] = {
      {"truncated bank", 3, true, [](std::vector<uint8_t> &a_uc) { a_uc.resize(a_uc.size() / 2); }, "main.bnk",
       "it is cut"},
      {"huge event count", 3, true, [](std::vector<uint8_t> &a_uc) { fn_vPatch(a_uc, 8, 0x7FFFFFFF); }, "main.bnk",
       "event count 2147483647 is too large"},
      {"missing bank", 3, false, [](std::vector<uint8_t> &) {}, "main.bnk", "cannot be opened"},
      {"cut bank list", 2, true, [](std::vector<uint8_t> &) {}, "z9.sbl", "holds 2 banks, bank 2 is asked for"},
  };
  for (const auto &st : a_stCases) {
    SND_fn_vFreeBankList();
    // The file of the case before must go, or the missing bank would be found.
    std::filesystem::remove(m_szFolder + "/main.bnk");
    std::vector<std::string> a_szList = {"a.bnk", "b.bnk", "main.bnk"};
    // With iListBanks at 2 this cuts main.bnk from the list, so bank 2 is past its end and the
    // report names z9.sbl instead.
    a_szList.resize(st.iListBanks);
    ASSERT_TRUE(WRT_fn_bWriteBankList(m_szFolder + "/z9.sbl", a_szList));
    std::vector<uint8_t> a_uc = a_ucGood;
    st.p_fnDamage(a_uc);
    if (st.bWriteBank) {
      ASSERT_TRUE(PLT_fn_bWriteFileAtomic((m_szFolder + "/main.bnk").c_str(), a_uc.data(), a_uc.size()));
    }
    // Serves as a count of the boxes shown so far; the same number after the run means that none
    // appeared.
    const uint32_t ulBoxes = PLT_fn_ulGetLastMessageBox(nullptr, 0, nullptr, 0);
    // The capture starts before the list is loaded, so that a report made while loading it or
    // while committing is counted.
    testing::internal::CaptureStderr();
    SND_fn_vLoadBankList("z9.sbl");
    for (int iRace = 0; iRace < 2; ++iRace) {
      SND_fn_vMarkAllBanksToUnload();
      SND_fn_vRequestBank(C_lBank);
      SND_fn_vCommitBanks();
      // Forty rounds reach each of the 6 events at least six times and each of the 10 resources
      // four times, enough for a report made per lookup to show up in the count.
      for (int32_t l = 0; l < 40; ++l) {
        EXPECT_EQ(SND_fn_p_stGetEvent(H(l % 6)), nullptr) << st.szName;
        EXPECT_EQ(SND_fn_p_stGetResource(H(l % 10)), nullptr) << st.szName;
      }
    }
    const std::string szErr = testing::internal::GetCapturedStderr();
    EXPECT_EQ(PLT_fn_ulGetLastMessageBox(nullptr, 0, nullptr, 0), ulBoxes) << st.szName << ": a box was shown";
    size_t ulLines = 0;
    // Counts mentions of the file name, not lines, so a single report that named the file twice
    // would fail too.
    for (size_t ul = szErr.find(st.szFile); ul != std::string::npos; ul = szErr.find(st.szFile, ul + 1)) ++ulLines;
    EXPECT_EQ(ulLines, 1u) << st.szName << ":\n" << szErr;
    EXPECT_NE(szErr.find(st.szWhat), std::string::npos) << st.szName << ":\n" << szErr;
    EXPECT_NE(std::string(g_szSndLastErrorText).find(st.szFile), std::string::npos) << st.szName;
  }
}

// The sample installation: its three banks load, the engine follows the revs through a
// split, the tyres through a switch, and the commentary phrases are sound, not silence.
TEST_F(SndBankTest, TheSampleInstallationsBanksLoad) {
  const std::string szTool = std::string(ZARN_BIN_DIR) + "/sampledata";
  // The quotes keep a folder name with spaces in one piece, and only the tool's standard output is
  // dropped, so its errors still show in the test log.
  ASSERT_EQ(std::system(("\"" + szTool + "\" \"" + m_szFolder + "/sample\" > /dev/null").c_str()), 0);
  EXPECT_TRUE(std::filesystem::exists(m_szFolder + "/sample/Qvx/dll/SND_Qvx.INI"));
  // Takes out the test folder that SetUp added, leaving the sample's sound folder as the one place
  // to look.
  SND_fn_vResetDataDirectories();
  SND_fn_vAddDataDirectory((m_szFolder + "/sample/Z9DataB/resson/").c_str());
  SND_fn_vLoadBankList("z9.sbl");
  ASSERT_EQ(SND_fn_lGetNumberOfBanks(), 3);
  for (int32_t l = 0; l < 3; ++l) SND_fn_vRequestBank(l);
  SND_fn_vCommitBanks();
  EXPECT_EQ(g_uwSndLastError, 0);
  for (int32_t l = 0; l < 3; ++l) EXPECT_EQ(g_p_stBankList[l].ulState, C_ulBankLoaded) << l;
  stSoundResource *p_stEngine = SND_fn_p_stGetEvent(WRT_fn_lSoundHandle(0, 0))->p_stResource;
  ASSERT_EQ(p_stEngine->eType, TYPE_SPLIT);
  EXPECT_EQ(p_stEngine->uRes.stSplit.lNbRanges, 2);
  EXPECT_EQ(SND_fn_p_stGetEvent(WRT_fn_lSoundHandle(0, 1))->p_stResource->eType, TYPE_SWITCH);
  for (int32_t l = 0; l < 6; ++l) {
    const stSoundResource *p_st = SND_fn_p_stGetEvent(WRT_fn_lSoundHandle(2, l))->p_stResource;
    ASSERT_EQ(p_st->eType, TYPE_SAMPLE);
    EXPECT_EQ(p_st->uRes.stSample.ulRate, 22050u);
    EXPECT_EQ(p_st->uRes.stSample.uwBits, 16);
    const int16_t *p_w = static_cast<const int16_t *>(p_st->uRes.stSample.p_vData);
    int32_t lPeak = 0;
    // ulEnd counts bytes, so half of it is the number of 16-bit words.
    for (uint32_t ul = 0; ul < p_st->uRes.stSample.ulEnd / 2; ++ul) lPeak = std::max<int32_t>(lPeak, std::abs(p_w[ul]));
    // Silence would give a peak of 0; 1000 is about 3% of full scale.
    EXPECT_GT(lPeak, 1000) << l;
  }
}

} // namespace
