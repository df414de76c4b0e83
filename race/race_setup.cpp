// Race launch, loading and start.
#include "race/network_hook.h"
#include "race/replay_hook.h"
#include "race/race_setup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/erm.h"
#include "core/error.h"
#include "core/input.h"
#include "core/mmg.h"
#include "core/settings.h"
#include "core/shell.h"
#include "core/shell_util.h"
#include "core/typedcodes.h"
#include "menus/circuit_entry.h"
#include "menus/menu_action.h"
#include "menus/menu_ops.h"
#include "overlay/hud_race.h"
#include "overlay/race_screens.h"
#include "render/backfire.h"
#include "render/car_sprite.h"
#include "render/display_type.h"
#include "render/mirror.h"
#include "render/background.h"
#include "render/flare.h"
#include "render/fog.h"
#include "render/object_prep.h"
#include "render/palette.h"
#include "render/particles.h"
#include "render/rain.h"
#include "render/screen2d.h"
#include "render/skidmarks.h"
#include "render/sky.h"
#include "render/tex_project.h"
#include "render/smoke.h"
#include "render/tread.h"
#include "render/view_distance.h"
#include "render/viewport.h"
#include "render/weather.h"
#include "race/anim.h"
#include "race/competitor.h"
#include "race/driver.h"
#include "race/events.h"
#include "race/game_phase.h"
#include "race/views.h"
#include "race/game_state.h"
#include "race/game_thread.h"
#include "race/player_setups.h"
#include "race/race_end.h"
#include "race/race_ops.h"
#include "race/race_frame.h"
#include "race/race_pending.h"
#include "race/classification.h"
#include "race/failures.h"
#include "race/timing.h"
#include "race/race_state.h"
#include "race/roster.h"
#include "replay/replay_ghost.h"
#include "replay/replay_records.h"
#include "sim/car.h"
#include "sim/carbank.h"
#include "sim/circuit.h"
#include "sim/loadpics.h"
#include "sim/contact.h"
#include "sim/control.h"
#include "sim/damage.h"
#include "sim/debris.h"
#include "sim/display.h"
#include "sim/loadpics.h"
#include "sim/engine.h"
#include "sim/lod.h"
#include "sim/physics.h"
#include "sim/physics_race.h"
#include "sim/prism.h"
#include "sim/setup.h"
#include "sim/simplified.h"

int32_t g_lNominalStep = 1092;
uint8_t g_ucRaceLoadSkip;
int32_t g_lDemoCarCount;
int32_t g_lScreenBufferSize = 1228800;
uint8_t g_bWideScreenBuffer;
uint8_t g_bTrueColourBuffer;
uint8_t g_bSingleView = 1;
int32_t g_a_lViewOffset[2];
int32_t g_lSettlingSteps;
int32_t g_a_lSettledReference[26];
int32_t g_a_lCarSetPalette[26];

