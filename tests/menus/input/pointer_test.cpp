// The pointer: hover, focus, press, toggle and capture state, and which object's handler
// gets a move or a click, on a page made by hand.
#include "menus/menu_engine.h"
#include "tests/menus/input/pointer_fixture.h"

namespace {

using tdaLog = std::vector<std::string>;

// A at (10.75, 5.5) of the area, 50 x 20, layer 1: page pixels 111.25..161.25, 55.75..75.75.
// B at (100, 5.5), 50 x 20, layer 1: 200.5..250.5, 55.75..75.75.
class MenuPointer : public MenuPointerTest {
protected:
  void SetUp() override {
    MenuPointerTest::SetUp();
    fn_stPlace(0, 10.75f, 5.5f, 50, 20, 1);
    fn_stPlace(1, 100.0f, 5.5f, 50, 20, 1);
  }
  stMenuObject *A() { return &m_a_stObjects[0]; }
  stMenuObject *B() { return &m_a_stObjects[1]; }
};

TEST_F(MenuPointer, EachCornerIsTruncatedOnItsOwnForTheRelativePoint) {
  // 120 - trunc(100.5) - trunc(10.75) = 10; 65 - trunc(50.25) - trunc(5.5) = 10 (truncating
  // the object's page corner 111.25 at once would give 9).
  EXPECT_EQ(Menu_fn_lRelativeX(A(), &m_stArea, 120), 10);
  EXPECT_EQ(Menu_fn_lRelativeY(A(), &m_stArea, 65), 10);
  EXPECT_EQ(Menu_fn_lRelativeX(A(), &m_stArea, 0), -110);
  Menu_fn_vMouseMove(120, 65);
  EXPECT_EQ(g_aPointerLog, (tdaLog{"move 10 10 10"}));
}

TEST_F(MenuPointer, MovingFromAToBTellsALostTheHoverBeforeBMoves) {
  Menu_fn_vMouseMove(120, 65);
  g_aPointerLog.clear();
  Menu_fn_vMouseMove(210, 65);
  ASSERT_FALSE(g_aPointerLog.empty());
  EXPECT_EQ(g_aPointerLog.front(), "hover 10 0");
  EXPECT_EQ(g_aPointerLog.back(), "move 11 10 10");
  EXPECT_EQ(g_p_stMenuHoverObject, B());
  EXPECT_EQ(g_p_stMenuFocusObject, B());
  // Staying on B only moves it again.
  g_aPointerLog.clear();
  Menu_fn_vMouseMove(211, 65);
  EXPECT_EQ(g_aPointerLog, (tdaLog{"move 11 11 10"}));
}

TEST_F(MenuPointer, AnObjectWithoutAMoveHandlerPassesTheMoveToTheObjectBelow) {
  stMenuObject &stLabel = fn_stPlace(2, 10.75f, 5.5f, 30, 20, 5);
  fn_vNoHandlers(stLabel);
  Menu_fn_vMouseMove(120, 65);
  EXPECT_EQ(g_aPointerLog, (tdaLog{"move 10 10 10"}));
  EXPECT_EQ(g_p_stMenuHoverObject, A()) << "the hover ends on the lower object";
  EXPECT_EQ(g_p_stMenuFocusObject, A());
  // A click stops at the first object found: the label, which has no handler.
  g_aPointerLog.clear();
  Menu_fn_vMouseButtonDown(120, 65);
  Menu_fn_vMouseButtonUp(120, 65);
  EXPECT_TRUE(g_aPointerLog.empty());
  EXPECT_EQ(g_p_stMenuHoverObject, &stLabel) << "without a SetHover call";
}

TEST_F(MenuPointer, LeavingForTheBackgroundClearsTheHoverButKeepsTheFocus) {
  Menu_fn_vMouseMove(120, 65);
  g_aPointerLog.clear();
  Menu_fn_vMouseMove(5, 5);
  EXPECT_EQ(g_aPointerLog, (tdaLog{"hover 10 0"}));
  EXPECT_EQ(g_p_stMenuHoverObject, nullptr);
  EXPECT_EQ(g_p_stMenuFocusObject, A());
  // A sprite that belongs to no object is background too.
  m_a_stSprites[1].lOwnerObject = -1;
  g_aPointerLog.clear();
  Menu_fn_vMouseMove(210, 65);
  EXPECT_TRUE(g_aPointerLog.empty());
  EXPECT_EQ(g_p_stMenuHoverObject, nullptr);
}

TEST_F(MenuPointer, TheLosingObjectReleasesThePressedAndTheToggleObject) {
  Menu_fn_vMouseMove(120, 65);
  B()->p_fnCheckAction = fn_bTicked;
  g_p_stMenuPressedObject = A();
  g_p_stMenuToggleObject = B();
  g_aPointerLog.clear();
  Menu_fn_vMouseMove(5, 5);
  // The toggle object is ticked: its look goes back with SetSelected(false).
  EXPECT_EQ(g_aPointerLog, (tdaLog{"hover 10 0", "selected 10 0", "selected 11 0"}));
  EXPECT_EQ(g_p_stMenuPressedObject, nullptr);
  EXPECT_EQ(g_p_stMenuToggleObject, nullptr);
}

TEST_F(MenuPointer, MovingFromAPressedObjectOntoAnotherReleasesItFirst) {
  Menu_fn_vMouseMove(120, 65);
  g_p_stMenuPressedObject = A();
  g_aPointerLog.clear();
  Menu_fn_vMouseMove(210, 65);
  // A loses the hover as the focus, then as the hover object, and is released; then B moves.
  EXPECT_EQ(g_aPointerLog, (tdaLog{"hover 10 0", "hover 10 0", "selected 10 0", "move 11 10 10"}));
  EXPECT_EQ(g_p_stMenuPressedObject, nullptr);
  EXPECT_EQ(g_p_stMenuHoverObject, B());
}

TEST_F(MenuPointer, ATransparentPixelOfAPixelPickObjectLetsTheClickThrough) {
  // A pixel-pick object over A whose left half is the image's colour key.
  stMenuObject &stTop = fn_stPlace(2, 10.75f, 5.5f, 50, 20, 5, 0x2222);
  stTop.lFlag = 1;
  m_a_stImages[2].uwColourKey = 0x7777;
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 25; ++x) m_a_aPixels[2][static_cast<size_t>(y) * 50 + x] = 0x7777;
  EXPECT_TRUE(Menu_fn_bUsesPixelPick(&m_a_stSprites[2]));
  EXPECT_FALSE(Menu_fn_bUsesPixelPick(&m_a_stSprites[0]));
  Menu_fn_vMouseButtonDown(120, 65);
  EXPECT_EQ(g_aPointerLog, (tdaLog{"down 10 10 10"}));
  g_aPointerLog.clear();
  Menu_fn_vMouseButtonUp(150, 65);
  EXPECT_EQ(g_aPointerLog, (tdaLog{"up 12 40 10"}));
  g_aPointerLog.clear();
  Menu_fn_vMouseMove(120, 65);
  EXPECT_EQ(g_aPointerLog.back(), "move 10 10 10");
}

