// Wheel debris and body particles.
#include "render/particles.h"

#include <cmath>
#include <cstring>

#include "core/shell_util.h"
#include "platform/board.h"
#include "race/competitor.h"
#include "race/race_pending.h"
#include "render/backfire.h"
#include "render/scene.h"
#include "render/tex_display.h"
#include "render/tex_memory.h"
#include "render/transform.h"
#include "render/viewport.h"
#include "sim/car.h"
#include "sim/carbank.h"
#include "sim/damage_services.h"

// Simulates and draws two effects: debris thrown by turning wheels and sparks from car bodies.
// Each has a fixed pool of emitters, where the slot number is also the emitter's index, and both
// draw their variety from random tables filled by the init functions. Those must run before the
// first spawn, because a free slot is marked by -1 and zeroed memory reads as taken. The two draw
// functions also advance the simulation and record the view that wheel spawns are tested against.
// Emitters name their car by number and look it up on each step, so one whose car is gone frees
// itself.
stDebrisEmitter g_a_stDebrisEmitters[C_lNbParticleSlots];
stSparkEmitter g_a_stSparkEmitters[C_lNbParticleSlots];
stParticleSlots g_stDebrisSlots;
stParticleSlots g_stSparkSlots;

// The tables below are indexed by the emitter's random start plus a particle number, modulo their
// size. Neighbouring particles thus differ without new random draws.
tdrReal g_a_rDebrisMagnitude[C_lNbParticleRandoms];
stVector g_a_stDebrisDirection[C_lNbParticleRandoms];
stVector g_a_stDebrisOffset[C_lNbParticleRandoms];
float g_a_fDebrisCorner[16];
int32_t g_a_lSparkLifetime[C_lNbParticleRandoms];
float g_a_fSparkSpeed[C_lNbParticleRandoms];
float g_a_fSparkFactor[C_lNbParticleRandoms];
float g_a_fSparkAzimuthCos[C_lNbParticleRandoms], g_a_fSparkAzimuthSin[C_lNbParticleRandoms];
float g_a_fSparkElevationCos[C_lNbParticleRandoms], g_a_fSparkElevationSin[C_lNbParticleRandoms];
stVector g_a_stSparkOffset[C_lNbParticleRandoms];
int32_t g_a_lSparkStart[6];
stVector g_a_stSparkDirections[20];
// One row per age from 0 to 25, holding red, green, blue and the alpha of the streak's tip.
float g_a_fSparkColour[26][4];