namespace {

constexpr tdrReal C_rSettlingTime = 0x20000; // 2.0 s
constexpr int32_t C_lGameError10 = 10;
constexpr int32_t C_lGridSlotBytes = 44;

bool fn_bSameText(const char *a, const char *b) {
  const auto fn_cUp = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
  while (*a && fn_cUp(*a) == fn_cUp(*b)) ++a, ++b;
  return *a == 0 && *b == 0;
}

// Resets a game block and selects it; a block that cannot be reset is game error 10.
void fn_vResetGameBlock(uint8_t ucBlock) {
  stMemoryBlock *p_stBlock = &g_a_stMemoryBlocks[ucBlock];
  if (!p_stBlock->p_ucBegin) {
    fn_vRaiseGameError(C_lGameError10);
    return;
  }
  MEM_fn_vResetBlock(p_stBlock);
  MEM_fn_vSelectBlock(ucBlock, p_stBlock);
}

// The car object of a competitor: the car-bank model named by its car model, else
// the first; its bounding prism is built for the collisions.
void fn_vBindCarObject(int32_t lCar, const char *szModel) {
  stCar &stC = g_ax_stCars[lCar];
  stC.lCarIndex = lCar;
  const stCarModelEntry *p_stEntry = g_lNbCarModels > 0 ? &g_ax_stCarModels[0] : nullptr;
  for (int32_t m = 0; m < g_lNbCarModels && szModel; ++m)
    if (fn_bSameText(g_ax_stCarModels[m].szName, szModel)) {
      p_stEntry = &g_ax_stCarModels[m];
      break;
    }
  if (p_stEntry && p_stEntry->p_st3DCar) {
    stC.p_st3DCar = p_stEntry->p_st3DCar;
    if (!stC.p_st3DCar->p_stPrisme) fn_vCreateCarPrisme(&stC);
  }
  if (lCar >= 0 && lCar < 26) {
    const int32_t lSet = fn_lFindTextureSet(p_stEntry);
    g_a_lCarSetPalette[lCar] = lSet < g_lNbTextureProjects ? g_ax_stTextureProjects[lSet].lPalette : -1;
  }
}

} // namespace

void fn_vSeedRaceRandom(uint32_t ulSeed) {
  fn_vSeedGridRandom(ulSeed);
  fn_vSeedEventRandom(ulSeed ^ 0x5A5A5A5Au);
  g_ulDebrisSeed = ulSeed ^ 0x0F0F0F0Fu;
  fn_vSeedThrottleCut(ulSeed ^ 0x33333333u);
  fn_vSeedRaceFrameRandom(ulSeed ^ 0x77777777u);
}

void fn_vSetScreenBufferSize(uint8_t ucMode) {
  static constexpr int32_t C_a_lSize[10] = {64000,  307200,  32000,  307200, 1228800,
                                            256000, 1024000, 786432, -1,     1920000};
  if (ucMode < 10 && C_a_lSize[ucMode] > 0) g_lScreenBufferSize = C_a_lSize[ucMode];
  if (ucMode == 1 || ucMode == 4 || ucMode == 6) g_bWideScreenBuffer = 1;
  else if (ucMode == 0) g_bWideScreenBuffer = 0;
  g_bTrueColourBuffer = ucMode > 2 ? 1 : 0;
}

void fn_vSetSplitScreenWindows() {
  g_a_lViewOffset[0] = g_a_lViewOffset[1] = 0;
  if (!g_bSplitScreen) return;
  // Bit 0 of the split mode: view 1 below view 0, else beside it.
  if (g_ucRaceMode & 1) g_a_lViewOffset[1] = g_lScreenHeight / 2;
  else g_a_lViewOffset[0] = g_lScreenWidth / 2;
}

void fn_vSetupRaceDisplay() {
  g_lNominalStep = (g_ucGraphicsMode == 0 || g_ucGraphicsMode == 2) ? 1092 : 936;
  fn_vSetScreenBufferSize(g_ucGraphicsMode);
  if (g_ucGraphicsMode == 4) g_lScreenWidth = 640, g_lScreenHeight = 480;
  else if (g_ucGraphicsMode == 7) g_lScreenWidth = 512, g_lScreenHeight = 384;
  else if (g_ucGraphicsMode == 8) g_lScreenWidth = 640, g_lScreenHeight = 400;
  fn_vSetSplitScreenWindows();
}

void fn_vResetPhysicsFactors() {
  fn_vResetSurfaceTable();
  for (int32_t s = 0; s < C_lNbSurfaces; ++s) g_ax_stSurfaces[s].rGrip = C_rOne;
}

