// Replay control (see replay_control.h).
#include "replay/replay_control.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/shell.h"
#include "core/shell_util.h"
#include "overlay/hud_actions.h"
#include "platform/plat_input.h"
#include "race/competitor.h"
#include "race/driver.h"
#include "race/game_state.h"
#include "race/race_end.h"
#include "race/race_state.h"
#include "race/classification.h"
#include "race/timing.h"
#include "sim/circuit.h"
#include "race/replay_hook.h"
#include "replay/recorder/seq_file.h"
#include "replay/recorder/seq_heap.h"
#include "replay/recorder/seq_memory.h"
#include "replay/replay_events.h"
#include "replay/replay_ghost.h"
#include "replay/replay_skid.h"
#include "replay/replay_snapshot.h"
#include "replay/seq_game.h"
#include "replay/seq_types.h"
#include "sim/car.h"

// Records the race as keyframes in a ring of segment files and shows them again on the live cars.
// Each frame REPLAY_fn_lUpdate reads the keys, starts or ends a showing, moves it on through
// REPLAY_fn_lPlay, and then lets REPLAY_fn_lRecordStep add a keyframe to the tail slot when one is
// due. A showing blends two neighbouring keyframes into a one-frame memory sequence and reads that
// back into the race. REPLAY_fn_vResetForRace must run first, since it builds the target sets that
// every segment is bound to. In mode 2 the live race is saved before a showing and put back after
// it.
stReplaySlot g_a_stReplaySlots[C_lNbReplaySlots];
stReplaySlot *g_p_stReplayTail;
// Race time is counted in 65536ths of a second, so this is 30 seconds.
int32_t g_lReplaySegmentLength = 30 << 16;
int32_t g_lReplaySegmentTime;
int32_t g_lReplaySegmentsRecorded;
uint8_t g_ucReplayOldest;
// A keyframe is due when this is 0 or more; while it is negative, REPLAY_fn_lRecordStep just lets
// time add up.
int32_t g_lReplayFrameClock;
// Time gathered since the last keyframe, handed to the recorder as the length of the frame.
int32_t g_lReplayFrameDelta;
int32_t g_lReplayLastFrameTime;
uint8_t g_ucReplayRecording;
uint8_t g_ucReplayPlaying;
uint8_t g_ucReplayPlaybackOpen;
uint8_t g_ucReplaySegmentsClosed;
uint8_t g_ucReplayPlaybackStarted;
int32_t g_lReplayMode;
int32_t g_lReplaySwitch;
int32_t g_lReplayTime;
int32_t g_lReplayStartTime;
int32_t g_lReplayEndTime;
int32_t g_a_lReplaySegmentStart[C_lNbReplaySlots];
int32_t g_lReplaySpeedMode;
int32_t g_lReplayCloudRate;
uint8_t g_ucReplayCarVectorsSaved;
stVector g_a_stReplayCarVectors[26];
uint8_t g_ucReplayKey = 0x13; // R
char g_szReplayName[256];
uint8_t g_ucReplayWriteError;
stSeqTargetSet *g_p_stReplayTargetsA;
stSeqTargetSet *g_p_stReplayTargetsB;
stSeqTargetSet *g_p_stReplayTargetsInterp;
stSeqTargetSet *g_p_stReplayLive;

// Number -1 means that no lap is kept; the first and last segment are slot indices, with the
// ring's links joining them.
stKeptLap g_stReplayKeptLap = {-1, 0, 0, INT32_MAX};
int32_t g_lReplayBestLapTime = INT32_MAX;

uint8_t g_ucReplayFirstKeyframe;
uint8_t g_ucReplaySnapshot;
uint8_t g_ucReplayRewinding;
uint8_t g_ucReplayForward;
uint8_t g_ucReplayFastForward;
int32_t g_lReplayCutMarker;
uint8_t g_ucReplayStepBack;
uint8_t g_ucReplaySlowMotion;
tdrReal g_rReplayTimeOffset;

