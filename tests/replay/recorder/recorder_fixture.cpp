// Helpers of the recorder tests (see recorder_fixture.h).
#include "tests/replay/recorder/recorder_fixture.h"

#include <cstring>

// Builds channel lists, records frames and checks them without keeping a copy of what was written:
// both directions derive the keyframe again from the channel type, channel, frame and
// TST_g_lKeyframeSalt. The salt at the check must therefore equal the salt at the recording. A
// failed assertion leaves the helper it stands in, not the calling test.
void TST_fn_vBuildList(stSeqChannelList *p_stList, int32_t lKind, int32_t lFlags, int32_t lFixed, int32_t lVariable) {
  SEQ_fn_lBeginChannelList(lKind, lFlags, 77);
  for (int32_t c = 0; c < lFixed; ++c) ASSERT_EQ(SEQ_fn_lAddChannel(C_lTypeFixed, -1, &c), c);
  for (int32_t c = 0; c < lVariable; ++c) ASSERT_EQ(SEQ_fn_lAddChannel(C_lTypeVariable, -1, nullptr), lFixed + c);
  ASSERT_EQ(SEQ_fn_lBuildChannelList(p_stList), 0);
}

int32_t TST_g_lKeyframeSalt = 0;

tdaWrtBytes TST_fn_aKeyframe(int32_t lType, int32_t lChannel, int32_t lFrame) {
  // Frame 2 of channel 1 gives the seed 203 with salt 0 and 208 with salt 5.
  const uint32_t ulSeed = static_cast<uint32_t>(lFrame) * 101u + static_cast<uint32_t>(lChannel + TST_g_lKeyframeSalt);
  if (lType == C_lTypeFixed) return WRT_fn_aSeqFixedKeyframe(ulSeed);
  // The second argument stays within 0 to 40: frame 3 of channel 2 gives 27 with salt 0 and 32
  // with salt 5.
  return WRT_fn_aSeqVariableKeyframe(ulSeed,
                                     static_cast<uint8_t>((lFrame * 7 + lChannel * 3 + TST_g_lKeyframeSalt) % 41));
}

void TST_fn_vRecord(stSeqSequence *p_stSeq, stSeqTargetSet *p_stSet, int32_t lFrom, int32_t lTo) {
  for (int32_t f = lFrom; f < lTo; ++f) {
    // One past the last frame is accepted too, which is how a recording appends.
    ASSERT_EQ(SEQ_fn_lSeek(p_stSeq, f), f);
    for (int32_t c = 0; c < p_stSet->lNbChannels; ++c) {
      const tdaWrtBytes a_uc = TST_fn_aKeyframe(p_stSet->a_lTypes[c], c, f);
      std::memcpy(p_stSet->a_p_vTargets[c], a_uc.data(), a_uc.size());
      ASSERT_EQ(SEQ_fn_lWriteChannel(p_stSeq, c), 0) << "frame " << f << " channel " << c;
    }
  }
}

void TST_fn_vCheckFrame(stSeqSequence *p_stSeq, stSeqTargetSet *p_stSet, int32_t lFrame) {
  ASSERT_EQ(SEQ_fn_lSeek(p_stSeq, lFrame), lFrame);
  for (int32_t c = 0; c < p_stSet->lNbChannels; ++c) {
    // The set may still hold this very keyframe from the recording; the spoiled byte exposes a
    // read that writes nothing.
    std::memset(p_stSet->a_p_vTargets[c], 0xEE, 1);
    ASSERT_EQ(SEQ_fn_lReadChannel(p_stSeq, c), 0) << "frame " << lFrame << " channel " << c;
    const tdaWrtBytes a_uc = TST_fn_aKeyframe(p_stSet->a_lTypes[c], c, lFrame);
    ASSERT_EQ(tdaWrtBytes(static_cast<uint8_t *>(p_stSet->a_p_vTargets[c]),
                          static_cast<uint8_t *>(p_stSet->a_p_vTargets[c]) + a_uc.size()),
              a_uc)
        << "frame " << lFrame << " channel " << c;
  }
}

tdaWrtBytes TST_fn_aMemoryFile(const char *szName) {
  char a_cPath[600];
  // A path that cannot be built, an absent file and an empty file all give the same empty vector.
  if (!SEQ_fn_bSequencePath(szName, a_cPath, sizeof a_cPath)) return {};
  size_t ulSize = 0;
  const uint8_t *p_uc = SEQ_fn_p_ucGetMemoryFile(a_cPath, &ulSize);
  return p_uc == nullptr ? tdaWrtBytes{} : tdaWrtBytes(p_uc, p_uc + ulSize);
}

void TST_fn_vPutMemoryFile(const char *szName, const tdaWrtBytes &a_uc) {
  char a_cPath[600];
  ASSERT_TRUE(SEQ_fn_bSequencePath(szName, a_cPath, sizeof a_cPath));
  ASSERT_TRUE(SEQ_fn_bPutMemoryFile(a_cPath, a_uc.data(), a_uc.size()));
}
