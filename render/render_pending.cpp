// Stand-ins for the renderer until it is built: wheel particles count the requests;
// body particles, tread trails and sparks only keep what the car code sets.
#include <algorithm>

#include "core/debugtools.h"
#include "platform/board.h"
#include "race/race_pending.h"
#include "race/race_state.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "render/machines/pc/voodoo/device_links.h"
#include "render/render_pending.h"
#include "render/smoke.h"
#include "render/wheel_effects.h"
#include "sim/damage_services.h"

int32_t g_aa_lTreadTrailActive[C_lNbMaxCompetitors][4];
uint8_t g_aucSparkMask[C_lNbMaxCompetitors];

// ---- drawing of a race frame: a plain top view until the views are built ----

uint8_t g_bDrawRaceFrames = 1;

namespace {
bool g_bTopViewReady;
float g_fTopScale = 1.0f, g_fTopX = 0.0f, g_fTopY = 0.0f;

// The circuit's ideal-line points fitted into the screen with a margin.
void fn_vFitTopView() {
  g_bTopViewReady = true;
  if (!g_bArcsLoaded || g_lNbArcPoints <= 0) return;
  float fMinX = 1e30f, fMinY = 1e30f, fMaxX = -1e30f, fMaxY = -1e30f;
  for (int32_t i = 0; i < g_lNbArcPoints; ++i) {
    const float fX = static_cast<float>(p_stAllPoints[i].stPosition.x) / 65536.0f;
    const float fY = static_cast<float>(p_stAllPoints[i].stPosition.y) / 65536.0f;
    fMinX = std::min(fMinX, fX), fMaxX = std::max(fMaxX, fX);
    fMinY = std::min(fMinY, fY), fMaxY = std::max(fMaxY, fY);
  }
  const float fW = std::max(fMaxX - fMinX, 1.0f), fH = std::max(fMaxY - fMinY, 1.0f);
  g_fTopScale = std::min(600.0f / fW, 440.0f / fH);
  g_fTopX = 320.0f - (fMinX + fMaxX) * 0.5f * g_fTopScale;
  g_fTopY = 240.0f + (fMinY + fMaxY) * 0.5f * g_fTopScale;
}

long fn_lScreenX(int32_t x) { return static_cast<long>(g_fTopX + static_cast<float>(x) / 65536.0f * g_fTopScale); }
long fn_lScreenY(int32_t y) { return static_cast<long>(g_fTopY - static_cast<float>(y) / 65536.0f * g_fTopScale); }
} // namespace

void fn_vClearFrame() {
  if (!g_bDrawRaceFrames) return;
  grBufferClear(0x00204020, 0, 0xFFFF);
}

void fn_vDrawRaceViews() {
  fn_vUpdateSmokeBeforeViews();
  if (!g_bDrawRaceFrames) return;
  if (!g_bTopViewReady) fn_vFitTopView();
  for (int32_t i = 0; g_bArcsLoaded && i + 1 < g_lNbArcPoints; ++i) {
    const stVector &a = p_stAllPoints[i].stPosition, &b = p_stAllPoints[i + 1].stPosition;
    fn_vDrawDebugLine(fn_lScreenX(a.x), fn_lScreenY(a.y), fn_lScreenX(b.x), fn_lScreenY(b.y), 0x00A0A0A0);
  }
  const int32_t n = g_lNbRaceHumans + g_lNbRaceComputers;
  for (int32_t i = n - 1; i >= 0; --i) {
    const stCompetitor &c = g_a_stCompetitor[i];
    if (!c.p_stCar) continue;
    const stMeca &m = c.p_stCar->stMeca_;
    const long lX = fn_lScreenX(m.stPosition.x), lY = fn_lScreenY(m.stPosition.y);
    const uint32_t ulColour = fn_bIsHumanCar(&c) ? 0x00FFFF00 : 0x00FF4040;
    // The car as a short stroke along its heading and a cross at its centre.
    const stVector &f = m.stOrientation.a_stRow[0];
    fn_vDrawDebugLine(lX - 3, lY, lX + 3, lY, ulColour);
    fn_vDrawDebugLine(lX, lY - 3, lX, lY + 3, ulColour);
    fn_vDrawDebugLine(lX, lY, lX + static_cast<long>(f.x / 8192), lY - static_cast<long>(f.y / 8192), 0x00FFFFFF);
  }
}
