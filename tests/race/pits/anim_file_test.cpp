// The animation file: a round trip through the writer and the reader, and malformed
// files that end in the file error naming the file.
#include <functional>

#include "pits_fixture.h"
#include "render/tex_project.h"
#include "sim/carbank.h"
#include "sim/object3d.h"

// The reader takes no file name, so the sample has to be written under C_szAnimsFile before the
// call. The same stW then supplies the expected values.
TEST_F(AnimTest, SampleAnimsRoundTrip) {
  const stWrtAnims stW = WRT_fn_stSampleAnims(fn_a_szTeams());
  ASSERT_TRUE(WRT_fn_bWriteAnims(C_szAnimsFile, stW));
  fn_vReadTeamMapPosition();
  ASSERT_EQ(g_bAnimsLoaded, 1);
  ASSERT_EQ(g_stAnimMapInfo.lNbTeams, 3);
  EXPECT_STREQ(g_stAnimMapInfo.p_stTeams[1].szName, "Blue Comets");
  EXPECT_EQ(g_stAnimMapInfo.p_stTeams[2].ulMapPosition, 2u);
  EXPECT_EQ(g_stAnimMapInfo.ulSecondCount, 3u);
  EXPECT_GE(g_stAnimMapInfo.lTextureProject, 0);
  for (int32_t n = 0; n < C_lNbAnimModels; ++n) {
    const stAnimModel &stM = g_ax_stAnimModels[n];
    const stWrtAnimModel &stE = stW.a_stModels[n];
    ASSERT_NE(stM.p_st3DModel, nullptr) << n;
    EXPECT_EQ(stM.p_st3DModel->lNbObjects, static_cast<int32_t>(stE.a_stObjects.size()));
    EXPECT_EQ(stM.p_stTransfos->uwNbFrames, stE.uwFrames);
    EXPECT_EQ(stM.p_stTransfos->ulObjectsPerFrame, stE.ulObjectsPerFrame);
    // Every transform as written.
    for (size_t t = 0; t < stE.a_stTransforms.size(); ++t) {
      // Transforms lie frame after frame in one flat array, so one index serves both tables.
      // ASSERT stops at the first difference instead of reporting the rest.
      const stTransform &a = stM.p_stTransfos->p_stTransforms[t], &b = stE.a_stTransforms[t];
      ASSERT_EQ(a.stPosition.z, b.stPosition.z) << n << " " << t;
      ASSERT_EQ(a.stOrientation.a_stRow[0].z, b.stOrientation.a_stRow[0].z) << n << " " << t;
      ASSERT_EQ(a.stOrientation.a_stRow[2].x, b.stOrientation.a_stRow[2].x) << n << " " << t;
    }
    EXPECT_EQ(stM.ucKind, n < C_lNbTrackAnimModels ? 0 : 1);
    EXPECT_EQ(stM.rFrameRate, stE.lFrameRate);
    EXPECT_EQ(stM.a_cPartMap[0], 0);
    // Five sets for the first model, one per team for team models, else one.
    EXPECT_EQ(stM.lNbSets, n == 0 ? C_lNbFirstModelSets : (stE.ucTeamSets ? 3 : 1)) << n;
    const stObjet *p_stBody = stM.p_st3DModel->pp_stObjects[0];
    EXPECT_EQ(p_stBody->Nb_Quadrilateres, 6);
    ASSERT_NE(stM.p_stSets, nullptr);
    // Set 0 keeps the colours; the team part of another set is shaded, other parts are not.
    const stDescText &stSet0 = stM.p_stSets[0];
    EXPECT_EQ(stSet0.p_stQuadValue[0].ulColour, p_stBody->P_Quadrilatere[0].Des_T.ulColour);
    // Sets follow one another in one array, lNbObjects entries each, so object o of set s is at s
    // * lNbObjects + o. With four objects, entry 4 is object 0 of set 1 and entry 5 its object 1.
    // A model with a single set has no such entries, hence the condition.
    if (stM.lNbSets > 1) {
      const int32_t lObjects = stM.p_st3DModel->lNbObjects;
      EXPECT_NE(stM.p_stSets[lObjects].p_stQuadValue[0].ulColour, p_stBody->P_Quadrilatere[0].Des_T.ulColour);
      EXPECT_EQ(stM.p_stSets[lObjects + 1].p_stQuadValue[0].ulColour,
                stM.p_st3DModel->pp_stObjects[1]->P_Quadrilatere[0].Des_T.ulColour);
    }
  }
  for (int32_t k = 0; k < C_lNbPitObjectModels; ++k) {
    const stPitObjectModel &stP = g_ax_stPitObjectModels[k];
    ASSERT_NE(stP.p_stObjet, nullptr);
    EXPECT_EQ(stP.p_stObjet->Nb_Sommets, static_cast<int16_t>(stW.a_stPitObjects[k].stObject.a_stVertices.size()));
    EXPECT_EQ(stP.lNbSets, stW.a_stPitObjects[k].ucTeamSets ? 3 : 1);
  }
}

