// SDL2 comes with the first stick, window or sound output that needs it, not with the
// program. The case runs in a fresh process, where nothing has used SDL yet.
#include "platform/plat_joystick.h"
#include "platform/plat_window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

TEST(PlatSdlLibrary, IsLoadedByTheFirstStickReadOnTheSdlBackEnd) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto fn_vChild = [] {
    const bool bAtStart = PLT_fn_bSdlLibraryLoaded();
    PLT_fn_vSetJoystickBackend(PLT_eBackendHeadless);
    PLT_stJoystickPos stPos{};
    PLT_fn_bGetJoystickPos(0, &stPos);
    const bool bAfterHeadless = PLT_fn_bSdlLibraryLoaded();
    PLT_fn_vSetJoystickBackend(PLT_eBackendSdl);
    PLT_fn_bGetJoystickPos(0, &stPos); // no stick needs to be there
    const bool bAfterSdl = PLT_fn_bSdlLibraryLoaded();
    PLT_fn_vCloseJoysticks();
    std::fprintf(stderr, "start %d headless %d sdl %d\n", bAtStart, bAfterHeadless, bAfterSdl);
    std::exit(0);
  };
  EXPECT_EXIT(fn_vChild(), ::testing::ExitedWithCode(0), "start 0 headless 0 sdl 1");
}

} // namespace
