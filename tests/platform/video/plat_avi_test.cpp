// AVI files through the platform: streams in file order with their rates and lengths, frames
// decoded by number into DIBs, audio read as PCM by sample number, codecs looked up, the
// decoding libraries loaded by the first use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/plat_avi.h"
#include "tests/support/test_folder.h"

namespace {

// Frame f: red rises with f, green falls, blue fixed; a flat frame survives the codec.
void fn_vFlatFrame(void *p_vContext, int32_t lFrame, uint8_t *p_ucRgb) {
  const auto *p_l = static_cast<const int32_t *>(p_vContext);
  for (int32_t i = 0; i < p_l[0] * p_l[1]; ++i) {
    p_ucRgb[i * 3] = uint8_t(lFrame * 20);
    p_ucRgb[i * 3 + 1] = uint8_t(250 - lFrame * 20);
    p_ucRgb[i * 3 + 2] = 100;
  }
}

std::string fn_szWrite(const std::string &szName, int32_t lW, int32_t lH, int32_t lFrames, int32_t lTracks,
                       std::vector<std::vector<int16_t>> *p_a_a_sw = nullptr) {
  static int32_t a_lSize[2];
  a_lSize[0] = lW;
  a_lSize[1] = lH;
  std::vector<std::vector<int16_t>> a_a_sw{size_t(lTracks)};
  std::vector<PLT_stAviAudioTrack> a_st;
  for (int32_t t = 0; t < lTracks; ++t) {
    a_a_sw[size_t(t)].resize(2205 * size_t(lFrames));
    for (size_t i = 0; i < a_a_sw[size_t(t)].size(); ++i) a_a_sw[size_t(t)][i] = int16_t(i * (t + 1));
    a_st.push_back({22050, 1, a_a_sw[size_t(t)].data(), uint32_t(a_a_sw[size_t(t)].size())});
  }
  PLT_stAviWriteSpec st{"cinepak", lW, lH, 10, lFrames, fn_vFlatFrame, a_lSize, a_st.data(), lTracks};
  const std::string szPath = TST_fn_szFreshFolder("zarn_avi_") + "/" + szName;
  EXPECT_TRUE(PLT_fn_bAviWrite(szPath.c_str(), &st));
  if (p_a_a_sw) *p_a_a_sw = a_a_sw;
  return szPath;
}

} // namespace

TEST(PlatAvi, StreamsFramesAndSound) {
  std::vector<std::vector<int16_t>> a_a_sw;
  const std::string szPath = fn_szWrite("a.avi", 32, 24, 6, 2, &a_a_sw);
  PLT_tdhAviFile hFile = PLT_fn_hAviFileOpen(szPath.c_str());
  ASSERT_NE(hFile, nullptr);
  PLT_stAviFileInfo stFile{};
  ASSERT_TRUE(PLT_fn_bAviFileInfo(hFile, &stFile));
  EXPECT_EQ(stFile.ulStreams, 3u);
  EXPECT_EQ(stFile.lWidth, 32);
  EXPECT_TRUE(stFile.ulFlags & PLT_C_ulAviFileInterleaved);
  PLT_tdhAviStream hVideo = PLT_fn_hAviFileGetStream(hFile, 0, 0);
  PLT_tdhAviStream hSecond = PLT_fn_hAviFileGetStream(hFile, PLT_C_ulStreamTypeAudio, 1);
  EXPECT_EQ(PLT_fn_hAviFileGetStream(hFile, 0, 3), nullptr);
  PLT_stAviStreamInfo stV{}, stA{};
  ASSERT_TRUE(PLT_fn_bAviStreamInfo(hVideo, &stV));
  ASSERT_TRUE(PLT_fn_bAviStreamInfo(hSecond, &stA));
  EXPECT_EQ(stV.ulType, PLT_C_ulStreamTypeVideo);
  EXPECT_EQ(stV.ulHandler, PLT_fn_ulFourCc('c', 'v', 'i', 'd'));
  EXPECT_EQ(stV.lLength, 6);
  EXPECT_EQ(PLT_fn_lAviStreamSampleToTime(hVideo, 3), 300);
  EXPECT_EQ(PLT_fn_lAviStreamTimeToSample(hVideo, 299), 2);
  EXPECT_EQ(stA.ulType, PLT_C_ulStreamTypeAudio);
  EXPECT_EQ(stA.ulSampleSize, 2u);
  EXPECT_EQ(stA.lLength, int32_t(a_a_sw[1].size()));
  // The second track's samples, exactly.
  std::vector<int16_t> a_sw(100, 0);
  int32_t lBytes = 0, lSamples = 0;
  ASSERT_EQ(PLT_fn_lAviStreamRead(hSecond, 1000, 100, a_sw.data(), 200, &lBytes, &lSamples), 0);
  EXPECT_EQ(lSamples, 100);
  EXPECT_EQ(lBytes, 200);
  EXPECT_EQ(std::memcmp(a_sw.data(), a_a_sw[1].data() + 1000, 200), 0);
  // Past the data: nothing.
  ASSERT_EQ(PLT_fn_lAviStreamRead(hSecond, stA.lLength, 10, a_sw.data(), 200, &lBytes, &lSamples), 0);
  EXPECT_EQ(lSamples, 0);
  // Frames by number, forwards and back.
  PLT_tdhAviFrameReader hReader = PLT_fn_hAviStreamGetFrameOpen(hVideo);
  ASSERT_NE(hReader, nullptr);
  for (int32_t f : {0, 1, 5, 2, 2, 4}) {
    size_t ulSize = 0;
    const uint8_t *p_uc = PLT_fn_p_ucAviStreamGetFrame(hReader, f, &ulSize);
    ASSERT_NE(p_uc, nullptr) << f;
    ASSERT_EQ(ulSize, 40u + 96u * 24u);
    // Bottom-up BGR: the middle pixel.
    const uint8_t *p = p_uc + 40 + 12 * 96 + 16 * 3;
    EXPECT_NEAR(p[2], f * 20, 12) << f;
    EXPECT_NEAR(p[1], 250 - f * 20, 12) << f;
    EXPECT_NEAR(p[0], 100, 12) << f;
  }
  EXPECT_EQ(PLT_fn_p_ucAviStreamGetFrame(hReader, 6, nullptr), nullptr);
  PLT_fn_vAviStreamGetFrameClose(hReader);
  // Streams hold the file: three references, then the file's own.
  EXPECT_EQ(PLT_fn_lAviStreamRelease(hVideo), 0);
  EXPECT_EQ(PLT_fn_lAviStreamRelease(hSecond), 0);
  EXPECT_EQ(PLT_fn_lAviFileRelease(hFile), 0);
}

