// The sample circuit of the installation.
#include <string>

#include "core/erm.h"
#include "core/mmg.h"
#include "race/events.h"
#include "tools/writers/circuit_sample.h"

void fn_vAddSampleDecor(stWrtCircuit &stC);

// Writes the sample circuit into the installation the block-file layer writes into.
bool fn_bWriteSampleCircuit(const std::string &) {
  // The circuit names its event types by their places in the registry.
  if (g_ucMemModuleId == ERM_C_ucNotRegistered) MEM_fn_vInitModule();
  fn_vInitEventTypes();
  stWrtCircuit stC = WRT_fn_stMakeSampleCircuit();
  fn_vAddSampleDecor(stC);
  return WRT_fn_bWriteCircuit(C_szSampleCircuitFile, stC);
}
