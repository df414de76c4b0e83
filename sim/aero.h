// Aerodynamic drag, downforce and pitch moment with ground effect and slipstream.
#pragma once
#include "core/maths.h"

struct stCar;

// Drag added to every car's own coefficient, and the base downforce coefficient.
constexpr double C_dBaseDrag = 0.21;
constexpr double C_dBaseDownforce = 0.03;

// Ride height of the car in centimetres: bottom of the main prism minus the mean
// of the wheels' lowest points; a car without a prism gives -1 (no ground effect).
double fn_dRideHeightCm(const stCar *p_stCar);
void fn_vComputeAeroForces(stCar *p_stCar, stVector *p_stForce, stVector *p_stTorque);
