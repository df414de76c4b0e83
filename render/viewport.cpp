// Viewports and the projection state of the current viewport.
#include "render/viewport.h"

#include <cstdio>
#include <cstring>

#include "core/debugtools.h"
#include "core/erm.h"
#include "core/input.h"
#include "core/mmg.h"
#include "core/shell.h"
#include "overlay/hud_elements.h"
#include "platform/board.h"
#include "platform/plat_input.h"
#include "race/camera.h"
#include "race/race_pending.h"
#include "render/machines/pc/voodoo/glide_device.h"

// Holds the rectangles and perspective tables of the viewports and turns the chosen one into the
// global projection state. A viewport is first defined and given tables, then fn_vSetFieldOfView
// fills those from the scales of its projection rectangle, and fn_vSelectViewport copies tables,
// window and centre into the globals. The setters mark the current id stale, so what they change
// reaches the copied state at the next selection. The clamp tables are derived from the selected
// window and read by the screen fan. A keyboard editor drives the same rectangle setters.
stViewport g_a_stViewports[C_lNbViewports];
// Starts at -1, which matches no valid id, so the first selection of a viewport with tables goes
// through.
int32_t g_lCurrentViewport = -1;
int32_t g_lFieldOfView = C_lDefaultFieldOfView;
int32_t g_lNearDistance = C_rOne;
int32_t g_lProjectionScaleX = 0;
int32_t g_lProjectionScaleY = 0;
float g_fScaleXPixels = 0;
float g_fScaleYPixels = 0;
double g_dNearScaleX = 0;
double g_dNearScaleY = 0;
double g_dCentreX = 0;
double g_dCentreY = 0;
float g_fSnapBias = 0;
uint8_t g_ucSubPixelSnap = 0;
int32_t g_lWindowLeft, g_lWindowRight, g_lWindowTop, g_lWindowBottom;
int32_t g_lSkyWindowTop, g_lSkyWindowBottom;
stScreenWindow g_stScreenWindow;
int32_t g_a_lProjectionRect[4];
uint32_t g_ulHalfViewSize;
float g_a_fProjectionTableX[C_lProjectionTableSize];
float g_a_fProjectionTableY[C_lProjectionTableSize];
float g_a_fProjectionTableDepth[C_lProjectionTableSize];
int32_t g_lCarLodDistance[3];

int32_t g_a_lScreenClampX[C_lProjectionTableSize];
int32_t g_a_lScreenClampY[C_lProjectionTableSize];
// Ten extra floats sit in front, so the shared pointers below can be indexed from -10 to 1023.
static float s_a_fScreenClampX[10 + C_lProjectionTableSize];
static float s_a_fScreenClampY[10 + C_lProjectionTableSize];
float *g_p_fScreenClampX = s_a_fScreenClampX + 10;
float *g_p_fScreenClampY = s_a_fScreenClampY + 10;
int32_t g_lScreenMargin = 0;
int32_t g_lScreenMarginY = 0;
int32_t g_lViewOffsetX = 0, g_lViewOffsetY = 0;
uint8_t g_bSkyFadePositive = 1;
int32_t g_a_lReciprocal[C_lNbReciprocals];
stMemoryBlock *g_p_stViewportBlock = nullptr;
stViewportEditor g_stViewportEditor = {0, 0, {0, 0, 639, 479}};

