// The knob of a SLIDER as a position from 0 to 1 on its track, and as a value of a range.
#include "menus/menu_kinds.h"

namespace {

// The kind is checked before the static_cast; null or an object of another kind gives nullptr, so
// reads return position 0 and writes do nothing.
const stMenuSliderObject *fn_p_stSlider(const stMenuObject *p_stObject) {
  return p_stObject != nullptr && p_stObject->eKind == eMenuKindSlider
             ? static_cast<const stMenuSliderObject *>(p_stObject)
             : nullptr;
}

} // namespace

float Menu_fn_fGetSliderPosition(const stMenuObject *p_stObject) {
  const stMenuSliderObject *p_st = fn_p_stSlider(p_stObject);
  if (p_st == nullptr) return 0.0f;
  if (p_st->bVertical != 0) {
    const float fLength = p_st->fTrackEndY - p_st->fTrackStartY;
    // A vertical track counts from its end back to its start: with a track from 100 to 300 and the
    // knob at 250, the position is (300 - 250) / 200 = 0.25.
    return fLength == 0.0f ? 0.0f : (p_st->fTrackEndY - p_st->fKnobY) / fLength;
  }
  const float fLength = p_st->fTrackEndX - p_st->fTrackStartX;
  return fLength == 0.0f ? 0.0f : (p_st->fKnobX - p_st->fTrackStartX) / fLength;
}

float Menu_fn_fGetSliderValue(const stMenuObject *p_stObject, float fMin, float fMax) {
  return fMin + Menu_fn_fGetSliderPosition(p_stObject) * (fMax - fMin);
}

void Menu_fn_vSetSliderPosition(stMenuObject *p_stObject, float fPosition) {
  if (fn_p_stSlider(p_stObject) == nullptr) return;
  auto *p_st = static_cast<stMenuSliderObject *>(p_stObject);
  // Only the setter clamps; the getter returns whatever the knob's coordinates give.
  if (fPosition > 1.0f) fPosition = 1.0f;
  if (fPosition < 0.0f) fPosition = 0.0f;
  if (p_st->bVertical != 0) {
    p_st->fKnobX = p_st->fTrackStartX;
    p_st->fKnobY = p_st->fTrackEndY - (p_st->fTrackEndY - p_st->fTrackStartY) * fPosition;
  } else {
    p_st->fKnobY = p_st->fTrackStartY;
    p_st->fKnobX = p_st->fTrackStartX + (p_st->fTrackEndX - p_st->fTrackStartX) * fPosition;
  }
}

void Menu_fn_vSetSliderValue(stMenuObject *p_stObject, float fValue, float fMin, float fMax) {
  // Equal bounds would divide by zero. A reversed range works: 2.5 between 10 and 0 gives -7.5 /
  // -10 = 0.75.
  Menu_fn_vSetSliderPosition(p_stObject, fMin == fMax ? 0.0f : (fValue - fMin) / (fMax - fMin));
}
