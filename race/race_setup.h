// Race launch, loading and start: the competitor records, the settling run and the
// display parameters of a race.
#pragma once
#include <cstdint>

struct stCar;

extern int32_t g_lNominalStep; // 16.16 s of one nominal frame: 1092 (1/60 s) or 936 (1/70 s)
extern int32_t g_lDemoCarCount;
extern int32_t g_lScreenBufferSize; // bytes of the software screen buffer
extern uint8_t g_bWideScreenBuffer;
extern uint8_t g_bTrueColourBuffer;
extern uint8_t g_bSingleView;
extern int32_t g_a_lViewOffset[2]; // view 1's offset beside (x) or below (y) view 0
extern int32_t g_lSettlingSteps;   // steps the last settling run made
// Settled reference of each race car for the replay: position height less its lowest wheel.
extern int32_t g_a_lSettledReference[26];

int32_t fn_lLaunchRace(const char *szCircuitFile, int32_t lLaps, int32_t lComputers, int32_t lHumans, stCar *a_stCars,
                       int32_t lFlag);
int32_t fn_lLoadRace(const char *szCircuitFile, int32_t lLaps, int32_t lComputers, int32_t lHumans, stCar *a_stCars,
                     int32_t lFlag);
void fn_vStartRace();
// The launch's count of human players: more than the two player views is the fatal error
// "Too much human players in Table_Joueurs (max=2)"; fewer than two has no split screen.
void fn_vTakePlayerCount(int32_t lHumans);
void fn_vCreateCompetitors();
// Competitor i's flags, player index and driver from its grid slot; returns its gearbox
// flags. The players' slots get the human drivers; any other slot a human driver when the
// competitor's kind (ulKeptKind, the flags it had; in a network race the slot's driver
// kind, copied into the flags) says human, else a computer driver. A car that another
// machine drives (kinds 5 and 6 of a network race) gets no local driver.
uint8_t fn_ucSetCompetitorDriver(int32_t i, uint32_t ulKeptKind, bool bNetworkRace);
// A player's grid-slot word names his slot in its low byte.
bool fn_bIsPlayersGridSlot(int32_t lSlot, int32_t lPlayer);
// The gearbox flags of a player's car: 4 (automatic shifting) when he chose the automatic
// gearbox or when the slot's identifier differs from his slot word above its low byte,
// else 2.
uint8_t fn_ucPlayerGearboxFlags(int32_t lSlot, int32_t lPlayer);
void fn_vPrepareRaceStart();
void fn_vSetupRaceDisplay();
void fn_vLoadRaceCars();
// Every face of the cars' shadow structures (the companions of their part entries) as the
// texture sets describe them: a Gouraud face is the fatal error "FILEIO" "READEXP"; all of
// them then take the textured code '@', drawn through the shadow texture's alpha.
void fn_vCheckCarShadowFaces();
void fn_vInitRaceEffects();
void fn_vResetPhysicsFactors();
void fn_vSetScreenBufferSize(uint8_t ucDisplayMode);
void fn_vSetSplitScreenWindows();
void fn_vReorderGridForPlayers();
// The frame clear colour from the circuit's three colour bits: in the palette modes the
// palette index in all four bytes, else red, green and blue full for bits 0, 1 and 2.
void fn_vSetClearColour();
// Empties the tyre-mark strip table and gives each wheel of the human grid slots a strip.
void fn_vReserveTyreMarkStrips();
// Copies the three words of a texture palette header.
void fn_vCopyPaletteHeader(uint32_t *a_ulTo, const uint32_t *a_ulFrom);
// The palette of each car's texture set, kept when its car object is bound.
extern int32_t g_a_lCarSetPalette[26];
// Seeds every generator of the race from the race seed, so that a race is repeatable
// from its seed and inputs.
void fn_vSeedRaceRandom(uint32_t ulSeed);

// The race loader's skip byte: cleared at start-up and by every race load.
extern uint8_t g_ucRaceLoadSkip;
