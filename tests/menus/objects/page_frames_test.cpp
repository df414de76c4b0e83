// Whole pages built from scripts, linked and drawn, compared with reference frames; and
// the scene linking's choices (list cells, inactive areas, toggle graphics).
#include <cstdlib>
#include <cstring>

#include "menus/menu_2d.h"
#include "menus/menu_draw.h"
#include "menus/menu_kinds.h"
#include "menus/menu_scene.h"
#include "tests/menus/engine/engine_fixture.h"

namespace {

// Builds a page of buttons, toggles, a slider and a list from scripts, then checks it as a picture
// and through its scene nodes. The fixture writes scripts, images, font and text table to the test
// folder, loads them and builds page 1; drawing links the scene and renders it into a 16-bit
// frame. One test compares that frame with a stored PNG, and the others read the records that
// linking filled in. A second, inactive area is there to prove that it stays out of the scene.
const char *const C_szFramesMain = R"(INDEX
AREAFILES 2
AREAFILE "A1.scp" 1
AREAFILE "A2.scp" 2
PAGEFILES 1
PAGEFILE "Page1.bsp" 1
IMAGES 12
IMAGE "back.img" 10
IMAGE "area.img" 11
IMAGE "s0.img" 20
IMAGE "s1.img" 21
IMAGE "s2.img" 22
IMAGE "s3.img" 23
IMAGE "s4.img" 24
IMAGE "s5.img" 25
IMAGE "track.img" 30
IMAGE "knob.img" 31
IMAGE "list.img" 32
IMAGE "other.img" 33
SOUNDS 0
FONTS 1
FONT "dots.mbf" 50
TEXTFILES 0
INDEXVALUE 0
)";

// A GO in each of its four states, a RADIO pair (the first chosen and pointed at), a CHECK,
// a SLIDER at three quarters, a LISTBOX of five text lines in two columns.
const char *const C_szFramesArea1 = R"(AREA
RECT 0 0 600 440
ID 1
ACTIVE 1
OBJECTS 9
AREAIMAGE 11
{
  OBJECT 1
  KIND "GO" "Go0"
  RECT 10 10 50 30
  LAYER 5
}
{
  PROPERTIES
  STATEIMAGES 20 21 22 23
  STATE "NOTSELECTED"
}
{
  OBJECT 2
  KIND "GO" "Go1"
  RECT 60 10 100 30
  LAYER 5
}
{
  PROPERTIES
  STATEIMAGES 20 21 22 23
  STATE "SELECTED"
}
{
  OBJECT 3
  KIND "GO" "Go2"
  RECT 110 10 150 30
  LAYER 5
}
{
  PROPERTIES
  STATEIMAGES 20 21 22 23
  STATE "NOTSELECTABLE"
}
{
  OBJECT 4
  KIND "GO" "Go3"
  RECT 160 10 200 30
  LAYER 5
}
{
  PROPERTIES
  STATEIMAGES 20 21 22 23
  STATE "VALIDATED"
}
{
  OBJECT 5
  KIND "RADIO" "R1"
  RECT 10 50 50 70
  LAYER 5
}
{
  PROPERTIES
  STATEIMAGES 20 21 22 23 24 25
  STATE "SELECTED"
  OPTION 1
  GROUPSIZE 2
  GROUP 6
}
{
  OBJECT 6
  KIND "RADIO" "R2"
  RECT 60 50 100 70
  LAYER 5
}
{
  PROPERTIES
  STATEIMAGES 20 21 22 23 24 25
  STATE "NOTSELECTABLE"
  GROUPSIZE 2
  GROUP 5
}
{
  OBJECT 7
  KIND "CHECK" "C1"
  RECT 110 50 150 70
  LAYER 5
}
{
  PROPERTIES
  STATEIMAGES 20 21 22 23 24 25
  STATE "NOTSELECTED"
  OPTION 1
}
{
  OBJECT 8
  KIND "SLIDER" "S1"
  RECT 10 90 210 110
  LAYER 5
}
{
  PROPERTIES
  IMAGECOUNT 1
  STATEIMAGES 30
  SLIDERIMAGES 31 31 31 31
  PAIR288 0 0
  PAIR289 200 0
  PAIR290 150 0
}
{
  OBJECT 9
  KIND "LISTBOX" "L1"
  TEXTEXTENT 10 130 70 142
  TEXTBOX 10 130 70 142
  LAYER 5
  RECT 10 130 210 230
}
{
  PROPERTIES
  LISTIMAGECOUNT 1
  LISTIMAGE 32
  LISTFONT 50
  VALUE389 1
  PAIR386 80 14
  PAIR390 10 4
  ITEMS 5
}
{
  ITEM
  TEXT "<1>"
}
{
  ITEM
  TEXT "<2>"
  LINEFLAG 1
}
{
  ITEM
  TEXT "<3>"
}
{
  ITEM
  TEXT "<4>"
}
{
  ITEM
  TEXT "<5>"
}
)";

