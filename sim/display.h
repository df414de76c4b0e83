// Display matrices of the car body and wheels, and the tyre marks and smoke of the
// player cars.
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stCar;
struct stMeca;

void fn_vUpdateCarDisplayMatrix(stCar *p_stCar);
// Where the display position of the car stands for its current body state (the display
// matrix is the body orientation).
stVector fn_stCurrentDisplayPosition(const stCar *p_stCar);
int32_t fn_lBuildWheelMatrices(stMeca *p_stMeca, stCar *p_stCar);
void fn_vEmitTyreMarks(stCar *p_stCar, const uint8_t a_ucReverse[4]);
int32_t fn_lTyreMarkHalfWidth(const stCar *p_stCar, int32_t lWheel);
