// Physics step of a car on full mechanics: control word to engine, gearbox,
// brakes and steering, the forces summed, the body and suspensions integrated,
// the new ground contacts, skid marks and trigger lines.
#pragma once
#include <cstdint>

struct stCompetitor;

constexpr int32_t C_rSlopeHoldSpeed = 0xa0000; // 10 m/s
constexpr int32_t C_rLandingBumpSpeed = 2100000;

// Profiler slot of the physics step.
constexpr long C_lPhysicsProfileSlot = 18;
void fn_vStepCarMechanics(stCompetitor *p_stComp);
void fn_vNoMechanics(stCompetitor *p_stComp);
int32_t fn_bMustBrakeForLimit(stCompetitor *p_stComp);
int32_t fn_lSetComputerProfile(stCompetitor *p_stComp);
// Reverse flags of the last step of each car (wheel spinning backwards).
extern uint8_t g_aa_ucWheelReverse[26][4];
