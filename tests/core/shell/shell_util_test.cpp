// Frame time, file names, the menu mouse cursor and box text conversion.
#include "tests/core/shell/shell_fixture.h"

#include <vector>

#include "core/shell_util.h"

namespace {

TEST(FrameTime, MillisecondsTimesSixtyFiveClampedAndSummed) {
  PLT_fn_vEnableVirtualClock(true);
  fn_vRestartFrameTime();
  fn_vResetElapsedTime();
  struct {
    uint32_t ulWaitMs;
    int32_t lWant;
  } const a_stCases[] = {
      {0, 6500},                                              // the first call counts 100 ms
      {0, 700},                                               // nothing elapsed: the minimum
      {10, 700},                                              // 650 is below the minimum
      {11, 715},     {100, 6500}, {461, 29965}, {462, 30000}, // 30030 is above the maximum
      {1000, 30000},                                          // not 65000
      {16, 1040},
  };
  int32_t lSum = 0;
  for (const auto &stCase : a_stCases) {
    PLT_fn_vAdvanceVirtualClock(stCase.ulWaitMs);
    EXPECT_EQ(fn_lUpdateFrameTime(), stCase.lWant) << stCase.ulWaitMs;
    EXPECT_EQ(g_lDeltaTime, stCase.lWant);
    lSum += stCase.lWant;
    EXPECT_EQ(g_lElapsedTime, lSum) << "the clamped values are summed";
  }
  fn_vResetElapsedTime();
  EXPECT_EQ(g_lElapsedTime, 0);
  PLT_fn_vEnableVirtualClock(false);
}

TEST(FileNames, SetFileExtension) {
  struct {
    const char *szName, *szExt, *szWant;
  } const a_stCases[] = {
      {"LEVEL", "TR6", "LEVEL.TR6"},
      {"OLDNAME.OLD", "NEWX", "OLDNAME.NEW"},
      {"DIR.D\\NAME", "TXT", "DIR.D\\NAME.TXT"},
      {"dir.d/name", "txt", "dir.d/name.txt"},
      {"A.B.C", "X", "A.B.X"},
      {"NAME.TXT\nrest", "BIN", "NAME.BIN"},
      {"", "BIN", ".BIN"},
      {"NAME", "", "NAME."},
  };
  for (const auto &stCase : a_stCases) {
    char szOut[64];
    fn_vSetFileExtension(szOut, stCase.szName, stCase.szExt);
    EXPECT_STREQ(szOut, stCase.szWant) << stCase.szName;
  }
  char szSmall[6];
  fn_vSetFileExtension(szSmall, "LONGNAME", "TXT");
  EXPECT_STREQ(szSmall, "LONGN") << "cut to the buffer";
}

TEST(FileNames, FindNameTail) {
  struct {
    const char *szText, *szWant;
    int32_t lPrefix;
  } const a_stCases[] = {
      {"C:\\DIR\\NAME.TXT", "NAME.TXT", 6},
      {"\\NAME.TXT", "\\NAME.TXT", 0}, // the first character is never examined
      {"NAME_1&2.TXT", "NAME_1&2.TXT", 0},
      {"a/b c", "c", 3},
      {"dir/", "", 3},
  };
  for (const auto &stCase : a_stCases) {
    g_lFindTailPrefix = -1;
    EXPECT_STREQ(fn_szFindNameTail(stCase.szText), stCase.szWant) << stCase.szText;
    EXPECT_EQ(g_lFindTailPrefix, stCase.lPrefix) << stCase.szText;
  }
}

TEST(BoxText, NarrowAndWideTextsBecomeUtf8) {
  char szOut[64];
  EXPECT_EQ(fn_ulNarrowToUtf8("caf\xc3\xa9", 64, szOut, sizeof szOut), 5u);
  EXPECT_STREQ(szOut, "caf\xc3\xa9") << "valid UTF-8 stays";
  fn_ulNarrowToUtf8("caf\xe9 \x80", 64, szOut, sizeof szOut);
  EXPECT_STREQ(szOut, "caf\xc3\xa9 \xe2\x82\xac") << "Windows-1252";
  fn_ulNarrowToUtf8("abcdef", 3, szOut, sizeof szOut);
  EXPECT_STREQ(szOut, "abc") << "bounded without a terminator";
  const unsigned char a_ucWide[] = {'H', 0, 0x3D, 0xD8, 0x00, 0xDE, 0x00, 0xDC, 'i', 0};
  fn_ulWideToUtf8(a_ucWide, sizeof a_ucWide, szOut, sizeof szOut);
  EXPECT_STREQ(szOut, "H\xf0\x9f\x98\x80\xef\xbf\xbdi") << "surrogate pair, lone low surrogate";
  char szTiny[4];
  fn_ulWideToUtf8(a_ucWide, sizeof a_ucWide, szTiny, sizeof szTiny);
  EXPECT_STREQ(szTiny, "H") << "the text ends before a character that does not fit";
}

class MenuCursor : public ShellWindow {
protected:
  void SetUp() override {
    ShellWindow::SetUp();
    m_lSavedW = g_lScreenWidth;
    m_lSavedH = g_lScreenHeight;
    g_lScreenWidth = 64;
    g_lScreenHeight = 48;
    g_lCursorFont = 0;
    g_bCursorKeyMode = 1;
    fn_vForgetCursorBackgrounds();
    m_a_uwScreen.resize(64 * 48);
    for (size_t i = 0; i < m_a_uwScreen.size(); ++i) m_a_uwScreen[i] = static_cast<uint16_t>(0x1000 + i);
    m_a_uwOriginal = m_a_uwScreen;
  }
  void TearDown() override {
    g_lScreenWidth = m_lSavedW;
    g_lScreenHeight = m_lSavedH;
    g_bCursorKeyMode = 0;
    fn_vForgetCursorBackgrounds();
    ShellWindow::TearDown();
  }
  size_t fn_ulChanged() const {
    size_t ulN = 0;
    for (size_t i = 0; i < m_a_uwScreen.size(); ++i) ulN += m_a_uwScreen[i] != m_a_uwOriginal[i];
    return ulN;
  }
  int32_t m_lSavedW = 0, m_lSavedH = 0;
  std::vector<uint16_t> m_a_uwScreen, m_a_uwOriginal;
};

TEST_F(MenuCursor, GlyphIsClippedAtTheRightBorderAndItsBackgroundComesBackExactly) {
  const FNT_stGlyph *p_stHash = FNT_fn_p_stGetGlyph(0, '#');
  ASSERT_NE(p_stHash, nullptr);
  size_t ulOpaque = 0;
  for (int32_t i = 0; i < p_stHash->lWidth * p_stHash->lHeight; ++i) ulOpaque += p_stHash->p_uwPixels[i] != 0;

  // Fully inside: as many pixels change as the glyph has.
  g_lCursorX = 20;
  g_lCursorY = 0;
  fn_vDrawMouseCursor(m_a_uwScreen.data(), 0);
  EXPECT_EQ(fn_ulChanged(), ulOpaque);

  // Moved to the right border: the old place is restored, the new one clipped. The key
  // mode keeps the glyph inside, so the pointer mode is used for a position beyond it.
  g_bCursorKeyMode = 0;
  int iCw = 0, iCh = 0;
  PLT_fn_vGetClientSize(&iCw, &iCh);
  ASSERT_EQ(iCw, 640);
  // Pointer at client x 620 is screen x 62: two of eight columns visible.
  const auto xScript = fn_xWriteTemp("cursor.txt", "0 mouse 620 0 move\n");
  ASSERT_TRUE(PLT_fn_bLoadInputScript(xScript.c_str()));
  fn_vDispatchAll();
  PLT_fn_bDeliverDueScriptEvent(PLT_fn_ulGetMilliseconds());
  fn_vDispatchAll();
  std::vector<uint16_t> a_uwBefore = m_a_uwOriginal;
  fn_vDrawMouseCursor(m_a_uwScreen.data(), 0);
  size_t ulVisible = 0;
  for (int32_t y = 0; y < p_stHash->lHeight; ++y)
    for (int32_t x = 0; x < 2; ++x) ulVisible += p_stHash->p_uwPixels[y * p_stHash->lPitch + x] != 0;
  EXPECT_EQ(fn_ulChanged(), ulVisible);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 62; ++x) ASSERT_EQ(m_a_uwScreen[y * 64 + x], m_a_uwOriginal[y * 64 + x]) << x << "," << y;

  // Switched off: the next call draws nothing and leaves the covered pixels alone.
  g_lCursorFont = -1;
  fn_vDrawMouseCursor(m_a_uwScreen.data(), 0);
  EXPECT_EQ(fn_ulChanged(), ulVisible);
  g_lCursorFont = 0;
  // The other buffer has its own save area: drawing there does not restore this one.
  g_bCursorKeyMode = 1;
  fn_vDrawMouseCursor(m_a_uwScreen.data(), 1);
  EXPECT_GT(fn_ulChanged(), ulVisible);
  std::filesystem::remove(xScript);
}

} // namespace
