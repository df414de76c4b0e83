// The menu text table: lines, their ends, refusals; and the texts objects take from it.
#include <filesystem>

#include "menus/menu_desc_access.h"
#include "menus/menu_kinds.h"
#include "menus/menu_resources.h"
#include "tests/menus/engine/engine_fixture.h"

namespace {

// Fixture for tests that put a text table on disk and compare it with what the loader leaves in
// the global table. Tests that need a missing or altered file set g_szMenuFolder themselves and
// call the loader directly.
class MenuTextTable : public MenuEngineTest {
protected:
  // The folder is set before the load because the loader takes no path. A failed write is reported
  // through EXPECT_TRUE, so the returned value is the loader's own verdict and can be expected to
  // be false.
  bool fn_bLoad(const stWrtMenuTextTable &st) {
    std::snprintf(g_szMenuFolder, sizeof g_szMenuFolder, "%s", m_szFolder.c_str());
    EXPECT_TRUE(WRT_fn_bWriteMenuTextTable(m_szFolder, st));
    return Menu_fn_bLoadTextTable();
  }
  // Copies the texts into strings, so the result stays valid after the table is freed. A null
  // entry becomes "<null>", since a std::string must not be built from a null pointer.
  static std::vector<std::string> fn_a_szTexts() {
    std::vector<std::string> a_sz;
    for (int32_t i = 0; i < g_lMenuNbTexts; ++i) a_sz.push_back(g_a_szMenuTexts[i] ? g_a_szMenuTexts[i] : "<null>");
    return a_sz;
  }
};

TEST_F(MenuTextTable, LinesBecomeTextsAndWhatFollowsTheLastLineFeedIsDropped) {
  const struct {
    // After the lines, the first flag says whether the last line gets its line end and the second
    // whether line ends are CR LF. With the first one false, "A", "B" is stored with "B" unended,
    // and only "A" is loaded.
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
    // Each case frees its table before the next load, so the check after the loop sees what is
    // left of all five loads together.
    Menu_fn_vFreeTextTable();
  }
  EXPECT_EQ(fn_ulUsedBytes(&g_stMenuFrameBlock), 0u) << "every line freed";
}

TEST_F(MenuTextTable, AStoredZeroByteEndsTheText) {
  std::snprintf(g_szMenuFolder, sizeof g_szMenuFolder, "%s", m_szFolder.c_str());
  std::vector<uint8_t> a_uc = WRT_fn_aBuildMenuTextTable({{"A", "B", "C"}, true, false});
  // The bytes are 'A', LF, 'B', LF, 'C', LF, so index 2 is 'B'.
  a_uc[2] = 0; // the first byte of "B"
  ASSERT_TRUE(PLT_fn_bCreateDirectories((m_szFolder + "DATA").c_str()));
  ASSERT_TRUE(WRT_fn_bWriteFileBytes(m_szFolder + "DATA/GLOBAL.TXT", a_uc));
  ASSERT_TRUE(Menu_fn_bLoadTextTable());
  // The zero ends the whole table, not just its line: "C" is still in the file with its line end,
  // yet is not loaded.
  EXPECT_EQ(fn_a_szTexts(), std::vector<std::string>{"A"});
}

TEST_F(MenuTextTable, AMissingOrEmptyFileFailsTheLoad) {
  std::snprintf(g_szMenuFolder, sizeof g_szMenuFolder, "%s", m_szFolder.c_str());
  // The missing file has to be tried first, because fn_bLoad in the next check writes one.
  EXPECT_FALSE(Menu_fn_bLoadTextTable());
  EXPECT_FALSE(fn_bLoad({{}, true, false}));
}

TEST_F(MenuTextTable, ANumberOutsideTheTableGivesAnEmptyText) {
  ASSERT_TRUE(fn_bLoad({{"A", "B"}, true, false}));
  EXPECT_STREQ(Menu_fn_szMenuText(1), "B");
  // Two lines give the numbers 0 and 1, so 2 is the first number past the end.
  EXPECT_STREQ(Menu_fn_szMenuText(2), "");
  EXPECT_STREQ(Menu_fn_szMenuText(-1), "");
  // EXPECT_EQ on two char pointers compares the addresses, not the characters.
  EXPECT_EQ(Menu_fn_szMenuText(0), Menu_fn_szMenuText(0)) << "texts are shared, not copied";
}

using MenuTextTableDeathTest = MenuTextTable;

TEST_F(MenuTextTableDeathTest, AFileFailingItsChecksIsDamagedAndNamedAsOnDisk) {
  // In this style the child process runs the test again from its start up to the statement that
  // must exit, so it sets up the folder and files for itself.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A relative menu folder, as the game's, keeps the name within the box's text.
  const std::filesystem::path xBefore = std::filesystem::current_path();
  std::filesystem::current_path(m_szFolder);
  struct stBack {
    std::filesystem::path x;
    // Restores the working folder on every way out of the test, including the early return of a
    // failed ASSERT. Later tests would otherwise run from this test's folder.
    ~stBack() { std::filesystem::current_path(x); }
  } stRestore{xBefore};
  // The upper-case name differs from "Menus/Data/Global.txt" created below, so the expected
  // message shows that the name found on disk is reported, not the one asked for.
  std::snprintf(g_szMenuFolder, sizeof g_szMenuFolder, "MENUS/");
  // A 2 MB table of one-letter lines: far more lines than the table holds.
  const std::vector<uint8_t> a_ucLine = WRT_fn_aBuildMenuTextTable({{"t"}, true, false});
  // One line is two bytes, 't' and LF, so the loop stops at 2,097,152 bytes, which is 1,048,576
  // lines.
  std::vector<uint8_t> a_ucHuge;
  while (a_ucHuge.size() < 2u << 20) a_ucHuge.insert(a_ucHuge.end(), a_ucLine.begin(), a_ucLine.end());
  // The first case has too many lines and the second a line too long: 100 characters are refused
  // here, while 99 load in the first test of this file.
  const std::vector<uint8_t> a_a_ucCases[] = {
      WRT_fn_aBuildMenuTextTable({std::vector<std::string>(1001, "t"), true, false}),
      WRT_fn_aBuildMenuTextTable({{"ok", std::string(100, 'x')}, true, false}),
      a_ucHuge,
  };
  // Stored in other letter cases than the loader asks for.
  ASSERT_TRUE(PLT_fn_bCreateDirectories("Menus/Data"));
  for (const auto &a_uc : a_a_ucCases) {
    // Each case overwrites the file of the one before, so the expected name stays the same.
    ASSERT_TRUE(WRT_fn_bWriteFileBytes("Menus/Data/Global.txt", a_uc));
    EXPECT_EXIT(Menu_fn_bLoadTextTable(), ::testing::ExitedWithCode(1), "BINARY [A-Z]+: Menus/Data/Global\\.txt\n")
        << a_uc.size() << " bytes";
  }
}

TEST_F(MenuTextTable, ObjectsTakeTheirTextFromTheTableOrFromATextFile) {
  fn_vWriteMenus();
  ASSERT_TRUE(fn_bLoadScript());
  ASSERT_TRUE(Menu_fn_bLoadTextTable());
  // Objects are looked up on the current page, so the page must be selected before any text is
  // asked for.
  ASSERT_TRUE(Menu_fn_bSelectPage(1));
  // These objects are not part of the page. The two numbers passed with them pick the area and the
  // object whose description supplies the text.
  stMenuObject stFromTable{}, stFromFile{}, stSame{};
  Menu_fn_szGetObjectText(&stFromTable, 0, 0);
  EXPECT_STREQ(stFromTable.szText, "Race");
  // A source of 1 marks a text of the table, 0 a text from a text file.
  EXPECT_EQ(stFromTable.lTextSource, 1);
  Menu_fn_szGetObjectText(&stFromFile, 0, 1);
  EXPECT_STREQ(stFromFile.szText, "Once upon a lap");
  EXPECT_EQ(stFromFile.lTextSource, 0);
  Menu_fn_szGetObjectText(&stSame, 0, 0);
  EXPECT_EQ(stSame.szText, stFromTable.szText) << "two objects of one text number share its string";
  // The text file is cached under its key: a second object gets the same text.
  Menu_fn_szGetObjectText(&stSame, 0, 1);
  EXPECT_EQ(stSame.szText, stFromFile.szText);
  // Released after the last comparison, as two of the objects still point at the cached text of
  // key 40.
  Menu_fn_vReleaseTextFile(40);
}

// An EDITBOX, a LISTBOX, an INST.ST.OBJECT and an INST.SCROLLTXT whose lines and instances
// take their texts from the table ("<n>") and from the text file of key 40.
const char *const C_szInstanceTextsArea = R"(AREA
RECT 0 0 400 300
ID 1
ACTIVE 1
OBJECTS 4
AREAIMAGE 11
{
  OBJECT 10
  KIND "EDITBOX" "Name"
  RECT 10 10 110 30
  LAYER 5
}
{
  PROPERTIES
  EDITTEXT "<1>"
  IMAGECOUNT 0
}
{
  OBJECT 11
  KIND "LISTBOX" "Lines"
  RECT 10 40 210 140
  LAYER 5
}
{
  PROPERTIES
  PAIR386 90 20
  ITEMS 3
}
{
  ITEM
  TEXT "<2>"
}
{
  ITEM
  TEXT 40
}
{
  ITEM
  TEXT "<1>"
}
{
  OBJECT 12
  KIND "INST.ST.OBJECT" "Inst"
  RECT 10 150 60 170
  LAYER 5
}
{
  PROPERTIES
  ITEMS 2
  ITEMCOUNT 2
}
{
  ITEM
  TEXT 40
}
{
  ITEM
  TEXT "<2>"
}
{
  OBJECT 13
  KIND "INST.SCROLLTXT" "Tales"
  RECT 10 180 210 220
  LAYER 5
}
{
  PROPERTIES
  ITEMS 2
  ITEMCOUNT 2
}
{
  ITEM
  TEXT "<0>"
}
{
  ITEM
  TEXT 40
}
)";