namespace {

// Adding 8 makes the value differ from every valid id, which defeats the early return of
// fn_vSelectViewport, yet keeps the id in the low three bits: 2 becomes 10, then 18, and both
// still give 2 under a mask of 7.
void fn_vMarkStale() { g_lCurrentViewport += 8; }

// What the tables of each viewport of g_a_stViewports hold: the scales and near distance
// they were last built from into those very tables. Every build of any tables updates it.
struct stBuiltTables {
  const float *p_fX, *p_fY, *p_fDepth; // null: unknown
  int32_t lScaleX, lScaleY, lNear;
};
// Indexed by viewport id. A cleared entry has null pointers, which differ from allocated tables
// and so force fn_vSetFieldOfView to build.
stBuiltTables s_a_stBuilt[C_lNbViewports];

bool fn_bHasTables(const stViewport *p_stV) {
  return p_stV->p_fTableX != nullptr && p_stV->p_fTableY != nullptr && p_stV->p_fTableDepth != nullptr;
}

bool fn_bValidId(int32_t lId) { return lId >= 0 && lId < C_lNbViewports; }

// A viewport's table lives as long as the process, whatever block the caller has selected
// (the mirror's viewport is made at each race start, while the race's block is current and
// is thrown away with it): it comes from the viewports' block when there is one, else from
// the dynamic memory.
float *fn_p_fAllocTable() {
  // The caller's selection is remembered here because the allocation below switches it; leaving it
  // switched would send the caller's later allocations to the wrong place.
  const uint8_t ucSavedId = g_ucMemBlockId;
  stMemoryBlock *p_stSaved = g_p_stMemCurrentBlock;
  if (g_p_stViewportBlock != nullptr) MEM_fn_vSelectBlock(0, g_p_stViewportBlock);
  else MEM_fn_vSelectDynamic();
  void *p_v = MEM_fn_p_vAlloc(C_lProjectionTableSize * sizeof(float));
  // A null saved block means the dynamic mode was active, so that mode is restored instead of a
  // block.
  if (p_stSaved == nullptr) MEM_fn_vSelectDynamic();
  else MEM_fn_vSelectBlock(ucSavedId, p_stSaved);
  if (p_v == nullptr) Erm_fn_vRaiseError(g_ucGameModuleId, GAME_C_uwErrAlloc, GAME_C_uwFatalBelow, "viewport table");
  return static_cast<float *>(p_v);
}

// Scales of a projection rectangle for the current field of view (16.16, truncating).
void fn_vScalesOf(const stViewport *p_stV, int32_t *p_lX, int32_t *p_lY) {
  // Right and bottom edges are inclusive, hence the + 1: 0 to 639 is 640 wide.
  const int64_t llW = (int64_t)p_stV->lProjRight - p_stV->lProjLeft + 1;
  const int64_t llH = (int64_t)p_stV->lProjBottom - p_stV->lProjTop + 1;
  // 1.7396 in 16.16 (114007), which gives the 461.58-pixel scale of a 480-row view.
  *p_lY = fn_lWrapTo32(((llH << 16) / 114007) * g_lFieldOfView);
  // The quotient is truncated before the multiplication. For 640x480 and a field of view of
  // 110000, y is 275 * 110000 = 30250000 (461.58 in 16.16); x is 230 * 110000 = 25300000 plus a
  // fifth, 30360000 (463.26).
  const int32_t lX0 = fn_lWrapTo32(((llW << 16) / 182361) * g_lFieldOfView);
  *p_lX = fn_lWrapAdd(lX0, lX0 / 5);
}

// Adds to the bit pattern, not to the value. With the table bias the sum can carry out of the
// exponent into the sign: 463.26 / 1048576 has exponent field 115, and 115 + 147 = 262 sets the
// sign bit and leaves 6. A table entry is therefore not a plain float scale.
float fn_fAddBits(float f, uint32_t ulBits) {
  uint32_t ul;
  std::memcpy(&ul, &f, 4);
  ul += ulBits;
  std::memcpy(&f, &ul, 4);
  return f;
}

// Defines every viewport but 4, which gets neither rectangles nor tables here. The clipping
// rectangle limits what is drawn, while the projection rectangle sets scale and centre, so the two
// may differ and the projection may reach outside the screen.
void fn_vDefineAll(int32_t lW, int32_t lH, int32_t bAllocate) {
  const int32_t a_lFull[4] = {0, 0, lW - 1, lH - 1};
  // Mend: the halves and the inset are those of a 640x480 screen scaled to the screen's
  // size, so every display type splits its whole screen.
  const int32_t a_lClip1[4] = {0, 0, lW - 1, lH / 2 - 1}, a_lProj1[4] = {0, -230 * lH / 480, lW - 1, 399 * lH / 480};
  // On 480 rows the upper half ends at row 239 and the lower starts at 241, so row 240 belongs to
  // neither. The projection rectangles give the halves centres at rows 85 and 325.
  const int32_t a_lClip2[4] = {0, lH / 2 + 1, lW - 1, lH - 1}, a_lProj2[4] = {0, 170 * lH / 480, lW - 1, lH - 1};
  // Multiplying before dividing keeps the precision: at 800x600 the inset becomes 95, 135, 703,
  // 473.
  const int32_t a_lInset[4] = {76 * lW / 640, 108 * lH / 480, 563 * lW / 640, 379 * lH / 480};
  // Rows 47 to 422 of 480. This is paired with the full projection rectangle, so the letterbox
  // crops the picture without changing its scale.
  const int32_t a_lLetter[4] = {0, 47 * lH / 480, lW - 1, 422 * lH / 480};
  fn_vCreateViewport(0, a_lFull, a_lFull, bAllocate);
  fn_vCreateViewport(5, a_lLetter, a_lFull, bAllocate);
  fn_vCreateViewport(1, a_lClip1, a_lProj1, bAllocate);
  fn_vCreateViewport(2, a_lClip2, a_lProj2, bAllocate);
  fn_vCreateViewport(6, a_lFull, a_lFull, bAllocate);
  fn_vCreateViewport(3, a_lInset, a_lInset, bAllocate);
}

} // namespace

