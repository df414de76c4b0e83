#include "platform/plat_dynlib.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <dlfcn.h>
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

} // namespace
