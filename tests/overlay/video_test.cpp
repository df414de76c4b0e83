// The video player: frames shown against the frames encoded, the language's sound track and
// its way to the audio output, the stop keys, the held frame, the silent clock, the
// credits over their picture bank, pause and resume, and the paths of damaged and
// unplayable files.
#include "tests/overlay/video_fixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

// Cinepak codes 4x4 blocks from a small codebook with half-resolution colour: flat areas come
// back within a few levels, the edges of the bar less closely. On the sample pattern a frame
// comes back within 12 levels per channel on average, and a neighbouring frame is farther.
constexpr double C_dCodecLoss = 12.0;

std::vector<int16_t> fn_a_swReadWavData(const std::string &szPath) {
  std::ifstream xIn(szPath, std::ios::binary);
  std::vector<char> a_c((std::istreambuf_iterator<char>(xIn)), std::istreambuf_iterator<char>());
  std::vector<int16_t> a_sw;
  if (a_c.size() <= 44) return a_sw;
  a_sw.resize((a_c.size() - 44) / 2);
  std::memcpy(a_sw.data(), a_c.data() + 44, a_sw.size() * 2);
  return a_sw;
}

void fn_vExpectFrameMatches(const stWrtVideoSpec &stSpec, int32_t lFrame) {
  ASSERT_TRUE(g_stShown.m_a_uwFirst.count(lFrame)) << "frame " << lFrame << " was never shown";
  const std::vector<uint16_t> &a_uw = g_stShown.m_a_uwFirst[lFrame];
  const double dError = fn_dFrameError(a_uw, stSpec, lFrame);
  EXPECT_LE(dError, C_dCodecLoss) << "frame " << lFrame;
  for (int32_t lOther : {lFrame - 1, lFrame + 1})
    if (lOther >= 0 && lOther < stSpec.lFrames) { EXPECT_GT(fn_dFrameError(a_uw, stSpec, lOther), dError) << lFrame; }
}

} // namespace

TEST_F(VideoTest, IntroShowsTheEncodedFramesAndHoldsTheNextToLast) {
  stWrtVideoSpec stSpec;
  ASSERT_TRUE(WRT_fn_bWriteSampleVideo(m_szVideos + "logo.AVI", stSpec));
  PLT_fn_vSelectAudioOutput(PLT_eAudioNull, nullptr);
  // On the program's own clock a loaded machine late by a frame's time skips that frame.
  PLT_fn_vEnableVirtualClock(true);
  fn_vPlay("logo.AVI", stSpec);
  // First, middle and last frames, in order.
  fn_vExpectFrameMatches(stSpec, 0);
  fn_vExpectFrameMatches(stSpec, stSpec.lFrames / 2);
  fn_vExpectFrameMatches(stSpec, stSpec.lFrames - 1);
  for (size_t i = 1; i < g_stShown.a_lOrder.size(); ++i) EXPECT_LE(g_stShown.a_lOrder[i - 1], g_stShown.a_lOrder[i]);
  // The held frame is the next-to-last, on screen after the end.
  EXPECT_EQ(g_bVideoOpen.load(), 1);
  EXPECT_EQ(g_stVideoPlayer.lHeldFrame, stSpec.lFrames - 2);
  g_stShown.m_a_uwFirst.clear();
  fn_vRecordShownFrame(-1);
  EXPECT_LE(fn_dFrameError(g_stShown.m_a_uwFirst[-1], stSpec, stSpec.lFrames - 2), C_dCodecLoss);
  VID_fn_vStopVideo();
  EXPECT_EQ(g_bVideoOpen.load(), 0);
  EXPECT_EQ(g_bVideoClosed.load(), 1);
  EXPECT_EQ(g_hVideoSemaphore.load(), nullptr);
}

TEST_F(VideoTest, WindowModeStretchesTheFrameOverTheWindow) {
  stWrtVideoSpec stSpec;
  stSpec.lTracks = 0;
  ASSERT_TRUE(WRT_fn_bWriteSampleVideo(m_szVideos + "logo.AVI", stSpec));
  PLT_fn_vEnableVirtualClock(true);
  g_ucVideoGdiMode = 1;
  fn_vPlay("logo.AVI", stSpec);
  fn_vExpectFrameMatches(stSpec, 0);
  fn_vExpectFrameMatches(stSpec, stSpec.lFrames - 1);
  VID_fn_vStopVideo();
}

