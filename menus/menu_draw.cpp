// The scene draw pass and the linking of the page scene.
#include "menus/menu_draw.h"

#include <algorithm>
#include <cstring>

#include "menus/menu_2d.h"
#include "menus/menu_blitters.h"
#include "menus/menu_engine.h"
#include "menus/menu_graph.h"
#include "menus/menu_text.h"

// ---- the draw pass ----

void Menu_fn_vPrepareScene(stMenuSurface *p_stSurface, stMenu2DObject *p_stRoot, stMenu2DObject **a_p_stLayers) {
  // The stack and the layers are reset before the root is tested, so with no page scene the layers
  // are left empty and a following Menu_fn_vDrawScene draws nothing.
  Menu_fn_vResetTransformStack(p_stSurface->p_stBaseTransform);
  Menu_fn_vClearLayers(a_p_stLayers);
  if (p_stRoot == nullptr) return;
  // The local matrices are built for the whole tree before its nodes are sorted into the layers.
  Menu_fn_vBuildLocalMatrices(p_stRoot);
  Menu_fn_vInsertObjectTree(p_stRoot, a_p_stLayers);
}

// Draws what Menu_fn_vPrepareScene put in the layers, from layer 0 upward and in list order within
// a layer, so a node of a later layer is drawn after those of the earlier ones. With bAll false
// only the text nodes are drawn, and they get 0 instead of 1 as the last argument.
void Menu_fn_vDrawScene(stMenuSurface *p_stSurface, stMenu2DObject **a_p_stLayers, const float *a8_fClip, bool bAll) {
  for (int32_t l = 0; l < C_lMenuNbLayers; ++l)
    for (stMenu2DObject *p_st = a_p_stLayers[l]; p_st != nullptr; p_st = p_st->p_stNextInLayer) {
      // A node whose data cannot be had is passed over in both modes; the rest of its layer is
      // still drawn.
      if (Menu_fn_p_vLoadData(p_st) == nullptr) continue;
      if (!bAll) {
        if (p_st->ucKind == C_ucMenu2DText) Menu_fn_vDrawTextObject(p_stSurface, p_st, 0);
        continue;
      }
      if (p_st->ucKind == C_ucMenu2DSprite) Menu_fn_vDrawSprite(p_stSurface, p_st, a8_fClip);
      else if (p_st->ucKind == C_ucMenu2DText) Menu_fn_vDrawTextObject(p_stSurface, p_st, 1);
      else if (p_st->ucKind == C_ucMenu2DLine) Menu_fn_vDrawLineObject(p_stSurface, p_st);
    }
}

// ---- linking ----

