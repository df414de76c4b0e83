// The menus' draw pass of a page (a full-screen background, 60 sprites and 1,500 glyphs of
// the sample bitmap font; goal: under 1.5 ms) and the opaque row copy (goal: 1 GB/s).
#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "menus/menu_2d.h"
#include "menus/menu_blitters.h"
#include "menus/menu_draw.h"
#include "menus/menu_image.h"
#include "menus/menu_text.h"
#include "tools/writers/menu_picture_writer.h"

namespace {

// Both cases work on 640 by 480 frames of 16-bit pixels. The page case links its scene once, a
// root with a flat chain of 85 children; each pass then prepares the scene into the global layer
// table and draws it from there. The objects hold plain pointers to images, texts, boxes and font,
// so all of these must outlive the loop. The copy case moves one whole frame a pass and reports
// its bytes.
void BM_DrawPage(benchmark::State &stState) {
  std::random_device xRandom;
  const std::string szPath =
      (std::filesystem::temp_directory_path() / ("zarn_bench_objfont_" + std::to_string(xRandom()) + ".mbf")).string();
  WRT_fn_bWriteBitmapFont(szPath, WRT_fn_stSampleBitmapFont(1, 0x7FFF, 0));
  stMenuGlyphFont stFont{};
  if (!Menu_fn_bLoadBitmapFont(szPath.c_str(), &stFont)) {
    stState.SkipWithError("the sample font did not load");
    return;
  }
  std::filesystem::remove(szPath);
  std::vector<uint16_t> a_uwBack(640 * 480, 0x1234), a_uwSprite(48 * 32, 0x4321);
  // Index 0, 5, 10 and so on: 308 of the 1,536 pixels.
  for (size_t i = 0; i < a_uwSprite.size(); i += 5) a_uwSprite[i] = 0; // some key pixels
  stMenuImage stBack{640.0f, 480.0f, 0, a_uwBack.data(), 0};
  stMenuImage stSprite{48.0f, 32.0f, 0, a_uwSprite.data(), 1};
  // The root (background), 60 sprites and 25 texts of 60 characters as its children.
  std::vector<stMenu2DObject> a_st(1 + 60 + 25);
  std::vector<stMenuText> a_stTexts(25);
  std::vector<std::array<float, 8>> a_a8_fBoxes(25);
  const std::string szLine(60, 'M');
  for (size_t i = 0; i < a_st.size(); ++i) {
    stMenu2DObject &st = a_st[i];
    st.stLocal.fScaleX = st.stLocal.fScaleY = 1.0f;
    if (i == 0) {
      st.ucKind = C_ucMenu2DSprite;
      st.p_vData = &stBack;
      st.stLocal.fX = 320.0f;
      st.stLocal.fY = 240.0f;
      continue;
    }
    st.p_stPrevSibling = i > 1 ? &a_st[i - 1] : nullptr;
    if (i > 1) a_st[i - 1].p_stNextSibling = &st;
    if (i <= 60) {
      // Six sprites on each of the layers 2 to 11: i = 1 gives 3, i = 10 gives 2.
      st.wLayer = static_cast<int16_t>(2 + i % 10);
      st.ucKind = C_ucMenu2DSprite;
      st.p_vData = &stSprite;
      // The remainder becomes an int before the subtraction, since size_t would wrap below zero: i
      // = 1 gives 37 - 300 = -263.
      st.stLocal.fX = static_cast<float>(static_cast<int>(i * 37 % 600) - 300);
      st.stLocal.fY = static_cast<float>(static_cast<int>(i * 53 % 440) - 220);
      continue;
    }
    const size_t t = i - 61;
    // Rows lie 18 apart; the last one, t = 24, runs from 442 to 458 and still fits in the frame.
    const float fTop = 10.0f + static_cast<float>(t) * 18.0f;
    a_a8_fBoxes[t] = {10.0f, fTop, 630.0f, fTop, 630.0f, fTop + 16.0f, 10.0f, fTop + 16.0f};
    a_stTexts[t].a8_fExtent = a_a8_fBoxes[t].data();
    a_stTexts[t].a8_fBox = a_a8_fBoxes[t].data();
    a_stTexts[t].p_vFont = &stFont;
    a_stTexts[t].szText = szLine.c_str();
    st.wLayer = 20;
    st.ucKind = C_ucMenu2DText;
    st.p_vData = &a_stTexts[t];
  }
  a_st[0].p_stFirstChild = &a_st[1];
  // Only the first child gets a parent link; the other 84 hang on the sibling chain.
  a_st[1].p_stParent = &a_st[0];
  std::vector<uint16_t> a_uwFrame(640 * 480);
  stMenu2DTransform stBase{};
  Menu_fn_vInitTransform(&stBase);
  stMenuSurface stSurface{a_uwFrame.data(), 1280, 640, 480, &stBase};
  float a8_fClip[8];
  Menu_fn_vMakeRectangle(a8_fClip, 0.0f, 0.0f, 640.0f, 480.0f);
  for (auto _ : stState) {
    Menu_fn_vPrepareScene(&stSurface, &a_st[0], g_a_p_stMenuLayers);
    Menu_fn_vDrawScene(&stSurface, g_a_p_stMenuLayers, a8_fClip, true);
    benchmark::DoNotOptimize(a_uwFrame.data());
  }
  // The table is global while the objects are local, so it must not keep pointers to them after
  // the return.
  Menu_fn_vClearLayers(g_a_p_stMenuLayers);
  Menu_fn_vFreeFontGlyphs(&stFont);
}
BENCHMARK(BM_DrawPage)->Unit(benchmark::kMicrosecond);

void BM_OpaqueRowCopy(benchmark::State &stState) {
  std::vector<uint16_t> a_uwSource(640 * 480, 0x5555), a_uwDest(640 * 480);
  for (auto _ : stState) {
    Menu_fn_vBlitCopy(640, 480, 0, a_uwSource.data(), a_uwDest.data());
    benchmark::DoNotOptimize(a_uwDest.data());
  }
  // 614,400 bytes a pass, so 1 GB/s means about 0.61 ms.
  stState.SetBytesProcessed(static_cast<int64_t>(stState.iterations()) * 640 * 480 * 2);
}
BENCHMARK(BM_OpaqueRowCopy)->Unit(benchmark::kMicrosecond);

} // namespace
