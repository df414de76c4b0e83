// Pit boxes of the racing teams.
#pragma once
#include <cstdint>

#include "race/competitor.h"

// Index of the pit box labelled with the first word of the competitor's racing-team name (any case); 0 when none.
int32_t fn_lGetPitBox(const stCompetitor *p_stComp);