// Both arrays are ordered left, top, right, bottom. Nothing is rebuilt or marked stale here, so a
// caller that changes a viewport in use must follow with fn_vSetFieldOfView, as fn_vResetViewports
// does. An invalid id is ignored.
void fn_vCreateViewport(int32_t lId, const int32_t a_lClip[4], const int32_t a_lProj[4], int32_t bAllocate) {
  if (!fn_bValidId(lId)) return;
  stViewport &stV = g_a_stViewports[lId];
  stV.lClipLeft = a_lClip[0];
  stV.lClipTop = a_lClip[1];
  stV.lClipRight = a_lClip[2];
  stV.lClipBottom = a_lClip[3];
  stV.lProjLeft = a_lProj[0];
  stV.lProjTop = a_lProj[1];
  stV.lProjRight = a_lProj[2];
  stV.lProjBottom = a_lProj[3];
  if (bAllocate) {
    // Tables are owned for the life of the process: allocate only those still missing.
    if (stV.p_fTableX == nullptr) stV.p_fTableX = fn_p_fAllocTable();
    if (stV.p_fTableY == nullptr) stV.p_fTableY = fn_p_fAllocTable();
    if (stV.p_fTableDepth == nullptr) stV.p_fTableDepth = fn_p_fAllocTable();
  }
}

// The tables are allocated but not filled; a field of view must be set for each viewport before it
// is selected.
void fn_vInitViewports(int32_t lWidth, int32_t lHeight) { fn_vDefineAll(lWidth, lHeight, 1); }

void fn_vResetViewports(int32_t lWidth, int32_t lHeight) {
  fn_vDefineAll(lWidth, lHeight, 0);
  // Each call recomputes the scales from the new rectangles and rebuilds tables that no longer
  // match. The six stale marks add 48 to the current id, which leaves its low three bits
  // unchanged.
  for (int32_t lId : {0, 5, 1, 2, 6, 3}) fn_vSetFieldOfView(g_lFieldOfView, lId);
}

// The scales depend on the projection rectangle alone, so a new clipping rectangle needs no table
// build, just a new selection.
void fn_vSetViewportClipping(int32_t lId, int32_t lLeft, int32_t lTop, int32_t lRight, int32_t lBottom) {
  if (!fn_bValidId(lId)) return;
  stViewport &stV = g_a_stViewports[lId];
  stV.lClipLeft = lLeft;
  stV.lClipTop = lTop;
  stV.lClipRight = lRight;
  stV.lClipBottom = lBottom;
  fn_vMarkStale();
}

void fn_vSetViewportProjection(int32_t lId, int32_t lLeft, int32_t lTop, int32_t lRight, int32_t lBottom) {
  if (!fn_bValidId(lId)) return;
  stViewport &stV = g_a_stViewports[lId];
  stV.lProjLeft = lLeft;
  stV.lProjTop = lTop;
  stV.lProjRight = lRight;
  stV.lProjBottom = lBottom;
  // This overwrites the global scales even if another viewport is current; the stale mark makes
  // the next selection compute them again.
  fn_vComputeProjectionScale(&stV);
  fn_vBuildProjectionTables(g_lProjectionScaleX, g_lProjectionScaleY, &stV);
  fn_vMarkStale();
}

