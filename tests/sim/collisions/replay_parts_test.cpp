// A detached part through the scene-objects channel: the race's entry carries the part's
// position in the car's frame when it came off; the keyframe keeps it beside the part's
// matrix and position, and showing the keyframe rebuilds the part from its car model and
// places its attachment point in the world.
#include <cstring>

#include "collisions_fixture.h"
#include "race/competitor.h"
#include "race/driver.h"
#include "replay/recorder/seq_heap.h"
#include "replay/recorder/seq_recorder.h"
#include "replay/seq_game.h"
#include "replay/seq_types.h"

TEST_F(CollisionTest, ADetachedPartKeepsItsAttachmentPointThroughTheSceneChannel) {
  // The recorder's heap and channel types, outside the race block.
  MEM_fn_vSelectDynamic();
  if (g_p_lSeqHeap == nullptr) {
    g_ulSeqHeapSize = 1u << 20;
    SEQ_fn_p_stCreateHeap();
  } else {
    SEQ_fn_lResetHeap();
  }
  ASSERT_EQ(SEQ_fn_lInitGameRecorder(), 0);
  MEM_fn_vSelectBlock(C_ucGameBlockRace, &m_stRaceBlock);
  const int32_t lComputers = g_lNbRaceComputers, lHumans = g_lNbRaceHumans;
  g_lNbRaceHumans = 0;
  g_lNbRaceComputers = 1;
  m_a_p_stStruct[2]->Position = {R(-1.7), 0, R(0.4)};
  stCompetitor *A = fn_p_stAddCar({R(5), R(2), 0}, 0, {R(10), 0, 0});
  fn_vCreateDamage();
  fn_vPrepareSpareMovables(0);
  g_lNbReinitObjets = 0;
  fn_vDetachBodyPiece(A, 2, 4);
  ASSERT_EQ(g_lNbDetachedParts, 1);
  const stVector stAttach = {R(-1.7) - 0x8000, 0, R(0.4)}; // the rear piece leaves half a metre back
  EXPECT_EQ(std::memcmp(&g_a_stDetachedParts[0].stAttachPoint, &stAttach, 12), 0);

  stSeqChannelType *p_stType = SEQ_fn_p_stGetType(C_lTypeScene);
  ASSERT_NE(p_stType, nullptr);
  int32_t lSlot = 0;
  static uint8_t s_a_ucKey[C_lSceneReserved];
  std::memset(s_a_ucKey, 0, sizeof s_a_ucKey);
  stSeqChannelInstance stInst = {C_lTypeScene, -1, s_a_ucKey, &lSlot, 0, nullptr};
  stSeqBinding stLive = {SEQ_C_lSelectorLive, &lSlot, nullptr};
  ASSERT_EQ(p_stType->p_fn_lEncode(&stInst, &stLive), 0);
  ASSERT_EQ(s_a_ucKey[0], 1);
  const uint8_t *p_ucRec = s_a_ucKey + C_lSceneHeaderSize;
  uint32_t ulWord;
  std::memcpy(&ulWord, p_ucRec, 4);
  EXPECT_EQ(ulWord, 0u | 0x80u | (2u << 8) | (0u << 16) | (1u << 24));
  EXPECT_EQ(std::memcmp(p_ucRec + 52, &stAttach, 12), 0);

  // The race moves on: the part is elsewhere and its entry forgotten; the keyframe is shown.
  stObjet &o = Objets_Collisionnables[0];
  const stObjet stLivePart = o;
  o.Position = {R(100), R(100), R(100)};
  std::memset(g_a_stDetachedParts, 0xFF, sizeof g_a_stDetachedParts);
  g_lNbDetachedParts = 0;
  ASSERT_EQ(p_stType->p_fn_lDecode(&stInst, &stLive), 0);
  EXPECT_EQ(g_lNbObjetsCollisionnables, 1);
  ASSERT_EQ(g_lNbDetachedParts, 1);
  EXPECT_EQ(g_a_stDetachedParts[0].wCar, 0);
  EXPECT_EQ(g_a_stDetachedParts[0].wStructure, 2);
  EXPECT_EQ(std::memcmp(&g_a_stDetachedParts[0].stAttachPoint, &stAttach, 12), 0);
  // The object is the car model's part again, at the recorded matrix and position, with
  // the place's own contacts.
  EXPECT_EQ(o.P_Sommet, m_a_p_stStruct[2]->P_Sommet);
  EXPECT_EQ(o.Nb_Sommets, m_a_p_stStruct[2]->Nb_Sommets);
  EXPECT_EQ(o.Contacts, stLivePart.Contacts);
  EXPECT_EQ(std::memcmp(&o.Matrice, &stLivePart.Matrice, sizeof o.Matrice), 0);
  EXPECT_EQ(std::memcmp(&o.Position, &stLivePart.Position, sizeof o.Position), 0);
  stVector stWorld;
  fn_vTransformPoint(&stWorld, &stLivePart.Matrice, &stAttach, &stLivePart.Position);
  EXPECT_EQ(std::memcmp(&g_a_stDetachedPartPositions[0], &stWorld, 12), 0);
  // Heading along x, the attachment point lies 2.2 m behind the part's origin.
  EXPECT_EQ(stWorld.x, stLivePart.Position.x + stAttach.x);

  g_lNbRaceHumans = lHumans;
  g_lNbRaceComputers = lComputers;
  MEM_fn_vSelectDynamic();
  SEQ_fn_lCloseGameRecorder();
  MEM_fn_vSelectBlock(C_ucGameBlockRace, &m_stRaceBlock);
}
