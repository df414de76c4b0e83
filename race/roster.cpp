// Roster reader, starting grid and grid placement.
#include "race/roster.h"

#include <cmath>
#include <cstring>

#include "core/error.h"
#include "core/ksbf.h"
#include "platform/plat_clock.h"
#include "race/race_ops.h"
#include "race/race_circuits.h"
#include "race/race_pending.h"
#include "race/race_state.h"
#include "race/timing.h"
#include "race/trackcursor.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "sim/integrate.h"
#include "sim/object3d.h"
#include "sim/sector.h"
#include "sim/setup.h"

// Loads the roster file into linked team and driver tables, fills the grid slots from them, deals
// grid positions and puts cars on their start positions. The slots point into the driver table, so
// the roster must be read before a grid is built. Building seeds the generator, draws computer
// drivers where the mode has them, then finishes the set-up with positions, weather and laps.
// Those draws share one sequence, so changing their order changes the race that a seed gives.
// Positions count from 1 in the slots and become start indices when a car is placed.
stRosterTeam g_a_stRosterTeams[NB_MAX_ROSTER_TEAMS];
int32_t g_lNbRosterTeams;
stRosterDriver g_a_stRosterDrivers[NB_MAX_ROSTER_DRIVERS];
int32_t g_lNbRosterDrivers;
char g_szRosterCarProject[256];
uint8_t g_a_ucMenuSettings[C_lMenuSettingsSize];
uint8_t g_bRosterLoaded;
stGridSlot g_a_stGridSlots[NB_GRID_SLOTS];

namespace {

uint32_t g_ulGridSeed = 1;
// Returns bits 16 to 30 of the new state, a value from 0 to 32767; the low bits of such a
// generator repeat after short periods. From seed 1 the state becomes 2745024 and the draw is 41.
int32_t fn_lDraw() {
  g_ulGridSeed = g_ulGridSeed * 214013u + 2531011u;
  return static_cast<int32_t>((g_ulGridSeed >> 16) & 0x7FFF);
}

// A text of the file into a field of its size, refused when it does not fit.
void fn_vReadText(char *szField, size_t ulSize, stKSBFFile *p_stFile) {
  char szText[C_ulKsbfStringSize];
  KSBF_fn_vReadString(szText, p_stFile);
  // A text exactly as long as the field is refused too, because the terminating zero needs a byte
  // of its own. The copy below relies on this check.
  if (std::strlen(szText) >= ulSize) fn_vBadFile(p_stFile, "READBUF");
  std::strcpy(szField, szText);
}

// Ignores case for the letters a to z and compares other characters exactly.
bool fn_bSameName(const char *a, const char *b) {
  const auto fn_cUp = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
  while (*a && fn_cUp(*a) == fn_cUp(*b)) ++a, ++b;
  // The loop also stops when the first name ends, so both must be at their end here; otherwise a
  // name would match a longer one that begins with it.
  return *a == 0 && *b == 0;
}

// The state alone is not enough: a slot can be marked while it has no driver. Callers read through
// the driver pointer once this is true.
bool fn_bSlotUsed(const stGridSlot &s) { return s.ucState != C_ucGridEmpty && s.p_stRosterDriver; }

// Compares roster ids, not pointers, so two entries with the same id count as one driver.
bool fn_bDriverTaken(const stRosterDriver *p_stDriver) {
  for (const stGridSlot &s : g_a_stGridSlots)
    if (fn_bSlotUsed(s) && s.p_stRosterDriver->ulId == p_stDriver->ulId) return true;
  return false;
}

stRosterDriver *fn_p_stFirstFreeDriver() {
  for (int32_t i = 0; i < g_lNbRosterDrivers; ++i)
    if (!fn_bDriverTaken(&g_a_stRosterDrivers[i])) return &g_a_stRosterDrivers[i];
  return nullptr;
}

stRosterDriver *fn_p_stDriverWithId(uint32_t ulId) {
  for (int32_t i = 0; i < g_lNbRosterDrivers; ++i)
    if (g_a_stRosterDrivers[i].ulId == ulId) return &g_a_stRosterDrivers[i];
  return nullptr;
}

// Gives the slot a driver by the rule of the game mode. A slot still in use counts its own driver
// as taken, so a redraw for a duplicate moves to another driver while one is free. If the roster
// is empty, the modes that draw store null.
void fn_vDrawDriver(stGridSlot &s) {
  stRosterDriver *p_stDriver = nullptr;
  switch (g_ucGameMode) {
  case 3:
  case 5:
    p_stDriver = fn_p_stFirstFreeDriver();
    if (!p_stDriver && g_lNbRosterDrivers > 0) p_stDriver = &g_a_stRosterDrivers[0];
    break;
  case 4: {
    // Mode 4 takes the first listed id that is in the roster and not yet on the grid. An unknown
    // or taken id is passed over, and the list ends at -1 or after 32 entries.
    for (int32_t k = 0; k < 32 && g_a_lCustomDrivers[k] != -1 && !p_stDriver; ++k) {
      stRosterDriver *p = fn_p_stDriverWithId(static_cast<uint32_t>(g_a_lCustomDrivers[k]));
      if (p && !fn_bDriverTaken(p)) p_stDriver = p;
    }
    if (!p_stDriver) p_stDriver = fn_p_stFirstFreeDriver();
    if (!p_stDriver && g_lNbRosterDrivers > 0) p_stDriver = fn_p_stDriverWithId(g_a_stRosterDrivers[0].ulId);
    break;
  }
  case 1:
  case 2: {
    stRosterDriver *a_p_stFree[NB_MAX_ROSTER_DRIVERS];
    int32_t lCount = 0;
    for (int32_t i = 0; i < g_lNbRosterDrivers; ++i)
      if (!fn_bDriverTaken(&g_a_stRosterDrivers[i])) a_p_stFree[lCount++] = &g_a_stRosterDrivers[i];
    // The upper bound is excluded, so the index stays within the drivers collected.
    if (lCount > 0) p_stDriver = a_p_stFree[fn_lRandomBetween(0, lCount)];
    // No free driver left: the first one, as the championship modes do.
    else if (g_lNbRosterDrivers > 0) p_stDriver = &g_a_stRosterDrivers[0];
    break;
  }
  // Other modes leave the slot's driver as it was, so a slot that has just been emptied stays
  // without one.
  default: return;
  }
  s.p_stRosterDriver = p_stDriver;
}

} // namespace