namespace {

const char *const C_szSnapshot = "seqtemp";
const char *const C_szInterp = "interpol";

// The showing's segments in recording order: the ring, and at the end of the race the kept
// highlights that left it before them.
stSeqSequence g_a_stReplayPlayA[C_lNbReplaySlots];
// A second opening of the same file as copy A, with its own target set, so that two keyframes of
// one segment can be held decoded at the same time.
stSeqSequence g_a_stReplayPlayB[C_lNbReplaySlots];
// Segment i of the showing follows segment i - 1 directly in the recording.
uint8_t g_a_ucPlayJoined[C_lNbReplaySlots];
// The slot and the frame count of each segment of the showing. Only the segment being shown
// and the next are held open (its two copies each), so a showing of the ring and 33 kept
// highlights costs the recorder no more than one of the ring alone.
int32_t g_a_lPlaySlot[C_lNbReplaySlots];
int32_t g_a_lPlayFrames[C_lNbReplaySlots];
// Number of each slot's segment in the order of recording (the first recorded is 0).
int32_t g_a_lSlotOrder[C_lNbReplaySlots];
stSeqSequence g_stReplayInterp;
int32_t g_lNbPlaySegments;
int32_t g_a_lPlaySegmentEnd[C_lNbReplaySlots];
int32_t g_lPlaySegment;
int32_t g_lReturnSlot;
uint8_t g_ucSegmentsCreated;
uint8_t g_a_ucKeyWas[256];
int32_t g_lSavedCloudRate;
int32_t g_lGhostLapSeen = -1;
// The slot in which the lap under way began, and the lap the ghost's showing started with.
int32_t g_lGhostLapStartSlot;
int32_t g_lGhostPlayLap = -1;
// Names of the showing's segments.
char g_aa_cPlayName[C_lNbReplaySlots][256];
int32_t g_lReplayClockStart;
uint8_t g_ucReplayAnyKeyframe;

bool fn_bHeld(uint8_t uc) { return g_a_ucKeyState[uc] != 0; }
bool fn_bCtrlShift(uint8_t uc) { return fn_bHeld(DIK_LCONTROL) && fn_bHeld(DIK_LSHIFT) && fn_bHeld(uc); }
// A key that went down since the last frame.
bool fn_bPressed(uint8_t uc) { return fn_bHeld(uc) && !g_a_ucKeyWas[uc]; }

const char *fn_szPrefix() { return g_lReplayMode == 1 ? "ghost_" : "repl5m"; }

void fn_vSlotName(char *szOut, size_t ulSize, int32_t lSlot) {
  char szNumber[16];
  HAB_fn_lLongToDecimal(lSlot, szNumber);
  std::snprintf(szOut, ulSize, "%s%s", fn_szPrefix(), szNumber);
}

// Channel 0 is the clock, because REPLAY_fn_lBuildChannelList adds it first, and its keyframe
// begins with the 32-bit time. The sequence must already stand on the wanted frame; with no
// keyframe the answer is 0.
int32_t fn_lClockAt(stSeqSequence *p_stSeq, stSeqTargetSet *p_stSet) {
  (void)p_stSet;
  const uint8_t *p_uc = SEQ_fn_p_ucGetChannelKeyframe(p_stSeq, 0);
  int32_t l = 0;
  if (p_uc != nullptr) std::memcpy(&l, p_uc, 4);
  return l;
}

// Reads the keyframe at frame f of a playback copy (its read set receives it).
bool fn_bReadAt(stSeqSequence *p_stSeq, int32_t lFrame) {
  // The first seek is spared when the copy already stands on the frame. The second one, after the
  // read, leaves the copy on the frame just read, so that fn_lClockAt and the current frame number
  // both refer to it.
  if (SEQ_fn_lGetCurrentFrame(p_stSeq) != lFrame && SEQ_fn_lSeek(p_stSeq, lFrame) < 0) return false;
  return SEQ_fn_lReadFrame(p_stSeq) >= 0 && SEQ_fn_lSeek(p_stSeq, lFrame) >= 0;
}
// INT32_MIN stands for a frame that could not be read.
int32_t fn_lTimeAt(stSeqSequence *p_stSeq, int32_t lFrame) {
  if (!fn_bReadAt(p_stSeq, lFrame)) return INT32_MIN;
  return fn_lClockAt(p_stSeq, nullptr);
}

void fn_vOpenRing(int32_t lAccess) {
  for (int32_t i = 0; i < C_lNbReplaySlots; ++i) {
    char szName[64];
    fn_vSlotName(szName, sizeof szName, i);
    REPLAY_fn_lOpenSegment(&g_a_stReplaySlots[i].stSequence, szName, g_lSeqFileDriver, lAccess, g_p_stReplayTargetsA,
                           g_p_stReplayLive);
  }
  if (g_p_stReplayTail != nullptr) {
    stSeqSequence &s = g_p_stReplayTail->stSequence;
    // The tail is placed after its last keyframe, so that recording goes on by adding to the
    // segment instead of writing over its start.
    SEQ_fn_lSeek(&s, s.lNbFrames);
  }
}

void fn_vResumeRecording() {
  if (!g_ucReplaySegmentsClosed) return;
  g_ucReplaySegmentsClosed = 0;
  REPLAY_fn_vEnableRecording();
  fn_vOpenRing(2);
}

// Ends the showing: the playback is closed and the race put back as it was.
void fn_vEndShowing() {
  if (g_ucReplayPlaybackOpen) REPLAY_fn_lPlay(1, -1, nullptr, nullptr);
  g_ucReplayPlaying = 0;
  g_ucReplayRewinding = g_ucReplayFastForward = g_ucReplayForward = 0;
  g_ucReplayStepBack = g_ucReplaySlowMotion = 0;
  // A ghost showing leaves the race running, so there is nothing to put back. In the other modes
  // the showing has driven the live cars, and the saved frame is read over them.
  if (g_ucReplayPlaybackStarted && g_lReplayMode != 1) {
    stSeqSequence stSnap;
    SEQ_fn_lClearSequence(&stSnap);
    // The live target set is given as the read set, so reading the one frame of the snapshot
    // writes it straight into the race.
    if (REPLAY_fn_lOpenSegment(&stSnap, C_szSnapshot, g_lSeqFileDriver, 0, g_p_stReplayLive, nullptr) == 0) {
      SEQ_fn_lRewind(&stSnap);
      SEQ_fn_lReadFrame(&stSnap);
      SEQ_fn_lCloseGameSequence(&stSnap);
    }
    SEQ_fn_lDelete(g_lSeqFileDriver, C_szSnapshot);
    REPLAY_fn_vRestoreSnapshot();
  }
  g_ucReplayPlaybackStarted = 0;
  // The ring's files are opened again only after the playback has closed its own copies and the
  // race stands where the recording stopped.
  fn_vResumeRecording();
  REPLAY_fn_vRestoreCameras();
}

void fn_vStartShowing() {
  g_ucReplayPlaying = 1;
  g_ucReplayCarVectorsSaved = 0;
  if (g_ucReplayRecording) {
    // Ghost mode goes on recording while it shows. The index map sends recorded car 0 to car 1,
    // the place given the ghost driver, so the player's own car is not driven by the replay.
    if (g_lReplayMode == 1) {
      g_lNbGhostCars = 1;
      g_a_stPlayerSetup[1].lDriver = C_lGhostDriverKind;
      const int32_t lOne = 1;
      SEQ_fn_lSetIndexMap(0, 1, &lOne);
    } else if (g_lReplayMode == 2) {
      g_ucReplaySegmentsClosed = 1;
      // The slots close their files before the showing opens the same names for reading, and
      // recording is off until fn_vResumeRecording opens them again.
      for (stReplaySlot &s : g_a_stReplaySlots) SEQ_fn_lCloseGameSequence(&s.stSequence);
      REPLAY_fn_vDisableRecording();
    }
  }
  g_lReturnSlot = g_p_stReplayTail != nullptr ? g_p_stReplayTail->ucIndex : 0;
  // REPLAY_fn_vUpdateClock works out every changed rate from this value, so that changes of speed
  // do not build on one another.
  g_lSavedCloudRate = g_lReplayCloudRate;
}

void fn_vStartRecording() {
  if (!g_ucReplaySegmentsClosed) {
    for (int32_t i = 0; i < C_lNbReplaySlots; ++i) {
      stReplaySlot &s = g_a_stReplaySlots[i];
      char szName[64];
      fn_vSlotName(szName, sizeof szName, i);
      SEQ_fn_lClearSequence(&s.stSequence);
      REPLAY_fn_lCreateSegment(&s.stSequence, g_lSeqFileDriver, szName, 2, 3, g_p_stReplayTargetsA, g_p_stReplayLive);
      s.ucIndex = static_cast<uint8_t>(i);
      s.ucState = i < C_lNbRingSlots ? 1 : 0;
      s.ucCar = s.ucKind = 0;
      // The first C_lNbRingSlots slots are linked in a circle in state 1. The others have state 0
      // and no successor: they are the spares that take the place of a kept segment in
      // REPLAY_fn_vAdvanceSegment.
      s.p_stNext = i < C_lNbRingSlots ? &g_a_stReplaySlots[(i + 1) % C_lNbRingSlots] : nullptr;
      // Recording starts in slot 0, which therefore has order 0; -1 marks a slot that has not been
      // recorded in yet.
      g_a_lSlotOrder[i] = i == 0 ? 0 : -1;
    }
    g_ucSegmentsCreated = 1;
  }
  g_p_stReplayTail = &g_a_stReplaySlots[0];
  REPLAY_fn_vEnableRecording();
  g_ucReplayOldest = 0;
}

} // namespace

// Tells whether a name, with or without a folder before it, is one of the recorder's own files:
// the snapshot, or a ring prefix followed by digits alone. "repl5m7" is one; "ghost_" and
// "ghost_3a" are not.
bool REPLAY_fn_bWorkingSegment(const char *szName) {
  const char *p_cBase = szName;
  for (const char *p_c = szName; *p_c; ++p_c)
    if (*p_c == '/' || *p_c == '\\') p_cBase = p_c + 1;
  if (std::strcmp(p_cBase, C_szSnapshot) == 0) return true;
  for (const char *szPrefix : {"repl5m", "ghost_"}) {
    const size_t ulPrefix = std::strlen(szPrefix);
    if (std::strncmp(p_cBase, szPrefix, ulPrefix) != 0) continue;
    const char *p_c = p_cBase + ulPrefix;
    if (*p_c == '\0') return false;
    while (*p_c >= '0' && *p_c <= '9') ++p_c;
    return *p_c == '\0';
  }
  return false;
}

int32_t REPLAY_fn_lTailCar() { return g_p_stReplayTail != nullptr ? g_p_stReplayTail->ucCar : 0; }

void REPLAY_fn_vEnableRecording() { g_ucReplayRecording = 1; }
void REPLAY_fn_vDisableRecording() { g_ucReplayRecording = 0; }