// The value is stored even for an invalid id, in which case no tables are touched. Other viewports
// keep tables of the old value until they get their own call.
void fn_vSetFieldOfView(int32_t lFov, int32_t lId) {
  g_lFieldOfView = lFov;
  if (fn_bValidId(lId)) {
    stViewport &stV = g_a_stViewports[lId];
    fn_vComputeProjectionScale(&stV);
    // Tables that already hold these scales and this near distance are not built again.
    const stBuiltTables &stBuilt = s_a_stBuilt[lId];
    if (stBuilt.p_fX != stV.p_fTableX || stBuilt.p_fY != stV.p_fTableY || stBuilt.p_fDepth != stV.p_fTableDepth ||
        stBuilt.lScaleX != g_lProjectionScaleX || stBuilt.lScaleY != g_lProjectionScaleY ||
        stBuilt.lNear != g_lNearDistance)
      fn_vBuildProjectionTables(g_lProjectionScaleX, g_lProjectionScaleY, &stV);
  }
  fn_vMarkStale();
  if (g_lViewType == 3) {
    g_lCarLodDistance[0] = 30 * C_rOne;
    g_lCarLodDistance[1] = 80 * C_rOne;
    g_lCarLodDistance[2] = 150 * C_rOne;
  } else {
    // The ratio to the default in 16.16. A larger value magnifies the picture, so the distances
    // grow with it: 110000 gives 1.0 and 36, 80 and 150 units, while 55000 gives 0.5 and 18, 40
    // and 75.
    const int32_t r = fn_lWrapTo32(((int64_t)lFov << 16) / 110000);
    g_lCarLodDistance[0] = fn_rMul(36 * C_rOne, r);
    g_lCarLodDistance[1] = fn_rMul(80 * C_rOne, r);
    g_lCarLodDistance[2] = fn_rMul(150 * C_rOne, r);
  }
}

int32_t fn_lGetFieldOfView() { return g_lFieldOfView; }

// Rebuilds with the scales now in the globals, so those must belong to viewport lId. Zero scales
// mean none were computed yet, and the build is then left to a later call. Tables of other
// viewports keep the old near distance until fn_vSetFieldOfView sees the mismatch.
void fn_vSetNearDistance(int32_t lNear, int32_t lId) {
  g_lNearDistance = lNear;
  if (g_lProjectionScaleX != 0 && g_lProjectionScaleY != 0 && fn_bValidId(lId))
    fn_vBuildProjectionTables(g_lProjectionScaleX, g_lProjectionScaleY, &g_a_stViewports[lId]);
  fn_vMarkStale();
}

void fn_vComputeProjectionScale(const stViewport *p_stViewport) {
  fn_vScalesOf(p_stViewport, &g_lProjectionScaleX, &g_lProjectionScaleY);
}

