// Table fog: the switches as the board sees them, the fog slot the board picks for stated
// depths, the default ramp, the text files (short, long, wrapping values, comments,
// missing) and the fog editor's keys and limits.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/input.h"
#include "core/settings.h"
#include "core/shell.h"
#include "platform/board.h"
#include "platform/plat_input.h"
#include "render/fog.h"
#include "tests/support/test_folder.h"
#include "tests/support/texture_board.h"
#include "tools/writers/weather_writer.h"

namespace {

// Checks table fog by its results: pixels the test board draws, counts in its call trace, bytes in
// 64-entry tables and the editor's state. The fog code works on globals, so SetUp clears the fog
// table, the editor and the fog switch, and points g_szInstallDir at a fresh folder whose
// Z9Data/Scripts holds the table files. A test changes a table or a flag first and then calls the
// switch, since the switch is what hands the table to the board. g_ulFogColour is not reset
// between tests, so those that depend on it set it themselves.
class Fog : public ::testing::Test {
protected:
  std::string m_szFolder;
  char m_szSavedInstall[sizeof g_szInstallDir];
  void SetUp() override {
    m_szFolder = TST_fn_szFreshFolder("fog_");
    std::filesystem::create_directories(m_szFolder + "/Z9Data/Scripts");
    // The whole array is saved before it is overwritten, so TearDown can put back the directory
    // that later tests in the same process expect.
    std::memcpy(m_szSavedInstall, g_szInstallDir, sizeof g_szInstallDir);
    std::snprintf(g_szInstallDir, sizeof g_szInstallDir, "%s/", m_szFolder.c_str());
    std::memset(g_a_ucFogTable, 0, sizeof g_a_ucFogTable);
    g_stFogEditor = {};
    g_bFogOn = 0;
  }
  void TearDown() override {
    std::memcpy(g_szInstallDir, m_szSavedInstall, sizeof g_szInstallDir);
    for (auto &uc : g_a_ucKeyState) uc = 0;
  }
  std::string fn_szScript(const char *szName) { return m_szFolder + "/Z9Data/Scripts/" + szName; }
};

// The colour of the middle of a black triangle drawn at depth w with table fog on.
uint16_t fn_uwFoggedPixel(float fW) {
  grBufferClear(0, 0, 0xFFFF);
  GrVertex a_stV[3] = {};
  const float a_fXY[3][2] = {{100, 100}, {200, 100}, {100, 200}};
  // All three corners share one oow, the reciprocal of w, so depth is constant over the triangle
  // and the sampled pixel has exactly depth fW. Pixel (120, 120) lies inside, as 120 + 120 is
  // below the 300 of the slanted edge.
  for (int i = 0; i < 3; ++i) a_stV[i].x = a_fXY[i][0], a_stV[i].y = a_fXY[i][1], a_stV[i].oow = 1.0f / fW;
  guColorCombineFunction(GR_COLORCOMBINE_ITRGB);
  grDrawTriangle(&a_stV[0], &a_stV[1], &a_stV[2]);
  BRD_fn_vFlush();
  return BRD_fn_p_uwBuffer(BRD_eBufferBack)[120 * BRD_C_lWidth + 120];
}

TEST_F(Fog, TheBoardFogsEachDepthWithTheSlotOfItsOctaveAndQuarter) {
  TST_fn_vOpenTextureBoard();
  grClipWindow(0, 0, 640, 480);
  grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
  // The cases draw at very different depths over the same pixels, so no draw may be rejected by
  // the depth test.
  grDepthBufferFunction(GR_CMP_ALWAYS);
  g_bFogOn = 1;
  g_ulFogColour = 0x00FFFFFF;
  struct stCase {
    float fW;
    // Four slots per octave of w, plus the quarter within the octave. For 96 = 64 x 1.5 that is 6
    // x 4 + 2 = 26; for 896 = 512 x 1.75 it is 9 x 4 + 3 = 39.
    int32_t lSlot;
  } a_stCases[] = {{2.0f, 4}, {3.0f, 6}, {16.0f, 16}, {96.0f, 26}, {896.0f, 39}, {32768.0f, 60}};
  for (const stCase &c : a_stCases) {
    // Only the expected slot is full fog: the pixel turns white.
    std::memset(g_a_ucFogTable, 0, sizeof g_a_ucFogTable);
    g_a_ucFogTable[c.lSlot] = 255;
    fn_vFogOn();
    EXPECT_EQ(fn_uwFoggedPixel(c.fW), 0xFFFF) << c.fW;
    // Every other slot full fog: the pixel stays black.
    std::memset(g_a_ucFogTable, 255, sizeof g_a_ucFogTable);
    g_a_ucFogTable[c.lSlot] = 0;
    fn_vFogOn();
    EXPECT_EQ(fn_uwFoggedPixel(c.fW), 0x0000) << c.fW;
  }
  fn_vFogOff();
  // The last case left every slot but 60 at full fog. Depth 100 falls in slot 26, so this pixel
  // would be white if the fog were still on.
  EXPECT_EQ(fn_uwFoggedPixel(100.0f), 0x0000);
  grDepthBufferFunction(GR_CMP_LESS);
}

TEST_F(Fog, TheSwitchesSetTheBoardsFogOnlyAsTheirFlagsSay) {
  TST_fn_vOpenTextureBoard();
  BRD_fn_vTraceClear();
  g_bFogOn = 0;
  fn_vFogOn();
  EXPECT_EQ(BRD_fn_ulTraceCount("grFogMode"), 0u);
  EXPECT_EQ(BRD_fn_ulTraceCount("grFogTable"), 0u);
  g_bFogOn = 1;
  fn_vFogOn();
  EXPECT_EQ(BRD_fn_ulTraceCount("grFogMode"), 1u);
  EXPECT_EQ(BRD_fn_ulTraceCount("grFogTable"), 1u);
  EXPECT_EQ(BRD_fn_ulTraceCount("grFogColorValue"), 1u);
  g_bFogOn = 0;
  // Rain fog loads its table even with g_bFogOn at 0, unlike fn_vFogOn above. The counts run on
  // from the single trace clear.
  fn_vRainFogOn();
  EXPECT_EQ(BRD_fn_ulTraceCount("grFogTable"), 2u);
  fn_vFogOff();
  EXPECT_EQ(BRD_fn_ulTraceCount("grFogMode"), 3u);
  EXPECT_EQ(g_ulRainFogColour, 0x007070FFu);
}

TEST_F(Fog, TheDefaultRampRisesFromSlot26ToSlot40) {
  uint8_t a_uc[64];
  std::memset(a_uc, 7, sizeof a_uc);
  fn_vBuildFogTable(a_uc, 1);
  EXPECT_EQ(a_uc[30], 7); // only kind 2 builds
  fn_vBuildFogTable(a_uc, C_lFogRamp);
  // Step n is n x 256 / 14 rounded down: 3 gives 54, 4 gives 73, 7 gives 128. Step 14 would be
  // 256, too large for a byte, so slot 40 onwards holds 255.
  const uint8_t a_ucRamp[14] = {0, 18, 36, 54, 73, 91, 109, 128, 146, 164, 182, 201, 219, 237};
  for (int i = 0; i < 26; ++i) EXPECT_EQ(a_uc[i], 0) << i;
  for (int i = 26; i < 40; ++i) EXPECT_EQ(a_uc[i], a_ucRamp[i - 26]) << i;
  for (int i = 40; i < 64; ++i) EXPECT_EQ(a_uc[i], 255) << i;
}

TEST_F(Fog, TableFilesAreReadLineByLine) {
  struct stCase {
    const char *szName;
    std::vector<long> a_lLines;
    std::vector<std::string> a_szComments;
    // The entry looked at after reading. In the ten-line file entry 9 is the last one read, and
    // entry 50 repeats its value; 300 is stored as 300 - 256 = 44.
    int iEntry;
    int iExpected;
  } a_stCases[] = {
      {"Long.lst", std::vector<long>(70, 9), {}, 63, 9},
      {"Short.lst", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {}, 50, 10},
      {"Short.lst", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {}, 9, 10},
      {"Short.lst", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {}, 8, 9},
      {"Wrap.lst", {300, 300}, {}, 0, 44},
      {"Comment.lst", {5, 6}, {"first", "second"}, 0, 5},
  };
  for (const stCase &c : a_stCases) {
    ASSERT_TRUE(WRT_fn_bWriteFogTableFile(fn_szScript(c.szName), c.a_lLines, c.a_szComments));
    uint8_t a_uc[64] = {};
    EXPECT_EQ(fn_vReadFogTable(c.szName, a_uc), 1) << c.szName;
    EXPECT_EQ(a_uc[c.iEntry], c.iExpected) << c.szName << " " << c.iEntry;
  }
  uint8_t a_uc[64];
  // A fill other than 0 shows that a failed read leaves the caller's table untouched.
  std::memset(a_uc, 77, sizeof a_uc);
  EXPECT_EQ(fn_vReadFogTable("Missing.lst", a_uc), 0);
  for (uint8_t uc : a_uc) EXPECT_EQ(uc, 77);
}

TEST_F(Fog, TheRaceLoadSetsTheRampAndReadsTheRainTable) {
  std::vector<long> a_l;
  for (long i = 0; i < 64; ++i) a_l.push_back(i * 4);
  ASSERT_TRUE(WRT_fn_bWriteFogTableFile(fn_szScript("FogRain.lst"), a_l));
  fn_vLoadRainFogTable();
  // Slot 33 is step 7 of the default ramp, so 128 shows that the load built the ramp as well as
  // reading the rain file.
  EXPECT_EQ(g_a_ucFogTable[33], 128);
  EXPECT_EQ(g_a_ucRainFogTable[0], 0);
  EXPECT_EQ(g_a_ucRainFogTable[63], 252);
}

TEST_F(Fog, SavedTablesReadBackTheSame) {
  const std::filesystem::path xHere = std::filesystem::current_path();
  // Saving writes to the current directory while reading looks in Z9Data/Scripts, hence the change
  // of directory and the rename below. The directory belongs to the whole process, so it is
  // restored at once.
  std::filesystem::current_path(m_szFolder);
  for (int i = 0; i < 64; ++i) g_a_ucFogTable[i] = static_cast<uint8_t>(255 - i * 3);
  fn_vSaveFogTable();
  std::filesystem::current_path(xHere);
  std::filesystem::rename(m_szFolder + "/FogTable.lst", fn_szScript("FogTable.lst"));
  uint8_t a_uc[64] = {};
  ASSERT_EQ(fn_vReadFogTable("FogTable.lst", a_uc), 1);
  EXPECT_EQ(0, std::memcmp(a_uc, g_a_ucFogTable, 64));
  std::ifstream xIn(fn_szScript("FogTable.lst"));
  std::string szLine;
  std::getline(xIn, szLine);
  EXPECT_EQ(szLine, "255 ");
}

// One editor step with the keys held; no key can come, so its waits end at once.
void fn_vEditorStep(std::initializer_list<uint8_t> a_ucKeys) {
  // 0x80 is DirectInput's pressed bit. The keys are released after the step so that they do not
  // count in the next one.
  for (uint8_t uc : a_ucKeys) g_a_ucKeyState[uc] = 0x80;
  fn_vFogEditor();
  for (uint8_t uc : a_ucKeys) g_a_ucKeyState[uc] = 0;
}

constexpr uint8_t C_ucU = 0x16, C_ucJ = 0x24, C_ucP = 0x19, C_ucO = 0x18, C_ucL = 0x26, C_ucI = 0x17, C_ucK = 0x25;

TEST_F(Fog, TheEditorStepsWithinItsLimits) {
  TST_fn_vOpenTextureBoard();
  const uint8_t C_ucM = g_a_ucLayoutKeys[eLayoutSlotM];
  // Entry index: stops at 0 and 63.
  fn_vEditorStep({DIK_LCONTROL, C_ucL});
  EXPECT_EQ(g_stFogEditor.lEntry, 0);
  // Seven shifted steps cover 63 entries, and the last stops at the end of the table.
  for (int i = 0; i < 7; ++i) fn_vEditorStep({DIK_LCONTROL, DIK_LSHIFT, C_ucO});
  EXPECT_EQ(g_stFogEditor.lEntry, 63);
  fn_vEditorStep({DIK_LCONTROL, C_ucL});
  EXPECT_EQ(g_stFogEditor.lEntry, 62);
  // Values: Shift+I only below 245, I only below 255; K and Shift+K the same at the bottom.
  struct stCase {
    uint8_t ucBefore;
    bool bShift;
    uint8_t ucKey;
    uint8_t ucAfter;
  } a_stCases[] = {{250, true, C_ucI, 250}, {244, true, C_ucI, 254}, {255, false, C_ucI, 255}, {254, false, C_ucI, 255},
                   {10, true, C_ucK, 10},   {11, true, C_ucK, 1},    {0, false, C_ucK, 0},     {1, false, C_ucK, 0}};
  for (const stCase &c : a_stCases) {
    // Entry 62 is the one selected above. A shifted step that would leave the byte's range is
    // refused, not shortened: 250 stays 250, while 244 becomes 254. The shifted cases hold left
    // Ctrl and the plain ones right Ctrl, so both are covered.
    g_a_ucFogTable[62] = c.ucBefore;
    if (c.bShift) fn_vEditorStep({DIK_LCONTROL, DIK_LSHIFT, c.ucKey});
    else fn_vEditorStep({DIK_RCONTROL, c.ucKey});
    EXPECT_EQ(g_a_ucFogTable[62], c.ucAfter) << int(c.ucBefore) << " " << c.bShift;
  }
  // Colour: M cycles the component; U and J step it within 0..255; P switches the fog, and
  // with the fog on the editor composes the colour.
  fn_vEditorStep({DIK_LCONTROL, C_ucM});
  EXPECT_EQ(g_stFogEditor.lComponent, 1);
  for (int i = 0; i < 30; ++i) fn_vEditorStep({DIK_LCONTROL, DIK_LSHIFT, C_ucU});
  EXPECT_EQ(g_stFogEditor.a_lColour[1], 255);
  fn_vEditorStep({DIK_LCONTROL, C_ucJ});
  EXPECT_EQ(g_stFogEditor.a_lColour[1], 254);
  // Two more presses go from component 1 through 2 back to 0, so there are three.
  fn_vEditorStep({DIK_LCONTROL, C_ucM});
  fn_vEditorStep({DIK_LCONTROL, C_ucM});
  EXPECT_EQ(g_stFogEditor.lComponent, 0);
  fn_vEditorStep({DIK_LCONTROL, C_ucJ});
  EXPECT_EQ(g_stFogEditor.a_lColour[0], 0);
  // A colour unlike the expected one proves that the editor writes it. Components 0, 254 and 0
  // give 0x00FE00, with component 1 in the middle byte.
  g_ulFogColour = 0x123456;
  fn_vEditorStep({DIK_LCONTROL, C_ucP});
  EXPECT_EQ(g_bFogOn, 1);
  EXPECT_EQ(g_ulFogColour, 0x00FE00u);
  // Without Ctrl nothing moves.
  fn_vEditorStep({C_ucO});
  EXPECT_EQ(g_stFogEditor.lEntry, 62);
}

} // namespace