namespace {

// Marks the structures a part entry names as its shadow: the intact companion and the
// companions of its damage levels (low 16 bits, -1 none).
void fn_vMarkShadowStructures(const stOODEntry *a_stEntries, int32_t lCount, std::vector<bool> *p_a_bShadow) {
  auto fn_vMark = [p_a_bShadow](int32_t lValue) {
    const int32_t k = static_cast<int16_t>(lValue & 0xFFFF);
    if (k >= 0 && k < static_cast<int32_t>(p_a_bShadow->size())) (*p_a_bShadow)[k] = true;
  };
  for (int32_t e = 0; a_stEntries && e < lCount; ++e) {
    const stOODEntry &stE = a_stEntries[e];
    fn_vMark(stE.lIntactCompanion);
    for (int32_t l = 0; l < stE.lNbLevels && l < NB_MAX_OOD_LEVELS; ++l)
      for (int32_t i = 0; i < stE.a_stLevel[l].lNbItems && i < NB_MAX_OOD_ITEMS; ++i)
        fn_vMark(stE.a_stLevel[l].a_stItem[i].lCompanion);
  }
}

} // namespace

void fn_vCheckCarShadowFaces() {
  for (int32_t lModel = 0; lModel < g_lNbCarModels && lModel < NB_MAX_MODEL_TABLE; ++lModel) {
    const stCarModelEntry &stEntry = g_ax_stCarModels[lModel];
    const st3DCar *p_stCar = stEntry.p_st3DCar;
    if (!p_stCar || !stEntry.p_stDescText || stEntry.lDescText < 0 || stEntry.lDescText >= g_lNbDescTextCars) continue;
    std::vector<bool> a_bShadow(static_cast<size_t>(std::max<int32_t>(p_stCar->lNbStructures, 0)), false);
    for (int32_t d = 0; p_stCar->p_stOODDesc && d < p_stCar->lNbDesc; ++d) {
      const stOODDesc &stD = p_stCar->p_stOODDesc[d];
      fn_vMarkShadowStructures(stD.OODMainObj, stD.wNbMainObj, &a_bShadow);
      fn_vMarkShadowStructures(stD.OODWheel, stD.wNbWheel, &a_bShadow);
    }
    // The texture set describes the faces the car is drawn with.
    const int32_t lNbDescribed = g_ax_stDescTextCars[stEntry.lDescText].lNbStructures;
    for (int32_t lPass = 0; lPass < 2; ++lPass)
      for (int32_t s = 0; s < lNbDescribed && s < static_cast<int32_t>(a_bShadow.size()); ++s) {
        if (!a_bShadow[s]) continue;
        const stDescText &stDesc = stEntry.p_stDescText[s];
        for (int32_t lKind = 0; lKind < 2; ++lKind) {
          uint8_t *p_ucFlags = lKind == 0 ? stDesc.p_ucTriangleFlags : stDesc.p_ucQuadFlags;
          const int32_t lNbFaces = lKind == 0 ? stDesc.lNbTriangles : stDesc.lNbQuads;
          for (int32_t f = 0; p_ucFlags && f < lNbFaces; ++f) {
            // A shadow is drawn through its texture's alpha: a Gouraud face cannot be one.
            if (lPass == 0 && p_ucFlags[f] == ' ')
              fn_vFatalError("FILEIO", "READEXP", "GOURAUD on shadow !!!", "TEXTURE");
            if (lPass == 1) p_ucFlags[f] = '@';
          }
        }
      }
  }
}

void fn_vLoadRaceCars() {
  fn_vResetGameBlock(C_ucGameBlockRaceSetup);
  SND_fn_vRaceSoundEvent(C_lSoundLoadCarSounds);
  fn_vResetCarBank();
  fn_vReadCarBank();
  fn_vCheckCarShadowFaces();
  MEM_fn_vSelectBlock(C_ucGameBlockRace, &g_a_stMemoryBlocks[C_ucGameBlockRace]);
}

void fn_vInitRaceEffects() {
  // The race block was reset: no emitter of the last race remains.
  fn_vForgetSmokeEmitters();
  fn_vInitDamageSmoke();
  fn_vInitRainSpray();
  fn_vResetCarBackfires();
  fn_vInitSurfaceDirt();
  fn_vSetClearColour();
}