// The order of the channels matters: the clock is 0 and the scene is 1, and other functions here
// read them by those numbers. Three channels per car follow, so car 4 has wheels at 14, pose at 15
// and car state at 16.
int32_t REPLAY_fn_lBuildChannelList(stGameChannelList *p_stList) {
  SEQ_fn_lBeginGameList(C_lGameKindReplay, 1);
  const stClockParameter stClock = {76, 0, 0};
  const int32_t lZero = 0;
  bool bOk = SEQ_fn_lAddGameChannel(-1, C_lTypeClock, SEQ_fn_lVariantOfChannel(1, 5), &stClock) >= 0 &&
             SEQ_fn_lAddGameChannel(-1, C_lTypeScene, SEQ_fn_lVariantOfChannel(8, 5), &lZero) >= 0;
  for (int32_t lSlot = 0; bOk && lSlot < g_lNbRaceHumans + g_lNbRaceComputers; ++lSlot)
    bOk = SEQ_fn_lAddGameChannel(lSlot, C_lTypeWheels, -1, &lSlot) >= 0 &&
          SEQ_fn_lAddGameChannel(lSlot, C_lTypePose, -1, &lSlot) >= 0 &&
          SEQ_fn_lAddGameChannel(lSlot, C_lTypeCarState, -1, &lSlot) >= 0;
  if (bOk) bOk = SEQ_fn_lEndGameList(p_stList) >= 0;
  // Runs after a failure too, since the parameters gathered up to that point still have to be
  // released.
  SEQ_fn_lFreeGameListParameters();
  return bOk ? 0 : -1;
}

namespace {

// Access 0 reads, 1 writes and any other value does both. With target sets the channels are bound
// at once; without them only the mode is entered.
int32_t fn_lEnterAccess(stSeqSequence *p_stSeq, int32_t lAccess, stSeqTargetSet *p_stRead, stSeqTargetSet *p_stWrite) {
  switch (lAccess) {
  case 0: return p_stRead != nullptr ? SEQ_fn_lBeginReading(p_stSeq, p_stRead) : SEQ_fn_lEnterReadMode(p_stSeq);
  case 1: return p_stWrite != nullptr ? SEQ_fn_lBeginWriting(p_stSeq, p_stWrite) : SEQ_fn_lEnterWriteMode(p_stSeq);
  default:
    return p_stRead != nullptr || p_stWrite != nullptr ? SEQ_fn_lBeginReadWrite(p_stSeq, p_stRead, p_stWrite)
                                                       : SEQ_fn_lEnterReadWriteMode(p_stSeq);
  }
}

void fn_vFullName(char *szOut, size_t ulSize, const char *szName) {
  std::snprintf(szOut, ulSize, "%s%s", g_szRecordingFolder, szName);
}

} // namespace

int32_t REPLAY_fn_lCreateSegment(stSeqSequence *p_stSeq, int32_t lDriver, const char *szName, int32_t lAccess,
                                 int32_t lGameKind, stSeqTargetSet *p_stRead, stSeqTargetSet *p_stWrite) {
  (void)lGameKind;
  char szFull[512];
  fn_vFullName(szFull, sizeof szFull, szName);
  stGameChannelList stList = {};
  if (REPLAY_fn_lBuildChannelList(&stList) < 0) return -1;
  // The memory sequence holds the single blended frame of a showing, so it has room for one; a
  // file has no limit.
  const int32_t lLimit = lDriver == g_lSeqMemoryDriver ? 1 : -1;
  int32_t lResult = SEQ_fn_lCreateSequence(&stList, lLimit, 0, 0, lDriver, szFull);
  // The list has done its work once the sequence exists, and freeing it before the result is
  // tested covers the failed case as well.
  SEQ_fn_lFreeGameList(&stList);
  if (lResult < 0) return -1;
  SEQ_fn_lClearSequence(p_stSeq);
  if (SEQ_fn_lOpenGameSequence(p_stSeq, lDriver, szFull) != 0) return -1;
  if (fn_lEnterAccess(p_stSeq, lAccess, p_stRead, p_stWrite) < 0) {
    SEQ_fn_lCloseGameSequence(p_stSeq);
    return -1;
  }
  return 0;
}

// On any result but 0 the sequence is not left open, so the caller has nothing to close. The
// object is cleared first, which lets callers pass an uninitialised one from the stack.
int32_t REPLAY_fn_lOpenSegment(stSeqSequence *p_stSeq, const char *szName, int32_t lDriver, int32_t lAccess,
                               stSeqTargetSet *p_stRead, stSeqTargetSet *p_stWrite) {
  char szFull[512];
  fn_vFullName(szFull, sizeof szFull, szName);
  SEQ_fn_lClearSequence(p_stSeq);
  if (SEQ_fn_lOpenGameSequence(p_stSeq, lDriver, szFull) != 0) return -1;
  if (fn_lEnterAccess(p_stSeq, lAccess, p_stRead, p_stWrite) < 0) {
    SEQ_fn_lCloseGameSequence(p_stSeq);
    return -1;
  }
  return 0;
}

void REPLAY_fn_vFreeTargetSets() {
  stSeqTargetSet **a_pp[4] = {&g_p_stReplayTargetsA, &g_p_stReplayTargetsB, &g_p_stReplayTargetsInterp,
                              &g_p_stReplayLive};
  // The globals are nulled as they are freed, so a second call finds nothing to do.
  for (stSeqTargetSet **pp : a_pp) {
    if (*pp != nullptr) SEQ_fn_lFreeTargetSet(*pp);
    *pp = nullptr;
  }
}

void REPLAY_fn_vCloseAll() {
  // The playback goes first, as it holds its own openings of the ring's files. Slots are closed by
  // their open mark, so this can run again at program end after everything is closed.
  if (g_ucReplayPlaybackOpen) REPLAY_fn_lPlay(1, -1, nullptr, nullptr);
  for (stReplaySlot &s : g_a_stReplaySlots)
    if (s.stSequence.ulMagic == SEQ_C_ulOpenMagic) SEQ_fn_lCloseGameSequence(&s.stSequence);
  g_ucReplayRecording = 0;
  g_ucReplayPlaying = 0;
  g_ucSegmentsCreated = 0;
}

void REPLAY_fn_vResetForRace() {
  REPLAY_fn_vCloseAll();
  REPLAY_fn_vDisableRecording();
  g_ucReplaySegmentsClosed = g_ucReplayPlaybackStarted = 0;
  SEQ_fn_lDelete(g_lSeqFileDriver, C_szSnapshot);
  g_lReplayLastFrameTime = 0;
  g_lReplayClockStart = 0;
  g_ucReplayAnyKeyframe = 0;
  // Mend: a segment's first keyframe starts one keyframe interval after the last one recorded,
  // not at the same time, so that every keyframe of the race has its own time.
  SEQ_fn_lSetClockStartPointer(&g_lReplayClockStart);
  // The old sets can go only now that REPLAY_fn_vCloseAll has closed the sequences bound to them.
  // They are built anew because the channel list depends on the number of cars in this race.
  REPLAY_fn_vFreeTargetSets();
  stGameChannelList stList = {};
  if (REPLAY_fn_lBuildChannelList(&stList) == 0) {
    SEQ_fn_lSetListVariants(&stList.stList, -1);
    // Sets A and B receive the two keyframes around the time shown, and the third holds the blend
    // of them. The live set made after them refers to the race itself: recording reads from it and
    // a showing writes to it.
    g_p_stReplayTargetsA = SEQ_fn_p_stCreateTargetSet(&stList.stList, SEQ_C_lSelectorCopy);
    g_p_stReplayTargetsB = SEQ_fn_p_stCreateTargetSet(&stList.stList, SEQ_C_lSelectorCopy);
    g_p_stReplayTargetsInterp = SEQ_fn_p_stCreateTargetSet(&stList.stList, SEQ_C_lSelectorCopy);
    g_p_stReplayLive = SEQ_fn_p_stCreateTargetSet(&stList.stList, SEQ_C_lSelectorLive);
    SEQ_fn_lFreeGameList(&stList);
  }
  REPLAY_fn_vResetHighlights();
  g_lReplaySegmentTime = g_lReplaySegmentsRecorded = 0;
  g_lReplayFrameClock = g_lReplayFrameDelta = 0;
  g_ucReplayFirstKeyframe = 0;
  g_lReplayCutMarker = 0;
  std::memset(g_a_stCarEventSlots, 0, sizeof g_a_stCarEventSlots);
  // Game mode 6 with the ghost option keeps the best lap (mode 1); game modes 1 to 5 record the
  // ring with highlights (mode 2). In any other case g_lReplayMode stays as it was.
  if (g_ucGameMode == 6 && (g_ulRaceOptions & C_ulGhostOptionGhosts)) {
    g_lReplayMode = 1;
    g_lReplaySegmentLength = 30 << 16;
    REPLAY_fn_vResetGhostLap();
    g_lNbGhostCars = 1;
  } else if (g_ucGameMode >= 1 && g_ucGameMode <= 5) {
    g_lReplayMode = 2;
    g_lReplaySegmentLength = 30 << 16;
  }
  g_lReplaySwitch = 0;
  // With no tail REPLAY_fn_lRecordStep does nothing until fn_vStartRecording has set one.
  g_p_stReplayTail = nullptr;
  // Recording starts at the race's first frame.
  if (g_lReplayMode == 1 || g_lReplayMode == 2) g_lReplaySwitch = 1;
  std::memset(g_a_ucKeyWas, 0, sizeof g_a_ucKeyWas);
}

