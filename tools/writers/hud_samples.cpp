// The sample installation's HUD.
#include "tools/writers/hud_samples.h"

#include <cstdio>

#include "tools/writers/cockpit_writer.h"
#include "tools/writers/hud_font.h"
#include "tools/writers/roster_writer.h"

namespace {

// A place given in pixels of a reference size as the fraction the overlay reads ("+.3125"):
// enough figures that the reference size gives the same pixel back.
std::string fn_szFraction(int32_t lPixels, int32_t lSize, char cSign) {
  // Turns a pixel place into a signed fraction in its shortest form. 200 of 639 prints as
  // "+0.3129890", loses its trailing zero and then its leading one, and comes out as "+.312989".
  // The sign is the caller's: plus counts from the left or top, minus from the right or bottom.
  char sz[32];
  std::snprintf(sz, sizeof sz, "%c%.7f", cSign, static_cast<double>(lPixels) / lSize);
  std::string s = sz;
  s.erase(s.find_last_not_of('0') + 1);
  // "+0.3125" is read from its first figure: the leading zero goes.
  if (s.size() > 2 && s[1] == '0' && s[2] == '.') s.erase(1, 1);
  return s;
}

// One section; the split-screen one uses the small face in half-height viewports.
std::string fn_szSection(const char *szMode, const char *szFont, const char *szSmall) {
  // Builds one complete section: the header, the fixed lines below, the lines of
  // WRT_fn_a_szSampleScreenLines and the closing [stop]. The lines carry the markers $F, $S and $D
  // instead of font names, so the same layout serves both screen modes and only the fonts passed
  // in differ.
  std::string sz = std::string("[europe_") + szMode + "]\n";
  auto fn_vAdd = [&sz, szFont, szSmall](std::string szLine) {
    // Each loop runs until its marker is gone from the line, so a font name must not contain the
    // marker it replaces, or the loop would never end. The line is taken by value because it is
    // edited here.
    for (size_t i; (i = szLine.find("$F")) != std::string::npos;) szLine.replace(i, 2, szFont);
    for (size_t i; (i = szLine.find("$S")) != std::string::npos;) szLine.replace(i, 2, szSmall);
    for (size_t i; (i = szLine.find("$D")) != std::string::npos;) szLine.replace(i, 2, C_szSampleInstrumentFont);
    sz += szLine + "\n";
  };
  // The order is fades, frames, then the boxes, clips and texts that name them, so every name is
  // defined before it is used. A name must be spelled the same in both places: Fad_Startup_FocaBox
  // has a small u, unlike Fad_StartUp_Win. A negative place counts from the right or bottom:
  // Frm_Cockpit_TaUp starts 208 pixels from the right and is 200 wide, which leaves a margin of 8.
  for (const char *szLine : {
           "; fades: duration delay fade-in fade-out (seconds) opacity",
           "fade Fad_Cockpit_RmFront 4 0 0.25 0.5 1",
           "fade Fad_Cockpit_RmBehind 4 0 0.25 0.5 1",
           "fade Fad_Cockpit_TaBox 6 0 0.25 0.5 0.8",
           "fade Fad_Cockpit_TaLapTime 6 0 0.25 0.5 1",
           "fade Fad_Cockpit_TaDeltaTime 6 0.5 0.25 0.5 1",
           "fade Fad_Cockpit_TaInter1 6 0 0.25 0.5 1",
           "fade Fad_Cockpit_TaInter2 6 0 0.25 0.5 1",
           "fade Fad_Cockpit_TaBestLap 6 0 0.25 0.5 1",
           "fade Fad_Foca_Box 8 0 0.5 0.5 0.8",
           "fade Fad_Foca_Text 8 0.25 0.5 0.5 1",
           "fade Fad_Startup_FocaBox 30 0 0.5 0.5 0.8",
           "fade Fad_StartUp_Win 30 0 1 1 1",
           "fade Fad_StartUp_Lights 30 0 0.25 0.25 1",
           "fade Fad_MenuPit_Box 30 0 0.25 0.25 0.8",
           "fade Fad_MenuPit_Win 30 0 0.5 0.5 1",
           "fade Fad_MenuPit_Global 30 0 0.25 0.25 1",
           "fade Fad_Ending_Box 30 0 1 1 0.8",
           "fade Fad_Ending_Race 30 0.5 1 1 1",
           "fade Fad_Ending_OfficialTiming 30 0 1 1 1",
           "; frames: x0 y0 x1 y1, [size] from x0 or y0",
           "frame Frm_Cockpit_Rm +8 +8 [+260] [+58]",
           "frame Frm_Cockpit_TaUp -208 +8 [+200] [+40]",
           "frame Frm_Cockpit_TaDown -208 +52 [+200] [+58]",
           "frame Frm_Foca_Box +8 -88 [+260] [+80]",
           "frame Frm_StartUp_Box +.2 +.3 +.8 +.7",
           "frame Frm_MenuPit_Main +.25 +.2 +.75 +.8",
           "frame Frm_Ending_Pilote +.1 +.1 +.9 +.9",
           "focabox Box_Cockpit_Rm [nofade] Frm_Cockpit_Rm",
           "focabox Box_Cockpit_Ta Fad_Cockpit_TaBox Frm_Cockpit_TaDown",
           "focabox Box_Foca_Main Fad_Foca_Box Frm_Foca_Box",
           "focabox Box_StartUp_Box Fad_Startup_FocaBox Frm_StartUp_Box",
           "focabox Box_MenuPit_Main Fad_MenuPit_Box Frm_MenuPit_Main",
           "focabox Box_Ending_Pilote Fad_Ending_Box Frm_Ending_Pilote",
           "winclip Win_StartUp_Clip Fad_StartUp_Win Frm_StartUp_Box",
           "winclip Win_MenuPit_Clip Fad_MenuPit_Win Frm_MenuPit_Main",
           "; texts: x y alignment font text fade frame",
           "xstring Xst_Cockpit_RmLapNum +6 +20 left $F LAP_1/3 [nofade] Frm_Cockpit_Rm",
           "xstring Xst_Cockpit_RmPosition -6 +20 right $F P1/11 [nofade] Frm_Cockpit_Rm",
           "xstring Xst_Cockpit_RmLapTime +6 +40 left $F [nostring] [nofade] Frm_Cockpit_Rm",
           "xstring Xst_Cockpit_RmNameFront +6 +54 left $S [nostring] Fad_Cockpit_RmFront Frm_Cockpit_Rm",
           "xstring Xst_Cockpit_RmDeltaTimeFront -6 +54 right $S [nostring] Fad_Cockpit_RmFront Frm_Cockpit_Rm",
           "xstring Xst_Cockpit_RmInterFront +.5 +54 middle $S [nostring] Fad_Cockpit_RmFront Frm_Cockpit_Rm",
           "xstring Xst_Cockpit_RmNameBehind +6 -2 left $S [nostring] Fad_Cockpit_RmBehind Frm_Cockpit_Rm",
           "xstring Xst_Cockpit_RmDeltaTimeBehind -6 -2 right $S [nostring] Fad_Cockpit_RmBehind Frm_Cockpit_Rm",
           "xstring Xst_Cockpit_RmInterBehind +.5 -2 middle $S [nostring] Fad_Cockpit_RmBehind Frm_Cockpit_Rm",
           "xstring Xst_Cockpit_TaLapTime +.5 +20 middle $F 0:00.000 Fad_Cockpit_TaLapTime Frm_Cockpit_TaUp",
           "xstring Xst_Cockpit_TaDeltaTime +.5 +38 middle $S +(0.000) Fad_Cockpit_TaDeltaTime Frm_Cockpit_TaUp",
           "xstring Xst_Cockpit_TaLeftInter1Word +6 +14 left $S INTER_1 Fad_Cockpit_TaInter1 Frm_Cockpit_TaDown",
           "xstring Xst_Cockpit_TaLeftInter1 +.5 +14 right $S [nostring] Fad_Cockpit_TaInter1 Frm_Cockpit_TaDown",
           "xstring Xst_Cockpit_TaRightInter1 -6 +14 right $S [nostring] Fad_Cockpit_TaInter1 Frm_Cockpit_TaDown",
           "xstring Xst_Cockpit_TaLeftInter2Word +6 +30 left $S INTER_2 Fad_Cockpit_TaInter2 Frm_Cockpit_TaDown",
           "xstring Xst_Cockpit_TaLeftInter2 +.5 +30 right $S [nostring] Fad_Cockpit_TaInter2 Frm_Cockpit_TaDown",
           "xstring Xst_Cockpit_TaRightInter2 -6 +30 right $S [nostring] Fad_Cockpit_TaInter2 Frm_Cockpit_TaDown",
           "xstring Xst_Cockpit_TaLeftBestLapWord +6 +46 left $S BEST_LAP Fad_Cockpit_TaBestLap Frm_Cockpit_TaDown",
           "xstring Xst_Cockpit_TaLeftBestLap +.5 +46 right $S [nostring] Fad_Cockpit_TaBestLap Frm_Cockpit_TaDown",
           "xstring Xst_Cockpit_TaRightBestLap -6 +46 right $S [nostring] Fad_Cockpit_TaBestLap Frm_Cockpit_TaDown",
           "xstring Xst_Foca_Placing1 +6 +20 left $F 1 Fad_Foca_Text Frm_Foca_Box",
           "xstring Xst_Foca_Name1 +30 +20 left $F [nostring] Fad_Foca_Text Frm_Foca_Box",
           "xstring Xst_Foca_Delta1 -6 +20 right $F [nostring] Fad_Foca_Text Frm_Foca_Box",
           "xstring Xst_Foca_Placing2 +6 +40 left $F 2 Fad_Foca_Text Frm_Foca_Box",
           "xstring Xst_Foca_Name2 +30 +40 left $F [nostring] Fad_Foca_Text Frm_Foca_Box",
           "xstring Xst_Foca_Delta2 -6 +40 right $F [nostring] Fad_Foca_Text Frm_Foca_Box",
           "xstring Xst_StartUp_StartingGrid +.5 +24 middle $F \"STARTING GRID\" Fad_StartUp_Win Frm_StartUp_Box",
           "xstring Xst_StartUp_CircuitWord +.5 +44 middle $S CIRCUIT Fad_StartUp_Win Frm_StartUp_Box",
           "xstring Xst_StartUp_Lights +.5 +.5 middle $F [nostring] Fad_StartUp_Lights [noframe]",
           "xstring Xst_StartUp_RedLightUp +.3125 +.45 left $F ooooo Fad_StartUp_Lights [noframe]",
           "xstring Xst_StartUp_RedLightDown +.3125 +.55 left $F ooooo Fad_StartUp_Lights [noframe]",
           "xstring Xst_MenuPit_PitStopWord +.5 +24 middle $F \"PIT STOP\" Fad_MenuPit_Global Frm_MenuPit_Main",
           "xstring Xst_MenuPit_PetrolWord +10 +50 left $S PETROL Fad_MenuPit_Global Frm_MenuPit_Main",
           "xstring Xst_MenuPit_PetrolValue -10 +50 right $S [nostring] Fad_MenuPit_Global Frm_MenuPit_Main",
           "xstring Xst_MenuPit_TyreWord +10 +70 left $S TYRES Fad_MenuPit_Global Frm_MenuPit_Main",
           "xstring Xst_MenuPit_TyreA -10 +70 right $S [nostring] Fad_MenuPit_Global Frm_MenuPit_Main",
           "xstring Xst_Ending_OfficialTiming +.5 +24 middle $F \"OFFICIAL TIMING\" Fad_Ending_OfficialTiming "
           "Frm_Ending_Pilote",
           "xstring Xst_Ending_RaceClass +.5 +44 middle $S [nostring] Fad_Ending_Race Frm_Ending_Pilote",
           "xstring Xst_Ending_LapWord +.3 +64 middle $S LAPS Fad_Ending_Race Frm_Ending_Pilote",
           "xstring Xst_Ending_RaceTimeWord +.6 +64 middle $S TIME Fad_Ending_Race Frm_Ending_Pilote",
           "xstring Xst_Ending_SpeedWord +.85 +64 middle $S SPEED Fad_Ending_Race Frm_Ending_Pilote",
       })
    fn_vAdd(szLine);
  // These must follow the fixed lines, since they use frames and fades defined there, such as
  // Frm_Foca_Box, Frm_Ending_Pilote and Fad_Startup_FocaBox. Going through fn_vAdd also replaces
  // their font markers.
  for (const std::string &szLine : WRT_fn_a_szSampleScreenLines()) fn_vAdd(szLine);
  sz += "[stop]\n";
  return sz;
}

} // namespace

