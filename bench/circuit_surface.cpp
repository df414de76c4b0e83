// Surface-height queries on the sample circuit (random points on the road) and the
// loading of the sample circuit.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_folder.h"
#include "core/erm.h"
#include "core/maths.h"
#include "core/mmg.h"
#include "platform/board.h"
#include "race/events.h"
#include "render/machines/pc/voodoo/glide_device.h"
#include "render/palette.h"
#include "render/tex_memory.h"
#include "render/tex_project.h"
#include "sim/circuit.h"
#include "sim/raytest.h"
#include "sim/sector.h"
#include "tools/writers/circuit_sample.h"
#include "tools/writers/settings_writer.h"
#include "tools/writers/texture_samples.h"

namespace {

stMemoryBlock g_stRaceBlock;

// Board, installation with the sample circuit, registry and race block, once.
void fn_vPrepare() {
  static bool s_bDone = false;
  if (s_bDone) return;
  s_bDone = true;
  if (g_ucMemModuleId == ERM_C_ucNotRegistered) MEM_fn_vInitModule();
  fn_vInitMathTables();
  BRD_fn_vSetBoardAbsent(false);
  grGlideInit();
  g_bGlideFirstOpen = 1;
  fn_vOpenDefaultGlideWindow();
  fn_vSetTextureDefaults();
  const std::string szRoot = benchfolder::fn_szNewFolder("zarn_bench_circuit_");
  WRT_fn_bPrepareInstallation(szRoot);
  fn_vInitEventTypes();
  WRT_fn_bWriteCircuit(C_szSampleCircuitFile, WRT_fn_stMakeSampleCircuit());
  MEM_fn_vCreateBlock(&g_stRaceBlock, C_a_ulGameBlockSize[C_ucGameBlockRace]);
  WRT_fn_vForgetLoadedTextures();
  fn_vMarkTextureMemory();
}

void fn_vLoad() {
  // Every load starts from the textures before the circuit, as a new race does.
  fn_vReleaseTextureMemory();
  MEM_fn_vResetBlock(&g_stRaceBlock);
  MEM_fn_vSelectBlock(C_ucGameBlockRace, &g_stRaceBlock);
  fn_vReadBinaryCircuit(C_szSampleCircuitFile, 0);
  MEM_fn_vSelectDynamic();
}

struct stProbe {
  stVector stPoint;
  stSecteur *p_stSector;
};

// The height of the ground under a point: the contact sectors of its sector, their
// ground faces until one answers.
inline int32_t fn_lSurfaceProbe(const stProbe &stP) {
  stContactSectors stOut;
  fn_lGetContactSectors(&stP.stPoint, stP.p_stSector, &stOut);
  for (int32_t s = 0; s < stOut.lCount; ++s) {
    const stObjet *p_stRoute = stOut.a_p_stSector[s]->Route;
    for (int32_t q = 0; q < p_stRoute->Nb_Quadrilateres; ++q) {
      const stQuadrilatere &stQ = p_stRoute->P_Quadrilatere[q];
      if (!(stQ.ucContactFlags & C_ucContactGround)) continue;
      const int32_t lR = fn_bRayHitsQuad(&stP.stPoint, 2 * C_rOne, &stQ, p_stRoute->P_Sommet);
      if (lR != 0) return lR;
    }
  }
  return 0;
}

void BM_SurfaceHeightOnTheRoad(benchmark::State &stState) {
  fn_vPrepare();
  fn_vLoad();
  // Random points on the road: a random ideal-line point, a random offset across the road.
  std::vector<stProbe> a_stProbes;
  uint32_t ulSeed = 12345;
  const auto fn_lDraw = [&ulSeed]() {
    ulSeed = ulSeed * 214013u + 2531011u;
    return static_cast<int32_t>((ulSeed >> 16) & 0x7FFF);
  };
  while (a_stProbes.size() < 4096) {
    const stArcPoint &stA = p_stAllPoints[fn_lDraw() % g_lNbArcPoints];
    const double dOffset = (fn_lDraw() / 32767.0 - 0.5) * 2 * C_dSampleRoadHalfWidth;
    stProbe stP;
    stP.stPoint = {stA.stPosition.x - fn_rFromFloat(dOffset * stA.stDirection.y / 65536.0),
                   stA.stPosition.y + fn_rFromFloat(dOffset * stA.stDirection.x / 65536.0),
                   stA.stPosition.z + C_rOne / 2};
    stP.p_stSector = fn_p_stFindSector(&stP.stPoint);
    if (stP.p_stSector) a_stProbes.push_back(stP);
  }
  size_t i = 0;
  int64_t llHits = 0;
  for (auto _ : stState) {
    llHits += fn_lSurfaceProbe(a_stProbes[i]) > 0;
    i = (i + 1) & 4095;
  }
  benchmark::DoNotOptimize(llHits);
  stState.SetItemsProcessed(stState.iterations());
  // Figures that only one case has go in its label: the csv output needs the same counters in every case.
  stState.SetLabel("hit ratio " +
                   std::to_string(static_cast<double>(llHits) / static_cast<double>(stState.iterations())));
}
BENCHMARK(BM_SurfaceHeightOnTheRoad);

void BM_LoadSampleCircuit(benchmark::State &stState) {
  fn_vPrepare();
  for (auto _ : stState) fn_vLoad();
  stState.SetLabel(std::to_string(g_lNbSecteurs) + " sectors");
}
BENCHMARK(BM_LoadSampleCircuit)->Unit(benchmark::kMillisecond);

} // namespace
