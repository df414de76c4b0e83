// Debug tools: profiler slots, raster statistics, screenshots, debug drawing through the
// board, the texture-page log and the settings text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/debugtools.h"
#include "platform/board.h"
#include "platform/plat_clock.h"
#include "render/tex_memory.h"

// Declared outside the unnamed namespace, because inside it they would get internal linkage and no
// longer refer to the program's own variables.
extern int32_t g_lScreenWidth;
extern int32_t g_lScreenHeight;

namespace {

// Binary mode keeps the bytes as written. A file that cannot be opened gives an empty string, so
// the caller's size or content check is what fails.
std::string fn_szReadFile(const std::string &szPath) {
  std::ifstream xIn(szPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(xIn), std::istreambuf_iterator<char>());
}

// Runs in a fresh temporary folder: the tools write into the current directory.
class InTempDir : public ::testing::Test {
protected:
  void SetUp() override {
    m_xOld = std::filesystem::current_path();
    // The process number keeps test processes that run side by side out of each other's folder.
    m_xDir = std::filesystem::path(::testing::TempDir()) / ("zarn_debug_" + std::to_string(getpid()));
    std::filesystem::create_directories(m_xDir);
    std::filesystem::current_path(m_xDir);
  }
  void TearDown() override {
    // The process leaves the folder before it is removed, so it is not left in a directory that no
    // longer exists.
    std::filesystem::current_path(m_xOld);
    std::filesystem::remove_all(m_xDir);
  }
  std::filesystem::path m_xOld, m_xDir;
};

// Sets up the millisecond start and stop pair on the virtual clock, so measured times are exact.
// Profiler slot n lives in record n + 1 of both tables, because slot -1, the whole frame, takes
// record 0.
class Profiler : public ::testing::Test {
protected:
  void SetUp() override {
    PLT_fn_vEnableVirtualClock(true);
    // The pair is held in process-wide pointers that other tests replace, so it is set again for
    // each test.
    g_p_fnProfilerStart = fn_vProfilerStartMs;
    g_p_fnProfilerStop = fn_lProfilerStopMs;
    std::memset(g_a_stProfileSlot, 0, sizeof(g_a_stProfileSlot));
    std::memset(g_a_lProfileCalls, 0, sizeof(g_a_lProfileCalls));
    g_lProfilerMode = 1;
  }
  void TearDown() override {
    g_lProfilerMode = 0;
    PLT_fn_vEnableVirtualClock(false);
  }
};

TEST_F(Profiler, MillisecondSlots) {
  g_lProfilerMode = 0;
  g_p_fnProfilerStart(11);
  PLT_fn_vAdvanceVirtualClock(5);
  // In mode 0 the pair does nothing: 5 ms pass, yet the stop returns 0 and neither the total nor
  // the call count moves.
  EXPECT_EQ(g_p_fnProfilerStop(11), 0);
  EXPECT_EQ(g_a_stProfileSlot[12].lTotal, 0);
  EXPECT_EQ(g_a_lProfileCalls[12], 0);

  g_lProfilerMode = 1;
  g_p_fnProfilerStart(11);
  EXPECT_EQ(g_a_stProfileSlot[12].bRunning, 1);
  PLT_fn_vAdvanceVirtualClock(7);
  EXPECT_EQ(g_p_fnProfilerStop(11), 7);
  g_p_fnProfilerStart(11);
  PLT_fn_vAdvanceVirtualClock(3);
  EXPECT_EQ(g_p_fnProfilerStop(11), 3);
  // The stop returns its own interval and adds it to the total: 7 + 3, with one call counted for
  // each.
  EXPECT_EQ(g_a_stProfileSlot[12].lTotal, 10);
  EXPECT_EQ(g_a_stProfileSlot[12].bRunning, 0);
  EXPECT_EQ(g_a_lProfileCalls[12], 2);

  // A stop without a start counts from the old stamp, 3 + 4 ms back.
  PLT_fn_vAdvanceVirtualClock(4);
  EXPECT_EQ(g_p_fnProfilerStop(11), 7);
  EXPECT_EQ(g_a_stProfileSlot[12].lTotal, 17);

  // Slots above 39 are not profiled (the steering dispatch uses 76).
  stProfileSlot a_stBefore[NB_PROFILE_RECORDS];
  // The whole table is compared afterwards, so a write to a neighbouring record would show too.
  std::memcpy(a_stBefore, g_a_stProfileSlot, sizeof(a_stBefore));
  for (long lSlot : {40L, 76L, -2L}) {
    g_p_fnProfilerStart(lSlot);
    EXPECT_EQ(g_p_fnProfilerStop(lSlot), 0);
  }
  EXPECT_EQ(0, std::memcmp(a_stBefore, g_a_stProfileSlot, sizeof(a_stBefore)));

  // The reset clears slots -1..38 and starts the frame slot -1.
  g_a_stProfileSlot[40].lTotal = 99;
  fn_vResetProfiler();
  EXPECT_EQ(g_a_stProfileSlot[12].lTotal, 0);
  EXPECT_EQ(g_a_stProfileSlot[0].bRunning, 1);
  // Record 40 belongs to slot 39, one past the last slot the reset clears, so its 99 stays.
  EXPECT_EQ(g_a_stProfileSlot[40].lTotal, 99);
  fn_vStopProfiler();
  EXPECT_EQ(g_lProfilerMode, 0);
}

TEST_F(Profiler, CycleCounterSlots) {
  g_p_fnProfilerStart = fn_vProfilerStartTsc;
  g_p_fnProfilerStop = fn_lProfilerStopTsc;
  g_p_fnProfilerStart(18);
  // Being volatile, the sum cannot be optimised away, so the loop takes some real cycles.
  volatile uint64_t ullSum = 0;
  for (int i = 0; i < 100000; ++i) ullSum = ullSum + static_cast<uint64_t>(i);
  long lAdded = g_p_fnProfilerStop(18);
  // Real cycles cannot be foreseen. The test checks the sign, and that the total, zero before, is
  // what the stop returned.
  EXPECT_GE(lAdded, 0);
  EXPECT_EQ(g_a_stProfileSlot[19].lTotal, lAdded);
  // With the cycle-counter pair the mode cycles 1, 2, 0.
  fn_vCycleProfilerMode();
  EXPECT_EQ(g_lProfilerMode, 2);
  fn_vCycleProfilerMode();
  EXPECT_EQ(g_lProfilerMode, 0);
  fn_vCycleProfilerMode();
  EXPECT_EQ(g_lProfilerMode, 1);
}

TEST_F(Profiler, ModeSwitches) {
  fn_vCycleProfilerMode(); // millisecond pair: bit 0 flips
  EXPECT_EQ(g_lProfilerMode, 0);
  fn_vCycleProfilerMode();
  EXPECT_EQ(g_lProfilerMode, 1);
  g_lProfilerMode = 0;
  // This function steps 0 to 1, 1 to 2 and 2 back to 1, so unlike the cycling one it does not come
  // back to 0. Coming from 0 it also leaves the frame slot running.
  fn_vSetProfilerMode();
  EXPECT_EQ(g_lProfilerMode, 1);
  EXPECT_EQ(g_a_stProfileSlot[0].bRunning, 1);
  fn_vSetProfilerMode();
  EXPECT_EQ(g_lProfilerMode, 2);
  fn_vSetProfilerMode();
  EXPECT_EQ(g_lProfilerMode, 1);
}

TEST_F(Profiler, RasterAveragesOverThirtyTwoFrames) {
  fn_vResetRasterStats();
  g_a_stProfileSlot[12].lTotal = 512; // slot 11
  g_a_stProfileSlot[5].lTotal = 512;  // slot 4, still running: counts 0
  g_a_stProfileSlot[5].bRunning = 1;
  g_a_lProfileCalls[12] = 3;
  fn_vUpdateRasterStats();
  EXPECT_EQ(g_a_lRasterAverage[12], 1); // (512 >> 4) / 32
  EXPECT_EQ(g_a_lRasterAverage[5], 0);
  EXPECT_EQ(g_a_lProfileCalls[12], 0); // cleared by the display
  EXPECT_EQ(g_lProfilerMode, 1);
  // The update leaves the totals alone, so 512 is sampled again until the window is full: 32
  // samples of 32, divided by 32, give 32.
  for (int i = 1; i < NB_RASTER_SAMPLES; ++i) fn_vUpdateRasterStats();
  EXPECT_EQ(g_a_lRasterAverage[12], 32);
  g_a_stProfileSlot[12].lTotal = 0;
  fn_vUpdateRasterStats(); // the oldest sample leaves the window
  // One zero has taken the place of one 32 in the window: 31 * 32 / 32 = 31.
  EXPECT_EQ(g_a_lRasterAverage[12], 31);
}

class BoardTools : public InTempDir {
protected:
  void SetUp() override {
    // The folder comes first, since screenshots are written into the current directory.
    InTempDir::SetUp();
    grGlideInit();
    grSstSelect(0);
    ASSERT_TRUE(
        grSstWinOpen(nullptr, GR_RESOLUTION_640x480, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1));
    g_lScreenWidth = 640;
    g_lScreenHeight = 480;
    // The counter makes the file name, so at 0 the first screenshot is capt0.raw.
    g_lScreenshotCounter = 0;
  }
  void TearDown() override {
    // Cleared here too, so a test that stops halfway does not leave the next one with failing
    // locks.
    BRD_fn_vSetLfbLockFails(false);
    grSstWinClose();
    grGlideShutdown();
    InTempDir::TearDown();
  }
};

TEST_F(BoardTools, ScreenshotOfAKnownFrame) {
  grBufferClear(0xFFFFFF, 0, 0xFFFF);
  // Red, green, blue and mid grey in 5-6-5 bits. They go to pixels 1 to 4 of row 0, which leaves a
  // white pixel on either side.
  const uint16_t a_uwRow[4] = {0xF800, 0x07E0, 0x001F, 0x8410};
  ASSERT_TRUE(grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 1, 0, GR_LFB_SRC_FMT_565, 4, 1, 8, a_uwRow));
  ASSERT_TRUE(grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 639, 479, GR_LFB_SRC_FMT_565, 1, 1, 2, &a_uwRow[3]));
  fn_vSaveScreenshot();
  std::string szFile = fn_szReadFile("capt0.raw");
  // 640 * 480 pixels of 4 bytes.
  ASSERT_EQ(szFile.size(), 1228800u);
  // Four bytes a pixel: red, green, blue and a zero. The 5-bit parts are shifted up by 3 and the
  // 6-bit part by 2, without filling the low bits, so white is 248, 252, 248. Grey 0x8410 holds
  // 16, 32 and 16, which give 128 three times.
  const uint8_t a_ucExpected[] = {248, 252, 248, 0, 248, 0,   0,   0, 0,   252, 0,   0,
                                  0,   0,   248, 0, 128, 128, 128, 0, 248, 252, 248, 0};
  EXPECT_EQ(0, std::memcmp(szFile.data(), a_ucExpected, sizeof(a_ucExpected)));
  // Row 1 starts 2560 bytes in, whatever the lock's stride; the last pixel ends the file.
  EXPECT_EQ(0, std::memcmp(szFile.data() + 2560, a_ucExpected, 4));
  // Offset 16 in the expected bytes is the grey pixel, the one written at 639, 479.
  EXPECT_EQ(0, std::memcmp(szFile.data() + szFile.size() - 4, &a_ucExpected[16], 4));
  EXPECT_EQ(g_lScreenshotCounter, 1);
}