void fn_vBuildProjectionTables(int32_t lScaleX, int32_t lScaleY, stViewport *p_stViewport) {
  // A viewport whose tables could not be allocated is never rebuilt.
  if (!fn_bHasTables(p_stViewport)) return;
  // Every record of these tables is forgotten (a viewport record may be a copy sharing
  // them); that of a viewport of g_a_stViewports is taken again.
  auto fn_bShares = [p_stViewport](const float *p_f) {
    // Null is excluded so that cleared records are not taken for shared ones.
    return p_f != nullptr &&
           (p_f == p_stViewport->p_fTableX || p_f == p_stViewport->p_fTableY || p_f == p_stViewport->p_fTableDepth);
  };
  for (stBuiltTables &st : s_a_stBuilt)
    if (fn_bShares(st.p_fX) || fn_bShares(st.p_fY) || fn_bShares(st.p_fDepth)) st = {};
  // Compared by address: a copy of a viewport record gets no entry, and the owner of the shared
  // tables is built again at its next fn_vSetFieldOfView.
  for (int32_t lId = 0; lId < C_lNbViewports; ++lId)
    if (p_stViewport == &g_a_stViewports[lId])
      s_a_stBuilt[lId] = {
          p_stViewport->p_fTableX, p_stViewport->p_fTableY, p_stViewport->p_fTableDepth, lScaleX, lScaleY,
          g_lNearDistance};
  for (int32_t k = 0; k < C_lProjectionTableSize; ++k) {
    // dN / 1024 runs from 1.0 to just under 2.0, so an entry is the scale divided by 1 + k / 1024,
    // and by a further 2^20. Entry 512 is two thirds of entry 0, before the bias is added.
    const double dN = 1024.0 + k;
    const float fX = (float)(lScaleX / (dN * 1024.0 * 65536.0));
    const float fY = (float)(lScaleY / (dN * 1024.0 * 65536.0));
    // Not divided by 65536 as the scales are, so depth stays in the units of the near distance:
    // 65536 gives 0.0625 at k = 0.
    const float fD = (float)(g_lNearDistance / (1024.0 * dN));
    p_stViewport->p_fTableX[k] = fn_fAddBits(fX, C_ulProjectionTableBias);
    p_stViewport->p_fTableY[k] = fn_fAddBits(fY, C_ulProjectionTableBias);
    p_stViewport->p_fTableDepth[k] = fn_fAddBits(fD, C_ulProjectionTableBias);
  }
}

int32_t fn_lCurrentViewportId() {
  const int32_t lId = g_lCurrentViewport & 7; // a stale id is the id + 8
  // Marking the initial -1 stale gives 7, which is no viewport either, so it also reports 0.
  return g_lCurrentViewport < 0 || lId >= C_lNbViewports ? 0 : lId;
}

// Makes a viewport current. Asking for the id that is current and not stale costs nothing, so
// callers that changed a viewport rely on the stale mark to get here.
void fn_vSelectViewport(int32_t lId) {
  if (lId == g_lCurrentViewport) return;
  // A viewport without tables cannot be selected: the projection state stays as it was.
  if (!fn_bValidId(lId) || !fn_bHasTables(&g_a_stViewports[lId])) return;
  const stViewport &stV = g_a_stViewports[lId];
  g_lCurrentViewport = lId;
  const uint32_t ulW = (uint32_t)((stV.lClipRight - stV.lClipLeft + 1) >> 1);
  const uint32_t ulH = (uint32_t)((stV.lClipBottom - stV.lClipTop + 1) >> 1);
  // Half height in the upper 16 bits, half width in the lower: 640x480 packs 240 and 320.
  g_ulHalfViewSize = (ulH << 16) + ulW;
  // The global scales may be those of whichever viewport was last computed, so they are derived
  // again for this one.
  fn_vComputeProjectionScale(&stV);
  g_lWindowLeft = stV.lClipLeft;
  g_lWindowTop = stV.lClipTop;
  g_lWindowRight = stV.lClipRight;
  g_lWindowBottom = stV.lClipBottom;
  g_lSkyWindowTop = stV.lClipTop;
  g_lSkyWindowBottom = stV.lClipBottom;
  g_a_lProjectionRect[0] = stV.lProjLeft;
  g_a_lProjectionRect[1] = stV.lProjTop;
  g_a_lProjectionRect[2] = stV.lProjRight;
  g_a_lProjectionRect[3] = stV.lProjBottom;
  // Screen y uses the x table too, so pixels stay square in every viewport.
  std::memcpy(g_a_fProjectionTableX, stV.p_fTableX, sizeof g_a_fProjectionTableX);
  std::memcpy(g_a_fProjectionTableY, stV.p_fTableX, sizeof g_a_fProjectionTableY);
  std::memcpy(g_a_fProjectionTableDepth, stV.p_fTableDepth, sizeof g_a_fProjectionTableDepth);
  g_stScreenWindow = {(float)stV.lClipLeft, (float)stV.lClipRight, (float)stV.lClipTop, (float)stV.lClipBottom};
  // Reads the projection rectangle and the scales, so it must come after both are set.
  fn_vComputeViewportCentre();
  HAB_fn_vLayoutOverlay();
}

