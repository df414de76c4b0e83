// The trajectory pass of a view: the ribbon darkens the road it lies on.
#pragma once
#include "core/maths.h"

struct stSecteur;

// Board state of the darkening pass (ideal-line picture times the vertex alpha, the
// destination scaled by one minus that), the ribbon of the sectors the view sees, then
// the state the scene expects back.
void fn_vDrawIdealTrackPass(stSecteur *p_stCurrent, const stTransform *p_stCamera);
