// A test's driver for the player's car: it follows a sample circuit's centre line, or a line
// beside it, through the game's driver channel (platform/plat_driver.h, the input script's
// "drive" line).
//
// The controller aims at a point of the centre line ahead of the car (pure pursuit): the
// wheels' angle that puts the car on an arc through it is wanted, and a steering key is held
// while the wheels are more than a dead band short of it on its side, none otherwise (the
// wheels come back towards straight ahead by themselves); at a few frames a second the band
// grows to half the turn a key gives in one frame. The speed aimed at is a share of the ideal line's speeds,
// lowered ahead of each slower stretch as far as a gentle braking needs, and capped: slow
// enough to hold the road when the game runs at 10 frames a second on a loaded machine. The
// accelerator is held below it, the brake above it, neither within a band around it.
//
// A car that makes no way along the line (held against a wall, pinned after a crash, or
// turning about the wrong way) is got free: once the controller has seen it move, a car that
// has not come a stretch further along the line for a while (by the clock and by the number of
// states) stops with the brake and shift-down keys held, which select reverse in the automatic
// gearbox (first, neutral, reverse), backs up with the wheels turned against the way it wants to
// go, for a stretch or a while, then stops with the shift-up key held (back to neutral, from
// which the gearbox takes first gear as the engine revs) and drives on. A car whose aimed-at
// point lies behind it turns round at full lock, slowly.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/writers/circuit_sample.h"

struct TST_stCarState {
  uint32_t ulMs = 0;
  double a_dPosition[3] = {};
  double a_dVelocity[3] = {};
  double a_dForward[3] = {};
  double dSteer = 0; // rad, to the right above 0
  int32_t lLaps = 0;
  bool bResults = false;
};
// The game's state line into a state; false when it is not one.
bool TST_fn_bParseCarState(const std::string &sLine, TST_stCarState *p_stState);

struct TST_stDriverTuning {
  double dSpeedShare = 0.7;    // of the ideal line's speed
  double dTopSpeed = 42.0;     // m/s
  double dBrakingRate = 5.0;   // m/s2 the speed profile is lowered by ahead of a slower stretch
  double dSpeedBand = 1.0;     // m/s either side of the aimed speed: neither pedal
  double dLookAheadMin = 14.0; // m
  double dLookAheadTime = 0.7; // s of the car's speed added to the look-ahead
  double dWheelBase = 3.0;     // m, of the arc worked out to the point aimed at
  double dMaxSteer = 0.3;      // rad, the most the wheels are turned
  double dDeadBand = 0.01;     // rad either side of the wheels' wanted angle: no key
  // Getting free: the car has once gone this fast before it can be stuck (the grid's
  // countdown holds it at a standstill with the accelerator held).
  double dArmSpeed = 3.0; // m/s
  // Stuck: not this far further along the line in this time and this many states.
  double dStuckDistance = 10.0; // m
  double dStuckTime = 4.0;      // s
  int iStuckStates = 20;
  // Each shift stage lasts this long and this many states (a shift takes a quarter second).
  double dShiftTime = 1.0; // s
  int iShiftStates = 8;
  // Backing up ends after this distance, or this time and this many states.
  double dReverseDistance = 6.0; // m
  double dReverseTime = 3.0;     // s
  int iReverseStates = 15;
  double dTurnSpeed = 8.0; // m/s aimed at while the point aimed at lies behind the car
  // The line followed: the centre line moved this far to its left (to its right below 0).
  double dLineOffset = 0.0; // m
};

// The keys the controller holds.
constexpr uint8_t TST_C_ucAccelerate = 0x1E, TST_C_ucBrake = 0x2C, TST_C_ucLeft = 0x33, TST_C_ucRight = 0x34;
constexpr uint8_t TST_C_ucShiftUp = 0x39, TST_C_ucShiftDown = 0x1D;
constexpr uint8_t TST_C_ucEscape = 0x01;

// The controller's way of driving: along the line, or one stage of getting free.
enum class TST_eDriveMode { Drive, StopForReverse, Reverse, StopForForward };

