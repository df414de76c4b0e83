// Menu sets for the tests, the fuzz seeds and the benchmark.
#include <string>

#include "tools/writers/menu_script_writer.h"

namespace {

const char *const C_szMainText = R"(# The index: every file of the menu set and every resource, by id.
INDEX
AREAFILES 2
AREAFILE "Area1.scp" 1
AREAFILE "Area2.scp" 2
PAGEFILES 2
PAGEFILE "Page1.bsp" 1
PAGEFILE "Page2.scp" 2
IMAGES 5
IMAGE "Title.BMP" 10
IMAGE "button_up.img" 11
IMAGE "button_down.img" 12
IMAGE "knob.img" 13
IMAGE "track.img" 14
SOUNDS 1
SOUND "Music.WAV" 20
FONTS 2
FONT "Fnt_Menu.bft" 30
FONT "Small.gft" 31
TEXTFILES 1
TEXTFILE "credits.txt" 40
INDEXVALUE 0
)";

// Blocks here are siblings, not nested: a PROPERTIES or EVENT block carries no object id and
// belongs to the OBJECT block before it, so moving one changes its owner. OBJECTS 8 counts the
// objects 100 to 103 and 105 to 108. Quotes choose the argument type: "107" in an ACTION line is
// stored as a string, 11 in STATEIMAGES as an integer, and TEXT appears with both.
const char *const C_szArea1Text = R"(AREA
RECT 0 0 640 120
ID 1
ACTIVE 1
OBJECTS 8
AREAIMAGE 10
{
  OBJECT 100
  KIND "GO" "Play"
  RECT 10 10 110 40
  TEXTEXTENT 12 12 108 38
  TEXTBOX 10 10 110 40
  TEXTFLAGS 5
  FOCUSFLAG 1
  LAYER 5
  GET "GetNothing"
  SET "SetPlay"
  HOVERSOUND 3
  SELECTSOUND 4
  LEFT -1
  RIGHT 101
  UP -1
  DOWN 105
}
{
  PROPERTIES
  TARGET 2
  COMMIT 1
  INVERTTEXT 5
  PICKFLAG 1
  IMAGECOUNT 2
  STATEIMAGES 11 12 11 12
  STATE "NOTSELECTED"
  FONTID 30
  TEXT "<7>"
}
{
  OBJECT 101
  KIND "GOBACK" "Back"
  RECT 120 10 220 40
  LAYER 5
}
{
  PROPERTIES
  COMMIT 0
  IMAGECOUNT 4
  STATEIMAGES 11 12 13 14
  STATE "SELECTED"
  TEXT 40
}
{
  OBJECT 102
  KIND "RADIO" "Easy"
  RECT 230 10 260 40
}
{
  PROPERTIES
  IMAGECOUNT 6
  STATEIMAGES 11 12 13 14 11 12
  STATE "NOTSELECTED"
  OPTION 1
  GROUPSIZE 3
  GROUP 103 100
}
{
  EVENT "OnValidate"
  NBACTIONS 2
  ACTION 0 "IncrementValue" "107" "1" "5"
  ACTION 1 "call" "SetEasy"
}
{
  EVENT "OnInvalidate"
  NBACTIONS 1
  ACTION 0 "ValidateObject" "102" "1" "0"
}
{
  OBJECT 103
  KIND "TAB" "Options"
  RECT 270 10 300 40
}
{
  PROPERTIES
  STATE "SELECTED"
  GROUPSIZE 2
  GROUP 102
  SECONDGROUP 3
  SECONDIDS 100 101
  OPTION 0
}
{
  OBJECT 105
  KIND "EDITBOX" "Name"
  RECT 10 50 200 70
}
{
  PROPERTIES
  STATE "NOTSELECTABLE"
  EDITVALUE 12
  EDITFONT 31
  EDITTEXT "<21>"
  FONTID 30
}
{
  EVENT "OnEndEdit"
  NBACTIONS 1
  ACTION 0 "Call" "SetName"
}
{
  OBJECT 106
  KIND "ST.OBJECT"
  RECT 210 50 260 70
}
{
  PROPERTIES
  IMAGECOUNT 1
  STATEIMAGES 10
}
{
  OBJECT 107
  KIND "ST.VALUE" "Laps"
  RECT 270 50 320 70
}
{
  PROPERTIES
  INITIAL 3
  MIN 1
  MAX 99
  PRECISION 0
}
{
  OBJECT 108
  KIND "SLIDER" "Volume"
  RECT 10 80 300 100
}
{
  PROPERTIES
  IMAGECOUNT 1
  STATEIMAGES 14
  SLIDERIMAGES 13 13 13 13
  STATE "NOTSELECTED"
  PAIR288 10 90
  PAIR289 300 90
  PAIR290 0 0
  VALUE292 2
  VERTICAL 0
  VALUE294 1
}
{
  EVENT "OnDrag"
  NBACTIONS 2
  ACTION 0 "SyncValue" "107" "1"
  ACTION 1 "GoBack"
}
{
  EVENT "OnValidate"
  NBACTIONS 1
  ACTION 0 "Call" "SetVolume"
}
)";

