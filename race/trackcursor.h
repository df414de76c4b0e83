// Track cursor and car tracker: every competitor's place on the arc network of the
// ideal track, the nearest-point searches that seat a cursor, the race order kept in
// the classification's track-order table as cursors move, and the per-car tracker of
// the cars of the human views with its wrong-way count.
//
// Every walk is bounded by one lap of points (or by its own small step count), and
// everything does nothing while no arc network is loaded.
#pragma once
#include <cstdint>

#include "core/maths.h"
#include "race/competitor.h"
#include "sim/circuit.h"

struct stCar;
struct stStartPosition;
struct stEventAction;

// Per-car tracker of the cars of the human views, indexed by competitor.
struct stCarTracker {
  stVector stLastPosition;
  int16_t wForward;         // 1 after a forward judgement, 0 after a backward one
  int16_t wReseatCountdown; // a full re-seat is allowed at 0 or below and sets it to 6
};
constexpr int32_t C_lNbCarTrackers = 26;
constexpr int16_t C_wReseatDelay = 6;
extern stCarTracker g_a_stCarTrackers[C_lNbCarTrackers];

// Stepping; each returns the cursor it was given (unchanged when it cannot move). The step
// forward is inline: the drivers' look-ahead walks take it at every point.
inline stTrackCursor *fn_p_stCursorStepForward(stTrackCursor *p_stCursor) {
  if (!p_stCursor || !p_stCursor->p_stArc || !p_stCursor->p_stPoint) return p_stCursor;
  if (p_stCursor->p_stPoint < p_stCursor->p_stArc->p_stLast) {
    ++p_stCursor->p_stPoint;
  } else if (stArc *p_stNext = p_stCursor->p_stArc->p_stNext; p_stNext && p_stNext->p_stFirst) {
    p_stCursor->p_stArc = p_stNext;
    p_stCursor->p_stPoint = p_stNext->p_stFirst;
  }
  return p_stCursor;
}
stTrackCursor *fn_p_stCursorStepBack(stTrackCursor *p_stCursor);
stTrackCursor *fn_p_stCursorStep(stTrackCursor *p_stCursor, int32_t lForward);
stTrackCursor *fn_p_stCursorStepInverse(stTrackCursor *p_stCursor, int32_t lBack);
typedef stTrackCursor *(*tdpfnCursorStep)(stTrackCursor *p_stCursor);
// The points one step before and after a point along the arc links (the point itself
// when it belongs to no arc or the links end).
const stArcPoint *fn_p_stPointBefore(const stArcPoint *p_stPoint);
const stArcPoint *fn_p_stPointAfter(const stArcPoint *p_stPoint);

// Seating: the nearest point (Chebyshev distance, first found wins, none beyond 10000).
void fn_vFindNearestPathPoint(const stVector *p_stPosition, stTrackCursor *p_stCursor, int32_t lFirstArc,
                              int32_t lCount);
void fn_vFindNearestStartPoint(const stVector *p_stPosition, stTrackCursor *p_stCursor);
void fn_vFindNearestCursorPoint(const stVector *p_stPosition, stTrackCursor *p_stCursor);
int32_t fn_bReseatTrackCursor(const stVector *p_stPosition, stTrackCursor *p_stCursor, int16_t *p_wCountdown);
// The grid placement seats a car's cursor: lStartForm 1 near the start, else where it is.
void fn_vSeatTrackCursor(stCar *p_stCar, const stStartPosition *p_stStart, int32_t lStartForm);

// Moving a competitor's cursor towards the car; 1 when it moved. Both keep the race order.
int32_t fn_bAdvanceTrackCursor(int32_t lComp, stTrackCursor *p_stCursor, const stVector *p_stPosition);
int32_t fn_bRetreatTrackCursor(int32_t lComp, stTrackCursor *p_stCursor, const stVector *p_stPosition);

// Race order in the track-order table (laps, then timing point, then place on the
// track); the competitor's new position.
int32_t fn_lMoveUpRaceOrder(int32_t lComp);
int32_t fn_lMoveDownRaceOrder(int32_t lComp);

// Searches of the tracker.
void fn_vStepForwardByStamps(stTrackCursor *p_stCursor, int32_t lMinimum);
void fn_vStepBackByStamps(stTrackCursor *p_stCursor, int32_t lMinimum);
int32_t fn_bSearchCursorAcrossBend(const stVector *p_stPosition, stTrackCursor *p_stCursor, tdrReal rDistance,
                                   int32_t lForward);
int32_t fn_bSearchCursorNearby(const stVector *p_stPosition, stTrackCursor *p_stCursor, tdrReal rDistance);

// Tracker: seeded when a competitor becomes a human driver, updated once per step for
// the cars of the human views.
void fn_vInitCarTracker(stCompetitor *p_stComp);
void fn_vUpdateCarTracker(stCompetitor *p_stComp);

// Copies the track cursor into the look-ahead cursor and steps it at least once, until
// the squared ground distance (16.16, 64 bits) from the car reaches the value.
const stArcPoint *fn_p_stPlaceLookAheadCursor(stCompetitor *p_stComp, tdpfnCursorStep p_fnStep,
                                              int64_t llSquaredDistance);

// Race-event actions "Wrong-Way OFF" and "Wrong-Way ON".
stEventAction *fn_p_stActionWrongWayOff(void *p_vParam, void *p_vContext, stEventAction *p_stNode);
stEventAction *fn_p_stActionWrongWayOn(void *p_vParam, void *p_vContext, stEventAction *p_stNode);
// Called by two timing-line actions; does nothing.
void fn_vCursorLineHook(int32_t lComp, int32_t lFlag);
