// Texture memory: downloads, selection, palettes and the key colour, marks and rewinds.
#include "tex_fixture.h"

#include "core/mmg.h"

#include <vector>

namespace {

// Blank texels shared by the small textures, whose tests look at addresses, flags and palettes
// rather than at the picture.
std::vector<uint8_t> g_a_ucTexels(256 * 256 * 2, 0);

// A 4 x 4 palette-index texture (16 bytes of texture memory).
int32_t fn_lSmallTexture(int32_t lFlags = 0, uint32_t ulKey = 0) {
  return fn_lDownloadTexture(0, 0, 4, 4, 0, 4, 4, GR_LOD_4, GR_LOD_4, GR_ASPECT_1x1, GR_TEXFMT_P_8, lFlags, ulKey,
                             g_a_ucTexels.data());
}

// Keeps the entries of one call, in the order made, so a test can look at their arguments.
std::vector<BRD_stTraceEntry> fn_a_stTrace(const char *szCall) {
  std::vector<BRD_stTraceEntry> a_stAll(BRD_C_ulTraceSize), a_stOut;
  a_stAll.resize(BRD_fn_ulTraceCopy(a_stAll.data(), a_stAll.size()));
  for (const BRD_stTraceEntry &st : a_stAll)
    if (std::strcmp(st.szCall, szCall) == 0) a_stOut.push_back(st);
  return a_stOut;
}

// Stores a palette that is black except for entries 5 and 9, and returns its slot. An entry takes
// three bytes, red first, so entry 5 starts at byte 15 and entry 9 at byte 27.
int32_t fn_lPalette(uint32_t ulEntry5, uint32_t ulEntry9) {
  std::vector<uint8_t> a_ucStored(768, 0);
  a_ucStored[15] = (uint8_t)(ulEntry5 >> 16);
  a_ucStored[16] = (uint8_t)(ulEntry5 >> 8);
  a_ucStored[17] = (uint8_t)ulEntry5;
  a_ucStored[27] = (uint8_t)(ulEntry9 >> 16);
  a_ucStored[28] = (uint8_t)(ulEntry9 >> 8);
  a_ucStored[29] = (uint8_t)ulEntry9;
  return fn_lAllocPaletteSlot(a_ucStored.data(), "test");
}

} // namespace

using TextureMemory = TextureBoardTest;

// Indices and addresses both grow in download order: two textures of 16 bytes move the next
// address by 32.
TEST_F(TextureMemory, DownloadsAppendInMemory) {
  uint32_t ulStart = g_ulNextTextureAddress;
  EXPECT_EQ(fn_lSmallTexture(), 0);
  EXPECT_EQ(fn_lSmallTexture(), 1);
  EXPECT_EQ(g_ax_stGlideTextures[1].ulStartAddress, ulStart + 16);
  EXPECT_EQ(g_ulNextTextureAddress, ulStart + 32);
  EXPECT_EQ(BRD_fn_ulTraceCount("grTexDownloadMipMap"), 2u);
}

// A uniform texture takes a place in the table, index 0 here, but is not sent to the board. The
// listed flag overrides this, and the texels are downloaded after all.
TEST_F(TextureMemory, UniformTakesNoMemoryUnlessListed) {
  uint32_t ulStart = g_ulNextTextureAddress;
  EXPECT_EQ(fn_lSmallTexture(C_ucTexUniform, 0x123456), 0);
  EXPECT_EQ(g_ulNextTextureAddress, ulStart);
  EXPECT_EQ(BRD_fn_ulTraceCount("grTexDownloadMipMap"), 0u);
  EXPECT_EQ(fn_lSmallTexture(C_ucTexUniform | C_ucTexListed, 0x123456), 1);
  EXPECT_EQ(g_ulNextTextureAddress, ulStart + 16);
  EXPECT_EQ(BRD_fn_ulTraceCount("grTexDownloadMipMap"), 1u);
}

TEST_F(TextureMemory, TwoThousandTexturesAndNoMore) {
  // Uniform textures use no texture memory, so the table's limit is met and not the memory's.
  for (int i = 0; i < GR_NB_MAX_TEXTURES; i++) ASSERT_EQ(fn_lSmallTexture(C_ucTexUniform), i);
  EXPECT_EXIT(fn_lSmallTexture(C_ucTexUniform), ::testing::ExitedWithCode(1),
              "Trop de textures\nAugmenter GR_NB_MAX_TEXTURES");
}

TEST_F(TextureMemory, EndingExactlyAtTheTopIsAccepted) {
  // Leave room for exactly one 4 x 4 texture.
  g_ulNextTextureAddress = grTexMaxAddress(GR_TMU0) - 16;
  EXPECT_EQ(fn_lSmallTexture(), 0);
  // The next address may equal the upper limit. One more texture would end 16 bytes beyond it,
  // which is fatal.
  EXPECT_EQ(g_ulNextTextureAddress, grTexMaxAddress(GR_TMU0));
  EXPECT_EXIT(fn_lSmallTexture(), ::testing::ExitedWithCode(1), "pas trop de textures dans la m");
}

