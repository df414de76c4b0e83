// Palettes and palette tools.
#include "render/palette.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/ksbf.h"
#include "core/settings.h"
#include "core/shell_util.h"
#include "platform/plat_path.h"

// Turns stored palettes of 256 RGB triples into board palettes and offers tools that work on them.
// Palettes arrive either from an open project file or from loose files, and both readers end in
// fn_lAllocPaletteSlot, which hands out slots in order through g_lNextPaletteToLoad. Bit 4 of the
// flags selects the car bank form in both: it also fills pp_cPLSNames and returns one slot per
// palette in an array. The nearest-colour search is the base of the remap tables; the remaining
// functions fill ramps, set page alpha, compute padding and reorder texels.
uint32_t *palGlidePalettes[GR_NB_MAX_PALETTES];
int32_t g_lNextPaletteToLoad = 0;
uint8_t g_a_ucTextureSetPalettes[C_lNbTextureSetPalettes][769];
uint8_t g_bPaletteRemap;
char pp_cPLSNames[C_lNbMaxCarPaletteNames][C_lPaletteNameSize];
int32_t g_lNbPLSNames = 0;
int32_t g_lNbGameCars = 11;

// Slot storage is fixed: a rewind only resets the counter, so a slot's storage is
// simply reused by the next palette that takes it.
static uint32_t s_a_ulPaletteStorage[GR_NB_MAX_PALETTES][256];

// The stored bytes 255, 128, 0 become 0x00FF8000.
void fn_vExpandPalette(const uint8_t *p_ucStored, uint32_t *p_ulBoard) {
  for (int i = 0; i < 256; i++)
    p_ulBoard[i] = (uint32_t)p_ucStored[3 * i] << 16 | (uint32_t)p_ucStored[3 * i + 1] << 8 | p_ucStored[3 * i + 2];
}

int32_t fn_lAllocPaletteSlot(const uint8_t *p_ucStored, const char *) {
  // Checked before anything is written, as the counter indexes both the pointer table and the
  // storage.
  if (g_lNextPaletteToLoad < 0 || g_lNextPaletteToLoad >= GR_NB_MAX_PALETTES)
    fn_vFatalErrorBox("Trop de palettes; augmenter GR_NB_MAX_PALETTES");
  int32_t lSlot = g_lNextPaletteToLoad;
  // The pointer is set only when a slot is taken; until then the entry is null.
  palGlidePalettes[lSlot] = s_a_ulPaletteStorage[lSlot];
  fn_vExpandPalette(p_ucStored, palGlidePalettes[lSlot]);
  g_lNextPaletteToLoad++;
  return lSlot;
}

// Smallest squared RGB distance. Index 0 is never a candidate, and on a tie the lowest index wins
// because the comparison is strict.
uint8_t fn_ucNearestPaletteIndex(const uint8_t *p_ucStored, int32_t lRed, int32_t lGreen, int32_t lBlue) {
  uint8_t ucBest = 1;
  int64_t llBest = INT64_MAX;
  for (int i = 1; i < 256; i++) {
    int64_t dr = (int64_t)p_ucStored[3 * i] - lRed;
    int64_t dg = (int64_t)p_ucStored[3 * i + 1] - lGreen;
    int64_t db = (int64_t)p_ucStored[3 * i + 2] - lBlue;
    int64_t d = dr * dr + dg * dg + db * db;
    if (d < llBest) {
      llBest = d;
      ucBest = (uint8_t)i;
    }
  }
  return ucBest;
}

void fn_vBuildPaletteRemap(const uint8_t *p_ucSource, const uint8_t *p_ucTarget, uint8_t *p_ucTable) {
  // Entry 0 maps to itself, since the search can never return 0.
  p_ucTable[0] = 0;
  for (int i = 1; i < 256; i++)
    p_ucTable[i] =
        fn_ucNearestPaletteIndex(p_ucTarget, p_ucSource[3 * i], p_ucSource[3 * i + 1], p_ucSource[3 * i + 2]);
}

void fn_vInitRampPalettes(int32_t lFlag) {
  for (int p = 0; p < C_lNbTextureSetPalettes; p++) {
    // With lFlag at 0 the colours of palette 4 are kept, yet its last byte is still cleared below.
    if (!(p == 4 && lFlag == 0)) {
      for (int k = 0; k < 256; k++) {
        // Red rises while blue falls around a fixed green: entry 0 is (0, 127, 255) and entry 255
        // is (255, 127, 0).
        g_a_ucTextureSetPalettes[p][3 * k] = (uint8_t)k;
        g_a_ucTextureSetPalettes[p][3 * k + 1] = 127;
        g_a_ucTextureSetPalettes[p][3 * k + 2] = (uint8_t)(255 - k);
      }
    }
    g_a_ucTextureSetPalettes[p][768] = 0;
  }
}