void fn_vSetClearColour() {
  const uint32_t ulBits = g_stCircuitSettings.ucClearColour & 7u;
  if (g_ucGraphicsMode < 3) {
    g_ulClearColour = ulBits * 0x01010101u;
    return;
  }
  // Mend: the board clears with a 0x00RRGGBB colour and converts it to its pixel layout
  // itself; a 16-bit pixel pair would be read as another colour.
  g_ulClearColour = ((ulBits & 1u) ? 0xFF0000u : 0u) | ((ulBits & 2u) ? 0x00FF00u : 0u) | ((ulBits & 4u) ? 0xFFu : 0u);
}

void fn_vReserveTyreMarkStrips() {
  // Mend: the table is emptied even with the marks off: its strips lay in the race block,
  // which the load has just reset.
  for (stSkidMark *&p_st : g_a_p_stSkidMarks) p_st = nullptr;
  if (!g_bSkidMarksOn) return;
  for (int32_t s = 0; s < NB_GRID_SLOTS; ++s) {
    if (!(g_a_stGridSlots[s].ucState & C_ucGridHuman)) continue;
    // Mend: the renderer keeps strips for its 22 cars only.
    if (s >= C_lNbSkidCars) continue;
    for (int32_t w = 0; w < 4; ++w) g_a_p_stSkidMarks[s * 4 + w] = fn_p_stInitSkidMark(nullptr);
  }
}

void fn_vCopyPaletteHeader(uint32_t *a_ulTo, const uint32_t *a_ulFrom) {
  for (int32_t i = 0; i < 3; ++i) a_ulTo[i] = a_ulFrom[i];
}

void fn_vReorderGridForPlayers() {
  static_assert(sizeof(stGridSlot) >= static_cast<size_t>(C_lGridSlotBytes) - 4, "grid slot");
  stGridSlot a_stOrdered[NB_GRID_SLOTS];
  int32_t lCount = 0;
  bool a_bTaken[NB_GRID_SLOTS] = {};
  const int32_t lPlayers = g_bSplitScreen ? 2 : 1;
  int32_t a_lNewSlot[2] = {-1, -1};
  for (int32_t p = 0; p < lPlayers; ++p) {
    const int32_t lSlot = g_lPlayerGridSlot[p];
    if (lSlot < 0 || lSlot >= NB_GRID_SLOTS || a_bTaken[lSlot]) continue;
    a_lNewSlot[p] = lCount;
    a_stOrdered[lCount++] = g_a_stGridSlots[lSlot];
    a_bTaken[lSlot] = true;
  }
  for (int32_t s = 0; s < NB_GRID_SLOTS; ++s) {
    if (a_bTaken[s]) continue;
    a_stOrdered[lCount] = g_a_stGridSlots[s];
    if (a_stOrdered[lCount].ucState != C_ucGridEmpty) a_stOrdered[lCount].ucState = C_ucGridComputer;
    ++lCount;
  }
  std::memcpy(g_a_stGridSlots, a_stOrdered, sizeof g_a_stGridSlots);
  for (int32_t p = 0; p < lPlayers; ++p) g_lPlayerGridSlot[p] = a_lNewSlot[p];
}

bool fn_bIsPlayersGridSlot(int32_t lSlot, int32_t lPlayer) {
  return (static_cast<uint32_t>(lSlot) & 0xFFu) == (static_cast<uint32_t>(g_lPlayerGridSlot[lPlayer]) & 0xFFu);
}

uint8_t fn_ucPlayerGearboxFlags(int32_t lSlot, int32_t lPlayer) {
  const bool bDiffersAboveLowByte =
      (static_cast<uint32_t>(lSlot) >> 8) != (static_cast<uint32_t>(g_lPlayerGridSlot[lPlayer]) >> 8);
  return g_a_stPlayerDrivingOptions[lPlayer].ucGearMode != 0 || bDiffersAboveLowByte ? 4 : 2;
}

