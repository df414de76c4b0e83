// The value items of the car set-up pages: sliders with their value texts (dampers,
// anti-roll, gears, brakes, engine speed, ride heights, bump stops) and the stepped angle
// items with a picture (body angles, steering angle, wing inclines). The dictionary
// functions are declared in menus/menu_functions.h.
#pragma once
#include <cstdint>

struct stMenuObject;

// The factor turning a 16.16 angle into a picture position: the float nearest to
// 1 / (divisor x 65536), divisor 15 for the body angles and 25 for the others.
constexpr float C_fBodyAnglePictureFactor = static_cast<float>(1.0 / (15.0 * 65536.0));
constexpr float C_fAnglePictureFactor = static_cast<float>(1.0 / (25.0 * 65536.0));

// The picture shown for a 16.16 angle among lNbInstances pictures (already negated for
// the body angles), held within the pictures.
int32_t fn_lAnglePicture(int32_t lNbInstances, int64_t lAngle, float fFactor);

// A body angle copied to the other wheel of its axle, whose text, value and picture then
// show it.
void fn_vCopyBodyAngleFrontRightToLeft();
void fn_vCopyBodyAngleFrontLeftToRight();
void fn_vCopyBodyAngleRearLeftToRight();
void fn_vCopyBodyAngleRearRightToLeft();
