// The viewer shows a board scene in a real window on a virtual X server; a screenshot
// taken through the X server (xwd) matches the frame the back end was given.
#include "board_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

// The shell's exit status is the answer: `command -v` returns 0 only when it finds the name.
// szTool goes into the command line unquoted, so pass plain tool names.
bool fn_bOnPath(const char *szTool) {
  return std::system((std::string("command -v ") + szTool + " >/dev/null 2>&1").c_str()) == 0;
}

// A file that cannot be opened gives an empty vector rather than an error, so the caller has to
// check the size before it indexes the bytes.
std::vector<uint8_t> fn_vRead(const fs::path &p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// There is no bounds check: i + 3 must lie inside v. The casts come before the shifts so that a
// top byte of 0x80 or more does not shift into the sign bit of an int.
uint32_t fn_ulBe32(const std::vector<uint8_t> &v, size_t i) {
  return (uint32_t)v[i] << 24 | (uint32_t)v[i + 1] << 16 | (uint32_t)v[i + 2] << 8 | v[i + 3];
}

// Counts the zero bits below the lowest set bit: 0xFF00 gives 8. The test for a zero mask ends the
// loop, which would otherwise never stop, and gives 0.
int fn_iShift(uint32_t ulMask) {
  int i = 0;
  while (ulMask && !(ulMask & 1)) {
    ulMask >>= 1;
    ++i;
  }
  return i;
}

TEST(BoardWindow, ScreenshotMatchesPresentedFrame) {
  const fs::path viewer = fs::path(ZARN_BIN_DIR) / "boardview";
  if (!fs::exists(viewer)) GTEST_SKIP() << "boardview not built";
  if (!fn_bOnPath("Xvfb") || !fn_bOnPath("xwd")) GTEST_SKIP() << "Xvfb or xwd missing";
  const fs::path dir = TST_fn_szFreshFolder("boardview_");
  const fs::path xpid = dir / "xvfb.pid", frame = dir / "frame.png", shot = dir / "shot.xwd";
  const fs::path xdisplay = dir / "display";
  // The server picks a free display and writes its number once it listens.
  ASSERT_EQ(std::system(("Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>" + xdisplay.string() +
                         " >/dev/null 2>&1 & echo $! > " + xpid.string())
                            .c_str()),
            0);
  std::string szNumber;
  // Waits up to 200 x 25 ms = 5 s. The shell creates the file empty before the server writes to
  // it, so an empty line means try again, and each round reopens the file.
  for (int i = 0; i < 200 && szNumber.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::ifstream xIn(xdisplay);
    std::getline(xIn, szNumber);
  }
  ASSERT_FALSE(szNumber.empty()) << "Xvfb gave no display";
  const std::string szDisplay = ":" + szNumber;
  // The server is up once it answers.
  bool bUp = false;
  for (int i = 0; i < 100 && !bUp; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    bUp = std::system(("xwd -silent -root -display " + szDisplay + " -out /dev/null >/dev/null 2>&1").c_str()) == 0;
  }
  ASSERT_TRUE(bUp);
  // The viewer runs in the background, so the status checked here is that of the shell, not the
  // viewer. A viewer that fails shows up later as a missing frame file.
  ASSERT_EQ(std::system(("DISPLAY=" + szDisplay + " ZARN_BACKEND=sdl ASAN_OPTIONS=detect_leaks=0 " + viewer.string() +
                         " --frame " + frame.string() + " --hold-ms 8000 >" + (dir / "viewer.log").string() +
                         " 2>&1 & echo $! > " + (dir / "viewer.pid").string())
                            .c_str()),
            0);
  for (int i = 0; i < 200 && !fs::exists(frame); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The frame file existing does not prove that the window already shows the picture, so allow a
  // little more time before the screenshot.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The status is kept and asserted only after the kill below, because a failed ASSERT leaves the
  // test at once and would skip it.
  const int iShot =
      std::system(("xwd -silent -display " + szDisplay + " -name boardview -out " + shot.string()).c_str());
  std::system(("kill $(cat " + (dir / "viewer.pid").string() + ") $(cat " + xpid.string() + ") 2>/dev/null").c_str());
  ASSERT_TRUE(fs::exists(frame)) << "the viewer wrote no frame";
  ASSERT_EQ(iShot, 0);

  const std::vector<uint16_t> v_uwFrame = brdtest::fn_vReadPng(frame.string(), false);
  const std::vector<uint8_t> v_ucShot = fn_vRead(shot);
  ASSERT_EQ(v_uwFrame.size(), 640u * 480u) << "the frame is a 640x480 PNG";
  // 25 header words of 4 bytes; the last field read below ends at byte 79.
  ASSERT_GE(v_ucShot.size(), 100u);
  // XWD: a big-endian header of 25 words, the window name, the colour map, the pixels.
  const uint32_t ulHeader = fn_ulBe32(v_ucShot, 0), ulW = fn_ulBe32(v_ucShot, 16), ulH = fn_ulBe32(v_ucShot, 20);
  const uint32_t ulByteOrder = fn_ulBe32(v_ucShot, 28), ulBpp = fn_ulBe32(v_ucShot, 44),
                 ulBpl = fn_ulBe32(v_ucShot, 48);
  const uint32_t ulRed = fn_ulBe32(v_ucShot, 56), ulGreen = fn_ulBe32(v_ucShot, 60), ulBlue = fn_ulBe32(v_ucShot, 64);
  const uint32_t ulColours = fn_ulBe32(v_ucShot, 76);
  ASSERT_EQ(ulW, 640u);
  ASSERT_EQ(ulH, 480u);
  ASSERT_EQ(ulBpp, 32u);
  // The header size already includes the window name; each colour map entry after it takes 12
  // bytes.
  const size_t ulPixels = ulHeader + 12u * ulColours;
  ASSERT_GE(v_ucShot.size(), ulPixels + (size_t)ulBpl * ulH);
  size_t ulMismatches = 0;
  std::set<uint16_t> stDistinct;
  for (uint32_t y = 0; y < 480; ++y)
    for (uint32_t x = 0; x < 640; ++x) {
      // Rows advance by the dump's own bytes per line, which may exceed 640 x 4.
      const uint8_t *p = v_ucShot.data() + ulPixels + (size_t)y * ulBpl + 4 * x;
      // Byte order 0 means least significant byte first. Both branches build the same number, so
      // the colour masks apply to either.
      const uint32_t ul = ulByteOrder == 0
                              ? (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24
                              : (uint32_t)p[3] | (uint32_t)p[2] << 8 | (uint32_t)p[1] << 16 | (uint32_t)p[0] << 24;
      const uint32_t r = (ul & ulRed) >> fn_iShift(ulRed), g = (ul & ulGreen) >> fn_iShift(ulGreen);
      const uint32_t b = (ul & ulBlue) >> fn_iShift(ulBlue);
      // Reduces 8-bit channels to 5, 6 and 5 bits: (255, 128, 8) becomes 31, 32, 1, packed as
      // 0xFC01.
      const uint16_t uwShown = (uint16_t)((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
      const uint16_t uwFrame = v_uwFrame[(size_t)y * 640 + x];
      stDistinct.insert(uwFrame);
      if (uwShown != uwFrame) ++ulMismatches;
    }
  EXPECT_EQ(ulMismatches, 0u);
  EXPECT_GT(stDistinct.size(), 100u); // a real scene, not a flat colour
}

} // namespace
