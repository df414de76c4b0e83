// Car bank: a round trip of the sample bank and the malformed banks.
#include <gtest/gtest.h>

#include <cstring>

#include "core/ksbf.h"
#include "platform/board.h"
#include "race/roster.h"
#include "render/machines/pc/voodoo/glide_device.h"
#include "render/palette.h"
#include "render/tex_memory.h"
#include "render/tex_project.h"
#include "sim/carbank.h"
#include "tests/sim/cars/cars_fixture.h"
#include "tools/writers/car_bank_writer.h"

namespace {

// Each test builds the sample car bank in memory, alters it if the case needs that, writes it to
// the installation folder and loads it with fn_vReadCarBank, whose results land in global tables.
// Good banks are checked through those tables, while malformed ones must end the process with exit
// code 1 and a message naming the bank file. The roster counts have to be in place before the
// read, because the number of palette names follows the roster's teams.
class CarBankTest : public CarFilesTest {
protected:
  // The base set-up comes first because it makes the folder the bank is written to and selects the
  // race block. The roster values match the 22 cars, 11 liveries and project name that fn_stSample
  // passes to the writer.
  void SetUp() override {
    CarFilesTest::SetUp();
    fn_vOpenCarTextureBoard();
    g_lNbRosterTeams = 11;
    g_lNbRosterDrivers = 22;
    std::strcpy(g_szRosterCarProject, "CARS");
  }
  // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper, not
  // the calling test.
  void fn_vWrite(const stWrtCarBank &stBank) { ASSERT_TRUE(WRT_fn_bWriteCarBank(C_szCarBankFile, stBank)); }
  static stWrtCarBank fn_stSample() { return WRT_fn_stSampleCarBank(22, 11, "CARS"); }
};

TEST_F(CarBankTest, RoundTrip) {
  stWrtCarBank stBank = fn_stSample();
  // One face of livery 2 names a texture the project lacks: a white Gouraud face.
  stWrtSetFace &stMissing = stBank.a_stSets[2].a_stStructures[0].a_stQuads[0];
  stMissing.ucFlags = 0x40;
  stMissing.ulValue = 99;
  stMissing.a_lCoordinates = {0, 0, 7, 0, 7, 7, 0, 7};
  // A face of livery 3 with flags 0x50 keeps them and gets no value.
  stBank.a_stSets[3].a_stStructures[1].a_stTriangles[0].ucFlags = 0x50;
  fn_vWrite(stBank);
  fn_vReadCarBank();
  // The fixture empties the project table, so the bank's project takes index 0.
  EXPECT_EQ(g_lCarTextureProject, 0);
  ASSERT_EQ(g_lNb3DCars, 1);
  EXPECT_STREQ(g_ax_st3DCars[0].szName, "F1");
  const st3DCar &m = *g_ax_st3DCars[0].p_st3DCar;
  ASSERT_EQ(m.lNbStructures, 47);
  const stObjet &stBody = *m.pp_stStructure[0];
  EXPECT_EQ(stBody.Nb_Sommets, 5);
  EXPECT_EQ(stBody.Nb_Quadrilateres, 1);
  EXPECT_EQ(stBody.Nb_Triangles, 1);
  EXPECT_EQ(stBody.Type, C_ucObjectCarStructure);
  EXPECT_EQ(stBody.Resistance, 1000000);
  EXPECT_EQ(stBody.Englobant->rHalfX, 2 << 16);
  // Lengths are 16.16 fixed point: 0.35 x 65536 = 22937.6, cut to 22937.
  EXPECT_EQ(stBody.Englobant->stCentre.z, static_cast<int32_t>(0.35 * 65536));
  ASSERT_EQ(m.lNbDesc, 2);
  const stOODDesc &d = m.p_stOODDesc[0];
  EXPECT_EQ(d.wNbMainObj, 7);
  EXPECT_EQ(d.wNbWheel, 4);
  EXPECT_EQ(d.OODMainObj[0].lNbLevels, 2);
  EXPECT_EQ(d.OODMainObj[0].a_stLevel[1].a_stItem[0].wStructure, 32);
  EXPECT_EQ(d.OODMainObj[0].a_stLevel[0].a_stItem[1].wStructure, 31);
  EXPECT_EQ(d.OODMainObj[0].a_stLevel[0].a_stItem[1].wHitKey, 2);
  EXPECT_EQ(d.OODMainObj[5].lIntact, 35);
  EXPECT_EQ(d.OODWheel[2].lIntact, 5);
  EXPECT_EQ(d.OODWheel[2].a_stLevel[1].a_stItem[0].wStructure, 15);
  ASSERT_EQ(g_lNbDescTextCars, 11);
  EXPECT_STREQ(g_ax_stDescTextCars[10].szName, "Livery 11");
  ASSERT_EQ(g_lNbCarModels, 22);
  EXPECT_STREQ(g_ax_stCarModels[21].szName, "CAR21");
  EXPECT_EQ(g_ax_stCarModels[21].p_st3DCar, &m);
  // Pointers are compared, not contents: the last of the 22 cars must share the data of the last
  // of the 11 liveries.
  EXPECT_EQ(g_ax_stCarModels[21].p_stDescText, g_ax_stDescTextCars[10].p_stDescText);
  const stDescText &stLivery1 = g_ax_stDescTextCars[1].p_stDescText[0];
  EXPECT_EQ(stLivery1.lNbQuads, 1);
  EXPECT_EQ(stLivery1.p_ucQuadFlags[0], 0x10);
  // The sum is 0x5A8F57, which already fits in 24 bits, so the mask cuts nothing here.
  EXPECT_EQ(stLivery1.p_stQuadValue[0].ulColour, static_cast<uint32_t>((0x3A5F17 + 0x203040) & 0xFFFFFF));
  const stDescText &stLivery2 = g_ax_stDescTextCars[2].p_stDescText[0];
  // The face was written with flags 0x40 and value 99; both are replaced on reading.
  EXPECT_EQ(stLivery2.p_ucQuadFlags[0], 0x20);
  EXPECT_EQ(stLivery2.p_stQuadValue[0].ulColour, 0xFFFFFFu);
  const stDescText &stLivery3 = g_ax_stDescTextCars[3].p_stDescText[1];
  EXPECT_EQ(stLivery3.p_ucTriangleFlags[0], 0x50);
  EXPECT_EQ(stLivery3.p_stTriangleValue[0].ulColour, 0u);
}

TEST_F(CarBankTest, EmptyDescriptorCountsGetNoArray) {
  stWrtCarBank stBank = fn_stSample();
  stBank.a_stModels[0].a_stDescs[1].a_stMain.clear();
  fn_vWrite(stBank);
  fn_vReadCarBank();
  EXPECT_EQ(g_ax_st3DCars[0].p_st3DCar->p_stOODDesc[1].wNbMainObj, 0);
  // An empty list gives a null pointer, so code that walks the main objects must go by wNbMainObj.
  EXPECT_EQ(g_ax_st3DCars[0].p_st3DCar->p_stOODDesc[1].OODMainObj, nullptr);
}

// The project names one palette per racing team of the roster, however many teams it has.
TEST_F(CarBankTest, PaletteNamesOnePerTeamOfTheRoster) {
  g_lNbRosterTeams = 3;
  g_lNbRosterDrivers = 6;
  // A stale count from a larger roster: the read must replace it with 3, not add to it or keep it.
  g_lNbGameCars = 11;
  fn_vWrite(WRT_fn_stSampleCarBank(6, 3, "CARS"));
  fn_vReadCarBank();
  EXPECT_EQ(g_lNbGameCars, 3);
  ASSERT_EQ(g_lNbPLSNames, 3);
  // Palette names count from 0, so the third team's is L2.
  EXPECT_STREQ(pp_cPLSNames[2], "L2");
  EXPECT_EQ(g_lNbDescTextCars, 3);
  EXPECT_EQ(g_lNbCarModels, 6);
}

struct BadBank {
  const char *szName;
  // A plain function pointer is enough because the lambdas below capture nothing.
  void (*p_fnBreak)(stWrtCarBank &);
};
class BadCarBankTest : public CarBankTest, public ::testing::WithParamInterface<BadBank> {};
TEST_P(BadCarBankTest, Refused) {
  stWrtCarBank stBank = fn_stSample();
  GetParam().p_fnBreak(stBank);
  fn_vWrite(stBank);
  // The exit happens in a child process. With the threadsafe style set by the fixture, the child
  // runs this test again from its start, so it writes its own broken bank before reading.
  EXPECT_EXIT(fn_vReadCarBank(), ::testing::ExitedWithCode(1), "BINARY READBUF: Z9TDC.GRS");
}
// Each case breaks one thing in a valid sample. Most indices and counts go just one past the end:
// 23 table entries for 22 records, structure 47 of 0 to 46, model 1 where only 0 exists, set 11 of
// 0 to 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadCarBankTest,
    ::testing::Values(
        // More model-table entries than the table (and the roster's records) hold.
        BadBank{"ModelTableCount", [](stWrtCarBank &b) { b.lModelTableCount = 33; }},
        BadBank{"ModelTableBeyondRecords", [](stWrtCarBank &b) { b.lModelTableCount = 23; }},
        BadBank{"FiveLevels", [](stWrtCarBank &b) { b.a_stModels[0].a_stDescs[0].a_stMain[1].a_aLevels.resize(5); }},
        BadBank{"FiveItems", [](stWrtCarBank &b) { b.a_stModels[0].a_stDescs[0].a_stWheel[3].a_aLevels[0].resize(5); }},
        BadBank{"StructureIndex",
                [](stWrtCarBank &b) { b.a_stModels[0].a_stDescs[0].a_stWheel[0].a_aLevels[1][0].wStructure = 47; }},
        BadBank{"ModelIndex", [](stWrtCarBank &b) { b.a_stRecords[4].ulModel = 1; }},
        BadBank{"TextureSetIndex", [](stWrtCarBank &b) { b.a_stRecords[4].ulTextureSet = 11; }},
        BadBank{"TooManySetStructures",
                [](stWrtCarBank &b) { b.a_stSets[0].a_stStructures.resize(48, b.a_stSets[0].a_stStructures[0]); }},
        BadBank{"LongName", [](stWrtCarBank &b) { b.a_stRecords[0].szName = std::string(32, 'C'); }}),
    [](const ::testing::TestParamInfo<BadBank> &x) { return std::string(x.param.szName); });

TEST_F(CarBankTest, FormatWord) {
  fn_vWrite(fn_stSample());
  // The format word is the first word of the stream: rewrite the file with another.
  stKSBFFile stFile;
  // Creating the file again replaces the sample, leaving just these four bytes in the stream. The
  // CHEKSUM message, unlike READBUF in the other cases, shows that the word is refused before the
  // rest is read.
  ASSERT_TRUE(KSBF_fn_bCreateFormat(C_szCarBankFile, KSBF_eFormatCarBank, 1, &stFile));
  const uint8_t a_uc[4] = {44, 3, 0, 0};
  KSBF_fn_vWrite(a_uc, 4, &stFile);
  KSBF_fn_vClose(&stFile);
  KSBF_fn_vSelectVariant(KSBF_eVariantFirst);
  EXPECT_EXIT(fn_vReadCarBank(), ::testing::ExitedWithCode(1), "BINARY CHEKSUM: Z9TDC.GRS");
}

} // namespace
