// The 2D scene records: creation, boxes, setters, frees, the blend tables.
#include <cstring>

#include "menus/menu_2d.h"
#include "tests/menus/engine/engine_fixture.h"

namespace {

using Menu2DRecords = MenuEngineTest;

TEST_F(Menu2DRecords, ATextBoxTakesItsCornersFromTheRectangleAndMovesWhole) {
  stMenu2DObject *p_st = nullptr;
  ASSERT_TRUE(
      Menu_fn_bCreate2DObject(&p_st, 3, nullptr, nullptr, nullptr, nullptr, C_ucMenu2DText, 0, 1, 1, 5, 6, 2, 7));
  EXPECT_EQ(p_st->wLayer, 3);
  EXPECT_EQ(p_st->lOwnerArea, 2);
  EXPECT_EQ(p_st->lOwnerObject, 7);
  EXPECT_EQ(p_st->stLocal.fX, 5.0f);
  Menu_fn_vAttachTextRecord(p_st, C_ucMenuFontGdi, nullptr, 0x25);
  auto *p_stText = static_cast<stMenuText *>(p_st->p_vData);
  ASSERT_NE(p_stText, nullptr);
  EXPECT_EQ(p_stText->lFlags, 0x25);
  EXPECT_EQ(p_stText->ucMode, 0);
  Menu_fn_vSetTextBox(p_stText, 10, 20, 100, 30);
  // The corners run around the box from the top left, unlike the quads of the page geometry, and
  // include the last pixel: 10 + 100 - 1 = 109 and 20 + 30 - 1 = 49.
  const float a8_fBox[8] = {10, 20, 109, 20, 109, 49, 10, 49};
  EXPECT_EQ(0, std::memcmp(p_stText->a8_fExtent, a8_fBox, sizeof a8_fBox));
  Menu_fn_vSetClipBox(p_stText, 0, 0, 2, 2);
  Menu_fn_vMoveClipBox(p_stText, 3, -1);
  // A 2 x 2 box at the origin spans 0 to 1 on both axes; moved by (3, -1) it spans 3 to 4 and -1
  // to 0, with its size unchanged.
  const float a8_fMoved[8] = {3, -1, 4, -1, 4, 0, 3, 0};
  EXPECT_EQ(0, std::memcmp(p_stText->a8_fBox, a8_fMoved, sizeof a8_fMoved));
  Menu_fn_vSetCaretPosition(p_st, 4);
  Menu_fn_vSetCaretMode(p_st, 2);
  EXPECT_EQ(Menu_fn_lGetCaretPosition(p_st), 4);
  EXPECT_EQ(Menu_fn_ucGetCaretMode(p_st), 2);
  Menu_fn_vFreeTextRecord(&p_stText);
  EXPECT_EQ(p_stText, nullptr);
  Menu_fn_vFree2DObject(&p_st);
  EXPECT_EQ(p_st, nullptr);
}

// An entry is the product of its two indices divided by 63, rounded down: 32 * 31 = 992 gives 15,
// and a weight of 63 leaves the value 31 unchanged. The first index runs up to 63 in both tables.
TEST_F(Menu2DRecords, TheBlendTablesWeighByOneSixtyThird) {
  Menu_fn_vBuildBlendTables();
  EXPECT_EQ(g_a2_ucMenuBlend64[63][63], 63);
  EXPECT_EQ(g_a2_ucMenuBlend64[32][31], 15);
  EXPECT_EQ(g_a2_ucMenuBlend64[0][63], 0);
  EXPECT_EQ(g_a2_ucMenuBlend32[63][31], 31);
  EXPECT_EQ(g_a2_ucMenuBlend32[32][31], 15);
}

TEST_F(Menu2DRecords, LinesAndImagesAttachWithTheirKinds) {
  stMenu2DObject *p_st = nullptr;
  ASSERT_TRUE(
      Menu_fn_bCreate2DObject(&p_st, 0, nullptr, nullptr, nullptr, nullptr, C_ucMenu2DNone, 0, 1, 1, 0, 0, -1, -1));
  Menu_fn_vAttachLine(p_st, 1, 2, 3, 4, 0xF800);
  EXPECT_EQ(p_st->ucKind, C_ucMenu2DLine);
  const auto *p_stLine = static_cast<const stMenuLine *>(p_st->p_vData);
  EXPECT_EQ(p_stLine->fX1, 3.0f);
  EXPECT_EQ(p_stLine->lColour, 0xF800);
  // The line record is released first, because the same object is given an image record next.
  Menu_fn_vFreeRecord(&p_st->p_vData);
  const int32_t a5_l[5] = {1, 2, 3, 4, 5};
  p_st->ucKind = C_ucMenu2DSprite;
  Menu_fn_vAttachImageRecord(p_st, 8, 9, 10, 11, nullptr, 7, 1, 12, a5_l);
  auto *p_stImage = static_cast<stMenuImageRecord *>(p_st->p_vData);
  // Only the low two bits of the mode are kept: 7 becomes 3 here, and 6 becomes 2 in the setter
  // below.
  EXPECT_EQ(p_stImage->ucMode, 3) << "two bits";
  Menu_fn_vSetImageMode(p_st, 6);
  EXPECT_EQ(p_stImage->ucMode, 2);
  Menu_fn_vSetImageBlockValue(p_st, 40);
  EXPECT_EQ(p_stImage->a5_lBlock[3], 40);
  Menu_fn_vSetImageBlockFloat(p_st, 1.5f);
  float f = 0;
  // The float is stored as its raw bits in an integer slot of the block, so it is copied out
  // bytewise instead of being converted.
  std::memcpy(&f, &p_stImage->a5_lBlock[2], 4);
  EXPECT_EQ(f, 1.5f);
  Menu_fn_vFreeImageRecord(&p_stImage->stImage);
  Menu_fn_vFree2DObject(&p_st);
}

TEST_F(Menu2DRecords, TreeSettersReachEveryChildAndTheTreeIsFreedWhole) {
  // root -> a (-> a1, a2), b
  stMenu2DObject *p_stRoot, *p_stA, *p_stB, *p_stA1, *p_stA2;
  stMenuImage *a_p_stImage[5];
  // The order is root, a, b, a1, a2, so image 2 belongs to b and image 4 to a2 in the checks
  // below.
  stMenu2DObject **a_pp[5] = {&p_stRoot, &p_stA, &p_stB, &p_stA1, &p_stA2};
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(Menu_fn_bCreateImageRecord(&a_p_stImage[i], nullptr, 0));
    ASSERT_TRUE(
        Menu_fn_bCreateSprite(a_pp[i], a_p_stImage[i], 0, nullptr, nullptr, nullptr, nullptr, 0, 1, 1, 0, 0, -1, -1));
  }
  // Only a first child points up to its parent; b and a2 are reached through the sibling links
  // alone, so a walk that skipped those would miss them.
  p_stRoot->p_stFirstChild = p_stA;
  p_stA->p_stParent = p_stRoot;
  p_stA->p_stNextSibling = p_stB;
  p_stB->p_stPrevSibling = p_stA;
  p_stA->p_stFirstChild = p_stA1;
  p_stA1->p_stParent = p_stA;
  p_stA1->p_stNextSibling = p_stA2;
  p_stA2->p_stPrevSibling = p_stA1;
  Menu_fn_vSetImageByteTree(p_stRoot, 9);
  for (stMenuImage *p : a_p_stImage) EXPECT_EQ(reinterpret_cast<stMenuImageRecord *>(p)->ucByte, 9);
  // Starting at a, the setter goes down to a1 and a2 but does not follow a's own sibling link, so
  // b keeps 0.
  Menu_fn_vSetImageFloatTree(p_stA, 2.5f);
  EXPECT_EQ(reinterpret_cast<stMenuImageRecord *>(a_p_stImage[4])->fFloat, 2.5f);
  EXPECT_EQ(reinterpret_cast<stMenuImageRecord *>(a_p_stImage[2])->fFloat, 0.0f) << "b is not under a";
  Menu_fn_vFree2DTree(&p_stRoot);
  EXPECT_EQ(p_stRoot, nullptr);
  // Freeing the tree releases the objects only; the image records stay with the test, which frees
  // each one here.
  for (stMenuImage *p : a_p_stImage) Menu_fn_vFreeImageRecord(p);
}

TEST_F(Menu2DRecords, FontRecordsStartEmpty) {
  stMenuGlyphFont *p_stFont = nullptr;
  ASSERT_TRUE(Menu_fn_bCreateBitmapFontRecord(&p_stFont));
  for (const stMenuGlyph *p : p_stFont->a_p_stGlyphs) EXPECT_EQ(p, nullptr);
  Menu_fn_vFreeBitmapFontRecord(p_stFont);
  stMenuGdiFont *p_stGdi = nullptr;
  ASSERT_TRUE(Menu_fn_bCreateGdiFontRecord(&p_stGdi));
  EXPECT_EQ(p_stGdi->hFont, 0);
  Menu_fn_vFreeGdiFontRecord(p_stGdi);
  // Left uninitialised on purpose, so the values checked below can only come from the init call.
  stMenu2DTransform st;
  Menu_fn_vInitTransform(&st);
  EXPECT_EQ(st.fScaleX, 1.0f);
  EXPECT_EQ(st.a4_fMatrix[0], 1.0f);
  EXPECT_EQ(st.a4_fMatrix[1], 0.0f);
}

} // namespace
