// Circuit files: minimal and malformed files, the older object layout, the events section.
#include <filesystem>
#include <functional>

#include "circuit_fixture.h"
#include "race/game_state.h"
#include "race/race_pending.h"
#include "sim/car.h"
#include "render/object_faces.h"
#include "sim/object3d.h"
#include "core/ksbf.h"
#include "tools/writers/circuit_writer.h"
#include "replay/replay_records.h"

namespace {

// Writes small circuit files with the test writer, reads them back through the fixture and
// compares the loader's global tables with what was written. Well-formed tests describe a circuit
// in a stWrtCircuit, write it under a file name, call fn_vRead and inspect the globals. The
// malformed cases each damage a copy of the same two-sector circuit and expect the reader to end
// the process with exit code 1 and a message naming the check and the file. Other tests drive
// single stream readers directly. The results live in globals, so a test reading several circuits
// resets them between reads.
stWrtCircuit fn_stTwoSectors() {
  return WRT_fn_stMinimalCircuit(
      "Mini", {WRT_fn_stMakeFlatSector(0, 0, 10 * C_rOne, 0), WRT_fn_stMakeFlatSector(10 * C_rOne, 0, 10 * C_rOne, 0)});
}

// A decor model whose texture block names the circuit's project (so it is skipped).
stWrtDecorModel fn_stBoxModel() {
  // The contact layout is what makes this model useful: two contacts of mass 5.0, at x = 0 and x =
  // 1.0, put the mass centre near x = 0.5, away from the box's own origin. A reader that does not
  // move the origin is therefore noticed.
  stWrtDecorModel stM;
  stM.szName = "Box\\MiniTex";
  stM.stTexture = WRT_fn_stMakeCircuitProject("MiniTex", 1);
  stM.stObject = WRT_fn_stMakeOldBox(2 * C_rOne, 2 * C_rOne, 2 * C_rOne, 0x112233);
  stM.rMass = 10 * C_rOne;
  for (int k = 0; k < 2; ++k) {
    stContact stC{};
    stC.rMass = 5 * C_rOne;
    stC.stLocal = {k ? C_rOne : 0, 0, 0};
    stM.a_stContacts.push_back(stC);
  }
  return stM;
}

} // namespace

TEST_F(CircuitFileTest, MinimalCircuitReadsWithEmptySections) {
  ASSERT_TRUE(WRT_fn_bWriteCircuit("Mini.TR6", fn_stTwoSectors()));
  fn_vRead("Mini.TR6");
  EXPECT_STREQ(g_szCircuitName, "Mini");
  ASSERT_EQ(g_lNbSecteurs, 2);
  EXPECT_EQ(Liste_Secteurs[1].Route->Type, C_ucObjectRoute);
  // The reader deepens a sector's box by 2.0 below and 10.0 above. The flat sector is written with
  // z from -1.0 to 1.0, which gives -3.0 and 11.0 here.
  EXPECT_EQ(Liste_Secteurs[1].Boite_Min.z, -3 * C_rOne);
  EXPECT_EQ(Liste_Secteurs[1].Boite_Max.z, 11 * C_rOne);
  EXPECT_EQ(Liste_Secteurs[0].Liste_Objets, nullptr);
  EXPECT_EQ(Liste_Secteurs[0].Route->P_Quadrilatere[0].Patch, nullptr);
  EXPECT_EQ(g_lNbArcs, 0);
  EXPECT_EQ(g_lNbTriggerLines, 0);
  EXPECT_EQ(g_lNbTrackCameras, 0);
  // No ENV section: ten spare movable records with room for eight contacts each.
  EXPECT_EQ(g_lNbObjetsCollisionnables, 0);
  // The table must exist even though the object count is zero, and the assertion stops the test
  // before the loop below would index a null pointer.
  ASSERT_NE(Objets_Collisionnables, nullptr);
  for (int i = 0; i < C_lNbSpareMovables; ++i) EXPECT_NE(Objets_Collisionnables[i].Contacts, nullptr);
  EXPECT_EQ(g_lNbGlobalLights, 0);
  EXPECT_EQ(g_wNbGamePhases, 4);
}

