// Cockpit pictures: the bank, the drawing into the colour and depth buffers, the
// per-frame state machine and the masking of the band the 3D view shares with the picture.
#include "overlay/cockpit.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/error.h"
#include "core/ksbf.h"
#include "core/shell_util.h"
#include "overlay/race_screens.h"
#include "platform/board.h"
#include "race/race_pending.h"
#include "render/car_draw.h"
#include "render/polygon.h"
#include "render/viewport.h"
#include "render/weather.h"
#include "sim/object3d.h"

// Holds the cockpit picture bank and puts its pictures on screen through Glide. The bank is read
// first, and lookups hand out pointers into this table. A per-frame update takes such a picture,
// draws it once into both colour buffers over two frames and shortens the 3D viewport by the
// picture's cut. The masking step clears around the picture and relies on the depth of 0 that
// drawing left under its opaque pixels. The state of the update lives in one global, so one
// picture is tracked at a time.
stCockpitEntry g_a_stCockpits[C_lNbMaxCockpits];
int32_t g_lNbCockpits;
// Starts waiting with a last view type of -1, which no real view equals here, so a first frame
// already in cockpit view counts as a change and draws the picture.
stCockpitState g_stCockpitState = {1, nullptr, -1, 0, 0};

namespace {

constexpr int32_t C_lScreenW = 640, C_lScreenH = 480;

// The loop stops at the shorter name's end, so the final comparison is true only if both names end
// together: "ab" and "AB" match, "ab" and "abc" do not.
bool fn_bSameName(const char *a, const char *b) {
  for (; *a && *b; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

void fn_vIntegrityError() { fn_vFatalErrorBox("Integrity error in binary for cockpits."); }

// Pictures are made for a 640-pixel-wide screen; a wider screen shows them enlarged by
// its width over 640 (nearest pixel), so the dashboard spans every display type's screen.
int32_t fn_lScreenW() { return BRD_fn_lScreenWidth() > 0 ? BRD_fn_lScreenWidth() : C_lScreenW; }
int32_t fn_lScreenH() { return BRD_fn_lScreenHeight() > 0 ? BRD_fn_lScreenHeight() : C_lScreenH; }
// Rounds to the nearest pixel, with a 64-bit product against overflow. On a 1024-wide screen 120
// becomes (120 * 1024 + 320) / 640 = 192. Screens of 640 or narrower keep the value as it is.
// Heights go through the same width ratio, which keeps the picture's proportions.
int32_t fn_lScaled(int32_t l) {
  const int32_t W = fn_lScreenW();
  return W > C_lScreenW ? static_cast<int32_t>((static_cast<int64_t>(l) * W + C_lScreenW / 2) / C_lScreenW) : l;
}

// Walks the runs of a picture whose last row is lBottom, calling fn for every screen pixel
// an opaque picture pixel covers.
template <class F> void fn_vWalkRuns(const stCockpit *p, int32_t lBottom, F fn) {
  const int32_t W = fn_lScreenW(), H = fn_lScreenH();
  // lBottom is inclusive, hence the + 1: a height of 100 ending on row 479 starts at row 380.
  const int32_t lTop = lBottom - fn_lScaled(p->lHeight) + 1;
  int32_t x = 0, y = 0;
  for (int32_t i = 0; i + 1 < p->lRunWords; i += 2) {
    const uint16_t uwColour = p->p_uwRuns[i];
    for (int32_t n = p->p_uwRuns[i + 1]; n > 0; --n) {
      if (uwColour != C_uwCockpitTransparent)
        // Mend: clipped to the open screen rather than to 640x480, so no display type loses it.
        for (int32_t sy = lTop + fn_lScaled(y); sy < lTop + fn_lScaled(y + 1); ++sy)
          for (int32_t sx = fn_lScaled(x); sx < fn_lScaled(x + 1); ++sx)
            if (sx >= 0 && sx < W && sy >= 0 && sy < H) fn(sx, sy, uwColour);
      // Transparent pixels advance the position too, and a run may continue into the next row, so
      // this step has to stay outside the colour test.
      if (++x >= p->lWidth) x = 0, ++y;
    }
  }
}

// Gives the corners one constant 1/w, about 1/7100. That depth is far from 0, so the band the
// masking quad fills is not mistaken for the picture in a later frame.
GrVertex fn_stVertex(float x, float y) {
  GrVertex st{};
  st.x = x;
  st.y = y;
  st.oow = 0.000140845f;
  st.ooz = 0.0f;
  return st;
}

} // namespace

// Reads "COCK" records until another tag appears, which has to be "ENDC". The count grows after a
// record is complete, so lookups do not see a half-read entry.
void COCK_fn_vReadCockpitBank() {
  g_lNbCockpits = 0;
  stKSBFFile stFile;
  if (KSBF_fn_lOpenFormat(C_szCockpitBank, KSBF_eFormatCockpit, &stFile) == -1)
    fn_vFatalError("BINARY", "OPEN", C_szCockpitBank);
  char szTag[C_ulKsbfStringSize];
  for (;;) {
    KSBF_fn_vReadString(szTag, &stFile);
    if (std::strcmp(szTag, "COCK") != 0) break;
    if (g_lNbCockpits >= C_lNbMaxCockpits) fn_vBadFile(&stFile, "WRITBUF");
    stCockpitEntry &e = g_a_stCockpits[g_lNbCockpits];
    e = stCockpitEntry{};
    char szName[C_ulKsbfStringSize];
    KSBF_fn_vReadString(szName, &stFile);
    // The name needs room for its end mark, so 19 characters are the longest accepted in the
    // 20-byte field.
    if (std::strlen(szName) >= sizeof e.szName) fn_vBadFile(&stFile, "READBUF");
    std::strcpy(e.szName, szName);
    e.ulCut = KSBF_fn_ulReadU32(&stFile);
    const uint32_t ulWidth = KSBF_fn_ulReadU32(&stFile), ulHeight = KSBF_fn_ulReadU32(&stFile);
    const uint32_t ulWords = KSBF_fn_ulReadU32(&stFile);
    // Mend: a picture, its cut and its runs must fit the screen, so drawing never leaves the frame.
    if (ulWidth == 0 || ulHeight == 0 || ulWidth > (uint32_t)C_lScreenW || ulHeight > (uint32_t)C_lScreenH ||
        e.ulCut > ulHeight || (ulWords & 1u) != 0)
      fn_vBadFile(&stFile, "READBUF");
    fn_vCheckCount(ulWords, 2, &stFile, "cockpit runs");
    e.stPicture.lWidth = static_cast<int32_t>(ulWidth);
    e.stPicture.lHeight = static_cast<int32_t>(ulHeight);
    e.stPicture.lRunWords = static_cast<int32_t>(ulWords);
    e.stPicture.p_uwRuns =
        static_cast<uint16_t *>(fn_p_vReaderAlloc(size_t{ulWords} * 2, "stCockpit", "COCK_fn_vReadCockpitBank"));
    uint64_t ullPixels = 0;
    for (uint32_t i = 0; i < ulWords; ++i) {
      e.stPicture.p_uwRuns[i] = KSBF_fn_uwReadU16(&stFile);
      // Odd words are the run lengths. Their sum may not exceed width times height, which keeps
      // the row counter of the run walk inside the picture; a smaller sum leaves the remaining
      // pixels undrawn.
      if (i & 1u) ullPixels += e.stPicture.p_uwRuns[i];
    }
    if (ullPixels > uint64_t{ulWidth} * ulHeight) fn_vBadFile(&stFile, "READBUF");
    ++g_lNbCockpits;
  }
  if (std::strcmp(szTag, "ENDC") != 0) fn_vIntegrityError();
  KSBF_fn_vClose(&stFile);
}

// The first match wins. The pointer leads into the bank, so its stPicture has a stable address,
// which the update compares to notice a change of picture.
const stCockpitEntry *COCK_fn_p_stFindCockpit(const char *szName) {
  for (int32_t i = 0; i < g_lNbCockpits; ++i)
    if (fn_bSameName(g_a_stCockpits[i].szName, szName)) return &g_a_stCockpits[i];
  return nullptr;
}

// Walks the runs twice, first for the colour and then for the depth, with the same bottom so that
// both cover the same pixels. It does nothing without a picture or while race frames are not
// drawn.
void COCK_fn_vDrawCockpit(const stCockpit *p_stPicture, int32_t lBottom) {
  if (!p_stPicture || !p_stPicture->p_uwRuns || !g_bDrawRaceFrames) return;
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
  grLfbConstantDepth(0);
  GrLfbInfo_t stInfo{};
  stInfo.size = sizeof stInfo;
  if (!grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT, FXFALSE, &stInfo))
    fn_vFatalErrorBox("Cliquez sur le mulot!");
  uint8_t *p_ucRows = static_cast<uint8_t *>(stInfo.lfbPtr);
  fn_vWalkRuns(p_stPicture, lBottom, [&](int32_t x, int32_t y, uint16_t uw) {
    // The stride counts bytes, so the row is found on the byte pointer before the cast to 16-bit
    // pixels.
    reinterpret_cast<uint16_t *>(p_ucRows + size_t(y) * stInfo.strideInBytes)[x] = uw;
  });
  grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
  // The first lock filled the structure in, so it is cleared and its size set again before the
  // second lock.
  stInfo = GrLfbInfo_t{};
  stInfo.size = sizeof stInfo;
  if (!grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_AUXBUFFER, GR_LFBWRITEMODE_ZA16, GR_ORIGIN_UPPER_LEFT, FXFALSE, &stInfo))
    fn_vFatalErrorBox("Cliquez sur le mulot!");
  p_ucRows = static_cast<uint8_t *>(stInfo.lfbPtr);
  fn_vWalkRuns(p_stPicture, lBottom, [&](int32_t x, int32_t y, uint16_t) {
    // The 3D view draws with a less-than depth test, and nothing is less than 0, so polygons
    // cannot overwrite these pixels.
    reinterpret_cast<uint16_t *>(p_ucRows + size_t(y) * stInfo.strideInBytes)[x] = 0;
  });
  grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_AUXBUFFER);
  grDepthBufferFunction(GR_CMP_LESS);
  grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
}

