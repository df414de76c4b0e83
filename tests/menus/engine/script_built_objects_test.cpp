// Objects built from a page script, on an area placed away from the page's origin: the
// lines of a LISTBOX carry the keys their script gives, the instances of a picture object
// their names, an EDITBOX needs no text of its own, and the knob of a SLIDER is hit where
// it is drawn.
#include "core/erm.h"
#include "menus/menu_kinds.h"
#include "menus/menu_module.h"
#include "menus/menu_ops.h"
#include "menus/menu_pointer.h"
#include "menus/menu_services.h"
#include "tests/menus/engine/engine_fixture.h"

namespace {

inline const char *const C_szObjectsMain = R"(INDEX
AREAFILES 1
AREAFILE "A1.scp" 1
PAGEFILES 1
PAGEFILE "Page1.bsp" 1
IMAGES 5
IMAGE "back.img" 10
IMAGE "one.img" 11
IMAGE "track.img" 13
IMAGE "knob.img" 14
IMAGE "vtrack.img" 15
SOUNDS 0
FONTS 0
TEXTFILES 0
INDEXVALUE 0
)";

// The area sits at (100, 50) on the page; each slider's track runs from 0 to 200 over the
// slider's own length, its knob halfway.
inline const char *const C_szObjectsArea = R"(AREA
RECT 0 0 400 300
ID 1
ACTIVE 1
OBJECTS 5
{
  OBJECT 100
  KIND "LISTBOX" "Teams"
  RECT 10 10 200 110
  LAYER 5
}
{
  PROPERTIES
  TEXT "<-1>"
  VALUE389 0
  PAIR386 190 20
  PAIR390 0 0
  ITEMS 3
}
{
  ITEM
  LINEIMAGECOUNT 0
  TEXT "<1>"
  STRING "101"
}
{
  ITEM
  LINEIMAGECOUNT 0
  TEXT "<2>"
  STRING "T7"
}
{
  ITEM
  LINEIMAGECOUNT 0
  TEXT "<0>"
}
{
  OBJECT 101
  KIND "EDITBOX" "Name"
  RECT 10 120 200 150
  LAYER 5
}
{
  PROPERTIES
  EDITTEXT "<1>"
  EDITVALUE 34
  IMAGECOUNT 4
  STATEIMAGES 11 11 11 11
}
{
  OBJECT 102
  KIND "SLIDER" "Volume"
  RECT 20 200 220 220
  LAYER 5
}
{
  PROPERTIES
  IMAGECOUNT 1
  STATEIMAGES 13
  SLIDERIMAGES 14 14 14 14
  STATE "NOTSELECTED"
  PAIR288 0 0
  PAIR289 200 0
  PAIR290 100 0
  VERTICAL 0
}
{
  OBJECT 103
  KIND "SLIDER" "Height"
  RECT 300 20 320 220
  LAYER 5
}
{
  PROPERTIES
  IMAGECOUNT 1
  STATEIMAGES 15
  SLIDERIMAGES 14 14 14 14
  STATE "NOTSELECTED"
  PAIR288 0 0
  PAIR289 0 200
  PAIR290 0 100
  VERTICAL 1
}
{
  OBJECT 104
  KIND "INST.ST.OBJECT" "Car"
  RECT 10 160 60 190
  LAYER 5
}
{
  PROPERTIES
  ITEMS 2
  ITEMCOUNT 2
}
{
  ITEM
  IMAGECOUNT 1
  STATEIMAGES 11
  TEXT "<1>"
  STRING "100"
}
{
  ITEM
  IMAGECOUNT 1
  STATEIMAGES 11
  TEXT "<2>"
}
)";

inline const char *const C_szObjectsPage = R"(PAGE
PAGEID 1
BACKGROUND 10
PLACEMENTS 1
{
  PLACE
  AREAID 1
  POSITION 100 50
  BGLAYER 1
}
)";

// The knob's image is stored in 5-5-5 and drawn in 5-6-5.
constexpr uint16_t C_uwKnobColour = 0x7C00, C_uwKnobDrawn = 0xF800;