uint8_t fn_ucSetCompetitorDriver(int32_t i, uint32_t ulKeptKind, bool bNetworkRace) {
  stCompetitor &c = g_a_stCompetitor[i];
  const stGridSlot &s = g_a_stGridSlots[i];
  // In a network race the flags take the slot's driver kind: bit 0 human, bit 1 computer,
  // bit 2 driven by another machine (the driver set-up then leaves the car without a
  // local driver).
  if (bNetworkRace) c.ulFlags = s.ucState & C_ulCompKindBits;
  uint8_t ucGearbox = 4;
  if (fn_bIsPlayersGridSlot(i, 0)) {
    ucGearbox = fn_ucPlayerGearboxFlags(i, 0);
    c.lPlayerIndex = 0;
    fn_vSetHumanDriver(&c);
  } else if (g_bSplitScreen && fn_bIsPlayersGridSlot(i, 1)) {
    ucGearbox = fn_ucPlayerGearboxFlags(i, 1);
    c.lPlayerIndex = 1;
    fn_vSetHumanDriver(&c);
    g_ucRaceMode.fetch_or(1);
  } else {
    c.lPlayerIndex = 2;
    if (bNetworkRace ? fn_bIsHumanCar(&c) : ulKeptKind == C_ulCompHuman && s.ucState == C_ucGridHuman)
      fn_vSetHumanDriver(&c);
    else fn_vSetComputerDriver(&c);
  }
  return ucGearbox;
}

void fn_vCreateCompetitors() {
  MULTI_fn_vDispatchPlayersForRace();
  const bool bNetworkRace = (g_ucRaceMode & 4) != 0; // bit 2: a network race
  uint8_t a_ucGearbox[C_lNbMaxCompetitors] = {};
  // Mend: the decisions' previous steering belonged to the cars of the race before (a second
  // race in the same run started its cars with the first one's last steering).
  fn_vForgetPreviousSteering();
  for (int32_t i = 0; i < g_lNbCompetitors && i < C_lNbMaxCompetitors; ++i) {
    stCompetitor &c = g_a_stCompetitor[i];
    const stGridSlot &s = g_a_stGridSlots[i];
    const uint32_t ulKeptKind = c.ulFlags & 3u;
    c = stCompetitor{};
    c.p_stCar = &g_ax_stCars[i];
    c.p_stRosterDriver = s.p_stRosterDriver;
    g_ax_stCars[i] = stCar{};
    fn_vBindCarObject(i, s.p_stRosterDriver ? s.p_stRosterDriver->szCarModel : nullptr);
    fn_lFindTeamOfCarModel(&c, s.p_stRosterDriver ? s.p_stRosterDriver->szCarModel : "");
    a_ucGearbox[i] = fn_ucSetCompetitorDriver(i, ulKeptKind, bNetworkRace);
    c.lSavedPlayerIndex = c.lPlayerIndex;
    c.pfn_vDecision = fn_vDecisionCallback;
    c.rGapAhead = 0x7fffffff;
  }
  fn_vReadCarSetups(g_szCircuitFile);
  for (int32_t i = 0; i < g_lNbCompetitors && i < C_lNbMaxCompetitors; ++i) {
    stCompetitor &c = g_a_stCompetitor[i];
    stMeca &m = c.p_stCar->stMeca_;
    fn_vInitCarMechanics(&m, c.p_stCar);
    fn_vAdjustEngineCurve(m.p_curEngineCurve, m.lEngineFriction);
    m.ucGearboxMode = a_ucGearbox[i];
    for (stWheel &w : m.ax_stWheel) w.rPenetration = 0;
    if (!(c.ulFlags & C_ulCompGhost)) fn_vPlaceCompetitorOnGrid(&c);
  }
  // The ghost cars after the real ones, driven by their recordings.
  for (int32_t k = 0; k < g_lNbGhostCars && g_lNbCompetitors + k < C_lNbMaxCompetitors; ++k) {
    const int32_t i = g_lNbCompetitors + k;
    stCompetitor &c = g_a_stCompetitor[i];
    c = stCompetitor{};
    c.p_stCar = &g_ax_stCars[i];
    g_ax_stCars[i] = stCar{};
    fn_vBindCarObject(i, g_a_stPlayerSetup[i].szCarModel);
    c.ulFlags = C_ulCompGhost;
    c.lPlayerIndex = 2;
    c.lSavedPlayerIndex = 2;
    fn_vInitCarMechanics(&c.p_stCar->stMeca_, c.p_stCar);
    GHOST_fn_lSetGhostDriver(&c);
  }
  fn_vApplyPlayerSetups();
  fn_vCreateAllCarDamage();
  fn_vInitMechanicalFailures();
}