// Call once per frame. The view bottom is saved on entry, shortened while the picture shows, and
// put back when the view is left. The result is the saved full bottom, or -1 without a picture; it
// is also returned while waiting, so bShown tells whether a picture is up.
int32_t COCK_fn_lUpdateCockpit(const stCockpit *p_stPicture, int32_t lCut) {
  stCockpitState &s = g_stCockpitState;
  if (!p_stPicture) {
    s.p_stLast = nullptr;
    s.bShown = 0;
    // Forgetting the view type makes the next picture count as a fresh entry into cockpit view.
    s.lLastViewType = -1;
    s.lState = 1;
    return -1;
  }
  const int32_t lId = fn_lCurrentViewportId();
  const stViewport &stV = g_a_stViewports[lId];
  // The bottom goes through the viewport's own setter, which marks it stale, so the next
  // selection takes the new clip window (a view change alone does not).
  auto fn_vSetBottom = [&](int32_t lBottom) {
    fn_vSetViewportClipping(lId, stV.lClipLeft, stV.lClipTop, stV.lClipRight, lBottom);
  };
  const int32_t V = fn_lViewType(0);
  switch (s.lState) {
  case 1:
    s.bShown = 0;
    // Entry is a change into cockpit view, not merely being in it, so the saved bottom is taken
    // once, before it is shortened.
    if (V != s.lLastViewType && V == C_lViewTypeCockpit) {
      s.lSavedBottom = stV.lClipBottom;
      COCK_fn_vDrawCockpit(p_stPicture, s.lSavedBottom);
      s.bShown = 1;
      s.lState = 3;
      // With a saved bottom of 479 and a cut of 120 on a 640-wide screen, the 3D view now ends at
      // row 359.
      fn_vSetBottom(s.lSavedBottom - fn_lScaled(lCut));
      s.p_stLast = p_stPicture;
    }
    s.lLastViewType = V;
    break;
  case 3:
    s.bShown = 1;
    // This second frame fills the other colour buffer. It uses the picture of the first frame, so
    // both buffers agree even if the caller has switched; the switch is picked up in state 2.
    COCK_fn_vDrawCockpit(s.p_stLast ? s.p_stLast : p_stPicture, s.lSavedBottom);
    s.lState = 2;
    break;
  case 2:
    if (s.lLastViewType == C_lViewTypeCockpit && (V != s.lLastViewType || g_ucReplayViewMode != 0)) {
      fn_vSetBottom(s.lSavedBottom);
      s.bShown = 0;
      s.lState = 1;
    } else if (p_stPicture != s.p_stLast) {
      fn_vSetBottom(s.lSavedBottom);
      COCK_fn_vDrawCockpit(p_stPicture, s.lSavedBottom);
      s.bShown = 1;
      s.lState = 3;
      // The new cut is taken from the saved bottom, not from the shortened one, so cuts do not add
      // up over several picture changes.
      fn_vSetBottom(s.lSavedBottom - fn_lScaled(lCut));
    }
    s.p_stLast = p_stPicture;
    s.lLastViewType = V;
    break;
  default: s.lState = 1; break;
  }
  return s.lSavedBottom;
}

