// Procedural sample textures.
#include "tools/writers/texture_samples.h"

#include <cstdint>
#include <cstdio>
#include <vector>
#include <cstring>

#include "render/palette.h"
#include "render/tex_memory.h"
#include "render/tex_project.h"
#include "tools/writers/hud_font.h"

namespace {

// Deterministic noise: the standard generator's draw.
struct stNoise {
  // The whole state of the generator: the same seed gives the same texels on each run.
  uint32_t ulSeed;
  // The product wraps modulo 2^32 and bits 16 to 30 are returned, so a draw is 0 to 32767. From
  // seed 12345 the first draw is 7584.
  int iDraw() { return (int)(((ulSeed = ulSeed * 214013u + 2531011u) >> 16) & 0x7FFF); }
};

// Entry i is the triplet at byte 3 x i, so i must be 0 to 255; components are cut to 8 bits, not
// clamped.
void fn_vSetEntry(tdaWrtPalette &aPal, int i, int r, int g, int b) {
  aPal[3 * i] = (uint8_t)r;
  aPal[3 * i + 1] = (uint8_t)g;
  aPal[3 * i + 2] = (uint8_t)b;
}

// All four bounds are inclusive: a rectangle 64 texels wide ends at x0 + 63.
stWrtTextureRect fn_stRect(int x0, int y0, int x1, int y1) {
  stWrtTextureRect st;
  st.ulX0 = (uint32_t)x0;
  st.ulY0 = (uint32_t)y0;
  st.ulX1 = (uint32_t)x1;
  st.ulY1 = (uint32_t)y1;
  return st;
}

} // namespace

stWrtTextureProject WRT_fn_stSampleCircuitTextures() {
  stWrtTextureProject st;
  st.szName = "CIRCUIT";
  st.lMode = 0;
  st.bExtras = true;
  // Entries 1-32 greys, 33-64 greens, 65 red, 66 white, 67-130 blues.
  tdaWrtPalette aPal{};
  for (int i = 0; i < 32; i++) {
    fn_vSetEntry(aPal, 1 + i, 70 + i * 2, 70 + i * 2, 74 + i * 2);
    fn_vSetEntry(aPal, 33 + i, 30 + i, 100 + i * 2, 20 + i);
  }
  fn_vSetEntry(aPal, 65, 200, 24, 16);
  fn_vSetEntry(aPal, 66, 240, 240, 240);
  // The ramp runs from (60, 110, 200) to (186, 236, 231), so no component overflows its byte.
  for (int i = 0; i < 64; i++) fn_vSetEntry(aPal, 67 + i, 60 + i * 2, 110 + i * 2, 200 + i / 2);
  st.a_aPalettes.push_back(aPal);

  stWrtTexturePage stPage = WRT_fn_stMakePage8(0);
  stNoise stN{12345};
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      // Road and grass take turns drawing from one generator, so an extra draw or another loop
      // order changes both textures. The remainder 0 to 31 keeps the road in entries 1 to 32 and
      // the grass in 33 to 64: the first draw, 7584, leaves 0 and gives entry 1.
      WRT_fn_vSetTexel8(stPage, C_iSampleRoadX0 + x, y, (uint8_t)(1 + stN.iDraw() % 32));
      WRT_fn_vSetTexel8(stPage, C_iSampleGrassX0 + x, y, (uint8_t)(33 + stN.iDraw() % 32));
    }
  // The kerb is made of upright bars 16 texels wide, red first: x 0 to 15 is entry 65, x 16 to 31
  // entry 66.
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 64; x++) WRT_fn_vSetTexel8(stPage, C_iSampleKerbX0 + x, y, (x / 16) % 2 ? 66 : 65);
  // Each row has one entry, 67 at the top to 130 at the bottom, so the sky grows lighter
  // downwards.
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 256; x++) WRT_fn_vSetTexel8(stPage, x, C_iSampleSkyY0 + y, (uint8_t)(67 + y));
  stPage.a_stRects = {fn_stRect(C_iSampleRoadX0, 0, C_iSampleRoadX0 + 63, 63),
                      fn_stRect(C_iSampleGrassX0, 0, C_iSampleGrassX0 + 63, 63),
                      fn_stRect(C_iSampleKerbX0, 0, C_iSampleKerbX0 + 63, 31),
                      fn_stRect(0, C_iSampleSkyY0, 255, C_iSampleSkyY0 + 63)};
  st.a_stPages.push_back(stPage);
  return st;
}