namespace {

// Shared by both effects, so the order of the init calls and spawns changes what each of them
// gets.
uint32_t g_ulParticleSeed = 1;
// The view the spawns test against.
struct stParticleView {
  // False until a draw function has run once; wheel spawns are refused until then.
  bool bSet;
  int32_t lSector;
  stTransform stCamera;
} g_stParticleView;

constexpr double C_dPi = 3.14159265358979323846;
constexpr float C_a_fDebrisRed[16] = {226, 218, 211, 203, 196, 188, 181, 173, 166, 158, 151, 143, 136, 128, 121, 113};
constexpr float C_a_fDebrisGreen[16] = {194, 185, 176, 167, 158, 149, 140, 131, 122, 113, 104, 95, 86, 77, 68, 59};
constexpr float C_a_fDebrisBlue[16] = {8, 8, 7, 7, 7, 7, 6, 6, 6, 6, 5, 5, 5, 5, 4, 0};

int32_t fn_lRandom() {
  // Unsigned arithmetic, so the wrap is well defined. The result keeps 15 bits, 0 to 32767.
  g_ulParticleSeed = g_ulParticleSeed * 214013u + 2531011u;
  return (int32_t)((g_ulParticleSeed >> 16) & 0x7FFF);
}
// Uniform in [0, 1) in steps of 1/255.
double fn_dUnit() { return (double)(fn_lRandom() % 255) / 255.0; }

stVector fn_stV(double x, double y, double z) { return {fn_rFromFloat(x), fn_rFromFloat(y), fn_rFromFloat(z)}; }

// Axes given as rows: a x row0 + b x row1 + c x row2.
stVector fn_stTurn(const stMatrix &m, const stVector &v) {
  // Products are formed in 64 bits and shifted back one by one to 16.16. Indexing from the first
  // member relies on x, y and z lying next to each other.
  stVector st;
  for (int k = 0; k < 3; ++k)
    (&st.x)[k] =
        fn_lWrapTo32((((int64_t)(&m.a_stRow[0].x)[k] * v.x) >> 16) + (((int64_t)(&m.a_stRow[1].x)[k] * v.y) >> 16) +
                     (((int64_t)(&m.a_stRow[2].x)[k] * v.z) >> 16));
  return st;
}
stVector fn_stPlus(const stVector &a, const stVector &b) {
  return {fn_lWrapAdd(a.x, b.x), fn_lWrapAdd(a.y, b.y), fn_lWrapAdd(a.z, b.z)};
}
// Takes a point in car axes, turns it by the car's orientation and adds the displayed position.
stVector fn_stCarToWorld(const stCar *p_stCar, const stVector &stLocal) {
  return fn_stPlus(p_stCar->stDisplayPosition, fn_stTurn(p_stCar->stMeca_.stOrientation, stLocal));
}
stVector fn_stScaled(const stVector &v, tdrReal r) { return {fn_rMul(v.x, r), fn_rMul(v.y, r), fn_rMul(v.z, r)}; }

// Caps the time step so that a long frame does not fling particles far away.
int32_t fn_lStep() { return g_lDeltaTime < C_lParticleStepCap ? g_lDeltaTime : C_lParticleStepCap; }

// Null for a number outside the race, and also when the competitor has no car, so callers test the
// result instead of the index.
const stCar *fn_p_stCarOf(int32_t lCar) {
  if (lCar < 0 || lCar >= C_lNbMaxCompetitors || lCar >= g_lNbCompetitors) return nullptr;
  return g_a_stCompetitor[lCar].p_stCar;
}

// The car passes the view's sector test and its sphere is in the frustum.
bool fn_bCarVisible(int32_t lSector, const stCar *p_stCar, const stTransform *p_stCamera) {
  if (!p_stCar || !fn_bCarInViewSectors(lSector, p_stCar, p_stCamera)) return false;
  // A car without a 3D model or prism is tested with radius 0.
  const tdrReal rRadius =
      p_stCar->p_st3DCar && p_stCar->p_st3DCar->p_stPrisme ? p_stCar->p_st3DCar->p_stPrisme->rRadius : 0;
  const stVector d = {fn_lWrapSub(p_stCar->stDisplayPosition.x, p_stCamera->stPosition.x),
                      fn_lWrapSub(p_stCar->stDisplayPosition.y, p_stCamera->stPosition.y),
                      fn_lWrapSub(p_stCar->stDisplayPosition.z, p_stCamera->stPosition.z)};
  return fn_lSphereInFrustum(d, rRadius, p_stCamera, 1) != 0;
}

// A start needs a free slot, and from the busy limit on it must be the followed car.
int32_t fn_lTakeSlot(stParticleSlots *p_stSlots, int32_t lLimit, int32_t lCar) {
  if (p_stSlots->lBusy >= lLimit && lCar != fn_lViewFollowedCar(0)) return -1;
  // The lowest free slot wins. When none is left the result is -1, even for the followed car.
  for (int32_t i = 0; i < C_lNbParticleSlots; ++i)
    if (p_stSlots->a_lSlot[i] < 0) {
      p_stSlots->a_lSlot[i] = i;
      p_stSlots->a_bFreed[i] = 0;
      ++p_stSlots->lBusy;
      return i;
    }
  return -1;
}

void fn_vFreeSlot(stParticleSlots *p_stSlots, int32_t lSlot) {
  // Freeing a free slot does nothing, which keeps lBusy equal to the number of slots taken.
  if (lSlot < 0 || lSlot >= C_lNbParticleSlots || p_stSlots->a_lSlot[lSlot] < 0) return;
  p_stSlots->a_lSlot[lSlot] = -1;
  p_stSlots->a_bFreed[lSlot] = 1;
  --p_stSlots->lBusy;
}

void fn_vClearSlots(stParticleSlots *p_stSlots) {
  for (int32_t i = 0; i < C_lNbParticleSlots; ++i) p_stSlots->a_lSlot[i] = -1;
  p_stSlots->lBusy = 0;
  std::memset(p_stSlots->a_bFreed, 0, sizeof p_stSlots->a_bFreed);
}

// The length the debris offsets are spread over: the first car's wheel radius.
double fn_dDebrisSpread() {
  // Falls back to 0.3 when the first car has no radius yet.
  const tdrReal r = g_ax_stCars[0].stMeca_.ax_stWheel[0].rRadius;
  return r > 0 ? r / 65536.0 : 0.3;
}

// Offset and direction are at right angles, so particles leave along the tangent of a circle of
// the wheel's size. Normally b runs from -90 to -0.1 degrees and they fly towards positive x and
// up; at the race start it runs from 0 to 89.9 and they fly towards negative x.
void fn_vDrawDebrisDirections(bool bRaceStart) {
  const double a = fn_dDebrisSpread();
  for (int32_t k = 0; k < C_lNbParticleRandoms; ++k) {
    const double b = ((bRaceStart ? 0.0 : -90.0) + (fn_lRandom() % 900) / 10.0) * C_dPi / 180.0;
    const double u = fn_dUnit();
    g_a_stDebrisDirection[k] = fn_stV(-std::sin(b), 0, std::cos(b));
    // The sideways spread is up to 0.125 at the race start and 0.25 otherwise.
    g_a_stDebrisOffset[k] = bRaceStart ? fn_stV(-a * std::cos(b), u / 4 - 0.125, -a * std::sin(b))
                                       : fn_stV(a * std::cos(b), u / 2 - 0.25, a * std::sin(b));
  }
}

const stWheel *fn_p_stWheelOf(const stDebrisEmitter &e) {
  const stCar *p_stCar = fn_p_stCarOf(e.lCar);
  if (!p_stCar || e.lWheel < 0 || e.lWheel > 3) return nullptr;
  return &p_stCar->stMeca_.ax_stWheel[e.lWheel];
}

// Particle i thrown from the wheel: a table direction (mirrored for a wheel turning
// backwards) scaled by the spin, the wheel's radius and a table factor, turned by the
// wheel and the car; it starts on the contact area plus a table offset.
void fn_vThrowDebris(stDebrisEmitter &e, int32_t i) {
  const stCar *p_stCar = fn_p_stCarOf(e.lCar);
  const stWheel *p_stW = fn_p_stWheelOf(e);
  if (!p_stCar || !p_stW) return;
  const int32_t k = (e.lRandomStart + i) % C_lNbParticleRandoms;
  stVector stDir = g_a_stDebrisDirection[k];
  // Only the velocity is mirrored; the start offset keeps its side.
  if (p_stW->rSpinSpeed < 0) stDir.x = -stDir.x;
  // Widened to 64 bits before abs, as the lowest 32-bit value has no positive counterpart. Spin
  // beyond 5 adds no more speed.
  tdrReal rSpin = std::abs((int64_t)p_stW->rSpinSpeed) > 5 * C_rOne ? 5 * C_rOne : fn_lAbs(p_stW->rSpinSpeed);
  // The table holds 2 to just under 4, so the factor runs from 0 to just under 1; an entry of 3
  // gives 0.5. The shift of 37 keeps speed from being tied to direction.
  const tdrReal rFactor = (g_a_rDebrisMagnitude[(k + 37) % C_lNbParticleRandoms] - 2 * C_rOne) / 2;
  stDir = fn_stScaled(fn_stScaled(fn_stScaled(stDir, rSpin), p_stW->rRadius), rFactor);
  // The wheel's turn comes first and the car's second, as the wheel's orientation is relative to
  // the car.
  stDir = fn_stTurn(p_stCar->ax_stWheelDisplay[e.lWheel].stOrientation, stDir);
  e.a_stVelocities[i] = fn_stTurn(p_stCar->stMeca_.stOrientation, stDir);
  stVector stAt = e.stSpawnOffset;
  // Lowers the point by one radius, from the wheel offset to where the tyre meets the ground.
  stAt.z = fn_lWrapSub(stAt.z, p_stW->rRadius);
  e.a_stPositions[i] = fn_stCarToWorld(p_stCar, fn_stPlus(stAt, g_a_stDebrisOffset[k]));
}

} // namespace

