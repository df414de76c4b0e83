// Car bank reader: texture project, 3D car models with part descriptors, texture
// sets and the model table.
#include "sim/carbank.h"

#include <cstring>

#include "core/erm.h"
#include "core/error.h"
#include "core/ksbf.h"
#include "core/mmg.h"
#include "race/roster.h"
#include "render/palette.h"
#include "render/tex_project.h"

// Loads the car bank into global tables that the rest of the game reads. fn_vReadCarBank walks the
// stream once, in file order: texture project, 3D models with their part descriptors, model
// records, texture sets, then the pass that turns record indices into pointers. Later stages check
// their indices against the counts left by earlier ones, so the order can't be changed. The roster
// must be loaded first, since it supplies the project name and the number of records. The code
// after each failed check relies on fn_vBadFile not returning.
st3DCarEntry g_ax_st3DCars[NB_MAX_3DCARS];
int32_t g_lNb3DCars;
stDescTextCar g_ax_stDescTextCars[NB_MAX_DESC_TEXT_CARS];
int32_t g_lNbDescTextCars;
stCarModelEntry g_ax_stCarModels[NB_MAX_MODEL_TABLE];
int32_t g_lNbCarModels;
int32_t g_lCarTextureProject = -1;
int32_t g_a_lCarPalettes[NB_MAX_MODEL_TABLE];

namespace {

constexpr const char *C_szBadBank = "READBUF";

// Allocation of the part descriptors and texture sets: "MEMORY" "ALLOC" with the record's name.
void *fn_p_vBankAlloc(size_t ulSize, const char *szRecord) {
  // A zero count is legal in the bank: it gives a null array and no error, so users must go by the
  // count and not the pointer.
  if (ulSize == 0) return nullptr;
  void *p_v = MEM_fn_p_vAlloc(ulSize);
  Erm_fn_bTranslateError(g_ucMemModuleId, g_ucGameModuleId, GAME_C_uwErrAlloc, GAME_C_uwFatalBelow);
  if (!p_v) fn_vFatalError("MEMORY", "ALLOC", szRecord);
  // Readers depend on this zero fill: pointers and counts they don't set, such as the entry arrays
  // of an empty descriptor, stay null or zero.
  std::memset(p_v, 0, ulSize);
  return p_v;
}

void fn_vReadName(char *szField, stKSBFFile *p_stFile) {
  char szText[C_ulKsbfStringSize];
  KSBF_fn_vReadString(szText, p_stFile);
  // The text is measured in a local buffer before the copy. The longest name accepted is
  // C_lCarNameSize - 1 characters, which leaves room for the terminator.
  if (std::strlen(szText) >= static_cast<size_t>(C_lCarNameSize)) fn_vBadFile(p_stFile, C_szBadBank);
  std::strcpy(szField, szText);
}

// A count of the file, at least ulItemBytes each in what is left of the stream.
int32_t fn_lReadCount(stKSBFFile *p_stFile, size_t ulItemBytes) {
  const int32_t lCount = static_cast<int32_t>(KSBF_fn_ulReadU32(p_stFile));
  fn_vCheckCount(lCount, ulItemBytes, p_stFile, C_szBadBank);
  return lCount;
}

// Structure count of the model whose part entries are being read.
int32_t g_lCurrentStructures = 0;

// Tests against g_lCurrentStructures, which fn_vReadBinaryOODDescriptors must set before any entry
// is read. For a model of 10 structures, -1 to 9 pass and 10 is refused.
void fn_vCheckStructure(int32_t lIndex, stKSBFFile *p_stFile) {
  // -1 stands for none; any other index must name a structure of the model.
  if (lIndex < -1 || lIndex >= g_lCurrentStructures) fn_vBadFile(p_stFile, C_szBadBank);
}

} // namespace

// Forgets the loaded bank without freeing the memory its pointers refer to. The palette list is
// left as it was.
void fn_vResetCarBank() {
  g_lNb3DCars = 0;
  g_lNbDescTextCars = 0;
  g_lNbCarModels = 0;
  g_lCarTextureProject = -1;
  std::memset(g_ax_st3DCars, 0, sizeof g_ax_st3DCars);
  std::memset(g_ax_stDescTextCars, 0, sizeof g_ax_stDescTextCars);
  std::memset(g_ax_stCarModels, 0, sizeof g_ax_stCarModels);
}

