// The drawn car of the sample installation: closed boxes for the body, wings, wheels,
// damaged body and debris, flat shadows under the body and the wheels, three levels of
// detail, and one texture set per livery (the livery picture on the body's top, the
// team's colour shaded on its sides).
#pragma once
#include <cstdint>
#include <string>

#include "tools/writers/car_bank_writer.h"

// Structures of the drawn car.
constexpr int32_t C_lSampleBody = 0, C_lSampleFrontWing = 1, C_lSampleRearWing = 2, C_lSampleWheel0 = 3;
constexpr int32_t C_lSampleDamagedBody = 7, C_lSampleDebris = 8, C_lSampleBodyShadow = 9, C_lSampleWheelShadow = 10;
constexpr int32_t C_lSampleDetachedWheel = 19, C_lSampleOutline = 20, C_lSampleHub = 21;
constexpr int32_t C_lSampleNose = 26, C_lSampleDamagedLeft = 30, C_lSampleDamagedRight = 31;
constexpr int32_t C_lSampleEngineCover = 34, C_lSampleLooseFrontWing = 46;

stWrtCarModel WRT_fn_stDrawnCarModel(const std::string &szName);
stWrtTextureSet WRT_fn_stDrawnCarTextureSet(const stWrtCarModel &stModel, int32_t lLivery);
