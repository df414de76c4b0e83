// A page made by hand for the pointer code: one area, objects whose handlers write what
// they are given into a log, and their sprites placed straight into the page scene's
// layers with their images, so that the picking finds them where a test puts them.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/erm.h"
#include "menus/menu_engine.h"
#include "menus/menu_image.h"
#include "menus/menu_pointer.h"
#include "menus/menu_scene.h"

// Builds a one-area page for pointer tests and records the handler calls as lines of text. SetUp
// links the objects into the area and the area into the page, then makes that page the current
// one; fn_stPlace gives an object its rectangle, logging handlers and a filled sprite at the head
// of a scene layer. Tests then call the pointer code and compare the shared log, so the wording
// and order of its lines matter. The global page pointer and layer lists point into the fixture's
// members, so TearDown unhooks them before those members die.
inline std::vector<std::string> g_aPointerLog;

inline std::string fn_szId(const stMenuObject *p_st) { return std::to_string(p_st->lId); }
inline void fn_vLogMove(stMenuObject *p_st, int32_t lX, int32_t lY) {
  g_aPointerLog.push_back("move " + fn_szId(p_st) + " " + std::to_string(lX) + " " + std::to_string(lY));
}
inline void fn_vLogDown(stMenuObject *p_st, int32_t lX, int32_t lY) {
  g_aPointerLog.push_back("down " + fn_szId(p_st) + " " + std::to_string(lX) + " " + std::to_string(lY));
}
inline void fn_vLogUp(stMenuObject *p_st, int32_t lX, int32_t lY) {
  g_aPointerLog.push_back("up " + fn_szId(p_st) + " " + std::to_string(lX) + " " + std::to_string(lY));
}
inline void fn_vLogSecond(stMenuObject *p_st, int32_t, int32_t) { g_aPointerLog.push_back("second " + fn_szId(p_st)); }
inline void fn_vLogHover(stMenuObject *p_st, int32_t lFlag) {
  g_aPointerLog.push_back("hover " + fn_szId(p_st) + " " + std::to_string(lFlag));
}
inline void fn_vLogSelected(stMenuObject *p_st, int32_t lFlag) {
  g_aPointerLog.push_back("selected " + fn_szId(p_st) + " " + std::to_string(lFlag));
}
// Stands in for a check action that finds its object ticked, whatever the object.
inline bool fn_bTicked(stMenuObject *) { return true; }

class MenuPointerTest : public ::testing::Test {
protected:
  static constexpr int32_t C_lNbObjects = 4;

  void SetUp() override {
    Menu_fn_vResetState();
    g_bMenuCapture = false;
    g_p_stMenuCaptureObject = nullptr;
    g_aPointerLog.clear();
    Menu_fn_vClearLayers(g_a_p_stMenuLayers);
    for (int i = 0; i < 3; ++i) Erm_fn_vClearError(ERM_C_ulOwnerGame);
    // The area's corner is (100.5, 50.25): relative points truncate each corner on its own.
    m_stArea.lActive = 1;
    m_stArea.lId = 7;
    const float a8_fArea[8] = {100.5f, 50.25f, 400.5f, 50.25f, 100.5f, 350.25f, 400.5f, 350.25f};
    // Corners run top left, top right, bottom left, bottom right, x before y, which makes the area
    // 300 x 300. fn_stPlace writes its quads in the same order.
    std::copy(a8_fArea, a8_fArea + 8, m_stArea.a_fQuad);
    m_stArea.lNbObjects = C_lNbObjects;
    m_stArea.a_p_stObjects = m_a_p_stObjects.data();
    m_a_p_stAreas[0] = &m_stArea;
    m_stPage.lPageId = 1;
    m_stPage.lNbAreas = 1;
    m_stPage.a_p_stAreas = m_a_p_stAreas.data();
    g_p_stMenuCurrentPage = &m_stPage;
    for (int32_t i = 0; i < C_lNbObjects; ++i) {
      m_a_p_stObjects[i] = &m_a_stObjects[i];
      // Log lines carry this id and not the array index: object 1 shows up as "move 11 ...".
      m_a_stObjects[i].lId = 10 + i;
      m_a_stObjects[i].eKind = eMenuKindGo;
    }
  }
  void TearDown() override {
    Menu_fn_vClearLayers(g_a_p_stMenuLayers);
    g_p_stMenuCurrentPage = nullptr;
    g_bMenuCapture = false;
    g_p_stMenuCaptureObject = nullptr;
    Menu_fn_vResetState();
    g_aPointerLog.clear();
    for (int i = 0; i < 3; ++i) Erm_fn_vClearError(ERM_C_ulOwnerGame);
  }

