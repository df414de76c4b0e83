// Menu images to and from PNG pictures:
//   menuimage topng IMAGE PNG           a menu image (or the glyph CODE of a bitmap font) as a PNG
//   menuimage topng FONT PNG CODE
//   menuimage frompng PNG IMAGE [KEY]   a PNG as a menu image; pixels of the colour KEY
//                                       (RRGGBB, hexadecimal; default FF00FF) are transparent
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/mmg.h"
#include "menus/menu_image.h"
#include "tools/writers/menu_picture_writer.h"
#include "tools/writers/tool_switches.h"

namespace {

// Command-line converter whose exit status tells a calling script whether the output was written.
// main picks a branch by the command word and the argument count, so a third argument after topng
// turns the input from a plain image into a font. Both topng branches meet in fn_bWriteImagePng
// and release what they loaded afterwards, while frompng passes through the writer's own picture
// record. Whatever matches no branch ends in fn_iUsage.
const char C_szUsage[] =
    "usage: menuimage topng IMAGE PNG           a menu image as a PNG picture\n"
    "       menuimage topng FONT PNG CODE       the glyph CODE of a bitmap font as a PNG picture\n"
    "       menuimage frompng PNG IMAGE [KEY]   a PNG picture as a menu image; pixels of the colour\n"
    "                                           KEY (RRGGBB, hexadecimal; default FF00FF) are transparent\n"
    "       menuimage --help | --version\n";

int fn_iUsage(int iArgc, char **a_szArgv) {
  // A leading dash means a mistyped switch, which is quoted back; other input gets the list of
  // accepted forms.
  if (iArgc >= 2 && a_szArgv[1][0] == '-')
    return WRT_fn_iWrongSwitch("menuimage", (std::string("unknown switch \"") + a_szArgv[1] + "\"").c_str());
  return WRT_fn_iWrongSwitch("menuimage", "give topng IMAGE PNG, topng FONT PNG CODE or frompng PNG IMAGE [RRGGBB]");
}

bool fn_bWriteImagePng(const stMenuImage &stImage, const char *szPng) {
  // The image holds its size as floats, while the PNG writer takes whole pixel counts.
  return WRT_fn_bWritePng565(szPng, static_cast<int32_t>(stImage.fWidth), static_cast<int32_t>(stImage.fHeight),
                             stImage.p_uwPixels);
}

} // namespace

int main(int iArgc, char **a_szArgv) {
  if (const int iDone = WRT_fn_iHelpOrVersion(iArgc, a_szArgv, 1, "menuimage", C_szUsage); iDone >= 0) return iDone;
  if (iArgc < 4) return fn_iUsage(iArgc, a_szArgv);
  MEM_fn_vInitModule();
  if (std::strcmp(a_szArgv[1], "topng") == 0 && iArgc == 4) {
    stMenuImage stImage{};
    if (!Menu_fn_bLoadImageFile(a_szArgv[2], &stImage)) {
      std::fprintf(stderr, "menuimage: cannot read %s\n", a_szArgv[2]);
      return 1;
    }
    const bool bOk = fn_bWriteImagePng(stImage, a_szArgv[3]);
    // The pixels may go only now, since the PNG writer reads them through p_uwPixels.
    Menu_fn_vFreeImagePixels(&stImage);
    return bOk ? 0 : 1;
  }
  if (std::strcmp(a_szArgv[1], "topng") == 0 && iArgc == 5) {
    stMenuGlyphFont stFont{};
    if (!Menu_fn_bLoadBitmapFont(a_szArgv[2], &stFont)) {
      std::fprintf(stderr, "menuimage: cannot read %s\n", a_szArgv[2]);
      return 1;
    }
    const stMenuGlyph *p_stGlyph = Menu_fn_p_stGetGlyph(&stFont, static_cast<uint8_t>(std::atoi(a_szArgv[4])));
    // The glyph pointer is tested first, so a missing glyph skips the write and leaves bOk false,
    // which also gives status 1.
    const bool bOk =
        p_stGlyph && fn_bWriteImagePng(*static_cast<stMenuImage *>(p_stGlyph->stSprite.p_vData), a_szArgv[3]);
    if (!p_stGlyph) std::fprintf(stderr, "menuimage: no glyph %s\n", a_szArgv[4]);
    Menu_fn_vFreeFontGlyphs(&stFont);
    return bOk ? 0 : 1;
  }
  if (std::strcmp(a_szArgv[1], "frompng") == 0 && iArgc <= 5) {
    // The key is read in base 16, so "00FF00" becomes 0x00FF00, pure green.
    const uint32_t ulKey = iArgc == 5 ? static_cast<uint32_t>(std::strtoul(a_szArgv[4], nullptr, 16)) : 0xFF00FFu;
    stWrtMenuImage stImage;
    if (!WRT_fn_bMenuImageFromPng(a_szArgv[2], ulKey, &stImage)) {
      std::fprintf(stderr, "menuimage: cannot read %s as an 8-bit RGB PNG\n", a_szArgv[2]);
      return 1;
    }
    return WRT_fn_bWriteMenuImage(a_szArgv[3], stImage) ? 0 : 1;
  }
  return fn_iUsage(iArgc, a_szArgv);
}
