// Texture project description files and loose-file projects.
#include "render/tex_describe.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/ksbf.h"
#include "core/logs.h"
#include "core/settings.h"
#include "core/shell_util.h"
#include "platform/plat_path.h"
#include "render/palette.h"
#include "render/tex_memory.h"
#include "render/tex_names.h"
#include "render/tex_project.h"
#include "render/tex_scratch.h"

// Loads texture projects from loose files and reads, checks and writes their description text. The
// loader takes the rectangles from the attribute file, then the palettes, then the pages, and
// passes each page on with a callback that pulls one texture's lines from the open description.
// That text is consumed strictly line by line, so loader, reader and writer must agree on the
// order of lines. The tool functions find a texture's slot through fn_bProjectPlaces; the last
// functions work on 8-bit texels.
int32_t g_lTextureExtrasLevel = 0;
char g_szTextureDescriptionName[256];

// A key id that carries no colour line.
constexpr int32_t C_lKeyIdNoColourLine = 2;

// No separator is put after g_szInstallDir, so it has to end with one. A path longer than ulSize
// is cut and still ends in a zero byte.
static void fn_vLoosePath(char *szOut, size_t ulSize, const char *szName, const char *szExtension) {
  char szFile[C_ulKsbfNameSize];
  fn_vSetFileExtension(szFile, sizeof(szFile), szName, szExtension);
  std::snprintf(szOut, ulSize, "%sZ9Data\\Textures\\%s", g_szInstallDir, szFile);
}

// Reads the next line that is not a comment and takes lCount integers from it.
static bool fn_bReadNumbers(FILE *p_xFile, int32_t lCount, int32_t *a_lOut) {
  // One call uses up one line: with lCount 2, "12 34 56" gives 12 and 34 and drops the rest. A
  // line with too few numbers fails, and values already stored in a_lOut stay there.
  char szLine[C_ulConfigLineSize];
  if (fn_szReadConfigLine(szLine, p_xFile) == nullptr) return false;
  const char *p = szLine;
  for (int32_t i = 0; i < lCount; i++) {
    char *p_cEnd = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would fail
    // a good number.
    errno = 0;
    const long long ll = std::strtoll(p, &p_cEnd, 10);
    if (p_cEnd == p) return false;
    // Mend: a number beyond 32 bits is a damaged line, not its low bits.
    if (errno == ERANGE || ll < INT32_MIN || ll > INT32_MAX) return false;
    a_lOut[i] = (int32_t)ll;
    p = p_cEnd;
  }
  return true;
}

// The file is closed first because the fatal box does not return. g_szTextureDescriptionName must
// be set before the first read, for the message.
[[noreturn]] static void fn_vIntegrityFailed(FILE *p_xFile) {
  std::fclose(p_xFile);
  char szText[512];
  std::snprintf(szText, sizeof(szText), "Integrity check failed for\n-> %s <-\n Rebuild it!",
                g_szTextureDescriptionName);
  fn_vFatalErrorBox(szText);
}