namespace {

// Resolves a slot of the current page. The result is null without a page, without an area table or
// for a slot out of range, and also when the slot itself holds null, so callers test just the
// pointer.
stMenuArea *fn_p_stArea(int32_t lAreaSlot) {
  stMenuPage *p_stPage = g_p_stMenuCurrentPage;
  if (p_stPage == nullptr || p_stPage->a_p_stAreas == nullptr || lAreaSlot < 0 || lAreaSlot >= p_stPage->lNbAreas)
    return nullptr;
  return p_stPage->a_p_stAreas[lAreaSlot];
}

// Builds on fn_p_stArea, so a bad area slot and a bad object index both end in null.
stMenuObject *fn_p_stObject(int32_t lAreaSlot, int32_t lObject) {
  stMenuArea *p_stArea = fn_p_stArea(lAreaSlot);
  if (p_stArea == nullptr || p_stArea->a_p_stObjects == nullptr || lObject < 0 || lObject >= p_stArea->lNbObjects)
    return nullptr;
  return p_stArea->a_p_stObjects[lObject];
}

// A missing area counts as 0 objects, so a loop over it does not run.
int32_t fn_lNbObjects(int32_t lAreaSlot) {
  const stMenuArea *p_stArea = fn_p_stArea(lAreaSlot);
  return p_stArea != nullptr ? p_stArea->lNbObjects : 0;
}

// The kind is compared before the cast, because the static_cast itself checks nothing. An object
// of another kind gives null, as a missing one does.
template <class T> T *fn_p_stKind(int32_t lAreaSlot, int32_t lObject, uint8_t ucKind) {
  stMenuObject *p_st = fn_p_stObject(lAreaSlot, lObject);
  return p_st != nullptr && p_st->eKind == ucKind ? static_cast<T *>(p_st) : nullptr;
}

// The node becomes the parent's first child, the former first child its next sibling.
void fn_vPrepend(stMenu2DObject *p_stParent, stMenu2DObject *p_stNode) {
  // A node that is already the first child must stay as it is: going on would make it its own next
  // sibling, and walks along the list would never end. The node's old sibling links are
  // overwritten without being undone, so it must not be linked elsewhere at this point.
  if (p_stParent == nullptr || p_stNode == nullptr || p_stNode == p_stParent) return;
  stMenu2DObject *p_stFormer = p_stParent->p_stFirstChild;
  if (p_stFormer == p_stNode) return;
  p_stNode->p_stPrevSibling = nullptr;
  p_stNode->p_stNextSibling = p_stFormer;
  p_stNode->p_stParent = p_stParent;
  if (p_stFormer != nullptr) {
    p_stFormer->p_stPrevSibling = p_stNode;
    // Only the first child carries the parent link. With A under P, prepending B gives P's first
    // child B, B's next A, A's previous B, and A's parent null.
    p_stFormer->p_stParent = nullptr;
  }
  p_stParent->p_stFirstChild = p_stNode;
}

// States 0 to 3 index the four graphics directly; a higher state falls back to graphic 0.
stMenu2DObject *fn_p_stStateNode(const stMenuGraphicSlot *a4_stSlots, uint8_t ucState) {
  return a4_stSlots[ucState <= 3 ? ucState : 0].p_st2D;
}

// The six graphics go in pairs, the validated one at the even index and the other right after it.
// State 0 takes the pair 4 and 5, state 2 the pair 2 and 3, and the remaining states the pair 0
// and 1.
stMenu2DObject *fn_p_stToggleNode(const stMenuGraphicSlot *a6_stSlots, uint8_t ucState, int32_t bValidated) {
  if (bValidated != 0) return a6_stSlots[ucState == 0 ? 4 : ucState == 2 ? 2 : 0].p_st2D;
  return a6_stSlots[ucState == 0 ? 5 : ucState == 2 ? 3 : 1].p_st2D;
}

// Null stands for no table, an index out of range or an empty entry; callers then leave the text
// node's string alone.
const char *fn_szCurrentInstance(stMenuInstance **a_p_st, int32_t lNb, int32_t lCurrent) {
  if (a_p_st == nullptr || lCurrent < 0 || lCurrent >= lNb || a_p_st[lCurrent] == nullptr) return nullptr;
  return a_p_st[lCurrent]->szText;
}

// The quad is four x, y pairs, hence the step of 2. The output is computed from the input quad and
// not from its own old value, so repeating the call each frame does not add up the shift.
void fn_vMoveQuad(float *a8_fOut, const float *a8_fIn, float fX, float fY) {
  for (int32_t i = 0; i < 8; i += 2) {
    a8_fOut[i] = a8_fIn[i] + fX;
    a8_fOut[i + 1] = a8_fIn[i + 1] + fY;
  }
}

// The shown lines of a list in their cells; fnNode gives each line's node and places it.
template <class tdNode> stMenu2DObject *fn_p_stLayoutLines(stMenuListBoxObject *p_stList, tdNode fnNode) {
  // The lines become children of the background node, so without one nothing is laid out, not even
  // the lines' quads.
  stMenu2DObject *p_stBack = p_stList->stBackground.p_st2D;
  if (p_stBack == nullptr) return nullptr;
  const int32_t lColumns = p_stList->bColumns != 0 ? std::max(p_stList->lNbColumns, 1) : 1;
  // The top position counts rows, the line table counts lines. With 3 columns and top row 2 the
  // first line is 6, and with 6 lines shown the loop covers 6 to 11 or stops at the last line.
  const int32_t lFirst = p_stList->lTopRow * std::max(p_stList->lNbColumns, 1);
  int32_t c = 0, r = 0;
  for (int32_t i = lFirst; i < lFirst + p_stList->lNbShown && i < p_stList->lNbLines; ++i) {
    stMenuListLine *p_stLine = p_stList->a_p_stLine != nullptr ? p_stList->a_p_stLine[i] : nullptr;
    // A gap in the table ends the layout; the lines behind it are not placed.
    if (p_stLine == nullptr) break;
    const float fX = static_cast<float>(c) * (p_stList->fCellW + p_stList->fGapW);
    const float fY = static_cast<float>(r) * (p_stList->fCellH + p_stList->fGapH);
    // The corners run from top left to top right, bottom right and bottom left. Elsewhere here the
    // width is therefore read as element 2 less element 0, and the height as element 7 less
    // element 1.
    const float a8_fQuad[8] = {
        fX, fY, fX + p_stList->fCellW, fY, fX + p_stList->fCellW, fY + p_stList->fCellH, fX, fY + p_stList->fCellH};
    std::memcpy(p_stLine->a_fQuad, a8_fQuad, sizeof(a8_fQuad));
    stMenu2DObject *p_stText = p_stLine->stText.p_st2D;
    // The kind is tested before the data is read as a text record. The extent and the clipping box
    // are both set from the list's own layout quads, shifted to the cell, so the text keeps its
    // place within each cell.
    if (p_stText != nullptr && p_stText->ucKind == C_ucMenu2DText && p_stText->p_vData != nullptr) {
      auto *p_stRecord = static_cast<stMenuText *>(p_stText->p_vData);
      if (p_stRecord->a8_fExtent != nullptr)
        fn_vMoveQuad(p_stRecord->a8_fExtent, p_stList->stLayout.a8_fExtent, fX, fY);
      if (p_stRecord->a8_fBox != nullptr) fn_vMoveQuad(p_stRecord->a8_fBox, p_stList->stLayout.a8_fBox, fX, fY);
    }
    // Each line goes in front of the one before it, so the last line shown ends up as the first
    // child. A line without a node is ignored by fn_vPrepend but still uses up its cell.
    fn_vPrepend(p_stBack, fnNode(p_stLine, fX, fY));
    // In column mode the row is filled before r moves on: with 2 columns the cells come as (0,0),
    // (1,0), (0,1). Without column mode c stays 0 and each line starts a new row.
    if (p_stList->bColumns != 0 && ++c < lColumns) continue;
    c = 0;
    ++r;
  }
  return p_stBack;
}

} // namespace