void fn_vComputeViewportCentre() {
  // The + 1 accounts for inclusive edges: 0 to 639 has its centre at 320.
  const double dCx = ((double)g_a_lProjectionRect[0] + g_a_lProjectionRect[2] + 1) / 2.0;
  const double dCy = ((double)g_a_lProjectionRect[1] + g_a_lProjectionRect[3] + 1) / 2.0;
  // The factors are 2^50 and 2^52. A double near 1.5 * 2^52 has a step of 1, so adding the bias
  // rounds a coordinate to whole pixels; near 1.5 * 2^50 the step is 0.25, which keeps quarter
  // pixels. A changed g_ucSubPixelSnap takes effect when this runs again.
  const double dBias = g_ucSubPixelSnap ? 1.5 * 1125899906842624.0 : 1.5 * 4503599627370496.0;
  g_dCentreX = dCx + dBias;
  g_dCentreY = dCy + dBias;
  // 1.5 times a power of two fits a float exactly, so this equals the bias in the centres.
  g_fSnapBias = (float)dBias;
  g_fScaleXPixels = (float)(g_lProjectionScaleX / 65536.0);
  g_fScaleYPixels = (float)(g_lProjectionScaleY / 65536.0);
  // Mend: a zero near distance would divide by zero; no near-plane scale then.
  const double dNear = 65536.0 * (double)g_lNearDistance;
  g_dNearScaleX = dNear != 0 ? g_lProjectionScaleX / dNear : 0.0;
  g_dNearScaleY = dNear != 0 ? g_lProjectionScaleY / dNear : 0.0;
}

// Reads the window globals, so a viewport must be selected first, and the tables must be computed
// again when the window or margin changes.
void fn_vComputeScreenScaleTables() {
  const int32_t lMx = g_lScreenMargin;
  // The margin is scaled by the screen's shape: at 640x480 the ratio is 0.75, and a margin of 16
  // columns becomes 12 rows.
  const int32_t lRatio = fn_rDiv(g_lScreenHeight, g_lScreenWidth);
  g_lScreenMarginY = (int32_t)(((int64_t)lRatio * g_lScreenMargin) >> 16);
  const int32_t lMy = g_lScreenMarginY;
  const int32_t lSpanX = g_lWindowRight - g_lWindowLeft, lSpanY = g_lWindowBottom - g_lWindowTop;
  // Mend: a one-pixel-wide window has a zero span; its step is 1.0.
  const int32_t lStepX = lSpanX != 0 ? fn_lDiv((int64_t)(lSpanX - 2 * lMx) << 16, lSpanX) : C_rOne;
  const int32_t lStepY = lSpanY != 0 ? fn_lDiv((int64_t)(lSpanY - 2 * lMy) << 16, lSpanY) : C_rOne;
  for (int32_t i = 0; i < C_lProjectionTableSize; ++i) {
    // The index is a screen coordinate, squeezed by the step and then clamped. With a window of 0
    // to 639 and a margin of 16, 0 maps to 16 and 639 to 622, under the limit of 623. The lower
    // clamp comes last, so it wins if the margins leave no room.
    int32_t lX = lMx + (int32_t)(((int64_t)i * lStepX) >> 16);
    if (lX > g_lWindowRight - lMx) lX = g_lWindowRight - lMx;
    if (lX < g_lWindowLeft + lMx) lX = g_lWindowLeft + lMx;
    int32_t lY = lMy + (int32_t)(((int64_t)i * lStepY) >> 16);
    if (lY > g_lWindowBottom - lMy) lY = g_lWindowBottom - lMy;
    if (lY < g_lWindowTop + lMy) lY = g_lWindowTop + lMy;
    g_a_lScreenClampX[i] = lX;
    g_a_lScreenClampY[i] = lY;
    g_p_fScreenClampX[i] = (float)lX;
    g_p_fScreenClampY[i] = (float)lY;
  }
  // Indices -1 to -10 repeat entry 0, so a slightly negative coordinate reads the clamped edge.
  for (int32_t i = 1; i <= 10; ++i) {
    g_p_fScreenClampX[-i] = g_p_fScreenClampX[0];
    g_p_fScreenClampY[-i] = g_p_fScreenClampY[0];
  }
}