TEST_F(VideoTest, EscapeStopsTheVideo) {
  stWrtVideoSpec stSpec;
  stSpec.lFrames = 30;
  ASSERT_TRUE(WRT_fn_bWriteSampleVideo(m_szVideos + "logo.AVI", stSpec));
  PLT_fn_vSelectAudioOutput(PLT_eAudioNull, nullptr);
  g_stShown.lStopAt = 3;
  fn_vPlay("logo.AVI", stSpec);
  ASSERT_FALSE(g_stShown.a_lOrder.empty());
  EXPECT_EQ(g_stShown.a_lOrder.back(), 3);
  EXPECT_EQ(g_bVideoPlaying.load(), 0);
  EXPECT_EQ(g_bVideoOpen.load(), 1); // stopped videos hold their frame too
  VID_fn_vStopVideo();
}

TEST_F(VideoTest, WithoutSoundTheFrameTimeIsTheClock) {
  stWrtVideoSpec stSpec;
  stSpec.lTracks = 0;
  ASSERT_TRUE(WRT_fn_bWriteSampleVideo(m_szVideos + "logo.AVI", stSpec));
  // A frozen clock: every pass counts the shortest frame time, 700 / 60 = 11 ms.
  PLT_fn_vEnableVirtualClock(true);
  fn_vPlay("logo.AVI", stSpec);
  const int32_t lPasses = (stSpec.lFrames * 100 + 10) / 11; // positions 0, 11, ... below 800 ms
  ASSERT_EQ(int32_t(g_stShown.a_lOrder.size()), lPasses);
  for (int32_t i = 0; i < lPasses; ++i) EXPECT_EQ(g_stShown.a_lOrder[size_t(i)], i * 11 / 100) << i;
  fn_vExpectFrameMatches(stSpec, stSpec.lFrames / 2);
  VID_fn_vStopVideo();
}

TEST_F(VideoTest, TheLanguagesTrackIsPlayed) {
  stWrtVideoSpec stSpec;
  stSpec.lTracks = 3;
  stSpec.lFrames = 5;
  ASSERT_TRUE(WRT_fn_bWriteSampleVideo(m_szVideos + "logo.AVI", stSpec));
  struct {
    const char *szLanguage;
    int32_t lTrack;
  } a_stCases[] = {{"English", 0}, {"french", 1}, {"German", 2}, {"Spanish", 0}};
  for (const auto &c : a_stCases) {
    const std::string szWav = m_szInstall + "/" + c.szLanguage + ".wav";
    PLT_fn_vSelectAudioOutput(PLT_eAudioCapture, szWav.c_str());
    std::strcpy(g_szLanguage, c.szLanguage);
    fn_vPlay("logo.AVI", stSpec);
    VID_fn_vStopVideo();
    PLT_fn_vShutAudioOutput();
    const double dHz = fn_dToneHz(fn_a_swReadWavData(szWav), PLT_C_ulAudioOutputRate);
    EXPECT_NEAR(dHz, WRT_fn_ulSampleTrackTone(c.lTrack), 30.0) << c.szLanguage;
  }
}

TEST_F(VideoTest, AudioStreamsBeyondTheLanguageTableAreNeverChosenByLanguage) {
  stWrtVideoSpec stSpec;
  stSpec.lTracks = 7;
  stSpec.lFrames = 2;
  ASSERT_TRUE(WRT_fn_bWriteSampleVideo(m_szVideos + "many.AVI", stSpec));
  for (const char *szLanguage : {"Spanish", "Japanese"}) {
    std::strcpy(g_szLanguage, szLanguage);
    char szFile[] = "many.AVI";
    ASSERT_EQ(VID_fn_bOpenVideo(szFile), 1);
    ASSERT_EQ(g_stVideoPlayer.lStreamCount, 8);
    // Stream 0 is the video; track t is stream 1 + t.
    EXPECT_EQ(g_stVideoPlayer.hAudioStream, g_stVideoPlayer.a_hStream[!std::strcmp(szLanguage, "Spanish") ? 5 : 1])
        << szLanguage;
    g_bVideoClosed = 0;
    VID_fn_vAbortVideo();
    EXPECT_EQ(g_bVideoClosed.load(), 1);
  }
}