void fn_vSeedGridRandom(uint32_t ulSeed) { g_ulGridSeed = ulSeed; }

// Returns a value from a up to but not including b. For 0 and 3, a draw of 16384 gives 49152 /
// 32768 = 1, and the largest draw, 32767, gives 2. The product is formed in 64 bits so that a wide
// range cannot overflow it. Equal bounds return a, but still use up a draw.
int32_t fn_lRandomBetween(int32_t a, int32_t b) {
  return a + static_cast<int32_t>(static_cast<int64_t>(b - a) * fn_lDraw() / 32768);
}

// Reads strictly in file order, since each field starts where the last one ended. Teams name
// drivers and drivers name teams by index, and the teams come first, so the indices wait in local
// tables until both counts are known and can be turned into pointers.
void fn_vReadMenuInitBSS() {
  stKSBFFile stFile;
  if (KSBF_fn_lOpenFormat(C_szRosterFile, KSBF_eFormatRoster, &stFile) == -1)
    fn_vFatalError("BINARY", "OPEN", C_szRosterFile);
  if (KSBF_fn_ulReadU32(&stFile) != C_ulRosterFormatWord) fn_vBadFile(&stFile, "CHEKSUM");
  fn_vReadText(g_szRosterCarProject, sizeof g_szRosterCarProject, &stFile);
  KSBF_fn_vRead(g_a_ucMenuSettings, sizeof g_a_ucMenuSettings, &stFile);
  g_bRosterLoaded = 1;
  const uint32_t ulTeams = KSBF_fn_ulReadU32(&stFile);
  // The count is checked unsigned and before an entry is stored, so a value that would be negative
  // as a signed number is refused as well.
  if (ulTeams > static_cast<uint32_t>(NB_MAX_ROSTER_TEAMS)) fn_vBadFile(&stFile, "WRITBUF");
  uint32_t aa_ulDriverIndex[NB_MAX_ROSTER_TEAMS][NB_MAX_TEAM_DRIVERS] = {};
  for (uint32_t t = 0; t < ulTeams; ++t) {
    stRosterTeam &stTeam = g_a_stRosterTeams[t];
    // Clears what an earlier read left, so driver pointers beyond the new count do not survive.
    stTeam = stRosterTeam{};
    stTeam.ulId = KSBF_fn_ulReadU32(&stFile);
    fn_vReadText(stTeam.szName, sizeof stTeam.szName, &stFile);
    const uint32_t ulDrivers = KSBF_fn_ulReadU32(&stFile);
    if (ulDrivers > static_cast<uint32_t>(NB_MAX_TEAM_DRIVERS)) fn_vBadFile(&stFile, "WRITBUF");
    stTeam.lNbDrivers = static_cast<int32_t>(ulDrivers);
    stTeam.ucClass = KSBF_fn_ucReadU8(&stFile);
    for (uint32_t d = 0; d < ulDrivers; ++d) aa_ulDriverIndex[t][d] = KSBF_fn_ulReadU32(&stFile);
  }
  g_lNbRosterTeams = static_cast<int32_t>(ulTeams);
  const uint32_t ulDrivers = KSBF_fn_ulReadU32(&stFile);
  if (ulDrivers > static_cast<uint32_t>(NB_MAX_ROSTER_DRIVERS)) fn_vBadFile(&stFile, "WRITBUF");
  uint32_t a_ulTeamIndex[NB_MAX_ROSTER_DRIVERS] = {};
  for (uint32_t d = 0; d < ulDrivers; ++d) {
    stRosterDriver &stDriver = g_a_stRosterDrivers[d];
    stDriver = stRosterDriver{};
    stDriver.ulId = KSBF_fn_ulReadU32(&stFile);
    fn_vReadText(stDriver.szFirstName, sizeof stDriver.szFirstName, &stFile);
    fn_vReadText(stDriver.szName, sizeof stDriver.szName, &stFile);
    fn_vReadText(stDriver.szText3, sizeof stDriver.szText3, &stFile);
    fn_vReadText(stDriver.szCarModel, sizeof stDriver.szCarModel, &stFile);
    fn_vReadText(stDriver.szText5, sizeof stDriver.szText5, &stFile);
    fn_vReadText(stDriver.szCode, sizeof stDriver.szCode, &stFile);
    a_ulTeamIndex[d] = KSBF_fn_ulReadU32(&stFile);
  }
  g_lNbRosterDrivers = static_cast<int32_t>(ulDrivers);
  // Indices become pointers; each must name an entry that was read.
  for (uint32_t t = 0; t < ulTeams; ++t)
    for (int32_t d = 0; d < g_a_stRosterTeams[t].lNbDrivers; ++d) {
      // The limit is the number of drivers read, not the table's capacity: with 20 drivers in the
      // file, index 20 is already refused.
      if (aa_ulDriverIndex[t][d] >= ulDrivers) fn_vBadFile(&stFile, "READBUF");
      g_a_stRosterTeams[t].a_p_stDriver[d] = &g_a_stRosterDrivers[aa_ulDriverIndex[t][d]];
    }
  for (uint32_t d = 0; d < ulDrivers; ++d) {
    if (a_ulTeamIndex[d] >= ulTeams) fn_vBadFile(&stFile, "READBUF");
    g_a_stRosterDrivers[d].p_stTeam = &g_a_stRosterTeams[a_ulTeamIndex[d]];
  }
  KSBF_fn_vClose(&stFile);
  KSBF_fn_vSelectVariant(KSBF_eVariantFirst);
}