// One screen-fan vertex as the board takes it.
static GrVertex fn_stScreenFanVertex(const stScreenFanVertex &stF, bool bWrap) {
  GrVertex stV;
  std::memset(&stV, 0, sizeof stV);
  // Keeps 15 bits, which is 256 texture units at 128 steps each: 0x80080 becomes 0x80, or 1.0.
  const int32_t lS = bWrap ? (stF.lS & 0x7FFF) : stF.lS;
  const int32_t lT = bWrap ? (stF.lT & 0x7FFF) : stF.lT;
  // The mask keeps the index inside the table, so 1024 reads entry 0. The view offset is added
  // after the clamp and can move the vertex out of the window.
  stV.x = (float)(g_a_lScreenClampX[stF.lX & 1023] + g_lViewOffsetX);
  stV.y = (float)(g_a_lScreenClampY[stF.lY & 1023] + g_lViewOffsetY);
  // Near distance and z share the 16.16 format, so the ratio is 1 at the near plane. A zero z
  // gives 0 instead of a division by zero.
  stV.oow = stF.lZ != 0 ? (float)g_lNearDistance / (float)stF.lZ : 0.0f;
  // The sky draws with the texture's own w: it carries the same value.
  stV.tmuvtx[0].oow = stV.oow;
  stV.tmuvtx[0].sow = (float)lS / 128.0f * stV.oow;
  stV.tmuvtx[0].tow = (float)lT / 128.0f * stV.oow;
  // Subtracts the 192 and multiplies the rest by 8: a stored level of 200 gives 64. Stored levels
  // 192 to 223 map to 0 to 248; outside that range the mask wraps the result.
  const int32_t lLevel = (((stF.lLight & 0x7F80) - 0x6000) >> 4) & 255;
  if (g_bSkyFadePositive) {
    stV.r = stV.g = stV.b = (float)lLevel;
    stV.a = 255.0f;
  } else {
    stV.r = stV.g = stV.b = 0.0f;
    // The fade is carried by the alpha of a black vertex here: level 64 gives alpha 191.
    stV.a = (float)(255 - lLevel);
  }
  return stV;
}

void fn_vDrawScreenFan(int32_t lCount, const stScreenFanVertex *a_stVertices) {
  if (lCount < 3) return;
  // Decided once from the first vertex's s, then applied to s and t of the whole fan, so all its
  // vertices are treated alike.
  const bool bWrap = a_stVertices[0].lS > 0x80000;
  // Each triangle needs only the first vertex and the last two: a fan of any length is
  // converted one vertex at a time.
  const GrVertex stFirst = fn_stScreenFanVertex(a_stVertices[0], bWrap);
  GrVertex stPrevious = fn_stScreenFanVertex(a_stVertices[1], bWrap);
  for (int32_t i = 2; i < lCount; ++i) {
    GrVertex stCurrent = fn_stScreenFanVertex(a_stVertices[i], bWrap);
    grDrawTriangle(&stFirst, &stCurrent, &stPrevious);
    stPrevious = stCurrent;
  }
}

void fn_vInitReciprocalTable() {
  // Entry 0 is set apart because the loop's division cannot serve it. The others are 2^31 - 1 over
  // the index, rounded down: entry 4 is 536870911.
  g_a_lReciprocal[0] = 0;
  for (int32_t i = 1; i < C_lNbReciprocals; ++i) g_a_lReciprocal[i] = 0x7fffffff / i;
}