// Lines come in a fixed order: page and index, rectangle, key id, colour, then the extras for
// g_lTextureExtrasLevel. Nothing is searched for, so textures must be asked for in file order and
// each branch has to read exactly the lines present.
void fn_vReadTextureDescription(int32_t lPage, int32_t lTexture, int32_t lMode, int32_t lPaletteSlot,
                                const stTextureAttribute *p_stAttr, FILE *p_xDescription, int32_t *p_lFlags,
                                uint32_t *p_ulKey) {
  int32_t a_l[4];
  if (!fn_bReadNumbers(p_xDescription, 2, a_l) || a_l[0] != lPage || a_l[1] != lTexture)
    fn_vIntegrityFailed(p_xDescription);
  if (!fn_bReadNumbers(p_xDescription, 4, a_l)) fn_vIntegrityFailed(p_xDescription);
  // Words 8 to 11 are the left, top, right and bottom texel from the attribute file; a difference
  // means the description belongs to another layout.
  for (int i = 0; i < 4; i++)
    if ((uint32_t)a_l[i] != p_stAttr->a_ulWords[8 + i]) fn_vIntegrityFailed(p_xDescription);
  int32_t lId;
  if (!fn_bReadNumbers(p_xDescription, 1, &lId)) fn_vIntegrityFailed(p_xDescription);
  // Id 0 is no key but still has a colour line, 1 is a key with its colour, 2 has no colour line.
  // For a uniform texture the colour is read just to reach the next line.
  if (lId != 0 && lId != 1 && lId != 2) {
    std::fclose(p_xDescription);
    char szText[512];
    std::snprintf(szText, sizeof(szText), "Unknown Id %ld into\n-> %s <-\n Check it!", (long)lId,
                  g_szTextureDescriptionName);
    fn_vFatalErrorBox(szText);
  }
  if (*p_lFlags == C_ucTexUniform) {
    if (lId != 2 && !fn_bReadNumbers(p_xDescription, 3, a_l)) fn_vIntegrityFailed(p_xDescription);
  } else if (lId == 0) {
    if (!fn_bReadNumbers(p_xDescription, 3, a_l)) fn_vIntegrityFailed(p_xDescription);
  } else if (lId == 1) {
    if (!fn_bReadNumbers(p_xDescription, 3, a_l)) fn_vIntegrityFailed(p_xDescription);
    // Red, green, blue from the high byte down: 255 0 128 becomes 0xFF0080. The top byte stays
    // free for the palette index that fn_vSelectTexture takes from the key.
    uint32_t ulColour = (uint32_t)(a_l[0] & 0xFF) << 16 | (uint32_t)(a_l[1] & 0xFF) << 8 | (uint32_t)(a_l[2] & 0xFF);
    if (lMode == 0) fn_vFindChromaKeyIndex(lPaletteSlot, p_lFlags, p_ulKey);
    *p_ulKey |= ulColour;
  }
  // Both lines stand in the file even when the substitute is 0, so both are read before the flag
  // is tested.
  if (g_lTextureExtrasLevel >= 1) {
    int32_t lSubstitute;
    if (!fn_bReadNumbers(p_xDescription, 1, &lSubstitute) || !fn_bReadNumbers(p_xDescription, 3, a_l))
      fn_vIntegrityFailed(p_xDescription);
    // Plain assignment replaces the key and flags set above: a substitute wins over a chroma key.
    if (lSubstitute != 0) {
      *p_ulKey = (uint32_t)(a_l[0] & 0xFF) << 16 | (uint32_t)(a_l[1] & 0xFF) << 8 | (uint32_t)(a_l[2] & 0xFF);
      *p_lFlags = C_ucTexSubstitute;
    }
  }
  if (g_lTextureExtrasLevel >= 2) {
    int32_t lListed;
    if (!fn_bReadNumbers(p_xDescription, 1, &lListed)) fn_vIntegrityFailed(p_xDescription);
    if (lListed != 0) *p_lFlags |= C_ucTexListed;
  }
}

static void fn_vReadDescriptionExtras(void *p_vContext, int32_t lPage, int32_t lTexture,
                                      const stTextureAttribute *p_stAttr, int32_t lMode, int32_t lSlot,
                                      int32_t *p_lFlags, uint32_t *p_ulKey) {
  fn_vReadTextureDescription(lPage, lTexture, lMode, lSlot, p_stAttr, (FILE *)p_vContext, p_lFlags, p_ulKey);
}