// Counts the grTexSource calls: one for texture 0 selected twice, a second for texture 1, and a
// third for texture 1 again, because selecting a palette forgets the current texture.
TEST_F(TextureMemory, SelectingTheCurrentTextureAgainIsFree) {
  fn_lSmallTexture();
  fn_lSmallTexture();
  int32_t lPalette = fn_lPalette(0x102030, 0x405060);
  fn_vSelectTexture(0);
  fn_vSelectTexture(0);
  EXPECT_EQ(BRD_fn_ulTraceCount("grTexSource"), 1u);
  fn_vSelectTexture(1);
  EXPECT_EQ(BRD_fn_ulTraceCount("grTexSource"), 2u);
  fn_vSelectPalette(lPalette);
  EXPECT_EQ(g_lCurrentTexture, C_lNoTexture);
  fn_vSelectTexture(1);
  EXPECT_EQ(BRD_fn_ulTraceCount("grTexSource"), 3u);
  EXPECT_EQ(BRD_fn_p_ulPalette()[5], 0x102030u);
}

// Selecting a keyed texture writes its key colour over one entry of the board's palette, and a
// single variable remembers which. A second keyed texture replaces that memory, so a later plain
// texture can restore just the last entry.
TEST_F(TextureMemory, OnlyTheLastKeyedEntryIsRestored) {
  int32_t lPalette = fn_lPalette(0x102030, 0x405060);
  fn_vSelectPalette(lPalette);
  // The key's top byte is the palette entry, 5, and the rest is the colour written there.
  fn_lSmallTexture(C_ucTexChromaKey, 5u << 24 | 0xFF00FF);
  fn_lSmallTexture(C_ucTexChromaKey, 9u << 24 | 0xFE00FE);
  fn_lSmallTexture();
  fn_vSelectTexture(0);
  EXPECT_EQ(BRD_fn_p_ulPalette()[5], 0xFF00FFu);
  EXPECT_EQ(g_uwKeyedPaletteEntry, 5);
  fn_vSelectTexture(1);
  EXPECT_EQ(BRD_fn_p_ulPalette()[9], 0xFE00FEu);
  EXPECT_EQ(g_uwKeyedPaletteEntry, 9);
  // Cleared here so that the single chroma call counted below belongs to the plain texture.
  BRD_fn_vTraceClear();
  fn_vSelectTexture(2);
  // Entry 9 comes back from the palette; entry 5 stays keyed.
  EXPECT_EQ(BRD_fn_p_ulPalette()[9], 0x405060u);
  EXPECT_EQ(BRD_fn_p_ulPalette()[5], 0xFF00FFu);
  // 256 lies outside the entries 0 to 255 and means that none is keyed.
  EXPECT_EQ(g_uwKeyedPaletteEntry, 256);
  auto a_stModes = fn_a_stTrace("grChromakeyMode");
  ASSERT_EQ(a_stModes.size(), 1u);
  EXPECT_EQ(a_stModes[0].a_llArgs[0], GR_CHROMAKEY_DISABLE);
}

// A plain texture undoes a key only while a keyed entry is remembered. Once a palette selection
// has forgotten it, there is nothing to restore and the chroma mode is left untouched.
TEST_F(TextureMemory, PlainTextureWithoutKeyLeavesChromaAlone) {
  int32_t lPalette = fn_lPalette(0x102030, 0x405060);
  fn_vSelectPalette(lPalette);
  fn_lSmallTexture(C_ucTexChromaKey, 5u << 24 | 0xFF00FF);
  fn_lSmallTexture();
  fn_vSelectTexture(0);
  // A palette selection forgets the keyed entry but not the chroma mode.
  fn_vSelectPalette(lPalette);
  BRD_fn_vTraceClear();
  fn_vSelectTexture(1);
  EXPECT_EQ(BRD_fn_ulTraceCount("grTexDownloadTablePartial"), 0u);
  EXPECT_EQ(BRD_fn_ulTraceCount("grChromakeyMode"), 0u);
  EXPECT_EQ(BRD_fn_ulTraceCount("grTexSource"), 1u);
}