TEST_F(CircuitFileTest, DecorModelsInTheOlderLayoutAndPlacedObjects) {
  stWrtCircuit stC = fn_stTwoSectors();
  stC.stEnv.bPresent = true;
  stWrtDecorModel stModel = fn_stBoxModel();
  // A dropped face (zero normal) and a named-face form.
  stModel.ulFaceForm = 1;
  // Taken by value before face 0 gets its attribute word, so the later edit of that face does not
  // reach the copy and the push_back cannot invalidate it.
  stWrtOldFace stDropped = stModel.stObject.a_stFaces[0];
  stDropped.stNormal = {0, 0, 0};
  stModel.stObject.a_stFaces.push_back(stDropped);
  // This word and the face colour 0x112233 hold the same three bytes in opposite order, so a
  // reader that mixed up the two fields would fail the checks further down.
  stModel.stObject.a_stFaces[0].ulAttributes = 0x332211;
  stC.stEnv.a_stModels.push_back(stModel);
  // One object-event action of a type without parameters.
  int32_t lType = 0;
  while (lType < g_wNbEventTypes && Evenements[lType].uwParamSize != 0) ++lType;
  // If the search ran off the end, lType would equal the registry size and the action written next
  // would name a type that does not exist.
  ASSERT_LT(lType, g_wNbEventTypes);
  // An action is written as type, parameter index and next index; a next of -1 ends the list.
  stC.stEnv.a_stObjectActions = {{lType, 0, -1}};
  stWrtPlaced stP;
  // x = 15.0 lies in the second sector, which covers 10.0 to 20.0. The contact check below relies
  // on that.
  stP.stPosition = {15 * C_rOne, 5 * C_rOne, 0};
  // Two event links, each a pair (action, value).
  stP.a_stLinks = {{0, 77}, {-1, 5}};
  // The same placement serves as a movable object and as decor, so both placement paths are read
  // from identical data.
  stC.stEnv.a_stMovables.push_back(stP);
  // One list per sector, the second empty. The decor goes to sector 0 although its position is in
  // sector 1: the file's list decides where decor belongs, while a movable's contacts get their
  // sector from the position.
  stC.stEnv.a_a_stSectorDecor = {{stP}, {}};
  ASSERT_TRUE(WRT_fn_bWriteCircuit("Decor.TR6", stC));
  fn_vRead("Decor.TR6");
  ASSERT_EQ(g_lNbObjetsDecor, 1);
  const stObjet *p_stModel = Objets_Decor[0];
  EXPECT_EQ(p_stModel->Type, C_ucObjectDecor);
  EXPECT_EQ(p_stModel->Nb_Sommets, 8);
  EXPECT_EQ(p_stModel->Nb_Quadrilateres, 5); // the dropped face is not added
  // Attribute bytes from the lowest: contact flags, second flags, bump kind.
  EXPECT_EQ(p_stModel->P_Quadrilatere[0].ucContactFlags, 0x11);
  EXPECT_EQ(p_stModel->P_Quadrilatere[0].ucFlags2, 0x22);
  EXPECT_EQ(p_stModel->P_Quadrilatere[0].ucBump, 0x33);
  EXPECT_EQ(p_stModel->P_Quadrilatere[0].ucRenderFlags, C_ucFaceGouraud);
  EXPECT_EQ(p_stModel->P_Quadrilatere[0].Des_T.ulColour, 0x112233u);
  // Computed half normals are unit vectors.
  const stVector &stN = p_stModel->P_Quadrilatere[4].stNormal012;
  // With z at exactly 1.0 a unit vector has nothing left for x and y, so this face looks straight
  // up.
  EXPECT_EQ(stN.z, C_rOne);
  // The origin moved to the mass centre of the contacts: moment 5.0 x 1.0 = 327680 times the reciprocal of the
  // object's mass 10.0, 2^32 / 655360 = 6553: 327680 x 6553 >> 16 = 32765.
  EXPECT_EQ(p_stModel->Contacts[0].stLocal.x, -32765);
  // The box is 2.0 wide, so vertex 0 starts at x = -1.0 and ends at -65536 - 32765 = -98301. An
  // exact half would be 32768; the truncated reciprocal loses 3 units, so changing the arithmetic
  // to a more precise division would break both checks.
  EXPECT_EQ(p_stModel->P_Sommet[0].x, -C_rOne - 32765);
  ASSERT_EQ(g_lNbObjetsCollisionnables, 1);
  EXPECT_EQ(Objets_Collisionnables[0].Position.x, 15 * C_rOne);
  // The link list keeps file order, is chained in both directions and ends in null. Action index 0
  // becomes a pointer to the first decor node, and -1 becomes a null action while its value 5 is
  // still kept.
  const stEventLink *p_stLink = Objets_Collisionnables[0].Liste_Evenements;
  ASSERT_NE(p_stLink, nullptr);
  EXPECT_EQ(p_stLink->lValue, 77);
  EXPECT_EQ(p_stLink->p_stAction, &g_a_stEventPools[C_lPoolDecor].p_stNodes[0]);
  ASSERT_NE(p_stLink->p_stNext, nullptr);
  EXPECT_EQ(p_stLink->p_stNext->lValue, 5);
  EXPECT_EQ(p_stLink->p_stNext->p_stAction, nullptr);
  EXPECT_EQ(p_stLink->p_stNext->p_stPrev, p_stLink);
  EXPECT_EQ(p_stLink->p_stNext->p_stNext, nullptr);
  // Each placed object needs contacts of its own, because a contact holds the sector it stands in;
  // sharing the model's array would make objects overwrite one another's sectors.
  EXPECT_NE(Objets_Collisionnables[0].Contacts, p_stModel->Contacts);
  EXPECT_EQ(Objets_Collisionnables[0].Contacts[0].p_stSector, &Liste_Secteurs[1]);
  // The start position is also kept in a separate table, apart from the live object record.
  EXPECT_EQ(Tab_Reinit_Objets[0].stPosition.x, 15 * C_rOne);
  EXPECT_NE(Objets_Collisionnables[1].Contacts, nullptr); // first spare record
  EXPECT_EQ(Liste_Secteurs[0].Nb_Objets, 1);
  EXPECT_EQ(Liste_Secteurs[0].Liste_Objets[0].Position.y, 5 * C_rOne);
}