// Clears the rows above the picture outright, then fills the shared band with a quad that skips
// the picture's pixels. With a bottom of 479, height of 200 and cut of 120 at 640 wide, the clear
// covers rows 0 to 279 and the quad runs from 279 to 359, where the shortened view ends.
void COCK_fn_vMaskCockpitArea(int32_t lHeight, int32_t lCut, int32_t lBottom) {
  lHeight = fn_lScaled(lHeight);
  lCut = fn_lScaled(lCut);
  const stViewport &stV = g_a_stViewports[fn_lCurrentViewportId()];
  // Mend: the clear reaches the screen's right edge: a viewport narrower than the screen (the
  // replay's) left the old frame standing beside it, above and beside the cockpit picture.
  const int32_t X = std::max(stV.lClipRight, g_lScreenWidth - 1);
  const int32_t lTop = lBottom + 1 - lHeight;
  // A buffer clear stays within the clip window, so the window must end above the picture first;
  // otherwise its colour and its zero depth would be wiped.
  grClipWindow(0, 0, static_cast<FxU32>(X + 1), static_cast<FxU32>(lTop > 0 ? lTop : 0));
  grBufferClear(g_ulClearColour, 0, 0xFFFF);
  grClipWindow(0, 0, static_cast<FxU32>(X + 1), static_cast<FxU32>(lBottom + 1));
  guColorCombineFunction(GR_COLORCOMBINE_CCRGB);
  // g_ulConstantColour mirrors the colour last given to Glide and has to be updated along with it,
  // or later code would skip a needed change.
  if (g_ulConstantColour != g_ulClearColour) {
    grConstantColorValue(g_ulClearColour);
    g_ulConstantColour = g_ulClearColour;
  }
  grDepthMask(FXTRUE);
  // This mode compares the stored depth with the bias instead of the quad's own depth. With bias 0
  // and not-equal, pixels the picture marked with 0 are kept, and the others get the clear colour
  // and the far depth.
  grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER_COMPARE_TO_BIAS);
  grDepthBiasLevel(0);
  grDepthBufferFunction(GR_CMP_NOTEQUAL);
  const float y0 = static_cast<float>(lBottom - lHeight), y1 = static_cast<float>(lBottom - lCut);
  const GrVertex a_st[4] = {fn_stVertex(0.0f, y0), fn_stVertex((float)X, y0), fn_stVertex((float)X, y1),
                            fn_stVertex(0.0f, y1)};
  grDrawTriangle(&a_st[0], &a_st[1], &a_st[2]);
  grDrawTriangle(&a_st[0], &a_st[2], &a_st[3]);
  grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
  grDepthBufferFunction(GR_CMP_LESS);
  grDepthBiasLevel(0);
}

// Counts the empty rows from the end of the mask's memory towards its start. If a mask of 4 rows
// has its last non-zero byte in stored row 2, the result is 1. An all-zero mask gives lHeight, and
// a missing or empty one gives 0.
int32_t COCK_fn_lFindTopRow(const uint8_t *p_ucMask, int32_t lWidth, int32_t lHeight) {
  if (!p_ucMask || lWidth <= 0 || lHeight <= 0) return 0;
  for (int32_t r = 0; r < lHeight; ++r) {
    const uint8_t *p_ucRow = p_ucMask + size_t(lHeight - 1 - r) * size_t(lWidth);
    for (int32_t x = 0; x < lWidth; ++x)
      if (p_ucRow[x] != 0) return r;
  }
  return lHeight;
}
