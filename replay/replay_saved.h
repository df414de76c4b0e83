// Saved replays and saved laps: the highlights of a race written as one named replay
// (circuit prefix, day and month, a free character), and per circuit a list of up to ten
// saved laps (circuit prefix, "_", a free number) with their lap times and the offsets of
// their two intermediate points. Nothing in the race calls these; they give the names and
// contents a build offering the features uses.
#pragma once
#include <cstdint>

#include "replay/recorder/seq_recorder.h"

constexpr int32_t C_lNbSavedLaps = 10;
constexpr int32_t C_lSavedLapNameSize = 13;
constexpr int32_t C_lSavedReplayFound = 201;
constexpr int32_t C_lHighlightMargin = 196608; // 3.0 s each side of a highlight
// Bits of the first word of a car-state keyframe: the two intermediate points, and the lap
// number in the top seven bits.
constexpr uint32_t C_ulSavedLapSplit1 = 1u << 12;
constexpr uint32_t C_ulSavedLapSplit2 = 1u << 13;
constexpr int32_t C_lSavedLapNumberShift = 25;
// The channel of a replay keyframe holding the first car's state words.
constexpr int32_t C_lSavedLapStateChannel = 4;

struct stSavedLap {
  char szName[C_lSavedLapNameSize];
  int32_t lTime;
  int32_t a_lSplits[2];
};
struct stSavedLapList {
  stSavedLap a_stLaps[C_lNbSavedLaps];
  int32_t lCount;
};
// The saved laps of the current circuit.
extern stSavedLapList g_stSavedLaps;

// The best lap the ghost-mode recording kept: its number and the ring slots of its first
// and last segment (lNumber -1 when none).
struct stKeptLap {
  int32_t lNumber;
  int32_t lFirstSegment;
  int32_t lLastSegment;
  int32_t lTime;
};
extern stKeptLap g_stReplayKeptLap;

// C_lSavedReplayFound with the name in szOut (8 characters), 0 when every character is taken.
int32_t REPLAY_fn_lMakeSavedReplayName(char *szOut);
// Writes the highlights of the kept segments (opened as szPrefix + slot number) into the
// new sequence szOut: 0, or -1 when nothing could be written.
int32_t REPLAY_fn_lSaveHighlights(const char *szOut, const char *szPrefix);
// Copies the highlight at *p_lFrame of segment lSegment of a_stSegments (and the frames up
// to 3 s after it, into the following segments) into p_stDest, from 3 s before it; the
// last frame copied carries the cut flag. On return *p_lFrame is the frame after the piece
// in the returned segment.
int32_t REPLAY_fn_lCopyHighlight(int32_t lSegment, stSeqSequence *p_stDest, int32_t *p_lFrame,
                                 stSeqSequence *a_stSegments, int32_t lNbSegments);
void REPLAY_fn_vListSavedLaps();
// 1 with a free name in szOut, 0 when the 1000 names are taken.
int32_t REPLAY_fn_lMakeSavedLapName(char *szOut);
// The entry of the circuit's list to use: a free one, else the slowest lap; *pp_stList
// receives the list.
int32_t REPLAY_fn_lChooseSavedLapEntry(stSavedLapList **pp_stList);
// 0 when the kept lap was written and recorded in entry lEntry of the list, else -1.
int32_t REPLAY_fn_lSaveLap(stSavedLapList *p_stList, int32_t lEntry);
int32_t REPLAY_fn_lSaveBestLap();
