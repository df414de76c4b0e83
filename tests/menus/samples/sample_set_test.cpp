// The sample installation's menus, checked over the files sampledata writes (no window):
// the index names files that are there; every Get, Set and Call name is in the menu
// function dictionary; every GO and GoTo target is a page of the set or leaves the menus;
// every page is reached from "Page1.bsp"; every image, font and text number used exists.
// Then every page is built by the engine, and the way from the title to the race start is
// clicked through.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/erm.h"
#include "core/mmg.h"
#include "menus/menu_dictionary.h"
#include "menus/menu_engine.h"
#include "menus/menu_functions.h"
#include "menus/menu_keys.h"
#include "menus/menu_kinds.h"
#include "menus/menu_ops.h"
#include "menus/menu_pointer.h"
#include "menus/menu_script_reader.h"
#include "menus/menu_services.h"
#include "platform/plat_path.h"
#include "race/game_state.h"
#include "race/race_circuits.h"
#include "menus/game/menu_players.h"
#include "menus/game/menu_race_options.h"
#include "race/competitor.h"
#include "race/race_options.h"
#include "race/race_state.h"
#include "race/roster.h"
#include "tests/menus/engine/engine_fixture.h"
#include "tests/support/test_folder.h"
#include "tools/writers/circuit_table_writer.h"
#include "tools/writers/menu_panel_sample.h"
#include "tools/writers/menu_picture_writer.h"
#include "tools/writers/menu_sample_run.h"
#include "tools/writers/menu_script_writer.h"

namespace {

// Record codes of the script files.
constexpr uint16_t C_uwIndex = 0x0F00, C_uwPage = 0x0F01, C_uwPlace = 0x0F02, C_uwArea = 0x0F03, C_uwObject = 0x0F04,
                   C_uwProperties = 0x0F05, C_uwItem = 0x0F06, C_uwEvent = 0x0F07;

// GO targets outside the set on purpose (pages still to come): none now.
const std::set<int32_t> C_a_lTargetsToCome = {};

// One script file as records: its top records and its nested blocks, in file order.
struct stScript {
  stWrtMenuFile stFile;
  uint16_t uwKind = 0; // the first record's code
};

std::vector<uint8_t> fn_aRead(const std::string &szPath) {
  unsigned char *p_uc = nullptr;
  size_t ulSize = 0;
  if (!PLT_fn_bReadWholeFile(szPath.c_str(), &p_uc, &ulSize)) return {};
  std::vector<uint8_t> a(p_uc, p_uc + ulSize);
  delete[] p_uc;
  return a;
}

stScript fn_stReadScript(const std::string &szPath) {
  stScript st;
  st.stFile = WRT_fn_stMenuFileOfBytes(WRT_fn_aMenuScramble(fn_aRead(szPath)));
  if (!st.stFile.a_stItems.empty()) st.uwKind = st.stFile.a_stItems[0].uwCode;
  return st;
}

int32_t fn_lInt(const stWrtMenuItem &st, size_t i) { return i < st.a_stArgs.size() ? st.a_stArgs[i].lValue : -9999; }
std::string fn_szText(const stWrtMenuItem &st, size_t i) {
  return i < st.a_stArgs.size() && st.a_stArgs[i].ucType == 1 ? st.a_stArgs[i].szText : "";
}
// The first record of a code in a block; null when the block has none.
const stWrtMenuItem *fn_p_stRecord(const stWrtMenuItem &stBlock, uint16_t uwCode) {
  for (const stWrtMenuItem &st : stBlock.a_stItems)
    if (st.ucKind == 0 && st.uwCode == uwCode) return &st;
  return nullptr;
}

// What the index names and what the scripts use.
struct stMenuSet {
  std::map<int32_t, std::string> a_stAreaFiles, a_stPageFiles, a_stImages, a_stFonts;
  std::map<int32_t, std::set<int32_t>> a_stPageAreas;      // page id: placed area ids
  std::map<int32_t, std::set<int32_t>> a_stAreaLinks;      // area id: GO and GoTo targets
  std::map<int32_t, std::set<int32_t>> a_stAreaObjects;    // area id: its object ids
  std::map<int32_t, std::set<int32_t>> a_stAreaNeighbours; // area id: the keyboard neighbours its objects name
  std::set<int32_t> a_lUsedImages, a_lUsedFonts, a_lUsedTexts, a_lItemTexts;
  std::vector<std::string> a_szFunctions;       // Get, Set and Call names with where
  std::map<std::string, int32_t> a_stGoTargets; // "area/object": target
  std::set<int32_t> a_lIncremented, a_lWithSet; // objects IncrementValue changes; objects with a Set
  // Per area: the panel picture's rectangle ("Picture2") and every object's, by name.
  std::map<int32_t, std::array<int32_t, 4>> a_stPanels;
  std::map<int32_t, std::vector<std::pair<std::string, std::array<int32_t, 4>>>> a_stRects;
  std::vector<std::string> a_szProblems; // records the checks cannot read
};

class SampleMenuSet : public MenuEngineTest {
protected:
  void SetUp() override {
    MenuEngineTest::SetUp();
    m_szInstall = TST_fn_szFreshFolder("samplemenus_") + "/sample";
    std::filesystem::create_directories(m_szInstall);
    const std::string szTool = std::string(ZARN_BIN_DIR) + "/sampledata";
    ASSERT_EQ(std::system(("\"" + szTool + "\" \"" + m_szInstall + "\" > /dev/null").c_str()), 0);
    m_szMenus = m_szInstall + "/Z9DATA/Menus/";
  }

  // Reads the index, then every page and area file it names.
  stMenuSet fn_stReadSet() {
    stMenuSet st;
    const stScript stIndex = fn_stReadScript(m_szMenus + "Z9menu.bme");
    EXPECT_EQ(stIndex.uwKind, C_uwIndex);
    for (const stWrtMenuItem &r : stIndex.stFile.a_stItems) {
      if (r.ucKind != 0) continue;
      if (r.uwCode == 112) st.a_stAreaFiles[fn_lInt(r, 1)] = fn_szText(r, 0);
      if (r.uwCode == 114) st.a_stPageFiles[fn_lInt(r, 1)] = fn_szText(r, 0);
      if (r.uwCode == 116) st.a_stImages[fn_lInt(r, 1)] = fn_szText(r, 0);
      if (r.uwCode == 120) st.a_stFonts[fn_lInt(r, 1)] = fn_szText(r, 0);
    }
    for (const auto &[lPage, szName] : st.a_stPageFiles) {
      const stScript stPage = fn_stReadScript(m_szMenus + szName);
      EXPECT_EQ(stPage.uwKind, C_uwPage) << szName;
      for (const stWrtMenuItem &r : stPage.stFile.a_stItems) {
        if (r.ucKind == 0 && r.uwCode == 144) { EXPECT_EQ(fn_lInt(r, 0), lPage) << szName << ": its page id"; }
        if (r.ucKind == 0 && r.uwCode == 145) st.a_lUsedImages.insert(fn_lInt(r, 0));
        if (r.ucKind == 1 && !r.a_stItems.empty() && r.a_stItems[0].uwCode == C_uwPlace)
          if (const stWrtMenuItem *p = fn_p_stRecord(r, 149)) st.a_stPageAreas[lPage].insert(fn_lInt(*p, 0));
      }
    }
    for (const auto &[lArea, szName] : st.a_stAreaFiles) fn_vReadArea(&st, lArea, szName);
    return st;
  }