// Keeps the human slots, empties the others, then gives each computer car an empty slot and a
// driver. The competitor count decides how many computer cars there are.
void fn_vFillGridWithComputerDrivers() {
  for (stGridSlot &s : g_a_stGridSlots)
    if (!(s.ucState & C_ucGridHuman)) {
      s.ucState = C_ucGridEmpty;
      s.p_stRosterDriver = nullptr;
    }
  // Only human slots can hold a driver at this point, so this parts players who chose the same
  // one. The lower slot keeps the driver and the higher slot draws again.
  for (int32_t i = 0; i < NB_GRID_SLOTS; ++i)
    for (int32_t j = i + 1; j < NB_GRID_SLOTS; ++j)
      if (fn_bSlotUsed(g_a_stGridSlots[i]) && fn_bSlotUsed(g_a_stGridSlots[j]) &&
          g_a_stGridSlots[i].p_stRosterDriver->ulId == g_a_stGridSlots[j].p_stRosterDriver->ulId)
        fn_vDrawDriver(g_a_stGridSlots[j]);
  // The total wins over the separate counts, but never drops below the humans. With 2 humans, 5
  // computers and a total of 8, the computers become 6; with 2 humans and a total of 1, the total
  // becomes 2 and the computers 0.
  if (g_lNbRaceHumans + g_lNbRaceComputers != g_lNbCompetitors) {
    if (g_lNbCompetitors < g_lNbRaceHumans) g_lNbCompetitors = g_lNbRaceHumans;
    g_lNbRaceComputers = g_lNbCompetitors - g_lNbRaceHumans;
  }
  for (int32_t k = 0; k < g_lNbRaceComputers; ++k) {
    stGridSlot *p_stSlot = nullptr;
    for (stGridSlot &s : g_a_stGridSlots)
      if (s.ucState == C_ucGridEmpty) {
        p_stSlot = &s;
        break;
      }
    if (!p_stSlot) continue;
    fn_vDrawDriver(*p_stSlot);
    p_stSlot->ucState = C_ucGridComputer;
    // Marks the slot as not yet placed; the dealing by class picks its candidates by this value.
    p_stSlot->lGridPosition = -1;
    p_stSlot->szName[0] = 0;
  }
}