  // Object i at (x, y) within the area, w x h, drawn in that layer with a sprite of its own
  // size filled with the colour; the object logs every handler call.
  stMenuObject &fn_stPlace(int32_t i, float fX, float fY, int32_t lW, int32_t lH, int16_t wLayer,
                           uint16_t uwColour = 0x1111) {
    stMenuObject &st = m_a_stObjects[i];
    // Quads hold page coordinates, so the area's corner is added: fX = 10.75 gives a left edge of
    // 111.25.
    const float fLeft = m_stArea.a_fQuad[0] + fX, fTop = m_stArea.a_fQuad[1] + fY;
    const float a8_f[8] = {fLeft,
                           fTop,
                           fLeft + static_cast<float>(lW),
                           fTop,
                           fLeft,
                           fTop + static_cast<float>(lH),
                           fLeft + static_cast<float>(lW),
                           fTop + static_cast<float>(lH)};
    std::copy(a8_f, a8_f + 8, st.a_fQuad);
    st.p_fnMove = fn_vLogMove;
    st.p_fnButtonDown = fn_vLogDown;
    st.p_fnButtonUp = fn_vLogUp;
    st.p_fnSetHover = fn_vLogHover;
    st.p_fnSetSelected = fn_vLogSelected;
    // Must come before the image is built, since assign may move the buffer whose address the
    // image keeps.
    m_a_aPixels[i].assign(static_cast<size_t>(lW) * lH, uwColour);
    m_a_stImages[i] = stMenuImage{static_cast<float>(lW), static_cast<float>(lH), 0, m_a_aPixels[i].data(), 1};
    stMenu2DObject &stSprite = m_a_stSprites[i];
    stSprite = stMenu2DObject{};
    stSprite.wLayer = wLayer;
    stSprite.ucKind = C_ucMenu2DSprite;
    stSprite.p_vData = &m_a_stImages[i];
    // The sprite's world position is its centre: a left edge of 111.25 and a width of 50 give
    // 136.25.
    stSprite.stWorld.fX = fLeft + 0.5f * static_cast<float>(lW);
    stSprite.stWorld.fY = fTop + 0.5f * static_cast<float>(lH);
    stSprite.lOwnerArea = 0;
    // Owners are named by their index in the page and the area, not by lId.
    stSprite.lOwnerObject = i;
    // Pushes the sprite at the head, so the last one placed in a layer comes first in its list.
    // Place an object only once per test: relinking a sprite that is already the head would make
    // it its own successor.
    stSprite.p_stNextInLayer = g_a_p_stMenuLayers[wLayer];
    g_a_p_stMenuLayers[wLayer] = &stSprite;
    return st;
  }
  // Empties the five slots that fn_stPlace fills but leaves the sprite in its layer, so the object
  // can still be picked.
  static void fn_vNoHandlers(stMenuObject &st) {
    st.p_fnMove = st.p_fnButtonDown = st.p_fnButtonUp = nullptr;
    st.p_fnSetHover = st.p_fnSetSelected = nullptr;
  }
  static uint16_t fn_uw(int32_t l) { return static_cast<uint16_t>(l); }

  stMenuPage m_stPage{};
  stMenuArea m_stArea{};
  std::array<stMenuArea *, 1> m_a_p_stAreas{};
  std::array<stMenuObject, C_lNbObjects> m_a_stObjects{};
  std::array<stMenuObject *, C_lNbObjects> m_a_p_stObjects{};
  std::array<stMenu2DObject, C_lNbObjects> m_a_stSprites{};
  std::array<stMenuImage, C_lNbObjects> m_a_stImages{};
  // Owns the pixels that m_a_stImages only points to.
  std::array<std::vector<uint16_t>, C_lNbObjects> m_a_aPixels;
};
