// Writers of the HUD files.
#include "tools/writers/hud_writer.h"

#include <cstring>

#include "core/settings.h"
#include "overlay/font.h"
#include "overlay/hud_actions.h"
#include "overlay/hud_elements.h"
#include "tools/writers/settings_writer.h"

namespace {

// Turns overlay records into the binary overlay file and overlay actions into a scrambled file of
// fixed size. The overlay stream has no field tags: five tables follow one another, each behind
// its count, so the order of the write calls is the file format. The script route runs through the
// game's global tables: the game's reader parses the text, WRT_fn_stHudOverlayFromTables copies
// the tables into records, and WRT_fn_bWriteHudOverlay serialises them. That route changes globals
// while it runs, so nothing else may use the font count or the installation folder meanwhile.
uint32_t fn_ulBits(float f) {
  uint32_t ul;
  std::memcpy(&ul, &f, sizeof ul);
  return ul;
}

// Each coordinate takes four 32-bit words, the first of them zero. The float goes out as its bit
// pattern, and a sign of -1 becomes FFFFFFFF through the cast.
void fn_vCoord(stWrtKsbf &st, const stWrtHudCoord &stC) {
  WRT_fn_vKsbfU32(st, 0);
  WRT_fn_vKsbfU32(st, fn_ulBits(stC.fValue));
  WRT_fn_vKsbfU32(st, (uint32_t)stC.bIsPixels);
  WRT_fn_vKsbfU32(st, (uint32_t)stC.lSign);
}

// A count that is not negative replaces the real size in the file, yet the records that follow
// stay the same. With three fades and a_llCounts[0] = 1 the file declares one fade and still holds
// three.
void fn_vCount(stWrtKsbf &st, const stWrtHudOverlay &stO, int i, size_t ulSize) {
  WRT_fn_vKsbfU32(st, stO.a_llCounts[i] >= 0 ? (uint32_t)stO.a_llCounts[i] : (uint32_t)ulSize);
}

stWrtHudCoord fn_stCoord(const stHudCoord &st) { return {st.fValue, st.bIsPixels, st.lSign}; }

} // namespace

stWrtKsbf WRT_fn_stBuildHudOverlay(const stWrtHudOverlay &stO) {
  // The overlay is a single section, so no section mark is set while the stream is filled.
  stWrtKsbf st = WRT_fn_stNewKsbf(KSBF_eFormatHud, 1);
  fn_vCount(st, stO, 0, stO.a_stFades.size());
  for (const stWrtHudFade &stF : stO.a_stFades) {
    WRT_fn_vKsbfString(st, stF.szName);
    // The alpha passes through the integer list as float bits: 255.0 is stored as 437F0000, not as
    // the integer 255.
    for (uint32_t ul : {stF.ulDuration, stF.ulDelay, stF.ulFadeIn, stF.ulFadeOut, fn_ulBits(stF.fMaxAlpha)})
      WRT_fn_vKsbfU32(st, ul);
  }
  fn_vCount(st, stO, 1, stO.a_stFrames.size());
  for (const stWrtHudFrame &stF : stO.a_stFrames) {
    WRT_fn_vKsbfString(st, stF.szName);
    for (const stWrtHudCoord &stC : {stF.stX0, stF.stY0, stF.stX1, stF.stY1}) fn_vCoord(st, stC);
    WRT_fn_vKsbfU32(st, stF.bX1Relative);
    WRT_fn_vKsbfU32(st, stF.bY1Relative);
  }
  // Boxes and clips have the same record layout and differ only in their source. iTable is also
  // the index into a_llCounts, so 2 must stay boxes and 3 clips.
  for (int iTable = 2; iTable <= 3; ++iTable) {
    const std::vector<stWrtHudBox> &a_st = iTable == 2 ? stO.a_stBoxes : stO.a_stClips;
    fn_vCount(st, stO, iTable, a_st.size());
    for (const stWrtHudBox &stB : a_st) {
      WRT_fn_vKsbfString(st, stB.szName);
      WRT_fn_vKsbfU32(st, (uint32_t)stB.lFade);
      WRT_fn_vKsbfU32(st, (uint32_t)stB.lFrame);
    }
  }
  fn_vCount(st, stO, 4, stO.a_stTexts.size());
  for (const stWrtHudText &stT : stO.a_stTexts) {
    WRT_fn_vKsbfString(st, stT.szName);
    fn_vCoord(st, stT.stX);
    fn_vCoord(st, stT.stY);
    WRT_fn_vKsbfU32(st, stT.ulAlignment);
    WRT_fn_vKsbfU32(st, (uint32_t)stT.lFont);
    WRT_fn_vKsbfString(st, stT.szText);
    WRT_fn_vKsbfU32(st, (uint32_t)stT.lFade);
    WRT_fn_vKsbfU32(st, (uint32_t)stT.lFrame);
  }
  return st;
}

bool WRT_fn_bWriteHudOverlay(const std::string &szInstallDir, const stWrtHudOverlay &stOverlay) {
  return WRT_fn_bWriteKsbf(WRT_fn_szDataPath(szInstallDir, "forgrnd.rsb", eDataKindScripts),
                           WRT_fn_stBuildHudOverlay(stOverlay));
}