// ITEM blocks follow the PROPERTIES block whose ITEMS line counts them. Fractions such as "0.25"
// must be quoted, since the assembler takes only whole numbers bare and refuses the rest as bad
// arguments. POINTCOUNT 3 goes with six strings, two for each point. Actions give an object id and
// then its area, so "108" "1" reaches the slider of the first area from here.
const char *const C_szArea2Text = R"(AREA
RECT 0 0 640 300
ID 2
ACTIVE 0
OBJECTS 8
{
  OBJECT 200
  KIND "SCROLLTXT" "Credits"
  RECT 10 10 300 200
}
{
  PROPERTIES
  VERTICAL 1
  VALUE320 4
  SCROLLPOS "0.25"
  LINESTEP 12
  FONTID 31
  TEXT 40
}
{
  OBJECT 201
  KIND "INST.ST.OBJECT" "Car"
  RECT 310 10 400 60
}
{
  PROPERTIES
  ITEMFONT 30
  ITEMCOUNT 3
  ITEMS 3
}
{
  ITEM
  IMAGECOUNT 1
  STATEIMAGES 11
  TEXT "<3>"
  STRING "red"
}
{
  ITEM
  STATEIMAGES 12
  TEXT 40
  STRING "blue"
}
{
  ITEM
  STRING "green"
}
{
  OBJECT 202
  KIND "INST.ST.VALUE" "Fuel"
  RECT 410 10 500 60
}
{
  PROPERTIES
  ITEMCOUNT 2
  ITEMS 2
  INSTPRECISION 1
  INSTMIN 0
  INSTMAX "2.5"
}
{
  ITEM
  STATEIMAGES 13
  VALUE 1
  STRING "half"
}
{
  ITEM
  VALUE 2
}
{
  OBJECT 203
  KIND "INST.SCROLLTXT" "Help"
  RECT 10 210 300 290
}
{
  PROPERTIES
  ITEMCOUNT 2
  ITEMS 2
  VERTICAL 0
  SCROLLPOS "1"
  LINESTEP 8
}
{
  ITEM
  TEXT 40
}
{
  ITEM
  TEXT "<<12>>"
}
{
  OBJECT 204
  KIND "LISTBOX" "Circuits"
  RECT 310 70 630 200
}
{
  PROPERTIES
  LISTIMAGECOUNT 1
  LISTIMAGE 14
  ITEMS 2
  INVERTTEXT 1
  VALUE385 3
  VALUE389 2
  PAIR386 100 20
  PAIR390 4 2
  LISTFONT 30
  LINESTATE "SELECTED"
}
{
  ITEM
  LINEIMAGES 11 12 13 14 10 11
  TEXT "<30>"
  LINEFLAG 1
  LINESTATE "NOTSELECTED"
  STRING "Ovalia"
}
{
  ITEM
  LINEIMAGECOUNT 0
  TEXT 40
}
{
  EVENT "OnChangeInstance"
  NBACTIONS 1
  ACTION 0 "SyncSlider" "108" "1"
}
{
  OBJECT 205
  KIND "CHECK" "Mirror"
  RECT 310 210 340 240
}
{
  PROPERTIES
  IMAGECOUNT 6
  STATEIMAGES 11 12 11 12 13 14
  STATE "SELECTED"
  OPTION 1
  INVERTTEXT 1
}
{
  OBJECT 206
  KIND "ACTION" "Start"
  RECT 350 210 450 240
}
{
  PROPERTIES
  IMAGECOUNT 4
  STATEIMAGES 11 12 11 12
  STATE "VALIDATED"
  INVERTTEXT 1
}
{
  EVENT "OnValidate"
  NBACTIONS 2
  ACTION 0 "IncrementValue" "202" "2" "1"
  ACTION 1 "GoTo" "1"
}
{
  EVENT "OnRepeatValidation"
  NBACTIONS 1
  ACTION 0 "Exit" "2"
}
{
  OBJECT 207
  KIND "GRAPH" "Times"
  RECT 460 210 630 290
}
{
  PROPERTIES
  IMAGECOUNT 1
  STATEIMAGES 10
  ITEMCOUNT 1
  ITEMS 1
  VALUE468 4
  VALUE469 5
  VALUE470 65537
}
{
  ITEM
  STRING "laps"
  POINTCOUNT 3
  POINTS "0" "0" "1" "2.5" "2" "-1"
  VALUE480 -2
  VALUE481 1
  VALUE488 8
}
)";

