// The page scene of each frame: which graphic stands for each object's state, where list
// lines and slider knobs go, and the undoing of the previous frame's links.
#pragma once
#include <cstdint>

#include "menus/menu_kinds.h"

// Relinks the whole page scene under the page's background node: the active areas, each
// with the nodes of its objects.
void Menu_fn_vLinkPageScene();
// Links one object's nodes under its area's node.
void Menu_fn_vLinkObjectScene(int32_t lAreaSlot, int32_t lObject);
// The node that stands for an object of a kind, null when none.
stMenu2DObject *Menu_fn_p_stGoSceneNode(int32_t lAreaSlot, int32_t lObject);
stMenu2DObject *Menu_fn_p_stGoBackSceneNode(int32_t lAreaSlot, int32_t lObject);
stMenu2DObject *Menu_fn_p_stEditBoxSceneNode(int32_t lAreaSlot, int32_t lObject);
stMenu2DObject *Menu_fn_p_stActionSceneNode(int32_t lAreaSlot, int32_t lObject);
stMenu2DObject *Menu_fn_p_stRadioSceneNode(int32_t lAreaSlot, int32_t lObject);
stMenu2DObject *Menu_fn_p_stCheckSceneNode(int32_t lAreaSlot, int32_t lObject);
stMenu2DObject *Menu_fn_p_stSliderSceneNode(int32_t lAreaSlot, int32_t lObject);
stMenu2DObject *Menu_fn_p_stListSceneNode(int32_t lAreaSlot, int32_t lObject);
stMenu2DObject *Menu_fn_p_stLayoutImageLines(int32_t lAreaSlot, int32_t lObject);
stMenu2DObject *Menu_fn_p_stLayoutTextLines(int32_t lAreaSlot, int32_t lObject);
stMenu2DObject *Menu_fn_p_stTextSceneNode(int32_t lAreaSlot, int32_t lObject);
// Undoes the whole page scene and clears its root.
void Menu_fn_vUnlinkPageScene();
// Unlinks the node's next siblings, then its children, then the node itself.
void Menu_fn_vUnlinkSiblings(stMenu2DObject *p_stNode);
void Menu_fn_vUnlinkTree(stMenu2DObject *p_stNode);
// Frees a chain of line nodes (first children, then next siblings that are lines).
void Menu_fn_vFreeLineNodes(stMenu2DObject *p_stNode);
