// Drawing of the animated objects (the visible instances, each part placed by its frame)
// and of the pit-box objects, in the current view.
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stAnim;

// Parts drawn.
int32_t fn_lDrawAnimInstance(const stAnim *p_stAnim, const stTransform *p_stCamera);
// Draws the visible instances' parts and the pit-box objects into view lView.
void fn_vDrawAnims(int32_t lView, const stTransform *p_stCamera);