TEST_F(BoardTools, FailedLockIsReportedAndTheGameGoesOn) {
  BRD_fn_vSetLfbLockFails(true);
  ::testing::internal::CaptureStderr();
  fn_vSaveScreenshot();
  std::string szErr = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(szErr.find("capt0.raw"), std::string::npos) << szErr;
  EXPECT_FALSE(std::filesystem::exists("capt0.raw"));
  BRD_fn_vSetLfbLockFails(false);
  fn_vSaveScreenshot();
  // The failed attempt used up number 0, so the next screenshot is capt1.raw.
  EXPECT_EQ(std::filesystem::file_size("capt1.raw"), 1228800u);
}

TEST_F(BoardTools, DebugLineAndTextGoThroughTheBoard) {
  grBufferClear(0, 0, 0xFFFF);
  fn_vDrawDebugLine(10, 20, 200, 20, 0xFF0000);
  fn_vDrawDebugLine(10, 30, 200, 30, 0x0000FF);
  // The flush must come before the buffer is read, so that the two lines are in it.
  BRD_fn_vFlush();
  const uint16_t *p_uwBack = BRD_fn_p_uwBuffer(BRD_eBufferBack);
  EXPECT_EQ(p_uwBack[20 * 640 + 100], 0xF800);
  EXPECT_EQ(p_uwBack[30 * 640 + 100], 0x001F);
  EXPECT_EQ(p_uwBack[25 * 640 + 100], 0);

  BRD_fn_vTraceClear();
  fn_vDrawDebugLine(0, 0, 5, 5, 0x00FF00);
  fn_vDrawDebugLine(0, 0, 5, 5, 0x00FF00); // same colour: not set again
  EXPECT_EQ(BRD_fn_ulTraceCount("grConstantColorValue"), 1u);
  EXPECT_EQ(BRD_fn_ulTraceCount("grDrawLine"), 2u);

  // The text is keyed on magenta with the depth test off, then the test is restored.
  BRD_fn_vTraceClear();
  fn_vDrawDebugText(350, 100, "CTRL P FOG: 1");
  std::vector<BRD_stTraceEntry> a_stTrace(64);
  // The copy returns how many entries it filled, and the vector is cut to that, so the comparison
  // below checks the number and order of the calls as well. Of the arguments it compares just the
  // first.
  a_stTrace.resize(BRD_fn_ulTraceCopy(a_stTrace.data(), a_stTrace.size()));
  std::vector<std::pair<std::string, int64_t>> a_xCalls;
  for (const BRD_stTraceEntry &stEntry : a_stTrace) a_xCalls.emplace_back(stEntry.szCall, stEntry.a_llArgs[0]);
  std::vector<std::pair<std::string, int64_t>> a_xExpected = {{"grDepthBufferFunction", GR_CMP_ALWAYS},
                                                              {"guColorCombineFunction", GR_COLORCOMBINE_DECAL_TEXTURE},
                                                              {"grChromakeyMode", GR_CHROMAKEY_ENABLE},
                                                              {"grChromakeyValue", 0xFF00FF},
                                                              {"grDepthBufferFunction", GR_CMP_LESS}};
  EXPECT_EQ(a_xCalls, a_xExpected);
}

