// Game phases: named lists of event actions that the circuit binds to and the race
// runs at its load ("Charge"), its start ("Depart"), a car's finish ("Arrivee") and
// its end ("FinCourse").
#pragma once
#include <cstdint>

#include "race/events.h"

constexpr int32_t NB_MAX_PHASES_JEU = 5;
struct stGamePhase {
  char szName[12];
  stEventAction *p_stHead;
};
extern stGamePhase g_a_stGamePhases[NB_MAX_PHASES_JEU];
extern int16_t g_wNbGamePhases;
void fn_vInitGamePhases();
stEventAction **fn_p_stAddGamePhase(const char *szName);
