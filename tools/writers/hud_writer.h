// Writers of the HUD files: the overlay file "forgrnd.rsb" (from records, or built from
// its text form "forgrnd.rst" the way the authoring tools do) and the overlay actions
// "habi.bin". They write whatever they are given, so damaged files can be made for tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/ksbf_writer.h"

struct stWrtHudCoord {
  float fValue = 0.0f;
  int32_t bIsPixels = 1;
  int32_t lSign = 1;
};
struct stWrtHudFade {
  std::string szName;
  uint32_t ulDuration = 0, ulDelay = 0, ulFadeIn = 0, ulFadeOut = 0; // 16.16 seconds
  float fMaxAlpha = 255.0f;
};
struct stWrtHudFrame {
  std::string szName;
  stWrtHudCoord stX0, stY0, stX1, stY1;
  uint32_t bX1Relative = 0, bY1Relative = 0;
};
struct stWrtHudBox {
  std::string szName;
  int32_t lFade = -1, lFrame = 0;
};
struct stWrtHudText {
  std::string szName;
  stWrtHudCoord stX, stY;
  uint32_t ulAlignment = 1;
  int32_t lFont = 0;
  std::string szText;
  int32_t lFade = -1, lFrame = -1;
};
struct stWrtHudOverlay {
  std::vector<stWrtHudFade> a_stFades;
  std::vector<stWrtHudFrame> a_stFrames;
  std::vector<stWrtHudBox> a_stBoxes;
  std::vector<stWrtHudBox> a_stClips; // same fields as boxes
  std::vector<stWrtHudText> a_stTexts;
  // Counts written in place of the table sizes when not negative (fades, frames, boxes,
  // clips, texts).
  int64_t a_llCounts[5] = {-1, -1, -1, -1, -1};
};

stWrtKsbf WRT_fn_stBuildHudOverlay(const stWrtHudOverlay &stOverlay);
// "forgrnd.rsb" in the scripts folder of the installation folder.
bool WRT_fn_bWriteHudOverlay(const std::string &szInstallDir, const stWrtHudOverlay &stOverlay);
// The game's element tables as records (after the game read a text or binary form).
stWrtHudOverlay WRT_fn_stHudOverlayFromTables();
// Reads section [europe_<mode>] of the text script "<script>.rst" of the installation's
// text scripts folder with the game's text-form reader against the given font names (in
// bank order) and writes the result as "forgrnd.rsb". False when the section cannot be read.
bool WRT_fn_bBuildHudOverlayFromScript(const std::string &szInstallDir, const std::string &szScript, int32_t lMode,
                                       const std::vector<std::string> &a_szFontNames);
// Path of the text script "<script>.rst" and its writer (the text as given).
std::string WRT_fn_szHudScriptPath(const std::string &szInstallDir, const std::string &szScript);
bool WRT_fn_bWriteHudScript(const std::string &szInstallDir, const std::string &szScript, const std::string &szText);

// One overlay action of "habi.bin" as its five lines.
struct stWrtHabAction {
  std::string szLine1;   // "number kind reference font size state mode players x y"
  std::string szOptions; // race option words (hexadecimal) under which the action is off
  std::string szTexts;   // one word per language
  std::string szLayout = "-";
  std::string szKeys; // "/0 KEY KEY /1 KEY"
};
// The unscrambled lines: five per action, then the end line, each NUL-terminated.
std::vector<uint8_t> WRT_fn_aHabiLines(const std::vector<stWrtHabAction> &a_stActions, bool bEndLine = true);
// The 25600-byte file from lines (padded with zeros, cut when longer), scrambled.
std::vector<uint8_t> WRT_fn_aHabiFile(const std::vector<uint8_t> &a_ucLines);
bool WRT_fn_bWriteHabi(const std::string &szInstallDir, const std::vector<uint8_t> &a_ucLines);
