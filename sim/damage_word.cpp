// Damage state word of the replays, remote damage of network cars, and the
// per-car damage work of the drawing run from the simulation step.
#include "race/race_pending.h"
#include "sim/carbank.h"
#include "sim/damage.h"
#include "sim/damage_services.h"
#include "sim/debris.h"

namespace {

// Mend: bit 13, unused by the fields, holds the main body's second level bit: its own
// field is one bit wide and a level of 2 would otherwise reach the rear part's field.
constexpr uint16_t C_uwMainHighBit = 1u << 13;

int32_t fn_lLevelOf(const stPartDamage *p) { return p ? p->lLevel : 0; }
// Clamps to 0..3 so that a level can't spill out of its two-bit field into the next part's.
uint32_t fn_ulField(const stPartDamage *p) {
  const int32_t l = fn_lLevelOf(p);
  return static_cast<uint32_t>(l < 0 ? 0 : (l > 3 ? 3 : l));
}
void fn_vSetLevel(stPartDamage *p, uint32_t ulLevel) {
  if (p) p->lLevel = static_cast<int32_t>(ulLevel);
}

} // namespace

// From bit 0 up, the word holds front (2 bits), main low bit (1), rear, wheel 0, wheel 2, wheel 1
// and wheel 3 (2 each), then the main high bit. Front 1, main 2 and rear 3 with intact wheels give
// 1 + 0 + 24 + 8192 = 8217. Absent parts are stored as 0.
void fn_vPackDamageState(int32_t lCar, uint16_t *p_uwWord) {
  const uint32_t ulMain = fn_ulField(fn_p_stBodyPart(lCar, 0));
  uint32_t ulWord = fn_ulField(fn_p_stBodyPart(lCar, 1)) + (ulMain & 1) * 4 + fn_ulField(fn_p_stBodyPart(lCar, 2)) * 8 +
                    fn_ulField(fn_p_stWheelPart(lCar, 0)) * 32 + fn_ulField(fn_p_stWheelPart(lCar, 2)) * 128 +
                    fn_ulField(fn_p_stWheelPart(lCar, 1)) * 512 + fn_ulField(fn_p_stWheelPart(lCar, 3)) * 2048;
  if (ulMain & 2) ulWord |= C_uwMainHighBit;
  *p_uwWord = static_cast<uint16_t>(ulWord);
}

// Must mirror the packing, including the wheel order 0, 2, 1, 3. It restores levels alone:
// accumulated damage, hit states and the displayed sub-objects keep their values.
void fn_vUnpackDamageState(int32_t lCar, uint16_t uwWord) {
  fn_vSetLevel(fn_p_stBodyPart(lCar, 1), uwWord & 3);
  fn_vSetLevel(fn_p_stBodyPart(lCar, 0), ((uwWord >> 2) & 1) | ((uwWord & C_uwMainHighBit) ? 2 : 0));
  fn_vSetLevel(fn_p_stBodyPart(lCar, 2), (uwWord >> 3) & 3);
  fn_vSetLevel(fn_p_stWheelPart(lCar, 0), (uwWord >> 5) & 3);
  fn_vSetLevel(fn_p_stWheelPart(lCar, 2), (uwWord >> 7) & 3);
  fn_vSetLevel(fn_p_stWheelPart(lCar, 1), (uwWord >> 9) & 3);
  fn_vSetLevel(fn_p_stWheelPart(lCar, 3), (uwWord >> 11) & 3);
}

// An index of -1 hides the part and its companion; otherwise the record's current sub-object is
// shown with the intact companion.
void fn_vShowRemotePart(stOODEntry *p_stEntry, const stPartDamage *p_stPart, int32_t lMissing) {
  if (!p_stEntry || !p_stPart) return;
  if (lMissing) {
    p_stEntry->wDisplayed = -1;
    p_stEntry->wDisplayedCompanion = -1;
  } else {
    p_stEntry->wDisplayed = static_cast<int16_t>(p_stPart->lSubObject & 0xFFFF);
    p_stEntry->wDisplayedCompanion = static_cast<int16_t>(p_stEntry->lIntactCompanion & 0xFFFF);
  }
}

