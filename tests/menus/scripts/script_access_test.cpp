// The accessors the object constructors read the loaded descriptions through.
#include <cstring>
#include <string>

#include "core/mmg.h"
#include "menus/menu_script_access.h"
#include "platform/plat_path.h"
#include "tests/menus/scripts/menu_fixture.h"

namespace {

// Loads the sample set, selects page 1 and reads the descriptions back through the accessors. An
// accessor takes a slot of the selected page and an object's index in that slot's area, while the
// script texts name objects by id, so fn_lIndex turns one into the other. The tests also fix what
// happens when the slot, index or kind does not fit: a default, an empty path or an untouched
// buffer, depending on the accessor. Tests that need another set empty the script block, reset the
// state, load and select a page again.
class MenuAccessTest : public MenuScriptTest {
protected:
  void SetUp() override {
    // The base comes first: loading needs its folder, emptied block and function table. If an
    // assertion fails here, the test body does not run.
    MenuScriptTest::SetUp();
    ASSERT_TRUE(fn_bLoadSample());
    ASSERT_TRUE(Menu_fn_bSelectPage(1));
  }
  std::string fn_szPath(const char *szName) const { return m_szFolder + "/" + szName; }
  // Slot 0 holds area 1, slot 1 area 2; the index of an object in its area.
  static int32_t fn_lIndex(int32_t lSlot, int32_t lId) {
    // The slot must exist on the selected page, as the area index is -1 for one that does not and
    // is used here unchecked.
    const stMenuAreaDesc *p_st = g_a_p_stMenuAreas[Menu_fn_lGetAreaIndex(lSlot)];
    for (int32_t o = 0; o < p_st->lNbObjects; ++o)
      if (p_st->a_p_stObjects[o]->lId == lId) return o;
    // An id the area lacks gives -1, which is no index.
    return -1;
  }
};

TEST_F(MenuAccessTest, SlotsOfTheSelectedPageLeadToTheirAreas) {
  EXPECT_EQ(g_a_p_stMenuAreas[Menu_fn_lGetAreaIndex(0)]->lId, 1);
  EXPECT_EQ(g_a_p_stMenuAreas[Menu_fn_lGetAreaIndex(1)]->lId, 2);
  // Page 1 has the slots 0 and 1, so 2 and -1 lie just outside on either side.
  EXPECT_EQ(Menu_fn_lGetAreaIndex(2), -1);
  EXPECT_EQ(Menu_fn_lGetAreaIndex(-1), -1);
  EXPECT_FALSE(Menu_fn_bSelectPage(99));
  EXPECT_EQ(g_lMenuSelectedPage, 0);
  // Page 2 has area 2 in slot 0, where page 1 had it in slot 1: a slot number means something only
  // for the selected page.
  ASSERT_TRUE(Menu_fn_bSelectPage(2));
  EXPECT_EQ(g_a_p_stMenuAreas[Menu_fn_lGetAreaIndex(0)]->lId, 2);
  EXPECT_EQ(Menu_fn_lGetAreaIndex(1), -1);
  // An accessor given a slot the page lacks gives its default.
  EXPECT_EQ(Menu_fn_lGetGoTargetPage(1, 0), 0);
  EXPECT_EQ(Menu_fn_p_stGetObjectDesc(0, 8), nullptr);
}

TEST_F(MenuAccessTest, ButtonsGiveTheirImagesAsPaths) {
  tdszMenuPath a4_sz[4];
  int32_t a4_l[4];
  Menu_fn_vGetGoImagePaths(0, fn_lIndex(0, 100), a4_sz);
  Menu_fn_vGetGoImageValues(0, fn_lIndex(0, 100), a4_l);
  EXPECT_EQ(a4_sz[1], fn_szPath("button_down.img"));
  EXPECT_EQ(a4_l[2], 11);
  EXPECT_EQ(Menu_fn_lGetGoTargetPage(0, 0), 2);
  EXPECT_EQ(Menu_fn_lGetGoFlag225(0, 0), 1);
  EXPECT_EQ(Menu_fn_lGetGoFlag(0, 0), 1);
  EXPECT_EQ(Menu_fn_lGetGoBackFlag225(0, 1), 0);
  EXPECT_EQ(Menu_fn_ucGetGoBackState(0, 1), 1);
  Menu_fn_vGetGoBackImagePaths(0, 1, a4_sz);
  EXPECT_EQ(a4_sz[3], fn_szPath("track.img"));
  // The first image: its name as the area file had it (the page lower-cased the table later).
  char szPath[C_ulMenuPathSize];
  int32_t lId = 0;
  Menu_fn_vGetStObjectImagePath(0, fn_lIndex(0, 106), szPath);
  EXPECT_EQ(szPath, fn_szPath("Title.BMP"));
  // The id comes back twice, as the result and through the pointer.
  EXPECT_EQ(Menu_fn_lGetStObjectImageId(0, fn_lIndex(0, 106), &lId), 10);
  EXPECT_EQ(lId, 10);
  // No image: an empty path.
  Menu_fn_vGetStValueImagePath(0, fn_lIndex(0, 107), szPath);
  EXPECT_STREQ(szPath, "");
  EXPECT_EQ(Menu_fn_fGetStValueMaximum(0, fn_lIndex(0, 107)), 99.0f);
  EXPECT_EQ(Menu_fn_lGetStValuePrecision(0, fn_lIndex(0, 107)), 0);
  // Starting from 9 shows that the 0 was really written.
  uint8_t ucByte = 9;
  Menu_fn_vGetStObjectByte(0, fn_lIndex(0, 106), &ucByte);
  EXPECT_EQ(ucByte, 0);
  Menu_fn_vGetActionImagePaths(1, fn_lIndex(1, 206), a4_sz);
  EXPECT_EQ(a4_sz[0], fn_szPath("button_up.img"));
  EXPECT_EQ(Menu_fn_ucGetActionState(1, fn_lIndex(1, 206)), 3);
  EXPECT_EQ(Menu_fn_lGetActionFlag(1, fn_lIndex(1, 206)), 1);
}

TEST_F(MenuAccessTest, GroupsTurnIdsIntoIndices) {
  int32_t a_l[100];
  // -7 is neither an index nor the usual -1, so an entry that still holds it was not written.
  for (int32_t &l : a_l) l = -7;
  // RADIO 102: size 3 with the ids 103 and 100.
  EXPECT_EQ(Menu_fn_lGetGroupCount(0, fn_lIndex(0, 102)), 3);
  // The size is one more than the number of ids: size 3 converts two ids and leaves the third
  // entry alone.
  Menu_fn_vGetGroupIndices(0, fn_lIndex(0, 102), a_l);
  EXPECT_EQ(a_l[0], fn_lIndex(0, 103));
  EXPECT_EQ(a_l[1], fn_lIndex(0, 100));
  EXPECT_EQ(a_l[2], -7);
  // TAB 103: first group of size 2 (the id 102), second of size 3 (100, 101).
  for (int32_t &l : a_l) l = -7;
  Menu_fn_vGetTabSecondGroupIndices(0, fn_lIndex(0, 103), a_l);
  EXPECT_EQ(a_l[0], fn_lIndex(0, 100));
  EXPECT_EQ(a_l[1], fn_lIndex(0, 101));
  EXPECT_EQ(a_l[2], -7);
  EXPECT_EQ(Menu_fn_lGetTabSecondGroupSize(0, fn_lIndex(0, 103)), 3);
  EXPECT_EQ(Menu_fn_lGetGroupCount(0, fn_lIndex(0, 103)), 2);
  EXPECT_EQ(Menu_fn_ucGetTabState(0, fn_lIndex(0, 103)), 2);
  EXPECT_FALSE(Menu_fn_bGetTabOption(0, fn_lIndex(0, 103)));
  EXPECT_TRUE(Menu_fn_bGetRadioOption(0, fn_lIndex(0, 102)));
  // A group of size 1 converts no id; an id no object has writes nothing.
  MEM_fn_vResetBlock(&g_stMenuScriptBlock);
  // The set loaded by SetUp is dropped before another one is loaded.
  Menu_fn_vResetState();
  ASSERT_TRUE(fn_bLoad(
      fn_aSampleWith({{"Area1.scp", "AREA\nID 1\nOBJECTS 2\n{\nOBJECT 1\nKIND \"TAB\"\n}\n{\nPROPERTIES\nGROUPSIZE 1\n"
                                    "SECONDGROUP 3\nSECONDIDS 55 2\n}\n{\nOBJECT 2\nKIND \"RADIO\"\n}\n"}})));
  // The reset also dropped the selection made in SetUp, so the page is selected again.
  ASSERT_TRUE(Menu_fn_bSelectPage(1));
  for (int32_t &l : a_l) l = -7;
  Menu_fn_vGetTabGroupIndices(0, 0, a_l);
  EXPECT_EQ(a_l[0], -7);
  // Size 3 converts the ids 55 and 2. No object has id 55, so entry 0 keeps -7; id 2 is the second
  // object and puts index 1 into entry 1. Later ids do not move up to fill the gap.
  Menu_fn_vGetTabSecondGroupIndices(0, 0, a_l);
  EXPECT_EQ(a_l[0], -7);
  EXPECT_EQ(a_l[1], 1);
}

TEST_F(MenuAccessTest, SliderListsAreCopiedVerbByVerb) {
  const int32_t lSlider = fn_lIndex(0, 108);
  // A count of -5 with a null pointer cannot come from a copy, so any change is the accessor's
  // doing.
  stMenuActionList stList{-5, nullptr};
  EXPECT_EQ(Menu_fn_lCopySliderActionList(0, lSlider, eMenuEventOnDrag, &stList), 2);
  ASSERT_NE(stList.p_stActions, nullptr);
  EXPECT_EQ(stList.p_stActions[0].ucVerb, eMenuVerbSyncValue);
  EXPECT_EQ(stList.p_stActions[0].a_lOperand[0], 107);
  EXPECT_EQ(stList.p_stActions[0].a_lOperand[1], 1);
  EXPECT_EQ(stList.p_stActions[1].ucVerb, eMenuVerbGoBack);
  // The same list is filled again: the copy for this event replaces the one for the drag event.
  Menu_fn_lCopySliderActionList(0, lSlider, eMenuEventOnValidate, &stList);
  EXPECT_EQ(stList.p_stActions[0].ucVerb, eMenuVerbCall);
  EXPECT_EQ(stList.p_stActions[0].p_fnCall, &fn_vFunctionB);
  // Event 2 leaves the list as it was.
  stMenuActionList stUntouched{-5, nullptr};
  EXPECT_EQ(Menu_fn_lCopySliderActionList(0, lSlider, eMenuEventOnRepeatValidation, &stUntouched), 0);
  EXPECT_EQ(stUntouched.lNbActions, -5);
  // The slider's own values; the kind-testing accessors on another kind.
  EXPECT_EQ(Menu_fn_lGetSliderValue292(0, lSlider), 2);
  // The object at index 0 is not a slider, so the value is the default -1.
  EXPECT_EQ(Menu_fn_lGetSliderValue292(0, 0), -1);
  EXPECT_EQ(Menu_fn_lGetSliderValue228(0, lSlider), 14);
  // For another kind the path accessors write nothing at all, unlike a missing image, which gives
  // an empty path.
  char szPath[C_ulMenuPathSize] = "untouched";
  Menu_fn_vGetSliderFirstPath(0, 0, szPath);
  EXPECT_STREQ(szPath, "untouched");
  Menu_fn_vGetListFirstPath(0, 0, szPath);
  EXPECT_STREQ(szPath, "untouched");
  Menu_fn_vGetSliderFirstPath(0, lSlider, szPath);
  EXPECT_EQ(szPath, fn_szPath("track.img"));
  tdszMenuPath a4_sz[4];
  int32_t a4_l[4];
  Menu_fn_vGetSliderImagePaths(0, lSlider, a4_sz);
  Menu_fn_vGetSliderImageValues(0, lSlider, a4_l);
  EXPECT_EQ(a4_sz[2], fn_szPath("knob.img"));
  EXPECT_EQ(a4_l[1], 13);
  float a2_f[2];
  Menu_fn_vGetSliderPair288(0, lSlider, a2_f);
  EXPECT_EQ(a2_f[1], 90.0f);
  EXPECT_EQ(Menu_fn_lGetSliderValue293(0, lSlider), 0);
}

TEST_F(MenuAccessTest, ListLinesCurvesAndInstances) {
  const int32_t lList = fn_lIndex(1, 204);
  char szPath[C_ulMenuPathSize];
  Menu_fn_vGetListFirstPath(1, lList, szPath);
  EXPECT_EQ(szPath, fn_szPath("track.img"));
  EXPECT_EQ(Menu_fn_lGetListValue394(1, lList), 14);
  tdszMenuPath a6_sz[6];
  int32_t a6_l[6];
  Menu_fn_vGetListLinePaths(1, lList, 0, a6_sz);
  EXPECT_EQ(a6_sz[4], fn_szPath("Title.BMP"));
  Menu_fn_vGetListLinePaths(1, lList, 1, a6_sz);
  for (const auto &sz : a6_sz) EXPECT_STREQ(sz, ""); // every value is -1
  Menu_fn_vGetListLineValues(1, lList, 0, a6_l);
  EXPECT_EQ(a6_l[0], 11);
  Menu_fn_vGetListLineValues(1, lList, 5, a6_l); // no such line
  EXPECT_EQ(a6_l[0], -1);
  float a2_f[2];
  Menu_fn_vGetListPair390(1, lList, a2_f);
  EXPECT_EQ(a2_f[0], 4.0f);
  EXPECT_EQ(Menu_fn_lGetListValue389(1, lList), 2);
  EXPECT_EQ(Menu_fn_lGetListValue385(1, lList), 3);
  EXPECT_EQ(Menu_fn_lGetListFlag(1, lList), 1);

  const int32_t lGraph = fn_lIndex(1, 207);
  EXPECT_EQ(Menu_fn_lGetCurvePointCount(1, lGraph, 0), 3);
  EXPECT_EQ(Menu_fn_lGetCurvePointCount(1, lGraph, 1), 0);
  // Three points of two floats each fill the six entries, so a6_f[3] is the second float of the
  // second point.
  float a6_f[6] = {};
  Menu_fn_vGetCurvePoints(a6_f, 1, lGraph, 0);
  EXPECT_EQ(a6_f[3], 2.5f);
  // The value must come back unsigned: as a signed 16-bit number 0xFFFE would be -2 and the
  // comparison would fail.
  EXPECT_EQ(Menu_fn_uwGetCurveValue480(1, lGraph, 0), 0xFFFE);
  EXPECT_EQ(Menu_fn_fGetCurveValue488(1, lGraph, 0), 8.0f);
  EXPECT_EQ(Menu_fn_fGetCurveValue484(1, lGraph, 0), -1.0f);
  EXPECT_EQ(Menu_fn_lGetGraphValue469(1, lGraph), 5);
  EXPECT_EQ(Menu_fn_uwGetGraphValue470(1, lGraph), 1);

  const int32_t lValues = fn_lIndex(1, 202);
  EXPECT_EQ(Menu_fn_fGetInstanceValue(1, lValues, 1), 2.0f);
  EXPECT_EQ(Menu_fn_fGetInstanceValue(1, lValues, 2), 0.0f); // beyond the items
  EXPECT_EQ(Menu_fn_fGetInstValueMaximum(1, lValues), 2.5f);
  EXPECT_EQ(Menu_fn_lGetInstValuePrecision(1, lValues), 1);
  EXPECT_EQ(Menu_fn_fGetInstTextPosition(1, fn_lIndex(1, 203)), 1.0f);
  EXPECT_EQ(Menu_fn_lGetInstTextLineStep(1, fn_lIndex(1, 203)), 8);
  EXPECT_EQ(Menu_fn_lGetScrollTextVertical(1, fn_lIndex(1, 200)), 1);
  EXPECT_EQ(Menu_fn_lGetScrollTextValue320(1, fn_lIndex(1, 200)), 4);
  EXPECT_TRUE(Menu_fn_bGetCheckOption(1, fn_lIndex(1, 205)));
  EXPECT_EQ(Menu_fn_ucGetCheckState(1, fn_lIndex(1, 205)), 2);
  EXPECT_EQ(Menu_fn_ucGetStateMode(), 0);
}

TEST_F(MenuAccessTest, PathsAreNeverCut) {
  // An installation folder of 200 characters.
  const std::string szDeep = m_szFolder + "/" + std::string(200 - m_szFolder.size() % 50, 'd');
  ASSERT_GE(szDeep.size(), 200u);
  MEM_fn_vResetBlock(&g_stMenuScriptBlock);
  Menu_fn_vResetState();
  const std::string szSaved = m_szFolder;
  // fn_bLoadSample writes to and loads from m_szFolder, so the member itself is changed for the
  // length of the test.
  m_szFolder = szDeep;
  ASSERT_TRUE(PLT_fn_bCreateDirectories(szDeep.c_str()));
  ASSERT_TRUE(fn_bLoadSample());
  ASSERT_TRUE(Menu_fn_bSelectPage(1));
  tdszMenuPath a4_sz[4];
  Menu_fn_vGetGoImagePaths(0, 0, a4_sz);
  // The full path is compared, so a single character lost at the end would show.
  EXPECT_EQ(a4_sz[0], szDeep + "/button_up.img");
  m_szFolder = szSaved;
}

} // namespace
