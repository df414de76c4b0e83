// Computer drivers: the driver callback with its speed controller and manoeuvres, the
// profiles and driver switching, the neighbour scan and steering intervals, the stuck
// watch and retiring, the decision callback with the aim point, the braking formulas
// and the braking-table run, and the rules for following, overtaking and giving way.
#pragma once
#include <cstdint>

#include "core/maths.h"
#include "race/competitor.h"
#include "sim/circuit.h"

struct stCar;
struct stArc;
struct stArcPoint;

// ---- driver state word (aucFlags read as one little-endian word) ----

constexpr uint32_t C_ulDrvDrive = 1u << 0;
constexpr uint32_t C_ulDrvReverse = 1u << 1;
constexpr uint32_t C_ulDrvWait = 1u << 2;
constexpr uint32_t C_ulDrvStop = 1u << 3;
constexpr uint32_t C_ulDrvOffLineStart = 1u << 4;
constexpr uint32_t C_ulDrvParking = 1u << 5;
constexpr uint32_t C_ulDrvStopAtPoint = 1u << 6;
constexpr uint32_t C_ulDrvArrived = 1u << 7;
constexpr uint32_t C_ulDrvRetired = 1u << 8;
constexpr uint32_t C_ulDrvAgainstLine = 1u << 9;
constexpr uint32_t C_ulDrvAimOffset = 1u << 10;
constexpr uint32_t C_ulDrvPitLimit = 1u << 11;
constexpr uint32_t C_ulDrvPitSlow = 1u << 12;
constexpr uint32_t C_ulDrvPitHold = 1u << 16;
constexpr uint32_t C_ulDrvPitCrawl = 1u << 17;
constexpr uint32_t C_ulDrvPitPhase18 = 1u << 18;
constexpr uint32_t C_ulDrvPitPhase20 = 1u << 20;
constexpr uint32_t C_ulDrvPitCap = 1u << 21;
constexpr uint32_t C_ulDrvPitCapOff = 1u << 22;
constexpr uint32_t C_ulDrvPitLimitReached = 1u << 25;
// The bits under which the car is in the pit lane's hands.
constexpr uint32_t C_ulDrvPitBits = C_ulDrvPitLimit | C_ulDrvPitPhase18 | C_ulDrvPitPhase20;

inline uint32_t fn_ulDriverState(const stCompetitor *p_stComp) {
  const uint8_t *a = p_stComp->aucFlags;
  return a[0] | (uint32_t{a[1]} << 8) | (uint32_t{a[2]} << 16) | (uint32_t{a[3]} << 24);
}
inline void fn_vSetDriverState(stCompetitor *p_stComp, uint32_t ulState) {
  for (int32_t i = 0; i < 4; ++i) p_stComp->aucFlags[i] = static_cast<uint8_t>(ulState >> (8 * i));
}

// ---- control words ----

constexpr uint32_t C_ulDrvFullThrottle = (0xFFF0u << 16) | 1u;
constexpr uint32_t C_ulDrvFullBrake = (0xFFF0u << 4) | 0x10u;
constexpr uint32_t C_ulDrvPitCrawlBrake = 0xE6610u;
constexpr uint32_t C_ulDrvPitLightBrake = 0x33310u;
constexpr uint32_t C_ulDrvReverseThrottle = 0xDAC00001u;

// ---- driver callback ----

void fn_vComputerDriverCallback(stCompetitor *p_stComp);
void fn_vEmptyDriverCallback(stCompetitor *p_stComp);
uint32_t fn_ulSpeedControl(stCompetitor *p_stComp, uint32_t ulPrevious);
tdrReal fn_rArcSpeed(const stCompetitor *p_stComp, const stArc *p_stArc);
// The arc a braking zone's braking is judged to: its linked arc, or past entry arcs the
// arc they lead to.
const stArc *fn_p_stBrakingTarget(const stArc *p_stZone);
// How far the steering may turn from the aim point's steering at the car's speed: the
// wheel angle that gives the swerve's lateral acceleration (wheelbase x a / v^2).
constexpr tdrReal C_rSwerveAccel = 15 * C_rOne;
tdrReal fn_rSwerveLimit(const stCompetitor *p_stComp);
tdrReal fn_rCornerSpeed(const stCompetitor *p_stComp, tdrReal rSpeed);
void fn_vCheckWheelSlide(const stCompetitor *p_stComp, uint32_t *p_ulControl);
void fn_vDriveToStopPoint(stCompetitor *p_stComp);
void fn_vPitLaneSpeedControl(stCompetitor *p_stComp, tdrReal *p_rSteer, uint32_t ulPrevious);
int32_t fn_rLimitLowGearThrottle(const stCompetitor *p_stComp, int32_t lThrottle);
void fn_vDriverStartHook(stCompetitor *p_stComp);
tdrReal fn_rCounterSteer(const stCompetitor *p_stComp, tdrReal rSteer, int32_t *p_lFlag);
extern uint8_t g_bCounterSteerDrift; // set by fn_rCounterSteer while the rear slides

// ---- profiles and driver switching ----