// Returns the lines without a section header and with the font markers still in them; fn_szSection
// replaces the markers and adds the lines to both sections. They lean on names defined in the
// fixed lines of fn_szSection, so they do not make a script by themselves.
std::vector<std::string> WRT_fn_a_szSampleScreenLines() {
  std::vector<std::string> a;
  auto fn_vLine = [&a](const std::string &sz) { a.push_back(sz); };
  // Outside-view instruments, bottom right.
  fn_vLine("frame Frm_Foca_CarParam -118 -64 [+110] [+56]");
  // Its frame is placed from the lower right corner: it starts at -118, -64 and measures 110 by
  // 56, so 8 pixels stay free on both sides. The texts that follow are placed within this frame.
  fn_vLine("focabox Box_Foca_CarParam [nofade] Frm_Foca_CarParam");
  fn_vLine("xstring Xst_Foca_UnitSpeed +8 +22 left $F [nostring] [nofade] Frm_Foca_CarParam");
  fn_vLine("xstring Xst_Foca_Gear +60 +22 left $F N [nofade] Frm_Foca_CarParam");
  fn_vLine("xstring Xst_Foca_RevCLedOff +8 +44 left $S o [nofade] Frm_Foca_CarParam");
  // Has the place, alignment and font of Xst_Foca_RevCLedOff, so the two marks cover each other.
  // Move both together.
  fn_vLine("xstring Xst_Foca_RevCLedOn +8 +44 left $S * [nofade] Frm_Foca_CarParam");
  fn_vLine("xstring Xst_Foca_PitLed +24 +44 left $S P [nofade] Frm_Foca_CarParam");
  fn_vLine("xstring Xst_Foca_KmH -6 +22 right $S KmH [nofade] Frm_Foca_CarParam");
  fn_vLine("xstring Xst_Foca_TrM -6 +44 right $S Tr/m [nofade] Frm_Foca_CarParam");
  // TV timing panels: every screen in the lower left frame, a box and a wipe of its own.
  struct stScreen {
    // The stem of all names of the screen: "Foca1" gives Fad_Foca1_Box, Box_Foca1_Down,
    // Win_Foca1_Clip and Xst_Foca1_Name.
    const char *szName;
    // Endings of the fades the texts use. "Box" and "Win" are taken, because the loop below writes
    // those two for every screen.
    std::vector<std::string> a_szFades;
    std::vector<std::pair<std::string, std::string>> a_stTexts; // item, "x y align font text fade"
  };
  // The last word of each text must be one of the fades listed for the same screen; otherwise the
  // script names a fade that it never defines. Texts with a space in them need the escaped quotes.
  // The places lie within Frm_Foca_Box, which is 260 by 80 pixels, so the lowest row at +66 is
  // still inside.
  const std::vector<stScreen> a_stScreens = {
      {"Foca1",
       {"OfficialTiming", "LeftSide"},
       {{"OfficialTiming", "+6 +14 left $S \"OFFICIAL TIMING\" OfficialTiming"},
        {"Name", "+6 +30 left $S [nostring] LeftSide"},
        {"Team", "+6 +44 left $S [nostring] LeftSide"},
        {"LapWord", "+6 +60 left $S LAP LeftSide"},
        {"LapNum", "+40 +60 left $S [nostring] LeftSide"},
        {"Chrono", "-6 +60 right $S [nostring] LeftSide"}}},
      {"Foca2",
       {"OfficialTiming", "ClassNum", "Name"},
       {{"OfficialTiming", "+6 +14 left $S \"OFFICIAL TIMING\" OfficialTiming"},
        {"LeftClassNum", "+6 +34 left $S [nostring] ClassNum"},
        {"LeftName", "+30 +34 left $S [nostring] Name"},
        {"RightClassNum", "+6 +50 left $S [nostring] ClassNum"},
        {"RightName", "+30 +50 left $S [nostring] Name"},
        {"DiffNum", "-6 +50 right $S [nostring] Name"},
        {"LastDiffNum", "-6 +66 right $S [nostring] Name"}}},
      {"Foca3", {"LapsRemaining"}, {{"LapsRemaining", "+.5 +44 middle $S [nostring] LapsRemaining"}}},
      {"Focab3", {"Name"}, {{"Name", "+.5 +44 middle $S \"LAST LAP\" Name"}}},
      {"Foca4",
       {"CarsNotRunning", "LapNum"},
       {{"CarsNotRunning", "+.5 +30 middle $S \"CARS NOT RUNNING\" CarsNotRunning"},
        {"LapNum", "+.5 +50 middle $S [nostring] LapNum"}}},
      {"Foca5",
       {"PitStop", "Chrono"},
       {{"PitStop", "+6 +20 left $S \"PIT STOP\" PitStop"},
        {"Name", "+6 +40 left $S [nostring] PitStop"},
        {"Chrono", "-6 +40 right $S [nostring] Chrono"}}},
      {"Foca6",
       {"OfficialTiming", "LeftSide"},
       {{"OfficialTiming", "+6 +14 left $S \"FASTEST LAP\" OfficialTiming"},
        {"Name", "+6 +30 left $S [nostring] LeftSide"},
        {"Team", "+6 +44 left $S [nostring] LeftSide"},
        {"Chrono", "-6 +60 right $S [nostring] LeftSide"}}},
      {"Foca7",
       {"LeftSide", "Winner"},
       {{"Winner", "+6 +14 left $S WINNER Winner"},
        {"Name", "+6 +30 left $S [nostring] LeftSide"},
        {"GlobalTime", "+6 +46 left $S [nostring] LeftSide"},
        {"Speed", "+6 +62 left $S [nostring] LeftSide"},
        {"Distance", "-6 +62 right $S [nostring] LeftSide"}}},
      {"Foca10",
       {"Name"},
       {{"PlacingWord", "+.5 +30 middle $S CLASSIFICATION Name"}, {"LapNum", "+.5 +50 middle $S [nostring] Name"}}},
      {"Foca11",
       {"Line1"},
       {{"NameLeft", "+6 +30 left $S [nostring] Line1"},
        {"BestLapLeft", "+6 +46 left $S [nostring] Line1"},
        {"LastLapLeft", "+6 +62 left $S [nostring] Line1"},
        {"NameRight", "-6 +30 right $S [nostring] Line1"},
        {"BestLapRight", "-6 +46 right $S [nostring] Line1"},
        {"LastLapRight", "-6 +62 right $S [nostring] Line1"}}},
      {"Foca12", {"Name"}, {{"Name", "+.5 +44 middle $F [nostring] Name"}}},
      {"Foca13",
       {"Name", "Placing"},
       {{"Placing", "+6 +30 left $F [nostring] Placing"},
        {"Name", "+40 +30 left $S [nostring] Name"},
        {"Team", "+40 +50 left $S [nostring] Name"},
        {"Elipse", "+40 +66 left $S - Name"},
        {"CarNumber", "+52 +66 left $S [nostring] Name"}}},
  };
  // Writes each screen as its fades first, then the box, the clip and the texts that refer to
  // them. Foca3, with one fade and one text, becomes six lines: three fades, a box, a clip and a
  // text.
  for (const stScreen &s : a_stScreens) {
    const std::string n = s.szName;
    fn_vLine("fade Fad_" + n + "_Box 6 0 0.5 0.5 0.8");
    fn_vLine("fade Fad_" + n + "_Win 6 0 0.25 0.25 1");
    // The texts start with a delay of 0.25 seconds, where the box and wipe fades have none. All of
    // them last 6 seconds, so a new duration belongs in all three lines.
    for (const std::string &f : s.a_szFades) fn_vLine("fade Fad_" + n + "_" + f + " 6 0.25 0.5 0.5 1");
    fn_vLine("focabox Box_" + n + "_Down Fad_" + n + "_Box Frm_Foca_Box");
    fn_vLine("winclip Win_" + n + "_Clip Fad_" + n + "_Win Frm_Foca_Box");
    for (const auto &t : s.a_stTexts) {
      std::string szRest = t.second;
      // The fade is the last word, so the search runs from the end; a quoted text such as
      // "OFFICIAL TIMING" has a space of its own further left. For Foca1 the row "+6 +30 left $S
      // [nostring] LeftSide" ends in Fad_Foca1_LeftSide after the next step. An entry must not end
      // in a space, or the fade would lose its ending.
      const size_t ulFade = szRest.rfind(' ');
      szRest = szRest.substr(0, ulFade + 1) + "Fad_" + n + "_" + szRest.substr(ulFade + 1);
      fn_vLine("xstring Xst_" + n + "_" + t.first + " " + szRest + " Frm_Foca_Box");
    }
  }
  // Paged panels: first six, classification pages and cars no longer running, in a taller frame.
  fn_vLine("frame Frm_Foca_Tall +8 -128 [+260] [+120]");
  // The paged panels get the same box and clip pattern as the table's screens, but last 30 seconds
  // instead of 6 and use the taller frame. Their texts are numbered rows, written further below.
  for (const char *szPaged : {"Foca9", "Focab10", "Focab4"}) {
    const std::string n = szPaged;
    fn_vLine("fade Fad_" + n + "_Box 30 0 0.5 0.5 0.8");
    fn_vLine("fade Fad_" + n + "_Win 30 0 0.25 0.25 1");
    fn_vLine("focabox Box_" + n + "_Down Fad_" + n + "_Box Frm_Foca_Tall");
    fn_vLine("winclip Win_" + n + "_Clip Fad_" + n + "_Win Frm_Foca_Tall");
  }
  // Foca9 has one fade for all placings and one for all names, deltas and the lap number, so they
  // are defined once here, ahead of the row loop.
  fn_vLine("fade Fad_Foca9_Placing 30 0.25 0.5 0.5 1");
  fn_vLine("fade Fad_Foca9_Name 30 0.25 0.5 0.5 1");
  fn_vLine("xstring Xst_Foca9_NumLap -6 +14 right $S [nostring] Fad_Foca9_Name Frm_Foca_Tall");
  fn_vLine("fade Fad_Focab10_OfficialTiming 30 0 0.5 0.5 1");
  fn_vLine("xstring Xst_Focab10_OfficialTiming +6 +14 left $S \"OFFICIAL TIMING\" Fad_Focab10_OfficialTiming "
           "Frm_Foca_Tall");
  // Writes row k of all three paged panels in one pass. The rows are 16 pixels apart, from +30 for
  // k = 1 to +110 for k = 6, which fits the frame's height of 120 and leaves +14 free for the
  // heading line. More rows need a taller frame.
  for (int k = 1; k <= 6; ++k) {
    const std::string K = std::to_string(k), y = "+" + std::to_string(14 + 16 * k);
    fn_vLine("xstring Xst_Foca9_Placing" + K + " +6 " + y + " left $S " + K + " Fad_Foca9_Placing Frm_Foca_Tall");
    fn_vLine("xstring Xst_Foca9_Name" + K + " +24 " + y + " left $S [nostring] Fad_Foca9_Name Frm_Foca_Tall");
    // The first row has no delta text, so the names run from Xst_Foca9_Delta2 to Xst_Foca9_Delta6.
    if (k >= 2)
      fn_vLine("xstring Xst_Foca9_Delta" + K + " -6 " + y + " right $S [nostring] Fad_Foca9_Name Frm_Foca_Tall");
    // Unlike Foca9, every Focab10 row has a fade of its own, shared by its placing and its name.
    // The fade line comes before the two texts that use it.
    fn_vLine("fade Fad_Focab10_Name" + K + " 30 0 0.5 0.5 1");
    fn_vLine("xstring Xst_Focab10_Placing" + K + " +6 " + y + " left $S [nostring] Fad_Focab10_Name" + K +
             " Frm_Foca_Tall");
    fn_vLine("xstring Xst_Focab10_Name" + K + " +30 " + y + " left $S [nostring] Fad_Focab10_Name" + K +
             " Frm_Foca_Tall");
    // One fade per row here too, shared by the name, the lap number and the lap word of that car.
    fn_vLine("fade Fad_Focab4_CarsNotRun" + K + " 30 0 0.5 0.5 1");
    fn_vLine("xstring Xst_Focab4_CarsNotRun" + K + " +6 " + y + " left $S [nostring] Fad_Focab4_CarsNotRun" + K +
             " Frm_Foca_Tall");
    // Right-aligned at -40, so the number grows to the left and keeps clear of the word that ends
    // at -6.
    fn_vLine("xstring Xst_Focab4_LapNum" + K + " -40 " + y + " right $S [nostring] Fad_Focab4_CarsNotRun" + K +
             " Frm_Foca_Tall");
    fn_vLine("xstring Xst_Focab4_LapWord" + K + " -6 " + y + " right $S [nostring] Fad_Focab4_CarsNotRun" + K +
             " Frm_Foca_Tall");
  }
  // Ending screen: ten rows in the results board.
  fn_vLine("xstring Xst_Ending_LogoFia +8 +24 left $S ZARN Fad_Ending_Race Frm_Ending_Pilote");
  // Completes the heading line at +64 whose LAPS, TIME and SPEED words are in the fixed lines of
  // fn_szSection.
  fn_vLine("xstring Xst_Ending_NatWord +.45 +64 middle $S NAT Fad_Ending_Race Frm_Ending_Pilote");
  for (int k = 1; k <= 10; ++k) {
    // Rows are 28 pixels apart: +88 for the first, below the headings at +64, and +340 for the
    // tenth. On a view 480 pixels high the board takes .8 of it, 384 pixels, so the last row still
    // fits.
    const std::string K = std::to_string(k), y = "+" + std::to_string(60 + 28 * k);
    // The common end of the row's texts. It starts with a space because it is joined directly to
    // "[nostring]".
    const std::string f = " Fad_Ending_Pilote" + K + " Frm_Ending_Pilote";
    fn_vLine("fade Fad_Ending_Pilote" + K + " 30 0 0.5 0.5 1");
    fn_vLine("xstring Xst_Ending_Box" + K + " +8 " + y + " left $S [nostring]" + f);
    fn_vLine("xstring Xst_Ending_Placing" + K + " +40 " + y + " right $S [nostring]" + f);
    fn_vLine("xstring Xst_Ending_Name" + K + " +52 " + y + " left $S [nostring]" + f);
    // This and the next two columns stand at the same fractions as their headings NAT, TIME and
    // SPEED: +.45, +.6 and +.85. Move a heading and its column together.
    fn_vLine("xstring Xst_Ending_Nat" + K + " +.45 " + y + " middle $S [nostring]" + f);
    fn_vLine("xstring Xst_Ending_RaceTime" + K + " +.6 " + y + " middle $S [nostring]" + f);
    fn_vLine("xstring Xst_Ending_Speed" + K + " +.85 " + y + " middle $S [nostring]" + f);
  }
  // Start-up: circuit, front row and later rows panels at the top left; the lights' sprites.
  fn_vLine("frame Frm_StartUp_Panel +8 +8 [+300] [+100]");
  // The left and right halves share the area of Frm_StartUp_Panel: 8 + 150 = 158 is where the
  // right one begins, and it ends at 308 like the panel. A change of width has to be made in all
  // three frames.
  fn_vLine("frame Frm_StartUp_Left +8 +8 [+150] [+100]");
  fn_vLine("frame Frm_StartUp_Right +158 +8 [+150] [+100]");
  fn_vLine("fade Fad_StartUpC_Circuit 30 0.25 0.5 0.5 1");
  fn_vLine("focabox Box_StartUpC_Circuit1 Fad_Startup_FocaBox Frm_StartUp_Panel");
  fn_vLine("xstring Xst_StartUpC_LogoFia +8 +24 left $S ZARN Fad_StartUpC_Circuit Frm_StartUp_Panel");
  fn_vLine("xstring Xst_StartUpC_CircuitWord +8 +50 left $S [nostring] Fad_StartUpC_Circuit Frm_StartUp_Panel");
  fn_vLine("fade Fad_StartUp2_StartingGrid 30 0.25 0.5 0.5 1");
  fn_vLine("fade Fad_StartUp2_P1 30 0.25 0.5 0.5 1");
  fn_vLine("fade Fad_StartUp2_P2 30 0.25 0.5 0.5 1");
  fn_vLine("focabox Box_StartUp2_Left Fad_Startup_FocaBox Frm_StartUp_Left");
  fn_vLine("focabox Box_StartUp2_Right Fad_Startup_FocaBox Frm_StartUp_Right");
  fn_vLine("xstring Xst_StartUp2_StartingGrid +8 +16 left $S \"STARTING GRID\" Fad_StartUp2_StartingGrid "
           "Frm_StartUp_Left");
  // Writes the same six texts for both front row places. They use equal places within different
  // frames: for k = 2 the name becomes Xst_StartUp2_P2Name with Fad_StartUp2_P2 in
  // Frm_StartUp_Right.
  for (int k = 1; k <= 2; ++k) {
    const std::string K = std::to_string(k), fr = k == 1 ? " Frm_StartUp_Left" : " Frm_StartUp_Right";
    const std::string f = " Fad_StartUp2_P" + K + fr;
    fn_vLine("xstring Xst_StartUp2_P" + K + "ClassNum +8 +40 left $F [nostring]" + f);
    fn_vLine("xstring Xst_StartUp2_P" + K + "Name +36 +40 left $S [nostring]" + f);
    fn_vLine("xstring Xst_StartUp2_P" + K + "Team +36 +56 left $S [nostring]" + f);
    fn_vLine("xstring Xst_StartUp2_P" + K + "Elipse +36 +72 left $S - " + f);
    fn_vLine("xstring Xst_StartUp2_P" + K + "CarNum +48 +72 left $S [nostring]" + f);
    fn_vLine("xstring Xst_StartUp2_P" + K + "Chrono +36 +88 left $S [nostring]" + f);
  }
  fn_vLine("focabox Box_StartUp4_Box Fad_Startup_FocaBox Frm_StartUp_Panel");
  // Four cars, one line each, at +26, +48, +70 and +92 in a panel 100 pixels high. Within a line
  // the class number, name, team and car number start at 8, 30, 150 and 260 of its 300 pixels.
  // Each car has one fade for its whole line.
  for (int k = 1; k <= 4; ++k) {
    const std::string K = std::to_string(k), y = "+" + std::to_string(4 + 22 * k);
    const std::string f = " Fad_StartUp4_P" + K + " Frm_StartUp_Panel";
    fn_vLine("fade Fad_StartUp4_P" + K + " 30 0.25 0.5 0.5 1");
    fn_vLine("xstring Xst_StartUp4_P" + K + "ClassNum +8 " + y + " left $S [nostring]" + f);
    fn_vLine("xstring Xst_StartUp4_P" + K + "Name +30 " + y + " left $S [nostring]" + f);
    fn_vLine("xstring Xst_StartUp4_P" + K + "Team +150 " + y + " left $S [nostring]" + f);
    fn_vLine("xstring Xst_StartUp4_P" + K + "CarNum +260 " + y + " left $S [nostring]" + f);
  }
  // Pit menu: the rest of its texts.
  fn_vLine("xstring Xst_MenuPit_PiloteName +10 +36 left $S [nostring] Fad_MenuPit_Global Frm_MenuPit_Main");
  fn_vLine("xstring Xst_MenuPit_CarNumber -10 +36 right $S [nostring] Fad_MenuPit_Global Frm_MenuPit_Main");
  const char *a_szTyres[6] = {"TyreA", "TyreB", "TyreC", "TyreD", "TyreW", "NoTyre"};
  const char *a_szTyreText[6] = {"A", "B", "C", "D", "W", "-"};
  // Starts at 1 because TyreA is already in the fixed lines, at -10. Entry 0 stays in the arrays
  // so that k gives the place as well: TyreB stands at -30, and each further one 20 pixels more to
  // the left, down to NoTyre at -110. Both arrays must keep the same order.
  for (int k = 1; k < 6; ++k)
    fn_vLine(std::string("xstring Xst_MenuPit_") + a_szTyres[k] + " -" + std::to_string(10 + 20 * k) +
             " +70 right $S " + a_szTyreText[k] + " Fad_MenuPit_Global Frm_MenuPit_Main");
  // Cockpit instruments of every sample team over its cockpit picture. The picture is made
  // for a 640-pixel screen and grows with a wider one, so the places are fractions of the
  // HUD view above its cut (spans of 639 by 439 pixels on a 640x480 screen): the instruments
  // stay on their dials.
  auto fn_szX = [](int32_t x) { return fn_szFraction(x, 639, '+'); };
  // Heights are given upwards from the lower edge, hence the minus: 26 pixels of 439 become
  // "-.0592255". The texts below are [noframe], so the fractions apply to the view and not to a
  // frame.
  auto fn_szY = [](int32_t y) { return fn_szFraction(y, 439, '-'); };
  // Each of the eleven teams gets the same 20 texts at the same places: eight readings and units,
  // four rev lights and eight car parts. Only the name prefix differs.
  for (int32_t t = 0; t < 11; ++t) {
    // Names hold the first five characters of the team name. Two teams that begin with the same
    // five would get texts of equal names, so a new team has to differ within them.
    const std::string p = "xstring Xst_" + WRT_fn_szSampleTeamName(t).substr(0, 5) + "_";
    fn_vLine(p + "Speed " + fn_szX(200) + " " + fn_szY(26) + " middle $D [nostring] [nofade] [noframe]");
    // The unit has the same x as the speed and sits 12 pixels lower, at 14 against 26. The rev
    // counter and its unit are paired in the same way, 16 pixels apart.
    fn_vLine(p + "SpeedUnit " + fn_szX(200) + " " + fn_szY(14) + " middle $D KM/H [nofade] [noframe]");
    fn_vLine(p + "RevCounter +.5 " + fn_szY(30) + " middle $D [nostring] [nofade] [noframe]");
    fn_vLine(p + "RevUnit +.5 " + fn_szY(14) + " middle $D RPM [nofade] [noframe]");
    fn_vLine(p + "Gear " + fn_szX(440) + " " + fn_szY(24) + " middle $D [nostring] [nofade] [noframe]");
    fn_vLine(p + "Fuel +.62 " + fn_szY(40) + " right $D [nostring] [nofade] [noframe]");
    // Ends at the same +.62 as the fuel reading and sits 14 pixels below it, so right alignment
    // keeps the two in one column.
    fn_vLine(p + "RevFuel +.62 " + fn_szY(26) + " right $D [nostring] [nofade] [noframe]");
    fn_vLine(p + "PitLed +.38 " + fn_szY(40) + " left $D -P [nofade] [noframe]");
    const char *a_szLeds[4] = {"RevCLedY1", "RevCLedY2", "RevCLedR1", "RevCLedR2"};
    // The lights start at 290, 306, 322 and 338 of 639 pixels, 16 apart: the two yellow names
    // first, then the red ones.
    for (int k = 0; k < 4; ++k)
      fn_vLine(p + a_szLeds[k] + " " + fn_szX(290 + 16 * k) + " " + fn_szY(62) + " left $D -* [nofade] [noframe]");
    const char *a_szParts[8] = {"FrontWing", "Nose",          "FrontLeftWheel", "FrontRightWheel",
                                "Chassis",   "RearLeftWheel", "RearRightWheel", "BackWing"};
    // The parts stand in one row along the lower edge, 8 pixels up, from x = 20 to x = 90 in steps
    // of 10. The array order is the order on the screen.
    for (int k = 0; k < 8; ++k)
      fn_vLine(p + a_szParts[k] + " " + fn_szX(20 + 10 * k) + " " + fn_szY(8) + " left $D xo [nofade] [noframe]");
  }
  return a;
}

