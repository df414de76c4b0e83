// The GRAPH record: its binding, the grid and zone lines, their clipping, and a frame.
#include <cstdlib>
#include <cstring>

#include "menus/menu_2d.h"
#include "menus/menu_draw.h"
#include "menus/menu_graph.h"
#include "menus/menu_scene.h"
#include "tests/menus/engine/engine_fixture.h"

namespace {

// Builds a one-page menu from script text and checks the GRAPH objects made from it, then tests
// the clipping helpers on a zone built by hand. The scripts and images are written to the test
// folder, loaded and built into a page, and the page scene is drawn into a 16-bit frame kept by
// the fixture. Both GRAPHs of the area share the record g_p_stMenuGraph, so what a test sees
// depends on which slot was bound last. The frame test compares its pixels with a stored PNG.
const char *const C_szGraphMain = R"(INDEX
AREAFILES 1
AREAFILE "A1.scp" 1
PAGEFILES 1
PAGEFILE "Page1.bsp" 1
IMAGES 2
IMAGE "back.img" 10
IMAGE "chart.img" 11
SOUNDS 0
FONTS 0
TEXTFILES 0
INDEXVALUE 0
)";

// Two GRAPHs: a 5 x 4 grid with a rising curve, and a single-line grid.
const char *const C_szGraphArea = R"(AREA
RECT 0 0 640 480
ID 1
ACTIVE 1
OBJECTS 2
AREAIMAGE 10
{
  OBJECT 1
  KIND "GRAPH" "Chart"
  RECT 100 100 300 200
  LAYER 5
}
{
  PROPERTIES
  IMAGECOUNT 1
  STATEIMAGES 11
  VALUE468 5
  VALUE469 4
  VALUE470 65535
  ITEMS 1
  ITEMCOUNT 1
}
{
  ITEM
  POINTCOUNT 4
  POINTS "0" "0" "1" "30" "2" "90" "3" "150"
  VALUE480 2016
  VALUE481 0
  VALUE482 3
  VALUE483 0
  VALUE484 100
  VALUE485 0
  VALUE486 100
}
{
  OBJECT 2
  KIND "GRAPH" "Tiny"
  RECT 400 100 440 140
  LAYER 5
}
{
  PROPERTIES
  VALUE468 1
  VALUE469 1
  VALUE470 63488
}
)";

const char *const C_szGraphPage = R"(PAGE
PAGEID 1
BACKGROUND 10
PLACEMENTS 1
{
  PLACE
  AREAID 1
  POSITION 0 0
  BGLAYER 1
}
)";

// Page tests call fn_vBuild first and then, where they need pixels, fn_vDraw, which works on the
// page that fn_vBuild left current.
class MenuGraph : public MenuEngineTest {
protected:
  // The order matters: the scripts and images must be on disk before the script is loaded, and
  // page 1 is selected before it is built. ASSERT_TRUE leaves just this helper when it fails; the
  // calling test goes on.
  void fn_vBuild() {
    fn_vWriteMenus({{"Z9menu.bme", C_szGraphMain}, {"A1.scp", C_szGraphArea}, {"Page1.bsp", C_szGraphPage}});
    ASSERT_TRUE(WRT_fn_bWriteMenuImage(m_szFolder + "back.img", fn_stImage(640, 480, 0x0000)));
    // 200 x 100 is the size of the first GRAPH's rectangle, 100 100 to 300 200.
    ASSERT_TRUE(WRT_fn_bWriteMenuImage(m_szFolder + "chart.img", fn_stImage(200, 100, 0x0842)));
    ASSERT_TRUE(fn_bLoadScript());
    ASSERT_TRUE(Menu_fn_bLoadTextTable());
    ASSERT_TRUE(Menu_fn_bSelectPage(1));
    // The shared record is made before the page is built, and the first test expects both object
    // slots to point to it afterwards.
    Menu_fn_p_stCreateGraphObject();
    ASSERT_TRUE(Menu_fn_bBuildPage(1));
  }
  // Linking comes first, then preparing, which gets both the page scene and the layers, then
  // drawing, which gets the layers alone. The surface points straight into m_a_uwFrame with a
  // pitch of 640 * 2 bytes, so the vector must not be resized while it is in use.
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
  // The lines of a graph hang from one another as first children, not as siblings, so the count
  // goes down the chain and stops at the first node that is not a line.
  static int32_t fn_lLines(const stMenu2DObject *p_st) {
    int32_t l = 0;
    for (; p_st != nullptr && p_st->ucKind == C_ucMenu2DLine; p_st = p_st->p_stFirstChild) ++l;
    return l;
  }
  std::vector<uint16_t> m_a_uwFrame;
};

TEST_F(MenuGraph, TwoGraphsShareOneRecordAndEmptyZonesGiveTheGridOnly) {
  fn_vBuild();
  stMenuArea *p_stArea = g_p_stMenuCurrentPage->a_p_stAreas[0];
  ASSERT_NE(g_p_stMenuGraph, nullptr);
  EXPECT_EQ(p_stArea->a_p_stObjects[0], g_p_stMenuGraph);
  EXPECT_EQ(p_stArea->a_p_stObjects[1], g_p_stMenuGraph);
  EXPECT_EQ(g_p_stMenuGraph->eKind, eMenuKindGraph);
  // The last binding holds: the 1 x 1 grid draws its two lines without dividing by zero.
  EXPECT_EQ(g_p_stMenuGraph->lNbColumns, 1);
  // Slot 1 is the 1 x 1 grid without items: one column line and one row line make 2.
  EXPECT_EQ(fn_lLines(Menu_fn_p_stGraphSceneNode(0, 1)), 2);
  fn_vDraw();
  fn_vEndRun();
}