// ACTIVE 0 keeps this area out of the scene. Its image is plain red, so a single pixel is enough
// to show whether it was drawn.
const char *const C_szFramesArea2 = R"(AREA
RECT 0 0 100 50
ID 2
ACTIVE 0
OBJECTS 1
AREAIMAGE 33
{
  OBJECT 200
  KIND "ST.OBJECT" "Hidden"
  RECT 0 0 20 10
  LAYER 6
}
{
  PROPERTIES
  IMAGECOUNT 1
  STATEIMAGES 33
}
)";

// Area 2 would cover (500, 400) to (600, 450), which holds the pixel that the inactive-area test
// reads.
const char *const C_szFramesPage1 = R"(PAGE
PAGEID 1
BACKGROUND 10
PLACEMENTS 2
{
  PLACE
  AREAID 1
  POSITION 20 20
  BGLAYER 1
}
{
  PLACE
  AREAID 2
  POSITION 500 400
  BGLAYER 2
}
)";

// The tests start with fn_vBuild; fn_vDraw also links the scene, which places the list lines and
// the knob rectangle that some of them read.
class MenuPageFrames : public MenuEngineTest {
protected:
  void fn_vWriteFramesMenus() {
    fn_vWriteMenus({{"Z9menu.bme", C_szFramesMain},
                    {"A1.scp", C_szFramesArea1},
                    {"A2.scp", C_szFramesArea2},
                    {"Page1.bsp", C_szFramesPage1}});
    ASSERT_TRUE(WRT_fn_bWriteMenuImage(m_szFolder + "back.img", fn_stImage(640, 480, 0x0842)));
    ASSERT_TRUE(WRT_fn_bWriteMenuImage(m_szFolder + "area.img", fn_stImage(600, 440, 0x1084)));
    // The images take 15-bit colours, so red is 0x7C00 here, while the drawn frame has 16-bit
    // pixels with red at 0xF800. Six different colours make a wrong state graphic visible in the
    // picture.
    const uint16_t a6_uwColours[6] = {0x7C00, 0x03E0, 0x001F, 0x7FE0, 0x7C1F, 0x03FF};
    // The files s0 to s5 have the keys 20 to 25 in the index script, and 40 x 20 is the size of
    // the buttons' rectangles.
    for (int i = 0; i < 6; ++i)
      ASSERT_TRUE(
          WRT_fn_bWriteMenuImage(m_szFolder + "s" + std::to_string(i) + ".img", fn_stImage(40, 20, a6_uwColours[i])));
    ASSERT_TRUE(WRT_fn_bWriteMenuImage(m_szFolder + "track.img", fn_stImage(200, 6, 0x4210)));
    // The odd width of 11 matters: half of it is 5.5, and the knob tests expect that to be cut to
    // 5.
    ASSERT_TRUE(WRT_fn_bWriteMenuImage(m_szFolder + "knob.img", fn_stImage(11, 20, 0x7FFF)));
    ASSERT_TRUE(WRT_fn_bWriteMenuImage(m_szFolder + "list.img", fn_stImage(200, 100, 0x2108)));
    ASSERT_TRUE(WRT_fn_bWriteMenuImage(m_szFolder + "other.img", fn_stImage(100, 50, 0x7C00)));
    ASSERT_TRUE(WRT_fn_bWriteBitmapFont(m_szFolder + "dots.mbf", WRT_fn_stSampleBitmapFont(1, 0x7FFF, 0)));
    ASSERT_TRUE(
        WRT_fn_bWriteMenuTextTable(m_szFolder, {{"Zero", "Oval", "Ring", "Hill", "Dune", "Port"}, true, false}));
  }
  // The files must exist before the script is loaded, and the page is selected before it is built.
  void fn_vBuild() {
    fn_vWriteFramesMenus();
    ASSERT_TRUE(fn_bLoadScript());
    ASSERT_TRUE(Menu_fn_bLoadTextTable());
    ASSERT_TRUE(Menu_fn_bSelectPage(1));
    ASSERT_TRUE(Menu_fn_bBuildPage(1));
  }
  // The frame is cleared first, so nothing of an earlier draw remains. The scene is linked,
  // prepared into the layers and then drawn, in that order, with the clip set to the whole 640 x
  // 480 surface.
  void fn_vDraw() {
    m_a_uwFrame.assign(640 * 480, 0);
    stMenu2DTransform stBase{};
    Menu_fn_vInitTransform(&stBase);
    stMenuSurface stSurface{m_a_uwFrame.data(), 640 * 2, 640, 480, &stBase};
    float a8_fClip[8];
    Menu_fn_vMakeRectangle(a8_fClip, 0.0f, 0.0f, 640.0f, 480.0f);
    Menu_fn_vLinkPageScene();
    Menu_fn_vPrepareScene(&stSurface, g_p_stMenuPageScene, g_a_p_stMenuLayers);
    Menu_fn_vDrawScene(&stSurface, g_a_p_stMenuLayers, a8_fClip, true);
  }
  ::testing::AssertionResult fn_xMatches(const char *szName) {
    const std::string szReference = std::string(ZARN_SOURCE_DIR) + "/tests/menus/references/" + szName;
    const std::string szActual = m_szFolder + szName;
    // The drawn frame is saved before the comparison, so a failing test leaves a picture to look
    // at beside the reference.
    WRT_fn_bWritePng565(szActual, 640, 480, m_a_uwFrame.data());
    const char *szUpdate = std::getenv("ZARN_UPDATE_REFERENCES");
    // With the variable set to "1" the reference is replaced before it is read, so the comparison
    // then proves nothing about the drawing.
    if (szUpdate && std::strcmp(szUpdate, "1") == 0) WRT_fn_bWritePng565(szReference, 640, 480, m_a_uwFrame.data());
    int32_t w = 0, h = 0, w2 = 0, h2 = 0;
    std::vector<uint8_t> a_ucWant, a_ucGot;
    if (!WRT_fn_bReadPngRgb(szReference, &w, &h, &a_ucWant)) return ::testing::AssertionFailure() << szReference;
    WRT_fn_bReadPngRgb(szActual, &w2, &h2, &a_ucGot);
    // The match is exact: the same size and the same RGB bytes, with no tolerance.
    if (w != w2 || h != h2 || a_ucWant != a_ucGot)
      return ::testing::AssertionFailure() << szActual << " differs from " << szReference;
    return ::testing::AssertionSuccess();
  }
  // Both arguments are positions in the arrays, not script numbers: OBJECT 9 of the first area is
  // (0, 8). Neither is checked against a count.
  stMenuObject *fn_p_stObject(int32_t lArea, int32_t lObject) {
    return g_p_stMenuCurrentPage->a_p_stAreas[lArea]->a_p_stObjects[lObject];
  }
  std::vector<uint16_t> m_a_uwFrame;
};