void fn_vSeedParticleRandom(uint32_t ulSeed) { g_ulParticleSeed = ulSeed; }

// The camera is copied, so the caller's transform need not outlive the call.
void fn_vSetParticleView(int32_t lSector, const stTransform *p_stCamera) {
  g_stParticleView.bSet = true;
  g_stParticleView.lSector = lSector;
  g_stParticleView.stCamera = *p_stCamera;
}

void fn_vInitWheelParticles() {
  for (int32_t k = 0; k < C_lNbParticleRandoms; ++k) g_a_rDebrisMagnitude[k] = fn_rFromFloat(2.0 + 2.0 * fn_dUnit());
  fn_vDrawDebrisDirections(false);
  for (int32_t k = 0; k < 16; ++k) {
    const float f = (float)(0.8 + 0.4 * fn_dUnit());
    // An offset in screen pixels, 0.8 to 1.2 long with a random sign, so the fragments point in
    // different ways.
    g_a_fDebrisCorner[k] = (fn_lRandom() & 1) ? f : -f;
  }
  fn_vClearSlots(&g_stDebrisSlots);
  std::memset(g_a_stDebrisEmitters, 0, sizeof g_a_stDebrisEmitters);
}

// Redraws directions and offsets in their race-start form but keeps the magnitudes and corners.
// The new directions stay in force until the init function runs again.
void fn_vResetWheelParticles() {
  fn_vDrawDebrisDirections(true);
  fn_vClearSlots(&g_stDebrisSlots);
  for (stDebrisEmitter &e : g_a_stDebrisEmitters) e.bBusy = 0;
}

void fn_vInitBodyParticles() {
  for (int32_t k = 0; k < C_lNbParticleRandoms; ++k) {
    // Half of the draws are halved again, so short lives of 0 to 12 dominate over those up to 24.
    g_a_lSparkLifetime[k] = (fn_lRandom() & 1) ? fn_lRandom() % 25 : (fn_lRandom() % 25) / 2;
    g_a_fSparkSpeed[k] = (float)(4.0 + 4.0 * fn_dUnit());
    g_a_fSparkFactor[k] = (float)(1.0 + fn_dUnit());
    const double dAz = (-180.0 + (fn_lRandom() % 3600) / 10.0) * C_dPi / 180.0;
    // Three in four sparks get 45 to 89.9 degrees. As 90 means straight along the emitter's
    // direction, most stay close to it.
    const double dEl =
        ((fn_lRandom() % 4) != 0 ? 45.0 + (fn_lRandom() % 450) / 10.0 : (fn_lRandom() % 450) / 10.0) * C_dPi / 180.0;
    g_a_fSparkAzimuthCos[k] = (float)std::cos(dAz);
    g_a_fSparkAzimuthSin[k] = (float)std::sin(dAz);
    g_a_fSparkElevationCos[k] = (float)std::cos(dEl);
    g_a_fSparkElevationSin[k] = (float)std::sin(dEl);
    // Start points lie in a disc of radius 0.125, nearly flat: z stays within 0.00625.
    const double dLen = 0.125 * fn_dUnit(), dTheta = (fn_lRandom() % 3600) / 10.0 * C_dPi / 180.0;
    g_a_stSparkOffset[k] = fn_stV(dLen * std::cos(dTheta), dLen * std::sin(dTheta), dLen * 0.1 * (fn_dUnit() - 0.5));
  }
  for (int32_t &l : g_a_lSparkStart) l = fn_lRandom() % 100;
  // Entry 10 points straight up and each further one leans 9 degrees more towards negative x, up
  // to 81 degrees at entry 19. Entries 9 down to 0 mirror them.
  for (int32_t k = 10; k < 20; ++k) {
    const double a = (k - 10) * 9.0 * C_dPi / 180.0;
    g_a_stSparkDirections[k] = fn_stV(-std::sin(a), 0, std::cos(a));
    g_a_stSparkDirections[19 - k] = {-g_a_stSparkDirections[k].x, 0, g_a_stSparkDirections[k].z};
  }
  for (int32_t k = 0; k < 26; ++k) {
    float *c = g_a_fSparkColour[k];
    const float f = (float)k / 26.0f;
    // The colour goes from white through yellow to red with age, in three separate ranges; f is
    // the age divided by 26.
    if (k <= 2) c[0] = 255, c[1] = 255, c[2] = 255 - 255 * f;
    else if (k <= 5) c[0] = 255 - 128 * f, c[1] = 255 - 255 * f, c[2] = 0;
    else c[0] = 127 + 128 * f, c[1] = 0, c[2] = 0;
    // The tip's alpha climbs from 64 at age 0 to 128 at age 25.
    c[3] = 64.0f + 2.56f * (float)k;
  }
  fn_vClearSlots(&g_stSparkSlots);
  std::memset(g_a_stSparkEmitters, 0, sizeof g_a_stSparkEmitters);
}

