// Internal records of the software board: render-state snapshots, triangle and line
// setups, clears, and the queue that carries them to the rasteriser threads.
#pragma once
#include "platform/board.h"
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace brd {

// Buffers have room for the largest screen; rows are C_lW pixels apart whatever the
// open window's size, which the clip window keeps drawing inside.
constexpr int C_lW = BRD_C_lMaxWidth;
constexpr int C_lH = BRD_C_lMaxHeight;

// Everything a pixel of a draw depends on but the palette and the fog table. A copy is
// taken for every queued draw whose state changed, so queued work never sees later state
// changes; the palette and the fog table are kept in records of their own (stPalette,
// stFogSteps), one for every change, that the compiled states point at.
struct stState {
  int32_t eCcFunction = GR_COMBINE_FUNCTION_SCALE_OTHER;
  int32_t eCcFactor = GR_COMBINE_FACTOR_ONE;
  int32_t eCcLocal = GR_COMBINE_LOCAL_ITERATED;
  int32_t eCcOther = GR_COMBINE_OTHER_ITERATED;
  bool bCcInvert = false;
  int32_t eAlphaSource = GR_ALPHASOURCE_ITERATED_ALPHA;
  uint32_t ulConstant = 0;
  int32_t eBlendSrc = GR_BLEND_ONE;
  int32_t eBlendDst = GR_BLEND_ZERO;
  int32_t eDepthMode = GR_DEPTHBUFFER_DISABLE;
  int32_t eDepthFunc = GR_CMP_LESS;
  bool bDepthMask = false;
  int32_t lBias = 0;
  int32_t eFogMode = GR_FOG_DISABLE;
  uint32_t ulFogColour = 0;
  bool bChroma = false;
  uint32_t ulChromaKey = 0;
  int32_t lClipMinX = 0, lClipMinY = 0, lClipMaxX = C_lW, lClipMaxY = C_lH;
  uint32_t ulStwHint = 0;
  // Texture unit.
  int32_t eTexCombine = GR_COMBINE_FUNCTION_LOCAL; // ZERO gives a black texel
  uint32_t ulTexStart = 0;
  int32_t eTexFormat = GR_TEXFMT_P_8;
  int32_t lTexW = 1, lTexH = 1; // texels
  int32_t lTexLarge = 1;        // the larger side: s, t span 0..256 over it
  bool bTexValid = false;       // a source inside the arena was given
  int32_t eFilter = GR_TEXTUREFILTER_POINT_SAMPLED;
  int32_t eClampS = GR_TEXTURECLAMP_WRAP, eClampT = GR_TEXTURECLAMP_WRAP;
};

// A palette as the states drawn with it saw it: kept in the store beside them, one record
// for every palette change, so a state change copies no palette.
struct stPalette {
  std::array<uint32_t, 256> a_ulColour; // 0x00RRGGBB
  // Each colour with one 16-bit lane per channel, blue first.
  std::array<uint64_t, 256> a_ullPal16;
};
// The record of a palette.
void fn_vMakePalette(stPalette *p_st, const std::array<uint32_t, 256> &a_ulColour);

// A fog table's steps as the states drawn with it saw them: kept in the store beside them,
// one record for every fog table the states used, so a state change builds no steps.
struct stFogSteps {
  std::array<uint8_t, 64> a_ucTable; // the table they were made from
  // Slot i: its value in the low 16 bits, the step to slot i + 1 (signed) in the high.
  std::array<int32_t, 64> a_lStep;
};
// The record of a fog table.
void fn_vMakeFogSteps(stFogSteps *p_st, const std::array<uint8_t, 64> &a_ucTable);

// Which vertex slots the state reads, decided once per state.
struct stNeeds {
  bool bColour; // iterated r, g, b
  bool bAlpha;  // iterated a
  bool bOow;    // 1/w (depth, fog, perspective)
  bool bTex;    // s/w, t/w
  bool bTmuOow; // the texture unit's own 1/w (W_DIFF_TMU0 hint)
};
stNeeds fn_stNeeds(const stState &st);

struct stSpan;
// A chunk's per-pixel values between its passes (depth, texel addresses, texels, tests).
constexpr int C_lChunk = 64;
struct stChunk {
  alignas(32) int32_t a_lDepth[C_lChunk];
  // Texel U and V in 1/256, then the texel indices: U the first row's first column, V
  // the second row's first column, U1 and V1 their second columns (bilinear), and the
  // fractions.
  alignas(32) int32_t a_lU[C_lChunk];
  alignas(32) int32_t a_lV[C_lChunk];
  alignas(32) int32_t a_lU1[C_lChunk];
  alignas(32) int32_t a_lV1[C_lChunk];
  alignas(32) int32_t a_lFu[C_lChunk];
  alignas(32) int32_t a_lFv[C_lChunk];
  alignas(32) uint32_t a_ulTex[C_lChunk]; // texel 0x00RRGGBB
  alignas(32) int32_t a_lPass[C_lChunk];  // -1 where the pixel is written
  alignas(32) int32_t a_lFog[C_lChunk];   // fog weight 0..256
  alignas(32) int32_t a_lDv[C_lChunk];    // biased depth to write
};

struct stCompiled;
// The first pass of a span's chunk of n pixels from pixel i0 of the span (depth, texel
// addresses); false when it did nothing (the wide paths are off).
typedef bool (*tdpfnFirstPass)(const stCompiled &c, const stSpan &s, int32_t i0, int32_t n, stChunk *p_k);
// The texels of a chunk's n pixels from their addresses; false when it did nothing.
typedef bool (*tdpfnTexelPass)(const stCompiled &c, int32_t n, stChunk *p_k);
// A compiled state: the snapshot plus what the span loop needs.
struct stBatch;
struct stTarget;
typedef void (*tdpfnSpan)(const stCompiled &c, const stSpan &s, uint16_t *p_uwColour, uint16_t *p_uwDepth);
// A span in one pass (AVX2); false when it did nothing (the wide paths are off).
typedef bool (*tdpfnSpanWide)(const stCompiled &c, const stSpan &s, uint16_t *p_uwColour, uint16_t *p_uwDepth);
// Spans of one triangle's rows in one pass each, in order (AVX2); false when they drew
// nothing (the wide paths are off).
typedef bool (*tdpfnSpansWide)(const stCompiled &c, const stSpan *p_s, int32_t n, const stTarget &tg);
typedef void (*tdpfnBatch)(const stCompiled &c, stBatch *p_b, int32_t n, const stTarget &tg);
struct stTriangle;
// Draws a small triangle's rows lRow0 <= y < lRow1 (rows it has: fn_vRunTriangle clips).
typedef bool (*tdpfnSmall)(const stCompiled &c, const stTriangle &t, const stTarget &tg, int32_t lRow0, int32_t lRow1);
struct stCompiled {
  stState st;
  stNeeds needs;
  tdpfnSpan p_fnSpan;
  tdpfnSpanWide p_fnSpanWide;       // the span's common case eight pixels at a time (AVX2), or null
  tdpfnSpansWide p_fnSpansWide;     // the same over a run of spans, or null where p_fnSpanWide is
  tdpfnBatch p_fnBatch;             // small triangles in one pass, or null where the state has none
  tdpfnSmall p_fnSmallWide;         // the same eight pixels at a time (AVX2), or null
  tdpfnFirstPass p_fnFirstPassWide; // a span chunk's first pass eight pixels at a time (AVX2), or null
  tdpfnTexelPass p_fnTexelPassWide; // its bilinear palette texels four at a time (AVX2), or null
  const uint8_t *p_ucTexels;        // texture base, or a zero texel when the source is invalid
  uint32_t ulTexMaskW, ulTexMaskH;
  int32_t lTexShiftW;   // log2 of the texture width
  int32_t eCombineKind; // C_lCombine...
  // Constant colour and fog colour split into channels.
  int32_t cr, cg, cb, ca;
  int32_t fr, fg, fb;
  // The record of the fog table where the state fogs by the table, else one of zeros.
  const stFogSteps *p_stFog;
  // The palette of palette textures (null for other formats).
  const stPalette *p_stPalette;
};

constexpr int32_t C_lCombineGeneral = 0;
constexpr int32_t C_lCombineDecal = 1;        // texel
constexpr int32_t C_lCombineTexGouraud = 2;   // texel x iterated alpha + iterated colour
constexpr int32_t C_lCombineTexTimesIter = 3; // texel x iterated colour
constexpr int32_t C_lCombineConstant = 4;
constexpr int32_t C_lCombineIterated = 5;
constexpr int32_t C_lCombineTexTimesAlpha = 6; // texel x local alpha
constexpr int32_t C_lCombineConstGouraud = 7;  // constant colour x iterated alpha + iterated colour

// One span: a row's run of pixels with the interpolants at its first pixel.
struct stSpan {
  int32_t y, x0, x1;                  // x1 exclusive
  int64_t r, g, b, a, dr, dg, db, da; // 16.16
  float oow, doow, sow, dsow, tow, dtow, toow, dtoow;
  bool bInRange; // every colour known to lie in 0..255 (else the span checks its ends)
};

// Covered pixels of one small triangle, up to C_lBatch at a time, with their values
// exactly as the span path computes them: colours already in 0..255.
constexpr int C_lBatch = 64;
struct stBatch {
  alignas(16) int32_t a_lOffset[C_lBatch]; // y * width + x
  alignas(16) float a_fOow[C_lBatch];
  alignas(16) float a_fSow[C_lBatch];
  alignas(16) float a_fTow[C_lBatch];
  alignas(16) float a_fToow[C_lBatch];
  alignas(16) int32_t a_lR[C_lBatch];
  alignas(16) int32_t a_lG[C_lBatch];
  alignas(16) int32_t a_lB[C_lBatch];
  alignas(16) int32_t a_lA[C_lBatch];
};

// A triangle after setup: edge equations over pixel indices and attribute planes.
struct stTriangle {
  uint32_t ulState;
  int32_t lMinX, lMaxX, lMinY, lMaxY; // clipped bounds, max exclusive
  // Edge k: E(x, y) = a x + b y + c at the pixel centre; inside when E >= bias (0 or 1).
  int64_t a_llA[3], a_llB[3], a_llC[3], a_llBias[3];
  // Colour planes, 16.16 at pixel (0, 0) plus steps.
  int64_t a_llC0[4], a_llCx[4], a_llCy[4];
  // Float planes at pixel (0, 0) (centre) plus steps: oow, sow, tow, tmu oow.
  double a_dF0[4];
  float a_fFx[4], a_fFy[4];
  bool bColourInRange; // the colour planes stay in 0..255 over the whole triangle
  // The corners' extents ex, ey (1/16 pixel) are below 2^16 with ex ey below 2^28: every
  // edge value at a pixel centre of the box, |E| <= 2 ex ey, fits 32 bits.
  bool bEdges32;
};

// A line: pixels listed by their major coordinate, attributes stepped per pixel.
struct stLine {
  uint32_t ulState;
  bool bXMajor;
  int32_t lMajor0, lMajor1;    // first and past-last major pixel index
  double dMinor0, dMinorStep;  // minor coordinate at the first major pixel centre
  double a_dV0[8], a_dStep[8]; // r g b a (0..255), oow, sow, tow, tmu oow
};

struct stClear {
  int32_t lMinX, lMaxX, lMinY, lMaxY;
  uint16_t uwColour, uwDepth;
  bool bDepth;
};

// A triangle as drawn, queued for the workers: each worker whose bands it may touch sets
// it up itself, so the drawing thread only copies it. A set-up is cheaper than reading
// one made on another core: its lines would have to pass between the cores, which costs
// more than the set-up's own work. The set-up reads ten floats of each corner, in three
// 16-byte groups of its vertex: x y z r, g b ooz a, oow s/w t/w and the texture unit's
// oow; z and ooz are never read. A record keeps the groups in eight 16-byte slots, two
// whole cache lines:
//   x0 y0 state r0 | g0 b0 - a0 | oow0 sow0 tow0 toow0
//   x1 y1 oow2 r1  | g1 b1 sow2 a1 | oow1 sow1 tow1 toow1
//   x2 y2 tow2 r2  | g2 b2 toow2 a2
// the third corner's last group spread over the unread places. The drawing thread
// writes records with stores that bypass its caches (it never reads them back), whole
// lines at a time, so it never waits for their lines to come in.
struct alignas(64) stQueuedTriangle {
  float a_fSlot[32];
};

enum eCommand : uint32_t { eCmdTriangle, eCmdLine, eCmdClear };
// A command in one word, which passes in a register and is stored whole: the kind in
// the top two bits, below them the index into the matching list of the store.
struct stCommand {
  uint32_t ulWord;
  stCommand() = default;
  constexpr stCommand(eCommand e, uint32_t ulIndex) : ulWord((uint32_t)e << 30 | ulIndex) {}
  eCommand eKind() const { return (eCommand)(ulWord >> 30); }
  uint32_t ulIndex() const { return ulWord & 0x3FFFFFFFu; }
};

// The queue's bands of rows; a command is drawn over the rows lRow0 <= y < lRow1. At 24
// rows a fifth of the benchmark's small triangles reach two bands (each band's worker
// sets them up), against almost a third at 16, and a full screen still has 20 bands.
constexpr int C_lBandRows = 24;
struct stTarget {
  uint16_t *p_uwColour;
  uint16_t *p_uwDepth;
};
void fn_vRunTriangle(const stCompiled &c, const stTriangle &t, const stTarget &tg, int32_t lRow0, int32_t lRow1);
// Asks for the cache lines of the pixels p_uw0 .. p_uw1 (past-last) ahead of their
// reads and writes: a buffer's rows are far apart, and a row's lines that come in one
// after the other as the pixels reach them hold up the drawing thread.
inline void fn_vPrefetchPixels(const uint16_t *p_uw0, const uint16_t *p_uw1) {
  for (uintptr_t ul = reinterpret_cast<uintptr_t>(p_uw0) & ~(uintptr_t)63; ul < reinterpret_cast<uintptr_t>(p_uw1);
       ul += 64)
    __builtin_prefetch(reinterpret_cast<const void *>(ul), 1);
}
void fn_vRunLine(const stCompiled &c, const stLine &l, const stTarget &tg, int32_t lRow0, int32_t lRow1);
void fn_vRunClear(const stClear &cl, const stTarget &tg, int32_t lRow0, int32_t lRow1);

// Whether a triangle whose corners span ex by ey (1/16 pixel) has edge values that fit
// 32 bits at its box's pixel centres: at a centre P, edge k is dx (Py - Yi) - dy (Px - Xi),
// the centres lie within the corners' extents and the widest edge spans them, so
// |E| <= 2 ex ey.
inline bool fn_bEdges32(int64_t llEx, int64_t llEy) {
  return llEx < ((int64_t)1 << 16) && llEy < ((int64_t)1 << 16) && llEx * llEy < ((int64_t)1 << 28);
}
// Setup; false when nothing is drawn.
bool fn_bSetupTriangle(const stCompiled &c, const GrVertex *a, const GrVertex *b, const GrVertex *v, stTriangle *p_t);
bool fn_bSetupLine(const stCompiled &c, const GrVertex *a, const GrVertex *b, stLine *p_l);
// The blend kind of the drawing paths: 0 opaque (ONE, ZERO), 1 source alpha over
// (SRC_ALPHA, ONE_MINUS_SRC_ALPHA), 3 source alpha added (SRC_ALPHA, ONE), 4 destination
// times source alpha (ZERO, SRC_ALPHA), 5 destination times one less the source colour
// (ZERO, ONE_MINUS_SRC_COLOR), 2 any other factor pair (the general blend).
inline int fn_iBlendKind(const stState &st) {
  if (st.eBlendSrc == GR_BLEND_ONE && st.eBlendDst == GR_BLEND_ZERO) return 0;
  if (st.eBlendSrc == GR_BLEND_SRC_ALPHA && st.eBlendDst == GR_BLEND_ONE_MINUS_SRC_ALPHA) return 1;
  if (st.eBlendSrc == GR_BLEND_SRC_ALPHA && st.eBlendDst == GR_BLEND_ONE) return 3;
  if (st.eBlendSrc == GR_BLEND_ZERO && st.eBlendDst == GR_BLEND_SRC_ALPHA) return 4;
  if (st.eBlendSrc == GR_BLEND_ZERO && st.eBlendDst == GR_BLEND_ONE_MINUS_SRC_COLOR) return 5;
  return 2;
}
// The wide small-triangle path for a compiled state (board_wide.cpp): null where the
// processor lacks AVX2 or the state is not one it takes.
tdpfnSmall fn_p_fnSmallWide(const stCompiled &c);
// The one-pass wide span for a compiled state (board_wide.cpp): null where the processor
// lacks AVX2 or the state is not one it takes (it takes colours in range only: the span
// checks that itself).
tdpfnSpanWide fn_p_fnSpanWide(const stCompiled &c);
// The same over a run of a triangle's spans, for a state fn_p_fnSpanWide gave one.
tdpfnSpansWide fn_p_fnSpansWide(const stCompiled &c);
// The wide first pass of span chunks for a compiled state (board_wide.cpp): null where
// the processor lacks AVX2 or the state reads no 1/w.
tdpfnFirstPass fn_p_fnFirstPassWide(const stCompiled &c);
// The wide texel pass of span chunks (board_wide.cpp): null but for bilinear palette
// textures on a processor with AVX2.
tdpfnTexelPass fn_p_fnTexelPassWide(const stCompiled &c);
// Whether the wide paths draw (by default wherever the processor has them); turning
// them off draws everything on the baseline paths, which give the same pixels.
void fn_vSetWidePaths(bool bOn);
bool fn_bWidePaths();
// The same set-up in wider lanes (board_wide.cpp): 1 when set up, 0 when nothing is
// drawn, -1 where the processor lacks AVX2 or the wide paths are off.
int fn_iSetupTriangleWide(const stCompiled &c, const GrVertex *a, const GrVertex *b, const GrVertex *v,
                          stTriangle *p_t);
// Fills the derived fields of a compiled state (span function, texture pointer).
// Completes c from c.st; p_stPalette is the palette record of a palette texture format,
// p_stFog the record of the state's fog table where it fogs by the table.
void fn_vCompile(stCompiled *p_c, const uint8_t *p_ucArena, size_t ulArenaSize, const stPalette *p_stPalette,
                 const stFogSteps *p_stFog);

uint16_t fn_uwDepthFromW(float fW);
uint16_t fn_uw565(uint32_t ulRgb);

// Records that grow in fixed blocks, so a record never moves while workers read it and a
// frame never has to be drawn half-way for want of room. Clearing keeps the blocks.
template <typename T, uint32_t kBlockBits> struct stBlockList {
  static constexpr uint32_t C_ulBlock = 1u << kBlockBits;
  static constexpr uint32_t C_ulMaxBlocks = 4096;
  // The block table, which the workers read, and the size, which the drawing thread
  // writes with every record, on lines of their own: no line passes between cores.
  alignas(64) std::unique_ptr<std::unique_ptr<T[]>[]> a_p_Blocks { new std::unique_ptr<T[]>[ C_ulMaxBlocks ] };
  alignas(64) uint32_t ulSize = 0;

  T &operator[](uint32_t i) { return a_p_Blocks[i >> kBlockBits][i & (C_ulBlock - 1)]; }
  const T &operator[](uint32_t i) const { return a_p_Blocks[i >> kBlockBits][i & (C_ulBlock - 1)]; }
  bool fn_bFull() const { return ulSize >= C_ulBlock * C_ulMaxBlocks; }
  // A new record at the end (the caller checks fn_bFull first); its index.
  uint32_t fn_ulPush(const T &v) {
    uint32_t ulIndex;
    fn_rAppend(&ulIndex) = v;
    return ulIndex;
  }
  // A new record at the end for the caller to fill in place (fn_bFull checked first).
  T &fn_rAppend(uint32_t *p_ulIndex) {
    std::unique_ptr<T[]> &p_Block = a_p_Blocks[ulSize >> kBlockBits];
    if (!p_Block) p_Block.reset(new T[C_ulBlock]);
    *p_ulIndex = ulSize;
    return p_Block[ulSize++ & (C_ulBlock - 1)];
  }
  void fn_vClear() { ulSize = 0; }
};

// Work queue (board_queue.cpp). Without worker threads, work runs at once on the caller.
void fn_vQueueSetThreads(int iThreads);
// Rasteriser threads, read by the drawing thread on every draw: 0 until the queue has
// started (fn_iQueueStart starts it).
extern int g_iQueueThreads;
int fn_iQueueStart();
inline int fn_iQueueThreads() { return g_iQueueThreads != 0 ? g_iQueueThreads : fn_iQueueStart(); }
// Sets the thread count from the cores free now, unless a count was fixed (by
// BRD_fn_vSetThreadCount or ZARN_BOARD_THREADS); called between frames. Without bNow
// only a clear change restarts the threads.
void fn_vQueueFollowFreeCores(bool bNow);
void fn_vQueueFixThreads(bool bFixed);
// Appends a command to the lists of bands lBand0..lBand1 (rows / C_lBandRows), or runs
// it at once without workers; the referenced records must stay valid until
// fn_vQueueFlush. Each band's list holds C_ulQueueCapacity commands between flushes:
// the caller flushes before submitting more.
constexpr uint32_t C_ulQueueCapacity = 1u << 22;
void fn_vQueueSubmit(stCommand cmd, int32_t lBand0, int32_t lBand1);
void fn_vQueueFlush();
// Commands a band must have waiting before an idle worker draws half its rows beside
// the worker that holds it (tests set 1 so that bands are shared often), and the shares
// made so far.
constexpr uint32_t C_ulShareBacklog = 64;
void fn_vQueueSetShareBacklog(uint32_t ulCommands);
uint64_t fn_ullQueueShares();
// Where the drawing thread stores a band's next command, inline in the draw calls: the
// command goes to p_Next at once, and only when p_Next reaches p_Mark (the end of the
// band's block or its next publishing point) does fn_vQueueAdvance publish and move on.
struct stBandCursor {
  stCommand *p_Next = nullptr, *p_Mark = nullptr;
};
constexpr int C_iQueueBands = (C_lH + C_lBandRows - 1) / C_lBandRows;
extern stBandCursor g_a_stBandCursors[C_iQueueBands];
void fn_vQueueAdvance(int b);
// fn_vQueueSubmit with worker threads running (g_iQueueThreads > 1) and lBand0 <= lBand1.
inline void fn_vQueueSubmitToWorkers(stCommand cmd, int32_t lBand0, int32_t lBand1) {
  const int32_t lLast = lBand1 < C_iQueueBands - 1 ? lBand1 : C_iQueueBands - 1;
  for (int32_t b = lBand0 > 0 ? lBand0 : 0; b <= lLast; ++b) {
    stBandCursor &cu = g_a_stBandCursors[b];
    if (__builtin_expect(cu.p_Next == cu.p_Mark, 0)) fn_vQueueAdvance(b);
    *cu.p_Next++ = cmd;
  }
}

// The board's storage the queue draws into (board_api.cpp).
struct alignas(64) stStore {
  stBlockList<stCompiled, 6> l_stStates;
  stBlockList<stPalette, 4> l_stPalettes;
  stBlockList<stFogSteps, 4> l_stFogs;
  stBlockList<stQueuedTriangle, 10> l_stTriangles;
  stBlockList<stLine, 8> l_stLines;
  stBlockList<stClear, 6> l_stClears;
  alignas(64) stTarget target;
};
stStore &fn_stStore();
void fn_vExecute(stCommand cmd, int32_t lRow0, int32_t lRow1);
// Asks for the command's record ahead of fn_vExecute.
void fn_vPrefetch(stCommand cmd);

bool fn_bWritePng(const char *szPath, int iW, int iH, const uint16_t *p_uwPixels, int iStride, bool bDepth);

} // namespace brd
