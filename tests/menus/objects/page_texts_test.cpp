// A page of texts and instances built, linked and drawn against a reference frame.
#include <cstdlib>
#include <cstring>

#include "menus/menu_2d.h"
#include "menus/menu_draw.h"
#include "menus/menu_kinds.h"
#include "menus/menu_scene.h"
#include "menus/menu_text.h"
#include "tests/menus/engine/engine_fixture.h"

namespace {

// Builds a menu page from script text and small image, font and text files written to the test
// folder, then checks the objects made from it and the pixels drawn. The index script below gives
// each file a key, and the area and page scripts use those keys, so "STATEIMAGES 20" means s0.img.
// fn_vBuild writes the files, loads the script and the text table, then selects and builds page 1.
// One test draws the page into a 16-bit frame and compares it with a stored PNG. The other passes
// its own area script and checks fields set while the page is built.
const char *const C_szTextsMain = R"(INDEX
AREAFILES 1
AREAFILE "A1.scp" 1
PAGEFILES 1
PAGEFILE "Page1.bsp" 1
IMAGES 9
IMAGE "back.img" 10
IMAGE "area.img" 11
IMAGE "s0.img" 20
IMAGE "s1.img" 21
IMAGE "s2.img" 22
IMAGE "s3.img" 23
IMAGE "s4.img" 24
IMAGE "s5.img" 25
IMAGE "list.img" 32
SOUNDS 0
FONTS 1
FONT "dots.mbf" 50
TEXTFILES 0
INDEXVALUE 0
)";

// Returns the two script blocks of one ACTION, 60 wide and 20 high, with its left edge at iX. With
// iX = 80 the RECT is 80 10 140 30 and the TEXTEXTENT is 84 14 140 28, so the text starts 4 pixels
// inside the box.
std::string fn_szAction(int iId, int iX, const char *szState) {
  const std::string szX0 = std::to_string(iX), szX1 = std::to_string(iX + 60);
  return "{\nOBJECT " + std::to_string(iId) + "\nKIND \"ACTION\" \"A" + std::to_string(iId) + "\"\nRECT " + szX0 +
         " 10 " + szX1 + " 30\nTEXTEXTENT " + std::to_string(iX + 4) + " 14 " + szX1 + " 28\nTEXTBOX " + szX0 + " 10 " +
         szX1 +
         " 30\nLAYER 5\n}\n{\nPROPERTIES\nFONTID 50\nTEXT \"<1>\"\nIMAGECOUNT 4\n"
         "STATEIMAGES 20 21 22 23\nSTATE \"" +
         szState + "\"\n}\n";
}

// The OBJECTS count is the four ACTIONs plus objects 5 to 9, so it changes with the blocks. The
// ACTIONs start 70 apart and are 60 wide, which leaves a gap of 10, and each one has a different
// STATE.
std::string fn_szTextsArea() {
  return std::string("AREA\nRECT 0 0 600 440\nID 1\nACTIVE 1\nOBJECTS 9\nAREAIMAGE 11\n") +
         fn_szAction(1, 10, "NOTSELECTED") + fn_szAction(2, 80, "SELECTED") + fn_szAction(3, 150, "NOTSELECTABLE") +
         fn_szAction(4, 220, "VALIDATED") + R"({
  OBJECT 5
  KIND "INST.ST.OBJECT" "Inst"
  RECT 10 50 70 70
  TEXTEXTENT 80 54 200 68
  TEXTBOX 80 50 200 70
  LAYER 5
}
{
  PROPERTIES
  ITEMFONT 50
  ITEMS 2
  ITEMCOUNT 2
}
{
  ITEM
  IMAGECOUNT 1
  STATEIMAGES 24
  TEXT "<2>"
}
{
  ITEM
  IMAGECOUNT 1
  STATEIMAGES 25
  TEXT "<3>"
}
{
  OBJECT 6
  KIND "INST.ST.VALUE" "Value"
  RECT 10 80 70 100
  TEXTEXTENT 80 84 200 98
  TEXTBOX 80 80 200 100
  LAYER 5
}
{
  PROPERTIES
  ITEMFONT 50
  TEXT "<1>"
  INSTPRECISION 1
  ITEMS 2
  ITEMCOUNT 2
}
{
  ITEM
  STATEIMAGES 22
  VALUE 3
}
{
  ITEM
  STATEIMAGES 23
  VALUE 7
}
{
  OBJECT 7
  KIND "EDITBOX" "Edit"
  RECT 10 110 210 130
  TEXTEXTENT 14 114 210 128
  TEXTBOX 10 110 210 130
  LAYER 5
}
{
  PROPERTIES
  EDITFONT 50
  EDITTEXT "<4>"
  EDITVALUE 20
  IMAGECOUNT 4
  STATEIMAGES 20 21 22 23
}
{
  OBJECT 8
  KIND "LISTBOX" "Images"
  RECT 10 140 210 200
  LAYER 5
}
{
  PROPERTIES
  LISTIMAGECOUNT 1
  LISTIMAGE 32
  VALUE389 1
  PAIR386 60 20
  PAIR390 5 5
  ITEMS 3
}
{
  ITEM
  LINEIMAGES 20 21 22 23 24 25
  LINESTATE "NOTSELECTED"
}
{
  ITEM
  LINEIMAGES 20 21 22 23 24 25
  LINESTATE "NOTSELECTED"
  LINEFLAG 1
}
{
  ITEM
  LINEIMAGES 20 21 22 23 24 25
  LINESTATE "NOTSELECTABLE"
}
{
  OBJECT 9
  KIND "SCROLLTXT" "Story"
  RECT 260 50 400 90
  LAYER 5
}
{
  PROPERTIES
  FONTID 50
  VERTICAL 1
  TEXT "<5>"
}
)";
}