// Seeding comes before the first draw, so the same seed and settings give the same grid. A client
// that follows a network host skips the driver draws and keeps the slots it has.
void fn_vBuildStartingGrid() {
  g_lSelectedCircuit = 0;
  fn_vSeedGridRandom(g_ulRaceSeed);
  if (!g_bFollowNetworkHost) {
    // Mode 5 adds no computer drivers. The first player's slot receives the first driver of a
    // randomly chosen class 0 team; teams without drivers are left out, so that first driver
    // exists.
    if (g_ucGameMode == 5) {
      stRosterTeam *a_p_stBack[NB_MAX_ROSTER_TEAMS];
      int32_t lCount = 0;
      for (int32_t t = 0; t < g_lNbRosterTeams; ++t)
        if (g_a_stRosterTeams[t].ucClass == 0 && g_a_stRosterTeams[t].lNbDrivers > 0)
          a_p_stBack[lCount++] = &g_a_stRosterTeams[t];
      const int32_t lSlot = g_lPlayerGridSlot[0];
      if (lCount > 0 && lSlot >= 0 && lSlot < NB_GRID_SLOTS)
        g_a_stGridSlots[lSlot].p_stRosterDriver = a_p_stBack[fn_lRandomBetween(0, lCount)]->a_p_stDriver[0];
    } else {
      fn_vFillGridWithComputerDrivers();
    }
  }
  fn_vFinishRaceSetup();
}

