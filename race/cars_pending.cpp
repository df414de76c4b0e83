// Stand-ins for what the car code needs of subsystems not built yet. Weak, so that
// the owner's definition, or another stand-in, takes precedence.
#include "race/cars_pending.h"

#include "sim/car.h"

// Default definitions for the state and hooks that the car code links against: race settings,
// sound, comments, replay, particles, wheels and retirement. The sound, comment, replay, tyre-set
// and seating hooks do no real work; they count calls or keep the last event in the pending
// variables, where it can be read back. Retirement and the wheel update do change the car's data.
// A strong definition elsewhere replaces one of these at link time, together with any initial
// value given here.
#define ZARN_WEAK __attribute__((weak))

ZARN_WEAK stCompetitor g_a_stCompetitor[C_lNbMaxCompetitors];
ZARN_WEAK int32_t g_lNbCompetitors;
ZARN_WEAK int32_t g_lNbRaceHumans;
ZARN_WEAK int32_t g_lNbRaceComputers;
ZARN_WEAK int32_t g_lRaceStartState;
ZARN_WEAK int32_t g_lStartProcedure;
ZARN_WEAK uint8_t g_bStartSettling;
ZARN_WEAK tdrReal g_rRaceTime;
ZARN_WEAK uint8_t g_ucGameType = 1;
ZARN_WEAK uint8_t g_ucGameMode;
ZARN_WEAK int32_t g_lRaceLengthPercent = 100;
ZARN_WEAK uint8_t g_bEasyDriving;
ZARN_WEAK uint8_t g_bSuspensionBreaking;
ZARN_WEAK uint8_t g_bFollowNetworkHost;
ZARN_WEAK uint8_t g_bSplitScreen;
ZARN_WEAK int32_t g_lWeatherSetting;
ZARN_WEAK int32_t g_lRaceWeather;
ZARN_WEAK int32_t g_lRaceLaps;
ZARN_WEAK int32_t g_a_lModePair[2];
ZARN_WEAK int32_t g_lPlayerGridSlot[2] = {0, 1};
ZARN_WEAK char g_szCircuitFile[256];
ZARN_WEAK stCircuitEntry g_a_stCircuitEntries[C_lNbMaxCircuitEntries];
ZARN_WEAK int32_t g_lSelectedCircuit;
// The initialiser gives -1 to element 0 alone; the other 31 elements start at 0.
ZARN_WEAK int32_t g_a_lCustomDrivers[32] = {-1};

ZARN_WEAK int32_t g_lPendingTyreSetCalls;
ZARN_WEAK void fn_vInitTyreSets(int32_t, int32_t) { ++g_lPendingTyreSetCalls; }
ZARN_WEAK bool fn_bPitSpeedLimitApplies(const stCompetitor *) { return false; }

ZARN_WEAK stCarBruit *g_p_stRaceCarSound;
ZARN_WEAK int32_t g_lImpactSoundVolume = 100;
ZARN_WEAK int32_t g_lEngineSoundVolume = 100;
ZARN_WEAK void *g_p_vPendingLastSound;
ZARN_WEAK int32_t g_lPendingSoundCount;
// Starting at -1 keeps "nothing queued yet" apart from event 0.
ZARN_WEAK int32_t g_lPendingLastComment = -1;
ZARN_WEAK int32_t g_lPendingLastReplayEvent = -1;

// Returning true makes the caller take the sound as started, although nothing is played.
ZARN_WEAK bool fn_bPlaySoundOnObject(void *, uint32_t, void *p_vEvent, int32_t, int32_t, int32_t) {
  g_p_vPendingLastSound = p_vEvent;
  ++g_lPendingSoundCount;
  return true;
}
ZARN_WEAK bool fn_bQueueComment(int32_t lEvent, uint8_t) {
  g_lPendingLastComment = lEvent;
  return true;
}
ZARN_WEAK void REPLAY_fn_vAddCarEvent(int32_t, int32_t lCode) { g_lPendingLastReplayEvent = lCode; }

ZARN_WEAK tdrReal g_rTrackWetness;
ZARN_WEAK uint8_t g_aucRearLightFrames[C_lNbMaxCompetitors];
ZARN_WEAK int32_t g_aa_lTreadTrailActive[C_lNbMaxCompetitors][4];
ZARN_WEAK stCarPartState g_aa_stCarParts[C_lNbMaxCompetitors][7];
ZARN_WEAK uint8_t g_aucSparkMask[C_lNbMaxCompetitors];
ZARN_WEAK uint8_t g_aucReplayEffects[C_lNbMaxCompetitors];
ZARN_WEAK int32_t fn_lSpawnBodyParticles(int32_t, int32_t, const stVector *) { return 1; }
ZARN_WEAK int32_t fn_lSpawnBodyParticlesUp(int32_t, int32_t, const stVector *) { return 1; }
ZARN_WEAK void fn_vStopBodyParticles(int32_t) {}

// Sets the retired bit on the competitor itself. The strong definition in race/classification.cpp,
// when linked, changes the entry's state instead.
ZARN_WEAK void fn_vRetireFromClassification(stCompetitor *p_stComp) { p_stComp->aucFlags[1] |= 1; }
ZARN_WEAK int32_t g_a_lWrongWayCounter[C_lNbMaxCompetitors];
ZARN_WEAK int32_t g_lPendingSeatCount;
ZARN_WEAK void fn_vSeatTrackCursor(stCar *, const stStartPosition *, int32_t) { ++g_lPendingSeatCount; }

// Each wheel's local offset is turned into world axes by the transposed orientation and added to
// the car's position. With an identity orientation, a car at (10, 0, 5) and an offset of (1, 0, 2)
// give (11, 0, 7). The ground plays no part in this.
ZARN_WEAK void fn_vUpdateWheelPositions(stMeca *p_stMeca) {
  for (stWheel &stW : p_stMeca->ax_stWheel) {
    stVector stWorld;
    fn_vRotateVectorTransposed(&stWorld, &p_stMeca->stOrientation, &stW.stLocalOffset);
    stW.stContactPoint = {p_stMeca->stPosition.x + stWorld.x, p_stMeca->stPosition.y + stWorld.y,
                          p_stMeca->stPosition.z + stWorld.z};
  }
}
