// Stand-ins for the renderer's damage smoke and lamp flags until the renderer lands.
#include "sim/damage_services.h"

uint8_t g_aucLampsLit[26];
void fn_vStartDamageSmoke(int32_t) {}
void fn_vStopDamageSmoke(int32_t) {}