void fn_vReadBinaryOODEntries(stKSBFFile *p_stFile, stOODEntry *p_stEntries, int32_t lCount) {
  for (int32_t e = 0; e < lCount; ++e) {
    stOODEntry &stEntry = p_stEntries[e];
    stEntry.lIntact = static_cast<int32_t>(KSBF_fn_ulReadU32(p_stFile));
    stEntry.lIntactCompanion = static_cast<int32_t>(KSBF_fn_ulReadU32(p_stFile));
    // Only the low 16 bits are checked, so 0x0000FFFF passes as -1. The field keeps all 32 bits,
    // and code that indexes with it has to take the low half.
    fn_vCheckStructure(static_cast<int16_t>(stEntry.lIntact), p_stFile);
    fn_vCheckStructure(static_cast<int16_t>(stEntry.lIntactCompanion), p_stFile);
    const uint32_t ulLevels = KSBF_fn_ulReadU32(p_stFile);
    // The comparison is unsigned and comes before the cast, so a count with its top bit set is
    // refused too instead of turning negative. The levels and items are fixed arrays inside the
    // entry, hence the hard limits.
    if (ulLevels > static_cast<uint32_t>(NB_MAX_OOD_LEVELS)) fn_vBadFile(p_stFile, C_szBadBank);
    stEntry.lNbLevels = static_cast<int32_t>(ulLevels);
    for (uint32_t l = 0; l < ulLevels; ++l) {
      stOODLevel &stLevel = stEntry.a_stLevel[l];
      const uint32_t ulItems = KSBF_fn_ulReadU32(p_stFile);
      if (ulItems > static_cast<uint32_t>(NB_MAX_OOD_ITEMS)) fn_vBadFile(p_stFile, C_szBadBank);
      stLevel.lNbItems = static_cast<int32_t>(ulItems);
      for (uint32_t i = 0; i < ulItems; ++i) {
        stOODItem &stItem = stLevel.a_stItem[i];
        stItem.wStructure = static_cast<int16_t>(KSBF_fn_uwReadU16(p_stFile));
        stItem.wHitKey = static_cast<int16_t>(KSBF_fn_uwReadU16(p_stFile));
        stItem.lCompanion = static_cast<int32_t>(KSBF_fn_ulReadU32(p_stFile));
        fn_vCheckStructure(stItem.wStructure, p_stFile);
        fn_vCheckStructure(static_cast<int16_t>(stItem.lCompanion), p_stFile);
      }
    }
  }
}

// Reaches the descriptor through g_ax_st3DCars, so the model must already be registered there and
// its descriptor array allocated. A count of zero or less allocates nothing and leaves the pointer
// null.
void fn_vAllocOODEntries(int32_t lNbMain, int32_t lNbWheel, int32_t lDesc, int32_t lModel) {
  stOODDesc &stDesc = g_ax_st3DCars[lModel].p_st3DCar->p_stOODDesc[lDesc];
  stDesc.wNbMainObj = static_cast<int16_t>(lNbMain);
  stDesc.wNbWheel = static_cast<int16_t>(lNbWheel);
  if (lNbMain > 0)
    stDesc.OODMainObj = static_cast<stOODEntry *>(
        fn_p_vBankAlloc(sizeof(stOODEntry) * lNbMain, "p_stSVF->p_stOODDesc[_lNumDesc].OODMainObj"));
  if (lNbWheel > 0)
    stDesc.OODWheel = static_cast<stOODEntry *>(
        fn_p_vBankAlloc(sizeof(stOODEntry) * lNbWheel, "p_stSVF->p_stOODDesc[_lNumDesc].OODWheel"));
}