namespace {

bool fn_bKeyDown(uint8_t ucScan) { return g_a_ucKeyState[ucScan].load() != 0; }

// One editor command: the key, then the wait for its release.
bool fn_bCommand(uint8_t ucScan) {
  if (!fn_bKeyDown(ucScan)) return false;
  fn_vWaitKeyRelease(ucScan);
  return true;
}

// Called on a mode change so that editing starts from the stored rectangle and not from the values
// of the other kind.
void fn_vLoadEditorValues() {
  stViewportEditor &stE = g_stViewportEditor;
  const stViewport &stV = g_a_stViewports[stE.lViewport];
  if (stE.lMode == 1) {
    stE.a_lValues[0] = stV.lProjLeft;
    stE.a_lValues[1] = stV.lProjTop;
    stE.a_lValues[2] = stV.lProjRight;
    stE.a_lValues[3] = stV.lProjBottom;
  } else {
    stE.a_lValues[0] = stV.lClipLeft;
    stE.a_lValues[1] = stV.lClipTop;
    stE.a_lValues[2] = stV.lClipRight;
    stE.a_lValues[3] = stV.lClipBottom;
  }
}

int32_t fn_lClampTo(int32_t lValue, int32_t lMax) { return lValue < 0 ? 0 : (lValue > lMax ? lMax : lValue); }

} // namespace

// Writes the present values to the viewport before reading the keys, so a key press takes effect
// at the following call. Every call marks the current viewport stale, even if nothing changed.
void fn_vViewportEditor() {
  stViewportEditor &stE = g_stViewportEditor;
  int32_t *a_l = stE.a_lValues;
  if (stE.lMode == 0) {
    // Clipping values are held on the screen; projection values are not, since a projection
    // rectangle may extend past it.
    a_l[0] = fn_lClampTo(a_l[0], g_lScreenWidth - 1);
    a_l[2] = fn_lClampTo(a_l[2], g_lScreenWidth - 1);
    a_l[1] = fn_lClampTo(a_l[1], g_lScreenHeight - 1);
    a_l[3] = fn_lClampTo(a_l[3], g_lScreenHeight - 1);
    fn_vSetViewportClipping(stE.lViewport, a_l[0], a_l[1], a_l[2], a_l[3]);
  } else {
    fn_vSetViewportProjection(stE.lViewport, a_l[0], a_l[1], a_l[2], a_l[3]);
  }
  if (fn_bKeyDown(DIK_LCONTROL) || fn_bKeyDown(DIK_RCONTROL)) {
    const int32_t lStep = (fn_bKeyDown(DIK_LSHIFT) || fn_bKeyDown(DIK_RSHIFT)) ? 10 : 1;
    struct stKeyStep {
      uint8_t ucScan;
      int32_t lValue, lSign;
    };
    // Each value has a pair of keys, one adding the step and one subtracting it.
    const stKeyStep a_stKeys[] = {{0x16, 0, 1}, {0x24, 0, -1}, {0x17, 1, 1}, {0x25, 1, -1},
                                  {0x18, 2, 1}, {0x26, 2, -1}, {0x19, 3, 1}, {g_a_ucLayoutKeys[eLayoutSlotM], 3, -1}};
    for (const stKeyStep &stK : a_stKeys)
      if (fn_bCommand(stK.ucScan)) a_l[stK.lValue] += stK.lSign * lStep;
    if (fn_bCommand(0x31)) {
      // With shift the step is 6 modulo 7, which moves one viewport back: 0 goes to 6.
      stE.lViewport = (stE.lViewport + (lStep == 10 ? C_lNbViewports - 1 : 1)) % C_lNbViewports;
    }
    if (fn_bCommand(0x23)) {
      stE.lMode ^= 1;
      fn_vLoadEditorValues();
    }
  }
  const char *a_szFormats[4] = {"CTRL JU XMIN: %ld", "CTRL IK YMIN: %ld", "CTRL OL XMAX: %ld", "CTRL PM YMAX: %ld"};
  char szLine[64];
  g_ucDebugTextColour = 4;
  for (int32_t i = 0; i < 4; ++i) {
    std::snprintf(szLine, sizeof szLine, a_szFormats[i], (long)a_l[i]);
    fn_vDrawDebugText(350, 100 + 20 * i, szLine);
  }
  std::snprintf(szLine, sizeof szLine, "CTRL N WINDOW: %ld", (long)stE.lViewport);
  fn_vDrawDebugText(350, 180, szLine);
  std::snprintf(szLine, sizeof szLine, "CTRL H TYPE: %s", stE.lMode == 1 ? "Projection" : "Clipping");
  fn_vDrawDebugText(350, 200, szLine);
}
