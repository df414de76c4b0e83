// Process services: the kept command line, the priority, module file names and the regions
// of the address space.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/plat_dynlib.h"
#include "platform/plat_process.h"

namespace {

// Gives the region test an address that surely lies in the program's own code.
int fn_iCodeMarker() { return 42; }

// Arguments are joined with single spaces and without quotes. The second call, with a count of
// zero, clears the kept line, so it does not stay behind for later tests.
TEST(PlatProcess, TheCommandLineIsThePathThenTheArguments) {
  char szProgram[] = "./bin/velmo", szArg1[] = "-l:German", szArg2[] = "x";
  char *a_szArgv[] = {szProgram, szArg1, szArg2, nullptr};
  PLT_fn_vSetCommandLine(3, a_szArgv);
  EXPECT_STREQ(PLT_fn_szGetCommandLine(), "./bin/velmo -l:German x");
  PLT_fn_vSetCommandLine(0, nullptr);
  EXPECT_STREQ(PLT_fn_szGetCommandLine(), "");
}

TEST(PlatProcess, TheHighClassIsTakenWhereTheSystemPermitsIt) {
  // getpriority can return -1 as a real priority, so an error shows only in errno, which must be
  // cleared first.
  errno = 0;
  const int iBefore = getpriority(PRIO_PROCESS, 0);
  ASSERT_EQ(errno, 0);
  const bool bRaised = PLT_fn_bRaiseProcessPriority();
  const int iAfter = getpriority(PRIO_PROCESS, 0);
  // Lower numbers mean higher priority; the check also allows for a process that already stood
  // below -5.
  if (bRaised) EXPECT_LE(iAfter, -5);
  else EXPECT_EQ(iAfter, iBefore) << "refused: nothing changes";
  // Put the test's priority back where it may.
  (void)setpriority(PRIO_PROCESS, 0, iBefore);
}

// The result is the length without the terminator: 6 bytes of room give 5 characters. Zero room
// gives 0.
TEST(PlatProcess, ModuleFileNames) {
  char szName[4096];
  ASSERT_GT(PLT_fn_ulGetModuleFileName(nullptr, szName, sizeof szName), 0u);
  EXPECT_NE(std::string(szName).find("test_platform_core"), std::string::npos) << szName;
  EXPECT_GT(PLT_fn_ulGetModuleFileName(PLT_fn_p_vGetProgramModule(), szName, sizeof szName), 0u);
  // A name longer than the room is cut.
  char szShort[6];
  EXPECT_EQ(PLT_fn_ulGetModuleFileName(nullptr, szShort, sizeof szShort), 5u);
  EXPECT_EQ(std::strlen(szShort), 5u);
  // A loaded library names its own file.
  void *p_vLib = PLT_fn_p_vLoadLibrary("libz.so.1");
  if (p_vLib != nullptr) {
    ASSERT_GT(PLT_fn_ulGetModuleFileName(p_vLib, szName, sizeof szName), 0u);
    EXPECT_NE(std::string(szName).find("libz"), std::string::npos) << szName;
    PLT_fn_vFreeLibrary(p_vLib);
  }
  EXPECT_EQ(PLT_fn_ulGetModuleFileName(nullptr, szName, 0), 0u);
}

// Changing the protection of neighbouring pages splits one mapping into regions, so an address
// must report only its own page's rights. The lookups at offsets 10 and 5 show that an address
// inside a region will do, not just its start.
TEST(PlatProcess, RegionsOfTheAddressSpace) {
  const long lPage = sysconf(_SC_PAGESIZE);
  // Three pages: read-write, no access, read-only.
  uint8_t *p_uc =
      static_cast<uint8_t *>(mmap(nullptr, 3 * lPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(p_uc, MAP_FAILED);
  ASSERT_EQ(mprotect(p_uc + lPage, lPage, PROT_NONE), 0);
  ASSERT_EQ(mprotect(p_uc + 2 * lPage, lPage, PROT_READ), 0);
  struct stCase {
    uint8_t *p_ucAt;
    uint32_t ulProtect;
  } a_stCases[] = {{p_uc + 10, PLT_C_ulRegionRead | PLT_C_ulRegionWrite},
                   {p_uc + lPage + 5, 0},
                   {p_uc + 2 * lPage, PLT_C_ulRegionRead}};
  for (const stCase &c : a_stCases) {
    PLT_stRegion st{};
    ASSERT_TRUE(PLT_fn_bQueryRegion(reinterpret_cast<uintptr_t>(c.p_ucAt), &st));
    EXPECT_FALSE(st.bFree);
    EXPECT_LE(st.ulBase, reinterpret_cast<uintptr_t>(c.p_ucAt));
    EXPECT_GT(st.ulBase + st.ulSize, reinterpret_cast<uintptr_t>(c.p_ucAt));
    EXPECT_EQ(st.ulProtect, c.ulProtect) << (c.p_ucAt - p_uc);
    EXPECT_EQ(st.ulAllocationBase, st.ulBase) << "an anonymous mapping is its own allocation";
  }
  // Unmapped, the address lies in a free gap.
  ASSERT_EQ(munmap(p_uc + lPage, lPage), 0);
  PLT_stRegion st{};
  ASSERT_TRUE(PLT_fn_bQueryRegion(reinterpret_cast<uintptr_t>(p_uc + lPage + 1), &st));
  EXPECT_TRUE(st.bFree);
  EXPECT_LE(st.ulBase, reinterpret_cast<uintptr_t>(p_uc + lPage));
  EXPECT_GE(st.ulBase + st.ulSize, reinterpret_cast<uintptr_t>(p_uc + 2 * lPage));
  // The outer pages are released one by one: the middle one is already gone, and its addresses may
  // have been given to another mapping since.
  munmap(p_uc, lPage);
  munmap(p_uc + 2 * lPage, lPage);
  // The program's code: executable, not writable, inside the mapping of the program's file.
  ASSERT_TRUE(PLT_fn_bQueryRegion(reinterpret_cast<uintptr_t>(&fn_iCodeMarker), &st));
  // Masking leaves out the read bit, so the check holds whether or not code pages can be read.
  EXPECT_EQ(st.ulProtect & (PLT_C_ulRegionExecute | PLT_C_ulRegionWrite), PLT_C_ulRegionExecute);
  EXPECT_LT(st.ulAllocationBase, st.ulBase) << "the file's header mapping comes first";
  EXPECT_EQ(fn_iCodeMarker(), 42);
}

} // namespace