TEST_F(BoardTools, ProfilerBarsInMilliseconds) {
  g_p_fnProfilerStart = fn_vProfilerStartMs;
  g_p_fnProfilerStop = fn_lProfilerStopMs;
  std::memset(g_a_stProfileSlot, 0, sizeof(g_a_stProfileSlot));
  grBufferClear(0, 0, 0xFFFF);
  g_lProfilerMode = 1;
  // Record 0 (the frame, 40 ms) is 1535 pixels: halved twice to 383, segments of 160.
  g_a_stProfileSlot[0].lTotal = 40;
  g_a_stProfileSlot[1].lTotal = 10; // 383 >> 2 = 95 pixels
  g_a_stProfileSlot[2].lTotal = 10;
  g_a_stProfileSlot[2].bRunning = 1; // a running slot has no bar
  fn_vDrawProfilerBars();
  BRD_fn_vFlush();
  const uint16_t *p_uwBack = BRD_fn_p_uwBuffer(BRD_eBufferBack);
  auto fn_uwAt = [&](int iX, int iY) { return p_uwBack[iY * 640 + iX]; };
  // A bar is 4 rows high and the next starts 6 rows below. The frame bar covers x 0 to 382 and
  // changes colour at 160 and 320. Record 1 covers x 0 to 94 on rows 6 to 9. Row 12 would belong
  // to record 2, which is running and stays black.
  struct {
    int iX, iY;
    uint16_t uwPixel;
  } a_stCases[] = {
      {0, 0, 0x7FFF}, {159, 3, 0x7FFF}, {160, 0, 0x8000}, {319, 0, 0x8000}, {320, 0, 0x7FFF}, {382, 0, 0x7FFF},
      {383, 0, 0},    {0, 4, 0},        {0, 6, 0x3FFF},   {94, 9, 0x3FFF},  {95, 6, 0},       {0, 12, 0},
  };
  for (const auto &stCase : a_stCases)
    EXPECT_EQ(fn_uwAt(stCase.iX, stCase.iY), stCase.uwPixel) << stCase.iX << "," << stCase.iY;
  EXPECT_EQ(g_lProfilerMode, 1);
  // This fixture does not restore the profiler mode, so the test does it for those that follow.
  g_lProfilerMode = 0;
}