// Assembles little-endian bytes whatever the host's order or the pointer's alignment: 01 02 00 00
// gives 513.
static uint32_t fn_ulGet32(const uint8_t *p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static bool fn_bReadWhole(const char *szPath, std::vector<uint8_t> *p_a_uc) {
  unsigned char *p_ucData = nullptr;
  size_t ulSize = 0;
  if (!PLT_fn_bReadWholeFile(szPath, &p_ucData, &ulSize)) return false;
  p_a_uc->assign(p_ucData, p_ucData + ulSize);
  delete[] p_ucData;
  return true;
}

// Returns the project's index, loading it if the table has none of that name. A missing or damaged
// attribute or page file ends the program; a missing description just means no extras.
int32_t fn_lLoadTextureProjectFiles(const char *szName, int32_t lMode, int32_t *p_lPalette, int32_t lFlags,
                                    int32_t lPaletteCapacity) {
  const char *szTail = fn_szFindNameTail(szName);
  for (int32_t i = 0; i < g_lNbTextureProjects && i < C_lNbMaxTextureProjects; i++)
    if (fn_bProjectNameIs(&g_ax_stTextureProjects[i], szTail)) return i;
  char szChp[PLT_C_ulMaxPath], szPages[PLT_C_ulMaxPath];
  fn_vLoosePath(szChp, sizeof(szChp), szTail, "CHP");
  // Mend: every box raised while the project is read names its attribute file.
  const stFileReadScope stReading(szChp);
  // Mode 0 has pages of 65536 bytes with palettes, mode 2 pages of 262144 bytes without; other
  // modes stop here.
  if (lMode != 0 && lMode != 2) fn_vFatalErrorBox("A faire");
  if (g_lNbTextureProjects >= C_lNbMaxTextureProjects) fn_vFatalError("FILEIO", "READ", szChp);

  stMemMode stCaller = fn_stSaveMemMode();
  fn_vUseFreshTextureScratch();
  uint8_t *p_cBuffer = (uint8_t *)fn_p_vAllocOrDie(262144, "p_cBuffer", "Lis_Projet_Texture");
  uint8_t *p_cBuffer2 = (uint8_t *)fn_p_vAllocOrDie(262144, "p_cBuffer2", "Lis_Projet_Texture");
  int32_t lFirst = g_lNbGlideTextures;

  // Attribute file: page count, a word, then per page a count and its 52-byte records.
  std::vector<uint8_t> a_ucChp;
  if (!fn_bReadWhole(szChp, &a_ucChp)) fn_vFatalError("FILEIO", "OPEN", szChp);
  size_t ulAt = 8;
  if (a_ucChp.size() < ulAt) fn_vFatalError("FILEIO", "READ", szChp);
  uint32_t ulNbPages = fn_ulGet32(a_ucChp.data());
  // Each page takes at least its 4-byte count, so a larger page number is false. The test keeps a
  // damaged count from sizing the vectors below.
  if (ulNbPages > a_ucChp.size() / 4) fn_vFatalError("FILEIO", "READ", szChp);
  std::vector<uint32_t> a_ulNbRects(ulNbPages);
  std::vector<stTextureAttribute *> a_p_stRects(ulNbPages, nullptr);
  for (uint32_t i = 0; i < ulNbPages; i++) {
    if (a_ucChp.size() - ulAt < 4) fn_vFatalError("FILEIO", "READ", szChp);
    uint32_t n = fn_ulGet32(&a_ucChp[ulAt]);
    ulAt += 4;
    // The 64-bit product keeps a huge n from wrapping round and passing. This test also holds ulAt
    // at or below the file size, so the unsigned subtractions do not wrap.
    if ((uint64_t)n * C_lAttributeSize > a_ucChp.size() - ulAt) fn_vFatalError("FILEIO", "READ", szChp);
    a_ulNbRects[i] = n;
    if (n == 0) continue;
    a_p_stRects[i] = (stTextureAttribute *)fn_p_vAllocOrDie(sizeof(stTextureAttribute) * n, "apAttributPage[i].mp",
                                                            "Lis_Projet_Texture");
    for (uint32_t k = 0; k < n; k++) {
      for (int w = 0; w < 13; w++) a_p_stRects[i][k].a_ulWords[w] = fn_ulGet32(&a_ucChp[ulAt + 4 * w]);
      ulAt += C_lAttributeSize;
      const uint32_t *p_ul = a_p_stRects[i][k].a_ulWords;
      // Corners are inclusive, so a one-texel rectangle has equal corners and the last texel must
      // lie below C_lPageSide. A negative number is huge as unsigned and fails too.
      if (p_ul[8] > p_ul[10] || p_ul[9] > p_ul[11] || p_ul[10] >= (uint32_t)C_lPageSide ||
          p_ul[11] >= (uint32_t)C_lPageSide)
        fn_vFatalError("FILEIO", "READ", szChp);
    }
  }
  fn_vRestoreMemMode(stCaller);

  int32_t lNbPalettes = 0;
  if (lMode == 0) {
    fn_vLoadPalette(szTail, p_lPalette, lPaletteCapacity, lFlags);
    lNbPalettes = (lFlags & C_lProjCarBank) ? g_lNbPLSNames : 1;
    // A car bank has one palette per PLS name, other projects one; the cap keeps the count within
    // the caller's p_lPalette array.
    if (lNbPalettes > lPaletteCapacity) lNbPalettes = lPaletteCapacity;
  }

  fn_vLoosePath(szPages, sizeof(szPages), szTail, lMode == 2 ? "P32" : (lFlags & C_lProjCarBank) ? "PG2" : "PAG");
  std::vector<uint8_t> a_ucPages;
  if (!fn_bReadWhole(szPages, &a_ucPages)) fn_vFatalError("FILEIO", "OPEN", szPages);
  size_t ulPageBytes = lMode == 0 ? 65536 : 262144;
  // Checked once for all pages, so the memcpy in the page loop stays inside the file's data. A
  // longer file is accepted.
  if ((uint64_t)ulNbPages * ulPageBytes > a_ucPages.size()) fn_vFatalError("FILEIO", "READ", szPages);

  char szDescription[PLT_C_ulMaxPath];
  fn_vLoosePath(szDescription, sizeof(szDescription), szTail, "DPT");
  FILE *p_xDescription = PLT_fn_p_xOpenFile(szDescription, "r");
  // Cleared for this project: a level left by an earlier description would make the reader expect
  // lines that are not there.
  g_lTextureExtrasLevel = 0;
  if (p_xDescription != nullptr) {
    // A longer path is kept cut: it only names the file in messages.
    if (std::snprintf(g_szTextureDescriptionName, sizeof(g_szTextureDescriptionName), "%s", szDescription) < 0)
      g_szTextureDescriptionName[0] = 0;
    int32_t a_l[1];
    if (!fn_bReadNumbers(p_xDescription, 1, a_l)) fn_vIntegrityFailed(p_xDescription);
    // A negative first number gives the extras level, and one more number follows it: -2 sets
    // level 2. A file that starts with a plain count has level 0.
    if (a_l[0] < 0) {
      // Mend: the smallest number has no negation: a damaged description.
      if (a_l[0] == INT32_MIN) fn_vIntegrityFailed(p_xDescription);
      g_lTextureExtrasLevel = -a_l[0];
      if (!fn_bReadNumbers(p_xDescription, 1, a_l)) fn_vIntegrityFailed(p_xDescription);
    }
  }
  for (uint32_t i = 0; i < ulNbPages; i++) {
    std::memcpy(p_cBuffer, &a_ucPages[i * ulPageBytes], ulPageBytes);
    fn_vProcessProjectPage((int32_t)i, p_cBuffer, p_cBuffer2, a_p_stRects[i], a_ulNbRects[i], lMode, lFlags, p_lPalette,
                           lNbPalettes, p_xDescription ? fn_vReadDescriptionExtras : nullptr, p_xDescription, szPages);
  }
  if (p_xDescription != nullptr) std::fclose(p_xDescription);
  fn_vRestoreMemMode(stCaller);
  return fn_lAddTextureProject(szTail, lFirst, szChp, lNbPalettes > 0 && p_lPalette != nullptr ? p_lPalette[0] : -1);
}

// Position of each texture of a project in its page, and the page relative to the first.
struct stTexturePlace {
  int32_t lPage;
  int32_t lIndex;
};

// Gives each texture its page relative to the project's first and its index in that page; the
// stride is the largest page's count. Pages 5 5 5 6 6 give (0,0) (0,1) (0,2) (1,0) (1,1) and
// stride 3.
static bool fn_bProjectPlaces(int32_t lProject, std::vector<stTexturePlace> *p_a_st, int32_t *p_lStride) {
  if (lProject < 0 || lProject >= g_lNbTextureProjects) return false;
  const stTextureProject &stProj = g_ax_stTextureProjects[lProject];
  if (stProj.lNbTextures <= 0 || stProj.lFirstTexture < 0 ||
      stProj.lFirstTexture + stProj.lNbTextures > g_lNbGlideTextures)
    return false;
  int32_t lFirstPage = g_ax_stGlideTextures[stProj.lFirstTexture].wPage;
  int32_t lPage = -1, lIndex = 0;
  *p_lStride = 0;
  p_a_st->clear();
  for (int32_t t = 0; t < stProj.lNbTextures; t++) {
    int32_t lThisPage = g_ax_stGlideTextures[stProj.lFirstTexture + t].wPage - lFirstPage;
    // The index restarts when the page changes, so a page's textures must stand side by side in
    // the table. lPage starts at -1, so the first texture gets index 0.
    lIndex = lThisPage == lPage ? lIndex + 1 : 0;
    lPage = lThisPage;
    p_a_st->push_back({lPage, lIndex});
    if (lIndex + 1 > *p_lStride) *p_lStride = lIndex + 1;
  }
  return true;
}

int32_t fn_lLargestPageTextureCount(int32_t lProject) {
  std::vector<stTexturePlace> a_st;
  int32_t lStride = 0;
  return fn_bProjectPlaces(lProject, &a_st, &lStride) ? lStride : 0;
}

int32_t fn_bWriteTextureDescription(int32_t lProject, const char *szName, const stTextureDescription *a_stDesc,
                                    const int32_t *a_lListedPerPage) {
  std::vector<stTexturePlace> a_stPlaces;
  int32_t lStride = 0;
  if (!fn_bProjectPlaces(lProject, &a_stPlaces, &lStride)) return 0;
  const stTextureProject &stProj = g_ax_stTextureProjects[lProject];
  // -2 announces both extras, so the substitute and listed lines must be written for each texture,
  // set or not.
  std::string szText = "; File description project texture\n-2\n" + std::to_string(a_stPlaces.size()) + "\n";
  char szLine[256];
  for (size_t t = 0; t < a_stPlaces.size(); t++) {
    const stGlideTexture &stTex = g_ax_stGlideTextures[stProj.lFirstTexture + (int32_t)t];
    const stTextureDescription &st = a_stDesc[a_stPlaces[t].lPage * lStride + a_stPlaces[t].lIndex];
    bool bKey = st.lKeyFlag != 0, bSub = st.lSubstitute != 0;
    // The far corner is written inclusive: a 32 x 16 texture at 64 0 gives 64 0 95 15.
    std::snprintf(szLine, sizeof(szLine), "; Texture\n%d %d\n%d %d %d %d\n%d\n", a_stPlaces[t].lPage,
                  a_stPlaces[t].lIndex, stTex.wX, stTex.wY, stTex.wX + stTex.wWidth - 1, stTex.wY + stTex.wHeight - 1,
                  st.lKeyFlag);
    szText += szLine;
    // Mend: key id 2 has no colour line, as the loader reads it; writing one made
    // the file fail its own check when read back.
    if (st.lKeyFlag != C_lKeyIdNoColourLine) {
      std::snprintf(szLine, sizeof(szLine), "%d %d %d\n", bKey ? st.a_lKey[0] : 0, bKey ? st.a_lKey[1] : 0,
                    bKey ? st.a_lKey[2] : 0);
      szText += szLine;
    }
    // One texture a page at most is listed: the one whose index equals that page's
    // a_lListedPerPage entry.
    std::snprintf(szLine, sizeof(szLine), "%d\n%d %d %d\n%d\n", st.lSubstitute, bSub ? st.a_lSubstitute[0] : 0,
                  bSub ? st.a_lSubstitute[1] : 0, bSub ? st.a_lSubstitute[2] : 0,
                  a_lListedPerPage[a_stPlaces[t].lPage] == a_stPlaces[t].lIndex ? 1 : 0);
    szText += szLine;
  }
  char szPath[PLT_C_ulMaxPath];
  fn_vLoosePath(szPath, sizeof(szPath), szName, "DPT");
  return PLT_fn_bWriteFileAtomic(szPath, szText.data(), szText.size()) ? 1 : 0;
}

// Returns 1 when the whole description fits the loaded project. If the file can't be opened or a
// line fails, the key and substitute flags are cleared so that half-read extras do not count as
// set.
int32_t fn_bReadTextureDescriptionFile(int32_t lProject, const char *szName, stTextureDescription *a_stDesc,
                                       int32_t *a_lListedPerPage) {
  std::vector<stTexturePlace> a_stPlaces;
  int32_t lStride = 0;
  if (!fn_bProjectPlaces(lProject, &a_stPlaces, &lStride)) return 0;
  auto fn_vClearFlags = [&] {
    for (const stTexturePlace &st : a_stPlaces) {
      a_stDesc[st.lPage * lStride + st.lIndex].lKeyFlag = 0;
      a_stDesc[st.lPage * lStride + st.lIndex].lSubstitute = 0;
    }
  };
  char szPath[PLT_C_ulMaxPath];
  fn_vLoosePath(szPath, sizeof(szPath), szName, "DPT");
  // Mend: a box raised while the description is read names it.
  const stFileReadScope stReading(szPath);
  FILE *p_xFile = PLT_fn_p_xOpenFile(szPath, "r");
  if (p_xFile == nullptr) {
    fn_vClearFlags();
    return 0;
  }
  int32_t a_l[4], lFormat = 0;
  bool bOk = fn_bReadNumbers(p_xFile, 1, a_l);
  if (bOk && (a_l[0] == -1 || a_l[0] == -2)) {
    lFormat = a_l[0];
    bOk = fn_bReadNumbers(p_xFile, 1, a_l);
  }
  const stTextureProject &stProj = g_ax_stTextureProjects[lProject];
  for (size_t t = 0; bOk && t < a_stPlaces.size(); t++) {
    const stGlideTexture &stTex = g_ax_stGlideTextures[stProj.lFirstTexture + (int32_t)t];
    stTextureDescription &st = a_stDesc[a_stPlaces[t].lPage * lStride + a_stPlaces[t].lIndex];
    // The rectangle must equal the loaded texture's, so a description made for another layout is
    // refused as a whole.
    bOk = fn_bReadNumbers(p_xFile, 2, a_l) && fn_bReadNumbers(p_xFile, 4, a_l) && a_l[0] == stTex.wX &&
          a_l[1] == stTex.wY && a_l[2] == stTex.wX + stTex.wWidth - 1 && a_l[3] == stTex.wY + stTex.wHeight - 1;
    bOk = bOk && fn_bReadNumbers(p_xFile, 1, &st.lKeyFlag);
    if (bOk && st.lKeyFlag == C_lKeyIdNoColourLine) st.a_lKey[0] = st.a_lKey[1] = st.a_lKey[2] = 0;
    else bOk = bOk && fn_bReadNumbers(p_xFile, 3, st.a_lKey);
    // In the plain format, without a marker, the caller's substitute fields are left as they are.
    if (bOk && lFormat < 0)
      bOk = fn_bReadNumbers(p_xFile, 1, &st.lSubstitute) && fn_bReadNumbers(p_xFile, 3, st.a_lSubstitute);
    if (bOk && lFormat == -2) {
      bOk = fn_bReadNumbers(p_xFile, 1, a_l);
      // A page with no listed texture keeps the value the caller put there; of several on one page
      // the last wins.
      if (bOk && a_l[0] != 0) a_lListedPerPage[a_stPlaces[t].lPage] = a_stPlaces[t].lIndex;
    }
  }
  std::fclose(p_xFile);
  if (!bOk) {
    fn_vClearFlags();
    return 0;
  }
  return 1;
}

int32_t fn_bTextureDescriptionExists(const char *szName) {
  char szPath[PLT_C_ulMaxPath];
  fn_vLoosePath(szPath, sizeof(szPath), szName, "DPT");
  FILE *p_xFile = PLT_fn_p_xOpenFile(szPath, "r");
  if (p_xFile == nullptr) return 0;
  std::fclose(p_xFile);
  return 1;
}

int32_t fn_lCountByteValue(const uint8_t *p_ucTexels, int32_t lWidth, int32_t lHeight, uint8_t ucValue) {
  if (lWidth <= 0 || lHeight <= 0) return 0;
  int32_t lCount = 0;
  // The 64-bit index keeps width x height from overflowing in the loop test.
  for (int64_t i = 0; i < (int64_t)lWidth * lHeight; i++) lCount += p_ucTexels[i] == ucValue;
  return lCount;
}

// 64 matches in 16 x 16 texels give 25.0. An empty rectangle gives 0 and not present, without
// dividing.
float fn_fValuePercentage(const uint8_t *p_ucTexels, int32_t lWidth, int32_t lHeight, uint8_t ucValue,
                          int32_t *p_bPresent) {
  int32_t lCount = fn_lCountByteValue(p_ucTexels, lWidth, lHeight, ucValue);
  *p_bPresent = lCount != 0;
  if (lWidth <= 0 || lHeight <= 0) return 0.0f;
  return (float)(lCount * 100.0 / ((double)lWidth * lHeight));
}

uint8_t fn_ucMostFrequentByte(const uint8_t *p_ucTexels, int32_t lWidth, int32_t lHeight) {
  int64_t a_llCount[256] = {};
  if (lWidth > 0 && lHeight > 0)
    for (int64_t i = 0; i < (int64_t)lWidth * lHeight; i++) a_llCount[p_ucTexels[i]]++;
  uint8_t ucBest = 0;
  // Strictly greater, so the lowest value wins a tie and an empty rectangle gives 0.
  for (int v = 1; v < 256; v++)
    if (a_llCount[v] > a_llCount[ucBest]) ucBest = (uint8_t)v;
  return ucBest;
}

void fn_vMeanColourExcluding(const uint8_t *p_ucTexels, int32_t lWidth, int32_t lHeight, const uint8_t *p_ucPalette,
                             const uint8_t *p_ucExcluded, uint8_t *p_ucMean) {
  int64_t a_llSum[3] = {}, llCount = 0;
  if (lWidth > 0 && lHeight > 0)
    for (int64_t i = 0; i < (int64_t)lWidth * lHeight; i++) {
      const uint8_t *p_ucRgb = p_ucPalette + 3 * p_ucTexels[i];
      if (p_ucRgb[0] == p_ucExcluded[0] || p_ucRgb[1] == p_ucExcluded[1] || p_ucRgb[2] == p_ucExcluded[2]) continue;
      for (int c = 0; c < 3; c++) a_llSum[c] += p_ucRgb[c];
      llCount++;
    }
  // The division drops the fraction; with no texel counted the mean is black instead of a division
  // by zero.
  for (int c = 0; c < 3; c++) p_ucMean[c] = llCount ? (uint8_t)(a_llSum[c] / llCount) : 0;
}

int32_t fn_bFindExactPaletteColour(const uint8_t *p_ucPalette, uint8_t ucRed, uint8_t ucGreen, uint8_t ucBlue,
                                   uint8_t *p_ucIndex) {
  // The first match wins when a colour occurs twice; without a match *p_ucIndex is left alone.
  for (int i = 0; i < 256; i++)
    if (p_ucPalette[3 * i] == ucRed && p_ucPalette[3 * i + 1] == ucGreen && p_ucPalette[3 * i + 2] == ucBlue) {
      *p_ucIndex = (uint8_t)i;
      return 1;
    }
  return 0;
}

int32_t fn_vCopyTextureRectangle(int32_t lTexture, uint8_t *p_ucOut) {
  if (g_p_ucTextureTables == nullptr || lTexture < 0 || lTexture >= g_lNbGlideTextures) return 0;
  const stGlideTexture &st = g_ax_stGlideTextures[lTexture];
  if (st.wPage < 0 || st.wPage >= C_lNbMaxTexturePages || g_p_ucTextureTables->a_p_ucPages[st.wPage] == nullptr ||
      st.wX < 0 || st.wY < 0 || st.wX + st.wWidth > C_lPageSide || st.wY + st.wHeight > C_lPageSide)
    return 0;
  const uint8_t *p_ucPage = g_p_ucTextureTables->a_p_ucPages[st.wPage];
  // Rows lie C_lPageSide bytes apart in the page but are packed in p_ucOut, which needs room for
  // wWidth x wHeight bytes.
  for (int32_t r = 0; r < st.wHeight; r++)
    std::memcpy(p_ucOut + (size_t)r * st.wWidth, p_ucPage + (size_t)(st.wY + r) * C_lPageSide + st.wX, st.wWidth);
  return 1;
}
