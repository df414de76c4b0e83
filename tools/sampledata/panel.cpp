// The option panel of the sample installation: the panel library beside this program,
// copied into the soft directory as the drivers are, and its sound-option page.
#include <filesystem>
#include <string>

#include "platform/plat_path.h"
#include "tools/writers/menu_panel_sample.h"

bool fn_bWriteSamplePanel(const std::string &szInstall) {
  const std::string szSoft = szInstall + "/Qvx/dll";
  if (!PLT_fn_bCreateDirectories(szSoft.c_str())) return false;
  std::error_code xError;
  const std::filesystem::path xBin = std::filesystem::canonical("/proc/self/exe", xError).parent_path();
  // Written beside its place and renamed into it, so a game running the old copy keeps it
  // whole; a panel not built beside this program is left out.
  const std::filesystem::path xPanel = xBin / "SNDPNLwm.dll";
  if (!xError && std::filesystem::exists(xPanel)) {
    unsigned char *p_ucData = nullptr;
    size_t ulSize = 0;
    if (!PLT_fn_bReadWholeFile(xPanel.c_str(), &p_ucData, &ulSize)) {
      PLT_fn_vNoteWriteFailure(xPanel.c_str());
      return false;
    }
    const bool bOk = PLT_fn_bWriteFileAtomic((szSoft + "/SNDPNLwm.dll").c_str(), p_ucData, ulSize);
    delete[] p_ucData;
    if (!bOk) return false;
  }
  return WRT_fn_bWriteSamplePanelMenu(szInstall + "/" + C_szPanelMenuFolder);
}