// Keeps each valid position with the lowest slot that holds it and moves the others. Slots 0, 1
// and 2 with positions 3, 3 and -1 end with 3, 1 and 2. Valid positions must be marked first, or a
// moved car could take a place that a later slot rightly holds.
void fn_vResolveGridPositionClashes(stGridSlot *a_stSlots) {
  // One element more than the slots, so that positions can index it directly from 1.
  bool a_bTaken[NB_GRID_SLOTS + 1] = {};
  bool a_bMoves[NB_GRID_SLOTS] = {};
  for (int32_t i = 0; i < NB_GRID_SLOTS; ++i) {
    if (!fn_bSlotUsed(a_stSlots[i])) continue;
    const int32_t p = a_stSlots[i].lGridPosition;
    if (p >= 1 && p <= NB_GRID_SLOTS && !a_bTaken[p]) a_bTaken[p] = true;
    else a_bMoves[i] = true;
  }
  // At most 32 slots are used, so a free position is always left for each mover.
  int32_t lFree = 1;
  // The search for a free position only moves forward, because a position once taken is not
  // released.
  for (int32_t i = 0; i < NB_GRID_SLOTS; ++i) {
    if (!a_bMoves[i]) continue;
    while (a_bTaken[lFree]) ++lFree;
    a_stSlots[i].lGridPosition = lFree;
    a_bTaken[lFree] = true;
  }
}

void fn_vDealGridPositions() {
  fn_vDealModeGridPositions();
  // Mend: a car whose class found no place (or a mode that deals none) would keep no grid
  // position, and positions kept from an earlier set-up can clash: each such slot takes the
  // first free position.
  fn_vResolveGridPositionClashes(g_a_stGridSlots);
}

// Positions by the first rule that applies: one shared place, the championship standing, or
// computers ahead of humans. The shared place returns without resolving clashes, which would
// otherwise spread the cars out again.
void fn_vAssignSetupGridPositions(stGridSlot *a_stSlots) {
  // Positions here count from 1, as the slots hold them.
  const bool bEveryone = g_bFollowNetworkHost || (g_ulRaceOptions & 4u);
  if (bEveryone) {
    // A network client's grid comes from its host; with every car ranked first the
    // entries share one place.
    const int32_t lPosition = g_bFollowNetworkHost ? 1 : 8;
    for (int32_t i = 0; i < NB_GRID_SLOTS; ++i)
      if (fn_bSlotUsed(a_stSlots[i])) a_stSlots[i].lGridPosition = lPosition;
    return;
  }
  // While the race counter is 0 there is no standing to go by, and the order at the end of the
  // function is used.
  if ((g_ucGameMode == 3 || g_ucGameMode == 4) && g_lChampionshipRace > 0) {
    // The championship's tables are kept by competitor, and competitor i races from slot i.
    auto fn_bAhead = [](int32_t a, int32_t b) {
      const stChampionship &c = g_stChampionship;
      // More points come first, and equal points are separated by the smaller time.
      return c.a_lPoints[a] != c.a_lPoints[b] ? c.a_lPoints[a] > c.a_lPoints[b] : c.a_rTime[a] < c.a_rTime[b];
    };
    for (int32_t i = 0; i < C_lNbChampionshipCars; ++i) {
      if (!fn_bSlotUsed(a_stSlots[i])) continue;
      // The rank is one more than the number of cars ahead. Cars level on both points and time get
      // the same rank, for example 1, 2, 2, and the clash resolver then moves the later slot to 3.
      int32_t lPosition = 1;
      for (int32_t j = 0; j < C_lNbChampionshipCars; ++j)
        if (j != i && fn_bSlotUsed(a_stSlots[j]) && fn_bAhead(j, i)) ++lPosition;
      a_stSlots[i].lGridPosition = lPosition;
    }
    fn_vResolveGridPositionClashes(a_stSlots);
    return;
  }
  // The other entries from the front, the humans behind them in slot order.
  int32_t lPosition = 1;
  // Two passes share one running position: with three computers and two humans, the computers get
  // 1 to 3 and the humans 4 and 5.
  for (const bool bHumans : {false, true})
    for (int32_t i = 0; i < NB_GRID_SLOTS; ++i)
      if (fn_bSlotUsed(a_stSlots[i]) && ((a_stSlots[i].ucState & C_ucGridHuman) != 0) == bHumans)
        a_stSlots[i].lGridPosition = lPosition++;
}