TEST_F(InTempDir, TexturePageLog) {
  // Two map records of 52 bytes: a name of 32, four 32-bit values at offset 32, and 4 bytes left
  // at zero.
  std::vector<uint8_t> a_ucMaps(2 * 52, 0);
  std::memcpy(a_ucMaps.data(), "road", 4);
  const int32_t a_lValues0[4] = {0, 0, 64, -32};
  std::memcpy(a_ucMaps.data() + 32, a_lValues0, 16);
  // The name fills its 32 bytes with no terminator, and the byte after it is the 1 of the first
  // value. Reading past the field would therefore show up in the log.
  std::memcpy(a_ucMaps.data() + 52, "sky_long_name_exactly_32_chars!!", 32);
  const int32_t a_lValues1[4] = {1, 2, 3, 4};
  std::memcpy(a_ucMaps.data() + 52 + 32, a_lValues1, 16);
  auto p_stTables = std::make_unique<stTextureTables>();
  // Two pages. The log prints the last index and not the count, hence "/1" in both headings.
  p_stTables->a_ulWords[0] = 2;
  p_stTables->a_stPageMaps[0] = {2, a_ucMaps.data()};
  p_stTables->a_stPageMaps[1] = {0, nullptr};
  stTextureTables *p_stOld = g_p_ucTextureTables;
  g_p_ucTextureTables = p_stTables.get();
  fn_vDebugCHP();
  // The old pointer goes back before the local tables are destroyed.
  g_p_ucTextureTables = p_stOld;
  // A page without maps still gets its heading and a blank line.
  EXPECT_EQ(fn_szReadFile("Z9_CHP.LOG"), "'CHP in memory' log file - Genearted by fn_vDebugCHP\n\n"
                                         "Page 0/1\n"
                                         "Map 0/1 (road) : 0 0 64 -32\n"
                                         "Map 1/1 (sky_long_name_exactly_32_chars!!) : 1 2 3 4\n"
                                         "\n"
                                         "Page 1/1\n"
                                         "\n");
}

