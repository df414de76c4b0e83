// The loaded script's lookups and key stream, page building and destruction, the page
// history, the geometry and the resource marks.
#include <cerrno>
#include <cstring>

#include "menus/menu_desc_access.h"
#include "menus/menu_scene.h"
#include "menus/menu_script_access.h"
#include "platform/plat_window.h"
#include "tests/menus/engine/engine_fixture.h"

namespace {

using MenuPages = MenuEngineTest;

TEST_F(MenuPages, APageIsFoundByItsNameWhateverTheCaseAndAnUnknownNameSaysSo) {
  fn_vWriteMenus();
  ASSERT_TRUE(fn_bLoadScript());
  EXPECT_EQ(Menu_fn_lFindPageByName("PAGE1.BSP"), 1);
  EXPECT_EQ(Menu_fn_lFindPageByName("empty.SCP"), 3);
  // The box count is taken before the failing lookup, so the check below proves that exactly one
  // new box was shown, and that the two successful lookups are not counted in it.
  const uint32_t ulBoxes = PLT_fn_ulGetLastMessageBox(nullptr, 0, nullptr, 0);
  EXPECT_EQ(Menu_fn_lFindPageByName("Nowhere.bsp"), -1);
  char szText[256], szCaption[64];
  EXPECT_EQ(PLT_fn_ulGetLastMessageBox(szText, sizeof szText, szCaption, sizeof szCaption), ulBoxes + 1);
  EXPECT_STREQ(szText, "Cannot find the script page file Nowhere.bsp");
  EXPECT_STREQ(szCaption, "Script Error");
}

TEST_F(MenuPages, TheKeyStreamHoldsThePagesBackgroundThenEachAreasAndItsObjectsKeys) {
  fn_vWriteMenus();
  ASSERT_TRUE(fn_bLoadScript());
  // Each case lists the keys in stream order, repeats included: image 12 comes three times on page
  // 1 because the stream does not merge equal keys.
  const struct {
    int32_t lPage;
    std::vector<int32_t> a_lKeys;
  } a_stCases[] = {
      // background; area 1 and its ACTION's four images; area 2 (no object has a font)
      {1, {10, 11, 11, 12, 11, 12, 12}},
      {2, {10, 12}},
      {3, {10}},
  };
  for (const auto &c : a_stCases) {
    ASSERT_TRUE(Menu_fn_bSelectPage(c.lPage));
    std::vector<int32_t> a_l;
    for (size_t i = 0; i < c.a_lKeys.size(); ++i) a_l.push_back(Menu_fn_lNextPageKey());
    EXPECT_EQ(a_l, c.a_lKeys) << "page " << c.lPage;
    // Zero marks the end of the stream, and the second call shows that reading past the end stays
    // there instead of starting again.
    EXPECT_EQ(Menu_fn_lNextPageKey(), 0);
    EXPECT_EQ(Menu_fn_lNextPageKey(), 0);
  }
  // An unknown page keeps the selection and its stream.
  EXPECT_FALSE(Menu_fn_bSelectPage(9));
  // Page 3 was the last case of the loop, so the refused page 9 must leave its id and its single
  // background key in place.
  EXPECT_EQ(Menu_fn_lGetPageId(), 3);
  EXPECT_EQ(g_lMenuNbPageKeys, 1);
}

TEST_F(MenuPages, ObjectDescriptionsAreFoundByIdAmongTheSelectedPagesAreas) {
  fn_vWriteMenus();
  ASSERT_TRUE(fn_bLoadScript());
  ASSERT_TRUE(Menu_fn_bSelectPage(1));
  int32_t lSlot = -1, lObject = -1;
  // The slot is the area's position on the selected page, not its id: object 200 belongs to area
  // 2, which is page 1's second placement, so the slot is 1. The object index counts from 0 inside
  // that area.
  ASSERT_TRUE(Menu_fn_bFindObjectDesc(200, &lSlot, &lObject));
  EXPECT_EQ(lSlot, 1);
  EXPECT_EQ(lObject, 0);
  ASSERT_TRUE(Menu_fn_bFindObjectDesc(101, &lSlot, &lObject));
  EXPECT_EQ(lSlot, 0);
  EXPECT_EQ(lObject, 1);
  EXPECT_FALSE(Menu_fn_bFindObjectDesc(999, &lSlot, &lObject));
  ASSERT_TRUE(Menu_fn_bSelectPage(2));
  EXPECT_FALSE(Menu_fn_bFindObjectDesc(100, &lSlot, &lObject)) << "area 1 is not on page 2";
}

TEST_F(MenuPages, AreaFilesAreReadBeforePageFiles) {
  // Both a page file and an area file are damaged: the refusal names the area file.
  tdaEngineTexts a_st = fn_aEngineTexts();
  // The stray line goes to the end of both texts, so the file named in the message depends only on
  // which one is read first.
  for (auto &st : a_st)
    if (st.first == "Page1.bsp" || st.first == "A2.scp") st.second += "raw 01\n";
  fn_vWriteMenus(a_st);
  // In this style the child process starts the test program anew and runs this test up to the
  // death statement, so the fixture and its files are set up again there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(fn_bLoadScript(), ::testing::ExitedWithCode(1), "A2.scp");
}

// A page placing an area that no area file holds is refused when it is chosen, naming
// its file, as a cut file is: it would show its background alone.
TEST_F(MenuPages, APagePlacingAnAreaTheMenusLackIsRefusedNamingItsFile) {
  tdaEngineTexts a_st = fn_aEngineTexts();
  for (auto &st : a_st)
    if (st.first == "Page2.scp") st.second = "PAGE\nPAGEID 2\nPLACEMENTS 1\n{\nPLACE\nAREAID 77\n}\n";
  fn_vWriteMenus(a_st);
  ASSERT_TRUE(fn_bLoadScript());
  // Loading and choosing page 1 both succeed although page 2 places the unknown area 77:
  // placements are checked when their own page is selected, not at load time.
  ASSERT_TRUE(Menu_fn_bSelectPage(1));
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(Menu_fn_bSelectPage(2), ::testing::ExitedWithCode(1),
              "BINARY placed area 77 not in the menus: Page2.scp");
}

TEST_F(MenuPages, FreeingTheScriptGivesItsWholeBlockBack) {
  fn_vWriteMenus();
  // The second round loads into the block that the first one emptied, so it also shows that a
  // freed script can be followed by a new load.
  for (int i = 0; i < 2; ++i) {
    Menu_fn_vResetState();
    ASSERT_TRUE(fn_bLoadScript());
    EXPECT_GT(fn_ulUsedBytes(&g_stMenuScriptBlock), 0u);
    Menu_fn_vFreeMenuScript();
    EXPECT_EQ(fn_ulUsedBytes(&g_stMenuScriptBlock), 0u) << "run " << i;
  }
}

TEST_F(MenuPages, TheAccessorsReadThePlacementAndTheDescriptions) {
  fn_vWriteMenus();
  ASSERT_TRUE(fn_bLoadScript());
  ASSERT_TRUE(Menu_fn_bSelectPage(1));
  float a8_f[8];
  // The corners come as x, y pairs in the order top left, top right, bottom left, bottom right.
  // Area slot 1 lies at (300, 200) and measures 100 x 50, so its far corner is (400, 250).
  Menu_fn_vGetAreaQuad(a8_f, 1);
  const float a8_fArea[8] = {300, 200, 400, 200, 300, 250, 400, 250};
  EXPECT_EQ(0, std::memcmp(a8_f, a8_fArea, sizeof a8_f));
  EXPECT_EQ(Menu_fn_lGetAreaLayer(1), 2);
  EXPECT_EQ(Menu_fn_lGetAreaNeighbour1(1), 1);
  EXPECT_EQ(Menu_fn_lGetAreaNeighbour2(0), 2);
  EXPECT_EQ(Menu_fn_lGetAreaActive(1), 0);
  EXPECT_EQ(Menu_fn_lGetAreaNbObjects(0), 2);
  char szPath[C_ulMenuPathSize];
  Menu_fn_vGetAreaImagePath(szPath, 0);
  EXPECT_EQ(std::string(szPath), m_szFolder + "one.img");
  int32_t a4_l[4];
  // The box is left, top, right, bottom in screen pixels. The area starts at (20, 30) and the
  // object 10 pixels further in, which gives (30, 40); its size of 100 x 30 then gives (130, 70).
  Menu_fn_vGetObjectScreenBox(a4_l, 0, 0);
  EXPECT_EQ(std::vector<int32_t>(a4_l, a4_l + 4), (std::vector<int32_t>{30, 40, 130, 70}));
  // A text from the table: its index, key -1, no path; from a file: -1, its key, its path.
  EXPECT_EQ(Menu_fn_lGetTextIndex(0, 0), 1);
  EXPECT_EQ(Menu_fn_lGetTextFileKey(0, 0), -1);
  Menu_fn_vGetTextFilePath(szPath, 0, 0);
  EXPECT_STREQ(szPath, "");
  EXPECT_EQ(Menu_fn_lGetTextIndex(0, 1), -1);
  EXPECT_EQ(Menu_fn_lGetTextFileKey(0, 1), 40);
  Menu_fn_vGetTextFilePath(szPath, 0, 1);
  EXPECT_EQ(std::string(szPath), m_szFolder + "story.txt");
  int32_t lLayer = 0;
  Menu_fn_vGetTextLayer(&lLayer, 0, 0);
  EXPECT_EQ(lLayer, 9);
  // A kind without instances.
  EXPECT_EQ(Menu_fn_lGetNbInstances(0, 0), -1);
  EXPECT_EQ(Menu_fn_lGetCurrentInstance(0, 0), -1);
}

// Pages 0 to 255 fill the history, and the next push is refused without storing anything, so 999
// is not found afterwards. The pop returns the newest entry, 255, and leaves 255 entries. An empty
// history answers -1, which is distinct from the page number 0 pushed here.
TEST_F(MenuPages, TheHistoryHolds256PagesAndAnEmptyPopGivesMinusOne) {
  EXPECT_EQ(Menu_fn_lPopPageHistory(), -1);
  for (int32_t i = 0; i < 256; ++i) ASSERT_TRUE(Menu_fn_bPushPageHistory(i));
  EXPECT_FALSE(Menu_fn_bPushPageHistory(999));
  EXPECT_TRUE(Menu_fn_bIsInPageHistory(17));
  EXPECT_FALSE(Menu_fn_bIsInPageHistory(999));
  EXPECT_EQ(Menu_fn_lPopPageHistory(), 255);
  EXPECT_EQ(g_lMenuNbPageHistory, 255);
}

// The table stays dense: with keys 5, 0, 7 the last entry moves into slot 1 and the count drops to
// 2. Holes at the end are simply cut off, and a table of holes alone ends with a count of 0.
TEST_F(MenuPages, CompactionMovesTheLastUsedEntriesIntoTheHoles) {
  // Only the addresses of these integers are used, as non-null data pointers that can be told from
  // the null of a hole.
  int a_i[3];
  const struct {
    std::vector<int32_t> a_lKeys;
    std::vector<int32_t> a_lPacked;
  } a_stCases[] = {
      {{5, 0, 7}, {5, 7}},
      {{5, 7, 0}, {5, 7}},
      {{0, 0, 7}, {7}},
      {{0, 0, 0}, {}},
  };
  for (const auto &c : a_stCases) {
    g_lMenuNbResources = static_cast<int32_t>(c.a_lKeys.size());
    for (size_t i = 0; i < c.a_lKeys.size(); ++i)
      g_a_stMenuResources[i] = stMenuResource{static_cast<uint8_t>(c.a_lKeys[i] ? C_ucMenuResImage : 0), 0,
                                              c.a_lKeys[i], c.a_lKeys[i] ? &a_i[i] : nullptr};
    Menu_fn_vCompactResources();
    ASSERT_EQ(g_lMenuNbResources, static_cast<int32_t>(c.a_lPacked.size()));
    for (size_t i = 0; i < c.a_lPacked.size(); ++i) {
      EXPECT_EQ(g_a_stMenuResources[i].lKey, c.a_lPacked[i]);
      EXPECT_NE(g_a_stMenuResources[i].p_vData, nullptr) << "the data moves with its key";
    }
  }
  // The entries point into the local array, so the table is emptied before that array goes out of
  // scope.
  g_lMenuNbResources = 0;
}

TEST_F(MenuPages, QuadsAndCentresFollowTheAreaAndObjectRectangles) {
  float a8_f[8];
  Menu_fn_vSetQuadFromRect(a8_f, 10, 20, 100, 30);
  // The far edges are the start plus the full size: 10 + 100 = 110 and 20 + 30 = 50.
  const float a8_fExpected[8] = {10, 20, 110, 20, 10, 50, 110, 50};
  EXPECT_EQ(0, std::memcmp(a8_f, a8_fExpected, sizeof a8_f));
  fn_vWriteMenus();
  ASSERT_TRUE(fn_bLoadScript());
  ASSERT_TRUE(Menu_fn_bLoadTextTable());
  ASSERT_TRUE(Menu_fn_bSelectPage(1));
  Menu_fn_bBuildPage(1);
  float a4_f[4];
  Menu_fn_vGetAreaCentre(0, a4_f); // area 200 x 100 at (20, 30)
  // The result holds width, height, then the centre measured from the middle of the 640 x 480
  // screen: 20 + 100 - 320 = -200 across and 30 + 50 - 240 = -160 down.
  EXPECT_EQ(std::vector<float>(a4_f, a4_f + 4), (std::vector<float>{200, 100, 20 + 100 - 320, 30 + 50 - 240}));
  // The object lies 10 pixels into its area, (30, 40) to (130, 70) on the screen: its centre
  // is taken from its place in the area.
  Menu_fn_vGetObjectCentre(0, 0, a4_f);
  // Here the centre is measured from the middle of the 200 x 100 area, with one more pixel added
  // on each axis: 10 + 1 + 50 - 100 = -39 across and 10 + 1 + 15 - 50 = -24 down.
  EXPECT_EQ(std::vector<float>(a4_f, a4_f + 4), (std::vector<float>{100, 30, 10 + 1 + 50 - 100, 10 + 1 + 15 - 50}));
}

TEST_F(MenuPages, BuildingAPageMakesItsAreasAndObjectsAndCallsTheirGetFunctions) {
  fn_vWriteMenus();
  ASSERT_TRUE(fn_bLoadScript());
  ASSERT_TRUE(Menu_fn_bLoadTextTable());
  ASSERT_TRUE(Menu_fn_bSelectPage(1));
  ASSERT_TRUE(Menu_fn_bBuildPage(1));
  const stMenuPage *p_stPage = g_p_stMenuCurrentPage;
  ASSERT_NE(p_stPage, nullptr);
  EXPECT_EQ(p_stPage->lPageId, 1);
  ASSERT_EQ(p_stPage->lNbAreas, 2);
  int32_t lObjects = 0;
  // The area pointer is tested before each use, so an area that was not built lowers the count and
  // fails the check below instead of crashing the test.
  for (int32_t n = 0; n < p_stPage->lNbAreas; ++n)
    for (int32_t k = 0; p_stPage->a_p_stAreas[n] != nullptr && k < p_stPage->a_p_stAreas[n]->lNbObjects; ++k)
      lObjects += p_stPage->a_p_stAreas[n]->a_p_stObjects[k] != nullptr ? 1 : 0;
  // Two objects come from the first area and one from the second.
  EXPECT_EQ(lObjects, 3);
  const stMenuArea *p_stArea = p_stPage->a_p_stAreas[1];
  ASSERT_NE(p_stArea, nullptr);
  EXPECT_EQ(p_stArea->lId, 2);
  // The number is the area's slot on the page written as text, here 1, while its id is 2.
  EXPECT_STREQ(p_stArea->szNumber, "1");
  EXPECT_EQ(p_stArea->lLayer, 2);
  EXPECT_EQ(p_stArea->a_lNeighbour[0], 1);
  EXPECT_STREQ(p_stArea->a_p_stObjects[0]->szText, "Label");
  EXPECT_TRUE(g_bMenuRehover);
  EXPECT_TRUE(g_bMenuRelink);
  ASSERT_NE(p_stPage->stBackground.p_st2D, nullptr);
  EXPECT_EQ(p_stPage->stBackground.lKey, 10);
  // The background is placed by its centre, so its x is half of the 640 pixel page width.
  EXPECT_EQ(p_stPage->stBackground.p_st2D->stLocal.fX, 320.0f);
}

// A damaged picture is left out of the page with one line naming it; the page is built and
// drawn without it.
TEST_F(MenuPages, ADamagedPictureIsLeftOutAndThePageGoesOn) {
  fn_vWriteMenus();
  ASSERT_TRUE(WRT_fn_bWriteMenuImage(m_szFolder + "one.img", fn_stImage(200, 100, 0x0421), 6 + 2 * 150));
  ASSERT_TRUE(fn_bLoadScript());
  ASSERT_TRUE(Menu_fn_bLoadTextTable());
  ASSERT_TRUE(Menu_fn_bSelectPage(1));
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(Menu_fn_bBuildPage(1));
  const std::string szErr = ::testing::internal::GetCapturedStderr();
  // The whole captured output is compared, so a repeated message or a second complaint fails the
  // test as well.
  EXPECT_EQ(szErr,
            std::string(program_invocation_short_name) + ": damaged menu file " + m_szFolder + "one.img: left out\n");
  ASSERT_NE(g_p_stMenuCurrentPage, nullptr);
  EXPECT_EQ(g_p_stMenuCurrentPage->lPageId, 1);
  ASSERT_EQ(g_p_stMenuCurrentPage->lNbAreas, 2);
  ASSERT_NE(g_p_stMenuCurrentPage->a_p_stAreas[0], nullptr);
  EXPECT_NE(g_p_stMenuCurrentPage->stBackground.p_st2D, nullptr) << "the sound pictures stay";
}

TEST_F(MenuPages, APageChangeKeepsTheSharedImagesAndTheLastPageEmptiesTheCache) {
  fn_vWriteMenus();
  ASSERT_TRUE(fn_bLoadScript());
  ASSERT_TRUE(Menu_fn_bLoadTextTable());
  ASSERT_TRUE(Menu_fn_bSelectPage(1));
  Menu_fn_bBuildPage(1);
  ASSERT_EQ(g_lMenuNbResources, 4); // back, one, two images and the story text
  // The data address is kept to tell a kept image from one that was freed and loaded again under
  // the same key.
  const void *p_vBack = g_p_stMenuCurrentPage->stBackground.p_st2D->p_vData;
  ASSERT_TRUE(Menu_fn_bSelectPage(2));
  Menu_fn_bBuildPage(2);
  // Page 2 shows the background and area 2: image one and the text file are released.
  ASSERT_EQ(g_lMenuNbResources, 2);
  EXPECT_EQ(g_p_stMenuCurrentPage->stBackground.p_st2D->p_vData, p_vBack) << "the shared image is not reloaded";
  EXPECT_EQ(g_p_stMenuPreviousPage, nullptr) << "the previous page is destroyed by the build";
  const size_t ulPageBytes = fn_ulUsedBytes(&g_stMenuPageBlock);
  // A page without areas leaves the previous page until the next change.
  ASSERT_TRUE(Menu_fn_bSelectPage(3));
  Menu_fn_bBuildPage(3);
  EXPECT_NE(g_p_stMenuPreviousPage, nullptr);
  // The page block now holds the objects of page 2 as well as those of page 3, so its use has
  // grown.
  EXPECT_GT(fn_ulUsedBytes(&g_stMenuPageBlock), ulPageBytes);
  g_p_stMenuPreviousPage = nullptr; // the page of no areas ends the run: page 2 goes first
  Menu_fn_vDestroyPageObjects();
  fn_vEndRun();
  // A count of zero shows that the background image shared by all three pages is released with the
  // last of them.
  EXPECT_EQ(g_lMenuNbResources, 0);
}

TEST_F(MenuPages, TheEndOfARunLeavesNothingInThePageBlock) {
  fn_vWriteMenus();
  ASSERT_TRUE(fn_bLoadScript());
  ASSERT_TRUE(Menu_fn_bLoadTextTable());
  ASSERT_TRUE(Menu_fn_bSelectPage(1));
  // An object whose text file gives nothing shows an empty text.
  stMenuObjectDesc *p_stDesc = Menu_fn_p_stGetObjectDesc(1, 0);
  ASSERT_NE(p_stDesc, nullptr);
  p_stDesc->lTextFromFile = 1;
  p_stDesc->szTextFile[0] = 0;
  Menu_fn_bBuildPage(1);
  ASSERT_TRUE(Menu_fn_bSelectPage(2));
  Menu_fn_bBuildPage(2);
  EXPECT_STREQ(g_p_stMenuCurrentPage->a_p_stAreas[0]->a_p_stObjects[0]->szText, "");
  fn_vEndRun();
  // The empty text has to be given back too: any allocation left behind by either page would keep
  // this above zero.
  EXPECT_EQ(fn_ulUsedBytes(&g_stMenuPageBlock), 0u);
  EXPECT_EQ(g_lMenuNbResources, 0);
  EXPECT_EQ(g_p_stMenuHoverObject, nullptr);
}

TEST_F(MenuPages, AnObjectOfAnUnknownKindCreatesNothing) {
  tdaEngineTexts a_st = fn_aEngineTexts();
  fn_vWriteMenus();
  ASSERT_TRUE(fn_bLoadScript());
  ASSERT_TRUE(Menu_fn_bLoadTextTable());
  ASSERT_TRUE(Menu_fn_bSelectPage(2));
  Menu_fn_bBuildPage(2);
  stMenuObjectDesc *p_stDesc = Menu_fn_p_stGetObjectDesc(0, 0);
  ASSERT_NE(p_stDesc, nullptr);
  p_stDesc->ucKind = 16;
  // The object already built is taken out of its slot, so that anything created by the call below
  // would be visible there.
  stMenuObject *p_stMade = g_p_stMenuCurrentPage->a_p_stAreas[0]->a_p_stObjects[0];
  g_p_stMenuCurrentPage->a_p_stAreas[0]->a_p_stObjects[0] = nullptr;
  // An unknown kind is passed over rather than reported: the call returns true and the slot stays
  // null.
  EXPECT_TRUE(Menu_fn_bCreateObject(0, 0));
  EXPECT_EQ(g_p_stMenuCurrentPage->a_p_stAreas[0]->a_p_stObjects[0], nullptr);
  // The built object and its kind are put back together, so the page again matches its description
  // before the fixture ends.
  g_p_stMenuCurrentPage->a_p_stAreas[0]->a_p_stObjects[0] = p_stMade;
  p_stDesc->ucKind = eMenuKindStObject;
}

TEST_F(MenuPages, TheAutoScrollRegistryHoldsAHundredObjects) {
  stMenuObject st{};
  // The same object is registered each time, which shows that duplicates are accepted and take up
  // an entry of their own. The call after the last free entry is refused and leaves the count at
  // the maximum.
  for (int32_t i = 0; i < C_lMenuNbMaxAutoScroll; ++i) ASSERT_TRUE(Menu_fn_bRegisterAutoScroll(&st));
  EXPECT_FALSE(Menu_fn_bRegisterAutoScroll(&st));
  EXPECT_EQ(g_lMenuNbAutoScroll, C_lMenuNbMaxAutoScroll);
}

} // namespace
