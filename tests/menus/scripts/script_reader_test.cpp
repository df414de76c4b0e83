// The script file container: descrambling, the block walk, typed arguments, and every
// damaged file refused with the fatal file error naming the file.
#include <cstdio>
#include <string>

#include "menus/menu_scramble.h"
#include "menus/menu_script_reader.h"
#include "tests/menus/scripts/menu_fixture.h"

namespace {

// The tests assemble small menu script texts, load them through the reader and then look at the
// global area, page and name tables it fills. Cases mostly start from a sample set and swap in a
// few files, so each one states just the text that matters. Well-formed input is judged by the
// loaded descriptions. Damaged input ends the process, so those loads run as death tests that
// match the exit code and the message. An absent file is a third outcome, where the load returns
// false and the process goes on. A second load within one test follows a reset of both the state
// and the script block.
const std::string C_szMainHead = "INDEX\nAREAFILES 2\nAREAFILE \"Area1.scp\" 1\nAREAFILE \"Area2.scp\" 2\n"
                                 "PAGEFILES 2\nPAGEFILE \"Page1.bsp\" 1\nPAGEFILE \"Page2.scp\" 2\n";

// Returns the plain bytes: assembling gives the scrambled form, and applying the same exclusive-or
// key again undoes it. A failure is reported with EXPECT_TRUE because the ASSERT forms return
// without a value, which a function returning bytes cannot do.
tdaWrtBytes fn_aAssemble(const std::string &szText) {
  tdaWrtBytes a_uc;
  std::string szError;
  EXPECT_TRUE(WRT_fn_bAssembleMenuText(szText, &a_uc, &szError)) << szError;
  return WRT_fn_aMenuScramble(a_uc);
}

TEST_F(MenuScriptTest, TheFormatsExamplesAssembleByteForByteAndReadBack) {
  const tdaWrtBytes a_ucArea = fn_aAssemble("AREA\n176 5\n");
  // Leading word 00 00, then 03 0F 00 for AREA. Record 176 follows as B0 00 (low byte first),
  // argument count 01, type 00 for an integer and its four bytes 05 00 00 00. FF FF ends the
  // block.
  const tdaWrtBytes a_ucExpected = {0x00, 0x00, 0x03, 0x0F, 0x00, 0xB0, 0x00, 0x01,
                                    0x00, 0x05, 0x00, 0x00, 0x00, 0xFF, 0xFF};
  EXPECT_EQ(a_ucArea, a_ucExpected);
  const tdaWrtBytes a_ucKind = fn_aAssemble("192 \"GO\" \"Play\"\n");
  // A string argument is type 01, a length byte and the characters with no terminator: 01 02 47 4F
  // is "GO" and 01 04 50 6C 61 79 is "Play".
  const tdaWrtBytes a_ucKindExpected = {0x00, 0x00, 0xC0, 0x00, 0x02, 0x01, 0x02, 0x47, 0x4F,
                                        0x01, 0x04, 0x50, 0x6C, 0x61, 0x79, 0xFF, 0xFF};
  EXPECT_EQ(a_ucKind, a_ucKindExpected);
  // The file on disk is scrambled with the shared key.
  tdaWrtBytes a_ucFile;
  std::string szError;
  ASSERT_TRUE(WRT_fn_bAssembleMenuText("AREA\n176 5\n", &a_ucFile, &szError));
  // Index 5 is the low byte of record number 176, after two bytes of leading word and three of
  // AREA.
  EXPECT_EQ(a_ucFile[5], 0xB0 ^ C_ucMenuScriptKey);

  ASSERT_TRUE(
      fn_bLoad(fn_aSampleWith({{"Area1.scp", "AREA\n176 5\nOBJECTS 1\n{\nOBJECT 9\n192 \"GO\" \"Play\"\n}\n"}})));
  ASSERT_NE(g_a_p_stMenuAreas[0], nullptr);
  EXPECT_EQ(g_a_p_stMenuAreas[0]->lId, 5);
  const stMenuObjectDesc *p_stGo = g_a_p_stMenuAreas[0]->a_p_stObjects[0];
  ASSERT_NE(p_stGo, nullptr);
  EXPECT_EQ(p_stGo->ucKind, eMenuKindGo);
  EXPECT_EQ(p_stGo->lId, 9);
  EXPECT_STREQ(p_stGo->szName, "Play");
}

TEST_F(MenuScriptTest, TheWalkFollowsTheContainerRules) {
  // The leading word may be anything; bytes after the top block are never read; an empty
  // string is followed at once by the next argument's type byte.
  ASSERT_TRUE(fn_bLoad(fn_aSampleWith({{"Area1.scp", "lead 0x1234\nAREA\nID 3\nend\nraw FF 01 02 03 C0 00"},
                                       {"Z9menu.bme", C_szMainHead + "IMAGES 2\nIMAGE \"\" 77\nIMAGE \"x\" 78\n"},
                                       {"Page1.bsp", "PAGE\nPAGEID 1\n"},
                                       {"Page2.scp", "PAGE\nPAGEID 2\n"}})));
  EXPECT_EQ(g_a_p_stMenuAreas[0]->lId, 3);
  // An empty name is still a found entry: the result is "" and not the null pointer that an
  // unlisted id gives.
  EXPECT_STREQ(Menu_fn_szFindName(eMenuTableImages, 77), "");
  EXPECT_EQ(g_a_stMenuNameTables[eMenuTableImages].a_lIds[0], 77);
}

TEST_F(MenuScriptTest, ABlockThatOpensWithANestedBlockHasNoHandler) {
  // The top block's first entry is nested: its own records are ignored, the nested block
  // chooses its handler.
  ASSERT_TRUE(fn_bLoad(fn_aSampleWith({{"Area1.scp", "{\n  AREA\n  ID 7\n}\nID 99\n"}})));
  // 7 shows that the nested block was handled as an area, and that the ID 99 after it did not
  // overwrite the result.
  EXPECT_EQ(g_a_p_stMenuAreas[0]->lId, 7);
  // A block of only its word and end mark calls nothing.
  Menu_fn_vResetState();
  MEM_fn_vResetBlock(&g_stMenuScriptBlock);
  ASSERT_TRUE(fn_bLoad(fn_aSampleWith({{"Area1.scp", ""}})));
  // Areas take slots in the order they are read, not by their file's number, so a file that yields
  // no area leaves no gap.
  EXPECT_EQ(g_a_p_stMenuAreas[0]->lId, 2); // the first area read is then the second file's
}

TEST_F(MenuScriptTest, TheReadingPositionCarriesOverFromFileToFile) {
  // The second area file starts with an object: it goes to the area the first file opened.
  ASSERT_TRUE(fn_bLoad(fn_aSampleWith({{"Area1.scp", "AREA\nID 1\nOBJECTS 2\n{\nOBJECT 10\nKIND \"GO\"\n}\n"},
                                       {"Area2.scp", "{\nOBJECT 11\nKIND \"CHECK\" \"late\"\n}\n"}})));
  // The first file declares two objects but describes one, which leaves slot 1 free for the object
  // that opens the second file.
  const stMenuAreaDesc *p_stArea = g_a_p_stMenuAreas[0];
  ASSERT_NE(p_stArea->a_p_stObjects[1], nullptr);
  EXPECT_EQ(p_stArea->a_p_stObjects[1]->lId, 11);
  EXPECT_EQ(p_stArea->a_p_stObjects[1]->ucKind, eMenuKindCheck);
  // The second file never opens an area of its own, so the second area slot stays null.
  EXPECT_EQ(g_a_p_stMenuAreas[1], nullptr);
}

TEST_F(MenuScriptTest, AFileThatCannotBeReadFailsTheLoad) {
  tdaMenuTexts a_st = WRT_fn_a_stSampleMenuTexts();
  // The offset depends on the order of the sample list; inserting a file before Page1.bsp there
  // would make this erase a different one.
  a_st.erase(a_st.begin() + 3); // Page1.bsp
  EXPECT_FALSE(fn_bLoad(a_st));
  // Unlike a damaged file, an absent one does not exit: the caller gets false and a nonzero error
  // value.
  EXPECT_NE(g_lMenuScriptError, 0);
}

// ---- damaged files ----

struct stBadCase {
  const char *szWhat;
  // Serves twice, as the sample file to replace and as the name expected in the message.
  const char *szFile;
  std::string szText;
};

std::string fn_szRepeat(const std::string &sz, int32_t lCount) {
  std::string szOut;
  for (int32_t i = 0; i < lCount; ++i) szOut += sz;
  return szOut;
}

// The body goes after the object's closed block, because PROPERTIES and ITEM blocks apply to the
// object made last.
std::string fn_szInstObject(const std::string &szBody) {
  return "AREA\nID 1\nOBJECTS 1\n{\nOBJECT 1\nKIND \"INST.ST.OBJECT\"\n}\n" + szBody;
}

// Each load runs in a child process that exits, so nothing of a refused load reaches the next case
// and no reset is needed between them.
TEST_F(MenuScriptTest, EveryDamagedFileIsRefusedNamingTheFile) {
  const std::string szLong(100, 'n');
  // The raw rows break one field each: the truncated record has one of an integer's four bytes,
  // and the truncated string announces 9 characters but holds 2. Where noend appears, the closing
  // FF FF is left out. ITEMCOUNT is record 353 and ITEMS is 354; the first may not exceed the
  // second, whichever comes first. The index rows append to C_szMainHead, which declares no images
  // or fonts, so each sets up its own table fault.
  const stBadCase a_stCases[] = {
      {"truncated record", "Area1.scp", "AREA\nraw B0 00 01 00 05\nnoend\n"},
      {"truncated file", "Area1.scp", "nolead\nnoend\nraw 01\n"},
      {"truncated string", "Area1.scp", "AREA\nraw C0 00 01 01 09 47 4F\nnoend\n"},
      {"missing end mark", "Area1.scp", "AREA\nID 1\nnoend\n"},
      {"nesting deeper than 16", "Area1.scp", fn_szRepeat("{\n", 17) + fn_szRepeat("}\n", 17)},
      {"30 arguments", "Area1.scp", "AREA\nID" + fn_szRepeat(" 1", 30) + "\n"},
      {"argument type 3", "Area1.scp", "AREA\nraw B0 00 01 03 00 00 00 00\n"},
      {"too few arguments", "Area1.scp", "AREA\nID\n"},
      {"mistyped argument", "Area1.scp", "AREA\nID \"5\"\n"},
      {"byte for an integer", "Area1.scp", "AREA\nID b:5\n"},
      {"page id not listed", "Page1.bsp", "PAGE\nPAGEID 99\n"},
      {"background not listed", "Page1.bsp", "PAGE\nPAGEID 1\nBACKGROUND 99\n"},
      {"more adds than declared", "Z9menu.bme", C_szMainHead + "IMAGES 1\nIMAGE \"a\" 1\nIMAGE \"b\" 2\n"},
      {"adds to an undeclared table", "Z9menu.bme", C_szMainHead + "FONT \"a\" 1\n"},
      {"table declared twice", "Z9menu.bme", C_szMainHead + "FONTS 2\nFONTS 2\n"},
      {"more areas than declared", "Area2.scp", "{\nAREA\nID 2\n}\n{\nAREA\nID 3\n}\n"},
      {"more pages than declared", "Page2.scp", "{\nPAGE\nPAGEID 2\n}\n{\nPAGE\nPAGEID 2\n}\n"},
      {"more placements than declared", "Page2.scp", "PAGE\nPAGEID 2\nPLACEMENTS 1\n{\nPLACE\n}\n{\nPLACE\n}\n"},
      {"placement without record 148", "Page2.scp", "PAGE\nPAGEID 2\n{\nPLACE\n}\n"},
      {"more objects than declared", "Area1.scp",
       "AREA\nID 1\nOBJECTS 1\n{\nOBJECT 1\nKIND \"GO\"\n}\n{\nOBJECT 2\nKIND \"GO\"\n}\n"},
      {"object before its area", "Area1.scp", "{\nOBJECT 1\nKIND \"GO\"\n}\n"},
      {"object before record 178", "Area1.scp", "AREA\nID 1\n{\nOBJECT 1\n}\n"},
      {"object count twice", "Area1.scp", "AREA\nOBJECTS 1\nOBJECTS 1\n"},
      {"items before record 354", "Area1.scp", fn_szInstObject("{\nITEM\n}\n")},
      {"items beyond record 354", "Area1.scp", fn_szInstObject("{\nPROPERTIES\nITEMS 1\n}\n{\nITEM\n}\n{\nITEM\n}\n")},
      {"353 above 354", "Area1.scp", fn_szInstObject("{\nPROPERTIES\nITEMCOUNT 3\nITEMS 2\n}\n")},
      {"354 below 353", "Area1.scp", fn_szInstObject("{\nPROPERTIES\nITEMS 2\nITEMCOUNT 3\n}\n")},
      {"objects the file cannot hold", "Area1.scp", "AREA\nOBJECTS 1000000\n"},
      {"names the file cannot hold", "Z9menu.bme", C_szMainHead + "IMAGES 60000\n"},
      {"placements the file cannot hold", "Page2.scp", "PAGE\nPAGEID 2\nPLACEMENTS -1\n"},
      {"items the file cannot hold", "Area1.scp", fn_szInstObject("{\nPROPERTIES\nITEMS 99999999\n}\n")},
      {"actions the file cannot hold", "Area1.scp",
       "AREA\nOBJECTS 1\n{\nOBJECT 1\nKIND \"ACTION\"\n}\n{\nEVENT \"OnValidate\"\nNBACTIONS 99999999\n}\n"},
      {"group above 100", "Area1.scp",
       "AREA\nOBJECTS 1\n{\nOBJECT 1\nKIND \"RADIO\"\n}\n{\nPROPERTIES\nGROUPSIZE 101\n}\n"},
      {"group short of ids", "Area1.scp",
       "AREA\nOBJECTS 1\n{\nOBJECT 1\nKIND \"TAB\"\n}\n{\nPROPERTIES\nSECONDGROUP 3\nSECONDIDS 5\n}\n"},
      {"action index outside its list", "Area1.scp",
       "AREA\nOBJECTS 1\n{\nOBJECT 1\nKIND \"CHECK\"\n}\n{\nEVENT \"OnValidate\"\nNBACTIONS 1\n"
       "ACTION 1 \"GoTo\" \"3\"\n}\n"},
      {"action before its count", "Area1.scp",
       "AREA\nOBJECTS 1\n{\nOBJECT 1\nKIND \"CHECK\"\n}\n{\nEVENT \"OnValidate\"\nACTION 0 \"GoTo\" \"3\"\n}\n"},
      {"action short of operands", "Area1.scp",
       "AREA\nOBJECTS 1\n{\nOBJECT 1\nKIND \"CHECK\"\n}\n{\nEVENT \"OnValidate\"\nNBACTIONS 1\n"
       "ACTION 0 \"SetGoTo\" \"3\" \"4\"\n}\n"},
      {"name of 100 characters", "Z9menu.bme", C_szMainHead + "IMAGES 1\nIMAGE \"" + szLong + "\" 1\n"},
      {"object name of 100 characters", "Area1.scp",
       "AREA\nOBJECTS 1\n{\nOBJECT 1\nKIND \"GO\" \"" + szLong + "\"\n}\n"},
      {"item string of 100 characters", "Area1.scp",
       fn_szInstObject("{\nPROPERTIES\nITEMS 1\n}\n{\nITEM\nSTRING \"" + szLong + "\"\n}\n")},
      {"curve points beyond the arguments", "Area1.scp",
       "AREA\nOBJECTS 1\n{\nOBJECT 1\nKIND \"GRAPH\"\n}\n{\nPROPERTIES\nITEMS 1\n}\n"
       "{\nITEM\nPOINTCOUNT 3\nPOINTS \"0\" \"0\" \"1\" \"2\" \"5\"\n}\n"},
  };
  // In this style the child runs the test program afresh up to the death test, rather than
  // continuing from a bare fork. The flag is set in each test that needs it because googletest
  // restores flags when a test ends.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const stBadCase &stCase : a_stCases) {
    SCOPED_TRACE(stCase.szWhat);
    const tdaMenuTexts a_stTexts = fn_aSampleWith({{stCase.szFile, stCase.szText}});
    // The exit must be a normal one with code 1, so a crash by signal fails the case. The pattern
    // is a regular expression, in which the dot of the file name matches any character.
    EXPECT_EXIT(fn_bLoad(a_stTexts), ::testing::ExitedWithCode(1), std::string("BINARY.*") + stCase.szFile);
  }
}

