// What the sections of the script files load: name tables, pages and placements, areas,
// object descriptions with their properties, items and action lists.
#include <clocale>
#include <cstring>
#include <string>

#include "menus/menu_script_access.h"
#include "menus/menu_script_reader.h"
#include "tests/menus/scripts/menu_fixture.h"

namespace {

// The tests load menu scripts and compare the resulting descriptions field by field, including the
// values that stay at their defaults. Some use the large sample set; others build a one-area menu
// with the two helpers below, so that a single record can be tried alone. After a load, results
// are read from the global tables, or from an object's shared description cast to the struct of
// its kind. State keywords are mostly read through getters, which first need a page to be
// selected. Tests that load more than once reset the script block and the menu state before each
// further load.
const std::string C_szMain = "INDEX\nAREAFILES 1\nAREAFILE \"Area1.scp\" 1\nPAGEFILES 1\nPAGEFILE \"Page1.bsp\" 1\n"
                             "TEXTFILES 1\nTEXTFILE \"t.txt\" 8\n";

// A menu set of one area (the text given) placed on one page.
tdaMenuTexts fn_aOneArea(const std::string &szArea, const std::string &szMainTail = "") {
  // The tail lands inside the index block, so it can declare further tables such as IMAGES. The
  // page places area 1, which is why the area texts passed in carry ID 1.
  return {{"Z9menu.bme", C_szMain + szMainTail},
          {"Area1.scp", szArea},
          {"Page1.bsp", "PAGE\nPAGEID 1\nPLACEMENTS 1\n{\nPLACE\nAREAID 1\n}\n"}};
}

// An area with one object of that kind and the property lines given.
std::string fn_szObject(const std::string &szKind, const std::string &szProperties) {
  // The object block is closed before PROPERTIES opens, as the properties go to the object made
  // last. The property text must end with a line break, since the closing brace follows it
  // directly.
  return "AREA\nID 1\nOBJECTS 1\n{\nOBJECT 5\nKIND \"" + szKind + "\"\n}\n{\nPROPERTIES\n" + szProperties + "}\n";
}

TEST_F(MenuScriptTest, TheIndexFillsTheNameTables) {
  ASSERT_TRUE(fn_bLoadSample());
  const stMenuNameTable &stImages = g_a_stMenuNameTables[eMenuTableImages];
  EXPECT_EQ(stImages.uwCount, 5);
  // This is the index of the last filled entry, not a count: five images give 4, and two page
  // files give 1 below.
  EXPECT_EQ(stImages.wLastUsed, 4);
  EXPECT_EQ(stImages.a_lIds[1], 11);
  // Ids and names are parallel arrays, so entry 1 pairs id 11 with this name.
  EXPECT_STREQ(stImages.a_szNames[1], "button_up.img");
  EXPECT_EQ(g_a_stMenuNameTables[eMenuTablePageFiles].wLastUsed, 1);
  EXPECT_EQ(g_lMenuNbPageSlots, 2);
  EXPECT_EQ(g_lMenuNbAreaSlots, 2);
  // The page's background name is lower-cased in the table too; a capital ".WAV" is a sound.
  EXPECT_STREQ(stImages.a_szNames[0], "title.bmp");
  EXPECT_STREQ(g_a_p_stMenuPages[0]->szBackground, "title.bmp");
  EXPECT_STREQ(g_a_p_stMenuPages[1]->szSound, "music.wav");
  EXPECT_STREQ(g_a_p_stMenuPages[1]->szBackground, "");
  // Two entries of one id: the first added is found.
  MEM_fn_vResetBlock(&g_stMenuScriptBlock);
  Menu_fn_vResetState();
  ASSERT_TRUE(fn_bLoad(fn_aOneArea("AREA\nID 1\n", "IMAGES 2\nIMAGE \"a\" 3\nIMAGE \"b\" 3\n")));
  EXPECT_STREQ(Menu_fn_szFindName(eMenuTableImages, 3), "a");
  // An id that is not in the table gives null, which callers can tell from an entry whose name is
  // empty.
  EXPECT_EQ(Menu_fn_szFindName(eMenuTableImages, 4), nullptr);
  int32_t a_lKeys[2] = {3, 3};
  void *a_p_v[2] = {&a_lKeys[0], &a_lKeys[1]};
  // The keys are equal but their addresses differ, so the returned pointer shows which entry won:
  // the search stops at the first match.
  EXPECT_EQ(Menu_fn_p_vFindById(a_p_v, a_lKeys, 2, 3), &a_lKeys[0]);
  // With a count of 0 the arrays are not searched, although the key is present in them.
  EXPECT_EQ(Menu_fn_p_vFindById(a_p_v, a_lKeys, 0, 3), nullptr);
}

TEST_F(MenuScriptTest, PagesAndPlacementsAreLoaded) {
  ASSERT_TRUE(fn_bLoadSample());
  const stMenuPageDesc *p_stPage = g_a_p_stMenuPages[0];
  EXPECT_EQ(p_stPage->lId, 1);
  EXPECT_STREQ(p_stPage->szName, "Page1.bsp");
  EXPECT_EQ(p_stPage->lBackgroundId, 10);
  ASSERT_EQ(p_stPage->lNbPlacements, 2);
  EXPECT_EQ(g_a_p_lMenuPlacedAreaIds[0][1], 2);
  // Positions are stored flat, two floats for each placement, so placement 1 owns indices 2 and 3.
  EXPECT_EQ(g_a_p_fMenuPlacedPositions[0][2], -5.0f);
  EXPECT_EQ(g_a_p_fMenuPlacedPositions[0][3], 12.0f);
  // Neighbours are area ids, not placement indices: with two placements on the page, 2 would be
  // out of range as an index.
  EXPECT_EQ(g_a_p_p_stMenuNeighbours[0][0]->lRight, 2);
  EXPECT_EQ(g_a_p_p_stMenuNeighbours[0][1]->lLeft, 1);
  EXPECT_EQ(g_a_p_p_stMenuNeighbours[0][1]->lUp, 1);
  EXPECT_EQ(g_a_p_lMenuAreaLayers[0][0], 1);
  EXPECT_EQ(g_a_p_lMenuAreaLayers[0][1], 2);
  EXPECT_EQ(g_a_p_stMenuPages[1]->lNbPlacements, 1);
}

TEST_F(MenuScriptTest, AreasKeepTheirGeometryAsWritten) {
  ASSERT_TRUE(fn_bLoad(fn_aOneArea("AREA\nRECT 10 3 4 9\nID 1\nACTIVE 2\nAREAIMAGE 99\n")));
  const stMenuAreaDesc *p_stArea = g_a_p_stMenuAreas[0];
  // RECT gives two opposite corners, and the size is their plain difference: 4 - 10 = -6 wide and
  // 9 - 3 = 6 high. A reversed rectangle keeps its negative width; it is neither swapped nor
  // clamped.
  EXPECT_EQ(p_stArea->lWidth, -6);
  EXPECT_EQ(p_stArea->lHeight, 6);
  // ACTIVE 2 reads as 0, so not every nonzero value switches an area on.
  EXPECT_EQ(p_stArea->lActive, 0);
  EXPECT_EQ(p_stArea->lBackgroundId, 99);
  // An area may name an image that the index does not list: the id is kept and the name stays
  // empty. A page background with an unlisted id is refused instead.
  EXPECT_STREQ(p_stArea->szBackground, "");
  // -1 means that no object count was read, which differs from a declared count of 0.
  EXPECT_EQ(p_stArea->lNbObjects, -1);
}

TEST_F(MenuScriptTest, TheSharedPartOfADescription) {
  ASSERT_TRUE(fn_bLoadSample());
  const stMenuObjectDesc *p_stGo = fn_p_stObject(1, 100);
  ASSERT_NE(p_stGo, nullptr);
  // The corners are x, y pairs in row order: (10,10), (110,10), (10,40), (110,40). They do not run
  // round the outline, so code that draws them must not assume that they do.
  const float a8_fQuad[8] = {10, 10, 110, 10, 10, 40, 110, 40};
  EXPECT_EQ(std::memcmp(p_stGo->a8_fQuad, a8_fQuad, sizeof a8_fQuad), 0);
  EXPECT_EQ(p_stGo->a4_lTextExtent[2], 108);
  EXPECT_EQ(p_stGo->a4_lTextBox[3], 40);
  EXPECT_EQ(p_stGo->lTextFlags, 5);
  EXPECT_EQ(p_stGo->lFlag198, 1);
  EXPECT_EQ(p_stGo->lLayer, 5);
  EXPECT_EQ(p_stGo->lHoverSound, 3);
  EXPECT_EQ(p_stGo->lSelectSound, 4);
  EXPECT_EQ(p_stGo->a4_lNeighbours[1], 101);
  EXPECT_EQ(p_stGo->a4_lNeighbours[3], 105);
  EXPECT_EQ(p_stGo->p_fnGet, nullptr); // a name the dictionary lacks
  // The script holds a function name, and the load has already turned it into a pointer through
  // the dictionary.
  EXPECT_EQ(p_stGo->p_fnSet, &fn_vFunctionA);
  EXPECT_EQ(p_stGo->lTransparentPick, 1);
  // Defaults of a description no record touched; the sixth image slot stays clear.
  const stMenuObjectDesc *p_stBack = fn_p_stObject(1, 101);
  EXPECT_STREQ(p_stBack->szName, "Back");
  EXPECT_EQ(p_stBack->lHoverSound, -1);
  EXPECT_EQ(p_stBack->a4_lNeighbours[0], -1);
  EXPECT_EQ(p_stBack->a6_lImageIds[4], -1);
  EXPECT_EQ(p_stBack->a6_lImageIds[5], 0);
  EXPECT_EQ(p_stBack->lTextFromFile, 1);
  EXPECT_EQ(p_stBack->lTextFileId, 40);
  // The file name is looked up from text file id 40 during the load, so the description carries
  // both.
  EXPECT_STREQ(p_stBack->szTextFile, "credits.txt");
  EXPECT_STREQ(fn_p_stObject(1, 106)->szName, "");
  // A sound record without its argument leaves the default; records 196 and 197 do nothing.
  MEM_fn_vResetBlock(&g_stMenuScriptBlock);
  Menu_fn_vResetState();
  ASSERT_TRUE(fn_bLoad(fn_aOneArea("AREA\nID 1\nOBJECTS 1\n{\nOBJECT 1\nKIND \"GO\"\nHOVERSOUND\nSELECTSOUND 9\n"
                                   "196 1\n197 \"x\"\n}\n")));
  // HOVERSOUND is one of the records that tolerate a missing argument; others, such as ID, refuse
  // the file.
  EXPECT_EQ(g_a_p_stMenuAreas[0]->a_p_stObjects[0]->lHoverSound, -1);
  EXPECT_EQ(g_a_p_stMenuAreas[0]->a_p_stObjects[0]->lSelectSound, 9);
}

TEST_F(MenuScriptTest, TheSixteenKeywordsMakeTheirKinds) {
  // The order is part of the test: a keyword's index here is the ucKind value expected for it, so
  // GO is 0 and CHECK is 13.
  const char *const a_szKeywords[16] = {"GO",        "GOBACK",         "RADIO",         "TAB",
                                        "EDITBOX",   "ST.OBJECT",      "ST.VALUE",      "SLIDER",
                                        "SCROLLTXT", "INST.ST.OBJECT", "INST.ST.VALUE", "INST.SCROLLTXT",
                                        "LISTBOX",   "CHECK",          "ACTION",        "GRAPH"};
  std::string szArea = "AREA\nID 1\nOBJECTS 16\n";
  for (int32_t i = 0; i < 16; ++i)
    szArea += "{\nOBJECT " + std::to_string(i) + "\nKIND \"" + a_szKeywords[i] + "\"\n}\n";
  ASSERT_TRUE(fn_bLoad(fn_aOneArea(szArea)));
  for (int32_t i = 0; i < 16; ++i) {
    SCOPED_TRACE(a_szKeywords[i]);
    const stMenuObjectDesc *p_st = g_a_p_stMenuAreas[0]->a_p_stObjects[i];
    ASSERT_NE(p_st, nullptr);
    EXPECT_EQ(p_st->ucKind, i);
    EXPECT_EQ(p_st->lId, i);
    EXPECT_EQ(p_st->lSelectSound, -1);
  }
  stMenuObjectDesc **a_p = g_a_p_stMenuAreas[0]->a_p_stObjects;
  // The two flags of a GO have opposite defaults, 1 and 0, so a record that is left out does not
  // always mean 0.
  EXPECT_EQ(Menu_fn_p_stKindDesc<stMenuGoDesc>(a_p[0])->lFlag225, 1);
  EXPECT_EQ(Menu_fn_p_stKindDesc<stMenuGoDesc>(a_p[0])->lFlag226, 0);
  EXPECT_EQ(Menu_fn_p_stKindDesc<stMenuGoBackDesc>(a_p[1])->lFlag225, 1);
  EXPECT_EQ(Menu_fn_p_stKindDesc<stMenuRadioDesc>(a_p[2])->stOnValidate.lNbActions, 0);
  // No event is selected until an EVENT section names one, and the marker for that is distinct
  // from any list.
  EXPECT_EQ(Menu_fn_p_stKindDesc<stMenuRadioDesc>(a_p[2])->ucEvent, C_ucMenuNoEvent);
  EXPECT_EQ(Menu_fn_p_stKindDesc<stMenuEditDesc>(a_p[4])->stOnTextChange.lNbActions, 0);
  EXPECT_EQ(Menu_fn_p_stKindDesc<stMenuSliderDesc>(a_p[7])->stOnDrag.p_stActions, nullptr);
  EXPECT_EQ(Menu_fn_p_stKindDesc<stMenuScrollTextDesc>(a_p[8])->lValue320, 0);
  EXPECT_EQ(Menu_fn_p_stKindDesc<stMenuInstObjectDesc>(a_p[9])->lCurrent, -1);
  EXPECT_EQ(Menu_fn_p_stKindDesc<stMenuListDesc>(a_p[12])->stOnChangeInstance.lNbActions, 0);
  EXPECT_EQ(Menu_fn_p_stKindDesc<stMenuCheckDesc>(a_p[13])->lFlag226, 0);
  // A bare ACTION: nothing but the defaults.
  const stMenuActionDesc *p_stAction = Menu_fn_p_stKindDesc<stMenuActionDesc>(a_p[14]);
  EXPECT_EQ(p_stAction->lFlag226, 0);
  EXPECT_EQ(p_stAction->ucState, 0);
  EXPECT_EQ(p_stAction->stOnRepeatValidation.lNbActions, 0);
  EXPECT_EQ(p_stAction->stCommon.lNbImages, 0);
  EXPECT_EQ(p_stAction->stCommon.a6_lImageIds[0], -1);
  // Text is taken as coming from a file until a TEXT record says otherwise.
  EXPECT_EQ(p_stAction->stCommon.lTextFromFile, 1);
  EXPECT_EQ(p_stAction->stCommon.p_fnGet, nullptr);
}

TEST_F(MenuScriptTest, AKeywordOfNoKindCreatesNothing) {
  // Keywords match case and all: "go" and "BUTTON" make no object, and what follows them
  // (shared fields, properties, an event) fills nothing; the next object is made as usual.
  std::string szArea = "AREA\nID 1\nOBJECTS 3\n";
  for (const char *sz : {"go", "BUTTON"})
    szArea += std::string("{\nOBJECT 7\nKIND \"") + sz +
              "\" \"named\"\nSELECTSOUND 9\nLAYER 5\n}\n"
              "{\nPROPERTIES\nITEMS 1\n}\n{\nEVENT \"OnValidate\"\nNBACTIONS 1\nACTION 0 \"GoTo\" \"3\"\n}\n";
  szArea += "{\nOBJECT 8\nKIND \"GO\"\n}\n";
  ASSERT_TRUE(fn_bLoad(fn_aOneArea(szArea)));
  stMenuObjectDesc **a_p = g_a_p_stMenuAreas[0]->a_p_stObjects;
  // An unknown keyword still uses up a slot, so OBJECTS has to count such objects too: two nulls
  // come first and the GO lands in slot 2.
  EXPECT_EQ(a_p[0], nullptr);
  EXPECT_EQ(a_p[1], nullptr);
  ASSERT_NE(a_p[2], nullptr);
  EXPECT_EQ(a_p[2]->lId, 8);
  EXPECT_EQ(a_p[2]->ucKind, eMenuKindGo);
  // The earlier SELECTSOUND 9 had no object to go to and was dropped; it must not leak into the
  // next object made.
  EXPECT_EQ(a_p[2]->lSelectSound, -1);
}

TEST_F(MenuScriptTest, StateKeywordsFollowTheKindsMapping) {
  struct stCase {
    const char *szKind, *szState;
    int32_t lExpected; // -1: unchanged (stays 0)
  };
  // Two mappings are in play. GO, ACTION and SLIDER use 0 for NOTSELECTED, 1 for SELECTED, 2 for
  // NOTSELECTABLE and 3 for VALIDATED. RADIO and CHECK (mapping B) use 1, 2 and 0, and a RADIO
  // ignores VALIDATED. The lower-case "selected" matches nothing, as keywords are compared with
  // their case.
  const stCase a_stCases[] = {
      {"RADIO", "NOTSELECTED", 1}, {"RADIO", "SELECTED", 2}, {"RADIO", "NOTSELECTABLE", 0}, {"RADIO", "VALIDATED", -1},
      {"GO", "NOTSELECTED", 0},    {"GO", "SELECTED", 1},    {"GO", "NOTSELECTABLE", 2},    {"GO", "VALIDATED", 3},
      {"ACTION", "VALIDATED", 3},  {"CHECK", "SELECTED", 2}, {"SLIDER", "SELECTED", 1},     {"GO", "selected", -1},
  };
  for (const stCase &st : a_stCases) {
    SCOPED_TRACE(std::string(st.szKind) + " " + st.szState);
    MEM_fn_vResetBlock(&g_stMenuScriptBlock);
    Menu_fn_vResetState();
    ASSERT_TRUE(fn_bLoad(fn_aOneArea(fn_szObject(st.szKind, "STATE \"" + std::string(st.szState) + "\"\n"))));
    // The getters below address objects by position on the current page, so a page must be
    // selected before a state is read.
    ASSERT_TRUE(Menu_fn_bSelectPage(1));
    uint8_t ucState = 0;
    // Each kind has its own getter, and the case's keyword decides which one is called.
    if (std::strcmp(st.szKind, "RADIO") == 0) ucState = Menu_fn_ucGetRadioState(0, 0);
    if (std::strcmp(st.szKind, "GO") == 0) ucState = Menu_fn_ucGetGoState(0, 0);
    if (std::strcmp(st.szKind, "ACTION") == 0) ucState = Menu_fn_ucGetActionState(0, 0);
    if (std::strcmp(st.szKind, "CHECK") == 0) ucState = Menu_fn_ucGetCheckState(0, 0);
    if (std::strcmp(st.szKind, "SLIDER") == 0) ucState = Menu_fn_ucGetSliderState(0, 0);
    EXPECT_EQ(ucState, st.lExpected < 0 ? 0 : st.lExpected);
  }
  // LISTBOX record 432 uses mapping B.
  MEM_fn_vResetBlock(&g_stMenuScriptBlock);
  Menu_fn_vResetState();
  ASSERT_TRUE(fn_bLoad(fn_aOneArea(fn_szObject("LISTBOX", "LINESTATE \"NOTSELECTED\"\n"))));
  // NOTSELECTED gives 1 in mapping B and 0 in the other, so this value tells the two apart. It is
  // read straight from the description, without selecting a page.
  EXPECT_EQ(Menu_fn_p_stKindDesc<stMenuListDesc>(g_a_p_stMenuAreas[0]->a_p_stObjects[0])->ucLineState, 1);
}

TEST_F(MenuScriptTest, TheTextRecordInAllItsForms) {
  struct stCase {
    const char *szKind;
    std::string szArg;
    // A text comes either from a numbered entry (lIndex) or from a file (lFileId and szFile);
    // lFromFile says which.
    int32_t lFromFile, lIndex, lFileId;
    const char *szFile;
  };
  // The text is 1 + 40 + 2 + 156 = 199 characters long. It shows that long strings are accepted
  // here, unlike names of 100, and that spaces before the number are skipped.
  const std::string szLong = "<" + std::string(40, ' ') + "42" + std::string(156, '>');
  // A string argument selects a text number, with or without angle brackets, and gives 0 when no
  // digits follow. An integer selects a text file by id: 8 is "t.txt" from C_szMain. The integer
  // -1 depends on the kind: a GO ends with no file and id 0, while an ACTION stays on file text
  // with id -1 and an empty name.
  const stCase a_stCases[] = {
      {"ACTION", "\"<7>\"", 0, 7, 0, ""}, {"ACTION", "\"7\"", 0, 7, 0, ""},
      {"ACTION", "\"<x>\"", 0, 0, 0, ""}, {"ACTION", "\"" + szLong + "\"", 0, 42, 0, ""},
      {"GO", "-1", 0, 0, 0, ""},          {"ACTION", "-1", 1, 0, -1, ""},
      {"CHECK", "8", 1, 0, 8, "t.txt"},   {"GO", "8", 1, 0, 8, "t.txt"},
  };
  for (const stCase &st : a_stCases) {
    SCOPED_TRACE(std::string(st.szKind) + " " + st.szArg);
    MEM_fn_vResetBlock(&g_stMenuScriptBlock);
    Menu_fn_vResetState();
    ASSERT_TRUE(fn_bLoad(fn_aOneArea(fn_szObject(st.szKind, "TEXT " + st.szArg + "\n"))));
    const stMenuObjectDesc *p_st = g_a_p_stMenuAreas[0]->a_p_stObjects[0];
    EXPECT_EQ(p_st->lTextFromFile, st.lFromFile);
    EXPECT_EQ(p_st->lTextIndex, st.lIndex);
    EXPECT_EQ(p_st->lTextFileId, st.lFileId);
    EXPECT_STREQ(p_st->szTextFile, st.szFile);
  }
}

TEST_F(MenuScriptTest, KindPropertiesAndGroups) {
  ASSERT_TRUE(fn_bLoadSample());
  const stMenuRadioDesc *p_stRadio = Menu_fn_p_stKindDesc<stMenuRadioDesc>(fn_p_stObject(1, 102));
  // The size is stored apart from the ids, and the ids are those of other objects, here 103 and
  // 100.
  EXPECT_EQ(p_stRadio->lGroupSize, 3);
  EXPECT_EQ(p_stRadio->a_lGroupIds[0], 103);
  EXPECT_EQ(p_stRadio->a_lGroupIds[1], 100);
  EXPECT_EQ(p_stRadio->stCommon.a6_lImageIds[5], 12);
  EXPECT_STREQ(p_stRadio->stCommon.a6_szImages[3], "track.img");
  const stMenuEditDesc *p_stEdit = Menu_fn_p_stKindDesc<stMenuEditDesc>(fn_p_stObject(1, 105));
  EXPECT_EQ(p_stEdit->ucState, 2);
  EXPECT_EQ(p_stEdit->lSecondTextIndex, 21);
  // The second font belongs to the edit kind alone; the font in the shared part is a separate
  // field and keeps its own file.
  EXPECT_STREQ(p_stEdit->szSecondFont, "Small.gft");
  EXPECT_STREQ(p_stEdit->stCommon.szFontFile, "Fnt_Menu.bft");
  const stMenuGoDesc *p_stGo = Menu_fn_p_stKindDesc<stMenuGoDesc>(fn_p_stObject(1, 100));
  EXPECT_EQ(p_stGo->lFlag226, 1); // 5 is not 0
  EXPECT_EQ(p_stGo->stCommon.lTextFromFile, 0);
  EXPECT_EQ(p_stGo->stCommon.lTextIndex, 7);
  EXPECT_EQ(p_stGo->lTargetPage, 2);
  const stMenuStValueDesc *p_stValue = Menu_fn_p_stKindDesc<stMenuStValueDesc>(fn_p_stObject(1, 107));
  EXPECT_EQ(p_stValue->fInitial, 3.0f);
  EXPECT_EQ(p_stValue->fMinimum, 1.0f);
  EXPECT_EQ(p_stValue->fMaximum, 99.0f);
  const stMenuSliderDesc *p_stSlider = Menu_fn_p_stKindDesc<stMenuSliderDesc>(fn_p_stObject(1, 108));
  EXPECT_EQ(p_stSlider->a2_fPair289[0], 300.0f);
  EXPECT_EQ(p_stSlider->a4_lImageIds[3], 13);
  // A slider has four image ids and names of its own, besides the six in the shared part.
  EXPECT_STREQ(p_stSlider->a4_szImages[0], "knob.img");
  const stMenuScrollTextDesc *p_stScroll = Menu_fn_p_stKindDesc<stMenuScrollTextDesc>(fn_p_stObject(2, 200));
  EXPECT_EQ(p_stScroll->fPosition, 0.25f);
  EXPECT_EQ(p_stScroll->lLineStep, 12);
  const stMenuGraphDesc *p_stGraph = Menu_fn_p_stKindDesc<stMenuGraphDesc>(fn_p_stObject(2, 207));
  EXPECT_EQ(p_stGraph->uwValue470, 1); // 65537 keeps its low 16 bits
}

TEST_F(MenuScriptTest, ItemSectionsFillTheItemsInOrder) {
  ASSERT_TRUE(fn_bLoadSample());
  const stMenuInstObjectDesc *p_stInst = Menu_fn_p_stKindDesc<stMenuInstObjectDesc>(fn_p_stObject(2, 201));
  // This stops the test on a short list, since the lines below index the items directly.
  ASSERT_EQ(p_stInst->lNbAllocated, 3);
  EXPECT_EQ(p_stInst->lNbItems, 3);
  EXPECT_EQ(p_stInst->lCurrent, 2);
  EXPECT_EQ(p_stInst->a_stItems[0].lImageId, 11);
  // As with object images, the name is resolved from the item's id while loading: 11 is
  // "button_up.img".
  EXPECT_STREQ(p_stInst->a_stItems[0].szImage, "button_up.img");
  EXPECT_EQ(p_stInst->a_stItems[0].lTextIndex, 3);
  EXPECT_EQ(p_stInst->a_stItems[1].lTextFileId, 40);
  EXPECT_STREQ(p_stInst->a_stItems[1].szTextFile, "credits.txt");
  EXPECT_STREQ(p_stInst->a_stItems[2].szString, "green");
  // An item given as a plain string has neither a text file nor a text number, and both are -1.
  EXPECT_EQ(p_stInst->a_stItems[2].lTextFileId, -1);
  EXPECT_EQ(p_stInst->a_stItems[2].lTextIndex, -1);
  const stMenuInstValueDesc *p_stValues = Menu_fn_p_stKindDesc<stMenuInstValueDesc>(fn_p_stObject(2, 202));
  EXPECT_EQ(p_stValues->fMaximum, 2.5f);
  EXPECT_EQ(p_stValues->a_stItems[1].lInitial, 2);
  const stMenuInstTextDesc *p_stTexts = Menu_fn_p_stKindDesc<stMenuInstTextDesc>(fn_p_stObject(2, 203));
  EXPECT_EQ(p_stTexts->a_stItems[0].lTextFromFile, 1);
  EXPECT_STREQ(p_stTexts->a_stItems[0].szTextFile, "credits.txt");
  EXPECT_EQ(p_stTexts->a_stItems[1].lTextFromFile, 0);
  EXPECT_EQ(p_stTexts->a_stItems[1].lTextIndex, 12);
  const stMenuListDesc *p_stList = Menu_fn_p_stKindDesc<stMenuListDesc>(fn_p_stObject(2, 204));
  ASSERT_EQ(p_stList->lNbLines, 2);
  EXPECT_EQ(p_stList->a_stLines[0].a6_lImageIds[5], 11);
  EXPECT_EQ(p_stList->a_stLines[0].lFlag240, 1);
  EXPECT_EQ(p_stList->a_stLines[0].ucState, 1);
  // The second line had no image record, so its six ids keep the default.
  for (int32_t l : p_stList->a_stLines[1].a6_lImageIds) EXPECT_EQ(l, -1);
  // The list's shared images are separate from those of its lines; filling a line leaves these
  // alone.
  EXPECT_EQ(p_stList->stCommon.a6_lImageIds[0], 14);
  // INST.ST.OBJECT: record 227 with 0 clears the item's image and turns off the later ones.
  MEM_fn_vResetBlock(&g_stMenuScriptBlock);
  Menu_fn_vResetState();
  ASSERT_TRUE(fn_bLoad(fn_aOneArea(fn_szObject("INST.ST.OBJECT", "ITEMS 2\n") +
                                   "{\nITEM\nIMAGECOUNT 0\n}\n{\nITEM\nSTATEIMAGES 7\n}\n")));
  const stMenuInstObjectDesc *p_stOff =
      Menu_fn_p_stKindDesc<stMenuInstObjectDesc>(g_a_p_stMenuAreas[0]->a_p_stObjects[0]);
  EXPECT_EQ(p_stOff->a_stItems[0].lImageId, -1);
  // Item 1 holds neither the 7 it asked for nor the -1 written to item 0. The count of 0 read in
  // the first item still applies in the second, so STATEIMAGES is ignored there.
  EXPECT_EQ(p_stOff->a_stItems[1].lImageId, 0);
  EXPECT_EQ(p_stOff->stCommon.lNbImages, 0);
  // LISTBOX record 294 with 1 leaves the six ids.
  MEM_fn_vResetBlock(&g_stMenuScriptBlock);
  Menu_fn_vResetState();
  ASSERT_TRUE(fn_bLoad(
      fn_aOneArea(fn_szObject("LISTBOX", "ITEMS 1\n") + "{\nITEM\nLINEIMAGES 1 2 3 4 5 6\nLINEIMAGECOUNT 1\n}\n")));
  // The count comes after the ids on purpose: if 1 cut the list short, the third id would no
  // longer be 3.
  EXPECT_EQ(Menu_fn_p_stKindDesc<stMenuListDesc>(g_a_p_stMenuAreas[0]->a_p_stObjects[0])->a_stLines[0].a6_lImageIds[2],
            3);
}

TEST_F(MenuScriptTest, CurvesOfAGraph) {
  ASSERT_TRUE(fn_bLoadSample());
  const stMenuGraphDesc *p_stGraph = Menu_fn_p_stKindDesc<stMenuGraphDesc>(fn_p_stObject(2, 207));
  ASSERT_EQ(p_stGraph->lNbAllocated, 1);
  const stMenuCurve &stCurve = p_stGraph->a_stCurves[0];
  ASSERT_EQ(stCurve.lNbPoints, 3);
  // The points are flat pairs, (0, 0), (1, 2.5) and (2, -1), so three points take six floats.
  const float a_fExpected[6] = {0, 0, 1, 2.5f, 2, -1};
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(stCurve.a_fPoints[i], a_fExpected[i]) << i;
  // The value is signed; read as unsigned 16 bits, -2 would be 65534.
  EXPECT_EQ(stCurve.wValue480, -2);
  EXPECT_EQ(stCurve.a8_fValues[0], 1.0f);
  EXPECT_EQ(stCurve.a8_fValues[3], -1.0f);
  EXPECT_EQ(stCurve.a8_fValues[7], 8.0f);
  EXPECT_STREQ(stCurve.szName, "laps");
}

TEST_F(MenuScriptTest, EventSectionsFillTheKindsLists) {
  ASSERT_TRUE(fn_bLoadSample());
  const stMenuRadioDesc *p_stRadio = Menu_fn_p_stKindDesc<stMenuRadioDesc>(fn_p_stObject(1, 102));
  ASSERT_EQ(p_stRadio->stOnValidate.lNbActions, 2);
  const stMenuAction &stIncrement = p_stRadio->stOnValidate.p_stActions[0];
  EXPECT_EQ(stIncrement.ucVerb, eMenuVerbIncrementValue);
  // The first operand is the id of the object to change; 107 is the ST.VALUE object of the same
  // area.
  EXPECT_EQ(stIncrement.a_lOperand[0], 107);
  EXPECT_EQ(stIncrement.a_lOperand[1], 1);
  EXPECT_EQ(stIncrement.a_lOperand[2], 5);
  // Verbs are matched without regard to case, unlike the kind and state keywords.
  EXPECT_EQ(p_stRadio->stOnValidate.p_stActions[1].ucVerb, eMenuVerbCall); // "call" in small letters
  EXPECT_EQ(p_stRadio->stOnValidate.p_stActions[1].p_fnCall, &fn_vFunctionA);
  EXPECT_EQ(p_stRadio->stOnInvalidate.p_stActions[0].ucVerb, eMenuVerbValidateObject);
  const stMenuEditDesc *p_stEdit = Menu_fn_p_stKindDesc<stMenuEditDesc>(fn_p_stObject(1, 105));
  EXPECT_EQ(p_stEdit->stOnEndEdit.p_stActions[0].ucVerb, eMenuVerbCall);
  // An unknown function name does not refuse the file: the action keeps its verb and carries a
  // null pointer, which code running the list has to expect.
  EXPECT_EQ(p_stEdit->stOnEndEdit.p_stActions[0].p_fnCall, nullptr); // not in the dictionary
  // A list whose event has no section is left empty.
  EXPECT_EQ(p_stEdit->stOnBeginEdit.lNbActions, 0);
  const stMenuActionDesc *p_stAction = Menu_fn_p_stKindDesc<stMenuActionDesc>(fn_p_stObject(2, 206));
  EXPECT_EQ(p_stAction->stOnValidate.p_stActions[1].ucVerb, eMenuVerbGoTo);
  EXPECT_EQ(p_stAction->stOnValidate.p_stActions[1].a_lOperand[0], 1);
  EXPECT_EQ(p_stAction->stOnValidate.p_stActions[1].a_lOperand[1], 0); // commit only when asked
  EXPECT_EQ(p_stAction->stOnRepeatValidation.p_stActions[0].a_lOperand[0], 2);
  // An event name the kind lacks leaves the selector: OnDrag of a CHECK fills OnValidate on.
  MEM_fn_vResetBlock(&g_stMenuScriptBlock);
  Menu_fn_vResetState();
  // The first section selects OnValidate with no actions. OnDrag is not an event of a CHECK, so
  // the selection stays and its two actions go to OnValidate. Action indices start at 0, so ACTION
  // 1 is the last one allowed. The GO's section declares four actions and gives none, which must
  // not refuse the load.
  ASSERT_TRUE(fn_bLoad(fn_aOneArea("AREA\nID 1\nOBJECTS 2\n{\nOBJECT 1\nKIND \"CHECK\"\n}\n"
                                   "{\nEVENT \"OnValidate\"\nNBACTIONS 0\n}\n"
                                   "{\nEVENT \"OnDrag\"\nNBACTIONS 2\nACTION 1 \"exit\" \"3\"\n}\n"
                                   "{\nOBJECT 2\nKIND \"GO\"\n}\n{\nEVENT \"OnValidate\"\nNBACTIONS 4\n}\n")));
  const stMenuCheckDesc *p_stCheck = Menu_fn_p_stKindDesc<stMenuCheckDesc>(g_a_p_stMenuAreas[0]->a_p_stObjects[0]);
  ASSERT_EQ(p_stCheck->stOnValidate.lNbActions, 2);
  EXPECT_EQ(p_stCheck->stOnValidate.p_stActions[1].ucVerb, eMenuVerbExit);
  EXPECT_EQ(p_stCheck->stOnInvalidate.lNbActions, 0);
}

TEST_F(MenuScriptTest, DecimalTextsIgnoreTheLocale) {
  const char *const a_szLocales[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"};
  // Stays null when none of the four locales is installed, since setlocale returns null for a name
  // it does not know.
  const char *szSet = nullptr;
  for (const char *sz : a_szLocales)
    if ((szSet = std::setlocale(LC_NUMERIC, sz)) != nullptr) break;
  // The C library's number functions follow LC_NUMERIC. Where the comma is the decimal sign they
  // would stop at the point and give 2, so this check fails if the reader relies on them.
  EXPECT_EQ(Menu_fn_fDecimalText("2.5"), 2.5f);
  // Leading spaces are skipped and reading stops at the first character that does not fit. The
  // value is exact in binary, so comparing for equality is sound.
  EXPECT_EQ(Menu_fn_fDecimalText(" -0.125x"), -0.125f);
  EXPECT_EQ(Menu_fn_fDecimalText("abc"), 0.0f);
  EXPECT_EQ(Menu_fn_lDecimalText("  -12abc"), -12);
  // A number too large for 32 bits is held at the maximum and does not wrap round.
  EXPECT_EQ(Menu_fn_lDecimalText("99999999999"), 2147483647);
  // The locale belongs to the whole process, so it is put back before the skip below, which leaves
  // the function at once.
  std::setlocale(LC_NUMERIC, "C");
  // The skip comes last so that the checks above run even under "C"; it marks only that the comma
  // case was not exercised.
  if (szSet == nullptr) GTEST_SKIP() << "no comma-decimal locale on this machine; read under \"C\" only";
}

} // namespace