TEST_F(InTempDir, DebugFont) {
  // Tests before this one in the process may have left the board's drawing threads
  // running: a forked child could inherit a lock one of them held.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The fresh folder holds no FONTE.DAT, so loading must end the process with code 1. That happens
  // in a child, which lets this test go on.
  EXPECT_EXIT(fn_vLoadDebugFont(), ::testing::ExitedWithCode(1), "");
  std::string szFont(2100, '\x5A');
  // The stream is a temporary: it is flushed and closed at the end of this statement, before the
  // font is loaded.
  std::ofstream("FONTE.DAT", std::ios::binary) << szFont;
  g_ucDebugTextColour = 0;
  fn_vLoadDebugFont();
  EXPECT_EQ(g_ucDebugTextColour, 7);
  EXPECT_EQ(g_a_ucDebugFont[0], 0x5A);
  EXPECT_EQ(g_a_ucDebugFont[C_ulDebugFontSize - 1], 0x5A);
}

TEST(DebugPalette, NearestIndexOfASixBitColour) {
  uint8_t a_ucPalette[768] = {};
  a_ucPalette[3 * 5 + 0] = 252; // entry 5: red
  a_ucPalette[3 * 9 + 2] = 128; // entry 9: dark blue
  // Six-bit parts with red in the low byte. Red 63 is scaled by 4 to 252, which is entry 5
  // exactly; 0x200000 is blue 32, scaled to 128, which is entry 9.
  EXPECT_EQ(fn_ucNearestPaletteIndexRgb6(0x00003F, a_ucPalette), 5);
  EXPECT_EQ(fn_ucNearestPaletteIndexRgb6(0x200000, a_ucPalette), 9);
}

