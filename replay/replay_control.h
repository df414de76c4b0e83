// Replay control: while a race runs, every car is recorded ten keyframes per second of
// race time into a ring of ten 30-second segments (the last five minutes), with spare
// segments standing in for those kept as highlights; on the replay key the race is put
// aside, the recording is shown by interpolating between keyframes into the live cars
// (pause, slow motion, fast forward, rewind, jumps), and the race is then put back as it
// was and recording goes on. Once the race is over for the players (the results board is
// up) the same key shows everything held: the highlights kept out of the ring, then the
// ring, the stretches recorded over skipped.
#pragma once
#include <cstdint>

#include "core/maths.h"
#include "replay/recorder/seq_recorder.h"

constexpr int32_t C_lNbReplaySlots = 45;
constexpr int32_t C_lNbRingSlots = 10;
constexpr int32_t C_lReplayFrameStep = 6553; // 0.1 s

struct stReplaySlot {
  stSeqSequence stSequence;
  uint8_t ucState; // 0 free, 1 in the ring, 2 kept
  uint8_t ucCar;
  uint8_t ucKind;
  uint8_t ucIndex;
  stReplaySlot *p_stNext;
};
extern stReplaySlot g_a_stReplaySlots[C_lNbReplaySlots];
extern stReplaySlot *g_p_stReplayTail;

extern int32_t g_lReplaySegmentLength;
extern int32_t g_lReplaySegmentTime;
extern int32_t g_lReplaySegmentsRecorded;
extern uint8_t g_ucReplayOldest;
extern int32_t g_lReplayFrameClock;
extern int32_t g_lReplayFrameDelta;
extern int32_t g_lReplayLastFrameTime;
extern uint8_t g_ucReplayRecording;
extern uint8_t g_ucReplayPlaying;
extern uint8_t g_ucReplayPlaybackOpen;
extern uint8_t g_ucReplaySegmentsClosed;
extern uint8_t g_ucReplayPlaybackStarted;
extern int32_t g_lReplayMode;
extern int32_t g_lReplaySwitch;
extern int32_t g_lReplayTime;
extern int32_t g_lReplayStartTime;
extern int32_t g_lReplayEndTime;
// Start time of each segment of the showing (the ring's ten, and at the race end the kept
// highlights before them).
extern int32_t g_a_lReplaySegmentStart[C_lNbReplaySlots];
extern int32_t g_lReplaySpeedMode; // 0 normal, 1 slow, 2 pause
extern int32_t g_lReplayCloudRate;
extern uint8_t g_ucReplayCarVectorsSaved;
extern stVector g_a_stReplayCarVectors[26];
extern uint8_t g_ucReplayKey;
extern char g_szReplayName[256];
extern uint8_t g_ucReplayWriteError;
extern stSeqTargetSet *g_p_stReplayTargetsA;
extern stSeqTargetSet *g_p_stReplayTargetsB;
extern stSeqTargetSet *g_p_stReplayTargetsInterp;
extern stSeqTargetSet *g_p_stReplayLive;

void REPLAY_fn_vResetForRace();
int32_t REPLAY_fn_lUpdate(int32_t lStep);
int32_t REPLAY_fn_lPlay(int32_t lCommand, int32_t lStep, int32_t *p_lFrame, int32_t *p_lFrames);
int32_t REPLAY_fn_lRecordStep();
void REPLAY_fn_vAdvanceSegment(int32_t lForce);
int32_t REPLAY_fn_lBuildChannelList(struct stGameChannelList *p_stList);
int32_t REPLAY_fn_lCreateSegment(stSeqSequence *p_stSeq, int32_t lDriver, const char *szName, int32_t lAccess,
                                 int32_t lGameKind, stSeqTargetSet *p_stRead, stSeqTargetSet *p_stWrite);
int32_t REPLAY_fn_lOpenSegment(stSeqSequence *p_stSeq, const char *szName, int32_t lDriver, int32_t lAccess,
                               stSeqTargetSet *p_stRead, stSeqTargetSet *p_stWrite);
// The ring's segments ("repl5m<n>", "ghost_<n>") and the showing's snapshot are working
// files: each race makes them anew, and what the player keeps of them (saved laps and
// replays) is copied into files of its own. A name may begin with the recording folder.
bool REPLAY_fn_bWorkingSegment(const char *szName);
void REPLAY_fn_vEnableRecording();
void REPLAY_fn_vDisableRecording();
void REPLAY_fn_vUpdateClock(int32_t lStep, int32_t *p_lTime);
void REPLAY_fn_vFreeTargetSets();
void REPLAY_fn_vResetGhostLap();
void REPLAY_fn_vKeepGhostLap();
// Ghost mode: the showing starts again from its first keyframe whenever the player's lap
// changes; 1 when it did.
int32_t REPLAY_fn_lGhostPlayStart();
// The movable objects back to the circuit's placed ones, none in motion.
void REPLAY_fn_vCopyCircuitWord();
// The best lap the ghost-mode recording kept, the one a saved lap is written from: its
// number (lap - 1, -1 when none), the ring slots of its first and last segment, and its time
// (16.16, the largest value when none).
struct stKeptLap {
  int32_t lNumber;
  int32_t lFirstSegment;
  int32_t lLastSegment;
  int32_t lTime;
};
extern stKeptLap g_stReplayKeptLap;
// The best lap time the keeping published.
extern int32_t g_lReplayBestLapTime;
// Closes every open segment (end of the program or of a test).
void REPLAY_fn_vCloseAll();