// The offset counts from 0 and points at the start of the faulty record, not at the place where
// its argument is missing.
TEST_F(MenuScriptTest, TheRefusalGivesTheOffsetOfTheRecord) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Leading word 2, AREA 3, ID 1 8: the bad record starts at byte 13.
  EXPECT_EXIT(fn_bLoad(fn_aSampleWith({{"Area1.scp", "AREA\nID 1\nOBJECTS\n"}})), ::testing::ExitedWithCode(1),
              "BINARY missing or mistyped argument: Area1.scp at byte 13");
}

TEST_F(MenuScriptTest, TheRefusalNamesTheFileAsItIsOnDisk) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The set is written and loaded in two separate steps here so that the file can be renamed
  // between them.
  ASSERT_TRUE(WRT_fn_bWriteMenuTexts(m_szFolder, fn_aSampleWith({{"Area1.scp", "AREA\nID 1\nOBJECTS\n"}})));
  // The scripts name it "Area1.scp"; the path resolver matches any case.
  ASSERT_EQ(std::rename((m_szFolder + "/Area1.scp").c_str(), (m_szFolder + "/AREA1.SCP").c_str()), 0);
  // The index still says "Area1.scp", so a message with capitals proves that the name came from
  // the resolved path. The dot is escaped to match literally.
  EXPECT_EXIT(Menu_fn_bLoadMenuScript((m_szFolder + "/").c_str(), (m_szFolder + "/Z9menu.bme").c_str()),
              ::testing::ExitedWithCode(1), "BINARY missing or mistyped argument: AREA1\\.SCP at byte 13");
}

} // namespace