// Places area 1 at 20 20. The area is 600 by 440 on a 640 by 480 background, so a border of 20
// pixels stays visible on each side.
const char *const C_szTextsPage = R"(PAGE
PAGEID 1
BACKGROUND 10
PLACEMENTS 1
{
  PLACE
  AREAID 1
  POSITION 20 20
  BGLAYER 1
}
)";

class MenuPageTexts : public MenuEngineTest {
protected:
  // Writes the files and builds page 1 from them. The area script is a parameter so that a test
  // can bring its own objects, while the index and page scripts stay the same. The file names
  // written here must match those in the index script. The function returns void because the
  // ASSERT macros require it.
  void fn_vBuild(const std::string &szArea = fn_szTextsArea()) {
    fn_vWriteMenus({{"Z9menu.bme", C_szTextsMain}, {"A1.scp", szArea}, {"Page1.bsp", C_szTextsPage}});
    ASSERT_TRUE(WRT_fn_bWriteMenuImage(m_szFolder + "back.img", fn_stImage(640, 480, 0x0842)));
    ASSERT_TRUE(WRT_fn_bWriteMenuImage(m_szFolder + "area.img", fn_stImage(600, 440, 0x1084)));
    // One fill colour per state image, so that the frame shows which image was chosen. Index 4
    // fills s4.img with 0x500A, and the index script gives that file key 24.
    const uint16_t a6_uwColours[6] = {0x5000, 0x0140, 0x000A, 0x2940, 0x500A, 0x014A};
    for (int i = 0; i < 6; ++i)
      ASSERT_TRUE(
          WRT_fn_bWriteMenuImage(m_szFolder + "s" + std::to_string(i) + ".img", fn_stImage(60, 20, a6_uwColours[i])));
    ASSERT_TRUE(WRT_fn_bWriteMenuImage(m_szFolder + "list.img", fn_stImage(200, 60, 0x2108)));
    ASSERT_TRUE(WRT_fn_bWriteBitmapFont(m_szFolder + "dots.mbf", WRT_fn_stSampleBitmapFont(1, 0x7FFF, 0)));
    // Entries count from 0, so "<3>" in a script stands for "Second" and "<4>" for "Name".
    ASSERT_TRUE(WRT_fn_bWriteMenuTextTable(
        m_szFolder, {{"Zero", "Go", "First", "Second", "Name", "A long story of laps and pit stops told line by line"},
                     true,
                     false}));
    ASSERT_TRUE(fn_bLoadScript());
    // The text table comes after the script and before the page is built, so the objects built
    // below can hold the real texts instead of marks like "<3>".
    ASSERT_TRUE(Menu_fn_bLoadTextTable());
    ASSERT_TRUE(Menu_fn_bSelectPage(1));
    ASSERT_TRUE(Menu_fn_bBuildPage(1));
  }
  // Takes a position counted from 0 in the page's first area, while the script's ids start at 1:
  // OBJECT 5 is position 4. A page must have been built.
  stMenuObject *fn_p_stObject(int32_t lObject) { return g_p_stMenuCurrentPage->a_p_stAreas[0]->a_p_stObjects[lObject]; }
  std::vector<uint16_t> m_a_uwFrame;
};