TEST(PlatAvi, SizesTheCodecTakes) {
  for (auto [lW, lH] : {std::pair{64, 496}, std::pair{16, 496}, std::pair{704, 16}}) {
    const std::string szPath = fn_szWrite("s.avi", lW, lH, 2, 0);
    PLT_tdhAviFile hFile = PLT_fn_hAviFileOpen(szPath.c_str());
    ASSERT_NE(hFile, nullptr);
    PLT_tdhAviStream hVideo = PLT_fn_hAviFileGetStream(hFile, PLT_C_ulStreamTypeVideo, 0);
    PLT_tdhAviFrameReader hReader = PLT_fn_hAviStreamGetFrameOpen(hVideo);
    ASSERT_NE(hReader, nullptr);
    for (int32_t f : {0, 1}) {
      size_t ulSize = 0;
      const uint8_t *p_uc = PLT_fn_p_ucAviStreamGetFrame(hReader, f, &ulSize);
      ASSERT_NE(p_uc, nullptr) << lW << "x" << lH << " frame " << f;
      EXPECT_EQ(ulSize, 40 + size_t((lW * 3 + 3) & ~3) * size_t(lH));
      EXPECT_EQ(int32_t(p_uc[8] | p_uc[9] << 8), lH);
    }
    PLT_fn_vAviStreamGetFrameClose(hReader);
    PLT_fn_lAviStreamRelease(hVideo);
    PLT_fn_lAviFileRelease(hFile);
  }
}

// A file whose video codec no decoder knows is skipped: it does not open (its sound is not
// played over a black picture), and one line names the file and the codec.
TEST(PlatAvi, AVideoCodecNoDecoderKnowsIsSkippedWithALine) {
  const std::string szPath = fn_szWrite("unknown.avi", 32, 24, 3, 1);
  std::vector<char> a_c;
  {
    std::ifstream xIn(szPath, std::ios::binary);
    a_c.assign(std::istreambuf_iterator<char>(xIn), std::istreambuf_iterator<char>());
  }
  int iPatched = 0;
  for (size_t i = 0; i + 4 <= a_c.size(); ++i)
    if (std::memcmp(&a_c[i], "cvid", 4) == 0 || std::memcmp(&a_c[i], "CVID", 4) == 0) {
      std::memcpy(&a_c[i], "ZQ9X", 4);
      ++iPatched;
    }
  ASSERT_GE(iPatched, 2) << "the stream header and the format name the codec";
  std::ofstream(szPath, std::ios::binary).write(a_c.data(), std::streamsize(a_c.size()));
  testing::internal::CaptureStderr();
  PLT_tdhAviFile hFile = PLT_fn_hAviFileOpen(szPath.c_str());
  const std::string szErr = testing::internal::GetCapturedStderr();
  EXPECT_EQ(hFile, nullptr);
  if (hFile) PLT_fn_lAviFileRelease(hFile);
  EXPECT_NE(szErr.find(szPath), std::string::npos) << szErr;
  EXPECT_NE(szErr.find("\"ZQ9X\""), std::string::npos) << szErr;
  EXPECT_EQ(std::count(szErr.begin(), szErr.end(), '\n'), 1) << szErr;
}