// Both areas are placed on this page, which gives PLACEMENTS 2. The -5 in the second POSITION
// covers a negative argument: it is stored as the four bytes FB FF FF FF.
const char *const C_szPage1Text = R"(PAGE
PAGEID 1
BACKGROUND 10
PLACEMENTS 2
{
  PLACE
  AREAID 1
  POSITION 0 0
  RIGHT 2
  BGLAYER 1
}
{
  PLACE
  AREAID 2
  POSITION -5 12
  LEFT 1
  UP 1
  BGLAYER 2
}
)";

// Area 2 is placed here as well as on page 1, at another position, so the set holds an area shared
// by two pages.
const char *const C_szPage2Text = R"(PAGE
PAGEID 2
BACKGROUND 20
PLACEMENTS 1
{
  PLACE
  AREAID 2
  POSITION 10 20
}
)";

// Shorthand for records whose arguments are all integers; an empty list gives a record with no
// arguments, as the section openers need. Records with a string go through WRT_fn_stMenuRecord
// directly.
stWrtMenuItem fn_stRecord(uint16_t uwCode, std::initializer_list<int32_t> a_l) {
  std::vector<stWrtMenuArg> a_st;
  for (int32_t l : a_l) a_st.push_back(WRT_fn_stMenuInt(l));
  return WRT_fn_stMenuRecord(uwCode, a_st);
}

} // namespace

// The names paired with the area and page texts must match the AREAFILE and PAGEFILE lines of the
// index text. The index itself is the first entry and is not listed in its own text.
std::vector<std::pair<std::string, std::string>> WRT_fn_a_stSampleMenuTexts() {
  return {{"Z9menu.bme", C_szMainText},
          {"Area1.scp", C_szArea1Text},
          {"Area2.scp", C_szArea2Text},
          {"Page1.bsp", C_szPage1Text},
          {"Page2.scp", C_szPage2Text}};
}