stMenu2DObject *Menu_fn_p_stGoSceneNode(int32_t lAreaSlot, int32_t lObject) {
  auto *p_st = fn_p_stKind<stMenuGoObject>(lAreaSlot, lObject, eMenuKindGo);
  return p_st != nullptr ? fn_p_stStateNode(p_st->a4_stStateGraphic, p_st->ucState) : nullptr;
}

stMenu2DObject *Menu_fn_p_stGoBackSceneNode(int32_t lAreaSlot, int32_t lObject) {
  auto *p_st = fn_p_stKind<stMenuGoBackObject>(lAreaSlot, lObject, eMenuKindGoBack);
  return p_st != nullptr ? fn_p_stStateNode(p_st->a4_stStateGraphic, p_st->ucState) : nullptr;
}

stMenu2DObject *Menu_fn_p_stEditBoxSceneNode(int32_t lAreaSlot, int32_t lObject) {
  auto *p_st = fn_p_stKind<stMenuEditBoxObject>(lAreaSlot, lObject, eMenuKindEditBox);
  if (p_st == nullptr) return nullptr;
  stMenu2DObject *p_stNode = fn_p_stStateNode(p_st->a4_stStateGraphic, p_st->ucState);
  if (p_stNode != nullptr) {
    // The child list is emptied first, so the edit text is the only child of whichever state
    // graphic is shown now.
    p_stNode->p_stFirstChild = nullptr;
    fn_vPrepend(p_stNode, p_st->stEditText.p_st2D);
  }
  return p_stNode;
}