// Makes a single start position from the road geometry: the centre of the first face that
// qualifies, in sector order and with triangles before quadrilaterals. If no face qualifies, the
// start positions stay as they were.
void fn_vComputeDefaultStartPosition() {
  for (int32_t s = 0; s < g_lNbSecteurs; ++s) {
    const stObjet *p_stRoad = Liste_Secteurs[s].Route;
    if (!p_stRoad || !p_stRoad->P_Sommet) continue;
    const auto fn_bTake = [p_stRoad](const int16_t *a_wVertex, int32_t lCorners) {
      // Every corner index is checked before a vertex is read through it; a face with a bad index
      // is passed over.
      for (int32_t k = 0; k < lCorners; ++k)
        if (a_wVertex[k] < 0 || a_wVertex[k] >= p_stRoad->Nb_Sommets) return false;
      if (p_stRoad->P_Sommet[a_wVertex[0]].x <= 65000) return false;
      // Summed in 64 bits, since three or four 32-bit coordinates can exceed 32 bits before the
      // division.
      int64_t a_llSum[3] = {};
      for (int32_t k = 0; k < lCorners; ++k) {
        const stVector &v = p_stRoad->P_Sommet[a_wVertex[k]];
        a_llSum[0] += v.x;
        a_llSum[1] += v.y;
        a_llSum[2] += v.z;
      }
      stStartPosition &st = g_a_stStartPositions[0];
      st.stPosition = {static_cast<tdrReal>(a_llSum[0] / lCorners), static_cast<tdrReal>(a_llSum[1] / lCorners),
                       static_cast<tdrReal>(a_llSum[2] / lCorners)};
      // The face says nothing of a direction: the start faces along the first axis.
      st.stDirection = {C_rOne, 0, 0};
      g_lNbStartPositions = 1;
      return true;
    };
    for (int32_t t = 0; t < p_stRoad->Nb_Triangles; ++t)
      if (fn_bTake(p_stRoad->P_Triangle[t].a_wVertex, 3)) return;
    for (int32_t q = 0; q < p_stRoad->Nb_Quadrilateres; ++q)
      if (fn_bTake(p_stRoad->P_Quadrilatere[q].a_wVertex, 4)) return;
  }
}

// Modes 0 and 6 put the first player in front, and mode 1 deals the places by team class. Other
// modes return with the positions unchanged, and the clash resolver that runs next fills the gaps.
void fn_vDealModeGridPositions() {
  const int32_t lPlayerSlot = g_lPlayerGridSlot[0];
  stGridSlot *p_stPlayer = lPlayerSlot >= 0 && lPlayerSlot < NB_GRID_SLOTS ? &g_a_stGridSlots[lPlayerSlot] : nullptr;
  if (g_ucGameMode == 0 || g_ucGameMode == 6) {
    if (p_stPlayer) p_stPlayer->lGridPosition = 1;
    return;
  }
  if (g_ucGameMode != 1) return;
  int32_t a_lClassCount[3] = {};
  for (const stGridSlot &s : g_a_stGridSlots)
    if (fn_bSlotUsed(s) && s.p_stRosterDriver->p_stTeam)
      ++a_lClassCount[std::min<int32_t>(s.p_stRosterDriver->p_stTeam->ucClass, 2)];
  // The player's place is noted before the dealing and skipped in the loop, so no other car is
  // drawn for it.
  const int32_t lPlayerPosition = p_stPlayer ? p_stPlayer->lGridPosition : -1;
  for (int32_t p = 1; p <= g_lNbCompetitors; ++p) {
    if (p == lPlayerPosition) continue;
    // The highest class starts in front. With four cars of class 2 and six of class 1, positions 1
    // to 4 go to class 2, 5 to 10 to class 1 and the rest to class 0.
    const int32_t lClass = p <= a_lClassCount[2] ? 2 : (p <= a_lClassCount[2] + a_lClassCount[1] ? 1 : 0);
    stGridSlot *a_p_stCandidate[NB_GRID_SLOTS];
    int32_t lCount = 0;
    for (stGridSlot &s : g_a_stGridSlots)
      if (fn_bSlotUsed(s) && s.lGridPosition == -1 && s.p_stRosterDriver->p_stTeam &&
          s.p_stRosterDriver->p_stTeam->ucClass == lClass)
        a_p_stCandidate[lCount++] = &s;
    // Writing the position takes the car out of later draws, as it no longer holds -1. When the
    // class has no unplaced car left, the position stays open.
    if (lCount > 0) a_p_stCandidate[fn_lRandomBetween(0, lCount)]->lGridPosition = p;
  }
}

