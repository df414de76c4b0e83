// The scene draw pass: layer and list order, the clip edge, what each pass draws.
#include <cstring>
#include <vector>

#include "menus/menu_2d.h"
#include "menus/menu_draw.h"
#include "menus/menu_image.h"
#include "menus/menu_text.h"
#include "tests/menus/objects/objects_fixture.h"
#include "tools/writers/menu_picture_writer.h"

namespace {

// Builds small trees of sprites and texts by hand, draws them into a 40 x 30 frame and checks
// which object's colour ends up in chosen pixels. A draw has two steps: the tree is first sorted
// into the global layer lists, then the lists are drawn within a clip rectangle. The fixture owns
// the frame, the images and the created objects, and flat colours tell the sprites apart.
constexpr int32_t C_lW = 40, C_lH = 30;

class MenuDrawPass : public MenuObjectsTest {
protected:
  void SetUp() override {
    MenuObjectsTest::SetUp();
    m_a_uw.assign(C_lW * C_lH, 0);
    Menu_fn_vInitTransform(&m_stBase);
    m_stSurface = stMenuSurface{m_a_uw.data(), C_lW * 2, C_lW, C_lH, &m_stBase};
    Menu_fn_vMakeRectangle(m_a8_fClip, 0.0f, 0.0f, static_cast<float>(C_lW), static_cast<float>(C_lH));
  }
  void TearDown() override {
    // The objects are freed before the base fixture is torn down. The loop variable is a reference
    // because the free function takes the address of the pointer.
    for (stMenu2DObject *&p : m_a_p_st) Menu_fn_vFree2DObject(&p);
    MenuObjectsTest::TearDown();
  }
  // The returned pointer leads into m_a_stImages, so it stays valid only while that vector doesn't
  // reallocate; its reserve allows 16 images per test. The pixel buffers keep their address even
  // if the outer vector grows, since moving a vector keeps its storage.
  stMenuImage *fn_p_stImage(int32_t lW, int32_t lH, uint16_t uwColour) {
    m_a_a_uwPixels.emplace_back(static_cast<size_t>(lW * lH), uwColour);
    m_a_stImages.push_back(
        stMenuImage{static_cast<float>(lW), static_cast<float>(lH), 0xF81F, m_a_a_uwPixels.back().data(), 1});
    return &m_a_stImages.back();
  }
  stMenu2DObject *fn_p_stSprite(stMenuImage *p_stImage, int16_t wLayer, float fX, float fY) {
    stMenu2DObject *p_st = nullptr;
    // EXPECT and not ASSERT, because googletest's fatal assertions need a function that returns
    // void.
    EXPECT_TRUE(Menu_fn_bCreateSprite(&p_st, p_stImage, wLayer, nullptr, nullptr, nullptr, nullptr, 0.0f, 1.0f, 1.0f,
                                      fX, fY, -1, -1));
    m_a_p_st.push_back(p_st);
    return p_st;
  }
  // Both steps run on each call, so a position changed between draws is taken up. The draw step
  // gets only the layer lists, not the tree, and so depends on the preparation just before it.
  // With bAll false only GDI texts are drawn.
  void fn_vDraw(stMenu2DObject *p_stRoot, bool bAll = true) {
    Menu_fn_vPrepareScene(&m_stSurface, p_stRoot, g_a_p_stMenuLayers);
    Menu_fn_vDrawScene(&m_stSurface, g_a_p_stMenuLayers, m_a8_fClip, bAll);
  }
  uint16_t at(int32_t x, int32_t y) const { return m_a_uw[static_cast<size_t>(y * C_lW + x)]; }

