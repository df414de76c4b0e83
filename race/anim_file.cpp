// "Anims.BAR": the racing teams' map, the anim models with their keyframe transforms,
// their objects and texture sets, and the pit-box object models.
#include <cstring>

#include "core/error.h"
#include "core/ksbf.h"
#include "core/mmg.h"
#include "core/settings.h"
#include "race/anim.h"
#include "race/game_thread.h"
#include "render/palette.h"
#include "render/tex_project.h"
#include "sim/carbank.h"
#include "sim/object3d.h"

// Loads the animation file into the model tables and prepares the bound face designs of each
// texture set. fn_vReadTeamMapPosition picks the memory block and tests that the file exists;
// fn_lReadAnimsFile then reads the fields in strict file order, since each read starts where the
// last one ended. Team data comes first and sizes the texture sets. The project name and the raw
// texture switch are shared state that must be set before objects are read and designs bound.
stAnimModel g_ax_stAnimModels[C_lNbAnimModels];
stPitObjectModel g_ax_stPitObjectModels[C_lNbPitObjectModels];
stAnimMapInfo g_stAnimMapInfo;
uint8_t g_bAnimsLoaded;

namespace {

constexpr const char *C_szReadA3D = "fn_p_stReadBinaryA3D";
constexpr const char *C_szRead3D = "fn_vReadBinary3DFile";
constexpr const char *C_szExtend = "fn_p_stExtendTextureDescriptor";
constexpr size_t C_ulTransformFileSize = 48;
// Smallest object of the newer layout in the file (counts, type, radius, mass...).
constexpr size_t C_ulMinObjectFileSize = 46;

// Filled by fn_lReadAnimsFile before it binds any design; fn_vBindDesign looks textures up under
// this name.
char g_szAnimProject[C_ulKsbfStringSize];

// A face design bound to the anim project: textured faces hold raw texture numbers.
void fn_vBindDesign(const stFaceDesign &stIn, uint8_t ucFlagsIn, int32_t lNbVertices, bool bTeamPart, int32_t lSet,
                    stFaceDesign *p_stOut, uint8_t *p_ucFlags) {
  *p_ucFlags = ucFlagsIn;
  *p_stOut = stIn;
  if ((ucFlagsIn & C_ucFaceTextured) && stIn.T_Des) {
    int32_t a_lUV[8] = {};
    for (int32_t i = 0; i < lNbVertices; ++i) {
      // There is room for four corners at most. UVs go to the lookup as integers, so fractions are
      // dropped.
      a_lUV[2 * i] = static_cast<int32_t>(stIn.T_Des->a_fUV[i][0]);
      a_lUV[2 * i + 1] = static_cast<int32_t>(stIn.T_Des->a_fUV[i][1]);
    }
    const int32_t lIndex = fn_lFindTextureInProject(g_szAnimProject, stIn.T_Des->wTexture, a_lUV, lNbVertices);
    // Without a texture the face becomes a Gouraud one: white for -1, and for -2 the colour found
    // in the first UV slot after the lookup.
    if (lIndex == -1) {
      *p_ucFlags = C_ucFaceGouraud;
      p_stOut->ulColour = 0xFFFFFF;
    } else if (lIndex == -2) {
      *p_ucFlags = C_ucFaceGouraud;
      p_stOut->ulColour = static_cast<uint32_t>(a_lUV[0]);
    } else {
      // A new record is made instead of changing the object's own: the next set binds the same
      // face again and needs its raw texture number and UVs.
      stFaceTexture *p_stTex =
          static_cast<stFaceTexture *>(fn_p_vReaderAlloc(sizeof(stFaceTexture), "ft4_des", C_szExtend));
      p_stTex->wTexture = static_cast<int16_t>(lIndex);
      for (int32_t i = 0; i < lNbVertices; ++i) {
        p_stTex->a_fUV[i][0] = static_cast<float>(a_lUV[2 * i]);
        p_stTex->a_fUV[i][1] = static_cast<float>(a_lUV[2 * i + 1]);
      }
      p_stOut->T_Des = p_stTex;
    }
  }
  // Team-coloured parts of an untextured face: the set's team shade over the colour.
  if (bTeamPart && lSet > 0 && !(*p_ucFlags & C_ucFaceTextured)) {
    // Flips bits of the two upper colour bytes and leaves the low one: set 1 turns 0xFFFFFF into
    // 0xC0C0FF. The shades 0, 0x3F, 0x7E and 0xBD repeat every four sets, so set 4 is unshaded
    // like set 0.
    const uint32_t ulShade = 0x3F * static_cast<uint32_t>(lSet % 4);
    p_stOut->ulColour = (p_stOut->ulColour & 0xFFFFFF) ^ ((ulShade << 16) | (ulShade << 8));
  }
}

// Reads the part index of four pairs, at offsets 0, 2, 4 and 6. Negative entries are unused, and
// pit objects pass no map, so their faces are not shaded.
bool fn_bTeamPart(const int8_t *a_cPartMap, int32_t lObject) {
  if (!a_cPartMap) return false;
  for (int32_t k = 0; k < 4; ++k)
    if (a_cPartMap[2 * k] >= 0 && a_cPartMap[2 * k] == lObject) return true;
  return false;
}

void fn_vCheckTeamCount(int64_t llCount, stKSBFFile *p_stFile) {
  // Mend: the team count sizes the texture sets of every model; bounded by the roster's teams.
  if (llCount < 0 || llCount > C_lNbMaxAnimTeams) fn_vBadFile(p_stFile, "ANIMTEAMS");
}

// Model 0 has a fixed count, even when flagged for teams. With 11 teams a flagged model gets 11
// sets; with no teams it falls back to 1, so there is at least one set to draw from.
int32_t fn_lSetCount(int32_t lNum, uint8_t ucTeamSets) {
  if (lNum == 0) return C_lNbFirstModelSets;
  if (ucTeamSets == 1 && g_stAnimMapInfo.lNbTeams > 0) return g_stAnimMapInfo.lNbTeams;
  return 1;
}

} // namespace

