// The sample installation's menu set: the script files assembled from their text form,
// the text table from numbered lines, and the pictures, bitmap fonts and cursor drawn by
// code (all 640 x 480 menus).
#pragma once
#include <string>
#include <utility>
#include <vector>

typedef std::vector<std::pair<std::string, std::string>> tdaWrtMenuScriptTexts;

// Numbered text lines ("N text", N from 0 to 999, '#' starts a comment line, a number at
// most once) as the lines of the text table: line N holds the text of N, the lines between
// numbers are empty. False with the line and the reason in *p_szError.
bool WRT_fn_bNumberedMenuTexts(const std::string &szSource, std::vector<std::string> *p_a_szLines,
                               std::string *p_szError);

// The pictures the sample scripts name, drawn by code, into szFolder (ending with '/'):
// backgrounds, panels, buttons in their four states, the less and more buttons, the six
// looks of a radio button, list and value boxes, a car and a helmet per team of the sample
// roster, the cursor arrow; the four bitmap fonts;
// the cursor file "CURSOR/cursor.txt". False when a file cannot be written.
bool WRT_fn_bWriteSampleMenuPictures(const std::string &szFolder);

// The whole set into szFolder (ending with '/'): every script text assembled into its file,
// the text table "DATA/GLOBAL.TXT" from szNumberedTexts, the pictures, fonts and cursor.
// False with the reason in *p_szError (a text that does not assemble, a file not written).
bool WRT_fn_bWriteSampleMenuSet(const std::string &szFolder, const tdaWrtMenuScriptTexts &a_stScripts,
                                const std::string &szNumberedTexts, std::string *p_szError);
