// Disk streaming through mmsnd's buffer voice, checked sample by sample at the output.
#include "tests/snd/win95/winmm/mmsnd_fixture.h"

#include <cstdio>

namespace {

constexpr uint32_t C_ulHeader = 44; // bytes before the data: never heard

struct stStreamFile {
  std::vector<int16_t> a_swData;
  stSoundResource stRes;
};

class MmsndStream : public MmsndDriver {
protected:
  std::vector<std::unique_ptr<stStreamFile>> m_a_p_stFiles;

  // Writes a header of loud junk and the data, and gives the streamed resource.
  stSoundResource *fn_p_stStream(const char *szName, std::vector<int16_t> a_swData, bool bLoop, uint32_t ulLoopStart,
                                 uint32_t ulLoopLength) {
    auto p_st = std::make_unique<stStreamFile>();
    p_st->a_swData = std::move(a_swData);
    FILE *p_stFile = fopen((m_szFolder + "/" + szName).c_str(), "wb");
    std::vector<uint8_t> a_ucHeader(C_ulHeader, 0x7F);
    fwrite(a_ucHeader.data(), 1, a_ucHeader.size(), p_stFile);
    for (int16_t sw : p_st->a_swData) {
      uint8_t a_uc[2] = {(uint8_t)((uint16_t)sw & 0xFF), (uint8_t)((uint16_t)sw >> 8)};
      fwrite(a_uc, 1, 2, p_stFile);
    }
    fclose(p_stFile);
    stSoundResourceDisk stDisk = {};
    stDisk.lId = 7;
    stDisk.eType = TYPE_SAMPLE;
    stSndSampleDisk &st = stDisk.uRes.stSample;
    st.lStorage = 0;
    st.ulDataSize = (uint32_t)p_st->a_swData.size() * 2;
    st.ulDataOffset = C_ulHeader;
    st.ucVolume = 127;
    st.bStream = 1;
    st.bLoop = bLoop;
    st.ulLoopStart = ulLoopStart * 2;
    st.ulLoopLength = ulLoopLength * 2;
    st.ulRate = 22050;
    st.uwBits = 16;
    st.uwChannels = 1;
    st.eZip = SAMPLE_PCM;
    snprintf(st.szFileName, sizeof st.szFileName, "%s", szName);
    EXPECT_EQ(SND_fn_bLoadResScriptSxd(&stDisk, &p_st->stRes), 0);
    m_a_p_stFiles.push_back(std::move(p_st));
    return &m_a_p_stFiles.back()->stRes;
  }
};

// The left channel of a mono sample at the default parameters (volume 126, pan 64).
int16_t fn_swLeft(int16_t sw) { return (int16_t)((sw * 126 * 64 + 8192) >> 14); }

// A looping stream: the data after the loop end and the file header are never heard, and
// every frame across each loop join is the one that follows in the loop.
TEST_F(MmsndStream, LoopJoinsSampleBySample) {
  const uint32_t ulLoopStart = 20000, ulLoopLength = 37000;
  std::vector<int16_t> a_sw(ulLoopStart + ulLoopLength + 5000, 30000); // loud junk past the loop end
  for (uint32_t i = 0; i < ulLoopStart + ulLoopLength; i++) a_sw[i] = (int16_t)((int32_t)((i * 7919u) % 4001u) - 2000);
  std::vector<int16_t> a_swExpected = a_sw;
  stSoundResource *p_stRes = fn_p_stStream("loop.raw", a_sw, true, ulLoopStart, ulLoopLength);
  tdlSndVoice hVoice = SND_fn_lPlaySxd(p_stRes, nullptr, 0, nullptr, 0);
  ASSERT_NE(hVoice, -1);
  EXPECT_EQ(((stSxdVoiceHandle *)hVoice)->lVoice, C_lSxdStreamVoice);
  std::vector<int16_t> a_swBlock = fn_a_swFirstBlockOfNewVoices();
  uint64_t ullFrame = 0;
  const uint64_t ullTotal = 4 * (uint64_t)(ulLoopStart + ulLoopLength); // several joins and staging refills
  while (ullFrame < ullTotal) {
    for (uint32_t f = 0; f < C_ulWavBlockFrames; f++, ullFrame++) {
      uint64_t ullIndex =
          ullFrame < ulLoopStart + ulLoopLength ? ullFrame : ulLoopStart + (ullFrame - ulLoopStart) % ulLoopLength;
      ASSERT_EQ(a_swBlock[2 * f], fn_swLeft(a_swExpected[ullIndex])) << "output frame " << ullFrame;
    }
    a_swBlock = fn_a_swPullBlock();
  }
  EXPECT_EQ(SND_fn_bTestIsPlayingSxd(hVoice), 1);
  SND_fn_vStopSxd(hVoice);
}

std::atomic<int32_t> g_lStreamEnds{0};
void TST_vStreamEnd(intptr_t lUser) { g_lStreamEnds += (int32_t)lUser; }

// A file shorter than the staging buffer without loop: its data, then silence, then the
// end callback; the handle is released when is-playing answers 0.
TEST_F(MmsndStream, ShortFileEndsAfterItsData) {
  g_lStreamEnds = 0;
  std::vector<int16_t> a_sw(30000);
  for (size_t i = 0; i < a_sw.size(); i++) a_sw[i] = (int16_t)(i % 1000 + 1);
  stSoundResource *p_stRes = fn_p_stStream("short.raw", a_sw, false, 0, 0);
  tdlSndVoice hVoice = SND_fn_lPlaySxd(p_stRes, nullptr, 0, TST_vStreamEnd, 1);
  EXPECT_GT(SND_fn_rGetLengthSxd(hVoice), 0);
  std::vector<int16_t> a_swBlock = fn_a_swFirstBlockOfNewVoices();
  uint32_t ulFrame = 0;
  for (int b = 0; b < 400 && SND_fn_bIsStreamPlayingSxd(); b++) {
    for (uint32_t f = 0; f < C_ulWavBlockFrames; f++, ulFrame++)
      ASSERT_EQ(a_swBlock[2 * f], ulFrame < a_sw.size() ? fn_swLeft(a_sw[ulFrame]) : 0) << ulFrame;
    a_swBlock = fn_a_swPullBlock();
  }
  SND_fn_vWaitCallbacksSxd(); // the end runs on the driver's callback thread
  EXPECT_EQ(g_lStreamEnds.load(), 1);
  EXPECT_GT(ulFrame, a_sw.size()); // the data played out before the end
  EXPECT_EQ(SND_fn_bTestIsPlayingSxd(hVoice), 0);
  EXPECT_EQ(g_stSxdVoices.lCount, 0);
}

// Mend: a looping stream whose loop is empty ends instead of reading forever.
TEST_F(MmsndStream, EmptyLoopStops) {
  g_lStreamEnds = 0;
  stSoundResource *p_stRes = fn_p_stStream("empty.raw", std::vector<int16_t>(1000, 50), true, 1000, 0);
  tdlSndVoice hVoice = SND_fn_lPlaySxd(p_stRes, nullptr, 0, TST_vStreamEnd, 1);
  ASSERT_NE(hVoice, -1);
  for (int b = 0; b < 800 && SND_fn_bIsStreamPlayingSxd(); b++) fn_a_swPullBlock();
  EXPECT_EQ(SND_fn_bIsStreamPlayingSxd(), 0);
  SND_fn_vWaitCallbacksSxd();
  EXPECT_EQ(g_lStreamEnds.load(), 1);
}

// A second stream stops the first (its end callback runs) and keeps voice -2 and its handle.
TEST_F(MmsndStream, SecondStreamReplacesFirst) {
  g_lStreamEnds = 0;
  stSoundResource *p_stA = fn_p_stStream("a.raw", std::vector<int16_t>(60000, 5), true, 0, 60000);
  stSoundResource *p_stB = fn_p_stStream("b.raw", std::vector<int16_t>(60000, 9), true, 0, 60000);
  tdlSndVoice hA = SND_fn_lPlaySxd(p_stA, nullptr, 0, TST_vStreamEnd, 10);
  tdlSndVoice hB = SND_fn_lPlaySxd(p_stB, nullptr, 0, TST_vStreamEnd, 100);
  EXPECT_EQ(hA, hB);
  SND_fn_vWaitCallbacksSxd();
  EXPECT_EQ(g_lStreamEnds.load(), 10);
  EXPECT_EQ(((stSxdVoiceHandle *)hB)->p_stResource, p_stB);
  SND_fn_vStopSxd(hB);
  SND_fn_vWaitCallbacksSxd();
  EXPECT_EQ(g_lStreamEnds.load(), 110);
}

// A missing file raises error 10 with its path and gives no voice.
TEST_F(MmsndStream, MissingFileGivesNoVoice) {
  stSoundResource *p_stRes = fn_p_stStream("gone.raw", std::vector<int16_t>(100, 1), false, 0, 0);
  std::filesystem::remove(m_szFolder + "/gone.raw");
  EXPECT_EQ(SND_fn_lPlaySxd(p_stRes, nullptr, 0, nullptr, 0), -1);
  EXPECT_TRUE(TST_fn_bRaised(10));
  EXPECT_EQ(g_stSxdVoices.lCount, 0);
}

} // namespace