// Returns 1 while a mode 2 or 3 showing is before its end, 2 when it stands at the end, and 0
// otherwise. The same switch starts a recording, starts a showing or ends one; which of them
// depends on the recording and playing flags.
int32_t REPLAY_fn_lUpdate(int32_t lStep) {
  if (lStep != 0) return 0;
  int32_t lResult = 0;
  // The replay key (and Escape while showing) asks to start or end a showing.
  if (fn_bPressed(g_ucReplayKey) || (g_ucReplayPlaying && fn_bPressed(DIK_ESCAPE))) g_lReplaySwitch = 1;
  // Ctrl, Shift and Down jumps to the start of the showing, and with Up to its end. The skid marks
  // are cleared first, because those on the track belong to a later time.
  if (g_ucReplayPlaying && fn_bCtrlShift(DIK_DOWN)) {
    REPLAY_fn_vResetSkidMarks();
    REPLAY_fn_lPlay(0, 0, nullptr, nullptr);
  }
  if (g_ucReplayPlaying && fn_bCtrlShift(DIK_UP)) REPLAY_fn_lPlay(0, 1, nullptr, nullptr);
  if (g_ucReplayPlaying && g_lReplaySwitch && g_ucReplayRecording) {
    // A showing of a recording still under way (ghost mode) ends by the key alone.
    g_lReplaySwitch = 0;
    fn_vEndShowing();
  } else if (!g_ucReplayPlaying && g_lReplaySwitch && g_ucReplayRecording) {
    g_lReplaySwitch = 0;
    fn_vStartShowing();
  }
  if (g_ucReplayPlaying) {
    REPLAY_fn_vSaveCameras();
    REPLAY_fn_lPlay(0, -1, nullptr, nullptr);
    // Tested again because REPLAY_fn_lPlay clears the flag when the playback cannot be opened.
    if (g_ucReplayPlaying) {
      REPLAY_fn_vUpdateReplayCamera();
      if (g_lReplayMode != 1) lResult = g_lReplayTime < g_lReplayEndTime ? 1 : 2;
    }
  }
  // In mode 2 the recording is off during a showing, so the key that ends it arrives here and not
  // in the branch above. The first frame of a race also comes this way, to start the recording.
  if (!g_ucReplayRecording && g_lReplaySwitch) {
    g_lReplaySwitch = 0;
    if (g_ucReplayPlaying && g_lReplayMode != 1) {
      fn_vEndShowing();
      lResult = 0;
    } else if (!g_ucReplayPlaying) {
      fn_vStartRecording();
    }
  }
  REPLAY_fn_lRecordStep();
  // Copied last, so that fn_bPressed compares the next frame with this one and a key held down
  // counts once.
  for (int32_t k = 0; k < 256; ++k) g_a_ucKeyWas[k] = fn_bHeld(static_cast<uint8_t>(k)) ? 1 : 0;
  return lResult;
}

int32_t REPLAY_fn_lRecordStep() {
  if (!g_ucReplayRecording || g_p_stReplayTail == nullptr) return 0;
  // All three clocks advance on every frame, including those without a keyframe, so no time is
  // lost between keyframes.
  g_lReplayFrameDelta += g_lDeltaTime;
  g_lReplaySegmentTime += g_lDeltaTime;
  g_lReplayFrameClock += g_lDeltaTime;
  if (g_lReplayFrameClock < 0) return 0;
  const int32_t lSavedDelta = g_lDeltaTime;
  // The keyframe must cover all the time since the last one. Three frames of 2000 give 6000 here;
  // the real frame time is put back after the write.
  g_lDeltaTime = g_lReplayFrameDelta;
  if (g_lReplayMode == 1) {
    REPLAY_fn_vKeepGhostLap();
  } else if (g_lReplayMode == 2) {
    REPLAY_fn_vPickHighlights();
    REPLAY_fn_vAdvanceSegment(0);
  }
  // Taken after the calls above, which may have moved the tail to a new slot.
  stSeqSequence *p_stSeq = &g_p_stReplayTail->stSequence;
  g_ucReplayFirstKeyframe = g_lReplayMode != 1 && SEQ_fn_lGetCurrentFrame(p_stSeq) == 0;
  // If the last keyframe was at 65536 and 6554 have passed since, a new segment starts at 72090.
  // The very first keyframe of the race has nothing before it and takes the last time as it is.
  g_lReplayClockStart = g_ucReplayAnyKeyframe ? g_lReplayLastFrameTime + g_lDeltaTime : g_lReplayLastFrameTime;
  const int32_t lResult = SEQ_fn_lRecordFrame(p_stSeq);
  g_ucReplayAnyKeyframe = 1;
  g_lDeltaTime = lSavedDelta;
  stSeqBinding stBinding;
  SEQ_fn_lInitBinding(&stBinding);
  // Channel 0 of the write binding leads to the live clock, so the time kept for the next keyframe
  // is the one the recorder used.
  if (SEQ_fn_lGetBinding(p_stSeq, SEQ_C_lBindWrite, 0, &stBinding) >= 0) {
    const int32_t *p_l = static_cast<const int32_t *>(SEQ_fn_p_vGetBindingTarget(&stBinding));
    if (p_l != nullptr) g_lReplayLastFrameTime = *p_l;
  }
  if (lResult < 0) g_ucReplayWriteError = 1;
  // A keyframe takes a step off the clock at least, so that the clock goes below 0 and the
  // next frames wait for it: ten keyframes a second on average, at most one a frame.
  do { g_lReplayFrameClock -= C_lReplayFrameStep; } while (g_lReplayFrameClock >= C_lReplayFrameStep);
  g_lReplayFrameDelta = 0;
  return lResult;
}

