// Particles of the cars: wheel debris (clumps of the surface thrown by a spinning wheel,
// falling back and thrown again) and body particles (bursts and streams leaving a point
// of the body). Each effect hands out ten emitter slots; random values come from tables
// of 100 drawn at initialisation and walked cyclically.
#pragma once
#include <cstdint>

#include "core/maths.h"

constexpr int32_t C_lNbParticleSlots = 10;
constexpr int32_t C_lNbParticleRandoms = 100;
constexpr int32_t C_lNbMaxParticles = 100;
// Busy slots from which only the car of the first player view may start an emitter.
constexpr int32_t C_lDebrisBusyLimit = 6;
constexpr int32_t C_lSparkBusyLimit = 7;
constexpr int32_t C_lParticleStepCap = 3270;
constexpr int32_t C_lDebrisKindSpin = 1;
constexpr int32_t C_lSparkBurst = 0;
constexpr int32_t C_lSparkStream = 1;
constexpr int32_t C_lSparkBurstSteps = 25;

struct stDebrisEmitter {
  int32_t lActive; // live particles
  int32_t lMax;    // 10 for wheels 0 and 2, 100 for wheels 1 and 3
  int32_t lKind;
  uint8_t bBusy;
  int32_t lCar, lWheel;
  int32_t lRandomStart;
  stVector stSpawnOffset; // the wheel's position in the car frame
  int32_t lDone;
  uint8_t bStopping;
  stVector a_stPositions[2 * C_lNbMaxParticles];
  stVector a_stVelocities[C_lNbMaxParticles];
};

struct stSparkEmitter {
  int32_t lKind; // burst or stream
  int32_t lCount;
  int32_t lMax;
  int32_t lPerStep; // stream emission per step, 0 once stopped
  uint8_t bBusy;
  int32_t lSteps;
  int32_t lRandomStart;
  int32_t lLifetimeRange;
  int32_t lCar, lSlot;
  int32_t lNextEmit;     // the stream's next slot
  stVector stSpawnPoint; // car frame
  stVector stSpawnWorld;
  stVector stDirection;                          // world
  stVector a_stPositions[2 * C_lNbMaxParticles]; // current, then previous
  stVector a_stVelocities[C_lNbMaxParticles];
  int32_t a_lLifetime[2][C_lNbMaxParticles]; // remaining, and as given (for the age)
};

// An effect's slot table: -1 free, else the slot's own index.
struct stParticleSlots {
  int32_t a_lSlot[C_lNbParticleSlots];
  int32_t lBusy;
  uint8_t a_bFreed[C_lNbParticleSlots];
};

extern stDebrisEmitter g_a_stDebrisEmitters[C_lNbParticleSlots];
extern stSparkEmitter g_a_stSparkEmitters[C_lNbParticleSlots];
extern stParticleSlots g_stDebrisSlots;
extern stParticleSlots g_stSparkSlots;

// Debris random tables.
extern tdrReal g_a_rDebrisMagnitude[C_lNbParticleRandoms];
extern stVector g_a_stDebrisDirection[C_lNbParticleRandoms];
extern stVector g_a_stDebrisOffset[C_lNbParticleRandoms];
extern float g_a_fDebrisCorner[16];
// Body-particle tables.
extern int32_t g_a_lSparkLifetime[C_lNbParticleRandoms];
extern float g_a_fSparkSpeed[C_lNbParticleRandoms];
extern float g_a_fSparkFactor[C_lNbParticleRandoms];
extern float g_a_fSparkAzimuthCos[C_lNbParticleRandoms], g_a_fSparkAzimuthSin[C_lNbParticleRandoms];
extern float g_a_fSparkElevationCos[C_lNbParticleRandoms], g_a_fSparkElevationSin[C_lNbParticleRandoms];
extern stVector g_a_stSparkOffset[C_lNbParticleRandoms];
extern int32_t g_a_lSparkStart[6];
extern stVector g_a_stSparkDirections[20];
extern float g_a_fSparkColour[26][4]; // red, green, blue, and the fourth ramp (the tail's alpha)

void fn_vInitWheelParticles();
void fn_vInitBodyParticles();
void fn_vResetWheelParticles();
void fn_vResetBodyParticles();
void fn_vSeedParticleRandom(uint32_t ulSeed);

int32_t fn_lSpawnWheelParticles(int32_t lCar, int32_t lWheel, const stVector *p_stWheelOffset);
void fn_vStopWheelParticles(int32_t lCar, int32_t lWheel);
int32_t fn_lSpawnBodyParticles(int32_t lCar, int32_t lIntensity, const stVector *p_stCarPoint);
int32_t fn_lSpawnBodyParticlesUp(int32_t lCar, int32_t lIntensity, const stVector *p_stCarPoint);
void fn_vStopBodyParticles(int32_t lCar);

// A wheel's debris emitter taken for a car: its count (at most 100), a random start in the
// tables and the wheel's offset; then every particle's velocity and start position.
void fn_vSetupDebrisEmitter(stDebrisEmitter *p_stEmitter, int32_t lCar, int32_t lWheel, int32_t lCount,
                            const stVector *p_stWheelOffset);
void fn_vMakeDebrisVelocities(stDebrisEmitter *p_stEmitter);
// A spark emitter's direction from the car's speed, turned by the car; then its particles'
// velocities and start offsets around it, with their lifetimes.
struct stCar;
void fn_vSparkDirection(stSparkEmitter *p_stEmitter, const stCar *p_stCar);
void fn_vMakeSparkVelocities(stSparkEmitter *p_stEmitter);

void fn_vSetWheelParticleRate(stDebrisEmitter *p_stEmitter);
void fn_vStepWheelParticles(stDebrisEmitter *p_stEmitter);
void fn_vStepSparkEmitter(stSparkEmitter *p_stEmitter);
// Entry of the direction table for the car's speed (1/256 units a second).
int32_t fn_lSparkDirectionIndex(int32_t lSpeed);

// The view the spawns test visibility against: the last view drawn (its current sector
// and camera).
void fn_vSetParticleView(int32_t lSector, const stTransform *p_stCamera);
// Advance and draw every busy emitter in a view.
void fn_vDrawWheelParticles(int32_t lSector, const stTransform *p_stCamera);
void fn_vDrawBodyParticles(int32_t lSector, const stTransform *p_stCamera);