TEST_F(MenuPageFrames, APageOfButtonsTogglesASliderAndAList) {
  fn_vBuild();
  fn_vDraw();
  EXPECT_TRUE(fn_xMatches("page_buttons_list.png"));
  fn_vEndRun();
}

TEST_F(MenuPageFrames, ListLinesSitInTheirCells) {
  fn_vBuild();
  fn_vDraw();
  auto *p_stList = static_cast<stMenuListBoxObject *>(fn_p_stObject(0, 8));
  // The cast above is unchecked, so the kind is confirmed before the list's own fields are used.
  ASSERT_EQ(p_stList->eKind, eMenuKindListBox);
  ASSERT_EQ(p_stList->lNbColumns, 2);
  ASSERT_EQ(p_stList->lNbShown, 5);
  // Column, then row: lines fill a row from left to right before the next one starts, so the fifth
  // stands alone in row 2.
  const float a5x2_fCells[5][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}};
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(p_stList->a_p_stLine[i]->a_fQuad[0], a5x2_fCells[i][0] * 90.0f) << i;
    EXPECT_EQ(p_stList->a_p_stLine[i]->a_fQuad[1], a5x2_fCells[i][1] * 18.0f) << i;
  }
  // The second item carries LINEFLAG 1, which makes index 1 the current line.
  EXPECT_EQ(p_stList->lCurrent, 1);
  ASSERT_NE(p_stList->a_p_stLine[0]->stText.p_st2D, nullptr);
  EXPECT_EQ(p_stList->a_p_stLine[0]->stText.p_st2D->ucKind, C_ucMenu2DText);
  EXPECT_EQ(p_stList->a_p_stLine[0]->stText.lKey, 50);
  fn_vEndRun();
}

