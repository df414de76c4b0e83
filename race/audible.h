// Audible cars: of all the cars of a race only five may sound at once. The list keeps
// the near cars to the listener (the camera of view 0), evicting the farthest when a
// nearer one comes; the sound layer asks it before every sound event on a car.
#pragma once
#include <cstdint>

#include "core/maths.h"
#include "race/competitor.h"

struct stPlayerView;

struct stAudibleCar {
  stCompetitor *p_stCompetitor;
  tdrReal rDistance; // |dx| + |dy| + |dz| to the listener
  int32_t lLinked;
};

constexpr int32_t C_lNbAudibleCars = 5;
// Linked cars beyond this distance from the listener are silenced.
constexpr tdrReal C_rAudibleRange = 0x500000; // 80.0

extern stAudibleCar g_a_stAudibleCars[C_lNbAudibleCars];
extern int32_t g_lNbAudibleCars;
extern stAudibleCar g_a_stCarListenerDistance[C_lNbMaxCompetitors];
extern int32_t g_lAudibleLimit;

int32_t fn_vResetAudibleCars();
void fn_vUpdateAudibleCars(const stPlayerView *p_stView);
void fn_vRemoveAudibleCar(stCompetitor *p_stComp);
bool fn_bIsCarAudible(const void *p_vSubject);
bool fn_bSetAudibleCarDistance(stCompetitor *p_stComp, tdrReal rDistance);
bool fn_bAddAudibleCar(stCompetitor *p_stComp, tdrReal rDistance);
void fn_vLinkAudibleCars();