TEST_F(CircuitFileTest, EventsSectionBindsMacrosAndParameters) {
  stWrtCircuit stC = fn_stTwoSectors();
  stWrtEvents &stE = stC.stEvents;
  // Action tables refer to event types by number, so the numbers are looked up by name instead of
  // being written into the test, which would tie it to the registry order.
  const int32_t lReverb = WRT_fn_lEventType("Reverb Voiture"), lMacro = WRT_fn_lEventType("Macro");
  // Two records of four bytes, lowest byte first: record 0 holds 7 and record 1 holds 9. The
  // different values show at the end of the test which record was used.
  WRT_fn_lAddEventRecords(stE, "Reverb Voiture", {7, 0, 0, 0, 9, 0, 0, 0});
  // Eight bytes per macro, so 16 bytes make two records. They can be left zero because the macros'
  // lists come from a_lMacros, as the swap pair's come from a_xSwap.
  WRT_fn_lAddEventRecords(stE, "Macro", std::vector<uint8_t>(16, 0));
  WRT_fn_lAddEventRecords(stE, "Echange Macros", std::vector<uint8_t>(8, 0));
  // Each list has a single action, so their heads are nodes 0 and 1 of the macro pool, using
  // reverb records 0 and 1 in turn.
  stE.a_lMacros = {WRT_fn_lAddActionList(stE.a_stMacroTable, {{lReverb, 0}}),
                   WRT_fn_lAddActionList(stE.a_stMacroTable, {{lReverb, 1}})};
  stE.a_xSwap = {{0, 1}};
  stC.stTriggers.szSetName = "LIGNES";
  // Parameter 1 selects the second macro, not the second reverb record; it happens to lead there
  // through that macro's own list.
  stC.stTriggers.a_stActions = {{lMacro, 1, -1}};
  // The gate stands at x = 5.0, spans y from 0 to 10.0 and reaches from z = -1.0 to 5.0. With its
  // ends in this order, a move towards +x runs the positive list, here action 0.
  stWrtTriggerLine stL = WRT_fn_stMakeGate({5 * C_rOne, 10 * C_rOne, 0}, {5 * C_rOne, 0, 0}, -C_rOne, 5 * C_rOne);
  stL.lPositive = 0;
  stC.stTriggers.a_stLines = {stL};
  ASSERT_TRUE(WRT_fn_bWriteCircuit("Events.TR6", stC));
  fn_vRead("Events.TR6");
  ASSERT_EQ(g_wNbMacros, 2);
  const stMacro *a_stMacros = reinterpret_cast<const stMacro *>(g_p_stMacroEventType->p_ucParams);
  EXPECT_EQ(a_stMacros[1].p_stInitial, &g_a_stEventPools[C_lPoolMacros].p_stNodes[1]);
  // A freshly read macro has its current list equal to its initial one.
  EXPECT_EQ(a_stMacros[1].p_stCurrent, a_stMacros[1].p_stInitial);
  // Found through its action function, so this also confirms that the pair was attached to the
  // type that performs the swap.
  const stEventType *p_stSwap = fn_p_stFindEventTypeByAction(fn_p_stActionSwapMacros);
  EXPECT_EQ(reinterpret_cast<const stMacroPair *>(p_stSwap->p_ucParams)->p_stB, &a_stMacros[1]);
  // Types not listed keep no records.
  EXPECT_EQ(fn_p_stFindEventTypeByAction(fn_p_stActionCameraVue)->p_ucParams, nullptr);
  // A car crossing the line runs macro 1, which sets its reverb to 9.
  ASSERT_EQ(g_lNbTriggerLines, 1);
  stCar stTheCar{};
  stTheCar.lCarIndex = 2;
  // The move goes from x = 4.0 to 6.0 at y = 5.0 and z = 1.0, well inside the gate's edges, so it
  // clearly crosses.
  const stVector stA = {4 * C_rOne, 5 * C_rOne, C_rOne}, stB = {6 * C_rOne, 5 * C_rOne, C_rOne};
  // The replay flag is global, so it is set here instead of relying on the value an earlier test
  // left.
  g_ucReplayPlaying = 0;
  fn_vDispatchTriggerLines(&stTheCar, &stA, &stB);
  // Traced through the tables: the line runs action 0, which starts macro 1, whose node 1 uses
  // reverb record 1, value 9. A 7 here would mean that an index was bound to the first record. The
  // slot is 2 because the state is kept by car index.
  EXPECT_EQ(g_a_stCarEventState[2].lReverb, 9);
}