// The random tables are kept; only the emitters and their slots are released.
void fn_vResetBodyParticles() {
  fn_vClearSlots(&g_stSparkSlots);
  for (stSparkEmitter &e : g_a_stSparkEmitters) e.bBusy = 0;
}

// Returns 1 when an emitter was started and 0 otherwise. The emitter starts with no active
// particles; the next draw sets their number from the wheel's spin.
int32_t fn_lSpawnWheelParticles(int32_t lCar, int32_t lWheel, const stVector *p_stWheelOffset) {
  // Mend: only the cars of the race and their four wheels.
  const stCar *p_stCar = fn_p_stCarOf(lCar);
  if (!p_stCar || lWheel < 0 || lWheel > 3 || !p_stWheelOffset) return 0;
  if (!g_stParticleView.bSet || !fn_bCarVisible(g_stParticleView.lSector, p_stCar, &g_stParticleView.stCamera))
    return 0;
  // A wheel has at most one spin emitter. One that is still stopping counts too, so a restart has
  // to wait until it has ended.
  for (const stDebrisEmitter &e : g_a_stDebrisEmitters)
    if (e.bBusy && e.lCar == lCar && e.lWheel == lWheel && e.lKind == C_lDebrisKindSpin) return 0;
  const int32_t lSlot = fn_lTakeSlot(&g_stDebrisSlots, C_lDebrisBusyLimit, lCar);
  if (lSlot < 0) return 0;
  stDebrisEmitter &e = g_a_stDebrisEmitters[lSlot];
  // Odd wheel numbers get 100 particles and even ones 10; fn_vSetWheelParticleRate uses the same
  // split, so change both together.
  fn_vSetupDebrisEmitter(&e, lCar, lWheel, (lWheel & 1) ? 100 : 10, p_stWheelOffset);
  fn_vMakeDebrisVelocities(&e);
  return 1;
}

void fn_vSetupDebrisEmitter(stDebrisEmitter *p_stEmitter, int32_t lCar, int32_t lWheel, int32_t lCount,
                            const stVector *p_stWheelOffset) {
  stDebrisEmitter &e = *p_stEmitter;
  if (lCount > C_lNbMaxParticles) lCount = C_lNbMaxParticles;
  e.lKind = C_lDebrisKindSpin;
  e.bBusy = 1;
  e.lCar = lCar;
  e.lWheel = lWheel;
  e.lMax = lCount;
  e.lActive = 0;
  e.lDone = 0;
  e.bStopping = 0;
  // The test guards the modulo against a count of zero.
  e.lRandomStart = lCount > 0 ? fn_lRandom() % lCount : 0;
  e.stSpawnOffset = *p_stWheelOffset;
}

void fn_vMakeDebrisVelocities(stDebrisEmitter *p_stEmitter) {
  for (int32_t i = 0; i < p_stEmitter->lMax; ++i) fn_vThrowDebris(*p_stEmitter, i);
}

// Only marks the emitter. fn_vStepWheelParticles lets the debris fall and then gives the slot
// back.
void fn_vStopWheelParticles(int32_t lCar, int32_t lWheel) {
  for (stDebrisEmitter &e : g_a_stDebrisEmitters)
    if (e.bBusy && e.lCar == lCar && e.lWheel == lWheel) e.bStopping = 1;
}

void fn_vSetWheelParticleRate(stDebrisEmitter *p_stEmitter) {
  stDebrisEmitter &e = *p_stEmitter;
  const stWheel *p_stW = fn_p_stWheelOf(e);
  if (!p_stW) return;
  const int64_t s = std::abs((int64_t)p_stW->rSpinSpeed);
  const int32_t lOld = e.lActive;
  int32_t lActive;
  if (s > 5 * C_rOne) lActive = e.lMax;
  else if (s < C_rOne / 2) lActive = 0;
  else lActive = (int32_t)((s - C_rOne / 2) * ((e.lWheel & 1) ? 100 : 10) / (9 * C_rOne / 2));
  if (lActive > e.lMax) lActive = e.lMax;
  if (lActive < 0) lActive = 0;
  e.lActive = lActive;
  // Particles that become active are thrown anew, as their stored positions date from an earlier
  // moment. When the count falls, the highest numbers simply drop out.
  for (int32_t i = lOld; i < lActive; ++i) fn_vThrowDebris(e, i);
}