void fn_vStartRace() {
  fn_vResetViewports(g_lScreenWidth, g_lScreenHeight);
  fn_vResetCarEventStates();
  const bool bGhosts = GHOST_fn_bGhostRace();
  if (bGhosts) GHOST_fn_lPrepareGhosts();
  fn_vCreateCompetitors();
  fn_vAssignPlayerViews();
  g_lNbRaceHumans = g_lNbHumans;
  g_lNbRaceComputers = g_lNbComputerDrivers;
  fn_vInitRaceCameras();
  fn_vInitFirstPlayerView();
  fn_vResetAudibleCars();
  // The wheel smoke belongs to the human players' cars, known from here.
  fn_vInitWheelSmoke();
  fn_vResetBodyParticles();
  fn_vResetWheelParticles();
  fn_vResetTyreMarks();
  fn_vStopAllDamageSmoke();
  fn_vStopAllRainSpray();
  fn_vAssignCarSprites();
  fn_vStopRain();
  fn_vSeedRaceRandom(g_ulRaceSeed);
  // A race won at once by a typed code keeps no records; the next race does again.
  g_lRecordsDisabled = 0;
  fn_vInitRaceTiming();
  if (bGhosts) GHOST_fn_lLoadGhosts(g_lSelectedCircuit);
  fn_vInitClassification();
  fn_vInitRaceAnims();
  fn_vInitPitStops();
  HAB_fn_vInitRaceScreens();
  for (int32_t v = 0; v < 2; ++v) HAB_fn_vSetSpeedUnit(g_a_stPlayerDrivingOptions[v].ucSpeedUnit == 0, v);
  g_lDeltaTime = 2 * g_lNominalStep;
  g_bStartSettling = 1;
  g_lRaceStartState = 1;
  g_bCollisionsOff = 0;
  g_bRepairAllCars = 0;
  MULTI_fn_vInitRemoteCarsForRace();
  fn_vPrepareComputerDriversStart();
  // The cars settle on their suspensions, brakes on, before the first frame.
  g_lSettlingSteps = 0;
  for (tdrReal t = 0; t < C_rSettlingTime;) {
    t += g_lDeltaTime;
    ++g_lSettlingSteps;
    for (int32_t i = 0; i < g_lNbCompetitors && i < C_lNbMaxCompetitors; ++i) {
      stCompetitor &c = g_a_stCompetitor[i];
      c.ulControl = C_ulCtrlBrake;
      c.rLastImpactTime = -10 * C_rOne;
      if (c.pfn_vPhysics) c.pfn_vPhysics(&c);
      fn_vUpdateCarDisplayMatrix(c.p_stCar);
      c.lCleared0 = 0;
    }
  }
  g_bStartSettling = 0;
  fn_vPlaceRaceViews();
  for (int32_t i = 0; i < g_lNbCompetitors && i < C_lNbMaxCompetitors; ++i) {
    const stMeca &m = g_ax_stCars[i].stMeca_;
    tdrReal rLowest = m.ax_stWheel[0].stLocalOffset.z;
    for (int32_t w = 1; w < 4; ++w)
      if (m.ax_stWheel[w].stLocalOffset.z < rLowest) rLowest = m.ax_stWheel[w].stLocalOffset.z;
    g_a_lSettledReference[i] = m.stPosition.z - rLowest;
    fn_vMeasureRideHeight(&g_ax_stCars[i]);
    g_a_stCompetitor[i].ulControl = 0;
  }
  g_lRaceStartState = 1;
  g_lNbSimplifiedCars = 0;
  g_lNbMechanicsCars = 0;
  g_lSimplifiedBatch = 1;
  g_rRaceTime = 0;
  if (g_ulRaceOptions & 4) g_lRaceStartState = 0;
  SND_fn_vRaceSoundEvent(C_lSoundRaceStart);
  fn_vRunGamePhase("Depart");
}