stMenu2DObject *Menu_fn_p_stActionSceneNode(int32_t lAreaSlot, int32_t lObject) {
  auto *p_st = fn_p_stKind<stMenuActionObject>(lAreaSlot, lObject, eMenuKindAction);
  return p_st != nullptr ? fn_p_stStateNode(p_st->a4_stStateGraphic, p_st->ucState) : nullptr;
}

// Unlike the four-graphic kinds, the choice depends on bValidated as well as on the state.
stMenu2DObject *Menu_fn_p_stRadioSceneNode(int32_t lAreaSlot, int32_t lObject) {
  auto *p_st = fn_p_stKind<stMenuRadioObject>(lAreaSlot, lObject, eMenuKindRadio);
  return p_st != nullptr ? fn_p_stToggleNode(p_st->a6_stStateGraphic, p_st->ucState, p_st->bValidated) : nullptr;
}

stMenu2DObject *Menu_fn_p_stCheckSceneNode(int32_t lAreaSlot, int32_t lObject) {
  auto *p_st = fn_p_stKind<stMenuCheckObject>(lAreaSlot, lObject, eMenuKindCheck);
  return p_st != nullptr ? fn_p_stToggleNode(p_st->a6_stStateGraphic, p_st->ucState, p_st->bValidated) : nullptr;
}

// Chooses the knob for the state, refreshes the knob's quad and hangs the knob under the track,
// which is the node returned. States 1 to 3 have their own knob graphic, others use knob 0.
stMenu2DObject *Menu_fn_p_stSliderSceneNode(int32_t lAreaSlot, int32_t lObject) {
  auto *p_st = fn_p_stKind<stMenuSliderObject>(lAreaSlot, lObject, eMenuKindSlider);
  if (p_st == nullptr) return nullptr;
  stMenu2DObject *p_stTrack = p_st->stTrack.p_st2D;
  stMenu2DObject *p_stKnob = p_st->a4_stKnob[p_st->ucState >= 1 && p_st->ucState <= 3 ? p_st->ucState : 0].p_st2D;
  int32_t lHalfW = 0, lHalfH = 0;
  // The size is taken from knob 0 whatever the state, so the quad does not change size when the
  // state does. Until that sprite has its data both halves are 0 and the quad shrinks to a point.
  if (const stMenu2DObject *p_stKnob0 = p_st->a4_stKnob[0].p_st2D)
    if (p_stKnob0->ucKind == C_ucMenu2DSprite && p_stKnob0->p_vData != nullptr) {
      const auto *p_stImage = static_cast<const stMenuImage *>(p_stKnob0->p_vData);
      lHalfW = static_cast<int32_t>(0.5f * p_stImage->fWidth);
      lHalfH = static_cast<int32_t>(0.5f * p_stImage->fHeight);
    }
  // The size is cut to a whole number and then halved as an integer, so a width of 201 gives 100.
  const int32_t lW = static_cast<int32_t>(p_st->a_fQuad[2] - p_st->a_fQuad[0]) / 2;
  const int32_t lH = static_cast<int32_t>(p_st->a_fQuad[7] - p_st->a_fQuad[1]) / 2;
  float fLeft, fRight, fTop, fBottom, fX, fY;
  // The quad is measured from the track's top left corner and the node position from its centre.
  // For a horizontal track of 200 by 20, a knob of 16 by 16, fKnobX 50 and fKnobY 0, the quad
  // spans 42 to 58 across and 2 to 18 down, while the node goes to (-50, 0). The vertical case
  // swaps the roles of the axes.
  if (p_st->bVertical != 0) {
    fLeft = p_st->fKnobX - static_cast<float>(lHalfW) + static_cast<float>(lW);
    fRight = p_st->fKnobX + static_cast<float>(lHalfW) + static_cast<float>(lW);
    fTop = p_st->fKnobY - static_cast<float>(lHalfH);
    fBottom = p_st->fKnobY + static_cast<float>(lHalfH);
    fX = p_st->fKnobX;
    fY = p_st->fKnobY - static_cast<float>(lH);
  } else {
    fLeft = p_st->fKnobX - static_cast<float>(lHalfW);
    fRight = p_st->fKnobX + static_cast<float>(lHalfW);
    fTop = p_st->fKnobY - static_cast<float>(lHalfH) + static_cast<float>(lH);
    fBottom = p_st->fKnobY + static_cast<float>(lHalfH) + static_cast<float>(lH);
    fX = p_st->fKnobX - static_cast<float>(lW);
    fY = p_st->fKnobY;
  }
  const float a8_fQuad[8] = {fLeft, fTop, fRight, fTop, fRight, fBottom, fLeft, fBottom};
  // The quad is stored before the nodes are tested, so it is kept up to date even when the track
  // or the knob has no graphic.
  std::memcpy(p_st->a8_fKnobQuad, a8_fQuad, sizeof(a8_fQuad));
  if (p_stTrack != nullptr && p_stKnob != nullptr) {
    Menu_fn_vSetObjectPosition(p_stKnob, fX, fY);
    p_stTrack->p_stFirstChild = nullptr;
    fn_vPrepend(p_stTrack, p_stKnob);
  }
  return p_stTrack;
}

