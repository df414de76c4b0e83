// What the typed codes change in a race: the frame runs the effects the code check has
// just chosen (a race won at once by a chosen car, every car repaired).
#pragma once
#include <cstdint>

// The chosen car wins at once: every car of the ranking is finished, the chosen one
// first (the cars ahead of it move down a place), and the race keeps no records.
void fn_vWinRaceAtOnce(int32_t lCar);
// Every competitor's car repaired with its wheels and 100 litres of fuel, its failures
// reset and the competitor back in the classification.
void fn_vRepairAllCompetitors();
// View 1 follows competitor 0 from the cockpit (the second-view code outside split screen).
void fn_vSetUpSecondView();
// Runs and clears the effects the typed-code check has chosen.
void fn_vApplyTypedCodeEffects();