TEST(PlatAvi, WhatIsNotAnAviFileDoesNotOpen) {
  const std::string szFolder = TST_fn_szFreshFolder("zarn_avi_bad_");
  EXPECT_EQ(PLT_fn_hAviFileOpen((szFolder + "/none.avi").c_str()), nullptr);
  const std::string szText = szFolder + "/text.avi";
  FILE *p_x = std::fopen(szText.c_str(), "wb");
  std::fputs("RIFF....AVI LIST....hdrl", p_x);
  std::fclose(p_x);
  EXPECT_EQ(PLT_fn_hAviFileOpen(szText.c_str()), nullptr);
}

TEST(PlatAvi, CodecsAreLookedUpAndCanBeHiddenForTests) {
  EXPECT_TRUE(PLT_fn_bAviCodecInstalled("IV41"));
  EXPECT_TRUE(PLT_fn_bAviCodecInstalled("cvid"));
  EXPECT_FALSE(PLT_fn_bAviCodecInstalled("ZZZZ"));
  EXPECT_FALSE(PLT_fn_bAviCodecInstalled("IV4"));
  PLT_fn_vAviHideCodecs(true);
  EXPECT_FALSE(PLT_fn_bAviCodecInstalled("IV41"));
  PLT_fn_vAviHideCodecs(false);
}

// The decoding libraries come with the first use of a video, not with the program. Each case
// runs in a fresh process, where nothing has used a video yet.
class PlatAviLibraries : public ::testing::Test {
protected:
  static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(PlatAviLibraries, AreLoadedByTheFirstUseOfAVideo) {
  auto fn_vChild = [] {
    const bool bBefore = PLT_fn_bAviLibrariesLoaded();
    const bool bCodec = PLT_fn_bAviCodecInstalled("cvid");
    std::fprintf(stderr, "before %d codec %d after %d error '%s'\n", bBefore, bCodec, PLT_fn_bAviLibrariesLoaded(),
                 PLT_fn_szAviLibraryError());
    std::exit(0);
  };
  EXPECT_EXIT(fn_vChild(), ::testing::ExitedWithCode(0), "before 0 codec 1 after 1 error ''");
}

TEST_F(PlatAviLibraries, AMissingLibraryOrEntryIsNamedAndEveryVideoCallFails) {
  // (The child runs the whole case again: nothing here may use a video before the renaming.)
  const std::string szPath = TST_fn_szFreshFolder("zarn_avi_lib_") + "/a.avi";
  struct stCase {
    const char *szLibrary, *szFile, *szMessage;
  };
  const stCase a_stCases[] = {
      {"swscale", "libzarn-none-swscale.so.6", "video: cannot load libzarn-none-swscale.so.6 \\("},
      // A library that loads but lacks the entry points.
      {"avformat", "libz.so.1", "video: libz.so.1 has no entry point av_find_input_format; videos are not played"}};
  for (const stCase &st : a_stCases) {
    auto fn_vChild = [&] {
      PLT_fn_vAviSetLibraryFile(st.szLibrary, st.szFile);
      PLT_stAviWriteSpec stSpec{"cinepak", 16, 16, 10, 1, nullptr, nullptr, nullptr, 0};
      const bool bCodec = PLT_fn_bAviCodecInstalled("cvid");
      const bool bWrite = PLT_fn_bAviWrite(szPath.c_str(), &stSpec);
      const bool bOpen = PLT_fn_hAviFileOpen(szPath.c_str()) != nullptr;
      const bool bNamed = std::strstr(PLT_fn_szAviLibraryError(), st.szFile) != nullptr;
      std::exit(!bOpen && !bCodec && !bWrite && bNamed ? 0 : 1);
    };
    EXPECT_EXIT(fn_vChild(), ::testing::ExitedWithCode(0), st.szMessage) << st.szLibrary;
  }
}