void fn_vSetComputerDriver(stCompetitor *p_stComp);
void fn_vSetHumanDriver(stCompetitor *p_stComp);
// Index of the profile of the competitor's car model among those the circuit loaded (0 when none).
int32_t fn_lFindDriverProfile(const stCompetitor *p_stComp);
extern int32_t g_lNbGhostCars;

// ---- neighbour scan, steering intervals, stuck watch, retiring ----

constexpr uint32_t C_ulNbAhead = 0x01;
constexpr uint32_t C_ulNbLeft = 0x02;
constexpr uint32_t C_ulNbRight = 0x04;
constexpr uint32_t C_ulNbBehind = 0x08;
constexpr uint32_t C_ulNbFarAhead = 0x10;
constexpr uint32_t C_ulNbClose = 0x20;

struct stNeighbour {
  stCompetitor *p_stCompetitor; // null ends the list
  uint32_t ulFlags;
  tdrReal rDistance;
  stVector stDirection;
  tdrReal rLongitudinal; // positive ahead
  tdrReal rLateral;      // positive left
};
extern stNeighbour g_a_stNeighbours[C_lNbMaxCompetitors];

typedef void (*tdpfnSteerAction)(stCompetitor *p_stComp, int32_t lPedal);
struct stSteerInterval {
  tdrReal rLow, rHigh;
  tdrReal rWeight;
  int32_t lPedal; // positive brake, negative throttle
  tdpfnSteerAction pfn_vAction;
};
constexpr int32_t C_lNbMaxSteerIntervals = 50;
extern stSteerInterval g_a_stSteerIntervals[C_lNbMaxSteerIntervals];
extern int32_t g_lNbSteerIntervals;

tdrReal fn_lSteerRatioToPoint(const stVector *p_stPoint, const stTransform *p_stFrame, tdrReal rLimit,
                              int32_t lReverse);
uint32_t fn_vDetectNeighbourCars(stCompetitor *p_stComp);
void fn_vResetSteerIntervals(const stCar *p_stCar);
int32_t fn_lCountSteerIntervals();
void fn_vSplitSteerInterval(int32_t lIndex);
typedef bool (*tdpfnIntervalOp)(int32_t lIndex, const stSteerInterval *p_stSource);
void fn_vApplyToSteerRange(tdrReal rA, tdrReal rB, tdpfnIntervalOp pfn_bOp, const stSteerInterval *p_stSource);
void fn_vRemoveSteerRange(tdrReal rA, tdrReal rB);
void fn_vWeighSteerRange(tdrReal rA, tdrReal rB, int32_t lExponent, int32_t lPedal, tdpfnSteerAction pfn_vAction);
tdrReal fn_rChooseSteer(stCompetitor *p_stComp, int32_t *p_lPedal, tdrReal rSteer, tdrReal rPrevious);
int32_t fn_bIsWayAheadClear(const stCompetitor *p_stComp, tdrReal rLimit);
uint8_t fn_ucCheckWayBehind(const stCompetitor *p_stComp);
// How long a waiting car blocked both ways may wait before it is withdrawn (out of sight).
constexpr tdrReal C_rStuckWaitLimit = 30 * C_rOne;
void fn_vWatchStuckCar(stCompetitor *p_stComp, const stVector *p_stPrevious, const stVector *p_stBody);
void fn_vHandOverFinishedCar(stCompetitor *p_stComp);
void fn_vRetireCompetitor(stCompetitor *p_stComp);
void fn_vSilenceFinishedCar(stCompetitor *p_stComp);
void fn_vStopCarEffects(int32_t lCar);
stVector *fn_vTriangleCentroid(const stVector *p_stP0, const stVector *p_stP1, const stVector *p_stP2,
                               stVector *p_stOut);
// Counts of the stuck watch's decisions, for the race checks.
extern int32_t g_lStuckReversals;
extern int32_t g_lStuckRetirements;

// ---- decision callback ----

extern stCompetitor *g_p_stDecidingCompetitor;
extern stCar *g_p_stDecidingCar;
extern uint8_t *g_p_ucDecidingLowSpeed;
extern int32_t g_lDangerCount;
extern tdrReal g_a_rPrevSteer[C_lNbMaxCompetitors];
// A new race's cars start without a previous decision's steering.
void fn_vForgetPreviousSteering();

void fn_vDecisionCallback(stCompetitor *p_stComp);
tdrReal fn_rDecideSteerAndPedals(stCompetitor *p_stComp, uint32_t *p_ulControl);
void fn_lComputeRoadMargins(const stTrackCursor *p_stCursor, const stCar *p_stCar, tdrReal *p_rLeft, tdrReal *p_rRight,
                            tdrReal *p_rLateral, tdrReal *p_rExtent);
