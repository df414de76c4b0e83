// Pit boxes: a box is labelled with the first word of its racing team's name.
#include "race/pits.h"

#include "race/roster.h"
#include "sim/circuit.h"

namespace {

char fn_cUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether a label equals the first word of a name (up to a space or its end), without regard to case.
bool fn_bLabelIsFirstWord(const char *szLabel, size_t ulLabelSize, const char *szName, size_t ulNameSize) {
  size_t i = 0;
  for (; i < ulNameSize && szName[i] != 0 && szName[i] != ' '; ++i)
    if (i >= ulLabelSize || fn_cUpper(szLabel[i]) != fn_cUpper(szName[i])) return false;
  return i < ulLabelSize && szLabel[i] == 0;
}

} // namespace

int32_t fn_lGetPitBox(const stCompetitor *p_stComp) {
  const int32_t lTeam = p_stComp->lTeamIndex;
  if (lTeam < 0 || lTeam >= g_lNbRosterTeams) return 0;
  const stRosterTeam &stTeam = g_a_stRosterTeams[lTeam];
  for (int32_t b = 0; b < g_lNbPitBoxes && b < C_lNbMaxPitBoxes; ++b)
    if (fn_bLabelIsFirstWord(g_a_stPitBoxes[b].szTeam, sizeof g_a_stPitBoxes[b].szTeam, stTeam.szName,
                             sizeof stTeam.szName))
      return b;
  return 0;
}