void fn_vComputePageAlpha(uint8_t *p_ucPage) {
  for (int i = 0; i < 65536; i++) {
    uint8_t *p = p_ucPage + 4 * i;
    // Integer mean of the three colours: 30, 60 and 100 give 63. The sum is taken as int, so it
    // cannot wrap at 255.
    p[3] = (uint8_t)((p[0] + p[1] + p[2]) / 3);
  }
}

void *fn_p_vNoConversion(void *p_vValue) { return p_vValue; }

// Examples: 100 gives 28, 256 gives 0, 300 gives 212. A side of 0 gives 1, as the search starts at
// 1.
static int32_t fn_lPadSide(int32_t lSide) {
  if (lSide < 0 || lSide >= 512) fn_vFatalErrorBox("Bizarre");
  if (lSide > 256) return 512 - lSide;
  int32_t p = 1;
  while (p < lSide) p <<= 1;
  return p - lSide;
}

void fn_vGetPowerOfTwoPadding(int32_t lWidth, int32_t lHeight, int32_t *p_lPadWidth, int32_t *p_lPadHeight) {
  *p_lPadWidth = fn_lPadSide(lWidth);
  *p_lPadHeight = fn_lPadSide(lHeight);
}

// The source holds four bands, each stored column by column from its bottom row up. With size 8 a
// band is 2 rows: in band 1, texel 5 goes to row 2, column 2. p_ucScratch needs room for the whole
// texture, because rearranging in place would overwrite texels still to be read.
void fn_vTransposeTextureStrips(int32_t lSize, uint8_t *p_ucTexture, uint8_t *p_ucScratch, int32_t lMode) {
  int32_t lTexel;
  if (lMode == 0) lTexel = 1;
  else if (lMode == 2) lTexel = 2;
  else return;
  // Four equal bands need a side divisible by 4; other sizes leave the texture untouched.
  if (lSize <= 0 || lSize % 4 != 0) return;
  int32_t lBand = lSize / 4;
  int32_t lPerBand = lSize * lBand;
  for (int32_t b = 0; b < 4; b++)
    for (int32_t j = 0; j < lPerBand; j++) {
      int32_t lRow = b * lBand + (lBand - 1 - j % lBand);
      int32_t lCol = j / lBand;
      std::memcpy(p_ucScratch + ((size_t)lRow * lSize + lCol) * lTexel,
                  p_ucTexture + ((size_t)b * lPerBand + j) * lTexel, lTexel);
    }
  std::memcpy(p_ucTexture, p_ucScratch, (size_t)lSize * lSize * lTexel);
}

int32_t fn_vReadProjectPalettes(int32_t *p_lPalette, int32_t lPaletteCapacity, int32_t, int32_t lFlags,
                                stKSBFFile *p_stFile) {
  bool bCarBank = (lFlags & 4) != 0;
  if (bCarBank) {
    // The file does not state how many names it holds. If g_lNbGameCars disagrees with it, the
    // palette count below is read from the wrong place.
    int32_t lNbNames = g_lNbGameCars < C_lNbMaxCarPaletteNames ? g_lNbGameCars : C_lNbMaxCarPaletteNames;
    for (int32_t i = 0; i < lNbNames; i++) {
      char szName[C_ulKsbfStringSize];
      KSBF_fn_vReadString(szName, p_stFile);
      // A name must fit its 16-byte field with its terminator.
      // Mend: a car palette name over 15 characters is a file error.
      if (std::strlen(szName) >= (size_t)C_lPaletteNameSize) fn_vFatalError("FILEIO", "READ", p_stFile->szName);
      // Clearing the field first supplies the terminator, as the copy leaves it out.
      std::memset(pp_cPLSNames[i], 0, C_lPaletteNameSize);
      std::memcpy(pp_cPLSNames[i], szName, std::strlen(szName));
    }
    g_lNbPLSNames = lNbNames;
  }
  uint32_t ulNbPalettes = KSBF_fn_ulReadU32(p_stFile);
  uint8_t a_ucStored[768];
  for (uint32_t i = 0; i < ulNbPalettes; i++) {
    if (bCarBank && (int64_t)i >= lPaletteCapacity) fn_vFatalError("FILEIO", "READ", p_stFile->szName);
    KSBF_fn_vRead(a_ucStored, sizeof(a_ucStored), p_stFile);
    int32_t lSlot = fn_lAllocPaletteSlot(a_ucStored, "Lis_Projet_Texture_3Dfx");
    // Outside the car bank each palette overwrites the same result, so the caller gets the last
    // slot. A null pointer is accepted only in that case.
    if (bCarBank) p_lPalette[i] = lSlot;
    else if (p_lPalette != nullptr) *p_lPalette = lSlot;
  }
  return (int32_t)ulNbPalettes;
}