// Both sections hold the same lines with the same places. The full screen uses typo018 for $F and
// typo012 for $S; the split screen passes typo012 for both, so its large texts become small
// without a layout of their own.
std::string WRT_fn_szSampleHudScript() {
  return "; HUD of the sample installation: one section per screen mode.\n" +
         fn_szSection("full", "typo018", "typo012") + "\n" + fn_szSection("split", "typo012", "typo012");
}

// Builds the five actions from strings kept in the form of the file. The first string has the ten
// fields named in the comment below, the second six words. Nothing replaces font markers here, so
// the real font names must be written, and they have to match names from
// WRT_fn_a_stSampleHudFonts.
std::vector<stWrtHabAction> WRT_fn_a_stSampleHabiActions() {
  // All four arguments are plain strings, so a swapped pair would still compile: the order is
  // first line, texts, layout, keys.
  auto fn_st = [](const char *szLine1, const char *szTexts, const char *szLayout, const char *szKeys) {
    stWrtHabAction st;
    st.szLine1 = szLine1;
    st.szTexts = szTexts;
    st.szLayout = szLayout;
    st.szKeys = szKeys;
    return st;
  };
  // number kind reference font size state mode players x y
  return {
      fn_st("0 0 0 typo012 4 0 -1 0 8700 9850", "Version Version Version Version Version Version", "-",
            "/0 Ctrl V /1 Ctrl B"),
      fn_st("1 13 1 typo018 4 0 -1 0 4000 500", "Circuit Circuit Circuit Circuito Circuito Circuit", "-", "/0 /1"),
      fn_st("2 14 2 typo012 4 0 -1 0 100 9850", "Rasters Rasters Rasters Rasters Rasters Rasters", "/c 8 470",
            "/0 Ctrl F /1 Ctrl G"),
      fn_st("3 15 3 typo012 4 0 -1 0 100 9700", "Graph Graph Graph Graph Graph Graph", "-", "/0 Ctrl R /1 Ctrl T"),
      fn_st("4 16 4 typo012 4 -1 -1 0 0 0", "- - - - - -", "-", "/0 /1"),
  };
}

// Writes the script, the overlay and the key actions, and returns true when all three succeed. The
// font names are taken from the sample fonts themselves, so the list given to the overlay follows
// any font added there.
bool WRT_fn_bWriteSampleHud(const std::string &szInstallDir) {
  std::vector<std::string> a_szFonts;
  for (const stWrtBankFont &st : WRT_fn_a_stSampleHudFonts()) a_szFonts.push_back(st.szName);
  // The order matters: the overlay is built from the script of the same name, "forgrnd", so the
  // script has to be written first. The first failure stops the chain, so later steps are skipped
  // while files already written stay in place.
  return WRT_fn_bWriteHudScript(szInstallDir, "forgrnd", WRT_fn_szSampleHudScript()) &&
         WRT_fn_bBuildHudOverlayFromScript(szInstallDir, "forgrnd", 0, a_szFonts) &&
         WRT_fn_bWriteHabi(szInstallDir, WRT_fn_aHabiLines(WRT_fn_a_stSampleHabiActions()));
}
