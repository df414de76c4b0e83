// Drawing of the animated objects and the pit-box objects: every part of a visible
// instance is placed by the instance's frame and its keyframe transform and drawn as a
// placed object with the texture set of the owner's team.
#include "render/anim_draw.h"

#include "race/anim.h"
#include "race/competitor.h"
#include "render/scene.h"
#include "render/tex_memory.h"
#include "sim/carbank.h"
#include "sim/circuit.h"
#include "sim/object3d.h"

namespace {

// p in the frame (position, rows): position + p.x row0 + p.y row1 + p.z row2.
stVector fn_stPlace(const stTransform &stF, const stVector &p) {
  const stMatrix &m = stF.stOrientation;
  return {stF.stPosition.x + fn_rMul(p.x, m.a_stRow[0].x) + fn_rMul(p.y, m.a_stRow[1].x) + fn_rMul(p.z, m.a_stRow[2].x),
          stF.stPosition.y + fn_rMul(p.x, m.a_stRow[0].y) + fn_rMul(p.y, m.a_stRow[1].y) + fn_rMul(p.z, m.a_stRow[2].y),
          stF.stPosition.z + fn_rMul(p.x, m.a_stRow[0].z) + fn_rMul(p.y, m.a_stRow[1].z) +
              fn_rMul(p.z, m.a_stRow[2].z)};
}

// Turns v by the rows of m without adding a position, which is what directions such as matrix rows
// need; fn_stPlace is the form for points.
stVector fn_stTurn(const stMatrix &m, const stVector &v) {
  return {fn_rMul(v.x, m.a_stRow[0].x) + fn_rMul(v.y, m.a_stRow[1].x) + fn_rMul(v.z, m.a_stRow[2].x),
          fn_rMul(v.x, m.a_stRow[0].y) + fn_rMul(v.y, m.a_stRow[1].y) + fn_rMul(v.z, m.a_stRow[2].y),
          fn_rMul(v.x, m.a_stRow[0].z) + fn_rMul(v.y, m.a_stRow[1].z) + fn_rMul(v.z, m.a_stRow[2].z)};
}

// The keyframe transform inside the instance's frame, in world terms.
void fn_vCompose(const stTransform &stPlace, const stTransform &stKey, stObjet *p_stObj) {
  // Overwrites the position and matrix held in the model's own object, which instances of the same
  // model share. Each composed object must therefore be drawn before the next instance is
  // composed.
  p_stObj->Position = fn_stPlace(stPlace, stKey.stPosition);
  for (int32_t r = 0; r < 3; ++r)
    p_stObj->Matrice.a_stRow[r] = fn_stTurn(stPlace.stOrientation, stKey.stOrientation.a_stRow[r]);
}

// Teams beyond the number of sets wrap round: team 5 with 3 sets uses set 2. The first test also
// keeps a count of zero away from the modulo, and an owner outside the competitors gets set 0.
int32_t fn_lSetOfTeam(int32_t lNbSets, int32_t lOwner) {
  if (lNbSets <= 1 || lOwner < 0 || lOwner >= g_lNbCompetitors) return 0;
  const int32_t lTeam = g_a_stCompetitor[lOwner].lTeamIndex;
  return lTeam >= 0 ? lTeam % lNbSets : 0;
}

} // namespace

int32_t fn_lDrawAnimInstance(const stAnim *p_stAnim, const stTransform *p_stCamera) {
  const stAnimModel *p_stM = p_stAnim->p_stModel;
  if (!p_stM || !p_stM->p_st3DModel || !p_stM->p_stTransfos || !p_stAnim->p_stTransformSet) return 0;
  const int32_t lNbObjects = p_stM->p_st3DModel->lNbObjects;
  const int32_t lSet = fn_lSetOfTeam(p_stM->lNbSets, p_stAnim->cOwner);
  int32_t lDrawn = 0;
  // Bounded by both the instance's part count and the model's object count, as the two come from
  // different records.
  for (int32_t k = 0; k < p_stAnim->lNbParts && k < lNbObjects; ++k) {
    // With an order table, k is only the drawing position and the table names the part; without
    // one, parts are drawn in index order.
    const int32_t lPart = p_stAnim->p_ucPartOrder ? p_stAnim->p_ucPartOrder[k] : k;
    const stAnimTransform *p_stKey = fn_p_stAnimTransform(p_stAnim, lPart);
    if (lPart >= lNbObjects || !p_stKey) continue;
    stObjet *p_stObj = p_stM->p_st3DModel->pp_stObjects[lPart];
    fn_vCompose(p_stAnim->stPlace, *p_stKey, p_stObj);
    // Sets lie one after another, each with one entry per object: with 10 objects, part 3 of set 2
    // is entry 23.
    const stDescText *p_stLook = p_stM->p_stSets ? &p_stM->p_stSets[lSet * lNbObjects + lPart] : nullptr;
    fn_vDrawPlacedObject(p_stObj, p_stLook, p_stCamera, nullptr, C_ucPlacedAtPosition);
    ++lDrawn;
  }
  return lDrawn;
}

void fn_vDrawAnims(int32_t, const stTransform *p_stCamera) {
  if (!g_bAnimsLoaded) return;
  // The animated objects and pit objects are drawn under their own palette, and the circuit's is
  // selected again at the end. Leaving early in between would leave the wrong palette for later
  // drawing.
  fn_vSelectPalette(g_stAnimMapInfo.lPalette);
  for (int32_t i = 0; i < g_lNbAnims; ++i)
    if (g_a_stAnims[i].ucFlags & C_ucAnimVisible) fn_lDrawAnimInstance(&g_a_stAnims[i], p_stCamera);
  // Pit objects have no keyframes; composing with the identity gives them exactly the position and
  // rotation of their own frame.
  const stTransform stIdentity = {{0, 0, 0}, {{{C_rOne, 0, 0}, {0, C_rOne, 0}, {0, 0, C_rOne}}}};
  for (int32_t i = 0; i < g_lNbPitObjects; ++i) {
    const stPitObject &stP = g_a_stPitObjects[i];
    if (stP.lModel < 0 || stP.lModel >= C_lNbPitObjectModels) continue;
    const stPitObjectModel &stM = g_ax_stPitObjectModels[stP.lModel];
    if (!stM.p_stObjet) continue;
    fn_vCompose(stP.stPlace, stIdentity, stM.p_stObjet);
    // Wraps the object's set into those the model has; the count test avoids a modulo by zero.
    const int32_t lSet = stM.lNbSets > 0 ? stP.lSet % stM.lNbSets : 0;
    fn_vDrawPlacedObject(stM.p_stObjet, stM.p_stSets ? &stM.p_stSets[lSet] : nullptr, p_stCamera, nullptr,
                         C_ucPlacedAtPosition);
  }
  fn_vSelectPalette(g_lCircuitPalette);
}
