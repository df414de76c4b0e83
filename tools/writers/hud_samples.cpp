// The sample installation's HUD.
#include "tools/writers/hud_samples.h"

#include "tools/writers/hud_font.h"

namespace {

// One section; the split-screen one uses the small face in half-height viewports.
std::string fn_szSection(const char *szMode, const char *szFont, const char *szSmall) {
  std::string sz = std::string("[europe_") + szMode + "]\n";
  auto fn_vAdd = [&sz, szFont, szSmall](std::string szLine) {
    for (size_t i; (i = szLine.find("$F")) != std::string::npos;) szLine.replace(i, 2, szFont);
    for (size_t i; (i = szLine.find("$S")) != std::string::npos;) szLine.replace(i, 2, szSmall);
    sz += szLine + "\n";
  };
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
           "frame Frm_Cockpit_Rm +8 +8 [+200] [+58]",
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
           "xstring Xst_Foca_KmH -6 +60 right $S KmH Fad_Foca_Text Frm_Foca_Box",
           "xstring Xst_Foca_TrM -6 +74 right $S Tr/m Fad_Foca_Text Frm_Foca_Box",
           "xstring Xst_StartUp_StartingGrid +.5 +24 middle $F \"STARTING GRID\" Fad_StartUp_Win Frm_StartUp_Box",
           "xstring Xst_StartUp_CircuitWord +.5 +44 middle $S CIRCUIT Fad_StartUp_Win Frm_StartUp_Box",
           "xstring Xst_StartUp_Lights +.5 +.5 middle $F [nostring] Fad_StartUp_Lights [noframe]",
           "xstring Xst_StartUp_RedLightUp +.5 +.45 middle $F ooooo Fad_StartUp_Lights [noframe]",
           "xstring Xst_StartUp_RedLightDown +.5 +.55 middle $F ooooo Fad_StartUp_Lights [noframe]",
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
  sz += "[stop]\n";
  return sz;
}

} // namespace

std::string WRT_fn_szSampleHudScript() {
  return "; HUD of the sample installation: one section per screen mode.\n" +
         fn_szSection("full", "typo018", "typo012") + "\n" + fn_szSection("split", "typo012", "typo012");
}

std::vector<stWrtHabAction> WRT_fn_a_stSampleHabiActions() {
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

bool WRT_fn_bWriteSampleHud(const std::string &szInstallDir) {
  std::vector<std::string> a_szFonts;
  for (const stWrtBankFont &st : WRT_fn_a_stSampleHudFonts()) a_szFonts.push_back(st.szName);
  return WRT_fn_bWriteHudScript(szInstallDir, "forgrnd", WRT_fn_szSampleHudScript()) &&
         WRT_fn_bBuildHudOverlayFromScript(szInstallDir, "forgrnd", 0, a_szFonts) &&
         WRT_fn_bWriteHabi(szInstallDir, WRT_fn_aHabiLines(WRT_fn_a_stSampleHabiActions()));
}