// Builds the designs of each set from the same objects, which stay unchanged. Sets lie one after
// another: with 6 objects, object 3 of set 2 is descriptor 15. The unnamed parameters have no
// effect.
stDescText *fn_p_stExtendTextureDescriptor(stObjet **pp_stObjects, int32_t lNbObjects, int32_t lNbSets, int32_t,
                                           const int8_t *a_cPartMap, int32_t) {
  if (lNbObjects <= 0 || lNbSets <= 0) return nullptr;
  stDescText *p_stSets = static_cast<stDescText *>(
      fn_p_vReaderAlloc(sizeof(stDescText) * static_cast<size_t>(lNbObjects) * static_cast<size_t>(lNbSets),
                        "p_stDescTextModel", C_szExtend));
  for (int32_t s = 0; s < lNbSets; ++s)
    for (int32_t o = 0; o < lNbObjects; ++o) {
      const stObjet *p_stObj = pp_stObjects[o];
      stDescText &stD = p_stSets[s * lNbObjects + o];
      const bool bTeam = fn_bTeamPart(a_cPartMap, o);
      stD.lNbTriangles = p_stObj->Nb_Triangles;
      stD.lNbQuads = p_stObj->Nb_Quadrilateres;
      if (stD.lNbTriangles > 0) {
        stD.p_stTriangleValue = static_cast<stFaceDesign *>(
            fn_p_vReaderAlloc(sizeof(stFaceDesign) * stD.lNbTriangles, "ft3_des", C_szExtend));
        // Flags are stored per set beside the designs, because binding can turn a textured face
        // into a plain one.
        stD.p_ucTriangleFlags = static_cast<uint8_t *>(fn_p_vReaderAlloc(stD.lNbTriangles, "ft3_des", C_szExtend));
        for (int32_t f = 0; f < stD.lNbTriangles; ++f)
          fn_vBindDesign(p_stObj->P_Triangle[f].Des_T, p_stObj->P_Triangle[f].ucRenderFlags, 3, bTeam, s,
                         &stD.p_stTriangleValue[f], &stD.p_ucTriangleFlags[f]);
      }
      if (stD.lNbQuads > 0) {
        stD.p_stQuadValue =
            static_cast<stFaceDesign *>(fn_p_vReaderAlloc(sizeof(stFaceDesign) * stD.lNbQuads, "ft4_des", C_szExtend));
        stD.p_ucQuadFlags = static_cast<uint8_t *>(fn_p_vReaderAlloc(stD.lNbQuads, "ft4_des", C_szExtend));
        for (int32_t f = 0; f < stD.lNbQuads; ++f)
          fn_vBindDesign(p_stObj->P_Quadrilatere[f].Des_T, p_stObj->P_Quadrilatere[f].ucRenderFlags, 4, bTeam, s,
                         &stD.p_stQuadValue[f], &stD.p_ucQuadFlags[f]);
      }
    }
  return p_stSets;
}

