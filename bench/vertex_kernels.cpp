// The vertex kernels and polygon drawing on the sample circuit's busiest view: the view
// (a camera over each sector looking along the track) whose visible sectors hold the most
// vertices, drawn as a frame: transform, clip codes, projection, lighting, faces, board.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_folder.h"
#include "core/erm.h"
#include "core/maths.h"
#include "core/mmg.h"
#include "platform/board.h"
#include "race/events.h"
#include "render/lighting.h"
#include "render/machines/pc/voodoo/glide_device.h"
#include "render/polygon.h"
#include "render/tex_memory.h"
#include "render/transform.h"
#include "render/viewport.h"
#include "sim/circuit.h"
#include "tools/writers/circuit_sample.h"
#include "tools/writers/settings_writer.h"
#include "tools/writers/texture_samples.h"

namespace {

stMemoryBlock g_stRaceBlock;
stTransform g_stViewCamera;
std::vector<stObjet *> g_v_p_stViewObjects;
int64_t g_llViewVertices = 0;
int32_t g_lViewSector = -1;

stVector fn_stCentre(const stSecteur &stS) {
  return {(stS.Boite_Min.x / 2) + (stS.Boite_Max.x / 2), (stS.Boite_Min.y / 2) + (stS.Boite_Max.y / 2),
          (stS.Boite_Min.z / 2) + (stS.Boite_Max.z / 2)};
}

// A camera 1.5 m over a sector's centre, level, looking at the next sector's centre; the
// side planes from the screen size and the projection scale.
stTransform fn_stCameraOver(int32_t lSector) {
  const stVector stFrom = fn_stCentre(Liste_Secteurs[lSector]);
  const stVector stTo = fn_stCentre(Liste_Secteurs[(lSector + 1) % g_lNbSecteurs]);
  const double dX = (double)stTo.x - stFrom.x, dY = (double)stTo.y - stFrom.y;
  const double dLen = std::sqrt(dX * dX + dY * dY);
  const double fx = dLen > 0 ? dX / dLen : 1.0, fy = dLen > 0 ? dY / dLen : 0.0;
  stTransform st{};
  st.stPosition = {stFrom.x, stFrom.y, stFrom.z + fn_rFromFloat(1.5)};
  st.stOrientation.a_stRow[2] = {fn_rFromFloat(fx), fn_rFromFloat(fy), 0};
  st.stOrientation.a_stRow[1] = {0, 0, C_rOne};
  st.stOrientation.a_stRow[0] = {fn_rFromFloat(-fy), fn_rFromFloat(fx), 0}; // left: up x forward
  const double dTanX = 320.0 / g_fScaleXPixels, dTanY = 240.0 / g_fScaleXPixels;
  auto fn_stPlane = [&](int iRow, double dSign, double dTan) {
    const stVector &r = st.stOrientation.a_stRow[iRow], &f = st.stOrientation.a_stRow[2];
    const double dNorm = std::sqrt(1 + dTan * dTan);
    return stVector{fn_rFromFloat((dSign * r.x - dTan * f.x) / 65536.0 / dNorm),
                    fn_rFromFloat((dSign * r.y - dTan * f.y) / 65536.0 / dNorm),
                    fn_rFromFloat((dSign * r.z - dTan * f.z) / 65536.0 / dNorm)};
  };
  g_a_stFrustumPlanes[0] = fn_stPlane(0, 1, dTanX);
  g_a_stFrustumPlanes[1] = fn_stPlane(0, -1, dTanX);
  g_a_stFrustumPlanes[2] = fn_stPlane(1, 1, dTanY);
  g_a_stFrustumPlanes[3] = fn_stPlane(1, -1, dTanY);
  return st;
}

// The ground and extra objects of a sector and of the sectors it sees.
std::vector<stObjet *> fn_v_p_stObjectsSeenFrom(int32_t lSector) {
  std::vector<stObjet *> v;
  auto fn_vAdd = [&v](stSecteur *p_stS) {
    if (p_stS->Route) v.push_back(p_stS->Route);
    for (int32_t i = 0; i < p_stS->Nb_Objets; ++i) v.push_back(&p_stS->Liste_Objets[i]);
  };
  stSecteur *p_stCur = &Liste_Secteurs[lSector];
  fn_vAdd(p_stCur);
  for (int32_t i = 0; i < p_stCur->Nb_Visibles; ++i)
    if (p_stCur->Visibles[i] != p_stCur) fn_vAdd(p_stCur->Visibles[i]);
  return v;
}

// Board, sample circuit, projection of a 640x480 screen, the busiest view; once.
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
  fn_vSetDefaultRenderState();
  const std::string szRoot = benchfolder::fn_szNewFolder("zarn_bench_vertex_");
  WRT_fn_bPrepareInstallation(szRoot);
  fn_vInitEventTypes();
  WRT_fn_bWriteCircuit(C_szSampleCircuitFile, WRT_fn_stMakeSampleCircuit());
  MEM_fn_vCreateBlock(&g_stRaceBlock, C_a_ulGameBlockSize[C_ucGameBlockRace]);
  WRT_fn_vForgetLoadedTextures();
  MEM_fn_vSelectBlock(C_ucGameBlockRace, &g_stRaceBlock);
  fn_vReadBinaryCircuit(C_szSampleCircuitFile, 0);
  MEM_fn_vSelectDynamic();
  fn_vInitViewports(640, 480);
  fn_vResetViewports(640, 480);
  fn_vSetNearDistance(C_rOne, 0);
  fn_vSetFieldOfView(C_lDefaultFieldOfView, 0);
  fn_vSelectViewport(0);
  fn_vBuildIntensityTables();
  for (int32_t s = 0; s < g_lNbSecteurs; ++s) {
    int64_t llVertices = 0;
    for (stObjet *p : fn_v_p_stObjectsSeenFrom(s)) llVertices += p->Nb_Sommets;
    if (llVertices > g_llViewVertices) {
      g_llViewVertices = llVertices;
      g_lViewSector = s;
    }
  }
  g_stViewCamera = fn_stCameraOver(g_lViewSector);
  g_v_p_stViewObjects = fn_v_p_stObjectsSeenFrom(g_lViewSector);
}