// Two textures and a palette lie before the mark; three textures, a palette and a project come
// after it. The release has to drop exactly the second group.
TEST_F(TextureMemory, ReleaseRewindsToTheMark) {
  fn_lSmallTexture();
  fn_lSmallTexture();
  int32_t lSession = fn_lPalette(1, 2);
  fn_vMarkTextureMemory();
  uint32_t ulMarkAddress = g_ulNextTextureAddress;
  fn_lSmallTexture();
  fn_lSmallTexture();
  fn_lSmallTexture(C_ucTexListed);
  g_a_lCarSpriteTextures[0] = 1;
  // Texture 4 is the last one after the mark and goes with the release, while texture 1 is older
  // than the mark and stays in the list.
  g_a_lCarSpriteTextures[1] = 4;
  g_lNbCarSpriteTextures = 2;
  fn_lPalette(3, 4);
  fn_lAddTextureProject("RACE", 2, "race.file");
  fn_vReleaseTextureMemory();
  EXPECT_EQ(g_lNbGlideTextures, 2);
  EXPECT_EQ(g_lNextPaletteToLoad, lSession + 1);
  EXPECT_EQ(g_lNbTextureProjects, 0);
  EXPECT_EQ(g_ulNextTextureAddress, ulMarkAddress);
  // The race's far-car sprites go with its textures.
  EXPECT_EQ(g_lNbCarSpriteTextures, 1);
  EXPECT_EQ(g_a_lCarSpriteTextures[0], 1);
  // The next download reuses the first index and the address given back by the release.
  EXPECT_EQ(fn_lSmallTexture(), 2);
  EXPECT_EQ(g_ax_stGlideTextures[2].ulStartAddress, ulMarkAddress);
}

TEST_F(TextureMemory, TexturesBeforeTheMarkSurviveAReopen) {
  // A 4 x 4 RGB565 texture of four colour columns.
  std::vector<uint8_t> a_ucTex(32);
  const uint16_t a_uwColours[4] = {0xF800, 0x07E0, 0x001F, 0xFFE0};
  for (int i = 0; i < 16; i++) {
    a_ucTex[2 * i] = (uint8_t)a_uwColours[i % 4];
    a_ucTex[2 * i + 1] = (uint8_t)(a_uwColours[i % 4] >> 8);
  }
  int32_t lTex = fn_lDownloadTexture(0, 0, 4, 4, 0, 4, 4, GR_LOD_4, GR_LOD_4, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, 0, 0,
                                     a_ucTex.data());
  fn_vMarkTextureMemory();
  fn_lSmallTexture();
  // Selected before the reopening, so that the current texture has something to lose.
  fn_vSelectTexture(lTex);
  fn_vReopenGlideWindow();
  fn_vReleaseTextureMemory();
  BRD_fn_vTraceClear();
  EXPECT_EQ(g_lCurrentTexture, C_lNoTexture);
  fn_vSelectTexture(lTex);
  grBufferClear(0, 0, 0xFFFF);
  // 256 texture units cover the 4 texels and 32 pixels, so each colour column is 8 pixels wide.
  fn_vDrawTexturedRect(0, 0, 32, 32, 256, 256);
  // The trace was cleared after the reopening, so the drawing had to use texels already in the
  // board's memory.
  EXPECT_EQ(BRD_fn_ulTraceCount("grTexDownloadMipMap"), 0u);
  EXPECT_EQ(BRD_fn_ulTraceCount("grTexSource"), 1u);
  // Samples the middle of each column, at x = 4, 12, 20 and 28.
  for (int c = 0; c < 4; c++) EXPECT_EQ(fn_uwBackPixel(8 * c + 4, 12), a_uwColours[c]) << "column " << c;
}

TEST_F(TextureMemory, InitialisationEmptiesProjectsAndBookkeeping) {
  // A stale count that the initialisation has to reset.
  g_lNbTextureProjects = 5;
  MEM_fn_vSelectDynamic();
  fn_vInitTextureTables();
  EXPECT_EQ(g_lNbTextureProjects, 0);
  ASSERT_NE(g_p_ucTextureTables, nullptr);
  EXPECT_EQ(g_p_ucTextureTables->a_ulWords[0], 0u);
  // The last byte of a 768-byte palette, to show that the clearing reaches beyond the first words.
  EXPECT_EQ(g_p_ucTextureTables->a_ucPalettes[19][767], 0);
  MEM_fn_vFree(g_p_ucTextureTables);
  // Cleared with the free, so no later test finds a pointer to released memory.
  g_p_ucTextureTables = nullptr;
}

// The listed flag doesn't get in the way of the key: selecting a texture that has both still
// writes the key colour to entry 9 and remembers it.
TEST_F(TextureMemory, KeyedFarCarSpriteIsKeyed) {
  fn_vSelectPalette(fn_lPalette(0x102030, 0x405060));
  fn_lSmallTexture(C_ucTexChromaKey | C_ucTexListed, 9u << 24 | 0xFF00FF);
  fn_vSelectTexture(0);
  EXPECT_EQ(BRD_fn_p_ulPalette()[9], 0xFF00FFu);
  EXPECT_EQ(g_uwKeyedPaletteEntry, 9);
}
