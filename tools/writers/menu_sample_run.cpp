// The sample installation's one-page menu.
#include "tools/writers/menu_sample_run.h"

#include <cstdint>
#include <vector>

#include "platform/plat_path.h"
#include "tools/writers/menu_picture_writer.h"
#include "tools/writers/menu_script_writer.h"
#include "tools/writers/menu_text_table_writer.h"

namespace {

// The file names must match those WRT_fn_bWriteSampleOnePageMenu writes, and the image numbers 10
// to 12 are the ones the page and the buttons refer to.
const char *const C_szMain = R"(INDEX
AREAFILES 1
AREAFILE "Buttons.scp" 1
PAGEFILES 1
PAGEFILE "Page1.bsp" 1
IMAGES 3
IMAGE "back.img" 10
IMAGE "button.img" 11
IMAGE "pressed.img" 12
SOUNDS 0
FONTS 0
TEXTFILES 0
INDEXVALUE 0
)";

// Each RECT is 200 x 40, the size of the button pictures. "<0>" and "<1>" match the order of
// "Race" and "Quit" in the text table.
const char *const C_szButtons = R"(AREA
RECT 0 0 240 140
ID 1
ACTIVE 1
OBJECTS 2
{
  OBJECT 1
  KIND "ACTION" "Race"
  RECT 20 20 220 60
  LAYER 5
}
{
  PROPERTIES
  IMAGECOUNT 4
  STATEIMAGES 11 12 11 12
  STATE "NOTSELECTED"
  TEXT "<0>"
}
{
  EVENT "OnValidate"
  NBACTIONS 1
  ACTION 0 "GoTo" "-1"
}
{
  OBJECT 2
  KIND "ACTION" "Quit"
  RECT 20 80 220 120
  LAYER 5
}
{
  PROPERTIES
  IMAGECOUNT 4
  STATEIMAGES 11 12 11 12
  STATE "NOTSELECTED"
  TEXT "<1>"
}
{
  EVENT "OnValidate"
  NBACTIONS 1
  ACTION 0 "Exit" "3"
}
)";

// POSITION shifts the area's rectangles: the middle of "Race", (120, 40), lands at (320, 210), and
// that of "Quit" at (320, 270). The C_lSampleMenu constants must follow any change here.
const char *const C_szPage = R"(PAGE
PAGEID 1
BACKGROUND 10
PLACEMENTS 1
{
  PLACE
  AREAID 1
  POSITION 200 170
  BGLAYER 1
}
)";

// The key stays at its default 0; a colour of 0 gives a fully transparent picture.
stWrtMenuImage fn_stImage(uint16_t uwWidth, uint16_t uwHeight, uint16_t uwColour) {
  stWrtMenuImage st;
  st.uwWidth = uwWidth;
  st.uwHeight = uwHeight;
  st.a_uwPixels.assign(static_cast<size_t>(uwWidth) * uwHeight, uwColour);
  return st;
}

} // namespace

bool WRT_fn_bWriteSampleButtonPictures(const std::string &szMenuFolder, uint16_t uwBackground) {
  // Needed before the cursor file, which goes into this folder.
  if (!PLT_fn_bCreateDirectories((szMenuFolder + "CURSOR").c_str())) return false;
  // An arrow: a white column over a dark grey square, the key colour 0 around it.
  stWrtMenuImage stArrow = fn_stImage(8, 12, 0);
  // The white diagonal ends at row 7; rows 8 to 11 are the full 8 pixels wide, white only in
  // column 0.
  for (uint16_t y = 0; y < 12; ++y)
    for (uint16_t x = 0; x <= y && x < 8; ++x) stArrow.a_uwPixels[y * 8 + x] = x == 0 || x == y ? 0x7FFF : 0x2108;
  // Stops at the first failure; pictures already written stay on disk.
  return WRT_fn_bWriteMenuImage(szMenuFolder + "back.img", fn_stImage(640, 480, uwBackground)) &&
         WRT_fn_bWriteMenuImage(szMenuFolder + "button.img", fn_stImage(200, 40, 0x4210)) &&
         WRT_fn_bWriteMenuImage(szMenuFolder + "pressed.img", fn_stImage(200, 40, 0x6318)) &&
         WRT_fn_bWriteMenuImage(szMenuFolder + "arrow.img", stArrow) &&
         WRT_fn_bWriteCursorFile(szMenuFolder + "CURSOR/cursor.txt", {{"1", "0", "0", "arrow.img"}, true, false});
}

bool WRT_fn_bWriteSampleOnePageMenu(const std::string &szMenuFolder) {
  return WRT_fn_bWriteSampleButtonPictures(szMenuFolder, 0x0010) &&
         WRT_fn_bWriteMenuTexts(szMenuFolder,
                                {{"Z9menu.bme", C_szMain}, {"Buttons.scp", C_szButtons}, {"Page1.bsp", C_szPage}}) &&
         WRT_fn_bWriteMenuTextTable(szMenuFolder, {{"Race", "Quit"}, true, false});
}
