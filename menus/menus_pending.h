// Services of the menu system that the game flow uses; the stand-ins are in
// menus/menus_pending.cpp until the menus are built.
#pragma once
#include <cstdint>

#include "menus/menu_action.h"
#include "menus/menu_ops.h"

// 0 stay in the menus, 1 the sound options, 2 launch the race, 3 quit.
extern uint8_t g_ucMenuExitCode;
void Menu_fn_vResetState();
// The game's start of the menus until its menu data is built: answers as a player would
// (see menus_pending.cpp). The menu engine's own start takes the window and instance too.
bool Menu_fn_bInit(const char *szDescription, const char *szFolder, const char *szStartPage);
void Menu_fn_vClose();
void Menu_fn_vDisplayFrame();
// Loading screen of a race.
// The menus' option bytes the race reads: trajectory display, speed units of the players.
extern uint8_t g_ucMenuTrajectoryOption;
extern uint8_t g_a_ucMenuSpeedUnit[2];
extern uint8_t g_a_ucMenuAutomaticGearbox[2]; // each player's automatic-gearbox option
// Calls seen by the stand-in: menu starts, races chosen.
extern int32_t g_lPendingMenuStarts;
extern int32_t g_lPendingRacesChosen;
// Races the stand-in starts before it quits (1 unless asked for more).
extern int32_t g_lPendingMenuRaces;
// Human players of the race the stand-in chooses (1 unless asked for none).
extern int32_t g_lPendingMenuHumans;
// The game's menu functions of the dictionary not built yet: the name of the last one
// called and the number of calls.
extern const char *g_szPendingMenuFunction;
extern int32_t g_lPendingMenuFunctionCalls;

// ---- stand-ins for the object constructors, the resource cache, the graph record and
// the draw pass until they are built ----
struct stMenuGraphicSlot;
struct stMenuObject;
struct stMenu2DObject;
struct stMenuSurface;
struct stMenuImage;
struct stMenuGlyphFont;
struct stMenuGdiFont;
bool Menu_fn_bCreateGoObject(int32_t lAreaSlot, int32_t lObject);
bool Menu_fn_bCreateGoBackObject(int32_t lAreaSlot, int32_t lObject);
bool Menu_fn_bCreateRadioObject(int32_t lAreaSlot, int32_t lObject);
bool Menu_fn_bCreateTabObject(int32_t lAreaSlot, int32_t lObject);
bool Menu_fn_bCreateEditBoxObject(int32_t lAreaSlot, int32_t lObject);
bool Menu_fn_bCreateStaticObject(int32_t lAreaSlot, int32_t lObject);
bool Menu_fn_bCreateStaticValueObject(int32_t lAreaSlot, int32_t lObject);
bool Menu_fn_bCreateSliderObject(int32_t lAreaSlot, int32_t lObject);
bool Menu_fn_bCreateScrollTextObject(int32_t lAreaSlot, int32_t lObject);
bool Menu_fn_bCreateInstanceObject(int32_t lAreaSlot, int32_t lObject);
bool Menu_fn_bCreateInstanceValueObject(int32_t lAreaSlot, int32_t lObject);
bool Menu_fn_bCreateInstanceScrollTextObject(int32_t lAreaSlot, int32_t lObject);
bool Menu_fn_bCreateListBoxObject(int32_t lAreaSlot, int32_t lObject);
bool Menu_fn_bCreateCheckObject(int32_t lAreaSlot, int32_t lObject);
bool Menu_fn_bCreateActionObject(int32_t lAreaSlot, int32_t lObject);
bool Menu_fn_bCreateGraphObject(int32_t lAreaSlot, int32_t lObject);
// Destroys the sprites that the kind's constructor made (the kinds' own records).
void Menu_fn_vDestroyKindGraphics(stMenuObject *p_stObject, uint8_t ucKind);
// The engine's graph record: made at the start, its zones released with the last page.
void *Menu_fn_p_stCreateGraphObject();
void Menu_fn_vFreeGraphRecord();
void Menu_fn_vBuildImageSprite(stMenuGraphicSlot *p_stSlot, int32_t lLayer, float fX, float fY, int32_t lArea,
                               int32_t lObject, const char *szPath, int32_t lKey);
char *Menu_fn_szLoadTextFile(const char *szPath, int32_t lKey);
void Menu_fn_vReleaseImage(int32_t lKey);
void Menu_fn_vReleaseBitmapFont(int32_t lKey);
void Menu_fn_vReleaseGdiFont(int32_t lKey);
void Menu_fn_vReleaseTextFile(int32_t lKey);
void Menu_fn_vLinkPageScene();
