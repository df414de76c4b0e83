// Services of other subsystems that the damage model calls: the renderer's damage
// smoke and lamp flags, the animated objects near a car, the car followed by the
// first player view, the replay's playback state and the network's remote damage.
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stCompetitor;

void fn_vStartDamageSmoke(int32_t lCar);
void fn_vStopDamageSmoke(int32_t lCar);
int32_t fn_lStartAnimsNearCar(stCompetitor *p_stComp);
// Car index followed by player view lView (-1 when none).
int32_t fn_lViewFollowedCar(int32_t lView);
extern tdrReal g_rReplayTimeOffset;
extern uint8_t g_ucReplaySlowMotion;
// Low byte: the detach events received for the car (cleared by the call); *p_ucDamaged
// receives the parts missing. Bits 0-3 wheels 0-3, 0x10 front part, 0x20 rear part.
int32_t NETCAR_fn_lGetRemoteDamageEvents(stCompetitor *p_stComp, uint8_t *p_ucDamaged);