class ScriptBuiltObjects : public MenuEngineTest {
protected:
  void SetUp() override {
    MenuEngineTest::SetUp();
    fn_vWriteMenus({{"Z9menu.bme", C_szObjectsMain}, {"A1.scp", C_szObjectsArea}, {"Page1.bsp", C_szObjectsPage}});
    ASSERT_TRUE(WRT_fn_bWriteMenuImage(m_szFolder + "track.img", fn_stImage(200, 20, 0x001F)));
    ASSERT_TRUE(WRT_fn_bWriteMenuImage(m_szFolder + "knob.img", fn_stImage(11, 11, C_uwKnobColour)));
    ASSERT_TRUE(WRT_fn_bWriteMenuImage(m_szFolder + "vtrack.img", fn_stImage(20, 200, 0x001F)));
  }
  void TearDown() override {
    g_bMenuCapture = false;
    g_p_stMenuCaptureObject = nullptr;
    MenuEngineTest::TearDown();
  }
  static uint16_t fn_uwLastWarning() {
    const uint16_t uw = Erm_fn_uwGetLastError(g_ucMenuScriptModuleId, ERM_C_ulOwnerGame);
    return uw != 0 ? uw : Erm_fn_uwGetLastError(g_ucMenuEngineModuleId, ERM_C_ulOwnerGame);
  }
};

TEST_F(ScriptBuiltObjects, ListLinesCarryTheStringTheirScriptGivesAsTheirKey) {
  ASSERT_TRUE(fn_bStart());
  const auto *p_stList = static_cast<const stMenuListBoxObject *>(Menu_fn_p_stFindObjectInPage(100));
  ASSERT_NE(p_stList, nullptr);
  ASSERT_EQ(p_stList->eKind, eMenuKindListBox);
  ASSERT_EQ(p_stList->lNbLines, 3);
  const char *const a3_szKeys[3] = {"101", "T7", ""};
  const char *const a3_szTexts[3] = {"Race", "Label", "Zero"};
  for (int32_t i = 0; i < 3; ++i) {
    ASSERT_NE(p_stList->a_p_stLine[i], nullptr);
    EXPECT_STREQ(p_stList->a_p_stLine[i]->szKey, a3_szKeys[i]) << "line " << i;
    ASSERT_NE(p_stList->a_p_stLine[i]->szText, nullptr);
    EXPECT_STREQ(p_stList->a_p_stLine[i]->szText, a3_szTexts[i]) << "line " << i << " shows its text, not its key";
  }
  fn_vEndRun();
}

TEST_F(ScriptBuiltObjects, PictureInstancesCarryTheStringTheirScriptGivesAsTheirName) {
  ASSERT_TRUE(fn_bStart());
  const auto *p_stCar = static_cast<const stMenuInstanceObject *>(Menu_fn_p_stFindObjectInPage(104));
  ASSERT_NE(p_stCar, nullptr);
  ASSERT_EQ(p_stCar->eKind, eMenuKindInstStObject);
  ASSERT_EQ(p_stCar->lNbInstances, 2);
  const char *const a2_szNames[2] = {"100", ""};
  const char *const a2_szTexts[2] = {"Race", "Label"};
  for (int32_t i = 0; i < 2; ++i) {
    ASSERT_NE(p_stCar->a_p_stInstance[i], nullptr);
    EXPECT_STREQ(p_stCar->a_p_stInstance[i]->szName, a2_szNames[i]) << "instance " << i;
    ASSERT_NE(p_stCar->a_p_stInstance[i]->szText, nullptr);
    EXPECT_STREQ(p_stCar->a_p_stInstance[i]->szText, a2_szTexts[i]) << "instance " << i << " shows its text";
  }
  fn_vEndRun();
}

