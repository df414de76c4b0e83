// Small services of the shell used by the whole program: the frame time, file-name
// routines, the menu mouse cursor, and the text conversions of the boxes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "overlay/font_glyph.h"

// Frame time in 16.16 seconds, 700..30000 after every measurement, and its sum.
extern int32_t g_lDeltaTime;
extern int32_t g_lElapsedTime;
// Index of the character in front of the name found by fn_szFindNameTail (0 when the
// whole text is the name).
extern int32_t g_lFindTailPrefix;

// Measures the time since the last call (the first call counts 100 ms) and returns the
// new g_lDeltaTime: milliseconds x 65, clamped to 700..30000; adds it to g_lElapsedTime.
int32_t fn_lUpdateFrameTime();
void fn_vResetElapsedTime();
// The next measurement counts as the first one again.
void fn_vRestartFrameTime();

// Copies szName into szOut with its extension replaced (or appended when the name has
// none, a dot inside a folder name not counting) by at most three characters of szExt.
// The name ends at its end or a line feed. The result is cut to fit ulOutSize.
void fn_vSetFileExtension(char *szOut, size_t ulOutSize, const char *szName, const char *szExt);
template <size_t N> void fn_vSetFileExtension(char (&szOut)[N], const char *szName, const char *szExt) {
  fn_vSetFileExtension(szOut, N, szName, szExt);
}
// The file name at the end of a path (letters, digits, '&', '.', '_'); sets
// g_lFindTailPrefix. The first character is never examined.
const char *fn_szFindNameTail(const char *szText);

// Menu mouse cursor. The glyph '#' of the cursor font is drawn into a 16-bit screen
// buffer of g_lScreenWidth x g_lScreenHeight pixels; lBuffer (0 or 1) names the save
// area of that buffer, whose covered pixels are put back at its next call.
void fn_vDrawMouseCursor(uint16_t *p_uwBuffer, long lBuffer);
// "+" of the cursor font at the shell's cursor position.
void fn_vDrawCursorGlyph(uint16_t *p_uwBuffer);
// Cursor of the keyboard and joystick input mode: when g_bCursorKeyMode is set the menu
// cursor stands at (g_lCursorX, g_lCursorY) instead of the pointer.
extern uint8_t g_bCursorKeyMode;
extern int32_t g_lCursorX;
extern int32_t g_lCursorY;
// Forgets the saved backgrounds (a full redraw of the buffers).
void fn_vForgetCursorBackgrounds();

void fn_vEmpty();
long fn_lZero();

// A region of the address space as the image protection walks them.
struct stMemoryRegion {
  uintptr_t ulBaseAddress;
  uintptr_t ulAllocationBase;
  size_t ulRegionSize;
  uint32_t ulProtect; // C_ulRegion... bits
  uint8_t bFree;      // not mapped
};
constexpr uint32_t C_ulRegionRead = 1;
constexpr uint32_t C_ulRegionWrite = 2;
constexpr uint32_t C_ulRegionExecute = 4;
// Fills the region holding an address, with its gaps filled in: a size or address ending
// in 0xFFF rounded up, a mapped region without access read-only, a missing base or
// allocation base taken from the other. The size of the record written, 0 on failure.
int32_t fn_lQueryRegion(const void *p_vAddress, stMemoryRegion *p_stOut);
// The command line up to its first blank, upper-cased.
const char *fn_szProgramName();
// True when the module's file name (at most 200 characters) holds the program's name.
bool fn_bIsOwnModule(void *p_vModule);

// Box texts to UTF-8 for the platform's boxes. Narrow texts that are valid UTF-8 stay as
// they are; others are read as Windows-1252. Wide texts are UTF-16LE of at most
// ulMaxBytes bytes (they need no terminator within that bound). Both return the length
// written; the output is always terminated.
size_t fn_ulNarrowToUtf8(const char *szText, size_t ulMaxBytes, char *szOut, size_t ulOutSize);
size_t fn_ulWideToUtf8(const void *p_vText, size_t ulMaxBytes, char *szOut, size_t ulOutSize);

// ---- Services of other subsystems used here (their owners provide them) ----

// Renderer: the screen size.
extern int32_t g_lScreenWidth;
extern int32_t g_lScreenHeight;

// Fonts: glyphs as the cursor drawing needs them.
// The cursor font: -1 while the cursor is switched off.
extern int32_t g_lCursorFont;
const FNT_stGlyph *FNT_fn_p_stGetGlyph(int32_t lFont, char cChar);
// Width and height of a text in a font.
void FNT_fn_vMeasureText(int32_t lFont, const char *szText, int32_t *p_lWidth, int32_t *p_lHeight);
// Draws a glyph record with its top-left corner at (lX, lY) into a 16-bit buffer.
void FNT_fn_vDrawGlyph(uint16_t *p_uwBuffer, long lPitch, long lX, long lY, const FNT_stGlyph *p_stGlyph);