namespace {
// Red, green and blue per car. The car palettes and WRT_fn_ulSampleCarBodyColour both read this
// table, which keeps the two in agreement.
const int s_a_iBody[C_iSampleNbCars][3] = {{200, 16, 16},   {16, 64, 200},   {240, 200, 16}, {16, 160, 48},
                                           {240, 240, 240}, {24, 24, 24},    {240, 120, 16}, {120, 16, 160},
                                           {16, 180, 200},  {160, 160, 168}, {200, 64, 120}};
} // namespace

uint32_t WRT_fn_ulSampleCarBodyColour(int iCar) {
  // Car numbers past the last one wrap round to the first; a negative number would index before
  // the table. Car 0, {200, 16, 16}, gives 0xC81010.
  const int *a = s_a_iBody[iCar % C_iSampleNbCars];
  return (uint32_t)(a[0] << 16 | a[1] << 8 | a[2]);
}

// The palettes give the same meaning to the same entry numbers, so one livery page serves all cars
// and the palette chosen decides the body colour.
stWrtTextureProject WRT_fn_stSampleCarTextures() {
  stWrtTextureProject st;
  st.szName = "CARS";
  st.lMode = 0;
  st.bCarBank = true;
  st.bExtras = true;
  for (int c = 0; c < C_iSampleNbCars; c++) {
    char szName[16];
    // Names count from 1, so car 0 is "CAR01". The loose writer uses them as file names, so they
    // must stay distinct.
    std::snprintf(szName, sizeof(szName), "CAR%02d", c + 1);
    st.a_szCarPaletteNames.push_back(szName);
    // Entry 1 body colour, 2 stripe, 3 dark, 4 glass; 255 magenta as key colour.
    tdaWrtPalette aPal{};
    fn_vSetEntry(aPal, 1, s_a_iBody[c][0], s_a_iBody[c][1], s_a_iBody[c][2]);
    fn_vSetEntry(aPal, 2, 240, 240, 240);
    fn_vSetEntry(aPal, 3, 32, 32, 32);
    fn_vSetEntry(aPal, 4, 60, 90, 140);
    fn_vSetEntry(aPal, 255, 255, 0, 255);
    st.a_aPalettes.push_back(aPal);
  }
  // Page 0: the livery (body with a stripe, cockpit glass); pages 1 to 11: the far-car
  // sprite of car 1 to 11 in its own palette, keyed on magenta and listed.
  stWrtTexturePage stLivery = WRT_fn_stMakePage8(1);
  // The stripe fills rows 28 to 35 over the full 128 texels, the glass x 48 to 79 in rows 0 to 15,
  // and the rest is body colour.
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 128; x++)
      WRT_fn_vSetTexel8(stLivery, x, y, (y >= 28 && y < 36) ? 2 : (x >= 48 && x < 80 && y < 16) ? 4 : 1);
  // Beside it the flat shadow, bright in the middle (a shadow darkens by its texel).
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++)
      WRT_fn_vSetTexel8(stLivery, C_iSampleShadowX0 + x, y, (x >= 3 && x < 29 && y >= 3 && y < 29) ? 2 : 3);
  stLivery.a_stRects = {fn_stRect(0, 0, 127, 63), fn_stRect(C_iSampleShadowX0, 0, C_iSampleShadowX0 + 31, 31)};
  st.a_stPages.push_back(stLivery);
  // A sprite: the car from behind on a 64 x 32 rectangle, keyed on magenta (255).
  for (int c = 0; c < C_iSampleNbCars; c++) {
    // The page starts as key colour, so every texel the loops below leave alone belongs to the
    // blank around the car.
    stWrtTexturePage stSprite = WRT_fn_stMakePage8(255);
    for (int y = 4; y < 30; y++)
      for (int x = 2; x < 62; x++) {
        const bool bWing = y < 9 && x >= 8 && x < 56, bBody = y >= 12 && y < 24 && x >= 20 && x < 44;
        const bool bWheel = y >= 14 && (x < 16 || x >= 48), bStripe = bBody && y >= 16 && y < 18;
        // The stripe lies inside the body, so it has to be tested before it or it would be painted
        // in body colour. The gaps between body (x 20 to 43) and wheels (x up to 15 and from 48)
        // stay key colour.
        if (bWing || bStripe) WRT_fn_vSetTexel8(stSprite, x, y, 2);
        else if (bBody) WRT_fn_vSetTexel8(stSprite, x, y, 1);
        else if (bWheel) WRT_fn_vSetTexel8(stSprite, x, y, 3);
      }
    stWrtTextureRect stRect = fn_stRect(0, 0, 63, 31);
    stRect.lKeyId = 1;
    // This must equal entry 255 of the car palettes above, the entry that fills the blank texels.
    stRect.a_ucKey = {255, 0, 255};
    stRect.bListed = true;
    stSprite.a_stRects = {stRect};
    st.a_stPages.push_back(stSprite);
  }
  return st;
}