TEST_F(ScriptBuiltObjects, AnEditBoxWithoutATextOfItsOwnBuildsWithoutAWarning) {
  ASSERT_TRUE(fn_bStart());
  EXPECT_EQ(fn_uwLastWarning(), 0);
  const auto *p_stEdit = static_cast<const stMenuEditBoxObject *>(Menu_fn_p_stFindObjectInPage(101));
  ASSERT_NE(p_stEdit, nullptr);
  ASSERT_EQ(p_stEdit->eKind, eMenuKindEditBox);
  EXPECT_STREQ(p_stEdit->szEditText, "Race");
  EXPECT_TRUE(p_stEdit->szText == nullptr || p_stEdit->szText[0] == 0);
  Menu_fn_vDisplayFrame();
  EXPECT_EQ(fn_uwLastWarning(), 0);
  fn_vEndRun();
}

// Each knob is drawn at the area's place (100, 50) plus the slider's (its rectangle in the
// area) plus the knob's (on the track's axis, centred across it): a press there grabs the
// knob and a move drags it; a press on the track away from the knob does not grab it.
TEST_F(ScriptBuiltObjects, APressOnTheDrawnKnobOfASliderAwayFromTheOriginGrabsIt) {
  struct stCase {
    int32_t lId;
    uint16_t uwKnobX, uwKnobY; // the knob's centre on the page
    int32_t lDx, lDy;          // a step along the track
  };
  const stCase a_st[] = {{102, 100 + 20 + 100, 50 + 200 + 10, 50, 0}, {103, 100 + 300 + 10, 50 + 20 + 100, 0, 50}};
  ASSERT_TRUE(fn_bStart());
  for (const stCase &c : a_st) {
    SCOPED_TRACE("slider " + std::to_string(c.lId));
    auto *p_stSlider = static_cast<stMenuSliderObject *>(Menu_fn_p_stFindObjectInPage(c.lId));
    ASSERT_NE(p_stSlider, nullptr);
    ASSERT_EQ(p_stSlider->eKind, eMenuKindSlider);
    const auto uwAwayX = static_cast<uint16_t>(c.uwKnobX + c.lDx + c.lDx / 5);
    const auto uwAwayY = static_cast<uint16_t>(c.uwKnobY + c.lDy + c.lDy / 5);
    const auto uwToX = static_cast<uint16_t>(c.uwKnobX + c.lDx), uwToY = static_cast<uint16_t>(c.uwKnobY + c.lDy);
    Menu_fn_vDisplayFrame();
    ASSERT_EQ(g_p_uwMenuFrameBuffer[c.uwKnobY * 640 + c.uwKnobX], C_uwKnobDrawn) << "the knob is drawn there";

    Menu_fn_vMouseMove(uwAwayX, uwAwayY);
    Menu_fn_vMouseButtonDown(uwAwayX, uwAwayY);
    EXPECT_EQ(p_stSlider->lFlags, 0) << "the track away from the knob";
    Menu_fn_vMouseButtonUp(uwAwayX, uwAwayY);

    Menu_fn_vDisplayFrame();
    Menu_fn_vMouseMove(c.uwKnobX, c.uwKnobY);
    EXPECT_EQ(p_stSlider->ucState, C_ucMenuButtonSelected) << "the pointer is on the knob";
    Menu_fn_vMouseButtonDown(c.uwKnobX, c.uwKnobY);
    EXPECT_EQ(p_stSlider->lFlags, 1) << "the knob is grabbed";
    EXPECT_TRUE(g_bMenuCapture);
    Menu_fn_vMouseMove(uwToX, uwToY);
    EXPECT_FLOAT_EQ(c.lDx != 0 ? p_stSlider->fKnobX : p_stSlider->fKnobY, 150.0f);
    Menu_fn_vMouseButtonUp(uwToX, uwToY);
    EXPECT_EQ(p_stSlider->lFlags, 0);
    Menu_fn_vDisplayFrame();
    EXPECT_EQ(g_p_uwMenuFrameBuffer[uwToY * 640 + uwToX], C_uwKnobDrawn) << "the knob follows";
    EXPECT_NE(g_p_uwMenuFrameBuffer[c.uwKnobY * 640 + c.uwKnobX], C_uwKnobDrawn) << "and left its old place";
  }
  fn_vEndRun();
}

} // namespace