// Closes the tail segment's turn and moves the tail to the next slot, when its time is up or when
// lForce is set. A segment marked with state bit 2 is taken out of the ring instead of being
// recorded over, as long as a spare slot can replace it.
void REPLAY_fn_vAdvanceSegment(int32_t lForce) {
  if (!lForce && g_lReplaySegmentTime < g_lReplaySegmentLength) return;
  stReplaySlot *p_stTail = g_p_stReplayTail;
  if (p_stTail == nullptr) return;
  // The highlight keeper has the last word on a marked segment; one it turns down goes back to
  // plain ring use. In ghost mode the mark belongs to the kept lap and is left alone.
  if ((p_stTail->ucState & 2) && g_lReplayMode != 1) {
    if (!REPLAY_fn_bKeepSegment(p_stTail->ucIndex, p_stTail->ucKind)) p_stTail->ucState = 1;
  }
  ++g_lReplaySegmentsRecorded;
  const bool bFull = g_lReplaySegmentsRecorded >= C_lNbRingSlots;
  stReplaySlot *p_stNext = p_stTail->p_stNext;
  if (p_stNext != nullptr && (p_stNext->ucState & 2)) {
    stReplaySlot *p_stFree = nullptr;
    for (stReplaySlot &s : g_a_stReplaySlots)
      if (s.ucState == 0) {
        p_stFree = &s;
        break;
      }
    if (p_stFree != nullptr) {
      p_stTail->p_stNext = p_stFree;
      p_stFree->ucState = 1;
      p_stFree->ucKind = 0;
      // The spare takes over the kept slot's place and successor. With tail 3, kept slot 4 and
      // spare 20, the ring 3, 4, 5 becomes 3, 20, 5. Slot 4 keeps its own link, which still leads
      // to 5.
      p_stFree->p_stNext = p_stNext->p_stNext;
      p_stNext = p_stFree;
      SEQ_fn_lCut(&p_stFree->stSequence, 0);
    }
  } else if (p_stNext != nullptr && bFull) {
    // Once the ring has gone round, the next slot holds the oldest segment, which is emptied
    // before it is used again.
    SEQ_fn_lCut(&p_stNext->stSequence, 0);
    p_stNext->ucKind = 0;
    p_stNext->ucCar = 0;
  }
  if (p_stNext != nullptr) {
    // Reached with the mark still set when no spare was found: the kept segment is given up so
    // that recording can go on.
    if (p_stNext->ucState & 2) p_stNext->ucState = 1;
    SEQ_fn_lRewindGameSequence(&p_stNext->stSequence);
    g_p_stReplayTail = p_stNext;
    g_a_lSlotOrder[p_stNext->ucIndex] = g_lReplaySegmentsRecorded;
  }
  // The slot after the new tail is the next to be recorded over, hence the oldest one that a
  // showing can start from.
  if (bFull && g_p_stReplayTail->p_stNext != nullptr) g_ucReplayOldest = g_p_stReplayTail->p_stNext->ucIndex;
  g_lReplaySegmentTime = 0;
}

// ---- ghost mode ----

void REPLAY_fn_vResetGhostLap() {
  // With -1 the first call of REPLAY_fn_vKeepGhostLap only notes the lap and its slot, since it
  // has not seen that lap begin and end.
  g_lGhostLapSeen = -1;
  g_lGhostPlayLap = -1;
  g_lGhostLapStartSlot = 0;
  g_stReplayKeptLap.lNumber = -1;
  g_stReplayKeptLap.lFirstSegment = g_stReplayKeptLap.lLastSegment = 0;
  g_stReplayKeptLap.lTime = INT32_MAX;
}

namespace {

// Whether a slot is still linked in the ring (walked from the tail).
bool fn_bInRing(const stReplaySlot *p_stSlot) {
  const stReplaySlot *p_st = g_p_stReplayTail;
  for (int32_t i = 0; i < C_lNbReplaySlots && p_st != nullptr; ++i, p_st = p_st->p_stNext) {
    if (p_st == p_stSlot) return true;
    // Back at the tail means the whole circle was walked. The limit on i ends the walk too if the
    // links do not lead back there.
    if (i > 0 && p_st == g_p_stReplayTail) break;
  }
  return false;
}

// Applies f to every slot from lFirst along the ring up to lLast (at most 45 slots).
template <typename F> void fn_vForSegments(int32_t lFirst, int32_t lLast, F f) {
  if (lFirst < 0 || lFirst >= C_lNbReplaySlots) return;
  stReplaySlot *p_st = &g_a_stReplaySlots[lFirst];
  for (int32_t i = 0; i < C_lNbReplaySlots && p_st != nullptr; ++i) {
    // Read before f is called, so that the walk does not depend on what f does to the slot.
    stReplaySlot *p_stNext = p_st->p_stNext;
    f(*p_st);
    if (p_st->ucIndex == lLast) break;
    p_st = p_stNext;
  }
}

} // namespace

// A change of the lap counter means that a lap has ended. If it beats the kept one, or none is
// kept, every segment from the slot where it began up to the tail is marked with state 2.
void REPLAY_fn_vKeepGhostLap() {
  const int32_t lLap = g_a_stTimingRecord[0].ucLapCounter;
  const int32_t lTail = g_p_stReplayTail != nullptr ? g_p_stReplayTail->ucIndex : 0;
  if (lLap != g_lGhostLapSeen) {
    if (lLap == 0) {
      g_stReplayKeptLap.lNumber = -1;
      g_stReplayKeptLap.lFirstSegment = 0;
      g_stReplayKeptLap.lTime = INT32_MAX;
    } else if (g_lGhostLapSeen >= 1) {
      const int32_t lTime = g_stTimeTrial.rLastLap;
      if (g_stReplayKeptLap.lNumber < 0 || lTime < g_stReplayKeptLap.lTime) {
        // Mend: a segment of the old kept lap that has left the ring is freed; in state 1 it
        // would belong neither to the ring nor to the free slots.
        if (g_stReplayKeptLap.lNumber >= 0)
          fn_vForSegments(g_stReplayKeptLap.lFirstSegment, g_stReplayKeptLap.lLastSegment,
                          [](stReplaySlot &st) { st.ucState = fn_bInRing(&st) ? 1 : 0; });
        // Marking follows the release of the old lap because the two can share a slot: a lap ends
        // in the same segment in which the next begins. The other way round, the shared slot would
        // lose its mark.
        fn_vForSegments(g_lGhostLapStartSlot, lTail, [](stReplaySlot &st) { st.ucState = 2; });
        // The counter already shows the new lap: at 4, the lap just finished is 3.
        g_stReplayKeptLap.lNumber = lLap - 1;
        g_stReplayKeptLap.lFirstSegment = g_lGhostLapStartSlot;
        g_stReplayKeptLap.lLastSegment = lTail;
        g_stReplayKeptLap.lTime = lTime;
        g_lReplayBestLapTime = lTime;
      }
    }
    // The new lap starts partway through the tail segment, so its first slot is the last slot of
    // the lap before it.
    g_lGhostLapStartSlot = lTail;
    g_lGhostLapSeen = lLap;
  }
  // Comes after the marking, so that the segment holding the end of the lap is marked before the
  // tail leaves it.
  if (g_lReplaySegmentTime >= g_lReplaySegmentLength) REPLAY_fn_vAdvanceSegment(1);
}

void REPLAY_fn_vCopyCircuitWord() {
  g_lNbObjetsCollisionnables = g_lNbReinitObjets;
  std::memset(g_a_ucObjectInMotion, 0, sizeof g_a_ucObjectInMotion);
}

// ---- playback ----

