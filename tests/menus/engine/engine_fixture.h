// A fresh menu engine per test, and a small menu set written into the test's folder: a
// main file, two area files and three pages (two sharing an area, one without areas), the
// images they name, the text table and a cursor of three frames.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/erm.h"
#include "core/mmg.h"
#include "core/timers.h"
#include "menus/menu_engine.h"
#include "menus/menu_script_reader.h"
#include "menus/menu_action.h"
#include "menus/menu_ops.h"
#include "platform/plat_path.h"
#include "tests/support/test_folder.h"
#include "tools/writers/ksbf_writer.h"
#include "tools/writers/menu_picture_writer.h"
#include "tools/writers/menu_script_writer.h"
#include "tools/writers/menu_text_table_writer.h"

// Supplies menu tests with a complete small menu set and the steps to run it. The script texts are
// paired with file names, fn_vWriteMenus writes them with their images, text table and cursor into
// the test's folder, and then either the script alone is loaded or the whole engine is started
// from that folder. Writing must therefore come before loading or starting. The engine's state and
// memory blocks are global, so they are reset before and after each test.
typedef std::vector<std::pair<std::string, std::string>> tdaEngineTexts;

// The number after a file name is how other scripts refer to it: BACKGROUND 10 is back.img,
// AREAIMAGE 11 is one.img and TEXT 40 is story.txt. Each count matches the entries below it, so
// adding an entry means raising its count.
inline const char *const C_szEngineMain = R"(INDEX
AREAFILES 2
AREAFILE "A1.scp" 1
AREAFILE "A2.scp" 2
PAGEFILES 3
PAGEFILE "Page1.bsp" 1
PAGEFILE "Page2.scp" 2
PAGEFILE "Empty.scp" 3
IMAGES 3
IMAGE "back.img" 10
IMAGE "one.img" 11
IMAGE "two.img" 12
SOUNDS 0
FONTS 0
TEXTFILES 1
TEXTFILE "story.txt" 40
INDEXVALUE 0
)";

// The area's 200 by 100 rectangle is the size of one.img, and the four STATEIMAGES match
// IMAGECOUNT 4.
inline const char *const C_szEngineArea1 = R"(AREA
RECT 0 0 200 100
ID 1
ACTIVE 1
OBJECTS 2
AREAIMAGE 11
{
  OBJECT 100
  KIND "ACTION" "Race"
  RECT 10 10 110 40
  LAYER 5
}
{
  PROPERTIES
  IMAGECOUNT 4
  STATEIMAGES 11 12 11 12
  TEXT "<1>"
}
{
  OBJECT 101
  KIND "ST.OBJECT" "Story"
  RECT 10 50 110 90
  LAYER 5
}
{
  PROPERTIES
  TEXT 40
}
)";

inline const char *const C_szEngineArea2 = R"(AREA
RECT 0 0 100 50
ID 2
ACTIVE 0
OBJECTS 1
AREAIMAGE 12
{
  OBJECT 200
  KIND "ST.OBJECT" "Label"
  RECT 0 0 20 10
  LAYER 6
}
{
  PROPERTIES
  TEXT "<2>"
}
)";

// Area 1 at (20, 30) with its 200 by 100 image covers (20, 30) to (219, 129), which the pixel
// checks of the frame test rely on. RIGHT 2 and LEFT 1 name the other placement's area.
inline const char *const C_szEnginePage1 = R"(PAGE
PAGEID 1
BACKGROUND 10
PLACEMENTS 2
{
  PLACE
  AREAID 1
  POSITION 20 30
  RIGHT 2
  BGLAYER 1
}
{
  PLACE
  AREAID 2
  POSITION 300 200
  LEFT 1
  BGLAYER 2
}
)";

inline const char *const C_szEnginePage2 = R"(PAGE
PAGEID 2
BACKGROUND 10
PLACEMENTS 1
{
  PLACE
  AREAID 2
  POSITION 10 20
  BGLAYER 1
}
)";

inline const char *const C_szEnginePage3 = R"(PAGE
PAGEID 3
BACKGROUND 10
PLACEMENTS 0
)";

// Returned by value, so a test can replace or drop an entry and hand its own list to
// fn_vWriteMenus. Names must match those in the main file, and Z9menu.bme is the one the start
// helpers open.
inline tdaEngineTexts fn_aEngineTexts() {
  return {{"Z9menu.bme", C_szEngineMain}, {"A1.scp", C_szEngineArea1},    {"A2.scp", C_szEngineArea2},
          {"Page1.bsp", C_szEnginePage1}, {"Page2.scp", C_szEnginePage2}, {"Empty.scp", C_szEnginePage3}};
}

class MenuEngineTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_szFolder = TST_fn_szFreshFolder("menuengine_") + "/";
    Menu_fn_vCreateMemoryBlocks();
    for (stMemoryBlock *p : {&g_stMenuScriptBlock, &g_stMenuFrameBlock, &g_stMenuPageBlock, &g_stMenuListBlock})
      MEM_fn_vResetBlock(p);
    Menu_fn_vResetState();
    g_lMenuNbPageHistory = 0;
    g_lMenuNbTexts = 0;
    Erm_fn_vClearError(ERM_C_ulOwnerGame);
  }
  // Works whether the test ended its run, left it open or never started one, so Menu_fn_vClose may
  // be called with nothing running. A page still current is moved to the previous-page pointer
  // before Menu_fn_vDestroyPage, as in fn_vEndRun, and the blocks are reset after that because the
  // page's memory lies in them.
  void TearDown() override {
    Menu_fn_vClose();
    if (g_p_stMenuCurrentPage != nullptr) {
      g_p_stMenuPreviousPage = g_p_stMenuCurrentPage;
      g_p_stMenuCurrentPage = nullptr;
      Menu_fn_vDestroyPage();
    }
    Menu_fn_vResetState();
    g_lMenuNbPageHistory = 0;
    for (stMemoryBlock *p : {&g_stMenuScriptBlock, &g_stMenuFrameBlock, &g_stMenuPageBlock, &g_stMenuListBlock})
      MEM_fn_vResetBlock(p);
    for (int i = 0; i < 3; ++i) Erm_fn_vClearError(ERM_C_ulOwnerGame);
  }

  // One 555 colour fills the image, so a single pixel read from a frame tells which image was
  // drawn there.
  static stWrtMenuImage fn_stImage(uint16_t uwWidth, uint16_t uwHeight, uint16_t uwColour) {
    stWrtMenuImage st;
    st.uwWidth = uwWidth;
    st.uwHeight = uwHeight;
    st.a_uwPixels.assign(static_cast<size_t>(uwWidth) * uwHeight, uwColour);
    return st;
  }

  // The menu set, its images, its text table and its cursor.
  void fn_vWriteMenus(const tdaEngineTexts &a_stTexts = fn_aEngineTexts()) {
    // The ASSERT macros return from this function alone, which is why it is void; after a failure
    // the calling test goes on.
    ASSERT_TRUE(WRT_fn_bWriteMenuTexts(m_szFolder, a_stTexts));
    ASSERT_TRUE(WRT_fn_bWriteMenuImage(m_szFolder + "back.img", fn_stImage(640, 480, 0x1234)));
    ASSERT_TRUE(WRT_fn_bWriteMenuImage(m_szFolder + "one.img", fn_stImage(200, 100, 0x0421)));
    ASSERT_TRUE(WRT_fn_bWriteMenuImage(m_szFolder + "two.img", fn_stImage(100, 50, 0x7C00)));
    const std::string szStory = "Once upon a lap";
    ASSERT_TRUE(WRT_fn_bWriteFileBytes(m_szFolder + "story.txt", std::vector<uint8_t>(szStory.begin(), szStory.end())));
    // Entries count from 0, so text 1 is "Race".
    ASSERT_TRUE(WRT_fn_bWriteMenuTextTable(m_szFolder, {{"Zero", "Race", "Label"}, true, false}));
    ASSERT_TRUE(PLT_fn_bCreateDirectories((m_szFolder + "CURSOR").c_str()));
    // The cursor images differ in width, 1 to 3 pixels, and lie in the main folder while
    // cursor.txt goes into CURSOR.
    for (int i = 1; i <= 3; ++i)
      ASSERT_TRUE(WRT_fn_bWriteMenuImage(m_szFolder + "c" + std::to_string(i) + ".img",
                                         fn_stImage(static_cast<uint16_t>(i), 2, 0x03E0)));
    ASSERT_TRUE(WRT_fn_bWriteCursorFile(m_szFolder + "CURSOR/cursor.txt",
                                        {{"1", "0", "0", "c1.img", "c2.img", "c3.img"}, true, false}));
  }
  bool fn_bLoadScript() { return Menu_fn_bLoadMenuScript(m_szFolder.c_str(), (m_szFolder + "Z9menu.bme").c_str()); }
  // Goes through the full start, unlike fn_bLoadScript, which stops after reading the script.
  bool fn_bStart(const char *szPage = "Page1.bsp") {
    return Menu_fn_bInit((m_szFolder + "Z9menu.bme").c_str(), m_szFolder.c_str(), szPage, nullptr, nullptr);
  }
  // Ends the run as the Exit action does: the page goes, then the run closes.
  static void fn_vEndRun() {
    g_p_stMenuPreviousPage = g_p_stMenuCurrentPage;
    g_p_stMenuCurrentPage = nullptr;
    Menu_fn_vDestroyPage();
    Menu_fn_vClose();
  }
  static size_t fn_ulUsedBytes(const stMemoryBlock *p_stBlock) {
    // The statistics count words, so they are scaled to bytes.
    return MEM_fn_stGetBlockStatistics(p_stBlock).ulAllocWords * C_ulMemWordSize;
  }

  std::string m_szFolder;
};
