// What the renderer's stand-ins (render/render_pending.cpp) saw, for the tests and the
// driving program.
#pragma once
#include <cstdint>

struct stRenderRequests {
  int32_t lSmoke;
  int32_t lMarkPoints;
  int32_t lMarkCloses;
  int32_t lWheelParticles;
};
extern stRenderRequests g_stRenderRequests;