TEST_F(MenuTextTable, EditTextsLinesAndInstancesTakeTheirTextsFromTheTableOrATextFile) {
  tdaEngineTexts a_stTexts = fn_aEngineTexts();
  // Only the script of the first area is replaced; the other menu files keep the fixture's texts.
  for (auto &st : a_stTexts)
    if (st.first == "A1.scp") st.second = C_szInstanceTextsArea;
  fn_vWriteMenus(a_stTexts);
  ASSERT_TRUE(fn_bLoadScript());
  ASSERT_TRUE(Menu_fn_bLoadTextTable());
  ASSERT_TRUE(Menu_fn_bSelectPage(1));
  ASSERT_TRUE(Menu_fn_bBuildPage(1));
  stMenuArea *p_stArea = g_p_stMenuCurrentPage->a_p_stAreas[0];
  ASSERT_NE(p_stArea, nullptr);
  // The casts below rely on the objects keeping the order of the script: EDITBOX, LISTBOX,
  // INST.ST.OBJECT, INST.SCROLLTXT.
  ASSERT_EQ(p_stArea->lNbObjects, 4);

  // The EDITBOX copies: the edit buffer and the saved copy each hold the text.
  auto *p_stEdit = static_cast<stMenuEditBoxObject *>(p_stArea->a_p_stObjects[0]);
  EXPECT_STREQ(p_stEdit->szEditText, "Race");
  EXPECT_STREQ(p_stEdit->szSavedText, "Race");
  // The two buffers get different texts, so the checks after the reset show that both were written
  // again.
  std::snprintf(p_stEdit->szEditText, sizeof p_stEdit->szEditText, "%s", "edited");
  std::snprintf(p_stEdit->szSavedText, sizeof p_stEdit->szSavedText, "%s", "kept");
  Menu_fn_vSetEditText(p_stEdit, 0, 0);
  EXPECT_STREQ(p_stEdit->szEditText, "Race");
  EXPECT_STREQ(p_stEdit->szSavedText, "Race");

  const char *szStory = "Once upon a lap";
  struct stCase {
    const char *szWhat;
    // Holds the pointer as it was when the case table was built; later changes to the objects do
    // not reach it.
    char *szText;
    int32_t lTextSource;
    const char *szExpected;
    int32_t lExpectedSource;
  };
  auto *p_stList = static_cast<stMenuListBoxObject *>(p_stArea->a_p_stObjects[1]);
  auto *p_stInst = static_cast<stMenuInstanceObject *>(p_stArea->a_p_stObjects[2]);
  auto *p_stTales = static_cast<stMenuInstanceScrollTextObject *>(p_stArea->a_p_stObjects[3]);
  // The counts are asserted first because the case table below indexes these arrays directly.
  ASSERT_EQ(p_stList->lNbLines, 3);
  ASSERT_EQ(p_stInst->lNbInstances, 2);
  ASSERT_EQ(p_stTales->lNbInstances, 2);
  const stCase a_stCases[] = {
      {"line 0", p_stList->a_p_stLine[0]->szText, p_stList->a_p_stLine[0]->lTextSource, "Label", 1},
      {"line 1", p_stList->a_p_stLine[1]->szText, p_stList->a_p_stLine[1]->lTextSource, szStory, 0},
      {"line 2", p_stList->a_p_stLine[2]->szText, p_stList->a_p_stLine[2]->lTextSource, "Race", 1},
      {"instance 0", p_stInst->a_p_stInstance[0]->szText, p_stInst->a_p_stInstance[0]->lTextSource, szStory, 0},
      {"instance 1", p_stInst->a_p_stInstance[1]->szText, p_stInst->a_p_stInstance[1]->lTextSource, "Label", 1},
      {"scroll 0", p_stTales->a_p_stInstance[0]->szText, p_stTales->a_p_stInstance[0]->lTextSource, "Zero", 1},
      {"scroll 1", p_stTales->a_p_stInstance[1]->szText, p_stTales->a_p_stInstance[1]->lTextSource, szStory, 0},
  };
  for (const stCase &st : a_stCases) {
    EXPECT_STREQ(st.szText, st.szExpected) << st.szWhat;
    EXPECT_EQ(st.lTextSource, st.lExpectedSource) << st.szWhat;
  }
  // Texts are shared, not copied: the table's string and the one cached text file.
  EXPECT_EQ(p_stList->a_p_stLine[0]->szText, p_stInst->a_p_stInstance[1]->szText);
  EXPECT_EQ(p_stList->a_p_stLine[0]->szText, Menu_fn_szMenuText(2));
  EXPECT_EQ(p_stList->a_p_stLine[1]->szText, p_stInst->a_p_stInstance[0]->szText);
  EXPECT_EQ(p_stList->a_p_stLine[1]->szText, p_stTales->a_p_stInstance[1]->szText);

  // Set again, each from its own description, after a change.
  p_stList->a_p_stLine[2]->szText = nullptr;
  p_stInst->a_p_stInstance[1]->szText = nullptr;
  p_stTales->a_p_stInstance[0]->szText = nullptr;
  Menu_fn_vSetListLineText(p_stList, 0, 1, 2);
  Menu_fn_vSetInstObjectText(p_stInst, 0, 2, 1);
  Menu_fn_vSetInstScrollText(p_stTales, 0, 3, 0);
  EXPECT_STREQ(p_stList->a_p_stLine[2]->szText, "Race");
  EXPECT_STREQ(p_stInst->a_p_stInstance[1]->szText, "Label");
  EXPECT_STREQ(p_stTales->a_p_stInstance[0]->szText, "Zero");

  // Lines and instances the object does not hold, and objects of another kind, are left alone.
  char *szBefore = p_stList->a_p_stLine[0]->szText;
  for (int32_t lIndex : {-1, 3, 100}) Menu_fn_vSetListLineText(p_stList, 0, 1, lIndex);
  for (int32_t lIndex : {-1, 2}) {
    Menu_fn_vSetInstObjectText(p_stInst, 0, 2, lIndex);
    Menu_fn_vSetInstScrollText(p_stTales, 0, 3, lIndex);
  }
  // The setters accept any menu object, so a wrong kind compiles and has to be turned away at run
  // time by the object's kind.
  Menu_fn_vSetInstObjectText(p_stTales, 0, 3, 0); // an INST.SCROLLTXT is not an INST.ST.OBJECT
  Menu_fn_vSetInstScrollText(p_stInst, 0, 2, 0);
  Menu_fn_vSetListLineText(p_stInst, 0, 2, 0);
  Menu_fn_vSetEditText(p_stList, 0, 1);
  EXPECT_EQ(p_stList->a_p_stLine[0]->szText, szBefore);
  EXPECT_STREQ(p_stInst->a_p_stInstance[0]->szText, szStory);
  EXPECT_EQ(p_stTales->a_p_stInstance[0]->szText, Menu_fn_szMenuText(0));
  // A null object is accepted and ignored by all four setters.
  Menu_fn_vSetInstObjectText(nullptr, 0, 2, 0);
  Menu_fn_vSetInstScrollText(nullptr, 0, 3, 0);
  Menu_fn_vSetListLineText(nullptr, 0, 1, 0);
  Menu_fn_vSetEditText(nullptr, 0, 0);
  fn_vEndRun();
}

} // namespace