TEST_F(MenuPageTexts, ActionsInstancesAnEditCaretImageLinesAndAScrolledText) {
  fn_vBuild();
  // This cast and those below are unchecked and rely on the order of objects in the area script.
  // Moving a block there means changing the positions here.
  auto *p_stInst = static_cast<stMenuInstanceObject *>(fn_p_stObject(4));
  // Instances count from 0, so 1 is the second ITEM, whose text is "<3>".
  EXPECT_EQ(p_stInst->lCurrent, 1);
  ASSERT_NE(p_stInst->a_p_stInstance, nullptr);
  EXPECT_STREQ(p_stInst->a_p_stInstance[1]->szText, "Second");
  ASSERT_NE(p_stInst->stText.p_st2D, nullptr);
  EXPECT_EQ(p_stInst->stText.p_st2D->ucKind, C_ucMenu2DText);
  EXPECT_EQ(p_stInst->stText.p_st2D->wLayer, 9);
  auto *p_stValue = static_cast<stMenuInstanceValueObject *>(fn_p_stObject(5));
  ASSERT_NE(p_stValue->szText, nullptr);
  // The second ITEM has VALUE 7, and INSTPRECISION 1 gives it one decimal, hence "7.0".
  EXPECT_STREQ(p_stValue->szText, "7.0");
  ASSERT_NE(p_stValue->stText.p_st2D, nullptr);
  EXPECT_EQ(p_stValue->stText.p_st2D->ucKind, C_ucMenu2DText);
  // The edit text with its caret after the second character, shown (the blink's on phase).
  auto *p_stEdit = static_cast<stMenuEditBoxObject *>(fn_p_stObject(6));
  EXPECT_STREQ(p_stEdit->szEditText, "Name");
  Menu_fn_vSetCaretMode(p_stEdit->stEditText.p_st2D, C_ucMenuTextCaret);
  Menu_fn_vSetCaretPosition(p_stEdit->stEditText.p_st2D, 2);
  g_ucMenuBlink = 1;
  // The scrolling text moved up by 6 pixels.
  stMenuObject *p_stStory = fn_p_stObject(8);
  ASSERT_NE(p_stStory->stText.p_st2D, nullptr);
  Menu_fn_vMoveTextBox(static_cast<stMenuText *>(p_stStory->stText.p_st2D->p_vData), 0.0f, -6.0f);

  m_a_uwFrame.assign(640 * 480, 0);
  stMenu2DTransform stBase{};
  Menu_fn_vInitTransform(&stBase);
  // The second field is the length of a row in bytes: 640 pixels of 2 bytes each.
  stMenuSurface stSurface{m_a_uwFrame.data(), 640 * 2, 640, 480, &stBase};
  float a8_fClip[8];
  Menu_fn_vMakeRectangle(a8_fClip, 0.0f, 0.0f, 640.0f, 480.0f);
  // Linking comes first because preparing reads the page scene. Preparing comes before drawing
  // because the draw call is given only the layer lists, not the scene.
  Menu_fn_vLinkPageScene();
  Menu_fn_vPrepareScene(&stSurface, g_p_stMenuPageScene, g_a_p_stMenuLayers);
  Menu_fn_vDrawScene(&stSurface, g_a_p_stMenuLayers, a8_fClip, true);
  // The blink phase is a global, so it is put back before another test can see it.
  g_ucMenuBlink = 0;

  const std::string szReference = std::string(ZARN_SOURCE_DIR) + "/tests/menus/references/page_texts_states.png";
  const std::string szActual = m_szFolder + "page_texts_states.png";
  // The frame goes through a PNG file and is read back, so both sides of the comparison have had
  // the same conversion from 16-bit pixels to RGB bytes. The file also shows what was drawn when
  // the test fails.
  WRT_fn_bWritePng565(szActual, 640, 480, m_a_uwFrame.data());
  const char *szUpdate = std::getenv("ZARN_UPDATE_REFERENCES");
  // Only the exact value "1" rewrites the reference. This happens before the comparison, so such a
  // run compares the frame with itself.
  if (szUpdate && std::strcmp(szUpdate, "1") == 0) WRT_fn_bWritePng565(szReference, 640, 480, m_a_uwFrame.data());
  int32_t w = 0, h = 0, w2 = 0, h2 = 0;
  std::vector<uint8_t> a_ucWant, a_ucGot;
  ASSERT_TRUE(WRT_fn_bReadPngRgb(szReference, &w, &h, &a_ucWant)) << szReference;
  ASSERT_TRUE(WRT_fn_bReadPngRgb(szActual, &w2, &h2, &a_ucGot));
  // The sizes are compared as well as the bytes, since 640 by 480 and 480 by 640 give byte lists
  // of the same length.
  EXPECT_TRUE(w == w2 && h == h2 && a_ucWant == a_ucGot) << szActual << " differs from " << szReference;
  fn_vEndRun();
}