stWrtTextureProject WRT_fn_stSampleOverlayProject() {
  stWrtTextureProject st;
  st.szName = "habiz9";
  tdaWrtPalette aPal{};
  // Entry 0 is the HUD's key colour: the blank around the glyphs is never drawn.
  fn_vSetEntry(aPal, C_ucSampleKeyEntry, 255, 0, 255);
  fn_vSetEntry(aPal, C_ucSampleInkEntry, 255, 255, 255);
  fn_vSetEntry(aPal, 2, 255, 200, 0);
  fn_vSetEntry(aPal, 3, 0, 0, 0);
  st.a_aPalettes.push_back(aPal);
  stWrtTexturePage stPage = WRT_fn_stMakePage8(C_ucSampleKeyEntry);
  // Glyphs have to stay in rows 0 to 127, because the panel loop that follows overwrites every
  // texel from row 128 down.
  WRT_fn_vDrawSampleGlyphs(stPage);
  // Lower half: panels of the race screens.
  for (int y = 128; y < 256; y++)
    for (int x = 0; x < 256; x++) WRT_fn_vSetTexel8(stPage, x, y, (x < 4 || y < 132 || x > 251 || y > 251) ? 2 : 3);
  // The whole page is one texture: glyphs address it by texels.
  stWrtTextureRect stWhole;
  // The left and top bounds keep their default 0, so the rectangle is 0 to 255 both ways.
  stWhole.ulX1 = 255;
  stWhole.ulY1 = 255;
  stPage.a_stRects.push_back(stWhole);
  st.a_stPages.push_back(stPage);
  return st;
}

// Takes the first of the HUD fonts, so that list must not be empty.
stWrtBankFont WRT_fn_stSampleOverlayFont() { return WRT_fn_a_stSampleHudFonts()[0]; }

static uint16_t fn_uwLoadingPixel(int32_t x, int32_t y) {
  // A dusk sky over a dark horizon band.
  if (y > 360) return (uint16_t)((4 << 11) | (8 << 5) | 6);
  // Red and blue have 5 bits and green 6. From row 0 to row 360 the colour goes from (6, 10, 24)
  // to (26, 40, 14), which stays within those widths.
  int r = 6 + y * 20 / 360, g = 10 + y * 30 / 360, b = 24 - y * 10 / 360;
  // Adds one step of blue in every second band of 80 pixels, which gives the sky faint vertical
  // bars.
  return (uint16_t)((r << 11) | (g << 5) | (b + (x / 80) % 2));
}