void fn_vReadBinaryOODDescriptors(stKSBFFile *p_stFile, int32_t lModel) {
  st3DCar *p_stCar = g_ax_st3DCars[lModel].p_st3DCar;
  // The smallest descriptor takes 8 bytes: two 16-bit counts and one 32-bit value.
  const int32_t lNbDesc = fn_lReadCount(p_stFile, 8);
  p_stCar->lNbDesc = lNbDesc;
  p_stCar->p_stOODDesc = static_cast<stOODDesc *>(fn_p_vBankAlloc(sizeof(stOODDesc) * lNbDesc, "p_stCar->p_stOODDesc"));
  g_lCurrentStructures = p_stCar->lNbStructures;
  for (int32_t d = 0; d < lNbDesc; ++d) {
    // The counts are signed, so a stored 0x8000 or more becomes negative and is treated as no
    // entries by the tests below.
    const int16_t wMain = static_cast<int16_t>(KSBF_fn_uwReadU16(p_stFile));
    const int16_t wWheel = static_cast<int16_t>(KSBF_fn_uwReadU16(p_stFile));
    p_stCar->p_stOODDesc[d].ulValue = KSBF_fn_ulReadU32(p_stFile);
    // Each entry takes at least its three words.
    fn_vCheckCount(static_cast<int64_t>(wMain > 0 ? wMain : 0) + (wWheel > 0 ? wWheel : 0), 12, p_stFile, C_szBadBank);
    fn_vAllocOODEntries(wMain, wWheel, d, lModel);
    if (wMain > 0) fn_vReadBinaryOODEntries(p_stFile, p_stCar->p_stOODDesc[d].OODMainObj, wMain);
    if (wWheel > 0) fn_vReadBinaryOODEntries(p_stFile, p_stCar->p_stOODDesc[d].OODWheel, wWheel);
  }
}

void fn_vReadBinary3DCar(stKSBFFile *p_stFile) {
  if (g_lNb3DCars >= NB_MAX_3DCARS) fn_vBadFile(p_stFile, C_szBadBank);
  const int32_t lModel = g_lNb3DCars;
  st3DCarEntry &stEntry = g_ax_st3DCars[lModel];
  fn_vReadName(stEntry.szName, p_stFile);
  st3DCar *p_stCar = static_cast<st3DCar *>(fn_p_vReaderAlloc(sizeof(st3DCar), "Objet", "p_st3DCar"));
  // Part entries name structures in 16 bits.
  const int32_t lNbStructures = fn_lReadCount(p_stFile, 40);
  if (lNbStructures > INT16_MAX) fn_vBadFile(p_stFile, C_szBadBank);
  p_stCar->lNbStructures = lNbStructures;
  p_stCar->pp_stStructure = static_cast<stObjet **>(
      fn_p_vReaderAlloc(sizeof(stObjet *) * lNbStructures, "Objet", "p_st3DCar->pp_stStructure"));
  for (int32_t s = 0; s < lNbStructures; ++s) {
    stObjet *p_stObj = Lecture_Objet(p_stFile, g_szRosterCarProject, C_lCarTextureSetNumber, 1);
    p_stObj->Englobant =
        static_cast<stPrisme *>(fn_p_vReaderAlloc(sizeof(stPrisme), "Englobant", "fn_vReadBinary3DCar"));
    fn_vReadPrisme(p_stObj->Englobant, p_stFile);
    // Set after Lecture_Objet so that these values replace whatever it left there; they are the
    // same for each car structure and do not come from the bank.
    p_stObj->Type = C_ucObjectCarStructure;
    p_stObj->Resistance = 1000000;
    p_stObj->Frottement = 0;
    p_stCar->pp_stStructure[s] = p_stObj;
  }
  // The model must be in the table before the descriptors are read, because
  // fn_vReadBinaryOODDescriptors and fn_vAllocOODEntries look it up by index.
  stEntry.p_st3DCar = p_stCar;
  g_lNb3DCars = lModel + 1;
  fn_vReadBinaryOODDescriptors(p_stFile, lModel);
}

