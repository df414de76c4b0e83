// Shared by the collision tests: a small car model built in memory (a main body,
// a front and a rear part, four wheels), cars on a flat world and a race block.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/maths.h"
#include "core/mmg.h"
#include "core/shell_util.h"
#include "race/race_pending.h"
#include "sim/car.h"
#include "sim/carbank.h"
#include "sim/circuit.h"
#include "sim/collide.h"
#include "sim/damage.h"
#include "sim/debris.h"
#include "sim/display.h"
#include "sim/integrate.h"
#include "sim/movable.h"
#include "sim/physics_race.h"
#include "sim/prism.h"

constexpr tdrReal R(double d) { return static_cast<tdrReal>(d * 65536.0); }

// Box object of 8 vertices: centre c, half extents h.
inline stObjet *fn_p_stMakeBox(std::vector<std::vector<stVector>> &a_xStore, stVector c, stVector h) {
  a_xStore.emplace_back();
  std::vector<stVector> &a_stV = a_xStore.back();
  for (int i = 0; i < 8; ++i)
    a_stV.push_back({c.x + ((i & 1) ? h.x : -h.x), c.y + ((i & 2) ? h.y : -h.y), c.z + ((i & 4) ? h.z : -h.z)});
  stObjet *p_stObj = static_cast<stObjet *>(MEM_fn_p_vAlloc(sizeof(stObjet)));
  std::memset(static_cast<void *>(p_stObj), 0, sizeof(stObjet));
  fn_vSetObjectAtRest(p_stObj);
  p_stObj->Nb_Sommets = 8;
  p_stObj->P_Sommet = a_stV.data();
  return p_stObj;
}

class CollisionTest : public ::testing::Test {
protected:
  stMemoryBlock m_stRaceBlock{};
  std::vector<std::vector<stVector>> m_a_xVertices;
  st3DCar m_stModel{};
  stObjet *m_a_p_stStruct[7] = {};
  stOODDesc m_stDesc{};
  stOODEntry m_a_stMain[3]{};
  stOODEntry m_a_stWheel[4]{};

  // Wheel offsets: 0 front -y, 1 rear -y, 2 front +y, 3 rear +y.
  static constexpr stVector C_a_stWheelOffset[4] = {
      {R(1.4), R(-0.9), R(0.3)}, {R(-1.4), R(-0.9), R(0.3)}, {R(1.4), R(0.9), R(0.3)}, {R(-1.4), R(0.9), R(0.3)}};

  static void fn_vEntry(stOODEntry &e, int32_t lStruct, int32_t lLevels) {
    e.lIntact = lStruct;
    e.lIntactCompanion = -1;
    e.lNbLevels = lLevels;
    for (int32_t l = 0; l < lLevels; ++l) {
      e.a_stLevel[l].lNbItems = 1;
      e.a_stLevel[l].a_stItem[0] = {static_cast<int16_t>(lStruct), 4, -1};
    }
  }