stAnimTransfos *fn_p_stReadBinaryA3D(stKSBFFile *p_stFile) {
  stAnimTransfos *p_stT =
      static_cast<stAnimTransfos *>(fn_p_vReaderAlloc(sizeof(stAnimTransfos), "transfos", C_szReadA3D));
  p_stT->uwNbFrames = KSBF_fn_uwReadU16(p_stFile);
  p_stT->ulObjectsPerFrame = KSBF_fn_ulReadU32(p_stFile);
  // Mend: the product is checked in 64 bits against the bytes left, so it cannot wrap.
  const int64_t llCount = int64_t{p_stT->uwNbFrames} * int64_t{p_stT->ulObjectsPerFrame};
  // 20 frames of 5 objects need 4800 bytes. Checking before the allocation stops a damaged count
  // from asking for a huge table.
  fn_vCheckCount(llCount, C_ulTransformFileSize, p_stFile, "A3DSIZE");
  // A model without frames has nothing to play.
  if (p_stT->uwNbFrames == 0 || p_stT->ulObjectsPerFrame == 0) fn_vBadFile(p_stFile, "A3DSIZE");
  p_stT->p_stTransforms = static_cast<stAnimTransform *>(
      fn_p_vReaderAlloc(sizeof(stAnimTransform) * static_cast<size_t>(llCount), "transfos", C_szReadA3D));
  // The file's order is the table's order: object o of frame f lands at f x objects per frame + o,
  // as fn_vSetTransformSet expects.
  for (int64_t i = 0; i < llCount; ++i) {
    fn_vReadVector(&p_stT->p_stTransforms[i].stPosition, p_stFile);
    fn_vReadMatrix(&p_stT->p_stTransforms[i].stOrientation, p_stFile);
  }
  return p_stT;
}

// A nonzero lAnim reads a counted list of objects into anim model lNum; zero reads a single
// object, with no count, into pit model lNum. lNum must be within the table chosen.
void fn_vReadBinary3DFile(int32_t lAnim, int32_t lNum, stKSBFFile *p_stFile) {
  if (lAnim) {
    stAnimModel &stM = g_ax_stAnimModels[lNum];
    stM.p_st3DModel = static_cast<st3DModel *>(
        fn_p_vReaderAlloc(sizeof(st3DModel), "g_ax_stAnimModels[_lNum].p_st3DModel", C_szRead3D));
    const int64_t llCount = KSBF_fn_ulReadU32(p_stFile);
    fn_vCheckCount(llCount, C_ulMinObjectFileSize, p_stFile, "ANIMOBJECTS");
    // Part orders are bytes.
    if (llCount == 0 || llCount > 255) fn_vBadFile(p_stFile, "ANIMOBJECTS");
    stM.p_st3DModel->lNbObjects = static_cast<int32_t>(llCount);
    stM.p_st3DModel->pp_stObjects = static_cast<stObjet **>(
        fn_p_vReaderAlloc(sizeof(stObjet *) * static_cast<size_t>(llCount), "pp_stObjects", C_szRead3D));
    for (int64_t i = 0; i < llCount; ++i) {
      stObjet *p_stObj = static_cast<stObjet *>(fn_p_vReaderAlloc(sizeof(stObjet), "pp_stObjects", C_szRead3D));
      fn_vReadBinaryObject(p_stObj, p_stFile);
      fn_vSetObjectAtRest(p_stObj);
      stM.p_st3DModel->pp_stObjects[i] = p_stObj;
    }
  } else {
    stObjet *p_stObj = static_cast<stObjet *>(
        fn_p_vReaderAlloc(sizeof(stObjet), "g_ax_stPitObjectModels[_lNum].p_stObjet", C_szRead3D));
    fn_vReadBinaryObject(p_stObj, p_stFile);
    fn_vSetObjectAtRest(p_stObj);
    g_ax_stPitObjectModels[lNum].p_stObjet = p_stObj;
  }
}