void fn_vReadCarTextureSet(stKSBFFile *p_stFile, const st3DCar *p_st3DCar, const char *szProject, int32_t) {
  if (g_lNbDescTextCars >= NB_MAX_DESC_TEXT_CARS) fn_vBadFile(p_stFile, C_szBadBank);
  stDescTextCar &stSet = g_ax_stDescTextCars[g_lNbDescTextCars];
  fn_vReadName(stSet.szName, p_stFile);
  // Read without fn_lReadCount because zero or a negative number is accepted here and means an
  // empty set with no descriptor array.
  const int32_t lNbStructures = static_cast<int32_t>(KSBF_fn_ulReadU32(p_stFile));
  // A set describes structures of its model: never more than the model has.
  if (lNbStructures > p_st3DCar->lNbStructures) fn_vBadFile(p_stFile, C_szBadBank);
  stSet.lNbStructures = lNbStructures > 0 ? lNbStructures : 0;
  if (lNbStructures > 0)
    stSet.p_stDescText = static_cast<stDescText *>(
        fn_p_vBankAlloc(sizeof(stDescText) * lNbStructures, "g_ax_stDescTextCars[g_lNbDescTextCars].p_stDescText"));
  for (int32_t s = 0; s < lNbStructures; ++s) {
    stDescText &stDesc = stSet.p_stDescText[s];
    // Each structure stores its triangles first and its quads second, in the same layout apart
    // from the number of vertices.
    for (int32_t lKind = 0; lKind < 2; ++lKind) {
      const int32_t lNbVertices = lKind == 0 ? 3 : 4;
      // A face takes at least 5 bytes: one of flags and four of value. Textured faces add a pair
      // of 32-bit coordinates per vertex, 24 bytes for a triangle and 32 for a quad.
      const int32_t lCount = fn_lReadCount(p_stFile, 5);
      stFaceDesign *p_stValues = static_cast<stFaceDesign *>(
          fn_p_vBankAlloc(sizeof(stFaceDesign) * lCount, "g_ax_stDescTextCars[g_lNbDescTextCars].p_stDescText"));
      uint8_t *p_ucFlags =
          static_cast<uint8_t *>(fn_p_vBankAlloc(lCount, "g_ax_stDescTextCars[g_lNbDescTextCars].p_stDescText"));
      for (int32_t f = 0; f < lCount; ++f) {
        uint8_t ucFlags = KSBF_fn_ucReadU8(p_stFile);
        const uint32_t ulValue = KSBF_fn_ulReadU32(p_stFile);
        // For untextured faces the value is the colour itself. For textured ones it is the texture
        // number to look up in the project.
        if (ucFlags == C_ucFaceFlat || ucFlags == C_ucFaceGouraud) {
          p_stValues[f].ulColour = ulValue;
        } else if (ucFlags == C_ucFaceTextured || ucFlags == (C_ucFaceTextured | C_ucFaceGouraud)) {
          int32_t a_lUV[8] = {};
          // The coordinates must be consumed even if the texture turns out to be missing, or the
          // next face would be read from the wrong place.
          for (int32_t i = 0; i < 2 * lNbVertices; ++i) a_lUV[i] = static_cast<int32_t>(KSBF_fn_ulReadU32(p_stFile));
          const int32_t lTexture =
              fn_lFindTextureInProject(szProject, static_cast<int32_t>(ulValue), a_lUV, lNbVertices);
          if (lTexture == -1) {
            // Missing from the project: a white Gouraud face.
            p_stValues[f].ulColour = 0xFFFFFF;
            ucFlags = static_cast<uint8_t>((ucFlags | C_ucFaceGouraud) & ~C_ucFaceTextured);
          } else if (lTexture == -2) {
            // On -2 the first element of a_lUV is taken as the colour of the face, not as a
            // coordinate. A face that was only textured becomes flat, while a textured Gouraud
            // face stays Gouraud.
            p_stValues[f].ulColour = static_cast<uint32_t>(a_lUV[0]);
            ucFlags = static_cast<uint8_t>((ucFlags | (ucFlags == C_ucFaceTextured ? C_ucFaceFlat : C_ucFaceGouraud)) &
                                           ~C_ucFaceTextured);
          } else {
            stFaceTexture *p_stTex = static_cast<stFaceTexture *>(
                fn_p_vBankAlloc(sizeof(stFaceTexture), "g_ax_stDescTextCars[g_lNbDescTextCars].p_stDescText"));
            p_stTex->wTexture = static_cast<int16_t>(lTexture);
            for (int32_t i = 0; i < lNbVertices; ++i) {
              p_stTex->a_fUV[i][0] = static_cast<float>(a_lUV[2 * i]);
              p_stTex->a_fUV[i][1] = static_cast<float>(a_lUV[2 * i + 1]);
            }
            p_stValues[f].T_Des = p_stTex;
          }
        }
        // Stored last because the cases above may have changed the flags. They tell whether
        // ulColour or T_Des was filled, so a replaced face must not keep its textured bit.
        p_ucFlags[f] = ucFlags;
      }
      if (lKind == 0) {
        stDesc.lNbTriangles = lCount;
        stDesc.p_stTriangleValue = p_stValues;
        stDesc.p_ucTriangleFlags = p_ucFlags;
      } else {
        stDesc.lNbQuads = lCount;
        stDesc.p_stQuadValue = p_stValues;
        stDesc.p_ucQuadFlags = p_ucFlags;
      }
    }
  }
  ++g_lNbDescTextCars;
}