// p_stEmitter must be an element of g_a_stDebrisEmitters, because its slot number is found by
// pointer subtraction.
void fn_vStepWheelParticles(stDebrisEmitter *p_stEmitter) {
  stDebrisEmitter &e = *p_stEmitter;
  const stCar *p_stCar = fn_p_stCarOf(e.lCar);
  const stWheel *p_stW = fn_p_stWheelOf(e);
  if (!p_stCar || !p_stW) {
    e.bBusy = 0;
    fn_vFreeSlot(&g_stDebrisSlots, (int32_t)(p_stEmitter - g_a_stDebrisEmitters));
    return;
  }
  const int32_t dt = fn_lStep();
  // Ground level for this wheel: the height of its contact point in the world.
  const tdrReal rFloor = fn_lWrapSub(fn_stCarToWorld(p_stCar, e.stSpawnOffset).z, p_stW->rRadius);
  for (int32_t i = 0; i < e.lActive; ++i) {
    stVector &v = e.a_stVelocities[i];
    stVector &p = e.a_stPositions[i];
    // Gravity takes 0.125 off the vertical speed on each call, while the move below scales with
    // the time step.
    v.z = fn_lWrapSub(v.z, 8192);
    const bool bLow = p.z < rFloor;
    // While the wheel emits, a particle below the ground is thrown again. Once stopping, it keeps
    // falling instead and counts as done.
    if (!bLow || e.bStopping) {
      p = fn_stPlus(p, fn_stScaled(v, dt));
      if (bLow) ++e.lDone;
    } else {
      fn_vThrowDebris(e, i);
    }
  }
  // With no active particles the condition holds at once, so a stopped emitter on a slow wheel
  // ends on the same call.
  if (e.bStopping && e.lDone >= e.lActive) {
    e.bBusy = 0;
    fn_vFreeSlot(&g_stDebrisSlots, (int32_t)(p_stEmitter - g_a_stDebrisEmitters));
  }
}

namespace {

void fn_vDrawDebrisEmitter(const stDebrisEmitter &e, int32_t lSector, const stTransform *p_stCamera) {
  const stCar *p_stCar = fn_p_stCarOf(e.lCar);
  const stWheel *p_stW = fn_p_stWheelOf(e);
  // Hidden debris is merely not drawn; its movement has already been stepped by the caller.
  if (!p_stW || !fn_bCarVisible(lSector, p_stCar, p_stCamera) || e.lActive <= 0) return;
  // The texture of the face under the wheel.
  const stObjet *p_stFace = p_stW->p_stFaceObject;
  const stFaceTexture *p_stTex = nullptr;
  if (p_stFace && p_stW->lFaceIndex >= 0) {
    if (p_stW->ucFaceIsQuad) {
      if (p_stW->lFaceIndex < p_stFace->Nb_Quadrilateres && p_stFace->P_Quadrilatere)
        p_stTex = p_stFace->P_Quadrilatere[p_stW->lFaceIndex].Des_T.T_Des;
    } else if (p_stW->lFaceIndex < p_stFace->Nb_Triangles && p_stFace->P_Triangle) {
      p_stTex = p_stFace->P_Triangle[p_stW->lFaceIndex].Des_T.T_Des;
    }
  }
  // Debris takes its look from the ground, so without a textured face under the wheel nothing is
  // drawn.
  if (!p_stTex) return;
  stMatrix stIdentity;
  fn_vSetIdentityMatrix(&stIdentity);
  const stVector stOrigin = {0, 0, 0};
  stTransform stT;
  fn_vComputeObjectToCamera(&stIdentity, &stOrigin, p_stCamera, &stT);
  // Positions are already in world axes, hence the identity transform. The results land in global
  // vertex arrays that the next transform overwrites, so the loop must follow directly.
  fn_vTransformObject(e.lActive, e.a_stPositions, stT, C_lTransformCamera | C_lTransformProject);
  fn_vSelectTexture(p_stTex->wTexture);
  grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ZERO, GR_BLEND_ZERO);
  guColorCombineFunction(GR_COLORCOMBINE_TEXTURE_TIMES_ITRGB);
  const stScreenWindow &w = g_stScreenWindow;
  for (int32_t i = 0; i < e.lActive; ++i) {
    const float x = g_a_fVertexScreenX[i], y = g_a_fVertexScreenY[i], fOow = g_a_fVertexOow[i];
    // Fragments are not clipped: one whose first corner lies outside the window or too near is
    // dropped whole.
    if (!(x > w.fLeft && x < w.fRight && y > w.fTop && y < w.fBottom) || g_a_lVertexCamZ[i] <= g_lNearDistance)
      continue;
    const stVector &p = e.a_stPositions[i];
    // Sum of the three axis distances, cheaper than the true length. Alpha is 128 up to a distance
    // of 5 and then fades: at 10 it is 64.
    const double d =
        (std::abs((double)p.x - p_stCamera->stPosition.x) + std::abs((double)p.y - p_stCamera->stPosition.y) +
         std::abs((double)p.z - p_stCamera->stPosition.z)) /
        65536.0;
    const float fAlpha = (float)((d > 5.0 ? 5.0 / d : 1.0) * 128.0);
    const int32_t a = i % 16, b = (i + 1) % 16;
    // 0 to just under 1; shrinks the texture coordinates of the second and third corners so that
    // fragments show differently sized patches.
    const float fScale =
        (float)(g_a_rDebrisMagnitude[(e.lRandomStart + i) % C_lNbParticleRandoms] - 2 * C_rOne) / (2.0f * 65536.0f);
    GrVertex a_stV[3];
    std::memset(a_stV, 0, sizeof a_stV);
    const float a_fX[3] = {x, x + g_a_fDebrisCorner[a], x}, a_fY[3] = {y, y, y + g_a_fDebrisCorner[b]};
    for (int k = 0; k < 3; ++k) {
      GrVertex &v = a_stV[k];
      v.x = a_fX[k];
      v.y = a_fY[k];
      v.r = C_a_fDebrisRed[a];
      v.g = C_a_fDebrisGreen[a];
      v.b = C_a_fDebrisBlue[a];
      v.a = fAlpha;
      v.oow = fOow;
      const float f = k == 0 ? 1.0f : fScale;
      // Glide expects texture coordinates already divided by depth, hence the factor fOow.
      v.tmuvtx[0].sow = p_stTex->a_fUV[k][0] * f * fOow;
      v.tmuvtx[0].tow = p_stTex->a_fUV[k][1] * f * fOow;
      v.tmuvtx[0].oow = fOow;
    }
    grDrawTriangle(&a_stV[0], &a_stV[1], &a_stV[2]);
  }
}