// Transform, clip codes and projection of every object of the view.
void fn_vTransformView() {
  for (stObjet *p : g_v_p_stViewObjects) {
    stTransform stT;
    fn_vComputeObjectToCamera(&p->Matrice, &p->Position, &g_stViewCamera, &stT);
    fn_vTransformObject(p->Nb_Sommets, p->P_Sommet, stT, C_lTransformAll);
  }
}

// One frame: clear, then per object transform, intensities and faces; the board finishes.
int64_t fn_llDrawView() {
  grBufferClear(0x406080, 0, 0xFFFF);
  g_p_fn_lDrawPolygon = fn_lDrawPolygon;
  fn_vTransformLightsToCamera(&g_stViewCamera, &Liste_Secteurs[g_lViewSector]);
  int64_t llSpheresOut = 0;
  for (stObjet *p : g_v_p_stViewObjects) {
    const stVector stC = {p->Position.x - g_stViewCamera.stPosition.x, p->Position.y - g_stViewCamera.stPosition.y,
                          p->Position.z - g_stViewCamera.stPosition.z};
    // Ground objects are never sphere-tested; the others are.
    if (p->Type != C_ucObjectRoute && !fn_lSphereInFrustum(stC, p->Rayon, &g_stViewCamera, 1)) {
      ++llSpheresOut;
      continue;
    }
    stTransform stT;
    fn_vComputeObjectToCamera(&p->Matrice, &p->Position, &g_stViewCamera, &stT);
    fn_vTransformObject(p->Nb_Sommets, p->P_Sommet, stT, C_lTransformAll);
    fn_vComputeObjectIntensities(p, &g_stViewCamera);
    fn_vDrawObjectQuads(p, g_a_lVertexIntensity, &g_stViewCamera);
    fn_vDrawObjectTriangles(p, g_a_lVertexIntensity, &g_stViewCamera);
  }
  BRD_fn_vFlush();
  return llSpheresOut;
}

void BM_TransformClipProject(benchmark::State &stState) {
  fn_vPrepare();
  for (auto _ : stState) {
    fn_vTransformView();
    benchmark::ClobberMemory();
  }
  stState.SetItemsProcessed(stState.iterations() * g_llViewVertices);
  stState.SetLabel("sector " + std::to_string(g_lViewSector) + ", " + std::to_string(g_llViewVertices) + " vertices, " +
                   std::to_string(g_v_p_stViewObjects.size()) + " objects");
}
BENCHMARK(BM_TransformClipProject);

// The whole frame with one drawing thread and with all of them.
void BM_DrawBusiestView(benchmark::State &stState) {
  fn_vPrepare();
  BRD_fn_vSetThreadCount((int)stState.range(0));
  BRD_fn_vTraceClear();
  fn_llDrawView();
  const size_t ulTriangles = BRD_fn_ulTraceCount("grDrawTriangle");
  for (auto _ : stState) benchmark::DoNotOptimize(fn_llDrawView());
  stState.SetItemsProcessed(stState.iterations() * g_llViewVertices);
  stState.SetLabel(std::to_string(stState.range(0)) + " drawing threads, " + std::to_string(ulTriangles) +
                   (ulTriangles >= BRD_C_ulTraceSize ? "+" : "") + " triangles");
  BRD_fn_vSetThreadCount(1);
}
BENCHMARK(BM_DrawBusiestView)
    ->Arg(1)
    ->Arg((int64_t)std::max(2u, std::thread::hardware_concurrency()) - 1) // the cores less the drawing thread's
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
