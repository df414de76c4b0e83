// Objects the game's menu functions remember between calls (a Get keeps its object so that
// a later Set can show it again). They belong to the page on screen: every remembered
// object is forgotten (its slot set to null) when the page is destroyed, so a function
// finding its slot null does nothing.
#pragma once

struct stMenuObject;

// Stores the object in the slot and keeps the slot for the next forgetting. A slot is
// kept once however often it is used; the slots are static pointers of the functions.
void Menu_fn_vRememberObject(stMenuObject **pp_stSlot, stMenuObject *p_stObject);
// Every kept slot becomes null; called when the page is destroyed and at a menu reset.
void Menu_fn_vForgetRememberedObjects();
