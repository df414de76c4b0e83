// The renderer's effects of the wheels, which the physics requests: wheel particles
// (render/particles.h) and the tyre-dirt pick-up (render/tread.h). Tyre smoke and skid
// marks: render/smoke.h, render/skidmarks.h.
#pragma once
#include <cstdint>

#include "core/maths.h"
#include "render/particles.h"
#include "render/tread.h"

void fn_vSetWheelMarking(int32_t lCar, int32_t lWheel, int32_t lValue);
