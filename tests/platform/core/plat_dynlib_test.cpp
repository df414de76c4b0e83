#include "platform/plat_dynlib.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <fstream>

#include <dlfcn.h>
#include <zlib.h>
#include "platform/plat_version.h"
#include "tests/support/test_folder.h"

namespace fs = std::filesystem;

namespace {

typedef size_t (*tdpfnStrlen)(const char *);

TEST(DynLib, DecoratedAndPlainNamesResolve) {
  void *p_vLib = PLT_fn_p_vLoadLibrary("libc.so.6");
  ASSERT_NE(p_vLib, nullptr) << PLT_fn_szLibraryError();
  EXPECT_STREQ(PLT_fn_szLibraryError(), "");
  struct stCase {
    const char *szName;
    bool bFound;
  } a_stCases[] = {
      {"_strlen@4", true}, {"strlen", true}, {"_strlen@", false},       {"_strlen@4x", false},
      {"strlen@4", false}, {"_@4", false},   {"_NoSuchEntry@8", false},
  };
  for (const stCase &stC : a_stCases) {
    void *p_vSym = PLT_fn_p_vGetProcAddress(p_vLib, stC.szName);
    EXPECT_EQ(p_vSym != nullptr, stC.bFound) << stC.szName;
    if (p_vSym != nullptr) EXPECT_EQ(reinterpret_cast<tdpfnStrlen>(p_vSym)("velmo"), 5u) << stC.szName;
    else EXPECT_STRNE(PLT_fn_szLibraryError(), "") << stC.szName;
  }
  PLT_fn_vFreeLibrary(p_vLib);
}

TEST(DynLib, WindowsPathsGoThroughTheResolver) {
  // The C library under a driver's name, in a folder of another case.
  Dl_info stInfo{};
  ASSERT_NE(dladdr(reinterpret_cast<void *>(&strlen), &stInfo), 0);
  const std::string szRoot = TST_fn_szFreshFolder("zarn_dl_");
  fs::create_directories(szRoot + "/Drivers");
  fs::create_symlink(fs::canonical(stInfo.dli_fname), szRoot + "/Drivers/CardX.dll");

  void *p_vLib = PLT_fn_p_vLoadLibrary(("C:" + szRoot + "\\DRIVERS\\cardx.DLL").c_str());
  ASSERT_NE(p_vLib, nullptr) << PLT_fn_szLibraryError();
  EXPECT_NE(PLT_fn_p_vGetProcAddress(p_vLib, "_strlen@4"), nullptr);
  PLT_fn_vFreeLibrary(p_vLib);

  EXPECT_EQ(PLT_fn_p_vLoadLibrary((szRoot + "\\drivers\\missing.dll").c_str()), nullptr);
  EXPECT_NE(std::string(PLT_fn_szLibraryError()).find("missing.dll"), std::string::npos);
  EXPECT_EQ(PLT_fn_p_vLoadLibrary(""), nullptr);
  EXPECT_EQ(PLT_fn_p_vGetProcAddress(nullptr, "strlen"), nullptr);
  fs::remove_all(szRoot);
}

// A copy of the compression library carrying a build mark, as a sound driver does (trailing
// bytes do not change what the loader sees; a second copy of it in the process is harmless).
void fn_vMarkedLibrary(const std::string &szPath, const std::string &szKind) {
  Dl_info stInfo{};
  ASSERT_NE(dladdr(reinterpret_cast<void *>(&zlibVersion), &stInfo), 0);
  fs::copy_file(fs::canonical(stInfo.dli_fname), szPath, fs::copy_options::overwrite_existing);
  std::ofstream(szPath, std::ios::binary | std::ios::app) << std::string("zarn-build-kind:") << szKind << '\0';
}

TEST(DynLib, ALibraryOfAnotherBuildIsNeverLoadedTheProgramsOwnIsTaken) {
  const std::string szRoot = TST_fn_szFreshFolder("zarn_dl_kind_");
  fs::create_directories(szRoot + "/install");
  fs::create_directories(szRoot + "/own");
  fs::create_directories(szRoot + "/none");
  const std::string szOwnKind = PLT_fn_szBuildKind();
  char szKind[80] = "";

  // Of this build: loaded as it is.
  fn_vMarkedLibrary(szRoot + "/install/same.dll", szOwnKind);
  ASSERT_TRUE(PLT_fn_bLibraryBuildKind((szRoot + "/install/same.dll").c_str(), szKind, sizeof szKind));
  EXPECT_EQ(szKind, szOwnKind);
  void *p_vLib = PLT_fn_p_vLoadLibraryWithOwnFolder((szRoot + "/install/same.dll").c_str(), (szRoot + "/none").c_str());
  EXPECT_NE(p_vLib, nullptr) << PLT_fn_szLibraryError();
  PLT_fn_vFreeLibrary(p_vLib);

  // Of another build, none beside the program: refused, the error names both kinds.
  fn_vMarkedLibrary(szRoot + "/install/drv.dll", "other+kind");
  ASSERT_TRUE(PLT_fn_bLibraryBuildKind((szRoot + "/install/drv.dll").c_str(), szKind, sizeof szKind));
  EXPECT_STREQ(szKind, "other+kind");
  EXPECT_EQ(PLT_fn_p_vLoadLibraryWithOwnFolder((szRoot + "/install/drv.dll").c_str(), (szRoot + "/none").c_str()),
            nullptr);
  const std::string szError = PLT_fn_szLibraryError();
  EXPECT_NE(szError.find("of the other+kind build and this program of the " + szOwnKind + " build"), std::string::npos)
      << szError;
  // Beside the program, one of another build too: still refused.
  fn_vMarkedLibrary(szRoot + "/own/drv.dll", "third");
  EXPECT_EQ(PLT_fn_p_vLoadLibraryWithOwnFolder((szRoot + "/install/drv.dll").c_str(), (szRoot + "/own").c_str()),
            nullptr);
  // Beside the program, one of this build: that one is loaded.
  fn_vMarkedLibrary(szRoot + "/own/drv.dll", szOwnKind);
  p_vLib = PLT_fn_p_vLoadLibraryWithOwnFolder((szRoot + "/install/drv.dll").c_str(), (szRoot + "/own").c_str());
  ASSERT_NE(p_vLib, nullptr) << PLT_fn_szLibraryError();
  Dl_info stWhere{};
  ASSERT_NE(dladdr(PLT_fn_p_vGetProcAddress(p_vLib, "zlibVersion"), &stWhere), 0);
  EXPECT_TRUE(fs::equivalent(stWhere.dli_fname, szRoot + "/own/drv.dll")) << stWhere.dli_fname;
  PLT_fn_vFreeLibrary(p_vLib);

  // A file without a mark (a system library) is loaded as before.
  EXPECT_FALSE(PLT_fn_bLibraryBuildKind("/dev/null", szKind, sizeof szKind));
  fs::remove_all(szRoot);
}

} // namespace