  void fn_vReadArea(stMenuSet *p_st, int32_t lArea, const std::string &szName) {
    const stScript stArea = fn_stReadScript(m_szMenus + szName);
    EXPECT_EQ(stArea.uwKind, C_uwArea) << szName;
    std::string szObject = szName;
    int32_t lObject = -1;
    bool bGetOk39 = false;
    const auto fn_vText = [&](const stWrtMenuItem &r) {
      if (r.a_stArgs.empty()) return;
      if (r.a_stArgs[0].ucType != 1) {
        p_st->a_szProblems.push_back(szObject + ": a text from a text file");
        return;
      }
      const std::string sz = r.a_stArgs[0].szText;
      // "<-1>" is no text (a picture's): numbers outside the table give an empty text.
      if (sz.size() < 3 || sz.front() != '<' || sz.back() != '>')
        p_st->a_szProblems.push_back(szObject + ": a text not numbered: " + sz);
      else if (sz != "<-1>") p_st->a_lUsedTexts.insert(std::atoi(sz.substr(1).c_str()));
    };
    const auto fn_vImages = [&](const stWrtMenuItem &r) {
      for (const stWrtMenuArg &stArg : r.a_stArgs) p_st->a_lUsedImages.insert(stArg.lValue);
    };
    for (const stWrtMenuItem &r : stArea.stFile.a_stItems) {
      if (r.ucKind == 0) {
        if (r.uwCode == 176) { EXPECT_EQ(fn_lInt(r, 0), lArea) << szName << ": its area id"; }
        if (r.uwCode == 179) p_st->a_lUsedImages.insert(fn_lInt(r, 0));
        continue;
      }
      if (r.a_stItems.empty()) continue;
      switch (r.a_stItems[0].uwCode) {
      case C_uwObject:
        lObject = fn_lInt(r.a_stItems[0], 0);
        szObject = szName + " object " + std::to_string(lObject);
        bGetOk39 = false;
        p_st->a_stAreaObjects[lArea].insert(lObject);
        for (const stWrtMenuItem &f : r.a_stItems)
          if (f.uwCode >= 151 && f.uwCode <= 154) p_st->a_stAreaNeighbours[lArea].insert(fn_lInt(f, 0));
        if (const stWrtMenuItem *p_stRect = fn_p_stRecord(r, 150)) {
          const std::array<int32_t, 4> a4_l = {fn_lInt(*p_stRect, 0), fn_lInt(*p_stRect, 1), fn_lInt(*p_stRect, 2),
                                               fn_lInt(*p_stRect, 3)};
          const stWrtMenuItem *p_stKind = fn_p_stRecord(r, 192);
          const std::string szName = p_stKind != nullptr ? fn_szText(*p_stKind, 1) : "";
          if (szName == "Picture2") p_st->a_stPanels[lArea] = a4_l;
          else p_st->a_stRects[lArea].push_back({szObject + " " + szName, a4_l});
        }
        if (fn_p_stRecord(r, 201) != nullptr) p_st->a_lWithSet.insert(lObject);
        for (const stWrtMenuItem &f : r.a_stItems) {
          if (f.uwCode != 200 && f.uwCode != 201) continue;
          p_st->a_szFunctions.push_back(fn_szText(f, 0));
          m_a_szWhere.push_back(szObject);
          if (fn_szText(f, 0) == "GetOK39") bGetOk39 = true;
        }
        break;
      case C_uwProperties:
      case C_uwItem:
        for (const stWrtMenuItem &f : r.a_stItems) {
          if (f.uwCode == 228 || f.uwCode == 394 || (f.uwCode == 295 && r.a_stItems[0].uwCode == C_uwItem))
            fn_vImages(f);
          if (f.uwCode == 244 || f.uwCode == 259 || f.uwCode == 352 || f.uwCode == 387)
            p_st->a_lUsedFonts.insert(fn_lInt(f, 0));
          if (f.uwCode == 260 || f.uwCode == 261) fn_vText(f);
          if (f.uwCode == 260 && r.a_stItems[0].uwCode == C_uwItem && !f.a_stArgs.empty() &&
              f.a_stArgs[0].ucType == 1 && f.a_stArgs[0].szText != "<-1>")
            p_st->a_lItemTexts.insert(std::atoi(f.a_stArgs[0].szText.c_str() + 1));
          if (f.uwCode == 144 && r.a_stItems[0].uwCode == C_uwProperties) {
            // Race page 39's OK takes its target from GetOK39; the script's is -1.
            if (!bGetOk39) p_st->a_stGoTargets[szObject] = fn_lInt(f, 0);
            p_st->a_stAreaLinks[lArea].insert(fn_lInt(f, 0));
          }
        }
        break;
      case C_uwEvent:
        for (const stWrtMenuItem &f : r.a_stItems) {
          if (f.uwCode != 449) continue;
          const std::string szVerb = fn_szText(f, 1);
          if (szVerb == "IncrementValue") p_st->a_lIncremented.insert(std::atoi(fn_szText(f, 2).c_str()));
          if (szVerb == "Call" || szVerb == "call" || szVerb == "RemoteCall") {
            p_st->a_szFunctions.push_back(fn_szText(f, 2));
            m_a_szWhere.push_back(szObject);
          }
          // SetGoTo gives a GO object of the page another target: "object" "area" "page".
          if (szVerb == "SetGoTo") {
            const int32_t lTarget = std::atoi(fn_szText(f, 4).c_str());
            p_st->a_stGoTargets[szObject + " SetGoTo"] = lTarget;
            p_st->a_stAreaLinks[lArea].insert(lTarget);
          }
          if (szVerb == "GoTo") {
            const int32_t lTarget = std::atoi(fn_szText(f, 2).c_str());
            p_st->a_stGoTargets[szObject + " GoTo"] = lTarget;
            p_st->a_stAreaLinks[lArea].insert(lTarget);
          }
        }
        break;
      default: break;
      }
    }
  }

