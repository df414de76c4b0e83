// Ghost cars: recorded laps of earlier time-attack races driven beside the player. Up to
// five ghosts come after the real competitors; each follows a memory copy of its ghost
// file, stepped to the race time and interpolated into its car. The player's run is
// recorded as the ghost "Joueur"; at the end of a race the five best ghosts of the
// circuit are kept in rank order (circuit short name padded with "_" to 8 characters and
// the rank digit) and the player's best run apart ("FaJoueur"). Ghost files are game
// sequences of kind 5 with a 72-byte user area:
//   word 0 format (4; readers need 3 or more), 1 total time (16.16, above 0 when finished),
//   2 race clock at the start of the recording, 3..5 lap times, 6..17 sector times (four a lap).
#pragma once
#include <cstdint>

#include "replay/recorder/seq_recorder.h"

struct stCompetitor;

constexpr int32_t C_lNbGhosts = 5;
constexpr int32_t C_lGhostUserSize = 72;
constexpr int32_t C_lGhostUserWords = C_lGhostUserSize / 4;
constexpr int32_t C_lGhostFormat = 4;
constexpr int32_t C_lGhostNameSize = 16;
constexpr int32_t C_lGhostFrameStep = 6553; // 0.1 s
// Race option bits.
constexpr uint32_t C_ulGhostOptionTimeAttack = 4u;
constexpr uint32_t C_ulGhostOptionGhosts = 0x100u;
// The driver kind of a player set-up entry that a ghost car drives.
constexpr int32_t C_lGhostDriverKind = 8;
constexpr uint32_t C_ulGhostOptionReset = 0x2000u;
constexpr uint32_t C_ulGhostOptionPersonalSet = 0x4000u;
constexpr uint32_t C_ulGhostOptionPersonal = 0x8000u;
// Error codes of the ghost files.
constexpr int32_t C_lGhostErrOpen = -7;
constexpr int32_t C_lGhostErrRead = -2;
constexpr int32_t C_lGhostErrNoArea = -15;
constexpr int32_t C_lGhostErrFormat = -14;

struct stGhost {
  int32_t bActive;
  int32_t bStart;
  int32_t lMode; // 0 step to the keyframe, 2 interpolate
  stSeqSequence stAhead;
  stSeqSequence stBehind;
  stSeqSequence stInterp;
  stSeqTargetSet *p_stAheadSet;
  stSeqTargetSet *p_stBehindSet;
  stSeqTargetSet *p_stInterpSet;
  stSeqTargetSet *p_stLiveSet;
  int32_t lTime;
  int32_t lTotalTime;
  int32_t lClockChannel;
  int32_t lCarSlot;
  int32_t lSavedMap;
  int32_t lRank; // the chosen rank of a ranked ghost, 0 for the personal one
};

extern int32_t *g_p_lGhostDriver;
extern char g_szGhostFolder[16];
extern char g_szPlayerGhostName[C_lGhostNameSize];
extern stGhost g_a_stGhosts[C_lNbGhosts];
extern int32_t g_lNbGhosts;
extern int32_t g_lGhostCircuit;
extern int32_t g_lGhostPlayer;
// The five ghost choices of the race options: the rank (1..5) of each selected ghost, 0 when not chosen.
extern int32_t g_a_lGhostChoice[C_lNbGhosts];
// The player's recording: on, its frame clock and the time since its last frame.
extern int32_t g_bGhostRecording;
extern int32_t g_lGhostFrameClock;
extern int32_t g_lGhostFrameDelta;
extern uint8_t g_ucGhostWriteError;

int32_t GHOST_fn_lInit();
int32_t GHOST_fn_lClose();
int32_t GHOST_fn_lSetGhostDriver(stCompetitor *p_stComp);
void GHOST_fn_vGhostPhysics(stCompetitor *p_stComp);
int32_t GHOST_fn_lStepGhost(int32_t lGhost, int32_t lStep);
int32_t GHOST_fn_lBuildGhostName(int32_t lCircuit, int32_t lRank, char *szOut);
// szOut receives the ghost folder prefix and the name (256 bytes).
int32_t GHOST_fn_lBuildGhostPath(const char *szName, char *szOut);
int32_t GHOST_fn_lPrepareGhosts();
int32_t GHOST_fn_lLoadGhosts(int32_t lCircuit);
int32_t GHOST_fn_lEndGhostRecording();
int32_t GHOST_fn_lRecordPlayerFrame();
int32_t GHOST_fn_lRestartAll();
int32_t GHOST_fn_lSaveBestGhosts();
int32_t GHOST_fn_lGetGhostTime(const char *szName, int32_t lRank);
int32_t GHOST_fn_lCompareGhosts(const char *szA, const char *szB);
int32_t GHOST_fn_lCheckGhostFile(const char *szExpected, const char *szName, int32_t lCircuit, int32_t lRank);
int32_t GHOST_fn_lFindGhostRank(const char *szName, int32_t lCircuit);
int32_t GHOST_fn_lInsertGhost(const char *szName, int32_t lRank, int32_t lCircuit);
void GHOST_fn_vCompactGhosts(int32_t lCircuit);
void GHOST_fn_vSortGhosts(int32_t lCircuit);
int32_t GHOST_fn_lFeedRecords(int32_t lCircuit, int32_t lRank);
int32_t GHOST_fn_lGetRankedGhostTime(int32_t lCircuit, int32_t lRank);
int32_t GHOST_fn_lGetRankedGhostTimeText(int32_t lCircuit, int32_t lRank, char *szText);
int32_t GHOST_fn_lGetRankedGhostName(int32_t lCircuit, int32_t lRank, char *szName, int32_t lSize);

// Whether a ghost of that name exists in the ghost folder.
bool GHOST_fn_bGhostExists(const char *szName);
// The user area of a ghost file (the 18 words), its first car's slot, car model and
// player name, all checked against the file's extra block: 0, or the codes above.
struct stGhostInfo {
  int32_t a_lWords[C_lGhostUserWords];
  int32_t lGameKind;
  int32_t lCarSlot;
  char szCarModel[32];
  char szPlayer[64];
};
int32_t GHOST_fn_lReadGhostInfo(const char *szName, stGhostInfo *p_stInfo);
// The same from the extra block of an open sequence.
int32_t GHOST_fn_lDecodeGhostExtra(const void *p_vExtra, int32_t lSize, stGhostInfo *p_stInfo);

// The race's hooks: whether the race has ghosts (time attack with the ghost option, not
// over the network); each race frame: the ghost cars stepped and the player's frame
// recorded; the race end: the recording finished and the best ghosts kept.
bool GHOST_fn_bGhostRace();
void GHOST_fn_vRaceFrame();
void REPLAY_fn_vSaveBestGhosts();