namespace {

// The segments a showing plays: the ring from its oldest segment to the tail; once the race
// is over for the players (the results are on the screen) also every kept highlight that
// has left the ring. In recording order.
int32_t fn_lPlaySlots(stReplaySlot **a_p_stOut) {
  int32_t n = 0;
  bool a_bTaken[C_lNbReplaySlots] = {};
  // Until the ring has filled, the oldest segment is in slot 0.
  stReplaySlot *p_st = &g_a_stReplaySlots[g_lReplaySegmentsRecorded >= C_lNbRingSlots ? g_ucReplayOldest : 0];
  for (int32_t i = 0; i < C_lNbRingSlots && p_st != nullptr; ++i, p_st = p_st->p_stNext) {
    a_p_stOut[n++] = p_st;
    a_bTaken[p_st->ucIndex] = true;
    if (p_st == g_p_stReplayTail) break;
  }
  if (fn_bRaceEndReached()) {
    for (int32_t k = 0; k < g_ucKeptCount && n < C_lNbReplaySlots; ++k) {
      const int32_t lSlot = g_a_stKept[k].ucSlot;
      // A kept slot that is in the ring is already listed and must not be shown twice; one that
      // has lost its mark is passed over.
      if (lSlot >= C_lNbReplaySlots || a_bTaken[lSlot] || !(g_a_stReplaySlots[lSlot].ucState & 2)) continue;
      a_p_stOut[n++] = &g_a_stReplaySlots[lSlot];
      a_bTaken[lSlot] = true;
    }
  }
  // The kept highlights were added after the ring, although they are older. Sorting by order turns
  // 14, 15, 3 into 3, 14, 15.
  std::stable_sort(a_p_stOut, a_p_stOut + n, [](const stReplaySlot *a, const stReplaySlot *b) {
    return g_a_lSlotOrder[a->ucIndex] < g_a_lSlotOrder[b->ucIndex];
  });
  return n;
}

bool fn_bIsOpen(const stSeqSequence &st) { return st.ulMagic == SEQ_C_ulOpenMagic; }

void fn_vCloseCopies(int32_t i) {
  if (fn_bIsOpen(g_a_stReplayPlayA[i])) SEQ_fn_lCloseGameSequence(&g_a_stReplayPlayA[i]);
  if (fn_bIsOpen(g_a_stReplayPlayB[i])) SEQ_fn_lCloseGameSequence(&g_a_stReplayPlayB[i]);
}

// Opens the two copies of segment i of the showing (B with targets B, A with targets A).
bool fn_bOpenCopies(int32_t i) {
  if (fn_bIsOpen(g_a_stReplayPlayA[i]) && fn_bIsOpen(g_a_stReplayPlayB[i])) return true;
  // A pair with one copy open is closed first, so the function ends with both open or neither.
  fn_vCloseCopies(i);
  const char *szName = g_aa_cPlayName[i];
  if (REPLAY_fn_lOpenSegment(&g_a_stReplayPlayB[i], szName, g_lSeqFileDriver, 0, g_p_stReplayTargetsB, nullptr) != 0)
    return false;
  if (REPLAY_fn_lOpenSegment(&g_a_stReplayPlayA[i], szName, g_lSeqFileDriver, 0, g_p_stReplayTargetsA, nullptr) != 0) {
    SEQ_fn_lCloseGameSequence(&g_a_stReplayPlayB[i]);
    return false;
  }
  return true;
}

// Holds segment s and the next open, every other segment closed.
void fn_vHoldSegments(int32_t s) {
  // The others are closed before the new ones are opened, so that no more than two segments are
  // open at a time. The next one is needed because the last keyframe of a segment is blended with
  // the first of the segment after it.
  for (int32_t i = 0; i < g_lNbPlaySegments; ++i)
    if (i != s && i != s + 1) fn_vCloseCopies(i);
  fn_bOpenCopies(s);
  if (s + 1 < g_lNbPlaySegments) fn_bOpenCopies(s + 1);
}

// Opens every segment of the showing once: its frame count and the times of its first and
// last keyframes; a segment that cannot be opened ends the opening as failed.
// The sequence a ghost (mode 1) or a named replay (mode 3) shows: the name asked for, else
// the first saved lap of the circuit ("Dun_0") or a saved replay of 1 January ("Dun01010").
void fn_vSingleName(char *szOut, size_t ulSize) {
  if (g_lReplayMode == 3 && g_szReplayName[0] != 0) {
    std::snprintf(szOut, ulSize, "%s", g_szReplayName);
    return;
  }
  std::snprintf(szOut, ulSize, g_lReplayMode == 1 ? "%.3s_0" : "%.3s01010", g_szCircuitName);
}

bool fn_bOpenSingle() {
  g_lNbPlaySegments = 0;
  g_a_lPlaySlot[0] = 0;
  fn_vSingleName(g_aa_cPlayName[0], sizeof g_aa_cPlayName[0]);
  // Unlike the segments of a ring showing, this one stays open after its times have been read, as
  // it is the only one.
  if (!fn_bOpenCopies(0)) return false;
  g_a_lPlayFrames[0] = g_a_stReplayPlayA[0].lNbFrames;
  if (g_a_lPlayFrames[0] > 0) {
    g_a_lReplaySegmentStart[0] = fn_lTimeAt(&g_a_stReplayPlayA[0], 0);
    g_a_lPlaySegmentEnd[0] = fn_lTimeAt(&g_a_stReplayPlayA[0], g_a_lPlayFrames[0] - 1);
    g_a_ucPlayJoined[0] = 0;
    g_lNbPlaySegments = 1;
  }
  return g_lNbPlaySegments > 0;
}

bool fn_bOpenPlayback() {
  if (g_lReplayMode == 1 || g_lReplayMode == 3) return fn_bOpenSingle();
  g_lNbPlaySegments = 0;
  stReplaySlot *a_p_st[C_lNbReplaySlots];
  const int32_t lSlots = fn_lPlaySlots(a_p_st);
  for (int32_t j = 0; j < lSlots; ++j) {
    // An empty segment does not raise the count, so the next one takes over its entry and the
    // showing has no gaps in its arrays.
    const int32_t i = g_lNbPlaySegments;
    stReplaySlot *p_st = a_p_st[j];
    g_a_lPlaySlot[i] = p_st->ucIndex;
    fn_vSlotName(g_aa_cPlayName[i], sizeof g_aa_cPlayName[i], p_st->ucIndex);
    if (!fn_bOpenCopies(i)) return false;
    g_a_lPlayFrames[i] = g_a_stReplayPlayA[i].lNbFrames;
    if (g_a_lPlayFrames[i] > 0) {
      g_a_lReplaySegmentStart[i] = fn_lTimeAt(&g_a_stReplayPlayA[i], 0);
      // Mend: the end is the last keyframe of the newest segment, so its last 30 s are shown too.
      g_a_lPlaySegmentEnd[i] = fn_lTimeAt(&g_a_stReplayPlayA[i], g_a_lPlayFrames[i] - 1);
      // Orders 5 and 6 are joined and can be blended across the file boundary; 3 and 14 are not,
      // and fn_vSkipGap jumps the time between them.
      g_a_ucPlayJoined[i] =
          i > 0 && g_a_lSlotOrder[p_st->ucIndex] == g_a_lSlotOrder[a_p_st[j - 1]->ucIndex] + 1 ? 1 : 0;
      ++g_lNbPlaySegments;
    }
    fn_vCloseCopies(i);
  }
  return g_lNbPlaySegments > 0;
}

void fn_vClosePlayback() {
  // Goes through every slot, not just the counted segments, because an opening that failed can
  // leave copies beyond the count.
  for (int32_t i = 0; i < C_lNbReplaySlots; ++i) fn_vCloseCopies(i);
  g_lNbPlaySegments = 0;
  if (g_stReplayInterp.ulMagic == SEQ_C_ulOpenMagic) SEQ_fn_lCloseGameSequence(&g_stReplayInterp);
  SEQ_fn_lDelete(g_lSeqMemoryDriver, C_szInterp);
  g_ucReplayPlaybackOpen = 0;
}

void fn_vWriteSnapshot() {
  stSeqSequence stSnap;
  REPLAY_fn_vTakeSnapshot();
  if (REPLAY_fn_lCreateSegment(&stSnap, g_lSeqFileDriver, C_szSnapshot, 1, 3, nullptr, g_p_stReplayLive) != 0) return;
  g_ucReplaySnapshot = 1;
  // Put back after the write, so that the recording goes on from its own last keyframe and not
  // from the snapshot.
  const int32_t lSaved = g_lReplayLastFrameTime;
  SEQ_fn_lWriteFrame(&stSnap);
  g_lReplayLastFrameTime = lSaved;
  g_ucReplaySnapshot = 0;
  SEQ_fn_lCloseGameSequence(&stSnap);
}

// The keyframe at time t: A at k, B at k + 1 (or the next segment's first); the fraction.
void fn_vInterpolateAt(int32_t t) {
  // The search starts at the segment shown last, as the time moves little from frame to frame, and
  // goes back or forward from there.
  int32_t s = g_lPlaySegment;
  while (s > 0 && t < g_a_lReplaySegmentStart[s]) --s;
  while (s + 1 < g_lNbPlaySegments && t >= g_a_lReplaySegmentStart[s + 1]) ++s;
  g_lPlaySegment = s;
  fn_vHoldSegments(s);
  stSeqSequence *p_stA = &g_a_stReplayPlayA[s];
  const int32_t n = p_stA->lNbFrames;
  // The copy still stands on the keyframe used last time, which is the nearest place to start
  // from. A position outside the segment falls back to its first frame.
  int32_t k = SEQ_fn_lGetCurrentFrame(p_stA);
  if (k < 0 || k >= n) k = 0;
  while (k > 0 && fn_lTimeAt(p_stA, k) > t) --k;
  while (k + 1 < n && fn_lTimeAt(p_stA, k + 1) <= t) ++k;
  // Frame k has to be read again: the forward walk stops after reading k + 1, which leaves the
  // wrong keyframe in target set A.
  const int32_t tA = fn_lTimeAt(p_stA, k);
  stSeqSequence *p_stB = nullptr;
  int32_t lB = 0;
  // The later keyframe is the next one in this segment, or the first of the next segment if that
  // was recorded directly after it. Otherwise there is no B, and the frame at A is shown as it is.
  if (k + 1 < n) p_stB = &g_a_stReplayPlayB[s], lB = k + 1;
  else if (s + 1 < g_lNbPlaySegments && g_a_ucPlayJoined[s + 1]) p_stB = &g_a_stReplayPlayB[s + 1], lB = 0;
  int32_t w = 0;
  if (p_stB != nullptr && fn_bReadAt(p_stB, lB)) {
    const int32_t tB = fn_lClockAt(p_stB, nullptr);
    // The fraction runs from 0 at A to 65536 at B: with A at 1000, B at 1400 and t at 1100 it is
    // 100 * 65536 / 400 = 16384, a quarter. The product passes 32 bits once the difference reaches
    // 32768, so it is taken in 64.
    if (tB != tA) w = static_cast<int32_t>((static_cast<int64_t>(t) - tA) * 65536 / (static_cast<int64_t>(tB) - tA));
    // The time can lie outside the two keyframes, as at the ends of the recording; the blend then
    // stays at the nearer one and does not run past it.
    if (w < 0) w = 0;
    if (w > 65536) w = 65536;
  } else {
    // Copy B reads the same frame as A, so that its targets belong to this moment and not to an
    // earlier one.
    fn_bReadAt(&g_a_stReplayPlayB[s], k);
  }
  // The cut flag of the scene keyframe at k holds the frame at A.
  const uint8_t *p_ucScene = SEQ_fn_p_ucGetChannelKeyframe(p_stA, 1);
  if (p_ucScene != nullptr) {
    uint32_t ulHighlight;
    // The word sits at an odd offset in the keyframe, so it is copied out instead of being read
    // through a pointer. A fraction of 0 keeps the view from sliding between two places across a
    // cut.
    std::memcpy(&ulHighlight, p_ucScene + 9, 4);
    if (ulHighlight & C_lCutFlag) w = 0;
  }
  const int32_t lNbChannels = SEQ_fn_lGetChannelCount(p_stA);
  for (int32_t c = 0; c < lNbChannels; ++c) {
    stSeqBinding stA, stB, stO;
    SEQ_fn_lInitBinding(&stA), SEQ_fn_lInitBinding(&stB), SEQ_fn_lInitBinding(&stO);
    SEQ_fn_lGetBinding(p_stA, SEQ_C_lBindRead, c, &stA);
    SEQ_fn_lGetBinding(p_stB != nullptr ? p_stB : &g_a_stReplayPlayB[s], SEQ_C_lBindRead, c, &stB);
    SEQ_fn_lGetBinding(&g_stReplayInterp, SEQ_C_lBindWrite, c, &stO);
    const int32_t lType = SEQ_fn_lGetChannelType(p_stA, c);
    if (w == 0 && stA.p_vTarget != nullptr && stO.p_vTarget != nullptr) {
      // At a keyframe the frame is the keyframe itself, whole.
      int32_t lMode = 0;
      const int32_t lSize = SEQ_fn_lKeyframeSize(lType, SEQ_fn_lGetChannelVariant(p_stA, c), stA.p_vParameter,
                                                 static_cast<uint8_t *>(stA.p_vTarget), nullptr, &lMode);
      if (lSize > 0) std::memcpy(stO.p_vTarget, stA.p_vTarget, static_cast<size_t>(lSize));
      continue;
    }
    const stSeqTypeExtension *p_stExt = static_cast<const stSeqTypeExtension *>(SEQ_fn_p_vGetTypeExtension(lType));
    // A channel type without an interpolation function leaves its output target with what it held
    // before.
    if (p_stExt != nullptr && p_stExt->p_fn_lInterpolate != nullptr) p_stExt->p_fn_lInterpolate(&stA, &stB, &stO, w);
  }
  // The memory sequence has room for one frame, so it is rewound and the same frame is written
  // over each time.
  SEQ_fn_lRewind(&g_stReplayInterp);
  SEQ_fn_lWriteFrame(&g_stReplayInterp);
}

// A time between two segments that were not recorded one after the other (a kept highlight
// and the next segment shown) moves on to the next one, or back to the end of the earlier
// one while winding back.
void fn_vSkipGap(int32_t *p_lTime) {
  for (int32_t s = 0; s + 1 < g_lNbPlaySegments; ++s) {
    if (g_a_ucPlayJoined[s + 1]) continue;
    // If one segment ends at 3000 and the next starts at 9000, a time of 3200 becomes 9000 going
    // forward and 3000 when winding back. Going back to 9000 while rewinding would hold the
    // showing at that edge for ever.
    if (*p_lTime > g_a_lPlaySegmentEnd[s] && *p_lTime < g_a_lReplaySegmentStart[s + 1])
      *p_lTime = g_ucReplayRewinding ? g_a_lPlaySegmentEnd[s] : g_a_lReplaySegmentStart[s + 1];
  }
}

// Counts the steps between keyframes, one fewer than the keyframes of each segment: two segments
// of 300 give 598.
int32_t fn_lTotalFrames() {
  int32_t l = 0;
  for (int32_t i = 0; i < g_lNbPlaySegments; ++i) l += g_a_lPlayFrames[i] - 1;
  return l;
}

} // namespace

