// Two channel types for sequences without cars (tests, fuzzing, fixtures, seqdump):
// - fixed: every keyframe is 10 bytes; a 4-byte parameter (a channel number);
// - variable: a keyframe is a length byte L (at most 40) and L bytes; no parameter.
// Their targets are blocks laid out as the keyframe (selectors 0 and -3); decoding copies
// the keyframe into the block, encoding the block into the keyframe. The variable type
// answers the keyframe-size questions piece by piece: the length byte, then the rest.
#pragma once
#include <cstdint>

#include "replay/recorder/seq_recorder.h"

constexpr int32_t WRT_C_lSeqFixedSize = 10;
constexpr int32_t WRT_C_lSeqFixedParameterSize = 4;
constexpr int32_t WRT_C_lSeqVariableMaxLength = 40;
constexpr int32_t WRT_C_lSeqVariableMaxSize = 1 + WRT_C_lSeqVariableMaxLength;

// What the types were asked, for tests.
struct stWrtSeqTypeCalls {
  int32_t lOpenInstances;
  int32_t lCloseInstances;
  int32_t lBinds;
  int32_t lLastBindMode;
  int32_t lCloses;
  int32_t lStates;  // states made and not freed
  int32_t lTargets; // targets made and not destroyed
};
extern stWrtSeqTypeCalls WRT_g_stSeqTypeCalls;

// The extension record of each type (its name).
struct stWrtSeqTypeExtension {
  const char *szName;
};

int32_t WRT_fn_lRegisterSeqFixedType();
int32_t WRT_fn_lRegisterSeqVariableType();
// Both, fixed first: the channel-type init table of a recorder without cars.
extern const SEQ_tdpfnRegister WRT_g_a_p_fnSeqTestTypes[];
// The recorder started on those types: a fresh heap of ulHeapSize bytes (made once per
// process, reset afterwards), the folder given and the in-memory file system when asked.
void WRT_fn_vStartSeqRecorder(size_t ulHeapSize, const char *szFolder, bool bMemoryFiles);