TEST_F(MenuPointer, WhileAnEditBoxIsEditedMovesAndClicksChangeNothing) {
  Menu_fn_vMouseMove(120, 65);
  g_aPointerLog.clear();
  g_p_stMenuEditObject = A();
  Menu_fn_vMouseMove(210, 65);
  Menu_fn_vMouseButtonDown(210, 65);
  Menu_fn_vMouseButtonUp(210, 65);
  Menu_fn_vMouseSecondButton(210, 65);
  EXPECT_TRUE(g_aPointerLog.empty());
  EXPECT_EQ(g_p_stMenuHoverObject, A());
}

TEST_F(MenuPointer, TheCapturingObjectGetsEveryEventWhereverThePointerIs) {
  g_bMenuCapture = true;
  g_p_stMenuCaptureObject = A();
  Menu_fn_vMouseMove(210, 65);
  Menu_fn_vMouseMove(3, 2);
  Menu_fn_vMouseButtonUp(3, 2);
  EXPECT_EQ(g_aPointerLog, (tdaLog{"move 10 100 10", "move 10 -107 -53", "up 10 -107 -53"}));
  EXPECT_EQ(g_p_stMenuHoverObject, nullptr) << "a capture changes no hover";
  // The second button has no capture step.
  g_aPointerLog.clear();
  B()->p_fnSecondButton = fn_vLogSecond;
  Menu_fn_vMouseSecondButton(210, 65);
  EXPECT_EQ(g_aPointerLog, (tdaLog{"second 11"}));
}

TEST_F(MenuPointer, TheSecondButtonReachesOnlyASetSlot) {
  Menu_fn_vMouseSecondButton(120, 65);
  EXPECT_TRUE(g_aPointerLog.empty());
  EXPECT_EQ(g_p_stMenuHoverObject, A());
  A()->p_fnSecondButton = fn_vLogSecond;
  Menu_fn_vMouseSecondButton(120, 65);
  EXPECT_EQ(g_aPointerLog, (tdaLog{"second 10"}));
}

TEST_F(MenuPointer, WithoutAPageNothingIsUnderThePointer) {
  g_p_stMenuCurrentPage = nullptr;
  Menu_fn_vMouseMove(120, 65);
  Menu_fn_vMouseButtonDown(120, 65);
  EXPECT_TRUE(g_aPointerLog.empty());
  EXPECT_EQ(g_p_stMenuHoverObject, nullptr);
  EXPECT_FALSE(Menu_fn_bUsesPixelPick(&m_a_stSprites[0]));
}

// A handler whose list changed the page.
void fn_vLeavePage(stMenuObject *, int32_t, int32_t) {
  g_p_stMenuToggleObject = g_p_stMenuHoverObject;
  ++g_ulMenuPageSerial;
}

TEST_F(MenuPointer, APageChangeDuringAHandlerForgetsThePressToggleCaptureAndEdit) {
  A()->p_fnButtonDown = fn_vLeavePage;
  g_p_stMenuPressedObject = B();
  g_p_stMenuCaptureObject = B();
  Menu_fn_vMouseButtonDown(120, 65);
  EXPECT_EQ(g_p_stMenuToggleObject, nullptr);
  EXPECT_EQ(g_p_stMenuPressedObject, nullptr);
  EXPECT_EQ(g_p_stMenuCaptureObject, nullptr);
  EXPECT_FALSE(g_bMenuCapture);
  // Without a page change the state stays.
  A()->p_fnButtonDown = fn_vLogDown;
  g_p_stMenuPressedObject = B();
  Menu_fn_vMouseButtonDown(120, 65);
  EXPECT_EQ(g_p_stMenuPressedObject, B());
}

} // namespace
