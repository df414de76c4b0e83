// Halos.
#include "render/halo.h"

#include <cstring>

#include "core/error.h"
#include "core/ksbf.h"
#include "render/screen2d.h"
#include "render/transform.h"
#include "sim/circuit.h"
#include "sim/object3d.h"

// Reads the halos of the circuit's sectors and draws those that are switched on. Reading fills two
// parallel arrays per sector, one with positions and one with sizes, colours and kinds, so that
// the positions go to the transform in one call and a halo is then drawn by its index. The two
// indices here name the first start-light halo, or are both -1 when there is none, and are
// searched again at the end of a read.
int32_t g_lStartLightSector = -1;
int32_t g_lStartLightHalo = -1;

namespace {
// The word is the float's bit pattern, not an integer to convert: 0x3F800000 gives 1.0. Copying
// the bytes avoids breaking the aliasing rules.
float fn_fReadFloatBits(stKSBFFile *p_stFile) {
  const uint32_t ul = KSBF_fn_ulReadU32(p_stFile);
  float f;
  std::memcpy(&f, &ul, 4);
  return f;
}
} // namespace

// Resets counts and pointers without freeing the arrays.
void fn_vClearSectorHalos() {
  for (int32_t i = 0; i < g_lNbSecteurs; ++i) {
    Liste_Secteurs[i].Nb_Halos = 0;
    Liste_Secteurs[i].Halo = nullptr;
    Liste_Secteurs[i].Pos_Halos = nullptr;
  }
}

void fn_vReadBinaryALO(stKSBFFile *p_stFile) {
  if (KSBF_fn_ulReadU32(p_stFile) == 0) {
    fn_vClearSectorHalos();
  } else {
    for (int32_t i = 0; i < g_lNbSecteurs; ++i) {
      stSecteur *p_stSect = &Liste_Secteurs[i];
      const int32_t lCount = fn_lReadI32(p_stFile);
      // A halo's positions go through the vertex work arrays: at most their size per sector.
      fn_vCheckCount(lCount, C_ulHaloFileSize, p_stFile, "HALOS");
      if (lCount > C_lNbMaxTransformVertices) fn_vBadFile(p_stFile, "HALOS");
      p_stSect->Nb_Halos = lCount;
      p_stSect->Halo = nullptr;
      p_stSect->Pos_Halos = nullptr;
      if (lCount == 0) continue;
      p_stSect->Halo = static_cast<stHalo *>(
          fn_p_vReaderAlloc((size_t)lCount * sizeof(stHalo), "p_stSect->Halo", "fn_vReadBinaryALO"));
      p_stSect->Pos_Halos = static_cast<stVector *>(
          fn_p_vReaderAlloc((size_t)lCount * sizeof(stVector), "p_stSect->Halo", "fn_vReadBinaryALO"));
      for (int32_t k = 0; k < lCount; ++k) {
        stHalo &h = p_stSect->Halo[k];
        fn_vReadVector(&p_stSect->Pos_Halos[k], p_stFile);
        h.fHalfWidth = fn_fReadFloatBits(p_stFile);
        h.fHalfHeight = fn_fReadFloatBits(p_stFile);
        h.fAlpha = fn_fReadFloatBits(p_stFile);
        h.fRed = fn_fReadFloatBits(p_stFile);
        h.fGreen = fn_fReadFloatBits(p_stFile);
        h.fBlue = fn_fReadFloatBits(p_stFile);
        h.ulKind = KSBF_fn_ulReadU32(p_stFile);
        // The switch is not in the file: a halo starts off, and fn_vDrawSectorHalos skips it until
        // lOn is set.
        h.lOn = 0;
      }
    }
  }
  // Runs on both paths, so a circuit without halos also resets the indices to -1.
  fn_vFindStartLightHalos();
}

void fn_vFindStartLightHalos() {
  g_lStartLightSector = -1;
  g_lStartLightHalo = -1;
  for (int32_t i = 0; i < g_lNbSecteurs; ++i)
    for (int32_t k = 0; k < Liste_Secteurs[i].Nb_Halos; ++k)
      if (Liste_Secteurs[i].Halo[k].ulKind == C_ulHaloStartLight) {
        g_lStartLightSector = i;
        g_lStartLightHalo = k;
        return;
      }
}

void fn_vGetHaloTextureRectangle(uint32_t ulKind, float *p_fS0, float *p_fT0, float *p_fS1, float *p_fT1) {
  // Both known kinds share one rectangle; another value is reported as fatal.
  if (ulKind != C_ulHaloPlain && ulKind != C_ulHaloStartLight) fn_vFatalErrorBox("Unknown HalO type.");
  *p_fS0 = 129.0f;
  *p_fT0 = 129.0f;
  *p_fS1 = 255.0f;
  *p_fT1 = 255.0f;
}

void fn_vDrawSectorHalos(stSecteur *p_stSector, const stTransform *p_stCamera) {
  const int32_t lNb = p_stSector->Nb_Halos;
  if (lNb <= 0 || !p_stSector->Halo || !p_stSector->Pos_Halos) return;
  stMatrix stIdentity;
  // Halo positions are not relative to an object, so the object part of the transform is the
  // identity at the origin.
  fn_vSetIdentityMatrix(&stIdentity);
  const stVector stOrigin = {0, 0, 0};
  stTransform stT;
  fn_vComputeObjectToCamera(&stIdentity, &stOrigin, p_stCamera, &stT);
  fn_vTransformObject(lNb, p_stSector->Pos_Halos, stT, C_lTransformAll);
  // The rectangle is kept from halo to halo and looked up again when the kind changes.
  uint32_t ulKind = p_stSector->Halo[0].ulKind;
  float s0, t0, s1, t1;
  fn_vGetHaloTextureRectangle(ulKind, &s0, &t0, &s1, &t1);
  for (int32_t i = 0; i < lNb && i < C_lNbMaxTransformVertices; ++i) {
    const stHalo &h = p_stSector->Halo[i];
    if (h.lOn == 0) continue;
    if (h.ulKind != ulKind) {
      ulKind = h.ulKind;
      fn_vGetHaloTextureRectangle(ulKind, &s0, &t0, &s1, &t1);
    }
    fn_vDrawBillboard(i, h.fHalfWidth, h.fHalfHeight, s0, t0, s1, t1, h.fRed, h.fGreen, h.fBlue, h.fRed, h.fGreen,
                      h.fBlue, h.fAlpha);
  }
}

// Visible sectors go first and the current one last. Null entries in the list are skipped.
void fn_vDrawHalos(stSecteur *p_stCurrent, const stTransform *p_stCamera) {
  for (int32_t i = 0; i < p_stCurrent->Nb_Visibles; ++i) {
    stSecteur *p_stS = p_stCurrent->Visibles[i];
    if (p_stS && p_stS->Nb_Halos != 0) fn_vDrawSectorHalos(p_stS, p_stCamera);
  }
  if (p_stCurrent->Nb_Halos != 0) fn_vDrawSectorHalos(p_stCurrent, p_stCamera);
}