class TST_cCircuitDriver {
public:
  explicit TST_cCircuitDriver(const stWrtTrackLayout &stLayout, const TST_stDriverTuning &stTuning = {});
  // The keys to hold for this state (any of the six above).
  std::vector<uint8_t> fn_a_ucKeys(const TST_stCarState &stState);
  // The followed line's slice nearest the car at the last state, and the car's distance to it (m).
  int fn_iSlice() const { return m_iSlice; }
  double fn_dOffCentre() const { return m_dOffCentre; }
  size_t fn_ulSlices() const { return m_a_dX.size(); }
  double fn_dAimedSpeed() const { return m_dAimed; }
  double fn_dWantedSteer() const { return m_dWanted; }
  TST_eDriveMode fn_eMode() const { return m_eMode; }
  // A new race: the car has not moved yet, nor is it being got free.
  void fn_vNewRace();
  // How many times the car was found stuck.
  int fn_iStuckCount() const { return m_iStuckCount; }

private:
  int fn_iNearest(double x, double y);
  void fn_vEnter(TST_eDriveMode eMode, const TST_stCarState &st);
  TST_stDriverTuning m_stTuning;
  std::vector<double> m_a_dX, m_a_dY, m_a_dSpeed; // per slice (5 m apart)
  int m_iSlice = -1;
  double m_dOffCentre = 0, m_dAimed = 0, m_dWanted = 0;
  // The last state's time and wheels, the key it held (1 right, -1 left), the turning rate
  // of a held key (rad/s) and the largest angle seen (the lock, once reached).
  uint32_t m_ulLastMs = 0;
  double m_dLastSteer = 0;
  int m_iLastKey = 0;
  double m_dTurnRate = 0, m_dLockSeen = 0.3;
  // Getting free: the mode, since when (ms) and for how many states; the slice and time the
  // stuck watch started at; where the car was when the mode began.
  TST_eDriveMode m_eMode = TST_eDriveMode::Drive;
  uint32_t m_ulModeMs = 0;
  int m_iModeStates = 0;
  bool m_bArmed = false;
  int m_iWatchSlice = -1;
  uint32_t m_ulWatchMs = 0;
  int m_iWatchStates = 0;
  double m_dModeX = 0, m_dModeY = 0;
  int m_iStuckCount = 0;
};

// What a channel saw, for the test's checks and messages.
struct TST_stDriveSummary {
  uint64_t ullStates = 0;
  int32_t lMaxLaps = 0;
  bool bResults = false, bEscaped = false;
  double dMaxOffCentre = 0; // m, over the states before the results board
  double dMaxSpeed = 0;     // m/s
  int iStuck = 0;           // times the car was found stuck and backed up
  std::string sError;       // a malformed state line, or nothing
  std::string fn_sText() const;
};

// Makes the file sFlag once the file sLog holds sText after the first sAfter (an input
// script's "wait" line can wait for it): a test thread looks every 50 ms while it lives.
class TST_cLogFlag {
public:
  TST_cLogFlag(const std::string &sLog, const std::string &sAfter, const std::string &sText, const std::string &sFlag);
  ~TST_cLogFlag();
  TST_cLogFlag(const TST_cLogFlag &) = delete;
  TST_cLogFlag &operator=(const TST_cLogFlag &) = delete;

private:
  std::atomic<bool> m_bStop{false};
  std::thread m_xThread;
};

// Listens on a Unix socket (in a short folder of its own) and drives the game that connects: the controller
// until the results board shows, then (when asked) Escape a few frames later, which ends the
// race; then the channel closes. A run writes its states (every 10th) with the driver's
// view of them into "driver.states" of the folder given, for a look after a failure.
class TST_cDriverChannel {
public:
  TST_cDriverChannel(const std::string &sFolder, const stWrtTrackLayout &stLayout, bool bEscapeAfterResults = true,
                     const TST_stDriverTuning &stTuning = {});
  ~TST_cDriverChannel();
  TST_cDriverChannel(const TST_cDriverChannel &) = delete;
  TST_cDriverChannel &operator=(const TST_cDriverChannel &) = delete;
  const std::string &fn_sSocket() const { return m_sSocket; }
  TST_stDriveSummary fn_stSummary() const;

private:
  void fn_vRun(int iListen);
  void fn_vServe(int iConn);
  std::string m_sSocket, m_sStates;
  TST_cCircuitDriver m_xDriver;
  bool m_bEscape;
  std::atomic<bool> m_bStop{false};
  mutable std::mutex m_xLock;
  TST_stDriveSummary m_stSummary;
  std::thread m_xThread;
};
