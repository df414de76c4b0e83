// Race set-up steps of the load: the frame clear colour from the circuit, the tyre-mark
// strips of the human grid slots, the palette header copy and the car's texture set; the
// count of human players the launch takes.
#include <gtest/gtest.h>

#include <cstring>

#include "core/mmg.h"
#include "core/shell.h"
#include "race/race_ops.h"
#include "race/race_options.h"
#include "race/race_setup.h"
#include "race/race_state.h"
#include "race/roster.h"
#include "render/palette.h"
#include "render/skidmarks.h"
#include "render/tex_project.h"
#include "render/weather.h"
#include "sim/car.h"
#include "sim/carbank.h"
#include "sim/circuit.h"
#include "sim/loadpics.h"
#include "tests/render/textures/tex_fixture.h"
#include "tools/writers/texture_samples.h"

namespace {

// The split screen asked for by the settings holds only with two human players.
TEST(RaceSetup, TheLaunchTakesTheCountOfHumanPlayers) {
  struct stCase {
    int32_t lHumans;
    uint8_t bSplitAsked, bSplit;
  };
  for (const stCase &k : {stCase{1, 1, 0}, stCase{0, 1, 0}, stCase{2, 1, 1}, stCase{2, 0, 0}, stCase{1, 0, 0}}) {
    g_bSplitScreen = k.bSplitAsked;
    fn_vTakePlayerCount(k.lHumans);
    EXPECT_EQ(g_bSplitScreen, k.bSplit) << k.lHumans << " humans, split screen asked " << int{k.bSplitAsked};
  }
  g_bSplitScreen = 0;
}

TEST(RaceSetupDeathTest, AThirdHumanIsFatalWhereTheLaunchTakesTheCount) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(fn_lLaunchRace("Ovalia.lev", 1, 0, 3, g_ax_stCars, 0), ::testing::ExitedWithCode(1),
              "Too much human players in Table_Joueurs \\(max=2\\)");
}

// A player's car shifts by itself when he chose the automatic gearbox, or when the slot's
// identifier differs from his grid-slot word above its low byte (the low byte names the slot).
TEST(RaceSetup, APlayersGearboxIsAutomaticByHisChoiceOrBySlotWordsAboveTheLowByte) {
  const int32_t a_lKeptSlot[2] = {g_lPlayerGridSlot[0], g_lPlayerGridSlot[1]};
  const uint8_t a_ucKeptMode[2] = {g_a_stPlayerDrivingOptions[0].ucGearMode, g_a_stPlayerDrivingOptions[1].ucGearMode};
  struct stCase {
    int32_t lPlayer, lSlotWord, lSlot;
    uint8_t ucGearMode;
    bool bPlayersSlot;
    uint8_t ucFlags;
  } a_stCases[] = {
      {0, 3, 3, 0, true, 2},      {0, 3, 3, 1, true, 4},      {1, 7, 7, 0, true, 2},         {1, 7, 7, 1, true, 4},
      {0, 0x103, 3, 0, true, 4},  {1, 0x7F07, 7, 0, true, 4}, {0, 0x103, 0x103, 0, true, 2}, {0, 3, 4, 0, false, 2},
      {0, 0x104, 3, 0, false, 4}, {0, -1, 3, 0, false, 4},
  };
  for (const stCase &k : a_stCases) {
    g_lPlayerGridSlot[k.lPlayer] = k.lSlotWord;
    g_a_stPlayerDrivingOptions[k.lPlayer].ucGearMode = k.ucGearMode;
    EXPECT_EQ(fn_bIsPlayersGridSlot(k.lSlot, k.lPlayer), k.bPlayersSlot)
        << "player " << k.lPlayer << " word " << k.lSlotWord << " slot " << k.lSlot;
    EXPECT_EQ(fn_ucPlayerGearboxFlags(k.lSlot, k.lPlayer), k.ucFlags)
        << "player " << k.lPlayer << " word " << k.lSlotWord << " slot " << k.lSlot << " mode " << int{k.ucGearMode};
  }
  for (int32_t p = 0; p < 2; ++p) {
    g_lPlayerGridSlot[p] = a_lKeptSlot[p];
    g_a_stPlayerDrivingOptions[p].ucGearMode = a_ucKeptMode[p];
  }
}

