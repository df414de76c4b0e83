// The sample circuits' ideal tracks: their guide and ideal-track files, a car-parameter
// log recorded over one lap of a computer car, and the ribbon the game builds from them,
// written into the circuit file so that a race can show it.
#include <cstring>
#include <filesystem>
#include <string>

#include "core/input.h"
#include "race/driver.h"
#include "race/ideal_build.h"
#include "race/ideal_speedlog.h"
#include "race/ideal_track.h"
#include "race/views.h"
#include "sim/debris.h"
#include "sim/engine.h"
#include "tools/drive/drive_world.h"
#include "tools/writers/ideal_writer.h"

void fn_vAddSampleDecor(stWrtCircuit &stC);

namespace {

// The lap line crosses the start straight at x = 120.
bool fn_bCrossesLapLine(const stVector &a, const stVector &b) {
  const tdrReal X = 120 * C_rOne;
  return a.x < X && b.x >= X && std::abs(b.y) < 20 * C_rOne;
}

// One lap of a computer car from the grid, logged from the first crossing of the lap line
// to the next, a sample every lSteps simulation steps. False when the car never
// completes the lap.
bool fn_bRecordLap(const std::string &szInstall, const char *szCircuit, int32_t lSteps) {
  static stDriveWorld s_stWorld;
  DRV_fn_vLoadWorld(&s_stWorld, szInstall, 1, 0, szCircuit);
  stPlayerControl &stComputer = g_a_stPlayerControl[C_lComputerControl];
  stComputer.ucDeviceKind = 2;
  stComputer.ucNbButtons = 2;
  stComputer.ucPedalMode = 6;
  stCompetitor *p_stComp = &g_a_stCompetitor[0];
  fn_vSetComputerDriver(p_stComp);
  p_stComp->stPrevBodyPosition = p_stComp->stStuckReference =
      p_stComp->p_stCar->stMeca_.ax_stWheel[C_lBodyRecord].stContactPoint;
  g_ulDebrisSeed = 12345;
  fn_vSeedThrottleCut(12345);
  g_lDeltaTime = C_lDriveStep;
  Table_Joueurs[0].lFollowed = 0;
  std::snprintf(g_szCircuitName, sizeof g_szCircuitName, "%s", szCircuit);
  g_lSpeedLogState = C_lSpeedLogOff;
  fn_lToggleSpeedLog();
  // Frames of lSteps simulation steps, three minutes of race time at most: a lap fits
  // the reader's 2500 samples.
  for (int32_t lFrame = 0; lFrame < 3 * 60 * 60 / lSteps && g_lSpeedLogState != C_lSpeedLogFinished; ++lFrame) {
    for (int32_t k = 0; k < lSteps; ++k) {
      const stVector stBefore = p_stComp->p_stCar->stMeca_.stPosition;
      DRV_fn_vStep(&s_stWorld);
      if (fn_bCrossesLapLine(stBefore, p_stComp->p_stCar->stMeca_.stPosition)) fn_vSpeedLogLapEvent(0);
    }
    fn_vSpeedLogFrame();
    if (g_lSpeedLogState == C_lSpeedLogOff) return false;
  }
  return g_lSpeedLogState == C_lSpeedLogFinished && g_lNbSpeedLogLines > 0;
}

stWrtObject fn_stWriterObject(const stObjet &stO) {
  stWrtObject stW;
  stW.ucType = stO.Type;
  stW.lRadius = stO.Rayon;
  stW.a_stVertices.assign(stO.P_Sommet, stO.P_Sommet + stO.Nb_Sommets);
  stW.a_stNormals.assign(stO.P_Normale, stO.P_Normale + stO.Nb_Sommets);
  stW.a_ucDesI.assign(stO.Liste_Des_I, stO.Liste_Des_I + stO.Nb_Sommets);
  for (int32_t i = 0; i < stO.Nb_Quadrilateres; ++i) {
    const stQuadrilatere &q = stO.P_Quadrilatere[i];
    stWrtFace f;
    f.stNormal = q.stNormal;
    f.stNormal012 = q.stNormal012;
    f.stNormal023 = q.stNormal023;
    std::memcpy(f.a_wVertex, q.a_wVertex, sizeof f.a_wVertex);
    f.ucRender = q.ucRenderFlags;
    f.ucContact = q.ucContactFlags;
    // No texture of the circuit's project: the trajectory pass draws the ideal-line picture.
    f.wTexture = -1;
    const uint8_t a_ucUV[8] = {255, 0, 255, 255, 0, 255, 0, 0};
    std::memcpy(f.a_ucUV, a_ucUV, sizeof a_ucUV);
    stW.a_stQuads.push_back(f);
  }
  if (stO.Englobant) {
    stW.bPrism = true;
    stW.stPrism = *stO.Englobant;
  }
  return stW;
}

} // namespace

// The ideal track of one circuit; lSteps as fn_bRecordLap.
bool fn_bWriteIdealTrack(const std::string &szInstall, const stWrtTrackLayout &stL, int32_t lSteps) {
  const std::string szName = stL.szName, szFile = szName + ".TR6";
  const std::string szGuides = WRT_fn_szDataPath(szInstall, szName + ".GUI", eDataKindCircuits);
  const std::string szPoints = WRT_fn_szDataPath(szInstall, szName + ".RSO", eDataKindCircuits);
  if (!WRT_fn_bWriteGuideFile(szGuides, WRT_fn_a_stGuidePairs(stL)) ||
      !WRT_fn_bWriteIdealTrackFile(szPoints, WRT_fn_a_stIdealPoints(stL)))
    return false;
  // The logger and the build find their files beside the circuit, from the installation.
  std::error_code xError;
  const std::filesystem::path xBefore = std::filesystem::current_path(xError);
  std::filesystem::current_path(szInstall, xError);
  if (xError) return false;
  bool bOk = fn_bRecordLap(szInstall, stL.szName, lSteps);
  if (bOk) {
    fn_vDefineIdealTrackObjectBySector(stL.szName);
    bOk = fn_lCountIdealTrackObjects() == g_lNbSecteurs;
  }
  if (bOk) {
    stWrtCircuit stC = WRT_fn_stMakeCircuit(stL);
    fn_vAddSampleDecor(stC);
    for (int32_t i = 0; i < g_lNbSecteurs && i < static_cast<int32_t>(stC.a_stSectors.size()); ++i) {
      stC.a_stSectors[i].bIdeal = true;
      stC.a_stSectors[i].stIdeal = fn_stWriterObject(*Liste_Secteurs[i].p_stIdealTrack);
    }
    bOk = WRT_fn_bWriteCircuit(szFile.c_str(), stC);
  }
  std::filesystem::current_path(xBefore, xError);
  return bOk;
}

// The oval's lap is logged at 30 samples a second, the longer Grand Prix lap at 15.
bool fn_bWriteSampleIdealTrack(const std::string &szInstall) {
  return fn_bWriteIdealTrack(szInstall, WRT_fn_stSampleLayout(), 2) &&
         fn_bWriteIdealTrack(szInstall, WRT_fn_stGrandPrixLayout(), 4);
}