void fn_vApplyRemoteDamage(stCompetitor *p_stComp) {
  stCar *p_stCar = p_stComp->p_stCar;
  const int32_t lCar = p_stCar->lCarIndex;
  uint8_t D = 0;
  // D describes a lasting state and is applied on every call, whereas E holds events that the call
  // clears, so each one has to be handled in this pass or it is lost.
  const int32_t E = NETCAR_fn_lGetRemoteDamageEvents(p_stComp, &D) & 0xFF;
  const st3DCar *p_stModel = p_stCar->p_st3DCar;
  // The second descriptor is updated only while the car is displayed at detail level 1 and its
  // model has one.
  const bool bLow = p_stCar->lDisplayLod == 1 && p_stModel && p_stModel->lNbDesc > 1;
  auto fn_p_stLow = [&](bool bWheel, int32_t k) -> stOODEntry * {
    if (!bLow) return nullptr;
    const stOODDesc &stD = p_stModel->p_stOODDesc[1];
    if (bWheel) return k < stD.wNbWheel ? &stD.OODWheel[k] : nullptr;
    return k < stD.wNbMainObj ? &stD.OODMainObj[k] : nullptr;
  };
  stMeca &m = p_stCar->stMeca_;
  // Front part, then rear part.
  for (int32_t k = 1; k <= 2; ++k) {
    const int32_t lBit = k == 1 ? 0x10 : 0x20;
    stPartDamage *p_stPart = fn_p_stBodyPart(lCar, k);
    fn_vShowRemotePart(fn_p_stBodyEntry(p_stCar, k), p_stPart, D & lBit);
    if (E & lBit) {
      if (k == 1) {
        // Losing the front releases two structures, 46 and 1, and clears two aero terms; the rear
        // has a single structure and its own two terms.
        fn_vDetachBodyPiece(p_stComp, 46, 2);
        fn_vDetachBodyPiece(p_stComp, 1, 2);
        m.ax_fAero[2] = m.ax_fAero[3] = 0;
      } else {
        fn_vDetachBodyPiece(p_stComp, 2, 2);
        m.ax_fAero[5] = m.ax_fAero[6] = 0;
      }
    }
    fn_vShowRemotePart(fn_p_stLow(false, k), p_stPart, D & lBit);
  }
  for (int32_t w = 0; w < 4; ++w) {
    const int32_t lMask = 1 << w;
    stPartDamage *p_stPart = fn_p_stWheelPart(lCar, w);
    fn_vShowRemotePart(fn_p_stWheelEntry(p_stCar, w), p_stPart, D & lMask);
    if (E & lMask) {
      fn_vDetachWheel(p_stComp, w);
      stWheel &stW = m.ax_stWheel[w];
      // Moves the wheel's physics position as well: wheels 0 and 1 shift towards plus Y, 2 and 3
      // towards minus Y, and 1 and 3 also go back 0.5 in x (0x8000 of 65536).
      switch (w) {
      case 0: stW.stLocalOffset.y += 10000; break;
      case 1:
        stW.stLocalOffset.y += 0x8000;
        stW.stLocalOffset.x -= 0x8000;
        break;
      case 2: stW.stLocalOffset.y -= 10000; break;
      default:
        stW.stLocalOffset.y -= 0x8000;
        stW.stLocalOffset.x -= 0x8000;
        break;
      }
      // These changes are relative and add up, so they belong under the one-time event and not
      // under the lasting state. Wheels 0 and 2 lose 9831 in all (about 0.15), the others 3277
      // (0.05).
      stW.rRadius -= 3277;
      if (w == 0 || w == 2) stW.rRadius -= 6554;
    }
    fn_vShowRemotePart(fn_p_stLow(true, w), p_stPart, D & lMask);
  }
}

void fn_vUpdateDamageAndDebris(stCompetitor *p_stComp) {
  // Runs before the debris check, so damage is updated even when no burst is active.
  fn_vUpdateCarDamage(p_stComp, 0);
  if (!g_bDebrisActive) return;
  // During playback the debris belongs to the car named by the replayed detach word.
  if (g_ucReplayPlaying && static_cast<int32_t>((g_ulReplayDetachWord >> 8) & 31) != p_stComp->p_stCar->lCarIndex)
    return;
  // In playback, bits 8 to 12 of the word select one car, so a pass over all cars advances the
  // debris once: 0x0500 lets only car 5 get here.
  fn_bUpdateDebris();
}