TEST_F(VideoTest, TheSoundReachesSdlsAudioOutput) {
  stWrtVideoSpec stSpec;
  stSpec.lFrames = 6;
  ASSERT_TRUE(WRT_fn_bWriteSampleVideo(m_szVideos + "logo.AVI", stSpec));
  // SDL's disk driver writes what the output plays to a file.
  const std::string szRaw = m_szInstall + "/sdl_audio.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", szRaw.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  PLT_fn_vSelectAudioOutput(PLT_eAudioSdl, nullptr);
  std::strcpy(g_szLanguage, "French");
  fn_vPlay("logo.AVI", stSpec);
  VID_fn_vStopVideo();
  ASSERT_EQ(PLT_fn_eGetAudioOutput(), PLT_eAudioSdl);
  PLT_fn_vShutAudioOutput();
  std::ifstream xIn(szRaw, std::ios::binary);
  std::vector<char> a_c((std::istreambuf_iterator<char>(xIn)), std::istreambuf_iterator<char>());
  std::vector<int16_t> a_sw(a_c.size() / 2);
  std::memcpy(a_sw.data(), a_c.data(), a_sw.size() * 2);
  ASSERT_GT(a_sw.size(), size_t(PLT_C_ulAudioOutputRate)); // half a second at least
  EXPECT_NEAR(fn_dToneHz(a_sw, PLT_C_ulAudioOutputRate), WRT_fn_ulSampleTrackTone(1), 30.0);
}

// Damaged and unplayable files end the video at once or early, and the game goes on.
TEST_F(VideoTest, DamagedAndUnplayableFilesTakeTheirPaths) {
  struct stCase {
    const char *szWhat;
    int32_t lTracks;
    bool bVideo;
    int iDamage; // 0 none, 1 cut to 60 %, 2 unknown codec, 3 header cut
    bool bSomeFrames;
  } a_stCases[] = {{"truncated", 1, true, 1, true},
                   {"truncated without sound", 0, true, 1, true},
                   {"unknown codec", 1, true, 2, false},
                   {"audio only", 1, false, 0, false},
                   {"header cut", 1, true, 3, false}};
  PLT_fn_vSelectAudioOutput(PLT_eAudioNull, nullptr);
  PLT_fn_vEnableVirtualClock(true);
  for (const stCase &c : a_stCases) {
    stWrtVideoSpec stSpec;
    stSpec.lFrames = 10;
    stSpec.lTracks = c.lTracks;
    if (!c.bVideo) stSpec.szCodec = nullptr;
    const std::string szPath = m_szVideos + "bad.AVI";
    ASSERT_TRUE(WRT_fn_bWriteSampleVideo(szPath, stSpec)) << c.szWhat;
    if (c.iDamage == 1) std::filesystem::resize_file(szPath, std::filesystem::file_size(szPath) * 6 / 10);
    if (c.iDamage == 2) { ASSERT_TRUE(WRT_fn_bBreakVideoCodec(szPath)); }
    if (c.iDamage == 3) std::filesystem::resize_file(szPath, 100);
    g_stShown = stShownFrames{};
    fn_vPlay("bad.AVI", stSpec);
    EXPECT_EQ(g_bVideoPlaying.load(), 0) << c.szWhat;
    EXPECT_EQ(!g_stShown.a_lOrder.empty(), c.bSomeFrames) << c.szWhat;
    if (c.bSomeFrames) {
      EXPECT_LT(g_stShown.m_a_uwFirst.rbegin()->first, stSpec.lFrames - 1) << c.szWhat;
      fn_vExpectFrameMatches(stSpec, 0);
    }
    VID_fn_vStopVideo();
    EXPECT_EQ(g_bVideoClosed.load(), 1) << c.szWhat;
    EXPECT_EQ(g_hVideoSemaphore.load(), nullptr) << c.szWhat;
  }
}

