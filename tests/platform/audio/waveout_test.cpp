// The wave output stand-in: headers played in order, completions, loops, reset, position,
// the capture file and the mixing of hardware voices.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <thread>
#include <filesystem>
#include <vector>

#include <unistd.h>

#include "platform/plat_dynlib.h"
#include "platform/plat_msgqueue.h"
#include "platform/plat_waveout.h"

namespace {

PLT_stWaveFormat fn_stFormat(uint16_t uwChannels, uint32_t ulRate) {
  return {PLT_C_uwWaveFormatPcm, uwChannels, ulRate, ulRate * 2 * uwChannels, (uint16_t)(2 * uwChannels), 16, 0};
}

class WaveOut : public ::testing::Test {
protected:
  void SetUp() override { PLT_fn_vSelectAudioOutput(PLT_eAudioManual, nullptr); }
  std::vector<int16_t> fn_a_swPull(uint32_t ulFrames) {
    std::vector<int16_t> a_sw(2 * ulFrames);
    PLT_fn_bAudioPullManual(a_sw.data(), ulFrames, 0);
    return a_sw;
  }
};

// Blocks of the system device come back in order, each once it has been played through,
// as completion messages on the device's queue; position counts the bytes played.
TEST_F(WaveOut, BlocksCompleteInOrder) {
  PLT_stMsgQueue *p_stQueue = PLT_fn_p_stCreateMsgQueue();
  PLT_tdhWaveOut hWave;
  PLT_stWaveFormat stFormat = fn_stFormat(2, 22050);
  ASSERT_EQ(PLT_fn_lWaveOutOpen(&hWave, PLT_C_ulWaveMapper, &stFormat, p_stQueue, nullptr, 0), PLT_C_lWaveNoError);
  std::vector<int16_t> a_swData(3 * 2 * 220);
  for (size_t i = 0; i < a_swData.size(); i++) a_swData[i] = (int16_t)i;
  PLT_stWaveHeader a_stHeaders[3] = {};
  for (int i = 0; i < 3; i++) {
    a_stHeaders[i].p_cData = (char *)(a_swData.data() + i * 440);
    a_stHeaders[i].ulBufferLength = 880;
    a_stHeaders[i].ulUser = 10 + i;
    ASSERT_EQ(PLT_fn_lWaveOutWrite(hWave, &a_stHeaders[i]), PLT_C_lWaveUnprepared);
    PLT_fn_lWaveOutPrepareHeader(hWave, &a_stHeaders[i]);
    ASSERT_EQ(PLT_fn_lWaveOutWrite(hWave, &a_stHeaders[i]), PLT_C_lWaveNoError);
  }
  std::vector<int16_t> a_sw = fn_a_swPull(330);
  for (size_t i = 0; i < a_sw.size(); i++) ASSERT_EQ(a_sw[i], a_swData[i]);
  PLT_stQueueMessage stMsg;
  ASSERT_TRUE(PLT_fn_bGetQueueMessage(p_stQueue, &stMsg, 0));
  EXPECT_EQ(stMsg.ulMsg, PLT_C_ulMsgWomDone);
  EXPECT_EQ(((PLT_stWaveHeader *)stMsg.lParam)->ulUser, 10u);
  EXPECT_TRUE(a_stHeaders[0].ulFlags & PLT_C_ulWhdrDone);
  EXPECT_FALSE(PLT_fn_bGetQueueMessage(p_stQueue, &stMsg, 0));
  uint32_t ulBytes;
  PLT_fn_lWaveOutGetPosition(hWave, &ulBytes);
  EXPECT_EQ(ulBytes, 330u * 4);
  EXPECT_EQ(PLT_fn_lWaveOutClose(hWave), PLT_C_lWaveStillPlaying);
  // Reset returns the rest at once and starts the position again.
  PLT_fn_lWaveOutReset(hWave);
  ASSERT_TRUE(PLT_fn_bGetQueueMessage(p_stQueue, &stMsg, 0));
  EXPECT_EQ(((PLT_stWaveHeader *)stMsg.lParam)->ulUser, 11u);
  ASSERT_TRUE(PLT_fn_bGetQueueMessage(p_stQueue, &stMsg, 0));
  EXPECT_EQ(((PLT_stWaveHeader *)stMsg.lParam)->ulUser, 12u);
  PLT_fn_lWaveOutGetPosition(hWave, &ulBytes);
  EXPECT_EQ(ulBytes, 0u);
  EXPECT_EQ(PLT_fn_lWaveOutClose(hWave), PLT_C_lWaveNoError);
  PLT_fn_vDestroyMsgQueue(p_stQueue);
}

int g_iDone = 0;
void TST_vDone(PLT_tdhWaveOut, uint32_t ulMsg, uintptr_t ulInstance, PLT_stWaveHeader *) {
  if (ulMsg == PLT_C_ulMsgWomDone) g_iDone += (int)ulInstance;
}

// A hardware voice plays its loop header until a reset, at its levels and rate, and pauses.
TEST_F(WaveOut, HardwareVoiceLoopsAtItsLevels) {
  PLT_fn_vWaveOutClearDevices();
  uint32_t ulDevice = PLT_fn_ulWaveOutAddDevice("test voice");
  char szName[32];
  ASSERT_TRUE(PLT_fn_bWaveOutGetDevName(ulDevice, szName, sizeof szName));
  EXPECT_STREQ(szName, "test voice");
  PLT_tdhWaveOut hWave;
  PLT_stWaveFormat stFormat = fn_stFormat(1, 44100);
  g_iDone = 0;
  ASSERT_EQ(PLT_fn_lWaveOutOpen(&hWave, ulDevice, &stFormat, nullptr, TST_vDone, 3), PLT_C_lWaveNoError);
  PLT_tdhWaveOut hOther;
  EXPECT_EQ(PLT_fn_lWaveOutOpen(&hOther, ulDevice, &stFormat, nullptr, nullptr, 0), PLT_C_lWaveAllocated);
  int16_t a_sw[4] = {1000, 2000, 3000, 4000};
  PLT_stWaveHeader stHeader = {};
  stHeader.p_cData = (char *)a_sw;
  stHeader.ulBufferLength = sizeof a_sw;
  stHeader.ulFlags = PLT_C_ulWhdrBeginLoop | PLT_C_ulWhdrEndLoop;
  stHeader.ulLoops = 0xFFFFFFFFu;
  PLT_fn_lWaveOutPrepareHeader(hWave, &stHeader);
  PLT_fn_lWaveOutWrite(hWave, &stHeader);
  // Half level on the left, full on the right, played at 22,050 Hz: one sample a frame.
  PLT_fn_vWaveOutSetVoiceMix(ulDevice, 32768, 65535, 22050, 65535);
  std::vector<int16_t> a_swOut = fn_a_swPull(10);
  for (int f = 0; f < 10; f++) {
    EXPECT_EQ(a_swOut[2 * f], (a_sw[f % 4] * 32768) >> 16) << f;
    EXPECT_EQ(a_swOut[2 * f + 1], (a_sw[f % 4] * 65535) >> 16) << f;
  }
  EXPECT_EQ(g_iDone, 0);
  PLT_fn_lWaveOutPause(hWave);
  a_swOut = fn_a_swPull(4);
  for (int16_t sw : a_swOut) EXPECT_EQ(sw, 0);
  PLT_fn_lWaveOutRestart(hWave);
  PLT_fn_lWaveOutReset(hWave);
  EXPECT_EQ(g_iDone, 3);
  EXPECT_EQ(PLT_fn_lWaveOutClose(hWave), PLT_C_lWaveNoError);
  PLT_fn_vWaveOutClearDevices();
}

// The capture output writes every block it plays into a WAV file.
TEST(WaveOutCapture, WritesTheBlocksPlayed) {
  std::string szPath = ::testing::TempDir() + "waveout_capture.wav";
  std::filesystem::remove(szPath);
  PLT_fn_vSelectAudioOutput(PLT_eAudioCapture, szPath.c_str());
  PLT_tdhWaveOut hWave;
  PLT_stWaveFormat stFormat = fn_stFormat(2, 22050);
  ASSERT_EQ(PLT_fn_lWaveOutOpen(&hWave, 0, &stFormat, nullptr, nullptr, 0), PLT_C_lWaveNoError);
  std::vector<int16_t> a_sw(2 * 220, 1234);
  PLT_stWaveHeader stHeader = {};
  stHeader.p_cData = (char *)a_sw.data();
  stHeader.ulBufferLength = 880;
  PLT_fn_lWaveOutPrepareHeader(hWave, &stHeader);
  PLT_fn_lWaveOutWrite(hWave, &stHeader);
  for (int i = 0; i < 2000 && !PLT_fn_bWaveHeaderDone(&stHeader); i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(PLT_fn_bWaveHeaderDone(&stHeader));
  PLT_fn_lWaveOutClose(hWave);
  PLT_fn_vShutAudioOutput();
  FILE *p_st = fopen(szPath.c_str(), "rb");
  ASSERT_NE(p_st, nullptr);
  std::vector<uint8_t> a_uc(1 << 20);
  size_t ulSize = fread(a_uc.data(), 1, a_uc.size(), p_st);
  fclose(p_st);
  ASSERT_GE(ulSize, 44u + 880);
  EXPECT_EQ(memcmp(a_uc.data(), "RIFF", 4), 0);
  uint32_t ulData = a_uc[40] | a_uc[41] << 8 | a_uc[42] << 16 | (uint32_t)a_uc[43] << 24;
  EXPECT_EQ(ulData, ulSize - 44);
  EXPECT_EQ(ulData % 880, 0u); // whole blocks
  // Somewhere in the file the block plays whole.
  size_t ulFound = 0;
  for (size_t i = 44; i + 1 < ulSize; i += 2)
    if ((int16_t)(a_uc[i] | a_uc[i + 1] << 8) == 1234) ulFound++;
  EXPECT_EQ(ulFound, 440u);
  PLT_fn_vSelectAudioOutput(PLT_eAudioManual, nullptr);
}

// Two copies of the output in one process (the program's and a library's, as the video
// and a sound driver): the capture holds the first copy's tone, then the second's, each
// whole, without the second truncating the file or the first filling it with silence once
// its device is closed.
TEST(WaveOutCapture, CopiesInOneProcessShareTheCapture) {
  const std::string szPath = ::testing::TempDir() + "waveout_shared_" + std::to_string(getpid()) + ".wav";
  std::filesystem::remove(szPath);
  setenv("ZARN_AUDIO", "capture", 1);
  setenv("ZARN_AUDIO_CAPTURE", szPath.c_str(), 1);
  void *p_vCopy = PLT_fn_p_vLoadLibrary((std::string(ZARN_BIN_DIR) + "/waveout_copy.so").c_str());
  ASSERT_NE(p_vCopy, nullptr) << PLT_fn_szLibraryError();
  auto p_fnPlay = (int (*)(int16_t, uint32_t))PLT_fn_p_vGetProcAddress(p_vCopy, "TST_fn_iCopyPlayTone");
  auto p_fnShut = (void (*)())PLT_fn_p_vGetProcAddress(p_vCopy, "TST_fn_vCopyShut");
  ASSERT_TRUE(p_fnPlay && p_fnShut);
  PLT_fn_vSelectAudioOutput(PLT_eAudioCapture, szPath.c_str());
  constexpr uint32_t C_ulTone = 4410; // 0.2 s
  PLT_tdhWaveOut hWave;
  PLT_stWaveFormat stFormat = fn_stFormat(2, 22050);
  ASSERT_EQ(PLT_fn_lWaveOutOpen(&hWave, 0, &stFormat, nullptr, nullptr, 0), PLT_C_lWaveNoError);
  std::vector<int16_t> a_sw(2 * C_ulTone, 1000);
  PLT_stWaveHeader stHeader = {};
  stHeader.p_cData = (char *)a_sw.data();
  stHeader.ulBufferLength = 4 * C_ulTone;
  PLT_fn_lWaveOutPrepareHeader(hWave, &stHeader);
  PLT_fn_lWaveOutWrite(hWave, &stHeader);
  for (int i = 0; i < 5000 && PLT_fn_ulWaveOutQueuedHeaders(hWave) > 0; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(PLT_fn_ulWaveOutQueuedHeaders(hWave), 0u);
  PLT_fn_lWaveOutUnprepareHeader(hWave, &stHeader);
  PLT_fn_lWaveOutClose(hWave);
  // The program's copy stays up while the library's plays.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(p_fnPlay(2000, C_ulTone), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  p_fnShut();
  PLT_fn_vShutAudioOutput();
  PLT_fn_vFreeLibrary(p_vCopy);
  unsetenv("ZARN_AUDIO");
  unsetenv("ZARN_AUDIO_CAPTURE");
  PLT_fn_vSelectAudioOutput(PLT_eAudioManual, nullptr);

  FILE *p_st = fopen(szPath.c_str(), "rb");
  ASSERT_NE(p_st, nullptr);
  std::vector<uint8_t> a_uc(1 << 22);
  size_t ulSize = fread(a_uc.data(), 1, a_uc.size(), p_st);
  fclose(p_st);
  std::filesystem::remove(szPath);
  ASSERT_GE(ulSize, 44u);
  uint32_t ulData = a_uc[40] | a_uc[41] << 8 | a_uc[42] << 16 | (uint32_t)a_uc[43] << 24;
  EXPECT_EQ(ulData, ulSize - 44);
  // Frames of each tone, where they start and end, and the longest silence between them.
  size_t a_ulCount[2] = {}, a_ulFirst[2] = {SIZE_MAX, SIZE_MAX}, a_ulLast[2] = {};
  std::vector<int16_t> a_swLeft;
  for (size_t i = 44; i + 3 < ulSize; i += 4) a_swLeft.push_back((int16_t)(a_uc[i] | a_uc[i + 1] << 8));
  for (size_t i = 0; i < a_swLeft.size(); i++)
    for (int k = 0; k < 2; k++)
      if (a_swLeft[i] == 1000 * (k + 1)) {
        a_ulCount[k]++;
        a_ulFirst[k] = std::min(a_ulFirst[k], i);
        a_ulLast[k] = i;
      }
  EXPECT_EQ(a_ulCount[0], C_ulTone);
  EXPECT_EQ(a_ulCount[1], C_ulTone);
  EXPECT_LT(a_ulLast[0], a_ulFirst[1]) << "the first copy's tone comes first";
  size_t ulGap = 0, ulRun = 0;
  for (size_t i = a_ulFirst[0]; i <= a_ulLast[1] && i < a_swLeft.size(); i++) {
    ulRun = a_swLeft[i] == 0 ? ulRun + 1 : 0;
    ulGap = std::max(ulGap, ulRun);
  }
  EXPECT_LE(ulGap, 22050u / 20) << "silence between the tones (frames)";
}

} // namespace
