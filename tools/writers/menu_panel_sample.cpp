// The option panel's sample page.
#include "tools/writers/menu_panel_sample.h"

#include <cstdint>
#include <vector>

#include "tools/writers/menu_picture_writer.h"
#include "tools/writers/menu_sample_run.h"
#include "tools/writers/menu_script_writer.h"
#include "tools/writers/menu_text_table_writer.h"

namespace {

// Holds the scripts of a small option panel, one page with three buttons over a background
// picture, and writes them with their pictures, font and texts. The scripts refer to each other by
// file name and by number: images 10 to 12, font 20, area 1 and page 1. A number or name changed
// in one script must therefore be changed in the others. The count lines, such as IMAGES 3, state
// how many entries follow and must be kept in step with them.
const char *const C_szMain = R"(INDEX
AREAFILES 1
AREAFILE "Buttons.scp" 1
PAGEFILES 1
PAGEFILE "P1.scp" 1
IMAGES 3
IMAGE "back.img" 10
IMAGE "button.img" 11
IMAGE "pressed.img" 12
SOUNDS 0
FONTS 1
FONT "Panel.mbf" 20
TEXTFILES 0
INDEXVALUE 0
)";

// Back asks the game to leave the page (ExitSoundMenu) and ends the menus with code 1, on
// which the game loop reads that request.
const char *const C_szButtons = R"(AREA
RECT 0 0 240 200
ID 1
ACTIVE 1
OBJECTS 3
{
  OBJECT 1
  KIND "ACTION" "Stereo"
  RECT 20 20 220 60
  TEXTEXTENT 20 20 220 60
  TEXTBOX 20 20 220 60
  TEXTFLAGS 37
  LAYER 5
}
{
  PROPERTIES
  IMAGECOUNT 4
  STATEIMAGES 11 12 11 12
  STATE "NOTSELECTED"
  FONTID 20
  TEXT "<0>"
}
{
  EVENT "OnValidate"
  NBACTIONS 1
  ACTION 0 "Call" "Son_fn_vSetOption1"
}
{
  OBJECT 2
  KIND "ACTION" "Mono"
  RECT 20 80 220 120
  TEXTEXTENT 20 80 220 120
  TEXTBOX 20 80 220 120
  TEXTFLAGS 37
  LAYER 5
}
{
  PROPERTIES
  IMAGECOUNT 4
  STATEIMAGES 11 12 11 12
  STATE "NOTSELECTED"
  FONTID 20
  TEXT "<1>"
}
{
  EVENT "OnValidate"
  NBACTIONS 1
  ACTION 0 "Call" "Son_fn_vSetOption2"
}
{
  OBJECT 3
  KIND "ACTION" "Back"
  RECT 20 140 220 180
  TEXTEXTENT 20 140 220 180
  TEXTBOX 20 140 220 180
  TEXTFLAGS 37
  LAYER 5
}
{
  PROPERTIES
  IMAGECOUNT 4
  STATEIMAGES 11 12 11 12
  STATE "NOTSELECTED"
  FONTID 20
  TEXT "<2>"
}
{
  EVENT "OnValidate"
  NBACTIONS 2
  ACTION 0 "Call" "ExitSoundMenu"
  ACTION 1 "Exit" "1"
}
)";

// BACKGROUND 10 is "back.img" from the index, and AREAID 1 is the ID given in C_szButtons.
const char *const C_szPage = R"(PAGE
PAGEID 1
BACKGROUND 10
PLACEMENTS 1
{
  PLACE
  AREAID 1
  POSITION 200 150
  BGLAYER 1
}
)";

} // namespace

// The folder must end with a separator, because file names are appended to it directly. Writing
// stops at the first failure and leaves the files already written. The text order matters: the
// buttons ask for "<0>", "<1>" and "<2>", so "Mono" has to stay second.
bool WRT_fn_bWriteSamplePanelMenu(const std::string &szMenuFolder) {
  // A dark green background tells the panel's page from the game's.
  return WRT_fn_bWriteSampleButtonPictures(szMenuFolder, 0x0200) &&
         WRT_fn_bWriteBitmapFont(szMenuFolder + "Panel.mbf", WRT_fn_stSampleBitmapFont(2, 0x7FFF, 0)) &&
         WRT_fn_bWriteMenuTexts(szMenuFolder,
                                {{"sndpanel.med", C_szMain}, {"Buttons.scp", C_szButtons}, {"P1.scp", C_szPage}}) &&
         WRT_fn_bWriteMenuTextTable(szMenuFolder, {{"Stereo", "Mono", "Back"}, true, false});
}