namespace {
// One way to spoil a valid circuit. fn_vBreak edits a fresh copy, and szExpected is the code that
// must come before the file name in the error output; it is used as part of a regular expression.
struct stBadCase {
  const char *szName;
  std::function<void(stWrtCircuit &)> fn_vBreak;
  const char *szExpected;
};
} // namespace

using CircuitFileDeathTest = CircuitFileTest;

// GoogleTest runs suites whose name ends in DeathTest ahead of the others, which is why the
// fixture has this alias. A case should break one rule only, or an earlier check may stop the
// reader with another code.
TEST_F(CircuitFileDeathTest, MalformedFilesAreFatalFileErrors) {
  const std::vector<stBadCase> a_stCases = {
      {"type past the registry",
       [](stWrtCircuit &c) {
         // Type 60 must stay at or past the number of registered event types; a registry grown
         // beyond it would need a larger number here.
         c.stEvents.a_stMacroTable = {{60, 0, -1}};
       },
       "ACTIONTYPE"},
      {"next index past the table",
       [](stWrtCircuit &c) {
         // The table holds one node, so index 0 is the last valid one.
         c.stEvents.a_stMacroTable = {{0, 0, 1}};
       },
       "ACTIONNEXT"},
      {"next chain loops",
       [](stWrtCircuit &c) {
         // The chain runs 0, 1, 2 and back to 0. Each index is within the table, so a bounds check
         // accepts it and only loop detection can refuse it.
         c.stEvents.a_stMacroTable = {{0, 0, 1}, {19, 0, 2}, {24, 0, 0}};
       },
       "ACTIONLOOP"},
      {"parameter past the records",
       [](stWrtCircuit &c) {
         // Four bytes make a single reverb record, which leaves parameter 0 as the only valid
         // index; the action asks for 1.
         WRT_fn_lAddEventRecords(c.stEvents, "Reverb Voiture", std::vector<uint8_t>(4, 0));
         c.stEvents.a_stMacroTable = {{WRT_fn_lEventType("Reverb Voiture"), 1, -1}};
       },
       "ACTIONPARAM"},
      {"types out of order",
       [](stWrtCircuit &c) {
         // Macro has its proper size of 8 here, unlike in the next case, so the order of the names
         // is what gets refused.
         c.stEvents.a_stTypes = {{"Macro", 8, 0, {}}, {"Anim Stop", 0, 0, {}}};
       },
       "UNK_TEV"},
      {"parameter size mismatch",
       [](stWrtCircuit &c) {
         c.stEvents.a_stTypes = {{"Macro", 4, 0, {}}};
       },
       "SIZEPEV"},
      {"macro past the records",
       [](stWrtCircuit &c) {
         // Room for one macro record, but two macros are listed. Their -1 means no action list,
         // which keeps the list indexes out of the test.
         WRT_fn_lAddEventRecords(c.stEvents, "Macro", std::vector<uint8_t>(8, 0));
         c.stEvents.a_lMacros = {-1, -1};
       },
       "MACROS"},
      {"macro reference past the macros",
       [](stWrtCircuit &c) {
         WRT_fn_lAddEventRecords(c.stEvents, "Macro", std::vector<uint8_t>(8, 0));
         WRT_fn_lAddEventRecords(c.stEvents, "Init Macro", std::vector<uint8_t>(4, 0));
         c.stEvents.a_lMacros = {-1};
         // With one macro the only valid reference is 0.
         c.stEvents.a_lInit = {3};
       },
       "MACROIDX"},
      {"arc points past the table",
       [](stWrtCircuit &c) {
         c.stArcs.bPresent = true;
         c.stArcs.a_aPoints.resize(4);
         std::array<int32_t, 15> a_lArc{};
         // Word 9 is the number of points and word 10 the first one: three points from index 2
         // reach 2 + 3 - 1 = 4, while the table of four ends at 3. The words set to -1 are the
         // arc's links to others.
         a_lArc[9] = 3;
         a_lArc[10] = 2;
         a_lArc[11] = a_lArc[12] = a_lArc[13] = -1;
         c.stArcs.a_aArcs = {a_lArc};
       },
       "ARCPOINTS"},
      {"visible sector past the count",
       [](stWrtCircuit &c) {
         // The sectors are 0 and 1, so the first number in the list is valid and the second is one
         // too many.
         c.a_a_lVisible[0] = {1, 2};
       },
       "VISIBLE"},
      {"more visible lists than sectors", [](stWrtCircuit &c) { c.a_a_lVisibleAlt.push_back({}); }, "VISIBLE"},
      {"bump-patch quad past the quads",
       [](stWrtCircuit &c) {
         c.a_stSectors[1].a_lPatchQuads = {1};
         // One patch accompanies the one listed quad, so the counts agree and just the quad index
         // is out of range.
         c.a_stSectors[1].a_aPatches.resize(1);
       },
       "BEZIERIDX"},
      {"light arrays past the sectors",
       [](stWrtCircuit &c) {
         c.stLum.bPresent = true;
         c.stLum.a_a_stSectors.resize(3);
       },
       "LUM"},
      {"more cameras than the table",
       [](stWrtCircuit &c) {
         // This count, like the others in the table-size cases, has to exceed the reader's table;
         // enlarging a table means raising the number here too.
         c.stCameras.bPresent = true;
         c.stCameras.a_stCameras.resize(101);
       },
       "CAMERAS"},
      {"more camera sets than the table",
       [](stWrtCircuit &c) {
         c.stCameras.bPresent = true;
         c.stCameras.a_stSets.resize(4);
       },
       "CAMERASETS"},
      {"more camera entries than the table",
       [](stWrtCircuit &c) {
         c.stCameras.bPresent = true;
         c.stCameras.a_stSets.resize(1);
         c.stCameras.a_stSets[0].a_aEntries.resize(100);
       },
       "CAMERAENTRIES"},
      {"camera set naming a trigger line past the table",
       [](stWrtCircuit &c) {
         c.stCameras.bPresent = true;
         c.stCameras.a_stSets.resize(1);
         c.stCameras.a_stSets[0].a_aLines = {{100, 0, 0, 1}};
       },
       "CAMERALINE"},
      {"camera with a zoom distance of 0",
       [](stWrtCircuit &c) {
         c.stCameras.bPresent = true;
         // The three words are a spare value, the field of view and the zoom distance. This case
         // zeroes the last and the next one the middle, with the other kept usable, so both halves
         // of the check are reached.
         c.stCameras.a_stCameras = {{{}, {}, {0, 110000, 0}}};
       },
       "CAMERAZOOM"},
      {"camera with a field of view of 0",
       [](stWrtCircuit &c) {
         c.stCameras.bPresent = true;
         c.stCameras.a_stCameras = {{{}, {}, {0, 0, 40 * C_rOne}}};
       },
       "CAMERAZOOM"},
      {"set entry naming a camera past the cameras",
       [](stWrtCircuit &c) {
         c.stCameras.bPresent = true;
         // The flag makes set entries carry explicit camera numbers. One camera exists, number 0,
         // and the entry asks for 1.
         c.stCameras.ulFormat = C_ulCameraNumbersFlag;
         c.stCameras.a_stCameras = {{{}, {}, {0, 110000, 40 * C_rOne}}};
         c.stCameras.a_stSets.resize(1);
         c.stCameras.a_stSets[0].a_aEntries = {{1, 0, 1, 1}};
         c.stCameras.a_stSets[0].a_lCameras = {1};
       },
       "CAMERANUMBER"},
      {"unnumbered trackside entry past the cameras",
       [](stWrtCircuit &c) {
         c.stCameras.bPresent = true;
         c.stCameras.a_stCameras = {{{}, {}, {0, 110000, 40 * C_rOne}}};
         c.stCameras.a_stSets.resize(1);
         // Without the numbers flag trackside entries take the cameras in turn, so two such
         // entries with one camera leave the second without any.
         c.stCameras.a_stSets[0].a_aEntries = {{1, 0, 1, 1}, {1, 0, 1, 1}};
       },
       "CAMERANUMBER"},
      {"line naming an entry past the set",
       [](stWrtCircuit &c) {
         c.stCameras.bPresent = true;
         c.stCameras.a_stSets.resize(1);
         // Mode 0 keeps the entry from needing a camera, so the absent cameras are not reported
         // first. The set has entry 0 alone, while the line sends the car to entry 1.
         c.stCameras.a_stSets[0].a_aEntries = {{0, 3, 1, 1}};
         c.stCameras.a_stSets[0].a_aLines = {{0, 1, -1, 1}};
       },
       "CAMERALINE"},
      {"timing point naming a trigger line past the lines",
       [](stWrtCircuit &c) {
         c.stTriggers.szSetName = "LIGNES";
         c.stTriggers.a_stLines.resize(2);
         c.stTriggers.a_stTiming.resize(1);
         c.stTriggers.a_stTiming[0].lLine = 2;
       },
       "TIMINGLINE"},
      {"a fourth timing line (the lap line and two intermediates are timed)",
       [](stWrtCircuit &c) {
         c.stTriggers.szSetName = "LIGNES";
         c.stTriggers.a_stLines.resize(4);
         c.stTriggers.a_stTiming.resize(4);
         for (int32_t i = 0; i < 4; ++i) c.stTriggers.a_stTiming[static_cast<size_t>(i)].lLine = i;
       },
       "TIMINGCOUNT"},
      {"more grid slots than the table", [](stWrtCircuit &c) { c.a_stGrid.resize(33); }, "GRID"},
      {"more profiles than the table",
       [](stWrtCircuit &c) {
         c.bProfiles = true;
         // The sample circuits load with 22 profiles, so 23 is the first count refused. The
         // profile flag must be set or the section is not there to be checked.
         c.a_stProfiles.resize(23);
       },
       "PROFILES"},
      {"more pit boxes than the table", [](stWrtCircuit &c) { c.a_stPitBoxes.resize(17); }, "PITBOXES"},
      {"profile name longer than its field",
       [](stWrtCircuit &c) {
         c.bProfiles = true;
         c.a_stProfiles.resize(1);
         c.a_stProfiles[0].szName = std::string(32, 'P');
       },
       "PROFILENAME"},
      {"team name longer than its field",
       [](stWrtCircuit &c) {
         c.a_stPitBoxes.resize(1);
         c.a_stPitBoxes[0].szTeam = std::string(40, 'T');
       },
       "PITTEAM"},
      {"older-layout object with more faces than its count",
       [](stWrtCircuit &c) {
         c.stEnv.bPresent = true;
         stWrtDecorModel stM = fn_stBoxModel();
         // The box has five faces, so a declared count of four is overrun by the last one.
         stM.stObject.lQuads = 4;
         c.stEnv.a_stModels = {stM};
         c.stEnv.a_a_stSectorDecor = {{}, {}};
       },
       "FACECOUNT"},
      {"placed object naming a model past the models",
       [](stWrtCircuit &c) {
         c.stEnv.bPresent = true;
         c.stEnv.a_stMovables.resize(1);
         // No models are written, so even index 0 is past the end.
         c.stEnv.a_stMovables[0].lModel = 0;
       },
       "MODEL"},
      {"route face vertex past the vertices",
       [](stWrtCircuit &c) { c.a_stSectors[0].stRoute.a_stQuads[0].a_wVertex[2] = 4; }, "FACEVERTEX"},
  };
  int iCase = 0;
  for (const stBadCase &stCase : a_stCases) {
    stWrtCircuit stC = fn_stTwoSectors();
    stCase.fn_vBreak(stC);
    // A separate name per case lets the expected message prove that the error names the file being
    // read, not one from an earlier case.
    const std::string szFile = "Bad" + std::to_string(iCase++) + ".TR6";
    ASSERT_TRUE(WRT_fn_bWriteCircuit(szFile.c_str(), stC)) << stCase.szName;
    // The read runs in a child process, so its exit does not end the test and whatever it loaded
    // before failing never reaches the parent's globals. That is why no reset is needed between
    // cases.
    EXPECT_EXIT(fn_vRead(szFile.c_str()), ::testing::ExitedWithCode(1), std::string(stCase.szExpected) + ".*" + szFile)
        << stCase.szName;
  }
}