// Copies row 0 of the global tables, pairing each element with the name at the same index, so list
// order and the indices stored in lFade, lFrame and lFont stay valid. The result's a_llCounts keep
// their default of -1, which makes the writer use the real sizes.
stWrtHudOverlay WRT_fn_stHudOverlayFromTables() {
  stWrtHudOverlay stO;
  for (int32_t i = 0; i < g_lNbHudFades; ++i) {
    const stHudFade &st = g_a_a_stHudFades[0][i];
    stO.a_stFades.push_back({g_a_szHudFadeNames[i], (uint32_t)st.lDuration, (uint32_t)st.lDelay, (uint32_t)st.lFadeIn,
                             (uint32_t)st.lFadeOut, st.fMaxAlpha});
  }
  for (int32_t i = 0; i < g_lNbHudFrames; ++i) {
    const stHudFrame &st = g_a_a_stHudFrames[0][i];
    stO.a_stFrames.push_back({g_a_szHudFrameNames[i], fn_stCoord(st.stX0), fn_stCoord(st.stY0), fn_stCoord(st.stX1),
                              fn_stCoord(st.stY1), (uint32_t)st.bX1Relative, (uint32_t)st.bY1Relative});
  }
  for (int32_t i = 0; i < g_lNbHudBoxes; ++i)
    stO.a_stBoxes.push_back({g_a_szHudBoxNames[i], g_a_a_stHudBoxes[0][i].lFade, g_a_a_stHudBoxes[0][i].lFrame});
  for (int32_t i = 0; i < g_lNbHudClips; ++i)
    stO.a_stClips.push_back({g_a_szHudClipNames[i], g_a_a_stHudClips[0][i].lFade, g_a_a_stHudClips[0][i].lFrame});
  for (int32_t i = 0; i < g_lNbHudTexts; ++i) {
    const stHudText &st = g_a_a_stHudTexts[0][i];
    stO.a_stTexts.push_back({g_a_szHudTextNames[i], fn_stCoord(st.stX), fn_stCoord(st.stY), (uint32_t)st.lAlignment,
                             st.lFont, st.szText, st.lFade, st.lFrame});
  }
  return stO;
}

// The extension is added here, so szScript comes without one: "forgrnd" gives
// "/Z9Data/Scripts/forgrnd.rst" below the folder.
std::string WRT_fn_szHudScriptPath(const std::string &szInstallDir, const std::string &szScript) {
  return szInstallDir + "/Z9Data/Scripts/" + szScript + ".rst";
}

bool WRT_fn_bWriteHudScript(const std::string &szInstallDir, const std::string &szScript, const std::string &szText) {
  return WRT_fn_bWriteFileBytes(WRT_fn_szHudScriptPath(szInstallDir, szScript),
                                std::vector<uint8_t>(szText.begin(), szText.end()));
}

bool WRT_fn_bBuildHudOverlayFromScript(const std::string &szInstallDir, const std::string &szScript, int32_t lMode,
                                       const std::vector<std::string> &a_szFontNames) {
  // The reader resolves font names against the font table: give it the bank's names.
  const int32_t lSavedCount = g_lFontCount;
  // A font's index is its place in this list, so the names must come in bank order. Names beyond
  // C_lNbMaxFonts are left out, and snprintf cuts a name that does not fit its slot.
  g_lFontCount = 0;
  for (const std::string &sz : a_szFontNames) {
    if (g_lFontCount >= C_lNbMaxFonts) break;
    std::snprintf(g_a_szFontNames[g_lFontCount++], C_lFontNameLength, "%s", sz.c_str());
  }
  char szSavedInstall[sizeof g_szInstallDir];
  // The reader is given no folder, only a script name, so the global folder is pointed at
  // szInstallDir for the call. It is put back before the result is looked at, so a failed read
  // restores it too.
  std::memcpy(szSavedInstall, g_szInstallDir, sizeof szSavedInstall);
  std::snprintf(g_szInstallDir, sizeof g_szInstallDir, "%s/", szInstallDir.c_str());
  const bool bRead = HAB_fn_lReadScriptText(szScript.c_str(), 0, lMode) == 0;
  std::memcpy(g_szInstallDir, szSavedInstall, sizeof szSavedInstall);
  g_lFontCount = lSavedCount;
  // When the read fails, the && skips the write and an existing overlay file stays as it was.
  return bRead && WRT_fn_bWriteHudOverlay(szInstallDir, WRT_fn_stHudOverlayFromTables());
}

// Lines are told apart only by their terminators and their order. An empty field still adds its
// zero byte, so an action without keys keeps its five lines and the next action does not shift.
std::vector<uint8_t> WRT_fn_aHabiLines(const std::vector<stWrtHabAction> &a_stActions, bool bEndLine) {
  std::vector<uint8_t> a_uc;
  auto fn_vLine = [&a_uc](const std::string &sz) {
    a_uc.insert(a_uc.end(), sz.begin(), sz.end());
    a_uc.push_back(0);
  };
  for (const stWrtHabAction &st : a_stActions) {
    fn_vLine(st.szLine1);
    fn_vLine(st.szOptions);
    fn_vLine(st.szTexts);
    fn_vLine(st.szLayout);
    fn_vLine(st.szKeys);
  }
  if (bEndLine) fn_vLine(C_szHabiEndLine);
  return a_uc;
}

std::vector<uint8_t> WRT_fn_aHabiFile(const std::vector<uint8_t> &a_ucLines) {
  std::vector<uint8_t> a_uc(C_lHabiFileSize, 0);
  for (size_t i = 0; i < a_uc.size() && i < a_ucLines.size(); ++i) a_uc[i] = a_ucLines[i];
  // The scrambling depends on the byte's position, so it runs after the lines are in place and
  // covers the zero padding as well.
  for (size_t i = 0; i < a_uc.size(); ++i) a_uc[i] = HAB_fn_ucScrambleByte(a_uc[i], (uint32_t)i);
  return a_uc;
}

bool WRT_fn_bWriteHabi(const std::string &szInstallDir, const std::vector<uint8_t> &a_ucLines) {
  return WRT_fn_bWriteFileBytes(WRT_fn_szDataPath(szInstallDir, C_szHabiFile, eDataKindScripts),
                                WRT_fn_aHabiFile(a_ucLines));
}
