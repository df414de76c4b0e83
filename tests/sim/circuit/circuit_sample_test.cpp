// The sample circuits: round trip through writer and reader, every section compared,
// profiles, pit boxes and verges on each; sectors, contact sectors and surface heights on the oval.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "circuit_fixture.h"
#include "core/typedcodes.h"
#include "race/classification.h"
#include "race/race_pending.h"
#include "race/trackcamera.h"
#include "race/timing.h"
#include "sim/car.h"
#include "sim/raytest.h"
#include "sim/sector.h"
#include "tools/writers/circuit_sample.h"
#include "tools/writers/roster_writer.h"

namespace {

// Builds sample circuits in memory, writes and reads them, then checks the loaded globals against
// the written description and against hand-computed geometry. The fixture's SetUp does the write
// and read before each test and keeps the source in m_stSample; the parameterised fixture repeats
// this for each layout. Helpers compare vectors, objects and action pools, turning file indexes
// into the pointers the reader should have made. Later tests use the loaded oval for sector
// searches, downward rays, the lap line's actions, wall and verge flags and quad extents.
bool fn_bSame(const stVector &a, const stVector &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool fn_bSame(const stMatrix &a, const stMatrix &b) {
  for (int i = 0; i < 3; ++i)
    if (!fn_bSame(a.a_stRow[i], b.a_stRow[i])) return false;
  return true;
}

// The counts are asserted before the loops, which index the loaded arrays by the written sizes. A
// failed ASSERT leaves this helper only; the calling test carries on with its next check, and the
// trace text tells which object was meant.
void fn_vCompareObject(const stObjet *p_stObj, const stWrtObject &stW, const char *szWhat) {
  SCOPED_TRACE(szWhat);
  ASSERT_EQ(p_stObj->Nb_Sommets, static_cast<int>(stW.a_stVertices.size()));
  ASSERT_EQ(p_stObj->Nb_Triangles, static_cast<int>(stW.a_stTriangles.size()));
  ASSERT_EQ(p_stObj->Nb_Quadrilateres, static_cast<int>(stW.a_stQuads.size()));
  EXPECT_EQ(p_stObj->Rayon, stW.lRadius);
  for (size_t i = 0; i < stW.a_stVertices.size(); ++i) {
    ASSERT_TRUE(fn_bSame(p_stObj->P_Sommet[i], stW.a_stVertices[i])) << i;
    ASSERT_TRUE(fn_bSame(p_stObj->P_Normale[i], stW.a_stNormals[i])) << i;
  }
  for (size_t i = 0; i < stW.a_stQuads.size(); ++i) {
    const stQuadrilatere &stQ = p_stObj->P_Quadrilatere[i];
    const stWrtFace &stF = stW.a_stQuads[i];
    ASSERT_TRUE(fn_bSame(stQ.stNormal, stF.stNormal) && fn_bSame(stQ.stNormal012, stF.stNormal012) &&
                fn_bSame(stQ.stNormal023, stF.stNormal023))
        << i;
    ASSERT_EQ(std::memcmp(stQ.a_wVertex, stF.a_wVertex, sizeof stQ.a_wVertex), 0) << i;
    ASSERT_EQ(stQ.ucContactFlags, stF.ucContact) << i;
    ASSERT_EQ(stQ.ucBump, stF.ucBump) << i;
    ASSERT_EQ(stQ.ucFlags2, stF.ucFlags2) << i;
    ASSERT_EQ(stQ.wFileValue, stF.wValue) << i;
    ASSERT_EQ(stQ.ucRenderFlags, stF.ucRender) << i;
    // The textured bit decides which member of Des_T is meaningful: a texture description pointer
    // when set, a plain colour otherwise. Reading the other one would compare unrelated data.
    if (stF.ucRender & C_ucFaceTextured) {
      // Bound to a texture of the circuit's project.
      ASSERT_NE(stQ.Des_T.T_Des, nullptr) << i;
      const stTextureProject &stP = g_ax_stTextureProjects[g_lCircuitTextureProject];
      ASSERT_GE(stQ.Des_T.T_Des->wTexture, stP.lFirstTexture) << i;
      ASSERT_LT(stQ.Des_T.T_Des->wTexture, stP.lFirstTexture + stP.lNbTextures) << i;
    } else {
      ASSERT_EQ(stQ.Des_T.ulColour, stF.ulColour) << i;
    }
  }
}

// Checks that a pool keeps the file's node order: node i comes from written action i, and its next
// index has become a pointer into the same pool, with a negative index becoming null. The count is
// asserted first because the loop indexes the pool.
void fn_vCompareActions(int32_t lPool, const std::vector<stWrtAction> &a_stW) {
  const stEventPool &stPool = g_a_stEventPools[lPool];
  ASSERT_EQ(stPool.uwCount, a_stW.size());
  for (size_t i = 0; i < a_stW.size(); ++i) {
    stEventType *p_stType = &Evenements[a_stW[i].lType];
    EXPECT_EQ(stPool.p_stNodes[i].p_fnAction, p_stType->p_fnAction);
    // A type whose parameter size is zero gets a null parameter, whatever index the file gives.
    EXPECT_EQ(stPool.p_stNodes[i].p_vParam,
              p_stType->uwParamSize ? fn_p_vGetEventParameters(p_stType, a_stW[i].lParam) : nullptr);
    EXPECT_EQ(stPool.p_stNodes[i].p_stNext, a_stW[i].lNext < 0 ? nullptr : &stPool.p_stNodes[a_stW[i].lNext]);
  }
}

// Loads a sample circuit afresh for each test. m_stSample stays as written, so tests can compare
// the globals with it.
class SampleCircuitTest : public CircuitFileTest {
protected:
  stWrtCircuit m_stSample;
  // Derived fixtures choose another circuit by overriding this. It is called from SetUp, when the
  // object is fully constructed, so the override takes effect; a call from the constructor would
  // not reach it.
  virtual stWrtTrackLayout fn_stLayout() const { return WRT_fn_stSampleLayout(); }
  void SetUp() override {
    // The base fixture has to be set up first, as the write and read below depend on it.
    CircuitFileTest::SetUp();
    const stWrtTrackLayout stL = fn_stLayout();
    const std::string szFile = std::string(stL.szName) + ".TR6";
    m_stSample = WRT_fn_stMakeCircuit(stL);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the checks do not run on a
    // circuit that was never written.
    ASSERT_TRUE(WRT_fn_bWriteCircuit(szFile.c_str(), m_stSample));
    fn_vRead(szFile.c_str());
  }
};

// The same checks on each sample circuit.
class SampleCircuitsTest : public SampleCircuitTest, public ::testing::WithParamInterface<stWrtTrackLayout (*)()> {
protected:
  // The parameter is a function pointer; calling it builds the layout at set-up time.
  stWrtTrackLayout fn_stLayout() const override { return GetParam()(); }
};
INSTANTIATE_TEST_SUITE_P(SampleCircuits, SampleCircuitsTest,
                         ::testing::Values(WRT_fn_stSampleLayout, WRT_fn_stGrandPrixLayout),
                         [](const ::testing::TestParamInfo<stWrtTrackLayout (*)()> &stI) {
                           // Tests are named after the layout. GoogleTest requires these names to
                           // be unique and made of letters, digits or underscores, which limits
                           // what a layout may be called.
                           return std::string(stI.param().szName);
                         });

// Turns coordinates in metres into fixed-point ones, 65536 to the metre.
stVector V(double x, double y, double z) { return {fn_rFromFloat(x), fn_rFromFloat(y), fn_rFromFloat(z)}; }

} // namespace

TEST_F(SampleCircuitTest, IsALoopOfTheExpectedSize) {
  // The lap stamp is the loop's length in metres.
  EXPECT_GE(g_uwLapStamp, 1500);
  EXPECT_LE(g_uwLapStamp, 3000);
  EXPECT_EQ(g_lNbStartPositions, 22);
  // The lap line, two intermediates and the pit lane's decision, entry and exit lines.
  EXPECT_EQ(g_lNbTriggerLines, 6);
  // Three of the six lines are timed: the lap line and the two intermediates. The pit lane's lines
  // are not.
  EXPECT_EQ(g_lNbTimingPoints, 3);
}

TEST_P(SampleCircuitsTest, EveryCarOfTheSampleRosterHasItsProfileAndEveryTeamItsPitBox) {
  // A car model without a profile silently takes profile 0, and a team without a box
  // uses box 0: the sample data must name them the same way in both files.
  const stWrtRoster stRoster = WRT_fn_stSampleRoster(11);
  ASSERT_EQ(g_lNbCircuitProfiles, 22);
  for (const stWrtRosterDriver &stD : stRoster.a_stDrivers) {
    // Matches are counted instead of stopping at the first, so a duplicate profile fails as well
    // as a missing one.
    int32_t lFound = 0;
    for (int32_t i = 0; i < g_lNbCircuitProfiles; ++i)
      lFound += stD.a_szText[1] == g_a_stComputerDriverProfile[i].szCarModel;
    EXPECT_EQ(lFound, 1) << stD.a_szText[1];
  }
  for (const stWrtRosterTeam &stT : stRoster.a_stTeams) {
    // A team name without a space is compared whole, because find then returns npos and substr
    // takes everything.
    int32_t lFound = 0;
    // A box is labelled with the first word of its team's name.
    for (int32_t i = 0; i < g_lNbPitBoxes; ++i)
      lFound += stT.szName.substr(0, stT.szName.find(' ')) == g_a_stPitBoxes[i].szTeam;
    EXPECT_EQ(lFound, 1) << stT.szName;
  }
}

// Walks the circuit section by section. Counts are asserted where later loops index by them, while
// single values use EXPECT so that one run reports as many differences as possible.
TEST_P(SampleCircuitsTest, RoundTripEverySection) {
  const stWrtCircuit &stW = m_stSample;
  // EVENTS
  for (const stWrtEventType &stT : stW.stEvents.a_stTypes) {
    const stEventType &stE = Evenements[fn_wFindEventTypeByName(stT.szName.c_str())];
    // A type without parameter bytes ends up with no records, whatever count was written.
    EXPECT_EQ(stE.lNbParams, stT.ulSize ? stT.lCount : 0) << stT.szName;
    // Raw bytes can be compared only where a record has the same size in memory as in the file.
    // Macros and macro references are checked through their pointers further down.
    if (stT.ulSize && stE.uwMemSize == stT.ulSize) {
      EXPECT_EQ(std::memcmp(stE.p_ucParams, stT.a_ucParams.data(), stT.a_ucParams.size()), 0) << stT.szName;
    }
  }
  fn_vCompareActions(C_lPoolMacros, stW.stEvents.a_stMacroTable);
  ASSERT_EQ(g_wNbMacros, stW.stEvents.a_lMacros.size());
  const stMacro *a_stMacros = reinterpret_cast<const stMacro *>(g_p_stMacroEventType->p_ucParams);
  // The written index is used directly, so the sample must give each macro a list; a -1, which the
  // format accepts, would index before the pool here.
  for (size_t i = 0; i < stW.stEvents.a_lMacros.size(); ++i)
    EXPECT_EQ(a_stMacros[i].p_stInitial, &g_a_stEventPools[C_lPoolMacros].p_stNodes[stW.stEvents.a_lMacros[i]]);
  const stEventType *p_stInit = fn_p_stFindEventTypeByAction(fn_p_stActionInitMacro);
  for (size_t i = 0; i < stW.stEvents.a_lInit.size(); ++i)
    EXPECT_EQ(reinterpret_cast<const stMacroRef *>(p_stInit->p_ucParams)[i].p_stMacro,
              &a_stMacros[stW.stEvents.a_lInit[i]]);
  // PJ
  ASSERT_EQ(g_lNbArcs, static_cast<int>(stW.stArcs.a_aArcs.size()));
  EXPECT_EQ(g_lNbMainArcs, static_cast<int>(stW.stArcs.ulMainArcs));
  EXPECT_EQ(g_uwLapStamp, stW.stArcs.ulLapStamp);
  EXPECT_EQ(g_bArcsLoaded, 1);
  ASSERT_EQ(g_lNbArcPoints, static_cast<int>(stW.stArcs.a_aPoints.size()));
  for (int i = 0; i < g_lNbArcPoints; ++i) {
    const auto &w = stW.stArcs.a_aPoints[i];
    const stArcPoint &stP = p_stAllPoints[i];
    // A point is written as seven words: position in 0 to 2, direction in 3 to 5 and the distance
    // stamp in 6, kept as 16 bits.
    ASSERT_TRUE(fn_bSame(stP.stPosition, {w[0], w[1], w[2]}) && fn_bSame(stP.stDirection, {w[3], w[4], w[5]})) << i;
    ASSERT_EQ(stP.uwStamp, static_cast<uint16_t>(w[6])) << i;
  }
  for (int i = 0; i < g_lNbArcs; ++i) {
    const auto &a = stW.stArcs.a_aArcs[i];
    const stArc &stA = g_p_stArcs[i];
    // Arc word 2 is kept in bits 5 and 6 of the flags, so a value of 2 is stored as 0x40.
    EXPECT_EQ((stA.ucFlags >> 5) & 3, a[2]);
    EXPECT_EQ(stA.ucNbPoints, a[9]);
    EXPECT_EQ(stA.p_stFirst, &p_stAllPoints[a[10]]);
    // The last point is inclusive: an arc of 3 points starting at 10 ends at 10 + 3 - 1 = 12.
    EXPECT_EQ(stA.p_stLast, &p_stAllPoints[a[10] + a[9] - 1]);
    // Previous and next are used without a test for -1, so the sample arcs must have both
    // neighbours; the linked arc is the one that may be absent.
    EXPECT_EQ(stA.p_stPrev, &g_p_stArcs[a[11]]);
    EXPECT_EQ(stA.p_stNext, &g_p_stArcs[a[12]]);
    EXPECT_EQ(stA.p_stLinked, a[13] < 0 ? nullptr : &g_p_stArcs[a[13]]);
    EXPECT_EQ(stA.a_lValues[3], a[7]);
  }
  EXPECT_STREQ(g_szCircuitName, stW.szName.c_str());
  // RTE
  EXPECT_STREQ(g_szCurrentTextureProject, "CIRCUIT");
  ASSERT_GE(g_lCircuitTextureProject, 0);
  ASSERT_EQ(g_lNbSecteurs, static_cast<int>(stW.a_stSectors.size()));
  // Counts the patches met so that the total can be checked after the loop; otherwise a sector
  // list without patches would pass unnoticed.
  int iPatches = 0;
  for (int s = 0; s < g_lNbSecteurs; ++s) {
    const stSecteur &stS = Liste_Secteurs[s];
    const stWrtSector &stWS = stW.a_stSectors[s];
    fn_vCompareObject(stS.Route, stWS.stRoute, "route");
    EXPECT_EQ(stS.Route->Type, C_ucObjectRoute);
    EXPECT_NE(stS.Route->Englobant, nullptr);
    EXPECT_EQ(stS.p_stIdealTrack, nullptr);
    // The loaded box is taller than the written one, by 2.0 below and 10.0 above, while x and y
    // stay as they were. A written range of -1.0 to 1.0 becomes -3.0 to 11.0.
    EXPECT_TRUE(fn_bSame(stS.Boite_Min, {stWS.stBoxMin.x, stWS.stBoxMin.y, stWS.stBoxMin.z - 2 * C_rOne}));
    EXPECT_TRUE(fn_bSame(stS.Boite_Max, {stWS.stBoxMax.x, stWS.stBoxMax.y, stWS.stBoxMax.z + 10 * C_rOne}));
    for (int q = 0; q < stS.Route->Nb_Quadrilateres; ++q) {
      const stBumpPatch *p_stPatch = stS.Route->P_Quadrilatere[q].Patch;
      // Patches are stored in the order of a_lPatchQuads, so the place where the quad is found in
      // that list is also the index of its patch.
      const auto it = std::find(stWS.a_lPatchQuads.begin(), stWS.a_lPatchQuads.end(), q);
      if (it == stWS.a_lPatchQuads.end()) {
        // A quad that is not listed must have a null patch pointer.
        ASSERT_EQ(p_stPatch, nullptr);
        continue;
      }
      ASSERT_NE(p_stPatch, nullptr);
      // Compared byte for byte, without a tolerance: the coefficients must come through the file
      // unchanged.
      EXPECT_EQ(std::memcmp(p_stPatch->a_fCoef, stWS.a_aPatches[it - stWS.a_lPatchQuads.begin()].data(), 84), 0);
      ++iPatches;
    }
    // Visible lists, both sets.
    ASSERT_EQ(stS.Nb_Visibles, static_cast<int>(stW.a_a_lVisible[s].size()));
    // The file lists sector numbers; the loaded list holds pointers to the sectors themselves.
    for (int k = 0; k < stS.Nb_Visibles; ++k) EXPECT_EQ(stS.Visibles[k], &Liste_Secteurs[stW.a_a_lVisible[s][k]]);
    ASSERT_EQ(stS.Nb_Visibles_Alt, static_cast<int>(stW.a_a_lVisibleAlt[s].size()));
    for (int k = 0; k < stS.Nb_Visibles_Alt; ++k)
      EXPECT_EQ(stS.Visibles_Alt[k], &Liste_Secteurs[stW.a_a_lVisibleAlt[s][k]]);
    // ALO
    ASSERT_EQ(stS.Nb_Halos, static_cast<int>(stW.a_a_stHalos[s].size()));
    for (int k = 0; k < stS.Nb_Halos; ++k) {
      EXPECT_TRUE(fn_bSame(stS.Pos_Halos[k], stW.a_a_stHalos[s][k].stPosition));
      EXPECT_EQ(stS.Halo[k].ulKind, static_cast<uint32_t>(stW.a_a_stHalos[s][k].lKind));
    }
    // ENV: the decor placed in the sector.
    ASSERT_EQ(stS.Nb_Objets, static_cast<int>(stW.stEnv.a_a_stSectorDecor[s].size()));
    for (int k = 0; k < stS.Nb_Objets; ++k) {
      EXPECT_TRUE(fn_bSame(stS.Liste_Objets[k].Position, stW.stEnv.a_a_stSectorDecor[s][k].stPosition));
      EXPECT_TRUE(fn_bSame(stS.Liste_Objets[k].Matrice, stW.stEnv.a_a_stSectorDecor[s][k].stOrientation));
    }
    // LUM: the sector's lights.
    ASSERT_EQ(stS.Nb_Lumieres, static_cast<int>(stW.stLum.a_a_stSectors[s].size()));
    for (int k = 0; k < stS.Nb_Lumieres; ++k) {
      const stWrtLight &stL = stW.stLum.a_a_stSectors[s][k];
      EXPECT_EQ(stS.Lumieres[k].lKind, stL.lKind);
      EXPECT_TRUE(fn_bSame(stS.Lumieres[k].stPosition, stL.stPosition));
      EXPECT_EQ(stS.Lumieres[k].rRange, stL.rRange);
      EXPECT_EQ(stS.Lumieres[k].lFalloff, stL.lFalloff);
    }
  }
  // Only a layout with the bump patch has any, one per slice; for the other the total must be
  // zero.
  EXPECT_EQ(iPatches, fn_stLayout().bBumpPatch ? C_iSamplePatchSlices : 0);
  // ENV: models and movable objects.
  ASSERT_EQ(g_lNbObjetsDecor, static_cast<int>(stW.stEnv.a_stModels.size()));
  for (int m = 0; m < g_lNbObjetsDecor; ++m) {
    const stWrtDecorModel &stM = stW.stEnv.a_stModels[m];
    EXPECT_EQ(Objets_Decor[m]->Nb_Sommets, static_cast<int>(stM.stObject.a_stVertices.size()));
    // Equal counts mean that no sample face was dropped for a zero normal and none became a
    // triangle.
    EXPECT_EQ(Objets_Decor[m]->Nb_Quadrilateres, static_cast<int>(stM.stObject.a_stFaces.size()));
    EXPECT_EQ(Objets_Decor[m]->Masse, stM.rMass);
    EXPECT_EQ(Objets_Decor[m]->Resistance, stM.lResistance);
    EXPECT_EQ(Objets_Decor[m]->Nb_Contacts, static_cast<int>(stM.a_stContacts.size()));
    EXPECT_EQ(Objets_Decor[m]->Englobant->rHalfX, stM.stPrism.rHalfX);
  }
  ASSERT_EQ(g_lNbObjetsCollisionnables, static_cast<int>(stW.stEnv.a_stMovables.size()));
  // Each movable has an entry in the reset table at the same index, which the loop below relies
  // on.
  ASSERT_EQ(g_lNbReinitObjets, g_lNbObjetsCollisionnables);
  for (int i = 0; i < g_lNbObjetsCollisionnables; ++i) {
    EXPECT_TRUE(fn_bSame(Objets_Collisionnables[i].Position, stW.stEnv.a_stMovables[i].stPosition));
    EXPECT_EQ(Tab_Reinit_Objets[i].lModel, stW.stEnv.a_stMovables[i].lModel);
    // Contacts seated in the sector holding the object.
    EXPECT_EQ(Objets_Collisionnables[i].Contacts[0].p_stSector, fn_p_stFindSector(&Objets_Collisionnables[i].Position));
  }
  // LUM: global part.
  ASSERT_EQ(g_lNbGlobalLights, static_cast<int>(stW.stLum.a_stGlobal.size()));
  EXPECT_TRUE(fn_bSame(g_p_stGlobalLights[0].stPosition, stW.stLum.a_stGlobal[0].stPosition));
  // A unit vector in fixed point is rarely exact; 64 units allow an error of about 0.001.
  EXPECT_NEAR(fn_rVectorLength(&g_stGlobalLightParams.stDirection), C_rOne, 64);
  // ANC
  ASSERT_EQ(g_lNbAnimPosition, static_cast<int>(stW.a_stAnimPositions.size()));
  for (int i = 0; i < g_lNbAnimPosition; ++i) {
    EXPECT_TRUE(fn_bSame(g_p_stAvailableAnimPositions[i].stPosition, stW.a_stAnimPositions[i].stPosition));
    EXPECT_EQ(g_p_stAvailableAnimPositions[i].lTrackPoint, static_cast<int32_t>(stW.a_stAnimPositions[i].ulPoint));
  }
  // Cameras
  ASSERT_EQ(g_lNbTrackCameras, static_cast<int>(stW.stCameras.a_stCameras.size()));
  for (int i = 0; i < g_lNbTrackCameras; ++i) {
    const stWrtCamera &stCam = stW.stCameras.a_stCameras[i];
    EXPECT_TRUE(fn_bSame(g_a_stTrackCameras[i].stPosition, stCam.stPosition));
    EXPECT_TRUE(fn_bSame(g_a_stTrackCameraAngles[i], stCam.stAngles));
    // The three camera words are, in order, the spare value, the field of view and the zoom
    // distance.
    EXPECT_EQ(g_a_stTrackCameras[i].lSpare, stCam.a_lWords[0]);
    EXPECT_EQ(g_a_stTrackCameras[i].lFieldOfView, stCam.a_lWords[1]);
    EXPECT_EQ(g_a_stTrackCameras[i].rZoomDistance, stCam.a_lWords[2]);
  }
  ASSERT_EQ(g_lNbCameraSets, static_cast<int>(stW.stCameras.a_stSets.size()));
  // The comparison covers the first camera set; entries are checked by word 0, the mode, and word
  // 2, the forward value.
  const stWrtCameraSet &stWSet = stW.stCameras.a_stSets[0];
  EXPECT_EQ(g_a_stCameraSets[0].wNbEntries, static_cast<int>(stWSet.a_aEntries.size()));
  for (size_t e = 0; e < stWSet.a_aEntries.size(); ++e) {
    EXPECT_EQ(g_a_stCameraSets[0].a_wMode[e], stWSet.a_aEntries[e][0]);
    EXPECT_EQ(g_a_stCameraSets[0].a_wForward[e], stWSet.a_aEntries[e][2]);
  }
  // The tables are indexed by trigger line number, not by position in the file. Each record gives
  // the line, then the entry taken on its first side and the one on its second.
  for (const auto &a_lLine : stWSet.a_aLines) {
    EXPECT_EQ(g_a_stCameraSets[0].a_wFirstSide[a_lLine[0]], a_lLine[1]);
    EXPECT_EQ(g_a_stCameraSets[0].a_wSecondSide[a_lLine[0]], a_lLine[2]);
    EXPECT_EQ(g_a_stCameraSets[0].a_cDirection[a_lLine[0]], 1);
  }
  // Trigger lines, timing points and phases.
  EXPECT_STREQ(g_szTriggerLineSet, stW.stTriggers.szSetName.c_str());
  fn_vCompareActions(C_lPoolTriggerLines, stW.stTriggers.a_stActions);
  for (int i = 0; i < g_lNbTriggerLines; ++i) {
    const stWrtTriggerLine &stL = stW.stTriggers.a_stLines[i];
    const stTriggerLine &stR = g_p_stTriggerLines[i];
    // The written corners run round the gate, bottom 0, bottom 1, top 1, top 0, and the normal
    // comes last. That is why top 1 is matched before top 0.
    EXPECT_TRUE(fn_bSame(stR.stBottom0, stL.a_stGeometry[0]) && fn_bSame(stR.stBottom1, stL.a_stGeometry[1]) &&
                fn_bSame(stR.stTop1, stL.a_stGeometry[2]) && fn_bSame(stR.stTop0, stL.a_stGeometry[3]) &&
                fn_bSame(stR.stNormal, stL.a_stGeometry[4]));
    // The positive index is used unchecked, so each sample line needs an action list in that
    // direction; the negative one may be missing.
    EXPECT_EQ(stR.p_stPositive, &g_a_stEventPools[C_lPoolTriggerLines].p_stNodes[stL.lPositive]);
    // A line without a list for the other way has none.
    if (stL.lNegative < 0) EXPECT_EQ(stR.p_stNegative, nullptr);
    else EXPECT_EQ(stR.p_stNegative, &g_a_stEventPools[C_lPoolTriggerLines].p_stNodes[stL.lNegative]);
  }
  for (int i = 0; i < g_lNbTimingPoints; ++i) {
    EXPECT_EQ(g_p_stTimingPoints[i].p_stLine, &g_p_stTriggerLines[stW.stTriggers.a_stTiming[i].lLine]);
    EXPECT_EQ(std::memcmp(g_p_stTimingPoints[i].a_ucRest, stW.stTriggers.a_stTiming[i].a_ucRest.data(), 28), 0);
  }
  fn_vCompareActions(C_lPoolPhases, stW.stTriggers.a_stPhaseActions);
  EXPECT_STREQ(g_a_stGamePhases[2].szName, "Depart");
  // Each written phase pairs a phase with the index of its first action, and the first pair fills
  // phase 2. A phase that was given no list keeps a null head, as phase 0 shows.
  EXPECT_EQ(g_a_stGamePhases[2].p_stHead,
            &g_a_stEventPools[C_lPoolPhases].p_stNodes[stW.stTriggers.a_xPhases[0].second]);
  EXPECT_EQ(g_a_stGamePhases[0].p_stHead, nullptr);
  // Settings, sky and background.
  const stWrtSettings &stWSt = stW.stSettings;
  const stCircuitSettings &stS = g_stCircuitSettings;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(stS.a_lViewDistances[i], stWSt.a_lViewDistances[i]);
  // The file holds a full word but only its low byte is kept, here and for the clear colour.
  EXPECT_EQ(stS.ucBackgroundFlag, stWSt.ulBackgroundFlag & 0xFF);
  EXPECT_EQ(stS.ucClearColour, stWSt.ulClearColour & 0xFF);
  EXPECT_STREQ(stS.szBackgroundProject, "FOND");
  EXPECT_STREQ(stS.szSkyProject, "CIEL");
  EXPECT_GE(stS.lBackgroundProject, 0);
  EXPECT_GE(stS.lSkyProject, 0);
  EXPECT_EQ(stS.lBackgroundWidth, stWSt.stBackgroundPicture.lWidth);
  EXPECT_EQ(stS.lBackgroundHeight, stWSt.stBackgroundPicture.lHeight);
  // The first seven sky values are copied unchanged; the eighth is halved on reading, so it cannot
  // join this loop.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(stS.a_lSkyValues[i], stWSt.a_lSky[i]);
  EXPECT_EQ(stS.a_lSkyValues[7], stWSt.a_lSky[7] / 2);
  // The flag is not stored in the file: it follows from the sign of sky value 5, and zero counts
  // as on.
  EXPECT_EQ(stS.ucSkyFlag, stWSt.a_lSky[5] >= 0 ? 1 : 0);
  // Sky value 2 goes in the low part with the background flag's byte above it: a value of 10 and a
  // flag of 3 give 10 + 256 x 3 = 778.
  EXPECT_EQ(stS.lSkyDerived, stWSt.a_lSky[2] + 256 * static_cast<int32_t>(stWSt.ulBackgroundFlag & 0xFF));
  // Grid, profiles, pit boxes, background records.
  ASSERT_EQ(g_lNbStartPositions, static_cast<int>(stW.a_stGrid.size()));
  for (int i = 0; i < g_lNbStartPositions; ++i) {
    EXPECT_TRUE(fn_bSame(g_a_stStartPositions[i].stPosition, stW.a_stGrid[i].stPosition));
    EXPECT_TRUE(fn_bSame(g_a_stStartPositions[i].stDirection, stW.a_stGrid[i].stDirection));
  }
  ASSERT_EQ(g_lNbCircuitProfiles, static_cast<int>(stW.a_stProfiles.size()));
  for (int i = 0; i < g_lNbCircuitProfiles; ++i) {
    const stComputerDriverProfile &stP = g_a_stComputerDriverProfile[i];
    EXPECT_STREQ(stP.szCarModel, stW.a_stProfiles[i].szName.c_str());
    EXPECT_EQ(stP.lProfile0, stW.a_stProfiles[i].lProfile0);
    EXPECT_EQ(stP.ucBrakingSkill, stW.a_stProfiles[i].a_ucBytes[2]);
    EXPECT_EQ(stP.lProfile1, stW.a_stProfiles[i].lProfile1);
  }
  ASSERT_EQ(g_lNbPitBoxes, static_cast<int>(stW.a_stPitBoxes.size()));
  for (int i = 0; i < g_lNbPitBoxes; ++i) {
    EXPECT_TRUE(fn_bSame(g_a_stPitBoxes[i].stPosition, stW.a_stPitBoxes[i].stPosition));
    EXPECT_STREQ(g_a_stPitBoxes[i].szTeam, stW.a_stPitBoxes[i].szTeam.c_str());
    // Boxes are loaded without an owner.
    EXPECT_EQ(g_a_stPitBoxes[i].lOwner, -1);
  }
  for (int i = 0; i < 16; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(g_a_stBackgroundRecords[i].a_lValues[k], stW.a_aBackground[i][k]);
}

TEST_F(SampleCircuitTest, SectorOfAPointAndItsContactSectors) {
  // Sectors are 25.0 of centreline each; the start straight runs along +x from the origin.
  struct stCase {
    stVector stPoint;
    int iSector;                 // found by the search
    std::vector<int> a_iContact; // contact sectors from that sector
  };
  // On the straight the sector is x / 25: 310 gives 12.4, so 12, and 599 gives 23.96, so 23. At
  // 300.2 the division says 12, but the box of sector 11 still reaches that far and the search
  // returns it; the contact list then has to contain both.
  const std::vector<stCase> a_stCases = {
      {V(310, 0, 0.5), 12, {12}},
      {V(300.2, 0, 0.5), 11, {11, 12}}, // boxes overlap by a metre
      {V(10, 14, 0.5), 0, {0}},         // on the left verge
      {V(599, -14, 0.5), 23, {23}},
  };
  for (const stCase &stC : a_stCases) {
    stSecteur *p_stFound = fn_p_stFindSector(&stC.stPoint);
    ASSERT_NE(p_stFound, nullptr);
    // The sectors are one array, so the pointer difference is the sector number.
    EXPECT_EQ(p_stFound - Liste_Secteurs, stC.iSector);
    stContactSectors stOut;
    fn_lGetContactSectors(&stC.stPoint, p_stFound, &stOut);
    std::vector<int> a_iGot;
    for (int i = 0; i < stOut.lCount; ++i) a_iGot.push_back(static_cast<int>(stOut.a_p_stSector[i] - Liste_Secteurs));
    EXPECT_EQ(a_iGot, stC.a_iContact);
  }
  // A point in the infield between the two straights, outside the sector boxes, for which the
  // search has to return null.
  const stVector stAway = V(300, 200, 0);
  EXPECT_EQ(fn_p_stFindSector(&stAway), nullptr);
  // Every point along the centreline has between one and five contact sectors.
  for (int i = 0; i < g_lNbArcPoints; ++i) {
    stVector stP = p_stAllPoints[i].stPosition;
    // Raised by half a metre, the same height above the road as the points in the table above.
    stP.z += C_rOne / 2;
    stSecteur *p_stSector = fn_p_stFindSector(&stP);
    ASSERT_NE(p_stSector, nullptr) << i;
    stContactSectors stOut;
    EXPECT_GE(fn_lGetContactSectors(&stP, p_stSector, &stOut), 1) << i;
  }
}

namespace {
// Height of the point above the ground under it: the first ground face of its sector that
// answers, or a large value when none does.
double fn_dHeightAbove(const stVector &stP) {
  stSecteur *p_stSector = fn_p_stFindSector(&stP);
  // The large value cannot come near an expected surface, so a point outside the track fails the
  // caller's comparison and is not taken for ground at zero.
  if (!p_stSector) return 1e9;
  stContactSectors stOut;
  fn_lGetContactSectors(&stP, p_stSector, &stOut);
  // The ray reaches 2.0 down from the point, so a test point must lie above the surface by less
  // than that.
  const tdrReal rDepth = 2 * C_rOne;
  for (int s = 0; s < stOut.lCount; ++s) {
    const stObjet *p_stRoute = stOut.a_p_stSector[s]->Route;
    for (int q = 0; q < p_stRoute->Nb_Quadrilateres; ++q) {
      const stQuadrilatere &stQ = p_stRoute->P_Quadrilatere[q];
      // Walls are passed over, leaving the faces flagged as ground.
      if (!(stQ.ucContactFlags & C_ucContactGround)) continue;
      const int32_t lR = fn_bRayHitsQuad(&stP, rDepth, &stQ, p_stRoute->P_Sommet);
      // A positive result is the part of the depth left below the hit. For a point 0.3 above flat
      // ground about 1.7 of the 2.0 remains, and 2.0 - 1.7 gives the height back.
      if (lR > 0) return (rDepth - lR) / 65536.0;
    }
  }
  return 1e9;
}
} // namespace

TEST_F(SampleCircuitTest, SurfaceHeightOnFlatSlopedBankedAndPatchedFaces) {
  // Both bend points lie on the 45 degree line from the bend's centre, so the radius in each case
  // is simply the factor in front of dC and dS.
  const double dC = std::cos(3.14159265358979 / 4), dS = std::sin(3.14159265358979 / 4);
  struct stCase {
    const char *szName;
    stVector stPoint;
    double dSurface; // computed by hand
    double dTolerance;
  };
  // Worked values: the slope at x = 240 has covered 280 of 560 m, half of 4.0. In the bend, 4 m
  // outside the radius gives 0.06 x 4 = 0.24, and 5 m inside gives -0.30. On the bump, x = 202.5
  // is 1/6 of the way up, so 3/36 - 2/216 = 0.074 of 0.08; x = 216.25 is on the way down with
  // 11/12 of the half left, hence 1694/1728.
  const std::vector<stCase> a_stCases = {
      {"flat start straight", V(300, 2, 0.3), 0.0, 1e-4},
      {"flat straight, left lane", V(450, -3.5, 0.8), 0.0, 1e-4},
      // Back straight from x = 520 to x = -40 rises 4.0: at x = 240 it is at 2.0.
      {"slope of the back straight", V(240, 410, 2.5), 2.0, 0.01},
      {"slope near its top", V(-30, 408, 4.2), 4.0 * 550 / 560, 0.01},
      // Fast bend, centre (520, 290), radius 120, banked 0.06 up to the outside.
      {"banked bend, outside", V(520 + 124 * dC, 290 + 124 * dS, 0.7), 0.06 * 4, 0.02},
      {"banked bend, inside", V(520 + 115 * dC, 290 + 115 * dS, 0.2), -0.06 * 5, 0.02},
      // The hump over x = 200..230 of the start straight, 0.08 high: up over 15 m and down
      // over 15 m, h (3 y^2 - 2 y^3) with y the share of the half covered.
      {"bump patch, foot", V(200.5, 1, 0.5), 0.08 * (3.0 / 900 - 2.0 / 27000), 1e-4},
      {"bump patch, first slice", V(202.5, 1, 0.5), 0.08 * (3.0 / 36 - 2.0 / 216), 1e-4},
      {"bump patch, half way up", V(207.5, -2, 0.5), 0.04, 1e-4},
      {"bump patch, third slice", V(212.5, 4, 0.5), 0.08 * (75.0 / 36 - 250.0 / 216), 1e-4},
      {"bump patch, crest", V(215, 1, 0.5), 0.08, 1e-4},
      {"bump patch, fourth slice", V(216.25, -5, 0.5), 0.08 * 1694.0 / 1728, 1e-4},
      {"bump patch, half way down", V(222.5, 0, 0.5), 0.04, 1e-4},
      {"bump patch, last slice", V(229, 3, 0.5), 0.08 * (3.0 / 225 - 2.0 / 3375), 1e-4},
      {"after the bump patch", V(231, 3, 0.3), 0.0, 1e-4},
  };
  for (const stCase &stC : a_stCases) {
    const double dHeight = fn_dHeightAbove(stC.stPoint);
    // The surface is found by taking the measured height from the point's own z. The tightest
    // tolerance, 1e-4, is about 6.5 fixed-point units.
    EXPECT_NEAR(stC.stPoint.z / 65536.0 - dHeight, stC.dSurface, stC.dTolerance) << stC.szName;
  }
}

TEST_F(SampleCircuitTest, LapLineRunsItsListsEachWay) {
  g_ucReplayPlaying = 0;
  // The number of competitors is set before the timing and classification are initialised.
  g_lNbCompetitors = 22;
  fn_vInitRaceTiming();
  fn_vInitClassification();
  // A value other than zero in each slot, so that the macro's reset to 0 can be seen. Likewise the
  // camera entry below starts at 2 and not at the 0 it should receive.
  for (stCarEventState &stS : g_a_stCarEventState) stS.lReverb = 5;
  stCar &stTheCar = g_ax_stCars[0];
  stTheCar.lCarIndex = 0;
  // The TV camera set takes the car to its entry 0 at the lap line.
  g_a_lCarCameraEntry[0][2] = 2;
  // The lap line stands across the start straight at x = 120.
  const stVector stA = V(119.8, 1, 0.5), stB = V(120.3, 1, 0.5);
  fn_vDispatchTriggerLines(&stTheCar, &stA, &stB);
  EXPECT_EQ(g_a_stClassificationEntry[0].lLaps, 0); // the lap line is timed
  EXPECT_EQ(g_a_lCarCameraEntry[0][2], 0);
  // Car 7 did not cross the line; checking it shows that the macro acts beyond the crossing car.
  EXPECT_EQ(g_a_stCarEventState[7].lReverb, 0); // the macro resets every car's reverb
  // Preset so that the reset on the way back is visible.
  g_a_stTimingRecord[0].lWrongWayCount = 3;
  fn_vDispatchTriggerLines(&stTheCar, &stB, &stA);
  EXPECT_EQ(g_a_stTimingRecord[0].lWrongWayCount, 0); // "Wrong-Way ON" on the way back
  // Crossing backwards leaves the lap count as it was.
  EXPECT_EQ(g_a_stClassificationEntry[0].lLaps, 0);
  // The count is a shared global, so it goes back to zero for later tests.
  g_lNbCompetitors = 0;
}

TEST_P(SampleCircuitsTest, VergesBesideTheWallsCarryTheProbeFlag) {
  // Each slice has two verges, each sharing its outer edge with a wall (where the banking
  // changes, one of the verge's triangles does); no other face runs the body probes.
  int32_t lNbEdgesOnWalls = 0, lNbWalls = 0;
  for (int32_t s = 0; s < g_lNbSecteurs; ++s) {
    const stObjet *p_stRoute = Liste_Secteurs[s].Route;
    // Corners a verge shares with the walls, and whether it may share fewer than two.
    const auto fn_vCheckVerge = [&](const int16_t *a_wVertex, int32_t lNb, uint8_t ucFlags, uint8_t ucBump, bool bQuad,
                                    int32_t lFace) {
      // A verge is recognised by its data: a ground face whose bump kind is 2. Changing that bump
      // kind in the sample makers would make this test look at the wrong faces.
      const bool bVerge = (ucFlags & C_ucContactGround) && ucBump == 2;
      // Tested in both directions: a verge must have the probe flag, and a ground face that is not
      // a verge must not.
      EXPECT_EQ((ucFlags & C_ucContactProbe) != 0, bVerge) << s << " " << lFace;
      if (!bVerge) return;
      int32_t lShared = 0;
      for (int32_t k = 0; k < p_stRoute->Nb_Quadrilateres; ++k) {
        const stQuadrilatere &w = p_stRoute->P_Quadrilatere[k];
        if (w.ucContactFlags & C_ucContactGround) continue;
        // Corners are matched by position, not by vertex index, so faces that keep their own
        // copies of a vertex still count as touching.
        int32_t lHere = 0;
        for (int32_t i = 0; i < lNb; ++i)
          for (int16_t b : w.a_wVertex)
            lHere += fn_bSame(p_stRoute->P_Sommet[a_wVertex[i]], p_stRoute->P_Sommet[b]) ? 1 : 0;
        // The best match over the sector's walls is kept; two shared corners mean a shared edge.
        lShared = std::max(lShared, lHere);
      }
      // A four-cornered verge must have exactly one edge on a wall. Where a verge is split into
      // two triangles, one of them may touch the wall with a single corner, so triangles are just
      // counted.
      if (bQuad) { EXPECT_EQ(lShared, 2) << s << " " << lFace; }
      lNbEdgesOnWalls += lShared == 2 ? 1 : 0;
    };
    for (int32_t q = 0; q < p_stRoute->Nb_Quadrilateres; ++q) {
      const stQuadrilatere &f = p_stRoute->P_Quadrilatere[q];
      const bool bWall = !(f.ucContactFlags & C_ucContactGround);
      lNbWalls += bWall ? 1 : 0;
      if (bWall) {
        // Walls are checked here because the verge check is run on ground faces alone.
        EXPECT_EQ(f.ucContactFlags & C_ucContactProbe, 0) << s << " " << q;
      } else {
        fn_vCheckVerge(f.a_wVertex, 4, f.ucContactFlags, f.ucBump, true, q);
      }
    }
    for (int32_t t = 0; t < p_stRoute->Nb_Triangles; ++t) {
      const stTriangle &f = p_stRoute->P_Triangle[t];
      fn_vCheckVerge(f.a_wVertex, 3, f.ucContactFlags, f.ucBump, false, t);
    }
  }
  // Without this, a circuit with neither walls nor verges would satisfy the equality below with 0
  // = 0.
  EXPECT_GT(lNbEdgesOnWalls, 0);
  // Each wall must be matched by one verge edge, so a verge triangle losing its contact with the
  // wall shows up here even though the triangle itself is not refused.
  EXPECT_EQ(lNbEdgesOnWalls, lNbWalls);
}

TEST_P(SampleCircuitsTest, EveryRouteReadHasTheExtentsOfItsGroundQuads) {
  int32_t lNbGround = 0;
  for (int32_t s = 0; s < g_lNbSecteurs; ++s) {
    const stObjet *p_stRoute = Liste_Secteurs[s].Route;
    const stQuadBoxes *p_stBoxes = fn_p_stQuadBoxesOf(p_stRoute);
    ASSERT_NE(p_stBoxes, nullptr) << s;
    for (int32_t q = 0; q < p_stRoute->Nb_Quadrilateres; ++q) {
      const stQuadrilatere &f = p_stRoute->P_Quadrilatere[q];
      const stQuadBox &b = p_stBoxes->a_stBox[q];
      if (!(f.ucContactFlags & C_ucContactGround)) {
        // A face that is not ground gets an inverted range, low above high, which no x can
        // satisfy; a range test then skips it without looking at its flags.
        EXPECT_GT(b.rLowX, b.rHighX) << s << " " << q;
        continue;
      }
      ++lNbGround;
      // Two checks together fix the box exactly: here the corners must lie within it, and below
      // each bound must equal a corner's coordinate. The first alone would accept a box that is
      // too large.
      for (int16_t v : f.a_wVertex) {
        const stVector &stV = p_stRoute->P_Sommet[v];
        EXPECT_TRUE(stV.x >= b.rLowX && stV.x <= b.rHighX && stV.y >= b.rLowY && stV.y <= b.rHighY) << s << " " << q;
      }
      // Each extent is one of the corners'.
      const auto fn_bCorner = [&](tdrReal r, bool bX) {
        for (int16_t v : f.a_wVertex)
          if ((bX ? p_stRoute->P_Sommet[v].x : p_stRoute->P_Sommet[v].y) == r) return true;
        return false;
      };
      EXPECT_TRUE(fn_bCorner(b.rLowX, true) && fn_bCorner(b.rHighX, true) && fn_bCorner(b.rLowY, false) &&
                  fn_bCorner(b.rHighY, false))
          << s << " " << q;
    }
  }
  // Guards against a pass in which no ground quad was ever examined.
  EXPECT_GT(lNbGround, 0);
}
