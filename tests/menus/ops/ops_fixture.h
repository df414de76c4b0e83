// A page made by hand for the object operations: areas and objects of each kind laid out
// in memory, made current for the test, the menu blocks fresh and the error channels clear.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/erm.h"
#include "core/mmg.h"
#include "menus/menu_engine.h"
#include "menus/menu_kinds.h"
#include "menus/menu_ops.h"
#include "menus/menu_image.h"
#include "menus/menu_text.h"
#include "tests/support/test_folder.h"

class MenuOpsTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_szFolder = TST_fn_szFreshFolder("menuops_") + "/";
    Menu_fn_vCreateMemoryBlocks();
    for (stMemoryBlock *p : {&g_stMenuScriptBlock, &g_stMenuFrameBlock, &g_stMenuPageBlock, &g_stMenuListBlock})
      MEM_fn_vResetBlock(p);
    Menu_fn_vResetState();
    fn_vClearErrors();
    m_stPage = stMenuPage{};
    m_stPage.lPageId = 7;
    g_p_stMenuCurrentPage = &m_stPage;
  }
  void TearDown() override {
    g_p_stMenuCurrentPage = nullptr;
    Menu_fn_vResetState();
    for (stMemoryBlock *p : {&g_stMenuScriptBlock, &g_stMenuFrameBlock, &g_stMenuPageBlock, &g_stMenuListBlock})
      MEM_fn_vResetBlock(p);
    fn_vClearErrors();
  }
  static void fn_vClearErrors() {
    for (int i = 0; i < 3; ++i) Erm_fn_vClearError(ERM_C_ulOwnerGame);
  }
  static uint16_t fn_uwLastError() { return Erm_fn_uwGetLastError(g_ucMenuScriptModuleId, ERM_C_ulOwnerGame); }

  // An object of kind T owned by the fixture, its kind and id set.
  template <class T> T *fn_p_stMake(uint8_t ucKind, int32_t lId) {
    auto p_st = std::make_unique<T>();
    *p_st = T{};
    p_st->eKind = ucKind;
    p_st->lId = lId;
    T *p_stOut = p_st.get();
    m_a_stObjects.push_back(std::shared_ptr<void>(p_st.release(), [](void *p) { delete static_cast<T *>(p); }));
    return p_stOut;
  }
  // An area with that id and objects (null entries allowed), appended to the page.
  stMenuArea *fn_p_stAddArea(int32_t lId, std::vector<stMenuObject *> a_p_stObjects) {
    m_a_a_p_stAreaObjects.push_back(std::make_unique<std::vector<stMenuObject *>>(std::move(a_p_stObjects)));
    auto p_stArea = std::make_unique<stMenuArea>();
    *p_stArea = stMenuArea{};
    p_stArea->lId = lId;
    p_stArea->lNbObjects = static_cast<int32_t>(m_a_a_p_stAreaObjects.back()->size());
    p_stArea->a_p_stObjects = m_a_a_p_stAreaObjects.back()->data();
    m_a_p_stAreas.push_back(p_stArea.get());
    m_a_stAreaStore.push_back(std::move(p_stArea));
    fn_vRelinkPage();
    return m_a_p_stAreas.back();
  }
  // A null slot in the page's area array (an area that was not created).
  void fn_vAddNullArea() {
    m_a_p_stAreas.push_back(nullptr);
    fn_vRelinkPage();
  }
  void fn_vRelinkPage() {
    m_stPage.lNbAreas = static_cast<int32_t>(m_a_p_stAreas.size());
    m_stPage.a_p_stAreas = m_a_p_stAreas.data();
  }

  // A text graphic for the object: its text rectangle at (x, y, w, h) and its frame.
  void fn_vGiveText(stMenuObject *p_stObject, const float a4_fText[4], const float a4_fFrame[4]) {
    auto p_stSlot = std::make_unique<stTextSlot>();
    Menu_fn_vMakeRectangle(p_stSlot->a8_fExtent, a4_fText[0], a4_fText[1], a4_fText[2], a4_fText[3]);
    Menu_fn_vMakeRectangle(p_stSlot->a8_fBox, a4_fFrame[0], a4_fFrame[1], a4_fFrame[2], a4_fFrame[3]);
    p_stSlot->stText = stMenuText{};
    p_stSlot->stText.a8_fExtent = p_stSlot->a8_fExtent;
    p_stSlot->stText.a8_fBox = p_stSlot->a8_fBox;
    p_stSlot->st2D = stMenu2DObject{};
    p_stSlot->st2D.ucKind = C_ucMenu2DText;
    p_stSlot->st2D.p_vData = &p_stSlot->stText;
    p_stObject->stText = stMenuGraphicSlot{&p_stSlot->st2D, -1};
    m_a_p_stTexts.push_back(std::move(p_stSlot));
  }
  stMenuText *fn_p_stTextOf(stMenuObject *p_stObject) {
    return static_cast<stMenuText *>(p_stObject->stText.p_st2D->p_vData);
  }

  struct stTextSlot {
    float a8_fExtent[8];
    float a8_fBox[8];
    stMenuText stText;
    stMenu2DObject st2D;
  };

  std::string m_szFolder;
  stMenuPage m_stPage{};
  std::vector<stMenuArea *> m_a_p_stAreas;
  std::vector<std::unique_ptr<stMenuArea>> m_a_stAreaStore;
  std::vector<std::unique_ptr<std::vector<stMenuObject *>>> m_a_a_p_stAreaObjects;
  std::vector<std::shared_ptr<void>> m_a_stObjects;
  std::vector<std::unique_ptr<stTextSlot>> m_a_p_stTexts;
};