TEST_F(VideoTest, AMissingFileWithNoWindowToAskIsSkipped) {
  char szFile[] = "nothere.AVI";
  EXPECT_EQ(VID_fn_lPlayVideo(szFile, 1, 0, 0), 0);
  EXPECT_EQ(g_bVideoPlaying.load(), 0);
  EXPECT_EQ(g_bVideoClosed.load(), 1);
  EXPECT_EQ(g_hVideoSemaphore.load(), nullptr);
}

TEST_F(VideoTest, FramesLargerThanTheScreenAreCutToIt) {
  stWrtVideoSpec stSpec;
  stSpec.lWidth = 64;
  stSpec.lHeight = 496;
  stSpec.lFrames = 2;
  stSpec.lTracks = 0;
  ASSERT_TRUE(WRT_fn_bWriteSampleVideo(m_szVideos + "tall.AVI", stSpec));
  PLT_fn_vEnableVirtualClock(true);
  g_p_fnVideoFrameShown = nullptr;
  char szFile[] = "tall.AVI";
  VID_fn_lPlayVideo(szFile, 1, 0, 0);
  EXPECT_EQ(g_stVideoPlayer.lFrameHeight, 496);
  // The first screen row holds row 8 of the frame (centred: 8 rows above the screen).
  BRD_fn_vFlush();
  const uint16_t uw = BRD_fn_p_uwBuffer(BRD_eBufferFront)[(640 - 64) / 2];
  EXPECT_NE(uw, 0);
  VID_fn_vStopVideo();
}

TEST_F(VideoTest, NamesAreCutToThePlayersField) {
  const std::string szLong(100, 'v');
  stWrtVideoSpec stSpec;
  stSpec.lFrames = 2;
  stSpec.lTracks = 0;
  ASSERT_TRUE(WRT_fn_bWriteSampleVideo(m_szVideos + szLong + ".AVI", stSpec));
  char szFile[160];
  std::snprintf(szFile, sizeof szFile, "%s.AVI", szLong.c_str());
  ASSERT_EQ(VID_fn_bOpenVideo(szFile), 1);
  EXPECT_EQ(std::strlen(g_stVideoPlayer.szFile), C_ulVideoNameSize - 1);
  g_bVideoClosed = 0;
  VID_fn_vAbortVideo();
}

TEST_F(VideoTest, CreditsPlayOncePerBankPicture) {
  stWrtVideoSpec stSpec;
  stSpec.lFrames = 4;
  stSpec.lTracks = 0;
  ASSERT_TRUE(WRT_fn_bWriteSampleVideo(m_szVideos + "credits.AVI", stSpec));
  ASSERT_TRUE(
      WRT_fn_bWritePictureBank(m_szVideos + "credits.BVB", {{"red", WRT_fn_aDibFlat(32, 16, 0xF80000, 8), 1},
                                                            {"green", WRT_fn_aDibFlat(32, 16, 0x00FC00, 8), 2},
                                                            {"blue", WRT_fn_aDibFlat(32, 16, 0x0000F8, 8), 9}}));
  PLT_fn_vEnableVirtualClock(true);
  g_stShown.lWidth = stSpec.lWidth;
  g_stShown.lHeight = stSpec.lHeight;
  char szFile[] = "credits.AVI";
  VID_fn_lPlayVideoWithPictures(szFile);
  // Three plays: the frame numbers start again twice.
  int32_t lRestarts = 0;
  for (size_t i = 1; i < g_stShown.a_lOrder.size(); ++i) lRestarts += g_stShown.a_lOrder[i] < g_stShown.a_lOrder[i - 1];
  EXPECT_EQ(lRestarts, 2);
  EXPECT_EQ(g_stShown.a_lOrder.front(), 0);
  EXPECT_EQ(g_stShown.a_lOrder.back(), stSpec.lFrames - 1);
  EXPECT_EQ(g_ucVideoDrawMode, 3);
  EXPECT_EQ(g_stVideoPlayer.lPicture, 2);
  // The last picture is the background, at the top-left corner of both buffers.
  BRD_fn_vFlush();
  EXPECT_EQ(BRD_fn_p_uwBuffer(BRD_eBufferFront)[0], 0x001F);
  EXPECT_EQ(g_lPictureBankCount, 3);
  VID_fn_vStopVideo();
  EXPECT_EQ(g_lPictureBankCount, 0);
}