  std::string m_szInstall, m_szMenus;
  std::vector<std::string> m_a_szWhere; // where each function name of the set is written
};

TEST_F(SampleMenuSet, TheIndexNamesFilesThatAreThereAndEveryPageIsReachedFromTheTitle) {
  const stMenuSet st = fn_stReadSet();
  EXPECT_TRUE(st.a_szProblems.empty()) << st.a_szProblems.front();
  // The pages the game's functions and the start name.
  ASSERT_EQ(st.a_stPageFiles.count(1), 1u);
  EXPECT_EQ(st.a_stPageFiles.at(1), "Page1.bsp");
  for (const auto &[lPage, szName] : st.a_stPageFiles) {
    EXPECT_TRUE(PLT_fn_bFileExists((m_szMenus + szName).c_str())) << szName;
    if (lPage != 1) { EXPECT_EQ(szName, "Page" + std::to_string(lPage) + ".scp"); }
  }
  EXPECT_EQ(st.a_stPageFiles.count(39), 1u) << "the race page";
  for (const auto &[lArea, szName] : st.a_stAreaFiles) EXPECT_TRUE(PLT_fn_bFileExists((m_szMenus + szName).c_str()));
  for (const auto &[lId, szName] : st.a_stImages) EXPECT_TRUE(PLT_fn_bFileExists((m_szMenus + szName).c_str()));
  for (const auto &[lId, szName] : st.a_stFonts) EXPECT_TRUE(PLT_fn_bFileExists((m_szMenus + szName).c_str()));
  EXPECT_TRUE(PLT_fn_bFileExists((m_szMenus + "DATA/GLOBAL.TXT").c_str()));
  EXPECT_TRUE(PLT_fn_bFileExists((m_szMenus + "CURSOR/cursor.txt").c_str()));

  // Every placed area is a file of the index; every area file is placed on a page.
  std::set<int32_t> a_lPlaced;
  for (const auto &[lPage, a_lAreas] : st.a_stPageAreas)
    for (int32_t lArea : a_lAreas) {
      EXPECT_EQ(st.a_stAreaFiles.count(lArea), 1u) << "page " << lPage << " places area " << lArea;
      a_lPlaced.insert(lArea);
    }
  for (const auto &[lArea, szName] : st.a_stAreaFiles) EXPECT_EQ(a_lPlaced.count(lArea), 1u) << szName;

  // The keyboard walks from object to object of the same page.
  size_t ulNeighbours = 0;
  for (const auto &[lPage, a_lAreas] : st.a_stPageAreas) {
    std::set<int32_t> a_lOnPage;
    for (int32_t lArea : a_lAreas)
      if (st.a_stAreaObjects.count(lArea) == 1)
        a_lOnPage.insert(st.a_stAreaObjects.at(lArea).begin(), st.a_stAreaObjects.at(lArea).end());
    for (int32_t lArea : a_lAreas) {
      if (st.a_stAreaNeighbours.count(lArea) == 0) continue;
      for (int32_t lNeighbour : st.a_stAreaNeighbours.at(lArea)) {
        ++ulNeighbours;
        EXPECT_EQ(a_lOnPage.count(lNeighbour), 1u) << "page " << lPage << ": neighbour " << lNeighbour;
      }
    }
  }
  EXPECT_GT(ulNeighbours, 0u);

  // Every target is a page of the set, -1 (the race), or a page still to come.
  std::set<int32_t> a_lToCome;
  for (const auto &[szWhere, lTarget] : st.a_stGoTargets) {
    if (lTarget == -1 || st.a_stPageFiles.count(lTarget) == 1) continue;
    EXPECT_EQ(C_a_lTargetsToCome.count(lTarget), 1u) << szWhere << " goes to page " << lTarget;
    a_lToCome.insert(lTarget);
  }
  EXPECT_EQ(a_lToCome, C_a_lTargetsToCome);

  // Every page is reached from the title through the targets of the areas it places.
  std::set<int32_t> a_lReached = {1};
  std::vector<int32_t> a_lTodo = {1};
  while (!a_lTodo.empty()) {
    const int32_t lPage = a_lTodo.back();
    a_lTodo.pop_back();
    if (st.a_stPageAreas.count(lPage) == 0) continue;
    for (int32_t lArea : st.a_stPageAreas.at(lPage)) {
      if (st.a_stAreaLinks.count(lArea) == 0) continue;
      for (int32_t lTarget : st.a_stAreaLinks.at(lArea))
        if (st.a_stPageFiles.count(lTarget) == 1 && a_lReached.insert(lTarget).second) a_lTodo.push_back(lTarget);
    }
  }
  for (const auto &[lPage, szName] : st.a_stPageFiles) EXPECT_EQ(a_lReached.count(lPage), 1u) << szName;
}

TEST_F(SampleMenuSet, EveryFunctionNameImageFontAndTextNumberUsedExists) {
  const stMenuSet st = fn_stReadSet();
  ASSERT_FALSE(st.a_szFunctions.empty());
  for (size_t i = 0; i < st.a_szFunctions.size(); ++i)
    EXPECT_NE(Menu_fn_p_fnFindFunction(st.a_szFunctions[i].c_str()), nullptr)
        << m_a_szWhere[i] << ": \"" << st.a_szFunctions[i] << "\" is not in the dictionary";
  for (int32_t lImage : st.a_lUsedImages) EXPECT_EQ(st.a_stImages.count(lImage), 1u) << "image " << lImage;
  for (int32_t lFont : st.a_lUsedFonts) EXPECT_EQ(st.a_stFonts.count(lFont), 1u) << "font " << lFont;
  // The text table as the menus read it: every number used names a line with a text.
  ASSERT_TRUE(Menu_fn_bInit((m_szMenus + "Z9menu.bme").c_str(), m_szMenus.c_str(), "Page1.bsp", nullptr, nullptr));
  ASSERT_FALSE(st.a_lUsedTexts.empty());
  for (int32_t lText : st.a_lUsedTexts) {
    ASSERT_LT(lText, g_lMenuNbTexts) << "text " << lText;
    EXPECT_STRNE(Menu_fn_szMenuText(lText), "") << "text " << lText;
  }
  // The numbers the game's functions on these pages show.
  for (int32_t lText : {29, 44, 45, 175, 341, 342, 345, 346, 391, 392, 393, 403, 405, 406, 429, 461, 462}) {
    ASSERT_LT(lText, g_lMenuNbTexts) << "text " << lText;
    EXPECT_STRNE(Menu_fn_szMenuText(lText), "") << "text " << lText;
  }
}

// What a player sees does something and fits: a value changed by - and + is one a menu
// function takes (it has a Set); no text shown is a placeholder ("NYI"), no line or instance
// text a bare number; an object that starts on a page's panel ends on it.
TEST_F(SampleMenuSet, EveryShownControlActsAndEveryObjectFitsItsPanel) {
  const stMenuSet st = fn_stReadSet();
  ASSERT_FALSE(st.a_lIncremented.empty());
  for (int32_t lObject : st.a_lIncremented) EXPECT_EQ(st.a_lWithSet.count(lObject), 1u) << "object " << lObject;
  ASSERT_TRUE(Menu_fn_bInit((m_szMenus + "Z9menu.bme").c_str(), m_szMenus.c_str(), "Page1.bsp", nullptr, nullptr));
  for (int32_t lText : st.a_lUsedTexts) {
    const std::string sz = lText < g_lMenuNbTexts ? Menu_fn_szMenuText(lText) : "";
    EXPECT_EQ(sz.find("NYI"), std::string::npos) << "text " << lText << ": " << sz;
    if (st.a_lItemTexts.count(lText) == 1) {
      EXPECT_NE(sz.find_first_not_of("0123456789 "), std::string::npos) << "text " << lText << ": " << sz;
    }
  }
  ASSERT_FALSE(st.a_stPanels.empty());
  for (const auto &[lArea, a4_lPanel] : st.a_stPanels) {
    for (const auto &[szWhere, a4_l] : st.a_stRects.at(lArea)) {
      const bool bStarts =
          a4_l[0] >= a4_lPanel[0] && a4_l[0] < a4_lPanel[2] && a4_l[1] >= a4_lPanel[1] && a4_l[1] < a4_lPanel[3];
      if (!bStarts) continue;
      EXPECT_LE(a4_l[2], a4_lPanel[2]) << szWhere;
      EXPECT_LE(a4_l[3], a4_lPanel[3]) << szWhere;
    }
  }
}

// The game's records the menu functions of the sample pages read and write, kept before a
// test and put back after it.
struct stGameRecords {
  stCircuitDesc a_stCircuits[C_lNbMaxCircuits];
  int32_t lNbCircuits;
  stCircuitDesc *a_p_stRaceCircuits[C_lNbMaxCircuits];
  int32_t lNbRaceCircuits, lRaceIndex;
  uint8_t ucGameType, ucGameMode, ucSkillLevel, bSplitScreen, ucNetworkGame;
  int32_t lNbComputerDrivers, lNbCompetitors, lNbHumans, lNbRosterDrivers, lNbRemotePlayers;
  int32_t a2_lPlayerGridSlot[2];
  stGridSlot a_stGridSlots[NB_GRID_SLOTS];
  stRaceOptions stOptions;
  stPlayerDrivingOptions a2_stDriving[2];
  void fn_vKeep() {
    std::copy(std::begin(g_a_stCircuitDesc), std::end(g_a_stCircuitDesc), a_stCircuits);
    std::copy(std::begin(g_a_p_stRaceCircuits), std::end(g_a_p_stRaceCircuits), a_p_stRaceCircuits);
    std::copy(std::begin(g_a_stGridSlots), std::end(g_a_stGridSlots), a_stGridSlots);
    std::copy(std::begin(g_lPlayerGridSlot), std::end(g_lPlayerGridSlot), a2_lPlayerGridSlot);
    std::copy(std::begin(g_a_stPlayerDrivingOptions), std::end(g_a_stPlayerDrivingOptions), a2_stDriving);
    lNbCircuits = g_lNbCircuits, lNbRaceCircuits = g_lNbRaceCircuits, lRaceIndex = g_lRaceIndex;
    ucGameType = g_ucGameType, ucGameMode = g_ucGameMode, ucSkillLevel = g_ucSkillLevel;
    bSplitScreen = g_bSplitScreen, ucNetworkGame = g_ucNetworkGame;
    lNbComputerDrivers = g_lNbComputerDrivers, lNbCompetitors = g_lNbCompetitors, lNbHumans = g_lNbHumans;
    lNbRosterDrivers = g_lNbRosterDrivers, lNbRemotePlayers = g_lNbRemotePlayers;
    stOptions = g_stRaceOptions;
  }
  void fn_vPutBack() const {
    std::copy(std::begin(a_stCircuits), std::end(a_stCircuits), g_a_stCircuitDesc);
    std::copy(std::begin(a_p_stRaceCircuits), std::end(a_p_stRaceCircuits), g_a_p_stRaceCircuits);
    std::copy(std::begin(a_stGridSlots), std::end(a_stGridSlots), g_a_stGridSlots);
    std::copy(std::begin(a2_lPlayerGridSlot), std::end(a2_lPlayerGridSlot), g_lPlayerGridSlot);
    std::copy(std::begin(a2_stDriving), std::end(a2_stDriving), g_a_stPlayerDrivingOptions);
    g_lNbCircuits = lNbCircuits, g_lNbRaceCircuits = lNbRaceCircuits, g_lRaceIndex = lRaceIndex;
    g_ucGameType = ucGameType, g_ucGameMode = ucGameMode, g_ucSkillLevel = ucSkillLevel;
    g_bSplitScreen = bSplitScreen, g_ucNetworkGame = ucNetworkGame;
    g_lNbComputerDrivers = lNbComputerDrivers, g_lNbCompetitors = lNbCompetitors, g_lNbHumans = lNbHumans;
    g_lNbRosterDrivers = lNbRosterDrivers, g_lNbRemotePlayers = lNbRemotePlayers;
    g_stRaceOptions = stOptions;
  }
};

class SampleMenuRun : public SampleMenuSet {
protected:
  void SetUp() override {
    m_stKept.fn_vKeep();
    SampleMenuSet::SetUp();
    // The circuit table the installation holds, the single race on its first circuit, a
    // roster of 22 drivers, 3 computer drivers, the realistic game type.
    const std::vector<stWrtCircuitDesc> a_st = WRT_fn_a_stSampleCircuitTable();
    for (size_t i = 0; i < a_st.size(); ++i) {
      stCircuitDesc &st = g_a_stCircuitDesc[i];
      st = stCircuitDesc{};
      st.lId = a_st[i].lId;
      std::snprintf(st.szName, sizeof st.szName, "%s", a_st[i].szName.c_str());
      std::snprintf(st.szCountry, sizeof st.szCountry, "%s", a_st[i].szCountry.c_str());
      std::snprintf(st.szKeyName, sizeof st.szKeyName, "%s", a_st[i].szKeyName.c_str());
      st.lLaps = a_st[i].lLaps;
      st.rLapLength = a_st[i].rLapLength;
    }
    g_lNbCircuits = static_cast<int32_t>(a_st.size());
    for (stCircuitDesc *&p : g_a_p_stRaceCircuits) p = nullptr;
    g_a_p_stRaceCircuits[0] = &g_a_stCircuitDesc[0];
    g_lNbRaceCircuits = 1;
    g_lRaceIndex = 0;
    g_ucGameType = 1;
    g_ucGameMode = 1;
    g_ucSkillLevel = 2;
    g_lNbRosterDrivers = 22;
    g_lNbHumans = 1;
    g_lNbComputerDrivers = 3;
    g_lNbCompetitors = 4;
  }
  void TearDown() override {
    SampleMenuSet::TearDown();
    m_stKept.fn_vPutBack();
  }
  static uint16_t fn_uwWarning() {
    const uint16_t uw = Erm_fn_uwGetLastError(g_ucMenuScriptModuleId, ERM_C_ulOwnerGame);
    return uw != 0 ? uw : Erm_fn_uwGetLastError(g_ucMenuEngineModuleId, ERM_C_ulOwnerGame);
  }
  // A click (a frame, move, press, release) at a point of the frame.
  static void fn_vClickAt(float fX, float fY) {
    Menu_fn_vDisplayFrame();
    const auto uwX = static_cast<uint16_t>(fX), uwY = static_cast<uint16_t>(fY);
    Menu_fn_vMouseMove(uwX, uwY);
    Menu_fn_vMouseButtonDown(uwX, uwY);
    Menu_fn_vMouseButtonUp(uwX, uwY);
  }
  // A click in the middle of an object of the current page.
  static void fn_vClick(int32_t lObject) {
    const stMenuObject *p_st = Menu_fn_p_stFindObjectInPage(lObject);
    ASSERT_NE(p_st, nullptr) << "object " << lObject;
    fn_vClickAt(0.5f * (p_st->a_fQuad[0] + p_st->a_fQuad[2]), 0.5f * (p_st->a_fQuad[1] + p_st->a_fQuad[5]));
  }
  stGameRecords m_stKept;
};

// Every page of the index is built by the engine, each object with its pictures and texts,
// and drawn, without a warning.
TEST_F(SampleMenuRun, EveryPageBuildsAndDrawsWithoutAWarning) {
  const stMenuSet st = fn_stReadSet();
  ASSERT_TRUE(Menu_fn_bInit((m_szMenus + "Z9menu.bme").c_str(), m_szMenus.c_str(), "Page1.bsp", nullptr, nullptr));
  for (const auto &[lPage, szName] : st.a_stPageFiles) {
    SCOPED_TRACE(szName);
    Erm_fn_vClearError(ERM_C_ulOwnerGame);
    Menu_fn_vGoTo(lPage, 0, nullptr);
    ASSERT_NE(g_p_stMenuCurrentPage, nullptr);
    EXPECT_EQ(g_p_stMenuCurrentPage->lPageId, lPage);
    EXPECT_EQ(g_ucMenuExitCode, 0);
    Menu_fn_vDisplayFrame();
    EXPECT_EQ(fn_uwWarning(), 0);
    // ZARN_SAMPLE_MENU_FRAMES=<folder> keeps each page's frame there as a PNG to look at.
    if (const char *szFrames = std::getenv("ZARN_SAMPLE_MENU_FRAMES")) {
      EXPECT_TRUE(WRT_fn_bWritePng565(std::string(szFrames) + "/page" + std::to_string(lPage) + ".png", 640, 480,
                                      g_p_uwMenuFrameBuffer));
    }
    // Every object that names pictures has them, every text its graphic.
    for (int32_t a = 0; a < g_p_stMenuCurrentPage->lNbAreas; ++a) {
      const stMenuArea *p_stArea = g_p_stMenuCurrentPage->a_p_stAreas[a];
      ASSERT_NE(p_stArea, nullptr);
      for (int32_t o = 0; o < p_stArea->lNbObjects; ++o) {
        const stMenuObject *p_st = p_stArea->a_p_stObjects[o];
        ASSERT_NE(p_st, nullptr);
        if (p_st->szText != nullptr && p_st->szText[0] != 0) {
          EXPECT_NE(p_st->stText.p_st2D, nullptr) << "object " << p_st->lId << " shows no text";
        }
      }
    }
  }
}

// A roster of three teams, 100 to 102, with drivers 1000 to 1005, put back after the test as
// the game records are.
struct stThreeTeamRoster {
  std::vector<stRosterTeam> a_stTeams{std::begin(g_a_stRosterTeams), std::end(g_a_stRosterTeams)};
  std::vector<stRosterDriver> a_stDrivers{std::begin(g_a_stRosterDrivers), std::end(g_a_stRosterDrivers)};
  int32_t lNbTeams = g_lNbRosterTeams;
  stThreeTeamRoster() {
    static const char *const a6_szNames[6] = {"Abel", "Bruck", "Carto", "Dwell", "Ebbo", "Fenn"};
    for (int32_t t = 0; t < 3; ++t) {
      stRosterTeam &stTeam = g_a_stRosterTeams[t];
      stTeam = stRosterTeam{};
      stTeam.ulId = static_cast<uint32_t>(100 + t);
      std::snprintf(stTeam.szName, sizeof stTeam.szName, "Team%d", t);
      stTeam.lNbDrivers = 2;
      for (int32_t d = 0; d < 2; ++d) {
        stRosterDriver &stDriver = g_a_stRosterDrivers[2 * t + d];
        stDriver = stRosterDriver{};
        stDriver.ulId = static_cast<uint32_t>(1000 + 2 * t + d);
        std::snprintf(stDriver.szFirstName, sizeof stDriver.szFirstName, "First%d", 2 * t + d);
        std::snprintf(stDriver.szName, sizeof stDriver.szName, "%s", a6_szNames[2 * t + d]);
        stDriver.p_stTeam = &stTeam;
        stTeam.a_p_stDriver[d] = &stDriver;
      }
    }
    g_lNbRosterTeams = 3;
  }
  ~stThreeTeamRoster() {
    std::copy(a_stTeams.begin(), a_stTeams.end(), g_a_stRosterTeams);
    std::copy(a_stDrivers.begin(), a_stDrivers.end(), g_a_stRosterDrivers);
    g_lNbRosterTeams = lNbTeams;
  }
};

// The driver pages on a roster of three teams: the race options' DRIVER AND CAR shows the
// player's team's car, his helmet and name; DRIVER lets him choose his team's other driver,
// taken when OK commits the page and shown back on page 41; NEXT goes on to race page 39.
TEST_F(SampleMenuRun, TheDriverPagesShowThePlayersCarAndTakeTheTeamsOtherDriver) {
  const stThreeTeamRoster stRoster;
  g_lNbRosterDrivers = 6;
  g_lNbComputerDrivers = 3;
  g_lNbCompetitors = 4;
  for (stGridSlot &st : g_a_stGridSlots) st.p_stRosterDriver = nullptr, st.ucState = 8;
  // The player drives the first driver of team 101.
  g_lPlayerGridSlot[0] = 0;
  g_a_stGridSlots[0].p_stRosterDriver = &g_a_stRosterDrivers[2];
  g_a_stGridSlots[0].ucState = 1;

  ASSERT_TRUE(Menu_fn_bInit((m_szMenus + "Z9menu.bme").c_str(), m_szMenus.c_str(), "Page1.bsp", nullptr, nullptr));
  const auto fn_lPage = [] { return g_p_stMenuCurrentPage != nullptr ? g_p_stMenuCurrentPage->lPageId : -1; };
  const auto fn_lInstance = [](int32_t lObject) {
    const auto *p_st = static_cast<const stMenuInstanceObject *>(Menu_fn_p_stFindObjectInPage(lObject));
    return p_st != nullptr && p_st->eKind == eMenuKindInstStObject ? p_st->lCurrent : -1;
  };
  const auto fn_szText = [](int32_t lObject) {
    const stMenuObject *p_st = Menu_fn_p_stFindObjectInPage(lObject);
    return std::string(p_st != nullptr && p_st->szText != nullptr ? p_st->szText : "");
  };
  Menu_fn_vGoTo(5, 0, nullptr);
  ASSERT_EQ(fn_lPage(), 5);
  fn_vClick(1000542);
  ASSERT_EQ(fn_lPage(), 41);
  EXPECT_EQ(fn_lInstance(1004105), 1) << "the car of team 101";
  EXPECT_EQ(fn_lInstance(1004107), 2) << "the helmet of driver 1002";
  EXPECT_EQ(fn_szText(1004106), "FIRST2 CARTO");
  EXPECT_EQ(fn_szText(1004110), "CARTO");
  EXPECT_EQ(fn_szText(1004111), "DWELL");
  fn_vClick(1004141);
  ASSERT_EQ(fn_lPage(), 55);
  EXPECT_EQ(fn_lInstance(1005503), 1);
  EXPECT_EQ(fn_szText(1005505), "DWELL");
  // The choice is the radio's Set, run when OK commits the page.
  fn_vClick(1005511);
  EXPECT_EQ(g_a_stGridSlots[0].p_stRosterDriver->ulId, 1002u);
  fn_vClick(1005541);
  ASSERT_EQ(fn_lPage(), 41);
  ASSERT_NE(g_a_stGridSlots[0].p_stRosterDriver, nullptr);
  EXPECT_EQ(g_a_stGridSlots[0].p_stRosterDriver->ulId, 1003u) << "the team's second driver";
  EXPECT_EQ(fn_lInstance(1004107), 3) << "the helmet of driver 1003";
  EXPECT_EQ(fn_szText(1004106), "FIRST3 DWELL");
  fn_vClick(1004142);
  EXPECT_EQ(fn_lPage(), 39);
}

// The team lists of pages 41, 53 and 56 find the player's team among their lines by the
// lines' keys, and the custom championship's list of teams adds a team's drivers by its key.
TEST_F(SampleMenuRun, TheTeamListsKnowTheRosterTeamsByTheirLinesKeys) {
  const stThreeTeamRoster stRoster;
  g_lNbRosterDrivers = 6;
  for (stGridSlot &st : g_a_stGridSlots) st.p_stRosterDriver = nullptr, st.ucState = 8;
  // The player drives the first driver of team 102.
  g_lPlayerGridSlot[0] = 0;
  g_a_stGridSlots[0].p_stRosterDriver = &g_a_stRosterDrivers[4];
  g_a_stGridSlots[0].ucState = 1;
  const std::vector<int32_t> a_lChosen(std::begin(g_a_lCustomDrivers), std::end(g_a_lCustomDrivers));
  g_lNbCompetitors = 0;
  ASSERT_TRUE(Menu_fn_bInit((m_szMenus + "Z9menu.bme").c_str(), m_szMenus.c_str(), "Page1.bsp", nullptr, nullptr));
  const auto fn_p_stList = [](int32_t lObject) {
    stMenuObject *p_st = Menu_fn_p_stFindObjectInPage(lObject);
    return p_st != nullptr && p_st->eKind == eMenuKindListBox ? static_cast<stMenuListBoxObject *>(p_st) : nullptr;
  };
  struct stCase {
    int32_t lPage, lList;
    uint8_t ucMode;
  };
  for (const stCase &c : {stCase{41, 1004104, 1}, stCase{53, 1005304, 4}, stCase{56, 1005604, 6}}) {
    SCOPED_TRACE("page " + std::to_string(c.lPage));
    g_ucGameMode = c.ucMode;
    Menu_fn_vGoTo(c.lPage, 0, nullptr);
    ASSERT_EQ(g_p_stMenuCurrentPage->lPageId, c.lPage);
    const stMenuListBoxObject *p_stList = fn_p_stList(c.lList);
    ASSERT_NE(p_stList, nullptr);
    ASSERT_GT(p_stList->lNbLines, 2);
    EXPECT_EQ(p_stList->lCurrent, 2) << "the line of team 102";
    EXPECT_STREQ(p_stList->a_p_stLine[2]->szKey, "102");
  }
  g_ucGameMode = 4;
  Menu_fn_vGoTo(52, 0, nullptr);
  ASSERT_EQ(g_p_stMenuCurrentPage->lPageId, 52);
  stMenuListBoxObject *p_stTeams = fn_p_stList(1005205);
  ASSERT_NE(p_stTeams, nullptr);
  Menu_fn_vSelectListLine(p_stTeams, 1);
  AddPilotIntoPersoListBox(p_stTeams);
  EXPECT_EQ(g_lNbCompetitors, 2) << "both drivers of team 101";
  EXPECT_EQ(g_a_lCustomDrivers[0], 1002);
  EXPECT_EQ(g_a_lCustomDrivers[1], 1003);
  std::copy(a_lChosen.begin(), a_lChosen.end(), g_a_lCustomDrivers);
}

// The frames of the main pages, headless, compared pixel for pixel with the references in
// tests/menus/references/ ("sample_page<n>.png"). A frame that differs is written beside
// the test's installation and named in the failure; ZARN_UPDATE_REFERENCES=1 rewrites the
// references instead.
// Compares the frame on screen with the reference szName.
void fn_vExpectReferenceFrame(const std::string &szName, const std::string &szActualFolder) {
  ASSERT_NE(g_p_uwMenuFrameBuffer, nullptr);
  const std::string szReference = std::string(ZARN_SOURCE_DIR) + "/tests/menus/references/" + szName;
  const std::string szActual = szActualFolder + "/" + szName;
  const char *szUpdate = std::getenv("ZARN_UPDATE_REFERENCES");
  if (szUpdate != nullptr && std::string(szUpdate) == "1") {
    ASSERT_TRUE(WRT_fn_bWritePng565(szReference, 640, 480, g_p_uwMenuFrameBuffer));
  }
  ASSERT_TRUE(WRT_fn_bWritePng565(szActual, 640, 480, g_p_uwMenuFrameBuffer));
  int32_t lWidth = 0, lHeight = 0, lGotWidth = 0, lGotHeight = 0;
  std::vector<uint8_t> a_ucWant, a_ucGot;
  ASSERT_TRUE(WRT_fn_bReadPngRgb(szReference, &lWidth, &lHeight, &a_ucWant)) << szReference;
  ASSERT_TRUE(WRT_fn_bReadPngRgb(szActual, &lGotWidth, &lGotHeight, &a_ucGot));
  const bool bSame = lWidth == lGotWidth && lHeight == lGotHeight && a_ucWant == a_ucGot;
  EXPECT_TRUE(bSame) << szActual << " differs from " << szReference;
  if (bSame) std::filesystem::remove(szActual);
}

TEST_F(SampleMenuRun, TheMainPagesDrawTheirReferenceFrames) {
  ASSERT_TRUE(Menu_fn_bInit((m_szMenus + "Z9menu.bme").c_str(), m_szMenus.c_str(), "Page1.bsp", nullptr, nullptr));
  // The title, the main menu, the circuit choice, the race options, race page 39, the
  // driver and car, the options, the springs and the fuel and pit stops of the car set-up.
  for (const int32_t lPage : {1, 2, 4, 5, 39, 41, 6, 64, 70}) {
    SCOPED_TRACE("page " + std::to_string(lPage));
    Menu_fn_vGoTo(lPage, 0, nullptr);
    ASSERT_NE(g_p_stMenuCurrentPage, nullptr);
    ASSERT_EQ(g_p_stMenuCurrentPage->lPageId, lPage);
    Menu_fn_vDisplayFrame();
    fn_vExpectReferenceFrame("sample_page" + std::to_string(lPage) + ".png", m_szInstall + "/..");
  }
}

// The sound driver's option panel page: its three buttons show Stereo, Mono and Back.
TEST_F(SampleMenuRun, TheSoundPanelPageShowsItsButtonsTexts) {
  const std::string szPanel = m_szInstall + "/" + C_szPanelMenuFolder;
  ASSERT_TRUE(Menu_fn_bInit((szPanel + "sndpanel.med").c_str(), szPanel.c_str(), "P1.scp", nullptr, nullptr));
  Menu_fn_vDisplayFrame();
  const char *const a3_szTexts[3] = {"Stereo", "Mono", "Back"};
  for (int32_t i = 0; i < 3; ++i) {
    const stMenuObject *p_st = Menu_fn_p_stFindObjectInPage(i + 1);
    ASSERT_NE(p_st, nullptr) << i;
    ASSERT_NE(p_st->szText, nullptr) << i;
    EXPECT_STREQ(p_st->szText, a3_szTexts[i]);
    EXPECT_NE(p_st->stText.p_st2D, nullptr) << a3_szTexts[i] << " is drawn";
  }
  fn_vExpectReferenceFrame("sample_sound_panel.png", m_szInstall + "/..");
}

// The lobby's pages hold every area and object the lobby's functions find by id, each on
// the page the functions look for it; the main menu's LOBBY goes to the first of them.
TEST_F(SampleMenuRun, TheLobbyPagesHoldEveryAreaAndObjectTheLobbyFunctionsName) {
  ASSERT_TRUE(Menu_fn_bInit((m_szMenus + "Z9menu.bme").c_str(), m_szMenus.c_str(), "Page1.bsp", nullptr, nullptr));
  const struct {
    int32_t lPage;
    std::vector<int32_t> a_lAreas;
    std::vector<std::pair<int32_t, int32_t>> a_stObjects; // object, its area
  } a_stCases[] = {
      {15, {10015}, {}},
      {16, {10119, 10220, 10221}, {{1002152, 10119}, {1002153, 10119}, {1002111, 10221}, {1002112, 10221}}},
      {17, {10132, 10221, 10222}, {{1002155, 10132}, {1002111, 10221}, {1002112, 10221}}},
      {18,
       {10134, 10224, 10282},
       {{1002116, 10134},
        {1002133, 10224},
        {1002286, 10282},
        {1002287, 10282},
        {1002288, 10282},
        {1002289, 10282},
        {1002290, 10282},
        {1002291, 10282},
        {1002292, 10282}}},
      {19, {10019}, {}},
      {25, {10218, 10272, 10273, 10275, 10280}, {}},
  };
  for (const auto &c : a_stCases) {
    SCOPED_TRACE("page " + std::to_string(c.lPage));
    Erm_fn_vClearError(ERM_C_ulOwnerGame);
    Menu_fn_vGoTo(c.lPage, 0, nullptr);
    ASSERT_NE(g_p_stMenuCurrentPage, nullptr);
    ASSERT_EQ(g_p_stMenuCurrentPage->lPageId, c.lPage);
    for (int32_t lArea : c.a_lAreas) EXPECT_NE(Menu_fn_p_stFindArea(lArea), nullptr) << "area " << lArea;
    for (const auto &[lObject, lArea] : c.a_stObjects)
      EXPECT_NE(Menu_fn_p_stFindObject(lObject, lArea), nullptr) << "object " << lObject << " of area " << lArea;
  }
  // The main menu: MULTIPLAYER stays not selectable; LOBBY is a way of its own to page 15.
  Menu_fn_vGoTo(2, 0, nullptr);
  ASSERT_EQ(g_p_stMenuCurrentPage->lPageId, 2);
  const auto *p_stMultiplayer = static_cast<const stMenuGoObject *>(Menu_fn_p_stFindObjectInPage(1000207));
  ASSERT_NE(p_stMultiplayer, nullptr);
  EXPECT_EQ(p_stMultiplayer->ucState, C_ucMenuButtonNotSelectable);
  fn_vClick(1000209);
  EXPECT_EQ(g_p_stMenuCurrentPage->lPageId, 15);
  // Page 15's OK goes to the page of the link chosen; network: page 18.
  fn_vClick(1001513);
  const auto *p_stOk = static_cast<const stMenuGoObject *>(Menu_fn_p_stFindObjectInPage(1001541));
  ASSERT_NE(p_stOk, nullptr);
  EXPECT_EQ(p_stOk->lTargetPage, 18);
  fn_vClick(1001541);
  EXPECT_EQ(g_p_stMenuCurrentPage->lPageId, 18);
}

// The lobby page's CIRCUIT leads to the session's race (page 26, a single race, the fixed
// choice of the game page), whose NEXT leads to its circuit and its weather (page 27,
// the weather shown as the fixed choice of the race options page); OK there takes them
// back to the lobby page, which shows the circuit chosen. The lobby may start in the
// training mode, whose circuit list offers nothing.
TEST_F(SampleMenuRun, TheLobbyPageChangesTheCircuitAndComesBack) {
  g_ucGameMode = 0;
  ASSERT_TRUE(Menu_fn_bInit((m_szMenus + "Z9menu.bme").c_str(), m_szMenus.c_str(), "Page1.bsp", nullptr, nullptr));
  const auto fn_lPage = [] { return g_p_stMenuCurrentPage != nullptr ? g_p_stMenuCurrentPage->lPageId : -1; };
  Menu_fn_vGoTo(25, 0, nullptr);
  ASSERT_EQ(fn_lPage(), 25);
  const stMenuObject *p_stName = Menu_fn_p_stFindObjectInPage(1002516);
  ASSERT_NE(p_stName, nullptr);
  ASSERT_NE(p_stName->szText, nullptr);
  fn_vClick(1002515);
  ASSERT_EQ(fn_lPage(), 26);
  fn_vClick(1002641);
  ASSERT_EQ(fn_lPage(), 27);
  EXPECT_EQ(g_ucGameMode, 1);
  auto *p_stList = static_cast<stMenuListBoxObject *>(Menu_fn_p_stFindObjectInPage(1002703));
  ASSERT_NE(p_stList, nullptr);
  ASSERT_EQ(p_stList->eKind, eMenuKindListBox);
  // The second line, Korvanta.
  fn_vClickAt(0.5f * (p_stList->a_fQuad[0] + p_stList->a_fQuad[2]),
              p_stList->a_fQuad[1] + p_stList->fCellH + p_stList->fGapH + 0.5f * p_stList->fCellH);
  EXPECT_EQ(p_stList->lCurrent, 1);
  fn_vClick(1002732);

  fn_vClick(1002741);
  ASSERT_EQ(fn_lPage(), 25);
  EXPECT_EQ(g_ucGameMode, 1);
  ASSERT_NE(g_a_p_stRaceCircuits[0], nullptr);
  EXPECT_STREQ(g_a_p_stRaceCircuits[0]->szKeyName, "Korvanta");
  EXPECT_EQ(g_stRaceOptions.ucWeatherOption, 0);
  p_stName = Menu_fn_p_stFindObjectInPage(1002516);
  ASSERT_NE(p_stName, nullptr);
  ASSERT_NE(p_stName->szText, nullptr);
  EXPECT_STREQ(p_stName->szText, "GRAND PRIX PARK");
}

// The way to a single race: the title's START, SINGLE RACE, NEXT past the fixed game type
// and mode, KORVANTA in the circuit list, one more opponent, NEXT to race page 39, whose
// OK starts the race (its target, page 50 for a single race, is no page of the set).
TEST_F(SampleMenuRun, FromTheTitleToTheRaceStartByClicks) {
  ASSERT_TRUE(Menu_fn_bInit((m_szMenus + "Z9menu.bme").c_str(), m_szMenus.c_str(), "Page1.bsp", nullptr, nullptr));
  const auto fn_lPage = [] { return g_p_stMenuCurrentPage != nullptr ? g_p_stMenuCurrentPage->lPageId : -1; };
  fn_vClick(1000103);
  ASSERT_EQ(fn_lPage(), 2);
  fn_vClick(1000203);
  ASSERT_EQ(fn_lPage(), 3);
  EXPECT_EQ(g_lNbHumans, 1) << "SINGLE RACE starts one player";
  // The skill list shows the game's skill, the expert.
  const auto *p_stSkill = static_cast<const stMenuListBoxObject *>(Menu_fn_p_stFindObjectInPage(1011101));
  ASSERT_NE(p_stSkill, nullptr);
  ASSERT_EQ(p_stSkill->eKind, eMenuKindListBox);
  EXPECT_EQ(p_stSkill->lCurrent, 2);
  fn_vClick(1000341);
  ASSERT_EQ(fn_lPage(), 4);
  EXPECT_EQ(g_ucGameMode, 1) << "the single race stays chosen";
  // The list's lines: the two sample circuits, both offered; no placeholder line is shown.
  auto *p_stList = static_cast<stMenuListBoxObject *>(Menu_fn_p_stFindObjectInPage(1000403));
  ASSERT_NE(p_stList, nullptr);
  ASSERT_EQ(p_stList->eKind, eMenuKindListBox);
  ASSERT_EQ(p_stList->lNbLines, 2);
  EXPECT_EQ(p_stList->lCurrent, 0) << "the race's circuit is chosen";
  const auto *p_stFirstPicture = static_cast<const stMenuInstanceObject *>(Menu_fn_p_stFindObjectInPage(1000404));
  ASSERT_NE(p_stFirstPicture, nullptr);
  EXPECT_EQ(p_stFirstPicture->lCurrent, 0) << "the race's circuit is shown";
  for (int32_t l = 0; l < 2; ++l) EXPECT_NE(p_stList->a_p_stLine[l]->ucState, 0) << l;
  // The second line, Korvanta.
  fn_vClickAt(0.5f * (p_stList->a_fQuad[0] + p_stList->a_fQuad[2]),
              p_stList->a_fQuad[1] + p_stList->fCellH + p_stList->fGapH + 0.5f * p_stList->fCellH);
  EXPECT_EQ(p_stList->lCurrent, 1);
  // The circuit's picture follows the list.
  const auto *p_stPicture = static_cast<const stMenuInstanceObject *>(Menu_fn_p_stFindObjectInPage(1000404));
  ASSERT_NE(p_stPicture, nullptr);
  ASSERT_EQ(p_stPicture->eKind, eMenuKindInstStObject);
  EXPECT_EQ(p_stPicture->lCurrent, 1);
  fn_vClick(1000441);
  ASSERT_EQ(fn_lPage(), 5);
  EXPECT_STREQ(g_a_p_stRaceCircuits[0]->szKeyName, "Korvanta");
  auto *p_stOpponents = static_cast<stMenuStaticValueObject *>(Menu_fn_p_stFindObjectInPage(1000512));
  ASSERT_NE(p_stOpponents, nullptr);
  EXPECT_EQ(p_stOpponents->fMax, 21.0f) << "the roster's drivers but the player";
  // A single race starts with every driver of the roster; one opponent fewer.
  const float fOpponents = p_stOpponents->fValue;
  fn_vClick(1000511);
  EXPECT_EQ(p_stOpponents->fValue, fOpponents - 1.0f);
  fn_vClick(1000541);
  ASSERT_EQ(fn_lPage(), 39);
  EXPECT_EQ(g_lNbComputerDrivers, static_cast<int32_t>(fOpponents) - 1);
  const auto *p_stTitle = Menu_fn_p_stFindObjectInPage(1003901);
  ASSERT_NE(p_stTitle, nullptr);
  EXPECT_STREQ(p_stTitle->szText, "GRAND PRIX PARK");
  // OK goes to the page the mode names, which no page of the set is: the race starts
  // (a click on it would start the race, reading the installation's set-ups).
  const auto *p_stOk = static_cast<const stMenuGoObject *>(Menu_fn_p_stFindObjectInPage(1003941));
  ASSERT_NE(p_stOk, nullptr);
  ASSERT_EQ(p_stOk->eKind, eMenuKindGo);
  EXPECT_EQ(p_stOk->lTargetPage, 50);
  EXPECT_EQ(fn_stReadSet().a_stPageFiles.count(p_stOk->lTargetPage), 0u);
}

// 200 trips from the title to the launch of a race (START, SINGLE RACE, NEXT, NEXT, NEXT,
// then off to the race), the menus closed for the race and started again: every list shows the
// same whole lines at each trip, and the page and list blocks are back to their use after
// each trip.
TEST_F(SampleMenuRun, TwoHundredTripsToARaceGiveTheBlocksBackAndKeepEveryList) {
  const auto fn_lPage = [] { return g_p_stMenuCurrentPage != nullptr ? g_p_stMenuCurrentPage->lPageId : -1; };
  // A list's lines, each its text ("?" for a missing line or text).
  const auto fn_a_sLines = [](int32_t lObject) {
    std::vector<std::string> a_s;
    const auto *p_st = static_cast<const stMenuListBoxObject *>(Menu_fn_p_stFindObjectInPage(lObject));
    if (p_st == nullptr || p_st->eKind != eMenuKindListBox) return a_s;
    for (int32_t i = 0; i < p_st->lNbLines; ++i) {
      const stMenuListLine *p_stLine = p_st->a_p_stLine != nullptr ? p_st->a_p_stLine[i] : nullptr;
      a_s.push_back(p_stLine != nullptr && p_stLine->szText != nullptr ? p_stLine->szText : "?");
    }
    return a_s;
  };
  struct stStep {
    int32_t lClick, lPage, lList; // the object clicked, the page it leads to, a list of that page (0: none)
  };
  const stStep a_stTrip[] = {
      {1000103, 2, 0}, {1000203, 3, 1011101}, {1000341, 4, 1000403}, {1000441, 5, 0}, {1000541, 39, 0}};
  std::vector<std::vector<std::string>> a_a_sFirst;
  const size_t ulPageUse = fn_ulUsedBytes(&g_stMenuPageBlock), ulListUse = fn_ulUsedBytes(&g_stMenuListBlock);
  for (int32_t lTrip = 0; lTrip < 200; ++lTrip) {
    SCOPED_TRACE("trip " + std::to_string(lTrip));
    ASSERT_TRUE(Menu_fn_bInit((m_szMenus + "Z9menu.bme").c_str(), m_szMenus.c_str(), "Page1.bsp", nullptr, nullptr));
    size_t ulList = 0;
    for (const stStep &st : a_stTrip) {
      fn_vClick(st.lClick);
      ASSERT_EQ(fn_lPage(), st.lPage);
      if (st.lList == 0) continue;
      const std::vector<std::string> a_s = fn_a_sLines(st.lList);
      if (lTrip == 0) {
        ASSERT_FALSE(a_s.empty()) << "list " << st.lList;
        for (const std::string &sLine : a_s) ASSERT_NE(sLine, "?") << "list " << st.lList;
        a_a_sFirst.push_back(a_s);
      } else {
        ASSERT_EQ(a_s, a_a_sFirst[ulList]) << "list " << st.lList;
      }
      ++ulList;
    }
    // Off to the race as OK goes there, without its commit (that reads the installation's
    // set-ups).
    Menu_fn_vGoTo(-1, 0, nullptr);
    ASSERT_NE(g_ucMenuExitCode, 0);
    if (g_p_stMenuCurrentPage != nullptr) fn_vEndRun();
    else Menu_fn_vClose();
    Menu_fn_vResetState();
    ASSERT_EQ(fn_ulUsedBytes(&g_stMenuPageBlock), ulPageUse);
    ASSERT_EQ(fn_ulUsedBytes(&g_stMenuListBlock), ulListUse);
  }
}

// The keyboard alone: Down takes the first object a player can choose, Enter presses it;
// on the main menu Down passes over the buttons not selectable yet; Escape goes back.
TEST_F(SampleMenuRun, TheKeyboardGoesFromTheTitleToTheOptionsAndBack) {
  ASSERT_TRUE(Menu_fn_bInit((m_szMenus + "Z9menu.bme").c_str(), m_szMenus.c_str(), "Page1.bsp", nullptr, nullptr));
  const auto fn_lPage = [] { return g_p_stMenuCurrentPage != nullptr ? g_p_stMenuCurrentPage->lPageId : -1; };
  const auto fn_vKey = [](unsigned long ulKey) {
    Menu_fn_vDisplayFrame();
    Menu_fn_vKeyDown(ulKey);
    Menu_fn_vKeyUp(ulKey);
  };
  const auto fn_lFocus = [] { return g_p_stMenuFocusObject != nullptr ? g_p_stMenuFocusObject->lId : -1; };
  fn_vKey(C_ulMenuKeyDown);
  EXPECT_EQ(fn_lFocus(), 1000103) << "START";
  fn_vKey(C_ulMenuKeyDown);
  EXPECT_EQ(fn_lFocus(), 1000104) << "QUICK RACE";
  fn_vKey(C_ulMenuKeyUp);
  fn_vKey(C_ulMenuKeyEnter);
  ASSERT_EQ(fn_lPage(), 2);
  fn_vKey(C_ulMenuKeyDown);
  EXPECT_EQ(fn_lFocus(), 1000203) << "SINGLE RACE";
  fn_vKey(C_ulMenuKeyDown);
  EXPECT_EQ(fn_lFocus(), 1000206) << "OPTIONS, past championship and time attack";
  fn_vKey(C_ulMenuKeyEnter);
  ASSERT_EQ(fn_lPage(), 6);
  Menu_fn_vDisplayFrame();
  EXPECT_TRUE(Menu_fn_bEscapeBack());
  EXPECT_EQ(fn_lPage(), 2);
}

// The title keeps the one-page menu's buttons where they were: a click on "QUICK RACE"
// launches the race the menus hold, a click on "QUIT" quits.
TEST_F(SampleMenuRun, TheTitleKeepsTheQuickRaceAndQuitWhereTheOnePageMenuHadThem) {
  const struct {
    int32_t lX, lY;
    uint8_t ucExitCode;
  } a_stCases[] = {{C_lSampleMenuRaceX, C_lSampleMenuRaceY, 2}, {C_lSampleMenuQuitX, C_lSampleMenuQuitY, 3}};
  for (const auto &c : a_stCases) {
    SCOPED_TRACE(std::to_string(c.lX) + "," + std::to_string(c.lY));
    ASSERT_TRUE(Menu_fn_bInit((m_szMenus + "Z9menu.bme").c_str(), m_szMenus.c_str(), "Page1.bsp", nullptr, nullptr));
    fn_vClickAt(static_cast<float>(c.lX), static_cast<float>(c.lY));
    EXPECT_EQ(g_ucMenuExitCode, c.ucExitCode);
    Menu_fn_vDisplayFrame();
    if (g_p_stMenuCurrentPage != nullptr) fn_vEndRun();
    else Menu_fn_vClose();
    Menu_fn_vResetState();
  }
}

// The way to a race and to the options by the keyboard alone: the arrows walk the
// neighbours the pages name, Enter presses and releases the focus object, Escape goes back
// a page. A walk pressed more often than it has objects stays on the last one, so the
// counts do not hang on which objects of a page can be chosen. Each step names the page it
// must reach and the object the focus must be on before Enter.
TEST_F(SampleMenuRun, TheKeyboardAloneWalksTheWayToTheRaceAndTheOptions) {
  struct stStep {
    std::vector<unsigned long> a_ulKeys; // arrows before Enter
    int32_t lFocus;                      // the focus object Enter presses
    int32_t lPage;                       // the page then shown (0: Enter is not pressed)
  };
  const unsigned long D = C_ulMenuKeyDown, U = C_ulMenuKeyUp, R = C_ulMenuKeyRight;
  const std::vector<unsigned long> a12_ulDown(12, D), a6_ulDown(6, D);
  auto fn_a_ulThen = [](std::vector<unsigned long> a, std::initializer_list<unsigned long> a_ulMore) {
    a.insert(a.end(), a_ulMore);
    return a;
  };
  const stStep a_stRace[] = {
      {{D}, 1000103, 2},                              // the title's START
      {{D}, 1000203, 3},                              // SINGLE RACE
      {fn_a_ulThen(a12_ulDown, {R}), 1000341, 4},     // the shown choices are locked: BACK, NEXT
      {{D, D}, 1000441, 5},                           // past the circuit list to NEXT
      {fn_a_ulThen(a12_ulDown, {U, R}), 1000542, 41}, // BACK, up to BREAKDOWNS, right to DRIVER
      {fn_a_ulThen(a6_ulDown, {R}), 1004141, 55},     // the driver page's BACK, right to DRIVER
      {{D, D}, 1005511, 55},                          // the second driver
      {{D}, 1005541, 41},                             // OK
      {fn_a_ulThen(a6_ulDown, {R, R}), 1004142, 39},  // BACK, DRIVER, NEXT
      {{D, R}, 1003941, 0},                           // the race page's OK (it would start the race)
  };
  const stStep a_stOptions[] = {
      {{D}, 1000103, 2},                              // the title's START
      {fn_a_ulThen(a12_ulDown, {U, U}), 1000206, 6},  // down to QUIT, up past LOBBY to OPTIONS
      {{D}, 1000603, 7},                              // DISPLAY
      {{D, R}, 1000711, 7},                           // sky off
      {std::vector<unsigned long>(8, D), 1000740, 6}, // down to BACK
      {{D, D}, 1000604, 8},                           // SOUND
  };
  const auto fn_lPage = [] { return g_p_stMenuCurrentPage != nullptr ? g_p_stMenuCurrentPage->lPageId : -1; };
  const auto fn_vWalk = [&](const stStep *a_st, size_t ulCount) {
    for (size_t i = 0; i < ulCount; ++i) {
      SCOPED_TRACE("step " + std::to_string(i) + " on page " + std::to_string(fn_lPage()));
      Menu_fn_vDisplayFrame();
      for (unsigned long ulKey : a_st[i].a_ulKeys) {
        Menu_fn_vKeyDown(ulKey);
        Menu_fn_vKeyUp(ulKey);
      }
      ASSERT_NE(g_p_stMenuFocusObject, nullptr);
      ASSERT_EQ(g_p_stMenuFocusObject->lId, a_st[i].lFocus);
      if (a_st[i].lPage == 0) continue;
      Menu_fn_vKeyDown(C_ulMenuKeyEnter);
      Menu_fn_vKeyUp(C_ulMenuKeyEnter);
      EXPECT_EQ(fn_lPage(), a_st[i].lPage);
    }
  };
  ASSERT_TRUE(Menu_fn_bInit((m_szMenus + "Z9menu.bme").c_str(), m_szMenus.c_str(), "Page1.bsp", nullptr, nullptr));
  fn_vWalk(a_stRace, sizeof a_stRace / sizeof a_stRace[0]);
  if (g_p_stMenuCurrentPage != nullptr) fn_vEndRun();
  else Menu_fn_vClose();
  Menu_fn_vResetState();
  ASSERT_TRUE(Menu_fn_bInit((m_szMenus + "Z9menu.bme").c_str(), m_szMenus.c_str(), "Page1.bsp", nullptr, nullptr));
  fn_vWalk(a_stOptions, sizeof a_stOptions / sizeof a_stOptions[0]);
  // Escape goes back a page, to the options, then to the main menu.
  EXPECT_TRUE(Menu_fn_bEscapeBack());
  EXPECT_EQ(fn_lPage(), 6);
  EXPECT_TRUE(Menu_fn_bEscapeBack());
  EXPECT_EQ(fn_lPage(), 2);
}

} // namespace
