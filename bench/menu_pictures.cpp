// The menus' picking among 500 sprites of the page scene, and the layout of a
// 2,000-character text in the sample bitmap font (goal: each under 0.1 ms).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "menus/menu_image.h"
#include "menus/menu_pick.h"
#include "menus/menu_text.h"
#include "tools/writers/menu_picture_writer.h"

namespace {

// One case searches a scene for the objects under a point, the other measures a wrapped text. The
// scene is linked, given its matrices and inserted into the global layer table before the timing,
// so a pass only searches what is already there. The text case loads its font from a temporary
// file and measures the same 2,000 characters in every pass.
void BM_PickAmong500Sprites(benchmark::State &stState) {
  std::vector<uint16_t> a_uwPixels(32 * 24, 0x1234);
  stMenuImage stImage{32.0f, 24.0f, 0, a_uwPixels.data(), 0};
  std::vector<stMenu2DObject> a_stSprites(501);
  stMenu2DObject &stRoot = a_stSprites[0];
  for (size_t i = 0; i < a_stSprites.size(); ++i) {
    stMenu2DObject &st = a_stSprites[i];
    st.wLayer = static_cast<int16_t>(i % 70);
    st.stLocal.fScaleX = st.stLocal.fScaleY = 1.0f;
    st.stLocal.fX = static_cast<float>(i * 37 % 640);
    st.stLocal.fY = static_cast<float>(i * 53 % 480);
    // The root only heads the chain, which leaves 500 sprites among the 501 objects.
    st.ucKind = i == 0 ? C_ucMenu2DNone : C_ucMenu2DSprite;
    st.p_vData = &stImage;
    if (i > 1) {
      st.p_stPrevSibling = &a_stSprites[i - 1];
      a_stSprites[i - 1].p_stNextSibling = &st;
    }
  }
  stRoot.p_stFirstChild = &a_stSprites[1];
  a_stSprites[1].p_stParent = &stRoot;
  stMenu2DTransform stBase{};
  stBase.fScaleX = stBase.fScaleY = 1.0f;
  stBase.a4_fMatrix[0] = stBase.a4_fMatrix[3] = 1.0f;
  Menu_fn_vResetTransformStack(&stBase);
  // The table is shared, so it is emptied first to hold this scene alone.
  Menu_fn_vClearLayers(g_a_p_stMenuLayers);
  Menu_fn_vBuildLocalMatrices(&stRoot);
  Menu_fn_vInsertObjectTree(&stRoot, g_a_p_stMenuLayers);
  std::vector<uint16_t> a_uwFrame(640 * 480);
  stMenuSurface stSurface{a_uwFrame.data(), 1280, 640, 480, &stBase};
  stMenuHitList stHits{};
  float a2_fPoint[2] = {320.0f, 240.0f};
  for (auto _ : stState) {
    // The point moves so that passes do not repeat one pick: from 320 it reaches 600 after 40
    // steps, then starts again at 10.
    a2_fPoint[0] = a2_fPoint[0] < 600.0f ? a2_fPoint[0] + 7.0f : 10.0f;
    benchmark::DoNotOptimize(Menu_fn_lPickObjects(&stSurface, a2_fPoint, &stHits));
  }
  // The sprites die with this function, and the global table must not keep pointers to them.
  Menu_fn_vClearLayers(g_a_p_stMenuLayers);
}
BENCHMARK(BM_PickAmong500Sprites)->Unit(benchmark::kMicrosecond);

void BM_LayoutText2000(benchmark::State &stState) {
  std::random_device xRandom;
  const std::string szPath =
      (std::filesystem::temp_directory_path() / ("zarn_bench_font_" + std::to_string(xRandom()) + ".mbf")).string();
  WRT_fn_bWriteBitmapFont(szPath, WRT_fn_stSampleBitmapFont(2, 0x7FFF, 0));
  stMenuGlyphFont stFont{};
  if (!Menu_fn_bLoadBitmapFont(szPath.c_str(), &stFont)) {
    stState.SkipWithError("the sample font did not load");
    return;
  }
  std::filesystem::remove(szPath);
  std::string szText;
  // Seven words take 46 characters. After 43 such groups (1,978) four more words give 2,002, and
  // the resize cuts the last two characters.
  for (int i = 0; szText.size() < 2000; ++i) szText += i % 7 == 6 ? "menu-text " : "words ";
  szText.resize(2000);
  float a8_fExtent[8] = {10, 10, 400, 10, 400, 470, 10, 470};
  stMenuText stText{};
  stText.a8_fExtent = a8_fExtent;
  stText.a8_fBox = a8_fExtent;
  stText.p_vFont = &stFont;
  stText.lFlags = 0x10; // word break
  stText.szText = szText.c_str();
  for (auto _ : stState) benchmark::DoNotOptimize(Menu_fn_lMeasureText(&stText));
  Menu_fn_vFreeFontGlyphs(&stFont);
}
BENCHMARK(BM_LayoutText2000)->Unit(benchmark::kMicrosecond);

} // namespace