// Modes 0 to 2 follow the menu option, where 3 asks for a draw from 0 to 2. Modes 3 to 5 draw
// regardless of the option, and later modes use 0. It runs after the positions are dealt, so their
// draws affect the result.
void fn_vChooseWeather() {
  if (g_ucGameMode <= 2)
    g_lRaceWeather = g_stRaceOptions.ucWeatherOption == 3 ? fn_lRandomBetween(0, 3) : g_stRaceOptions.ucWeatherOption;
  else if (g_ucGameMode <= 5) g_lRaceWeather = fn_lRandomBetween(0, 3);
  else g_lRaceWeather = 0;
}

void fn_vFinishRaceSetup() {
  // The circuits the menus chose, when they chose any.
  fn_vFillCircuitEntriesFromRaceList();
  const bool bPair = g_ucGameMode == 0 || g_ucGameMode == 1 || g_ucGameMode == 6;
  g_a_lModePair[0] = bPair ? 1 : 0;
  g_a_lModePair[1] = bPair ? 4 : 0;
  const int32_t lEntry =
      g_lSelectedCircuit >= 0 && g_lSelectedCircuit < C_lNbMaxCircuitEntries ? g_lSelectedCircuit : 0;
  // A network client keeps the positions, weather and lap count it already has; the mode pair,
  // circuit file name and player pages are set for it as well.
  if (!g_bFollowNetworkHost) {
    fn_vDealGridPositions();
    fn_vChooseWeather();
    // The percentage is rounded down: 5 laps at 50 give 250 / 100 = 2.
    g_lRaceLaps = static_cast<int32_t>(static_cast<int64_t>(g_a_stCircuitEntries[lEntry].lLaps) *
                                       g_stRaceOptions.lRaceLength / 100);
    // Mend: a race is at least one lap: half of a one-lap race gave 0, which the classification
    // counted as one lap while the pit rule and the reports read 0.
    if (g_lRaceLaps < 1) g_lRaceLaps = 1;
  }
  // The precision stops reading after 31 characters, even where the name has no terminator by
  // then.
  std::snprintf(g_szCircuitFile, sizeof g_szCircuitFile, "%.*s.lev", 31, g_a_stCircuitEntries[0].szName);
  fn_vReadPlayerSetupPages(1);
}

// A team is recognised by the car model of its first driver, ignoring case. Without a match the
// result is team 0, which a caller cannot tell from a real match with that team.
int32_t fn_lFindTeamOfCarModel(stCompetitor *p_stComp, const char *szCarModel) {
  int32_t lTeam = 0;
  for (int32_t t = 0; t < g_lNbRosterTeams; ++t) {
    const stRosterTeam &stTeam = g_a_stRosterTeams[t];
    if (stTeam.lNbDrivers > 0 && stTeam.a_p_stDriver[0] &&
        fn_bSameName(stTeam.a_p_stDriver[0]->szCarModel, szCarModel)) {
      lTeam = t;
      break;
    }
  }
  p_stComp->lTeamIndex = lTeam;
  return lTeam;
}