int32_t fn_lLoadRace(const char *szCircuitFile, int32_t, int32_t, int32_t, stCar *, int32_t) {
  fn_vResetGameBlock(C_ucGameBlockRace);
  fn_vSetupRaceDisplay();
  fn_vSetResolutionFromDisplayType();
  fn_vSelectViewport(0);
  fn_vComputeScreenScaleTables();
  fn_vStartLoadingScreen(50, szCircuitFile);
  fn_vResetPhysicsFactors();
  fn_vDrawLoadingProgress(8);
  fn_vLoadRaceCars();
  fn_vCreateFarSpriteObject();
  fn_vResetGameBlock(C_ucGameBlockAnimations);
  fn_vResetAnims();
  fn_vReadTeamMapPosition();
  MEM_fn_vSelectBlock(C_ucGameBlockRace, &g_a_stMemoryBlocks[C_ucGameBlockRace]);
  fn_vDrawLoadingProgress(20);
  // The display pictures, read once: the ideal-line picture and the effects' skid-mark,
  // explosion and smoke pictures.
  fn_vReadTextGameImages();
  char szTrack[300];
  fn_vSetFileExtension(szTrack, sizeof szTrack, szCircuitFile, "TR6");
  fn_vReadBinaryCircuit(szTrack, 0);
  g_ucRaceLoadSkip = 0;
  fn_vInitRaceCameras();
  fn_vStoreViewCamera(0, C_lStoreCamera | C_lStoreParameters);
  if (g_bSplitScreen) fn_vStoreViewCamera(1, C_lStoreCamera | C_lStoreParameters);
  HAB_fn_vLoadRaceHud();
  fn_vInitSky();
  fn_vInitBackground();
  fn_vLoadFlareTextures();
  if (g_lSkyFadeSlope < 0) g_lSkyFadeSlope = -g_lSkyFadeSlope;
  if (g_bSplitScreen) g_ucBackgroundOn = 0, g_bLensFlareOn = 0;
  fn_vInitRaceEffects();
  fn_vDrawLoadingProgress(55);
  fn_vLoadRainFogTable();
  RVM_fn_vInitMirror();
  fn_vResetWeather();
  fn_vSetRaceWeather(g_lRaceWeather);
  fn_vResetElapsedTime();
  fn_vInitViewDistanceControl();
  // Mend: the frame clear resets the cockpit's state machine when the graphics mode changes,
  // but the menus and the race share mode 4: a race that ended in the cockpit view left it
  // "drawn in both buffers" with its last view type, and the next race never drew its
  // cockpit. Each race's first frame clears as after a mode change.
  fn_vForgetClearedGraphicsMode();
  g_ucRaceEndRequest = 0;
  fn_vReserveTyreMarkStrips();
  fn_vDrawLoadingProgress(65);
  return 0;
}

void fn_vTakePlayerCount(int32_t lHumans) {
  // Mend: the count is checked where the launch takes it: a third human was accepted, only two
  // cars became human cars, and the others counted as humans that nobody drove.
  if (lHumans > C_lNbPlayerViews) fn_vFatalError("MENU", "MESSAGE", "Too much human players in Table_Joueurs (max=2)");
  // Mend: the second view belongs to a second human: a split screen asked for by the settings
  // with one human made competitor 1 a human car while the count stayed 1.
  if (lHumans < 2) g_bSplitScreen = 0;
}

