// Pit stops: the pit actions of the trigger lines, the pit boxes and their labels, the
// pit-lane target of the computer drivers, the final approach into a box, and the
// pit-stop sequence with its crew.
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stCompetitor;
struct stEventAction;
struct stAnim;

// Pit approach bits of the competitor's flag word (aucFlags read as one word).
constexpr uint32_t C_ulPitArriving = 1u << 15;
constexpr uint32_t C_ulPitAligning = 1u << 16; // also holds the car still
constexpr uint32_t C_ulPitInStop = 1u << 18;
constexpr uint32_t C_ulPitBoxReached = 1u << 20;
constexpr uint32_t C_ulPitAligned = 1u << 21;
constexpr uint32_t C_ulPitPastBox = 1u << 22;
constexpr uint32_t C_ulPitOffset = 1u << 23; // the guidance offset moves the car
constexpr uint32_t C_ulPitSteer = 1u << 24;  // the guidance steers the car
// Held in the lane while the box is taken (the lane speed control's hold).
constexpr uint32_t C_ulPitQueueHold = C_ulPitAligning;
constexpr uint32_t C_ulPitStopUnderWay = C_ulPitBoxReached | C_ulPitAligned | C_ulPitPastBox;
constexpr uint32_t C_ulPitApproachBits = 0x03FFF800u;  // bits 11 to 25
constexpr uint32_t C_ulPitExitClearBits = 0x03F1F800u; // bits 11 to 16 and 20 to 25

// Values of the approach (16.16).
constexpr tdrReal C_rPitSideTolerance = 58982;   // 0.9
constexpr tdrReal C_rPitPastDistance = 124518;   // 1.9
constexpr tdrReal C_rPitAheadDistance = 262144;  // 4.0
constexpr tdrReal C_rPitApproachMargin = 819200; // 12.5
constexpr tdrReal C_rPitFinalApproach = -3 * C_rOne;
constexpr tdrReal C_rPitAlignDistance = -2 * C_rOne;
// Where a crawling car leaves the lane's line and turns towards its box.
constexpr tdrReal C_rPitTurnInDistance = -8 * C_rOne;
constexpr tdrReal C_rPitLimitSpeed = 728177; // 40 km/h
// Where a car in the approach is at its crawl (5 km/h): just before the final approach. The
// crawl brake starts as far before it as the car needs to come down from its speed to the
// crawl at the braking it gives (about 8 m/s/s); before that the car keeps the lane's limit.
constexpr tdrReal C_rPitCrawlDistance = -4 * C_rOne;
constexpr tdrReal C_rPitCrawlSpeed = 91022; // 5 km/h
constexpr tdrReal C_rPitCrawlBraking = 8 * C_rOne;
// How far the guidance moves a car sideways, and forward in its last two metres, per step.
constexpr tdrReal C_rPitLateralStep = 3277; // 0.05
constexpr tdrReal C_rPitCreepStep = 1966;   // 0.03
// A car in the box is put onto the box's point only from this close aside; farther off it
// is moved sideways a step at a time.
constexpr tdrReal C_rPitSnapSide = 6554; // 0.1
// The blend of the steering target over the last two metres (the heading's share is the
// sine of this angle per metre still to go), and how fast a car its crew holds turns onto
// the box's direction (per second, per radian of lock).
constexpr tdrReal C_rPitSteerBlend = 15000;
constexpr tdrReal C_rPitTurnRate = 2 * C_rOne;
// A released car leaves for the lane's line this far ahead of it, and keeps its own line
// once it is this close to the lane's.
constexpr tdrReal C_rPitLeaveAhead = 3 * C_rOne;
constexpr tdrReal C_rPitOnLaneLine = C_rOne / 2;
// A car stands in its box below this speed with its brake on.
constexpr tdrReal C_rPitStoppedSpeed = 32768; // 0.5 m/s

// Pit states of the competitor.
constexpr int32_t C_lPitTrack = 0;
constexpr int32_t C_lPitLane = 1;
constexpr int32_t C_lPitLeaving = 17;

extern uint8_t g_ucPitSide;      // side of the lane the boxes lie on (1 left)
extern uint8_t g_bPitBoxesReady; // the race's boxes are prepared (a pit lane exists)

// ---- actions of the race-event registry ----
stEventAction *fn_p_stActionPitDecision(void *p_vParam, void *p_vContext, stEventAction *p_stNode);
stEventAction *fn_p_stActionPitDecisionEnd(void *p_vParam, void *p_vContext, stEventAction *p_stNode);
stEventAction *fn_p_stActionPitAutoGuide(void *p_vParam, void *p_vContext, stEventAction *p_stNode);
stEventAction *fn_p_stActionPitEntry(void *p_vParam, void *p_vContext, stEventAction *p_stNode);
stEventAction *fn_p_stActionPitExit(void *p_vParam, void *p_vContext, stEventAction *p_stNode);
stEventAction *fn_p_stActionPitEntryWrongWay(void *p_vParam, void *p_vContext, stEventAction *p_stNode);

// ---- the competitor's side of the actions (a car, not a trigger context) ----
void fn_vPitDecision(stCompetitor *p_stComp);
void fn_vPitEntry(stCompetitor *p_stComp);
void fn_vPitExit(stCompetitor *p_stComp);
void fn_vPitAutoGuide(stCompetitor *p_stComp);
// Whether a computer car wants a stop: damage, or less fuel than the laps left take; never
// a car out of the race.
bool fn_bWantsPitStop(const stCompetitor *p_stComp);
// The fuel the car used on its last lap (16.16 litres), 0 before one is known.
tdrReal fn_rLapFuelUse(const stCompetitor *p_stComp);
// The fuel load the crew gives a computer car: what the laps left take with a margin, at most
// a full load; 0 when its fuel is enough (no refuelling).
constexpr tdrReal C_rPitFullLoad = 100 * C_rOne;
tdrReal fn_rPlannedPitFuel(const stCompetitor *p_stComp);
// Cars of one racing team: the roster's team of their drivers (else their team index).
bool fn_bTeamMates(const stCompetitor *p_stA, const stCompetitor *p_stB);