  std::vector<uint16_t> m_a_uw;
  stMenu2DTransform m_stBase{};
  stMenuSurface m_stSurface{};
  float m_a8_fClip[8] = {};
  std::vector<stMenu2DObject *> m_a_p_st;
  std::vector<std::vector<uint16_t>> m_a_a_uwPixels = std::vector<std::vector<uint16_t>>(0);
  std::vector<stMenuImage> m_a_stImages = [] {
    std::vector<stMenuImage> a;
    a.reserve(16);
    return a;
  }();
};

TEST_F(MenuDrawPass, ALaterSpriteOfALayerCoversTheEarlierAndHigherLayersCoverLower) {
  m_a_a_uwPixels.reserve(16);
  // The root at (30, 20); the children's positions are relative to it.
  stMenu2DObject *p_stRoot = fn_p_stSprite(fn_p_stImage(4, 4, 0x0001), 0, 30.0f, 20.0f);
  stMenu2DObject *p_stA = fn_p_stSprite(fn_p_stImage(4, 4, 0x0002), 2, -20.0f, -10.0f);    // x 8..11
  stMenu2DObject *p_stB = fn_p_stSprite(fn_p_stImage(4, 4, 0x0003), 2, -19.0f, -10.0f);    // x 9..12
  stMenu2DObject *p_stHigh = fn_p_stSprite(fn_p_stImage(2, 2, 0x0004), 3, -20.0f, -10.0f); // x 9..10
  // Tree order: the layer-3 sprite first, then A, then B.
  p_stRoot->p_stFirstChild = p_stHigh;
  // The layer-3 sprite is linked first, so tree order alone would let A and B cover it. Its place
  // on top at (10, 10) can come only from its layer, while B over A at (11, 9) comes from their
  // order in the list.
  p_stHigh->p_stParent = p_stRoot;
  p_stHigh->p_stNextSibling = p_stA;
  p_stA->p_stPrevSibling = p_stHigh;
  p_stA->p_stNextSibling = p_stB;
  p_stB->p_stPrevSibling = p_stA;
  fn_vDraw(p_stRoot);
  EXPECT_EQ(at(29, 19), 0x0001); // the root
  EXPECT_EQ(at(8, 9), 0x0002);   // A only
  EXPECT_EQ(at(12, 9), 0x0003);  // B only
  EXPECT_EQ(at(11, 9), 0x0003);  // B over A
  EXPECT_EQ(at(10, 10), 0x0004); // the layer-3 sprite over both
}

TEST_F(MenuDrawPass, ASpriteOnTheClipEdgeIsWholeAndOnePixelBeyondIsCut) {
  m_a_a_uwPixels.reserve(16);
  // A 4 x 4 sprite at (2, 2): left = 2 - 2 + 0.5 = 0.5, truncated 0, right 3.5.
  Menu_fn_vMakeRectangle(m_a8_fClip, 0.0f, 0.0f, 10.0f, 10.0f);
  stMenuImage *p_stImage = fn_p_stImage(4, 4, 0x0005);
  // The differently coloured first column shows which source column lands at the left edge; a flat
  // sprite would look the same whether it was cut or merely shifted.
  for (int32_t y = 0; y < 4; ++y) m_a_a_uwPixels.back()[static_cast<size_t>(y * 4)] = 0x0006; // its first column
  stMenu2DObject *p_st = fn_p_stSprite(p_stImage, 1, 1.5f, 1.5f);
  fn_vDraw(p_st);
  EXPECT_EQ(at(0, 0), 0x0006);
  EXPECT_EQ(at(3, 3), 0x0005);
  std::fill(m_a_uw.begin(), m_a_uw.end(), 0);
  // The left edge is now 0.5 - 2 + 0.5 = -1, so source columns 1 to 3 fill target columns 0 to 2.
  // Column 3 must stay empty, which also needs the frame cleared beforehand.
  Menu_fn_vSetObjectPosition(p_st, 0.5f, 1.5f); // one pixel beyond the left edge: its first column is cut
  fn_vDraw(p_st);
  EXPECT_EQ(at(0, 0), 0x0005);
  EXPECT_EQ(at(2, 0), 0x0005);
  EXPECT_EQ(at(3, 0), 0);
}

TEST_F(MenuDrawPass, EachPassDrawsItsOwnTexts) {
  m_a_a_uwPixels.reserve(16);
  ASSERT_TRUE(WRT_fn_bWriteBitmapFont(fn_szPath("f.mbf"), WRT_fn_stSampleBitmapFont(1, 0xFFFF, 0)));
  stMenuGlyphFont *p_stFont = Menu_fn_p_stLoadBitmapFont(fn_szPath("f.mbf").c_str(), 1);
  ASSERT_NE(p_stFont, nullptr);
  stMenu2DObject *p_stRoot = fn_p_stSprite(fn_p_stImage(2, 2, 0x0007), 0, 30.0f, 20.0f);
  stMenu2DObject *p_stText = nullptr;
  ASSERT_TRUE(Menu_fn_bCreate2DObject(&p_stText, 2, nullptr, nullptr, nullptr, nullptr, C_ucMenu2DText, 0.0f, 1.0f,
                                      1.0f, 0.0f, 0.0f, -1, -1));
  m_a_p_st.push_back(p_stText);
  Menu_fn_vAttachTextRecord(p_stText, C_ucMenuFontBitmap, p_stFont, 0);
  Menu_fn_vSetTextString(p_stText, "H");
  auto *p_stRecord = static_cast<stMenuText *>(p_stText->p_vData);
  Menu_fn_vSetTextBox(p_stRecord, 0.0f, 0.0f, 20.0f, 12.0f);
  Menu_fn_vSetClipBox(p_stRecord, 0.0f, 0.0f, 20.0f, 12.0f);
  stMenu2DObject *p_stEmpty = nullptr; // a sprite without image is skipped
  ASSERT_TRUE(Menu_fn_bCreate2DObject(&p_stEmpty, 1, nullptr, nullptr, nullptr, nullptr, C_ucMenu2DSprite, 0.0f, 1.0f,
                                      1.0f, 0.0f, 0.0f, -1, -1));
  m_a_p_st.push_back(p_stEmpty);
  p_stRoot->p_stFirstChild = p_stText;
  p_stText->p_stParent = p_stRoot;
  p_stText->p_stNextSibling = p_stEmpty;
  p_stEmpty->p_stPrevSibling = p_stText;
  // Only the text's rectangle is counted; the root sprite, at columns 29 and 30, lies outside it.
  auto fn_lInk = [this] {
    int32_t l = 0;
    for (int32_t y = 0; y < 12; ++y)
      for (int32_t x = 0; x < 20; ++x) l += at(x, y) != 0 ? 1 : 0;
    return l;
  };
  // The GDI pass has to come first, since the frame isn't cleared between the two draws and must
  // still be empty here.
  fn_vDraw(p_stRoot, false); // the GDI pass: neither the bitmap text nor the sprite
  EXPECT_EQ(fn_lInk(), 0);
  EXPECT_EQ(at(30, 20), 0);
  fn_vDraw(p_stRoot, true);
  EXPECT_GT(fn_lInk(), 0);
  EXPECT_EQ(at(30, 20), 0x0007);
  Menu_fn_vFreeTextRecord(&p_stRecord);
  // The record has just been freed, so the pointer is cleared before TearDown frees the object
  // that held it.
  p_stText->p_vData = nullptr;
  Menu_fn_vReleaseBitmapFont(1);
}

} // namespace