int32_t fn_lLaunchRace(const char *szCircuitFile, int32_t lLaps, int32_t lComputers, int32_t lHumans, stCar *a_stCars,
                       int32_t lFlag) {
  fn_vTakePlayerCount(lHumans);
  if (!fn_bSameText(szCircuitFile, "Test.lev")) {
    char szName[64];
    std::snprintf(szName, sizeof szName, "%s", fn_szFindNameTail(szCircuitFile));
    if (char *p_cDot = std::strrchr(szName, '.')) *p_cDot = 0;
    for (int32_t e = 0; e < C_lNbMaxCircuitEntries; ++e)
      if (g_a_stCircuitEntries[e].szName[0] && fn_bSameText(g_a_stCircuitEntries[e].szName, szName)) {
        g_lSelectedCircuit = e;
        break;
      }
  }
  fn_vResetCarEventStates();
  if (fn_lLoadRace(szCircuitFile, lLaps, lComputers, lHumans, a_stCars, lFlag) == 0) {
    // The race's circuit entry gets the lap length of the circuit read (a distance stamp is
    // a metre): the speeds of the results come from it.
    if (g_lSelectedCircuit >= 0 && g_lSelectedCircuit < C_lNbMaxCircuitEntries)
      g_a_stCircuitEntries[g_lSelectedCircuit].rLapLength = static_cast<tdrReal>(int32_t{g_uwLapStamp} << 16);
    fn_vEndLoadingScreen();
    fn_vStartRace();
    if (g_bIniConfiguration && !(g_ucRaceMode & C_ucRaceModeDemo)) fn_vSetStartViewTypes();
    if (g_ulRaceOptions & 4) fn_vSetTimeAttackCounterAside();
    fn_lUpdateFrameTime();
    fn_vUpdatePedalModes(g_a_stPlayerControl);
    g_a_stPlayerControl[0].ucPedalMode = 255;
    fn_vHandleRaceKeys();
    fn_bPollJoysticks(g_a_stJoystickReading, g_a_stPlayerControl);
    SND_fn_vRaceSoundEvent(C_lSoundCarLoopsStart);
    REPLAY_fn_vResetForRace();
    g_bInRace = 1;
  }
  return 1;
}

void fn_vPrepareRaceStart() {
  MULTI_fn_vSynchroniseStartForRace();
  g_rDemoTime = 0;
  if (g_ulRaceOptions & 4) fn_vSetTimeAttackCounterAside();
  fn_lUpdateFrameTime();
  fn_vUpdatePedalModes(g_a_stPlayerControl);
  g_a_stPlayerControl[0].ucPedalMode = 255;
  fn_vHandleRaceKeys();
  fn_bPollJoysticks(g_a_stJoystickReading, g_a_stPlayerControl);
  SND_fn_vRaceSoundEvent(C_lSoundCarLoopsStart);
  if (g_ucRaceMode & C_ucRaceModeDemo) {
    g_lDemoCarCount = g_lNbCompetitors;
    const int32_t lViews = g_bSplitScreen ? 2 : 1;
    if (g_lDemoCarCount >= 2) {
      int32_t lPrevious = 255;
      for (int32_t v = 0; v < lViews; ++v) {
        const int32_t lCar = ((lPrevious + 1 + fn_lRaceRandom() % (g_lDemoCarCount - 1)) % 256) % g_lDemoCarCount;
        fn_vFollowCar(lCar, v, 18);
        lPrevious = lCar;
      }
    } else if (g_lDemoCarCount == 1) {
      fn_vFollowCar(0, 0, 18);
    }
  }
  g_bInRace = 1;
  fn_vSkipBufferSwaps(3);
}