// Builds the item trees directly, without the text form, and returns one index, then lNbAreas
// areas, then lNbPages pages. The bare numbers are the record codes of the name table in
// menu_script_writer.cpp, where a code's meaning depends on its section: 148 is AREAFILES in the
// index and PLACEMENTS in a page.
std::vector<std::pair<std::string, stWrtMenuFile>> WRT_fn_a_stLargeMenuSet(int32_t lNbPages, int32_t lNbAreas) {
  std::vector<std::pair<std::string, stWrtMenuFile>> a_st;
  stWrtMenuFile stMain;
  stMain.a_stItems.push_back(fn_stRecord(0x0F00, {}));
  stMain.a_stItems.push_back(fn_stRecord(148, {lNbAreas}));
  // Ids and file names count from 1 while the loop counts from 0. The same expression names the
  // area file further down and must stay equal to this one.
  for (int32_t a = 0; a < lNbAreas; ++a)
    stMain.a_stItems.push_back(WRT_fn_stMenuRecord(
        112, {WRT_fn_stMenuString("Area" + std::to_string(a + 1) + ".scp"), WRT_fn_stMenuInt(a + 1)}));
  stMain.a_stItems.push_back(fn_stRecord(113, {lNbPages}));
  for (int32_t p = 0; p < lNbPages; ++p)
    stMain.a_stItems.push_back(
        WRT_fn_stMenuRecord(114, {WRT_fn_stMenuString(p == 0 ? "Page1.bsp" : "Page" + std::to_string(p + 1) + ".scp"),
                                  WRT_fn_stMenuInt(p + 1)}));
  // Images 10 and 11 are the only ones in the large set; the areas and pages below use no other
  // image id.
  stMain.a_stItems.push_back(fn_stRecord(115, {2}));
  stMain.a_stItems.push_back(WRT_fn_stMenuRecord(116, {WRT_fn_stMenuString("back.img"), WRT_fn_stMenuInt(10)}));
  stMain.a_stItems.push_back(WRT_fn_stMenuRecord(116, {WRT_fn_stMenuString("button.img"), WRT_fn_stMenuInt(11)}));
  a_st.push_back({"Z9menu.bme", stMain});
  for (int32_t a = 0; a < lNbAreas; ++a) {
    stWrtMenuFile stArea;
    // Code 178 announces three objects, so adding or dropping an OBJECT block below means changing
    // that 3.
    stArea.a_stItems = {fn_stRecord(0x0F03, {}), fn_stRecord(150, {0, 0, 200, 100}), fn_stRecord(176, {a + 1}),
                        fn_stRecord(178, {3}), fn_stRecord(179, {10})};
    // Gives each area its own range of object ids: area 1 uses 1000 to 1002, area 3 uses 3000 to
    // 3002. The event below names an object by such an id.
    const int32_t lBase = 1000 * (a + 1);
    stArea.a_stItems.push_back(
        WRT_fn_stMenuBlock({fn_stRecord(0x0F04, {lBase}), WRT_fn_stMenuRecord(192, {WRT_fn_stMenuString("GO")}),
                            fn_stRecord(150, {0, 0, 80, 20}), fn_stRecord(199, {3})}));
    // The properties apply to the object block pushed just before. Code 144 reads as TARGET in
    // this section, though the same code is PAGEID in a page.
    stArea.a_stItems.push_back(WRT_fn_stMenuBlock({fn_stRecord(0x0F05, {}), fn_stRecord(144, {1}),
                                                   fn_stRecord(227, {2}), fn_stRecord(228, {11, 11, 11, 11}),
                                                   WRT_fn_stMenuRecord(260, {WRT_fn_stMenuString("<3>")})}));
    stArea.a_stItems.push_back(WRT_fn_stMenuBlock({fn_stRecord(0x0F04, {lBase + 1}),
                                                   WRT_fn_stMenuRecord(192, {WRT_fn_stMenuString("ST.VALUE")}),
                                                   fn_stRecord(150, {0, 20, 80, 40})}));
    // Starts the value at 5 between 0 and 10, which leaves the increment action below room to
    // change it.
    stArea.a_stItems.push_back(WRT_fn_stMenuBlock(
        {fn_stRecord(0x0F05, {}), fn_stRecord(464, {5}), fn_stRecord(466, {0}), fn_stRecord(467, {10})}));
    stArea.a_stItems.push_back(
        WRT_fn_stMenuBlock({fn_stRecord(0x0F04, {lBase + 2}), WRT_fn_stMenuRecord(192, {WRT_fn_stMenuString("ACTION")}),
                            fn_stRecord(150, {0, 40, 80, 60})}));
    // The count 2 under code 448 has to match the actions, which are numbered from 0. Ids go in as
    // text, as in the sample scripts: in area 1 the first action carries "1001", "1", "1", so it
    // aims at the value object built above.
    stArea.a_stItems.push_back(WRT_fn_stMenuBlock(
        {WRT_fn_stMenuRecord(0x0F07, {WRT_fn_stMenuString("OnValidate")}), fn_stRecord(448, {2}),
         WRT_fn_stMenuRecord(449, {WRT_fn_stMenuInt(0), WRT_fn_stMenuString("IncrementValue"),
                                   WRT_fn_stMenuString(std::to_string(lBase + 1)),
                                   WRT_fn_stMenuString(std::to_string(a + 1)), WRT_fn_stMenuString("1")}),
         WRT_fn_stMenuRecord(449, {WRT_fn_stMenuInt(1), WRT_fn_stMenuString("GoTo"), WRT_fn_stMenuString("1")})}));
    a_st.push_back({"Area" + std::to_string(a + 1) + ".scp", stArea});
  }
  for (int32_t p = 0; p < lNbPages; ++p) {
    stWrtMenuFile stPage;
    // A page takes at most four areas. With no areas this is 0, the loop below does not run, and
    // its modulo by lNbAreas is not reached.
    const int32_t lPlaced = lNbAreas < 4 ? lNbAreas : 4;
    stPage.a_stItems = {fn_stRecord(0x0F01, {}), fn_stRecord(144, {p + 1}), fn_stRecord(145, {10}),
                        fn_stRecord(148, {lPlaced})};
    // Walks on through the areas from page to page and wraps round. With 6 areas the first page
    // gets 1, 2, 3, 4 and the second 5, 6, 1, 2. Since lPlaced is no more than lNbAreas, no area
    // comes twice on one page. The vertical step of 100 equals the height of each area's
    // rectangle, so they stack without overlapping.
    for (int32_t s = 0; s < lPlaced; ++s)
      stPage.a_stItems.push_back(
          WRT_fn_stMenuBlock({fn_stRecord(0x0F02, {}), fn_stRecord(149, {(p * 4 + s) % lNbAreas + 1}),
                              fn_stRecord(150, {0, 100 * s}), fn_stRecord(155, {s})}));
    // Has to give the same name as the PAGEFILE record in the index, including the .bsp ending
    // that only the first page has.
    a_st.push_back({p == 0 ? "Page1.bsp" : "Page" + std::to_string(p + 1) + ".scp", stPage});
  }
  return a_st;
}