TEST(SettingsText, ParseBool) {
  struct {
    const char *szText;
    long lResult;
    uint8_t bFlag;
  } a_stCases[] = {
      {"TRUE", 0, 1}, {"FALSE", 0, 0}, {"true", 1, 9}, {"False", 1, 9}, {"TRUE ", 1, 9}, {"", 1, 9}, {nullptr, 0, 9},
  };
  for (const auto &stCase : a_stCases) {
    // 9 is neither true nor false, so it shows whether the flag was written. A text that is not
    // exactly TRUE or FALSE fails and leaves it alone. A null text counts as success but leaves it
    // alone too.
    uint8_t bFlag = 9;
    EXPECT_EQ(fn_lParseBoolSetting(stCase.szText, &bFlag) != 0, stCase.lResult != 0)
        << (stCase.szText ? stCase.szText : "(none)");
    EXPECT_EQ(bFlag, stCase.bFlag) << (stCase.szText ? stCase.szText : "(none)");
  }
}

TEST(SettingsText, WriteAndJoin) {
  FILE *p_xFile = std::tmpfile();
  ASSERT_NE(p_xFile, nullptr);
  fn_vWriteBoolSetting(p_xFile, "Fog", true);
  fn_vWriteBoolSetting(p_xFile, "Rain", false);
  // Must be a writable array: the function replaces the spaces by commas in place, one for one, so
  // the double space becomes two commas.
  char szList[] = "1 2  3";
  fn_vWriteListSetting(p_xFile, "Cars", szList);
  EXPECT_STREQ(szList, "1,2,,3");
  std::rewind(p_xFile);
  char szText[128] = {};
  size_t ulRead = std::fread(szText, 1, sizeof(szText) - 1, p_xFile);
  std::fclose(p_xFile);
  EXPECT_EQ(std::string(szText, ulRead), "\tFog(TRUE)\n\tRain(FALSE)\n\tCars(1,2,,3)\n");

  const char *a_szWords[] = {"alpha", "beta", "gamma", nullptr};
  const char *a_szNone[] = {nullptr};
  // Filled beforehand, so that joining an empty list has to write the terminator itself.
  char szOut[32] = "junk";
  fn_vJoinWords(a_szWords, szOut, sizeof(szOut));
  EXPECT_STREQ(szOut, "alpha beta gamma");
  fn_vJoinWords(a_szNone, szOut, sizeof(szOut));
  EXPECT_STREQ(szOut, "");
  char szSmall[8];
  fn_vJoinWords(a_szWords, szSmall, sizeof(szSmall));
  // Eight bytes hold seven characters and the terminator, so the text is cut in the middle of
  // "beta".
  EXPECT_STREQ(szSmall, "alpha b");
}

} // namespace