// A RADIO shows its text highlighted from the start only when chosen and flagged so; a
// SCROLLTXT scrolls by itself only with its flag; an EDITBOX has no keyboard neighbours.
TEST_F(MenuPageTexts, ConstructorsTakeTheHighlightTheAutoScrollAndNoEditNeighbours) {
  std::string szArea = "AREA\nRECT 0 0 600 440\nID 1\nACTIVE 1\nOBJECTS 6\n";
  // Both set, only OPTION set, only INVERTTEXT set: just the first may give a highlighted text.
  const struct { int iOption, iInvert; } a3_stRadios[3] = {{1, 1}, {1, 0}, {0, 1}};
  for (int i = 0; i < 3; ++i)
    szArea += "{\nOBJECT " + std::to_string(i + 1) + "\nKIND \"RADIO\" \"R\"\nRECT 10 " + std::to_string(10 + 30 * i) +
              " 70 " + std::to_string(30 + 30 * i) + "\nLAYER 5\n}\n{\nPROPERTIES\nFONTID 50\nTEXT \"<1>\"\nOPTION " +
              std::to_string(a3_stRadios[i].iOption) + "\nINVERTTEXT " + std::to_string(a3_stRadios[i].iInvert) +
              "\n}\n";
  // Objects 4 and 5 differ in VALUE320, which is 0 and then 1, so the only entry expected in the
  // auto-scroll list is object 5, at position 4.
  for (int i = 0; i < 2; ++i)
    szArea += "{\nOBJECT " + std::to_string(4 + i) + "\nKIND \"SCROLLTXT\" \"S\"\nRECT 100 " +
              std::to_string(10 + 50 * i) + " 240 " + std::to_string(50 + 50 * i) +
              "\nLAYER 5\n}\n{\nPROPERTIES\nFONTID 50\nTEXT \"<5>\"\nVALUE320 " + std::to_string(i) + "\n}\n";
  // The script names four neighbours on purpose: finding -1 in every place then shows that they
  // are dropped, not merely left unset.
  szArea += "{\nOBJECT 6\nKIND \"EDITBOX\" \"E\"\nRECT 10 110 210 130\nLAYER 5\nLEFT 1\nRIGHT 2\nUP 3\nDOWN 4\n}\n"
            "{\nPROPERTIES\nEDITFONT 50\nEDITTEXT \"<4>\"\n}\n";
  fn_vBuild(szArea);
  for (int i = 0; i < 3; ++i) {
    const stMenuObject *p_st = fn_p_stObject(i);
    ASSERT_NE(p_st->stText.p_st2D, nullptr) << i;
    EXPECT_EQ(static_cast<const stMenuText *>(p_st->stText.p_st2D->p_vData)->ucInverse, i == 0 ? 1 : 0) << i;
  }
  // Asserted before the list is read, so that entry 0 is known to be filled.
  ASSERT_EQ(g_lMenuNbAutoScroll, 1);
  EXPECT_EQ(g_a_p_stMenuAutoScroll[0], fn_p_stObject(4));
  for (int32_t l : fn_p_stObject(5)->a_lNeighbour) EXPECT_EQ(l, -1);
  fn_vEndRun();
}

} // namespace