// The text nodes get no position here: fn_p_stLayoutLines has already moved their extent and box
// quads to the cell.
stMenu2DObject *Menu_fn_p_stLayoutTextLines(int32_t lAreaSlot, int32_t lObject) {
  auto *p_st = fn_p_stKind<stMenuListBoxObject>(lAreaSlot, lObject, eMenuKindListBox);
  if (p_st == nullptr) return nullptr;
  return fn_p_stLayoutLines(p_st, [](stMenuListLine *p_stLine, float, float) { return p_stLine->stText.p_st2D; });
}

stMenu2DObject *Menu_fn_p_stLayoutImageLines(int32_t lAreaSlot, int32_t lObject) {
  auto *p_st = fn_p_stKind<stMenuListBoxObject>(lAreaSlot, lObject, eMenuKindListBox);
  if (p_st == nullptr) return nullptr;
  const float fListW = p_st->a_fQuad[2] - p_st->a_fQuad[0], fListH = p_st->a_fQuad[7] - p_st->a_fQuad[1];
  return fn_p_stLayoutLines(p_st, [p_st, fListW, fListH](stMenuListLine *p_stLine, float fX, float fY) {
    // Selected lines use graphics 0 to 2 and the others 3 to 5, by state; a state above 2 counts
    // as 0. An unselected line in state 2 thus takes graphic 5.
    const int32_t lBase = p_stLine->bSelected != 0 ? 0 : 3;
    const int32_t lIndex = lBase + (p_stLine->ucState <= 2 ? p_stLine->ucState : 0);
    stMenu2DObject *p_stNode = p_stLine->a6_stStateGraphic[lIndex].p_st2D;
    // Puts the image's position at the middle of its cell, measured from the centre of the list.
    // In a list 200 wide with cells 100 wide and no gap, the first column gives 50 + 0 - 100 = -50
    // and the second 50 + 100 - 100 = 50.
    if (p_stNode != nullptr)
      Menu_fn_vSetObjectPosition(p_stNode, 0.5f * p_st->fCellW + fX - 0.5f * fListW,
                                 0.5f * p_st->fCellH + fY - 0.5f * fListH);
    return p_stNode;
  });
}

