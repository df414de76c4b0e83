// The object constructors, through the page builder, on a page of every kind.
#include <cstdio>

#include "menus/menu_kinds.h"
#include "menus/menu_scene.h"
#include "menus/menu_script_access.h"
#include "tests/menus/engine/engine_fixture.h"

namespace {

const char *const C_szKindsArea = R"(AREA
RECT 0 0 400 300
ID 1
ACTIVE 1
OBJECTS 6
AREAIMAGE 11
{
  OBJECT 10
  KIND "INST.ST.VALUE" "Laps"
  RECT 10 10 60 30
  LAYER 5
}
{
  PROPERTIES
  INSTPRECISION 2
  ITEMS 2
  ITEMCOUNT 2
}
{
  ITEM
  VALUE 3
}
{
  ITEM
  VALUE 7
}
{
  OBJECT 11
  KIND "EDITBOX" "Name"
  RECT 10 40 110 60
  LAYER 5
}
{
  PROPERTIES
  IMAGECOUNT 0
}
{
  OBJECT 12
  KIND "SLIDER" "Volume"
  RECT 10 70 110 90
  LAYER 5
}
{
  PROPERTIES
  TEXT "<1>"
  PAIR288 10 80
  PAIR289 110 80
  PAIR290 60 80
}
{
  OBJECT 13
  KIND "LISTBOX" "Circuits"
  RECT 10 100 210 200
  LAYER 5
}
{
  PROPERTIES
  VALUE389 0
  PAIR386 90 20
  PAIR390 10 5
  ITEMS 3
}
{
  ITEM
  LINEFLAG 1
}
{
  ITEM
}
{
  ITEM
  LINEFLAG 1
}
{
  OBJECT 14
  KIND "RADIO" "One"
  RECT 220 10 260 30
  LAYER 5
}
{
  PROPERTIES
  GROUPSIZE 2
  GROUP 15
}
{
  OBJECT 15
  KIND "RADIO" "Two"
  RECT 220 40 260 60
  LAYER 5
}
{
  PROPERTIES
  GROUPSIZE 2
  GROUP 14
}
)";

using MenuConstructors = MenuEngineTest;

tdaEngineTexts fn_aKindsTexts() {
  tdaEngineTexts a = fn_aEngineTexts();
  for (auto &st : a)
    if (st.first == "A1.scp") st.second = C_szKindsArea;
  return a;
}

TEST_F(MenuConstructors, EveryKindKeepsItsOwnFields) {
  fn_vWriteMenus(fn_aKindsTexts());
  ASSERT_TRUE(fn_bLoadScript());
  ASSERT_TRUE(Menu_fn_bLoadTextTable());
  ASSERT_TRUE(Menu_fn_bSelectPage(1));
  ASSERT_TRUE(Menu_fn_bBuildPage(1));
  stMenuArea *p_stArea = g_p_stMenuCurrentPage->a_p_stAreas[0];
  ASSERT_NE(p_stArea, nullptr);
  ASSERT_EQ(p_stArea->lNbObjects, 6);
  for (int32_t k = 0; k < 6; ++k) ASSERT_NE(p_stArea->a_p_stObjects[k], nullptr) << k;

  // INST.ST.VALUE reports its own kind and holds its instances' values.
  auto *p_stValue = static_cast<stMenuInstanceValueObject *>(p_stArea->a_p_stObjects[0]);
  EXPECT_EQ(p_stValue->eKind, eMenuKindInstStValue);
  ASSERT_EQ(p_stValue->lNbInstances, 2);
  ASSERT_NE(p_stValue->a_p_stInstance, nullptr);
  EXPECT_EQ(p_stValue->a_p_stInstance[1]->fValue, 7.0f);
  EXPECT_EQ(p_stValue->lPrecision, 2);
  for (int32_t l : p_stValue->a_lNeighbour) EXPECT_EQ(l, -1);

  // EDITBOX without images: four slots, each a sprite without image.
  auto *p_stEdit = static_cast<stMenuEditBoxObject *>(p_stArea->a_p_stObjects[1]);
  EXPECT_EQ(p_stEdit->eKind, eMenuKindEditBox);
  for (const stMenuGraphicSlot &st : p_stEdit->a4_stStateGraphic) {
    ASSERT_NE(st.p_st2D, nullptr);
    EXPECT_EQ(st.p_st2D->ucKind, C_ucMenu2DNone);
    EXPECT_EQ(st.lKey, -1);
  }

  // SLIDER: no text, whatever its description names; its track and knob from the pairs.
  auto *p_stSlider = static_cast<stMenuSliderObject *>(p_stArea->a_p_stObjects[2]);
  EXPECT_EQ(p_stSlider->eKind, eMenuKindSlider);
  EXPECT_EQ(p_stSlider->szText, nullptr);
  EXPECT_EQ(p_stSlider->stText.p_st2D, nullptr);
  EXPECT_EQ(p_stSlider->stText.lKey, -1);
  EXPECT_FLOAT_EQ(Menu_fn_fGetSliderPosition(p_stSlider), 0.5f);

  // LISTBOX: the last selected line is current; one column without the columns flag.
  auto *p_stList = static_cast<stMenuListBoxObject *>(p_stArea->a_p_stObjects[3]);
  EXPECT_EQ(p_stList->eKind, eMenuKindListBox);
  EXPECT_EQ(p_stList->lNbLines, 3);
  EXPECT_EQ(p_stList->lCurrent, 2);
  EXPECT_EQ(p_stList->lNbColumns, 1);
  EXPECT_EQ(p_stList->lNbRows, 4); // 100 / (20 + 5)
  EXPECT_EQ(p_stList->lNbShown, 3);

  // RADIO: the other member of the group by its index in the area.
  auto *p_stRadio = static_cast<stMenuRadioObject *>(p_stArea->a_p_stObjects[4]);
  EXPECT_EQ(p_stRadio->lNbGroup, 2);
  EXPECT_EQ(p_stRadio->a_lGroup[0], 5);
  fn_vEndRun();
}

TEST_F(MenuConstructors, AGroupMemberOutsideTheAreaIsAFatalFileError) {
  std::string szArea = C_szKindsArea;
  szArea.replace(szArea.find("GROUP 14"), 8, "GROUP 99");
  tdaEngineTexts a = fn_aKindsTexts();
  for (auto &st : a)
    if (st.first == "A1.scp") st.second = szArea;
  fn_vWriteMenus(a);
  ASSERT_TRUE(fn_bLoadScript());
  ASSERT_TRUE(Menu_fn_bLoadTextTable());
  ASSERT_TRUE(Menu_fn_bSelectPage(1));
  // Damaged, and named as it is on disk (the scripts name it "A1.scp").
  ASSERT_EQ(std::rename((m_szFolder + "A1.scp").c_str(), (m_szFolder + "a1.SCP").c_str()), 0);
  EXPECT_EXIT(Menu_fn_bBuildPage(1), ::testing::ExitedWithCode(1), "BINARY GROUP: a1\\.SCP\n");
}

} // namespace