TEST_F(CircuitFileDeathTest, WrongFormatWordAndTruncatedFile) {
  stWrtCircuit stC = fn_stTwoSectors();
  stC.ulFormatWord = 555;
  ASSERT_TRUE(WRT_fn_bWriteCircuit("Word.TR6", stC));
  EXPECT_EXIT(fn_vRead("Word.TR6"), ::testing::ExitedWithCode(1), "BINARY CHEKSUM.*Word.TR6");
  // A file cut after two blocks: the block layer refuses it at the open (its header word
  // gives another size).
  ASSERT_TRUE(WRT_fn_bWriteCircuit("Cut.TR6", fn_stTwoSectors()));
  // The reader takes a bare file name, but cutting the file needs its full path under the test
  // root.
  const std::string szPath = WRT_fn_szDataPath(m_szRoot, "Cut.TR6", eDataKindCircuits, "");
  std::filesystem::resize_file(szPath, 2 * 28672);
  EXPECT_EXIT(fn_vRead("Cut.TR6"), ::testing::ExitedWithCode(1), "BINARY HEADER: Cut.TR6");
}

TEST_F(CircuitFileTest, EnvWithoutMovablesStillOffersTheSpareRecords) {
  stWrtCircuit stC = fn_stTwoSectors();
  stC.stEnv.bPresent = true;
  stC.stEnv.a_stModels.push_back(fn_stBoxModel());
  ASSERT_TRUE(WRT_fn_bWriteCircuit("NoMove.TR6", stC));
  fn_vRead("NoMove.TR6");
  EXPECT_EQ(g_lNbObjetsDecor, 1);
  EXPECT_EQ(g_lNbObjetsCollisionnables, 0);
  // With no movable objects there is nothing to put back, so the table stays null; the spare
  // records alone do not create it.
  EXPECT_EQ(Tab_Reinit_Objets, nullptr);
  for (int i = 0; i < C_lNbSpareMovables; ++i) {
    EXPECT_NE(Objets_Collisionnables[i].Contacts, nullptr);
    // Spare records have contact storage but no contacts in use until an object is set up in them.
    EXPECT_EQ(Objets_Collisionnables[i].Nb_Contacts, 0);
  }
}