// ---- boxes ----
bool fn_bCircuitHasPitLane();
int32_t fn_lGetPitBox(const stCompetitor *p_stComp);
void fn_vReadPitOrder();
// Nearest pit-lane point and approach value of every box; the lane's exit for the hand-back.
void fn_vPreparePitBoxes();
// The box's frame: its position, forward along its direction, up z.
void fn_vPitBoxFrame(int32_t lBox, stTransform *p_stFrame);
void fn_vResetPitTables();
// Each car's fuel now is the start load the fuel estimate of the stop decision counts from.
void fn_vRecordPitStartFuel();
void fn_vMakeDifficultyFileName(char *szName, uint32_t ulFlags);

// ---- approach ----
int32_t fn_bGetPitLaneTarget(stCompetitor *p_stComp, stVector *p_stTarget);
bool fn_bGuideIntoPitBox(stCompetitor *p_stComp);
// The steering target of the final approach: the box's direction f, blended with the car's
// horizontal heading h over the last two metres (d the distance along f from the box, below
// 0 before it): the heading's share is sin(C_rPitSteerBlend x -d); f itself from the box on.
stVector fn_stPitSteerTarget(const stVector &h, const stVector &f, tdrReal d);
// The guidance steering (a fraction of the lock, negative left) that turns the car's heading
// onto a horizontal direction, as the computer drivers steer to a point.
tdrReal fn_rPitSteerOnto(const stCompetitor *p_stComp, const stVector &stTo);
// The crew holds the car: from the box's reach to the release (its pit states 2 to 16).
bool fn_bPitCrewHolds(const stCompetitor *p_stComp);
// No car drives in the lane beside the car's box or up to it from behind: a car the crew
// releases now does not pull out into another.
bool fn_bPitLaneClear(const stCompetitor *p_stComp);
constexpr tdrReal C_rPitTrafficBehind = -20 * C_rOne;
constexpr tdrReal C_rPitTrafficBeside = -6 * C_rOne;
constexpr tdrReal C_rPitTrafficAhead = 10 * C_rOne;
constexpr tdrReal C_rPitTrafficSide = C_rOne; // from the box's line towards the lane
constexpr tdrReal C_rPitTrafficSpeed = C_rOne;
// Another car stands in this car's box and has not been released yet.
bool fn_bPitBoxTaken(const stCompetitor *p_stComp);
bool fn_bPitSpeedLimitApplies(const stCompetitor *p_stComp);

// ---- the stop ----

// Crew roles (the role selects its model).
constexpr int32_t C_lRoleWheel = 2;
constexpr int32_t C_lRoleJackFront = 3;
constexpr int32_t C_lRoleJackRear = 4;
constexpr int32_t C_lRoleOptional1 = 5;
constexpr int32_t C_lRoleOptional2 = 6;
constexpr int32_t C_lRoleWork = 7;
constexpr int32_t C_lRoleRelease = 8;
// Crew members per car: four wheel changers, the two jacks, two optional, work, release.
constexpr int32_t C_lNbCrew = 10;

// The pit menu's choice for a stop.
struct stPitChoice {
  tdrReal lFuel;   // fuel load (16.16, as the car's fuel), 0 no refuelling
  int32_t lChoice; // 0 nothing, 1 fuel only, 2 wheels and fuel
  int32_t lTyres;  // tyre set
};
// The choice of a competitor (players: their pit menu; computer cars: its defaults).
void fn_vGetPitChoice(const stCompetitor *p_stComp, stPitChoice *p_stChoice);
// The car's sound slot of the crew's work on the car.
constexpr int32_t C_lPitWorkSoundSlot = 52;
// Whether the player of a car in its box moves it: the accelerate of the player's controls.
bool fn_bPlayerMovesCar(const stCompetitor *p_stComp);

struct stPitStopRecord {
  stAnim *a_p_stCrew[C_lNbCrew]; // null: no member
  int32_t lBox;
  stPitChoice stChoice;
  tdrReal rBodyLift;  // current lift of the body
  tdrReal rStateTime; // race time the state began
  int32_t lStops;     // stops done this race
  int32_t lMaxSimultaneous;
  uint8_t ucOptional;   // members 5 and 6 exist
  uint8_t ucWheelsDone; // bit per wheel
  uint8_t bMenuOpened;  // the player's pit menu was opened for this stop
};
extern stPitStopRecord g_a_stPitStops[26];
// States passed in order, per competitor (tests and the state log): at most 64.
extern int32_t g_a_a_lPitStateLog[26][64];
extern int32_t g_a_lPitStateLogCount[26];

// Work times (16.16 s): each wheel; the work member's own work, to which the refuelling adds
// the fuel the car takes at the rig's rate (litres a second).
constexpr tdrReal C_rPitWheelTime = 3 * C_rOne;
constexpr tdrReal C_rPitWorkTime = C_rOne;
constexpr tdrReal C_rPitFuelRate = 10 * C_rOne;
// How long the work member works on a car for a choice: its own work and the fuel the car
// takes (the load less what is in its tank).
tdrReal fn_rPitWorkTime(const stCompetitor *p_stComp, const stPitChoice &stChoice);

void fn_vInitPitStops();
void fn_vPitStopStep(stCompetitor *p_stComp);
void fn_vPitStopStepAll();
bool fn_bPitGuidanceConfirmed(const stCompetitor *p_stComp);
