// The sample circuits of the installation: the oval and the Grand Prix circuit.
#include <string>
#include <vector>

#include "core/erm.h"
#include "core/mmg.h"
#include "core/settings.h"
#include "race/events.h"
#include "tools/writers/circuit_sample.h"
#include "tools/writers/settings_writer.h"
#include "tools/writers/sprite_writer.h"

void fn_vAddSampleDecor(stWrtCircuit &stC);

// Writes the sample circuits into the installation the block-file layer writes into, each
// with its sector sprites: the walls turn to the camera.
bool fn_bWriteSampleCircuit(const std::string &szInstall) {
  // The circuit names its event types by their places in the registry.
  if (g_ucMemModuleId == ERM_C_ucNotRegistered) MEM_fn_vInitModule();
  fn_vInitEventTypes();
  for (const stWrtTrackLayout &stL : {WRT_fn_stSampleLayout(), WRT_fn_stGrandPrixLayout()}) {
    stWrtCircuit stC = WRT_fn_stMakeCircuit(stL);
    fn_vAddSampleDecor(stC);
    if (!WRT_fn_bWriteCircuit((std::string(stL.szName) + ".TR6").c_str(), stC)) return false;
    std::vector<stWrtSectorSprites> a_stSprites;
    for (const stWrtSector &stS : stC.a_stSectors) a_stSprites.push_back(WRT_fn_stSpritesOfUprightQuads(stS));
    const std::string szSprites = WRT_fn_szDataPath(szInstall, std::string(stL.szName) + ".SD", eDataKindCircuits);
    if (!WRT_fn_bWriteSectorSprites(szSprites, a_stSprites)) return false;
  }
  return true;
}