tdrReal fn_rLaneSteer(const stCompetitor *p_stComp);
uint8_t fn_ucRecoveryCode(const stCompetitor *p_stComp);
stVector *fn_p_stChooseAimPoint(stCompetitor *p_stComp, stVector *p_stOut);
stVector *fn_p_stChooseParkingPoint(stCompetitor *p_stComp, stVector *p_stOut);
void fn_vLimitSteerToRoad(stCompetitor *p_stComp);
void fn_vRoadEdgeLimits(stCompetitor *p_stComp, const stTrackCursor *p_stCursor, int32_t lDistance);
void fn_vBrakeWhenMisaligned(const stCompetitor *p_stComp, tdrReal rHeadingCos, int32_t *p_lPedal);
void fn_vCornerHook(stCompetitor *p_stComp, int32_t lPedal);
tdrReal fn_rLateralRatio(const stVector *p_stPoint, const stTransform *p_stFrame, tdrReal rLimit);
tdrReal fn_rDistanceBetween(stVector stA, stVector stB);
// The car's frame (position and axes) as the steering ratios read it.
stTransform fn_stCarFrame(const stCar *p_stCar);
// Road widths of a point (quarter metres): 0 usable left, 1 usable right, 2 wide left,
// 3 wide right, as 16.16 metres.
inline tdrReal fn_rPointWidth(const stArcPoint *p_stPoint, int32_t lWhich) {
  return static_cast<tdrReal>(p_stPoint->a_ucBytes[lWhich]) << 14;
}
// Stamp distance between two points, the shorter way round the lap (inline: the look-ahead
// walks measure every point they pass).
inline int32_t fn_lStampDistance(uint16_t uwA, uint16_t uwB) {
  const int32_t s = static_cast<int32_t>(uwA) - static_cast<int32_t>(uwB);
  const int32_t lAbs = s < 0 ? -s : s;
  const int32_t lOther = static_cast<int32_t>(g_uwLapStamp) - lAbs;
  return lOther >= 0 && lAbs >= lOther ? lOther : lAbs;
}

// ---- braking distances and the braking-table run ----

tdrReal fn_rBrakingDistance(const stCompetitor *p_stComp, tdrReal rSpeed);
tdrReal fn_rReverseBrakingDistance(const stCompetitor *p_stComp, tdrReal rSpeed);
tdrReal fn_rSkilledBrakingDistance(const stCompetitor *p_stComp, tdrReal rSpeed);
tdrReal fn_rPitStoppingDistance(const stCompetitor *p_stComp, tdrReal rSpeed);
uint32_t fn_ulTestControlWord(int32_t lState, uint32_t ulBrake);
int32_t fn_lBrakeTestStep(stCompetitor *p_stComp, int32_t lState, tdrReal rTarget, stVector *p_stPosition,
                          tdrReal *p_rMaxSpeed);
tdrReal fn_lBrakeTestDistance(stCompetitor *p_stComp, int32_t lState, const stVector *p_stLast, tdrReal *p_rTotal,
                              tdrReal *p_rStep);
constexpr int32_t C_lNbBrakingTableEntries = 32;
void fn_vBuildBrakingTable(stCompetitor *p_stComp, uint32_t ulBrake, tdrReal rTopSpeed, int32_t *a_lTable,
                           int32_t lTableSize);
void fn_vRunBrakingTableTest(stCompetitor *p_stComp, int32_t *a_lTable, int32_t lTableSize);
void fn_vBrakeTableHook();
extern int32_t g_lBrakeTestState;
extern tdrReal g_rBrakeTestSpeed;
extern uint32_t g_ulBrakeTestMode;
extern tdrReal g_rBrakeTestDistance;
extern tdrReal g_rBrakeTestStep;
extern stVector g_stBrakeTestPosition;
extern tdrReal g_rBrakeTestMaxSpeed;

// ---- following, overtaking, giving way ----

struct stCarRelation {
  uint32_t ulHigh; // cars 16..31, two bits each
  uint32_t ulLow;  // cars 0..15
};
extern stCarRelation g_a_ulCarRelations[C_lNbMaxCompetitors];

void fn_vAvoidNeighbours(stCompetitor *p_stComp, int32_t *p_lPedal);
void fn_vAvoidCarAhead(stCompetitor *p_stComp, const stNeighbour *p_stEntry, int32_t *p_lPedal);
void fn_vAvoidCarAlongside(stCompetitor *p_stComp, const stNeighbour *p_stEntry, int32_t *p_lPedal);
void fn_vYieldToCarBehind(stCompetitor *p_stComp, const stNeighbour *p_stEntry, int32_t *p_lPedal);
void fn_vMarkNeighbourCone(const stNeighbour *p_stEntry, int32_t lPedal, int32_t lExponent, tdrReal *p_rCentre,
                           tdrReal *p_rHalfWidth);
tdrReal fn_rNeighbourHalfAngle(const stNeighbour *p_stEntry);
int32_t fn_bReachesFirst(const stCompetitor *p_stA, const stCompetitor *p_stB);
void fn_vMarkFollowing(stCompetitor *p_stComp, int32_t lPedal);
void fn_vMakeRoomBehind(stCompetitor *p_stComp, const stNeighbour *p_stEntry);
void fn_vAvoidCarAlongside2(stCompetitor *p_stComp, const stNeighbour *p_stEntry, int32_t *p_lPedal);
tdrReal fn_rNeighbourSteerRatio(const stNeighbour *p_stEntry, tdrReal rLimit);