// Red rises by one every 8 pixels, so a picture 256 wide uses exactly the 5-bit range 0 to 31; a
// wider one would overflow the field.
static uint16_t fn_uwGaugePixel(int32_t x, int32_t) { return (uint16_t)(((x / 8) << 11) | (40 << 5)); }

static uint16_t fn_uwFlamePixel(int32_t x, int32_t y) {
  // Squared distances from (16, 16) avoid a root: below 6 pixels yellow, below 10 orange, up to
  // and including 15 red, and black beyond.
  int dx = x - 16, dy = y - 16, d2 = dx * dx + dy * dy;
  if (d2 > 225) return 0;
  return d2 < 36 ? 0xFFE0 : d2 < 100 ? 0xFC00 : 0xF800;
}

// Writes the texture bank, the loading pictures and the text game images in that order, and
// returns false at the first failure without trying the rest.
bool WRT_fn_bWriteSampleTextureFiles() {
  if (!WRT_fn_bWriteTextureBank("Habilage.BP3", {WRT_fn_stSampleOverlayProject()}, WRT_fn_a_stSampleHudFonts()))
    return false;
  if (!WRT_fn_bWriteLoadingPictures(WRT_fn_stMakePicture565(256, 16, fn_uwGaugePixel),
                                    WRT_fn_stMakePicture565(640, 480, fn_uwLoadingPixel)))
    return false;
  auto fn_stIntensity = [](int32_t w, int32_t h, int iSeed) {
    stWrtPicture st;
    st.ucFormat = 64;
    st.lWidth = w;
    st.lHeight = h;
    // Dividing by w - 1 brings the last column to 255, so w must be above 1. Each row adds iSeed
    // and wraps at 256: with iSeed 3, row 1 ends at 258, stored as 2.
    for (int32_t y = 0; y < h; y++)
      for (int32_t x = 0; x < w; x++) st.a_ucPixels.push_back((uint8_t)((x * 255 / (w - 1) + iSeed * y) & 0xFF));
    return st;
  };
  std::vector<stWrtPicture> a_stPictures = {fn_stIntensity(64, 64, 0),
                                            fn_stIntensity(64, 16, 3),
                                            WRT_fn_stMakePicture565(32, 32, fn_uwFlamePixel),
                                            WRT_fn_stMakePicture565(32, 32, fn_uwFlamePixel),
                                            WRT_fn_stMakePicture565(32, 32, fn_uwFlamePixel),
                                            fn_stIntensity(128, 32, 1)};
  stWrtPicture stOverlay;
  stOverlay.ucFormat = 1;
  stOverlay.lWidth = 64;
  stOverlay.lHeight = 64;
  // All 4096 pixels are index 1, the second triplet of the palette set below, which is white.
  stOverlay.a_ucPixels.assign(64 * 64, 1);
  stOverlay.a_ucPalette = {0, 0, 0, 255, 255, 255};
  a_stPictures.push_back(stOverlay);
  return WRT_fn_bWriteTextGameImages(a_stPictures);
}

// Sets the shared texture counters and selections back to their starting values so that a later
// load begins from the first slot. Nothing is released here; the entries are only no longer
// counted.
void WRT_fn_vForgetLoadedTextures() {
  g_lNbGlideTextures = 0;
  g_lNextPaletteToLoad = 0;
  g_lNbTextureProjects = 0;
  g_lNbCarSpriteTextures = 0;
  g_lCurrentTexture = C_lNoTexture;
  g_lCurrentPalette = 0;
  // An 8-bit texel is at most 255, so no palette entry equals this value.
  g_uwKeyedPaletteEntry = 256;
  // sizeof covers the whole table only as long as palGlidePalettes is declared as an array and not
  // as a pointer.
  std::memset(palGlidePalettes, 0, sizeof(palGlidePalettes));
}
