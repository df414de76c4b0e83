// Drawing of the animated objects (the visible instances, each part placed by its frame)
// and of the pit-box objects, in the current view.
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stAnim;

// Parts drawn.
int32_t fn_lDrawAnimInstance(const stAnim *p_stAnim, const stTransform *p_stCamera);
// Objects drawn: the visible instances' parts and the pit-box objects.
int32_t fn_lDrawAnims(int32_t lView, const stTransform *p_stCamera);
