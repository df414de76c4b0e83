// The shell's other window set-up and the start-up services of the program's own process:
// its priority, its name, its modules and the regions of its address space.
#include "tests/core/shell/shell_fixture.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include "core/shell_util.h"
#include "platform/plat_dynlib.h"
#include "platform/plat_input.h"
#include "platform/plat_process.h"

namespace {

TEST(ShellMaximizedWindow, AMaximisedWindowKeepsThePointerAndTakesTheKeyboard) {
  setenv("ZARN_BACKEND", "headless", 1);
  PLT_fn_eSelectBackend();
  ASSERT_TRUE(fn_bCreateMainWindowMaximized());
  ASSERT_NE(g_hMainWindow, nullptr);
  EXPECT_TRUE(PLT_fn_bWindowMaximized());
  EXPECT_TRUE(PLT_fn_bCursorClipped());
  // The keyboard is the game's: a key record reaches the key table.
  PLT_fn_vQueueKeyEvent(0x1E, true);
  int iCode = 0;
  while (PLT_fn_bMessagesWaiting() || PLT_fn_bKeyRecordsWaiting())
    if (PLT_fn_eWaitAndDispatch(&iCode) == PLT_eWakeKeyboard) fn_ulReadKeyboard();
  EXPECT_EQ(g_a_ucKeyState[0x1E].load(), 1);
  PLT_fn_vQueueKeyEvent(0x1E, false);
  PLT_fn_vDestroyWindow(g_hMainWindow);
  EXPECT_FALSE(PLT_fn_bWindowMaximized());
  // The usual window is not maximised.
  ASSERT_TRUE(fn_bCreateMainWindow());
  EXPECT_FALSE(PLT_fn_bWindowMaximized());
  EXPECT_FALSE(PLT_fn_bCursorClipped());
  PLT_fn_vDestroyWindow(g_hMainWindow);
}

TEST(ShellMaximizedWindowDeathTest, AWindowThatCannotBeCreatedIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  setenv("ZARN_BACKEND", "headless", 1);
  PLT_fn_eSelectBackend();
  // Only one main window exists: a second cannot be created.
  ASSERT_TRUE(fn_bCreateMainWindow());
  EXPECT_EXIT(fn_bCreateMainWindowMaximized(), ::testing::ExitedWithCode(1), "CreateWindowEx failed");
  PLT_fn_vDestroyWindow(g_hMainWindow);
}

TEST(ShellProcess, ThePriorityRisesWhereTheSystemPermitsIt) {
  errno = 0;
  const int iBefore = getpriority(PRIO_PROCESS, 0);
  ASSERT_EQ(errno, 0);
  fn_vRaiseProcessPriority();
  const int iAfter = getpriority(PRIO_PROCESS, 0);
  // Raised to the high class, or left as it was when the system refuses.
  EXPECT_TRUE(iAfter <= -5 || iAfter == iBefore) << iBefore << " -> " << iAfter;
  (void)setpriority(PRIO_PROCESS, 0, iBefore);
}

TEST(ShellProcess, TheProgramNameIsTheCommandLinesFirstWordUpperCased) {
  struct stCase {
    std::vector<std::string> a_szArgs;
    const char *szExpected;
  } a_stCases[] = {
      {{"./build/bin/velmo", "-l:German"}, "./BUILD/BIN/VELMO"},
      {{"velmo"}, "VELMO"},
      {{"/opt/Zarn Game/velmo"}, "/OPT/ZARN"}, // the first blank ends it
      {{}, ""},
  };
  for (const stCase &c : a_stCases) {
    std::vector<std::string> a_sz = c.a_szArgs;
    std::vector<char *> a_p;
    for (std::string &sz : a_sz) a_p.push_back(sz.data());
    PLT_fn_vSetCommandLine(static_cast<int>(a_p.size()), a_p.data());
    EXPECT_STREQ(fn_szProgramName(), c.szExpected);
  }
}

TEST(ShellProcess, AModuleIsOwnWhenItsFileNameHoldsTheProgramName) {
  char szSelf[512];
  ASSERT_GT(PLT_fn_ulGetModuleFileName(nullptr, szSelf, sizeof szSelf), 0u);
  const std::string szPath = szSelf;
  std::string szRelative = "./" + szPath.substr(szPath.rfind('/') + 1);
  struct stCase {
    std::string szCommand;
    bool bOwn;
  } a_stCases[] = {
      {szPath, true},     // the program's own path
      {szRelative, true}, // another path to the same file: its name decides
      {"./othername", false},
  };
  for (stCase &c : a_stCases) {
    char *a_p[] = {c.szCommand.data()};
    PLT_fn_vSetCommandLine(1, a_p);
    EXPECT_EQ(fn_bIsOwnModule(nullptr), c.bOwn) << c.szCommand;
    EXPECT_EQ(fn_bIsOwnModule(PLT_fn_p_vGetProgramModule()), c.bOwn) << c.szCommand;
  }
  // A library is not the program.
  char *a_p[] = {szSelf};
  PLT_fn_vSetCommandLine(1, a_p);
  if (void *p_vLib = PLT_fn_p_vLoadLibrary("libz.so.1")) {
    EXPECT_FALSE(fn_bIsOwnModule(p_vLib));
    PLT_fn_vFreeLibrary(p_vLib);
  }
}

TEST(ShellProcess, RegionQueriesFillTheGapsOfTheirRecord) {
  const long lPage = sysconf(_SC_PAGESIZE);
  uint8_t *p_uc = static_cast<uint8_t *>(mmap(nullptr, 2 * lPage, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(p_uc, MAP_FAILED);
  stMemoryRegion st{};
  // A mapped region without access reads as read-only; its base is its allocation base.
  ASSERT_EQ(fn_lQueryRegion(p_uc + 1, &st), static_cast<int32_t>(sizeof st));
  EXPECT_EQ(st.bFree, 0);
  EXPECT_EQ(st.ulProtect, C_ulRegionRead);
  EXPECT_EQ(st.ulBaseAddress, reinterpret_cast<uintptr_t>(p_uc));
  EXPECT_EQ(st.ulAllocationBase, st.ulBaseAddress);
  EXPECT_GE(st.ulRegionSize, static_cast<size_t>(2 * lPage));
  EXPECT_EQ(st.ulRegionSize & 0xFFF, 0u);
  // A free gap keeps no access and takes its base as its allocation base.
  munmap(p_uc, 2 * lPage);
  ASSERT_EQ(fn_lQueryRegion(p_uc + 1, &st), static_cast<int32_t>(sizeof st));
  EXPECT_EQ(st.bFree, 1);
  EXPECT_EQ(st.ulProtect, 0u);
  EXPECT_EQ(st.ulAllocationBase, st.ulBaseAddress);
  EXPECT_EQ(fn_lQueryRegion(p_uc, nullptr), 0);
  // The gap after the last mapping runs to the last address: its size, ending in 0xFFF,
  // is rounded up to end the region exactly at the top of the address space.
  ASSERT_EQ(fn_lQueryRegion(reinterpret_cast<void *>(UINTPTR_MAX - 16), &st), static_cast<int32_t>(sizeof st));
  EXPECT_EQ(st.bFree, 1);
  EXPECT_EQ(st.ulRegionSize & 0xFFF, 0u);
  EXPECT_EQ(st.ulBaseAddress + st.ulRegionSize, 0u);
}

} // namespace
