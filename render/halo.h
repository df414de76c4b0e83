// Halos: glows placed in the circuit's sectors, read from the circuit file, drawn late
// in each view as camera-facing billboards when switched on; the start-light gantry is
// made of kind-2 halos.
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stKSBFFile;
struct stSecteur;

constexpr uint32_t C_ulHaloPlain = 1;
constexpr uint32_t C_ulHaloStartLight = 2;

extern int32_t g_lStartLightSector;
extern int32_t g_lStartLightHalo;

// fn_vReadBinaryALO is declared with the circuit reader (sim/circuit.h).
void fn_vClearSectorHalos();
void fn_vFindStartLightHalos();
void fn_vDrawHalos(stSecteur *p_stCurrent, const stTransform *p_stCamera);
void fn_vDrawSectorHalos(stSecteur *p_stSector, const stTransform *p_stCamera);
void fn_vGetHaloTextureRectangle(uint32_t ulKind, float *p_fS0, float *p_fT0, float *p_fS1, float *p_fT1);
