// Computer-driver profiles of the circuit and switching a car between a human and a
// computer driver.
#include "race/driver.h"
#include "race/roster.h"
#include "sim/physics_race.h"
#include "sim/control.h"
#include "sim/physics.h"

// Looks up the circuit's computer-driver profile for a competitor and uses it when the car is
// handed to a computer or a human driver. Both switches replace the two low flag bits, set the
// drive state and install the physics, decision and driver callbacks, so the car's next step runs
// through the new set. The profile search matches the roster driver's text against the loaded
// table and falls back to entry 0.
int32_t g_lNbGhostCars;

namespace {

// Compares at most ulSize characters with ASCII case folded, so a table name that fills its field
// without a terminator still matches.
bool fn_bSameModelName(const char *szA, const char *szB, size_t ulSize) {
  for (size_t i = 0; i < ulSize; ++i) {
    char a = szA[i], b = szB[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
    if (a != b) return false;
    if (a == 0) return true;
  }
  return true;
}

} // namespace

// Index 0 means either a match on the first profile or no match, so callers can use the result
// directly as a table index.
int32_t fn_lFindDriverProfile(const stCompetitor *p_stComp) {
  // Mend: only the profiles the circuit loaded are searched, never past the table.
  int32_t lCount = g_lNbCompetitors + g_lNbGhostCars;
  if (lCount > g_lNbCircuitProfiles) lCount = g_lNbCircuitProfiles;
  if (lCount > C_lNbComputerDriverProfiles) lCount = C_lNbComputerDriverProfiles;
  if (!p_stComp->p_stRosterDriver) return 0;
  // Profiles are named by the roster driver's second text.
  const char *szModel = p_stComp->p_stRosterDriver->szName;
  for (int32_t i = 0; i < lCount; ++i)
    if (fn_bSameModelName(szModel, g_a_stComputerDriverProfile[i].szCarModel,
                          sizeof g_a_stComputerDriverProfile[i].szCarModel))
      return i;
  return 0;
}

void fn_vSetComputerDriver(stCompetitor *p_stComp) {
  const stComputerDriverProfile &stP = g_a_stComputerDriverProfile[fn_lFindDriverProfile(p_stComp)];
  p_stComp->lProfile0 = stP.lProfile0;
  p_stComp->aucSkill[0] = stP.ucStyle;
  p_stComp->aucSkill[1] = stP.ucStyle2;
  p_stComp->aucSkill[2] = stP.ucBrakingSkill;
  p_stComp->aucSkill[3] = stP.ucReliability;
  p_stComp->lProfile1 = stP.lProfile1;
  p_stComp->lArcSpeed = 0;
  p_stComp->lPlayerIndex = 2;
  // Other flag bits are kept, and the remote test below reads this updated word.
  p_stComp->ulFlags = (p_stComp->ulFlags & ~3u) | C_ulCompComputer;
  fn_vSetDriverState(p_stComp, C_ulDrvDrive);
  p_stComp->pfn_vPhysics = fn_vStepCarMechanics;
  p_stComp->pfn_vDecision = fn_vDecisionCallback;
  p_stComp->pfn_vDriver = (p_stComp->ulFlags & C_ulCompRemote) ? fn_vEmptyDriverCallback : fn_vComputerDriverCallback;
}

void fn_vSetHumanDriver(stCompetitor *p_stComp) {
  // A human driver takes just the reliability value from the profile; the other three skill bytes
  // keep their previous contents.
  p_stComp->aucSkill[3] = g_a_stComputerDriverProfile[fn_lFindDriverProfile(p_stComp)].ucReliability;
  p_stComp->ulFlags = (p_stComp->ulFlags & ~3u) | C_ulCompHuman;
  fn_vSetDriverState(p_stComp, C_ulDrvDrive);
  p_stComp->lArcSpeed = 0;
  p_stComp->pfn_vPhysics = fn_vStepCarMechanics;
  p_stComp->pfn_vDecision = fn_vDecisionCallback;
  if (p_stComp->ulFlags & C_ulCompRemote) {
    p_stComp->pfn_vDriver = fn_vEmptyDriverCallback;
  } else {
    p_stComp->pfn_vDriver = fn_vHumanDriverCallback;
    fn_vInitCarTracker(p_stComp);
  }
}