TEST(RaceSetup, TheClearColourComesFromTheCircuitsThreeColourBits) {
  const uint8_t ucMode = g_ucGraphicsMode, ucColour = g_stCircuitSettings.ucClearColour;
  struct stCase {
    uint8_t ucGraphicsMode, ucCircuitColour;
    uint32_t ulExpected;
  } a_stCases[] = {
      {4, 0x00, 0x000000},
      {4, 0x01, 0xFF0000},
      {4, 0x02, 0x00FF00},
      {4, 0x04, 0x0000FF},
      {4, 0x43, 0xFFFF00},
      {8, 0x07, 0xFFFFFF},
      {3, 0x05, 0xFF00FF},
      // The palette modes repeat the palette index in all four bytes.
      {0, 0x06, 0x06060606},
      {2, 0xFB, 0x03030303},
  };
  for (const stCase &c : a_stCases) {
    g_ucGraphicsMode = c.ucGraphicsMode;
    g_stCircuitSettings.ucClearColour = c.ucCircuitColour;
    g_ulClearColour = 0x12345678;
    fn_vSetClearColour();
    EXPECT_EQ(g_ulClearColour, c.ulExpected) << (int)c.ucGraphicsMode << " " << (int)c.ucCircuitColour;
  }
  g_ucGraphicsMode = ucMode;
  g_stCircuitSettings.ucClearColour = ucColour;
}

TEST(RaceSetup, EachWheelOfAHumanGridSlotGetsATyreMarkStrip) {
  const uint8_t bMarks = g_bSkidMarksOn;
  for (stGridSlot &s : g_a_stGridSlots) s.ucState = C_ucGridComputer;
  g_a_stGridSlots[0].ucState = C_ucGridHuman;
  g_a_stGridSlots[5].ucState = C_ucGridHuman;
  g_a_stGridSlots[9].ucState = C_ucGridEmpty;
  // A human beyond the renderer's 22 cars has no strips and writes none out of the table.
  g_a_stGridSlots[C_lNbSkidCars + 1].ucState = C_ucGridHuman;
  // A strip of an earlier race lay in the race block the load resets: it is dropped.
  stSkidMark stOld{};
  g_a_p_stSkidMarks[4 * 3 + 1] = &stOld;
  struct stCase {
    uint8_t bOn;
  } a_stCases[] = {{1}, {0}};
  // The strips are taken in a block standing for the race block, given back at the end.
  stMemoryBlock stRaceBlock{};
  MEM_fn_vCreateBlock(&stRaceBlock, 1u << 20);
  MEM_fn_vSelectBlock(C_ucGameBlockRace, &stRaceBlock);
  for (const stCase &c : a_stCases) {
    g_bSkidMarksOn = c.bOn;
    fn_vReserveTyreMarkStrips();
    int32_t lStrips = 0;
    for (const stSkidMark *p_st : g_a_p_stSkidMarks) lStrips += p_st != nullptr;
    EXPECT_EQ(lStrips, c.bOn ? 8 : 0) << (int)c.bOn;
    for (int32_t w = 0; w < 4; ++w) {
      EXPECT_EQ(fn_p_stSkidMark(0, w) != nullptr, c.bOn == 1) << w;
      EXPECT_EQ(fn_p_stSkidMark(5, w) != nullptr, c.bOn == 1) << w;
      EXPECT_EQ(fn_p_stSkidMark(3, w), nullptr) << w;
    }
    if (c.bOn) {
      // Fresh, separate strips, empty.
      EXPECT_NE(fn_p_stSkidMark(0, 0), fn_p_stSkidMark(0, 1));
      EXPECT_EQ(fn_p_stSkidMark(5, 3)->ucState, C_ucSkidNone);
      EXPECT_EQ(fn_p_stSkidMark(5, 3)->lPointIndex, 0);
    }
  }
  MEM_fn_vSelectDynamic();
  MEM_fn_vFreeBlockStorage(&stRaceBlock);
  g_bSkidMarksOn = bMarks;
  for (stSkidMark *&p_st : g_a_p_stSkidMarks) p_st = nullptr;
  for (stGridSlot &s : g_a_stGridSlots) s.ucState = C_ucGridEmpty;
}

TEST(RaceSetup, ThePaletteHeaderCopyTakesThreeWords) {
  const uint32_t a_ulFrom[4] = {11, 22, 33, 44};
  uint32_t a_ulTo[4] = {1, 2, 3, 4};
  fn_vCopyPaletteHeader(a_ulTo, a_ulFrom);
  EXPECT_EQ(a_ulTo[0], 11u);
  EXPECT_EQ(a_ulTo[1], 22u);
  EXPECT_EQ(a_ulTo[2], 33u);
  EXPECT_EQ(a_ulTo[3], 4u);
}