stMenu2DObject *Menu_fn_p_stListSceneNode(int32_t lAreaSlot, int32_t lObject) {
  auto *p_st = fn_p_stKind<stMenuListBoxObject>(lAreaSlot, lObject, eMenuKindListBox);
  if (p_st == nullptr) return nullptr;
  // The former lines are dropped before the new layout, so lines scrolled out of view do not
  // remain among the children.
  if (p_st->stBackground.p_st2D != nullptr) p_st->stBackground.p_st2D->p_stFirstChild = nullptr;
  // The first line decides for the whole list: an image key of -1 means text lines. An empty list
  // takes the image path, which places nothing and returns the bare background.
  if (p_st->lNbLines > 0 && p_st->a_p_stLine != nullptr && p_st->a_p_stLine[0] != nullptr &&
      p_st->a_p_stLine[0]->lImageKey == -1)
    return Menu_fn_p_stLayoutTextLines(lAreaSlot, lObject);
  return Menu_fn_p_stLayoutImageLines(lAreaSlot, lObject);
}

// The two scroll text kinds are left out because Menu_fn_vLinkObjectScene links their text as the
// main node. Sliders and list boxes do not get their text node linked at all.
stMenu2DObject *Menu_fn_p_stTextSceneNode(int32_t lAreaSlot, int32_t lObject) {
  stMenuObject *p_st = fn_p_stObject(lAreaSlot, lObject);
  if (p_st == nullptr || p_st->eKind == eMenuKindScrollText || p_st->eKind == eMenuKindInstScrollText ||
      p_st->eKind == eMenuKindSlider || p_st->eKind == eMenuKindListBox)
    return nullptr;
  return p_st->stText.p_st2D;
}