TEST_F(CircuitFileTest, ObjectListInTheOlderLayout) {
  {
    // The writing handle lives in its own scope and is closed before the file is opened again for
    // reading.
    stKSBFFile stFile;
    ASSERT_TRUE(KSBF_fn_bCreateFormat("List.TR6", KSBF_eFormatCircuit, 1, &stFile));
    WRT_fn_vPutU32(&stFile, 0);
    // The second word is the number of objects and must match the two objects written after it.
    WRT_fn_vPutU32(&stFile, 2);
    WRT_fn_vWriteOldObject(&stFile, WRT_fn_stMakeOldBox(C_rOne, C_rOne, C_rOne, 1), false);
    stWrtOldObject stTri;
    stTri.a_stVertices = {{0, 0, 0}, {C_rOne, 0, 0}, {0, C_rOne, 0}};
    stWrtOldFace stF;
    // Three vertices send the face to the triangle table; the corners are then vertices 0, 1 and
    // 2.
    stF.lNbVertices = 3;
    stF.a_lIndex[1] = 1, stF.a_lIndex[2] = 2;
    stTri.a_stFaces = {stF};
    WRT_fn_vWriteOldObject(&stFile, stTri, false);
    KSBF_fn_vClose(&stFile);
  }
  stKSBFFile stFile;
  ASSERT_EQ(KSBF_fn_lOpenFormat("List.TR6", KSBF_eFormatCircuit, &stFile), 0);
  // The race block is selected for the list read alone, and dynamic selection is put back straight
  // after it.
  MEM_fn_vSelectBlock(C_ucGameBlockRace, &m_stRaceBlock);
  int32_t lCount = 0;
  stObjet **a_p_stObjects = fn_p_p_stReadBinaryObjectList(&stFile, &lCount);
  MEM_fn_vSelectDynamic();
  KSBF_fn_vClose(&stFile);
  ASSERT_EQ(lCount, 2);
  EXPECT_EQ(a_p_stObjects[0]->Type, C_ucObjectRoute);
  EXPECT_EQ(a_p_stObjects[0]->Nb_Quadrilateres, 5);
  EXPECT_NE(a_p_stObjects[0]->Liste_Des_I, nullptr);
  EXPECT_EQ(a_p_stObjects[1]->Nb_Triangles, 1);
  EXPECT_EQ(a_p_stObjects[1]->Nb_Quadrilateres, 0);
  // An object without quads has a null table, not an empty one, so code walking the quads has to
  // go by the count.
  EXPECT_EQ(a_p_stObjects[1]->P_Quadrilatere, nullptr);
  EXPECT_EQ(a_p_stObjects[1]->P_Triangle[0].ucRenderFlags, C_ucFaceFlat);
  EXPECT_EQ(a_p_stObjects[1]->P_Triangle[0].a_wVertex[2], 2);
}

