// The test channel types (see seq_test_types.h).
#include "tools/writers/seq_test_types.h"

#include <cstring>

#include "core/mmg.h"
#include "replay/recorder/seq_fs.h"
#include "replay/recorder/seq_heap.h"

// Supplies two channel types for exercising the recorder, and a starter that sets the recorder up
// with them. One type has keyframes of constant size; in the other the first byte gives the length
// of what follows. Both share their life-cycle callbacks, several of which count calls or live
// objects in this global record. States and targets come from the recorder's heap, and encoding
// and decoding copy bytes between a target and the instance's keyframe. The starter prepares the
// heap, the type list and the file system before it initialises the recorder.
stWrtSeqTypeCalls WRT_g_stSeqTypeCalls;

namespace {

// The purpose is fixed at creation. The phase counts the size queries already answered for a file
// and is advanced only by the variable type.
struct stState {
  int32_t lPurpose;
  int32_t lPhase;
};

stWrtSeqTypeExtension s_stFixedExtension = {"fixed"};
stWrtSeqTypeExtension s_stVariableExtension = {"variable"};

// Targets are allocated and decoded into only for these two selectors; for others those callbacks
// succeed without doing anything.
bool fn_bBlockSelector(int32_t lSelector) {
  return lSelector == SEQ_C_lSelectorBlock || lSelector == SEQ_C_lSelectorCopy;
}

int32_t fn_lInit(stSeqChannelType *) { return 0; }
int32_t fn_lClose() {
  ++WRT_g_stSeqTypeCalls.lCloses;
  return 0;
}
int32_t fn_lOpenInstance(stSeqChannelInstance *) {
  ++WRT_g_stSeqTypeCalls.lOpenInstances;
  return 0;
}
int32_t fn_lCloseInstance(stSeqChannelInstance *) {
  ++WRT_g_stSeqTypeCalls.lCloseInstances;
  return 0;
}
int32_t fn_lPrepareTarget(stSeqBinding *) { return 0; }
int32_t fn_lDestroyTarget(stSeqBinding *p_st) {
  if (p_st->p_vTarget != nullptr) {
    SEQ_fn_vHeapFree(p_st->p_vTarget);
    --WRT_g_stSeqTypeCalls.lTargets;
  }
  return 0;
}
int32_t fn_lBind(stSeqChannelInstance *, int32_t lMode, stSeqBinding *) {
  ++WRT_g_stSeqTypeCalls.lBinds;
  WRT_g_stSeqTypeCalls.lLastBindMode = lMode;
  return 0;
}
// Only the phase is rewound; the purpose survives, so the next file query starts again at the
// length byte.
int32_t fn_lResetState(void *p_vState) {
  if (p_vState != nullptr) static_cast<stState *>(p_vState)->lPhase = 0;
  return 0;
}
// On a failed allocation the error goes out through p_lError and lStates stays unchanged, so it
// counts only states that exist.
void *fn_p_vCreateState(int32_t, int32_t lPurpose, int32_t *p_lError) {
  stState *p_st = static_cast<stState *>(SEQ_fn_p_vHeapAlloc(sizeof(stState)));
  if (p_st == nullptr) {
    *p_lError = -1;
    return nullptr;
  }
  *p_st = {lPurpose, 0};
  ++WRT_g_stSeqTypeCalls.lStates;
  return p_st;
}
int32_t fn_lFreeState(void *p_vState) {
  if (p_vState == nullptr) return 0;
  --WRT_g_stSeqTypeCalls.lStates;
  return SEQ_fn_vHeapFree(p_vState);
}

// During creation p_vTarget is the address of the pointer to fill, whereas the destroy, encode and
// decode callbacks take it as the block itself.
int32_t fn_lMakeTarget(stSeqBinding *p_st, int32_t lSize) {
  if (!fn_bBlockSelector(p_st->lSelector)) return 0;
  void *p_v = SEQ_fn_p_vHeapAlloc(static_cast<size_t>(lSize));
  if (p_v == nullptr) return -1;
  // For the variable type a zeroed block is already a valid keyframe of length 0.
  std::memset(p_v, 0, static_cast<size_t>(lSize));
  *static_cast<void **>(p_st->p_vTarget) = p_v;
  ++WRT_g_stSeqTypeCalls.lTargets;
  return 0;
}

// ---- fixed ----

int32_t fn_lFixedCreateTarget(stSeqBinding *p_st) { return fn_lMakeTarget(p_st, WRT_C_lSeqFixedSize); }
// The size is constant and only the mode depends on the state; a null state is handled like any
// purpose other than memory.
int32_t fn_lFixedKeyframeSize(stSeqChannelInstance *, void *p_vState, int32_t *p_lMode) {
  const stState *p_st = static_cast<const stState *>(p_vState);
  *p_lMode = p_st != nullptr && p_st->lPurpose == SEQ_C_lPurposeMemory ? SEQ_C_lSizeWhole : SEQ_C_lSizeLast;
  return WRT_C_lSeqFixedSize;
}
int32_t fn_lFixedParameterSize(stSeqChannelInstance *) { return WRT_C_lSeqFixedParameterSize; }
int32_t fn_lFixedDecode(stSeqChannelInstance *p_stInstance, stSeqBinding *p_st) {
  if (!fn_bBlockSelector(p_st->lSelector) || p_st->p_vTarget == nullptr) return 0;
  std::memcpy(p_st->p_vTarget, p_stInstance->p_ucKeyframe, WRT_C_lSeqFixedSize);
  return 0;
}
// Unlike decoding, which accepts a missing target as nothing to do, encoding fails when either
// side is missing.
int32_t fn_lFixedEncode(stSeqChannelInstance *p_stInstance, stSeqBinding *p_st) {
  if (p_st->p_vTarget == nullptr || p_stInstance->p_ucKeyframe == nullptr) return -1;
  std::memcpy(p_stInstance->p_ucKeyframe, p_st->p_vTarget, WRT_C_lSeqFixedSize);
  return 0;
}

// ---- variable ----

int32_t fn_lVariableCreateTarget(stSeqBinding *p_st) { return fn_lMakeTarget(p_st, WRT_C_lSeqVariableMaxSize); }

// The whole keyframe at the pointer; -1 for a length the type never writes.
int32_t fn_lWholeSize(const uint8_t *p_ucKeyframe) {
  // The length byte counts itself in: a first byte of 5, if within the limit, gives 6.
  return p_ucKeyframe[0] <= WRT_C_lSeqVariableMaxLength ? 1 + p_ucKeyframe[0] : -1;
}

// For files the size is given in steps, since the length byte must be read before the rest can be
// sized. With a length of 5, successive calls return 1, 5 and then 0. The second call still reads
// the length through p_ucKeyframe[0], so the pointer must then still be at the start of the
// keyframe.
int32_t fn_lVariableKeyframeSize(stSeqChannelInstance *p_stInstance, void *p_vState, int32_t *p_lMode) {
  stState *p_st = static_cast<stState *>(p_vState);
  const uint8_t *p_ucKeyframe = p_stInstance->p_ucKeyframe;
  const int32_t lPurpose = p_st != nullptr ? p_st->lPurpose : 0;
  if (lPurpose == SEQ_C_lPurposeFile) {
    // With no keyframe to inspect, the answer is the largest size, and the phase does not advance.
    if (p_ucKeyframe == nullptr) {
      *p_lMode = SEQ_C_lSizeLast;
      return WRT_C_lSeqVariableMaxSize;
    }
    switch (p_st->lPhase++) {
    case 0: *p_lMode = SEQ_C_lSizeMore; return 1;
    case 1:
      *p_lMode = p_ucKeyframe[0] <= WRT_C_lSeqVariableMaxLength ? SEQ_C_lSizeLast : SEQ_C_lSizeNone;
      return *p_lMode == SEQ_C_lSizeLast ? p_ucKeyframe[0] : -1;
    default: *p_lMode = SEQ_C_lSizeLast; return 0;
    }
  }
  if (p_ucKeyframe == nullptr) {
    *p_lMode = SEQ_C_lSizeLast;
    return WRT_C_lSeqVariableMaxSize;
  }
  // Other purposes have the length byte at hand, so one answer covers the whole keyframe and the
  // phase is not used.
  const int32_t lSize = fn_lWholeSize(p_ucKeyframe);
  if (lSize < 0) *p_lMode = SEQ_C_lSizeNone;
  else *p_lMode = lPurpose == SEQ_C_lPurposeMemory ? SEQ_C_lSizeWhole : SEQ_C_lSizeLast;
  return lSize;
}

int32_t fn_lVariableParameterSize(stSeqChannelInstance *) { return 0; }
int32_t fn_lVariableDecode(stSeqChannelInstance *p_stInstance, stSeqBinding *p_st) {
  if (!fn_bBlockSelector(p_st->lSelector) || p_st->p_vTarget == nullptr) return 0;
  const int32_t lSize = fn_lWholeSize(p_stInstance->p_ucKeyframe);
  // The length is checked before copying, so a bad keyframe leaves the target as it was.
  if (lSize < 0) return -1;
  std::memcpy(p_st->p_vTarget, p_stInstance->p_ucKeyframe, static_cast<size_t>(lSize));
  return 0;
}
int32_t fn_lVariableEncode(stSeqChannelInstance *p_stInstance, stSeqBinding *p_st) {
  if (p_st->p_vTarget == nullptr || p_stInstance->p_ucKeyframe == nullptr) return -1;
  // The length comes from the target, because the keyframe buffer is about to be overwritten.
  const int32_t lSize = fn_lWholeSize(static_cast<const uint8_t *>(p_st->p_vTarget));
  if (lSize < 0) return -1;
  std::memcpy(p_stInstance->p_ucKeyframe, p_st->p_vTarget, static_cast<size_t>(lSize));
  return 0;
}

// The initialisers are positional. Several callbacks share a signature, such as opening and
// closing an instance, so swapping them would still compile.
stSeqChannelType s_stFixed = {fn_lInit,
                              fn_lClose,
                              fn_lOpenInstance,
                              fn_lCloseInstance,
                              fn_lFixedCreateTarget,
                              fn_lPrepareTarget,
                              fn_lDestroyTarget,
                              fn_lBind,
                              fn_lResetState,
                              fn_p_vCreateState,
                              fn_lFreeState,
                              fn_lFixedKeyframeSize,
                              fn_lFixedParameterSize,
                              fn_lFixedDecode,
                              fn_lFixedEncode,
                              &s_stFixedExtension};
// Differs from the fixed type in target creation, the two size callbacks, decoding, encoding and
// the extension.
stSeqChannelType s_stVariable = {fn_lInit,
                                 fn_lClose,
                                 fn_lOpenInstance,
                                 fn_lCloseInstance,
                                 fn_lVariableCreateTarget,
                                 fn_lPrepareTarget,
                                 fn_lDestroyTarget,
                                 fn_lBind,
                                 fn_lResetState,
                                 fn_p_vCreateState,
                                 fn_lFreeState,
                                 fn_lVariableKeyframeSize,
                                 fn_lVariableParameterSize,
                                 fn_lVariableDecode,
                                 fn_lVariableEncode,
                                 &s_stVariableExtension};

} // namespace