// Velocities around the emitter's direction and start offsets from the tables: a burst's
// particles start at random offsets, a stream's along a short line.
void fn_vMakeSparkVelocity(stSparkEmitter &e, int32_t j, int32_t lDraw) {
  // j is the place the particle is stored in, lDraw picks its table entry. A stream reuses places
  // but moves on through the table, so a reused place gets a new path.
  const int32_t k = (e.lRandomStart + lDraw) % C_lNbParticleRandoms;
  const double dx = e.stDirection.x / 65536.0, dy = e.stDirection.y / 65536.0, dz = e.stDirection.z / 65536.0;
  // Two axes across the direction.
  double ax = -dy, ay = dx, az = 0;
  double dN = std::sqrt(ax * ax + ay * ay);
  // For a vertical direction the cross axis vanishes, so x is taken instead of dividing by almost
  // nothing.
  if (dN < 1e-6) ax = 1, ay = 0, dN = 1;
  ax /= dN, ay /= dN;
  // Cross product of the direction and the first axis, which completes the three axes.
  const double bx = dy * az - dz * ay, by = dz * ax - dx * az, bz = dx * ay - dy * ax;
  const double ca = g_a_fSparkAzimuthCos[k], sa = g_a_fSparkAzimuthSin[k];
  const double ce = g_a_fSparkElevationCos[k], se = g_a_fSparkElevationSin[k];
  const double dSpeed = g_a_fSparkSpeed[k] * (e.lKind == C_lSparkStream ? g_a_fSparkFactor[k] : 1.0f);
  e.a_stVelocities[j] =
      fn_stV(dSpeed * (dx * se + ce * (ax * ca + bx * sa)), dSpeed * (dy * se + ce * (ay * ca + by * sa)),
             dSpeed * (dz * se + ce * (az * ca + bz * sa)));
  stVector stOffset = g_a_stSparkOffset[k];
  // 1311 is 0.02 in 16.16, so the five places lie 0 to 0.08 along the direction.
  if (e.lKind == C_lSparkStream) stOffset = fn_stScaled(e.stDirection, (j % 5) * 1311);
  e.a_stPositions[j] = fn_stPlus(e.stSpawnWorld, stOffset);
  // The second half of the array holds the previous points. Making both equal keeps the first
  // streak from reaching back to an old particle.
  e.a_stPositions[C_lNbMaxParticles + j] = e.a_stPositions[j];
}

// Common start of streams and bursts. The intensity is clamped to 0 to 100 and becomes the number
// of particles; a stream emits up to 5 of them per step, a burst has them all from the start.
int32_t fn_lStartSparks(int32_t lCar, int32_t lIntensity, const stVector *p_stCarPoint, int32_t lKind) {
  const stCar *p_stCar = fn_p_stCarOf(lCar);
  if (!p_stCar || !p_stCarPoint) return 0;
  const int32_t lSlot = fn_lTakeSlot(&g_stSparkSlots, C_lSparkBusyLimit, lCar);
  if (lSlot < 0) return 0;
  stSparkEmitter &e = g_a_stSparkEmitters[lSlot];
  if (lIntensity < 0) lIntensity = 0;
  if (lIntensity > 100) lIntensity = 100;
  e.lKind = lKind;
  e.lCount = e.lMax = lIntensity;
  e.lPerStep = lKind == C_lSparkStream ? (lIntensity < 5 ? lIntensity : 5) : 0;
  e.bBusy = 1;
  // Zero steps marks the first frame, on which fn_vDrawBodyParticles shows the flash.
  e.lSteps = 0;
  e.lRandomStart = g_a_lSparkStart[lSlot % 6];
  e.lLifetimeRange = lKind == C_lSparkStream ? 20 : C_lSparkBurstSteps;
  e.lCar = lCar;
  e.lSlot = lSlot;
  e.lNextEmit = 0;
  e.stSpawnPoint = *p_stCarPoint;
  // The world point and the direction must be set before the velocities are made, which read both.
  e.stSpawnWorld = fn_stCarToWorld(p_stCar, e.stSpawnPoint);
  fn_vSparkDirection(&e, p_stCar);
  fn_vMakeSparkVelocities(&e);
  return 1;
}

} // namespace

void fn_vSparkDirection(stSparkEmitter *p_stEmitter, const stCar *p_stCar) {
  // Going from 16 to 8 fraction bits gives the unit the index function expects: a speed of 6.0
  // becomes 1536 and picks entry 13, a lean of 27 degrees.
  const int32_t lSpeed = p_stCar->stMeca_.ax_rFreeMotion[C_lFreeSpeed] >> 8;
  p_stEmitter->stDirection =
      fn_stTurn(p_stCar->stMeca_.stOrientation, g_a_stSparkDirections[fn_lSparkDirectionIndex(lSpeed)]);
}

void fn_vMakeSparkVelocities(stSparkEmitter *p_stEmitter) {
  stSparkEmitter &e = *p_stEmitter;
  for (int32_t j = 0; j < e.lCount && j < C_lNbMaxParticles; ++j) {
    fn_vMakeSparkVelocity(e, j, j);
    // A burst's particles are all alive from the start; -1 marks a stream's places as empty until
    // a step fills them.
    const int32_t lLife = e.lKind == C_lSparkBurst ? C_lSparkBurstSteps : -1;
    e.a_lLifetime[0][j] = e.a_lLifetime[1][j] = lLife;
  }
}