// Puts the car at rest, level and facing along the start direction, then finds the sector under
// each wheel. Position and orientation must be set before the wheel positions are updated, because
// the sector search uses the contact points that follow from them.
int32_t fn_lPlaceCarOnGrid(stCar *p_stCar, const stStartPosition *p_stStart, int32_t lSeatFlag) {
  stMeca &m = p_stCar->stMeca_;
  fn_vResetCarDynamics(&m);
  m.stPosition = p_stStart->stPosition;
  m.stPosition.z += C_rOne;
  // The slope of the start direction is dropped so that forward is at right angles to the vertical
  // up axis. The direction therefore needs a horizontal part; its length does not matter, as it is
  // normalised next.
  stVector stForward = {p_stStart->stDirection.x, p_stStart->stDirection.y, 0};
  fn_rNormalizeVectorPrecise(&stForward);
  const stVector stUp = {0, 0, C_rOne};
  stVector stSide;
  fn_vCrossProduct(&stSide, &stUp, &stForward);
  m.stOrientation.a_stRow[0] = stForward;
  m.stOrientation.a_stRow[1] = stSide;
  m.stOrientation.a_stRow[2] = stUp;
  const double dx = p_stStart->stDirection.x, dy = p_stStart->stDirection.y;
  // The arctangent covers only half a turn, so half a turn is added when x is negative. Direction
  // (-1, -1) gives a quarter of pi first and five quarters after the correction. A zero x is
  // handled apart to avoid the division.
  double dHeading = dx != 0.0 ? std::atan(dy / dx) : (dy >= 0 ? M_PI / 2 : -M_PI / 2);
  if (dx < 0) dHeading += M_PI;
  m.ax_rFreeMotion[C_lFreeYaw] = fn_rFromFloat(dHeading);
  fn_vUpdateWheelPositions(&m);
  for (stWheel &w : m.ax_stWheel) {
    // A wheel without a sector is searched for from its contact point alone, and finding none is
    // fatal. A wheel that has one is checked starting from it, and keeps it when no contact sector
    // is found.
    if (!w.p_stSector) {
      w.p_stSector = fn_p_stFindSector(&w.stContactPoint);
      if (!w.p_stSector) fn_vFatalError("CONC", "WHEEL");
    } else {
      stContactSectors stSectors{};
      if (fn_lGetContactSectors(&w.stContactPoint, w.p_stSector, &stSectors) > 0 && stSectors.lCount > 0)
        w.p_stSector = stSectors.a_p_stSector[0];
    }
    w.ucInContact = 0;
  }
  fn_vSeatTrackCursor(p_stCar, p_stStart, lSeatFlag);
  const int32_t lCar = p_stCar->lCarIndex;
  // A count of -1 is left alone, so a record marked that way stays marked after the car is placed
  // again.
  if (lCar >= 0 && lCar < C_lNbTimingRecords && g_a_stTimingRecord[lCar].lWrongWayCount != -1)
    g_a_stTimingRecord[lCar].lWrongWayCount = 0;
  return 1;
}

// Finds the grid slot through the driver's car model, not the driver's id, so the first used slot
// with that model decides the place.
void fn_vPlaceCompetitorOnGrid(stCompetitor *p_stComp) {
  const stGridSlot *p_stSlot = nullptr;
  if (p_stComp->p_stRosterDriver)
    for (const stGridSlot &s : g_a_stGridSlots)
      if (fn_bSlotUsed(s) && fn_bSameName(s.p_stRosterDriver->szCarModel, p_stComp->p_stRosterDriver->szCarModel)) {
        p_stSlot = &s;
        break;
      }
  // Positions count from 1 and start positions from 0. A missing slot gives -1 and an undealt
  // position gives -2, and both end in the fatal error below, as does a grid with too few start
  // positions.
  const int32_t lStart = p_stSlot ? p_stSlot->lGridPosition - 1 : -1;
  if (lStart < 0 || lStart >= g_lNbStartPositions || lStart >= C_lNbMaxStartPositions) fn_vFatalError("CONC", "DEPART");
  fn_lPlaceCarOnGrid(p_stComp->p_stCar, &g_a_stStartPositions[lStart], 1);
  // Back off the lap jump: the cursor goes back until its stamp is not above half a lap.
  stTrackCursor *p_stCursor = &p_stComp->stCursor;
  // With a lap stamp of 1000, a cursor at 990 steps back until its point's stamp is 500 or less.
  // The step limit ends the walk after one pass over the arc points if no such stamp turns up.
  for (int32_t k = 0; g_bArcsLoaded && p_stCursor->p_stPoint && k < g_lNbArcPoints; ++k) {
    if (p_stCursor->p_stPoint->uwStamp <= g_uwLapStamp / 2) break;
    fn_p_stCursorStepBack(p_stCursor);
  }
}