void fn_vReadCarBank() {
  fn_vResetCarBank();
  stKSBFFile stFile;
  if (KSBF_fn_lOpenFormat(C_szCarBankFile, KSBF_eFormatCarBank, &stFile) == -1)
    fn_vFatalError("BINARY", "OPEN", C_szCarBankFile);
  if (KSBF_fn_ulReadU32(&stFile) != C_ulCarBankFormatWord) fn_vBadFile(&stFile, "CHEKSUM");
  // The project names one palette per car of the game: one livery per racing team of the roster.
  g_lNbGameCars = g_lNbRosterTeams;
  // Comes before the models and sets, whose textures are looked up in the project.
  g_lCarTextureProject = Lis_Projet_Texture(0, g_a_lCarPalettes, C_lProjCarBank, &stFile, NB_MAX_MODEL_TABLE);
  const uint32_t ulModels = KSBF_fn_ulReadU32(&stFile);
  if (ulModels > static_cast<uint32_t>(NB_MAX_3DCARS)) fn_vBadFile(&stFile, C_szBadBank);
  for (uint32_t i = 0; i < ulModels; ++i) fn_vReadBinary3DCar(&stFile);
  // One model-table record per roster driver; the table is as large as the roster.
  const int32_t lRecords = g_lNbRosterDrivers;
  // The bank holds no count for these records; the roster's driver count sets how many are read. A
  // roster that doesn't match the bank would shift every later read.
  for (int32_t r = 0; r < lRecords; ++r) {
    stCarModelEntry &stEntry = g_ax_stCarModels[r];
    fn_vReadName(stEntry.szName, &stFile);
    stEntry.l3DCar = static_cast<int32_t>(KSBF_fn_ulReadU32(&stFile));
    stEntry.lDescText = static_cast<int32_t>(KSBF_fn_ulReadU32(&stFile));
    // The models are all loaded, so l3DCar can be checked here. lDescText has to wait until the
    // texture sets have been read.
    if (stEntry.l3DCar < 0 || stEntry.l3DCar >= g_lNb3DCars) fn_vBadFile(&stFile, C_szBadBank);
  }
  const uint32_t ulSets = KSBF_fn_ulReadU32(&stFile);
  // Set j takes its car from record j, so there can't be more sets than records: with 22 drivers,
  // a 23rd set would have no model to be checked against.
  if (ulSets > static_cast<uint32_t>(NB_MAX_DESC_TEXT_CARS) || ulSets > static_cast<uint32_t>(lRecords))
    fn_vBadFile(&stFile, C_szBadBank);
  for (uint32_t j = 0; j < ulSets; ++j)
    fn_vReadCarTextureSet(&stFile, g_ax_st3DCars[g_ax_stCarModels[j].l3DCar].p_st3DCar, g_szRosterCarProject,
                          C_lCarTextureSetNumber);
  const uint32_t ulEntries = KSBF_fn_ulReadU32(&stFile);
  if (ulEntries > static_cast<uint32_t>(NB_MAX_MODEL_TABLE) || ulEntries > static_cast<uint32_t>(lRecords))
    fn_vBadFile(&stFile, C_szBadBank);
  // Only the first ulEntries records get their pointers; any others keep the null pointers from
  // fn_vResetCarBank. Several records may share a car or a texture set, so these pointers are
  // references and not separate copies.
  for (uint32_t k = 0; k < ulEntries; ++k) {
    stCarModelEntry &stEntry = g_ax_stCarModels[k];
    if (stEntry.lDescText < 0 || stEntry.lDescText >= g_lNbDescTextCars) fn_vBadFile(&stFile, C_szBadBank);
    stEntry.p_st3DCar = g_ax_st3DCars[stEntry.l3DCar].p_st3DCar;
    stEntry.p_stDescText = g_ax_stDescTextCars[stEntry.lDescText].p_stDescText;
  }
  // Published after the pointers are filled in, so the count covers only records that are ready
  // for use.
  g_lNbCarModels = static_cast<int32_t>(ulEntries);
  KSBF_fn_vClose(&stFile);
  KSBF_fn_vSelectVariant(KSBF_eVariantFirst);
}