// In mode 2 a step of 0 jumps to the start and 1 to the end; any other step moves the time on by
// the keys held. The speed mode stays from frame to frame: 0 is normal, 1 slow motion and 2 pause.
void REPLAY_fn_vUpdateClock(int32_t lStep, int32_t *p_lTime) {
  int32_t t = *p_lTime;
  if (lStep == 0 && g_lReplayMode == 2) {
    t = g_lReplayStartTime;
    REPLAY_fn_vSilenceCars();
  } else if (lStep == 1 && g_lReplayMode == 2) {
    t = g_lReplayEndTime;
  } else {
    g_ucReplayRewinding = g_ucReplayFastForward = 0;
    g_ucReplayForward = 1;
    g_ucReplayStepBack = 0;
    // The rates and flags are set afresh each frame, so an effect such as rewinding lasts only
    // while its keys are held.
    g_lReplayCloudRate = g_lSavedCloudRate;
    if (g_lReplayMode == 1) {
      t += g_lDeltaTime;
    } else {
      const bool bLeft = fn_bCtrlShift(DIK_LEFT), bRight = fn_bCtrlShift(DIK_RIGHT), bSpace = fn_bCtrlShift(DIK_SPACE);
      bool bKey = false;
      // Left first changes normal speed to slow motion without moving the time; held for another
      // frame, or pressed again, it winds back at normal speed.
      if (bLeft && g_lReplaySpeedMode == 0) {
        g_lReplaySpeedMode = 1;
        // An eighth of the normal rate, but at least 5: a rate of 80 gives 10, and 24 gives 5
        // instead of 3.
        g_lReplayCloudRate = g_lSavedCloudRate / 8 < 5 ? 5 : g_lSavedCloudRate / 8;
        bKey = true;
      } else if (bLeft && g_lReplaySpeedMode == 1) {
        t -= g_lDeltaTime;
        g_lReplayCloudRate = -g_lSavedCloudRate;
        g_ucReplayRewinding = 1;
        g_ucReplayStepBack = 1;
        g_ucReplayForward = 0;
        bKey = true;
      }
      // Tested after Left, so that with both held the showing ends the frame paused.
      if (bSpace) {
        g_lReplaySpeedMode = 2;
        g_lReplayCloudRate = 0;
        g_ucReplayForward = 0;
        bKey = true;
      } else if (bRight && g_lReplaySpeedMode != 0 && g_lReplaySpeedMode != 2) {
        // In slow motion Right first fast-forwards, as the table reads.
        t += 4 * g_lDeltaTime;
        g_lReplayCloudRate = g_lSavedCloudRate * 4;
        g_ucReplayForward = 0;
        g_ucReplayFastForward = 1;
        bKey = true;
      } else if (bRight && g_lReplaySpeedMode == 2) {
        // Right leaves the pause for normal speed without moving the time; if it is still held on
        // the next frame, the branch below moves on at four times the speed.
        g_lReplaySpeedMode = 0;
        bKey = true;
      } else if (bRight) {
        t += 4 * g_lDeltaTime;
        g_lReplayCloudRate = g_lSavedCloudRate * 4;
        g_ucReplayForward = 0;
        bKey = true;
      }
      if (!bKey) {
        // With no key held, a frame of 1600 moves the time by 200 in slow motion, by 1600 at
        // normal speed and not at all in a pause.
        if (g_lReplaySpeedMode == 1) t += g_lDeltaTime / 8;
        else if (g_lReplaySpeedMode == 0) t += g_lDeltaTime;
        else g_ucReplayForward = 0;
      }
      g_ucReplaySlowMotion = g_lReplaySpeedMode == 1;
    }
  }
  // Mend: the time is held to the first keyframe, not to 0.
  if (t < g_lReplayStartTime) t = g_lReplayStartTime;
  if (t >= g_lReplayEndTime) {
    t = g_lReplayEndTime;
    g_ucReplayForward = 0;
  }
  *p_lTime = t;
}

