// Game phases: the table the circuit's phase lists bind to.
#include <cstring>

#include "core/error.h"
#include "race/game_phase.h"

// Keeps a fixed table of named action lists, filled from index 0, where the count is also the next
// free index.
stGamePhase g_a_stGamePhases[NB_MAX_PHASES_JEU];
int16_t g_wNbGamePhases = 0;

stEventAction **fn_p_stAddGamePhase(const char *szName) {
  if (g_wNbGamePhases >= NB_MAX_PHASES_JEU) fn_vFatalError("MEMORY", "STATIC", "NB_MAX_PHASES_JEU");
  stGamePhase *p_stPhase = &g_a_stGamePhases[g_wNbGamePhases++];
  // Clearing first empties the list head and guarantees a terminator after the at most 11
  // characters copied below.
  std::memset(p_stPhase, 0, sizeof *p_stPhase);
  std::strncpy(p_stPhase->szName, szName, sizeof p_stPhase->szName - 1);
  return &p_stPhase->p_stHead;
}

void fn_vInitGamePhases() {
  // Restarting at 0 reuses the entries, so heads bound earlier are cleared; four of the five
  // places are then taken.
  g_wNbGamePhases = 0;
  fn_p_stAddGamePhase("Arrivee");
  fn_p_stAddGamePhase("Charge");
  fn_p_stAddGamePhase("Depart");
  fn_p_stAddGamePhase("FinCourse");
}
