// Stand-ins for the renderer's wheel particles, tyre smoke and tyre marks until the
// renderer is built: they count the requests.
#include "sim/physics_pending.h"

stRenderRequests g_stRenderRequests;

int32_t fn_lSpawnWheelParticles(int32_t, int32_t, const stVector *) {
  ++g_stRenderRequests.lWheelParticles;
  return 1;
}
void fn_vStopWheelParticles(int32_t, int32_t) {}
void fn_vSetWheelMarking(int32_t, int32_t, int32_t) {}
void fn_vEmitTyreSmoke(int32_t, const stVector *, const stVector *, uint32_t) { ++g_stRenderRequests.lSmoke; }
void fn_vAddTyreMarkPoint(int32_t, int32_t, const stVector *, const stVector *, int32_t) {
  ++g_stRenderRequests.lMarkPoints;
}
void fn_vCloseTyreMark(int32_t, int32_t) { ++g_stRenderRequests.lMarkCloses; }