// Command 1 closes the playback; any other opens it if needed and shows one frame. The result is
// the time shown, also when opening fails, so callers learn of a failure from g_ucReplayPlaying.
int32_t REPLAY_fn_lPlay(int32_t lCommand, int32_t lStep, int32_t *p_lFrame, int32_t *p_lFrames) {
  if (lCommand == 1) {
    fn_vClosePlayback();
    return g_lReplayTime;
  }
  if (!g_ucReplayPlaybackOpen) {
    if (!fn_bOpenPlayback()) {
      fn_vClosePlayback();
      g_ucReplayPlaying = 0;
      return g_lReplayTime;
    }
    REPLAY_fn_vSilenceCars();
    // The race must be saved before the first frame of the showing is read into it, further down
    // in this same call.
    if (g_lReplayMode == 2) fn_vWriteSnapshot();
    g_ucReplayPlaybackStarted = 1;
    g_lReplayEndTime = INT32_MIN;
    for (int32_t i = 0; i < g_lNbPlaySegments; ++i)
      if (g_a_lPlaySegmentEnd[i] > g_lReplayEndTime) g_lReplayEndTime = g_a_lPlaySegmentEnd[i];
    // The segments are in recording order, so the first one holds the earliest time; the end is
    // searched for as the latest of all.
    g_lReplayStartTime = g_a_lReplaySegmentStart[0];
    if (REPLAY_fn_lCreateSegment(&g_stReplayInterp, g_lSeqMemoryDriver, C_szInterp, 2, 3, g_p_stReplayLive,
                                 g_p_stReplayTargetsInterp) != 0) {
      fn_vClosePlayback();
      g_ucReplayPlaying = 0;
      return g_lReplayTime;
    }
    g_lReplayTime = g_lReplayStartTime;
    g_lPlaySegment = 0;
    fn_vHoldSegments(0);
    SEQ_fn_lRewindGameSequence(&g_a_stReplayPlayB[0]);
    g_lReplaySpeedMode = 0;
    g_ucReplayPlaybackOpen = 1;
    g_ucReplayForward = 1;
    REPLAY_fn_vResetSkidMarks();
    // The first step shows the first keyframe.
    lStep = lStep == -1 ? 2 : lStep;
  }
  // Step 2 leaves the clock alone, so that the call which opens the playback shows the very first
  // keyframe.
  if (lStep != 2) REPLAY_fn_vUpdateClock(lStep, &g_lReplayTime);
  // Comes after the clock, so that a new lap puts the ghost back at its start whatever time the
  // clock had reached.
  if (g_lReplayMode == 1) REPLAY_fn_lGhostPlayStart();
  fn_vSkipGap(&g_lReplayTime);
  g_rReplayTimeOffset = g_lReplayTime - g_rRaceTime;
  // The velocities are taken before the frame is read into the race below, as that read writes to
  // the live cars.
  for (int32_t i = 0; i < 26 && i < C_lNbMaxCars; ++i) g_a_stReplayCarVectors[i] = g_ax_stCars[i].stMeca_.stVelocity;
  g_ucReplayCarVectorsSaved = 1;
  fn_vInterpolateAt(g_lReplayTime);
  if (p_lFrame != nullptr) *p_lFrame = SEQ_fn_lGetCurrentFrame(&g_a_stReplayPlayA[g_lPlaySegment]);
  if (p_lFrames != nullptr) *p_lFrames = fn_lTotalFrames();
  // The write left the sequence after its single frame; rewinding makes the read return it, and
  // the live target set carries it into the race.
  SEQ_fn_lRewind(&g_stReplayInterp);
  SEQ_fn_lReadFrame(&g_stReplayInterp);
  return g_lReplayTime;
}

int32_t REPLAY_fn_lGhostPlayStart() {
  const int32_t lLap = g_a_stTimingRecord[0].ucLapCounter;
  // The ghost runs once per lap of the player: the showing starts again when the lap counter
  // changes, and the first call after a reset starts it too.
  if (g_lGhostPlayLap != -1 && lLap == g_lGhostPlayLap) return 0;
  g_lGhostPlayLap = lLap;
  if (g_lNbPlaySegments <= 0) return 0;
  SEQ_fn_lRewindGameSequence(&g_a_stReplayPlayA[0]);
  SEQ_fn_lRewindGameSequence(&g_a_stReplayPlayB[0]);
  g_lPlaySegment = 0;
  g_lReplayTime = g_lReplayStartTime;
  return 1;
}

// ---- the race's hooks ----

uint8_t REPLAY_fn_ucStepRecorder() { return static_cast<uint8_t>(REPLAY_fn_lUpdate(0)); }

void REPLAY_fn_vStartRecorder() {
  static bool s_bStarted = false;
  if (g_p_lSeqHeap == nullptr) SEQ_fn_p_stCreateHeap();
  if (!s_bStarted) {
    // The flag is set only by a successful set-up, so a failed one is tried again at the next
    // start, and the exit handler is registered once.
    s_bStarted = SEQ_fn_lInitGameRecorder() == 0;
    // The ring's files are completed when the program ends, not left half written.
    if (s_bStarted) std::atexit(REPLAY_fn_vCloseAll);
  }
}