int32_t WRT_fn_lRegisterSeqFixedType() { return SEQ_fn_lRegisterChannelType(&s_stFixed); }
int32_t WRT_fn_lRegisterSeqVariableType() { return SEQ_fn_lRegisterChannelType(&s_stVariable); }

// The null entry ends the list.
const SEQ_tdpfnRegister WRT_g_a_p_fnSeqTestTypes[] = {WRT_fn_lRegisterSeqFixedType, WRT_fn_lRegisterSeqVariableType,
                                                      nullptr};

void WRT_fn_vStartSeqRecorder(size_t ulHeapSize, const char *szFolder, bool bMemoryFiles) {
  // An existing heap is reused only if its size equals the request rounded down to whole granules;
  // with a granule of 16, for example, a request of 1000 would be compared as 992.
  if (g_p_lSeqHeap == nullptr || SEQ_fn_ulHeapSize() != ulHeapSize / SEQ_C_ulHeapGranule * SEQ_C_ulHeapGranule) {
    g_ulSeqHeapSize = ulHeapSize;
    MEM_fn_vSelectDynamic();
    SEQ_fn_p_stCreateHeap();
  } else {
    SEQ_fn_lResetHeap();
  }
  // Cleared after the heap work and before initialisation, so the counts cover only the new run.
  WRT_g_stSeqTypeCalls = {};
  SEQ_g_p_a_p_fnTypeInits = WRT_g_a_p_fnSeqTestTypes;
  SEQ_g_p_stFileSystem = bMemoryFiles ? &SEQ_g_stMemoryFiles : &SEQ_g_stSystemFiles;
  // Drops memory files left by an earlier run; files on the system are not touched here.
  if (bMemoryFiles) SEQ_fn_vClearMemoryFiles();
  SEQ_fn_lInit();
  // strncpy adds no terminator when the text fills the limit, so the last byte is set by hand and
  // a longer folder name is cut.
  std::strncpy(g_szSeqFolder, szFolder, sizeof g_szSeqFolder - 1);
  g_szSeqFolder[sizeof g_szSeqFolder - 1] = '\0';
}