TEST_F(VideoTest, WithoutTheCodecTheVideoIsSkippedAndTheCreditsShowTheirPicture) {
  stWrtVideoSpec stSpec;
  stSpec.lTracks = 0;
  ASSERT_TRUE(WRT_fn_bWriteSampleVideo(m_szVideos + "credits.AVI", stSpec));
  ASSERT_TRUE(WRT_fn_bWriteSinglePicture(m_szVideos + "NoIndeo.Bbm", 0, 0, WRT_fn_aDibFlat(8, 8, 0xFF0000, 24)));
  ASSERT_EQ(VID_fn_bHasIndeoCodec(), 1);
  PLT_fn_vAviHideCodecs(true);
  EXPECT_EQ(VID_fn_bHasIndeoCodec(), 0);
  char szFile[] = "credits.AVI";
  VID_fn_lPlayVideo(szFile, 1, 0, 0);
  EXPECT_TRUE(g_stShown.a_lOrder.empty());
  VID_fn_lPlayVideoWithPictures(szFile);
  EXPECT_TRUE(g_stShown.a_lOrder.empty());
  BRD_fn_vFlush();
  EXPECT_EQ(BRD_fn_p_uwBuffer(BRD_eBufferFront)[0], 0xF800);
  EXPECT_EQ(g_bVideoPlaying.load(), 0);
  EXPECT_EQ(g_bVideoOpen.load(), 0);
}

TEST_F(VideoTest, TheMessagesSpeakTheLanguage) {
  struct {
    const char *szLanguage;
    uint8_t ucMessage;
    const char *szText;
  } a_stCases[] = {{"French", 1, "Veuillez insérer le Cdrom de Tarvex."},
                   {"german", 0, "Sound Driver beschäftigt: Video wird ohne Sound gezeigt."},
                   {"Japanese", 1, "Please insert Tarvex CD-ROM."},
                   {"Spanish", 0, "Driver de sonido ocupado : El video funcionara sin sonido."}};
  for (const auto &c : a_stCases) {
    std::strcpy(g_szLanguage, c.szLanguage);
    VID_fn_lShowVideoMessage(c.ucMessage);
    char szText[256], szCaption[64];
    PLT_fn_ulGetLastMessageBox(szText, sizeof szText, szCaption, sizeof szCaption);
    EXPECT_STREQ(szText, c.szText);
  }
}

TEST_F(VideoTest, ThePlayersWithoutACallerDrawEveryFrame) {
  stWrtVideoSpec stSpec;
  stSpec.lFrames = 3;
  stSpec.lTracks = 0;
  ASSERT_TRUE(WRT_fn_bWriteSampleVideo(m_szInstall + "/data/video/test.AVI", stSpec));
  ASSERT_TRUE(WRT_fn_bWriteSampleVideo(m_szVideos + "mci.AVI", stSpec));
  PLT_fn_vEnableVirtualClock(true);
  // The window's picture is the program's: cleared of what earlier videos left in it.
  {
    const stVideoDc stClear = VID_fn_stWindowDc();
    std::fill(stClear.p_ulPixels, stClear.p_ulPixels + 640 * 480, 0u);
  }
  const std::filesystem::path stBefore = std::filesystem::current_path();
  std::filesystem::current_path(m_szInstall);
  const long lDrawn = VID_fn_lPlayVideoFile("test.AVI", 1);
  std::filesystem::current_path(stBefore);
  EXPECT_EQ(lDrawn, 3);
  // The last frame fills 400x300; the bar row below it starts at x 0.
  const stVideoDc stDc = VID_fn_stWindowDc();
  std::vector<uint8_t> a_ucRgb(size_t(stSpec.lWidth) * stSpec.lHeight * 3);
  WRT_fn_vSampleVideoFrame(stSpec, 2, a_ucRgb.data());
  const uint32_t ulShown = stDc.p_ulPixels[10 * 640 + 10];
  EXPECT_NEAR(int(ulShown >> 16), a_ucRgb[0], 16);
  EXPECT_NEAR(int(ulShown & 0xFF), a_ucRgb[2], 16);
  EXPECT_EQ(stDc.p_ulPixels[400 * 640 + 10], 0u); // nothing below the bar
  // The window player runs the video by the clock to its length.
  std::fill(stDc.p_ulPixels, stDc.p_ulPixels + 640 * 480, 0u);
  const uint32_t ulStart = PLT_fn_ulGetMilliseconds();
  char szFile[] = "mci.AVI";
  VID_fn_vPlayWithMciWindow(szFile);
  EXPECT_GE(PLT_fn_ulGetMilliseconds() - ulStart, uint32_t(stSpec.lFrames * 100));
  EXPECT_NE(stDc.p_ulPixels[470 * 640 + 630], 0u);
}