// Drops the pointers without freeing them, as the memory goes with its block. Instances that still
// point at these models are not touched.
void fn_vForgetAnimModels() {
  for (stAnimModel &stM : g_ax_stAnimModels) stM = stAnimModel{};
  for (stPitObjectModel &stP : g_ax_stPitObjectModels) stP = stPitObjectModel{};
  g_stAnimMapInfo = stAnimMapInfo{};
  g_bAnimsLoaded = 0;
}

int32_t fn_lReadAnimsFile(const char *szName) {
  // Clearing first means a failed open leaves empty tables, not those of an earlier load.
  fn_vForgetAnimModels();
  stKSBFFile stFile;
  if (KSBF_fn_lOpenFormat(szName, KSBF_eFormatAnims, &stFile) == -1) return 0;
  stFileReadScope stScope(stFile.szName);
  // Object faces keep their texture numbers: the texture sets bind them.
  const uint8_t ucRawBefore = g_ucRawTextureSwitch;
  // Must be on before the first object is read, since fn_vBindDesign looks up the raw numbers; the
  // former value goes back at the end.
  g_ucRawTextureSwitch = 1;
  KSBF_fn_vReadString(g_szAnimProject, &stFile);
  int32_t lPalette = 0;
  g_stAnimMapInfo.lTextureProject = Lis_Projet_Texture(0, &lPalette, 0, &stFile);
  g_stAnimMapInfo.lPalette = lPalette;
  const int64_t llTeams = KSBF_fn_ulReadU32(&stFile);
  fn_vCheckTeamCount(llTeams, &stFile);
  g_stAnimMapInfo.ulSecondCount = KSBF_fn_ulReadU32(&stFile);
  g_stAnimMapInfo.lNbTeams = static_cast<int32_t>(llTeams);
  if (llTeams > 0) {
    g_stAnimMapInfo.p_stTeams = static_cast<stAnimTeam *>(MEM_fn_p_vAlloc(sizeof(stAnimTeam) * llTeams));
    if (!g_stAnimMapInfo.p_stTeams) fn_vFatalError("MEMORY", "ALLOCIN", "fn_vReadTeamMapPosition", "g_stAnimMapInfo");
  }
  for (int32_t t = 0; t < g_stAnimMapInfo.lNbTeams; ++t) {
    char szText[C_ulKsbfStringSize];
    KSBF_fn_vReadString(szText, &stFile);
    stAnimTeam &stT = g_stAnimMapInfo.p_stTeams[t];
    // Names keep at most 31 characters.
    std::memset(stT.szName, 0, sizeof stT.szName);
    const size_t ulLen = strnlen(szText, sizeof stT.szName - 1);
    // The copy stops at 31 characters, so the last of the 32 zeroed bytes stays as the terminator.
    std::memcpy(stT.szName, szText, ulLen);
    stT.ulMapPosition = KSBF_fn_ulReadU32(&stFile);
  }
  for (uint32_t &ul : g_stAnimMapInfo.a_ulSettings) ul = KSBF_fn_ulReadU32(&stFile);
  KSBF_fn_vRead(g_stAnimMapInfo.a_ucSettings, sizeof g_stAnimMapInfo.a_ucSettings, &stFile);
  for (int32_t n = 0; n < C_lNbAnimModels; ++n) {
    stAnimModel &stM = g_ax_stAnimModels[n];
    stM.p_stTransfos = fn_p_stReadBinaryA3D(&stFile);
    // Objects must be read before the part map, whose entries are checked against their number:
    // with 6 objects, part 5 passes and 6 is refused.
    fn_vReadBinary3DFile(1, n, &stFile);
    KSBF_fn_vRead(stM.a_ucExtra, sizeof stM.a_ucExtra, &stFile);
    KSBF_fn_vRead(stM.a_cPartMap, sizeof stM.a_cPartMap, &stFile);
    stM.ucKind = stM.a_ucExtra[0];
    stM.ucSize = KSBF_fn_ucReadU8(&stFile);
    stM.ucTeamSets = KSBF_fn_ucReadU8(&stFile);
    stM.rFrameRate = fn_lReadI32(&stFile);
    // Every part the map names must be an object of the model.
    for (int32_t k = 0; k < 4; ++k)
      if (stM.a_cPartMap[2 * k] >= stM.p_st3DModel->lNbObjects) fn_vBadFile(&stFile, "ANIMPARTMAP");
  }
  for (int32_t n = 0; n < C_lNbAnimModels; ++n) {
    stAnimModel &stM = g_ax_stAnimModels[n];
    // The team count, team flag and part map are known by now, and the sets depend on all three.
    stM.lNbSets = fn_lSetCount(n, stM.ucTeamSets);
    stM.p_stSets = fn_p_stExtendTextureDescriptor(stM.p_st3DModel->pp_stObjects, stM.p_st3DModel->lNbObjects,
                                                  stM.lNbSets, n, stM.a_cPartMap, 1);
  }
  for (int32_t n = 0; n < C_lNbPitObjectModels; ++n) {
    stPitObjectModel &stP = g_ax_stPitObjectModels[n];
    fn_vReadBinary3DFile(0, n, &stFile);
    stP.ucTeamSets = KSBF_fn_ucReadU8(&stFile);
    stP.lNbSets = stP.ucTeamSets == 1 && g_stAnimMapInfo.lNbTeams > 0 ? g_stAnimMapInfo.lNbTeams : 1;
    // The object is passed as a list of one, so each set holds one descriptor and set s is simply
    // p_stSets[s].
    stP.p_stSets = fn_p_stExtendTextureDescriptor(&stP.p_stObjet, 1, stP.lNbSets, n, nullptr, 0);
  }
  g_ucRawTextureSwitch = ucRawBefore;
  KSBF_fn_vClose(&stFile);
  KSBF_fn_vSelectVariant(KSBF_eVariantFirst);
  // Set last, so that the flag does not announce half-filled tables.
  g_bAnimsLoaded = 1;
  return 1;
}