TEST_F(MenuGraph, GridAndCurveFrame) {
  fn_vBuild();
  // Only the first GRAPH on the page: the second slot forgets the record.
  stMenuArea *p_stArea = g_p_stMenuCurrentPage->a_p_stAreas[0];
  // Both slots share one record, so the second would bind it to the 1 x 1 grid again when the page
  // is linked.
  p_stArea->a_p_stObjects[1] = nullptr;
  // The build left the record with the second GRAPH's values, so the zones and then the lines are
  // made again for slot 0.
  Menu_fn_vFillGraphZones(0, 0);
  ASSERT_TRUE(Menu_fn_bCreateGraphObject(0, 0));
  EXPECT_EQ(g_p_stMenuGraph->a_p_stZone[0]->lNbPoints, 4);
  // Five column lines, four row lines and the three segments that join four points: 12.
  EXPECT_EQ(g_p_stMenuGraph->lNbLines, 5 + 4 + 3);
  fn_vDraw();
  // Grid of 5 columns and 4 rows, and the curve's segments (clipped at the window's top).
  const std::string szReference = std::string(ZARN_SOURCE_DIR) + "/tests/menus/references/graph_grid_curve.png";
  const std::string szActual = m_szFolder + "graph_grid_curve.png";
  WRT_fn_bWritePng565(szActual, 640, 480, m_a_uwFrame.data());
  const char *szUpdate = std::getenv("ZARN_UPDATE_REFERENCES");
  // The reference is rewritten just for the exact value "1", and before it is read below, so an
  // updating run compares the new picture with itself.
  if (szUpdate && std::strcmp(szUpdate, "1") == 0) WRT_fn_bWritePng565(szReference, 640, 480, m_a_uwFrame.data());
  int32_t w = 0, h = 0, w2 = 0, h2 = 0;
  std::vector<uint8_t> a_ucWant, a_ucGot;
  ASSERT_TRUE(WRT_fn_bReadPngRgb(szReference, &w, &h, &a_ucWant)) << szReference;
  ASSERT_TRUE(WRT_fn_bReadPngRgb(szActual, &w2, &h2, &a_ucGot));
  EXPECT_TRUE(w == w2 && h == h2 && a_ucWant == a_ucGot) << szActual << " differs from " << szReference;
  p_stArea->a_p_stObjects[1] = nullptr;
  fn_vEndRun();
}

TEST(MenuGraphClip, SegmentsAgainstTheWindow) {
  // The window runs from 0 to 100 in x and from 0 to 50 in y.
  stMenuGraphZone stZone{0, nullptr, 0, 0.0f, 100.0f, 0.0f, 50.0f, 0.0f, 50.0f};
  const float a2_fIn[2] = {10.0f, 10.0f}, a2_fOut[2] = {110.0f, 10.0f};
  float a2_f[2] = {}, a2_f2[2] = {};
  // The inside end comes first. From (10, 10) to (110, 10) the segment leaves through the right
  // side at (100, 10).
  ASSERT_TRUE(Menu_fn_bClipSegmentEnd(&stZone, a2_fIn, a2_fOut, a2_f));
  EXPECT_EQ(a2_f[0], 100.0f);
  EXPECT_EQ(a2_f[1], 10.0f);
  // Outside to outside across the window: its two crossings.
  const float a2_fLeft[2] = {-10.0f, 20.0f}, a2_fRight[2] = {120.0f, 20.0f};
  // The crossings come back in the direction of the segment: x = 0 near the first end, then x =
  // 100.
  ASSERT_TRUE(Menu_fn_bClipSegment(&stZone, a2_fLeft, a2_fRight, a2_f, a2_f2));
  EXPECT_EQ(a2_f[0], 0.0f);
  EXPECT_EQ(a2_f2[0], 100.0f);
  // One that misses the window: none.
  const float a2_fA[2] = {-10.0f, 60.0f}, a2_fB[2] = {120.0f, 70.0f};
  // Its y runs from 60 to 70, above the limit of 50 along the whole length, although its x range
  // spans the window.
  EXPECT_FALSE(Menu_fn_bClipSegment(&stZone, a2_fA, a2_fB, a2_f, a2_f2));
  // A crossing less than 2 pixels from the inside end is ignored.
  const float a2_fNear[2] = {99.5f, 10.0f};
  // From x = 99.5 the crossing at x = 100 is half a pixel away, so no end is given.
  EXPECT_FALSE(Menu_fn_bClipSegmentEnd(&stZone, a2_fNear, a2_fOut, a2_f));
  // The two limits may come in descending order: 3 lies between 5 and 1.
  EXPECT_TRUE(Menu_fn_bIsBetween(3.0f, 5.0f, 1.0f));
  EXPECT_FALSE(Menu_fn_bIsBetween(6.0f, 5.0f, 1.0f));
  float fV = 5.0f;
  // 5 is halfway from 0 to 10, so it becomes half of 100. The value is changed in place.
  Menu_fn_vScaleValue(&fV, 0.0f, 10.0f, 100.0f);
  EXPECT_EQ(fV, 50.0f);
}

} // namespace
