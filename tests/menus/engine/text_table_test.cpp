// The menu text table: lines, their ends, refusals; and the texts objects take from it.
#include "menus/menu_desc_access.h"
#include "tests/menus/engine/engine_fixture.h"

namespace {

class MenuTextTable : public MenuEngineTest {
protected:
  bool fn_bLoad(const stWrtMenuTextTable &st) {
    std::snprintf(g_szMenuFolder, sizeof g_szMenuFolder, "%s", m_szFolder.c_str());
    EXPECT_TRUE(WRT_fn_bWriteMenuTextTable(m_szFolder, st));
    return Menu_fn_bLoadTextTable();
  }
  static std::vector<std::string> fn_a_szTexts() {
    std::vector<std::string> a_sz;
    for (int32_t i = 0; i < g_lMenuNbTexts; ++i) a_sz.push_back(g_a_szMenuTexts[i] ? g_a_szMenuTexts[i] : "<null>");
    return a_sz;
  }
};

TEST_F(MenuTextTable, LinesBecomeTextsAndWhatFollowsTheLastLineFeedIsDropped) {
  const struct {
    stWrtMenuTextTable st;
    std::vector<std::string> a_szExpected;
  } a_stCases[] = {
      {{{"A", "", "B"}, true, false}, {"A", "", "B"}},
      {{{"A", "B"}, false, false}, {"A"}},
      {{{"A", "B"}, true, true}, {"A", "B"}},        // CR LF pairs read as line feeds
      {{{"A\rC", "B"}, true, false}, {"A\rC", "B"}}, // a lone carriage return stays in the text
      {{{std::string(99, 'x')}, true, false}, {std::string(99, 'x')}},
  };
  for (const auto &c : a_stCases) {
    ASSERT_TRUE(fn_bLoad(c.st));
    EXPECT_EQ(fn_a_szTexts(), c.a_szExpected);
    Menu_fn_vFreeTextTable();
  }
  EXPECT_EQ(fn_ulUsedBytes(&g_stMenuFrameBlock), 0u) << "every line freed";
}

TEST_F(MenuTextTable, AStoredZeroByteEndsTheText) {
  std::snprintf(g_szMenuFolder, sizeof g_szMenuFolder, "%s", m_szFolder.c_str());
  std::vector<uint8_t> a_uc = WRT_fn_aBuildMenuTextTable({{"A", "B", "C"}, true, false});
  a_uc[2] = 0; // the first byte of "B"
  ASSERT_TRUE(PLT_fn_bCreateDirectories((m_szFolder + "DATA").c_str()));
  ASSERT_TRUE(WRT_fn_bWriteFileBytes(m_szFolder + "DATA/GLOBAL.TXT", a_uc));
  ASSERT_TRUE(Menu_fn_bLoadTextTable());
  EXPECT_EQ(fn_a_szTexts(), std::vector<std::string>{"A"});
}

TEST_F(MenuTextTable, AMissingOrEmptyFileFailsTheLoad) {
  std::snprintf(g_szMenuFolder, sizeof g_szMenuFolder, "%s", m_szFolder.c_str());
  EXPECT_FALSE(Menu_fn_bLoadTextTable());
  EXPECT_FALSE(fn_bLoad({{}, true, false}));
}

TEST_F(MenuTextTable, ANumberOutsideTheTableGivesAnEmptyText) {
  ASSERT_TRUE(fn_bLoad({{"A", "B"}, true, false}));
  EXPECT_STREQ(Menu_fn_szMenuText(1), "B");
  EXPECT_STREQ(Menu_fn_szMenuText(2), "");
  EXPECT_STREQ(Menu_fn_szMenuText(-1), "");
  EXPECT_EQ(Menu_fn_szMenuText(0), Menu_fn_szMenuText(0)) << "texts are shared, not copied";
}

using MenuTextTableDeathTest = MenuTextTable;

TEST_F(MenuTextTableDeathTest, TooManyLinesOrALongLineIsTheFileErrorNamingTheFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::vector<std::string> a_szMany(1001, "t");
  EXPECT_EXIT(fn_bLoad({a_szMany, true, false}), ::testing::ExitedWithCode(1), "GLOBAL.TXT");
  EXPECT_EXIT(fn_bLoad({{"ok", std::string(100, 'x')}, true, false}), ::testing::ExitedWithCode(1), "GLOBAL.TXT");
}

TEST_F(MenuTextTable, ObjectsTakeTheirTextFromTheTableOrFromATextFile) {
  fn_vWriteMenus();
  ASSERT_TRUE(fn_bLoadScript());
  ASSERT_TRUE(Menu_fn_bLoadTextTable());
  ASSERT_TRUE(Menu_fn_bSelectPage(1));
  stMenuObject stFromTable{}, stFromFile{}, stSame{};
  Menu_fn_szGetObjectText(&stFromTable, 0, 0);
  EXPECT_STREQ(stFromTable.szText, "Race");
  EXPECT_EQ(stFromTable.lTextSource, 1);
  Menu_fn_szGetObjectText(&stFromFile, 0, 1);
  EXPECT_STREQ(stFromFile.szText, "Once upon a lap");
  EXPECT_EQ(stFromFile.lTextSource, 0);
  Menu_fn_szGetObjectText(&stSame, 0, 0);
  EXPECT_EQ(stSame.szText, stFromTable.szText) << "two objects of one text number share its string";
  // The text file is cached under its key: a second object gets the same text.
  Menu_fn_szGetObjectText(&stSame, 0, 1);
  EXPECT_EQ(stSame.szText, stFromFile.szText);
  Menu_fn_vReleaseTextFile(40);
}

} // namespace