namespace {

void fn_vFreeSpark(stSparkEmitter &e) {
  e.bBusy = 0;
  fn_vFreeSlot(&g_stSparkSlots, (int32_t)(&e - g_a_stSparkEmitters));
}

// A streak: the tip at the previous point, the base at the current one widened by a pixel.
void fn_vDrawSparkEmitter(stSparkEmitter &e, const stTransform *p_stCamera) {
  stMatrix stIdentity;
  fn_vSetIdentityMatrix(&stIdentity);
  const stVector stOrigin = {0, 0, 0};
  stTransform stT;
  fn_vComputeObjectToCamera(&stIdentity, &stOrigin, p_stCamera, &stT);
  // Transforms both halves in one go, so the previous point of particle j is found at
  // C_lNbMaxParticles + j.
  fn_vTransformObject(2 * C_lNbMaxParticles, e.a_stPositions, stT, C_lTransformCamera | C_lTransformProject);
  const stScreenWindow &w = g_stScreenWindow;
  auto fn_bInside = [&](int32_t i) {
    const float x = g_a_fVertexScreenX[i], y = g_a_fVertexScreenY[i];
    return x > w.fLeft && x < w.fRight && y > w.fTop && y < w.fBottom && g_a_lVertexCamZ[i] > g_lNearDistance;
  };
  grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ZERO, GR_BLEND_ZERO);
  guColorCombineFunction(GR_COLORCOMBINE_ITRGB);
  for (int32_t j = 0; j < e.lCount; ++j) {
    if (e.a_lLifetime[0][j] < 0) continue;
    const int32_t lPrev = C_lNbMaxParticles + j;
    // Both ends must be inside, as streaks are not clipped either.
    if (!fn_bInside(j) || !fn_bInside(lPrev)) continue;
    // A burst's particles share the emitter's age. In a stream each has its own: starting life
    // minus what is left.
    int32_t lAge = e.lKind == C_lSparkBurst ? e.lSteps : e.a_lLifetime[1][j] - e.a_lLifetime[0][j];
    // The clamp keeps the index within the 26 colour rows.
    lAge = lAge < 0 ? 0 : lAge > 25 ? 25 : lAge;
    const float *c = g_a_fSparkColour[lAge];
    const float x = g_a_fVertexScreenX[j], y = g_a_fVertexScreenY[j];
    const float px = g_a_fVertexScreenX[lPrev], py = g_a_fVertexScreenY[lPrev];
    // A mostly horizontal streak is widened vertically and a steep one sideways, so the triangle
    // never collapses into a line.
    const bool bFlat = std::fabs(x - px) > std::fabs(y - py);
    GrVertex a_stV[3];
    std::memset(a_stV, 0, sizeof a_stV);
    const float a_fX[3] = {px, bFlat ? x : x - 1, bFlat ? x : x + 1};
    const float a_fY[3] = {py, bFlat ? y - 1 : y, bFlat ? y + 1 : y};
    const float a_fOow[3] = {g_a_fVertexOow[lPrev], g_a_fVertexOow[j], g_a_fVertexOow[j]};
    for (int k = 0; k < 3; ++k) {
      GrVertex &v = a_stV[k];
      v.x = a_fX[k];
      v.y = a_fY[k];
      v.r = c[0];
      v.g = c[1];
      v.b = c[2];
      v.a = k == 0 ? c[3] : 255.0f;
      v.oow = a_fOow[k];
    }
    grDrawTriangle(&a_stV[0], &a_stV[1], &a_stV[2]);
  }
}

// The flash of a burst at its origin, on its first frame.
void fn_vDrawSparkFlash(const stSparkEmitter &e, const stTransform *p_stCamera) {
  stMatrix stIdentity;
  fn_vSetIdentityMatrix(&stIdentity);
  const stVector stOrigin = {0, 0, 0};
  stTransform stT;
  fn_vComputeObjectToCamera(&stIdentity, &stOrigin, p_stCamera, &stT);
  fn_vTransformObject(1, &e.stSpawnWorld, stT, C_lTransformAll);
  fn_vSelectTexture(g_a_lBackfireTextures[0]);
  guColorCombineFunction(GR_COLORCOMBINE_TEXTURE_TIMES_ITRGB);
  grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_COLOR, GR_BLEND_ZERO, GR_BLEND_ZERO);
  // Turns depth writes on; fn_vDrawBodyParticles turns them off again at its end.
  grDepthMask(FXTRUE);
  fn_vDrawFlashSprite(0, 0.25f, 0.25f, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255.0f);
}

} // namespace

int32_t fn_lSparkDirectionIndex(int32_t lSpeed) {
  // The division truncates towards zero, so speeds from -511 to 511 share entry 10. From 4608
  // upwards the result stays at 19.
  const int32_t l = lSpeed / 512 + 10;
  return l < 0 ? 0 : l > 19 ? 19 : l;
}

int32_t fn_lSpawnBodyParticles(int32_t lCar, int32_t lIntensity, const stVector *p_stCarPoint) {
  return fn_lStartSparks(lCar, lIntensity, p_stCarPoint, C_lSparkStream);
}

int32_t fn_lSpawnBodyParticlesUp(int32_t lCar, int32_t lIntensity, const stVector *p_stCarPoint) {
  return fn_lStartSparks(lCar, lIntensity, p_stCarPoint, C_lSparkBurst);
}

// New sparks cease while live ones burn out, and the emitter frees itself when the last is gone.
// Bursts run on to their own end.
void fn_vStopBodyParticles(int32_t lCar) {
  for (stSparkEmitter &e : g_a_stSparkEmitters)
    if (e.bBusy && e.lCar == lCar && e.lKind == C_lSparkStream) e.lPerStep = 0;
  if (lCar >= 0 && lCar < C_lNbMaxCompetitors) g_aucReplayEffects[lCar] = 0;
}