using RaceTextureSets = TextureBoardTest;

// Two bank projects: "LIVERY1" on the ramp palette, "LIVERY2" on a palette whose entry i
// is (i, i, i).
void fn_vLoadTwoLiveries() {
  WRT_fn_vForgetLoadedTextures();
  stWrtTextureProject stA, stB;
  stA.szName = "LIVERY1";
  stA.a_aPalettes = {WRT_fn_aMakeRampPalette()};
  stA.a_stPages = {WRT_fn_stMakePage8(3), WRT_fn_stMakePage8(5)};
  stB.szName = "LIVERY2";
  tdaWrtPalette aGrey{};
  for (int i = 0; i < 256; ++i) aGrey[3 * i] = aGrey[3 * i + 1] = aGrey[3 * i + 2] = (uint8_t)i;
  stB.a_aPalettes = {aGrey};
  stB.a_stPages = {WRT_fn_stMakePage8(7)};
  ASSERT_TRUE(WRT_fn_bWriteTextureBank("Habilage.BP3", {stA, stB}, {}));
  fn_vReadTexturePagesAndFonts("Habilage.Bft", 2);
  ASSERT_EQ(g_lNbTextureProjects, 2);
}

TEST_F(RaceTextureSets, ACarsTextureSetIsTheLoadedProjectNamedLikeIt) {
  fn_vLoadTwoLiveries();
  g_lNbDescTextCars = 3;
  struct stCase {
    const char *szSetName;
    int32_t lDescText;
    int32_t lExpected;
  } a_stCases[] = {
      {"LIVERY2", 0, 1},
      {"livery2 blue", 1, 1}, // cut at the first blank, case ignored
      {"LIVERY1", 2, 0},
      {"LIVERY3", 0, 0}, // not loaded: the first project
      {"LIVERY2XXXXXXXXXXX", 0, 0},
      {"LIVERY2", 7, 0}, // a set the bank does not hold
  };
  for (const stCase &c : a_stCases) {
    std::memset(g_ax_stDescTextCars, 0, sizeof g_ax_stDescTextCars);
    if (c.lDescText < g_lNbDescTextCars)
      std::snprintf(g_ax_stDescTextCars[c.lDescText].szName, C_lCarNameSize, "%s", c.szSetName);
    stCarModelEntry stEntry{};
    stEntry.lDescText = c.lDescText;
    EXPECT_EQ(fn_lFindTextureSet(&stEntry), c.lExpected) << c.szSetName;
  }
  EXPECT_EQ(fn_lFindTextureSet(nullptr), 0);
  g_lNbDescTextCars = 0;
}

TEST_F(RaceTextureSets, ATextureSetsPaletteGoesIntoItsSlotAndItsTexelsFollowIt) {
  fn_vLoadTwoLiveries();
  const uint8_t bRemap = g_bPaletteRemap;
  std::memset(g_a_ucTextureSetPalettes[3], 0, 769);
  EXPECT_EQ(fn_lLoadTextureSetPalette("LIVERY9", 3), 1);
  EXPECT_EQ(g_a_ucTextureSetPalettes[3][768], 0);
  EXPECT_EQ(fn_lLoadTextureSetPalette("LIVERY2", C_lNbTextureSetPalettes), 1);
  g_bPaletteRemap = 1;
  EXPECT_EQ(fn_lLoadTextureSetPalette("textures\\livery2", 3), 0);
  EXPECT_EQ(g_a_ucTextureSetPalettes[3][768], 1);
  for (int i : {0, 7, 200, 255}) EXPECT_EQ(g_a_ucTextureSetPalettes[3][3 * i + 1], i) << i;
  // Remapped into its own palette, the set's texels keep their indices.
  size_t ulSize = 0;
  const uint8_t *p_ucArena = BRD_fn_p_ucTextureMemory(&ulSize);
  EXPECT_EQ(p_ucArena[g_ax_stGlideTextures[2].ulStartAddress + 100], 7);
  g_bPaletteRemap = bRemap;
}

TEST_F(RaceTextureSets, ATexturesOffsetInsideItsProject) {
  fn_vLoadTwoLiveries();
  struct stCase {
    int32_t lIndex;
    int16_t hExpected;
  } a_stCases[] = {{0, 0}, {1, 1}, {2, 0}, {3, -1}, {-1, -1}};
  for (const stCase &c : a_stCases) EXPECT_EQ(fn_hSectionOffset(c.lIndex), c.hExpected) << c.lIndex;
}

} // namespace
