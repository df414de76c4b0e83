// The game's side of the sequence recorder: start-up, the channel lists of the game's
// recordings (race-wide channels and per-car channels by slot), game sequences with the
// extra block that describes the recorded race, the frame cursor that keeps delta-coded
// channels in step, the player's own recording and race times as text.
#pragma once
#include <cstdint>

#include "replay/recorder/seq_recorder.h"

constexpr int32_t C_lGameKindReplay = 5;
constexpr int32_t C_lGameExtraHeaderSize = 36;
constexpr int32_t C_lGameCarModelSize = 32;
constexpr int32_t C_lGameCarNameSize = 64;
constexpr int32_t C_lGameMaxSlots = 26;

struct stGameChannelList {
  int32_t lGameKind;
  stSeqChannelList stList;
  int32_t *a_lSlots;
  int32_t lNbCars;
  int32_t *a_lCarSlots;
  int32_t lNbRaceChannels;
};

struct stGameExtraHeader {
  int32_t lGameKind;
  int32_t lValue;
  int32_t lTotalTime;
  int32_t lReserved;
  int32_t lSpareChannel;
  int32_t lClockChannel;
  int32_t lNbRaceChannels;
  int32_t lNbCars;
  int32_t lUserSize;
};
static_assert(sizeof(stGameExtraHeader) == C_lGameExtraHeaderSize);

struct stGameFrameCursor {
  int32_t lFrame;
  int32_t *p_a_lIndexMap;
};

extern char g_szRecordingName[256];
extern char g_szRecordingFolder[256];
extern int32_t g_lGameDriver;
extern int32_t *g_p_lGameDriver;
extern stGameChannelList g_stRecordingList;
extern stSeqSequence g_stRecordingSequence;
extern stSeqTargetSet *g_p_stRecordingSources;

extern int32_t g_lGameListKind;
extern int32_t g_a_lGameListSlots[SEQ_C_lNbMaxListChannels];
extern int32_t g_lGameListCount;
extern int32_t g_a_lGameListCars[C_lGameMaxSlots];
extern int32_t g_lGameListNbCars;
extern int32_t g_lGameListNbRace;

// The game's channel-type init table (registration index = type number).
extern const SEQ_tdpfnRegister SEQ_g_a_p_fnGameTypeInits[];

int32_t SEQ_fn_lInitGameRecorder();
int32_t SEQ_fn_lCloseGameRecorder();

int32_t SEQ_fn_lBeginGameList(int32_t lGameKind, int32_t lTag);
int32_t SEQ_fn_lAddGameChannel(int32_t lSlot, int32_t lType, int32_t lVariant, const void *p_vParameter);
int32_t SEQ_fn_lVariantOfChannel(int32_t lType, int32_t lGameKind);
int32_t SEQ_fn_lEndGameList(stGameChannelList *p_stList);
int32_t SEQ_fn_lFreeGameListParameters();
int32_t SEQ_fn_lFreeGameList(stGameChannelList *p_stList);
int32_t SEQ_fn_lReadGameList(stSeqSequence *p_stSeq, stGameChannelList *p_stList);
int32_t SEQ_fn_lFindGameChannel(const stGameChannelList *p_stList, int32_t lType, int32_t lSlot, int32_t lStart);
// Size of the extra block of a game list with a user area of lUserSize bytes.
int32_t SEQ_fn_lGameExtraSize(const stGameChannelList *p_stList, int32_t lUserSize);

int32_t SEQ_fn_lGetCarSlot(const void *p_vExtra, int32_t lIndex);
const char *SEQ_fn_szGetCarModel(const void *p_vExtra, int32_t lSlot);
const char *SEQ_fn_szGetCarName(const void *p_vExtra, int32_t lSlot, int32_t *p_lPosition);
void *SEQ_fn_p_vGetUserArea(const stSeqSequence *p_stSeq, int32_t *p_lSize);
stSeqSequence *SEQ_fn_p_stGetRecordingSequence();
// The extra header of an open game sequence, null without an extra block of at least 36 bytes.
stGameExtraHeader *SEQ_fn_p_stGetGameHeader(const stSeqSequence *p_stSeq);

