// In-race car state exchange: every 50 ms at most, each machine broadcasts one car-data
// message with a compact record of every car it simulates; receivers keep the latest
// state of each remote car and, every frame, hand each remote car to the motion
// prediction (net/net_predict.h), which drives it towards where it should be now.
//
// Car record, 21 bytes (22 with a damage byte), 16-bit fields signed little-endian:
//   0 x >> 14 | 2 y >> 14 | 4 z >> 10 | 6 x speed | 8 y speed (raw when |vx|+|vy| is
//   below 0.5 m/s, else >> 10) | 10 z speed >> 9 | 12 heading x 10430.3 | 14 zero |
//   16 x bits 10-13 (high nibble), y bits 10-13 | 17 point index bits 0-7 | 18 section |
//   19 bit 0 raw speeds, bit 1 damage byte follows, bit 3 direction, bits 4-7 gear |
//   20 bits 0-4 car, bits 5-7 point index bits 8-10 | 21 damage bits.
// A message holds at most 11 records, then a zero trailer (6 bytes, 4 with no record).
#pragma once
#include <cstdint>

#include "core/maths.h"
#include "race/competitor.h"

constexpr uint8_t C_ucNetMsgCarData = 100;
constexpr int32_t C_lNetMsgHeader = 5;       // session time (4 bytes), type
constexpr int32_t C_lNetMsgMaxPayload = 250; // a received message is at most 255 bytes
constexpr int32_t C_lNetMsgBufferSize = 260; // the senders' buffers
constexpr int32_t C_lNetCarRecord = 21;      // + 1 with a damage byte
constexpr int32_t C_lNetCarsPerMessage = 11; // 11 records of 22 bytes and the trailer fit in 250
constexpr int32_t C_lNetCarSlots = C_lNbMaxCompetitors;
constexpr int32_t C_lNetDelayRing = 8;
constexpr int32_t C_lNetMaxDelayMs = 1000; // the prediction never looks further back
constexpr int32_t C_lNetStartSmallestAge = 1638400;

// Damage bits of a record: wheels 0-3, the body, and the car's damage state.
constexpr uint8_t C_ucNetDamageBody = 0x10;
constexpr uint8_t C_ucNetDamageStateMask = 0xC0;

// The latest state received for a remote car.
struct stNetCarState {
  uint32_t ulStamp; // session ms of the message that carried the record
  stVector stPosition;
  stVector stPrevPosition;
  stVector stSpeed;
  tdrReal rSignedSpeed; // length of the speed, negative against the heading
  tdrReal rHeading;     // radians
  tdrReal rCos, rSin;
  stTrackCursor stCursor;
  stVector stTrackDirection; // of the ideal track at the cursor's point
  tdrReal rAlong;            // offset of the position from the point along the track
  stVector stLateral;        // and across it
  uint8_t ucGear;
  uint8_t ucDirection;
  uint16_t uwFramesSinceUpdate; // stops at 65535
};

// What each car slot keeps besides: the send and damage bookkeeping, and the state of
// the motion prediction.
struct stNetCarShared {
  uint32_t ulLastSend;
  uint32_t ulLastReceive;
  uint8_t ucDamageRecordsSent; // records with a damage byte since the bits last changed
  uint8_t ucDamageBits;        // sender: the bits last sent; receiver: the accumulated bits
  uint8_t ucNewDamage;         // receiver: bits the damage code has not taken yet
  stVector stCorrection;       // 0.75 x the received lateral offset from the track
  // Prediction.
  tdrReal rHeading;
  stVector stHeading; // unit heading vector
  stVector stBase;
  stVector stTarget;
  stVector stPrevReceivedSpeed;
  stVector stSpeedChange;
  tdrReal rPredictedDistance;
  tdrReal rReachedDistance;
  tdrReal rSpeedReference;
  tdrReal rSteerTarget;
  tdrReal rSearchSteer;       // the steering the target search chose
  stVector stTargetDirection; // the track direction at the point the search chose
  uint32_t ulControl;
  stVector stSeedHeading;
  tdrReal rSeedValue;
  tdrReal rEngineLimit;  // the car's engine limit at the race start
  tdrReal rPrevDistance; // the chase's distance on the previous frame, negative when behind
  stVector stLastBody;   // the body contact point at the last update (timing lines crossed since)
};

struct stNetDelayStats {
  int32_t lSmallestAge;
  int32_t a_lDelays[C_lNetDelayRing];
  int32_t lSum;
  int32_t lWrite;
  int32_t lCount;
};

extern stNetCarState g_a_stNetCarState[C_lNetCarSlots];
extern stNetCarShared g_a_stNetCarShared[C_lNetCarSlots];
extern stNetDelayStats g_stNetDelayStats;
// The car index at which the next message starts giving damage bytes.
extern int32_t g_lNetDamageRoundRobin;
// Which local car opens the next message when there are more than fit in one.
extern int32_t g_lNetSendCursor;
// Set once a computer-driven network car got its first target 10 m ahead (per race).
extern uint8_t g_bNetFirstTargetSeeded;

// The session clock the exchange stamps and ages records with (milliseconds, wrapping):
// by default the session time that stamps the messages (counted from the race start).
typedef uint32_t (*tdpfnNetSessionClock)();
void NETCAR_fn_vSetSessionClock(tdpfnNetSessionClock p_fnClock); // null: the session time
uint32_t NETCAR_fn_ulSessionTime();

// The session time of the state the cars are in after the last race frame's simulation,
// and whether a frame ran in this race; the session time of that frame's update (the frame
// time, taken right after it, steps the next frame's simulation).
extern uint32_t g_ulNetStateTime;
extern uint8_t g_bNetStateTimeSet;
extern uint32_t g_ulNetLastUpdateTime;
// The session time of the state the local cars are in: that of the update before the last
// race frame's (the last frame simulated the time up to it), the last update's for the
// race's first frame, or the session time when no frame of this race has run yet. The
// network trace notes the positions with it.
uint32_t NETCAR_fn_ulStateTime();

// Builds a car-data message in a_ucMessage (at least 260 bytes): type 100 at offset 4,
// the records and the trailer from offset 5; *p_uwPayload receives the payload length.
// The sender writes the time stamp.
void NETCAR_fn_vPackCarMessage(uint8_t *a_ucMessage, uint16_t *p_uwPayload);
// Parses a received car-data message of lTotal bytes (header included) from the
// machine ucSender. Records for cars that machine does not drive are skipped.
void NETCAR_fn_vUnpackCarMessage(const uint8_t *a_ucMessage, int32_t lTotal, uint8_t ucSender);
// At the race start of a network race: clears the records, gives every network car full
// car physics without a driver and seeds its received state from where it stands.
void NETCAR_fn_vInitRemoteCarsForRace();
// Every race frame after the simulation: drives each network car by the prediction, and
// times it at the timing lines it crossed since the last frame.
void NETCAR_fn_vUpdateRemoteCars();
// Relative delay of a message of the given age (its age less the smallest age seen),
// averaged over the last 8.
int32_t NETCAR_fn_lAverageDelay(int32_t lAge);
// The new damage bits received for the car (cleared by the call); *p_ucDamaged
// receives all the bits received so far.
int32_t NETCAR_fn_lGetRemoteDamageEvents(stCompetitor *p_stComp, uint8_t *p_ucDamaged);

// The damage bits of a car as a record carries them.
uint8_t NETCAR_fn_ucDamageBits(int32_t lCar);