// Reading the profiles leaves room for a race: more than 26 competitors in the menus makes the computer count
// 22 minus the humans; exactly 26 is kept. No profile section changes nothing.
TEST_F(CircuitFileTest, ProfilesKeepTheMenusCompetitorCountsWithinARace) {
  // Traced: 2 + 24 = 26 is kept; 2 + 25 = 27 gives 22 - 2 = 20; 1 + 30 = 31 gives 22 - 1 = 21. The
  // last case also has 27 but no profile section, so its 25 stays.
  struct {
    bool bProfiles;
    int32_t lHumans, lComputers, lAfter;
  } a_stCases[] = {{true, 2, 24, 24}, {true, 2, 25, 20}, {true, 1, 30, 21}, {false, 2, 25, 25}};
  for (const auto &c : a_stCases) {
    stWrtCircuit stC = fn_stTwoSectors();
    stC.bProfiles = c.bProfiles;
    // The profile is filled in for the last case as well; bProfiles alone decides whether the
    // section counts.
    stC.a_stProfiles.resize(1);
    stC.a_stProfiles[0].szName = "ZR-7";
    ASSERT_TRUE(WRT_fn_bWriteCircuit("Prof.TR6", stC));
    // Both counts must be set before the read, because it is the read that lowers the computer
    // count.
    g_lNbHumans = c.lHumans;
    g_lNbComputerDrivers = c.lComputers;
    fn_vRead("Prof.TR6");
    EXPECT_EQ(g_lNbComputerDrivers, c.lAfter) << c.lHumans << " " << c.lComputers;
    EXPECT_EQ(g_lNbCircuitProfiles, c.bProfiles ? 1 : 0);
    // The circuit is reset first and the memory block second, so each case starts from an empty
    // state.
    fn_vResetCircuit();
    MEM_fn_vResetBlock(&m_stRaceBlock);
  }
  // The menu counts are shared globals, so they are cleared for the tests that follow.
  g_lNbHumans = g_lNbComputerDrivers = 0;
}