void fn_vStepSparkEmitter(stSparkEmitter *p_stEmitter) {
  stSparkEmitter &e = *p_stEmitter;
  const stCar *p_stCar = fn_p_stCarOf(e.lCar);
  if (!p_stCar) {
    fn_vFreeSpark(e);
    return;
  }
  ++e.lSteps;
  // A burst ends by its step count, not by the lifetimes of its particles.
  if (e.lKind == C_lSparkBurst && e.lSteps > C_lSparkBurstSteps) {
    fn_vFreeSpark(e);
    return;
  }
  if (e.lKind == C_lSparkStream && e.lCount > 0) {
    // The emission point follows the moving car, but the direction stays as it was at the start.
    e.stSpawnWorld = fn_stCarToWorld(p_stCar, e.stSpawnPoint);
    for (int32_t n = 0; n < e.lPerStep; ++n) {
      // Places are used in a ring, so a new spark may replace one that is still alive. With 7
      // places and 5 per step, the second step fills 5, 6, 0, 1 and 2.
      const int32_t j = e.lNextEmit;
      e.lNextEmit = (j + 1) % e.lCount;
      fn_vMakeSparkVelocity(e, j, e.lSteps * 5 + n);
      const int32_t lLife =
          g_a_lSparkLifetime[(e.lRandomStart + e.lSteps * 5 + n) % C_lNbParticleRandoms] % e.lLifetimeRange;
      e.a_lLifetime[0][j] = e.a_lLifetime[1][j] = lLife;
    }
  }
  const int32_t dt = fn_lStep();
  // 22873 is 0.349 radians in 16.16, about 20 degrees.
  const tdrReal rSin = fn_rSin(22873), rCos = fn_rCos(22873);
  for (int32_t j = 0; j < e.lCount; ++j) {
    stVector &v = e.a_stVelocities[j];
    // A turn of 20 degrees about a random axis (or none).
    const int32_t lCase = fn_lRandom() % 7;
    // Case 0 leaves the velocity alone; the other six are two directions about each of three axes.
    // Case 4 gives axis 1 and the negative sine.
    if (lCase > 0) {
      const int32_t lAxis = (lCase - 1) / 2; // 0 z, 1 y, 2 x
      const tdrReal s = (lCase & 1) ? rSin : -rSin;
      tdrReal *p_a = lAxis == 0 ? &v.x : lAxis == 1 ? &v.z : &v.y;
      tdrReal *p_b = lAxis == 0 ? &v.y : lAxis == 1 ? &v.x : &v.z;
      // Both components are copied first, since the second result needs the old value of the
      // first.
      const tdrReal a = *p_a, b = *p_b;
      *p_a = fn_lWrapTo32(((int64_t)a * rCos - (int64_t)b * s) >> 16);
      *p_b = fn_lWrapTo32(((int64_t)a * s + (int64_t)b * rCos) >> 16);
    }
    // The old position must be saved before the move, as it becomes the tip of the streak.
    e.a_stPositions[C_lNbMaxParticles + j] = e.a_stPositions[j];
    e.a_stPositions[j] = fn_stPlus(e.a_stPositions[j], fn_stScaled(v, dt));
  }
  if (e.lKind == C_lSparkStream) {
    bool bAllOut = true;
    for (int32_t j = 0; j < e.lCount; ++j) {
      // The count drops on the very step that emits the spark, so a life of 1 is drawn once and a
      // life of 0 not at all.
      if (e.a_lLifetime[0][j] >= 0) --e.a_lLifetime[0][j];
      bAllOut = bAllOut && e.a_lLifetime[0][j] < 0;
    }
    // A stream of intensity 0 has no places to check and is freed here on its first step.
    if (bAllOut) fn_vFreeSpark(e);
  }
}

// Rate, step and draw follow in this order, so newly active particles already have a position when
// drawn. Each call advances the debris, so a second call in the same frame moves it twice.
void fn_vDrawWheelParticles(int32_t lSector, const stTransform *p_stCamera) {
  fn_vSetParticleView(lSector, p_stCamera);
  for (stDebrisEmitter &e : g_a_stDebrisEmitters) {
    if (!e.bBusy) continue;
    fn_vSetWheelParticleRate(&e);
    fn_vStepWheelParticles(&e);
    // The step may have just freed the emitter, hence the second test.
    if (e.bBusy) fn_vDrawDebrisEmitter(e, lSector, p_stCamera);
  }
}

void fn_vDrawBodyParticles(int32_t lSector, const stTransform *p_stCamera) {
  fn_vSetParticleView(lSector, p_stCamera);
  for (stSparkEmitter &e : g_a_stSparkEmitters) {
    if (!e.bBusy) continue;
    // Read before stepping, because the step raises lSteps.
    const bool bFirst = e.lSteps == 0;
    const bool bVisible = fn_bCarVisible(lSector, fn_p_stCarOf(e.lCar), p_stCamera);
    if (bFirst && e.lKind == C_lSparkBurst && bVisible) fn_vDrawSparkFlash(e, p_stCamera);
    // A burst advances four steps on its first frame and draws each of them, so its streaks are
    // spread out at once. The loop stops early if the emitter is freed.
    for (int32_t n = 0; n < (bFirst && e.lKind == C_lSparkBurst ? 4 : 1) && e.bBusy; ++n) {
      fn_vStepSparkEmitter(&e);
      if (e.bBusy && bVisible) fn_vDrawSparkEmitter(e, p_stCamera);
    }
  }
  grDepthMask(FXFALSE);
}
