// The cars' shadow faces at the race load: a Gouraud face in a shadow structure is fatal,
// every other shadow face takes the textured code; the other structures keep theirs.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "race/race_setup.h"
#include "sim/carbank.h"

namespace {

// One car model of 6 structures: 0 the body with its shadow 1 (intact companion), 2 a
// wheel whose shadow 3 is named only by a damage level's item, 4 a spare part drawn
// without shadow, 5 a structure the texture set does not describe. Each structure has
// one triangle and one quadrilateral.
class CarShadowTest : public ::testing::Test {
protected:
  static constexpr int32_t C_lNbStructures = 6, C_lDescribed = 5;
  std::vector<stObjet *> m_a_p_stStructures = std::vector<stObjet *>(C_lNbStructures, nullptr);
  stOODEntry m_a_stMain[2]{}, m_stWheel{};
  stOODDesc m_stDesc{};
  st3DCar m_stCar{};
  stDescText m_a_stDesc[C_lDescribed]{};
  stFaceDesign m_a_stValues[C_lDescribed][2]{};
  uint8_t m_a_ucTriangle[C_lDescribed]{}, m_a_ucQuad[C_lDescribed]{};

  void SetUp() override {
    m_a_stMain[0].lIntact = 0;
    m_a_stMain[0].lIntactCompanion = 1;
    m_a_stMain[1].lIntact = 4;
    m_a_stMain[1].lIntactCompanion = 0xFFFF; // -1 in its low 16 bits: no shadow
    m_stWheel.lIntact = 2;
    m_stWheel.lIntactCompanion = -1;
    m_stWheel.lNbLevels = 2;
    m_stWheel.a_stLevel[1].lNbItems = 1;
    m_stWheel.a_stLevel[1].a_stItem[0].wStructure = 2;
    m_stWheel.a_stLevel[1].a_stItem[0].lCompanion = 0x70003; // structure 3 in the low 16 bits
    m_stDesc.wNbMainObj = 2;
    m_stDesc.OODMainObj = m_a_stMain;
    m_stDesc.wNbWheel = 1;
    m_stDesc.OODWheel = &m_stWheel;
    m_stCar.lNbStructures = C_lNbStructures;
    m_stCar.pp_stStructure = m_a_p_stStructures.data();
    m_stCar.p_stOODDesc = &m_stDesc;
    m_stCar.lNbDesc = 1;
    for (int32_t s = 0; s < C_lDescribed; ++s) {
      m_a_ucTriangle[s] = m_a_ucQuad[s] = 0x20; // Gouraud everywhere but in the shadows
      m_a_stDesc[s] = {1, 1, &m_a_stValues[s][0], &m_a_stValues[s][1], &m_a_ucTriangle[s], &m_a_ucQuad[s]};
    }
    m_a_ucTriangle[1] = 0x40;
    m_a_ucQuad[1] = 0x60;
    m_a_ucTriangle[3] = 0x10;
    m_a_ucQuad[3] = 0x40;
    g_ax_stDescTextCars[0] = stDescTextCar{"Livery 1", m_a_stDesc, C_lDescribed};
    g_lNbDescTextCars = 1;
    // Two roster entries share the model and its texture set.
    for (int32_t r = 0; r < 2; ++r) g_ax_stCarModels[r] = stCarModelEntry{"CAR", &m_stCar, m_a_stDesc, 0, 0};
    g_lNbCarModels = 2;
  }
  void TearDown() override {
    g_lNbCarModels = 0;
    g_lNbDescTextCars = 0;
    g_ax_stCarModels[0] = g_ax_stCarModels[1] = stCarModelEntry{};
    g_ax_stDescTextCars[0] = stDescTextCar{};
  }
};

TEST_F(CarShadowTest, EveryShadowFaceTakesTheTexturedCodeAndTheOtherFacesKeepTheirs) {
  fn_vCheckCarShadowFaces();
  struct stCase {
    int32_t lStructure;
    uint8_t ucTriangle, ucQuad;
  } a_stCases[] = {
      {0, 0x20, 0x20}, // the body itself
      {1, '@', '@'},   // its shadow (textured, textured and Gouraud)
      {2, 0x20, 0x20}, // the wheel
      {3, '@', '@'},   // the wheel's shadow named by a damage level (flat, textured)
      {4, 0x20, 0x20}, // a part without shadow
  };
  for (const stCase &k : a_stCases) {
    EXPECT_EQ(m_a_ucTriangle[k.lStructure], k.ucTriangle) << "structure " << k.lStructure;
    EXPECT_EQ(m_a_ucQuad[k.lStructure], k.ucQuad) << "structure " << k.lStructure;
  }
}

using CarShadowDeathTest = CarShadowTest;

TEST_F(CarShadowDeathTest, AGouraudFaceInAShadowIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct stCase {
    int32_t lStructure;
    bool bQuad;
  } a_stCases[] = {{1, false}, {1, true}, {3, false}, {3, true}};
  for (const stCase &k : a_stCases) {
    uint8_t &ucFace = k.bQuad ? m_a_ucQuad[k.lStructure] : m_a_ucTriangle[k.lStructure];
    const uint8_t ucKept = ucFace;
    ucFace = ' ';
    EXPECT_EXIT(fn_vCheckCarShadowFaces(), ::testing::ExitedWithCode(1), "FILEIO READEXP: GOURAUD on shadow !!!")
        << "structure " << k.lStructure << (k.bQuad ? " quadrilateral" : " triangle");
    ucFace = ucKept;
  }
}

} // namespace