int32_t SEQ_fn_lCreateSequence(const stGameChannelList *p_stList, int32_t lFrameLimit, int32_t lValue,
                               int32_t lUserSize, int32_t lDriver, const char *szName);
int32_t SEQ_fn_lDeleteSequence(int32_t lDriver, const char *szName);
int32_t SEQ_fn_lOpenGameSequence(stSeqSequence *p_stSeq, int32_t lDriver, const char *szName);
int32_t SEQ_fn_lCloseGameSequence(stSeqSequence *p_stSeq);
int32_t SEQ_fn_lRewindGameSequence(stSeqSequence *p_stSeq);
int32_t SEQ_fn_lGetGameFrame(stSeqSequence *p_stSeq);
int32_t SEQ_fn_lNextGameFrame(stSeqSequence *p_stSeq);
int32_t SEQ_fn_lPreviousGameFrame(stSeqSequence *p_stSeq);
int32_t SEQ_fn_lSeekGameFrame(stSeqSequence *p_stSeq, int32_t lFrame);

int32_t SEQ_fn_lStartRecording(int32_t lGameKind, int32_t lValue, int32_t lUserSize);
int32_t SEQ_fn_lStartRecordingPlain(int32_t lGameKind, int32_t lValue);
int32_t SEQ_fn_lStopRecording();
int32_t SEQ_fn_lRecordFrame(stSeqSequence *p_stSeq);

// A sequence handle: a game sequence and the target set its reads or writes go through.
struct stSeqHandle {
  stSeqSequence *p_stSequence;
  stSeqTargetSet *p_stSet;
};
// Codes of a handle's seek besides a frame number.
constexpr int32_t C_lSeekRewind = -1;
constexpr int32_t C_lSeekLast = -2;
constexpr int32_t C_lSeekAppend = -3;
constexpr int32_t C_lSeekNext = -4;
constexpr int32_t C_lSeekPrevious = -5;
int32_t SEQ_fn_lHandleBeginWriting(stSeqHandle *p_stHandle);
int32_t SEQ_fn_lHandleBeginReading(stSeqHandle *p_stHandle);
int32_t SEQ_fn_lHandleWriteFrame(stSeqHandle *p_stHandle);
int32_t SEQ_fn_lHandleReadFrame(stSeqHandle *p_stHandle);
int32_t SEQ_fn_lHandleCurrentFrame(stSeqHandle *p_stHandle);
int32_t SEQ_fn_lHandleSeek(stSeqHandle *p_stHandle, int32_t lFrame);

// Progress of a resampling: 1 start, 2 source frame count, 3 source frame, 4 begin writing,
// 5 destination frame count, 6 destination frame written.
typedef void (*SEQ_tdpfnProgress)(int32_t lCode, int32_t lValue);
// Copies a game sequence into a new one whose frames lie lStep apart (16.16 s; below 1 frame
// for frame), interpolating between the source frames with the channel types' entries. The
// source's per-frame time step is read from lSourceStepChannel and written to
// lDestStepChannel; a_lMap gives the source channel of each destination channel (-1 none).
// The destination's total time is the accumulated time, its reserved word the step. On
// failure the destination is deleted and the result is -1.
int32_t SEQ_fn_lResampleSequence(const char *szSource, int32_t lSourceDriver, int32_t lSourceStepChannel,
                                 const stGameChannelList *p_stDestList, const char *szDest, int32_t lDestDriver,
                                 int32_t lDestStepChannel, const int32_t *a_lMap, int32_t lStep,
                                 SEQ_tdpfnProgress p_fnProgress);

// Writes "hh:mm\"ss'cc" and a terminating zero (12 bytes).
int32_t SEQ_fn_lFormatRaceTime(int32_t lTime, char *szText);
int32_t SEQ_fn_lGetTimeText(int32_t lForce, stSeqSequence *p_stSeq, int32_t lWhich, char *szText, int32_t lLength);
