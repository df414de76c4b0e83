// The sample circuits of the installation: the oval and the Grand Prix circuit.
#include <string>

#include "core/erm.h"
#include "core/mmg.h"
#include "race/events.h"
#include "tools/writers/circuit_sample.h"

void fn_vAddSampleDecor(stWrtCircuit &stC);

// Writes the sample circuits into the installation the block-file layer writes into.
bool fn_bWriteSampleCircuit(const std::string &) {
  // The circuit names its event types by their places in the registry.
  if (g_ucMemModuleId == ERM_C_ucNotRegistered) MEM_fn_vInitModule();
  fn_vInitEventTypes();
  for (const stWrtTrackLayout &stL : {WRT_fn_stSampleLayout(), WRT_fn_stGrandPrixLayout()}) {
    stWrtCircuit stC = WRT_fn_stMakeCircuit(stL);
    fn_vAddSampleDecor(stC);
    if (!WRT_fn_bWriteCircuit((std::string(stL.szName) + ".TR6").c_str(), stC)) return false;
  }
  return true;
}
