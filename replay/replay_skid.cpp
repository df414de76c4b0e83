// The replay keeps a skid-mark state per wheel of the players' cars, apart from the live
// race's strips.
#include "replay/replay_skid.h"

#include "render/skidmarks.h"

void REPLAY_fn_vResetSkidMarks() {
  if (!g_bSkidMarksOn) return;
  for (int32_t lCar = 0; lCar < C_lNbSkidCars; ++lCar) {
    if (!fn_bSkidMarkCar(lCar)) continue;
    for (int32_t w = 0; w < 4; ++w) {
      stSkidMark *&p_st = g_a_p_stReplaySkidMarks[lCar * 4 + w];
      p_st = fn_p_stInitSkidMark(p_st);
    }
  }
}

void REPLAY_fn_vForgetSkidMarks() {
  for (stSkidMark *&p_st : g_a_p_stReplaySkidMarks) p_st = nullptr;
}