// The background texture is looked up by the background name, here the circuit's own project read before the
// embedded background project.
TEST_F(CircuitFileTest, BackgroundTextureIsFoundByItsName) {
  stWrtCircuit stC = fn_stTwoSectors();
  stC.stSettings.szBackgroundProject = "MiniTex";
  ASSERT_TRUE(WRT_fn_bWriteCircuit("Back.TR6", stC));
  fn_vRead("Back.TR6");
  const stCircuitSettings &stS = g_stCircuitSettings;
  EXPECT_EQ(stS.lBackgroundTexture, g_ax_stTextureProjects[g_lCircuitTextureProject].lFirstTexture);
  // The embedded background project must start at another texture, or the check above would pass
  // whichever project was searched.
  EXPECT_NE(stS.lBackgroundTexture, g_ax_stTextureProjects[stS.lBackgroundProject].lFirstTexture);
}

// The default-record reader takes exactly its 56 bytes of the stream.
TEST_F(CircuitFileTest, DefaultRecordReaderTakesItsFiftySixBytes) {
  {
    stKSBFFile stFile;
    ASSERT_TRUE(KSBF_fn_bCreateFormat("Rec.TR6", KSBF_eFormatCircuit, 1, &stFile));
    // Fourteen words of four bytes make the 56. Each word repeats one byte, from 0x01010101 to
    // 0x0E0E0E0E, so a skipped or repeated word shows up as a wrong value.
    for (uint32_t i = 0; i < 14; ++i) WRT_fn_vPutU32(&stFile, 0x01010101u * (i + 1));
    WRT_fn_vPutU32(&stFile, 0xCAFEu);
    KSBF_fn_vClose(&stFile);
  }
  stKSBFFile stFile;
  ASSERT_EQ(KSBF_fn_lOpenFormat("Rec.TR6", KSBF_eFormatCircuit, &stFile), 0);
  fn_vReadBinaryDefaultRecord(&stFile);
  // The marker sits directly after the record: reading one word too few or too many would return
  // something else here.
  EXPECT_EQ(KSBF_fn_ulReadU32(&stFile), 0xCAFEu);
  KSBF_fn_vClose(&stFile);
  for (int32_t i = 0; i < C_lNbRecordReferenceWords; ++i)
    EXPECT_EQ(static_cast<uint32_t>(g_a_lCircuitRecordReference[i]), 0x01010101u * static_cast<uint32_t>(i + 1)) << i;
}
