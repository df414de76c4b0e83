// The recorder started on the two test channel types, with helpers that build channel
// lists and record or check frames whose keyframes follow from the frame and channel.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "replay/recorder/seq_file.h"
#include "replay/recorder/seq_fs.h"
#include "replay/recorder/seq_heap.h"
#include "replay/recorder/seq_memory.h"
#include "replay/recorder/seq_recorder.h"
#include "tools/writers/seq_test_types.h"
#include "tools/writers/seq_writer.h"

constexpr int32_t C_lTypeFixed = 0;
constexpr int32_t C_lTypeVariable = 1;
constexpr size_t C_ulTestHeap = 8u << 20;

// A list of lFixed fixed channels (parameter: the channel number) then lVariable variable ones.
void TST_fn_vBuildList(stSeqChannelList *p_stList, int32_t lKind, int32_t lFlags, int32_t lFixed, int32_t lVariable);
// The keyframe that channel c of a sequence holds at frame f (its length moves with the salt).
extern int32_t TST_g_lKeyframeSalt;
tdaWrtBytes TST_fn_aKeyframe(int32_t lType, int32_t lChannel, int32_t lFrame);
// Records frames lFrom to lTo - 1 through the set (seek, fill the sources, write).
void TST_fn_vRecord(stSeqSequence *p_stSeq, stSeqTargetSet *p_stSet, int32_t lFrom, int32_t lTo);
// Seeks to the frame, reads it into the set and checks every channel.
void TST_fn_vCheckFrame(stSeqSequence *p_stSeq, stSeqTargetSet *p_stSet, int32_t lFrame);
// The bytes of a file in the in-memory file system, by sequence name.
tdaWrtBytes TST_fn_aMemoryFile(const char *szName);
void TST_fn_vPutMemoryFile(const char *szName, const tdaWrtBytes &a_uc);

class SeqRecorderTest : public ::testing::Test {
protected:
  void SetUp() override {
    TST_g_lKeyframeSalt = 0;
    WRT_fn_vStartSeqRecorder(C_ulTestHeap, "seq/", true);
  }
  void TearDown() override {
    SEQ_g_p_stFileSystem = &SEQ_g_stSystemFiles;
    SEQ_fn_vClearMemoryFiles();
  }
};