// Path of a loose texture file: the name with its extension in the textures folder.
static void fn_vTextureFilePath(char *szOut, size_t ulSize, const char *szName, const char *szExtension) {
  char szFile[C_ulKsbfNameSize];
  fn_vSetFileExtension(szFile, sizeof(szFile), szName, szExtension);
  std::snprintf(szOut, ulSize, "%sZ9Data\\Textures\\%s", g_szInstallDir, szFile);
}

static bool fn_bReadLooseFile(const char *szPath, std::vector<unsigned char> *p_a_ucData) {
  unsigned char *p_ucData = nullptr;
  size_t ulSize = 0;
  if (!PLT_fn_bReadWholeFile(szPath, &p_ucData, &ulSize)) return false;
  // Copied into the vector so that the raw buffer can be released here and callers own nothing.
  p_a_ucData->assign(p_ucData, p_ucData + ulSize);
  delete[] p_ucData;
  return true;
}

void fn_vLoadPalette(const char *szProjectName, int32_t *p_lPalette, int32_t lPaletteCapacity, int32_t lFlags) {
  char szPath[PLT_C_ulMaxPath];
  // Mend: a box raised while the palettes are read (a full slot table) names a file of the
  // project (a box naming one of its files already is kept as it is).
  fn_vTextureFilePath(szPath, sizeof(szPath), szProjectName, "IPT");
  const stFileReadScope stReading(szPath);
  std::vector<std::string> a_szNames;
  bool bCarBank = (lFlags & 4) != 0;
  if (bCarBank) {
    fn_vTextureFilePath(szPath, sizeof(szPath), szProjectName, "IPT");
    std::vector<unsigned char> a_ucList;
    if (!fn_bReadLooseFile(szPath, &a_ucList)) fn_vFatalError("FILEIO", "OPEN", szPath);
    std::string szWord;
    // The closing space ends the last name when the list has no trailing separator.
    a_ucList.push_back(' ');
    for (unsigned char uc : a_ucList) {
      // Control characters count as separators too, so line ends and tabs split names as spaces
      // do.
      if (uc > ' ') {
        szWord += (char)uc;
        continue;
      }
      if (szWord.empty()) continue;
      // Every name fits its 16-byte field; the list holds one name per car.
      if (szWord.size() >= (size_t)C_lPaletteNameSize || a_szNames.size() >= (size_t)C_lNbMaxCarPaletteNames)
        fn_vFatalError("FILEIO", "READ", szPath);
      // Mend: a palette name is a file of the textures folder: no folder part, no drive.
      if (szWord.find_first_of("/\\:") != std::string::npos) fn_vFatalError("FILEIO", "READ", szPath);
      a_szNames.push_back(szWord);
      szWord.clear();
    }
    // The names are stored only once the whole list has passed its checks.
    for (size_t i = 0; i < a_szNames.size(); i++) {
      std::memset(pp_cPLSNames[i], 0, C_lPaletteNameSize);
      std::memcpy(pp_cPLSNames[i], a_szNames[i].data(), a_szNames[i].size());
    }
    g_lNbPLSNames = (int32_t)a_szNames.size();
  } else {
    a_szNames.push_back(fn_szFindNameTail(szProjectName));
  }
  for (size_t i = 0; i < a_szNames.size(); i++) {
    fn_vTextureFilePath(szPath, sizeof(szPath), a_szNames[i].c_str(), "PLS");
    std::vector<unsigned char> a_ucPalette;
    if (!fn_bReadLooseFile(szPath, &a_ucPalette)) fn_vFatalError("FILEIO", "OPEN", szPath);
    // Extra bytes after the first 768 are accepted and ignored.
    if (a_ucPalette.size() < 768) fn_vFatalError("FILEIO", "READ", szPath);
    if (bCarBank && (int64_t)i >= lPaletteCapacity) fn_vFatalError("FILEIO", "READ", szPath);
    int32_t lSlot = fn_lAllocPaletteSlot(a_ucPalette.data(), "Lis_Projet_Texture_3Dfx");
    if (bCarBank) p_lPalette[i] = lSlot;
    else if (p_lPalette != nullptr) *p_lPalette = lSlot;
  }
}