TEST_F(MenuPageFrames, AnInactiveAreaIsNeitherDrawnNorPickedAndTogglesShowTheirState) {
  fn_vBuild();
  fn_vDraw();
  // The inactive area's red image at (500, 400) is absent.
  EXPECT_NE(m_a_uwFrame[static_cast<size_t>(420 * 640 + 520)], 0xF800);
  // The pixel alone could be hidden by something drawn over it, so the scene's children are
  // searched for the area's background as well.
  for (stMenu2DObject *p_st = g_p_stMenuPageScene->p_stFirstChild; p_st != nullptr; p_st = p_st->p_stNextSibling)
    EXPECT_NE(p_st, g_p_stMenuCurrentPage->a_p_stAreas[1]->stBackground.p_st2D);
  // A chosen RADIO under the pointer shows graphic 2; one not chosen and not selectable, 5.
  auto *p_stR1 = static_cast<stMenuRadioObject *>(fn_p_stObject(0, 4));
  auto *p_stR2 = static_cast<stMenuRadioObject *>(fn_p_stObject(0, 5));
  // R1 is SELECTED with OPTION 1, R2 is NOTSELECTABLE without it, so the choice depends on the
  // state and the option together.
  EXPECT_EQ(Menu_fn_p_stRadioSceneNode(0, 4), p_stR1->a6_stStateGraphic[2].p_st2D);
  EXPECT_EQ(Menu_fn_p_stRadioSceneNode(0, 5), p_stR2->a6_stStateGraphic[5].p_st2D);
  // The knob's hit rectangle: 11 pixels wide gives a half width of 5.
  auto *p_stSlider = static_cast<stMenuSliderObject *>(fn_p_stObject(0, 7));
  // Elements 0 and 2 are the x of the left and right corners. Five pixels on either side of the
  // centre give 10, one less than the image's width.
  EXPECT_EQ(p_stSlider->a8_fKnobQuad[2] - p_stSlider->a8_fKnobQuad[0], 10.0f);
  fn_vEndRun();
}

// The knob's grab rectangle lies across the track: a horizontal slider's is moved down by
// half its height (200 x 20: 10), a vertical one's right by half its width (100).
TEST_F(MenuPageFrames, ASlidersKnobIsGrabbedAcrossItsTrack) {
  fn_vBuild();
  auto *p_stSlider = static_cast<stMenuSliderObject *>(fn_p_stObject(0, 7));
  ASSERT_EQ(p_stSlider->eKind, eMenuKindSlider);
  const auto *p_stKnob = static_cast<const stMenuImage *>(p_stSlider->a4_stKnob[0].p_st2D->p_vData);
  // Cut to whole pixels as the expected rectangle needs: 5 for the width of 11, and 10 for the
  // height of 20.
  const float fHalfW = static_cast<float>(static_cast<int32_t>(0.5f * p_stKnob->fWidth));
  const float fHalfH = static_cast<float>(static_cast<int32_t>(0.5f * p_stKnob->fHeight));
  // Sets the knob's centre by hand, so the expected corners do not depend on the script's slider
  // values.
  p_stSlider->fKnobX = 40.0f;
  p_stSlider->fKnobY = 30.0f;
  for (const uint8_t bVertical : {0, 1}) {
    SCOPED_TRACE(bVertical);
    // Just the direction changes; the slider keeps its 200 x 20 rectangle, which is why the
    // vertical shift is 100.
    p_stSlider->bVertical = bVertical;
    // Called for its effect on a8_fKnobQuad, which it works out again from the knob position; the
    // returned node is not needed.
    Menu_fn_p_stSliderSceneNode(0, 7);
    const float fAcrossX = bVertical ? 100.0f : 0.0f, fAcrossY = bVertical ? 0.0f : 10.0f;
    // Four corners, clockwise from the top left. Horizontal: x from 35 to 45 and y from 30 to 50.
    // Vertical: x from 135 to 145 and y from 20 to 40.
    const float a8_fWant[8] = {40 - fHalfW + fAcrossX, 30 - fHalfH + fAcrossY, 40 + fHalfW + fAcrossX,
                               30 - fHalfH + fAcrossY, 40 + fHalfW + fAcrossX, 30 + fHalfH + fAcrossY,
                               40 - fHalfW + fAcrossX, 30 + fHalfH + fAcrossY};
    // Compared as vectors, so a failure prints the eight numbers of both sides together.
    EXPECT_EQ(std::vector<float>(p_stSlider->a8_fKnobQuad, p_stSlider->a8_fKnobQuad + 8),
              std::vector<float>(a8_fWant, a8_fWant + 8));
  }
  fn_vEndRun();
}

} // namespace