  void SetUp() override {
    fn_vInitMathTables();
    MEM_fn_vCreateBlock(&m_stRaceBlock, C_a_ulGameBlockSize[C_ucGameBlockRace]);
    MEM_fn_vSelectBlock(C_ucGameBlockRace, &m_stRaceBlock);
    g_lDeltaTime = 1092; // 1/60 s
    g_rRaceTime = R(10);
    g_stRaceOptions.ucDamageMode = C_ucDamageRealistic;
    g_ucGameMode = 1;
    g_ucReplayPlaying = 0;
    g_lNbTriggerLines = 0;
    g_lNb3DCars = 0;
    g_lNbSecteurs = 0;
    m_a_p_stStruct[0] = fn_p_stMakeBox(m_a_xVertices, {0, 0, R(0.5)}, {R(1.2), R(0.8), R(0.4)});
    m_a_p_stStruct[1] = fn_p_stMakeBox(m_a_xVertices, {R(1.7), 0, R(0.4)}, {R(0.5), R(0.8), R(0.3)});
    m_a_p_stStruct[2] = fn_p_stMakeBox(m_a_xVertices, {R(-1.7), 0, R(0.4)}, {R(0.5), R(0.8), R(0.3)});
    for (int w = 0; w < 4; ++w)
      m_a_p_stStruct[3 + w] = fn_p_stMakeBox(m_a_xVertices, {0, 0, 0}, {R(0.3), R(0.12), R(0.3)});
    fn_vEntry(m_a_stMain[0], 0, 2);
    fn_vEntry(m_a_stMain[1], 1, 3);
    fn_vEntry(m_a_stMain[2], 2, 2);
    for (int w = 0; w < 4; ++w) fn_vEntry(m_a_stWheel[w], 3 + w, 3);
    m_stDesc = {0, 3, 4, m_a_stMain, m_a_stWheel};
    m_stModel = {7, m_a_p_stStruct, &m_stDesc, 1, nullptr};
    std::memset(g_a_stCompetitor, 0, sizeof g_a_stCompetitor);
    std::memset(g_ax_stAllCarDamage, 0, sizeof g_ax_stAllCarDamage);
    std::memset(g_a_ucObjectInMotion, 0, sizeof g_a_ucObjectInMotion);
    Objets_Collisionnables = nullptr;
    g_lNbObjetsCollisionnables = 0;
    g_lNbReinitObjets = 0;
    g_lNbDetachedParts = 0;
    g_lNbCompetitors = 0;
  }
  void TearDown() override {
    MEM_fn_vSelectDynamic();
    MEM_fn_vFreeBlockStorage(&m_stRaceBlock);
    Objets_Collisionnables = nullptr;
    g_lNbObjetsCollisionnables = 0;
  }

  // Car i at position p heading along (cos, sin) of yaw, moving at v, mass 800.
  stCompetitor *fn_p_stAddCar(stVector p, tdrReal rYaw, stVector v, uint32_t ulFlags = C_ulCompComputer) {
    const int32_t i = g_lNbCompetitors++;
    stCar &c = g_ax_stCars[i];
    std::memset(&c, 0, sizeof c);
    c.p_st3DCar = &m_stModel;
    c.lCarIndex = i;
    stMeca &m = c.stMeca_;
    const tdrReal co = fn_rCos(rYaw), si = fn_rSin(rYaw);
    m.stOrientation.a_stRow[0] = {co, si, 0};
    m.stOrientation.a_stRow[1] = {-si, co, 0};
    m.stOrientation.a_stRow[2] = {0, 0, C_rOne};
    m.stPosition = p;
    m.stVelocity = v;
    m.rMass = R(800);
    for (int w = 0; w < 4; ++w) {
      m.ax_stWheel[w].stLocalOffset = C_a_stWheelOffset[w];
      m.ax_stWheel[w].rRadius = R(0.3);
    }
    if (!m_stModel.p_stPrisme) fn_vCreateCarPrisme(&c);
    // Display position on the body position: a = ez - body z - body height - cz = 0.
    m.rBodyHeight = m_stModel.p_stPrisme->rHalfZ - m_stModel.p_stPrisme->stCentre.z;
    fn_vUpdateWheelPositions(&m);
    fn_vUpdateCarDisplayMatrix(&c);
    stCompetitor &comp = g_a_stCompetitor[i];
    comp.p_stCar = &c;
    comp.ulFlags = ulFlags;
    return &comp;
  }

  void fn_vCreateDamage() { fn_vCreateAllCarDamage(); }

  // Velocity change of the next physics step from the collision force alone:
  // dv = F dt / m (F in newtons).
  static void fn_vApplyImpulseMinimal(stCar &c) {
    stMeca &m = c.stMeca_;
    for (int k = 0; k < 3; ++k)
      fn_rComp(m.stVelocity, k) +=
          fn_lDiv(static_cast<int64_t>(fn_rComp(m.stImpulse1, k)) * g_lDeltaTime * 65536, m.rMass);
    m.stImpulse1 = m.stImpulse2 = {0, 0, 0};
  }
};
