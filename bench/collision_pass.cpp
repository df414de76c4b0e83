// The collision pass (neighbour masks and car, object and object-object phases) with
// 22 cars bunched on a starting grid, a few of them touching, and six cones nearby.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/maths.h"
#include "core/mmg.h"
#include "core/shell_util.h"
#include "race/race_pending.h"
#include "sim/car.h"
#include "sim/carbank.h"
#include "sim/circuit.h"
#include "sim/collide.h"
#include "sim/damage.h"
#include "sim/display.h"
#include "sim/integrate.h"
#include "sim/movable.h"
#include "sim/physics_race.h"
#include "sim/prism.h"

namespace {

// Metres and other units become 16.16 fixed point: R(0.5) is 32768. The cast drops the remainder,
// so R(0.3), 19660.8, becomes 19660.
constexpr tdrReal R(double d) { return static_cast<tdrReal>(d * 65536.0); }
constexpr int32_t C_lNbCars = 22;
constexpr int32_t C_lNbCones = 6;

// Owns the corners that the structure objects point to through P_Sommet, so an inner vector must
// not grow once fn_vBox has stored its data().
std::vector<std::vector<stVector>> g_a_xVertices;
stObjet g_a_stStruct[7];
stObjet *g_a_p_stStruct[7];
stOODEntry g_a_stMain[3], g_a_stWheel[4];
stOODDesc g_stDesc;
st3DCar g_stModel;
stPrisme g_a_stConePrisme[C_lNbCones];
stContact g_aa_stConeContact[C_lNbCones][2];
stVector g_a_stGrid[C_lNbCars];

// Fills structure object i with the eight corners of a box of centre c and half extents h. The
// three low bits of k pick the signs of x, y and z: k = 5 gives +x, -y, +z.
void fn_vBox(int32_t i, stVector c, stVector h) {
  g_a_xVertices.emplace_back();
  for (int k = 0; k < 8; ++k)
    g_a_xVertices.back().push_back(
        {c.x + ((k & 1) ? h.x : -h.x), c.y + ((k & 2) ? h.y : -h.y), c.z + ((k & 4) ? h.z : -h.z)});
  stObjet &o = g_a_stStruct[i];
  std::memset(static_cast<void *>(&o), 0, sizeof o);
  fn_vSetObjectAtRest(&o);
  o.Nb_Sommets = 8;
  o.P_Sommet = g_a_xVertices.back().data();
  g_a_p_stStruct[i] = &o;
}

// Points an entry at structure object s with n levels; -1 stands in the companion index, where 0
// would be a valid object.
void fn_vEntry(stOODEntry &e, int32_t s, int32_t n) {
  e = {};
  e.lIntact = s;
  e.lIntactCompanion = -1;
  e.lNbLevels = n;
}

// Puts back the positions and zeroes both impulses, so that no pass starts with those of the one
// before. The wheel positions and display matrix are refreshed last, after the position is set.
void fn_vPlaceCars() {
  for (int32_t i = 0; i < C_lNbCars; ++i) {
    stMeca &m = g_ax_stCars[i].stMeca_;
    m.stPosition = g_a_stGrid[i];
    m.stImpulse1 = m.stImpulse2 = {0, 0, 0};
    fn_vUpdateWheelPositions(&m);
    fn_vUpdateCarDisplayMatrix(&g_ax_stCars[i]);
  }
}

void fn_vSetUp() {
  static stMemoryBlock stBlock;
  fn_vInitMathTables();
  MEM_fn_vCreateBlock(&stBlock, C_a_ulGameBlockSize[C_ucGameBlockRace]);
  MEM_fn_vSelectBlock(C_ucGameBlockRace, &stBlock);
  g_a_xVertices.reserve(16);
  g_lDeltaTime = 1092;
  g_rRaceTime = R(5);
  g_stRaceOptions.ucDamageMode = C_ucDamageRealistic;
  fn_vBox(0, {0, 0, R(0.5)}, {R(1.2), R(0.8), R(0.4)});
  fn_vBox(1, {R(1.7), 0, R(0.4)}, {R(0.5), R(0.8), R(0.3)});
  fn_vBox(2, {R(-1.7), 0, R(0.4)}, {R(0.5), R(0.8), R(0.3)});
  // Wheel boxes are centred on zero, since the wheels' places come from the offsets in a_stWheel.
  for (int w = 0; w < 4; ++w) fn_vBox(3 + w, {0, 0, 0}, {R(0.3), R(0.12), R(0.3)});
  fn_vEntry(g_a_stMain[0], 0, 2);
  fn_vEntry(g_a_stMain[1], 1, 3);
  fn_vEntry(g_a_stMain[2], 2, 2);
  for (int w = 0; w < 4; ++w) fn_vEntry(g_a_stWheel[w], 3 + w, 3);
  g_stDesc = {0, 3, 4, g_a_stMain, g_a_stWheel};
  g_stModel = {7, g_a_p_stStruct, &g_stDesc, 1, nullptr};
  static const stVector a_stWheel[4] = {
      {R(1.4), R(-0.9), R(0.3)}, {R(-1.4), R(-0.9), R(0.3)}, {R(1.4), R(0.9), R(0.3)}, {R(-1.4), R(0.9), R(0.3)}};
  g_lNbCompetitors = C_lNbCars;
  for (int32_t i = 0; i < C_lNbCars; ++i) {
    stCar &c = g_ax_stCars[i];
    std::memset(&c, 0, sizeof c);
    c.p_st3DCar = &g_stModel;
    c.lCarIndex = i;
    stMeca &m = c.stMeca_;
    fn_vSetIdentityMatrix(&m.stOrientation);
    m.rMass = R(800);
    m.stVelocity = {R(2), 0, 0};
    for (int w = 0; w < 4; ++w) {
      m.ax_stWheel[w].stLocalOffset = a_stWheel[w];
      m.ax_stWheel[w].rRadius = R(0.3);
    }
    // All cars share one model, so its prism is made once; the body height below reads it and must
    // come after.
    if (!g_stModel.p_stPrisme) fn_vCreateCarPrisme(&c);
    m.rBodyHeight = g_stModel.p_stPrisme->rHalfZ - g_stModel.p_stPrisme->stCentre.z;
    // Two columns 3 m apart, rows 6 m apart; every fourth row's pair is squeezed to touch.
    const int32_t lRow = i / 2, lCol = i % 2;
    // Wheel boxes reach 0.9 + 0.12 = 1.02 m from a car's middle, so at 1.95 m a pair overlaps by
    // 0.09 m, while at 3 m it stays 0.96 m apart. Rows 0, 4 and 8 are squeezed.
    const double dGap = lRow % 4 == 0 ? 1.95 : 3.0;
    g_a_stGrid[i] = {R(-6.0 * lRow), R(lCol ? dGap / 2 : -dGap / 2), 0};
    g_a_stCompetitor[i] = {};
    g_a_stCompetitor[i].p_stCar = &c;
    g_a_stCompetitor[i].ulFlags = C_ulCompComputer;
  }
  // Needs the grid, wheel offsets and orientations filled in by the loop above.
  fn_vPlaceCars();
  fn_vCreateAllCarDamage();
  fn_vPrepareSpareMovables(C_lNbCones);
  g_lNbReinitObjets = C_lNbCones;
  for (int32_t k = 0; k < C_lNbCones; ++k) {
    stObjet &o = Objets_Collisionnables[k];
    fn_vSetObjectAtRest(&o);
    g_a_stConePrisme[k] = {R(0.2), R(0.2), R(0.35), R(0.45), {0, 0, R(0.45)}};
    o.Englobant = &g_a_stConePrisme[k];
    // One cone beside each of the first six rows, 6 m to the side of the grid's middle line.
    o.Position = {R(-6.0 * k), R(6), 0};
    o.Masse = R(5);
    o.Inertie = {100, 100, 100};
    o.Nb_Contacts = 2;
    o.Contacts = g_aa_stConeContact[k];
  }
}

void BM_CollisionPass(benchmark::State &state) {
  // The library may call this function several times while it settles the iteration count, so the
  // whole scene is built anew each time, before the timed loop.
  fn_vSetUp();
  for (auto _ : state) {
    // The touching pairs were pushed apart: put them back, outside the timing.
    state.PauseTiming();
    fn_vPlaceCars();
    state.ResumeTiming();
    fn_vUpdateNeighbourMasks();
    fn_vCollideAllCars();
    benchmark::DoNotOptimize(g_ax_stCars[0].stMeca_.stImpulse1);
  }
  state.SetLabel("22 cars on a grid, 6 cones");
}
BENCHMARK(BM_CollisionPass)->Unit(benchmark::kMicrosecond);

} // namespace