void fn_vReadTeamMapPosition() {
  // The models live in the animation block, reset by the race load.
  const uint8_t ucBlockBefore = g_ucMemBlockId;
  stMemoryBlock *p_stBlockBefore = g_p_stMemCurrentBlock;
  if (g_a_stMemoryBlocks[C_ucGameBlockAnimations].p_ucBegin)
    MEM_fn_vSelectBlock(C_ucGameBlockAnimations, &g_a_stMemoryBlocks[C_ucGameBlockAnimations]);
  // An installation without the file has no anims (and no CD prompt for it).
  char szInstall[C_ulSettingPathSize], szCd[C_ulSettingPathSize];
  fn_vBuildDataPaths(C_szAnimsFile, szInstall, szCd, eDataKindAnims);
  bool bThere = false;
  for (const char *szPath : {szInstall, szCd}) {
    if (bThere || !szPath[0]) continue;
    // Opened just to learn whether the file exists, then closed; fn_lReadAnimsFile opens it again
    // by name. The install path is tried first.
    tdhDataFile hFile = fn_hOpenFilePath(szPath, GENERIC_READ, OPEN_EXISTING);
    if (hFile != C_hInvalidDataFile) {
      bThere = true;
      fn_bCloseDataFile(hFile);
    }
  }
  if (bThere) fn_lReadAnimsFile(C_szAnimsFile);
  else fn_vForgetAnimModels();
  // Goes back to the caller's block, or to dynamic mode when none was selected, so later
  // allocations do not land in the animation block.
  if (p_stBlockBefore) MEM_fn_vSelectBlock(ucBlockBefore, p_stBlockBefore);
  else MEM_fn_vSelectDynamic();
}