// The window's destruction aborts a video from the main thread while the game thread plays it.
TEST_F(VideoTest, AnAbortWhilePlayingClosesEverythingOnce) {
  stWrtVideoSpec stSpec;
  stSpec.lFrames = 20;
  ASSERT_TRUE(WRT_fn_bWriteSampleVideo(m_szVideos + "logo.AVI", stSpec));
  PLT_fn_vSelectAudioOutput(PLT_eAudioNull, nullptr);
  static std::thread s_stAborter;
  g_p_fnVideoFrameShown = [](int32_t lFrame) {
    if (lFrame == 2 && !s_stAborter.joinable()) s_stAborter = std::thread(VID_fn_vAbortVideo);
  };
  fn_vPlay("logo.AVI", stSpec);
  ASSERT_TRUE(s_stAborter.joinable());
  s_stAborter.join();
  EXPECT_EQ(g_bVideoClosed.load(), 1);
  EXPECT_EQ(g_bVideoOpen.load(), 0);
  EXPECT_EQ(g_stVideoPlayer.hFile, nullptr);
  EXPECT_EQ(g_stVideoPlayer.hHeldStream, nullptr);
  VID_fn_vStopVideo();
  EXPECT_EQ(g_hVideoSemaphore.load(), nullptr);
}

// The game thread's suspension (focus lost) pauses a playing video and its resumption resumes
// it; the player's own pause and resume do the same. Paused, the frames stop and the output is
// silent; resumed, the sound goes on from where it stopped and the frames follow it. A device
// that does not move again after a resume is a stall only after a second.
TEST_F(VideoTest, APauseHoldsTheFramesAndTheSoundAndAResumeGoesOnInStep) {
  using namespace std::chrono_literals;
  stWrtVideoSpec stSpec;
  stSpec.lFrames = 40;
  ASSERT_TRUE(WRT_fn_bWriteSampleVideo(m_szVideos + "logo.AVI", stSpec));
  // The test plays the output, so the sound clock moves only when it pulls; the game's clock
  // stands still unless the test moves it.
  PLT_fn_vSelectAudioOutput(PLT_eAudioManual, nullptr);
  PLT_fn_vEnableVirtualClock(true);
  static std::atomic<int32_t> s_lLast, s_lShown;
  s_lLast = -1;
  s_lShown = 0;
  g_p_fnVideoFrameShown = [](int32_t lFrame) {
    s_lLast = lFrame;
    ++s_lShown;
  };
  std::atomic<bool> bDone{false};
  std::thread stGame([&] {
    char szFile[] = "logo.AVI";
    VID_fn_lPlayVideo(szFile, 1, 0, 0);
    bDone = true;
  });
  const stVideoPlayer &V = g_stVideoPlayer;
  // Pulls lSteps x 20 ms of output; the samples go to *p_a_sw.
  auto fn_vPull = [](int32_t lSteps, std::vector<int16_t> *p_a_sw) {
    std::vector<int16_t> a_sw(2 * 441);
    for (int32_t i = 0; i < lSteps; ++i) {
      PLT_fn_bAudioPullManual(a_sw.data(), 441, 1000);
      if (p_a_sw) p_a_sw->insert(p_a_sw->end(), a_sw.begin(), a_sw.end());
    }
  };
  auto fn_lSoundMs = [&] {
    uint32_t ulBytes = 0;
    PLT_fn_lWaveOutGetPosition(V.hWave, &ulBytes);
    return int32_t(uint64_t(ulBytes) * 1000 / V.ulAvgBytesPerSec);
  };
  auto fn_bEventually = [](auto fn_bDone) {
    for (int i = 0; i < 30000 && !fn_bDone(); ++i) std::this_thread::sleep_for(1ms);
    return fn_bDone();
  };
  // The frame loop holds the video semaphore while it runs.
  auto fn_bLoopStopped = [] {
    PLT_stSemaphore *p_st = g_hVideoSemaphore;
    if (!p_st || PLT_fn_ulWaitSemaphore(p_st, 0) != PLT_C_ulWaitObject0) return false;
    PLT_fn_bReleaseSemaphore(p_st, 1);
    return true;
  };
  struct stCase {
    const char *szHow;
    void (*p_fnPause)();
    void (*p_fnResume)();
  };
  const stCase a_stCases[] = {{"the player's own", VID_fn_vPauseVideo, VID_fn_vResumeVideo},
                              {"the game thread's suspension", fn_vSuspendGameThread, fn_vResumeGameThread}};
  for (const stCase &c : a_stCases) {
    fn_vPull(10, nullptr);
    ASSERT_TRUE(fn_bEventually([&] { return s_lLast == fn_lSoundMs() / 100; })) << c.szHow;
    c.p_fnPause();
    EXPECT_EQ(g_bVideoPaused.load(), 1) << c.szHow;
    ASSERT_TRUE(fn_bEventually(fn_bLoopStopped)) << c.szHow;
    const int32_t lPausedMs = fn_lSoundMs(), lShown = s_lShown, lFrame = s_lLast;
    std::vector<int16_t> a_swPaused;
    fn_vPull(25, &a_swPaused);
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(std::all_of(a_swPaused.begin(), a_swPaused.end(), [](int16_t sw) { return sw == 0; })) << c.szHow;
    EXPECT_EQ(fn_lSoundMs(), lPausedMs) << c.szHow;
    EXPECT_EQ(s_lShown.load(), lShown) << c.szHow;
    EXPECT_EQ(s_lLast.load(), lFrame) << c.szHow;
    c.p_fnResume();
    EXPECT_EQ(g_bVideoPaused.load(), 0) << c.szHow;
    std::vector<int16_t> a_swResumed;
    fn_vPull(25, &a_swResumed);
    // 500 ms more sound, from where it stopped, and the frame of its time.
    EXPECT_NEAR(fn_lSoundMs(), lPausedMs + 500, 1) << c.szHow;
    EXPECT_NEAR(fn_dToneHz(a_swResumed, PLT_C_ulAudioOutputRate), WRT_fn_ulSampleTrackTone(0), 30.0) << c.szHow;
    EXPECT_TRUE(fn_bEventually([&] { return s_lLast == fn_lSoundMs() / 100; })) << c.szHow << ": " << s_lLast;
    EXPECT_EQ(V.bSoundOpen, 1) << c.szHow;
  }
  // Resumed, the device does not move: after a second of the game's clock the sound is given
  // up and the video ends on the game's clock.
  VID_fn_vPauseVideo();
  ASSERT_TRUE(fn_bEventually(fn_bLoopStopped));
  const int32_t lShown = s_lShown;
  VID_fn_vResumeVideo();
  ASSERT_TRUE(fn_bEventually([&] { return s_lShown > lShown; })); // the loop runs again
  PLT_fn_vAdvanceVirtualClock(999);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(V.bSoundOpen, 1);
  PLT_fn_vAdvanceVirtualClock(1);
  EXPECT_TRUE(fn_bEventually([&] { return bDone.load(); }));
  stGame.join();
  EXPECT_EQ(s_lLast.load(), stSpec.lFrames - 1);
  VID_fn_vStopVideo();
}