// An absent file is not an error, unlike a malformed one: the call returns with the loaded flag at
// 0 and the model pointers null, so callers have to test the flag.
TEST_F(AnimTest, MissingFileLeavesNoModels) {
  fn_vReadTeamMapPosition();
  EXPECT_EQ(g_bAnimsLoaded, 0);
  EXPECT_EQ(g_ax_stAnimModels[0].p_st3DModel, nullptr);
}

using AnimFileDeathTest = AnimTest;

TEST_F(AnimFileDeathTest, MalformedFilesNameTheFile) {
  struct stBadCase {
    const char *szName;
    std::function<void(stWrtAnims &)> fn_vBreak;
    const char *szExpected;
  };
  const std::vector<stBadCase> a_stCases = {
      {"frame count x objects per frame past the file",
       [](stWrtAnims &a) {
         // The product 65535 x 4294967295 needs 48 bits, so the size check must not be made on a
         // 32-bit result.
         a.a_stModels[2].uwFrames = 0xFFFF;
         a.a_stModels[2].ulObjectsPerFrame = 0xFFFFFFFF;
       },
       "BINARY A3DSIZE"},
      {"no frames", [](stWrtAnims &a) { a.a_stModels[0].uwFrames = 0; }, "BINARY A3DSIZE"},
      {"part map naming a part past the objects", [](stWrtAnims &a) { a.a_stModels[3].a_cPartMap[2] = 4; },
       "BINARY ANIMPARTMAP"},
      {"more teams than the roster holds", [](stWrtAnims &a) { a.llTeamCount = 33; }, "BINARY ANIMTEAMS"},
      {"an object count past the file", [](stWrtAnims &a) { a.a_stModels[1].llObjectCount = 0x7FFFFFFF; },
       "BINARY ANIMOBJECTS"},
  };
  int iCase = 0;
  for (const stBadCase &stCase : a_stCases) {
    // Each case starts from a fresh sample, so one broken field does not carry over into the next
    // case.
    stWrtAnims stW = WRT_fn_stSampleAnims(fn_a_szTeams());
    stCase.fn_vBreak(stW);
    const std::string szFile = "Bad" + std::to_string(iCase++) + ".BAR";
    ASSERT_TRUE(WRT_fn_bWriteAnims(szFile.c_str(), stW)) << stCase.szName;
    // The read runs in a child process, which lets the loop go on after the fatal exit. The
    // pattern wants the error code first and the file name after it; the numbered names, Bad0.BAR
    // to Bad4.BAR, tie the message to its own case.
    EXPECT_EXIT(fn_lReadAnimsFile(szFile.c_str()), ::testing::ExitedWithCode(1),
                std::string(stCase.szExpected) + ".*" + szFile)
        << stCase.szName;
  }
}