// Needs the area's background node as the parent. The object's main node is chosen by kind, then
// linked together with its text; a kind without a main node still gets its text linked, apart from
// those that return early.
void Menu_fn_vLinkObjectScene(int32_t lAreaSlot, int32_t lObject) {
  stMenuArea *p_stArea = fn_p_stArea(lAreaSlot);
  stMenuObject *p_st = fn_p_stObject(lAreaSlot, lObject);
  if (p_stArea == nullptr || p_st == nullptr || p_stArea->stBackground.p_st2D == nullptr) return;
  stMenu2DObject *p_stNode = nullptr;
  switch (p_st->eKind) {
  case eMenuKindGo: p_stNode = Menu_fn_p_stGoSceneNode(lAreaSlot, lObject); break;
  case eMenuKindGoBack: p_stNode = Menu_fn_p_stGoBackSceneNode(lAreaSlot, lObject); break;
  case eMenuKindEditBox: p_stNode = Menu_fn_p_stEditBoxSceneNode(lAreaSlot, lObject); break;
  case eMenuKindAction: p_stNode = Menu_fn_p_stActionSceneNode(lAreaSlot, lObject); break;
  case eMenuKindRadio: p_stNode = Menu_fn_p_stRadioSceneNode(lAreaSlot, lObject); break;
  case eMenuKindCheck: p_stNode = Menu_fn_p_stCheckSceneNode(lAreaSlot, lObject); break;
  case eMenuKindStObject: p_stNode = static_cast<stMenuStaticObject *>(p_st)->stGraphic.p_st2D; break;
  case eMenuKindStValue: p_stNode = static_cast<stMenuStaticValueObject *>(p_st)->stGraphic.p_st2D; break;
  case eMenuKindInstStObject:
  case eMenuKindInstStValue: {
    auto *p_stInst = static_cast<stMenuInstanceObject *>(p_st);
    const char *szText = fn_szCurrentInstance(p_stInst->a_p_stInstance, p_stInst->lNbInstances, p_stInst->lCurrent);
    // Only the eMenuKindInstStObject kind copies the instance's string into the text node. For
    // eMenuKindInstStValue the instance supplies just the image.
    if (p_st->eKind == eMenuKindInstStObject && szText != nullptr && p_st->stText.p_st2D != nullptr)
      Menu_fn_vSetTextString(p_st->stText.p_st2D, szText);
    if (p_stInst->a_p_stInstance != nullptr && p_stInst->lCurrent >= 0 && p_stInst->lCurrent < p_stInst->lNbInstances &&
        p_stInst->a_p_stInstance[p_stInst->lCurrent] != nullptr)
      p_stNode = p_stInst->a_p_stInstance[p_stInst->lCurrent]->stImage.p_st2D;
    break;
  }
  case eMenuKindScrollText: p_stNode = p_st->stText.p_st2D; break;
  case eMenuKindInstScrollText: {
    auto *p_stInst = static_cast<stMenuInstanceScrollTextObject *>(p_st);
    const char *szText = fn_szCurrentInstance(p_stInst->a_p_stInstance, p_stInst->lNbInstances, p_stInst->lCurrent);
    // Without a current instance the node keeps the string it had and is still linked.
    if (szText != nullptr && p_st->stText.p_st2D != nullptr) Menu_fn_vSetTextString(p_st->stText.p_st2D, szText);
    p_stNode = p_st->stText.p_st2D;
    break;
  }
  case eMenuKindSlider: p_stNode = Menu_fn_p_stSliderSceneNode(lAreaSlot, lObject); break;
  case eMenuKindListBox: p_stNode = Menu_fn_p_stListSceneNode(lAreaSlot, lObject); break;
  case eMenuKindGraph: {
    // The GRAPHs of a page share one record: it is linked once, at its first slot.
    for (int32_t n = 0; n <= lAreaSlot; ++n)
      for (int32_t k = 0; k < (n < lAreaSlot ? fn_lNbObjects(n) : lObject); ++k)
        if (fn_p_stObject(n, k) == p_st) return;
    // The graph's lines come first, its background after them.
    p_stNode = static_cast<stMenuGraphObject *>(p_st)->stBackground.p_st2D;
    // The background is emptied because it may still hold children from an earlier link.
    if (p_stNode != nullptr) p_stNode->p_stFirstChild = nullptr;
    stMenu2DObject *p_stLines = Menu_fn_p_stGraphSceneNode(lAreaSlot, lObject);
    // Prepending turns the order round: the background goes in first so that the lines end up
    // ahead of it. Both are children of the area's node, not one of the other.
    fn_vPrepend(p_stArea->stBackground.p_st2D, p_stNode);
    fn_vPrepend(p_stArea->stBackground.p_st2D, p_stLines);
    return;
  }
  default: return; // TAB: no node
  }
  stMenu2DObject *p_stAreaNode = p_stArea->stBackground.p_st2D;
  stMenu2DObject *p_stText = Menu_fn_p_stTextSceneNode(lAreaSlot, lObject);
  // The text goes in first, so the main node ends up ahead of it in the area's list. The
  // comparison keeps one shared node from being linked twice.
  if (p_stText != nullptr && p_stText != p_stNode) fn_vPrepend(p_stAreaNode, p_stText);
  fn_vPrepend(p_stAreaNode, p_stNode);
}

// Undoes the links of the previous scene, then builds those of the current page. When
// g_bMenuRelink is set, the old root is not followed at all and is simply replaced; the flag holds
// for one call.
void Menu_fn_vLinkPageScene() {
  if (g_bMenuRelink) {
    g_bMenuRelink = false;
  } else if (g_p_stMenuPageScene != nullptr) {
    Menu_fn_vUnlinkSiblings(g_p_stMenuPageScene->p_stFirstChild);
    g_p_stMenuPageScene->p_stFirstChild = nullptr;
  }
  stMenuPage *p_stPage = g_p_stMenuCurrentPage;
  // The root is kept in the global so that the next call can undo this scene even if the current
  // page has changed by then.
  g_p_stMenuPageScene = p_stPage != nullptr ? p_stPage->stBackground.p_st2D : nullptr;
  stMenu2DObject *p_stRoot = g_p_stMenuPageScene;
  if (p_stRoot == nullptr) return;
  // Links left on the root itself would carry the tree walk out of the page, so all four are
  // cleared.
  p_stRoot->p_stFirstChild = p_stRoot->p_stNextSibling = p_stRoot->p_stPrevSibling = p_stRoot->p_stParent = nullptr;
  for (int32_t n = 0; n < p_stPage->lNbAreas && p_stPage->a_p_stAreas != nullptr; ++n) {
    stMenuArea *p_stArea = p_stPage->a_p_stAreas[n];
    // Inactive areas stay out of the tree, and their objects with them, so they are not drawn.
    if (p_stArea == nullptr || p_stArea->lActive == 0 || p_stArea->stBackground.p_st2D == nullptr) continue;
    // The area's list must be empty before its objects are prepended to it. The areas themselves
    // end up in reverse slot order under the root.
    p_stArea->stBackground.p_st2D->p_stFirstChild = nullptr;
    fn_vPrepend(p_stRoot, p_stArea->stBackground.p_st2D);
    for (int32_t k = 0; k < p_stArea->lNbObjects; ++k) Menu_fn_vLinkObjectScene(n, k);
  }
}

void Menu_fn_vUnlinkPageScene() {
  // Clearing the global afterwards means the next Menu_fn_vLinkPageScene has no old scene to undo.
  if (g_p_stMenuPageScene != nullptr) Menu_fn_vUnlinkTree(g_p_stMenuPageScene);
  g_p_stMenuPageScene = nullptr;
}

// The chain runs through first children; the nodes' own siblings are left to the caller.
void Menu_fn_vFreeLineNodes(stMenu2DObject *p_stNode) {
  while (p_stNode != nullptr && p_stNode->ucKind == C_ucMenu2DLine) {
    // The next node is read first because the node holding the link is freed below. The chain ends
    // at the first node that is not a line.
    stMenu2DObject *p_stNext = p_stNode->p_stFirstChild;
    Menu_fn_vForgetGraphLine(p_stNode);
    if (p_stNode->p_vData != nullptr) Menu_fn_vFreeRecord(&p_stNode->p_vData);
    Menu_fn_vFree2DObject(&p_stNode);
    p_stNode = p_stNext;
  }
}

void Menu_fn_vUnlinkTree(stMenu2DObject *p_stNode) {
  if (p_stNode == nullptr) return;
  // Line nodes are freed here, while nodes of other kinds only lose their links and live on. A
  // pointer to a line node must therefore not be used after its tree has been unlinked.
  if (p_stNode->ucKind == C_ucMenu2DLine) {
    Menu_fn_vFreeLineNodes(p_stNode);
    return;
  }
  // The children are handled while the link to them still exists; the next line clears it.
  Menu_fn_vUnlinkSiblings(p_stNode->p_stFirstChild);
  p_stNode->p_stFirstChild = p_stNode->p_stNextSibling = p_stNode->p_stPrevSibling = p_stNode->p_stParent = nullptr;
}

void Menu_fn_vUnlinkSiblings(stMenu2DObject *p_stNode) {
  // The siblings one after the other (no recursion along a long list).
  while (p_stNode != nullptr) {
    // Read before the call, since Menu_fn_vUnlinkTree either clears this link or frees the node.
    stMenu2DObject *p_stNext = p_stNode->p_stNextSibling;
    Menu_fn_vUnlinkTree(p_stNode);
    p_stNode = p_stNext;
  }
}
